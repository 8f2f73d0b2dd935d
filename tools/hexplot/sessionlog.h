// Reader of a session log: the tick rows that hexplot draws, found by their column names.
#pragma once

#include <string>
#include <vector>

struct log_tick {
    double time_ms;
    int mx, my;              // plane offset; the screen centre lies at (-mx, -my) of the plane
    int hex_column, hex_row; // current hexagon
    std::string symbol;      // labels written in this update, usually empty
};

struct session_log {
    std::vector<log_tick> ticks; // in file order
};

// Reads the log at path. Rows of other kinds are skipped. On failure (no file, a column
// missing from the header, a malformed tick row) returns false with a one-line reason.
bool read_session_log(const char *path, session_log *log, std::string *error);
// The fields of one CSV line; quoted fields may hold commas and doubled quotes.
std::vector<std::string> split_csv_line(const std::string &line);

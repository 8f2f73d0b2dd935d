// Reader of a session log: the update rows that hexplot draws, found by their column names.
// It reads the update file of hex --log (a header block of '#' lines, then the columns) and
// the single file of earlier versions, whose "kind" column marks the update rows "tick".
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
    // The line number of a last row left out because it has no end of line (a write cut short
    // by a full disk or a kill); 0 when the log ends with a whole row.
    int cut_row = 0;
};

// Reads the log at path. Lines starting with '#' are skipped, and so are rows of kinds other
// than "tick" in a log with a kind column. A last row without its end of line is cut short:
// it is left out and named in cut_row. On failure (no file, no column line, a column missing,
// a malformed update row) returns false with a one-line reason.
bool read_session_log(const char *path, session_log *log, std::string *error);
// The fields of one CSV line; quoted fields may hold commas and doubled quotes.
std::vector<std::string> split_csv_line(const std::string &line);

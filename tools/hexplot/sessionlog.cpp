/*
 * Turns a session log on disk into a vector of ticks. The path is checked first, then '#' lines
 * are skipped up to the column line, whose names give the positions of the needed fields. Later
 * lines are split, filtered by kind and converted row by row. A failure puts one line in error and
 * returns false; ticks added before the failing row stay in the log.
 */
#include "sessionlog.h"

#include "base/regular_file.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>

// Outside quotes a '\r' is dropped, so files with CRLF line ends read alike. An empty line gives
// one empty field. The line a,"b,""c""" gives two fields, a and b,"c": each doubled quote adds one
// quote and the last single one closes the field.
std::vector<std::string> split_csv_line(const std::string &line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t k = 0; k < line.size(); k++) {
        char c = line[k];
        if (quoted) {
            if (c == '"' && k + 1 < line.size() && line[k + 1] == '"')
                fields.back() += line[++k];
            else if (c == '"')
                quoted = false;
            else
                fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r') {
            fields.back() += c;
        }
    }
    return fields;
}

// A finite number; the columns after time_ms are whole numbers that an int holds.
static bool parse_number(const std::string &text, bool whole, double *value) {
    char *end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // strtod stops at the first character it cannot use, so 12x leaves end on the x. Empty text
    // would leave end on the terminator, hence its own test.
    if (text.empty() || *end != '\0' || !std::isfinite(*value))
        return false;
    // The bound keeps the later casts to int defined.
    return !whole || (*value == std::floor(*value) && std::fabs(*value) <= INT_MAX);
}

bool read_session_log(const char *path, session_log *log, std::string *error) {
    // A FIFO or a device would block the read or never end it.
    std::string why;
    if (!regular_file_check(path, &why)) {
        // The check's reason starts with the path: "PATH is a FIFO", "PATH: No such file...".
        std::string named = path;
        std::string reason =
            why.compare(0, named.size(), named) == 0 ? why.substr(named.size()) : why;
        if (reason.starts_with(": ") || reason.starts_with(" "))
            reason.erase(0, reason[0] == ':' ? 2 : 1);
        *error = std::string("cannot read '") + path + "': " + reason;
        return false;
    }
    std::ifstream in(path);
    if (!in) {
        *error = std::string("cannot read '") + path + "'";
        return false;
    }
    std::string line;
    int number = 0;
    auto comment = [&line]() { return !line.empty() && line[0] == '#'; };
    // The line is counted before it is tested, so number stays 0 only when not even one line could
    // be read.
    while (std::getline(in, line) && (++number, comment()))
        ;
    if (!in) {
        *error = std::string("'") + path + (number == 0 ? "' is empty" : "' has no column line");
        return false;
    }
    std::vector<std::string> header = split_csv_line(line);
    auto find_column = [&header](const char *name) {
        size_t k = 0;
        while (k < header.size() && header[k] != name)
            k++;
        return k;
    };
    const char *names[] = {"time_ms", "mx", "my", "hex_column", "hex_row", "symbol"};
    size_t column[6];
    for (int n = 0; n < 6; n++) {
        column[n] = find_column(names[n]);
        if (column[n] == header.size()) {
            *error = std::string("'") + path + "' has no column " + names[n];
            return false;
        }
    }
    size_t kind = find_column("kind"); // header.size() when every row is an update
    while (std::getline(in, line)) {
        number++;
        // Tested before the field count, so a row cut in the middle ends the reading instead of
        // failing it.
        if (in.eof()) { // the last line, without its end of line: hex ends every row with one
            log->cut_row = number;
            break;
        }
        if (comment())
            continue;
        std::vector<std::string> fields = split_csv_line(line);
        if (fields.size() != header.size()) {
            *error = std::string(path) + ":" + std::to_string(number) + ": " +
                     std::to_string(fields.size()) + " fields, the header has " +
                     std::to_string(header.size());
            return false;
        }
        if (kind < header.size() && fields[kind] != "tick")
            continue;
        double values[5];
        for (int n = 0; n < 5; n++)
            if (!parse_number(fields[column[n]], n > 0, &values[n])) {
                *error = std::string(path) + ":" + std::to_string(number) + ": " + names[n] +
                         (n > 0 ? " is not a whole number" : " is not a number");
                return false;
            }
        log->ticks.push_back({values[0], (int)values[1], (int)values[2], (int)values[3],
                              (int)values[4], fields[column[5]]});
    }
    return true;
}

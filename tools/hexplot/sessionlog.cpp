#include "sessionlog.h"

#include "base/regular_file.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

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

static bool parse_number(const std::string &text, double *value) {
    char *end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

// Offsets and hexagons are drawn as ints: a value past their range is damage, not a position.
static bool fits_int(double value) {
    return std::isfinite(value) && std::fabs(value) <= 1e9;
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
    if (!std::getline(in, line)) {
        *error = std::string("'") + path + "' is empty";
        return false;
    }
    std::vector<std::string> header = split_csv_line(line);
    const char *names[] = {"kind", "time_ms", "mx", "my", "hex_column", "hex_row", "symbol"};
    size_t column[7];
    for (int n = 0; n < 7; n++) {
        size_t k = 0;
        while (k < header.size() && header[k] != names[n])
            k++;
        if (k == header.size()) {
            *error = std::string("'") + path + "' has no column " + names[n];
            return false;
        }
        column[n] = k;
    }
    for (int number = 2; std::getline(in, line); number++) {
        std::vector<std::string> fields = split_csv_line(line);
        if (fields.size() != header.size()) {
            *error = std::string(path) + ":" + std::to_string(number) + ": " +
                     std::to_string(fields.size()) + " fields, the header has " +
                     std::to_string(header.size());
            return false;
        }
        if (fields[column[0]] != "tick")
            continue;
        double values[5];
        for (int n = 0; n < 5; n++)
            if (!parse_number(fields[column[n + 1]], &values[n]) ||
                (n > 0 && !fits_int(values[n])) || (n == 0 && !std::isfinite(values[n]))) {
                *error = std::string(path) + ":" + std::to_string(number) + ": " + names[n + 1] +
                         " is not a number";
                return false;
            }
        log->ticks.push_back({values[0], (int)values[1], (int)values[2], (int)values[3],
                              (int)values[4], fields[column[6]]});
    }
    return true;
}

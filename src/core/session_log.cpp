/*
 * Writes the session log as CSV, with three kinds of row under one header, told apart by their
 * first column. Each row builder returns a whole line with its newline and leaves the columns it
 * has no value for empty; session_log_write puts the line into the file. Writing and closing
 * accept a null log, so callers need not ask whether one is open.
 */
#include "core/session_log.h"

#include "core/session.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

// A change to these twenty columns has to be matched by the commas in all three kinds of row, or
// values slide under the wrong heading.
static const char log_header[] =
    "kind,time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,select_state,click_prob,"
    "symbol,phrase,target,transcribed,seconds,wpm,error_rate,crossings_per_character,"
    "backspaces\n";

FILE *session_log_create(const char *path, bool force, std::string *error) {
    // "x": never replace a file that is there, unless asked to.
    FILE *log = std::fopen(path, force ? "w" : "wx");
    if (!log) {
        if (errno == EEXIST)
            *error = std::string("the log file '") + path + "' exists; --force replaces it";
        else
            *error =
                std::string("cannot create the log file '") + path + "': " + std::strerror(errno);
        return nullptr;
    }
    session_log_write(log, log_header);
    return log;
}

void session_log_write(FILE *log, const std::string &row) {
    if (!log)
        return;
    std::fputs(row.c_str(), log);
    // Flushed row by row, so that rows already logged are not lost in the buffer if the program
    // ends abruptly.
    std::fflush(log);
}

void session_log_close(FILE *log) {
    if (log)
        std::fclose(log);
}

static std::string csv_field(const std::string &text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // The field is wrapped in quotes and each inner quote doubled: a,"b" becomes "a,""b""".
    std::string quoted = "\"";
    for (char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

static std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
static std::string format(const char *pattern, ...) {
    // vsnprintf cuts a longer result at 255 characters, so texts of free length are joined on
    // outside format.
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

// The columns from phrase to the end, shared by phrase and session rows.
static std::string metrics_columns(const std::string &phrase, const std::string &target,
                                   const std::string &transcribed, const entry_metrics &m) {
    return phrase + "," + csv_field(target) + "," + csv_field(transcribed) +
           format(",%.3f,%.2f,%.4f,%.3f,%d\n", m.seconds, m.wpm, m.error_rate,
                  m.crossings_per_character, m.backspaces);
}

// The seven closing commas leave the columns from target to backspaces empty.
std::string session_log_tick_row(long long time_ms, long tick, const session_tick *record,
                                 const std::string &phrase) {
    return format("tick,%lld,%ld,%d,%d,%d,%d,%d,%d,%d,%.4f,", time_ms, tick, record->pointer_x,
                  record->pointer_y, record->mx, record->my, record->hex_column, record->hex_row,
                  record->select_state, record->click_prob) +
           record->symbol + "," + phrase + ",,,,,,,\n";
}

std::string session_log_phrase_row(long long time_ms, long tick, int phrase,
                                   const std::string &target, const std::string &transcribed,
                                   const entry_metrics &metrics) {
    return format("phrase,%lld,%ld,,,,,,,,,,", time_ms, tick) +
           metrics_columns(std::to_string(phrase), target, transcribed, metrics);
}

// The phrase column holds the number of finished phrases here, not a phrase's position.
std::string session_log_session_row(long long time_ms, long ticks, const entry_metrics &total) {
    return format("session,%lld,%ld,,,,,,,,,,", time_ms, ticks) +
           metrics_columns(std::to_string(total.phrases), "", "", total);
}

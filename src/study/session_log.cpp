/*
 * Turns a session's settings, updates and phrase results into the text of its two CSV files;
 * nothing here opens or writes a file. Each row and the header block come back as a complete
 * string ending in a newline, so a caller can write them as they are. Control characters in free
 * text are replaced by printable, and the rows add CSV quoting through csv_field, so that one
 * record stays on one line. No state is kept between calls, but the column lines and the row
 * builders depend on each other's order.
 */
#include "study/session_log.h"

#include "study/session.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

// Names and values are matched by position only: session_log_update_row prints its values in this
// order, so a new column goes at the end of both.
const char session_log_update_columns[] =
    "time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,select_state,click_prob,symbol,"
    "phrase,word_stage,offered,taken,setting\n";
// The same holds here for the 25 names and the values of session_log_phrase_row.
const char session_log_phrase_columns[] =
    "phrase,status,target,transcribed,input_stream,start_ms,end_ms,seconds,characters,wpm,"
    "msd_error_rate,corrected_error_rate,uncorrected_error_rate,total_error_rate,kspc,crossings,"
    "crossings_per_character,backspaces,correct,incorrect_not_fixed,incorrect_fixed,fixes,"
    "first_entry_ms,last_entry_ms,wpm_mean\n";

std::string session_log_phrases_path(const char *log_path) {
    std::string path = log_path;
    const std::string csv = ".csv";
    // The strict comparison leaves a path that is nothing but ".csv" whole, giving
    // ".csv.phrases.csv". Otherwise "run.csv" gives "run.phrases.csv" and "run.txt" gives
    // "run.txt.phrases.csv". The match is case-sensitive, so "run.CSV" keeps its ending.
    if (path.size() > csv.size() && path.compare(path.size() - csv.size(), csv.size(), csv) == 0)
        path.erase(path.size() - csv.size());
    return path + ".phrases.csv";
}

std::string session_log_timestamp(time_t when) {
    struct tm local;
    localtime_r(&when, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    // strftime writes the offset as +hhmm; ISO 8601's extended form is +hh:mm.
    std::string stamp = text;
    // The colon goes before the last two digits, so "+0100" becomes "+01:00".
    stamp.insert(stamp.size() - 2, ":");
    return stamp;
}

// The cast to unsigned char matters where char is signed: without it the bytes of UTF-8 letters
// would be negative, count as below 0x20 and turn into '?'. The length never changes, as each byte
// is replaced by one byte.
static std::string printable(const std::string &text) {
    std::string out = text;
    for (char &c : out)
        if ((unsigned char)c < 0x20 || c == 0x7f)
            c = '?';
    return out;
}

static std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 255 characters, so texts of free length are joined on outside this function
// instead of being passed through "%s".
static std::string format(const char *pattern, ...) {
    char buffer[256];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

std::string session_log_flag(bool on) {
    return on ? "yes" : "no";
}

// "%g" drops trailing zeros and keeps at most six significant digits: 30.0 gives "30" and 1234567
// gives "1.23457e+06".
std::string session_log_number(double value) {
    return format("%g", value);
}

std::string session_log_header(const session_header *h) {
    // The width alone decides: at 0 the value is empty and the header line reads "# window:".
    std::string window =
        h->window_width > 0 ? format("%dx%d", h->window_width, h->window_height) : "";
    std::vector<header_field> lines = {
        {"participant", h->participant},
        {"condition", h->condition},
        {"session", std::to_string(h->session_number)},
        {"started", h->started},
        {"version", h->version},
        {"speed", session_log_number(h->speed)},
        {"pull", session_log_number(h->pull)},
        {"dead_zone", session_log_number(h->dead_zone)},
        {"pull_law", h->pull_law},
        {"backspace_prior", session_log_number(h->backspace_prior)},
        {"take_word", session_log_flag(h->take_word)},
    };
    // The further settings sit between take_word and model, so adding one moves the later lines
    // down but leaves their own order alone.
    lines.insert(lines.end(), h->settings.begin(), h->settings.end());
    lines.insert(lines.end(), {
                                  {"model", h->model},
                                  {"model_sha256", h->model_sha256},
                                  {"learn", h->learn},
                                  {"window", window},
                                  {"phrases", h->phrases},
                                  {"shuffle", h->shuffle},
                                  {"count", h->count},
                              });
    std::string block;
    // The space after the colon belongs to the value, so an empty value leaves no trailing space.
    for (const header_field &line : lines)
        block += "# " + printable(line.key) + ":" +
                 (line.value.empty() ? "" : " " + printable(line.value)) + "\n";
    return block;
}

// A text field: quoted when it holds a comma or a quote; a control character could break the
// row, so it is written as '?'.
static std::string csv_field(const std::string &text) {
    std::string clean = printable(text);
    if (clean.find_first_of(",\"") == std::string::npos)
        return clean;
    // Inner quotes are doubled, as CSV readers expect: a"b is written as "a""b", and a,b as "a,b".
    std::string quoted = "\"";
    for (char c : clean)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string session_log_update_row(long long time_ms, long tick, const tick_record *record,
                                   int phrase) {
    // The probability has four fixed decimals, so 0.05 is written as 0.0500. An empty text leaves
    // nothing between its commas, which keeps the later columns in place.
    return format("%lld,%ld,%d,%d,%d,%d,%d,%d,%d,%.4f,", time_ms, tick, record->pointer_x,
                  record->pointer_y, record->mx, record->my, record->hex_column, record->hex_row,
                  record->select_state, record->click_prob) +
           csv_field(record->symbol) + format(",%d,%d,", phrase, record->word_stage ? 1 : 0) +
           csv_field(record->offered) + "," + csv_field(record->taken) + "," +
           csv_field(record->setting) + "\n";
}

std::string session_log_phrase_row(const session_phrase_row *row) {
    // The underscores are put in after metrics_shown_text has run, so the written stream holds no
    // space at all and one at either end stays visible. The transcribed text does not go through
    // this loop.
    std::string stream = metrics_shown_text(row->input_stream);
    for (char &c : stream)
        c = c == ' ' ? '_' : c;
    const entry_metrics &m = row->metrics;
    return format("%d,%s,", row->phrase, row->status) + csv_field(row->target) + "," +
           csv_field(metrics_shown_text(row->transcribed)) + "," + csv_field(stream) +
           format(",%lld,%lld,%.3f,%d,%.2f,%.4f,%.4f,%.4f,%.4f,%.4f,%d,%.3f,%d,%d,%d,%d,%d,",
                  row->start_ms, row->end_ms, m.seconds, m.characters, m.wpm, m.msd_error_rate,
                  m.corrected_error_rate, m.uncorrected_error_rate, m.total_error_rate, m.kspc,
                  m.crossings, m.crossings_per_character, m.fixes, m.correct, m.incorrect_not_fixed,
                  m.incorrect_fixed, m.fixes) +
           format("%lld,%lld,%.2f\n", row->first_entry_ms, row->last_entry_ms, m.wpm_mean);
}

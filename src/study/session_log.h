// The data set of a session: two CSV files, each opened by the same header block of
// "# key: value" lines and then one line of column names, so that a reader that skips lines
// starting with '#' (pandas: comment='#') sees a plain table with one type per column.
//   FILE (the update file), one row per update:
//     time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,select_state,click_prob,
//     symbol,phrase,word_stage,offered,taken,setting
//   FILE with ".csv" replaced by ".phrases.csv" (FILE + ".phrases.csv" when it does not end
//   in ".csv"), one row per finished phrase, one per phrase begun but unfinished at the end,
//   and one of totals over the finished phrases (status "session", phrase 0):
//     phrase,status,target,transcribed,input_stream,start_ms,end_ms,seconds,characters,wpm,
//     msd_error_rate,corrected_error_rate,uncorrected_error_rate,total_error_rate,kspc,
//     crossings,crossings_per_character,backspaces,correct,incorrect_not_fixed,
//     incorrect_fixed,fixes,first_entry_ms,last_entry_ms,wpm_mean
// Columns are only ever added at the end, so that readers of older logs find theirs where
// they were. No field is ever empty but the texts, so that a reader's plain call keeps the
// whole-number columns whole. The README's codebook gives every column's meaning and unit.
#pragma once

#include "study/metrics.h"

#include <ctime>
#include <string>
#include <vector>

struct tick_record;

// One "# key: value" line of the header block; an empty value stays empty after the colon.
struct header_field {
    std::string key, value;
};
std::string session_log_flag(bool on);        // "yes" or "no"
std::string session_log_number(double value); // as few digits as it needs, e.g. 0.05

// The header block's values, in its order. Empty strings stay empty after the colon.
struct session_header {
    std::string participant, condition;
    int session_number;
    std::string started; // ISO 8601 local time with its offset (session_log_timestamp)
    std::string version;
    double speed;
    double pull;          // strength of the model's attraction forces, 0..1
    double dead_zone;     // pixels of the 800 x 600 layout
    std::string pull_law; // "plain" or "conditioned"
    double backspace_prior;
    bool take_word;
    std::vector<header_field> settings; // the interface's further settings, in their order
    std::string model, model_sha256, learn;
    int window_width, window_height; // 0 x 0 while there is no window: the value stays empty
    std::string phrases, shuffle, count;
};

std::string session_log_phrases_path(const char *log_path);
std::string session_log_timestamp(time_t when); // e.g. 2026-12-18T19:52:33+01:00

// The "# key: value" lines; control characters in values are written as '?'.
std::string session_log_header(const session_header *header);
extern const char session_log_update_columns[]; // the column line, with its newline
extern const char session_log_phrase_columns[];

// phrase: the 1-based number of the phrase being copied, 0 for none.
std::string session_log_update_row(long long time_ms, long tick, const tick_record *record,
                                   int phrase);

// One row of the phrase file. input_stream as in phrase_entry (' ' space, '<' backspace,
// METRICS_TAKE a take, ...); the file writes '_' for a space and '|' for a line end, in the
// transcribed text too.
struct session_phrase_row {
    int phrase;         // 1-based; 0 for the session's totals
    const char *status; // "finished", "unfinished" or "session"
    std::string target, transcribed, input_stream;
    long long start_ms, end_ms; // the first crossing, the finishing update (update file's clock)
    // The updates that entered the first and the last selection of the input stream (both
    // start_ms when there was none): S runs from one to the other.
    long long first_entry_ms, last_entry_ms;
    entry_metrics metrics;
};
std::string session_log_phrase_row(const session_phrase_row *row);

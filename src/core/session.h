// Copy task of a study session: the target phrases, the CSV event log and the metrics of every
// finished phrase. Until session_open is given a phrase file or a log file the session is
// inactive and every hook does nothing, so the program behaves as it does without them.
#pragma once

#include <cstdio>
#include <string>

// The log: one header line, then rows of one kind each, all with the same columns:
//   kind,time_ms,tick,pointer_x,pointer_y,mx,my,hex_column,hex_row,select_state,click_prob,
//   symbol,phrase,target,transcribed,seconds,wpm,error_rate,crossings_per_character,backspaces
// "tick" rows, one per update: time_ms since the session opened, tick = ordinal of the update
// (1, 2, ...), the pointer in window pixels, the plane offset, the current hexagon, the
// selection state, the click probability, the labels written in this update ("_" space, "<-"
// backspace, else empty) and the number of the phrase being copied (empty without phrases or
// when all are done); the metric columns stay empty.
// "phrase" rows, after the tick row of a phrase's finishing space: its number, target,
// transcription and metrics; the motion columns stay empty.
// "session" row, at close when there were phrases: the count of finished phrases in phrase and
// the totals over them.
// Every row is flushed when written.

// Opens the session. phrases_file: one target phrase per line, blank lines skipped, looked up
// like the other run-time files (working directory, then beside the executable); log_file: the
// log, created new, replacing an existing file only when force. Either may be "". On failure
// returns false with a one-line reason, and the session stays inactive.
bool session_open(const char *phrases_file, const char *log_file, bool force, std::string *error);
// With phrases, prints the metrics table to report (may be null) and appends the session row;
// closes the log. The session is inactive again.
void session_close(FILE *report);

// Hooks of the interactive program.
void session_hexagon_crossed(void);             // the current hexagon changed
void session_symbol_written(const char *label); // a non-empty label of the letter table acted on
void session_after_update(void);                // end of one update: the tick row, phrase advance
void session_draw_phrase(void); // the target phrase, or the done line, above the sentence

int session_active(void);
const char *session_phrase(void); // the current target; null when done or without phrases
int session_done(void);           // there were phrases and all are finished
int session_finished_count(void);

// The clock of the log in milliseconds, any origin; tests replace it. Null restores the
// steady clock.
void session_use_clock(double (*now_ms)(void));

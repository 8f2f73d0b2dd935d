// The CSV event log of a session: one header line, then rows of one kind each, all with the
// same columns:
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
#pragma once

#include "core/metrics.h"

#include <cstdio>
#include <string>

struct session_tick;

// Creates the log with its header line, never replacing a file unless force. Null with a
// one-line reason on failure.
FILE *session_log_create(const char *path, bool force, std::string *error);
void session_log_write(FILE *log, const std::string &row); // null log: nothing
void session_log_close(FILE *log);                         // null log: nothing

// The rows. phrase: the phrase column ("" for none).
std::string session_log_tick_row(long long time_ms, long tick, const session_tick *record,
                                 const std::string &phrase);
std::string session_log_phrase_row(long long time_ms, long tick, int phrase,
                                   const std::string &target, const std::string &transcribed,
                                   const entry_metrics &metrics);
std::string session_log_session_row(long long time_ms, long ticks, const entry_metrics &total);

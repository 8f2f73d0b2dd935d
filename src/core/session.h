// Copy task of a study session: the target phrases, the event log and the metrics of every
// finished phrase. Until session_open is given a phrase file or a log file the session is
// inactive and every hook does nothing, so the program behaves as it does without them. The
// log's columns are described in core/session_log.h.
#pragma once

#include <cstdio>
#include <string>

// One update as the session takes it, filled by the interface's tick.
struct session_tick {
    int pointer_x, pointer_y; // the pointer that the dynamics read, window pixels
    int mx, my;               // plane offset after the update
    int hex_column, hex_row;  // current hexagon after the frame
    int select_state;
    double click_prob;
    bool crossed;       // the current hexagon changed in this update
    const char *symbol; // the label written in this update ("_", "<-", a letter) or ""
};

// Opens the session. phrases_file: one target phrase per line (core/phrase_file.h); log_file:
// the log, created new, replacing an existing file only when force. Either may be "". On
// failure returns false with a one-line reason, and the session stays inactive.
bool session_open(const char *phrases_file, const char *log_file, bool force, std::string *error);
// With phrases, prints the metrics table to report (may be null) and appends the session row;
// closes the log. The session is inactive again.
void session_close(FILE *report);

// End of one update: the tick row, the copy task's step (a finished phrase clears the edit
// buffers for the next one) and the phrase row it may give.
void session_after_update(const session_tick *tick);
void session_draw_phrase(void); // the target phrase, or the done line, above the sentence

int session_active(void);
const char *session_phrase(void); // the current target; null when done or without phrases
int session_done(void);           // there were phrases and all are finished
int session_finished_count(void);

// The clock of the log in milliseconds, any origin; tests replace it. Null restores the
// steady clock.
void session_use_clock(double (*now_ms)(void));

// Copy task of a study session: the target phrases, the data set of the session
// (study/session_log.h) and the metrics of every phrase. Until session_open is given a phrase
// file or a log file the session is inactive and every hook does nothing, so the program
// behaves as it does without them.
#pragma once

#include "interface/tick_record.h"
#include "study/session_log.h"

#include <cstdio>
#include <string>
#include <vector>

// What the session is given at its start: its files, and the settings that its log records.
struct session_settings {
    std::string phrases_file; // "": no copy task (study/phrase_file.h)
    std::string log_file;     // "": no log; else the update file, the phrase file beside it
    bool force = false;       // the log's files may replace existing ones
    std::string participant, condition;
    int session_number = 1;
    double speed = 1.0;
    double pull = 1.0;              // --pull
    double dead_zone = 30.0;        // --dead-zone, pixels of the 800 x 600 layout
    std::string pull_law = "plain"; // --pull-law
    double backspace_prior = 0.05;  // --backspace-prior
    bool take_word = false;         // --take-word
    // The interface's further settings, one header line each, in the header's order after
    // take_word (the program fills them: adding a setting to the header is one entry there).
    std::vector<header_field> recorded;
    std::string model_file; // the language model the start-up reads, recorded with its SHA-256
    std::string learn_file; // "": no personal model
    bool shuffle = false;   // the phrases in the order of shuffle_seed
    unsigned shuffle_seed = 0;
    int count = 0; // the first count phrases (after shuffling); 0: all
};

// Opens the session: reads and checks the phrases, then creates the log's two files (never
// replacing a file unless force). On failure returns false with a one-line reason, leaves no
// file behind, and the session stays inactive.
bool session_open(const session_settings *settings, std::string *error);
// With phrases, prints the metrics table to report (may be null) and writes the rows of a
// phrase left unfinished and of the session's totals; closes the log. The session is inactive
// again.
void session_close(FILE *report);

// End of one update: the update row, the copy task's step (a finished phrase clears the edit
// buffers for the next one) and the phrase row it may give. Rows are flushed as written.
void session_after_update(const tick_record *tick);
void session_draw_phrase(void); // the target phrase, or the done line, above the sentence

int session_active(void);
const char *session_phrase(void); // the current target; null when done or without phrases
int session_done(void);           // there were phrases and all are finished
int session_finished_count(void);
// A write or the close of the log failed (said on standard error when it happened): the
// program's exit status is then 1.
int session_failed(void);

// The clock of the log in milliseconds, any origin; tests replace it. Null restores the
// steady clock.
void session_use_clock(double (*now_ms)(void));

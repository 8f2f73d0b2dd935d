// Command-line options of the interactive program. Without options it behaves as it always has.
#pragma once

#include "core/session.h"

#include <string>

struct hex_options {
    bool help = false;
    bool version = false;
    bool sound = false;       // --sound: granular feedback, advanced from the audio loop
    double speed = 1.0;       // --speed F: gain of the pointer's rate control, 0.25..4
    std::string learn_file;   // --learn FILE: personal model, read and written back
    std::string phrases_file; // --phrases FILE: target phrases of a copy task
    std::string log_file;     // --log FILE: one CSV row per update
    bool force = false;       // --force: the log may replace an existing file
    // The study's settings, recorded in the log's header block.
    std::string participant; // --participant ID
    std::string condition;   // --condition NAME
    int session_number = 1;  // --session N, 1 or more
    bool shuffle = false;    // --shuffle SEED: the phrases in a reproducible random order
    unsigned shuffle_seed = 0;
    int count = 0; // --count N: the first N phrases (after shuffling); 0: all
};

// Fills options from argv, --option value or --option=value. On a bad command line returns false
// with a one-line reason.
bool parse_options(int argc, char **argv, hex_options *options, std::string *error);
const char *options_usage(void);
// What the session is given: its files and the settings that its log records.
session_settings options_session_settings(const hex_options *options);

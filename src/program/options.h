// Command-line options of the interactive program. Without options it behaves as it always has.
#pragma once

#include "study/session.h"

#include <string>

constexpr int TEXT_SIZE_AUTO = -1; // --text-size auto

struct hex_options {
    bool help = false;
    bool version = false;
    bool sound = false;       // --sound: granular feedback, advanced from the audio loop
    double speed = 1.0;       // --speed F: gain of the pointer's rate control, 0.25..4
    std::string learn_file;   // --learn FILE: personal model, read and written back
    std::string phrases_file; // --phrases FILE: target phrases of a copy task
    std::string log_file;     // --log FILE: one CSV row per update
    bool force = false;       // --force: the log may replace an existing file

    // ---- Pointer-only use and the window ----
    bool type = false;        // --type: the text goes as key presses to the focused window
    bool rest_zone = false;   // --rest-zone: the plane rests while the pointer is on the texts
    bool quit_symbol = false; // --quit-symbol: an ending in group "QX <-" (also with --type)
    int window_w = 800;       // --window WxH
    int window_h = 600;
    bool fullscreen = false; // --fullscreen: the whole screen
    // --text-size N|auto: text and label height in pixels; 0, the built-in layout; auto (the
    // default), the size that suits the window (interface/texts.h)
    int text_size = TEXT_SIZE_AUTO;
    std::string model_file;   // --model FILE: the model instead of newmodel.mc
    std::string context_file; // --context FILE: the context model instead of context.mc
    bool no_context = false;  // --no-context: words predicted without the word before them
    // Speech
    bool speak = false;       // --speak: each word said when it is committed
    std::string voice = "en"; // --voice NAME: an espeak-ng voice
    int speech_rate = 175;    // --speech-rate WPM: 80..450
    // The defaults of the pull and of the word stage were chosen by measurement (BENCHMARKS.md,
    // "The word stage"): the stage of five and no pull; --pull 1 --word-stage 0 is the plain pull.
    double pull = 0.0;       // --pull F: factor of the model's attraction forces, 0..1
    double dead_zone = 30.0; // --dead-zone PX: pixels of the 800 x 600 layout
    int pull_law = 0;        // --pull-law plain|conditioned: a pull_law_kind of interface/hex.h
    double backspace_prior = 0.05; // --backspace-prior P: under the conditioned law
    bool take_word = false;        // --take-word: given (it asks for the word stage of five)
    int word_stage = 5;            // --word-stage N: the word stage offers N candidates (0: none)
    bool fixed_settings = false;   // --fixed-settings: no "[SETTINGS]" in the "more" stage
    // How the letters are written: in sentence case with auto-capitals and the double space's
    // full stop, unless one of these gives earlier versions' way back.
    bool capitals = false;        // --capitals: every letter a capital, as the labels write them
    bool auto_capitals = true;    // --no-auto-capitals: no capital at a sentence's start by itself
    bool double_space = true;     // --no-double-space: two spaces after a word stay two spaces
    bool draw_every_tick = false; // --draw-every-tick: no frame held, the completions resampled
    int frame_rate = 100; // --frame-rate HZ: frames a second at most while moving (100: every tick)
    // Endings and outputs
    std::string out_file;   // --out FILE: the text kept in FILE while it is written
    bool keep_text = false; // --keep-text: --out on notes.txt of the user's data folder
    // The study's settings, recorded in the log's header block.
    std::string participant; // --participant ID
    std::string condition;   // --condition NAME
    int session_number = 1;  // --session N, 1 or more
    bool shuffle = false;    // --shuffle SEED: the phrases in a reproducible random order
    unsigned shuffle_seed = 0;
    int count = 0; // --count N: the first N phrases (after shuffling); 0: all
};

// --gaze: the settings for an eye tracker as the pointer, chosen by measurement with simulated
// gaze writers (BENCHMARKS.md); any other option changes them wherever it stands.
constexpr double GAZE_SPEED = 0.9;
constexpr double GAZE_PULL = 0.25;
constexpr int GAZE_PULL_LAW = 1; // PULL_LAW_CONDITIONED
constexpr double GAZE_DEAD_ZONE = 30.0;
constexpr bool GAZE_REST_ZONE = true;
constexpr int GAZE_WORD_STAGE = 5;
void options_apply_gaze(hex_options *options);

// Fills options from argv, --option value or --option=value. On a bad command line returns false
// with a one-line reason.
bool parse_options(int argc, char **argv, hex_options *options, std::string *error);
const char *options_usage(void);

// The settings file's `key = value` lines (base/settings_file.h) read as options placed before
// the command line, which overrides them. A bad line is refused with "PATH:LINE: reason"; with
// --help or --version, or an empty path, the file is not read.
bool parse_options_with_settings(const std::string &settings_path, int argc, char **argv,
                                 hex_options *options, std::string *error);
// With --keep-text: out_file becomes notes.txt in the user's data folder
// ($XDG_DATA_HOME/hexwrite), which is made when missing. False with a one-line reason.
bool options_keep_text(hex_options *options, std::string *error);
// What the session is given: its files and the settings that its log records.
session_settings options_session_settings(const hex_options *options);

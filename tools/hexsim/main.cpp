// hexsim: writes every phrase of a file with the simulated writer, driving the real update loop
// with no window, and prints how fast and how cleanly each was written.
#include "headless_sys.h"
#include "writer.h"

#include "base/cmdline.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/letter_case.h"
#include "interface/pointer_control.h"
#include "interface/word_stage.h"
#include "lmodel/learner.h"
#include "lmodel/pair_learner.h"
#include "lmodel/ptrie.h"
#include "motion/dynamics.h"
#include "program/options.h"
#include "study/metrics.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The defaults named in the text are typed by hand: a default changed in hexsim_options, in the
// writer's settings or in a profile must be changed here as well.
static const char usage[] =
    "usage: hexsim FILE [options]\n"
    "  FILE             one phrase per line: letters in their case, digits, spaces and the\n"
    "                   marks of the symbol table; \\n (a backslash and n) is Enter\n"
    "  --pull F         strength of the language model's attraction forces, 0 (off, the\n"
    "                   default: the corner repulsion stays) to 1; --no-pull is --pull 0\n"
    "  --samples N      completions sampled per frame (200)\n"
    "  --seed N         seed of the pointer noise and of the model's sampling (1)\n"
    "  --noise SIGMA    Gaussian pointer noise per axis, pixels (0)\n"
    "  --gain K         pointer offset per pixel of the target's offset (1.5)\n"
    "  --track B        weight of the steering towards the line between the centres (1)\n"
    "  --max-seconds S  simulated time after which a phrase is given up (120)\n"
    "  --learn          learn the words as they are written, as hex --learn does (keeping no\n"
    "                   file; a phrase's last word counts as if a space followed it); phrases\n"
    "                   written more than once are summed by their first, second, ... writing\n"
    "  --no-mixture     with --learn, add the user's counts to the default ones instead of\n"
    "                   mixing the two models\n"
    "  --reaction-ms MS the writer steers from the screen as it was MS ago, rounded to whole\n"
    "                   10 ms updates, 0 to 2000 (0: no delay, a ceiling no person reaches)\n"
    "  --pull-law LAW   plain (the default) or conditioned, as hex --pull-law\n"
    "  --backspace-prior P\n"
    "                   the backspace's probability under the conditioned law (0.05)\n"
    "  --word-stage N   the word stage of hex --word-stage offers N candidates (0 to 5, 0:\n"
    "                   none; 5 by default), and the writer takes its word there whenever it\n"
    "                   is listed and a letter of it is still to come\n"
    "  --gaze           hex --gaze's settings: --speed 0.9 --pull 0.25 --pull-law conditioned\n"
    "                   --rest-zone --word-stage 5\n"
    "  --take-word      --word-stage 5, as hex --take-word\n"
    "  --speed F        pointer speed factor, as hex --speed, 0.25 to 4 (1)\n"
    "  --dead-zone PX   pointer offset that moves nothing, as hex --dead-zone, 0 to 300 (30)\n"
    "  --rest-zone      the plane rests while the pointer is on the texts, as hex --rest-zone\n"
    "  --context FILE   the context model of word pairs (context.mc), as hex --context\n"
    "  --no-context     predict each word without the word before it, as hex --no-context\n"
    "  --capitals, --no-auto-capitals, --no-double-space\n"
    "                   the letters as hex writes them with these options: every letter a\n"
    "                   capital; no capital by itself at a sentence's start; two spaces after\n"
    "                   a word stay two spaces (by default they write \". \")\n"
    "  --draw-every-tick\n"
    "                   as hex --draw-every-tick: no frame held, the completions sampled every\n"
    "                   update (the runs recorded before frames were held)\n"
    "  --frame-rate HZ  as hex --frame-rate: at most HZ frames a second while the plane\n"
    "                   moves, 1 to 100 (100)\n"
    "  --profile NAME   a writer: oracle (the default), noisy-oracle (noise 200), sight-gentle,\n"
    "                   sight, anticipating, anticipating-every-tick, gaze, gaze-jittery; the\n"
    "                   options below and those above set its parameters one by one,\n"
    "                   wherever they stand\n"
    "  --aim-ms MS      a new aim every MS, the hand holding the last in between (10: every\n"
    "                   update)\n"
    "  --hand-lag-ms MS time constant of the hand following the aim (0: none)\n"
    "  --aim-error F    standard deviation of the aim per pixel of the hand's movement (0)\n"
    "  --push-after-ms MS, --push-rate F, --push-max F\n"
    "                   no crossing for MS: the gain grows by F per second up to a factor\n"
    "                   (rate 0: never pushes harder)\n"
    "  --anticipate     predicts where the hexagons are now from its own pointer since what it\n"
    "                   sees, by the rate control without the forces\n"
    "  --no-anticipate  steers from what it sees\n"
    "  --pause-ms MS    rests the pointer MS after each crossing it sees, choosing (0)\n"
    "  --jitter PX      a gaze writer's fixation jitter per axis, pixels (gaze 10,\n"
    "                   gaze-jittery 20)\n"
    "  --saccade-ms MS  a gaze writer's eye jumps MS after its target moved away (200)\n"
    "  -h, --help       show this help\n"
    "  --version        show the version\n"
    "A value follows its option as the next word or after '=': --seed=7.\n"
    "Exit status: 0 when every phrase was written exactly, 1 when one was not, 2 on bad input.\n";

// The member initialisers are the defaults, and read_profile and parse_options overwrite them.
// Nothing here acts by itself: main copies the values to the interface's globals before the first
// phrase is written.
struct hexsim_options {
    std::string file;
    std::string profile = "oracle";
    // As hex's defaults (chosen by measurement): the word stage of five, no pull.
    double pull = 0.0;
    int pull_law = PULL_LAW_PLAIN;
    double backspace_prior = 0.05;
    int samples = 200;
    unsigned seed = 1;
    // Mixed units: reaction, aim, pause, saccade and time limit are held in updates, while
    // hand_lag_ms and push_after_ms stay in milliseconds.
    writer_settings writer;
    bool learn = false;
    bool mixture = true;
    int word_stage = WORD_STAGE_MAX;
    double speed = 1.0;
    // In pixels, as on the command line; main converts it for the dynamics.
    double dead_zone = 30.0;
    bool rest_zone = false;
    bool context = true;      // the context model, as hex reads it
    std::string context_file; // "": context.mc looked up
    // The letters as hex writes them: sentence case, auto-capitals, the double space's stop.
    bool capitals = false;
    bool auto_capitals = true;
    bool double_space = true;
    bool draw_every_tick = false;
    int frame_rate = FRAME_RATE_MAX;
};

// Starting at 256 keeps these codes clear of every character getopt_long can return, such as 'h',
// ':' and '?'.
enum {
    OPT_VERSION = 256,
    OPT_NO_PULL,
    OPT_PULL,
    OPT_SAMPLES,
    OPT_SEED,
    OPT_NOISE,
    OPT_GAIN,
    OPT_TRACK,
    OPT_MAX_SECONDS,
    OPT_LEARN,
    OPT_NO_MIXTURE,
    OPT_REACTION_MS,
    OPT_PULL_LAW,
    OPT_BACKSPACE_PRIOR,
    OPT_TAKE_WORD,
    // The human-like writer.
    OPT_PROFILE,
    OPT_AIM_MS,
    OPT_HAND_LAG_MS,
    OPT_AIM_ERROR,
    OPT_PUSH_AFTER_MS,
    OPT_PUSH_RATE,
    OPT_PUSH_MAX,
    OPT_ANTICIPATE,
    OPT_NO_ANTICIPATE,
    OPT_PAUSE_MS,
    OPT_WORD_STAGE,
    OPT_SPEED,
    OPT_DEAD_ZONE,
    OPT_REST_ZONE,
    OPT_JITTER,
    OPT_SACCADE_MS,
    OPT_GAZE,
    OPT_CONTEXT,
    OPT_NO_CONTEXT,
    OPT_CAPITALS,
    OPT_NO_AUTO_CAPITALS,
    OPT_NO_DOUBLE_SPACE,
    OPT_DRAW_EVERY_TICK,
    OPT_FRAME_RATE,
};

// The null third member makes getopt_long return the fourth as its code. A new option needs a row
// here, a value in the enum, a case in parse_options and a line in the usage text. The row of
// zeros ends the table.
static const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"pull", required_argument, nullptr, OPT_PULL},
    {"no-pull", no_argument, nullptr, OPT_NO_PULL},
    {"samples", required_argument, nullptr, OPT_SAMPLES},
    {"seed", required_argument, nullptr, OPT_SEED},
    {"noise", required_argument, nullptr, OPT_NOISE},
    {"gain", required_argument, nullptr, OPT_GAIN},
    {"track", required_argument, nullptr, OPT_TRACK},
    {"max-seconds", required_argument, nullptr, OPT_MAX_SECONDS},
    {"learn", no_argument, nullptr, OPT_LEARN},
    {"no-mixture", no_argument, nullptr, OPT_NO_MIXTURE},
    {"reaction-ms", required_argument, nullptr, OPT_REACTION_MS},
    {"pull-law", required_argument, nullptr, OPT_PULL_LAW},
    {"backspace-prior", required_argument, nullptr, OPT_BACKSPACE_PRIOR},
    {"take-word", no_argument, nullptr, OPT_TAKE_WORD},
    {"profile", required_argument, nullptr, OPT_PROFILE},
    {"aim-ms", required_argument, nullptr, OPT_AIM_MS},
    {"hand-lag-ms", required_argument, nullptr, OPT_HAND_LAG_MS},
    {"aim-error", required_argument, nullptr, OPT_AIM_ERROR},
    {"push-after-ms", required_argument, nullptr, OPT_PUSH_AFTER_MS},
    {"push-rate", required_argument, nullptr, OPT_PUSH_RATE},
    {"push-max", required_argument, nullptr, OPT_PUSH_MAX},
    {"anticipate", no_argument, nullptr, OPT_ANTICIPATE},
    {"no-anticipate", no_argument, nullptr, OPT_NO_ANTICIPATE},
    {"pause-ms", required_argument, nullptr, OPT_PAUSE_MS},
    {"word-stage", required_argument, nullptr, OPT_WORD_STAGE},
    {"speed", required_argument, nullptr, OPT_SPEED},
    {"dead-zone", required_argument, nullptr, OPT_DEAD_ZONE},
    {"rest-zone", no_argument, nullptr, OPT_REST_ZONE},
    {"jitter", required_argument, nullptr, OPT_JITTER},
    {"saccade-ms", required_argument, nullptr, OPT_SACCADE_MS},
    {"gaze", no_argument, nullptr, OPT_GAZE},
    {"context", required_argument, nullptr, OPT_CONTEXT},
    {"no-context", no_argument, nullptr, OPT_NO_CONTEXT},
    {"capitals", no_argument, nullptr, OPT_CAPITALS},
    {"no-auto-capitals", no_argument, nullptr, OPT_NO_AUTO_CAPITALS},
    {"no-double-space", no_argument, nullptr, OPT_NO_DOUBLE_SPACE},
    {"draw-every-tick", no_argument, nullptr, OPT_DRAW_EVERY_TICK},
    {"frame-rate", required_argument, nullptr, OPT_FRAME_RATE},
    {nullptr, 0, nullptr, 0},
};

// HELP and VERSION are returned as soon as the option is met, so they work without a phrase file.
// BAD comes with a reason in the error string.
enum parse_result { RUN, HELP, VERSION, BAD };

// Rounds to the nearest update: with updates of 10 ms, 14 ms is 1 update, 15 ms is 2 and 4 ms is
// 0. Callers that need at least one update must see to it themselves.
static int ticks_of(double ms) {
    return (int)std::lround(ms / WRITER_TICK_MS);
}

// The named writers. The human-like ones share what people bring to the task: they see the
// screen 200 ms late, aim afresh every 100 ms, their hand follows the aim with a 60 ms lag and
// misses by a tenth of its movement; they differ in gain, in pushing harder when no crossing
// comes, and in anticipating the plane.
static bool apply_profile(const std::string &name, writer_settings *writer) {
    // Work is done on a fresh copy of the defaults, and the caller's struct is written only once
    // the name is known. A known profile replaces the whole struct, so anything set in it earlier
    // is lost; that is why profiles are applied before the single options.
    writer_settings settings;
    if (name == "oracle") {
        *writer = settings;
        return true;
    }
    if (name == "noisy-oracle") {
        settings.noise = 200;
        *writer = settings;
        return true;
    }
    // The common base of the human-like writers. The branches below change only what sets each of
    // them apart, so an edit here shifts all of them except the gaze writers, which start again
    // from the defaults.
    settings.reaction_ticks = ticks_of(200);
    settings.aim_ticks = ticks_of(100);
    settings.hand_lag_ms = 60;
    settings.aim_error = 0.1;
    settings.pause_ticks = ticks_of(100);
    settings.push_after_ms = 500;
    settings.push_rate = 1.0;
    settings.push_max = 2.0;
    if (name == "sight-gentle") {
        settings.gain = 0.6;
        // A rate of 0 switches the pushing off, although the delay and the limit set above stay in
        // the struct.
        settings.push_rate = 0.0;
    } else if (name == "sight") {
        settings.gain = 0.8;
    } else if (name == "anticipating" || name == "anticipating-every-tick") {
        settings.gain = 1.0;
        settings.anticipate = true;
        // Differs from the plain anticipating writer in this one value: a new aim on every update
        // instead of every 100 ms.
        if (name == "anticipating-every-tick")
            settings.aim_ticks = 1;
    } else if (name == "gaze" || name == "gaze-jittery") {
        // The eye is the pointer: no hand, no reaction delay beyond its saccades.
        settings = writer_settings();
        // The assignment above threw away the shared hand, delay and push values, so a gaze writer
        // has just the defaults and these three settings.
        settings.gaze = true;
        settings.jitter = name == "gaze" ? 10.0 : 20.0;
        settings.saccade_ticks = ticks_of(200);
    } else {
        return false;
    }
    *writer = settings;
    return true;
}

// hex --gaze's settings.
static void apply_gaze(hexsim_options *options) {
    // Overwrites six options in one go. As it runs in the first pass, a single option still wins
    // wherever it stands: both --pull 0 --gaze and --gaze --pull 0 end with a pull of 0.
    options->speed = GAZE_SPEED;
    options->pull = GAZE_PULL;
    options->pull_law = GAZE_PULL_LAW;
    options->dead_zone = GAZE_DEAD_ZONE;
    options->rest_zone = GAZE_REST_ZONE;
    options->word_stage = GAZE_WORD_STAGE;
}

// The profile and --gaze first, wherever they stand, so that the other options set their
// parameters.
static bool read_profile(int argc, char **argv, hexsim_options *options, std::string *error) {
    // A pass of its own over the raw words, made before getopt_long sees them. With several
    // profiles the last one wins, since each replaces the writer's settings whole. The scan ends
    // at "--", after which words are operands.
    for (int i = 1; i < argc; i++) {
        std::string word = argv[i], name;
        if (word == "--")
            break;
        if (word == "--gaze") {
            apply_gaze(options);
            continue;
        }
        // Searching backwards from position 0 can match only at the start of the word; 10 is the
        // length of "--profile=".
        if (word.rfind("--profile=", 0) == 0)
            name = word.substr(10);
        else if (word == "--profile" && i + 1 < argc)
            name = argv[++i];
        else
            continue;
        if (!apply_profile(name, &options->writer)) {
            *error = "unknown profile '" + name + "'";
            return false;
        }
        options->profile = name;
    }
    return true;
}

static parse_result parse_options(int argc, char **argv, hexsim_options *options,
                                  std::string *error) {
    // Must come before the loop below: run afterwards, a profile would wipe out the writer options
    // already read.
    if (!read_profile(argc, argv, options, error))
        return BAD;
    cmdline_start();
    int code, index = -1;
    // The leading ':' in the option string silences getopt_long's own messages and makes it return
    // ':' for a missing value instead of '?'. index is filled in for long options only; it names
    // the option in the bad-value message further down.
    while ((code = getopt_long(argc, argv, ":h", long_options, &index)) != -1) {
        double value;
        // The cases only record whether the value was acceptable, and the test after the switch
        // reports a refusal in one place.
        bool ok = true;
        switch (code) {
        case 'h':
            return HELP;
        case OPT_VERSION:
            return VERSION;
        case OPT_NO_PULL:
            options->pull = 0.0;
            break;
        case OPT_PULL:
            ok = cmdline_number(optarg, 0, 1, &options->pull);
            break;
        case OPT_SAMPLES:
            // The range is checked first, so the cast to int cannot overflow; the comparison then
            // refuses fractions such as 2.5. The other whole-number options follow the same
            // pattern.
            ok = cmdline_number(optarg, 1, 100000, &value) && value == (int)value;
            options->samples = ok ? (int)value : options->samples;
            break;
        case OPT_SEED:
            // The upper limit is the largest 32-bit unsigned number, which keeps the cast defined.
            ok = cmdline_number(optarg, 0, 4294967295.0, &value) && value == (unsigned)value;
            options->seed = ok ? (unsigned)value : options->seed;
            break;
        case OPT_NOISE:
            ok = cmdline_number(optarg, 0, 1000, &options->writer.noise);
            break;
        case OPT_GAIN:
            ok = cmdline_number(optarg, 0.01, 100, &options->writer.gain);
            break;
        case OPT_TRACK:
            ok = cmdline_number(optarg, 0, 100, &options->writer.track);
            break;
        case OPT_MAX_SECONDS:
            // Cut down to whole updates, not rounded. The lower limit of 0.01 s makes 0.01 * 1000
            // / 10 = 1 update, so the time limit never becomes 0.
            ok = cmdline_number(optarg, 0.01, 86400, &value);
            if (ok)
                options->writer.max_ticks = (int)(value * 1000 / WRITER_TICK_MS);
            break;
        // Learning while writing.
        case OPT_LEARN:
            options->learn = true;
            break;
        case OPT_NO_MIXTURE:
            options->mixture = false;
            break;
        // The writer's delay.
        case OPT_REACTION_MS:
            ok = cmdline_number(optarg, 0, 2000, &value);
            if (ok)
                options->writer.reaction_ticks = (int)std::lround(value / WRITER_TICK_MS);
            break;
        // The force law.
        case OPT_PULL_LAW:
            // Just these two spellings are accepted; anything else leaves the law as it was and
            // ends in the bad-value message.
            ok = std::strcmp(optarg, "plain") == 0 || std::strcmp(optarg, "conditioned") == 0;
            if (ok)
                options->pull_law =
                    std::strcmp(optarg, "plain") == 0 ? PULL_LAW_PLAIN : PULL_LAW_CONDITIONED;
            break;
        case OPT_BACKSPACE_PRIOR:
            ok = cmdline_number(optarg, 0, 0.5, &options->backspace_prior);
            break;
        case OPT_TAKE_WORD:
            // Writes the same field as --word-stage, so of the two the later one on the command
            // line counts.
            options->word_stage = WORD_STAGE_MAX;
            break;
        // The human-like writer.
        case OPT_PROFILE:
        case OPT_GAZE:
            break; // read first
        case OPT_AIM_MS:
            // The range starts at one update of 10 ms, and the maximum below holds aim_ticks at 1
            // or more should the update length change.
            ok = cmdline_number(optarg, 10, 2000, &value);
            if (ok)
                options->writer.aim_ticks = std::max(1, ticks_of(value));
            break;
        case OPT_HAND_LAG_MS:
            ok = cmdline_number(optarg, 0, 2000, &options->writer.hand_lag_ms);
            break;
        case OPT_AIM_ERROR:
            ok = cmdline_number(optarg, 0, 2, &options->writer.aim_error);
            break;
        case OPT_PUSH_AFTER_MS:
            ok = cmdline_number(optarg, 0, 60000, &options->writer.push_after_ms);
            break;
        case OPT_PUSH_RATE:
            ok = cmdline_number(optarg, 0, 100, &options->writer.push_rate);
            break;
        case OPT_PUSH_MAX:
            ok = cmdline_number(optarg, 1, 100, &options->writer.push_max);
            break;
        case OPT_ANTICIPATE:
            options->writer.anticipate = true;
            break;
        case OPT_NO_ANTICIPATE:
            options->writer.anticipate = false;
            break;
        case OPT_PAUSE_MS:
            ok = cmdline_number(optarg, 0, 5000, &value);
            if (ok)
                options->writer.pause_ticks = ticks_of(value);
            break;
        case OPT_WORD_STAGE:
            ok = cmdline_number(optarg, 0, WORD_STAGE_MAX, &value) && value == (int)value;
            options->word_stage = ok ? (int)value : options->word_stage;
            break;
        case OPT_SPEED:
            ok = cmdline_number(optarg, 0.25, 4, &options->speed);
            break;
        case OPT_DEAD_ZONE:
            ok = cmdline_number(optarg, 0, 300, &options->dead_zone);
            break;
        case OPT_REST_ZONE:
            options->rest_zone = true;
            break;
        case OPT_DRAW_EVERY_TICK:
            options->draw_every_tick = true;
            break;
        case OPT_FRAME_RATE:
            ok = cmdline_number(optarg, 1, FRAME_RATE_MAX, &value) && value == (int)value;
            options->frame_rate = ok ? (int)value : options->frame_rate;
            break;
        case OPT_JITTER:
            ok = cmdline_number(optarg, 0, 200, &options->writer.jitter);
            break;
        case OPT_CONTEXT:
            // Turns the context back on after an earlier --no-context. In the other order
            // --no-context wins, and the file name stays stored but the model is off.
            options->context = true;
            options->context_file = optarg;
            break;
        case OPT_NO_CONTEXT:
            options->context = false;
            break;
        case OPT_CAPITALS:
            options->capitals = true;
            break;
        case OPT_NO_AUTO_CAPITALS:
            options->auto_capitals = false;
            break;
        case OPT_NO_DOUBLE_SPACE:
            options->double_space = false;
            break;
        case OPT_SACCADE_MS:
            ok = cmdline_number(optarg, 0, 2000, &value);
            if (ok)
                options->writer.saccade_ticks = ticks_of(value);
            break;
        default: {
            // Reached for the codes without a case, that is ':' and '?': a value that is missing,
            // a value given to an option that takes none, or an unknown option.
            cmdline_refusal refused = cmdline_refused(code, argv, long_options);
            *error = refused.fault == CMDLINE_NEEDS_VALUE      ? refused.option + " needs a value"
                     : refused.fault == CMDLINE_TAKES_NO_VALUE ? refused.option + " takes no value"
                                                               : "unknown option " + refused.option;
            return BAD;
        }
        }
        // Only long options that require a value can clear ok, so both index and optarg are set
        // here.
        if (!ok) {
            *error = std::string("bad value for --") + long_options[index].name + ": " + optarg;
            return BAD;
        }
    }
    // getopt_long has moved the operands behind the options, so optind is the first of them
    // whether the file stood before, between or after the options.
    if (optind >= argc) {
        *error = "no phrase file";
        return BAD;
    }
    if (argc - optind > 1) {
        *error = "one phrase file only";
        return BAD;
    }
    options->file = argv[optind];
    return RUN;
}

static bool read_phrases(const std::string &file, std::vector<std::string> *phrases,
                         std::string *error) {
    std::ifstream in(file);
    if (!in) {
        *error = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    std::string line, phrase, reason;
    // Every line is counted, empty ones too, so the number in an error message is the one an
    // editor shows.
    for (int number = 1; std::getline(in, line); number++) {
        // One line that cannot be written refuses the whole file, before any simulation has
        // started.
        if (!normalize_phrase(line.c_str(), &phrase, &reason)) {
            *error = file + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
        // Empty phrases are dropped, so the numbers in the printed table count phrases and can
        // differ from line numbers. It also keeps main from dividing by a phrase length of 0.
        if (!phrase.empty())
            phrases->push_back(phrase);
    }
    // Guarantees main at least one phrase, and with it a character count above 0 for the totals.
    if (phrases->empty()) {
        *error = file + " holds no phrase";
        return false;
    }
    return true;
}

static void print_row(const char *label, double seconds, double wpm, double crossings_per_char,
                      int wrong, const std::string &exact, const std::string &phrase) {
    // The widths match those of the heading line that main prints; change both together or the
    // columns drift apart.
    std::printf("%-4s %9.2f %7.2f %11.2f %6d %6s  %s\n", label, seconds, wpm, crossings_per_char,
                wrong, exact.c_str(), phrase.c_str());
}

// For example, 250 updates of 10 ms are 2.5 s of simulated time, however long the program itself
// took.
static double seconds_of(int ticks) {
    return ticks * WRITER_TICK_MS / 1000.0;
}

// A word as hex learns it: without its marks (the learner folds the capitals).
static std::string learned_word(const char *word) {
    // "don't" becomes "dont". The cast to unsigned char is required: isalnum is undefined for the
    // negative values a plain char can hold. A word made of marks alone gives an empty string.
    std::string letters;
    for (const char *c = word; *c; c++)
        if (std::isalnum((unsigned char)*c))
            letters += *c;
    return letters;
}

// The writer's model learns from what it writes; nothing is kept.
static void start_learning(bool mixture) {
    // From here on personal_model is set, which is what main tests before it hands over the last
    // word of a phrase.
    personal_model = learner_open(nullptr, lmodel_root);
    personal_pairs = pair_learner_open(nullptr, lmodel_context, lmodel_root);
    if (!mixture)
        learner_set_mixture(personal_model, {0.0, 1.0});
    ptrie_normalize(lmodel_root);
}

// Times of the phrases written more than once, by how often each had been written before.
struct repeat_times {
    // Two parallel vectors of sums, indexed by how many times the phrase had been written before:
    // index 0 is the first writing.
    std::vector<int> ticks, characters;

    void add(size_t writing, int phrase_ticks, int written_characters) {
        // Grows on demand and fills with zeros, so the caller need not know the largest number of
        // repeats beforehand.
        if (ticks.size() <= writing) {
            ticks.resize(writing + 1, 0);
            characters.resize(writing + 1, 0);
        }
        ticks[writing] += phrase_ticks;
        characters[writing] += written_characters;
    }
};

static void print_repeats(const std::vector<std::string> &phrases,
                          const std::vector<phrase_result> &results) {
    // occurrences holds the totals over the whole file and seen the writings met so far. The
    // totals need a pass of their own, because a first writing counts only if the same phrase
    // comes again later.
    std::map<std::string, int> occurrences, seen;
    for (const std::string &phrase : phrases)
        ++occurrences[phrase];
    repeat_times repeats;
    for (size_t i = 0; i < phrases.size(); i++) {
        // For the phrases A, B, A, A the B is left out, and the three writings of A go to indices
        // 0, 1 and 2.
        if (occurrences[phrases[i]] < 2)
            continue;
        const std::string &written = results[i].written;
        // The increment comes after the use, so add receives the number of earlier writings. An
        // empty result counts 0 characters instead of -1.
        repeats.add((size_t)seen[phrases[i]]++, results[i].ticks,
                    written.empty() ? 0 : (int)written.size() - 1);
    }
    // A later row can cover fewer phrases than the one before: a phrase written twice adds to the
    // first two rows but not to a third. Compare rows with that in mind.
    for (size_t k = 0; k < repeats.ticks.size(); k++) {
        double seconds = seconds_of(repeats.ticks[k]);
        std::printf("%-4s %9.2f %7.2f  phrases written more than once, writing %zu\n",
                    ("rep" + std::to_string(k + 1)).c_str(), seconds,
                    metrics_words_per_minute(repeats.characters[k], seconds), k + 1);
    }
}

int main(int argc, char **argv) {
    hexsim_options options;
    std::string error;
    parse_result parsed = parse_options(argc, argv, &options, &error);
    if (parsed == HELP) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (parsed == VERSION) {
        print_version("hexsim");
        return 0;
    }
    std::vector<std::string> phrases;
    // When the options are bad the phrase file is not opened, so the reason found by parse_options
    // is not overwritten. Both failures end in the same message and exit status 2.
    if (parsed == BAD || !read_phrases(options.file, &phrases, &error)) {
        std::fprintf(stderr, "hexsim: %s\n%s", error.c_str(), usage);
        return 2;
    }

    // The context settings are in place before hex_init_state runs, while the remaining globals
    // are set after it. Keep them on this side of the call.
    context_on = options.context ? 1 : 0;
    if (!options.context_file.empty())
        context_file = options.context_file.c_str();
    // The size agrees with the 800 x 600 that the headless sys_init reports, whose pointer starts
    // at the centre, (400, 300).
    hex_init_state(800, 600, nullptr);
    // The model's sampling draws from the C library's generator; a run must repeat.
    std::srand(options.seed);
    // Any strength above 0 turns the forces on, and pull_strength then scales them; a pull of 0
    // leaves the switch off.
    probability_forces_on = options.pull > 0.0 ? 1 : 0;
    pull_strength = options.pull;
    pull_law = options.pull_law;
    backspace_prior = options.backspace_prior;
    word_stage_size = options.word_stage;
    // The writer looks for its word in the word stage only when that stage offers candidates.
    options.writer.word_stage = options.word_stage > 0;
    pointer_gain = options.speed;
    // The default of 30 px becomes 3.
    d_zone = options.dead_zone / 10.0; // the dynamics count in tens of pixels
    rest_zone_on = options.rest_zone ? 1 : 0;
    // Not said in the header: with it the runs recorded before repeat byte for byte.
    draw_every_tick = options.draw_every_tick ? 1 : 0;
    frame_rate = options.frame_rate;
    completion_samples = options.samples;
    more_stage_on = 1;
    text_case = options.capitals ? TEXT_CASE_CAPITALS : TEXT_CASE_SENTENCE;
    auto_capitals_on = options.auto_capitals ? 1 : 0;
    double_space_stop_on = options.double_space ? 1 : 0;
    // The writer draws from this generator and the model from the C library's, both started from
    // the same seed. Kept apart, a change in the number of samples does not shift the writer's
    // sequence of random numbers.
    std::mt19937 rng(options.seed);
    if (options.learn)
        start_learning(options.mixture);

    // "on" and "off" for the two ends, as the figures recorded before --pull took a strength.
    char pull[32];
    // The buffer is used only for strengths between the two ends: 0.25 prints as 0.25, while 0 and
    // 1 print as words.
    std::snprintf(pull, sizeof pull, "%g", options.pull);
    std::printf("hexsim %s: pull %s, %d samples, noise %g px, gain %g, track %g, seed %u\n",
                options.file.c_str(),
                options.pull == 1.0   ? "on"
                : options.pull == 0.0 ? "off"
                                      : pull,
                options.samples, options.writer.noise, options.writer.gain, options.writer.track,
                options.seed);
    // Said only when set, so that the figures of the ceiling read as they always have.
    if (options.writer.reaction_ticks > 0)
        std::printf("reaction %d ms\n", options.writer.reaction_ticks * WRITER_TICK_MS);
    if (options.pull_law == PULL_LAW_CONDITIONED)
        std::printf("pull law conditioned, backspace prior %g\n", options.backspace_prior);
    if (options.word_stage > 0)
        std::printf("word stage %d\n", options.word_stage);
    // Left out with --draw-every-tick, where no frame is held and the rate has no say.
    if (options.frame_rate != FRAME_RATE_MAX && !options.draw_every_tick)
        std::printf("frame rate %d\n", options.frame_rate);
    // Tests the loaded model, not the option, so the line appears only when a context model is
    // really in use.
    if (lmodel_context)
        std::printf("context %s\n",
                    options.context_file.empty() ? "context.mc" : options.context_file.c_str());
    // With --capitals the note on auto-capitals is dropped, since every letter is a capital
    // anyway.
    if (options.capitals || !options.auto_capitals || !options.double_space)
        std::printf("letters: %s%s%s\n", options.capitals ? "every one a capital" : "sentence case",
                    !options.capitals && !options.auto_capitals ? ", no auto-capitals" : "",
                    options.double_space ? "" : ", no double-space stop");
    // The defaults 1.0 and 30.0 are repeated here from hexsim_options; if one changes there and
    // not here, plain runs start to print this line.
    if (options.speed != 1.0 || options.dead_zone != 30.0 || options.rest_zone)
        std::printf("speed %g, dead zone %g px%s\n", options.speed, options.dead_zone,
                    options.rest_zone ? ", rest zone" : "");
    const writer_settings &w = options.writer;
    // Gaze writers get a line of their own, as the hand's lag, aim error and push do not describe
    // them. The other line appears for a named profile, and also for the oracle once single
    // options have made it human-like.
    if (w.gaze)
        std::printf("profile %s: gaze, jitter %g px, saccades %d ms after the target moves %g "
                    "px, glances every %d to %d symbols for %d to %d ms\n",
                    options.profile.c_str(), w.jitter, w.saccade_ticks * WRITER_TICK_MS, w.drift_px,
                    w.glance_every_min, w.glance_every_max, w.glance_min_ticks * WRITER_TICK_MS,
                    w.glance_max_ticks * WRITER_TICK_MS);
    else if (options.profile != "oracle" || w.human_like())
        std::printf("profile %s: aim every %d ms, hand lag %g ms, aim error %g, push after %g ms "
                    "by %g/s up to %g, %s, pause %d ms\n",
                    options.profile.c_str(), w.aim_ticks * WRITER_TICK_MS, w.hand_lag_ms,
                    w.aim_error, w.push_after_ms, w.push_rate, w.push_max,
                    w.anticipate ? "anticipating" : "by sight", w.pause_ticks * WRITER_TICK_MS);
    std::printf("%-4s %9s %7s %11s %6s %6s  %s\n", "#", "seconds", "wpm", "cross/char", "wrong",
                "exact", "phrase");
    int ticks = 0, crossings = 0, wrong = 0, exact = 0;
    // Two different lengths: characters sums the phrases asked for and divides the crossings,
    // while timed sums what was written, less one per phrase, and gives the speed.
    size_t characters = 0, timed = 0;
    std::vector<phrase_result> results;
    for (size_t i = 0; i < phrases.size(); i++) {
        // The writer moves the pointer through the callback, and the headless layer returns that
        // position to the interface. The generator is passed on from phrase to phrase, so removing
        // a phrase from the file changes the random numbers of those after it.
        phrase_result result = write_phrase(phrases[i], options.writer, &rng, headless_set_pointer);
        if (personal_model) {
            // No space follows the last word of a phrase, so it is still in the editor's word
            // buffer and is handed to the learners here, before the next phrase starts.
            const std::string word = learned_word(edit_get_word_buf());
            learner_commit(personal_model, word.c_str());
            pair_learner_commit(personal_pairs, edit_previous_word(), word.c_str());
        }
        // Keeps results in step with phrases, index by index, as print_repeats needs.
        results.push_back(result);
        double seconds = seconds_of(result.ticks);
        print_row(std::to_string(i + 1).c_str(), seconds,
                  metrics_words_per_minute((int)result.written.size() - 1, seconds),
                  (double)result.crossings / (double)phrases[i].size(), result.wrong_crossings,
                  result.exact ? "yes" : "no",
                  result.exact
                      ? shown_phrase(phrases[i])
                      : shown_phrase(phrases[i]) + " -> \"" + shown_phrase(result.written) + "\"");
        ticks += result.ticks;
        crossings += result.crossings;
        wrong += result.wrong_crossings;
        exact += result.exact;
        characters += phrases[i].size();
        // The test for an empty result matters because the size is unsigned: 0 - 1 would wrap to a
        // huge count.
        timed += result.written.empty() ? 0 : result.written.size() - 1;
    }
    std::string exact_count = std::to_string(exact) + "/" + std::to_string(phrases.size());
    // The same formula over the whole run: the sum of |T| - 1 over the sum of the times.
    double wpm = metrics_words_per_minute((int)timed, seconds_of(ticks));
    // The speed comes from the sums and is not the mean of the rows: 60 characters in 60 s and 60
    // in 20 s make 120 in 80 s, or 1.5 per second, where the mean of the two rates would be 2.
    // Long phrases thus weigh more.
    print_row("all", seconds_of(ticks), wpm, (double)crossings / (double)characters, wrong,
              exact_count, "");
    if (options.learn)
        print_repeats(phrases, results);
    // One phrase that was not written exactly is enough for status 1, so a script can test a whole
    // run by its exit status.
    return exact == (int)phrases.size() ? 0 : 1;
}

/*
 * Turns the command line and the settings file into one hex_options, and derives from it the usage
 * text's counterpart for the study, the settings a session records. The settings file's lines
 * become command-line words, so both sources go through the same getopt_long table and the same
 * range checks. parse_options_with_settings parses the command line alone, then each line of the
 * file alone, and last both together into the caller's options. The --gaze values go in before
 * each scan, so that options named in it override them. A refusal returns false with the reason in
 * *error, and by then the options may be partly filled. options_keep_text has to wait until
 * parsing is over, because it fills the field that --out fills.
 */
#include "program/options.h"

#include "base/cmdline.h"
#include "base/runfiles.h"
#include "base/settings_file.h"
#include "base/user_dirs.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "speech/speech.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

// One string literal with static lifetime, so callers print it and free nothing: on standard
// output for --help, on standard error after a refusal. Its limits and defaults are plain text,
// separate from the checks below: the 0.25 to 4 of --speed stands here, in the check and in its
// message, and a change has to reach all three.
const char *options_usage(void) {
    return "usage: hex [--sound] [--speed F] [--learn FILE] [--phrases FILE [--shuffle SEED] "
           "[--count N]]\n"
           "           [--log FILE [--force]] [--participant ID] [--condition NAME] "
           "[--session N]\n"
           "           [--out FILE | --keep-text] [--type] [--rest-zone] [--quit-symbol]\n"
           "           [--window WxH | --fullscreen] [--text-size N] [--model FILE] [--pull F]\n"
           "           [--dead-zone PX] [--pull-law plain|conditioned] [--backspace-prior P]\n"
           "           [--take-word] [--word-stage N] [--gaze] [--context FILE | --no-context]\n"
           "           [--draw-every-tick] [--frame-rate HZ]\n"
           "           [--capitals] [--no-auto-capitals] [--no-double-space]\n"
           "           [--speak [--voice NAME] [--speech-rate WPM]] [--fixed-settings]\n"
           "  --sound          granular sound feedback of the motion\n"
           "  --speed F        pointer speed factor, 0.25 to 4 (default 1)\n"
           "  --learn FILE     learn from what is written; personal model kept in FILE\n"
           "  --phrases FILE   copy task: show the lines of FILE one at a time\n"
           "  --log FILE       the session's data: a CSV row per update in FILE, a row per\n"
           "                   phrase in FILE.phrases.csv (FILE's .csv replaced)\n"
           "  --force          let --log replace an existing file\n"
           "  --participant ID, --condition NAME, --session N\n"
           "                   recorded in the log's header (session 1 by default)\n"
           "  --shuffle SEED   the phrases in a random order that SEED repeats\n"
           "  --count N        copy only the first N phrases (after --shuffle)\n"
           "  --out FILE       keep the text in FILE while it is written (after what FILE holds)\n"
           "  --keep-text      keep it so in notes.txt of the user's data folder\n"
           "                   (~/.local/share/hexwrite/notes.txt)\n"
           "  --type           type what is written into the window that has the keyboard\n"
           "                   focus (X Test); this window never takes the focus\n"
           "  --rest-zone      the plane also rests while the pointer is on the texts\n"
           "  --quit-symbol    group QX <-, then down ([MORE]), then up-left ([END]) ends the\n"
           "                   program\n"
           "  --window WxH     window size (default 800x600); everything scales with it\n"
           "  --fullscreen     the whole screen\n"
           "  --text-size N    the texts and the labels N pixels high (6 to 200; default auto:\n"
           "                   30 at 800x600, in proportion to the window), the sentence and\n"
           "                   the phrase wrapped at the top; 0: the built-in layout\n"
           "  --model FILE     the language model (default newmodel.mc)\n"
           "  --context FILE   the context model of word pairs (default context.mc)\n"
           "  --no-context     predict each word without the word before it\n"
           "  --speak          say each word aloud when it is committed (espeak-ng)\n"
           "  --voice NAME     the voice of --speak (default en)\n"
           "  --speech-rate WPM\n"
           "                   the speed of --speak, 80 to 450 words a minute (default 175)\n"
           "  --pull F         strength of the model's pull on the cursor, 0 to 1 (default 0)\n"
           "  --dead-zone PX   pointer offset that moves nothing, 0 to 300 (default 30)\n"
           "  --pull-law LAW   how the pull weighs the neighbours: plain (the default: after a\n"
           "                   group, the way back stands for every other letter) or\n"
           "                   conditioned (the group's letters given the group; the backspace\n"
           "                   has a small prior)\n"
           "  --backspace-prior P\n"
           "                   the backspace's probability under the conditioned law, 0 to 0.5\n"
           "                   (default 0.05)\n"
           "  --word-stage N   group QX <-, then down-right ([WORDS]) opens a stage of the "
           "model's\n"
           "                   N most probable words for the word being written (0 to 5, 0:\n"
           "                   none); crossing into one writes the rest of it and a space\n"
           "  --take-word      the word stage of five (what --take-word asks for now)\n"
           "  --gaze           settings for an eye tracker as the pointer: --speed 0.9 --pull\n"
           "                   0.25 --pull-law conditioned --rest-zone --word-stage 5 (other\n"
           "                   options change them wherever they stand)\n"
           "  --no-auto-capitals\n"
           "                   no capital by itself at the start of the text and of a sentence\n"
           "                   (after . ? ! and a space, or Enter); the shift still makes them\n"
           "  --capitals       every letter a capital, as earlier versions wrote them\n"
           "  --no-double-space\n"
           "                   two spaces after a word stay two spaces (by default they write\n"
           "                   \". \" and the next letter is a capital)\n"
           "  --fixed-settings no [SETTINGS] in the [MORE] stage: the settings stay as started\n"
           "  --draw-every-tick\n"
           "                   a frame every 10 ms, the completions sampled anew each time,\n"
           "                   even while nothing on screen changes\n"
           "  --frame-rate HZ  at most HZ frames a second while the plane moves (1 to 100;\n"
           "                   default 100, a frame every 10 ms): less of the processor, a\n"
           "                   less smooth plane\n"
           "  -h, --help       show this help\n"
           "      --version    show the version\n"
           "A value follows its option as the next word or after '=': --speed=2.\n"
           "\n"
           "Steering: the pointer's offset from the window centre sets the speed at which the\n"
           "plane of hexagons slides under the fixed cursor; within the dead zone it rests.\n"
           "Writing: cross into a neighbouring hexagon to choose one of the six groups\n"
           "(AEIOU, GRTY_, FHSJZ, PDCBK, QX <-, WVLMN), then cross once more to choose a\n"
           "letter of it; _ is a space, <- a backspace, straight back writes nothing.\n"
           "QX <-, then down ([MORE]) offers the commands: straight on [?123], the symbol\n"
           "table (digits and marks in six groups, the shift, [abc] back to the letters; a\n"
           "space or an apostrophe goes back too), beside it [ENTER]; straight back nothing;\n"
           "down-left [SPEAK] (with --speak) says the whole text; up-right [SETTINGS] names\n"
           "the speed, the dead zone, the text size, the pull and the word stage: in each,\n"
           "up raises it (or turns it on) and down lowers it (or turns it off), any other\n"
           "move leaves; each change is kept in the settings file.\n"
           "Ending: hold Escape; with --quit-symbol (and with --type) also [END], up-left\n"
           "in [MORE]. The plane rests while the pointer is outside the window.\n"
           "The text: printed on standard output at the end (its lines as Enter made them);\n"
           "with --type also typed into the window that has the keyboard focus as it is\n"
           "written.\n"
           "Files read: newmodel.mc (or --model), arial.dat (text56.dat or text112.dat with\n"
           "--text-size above 28), select.wav, selhex.wav, hexsel.wav, click.wav and\n"
           "silent.wav (--sound), from the working directory or beside the program;\n"
           "--phrases and --learn name their own.\n";
}

enum {
    // The codes begin above the range of a char, so that they cannot collide with 'h' or with the
    // ':' and '?' that getopt_long returns for a fault.
    OPT_SOUND = 256,
    OPT_SPEED,
    OPT_LEARN,
    OPT_PHRASES,
    OPT_LOG,
    OPT_FORCE,
    OPT_VERSION,
    OPT_OUT,
    // The study's settings.
    OPT_PARTICIPANT,
    OPT_CONDITION,
    OPT_SESSION,
    OPT_SHUFFLE,
    OPT_COUNT,
};

// ---- Pointer-only use and the window ----------------------------------------------------------

enum {
    // A second range, handled by parse_access_option. The codes above run from 256 to 268, so new
    // ones can be added there up to 511 before the two ranges meet; a shared value would send an
    // option to the wrong case.
    OPT_TYPE = 512,
    OPT_REST_ZONE,
    OPT_QUIT_SYMBOL,
    OPT_WINDOW,
    OPT_FULLSCREEN,
    OPT_TEXT_SIZE,
    OPT_MODEL,
    OPT_PULL,
    OPT_DEAD_ZONE,
    OPT_PULL_LAW,
    OPT_BACKSPACE_PRIOR,
    OPT_TAKE_WORD,
    OPT_WORD_STAGE,
    OPT_GAZE,
    OPT_KEEP_TEXT,
    OPT_CONTEXT,
    OPT_NO_CONTEXT,
    OPT_SPEAK,
    OPT_VOICE,
    OPT_SPEECH_RATE,
    OPT_CAPITALS,
    OPT_NO_AUTO_CAPITALS,
    OPT_NO_DOUBLE_SPACE,
    OPT_FIXED_SETTINGS,
    OPT_FRAME_RATE,
    OPT_DRAW_EVERY_TICK,
};

// "WxH" with both from 100 to 10000.
static bool parse_window_size(const char *text, int *w, int *h) {
    // %n stores how many characters were read and does not count in sscanf's result, so 2 means
    // both numbers were found. For "800x600" used is 7 and text[7] ends the string; for "800x600a"
    // text[7] is 'a' and the value is refused. Five digits hold the upper limit of 10000 and keep
    // a long number from overflowing an int: "123456x700" stops at the 6, where an x is due.
    int width = 0, height = 0, used = 0;
    if (std::sscanf(text, "%5dx%5d%n", &width, &height, &used) != 2 || text[used] != '\0')
        return false;
    // The caller's width and height are written only after both pass, so a refused value leaves
    // them as they were.
    if (width < 100 || height < 100 || width > 10000 || height > 10000)
        return false;
    *w = width;
    *h = height;
    return true;
}

// What parse_access_option made of a code: NOT_MINE leaves *error alone and lets parse_options
// report a getopt fault, TAKEN means the option is stored, REFUSED means its value was bad and
// *error says why.
enum option_outcome { NOT_MINE, TAKEN, REFUSED };

// Handles the codes from 512 up. value is getopt's optarg, which is null for an option declared
// with no_argument, so only the cases whose table entry has required_argument may read it. A new
// option needs its code, its table entry and its case here to agree on that.
static option_outcome parse_access_option(int code, const char *value, hex_options *options,
                                          std::string *error) {
    // Whole-number options are read into this double first, so that a fraction can be seen and
    // refused before anything is stored in an int field.
    double number = 0;
    switch (code) {
    case OPT_TYPE:
        options->type = true;
        return TAKEN;
    case OPT_REST_ZONE:
        options->rest_zone = true;
        return TAKEN;
    case OPT_QUIT_SYMBOL:
        options->quit_symbol = true;
        return TAKEN;
    case OPT_KEEP_TEXT:
        options->keep_text = true;
        return TAKEN;
    case OPT_FULLSCREEN:
        options->fullscreen = true;
        return TAKEN;
    case OPT_WINDOW:
        // The window fields are written by parse_window_size itself, and only when it succeeds.
        if (parse_window_size(value, &options->window_w, &options->window_h))
            return TAKEN;
        *error = std::string("--window takes WIDTHxHEIGHT, each 100 to 10000, not '") + value + "'";
        return REFUSED;
    case OPT_TEXT_SIZE:
        // "auto" is tested before the number, since it is stored as the marker TEXT_SIZE_AUTO and
        // not as a size; options_session_settings turns the marker back into the word for the log.
        if (std::strcmp(value, "auto") == 0) {
            options->text_size = TEXT_SIZE_AUTO;
            return TAKEN;
        }
        // The range check comes first, so the conversion to int cannot overflow. 0 is let through
        // as the built-in layout although 1 to 5 are not: 5 fails number >= 6, and 12.5 fails
        // because it differs from 12.
        if (cmdline_number(value, 0, 200, &number) && number == (int)number &&
            (number == 0 || number >= 6)) {
            options->text_size = (int)number;
            return TAKEN;
        }
        *error = std::string("--text-size takes auto, 0 (the built-in layout) or a whole number "
                             "from 6 to 200, not '") +
                 value + "'";
        return REFUSED;
    case OPT_MODEL:
        // An empty value, as in --model=, counts as none given: options_session_settings then
        // looks up newmodel.mc.
        options->model_file = value;
        return TAKEN;
    case OPT_CONTEXT:
        // A context file also undoes an earlier --no-context, so of the two the later one wins.
        // This lets --context on the command line override no-context in the settings file, whose
        // words come first.
        options->context_file = value;
        options->no_context = false;
        return TAKEN;
    case OPT_NO_CONTEXT:
        // The file name is kept, so code that chooses the context has to look at no_context before
        // context_file, as options_session_settings does.
        options->no_context = true;
        return TAKEN;
    case OPT_SPEAK:
        options->speak = true;
        return TAKEN;
    case OPT_VOICE:
        // The conversion to unsigned char is needed because isalnum is undefined for negative
        // values, which a char above 127 can have. Spaces are refused, so the log's "voice rate"
        // pair, such as "en 175", splits at its one space.
        for (const char *c = value; *c; c++)
            if (!std::isalnum((unsigned char)*c) && *c != '-' && *c != '_' && *c != '+') {
                *error = std::string("--voice takes a voice name of letters, digits, '-', '_' "
                                     "and '+', not '") +
                         value + "'";
                return REFUSED;
            }
        // An empty value passes the loop above without a single test, so it is refused here.
        if (*value) {
            options->voice = value;
            return TAKEN;
        }
        *error = "--voice takes a voice name, not ''";
        return REFUSED;
    case OPT_SPEECH_RATE:
        // The limits are constants here but written out in the message below and in the usage
        // text, so a change to them touches all of these places. 175.5 is in range and still
        // refused, being no whole number.
        if (cmdline_number(value, SPEECH_RATE_MIN, SPEECH_RATE_MAX, &number) &&
            number == (int)number) {
            options->speech_rate = (int)number;
            return TAKEN;
        }
        *error =
            std::string("--speech-rate takes a whole number from 80 to 450, not '") + value + "'";
        return REFUSED;
    case OPT_PULL:
        // Fractions are wanted here, so the value goes straight into its field with only the range
        // checked; the dead zone and the backspace prior are read the same way.
        if (cmdline_number(value, 0.0, 1.0, &options->pull))
            return TAKEN;
        *error = std::string("--pull takes a number from 0 to 1, not '") + value + "'";
        return REFUSED;
    case OPT_DEAD_ZONE:
        if (cmdline_number(value, 0.0, 300.0, &options->dead_zone))
            return TAKEN;
        *error = std::string("--dead-zone takes a number from 0 to 300, not '") + value + "'";
        return REFUSED;
    case OPT_PULL_LAW:
        // The match is exact, case included: "Plain" is refused. The same two words are written to
        // the session's header by options_session_settings.
        if (std::strcmp(value, "plain") == 0 || std::strcmp(value, "conditioned") == 0) {
            options->pull_law =
                std::strcmp(value, "plain") == 0 ? PULL_LAW_PLAIN : PULL_LAW_CONDITIONED;
            return TAKEN;
        }
        *error = std::string("--pull-law takes plain or conditioned, not '") + value + "'";
        return REFUSED;
    case OPT_BACKSPACE_PRIOR:
        if (cmdline_number(value, 0.0, 0.5, &options->backspace_prior))
            return TAKEN;
        *error = std::string("--backspace-prior takes a number from 0 to 0.5, not '") + value + "'";
        return REFUSED;
    case OPT_TAKE_WORD:
        // Its symbol took the sampled completion of the frame, which changes from one frame
        // to the next; the stage's frozen list took its place.
        options->take_word = true;
        // The two options share word_stage, so the later one sets the size: --take-word
        // --word-stage 2 leaves a stage of 2, with take_word still true and recorded as such.
        options->word_stage = WORD_STAGE_MAX;
        return TAKEN;
    case OPT_WORD_STAGE:
        // 0 is a valid value and turns the stage off, which is how --word-stage 0 undoes the stage
        // that --gaze sets.
        if (cmdline_number(value, 0, WORD_STAGE_MAX, &number) && number == (int)number) {
            options->word_stage = (int)number;
            return TAKEN;
        }
        *error = std::string("--word-stage takes a whole number from 0 to 5, not '") + value + "'";
        return REFUSED;
    case OPT_CAPITALS:
        options->capitals = true;
        return TAKEN;
    case OPT_NO_AUTO_CAPITALS:
        options->auto_capitals = false;
        return TAKEN;
    case OPT_NO_DOUBLE_SPACE:
        options->double_space = false;
        return TAKEN;
    case OPT_FIXED_SETTINGS:
        options->fixed_settings = true;
        return TAKEN;
    case OPT_GAZE:
        return TAKEN; // applied before the other options (options_apply_gaze)
    case OPT_DRAW_EVERY_TICK:
        // frame_rate keeps its value, but the session's header then records "every tick" in its
        // place.
        options->draw_every_tick = true;
        return TAKEN;
    case OPT_FRAME_RATE:
        // The lower limit of 1 keeps a rate of 0 out of the options, so code that divides by the
        // rate gets no zero from here.
        if (cmdline_number(value, 1, FRAME_RATE_MAX, &number) && number == (int)number) {
            options->frame_rate = (int)number;
            return TAKEN;
        }
        *error =
            std::string("--frame-rate takes a whole number from 1 to 100, not '") + value + "'";
        return REFUSED;
    default:
        // Reached by getopt's ':' and '?' as well as by a code that has no case, so parse_options
        // turns all of these into a message through cmdline_refused.
        return NOT_MINE;
    }
}

// Points out_file at notes.txt in the user's data folder, making the folder if needed. It runs
// after parsing, since parse_options refuses keep_text together with a filled out_file, and before
// out_file is opened. out_file changes only on success; the file itself is not touched here.
bool options_keep_text(hex_options *options, std::string *error) {
    const std::string data = xdg_user_dir("XDG_DATA_HOME", ".local/share");
    if (data.empty()) {
        *error = "--keep-text: the user's data folder is not known (no home folder)";
        return false;
    }
    // Path's / puts in the separator, so the data folder may be given with or without one at its
    // end.
    const std::filesystem::path folder = std::filesystem::path(data) / "hexwrite";
    std::error_code failure;
    // With an error_code, file system failures are reported in failure and not thrown. Missing
    // parent folders are made too, and a folder that already exists is no failure, so this can run
    // at each start.
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        *error = "--keep-text: cannot make " + folder.string() + ": " + failure.message();
        return false;
    }
    options->out_file = (folder / "notes.txt").string();
    return true;
}

// ---- The command line -------------------------------------------------------------------------

static const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"sound", no_argument, nullptr, OPT_SOUND},
    {"speed", required_argument, nullptr, OPT_SPEED},
    {"learn", required_argument, nullptr, OPT_LEARN},
    {"phrases", required_argument, nullptr, OPT_PHRASES},
    {"log", required_argument, nullptr, OPT_LOG},
    {"force", no_argument, nullptr, OPT_FORCE},
    {"out", required_argument, nullptr, OPT_OUT},
    {"keep-text", no_argument, nullptr, OPT_KEEP_TEXT},
    // Pointer-only use and the window.
    {"type", no_argument, nullptr, OPT_TYPE},
    {"rest-zone", no_argument, nullptr, OPT_REST_ZONE},
    {"quit-symbol", no_argument, nullptr, OPT_QUIT_SYMBOL},
    {"window", required_argument, nullptr, OPT_WINDOW},
    {"fullscreen", no_argument, nullptr, OPT_FULLSCREEN},
    {"text-size", required_argument, nullptr, OPT_TEXT_SIZE},
    {"model", required_argument, nullptr, OPT_MODEL},
    {"context", required_argument, nullptr, OPT_CONTEXT},
    {"no-context", no_argument, nullptr, OPT_NO_CONTEXT},
    {"speak", no_argument, nullptr, OPT_SPEAK},
    {"voice", required_argument, nullptr, OPT_VOICE},
    {"speech-rate", required_argument, nullptr, OPT_SPEECH_RATE},
    {"capitals", no_argument, nullptr, OPT_CAPITALS},
    {"no-auto-capitals", no_argument, nullptr, OPT_NO_AUTO_CAPITALS},
    {"no-double-space", no_argument, nullptr, OPT_NO_DOUBLE_SPACE},
    {"fixed-settings", no_argument, nullptr, OPT_FIXED_SETTINGS},
    {"pull", required_argument, nullptr, OPT_PULL},
    {"dead-zone", required_argument, nullptr, OPT_DEAD_ZONE},
    {"pull-law", required_argument, nullptr, OPT_PULL_LAW},
    {"backspace-prior", required_argument, nullptr, OPT_BACKSPACE_PRIOR},
    {"take-word", no_argument, nullptr, OPT_TAKE_WORD},
    {"word-stage", required_argument, nullptr, OPT_WORD_STAGE},
    {"gaze", no_argument, nullptr, OPT_GAZE},
    {"draw-every-tick", no_argument, nullptr, OPT_DRAW_EVERY_TICK},
    {"frame-rate", required_argument, nullptr, OPT_FRAME_RATE},
    {"participant", required_argument, nullptr, OPT_PARTICIPANT},
    {"condition", required_argument, nullptr, OPT_CONDITION},
    {"session", required_argument, nullptr, OPT_SESSION},
    {"shuffle", required_argument, nullptr, OPT_SHUFFLE},
    {"count", required_argument, nullptr, OPT_COUNT},
    {nullptr, 0, nullptr, 0},
};

// ---- The study's settings -------------------------------------------------------------------

// A value that goes into the log's header: one line of printable text.
static bool read_label(const char *name, const char *text, std::string *value, std::string *error) {
    // Control characters are refused, tab and line breaks among them, since one would break the
    // header's line. The conversion to unsigned char matters where char is signed: a UTF-8 byte
    // such as 0xC3 would be negative there, fall below 0x20 and be refused, so accented names
    // would not pass. An empty text is accepted.
    for (const char *c = text; *c; c++)
        if ((unsigned char)*c < 0x20 || *c == 0x7f) {
            *error = std::string(name) + " takes one line of printable text";
            return false;
        }
    *value = text;
    return true;
}

// Reads a whole number in low to high and names the option in the refusal. On false, *value may
// hold a fraction or nothing usable, so callers store it only after true.
static bool read_whole(const char *name, const char *text, double low, double high, double *value,
                       std::string *error) {
    // Compared with floor and not with a conversion to int, because the shuffle seed goes up to
    // 4294967295, beyond a 32-bit int. A double holds whole numbers of this size exactly, so
    // nothing is rounded.
    if (cmdline_number(text, low, high, value) && *value == std::floor(*value))
        return true;
    *error = std::string(name) + " takes a whole number from " + std::to_string((long long)low) +
             " to " + std::to_string((long long)high) + ", not '" + text + "'";
    return false;
}

// Called by parse_options for the five study codes only, which is why the last of them can be the
// default case. A sixth option needs a case here and a label in parse_options's switch.
static bool read_study_option(int code, const char *text, hex_options *options,
                              std::string *error) {
    // Left unset on purpose of the labels, which do not use it; the numeric cases read it only
    // after read_whole has returned true.
    double value;
    switch (code) {
    case OPT_PARTICIPANT:
        return read_label("--participant", text, &options->participant, error);
    case OPT_CONDITION:
        return read_label("--condition", text, &options->condition, error);
    case OPT_SESSION:
        if (!read_whole("--session", text, 1, 2147483647.0, &value, error))
            return false;
        // The upper limit 2147483647 is the largest 32-bit int, so the conversion cannot overflow.
        options->session_number = (int)value;
        return true;
    case OPT_SHUFFLE:
        if (!read_whole("--shuffle", text, 0, 4294967295.0, &value, error))
            return false;
        // A flag of its own marks that shuffling was asked for, because 0 is a valid seed and
        // could not stand for "no shuffle".
        options->shuffle = true;
        options->shuffle_seed = (unsigned)value;
        return true;
    default: // OPT_COUNT
        // The lowest count is 1, which lets parse_options take count > 0 as the sign that a count
        // was asked for.
        if (!read_whole("--count", text, 1, 2147483647.0, &value, error))
            return false;
        options->count = (int)value;
        return true;
    }
}

// Gathers what a session needs to run and to describe itself in its log. The values are those at
// the start; changes made while writing reach the update log by another way. It has to be called
// after parsing, and reads the options without changing them.
session_settings options_session_settings(const hex_options *options) {
    session_settings s;
    s.phrases_file = options->phrases_file;
    s.log_file = options->log_file;
    s.force = options->force;
    s.participant = options->participant;
    s.condition = options->condition;
    s.session_number = options->session_number;
    s.speed = options->speed;
    s.pull = options->pull;
    s.dead_zone = options->dead_zone;
    // Stored as the word --pull-law takes, so the recorded value can be given back to the program
    // as it stands.
    s.pull_law = options->pull_law == PULL_LAW_CONDITIONED ? "conditioned" : "plain";
    s.backspace_prior = options->backspace_prior;
    s.take_word = options->take_word;
    // The further settings the header records, one line each.
    s.recorded = {
        {"text_size",
         options->text_size == TEXT_SIZE_AUTO ? "auto" : std::to_string(options->text_size)},
        {"rest_zone", session_log_flag(options->rest_zone)},
        {"type", session_log_flag(options->type)},
        {"quit_symbol", session_log_flag(options->quit_symbol || options->type)}, // --type: on
        {"sound", session_log_flag(options->sound)},
        {"speak",
         options->speak ? options->voice + " " + std::to_string(options->speech_rate) : "no"},
        {"word_stage", std::to_string(options->word_stage)},
        {"context", options->no_context             ? "none"
                    : options->context_file.empty() ? find_runtime_file("context.mc")
                                                    : options->context_file},
        {"text_case", options->capitals ? "capitals" : "sentence"},
        {"auto_capitals", session_log_flag(!options->capitals && options->auto_capitals)},
        {"double_space", session_log_flag(options->double_space)},
        {"fixed_settings", session_log_flag(options->fixed_settings)},
        {"frame_rate",
         options->draw_every_tick ? "every tick" : std::to_string(options->frame_rate)},
    };
    // The model the start-up reads.
    s.model_file =
        options->model_file.empty() ? find_runtime_file("newmodel.mc") : options->model_file;
    s.learn_file = options->learn_file;
    s.shuffle = options->shuffle;
    s.shuffle_seed = options->shuffle_seed;
    s.count = options->count;
    return s;
}

// ---- The command line -----------------------------------------------------------------------

void options_apply_gaze(hex_options *options) {
    // Overwrites six fields whatever they held, so it has to run before the options are read:
    // afterwards it would undo a --speed the user gave.
    options->speed = GAZE_SPEED;
    options->pull = GAZE_PULL;
    options->pull_law = GAZE_PULL_LAW;
    options->dead_zone = GAZE_DEAD_ZONE;
    options->rest_zone = GAZE_REST_ZONE;
    options->word_stage = GAZE_WORD_STAGE;
}

// --gaze is a set of values that the other options change wherever they stand.
static void apply_presets(int argc, char **argv, hex_options *options) {
    for (int i = 1; i < argc; i++) {
        // After "--" getopt treats the words as plain arguments, so a "--gaze" there is not an
        // option and must not set anything.
        if (std::strcmp(argv[i], "--") == 0)
            return;
        if (std::strcmp(argv[i], "--gaze") == 0)
            options_apply_gaze(options);
    }
}

// Reads one list of words over what options already holds; fields that no word names keep their
// values, so the caller passes defaults. The word list has to end with a null pointer that argc
// does not count. The function runs several times in one start, on single settings lines as well
// as on the whole list.
bool parse_options(int argc, char **argv, hex_options *options, std::string *error) {
    // Before the scan, so that position does not matter: --speed 2 --gaze and --gaze --speed 2
    // both end with a speed of 2. The scan itself meets --gaze again and only accepts it.
    apply_presets(argc, argv, options);
    // getopt keeps its place in global variables, and this function is called repeatedly, so each
    // scan has to be preceded by this call.
    cmdline_start();
    int code;
    // The leading colon in ":h" keeps getopt from printing messages of its own and makes it return
    // ':' for a missing value, apart from '?' for its other faults. The messages can then be built
    // below, in *error.
    while ((code = getopt_long(argc, argv, ":h", long_options, nullptr)) != -1) {
        switch (code) {
        // Help only sets a flag and the scan goes on, so a fault elsewhere is still reported:
        // --help --speed 9 is refused and not answered with the usage.
        case 'h':
            options->help = true;
            break;
        case OPT_VERSION:
            options->version = true;
            break;
        case OPT_SOUND:
            options->sound = true;
            break;
        case OPT_FORCE:
            options->force = true;
            break;
        case OPT_SPEED:
            if (!cmdline_number(optarg, 0.25, 4.0, &options->speed)) {
                *error = std::string("--speed takes a number from 0.25 to 4, not '") + optarg + "'";
                return false;
            }
            break;
        case OPT_LEARN:
            options->learn_file = optarg;
            break;
        case OPT_PHRASES:
            options->phrases_file = optarg;
            break;
        case OPT_LOG:
            options->log_file = optarg;
            break;
        case OPT_OUT:
            options->out_file = optarg;
            break;
        case OPT_PARTICIPANT:
        case OPT_CONDITION:
        case OPT_SESSION:
        case OPT_SHUFFLE:
        case OPT_COUNT:
            if (!read_study_option(code, optarg, options, error))
                return false;
            break;
        default: {
            option_outcome outcome = parse_access_option(code, optarg, options, error);
            // This break leaves the inner switch only, and the loop goes on to the next option.
            if (outcome == TAKEN)
                break;
            if (outcome == REFUSED)
                return false;
            // Only getopt's own faults are left here. '?' covers both an unknown option and a
            // value given to one that takes none, as in --sound=1, so the code alone cannot choose
            // the message and cmdline_refused tells them apart.
            cmdline_refusal refused = cmdline_refused(code, argv, long_options);
            *error = refused.fault == CMDLINE_NEEDS_VALUE ? refused.option + " needs a value"
                     : refused.fault == CMDLINE_TAKES_NO_VALUE
                         ? refused.option + " takes no value"
                         : "unknown option '" + refused.option + "'";
            return false;
        }
        }
    }
    // getopt leaves optind at the first word that is no option, so a stray word is named and not
    // silently ignored.
    if (optind < argc) {
        *error = std::string("unexpected argument '") + argv[optind] + "'";
        return false;
    }
    // Checked after the loop, when the order of the two no longer matters. In the combined parse
    // it also catches keep-text in the settings file against --out on the command line.
    if (options->keep_text && !options->out_file.empty()) {
        *error = "--keep-text and --out both say where the text is kept: give one";
        return false;
    }
    if ((options->shuffle || options->count > 0) && options->phrases_file.empty()) {
        *error = "--shuffle and --count choose among the phrases of --phrases FILE";
        return false;
    }
    return true;
}

// Fills options from the settings file and then the command line, which wins. options is written
// only by the early return for help, version or an empty path, and by the last parse; a fault in
// the command line or in a line of the file leaves it as it was.
bool parse_options_with_settings(const std::string &settings_path, int argc, char **argv,
                                 hex_options *options, std::string *error) {
    // The command line alone first: its own faults are named as such, and --help and --version
    // answer whatever the settings file holds.
    hex_options command_line = *options;
    if (!parse_options(argc, argv, &command_line, error))
        return false;
    // An empty path means there is no settings file to read, so the command line's result is
    // already complete.
    if (command_line.help || command_line.version || settings_path.empty()) {
        *options = command_line;
        return true;
    }
    std::vector<setting> settings;
    if (!settings_file_read(settings_path, long_options, &settings, error))
        return false;
    // Each line alone, so that a bad value is named with its line; then the lines before the
    // command line, which overrides them.
    std::vector<char *> words{argv[0]};
    // A reference and not a copy, because words collects pointers into these strings. The settings
    // vector therefore must not grow, shrink or change until the last parse below is done.
    for (setting &line : settings) {
        // Fresh for each line, so that one line's values cannot affect how the next is judged;
        // only the verdict is used and the values are thrown away.
        hex_options scratch;
        char *line_words[] = {argv[0], line.argument.data(), nullptr};
        bool usable = parse_options(2, line_words, &scratch, error);
        // Both parse as valid options, but in the file they would make each start print a text and
        // end, so they are refused by hand.
        if (usable && (scratch.help || scratch.version)) {
            *error = "help and version are not settings";
            usable = false;
        }
        if (!usable) {
            // The option's reason quotes the value whole: the file's shows an excerpt of it.
            size_t equals = line.argument.find('=');
            // A line without '=' carries no value, so its message has nothing to shorten.
            if (equals != std::string::npos) {
                // Rebuilds the value in the quotes the messages use. For --speed=9 that is '9',
                // found at the end of "--speed takes a number from 0.25 to 4, not '9'" and
                // replaced by its excerpt. A message that does not quote the value, such as the
                // one for help, is left alone.
                std::string quoted = "'" + line.argument.substr(equals + 1) + "'";
                size_t at = error->find(quoted);
                if (at != std::string::npos)
                    error->replace(at, quoted.size(),
                                   "'" + settings_excerpt(line.argument.substr(equals + 1)) + "'");
            }
            *error = settings_path + ":" + std::to_string(line.line) + ": " + *error;
            return false;
        }
        words.push_back(line.argument.data());
    }
    // The file's words are already in place behind the program's name, so argv's own name is
    // skipped. With --speed=1.4 from the file and --speed 2 from the command line, the second is
    // read later and the speed is 2.
    words.insert(words.end(), argv + 1, argv + argc);
    // getopt expects the null pointer that ends an argv, but it is not counted: two settings and
    // three command-line words make 1 + 2 + 3 + 1 = 7 entries and an argc of 6.
    words.push_back(nullptr);
    // The checks between options run again here on the whole list, now across both sources. A
    // --gaze from either source is applied before all of the words, so a speed set in the file
    // still overrides the one --gaze on the command line brings.
    return parse_options((int)words.size() - 1, words.data(), options, error);
}

/*
 * Turns the command line into a filled hex_options, and that into the settings for a session.
 * parse_options walks the arguments with getopt_long, stores simple values itself and passes the
 * study's settings to read_study_option, whose two readers check labels and whole numbers. The
 * first bad argument ends the walk with a reason in error; fields set before it keep their values,
 * so options are for use only after true. The check that joins several options comes after the
 * walk, since they may stand in any order.
 */
#include "core/options.h"

#include "base/cmdline.h"
#include "base/runfiles.h"

#include <cmath>

// Printed after a one-line reason as well as for --help. The text is written by hand beside
// long_options, so a new option needs an entry in both.
const char *options_usage(void) {
    return "usage: hex [--sound] [--speed F] [--learn FILE] [--phrases FILE [--shuffle SEED] "
           "[--count N]]\n"
           "           [--log FILE [--force]] [--participant ID] [--condition NAME] "
           "[--session N]\n"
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
           "  -h, --help       show this help\n"
           "      --version    show the version\n"
           "A value follows its option as the next word or after '=': --speed=2.\n";
}

// The codes start above the range of a char, so none can be taken for 'h' or for the ':' and '?'
// that getopt_long returns on a refusal.
enum {
    OPT_SOUND = 256,
    OPT_SPEED,
    OPT_LEARN,
    OPT_PHRASES,
    OPT_LOG,
    OPT_FORCE,
    OPT_VERSION,
    // The study's settings.
    OPT_PARTICIPANT,
    OPT_CONDITION,
    OPT_SESSION,
    OPT_SHUFFLE,
    OPT_COUNT,
};

// The null flag field makes getopt_long return the code in the last field; the zero entry ends the
// table. Unique beginnings of long names are accepted too: --con stands for --condition, while
// --co could also be --count and is refused. A new name can therefore make a shortened one
// ambiguous.
static const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"sound", no_argument, nullptr, OPT_SOUND},
    {"speed", required_argument, nullptr, OPT_SPEED},
    {"learn", required_argument, nullptr, OPT_LEARN},
    {"phrases", required_argument, nullptr, OPT_PHRASES},
    {"log", required_argument, nullptr, OPT_LOG},
    {"force", no_argument, nullptr, OPT_FORCE},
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
    // The cast lets bytes from 0x80 up pass, as in UTF-8 text: as signed chars they would be
    // negative and so below 0x20. An empty value passes too.
    for (const char *c = text; *c; c++)
        if ((unsigned char)*c < 0x20 || *c == 0x7f) {
            *error = std::string(name) + " takes one line of printable text";
            return false;
        }
    *value = text;
    return true;
}

static bool read_whole(const char *name, const char *text, double low, double high, double *value,
                       std::string *error) {
    // The value is compared with its floor only once cmdline_number has accepted it; 3 passes and
    // 2.5 is refused.
    if (cmdline_number(text, low, high, value) && *value == std::floor(*value))
        return true;
    *error = std::string(name) + " takes a whole number from " + std::to_string((long long)low) +
             " to " + std::to_string((long long)high) + ", not '" + text + "'";
    return false;
}

static bool read_study_option(int code, const char *text, hex_options *options,
                              std::string *error) {
    double value;
    switch (code) {
    case OPT_PARTICIPANT:
        return read_label("--participant", text, &options->participant, error);
    case OPT_CONDITION:
        return read_label("--condition", text, &options->condition, error);
    case OPT_SESSION:
        if (!read_whole("--session", text, 1, 2147483647.0, &value, error))
            return false;
        options->session_number = (int)value;
        return true;
    case OPT_SHUFFLE:
        // 4294967295 is the largest 32-bit unsigned value and a double holds it exactly, so the
        // cast below loses nothing.
        if (!read_whole("--shuffle", text, 0, 4294967295.0, &value, error))
            return false;
        // A flag apart from the seed, because 0 is a seed that may be given.
        options->shuffle = true;
        options->shuffle_seed = (unsigned)value;
        return true;
    // The caller passes just the five codes of this switch; another code sent here without its own
    // case would be read as a count.
    default: // OPT_COUNT
        if (!read_whole("--count", text, 1, 2147483647.0, &value, error))
            return false;
        options->count = (int)value;
        return true;
    }
}

session_settings options_session_settings(const hex_options *options) {
    session_settings s;
    s.phrases_file = options->phrases_file;
    s.log_file = options->log_file;
    s.force = options->force;
    s.participant = options->participant;
    s.condition = options->condition;
    s.session_number = options->session_number;
    s.speed = options->speed;
    s.model_file = find_runtime_file("newmodel.mc"); // the model the start-up reads
    s.learn_file = options->learn_file;
    s.shuffle = options->shuffle;
    s.shuffle_seed = options->shuffle_seed;
    s.count = options->count;
    return s;
}

// ---- The command line -----------------------------------------------------------------------

bool parse_options(int argc, char **argv, hex_options *options, std::string *error) {
    cmdline_start();
    int code;
    // The leading ':' silences getopt_long's own messages and makes a missing value return ':'
    // instead of '?'.
    while ((code = getopt_long(argc, argv, ":h", long_options, nullptr)) != -1) {
        switch (code) {
        case 'h':
            // The walk goes on after --help, so a bad argument later on the line still makes the
            // parse fail.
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
        case OPT_PARTICIPANT:
        case OPT_CONDITION:
        case OPT_SESSION:
        case OPT_SHUFFLE:
        case OPT_COUNT:
            if (!read_study_option(code, optarg, options, error))
                return false;
            break;
        default: {
            cmdline_refusal refused = cmdline_refused(code, argv, long_options);
            *error = refused.fault == CMDLINE_NEEDS_VALUE ? refused.option + " needs a value"
                     : refused.fault == CMDLINE_TAKES_NO_VALUE
                         ? refused.option + " takes no value"
                         : "unknown option '" + refused.option + "'";
            return false;
        }
        }
    }
    if (optind < argc) {
        *error = std::string("unexpected argument '") + argv[optind] + "'";
        return false;
    }
    // count is 0 only when the option was not given, as read_whole takes nothing below 1.
    if ((options->shuffle || options->count > 0) && options->phrases_file.empty()) {
        *error = "--shuffle and --count choose among the phrases of --phrases FILE";
        return false;
    }
    return true;
}

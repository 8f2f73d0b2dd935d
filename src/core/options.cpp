#include "core/options.h"

#include "base/cmdline.h"

const char *options_usage(void) {
    return "usage: hex [--sound] [--speed F] [--learn FILE] [--phrases FILE] [--log FILE "
           "[--force]] [--out FILE]\n"
           "  --sound          granular sound feedback of the motion\n"
           "  --speed F        pointer speed factor, 0.25 to 4 (default 1)\n"
           "  --learn FILE     learn from what is written; personal model kept in FILE\n"
           "  --phrases FILE   copy task: show the lines of FILE one at a time\n"
           "  --log FILE       write one CSV row per update to FILE\n"
           "  --force          let --log replace an existing file\n"
           "  --out FILE       keep the text in FILE while it is written (after what FILE holds)\n"
           "  -h, --help       show this help\n"
           "      --version    show the version\n"
           "A value follows its option as the next word or after '=': --speed=2.\n";
}

enum {
    OPT_SOUND = 256,
    OPT_SPEED,
    OPT_LEARN,
    OPT_PHRASES,
    OPT_LOG,
    OPT_FORCE,
    OPT_VERSION,
    OPT_OUT
};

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
    {nullptr, 0, nullptr, 0},
};

bool parse_options(int argc, char **argv, hex_options *options, std::string *error) {
    cmdline_start();
    int code;
    while ((code = getopt_long(argc, argv, ":h", long_options, nullptr)) != -1) {
        switch (code) {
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
    return true;
}

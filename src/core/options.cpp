#include "core/options.h"

#include <cstdlib>
#include <cstring>

const char *options_usage(void) {
    return "usage: hex [--sound] [--speed F] [--learn FILE] [--phrases FILE] [--log FILE "
           "[--force]]\n"
           "  --sound          granular sound feedback of the motion\n"
           "  --speed F        pointer speed factor, 0.25 to 4 (default 1)\n"
           "  --learn FILE     learn from what is written; personal model kept in FILE\n"
           "  --phrases FILE   copy task: show the lines of FILE one at a time\n"
           "  --log FILE       write one CSV row per update to FILE\n"
           "  --force          let --log replace an existing file\n";
}

static bool parse_speed(const char *text, double *speed, std::string *error) {
    char *end = nullptr;
    double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(value >= 0.25 && value <= 4.0)) {
        *error = std::string("--speed takes a number from 0.25 to 4, not '") + text + "'";
        return false;
    }
    *speed = value;
    return true;
}

bool parse_options(int argc, char **argv, hex_options *options, std::string *error) {
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        auto value = [&](const char *name) -> const char * {
            if (i + 1 >= argc) {
                *error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) {
            options->help = true;
        } else if (!std::strcmp(arg, "--sound")) {
            options->sound = true;
        } else if (!std::strcmp(arg, "--force")) {
            options->force = true;
        } else if (!std::strcmp(arg, "--speed")) {
            const char *text = value(arg);
            if (!text || !parse_speed(text, &options->speed, error))
                return false;
        } else if (!std::strcmp(arg, "--learn") || !std::strcmp(arg, "--phrases") ||
                   !std::strcmp(arg, "--log")) {
            const char *text = value(arg);
            if (!text)
                return false;
            std::string &target = arg[2] == 'l' && arg[3] == 'e' ? options->learn_file
                                  : arg[2] == 'p'                ? options->phrases_file
                                                                 : options->log_file;
            target = text;
        } else {
            *error = std::string("unknown option '") + arg + "'";
            return false;
        }
    }
    return true;
}

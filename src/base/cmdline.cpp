#include "base/cmdline.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

void cmdline_start(void) {
    optind = 0; // glibc: 0 also resets the scan state of an earlier, unfinished parse
    opterr = 0;
}

// The option name of a long option word: "--log=x" gives "--log".
static std::string long_name(const char *word) {
    return std::string(word, std::strcspn(word, "="));
}

cmdline_refusal cmdline_refused(int code, char **argv, const option *longopts) {
    // A missing value or a long option leaves optind past the word that held it; an unknown
    // letter of a cluster may not, so letters are named from optopt.
    const char *word = optind > 0 ? argv[optind - 1] : "";
    bool long_form = std::strncmp(word, "--", 2) == 0;
    if (code == ':')
        return {CMDLINE_NEEDS_VALUE, long_form ? long_name(word) : std::string("-") + (char)optopt};
    if (optopt == 0)
        return {CMDLINE_UNKNOWN, long_name(word)};
    if (long_form && std::strchr(word, '='))
        for (const option *o = longopts; o->name; ++o)
            if (o->val == optopt && o->has_arg == no_argument)
                return {CMDLINE_TAKES_NO_VALUE, std::string("--") + o->name};
    return {CMDLINE_UNKNOWN, std::string("-") + (char)optopt};
}

bool cmdline_number(const char *text, double low, double high, double *value) {
    char *end = nullptr;
    errno = 0;
    double v = std::strtod(text, &end);
    if (errno || end == text || *end || !(v >= low && v <= high))
        return false;
    *value = v;
    return true;
}

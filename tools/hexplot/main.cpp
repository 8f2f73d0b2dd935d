// hexplot LOG [-o FILE.svg]: draws a session log of the interactive program as an SVG picture.
#include "sessionlog.h"
#include "svgplot.h"

#include "base/cmdline.h"
#include "base/safe_output.h"

#include <cstdio>
#include <string>

static const char usage[] = "usage: hexplot LOG [-o session.svg] [--force]\n"
                            "  LOG                 session log written by hex --log\n"
                            "  -o, --output FILE   SVG picture to write (default session.svg)\n"
                            "      --force         replace FILE if it exists\n"
                            "  -h, --help          show this help\n"
                            "      --version       show the version\n"
                            "Exit status: 0 when drawn, 1 when the log or the picture fails, "
                            "2 on a bad command line or a picture refused.\n";

// Returns the status for main to pass on: 2, with the reason and the usage on stderr.
static int usage_error(const std::string &reason) {
    std::fprintf(stderr, "hexplot: %s\n%s", reason.c_str(), usage);
    return 2;
}

// Starts above the range of a char, so these codes cannot collide with short options such as 'h'
// (104) or 'o' (111).
enum { OPT_VERSION = 256, OPT_FORCE };

static const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"output", required_argument, nullptr, 'o'},
    {"force", no_argument, nullptr, OPT_FORCE},
    {nullptr, 0, nullptr, 0},
};

int main(int argc, char **argv) {
    const char *svg_path = "session.svg";
    bool force = false;
    cmdline_start();
    int code;
    // The leading colon makes getopt_long return ':' for a missing value and '?' for other faults,
    // and keeps it from printing messages itself. Both codes reach the default case, where the
    // wording is chosen.
    while ((code = getopt_long(argc, argv, ":ho:", long_options, nullptr)) != -1) {
        switch (code) {
        case 'h':
            std::fputs(usage, stdout);
            return 0;
        case OPT_VERSION:
            print_version("hexplot");
            return 0;
        case 'o':
            // Points into argv, which lasts as long as the program; with several -o options the
            // last one counts.
            svg_path = optarg;
            break;
        case OPT_FORCE:
            force = true;
            break;
        default: {
            cmdline_refusal refused = cmdline_refused(code, argv, long_options);
            return usage_error(
                refused.fault == CMDLINE_NEEDS_VALUE      ? refused.option + " needs a value"
                : refused.fault == CMDLINE_TAKES_NO_VALUE ? refused.option + " takes no value"
                                                          : "unknown option " + refused.option);
        }
        }
    }
    if (optind >= argc)
        return usage_error("no session log given");
    if (argc - optind > 1)
        return usage_error("one session log only");
    const char *log_path = argv[optind];
    // Tested before and apart from --force, so that even a forced run does not replace the log by
    // its own picture.
    if (same_file(svg_path, log_path)) {
        std::fprintf(stderr, "hexplot: the picture %s is the log %s; nothing written\n", svg_path,
                     log_path);
        return 2;
    }
    // Refused before the log is read, with status 2 as for a bad command line.
    if (!force && path_exists(svg_path)) {
        std::fprintf(stderr, "hexplot: %s exists: give --force to replace it\n", svg_path);
        return 2;
    }

    session_log log;
    std::string error;
    if (!read_session_log(log_path, &log, &error)) {
        std::fprintf(stderr, "hexplot: %s\n", error.c_str());
        return 1;
    }
    // A cut row is a warning, not a failure; zero means there is none. If it was the sole row, the
    // check below still ends with status 1.
    if (log.cut_row > 0)
        std::fprintf(stderr,
                     "hexplot: %s:%d: the last row is cut short; the rows before it are drawn\n",
                     log_path, log.cut_row);
    if (log.ticks.empty()) {
        std::fprintf(stderr, "hexplot: '%s' holds no tick rows\n", log_path);
        return 1;
    }
    // The whole picture is built as a string before the file is written, so the target is not
    // touched while the drawing is being made.
    if (!safe_write_file(svg_path, session_svg(&log), &error)) {
        std::fprintf(stderr, "hexplot: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

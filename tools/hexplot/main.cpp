// hexplot LOG [-o FILE.svg]: draws a session log of the interactive program as an SVG picture.
#include "sessionlog.h"
#include "svgplot.h"

#include "base/cmdline.h"

#include <cstdio>
#include <fstream>
#include <string>

static const char usage[] = "usage: hexplot LOG [-o session.svg]\n"
                            "  LOG                 session log written by hex --log\n"
                            "  -o, --output FILE   SVG picture to write (default session.svg)\n"
                            "  -h, --help          show this help\n"
                            "      --version       show the version\n"
                            "Exit status: 0 when drawn, 1 when the log or the picture fails, "
                            "2 on a bad command line.\n";

static int usage_error(const std::string &reason) {
    std::fprintf(stderr, "hexplot: %s\n%s", reason.c_str(), usage);
    return 2;
}

enum { OPT_VERSION = 256 };

static const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"output", required_argument, nullptr, 'o'},
    {nullptr, 0, nullptr, 0},
};

int main(int argc, char **argv) {
    const char *svg_path = "session.svg";
    cmdline_start();
    int code;
    while ((code = getopt_long(argc, argv, ":ho:", long_options, nullptr)) != -1) {
        switch (code) {
        case 'h':
            std::fputs(usage, stdout);
            return 0;
        case OPT_VERSION:
            print_version("hexplot");
            return 0;
        case 'o':
            svg_path = optarg;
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

    session_log log;
    std::string error;
    if (!read_session_log(log_path, &log, &error)) {
        std::fprintf(stderr, "hexplot: %s\n", error.c_str());
        return 1;
    }
    if (log.ticks.empty()) {
        std::fprintf(stderr, "hexplot: '%s' holds no tick rows\n", log_path);
        return 1;
    }
    std::ofstream out(svg_path);
    out << session_svg(&log);
    out.close();
    if (!out) {
        std::fprintf(stderr, "hexplot: cannot write '%s'\n", svg_path);
        return 1;
    }
    return 0;
}

// hexplot LOG [-o FILE.svg]: draws a session log of the interactive program as an SVG picture.
#include "sessionlog.h"
#include "svgplot.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

static int usage(void) {
    std::fputs("usage: hexplot LOG [-o session.svg]\n", stderr);
    return 2;
}

int main(int argc, char **argv) {
    const char *log_path = nullptr;
    const char *svg_path = "session.svg";
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "-o") && i + 1 < argc)
            svg_path = argv[++i];
        else if (argv[i][0] != '-' && !log_path)
            log_path = argv[i];
        else
            return usage();
    }
    if (!log_path)
        return usage();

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

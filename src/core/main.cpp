// The interactive program. On Linux the graphics library's wrapped entry point adds nothing, so
// this is a plain main.
#include "core/hex.h"
#include "core/options.h"
#include "core/session.h"
#include "motion/dynamics.h"

#include <cstdio>

int main(int argc, char **argv) {
    hex_options options;
    std::string error;
    if (!parse_options(argc, argv, &options, &error)) {
        std::fprintf(stderr, "hex: %s\n%s", error.c_str(), options_usage());
        return 2;
    }
    if (options.help) {
        std::fputs(options_usage(), stdout);
        return 0;
    }

    pointer_gain = options.speed;
    if (!session_open(options.phrases_file.c_str(), options.log_file.c_str(), options.force,
                      &error)) {
        std::fprintf(stderr, "hex: %s\n", error.c_str());
        return 2;
    }

    hex_startup();
    hex_main_loop();
    session_close(stderr);
    // The text is not kept anywhere else: print it so that it is not lost.
    std::printf("%s\n", hex_written_text().c_str());
    return 0;
}

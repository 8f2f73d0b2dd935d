// The interactive program. On Linux the graphics library's wrapped entry point adds nothing, so
// this is a plain main.
#include "core/hex.h"

#include <cstdio>

int main() {
    hex_startup();
    hex_main_loop();
    // The text is not kept anywhere else: print it so that it is not lost.
    std::printf("%s\n", hex_written_text().c_str());
    return 0;
}

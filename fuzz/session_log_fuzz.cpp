// Session logs: whatever the bytes, hexplot's reader gives the tick rows or refuses with a
// reason, and the picture of any log it accepts can be drawn.
#include "fuzz_file.h"
#include "sessionlog.h"
#include "svgplot.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_file text("session_log");
    session_log log;
    std::string error;
    if (!read_session_log(text.hold(data, size), &log, &error)) {
        if (error.empty())
            abort(); // a refusal always says why
        return 0;
    }
    if (log.cut_row > 0 && size > 0 && data[size - 1] == '\n')
        abort(); // only a last line without its end of line is cut short
    for (const log_tick &tick : log.ticks)
        if (!std::isfinite(tick.time_ms))
            abort();
    if (!log.ticks.empty() && session_svg(&log).rfind("</svg>") == std::string::npos)
        abort();
    return 0;
}

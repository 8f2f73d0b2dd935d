#include "platform/pending_clear.h"

#include "platform/fast_fill.h"
#include "platform/sysutils.h"

#include <allegro.h>

#include <optional>

namespace {

std::optional<int> pending; // the colour of the clear not yet made

} // namespace

void sys_defer_clear(int colour) {
    pending = colour;
}

void sys_complete_clear(void) {
    if (!pending)
        return;
    clear_to_color(screen_buf, *pending);
    pending.reset();
}

void sys_circlefill_after_clear(int x, int y, int radius, int colour) {
    if (!pending) {
        circlefill(screen_buf, x, y, radius, colour);
        return;
    }
    sys_clear_and_circlefill(screen_buf, *pending, x, y, radius, colour);
    pending.reset();
}

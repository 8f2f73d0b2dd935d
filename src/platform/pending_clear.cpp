/*
 * Merges a frame's clear with the disc that follows it and tracks whether that background changed.
 * sys_defer_clear sets the pending colour, the disc or sys_complete_clear uses it up, and
 * sys_background_changed closes the frame by moving drawn into shown.
 */
#include "platform/pending_clear.h"

#include "platform/fast_fill.h"
#include "platform/sysutils.h"

#include <allegro.h>

#include <optional>

namespace {

std::optional<int> pending; // the colour of the clear not yet made

struct background {
    bool cleared = false;
    int colour = 0;
    bool disc = false;
    int x = 0, y = 0, radius = 0, disc_colour = 0;

    bool operator==(const background &) const = default;
};
background drawn, shown; // this frame's, the frame before's

} // namespace

void sys_defer_clear(int colour) {
    pending = colour;
    drawn = background{};
    drawn.cleared = true;
    drawn.colour = colour;
}

void sys_complete_clear(void) {
    if (!pending)
        return;
    clear_to_color(screen_buf, *pending);
    pending.reset();
}

bool sys_circlefill_after_clear(int x, int y, int radius, int colour) {
    // With no clear pending the disc lies over earlier drawing, so it is not recorded in drawn.
    if (!pending) {
        circlefill(screen_buf, x, y, radius, colour);
        return false;
    }
    sys_clear_and_circlefill(screen_buf, *pending, x, y, radius, colour);
    pending.reset();
    drawn.disc = true;
    drawn.x = x;
    drawn.y = y;
    drawn.radius = radius;
    drawn.disc_colour = colour;
    return true;
}

bool sys_background_changed(void) {
    // Two uncleared frames would compare equal, so a missing clear counts as a change by itself.
    const bool changed = !drawn.cleared || !(drawn == shown);
    shown = drawn;
    drawn = background{};
    return changed;
}

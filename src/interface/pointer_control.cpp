/*
 * Keeps one decision, whether the plane rests, for the dimming and the mark to share. plane_rests
 * must run first in an update: the others read its stored answer and do not look at the pointer
 * again. The chosen ending is a latch that nothing here clears.
 */
#include "interface/pointer_control.h"

#include "base/state.h"
#include "interface/texts.h"
#include "platform/sysutils.h"
#include "platform/xdesk.h"

int rest_zone_on = 0;

namespace {

bool resting = false;
bool ending_chosen = false;

// The rest's colour: the bars' and the word's.
constexpr int rest_r = 255, rest_g = 90, rest_b = 90;

} // namespace

bool plane_rests(void) {
    // on_texts tests the places where the texts were last drawn.
    resting = !sys_pointer_in_window() || (rest_zone_on && on_texts(sys_mouse_x(), sys_mouse_y()));
    return resting;
}

bool plane_resting(void) {
    return resting;
}

void rest_dimmed(int rgb[3]) {
    if (!resting)
        return;
    // Whole-number division rounds down: 255 becomes 114.
    for (int i = 0; i < 3; i++)
        rgb[i] = rgb[i] * 9 / 20;
}

void choose_pointer_ending(void) {
    ending_chosen = true;
}

int pointer_ending_chosen(void) {
    return ending_chosen ? 1 : 0;
}

// Two bars over the cursor mark, as on a pause key, and the word above the cursor.
void draw_rest_mark(void) {
    if (!resting)
        return;
    int w = (int)(6 * pixel_scale), h = (int)(24 * pixel_scale), gap = (int)(5 * pixel_scale);
    for (int side = -1; side <= 1; side += 2) {
        // At pixel_scale 1 the bars span 5 to 11 pixels either side of the centre.
        int left = side < 0 ? half_width - gap - w : half_width + gap;
        int points[8] = {left,     half_height - h / 2, left + w, half_height - h / 2,
                         left + w, half_height + h / 2, left,     half_height + h / 2};
        sys_polygon(4, points, rest_r, rest_g, rest_b);
    }
    draw_cursor_note("resting", rest_r, rest_g, rest_b);
}

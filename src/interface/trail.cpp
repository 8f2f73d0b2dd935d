// The trail of the recent plane offsets and the velocity and acceleration marks at the cursor.
#include "interface/hex.h"

#include "lattice/hexutils.h"
#include "motion/ringbuffer.h"
#include "platform/sysutils.h"

#include <cmath>

// Colour of each trail dot, counted from the old end: it pulses along the trail with a period
// of 20 pi dots.
struct trail_colour {
    int red, blue;
};
enum { TRAIL_DOTS = 998 };

static const trail_colour *trail_colours(void) {
    static trail_colour colours[TRAIL_DOTS];
    static bool ready = false;
    if (!ready) {
        for (int i = 0; i < TRAIL_DOTS; i++) {
            double s = 0.25 * std::sin(i / 10.0) + 0.25;
            colours[i] = {(int)((s + 0.5) * 120), (int)((s + 0.5) * 240)};
        }
        ready = true;
    }
    return colours;
}

// Screen positions of the trail's dots: the recent offsets seen from the present one, through
// the fish-eye.
static void place_trail(int *xs, int *ys) {
    // The first read lands on the third-oldest slot; skip it so the 998 dots end at the newest.
    double past_x[TRAIL_DOTS + 1], past_y[TRAIL_DOTS + 1];
    ringbuffer_read_block(rxbuf, past_x, TRAIL_DOTS + 1);
    ringbuffer_read_block(rybuf, past_y, TRAIL_DOTS + 1);
    for (int i = 0; i < TRAIL_DOTS; i++) {
        xs[i] = (int)((half_width - past_x[i + 1]) + mx);
        ys[i] = (int)((half_height - past_y[i + 1]) + my);
    }
    distort_points(xs, ys, TRAIL_DOTS);
}

void draw_trail(void) {
    int xs[TRAIL_DOTS], ys[TRAIL_DOTS];
    place_trail(xs, ys);
    const trail_colour *colours = trail_colours();
    int radius = (int)(2 * pixel_scale);
    for (int i = 0; i < TRAIL_DOTS; i++)
        sys_circlefill(xs[i], ys[i], radius, colours[i].red, 0, colours[i].blue);
}

void quickening_ends(int ends[4]) {
    ends[0] = (int)(half_width + vel_scale * dmx);
    ends[1] = (int)(half_height + vel_scale * dmy);
    ends[2] = (int)(half_width + vel_scale * dmx + acc_scale * ddmx);
    ends[3] = (int)(half_height + vel_scale * dmy + acc_scale * ddmy);
}

void draw_quickening(void) {
    int ends[4];
    quickening_ends(ends);
    sys_line(half_width, half_height, ends[0], ends[1], 0, 0, 250);
    sys_line(ends[0], ends[1], ends[2], ends[3], 250, 0, 0);
}

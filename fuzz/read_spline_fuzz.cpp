// Spline files: whatever the text, the reader gives a spline or null, allocating no more than
// its stated bound. A spline it accepts writes back to a file that reads back the same.
#include "fuzz_file.h"
#include "path/spline.h"

#include <cstring>

namespace {

bool same_spline(const spline *a, const spline *b) {
    if (a->n_pts != b->n_pts || a->max_pts != b->max_pts || a->resolution != b->resolution)
        return false;
    size_t points = (size_t)a->max_pts, interpolated = points * (size_t)a->resolution;
    return !memcmp(a->x_pts, b->x_pts, points * sizeof(int)) &&
           !memcmp(a->y_pts, b->y_pts, points * sizeof(int)) &&
           !memcmp(a->x_int_pts, b->x_int_pts, interpolated * sizeof(int)) &&
           !memcmp(a->y_int_pts, b->y_int_pts, interpolated * sizeof(int)) &&
           !memcmp(a->arc_length, b->arc_length, interpolated * sizeof(double));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_file text("spline"), rewritten("rewritten");
    spline *s = read_spline(text.hold(data, size));
    if (!s)
        return 0;
    if (s->n_pts < 0 || s->n_pts > s->max_pts || s->max_pts <= 0 || s->resolution <= 0)
        abort();
    if (write_spline(s, rewritten.path) != 1)
        abort();
    spline *again = read_spline(rewritten.path);
    if (!again || !same_spline(s, again))
        abort();
    // Following from any point stays inside the interpolated points.
    reset_follow(s);
    for (int step = 0; step < 4; ++step) {
        double distance;
        int at = follow_spline(s, s->x_pts[0], s->y_pts[0], &distance);
        if (at < 0 || at >= s->max_pts * s->resolution)
            abort();
        get_current_arc_length(s);
    }
    destroy_spline(again);
    destroy_spline(s);
    return 0;
}

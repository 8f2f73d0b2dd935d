#include "path/spline.h"

#include "base/require.h"

#include "lattice/hexutils.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

// A spline read from a file may ask for at most this many interpolated points (16 bytes each,
// so 16 MiB); the predicted path needs 400.
static const long long MAX_READ_INTERPOLATED_POINTS = 1 << 20;

static int interpolated_count(const spline *s) {
    return s->max_pts * s->resolution;
}

spline *allocate_spline(int max_pts, int resolution) {
    spline *new_spline = static_cast<spline *>(calloc(1, sizeof(spline)));
    // The arrays hang off the record, so the record is tested before they are requested.
    require(new_spline != NULL, "spline", "new_spline!=NULL");
    const size_t points = size_t(max_pts), interpolated = size_t(max_pts) * size_t(resolution);
    new_spline->x_pts = static_cast<int *>(calloc(points, sizeof(int)));
    new_spline->y_pts = static_cast<int *>(calloc(points, sizeof(int)));
    new_spline->x_int_pts = static_cast<int *>(calloc(interpolated, sizeof(int)));
    new_spline->y_int_pts = static_cast<int *>(calloc(interpolated, sizeof(int)));
    new_spline->arc_length = static_cast<double *>(calloc(interpolated, sizeof(double)));
    require(new_spline->x_pts != NULL, "spline", "new_spline->x_pts!=NULL");
    require(new_spline->y_pts != NULL, "spline", "new_spline->y_pts!=NULL");
    require(new_spline->x_int_pts != NULL, "spline", "new_spline->x_int_pts!=NULL");
    require(new_spline->y_int_pts != NULL, "spline", "new_spline->y_int_pts!=NULL");
    require(new_spline->arc_length != NULL, "spline", "new_spline->arc_length!=NULL");
    new_spline->max_pts = max_pts;
    new_spline->resolution = resolution;
    return new_spline;
}

spline *create_partial_spline(int max_pts, int resolution) {
    return allocate_spline(max_pts, resolution);
}

spline *create_c_spline(int count, int resolution, int *xs, int *ys) {
    spline *s = allocate_spline(count, resolution);
    for (int i = 0; i < count; i++)
        add_spline_point(s, xs[i], ys[i]);
    return s;
}

void destroy_spline(spline *s) {
    if (s == NULL)
        return;
    free(s->x_pts);
    free(s->y_pts);
    free(s->x_int_pts);
    free(s->y_int_pts);
    free(s->arc_length);
    free(s);
}

double cubic_interpolate(double y0, double y1, double y2, double y3, double mu) {
    const double mu2 = mu * mu;
    const double a0 = y3 - y2 - y0 + y1;
    const double a1 = y0 - y1 - a0;
    const double a2 = y2 - y0;
    const double a3 = y1;
    return a0 * mu * mu2 + a1 * mu2 + a2 * mu + a3;
}

// Truncation towards zero; a curve through extreme control points can overshoot the int range,
// and converting such a value would be undefined, so it is held at the range's ends.
static int to_pixel(double value) {
    return int(std::clamp(value, double(INT_MIN), double(INT_MAX)));
}

// Fills segment n - 1, the curve from control point n - 2 to n - 1, once point n exists.
static void interpolate_segment(spline *s, int n) {
    if (n <= 2)
        return;
    const int r = s->resolution, first = (n - 1) * r;
    const double step = 1.0 / r;
    double mu = 0.0;
    for (int k = 0; k < r; k++, mu += step) {
        const int i = first + k;
        s->x_int_pts[i] = to_pixel(
            cubic_interpolate(s->x_pts[n - 3], s->x_pts[n - 2], s->x_pts[n - 1], s->x_pts[n], mu));
        s->y_int_pts[i] = to_pixel(
            cubic_interpolate(s->y_pts[n - 3], s->y_pts[n - 2], s->y_pts[n - 1], s->y_pts[n], mu));
        if (i == 2 * r)
            continue; // the curve's start: its arc length stays 0
        // Differences of two ints fit a double exactly, and so do their squares for any
        // on-screen distance; doubles keep extreme points from overflowing.
        const double dx = double(s->x_int_pts[i]) - s->x_int_pts[i - 1];
        const double dy = double(s->y_int_pts[i]) - s->y_int_pts[i - 1];
        s->arc_length[i] = s->arc_length[i - 1] + sqrt(dx * dx + dy * dy);
    }
}

spline *add_spline_point(spline *s, int x, int y) {
    if (s->n_pts >= s->max_pts)
        return s;
    s->x_pts[s->n_pts] = x;
    s->y_pts[s->n_pts] = y;
    interpolate_segment(s, s->n_pts);
    s->n_pts++;
    return s;
}

void reset_spline(spline *s) {
    s->n_pts = 0;
    s->follow_index = 0;
}

int write_spline(spline *s, const char *filename) {
    FILE *file = fopen(filename, "w");
    if (file == NULL)
        return 0;
    fprintf(file, "%d %d %d\n", s->n_pts, s->max_pts, s->resolution);
    for (int i = 0; i < s->n_pts; i++)
        fprintf(file, "%d %d\n", s->x_pts[i], s->y_pts[i]);
    // A write that did not reach the disk is a failure too, not a silently truncated file.
    const bool written = !ferror(file);
    return (fclose(file) == 0 && written) ? 1 : 0;
}

// Reads the ints of a line the way "%d %d ..." would, but fails on a missing or out-of-range
// number instead of leaving the target unset. Text after the last number is ignored.
static bool parse_ints(const std::string &line, int *values, int count) {
    const char *cursor = line.c_str();
    for (int k = 0; k < count; k++) {
        char *end;
        errno = 0;
        const long value = strtol(cursor, &end, 10);
        if (end == cursor || errno == ERANGE || value < INT_MIN || value > INT_MAX)
            return false;
        values[k] = int(value);
        cursor = end;
    }
    return true;
}

spline *read_spline(const char *filename) {
    std::ifstream file(filename);
    if (!file)
        return NULL;
    std::string line;
    int header[3]; // count, capacity, resolution
    if (!std::getline(file, line) || !parse_ints(line, header, 3))
        return NULL;
    const int count = header[0], capacity = header[1], resolution = header[2];
    if (count < 0 || capacity <= 0 || resolution <= 0 ||
        (long long)capacity * resolution > MAX_READ_INTERPOLATED_POINTS)
        return NULL;

    std::unique_ptr<spline, void (*)(spline *)> s(allocate_spline(capacity, resolution),
                                                  destroy_spline);
    for (int i = 0; i < count; i++) {
        int point[2];
        if (!std::getline(file, line) || !parse_ints(line, point, 2))
            return NULL;
        add_spline_point(s.get(), point[0], point[1]);
    }
    return s.release();
}

void set_follow_point(spline *s, int index) {
    if (index > 0 && index < interpolated_count(s))
        s->follow_index = index;
}

void reset_follow(spline *s) {
    const int start = 2 * s->resolution;
    if (start > 0 && start < interpolated_count(s))
        s->follow_index = start;
}

int follow_spline(spline *s, int x, int y, double *distance_out) {
    const int start = 2 * s->resolution, last = interpolated_count(s) - 1;
    if (start > last) {
        // Too small to hold a segment: there is no curve to follow.
        if (distance_out != NULL)
            *distance_out = HUGE_VAL;
        return s->follow_index;
    }
    int i = s->follow_index;
    if (i <= start || i > last)
        i = start;
    double d = distance(x, y, s->x_int_pts[i], s->y_int_pts[i]);
    // The follower stops at the last interpolated point: there is no next one to step to.
    if (i < last) {
        const double d_next = distance(x, y, s->x_int_pts[i + 1], s->y_int_pts[i + 1]);
        if (d_next <= d + 2.0) {
            i++;
            d = d_next;
        }
    }
    if (distance_out != NULL)
        *distance_out = d;
    s->follow_index = i;
    return i;
}

double get_current_arc_length(spline *s) {
    return s->arc_length[s->follow_index];
}

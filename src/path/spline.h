// Interpolating spline through integer control points (screen pixels): segment s >= 2 holds
// resolution points of the four-point cubic from control point s - 1 to s, and the arc length
// along them from the curve's start.
#pragma once

struct spline {
    int n_pts;
    int max_pts;
    int resolution;
    int follow_index;
    int *x_pts, *y_pts;         // max_pts control points
    int *x_int_pts, *y_int_pts; // max_pts * resolution interpolated points
    double *arc_length;         // max_pts * resolution
};

spline *allocate_spline(int max_pts, int resolution);
spline *create_partial_spline(int max_pts, int resolution);
spline *create_c_spline(int count, int resolution, int *xs, int *ys);
void destroy_spline(spline *s);
spline *add_spline_point(spline *s, int x, int y);
void reset_spline(spline *s);
double cubic_interpolate(double y0, double y1, double y2, double y3, double mu);
int write_spline(spline *s, const char *filename);
spline *read_spline(const char *filename);
void set_follow_point(spline *s, int index);
void reset_follow(spline *s);
int follow_spline(spline *s, int x, int y, double *distance);
double get_current_arc_length(spline *s);

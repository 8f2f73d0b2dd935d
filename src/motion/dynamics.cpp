#include "motion/dynamics.h"

#include "base/state.h"
#include "lattice/hexutils.h"
#include "platform/sysutils.h"

#include <cmath>

static const double start_x = -50.0, start_y = -20.0;

static double x = start_x, y = start_y;  // exact plane offset, pixels
static double dx = 0.0, dy = 0.0;        // velocity of the last step, pixels per step
static double ddx = 0.0, ddy = 0.0;      // force accumulator, units of the scaled pointer offset
static int pointer_x = 0, pointer_y = 0; // read by the latest step
double d_zone = 3.0;
double pointer_gain = 1.0;

static double dead_zone(double u) {
    if (std::fabs(u) < d_zone)
        return 0.0;
    return u > 0 ? u - d_zone : u + d_zone;
}

void dynamics_update_mouse(int *plane_x, int *plane_y, double *vel_x, double *vel_y,
                           double *force_x, double *force_y, int cur_x, int cur_y) {
    // One unit of u is 10 pixels of pointer offset; a pointer to the right moves the plane left.
    pointer_x = sys_mouse_x();
    pointer_y = sys_mouse_y();
    // Lengths of the 800 x 600 layout times pixel_scale: the same motion at any window size.
    const double unit = 10.0 * pixel_scale;
    double ux = pointer_gain * dead_zone((half_width - pointer_x) / unit);
    double uy = pointer_gain * dead_zone((half_height - pointer_y) / unit);
    ux += ddx;
    uy += ddy;

    // Slow down while a hexagon centre sits at the screen centre.
    double r = distance(0, 0, cur_x - half_width, cur_y - half_height);
    double g = 1.0 - 0.8 * std::exp(-(r + pixel_scale) / (20.0 * pixel_scale));
    ux *= g;
    uy *= g;
    click_prob = std::sqrt(ux * ux + uy * uy) * (1.0 - g) / 20.0;

    dx = 0.5 * ux * pixel_scale;
    dy = 0.5 * uy * pixel_scale;
    x += dx;
    y += dy;

    *plane_x = (int)x;
    *plane_y = (int)y;
    *vel_x = dx;
    *vel_y = dy;
    *force_x = ddx;
    *force_y = ddy;
}

void dynamics_rest(int *plane_x, int *plane_y, double *vel_x, double *vel_y, double *force_x,
                   double *force_y) {
    pointer_x = sys_mouse_x();
    pointer_y = sys_mouse_y();
    dx = dy = 0.0;
    click_prob = 0.0;
    *plane_x = (int)x;
    *plane_y = (int)y;
    *vel_x = dx;
    *vel_y = dy;
    *force_x = ddx;
    *force_y = ddy;
}

void dynamics_add_force(int column, int row, double point_x, double point_y, double scale,
                        double size) {
    int ax, ay;
    hex_pts(column, row, &ax, &ay);
    double ex = (ax - half_width) - point_x;
    double ey = (ay - half_height) - point_y;
    double d = std::sqrt(point_x * point_x + point_y * point_y) + 0.11 * pixel_scale;
    double f = scale * std::exp(-d / size);
    ddx += f * ex / d;
    ddy += f * ey / d;
}

void dynamics_clear_forces(void) {
    ddx = 0.0;
    ddy = 0.0;
}

void dynamics_last_pointer(int *px, int *py) {
    *px = pointer_x;
    *py = pointer_y;
}

void dynamics_get_state(double *px, double *py, double *pddx, double *pddy) {
    *px = x;
    *py = y;
    *pddx = ddx;
    *pddy = ddy;
}

void dynamics_reset(void) {
    x = start_x;
    y = start_y;
    dx = dy = 0.0;
    ddx = ddy = 0.0;
    pointer_x = pointer_y = 0;
}

void dynamics_scale_start(void) {
    x = start_x * pixel_scale;
    y = start_y * pixel_scale;
}

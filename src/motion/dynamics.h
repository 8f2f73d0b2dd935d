// Cursor dynamics: the pointer's offset from the screen centre is a rate control for the plane,
// with a dead zone, a slow-down near hexagon centres and a force field rebuilt every frame.
#pragma once

extern double d_zone;       // dead zone in units of 10 pixels of pointer offset
extern double pointer_gain; // speed factor of the rate control outside the dead zone (1.0)

// One step. current x, y: drawn centre of the current hexagon. Outputs the truncated plane offset,
// the velocity of this step (pixels per step) and the force accumulator. Also sets click_prob.
void dynamics_update_mouse(int *mx, int *my, double *dx, double *dy, double *ddx, double *ddy,
                           int cur_x, int cur_y);
// A step in which the plane rests whatever the pointer and the forces say: the same outputs as
// dynamics_update_mouse with a velocity of 0 and click_prob 0; the pointer is still read.
void dynamics_rest(int *mx, int *my, double *dx, double *dy, double *ddx, double *ddy);
// Adds one force: (point x, point y) is a screen position relative to the screen centre, size a
// length in pixels; a negative scale pushes the cursor away from the point.
void dynamics_add_force(int column, int row, double point_x, double point_y, double scale,
                        double size);
void dynamics_clear_forces(void);

// The pointer position, window pixels, that the latest step read (0, 0 before the first).
void dynamics_last_pointer(int *x, int *y);

// The module's exact state, for tests and tools that replay the loop.
void dynamics_get_state(double *x, double *y, double *ddx, double *ddy);
void dynamics_reset(void); // back to the values at program start
// The plane's start offset for a window of pixel_scale (the start-up, once the window is open).
void dynamics_scale_start(void);

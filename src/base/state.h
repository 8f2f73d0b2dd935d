// The few variables of the interface state that the lower modules read. Everything else the
// interface keeps is declared in interface/hex.h. Only the main thread touches these, except
// update_now, which the timer thread increments.
#pragma once

#include <atomic>

// Window: written once by the start-up (from sys_init), read by the lattice, the dynamics and
// every drawing step.
extern int screen_w, screen_h;      // window size in pixels (800 x 600)
extern int half_width, half_height; // screen centre, rounded down

// Timer: incremented by the platform's timer callback (defined beside it), taken to 0 by the
// main loop's update.
extern std::atomic<int> update_now; // timer ticks not yet consumed by the main loop

// Plane: written by the update (from the dynamics), read by the lattice projection.
extern int mx, my;        // plane offset in pixels
extern double hex_radius; // lattice spacing in pixels before projection; 160 after start-up

// Window scale: min(width / 800, height / 600), written once by the start-up. Every length of
// the interface (hexagon radius, dead zone, fish-eye, forces, marks, text places) is its 800 x 600
// length times this; 1 at the default size, where every result is as it always was.
extern double pixel_scale;

// Written by the dynamics every tick, read by the sound mode's distribution function.
extern double click_prob;

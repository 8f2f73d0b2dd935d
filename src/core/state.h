// Interface state shared by the drawing, selection, motion and model-coupling code.
// Defined once in core/hex.cpp. Only the main thread touches it, except update_now, which the
// timer thread increments.
#pragma once

#include <atomic>

struct ringbuffer;
struct deriv_estimator;
struct spline;
struct hashtable;
struct ptrie_node;
struct SAMPLE;

// Common to all modules.
extern int screen_w, screen_h;      // window size in pixels (800 x 600)
extern int half_width, half_height; // screen centre, rounded down
extern std::atomic<int> update_now; // timer ticks not yet consumed by the main loop

// Selection (written by the grid pass).
extern int select_state;         // 0: no group chosen; 1..6: direction code of the first move
extern int cur_hex_x, cur_hex_y; // current hexagon, lattice coordinates; (1, 0) at load
extern int old_hex_x, old_hex_y; // current hexagon before its latest change
extern int cur_pos_x, cur_pos_y; // projected screen position of the current hexagon's centre

// Plane and motion.
extern int mx, my;        // plane offset in pixels
extern double hex_radius; // lattice spacing in pixels before projection (160)
extern double dmx, dmy;   // plane velocity of the last tick, pixels per tick
extern double ddmx, ddmy; // plane acceleration estimate of the last tick
extern deriv_estimator *acc;
extern ringbuffer *rxbuf, *rybuf; // recent mx and my, one value per tick
extern double repel_scale, repel_size;
extern double click_prob;
extern double vel_scale, acc_scale; // drawing scales of the quickening marks

// Language model coupling and predicted path.
extern spline *cspl;
extern double *letter_probs;      // 27 entries: a..z, then end of word
extern double neighbour_probs[6]; // indexed by direction 0..5 around the current hexagon
extern hashtable *word_table;     // completion table of the latest frame (owned by the frame)
extern int completion_edges[100]; // direction codes 1..6 of the predicted path
extern ptrie_node *lmodel_root;
extern ptrie_node *lmodel_current;

// Letter layout: group labels by first move, and labels by [first move - 1][second move - 1].
extern const char letter_short_names[6][12];
extern const char letter_names[6][6][5];

extern SAMPLE *select_sound, *hex_select_sound, *back_hex_select_sound;

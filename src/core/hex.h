// The interactive program: start-up, the timer-paced loop, the frame, the grid pass with the
// two-stage selection. The state it shares with the lower modules is in core/state.h.
#pragma once

#include "core/state.h"

#include <string>

// Settings of the model coupling: samples of the completion table drawn every frame (200), and
// whether the six attraction forces act (the corner repulsion always does).
extern int completion_samples;
extern int probability_forces_on;

// Learning (--learn): the personal model file, set before hex_startup (null: no learning),
// and the learner init_lmodel opens for it, told of every word committed or taken back.
struct learner;
extern const char *learn_file;
extern learner *personal_model;

// Start-up and loop.
void hex_startup(void);   // everything up to and including the tick timer
void hex_main_loop(void); // until Escape is held at the loop's test
void hex_update(void);    // one update when a tick is pending, else nothing
void repaint_screen(void);
void init_lmodel(void);
void load_sounds(void);
// The text written so far (sentence, then the current word), without leading and trailing
// spaces: what the program prints when it ends.
std::string hex_written_text(void);

// Grid pass and selection.
void draw_hex_grid(int r, int g, int b);
void draw_neighbours(void);
void draw_zero_state(int group);
void state_changed(int dx, int dy);

// Trail of the recent plane offsets and the velocity and acceleration marks.
void draw_trail(void);
void draw_quickening(void);

// Letter probabilities (a..z, end of word) and the six attraction forces.
void clear_letter_probs(void);
void clear_neighbour_probabilities(void);
void calculate_neighbour_probabilities(void);
void add_probability_forces(void);
void update_lmodel_onestep(void); // exact alternative: probabilities from the model node

// Predicted path of the first sampled completion, and its word at the top.
void draw_spline_future(int paths);
// Direction codes (1..6) that write completion and a closing space; returns their number,
// never more than the 100 that completion_edges holds.
int compute_selection_edges(const char *completion, int *codes);
void draw_most_probable_word(void);

// Sound mode: configures the grain engine to sonify the interface with the click and silent
// sources; a missing or too short "click.wav" or "silent.wav" is left out with a message on
// stderr. pdf_update is the engine's distribution function: click_prob for the click source,
// 1 - click_prob for the silent one, stored in the source and returned.
struct grain_source;
void init_granular(void);
double pdf_update(grain_source *source);

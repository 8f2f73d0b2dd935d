// The interactive program: start-up, the timer-paced loop, the frame, the grid pass with the
// two-stage selection. The state it shares with the lower modules is in core/state.h.
#pragma once

#include "core/state.h"

#include <string>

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

// Sound mode: configures the grain engine to sonify the interface with the click and silent
// sources; a missing or too short "click.wav" or "silent.wav" is left out with a message on
// stderr. pdf_update is the engine's distribution function: click_prob for the click source,
// 1 - click_prob for the silent one, stored in the source and returned.
struct grain_source;
void init_granular(void);
double pdf_update(grain_source *source);

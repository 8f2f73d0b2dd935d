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

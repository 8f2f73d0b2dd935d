#include "interface_state.h"

#include "fake_sys.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/take_word.h"
#include "interface/word_stage.h"
#include "motion/dynamics.h"

void reset_interface_state(void) {
    screen_w = 800;
    screen_h = 600;
    half_width = 400;
    half_height = 300;
    hex_radius = 160.0;
    pixel_scale = 1.0;
    fake_pointer_inside = 1;
    fake_typed.clear();
    mx = my = 0;
    select_state = 0;
    cur_hex_x = 1;
    cur_hex_y = 0;
    dmx = dmy = ddmx = ddmy = 0.0;
    // The law of the unit tests of the neighbour probabilities and forces, whatever the default.
    pull_law = PULL_LAW_PLAIN;
    word_stage_size = 0;
    word_stage_close();
    forget_word_candidates();
    fake_sys_reset();
    dynamics_reset();
    edit_init();
    hex_draw_next_frame();
}

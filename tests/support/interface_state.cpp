#include "interface_state.h"

#include "core/editor.h"
#include "core/hex.h"
#include "fake_sys.h"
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
    fake_sys_reset();
    dynamics_reset();
    edit_init();
}

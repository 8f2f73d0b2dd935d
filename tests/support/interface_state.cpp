/*
 * Gives the globals that the interface shares fixed values, so that a test does not depend on what
 * ran before it. The buffers for whole updates are handled apart from that reset, by a pair of
 * calls that allocate and free them. A test that runs updates resets first, then opens the
 * buffers, and closes them when it is done.
 */
#include "interface_state.h"

#include "fake_sys.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/letter_case.h"
#include "interface/take_word.h"
#include "interface/texts.h"
#include "interface/word_stage.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"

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
    // The letters as the labels write them, every slot as the table holds it.
    more_stage_on = more_stage_open = symbol_table_open = 0;
    settings_stage_open = 0;
    setting_open = SETTING_NONE;
    text_size = 0;
    text_case = TEXT_CASE_CAPITALS;
    auto_capitals_on = double_space_stop_on = 0;
    shift_state = SHIFT_OFF;
    word_stage_close();
    forget_word_candidates();
    fake_sys_reset();
    dynamics_reset();
    edit_init();
    draw_every_tick = 0;
    frame_rate = FRAME_RATE_MAX;
    hex_draw_next_frame();
}

// Each call overwrites all four pointers, so a second open without a close between them would leak
// the first set.
void open_update_buffers(void) {
    acc = create_estimator(6, 0.95);
    rxbuf = ringbuffer_create(1000);
    rybuf = ringbuffer_create(1000);
    cspl = create_partial_spline(20, 20);
}

// The pointers are nulled after the release, so that nothing run later reaches freed memory
// through them.
void close_update_buffers(void) {
    ringbuffer_destroy(rxbuf);
    ringbuffer_destroy(rybuf);
    rxbuf = rybuf = nullptr;
    destroy_spline(cspl);
    cspl = nullptr;
    destroy_estimator(acc);
    acc = nullptr;
}

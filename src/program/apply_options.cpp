#include "program/apply_options.h"

#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/letter_case.h"
#include "interface/pointer_control.h"
#include "interface/texts.h"
#include "motion/dynamics.h"
#include "platform/desk_window.h"
#include "platform/sys_text.h"
#include "platform/window_mode.h"
#include "platform/xdesk.h"
#include "program/typing.h"

void apply_options(const hex_options &options) {
    sys_request_window(options.window_w, options.window_h, options.fullscreen);
    if (!options.model_file.empty())
        model_file = options.model_file.c_str();
    context_on = options.no_context ? 0 : 1;
    if (!options.context_file.empty())
        context_file = options.context_file.c_str();
    pull_strength = options.pull;
    probability_forces_on = options.pull > 0.0 ? 1 : 0;
    pull_law = options.pull_law;
    backspace_prior = options.backspace_prior;
    word_stage_size = options.word_stage;
    draw_every_tick = options.draw_every_tick ? 1 : 0;
    frame_rate = options.frame_rate;
    d_zone = options.dead_zone / 10.0; // the dynamics count in tens of pixels
    // Before the window is open the scale is not known: the font is chosen for the 800 x 600
    // size, and size_texts_to_window settles it.
    text_size = options.text_size == TEXT_SIZE_AUTO ? text_size_for_window() : options.text_size;
    sys_request_text_size(text_size);
    rest_zone_on = options.rest_zone ? 1 : 0;
    typing_on = options.type ? 1 : 0;
    sys_request_no_focus(typing_on);
    // Typing into another window, this one never has the keyboard: Escape cannot reach it.
    quit_symbol_on = options.quit_symbol || options.type ? 1 : 0;
    more_stage_on = 1;
    text_case = options.capitals ? TEXT_CASE_CAPITALS : TEXT_CASE_SENTENCE;
    auto_capitals_on = options.auto_capitals ? 1 : 0;
    double_space_stop_on = options.double_space ? 1 : 0;
}

void size_texts_to_window(const hex_options &options) {
    if (options.text_size != TEXT_SIZE_AUTO)
        return;
    text_size = text_size_for_window();
    sys_use_text_size(text_size);
}

bool connect_to_desk(std::string *error) {
    const char *reason = "";
    if (sys_desk_open(typing_on, &reason))
        return true;
    if (!typing_on)
        return true;
    *error = std::string("--type: ") + reason;
    return false;
}

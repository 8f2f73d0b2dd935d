#include "program/wiring.h"

#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "lmodel/learner.h"
#include "lmodel/pair_learner.h"
#include "platform/sysutils.h"
#include "program/live_settings.h"
#include "program/out_file.h"
#include "program/speaking.h"
#include "program/typing.h"
#include "study/session.h"

// The words written are learned but not yet in the file: said where the writing is not.
static void draw_waiting_mark(void) {
    static const char line[] = "personal model not saved yet: another program holds its lock";
    sys_shadowtext_small(line, (int)(10 * pixel_scale), screen_h - (int)(20 * pixel_scale), 255,
                         120, 40);
}

static void draw_over_grid(void) {
    session_draw_phrase();
    if ((personal_model && learner_waiting(personal_model)) ||
        (personal_pairs && pair_learner_waiting(personal_pairs)))
        draw_waiting_mark();
}

static void after_update(const tick_record *tick) {
    // The text is kept before the copy task may clear it for its next phrase.
    if (out_file_active())
        out_file_keep(edit_written_text());
    speak_what_was_written(tick);
    tick_record logged = *tick;
    logged.setting = live_settings_take_change();
    const int finished = session_finished_count();
    session_after_update(&logged);
    if (session_finished_count() != finished)
        out_file_next_line();
    type_what_was_written();
}

void wire_program_to_interface(const hex_options &options, const std::string &settings_path) {
    static const interface_hooks hooks = {draw_over_grid, after_update};
    hex_set_hooks(&hooks);
    speak_command = speaking_on ? speak_the_text : nullptr;
    live_settings_start(options, settings_path);
    live_settings_offer(options);
}

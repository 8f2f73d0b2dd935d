#include "program/wiring.h"

#include "interface/editor.h"
#include "interface/hex.h"
#include "program/out_file.h"
#include "program/speaking.h"
#include "program/typing.h"
#include "study/session.h"

static void after_update(const tick_record *tick) {
    // The text is kept before the copy task may clear it for its next phrase.
    if (out_file_active())
        out_file_keep(edit_written_text());
    speak_what_was_written(tick);
    const int finished = session_finished_count();
    session_after_update(tick);
    if (session_finished_count() != finished)
        out_file_next_line();
    type_what_was_written();
}

void wire_program_to_interface(void) {
    static const interface_hooks hooks = {session_draw_phrase, after_update};
    hex_set_hooks(&hooks);
}

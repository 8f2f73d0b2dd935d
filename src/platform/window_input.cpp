#include "platform/window_input.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <xalleg.h>

namespace {

bool taken = false;

} // namespace

// The library's background thread calls its functions only while no one has disabled its
// "interrupts"; disabled, it waits on a condition and does not wake at all.
void sys_take_window_input(void) {
    if (taken || !_unix_bg_man || !_unix_bg_man->multi_threaded)
        return;
    _unix_bg_man->disable_interrupts();
    taken = true;
    // Run by allegro_exit before the system driver joins the background thread; once.
    _remove_exit_func(sys_give_back_window_input);
    _add_exit_func(sys_give_back_window_input, "window input");
}

void sys_give_back_window_input(void) {
    if (!taken)
        return;
    taken = false;
    _unix_bg_man->enable_interrupts();
}

int sys_window_input_taken(void) {
    return taken ? 1 : 0;
}

void sys_handle_window_input(void) {
    if (taken && _xwin.display)
        _xwin_handle_input();
}

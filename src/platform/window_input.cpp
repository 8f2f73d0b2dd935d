#include "platform/window_input.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>
#include <xalleg.h>

namespace {

bool wanted = false; // taken as soon as the library has placed the pointer
bool taken = false;
int polls_waited = 0;
constexpr int longest_wait_polls = 100; // a second of ticks

// The library's background thread calls its functions only while no one has disabled its
// "interrupts"; disabled, it waits on a condition and does not wake at all.
void take(void) {
    _unix_bg_man->disable_interrupts();
    taken = true;
    // Run by allegro_exit before the system driver joins the background thread; once.
    _remove_exit_func(sys_give_back_window_input);
    _add_exit_func(sys_give_back_window_input, "window input");
}

// The library moves the pointer to the window's centre once its handling has run some two
// hundred times since the graphics mode was set, a fifth of a second on its own thread: it is
// left to do so.
bool pointer_placed(void) {
    XLOCK();
    const bool placed = _xwin.mouse_warped == 0;
    XUNLOCK();
    return placed;
}

} // namespace

void sys_take_window_input(void) {
    wanted = _unix_bg_man && _unix_bg_man->multi_threaded && _xwin.display;
    polls_waited = 0;
}

void sys_give_back_window_input(void) {
    wanted = false;
    if (!taken)
        return;
    taken = false;
    _unix_bg_man->enable_interrupts();
}

int sys_window_input_taken(void) {
    return taken ? 1 : 0;
}

// The library's handling begins with a round trip to the display: it is called only when
// events have come (read without waiting).
void sys_handle_window_input(void) {
    if (wanted && !taken) {
        if (pointer_placed() || ++polls_waited >= longest_wait_polls)
            take();
        return;
    }
    if (!taken || !_xwin.display)
        return;
    XLOCK();
    const int queued = XEventsQueued(_xwin.display, QueuedAfterReading);
    XUNLOCK();
    if (queued > 0)
        _xwin_handle_input();
}

void sys_window_input_without_motion(void) {
    if (!_xwin.display || !_xwin.window)
        return;
    XLOCK();
    XWindowAttributes attributes;
    if (XGetWindowAttributes(_xwin.display, _xwin.window, &attributes))
        XSelectInput(_xwin.display, _xwin.window,
                     attributes.your_event_mask & ~(PointerMotionMask | ButtonMotionMask));
    XUNLOCK();
}

// The ways the interactive program can be asked to end besides Escape: a signal (SIGTERM,
// SIGINT, SIGHUP), the window manager's close button, and a lost connection to the display.
// Handlers only record the request; the program's loop reads it and ends through its normal
// path, which saves the text. Implemented over POSIX signals, Allegro 4 and Xlib (hexplatform).
#pragma once

enum end_cause {
    END_NONE,
    END_ESCAPE,
    END_CLOSE_BUTTON,
    END_SIGNAL,
    END_DISPLAY_LOST, // the connection to the display is gone
    END_WINDOW_LOST,  // the display refused a request: the window was destroyed
};

struct end_request {
    end_cause cause = END_NONE;
    int signal = 0; // the signal's number for END_SIGNAL
};

// Installs the signal handlers, the close button callback and the display's I/O error handler,
// and ignores SIGPIPE so that a closed pipe is a failed write rather than a silent death. Call
// after allegro_init (which installs handlers of its own) from the main thread: sys_init does.
// A second signal of a kind already received ends the process at once, as if unhandled.
void sys_watch_endings(void);
// Once the window is up: a request the display refuses (the window destroyed by another client)
// ends the program as a lost display does, saving, instead of Xlib's exit. The library's own
// probing during the mode set-up comes before.
void sys_watch_window(void);
// Non-zero once an ending was requested, or while Escape is held down.
int sys_ended(void);
// The first ending requested; END_ESCAPE when only Escape is held, END_NONE when none.
end_request sys_end_request(void);

// What to do when the display is lost: Xlib does not let the program go on after that, so the
// handler calls finish, which must save what it can and end the process (it must not return).
// On the main thread finish is called at once; on another thread the handler waits up to two
// seconds for the main thread to see the request and end by itself, then calls finish. Without
// a finish the process exits with status 1.
void sys_on_display_lost(void (*finish)(void));
// Whether the display or the window was lost: drawing to the window is then skipped.
int sys_display_lost(void);
// Ends the process at once with status, running no exit handler: after the display was lost the
// library's shutdown would wait for the display forever. Standard streams are flushed first.
[[noreturn]] void sys_exit_at_once(int status);

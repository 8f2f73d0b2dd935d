// How the program's window presents itself to the window manager, set around the graphics mode:
// its class and name ("hexwrite"), process id, icon and a size that fits the screen's work area
// with the manager's frame; and, for typing into other windows, a window that the manager never
// gives the keyboard focus, as on-screen keyboards do. Over the library's X window, through the
// platform's own connection (platform/xdesk.h); without a display or a manager, nothing changes.
#pragma once

// Before sys_init: whether the window must never take the keyboard focus (--type).
void sys_request_no_focus(int refuse);

// Before the library starts: the class the library gives the window it creates.
void sys_window_name_class(void);
// Between the library's start and the graphics mode, on the library's unmapped window: sets the
// process id, the client machine and the icon (and, refusing the focus, the user time 0 that
// asks the manager not to focus it when it appears). windowed: lowers *width and *height to
// what the work area holds with the frame, as far as the manager tells the frame beforehand.
void sys_window_before_mode(int *width, int *height, int windowed);
// After the graphics mode is set. Refusing the focus: the library maps its window with hints
// that accept the focus, so the window was kept from the manager for that first mapping (see
// before_mode) and is handed over now with WM_HINTS input false and no WM_TAKE_FOCUS.
void sys_window_after_mode(void);
// Once the window is mapped and framed: non-zero, with the size that fits in *width, *height,
// when the frame (which some managers tell only now) does not fit the work area.
int sys_window_fitted(int *width, int *height);
// Before the mode is set again at the fitted size, refusing the focus: takes the window back
// from the manager, so that sys_window_after_mode can hand it over again.
void sys_window_before_refit(void);

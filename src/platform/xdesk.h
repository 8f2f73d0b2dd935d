// The program's window among the others of the X display: whether the pointer is over it, which
// window has the keyboard focus, and typing into that window through the X Test extension. A
// connection of its own to the display (the library's is busy on its own thread); every call is
// harmless without it (the pointer "over the window", no focus, nothing typed).
#pragma once

typedef struct _XDisplay Display;

// The platform's own connection, opened on the first call; null without a display. The window
// set-up (platform/desk_window.h) uses it before sys_desk_open.
Display *sys_desk_display(void);

// After sys_init: starts following the pointer over the library's window; typing: also needs
// the X Test extension. Returns 0, with a one-line reason in *reason, when the display or (for
// typing) the extension is missing.
int sys_desk_open(int typing, const char **reason);

// Non-zero while the pointer lies over the part of the program's window that is visible: not on
// another screen, not over a window that covers it, not over the frame, and not grabbed by
// another client. A call asks the display afresh, keeping the position it read for
// sys_desk_pointer, whenever an event has come since the last answer that says something may
// have changed (the pointer moved, crossed a window's edge or was grabbed, the window was moved
// or framed anew), or while the library's full-screen mode holds the pointer; else that answer
// stands. So an update steers by the pointer of its own tick, and a pointer at rest costs no
// round trip to the display.
int sys_pointer_in_window(void);
// The position, in window pixels, that the latest sys_pointer_in_window read; 0 before it.
int sys_desk_pointer(int *x, int *y);

// The window that has the keyboard focus now, as the display names it: keys typed go there.
// 0 when no window has it (or without a connection).
unsigned long sys_focus_window(void);

// Sends backspaces BackSpace keys, then the characters of text by their keysyms: the printable
// ASCII characters (letters in their case), ' ' as a space, '\n' as Return; anything else is
// skipped. Each goes out on its key with the modifiers its level needs on the keyboard map
// (Shift, AltGr), in the active group or else in another with that group locked for the key; or,
// when the map has none, on a key bound to it: a free one, or the one bound longest ago (said
// once on stderr when no key can be bound). Modifiers that would change the keys (Shift, Lock,
// Control, Alt and the others but Num Lock), held, latched or locked, are cleared first, and
// said once on stderr: no key goes out as a shortcut.
void sys_type_keys(int backspaces, const char *text);

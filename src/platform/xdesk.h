// The program's window among the others of the X display: whether the pointer is over it, and
// typing into the window that has the keyboard focus through the X Test extension. A connection
// of its own to the display, opened by sys_desk_open after sys_init; every call is harmless
// (and says "inside", types nothing) without it.
#pragma once

// Connects; typing: also marks the window as one that never takes the keyboard focus
// (WM_HINTS input false) and needs the X Test extension. Returns 0, with a one-line reason in
// *reason, when the display or (for typing) the extension is missing.
int sys_desk_open(int typing, const char **reason);
// Non-zero while the pointer lies over the program's window.
int sys_pointer_in_window(void);
// Sends backspaces BackSpace keys, then the characters of text: letters as lower-case keys,
// ' ' as a space; anything else is skipped.
void sys_type_keys(int backspaces, const char *text);

// The window's input (the pointer, the Escape key, the close button, the exposures) handled on
// the main thread once a tick. Left alone, the library's X driver looks for it on its background
// thread every millisecond; here that thread is held and the library's own handling of its X
// events is called by sys_poll_input (platform/sysutils.h) instead.
#pragma once

// Once the window is up (sys_init): holds the library's background thread, and gives it back
// before the library shuts down, which waits for it.
void sys_take_window_input(void);
// The background thread runs again and handles the input by itself, as it must while a sound
// driver plays: the library mixes the stream there (granular/sys_granular.h).
void sys_give_back_window_input(void);
// Whether sys_poll_input handles the input (between the two calls above).
int sys_window_input_taken(void);
// The library's handling of the X events that have come, when the input is taken.
void sys_handle_window_input(void);

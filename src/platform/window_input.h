// The window's input (the pointer, the Escape key, the close button, the exposures) handled on
// the main thread once a tick. Left alone, the library's X driver looks for it on its background
// thread every millisecond; here that thread is held and the library's own handling of its X
// events is called by sys_poll_input (platform/sysutils.h) instead.
#pragma once

// Once the window is up (sys_init): the library's background thread is held as soon as the
// library has made its move of the pointer to the window's centre (within a second), and given
// back before the library shuts down, which waits for it. Until then it handles the input.
void sys_take_window_input(void);
// The background thread runs again and handles the input by itself, as it must while a sound
// driver plays: the library mixes the stream there (granular/sys_granular.h).
void sys_give_back_window_input(void);
// Whether sys_poll_input handles the input (between the two calls above).
int sys_window_input_taken(void);
// The library's handling of the X events that have come, when the input is taken; called by
// sys_poll_input once a tick, it also takes the input once the pointer is placed.
void sys_handle_window_input(void);
// Once the pointer's position is read from the display each update (platform/xdesk.h): the
// library is no longer sent the pointer's motion, which would wake its handling at every move.
// Its own position (mouse_x, mouse_y) then follows only the crossings.
void sys_window_input_without_motion(void);

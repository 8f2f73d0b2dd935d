// The size of the window that sys_init opens: 800 x 600 unless asked otherwise before it, within
// the screen's work area (platform/desk_window.h).
#pragma once

// fullscreen: the whole screen, in the library's full-screen mode when the display offers
// one, else in a window of the screen's size.
void sys_request_window(int width, int height, int fullscreen);
// Sets the graphics mode asked for; 0 on success, as set_gfx_mode. Called by sys_init.
int sys_set_window_mode(void);

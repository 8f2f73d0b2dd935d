// Shows the back buffer in the library's window through the X shared-memory extension, with no
// copy by the program: the back buffer's rows live in two shared images, drawn into in turn, so
// that the display reads the frame just finished while the next one is drawn into the other.
// A connection of its own to the display; without the extension the library's copy is used.
#pragma once

struct BITMAP;
struct tile_rect;

// Moves the rows of back_buffer (a 32-bit memory bitmap of the window's size) into shared
// images of the library's window, and from then on shows the last frame again wherever the
// window is uncovered (the library's own copy of the window is no longer drawn). Returns 0,
// leaving the back buffer as it is, when the display, the extension or a pixel format matching
// the back buffer's is missing.
int sys_shm_present_open(BITMAP *back_buffer);
// Shows the count rectangles given of the frame drawn in back_buffer (the rest of the window
// shows the same pixels already) and gives back_buffer the rows of the other image once the
// display has finished reading them (their contents are then those of the frame before).
// Returns 0, doing nothing, when sys_shm_present_open did not succeed.
int sys_shm_present(BITMAP *back_buffer, const tile_rect *rects, int count);
// On the main thread, once a tick: shows the last frame again where the window was uncovered
// since. The library reports the uncovering from whichever thread handles its input.
void sys_shm_show_exposed(void);

// The back buffer's clear put off until the next drawing, so that the backdrop disc that
// follows it at the start of every frame is drawn in the same pass over memory (fast_fill.h).
// The clear and that disc are the frame's background: what every pixel not drawn on shows.
#pragma once

// Puts off a clear of screen_buf to colour (the library's colour value).
void sys_defer_clear(int colour);
// Makes the clear put off, if any. Every drawing into screen_buf other than
// sys_circlefill_after_clear, and every read of it, comes after this.
void sys_complete_clear(void);
// A solid disc in screen_buf: in one pass with the clear put off when there is one, and then
// a part of the background; returns whether it was.
bool sys_circlefill_after_clear(int x, int y, int radius, int colour);
// At the end of a frame: whether its background differs from the frame before's (a frame that
// was not cleared has none); then the next frame starts with none.
bool sys_background_changed(void);

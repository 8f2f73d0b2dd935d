// The back buffer's clear put off until the next drawing, so that the backdrop disc that
// follows it at the start of every frame is drawn in the same pass over memory (fast_fill.h).
#pragma once

// Puts off a clear of screen_buf to colour (the library's colour value).
void sys_defer_clear(int colour);
// Makes the clear put off, if any. Every drawing into screen_buf other than
// sys_circlefill_after_clear, and every read of it, comes after this.
void sys_complete_clear(void);
// A solid disc in screen_buf: in one pass with the clear put off when there is one.
void sys_circlefill_after_clear(int x, int y, int radius, int colour);

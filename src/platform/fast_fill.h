// Quicker solid fills for the 32-bit back buffer: the library fills spans and clears pixel by
// pixel; these write whole runs, with the same pixels as the library's own.
#pragma once

struct BITMAP;

// Gives bitmap (a 32-bit memory bitmap) its own drawing table with the quicker span fill and
// clear; any other bitmap is left as it is.
void sys_use_fast_fills(BITMAP *bitmap);

// The pixels of clear_to_color(bitmap, background) followed by circlefill(bitmap, x, y, radius,
// colour), in one pass over the rows: each row's span of the disc in colour, the rest of the
// clip rectangle in background. Bitmaps the single pass does not suit (not a clipped 32-bit
// memory bitmap, a drawing mode other than solid) get the two library calls.
void sys_clear_and_circlefill(BITMAP *bitmap, int background, int x, int y, int radius, int colour);

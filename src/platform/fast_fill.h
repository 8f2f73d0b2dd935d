// Quicker solid drawing for the 32-bit back buffer, with the same pixels as the library's own:
// the library fills spans, clears and masked blits pixel by pixel, these handle sixteen bytes at
// a time; its lines call a function for each pixel, which stores it through a bank switch, these
// walk the line in a loop of their own and store straight into the rows.
#pragma once

struct BITMAP;

// Gives bitmap (a 32-bit memory bitmap) its own drawing table with the quicker span fill, clear,
// line and masked blit; any other bitmap is left as it is.
void sys_use_fast_fills(BITMAP *bitmap);

// The pixels of clear_to_color(bitmap, background) followed by circlefill(bitmap, x, y, radius,
// colour), in one pass over the rows: each row's span of the disc in colour, the rest of the
// clip rectangle in background. Bitmaps the single pass does not suit (not a clipped 32-bit
// memory bitmap, a drawing mode other than solid) get the two library calls.
void sys_clear_and_circlefill(BITMAP *bitmap, int background, int x, int y, int radius, int colour);

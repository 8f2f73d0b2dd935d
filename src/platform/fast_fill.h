// Quicker solid fills for the 32-bit back buffer: the library fills spans and clears pixel by
// pixel; these write whole runs, with the same pixels as the library's own.
#pragma once

struct BITMAP;

// Gives bitmap (a 32-bit memory bitmap) its own drawing table with the quicker span fill and
// clear; any other bitmap is left as it is.
void sys_use_fast_fills(BITMAP *bitmap);

// The 16 x 16 tiles of the back buffer that a frame drew on. Every frame is drawn over the same
// background, so a pixel can differ from the frame before only in a tile that this frame or
// that one drew on: only those tiles need to reach the display.
#pragma once

#include <cstddef>
#include <vector>

constexpr int CHANGED_TILE = 16; // pixels on a side

struct tile_rect {
    int x, y, w, h; // pixels
};

struct changed_tiles {
    int width = 0, height = 0; // pixels
    int columns = 0, rows = 0;
    std::vector<unsigned char> now, before; // per tile: drawn on by this frame, by the one before
    bool all_now = true, all_before = true; // every tile: the first frame, a new background
    std::vector<std::size_t> open, still_open; // scratch of changed_tiles_next_frame
};

extern changed_tiles back_buffer_tiles; // the back buffer's (platform/sysutils.h)

// Tiles over a buffer of width x height pixels, every one changed.
void changed_tiles_resize(changed_tiles *tiles, int width, int height);
// The tiles of the rectangle from (x1, y1) to (x2, y2), both corners included, in any order;
// the part outside the buffer is left out.
void changed_tiles_mark(changed_tiles *tiles, int x1, int y1, int x2, int y2);
// The tiles of a one-pixel line from (x1, y1) to (x2, y2).
void changed_tiles_mark_line(changed_tiles *tiles, int x1, int y1, int x2, int y2);
void changed_tiles_mark_all(changed_tiles *tiles);

// Rectangles, within the buffer and not overlapping, that cover every tile this frame or the
// one before drew on: runs of tiles along a row, a run the same as the one above joined to it.
// Then this frame becomes the one before and the next starts with no tile drawn on.
void changed_tiles_next_frame(changed_tiles *tiles, std::vector<tile_rect> *rects);

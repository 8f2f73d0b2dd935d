#include "platform/changed_tiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

void changed_tiles_resize(changed_tiles *tiles, int width, int height) {
    tiles->width = std::max(0, width);
    tiles->height = std::max(0, height);
    tiles->columns = (tiles->width + CHANGED_TILE - 1) / CHANGED_TILE;
    tiles->rows = (tiles->height + CHANGED_TILE - 1) / CHANGED_TILE;
    tiles->now.assign((size_t)tiles->columns * tiles->rows, 0);
    tiles->before.assign(tiles->now.size(), 0);
    tiles->all_now = tiles->all_before = true;
}

void changed_tiles_mark(changed_tiles *tiles, int x1, int y1, int x2, int y2) {
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x2 < 0 || y2 < 0 || x1 >= tiles->width || y1 >= tiles->height)
        return;
    // Non-negative from here: the division is a shift.
    const unsigned first_column = (unsigned)std::max(0, x1) / CHANGED_TILE;
    const unsigned last_column = (unsigned)std::min(tiles->width - 1, x2) / CHANGED_TILE;
    const unsigned first_row = (unsigned)std::max(0, y1) / CHANGED_TILE;
    const unsigned last_row = (unsigned)std::min(tiles->height - 1, y2) / CHANGED_TILE;
    const unsigned columns = (unsigned)tiles->columns;
    unsigned char *at = tiles->now.data() + (size_t)first_row * columns;
    for (unsigned row = first_row; row <= last_row; row++, at += columns)
        for (unsigned column = first_column; column <= last_column; column++)
            at[column] = 1;
}

// In pieces no longer than a tile along the longer axis, each marked with its bounding box
// widened by a pixel: the line's pixels lie within half a pixel of the straight line.
void changed_tiles_mark_line(changed_tiles *tiles, int x1, int y1, int x2, int y2) {
    if (std::max(x1, x2) < 0 || std::max(y1, y2) < 0 || std::min(x1, x2) >= tiles->width ||
        std::min(y1, y2) >= tiles->height)
        return;
    const long dx = (long)x2 - x1, dy = (long)y2 - y1;
    const long length = std::max(std::labs(dx), std::labs(dy));
    const long pieces = length / CHANGED_TILE + 1;
    int from_x = x1, from_y = y1;
    for (long k = 1; k <= pieces; k++) {
        const int to_x = (int)(x1 + dx * k / pieces), to_y = (int)(y1 + dy * k / pieces);
        changed_tiles_mark(tiles, std::min(from_x, to_x) - 1, std::min(from_y, to_y) - 1,
                           std::max(from_x, to_x) + 1, std::max(from_y, to_y) + 1);
        from_x = to_x;
        from_y = to_y;
    }
}

void changed_tiles_mark_all(changed_tiles *tiles) {
    tiles->all_now = true;
}

void changed_tiles_next_frame(changed_tiles *tiles, std::vector<tile_rect> *rects) {
    rects->clear();
    // Locals throughout: a store through a byte pointer may alias any field of *tiles, and the
    // loops would load the fields again at every tile.
    const int columns = tiles->columns, rows = tiles->rows;
    const int width = tiles->width, height = tiles->height;
    const size_t count = tiles->now.size();
    unsigned char *const now = tiles->now.data(), *const before = tiles->before.data();
    // The tiles to send: drawn on by either frame; then this frame's become the ones before.
    if (tiles->all_now || tiles->all_before) {
        std::memcpy(before, now, count);
        std::memset(now, 1, count);
    } else {
        for (size_t i = 0; i < count; i++) {
            const unsigned char drawn = now[i];
            now[i] = drawn | before[i];
            before[i] = drawn;
        }
    }
    // The runs of the row above that may still grow downwards: their index in rects.
    std::vector<size_t> &open = tiles->open, &still_open = tiles->still_open;
    open.clear();
    for (int row = 0; row < rows; row++) {
        const unsigned char *at = now + (size_t)row * columns;
        const int y = row * CHANGED_TILE, h = std::min(CHANGED_TILE, height - y);
        still_open.clear();
        size_t above = 0;
        for (int column = 0; column < columns;) {
            if (!at[column]) {
                column++;
                continue;
            }
            int end = column + 1;
            while (end < columns && at[end])
                end++;
            const int x = column * CHANGED_TILE;
            const int w = std::min(end * CHANGED_TILE, width) - x;
            while (above < open.size() && (*rects)[open[above]].x < x)
                above++;
            if (above < open.size() && (*rects)[open[above]].x == x &&
                (*rects)[open[above]].w == w) {
                (*rects)[open[above]].h += h;
                still_open.push_back(open[above]);
            } else {
                rects->push_back({x, y, w, h});
                still_open.push_back(rects->size() - 1);
            }
            column = end;
        }
        open.swap(still_open);
    }
    std::memset(now, 0, count);
    tiles->all_before = tiles->all_now;
    tiles->all_now = false;
}

#include "platform/changed_tiles.h"

#include <algorithm>
#include <cstdlib>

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
    const int first_column = std::max(0, x1) / CHANGED_TILE;
    const int last_column = std::min(tiles->width - 1, x2) / CHANGED_TILE;
    const int first_row = std::max(0, y1) / CHANGED_TILE;
    const int last_row = std::min(tiles->height - 1, y2) / CHANGED_TILE;
    for (int row = first_row; row <= last_row; row++) {
        unsigned char *at = &tiles->now[(size_t)row * tiles->columns];
        std::fill(at + first_column, at + last_column + 1, 1);
    }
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
    const bool all = tiles->all_now || tiles->all_before;
    // The runs of the row above that may still grow downwards: their index in rects.
    std::vector<size_t> open, still_open;
    for (int row = 0; row < tiles->rows; row++) {
        const size_t at = (size_t)row * tiles->columns;
        const int y = row * CHANGED_TILE, h = std::min(CHANGED_TILE, tiles->height - y);
        still_open.clear();
        size_t above = 0;
        for (int column = 0; column < tiles->columns;) {
            auto changed = [&](int c) {
                return all || tiles->now[at + c] || tiles->before[at + c];
            };
            if (!changed(column)) {
                column++;
                continue;
            }
            int end = column;
            while (end < tiles->columns && changed(end))
                end++;
            const int x = column * CHANGED_TILE;
            const int w = std::min(end * CHANGED_TILE, tiles->width) - x;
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
    tiles->before.swap(tiles->now);
    std::fill(tiles->now.begin(), tiles->now.end(), 0);
    tiles->all_before = tiles->all_now;
    tiles->all_now = false;
}

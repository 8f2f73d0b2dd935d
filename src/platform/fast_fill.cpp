#include "platform/fast_fill.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstdint>

namespace {

GFX_VTABLE fast_table;
void (*library_hfill)(BITMAP *, int, int, int, int) = nullptr;

// As the library's span fill: ends in either order, clipped to the bitmap's clip rectangle;
// other drawing modes than solid go to the library.
void fast_hfill(BITMAP *bitmap, int x1, int y, int x2, int color) {
    if (_drawing_mode != DRAW_MODE_SOLID) {
        library_hfill(bitmap, x1, y, x2, color);
        return;
    }
    if (x1 > x2)
        std::swap(x1, x2);
    if (bitmap->clip) {
        if (y < bitmap->ct || y >= bitmap->cb)
            return;
        x1 = std::max(x1, bitmap->cl);
        x2 = std::min(x2, bitmap->cr - 1);
    }
    if (x1 > x2)
        return;
    uint32_t *line = reinterpret_cast<uint32_t *>(bitmap->line[y]);
    std::fill(line + x1, line + x2 + 1, static_cast<uint32_t>(color));
}

// As the library's clear: the clip rectangle filled.
void fast_clear(BITMAP *bitmap, int color) {
    for (int y = bitmap->ct; y < bitmap->cb; y++) {
        uint32_t *line = reinterpret_cast<uint32_t *>(bitmap->line[y]);
        std::fill(line + bitmap->cl, line + bitmap->cr, static_cast<uint32_t>(color));
    }
}

} // namespace

void sys_use_fast_fills(BITMAP *bitmap) {
    if (!bitmap || !is_memory_bitmap(bitmap) || bitmap_color_depth(bitmap) != 32)
        return;
    fast_table = *bitmap->vtable;
    library_hfill = bitmap->vtable->hfill;
    fast_table.hfill = fast_hfill;
    fast_table.clear_to_color = fast_clear;
    bitmap->vtable = &fast_table;
}

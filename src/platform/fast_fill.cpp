#include "platform/fast_fill.h"

#include <allegro.h>
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Sixteen bytes a store: the rows lie cold in memory at every frame, and wide stores keep more
// of them in flight than one pixel a store does.
void fill_pixels(uint32_t *from, uint32_t *to, uint32_t colour) {
#ifdef __SSE2__
    const __m128i four = _mm_set1_epi32(static_cast<int>(colour));
    for (; from + 4 <= to; from += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(from), four);
#endif
    std::fill(from, to, colour);
}

GFX_VTABLE fast_table;
void (*library_hfill)(BITMAP *, int, int, int, int) = nullptr;
void (*library_line)(BITMAP *, int, int, int, int, int) = nullptr;

// A span of row y put in order and clipped as the library's span fill clips it; false when
// nothing of it is left.
bool clip_span(const BITMAP *bitmap, int *x1, int y, int *x2) {
    if (*x1 > *x2)
        std::swap(*x1, *x2);
    if (bitmap->clip) {
        if (y < bitmap->ct || y >= bitmap->cb)
            return false;
        *x1 = std::max(*x1, bitmap->cl);
        *x2 = std::min(*x2, bitmap->cr - 1);
    }
    return *x1 <= *x2;
}

// As the library's span fill: ends in either order, clipped to the bitmap's clip rectangle;
// other drawing modes than solid go to the library.
void fast_hfill(BITMAP *bitmap, int x1, int y, int x2, int color) {
    if (_drawing_mode != DRAW_MODE_SOLID) {
        library_hfill(bitmap, x1, y, x2, color);
        return;
    }
    if (!clip_span(bitmap, &x1, y, &x2))
        return;
    uint32_t *line = reinterpret_cast<uint32_t *>(bitmap->line[y]);
    fill_pixels(line + x1, line + x2 + 1, static_cast<uint32_t>(color));
}

// A pixel of a line, stored straight into its row: a memory bitmap has no banks to switch.
void put_line_pixel(BITMAP *bitmap, int x, int y, int color) {
    if (x < bitmap->cl || x >= bitmap->cr || y < bitmap->ct || y >= bitmap->cb)
        return;
    reinterpret_cast<uint32_t *>(bitmap->line[y])[x] = static_cast<uint32_t>(color);
}

// As the library's line: the library's own walk along it (do_line), the same pixels, each
// stored by put_line_pixel. Lines along a row or a column, and other drawing modes than solid,
// go to the library.
void fast_line(BITMAP *bitmap, int x1, int y1, int x2, int y2, int color) {
    if (_drawing_mode != DRAW_MODE_SOLID || x1 == x2 || y1 == y2 || !bitmap->clip) {
        library_line(bitmap, x1, y1, x2, y2, color);
        return;
    }
    if (std::max(x1, x2) < bitmap->cl || std::min(x1, x2) >= bitmap->cr ||
        std::max(y1, y2) < bitmap->ct || std::min(y1, y2) >= bitmap->cb)
        return;
    do_line(bitmap, x1, y1, x2, y2, color, put_line_pixel);
}

// As the library's clear: the clip rectangle filled.
void fast_clear(BITMAP *bitmap, int color) {
    for (int y = bitmap->ct; y < bitmap->cb; y++) {
        uint32_t *line = reinterpret_cast<uint32_t *>(bitmap->line[y]);
        fill_pixels(line + bitmap->cl, line + bitmap->cr, static_cast<uint32_t>(color));
    }
}

// The disc's spans by row, as the library's circle fill hands them to the span fill, clipped as
// fast_hfill clips them: one run per row, or irregular when a row's runs do not join.
struct disc_rows {
    std::vector<int> left, right; // right < left: the row has no span
    bool irregular = false;
};
disc_rows recorded;
GFX_VTABLE recording_table;

void record_hfill(BITMAP *bitmap, int x1, int y, int x2, int) {
    if (!clip_span(bitmap, &x1, y, &x2))
        return;
    if (y < 0 || y >= static_cast<int>(recorded.left.size())) {
        recorded.irregular = true;
        return;
    }
    int &left = recorded.left[y], &right = recorded.right[y];
    if (right < left) {
        left = x1;
        right = x2;
        return;
    }
    if (x1 > right + 1 || x2 < left - 1)
        recorded.irregular = true;
    left = std::min(left, x1);
    right = std::max(right, x2);
}

void fill_row(uint32_t *line, int from, int to, int color) {
    if (from < to)
        fill_pixels(line + from, line + to, static_cast<uint32_t>(color));
}

} // namespace

void sys_clear_and_circlefill(BITMAP *bitmap, int background, int x, int y, int radius,
                              int colour) {
    if (!is_memory_bitmap(bitmap) || bitmap_color_depth(bitmap) != 32 || !bitmap->clip ||
        _drawing_mode != DRAW_MODE_SOLID) {
        clear_to_color(bitmap, background);
        circlefill(bitmap, x, y, radius, colour);
        return;
    }
    recorded.left.assign(bitmap->h, 0);
    recorded.right.assign(bitmap->h, -1);
    recorded.irregular = false;
    GFX_VTABLE *own = bitmap->vtable;
    recording_table = *own;
    recording_table.hfill = record_hfill;
    bitmap->vtable = &recording_table;
    circlefill(bitmap, x, y, radius, colour);
    bitmap->vtable = own;
    if (recorded.irregular) {
        clear_to_color(bitmap, background);
        circlefill(bitmap, x, y, radius, colour);
        return;
    }
    for (int row = bitmap->ct; row < bitmap->cb; row++) {
        uint32_t *line = reinterpret_cast<uint32_t *>(bitmap->line[row]);
        const int left = recorded.left[row], right = recorded.right[row];
        if (right < left) {
            fill_row(line, bitmap->cl, bitmap->cr, background);
            continue;
        }
        fill_row(line, bitmap->cl, left, background);
        fill_row(line, left, right + 1, colour);
        fill_row(line, right + 1, bitmap->cr, background);
    }
}

void sys_use_fast_fills(BITMAP *bitmap) {
    if (!bitmap || !is_memory_bitmap(bitmap) || bitmap_color_depth(bitmap) != 32)
        return;
    fast_table = *bitmap->vtable;
    library_hfill = bitmap->vtable->hfill;
    library_line = bitmap->vtable->line;
    fast_table.hfill = fast_hfill;
    fast_table.line = fast_line;
    fast_table.clear_to_color = fast_clear;
    bitmap->vtable = &fast_table;
}

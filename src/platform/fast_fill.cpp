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
void (*library_masked_blit)(BITMAP *, BITMAP *, int, int, int, int, int, int) = nullptr;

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

// The pixels of the library's walk along a line from (x1, y1) to (x2, y2), both ends included,
// stored straight into the rows: a memory bitmap has no banks to switch. Along the longer axis
// one pixel a step; the shorter one steps where the error term is not negative, as the
// library's does, whichever way the line runs. Clipped pixel by pixel unless every pixel lies
// within the clip rectangle.
template <bool clipped>
void walk_line(BITMAP *bitmap, int x1, int y1, int x2, int y2, uint32_t colour) {
    const int dx = x2 - x1, dy = y2 - y1;
    const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const int ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    auto put = [bitmap, colour](int x, int y) {
        if (clipped && (x < bitmap->cl || x >= bitmap->cr || y < bitmap->ct || y >= bitmap->cb))
            return;
        reinterpret_cast<uint32_t *>(bitmap->line[y])[x] = colour;
    };
    // Steps along the longer axis and, where the error term says, across it.
    const bool along_rows = ax >= ay;
    const int steps = along_rows ? ax : ay, rise = along_rows ? ay : ax;
    const int step_x = along_rows ? sx : 0, step_y = along_rows ? 0 : sy;
    const int across_x = along_rows ? 0 : sx, across_y = along_rows ? sy : 0;
    int error = 2 * rise - steps, x = x1, y = y1;
    for (int k = 0; k <= steps; k++, x += step_x, y += step_y) {
        put(x, y);
        if (error >= 0) {
            x += across_x;
            y += across_y;
            error += 2 * rise - 2 * steps;
        } else {
            error += 2 * rise;
        }
    }
}

// As the library's line: the same pixels. Lines along a row or a column, and other drawing
// modes than solid, go to the library.
void fast_line(BITMAP *bitmap, int x1, int y1, int x2, int y2, int color) {
    if (_drawing_mode != DRAW_MODE_SOLID || x1 == x2 || y1 == y2 || !bitmap->clip) {
        library_line(bitmap, x1, y1, x2, y2, color);
        return;
    }
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    if (right < bitmap->cl || left >= bitmap->cr || bottom < bitmap->ct || top >= bitmap->cb)
        return;
    if (left >= bitmap->cl && right < bitmap->cr && top >= bitmap->ct && bottom < bitmap->cb)
        walk_line<false>(bitmap, x1, y1, x2, y2, static_cast<uint32_t>(color));
    else
        walk_line<true>(bitmap, x1, y1, x2, y2, static_cast<uint32_t>(color));
}

// As the library's masked blit, which hands it the rectangle already clipped: every pixel of the
// source but the mask colour, four at a time where a pixel's choice is a blend of the two. A
// source that is not a 32-bit memory bitmap goes to the library.
void fast_masked_blit(BITMAP *source, BITMAP *dest, int source_x, int source_y, int dest_x,
                      int dest_y, int width, int height) {
    if (!is_memory_bitmap(source) || bitmap_color_depth(source) != 32) {
        library_masked_blit(source, dest, source_x, source_y, dest_x, dest_y, width, height);
        return;
    }
    constexpr uint32_t mask = MASK_COLOR_32;
    for (int row = 0; row < height; row++) {
        const uint32_t *from =
            reinterpret_cast<const uint32_t *>(source->line[source_y + row]) + source_x;
        uint32_t *to = reinterpret_cast<uint32_t *>(dest->line[dest_y + row]) + dest_x;
        int x = 0;
#ifdef __SSE2__
        const __m128i masked = _mm_set1_epi32(static_cast<int>(mask));
        for (; x + 4 <= width; x += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + x));
            const __m128i keep = _mm_cmpeq_epi32(pixels, masked);
            if (_mm_movemask_epi8(keep) == 0xffff)
                continue;
            __m128i *at = reinterpret_cast<__m128i *>(to + x);
            const __m128i under = _mm_loadu_si128(at);
            _mm_storeu_si128(
                at, _mm_or_si128(_mm_and_si128(keep, under), _mm_andnot_si128(keep, pixels)));
        }
#endif
        for (; x < width; x++)
            if (from[x] != mask)
                to[x] = from[x];
    }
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
    library_masked_blit = bitmap->vtable->masked_blit;
    fast_table.hfill = fast_hfill;
    fast_table.line = fast_line;
    fast_table.masked_blit = fast_masked_blit;
    fast_table.clear_to_color = fast_clear;
    bitmap->vtable = &fast_table;
}

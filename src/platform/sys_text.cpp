#include "platform/sys_text.h"
#include "platform/pending_clear.h"
#include "platform/sysutils.h"

#include <allegro.h>

#include <cmath>

namespace {

constexpr int text_rise = 12; // as in sys_shadowtext, at the font's own height
constexpr int shadow_offset = 4;

FONT *font_of(int large) {
    return large && big_font ? big_font : font;
}

// A scratch bitmap at least w x h, kept for the next text.
BITMAP *scratch(int w, int h) {
    static BITMAP *bitmap = nullptr;
    if (bitmap && bitmap->w >= w && bitmap->h >= h)
        return bitmap;
    if (bitmap)
        destroy_bitmap(bitmap);
    bitmap = create_bitmap(w, h);
    return bitmap;
}

// Draws the text once at its own size, stretched into (x, y, w, h) of the back buffer.
void stretched(const char *text, int x, int y, int w, int h, int colour) {
    FONT *f = font_of(1);
    int own_w = text_length(f, text), own_h = text_height(f);
    if (own_w <= 0 || own_h <= 0 || w <= 0 || h <= 0)
        return;
    BITMAP *b = scratch(own_w, own_h);
    if (!b)
        return;
    clear_to_color(b, bitmap_mask_color(b));
    textout_ex(b, f, text, 0, 0, colour, -1);
    sys_complete_clear();
    masked_stretch_blit(b, screen_buf, 0, 0, own_w, own_h, x, y, w, h);
}

} // namespace

int sys_text_height(int large) {
    return text_height(font_of(large));
}

int sys_text_width(const char *text, int large) {
    return text_length(font_of(large), text);
}

void sys_sizedtext(const char *text, int x, int y, int height, int centred, int r, int g, int b) {
    if (!screen_buf || !text[0] || height <= 0)
        return;
    FONT *f = font_of(1);
    double scale = (double)height / text_height(f);
    int w = (int)std::lround(text_length(f, text) * scale);
    int left = centred ? x - w / 2 : x;
    int top = y - (int)std::lround(text_rise * scale);
    int shadow = (int)std::lround(shadow_offset * scale);
    stretched(text, left + shadow, top + shadow, w, height, makecol(0, 0, 0));
    stretched(text, left, top, w, height, makecol(r, g, b));
}

#include "platform/sys_text.h"
#include "platform/changed_tiles.h"
#include "platform/pending_clear.h"
#include "platform/sysutils.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int text_rise = 12; // as in sys_shadowtext, at the font's own height
constexpr int shadow_offset = 4;

FONT *font_of(int large) {
    return large && big_font ? big_font : font;
}

// The renderings of the large font beside it, by line height, smallest first.
struct rendering {
    int height;
    const char *file;
};
constexpr rendering renderings[] = {{56, "text56.dat"}, {112, "text112.dat"}};
constexpr int large_font_height = 28; // as arial.dat is rendered

int requested_height = 0;
FONT *sized_font = nullptr;
FONT *kept_renderings[std::size(renderings)] = {}; // as sys_init loaded them

FONT *sized_source(void) {
    return sized_font ? sized_font : font_of(1);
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

// Draws the text once at its own size in colour, scaled into (x, y, w, h) of target.
void scaled_into(BITMAP *target, const char *text, int x, int y, int w, int h, int colour) {
    FONT *f = sized_source();
    int own_w = text_length(f, text), own_h = text_height(f);
    if (own_w <= 0 || own_h <= 0 || w <= 0 || h <= 0)
        return;
    BITMAP *b = scratch(own_w, own_h);
    if (!b)
        return;
    clear_to_color(b, bitmap_mask_color(b));
    textout_ex(b, f, text, 0, 0, colour, -1);
    masked_stretch_blit(b, target, 0, 0, own_w, own_h, x, y, w, h);
}

// A sized text with its shadow, scaled once and kept: the same texts come back frame after
// frame, and scaling them anew each time cost more than the rest of the frame.
struct sized_image {
    std::string text;
    int w = 0, h = 0, shadow = 0, colour = 0;
    BITMAP *image = nullptr;
    unsigned last_use = 0;
};
constexpr size_t kept_images = 16; // the sentence's lines, the phrase's, the word, completions
// Never destroyed, so that leak checkers, which look at exit, still reach the images.
std::vector<sized_image> &images = *new std::vector<sized_image>;
unsigned image_uses = 0;

BITMAP *image_of(const char *text, int w, int h, int shadow, int colour) {
    for (sized_image &i : images)
        if (i.w == w && i.h == h && i.shadow == shadow && i.colour == colour && i.text == text) {
            i.last_use = ++image_uses;
            return i.image;
        }
    BITMAP *image = create_bitmap(w + shadow, h + shadow);
    if (!image)
        return nullptr;
    clear_to_color(image, bitmap_mask_color(image));
    scaled_into(image, text, shadow, shadow, w, h, makecol(0, 0, 0));
    scaled_into(image, text, 0, 0, w, h, colour);
    if (images.size() == kept_images) {
        auto oldest = std::min_element(
            images.begin(), images.end(),
            [](const sized_image &a, const sized_image &b) { return a.last_use < b.last_use; });
        destroy_bitmap(oldest->image);
        images.erase(oldest);
    }
    images.push_back({text, w, h, shadow, colour, image, ++image_uses});
    return image;
}

} // namespace

int sys_text_height(int large) {
    return text_height(font_of(large));
}

int sys_text_width(const char *text, int large) {
    return text_length(font_of(large), text);
}

void sys_request_text_size(int height) {
    requested_height = height;
}

const char *sys_sized_font_file(void) {
    if (requested_height <= large_font_height)
        return nullptr;
    for (const rendering &r : renderings)
        if (r.height >= requested_height)
            return r.file;
    return renderings[std::size(renderings) - 1].file;
}

void sys_set_sized_font(FONT *f) {
    sized_font = f;
}

int sys_rendering_count(void) {
    return (int)std::size(renderings);
}

const char *sys_rendering_file(int index) {
    return renderings[index].file;
}

void sys_keep_rendering(int index, FONT *f) {
    kept_renderings[index] = f;
    sys_use_text_size(requested_height);
}

void sys_use_text_size(int height) {
    sys_request_text_size(height);
    const char *wanted = sys_sized_font_file();
    FONT *chosen = nullptr;
    for (size_t i = 0; i < std::size(renderings); i++)
        if (wanted == renderings[i].file)
            chosen = kept_renderings[i];
    sys_set_sized_font(chosen);
}

int sys_sized_text_width(const char *text, int height) {
    FONT *f = sized_source();
    return (int)std::lround((double)text_length(f, text) * height / text_height(f));
}

void sys_sizedtext(const char *text, int x, int y, int height, int centred, int r, int g, int b) {
    if (!screen_buf || !text[0] || height <= 0)
        return;
    // The anchor and the shadow by the large font's own proportions, whatever is drawn.
    double scale = (double)height / text_height(font_of(1));
    int w = sys_sized_text_width(text, height);
    int left = centred ? x - w / 2 : x;
    int top = y - (int)std::lround(text_rise * scale);
    int shadow = (int)std::lround(shadow_offset * scale);
    if (w <= 0)
        return;
    BITMAP *image = image_of(text, w, height, shadow, makecol(r, g, b));
    if (!image)
        return;
    sys_complete_clear();
    masked_blit(image, screen_buf, 0, 0, left, top, image->w, image->h);
    changed_tiles_mark(&back_buffer_tiles, left, top, left + image->w - 1, top + image->h - 1);
}

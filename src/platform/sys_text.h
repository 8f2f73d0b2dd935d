// Text at any size: the large font drawn at a height in pixels, with the shadow rule of
// sys_shadowtext scaled alike, and the measures that a layout needs. Over Allegro 4 in
// sys_text.cpp (hexplatform); tests link a double.
#pragma once

// Height in pixels of a line of the large font (large non-zero) or of the built-in font.
int sys_text_height(int large);
// Width in pixels of text in the large font or in the built-in font, at its own size.
int sys_text_width(const char *text, int large);

// Width in pixels of text drawn by sys_sizedtext at height.
int sys_sized_text_width(const char *text, int height);

struct FONT;

// Before sys_init: the height sized text will be drawn at. sys_init then also loads the
// rendering of the large font that suits it, so that large text is shrunk, which keeps it
// sharp, rather than stretched; without one, or when its file cannot be used, the large font
// is stretched.
void sys_request_text_size(int height);
// That rendering's file: "text56.dat" or "text112.dat", the smallest at least as high as
// requested, else the largest; null when the large font itself is high enough.
const char *sys_sized_font_file(void);
// The font sized text is drawn from (sys_init sets it; null: the large font).
void sys_set_sized_font(FONT *font);
// The renderings of the large font, by index. sys_init tries and loads every one before the
// library starts its threads (a trial runs in a child process, which is unsafe once they run)
// and keeps it here (null: its file is missing or unusable), so that a text size chosen later
// takes its rendering without touching a file.
int sys_rendering_count(void);
const char *sys_rendering_file(int index);
void sys_keep_rendering(int index, FONT *font);
// After sys_init, for a text size chosen since: the kept rendering that suits height; the
// large font itself when none is needed or that one was not loaded.
void sys_use_text_size(int height);

// The large font (or the rendering that sys_request_text_size chose) scaled so that a line is
// height pixels high. The anchor rule of sys_shadowtext, scaled: the top edge lies 12/h of the
// height above y (h the large font's own height), the shadow lies 4/h of it right and down.
// centred: x is the line's centre, else its left edge.
void sys_sizedtext(const char *text, int x, int y, int height, int centred, int r, int g, int b);

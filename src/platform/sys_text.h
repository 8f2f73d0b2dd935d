// Text at any size: the large font stretched to a height in pixels, with the shadow rule of
// sys_shadowtext scaled alike, and the measures that a layout needs. Over Allegro 4 in
// sys_text.cpp (hexplatform); tests link a double.
#pragma once

// Height in pixels of a line of the large font (large non-zero) or of the built-in font.
int sys_text_height(int large);
// Width in pixels of text in the large font or in the built-in font, at its own size.
int sys_text_width(const char *text, int large);

// The large font stretched so that a line is height pixels high. The anchor rule of
// sys_shadowtext, scaled: the top edge lies 12/h of the height above y (h the font's own
// height), the shadow lies 4/h of it right and down. centred: x is the line's centre, else its
// left edge.
void sys_sizedtext(const char *text, int x, int y, int height, int centred, int r, int g, int b);

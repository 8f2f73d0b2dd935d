// What of the sentence the frame shows: its end when it is wider than the window, so that the
// newest words stay in sight, and a mark in another colour when it can take no more words.
#pragma once

#include <string>

// The sentence is drawn in the built-in font, a fixed 8 pixels per character.
enum { SENTENCE_GLYPH_WIDTH = 8 };

struct sentence_view {
    std::string text; // what to draw
    int r, g, b;      // its colour
};

// sentence as drawn in width pixels (from the text's left edge to the window's right edge,
// shadow included), on its one line: a line end stands as " | ". A sentence that fits and is
// not full comes back as it is, in yellow; a longer one loses its start to a leading "..."; a
// full one ends with " [full]" in orange-red.
sentence_view sentence_on_screen(const char *sentence, int width, bool full);

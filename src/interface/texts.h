// The texts of the frame: the sentence, the word under the cursor, the completion, the copy
// task's phrase and the notes by the cursor; where each stands, so that none covers a label;
// and the rest zone they make.
//
// With the built-in layout (text_size 0) they stand where they always have: the sentence in the
// small font at the top left, the word under the cursor and the completion near the top in the
// large font at its own size. At a text size every text and every label is drawn that high (a
// label no higher than its hexagon allows, and no wider), and each frame is laid out around the
// labels:
//   - the band at the top holds the phrase and the sentence, wrapped within the window. The
//     sentence keeps its newest lines ("..." before them); the band takes a sixth of the window,
//     more when one line of the phrase and one of the sentence need it, never more than a third
//     nor so much that the label straight up, standing under it, would meet the labels up-left
//     and up-right (its text drawn smaller when even those lines would not fit);
//   - a label that would meet the band's text stands just below it;
//   - the word (under the cursor, else above it), the completion (under the band) and the notes
//     (above the cursor, one over the other) take the place nearest their own that meets no
//     label and no text placed before them, smaller when none is free at their height; a
//     completion or a note that finds no place is left out of the frame.
#pragma once

// --text-size: height in pixels of the texts and the labels; 0 keeps the built-in layout.
extern int text_size;
// The text size that suits the window: 30 pixels at 800 x 600, times the window scale (a
// twentieth of the height of a window at least 4:3 wide), so that the texts keep their share of
// the window as every other length does.
int text_size_for_window(void);
// The height labels are drawn at: the text size, no higher than 0.3 of the hexagon radius; at
// the built-in layout the large font's own.
int label_height(void);

// The pixels a text covers, its shadow included; right and bottom exclusive.
struct text_box {
    int left, top, right, bottom;
};
// text drawn with its anchor at (x, y), height pixels high (0: the large font at its own size),
// centred on x or starting at it, as the platform draws it.
text_box text_box_of(const char *text, int x, int y, int height, bool centred);

// ---- The frame's texts, in the frame's order ------------------------------------------------
// The grid pass, before it draws the labels: the places of the frame before are forgotten and,
// at a text size, the band is laid out from the sentence and the phrase as last drawn.
void plan_texts(void);
// A label centred on (x, y), height pixels high (as the large font's own, drawn so), narrowed
// to width (smaller when it is wider), below the band's text when it would meet it.
void draw_label(const char *text, int x, int y, int height, int width, int r, int g, int b);
// The copy task's line (the study gives its words and colour), above the sentence. Each frame
// forgets the line before the program may draw it again, so a frame without it has none.
void draw_phrase_line(const char *text, int r, int g, int b);
void forget_phrase_line(void);
void draw_sentence(void);
void draw_word(void);
void draw_completion(const char *word);
// A line above the cursor; each note of a frame stands over the one before.
void draw_cursor_note(const char *text, int r, int g, int b);

// Whether (x, y), window pixels, lies in the rest zone: on the rows of the sentence or the copy
// task's phrase or on the completion, as the latest frame drew them, with a margin; but never
// within the disc around the screen centre that reaches past the six neighbours of the current
// hexagon and their labels, so that a pointer steering towards any of them never rests.
bool on_texts(int x, int y);

// The texts of the frame: the sentence, the word under the cursor and the completion, placed by
// the window scale and, with a text size, drawn in the large font at that height with the
// sentence wrapped within the window. Also where they stand, for the rest zone.
#pragma once

// --text-size: height in pixels of the sentence, the word and the completion; 0 keeps the
// built-in layout (the sentence in the small font, the others in the large one at its own size).
extern int text_size;

// The copy task's line (the study gives its words and colour): at the window scale in the
// small font, or at the text size and wrapped, with the sentence below it. Each frame forgets
// the line before the program may draw it again, so a frame without it has none.
void draw_phrase_line(const char *text, int r, int g, int b);
void forget_phrase_line(void);
void draw_sentence(void);
void draw_word(void);
void draw_completion(const char *word);

// Whether (x, y), window pixels, lies on the sentence, the copy task's phrase or the
// completion as the latest frame drew them.
bool on_texts(int x, int y);

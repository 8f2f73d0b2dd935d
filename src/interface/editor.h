// Edit buffers: the word being written and the sentence of committed words.
// A change that would overflow a buffer (127 characters of word, 1023 of sentence) is refused
// and both buffers stay as they were.
#pragma once

#include <string>

enum { EDIT_WORD_CAPACITY = 128, EDIT_SENTENCE_CAPACITY = 1024 };

extern int word_ptr; // length of the current word

void edit_init(void);
void edit_add_string(const char *s);
void edit_space(void); // commits the word to the sentence
// Whether edit_space would take the word now; false when the sentence is full.
bool edit_space_fits(void);
void edit_backspace(void); // deletes a letter, or steps back into the previous word
const char *edit_get_word_buf(void);
const char *edit_get_sentence_buf(void);

// The text as it stands on screen: the sentence, then the word, with a space between them (the
// one place where the two are joined).
std::string edit_text(void);
// The same without leading and trailing spaces: the text the program hands on when it ends.
std::string edit_written_text(void);
// The word before the one being written, in small letters: the sentence's last word; "" when
// the sentence holds none.
const char *edit_previous_word(void);

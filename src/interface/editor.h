// Edit buffers: the word being written and the sentence of committed words.
// A change that would overflow a buffer (127 characters of word, 1023 of sentence) is refused
// and both buffers stay as they were.
//
// The word is what was written since the last space or line end: letters, and the digits and
// marks written with them ("hello,", "don't", "3.5"). The letters at its end are the prefix the
// model completes: a mark ends a word for the prediction. Enter ends a line of the sentence with
// '\n', which separates words as a space does.
#pragma once

#include <string>

enum { EDIT_WORD_CAPACITY = 128, EDIT_SENTENCE_CAPACITY = 1024 };

extern int word_ptr; // length of the current word
// Two spaces in a row after a word write ". ", as phone keyboards do; 0: the second space is a
// space of its own.
extern int double_space_stop_on;

void edit_init(void);
void edit_add_string(const char *s);
void edit_space(void); // commits the word to the sentence
// Whether edit_space would take the word now; false when the sentence is full.
bool edit_space_fits(void);
void edit_backspace(void); // deletes a character, or steps back into the previous word
// A digit or a mark, added to the word; a closing mark (. , ? ! : ; or ")") written just after
// the space that follows a word goes before that space: "hello " and "," read "hello, ".
void edit_add_mark(char mark);
// Enter: commits the word and ends the line; a space just after a word gives way to the line end.
void edit_enter(void);
const char *edit_get_word_buf(void);
const char *edit_get_sentence_buf(void);

// The text as it stands on screen: the sentence, then the word, with a space between them (the
// one place where the two are joined).
std::string edit_text(void);
// The same without spaces and line ends at either end: the text the program hands on.
std::string edit_written_text(void);
// The letters at the end of the word: what the model completes ("" after a mark or a digit).
const char *edit_model_prefix(void);
// The word before the prefix, in small letters: the run of letters before it, skipping the
// spaces, digits and marks between; "" at the start of the text and when a sentence ends between
// them (".", "?", "!" or a line end), as the context model's pairs never cross those.
const char *edit_previous_word(void);
// Whether a letter written now starts a sentence: the text holds nothing but spaces, or ends with
// a line end, or with ".", "?" or "!" (and closing quotes or brackets) and a space; opening
// quotes and brackets may follow.
bool edit_at_sentence_start(void);

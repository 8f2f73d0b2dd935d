// The case letters are written in: every letter a capital, as the labels have always shown
// them, or sentence case: small letters, a capital after the shift, and with auto-capitals the
// first letter of the text and of every sentence.
#pragma once

#include <string>

enum text_case_kind {
    TEXT_CASE_CAPITALS, // every letter a capital
    TEXT_CASE_SENTENCE, // small letters; capitals by the shift and the start of a sentence
};
extern int text_case; // a text_case_kind (TEXT_CASE_CAPITALS)
// With sentence case: the first letter of the text and of every sentence (after ".", "?" or "!"
// and a space, or after Enter) is a capital.
extern int auto_capitals_on;

enum shift_kind {
    SHIFT_OFF,
    SHIFT_ONCE,   // the next letter a capital
    SHIFT_LOCKED, // every letter a capital until the next shift
};
extern int shift_state; // a shift_kind, written by the selection

// The shift symbol: off, once, locked, off again.
void shift_press(void);
// Whether a letter written now is a capital.
bool next_letter_capital(void);
// letter (either case) as it is written now.
char letter_as_written(char letter);
// After a letter (or a take) was written: a shift for one letter is used up.
void letter_case_letter_written(void);

// word (small letters, the prefix typed included) in the case of the word being written,
// whose first typed letters are typed: those stay as typed; the rest are capitals when every
// letter is (capitals, the shift locked, or two or more capitals typed), else small, and with
// nothing typed the first letter is the next letter's case. What the word stage offers and a
// take writes.
std::string word_in_case(const char *word, const char *typed);

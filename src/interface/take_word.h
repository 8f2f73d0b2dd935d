// What the latest take added to the word: the word stage (interface/word_stage.h) writes the rest
// of a word and a space in one crossing, and the copy task records what that crossing wrote.
#pragma once

#include <string>

// The letters the take added to the word (capitals, as the labels write them; "" when the word
// was typed in full).
void note_taken(const std::string &rest);
const std::string &last_taken(void);

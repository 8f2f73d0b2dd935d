// The target phrases of a copy task: one per line of a text file, each one the interface can
// write.
#pragma once

#include "interface/editor.h"

#include <string>
#include <vector>

// The longest phrase: the sentence holds 1023 characters, a leading space and the finishing
// space among them.
enum { PHRASE_MAX_CHARACTERS = EDIT_SENTENCE_CAPACITY - 3 };
// The longest word: what the word being written holds.
enum { PHRASE_MAX_WORD = EDIT_WORD_CAPACITY - 1 };

// Reads path (as given, or the file of that name beside the executable when the working
// directory has none: the sample phrases are installed there), which must be a regular file.
// Lines are read as bytes: outer spaces, tabs and carriage returns are trimmed, blank lines
// skipped. A phrase holds only what the interface writes, in its case: ASCII letters, digits,
// the marks of the symbol table (interface/layout.h) and spaces, at most PHRASE_MAX_CHARACTERS
// of them and no word (what stands between spaces) longer than PHRASE_MAX_WORD; a line that
// breaks a rule is refused with
// "PATH:LINE: REASON". False with a one-line reason when the file cannot be read, holds a line
// that is refused, or holds no phrase. A refused line ends the reading, so a huge line is never
// held in memory.
bool phrase_file_read(const char *path, std::vector<std::string> *phrases, std::string *error);

// The phrases in a random order that seed repeats on every machine and library: Fisher-Yates
// from the last place down, place i (n - 1 to 1) swapped with a place j drawn from 0..i. Each
// draw takes outputs of std::mt19937 seeded with seed (a sequence the C++ standard fixes),
// draws again while an output is at or above the largest multiple of i + 1 below 2^32, and
// takes j = output mod (i + 1).
void phrase_file_shuffle(std::vector<std::string> *phrases, unsigned seed);

// The phrases of a session: with shuffle, in the order of phrase_file_shuffle; then the first
// count of them (count 0: all). False with a reason when count exceeds the phrases there are.
bool phrase_file_select(std::vector<std::string> *phrases, bool shuffle, unsigned seed, int count,
                        std::string *error);

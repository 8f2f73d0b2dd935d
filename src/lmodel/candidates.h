// The model's most probable completions of a word prefix, found exactly: a best-first search
// over the trie that weighs every word by the probabilities the model holds (the personal
// mixture included), so that the same model and prefix always give the same list.
#pragma once

#include "lmodel/ptrie.h"

enum { CANDIDATE_WORD_CAPACITY = 128 }; // a candidate holds at most 127 letters

struct word_candidate {
    char word[CANDIDATE_WORD_CAPACITY]; // small letters, the prefix included
    // P(word | prefix): the product of the probabilities from the prefix's node down to the
    // word's end.
    double prob;
};

// Writes the up to n most probable words that continue prefix (letters, either case) into out,
// most probable first; probabilities whose logarithms agree to nine decimals count as equal,
// and equal ones stand in alphabetical order. Only words longer than the
// prefix are offered (the prefix itself never), none longer than 127 letters. Returns how many
// were written: fewer than n when the model holds fewer, 0 when the prefix leaves the model.
int plmodel_best_completions(ptrie_node *root, const char *prefix, int n, word_candidate *out);

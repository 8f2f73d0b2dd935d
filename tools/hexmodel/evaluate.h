// How well the models predict a text, as the interface uses them: the bits per character of
// the 27 letter-and-end probabilities word by word, and how often the next word is among the
// most probable words before its first letter, after one and after two.
#pragma once

#include "lmodel/context_model.h"
#include "lmodel/ptrie.h"

enum { EVALUATION_PREFIXES = 3 }; // the next word after 0, 1 and 2 of its letters

extern const int evaluation_tops[3]; // the hits counted: in the top 1, 3 and 5

struct evaluation {
    long long words;      // of the text, read as running text
    long long unknown;    // words the trie does not hold: no bits, a miss at every prefix
    long long characters; // the letters and word ends of the other words
    double bits;          // their -log2 probabilities added up
    // Words with more than k letters, and how many of them were among the most probable
    // words by P(w | previous word, their first k letters).
    long long tried[EVALUATION_PREFIXES];
    long long hits[EVALUATION_PREFIXES][3];
};

// Reads filename as running text (lmodel/context_counts.h) and scores its words under root,
// with context when model is not null. 1, or 0 with errno set when the text cannot be read.
int evaluate_text(const char *filename, ptrie_node *root, const context_model *model,
                  evaluation *result);

// Construction of a context model (lmodel/context_model.h): word pairs counted from running
// text and from pair lists, pruned, and written as a context model file or as a pair list.
//
// Running text: every run of ASCII letters is a word, taken in small letters as the trie takes
// words, and each word with the word after it is a pair, except across the end of a sentence:
// '.', '!', '?' and a blank line (one of nothing but white space) leave the next word without a
// word before it, as the start of each file does. A run longer than 255 letters is no word and
// ends the sentence too. There are no skipped lines.
//
// Pair list: one pair a line, prev<TAB>next<TAB>count (words of ASCII letters in either case,
// a count of 0 to 2147483647); a line prev<TAB>*<TAB>count says that prev was followed count
// times by words the list leaves out (so that a pruned list keeps each word's total).
#pragma once

#include <cstdint>
#include <cstdio>

struct context_counts;

// Pruning of what is written: a pair counted fewer than min_pair_count times is left out, and
// so is every pair past the top_followers most counted followers of a word (ties by the
// follower's alphabetical order; 0 keeps all). What is left out still counts in the word's
// total, so its share goes to the back-off weight.
struct context_pruning {
    int min_pair_count;
    int top_followers;
};

struct context_summary {
    long long pairs;          // the pairs counted, those left out included
    long long distinct_pairs; // distinct (prev, next) pairs counted
    long long kept_pairs;     // distinct pairs written
    long long contexts;       // words written with followers
    long long words;          // words of the vocabulary written
    long long bytes;          // of the file written
};

context_counts *context_counts_create(void);
void context_counts_release(context_counts *counts);

// ---- Reading running text ----

// Called for every word of a running text, in order, with the word before it in its sentence
// (null at the start of one); both in small letters.
typedef void context_text_word(const char *word, const char *previous, void *context);
// Reads filename as running text; 1, or 0 with errno set when it cannot be read.
int context_read_text(const char *filename, context_text_word *each_word, void *context);

// ---- Counting ----

// Adds the pairs of a running text; 1, or 0 with errno set when it cannot be read. *pairs (may
// be null) receives the pairs added.
int context_counts_add_text(context_counts *counts, const char *filename, long long *pairs);
// Adds count pairs of previous followed by next (words of letters, either case, at most 255
// letters), or count pairs left out after previous when next is "*". 0, changing nothing, when
// a word is not such a word.
int context_counts_add_pair(context_counts *counts, const char *previous, const char *next,
                            int count);
// One line of a pair list without its line end: null when well-formed, with *previous and *next
// pointing into line (whose tabs are overwritten by the words' ends) and *count set; otherwise
// what is wrong with it.
const char *context_pair_line_error(char *line, const char **previous, const char **next,
                                    int *count);

// ---- Writing ----

// The discounts D1, D2, D3 (for counts of 1, 2, and 3 or more) estimated from n1..n4, the
// numbers of distinct pairs counted exactly 1 to 4 times: with Y = n1 / (n1 + 2 n2),
// Dk = k - (k + 1) Y n(k+1) / nk, each within 0..k. Where some of n1..n4 are 0 (a small text,
// or a list pruned before) it is one discount for all, Y, or 0.5 without n1 and n2.
void context_counts_discounts(const context_counts *counts, double discounts[3]);
// Writes the context model file (context_model.h) of the pairs that pruning keeps, with the
// discounts given (each rounded to millionths), to file. Null on success (write errors show on
// the stream), otherwise why nothing usable was written: no pair kept, or a word's total past
// the 32-bit limit. *summary (may be null) says what was written.
const char *context_counts_write(const context_counts *counts, context_pruning pruning,
                                 const double discounts[3], FILE *file, context_summary *summary);
// Writes the pairs that pruning keeps as a pair list: the words in alphabetical order, each
// with its followers, the most counted first (ties alphabetical), then prev<TAB>*<TAB>count for
// what pruning left out. Building from this list with the same or a stronger pruning writes the
// same model file as building from the counts themselves. Null or why, as above.
const char *context_counts_write_list(const context_counts *counts, context_pruning pruning,
                                      FILE *file, context_summary *summary);

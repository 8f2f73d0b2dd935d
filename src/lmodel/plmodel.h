// Queries over a normalised model and model construction from a text corpus.
#pragma once

#include "lmodel/hashtable.h"
#include "lmodel/ptrie.h"

enum { PLMODEL_WORD_CAPACITY = 50 };  // a sampled word holds at most 49 characters

struct word_entry {
    char *word;   // owned by the entry
    double prob;  // sampled frequency of the word
};

ptrie_node *plmodel_walk_tree(ptrie_node *node, char ch);
double plmodel_most_probable(ptrie_node *root, const char *prefix, char *out);
// Completion table of samples random completions of prefix, keyed by word_id, sorted so that
// occupied slots come first, most frequent first; null when the prefix leaves the model.
hashtable *plmodel_monte_carlo(ptrie_node *root, const char *prefix, int samples);
void plmodel_random_walk(ptrie_node *node, char *out);
word_entry *create_word_data(const char *word, double prob);
int word_entry_comparator(const void *a, const void *b);
// Releases a completion table with its entries and their words. Null is allowed.
void plmodel_release_completions(hashtable *table);

// Adds the words of a corpus file (after skipping its first 349 lines) to root, or to a new
// root when root is null.
ptrie_node *plmodel_analyse_file(const char *filename, ptrie_node *root);

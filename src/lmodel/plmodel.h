// Queries over a normalised model and model construction from a text corpus.
#pragma once

#include "lmodel/hashtable.h"
#include "lmodel/ptrie.h"

enum { PLMODEL_WORD_CAPACITY = 50 }; // a sampled word holds at most 49 characters

struct word_entry {
    char *word;  // owned by the entry
    double prob; // sampled frequency of the word
};

// ---- Queries ----

ptrie_node *plmodel_walk_tree(ptrie_node *node, char ch);
// Greedy completion of prefix into out, which holds PLMODEL_WORD_CAPACITY characters; returns
// its natural log probability. A prefix that leaves the model gives its known part and 0.0, as
// does a prefix longer than 49 characters (its first 49). The completed word is cut at 49
// characters (the log probability then covers the steps taken), and a node with no positive
// probability ends it with -infinity.
double plmodel_most_probable(ptrie_node *root, const char *prefix, char *out);
// Completion table of samples random completions of prefix, keyed by word_id, sorted so that
// occupied slots come first, most frequent first, ties by key; null when the prefix leaves the
// model. A word is cut at 49 characters, its walk still goes on to the word's end, which gives
// the key. A node where no slot can be drawn ("Bad tree element") ends the sample there.
hashtable *plmodel_monte_carlo(ptrie_node *root, const char *prefix, int samples);
// One random word continuing node, in small letters, into out (PLMODEL_WORD_CAPACITY
// characters); it ends at 49 letters, at a failed draw, or at a drawn letter with no child.
void plmodel_random_walk(ptrie_node *node, char *out);
// An entry and a copy of word in one heap block: free(entry) releases both.
word_entry *create_word_data(const char *word, double prob);
// Slots of a completion table: occupied before empty, higher prob first, then lower key.
int word_entry_comparator(const void *a, const void *b);
// Releases a completion table with its entries and their words. Null is allowed.
void plmodel_release_completions(hashtable *table);

// ---- Model construction ----

enum { PLMODEL_SKIPPED_LINES = 349 }; // the head of a corpus that plmodel_analyse_file skips

// Adds the words of a corpus file (after skipping its first 349 lines) to root, or to a new
// root when root is null. The result is the root passed in when the file cannot be read or
// ends before its 350th line.
ptrie_node *plmodel_analyse_file(const char *filename, ptrie_node *root);

enum plmodel_corpus_result {
    PLMODEL_CORPUS_ADDED,      // the lines after the skipped ones were read
    PLMODEL_CORPUS_UNREADABLE, // cannot be opened or read; errno says why
    PLMODEL_CORPUS_TOO_SHORT,  // ended within its skipped lines; nothing added
};
// Reports the bytes of the corpus read so far, about every few megabytes.
typedef void plmodel_progress(long long bytes_read, void *context);
// plmodel_analyse_file with skip_lines in place of 349: lines are read in pieces of at most
// 1023 characters, each piece counting as a line. *root is created when null and words are
// added; *words (may be null) receives the word occurrences added. progress may be null.
plmodel_corpus_result plmodel_analyse_corpus(const char *filename, ptrie_node **root,
                                             int skip_lines, long long *words,
                                             plmodel_progress *progress, void *context);

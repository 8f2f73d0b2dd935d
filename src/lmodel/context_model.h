// Context across words: counts of word pairs (a word and the word after it) beside the trie,
// so that the next word is predicted from the one before it. A model is read from its file and
// bound to the trie it serves; its probabilities interpolate the discounted pair counts with the
// trie's own word probabilities (interpolated absolute discounting, the trie as the lower order):
//
//   P(w | v) = max(c(v, w) - D(c(v, w)), 0) / c(v)  +  b(v) * P_trie(w)
//
// c(v, w) counts v followed by w in the text the model was built from, c(v) every pair v
// starts there (the pairs pruned from the file included), D the discount of a count (D1, D2 and
// D3 for counts of 1, 2 and 3 or more), and b(v) = 1 - the sum of the discounted shares kept,
// so that P(. | v) sums to 1. P_trie(w) is the product of the trie's probabilities along w's
// path, its end included: whatever the trie's nodes hold (a personal mixture included). With no
// previous word, a previous word the model does not know or no model, P(w) is P_trie(w): the
// queries then give exactly what the trie alone gives.
//
// Words are compared in small letters: "The" and "the" are one word, as in the trie.
//
// File (context.mc): little-endian integers, no padding.
//   bytes 0..7   "hexctx", a 0 byte, the version 1
//   int32        V, the words of the vocabulary
//   int32        L, their letters together
//   int32        C, the words that have followers (contexts)
//   int32        P, the pairs (followers of all contexts together)
//   int32 x 3    D1, D2, D3 in millionths: 0..1000000, 0..2000000, 0..3000000
//   V words      a length byte (1..255) and that many small letters a..z, in strictly
//                ascending byte order
//   C contexts   int32 word (an index into the vocabulary, strictly ascending), int32 c(v) > 0,
//                int32 F >= 1 followers, then F followers: int32 word (strictly ascending),
//                int32 count >= 1; the counts of a context sum to at most its c(v)
// so the file holds exactly 36 + V + L + 12 C + 8 P bytes.
#pragma once

#include "lmodel/hashtable.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"

#include <cstdint>

enum {
    CONTEXT_WORD_LETTERS = 255, // the longest word a context model holds
    CONTEXT_FILE_VERSION = 1,
};

struct context_model;

struct context_follower {
    const char *word; // small letters
    int32_t word_id;  // of the word's node in the trie the model is bound to
    double prob;      // its discounted share of the previous word's pairs
};

// A pair the user wrote: the word that followed, and how often.
struct context_user_pair {
    const char *word;
    int count;
};

struct context_candidate {
    char word[PLMODEL_WORD_CAPACITY]; // the prefix as typed, then small letters; cut at 49
    double prob;                      // P(word | previous word, prefix)
};

// ---- Reading ----

// Reads a context model file and binds it to root, a trie as read from its model file (before a
// personal model adds words to it): a follower that is no word of root is left out and its share
// joins the back-off weight. Null when the file is not a regular file, cannot be opened or is not
// well-formed (the layout above; sizes are checked against the file's length before anything is
// allocated); context_model_read_error() then says why, with a byte offset.
context_model *context_model_read(const char *filename, const ptrie_node *root);
// Why the latest context_model_read returned null; "" after a success.
const char *context_model_read_error(void);
// context_model_read at start-up: a file that is missing or refused is said once on stderr,
// "hex: context model FILE ignored, words are predicted without the previous word: REASON",
// and the result is null, which every query takes as no context.
context_model *context_model_load(const char *filename, const ptrie_node *root);
void context_model_release(context_model *model); // null is allowed

// Mixes the pairs a user wrote after previous into its context, as the personal model mixes the
// user's words into the trie: with the user's pairs given (the words that followed previous and
// how often; words the trie cannot write are left out) and share s,
//   P(w | previous) = (1 - s) P_model(w | previous) + s count(w) / (the counts together),
// which is again followers and a back-off: each follower's share is (1 - s) times the file's
// plus s times its part of the user's pairs, the back-off (1 - s) times the file's. No pairs,
// or s 0, give the file's context back. Pointers that context_followers gave are valid only
// until the next call.
void context_model_mix_user(context_model *model, const ptrie_node *root, const char *previous,
                            const context_user_pair *pairs, int n, double share);

// The words that have followers in the bound model, and their followers together.
long context_model_contexts(const context_model *model);
long context_model_pairs(const context_model *model);

// ---- Queries ----
// previous: the word before the one being written, in either case; null or "" for none (the
// start of a text or of a sentence). prefix: the letters of the word typed so far. model may be
// null. The trie root must be the one the model is bound to, normalised.

// The probabilities of the next character (a..z, then the end of the word) given the previous
// word and the prefix: the sums of P(w | previous) over the words below each child of the
// prefix's node and of the prefix itself as a word, normalised to 1. Without context, or when
// no follower starts with the prefix, exactly the node's own probs. Returns the prefix's node,
// or null, leaving probs27 as it was, when the prefix leaves the trie.
ptrie_node *context_letter_probs(ptrie_node *root, const context_model *model, const char *previous,
                                 const char *prefix, double *probs27);
// A completion table as plmodel_monte_carlo makes it (sorted, keyed by word id, released with
// plmodel_release_completions), of samples completions drawn from P(w | previous, prefix).
// Without context, or when no follower starts with the prefix, it is plmodel_monte_carlo's own
// table with the same draws. With context each sample takes one draw of rand() to choose between
// the followers (in their shares) and a walk of the trie; the walks are plmodel_monte_carlo's.
// Null when the prefix leaves the trie.
hashtable *context_monte_carlo(ptrie_node *root, const context_model *model, const char *previous,
                               const char *prefix, int samples);
// The followers of previous that start with prefix (in small letters), in alphabetical order,
// and the back-off weight of previous, so that for every word w of the trie
//   P(w | previous) = (w's prob among these followers, 0 when it is not one) + *backoff *
//   P_trie(w).
// Returns their number and points *first at the first of them (valid while the model lives);
// 0, *first null and *backoff 1 without context.
int context_followers(const context_model *model, const char *previous, const char *prefix,
                      const context_follower **first, double *backoff);
// P(word | previous), 0 for a word the trie does not hold.
double context_word_probability(ptrie_node *root, const context_model *model, const char *previous,
                                const char *word);
// The n most probable words that start with prefix, by P(w | previous, prefix), exactly: a
// best-first search of the trie merged with the followers. Higher probability first, then
// alphabetical order (in small letters). Words longer than 49 letters are left out. Returns how
// many were written to out (n at most; fewer when the prefix has fewer words, 0 when it leaves
// the trie).
int context_top_words(ptrie_node *root, const context_model *model, const char *previous,
                      const char *prefix, int n, context_candidate *out);

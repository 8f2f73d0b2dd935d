// Personal model: the words a user writes, counted on top of the default model while writing
// and kept across sessions in a model file of their own, which holds the user's counts alone.
//
// A word is counted as ptrie_insert counts it: once along its path and once at its end, in
// small letters. Only words of the letters a..z (either case) are learned. A word the model
// knows (one that ends at a node with a positive end count) counts at every commit. A word it
// does not know counts only once it stands twice in the text written this session, and then
// counts both times, so that a single typo never enters and a word written twice weighs two.
// A commit taken back (a backspace that steps into the word) is uncounted the same way.
#pragma once

#include "lmodel/ptrie.h"

struct learner; // the personal counts, the file they live in, the words of this session

// ---- Session ----

// Starts learning into model, which must not be normalised yet (the caller normalises it
// afterwards). When filename exists and reads as a model, each of its words is added with its
// end count along its path in model (nodes are created as needed). A file that cannot be read
// as a model is reported on stderr in one line and ignored; it is never written. Word ids of
// words new to model continue above the largest id in model. Never null.
learner *learner_open(const char *filename, ptrie_node *model);
// One word committed to the text: counted in the model and in the personal counts as the
// rules above say, and the model's probabilities renormalised on the word's path at once.
void learner_commit(learner *learning, const char *word);
// One earlier commit of word taken back: undoes what that commit counted. Nodes left with no
// count are released (from the model only where learning created them).
void learner_withdraw(learner *learning, const char *word);
// Writes the personal counts to the file when they changed in this session (see
// learner_write_model). Returns 1 when the file is up to date or was not to be written (it was
// damaged at start; a message then says the session's words were not kept), 0 when writing
// failed: the message names the reason and the old file stays as it was.
int learner_save(learner *learning);
// Releases the personal counts and the session's words; the model keeps what it learned.
void learner_close(learner *learning);
// The personal counts: a trie of the user's words alone, as learner_save would write it.
const ptrie_node *learner_counts(const learner *learning);

// ---- Model files ----

// Adds every word of from (a node with a positive end count n) n times along its path in into,
// as ptrie_insert_count does; words new to into get ids above every id in into (uniq_id is
// raised to match). Returns 1, or 0 when a word would pass the 32-bit limit of a count: that
// word is left out.
int learner_add_words(ptrie_node *into, const ptrie_node *from);
// Writes root to filename through a temporary file in the same directory, flushed to the disk
// and renamed over filename, so that filename is always either the old file or the whole new
// one. The permissions of the file replaced are kept; a new file gets those of a plain creation.
// Returns 1, or 0 with errno set when anything failed; the old file is then untouched and the
// temporary file removed.
int learner_write_model(ptrie_node *root, const char *filename);

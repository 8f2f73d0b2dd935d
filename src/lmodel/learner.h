// Personal model: the words a user writes, counted on top of the default model while writing
// and kept across sessions in a model file of their own, which holds the user's counts alone.
//
// A word is counted as ptrie_insert counts it: once along its path and once at its end, in
// small letters. Only words of the letters a..z (either case) are learned. A word the model
// knows (one that ends at a node with a positive end count) counts at every commit. A word it
// does not know counts only once it stands twice in the text written this session, and then
// counts both times, so that a single typo never enters and a word written twice weighs two.
// A commit taken back (a backspace that steps into the word) is uncounted the same way.
//
// The model's counts hold the default counts plus the user's. Its probabilities, at every node
// the user's words pass through, are a mixture of the default model and the user's own counts
// there (see learner_mixture); every other node keeps exactly the default probabilities.
//
// The file is saved after every commit and every withdrawal, on the learner's own thread, so
// that the caller (the interface's tick) never waits for the disk or for another session. Saving
// tries the lock (an empty FILE.lock beside the file, or beside a link's target; left in place)
// without waiting; while another program holds it the save waits and is tried again, every
// learner_lock_quick_retry_ms at first (another session's save takes a moment) and, once it has
// waited learner_wait_told_ms, every learner_lock_retry_ms, said once on stderr and by
// learner_waiting. Under the lock it adds this session's changes since its last save to what
// the file holds and writes the result through a temporary file renamed over FILE: two sessions
// learning into one file keep both sessions' words. What the file holds is kept in memory after
// each save and read again only when the file is no longer the one this session wrote (another
// session wrote it since). A symbolic link is followed and its target replaced.
#pragma once

#include "lmodel/ptrie.h"

struct learner; // the personal counts, the file they live in, the words of this session

// At a node where the user's words pass n times, with default probabilities p_default and the
// user's own p_personal = (the user's counts there) / n:
//   p = (1 - s) p_default + s p_personal,  s = weight * n / (n + half_count),
// and s = 1 where the default model has no count at all (a word only the user writes). A weight
// of 0 turns the mixture off: probabilities are then the model's counts over their sum, the
// user's counts simply added to the default ones.
struct learner_mixture {
    double weight;     // 0..1: the share the user's counts reach where the user wrote much
    double half_count; // > 0: the count n at which a node's share is half the weight
};
extern const learner_mixture learner_default_mixture;

// ---- Session ----

// Starts learning into model, which must not be normalised yet (the caller normalises it
// afterwards, and from then on ptrie_normalize of model gives the mixture). When filename
// exists and reads as a model, each of its words is added with its end count along its path in
// model (nodes are created as needed). A file that cannot be read as a model (or is not a
// regular file) is reported on stderr in one line and ignored; it is never written. When the
// file's directory cannot take a new file, that is reported at once; saving is tried again
// after every word. Word ids of words new to model continue above the largest id in model;
// once the ids run out (a largest id of INT32_MAX) new words are not learned, with a message.
// A null filename learns for the session alone and keeps nothing. Never null.
learner *learner_open(const char *filename, ptrie_node *model);
// Changes the mixture; the probabilities of every node the user's words pass through follow at
// once (model must be normalised by then).
void learner_set_mixture(learner *learning, learner_mixture mixture);
// One word committed to the text: counted in the model and in the personal counts as the
// rules above say, the probabilities on the word's path updated at once; the file is saved as
// learner_saves_in_background says.
void learner_commit(learner *learning, const char *word);
// One earlier commit of word taken back: undoes what that commit counted. Nodes left with no
// count are released (from the model only where learning created them). The file is saved as
// learner_commit saves it.
void learner_withdraw(learner *learning, const char *word);
// The save at the end of a session, on the caller's thread: saves what is not saved yet and
// reports on stderr what was not kept. It waits at most learner_final_wait_ms for a save under
// way and for a lock another program holds. Returns 1 when every word of the session is in the
// file (or nothing was to be kept: no file name, nothing learned), 0 when some were not kept:
// the file could not be read at start (it is left as it is), the lock stayed held, or writing
// failed (the message names the reason; the old file stays as it was, or no file is made where
// there was none). Afterwards the background saving waits for the next change.
int learner_save(learner *learning);
// 1 when words learned in this session are not in the file at this moment because saving
// failed: the latest save failed or waits for the lock, or the file was damaged at start and is
// not written. A save that is merely under way is not a failure. 0 otherwise.
int learner_failed(const learner *learning);
// 1 while the words of this session have waited learner_wait_told_ms or longer to be saved
// because another program holds the lock; callers may show it. 0 otherwise.
int learner_waiting(const learner *learning);
// Waits until the background saving has tried every change made so far: saved it, failed, or
// found the lock held. For callers that read the file next (tests, tools). Returns
// !learner_failed.
int learner_settle(learner *learning);
// Stops the saving thread (after the save under way), releases the personal counts and the
// session's words; the model keeps what it learned, with the probabilities it has. Changes not
// saved by then are not kept. Call it before the model is released: it detaches from the model.
void learner_close(learner *learning);
// The personal counts this session mixes in: what the file held at start with this session's
// changes (words other sessions saved meanwhile are in the file, not here).
const ptrie_node *learner_counts(const learner *learning);

// Where the saves after each word run: on the learner's own thread (1, the default: the caller
// never waits for the disk), or on the caller's thread within learner_commit and
// learner_withdraw (0: for callers with nothing to do meanwhile; a held lock is then tried again
// at the next word). Set it before learner_open.
extern int learner_saves_in_background;

enum {
    learner_lock_quick_retry_ms = 20, // between tries while the lock has been held a moment
    learner_wait_told_ms = 500,       // held this long, the wait is told and shown
    learner_lock_retry_ms = 250,      // between tries after that
    learner_final_wait_ms = 500, // the most learner_save waits for a save under way or the lock
};

// ---- Model files ----

// Adds every word of from (a node with a positive end count n) n times along its path in into,
// as ptrie_insert_count does; words new to into get ids above every id in into (uniq_id is
// raised to match, never past INT32_MAX). Returns 1, or 0 when a word would pass the 32-bit
// limit of a count or find no id left: that word is left out.
int learner_add_words(ptrie_node *into, const ptrie_node *from);
// Writes root to filename through a temporary file (filename.partial-XXXXXX) in the same
// directory, flushed to the disk and renamed over filename, so that filename is always either
// the old file or the whole new one. A symbolic link at filename is followed: its final target
// is replaced and the link stays. The permissions of the file replaced are kept; a new file
// gets those of a plain creation. Returns 1, or 0 with errno set when anything failed; the old
// file is then untouched and the temporary file removed.
int learner_write_model(ptrie_node *root, const char *filename);

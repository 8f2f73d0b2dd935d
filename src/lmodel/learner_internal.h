// What the learner's two files share: learner.cpp counts the words on the caller's thread,
// learner_file.cpp keeps them in the file on the learner's own saving thread. Only they include
// it.
#pragma once

#include "lmodel/learner.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unordered_map>

// How a word stands in this session's text.
struct word_state {
    int standing = 0;          // commits not taken back
    bool known_before = false; // the model knew the word at its first standing commit
};

// The file as this session last read or wrote it: its words, and what identifies that very file
// (a save renames a new file over it, so another session's save changes at least the inode).
struct file_image {
    ptrie_node *words = nullptr; // null: not known; the next save reads the file
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified = {};
};

struct learner {
    // ---- Set by learner_open, then only read ----
    std::string filename; // as given; empty when nothing is kept
    std::string target;   // the file saving replaces: filename with its links followed
    bool writable = true; // false when the file was there but could not be read as a model

    // ---- The caller's thread alone ----
    ptrie_node *model = nullptr;    // the default model with what was learned, normalised
    ptrie_node *personal = nullptr; // the user's counts alone
    int32_t personal_ids = 1;       // the next word id in personal
    learner_mixture mixture = learner_default_mixture;
    bool ids_reported = false;
    std::unordered_map<std::string, word_state> session; // by the word in small letters

    // ---- Shared with the saving thread, under guard ----
    mutable std::mutex guard;
    std::condition_variable wake;  // a change to save, or the end
    std::condition_variable tried; // an attempt finished
    // This session's changes not yet in the file, by word: what the next save adds.
    std::map<std::string, int> unsaved;
    long changes = 0;        // changes made so far
    long attempted = 0;      // changes that the latest finished attempt covered
    bool pending = false;    // a change that no attempt has covered yet
    bool retrying = false;   // the lock was held: try again soon
    bool stopping = false;   // learner_close: the thread ends
    bool failing = false;    // the latest save failed (reported once until a save succeeds)
    bool locked_out = false; // the latest save found the lock held
    std::chrono::steady_clock::time_point locked_out_since;
    bool waiting = false; // locked out for learner_wait_told_ms: told once, shown
    bool in_background = learner_saves_in_background != 0;
    bool saver_started = false;
    std::thread saver;

    // ---- Whoever holds attempt: the saving thread, or learner_save ----
    std::timed_mutex attempt;
    file_image image;
};

// ---- learner_file.cpp ----

// The file's words when learning starts, and what identifies the file (stat before the read, so
// that a file replaced meanwhile is read again at the first save). Null, with a message on
// stderr and writable false, for a file that does not read as a model; null and nothing said
// when there is none.
ptrie_node *learner_read_file(learner *learning);
// After a word: the changes not in the file yet are saved, by the saving thread (which is
// started at the first) or at once on the caller's thread (learner_saves_in_background 0).
void learner_save_soon(learner *learning);
// Whether a temporary file can be made beside target, as a save makes one; else the reason.
bool learner_directory_takes_files(const std::string &target, std::string *reason);
// The file that a path names once its symbolic links are followed (the last one may dangle:
// that is the file to create). False with errno ELOOP for a loop.
bool learner_follow_links(const std::string &path, std::string *target);
// Ends the saving thread after the attempt under way.
void learner_stop_saving(learner *learning);

// ---- learner.cpp ----

// Counts count occurrences of word (small letters) in a trie of the user's counts, whose word
// ids come from *next_id: ids 1, 2, ... unique within the trie, numbered afresh should they run
// out. False, and nothing changed, when a count would pass the 32-bit limit.
bool learner_count_in(ptrie_node *root, const std::string &word, int count, int32_t *next_id);
// Takes count occurrences of word off its path (never below 0); nodes left with no count and
// no child are released.
void learner_uncount(ptrie_node *root, const std::string &word, int count);
// Word ids 1, 2, ... in pre-order: unique and positive, as the model reader demands.
void learner_number_words(ptrie_node *node, int32_t *next);

// The user's own word pairs: the word written after each word, learned as the personal model
// learns words and mixed into the context model (lmodel/context_model.h), so that a pair the
// user writes weighs as the user's words do. The pairs are counted by a personal model of their
// own (lmodel/learner.h, with its rules: a pair new to it counts from its second use, a commit
// taken back is uncounted, the file saved after every change on the learner's thread, locked,
// and merged with what other sessions saved) over a trie whose words spell the pairs: each
// letter of the first word as two of a..f, then "zz", then the second word alike.
#pragma once

#include <string>
#include <vector>

struct pair_learner;
struct context_model;
struct ptrie_node;

// Starts learning the pairs in filename (null: for the session alone) and mixes those it holds
// into context (which may be null: the pairs are then only counted and kept), whose words are
// those of words_root. Never null.
pair_learner *pair_learner_open(const char *filename, context_model *context,
                                const ptrie_node *words_root);
// word was committed after previous (the sentence's last word before it; "" for none: nothing is
// counted), and taken back. Words in either case; only words of letters count.
void pair_learner_commit(pair_learner *pairs, const char *previous, const char *word);
void pair_learner_withdraw(pair_learner *pairs, const char *previous, const char *word);
// The save at the end and the states of learner.h's learner_save, learner_failed and
// learner_waiting, for the pairs' file.
int pair_learner_save(pair_learner *pairs);
int pair_learner_failed(const pair_learner *pairs);
int pair_learner_waiting(const pair_learner *pairs);
// Stops the pairs' saving (learner.h's learner_close) and releases their trie and the learner.
// The context model keeps what was mixed in. Null is allowed.
void pair_learner_close(pair_learner *pairs);

// The pairs' key in the trie of pairs ("" when a word holds anything but letters), and the
// pairs after previous that the counts hold, as the mixture takes them.
std::string pair_learner_key(const char *previous, const char *word);
struct pair_count_of {
    std::string word;
    int count;
};
std::vector<pair_count_of> pair_learner_followers(const pair_learner *pairs, const char *previous);

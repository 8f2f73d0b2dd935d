/*
 * Turns a word pair into one spelled key, lets a learner count that key like a word, and carries
 * the resulting counts into the context model. A commit or withdrawal builds the key, changes its
 * count, then gathers the previous word's followers from the learner's trie and hands them over
 * afresh. Opening makes the same hand-over for the previous words the counts already hold. Mixing
 * reads the counts, so it has to come after the change.
 */
#include "lmodel/pair_learner.h"

#include "lmodel/context_model.h"
#include "lmodel/learner.h"
#include "lmodel/ptrie.h"

#include <map>

struct pair_learner {
    // Owned here and handed to counting at opening, so it has to outlive that learner.
    ptrie_node *trie;
    learner *counting;
    // The caller's, and may be null. When set, it is used again at later commits and withdrawals,
    // together with words, so both must still exist then.
    context_model *context;
    const ptrie_node *words;
};

namespace {

const char separator[] = "zz"; // never two letters of a spelled letter, which stop at 'f'

// Each letter as two of a..f: 26 letters in 36 pairs.
bool spell(const char *word, std::string *out) {
    // An empty word fails, which is why "" as the previous word yields no key and counts nothing.
    if (!*word)
        return false;
    for (const char *c = word; *c; c++) {
        if (!ptrie_isletter(*c))
            return false;
        // Code 25 becomes "eb" (25 / 6 = 4, 25 % 6 = 1), and decoding gives 4 * 6 + 1 = 25 again.
        int code = ptrie_code(*c);
        out->push_back((char)('a' + code / 6));
        out->push_back((char)('a' + code % 6));
    }
    return true;
}

// The words below node, spelled, with their counts: the second words of a previous word's pairs.
void followers_below(const ptrie_node *node, const std::string &spelled,
                     std::vector<pair_count_of> *out) {
    // The slot after the letters holds the count of a word ending at this node. An odd length
    // would leave half a letter, which cannot be decoded.
    if (ptrie_count(node, node->alphabet_size) > 0 && spelled.size() % 2 == 0) {
        std::string word;
        for (size_t i = 0; i < spelled.size(); i += 2)
            word.push_back(ptrie_uncode((spelled[i] - 'a') * 6 + (spelled[i + 1] - 'a')));
        out->push_back({word, ptrie_count(node, node->alphabet_size)});
    }
    for (int slot = 0; slot < node->alphabet_size; slot++)
        if (ptrie_child(node, slot))
            followers_below(ptrie_child(node, slot), spelled + ptrie_uncode(slot), out);
}

// The context of previous again, with the user's pairs after it weighed as the user's words are
// in the trie: a share of weight * n / (n + half_count) for n pairs.
void mix(pair_learner *pairs, const char *previous) {
    if (!pairs->context)
        return;
    std::vector<pair_count_of> followers = pair_learner_followers(pairs, previous);
    std::vector<context_user_pair> given;
    long long n = 0;
    for (const pair_count_of &f : followers) {
        // The entries point into the strings of followers, which must stay unchanged until the
        // call below returns.
        given.push_back({f.word.c_str(), f.count});
        n += f.count;
    }
    const learner_mixture &m = learner_default_mixture;
    // With n equal to half_count the share is half of weight, and it nears weight as n grows.
    // Without pairs it is 0 and the call is still made, so withdrawing the last pair reaches the
    // context too.
    double share = n > 0 ? m.weight * (double)n / ((double)n + m.half_count) : 0.0;
    context_model_mix_user(pairs->context, pairs->words, previous, given.data(), (int)given.size(),
                           share);
}

// Every previous word the counts hold, in small letters.
void previous_words(const ptrie_node *node, const std::string &spelled,
                    std::vector<std::string> *out) {
    // The walk ends at the separator, so a previous word is listed once however many words follow
    // it.
    if (spelled.size() >= 2 && spelled.compare(spelled.size() - 2, 2, separator) == 0 &&
        spelled.size() % 2 == 0) {
        std::string word;
        for (size_t i = 0; i + 2 < spelled.size(); i += 2)
            word.push_back(ptrie_uncode((spelled[i] - 'a') * 6 + (spelled[i + 1] - 'a')));
        out->push_back(word);
        return;
    }
    for (int slot = 0; slot < node->alphabet_size; slot++)
        if (ptrie_child(node, slot))
            previous_words(ptrie_child(node, slot), spelled + ptrie_uncode(slot), out);
}

} // namespace

// A word of the one code 7 followed by one of code 25 gives "bbzzeb". If either word fails to
// spell, the part already built is dropped.
std::string pair_learner_key(const char *previous, const char *word) {
    std::string key;
    if (!spell(previous, &key))
        return "";
    key += separator;
    return spell(word, &key) ? key : "";
}

// Walks down the spelled previous word and the separator, then collects below that node from an
// empty spelling, so that the second word alone is decoded. A missing child on the way means no
// pairs: the list is empty.
std::vector<pair_count_of> pair_learner_followers(const pair_learner *pairs, const char *previous) {
    std::vector<pair_count_of> out;
    std::string spelled;
    if (!spell(previous, &spelled))
        return out;
    spelled += separator;
    const ptrie_node *node = learner_counts(pairs->counting);
    for (char c : spelled) {
        node = ptrie_child(node, ptrie_code(c));
        if (!node)
            return out;
    }
    followers_below(node, "", &out);
    return out;
}

pair_learner *pair_learner_open(const char *filename, context_model *context,
                                const ptrie_node *words_root) {
    auto *pairs = new pair_learner;
    pairs->trie = ptrie_create(PTRIE_ALPHABET);
    pairs->counting = learner_open(filename, pairs->trie);
    ptrie_normalize(pairs->trie);
    pairs->context = context;
    pairs->words = words_root;
    std::vector<std::string> previous;
    previous_words(learner_counts(pairs->counting), "", &previous);
    for (const std::string &word : previous)
        mix(pairs, word.c_str());
    return pairs;
}

void pair_learner_commit(pair_learner *pairs, const char *previous, const char *word) {
    std::string key = pair_learner_key(previous, word);
    if (key.empty())
        return;
    learner_commit(pairs->counting, key.c_str());
    mix(pairs, previous);
}

void pair_learner_withdraw(pair_learner *pairs, const char *previous, const char *word) {
    std::string key = pair_learner_key(previous, word);
    if (key.empty())
        return;
    learner_withdraw(pairs->counting, key.c_str());
    mix(pairs, previous);
}

int pair_learner_save(pair_learner *pairs) {
    return learner_save(pairs->counting);
}

void pair_learner_close(pair_learner *pairs) {
    if (!pairs)
        return;
    // The learner goes first, as it was opened over the trie released next.
    learner_close(pairs->counting);
    prune_sub_tree(pairs->trie);
    delete pairs;
}

int pair_learner_failed(const pair_learner *pairs) {
    return learner_failed(pairs->counting);
}

int pair_learner_waiting(const pair_learner *pairs) {
    return learner_waiting(pairs->counting);
}

/*
 * Counts the words a user writes in two tries at once, the model (default plus user) and a
 * personal one (user alone), and works the model's probabilities out from the difference. A commit
 * or withdrawal goes through recount, which changes both tries, remixes the nodes on the word's
 * path and notes the change in unsaved; save_soon then asks for a save. Both tries belong to the
 * caller's thread, while unsaved, changes and the save flags are shared with the saving thread
 * through guard. learner_open comes first and learner_close last, while the model still exists.
 */
#include "lmodel/learner.h"
#include "lmodel/learner_internal.h"

#include "base/safe_output.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// With these values a node the user passed 2 times gives the user's counts a share of 0.6 * 2 / (2
// + 2) = 0.3, and one passed 18 times 0.6 * 18 / 20 = 0.54.
const learner_mixture learner_default_mixture = {0.6, 2.0};

namespace {

int counted(const word_state &state);
bool learnable(const char *word, std::string *key);
ptrie_node *end_node(ptrie_node *root, const std::string &word);
bool knows(ptrie_node *model, const std::string &word);
void mix_node(const learner_mixture &mixture, ptrie_node *node, const ptrie_node *personal);
void mix_path(learner *learning, const std::string &word);
void mix_below(const learner_mixture &mixture, ptrie_node *node, const ptrie_node *personal);
void mix_all(ptrie_node *root, void *learning);
bool in_use(const ptrie_node *node);
void load_words(learner *learning, const ptrie_node *file);
int largest_word_id(const ptrie_node *node);
void continue_word_ids(const ptrie_node *root);
bool add_words_below(ptrie_node *into, const ptrie_node *node, std::string *word);
bool recount(learner *learning, const std::string &word, int change);
void save_soon(learner *learning);

} // namespace

// ---- Session ----

learner *learner_open(const char *filename, ptrie_node *model) {
    auto *learning = new learner;
    learning->model = model;
    learning->personal = ptrie_create(PTRIE_ALPHABET);
    // Before any word is loaded or learned, so that no new word gets an id the model already uses.
    continue_word_ids(model);
    ptrie_attach_refiner(model, mix_all, learning);
    // The file name stays empty here, which is how recount and save_soon know that no changes are
    // to be listed or saved.
    if (!filename)
        return learning;
    learning->filename = filename;
    if (!learner_follow_links(filename, &learning->target)) {
        std::fprintf(stderr, "hex: personal model %s ignored, and left as it is: %s\n", filename,
                     std::strerror(errno));
        // Learning goes on in memory. The changes gather in unsaved, so learner_failed gives 1 as
        // soon as a word has counted.
        learning->writable = false;
        return learning;
    }
    // Null has two meanings: no file yet, where writable stays true and the first save makes one,
    // or an unreadable file, where writable has been cleared. The trie returned stays with
    // learning->image, so it is only read here, not released.
    const ptrie_node *file = learner_read_file(learning);
    if (!learning->writable)
        return learning;
    if (file)
        load_words(learning, file);
    std::string reason;
    if (!learner_directory_takes_files(learning->target, &reason)) {
        std::fprintf(stderr,
                     "hex: the personal model %s cannot be saved: %s; learning goes on and "
                     "saving is tried again after every word\n",
                     filename, reason.c_str());
        // The saving thread does not run yet, so no guard is taken. With failing already set,
        // report does not tell a first failed save again, but does announce the first one that
        // succeeds.
        learning->failing = true;
    }
    return learning;
}

void learner_set_mixture(learner *learning, learner_mixture mixture) {
    learning->mixture = mixture;
    // mix_node starts from the counts, not from the probabilities in place, so a new mixture
    // replaces the old one instead of being laid over it.
    mix_all(learning->model, learning);
}

void learner_commit(learner *learning, const char *word) {
    std::string key;
    if (!learnable(word, &key))
        return;
    word_state &state = learning->session[key];
    // Asked before the session's first occurrence is counted. Later the model would hold the
    // user's own count and any counted word would look known.
    if (state.standing == 0)
        state.known_before = knows(learning->model, key);
    // The change is the difference of two totals. An unknown word standing 1, 2, 3 times counts 0,
    // 2, 3, so its commits add 0, then 2, then 1; a known word adds 1 each time.
    int before = counted(state);
    ++state.standing;
    // A refused commit must not stand, or a later withdrawal would take away counts that were
    // never added.
    if (!recount(learning, key, counted(state) - before))
        --state.standing;
    if (state.standing == 0)
        learning->session.erase(key);
    save_soon(learning);
}

void learner_withdraw(learner *learning, const char *word) {
    std::string key;
    if (!learnable(word, &key))
        return;
    auto found = learning->session.find(key);
    // Only commits of this session can be taken back; counts from the default model or the
    // personal file are not touched.
    if (found == learning->session.end())
        return;
    word_state &state = found->second;
    int before = counted(state);
    --state.standing;
    // An unknown word going from 2 to 1 gives 0 - 2 = -2, so both occurrences leave together. The
    // change is never positive here and recount refuses only positive ones, so the result is not
    // looked at.
    recount(learning, key, counted(state) - before);
    if (state.standing == 0)
        learning->session.erase(found);
    save_soon(learning);
}

int learner_failed(const learner *learning) {
    std::lock_guard<std::mutex> hold(learning->guard);
    if (learning->filename.empty() || learning->unsaved.empty())
        return 0;
    // locked_out is set by the first background save that finds the lock held, waiting only after
    // learner_wait_told_ms, so this can be 1 while learner_waiting is still 0.
    return !learning->writable || learning->failing || learning->locked_out ? 1 : 0;
}

int learner_waiting(const learner *learning) {
    std::lock_guard<std::mutex> hold(learning->guard);
    return learning->waiting && !learning->unsaved.empty() ? 1 : 0;
}

void learner_close(learner *learning) {
    // The saving thread uses learning and its image, so it must have ended before either is
    // released. The refiner is detached next because it holds a pointer to learning.
    learner_stop_saving(learning);
    ptrie_attach_refiner(learning->model, nullptr, nullptr);
    prune_sub_tree(learning->personal);
    if (learning->image.words)
        prune_sub_tree(learning->image.words);
    delete learning;
}

const ptrie_node *learner_counts(const learner *learning) {
    // The trie still belongs to learning: later commits change it and learner_close releases it.
    return learning->personal;
}

// ---- Model files ----

int learner_add_words(ptrie_node *into, const ptrie_node *from) {
    continue_word_ids(into);
    std::string word;
    return add_words_below(into, from, &word) ? 1 : 0;
}

int learner_write_model(ptrie_node *root, const char *filename) {
    safe_output out;
    std::string reason; // the caller words its own message from errno
    if (out.open(filename, &reason)) {
        ptrie_write_recurse(root, out.file());
        if (out.commit(&reason))
            return 1;
    }
    errno = out.error_number();
    return 0;
}

namespace {

// What a word adds to the counts while it stands this many times.
int counted(const word_state &state) {
    return state.known_before || state.standing >= 2 ? state.standing : 0;
}

// The word in small letters; false when it is empty or holds anything but a letter.
bool learnable(const char *word, std::string *key) {
    key->clear();
    for (const char *ch = word; *ch; ++ch) {
        if (!ptrie_isletter(*ch))
            return false;
        // Coding a letter and decoding it again folds its case, so both cases share one key in
        // session, in unsaved and in the tries.
        key->push_back(ptrie_uncode(ptrie_code(*ch)));
    }
    return !key->empty();
}

// Null when the path breaks off. A node that is found may be just the beginning of a longer word,
// so callers also look at its end count or word id.
ptrie_node *end_node(ptrie_node *root, const std::string &word) {
    ptrie_node *node = root;
    for (char ch : word) {
        if (!node)
            break;
        node = ptrie_child(node, ptrie_code(ch));
    }
    return node;
}

bool knows(ptrie_node *model, const std::string &word) {
    ptrie_node *node = end_node(model, word);
    // The slot after the last letter, alphabet_size, stands for the end of a word.
    return node && ptrie_count(node, node->alphabet_size) > 0;
}

// The probabilities and draw thresholds of one model node, given the user's node on the same
// path (null where the user's words do not pass).
void mix_node(const learner_mixture &mixture, ptrie_node *node, const ptrie_node *personal) {
    // 64 bits, since a sum of several 32-bit counts can pass the 32-bit limit.
    int64_t own = personal ? ptrie_count_sum(personal) : 0;
    if (own == 0 || mixture.weight <= 0.0) {
        ptrie_normalize_node(node); // exactly the default where the user wrote nothing
        return;
    }
    int32_t counts[PTRIE_ALPHABET + 1], personal_counts[PTRIE_ALPHABET + 1];
    ptrie_counts(node, counts);
    ptrie_counts(personal, personal_counts);
    // A slot that neither holds is 0 in both, and so is its probability.
    uint64_t in_use = (uint64_t)(node->held | personal->held) | 1ull << node->alphabet_size;
    int64_t default_counts[PTRIE_ALPHABET + 1];
    int64_t default_total = 0;
    // Each round takes the lowest set bit and clears it: binary 10100 visits slots 2 and 4.
    // default_counts is filled for these slots alone, so later loops must use the same mask.
    for (uint64_t rest = in_use; rest; rest &= rest - 1) {
        int slot = __builtin_ctzll(rest);
        // The model's counts include the user's, so 10 in the model and 2 in the personal trie
        // leave 8 for the default.
        default_counts[slot] =
            std::max<int64_t>(0, (int64_t)counts[slot] - (int64_t)personal_counts[slot]);
        default_total += default_counts[slot];
    }
    double n = (double)own;
    // Without default counts there is nothing to mix with: the user's counts take the whole share,
    // and the division by default_total below is avoided.
    double share = default_total == 0 ? 1.0 : mixture.weight * n / (n + mixture.half_count);
    double probs[PTRIE_ALPHABET + 1] = {};
    for (uint64_t rest = in_use; rest; rest &= rest - 1) {
        int slot = __builtin_ctzll(rest);
        double p_default = default_total == 0 ? 0.0 : default_counts[slot] / (double)default_total;
        // With a share of 0.3, a letter with 6 of 8 default counts and none of the user's gets 0.7
        // * 0.75 = 0.525; one with the other 2 and all the user's gets 0.7 * 0.25 + 0.3 = 0.475.
        // Both parts sum to 1 over the slots, so the mixture does too.
        probs[slot] = (1.0 - share) * p_default + share * (personal_counts[slot] / n);
    }
    uint32_t set = 0; // the held letters
    // Held letters are packed, so a letter's position in the node's arrays differs from its slot
    // in probs. Zeros are written as well, or an old probability would linger.
    for (int held = 0; held < node->used; ++held) {
        int slot = ptrie_held_letters(node)[held];
        ptrie_held_probs(node)[held] = probs[slot];
        set |= 1u << slot;
    }
    node->end_prob = probs[node->alphabet_size];
    for (int slot = 0; slot < node->alphabet_size; ++slot)
        if (!(set >> slot & 1u) && probs[slot] != 0.0) // a letter only the user wrote
            ptrie_set_prob(node, slot, probs[slot]);
    ptrie_set_draw_thresholds(node);
}

// The nodes of word's path, from the root, after its counts changed.
void mix_path(learner *learning, const std::string &word) {
    ptrie_node *node = learning->model;
    const ptrie_node *personal = learning->personal;
    mix_node(learning->mixture, node, personal);
    for (char ch : word) {
        int slot = ptrie_code(ch);
        node = ptrie_child(node, slot);
        // A withdrawal may have released the rest of the path.
        if (!node)
            return;
        // Once the user's words no longer pass here, the null makes mix_node restore the default.
        // mix_below could not do that, as it visits only nodes the personal trie still has.
        personal = personal ? ptrie_child(personal, slot) : nullptr;
        mix_node(learning->mixture, node, personal);
    }
}

// Walks the personal trie and follows in the model, so the work grows with the user's words and
// not with the model. personal must not be null.
void mix_below(const learner_mixture &mixture, ptrie_node *node, const ptrie_node *personal) {
    mix_node(mixture, node, personal);
    for (int held = 0; held < personal->used; ++held) {
        const ptrie_node *own = ptrie_held_children(personal)[held];
        ptrie_node *child = ptrie_child(node, ptrie_held_letters(personal)[held]);
        if (own && child)
            mix_below(mixture, child, own);
    }
}

// The refiner of the model: every node the user's words pass through.
void mix_all(ptrie_node *root, void *context) {
    auto *learning = static_cast<learner *>(context);
    mix_below(learning->mixture, root, learning->personal);
}

bool in_use(const ptrie_node *node) {
    if (node->end_count > 0)
        return true;
    for (int held = 0; held < node->used; ++held)
        if (ptrie_held_counts(node)[held] > 0 || ptrie_held_children(node)[held])
            return true;
    return false;
}

} // namespace

// Adds count (positive) along word's path and at its end. The first loop only checks, so a refusal
// leaves the trie as it was; it may stop where the path breaks off, since nodes yet to be made
// have no counts to overflow.
bool learner_count_in(ptrie_node *root, const std::string &word, int count, int32_t *next_id) {
    const ptrie_node *probe = root;
    for (size_t at = 0; probe && at <= word.size(); ++at) {
        int slot = at < word.size() ? ptrie_code(word[at]) : probe->alphabet_size;
        // Compared this way round because the sum itself could overflow: with count 3, anything
        // above 2147483644 is refused.
        if (ptrie_count(probe, slot) > INT32_MAX - count)
            return false;
        probe = at < word.size() ? ptrie_child(probe, slot) : nullptr;
    }
    ptrie_node *node = root;
    for (char ch : word) {
        int slot = ptrie_code(ch);
        ptrie_node *child = ptrie_add_child(node, slot);
        ptrie_set_count(node, slot, ptrie_count(node, slot) + count);
        node = child;
    }
    node->end_count += count;
    if (node->word_id == 0) {
        // Words taken out leave gaps in the numbering, so at the top the whole trie is numbered
        // again from 1. end_count is raised before this, or learner_number_words would pass over
        // the new word.
        if (*next_id == INT32_MAX) {
            *next_id = 1;
            learner_number_words(root, next_id); // this word included
        } else {
            node->word_id = (*next_id)++;
        }
    }
    return true;
}

void learner_uncount(ptrie_node *root, const std::string &word, int count) {
    // The whole path is gathered before any count changes, so a word that is not there changes
    // nothing.
    std::vector<ptrie_node *> path{root};
    for (char ch : word) {
        ptrie_node *child = ptrie_child(path.back(), ptrie_code(ch));
        if (!child)
            return;
        path.push_back(child);
    }
    for (size_t at = 0; at < word.size(); ++at) {
        int slot = ptrie_code(word[at]);
        // Stops at zero, since the trie may hold less than is taken away: 1 less 2 leaves 0.
        ptrie_set_count(path[at], slot, std::max(0, ptrie_count(path[at], slot) - count));
    }
    ptrie_node *end = path.back();
    end->end_count = std::max(0, end->end_count - count);
    // An id of 0 marks the word as new again for recount and learner_count_in.
    if (end->end_count == 0)
        end->word_id = 0;
    // From the end towards the root, which is kept. Each link is cut before the parent is tested,
    // as a child left in place would keep the parent in use. Taking out "cats" while "cat" still
    // counts releases the last node and stops at the t.
    for (size_t at = word.size(); at > 0 && !in_use(path[at]); --at) {
        prune_sub_tree(path[at]);
        ptrie_set_child(path[at - 1], ptrie_code(word[at - 1]), nullptr);
    }
}

namespace {

// The words of the personal file into the model and the personal counts; a word the model
// cannot take is left out of both (the file keeps it).
void load_words_below(learner *learning, const ptrie_node *node, std::string *word, int *left_out) {
    int end = node->alphabet_size;
    int count = ptrie_count(node, end);
    if (count > 0 && !word->empty()) {
        // The model goes first because it may refuse. Counts reach the personal trie only after
        // the model took them, so what fits the model fits there too.
        if (ptrie_insert_count(learning->model, word->c_str(), count))
            learner_count_in(learning->personal, *word, count, &learning->personal_ids);
        else
            ++*left_out;
    }
    for (int slot = 0; slot < end; ++slot) {
        if (!ptrie_child(node, slot))
            continue;
        word->push_back(ptrie_uncode(slot));
        load_words_below(learning, ptrie_child(node, slot), word, left_out);
        word->pop_back();
    }
}

void load_words(learner *learning, const ptrie_node *file) {
    std::string word;
    int left_out = 0;
    load_words_below(learning, file, &word, &left_out);
    if (left_out > 0)
        std::fprintf(stderr,
                     "hex: %d words of the personal model %s could not be added to the model "
                     "(a count at its limit, or no word id left); the file keeps them\n",
                     left_out, learning->filename.c_str());
}

int largest_word_id(const ptrie_node *node) {
    int largest = node->word_id;
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (ptrie_child(node, slot))
            largest = std::max(largest, largest_word_id(ptrie_child(node, slot)));
    return largest;
}

// Word ids handed out from now on stay above every id in root; INT32_MAX means none is left.
void continue_word_ids(const ptrie_node *root) {
    int largest = largest_word_id(root);
    // With a largest id of 500, a uniq_id of 1 becomes 501 and one of 900 stays. INT32_MAX is kept
    // as it is because adding 1 would overflow.
    uniq_id = std::max(uniq_id, largest == INT32_MAX ? INT32_MAX : largest + 1);
}

bool add_words_below(ptrie_node *into, const ptrie_node *node, std::string *word) {
    bool all = true;
    int end = node->alphabet_size;
    if (ptrie_count(node, end) > 0 && !word->empty())
        all = ptrie_insert_count(into, word->c_str(), ptrie_count(node, end)) != 0;
    for (int slot = 0; slot < end; ++slot) {
        if (!ptrie_child(node, slot))
            continue;
        word->push_back(ptrie_uncode(slot));
        // &= always makes the call, so one refused word does not keep the rest from being added.
        all &= add_words_below(into, ptrie_child(node, slot), word);
        word->pop_back();
    }
    return all;
}

// Moves count occurrences of word (small letters) into or out of both tries; false when a
// count would pass the 32-bit limit or a new word finds no id left, and then nothing changed.
bool recount(learner *learning, const std::string &word, int change) {
    // The first commit of an unknown word ends here. True lets it keep its standing, so that the
    // second commit finds it.
    if (change == 0)
        return true;
    if (change > 0) {
        // Asked before the insertion, whose single result does not tell a count at its limit from
        // a missing id.
        bool new_word =
            !end_node(learning->model, word) || end_node(learning->model, word)->word_id == 0;
        if (!ptrie_insert_count(learning->model, word.c_str(), change)) {
            if (new_word && uniq_id >= INT32_MAX && !learning->ids_reported) {
                std::fprintf(stderr,
                             "hex: the model's word ids are used up (its largest is %d): new "
                             "words are not learned\n",
                             INT32_MAX);
                learning->ids_reported = true;
            }
            return false;
        }
        learner_count_in(learning->personal, word, change, &learning->personal_ids);
    } else {
        learner_uncount(learning->model, word, -change);
        learner_uncount(learning->personal, word, -change);
    }
    // Only after both tries have changed: mix_node subtracts one from the other and would
    // otherwise take the user's counts for default ones.
    mix_path(learning, word);
    if (learning->filename.empty())
        return true;
    std::lock_guard<std::mutex> hold(learning->guard);
    // Changes add up per word: +2 and -2 before a save cancel out and the entry goes. If the +2
    // was saved in between, -2 remains for the next save.
    int &unsaved = learning->unsaved[word];
    unsaved += change;
    if (unsaved == 0)
        learning->unsaved.erase(word);
    // Goes up even when the changes cancel out, because learner_settle and learner_save_soon
    // compare it with attempted.
    ++learning->changes;
    return true;
}

// After every word: its change is saved, and so are changes that an earlier save could not keep.
void save_soon(learner *learning) {
    if (!learning->filename.empty() && learning->writable)
        learner_save_soon(learning);
}

} // namespace

void learner_number_words(ptrie_node *node, int32_t *next) {
    // A word is numbered before the longer words that continue it: starting from 1, "cat" and
    // "cats" get 1 and 2, the nodes before them 0, and next ends at 3.
    node->word_id = ptrie_count(node, node->alphabet_size) > 0 ? (*next)++ : 0;
    for (int slot = 0; slot < node->alphabet_size; ++slot)
        if (ptrie_child(node, slot))
            learner_number_words(ptrie_child(node, slot), next);
}

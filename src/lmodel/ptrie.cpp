/*
 * Counts words in a trie by their prefixes, turns the counts into probabilities for sampling, and
 * loads, saves and thins the result. Insertion walks down from the root, raising a count per
 * letter and an end count at the last node. Draws see new counts only after ptrie_normalize has
 * made probabilities and then thresholds from them. The setters and insertions here get entries
 * for new letters from ptrie_hold, which may move a node's arrays, so array pointers taken earlier
 * must be fetched again. New words take their ids from the shared counter uniq_id, and failed
 * reads leave their reason in read_error.
 */
#include "lmodel/ptrie.h"
#include "lmodel/ptrie_internal.h"

#include "base/regular_file.h"

#include <string>

// Starts at 1 because a word_id of 0 marks a node where no word ends.
int uniq_id = 1;
int created = 0;
int destroyed = 0;
int reachable = 0;

// ---- Creation and the model file ----

ptrie_node *ptrie_create(int alphabet_size) {
    return create_node(alphabet_size, 0);
}

// False, with the read error, unless filename names a regular file: a FIFO would block the
// open and a device could feed bytes for ever. A missing file is left to the open.
static bool check_regular_file(const char *filename) {
    std::string why;
    if (regular_file_check(filename, &why))
        return true;
    // The check names the path, which the reader's callers show already.
    std::string path = filename;
    // Only a message that starts with the path and a space is treated as a refusal here. For the
    // path "m.bin" the first 6 characters are compared and the text after them is reported. Any
    // other failure falls through to true, and fopen then gives its own error.
    if (why.compare(0, path.size() + 1, path + " ") == 0) {
        set_read_error("%s, not a regular file", why.c_str() + path.size() + 1);
        return false;
    }
    return true;
}

ptrie_node *ptrie_read(const char *filename) {
    if (!check_regular_file(filename))
        return nullptr;
    std::unique_ptr<FILE, file_closer> file(fopen(filename, "rb"));
    if (!file) {
        set_read_error("cannot be opened: %s", strerror(errno));
        return nullptr;
    }
    model_source source(file.get());
    model_parser parser(source);
    int32_t alphabet_size;
    if (!parser.take_int32(&alphabet_size))
        return nullptr;
    ptrie_node *root = parser.node(alphabet_size, 0);
    if (!root)
        return nullptr;
    // Uniqueness can be judged only once the whole tree is built. By then the tree belongs to this
    // function, so it is released before null is returned.
    if (!parser.word_ids_unique()) {
        release_subtree(root);
        return nullptr;
    }
    // Noted before probing for one more byte, so that the message names the first byte after the
    // root's block.
    long trailing_from = source.offset();
    if (source.have(1)) {
        set_read_error("bytes follow the root's block, from byte %ld", trailing_from);
        release_subtree(root);
        return nullptr;
    }
    read_error[0] = '\0';
    return root;
}

ptrie_node *ptrie_recursive_read(FILE *file, int alphabet_size) {
    model_source source(file);
    model_parser parser(source);
    ptrie_node *node = parser.node(alphabet_size, 0);
    if (node && !parser.word_ids_unique()) {
        release_subtree(node);
        node = nullptr;
    }
    if (node) {
        read_error[0] = '\0';
        // The source reads ahead in blocks, so bytes it took but did not use are given back by
        // seeking. The result is ignored: a stream that cannot seek simply stays where the
        // read-ahead left it.
        if (source.unused())
            fseek(file, -(long)source.unused(), SEEK_CUR);
    }
    return node;
}

const char *ptrie_read_error(void) {
    return read_error;
}

void ptrie_write(ptrie_node *root, const char *filename) {
    ptrie_write_checked(root, filename);
}

int ptrie_write_checked(ptrie_node *root, const char *filename) {
    FILE *file = fopen(filename, "wb");
    if (!file)
        return 0;
    auto writer = std::make_unique<model_writer>(file);
    // A size entry stands in front of a node's block, and the root has no parent entry to supply
    // it, so it is written here.
    writer->int32(root->alphabet_size);
    writer->node(root);
    writer->flush();
    bool written = !writer->failed && fflush(file) == 0;
    // fclose comes first in the condition so that the file is closed even after a failed write.
    // Its own result counts too, as closing can still report an error.
    return fclose(file) == 0 && written;
}

void ptrie_write_recurse(ptrie_node *node, FILE *file) {
    auto writer = std::make_unique<model_writer>(file);
    writer->int32(node->alphabet_size);
    writer->node(node);
    writer->flush();
}

void ptrie_normalize(ptrie_node *node) {
    normalize_subtree(node);
    // A refiner runs only when node is the very root it was attached to, not when a subtree below
    // that root is normalised. It must not attach or detach refiners itself, since that would
    // change the list being walked.
    for (const attached_refiner &attached : refiners())
        if (attached.root == node)
            attached.refiner(node, attached.context);
}

void ptrie_normalize_node(ptrie_node *node) {
    // Counts are below 2^31 and at most a few thousand slots: the integer sum is exact, and so
    // is a sum of the same counts as doubles.
    double sum = (double)ptrie_count_sum(node);
    const int32_t *counts = ptrie_held_counts(node);
    double *probs = ptrie_held_probs(node);
    // Counts 3 and 0 with an end count of 1 give 0.75, 0 and 0.25. Testing for a count of 0 also
    // avoids 0 / 0 in a node whose counts are all zero.
    for (int held = 0; held < node->used; ++held)
        probs[held] = counts[held] == 0 ? 0.0 : counts[held] / sum;
    node->end_prob = node->end_count == 0 ? 0.0 : node->end_count / sum;
    ptrie_set_draw_thresholds(node);
}

void ptrie_set_draw_thresholds(ptrie_node *node) {
    uint16_t *thresholds = ptrie_held_thresholds(node);
    const double *probs = ptrie_held_probs(node);
    double running = 0.0;
    int below = 0; // threshold of the running sum so far
    // With probabilities 0.75 and 0 and an end probability of 0.25, the thresholds are 24576,
    // 24576 and 32767. The second equals the first, so that slot is never chosen. Draw 32767
    // stands for exactly 1.0, which the sum does not exceed, so it chooses nothing.
    auto threshold = [&](double prob) {
        // A probability of 0 leaves the running sum as it is.
        if (prob > 0.0) {
            running += prob;
            below = draws_below(running, below);
        }
        return (uint16_t)below;
    };
    for (int held = 0; held < node->used; ++held)
        thresholds[held] = threshold(probs[held]);
    // The end of a word comes last in the running sum, after the letters in slot order.
    // ptrie_draw_index relies on this order and on thresholds that never decrease along it.
    node->end_threshold = threshold(node->end_prob);
}

// Any earlier refiner of root is dropped first, which keeps one per root and makes a null refiner
// a plain detach. The context pointer is stored as given, so what it points to must outlive the
// attachment.
void ptrie_attach_refiner(const ptrie_node *root, ptrie_refiner *refiner, void *context) {
    std::vector<attached_refiner> &all = refiners();
    std::erase_if(all, [&](const attached_refiner &attached) { return attached.root == root; });
    if (refiner)
        all.push_back({root, refiner, context});
}

// ---- Slots ----

// A node made on a word's path: room for one letter in its own block, as most nodes below the
// first letters hold one at most, so that the walks down a path find a node's slot in the
// node's own cache lines.
static ptrie_node *new_child(int alphabet_size) {
    return create_node(alphabet_size, 1);
}

int ptrie_hold(ptrie_node *node, int slot) {
    require(slot >= 0 && slot < node->alphabet_size, "ptrie", "slot<alphabet_size");
    // A letter's entry number is the count of held letters below it. With slots 0 and 3 held, slot
    // 2 gets entry 1, and the entry of slot 3 moves up to 2.
    int at = ptrie_bits_below(node->held, slot);
    if (node->held >> slot & 1u)
        return at;
    // Must precede fetching the array pointers: making room can move the arrays, and their offsets
    // depend on the room.
    make_room(node);
    int after = node->used - at;
    uint16_t *thresholds = ptrie_held_thresholds(node);
    uint8_t *letters = ptrie_held_letters(node);
    ptrie_node **children = ptrie_held_children(node);
    double *probs = ptrie_held_probs(node);
    int32_t *counts = ptrie_held_counts(node);
    memmove(thresholds + at + 1, thresholds + at, (size_t)after * sizeof *thresholds);
    memmove(letters + at + 1, letters + at, (size_t)after * sizeof *letters);
    memmove(children + at + 1, children + at, (size_t)after * sizeof *children);
    memmove(probs + at + 1, probs + at, (size_t)after * sizeof *probs);
    memmove(counts + at + 1, counts + at, (size_t)after * sizeof *counts);
    thresholds[at] = at == 0 ? 0 : thresholds[at - 1];
    letters[at] = (uint8_t)slot;
    children[at] = nullptr;
    probs[at] = 0.0;
    counts[at] = 0;
    node->held |= 1u << slot;
    ++node->used;
    return at;
}

// A child already at the slot is overwritten, not released, and the slot's count stays as it was.
// The end-of-word slot takes no child: a non-null one fails the range check in ptrie_hold.
void ptrie_set_child(ptrie_node *node, int slot, ptrie_node *child) {
    int at = ptrie_held_index(node, slot);
    if (at < 0 && !child)
        return;
    if (at < 0)
        at = ptrie_hold(node, slot);
    ptrie_held_children(node)[at] = child;
}

void ptrie_set_count(ptrie_node *node, int slot, int32_t count) {
    if (slot == node->alphabet_size) {
        node->end_count = count;
        return;
    }
    int at = ptrie_held_index(node, slot);
    if (at < 0 && count == 0)
        return;
    if (at < 0)
        at = ptrie_hold(node, slot);
    ptrie_held_counts(node)[at] = count;
}

void ptrie_set_prob(ptrie_node *node, int slot, double prob) {
    if (slot == node->alphabet_size) {
        node->end_prob = prob;
        return;
    }
    int at = ptrie_held_index(node, slot);
    if (at < 0 && prob == 0.0)
        return;
    if (at < 0)
        at = ptrie_hold(node, slot);
    ptrie_held_probs(node)[at] = prob;
}

ptrie_node *ptrie_add_child(ptrie_node *node, int slot) {
    int at = ptrie_hold(node, slot);
    // The reference points into node's own arrays. It stays valid while the child is made, because
    // new_child is given only the alphabet size.
    ptrie_node *&child = ptrie_held_children(node)[at];
    if (!child) {
        child = new_child(node->alphabet_size);
        child->letter = ptrie_uncode(slot);
    }
    return child;
}

int64_t ptrie_count_sum(const ptrie_node *node) {
    // Summed in 64 bits, since two counts near the 32-bit limit would already overflow an int32_t.
    int64_t total = node->end_count;
    const int32_t *counts = ptrie_held_counts(node);
    for (int held = 0; held < node->used; ++held)
        total += counts[held];
    return total;
}

// ---- Model construction ----

void ptrie_insert(ptrie_node *node, const char *word) {
    // Inserting "cat" raises c at the starting node, a and t at the next two, and the end count at
    // the fourth. The word should hold letters only: another character stops the walk, and counts
    // already raised stay raised.
    for (;; ++word) {
        if (*word == '\0') {
            if (can_add(&node->end_count, 1))
                ++node->end_count;
            if (node->word_id == 0)
                node->word_id = uniq_id++;
            return;
        }
        int slot = ptrie_code(*word);
        if (slot < 0 || slot >= node->alphabet_size)
            return;
        // Testing the bit here spares a call to ptrie_hold for a letter already held; the entry is
        // the same either way.
        int at =
            node->held >> slot & 1u ? ptrie_bits_below(node->held, slot) : ptrie_hold(node, slot);
        int32_t *count = &ptrie_held_counts(node)[at];
        if (can_add(count, 1))
            ++*count;
        ptrie_node *&child = ptrie_held_children(node)[at];
        if (!child) {
            child = new_child(node->alphabet_size);
            child->letter = *word;
        }
        node = child;
        ptrie_prefetch_draw(node); // its record and its first slot, in two lines at most
    }
}

int ptrie_insert_count(ptrie_node *node, const char *word, int count) {
    if (count < 0)
        return 0;
    // First make sure the whole path can take the count, so that a refusal changes nothing.
    const ptrie_node *probe = node;
    const char *ch = word;
    for (; *ch; ++ch) {
        int slot = ptrie_code(*ch);
        if (slot < 0 || slot >= node->alphabet_size)
            return 0;
        // Written as a subtraction so that the test itself cannot overflow. With count 10 the
        // limit is 2147483637, so a stored 2147483640 is refused.
        if (probe && ptrie_count(probe, slot) > INT32_MAX - count)
            return 0;
        probe = probe ? ptrie_child(probe, slot) : nullptr;
    }
    if (probe && !can_add(&probe->end_count, count))
        return 0;
    if ((!probe || probe->word_id == 0) && count > 0 && uniq_id >= INT32_MAX)
        return 0; // a new word and no id left for it
    // Leaves before the second pass, which would otherwise create nodes and use up a word id for
    // no occurrences.
    if (count == 0)
        return 1;
    // Needs no checks of its own: the first pass has shown that the letters are valid and the sums
    // fit.
    for (; *word; ++word) {
        int slot = ptrie_code(*word);
        int at = ptrie_hold(node, slot);
        ptrie_held_counts(node)[at] += count;
        ptrie_node *&child = ptrie_held_children(node)[at];
        if (!child) {
            child = new_child(node->alphabet_size);
            child->letter = *word;
        }
        node = child;
    }
    node->end_count += count;
    if (node->word_id == 0)
        node->word_id = uniq_id++;
    return 1;
}

// Returns the number of subtrees cut at this node and in the children it descends into, or -1 when
// the node's counts are all zero. has_word is only ever set to 1, so the caller must clear it
// first.
int ptrie_prune(ptrie_node *node, int min_count, double min_ratio, int *has_word) {
    if (node->word_id != 0)
        *has_word = 1;
    // Taken once before the loop, so ratios are measured against the counts as they stood on
    // entry, even while some are being lowered.
    int64_t sum = ptrie_count_sum(node);
    if (sum == 0)
        return -1;
    int cut = 0;
    ptrie_node **children = ptrie_held_children(node);
    int32_t *counts = ptrie_held_counts(node);
    for (int held = 0; held < node->used; ++held) {
        ptrie_node *child = children[held];
        if (!child)
            continue;
        int count = counts[held];
        bool delete_child = false;
        // With min_count 5 and the ratio met, a count of 4 is cut, 5 to 24 lose 5 without a look
        // at the subtree, and 25 or more descend.
        if (count < min_count || (double)count / (double)sum < min_ratio) {
            delete_child = true;
        } else if ((int64_t)count < 5 * (int64_t)min_count) {
            counts[held] -= min_count;
            continue;
        } else {
            int child_has_word = 0;
            int child_cut = ptrie_prune(child, min_count, min_ratio, &child_has_word);
            if (child_cut >= 0)
                cut += child_cut;
            delete_child = child_cut == -1 || !child_has_word;
            if (child_has_word)
                *has_word = 1;
        }
        if (delete_child) {
            // The slot stays held with no child and count 0, so entry numbers do not shift during
            // the loop. Its probability and threshold keep their old values until the next
            // normalisation.
            prune_sub_tree(child);
            children[held] = nullptr;
            counts[held] = 0;
            ++cut;
        }
    }
    return cut;
}

// Children go before the node because its arrays hold the pointers to them. The parent's pointer
// is not cleared here; callers in this file set it to null themselves.
void prune_sub_tree(ptrie_node *node) {
    for (int held = 0; held < node->used; ++held)
        if (ptrie_held_children(node)[held])
            prune_sub_tree(ptrie_held_children(node)[held]);
    release_node(node);
    count_one(destroyed);
}

// Works from the leaves up, each call returning what its parent must subtract. With a minimum of
// 3, "car" five times and "cat" twice, the node for t is released and the counts for c and a drop
// from 7 to 5.
long long ptrie_remove_rare_words(ptrie_node *node, int min_word_count) {
    long long removed = 0;
    if (node->end_count > 0 && node->end_count < min_word_count) {
        removed = node->end_count;
        node->end_count = 0;
        node->word_id = 0;
    }
    ptrie_node **children = ptrie_held_children(node);
    int32_t *counts = ptrie_held_counts(node);
    for (int held = 0; held < node->used; ++held) {
        ptrie_node *child = children[held];
        if (!child)
            continue;
        long long below = ptrie_remove_rare_words(child, min_word_count);
        removed += below;
        // A count that stopped at its 32-bit limit can be smaller than the occurrences removed
        // below it, so the difference is held at 0.
        counts[held] = (int32_t)std::max<long long>(0, counts[held] - below);
        // Looking at the child's own counts is enough, because the recursive call has already
        // brought them up to date.
        bool child_has_counts = child->end_count > 0;
        for (int k = 0; k < child->used && !child_has_counts; ++k)
            child_has_counts = ptrie_held_counts(child)[k] > 0;
        if (!child_has_counts) {
            prune_sub_tree(child);
            children[held] = nullptr;
            counts[held] = 0;
        }
    }
    return removed;
}

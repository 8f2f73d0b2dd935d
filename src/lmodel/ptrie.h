// Probability trie over words and its model file. Each node is one word prefix; slot i < 26 counts
// the word occurrences that continue with letter i, slot 26 those that end here.
//
// Model file: no header; little-endian 32-bit integers. A node is its size entry (alphabet_size)
// followed by its block: letter (1 byte), alphabet_size + 1 counts, word_id, then one child
// entry per slot (0 for none, else the child's size entry and block). N nodes: 221 * N + 4 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct ptrie_node {
    int32_t alphabet_size; // letter slots; every array has alphabet_size + 1 entries
    char letter;           // character on the edge into this node, '*' in a root
    ptrie_node **children; // slot alphabet_size never has a child
    double *probs;         // counts / sum of counts, filled by ptrie_normalize
    int32_t *counts;
    int32_t word_id; // 0 when no word ends here, else unique within the model
};

enum {
    PTRIE_ALPHABET = 26,    // letters a..z; the only alphabet size a model file may hold
    PTRIE_MAX_DEPTH = 1023, // deepest node below the root: the longest word a corpus line holds
};

// Module counters, for inspection.
extern int uniq_id;   // next word id to hand out, from 1
extern int created;   // nodes allocated
extern int destroyed; // nodes released by pruning
extern int reachable; // nodes written to a model file

// ---- Creation and the model file ----

// A node and its three arrays are one allocation; only prune_sub_tree releases it.
ptrie_node *ptrie_create(int alphabet_size);
// Null when the file is not a regular file, cannot be opened or does not hold a well-formed
// model; what was built is released. ptrie_read_error() then says why. Well-formed: every size
// entry is 26, no count or word id is negative, every node below the root has a positive count,
// every letter slot with a positive count has a child, the end-of-word slot has none, every node
// where a word ends (a positive end count) has a word id other than 0 and its own, no node lies
// deeper than PTRIE_MAX_DEPTH, nothing follows the root's block. A root alone (225 bytes) is a
// valid empty model.
ptrie_node *ptrie_read(const char *filename);
// Reads one node of the given alphabet size with its subtree from the file's current position,
// checked as ptrie_read does (the node read counts as a root). The rest of the file is read in
// large blocks; a seekable file is left just after the node's block.
ptrie_node *ptrie_recursive_read(FILE *file, int alphabet_size);
// Why the latest ptrie_read or ptrie_recursive_read returned null; "" after a success.
const char *ptrie_read_error(void);
void ptrie_write(ptrie_node *root, const char *filename);
// As ptrie_write; 1 when the whole file reached the disk's cache, 0 when it could not be opened
// or a write failed.
int ptrie_write_checked(ptrie_node *root, const char *filename);
void ptrie_write_recurse(ptrie_node *node, FILE *file);
// probs = counts / their sum below and at node; a node whose counts are all zero gets all zero.
// Also fills each node's draw thresholds (below): normalise again after changing counts. When a
// refiner is attached to node, it runs afterwards.
void ptrie_normalize(ptrie_node *node);
// As ptrie_normalize for this node alone; its children keep what they hold.
void ptrie_normalize_node(ptrie_node *node);
// The node's draw thresholds (below) from its probs as they stand: after probs were set by
// other means than the counts, so that sampling draws from them.
void ptrie_set_draw_thresholds(ptrie_node *node);
// A model whose probabilities come from more than its counts (a user's counts mixed in) has a
// refiner attached to its root: after every ptrie_normalize of that root it sets the
// probabilities and draw thresholds of the nodes it covers. One per root; null detaches.
typedef void ptrie_refiner(ptrie_node *root, void *context);
void ptrie_attach_refiner(const ptrie_node *root, ptrie_refiner *refiner, void *context);

// Draw thresholds, kept beside each node for sampling. Sampling draws an integer k in 0..32767,
// takes r = k / 32767.0 and chooses the first slot at which probs[0] + ... + probs[i], added in
// slot order, exceeds r. Threshold i is the number of draws k for which that running sum
// exceeds r, so the slot chosen is the first whose threshold exceeds k. Entries past the last
// slot hold 65535. All are 0 before the first ptrie_normalize: then no slot can be drawn, as
// with probabilities of 0.
// They lie right after the node's record, in the node's block.
inline uint16_t *ptrie_draw_thresholds(ptrie_node *node) {
    return reinterpret_cast<uint16_t *>(node + 1);
}
constexpr int ptrie_draw_threshold_slots(int alphabet_size) {
    return (alphabet_size + 1 + 3) / 4 * 4;
}
// Starts loading what a draw at node reads, the head of the node with its thresholds and
// child pointers, so that the loads overlap with the random draw. The extent is that of a node
// of the model's alphabet, known without reading the node.
inline void ptrie_prefetch_draw(const ptrie_node *node) {
    constexpr size_t head = sizeof(ptrie_node) +
                            ptrie_draw_threshold_slots(PTRIE_ALPHABET) * sizeof(uint16_t) +
                            (PTRIE_ALPHABET + 1) * sizeof(ptrie_node *);
    const char *start = reinterpret_cast<const char *>(node);
    for (size_t line = 0; line < head; line += 64)
        __builtin_prefetch(start + line);
}

// ---- Letter coding ----

// Inline: the corpus reader asks of every byte.
inline int ptrie_code(char c) { // 0..25 for A..Z and a..z, something outside 0..25 otherwise
    return ((signed char)c | 0x20) - 'a';
}
inline char ptrie_uncode(int i) {
    return (char)('a' + i);
}
inline int ptrie_isletter(char c) {
    int code = ptrie_code(c);
    return code >= 0 && code < 26;
}

// ---- Model construction ----

// Counts one occurrence of word below node. A count at its 32-bit limit stays there. Every node
// below node has node's alphabet size, as insertion and ptrie_read make them.
void ptrie_insert(ptrie_node *node, const char *word);
// Counts count occurrences of word (letters only, count >= 0) below node at once, as count
// calls of ptrie_insert would. Returns 0 and changes nothing when word holds a non-letter, a
// count on its path would pass the 32-bit limit, or the word is new and no word id is left
// (uniq_id has reached INT32_MAX, which is never handed out); 1 otherwise.
int ptrie_insert_count(ptrie_node *node, const char *word, int count);
int ptrie_prune(ptrie_node *node, int min_count, double min_ratio, int *has_word);
void prune_sub_tree(ptrie_node *node);
// Removes the words that end fewer than min_word_count times: their end counts leave the
// counts on their paths, and subtrees left with no word are released with prune_sub_tree.
// Meant for a trie built by insertion alone (before ptrie_prune). Returns the occurrences
// removed.
long long ptrie_remove_rare_words(ptrie_node *node, int min_word_count);

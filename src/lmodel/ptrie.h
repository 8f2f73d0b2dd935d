// Probability trie over words and its model file. Each node is one word prefix; slot i < 26 counts
// the word occurrences that continue with letter i, slot 26 those that end here.
//
// Model file: no header; little-endian 32-bit integers. A node is its size entry (alphabet_size)
// followed by its block: letter (1 byte), alphabet_size + 1 counts, word_id, then one child
// entry per slot (0 for none, else the child's size entry and block). N nodes: 221 * N + 4 bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A node holds only the letter slots it uses ("held" slots), in letter order, in its slot
// arrays; the end-of-word slot lives in the record itself. Read and change slots through the
// accessors below: a slot that becomes used may move the slot arrays (never the node itself,
// so pointers to nodes stay valid while words are added).
struct ptrie_node {
    int32_t alphabet_size;  // letter slots; slot alphabet_size is the end of a word
    char letter;            // character on the edge into this node, '*' in a root
    uint8_t used;           // held letter slots
    uint8_t room;           // held letter slots the slot arrays have room for
    uint8_t room_inline;    // the room in the node's own block; the arrays move out when full
    uint32_t held;          // bit i set when letter slot i is held
    int32_t word_id;        // 0 when no word ends here, else unique within the model
    int32_t end_count;      // the end-of-word slot: its count,
    uint16_t end_threshold; // draw threshold
    double end_prob;        // and probability
    // The slot arrays for room entries: draw thresholds (uint16_t), letter slots (uint8_t),
    // children, counts (int32_t), probs (counts / sum of counts, filled by ptrie_normalize).
    unsigned char *slots;
};

enum {
    PTRIE_ALPHABET = 26,    // letters a..z; the only alphabet size a model file may hold
    PTRIE_MAX_DEPTH = 1023, // deepest node below the root: the longest word a corpus line holds
    PTRIE_LARGEST_ALPHABET = 32, // one bit of a node's held mask per letter slot
};

// Module counters, for inspection.
extern int uniq_id;   // next word id to hand out, from 1
extern int created;   // nodes allocated
extern int destroyed; // nodes released by pruning
extern int reachable; // nodes written to a model file

// ---- Creation and the model file ----

// A node with no slot held (alphabet_size at most PTRIE_LARGEST_ALPHABET); only
// prune_sub_tree releases it.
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

// ---- Slots ----

// Slots 0..alphabet_size - 1 are letters, slot alphabet_size the end of a word. A slot that is
// not held reads as no child, count 0 and probability 0.
//
// Where the slot arrays of a given room lie, from node->slots: a walk down a path reads the
// thresholds or the letters, then a child and a count, so those come first.
constexpr size_t ptrie_slot_children_offset(int room) {
    return ((size_t)room * 3 + 7) / 8 * 8;
}
constexpr size_t ptrie_slot_counts_offset(int room) {
    return ptrie_slot_children_offset(room) + (size_t)room * sizeof(void *);
}
constexpr size_t ptrie_slot_probs_offset(int room) {
    return ptrie_slot_counts_offset(room) + ((size_t)room * 4 + 7) / 8 * 8;
}
constexpr size_t ptrie_slot_bytes(int room) {
    return ptrie_slot_probs_offset(room) + (size_t)room * sizeof(double);
}
inline uint16_t *ptrie_held_thresholds(const ptrie_node *node) {
    return reinterpret_cast<uint16_t *>(node->slots);
}
inline uint8_t *ptrie_held_letters(const ptrie_node *node) { // letter slot of each held entry
    return node->slots + (size_t)node->room * 2;
}
inline ptrie_node **ptrie_held_children(const ptrie_node *node) {
    return reinterpret_cast<ptrie_node **>(node->slots + ptrie_slot_children_offset(node->room));
}
inline int32_t *ptrie_held_counts(const ptrie_node *node) {
    return reinterpret_cast<int32_t *>(node->slots + ptrie_slot_counts_offset(node->room));
}
inline double *ptrie_held_probs(const ptrie_node *node) {
    return reinterpret_cast<double *>(node->slots + ptrie_slot_probs_offset(node->room));
}
// The bits set in x, and those of mask below bit (the held entry of a held slot). Counted by
// hand: a build for any x86-64 has no instruction for it.
inline int ptrie_bits(uint32_t x) {
    x -= (x >> 1) & 0x55555555u;
    x = (x & 0x33333333u) + ((x >> 2) & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return (int)((x * 0x01010101u) >> 24);
}
inline int ptrie_bits_below(uint32_t mask, int bit) {
    return ptrie_bits(mask & ((1u << bit) - 1u));
}
// The held entry of letter slot, -1 when the slot is not held.
inline int ptrie_held_index(const ptrie_node *node, int slot) {
    if (slot < 0 || slot >= node->alphabet_size || !(node->held >> slot & 1u))
        return -1;
    return ptrie_bits_below(node->held, slot);
}

inline ptrie_node *ptrie_child(const ptrie_node *node, int slot) {
    int at = ptrie_held_index(node, slot);
    return at < 0 ? nullptr : ptrie_held_children(node)[at];
}
inline int32_t ptrie_count(const ptrie_node *node, int slot) {
    if (slot == node->alphabet_size)
        return node->end_count;
    int at = ptrie_held_index(node, slot);
    return at < 0 ? 0 : ptrie_held_counts(node)[at];
}
inline double ptrie_prob(const ptrie_node *node, int slot) {
    if (slot == node->alphabet_size)
        return node->end_prob;
    int at = ptrie_held_index(node, slot);
    return at < 0 ? 0.0 : ptrie_held_probs(node)[at];
}
// The probabilities of every slot, alphabet_size + 1 of them, into out.
inline void ptrie_probs(const ptrie_node *node, double *out) {
    for (int slot = 0; slot < node->alphabet_size; ++slot)
        out[slot] = 0.0;
    for (int held = 0; held < node->used; ++held)
        out[ptrie_held_letters(node)[held]] = ptrie_held_probs(node)[held];
    out[node->alphabet_size] = node->end_prob;
}
// The counts of every slot, alphabet_size + 1 of them, into out.
inline void ptrie_counts(const ptrie_node *node, int32_t *out) {
    for (int slot = 0; slot < node->alphabet_size; ++slot)
        out[slot] = 0;
    for (int held = 0; held < node->used; ++held)
        out[ptrie_held_letters(node)[held]] = ptrie_held_counts(node)[held];
    out[node->alphabet_size] = node->end_count;
}
// The held entry of letter slot, made (with no child, count 0, probability 0 and the draw
// threshold of the slot before it, so that draws stay as they were) when it is not held.
int ptrie_hold(ptrie_node *node, int slot);
// Setting a slot that is not held to something other than nothing, 0 or 0.0 holds it.
void ptrie_set_child(ptrie_node *node, int slot, ptrie_node *child);
void ptrie_set_count(ptrie_node *node, int slot, int32_t count);
void ptrie_set_prob(ptrie_node *node, int slot, double prob);
// The child at letter slot, made (its letter set) when there is none.
ptrie_node *ptrie_add_child(ptrie_node *node, int slot);
// The sum of the node's counts, the end of a word's included.
int64_t ptrie_count_sum(const ptrie_node *node);

// Draw thresholds, kept beside each held slot for sampling. Sampling draws an integer k in
// 0..32767, takes r = k / 32767.0 and chooses the first slot at which probs[0] + ... + probs[i],
// added in slot order, exceeds r. Threshold i is the number of draws k for which that running
// sum exceeds r, so the slot chosen is the first whose threshold exceeds k. A slot that is not
// held has the threshold of the held slot before it (0 before the first): it is never chosen.
// All are 0 before the first ptrie_normalize: then no slot can be drawn, as with
// probabilities of 0.
inline uint16_t ptrie_draw_threshold(const ptrie_node *node, int slot) {
    if (slot >= node->alphabet_size)
        return slot == node->alphabet_size ? node->end_threshold : UINT16_MAX;
    int before = ptrie_bits_below(node->held, slot) + (int)(node->held >> slot & 1u);
    return before == 0 ? 0 : ptrie_held_thresholds(node)[before - 1];
}
// The held entry a draw k in 0..32767 chooses: 0..used - 1 for a letter, used for the end of a
// word, used + 1 when no threshold exceeds k.
inline int ptrie_draw_index(const ptrie_node *node, int k) {
    const uint16_t *thresholds = ptrie_held_thresholds(node);
    int used = node->used, at = 0;
#if defined(__SSE2__)
    // Thresholds never decrease along the slots: the entry is the number of them at most k,
    // counted eight at a time. Slot arrays of room 1 or more span 16 bytes at least, and
    // loads past the held entries stay within them; the bits of those entries are cleared.
    if (used > 0) {
        const __m128i draws = _mm_set1_epi16((short)k), zero = _mm_setzero_si128();
        auto at_most = [&](int from) { // unsigned t <= k exactly when t - k saturates to 0
            __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(thresholds + from));
            return _mm_cmpeq_epi16(_mm_subs_epu16(eight, draws), zero);
        };
        __m128i low = at_most(0), high = used > 8 ? at_most(8) : zero;
        uint32_t bits = (uint32_t)_mm_movemask_epi8(_mm_packs_epi16(low, high));
        if (used > 16)
            bits |= (uint32_t)_mm_movemask_epi8(
                        _mm_packs_epi16(at_most(16), used > 24 ? at_most(24) : zero))
                    << 16;
        // The set bits are a run from bit 0: the entry is the first clear one.
        at = std::min(used, __builtin_ctzll(~(uint64_t)bits));
    }
#else
    while (at < used && thresholds[at] <= k)
        ++at;
#endif
    if (at < used)
        return at;
    return node->end_threshold > k ? used : used + 1;
}
// Starts loading what a draw at node reads, its record with the first held slots' thresholds
// and children, so that the loads overlap with the random draw.
inline void ptrie_prefetch_draw(const ptrie_node *node) {
    const char *start = reinterpret_cast<const char *>(node);
    __builtin_prefetch(start);
    __builtin_prefetch(start + 64);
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

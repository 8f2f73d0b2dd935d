#include "lmodel/plmodel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int longest_word = PLMODEL_WORD_CAPACITY - 1;
constexpr int draws_per_slot = 10;

// Draws: integers uniform in 0..32767 from the standard generator, each standing for the
// fraction k / 32767.0 that the nodes' draw thresholds are made for. Where the generator gives
// 30 bits or more at a call, one call yields two draws from two separate groups of 15 bits; the
// spare one lives only as long as the query that made it.
class draw_source {
  public:
    int next() {
        if (spare >= 0) {
            int k = spare;
            spare = -1;
            return k;
        }
        int bits = rand();
        if constexpr (RAND_MAX >= (1 << 30) - 1)
            spare = (bits >> 15) & 32767;
        return bits & 32767;
    }

  private:
    int spare = -1;
};

// How many of the node's draw thresholds are at most k: since they never decrease along the
// slots, that is the first slot whose threshold exceeds k, the slot the draw chooses.
int thresholds_at_most(ptrie_node *node, int k) {
    const uint16_t *thresholds = ptrie_draw_thresholds(node);
    int padded = ptrie_draw_threshold_slots(node->alphabet_size);
#if defined(__SSE2__)
    // Unsigned 16-bit t <= k exactly when t minus k, saturated at 0, is 0.
    const __m128i draws = _mm_set1_epi16((short)k), zero = _mm_setzero_si128();
    __m128i counted = zero;
    int slot = 0;
    for (; slot + 8 <= padded; slot += 8) {
        __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(thresholds + slot));
        counted = _mm_sub_epi16(counted, _mm_cmpeq_epi16(_mm_subs_epu16(eight, draws), zero));
    }
    if (slot < padded) {
        // The last four thresholds; the lanes above them count as never reached.
        __m128i four =
            _mm_or_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(thresholds + slot)),
                         _mm_set_epi16(-1, -1, -1, -1, 0, 0, 0, 0));
        counted = _mm_sub_epi16(counted, _mm_cmpeq_epi16(_mm_subs_epu16(four, draws), zero));
    }
    alignas(16) uint16_t lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i *>(lanes), counted);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
#else
    int counted = 0;
    for (int slot = 0; slot < padded; ++slot)
        counted += thresholds[slot] <= k;
    return counted;
#endif
}

// Starts loading what a draw at node reads, the head of the node with its thresholds and
// child pointers, so that the loads overlap with the random draw. The extent is that of a
// node of the model's alphabet, known without reading the node.
void prefetch_for_draw(const ptrie_node *node) {
    constexpr size_t head = sizeof(ptrie_node) +
                            ptrie_draw_threshold_slots(PTRIE_ALPHABET) * sizeof(uint16_t) +
                            (PTRIE_ALPHABET + 1) * sizeof(ptrie_node *);
    const char *start = reinterpret_cast<const char *>(node);
    for (size_t line = 0; line < head; line += 64)
        __builtin_prefetch(start + line);
}

// The slot of a draw: the first whose running sum of probabilities exceeds the draw; up to
// ten draws. -1 (after "Bad tree element") when none qualifies.
int draw_slot(ptrie_node *node, draw_source &draws) {
    for (int attempt = 0; attempt < draws_per_slot; ++attempt) {
        // The node is first read after the draw: the generator's lock would otherwise wait for
        // the node to arrive from memory.
        int k = draws.next();
        int slot = thresholds_at_most(node, k);
        if (slot <= node->alphabet_size)
            return slot;
    }
    printf("Bad tree element\n");
    return -1;
}

// An entry holding the first length characters of word, with prob 0.
word_entry *new_word_entry(const char *word, size_t length) {
    auto *entry = static_cast<word_entry *>(malloc(sizeof(word_entry) + length + 1));
    if (!entry) {
        fprintf(stderr, "Assertion failed: entry != NULL in plmodel\n");
        abort();
    }
    entry->word = reinterpret_cast<char *>(entry + 1);
    memcpy(entry->word, word, length);
    entry->word[length] = '\0';
    entry->prob = 0.0;
    return entry;
}

// One sample in progress: the node reached and the word so far, cut at 49 characters.
struct sample_walk {
    ptrie_node *node;
    int length;
    char word[PLMODEL_WORD_CAPACITY];

    void begin(ptrie_node *start, const char *prefix, int prefix_length) {
        node = start;
        length = prefix_length;
        memcpy(word, prefix, (size_t)prefix_length);
    }
    // Goes on with the letter of slot; false when the node has no child there.
    bool step(int slot) {
        ptrie_node *child = node->children[slot];
        if (!child)
            return false;
        if (length < longest_word)
            word[length++] = ptrie_uncode(slot);
        node = child;
        prefetch_for_draw(child);
        return true;
    }
};

// Adds share to the entry of the word the walk ended on, keyed by the word id of its node.
void count_sample(hashtable *table, sample_walk &walk, double share) {
    walk.word[walk.length] = '\0';
    int key = walk.node->word_id;
    auto *entry = static_cast<word_entry *>(hashtable_get(table, key));
    if (entry) {
        entry->prob += share;
        // Storing the same entry again under its key would change nothing but may double the
        // table, as any add does.
        if (table->count >= table->size / 2)
            hashtable_double(table);
    } else {
        entry = new_word_entry(walk.word, (size_t)walk.length);
        entry->prob += share;
        hashtable_add(table, entry, key);
    }
}

bool entry_before(const hash_slot &a, const hash_slot &b) {
    if (!a.value || !b.value)
        return a.value && !b.value;
    double pa = static_cast<const word_entry *>(a.value)->prob;
    double pb = static_cast<const word_entry *>(b.value)->prob;
    if (pa != pb)
        return pa > pb;
    return a.key < b.key;
}

// Sorts the whole slot array as word_entry_comparator orders it, for a table of samples
// samples. Empty slots are all alike (key 0, no value), so moving them to the back and
// sorting the rest gives the same array. Every prob is share added to 0 once per sample of its
// word, so a higher prob is a higher number of samples, and equal numbers give equal probs: the
// sort runs on (samples missed, key) packed into one integer.
void sort_completions(hashtable *table, int samples) {
    struct sort_item {
        uint64_t order;
        void *value;
    };
    sort_item items[512];
    std::unique_ptr<sort_item[]> more;
    sort_item *sorted = items;
    if (table->count > (int)std::size(items)) {
        more.reset(new sort_item[(size_t)table->count]);
        sorted = more.get();
    }
    int occupied = 0;
    for (int at = 0; at < table->size; ++at) {
        const hash_slot &slot = table->slots[at];
        if (!slot.value)
            continue;
        long drawn = lround(static_cast<const word_entry *>(slot.value)->prob * samples);
        sorted[occupied++] = {(uint64_t)(samples - drawn) << 32 | (uint32_t)slot.key, slot.value};
    }
    std::sort(sorted, sorted + occupied,
              [](const sort_item &a, const sort_item &b) { return a.order < b.order; });
    for (int at = 0; at < table->size; ++at)
        table->slots[at] = at < occupied
                               ? hash_slot{(int32_t)(uint32_t)sorted[at].order, sorted[at].value}
                               : hash_slot{0, nullptr};
}

} // namespace

// ---- Queries ----

ptrie_node *plmodel_walk_tree(ptrie_node *node, char ch) {
    if (!ptrie_isletter(ch))
        return nullptr;
    return node->children[ptrie_code(ch)];
}

double plmodel_most_probable(ptrie_node *root, const char *prefix, char *out) {
    double log_prob = 0.0;
    ptrie_node *node = root;
    int length = 0;
    for (; prefix[length]; ++length) {
        ptrie_node *next =
            length < longest_word ? plmodel_walk_tree(node, prefix[length]) : nullptr;
        if (!next) {
            out[length] = '\0';
            return 0.0;
        }
        out[length] = prefix[length];
        node = next;
    }
    for (;;) {
        int end = node->alphabet_size;
        int best = -1;
        double best_prob = 0.0;
        for (int slot = 0; slot <= end; ++slot) {
            if (node->probs[slot] > best_prob) {
                best_prob = node->probs[slot];
                best = slot;
            }
        }
        if (best < 0) {
            out[length] = '\0';
            return -INFINITY;
        }
        ptrie_node *next = best < end ? node->children[best] : nullptr;
        if (best == end || !next || length == longest_word) {
            if (best == end)
                log_prob += log(best_prob);
            out[length] = '\0';
            return log_prob;
        }
        log_prob += log(best_prob);
        out[length++] = ptrie_uncode(best);
        node = next;
    }
}

hashtable *plmodel_monte_carlo(ptrie_node *root, const char *prefix, int samples) {
    hashtable *table = hashtable_create(256);
    ptrie_node *start = root;
    for (const char *ch = prefix; *ch; ++ch) {
        start = plmodel_walk_tree(start, *ch);
        if (!start) {
            hashtable_destroy(table);
            return nullptr;
        }
    }
    // The samples are independent walks. Several run side by side, one step each in turn, so
    // that while one waits for its next node to arrive from memory the others draw.
    constexpr int side_by_side = 8;
    sample_walk walks[side_by_side];
    int prefix_length = (int)std::min(strlen(prefix), (size_t)longest_word);
    double share = 1.0 / samples;
    draw_source draws;
    int started = 0, running = 0;
    for (; running < side_by_side && started < samples; ++running, ++started)
        walks[running].begin(start, prefix, prefix_length);
    while (running > 0) {
        for (int at = 0; at < running; ++at) {
            sample_walk &walk = walks[at];
            int slot = draw_slot(walk.node, draws);
            if (slot >= 0 && slot < walk.node->alphabet_size) {
                if (!walk.step(slot)) {
                    plmodel_release_completions(table);
                    return nullptr;
                }
                continue;
            }
            count_sample(table, walk, share);
            if (started < samples) {
                walk.begin(start, prefix, prefix_length);
                ++started;
            } else {
                walks[at--] = walks[--running];
            }
        }
    }
    sort_completions(table, samples);
    return table;
}

void plmodel_random_walk(ptrie_node *node, char *out) {
    draw_source draws;
    int length = 0;
    while (length < longest_word) {
        int slot = draw_slot(node, draws);
        if (slot < 0 || slot == node->alphabet_size || !node->children[slot])
            break;
        out[length++] = ptrie_uncode(slot);
        node = node->children[slot];
    }
    out[length] = '\0';
}

word_entry *create_word_data(const char *word, double prob) {
    word_entry *entry = new_word_entry(word, strlen(word));
    entry->prob = prob;
    return entry;
}

int word_entry_comparator(const void *a, const void *b) {
    const auto &slot_a = *static_cast<const hash_slot *>(a);
    const auto &slot_b = *static_cast<const hash_slot *>(b);
    if (entry_before(slot_a, slot_b))
        return -1;
    if (entry_before(slot_b, slot_a))
        return 1;
    return 0;
}

void plmodel_release_completions(hashtable *table) {
    if (!table)
        return;
    for (int at = 0; at < table->size; ++at)
        free(table->slots[at].value);
    hashtable_destroy(table);
}

// ---- Model construction ----

ptrie_node *plmodel_analyse_file(const char *filename, ptrie_node *root) {
    plmodel_analyse_corpus(filename, &root, PLMODEL_SKIPPED_LINES, nullptr, nullptr, nullptr);
    return root;
}

namespace {

// ptrie_isletter, where the compiler can see it.
inline bool is_letter(char ch) {
    return (unsigned)(((signed char)ch | 0x20) - 'a') < 26u;
}

constexpr int line_piece = 1023; // a line is read in pieces of at most this many characters
constexpr size_t read_block = 1 << 20;
constexpr long long progress_step = 4 << 20;

struct file_closer {
    void operator()(FILE *file) const { fclose(file); }
};

// Cuts pieces into runs of letters and counts each run in the trie.
struct corpus_reader {
    ptrie_node *root;
    char word[line_piece + 1];
    int word_length = 0;
    long long words = 0;

    void end_word() {
        if (!word_length)
            return;
        word[word_length] = '\0';
        ptrie_insert(root, word);
        word_length = 0;
        ++words;
    }
};

} // namespace

plmodel_corpus_result plmodel_analyse_corpus(const char *filename, ptrie_node **root,
                                             int skip_lines, long long *words,
                                             plmodel_progress *progress, void *context) {
    if (words)
        *words = 0;
    std::unique_ptr<FILE, file_closer> file(fopen(filename, "r"));
    if (!file)
        return PLMODEL_CORPUS_UNREADABLE;
    std::unique_ptr<char[]> block(new char[read_block]);
    corpus_reader reader;
    reader.root = nullptr;
    long long pieces_skipped = 0;
    int piece_length = 0; // characters of the current piece; 0 between pieces
    long long bytes_read = 0, next_report = progress_step;
    bool read_failed = false;
    for (;;) {
        size_t got = fread(block.get(), 1, read_block, file.get());
        if (got == 0) {
            read_failed = ferror(file.get()) != 0;
            break;
        }
        const char *at = block.get(), *end = at + got;
        while (at < end && !reader.root) {
            // Skipped lines: only their pieces are counted.
            if (piece_length == 0) {
                if (pieces_skipped >= skip_lines) {
                    reader.root = *root ? *root : (*root = ptrie_create(PTRIE_ALPHABET));
                    break;
                }
                ++pieces_skipped;
            }
            ++piece_length;
            if (*at++ == '\n' || piece_length == line_piece)
                piece_length = 0;
        }
        for (; at < end; ++at) {
            char ch = *at;
            ++piece_length;
            if (is_letter(ch))
                reader.word[reader.word_length++] = ch;
            else
                reader.end_word();
            if (ch == '\n' || piece_length == line_piece) {
                reader.end_word();
                piece_length = 0;
            }
        }
        bytes_read += (long long)got;
        if (progress && bytes_read >= next_report) {
            progress(bytes_read, context);
            next_report = bytes_read + progress_step;
        }
    }
    if (reader.root)
        reader.end_word();
    if (words)
        *words = reader.words;
    if (read_failed)
        return PLMODEL_CORPUS_UNREADABLE;
    return reader.root ? PLMODEL_CORPUS_ADDED : PLMODEL_CORPUS_TOO_SHORT;
}

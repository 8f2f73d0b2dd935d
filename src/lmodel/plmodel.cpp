#include "lmodel/plmodel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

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
    if (padded == ptrie_draw_threshold_slots(PTRIE_ALPHABET) && padded == 28) {
        // Unsigned 16-bit t <= k exactly when t minus k, saturated at 0, is 0. One bit per
        // slot for t <= k; the four bits past the last slot stand for thresholds above k.
        const __m128i draws = _mm_set1_epi16((short)k), zero = _mm_setzero_si128();
        auto at_most = [&](__m128i eight) {
            return _mm_cmpeq_epi16(_mm_subs_epu16(eight, draws), zero);
        };
        auto load = [&](int slot) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(thresholds + slot));
        };
        __m128i last_four = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(thresholds + 24));
        unsigned low =
            (unsigned)_mm_movemask_epi8(_mm_packs_epi16(at_most(load(0)), at_most(load(8))));
        unsigned high = (unsigned)_mm_movemask_epi8(_mm_packs_epi16(
            at_most(load(16)),
            _mm_andnot_si128(_mm_set_epi16(-1, -1, -1, -1, 0, 0, 0, 0), at_most(last_four))));
        unsigned above = ~(low | high << 16); // bit 31 at least is set
        return __builtin_ctz(above);
    }
#endif
    int counted = 0;
    for (int slot = 0; slot < padded; ++slot)
        counted += thresholds[slot] <= k;
    return counted;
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
__attribute__((always_inline)) inline int draw_slot(ptrie_node *node, draw_source &draws) {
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

bool entry_before(const hash_slot &a, const hash_slot &b) {
    if (!a.value || !b.value)
        return a.value && !b.value;
    double pa = static_cast<const word_entry *>(a.value)->prob;
    double pb = static_cast<const word_entry *>(b.value)->prob;
    if (pa != pb)
        return pa > pb;
    return a.key < b.key;
}

// The distinct words of one Monte Carlo call, counted under the word id of the node where each
// ends, and the completion table they make. The table is the one that adding every sample to a
// 256-slot table with hashtable_add and sorting it with word_entry_comparator would give: it
// doubles whenever a sample is stored while it is half full, and once sorted its slots hold the
// entries most drawn first, ties by key (a prob is the share added once per sample, so it grows
// with the number of samples), then the empty slots.
class sample_tally {
  public:
    explicit sample_tally(int samples) {
        size_t capacity = 16;
        while (capacity < 2 * (size_t)std::max(samples, 0))
            capacity *= 2;
        slots.assign(capacity, {0, -1});
        words.reserve((size_t)std::clamp(samples, 0, 1024));
        texts.reserve(16 * words.capacity());
    }

    void count(const sample_walk &walk) {
        if ((int)words.size() >= table_size / 2)
            table_size *= 2;
        int32_t key = walk.node->word_id;
        probe_slot &slot = find(key);
        if (slot.index >= 0) {
            words[(size_t)slot.index].drawn++;
            return;
        }
        slot = {key, (int)words.size()};
        words.push_back({key, 1, texts.size(), (size_t)walk.length});
        texts.insert(texts.end(), walk.word, walk.word + walk.length);
    }

    hashtable *completion_table(int samples) {
        std::vector<uint32_t> order = most_drawn_first(samples);
        // The prob of a word drawn c times: the share added c times over, as the samples came.
        int most_drawn = words.empty() ? 0 : words[order[0]].drawn;
        std::vector<double> prob_of((size_t)most_drawn + 1, 0.0);
        double share = 1.0 / samples;
        for (size_t c = 1; c < prob_of.size(); ++c)
            prob_of[c] = prob_of[c - 1] + share;
        // The entries and then their words, in one block that starts with the first entry.
        size_t letters = texts.size() + words.size(); // with a terminator each
        auto *entries =
            static_cast<word_entry *>(malloc(words.size() * sizeof(word_entry) + letters));
        if (!entries && !words.empty()) {
            fprintf(stderr, "Assertion failed: entries != NULL in plmodel\n");
            abort();
        }
        char *text = reinterpret_cast<char *>(entries + words.size());
        hashtable *table = hashtable_create(table_size);
        for (size_t i = 0; i < words.size(); ++i) {
            const sampled_word &word = words[order[i]];
            memcpy(text, texts.data() + word.text, word.length);
            text[word.length] = '\0';
            entries[i] = {text, prob_of[(size_t)word.drawn]};
            text += word.length + 1;
            table->slots[i] = {word.key, &entries[i]};
        }
        table->count = (int32_t)words.size();
        return table;
    }

  private:
    struct sampled_word {
        int32_t key;
        int drawn;     // samples that gave the word
        size_t text;   // where its letters start in texts
        size_t length; // how many there are
    };
    struct probe_slot {
        int32_t key;
        int index; // of the word in words, -1 when the slot is empty
    };

    // The indices of the words, most drawn first, ties by key: ascending (samples - drawn, key),
    // sorted as one integer a byte at a time from the lowest, each pass stable. A byte that is 0
    // in every word needs no pass.
    std::vector<uint32_t> most_drawn_first(int samples) const {
        struct item {
            uint64_t order;
            uint32_t index;
        };
        std::vector<item> items(words.size()), sorted(words.size());
        uint64_t bytes_in_use = 0;
        for (size_t i = 0; i < words.size(); i++) {
            uint64_t order =
                (uint64_t)(uint32_t)(samples - words[i].drawn) << 32 | (uint32_t)words[i].key;
            items[i] = {order, (uint32_t)i};
            bytes_in_use |= order;
        }
        for (int shift = 0; shift < 64; shift += 8) {
            if (((bytes_in_use >> shift) & 0xFF) == 0)
                continue;
            size_t start[257] = {0};
            for (const item &it : items)
                start[((it.order >> shift) & 0xFF) + 1]++;
            for (int digit = 0; digit < 256; digit++)
                start[digit + 1] += start[digit];
            for (const item &it : items)
                sorted[start[(it.order >> shift) & 0xFF]++] = it;
            items.swap(sorted);
        }
        std::vector<uint32_t> indices(items.size());
        for (size_t i = 0; i < items.size(); i++)
            indices[i] = items[i].index;
        return indices;
    }

    // The slot that holds key, or the empty one where it would go.
    probe_slot &find(int32_t key) {
        size_t mask = slots.size() - 1;
        size_t at = ((uint32_t)key * 2654435761u) & mask;
        while (slots[at].index >= 0 && slots[at].key != key)
            at = (at + 1) & mask;
        return slots[at];
    }

    std::vector<probe_slot> slots; // open addressing by key
    std::vector<sampled_word> words;
    std::vector<char> texts;
    int table_size = 256;
};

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
    ptrie_node *start = root;
    for (const char *ch = prefix; *ch; ++ch) {
        start = plmodel_walk_tree(start, *ch);
        if (!start)
            return nullptr;
    }
    // The samples are independent walks. Several run side by side, one step each in turn, so
    // that while one waits for its next node to arrive from memory the others draw.
    constexpr int side_by_side = 8;
    sample_walk walks[side_by_side];
    int prefix_length = (int)std::min(strlen(prefix), (size_t)longest_word);
    sample_tally tally(samples);
    draw_source draws;
    int started = 0, running = 0;
    for (; running < side_by_side && started < samples; ++running, ++started)
        walks[running].begin(start, prefix, prefix_length);
    while (running > 0) {
        for (int at = 0; at < running; ++at) {
            sample_walk &walk = walks[at];
            int slot = draw_slot(walk.node, draws);
            if (slot >= 0 && slot < walk.node->alphabet_size) {
                if (!walk.step(slot))
                    return nullptr;
                continue;
            }
            tally.count(walk);
            if (started < samples) {
                walk.begin(start, prefix, prefix_length);
                ++started;
            } else {
                walks[at--] = walks[--running];
            }
        }
    }
    return tally.completion_table(samples);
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
    // The entries of a completion table share one block, which starts with the entry at the
    // lowest address.
    void *block = nullptr;
    for (int at = 0; at < table->size; ++at)
        if (table->slots[at].value &&
            (!block || std::less<void *>()(table->slots[at].value, block)))
            block = table->slots[at].value;
    free(block);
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

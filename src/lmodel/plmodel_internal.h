// The machinery behind plmodel.cpp, which alone includes it: the sampler's draws and walks,
// the tally of a Monte Carlo call, the corpus reader.
#pragma once

#include "base/require.h"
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

// The held entry of a draw (see ptrie_draw_index): the first whose running sum of
// probabilities exceeds the draw; up to ten draws. -1 (after "Bad tree element") when none
// qualifies.
__attribute__((always_inline)) inline int draw_entry(ptrie_node *node, draw_source &draws) {
    for (int attempt = 0; attempt < draws_per_slot; ++attempt) {
        // The node is first read after the draw: the generator's lock would otherwise wait for
        // the node to arrive from memory.
        int k = draws.next();
        int entry = ptrie_draw_index(node, k);
        if (entry <= node->used)
            return entry;
    }
    fputs("Bad tree element\n", stderr);
    return -1;
}

// An entry holding the first length characters of word, with prob 0.
word_entry *new_word_entry(const char *word, size_t length) {
    auto *entry = static_cast<word_entry *>(malloc(sizeof(word_entry) + length + 1));
    require(entry != NULL, "plmodel", "entry!=NULL");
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
    // Goes on with the letter of the node's held entry; false when it has no child there.
    bool step(int entry) {
        ptrie_node *child = ptrie_held_children(node)[entry];
        if (!child)
            return false;
        if (length < longest_word)
            word[length++] = ptrie_uncode(ptrie_held_letters(node)[entry]);
        node = child;
        ptrie_prefetch_draw(child);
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
        require(entries != NULL || words.empty(), "plmodel", "entries!=NULL");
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

// ---- Model construction ----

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

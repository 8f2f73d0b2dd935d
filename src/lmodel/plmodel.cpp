#include "lmodel/plmodel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int longest_word = PLMODEL_WORD_CAPACITY - 1;
constexpr int draws_per_slot = 10;

// A draw in [0, 1]: an integer uniform in 0..32767 from the standard generator, over 32767.
double draw() {
    return (rand() & 32767) / 32767.0;
}

// The slot whose running sum of probabilities first exceeds a draw; up to ten draws. -1 (after
// "Bad tree element") when none qualifies.
int draw_slot(const ptrie_node *node) {
    const double *probs = node->probs;
    int slots = node->alphabet_size + 1;
    for (int attempt = 0; attempt < draws_per_slot; ++attempt) {
        double r = draw();
        double sum = 0.0;
        for (int slot = 0; slot < slots; ++slot) {
            sum += probs[slot];
            if (sum > r)
                return slot;
        }
    }
    printf("Bad tree element\n");
    return -1;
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

// Sorts the whole slot array as word_entry_comparator orders it. Empty slots are all alike
// (key 0, no value), so moving them to the back and sorting the rest gives the same array.
void sort_completions(hashtable *table) {
    hash_slot *first = table->slots, *last = table->slots + table->size;
    hash_slot *occupied_end =
        std::stable_partition(first, last, [](const hash_slot &s) { return s.value != nullptr; });
    std::sort(first, occupied_end, entry_before);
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
    char word[PLMODEL_WORD_CAPACITY];
    int prefix_length = (int)std::min(strlen(prefix), (size_t)longest_word);
    memcpy(word, prefix, (size_t)prefix_length);
    double share = 1.0 / samples;
    for (int sample = 0; sample < samples; ++sample) {
        ptrie_node *node = start;
        int length = prefix_length;
        for (;;) {
            int slot = draw_slot(node);
            if (slot < 0 || slot == node->alphabet_size)
                break;
            ptrie_node *child = node->children[slot];
            if (!child) {
                plmodel_release_completions(table);
                return nullptr;
            }
            if (length < longest_word)
                word[length++] = ptrie_uncode(slot);
            node = child;
        }
        word[length] = '\0';
        auto *entry = static_cast<word_entry *>(hashtable_get(table, node->word_id));
        if (!entry)
            entry = create_word_data(word, 0.0);
        entry->prob += share;
        hashtable_add(table, entry, node->word_id);
    }
    sort_completions(table);
    return table;
}

void plmodel_random_walk(ptrie_node *node, char *out) {
    int length = 0;
    while (length < longest_word) {
        int slot = draw_slot(node);
        if (slot < 0 || slot == node->alphabet_size || !node->children[slot])
            break;
        out[length++] = ptrie_uncode(slot);
        node = node->children[slot];
    }
    out[length] = '\0';
}

word_entry *create_word_data(const char *word, double prob) {
    auto *entry = static_cast<word_entry *>(malloc(sizeof(word_entry)));
    char *copy = strdup(word);
    if (!entry || !copy) {
        fprintf(stderr, "Assertion failed: entry != NULL in plmodel\n");
        abort();
    }
    entry->word = copy;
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
    for (int at = 0; at < table->size; ++at) {
        auto *entry = static_cast<word_entry *>(table->slots[at].value);
        if (entry) {
            free(entry->word);
            free(entry);
        }
    }
    hashtable_destroy(table);
}

// ---- Model construction ----

ptrie_node *plmodel_analyse_file(const char *filename, ptrie_node *root) {
    plmodel_analyse_corpus(filename, &root, PLMODEL_SKIPPED_LINES, nullptr, nullptr, nullptr);
    return root;
}

namespace {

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
            if (ptrie_isletter(ch))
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

#include "lmodel/ptrie.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

int uniq_id = 1;
int created = 0;
int destroyed = 0;
int reachable = 0;

namespace {

// letter byte + counts + word_id of a 26-letter node
constexpr long block_bytes = 1 + (PTRIE_ALPHABET + 1) * 4 + 4;
// what a well-formed node needs after its size entry: its block and one entry per slot
constexpr long least_node_bytes = block_bytes + (PTRIE_ALPHABET + 1) * 4;

char read_error[200] = "";

void set_read_error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(read_error, sizeof read_error, format, args);
    va_end(args);
}

// Releases a subtree that never became part of a model (a damaged file); not a pruning.
void release_subtree(ptrie_node *node) {
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (node->children[slot])
            release_subtree(node->children[slot]);
    free(node);
}

int32_t get_int32(const unsigned char *at) {
    return (int32_t)((uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 |
                     (uint32_t)at[3] << 24);
}

void put_int32(unsigned char *at, int32_t value) {
    uint32_t bits = (uint32_t)value;
    at[0] = (unsigned char)bits;
    at[1] = (unsigned char)(bits >> 8);
    at[2] = (unsigned char)(bits >> 16);
    at[3] = (unsigned char)(bits >> 24);
}

// Parses model data held in memory. Every read is checked against the end of the data, and a
// node is allocated only when the data still holds its block and child entries, so a damaged
// file never makes the reader allocate more than its size justifies.
struct model_parser {
    const unsigned char *start, *at, *end;
    long base; // file offset of start, for the messages

    long offset() const { return base + (long)(at - start); }

    bool take_int32(int32_t *value) {
        if (end - at < 4) {
            set_read_error("the file ends early, at byte %ld", base + (long)(end - start));
            return false;
        }
        *value = get_int32(at);
        at += 4;
        return true;
    }

    ptrie_node *node(int32_t alphabet_size, int depth) {
        long size_entry_offset = offset() - 4;
        if (alphabet_size != PTRIE_ALPHABET) {
            set_read_error("a size entry is %d, not %d (byte %ld)", (int)alphabet_size,
                           PTRIE_ALPHABET, size_entry_offset);
            return nullptr;
        }
        if (end - at < least_node_bytes) {
            set_read_error("the file ends early, at byte %ld", base + (long)(end - start));
            return nullptr;
        }
        ptrie_node *node = ptrie_create(alphabet_size);
        node->letter = (char)*at++;
        int64_t total = 0;
        for (int slot = 0; slot <= alphabet_size; ++slot) {
            node->counts[slot] = get_int32(at);
            at += 4;
            total += node->counts[slot];
            if (node->counts[slot] < 0) {
                set_read_error("a count is negative in the node at byte %ld", size_entry_offset);
                free(node);
                return nullptr;
            }
        }
        node->word_id = get_int32(at);
        at += 4;
        if (node->word_id < 0) {
            set_read_error("a word id is negative in the node at byte %ld", size_entry_offset);
            free(node);
            return nullptr;
        }
        if (depth > 0 && total == 0) {
            set_read_error("a node below the root has no counts (byte %ld)", size_entry_offset);
            free(node);
            return nullptr;
        }
        for (int slot = 0; slot <= alphabet_size; ++slot) {
            int32_t child_size;
            if (!take_int32(&child_size)) {
                release_subtree(node);
                return nullptr;
            }
            if (child_size == 0)
                continue;
            if (depth == PTRIE_MAX_DEPTH) {
                set_read_error("the nodes nest deeper than %d levels (byte %ld)", PTRIE_MAX_DEPTH,
                               offset() - 4);
                release_subtree(node);
                return nullptr;
            }
            node->children[slot] = this->node(child_size, depth + 1);
            if (!node->children[slot]) {
                release_subtree(node);
                return nullptr;
            }
        }
        for (int slot = 0; slot < alphabet_size; ++slot) {
            if (node->counts[slot] > 0 && !node->children[slot]) {
                set_read_error("letter %c has a count but no child in the node at byte %ld",
                               ptrie_uncode(slot), size_entry_offset);
                release_subtree(node);
                return nullptr;
            }
        }
        return node;
    }
};

// Appends the rest of the file to data in large blocks. False on a read error.
bool read_rest(FILE *file, std::vector<unsigned char> &data) {
    constexpr size_t chunk = 1 << 20;
    long here = ftell(file);
    if (here >= 0 && fseek(file, 0, SEEK_END) == 0) {
        long size = ftell(file);
        if (size > here)
            data.reserve(data.size() + (size_t)(size - here));
        fseek(file, here, SEEK_SET);
    }
    for (;;) {
        size_t used = data.size();
        data.resize(used + chunk);
        size_t got = fread(data.data() + used, 1, chunk, file);
        data.resize(used + got);
        if (got < chunk)
            return !ferror(file);
    }
}

// Buffers the encoded tree and hands it to the file in large blocks.
struct model_writer {
    FILE *file;
    unsigned char buffer[1 << 16];
    size_t used = 0;
    bool failed = false;

    explicit model_writer(FILE *file) : file(file) {}

    void flush() {
        if (used && fwrite(buffer, 1, used, file) != used)
            failed = true;
        used = 0;
    }
    unsigned char *room(size_t bytes) {
        if (sizeof buffer - used < bytes)
            flush();
        unsigned char *at = buffer + used;
        used += bytes;
        return at;
    }
    void int32(int32_t value) { put_int32(room(4), value); }

    // The node's block and child entries; its size entry is written by the caller.
    void node(const ptrie_node *node) {
        int slots = node->alphabet_size + 1;
        unsigned char *at = room(1 + (size_t)slots * 4 + 4);
        *at++ = (unsigned char)node->letter;
        for (int slot = 0; slot < slots; ++slot, at += 4)
            put_int32(at, node->counts[slot]);
        put_int32(at, node->word_id);
        ++reachable;
        for (int slot = 0; slot < slots; ++slot) {
            const ptrie_node *child = node->children[slot];
            if (!child) {
                int32(0);
                continue;
            }
            int32(child->alphabet_size);
            this->node(child);
        }
    }
};

// Adds count to *counter unless that would pass the 32-bit limit.
bool can_add(const int32_t *counter, int count) {
    return *counter <= INT32_MAX - count;
}

} // namespace

// ---- Creation and the model file ----

ptrie_node *ptrie_create(int alphabet_size) {
    size_t slots = (size_t)alphabet_size + 1;
    // Node, children, probs, counts: each part starts aligned for what it holds.
    static_assert(sizeof(ptrie_node) % alignof(double) == 0);
    size_t bytes =
        sizeof(ptrie_node) + slots * (sizeof(ptrie_node *) + sizeof(double) + sizeof(int32_t));
    auto *block = static_cast<unsigned char *>(calloc(1, bytes));
    if (!block) {
        fprintf(stderr, "Assertion failed: node != NULL in ptrie\n");
        abort();
    }
    auto *node = reinterpret_cast<ptrie_node *>(block);
    node->alphabet_size = alphabet_size;
    node->letter = '*';
    node->children = reinterpret_cast<ptrie_node **>(block + sizeof(ptrie_node));
    node->probs = reinterpret_cast<double *>(node->children + slots);
    node->counts = reinterpret_cast<int32_t *>(node->probs + slots);
    ++created;
    return node;
}

ptrie_node *ptrie_read(const char *filename) {
    FILE *file = fopen(filename, "rb");
    if (!file) {
        set_read_error("cannot be opened: %s", strerror(errno));
        return nullptr;
    }
    std::vector<unsigned char> data;
    bool read = read_rest(file, data);
    int read_errno = errno;
    fclose(file);
    if (!read) {
        set_read_error("cannot be read: %s", strerror(read_errno));
        return nullptr;
    }
    model_parser parser{data.data(), data.data(), data.data() + data.size(), 0};
    int32_t alphabet_size;
    if (!parser.take_int32(&alphabet_size))
        return nullptr;
    ptrie_node *root = parser.node(alphabet_size, 0);
    if (root && parser.at != parser.end) {
        set_read_error("%ld bytes follow the root's block (from byte %ld)",
                       (long)(parser.end - parser.at), parser.offset());
        release_subtree(root);
        return nullptr;
    }
    if (root)
        read_error[0] = '\0';
    return root;
}

ptrie_node *ptrie_recursive_read(FILE *file, int alphabet_size) {
    long start = ftell(file);
    std::vector<unsigned char> data;
    if (!read_rest(file, data)) {
        set_read_error("cannot be read: %s", strerror(errno));
        return nullptr;
    }
    model_parser parser{data.data(), data.data(), data.data() + data.size(), start > 0 ? start : 0};
    ptrie_node *node = parser.node(alphabet_size, 0);
    if (node) {
        read_error[0] = '\0';
        if (parser.at != parser.end)
            fseek(file, -(long)(parser.end - parser.at), SEEK_CUR);
    }
    return node;
}

const char *ptrie_read_error(void) {
    return read_error;
}

int ptrie_write_checked(ptrie_node *root, const char *filename) {
    FILE *file = fopen(filename, "wb");
    if (!file)
        return 0;
    auto writer = std::make_unique<model_writer>(file);
    writer->int32(root->alphabet_size);
    writer->node(root);
    writer->flush();
    bool written = !writer->failed && fflush(file) == 0;
    return fclose(file) == 0 && written;
}

void ptrie_write(ptrie_node *root, const char *filename) {
    ptrie_write_checked(root, filename);
}

void ptrie_write_recurse(ptrie_node *node, FILE *file) {
    auto writer = std::make_unique<model_writer>(file);
    writer->int32(node->alphabet_size);
    writer->node(node);
    writer->flush();
}

void ptrie_normalize(ptrie_node *node) {
    double sum = 0.0;
    for (int slot = 0; slot <= node->alphabet_size; ++slot) {
        sum += node->counts[slot];
        if (node->children[slot])
            ptrie_normalize(node->children[slot]);
    }
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        node->probs[slot] = sum > 0.0 ? node->counts[slot] / sum : 0.0;
}

// ---- Letter coding ----

int ptrie_code(char c) {
    return ((signed char)c | 0x20) - 'a';
}

char ptrie_uncode(int i) {
    return (char)('a' + i);
}

int ptrie_isletter(char c) {
    int code = ptrie_code(c);
    return code >= 0 && code < 26;
}

// ---- Model construction ----

void ptrie_insert(ptrie_node *node, const char *word) {
    for (;; ++word) {
        if (*word == '\0') {
            int end = node->alphabet_size;
            if (can_add(&node->counts[end], 1))
                ++node->counts[end];
            if (node->word_id == 0)
                node->word_id = uniq_id++;
            return;
        }
        int slot = ptrie_code(*word);
        if (slot < 0 || slot >= node->alphabet_size)
            return;
        if (!node->children[slot]) {
            ptrie_node *child = ptrie_create(node->alphabet_size);
            child->letter = *word;
            node->children[slot] = child;
        }
        if (can_add(&node->counts[slot], 1))
            ++node->counts[slot];
        node = node->children[slot];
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
        if (probe && !can_add(&probe->counts[slot], count))
            return 0;
        probe = probe ? probe->children[slot] : nullptr;
    }
    if (probe && !can_add(&probe->counts[probe->alphabet_size], count))
        return 0;
    if (count == 0)
        return 1;
    for (; *word; ++word) {
        int slot = ptrie_code(*word);
        if (!node->children[slot]) {
            ptrie_node *child = ptrie_create(node->alphabet_size);
            child->letter = *word;
            node->children[slot] = child;
        }
        node->counts[slot] += count;
        node = node->children[slot];
    }
    node->counts[node->alphabet_size] += count;
    if (node->word_id == 0)
        node->word_id = uniq_id++;
    return 1;
}

int ptrie_prune(ptrie_node *node, int min_count, double min_ratio, int *has_word) {
    if (node->word_id != 0)
        *has_word = 1;
    int64_t sum = 0;
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        sum += node->counts[slot];
    if (sum == 0)
        return -1;
    int cut = 0;
    for (int slot = 0; slot <= node->alphabet_size; ++slot) {
        ptrie_node *child = node->children[slot];
        if (!child)
            continue;
        int count = node->counts[slot];
        bool delete_child = false;
        if (count < min_count || (double)count / (double)sum < min_ratio) {
            delete_child = true;
        } else if ((int64_t)count < 5 * (int64_t)min_count) {
            node->counts[slot] -= min_count;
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
            prune_sub_tree(child);
            node->children[slot] = nullptr;
            node->counts[slot] = 0;
            ++cut;
        }
    }
    return cut;
}

void prune_sub_tree(ptrie_node *node) {
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (node->children[slot])
            prune_sub_tree(node->children[slot]);
    free(node);
    ++destroyed;
}

long long ptrie_remove_rare_words(ptrie_node *node, int min_word_count) {
    int end = node->alphabet_size;
    long long removed = 0;
    if (node->counts[end] > 0 && node->counts[end] < min_word_count) {
        removed = node->counts[end];
        node->counts[end] = 0;
        node->word_id = 0;
    }
    for (int slot = 0; slot < end; ++slot) {
        ptrie_node *child = node->children[slot];
        if (!child)
            continue;
        long long below = ptrie_remove_rare_words(child, min_word_count);
        removed += below;
        node->counts[slot] = (int32_t)std::max<long long>(0, node->counts[slot] - below);
        bool child_has_counts = false;
        for (int k = 0; k <= end && !child_has_counts; ++k)
            child_has_counts = child->counts[k] > 0;
        if (!child_has_counts) {
            prune_sub_tree(child);
            node->children[slot] = nullptr;
            node->counts[slot] = 0;
        }
    }
    return removed;
}

// The machinery behind ptrie.cpp, which alone includes it: the layout of a node's block, the
// node pool, the model file's reader and writer.
#pragma once

#include "base/require.h"
#include "lmodel/ptrie.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/stat.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

// Under AddressSanitizer every node is a heap block of its own instead of a pool slot, so that
// a read past a node or after its release is caught and a lost subtree shows up as a leak.
#if defined(__SANITIZE_ADDRESS__)
#define PTRIE_NODES_ON_THE_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PTRIE_NODES_ON_THE_HEAP 1
#endif
#endif
#ifndef PTRIE_NODES_ON_THE_HEAP
#define PTRIE_NODES_ON_THE_HEAP 0
#endif

namespace {

struct file_closer {
    void operator()(FILE *file) const { fclose(file); }
};

// letter byte + counts + word_id of a 26-letter node
constexpr long block_bytes = 1 + (PTRIE_ALPHABET + 1) * 4 + 4;
// what a well-formed node needs after its size entry: its block and one entry per slot
constexpr long least_node_bytes = block_bytes + (PTRIE_ALPHABET + 1) * 4;

static_assert(sizeof(ptrie_node) % alignof(double) == 0);

// A node's block: its record, then, when it has room in its block, its slot arrays.
constexpr size_t node_bytes(int room) {
    return (sizeof(ptrie_node) + ptrie_slot_bytes(room) + 7) / 8 * 8;
}

// The next room of slot arrays that must grow: small steps while nodes are small, as most are.
int grown_room(int room, int alphabet_size) {
    return std::min(alphabet_size, room < 2 ? room + 1 : room * 2);
}

// Nodes come from large zeroed chunks, so that reading a model of a million nodes costs a
// few page faults and no heap call per node; a block has the size of its node's room, and a
// released block is kept for the next node of that room. The chunks live until the process
// ends. Threads share the pool (the personal model is saved on a thread of its own), so taking
// and giving hold its lock.
class node_pool {
  public:
    void *take(int room) {
        size_t bytes = node_bytes(room);
#if PTRIE_NODES_ON_THE_HEAP
        return calloc(1, bytes);
#endif
        void *reused = nullptr;
        {
            std::lock_guard<std::mutex> hold(guard);
            released_node *&kept = released[room];
            if (!kept) {
                if ((size_t)(chunk_end - chunk_at) < bytes)
                    new_chunk();
                void *fresh = chunk_at; // a new chunk is zeroed already
                chunk_at += bytes;
                return fresh;
            }
            reused = kept;
            kept = kept->next;
        }
        memset(reused, 0, bytes);
        return reused;
    }
    void give(void *node, int room) {
#if PTRIE_NODES_ON_THE_HEAP
        (void)room;
        free(node);
        return;
#endif
        auto *entry = static_cast<released_node *>(node);
        std::lock_guard<std::mutex> hold(guard);
        entry->next = released[room];
        released[room] = entry;
    }

  private:
    struct released_node {
        released_node *next;
    };
    static constexpr size_t chunk_bytes = 32 << 20;
    std::mutex guard;
    unsigned char *chunk_at = nullptr, *chunk_end = nullptr;
    released_node *released[PTRIE_LARGEST_ALPHABET + 1] = {};

    void new_chunk() {
#if defined(__linux__)
        void *chunk =
            mmap(nullptr, chunk_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        require(chunk != MAP_FAILED, "ptrie", "chunk!=MAP_FAILED");
        madvise(chunk, chunk_bytes, MADV_HUGEPAGE);
#else
        void *chunk = calloc(1, chunk_bytes);
        require(chunk != NULL, "ptrie", "chunk!=NULL");
#endif
        chunk_at = static_cast<unsigned char *>(chunk);
        chunk_end = chunk_at + chunk_bytes;
    }
};

// The module counters are counted from every thread that makes or writes nodes.
inline void count_one(int &counter) {
    __atomic_fetch_add(&counter, 1, __ATOMIC_RELAXED);
}

node_pool &pool() {
    static node_pool nodes;
    return nodes;
}

unsigned char *inline_slots(ptrie_node *node) {
    return reinterpret_cast<unsigned char *>(node + 1);
}

// A node whose block has room for room held letter slots.
ptrie_node *create_node(int alphabet_size, int room) {
    require(alphabet_size >= 0 && alphabet_size <= PTRIE_LARGEST_ALPHABET, "ptrie",
            "alphabet_size<=PTRIE_LARGEST_ALPHABET");
    auto *node = static_cast<ptrie_node *>(pool().take(room));
    require(node != NULL, "ptrie", "node!=NULL");
    node->alphabet_size = alphabet_size;
    node->letter = '*';
    node->room = node->room_inline = (uint8_t)room;
    node->slots = inline_slots(node);
    count_one(created);
    return node;
}

void release_node(ptrie_node *node) {
    if (node->slots != inline_slots(node))
        free(node->slots);
    pool().give(node, node->room_inline);
}

// Copies the first used entries of every slot array from one room's arrays to another's.
void copy_slots(unsigned char *to, int to_room, const unsigned char *from, int from_room,
                int used) {
    struct array {
        size_t (*offset)(int room);
        size_t entry_bytes;
    };
    static constexpr array arrays[] = {
        {[](int) { return (size_t)0; }, 2},
        {[](int room) { return (size_t)room * 2; }, 1},
        {ptrie_slot_children_offset, sizeof(void *)},
        {ptrie_slot_counts_offset, 4},
        {ptrie_slot_probs_offset, sizeof(double)},
    };
    for (const array &each : arrays)
        memcpy(to + each.offset(to_room), from + each.offset(from_room),
               (size_t)used * each.entry_bytes);
}

// Slot arrays with room for one more held slot, moved out of the node's block when they grow.
void make_room(ptrie_node *node) {
    if (node->used < node->room)
        return;
    int room = grown_room(node->room, node->alphabet_size);
    auto *grown = static_cast<unsigned char *>(calloc(1, ptrie_slot_bytes(room)));
    require(grown != NULL, "ptrie", "grown!=NULL");
    copy_slots(grown, room, node->slots, node->room, node->used);
    if (node->slots != inline_slots(node))
        free(node->slots);
    node->slots = grown;
    node->room = (uint8_t)room;
}

// The number of draws k in 0..32767 with k / 32767.0 < sum, given that many for a smaller sum.
__attribute__((always_inline)) inline int draws_below(double sum, int at_least) {
    int k = std::max(at_least, (int)std::min(32768.0, sum * 32767.0));
    while (k > at_least && (k - 1) / 32767.0 >= sum)
        --k;
    while (k < 32768 && k / 32767.0 < sum)
        ++k;
    return k;
}

// Each thread's own: a model read on the saving thread leaves the reason of another's alone.
thread_local char read_error[200] = "";

void set_read_error(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(read_error, sizeof read_error, format, args);
    va_end(args);
}

// Releases a subtree that never became part of a model (a damaged file); not a pruning.
void release_subtree(ptrie_node *node) {
    for (int at = 0; at < node->used; ++at)
        if (ptrie_held_children(node)[at])
            release_subtree(ptrie_held_children(node)[at]);
    release_node(node);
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

// The model file from its current position, read in large blocks.
class model_source {
  public:
    explicit model_source(FILE *file)
        : file(file), capacity(capacity_for(file)), buffer(new unsigned char[capacity]),
          at(buffer.get()), end(buffer.get()) {
        long position = ftell(file);
        buffer_offset = position > 0 ? position : 0;
    }

    const unsigned char *at_data() const { return at; }
    void skip(size_t bytes) { at += bytes; }
    long offset() const { return buffer_offset + (long)(at - buffer.get()); }
    size_t unused() const { return (size_t)(end - at); }

    // True when the next bytes bytes are in the buffer; otherwise the read error says why.
    bool have(size_t bytes) { return (size_t)(end - at) >= bytes || refill_for(bytes); }

  private:
    static constexpr size_t largest = 1 << 20, smallest = 4096;
    FILE *file;
    size_t capacity;
    std::unique_ptr<unsigned char[]> buffer;
    unsigned char *at, *end;
    long buffer_offset; // file offset of buffer[0], for the messages
    bool at_eof = false, failed = false;
    int error_number = 0;

    // have() when the buffer runs short: out of the way of the common case.
    __attribute__((noinline)) bool refill_for(size_t bytes) {
        refill();
        if ((size_t)(end - at) >= bytes)
            return true;
        if (failed)
            set_read_error("cannot be read: %s", strerror(error_number));
        else
            set_read_error("the file ends early, at byte %ld",
                           buffer_offset + (long)(end - buffer.get()));
        return false;
    }

    // A small file (a personal model, say) needs no large buffer; one that grows while it is
    // read still reads, a smallest buffer at a time.
    static size_t capacity_for(FILE *file) {
        struct stat info;
        if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
            return largest;
        return std::clamp((size_t)info.st_size + 1, smallest, largest);
    }

    void refill() {
        size_t left = (size_t)(end - at);
        memmove(buffer.get(), at, left);
        buffer_offset += (long)(at - buffer.get());
        at = buffer.get();
        end = at + left;
        while (!at_eof && end < buffer.get() + capacity) {
            size_t got = fread(end, 1, (size_t)(buffer.get() + capacity - end), file);
            end += got;
            if (got == 0) {
                at_eof = true;
                failed = ferror(file) != 0;
                error_number = errno;
            }
        }
    }
};

// Every read is checked against what the file holds, and a node is allocated only once its
// block and child entries are in the buffer, so a damaged file never makes the reader allocate
// more than its size justifies; the depth is bounded by PTRIE_MAX_DEPTH.
class model_parser {
  public:
    explicit model_parser(model_source &source) : source(source) {}

    bool take_int32(int32_t *value) {
        if (!source.have(4))
            return false;
        *value = get_int32(source.at_data());
        source.skip(4);
        return true;
    }

    // The node whose size entry was just taken, with its subtree; null on damage.
    ptrie_node *node(int32_t alphabet_size, int depth) {
        long node_offset = source.offset() - 4;
        if (alphabet_size != PTRIE_ALPHABET) {
            set_read_error("a size entry is %d, not %d (byte %ld)", (int)alphabet_size,
                           PTRIE_ALPHABET, node_offset);
            return nullptr;
        }
        if (!source.have(least_node_bytes))
            return nullptr;
        const unsigned char *at = source.at_data();
        // The letters with a count are held in the node's own block; a child in a slot with
        // no count (a file may hold one) moves the arrays out.
        // The counts are read from the buffer where they lie: a frame per level of nesting
        // stays small.
        const unsigned char *counts = at + 1;
        int32_t any = 0;
        uint32_t held = 0;
        for (int slot = 0; slot <= alphabet_size; ++slot) {
            int32_t count = get_int32(counts + 4 * slot);
            any |= count;
            if (slot < alphabet_size)
                held |= (uint32_t)(count != 0) << slot;
        }
        bool negative = false;
        for (int slot = 0; slot <= alphabet_size; ++slot)
            negative |= get_int32(counts + 4 * slot) < 0;
        ptrie_node *node = create_node(alphabet_size, ptrie_bits(held));
        node->letter = (char)*at;
        for (uint32_t rest = held; rest; rest &= rest - 1) { // most nodes hold one or two
            int slot = __builtin_ctz(rest);
            ptrie_held_letters(node)[node->used] = (uint8_t)slot;
            ptrie_held_counts(node)[node->used++] = get_int32(counts + 4 * slot);
        }
        node->held = held;
        node->end_count = get_int32(counts + 4 * alphabet_size);
        at += 1 + 4 * (alphabet_size + 1);
        node->word_id = get_int32(at);
        source.skip(block_bytes);
        bool word_ends = node->end_count > 0;
        const char *damage = negative            ? "a count is negative"
                             : node->word_id < 0 ? "a word id is negative"
                             : depth > 0 && !any ? "a node below the root has no counts"
                             : word_ends && node->word_id == 0 ? "a word ends with word id 0"
                                                               : nullptr;
        if (damage) {
            set_read_error("%s in the node at byte %ld", damage, node_offset);
            release_node(node);
            return nullptr;
        }
        if (word_ends)
            word_ids.push_back({node->word_id, node_offset});
        uint32_t with_child = 0;
        for (int slot = 0; slot <= alphabet_size; ++slot) {
            // Most entries are 0: those in the buffer are passed over at once.
            const unsigned char *entry = source.at_data();
            int in_buffer = (int)std::min(source.unused() / 4, (size_t)(alphabet_size + 1 - slot));
            int empty = 0;
            while (empty < in_buffer && get_int32(entry + 4 * empty) == 0)
                ++empty;
            source.skip(4 * (size_t)empty);
            slot += empty;
            if (slot > alphabet_size)
                break;
            int32_t child_size;
            if (!take_int32(&child_size)) {
                release_subtree(node);
                return nullptr;
            }
            if (child_size == 0)
                continue;
            if (slot == alphabet_size) {
                set_read_error("the end-of-word slot has a child in the node at byte %ld",
                               node_offset);
                release_subtree(node);
                return nullptr;
            }
            if (depth == PTRIE_MAX_DEPTH) {
                set_read_error("the nodes nest deeper than %d levels (byte %ld)", PTRIE_MAX_DEPTH,
                               source.offset() - 4);
                release_subtree(node);
                return nullptr;
            }
            ptrie_node *child = this->node(child_size, depth + 1);
            if (!child) {
                release_subtree(node);
                return nullptr;
            }
            if (held >> slot & 1u) // the children come in slot order, most where the counts are
                ptrie_held_children(node)[ptrie_bits_below(node->held, slot)] = child;
            else
                ptrie_set_child(node, slot, child);
            with_child |= 1u << slot;
        }
        // Every held slot has a positive count.
        if (uint32_t missing = held & ~with_child) {
            set_read_error("letter %c has a count but no child in the node at byte %ld",
                           ptrie_uncode(__builtin_ctz(missing)), node_offset);
            release_subtree(node);
            return nullptr;
        }
        return node;
    }

    // After a whole tree: false, with the read error, when two of its words share an id (the
    // completions of a prefix are told apart by it).
    bool word_ids_unique() {
        // Ids are mostly handed out in turn: one bit per id below a bound tells quickly that
        // none repeats; the sort finds the pair to name.
        int32_t largest = 0;
        for (const word_id_at &word : word_ids)
            largest = std::max(largest, word.id);
        if ((size_t)largest <= 16 * word_ids.size() + 4096) {
            std::vector<bool> seen((size_t)largest + 1);
            bool repeated = false;
            for (const word_id_at &word : word_ids) {
                repeated |= seen[(size_t)word.id];
                seen[(size_t)word.id] = true;
            }
            if (!repeated)
                return true;
        }
        std::sort(word_ids.begin(), word_ids.end());
        for (size_t k = 1; k < word_ids.size(); ++k)
            if (word_ids[k].id == word_ids[k - 1].id) {
                set_read_error("the nodes at bytes %ld and %ld share the word id %d",
                               std::min(word_ids[k - 1].offset, word_ids[k].offset),
                               std::max(word_ids[k - 1].offset, word_ids[k].offset),
                               (int)word_ids[k].id);
                return false;
            }
        return true;
    }

  private:
    struct word_id_at {
        int32_t id;
        long offset; // of the node's size entry
        bool operator<(const word_id_at &other) const {
            return id != other.id ? id < other.id : offset < other.offset;
        }
    };
    model_source &source;
    std::vector<word_id_at> word_ids; // of the nodes where a word ends
};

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
        int letters = node->alphabet_size;
        unsigned char *at = room(1 + (size_t)(letters + 1) * 4 + 4);
        *at++ = (unsigned char)node->letter;
        memset(at, 0, (size_t)letters * 4);
        const uint8_t *held_letters = ptrie_held_letters(node);
        const int32_t *held_counts = ptrie_held_counts(node);
        for (int held = 0; held < node->used; ++held)
            put_int32(at + 4 * held_letters[held], held_counts[held]);
        at += 4 * letters;
        put_int32(at, node->end_count);
        put_int32(at + 4, node->word_id);
        count_one(reachable);
        ptrie_node *const *children = ptrie_held_children(node);
        int held = 0;
        for (int slot = 0; slot <= letters; ++slot) {
            const ptrie_node *child = nullptr;
            if (held < node->used && held_letters[held] == slot)
                child = children[held++];
            if (!child) {
                int32(0);
                continue;
            }
            int32(child->alphabet_size);
            this->node(child);
        }
    }
};

// The nodes' own probabilities first, then their children: nodes lie in memory in the order of
// the file, so the walk streams through them once.
void normalize_subtree(ptrie_node *node) {
    ptrie_normalize_node(node);
    for (int held = 0; held < node->used; ++held)
        if (ptrie_held_children(node)[held])
            normalize_subtree(ptrie_held_children(node)[held]);
}

struct attached_refiner {
    const ptrie_node *root;
    ptrie_refiner *refiner;
    void *context;
};

std::vector<attached_refiner> &refiners() {
    static std::vector<attached_refiner> all;
    return all;
}

// Adds count to *counter unless that would pass the 32-bit limit.
bool can_add(const int32_t *counter, int count) {
    return *counter <= INT32_MAX - count;
}

} // namespace

// Limits of the model file reader against hostile files: random bytes, damaged models, counts
// that do not fit, and nesting far deeper than any corpus line gives. Whatever the file, the
// reader answers with a model or with null and a reason, allocates nodes only for what the file
// holds, and uses a bounded amount of stack.
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"
#include "support/model_files.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <vector>

namespace {

constexpr int slots = PTRIE_ALPHABET + 1;
constexpr size_t node_bytes = 221; // size entry, block and one entry per slot, per node

// Size entry and block of one node; its child entries follow.
void put_node(bytes *out, char letter, const int32_t (&counts)[slots], int32_t word_id) {
    append_int32(*out, PTRIE_ALPHABET);
    out->push_back((uint8_t)letter);
    for (int32_t count : counts)
        append_int32(*out, count);
    append_int32(*out, word_id);
}

// A model of the one word of `depth` letters a: each node below the root is one level deeper.
bytes chain_model(int depth) {
    bytes out;
    out.reserve(node_bytes * (size_t)(depth + 1) + 4);
    for (int level = 0; level <= depth; ++level) {
        int32_t counts[slots] = {};
        if (level < depth)
            counts[0] = 1;
        else
            counts[PTRIE_ALPHABET] = 1;
        put_node(&out, level == 0 ? '*' : 'a', counts, level == depth ? 1 : 0);
    }
    // The deepest node has no child; every node above it has none after slot a.
    for (int entry = 0; entry < slots; ++entry)
        append_int32(out, 0);
    for (int level = 0; level < depth; ++level)
        for (int entry = 1; entry < slots; ++entry)
            append_int32(out, 0);
    return out;
}

struct read_outcome {
    ptrie_node *root;
    std::string error;
    int nodes_allocated;
};

read_outcome read_model(const char *name, const bytes &data) {
    std::string path = scratch_path(name);
    write_bytes(path, data);
    int before = created;
    ptrie_node *root = ptrie_read(path.c_str());
    return {root, ptrie_read_error(), created - before};
}

// Every node the reader allocates is backed by a node's worth of the file.
void expect_nodes_backed_by_file(const read_outcome &outcome, size_t file_size) {
    EXPECT_LE((size_t)outcome.nodes_allocated, file_size / node_bytes + 1)
        << "for a file of " << file_size << " bytes";
}

// Either a model that writes back to the very same bytes, or null with a reason.
void expect_model_or_reason(const char *name, const bytes &data) {
    read_outcome outcome = read_model(name, data);
    expect_nodes_backed_by_file(outcome, data.size());
    if (!outcome.root) {
        EXPECT_FALSE(outcome.error.empty());
        return;
    }
    std::string path = scratch_path("rewritten.mc");
    ASSERT_EQ(ptrie_write_checked(outcome.root, path.c_str()), 1);
    EXPECT_EQ(read_bytes(path), data);
    prune_sub_tree(outcome.root);
}

// A small real model: a few words as the builder counts them.
bytes word_model() {
    ptrie_node *root = trie_of({"the", "then", "cat", "a"});
    std::string path = scratch_path("words.mc");
    EXPECT_EQ(ptrie_write_checked(root, path.c_str()), 1);
    prune_sub_tree(root);
    return read_bytes(path);
}

TEST(ModelReaderLimits, RandomBytesGiveNullAndAReason) {
    std::mt19937 random(20261218);
    for (int round = 0; round < 300; ++round) {
        bytes data(random() % 3000);
        for (uint8_t &byte : data)
            byte = (uint8_t)random();
        // Half of them start like a model, so that the reader gets past the first entry.
        if (round % 2 && data.size() >= 4)
            std::memcpy(data.data(), "\x1a\0\0\0", 4);
        SCOPED_TRACE("round " + std::to_string(round));
        read_outcome outcome = read_model("random", data);
        expect_nodes_backed_by_file(outcome, data.size());
        EXPECT_EQ(outcome.root, nullptr);
        EXPECT_FALSE(outcome.error.empty());
    }
}

TEST(ModelReaderLimits, EveryDamagedByteOfAModelIsRefusedOrReadsBackTheSame) {
    const bytes model = word_model();
    ASSERT_EQ(model.size() % node_bytes, 4u);
    for (uint8_t damage : {0x00, 0x1b, 0xff}) {
        for (size_t at = 0; at < model.size(); ++at) {
            bytes damaged = model;
            damaged[at] = damage;
            SCOPED_TRACE("byte " + std::to_string(at) + " set to " + std::to_string(damage));
            expect_model_or_reason("damaged", damaged);
        }
    }
    for (size_t length = 0; length < model.size(); length += 7) {
        SCOPED_TRACE("cut to " + std::to_string(length) + " bytes");
        read_outcome outcome = read_model("cut", bytes(model.begin(), model.begin() + length));
        EXPECT_EQ(outcome.root, nullptr);
        EXPECT_NE(outcome.error.find("ends early"), std::string::npos) << outcome.error;
    }
}

// Counts that pass 2^31 - 1 read as negative 32-bit values and are refused; counts that fit but
// whose sum does not still normalise to shares of one.
TEST(ModelReaderLimits, CountsBeyondTheSignedRangeAreRefusedAndLargeSumsNormalise) {
    struct count_case {
        const char *name;
        uint32_t count;
        bool accepted;
    } cases[] = {
        {"largest", 0x7fffffffu, true},
        {"one past the largest", 0x80000000u, false},
        {"all bits", 0xffffffffu, false},
    };
    for (const count_case &c : cases) {
        SCOPED_TRACE(c.name);
        bytes data;
        int32_t root_counts[slots] = {};
        root_counts[0] = root_counts[1] = root_counts[PTRIE_ALPHABET] = (int32_t)c.count;
        put_node(&data, '*', root_counts, 1);
        for (int child = 0; child < 2; ++child) {
            int32_t leaf_counts[slots] = {};
            leaf_counts[PTRIE_ALPHABET] = (int32_t)c.count;
            put_node(&data, child ? 'b' : 'a', leaf_counts, 2 + child);
            for (int entry = 0; entry < slots; ++entry)
                append_int32(data, 0);
        }
        for (int entry = 2; entry < slots; ++entry)
            append_int32(data, 0);

        read_outcome outcome = read_model("counts", data);
        ASSERT_EQ(outcome.root != nullptr, c.accepted) << outcome.error;
        if (!outcome.root) {
            EXPECT_NE(outcome.error.find("negative"), std::string::npos) << outcome.error;
            continue;
        }
        ptrie_normalize(outcome.root);
        EXPECT_NEAR(ptrie_prob(outcome.root, 0), 1.0 / 3, 1e-12);
        EXPECT_NEAR(ptrie_prob(outcome.root, 1), 1.0 / 3, 1e-12);
        EXPECT_NEAR(ptrie_prob(outcome.root, PTRIE_ALPHABET), 1.0 / 3, 1e-12);
        EXPECT_DOUBLE_EQ(ptrie_prob(ptrie_child(outcome.root, 0), PTRIE_ALPHABET), 1.0);
        hashtable *table = plmodel_monte_carlo(outcome.root, "", 50);
        EXPECT_NE(table, nullptr);
        plmodel_release_completions(table);
        prune_sub_tree(outcome.root);
    }
}

// Runs work on a thread whose stack is painted beforehand, and returns how many bytes of it
// were written: the deepest the work went.
size_t stack_bytes_used(const std::function<void()> &work) {
    constexpr size_t stack_size = 32 << 20;
    void *stack =
        mmap(nullptr, stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(stack, MAP_FAILED);
    std::memset(stack, 0xa5, stack_size);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, stack, stack_size);
    pthread_t thread;
    auto run = [](void *argument) -> void * {
        (*static_cast<const std::function<void()> *>(argument))();
        return nullptr;
    };
    EXPECT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()> *>(&work)),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    // The stack grows down: the lowest byte that is no longer painted marks the deepest use.
    const uint8_t *bottom = static_cast<const uint8_t *>(stack);
    size_t untouched = 0;
    while (untouched < stack_size && bottom[untouched] == 0xa5)
        ++untouched;
    munmap(stack, stack_size);
    return stack_size - untouched;
}

TEST(ModelReaderLimits, NestingIsBoundedInDepthStackAndMemory) {
    // The deepest word a corpus line gives is one piece of a line, all letters.
    const bytes deepest = chain_model(PTRIE_MAX_DEPTH);
    ptrie_node *root = nullptr;
    size_t deepest_stack = stack_bytes_used([&] {
        read_outcome outcome = read_model("deepest", deepest);
        expect_nodes_backed_by_file(outcome, deepest.size());
        root = outcome.root;
        if (!root)
            return;
        // Everything that walks a whole model goes as deep as the reader.
        ptrie_normalize(root);
        EXPECT_EQ(ptrie_write_checked(root, scratch_path("deepest_copy.mc").c_str()), 1);
        char word[PLMODEL_WORD_CAPACITY];
        EXPECT_EQ(plmodel_most_probable(root, "", word), 0.0);
        EXPECT_EQ(std::string(word), std::string(PLMODEL_WORD_CAPACITY - 1, 'a'));
        prune_sub_tree(root);
    });
    ASSERT_NE(root, nullptr) << ptrie_read_error();

    // Nesting twenty times deeper is refused at the same depth, with no more stack or nodes.
    const bytes deeper = chain_model(20 * PTRIE_MAX_DEPTH);
    size_t deeper_stack = stack_bytes_used([&] {
        read_outcome outcome = read_model("deeper", deeper);
        EXPECT_EQ(outcome.root, nullptr);
        EXPECT_NE(outcome.error.find("deeper than 1023"), std::string::npos) << outcome.error;
        EXPECT_LE(outcome.nodes_allocated, PTRIE_MAX_DEPTH + 1);
    });
    // The main thread has 8 MiB; the deepest model needs well under one, also with sanitizers.
    EXPECT_LT(deepest_stack, size_t(1) << 20);
    EXPECT_LE(deeper_stack, deepest_stack + 4096);
    RecordProperty("stack_bytes_deepest_model", std::to_string(deepest_stack));
    RecordProperty("stack_bytes_refused_deeper", std::to_string(deeper_stack));
    std::printf("stack used: %zu bytes for a model %d deep, %zu for a refused deeper file\n",
                deepest_stack, PTRIE_MAX_DEPTH, deeper_stack);
}

} // namespace

namespace {

// Files that the fuzzing of the reader found to be taken wrongly, kept in tests/data/.
TEST(ModelReaderLimits, FilesFoundByFuzzingAreRefused) {
    struct {
        const char *file, *reason;
    } cases[] = {
        // A child hung into the end-of-word slot, which no model has: pruning would have taken
        // that slot's word count for the child's.
        {"model_with_end_slot_child.mc", "end-of-word slot has a child"},
    };
    for (const auto &c : cases) {
        std::string path = std::string(HEX_SOURCE_DIR "/tests/data/") + c.file;
        ASSERT_FALSE(read_bytes(path).empty()) << path;
        ptrie_node *root = ptrie_read(path.c_str());
        EXPECT_EQ(root, nullptr) << c.file;
        EXPECT_NE(std::string(ptrie_read_error()).find(c.reason), std::string::npos)
            << c.file << ": " << ptrie_read_error();
        if (root)
            prune_sub_tree(root);
    }
}

} // namespace

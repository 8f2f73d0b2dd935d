// Helpers for tests of the language model: scratch files, byte images of model files, small
// tries built from words.
#pragma once

#include "lmodel/ptrie.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using bytes = std::vector<unsigned char>;

// A path in a scratch directory of this test program, empty when the test starts.
inline std::string scratch_path(const std::string &name) {
    static const std::filesystem::path dir = [] {
        auto path =
            std::filesystem::temp_directory_path() / ("lmodel_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        return path;
    }();
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = test ? std::string(test->name()) + "_" : "";
    for (char &ch : prefix)
        if (ch == '/')
            ch = '_';
    return (dir / (prefix + name)).string();
}

inline bytes read_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string &path, const bytes &data) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(data.data()), (std::streamsize)data.size());
}

inline void write_text(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline void append_int32(bytes &out, int32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back((unsigned char)((uint32_t)value >> shift));
}

inline int32_t int32_at(const bytes &data, size_t at) {
    return (int32_t)((uint32_t)data[at] | (uint32_t)data[at + 1] << 8 |
                     (uint32_t)data[at + 2] << 16 | (uint32_t)data[at + 3] << 24);
}

inline void put_int32_at(bytes &data, size_t at, int32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        data[at + (size_t)shift / 8] = (unsigned char)((uint32_t)value >> shift);
}

// A trie of the given words, each inserted once in order, word ids from 1.
inline ptrie_node *trie_of(const std::vector<std::string> &words) {
    uniq_id = 1;
    ptrie_node *root = ptrie_create(PTRIE_ALPHABET);
    for (const std::string &word : words)
        ptrie_insert(root, word.c_str());
    return root;
}

inline int count_nodes(const ptrie_node *node) {
    int nodes = 1;
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (ptrie_child(node, slot))
            nodes += count_nodes(ptrie_child(node, slot));
    return nodes;
}

// The node spelled by word below node, or null.
inline ptrie_node *node_at(ptrie_node *node, const std::string &word) {
    for (char ch : word) {
        if (!node || !ptrie_isletter(ch))
            return nullptr;
        node = ptrie_child(node, ptrie_code(ch));
    }
    return node;
}

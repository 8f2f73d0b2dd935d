// personal_model OUT BYTES: writes a personal model of made-up words (5 to 10 letters, each
// counted twice, from a fixed generator) of about BYTES bytes to OUT, for soaking the program
// with a large --learn file.
#include "lmodel/learner.h"
#include "lmodel/ptrie.h"

#include <cstdio>
#include <cstdlib>
#include <string>

static long nodes_of(const ptrie_node *node) {
    long nodes = 1;
    for (int slot = 0; slot < node->alphabet_size; ++slot)
        if (ptrie_child(node, slot))
            nodes += nodes_of(ptrie_child(node, slot));
    return nodes;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: personal_model OUT BYTES\n");
        return 2;
    }
    const long bytes = std::atol(argv[2]);
    ptrie_node *words = ptrie_create(PTRIE_ALPHABET);
    unsigned state = 12345;
    auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
    while (221 * nodes_of(words) + 4 < bytes) // a model of N nodes is 221 N + 4 bytes
        for (int k = 0; k < 100; ++k) {
            std::string word(5 + next() % 6, 'a');
            for (char &letter : word)
                letter = (char)('a' + next() % 26);
            ptrie_insert_count(words, word.c_str(), 2);
        }
    const bool written = learner_write_model(words, argv[1]) != 0;
    if (!written)
        std::perror(argv[1]);
    prune_sub_tree(words);
    return written ? 0 : 1;
}

/*
 * Adds two word models into one and writes the sum. Both tries are loaded, the second is added
 * into the first in memory, and the result reaches the output file through a safe_output that the
 * caller has opened. Errors are returned as a status, so the caller discards the output.
 */
#include "merge.h"

#include "base/safe_output.h"
#include "lmodel/learner.h"
#include "lmodel/ptrie.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct trie_release {
    // Lets unique_ptr free a whole trie, which covers every early return below.
    void operator()(ptrie_node *root) const { prune_sub_tree(root); }
};

void count_nodes(const ptrie_node *node, long long *nodes, long long *words) {
    ++*nodes;
    if (ptrie_count(node, node->alphabet_size) > 0)
        ++*words;
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        if (ptrie_child(node, slot))
            count_nodes(ptrie_child(node, slot), nodes, words);
}

} // namespace

int merge_models(const char *a, const char *b, const char *out_name, safe_output *out) {
    std::unique_ptr<ptrie_node, trie_release> sum(ptrie_read(a));
    if (!sum) {
        fprintf(stderr, "hexmodel: cannot read model %s: %s\n", a, ptrie_read_error());
        return 1;
    }
    std::unique_ptr<ptrie_node, trie_release> added(ptrie_read(b));
    if (!added) {
        fprintf(stderr, "hexmodel: cannot read model %s: %s\n", b, ptrie_read_error());
        return 1;
    }
    // Changes the first trie in place. An overflow returns before anything is written.
    if (!learner_add_words(sum.get(), added.get())) {
        fprintf(stderr,
                "hexmodel: the counts of %s and %s together pass the 32-bit limit of a "
                "model file; %s not written\n",
                a, b, out_name);
        return 1;
    }
    ptrie_write_recurse(sum.get(), out->file());
    std::string error;
    if (!out->commit(&error)) {
        fprintf(stderr, "hexmodel: %s\n", error.c_str());
        return 1;
    }
    // Counted after the addition, so words common to both models count once.
    long long nodes = 0, words = 0;
    count_nodes(sum.get(), &nodes, &words);
    printf("hexmodel: %s: %s and %s merged, %lld distinct words, %lld nodes, %lld bytes\n",
           out_name, a, b, words, nodes, 221 * nodes + 4);
    return 0;
}

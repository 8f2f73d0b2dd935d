// Model files: whatever the bytes, the reader gives a model or null with a reason, within the
// memory the file's size justifies. A model it accepts is the canonical encoding of its tree
// (written back it gives the same bytes) and keeps the promises the queries rely on.
#include "fuzz_file.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"

#include <cmath>
#include <cstring>

namespace {

// Every node: alphabet 26, counts not negative, letter slots with a count have a child, and
// after normalisation the probabilities of a node with counts sum to 1.
void check_node(const ptrie_node *node, int depth) {
    if (node->alphabet_size != PTRIE_ALPHABET || depth > PTRIE_MAX_DEPTH)
        abort();
    long long total = 0;
    double probs = 0.0;
    for (int slot = 0; slot <= node->alphabet_size; ++slot) {
        if (ptrie_count(node, slot) < 0)
            abort();
        if (slot < node->alphabet_size && ptrie_count(node, slot) > 0 && !ptrie_child(node, slot))
            abort();
        total += ptrie_count(node, slot);
        probs += ptrie_prob(node, slot);
        if (ptrie_child(node, slot))
            check_node(ptrie_child(node, slot), depth + 1);
    }
    if (ptrie_child(node, node->alphabet_size))
        abort();
    if (depth > 0 && total == 0)
        abort();
    if (total > 0 && std::fabs(probs - 1.0) > 1e-9)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_file model("model"), rewritten("rewritten");
    ptrie_node *root = ptrie_read(model.hold(data, size));
    if (!root) {
        if (ptrie_read_error()[0] == '\0')
            abort(); // a refusal always says why
        return 0;
    }
    if (ptrie_write_checked(root, rewritten.path) != 1)
        abort();
    std::vector<uint8_t> written = rewritten.contents();
    if (written.size() != size || memcmp(written.data(), data, size) != 0)
        abort();

    ptrie_normalize(root);
    check_node(root, 0);
    // The queries walk any accepted model without leaving it.
    srand(1);
    char word[PLMODEL_WORD_CAPACITY];
    plmodel_most_probable(root, "", word);
    if (strlen(word) >= PLMODEL_WORD_CAPACITY)
        abort();
    plmodel_release_completions(plmodel_monte_carlo(root, "", 8));
    prune_sub_tree(root);
    return 0;
}

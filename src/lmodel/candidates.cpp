#include "lmodel/candidates.h"

#include "lmodel/plmodel.h"

#include <cmath>
#include <cstring>
#include <queue>
#include <string>
#include <vector>

namespace {

// Probabilities are compared by their logarithm rounded to nine decimals: products of the
// same factors in another order, or of counts that agree, must tie, whatever their last bits.
long long rank_of(double prob) {
    return std::llround(std::log(prob) * 1e9);
}

// A prefix still to be continued (node set) or a whole word (node null), with its probability
// below the starting prefix.
struct search_entry {
    double prob;
    long long rank;
    std::string text;
    ptrie_node *node;
};

// The queue's top is the most probable entry; on a tie the alphabetically first text, and a
// whole word before the prefix of the same text. Every word below a prefix is at most as
// probable as the prefix (the rounding keeps that) and sorts after it, so words leave the queue
// in the stated order.
struct after {
    bool operator()(const search_entry &a, const search_entry &b) const {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        int order = a.text.compare(b.text);
        if (order != 0)
            return order > 0;
        return a.node == nullptr ? false : b.node == nullptr;
    }
};

} // namespace

int plmodel_best_completions(ptrie_node *root, const char *prefix, int n, word_candidate *out) {
    if (!root || n <= 0)
        return 0;
    ptrie_node *start = root;
    std::string typed;
    for (const char *c = prefix; *c; c++) {
        start = plmodel_walk_tree(start, *c);
        if (!start)
            return 0;
        typed += (char)(*c | 0x20);
    }
    std::priority_queue<search_entry, std::vector<search_entry>, after> queue;
    queue.push({1.0, 0, typed, start});
    int found = 0;
    while (found < n && !queue.empty()) {
        search_entry top = queue.top();
        queue.pop();
        if (!top.node) {
            std::memcpy(out[found].word, top.text.c_str(), top.text.size() + 1);
            out[found].prob = top.prob;
            found++;
            continue;
        }
        const ptrie_node *node = top.node;
        const int end = node->alphabet_size;
        if (top.text.size() > typed.size() && ptrie_prob(node, end) > 0.0) {
            const double prob = top.prob * ptrie_prob(node, end);
            queue.push({prob, rank_of(prob), top.text, nullptr});
        }
        if (top.text.size() + 1 >= CANDIDATE_WORD_CAPACITY)
            continue;
        for (int held = 0; held < node->used; held++) { // in letter order
            ptrie_node *child = ptrie_held_children(node)[held];
            if (child && ptrie_held_probs(node)[held] > 0.0) {
                const double prob = top.prob * ptrie_held_probs(node)[held];
                queue.push({prob, rank_of(prob),
                            top.text + ptrie_uncode(ptrie_held_letters(node)[held]), child});
            }
        }
    }
    return found;
}

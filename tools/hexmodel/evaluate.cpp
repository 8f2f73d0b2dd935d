/*
 * Walks a text one word at a time and adds up how well the models predicted it. evaluate_text
 * clears the totals and passes score_word to the text reader as a callback, with the scoring
 * struct as its context. Each call then adds one word's bits, found by word_bits, and its top-list
 * hits to the shared evaluation.
 */
#include "evaluate.h"

#include "lmodel/context_counts.h"
#include "lmodel/plmodel.h"

#include <cmath>
#include <cstring>
#include <string>

const int evaluation_tops[3] = {1, 3, 5};

namespace {

struct scoring {
    ptrie_node *root;
    const context_model *model;
    evaluation *result;
};

// The word as letters typed one by one: the probability of each next letter, then of the end.
double word_bits(const scoring &s, const char *word, const char *previous) {
    double bits = 0.0, probs[27];
    std::string typed;
    for (const char *ch = word;; ++ch) {
        context_letter_probs(s.root, s.model, previous, typed.c_str(), probs);
        // Slot 26 is the end of the word, so "to" adds three terms: t, then o after "t", then the
        // end after "to".
        bits -= std::log2(*ch ? probs[ptrie_code(*ch)] : probs[26]);
        if (!*ch)
            return bits;
        typed.push_back(*ch);
    }
}

void score_word(const char *word, const char *previous, void *context) {
    const scoring &s = *static_cast<const scoring *>(context);
    evaluation &result = *s.result;
    ++result.words;
    size_t length = strlen(word);
    ptrie_node *node = s.root;
    for (const char *ch = word; *ch && node; ++ch)
        node = plmodel_walk_tree(node, *ch);
    // The slot after the letters counts words ending at this node, so a mere prefix of longer
    // words is unknown too.
    bool known = node && ptrie_count(node, node->alphabet_size) > 0;
    if (known) {
        result.bits += word_bits(s, word, previous);
        result.characters += (long long)length + 1;
    } else {
        ++result.unknown;
    }
    context_candidate top[5];
    for (int k = 0; k < EVALUATION_PREFIXES; ++k) {
        // A two-letter word is tried at k = 0 and 1 only.
        if (length <= (size_t)k)
            continue;
        ++result.tried[k];
        if (!known)
            continue;
        std::string prefix(word, (size_t)k);
        int found = context_top_words(s.root, s.model, previous, prefix.c_str(), 5, top);
        for (int rank = 0; rank < found; ++rank) {
            if (strcmp(top[rank].word, word) != 0)
                continue;
            // Ranks start at 0: a word at rank 2 adds 0, 1 and 1.
            for (int t = 0; t < 3; ++t)
                result.hits[k][t] += rank < evaluation_tops[t];
            break;
        }
    }
}

} // namespace

int evaluate_text(const char *filename, ptrie_node *root, const context_model *model,
                  evaluation *result) {
    *result = evaluation{};
    scoring s = {root, model, result};
    return context_read_text(filename, score_word, &s);
}

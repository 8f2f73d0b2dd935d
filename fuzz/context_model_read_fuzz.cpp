// Context model files: whatever the bytes, the reader gives a model or null with a reason,
// within the memory the file's size justifies. A model it accepts answers every query within
// the trie it is bound to: letter probabilities that sum to 1, completion tables of the
// completion table's shape, followers in alphabetical order whose shares and back-off weight
// sum to at most 1, exact top words in order.
#include "fuzz_file.h"
#include "lmodel/context_model.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"

#include <cmath>
#include <cstring>

namespace {

// Words for the file's followers to be bound to: short words of the first letters, so that
// random vocabularies meet some of them.
ptrie_node *bound_trie() {
    ptrie_node *root = ptrie_create(PTRIE_ALPHABET);
    const char letters[] = "abcde";
    char word[4] = "";
    for (int a = 0; a < 5; ++a) {
        word[0] = letters[a];
        word[1] = '\0';
        ptrie_insert(root, word);
        for (int b = 0; b < 5; ++b) {
            word[1] = letters[b];
            word[2] = '\0';
            for (int k = 0; k <= a + b; ++k)
                ptrie_insert(root, word);
        }
    }
    for (const char *known : {"the", "thank", "you", "hello", "there"})
        ptrie_insert(root, known);
    ptrie_normalize(root);
    return root;
}

void check_queries(ptrie_node *root, const context_model *model, const char *previous) {
    for (const char *prefix : {"", "a", "T", "th", "b"}) {
        double probs[27];
        if (!context_letter_probs(root, model, previous, prefix, probs))
            continue;
        double sum = 0.0;
        for (double p : probs) {
            if (!(p >= 0.0 && p <= 1.0 + 1e-12))
                abort();
            sum += p;
        }
        if (std::fabs(sum - 1.0) > 1e-9)
            abort();

        const context_follower *first;
        double backoff;
        int followers = context_followers(model, previous, prefix, &first, &backoff);
        double shares = 0.0;
        for (int k = 0; k < followers; ++k) {
            if (k > 0 && strcmp(first[k - 1].word, first[k].word) >= 0)
                abort();
            if (first[k].word_id <= 0 || !(first[k].prob > 0.0))
                abort();
            shares += first[k].prob;
        }
        if (!(backoff >= 0.0 && backoff <= 1.0) ||
            (prefix[0] == '\0' && shares + backoff > 1.0 + 1e-9))
            abort();

        hashtable *table = context_monte_carlo(root, model, previous, prefix, 16);
        if (!table)
            abort(); // the prefix is in the trie
        double drawn = 0.0;
        for (int k = 0; k < table->count; ++k)
            drawn += static_cast<const word_entry *>(table->slots[k].value)->prob;
        if (std::fabs(drawn - 1.0) > 1e-9 || table->slots[table->count].value)
            abort();
        plmodel_release_completions(table);

        context_candidate top[5];
        int found = context_top_words(root, model, previous, prefix, 5, top);
        for (int k = 1; k < found; ++k)
            if (top[k].prob > top[k - 1].prob)
                abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static fuzz_file file("context");
    static ptrie_node *root = bound_trie();
    srand(1);
    context_model *model = context_model_read(file.hold(data, size), root);
    if (!model) {
        if (context_model_read_error()[0] == '\0')
            abort(); // a refusal always says why
        return 0;
    }
    for (const char *previous : {"a", "ab", "b", "the", "c"})
        check_queries(root, model, previous);
    context_model_release(model);
    return 0;
}

// hexmodel --evaluate's scoring: without context it is the interface's own letter
// probabilities; with the default models it shows what the context model is for.
#include "evaluate.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "lmodel/context_counts.h"
#include "lmodel/context_model.h"
#include "lmodel/plmodel.h"
#include "support/interface_state.h"
#include "support/model_files.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace {

const char *const heldout = HEX_SOURCE_DIR "/tests/data/everyday-heldout.txt";
const char *const default_model = HEX_BUILD_DIR "/newmodel.mc";
const char *const default_context = HEX_BUILD_DIR "/context.mc";

struct words_of_text {
    std::vector<std::string> words;
    static void add(const char *word, const char *, void *context) {
        static_cast<words_of_text *>(context)->words.push_back(word);
    }
};

// Every prefix of every word typed into the interface as the selection types it (capitals):
// the exact alternative's letter probabilities are those the evaluation scores, and so are the
// bits, letter by letter and end by end.
TEST(Evaluation, WithoutContextItScoresTheInterfacesOwnLetterProbabilities) {
    hex_init_state(800, 600, default_model);
    reset_interface_state();
    words_of_text text;
    ASSERT_EQ(context_read_text(heldout, words_of_text::add, &text), 1);
    double bits = 0.0;
    long long characters = 0;
    for (const std::string &word : text.words) {
        if (!node_at(lmodel_root, word) || ptrie_count(node_at(lmodel_root, word), 26) == 0)
            continue;
        double word_bits = 0.0;
        for (size_t typed = 0; typed <= word.size(); ++typed) {
            edit_init();
            std::string prefix = word.substr(0, typed);
            for (char &ch : prefix)
                ch = (char)std::toupper((unsigned char)ch);
            edit_add_string(prefix.c_str());
            update_lmodel_onestep();
            double probs[27];
            ASSERT_NE(context_letter_probs(lmodel_root, nullptr, "the", prefix.c_str(), probs),
                      nullptr);
            for (int slot = 0; slot < 27; ++slot)
                ASSERT_EQ(probs[slot], letter_probs[slot]) << prefix << " slot " << slot;
            word_bits -= std::log2(typed < word.size() ? letter_probs[ptrie_code(word[typed])]
                                                       : letter_probs[26]);
        }
        bits += word_bits;
        characters += (long long)word.size() + 1;
    }
    evaluation result;
    ASSERT_EQ(evaluate_text(heldout, lmodel_root, nullptr, &result), 1);
    EXPECT_EQ(result.words, (long long)text.words.size());
    EXPECT_EQ(result.characters, characters);
    EXPECT_DOUBLE_EQ(result.bits, bits);
    EXPECT_GT(result.words, 3000);
}

// Hits are counted against the exact top words, and an unknown word is a miss that adds no bits.
TEST(Evaluation, HitsCountTheWordAmongTheMostProbable) {
    ptrie_node *root = trie_of({"you", "you", "the", "the", "the", "thank", "to", "two"});
    ptrie_normalize(root);
    context_counts *counts = context_counts_create();
    context_counts_add_pair(counts, "thank", "you", 5);
    std::string path = scratch_path("context.mc");
    FILE *file = fopen(path.c_str(), "wb");
    double discounts[3] = {0.5, 1.0, 1.5};
    ASSERT_EQ(context_counts_write(counts, {1, 0}, discounts, file, nullptr), nullptr);
    fclose(file);
    context_counts_release(counts);
    context_model *model = context_model_read(path.c_str(), root);
    ASSERT_NE(model, nullptr) << context_model_read_error();
    std::string text = scratch_path("text.txt");
    write_text(text, "thank you. zebra two");

    evaluation alone, with;
    ASSERT_EQ(evaluate_text(text.c_str(), root, nullptr, &alone), 1);
    ASSERT_EQ(evaluate_text(text.c_str(), root, model, &with), 1);
    EXPECT_EQ(alone.words, 4);
    EXPECT_EQ(alone.unknown, 1);            // zebra
    EXPECT_EQ(alone.characters, 6 + 4 + 4); // thank, you, two with their ends
    EXPECT_EQ(alone.tried[0], 4);
    EXPECT_EQ(alone.tried[2], 4);
    // Alone the start gives the (3/8), you (2/8), then thank, to and two (1/8 each).
    EXPECT_EQ(alone.hits[0][0], 0);
    EXPECT_EQ(alone.hits[0][1], 2); // thank and you
    EXPECT_EQ(alone.hits[0][2], 3); // and two
    // After "thank" the context puts "you" first.
    EXPECT_EQ(with.hits[0][0], 1);
    EXPECT_LT(with.bits, alone.bits);
    // After two letters: "th" leads to the, "yo" and "tw" to the word itself.
    EXPECT_EQ(alone.hits[2][0], 2);
    context_model_release(model);
    prune_sub_tree(root);
}

// The context model built by the build, on the held-out everyday text: at least a tenth fewer
// bits per character than the word model, and the next word found far more often before its
// first letter.
TEST(DefaultContext, CutsTheBitsOfEverydayTextByATenth) {
    ptrie_node *root = ptrie_read(default_model);
    ASSERT_NE(root, nullptr) << ptrie_read_error();
    context_model *model = context_model_read(default_context, root);
    ASSERT_NE(model, nullptr) << context_model_read_error();
    ptrie_normalize(root);
    evaluation alone, with;
    ASSERT_EQ(evaluate_text(heldout, root, nullptr, &alone), 1);
    ASSERT_EQ(evaluate_text(heldout, root, model, &with), 1);
    double bits_alone = alone.bits / (double)alone.characters;
    double bits_with = with.bits / (double)with.characters;
    EXPECT_LE(bits_with, 0.9 * bits_alone) << bits_with << " against " << bits_alone;
    EXPECT_GT(with.hits[0][0], 2 * alone.hits[0][0]);
    for (int k = 0; k < EVALUATION_PREFIXES; ++k)
        for (int t = 0; t < 3; ++t)
            EXPECT_GT(with.hits[k][t], alone.hits[k][t]) << k << " letters, top " << t;
    context_model_release(model);
    prune_sub_tree(root);
}

} // namespace

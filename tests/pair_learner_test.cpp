// The user's own pairs: their spelling as words of a trie, counted as the personal model counts
// words (from the second use of a new pair), mixed into the context model, kept in their file.
#include "lmodel/context_counts.h"
#include "lmodel/context_model.h"
#include "lmodel/pair_learner.h"
#include "support/model_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(PairLearner, APairIsSpelledAsOneWordOfLettersUpToF) {
    EXPECT_EQ(pair_learner_key("ab", "Z"), "aaabzzeb");
    EXPECT_EQ(pair_learner_key("", "you"), "");
    EXPECT_EQ(pair_learner_key("it's", "you"), "");
    // Every letter's spelling stops at 'f', so the separator stands only between the words.
    for (char c = 'a'; c <= 'z'; c++)
        EXPECT_EQ(pair_learner_key(std::string(1, c).c_str(), "a").find('z'), 2u) << c;
}

class PairLearnerModel : public ::testing::Test {
  protected:
    void SetUp() override {
        root = trie_of({"thank", "you", "you", "goodness", "the", "the", "the"});
        ptrie_normalize(root);
        context_counts *counts = context_counts_create();
        context_counts_add_pair(counts, "thank", "you", 5);
        std::string path = scratch_path("context.mc");
        FILE *file = fopen(path.c_str(), "wb");
        const double discounts[3] = {0.5, 1.0, 1.5};
        ASSERT_EQ(context_counts_write(counts, {1, 0}, discounts, file, nullptr), nullptr);
        fclose(file);
        context_counts_release(counts);
        context = context_model_read(path.c_str(), root);
        ASSERT_NE(context, nullptr) << context_model_read_error();
    }
    void TearDown() override {
        pair_learner_close(pairs);
        pair_learner_close(again);
        context_model_release(context);
        prune_sub_tree(root);
    }
    double goodness() const { return context_word_probability(root, context, "thank", "goodness"); }
    ptrie_node *root = nullptr;
    context_model *context = nullptr;
    pair_learner *pairs = nullptr;
    pair_learner *again = nullptr;
};

TEST_F(PairLearnerModel, APairCountsFromItsSecondUseAndRaisesItsProbability) {
    pairs = pair_learner_open(nullptr, context, root);
    const double before = goodness();
    pair_learner_commit(pairs, "Thank", "goodness");
    EXPECT_TRUE(pair_learner_followers(pairs, "thank").empty()); // a typo never enters
    EXPECT_DOUBLE_EQ(goodness(), before);
    pair_learner_commit(pairs, "thank", "GOODNESS");
    auto followers = pair_learner_followers(pairs, "thank");
    ASSERT_EQ(followers.size(), 1u);
    EXPECT_EQ(followers[0].word, "goodness");
    EXPECT_EQ(followers[0].count, 2);
    // Two pairs: a share of 0.6 * 2 / 4 = 0.3, all of it the user's goodness.
    EXPECT_NEAR(goodness(), 0.7 * before + 0.3, 1e-12);
    pair_learner_withdraw(pairs, "thank", "goodness");
    EXPECT_LT(goodness(), 0.7 * before + 0.3);
    pair_learner_commit(pairs, "", "goodness"); // no word before: nothing counts
    pair_learner_commit(pairs, "thank", "it's");
}

TEST_F(PairLearnerModel, ThePairsAreKeptInTheirFileAndMixedInAtTheNextStart) {
    std::string path = scratch_path("personal.mc.pairs");
    std::remove(path.c_str());
    pairs = pair_learner_open(path.c_str(), context, root);
    for (int i = 0; i < 3; i++)
        pair_learner_commit(pairs, "thank", "goodness");
    ASSERT_EQ(pair_learner_save(pairs), 1);
    EXPECT_FALSE(pair_learner_failed(pairs));
    const double learned = goodness();
    // A fresh context model and learner: the file's pairs are mixed in at the start.
    context_model_release(context);
    context = context_model_read(scratch_path("context.mc").c_str(), root);
    const double plain = goodness();
    again = pair_learner_open(path.c_str(), context, root);
    EXPECT_EQ(pair_learner_followers(again, "thank")[0].count, 3);
    EXPECT_GT(goodness(), plain);
    EXPECT_DOUBLE_EQ(goodness(), learned);
}

} // namespace

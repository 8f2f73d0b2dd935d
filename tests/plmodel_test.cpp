/*
 * Builds small letter tries from word lists, normalizes them, and checks three ways of finishing a
 * prefix: the single likeliest word, a table of words drawn at random with their frequencies, and
 * one random walk down from a node. A trie must go through ptrie_normalize before it is queried
 * and is freed with prune_sub_tree. A table of sampled words is read through entries_of, which
 * also checks its order, and is handed back separately with plmodel_release_completions. The last
 * test needs no trie and sorts hand-made slots.
 */
#include "lmodel/plmodel.h"
#include "support/model_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// the x5, then x2, they x1, a x3, cat x1: from the root t is 8/12, a 3/12, c 1/12.
class Queries : public ::testing::Test {
  protected:
    void SetUp() override {
        std::vector<std::string> words;
        for (auto [word, times] :
             {std::pair{"the", 5}, {"then", 2}, {"they", 1}, {"a", 3}, {"cat", 1}})
            for (int i = 0; i < times; ++i)
                words.push_back(word);
        root = trie_of(words);
        ptrie_normalize(root);
        // Restarts the rand sequence at the same point for each test, so draws taken from it do
        // not depend on which tests ran before.
        srand(12345);
    }
    void TearDown() override { prune_sub_tree(root); }
    ptrie_node *root = nullptr;
};

TEST_F(Queries, WalkTreeTakesLettersOfEitherCaseAndNothingElse) {
    EXPECT_EQ(plmodel_walk_tree(root, 't'), node_at(root, "t"));
    EXPECT_EQ(plmodel_walk_tree(root, 'T'), node_at(root, "t"));
    EXPECT_EQ(plmodel_walk_tree(root, 'q'), nullptr);
    // The four signs are the direct neighbours of 'A' to 'Z' and 'a' to 'z', where an off-by-one
    // range check would show. The last character is negative where char is signed.
    for (char ch : {' ', '1', '@', '[', '`', '{', (char)0xe9})
        EXPECT_EQ(plmodel_walk_tree(root, ch), nullptr) << (int)ch;
}

// The result covers only the steps added after the prefix. From the root, t (8/12) beats a and c,
// h and e are certain, and ending (5/8) beats n (2/8) and y (1/8). With "th" already typed, the
// first factor drops out and log(5/8) remains. Typed letters keep their case and added ones are
// small, hence "Cat".
TEST_F(Queries, GreedyCompletion) {
    struct {
        const char *prefix, *word;
        double log_prob;
    } cases[] = {
        {"", "the", std::log(8.0 / 12) + std::log(5.0 / 8)},
        {"th", "the", std::log(5.0 / 8)},
        {"THE", "THE", std::log(5.0 / 8)}, // a word that ends most often completes at once
        {"Ca", "Cat", 0.0},
        {"thx", "th", 0.0}, // the prefix leaves the model: its known part
        {"x", "", 0.0},
    };
    for (const auto &c : cases) {
        char out[PLMODEL_WORD_CAPACITY];
        double log_prob = plmodel_most_probable(root, c.prefix, out);
        EXPECT_STREQ(out, c.word) << c.prefix;
        EXPECT_NEAR(log_prob, c.log_prob, 1e-12) << c.prefix;
    }
}

// Slots 0 to 25 are the letters and slot 26 is the end of a word, so on equal counts any letter
// comes before stopping.
TEST(GreedyCompletion, TiesGoToTheLowerSlot) {
    // ab and ac tie: b wins; x and xy tie: the letter y wins over the end of the word.
    ptrie_node *root = trie_of({"ab", "ac", "x", "xy"});
    ptrie_normalize(root);
    char out[PLMODEL_WORD_CAPACITY];
    EXPECT_NEAR(plmodel_most_probable(root, "a", out), std::log(0.5), 1e-12);
    EXPECT_STREQ(out, "ab");
    plmodel_most_probable(root, "x", out);
    EXPECT_STREQ(out, "xy");
    prune_sub_tree(root);
}

TEST(GreedyCompletion, ALongWordIsCutAt49Characters) {
    std::string long_word(60, 'q');
    ptrie_node *root = trie_of({long_word});
    ptrie_normalize(root);
    char out[PLMODEL_WORD_CAPACITY + 8];
    // The eight extra bytes keep their '#' only if nothing is written past the capacity a caller
    // must provide.
    memset(out, '#', sizeof out);
    EXPECT_EQ(plmodel_most_probable(root, "QQ", out), 0.0); // every step has probability 1
    EXPECT_EQ(std::string(out), "QQ" + std::string(47, 'q'));
    for (size_t at = PLMODEL_WORD_CAPACITY; at < sizeof out; ++at)
        EXPECT_EQ(out[at], '#');
    prune_sub_tree(root);
}

// The entries of a completion table, checking its order on the way: occupied slots first,
// most frequent first, ties by key.
std::vector<std::pair<hash_slot, word_entry *>> entries_of(const hashtable *table) {
    std::vector<std::pair<hash_slot, word_entry *>> entries;
    // Once this is set, a further occupied slot is a failure.
    bool empty_seen = false;
    for (int at = 0; at < table->size; ++at) {
        const hash_slot &slot = table->slots[at];
        if (!slot.value) {
            empty_seen = true;
            continue;
        }
        EXPECT_FALSE(empty_seen) << "an occupied slot after an empty one";
        auto *entry = static_cast<word_entry *>(slot.value);
        if (!entries.empty()) {
            const auto &[before, before_entry] = entries.back();
            // The key comparison is strict, so two neighbours with equal frequency and the same
            // key fail too.
            EXPECT_TRUE(before_entry->prob > entry->prob ||
                        (before_entry->prob == entry->prob && before.key < slot.key));
        }
        // The slot is copied, but the entry still belongs to the table, so the result must be used
        // before the table is released.
        entries.push_back({slot, entry});
    }
    return entries;
}

TEST_F(Queries, MonteCarloFrequenciesAreMultiplesOfTheSampleShareSummingToOne) {
    for (const char *prefix : {"", "TH", "the"}) {
        hashtable *table = plmodel_monte_carlo(root, prefix, 200);
        ASSERT_NE(table, nullptr);
        double sum = 0.0;
        for (const auto &[slot, entry] : entries_of(table)) {
            // Of 200 samples, a word drawn k times has frequency k/200, so this product must be
            // whole but for rounding.
            double samples = entry->prob * 200;
            EXPECT_NEAR(samples, std::round(samples), 1e-9) << entry->word;
            sum += entry->prob;
            std::string word = entry->word;
            EXPECT_EQ(word.substr(0, strlen(prefix)), prefix) << "the prefix keeps its case";
            ptrie_node *end = node_at(root, word);
            ASSERT_NE(end, nullptr) << word;
            EXPECT_EQ(slot.key, end->word_id) << word;
            // Slot 26 counts the words ending at this node, so a sample that stopped midway, such
            // as "th", would fail here.
            EXPECT_GT(ptrie_count(end, 26), 0) << word;
        }
        EXPECT_NEAR(sum, 1.0, 1e-12);
        plmodel_release_completions(table);
    }
}

TEST_F(Queries, MonteCarloSamplesFollowTheModel) {
    // With 60000 samples the standard deviation for "the" is about 0.002, which puts the 0.01
    // tolerance near five deviations.
    hashtable *table = plmodel_monte_carlo(root, "", 60000);
    std::map<std::string, double> sampled;
    for (const auto &[slot, entry] : entries_of(table))
        sampled[entry->word] = entry->prob;
    plmodel_release_completions(table);
    std::map<std::string, double> expected = {{"the", 5 / 12.0},
                                              {"then", 2 / 12.0},
                                              {"they", 1 / 12.0},
                                              {"a", 3 / 12.0},
                                              {"cat", 1 / 12.0}};
    // Compared before the lookups below, because sampled[word] inserts a zero for a missing word
    // and would change the size.
    EXPECT_EQ(sampled.size(), expected.size());
    for (auto [word, prob] : expected)
        EXPECT_NEAR(sampled[word], prob, 0.01) << word;
}

// Unlike the greedy completion, which gives back the known part "th", sampling yields no table at
// all.
TEST_F(Queries, MonteCarloOfAPrefixThatLeavesTheModelIsNull) {
    EXPECT_EQ(plmodel_monte_carlo(root, "thx", 200), nullptr);
    EXPECT_EQ(plmodel_monte_carlo(root, "c a", 200), nullptr);
}

TEST(MonteCarlo, ALongWordIsCutAt49CharactersUnderItsOwnKey) {
    std::string long_word(60, 'q');
    ptrie_node *root = trie_of({"quit", long_word});
    ptrie_normalize(root);
    hashtable *table = plmodel_monte_carlo(root, "qq", 50);
    ASSERT_NE(table, nullptr);
    auto entries = entries_of(table);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(std::string(entries[0].second->word), std::string(49, 'q'));
    // The text is cut, but the key is that of the node 60 letters down, where the word really
    // ends.
    EXPECT_EQ(entries[0].first.key, node_at(root, long_word)->word_id);
    plmodel_release_completions(table);
    prune_sub_tree(root);
}

TEST(MonteCarlo, ADrawnLetterWithoutAChildGivesNull) {
    ptrie_node *root = ptrie_create(26);
    // As the only slot with a count, c is certain to be drawn, and the step down to it then fails.
    ptrie_set_count(root, 2, 1); // c has a count, but no node
    ptrie_normalize(root);
    EXPECT_EQ(plmodel_monte_carlo(root, "", 200), nullptr);
    prune_sub_tree(root);
}

TEST(MonteCarlo, ANodeWithNothingToDrawEndsTheSampleThere) {
    ptrie_node *root = ptrie_create(26);
    ptrie_normalize(root);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    hashtable *table = plmodel_monte_carlo(root, "", 2);
    // One message for each of the two samples. Both still count as the empty word, so they share
    // one entry of frequency 1.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bad tree element\nBad tree element\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // where the text goes
    ASSERT_NE(table, nullptr);
    auto entries = entries_of(table);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_STREQ(entries[0].second->word, "");
    EXPECT_EQ(entries[0].second->prob, 1.0);
    plmodel_release_completions(table);
    prune_sub_tree(root);
}

TEST_F(Queries, RandomWalkGivesAWordOfTheModelInSmallLetters) {
    std::map<std::string, int> seen;
    for (int i = 0; i < 500; ++i) {
        char out[PLMODEL_WORD_CAPACITY];
        // The rarest ending, "hey", has a chance of 1/8, so about 62 of the 500 walks should give
        // it.
        plmodel_random_walk(node_at(root, "t"), out);
        ++seen[out];
    }
    EXPECT_EQ(seen.size(), 3u); // he, hen, hey: the letters after the node
    for (const char *rest : {"he", "hen", "hey"})
        EXPECT_GT(seen[rest], 0) << rest;
}

TEST(Completions, ComparatorOrdersOccupiedSlotsByFrequencyThenKey) {
    word_entry *often = create_word_data("often", 0.5), *rare = create_word_data("rare", 0.25),
               *rare_too = create_word_data("rare too", 0.25);
    // The most frequent word has the highest key, so sorting by key alone would put it last. The
    // two rare words tie, which leaves their order to keys 1 and 2.
    hash_slot empty{0, nullptr}, a{3, often}, b{1, rare}, c{2, rare_too};
    struct {
        hash_slot x, y;
        int sign;
    } cases[] = {
        {empty, empty, 0}, {a, empty, -1}, {empty, a, 1}, {a, b, -1},
        {b, a, 1},         {b, c, -1},     {c, b, 1},     {b, b, 0},
    };
    for (const auto &k : cases) {
        int result = word_entry_comparator(&k.x, &k.y);
        // Only the sign is compared, as qsort gives no meaning to the size of the result.
        EXPECT_EQ((result > 0) - (result < 0), k.sign) << k.x.key << " vs " << k.y.key;
    }
    hash_slot slots[] = {empty, c, empty, b, a, empty};
    qsort(slots, 6, sizeof(hash_slot), word_entry_comparator);
    EXPECT_EQ(slots[0].value, often);
    EXPECT_EQ(slots[1].value, rare);
    EXPECT_EQ(slots[2].value, rare_too);
    EXPECT_EQ(slots[3].value, nullptr);
    EXPECT_STREQ(rare_too->word, "rare too");
    // No table owns these entries, so they are freed one by one.
    for (word_entry *entry : {often, rare, rare_too})
        free(entry);
    // A null table, as sampling returns for an unknown prefix, must be accepted here.
    plmodel_release_completions(nullptr);
}

} // namespace

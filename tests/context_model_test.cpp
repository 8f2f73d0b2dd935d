// The context model: its file and reader, and the queries held against a brute-force
// enumeration of every word of a small trie.
#include "lmodel/context_counts.h"
#include "lmodel/context_model.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"
#include "support/model_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// One row of input for the counter. Capitals are allowed: the row of "Then" is expected back under
// the context "then".
struct pair_count {
    const char *previous, *next;
    int count;
};

// Writes the context model of pairs (next "*" for pairs left out) with the given discounts.
std::string context_file(const std::vector<pair_count> &pairs, const double discounts[3],
                         const std::string &name = "context.mc") {
    context_counts *counts = context_counts_create();
    for (const pair_count &pair : pairs)
        EXPECT_EQ(context_counts_add_pair(counts, pair.previous, pair.next, pair.count), 1);
    std::string path = scratch_path(name);
    FILE *file = fopen(path.c_str(), "wb");
    // The pruning {1, 0} keeps even a pair counted once, such as "thank the", so the file holds
    // what the rows say. A null return means success.
    EXPECT_EQ(context_counts_write(counts, {1, 0}, discounts, file, nullptr), nullptr);
    // The stream is buffered, so it must be closed before a caller reads the file by its path.
    fclose(file);
    context_counts_release(counts);
    return path;
}

// What is taken off a pair counted once, twice, and three times or more. A count of 4 therefore
// loses 1.5, as "then they" does.
const double half_one_and_a_half[3] = {0.5, 1.0, 1.5};

// The trie of the tests, and pairs of which one follower (xylophone) is no word of it.
class ContextModel : public ::testing::Test {
  protected:
    void SetUp() override {
        // Twelve words in all, eight of them distinct, so P_trie is a count over 12: "the" 3/12,
        // "you" and "to" 2/12, the others 1/12. The hand-worked numbers further down rest on these
        // counts.
        root = trie_of(
            {"the", "the", "the", "you", "you", "thank", "to", "to", "tea", "then", "they", "a"});
        // This comes before the first use of ptrie_prob(), which words_below() multiplies along
        // each path.
        ptrie_normalize(root);
        path = context_file({{"thank", "you", 3},
                             {"thank", "the", 1},
                             {"thank", "xylophone", 2},
                             {"to", "the", 2},
                             {"to", "tea", 1},
                             {"to", "*", 2},
                             {"Then", "they", 4}},
                            half_one_and_a_half);
        // The trie is passed along because followers are matched to its words and carry their ids;
        // a follower it lacks is dropped and its share goes to the backoff.
        model = context_model_read(path.c_str(), root);
        ASSERT_NE(model, nullptr) << context_model_read_error();
    }
    void TearDown() override {
        context_model_release(model);
        prune_sub_tree(root);
    }

    // Every word of the trie with its probability P_trie(w).
    static void words_below(const ptrie_node *node, const std::string &prefix, double mass,
                            std::map<std::string, double> *out) {
        // Slot 26 is the chance that the word ends here, slots 0 to 25 that a letter follows, and
        // mass is the product down to this node. For "the" that is 9/12 * 6/9 * 5/6 * 3/5 = 0.25,
        // its 3 of 12 words.
        if (ptrie_prob(node, 26) > 0)
            (*out)[prefix] = mass * ptrie_prob(node, 26);
        for (int slot = 0; slot < 26; ++slot)
            if (ptrie_child(node, slot))
                words_below(ptrie_child(node, slot), prefix + ptrie_uncode(slot),
                            mass * ptrie_prob(node, slot), out);
    }
    // P(w | previous) for every word of the trie, from the shares worked out by hand.
    std::map<std::string, double> expected(const std::string &previous) const {
        // The reference for the queries: a word's share from its pair with previous, plus the
        // backoff times its trie probability. The argument must be in small letters, as it is
        // compared with literals.
        std::map<std::string, double> words;
        words_below(root, "", 1.0, &words);
        std::map<std::string, double> share;
        // With no shares and a backoff of 1 the trie's probabilities come out unchanged, which is
        // right for "", "you" and other words without a context.
        double backoff = 1.0;
        if (previous == "thank") { // c = 6: you (3 - 1.5) / 6, the (1 - 0.5) / 6
            // The backoff is whatever the shares leave over: the discounts taken off, the pairs
            // counted under "*", and followers that are no word of the trie.
            share = {{"you", 0.25}, {"the", 1.0 / 12}};
            backoff = 1.0 - 0.25 - 1.0 / 12;
        } else if (previous == "to") { // c = 5: the (2 - 1) / 5, tea (1 - 0.5) / 5
            share = {{"the", 0.2}, {"tea", 0.1}};
            backoff = 0.7;
        } else if (previous == "then") { // c = 4: they (4 - 1.5) / 4
            share = {{"they", 0.625}};
            backoff = 0.375;
        }
        // After "thank", "you" gets 0.25 + 2/3 * 2/12 = 0.361, and "the" 1/12 + 2/3 * 3/12 = 0.25.
        // The count() test keeps share[] from adding entries for words without one.
        for (auto &[word, p] : words)
            p = (share.count(word) ? share[word] : 0.0) + backoff * p;
        return words;
    }
    // The letter probabilities after prefix from the brute-force word probabilities.
    std::vector<double> expected_letters(const std::string &previous,
                                         const std::string &prefix) const {
        // Slots as in the trie: 0 to 25 for the next letter, 26 for the end of the word.
        std::vector<double> probs(27, 0.0);
        double total = 0.0;
        for (const auto &[word, p] : expected(previous)) {
            if (word.compare(0, prefix.size(), prefix) != 0)
                continue;
            // A word as long as the prefix it matched is the prefix itself, so its probability
            // goes to the end slot; any other goes to the letter that follows. After "thank" and
            // "the", the end slot gets 0.25 of a total of 0.361, or 9/13.
            probs[word.size() == prefix.size() ? 26 : ptrie_code(word[prefix.size()])] += p;
            total += p;
        }
        // The division needs at least one word below the prefix, so callers pass only prefixes
        // that the trie continues.
        for (double &p : probs)
            p /= total;
        return probs;
    }

    ptrie_node *root = nullptr;
    context_model *model = nullptr;
    std::string path;
};

TEST_F(ContextModel, LetterProbabilitiesAreTheWordProbabilitiesBelowEachChild) {
    // The capitals in "THANK" and "T" check that both arguments are read without regard to case.
    for (const char *previous : {"thank", "THANK", "to", "then"})
        for (const char *prefix : {"", "t", "T", "th", "the", "y"}) {
            double probs[27];
            ASSERT_NE(context_letter_probs(root, model, previous, prefix, probs), nullptr);
            std::string small = prefix;
            // Coding and uncoding a letter turns a capital into its small form, the only form
            // expected_letters() knows.
            for (char &ch : small)
                ch = ptrie_uncode(ptrie_code(ch));
            std::string word = previous;
            for (char &ch : word)
                ch = ptrie_uncode(ptrie_code(ch));
            std::vector<double> want = expected_letters(word, small);
            double sum = 0.0;
            for (int slot = 0; slot < 27; ++slot) {
                EXPECT_NEAR(probs[slot], want[(size_t)slot], 1e-12)
                    << previous << " / " << prefix << " slot " << slot;
                sum += probs[slot];
            }
            EXPECT_NEAR(sum, 1.0, 1e-12);
        }
}

// Without context the trie's own probabilities stand, bit for bit.
TEST_F(ContextModel, WithoutContextTheNodesOwnProbabilitiesStand) {
    // The ways to have no context: no previous word, an empty one, one that is no single word, one
    // without pairs of its own, or no model. In {"thank", "a"} and {"then", "to"} the context
    // exists but has no follower below the prefix, so the backoff would cancel out in the
    // division.
    struct {
        const context_model *model;
        const char *previous, *prefix;
    } cases[] = {
        {model, nullptr, ""},  {model, "", "t"},          {model, "a", "th"},
        {model, "x y", "t"},   {nullptr, "thank", "t"},   {model, "thank", "a"},
        {model, "then", "to"}, {model, "xylophone", "t"},
    };
    for (const auto &c : cases) {
        double probs[27];
        ptrie_node *node = context_letter_probs(root, c.model, c.previous, c.prefix, probs);
        ASSERT_EQ(node, node_at(root, c.prefix));
        // Exact equality on purpose: multiplying by a backoff and dividing it out again could
        // change the last bits, so the node's values have to be taken as they are.
        for (int slot = 0; slot < 27; ++slot)
            EXPECT_EQ(probs[slot], ptrie_prob(node, slot)) << c.previous << " / " << c.prefix;
    }
    // A prefix that leaves the trie gives null and must not write to the caller's array; the 0.5
    // in front would show it.
    double untouched[27] = {0.5};
    EXPECT_EQ(context_letter_probs(root, model, "thank", "q", untouched), nullptr);
    EXPECT_EQ(untouched[0], 0.5);
}

TEST_F(ContextModel, FollowersAndBackoffGiveEveryWordsProbability) {
    const context_follower *first;
    double backoff;
    // The followers come as one run in alphabetical order, read through first; the return value is
    // its length. "the" stands before "you" although "you" is the more probable.
    ASSERT_EQ(context_followers(model, "Thank", "", &first, &backoff), 2);
    EXPECT_STREQ(first[0].word, "the");
    EXPECT_STREQ(first[1].word, "you");
    EXPECT_EQ(first[0].word_id, node_at(root, "the")->word_id);
    EXPECT_DOUBLE_EQ(first[1].prob, 0.25);
    // xylophone is no word of the trie: its share backs off.
    EXPECT_DOUBLE_EQ(backoff, 1.0 - 0.25 - 1.0 / 12);
    // A prefix narrows the run to the followers that begin with it.
    EXPECT_EQ(context_followers(model, "thank", "y", &first, &backoff), 1);
    EXPECT_STREQ(first[0].word, "you");
    EXPECT_EQ(context_followers(model, "thank", "q", &first, &backoff), 0);
    // A word without a context still sets the outputs: a null run and a backoff of 1, which leaves
    // the trie's probabilities as they are.
    EXPECT_EQ(context_followers(model, "you", "", &first, &backoff), 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(backoff, 1.0);
    EXPECT_EQ(context_model_contexts(model), 3);
    // Two followers of "thank", two of "to" and one of "then". The pair with xylophone and the
    // pairs under "*" are not counted.
    EXPECT_EQ(context_model_pairs(model), 5);

    for (const char *previous : {"thank", "to", "then", "you"}) {
        double sum = 0.0;
        for (const auto &[word, p] : expected(previous)) {
            EXPECT_NEAR(context_word_probability(root, model, previous, word.c_str()), p, 1e-12);
            sum += p;
        }
        // The shares and the backoff add up to 1 and the trie's words do too, so nothing is lost
        // in the mixing.
        EXPECT_NEAR(sum, 1.0, 1e-12);
    }
    // Zero for a word the trie lacks, although the file has a pair for it, and zero for "th",
    // which is a path in the trie but not a whole word.
    EXPECT_EQ(context_word_probability(root, model, "thank", "xylophone"), 0.0);
    EXPECT_EQ(context_word_probability(root, model, "thank", "th"), 0.0);
}

// The user's own pairs mixed in: every word's probability is (1 - s) the model's plus s its
// part of the user's pairs, the letters and the top words follow, a word the trie lacks backs
// off, and no pairs give the file's context back.
TEST_F(ContextModel, TheUsersPairsMixIntoTheirContext) {
    // The weight of the user's pairs; the file's context keeps the other 0.64.
    const double s = 0.36;
    const context_user_pair thank[] = {{"tea", 3}, {"you", 1}, {"zebra", 4}}; // no zebra
    context_model_mix_user(model, root, "thank", thank, 3, s);
    // Of the user's 8 pairs, tea holds 3 and you 1; zebra's 4 back off with the rest.
    std::map<std::string, double> user = {{"tea", 3.0 / 8}, {"you", 1.0 / 8}};
    double sum = 0.0;
    for (const auto &[word, p] : expected("thank")) {
        // For "you" this is 0.64 * 0.361 + 0.36 * 1/8 = 0.276. A word the user has not paired with
        // "thank" is only scaled down by 0.64.
        double mixed = (1 - s) * p + s * (user.count(word) ? user[word] : 0.0);
        EXPECT_NEAR(context_word_probability(root, model, "thank", word.c_str()), mixed, 1e-12)
            << word;
        sum += context_word_probability(root, model, "thank", word.c_str());
    }
    // By the sum above the words reach 0.64 + 0.36 * 4/8 = 0.82.
    EXPECT_LT(sum, 1.0); // zebra's part: the user's pairs of a word the trie cannot write
    double probs[27];
    ASSERT_NE(context_letter_probs(root, model, "thank", "t", probs), nullptr);
    double letters = 0.0;
    for (double p : probs)
        letters += p;
    // The letters are shares of what lies below the prefix, so they add up to 1 even though the
    // word probabilities do not.
    EXPECT_NEAR(letters, 1.0, 1e-12);
    // Room for one word is enough to show the change of order: the user's pairs lift "tea" over
    // "the", which leads without them.
    context_candidate top[1];
    ASSERT_EQ(context_top_words(root, model, "thank", "t", 1, top), 1);
    EXPECT_STREQ(top[0].word, "tea"); // 0.64 * 0.056 + 0.36 * 3/8 = 0.17; "the" 0.16
    // A context the file lacks: the user's pairs after "you".
    const context_user_pair you[] = {{"the", 2}};
    // With no pairs from the file, the trie stands in for the model's part: the single follower
    // takes 0.25 * 2/2 and 0.75 stays with the trie.
    context_model_mix_user(model, root, "you", you, 1, 0.25);
    const context_follower *first;
    double backoff;
    ASSERT_EQ(context_followers(model, "you", "", &first, &backoff), 1);
    EXPECT_DOUBLE_EQ(first[0].prob, 0.25);
    EXPECT_DOUBLE_EQ(backoff, 0.75);
    // Mixed again with more pairs, and back to the file's with none.
    const context_user_pair more[] = {{"the", 2}, {"then", 2}, {"they", 2}, {"to", 2}};
    // The new pairs replace the ones mixed in before and do not add to them. Each is 2 of 8 at
    // weight 0.5, so 0.125; the prefix "th" leaves out "to", and first[2] is "they".
    context_model_mix_user(model, root, "you", more, 4, 0.5);
    ASSERT_EQ(context_followers(model, "you", "th", &first, &backoff), 3);
    EXPECT_DOUBLE_EQ(first[2].prob, 0.125);
    // No pairs take the user's part out whatever the weight: "you" has no context again, and
    // "thank" has the file's values.
    context_model_mix_user(model, root, "you", nullptr, 0, 0.5);
    context_model_mix_user(model, root, "thank", nullptr, 0, s);
    EXPECT_EQ(context_followers(model, "you", "", &first, &backoff), 0);
    for (const auto &[word, p] : expected("thank"))
        EXPECT_NEAR(context_word_probability(root, model, "thank", word.c_str()), p, 1e-12);
}

TEST_F(ContextModel, TopWordsAreExactWithTiesInAlphabeticalOrder) {
    for (const char *previous : {"", "thank", "to", "then"})
        for (const char *prefix : {"", "t", "th", "the"}) {
            std::vector<std::pair<std::string, double>> all;
            double total = 0.0;
            // The reference list: each word below the prefix with its probability, and their
            // total, because the query gives probabilities relative to the prefix.
            for (const auto &[word, p] : expected(previous))
                if (word.compare(0, strlen(prefix), prefix) == 0) {
                    all.push_back({word, p});
                    total += p;
                }
            // More probable words first, equal ones by spelling. Without the second rule the order
            // of a tie would depend on the sort.
            std::sort(all.begin(), all.end(), [](const auto &a, const auto &b) {
                return a.second != b.second ? a.second > b.second : a.first < b.first;
            });
            context_candidate top[4];
            int found = context_top_words(root, model, previous, prefix, 4, top);
            // There may be fewer words than places: only "the", "then" and "they" begin with
            // "the", so three are found. The prefix counts when it is a word itself.
            ASSERT_EQ(found, (int)std::min<size_t>(4, all.size())) << previous << "/" << prefix;
            for (int k = 0; k < found; ++k) {
                EXPECT_EQ(top[k].word, all[(size_t)k].first) << previous << "/" << prefix;
                EXPECT_NEAR(top[k].prob, all[(size_t)k].second / total, 1e-12);
            }
        }
    // "then" and "they" tie in the trie (one each): alphabetical.
    context_candidate top[2];
    // Two places for three words, so the cut falls inside the tie and its order decides which word
    // is kept. The letters typed stay as typed and only the completion is in small letters:
    // "THEn".
    ASSERT_EQ(context_top_words(root, nullptr, nullptr, "THE", 2, top), 2);
    EXPECT_STREQ(top[0].word, "THE");
    EXPECT_STREQ(top[1].word, "THEn");
    EXPECT_EQ(context_top_words(root, model, "thank", "q", 2, top), 0);
}

TEST_F(ContextModel, MonteCarloWithoutContextMakesTheTriesOwnDraws) {
    // The cases have no previous word, a word without a context, or a context with no follower
    // below the prefix. Each must fall back to plain trie sampling.
    for (const auto &[previous, prefix] : std::vector<std::pair<const char *, const char *>>{
             {nullptr, ""}, {"you", "t"}, {"then", "to"}, {"thank", "a"}}) {
        srand(7);
        hashtable *plain = plmodel_monte_carlo(root, prefix, 200);
        // The next number after the plain run marks how far the generator has moved.
        int after_plain = rand();
        srand(7);
        hashtable *with = context_monte_carlo(root, model, previous, prefix, 200);
        // Equal only if both runs drew equally often from the same seed, so sampling without a
        // context leaves the sequence that follows as it was.
        EXPECT_EQ(rand(), after_plain);
        ASSERT_EQ(plain->size, with->size);
        ASSERT_EQ(plain->count, with->count);
        // Slot by slot, so the order of the entries must agree as well as their contents.
        for (int k = 0; k < plain->count; ++k) {
            EXPECT_EQ(plain->slots[k].key, with->slots[k].key);
            auto *a = static_cast<word_entry *>(plain->slots[k].value);
            auto *b = static_cast<word_entry *>(with->slots[k].value);
            EXPECT_STREQ(a->word, b->word);
            // Exact, since the same draws give the same counts over the same 200 samples.
            EXPECT_EQ(a->prob, b->prob);
        }
        plmodel_release_completions(plain);
        plmodel_release_completions(with);
    }
}

// The sampled frequencies follow P(w | previous, prefix); the table has the completion table's
// shape: sorted, words keyed by their ids, the typed prefix kept, shares of 1 / samples.
TEST_F(ContextModel, MonteCarloWithContextDrawsTheContextsProbabilities) {
    // A fixed seed makes the draws repeatable, so the tolerance below either holds on a platform
    // or does not, without chance failures.
    srand(3);
    // The standard error of a sampled share is at most sqrt(0.25 / 200000) = 0.0011, so the 0.005
    // allowed below is more than four of them.
    const int samples = 200000;
    for (const char *prefix : {"", "T"}) {
        hashtable *table = context_monte_carlo(root, model, "thank", prefix, samples);
        ASSERT_NE(table, nullptr);
        // The words the table may hold, in small letters: the prefix "T" is therefore matched as
        // "t". The total turns their probabilities into those given the prefix.
        std::map<std::string, double> want;
        double total = 0.0;
        for (const auto &[word, p] : expected("thank"))
            if (word.compare(0, strlen(prefix), std::string(prefix).empty() ? "" : "t") == 0) {
                want[word] = p;
                total += p;
            }
        double sum = 0.0;
        for (int k = 0; k < table->count; ++k) {
            auto *entry = static_cast<word_entry *>(table->slots[k].value);
            std::string word = entry->word;
            // Checked before the letters are made small, because the entry must keep the capital
            // that was typed.
            EXPECT_EQ(word.compare(0, strlen(prefix), prefix), 0);
            for (char &ch : word)
                ch = ptrie_uncode(ptrie_code(ch));
            // This has to stop the test: want[word] below would otherwise add the missing word
            // with probability 0.
            ASSERT_TRUE(want.count(word)) << word;
            // The key is the id of the word's node, looked up by its small letters, whatever
            // capitals the entry shows.
            EXPECT_EQ(table->slots[k].key, node_at(root, word)->word_id);
            EXPECT_NEAR(entry->prob, want[word] / total, 0.005) << word;
            // The first entry has none before it; from the second on, no share may be larger than
            // the one before.
            if (k > 0) {
                EXPECT_GE(static_cast<word_entry *>(table->slots[k - 1].value)->prob, entry->prob);
            }
            sum += entry->prob;
        }
        EXPECT_NEAR(sum, 1.0, 1e-9);
        // The slot after the last entry must exist and hold a null value, which marks the end for
        // code that walks the slots.
        EXPECT_EQ(table->slots[table->count].value, nullptr);
        plmodel_release_completions(table);
    }
    EXPECT_EQ(context_monte_carlo(root, model, "thank", "q", 10), nullptr);
}

// ---- The file ----

struct file_words {
    // Contexts and followers name words by their index in this list, so a valid file needs it in
    // ascending order.
    std::vector<std::string> vocabulary;
    struct context {
        // The total includes pairs left out of the file, so it can be larger than the followers'
        // counts added up: 6 against 1 + 3 in two_pairs.
        int word, total;
        std::vector<std::pair<int, int>> followers;
    };
    std::vector<context> contexts;
    // In millionths, because the file holds whole numbers: 500000 is a discount of 0.5.
    int discounts[3] = {500000, 1000000, 1500000};
};

// The bytes of a context file laid out by hand.
bytes layout(const file_words &model) {
    // Eight bytes of mark, the last of them the version. With four counts and three discounts of 4
    // bytes each the header takes 8 + 16 + 12 = 36 bytes.
    bytes out = {'h', 'e', 'x', 'c', 't', 'x', 0, 1};
    // Both sums are needed before anything else is written, since the header stands in front and
    // promises the size of the file.
    int letters = 0, pairs = 0;
    for (const std::string &word : model.vocabulary)
        letters += (int)word.size();
    for (const auto &context : model.contexts)
        pairs += (int)context.followers.size();
    append_int32(out, (int32_t)model.vocabulary.size());
    append_int32(out, letters);
    append_int32(out, (int32_t)model.contexts.size());
    append_int32(out, pairs);
    for (int d : model.discounts)
        append_int32(out, d);
    for (const std::string &word : model.vocabulary) {
        // The length takes a single byte, so a word can have at most 255 letters.
        out.push_back((unsigned char)word.size());
        out.insert(out.end(), word.begin(), word.end());
    }
    for (const auto &context : model.contexts) {
        // A context takes 12 bytes and each follower 8. In two_pairs that is 12 + 2 * 8 = 28 bytes
        // after the 36 of the header and 14 of the words, 78 in all.
        append_int32(out, context.word);
        append_int32(out, context.total);
        append_int32(out, (int32_t)context.followers.size());
        for (const auto &[word, count] : context.followers) {
            append_int32(out, word);
            append_int32(out, count);
        }
    }
    return out;
}

// thank(0) the(1) you(2): thank -> the 1, you 3 of 6 pairs
const file_words two_pairs = {{"thank", "the", "you"}, {{0, 6, {{1, 1}, {2, 3}}}}};

TEST(ContextFile, TheWriterLaysOutTheFileByteForByte) {
    // The input is out of order and has capitals, so this also checks sorting and folding. The two
    // pairs under "*" leave no follower in the file and only raise the total from 4 to 6.
    std::string path = context_file({{"thank", "you", 3}, {"Thank", "THE", 1}, {"thank", "*", 2}},
                                    half_one_and_a_half);
    EXPECT_EQ(read_bytes(path), layout(two_pairs));
}

TEST(ContextFile, DamagedFilesAreRefusedWithTheirFaultAndItsPlace) {
    ptrie_node *root = trie_of({"the", "thank", "you"});
    // Offsets: the header is 36 bytes, the words "thank" at 36, "the" at 42, "you" at 46, the
    // context at 50, its followers at 62 and 70; 78 bytes in all.
    struct {
        const char *name;
        // Changes one thing in an otherwise valid file, so that the reason given can be traced to
        // it.
        void (*damage)(bytes &);
        std::string reason;
    } cases[] = {
        {"cut short", [](bytes &b) { b.resize(77); },
         "the file holds 77 bytes, its header promises 78"},
        {"a byte more", [](bytes &b) { b.push_back(0); }, "the file holds 79 bytes"},
        {"empty", [](bytes &b) { b.clear(); }, "not a context model: no \"hexctx\" mark at byte 0"},
        {"another mark", [](bytes &b) { b[0] = 'H'; }, "not a context model"},
        {"another version", [](bytes &b) { b[7] = 2; }, "version 2, not 1 (byte 7)"},
        {"header only", [](bytes &b) { b.resize(20); }, "the file ends early, at byte 20"},
        {"negative words", [](bytes &b) { put_int32_at(b, 8, -1); },
         "a count of the header is negative (bytes 8 to 23)"},
        {"more contexts than words", [](bytes &b) { put_int32_at(b, 16, 4); },
         "the header has more contexts than words"},
        {"discount out of range", [](bytes &b) { put_int32_at(b, 28, 2000001); },
         "discount 2 is 2000001 millionths, outside 0 to 2000000 (byte 28)"},
        {"a word of no letters", [](bytes &b) { b[36] = 0; }, "a word of no letters at byte 36"},
        {"a capital", [](bytes &b) { b[44] = 'A'; },
         "a word holds a character other than a to z at byte 44"},
        {"words out of order", [](bytes &b) { b[47] = 'a'; },
         "the words are not in strictly ascending order at byte 46"},
        {"a word too long", [](bytes &b) { b[46] = 9; },
         "the words pass the end of the vocabulary at byte 50"},
        {"a context past the words", [](bytes &b) { put_int32_at(b, 50, 3); },
         "a context's word is not in the vocabulary at byte 50"},
        {"a total of 0", [](bytes &b) { put_int32_at(b, 54, 0); },
         "a context's total is not positive at byte 50"},
        {"pairs past the total", [](bytes &b) { put_int32_at(b, 54, 3); },
         "the pairs of the context at byte 50 count 4, more than its total 3"},
        {"no follower", [](bytes &b) { put_int32_at(b, 58, 0); },
         "a context has no follower at byte 50"},
        {"more followers than pairs", [](bytes &b) { put_int32_at(b, 58, 3); },
         "the followers pass the header's number of pairs at byte 50"},
        {"a follower past the words", [](bytes &b) { put_int32_at(b, 70, -1); },
         "a follower is not in the vocabulary at byte 70"},
        {"followers out of order", [](bytes &b) { put_int32_at(b, 70, 0); },
         "the followers of a context are not in ascending order at byte 70"},
        {"a count of 0", [](bytes &b) { put_int32_at(b, 66, 0); },
         "a pair's count is not positive at byte 62"},
    };
    for (const auto &c : cases) {
        // A new copy for each case, so that no damage carries over; the size check keeps the
        // offsets above tied to what layout() writes.
        bytes data = layout(two_pairs);
        ASSERT_EQ(data.size(), 78u);
        c.damage(data);
        std::string path = scratch_path("damaged.mc");
        write_bytes(path, data);
        EXPECT_EQ(context_model_read(path.c_str(), root), nullptr) << c.name;
        // A part of the message is enough, so a case can leave out wording that it does not test.
        EXPECT_NE(std::string(context_model_read_error()).find(c.reason), std::string::npos)
            << c.name << ": " << context_model_read_error();
    }
    // Fewer pairs held than the header says, the sizes still agreeing: a context's followers
    // cannot take the place of another context.
    file_words split = {{"a", "b"}, {{0, 2, {{1, 1}}}}};
    bytes data = layout(split);
    put_int32_at(data, 16, 0); // no context, one pair: 12 bytes of context read as pairs
    put_int32_at(data, 20, 2); // and the length still agrees (12 + 8 = 8 + 8 + 4)
    // The file was 36 + 4 + 20 = 60 bytes, while the changed header promises 36 + 4 + 2 * 8 = 56.
    // With four bytes gone the size check passes, and only counting the pairs held can find the
    // fault.
    data.resize(data.size() - 4);
    std::string path = scratch_path("split.mc");
    write_bytes(path, data);
    EXPECT_EQ(context_model_read(path.c_str(), root), nullptr);
    EXPECT_STREQ(context_model_read_error(),
                 "the contexts hold 0 pairs, not 2 as the header says (byte 40)");

    std::string fifo = scratch_path("fifo.mc");
    // Opening a FIFO for reading waits for a writer, and there is none here: a reader that did not
    // look at the kind of file first would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(context_model_read(fifo.c_str(), root), nullptr);
    EXPECT_STREQ(context_model_read_error(), "is a FIFO, not a regular file");
    EXPECT_EQ(context_model_read(scratch_path("missing.mc").c_str(), root), nullptr);
    EXPECT_STREQ(context_model_read_error(), "cannot be opened: No such file or directory");

    std::string good = scratch_path("good.mc");
    write_bytes(good, layout(two_pairs));
    context_model *model = context_model_read(good.c_str(), root);
    EXPECT_NE(model, nullptr);
    // A successful read clears the text that the failures above have left.
    EXPECT_STREQ(context_model_read_error(), "");
    context_model_release(model);
    prune_sub_tree(root);
}

TEST(ContextFile, AMissingOrRefusedModelIsSaidOnceAndGivesNoContext) {
    ptrie_node *root = trie_of({"the"});
    std::string missing = scratch_path("missing.mc");
    testing::internal::CaptureStderr();
    context_model *model = context_model_load(missing.c_str(), root);
    // Ends the capture before the checks, so that their own failure messages reach the terminal.
    // The text is compared whole, which also shows that the message appears once.
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(model, nullptr);
    EXPECT_EQ(said, "hex: context model " + missing +
                        " ignored, words are predicted without the previous word: cannot be "
                        "opened: No such file or directory\n");
    prune_sub_tree(root);
}

// ---- Counting ----

struct pair_list {
    // Collects what the reader reports, one string for each word in reading order, with "-" for a
    // null previous word.
    std::vector<std::string> pairs;
    static void add(const char *word, const char *previous, void *context) {
        // The reader takes a plain function and an untyped pointer, so the object comes back
        // through context. The words are copied into strings here and do not depend on the
        // reader's buffers afterwards.
        static_cast<pair_list *>(context)->pairs.push_back(std::string(previous ? previous : "-") +
                                                           " " + word);
    }
};

TEST(ContextCounts, RunningTextPairsStopAtSentenceEnds) {
    // A full stop, '!', '?' or an empty line breaks the chain; a comma, a number or a single line
    // end does not. An apostrophe parts a word in two, and the dots of "e.g." count as sentence
    // ends.
    struct {
        const char *text;
        std::vector<std::string> pairs; // "- word" for a word with none before it
    } cases[] = {
        {"Thank you, Sam", {"- thank", "thank you", "you sam"}},
        {"Yes. No! Why? Oh", {"- yes", "- no", "- why", "- oh"}},
        {"one\ntwo\n \t\nthree", {"- one", "one two", "- three"}},
        {"don't stop", {"- don", "don t", "t stop"}},
        {"e.g. this", {"- e", "- g", "- this"}},
        {"a 2 b\r\n\r\nc", {"- a", "a b", "- c"}},
        {"", {}},
    };
    for (const auto &c : cases) {
        std::string path = scratch_path("text.txt");
        write_text(path, c.text);
        // Made anew for each text, as the callback only appends.
        pair_list seen;
        ASSERT_EQ(context_read_text(path.c_str(), pair_list::add, &seen), 1);
        EXPECT_EQ(seen.pairs, c.pairs) << c.text;
    }
    std::string path = scratch_path("long.txt");
    // One letter over the limit and one exactly at it. The word of 256 letters is dropped and also
    // breaks the chain, so "after" is not paired with "short".
    write_text(path, "short " + std::string(256, 'x') + " after " + std::string(255, 'y'));
    pair_list seen;
    ASSERT_EQ(context_read_text(path.c_str(), pair_list::add, &seen), 1);
    EXPECT_EQ(seen.pairs,
              (std::vector<std::string>{"- short", "- after", "after " + std::string(255, 'y')}));
    EXPECT_EQ(context_read_text(scratch_path("none.txt").c_str(), pair_list::add, &seen), 0);
}

TEST(ContextCounts, PairLinesAreCheckedFieldByField) {
    // A count of 0 is well-formed, and "*" is allowed only as the second word. 2147483648 is one
    // more than the largest int, so it must be refused and not wrapped round.
    struct {
        const char *line;
        const char *error; // null: well-formed
    } cases[] = {
        {"thank\tyou\t3", nullptr},
        {"Thank\t*\t0", nullptr},
        {"thank you 3", "expected prev<TAB>next<TAB>count"},
        {"thank\tyou", "expected prev<TAB>next<TAB>count"},
        {"thank\tyou\t3\t4", "expected prev<TAB>next<TAB>count"},
        {"thank\tyou\t-3", "the count must be a whole number from 0 to 2147483647"},
        {"thank\tyou\t2147483648", "the count must be a whole number from 0 to 2147483647"},
        {"\tyou\t3", "the first word is empty"},
        {"thank\t\t3", "the second word is empty"},
        {"*\tyou\t3", "the first word must be made of ASCII letters only"},
        {"thank\tyou!\t3", "the second word must be made of ASCII letters only, or be *"},
    };
    for (const auto &c : cases) {
        // The parser takes a writable line, and the literals must not be written to, so each is
        // copied first.
        std::string line = c.line;
        const char *previous, *next;
        int count;
        const char *error = context_pair_line_error(line.data(), &previous, &next, &count);
        if (c.error)
            EXPECT_STREQ(error, c.error) << c.line;
        else
            EXPECT_EQ(error, nullptr) << c.line;
    }
    // The limit is the 255 letters that the length byte of the model file can hold.
    std::string long_word = std::string(256, 'a') + "\tb\t1";
    const char *previous, *next;
    int count;
    EXPECT_STREQ(context_pair_line_error(long_word.data(), &previous, &next, &count),
                 "a word is longer than 255 letters");
}

TEST(ContextCounts, DiscountsComeFromTheCountsOfCounts) {
    context_counts *counts = context_counts_create();
    // n1 = 4, n2 = 2, n3 = 1, n4 = 1: Y = 4 / 8 = 0.5.
    const pair_count pairs[] = {{"a", "b", 1}, {"a", "c", 1}, {"b", "c", 1}, {"c", "d", 1},
                                {"d", "a", 2}, {"d", "b", 2}, {"b", "b", 3}, {"c", "c", 4}};
    for (const pair_count &pair : pairs)
        context_counts_add_pair(counts, pair.previous, pair.next, pair.count);
    double discounts[3];
    context_counts_discounts(counts, discounts);
    // Each discount is k - (k + 1) * Y * n(k+1) / n(k), with Y = n1 / (n1 + 2 * n2). Here this
    // gives 0.5, 1.25 and 1, three different values, so a mix-up of the places would show.
    EXPECT_DOUBLE_EQ(discounts[0], 1 - 2 * 0.5 * 2 / 4);
    EXPECT_DOUBLE_EQ(discounts[1], 2 - 3 * 0.5 * 1 / 2);
    EXPECT_DOUBLE_EQ(discounts[2], 3 - 4 * 0.5 * 1 / 1);
    context_counts_release(counts);

    counts = context_counts_create(); // no pair counted 3 or 4 times: Y for all
    context_counts_add_pair(counts, "a", "b", 1);
    context_counts_add_pair(counts, "a", "c", 1);
    context_counts_add_pair(counts, "a", "d", 2);
    // Now n1 = 2 and n2 = 1, so Y = 2 / 4 = 0.5. With n3 at 0 the formula for the third discount
    // would divide by zero, hence the single value.
    context_counts_discounts(counts, discounts);
    for (double d : discounts)
        EXPECT_DOUBLE_EQ(d, 0.5);
    context_counts_release(counts);
}

// A list written with pruning builds the model that the counts themselves build with it.
TEST(ContextCounts, APrunedListBuildsTheSameModelAsTheText) {
    std::string text = scratch_path("text.txt");
    write_text(text, "the cat sat on the mat. the cat ran. a cat sat on a mat\n\nthe dog sat "
                     "on the cat. the dog ran to the cat. a dog\n");
    // The discounts are fixed here and not taken from the counts: pruning changes the counts of
    // counts, and the files could then differ for that reason alone.
    auto build = [](context_counts *counts, context_pruning pruning, const std::string &name) {
        double discounts[3] = {0.6, 1.2, 1.7};
        std::string path = scratch_path(name);
        FILE *file = fopen(path.c_str(), "wb");
        EXPECT_EQ(context_counts_write(counts, pruning, discounts, file, nullptr), nullptr);
        fclose(file);
        return read_bytes(path);
    };
    context_counts *from_text = context_counts_create();
    long long pairs;
    ASSERT_EQ(context_counts_add_text(from_text, text.c_str(), &pairs), 1);
    // Each sentence gives one pair fewer than it has words: 5 + 2 + 5 + 5 + 5 + 1 = 23. The line
    // end inside "sat on" does not part the pair.
    EXPECT_EQ(pairs, 23);
    for (context_pruning pruning : {context_pruning{2, 0}, context_pruning{1, 1}}) {
        std::string list = scratch_path("pairs.tsv");
        FILE *file = fopen(list.c_str(), "w");
        context_summary summary;
        ASSERT_EQ(context_counts_write_list(from_text, pruning, file, &summary), nullptr);
        // Closed before the list is opened for reading, or its last lines could still be in the
        // buffer.
        fclose(file);
        context_counts *from_list = context_counts_create();
        std::ifstream in(list);
        std::string line;
        while (std::getline(in, line)) {
            const char *previous, *next;
            int count;
            // The same buffer takes the next line, so the words are handed to the counter before
            // getline runs again.
            ASSERT_EQ(context_pair_line_error(line.data(), &previous, &next, &count), nullptr)
                << line;
            context_counts_add_pair(from_list, previous, next, count);
        }
        // The list has been pruned already, so it is built with {1, 0}, which drops nothing more.
        // Its "*" rows bring back the pairs left out, and with them the totals; without those the
        // files would differ.
        EXPECT_EQ(build(from_list, {1, 0}, "list.mc"), build(from_text, pruning, "text.mc"));
        context_counts_release(from_list);
    }
    // The words alphabetically, each with its followers most counted first and what is left
    // out; a has no follower counted twice and goes.
    std::string list = scratch_path("pairs.tsv");
    FILE *file = fopen(list.c_str(), "w");
    context_summary summary;
    context_counts_write_list(from_text, {2, 0}, file, &summary);
    fclose(file);
    bytes written = read_bytes(list);
    // "the" has cat 4, dog 2 and mat 1, and the last falls short of 2 and goes into its "*" row.
    // "sat" has only "on", so nothing is left over and it gets no such row.
    EXPECT_EQ(std::string(written.begin(), written.end()),
              "cat\tsat\t2\ncat\t*\t1\non\tthe\t2\non\t*\t1\nsat\ton\t3\n"
              "the\tcat\t4\nthe\tdog\t2\nthe\t*\t1\n");
    // The first two numbers describe the text before pruning, the last two what the list keeps:
    // the five rows that name a follower, under cat, on, sat and the.
    EXPECT_EQ(summary.pairs, 23);
    EXPECT_EQ(summary.distinct_pairs, 15);
    EXPECT_EQ(summary.kept_pairs, 5);
    EXPECT_EQ(summary.contexts, 4);
    context_counts_release(from_text);
}

} // namespace

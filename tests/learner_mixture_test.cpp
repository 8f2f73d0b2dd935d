// The personal weight: the probabilities every reader of the model sees after learning are the
// mixture of the default model and the user's counts, exact where it matters and untouched
// where the user never wrote.
#include "lmodel/learner.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using word_counts = std::map<std::string, int>;

// Builds a tree of raw counts. The caller normalises it before reading probabilities and frees it
// with prune_sub_tree.
ptrie_node *model_of(const word_counts &words) {
    ptrie_node *root = ptrie_create(PTRIE_ALPHABET);
    for (const auto &[word, count] : words)
        ptrie_insert_count(root, word.c_str(), count);
    return root;
}

const word_counts default_words = {{"the", 500}, {"then", 40}, {"they", 60}, {"cat", 200},
                                   {"car", 100}, {"care", 30}, {"dog", 80}};

// The words the user writes: known ones and new ones, each committed twice or more.
const std::vector<std::pair<const char *, int>> user_words = {
    {"care", 4}, {"cats", 3}, {"saskia", 2}, {"the", 2}};

// A node with the letters that lead to it, "" for the root. The pointer is borrowed and is good
// only while the tree keeps that node.
struct node_at {
    std::string path;
    const ptrie_node *node;
};

// Walks in pre-order with one shared path string: a letter is pushed before the descent and popped
// after it, so each node is recorded with its own path.
void collect(const ptrie_node *node, std::string *path, std::vector<node_at> *nodes) {
    nodes->push_back({*path, node});
    for (int slot = 0; slot < node->alphabet_size; ++slot) {
        if (!ptrie_child(node, slot))
            continue;
        path->push_back(ptrie_uncode(slot));
        collect(ptrie_child(node, slot), path, nodes);
        path->pop_back();
    }
}

std::vector<node_at> nodes_of(const ptrie_node *root) {
    std::vector<node_at> nodes;
    std::string path;
    collect(root, &path, &nodes);
    return nodes;
}

// Gives null as soon as a letter has no child, and stays null for the letters that follow.
const ptrie_node *find(const ptrie_node *root, const std::string &path) {
    for (char ch : path)
        if (root)
            root = ptrie_child(root, ptrie_code(ch));
    return root;
}

std::vector<double> probs_of(const ptrie_node *node) {
    std::vector<double> probs;
    // The bound is inclusive because the slot after the letters, at alphabet_size, stands for the
    // end of the word.
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        probs.push_back(ptrie_prob(node, slot));
    return probs;
}

std::vector<uint16_t> thresholds_of(const ptrie_node *node) {
    std::vector<uint16_t> thresholds;
    for (int slot = 0; slot <= node->alphabet_size; ++slot)
        thresholds.push_back(ptrie_draw_threshold(node, slot));
    return thresholds;
}

// P(word) in the model: every letter step and the end of the word.
double word_probability(const ptrie_node *root, const std::string &word) {
    double p = 1.0;
    const ptrie_node *node = root;
    for (char ch : word) {
        p *= ptrie_prob(node, ptrie_code(ch));
        node = ptrie_child(node, ptrie_code(ch));
    }
    return p * ptrie_prob(node, node->alphabet_size);
}

// Each test gets its own temporary directory and at most one open session, a default model with a
// learner on top of it. The fixture owns both.
class Mixture : public ::testing::Test {
  protected:
    fs::path dir;
    ptrie_node *model = nullptr;
    learner *learning = nullptr;

    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mixture-XXXXXX").string();
        // mkdtemp writes the final name over the six X's, so the string must be writable, and dir
        // is taken from it only after success.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        close_session();
        fs::remove_all(dir);
    }
    // The learner is opened before the model is normalised, because opening a saved file adds the
    // user's counts to the model. Without a file name the session starts from the default words
    // alone.
    void open_session(const char *file = nullptr) {
        close_session();
        model = model_of(default_words);
        learning = learner_open(file, model);
        ptrie_normalize(model);
    }
    void learn() {
        for (const auto &[word, times] : user_words)
            for (int k = 0; k < times; ++k)
                learner_commit(learning, word);
    }
    // The learner goes before the model it was opened on. Clearing both pointers lets TearDown and
    // open_session call this again.
    void close_session() {
        if (learning)
            learner_close(learning);
        if (model)
            prune_sub_tree(model);
        learning = nullptr;
        model = nullptr;
    }
};

TEST_F(Mixture, LearnedPathsSumToOneAndFollowTheFormula) {
    open_session();
    learn();
    const ptrie_node *personal = learner_counts(learning);
    learner_mixture mix = learner_default_mixture;
    for (const auto &[word, times] : user_words) {
        std::string path;
        // The step appends the letter just passed, so path holds the first at letters. For "care"
        // the checked nodes are "", "c", "ca", "car" and "care", the last one for its end-of-word
        // slot.
        for (size_t at = 0; at <= std::strlen(word); ++at, path += word[at - 1]) {
            SCOPED_TRACE(word + (" at '" + path + "'"));
            const ptrie_node *node = find(model, path);
            const ptrie_node *own = find(personal, path);
            ASSERT_NE(node, nullptr);
            ASSERT_NE(own, nullptr);
            double sum = 0.0;
            for (double p : probs_of(node))
                sum += p;
            EXPECT_NEAR(sum, 1.0, 1e-12);
            // The formula, from the counts: the model's minus the user's are the default ones.
            double n = 0, defaults = 0;
            // At the root n is 4 + 3 + 2 + 2 = 11 and defaults is 1010, the sum of the default
            // counts.
            for (int slot = 0; slot <= node->alphabet_size; ++slot) {
                n += ptrie_count(own, slot);
                defaults += ptrie_count(node, slot) - ptrie_count(own, slot);
            }
            // The share grows with n and reaches half of mix.weight when n equals mix.half_count.
            // A node that only the user's words reach, such as "cats", has no default distribution
            // to mix in, so the user's counts take all of it.
            double share = defaults == 0 ? 1.0 : mix.weight * n / (n + mix.half_count);
            for (int slot = 0; slot <= node->alphabet_size; ++slot) {
                double p_default =
                    defaults == 0 ? 0.0
                                  : (ptrie_count(node, slot) - ptrie_count(own, slot)) / defaults;
                EXPECT_NEAR(ptrie_prob(node, slot),
                            (1 - share) * p_default + share * ptrie_count(own, slot) / n, 1e-15);
            }
        }
    }
    // The user's words weigh far more than their counts alone would give them.
    EXPECT_GT(word_probability(model, "cats"), 0.05);
}

TEST_F(Mixture, NodesTheUserNeverReachedKeepExactlyTheDefault) {
    ptrie_node *plain = model_of(default_words);
    ptrie_normalize(plain);
    open_session();
    learn();
    // Three commits less two leave one, below the two that an unknown word needs.
    learner_withdraw(learning, "cats");
    learner_withdraw(learning, "cats"); // one standing commit: CATS leaves the user's counts
    const ptrie_node *personal = learner_counts(learning);
    ASSERT_EQ(find(personal, "cats"), nullptr);
    int compared = 0;
    // The plain tree supplies the paths. Nodes the personal tree also has are skipped, since their
    // probabilities are meant to differ.
    for (const node_at &at : nodes_of(plain)) {
        if (find(personal, at.path))
            continue;
        SCOPED_TRACE("'" + at.path + "'");
        ptrie_node *node = const_cast<ptrie_node *>(find(model, at.path));
        ASSERT_NE(node, nullptr);
        // The comparison is exact, without a tolerance: a node outside the user's paths must hold
        // the same doubles and the same draw thresholds as a model that never had a learner.
        EXPECT_EQ(probs_of(node), probs_of(at.node));
        EXPECT_EQ(thresholds_of(node), thresholds_of(at.node));
        ++compared;
    }
    // The six are "d", "do", "dog", "then", "they" and "cat".
    EXPECT_GT(compared, 5); // dog, they, then, ... and cat, which the user left with cats
    EXPECT_EQ(find(model, "cats"), nullptr);
    prune_sub_tree(plain);
}

TEST_F(Mixture, NoWeightIsTheCountsSimplyAdded) {
    open_session();
    // Zero weight is a case of its own. A share of 0 in the formula would leave the default model
    // alone and give "cats" nothing, whereas here the user's counts are added to the default ones.
    learner_set_mixture(learning, {0.0, 1.0});
    learn();
    word_counts added = default_words;
    // These are the totals learn() must lead to: "care" 34, "the" 502, and the two new words with
    // their own counts.
    added["care"] += 4, added["cats"] = 3, added["saskia"] = 2, added["the"] += 2;
    ptrie_node *counted = model_of(added);
    ptrie_normalize(counted);
    for (const node_at &at : nodes_of(counted)) {
        SCOPED_TRACE("'" + at.path + "'");
        ASSERT_NE(find(model, at.path), nullptr);
        EXPECT_EQ(probs_of(find(model, at.path)), probs_of(at.node));
    }
    // And back to the mixture at once.
    learner_set_mixture(learning, learner_default_mixture);
    // Under added counts "saskia" has only 2 / 1021, so a larger value shows that the new setting
    // took effect without another commit.
    EXPECT_GT(word_probability(model, "saskia"), word_probability(counted, "saskia"));
    prune_sub_tree(counted);
}

// The sampler draws from the mixture: 100 000 whole words from the root, against the words'
// probabilities, by Pearson's chi-squared test with a fixed seed.
TEST_F(Mixture, SampledCompletionsMatchTheMixture) {
    open_session();
    learn();
    constexpr int samples = 100000;
    std::srand(12345);
    hashtable *table = plmodel_monte_carlo(model, "", samples);
    ASSERT_NE(table, nullptr);
    std::map<std::string, double> drawn;
    for (int slot = 0; slot < table->size; ++slot)
        if (auto *entry = static_cast<word_entry *>(table->slots[slot].value))
            drawn[entry->word] = entry->prob * samples;
    plmodel_release_completions(table);
    std::vector<std::string> words;
    for (const node_at &at : nodes_of(model))
        if (ptrie_prob(at.node, at.node->alphabet_size) > 0)
            words.push_back(at.path);
    // Seven default words plus "cats" and "saskia". This count less one gives the degrees of
    // freedom below, so new words in the lists would need a new limit.
    ASSERT_EQ(words.size(), 9u);
    double chi_squared = 0.0, total = 0.0;
    for (const std::string &word : words) {
        double expected = samples * word_probability(model, word);
        total += expected;
        // A word that was never drawn still adds its full expected count to the statistic.
        double observed = drawn.count(word) ? drawn[word] : 0.0;
        chi_squared += (observed - expected) * (observed - expected) / expected;
        // Matched words are removed, so whatever remains in drawn is a word the model does not
        // contain.
        drawn.erase(word);
    }
    EXPECT_TRUE(drawn.empty()) << "a word outside the model was drawn";
    // The word probabilities sum to one over the finite tree, so the expected counts must add up
    // to the number of draws.
    EXPECT_NEAR(total, samples, 1e-6);
    // 8 degrees of freedom: exceeded with probability 0.001 when the draws follow the mixture.
    EXPECT_LT(chi_squared, 26.12);
    // Under the counts simply added the same draws would be far off: the test can tell.
    learner_set_mixture(learning, {0.0, 1.0});
    // With counts added this is 100000 * 3 / 1021, about 294 draws.
    double cats_added = samples * word_probability(model, "cats");
    learner_set_mixture(learning, learner_default_mixture);
    double cats_mixed = samples * word_probability(model, "cats");
    // The square root of the expected count is roughly the standard deviation of the draws, so the
    // two settings must lie more than ten of those apart.
    EXPECT_GT(std::abs(cats_mixed - cats_added), 10 * std::sqrt(cats_mixed));
}

TEST_F(Mixture, SavingAndReopeningGivesTheSameProbabilities) {
    fs::path file = dir / "personal.mc";
    open_session(file.c_str());
    learn();
    learner_commit(learning, "quixote"); // once: not learned, not saved
    ASSERT_EQ(learner_save(learning), 1);
    std::vector<std::pair<std::string, std::vector<double>>> before;
    for (const node_at &at : nodes_of(model))
        before.emplace_back(at.path, probs_of(at.node));
    // This closes the first session and builds the model afresh, so the user's counts can come
    // only from the file.
    open_session(file.c_str());
    std::vector<std::pair<std::string, std::vector<double>>> after;
    for (const node_at &at : nodes_of(model))
        after.emplace_back(at.path, probs_of(at.node));
    // Paths and doubles must match exactly and in the same order, which also shows that the single
    // "quixote" left no node behind.
    EXPECT_EQ(after, before);
}

} // namespace

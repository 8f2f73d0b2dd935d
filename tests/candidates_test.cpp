// The exact candidates of a prefix: the N most probable words of a small model with known
// counts, equal ones in alphabetical order, the prefix itself never offered.
#include "lmodel/candidates.h"
#include "lmodel/ptrie.h"
#include "support/model_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

struct pruned {
    void operator()(ptrie_node *root) const { prune_sub_tree(root); }
};
using owned_model = std::unique_ptr<ptrie_node, pruned>;

// Counts chosen so that every rank is known: "the" 40, "to" 25, "then" 10, "them" 10 (a tie),
// "this" 8, "t" 5, "than" 2, "a" 30, "and" 20, "ant" 1.
ptrie_node *known_model() {
    uniq_id = 1;
    ptrie_node *root = ptrie_create(PTRIE_ALPHABET);
    const std::pair<const char *, int> words[] = {
        {"the", 40}, {"to", 25},  {"then", 10}, {"them", 10}, {"this", 8},
        {"t", 5},    {"than", 2}, {"a", 30},    {"and", 20},  {"ant", 1},
    };
    for (auto [word, count] : words)
        EXPECT_EQ(ptrie_insert_count(root, word, count), 1) << word;
    ptrie_normalize(root);
    return root;
}

std::vector<std::string> words_of(ptrie_node *root, const char *prefix, int n,
                                  std::vector<double> *probs = nullptr) {
    word_candidate out[16];
    int found = plmodel_best_completions(root, prefix, n, out);
    std::vector<std::string> words;
    for (int k = 0; k < found; k++) {
        words.push_back(out[k].word);
        if (probs)
            probs->push_back(out[k].prob);
    }
    return words;
}

TEST(Candidates, TheMostProbableWordsInOrderWithTiesAlphabetical) {
    owned_model model(known_model());
    ptrie_node *root = model.get();
    using list = std::vector<std::string>;
    struct {
        const char *prefix;
        int n;
        list expected;
    } cases[] = {
        {"", 5, {"the", "a", "to", "and", "them"}},
        {"t", 4, {"the", "to", "them", "then"}}, // "t" itself is not offered
        {"T", 4, {"the", "to", "them", "then"}}, // the editor's capitals
        {"th", 9, {"the", "them", "then", "this", "than"}},
        {"the", 5, {"them", "then"}}, // only longer words
        {"an", 5, {"and", "ant"}},
        {"x", 5, {}}, // the prefix leaves the model
        {"", 0, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(words_of(root, c.prefix, c.n), c.expected) << "'" << c.prefix << "'";
}

TEST(Candidates, ProbabilitiesAreThoseOfTheWordGivenThePrefix) {
    owned_model model(known_model());
    ptrie_node *root = model.get();
    std::vector<double> probs;
    words_of(root, "th", 3, &probs);
    // Below "th": the 40, then 10, them 10, this 8, than 2: 70 in all.
    ASSERT_EQ(probs.size(), 3u);
    EXPECT_NEAR(probs[0], 40.0 / 70.0, 1e-12);
    EXPECT_NEAR(probs[1], 10.0 / 70.0, 1e-12);
    EXPECT_NEAR(probs[2], 10.0 / 70.0, 1e-12);
}

TEST(Candidates, AgreeWithEveryWordWeighedOneByOne) {
    // The default model's top ten after a few prefixes, against the probability of every word
    // below the prefix computed along its own path.
    owned_model model(ptrie_read(HEX_BUILD_DIR "/newmodel.mc"));
    ptrie_node *root = model.get();
    ASSERT_NE(root, nullptr) << ptrie_read_error();
    ptrie_normalize(root);
    for (const char *prefix : {"", "k", "wh", "inter"}) {
        std::vector<std::pair<double, std::string>> all;
        struct walker {
            std::vector<std::pair<double, std::string>> *all;
            size_t typed;
            void walk(const ptrie_node *node, const std::string &text, double prob) {
                if (text.size() > typed && ptrie_prob(node, 26) > 0)
                    all->push_back({-(prob * ptrie_prob(node, 26)), text});
                for (int i = 0; i < 26; i++)
                    if (ptrie_child(node, i) && ptrie_prob(node, i) > 0)
                        walk(ptrie_child(node, i), text + ptrie_uncode(i),
                             prob * ptrie_prob(node, i));
            }
        } w{&all, std::string(prefix).size()};
        w.walk(node_at(root, prefix), prefix, 1.0);
        std::sort(all.begin(), all.end());
        std::vector<double> probs;
        std::vector<std::string> found = words_of(root, prefix, 10, &probs);
        ASSERT_EQ(found.size(), 10u) << prefix;
        for (size_t k = 0; k < found.size(); k++)
            EXPECT_NEAR(probs[k], -all[k].first, 1e-15) << prefix << " rank " << k;
    }
}

} // namespace

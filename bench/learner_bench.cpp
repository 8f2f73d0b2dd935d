// What learning buys and costs. BM_BitsPerCharacter replays a held-out text of everyday
// sentences as a user would write it: the default model learns sentence k, and sentence k + 1
// is then coded by the learned model and by the default model alone.
//
// Bits per character: each sentence is cut into words (runs of letters, in small letters);
// every letter of a word and its end (the space that commits it) is one character, coded with
// p = the model's probability of that letter, or of the word end, given the word's prefix.
// Where the prefix has left the model, or the model gives the character no probability, p is
// 0; so that such characters cost a finite amount every probability is mixed with a uniform
// one: q = 0.99 p + 0.01 / 27. Bits per character = the sum of -log2 q over the characters of
// sentences 2..N, divided by their number. "unseen" is the share of characters with p = 0.
//
// BM_LearnKnownWord: one committed word the model knows, which counts at once: its counts
// along the path and the renormalisation of the nodes on it. BM_LearnNewWord: a new word
// committed twice (learned, nodes created) and both commits taken back (nodes released).
#include "lmodel/learner.h"
#include "lmodel/ptrie.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double uniform_share = 0.01;
const char *no_file = "/nonexistent/personal.mc"; // learning that is never saved

ptrie_node *default_model() {
    ptrie_node *root = ptrie_read(HEX_BUILD_DIR "/newmodel.mc");
    if (!root) {
        std::fprintf(stderr, "newmodel.mc: %s\n", ptrie_read_error());
        std::exit(1);
    }
    return root;
}

using sentence = std::vector<std::string>;

std::vector<sentence> heldout_sentences() {
    std::ifstream in(HEX_SOURCE_DIR "/bench/data/heldout.txt");
    std::vector<sentence> sentences;
    for (std::string line; std::getline(in, line);) {
        sentence words;
        std::string word;
        for (char ch : line + " ") {
            if (ptrie_isletter(ch)) {
                word.push_back(ptrie_uncode(ptrie_code(ch)));
            } else if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        }
        if (!words.empty())
            sentences.push_back(words);
    }
    return sentences;
}

struct text_cost {
    double bits = 0.0;
    long characters = 0;
    long unseen = 0;

    void add(double p) {
        bits -= std::log2((1.0 - uniform_share) * p + uniform_share / 27.0);
        ++characters;
        unseen += p == 0.0;
    }
};

void code_sentence(const ptrie_node *root, const sentence &words, text_cost *cost) {
    for (const std::string &word : words) {
        const ptrie_node *node = root;
        for (char ch : word) {
            int slot = ptrie_code(ch);
            cost->add(node ? node->probs[slot] : 0.0);
            node = node ? node->children[slot] : nullptr;
        }
        cost->add(node ? node->probs[node->alphabet_size] : 0.0);
    }
}

void BM_BitsPerCharacter(benchmark::State &state) {
    std::vector<sentence> sentences = heldout_sentences();
    text_cost fixed, learned;
    for (auto _ : state) {
        ptrie_node *plain = default_model();
        ptrie_normalize(plain);
        ptrie_node *model = default_model();
        learner *learning = learner_open(no_file, model);
        ptrie_normalize(model);
        fixed = learned = text_cost();
        for (size_t k = 0; k + 1 < sentences.size(); ++k) {
            for (const std::string &word : sentences[k])
                learner_commit(learning, word.c_str());
            code_sentence(plain, sentences[k + 1], &fixed);
            code_sentence(model, sentences[k + 1], &learned);
        }
        learner_close(learning);
        prune_sub_tree(model);
        prune_sub_tree(plain);
    }
    state.counters["default_bpc"] = fixed.bits / fixed.characters;
    state.counters["learned_bpc"] = learned.bits / learned.characters;
    state.counters["default_unseen_pct"] = 100.0 * fixed.unseen / fixed.characters;
    state.counters["learned_unseen_pct"] = 100.0 * learned.unseen / learned.characters;
    state.counters["characters"] = (double)fixed.characters;
}
BENCHMARK(BM_BitsPerCharacter)->Iterations(1)->Unit(benchmark::kMillisecond);

struct learning_session {
    ptrie_node *model = default_model();
    learner *learning = learner_open(no_file, model);
    learning_session() { ptrie_normalize(model); }
};

learning_session &session() {
    static learning_session the_session;
    return the_session;
}

void BM_LearnKnownWord(benchmark::State &state) {
    learning_session &s = session();
    std::vector<std::string> words;
    for (const sentence &words_of_sentence : heldout_sentences())
        for (const std::string &word : words_of_sentence) {
            const ptrie_node *node = s.model;
            for (char ch : word)
                node = node ? node->children[ptrie_code(ch)] : nullptr;
            if (node && node->counts[node->alphabet_size] > 0)
                words.push_back(word);
        }
    size_t next = 0;
    for (auto _ : state) {
        learner_commit(s.learning, words[next].c_str());
        next = next + 1 == words.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LearnKnownWord)->Unit(benchmark::kMicrosecond);

void BM_LearnNewWord(benchmark::State &state) {
    learning_session &s = session();
    for (auto _ : state) {
        learner_commit(s.learning, "halstedian");
        learner_commit(s.learning, "halstedian");
        learner_withdraw(s.learning, "halstedian");
        learner_withdraw(s.learning, "halstedian");
    }
}
BENCHMARK(BM_LearnNewWord)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

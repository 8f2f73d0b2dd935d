// What learning buys and costs, on texts of our own in bench/data.
//
// Bits per character: each sentence is cut into words (runs of letters, in small letters);
// every letter of a word and its end (the space that commits it) is one character, coded with
// p = the model's probability of that letter, or of the word end, given the word's prefix.
// Where the prefix has left the model, or the model gives the character no probability, p is
// 0; so that such characters cost a finite amount every probability is mixed with a uniform
// one: q = 0.99 p + 0.01 / 27. Bits = the sum of -log2 q; "unseen" is the share of characters
// with p = 0. Learning goes through learner_commit, as in `hex --learn` (so an unknown word
// counts only from its second use).
//
// BM_Everyday (everyday.txt) and BM_Names (heldout.txt, sentences with recurring names): the
// text replayed sentence by sentence as a user would write it: the model learns sentence k,
// sentence k + 1 is then coded by the learned model and by the default model alone.
// BM_RepeatedPhrases: the phrases of repeated.txt written three times, each round followed by
// twenty sentences of everyday.txt; each phrase is coded before it is learned, and the bits of
// the third round are set against those of the first.
// Argument 1 runs them with the mixture of learner_default_mixture, 0 with the counts simply
// added. BM_MixtureSweep gives all three for a grid of weights (in %) and half counts.
//
// BM_LearnKnownWord: one committed word the model knows, which counts at once: its counts
// along the path and the probabilities of the nodes on it. BM_LearnNewWord: a new word
// committed twice (learned, nodes created) and both commits taken back (nodes released). Both
// keep no file. BM_SaveAfterCommit: one commit with the save that follows it on the learner's
// thread, waited for, into a personal file holding the given number of distinct words (in a
// directory of the build tree).
#include "lmodel/learner.h"
#include "lmodel/ptrie.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double uniform_share = 0.01;

ptrie_node *default_model() {
    ptrie_node *root = ptrie_read(HEX_BUILD_DIR "/newmodel.mc");
    if (!root) {
        std::fprintf(stderr, "newmodel.mc: %s\n", ptrie_read_error());
        std::exit(1);
    }
    return root;
}

using sentence = std::vector<std::string>;

std::vector<sentence> sentences_of(const char *name) {
    std::ifstream in(std::string(HEX_SOURCE_DIR "/bench/data/") + name);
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
    if (sentences.empty()) {
        std::fprintf(stderr, "bench/data/%s holds no sentence\n", name);
        std::exit(1);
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
    double per_character() const { return bits / (double)characters; }
};

void code_sentence(const ptrie_node *root, const sentence &words, text_cost *cost) {
    for (const std::string &word : words) {
        const ptrie_node *node = root;
        for (char ch : word) {
            int slot = ptrie_code(ch);
            cost->add(node ? ptrie_prob(node, slot) : 0.0);
            node = node ? ptrie_child(node, slot) : nullptr;
        }
        cost->add(node ? ptrie_prob(node, node->alphabet_size) : 0.0);
    }
}

void learn_sentence(learner *learning, const sentence &words) {
    for (const std::string &word : words)
        learner_commit(learning, word.c_str());
}

// A session that keeps nothing, on a model of its own.
struct learning_model {
    ptrie_node *model = default_model();
    learner *learning = learner_open(nullptr, model);

    explicit learning_model(learner_mixture mixture) {
        ptrie_normalize(model);
        learner_set_mixture(learning, mixture);
    }
    ~learning_model() {
        learner_close(learning);
        prune_sub_tree(model);
    }
    learning_model(const learning_model &) = delete;
    learning_model &operator=(const learning_model &) = delete;
};

const learner_mixture counts_added = {0.0, 1.0};

struct replay_result {
    text_cost fixed, learned;
};

replay_result replay(const std::vector<sentence> &sentences, learner_mixture mixture,
                     const ptrie_node *plain) {
    learning_model session(mixture);
    replay_result result;
    for (size_t k = 0; k + 1 < sentences.size(); ++k) {
        learn_sentence(session.learning, sentences[k]);
        code_sentence(plain, sentences[k + 1], &result.fixed);
        code_sentence(session.model, sentences[k + 1], &result.learned);
    }
    return result;
}

struct repeat_result {
    text_cost round[3];
};

repeat_result repeat_phrases(const std::vector<sentence> &phrases,
                             const std::vector<sentence> &filler, learner_mixture mixture) {
    learning_model session(mixture);
    repeat_result result;
    size_t next_filler = 0;
    for (text_cost &cost : result.round) {
        for (const sentence &phrase : phrases) {
            code_sentence(session.model, phrase, &cost);
            learn_sentence(session.learning, phrase);
        }
        for (int k = 0; k < 20; ++k)
            learn_sentence(session.learning, filler[next_filler++ % filler.size()]);
    }
    return result;
}

double saving_pct(const repeat_result &result) {
    return 100.0 * (1.0 - result.round[2].bits / result.round[0].bits);
}

learner_mixture mixture_of(const benchmark::State &state) {
    return state.range(0) ? learner_default_mixture : counts_added;
}

void replay_counters(benchmark::State &state, const replay_result &result) {
    state.counters["default_bpc"] = result.fixed.per_character();
    state.counters["learned_bpc"] = result.learned.per_character();
    state.counters["change_pct"] =
        100.0 * (result.learned.bits / result.fixed.bits - 1.0); // negative: learning gains
    state.counters["learned_unseen_pct"] =
        100.0 * (double)result.learned.unseen / (double)result.learned.characters;
    state.counters["characters"] = (double)result.fixed.characters;
}

// The replay of a text of bench/data/ with the benchmark's mixture, its counters set.
replay_result replay_text(benchmark::State &state, const char *text) {
    std::vector<sentence> sentences = sentences_of(text);
    ptrie_node *plain = default_model();
    ptrie_normalize(plain);
    replay_result result;
    for (auto _ : state)
        result = replay(sentences, mixture_of(state), plain);
    replay_counters(state, result);
    prune_sub_tree(plain);
    return result;
}

void BM_Everyday(benchmark::State &state) {
    replay_text(state, "everyday.txt");
}
BENCHMARK(BM_Everyday)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Names(benchmark::State &state) {
    replay_result result = replay_text(state, "heldout.txt");
    state.counters["default_unseen_pct"] =
        100.0 * (double)result.fixed.unseen / (double)result.fixed.characters;
}
BENCHMARK(BM_Names)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RepeatedPhrases(benchmark::State &state) {
    std::vector<sentence> phrases = sentences_of("repeated.txt");
    std::vector<sentence> filler = sentences_of("everyday.txt");
    repeat_result result;
    for (auto _ : state)
        result = repeat_phrases(phrases, filler, mixture_of(state));
    state.counters["first_bits"] = result.round[0].bits;
    state.counters["second_bits"] = result.round[1].bits;
    state.counters["third_bits"] = result.round[2].bits;
    state.counters["saving_pct"] = saving_pct(result);
}
BENCHMARK(BM_RepeatedPhrases)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

// Arguments: the weight in %, the half count in tenths.
void BM_MixtureSweep(benchmark::State &state) {
    learner_mixture mixture = {(double)state.range(0) / 100.0, (double)state.range(1) / 10.0};
    std::vector<sentence> everyday = sentences_of("everyday.txt");
    std::vector<sentence> names = sentences_of("heldout.txt");
    std::vector<sentence> phrases = sentences_of("repeated.txt");
    ptrie_node *plain = default_model();
    ptrie_normalize(plain);
    replay_result a, c;
    repeat_result b;
    for (auto _ : state) {
        a = replay(everyday, mixture, plain);
        b = repeat_phrases(phrases, everyday, mixture);
        c = replay(names, mixture, plain);
    }
    state.counters["a_change_pct"] = 100.0 * (a.learned.bits / a.fixed.bits - 1.0);
    state.counters["b_saving_pct"] = saving_pct(b);
    state.counters["c_bpc"] = c.learned.per_character();
    prune_sub_tree(plain);
}
BENCHMARK(BM_MixtureSweep)
    ->ArgsProduct({{10, 20, 30, 40, 50, 60}, {5, 10, 20, 40, 80, 160}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

learning_model &session() {
    static learning_model the_session(learner_default_mixture);
    return the_session;
}

std::vector<std::string> known_words(const ptrie_node *model) {
    std::vector<std::string> words;
    for (const sentence &words_of_sentence : sentences_of("heldout.txt"))
        for (const std::string &word : words_of_sentence) {
            const ptrie_node *node = model;
            for (char ch : word)
                node = node ? ptrie_child(node, ptrie_code(ch)) : nullptr;
            if (node && ptrie_count(node, node->alphabet_size) > 0)
                words.push_back(word);
        }
    return words;
}

void BM_LearnKnownWord(benchmark::State &state) {
    learning_model &s = session();
    std::vector<std::string> words = known_words(s.model);
    size_t next = 0;
    for (auto _ : state) {
        learner_commit(s.learning, words[next].c_str());
        next = next + 1 == words.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LearnKnownWord)->Unit(benchmark::kMicrosecond);

void BM_LearnNewWord(benchmark::State &state) {
    learning_model &s = session();
    for (auto _ : state) {
        learner_commit(s.learning, "halstedian");
        learner_commit(s.learning, "halstedian");
        learner_withdraw(s.learning, "halstedian");
        learner_withdraw(s.learning, "halstedian");
    }
}
BENCHMARK(BM_LearnNewWord)->Unit(benchmark::kMicrosecond);

// A word of letters for every number: aaaa, baaa, ...
std::string made_up_word(int number) {
    std::string word;
    for (int k = 0; k < 4 || number > 0; ++k, number /= 26)
        word.push_back((char)('a' + number % 26));
    return word;
}

void BM_SaveAfterCommit(benchmark::State &state) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(HEX_BUILD_DIR) / "learner_bench_files";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path file = dir / "personal.mc";
    ptrie_node *words = ptrie_create(PTRIE_ALPHABET);
    for (int k = 0; k < state.range(0); ++k)
        ptrie_insert_count(words, made_up_word(k).c_str(), 3);
    learner_write_model(words, file.c_str());
    prune_sub_tree(words);
    ptrie_node *model = default_model();
    learner *learning = learner_open(file.c_str(), model);
    ptrie_normalize(model);
    std::vector<std::string> known = known_words(model);
    size_t next = 0;
    for (auto _ : state) {
        learner_commit(learning, known[next].c_str());
        learner_settle(learning); // the save runs on the learner's thread
        next = next + 1 == known.size() ? 0 : next + 1;
    }
    state.counters["file_bytes"] = (double)fs::file_size(file);
    learner_close(learning);
    prune_sub_tree(model);
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveAfterCommit)->Arg(0)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

// The context model's share of start-up and of a frame, on the default models of the build:
// reading both files, and the queries a frame makes with a previous word and without one.
#include "lmodel/context_counts.h"
#include "lmodel/context_model.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

static const char *default_model = HEX_BUILD_DIR "/newmodel.mc";
static const char *default_context = HEX_BUILD_DIR "/context.mc";

// Start-up with context: the word model read and normalised, the context model read and bound
// to it. Every iteration gets fresh memory, as a program's start does; the models stay.
static void BM_read_both_default_models(benchmark::State &state) {
    std::vector<ptrie_node *> roots;
    std::vector<context_model *> models;
    for (auto _ : state) {
        ptrie_node *root = ptrie_read(default_model);
        if (!root) {
            state.SkipWithError(ptrie_read_error());
            break;
        }
        context_model *model = context_model_read(default_context, root);
        if (!model) {
            state.SkipWithError(context_model_read_error());
            break;
        }
        ptrie_normalize(root);
        roots.push_back(root);
        models.push_back(model);
    }
    for (context_model *model : models)
        context_model_release(model);
    for (ptrie_node *root : roots)
        prune_sub_tree(root);
}
BENCHMARK(BM_read_both_default_models)->Unit(benchmark::kMillisecond)->Iterations(5);

// The context model's own part of start-up: read and bound to a word model read once.
static void BM_read_default_context(benchmark::State &state) {
    ptrie_node *root = ptrie_read(default_model);
    if (!root) {
        state.SkipWithError(ptrie_read_error());
        return;
    }
    for (auto _ : state) {
        context_model *model = context_model_read(default_context, root);
        if (!model) {
            state.SkipWithError(context_model_read_error());
            break;
        }
        context_model_release(model);
    }
    prune_sub_tree(root);
}
BENCHMARK(BM_read_default_context)->Unit(benchmark::kMillisecond);

struct loaded {
    ptrie_node *root = nullptr;
    context_model *model = nullptr;
};

static const loaded &models() {
    static loaded both = [] {
        loaded read;
        read.root = ptrie_read(default_model);
        if (read.root) {
            read.model = context_model_read(default_context, read.root);
            ptrie_normalize(read.root);
        }
        return read;
    }();
    return both;
}

// The exact letter probabilities of a word's prefix after a previous word ("" for none).
static void letter_probs(benchmark::State &state, const char *previous, const char *prefix) {
    const loaded &both = models();
    if (!both.model) {
        state.SkipWithError("the default models cannot be read");
        return;
    }
    double probs[27];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            context_letter_probs(both.root, both.model, previous, prefix, probs));
        benchmark::ClobberMemory();
    }
}
BENCHMARK_CAPTURE(letter_probs, none, "", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(letter_probs, the, "the", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(letter_probs, thank, "thank", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(letter_probs, the_W, "the", "W")->Unit(benchmark::kMicrosecond);

// One frame's completion table of 200 samples and its release, after a previous word.
static void monte_carlo(benchmark::State &state, const char *previous, const char *prefix) {
    const loaded &both = models();
    if (!both.model) {
        state.SkipWithError("the default models cannot be read");
        return;
    }
    srand(1);
    for (auto _ : state) {
        hashtable *table = context_monte_carlo(both.root, both.model, previous, prefix, 200);
        benchmark::DoNotOptimize(table);
        plmodel_release_completions(table);
    }
}
BENCHMARK_CAPTURE(monte_carlo, none, "", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(monte_carlo, the, "the", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(monte_carlo, thank, "thank", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(monte_carlo, none_TH, "", "TH")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(monte_carlo, of_TH, "of", "TH")->Unit(benchmark::kMicrosecond);

// The five most probable next words, as a word stage would list them on entry.
static void top_words(benchmark::State &state, const char *previous, const char *prefix) {
    const loaded &both = models();
    if (!both.model) {
        state.SkipWithError("the default models cannot be read");
        return;
    }
    context_candidate top[5];
    for (auto _ : state)
        benchmark::DoNotOptimize(
            context_top_words(both.root, both.model, previous, prefix, 5, top));
}
BENCHMARK_CAPTURE(top_words, none, "", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(top_words, the, "the", "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(top_words, the_W, "the", "W")->Unit(benchmark::kMicrosecond);

// A frame's model queries along a held-out everyday text: at every letter of every word, the
// completion table of 200 samples and the exact letter probabilities, after the word before it
// (in its sentence) or without it. The difference between the two is what context adds to a
// tick, on average over what a writer meets.
static void frames_of_heldout_text(benchmark::State &state, bool with_context) {
    const loaded &both = models();
    if (!both.model) {
        state.SkipWithError("the default models cannot be read");
        return;
    }
    struct position {
        std::string previous, prefix;
    };
    static std::vector<position> positions = [] {
        std::vector<position> all;
        auto add = [](const char *word, const char *previous, void *context) {
            auto *into = static_cast<std::vector<position> *>(context);
            std::string typed;
            for (const char *ch = word; *ch; ++ch) {
                into->push_back({previous ? previous : "", typed});
                typed.push_back((char)toupper((unsigned char)*ch));
            }
            into->push_back({previous ? previous : "", typed});
        };
        context_read_text(HEX_SOURCE_DIR "/tests/data/everyday-heldout.txt", add, &all);
        return all;
    }();
    const context_model *model = with_context ? both.model : nullptr;
    srand(1);
    size_t at = 0;
    double probs[27];
    for (auto _ : state) {
        const position &here = positions[at];
        at = (at + 1) % positions.size();
        hashtable *table =
            context_monte_carlo(both.root, model, here.previous.c_str(), here.prefix.c_str(), 200);
        benchmark::DoNotOptimize(table);
        plmodel_release_completions(table);
        benchmark::DoNotOptimize(context_letter_probs(both.root, model, here.previous.c_str(),
                                                      here.prefix.c_str(), probs));
    }
    state.counters["positions"] = (double)positions.size();
}
BENCHMARK_CAPTURE(frames_of_heldout_text, without_context, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(frames_of_heldout_text, with_context, true)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// The model's share of start-up and of a frame, on the default model of the build.
#include "lmodel/candidates.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

static const char *default_model = HEX_BUILD_DIR "/newmodel.mc";

// Start-up: read the model file and normalise it. A program does this once, into fresh
// memory, so every iteration gets fresh memory too: the models stay until the end.
static void BM_read_and_normalize_default_model(benchmark::State &state) {
    std::vector<ptrie_node *> models;
    for (auto _ : state) {
        ptrie_node *root = ptrie_read(default_model);
        if (!root) {
            state.SkipWithError(ptrie_read_error());
            break;
        }
        ptrie_normalize(root);
        models.push_back(root);
    }
    for (ptrie_node *root : models)
        prune_sub_tree(root);
}
BENCHMARK(BM_read_and_normalize_default_model)->Unit(benchmark::kMillisecond)->Iterations(5);

static ptrie_node *loaded_model() {
    static ptrie_node *root = [] {
        ptrie_node *model = ptrie_read(default_model);
        if (model)
            ptrie_normalize(model);
        return model;
    }();
    return root;
}

// One frame's completion table: 200 samples, then the release of the table, as each frame
// releases the previous one.
static void monte_carlo(benchmark::State &state, const char *prefix) {
    ptrie_node *root = loaded_model();
    if (!root) {
        state.SkipWithError(ptrie_read_error());
        return;
    }
    srand(1);
    for (auto _ : state) {
        hashtable *table = plmodel_monte_carlo(root, prefix, 200);
        benchmark::DoNotOptimize(table);
        plmodel_release_completions(table);
    }
}
BENCHMARK_CAPTURE(monte_carlo, root, "")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(monte_carlo, TH, "TH")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

// The word stage's list of a prefix: the exact five most probable completions, searched once
// per prefix (the interface keeps the list until the word changes).
static void BM_best_completions(benchmark::State &state) {
    static const char *const prefixes[] = {"", "t", "th", "inter"};
    const char *prefix = prefixes[state.range(0)];
    ptrie_node *root = loaded_model();
    word_candidate out[5];
    for (auto _ : state)
        benchmark::DoNotOptimize(plmodel_best_completions(root, prefix, 5, out));
    state.SetLabel(std::string("prefix '") + prefix + "'");
}
BENCHMARK(BM_best_completions)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

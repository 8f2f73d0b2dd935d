// The model's share of start-up and of a frame, on the default model of the build.
#include "lmodel/candidates.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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

// A large model, made by bench/large_model.py (600 000 words, 1.4 million nodes) at the path
// in HEX_LARGE_MODEL, else large-model.mc in the build folder. One load at a time, released
// before the next: the counters are the resident memory the first load added (the pool keeps
// its memory for the next) and the bytes of memory a node took.
static long resident_kb() {
    FILE *status = fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    while (fgets(line, sizeof line, status))
        if (sscanf(line, "VmRSS: %ld kB", &kb) == 1)
            break;
    fclose(status);
    return kb;
}

static void BM_read_and_normalize_large_model(benchmark::State &state) {
    const char *path = getenv("HEX_LARGE_MODEL");
    std::string model = path ? path : HEX_BUILD_DIR "/large-model.mc";
    long before = resident_kb(), first = 0;
    int nodes_before = created;
    int nodes = 0;
    for (auto _ : state) {
        ptrie_node *root = ptrie_read(model.c_str());
        if (!root) {
            state.SkipWithError(
                (model + ": " + ptrie_read_error() + " (make it with bench/large_model.py)")
                    .c_str());
            break;
        }
        ptrie_normalize(root);
        if (!first) {
            first = resident_kb() - before;
            nodes = created - nodes_before;
        }
        state.PauseTiming();
        prune_sub_tree(root);
        state.ResumeTiming();
    }
    state.counters["resident_MB"] = (double)first / 1024.0;
    state.counters["nodes"] = nodes;
    state.counters["bytes_per_node"] = nodes ? (double)first * 1024.0 / nodes : 0.0;
}
BENCHMARK(BM_read_and_normalize_large_model)->Unit(benchmark::kMillisecond)->Iterations(5);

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

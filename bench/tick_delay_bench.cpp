// What the files cost the interface's tick: writing goes on at the pace of the 10 ms tick, and
// every tick that writes a symbol hands the text to the --out file (out_file_keep) and, at every
// fifth, commits a word the model knows to a personal model of about 7 MB (learner_commit), as
// the update after a crossing does. Each tick's time in those calls, on the calling thread, is
// the delay that the files add to it; the counters give the worst tick, the 99th percentile and
// the mean of the wall time, and the worst of the thread's CPU time in those calls, over 20 s of
// writing (2 000 ticks, 400 words) three times. BM_TickDelayWithoutFiles writes the same text
// with neither file: what the machine adds to a tick by itself.
//
// The personal model and the --out file lie in the build folder (a real disk, not a tmpfs); the
// personal model is made once from made-up words and kept for later runs.
#include "lmodel/learner.h"
#include "lmodel/ptrie.h"
#include "program/out_file.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using steady = std::chrono::steady_clock;

const fs::path folder = fs::path(HEX_BUILD_DIR) / "tick_delay_bench_files";
constexpr long personal_bytes = 7 << 20;
constexpr int ticks = 2000, ticks_per_word = 5;

long nodes_of(const ptrie_node *node) {
    long nodes = 1;
    for (int slot = 0; slot < node->alphabet_size; ++slot)
        if (ptrie_child(node, slot))
            nodes += nodes_of(ptrie_child(node, slot));
    return nodes;
}

// Words of 5 to 10 letters from a fixed generator, until the file holds personal_bytes.
const fs::path &personal_model() {
    static const fs::path file = [] {
        fs::create_directories(folder);
        fs::path path = folder / "personal-7mb.mc";
        if (fs::exists(path))
            return path;
        ptrie_node *words = ptrie_create(PTRIE_ALPHABET);
        unsigned state = 12345;
        auto next = [&state] { return (state = state * 1103515245u + 12345u) >> 16; };
        while (221 * nodes_of(words) + 4 < personal_bytes)
            for (int k = 0; k < 100; ++k) {
                std::string word(5 + next() % 6, 'a');
                for (char &letter : word)
                    letter = (char)('a' + next() % 26);
                ptrie_insert_count(words, word.c_str(), 2);
            }
        if (!learner_write_model(words, path.c_str())) {
            std::perror(path.c_str());
            std::exit(1);
        }
        prune_sub_tree(words);
        return path;
    }();
    return file;
}

ptrie_node *default_model() {
    ptrie_node *root = ptrie_read(HEX_BUILD_DIR "/newmodel.mc");
    if (!root) {
        std::fprintf(stderr, "newmodel.mc: %s\n", ptrie_read_error());
        std::exit(1);
    }
    return root;
}

double cpu_ms_now() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Writing at the tick's pace; with_files false does the same with neither file, as a measure
// of what the machine itself adds to a tick (another program taking the core, say).
void write_at_tick_pace(benchmark::State &state, bool with_files) {
    fs::path personal = folder / "personal.mc", out = folder / "out.txt";
    const char *const known[] = {"the", "you", "and", "that", "what", "this", "have", "know"};
    std::vector<double> delays; // ms of wall time, one per tick
    double worst_cpu_ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ptrie_node *model = default_model();
        learner *learning = nullptr;
        if (with_files) {
            fs::copy_file(personal_model(), personal, fs::copy_options::overwrite_existing);
            fs::remove(out);
            learning = learner_open(personal.c_str(), model);
            std::string error;
            if (!out_file_open(out.c_str(), &error)) {
                state.SkipWithError(error.c_str());
                return;
            }
        }
        ptrie_normalize(model);
        state.ResumeTiming();
        std::string text;
        steady::time_point tick = steady::now();
        for (int k = 1; k <= ticks; ++k) {
            tick += std::chrono::milliseconds(10);
            std::this_thread::sleep_until(tick);
            const steady::time_point start = steady::now();
            const double cpu_start = cpu_ms_now();
            const bool word_ends = k % ticks_per_word == 0;
            if (word_ends && with_files)
                learner_commit(learning, known[k / ticks_per_word % 8]);
            text += word_ends ? ' ' : 'e';
            if (text.size() > 500)
                text = "e";
            if (with_files)
                out_file_keep(text);
            worst_cpu_ms = std::max(worst_cpu_ms, cpu_ms_now() - cpu_start);
            delays.push_back(
                std::chrono::duration<double, std::milli>(steady::now() - start).count());
        }
        state.PauseTiming();
        if (with_files) {
            out_file_close();
            learner_save(learning);
            learner_close(learning);
        }
        prune_sub_tree(model);
        state.ResumeTiming();
    }
    std::sort(delays.begin(), delays.end());
    double sum = 0;
    for (double delay : delays)
        sum += delay;
    state.counters["worst_ms"] = delays.back();
    state.counters["p99_ms"] = delays[delays.size() * 99 / 100];
    state.counters["mean_ms"] = sum / (double)delays.size();
    state.counters["worst_cpu_ms"] = worst_cpu_ms;
    if (with_files)
        state.counters["personal_bytes"] = (double)fs::file_size(personal);
}

void BM_TickDelayOfTheFiles(benchmark::State &state) {
    write_at_tick_pace(state, true);
}
BENCHMARK(BM_TickDelayOfTheFiles)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TickDelayWithoutFiles(benchmark::State &state) {
    write_at_tick_pace(state, false);
}
BENCHMARK(BM_TickDelayWithoutFiles)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
BENCHMARK_MAIN();

// One simulated tick of the writer: its move and pointer, the dynamics, the motion history and
// the whole frame with the model's sampling, against a platform double that draws nothing.
#include "writer.h"

#include "core/editor.h"
#include "core/hex.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

extern int null_mouse_x, null_mouse_y; // the pointer of bench/null_sys.cpp

static void set_null_pointer(int x, int y) {
    null_mouse_x = x;
    null_mouse_y = y;
}

static const std::vector<std::string> phrases = {"see you later", "the door is open",
                                                 "we need more milk", "call me after lunch",
                                                 "it is cold outside"};

static void BM_simulated_tick(benchmark::State &state) {
    static bool started = false;
    if (!started) {
        hex_startup();
        started = true;
    }
    std::srand(1);
    probability_forces_on = (int)state.range(0);
    completion_samples = (int)state.range(1);
    std::mt19937 rng(1);
    writer_settings settings;
    size_t next = 0;
    phrase_result result = {};
    edit_init();
    for (auto _ : state) {
        // A written phrase makes way for the next one within the same tick.
        while (!write_tick(phrases[next], settings, &rng, set_null_pointer, &result)) {
            next = (next + 1) % phrases.size();
            edit_init();
        }
    }
    state.SetLabel(state.range(0) ? "pull on" : "pull off");
}
BENCHMARK(BM_simulated_tick)->ArgsProduct({{1, 0}, {200}})->ArgNames({"pull", "samples"});

BENCHMARK_MAIN();

// One simulated tick of the writer: its move and pointer, the dynamics, the motion history and
// the whole frame with the model's sampling, against a platform double that draws nothing.
#include "headless_sys.h"
#include "writer.h"

#include "interface/editor.h"
#include "interface/hex.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

static const std::vector<std::string> phrases = {"see you later", "the door is open",
                                                 "we need more milk", "call me after lunch",
                                                 "it is cold outside"};

static void BM_simulated_tick(benchmark::State &state) {
    static bool started = false;
    if (!started) {
        hex_init_state(800, 600, HEX_BUILD_DIR "/newmodel.mc");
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
        while (!write_tick(phrases[next], settings, &rng, headless_set_pointer, &result)) {
            next = (next + 1) % phrases.size();
            edit_init();
        }
    }
    state.SetLabel(state.range(0) ? "pull on" : "pull off");
}
BENCHMARK(BM_simulated_tick)->ArgsProduct({{1, 0}, {200}})->ArgNames({"pull", "samples"});

BENCHMARK_MAIN();

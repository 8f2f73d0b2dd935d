// fill_buffer producing one second of 22050 Hz 16-bit mono in the sound stream's chunks of 64
// bytes, with the sound mode's configuration (click probability 0.5) and 10 or 400 grain slots.
// "audio_x" is seconds of audio per second of CPU.
#include "granular/grain_engine.h"
#include "granular/grain_mixer.h"
#include "granular/sonification.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

static double weigh_half_clicks(grain_source *source) {
    return weigh_by_click_prob(source, 0.5);
}

static void BM_fill_one_second(benchmark::State &state) {
    const int frames = 5512;
    static std::vector<uint16_t> click(frames, 0x8000), silent(frames, 0x8000);
    for (int k = 0; k < 24; ++k)
        click[100 + k] = static_cast<uint16_t>(0x8000 + 30000.0 * std::exp(-k / 3.0));

    std::srand(1);
    configure_sonification(weigh_half_clicks, nullptr);
    add_click_source(click.data(), frames, "click");
    add_silent_source(silent.data(), frames, "silent");
    set_buffer_length(64);
    set_max_grains(static_cast<int>(state.range(0)));

    std::vector<uint16_t> second(22050);
    for (auto _ : state) {
        fill_buffer(second.data(), static_cast<int>(second.size() * 2));
        benchmark::DoNotOptimize(second.data());
        benchmark::ClobberMemory();
    }
    state.counters["audio_x"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_fill_one_second)->Arg(10)->Arg(400)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

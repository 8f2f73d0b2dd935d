// Our own share of a frame, with a platform double whose drawing costs nothing, and the default
// model read from the build directory.
#include "bench_interface.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "lmodel/context_model.h"
#include "lmodel/ptrie.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

static void BM_draw_hex_grid(benchmark::State &state) {
    bench_interface("");
    for (auto _ : state) {
        draw_hex_grid(255, 255, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_draw_hex_grid);

static void BM_draw_trail(benchmark::State &state) {
    bench_interface("");
    for (auto _ : state) {
        draw_trail();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_draw_trail);

// The trail of a plane that has been moving fast along a wide spiral: its dots lie near and
// far, many of them beyond the fish-eye's floor.
static void BM_draw_trail_moving(benchmark::State &state) {
    bench_interface("");
    bench_trail_over(state, [](int i) {
        const double angle = i / 50.0, reach = 3.0 * i;
        return std::pair{(int)(reach * std::cos(angle)), (int)(reach * std::sin(angle))};
    });
}
BENCHMARK(BM_draw_trail_moving);

static void BM_draw_spline_future(benchmark::State &state) {
    bench_interface(bench_words[state.range(0)]);
    state.SetLabel(std::string("word '") + bench_words[state.range(0)] + "'");
    for (auto _ : state) {
        draw_spline_future(1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_draw_spline_future)->DenseRange(0, 2);

// One whole tick: dynamics, motion history and the frame.
static void BM_tick(benchmark::State &state) {
    bench_interface(bench_words[state.range(0)]);
    state.SetLabel(std::string("word '") + bench_words[state.range(0)] + "'");
    for (auto _ : state) {
        update_now = 1;
        hex_update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_tick)->DenseRange(0, 2);

// The same tick after a previous word, with the context model (range 1) and without (0): the
// sentence "I THINK", the word "" or "T" (range 0 of the word).
static void BM_tick_after_a_word(benchmark::State &state) {
    static const char *const words[] = {"", "T"};
    const char *word = words[state.range(0)];
    bench_interface("");
    edit_add_string("I");
    edit_space();
    edit_add_string("THINK");
    edit_space();
    edit_add_string(word);
    static context_model *context = context_model_read(HEX_BUILD_DIR "/context.mc", lmodel_root);
    lmodel_context = state.range(1) ? context : nullptr;
    state.SetLabel(std::string("after 'think', word '") + word + "'" +
                   (lmodel_context ? ", context" : ""));
    for (auto _ : state) {
        update_now = 1;
        hex_update();
        benchmark::ClobberMemory();
    }
    lmodel_context = nullptr;
}
BENCHMARK(BM_tick_after_a_word)->ArgsProduct({{0, 1}, {0, 1}});

BENCHMARK_MAIN();

// Our own share of a frame, with a platform double whose drawing costs nothing, and the default
// model read from the build directory.
#include "bench_interface.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "lmodel/ptrie.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    for (int i = 0; i < 1000; i++) {
        double angle = i / 50.0, reach = 3.0 * i;
        ringbuffer_write_data(rxbuf, (int)(reach * std::cos(angle)));
        ringbuffer_write_data(rybuf, (int)(reach * std::sin(angle)));
    }
    for (auto _ : state) {
        draw_trail();
        benchmark::ClobberMemory();
    }
    for (int i = 0; i <= 1000; i++) { // every slot at rest again, as the other benchmarks expect
        ringbuffer_write_data(rxbuf, 0);
        ringbuffer_write_data(rybuf, 0);
    }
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

BENCHMARK_MAIN();

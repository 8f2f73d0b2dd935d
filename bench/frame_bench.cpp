// Our own share of a frame, with a platform double whose drawing costs nothing.
#include "core/editor.h"
#include "core/hex.h"
#include "motion/dynamics.h"

#include <benchmark/benchmark.h>

static void set_up_interface() {
    screen_w = 800;
    screen_h = 600;
    half_width = 400;
    half_height = 300;
    hex_radius = 160.0;
    mx = -50;
    my = -20;
    edit_init();
}

static void BM_draw_hex_grid(benchmark::State &state) {
    set_up_interface();
    for (auto _ : state) {
        draw_hex_grid(255, 255, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_draw_hex_grid);

static void BM_repaint_screen(benchmark::State &state) {
    set_up_interface();
    for (auto _ : state) {
        repaint_screen();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_repaint_screen);

BENCHMARK_MAIN();

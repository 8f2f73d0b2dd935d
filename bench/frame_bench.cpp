// Our own share of a frame, with a platform double whose drawing costs nothing, and the default
// model read from the build directory.
#include "core/editor.h"
#include "core/hex.h"
#include "lmodel/ptrie.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

static void set_up_interface(const char *word) {
    static bool ready = false;
    if (!ready) {
        screen_w = 800;
        screen_h = 600;
        half_width = 400;
        half_height = 300;
        hex_radius = 160.0;
        acc = create_estimator(6, 0.95);
        rxbuf = ringbuffer_create(1000);
        rybuf = ringbuffer_create(1000);
        cspl = create_partial_spline(20, 20);
        lmodel_root = ptrie_read(HEX_BUILD_DIR "/newmodel.mc");
        if (!lmodel_root) {
            std::fprintf(stderr, "no model in " HEX_BUILD_DIR "\n");
            std::exit(1);
        }
        ptrie_normalize(lmodel_root);
        letter_probs = static_cast<double *>(std::calloc(27, sizeof(double)));
        ready = true;
    }
    mx = -50;
    my = -20;
    select_state = 0;
    cur_hex_x = 1;
    cur_hex_y = 0;
    edit_init();
    edit_add_string(word);
}

static const char *const words[] = {"", "T", "THE"};

static void BM_draw_hex_grid(benchmark::State &state) {
    set_up_interface("");
    for (auto _ : state) {
        draw_hex_grid(255, 255, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_draw_hex_grid);

static void BM_draw_trail(benchmark::State &state) {
    set_up_interface("");
    for (auto _ : state) {
        draw_trail();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_draw_trail);

// The trail of a plane that has been moving fast along a wide spiral: its dots lie near and
// far, many of them beyond the fish-eye's floor.
static void BM_draw_trail_moving(benchmark::State &state) {
    set_up_interface("");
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
    set_up_interface(words[state.range(0)]);
    state.SetLabel(std::string("word '") + words[state.range(0)] + "'");
    for (auto _ : state) {
        draw_spline_future(1);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_draw_spline_future)->DenseRange(0, 2);

// One whole tick: dynamics, motion history and the frame.
static void BM_tick(benchmark::State &state) {
    set_up_interface(words[state.range(0)]);
    state.SetLabel(std::string("word '") + words[state.range(0)] + "'");
    for (auto _ : state) {
        update_now = 1;
        hex_update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_tick)->DenseRange(0, 2);

BENCHMARK_MAIN();

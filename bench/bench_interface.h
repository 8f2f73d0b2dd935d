// The interface as the frame benchmarks need it: an 800 x 600 window's state after start-up,
// the motion history, the path's spline and the default model from the build directory, made
// once; then the plane at its start offset and the given word being written.
#pragma once

#include "interface/editor.h"
#include "interface/hex.h"
#include "motion/ringbuffer.h"

#include <benchmark/benchmark.h>

static const char *const bench_words[] = {"", "T", "THE"};

inline void bench_interface(const char *word) {
    static bool ready = false;
    if (!ready) {
        hex_init_state(800, 600, HEX_BUILD_DIR "/newmodel.mc");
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

// The trail drawn over the plane offsets that offset_at(i) gives for the last 1000 frames; the
// rings are left at rest again, as the other benchmarks expect.
template <typename Offset> void bench_trail_over(benchmark::State &state, Offset offset_at) {
    for (int i = 0; i < 1000; i++) {
        const auto [x, y] = offset_at(i);
        ringbuffer_write_data(rxbuf, x);
        ringbuffer_write_data(rybuf, y);
    }
    for (auto _ : state) {
        draw_trail();
        benchmark::ClobberMemory();
    }
    for (int i = 0; i <= 1000; i++) {
        ringbuffer_write_data(rxbuf, 0);
        ringbuffer_write_data(rybuf, 0);
    }
}

// The whole frame drawn by the graphics library into the memory back buffer, with no window:
// the library is started without a system driver and the "screen" is a second memory bitmap.
#include "bench_interface.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "lmodel/ptrie.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"
#include "platform/fast_fill.h"
#include "platform/sysutils.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// Two back buffers: one with the library's own drawing, one with the program's quicker fills
// (platform/fast_fill.h), as the running program draws.
static BITMAP *library_buffer = nullptr, *program_buffer = nullptr;

static void set_up(const char *word, bool program_fills = false) {
    static bool ready = false;
    if (!ready) {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        set_color_depth(32);
        library_buffer = create_bitmap_ex(32, 800, 600);
        program_buffer = create_bitmap_ex(32, 800, 600);
        sys_use_fast_fills(program_buffer);
        screen = create_bitmap_ex(32, 800, 600);
        big_font = sys_load_font(HEX_BUILD_DIR "/arial.dat");
        ready = true;
    }
    screen_buf = program_fills ? program_buffer : library_buffer;
    bench_interface(word);
}

// What the running program finds at every frame: a buffer that the 10 ms since the last frame
// have put out of the cache, done here by writing 64 MB elsewhere, outside the timing.
static void push_out_of_cache(benchmark::State &state) {
    static std::vector<char> &elsewhere = *new std::vector<char>(64 << 20);
    state.PauseTiming();
    std::memset(elsewhere.data(), (int)state.iterations(), elsewhere.size());
    state.ResumeTiming();
}

static void BM_repaint_screen_allegro(benchmark::State &state) {
    set_up(bench_words[state.range(0)]);
    state.SetLabel(std::string("word '") + bench_words[state.range(0)] + "'");
    for (auto _ : state) {
        repaint_screen();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_repaint_screen_allegro)->DenseRange(0, 2);

// A part of the frame drawn with the program's fills; argument 1: the buffer out of the cache
// at each frame.
template <typename Draw> static void time_with_program_fills(benchmark::State &state, Draw draw) {
    set_up("", true);
    const bool cold = state.range(0) != 0;
    state.SetLabel(cold ? "buffer out of the cache" : "buffer in the cache");
    for (auto _ : state) {
        if (cold)
            push_out_of_cache(state);
        draw();
        benchmark::ClobberMemory();
    }
}

static void BM_repaint_screen_program_fills(benchmark::State &state) {
    time_with_program_fills(state, repaint_screen);
}
BENCHMARK(BM_repaint_screen_program_fills)->DenseRange(0, 1);

// The frame's background alone: the clear and the backdrop disc in one pass.
static void BM_background_pass(benchmark::State &state) {
    time_with_program_fills(state, [] {
        sys_clear_and_circlefill(screen_buf, makecol32(10, 0, 30), 400, 300, 400,
                                 makecol32(30, 0, 80));
    });
}
BENCHMARK(BM_background_pass)->DenseRange(0, 1);

// The trail of a plane that went up and down along one line, as `cpu_use.sh` writes, drawn with
// the program's fills: later dots fall on the places of earlier ones.
static void BM_draw_trail_back_and_forth(benchmark::State &state) {
    set_up("", true);
    bench_trail_over(state, [](int i) {
        const int phase = i % 200;
        return std::pair{0, 7 * (phase < 100 ? phase : 200 - phase) + 13 * (i / 200)};
    });
}
BENCHMARK(BM_draw_trail_back_and_forth);

// The copy to the window: SCREEN_W is 0 without a graphics driver, so it is timed on its own.
static void BM_full_window_blit(benchmark::State &state) {
    set_up("");
    for (auto _ : state) {
        blit(screen_buf, screen, 0, 0, 0, 0, 800, 600);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_full_window_blit);

BENCHMARK_MAIN();

// The whole frame drawn by the graphics library into the memory back buffer, with no window:
// the library is started without a system driver and the "screen" is a second memory bitmap.
#include "bench_interface.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "lmodel/ptrie.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"
#include "platform/sysutils.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

static void set_up(const char *word) {
    static bool ready = false;
    if (!ready) {
        install_allegro(SYSTEM_NONE, &errno, atexit);
        set_color_depth(32);
        screen_buf = create_bitmap_ex(32, 800, 600);
        screen = create_bitmap_ex(32, 800, 600);
        big_font = sys_load_font(HEX_BUILD_DIR "/arial.dat");
        ready = true;
    }
    bench_interface(word);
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

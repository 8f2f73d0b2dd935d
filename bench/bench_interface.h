// The interface as the frame benchmarks need it: an 800 x 600 window's state after start-up,
// the motion history, the path's spline and the default model from the build directory, made
// once; then the plane at its start offset and the given word being written.
#pragma once

#include "core/editor.h"
#include "core/hex.h"
#include "lmodel/ptrie.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"

#include <cstdio>
#include <cstdlib>

static const char *const bench_words[] = {"", "T", "THE"};

inline void bench_interface(const char *word) {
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

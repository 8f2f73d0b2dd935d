// Rebuilding the predicted path's spline, as every frame does: a reset and 20 control points
// through hexagon centres, 20 interpolated points per segment.
#include "path/spline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

// A winding run of 20 hexagon centres around the screen centre (spacing 160 pixels), with the
// first and last doubled the way the path display adds them.
static std::vector<std::pair<int, int>> winding_path() {
    std::vector<std::pair<int, int>> points;
    int x = 400, y = 300;
    points.push_back({x, y});
    for (int k = 0; k < 18; k++) {
        const double angle = (k % 3) * std::numbers::pi / 3.0;
        x += int(160 * std::sin(angle));
        y -= int(160 * std::cos(angle));
        points.push_back({x, y});
    }
    points.push_back(points.back());
    return points;
}

static void BM_rebuild_path_spline(benchmark::State &state) {
    spline *s = create_partial_spline(20, 20);
    const std::vector<std::pair<int, int>> path = winding_path();
    for (auto _ : state) {
        reset_spline(s);
        for (auto [x, y] : path)
            add_spline_point(s, x, y);
        benchmark::DoNotOptimize(s->arc_length[17 * 20 + 19]);
        benchmark::ClobberMemory();
    }
    destroy_spline(s);
}
BENCHMARK(BM_rebuild_path_spline);

BENCHMARK_MAIN();

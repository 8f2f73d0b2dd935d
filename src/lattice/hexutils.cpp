#include "lattice/hexutils.h"

#include "base/state.h"

#include <algorithm>
#include <cmath>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Row height as a fraction of the lattice spacing; the decimal is used as written.
static const double row_height = 0.86602540378;

const int ne_x[12] = {0, 1, 1, 0, -2, -2, 0, 2, 2, 0, -1, -1};
const int ne_y[12] = {-2, -1, 1, 2, 1, -1, -2, -1, 1, 2, 1, -1};

// 2.5 to the power -d / 1000 is exp(d * exponent_per_pixel).
static const double exponent_per_pixel = std::log(2.5) / -1000.0;

// The fish-eye factor for an exponential e = exp(d * exponent_per_pixel): p = e + 0.0001,
// k = 0.25 * max(4 p, 1.2), i.e. k = p but never below 0.3. Every step rounds monotonically, so
// a larger e never gives a smaller k.
static double factor_of(double e) {
    return 0.25 * std::max(4.0 * (e + 0.0001), 1.2);
}

static int project(int centre, double k, double offset) {
    return (int)(centre + k * offset);
}

void distort(int *x, int *y) {
    double dx = *x - half_width;
    double dy = *y - half_height;
    double d = std::sqrt(dx * dx + dy * dy) / pixel_scale;
    double k = factor_of(std::exp(d * exponent_per_pixel));
    *x = project(half_width, k, dx);
    *y = project(half_height, k, dy);
}

#if defined(__x86_64__)
// Four points at a time, with the pixels of distort but without its exp. An approximate
// exponential with a known error bound gives bounds on the exact one (whatever small error the
// library's exp has lies far inside them); the bounds give bounds on the factor and on each
// pixel, computed lane by lane with the operations of distort (no fused multiply-add: every
// product is rounded on its own, so rounding keeps the order of the bounds). Where the bounds
// of every pixel agree, that is distort's pixel; otherwise, about once in a million points,
// distort itself decides.
namespace {

// Beyond 1315 pixels p is below 0.2998, so k is its floor without a doubt. Distances are
// clamped there: the bounds of k then both give the floor.
const double floor_distance_squared = 1315.0 * 1315.0;
const double approximation_error = 1e-9;

// exp at multiples of 1/128 down to -1.25; exp(a) for -1.21 < a <= 0 is the entry at or just
// above a times a cubic of the rest r (|r| < 1/128 leaves a relative error below 2e-10).
struct exp_table {
    static constexpr int per_unit = 128, entries = 160;
    double at[entries];
    exp_table() {
        for (int i = 0; i < entries; i++)
            at[i] = std::exp(-(double)i / per_unit);
    }
};

const double *exp_at_steps() {
    static const exp_table table;
    return table.at;
}

// factor_of for four exponentials. Multiplying by 4 and by 0.25 is exact, so
// 0.25 * max(4 p, 1.2) is max(p, 0.25 * 1.2), bit for bit.
__attribute__((target("avx2"))) inline __m256d factor_of_four(__m256d e) {
    return _mm256_max_pd(_mm256_add_pd(e, _mm256_set1_pd(0.0001)), _mm256_set1_pd(0.25 * 1.2));
}

// False, with nothing stored, when some pixel's bounds differ.
__attribute__((target("avx2"))) inline bool distort_four(const double *exp_at, int *xs, int *ys) {
    const __m128i centre_x = _mm_set1_epi32(half_width), centre_y = _mm_set1_epi32(half_height);
    __m256d dx = _mm256_cvtepi32_pd(
        _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(xs)), centre_x));
    __m256d dy = _mm256_cvtepi32_pd(
        _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(ys)), centre_y));
    __m256d n = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
    // Distances in pixels of the 800 x 600 layout, divided as distort divides them.
    const double floor_squared = floor_distance_squared * pixel_scale * pixel_scale;
    __m256d d = _mm256_div_pd(_mm256_sqrt_pd(_mm256_min_pd(n, _mm256_set1_pd(floor_squared))),
                              _mm256_set1_pd(pixel_scale));
    __m256d a = _mm256_mul_pd(d, _mm256_set1_pd(exponent_per_pixel));
    // a * -128 is exact, so the index is the floor of -128 a, and r = a + index / 128 is exact
    // as well (a and -index / 128 lie within a factor of 2 of each other).
    __m128i index = _mm256_cvttpd_epi32(_mm256_mul_pd(a, _mm256_set1_pd(-exp_table::per_unit)));
    __m256d r = _mm256_add_pd(
        a, _mm256_mul_pd(_mm256_cvtepi32_pd(index), _mm256_set1_pd(1.0 / exp_table::per_unit)));
    __m256d poly = _mm256_add_pd(_mm256_set1_pd(0.5), _mm256_mul_pd(r, _mm256_set1_pd(1.0 / 6)));
    poly = _mm256_add_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(r, poly));
    poly = _mm256_add_pd(_mm256_set1_pd(1.0), _mm256_mul_pd(r, poly));
    __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    __m256d e =
        _mm256_mul_pd(_mm256_mask_i32gather_pd(_mm256_setzero_pd(), exp_at, index, all, 8), poly);
    __m256d k_low = factor_of_four(_mm256_mul_pd(e, _mm256_set1_pd(1 - approximation_error)));
    __m256d k_high = factor_of_four(_mm256_mul_pd(e, _mm256_set1_pd(1 + approximation_error)));

    const __m256d centre_xd = _mm256_set1_pd(half_width), centre_yd = _mm256_set1_pd(half_height);
    __m128i x_low = _mm256_cvttpd_epi32(_mm256_add_pd(centre_xd, _mm256_mul_pd(k_low, dx)));
    __m128i x_high = _mm256_cvttpd_epi32(_mm256_add_pd(centre_xd, _mm256_mul_pd(k_high, dx)));
    __m128i y_low = _mm256_cvttpd_epi32(_mm256_add_pd(centre_yd, _mm256_mul_pd(k_low, dy)));
    __m128i y_high = _mm256_cvttpd_epi32(_mm256_add_pd(centre_yd, _mm256_mul_pd(k_high, dy)));
    __m128i agree = _mm_and_si128(_mm_cmpeq_epi32(x_low, x_high), _mm_cmpeq_epi32(y_low, y_high));
    if (_mm_movemask_ps(_mm_castsi128_ps(agree)) != 15)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(xs), x_low);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(ys), y_low);
    return true;
}

// The points in whole groups of four; returns how many that is.
__attribute__((target("avx2"))) int distort_fours(int *xs, int *ys, int count) {
    const double *exp_at = exp_at_steps();
    int i = 0;
    for (; i + 4 <= count; i += 4)
        if (!distort_four(exp_at, xs + i, ys + i))
            for (int k = i; k < i + 4; k++)
                distort(&xs[k], &ys[k]);
    return i;
}

} // namespace
#endif

void distort_points(int *xs, int *ys, int count) {
    int i = 0;
#if defined(__x86_64__)
    static const bool four_at_a_time = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    if (four_at_a_time)
        i = distort_fours(xs, ys, count);
#endif
    for (; i < count; i++)
        distort(&xs[i], &ys[i]);
}

// Screen position of a lattice point before the fish-eye.
static void plane_pts(int column, int row, int *x, int *y) {
    double shifted = (row & 1) ? column + 0.5 : column;
    *x = (int)(shifted * hex_radius) + half_width + mx;
    *y = (int)(row * hex_radius * row_height) + half_height + my;
}

void hex_pts(int column, int row, int *x, int *y) {
    plane_pts(column, row, x, y);
    distort(x, y);
}

void hex_pts_block(int first_column, int columns, int first_row, int rows, int *xs, int *ys) {
    for (int c = 0; c < columns; c++)
        for (int r = 0; r < rows; r++)
            plane_pts(first_column + c, first_row + r, &xs[c * rows + r], &ys[c * rows + r]);
    distort_points(xs, ys, columns * rows);
}

double distance(double x1, double y1, double x2, double y2) {
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

void get_pts(int column, int row, int *points) {
    // Corner lattice points clockwise from the right end of the top edge.
    static const int even[6][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    static const int odd[6][2] = {{1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 0}, {0, -1}};
    const int(*offsets)[2] = (row & 1) ? odd : even;
    for (int k = 0; k < 6; k++)
        hex_pts(column + offsets[k][0], row + offsets[k][1], &points[2 * k], &points[2 * k + 1]);
}

int is_centre(int column, int row) {
    int m = column % 3;
    if (m < 0)
        m += 3;
    return ((m == 2 && (row & 1)) || (m == 1 && !(row & 1))) ? 1 : 0;
}

int is_up(int, int row) {
    return row & 1;
}

void neighbour_index(int column, int row, int direction, int *ncolumn, int *nrow) {
    int i = direction + 6 * (row & 1);
    *ncolumn = column + ne_x[i];
    *nrow = row + ne_y[i];
}

void neighbour(int column, int row, int direction, int *x, int *y) {
    int ncolumn, nrow;
    neighbour_index(column, row, direction, &ncolumn, &nrow);
    hex_pts(ncolumn, nrow, x, y);
}

void hex_edge_point(int column, int row, int direction, int *x, int *y) {
    int x0, y0, x1, y1;
    hex_pts(column, row, &x0, &y0);
    neighbour(column, row, direction, &x1, &y1);
    *x = (x0 + x1) / 2;
    *y = (y0 + y1) / 2;
}

int get_code(int dx, int dy) {
    if (dx == 0)
        return dy < 0 ? 1 : 4;
    if (dx > 0)
        return dy < 0 ? 2 : 3;
    return dy < 0 ? 6 : 5;
}

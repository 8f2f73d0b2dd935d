#include "path/spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using spline_ptr = std::unique_ptr<spline, decltype(&destroy_spline)>;

spline_ptr make_spline(int max_pts, int resolution) {
    return spline_ptr(allocate_spline(max_pts, resolution), destroy_spline);
}

template <typename T> std::vector<T> slice(const T *values, int from, int to) {
    return std::vector<T>(values + from, values + to + 1);
}

const std::vector<int> zeros8(8, 0);

TEST(Spline, CubicIsThePlainFourPointCubic) {
    struct {
        double y0, y1, y2, y3, mu, expected;
    } cases[] = {
        {0, 0, 100, 200, 0.5, 37.5}, // a Catmull-Rom curve would give 43.75
        {1, 2, 3, 5, 0.0, 2.0},      // passes through y1 ...
        {1, 2, 3, 5, 1.0, 3.0},      // ... and y2
        {0, 0, 0, 8, 0.5, -1.0},     // overshoots below the flat start
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(cubic_interpolate(c.y0, c.y1, c.y2, c.y3, c.mu), c.expected)
            << c.y0 << " " << c.y1 << " " << c.y2 << " " << c.y3 << " at " << c.mu;
}

// Resolution 4 through (0,0), (0,0), (100,0), (200,0), (300,100): each point from the fourth on
// fills the segment that ends at the point before it.
TEST(Spline, FillsOneSegmentPerPointFromTheFourth) {
    spline_ptr s = make_spline(5, 4);
    const int xs[] = {0, 0, 100, 200, 300}, ys[] = {0, 0, 0, 0, 100};
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(add_spline_point(s.get(), xs[i], ys[i]), s.get());
    EXPECT_EQ(slice(s->x_int_pts, 0, 19), std::vector<int>(20, 0));
    EXPECT_EQ(slice(s->arc_length, 0, 19), std::vector<double>(20, 0.0));

    add_spline_point(s.get(), xs[3], ys[3]);
    EXPECT_EQ(slice(s->x_int_pts, 8, 12), (std::vector<int>{0, 20, 37, 60, 0}));

    add_spline_point(s.get(), xs[4], ys[4]);
    EXPECT_EQ(s->n_pts, 5);
    EXPECT_EQ(slice(s->x_int_pts, 8, 15), (std::vector<int>{0, 20, 37, 60, 100, 134, 150, 165}));
    EXPECT_EQ(slice(s->y_int_pts, 8, 15), (std::vector<int>{0, 0, 0, 0, 0, -4, -12, -14}));
    const double arcs[] = {0, 20, 37, 60, 100, 134.234, 152.123, 167.256};
    for (int i = 0; i < 8; i++)
        EXPECT_NEAR(s->arc_length[8 + i], arcs[i], 1e-3) << "index " << 8 + i;
    // Segments 0 and 1 and the last, uncomputed, segment stay as created.
    EXPECT_EQ(slice(s->x_int_pts, 0, 7), zeros8);
    EXPECT_EQ(slice(s->y_int_pts, 0, 7), zeros8);
    EXPECT_EQ(slice(s->arc_length, 0, 7), std::vector<double>(8, 0.0));
    EXPECT_EQ(slice(s->x_int_pts, 16, 19), std::vector<int>(4, 0));

    set_follow_point(s.get(), 13);
    EXPECT_NEAR(get_current_arc_length(s.get()), 134.234, 1e-3);
}

TEST(Spline, IgnoresPointsBeyondItsCapacity) {
    int xs[] = {0, 0, 100, 200}, ys[] = {0, 0, 0, 0};
    spline_ptr s(create_c_spline(4, 4, xs, ys), destroy_spline);
    EXPECT_EQ(s->max_pts, 4);
    EXPECT_EQ(s->n_pts, 4);
    EXPECT_EQ(slice(s->x_int_pts, 8, 11), (std::vector<int>{0, 20, 37, 60}));

    add_spline_point(s.get(), 300, 100);
    EXPECT_EQ(s->n_pts, 4);
    EXPECT_EQ(slice(s->x_pts, 0, 3), (std::vector<int>{0, 0, 100, 200}));
    EXPECT_EQ(slice(s->x_int_pts, 12, 15), std::vector<int>(4, 0));
}

// The predicted path reuses one spline: a reset refills from the first point and leaves what
// the shorter new path does not reach.
TEST(Spline, ResetRefillsFromTheStartAndKeepsTheRest) {
    spline_ptr s = make_spline(5, 4);
    for (auto [x, y] : {std::pair{0, 0}, {0, 0}, {100, 0}, {200, 0}, {300, 100}})
        add_spline_point(s.get(), x, y);
    set_follow_point(s.get(), 12);

    reset_spline(s.get());
    EXPECT_EQ(s->n_pts, 0);
    EXPECT_EQ(s->follow_index, 0);
    for (auto [x, y] : {std::pair{10, 0}, {10, 0}, {110, 0}, {210, 0}})
        add_spline_point(s.get(), x, y);
    EXPECT_EQ(slice(s->x_int_pts, 8, 15), (std::vector<int>{10, 30, 47, 70, 100, 134, 150, 165}));
}

TEST(Spline, FollowIndexIsSetOnlyInsideTheInterpolatedPoints) {
    spline_ptr s = make_spline(20, 20);
    reset_follow(s.get());
    EXPECT_EQ(s->follow_index, 40);
    for (int refused : {0, -1, 400, 1000}) {
        set_follow_point(s.get(), refused);
        EXPECT_EQ(s->follow_index, 40) << refused;
    }
    set_follow_point(s.get(), 399);
    EXPECT_EQ(s->follow_index, 399);

    // With two control points of room the curve's start is past the end: nothing to reset to.
    spline_ptr tiny = make_spline(2, 20);
    reset_follow(tiny.get());
    EXPECT_EQ(tiny->follow_index, 0);
}

// Followers over hand-placed interpolated points 8..11 (x given, y 0) of a spline with room
// for 12, the point held still at the origin.
struct follow_case {
    const char *name;
    int xs[4];
    int start_index;
    std::vector<int> indices; // returned by successive calls
    std::vector<double> distances;
};

TEST(Spline, FollowerStepsAtMostOnePointPerCall) {
    const follow_case cases[] = {
        {"advances while the next point is at most 2 px farther, then stops at the last",
         {0, 2, 4, 6},
         0,
         {9, 10, 11, 11, 11},
         {2, 4, 6, 6, 6}},
        {"stops at the first point more than 2 px farther", {0, 2, 5, 5}, 0, {9, 9, 9}, {2, 2, 2}},
        {"never goes back or skips ahead to a nearer point", {10, 5, 20, 0}, 0, {9, 9}, {5, 5}},
        {"an index past the end starts again at the curve's start",
         {0, 9, 9, 9},
         1000,
         {8, 8},
         {0, 0}},
        {"an index inside the curve goes on from there", {0, 2, 4, 6}, 10, {11, 11}, {6, 6}},
    };
    for (const follow_case &c : cases) {
        spline_ptr s = make_spline(3, 4);
        for (int k = 0; k < 4; k++)
            s->x_int_pts[8 + k] = c.xs[k];
        s->follow_index = c.start_index;
        std::vector<int> indices;
        std::vector<double> distances;
        for (size_t call = 0; call < c.indices.size(); call++) {
            double d = -1;
            indices.push_back(follow_spline(s.get(), 0, 0, &d));
            distances.push_back(d);
        }
        EXPECT_EQ(indices, c.indices) << c.name;
        EXPECT_EQ(distances, c.distances) << c.name;
        EXPECT_EQ(s->follow_index, indices.back()) << c.name;
    }
}

TEST(Spline, FollowerStartsAtTheCurveStartAndTakesNoDistancePointer) {
    spline_ptr s = make_spline(20, 20);
    s->x_int_pts[41] = 100;
    EXPECT_EQ(follow_spline(s.get(), 0, 0, nullptr), 40);

    // Too small to hold a segment: nothing to follow, and nothing read outside the arrays.
    spline_ptr tiny = make_spline(2, 4);
    double d = 0;
    EXPECT_EQ(follow_spline(tiny.get(), 0, 0, &d), 0);
    EXPECT_TRUE(std::isinf(d));
}

class SplineFile : public ::testing::Test {
  protected:
    std::string path = ::testing::TempDir() + "spline_" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(getpid()) + ".txt";

    void TearDown() override { remove(path.c_str()); }

    void write_file(const std::string &text) { std::ofstream(path) << text; }
    std::string file_text() {
        std::ostringstream text;
        text << std::ifstream(path).rdbuf();
        return text.str();
    }
};

TEST_F(SplineFile, WrittenSplineReadsBackWithItsCurveRecomputed) {
    spline_ptr s = make_spline(20, 20);
    for (auto [x, y] : {std::pair{400, 300}, {400, 300}, {538, 220}, {676, 300}, {676, 460}})
        add_spline_point(s.get(), x, y);
    ASSERT_EQ(write_spline(s.get(), path.c_str()), 1);
    EXPECT_EQ(file_text(), "5 20 20\n400 300\n400 300\n538 220\n676 300\n676 460\n");

    spline_ptr back(read_spline(path.c_str()), destroy_spline);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->n_pts, 5);
    EXPECT_EQ(back->max_pts, 20);
    EXPECT_EQ(back->resolution, 20);
    EXPECT_EQ(back->follow_index, 0);
    EXPECT_EQ(slice(back->x_pts, 0, 19), slice(s->x_pts, 0, 19));
    EXPECT_EQ(slice(back->y_pts, 0, 19), slice(s->y_pts, 0, 19));
    EXPECT_EQ(slice(back->x_int_pts, 0, 399), slice(s->x_int_pts, 0, 399));
    EXPECT_EQ(slice(back->y_int_pts, 0, 399), slice(s->y_int_pts, 0, 399));
    EXPECT_EQ(slice(back->arc_length, 0, 399), slice(s->arc_length, 0, 399));
}

TEST_F(SplineFile, WriteFailsWhenTheFileCannotBeOpened) {
    spline_ptr s = make_spline(4, 4);
    EXPECT_EQ(write_spline(s.get(), (::testing::TempDir() + "no_such_dir/s.txt").c_str()), 0);
}

TEST_F(SplineFile, ReadAcceptsWhatTheFormatAllows) {
    struct {
        const char *text;
        int n_pts, max_pts;
        std::vector<int> xs;
    } cases[] = {
        {"0 20 20\n", 0, 20, {}},
        {"5 3 4\n1 2\n3 4\n5 6\n7 8\n9 10\n", 3, 3, {1, 3, 5}}, // beyond the capacity: ignored
        {"2  4\t4\r\n-1 -2 extra\n+3 4\n", 2, 4, {-1, 3}},      // spacing and trailing text
    };
    for (const auto &c : cases) {
        write_file(c.text);
        spline_ptr s(read_spline(path.c_str()), destroy_spline);
        ASSERT_NE(s, nullptr) << c.text;
        EXPECT_EQ(s->n_pts, c.n_pts) << c.text;
        EXPECT_EQ(s->max_pts, c.max_pts) << c.text;
        EXPECT_EQ(slice(s->x_pts, 0, c.n_pts - 1), c.xs) << c.text;
    }
}

// Every failure after the file is opened releases the partly built spline; run under
// AddressSanitizer this shows no leak.
TEST_F(SplineFile, ReadRefusesBrokenFiles) {
    EXPECT_EQ(read_spline(path.c_str()), nullptr) << "missing file";
    const char *broken[] = {
        "",                          // no header
        "3 20 20\n1 2\n3 4\n",       // point lines end early
        "2 20 20\n1 2\n3\n",         // a point line short of a number
        "2 20 20\n1 2\nx 4\n",       // a number that does not parse
        "1 20 20\n99999999999 4\n",  // a number out of range
        "2 20\n1 2\n3 4\n",          // header short of a number
        "2 0 20\n1 2\n3 4\n",        // no capacity
        "2 20 0\n1 2\n3 4\n",        // no resolution
        "2 20 -3\n1 2\n3 4\n",       // negative resolution
        "-1 20 20\n",                // negative count
        "0 100000 100000\n",         // far more interpolated points than allowed
        "0 2000000000 2000000000\n", // a product that overflows an int
    };
    for (const char *text : broken) {
        write_file(text);
        EXPECT_EQ(read_spline(path.c_str()), nullptr) << text;
    }
}

} // namespace

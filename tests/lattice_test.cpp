/*
 * Checks the integer lattice geometry against worked pixel values and against itself. A column and
 * row go through the plane offset in mx and my, then through the fish-eye, and come out as pixels,
 * and the one-point functions serve as the reference for the batch ones. The neighbour, parity and
 * direction tests need no pixels. The globals mx and my are shared by the projections, so the
 * fixture resets the interface state before each test.
 */
#include "base/state.h"
#include "lattice/hexutils.h"

#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Lattice : public ::testing::Test {
  protected:
    void SetUp() override { reset_interface_state(); }
};

// Column 2 of row 0 would be further out than column 1, but the steps shrink: ten columns span 480
// pixels while the first alone spans 138, which is the fish-eye at work.
TEST_F(Lattice, ProjectsWorkedValues) {
    struct {
        int column, row, x, y;
    } cases[] = {
        {0, 0, 400, 300},   {1, 0, 538, 300}, {-2, 0, 161, 300}, {2, 1, 671, 393},
        {-1, -1, 330, 180}, {1, 2, 519, 506}, {10, 0, 880, 300},
    };
    for (auto c : cases) {
        int x, y;
        hex_pts(c.column, c.row, &x, &y);
        EXPECT_EQ(x, c.x) << c.column << "," << c.row;
        EXPECT_EQ(y, c.y) << c.column << "," << c.row;
    }
}

// Moving the plane by 100 must equal distorting the point 100 pixels right of the centre. An
// offset added after the distortion would give a plain 500 instead.
TEST_F(Lattice, PlaneOffsetMovesBeforeTheFishEye) {
    mx = 100;
    int x, y;
    hex_pts(0, 0, &x, &y);
    int ex = 500, ey = 300;
    distort(&ex, &ey);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
}

TEST_F(Lattice, FishEyeFloorFarOut) {
    int x = 2400, y = 300; // 2000 px right of the centre: k at its floor 0.3
    distort(&x, &y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 300);
}

// Every integer point out to 1400 pixels from the centre in x and y (past the fish-eye's floor
// at 1314 pixels in every direction), and points far beyond: the points projected together give
// exactly the pixels of one distort each.
TEST_F(Lattice, ManyPointsAtOnceGiveThePixelsOfOneAtATime) {
    // The square has 2801 points a side, 7,845,601 in all, and the loop below adds 24 far ones.
    const int reach = 1400;
    std::vector<int> xs, ys;
    for (int dy = -reach; dy <= reach; dy++)
        for (int dx = -reach; dx <= reach; dx++) {
            xs.push_back(half_width + dx);
            ys.push_back(half_height + dy);
        }
    for (int far : {1 << 12, 1 << 16, 1 << 20, 1 << 24})
        for (int sign : {-1, 1}) {
            xs.insert(xs.end(), {half_width + sign * far, half_width, half_width + far / 3});
            ys.insert(ys.end(), {half_height + 7, half_height - sign * far, half_height + far});
        }
    // distort_points overwrites its arrays, so it gets copies and xs and ys keep the inputs for
    // the one-by-one pass.
    std::vector<int> together_x = xs, together_y = ys;
    distort_points(together_x.data(), together_y.data(), (int)xs.size());
    size_t differing = 0;
    for (size_t i = 0; i < xs.size(); i++) {
        int x = xs[i], y = ys[i];
        distort(&x, &y);
        if (x != together_x[i] || y != together_y[i]) {
            // Only the first five differences are printed, yet each one is counted for the final
            // check.
            if (differing++ < 5)
                ADD_FAILURE() << "offset " << xs[i] - half_width << "," << ys[i] - half_height
                              << ": " << together_x[i] << "," << together_y[i] << " instead of "
                              << x << "," << y;
        }
    }
    EXPECT_EQ(differing, 0u);
}

// A block holds hex_pts of each of its points at the documented place, odd negative rows and a
// plane offset included.
TEST_F(Lattice, BlockOfPointsHoldsTheirProjections) {
    mx = -1234;
    my = 567;
    const int first_column = -9, columns = 7, first_row = -5, rows = 6;
    std::vector<int> xs(columns * rows), ys(columns * rows);
    hex_pts_block(first_column, columns, first_row, rows, xs.data(), ys.data());
    for (int c = first_column; c < first_column + columns; c++)
        for (int r = first_row; r < first_row + rows; r++) {
            // Points lie column by column: column -8, row -3 is at 1 * 6 + 2 = 8.
            int x, y, at = (c - first_column) * rows + r - first_row;
            hex_pts(c, r, &x, &y);
            EXPECT_EQ(xs[at], x) << c << "," << r;
            EXPECT_EQ(ys[at], y) << c << "," << r;
        }
}

TEST_F(Lattice, CentresAndParity) {
    // In even rows the centres are columns 1, 4, -2 and so on, in odd rows 2, 5, -1. Negative
    // columns are included because C++ gives -2 % 3 as -2, not 1.
    for (auto [c, r] : {std::pair{1, 0}, {-2, 0}, {2, 1}, {-1, 1}, {-1, -1}})
        EXPECT_EQ(is_centre(c, r), 1) << c << "," << r;
    for (auto [c, r] : {std::pair{0, 0}, {-3, 0}, {1, 1}, {0, -1}, {3, 2}})
        EXPECT_EQ(is_centre(c, r), 0) << c << "," << r;
    EXPECT_EQ(is_up(5, -1), 1);
    EXPECT_EQ(is_up(5, -2), 0);
}

TEST_F(Lattice, NeighbourTables) {
    // The column step depends on the row's parity: going right adds 1 from an even row and 2 from
    // an odd one, going left takes 2 or 1.
    const int from_even[6][2] = {{1, -2}, {2, -1}, {2, 1}, {1, 2}, {-1, 1}, {-1, -1}};
    const int from_odd[6][2] = {{2, -1}, {4, 0}, {4, 2}, {2, 3}, {1, 2}, {1, 0}};
    for (int d = 0; d < 6; d++) {
        int c, r;
        neighbour_index(1, 0, d, &c, &r);
        EXPECT_EQ(c, from_even[d][0]);
        EXPECT_EQ(r, from_even[d][1]);
        neighbour_index(2, 1, d, &c, &r);
        EXPECT_EQ(c, from_odd[d][0]);
        EXPECT_EQ(r, from_odd[d][1]);
    }
}

TEST_F(Lattice, NeighbourAndBackReturnsForEveryDirectionAndParity) {
    for (auto [c, r] : {std::pair{1, 0}, {2, 1}, {-1, -1}, {-2, 0}}) {
        for (int d = 0; d < 6; d++) {
            int nc, nr, bc, br;
            neighbour_index(c, r, d, &nc, &nr);
            EXPECT_EQ(is_centre(nc, nr), 1);
            // Direction d + 3 is the opposite one: (1,0) goes by 1 to (2,-1), and 4 leads back.
            neighbour_index(nc, nr, (d + 3) % 6, &bc, &br);
            EXPECT_EQ(bc, c);
            EXPECT_EQ(br, r);
        }
    }
}

TEST_F(Lattice, CornersEdgePointAndDistance) {
    int points[12];
    get_pts(1, 0, points); // corners (1,-1), (2,0), (1,1), (0,1), (0,0), (0,-1)
    int x, y;
    hex_pts(0, 0, &x, &y);
    // Corners are stored as x, y pairs, so the fifth corner, (0,0), starts at index 8.
    EXPECT_EQ(points[8], x);
    EXPECT_EQ(points[9], y);
    hex_pts(2, 0, &x, &y);
    EXPECT_EQ(points[2], x);

    int ex, ey;
    hex_edge_point(1, 0, 4, &ex, &ey); // towards (-1, 1), drawn at (330, 419)
    EXPECT_EQ(ex, (538 + 330) / 2);
    EXPECT_EQ(ey, (300 + 419) / 2);

    EXPECT_DOUBLE_EQ(distance(0, 0, 3, 4), 5.0);
    EXPECT_DOUBLE_EQ(distance(3, 4, 0, 0), 5.0);
}

TEST_F(Lattice, CodesBySigns) {
    struct {
        // Only the signs count. With dx zero, a dy of zero falls in with the positive ones, hence
        // 4 for (0,0).
        int dx, dy, code;
    } cases[] = {
        {0, -2, 1}, {1, -1, 2},  {2, -1, 2},  {1, 1, 3}, {2, 1, 3}, {0, 2, 4},  {-2, 1, 5},
        {-1, 1, 5}, {-2, -1, 6}, {-1, -1, 6}, {0, 0, 4}, {3, 0, 3}, {-3, 0, 5},
    };
    for (auto c : cases)
        EXPECT_EQ(get_code(c.dx, c.dy), c.code) << c.dx << "," << c.dy;
}

} // namespace

#include "lattice/hexutils.h"

#include "core/state.h"

#include <algorithm>
#include <cmath>

// Row height as a fraction of the lattice spacing; the decimal is used as written.
static const double row_height = 0.86602540378;

const int ne_x[12] = {0, 1, 1, 0, -2, -2, 0, 2, 2, 0, -1, -1};
const int ne_y[12] = {-2, -1, 1, 2, 1, -1, -2, -1, 1, 2, 1, -1};

void distort(int *x, int *y) {
    double dx = *x - half_width;
    double dy = *y - half_height;
    double d = std::sqrt(dx * dx + dy * dy);
    // 2.5 to the power -d / 1000, as an exponential: the same value, at a third of the cost.
    static const double exponent_per_pixel = std::log(2.5) / -1000.0;
    double p = std::exp(d * exponent_per_pixel) + 0.0001;
    double k = 0.25 * std::max(4.0 * p, 1.2); // k = p, but never below 0.3
    *x = (int)(half_width + k * dx);
    *y = (int)(half_height + k * dy);
}

void hex_pts(int column, int row, int *x, int *y) {
    double shifted = (row & 1) ? column + 0.5 : column;
    *x = (int)(shifted * hex_radius) + half_width + mx;
    *y = (int)(row * hex_radius * row_height) + half_height + my;
    distort(x, y);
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

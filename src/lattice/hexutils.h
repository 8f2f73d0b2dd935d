// Hex lattice: lattice coordinates (column, row) to screen pixels with the plane offset and the
// radial fish-eye, hexagon centres, corners and neighbours. Pure functions of the shared state.
//
// Directions 0..5 run clockwise on the screen from straight up: 0 up, 1 up-right, 2 down-right,
// 3 down, 4 down-left, 5 up-left. The direction code of a move (get_code) is direction + 1.
#pragma once

extern const int ne_x[12]; // neighbour offsets, indexed by direction + 6 * (row is odd)
extern const int ne_y[12];

void hex_pts(int column, int row, int *x, int *y); // projected screen position
// hex_pts of every lattice point (c, r) with first_column <= c < first_column + columns and
// first_row <= r < first_row + rows, stored at [(c - first_column) * rows + r - first_row].
void hex_pts_block(int first_column, int columns, int first_row, int rows, int *xs, int *ys);
void distort(int *x, int *y); // fish-eye, in place
// distort applied to each of count points in place; quicker than one call per point.
void distort_points(int *xs, int *ys, int count);
double distance(double x1, double y1, double x2, double y2);
void get_pts(int column, int row, int *points); // 6 corners as 12 ints, clockwise from top right
int is_centre(int column, int row);
int is_up(int column, int row); // the row's lowest bit
void neighbour(int column, int row, int direction, int *x, int *y);
void neighbour_index(int column, int row, int direction, int *ncolumn, int *nrow);
void hex_edge_point(int column, int row, int direction, int *x, int *y);
int get_code(int dx, int dy); // direction code 1..6 of a lattice step, by its signs

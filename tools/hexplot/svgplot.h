// Picture of a session as SVG: the path of the screen centre over the plane with the visited
// hexagons, the crossings marked and labelled with the symbols written, and a panel of the
// plane's speed over time.
#pragma once

#include "sessionlog.h"

#include <string>

// Colours of the picture's parts, red, green, blue in 0..255.
struct plot_colour {
    int r, g, b;
};
constexpr plot_colour plot_path_colour = {31, 111, 208};
constexpr plot_colour plot_crossing_colour = {230, 120, 0};
constexpr plot_colour plot_speed_colour = {200, 40, 120};

// The picture's size and the two panels' boxes, in SVG user units (pixels when rendered 1:1).
constexpr int PLOT_WIDTH = 1000;
constexpr int PLOT_HEIGHT = 860;
constexpr int PATH_TOP = 40;
constexpr int PATH_BOTTOM = 640;
constexpr int SPEED_TOP = 680;
constexpr int SPEED_BOTTOM = 820;

// Lattice spacing of the program's plane, pixels.
constexpr double plot_hex_radius = 160.0;

// The SVG document for a log with at least one tick row.
std::string session_svg(const session_log *log);

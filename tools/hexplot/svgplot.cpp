/*
 * Builds the SVG document of a session as one string, appended in drawing order, so that later
 * elements cover earlier ones. session_svg writes the head and the title, then appends the path
 * panel and the speed panel, each of which works out its own scale from the ticks to its box. The
 * first and the last tick are read without a test, so the log must hold at least one.
 */
#include "svgplot.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

static const double row_height = 0.86602540378; // of the lattice spacing
static const int margin = 20;
static const int speed_left = 70;

struct point {
    double x, y;
};

static std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));
// The result is cut at 511 characters. Text of unbounded length, such as symbols and point lists,
// is therefore joined with + and not passed through here.
static std::string format(const char *pattern, ...) {
    char buffer[512];
    va_list args;
    va_start(args, pattern);
    std::vsnprintf(buffer, sizeof buffer, pattern, args);
    va_end(args);
    return buffer;
}

static std::string colour(const plot_colour &c) {
    return format("rgb(%d,%d,%d)", c.r, c.g, c.b);
}

// Quotes pass unchanged, so the result suits the content of an element but not an attribute value.
static std::string xml_text(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

// Plane position of a hexagon centre, in the frame where the screen centre is at (-mx, -my).
static point hexagon_centre(int column, int row) {
    // Odd rows lie half a spacing to the right. Column 2 of row 1 gives x = 2.5 * 160 = 400 and y
    // = 160 * 0.866 = 138.6.
    double shifted = (row & 1) ? column + 0.5 : column;
    return {shifted * plot_hex_radius, row * plot_hex_radius * row_height};
}

// Maps plane positions into the path panel, keeping the aspect ratio.
struct path_view {
    double scale, offset_x, offset_y;
    point map(point p) const { return {p.x * scale + offset_x, p.y * scale + offset_y}; }
};

// Needs at least one point. The smaller of the two ratios is taken so that both extents fit, and
// the room left on the other axis is halved to centre the drawing. The box is 960 x 600: an extent
// of 1920 x 600 from (0, 0) gets scale 0.5, and its top lands at 40 + (600 - 300) / 2 = 190. The
// floor of 1.0 avoids a division by zero when all points share an x or a y.
static path_view fit_path(const std::vector<point> &points) {
    double left = points[0].x, right = left, top = points[0].y, bottom = top;
    for (const point &p : points) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    double width = PLOT_WIDTH - 2.0 * margin, height = PATH_BOTTOM - PATH_TOP;
    double scale =
        std::min(width / std::max(right - left, 1.0), height / std::max(bottom - top, 1.0));
    return {scale, margin + (width - (right - left) * scale) / 2 - left * scale,
            PATH_TOP + (height - (bottom - top) * scale) / 2 - top * scale};
}

static std::string hexagon_outlines(const session_log *log, const path_view &view) {
    // The set draws a hexagon once however many ticks were spent in it.
    std::set<std::pair<int, int>> visited;
    for (const log_tick &t : log->ticks)
        visited.insert({t.hex_column, t.hex_row});
    std::string svg = "<g fill=\"rgb(238,242,247)\" stroke=\"rgb(154,165,177)\">\n";
    for (const auto &[column, row] : visited) {
        point c = hexagon_centre(column, row);
        std::string corners;
        // The corners of a hexagon are its six lattice neighbours, one spacing away.
        for (int k = 0; k < 6; k++) {
            // Steps of 60 degrees from the x axis: k = 1 gives the offset (80, 138.6), which is
            // the lattice step to a neighbour in the next row.
            double angle = k * M_PI / 3;
            point p = view.map(
                {c.x + plot_hex_radius * std::cos(angle), c.y + plot_hex_radius * std::sin(angle)});
            corners += format("%.1f,%.1f ", p.x, p.y);
        }
        svg += "<polygon points=\"" + corners + "\"/>\n";
    }
    return svg + "</g>\n";
}

static std::string path_panel(const session_log *log) {
    // One entry per tick in the same order; the loop over the ticks below relies on plane[k]
    // belonging to ticks[k].
    std::vector<point> plane;
    for (const log_tick &t : log->ticks)
        plane.push_back({(double)-t.mx, (double)-t.my});
    // The visited hexagons fit in the panel too.
    std::vector<point> extent = plane;
    // Two opposite corners of the square around a hexagon are enough, since fit_path looks only at
    // the smallest and largest coordinates.
    for (const log_tick &t : log->ticks) {
        point c = hexagon_centre(t.hex_column, t.hex_row);
        extent.push_back({c.x - plot_hex_radius, c.y - plot_hex_radius});
        extent.push_back({c.x + plot_hex_radius, c.y + plot_hex_radius});
    }
    path_view view = fit_path(extent);

    std::string svg = hexagon_outlines(log, view);
    svg += "<polyline fill=\"none\" stroke=\"" + colour(plot_path_colour) +
           "\" stroke-width=\"3\" stroke-linejoin=\"round\" points=\"";
    for (const point &p : plane) {
        point s = view.map(p);
        svg += format("%.1f,%.1f ", s.x, s.y);
    }
    svg += "\"/>\n";

    point start = view.map(plane[0]);
    svg += format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"7\" fill=\"none\" stroke=\"black\" "
                  "stroke-width=\"2\"/>\n",
                  start.x, start.y);
    // Collected apart so that each kind sits in one group that carries its style, with the labels
    // drawn over the marks.
    std::string marks, labels;
    // Starts at the second tick, because a crossing shows only against the tick before it.
    for (size_t k = 1; k < log->ticks.size(); k++) {
        const log_tick &t = log->ticks[k], &before = log->ticks[k - 1];
        point s = view.map(plane[k]);
        if (t.hex_column != before.hex_column || t.hex_row != before.hex_row)
            marks += format("<circle cx=\"%.1f\" cy=\"%.1f\" r=\"5\"/>\n", s.x, s.y);
        if (!t.symbol.empty())
            labels += format("<text x=\"%.1f\" y=\"%.1f\">", s.x + 8, s.y - 8) +
                      xml_text(t.symbol) + "</text>\n";
    }
    svg += "<g fill=\"" + colour(plot_crossing_colour) + "\">\n" + marks + "</g>\n";
    svg += "<g font-family=\"sans-serif\" font-size=\"16\" font-weight=\"bold\" "
           "fill=\"rgb(20,20,20)\">\n" +
           labels + "</g>\n";
    return svg;
}

// Speed of the plane in pixels per second, over bins of at least 100 ms.
static std::vector<point> speed_over_time(const session_log *log) {
    const std::vector<log_tick> &ticks = log->ticks;
    double start = ticks.front().time_ms, span = ticks.back().time_ms - start;
    // Long sessions get wider bins, which keeps the curve to about 400 points: 80 s gives bins of
    // 200 ms, while 10 s stays at 100 ms.
    double bin = std::max(100.0, span / 400.0);
    std::vector<point> speeds;
    double travelled = 0.0, bin_start = start;
    for (size_t k = 1; k < ticks.size(); k++) {
        // Summed tick by tick, so a move forth and back counts in full although the plane ends
        // where it began.
        travelled += std::hypot(ticks[k].mx - ticks[k - 1].mx, ticks[k].my - ticks[k - 1].my);
        double elapsed = ticks[k].time_ms - bin_start;
        // The last tick closes its bin even when the bin is short, so the end of the session is
        // not lost. A bin of 200 ms with 50 px travelled gives 50 / 200 * 1000 = 250 px/s, placed
        // at the middle of the bin. A log of one tick yields no point at all.
        if (elapsed >= bin || k + 1 == ticks.size()) {
            double middle = (bin_start + ticks[k].time_ms) / 2 - start;
            speeds.push_back({middle / 1000.0, elapsed > 0 ? travelled / elapsed * 1000.0 : 0.0});
            travelled = 0.0;
            bin_start = ticks[k].time_ms;
        }
    }
    return speeds;
}

static std::string speed_panel(const session_log *log) {
    std::vector<point> speeds = speed_over_time(log);
    // The largest x is the middle of the last bin, so the curve ends exactly at the right edge of
    // the panel.
    double seconds = 0.0, fastest = 0.0;
    for (const point &p : speeds) {
        seconds = std::max(seconds, p.x);
        fastest = std::max(fastest, p.y);
    }
    // Both are divisors below; the floors cover a log without speeds and a plane that never moved,
    // which then draws along the bottom line.
    seconds = std::max(seconds, 0.001);
    fastest = std::max(fastest, 1.0);
    double right = PLOT_WIDTH - margin, height = SPEED_BOTTOM - SPEED_TOP;

    std::string svg = format("<g stroke=\"rgb(85,85,85)\" stroke-width=\"1\">"
                             "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\"/>"
                             "<line x1=\"%d\" y1=\"%d\" x2=\"%.0f\" y2=\"%d\"/></g>\n",
                             speed_left, SPEED_TOP, speed_left, SPEED_BOTTOM, speed_left,
                             SPEED_BOTTOM, right, SPEED_BOTTOM);
    svg += format("<g font-family=\"sans-serif\" font-size=\"12\" fill=\"rgb(60,60,60)\">"
                  "<text x=\"%d\" y=\"%d\">speed, px/s (max %.0f)</text>"
                  "<text x=\"%.0f\" y=\"%d\" text-anchor=\"end\">time, s (%.1f)</text></g>\n",
                  speed_left + 6, SPEED_TOP - 4, fastest, right, SPEED_BOTTOM + 16, seconds);
    svg += "<polyline fill=\"none\" stroke=\"" + colour(plot_speed_colour) +
           "\" stroke-width=\"2\" points=\"";
    // SVG's y grows downwards, so speed is subtracted from the bottom: half the fastest speed lies
    // at 820 - 70 = 750.
    for (const point &p : speeds)
        svg += format("%.1f,%.1f ", speed_left + p.x / seconds * (right - speed_left),
                      SPEED_BOTTOM - p.y / fastest * height);
    return svg + "\"/>\n";
}

std::string session_svg(const session_log *log) {
    // Counts the updates that wrote something, not the characters written.
    int symbols = 0;
    for (const log_tick &t : log->ticks)
        symbols += !t.symbol.empty();
    double seconds = (log->ticks.back().time_ms - log->ticks.front().time_ms) / 1000.0;
    std::string svg = format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" "
                             "height=\"%d\" viewBox=\"0 0 %d %d\">\n"
                             "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                             PLOT_WIDTH, PLOT_HEIGHT, PLOT_WIDTH, PLOT_HEIGHT);
    svg += format("<text x=\"%d\" y=\"26\" font-family=\"sans-serif\" font-size=\"16\">"
                  "Path of the screen centre: %zu updates, %.1f s, %d symbols</text>\n",
                  margin, log->ticks.size(), seconds, symbols);
    svg += path_panel(log);
    svg += speed_panel(log);
    return svg + "</svg>\n";
}

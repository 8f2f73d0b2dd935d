// icongen SVG INC: draws the program's icon, the plane's backdrop disc with one hexagon of the
// grid and the cursor mark at its centre, in the interface's own colours. Writes it as SVG (the
// desktop entry's icon) and as the ARGB pixels of the window's icon at 16, 32, 48 and 64 pixels,
// one C initialiser list of _NET_WM_ICON items (width, height, then the rows from the top).
#include <cmath>
#include <cstdio>
#include <initializer_list>

namespace {

// The design, in a 64 x 64 box.
constexpr double box = 64.0, centre = 32.0;
constexpr double disc_radius = 31.0;
constexpr double hexagon_radius = 20.0, stroke = 4.0; // corner distance; line width
constexpr double mark_radius = 6.0;
constexpr int sub = 4; // samples per pixel along each axis

struct colour {
    int r, g, b;
};
constexpr colour backdrop = {30, 0, 80}, grid = {255, 255, 0}, mark = {50, 255, 50};

// A hexagon with corners up and down, as the plane's, centred on the origin: inside while
// within its apothem a of each of the six edges (normals at 0, 60, 120 ... degrees).
bool in_hexagon(double x, double y, double a) {
    x = std::fabs(x);
    y = std::fabs(y);
    return x <= a && x * 0.5 + y * std::sqrt(3.0) / 2.0 <= a;
}

// The colour at a point of the design, and whether anything is there.
bool paint(double x, double y, colour *out) {
    const double dx = x - centre, dy = y - centre;
    const double apothem = hexagon_radius * std::sqrt(3.0) / 2.0;
    if (dx * dx + dy * dy <= mark_radius * mark_radius) {
        *out = mark;
        return true;
    }
    if (in_hexagon(dx, dy, apothem + stroke / 2) && !in_hexagon(dx, dy, apothem - stroke / 2)) {
        *out = grid;
        return true;
    }
    if (dx * dx + dy * dy <= disc_radius * disc_radius) {
        *out = backdrop;
        return true;
    }
    return false;
}

void write_pixels(FILE *out, int size) {
    std::fprintf(out, "%d, %d,\n", size, size);
    const double scale = box / size;
    for (int row = 0; row < size; row++) {
        for (int column = 0; column < size; column++) {
            // Coverage-weighted colour, not premultiplied, as _NET_WM_ICON wants.
            double r = 0, g = 0, b = 0, covered = 0;
            for (int i = 0; i < sub; i++)
                for (int j = 0; j < sub; j++) {
                    colour c;
                    if (paint((column + (j + 0.5) / sub) * scale, (row + (i + 0.5) / sub) * scale,
                              &c)) {
                        r += c.r;
                        g += c.g;
                        b += c.b;
                        covered++;
                    }
                }
            unsigned long pixel = 0;
            if (covered > 0) {
                const unsigned long alpha =
                    (unsigned long)std::lround(255.0 * covered / (sub * sub));
                pixel = alpha << 24 | (unsigned long)std::lround(r / covered) << 16 |
                        (unsigned long)std::lround(g / covered) << 8 |
                        (unsigned long)std::lround(b / covered);
            }
            std::fprintf(out, "0x%08lx,%s", pixel, column + 1 == size ? "\n" : " ");
        }
    }
}

void write_svg(FILE *out) {
    std::fprintf(out,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
                 "viewBox=\"0 0 64 64\">\n"
                 "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"#%02x%02x%02x\"/>\n"
                 "  <polygon points=\"",
                 centre, centre, disc_radius, backdrop.r, backdrop.g, backdrop.b);
    for (int k = 0; k < 6; k++) {
        const double angle = (90.0 + 60.0 * k) * M_PI / 180.0;
        std::fprintf(out, "%s%.3f,%.3f", k ? " " : "", centre + hexagon_radius * std::cos(angle),
                     centre - hexagon_radius * std::sin(angle));
    }
    std::fprintf(out,
                 "\" fill=\"none\" stroke=\"#%02x%02x%02x\" stroke-width=\"%g\" "
                 "stroke-linejoin=\"miter\"/>\n"
                 "  <circle cx=\"%g\" cy=\"%g\" r=\"%g\" fill=\"#%02x%02x%02x\"/>\n"
                 "</svg>\n",
                 grid.r, grid.g, grid.b, stroke, centre, centre, mark_radius, mark.r, mark.g,
                 mark.b);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icongen SVG INC\n");
        return 2;
    }
    FILE *svg = std::fopen(argv[1], "w");
    FILE *inc = std::fopen(argv[2], "w");
    if (!svg || !inc) {
        std::fprintf(stderr, "icongen: cannot write %s\n", !svg ? argv[1] : argv[2]);
        return 1;
    }
    write_svg(svg);
    for (int size : {16, 32, 48, 64})
        write_pixels(inc, size);
    const bool written = std::fclose(svg) == 0 && std::fclose(inc) == 0;
    if (!written)
        std::fprintf(stderr, "icongen: the icon could not be written\n");
    return written ? 0 : 1;
}

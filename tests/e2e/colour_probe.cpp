// colour_probe X0 Y0 X1 Y1 R G B: prints how many pixels of the root window of $DISPLAY inside
// the rectangle have exactly that colour. The program's window sits at the screen origin.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 8) {
        std::fprintf(stderr, "usage: colour_probe X0 Y0 X1 Y1 R G B\n");
        return 2;
    }
    int v[7];
    for (int i = 0; i < 7; i++)
        v[i] = std::atoi(argv[i + 1]);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "colour_probe: cannot open the display\n");
        return 1;
    }
    int width = v[2] - v[0], height = v[3] - v[1];
    XImage *image = XGetImage(display, DefaultRootWindow(display), v[0], v[1], width, height,
                              AllPlanes, ZPixmap);
    if (!image) {
        std::fprintf(stderr, "colour_probe: cannot read the screen\n");
        return 1;
    }
    unsigned long wanted = ((unsigned long)v[4] << 16) | ((unsigned long)v[5] << 8) | v[6];
    long count = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            if ((XGetPixel(image, x, y) & 0xFFFFFF) == wanted)
                count++;
    std::printf("%ld\n", count);
    XDestroyImage(image);
    XCloseDisplay(display);
    return 0;
}

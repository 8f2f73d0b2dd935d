/*
 * Keeps the size and mode asked for in file-wide variables and turns them into a graphics mode
 * when sys_set_window_mode runs, so a request has to come before that call. A window may be set
 * twice: first from the wanted size, then again when sys_window_fitted reports that another size
 * is needed. Full screen skips that second pass.
 */
#include "platform/window_mode.h"

#include "platform/desk_window.h"

#include <allegro.h>

#include <cstdio>

namespace {

int wanted_w = 800, wanted_h = 600;
bool wanted_fullscreen = false;

int set_mode(void) {
    if (wanted_fullscreen) {
        int w = 0, h = 0;
        if (get_desktop_resolution(&w, &h) != 0 || w <= 0 || h <= 0)
            return -1;
        sys_window_before_mode(&w, &h, 0);
        // When full screen is refused, a window of the same size is tried; wanted_fullscreen stays
        // true, so the caller still skips the refit and the size message.
        if (set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, w, h, w, h) == 0)
            return 0;
        return set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, w, h);
    }
    int w = wanted_w, h = wanted_h;
    sys_window_before_mode(&w, &h, 1);
    // The windowed auto-detected driver is the windowed DirectX one on Windows and the X11
    // window elsewhere.
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, w, h);
}

} // namespace

void sys_request_window(int width, int height, int fullscreen) {
    wanted_w = width;
    wanted_h = height;
    wanted_fullscreen = fullscreen != 0;
}

int sys_set_window_mode(void) {
    const int result = set_mode();
    if (result != 0)
        return result;
    sys_window_after_mode();
    int w = SCREEN_W, h = SCREEN_H;
    if (!wanted_fullscreen && sys_window_fitted(&w, &h)) {
        // The window keeps its place among the others; the library only resizes it.
        const int first_w = SCREEN_W, first_h = SCREEN_H;
        sys_window_before_refit();
        // If the fitted size is refused, the size that worked a moment ago is set again; -1 is
        // returned only when both fail.
        if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, w, h) != 0 &&
            set_gfx_mode(GFX_AUTODETECT_WINDOWED, first_w, first_h, first_w, first_h) != 0)
            return -1;
        sys_window_after_mode();
    }
    if (!wanted_fullscreen && (SCREEN_W != wanted_w || SCREEN_H != wanted_h))
        std::fprintf(stderr,
                     "hex: the window is %dx%d, not %dx%d, so that it fits the screen's work "
                     "area with the window manager's frame\n",
                     SCREEN_W, SCREEN_H, wanted_w, wanted_h);
    return 0;
}

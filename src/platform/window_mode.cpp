#include "platform/window_mode.h"

#include <allegro.h>

namespace {

int wanted_w = 800, wanted_h = 600;
bool wanted_fullscreen = false;

} // namespace

void sys_request_window(int width, int height, int fullscreen) {
    wanted_w = width;
    wanted_h = height;
    wanted_fullscreen = fullscreen != 0;
}

int sys_set_window_mode(void) {
    if (wanted_fullscreen) {
        int w = 0, h = 0;
        if (get_desktop_resolution(&w, &h) != 0 || w <= 0 || h <= 0)
            return -1;
        if (set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, w, h, w, h) == 0)
            return 0;
        return set_gfx_mode(GFX_AUTODETECT_WINDOWED, w, h, w, h);
    }
    // The windowed auto-detected driver is the windowed DirectX one on Windows and the X11
    // window elsewhere.
    return set_gfx_mode(GFX_AUTODETECT_WINDOWED, wanted_w, wanted_h, wanted_w, wanted_h);
}

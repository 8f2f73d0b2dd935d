#include "platform/sysutils.h"

#include "base/runfiles.h"
#include "base/state.h"
#include "platform/changed_tiles.h"
#include "platform/desk_window.h"
#include "platform/endings.h"
#include "platform/fast_fill.h"
#include "platform/font_file.h"
#include "platform/pending_clear.h"
#include "platform/quiet_sound_library.h"
#include "platform/shm_present.h"
#include "platform/sys_text.h"
#include "platform/tick_clock.h"
#include "platform/window_input.h"
#include "platform/window_mode.h"
#include "platform/xdesk.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

BITMAP *screen_buf = nullptr;
FONT *big_font = nullptr;
changed_tiles back_buffer_tiles;
static bool pixels_32 = false; // the back buffer's colour depth is 32 (sys_init)
// The datafiles the fonts loaded live in, held for the life of the process: the list is never
// destroyed, so that leak checkers, which look at exit, still see them as reachable.
std::vector<DATAFILE *> &font_datafiles = *new std::vector<DATAFILE *>;

namespace {

constexpr long long tick_ns = 10000000; // 10 ms
constexpr int text_rise = 12;           // pixels from the anchor up to the text's top edge
constexpr int shadow_offset = 4;        // pixels right and down from the text to its shadow
constexpr int sample_own_pitch = 1000;

// A failed graphics step of the start-up: the message on standard error (standard output holds
// only the text written), the library shut down (closing whatever it opened), exit status -1.
[[noreturn]] void fail_graphics(const char *message) {
    std::fputs(message, stderr);
    allegro_exit();
    std::exit(-1);
}

// Without a display the library's system driver does not start, and the sound and timer set-up
// would then crash inside the library.
[[noreturn]] void fail_display(void) {
    const char *display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        std::fputs("Could not create graphics window: no X display (DISPLAY is not set)\n", stderr);
    else
        std::fprintf(stderr, "Could not create graphics window: cannot open the X display %s\n",
                     display);
    std::exit(-1);
}

// The font file as tried in a child process (font_file.h); a missing file is no news.
bool try_font(const char *filename, font_copy *copy) {
    const std::string path = find_runtime_file(filename);
    bool missing = false;
    std::string reason;
    if (font_file_try(path.c_str(), copy, &missing, &reason))
        return true;
    if (!missing)
        std::fprintf(stderr, "hex: font %s ignored, the built-in font is used: %s\n", path.c_str(),
                     reason.c_str());
    return false;
}

// The font of a copy that passed its trial; null when it will not load after all.
FONT *load_tried_font(font_copy *copy) {
    DATAFILE *data = load_datafile(copy->path.c_str());
    font_copy_close(copy);
    if (data == nullptr)
        return nullptr;
    if (data[0].type != DAT_FONT) {
        unload_datafile(data);
        return nullptr;
    }
    font_datafiles.push_back(data);
    return static_cast<FONT *>(data[0].dat);
}

} // namespace

void sys_init(int *w, int *h) {
    // Tried before the library starts its threads: the child process then has only this one.
    font_copy font_file;
    const bool font_usable = try_font("arial.dat", &font_file);
    // Every rendering, so that a text size changed while writing finds its own.
    std::vector<font_copy> rendering_files(sys_rendering_count());
    std::vector<bool> rendering_usable;
    for (int i = 0; i < sys_rendering_count(); i++)
        rendering_usable.push_back(try_font(sys_rendering_file(i), &rendering_files[i]));
    sys_window_name_class(); // the library names the window it creates at its start
    if (allegro_init() != 0)
        fail_display();
    sys_watch_endings();
    sys_quiet_sound_library();
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) != 0) {
        std::fputs("Could not initialize sound\n", stderr);
        std::exit(-1);
    }
    install_timer();
    install_mouse();
    big_font = font_usable ? load_tried_font(&font_file) : nullptr;
    if (!big_font)
        big_font = font;
    for (int i = 0; i < sys_rendering_count(); i++)
        if (rendering_usable[i])
            sys_keep_rendering(i, load_tried_font(&rendering_files[i]));
    set_color_depth(32);
    if (sys_set_window_mode() != 0)
        fail_graphics("Could not create graphics window...\n");
    sys_watch_window();
    install_keyboard();
    // What the deprecated text_mode(-1) does: transparent text backgrounds.
    _textmode = -1;
    screen_buf = create_bitmap(SCREEN_W, SCREEN_H);
    if (screen_buf == nullptr)
        fail_graphics("Could not create back buffer...\n");
    sys_use_fast_fills(screen_buf);
    pixels_32 = bitmap_color_depth(screen_buf) == 32;
    changed_tiles_resize(&back_buffer_tiles, screen_buf->w, screen_buf->h);
    sys_shm_present_open(screen_buf); // else the library's copy shows the frames
    sys_take_window_input();
    // Nothing here uses the library's timers (the main loop counts the ticks itself), and its
    // timer thread would still wake 36 times a second with nothing to call.
    remove_timer();
    *w = SCREEN_W;
    *h = SCREEN_H;
}

FONT *sys_load_font(const char *filename) {
    font_copy copy;
    FONT *loaded = try_font(filename, &copy) ? load_tried_font(&copy) : nullptr;
    return loaded ? loaded : font;
}

int sys_aborted(void) {
    return key[KEY_ESC] != 0;
}
// The position read with the latest test of the pointer over the window (platform/xdesk.h),
// which each update makes first: the library's own lags behind, and stays where it was while
// another window covers this one.
int sys_mouse_x(void) {
    int x, y;
    return sys_desk_pointer(&x, &y) ? x : mouse_x;
}
int sys_mouse_y(void) {
    int x, y;
    return sys_desk_pointer(&x, &y) ? y : mouse_y;
}

// makecol asks for the colour depth at every call; the back buffer's is known.
static int colour_of(int r, int g, int b) {
    return pixels_32 ? makecol32(r, g, b) : makecol(r, g, b);
}

void sys_clear_to_color(int r, int g, int b) {
    sys_defer_clear(colour_of(r, g, b));
}

void sys_circlefill(int x, int y, int radius, int r, int g, int b) {
    if (!sys_circlefill_after_clear(x, y, radius, colour_of(r, g, b)))
        changed_tiles_mark(&back_buffer_tiles, x - radius, y - radius, x + radius, y + radius);
}

void sys_line(int x1, int y1, int x2, int y2, int r, int g, int b) {
    sys_complete_clear();
    line(screen_buf, x1, y1, x2, y2, colour_of(r, g, b));
    changed_tiles_mark_line(&back_buffer_tiles, x1, y1, x2, y2);
}

void sys_polygon(int n, int *points, int r, int g, int b) {
    sys_complete_clear();
    polygon(screen_buf, n, points, colour_of(r, g, b));
    if (n <= 0)
        return;
    int left = points[0], right = points[0], top = points[1], bottom = points[1];
    for (int i = 1; i < n; i++) {
        left = std::min(left, points[2 * i]);
        right = std::max(right, points[2 * i]);
        top = std::min(top, points[2 * i + 1]);
        bottom = std::max(bottom, points[2 * i + 1]);
    }
    changed_tiles_mark(&back_buffer_tiles, left, top, right, bottom);
}

// The text from its left edge and its shadow; a pixel more each way for the glyphs' overhang.
static void mark_text(FONT *f, const char *text, int left, int y) {
    const int top = y - text_rise;
    changed_tiles_mark(&back_buffer_tiles, left - 1, top - 1,
                       left + text_length(f, text) + shadow_offset + 1,
                       top + text_height(f) + shadow_offset + 1);
}

// The shadow goes first so that the text lies over it.
void sys_shadowtext(const char *text, int x, int y, int r, int g, int b) {
    sys_complete_clear();
    textout_centre_ex(screen_buf, big_font, text, x + shadow_offset, y - text_rise + shadow_offset,
                      0, _textmode);
    textout_centre_ex(screen_buf, big_font, text, x, y - text_rise, colour_of(r, g, b), _textmode);
    mark_text(big_font, text, x - text_length(big_font, text) / 2, y);
}

void sys_shadowtext_small(const char *text, int x, int y, int r, int g, int b) {
    sys_complete_clear();
    textout_ex(screen_buf, font, text, x + shadow_offset, y - text_rise + shadow_offset, 0,
               _textmode);
    textout_ex(screen_buf, font, text, x, y - text_rise, colour_of(r, g, b), _textmode);
    mark_text(font, text, x, y);
}

// Only the tiles that this frame or the one before drew on can differ from what the window
// shows: those go to the display.
void sys_swap_buffers(void) {
    sys_complete_clear();
    if (sys_background_changed())
        changed_tiles_mark_all(&back_buffer_tiles);
    static std::vector<tile_rect> &rects = *new std::vector<tile_rect>;
    changed_tiles_next_frame(&back_buffer_tiles, &rects);
    if (sys_display_lost() || rects.empty())
        return;
    if (sys_shm_present(screen_buf, rects.data(), (int)rects.size()))
        return;
    for (const tile_rect &r : rects)
        blit(screen_buf, screen, r.x, r.y, r.x, r.y, r.w, r.h);
}

SAMPLE *sys_cache_sample(const char *filename) {
    return load_sample(find_runtime_file(filename).c_str());
}

int sys_sample_len(SAMPLE *sample) {
    return static_cast<int>(sample->len);
}
void *sys_sample_buffer(SAMPLE *sample) {
    return sample->data;
}

void sys_play_sample(SAMPLE *sample, double volume, double pan) {
    play_sample(sample, sys_sample_level(volume), sys_sample_level(pan), sample_own_pitch, 0);
}

int sys_sample_level(double fraction) {
    return static_cast<int>(fraction * 255.0);
}

void sys_rest(int ms) {
    rest(ms);
}

// The ticks are counted by the main thread as it wakes at their deadlines: no timer thread.
static tick_clock ticks = {tick_ns, 0};
static bool ticks_started = false;

void sys_update_timer(void) {
    tick_clock_start(&ticks, tick_ns, tick_clock_now());
    ticks_started = true;
}

void sys_wait_for_tick(void) {
    if (!ticks_started)
        sys_update_timer();
    for (int due = tick_clock_wait(&ticks); due > 0; due--)
        sys_timer();
}

void sys_poll_input(void) {
    sys_handle_window_input();
    sys_shm_show_exposed();
}

// The tick counter lives beside the function that counts it.
std::atomic<int> update_now{0};

void sys_timer(void) {
    ++update_now;
}

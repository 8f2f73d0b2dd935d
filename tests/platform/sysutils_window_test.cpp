// The platform layer with its real window. Runs under with_xvfb.sh, which gives it a display of
// its own; the pointer and the keyboard are driven with xdotool.
#include "base/state.h"
#include "platform/sysutils.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

// Last: its macros (None, Bool) would clash with the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

int window_w = 0, window_h = 0;

class window_environment : public ::testing::Environment {
  public:
    void SetUp() override { sys_init(&window_w, &window_h); }
    // Closes the window while the display is still there.
    void TearDown() override { allegro_exit(); }
};
const auto *const environment = ::testing::AddGlobalTestEnvironment(new window_environment);

// Polls until the condition holds or two seconds have passed, handling the window's input as
// the program's loop does; returns whether it held.
bool eventually(const std::function<bool()> &condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        sys_poll_input();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int xdotool(const char *arguments) {
    char command[200];
    std::snprintf(command, sizeof command, "xdotool %s", arguments);
    return std::system(command);
}

// Whether the X pointer is at the given place of the screen (the window sits at its origin).
bool pointer_is_at(int x, int y) {
    FILE *out = popen("xdotool getmouselocation --shell", "r");
    if (out == nullptr)
        return false;
    int px = -1, py = -1;
    const int read = std::fscanf(out, "X=%d Y=%d", &px, &py);
    pclose(out);
    return read == 2 && px == x && py == y;
}

TEST(sys_init, opens_an_800_by_600_window_with_back_buffer_and_large_font) {
    EXPECT_EQ(window_w, 800);
    EXPECT_EQ(window_h, 600);
    ASSERT_NE(screen_buf, nullptr);
    EXPECT_EQ(screen_buf->w, 800);
    EXPECT_EQ(screen_buf->h, 600);
    EXPECT_EQ(bitmap_color_depth(screen), 32);
    EXPECT_NE(big_font, font); // arial.dat is found beside the executable
}

// The window's pixel at (x, y) as the display shows it (the window sits at the screen origin),
// in the library's 32-bit colours, whose layout the test display's visual has.
int window_pixel(int x, int y) {
    static Display *display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    XImage *image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    const int pixel = static_cast<int>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return pixel;
}

// Frames in turn, each shown whole: through the shared images, the back buffer changes rows
// between them; without the extension, through the library's copy.
TEST(sys_swap_buffers, shows_the_whole_back_buffer_frame_after_frame) {
    const struct {
        int r, g, b, disc_r, disc_g, disc_b;
    } frames[] = {{10, 20, 30, 200, 100, 0}, {40, 0, 90, 0, 250, 10}, {10, 20, 30, 1, 2, 3}};
    for (const auto &f : frames) {
        sys_clear_to_color(f.r, f.g, f.b);
        sys_circlefill(400, 300, 50, f.disc_r, f.disc_g, f.disc_b);
        sys_line(0, 599, 799, 599, f.disc_r, f.disc_g, f.disc_b);
        sys_swap_buffers();
        const int background = makecol(f.r, f.g, f.b), disc = makecol(f.disc_r, f.disc_g, f.disc_b);
        EXPECT_TRUE(eventually([&] {
            return window_pixel(0, 0) == background && window_pixel(799, 598) == background &&
                   window_pixel(400, 300) == disc && window_pixel(799, 599) == disc;
        })) << std::hex
            << window_pixel(0, 0) << " " << window_pixel(400, 300) << " want " << background << " "
            << disc;
    }
}

// Over one background only the tiles that a frame or the one before drew on are sent: a mark
// that moves is shown where it went and taken away where it was.
TEST(sys_swap_buffers, shows_a_mark_moved_over_the_same_background) {
    const int places[][2] = {{100, 100}, {700, 500}, {100, 500}, {100, 500}};
    for (int k = 0; k < 4; k++) {
        sys_clear_to_color(10, 0, 30);
        sys_circlefill(400, 300, 250, 30, 0, 80);
        sys_circlefill(places[k][0], places[k][1], 12, 255, 255, 0);
        sys_swap_buffers();
        const int background = makecol(10, 0, 30), mark = makecol(255, 255, 0);
        EXPECT_TRUE(eventually([&] {
            for (int j = 0; j < 3; j++) {
                const bool here = places[j][0] == places[k][0] && places[j][1] == places[k][1];
                if (window_pixel(places[j][0], places[j][1]) != (here ? mark : background))
                    return false;
            }
            return window_pixel(400, 300) == makecol(30, 0, 80);
        })) << "frame "
            << k;
    }
}

// A part of the window that another window covered shows the last frame again once uncovered,
// though no frame is drawn after it.
TEST(sys_poll_input, shows_the_last_frame_again_where_the_window_is_uncovered) {
    sys_clear_to_color(0, 90, 0);
    sys_circlefill(400, 300, 100, 200, 0, 200);
    sys_swap_buffers();
    ASSERT_TRUE(eventually([] { return window_pixel(400, 300) == makecol(200, 0, 200); }));
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetWindowAttributes attributes = {};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
    Window cover =
        XCreateWindow(display, DefaultRootWindow(display), 300, 200, 300, 300, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    EXPECT_TRUE(eventually([] { return window_pixel(400, 300) == 0xffffff; }));
    XDestroyWindow(display, cover);
    XSync(display, False);
    EXPECT_TRUE(eventually([] {
        return window_pixel(400, 300) == makecol(200, 0, 200) &&
               window_pixel(310, 210) == makecol(0, 90, 0);
    })) << std::hex
        << window_pixel(400, 300);
    XCloseDisplay(display);
}

TEST(sys_shadowtext_small, leaves_the_background_between_strokes) {
    sys_clear_to_color(0, 0, 255);
    sys_shadowtext_small("I", 10, 20, 255, 255, 255);
    int untouched = 0;
    for (int y = 8; y < 8 + text_height(font); ++y)
        for (int x = 10; x < 10 + text_length(font, "I"); ++x)
            untouched += getpixel(screen_buf, x, y) == makecol(0, 0, 255);
    EXPECT_GT(untouched, 0);
}

// One wake-up a tick, on deadlines 10 ms apart; a waiter that comes late is given every tick
// it missed at once, and the deadlines after it stay on their grid.
TEST(sys_wait_for_tick, wakes_at_each_deadline_and_counts_the_ticks_missed) {
    update_now = 0;
    sys_update_timer();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; i++)
        sys_wait_for_tick();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(update_now, 5);
    EXPECT_GE(waited, std::chrono::milliseconds(45));
    std::this_thread::sleep_for(std::chrono::milliseconds(35));
    update_now = 0;
    sys_wait_for_tick();
    EXPECT_GE(update_now, 3);
    EXPECT_LE(update_now, 5);
}

TEST(sys_mouse, reads_the_pointer_in_window_pixels) {
    // Shortly after start-up the library moves the pointer to the window centre; motion before
    // that is taken as relative to the centre, so the test waits for it.
    ASSERT_TRUE(eventually([] { return pointer_is_at(400, 300); }));
    const struct { int x, y; } places[] = {{123, 45}, {0, 0}, {799, 599}};
    for (const auto &place : places) {
        char move[60];
        std::snprintf(move, sizeof move, "mousemove %d %d", place.x, place.y);
        ASSERT_EQ(xdotool(move), 0);
        EXPECT_TRUE(eventually([&] {
            return sys_mouse_x() == place.x && sys_mouse_y() == place.y;
        })) << place.x
            << "," << place.y << " read as " << sys_mouse_x() << "," << sys_mouse_y();
    }
}

TEST(sys_aborted, follows_the_escape_key) {
    EXPECT_EQ(sys_aborted(), 0);
    ASSERT_EQ(xdotool("keydown Escape"), 0);
    EXPECT_TRUE(eventually([] { return sys_aborted() != 0; }));
    ASSERT_EQ(xdotool("keyup Escape"), 0);
    EXPECT_TRUE(eventually([] { return sys_aborted() == 0; }));
}

} // namespace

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

// Polls until the condition holds or two seconds have passed; returns whether it held.
bool eventually(const std::function<bool()> &condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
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

TEST(sys_shadowtext_small, leaves_the_background_between_strokes) {
    sys_clear_to_color(0, 0, 255);
    sys_shadowtext_small("I", 10, 20, 255, 255, 255);
    int untouched = 0;
    for (int y = 8; y < 8 + text_height(font); ++y)
        for (int x = 10; x < 10 + text_length(font, "I"); ++x)
            untouched += getpixel(screen_buf, x, y) == makecol(0, 0, 255);
    EXPECT_GT(untouched, 0);
}

TEST(sys_update_timer, ticks_arrive) {
    update_now = 0;
    sys_update_timer();
    EXPECT_TRUE(eventually([] { return update_now >= 5; })) << update_now;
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

// The platform layer drawn into memory bitmaps, with the library's null system driver: no window
// and no display needed.
#include "base/state.h"
#include "platform/fast_fill.h"
#include "platform/font_file.h"
#include "platform/pending_clear.h"
#include "platform/sys_text.h"
#include "platform/sysutils.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

FONT *large_font = nullptr; // the generated font, loaded once as the program does

class allegro_without_display : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        set_color_depth(32);
        _textmode = -1; // as sys_init leaves it
        large_font = sys_load_font("arial.dat");
    }
};
const auto *const environment = ::testing::AddGlobalTestEnvironment(new allegro_without_display);

// A scratch file name of this process's own.
std::filesystem::path temp_path(const char *name) {
    return std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name);
}

int count_pixels(BITMAP *bmp, int colour) {
    int count = 0;
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x)
            count += getpixel(bmp, x, y) == colour;
    return count;
}

// The first pixel where the two bitmaps differ, as "x,y: got vs want", or "" when equal.
std::string first_difference(BITMAP *got, BITMAP *want) {
    for (int y = 0; y < got->h; ++y)
        for (int x = 0; x < got->w; ++x)
            if (getpixel(got, x, y) != getpixel(want, x, y)) {
                char where[80];
                std::snprintf(where, sizeof where, "%d,%d: %06x vs %06x", x, y, getpixel(got, x, y),
                              getpixel(want, x, y));
                return where;
            }
    return "";
}

// The bitmap as each comparison of the quicker fills starts it: one colour all over, and then
// clipped to an inner rectangle that parts of the drawing cross, or not.
void start_comparison(BITMAP *b, bool clip) {
    set_clip_rect(b, 0, 0, b->w - 1, b->h - 1);
    clear_to_color(b, makecol(1, 2, 3));
    if (clip)
        set_clip_rect(b, 20, 10, 150, 120);
}

TEST(sys_load_font, gives_the_generated_monochrome_font) {
    FONT *large = large_font;
    ASSERT_NE(large, font);
    EXPECT_TRUE(is_mono_font(large));
    EXPECT_EQ(text_height(large), 28);
    EXPECT_GT(text_length(large, "W"), text_length(large, "i")); // proportional
    for (int code = ' '; code <= '~'; ++code) {
        const char one[] = {static_cast<char>(code), '\0'};
        EXPECT_GT(text_length(large, one), 0) << "character " << code;
    }

    // Every inked pixel takes the colour the text is drawn with.
    BITMAP *canvas = create_bitmap(800, 100);
    clear_to_color(canvas, 0);
    const int colour = makecol(200, 30, 90);
    textout_ex(canvas, large, "The quick brown fox, 42!", 0, 0, colour, -1);
    const int inked = count_pixels(canvas, colour);
    EXPECT_GT(inked, 500);
    EXPECT_EQ(inked + count_pixels(canvas, 0), canvas->w * canvas->h);
    destroy_bitmap(canvas);
}

// Large text is drawn from the smallest rendering at least as high (shrunk, so sharp), else
// from the largest; each rendering is a monochrome font of its height beside the large font.
TEST(sys_load_font, sized_text_takes_the_rendering_that_suits_its_height) {
    const struct {
        int height;
        const char *file; // null: the large font itself
    } cases[] = {{0, nullptr},         {12, nullptr},       {28, nullptr},
                 {29, "text56.dat"},   {56, "text56.dat"},  {57, "text112.dat"},
                 {112, "text112.dat"}, {200, "text112.dat"}};
    for (auto c : cases) {
        sys_request_text_size(c.height);
        const char *file = sys_sized_font_file();
        EXPECT_STREQ(file ? file : "", c.file ? c.file : "") << c.height;
    }
    sys_request_text_size(0);
    for (auto [file, height] : {std::pair{"text56.dat", 56}, std::pair{"text112.dat", 112}}) {
        FONT *rendering = sys_load_font(file);
        ASSERT_NE(rendering, font) << file;
        EXPECT_TRUE(is_mono_font(rendering));
        EXPECT_EQ(text_height(rendering), height);
        // Proportions of the large font: the width of a text grows with the height.
        const double ratio = (double)text_length(rendering, "The quick brown fox") /
                             text_length(large_font, "The quick brown fox");
        EXPECT_NEAR(ratio, height / 28.0, 0.15 * height / 28.0) << file;
    }
}

TEST(sys_load_font, falls_back_to_the_built_in_font) {
    const std::filesystem::path junk = temp_path("not_a.dat");
    std::ofstream(junk) << "this is not a datafile\n";
    const std::string cases[] = {
        "no-such-font.dat", junk.string(),
        HEX_BITMAP_ONLY_DAT, // a datafile whose first object is a bitmap
    };
    for (const std::string &name : cases)
        EXPECT_EQ(sys_load_font(name.c_str()), font) << name;
    std::filesystem::remove(junk);
}

std::vector<char> file_bytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// Damaged copies of the generated font: cut short, with flipped bits (those in the header make
// the library's loader crash or abort on a double free when it reads them itself), or garbage
// after the magic. The trial refuses them with a reason and this process survives.
TEST(font_file_try, refuses_damaged_datafiles_that_would_crash_the_loader) {
    const std::vector<char> good = file_bytes(std::string(HEX_BUILD_DIR) + "/arial.dat");
    ASSERT_GT(good.size(), 1000u);
    struct damage {
        const char *name;
        std::vector<char> bytes;
    };
    std::vector<damage> cases;
    // (Cut within the last glyphs the loader reads zeros and gives a font: harmless.)
    for (size_t length : {size_t{4}, size_t{8}, size_t{30}, size_t{400}, good.size() / 2})
        cases.push_back({"cut short", std::vector<char>(good.begin(), good.begin() + length)});
    for (size_t at : {8, 9, 10, 11, 20, 21, 22}) {
        std::vector<char> flipped = good;
        flipped[at] ^= at == 20 ? 0x80 : 0x01;
        cases.push_back({"bit flipped", flipped});
    }
    std::vector<char> garbage(good.begin(), good.begin() + 8);
    for (int i = 0; i < 5000; ++i)
        garbage.push_back(static_cast<char>(i * 7919 % 251));
    cases.push_back({"garbage after the magic", garbage});
    cases.push_back({"no datafile at all", std::vector<char>(100, 'x')});

    const std::filesystem::path damaged = temp_path("damaged.dat");
    for (const damage &c : cases) {
        std::ofstream(damaged, std::ios::binary).write(c.bytes.data(), c.bytes.size());
        font_copy copy;
        bool missing = true;
        std::string reason;
        EXPECT_FALSE(font_file_try(damaged.c_str(), &copy, &missing, &reason))
            << c.name << ", " << c.bytes.size() << " bytes";
        EXPECT_FALSE(missing) << c.name;
        EXPECT_FALSE(reason.empty()) << c.name;
        EXPECT_EQ(copy.fd, -1) << c.name;
    }
    // And what the program sees: the built-in font, for a damaged file as for a missing one.
    EXPECT_EQ(sys_load_font(damaged.c_str()), font);
    std::filesystem::remove(damaged);
}

TEST(font_file_try, passes_the_generated_font_and_tells_a_missing_file) {
    font_copy copy;
    bool missing = true;
    std::string reason;
    ASSERT_TRUE(font_file_try((std::string(HEX_BUILD_DIR) + "/arial.dat").c_str(), &copy, &missing,
                              &reason))
        << reason;
    EXPECT_GE(copy.fd, 0);
    font_copy_close(&copy);
    EXPECT_FALSE(font_file_try("no-such-font.dat", &copy, &missing, &reason));
    EXPECT_TRUE(missing);
    const std::filesystem::path fifo = temp_path("font.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(font_file_try(fifo.c_str(), &copy, &missing, &reason)); // does not block
    EXPECT_FALSE(missing);
    EXPECT_NE(reason.find("not a regular file"), std::string::npos) << reason;
    std::filesystem::remove(fifo);
}

// Draws a shadowed text into screen_buf and compares it, pixel for pixel, with the shadow and
// then the text written with the plain library call at the positions the anchor stands for.
class shadowed_text : public ::testing::Test {
  protected:
    void SetUp() override {
        big_font = large_font;
        screen_buf = create_bitmap(800, 600);
        expected = create_bitmap(800, 600);
        clear_to_color(screen_buf, paper);
        clear_to_color(expected, paper);
    }
    void TearDown() override {
        destroy_bitmap(screen_buf);
        destroy_bitmap(expected);
        screen_buf = nullptr;
    }
    void expect_drawn(FONT *face, int text_left, int text_top, int shadow_left, int shadow_top) {
        textout_ex(expected, face, text, shadow_left, shadow_top, 0, -1);
        textout_ex(expected, face, text, text_left, text_top, makecol(250, 200, 40), -1);
        ASSERT_GT(count_pixels(expected, makecol(250, 200, 40)), 100);
        EXPECT_EQ(first_difference(screen_buf, expected), "");
    }

    const char *text = "Hexagon";
    const int paper = makecol(90, 120, 150);
    BITMAP *expected = nullptr;
};

TEST_F(shadowed_text, large_text_is_centred_on_x_with_its_top_twelve_pixels_above_y) {
    sys_shadowtext(text, 400, 314, 250, 200, 40);
    const int half = text_length(big_font, text) / 2;
    expect_drawn(big_font, 400 - half, 302, 404 - half, 306);
}

TEST_F(shadowed_text, small_text_starts_at_x_in_the_built_in_font) {
    sys_shadowtext_small(text, 10, 20, 250, 200, 40);
    expect_drawn(font, 10, 8, 14, 12);
}

// Sized text: the large font scaled to the height, its top 12/28 of the height above y and its
// shadow 4/28 of it right and down; the same pixels when it is drawn again from the image kept
// of it, and the new colour when only the colour changes.
TEST_F(shadowed_text, sized_text_is_the_large_font_scaled_and_kept_for_the_next_frame) {
    const int height = 56, w = 2 * text_length(big_font, text), colour = makecol(250, 200, 40);
    BITMAP *own = create_bitmap(text_length(big_font, text), text_height(big_font));
    for (int ink : {0, colour}) {
        clear_to_color(own, bitmap_mask_color(own));
        textout_ex(own, big_font, text, 0, 0, ink, -1);
        const int offset = ink == 0 ? 8 : 0;
        masked_stretch_blit(own, expected, 0, 0, own->w, own->h, 100 + offset, 290 + offset, w,
                            height);
    }
    destroy_bitmap(own);
    ASSERT_GT(count_pixels(expected, colour), 400);
    for (int frame = 0; frame < 2; frame++) {
        clear_to_color(screen_buf, paper);
        sys_sizedtext(text, 100, 314, height, 0, 250, 200, 40);
        EXPECT_EQ(first_difference(screen_buf, expected), "") << "frame " << frame;
    }
    clear_to_color(screen_buf, paper);
    sys_sizedtext(text, 100, 314, height, 0, 40, 200, 250);
    EXPECT_EQ(count_pixels(screen_buf, colour), 0);
    EXPECT_EQ(count_pixels(screen_buf, makecol(40, 200, 250)), count_pixels(expected, colour));
}

TEST(sys_sample_level, scales_to_255_and_truncates) {
    const struct {
        double fraction;
        int level;
    } cases[] = {{1.0, 255}, {0.5, 127}, {0.0, 0}, {0.999, 254}, {0.004, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(sys_sample_level(c.fraction), c.level) << c.fraction;
}

void put_le(std::ofstream &out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A 16-bit mono PCM wave file of the given frames, a rising ramp.
void write_wave(const std::filesystem::path &path, int frames) {
    std::ofstream out(path, std::ios::binary);
    out.write("RIFF", 4);
    put_le(out, 36 + 2 * frames, 4);
    out.write("WAVEfmt ", 8);
    put_le(out, 16, 4);
    put_le(out, 1, 2);     // PCM
    put_le(out, 1, 2);     // mono
    put_le(out, 22050, 4); // frames per second
    put_le(out, 44100, 4); // bytes per second
    put_le(out, 2, 2);     // bytes per frame
    put_le(out, 16, 2);    // bits per sample
    out.write("data", 4);
    put_le(out, 2 * frames, 4);
    for (int i = 0; i < frames; ++i)
        put_le(out, static_cast<std::uint32_t>(i * 100), 2);
}

TEST(sys_cache_sample, loads_a_wave_file_or_gives_null) {
    const std::filesystem::path wave = temp_path("ramp.wav");
    write_wave(wave, 300);
    SAMPLE *sample = sys_cache_sample(wave.c_str());
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sys_sample_len(sample), 300);
    // The library keeps 16-bit data unsigned: the file's signed values offset by 0x8000.
    ASSERT_EQ(sample->bits, 16);
    const auto *data = static_cast<const std::uint16_t *>(sys_sample_buffer(sample));
    for (int i = 0; i < 300; i += 299)
        EXPECT_EQ(data[i], (i * 100) ^ 0x8000) << "frame " << i;
    destroy_sample(sample);
    std::filesystem::remove(wave);

    EXPECT_EQ(sys_cache_sample("no-such-sound.wav"), nullptr);
}

} // namespace

// The quicker fills of the back buffer leave the library's pixels: discs large and small, in
// and across the border and the clip rectangle, clears with and without clipping; and the clear
// with the disc in one pass as the two library calls.
TEST(FastFills, SamePixelsAsTheLibrary) {
    BITMAP *fast = create_bitmap(203, 151);
    BITMAP *library = create_bitmap(203, 151);
    sys_use_fast_fills(fast);
    struct {
        int x, y, radius;
        bool clip;
    } discs[] = {{101, 75, 60, false}, {0, 0, 30, false},     {200, 150, 45, false},
                 {-20, 70, 50, false}, {101, 75, 400, false}, {50, 40, 2, false},
                 {101, 75, 0, false},  {-60, 75, 50, false},  {101, 300, 100, false},
                 {101, 75, 60, true},  {180, 20, 35, true},   {101, 75, 400, true},
                 {10, 140, 40, true},  {190, 75, 30, true},   {101, 75, 10, true}};
    int colour = makecol(30, 0, 80), background = makecol(10, 0, 30);
    for (bool one_pass : {false, true})
        for (auto d : discs) {
            for (BITMAP *b : {fast, library}) {
                start_comparison(b, d.clip);
                if (one_pass && b == fast) {
                    sys_clear_and_circlefill(b, background, d.x, d.y, d.radius, colour);
                } else {
                    clear_to_color(b, background);
                    circlefill(b, d.x, d.y, d.radius, colour);
                }
                rectfill(b, 5, 5, 25, 12, colour);
            }
            EXPECT_EQ(first_difference(fast, library), "")
                << (one_pass ? "one pass " : "") << d.x << "," << d.y << " r " << d.radius
                << (d.clip ? " clipped" : "");
        }
    destroy_bitmap(fast);
    destroy_bitmap(library);
}

// The quicker line leaves the library's pixels: lines in every direction, along a row or a
// column, a single point, wholly inside, across the border and the clip rectangle, far off the
// bitmap; and in a drawing mode other than solid.
TEST(FastFills, LinesHaveTheLibrarysPixels) {
    BITMAP *fast = create_bitmap(203, 151);
    BITMAP *library = create_bitmap(203, 151);
    sys_use_fast_fills(fast);
    struct {
        int x1, y1, x2, y2;
    } fixed[] = {{10, 10, 190, 140},  {190, 140, 10, 10},    {10, 140, 190, 10},
                 {50, 20, 60, 140},   {60, 140, 50, 20},     {20, 75, 180, 75},
                 {101, 5, 101, 145},  {40, 40, 40, 40},      {-50, -30, 250, 180},
                 {-400, 70, 600, 80}, {100, -900, 120, 900}, {-90, -90, -10, -10},
                 {300, 20, 400, 60},  {0, 0, 202, 150},      {202, 0, 0, 150}};
    std::vector<std::array<int, 4>> lines;
    for (auto l : fixed)
        lines.push_back({l.x1, l.y1, l.x2, l.y2});
    std::srand(7);
    for (int i = 0; i < 300; i++)
        lines.push_back({std::rand() % 400 - 100, std::rand() % 300 - 75, std::rand() % 400 - 100,
                         std::rand() % 300 - 75});
    const int ink = makecol(255, 255, 0);
    for (int mode : {DRAW_MODE_SOLID, DRAW_MODE_XOR})
        for (bool clip : {false, true})
            for (const auto &l : lines) {
                for (BITMAP *b : {fast, library}) {
                    start_comparison(b, clip);
                    drawing_mode(mode, nullptr, 0, 0);
                    line(b, l[0], l[1], l[2], l[3], ink);
                    solid_mode();
                }
                ASSERT_EQ(first_difference(fast, library), "")
                    << l[0] << "," << l[1] << " to " << l[2] << "," << l[3]
                    << (clip ? " clipped" : "") << (mode == DRAW_MODE_XOR ? " xor" : "");
            }
    destroy_bitmap(fast);
    destroy_bitmap(library);
}

// The quicker masked blit leaves the library's pixels: an image with the mask colour in runs
// and alone, of widths that are and are not a multiple of four, inside, across the border and
// the clip rectangle, and from a part of the image.
TEST(FastFills, MaskedBlitHasTheLibrarysPixels) {
    BITMAP *fast = create_bitmap(203, 151);
    BITMAP *library = create_bitmap(203, 151);
    sys_use_fast_fills(fast);
    BITMAP *image = create_bitmap(37, 23);
    for (int y = 0; y < image->h; y++)
        for (int x = 0; x < image->w; x++)
            putpixel(image, x, y,
                     (x * 7 + y * 3) % 5 == 0 || (x > 10 && x < 19) ? MASK_COLOR_32
                                                                    : makecol(x * 6, y * 11, 200));
    struct {
        int source_x, source_y, x, y, w, h;
        bool clip;
    } blits[] = {{0, 0, 20, 30, 37, 23, false},   {0, 0, -10, -5, 37, 23, false},
                 {0, 0, 190, 140, 37, 23, false}, {3, 2, 50, 60, 13, 9, false},
                 {0, 0, 10, 5, 37, 23, true},     {5, 1, 140, 110, 30, 20, true},
                 {0, 0, 300, 40, 37, 23, false},  {1, 1, 60, 60, 2, 5, false}};
    for (auto b : blits) {
        // The library's own masked blit draws into library, a bitmap without the quicker table.
        for (BITMAP *to : {fast, library}) {
            start_comparison(to, b.clip);
            masked_blit(image, to, b.source_x, b.source_y, b.x, b.y, b.w, b.h);
        }
        EXPECT_EQ(first_difference(fast, library), "")
            << b.x << "," << b.y << " " << b.w << "x" << b.h << (b.clip ? " clipped" : "");
    }
    destroy_bitmap(image);
    destroy_bitmap(fast);
    destroy_bitmap(library);
}

// The frame's calls through the platform layer, whose clear waits for the next drawing: the
// same pixels as the library's calls in the same order, whatever follows the clear.
TEST(FastFills, PutOffClearGivesTheLibrarysFrame) {
    big_font = large_font;
    BITMAP *library = create_bitmap(800, 600);
    screen_buf = create_bitmap(800, 600);
    sys_use_fast_fills(screen_buf);
    const int bg = makecol(10, 0, 30), disc = makecol(30, 0, 80), dot = makecol(50, 255, 50);
    const int ink = makecol(255, 255, 0);
    int triangle[] = {100, 100, 300, 120, 200, 250};
    struct step {
        const char *name;
        std::function<void()> ours, theirs;
    };
    const step frames[] = {
        {"clear, discs, line",
         [&] {
             sys_clear_to_color(10, 0, 30);
             sys_circlefill(400, 300, 400, 30, 0, 80);
             sys_circlefill(400, 300, 8, 50, 255, 50);
             sys_line(0, 0, 799, 599, 255, 255, 0);
         },
         [&] {
             clear_to_color(library, bg);
             circlefill(library, 400, 300, 400, disc);
             circlefill(library, 400, 300, 8, dot);
             line(library, 0, 0, 799, 599, ink);
         }},
        {"clear, then text",
         [&] {
             sys_clear_to_color(10, 0, 30);
             sys_shadowtext_small("rest", 10, 20, 255, 255, 0);
         },
         [&] {
             clear_to_color(library, bg);
             textout_ex(library, font, "rest", 14, 12, 0, -1);
             textout_ex(library, font, "rest", 10, 8, ink, -1);
         }},
        {"clear, then polygon",
         [&] {
             sys_clear_to_color(10, 0, 30);
             sys_polygon(3, triangle, 255, 255, 0);
         },
         [&] {
             clear_to_color(library, bg);
             polygon(library, 3, triangle, ink);
         }},
        {"two clears, a disc off the buffer",
         [&] {
             sys_clear_to_color(90, 90, 90);
             sys_clear_to_color(10, 0, 30);
             sys_circlefill(-100, 700, 300, 30, 0, 80);
         },
         [&] {
             clear_to_color(library, bg);
             circlefill(library, -100, 700, 300, disc);
         }},
    };
    for (const step &s : frames) {
        clear_to_color(screen_buf, makecol(1, 2, 3));
        clear_to_color(library, makecol(1, 2, 3));
        s.ours();
        s.theirs();
        sys_complete_clear();
        EXPECT_EQ(first_difference(screen_buf, library), "") << s.name;
    }
    destroy_bitmap(screen_buf);
    screen_buf = nullptr;
    destroy_bitmap(library);
}

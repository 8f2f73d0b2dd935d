// The bookkeeping behind a frame a tick: the deadlines of the tick's clock and the tiles that a
// frame sends to the display. No display needed.
#include "platform/changed_tiles.h"
#include "platform/tick_clock.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <utility>
#include <vector>

namespace {

TEST(tick_clock, counts_the_deadlines_passed_and_keeps_them_on_one_grid) {
    tick_clock clock;
    tick_clock_start(&clock, 10, 1000); // deadlines at 1010, 1020, ...
    const struct {
        long long now;
        int due;
        long long next;
    } steps[] = {
        {1009, 0, 1010},                  // not yet
        {1010, 1, 1020},                  // on the deadline
        {1055, 4, 1060},                  // late: 1020, 1030, 1040 and 1050 at once
        {1059, 0, 1060}, {1061, 1, 1070}, // a little late: the next deadline does not move
    };
    for (const auto &step : steps) {
        EXPECT_EQ(tick_clock_due(&clock, step.now), step.due) << step.now;
        EXPECT_EQ(clock.next_ns, step.next) << step.now;
    }
}

std::set<std::pair<int, int>> marked(const changed_tiles &tiles) {
    std::set<std::pair<int, int>> set;
    for (int row = 0; row < tiles.rows; row++)
        for (int column = 0; column < tiles.columns; column++)
            if (tiles.now[(size_t)row * tiles.columns + column])
                set.insert({column, row});
    return set;
}

TEST(changed_tiles, a_rectangle_marks_the_tiles_it_touches_within_the_buffer) {
    const struct {
        int x1, y1, x2, y2;
        std::set<std::pair<int, int>> tiles;
    } cases[] = {
        {20, 20, 40, 40, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {40, 40, 20, 20, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}}, // corners in either order
        {15, 0, 16, 0, {{0, 0}, {1, 0}}},                   // a tile's last and next one's first
        {-50, -50, 3, 3, {{0, 0}}},                         // clipped
        {-50, -50, -1, 10, {}},                             // wholly outside
        {805, 600, 900, 700, {{50, 37}}},                   // the cut-off last tiles
        {810, 0, 900, 0, {}},
    };
    for (const auto &c : cases) {
        changed_tiles tiles;
        changed_tiles_resize(&tiles, 810, 605); // 51 x 38 tiles, the last ones cut off
        changed_tiles_mark(&tiles, c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(marked(tiles), c.tiles) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
}

// Every pixel the library's line sets lies in a marked tile, and little else is marked.
std::vector<std::pair<int, int>> *line_pixels = nullptr;
void note_pixel(BITMAP *, int x, int y, int) {
    line_pixels->push_back({x, y});
}

TEST(changed_tiles, a_line_marks_every_tile_its_pixels_fall_in) {
    ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
    BITMAP *bitmap = create_bitmap_ex(32, 8, 8); // passed through to note_pixel only
    const int lines[][4] = {{0, 0, 799, 599},       {799, 0, 0, 599},  {400, 300, 417, 301},
                            {400, 300, 401, 350},   {10, 590, 790, 5}, {-500, 300, 1300, 310},
                            {-900, -900, 900, 900}, {3, 3, 3, 3},      {-10, -10, -400, 900}};
    for (const auto &l : lines) {
        changed_tiles tiles;
        changed_tiles_resize(&tiles, 800, 600);
        changed_tiles_mark_line(&tiles, l[0], l[1], l[2], l[3]);
        std::vector<std::pair<int, int>> pixels;
        line_pixels = &pixels;
        do_line(bitmap, l[0], l[1], l[2], l[3], 0, note_pixel);
        std::set<std::pair<int, int>> needed;
        for (auto [x, y] : pixels)
            if (x >= 0 && y >= 0 && x < 800 && y < 600)
                needed.insert({x / CHANGED_TILE, y / CHANGED_TILE});
        const std::set<std::pair<int, int>> got = marked(tiles);
        for (const auto &tile : needed)
            EXPECT_TRUE(got.count(tile)) << l[0] << "," << l[1] << " " << l[2] << "," << l[3];
        // A piece of a tile's length is marked with its box widened by a pixel: at most the
        // tiles around those its pixels need.
        EXPECT_LE(got.size(), 3 * needed.size() + 1) << l[0] << "," << l[1];
    }
    destroy_bitmap(bitmap);
}

// The area of the rectangles, checked to cover each wanted tile once and nothing else.
void expect_cover(const changed_tiles &tiles, const std::vector<tile_rect> &rects,
                  const std::set<std::pair<int, int>> &wanted) {
    std::set<std::pair<int, int>> covered;
    for (const tile_rect &r : rects) {
        EXPECT_GE(r.x, 0);
        EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, tiles.width);
        EXPECT_LE(r.y + r.h, tiles.height);
        for (int y = r.y; y < r.y + r.h; y += CHANGED_TILE)
            for (int x = r.x; x < r.x + r.w; x += CHANGED_TILE)
                EXPECT_TRUE(covered.insert({x / CHANGED_TILE, y / CHANGED_TILE}).second)
                    << "tile covered twice";
    }
    EXPECT_EQ(covered, wanted);
}

TEST(changed_tiles, each_frame_sends_what_it_and_the_frame_before_drew_on) {
    changed_tiles tiles;
    changed_tiles_resize(&tiles, 810, 605);
    std::set<std::pair<int, int>> every;
    for (int row = 0; row < tiles.rows; row++)
        for (int column = 0; column < tiles.columns; column++)
            every.insert({column, row});
    std::vector<tile_rect> rects;

    changed_tiles_mark(&tiles, 0, 0, 1, 1);
    changed_tiles_next_frame(&tiles, &rects); // the first frame: all of it
    expect_cover(tiles, rects, every);
    EXPECT_EQ(rects.size(), 1u);

    changed_tiles_mark(&tiles, 40, 40, 40, 40); // tile (2, 2)
    changed_tiles_next_frame(&tiles, &rects);   // the frame before was everything
    expect_cover(tiles, rects, every);

    changed_tiles_mark(&tiles, 100, 0, 140, 40); // tiles (6..8, 0..2), one block
    changed_tiles_next_frame(&tiles, &rects);
    std::set<std::pair<int, int>> wanted = {{2, 2}};
    for (int column = 6; column <= 8; column++)
        for (int row = 0; row <= 2; row++)
            wanted.insert({column, row});
    expect_cover(tiles, rects, wanted);
    EXPECT_EQ(rects.size(), 2u); // the block joined row to row

    changed_tiles_next_frame(&tiles, &rects); // draws nothing: takes the block away
    wanted.erase({2, 2});
    expect_cover(tiles, rects, wanted);

    changed_tiles_next_frame(&tiles, &rects);
    EXPECT_TRUE(rects.empty());

    changed_tiles_mark_all(&tiles); // a new background
    changed_tiles_next_frame(&tiles, &rects);
    expect_cover(tiles, rects, every);
    changed_tiles_next_frame(&tiles, &rects);
    expect_cover(tiles, rects, every);
    changed_tiles_next_frame(&tiles, &rects);
    EXPECT_TRUE(rects.empty());
}

} // namespace

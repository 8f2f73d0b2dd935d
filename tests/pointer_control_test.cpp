// The window scale, the plane's rest and the ending symbol.
#include "base/state.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/pointer_control.h"
#include "interface/texts.h"
#include "lattice/hexutils.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

// The window of 800 x 600 times scale, as the start-up sets it.
void use_window_scale(double scale) {
    pixel_scale = scale;
    screen_w = (int)(800 * scale);
    screen_h = (int)(600 * scale);
    half_width = screen_w / 2;
    half_height = screen_h / 2;
    hex_radius = 160.0 * scale;
}

class PointerControl : public ::testing::Test {
  protected:
    // Whole updates need the motion history and the path's spline; no model: no completions.
    void SetUp() override {
        reset_interface_state();
        open_update_buffers();
    }
    void TearDown() override {
        close_update_buffers();
        reset_interface_state();
        rest_zone_on = quit_symbol_on = 0;
        more_stage_open = 0;
        text_size = 0;
    }
};

TEST_F(PointerControl, TwiceTheWindowMovesTwiceAsFarForThePointerAtTheSamePlace) {
    // Pointer offsets in units of the window; the current centre far away (no slow-down).
    struct {
        double offset_x, offset_y;
    } cases[] = {{0.25, 0}, {0, -0.4}, {-0.2, 0.3}, {0.05, 0}};
    for (auto c : cases) {
        double velocity[2][2];
        for (int k = 0; k < 2; k++) {
            reset_interface_state();
            use_window_scale(k + 1.0);
            fake_mouse_x = half_width + (int)(c.offset_x * screen_w);
            fake_mouse_y = half_height + (int)(c.offset_y * screen_h);
            int px, py;
            double fx, fy;
            dynamics_update_mouse(&px, &py, &velocity[k][0], &velocity[k][1], &fx, &fy,
                                  half_width + 10000, half_height);
        }
        EXPECT_NEAR(velocity[1][0], 2 * velocity[0][0], 1e-9) << c.offset_x << "," << c.offset_y;
        EXPECT_NEAR(velocity[1][1], 2 * velocity[0][1], 1e-9) << c.offset_x << "," << c.offset_y;
    }
}

TEST_F(PointerControl, TheFishEyeScalesWithTheWindow) {
    // Lattice points near and far (the far ones in the fish-eye's floor) land twice as far from
    // the centre, to the pixel, and the four-at-a-time path agrees with the one-point one.
    std::vector<int> xs, ys;
    for (int column = -12; column <= 12; column += 3)
        for (int row = -9; row <= 9; row += 2) {
            int x1, y1, x2, y2;
            use_window_scale(1.0);
            hex_pts(column, row, &x1, &y1);
            use_window_scale(2.0);
            hex_pts(column, row, &x2, &y2);
            EXPECT_NEAR(x2 - half_width, 2 * (x1 - 400), 2) << column << "," << row;
            EXPECT_NEAR(y2 - half_height, 2 * (y1 - 300), 2) << column << "," << row;
            xs.push_back((int)(column * 320.0) + half_width);
            ys.push_back((int)(row * 277.0) + half_height);
        }
    std::vector<int> one_x = xs, one_y = ys;
    for (size_t i = 0; i < one_x.size(); i++)
        distort(&one_x[i], &one_y[i]);
    distort_points(xs.data(), ys.data(), (int)xs.size());
    EXPECT_EQ(xs, one_x);
    EXPECT_EQ(ys, one_y);
}

TEST_F(PointerControl, ThePlaneRestsOutsideTheWindowAndOnTheTextsWithTheRestZone) {
    struct {
        int inside, rest_zone, x, y;
        bool rests;
    } cases[] = {
        {1, 0, 700, 300, false}, // far right: the plane moves
        {0, 0, 700, 300, true},  // the same place, but the pointer has left the window
        {1, 0, 200, 14, false},  // on the sentence's row without the rest zone
        {1, 1, 200, 14, true},   // with it
        {1, 1, 200, 150, false}, // with it, away from the texts
    };
    for (auto c : cases) {
        reset_interface_state();
        rest_zone_on = c.rest_zone;
        update_now = 1;
        hex_update(); // a first frame places the texts
        fake_pointer_inside = c.inside;
        fake_mouse_x = c.x;
        fake_mouse_y = c.y;
        double x0, y0, x1, y1, ddx, ddy;
        dynamics_get_state(&x0, &y0, &ddx, &ddy);
        fake_sys_calls.clear();
        for (int i = 0; i < 20; i++) {
            update_now = 1;
            hex_update();
        }
        dynamics_get_state(&x1, &y1, &ddx, &ddy);
        bool still = x1 == x0 && y1 == y0;
        EXPECT_EQ(still, c.rests) << c.inside << c.rest_zone << " " << c.x << "," << c.y;
        // The pause mark: two bars at the cursor in every frame drawn while it rests (a frame
        // that would show the same is held).
        const size_t frames = fake_sys_calls_of(draw_kind::swap).size();
        EXPECT_GE(frames, 1u);
        EXPECT_EQ(fake_sys_calls_of(draw_kind::polygon).size(), c.rests ? 2 * frames : 0u);
        // And the word by the cursor, over a plane dimmed: the backdrop disc darker.
        size_t words = 0;
        for (const draw_call &text : fake_sys_calls_of(draw_kind::text))
            words += text.text == "resting";
        EXPECT_EQ(words, c.rests ? frames : 0u);
        const draw_call disc = fake_sys_calls_of(draw_kind::circle).front();
        EXPECT_EQ(disc.b < 80, c.rests) << disc.b;
    }
}

TEST_F(PointerControl, TheEndingStandsInTheMoreStageOnlyWhenAskedFor) {
    const int up_left = 6;
    for (int on : {0, 1}) {
        reset_interface_state();
        quit_symbol_on = on;
        select_state = MORE_GROUP;
        EXPECT_STREQ(shown_label(MORE_GROUP, MORE_MOVE - 1), on ? more_label : "");
        // The way back stays empty either way.
        EXPECT_STREQ(shown_label(MORE_GROUP, way_back_move(MORE_GROUP) - 1), "");
        const int step_down_x = 0, step_down_y = 2, step_up_left_x = -2, step_up_left_y = -1;
        state_changed(step_down_x, step_down_y);
        EXPECT_EQ(more_stage_open, on);
        EXPECT_STREQ(shown_label(0, up_left - 1), on ? quit_label : "WVLMN");
        state_changed(step_up_left_x, step_up_left_y);
        EXPECT_EQ(pointer_ending_chosen(), on);
        EXPECT_EQ(select_state, on ? 0 : 6);
        EXPECT_STREQ(edit_get_word_buf(), "");
    }
}

} // namespace

namespace {

// With a text size the sentence is wrapped at spaces within the window's margins; the fake's
// font is 8 pixels a character, so at 16 pixels high a line holds (800 - 2 * 10) / 16 = 48.
TEST_F(PointerControl, TheSentenceWrapsWithinTheWindowAtATextSize) {
    text_size = 16;
    std::string expected;
    for (int i = 0; i < 20; i++) { // as many lines as the band holds: none left out
        const char *word = i % 3 ? "ABCDE" : "XYZ";
        edit_add_string(word);
        edit_space();
    }
    fake_sys_calls.clear();
    draw_sentence();
    std::vector<draw_call> lines = fake_sys_calls_of(draw_kind::text);
    ASSERT_GE(lines.size(), 3u);
    std::string joined;
    int last_y = -1000;
    for (const draw_call &line : lines) {
        EXPECT_LE(line.text.size(), 48u) << line.text;
        EXPECT_EQ(line.x1, 10);
        EXPECT_EQ(line.x2, 16);          // the height asked for
        EXPECT_GE(line.y1, last_y + 16); // one under the other
        last_y = line.y1;
        joined += (joined.empty() ? "" : " ") + line.text;
    }
    // Nothing lost or doubled: the lines are the sentence's words in order.
    std::string sentence = edit_get_sentence_buf();
    sentence.erase(0, sentence.find_first_not_of(' '));
    sentence.erase(sentence.find_last_not_of(' ') + 1);
    EXPECT_EQ(joined, sentence);
}

} // namespace

namespace {

// At a text size a line end of the sentence starts a new line.
TEST_F(PointerControl, AtATextSizeALineEndStartsANewLine) {
    text_size = 16;
    edit_add_string("Hi,");
    edit_enter();
    edit_add_string("Bob");
    edit_space();
    fake_sys_calls.clear();
    draw_sentence();
    std::vector<draw_call> lines = fake_sys_calls_of(draw_kind::text);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Hi,");
    EXPECT_EQ(lines[1].text, "Bob");
    EXPECT_GE(lines[1].y1, lines[0].y1 + 16);
}

} // namespace

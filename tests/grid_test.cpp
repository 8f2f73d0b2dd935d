#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/pointer_control.h"
#include "interface/take_word.h"
#include "lattice/hexutils.h"
#include "motion/dynamics.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Grid : public ::testing::Test {
  protected:
    void SetUp() override { reset_interface_state(); }
    // Texts drawn by the pass, in drawing order.
    std::vector<draw_call> labels() { return fake_sys_calls_of(draw_kind::text); }
};

TEST_F(Grid, FirstStageLabelsStandOnTheSixNeighbours) {
    draw_hex_grid(255, 255, 0);
    auto texts = labels();
    const char *expected[6] = {"AEIOU", "GRTY_", "FHSJZ", "PDCBK", "QX <-", "WVLMN"};
    ASSERT_EQ(texts.size(), 6u);
    for (int k = 0; k < 6; k++) {
        int x, y;
        neighbour(1, 0, k, &x, &y);
        EXPECT_EQ(texts[k].text, expected[k]);
        EXPECT_EQ(texts[k].x1, x);
        EXPECT_EQ(texts[k].y1, y);
        EXPECT_EQ(texts[k].r + texts[k].g + texts[k].b, 3 * 255);
    }
}

TEST_F(Grid, SecondStageDrawsTheGroupAndSkipsEmptyLabels) {
    select_state = 1;
    draw_hex_grid(255, 255, 0);
    std::vector<std::string> texts;
    for (auto &call : labels())
        texts.push_back(call.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"E", "O", "U", "I", "A"}));
}

TEST_F(Grid, OutlinesAndStartingHexagon) {
    draw_hex_grid(255, 255, 0);
    // Scan of columns -6..5 and rows -4..3: columns -6, -3, 0, 3 draw four segments per row.
    auto lines = fake_sys_calls_of(draw_kind::line);
    EXPECT_EQ(lines.size(), 4u * 8u * 4u);
    for (auto &line : lines)
        EXPECT_TRUE(line.r == 255 && line.g == 255 && line.b == 0);
    // The screen centre lies on the corner shared by (1,0), (-1,1), (-1,-1): (1,0) is nearest.
    EXPECT_EQ(cur_hex_x, 1);
    EXPECT_EQ(cur_hex_y, 0);
    EXPECT_EQ(cur_pos_x, 538);
    EXPECT_EQ(cur_pos_y, 300);
    EXPECT_EQ(select_state, 0);
}

TEST_F(Grid, CornerRepulsionPushesTowardsTheCurrentCentre) {
    draw_hex_grid(255, 255, 0);
    double x, y, ddx, ddy;
    dynamics_get_state(&x, &y, &ddx, &ddy);
    // The corner at the screen centre dominates: the plane is pushed left, so the cursor moves
    // right, away from the corner and towards (1, 0).
    EXPECT_LT(ddx, -1000.0);
}

TEST_F(Grid, CrossingUpChoosesTheGroupAndLabelsFollowAFrameLater) {
    // Put the hexagon above (1, -2), drawn 277 px above (1, 0), at the screen centre.
    mx = -138;
    my = 277;
    draw_hex_grid(255, 255, 0);
    EXPECT_EQ(cur_hex_x, 1);
    EXPECT_EQ(cur_hex_y, -2);
    EXPECT_EQ(old_hex_x, 1);
    EXPECT_EQ(old_hex_y, 0);
    EXPECT_EQ(select_state, 1);
    EXPECT_EQ(labels()[0].text, "AEIOU"); // this frame still shows the old labels

    fake_sys_reset();
    draw_hex_grid(255, 255, 0);
    auto texts = labels();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0].text, "E");
    int x, y;
    neighbour(1, -2, 0, &x, &y);
    EXPECT_EQ(texts[0].x1, x);
    EXPECT_EQ(texts[0].y1, y);
}

struct move_case {
    int group; // select_state before the move (0: none)
    int code;  // direction code of the move
    const char *word_before;
    int state_after;
    const char *word_after;
    const char *sentence_after;
};

// Unit steps from an even row for each code 1..6.
const int step_even[7][2] = {{0, 0}, {0, -2}, {1, -1}, {1, 1}, {0, 2}, {-2, 1}, {-2, -1}};

TEST_F(Grid, SelectionStateMachine) {
    const move_case cases[] = {
        {0, 1, "", 1, "", ""},       // first move up chooses the vowels
        {0, 6, "", 6, "", ""},       //
        {1, 4, "", 0, "", ""},       // straight back writes nothing
        {2, 6, "HI", 0, "", " HI "}, // group 2, up-left: space
        {5, 5, "AB", 0, "A", ""},    // group 5, down-left: backspace
        {5, 2, "AB", 0, "AB", ""},   // group 5, up-right, down-right, down: nothing
        {5, 3, "AB", 0, "AB", ""},   //
        {5, 4, "AB", 0, "AB", ""},   //
        {4, 2, "", 0, "P", ""},      // group 4, up-right: P
        {1, 1, "H", 0, "HE", ""},    //
        {6, 5, "", 0, "M", ""},      //
    };
    for (const move_case &c : cases) {
        edit_init();
        edit_add_string(c.word_before);
        select_state = c.group;
        state_changed(step_even[c.code][0], step_even[c.code][1]);
        EXPECT_EQ(select_state, c.state_after) << c.group << "/" << c.code;
        EXPECT_STREQ(edit_get_word_buf(), c.word_after) << c.group << "/" << c.code;
        EXPECT_STREQ(edit_get_sentence_buf(), c.sentence_after) << c.group << "/" << c.code;
    }
}

TEST_F(Grid, LayoutHoldsEveryLetterOnceAndEightEmptyLabels) {
    std::string seen;
    int empty = 0;
    for (int g = 0; g < 6; g++) {
        EXPECT_EQ(letter_names[g][(g + 3) % 6][0], '\0') << "way back of group " << g;
        for (int d = 0; d < 6; d++) {
            if (letter_names[g][d][0] == '\0')
                empty++;
            else
                seen += letter_names[g][d][0];
        }
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, "<ABCDEFGHIJKLMNOPQRSTUVWXYZ_");
    EXPECT_EQ(empty, 8);
}

TEST_F(Grid, ZeroStatePreviewStandsInsideTheGroupHexagon) {
    draw_zero_state(0);
    auto texts = labels();
    ASSERT_EQ(texts.size(), 5u); // group 0's way back is empty
    int hx, hy;
    neighbour(1, 0, 0, &hx, &hy);
    for (auto &t : texts) {
        EXPECT_EQ(t.r, 200);
        EXPECT_LT(std::abs(t.x1 - hx) + std::abs(t.y1 - hy), 200);
    }
}

} // namespace

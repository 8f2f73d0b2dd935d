// The frame held while nothing it shows changes: whole updates with the default model and the
// program's defaults (the word stage of five, no pull), seen through the recording double.
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/pointer_control.h"
#include "interface/word_stage.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

int updates_seen = 0;
std::vector<tick_record> records;
void count_update(const tick_record *tick) {
    updates_seen++;
    records.push_back(*tick);
}

class FrameHold : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        model = ptrie_read(HEX_BUILD_DIR "/newmodel.mc");
        ASSERT_NE(model, nullptr) << ptrie_read_error();
        ptrie_normalize(model);
    }
    static void TearDownTestSuite() {
        prune_sub_tree(model);
        model = nullptr;
    }
    void SetUp() override {
        reset_interface_state();
        lmodel_root = model;
        letter_probs = letter_storage;
        open_update_buffers();
        word_stage_size = 5;
        probability_forces_on = 0;
        pull_strength = 0.0;
        static const interface_hooks hooks = {nullptr, count_update};
        hex_set_hooks(&hooks);
        updates_seen = 0;
        records.clear();
        std::srand(1);
    }
    void TearDown() override {
        hex_set_hooks(nullptr);
        draw_every_tick = 0;
        plmodel_release_completions(word_table);
        word_table = nullptr;
        lmodel_root = nullptr;
        close_update_buffers();
        reset_interface_state();
    }

    // One update; returns whether it drew and showed a frame.
    static bool tick() {
        fake_sys_calls.clear();
        update_now = 1;
        hex_update();
        const size_t swaps = fake_sys_calls_of(draw_kind::swap).size();
        return swaps == 1 && fake_sys_calls.size() > 1;
    }
    // The frames drawn in count updates.
    static int frames_in(int count) {
        int frames = 0;
        for (int i = 0; i < count; i++)
            frames += tick();
        return frames;
    }
    // The plane at rest with the pointer off the window, settled: the marks gone.
    static void settle_off_window() {
        fake_pointer_inside = 0;
        frames_in(300);
    }

    static ptrie_node *model;
    double letter_storage[27] = {};
};
ptrie_node *FrameHold::model = nullptr;

// The lines (the grid's, the predicted paths', the marks') and the texts a frame draws: not the
// trail's dots, which catch up with the updates held, nor the rest mark.
std::vector<draw_call> lines_and_texts(void) {
    std::vector<draw_call> calls;
    for (const draw_call &call : fake_sys_calls)
        if (call.kind == draw_kind::line || call.kind == draw_kind::text ||
            call.kind == draw_kind::text_small)
            calls.push_back(call);
    return calls;
}

// Whether the completions were sampled since seed was set: the generator moved on.
bool sampled_since(unsigned seed) {
    const int next = std::rand();
    std::srand(seed);
    return next != std::rand();
}

TEST_F(FrameHold, AtRestNothingIsDrawnNorSampledAndTheUpdatesGoOn) {
    settle_off_window();
    hex_draw_next_frame();
    ASSERT_TRUE(tick());
    std::vector<draw_call> before = lines_and_texts();
    // The word the rest shows by the cursor goes with the rest.
    std::erase_if(before, [](const draw_call &call) { return call.text == "resting"; });
    const hashtable *table = word_table;
    std::srand(77);
    updates_seen = 0;
    EXPECT_EQ(frames_in(200), 0);
    EXPECT_TRUE(fake_sys_calls.empty());
    EXPECT_EQ(updates_seen, 200); // the session log still gets its row every update
    EXPECT_EQ(word_table, table); // the completions of the last frame, kept
    EXPECT_FALSE(sampled_since(77));
    // A frame drawn with the plane and the word where they were, here for the rest mark that
    // goes, shows the same paths and texts.
    fake_mouse_x = 400;
    fake_mouse_y = 300;
    fake_pointer_inside = 1;
    ASSERT_TRUE(tick());
    ASSERT_TRUE(prediction_held);
    const std::vector<draw_call> after = lines_and_texts();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); i++) {
        EXPECT_EQ(after[i].kind, before[i].kind) << i;
        EXPECT_EQ(after[i].x1, before[i].x1) << i;
        EXPECT_EQ(after[i].y1, before[i].y1) << i;
        EXPECT_EQ(after[i].x2, before[i].x2) << i;
        EXPECT_EQ(after[i].y2, before[i].y2) << i;
        EXPECT_EQ(after[i].text, before[i].text) << i;
    }
}

// Each change of what the frame shows draws one frame, and the frame after it is held again.
TEST_F(FrameHold, EachChangeOnScreenDrawsOneFrame) {
    const struct {
        const char *what;
        std::function<void()> change;
    } changes[] = {
        {"a letter", [] { edit_add_string("T"); }},
        {"a space", [] { edit_space(); }},
        {"a backspace", [] { edit_backspace(); }},
        {"a group chosen", [] { select_state = 2; }},
        {"the group left", [] { select_state = 0; }},
        {"the word stage", [] { word_stage_enter(WORD_STAGE_MOVE); }},
        {"the stage closed", [] { word_stage_close(); }},
        {"the pointer back over the window", [] { fake_pointer_inside = 1; }},
        {"the pointer off it", [] { fake_pointer_inside = 0; }},
    };
    settle_off_window();
    // Over the window the pointer sits at the centre, in the dead zone.
    fake_mouse_x = 400;
    fake_mouse_y = 300;
    for (const auto &c : changes) {
        frames_in(300); // the marks and any creep of the plane settle
        ASSERT_FALSE(tick()) << "held before " << c.what;
        c.change();
        EXPECT_TRUE(tick()) << c.what;
        EXPECT_FALSE(tick()) << "held after " << c.what;
    }
}

// In the dead zone the corner forces can keep the plane creeping by fractions of a pixel: a frame
// is drawn only when it has moved a whole one.
TEST_F(FrameHold, ThePlaneCreepingInTheDeadZoneDrawsAFrameAPixel) {
    fake_mouse_x = 480; // a short run, then the pointer back at the centre
    fake_mouse_y = 300;
    frames_in(100);
    fake_mouse_x = 400;
    frames_in(300);
    int frames = 0, moves = 0, last_x = mx, last_y = my;
    for (int i = 0; i < 1000; i++) {
        frames += tick();
        moves += mx != last_x || my != last_y;
        last_x = mx;
        last_y = my;
    }
    EXPECT_EQ(frames, moves);
    EXPECT_LT(frames, 50);
}

// Slowly, so that no hexagon is crossed and the word stays one the model knows.
TEST_F(FrameHold, WhileThePlaneMovesEveryUpdateDrawsAndSamples) {
    fake_mouse_x = 460;
    fake_mouse_y = 300;
    for (int i = 0; i < 30; i++) {
        std::srand(5);
        ASSERT_TRUE(tick()) << i;
        EXPECT_TRUE(sampled_since(5)) << i;
    }
    EXPECT_STREQ(edit_get_word_buf(), "");
}

TEST_F(FrameHold, DrawEveryTickDrawsAndSamplesAtRestToo) {
    draw_every_tick = 1;
    settle_off_window();
    for (int i = 0; i < 30; i++) {
        std::srand(5);
        ASSERT_TRUE(tick()) << i;
        EXPECT_TRUE(sampled_since(5)) << i;
    }
}

// At --frame-rate HZ a moving plane gets HZ frames a second, and a tick between two frames
// decides nothing, so the writing is the frames': the plane sent across the hexagons writes what
// it writes with a frame every tick.
TEST_F(FrameHold, AFrameRateDrawsThatManyFramesASecondAndTheSameSymbols) {
    std::vector<std::string> written_at_every_tick;
    for (int rate : {FRAME_RATE_MAX, 60, 50, 30}) {
        TearDown();
        SetUp();
        frame_rate = rate;
        fake_mouse_x = 620; // well out of the dead zone: crossings every few hundred updates
        fake_mouse_y = 330;
        const int updates = 1000;
        const int frames = frames_in(updates);
        EXPECT_NEAR(frames, updates * rate / 100, 1) << rate << " Hz";
        std::vector<std::string> written;
        for (const tick_record &r : records)
            if (r.symbol && *r.symbol)
                written.push_back(r.symbol);
        if (rate == FRAME_RATE_MAX) {
            written_at_every_tick = written;
            ASSERT_GE(written.size(), 2u) << "the test's run writes something";
        } else {
            EXPECT_EQ(written, written_at_every_tick) << rate << " Hz";
        }
        // The first change after the plane stood still is drawn at once.
        settle_off_window();
        edit_add_string("T");
        EXPECT_TRUE(tick()) << rate << " Hz";
    }
}

// A held update decides nothing: its record writes no symbol and crosses no hexagon.
TEST_F(FrameHold, AHeldUpdateRecordsNoCrossing) {
    settle_off_window();
    records.clear();
    hexagon_crossed = 1;
    symbol_written = "E";
    ASSERT_FALSE(tick());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FALSE(records[0].crossed);
    EXPECT_STREQ(records[0].symbol, "");
}

} // namespace

// The frame's texts and labels at the sizes that follow the window: at three windows and two text
// sizes, in the stages whose labels are longest and with every text on screen, no text covers
// another (boxes from the recording double's draw calls), each stays within the window, and the
// rest zone leaves the way to every neighbour free; with the cursor in its hexagon's middle and
// off it, upwards and downwards, as the plane slides.
#include "base/state.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/pointer_control.h"
#include "interface/texts.h"
#include "lattice/hexutils.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

const char phrase[] = "the copy task shows this phrase of several words above the sentence";

void draw_the_phrase(void) {
    draw_phrase_line(phrase, 255, 255, 255);
}

// The plane with the cursor in hexagon (1, 0), dy pixels of the 800 x 600 layout below its
// middle (the plane dy above), the pointer at the screen centre.
void place_the_cursor(int dy) {
    mx = -(int)hex_radius;
    my = -(int)(dy * pixel_scale);
    fake_mouse_x = half_width;
    fake_mouse_y = half_height;
}

void step_setting(int, int) {}
const char *reading_of(int) {
    return "text size 200 px";
}
void say_nothing(void) {}

class TextLayout : public ::testing::Test {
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
        static const interface_hooks hooks = {draw_the_phrase, nullptr};
        hex_set_hooks(&hooks);
        more_stage_on = 1;
        rest_zone_on = 1;
        live_settings = {step_setting, reading_of};
        speak_command = say_nothing;
    }
    void TearDown() override {
        hex_set_hooks(nullptr);
        plmodel_release_completions(word_table);
        word_table = nullptr;
        lmodel_root = nullptr;
        close_update_buffers();
        live_settings = {nullptr, nullptr};
        speak_command = nullptr;
        rest_zone_on = 0;
        reset_interface_state();
    }

    // Two whole updates (the second lays out what the first drew); the texts of the last.
    static std::vector<draw_call> frame_texts(void) {
        for (int i = 0; i < 2; i++) {
            fake_sys_calls.clear();
            hex_draw_next_frame();
            update_now = 1;
            hex_update();
        }
        std::vector<draw_call> texts;
        for (const draw_call &call : fake_sys_calls)
            if ((call.kind == draw_kind::text || call.kind == draw_kind::text_small) &&
                call.right > call.left)
                texts.push_back(call);
        return texts;
    }

    static ptrie_node *model;
    double letter_storage[27] = {};
};
ptrie_node *TextLayout::model = nullptr;

bool overlap(const draw_call &a, const draw_call &b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST_F(TextLayout, NoTextCoversAnotherAndTheRestZoneBlocksNoDirection) {
    const struct {
        const char *what;
        std::function<void()> set;
        const char *must_show; // a text the frame must hold, beside the labels
    } stages[] = {
        {"the letters", [] {}, "HELLO"},
        {"a group", [] { select_state = 5; }, "HELLO"},
        {"the more stage", [] { more_stage_open = 1; }, settings_label},
        {"a setting",
         [] {
             more_stage_open = 1;
             setting_open = SETTING_TEXT_SIZE;
         },
         "text size 200 px"},
        {"at rest", [] { fake_pointer_inside = 0; }, "resting"},
    };
    const int windows[][2] = {{800, 600}, {1600, 1200}, {1920, 1080}};
    for (const auto &window : windows)
        for (bool large : {false, true})
            for (int dy : {0, -50, 50})
                for (const auto &stage : stages) {
                    reset_interface_state();
                    more_stage_on = 1;
                    hex_set_window(window[0], window[1]);
                    text_size = large ? 80 : text_size_for_window();
                    SCOPED_TRACE(std::to_string(screen_w) + "x" + std::to_string(screen_h) +
                                 " at " + std::to_string(text_size) + " px, " + stage.what +
                                 ", cursor " + std::to_string(dy) + " below the middle");
                    place_the_cursor(dy);
                    for (int i = 0; i < 12; i++) {
                        edit_add_string(i % 2 ? "WORDS" : "SENTENCE");
                        edit_space();
                    }
                    edit_add_string("HELLO");
                    stage.set();
                    const std::vector<draw_call> texts = frame_texts();
                    ASSERT_EQ(cur_hex_x, 1);
                    ASSERT_EQ(cur_hex_y, 0);
                    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const draw_call &t) {
                        return t.text == stage.must_show;
                    }));
                    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const draw_call &t) {
                        return t.text.rfind("the copy", 0) == 0; // the phrase, whole or wrapped
                    }));
                    for (size_t i = 0; i < texts.size(); i++) {
                        const draw_call &a = texts[i];
                        EXPECT_TRUE(a.left >= 0 && a.right <= screen_w && a.top >= 0 &&
                                    a.bottom <= screen_h)
                            << "'" << a.text << "' at " << a.left << "," << a.top;
                        for (size_t j = i + 1; j < texts.size(); j++)
                            EXPECT_FALSE(overlap(a, texts[j]))
                                << "'" << a.text << "' meets '" << texts[j].text << "'";
                    }
                    // From the cursor to every neighbour's middle the pointer never rests.
                    for (int k = 0; k < 6; k++) {
                        int nx, ny;
                        neighbour(cur_hex_x, cur_hex_y, k, &nx, &ny);
                        for (double t = 0.0; t <= 1.0; t += 0.02) {
                            const int x = half_width + (int)(t * (nx - half_width));
                            const int y = half_height + (int)(t * (ny - half_height));
                            EXPECT_FALSE(on_texts(x, y))
                                << "direction " << k << " at " << x << "," << y;
                        }
                    }
                }
}

} // namespace

// The settings stage of the "more" stage through the selection, with the program's side: each
// step takes effect at once, is kept in the settings file among the user's own lines, and
// reaches the update log; and the "[SPEAK]" command, which stands only with a voice.
#include "base/settings_file.h"
#include "interface/editor.h"
#include "interface/hex.h"
#include "interface/layout.h"
#include "interface/texts.h"
#include "lmodel/plmodel.h"
#include "lmodel/ptrie.h"
#include "motion/dynamics.h"
#include "motion/ringbuffer.h"
#include "motion/velocity.h"
#include "path/spline.h"
#include "program/live_settings.h"
#include "program/options.h"
#include "program/speaking.h"
#include "program/wiring.h"
#include "study/session.h"
#include "support/fake_sys.h"
#include "support/interface_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Unit steps from an even row for each code 1..6 (the signs are what the selection reads).
const int step_even[7][2] = {{0, 0}, {0, -2}, {1, -1}, {1, 1}, {0, 2}, {-2, 1}, {-2, -1}};

void move(int code) {
    state_changed(step_even[code][0], step_even[code][1]);
}

// From the letters: the group QX <-, [MORE].
void open_more() {
    int group = 0, slot = 0;
    ASSERT_TRUE(table_moves(0, SYMBOL_MORE, 0, &group, &slot));
    move(group);
    move(slot);
    ASSERT_TRUE(more_stage_open);
}

// From the letters: [MORE], [SETTINGS] and the stage of setting.
void open_setting(int setting) {
    open_more();
    ASSERT_EQ(more_command_at(MORE_SETTINGS_MOVE).kind, SYMBOL_SETTINGS);
    move(MORE_SETTINGS_MOVE);
    ASSERT_TRUE(settings_stage_open);
    for (int code = 1; code <= 6; code++)
        if (setting_at(code) == setting) {
            move(code);
            ASSERT_EQ(setting_open, setting);
            return;
        }
    FAIL() << "no move opens setting " << setting;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class LiveSettings : public ::testing::Test {
  protected:
    std::string dir, conf;
    hex_options options;

    void SetUp() override {
        char pattern[] = "/tmp/live_settings_test_XXXXXX";
        dir = mkdtemp(pattern);
        conf = dir + "/hexwrite/hex.conf";
        reset_interface_state();
        more_stage_on = 1;
        // The program's start: the options as applied.
        pointer_gain = options.speed;
        d_zone = options.dead_zone / 10.0;
        text_size = 30;
        word_stage_size = options.word_stage;
        probability_forces_on = 0;
        pull_strength = 0.0;
        live_settings_start(options, conf);
        live_settings_offer(options);
    }
    void TearDown() override {
        live_settings_finish();
        live_settings = {nullptr, nullptr};
        reset_interface_state();
        pointer_gain = 1.0;
        d_zone = 3.0;
        std::system(("rm -rf " + dir).c_str());
    }
};

// Each setting: a step up and two down (the switches turned on, off and off again), what the
// stage reads after each, the value in effect, the change for the log and the file's line.
TEST_F(LiveSettings, EachStepTakesEffectIsReadAndIsKept) {
    struct step {
        int move;
        const char *reading, *change;
        std::function<bool()> in_effect;
    };
    const struct {
        int setting;
        const char *file_line;
        std::vector<step> steps;
    } cases[] = {
        {SETTING_SPEED,
         "speed = 0.7",
         {{SETTING_RAISE_MOVE, "speed 1.4", "speed=1.4", [] { return pointer_gain == 1.4; }},
          {SETTING_LOWER_MOVE, "speed 1", "speed=1", [] { return pointer_gain == 1.0; }},
          {SETTING_LOWER_MOVE, "speed 0.7", "speed=0.7", [] { return pointer_gain == 0.7; }}}},
        {SETTING_DEAD_ZONE,
         "dead-zone = 20",
         {{SETTING_RAISE_MOVE, "dead zone 40 px", "dead_zone=40", [] { return d_zone == 4.0; }},
          {SETTING_LOWER_MOVE, "dead zone 30 px", "dead_zone=30", [] { return d_zone == 3.0; }},
          {SETTING_LOWER_MOVE, "dead zone 20 px", "dead_zone=20", [] { return d_zone == 2.0; }}}},
        {SETTING_TEXT_SIZE,
         "text-size = 24",
         {{SETTING_RAISE_MOVE, "text size 38 px", "text_size=38",
           [] { return text_size == 38 && fake_text_size_used == 38; }},
          {SETTING_LOWER_MOVE, "text size 30 px", "text_size=30", [] { return text_size == 30; }},
          {SETTING_LOWER_MOVE, "text size 24 px", "text_size=24",
           [] { return text_size == 24 && fake_text_size_used == 24; }}}},
        {SETTING_PULL,
         "pull = 0",
         {{SETTING_RAISE_MOVE, "pull on", "pull=1",
           [] { return probability_forces_on == 1 && pull_strength == 1.0; }},
          {SETTING_LOWER_MOVE, "pull off", "pull=0",
           [] { return probability_forces_on == 0 && pull_strength == 0.0; }},
          {SETTING_LOWER_MOVE, "pull off", "pull=0", [] { return probability_forces_on == 0; }}}},
        {SETTING_WORD_STAGE,
         "word-stage = 5",
         {{SETTING_LOWER_MOVE, "word stage off", "word_stage=0",
           [] { return word_stage_size == 0; }},
          {SETTING_LOWER_MOVE, "word stage off", "word_stage=0",
           [] { return word_stage_size == 0; }},
          {SETTING_RAISE_MOVE, "word stage on", "word_stage=5",
           [] { return word_stage_size == 5; }}}},
    };
    const std::string users_lines = "# my settings\nsound = yes\n\nspeed = 0.5 \r\n# later\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file_line);
        std::filesystem::create_directories(dir + "/hexwrite");
        std::ofstream(conf, std::ios::binary) << users_lines;
        open_setting(c.setting);
        for (const step &s : c.steps) {
            move(s.move);
            EXPECT_EQ(setting_open, c.setting); // the stage stays for the next step
            EXPECT_STREQ(live_settings.reading(c.setting), s.reading);
            EXPECT_TRUE(s.in_effect());
            EXPECT_STREQ(live_settings_take_change(), s.change);
            EXPECT_STREQ(live_settings_take_change(), ""); // handed to the log once
        }
        // Any other move leaves, changing nothing: the letters again.
        move(2);
        EXPECT_EQ(setting_open, SETTING_NONE);
        EXPECT_FALSE(more_stage_open || settings_stage_open);
        EXPECT_STREQ(live_settings_take_change(), "");
        // The user's lines as they were; the speed's own line (its line end kept) or one more.
        live_settings_settle();
        const std::string kept = read_file(conf);
        if (c.setting == SETTING_SPEED)
            EXPECT_EQ(kept, "# my settings\nsound = yes\n\nspeed = 0.7\r\n# later\n");
        else
            EXPECT_EQ(kept, users_lines + c.file_line + "\n");
        // And the program reads it back.
        hex_options reread;
        std::string error;
        char name[] = "hex";
        char *argv[] = {name, nullptr};
        ASSERT_TRUE(parse_options_with_settings(conf, 1, argv, &reread, &error)) << error;
        EXPECT_TRUE(reread.sound);
    }
}

// With --fixed-settings, or without a voice, the command does not stand and its move means
// nothing; with a voice "[SPEAK]" says the whole text, and the stage leaves.
TEST_F(LiveSettings, TheCommandsStandOnlyWhenTheProgramCarriesThemOut) {
    options.fixed_settings = true;
    live_settings_offer(options);
    EXPECT_EQ(more_command_at(MORE_SETTINGS_MOVE).kind, SYMBOL_NONE);
    EXPECT_EQ(more_command_at(MORE_SPEAK_MOVE).kind, SYMBOL_NONE);
    open_more();
    move(MORE_SETTINGS_MOVE);
    EXPECT_FALSE(more_stage_open || settings_stage_open);

    static std::vector<std::string> said;
    said.clear();
    speaking_use_voice([](const char *text) { said.push_back(text); }, 1);
    wire_program_to_interface(options, conf);
    edit_add_string("HELLO");
    edit_space();
    edit_add_string("THERE");
    open_more();
    EXPECT_STREQ(shown_label(select_state, MORE_SPEAK_MOVE - 1), speak_label);
    move(MORE_SPEAK_MOVE);
    EXPECT_FALSE(more_stage_open);
    EXPECT_EQ(said, (std::vector<std::string>{"HELLO THERE"}));
    EXPECT_EQ(edit_written_text(), "HELLO THERE"); // nothing written
    hex_set_hooks(nullptr);
    speaking_use_voice(nullptr, 0);
}

// A file that cannot be written: the change still takes effect and is logged, and the reason
// is said on standard error.
TEST_F(LiveSettings, AChangeTheFileCannotKeepStillTakesEffect) {
    std::ofstream(dir + "/hexwrite", std::ios::binary) << "a file where the folder would be";
    open_setting(SETTING_SPEED);
    testing::internal::CaptureStderr();
    move(SETTING_RAISE_MOVE);
    live_settings_settle();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(pointer_gain, 1.4);
    EXPECT_STREQ(live_settings_take_change(), "speed=1.4");
    EXPECT_NE(said.find("the setting is not kept: " + conf), std::string::npos) << said;
}

// Whole updates with the program's hooks: the update after a change logs it in its row's last
// column, once.
TEST_F(LiveSettings, TheUpdateAfterAChangeLogsIt) {
    ptrie_node *model = ptrie_read(HEX_BUILD_DIR "/newmodel.mc");
    ASSERT_NE(model, nullptr) << ptrie_read_error();
    ptrie_normalize(model);
    double letter_storage[27] = {};
    lmodel_root = model;
    letter_probs = letter_storage;
    open_update_buffers();
    fake_sys_recording = false;
    session_settings study;
    study.log_file = dir + "/log.csv";
    std::string error;
    ASSERT_TRUE(session_open(&study, &error)) << error;
    wire_program_to_interface(options, conf);
    auto update = [] {
        update_now = 1;
        hex_update();
    };
    update();
    open_setting(SETTING_DEAD_ZONE);
    move(SETTING_LOWER_MOVE);
    update();
    update();
    session_close(nullptr);
    std::vector<std::string> rows;
    std::istringstream log(read_file(study.log_file));
    for (std::string line; std::getline(log, line);)
        if (line[0] != '#')
            rows.push_back(line);
    ASSERT_EQ(rows.size(), 4u); // the columns and three updates
    EXPECT_EQ(rows[0].substr(rows[0].rfind(',')), ",setting");
    EXPECT_EQ(rows[1].back(), ',');
    EXPECT_EQ(rows[2].substr(rows[2].rfind(',')), ",dead_zone=20");
    EXPECT_EQ(rows[3].back(), ',');

    hex_set_hooks(nullptr);
    plmodel_release_completions(word_table);
    word_table = nullptr;
    lmodel_root = nullptr;
    close_update_buffers();
    prune_sub_tree(model);
}

} // namespace

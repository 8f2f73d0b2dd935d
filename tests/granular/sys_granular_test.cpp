// The sound mode's Allegro layer, with the library started headless: no display, and the null
// digital driver, on which a stream asks for its first buffers and then never again.
#include "granular/grain_engine.h"
#include "granular/grain_mixer.h"
#include "granular/sonification.h"
#include "granular/sys_granular.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

class headless_allegro : public ::testing::Environment {
  public:
    void SetUp() override {
        ASSERT_EQ(install_allegro(SYSTEM_NONE, &errno, atexit), 0);
        ASSERT_EQ(install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr), 0);
    }
};
const auto *environment = ::testing::AddGlobalTestEnvironment(new headless_allegro);

TEST(sys_granular, LoadsSampleDataAndLengthOrReportsAMissingFile) {
    int len = 0;
    EXPECT_EQ(sys_load_sample("no such sample.wav", &len), nullptr);
    EXPECT_EQ(len, -1);

    std::string click = std::string(HEX_BUILD_DIR) + "/click.wav";
    const uint16_t *data = static_cast<const uint16_t *>(sys_load_sample(click.c_str(), &len));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(len, 5512);
    EXPECT_EQ(data[0], 0x8000); // unsigned in memory: silence
    EXPECT_EQ(data[100], 0x8000 + 30000);
}

TEST(sys_granular, NullDriverIsNoUsableDevice) {
    EXPECT_EQ(sys_sound_usable(), 0);
}

int time_calls = 0, end_after = 0, end_requested = 0;
double weigh(grain_source *source) {
    return weigh_by_click_prob(source, 0.5);
}
void count_and_maybe_end(int) {
    if (++time_calls == end_after)
        end_requested = 1;
}
int ended(void) {
    return end_requested;
}

TEST(sys_granular, StreamLoopFillsAheadInChunksUntilEnded) {
    ASSERT_EQ(configure_sonification(weigh, count_and_maybe_end), 1);
    static std::vector<uint16_t> wave(5512, 0x8000);
    add_click_source(wave.data(), 5512, "click");
    add_silent_source(wave.data(), 5512, "silent");

    sys_granular_connect(fill_buffer, set_buffer_length);
    end_requested = 1; // already ended: the stream starts and stops, nothing is filled
    time_calls = 0;
    play_grain_audio(1024, 22050, 16, 1, ended);
    EXPECT_EQ(time_calls, 0);
    EXPECT_EQ(buffer_length, 64);

    end_requested = 0;
    end_after = 32; // the end of the first staging fill: 2048 bytes in chunks of 64
    play_grain_audio(1024, 22050, 16, 1, ended);
    EXPECT_EQ(time_calls, 32);
    end_requested = 0;
}

} // namespace

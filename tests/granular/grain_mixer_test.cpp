/*
 * Checks how the mixers turn grains into output bytes, by placing grains in slots by hand and
 * comparing the filled buffer with values worked out from the gain law. fill_buffer works in
 * chunks of buffer_length: each chunk runs the time function once and the distribution function
 * for each source, then mixes the slots and advances their grains. The fixture leaves the source
 * list empty, so trials spend random draws but start nothing unless a test adds a source with
 * weight. Samples are distances from 0x8000, and at unit gain one adds its distance divided by 16.
 */
#include "engine_fixture.h"
#include "granular/grain_engine.h"
#include "granular/grain_mixer.h"
#include "scripted_rand.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

int time_calls, distribution_calls;
void count_time(int chunk_bytes) {
    ++time_calls;
    EXPECT_EQ(chunk_bytes, buffer_length);
}
double count_distribution(grain_source *source) {
    ++distribution_calls;
    return get_probability(source);
}

// 16-bit mono, 10 slots, grains of 1000 frames with a flat envelope and no fades, chunks of 64
// bytes (32 frames); no source in the list, so no trial starts a grain.
class grain_mixer_test : public engine_test {
  protected:
    // The base has to run first, as it would otherwise clear the format and the functions
    // registered here. The counters outlive a test, so they start again at zero.
    void SetUp() override {
        engine_test::SetUp();
        time_calls = distribution_calls = 0;
        set_format(22050, 16, 1);
        register_distribution_function(count_distribution);
        register_time_function(count_time);
        set_max_grains(10);
        set_grain_length(1000);
        set_envelope(0, 0.0);
        ASSERT_EQ(initialize_engine(), 1);
        set_buffer_length(64);
    }

    // Starts a grain by hand in a slot, at unit gain.
    grain *place(int slot, std::vector<uint16_t> &wave, int offset, int step = 65536) {
        // The slot is overwritten whatever it held. The source points into wave, which therefore
        // has to outlive the calls that mix the grain. A step of 65536 is own speed, and the
        // nonzero offset marks the slot as taken.
        grain *g = &grains[slot];
        *g = grain{offset, source_over(wave.data(), static_cast<int>(wave.size())), 0, step, 64,
                   256};
        return g;
    }

    static std::vector<uint16_t> words_of(const std::vector<unsigned char> &bytes) {
        std::vector<uint16_t> units(bytes.size() / 2);
        for (size_t i = 0; i < units.size(); ++i)
            units[i] = static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        return units;
    }
};

TEST_F(grain_mixer_test, RefusesToFillBeforeInitialisation) {
    initialized = 0;
    std::vector<unsigned char> buffer(64, 0x11);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(fill_buffer(buffer.data(), 64), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Attempt to fill buffer while unitialized!\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // where the text goes
    EXPECT_EQ(buffer, std::vector<unsigned char>(64, 0x11));
    EXPECT_EQ(time_calls, 0);
}

TEST_F(grain_mixer_test, UnsupportedFormatWritesAndCallsNothing) {
    // With a source in the list, a distribution call would show if the update ran despite the
    // format.
    add_source(source_over(nullptr, 4000));
    set_format(22050, 16, 3);
    std::vector<unsigned char> buffer(128, 0x11);
    EXPECT_EQ(fill_buffer(buffer.data(), 128), 1);
    EXPECT_EQ(buffer, std::vector<unsigned char>(128, 0x11));
    EXPECT_EQ(time_calls + distribution_calls + rand_calls(), 0);
}

TEST_F(grain_mixer_test, SilentChunksInEveryFormat) {
    const struct { int bits, channels; } formats[] = {{16, 1}, {16, 2}, {8, 1}, {8, 2}};
    for (const auto &f : formats) {
        set_format(22050, f.bits, f.channels);
        std::vector<unsigned char> buffer(128, 0x11);
        ASSERT_EQ(fill_buffer(buffer.data(), 128), 1);
        std::vector<unsigned char> silence(128, 0x80);
        if (f.bits == 16)
            for (size_t i = 0; i < silence.size(); i += 2)
                silence[i] = 0x00; // 0x8000, little-endian
        EXPECT_EQ(buffer, silence) << f.bits << " bits, " << f.channels << " channels";
    }
}

TEST_F(grain_mixer_test, EachChunkRunsTheUpdateOnceAndTheDistributionPerSource) {
    add_source(source_over(nullptr, 4000));
    add_source(source_over(nullptr, 4000));
    std::vector<unsigned char> buffer(3 * 64);
    fill_buffer(buffer.data(), 3 * 64);
    EXPECT_EQ(time_calls, 3);
    EXPECT_EQ(distribution_calls, 6);
}

TEST_F(grain_mixer_test, LastPartialChunkIsMixedWholeButOnlyLengthBytesAreWritten) {
    std::vector<uint16_t> wave(4000, 0xFFFF);
    place(0, wave, 100);
    std::vector<unsigned char> buffer(128, 0x11);
    fill_buffer(buffer.data(), 100);
    // 100 bytes are one chunk of 64 and 36 bytes of a second, so the update runs twice. The grain
    // moves by 32 + 32 = 64 frames although just 50 samples reach the buffer.
    EXPECT_EQ(time_calls, 2);
    std::vector<uint16_t> units = words_of(buffer);
    EXPECT_EQ(std::vector<uint16_t>(units.begin(), units.begin() + 50),
              std::vector<uint16_t>(50, 0x8000 + 2047));
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin() + 100, buffer.end()),
              std::vector<unsigned char>(28, 0x11));
    EXPECT_EQ(grains[0].elapsed, 64); // the partial chunk advanced the grain by a whole chunk
}

TEST_F(grain_mixer_test, FullScaleGrainsAddUpAndWrapWithoutClipping) {
    std::vector<uint16_t> wave(4000, 0xFFFF);
    const struct {
        int grains;
        uint32_t word;
    } cases[] = {
        {1, 0x87FF87FF}, // 2047 each
        {2, 0x8FFE8FFE}, // 4094
        // 34799 wraps: the low sample is 0x07EF and its carry lifts the high one to 0x07F0.
        {17, 0x07F007EF},
    };
    for (const auto &c : cases) {
        // Setting the slot count makes a new, empty table, so the grains of the previous case do
        // not sound in this one.
        set_max_grains(17);
        for (int slot = 0; slot < c.grains; ++slot)
            place(slot, wave, 100);
        std::vector<uint32_t> words(16);
        fill_buffer(words.data(), 64);
        EXPECT_EQ(words, std::vector<uint32_t>(16, c.word)) << c.grains << " grains";
    }
}

// The mixer reads units in pairs, so at half speed a pair is repeated whole, giving 2, 3, 2, 3 and
// not 2, 2, 3, 3.
TEST_F(grain_mixer_test, HalfSpeedPlaysEachWordTwice) {
    std::vector<uint16_t> wave(4000, 0x8000);
    for (int unit = 0; unit < 40; ++unit)
        wave[unit] = static_cast<uint16_t>(0x8000 + 16 * unit); // adds unit (16 >> 4) at unit gain
    place(0, wave, 2, 32768); // word 1 onwards: units 2, 3, 4, 5, ...
    std::vector<uint16_t> out(32);
    fill_buffer(out.data(), 64);
    std::vector<int> played;
    for (int i = 0; i < 10; ++i)
        played.push_back(out[i] - 0x8000);
    EXPECT_EQ(played, (std::vector<int>{2, 3, 2, 3, 4, 5, 4, 5, 6, 7}));
    // Half the units consumed: the read position moved 16 units in 32 frames.
    EXPECT_EQ(grains[0].offset + grains[0].elapsed, 2 + 16);
}

TEST_F(grain_mixer_test, OwnSpeedFollowsTheGainLawThroughFadesAndPartialAmplitude) {
    set_envelope(0, 0.05); // fades of 50 frames
    std::vector<uint16_t> wave(4000);
    uint32_t state = 99;
    for (uint16_t &unit : wave) {
        state = state * 1664525u + 1013904223u;
        unit = static_cast<uint16_t>(state >> 16);
    }
    grain *g = place(0, wave, 301);
    // Frame 30 lies inside the fade of 50, so the first 20 output frames still rise and the other
    // 12 have the full envelope. One chunk thus covers both parts.
    g->elapsed = 30; // read position 331: the word starting at unit 330
    g->amplitude = 200;
    std::vector<uint16_t> out(32);
    fill_buffer(out.data(), 64);
    for (int i = 0; i < 32; ++i) {
        int64_t product = int64_t(wave[300 + 30 + i] - 0x8000) * grain_envelope[30 + i] * 200;
        // The shift rounds downwards and not towards zero: a product of -1 gives -1, where a
        // division would give 0. Samples below 0x8000 depend on this.
        int expected = static_cast<int>(product >> 20) + 0x8000;
        ASSERT_EQ(out[i], expected) << "frame " << i;
    }
}

TEST_F(grain_mixer_test, GrainPlaysWholeChunksAndFreesItsSlotAfterTheThirtySecond) {
    std::vector<uint16_t> wave(4000, 0x9000);
    place(0, wave, 100);
    std::vector<uint16_t> out(32);
    // After 31 chunks 992 of the 1000 frames are played and the slot is still taken. The next
    // chunk ends at 1024, past the length, so the offset goes to 0, the mark of a free slot, while
    // elapsed keeps its value.
    for (int chunk = 1; chunk <= 31; ++chunk) {
        fill_buffer(out.data(), 64);
        ASSERT_EQ(grains[0].offset, 100) << chunk;
        ASSERT_EQ(grains[0].elapsed, 32 * chunk);
    }
    fill_buffer(out.data(), 64);
    EXPECT_EQ(grains[0].offset, 0);
    EXPECT_EQ(grains[0].elapsed, 1024);
    // Frames 1000 .. 1023 of the last chunk fall in the envelope's silent half.
    EXPECT_EQ(out[7], 0x8000 + 256);
    EXPECT_EQ(out[8], 0x8000);
}

TEST_F(grain_mixer_test, SixteenBitMixersTryEverySlotOnceEightBitStartsEveryOne) {
    // No source in the list: a call of new_grain draws the slot and the source, and stops.
    script_rand({});
    script_rand_repeat(32767, 10); // every trial fails
    std::vector<unsigned char> buffer(64);
    fill_buffer(buffer.data(), 64);
    EXPECT_EQ(rand_calls(), 10);

    // The trial compares r / 32767.0 with 4000 / 22050 = 0.181405...: 5944 passes, 5945 fails.
    set_max_grains(1);
    // With one slot, a failed trial costs one draw and a passed one three: the trial, the slot and
    // the source.
    script_rand({5944});
    fill_buffer(buffer.data(), 64);
    EXPECT_EQ(rand_calls(), 3);
    script_rand({5945});
    fill_buffer(buffer.data(), 64);
    EXPECT_EQ(rand_calls(), 1);
    new_grain_probability = 5000 / 32767.0; // a draw equal to the probability fails
    script_rand({5000});
    fill_buffer(buffer.data(), 64);
    EXPECT_EQ(rand_calls(), 1);
    script_rand({4999});
    fill_buffer(buffer.data(), 64);
    EXPECT_EQ(rand_calls(), 3);

    // The 8-bit mixer makes no trial: ten slots times the two draws of new_grain give 20.
    set_max_grains(10);
    set_format(22050, 8, 1);
    script_rand({});
    fill_buffer(buffer.data(), 64);
    EXPECT_EQ(rand_calls(), 20);
}

TEST_F(grain_mixer_test, GrainStartedByALaterSlotSoundsInTheSameChunk) {
    std::vector<uint16_t> wave(4000, 0xFFFF);
    grain_source *source = source_over(wave.data(), 4000);
    set_distribution(source, 100, 0, pdf_fixed);
    // A sole source of weight 1.0 keeps that share after normalising, so the third scripted draw,
    // 0, is sure to choose it.
    set_probability(source, 1.0);
    add_source(source);
    set_amplitude_modulation(0);
    // Slot 0's trial passes and starts a grain in slot 3; slot 3 then mixes it from frame 0.
    script_rand({0, 3, 0});
    script_rand_repeat(32767, 9);
    std::vector<uint16_t> out(32);
    fill_buffer(out.data(), 64);
    EXPECT_EQ(grains[3].offset, 100);
    EXPECT_EQ(out[0], 0x8000 + 2047);
}

TEST_F(grain_mixer_test, StereoSplitsByPanWithGainsSummingToTwo) {
    set_format(22050, 16, 2);
    std::vector<uint16_t> wave(4000, 0xFFFF);
    place(0, wave, 100); // pan 64: gains 0.5 and 1.5
    std::vector<uint16_t> out(32);
    fill_buffer(out.data(), 64);
    // Panning works on the sample already scaled to 2047: half of it is 1023.5 and one and a half
    // times it 3070.5, both cut down. Panning the raw 32767 first would give 3071 in the second
    // channel.
    for (int frame = 0; frame < 16; ++frame) {
        ASSERT_EQ(out[2 * frame], 0x8000 + 1023);
        ASSERT_EQ(out[2 * frame + 1], 0x8000 + 3070);
    }
    EXPECT_EQ(grains[0].elapsed, 16); // 16 frames per chunk
}

TEST_F(grain_mixer_test, EightBitMixerWritesEveryOutputTwiceFillingTheChunk) {
    set_format(22050, 8, 1);
    std::vector<unsigned char> bytes(8000, 0x80);
    for (int i = 0; i < 40; ++i)
        bytes[i] = static_cast<unsigned char>(0x80 + 16 * (i % 8)); // adds i % 8 at unit gain
    std::vector<uint16_t> wave = words_of(bytes);
    place(0, wave, 2); // word 1: bytes 4, 5, 6, ...
    std::vector<unsigned char> out(64 + 4, 0x11);
    fill_buffer(out.data(), 64);
    for (int k = 0; k < 32; ++k) {
        int expected = 0x80 + (4 + k) % 8;
        ASSERT_EQ(out[2 * k], expected) << k;
        ASSERT_EQ(out[2 * k + 1], expected) << k;
    }
    EXPECT_EQ(out[64], 0x11);
    // The read position is offset + elapsed. Elapsed counts the 32 mixed values while the position
    // moves by 16 units, so the offset has gone from 2 to -14 to keep the sum right. An offset can
    // therefore be negative while its grain plays.
    EXPECT_EQ(grains[0].elapsed, 32);
    EXPECT_EQ(grains[0].offset + grains[0].elapsed, 2 + 16); // 32 bytes: 16 units
}

TEST_F(grain_mixer_test, InterpolatingMixerSlidesWithinEachWord) {
    std::vector<uint16_t> wave(4000, 0x8000);
    wave[2] = 0x8000 + 16 * 10, wave[3] = 0x8000 + 16 * 20; // word 1: 10, 20
    wave[4] = 0x8000 + 16 * 40, wave[5] = 0x8000 + 16 * 50; // word 2: 40, 50
    place(0, wave, 2);
    script_rand({});
    script_rand_repeat(32767, 10);
    std::vector<uint16_t> out(32);
    // At own speed f is 0 and then one half within each word: 10 * 65535 >> 16 is 9, and (10 *
    // 32767 + 20 * 32768) >> 16 is 14.
    fill_buffer_16_mono_interpolated(out.data());
    std::vector<int> played;
    for (int i = 0; i < 4; ++i)
        played.push_back(out[i] - 0x8000);
    EXPECT_EQ(played, (std::vector<int>{9, 14, 39, 44})); // (a (65535 - f) + b f) >> 16
    // The slot that already plays has its trial too, so all ten slots draw once.
    EXPECT_EQ(rand_calls(), 10);
}

} // namespace

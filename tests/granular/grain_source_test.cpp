/*
 * Checks how a source turns its settings into a grain: draw_grain takes pitch, pan and position
 * from the source's distributions, in that order, and writes the step, pan, amplitude and offset.
 * The setters store parameters for later draws, and resample_wave swaps in a shorter wave. One
 * rule decides the offsets: the drawn position is truncated, a negative one is brought up by the
 * length, and the result is reduced modulo half the length less the margin passed to draw_grain.
 * None of this needs an initialised engine.
 */
#include "engine_fixture.h"
#include "granular/grain_source.h"
#include "scripted_rand.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using grain_source_test = engine_test;

TEST_F(grain_source_test, NewSourceHasNoWeightAndGrainsAtOwnSpeedWithPan64) {
    std::vector<uint16_t> wave(4000, 0x8000);
    grain_source *source = keep(create_source(3, wave.data(), 4000, pdf_fixed, 0.0, 0.25));
    EXPECT_EQ(get_id(source), 3);
    EXPECT_EQ(get_wave_ptr(source), wave.data());
    EXPECT_EQ(get_source_length(source), 4000);
    EXPECT_EQ(get_probability(source), 0.0);
    EXPECT_EQ(get_extended_properties(source), nullptr);
    EXPECT_EQ(get_extended_type(source), 0);

    grain g{};
    // The weight is still zero, so under modulation the grain gets an amplitude of 0. Fixed
    // distributions take no rand value, which is why no draw is counted.
    draw_grain(source, &g, 500);
    EXPECT_EQ(g.source, source);
    EXPECT_EQ(g.step, 65536);
    EXPECT_EQ(g.pan, 64);
    EXPECT_EQ(g.amplitude, 0);
    EXPECT_EQ(g.elapsed, 0);
    EXPECT_EQ(g.offset, 1000); // 0.25 x 4000, below (4000 >> 1) - 500
    EXPECT_EQ(rand_calls(), 0);
}

TEST_F(grain_source_test, UniformSourceWrapsNegativeDrawsOnceAndReducesByHalfLessMargin) {
    grain_source *source = keep(create_uniform_source(1, nullptr, 1000));
    EXPECT_EQ(source->position_pdf->types[0], pdf_uniform);
    EXPECT_EQ(source->position_pdf->centres[0], 0.0);
    EXPECT_EQ(source->position_pdf->widths[0], 1000.0);

    // A draw is (r / 32767 - 0.5) * 1000, truncated towards zero: 8192 gives -249.99, so -249,
    // then 751, and 751 mod 400 is 351. An offset of 0 cannot be told from a free slot.
    const struct {
        int r, offset;
    } cases[] = {
        {0, 100},     // -500 + 1000 = 500, mod (500 - 100)
        {32767, 100}, // +500
        {8192, 351},  // -249 + 1000 = 751
        {16383, 0},   // truncates to 0: a free slot
        {24575, 249}, // 249
    };
    for (const auto &c : cases) {
        script_rand({c.r});
        grain g{};
        draw_grain(source, &g, 100);
        EXPECT_EQ(g.offset, c.offset) << "r " << c.r;
    }
}

TEST_F(grain_source_test, ClickLikeSourceStartsEveryGrainAtTheSamePlace) {
    // With a width of zero the gaussian adds no spread: 0.001 * 50000 = 50 is the start each time.
    grain_source *source = keep(create_source(0, nullptr, 50000, pdf_gaussian, 0.0, 0.001));
    EXPECT_EQ(source->centre, 50);
    EXPECT_EQ(source->width, 0);
    for (int i = 0; i < 3; ++i) {
        grain g{};
        draw_grain(source, &g, 1000);
        EXPECT_EQ(g.offset, 50);
    }
}

TEST_F(grain_source_test, StartsBelowMinusTheLengthAreBroughtIntoRange) {
    grain_source *source = source_over(nullptr, 1000);
    // Adding the length once is not enough below -1000: -2500 has to become 500 and then 100. In
    // the same way -1001 becomes 999, and 999 mod 400 is 199.
    const struct {
        double position;
        int offset;
    } cases[] = {{-500, 100}, {-1001, 199}, {-2500, 100}, {-2000, 0}, {-1e6 - 3, 197}};
    for (const auto &c : cases) {
        set_pdf_single(source->position_pdf, pdf_fixed, c.position, 0.0);
        grain g{};
        draw_grain(source, &g, 100);
        EXPECT_EQ(g.offset, c.offset) << c.position;
    }
    // A step of 7 shares no factor with 1000 or 400, so the sweep meets many different remainders.
    for (int position = -5000; position <= 5000; position += 7) {
        set_pdf_single(source->position_pdf, pdf_fixed, position, 0.0);
        grain g{};
        draw_grain(source, &g, 100);
        ASSERT_GE(g.offset, 0) << position;
        ASSERT_LT(g.offset, 400) << position;
    }
}

TEST_F(grain_source_test, PositionSettersRecordTheirParameters) {
    grain_source *source = source_over(nullptr, 100);
    set_distribution(source, -30, 20, pdf_gaussian);
    EXPECT_DOUBLE_EQ(source->norm_centre, -0.3);
    EXPECT_DOUBLE_EQ(source->norm_width, 0.2);
    EXPECT_EQ(source->centre, -30); // the remainder keeps the dividend's sign
    EXPECT_EQ(source->position_pdf->centres[0], -30.0);

    set_distribution(source, 250, 10, pdf_uniform);
    EXPECT_EQ(source->centre, 50);
    EXPECT_DOUBLE_EQ(source->norm_centre, 2.5); // taken before the reduction

    // Moving a source keeps the distribution type set earlier.
    set_position(source, 40, 5);
    EXPECT_EQ(source->position_type, pdf_uniform);

    set_distribution(source, 10, 10, pdf_gaussian_upper);
    set_position_normalized(source, 0.4, 0.9); // units of length, truncated
    EXPECT_EQ(source->centre, 0);
    EXPECT_EQ(source->width, 0);
    EXPECT_EQ(source->position_pdf->types[0], pdf_gaussian_upper);

    // The fractions are multiplied by the length of 100: 1.25 gives 125, which is reduced modulo
    // 100 to 25.
    set_distribution_normalized(source, 1.25, 0.5, pdf_uniform);
    EXPECT_EQ(source->centre, 25);
    EXPECT_EQ(source->width, 50);
    EXPECT_DOUBLE_EQ(source->norm_centre, 1.25);
}

TEST_F(grain_source_test, SpeedPanAndAmplitudeAreClampedAndScaled) {
    // The step has a floor of 1024, which is 1/64 of own speed. Pan has a floor of 0, but 3.0 *
    // 128 = 384 is kept as it is. The amplitude is the probability times 256.
    const struct {
        double pitch, pan, probability;
        int step, pan_units, amplitude;
    } cases[] = {
        {0.01, -0.2, 0.5, 1024, 0, 128},
        {0.0, 3.0, 1.0, 1024, 384, 256},
        {-1.0, 1.0, 0.0, 1024, 128, 0},
        {2.0, 0.5, 0.25, 131072, 64, 64},
    };
    grain_source *source = source_over(nullptr, 4000);
    for (const auto &c : cases) {
        set_pitch_distribution(source, c.pitch, 0.0, pdf_fixed);
        set_pan_distribution(source, c.pan, 0.0, pdf_fixed);
        set_probability(source, c.probability);
        grain g{};
        draw_grain(source, &g, 1000);
        EXPECT_EQ(g.step, c.step) << c.pitch;
        EXPECT_EQ(g.pan, c.pan_units) << c.pan;
        EXPECT_EQ(g.amplitude, c.amplitude) << c.probability;
    }
}

TEST_F(grain_source_test, DrawsComeInTheOrderPitchPanPosition) {
    grain_source *source = source_over(nullptr, 4000);
    set_pitch_distribution(source, 1.0, 1.0, pdf_uniform);
    set_pan_distribution(source, 0.5, 1.0, pdf_uniform);
    set_distribution(source, 1000, 1000, pdf_uniform);
    // The extremes tell the three draws apart: the first gives a pitch of 1.0 + 0.5, the second a
    // pan of 0.5 - 0.5, the third a position of 1000 + 500, which the modulus of 1900 leaves
    // whole.
    script_rand({32767, 0, 32767});
    grain g{};
    draw_grain(source, &g, 100);
    EXPECT_EQ(g.step, 98304); // 1.5
    EXPECT_EQ(g.pan, 0);      // 0.0
    EXPECT_EQ(g.offset, 1500 % 1900);
}

TEST_F(grain_source_test, ResampleAveragesBlocksTowardsZeroAndKeepsTheOldBlock) {
    unsigned char bytes[] = {0x00, 0x80, 0x00, 0x81};
    grain_source *source = source_over(bytes, 4);
    testing::internal::CaptureStderr();
    resample_wave(source, 1);
    resample_wave(source, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(get_wave_ptr(source), bytes);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    resample_wave(source, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Resampling 2\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // where the text goes
    const unsigned char *resampled = static_cast<const unsigned char *>(get_wave_ptr(source));
    // Samples are averaged as distances from 0x8000: 0 and 256 give 128, stored as 0x8080. The
    // length counts bytes here, so 4 becomes 2. The source now points to a new block, and the
    // caller's array is unchanged.
    EXPECT_EQ(get_source_length(source), 2);
    EXPECT_EQ(resampled[0], 0x80);
    EXPECT_EQ(resampled[1], 0x80);
    EXPECT_EQ(bytes[3], 0x81);

    // Samples 0x7FFF and 0x8000 average to -1 / 2, which truncates to 0; the fifth sample has
    // no whole block, so the last byte stays zero.
    unsigned char odd[] = {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x90, 0x00, 0x90, 0x34, 0x12};
    grain_source *other = source_over(odd, 10);
    testing::internal::CaptureStderr();
    resample_wave(other, 2);
    testing::internal::GetCapturedStderr();
    const unsigned char *out = static_cast<const unsigned char *>(get_wave_ptr(other));
    EXPECT_EQ(get_source_length(other), 5);
    EXPECT_EQ(std::vector<int>(out, out + 5), (std::vector<int>{0x00, 0x80, 0x00, 0x90, 0x00}));
}

} // namespace

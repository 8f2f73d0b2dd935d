/*
 * Checks the engine's setup, envelope table, source list and grain starting by calling its
 * functions and reading its module state directly. Tests that need a running engine give a format
 * and a distribution function first, then initialise, and add their sources after that, because an
 * earlier add is ignored. Scripted rand values make the slot and the source of a new grain, and
 * the number of draws it uses, exact.
 */
#include "engine_fixture.h"
#include "granular/grain_engine.h"
#include "scripted_rand.h"

#include <vector>

namespace {

using grain_engine_test = engine_test;

// Gives ids 0 and 1 the weights 2 and 6. They sum to 8, so the shares after normalising are
// exactly 0.25 and 0.75 and can be compared without a tolerance.
double weight_by_id(grain_source *source) {
    double weight = get_id(source) == 0 ? 2.0 : 6.0;
    set_probability(source, weight);
    return weight;
}

double keep_weight(grain_source *source) {
    return get_probability(source);
}

// A failed ASSERT returns from this helper only; the calling test would carry on with an engine
// that is not initialised.
void configure_and_initialize(void) {
    set_format(22050, 16, 1);
    register_distribution_function(keep_weight);
    ASSERT_EQ(initialize_engine(), 1);
}

TEST_F(grain_engine_test, InitialisationNeedsACompleteFormatAndADistributionFunction) {
    const struct {
        int rate, bits, channels;
        bool distribution;
    } incomplete[] = {
        {22050, 16, 1, false}, {22050, 24, 1, true}, {22050, 16, 0, true}, {0, 8, 1, true}};
    for (const auto &c : incomplete) {
        set_format(c.rate, c.bits, c.channels);
        register_distribution_function(c.distribution ? keep_weight : nullptr);
        EXPECT_EQ(initialize_engine(), 0);
        EXPECT_EQ(initialized, 0);
    }
    set_format(22050, 8, 2);
    register_distribution_function(keep_weight);
    EXPECT_EQ(initialize_engine(), 1);
    EXPECT_EQ(initialized, 1);
}

TEST_F(grain_engine_test, FlatEnvelopeFadesInAndOutOverTheAttack) {
    set_grain_length(1000);
    set_envelope(0, 0.05);
    // The attack is 0.05 of 1000, so each fade spans 50 entries, and entry i of the fade-in holds
    // 256 * i / 50 cut to a whole number: 49 gives 250.88, hence 250. Entries 1000 to 1999 are
    // silent, for a grain whose last chunk runs past its length.
    const struct {
        int index, gain;
    } entries[] = {{0, 0},     {1, 5},     {25, 128}, {49, 250}, {50, 256}, {500, 256},
                   {950, 256}, {951, 250}, {999, 5},  {1000, 0}, {1999, 0}};
    for (const auto &e : entries)
        EXPECT_EQ(grain_envelope[e.index], e.gain) << e.index;
}

TEST_F(grain_engine_test, EnvelopeShapes) {
    set_grain_length(1000);
    // The expected values follow 256 * e^(-d / 250) at d entries from the middle: 250 away gives
    // 94.18, 500 away 34.6.
    set_envelope(1, 0.0); // exponential peak, no fades
    EXPECT_EQ(grain_envelope[500], 256);
    EXPECT_EQ(grain_envelope[250], 94);
    EXPECT_EQ(grain_envelope[750], 94);
    EXPECT_EQ(grain_envelope[0], 34);
    EXPECT_EQ(grain_envelope[999], 34);

    set_envelope(0, 0.0);
    EXPECT_EQ(std::vector<int>(grain_envelope, grain_envelope + 1000), std::vector<int>(1000, 256));

    set_envelope(0, 1.0); // the fade-in wins: one rising ramp
    EXPECT_EQ(grain_envelope[500], 128);
    EXPECT_EQ(grain_envelope[999], 255);

    set_envelope(2, 0.05);
    EXPECT_EQ(std::vector<int>(grain_envelope, grain_envelope + 2000), std::vector<int>(2000, 0));
}

TEST_F(grain_engine_test, GrainProbabilityIsDensityOverRate) {
    set_format(22050, 16, 1);
    EXPECT_EQ(new_grain_probability, 0.18140589569160998);
    // The format stays as it was, so the change of density alone has to refresh the probability:
    // 2205 / 22050.
    set_grain_density(2205);
    EXPECT_EQ(new_grain_probability, 0.1);
}

TEST_F(grain_engine_test, SourceListKeepsOneFreeEntryAndIgnoresAddsBeforeInitialisation) {
    std::vector<grain_source *> made(128);
    for (auto &source : made)
        source = source_over(nullptr, 4000);
    add_source(made[0]);
    EXPECT_EQ(n_sources, 0);

    configure_and_initialize();
    // 127 sources leave one of the 128 entries free. The next add would use it up, so the list
    // doubles to 256 and the entry after the last source stays null.
    for (int i = 0; i < 127; ++i)
        add_source(made[i]);
    EXPECT_EQ(max_sources, 128);
    add_source(made[127]);
    EXPECT_EQ(max_sources, 256);
    ASSERT_EQ(n_sources, 128);
    for (int i = 0; i < 128; ++i)
        ASSERT_EQ(sources[i], made[i]);
    EXPECT_EQ(sources[128], nullptr);

    ASSERT_EQ(initialize_engine(), 1); // a second initialisation empties the list
    EXPECT_EQ(n_sources, 0);
}

TEST_F(grain_engine_test, SourceIsTheFirstWhoseRunningWeightExceedsTheDraw) {
    configure_and_initialize();
    grain_source *first = source_over(nullptr, 4000), *second = source_over(nullptr, 4000);
    add_source(first);
    add_source(second);
    // A draw equal to the running weight passes on to the next source, so 16384 goes to the
    // second. 32767 gives 1.0, which the total of 1.0 does not exceed, so nothing is chosen.
    set_probability(first, 16384 / 32767.0);
    set_probability(second, 1.0 - 16384 / 32767.0);
    const struct {
        int r;
        grain_source *chosen;
    } cases[] = {{16383, first}, {16384, second}, {32767, nullptr}, {0, first}};
    for (const auto &c : cases) {
        script_rand({c.r});
        EXPECT_EQ(new_grain_source(), c.chosen) << c.r;
    }
    set_probability(first, 0.0);
    set_probability(second, 0.0);
    script_rand({0});
    EXPECT_EQ(new_grain_source(), nullptr);
}

TEST_F(grain_engine_test, NewGrainTriesOneRandomSlotOnly) {
    set_max_grains(4);
    set_grain_length(1000);
    configure_and_initialize();
    grain_source *source = source_over(nullptr, 4000);
    set_distribution(source, 300, 0, pdf_fixed);
    set_probability(source, 0.5);
    add_source(source);

    grains[2].offset = 9; // busy
    script_rand({6});     // slot 6 mod 4 = 2
    new_grain();
    EXPECT_EQ(rand_calls(), 1); // neither source nor position drawn
    for (int slot : {0, 1, 3})
        EXPECT_EQ(grains[slot].offset, 0);

    // 5 mod 4 is slot 1, and the draw of 0 lies below the source's weight of 0.5. The fixed
    // position needs no draw, and the amplitude is 0.5 * 256.
    script_rand({5, 0}); // slot 1, then the source
    new_grain();
    EXPECT_EQ(grains[1].offset, 300);
    EXPECT_EQ(grains[1].amplitude, 128); // follows the weight under modulation

    set_amplitude_modulation(0);
    script_rand({3, 0});
    new_grain();
    EXPECT_EQ(grains[3].amplitude, 256);

    set_max_grains(6); // once initialised: a new, empty table
    EXPECT_EQ(std::vector<int>({grains[1].offset, grains[3].offset, grains[5].offset}),
              std::vector<int>({0, 0, 0}));
}

int time_calls = 0, last_chunk_bytes = 0;
void count_time(int chunk_bytes) {
    ++time_calls;
    last_chunk_bytes = chunk_bytes;
}

TEST_F(grain_engine_test, UpdateRunsTheTimeFunctionThenNormalisesTheReturnedWeights) {
    set_format(22050, 16, 1);
    register_distribution_function(weight_by_id);
    register_time_function(count_time);
    ASSERT_EQ(initialize_engine(), 1);
    grain_source *a = keep(create_source(0, nullptr, 4000, pdf_fixed, 0.0, 0.0));
    grain_source *b = keep(create_source(1, nullptr, 4000, pdf_fixed, 0.0, 0.0));
    add_source(a);
    add_source(b);
    // Cleared after the setup, so that only the call made by update_pdf counts.
    time_calls = 0;

    update_pdf();
    EXPECT_EQ(time_calls, 1);
    EXPECT_EQ(last_chunk_bytes, buffer_length);
    EXPECT_EQ(get_probability(a), 0.25);
    EXPECT_EQ(get_probability(b), 0.75);

    set_normalize(0);
    update_pdf();
    EXPECT_EQ(get_probability(a), 2.0);
    EXPECT_EQ(get_probability(b), 6.0);
}

} // namespace

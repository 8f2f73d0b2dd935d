/*
 * Drives the grain engine through its sonification setup with two callbacks that count their
 * calls: one weighs a source by the global click_prob_now, the other stands in for the interface
 * step. Tests register click and silent sources, then either call update_pdf and read the stored
 * probabilities, or fill buffers and look at the grain slots. A changed click_prob_now takes
 * effect only when the engine next asks for the weights, so it is set before the update or fill.
 */
#include "engine_fixture.h"
#include "granular/grain_engine.h"
#include "granular/grain_mixer.h"
#include "granular/sonification.h"
#include "scripted_rand.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

double click_prob_now = 0.5;
int time_calls, distribution_calls;

// Runs once per source in each update, so the count is updates times sources.
double weigh(grain_source *source) {
    ++distribution_calls;
    return weigh_by_click_prob(source, click_prob_now);
}
void step_interface(int) {
    ++time_calls;
}

class sonification_test : public engine_test {
  protected:
    void SetUp() override {
        engine_test::SetUp();
        // The counters are globals and would otherwise carry over from the test before.
        time_calls = distribution_calls = 0;
        click_prob_now = 0.5;
        ASSERT_EQ(configure_sonification(weigh, step_interface), 1);
    }
    // 0x8000 is the middle of the unsigned 16-bit range, hence silence. 5512 samples last about a
    // quarter of a second at 22050 Hz.
    std::vector<uint16_t> click = std::vector<uint16_t>(5512, 0x8000);
    std::vector<uint16_t> silent = std::vector<uint16_t>(5512, 0x8000);
};

TEST_F(sonification_test, ConfiguresTheEngineForTheSoundMode) {
    EXPECT_EQ(initialized, 1);
    EXPECT_EQ(sample_rate, 22050);
    EXPECT_EQ(n_bits, 16);
    EXPECT_EQ(n_channels, 1);
    EXPECT_EQ(max_grains, 10);
    EXPECT_EQ(grain_length, 1000);
    // Frame 49 of a 50-frame linear fade to 256 is 256 * 49 / 50 = 250.88, cut to 250.
    EXPECT_EQ(grain_envelope[49], 250); // flat, fades of 50 frames
    EXPECT_EQ(grain_envelope[500], 256);
    EXPECT_EQ(modulation, 0);
    EXPECT_EQ(grain_density, 4000);
    EXPECT_EQ(normalize, 1);
    EXPECT_EQ(distribution_function, weigh);
    EXPECT_EQ(time_function, step_interface);
}

TEST_F(sonification_test, SourcesWeighTheClickProbabilityAndItsComplement) {
    grain_source *c = add_click_source(click.data(), 5512, "click.wav");
    grain_source *s = add_silent_source(silent.data(), 5512, "silent.wav");
    ASSERT_EQ(n_sources, 2);
    EXPECT_EQ(sources[0], c);
    EXPECT_EQ(get_id(c), click_source_id);
    EXPECT_EQ(get_id(s), silent_source_id);
    const struct {
        double click_prob, click_weight, silent_weight;
    } cases[] = {{0.5, 0.5, 0.5}, {0.8, 0.8, 0.2}, {0.0, 0.0, 1.0}, {1.0, 1.0, 0.0}};
    for (const auto &k : cases) {
        click_prob_now = k.click_prob;
        // get_probability reads what the last update stored, so the new click probability must be
        // pushed through first.
        update_pdf();
        EXPECT_DOUBLE_EQ(get_probability(c), k.click_weight) << k.click_prob;
        EXPECT_DOUBLE_EQ(get_probability(s), k.silent_weight) << k.click_prob;
    }
}

TEST_F(sonification_test, ClickGrainsStartAtOneFixedPlaceAndSilentOnesAnywhere) {
    grain_source *c = add_click_source(click.data(), 5512, "click.wav");
    grain_source *s = add_silent_source(silent.data(), 5512, "silent.wav");
    grain g{};
    // The click position leaves no spread, so one draw is enough to check the offset. The silent
    // source draws at random, so its distribution is checked instead, with a width of the whole
    // sample.
    draw_grain(c, &g, grain_length);
    EXPECT_EQ(g.offset, 5); // trunc(0.001 x 5512)
    EXPECT_EQ(g.step, 65536);
    EXPECT_EQ(g.pan, 64);
    EXPECT_EQ(s->position_pdf->types[0], pdf_uniform);
    EXPECT_EQ(s->position_pdf->widths[0], 5512.0);
}

TEST_F(sonification_test, MissingOrShortSamplesAreLeftOutWithAMessage) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(add_click_source(nullptr, 0, "click.wav"), nullptr);
    // One frame below the limit; the 2070 frames used further down are the first accepted length.
    EXPECT_EQ(add_click_source(click.data(), 2069, "click.wav"), nullptr);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("click.wav is missing"), std::string::npos) << messages;
    EXPECT_NE(messages.find("click.wav is too short"), std::string::npos) << messages;
    EXPECT_EQ(n_sources, 0);

    // Reading the captured text ended the first capture, so the accepted case needs its own to
    // show that it prints nothing.
    testing::internal::CaptureStderr();
    EXPECT_NE(add_click_source(click.data(), 2070, "click.wav"), nullptr); // the shortest usable
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(n_sources, 1);
}

TEST_F(sonification_test, WithoutTheSilentSampleClicksStillFollowTheProbability) {
    grain_source *c = add_click_source(click.data(), 5512, "click.wav");
    testing::internal::CaptureStderr();
    EXPECT_EQ(add_silent_source(nullptr, 0, "silent.wav"), nullptr);
    testing::internal::GetCapturedStderr();
    click_prob_now = 0.3;
    update_pdf();
    // The weight stays 0.3 and is not scaled up to 1 for the only source left; otherwise a lone
    // click source would sound at the same rate for every probability.
    EXPECT_DOUBLE_EQ(get_probability(c), 0.3);
}

// Which source's grains are sounding: the sources of every active slot after every chunk.
std::vector<int> sounding_ids(int chunks) {
    // A slot counts as active when its offset is not 0. A grain of 1000 frames spans about 31
    // chunks of 32 frames, so the same grain adds its id many times.
    std::vector<int> ids;
    std::vector<uint16_t> chunk(32);
    for (int i = 0; i < chunks; ++i) {
        fill_buffer(chunk.data(), 64);
        for (int slot = 0; slot < max_grains; ++slot)
            if (grains[slot].offset != 0)
                ids.push_back(get_id(grains[slot].source));
    }
    return ids;
}

TEST_F(sonification_test, ClickProbabilityChoosesTheSourceOfEveryGrain) {
    add_click_source(click.data(), 5512, "click.wav");
    add_silent_source(silent.data(), 5512, "silent.wav");
    // The length is in bytes: 64 bytes are 32 frames of 16-bit mono, the size of the chunks that
    // sounding_ids requests.
    set_buffer_length(64);
    for (double p : {0.0, 1.0}) {
        click_prob_now = p;
        set_max_grains(10); // drops the grains of the previous probability
        std::vector<int> ids = sounding_ids(200);
        // With no ids the comparison below would hold trivially.
        ASSERT_FALSE(ids.empty());
        std::vector<int> expected(ids.size(), p == 0.0 ? silent_source_id : click_source_id);
        EXPECT_EQ(ids, expected) << "click probability " << p;
    }
}

TEST_F(sonification_test, StreamBufferOf1024FramesIsFilledIn32ChunksOfOneUpdateEach) {
    add_click_source(click.data(), 5512, "click.wav");
    add_silent_source(silent.data(), 5512, "silent.wav");
    set_buffer_length(64);
    std::vector<unsigned char> staging(2048);
    fill_buffer(staging.data(), 2048);
    // 1024 frames take 2048 bytes, and 2048 / 64 = 32 updates. Each update weighs both sources,
    // hence 64 weighings.
    EXPECT_EQ(time_calls, 32);
    EXPECT_EQ(distribution_calls, 64);
}

} // namespace

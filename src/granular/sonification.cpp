/*
 * Sets the engine up for sonification with two samples and checks what enters it.
 * configure_sonification comes first, because the add functions test a sample against the current
 * grain_length; one that passes becomes a source and is added to the engine. weigh_by_click_prob
 * then splits the weight between the two sources.
 */
#include "granular/sonification.h"

#include "granular/grain_engine.h"

#include <cstdio>

// The sound stream's chunks are 64 bytes: 32 frames of 16-bit mono.
static const int stream_chunk_frames = 32;

int configure_sonification(double (*distribution)(grain_source *source),
                           void (*time)(int chunk_bytes)) {
    register_distribution_function(distribution);
    register_time_function(time);
    set_format(22050, 16, 1);
    set_max_grains(10);
    set_grain_length(1000);
    set_envelope(0, 0.05);
    set_amplitude_modulation(0);
    return initialize_engine();
}

int sonification_sample_usable(const void *wave, int frames) {
    // With grains of 1000 the half length must exceed 1034, so 2070 frames pass and 2069 do not.
    return wave != nullptr && (frames >> 1) > grain_length + stream_chunk_frames + 2;
}

static bool usable_or_report(const void *wave, int frames, const char *name) {
    if (wave == nullptr) {
        std::fprintf(stderr, "Sample %s is missing: its grains are left out\n", name);
        return false;
    }
    if (!sonification_sample_usable(wave, frames)) {
        std::fprintf(stderr,
                     "Sample %s is too short for grains (%d frames, at least %d needed): its "
                     "grains are left out\n",
                     name, frames, 2 * (grain_length + stream_chunk_frames + 2) + 2);
        return false;
    }
    return true;
}

grain_source *add_click_source(void *wave, int frames, const char *name) {
    if (!usable_or_report(wave, frames, name))
        return nullptr;
    // Width 0 cancels the gaussian draw and leaves the centre: 22 for 22050 frames.
    grain_source *source = create_source(click_source_id, wave, frames, pdf_gaussian, 0.0, 0.001);
    if (source != nullptr)
        add_source(source);
    return source;
}

grain_source *add_silent_source(void *wave, int frames, const char *name) {
    if (!usable_or_report(wave, frames, name)) {
        // With click_prob 0.2 the lone click source then keeps weight 0.2 rather than being scaled
        // up to 1.
        set_normalize(0);
        return nullptr;
    }
    grain_source *source = create_uniform_source(silent_source_id, wave, frames);
    if (source != nullptr)
        add_source(source);
    return source;
}

double weigh_by_click_prob(grain_source *source, double click_prob) {
    double p = get_id(source) == click_source_id ? click_prob : 1.0 - click_prob;
    set_probability(source, p);
    return p;
}

/*
 * Holds the granular engine's settings and tables in module variables and picks the source for
 * each new grain. Setters store values and rebuild or recompute what depends on them;
 * initialize_engine allocates the tables, and only then does add_source take effect. For each
 * chunk update_pdf refreshes the weights, which new_grain uses through new_grain_source to fill a
 * free slot. The mixer reads the same tables, so their sizes must follow max_grains, grain_length
 * and buffer_length.
 */
#include "granular/grain_engine.h"

#include "base/require.h"
#include "granular/random_integer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

int n_channels = 0;
int n_bits = 0;
int sample_rate = 0;
int n_sources = 0;
int initialized = 0;
grain_source **sources = nullptr;
grain *grains = nullptr;
int *grain_envelope = nullptr;
int grain_density = 4000;
int max_grains = 400;
int grain_length = 8000;
double attack = 0.2;
int envelope_type = 0;
int normalize = 1;
int modulation = 1;
int max_sources = 128;
int buffer_length = 4096;
grain_distribution_function distribution_function = nullptr;
grain_time_function time_function = nullptr;
double new_grain_probability = 0.0;
int *sum_buffer = nullptr;
void *partial_chunk = nullptr;

static const char module[] = "grain_engine";

void set_format(int rate, int bits, int channels) {
    sample_rate = rate;
    n_bits = bits;
    n_channels = channels;
    // Recomputed here because set_grain_density may have run while the rate was still 0; a density
    // of 4000 at 44100 frames per second gives about 0.091.
    new_grain_probability = static_cast<double>(grain_density) / sample_rate;
}

void register_distribution_function(grain_distribution_function function) {
    distribution_function = function;
}
void register_time_function(grain_time_function function) {
    time_function = function;
}

void set_grain_length(int frames) {
    grain_length = frames;
    create_envelope();
}

void set_envelope(int type, double fade) {
    envelope_type = type;
    attack = fade;
    create_envelope();
}

void set_grain_density(int density) {
    grain_density = density;
    new_grain_probability = static_cast<double>(density) / sample_rate;
}

void set_max_grains(int n) {
    max_grains = n;
    if (initialized)
        create_grains();
}

void set_normalize(int on) {
    normalize = on;
}
void set_amplitude_modulation(int on) {
    modulation = on;
}

void set_buffer_length(int bytes) {
    buffer_length = bytes;
    create_buffer();
}

static int envelope_gain(int i, int fade_length, int sustain_end) {
    int gain = 0;
    if (envelope_type == 0) {
        gain = 256;
    } else if (envelope_type == 1) {
        int h = grain_length / 2;
        gain = static_cast<int>(std::exp(-4.0 * std::abs(i - h) / grain_length) * 256);
    }
    // With 8000 frames and a fade of 1600, frame 800 of a flat envelope gets 256 * 800 / 1600 =
    // 128, and frame 7200 gets 128 on the way down. A fade of 0 enters neither branch, so nothing
    // divides by zero.
    if (i < fade_length)
        gain = static_cast<int>(static_cast<double>(gain) * i / fade_length);
    else if (i > sustain_end)
        gain = static_cast<int>(gain * (1.0 - static_cast<double>(i - sustain_end) / fade_length));
    return gain;
}

void create_envelope(void) {
    int fade_length = static_cast<int>(grain_length * attack);
    int sustain_end = grain_length - fade_length;
    std::free(grain_envelope);
    grain_envelope = static_cast<int *>(std::calloc(2 * grain_length, sizeof(int)));
    require(grain_envelope != nullptr, module, "grain_envelope != NULL");
    for (int i = 0; i < grain_length; ++i)
        grain_envelope[i] = envelope_gain(i, fade_length, sustain_end);
}

void create_grains(void) {
    std::free(grains);
    grains = static_cast<grain *>(std::calloc(max_grains, sizeof(grain)));
    require(grains != nullptr, module, "grains != NULL");
}

void create_sources(void) {
    std::free(sources);
    sources = static_cast<grain_source **>(std::calloc(max_sources, sizeof(grain_source *)));
    require(sources != nullptr, module, "sources != NULL");
    n_sources = 0;
}

void create_buffer(void) {
    std::free(sum_buffer);
    sum_buffer = static_cast<int *>(std::calloc(buffer_length >> 1, sizeof(int)));
    require(sum_buffer != nullptr, module, "sum_buffer != NULL");
    std::free(partial_chunk);
    partial_chunk = std::calloc(buffer_length, 1);
    require(partial_chunk != nullptr, module, "partial_chunk != NULL");
}

int initialize_engine(void) {
    bool complete = n_channels > 0 && (n_bits == 8 || n_bits == 16) && sample_rate > 0 &&
                    distribution_function != nullptr;
    if (!complete)
        return 0;
    create_envelope();
    create_grains();
    create_sources();
    create_buffer();
    initialized = 1;
    return 1;
}

void reallocate_sources(int n) {
    if (n <= max_sources)
        return;
    void *ret_ptr = std::realloc(sources, n * sizeof(grain_source *));
    require(ret_ptr != nullptr, module, "ret_ptr != NULL");
    sources = static_cast<grain_source **>(ret_ptr);
    // max_sources still holds the old count here, so just the added tail is cleared.
    std::memset(sources + max_sources, 0, (n - max_sources) * sizeof(grain_source *));
    max_sources = n;
}

void add_source(grain_source *source) {
    if (!initialized)
        return;
    // Grows while one entry is still free: adding the 128th source to 128 entries first doubles
    // them to 256.
    if (n_sources + 1 == max_sources)
        reallocate_sources(2 * (n_sources + 1));
    sources[n_sources++] = source;
}

void update_pdf(void) {
    if (time_function != nullptr)
        time_function(buffer_length);
    double total = 0.0;
    // The returned weights make the total, but the division below reads the weight stored in the
    // source, so a distribution function must also store what it returns.
    for (int i = 0; i < n_sources; ++i)
        total += distribution_function(sources[i]);
    if (normalize)
        for (int i = 0; i < n_sources; ++i)
            set_probability(sources[i], get_probability(sources[i]) / total);
}

// Walks the running sum until it passes r: with weights 0.25 and 0.75, r = 0.5 skips the first
// source and takes the second. The strict comparison keeps a source of weight 0 from being chosen,
// and weights summing to no more than r give null.
grain_source *new_grain_source(void) {
    double r = random_integer() / 32767.0;
    double running = 0.0;
    for (int i = 0; i < n_sources; ++i) {
        running += get_probability(sources[i]);
        if (running > r)
            return sources[i];
    }
    return nullptr;
}

void new_grain(void) {
    grain *slot = &grains[random_integer() % max_grains];
    // A non-zero offset marks a slot still playing; giving up instead of searching means fewer
    // grains start as the slots fill.
    if (slot->offset != 0)
        return;
    grain_source *source = new_grain_source();
    if (source == nullptr)
        return;
    draw_grain(source, slot, grain_length);
    if (!modulation)
        slot->amplitude = 256;
}

/*
 * Builds grain sources and turns their settings into grains. Each source has three one-component
 * distributions; the setters overwrite that component, and draw_grain samples all three to fill a
 * slot, so a change of setting reaches only grains started afterwards. Position settings end up in
 * position_pdf, whose centre may be negative: draw_grain does the final wrapping into the wave.
 * resample_wave replaces a source's wave and length in place.
 */
#include "granular/grain_source.h"

#include "base/require.h"

#include <cstdio>
#include <cstdlib>

grain_source *create_source(int id, void *wave_data, int length, int type, double width_norm,
                            double centre_norm) {
    // Zero-filled, so the weight stays 0 and the extended fields null until they are set.
    grain_source *source = static_cast<grain_source *>(std::calloc(1, sizeof(grain_source)));
    if (source == nullptr)
        return nullptr;
    source->id = id;
    source->wave_data = wave_data;
    source->length = length;
    source->position_pdf = create_pdf(1);
    source->pitch_pdf = create_pdf(1);
    source->pan_pdf = create_pdf(1);
    set_pdf_single(source->pitch_pdf, pdf_fixed, 1.0, 0.0);
    set_pdf_single(source->pan_pdf, pdf_fixed, 0.5, 0.0);
    // Comes last because it reads length and writes into position_pdf, both of which must already
    // be there.
    set_distribution_normalized(source, centre_norm, width_norm, type);
    return source;
}

// With length 1000 the draws span -500 to 500; draw_grain wraps the negative half, so -200 becomes
// 800.
grain_source *create_uniform_source(int id, void *wave_data, int length) {
    return create_source(id, wave_data, length, pdf_uniform, 1.0, 0.0);
}

void set_probability(grain_source *source, double p) {
    source->probability = p;
}
double get_probability(grain_source *source) {
    return source->probability;
}
int get_id(grain_source *source) {
    return source->id;
}
void *get_wave_ptr(grain_source *source) {
    return source->wave_data;
}
int get_source_length(grain_source *source) {
    return source->length;
}

void set_distribution(grain_source *source, int centre, int width, int type) {
    source->position_type = type;
    source->norm_width = static_cast<double>(width) / source->length;
    source->norm_centre = static_cast<double>(centre) / source->length;
    // Only the centre is reduced: 1500 in a wave of 1000 becomes 500, while norm_centre keeps 1.5.
    source->centre = centre % source->length;
    source->width = width;
    set_pdf_single(source->position_pdf, type, source->centre, width);
}

void set_position(grain_source *source, int centre, int width) {
    set_distribution(source, centre, width, source->position_type);
}

void set_distribution_normalized(grain_source *source, double centre_norm, double width_norm,
                                 int type) {
    source->position_type = type;
    source->norm_centre = centre_norm;
    source->norm_width = width_norm;
    source->centre = static_cast<int>(centre_norm * source->length) % source->length;
    source->width = static_cast<int>(width_norm * source->length);
    set_pdf_single(source->position_pdf, type, source->centre, source->width);
}

void set_position_normalized(grain_source *source, double centre, double width) {
    set_distribution(source, static_cast<int>(centre), static_cast<int>(width),
                     source->position_type);
}

void set_pitch_distribution(grain_source *source, double centre, double width, int type) {
    set_pdf_single(source->pitch_pdf, type, centre, width);
}

void set_pan_distribution(grain_source *source, double centre, double width, int type) {
    set_pdf_single(source->pan_pdf, type, centre, width);
}

void set_extended_properties(grain_source *source, int type, void *properties) {
    source->extended_type = type;
    source->extended_properties = properties;
}
int get_extended_type(grain_source *source) {
    return source->extended_type;
}
void *get_extended_properties(grain_source *source) {
    return source->extended_properties;
}

void draw_grain(grain_source *source, grain *grain, int margin) {
    grain->amplitude = static_cast<int>(source->probability * 256);
    grain->source = source;
    grain->elapsed = 0;
    grain->step = static_cast<int>(draw_sample(source->pitch_pdf) * 65536);
    grain->pan = static_cast<int>(draw_sample(source->pan_pdf) * 128);
    // A wide pitch distribution can draw zero or negative speeds; the floor keeps the grain moving
    // forward.
    if (grain->step < 1024)
        grain->step = 1024;
    if (grain->pan < 0)
        grain->pan = 0;

    int start = static_cast<int>(draw_sample(source->position_pdf));
    if (start < 0)
        start += source->length;
    // A draw below -length is still negative after one wrap: wrap it fully, so the grain never
    // reads before the start of the wave.
    if (start < 0) {
        // For length 1000, a draw of -2300 is -1300 after the first wrap, -300 after the remainder
        // and 700 after the last addition.
        start %= source->length;
        if (start < 0)
            start += source->length;
    }
    // Folds the start into the usable range: with length 22050 and margin 1000 the modulus is
    // 10025, so 12000 becomes 1975. Draws beyond length fold here too.
    grain->offset = start % ((source->length >> 1) - margin);
}

void resample_wave(grain_source *source, int factor) {
    if (factor <= 1)
        return;
    int new_length = source->length / factor;
    unsigned char *resampled = static_cast<unsigned char *>(std::calloc(new_length, 1));
    std::fprintf(stderr, "Resampling %d\n", factor);
    require(resampled != nullptr, "grain_source", "source->wave_data!=NULL");

    const unsigned char *old = static_cast<const unsigned char *>(source->wave_data);
    // Whole groups only: 1000 bytes by factor 3 give 166 samples, and the last 4 old bytes are
    // dropped.
    int blocks = source->length / (2 * factor);
    for (int k = 0; k < blocks; ++k) {
        const unsigned char *block = old + 2 * factor * k;
        int sum = 0;
        for (int j = 0; j < factor; ++j)
            sum += (block[2 * j] | block[2 * j + 1] << 8) - 0x8000;
        // Averaging around zero makes the division truncate towards silence: a sum of -5 over 2
        // gives -2, stored as 0x7FFE.
        int mean = sum / factor + 0x8000;
        resampled[2 * k] = static_cast<unsigned char>(mean & 0xFF);
        resampled[2 * k + 1] = static_cast<unsigned char>(mean >> 8);
    }
    source->wave_data = resampled;
    source->length = new_length;
}

// Sound material of the granular engine: a wave (not copied), a selection weight, and the three
// distributions from which each new grain draws its start position, speed and pan.
#pragma once

#include "granular/pdf.h"

struct grain_source {
    int id;             // chosen by the creator; distribution functions tell sources apart by it
    double probability; // selection weight; also the grains' gain under amplitude modulation
    // Read by the mixers as 32-bit words: two unsigned 16-bit samples (0x8000 silence, the
    // earlier one in the low half) or four unsigned 8-bit samples (0x80 silence).
    void *wave_data;
    int length;        // as given at creation; each operation states its unit
    pdf *pitch_pdf;    // playback speed, 1.0 the wave's own
    pdf *position_pdf; // start position, in units of length
    pdf *pan_pdf;      // pan; a grain's pan is the draw times 128
    // Parameters of the last position setting; only position_pdf and position_type are used later.
    double norm_width;         // fraction of length
    double norm_centre;        // fraction of length
    int centre;                // units of length
    int width;                 // units of length
    int position_type;         // shape code of position_pdf
    void *extended_properties; // the caller's; the engine never reads it
    int extended_type;         // the caller's; the engine never reads it
};

// One grain slot of the engine.
struct grain {
    // Base of the read position: the grain reads its wave at offset + elapsed, in 16-bit units.
    // 0 marks a free slot.
    int offset;
    grain_source *source;
    int elapsed;   // frames produced so far; the grain's index into the envelope
    int step;      // playback speed, 16.16 fixed point, at least 1024 (1/64 of the wave's speed)
    int pan;       // pan draw times 128, never negative
    int amplitude; // gain, 256 = unity
};

// Creation. length must not be 0 (it divides). The position is set as by
// set_distribution_normalized; pitch is fixed at 1.0 and pan at 0.5. Null when the record cannot
// be allocated.
grain_source *create_source(int id, void *wave_data, int length, int type, double width_norm,
                            double centre_norm);
// Uniform start position over the whole length, centred on 0.
grain_source *create_uniform_source(int id, void *wave_data, int length);

void set_probability(grain_source *source, double p);
double get_probability(grain_source *source);
int get_id(grain_source *source);
void *get_wave_ptr(grain_source *source);
int get_source_length(grain_source *source);

// Position distribution. The stored centre is reduced by truncating remainder (the sign follows
// the dividend).
void set_distribution(grain_source *source, int centre, int width, int type); // units of length
void set_position(grain_source *source, int centre, int width);               // keeps position_type
void set_distribution_normalized(grain_source *source, double centre_norm, double width_norm,
                                 int type); // fractions of length
// Both values in units of length, truncated (not scaled); keeps position_type.
void set_position_normalized(grain_source *source, double centre, double width);

void set_pitch_distribution(grain_source *source, double centre, double width, int type);
void set_pan_distribution(grain_source *source, double centre, double width, int type);

void set_extended_properties(grain_source *source, int type, void *properties);
int get_extended_type(grain_source *source);
void *get_extended_properties(grain_source *source);

// Fills all six fields of a grain from the source. Draws pitch, pan, then position. The start
// lies in 0 .. (length >> 1) - margin - 1 (16-bit units); (length >> 1) - margin must be
// positive. A start of 0 leaves the slot free.
void draw_grain(grain_source *source, grain *grain, int margin);

// Decimates a wave of unsigned 16-bit little-endian samples by factor (length taken in bytes):
// each sample of the new wave is the mean of factor old ones. factor <= 1 changes nothing. The
// old block stays with whoever supplied it.
void resample_wave(grain_source *source, int factor);

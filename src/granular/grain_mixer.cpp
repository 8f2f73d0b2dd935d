#include "granular/grain_mixer.h"

#include "granular/grain_engine.h"
#include "granular/random_integer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// 32-bit wrap-around product: the fixed-point law allows sums and products to wrap, and unsigned
// arithmetic makes that well defined (C++20 defines the conversion back and the arithmetic shift).
static inline int32_t wrap_mul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

static inline int gained(int sample, int envelope, int amplitude) {
    return wrap_mul(wrap_mul(sample, envelope), amplitude) >> 20;
}

// The count of random integers r in 0..32767 with r / 32767.0 < probability, so that a trial is
// one integer comparison. A not-a-number probability fails every trial, an infinite one passes.
static int trial_threshold(double probability) {
    if (!(probability > 0.0))
        return 0;
    if (probability > 1.0)
        return 32768;
    int t = static_cast<int>(std::ceil(probability * 32767.0));
    while (t > 0 && (t - 1) / 32767.0 >= probability)
        --t;
    while (t <= 32767 && t / 32767.0 < probability)
        ++t;
    return t;
}

// Waves are arrays of 16-bit units; the engine's words are pairs of them, the earlier unit in the
// low half (the units of a little-endian word).
static inline const uint16_t *word_at(const grain *g, int word) {
    return static_cast<const uint16_t *>(g->source->wave_data) + 2 * word;
}

// After a chunk: the grain ends, or its read position offset + elapsed moves on by the 16-bit
// units consumed (phase >> 15 counts two per word); elapsed has already moved by the frames, so
// offset takes the difference.
static inline void advance_grain(grain *g, int e, int phase, int frames) {
    if (e > grain_length - 4)
        g->offset = 0;
    else
        g->offset += (phase >> 15) - frames;
    g->elapsed = e;
}

// Eight outputs at a time in vector lanes (GCC and Clang vector extensions): the same law as
// gained(), lane by lane.
typedef uint16_t units_x8 __attribute__((vector_size(16)));
typedef int32_t ints_x8 __attribute__((vector_size(32)));
typedef uint32_t uints_x8 __attribute__((vector_size(32)));

// On x86-64 the run is also compiled for AVX2, chosen at load time when the processor has it.
#if defined(__x86_64__) && defined(__GNUC__)
#define MIX_RUN_TARGETS __attribute__((target_clones("avx2", "default")))
#else
#define MIX_RUN_TARGETS
#endif

// sum[i] += gained(units[i] - 0x8000, gain[i], amplitude) for i in 0 .. n - 1.
MIX_RUN_TARGETS static void mix_run(int *sum, const uint16_t *units, const int *gain, int amplitude,
                                    int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        units_x8 u;
        ints_x8 g, acc;
        std::memcpy(&u, units + i, sizeof u);
        std::memcpy(&g, gain + i, sizeof g);
        std::memcpy(&acc, sum + i, sizeof acc);
        ints_x8 centred = __builtin_convertvector(u, ints_x8) - 0x8000;
        uints_x8 product = (uints_x8)centred * (uints_x8)g * static_cast<uint32_t>(amplitude);
        acc += (ints_x8)product >> 20;
        std::memcpy(sum + i, &acc, sizeof acc);
    }
    for (; i < n; ++i)
        sum[i] += gained(units[i] - 0x8000, gain[i], amplitude);
}

static void mix_16_mono(grain *g, int n) {
    int e = g->elapsed;
    int base = (g->offset + e) >> 1;
    int amplitude = g->amplitude;
    int phase = 0;
    int *sum = sum_buffer;
    if (g->step == 65536) {
        // The wave's own speed: the words follow one another, so the units are read in a row.
        mix_run(sum, word_at(g, base), grain_envelope + e, amplitude, n);
        e += n;
        phase = (n >> 1) << 16;
    } else {
        for (int i = 0; i < n; i += 2) {
            const uint16_t *word = word_at(g, base + (phase >> 16));
            sum[i] += gained(word[0] - 0x8000, grain_envelope[e], amplitude);
            sum[i + 1] += gained(word[1] - 0x8000, grain_envelope[e + 1], amplitude);
            e += 2;
            phase += g->step;
        }
    }
    advance_grain(g, e, phase, n);
}

static void mix_16_stereo(grain *g, int n) {
    int frames = n >> 1;
    int e = g->elapsed;
    int base = (g->offset + e) >> 1;
    int amplitude = g->amplitude;
    int first_gain = g->pan, second_gain = 256 - g->pan;
    int phase = 0;
    int *sum = sum_buffer;
    for (int f = 0; f < frames; f += 2) {
        const uint16_t *word = word_at(g, base + (phase >> 16));
        for (int k = 0; k < 2; ++k) {
            int v = gained(word[k] - 0x8000, grain_envelope[e + k], amplitude);
            sum[2 * (f + k)] += wrap_mul(v, first_gain) >> 7;
            sum[2 * (f + k) + 1] += wrap_mul(v, second_gain) >> 7;
        }
        e += 2;
        phase += g->step;
    }
    advance_grain(g, e, phase, frames);
}

static void mix_8_mono(grain *g, int n) {
    int e = g->elapsed;
    int base = (g->offset + e) >> 1;
    int amplitude = g->amplitude;
    int phase = 0;
    const unsigned char *wave = static_cast<const unsigned char *>(g->source->wave_data);
    int *sum = sum_buffer;
    for (int i = 0; i < n; i += 4) {
        const unsigned char *word = wave + 4 * (base + (phase >> 16));
        for (int j = 0; j < 4; ++j)
            sum[i + j] += gained(word[j] - 0x80, grain_envelope[e + j], amplitude);
        e += 4;
        phase += g->step;
    }
    advance_grain(g, e, phase, n);
}

static void mix_16_mono_interpolated(grain *g, int n) {
    int e = g->elapsed;
    int base = (g->offset + e) >> 1;
    int amplitude = g->amplitude;
    int half_step = g->step >> 1;
    int phase = 0;
    int *sum = sum_buffer;
    for (int i = 0; i < n; ++i) {
        const uint16_t *word = word_at(g, (base + (phase >> 16)) % g->source->length);
        int a = gained(word[0] - 0x8000, grain_envelope[e], amplitude);
        int b = gained(word[1] - 0x8000, grain_envelope[e], amplitude);
        int f = phase & 0xFFFF;
        sum[i] += (a * (65535 - f) + b * f) >> 16;
        ++e;
        phase += half_step;
    }
    advance_grain(g, e, phase, n);
}

// Word k = (accumulator 2k + 1 << 16) + accumulator 2k - 0x7FFF8000, modulo 2^32, little-endian:
// two unsigned samples, a carry or borrow out of the low one changing the high one.
static void convert_16(unsigned char *out, int words) {
    const int *sum = sum_buffer;
    for (int k = 0; k < words; ++k) {
        uint32_t word = (static_cast<uint32_t>(sum[2 * k + 1]) << 16) +
                        static_cast<uint32_t>(sum[2 * k]) - 0x7FFF8000u;
        out[4 * k] = static_cast<unsigned char>(word);
        out[4 * k + 1] = static_cast<unsigned char>(word >> 8);
        out[4 * k + 2] = static_cast<unsigned char>(word >> 16);
        out[4 * k + 3] = static_cast<unsigned char>(word >> 24);
    }
}

typedef void (*grain_mix_function)(grain *g, int n);

// The 16-bit family: each slot mixes its grain, then makes one trial.
static void mix_chunk_with_trials(void *chunk, grain_mix_function mix, double probability) {
    int n = buffer_length >> 1;
    std::fill_n(sum_buffer, n, 0);
    int threshold = trial_threshold(probability);
    for (int g = 0; g < max_grains; ++g) {
        if (grains[g].offset != 0)
            mix(&grains[g], n);
        if (random_integer() < threshold)
            new_grain();
    }
    convert_16(static_cast<unsigned char *>(chunk), n >> 1);
}

void fill_buffer_16_mono(void *chunk) {
    mix_chunk_with_trials(chunk, mix_16_mono, new_grain_probability);
}

void fill_buffer_16_stereo(void *chunk) {
    mix_chunk_with_trials(chunk, mix_16_stereo, new_grain_probability);
}

void fill_buffer_16_mono_interpolated(void *chunk) {
    mix_chunk_with_trials(chunk, mix_16_mono_interpolated, 0.1);
}

void fill_buffer_8_mono(void *chunk) {
    int n = buffer_length >> 1;
    std::fill_n(sum_buffer, n, 0);
    for (int g = 0; g < max_grains; ++g) {
        if (grains[g].offset != 0)
            mix_8_mono(&grains[g], n);
        new_grain();
    }
    unsigned char *out = static_cast<unsigned char *>(chunk);
    for (int k = 0; k < n; ++k) {
        unsigned char sample = static_cast<unsigned char>(sum_buffer[k] + 0x80);
        out[2 * k] = sample;
        out[2 * k + 1] = sample;
    }
}

typedef void (*chunk_mixer)(void *chunk);

static chunk_mixer mixer_for_format(void) {
    if (n_bits == 16 && n_channels == 1)
        return fill_buffer_16_mono;
    if (n_bits == 16 && n_channels == 2)
        return fill_buffer_16_stereo;
    if (n_bits == 8)
        return fill_buffer_8_mono;
    return nullptr;
}

int fill_buffer(void *buffer, int length) {
    if (!initialized) {
        std::fputs("Attempt to fill buffer while unitialized!\n", stderr);
        return 0;
    }
    chunk_mixer mixer = mixer_for_format();
    if (mixer == nullptr)
        return 1;
    unsigned char *out = static_cast<unsigned char *>(buffer);
    for (int position = 0; position < length; position += buffer_length) {
        update_pdf();
        int remaining = length - position;
        if (remaining >= buffer_length) {
            mixer(out + position);
        } else {
            mixer(partial_chunk);
            std::memcpy(out + position, partial_chunk, remaining);
        }
    }
    return 1;
}

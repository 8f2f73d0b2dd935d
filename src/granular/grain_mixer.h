// Buffer mixing: fill_buffer cuts the caller's buffer into chunks of buffer_length bytes and, per
// chunk, runs the engine's per-chunk update and the mixer of the output format. A mixer adds the
// active grains into sum_buffer, advances them, starts new grains slot by slot, and converts the
// accumulators into unsigned samples (0x8000 or 0x80 is silence).
//
// Fixed-point law: a sample centred on 0, times the envelope entry (256 = unity), times the grain's
// amplitude (256 = unity), shifted right by 20, in 32-bit wrap-around arithmetic. A full-scale
// grain thus adds at most 1/16 of full scale. Sums are not clipped: they wrap.
//
// Limits the caller keeps: frames per chunk at most grain_length + 4; every source's wave long
// enough for its grains. Nothing is allocated while filling.
#pragma once

// Returns 0 (after printing a message) when the engine is not initialised, else 1. Formats: 16-bit
// mono, 16-bit stereo, 8-bit with any channel count (the mono mixer); any other format writes
// nothing and calls nothing. Exactly length bytes are written: a last chunk shorter than
// buffer_length is mixed whole into partial_chunk and its first bytes copied.
int fill_buffer(void *buffer, int length);

// Each mixes one chunk of buffer_length bytes. A grain always plays whole chunks and frees its
// slot at the end of the first chunk after which its elapsed frames exceed grain_length - 4.
//
// 16-bit mono: one trial per slot, starting a grain with probability new_grain_probability.
void fill_buffer_16_mono(void *chunk);
// 16-bit stereo, first channel first: the channel gains are pan / 128 and (256 - pan) / 128.
void fill_buffer_16_stereo(void *chunk);
// 8-bit mono: n = buffer_length / 2 accumulators, grains advance n frames per chunk, and every
// slot calls new_grain in every chunk. Each accumulator is written twice, to two consecutive bytes,
// so the chunk is whole: on an 8-bit stereo stream that is one frame on both channels, on a mono
// stream each output lasts two samples.
void fill_buffer_8_mono(void *chunk);
// 16-bit mono, one output per half step, interpolating within each word; trial probability 0.1.
// fill_buffer does not select it.
void fill_buffer_16_mono_interpolated(void *chunk);

// The granular engine: output format and grain parameters, the envelope table, the source list,
// the grain slots and the mixing accumulators. One engine per process, in module variables.
// Before every chunk of output a time function and a distribution function (one call per source)
// set the sources' weights; new grains take a source chosen by weight.
#pragma once

#include "granular/grain_source.h"

typedef double (*grain_distribution_function)(grain_source *source); // the source's new weight
typedef void (*grain_time_function)(int chunk_bytes);

// Configuration (defaults are the values before any call).
extern int n_channels;    // 0; 1 mono, 2 stereo
extern int n_bits;        // 0; 8 or 16
extern int sample_rate;   // 0; output frames per second
extern int grain_density; // 4000; new_grain_probability = grain_density / sample_rate
extern int max_grains;    // 400 grain slots
extern int grain_length;  // 8000 frames: the envelope's length
extern double attack;     // 0.2: fade-in and fade-out, fraction of grain_length
extern int envelope_type; // 0: flat, 1: exponential peak, other: silent
extern int normalize;     // 1: weights are divided by their total before every chunk
extern int modulation;    // 1: grain gain follows the weight; 0: every grain at 256
extern int max_sources;   // 128 entries of room in sources
extern int buffer_length; // 4096 bytes of output per chunk, a multiple of 16
extern grain_distribution_function distribution_function; // null
extern grain_time_function time_function;                 // null
extern double new_grain_probability;                      // 0.0; probability of one grain trial

// State.
extern int initialized;        // 1 after a successful initialize_engine
extern int n_sources;          // entries used in sources
extern grain_source **sources; // max_sources entries; always at least one free
extern grain *grains;          // max_grains slots
// 2 x grain_length gains (256 = unity): one per frame of a grain, then zeros, so that a grain
// may finish the chunk in which it passes its end.
extern int *grain_envelope;
extern int *sum_buffer;     // buffer_length / 2 accumulators of one chunk
extern void *partial_chunk; // buffer_length bytes: a last chunk shorter than buffer_length

// Configuration. Each stores its value; effects beyond that are noted.
void set_format(int sample_rate, int n_bits, int n_channels); // updates new_grain_probability
void register_distribution_function(grain_distribution_function function);
void register_time_function(grain_time_function function);
void set_grain_length(int frames);          // rebuilds the envelope
void set_envelope(int type, double attack); // rebuilds the envelope
void set_grain_density(int density);        // updates new_grain_probability
void set_max_grains(int n);                 // once initialised, drops every grain
void set_normalize(int on);
void set_amplitude_modulation(int on);
void set_buffer_length(int bytes); // replaces the accumulators

// Set-up. initialize_engine returns 0, changing nothing, unless n_channels > 0, n_bits is 8 or
// 16, sample_rate > 0 and a distribution function is registered; otherwise it builds every table,
// empties the source list and returns 1.
int initialize_engine(void);
void create_envelope(void);
void create_grains(void);
void create_sources(void);
void create_buffer(void);              // the accumulators and the partial chunk
void add_source(grain_source *source); // ignored before initialisation
void reallocate_sources(int n);        // grows the list to n entries when n > max_sources

// Per chunk. update_pdf calls the time function with buffer_length, then the distribution
// function for every source in list order, then divides the weights by their total if normalize.
void update_pdf(void);
grain_source *new_grain_source(void); // chosen by weight, or null
// One attempt at a grain: a random slot, given up when busy, filled from a chosen source.
void new_grain(void);

// The engine configured to sonify the interface: grains come from a click sample or a silent
// sample, the click source weighing the interface's click probability and the silent source the
// rest, so a new grain is a click with that probability. The interface's one-step update is the
// time function. The hex module's init_granular and pdf_update are built from these.
#pragma once

#include "granular/grain_source.h"

enum { click_source_id = 0, silent_source_id = 1 };

// Registers the two functions, then: 22050 frames per second, 16-bit mono, 10 grain slots, grains
// of 1000 frames, a flat envelope with fades of 5 % at both ends, every grain at unit amplitude;
// initialises the engine. The other settings keep their defaults (density 4000, normalisation).
// Returns initialize_engine's result.
int configure_sonification(double (*distribution)(grain_source *source),
                           void (*time)(int chunk_bytes));

// A sample can feed grains when it exists and its half length in 16-bit units exceeds the grain
// length plus the read-ahead of one chunk of the sound stream (32 frames and one word).
int sonification_sample_usable(const void *wave, int frames);

// Creates and adds source 0: every grain starts at the same place, trunc(0.001 x frames), at the
// sample's own speed, with pan 64. wave holds 16-bit mono data of the given frames. A missing
// (null) or too short sample adds nothing: a message naming it goes to standard error and the
// result is null.
grain_source *add_click_source(void *wave, int frames, const char *name);
// Creates and adds source 1: grains start uniformly over the sample. As add_click_source for a
// missing or short sample; without the silent source the weights are no longer normalised, so that
// clicks still come with the click probability instead of on every grain.
grain_source *add_silent_source(void *wave, int frames, const char *name);

// The distribution function's work: the weight is click_prob for the click source and
// 1 - click_prob for any other; it is stored in the source and returned.
double weigh_by_click_prob(grain_source *source, double click_prob);

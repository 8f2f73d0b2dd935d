#include "engine_fixture.h"

#include "scripted_rand.h"

#include <vector>

void keep_record(void *record) {
    // Never destroyed, so that the records stay reachable past the exit handlers.
    static std::vector<void *> &kept = *new std::vector<void *>;
    kept.push_back(record);
}

void restore_engine_defaults(void) {
    // The sources of the previous test would be dropped with the list that the next
    // initialisation replaces.
    for (int i = 0; sources && i < n_sources; ++i)
        keep_record(sources[i]);
    n_channels = 0;
    n_bits = 0;
    sample_rate = 0;
    n_sources = 0;
    initialized = 0;
    grain_density = 4000;
    max_grains = 400;
    grain_length = 8000;
    attack = 0.2;
    envelope_type = 0;
    normalize = 1;
    modulation = 1;
    max_sources = 128;
    buffer_length = 4096;
    distribution_function = nullptr;
    time_function = nullptr;
    new_grain_probability = 0.0;
    precomputed_next = 0;
    script_rand({});
}

grain_source *source_over(void *units, int length) {
    return keep(create_source(7, units, length, pdf_fixed, 0.0, 0.0));
}

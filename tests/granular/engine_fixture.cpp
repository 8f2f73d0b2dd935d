#include "engine_fixture.h"

#include "scripted_rand.h"

// The engine's records live until the process ends and nothing releases them; the tests create
// many and drop their pointers, which the leak checker of sanitised builds would report.
extern "C" const char *__lsan_default_options(void) {
    return "detect_leaks=0";
}

void restore_engine_defaults(void) {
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
    return create_source(7, units, length, pdf_fixed, 0.0, 0.0);
}

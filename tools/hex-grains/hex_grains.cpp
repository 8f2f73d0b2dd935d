// hex-grains: renders the sound mode's grain stream for a fixed click probability into a WAV file,
// so it can be heard and checked without a sound card or a display. The engine is configured as
// the interface configures it, and filled in the sound stream's chunks of 64 bytes.
#include "base/cmdline.h"
#include "base/runfiles.h"
#include "base/safe_output.h"
#include "granular/grain_engine.h"
#include "granular/grain_mixer.h"
#include "granular/sonification.h"
#include "wav_file.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static const char usage[] =
    "usage: hex-grains --click-prob P --seconds S -o OUT.wav [--seed N] [--force]\n"
    "  P  click probability, 0 to 1: the chance that a new grain is a click\n"
    "  S  seconds of audio to render, more than 0 and at most 3600\n"
    "  N  seed of the random generator (default 1)\n"
    "  -o, --output OUT.wav  the WAV file to write; it is replaced only once complete\n"
    "      --force           replace OUT.wav if it exists\n"
    "  -h, --help            show this help\n"
    "      --version         show the version\n"
    "A value follows its option as the next word or after '=': --seconds=2.\n";

static const int stream_chunk_bytes = 64;

static double click_probability;

static double weigh_sources(grain_source *source) {
    return weigh_by_click_prob(source, click_probability);
}

struct options {
    double click_prob = -1.0;
    double seconds = -1.0;
    const char *output = nullptr;
    unsigned seed = 1;
    bool force = false;
};

static int usage_error(const std::string &message, const char *detail) {
    std::fprintf(stderr, "hex-grains: %s%s\n%s", message.c_str(), detail, usage);
    return 2;
}

enum { OPT_CLICK_PROB = 256, OPT_SECONDS, OPT_SEED, OPT_FORCE, OPT_VERSION };

static const option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, OPT_VERSION},
    {"click-prob", required_argument, nullptr, OPT_CLICK_PROB},
    {"seconds", required_argument, nullptr, OPT_SECONDS},
    {"output", required_argument, nullptr, 'o'},
    {"seed", required_argument, nullptr, OPT_SEED},
    {"force", no_argument, nullptr, OPT_FORCE},
    {nullptr, 0, nullptr, 0},
};

// Returns 0 when the options are complete and sound, else the exit status after a message.
static int parse_options(int argc, char **argv, options *opts) {
    cmdline_start();
    int code;
    while ((code = getopt_long(argc, argv, ":ho:", long_options, nullptr)) != -1) {
        double number = 0.0;
        switch (code) {
        case 'h':
            std::fputs(usage, stdout);
            std::exit(0);
        case OPT_VERSION:
            print_version("hex-grains");
            std::exit(0);
        case 'o':
            opts->output = optarg;
            continue;
        case OPT_FORCE:
            opts->force = true;
            continue;
        case OPT_CLICK_PROB:
        case OPT_SECONDS:
        case OPT_SEED:
            break;
        default: {
            cmdline_refusal refused = cmdline_refused(code, argv, long_options);
            if (refused.fault == CMDLINE_NEEDS_VALUE)
                return usage_error("missing value after ", refused.option.c_str());
            if (refused.fault == CMDLINE_TAKES_NO_VALUE)
                return usage_error(refused.option, " takes no value");
            return usage_error("unknown option ", refused.option.c_str());
        }
        }
        if (!cmdline_number(optarg, -DBL_MAX, DBL_MAX, &number))
            return usage_error("not a number: ", optarg);
        if (code == OPT_CLICK_PROB) {
            if (number < 0.0 || number > 1.0)
                return usage_error("the click probability must lie in 0..1: ", optarg);
            opts->click_prob = number;
        } else if (code == OPT_SECONDS) {
            if (number <= 0.0 || number > 3600.0)
                return usage_error("the duration must be more than 0 and at most 3600: ", optarg);
            opts->seconds = number;
        } else {
            if (number < 0.0 || number > 4294967295.0 || number != std::floor(number))
                return usage_error("the seed must be a whole number: ", optarg);
            opts->seed = static_cast<unsigned>(number);
        }
    }
    if (optind < argc)
        return usage_error("unexpected argument ", argv[optind]);
    if (opts->click_prob < 0.0)
        return usage_error("missing ", "--click-prob");
    if (opts->seconds < 0.0)
        return usage_error("missing ", "--seconds");
    if (opts->output == nullptr)
        return usage_error("missing ", "-o");
    return 0;
}

// The sample's 16-bit data, or null when it could not be read (the engine's wiring then reports
// it missing and leaves it out). A sample that holds no whole frame (a data chunk of one byte)
// was read: it is reported too short, not missing.
static uint16_t *load_source(const char *name, wav_sound *sound) {
    static uint16_t no_frames[1];
    std::string path = find_runtime_file(name);
    std::string error;
    if (!wav_read(path.c_str(), sound, &error)) {
        if (error != "cannot be opened")
            std::fprintf(stderr, "hex-grains: %s %s\n", path.c_str(), error.c_str());
        return nullptr;
    }
    return sound->samples.empty() ? no_frames : sound->samples.data();
}

// The output is checked before anything is rendered: it is never one of the samples read, and
// an existing file is replaced only with --force. Returns 0, else the exit status after a
// message.
static int refuse_output(const options &opts) {
    for (const char *source : {"click.wav", "silent.wav"}) {
        std::string path = find_runtime_file(source);
        if (same_file(opts.output, path.c_str())) {
            std::fprintf(stderr, "hex-grains: the output %s is the sample %s; nothing written\n",
                         opts.output, path.c_str());
            return 2;
        }
    }
    if (!opts.force && path_exists(opts.output)) {
        std::fprintf(stderr, "hex-grains: %s exists: give --force to replace it\n", opts.output);
        return 2;
    }
    return 0;
}

int main(int argc, char **argv) {
    options opts;
    if (int status = parse_options(argc, argv, &opts))
        return status;
    if (int status = refuse_output(opts))
        return status;

    std::srand(opts.seed);
    click_probability = opts.click_prob;
    configure_sonification(weigh_sources, nullptr);
    wav_sound click, silent;
    uint16_t *click_data = load_source("click.wav", &click);
    uint16_t *silent_data = load_source("silent.wav", &silent);
    add_click_source(click_data, click_data ? click.frames() : 0, "click.wav");
    add_silent_source(silent_data, silent_data ? silent.frames() : 0, "silent.wav");
    set_buffer_length(stream_chunk_bytes);

    wav_sound out;
    out.rate = sample_rate;
    out.samples.resize(static_cast<size_t>(std::lround(opts.seconds * sample_rate)));
    fill_buffer(out.samples.data(), static_cast<int>(out.samples.size() * 2));
    std::string error;
    if (!wav_write(opts.output, out, &error)) {
        std::fprintf(stderr, "hex-grains: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %d frames (%.3f s) at %d Hz, click probability %g\n", opts.output,
                out.frames(), static_cast<double>(out.frames()) / out.rate, out.rate,
                opts.click_prob);
    return 0;
}

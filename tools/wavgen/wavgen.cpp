// Writes the program's sample files into the directory given (default "."): the grain sources of
// the sound mode, a short sharp click and a silence, and three short distinct selection blips.
// All are 16-bit mono at 22050 frames per second and long enough to feed grains: half of each
// length in 16-bit units exceeds a grain of 1000 frames plus one chunk of the sound stream.
#include "wav_file.h"

#include <cmath>
#include <cstdio>
#include <string>

static const int rate = 22050;
static const double pi = 3.14159265358979323846;

// 0.25 s. A click grain starts near the sample's beginning (at frame 5) and fades in over its
// first 50 frames, so the click stands at frame 100, after the fade.
static const int source_frames = 5512;
static const int click_frame = 100;

static uint16_t unsigned_sample(double value) {
    long v = std::lround(value);
    v = v < -32768 ? -32768 : v > 32767 ? 32767 : v;
    return static_cast<uint16_t>(v + 0x8000);
}

static wav_sound silence(int frames) {
    wav_sound sound;
    sound.rate = rate;
    sound.samples.assign(frames, 0x8000);
    return sound;
}

// A ringing at a quarter of the frame rate that dies within about 20 frames (1 ms).
static wav_sound click(void) {
    wav_sound sound = silence(source_frames);
    for (int k = 0; k < 24; ++k)
        sound.samples[click_frame + k] =
            unsigned_sample(30000.0 * std::exp(-k / 3.0) * std::cos(pi * k / 2));
    return sound;
}

// 0.12 s: a tone with a 3 ms rise and a fast decay, silent after 0.1 s.
static wav_sound blip(double frequency) {
    wav_sound sound = silence(2646);
    for (int i = 0; i < sound.frames(); ++i) {
        double t = static_cast<double>(i) / rate;
        double rise = t < 0.003 ? t / 0.003 : 1.0;
        double fall = std::exp(-t / 0.015) * std::fmax(0.0, 1.0 - t / 0.1);
        sound.samples[i] =
            unsigned_sample(12000.0 * rise * fall * std::sin(2 * pi * frequency * t));
    }
    return sound;
}

int main(int argc, char **argv) {
    std::string directory = argc > 1 ? argv[1] : ".";
    const struct {
        const char *name;
        wav_sound sound;
    } files[] = {
        {"click.wav", click()},      {"silent.wav", silence(source_frames)},
        {"select.wav", blip(880.0)}, {"selhex.wav", blip(1320.0)},
        {"hexsel.wav", blip(660.0)},
    };
    for (const auto &file : files) {
        std::string path = directory + "/" + file.name;
        if (!wav_write(path.c_str(), file.sound)) {
            std::fprintf(stderr, "wavgen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

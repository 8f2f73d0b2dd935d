// 16-bit PCM WAV files. In memory the samples are unsigned (0x8000 is silence), as the sound
// library and the grain engine keep them; in the file they are signed, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct wav_sound {
    int rate = 22050;              // frames per second
    int channels = 1;              // interleaved in samples
    std::vector<uint16_t> samples; // unsigned, frames x channels
    int frames() const { return static_cast<int>(samples.size()) / channels; }
};

// Writes the sound whole or not at all (through a temporary beside path, renamed over it when
// complete); false when the file cannot be written, with a reason naming it in *error.
bool wav_write(const char *path, const wav_sound &sound, std::string *error = nullptr);
// Reads a 16-bit PCM file; false with a reason in *error for anything else: "cannot be opened"
// when it is missing or unreadable, "is a FIFO, not a regular file" (or a device, a directory...)
// for what is not a regular file.
bool wav_read(const char *path, wav_sound *sound, std::string *error);

/*
 * Converts between a wav_sound and the bytes of a RIFF file. Writing builds the complete file
 * image in a string, then hands it to safe_write_file in one call. Reading loads the whole file,
 * then walks its chunks until the first data chunk, skipping kinds it does not know. The format
 * chunk must come before the data, since it is what proves the samples are 16-bit PCM.
 */
#include "wav_file.h"

#include "base/regular_file.h"
#include "base/safe_output.h"

#include <cstring>
#include <fstream>
#include <iterator>

static void put_u32(std::string &out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>(v >> (8 * i));
}
static void put_u16(std::string &out, uint16_t v) {
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
}
static uint32_t get_u32(const unsigned char *p) {
    // The top byte is widened to unsigned before its shift, because from 0x80 up it would not fit
    // a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
static uint16_t get_u16(const unsigned char *p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

bool wav_write(const char *path, const wav_sound &sound, std::string *error) {
    uint32_t data_bytes = static_cast<uint32_t>(sound.samples.size() * 2);
    std::string out;
    out += "RIFF";
    // The RIFF length leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for
    // the data header make 36.
    put_u32(out, 36 + data_bytes);
    out += "WAVEfmt ";
    put_u32(out, 16);
    put_u16(out, 1); // PCM
    put_u16(out, static_cast<uint16_t>(sound.channels));
    put_u32(out, static_cast<uint32_t>(sound.rate));
    put_u32(out, static_cast<uint32_t>(sound.rate * sound.channels * 2));
    put_u16(out, static_cast<uint16_t>(sound.channels * 2));
    put_u16(out, 16);
    out += "data";
    put_u32(out, data_bytes);
    // Flipping the top bit moves between unsigned and signed: 0x8000 becomes 0, and 0 becomes
    // 0x8000, which is -32768.
    for (uint16_t sample : sound.samples)
        put_u16(out, sample ^ 0x8000);
    std::string reason;
    bool written = safe_write_file(path, out, &reason);
    if (!written && error)
        *error = reason;
    return written;
}

bool wav_read(const char *path, wav_sound *sound, std::string *error) {
    // A FIFO or a device would block the read or never end it.
    std::string why, named = std::string(path) + " ";
    // Only a reason that starts with the path and a space is reported here, with that prefix cut
    // off; after any other, the open below decides.
    if (!regular_file_check(path, &why) && why.compare(0, named.size(), named) == 0) {
        *error = why.substr(named.size()) + ", not a regular file";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = "cannot be opened";
        return false;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        *error = "is not a WAV file";
        return false;
    }
    bool have_format = false;
    size_t position = 12;
    while (position + 8 <= bytes.size()) {
        const unsigned char *chunk = bytes.data() + position;
        size_t size = get_u32(chunk + 4);
        size_t available = bytes.size() - position - 8;
        if (size > available)
            size = available; // a truncated last chunk: keep what is there
        const unsigned char *body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
            if (get_u16(body) != 1 || get_u16(body + 14) != 16) {
                *error = "is not 16-bit PCM";
                return false;
            }
            sound->channels = get_u16(body + 2);
            sound->rate = static_cast<int>(get_u32(body + 4));
            // Zero channels would make frames() divide by zero.
            if (sound->channels < 1) {
                *error = "has no channels";
                return false;
            }
            have_format = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!have_format) {
                *error = "has its data before its format";
                return false;
            }
            sound->samples.resize(size / 2);
            // An odd last byte is dropped, so 5 bytes give 2 samples.
            for (size_t i = 0; i < size / 2; ++i)
                sound->samples[i] = get_u16(body + 2 * i) ^ 0x8000;
            return true;
        }
        // Chunks are padded to even length: one of 5 bytes at position 12 puts the next at 26.
        position += 8 + size + (size & 1);
    }
    *error = "has no data";
    return false;
}

#include "granular/sys_granular.h"

#include "platform/sysutils.h"
#include "platform/window_input.h"

#include <allegro.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// The engine fills the staging buffer in chunks of this many bytes, so the interface's time
// function runs once per 32 frames of 16-bit mono (about 1.45 ms at 22050 frames per second).
static const int stream_chunk_bytes = 64;

static int (*engine_fill)(void *buffer, int length) = nullptr;
static void (*engine_set_chunk_bytes)(int bytes) = nullptr;

void sys_granular_connect(int (*fill)(void *buffer, int length),
                          void (*set_chunk_bytes)(int bytes)) {
    engine_fill = fill;
    engine_set_chunk_bytes = set_chunk_bytes;
}

static void (*idle_between_polls)(void) = nullptr;
static int (*stop_playing)(void) = nullptr;

void sys_granular_between_polls(void (*idle)(void), int (*stop)(void)) {
    idle_between_polls = idle;
    stop_playing = stop;
}

static void fill_with_silence(void *buffer, int size, int bits) {
    if (bits == 16) {
        uint16_t *samples = static_cast<uint16_t *>(buffer);
        for (int i = 0; i < size / 2; ++i)
            samples[i] = 0x8000;
    } else {
        std::memset(buffer, 0x80, size);
    }
}

void play_grain_audio(int len, int freq, int bits, int channels, int (*ended)(void)) {
    int size = len * (bits >> 3) * channels;
    void *staging = std::malloc(size);
    // A stream that asks at the very first poll gets silence, not uninitialised memory.
    fill_with_silence(staging, size, bits);
    AUDIOSTREAM *stream = play_audio_stream(len, bits, channels - 1, freq, 255, 128);
    engine_set_chunk_bytes(stream_chunk_bytes);
    // The library mixes the stream on its background thread, which must run; it handles the
    // window's input there meanwhile.
    sys_give_back_window_input();

    bool filled = false;
    while (!ended() && !(stop_playing && stop_playing())) {
        void *p = get_audio_stream_buffer(stream);
        if (p != nullptr) {
            std::memcpy(p, staging, size);
            filled = false;
            free_audio_stream_buffer(stream);
        } else if (!filled) {
            engine_fill(staging, size);
            filled = true;
        } else {
            // Nothing to do until the stream asks, and a stream buffer lasts longer than a tick
            // (46 ms at 1024 frames of 22050 a second): one poll a tick.
            sys_wait_for_tick();
            sys_poll_input();
            if (idle_between_polls)
                idle_between_polls();
        }
    }
    stop_audio_stream(stream);
    std::free(staging);
}

int sys_sound_usable(void) {
    return digi_driver != nullptr && digi_card != DIGI_NONE;
}

// Loaded samples stay loaded for the life of the process. Callers keep only the data, so the
// records are held here, in a list that is never destroyed (not even by the exit handlers).
static std::vector<SAMPLE *> &loaded_samples = *new std::vector<SAMPLE *>;

void *sys_load_sample(const char *filename, int *len) {
    SAMPLE *sample = load_sample(filename);
    if (sample == nullptr) {
        *len = -1;
        return nullptr;
    }
    loaded_samples.push_back(sample);
    *len = static_cast<int>(sample->len);
    return sample->data;
}

void sys_init_gr(int *width, int *height) {
    if (allegro_init() != 0) {
        std::fputs("Could not create graphics window: no X display\n", stderr);
        std::exit(-1);
    }
    if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) != 0) {
        std::fputs("Could not initialize sound...\n", stderr);
        allegro_exit();
        std::exit(-1);
    }
    install_timer();
    install_mouse();
    set_color_depth(32);
#ifdef _WIN32
    const int windowed_driver = GFX_DIRECTX_WIN;
#else
    const int windowed_driver = GFX_AUTODETECT_WINDOWED;
#endif
    if (set_gfx_mode(windowed_driver, 800, 600, 800, 600) != 0) {
        std::fputs("Could not create graphics window...\n", stderr);
        allegro_exit();
        std::exit(-1);
    }
    install_keyboard();
    *width = SCREEN_W;
    *height = SCREEN_H;
}

void sys_exit(void) {
    allegro_exit();
    std::exit(0);
}

void sys_sleep(int ms) {
    rest(ms);
}
int sys_mouse_b_gr(void) {
    return mouse_b;
}
int sys_mouse_x_gr(void) {
    return mouse_x;
}
int sys_mouse_y_gr(void) {
    return mouse_y;
}

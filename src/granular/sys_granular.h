// The platform layer for running the interface with sound, over Allegro 4: streams the grain
// engine's output to the sound card, lists and loads wave files, and offers its own set-up, exit,
// sleep and mouse accessors.
#pragma once

#include "granular/wave_names.h" // read_wave_names

// The engine's two calls that the stream driver makes: fill a buffer, and set the chunk length
// in bytes. The driver does not link the engine; the start-up hands them in before playing.
void sys_granular_connect(int (*fill)(void *buffer, int length),
                          void (*set_chunk_bytes)(int bytes));

// What the stream driver does while the stream is busy and the staging buffer is full: it
// sleeps until the next tick (platform/sysutils.h: sys_wait_for_tick, sys_poll_input) and calls
// idle (the interface's update, so that it keeps the tick's pace), instead of polling without a
// pause. stop, when given, ends the playing as an ending does. Either may be null.
void sys_granular_between_polls(void (*idle)(void), int (*stop)(void));

// Plays the engine's output until ended() is non-zero (or the stop of
// sys_granular_between_polls) (tested between polls), filling a staging buffer while the stream
// is busy and copying it when the stream asks, once a tick. len is the stream buffer in frames,
// to last longer than a tick; freq, bits and channels must be the engine's own format, and the
// engine must be initialised and connected. Switches the engine to chunks of 64 bytes. The
// staging buffer starts as silence. The library's background thread, which mixes the stream,
// handles the window's input from then on (platform/window_input.h).
void play_grain_audio(int len, int freq, int bits, int channels, int (*ended)(void));

// Non-zero when the installed digital sound driver can play a stream. The library installs its
// null driver when no device answers; a stream on it never asks for data after its first buffers.
int sys_sound_usable(void);

// The data of the sample in filename; *len is its length in sample frames. Null and -1 when the
// file cannot be loaded. The sample stays loaded.
void *sys_load_sample(const char *filename, int *len);

// Library, sound (no MIDI), timer, mouse, a 32-bit 800 x 600 window and the keyboard; writes the
// window size. Exits with status -1 and a message on stderr when there is no display, or sound
// or the window cannot be set up.
void sys_init_gr(int *width, int *height);
void sys_exit(void); // shuts the library down and ends the process with status 0
void sys_sleep(int ms);
int sys_mouse_b_gr(void);
int sys_mouse_x_gr(void);
int sys_mouse_y_gr(void);

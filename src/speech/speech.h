// Speech: words and texts said aloud by the espeak-ng synthesiser through the sound device, on a
// thread of its own, so that a caller never waits for the voice.
#pragma once

#include <string>

enum { SPEECH_RATE_MIN = 80, SPEECH_RATE_MAX = 450, SPEECH_RATE_DEFAULT = 175 };

struct speech_settings {
    std::string voice = "en";      // an espeak-ng voice name ("en", "en-us", "de", ...)
    int rate = SPEECH_RATE_DEFAULT; // words per minute
};

// Starts the synthesiser with the voice and rate, opens the sound device and the thread that
// speaks. False, with the reason, when the synthesiser, the voice or the device cannot be had:
// nothing is spoken then.
bool speech_start(const speech_settings &settings, std::string *why);
// Queues text to be said after what is queued already and returns at once. Nothing when speech
// was not started.
void speech_say(const char *text);
// Drops what is still queued and ends the thread once the utterance under way is over.
void speech_stop(void);

// Says text into a WAV file (16-bit mono at the synthesiser's rate) instead of the sound
// device, on the calling thread; not while speech is started. False with a reason.
bool speech_to_wav(const speech_settings &settings, const char *text, const char *path,
                   std::string *why);

// --speak: each word said aloud when it is committed to the text, and the whole text on request.
#pragma once

#include "interface/tick_record.h"
#include "speech/speech.h"

extern int speaking_on; // --speak, and the voice was had

// Starts the voice; without one (no sound device, no such voice) says so once on stderr and
// nothing is spoken.
void speaking_start(const speech_settings &settings);
// After each update: a word that the update committed (a space or an Enter after it, or a take)
// is said.
void speak_what_was_written(const tick_record *tick);
// Says the whole text as it stands.
void speak_the_text(void);

// What says a text: speech_say, or a test's recorder; null restores speech_say. Also turns
// speaking on or off without a voice started.
void speaking_use_voice(void (*say)(const char *text), int on);

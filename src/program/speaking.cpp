/*
 * Speaks each word as an update commits it, found by comparing the sentence's and the word's
 * lengths with those kept from the update before. The kept lengths move on even while nothing is
 * spoken, so they always describe the latest update seen.
 */
#include "program/speaking.h"

#include "interface/editor.h"
#include "interface/layout.h"

#include <cstdio>
#include <cstring>
#include <string>

int speaking_on = 0;

// The sentence's length and the word's after the latest update: a commit makes the sentence
// longer, and a space commits a word only when there was one.
static size_t sentence_length = 0;
static int word_length = 0;
static void (*say)(const char *text) = speech_say;

void speaking_use_voice(void (*voice)(const char *text), int on) {
    say = voice ? voice : speech_say;
    speaking_on = on;
    // Measured afresh, so that text already there does not count as growth at the next update.
    sentence_length = std::strlen(edit_get_sentence_buf());
    word_length = word_ptr;
}

void speaking_start(const speech_settings &settings) {
    std::string why;
    speaking_on = speech_start(settings, &why) ? 1 : 0;
    if (!speaking_on)
        std::fprintf(stderr, "hex: --speak: %s: nothing is spoken\n", why.c_str());
}

void speak_what_was_written(const tick_record *tick) {
    const size_t length = std::strlen(edit_get_sentence_buf());
    // Compared before the kept lengths are overwritten below; a backspace leaves the sentence no
    // longer and is silent.
    const bool longer = length > sentence_length;
    const bool had_word = word_length > 0;
    sentence_length = length;
    word_length = word_ptr;
    if (!speaking_on || !longer)
        return;
    const bool ends_word =
        std::strcmp(tick->symbol, "_") == 0 || std::strcmp(tick->symbol, enter_label) == 0;
    // With word_length 3 before it, a space that lengthens the sentence speaks; with 0, it does
    // not. A take speaks even at 0.
    if ((ends_word && had_word) || std::strcmp(tick->symbol, take_word_label) == 0)
        say(edit_previous_word());
}

void speak_the_text(void) {
    if (speaking_on)
        say(edit_written_text().c_str());
}

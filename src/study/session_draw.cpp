// The copy task on screen: the target phrase above the sentence, or the line that says all are
// done.
#include "study/session.h"

#include "interface/letter_case.h"
#include "interface/texts.h"

#include <cctype>
#include <string>

// Colour of the target phrase: apart from the yellow of the written text.
static const int phrase_r = 120, phrase_g = 220, phrase_b = 255;
static const char done_line[] = "done - Escape ends the session";

void session_draw_phrase(void) {
    if (!session_done() && !session_phrase())
        return; // no phrases
    const char *phrase = session_phrase();
    // A leading space, so that the letters stand over those of the sentence, and with every
    // letter a capital the phrase in capitals as well.
    std::string text = " ";
    for (const char *c = phrase ? phrase : ""; *c; c++)
        text += text_case == TEXT_CASE_CAPITALS ? (char)std::toupper((unsigned char)*c) : *c;
    draw_phrase_line(phrase ? text.c_str() : done_line, phrase_r, phrase_g, phrase_b);
}

/*
 * Decides the case of letters from the text case, the shift and the start of a sentence. A
 * letter's case must be asked for before letter_case_letter_written is called, since that uses up
 * a one-letter shift.
 */
#include "interface/letter_case.h"

#include "interface/editor.h"

#include <cctype>
#include <cstring>

int text_case = TEXT_CASE_CAPITALS;
int auto_capitals_on = 0;
int shift_state = SHIFT_OFF;

void shift_press(void) {
    shift_state = shift_state == SHIFT_OFF    ? SHIFT_ONCE
                  : shift_state == SHIFT_ONCE ? SHIFT_LOCKED
                                              : SHIFT_OFF;
}

bool next_letter_capital(void) {
    if (text_case == TEXT_CASE_CAPITALS || shift_state != SHIFT_OFF)
        return true;
    return auto_capitals_on && edit_at_sentence_start();
}

char letter_as_written(char letter) {
    const unsigned char c = (unsigned char)letter;
    return (char)(next_letter_capital() ? std::toupper(c) : std::tolower(c));
}

void letter_case_letter_written(void) {
    if (shift_state == SHIFT_ONCE)
        shift_state = SHIFT_OFF;
}

// One capital may merely begin a word, so two are needed: in sentence case with the shift not
// locked, "HE" gives true, "H" and "He" false.
static bool every_letter_capital(const char *typed) {
    if (text_case == TEXT_CASE_CAPITALS || shift_state == SHIFT_LOCKED)
        return true;
    int capitals = 0;
    for (const char *c = typed; *c; c++) {
        if (std::islower((unsigned char)*c))
            return false;
        capitals++;
    }
    return capitals >= 2;
}

std::string word_in_case(const char *word, const char *typed) {
    const size_t kept = std::strlen(typed);
    const bool capitals = every_letter_capital(typed);
    std::string out = typed;
    // Only what follows the prefix is added: "He" and "hello" give "Hello". A prefix as long as
    // the word comes back unchanged.
    for (size_t i = kept; i < std::strlen(word); i++) {
        const unsigned char c = (unsigned char)word[i];
        const bool capital = capitals || (i == 0 && next_letter_capital());
        out += (char)(capital ? std::toupper(c) : std::tolower(c));
    }
    return out;
}

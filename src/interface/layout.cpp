#include "interface/layout.h"

const char letter_short_names[6][12] = {"AEIOU", "GRTY_", "FHSJZ", "PDCBK", "QX <-", "WVLMN"};

const char letter_names[6][6][5] = {
    {"E", "O", "U", "", "I", "A"}, {"G", "R", "T", "Y", "", "_"}, {"F", "H", "S", "J", "Z", ""},
    {"", "P", "D", "C", "B", "K"}, {"Q", "", "", "", "<-", "X"},  {"W", "V", "", "N", "M", "L"},
};

const char quit_label[] = "[END]";
const char take_word_label[] = "[W]";
const char word_stage_label[] = "[WORDS]";
int quit_symbol_on = 0;
int word_stage_size = 0;

bool is_quit_move(int state, int code) {
    return quit_symbol_on && state == QUIT_GROUP && code == QUIT_MOVE;
}

bool is_word_stage_move(int state, int code) {
    return word_stage_size > 0 && state == WORD_STAGE_GROUP && code == WORD_STAGE_MOVE;
}

symbol_meaning symbol_at(int state, int code) {
    if (is_quit_move(state, code))
        return {SYMBOL_END, quit_label};
    if (is_word_stage_move(state, code))
        return {SYMBOL_WORD_STAGE, word_stage_label};
    const char *entry = letter_names[state - 1][code - 1];
    switch (entry[0]) {
    case '\0':
        return {SYMBOL_NONE, entry};
    case '_':
        return {SYMBOL_SPACE, entry};
    case '<':
        return {SYMBOL_BACKSPACE, entry};
    default:
        return {SYMBOL_LETTER, entry};
    }
}

const char *shown_label(int state, int k) {
    if (state == 0)
        return letter_short_names[k];
    return symbol_at(state, k + 1).label;
}

bool letter_moves(char label, int *group, int *letter) {
    for (int g = 0; g < 6; g++)
        for (int d = 0; d < 6; d++)
            if (letter_names[g][d][0] == label) {
                *group = g + 1;
                *letter = d + 1;
                return true;
            }
    return false;
}

int way_back_move(int state) {
    return (state + 2) % 6 + 1;
}

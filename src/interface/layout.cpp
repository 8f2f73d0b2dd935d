/*
 * Turns a selection state and a move's direction code into what the move means and into the label
 * drawn for it. A slot's kind is read off its text by meaning_of, while symbol_in_table first lets
 * the option-dependent commands take their free slots among the letters. States and codes count
 * from 1 and the arrays from 0, so the lookups subtract one. The stage flags and options are
 * shared globals that the functions here only read. table_moves and more_move_of search the other
 * way, from a symbol to its moves, through the same lookups.
 */
#include "interface/layout.h"

#include "interface/letter_case.h"

#include <cctype>
#include <cstring>

const char letter_short_names[6][12] = {"AEIOU", "GRTY_", "FHSJZ", "PDCBK", "QX <-", "WVLMN"};

// Row g keeps column (g + 3) % 6 empty for the way back: column 3 in row 0, column 1 in row 4. Row
// 4's other gaps, columns 2 and 3, are the command slots; a letter put there would be hidden while
// its command stands.
const char letter_names[6][6][5] = {
    {"E", "O", "U", "", "I", "A"}, {"G", "R", "T", "Y", "", "_"}, {"F", "H", "S", "J", "Z", ""},
    {"", "P", "D", "C", "B", "K"}, {"Q", "", "", "", "<-", "X"},  {"W", "V", "", "N", "M", "L"},
};

const char quit_label[] = "[END]";
const char take_word_label[] = "[W]";
const char word_stage_label[] = "[WORDS]";
const char more_label[] = "[MORE]";
const char enter_label[] = "[ENTER]";
const char symbols_label[] = "[?123]";
const char letters_label[] = "[abc]";
const char shift_label[] = "[SHIFT]";
const char speak_label[] = "[SPEAK]";
const char settings_label[] = "[SETTINGS]";

// Ranked by their counts in the context model's running texts (novels, e-mails, the Brown
// corpus): , . " ' - in the first group; the space and the backspace stand where the letters
// have them, the way back to the letters beside the backspace, as "[MORE]" stands there.
const char symbol_short_names[6][12] = {", . \" ' -", "; : ? ! _",  "12345",
                                        "67890",      "( ) abc <-", "/ $ % & @"};

// The way back's gaps are those of letter_names. "[SHIFT]" with its terminator fills all 8 bytes,
// so a longer label needs a wider array, here and in the header.
const char symbol_names[6][6][8] = {
    {",", "\"", "-", "", "'", "."},
    {":", ";", "?", "!", "", "_"},
    {"5", "2", "1", "3", "4", ""},
    {"", "6", "9", "0", "8", "7"},
    {")", "", "[SHIFT]", "[abc]", "<-", "("},
    {"%", "@", "", "&", "$", "/"},
};

int quit_symbol_on = 0;
int more_stage_on = 0;
int word_stage_size = 0;
int symbol_table_open = 0;
int more_stage_open = 0;
int settings_stage_open = 0;
int setting_open = SETTING_NONE;
void (*speak_command)(void) = nullptr;
settings_calls live_settings = {nullptr, nullptr};

bool is_word_stage_move(int state, int code) {
    return word_stage_size > 0 && state == WORD_STAGE_GROUP && code == WORD_STAGE_MOVE;
}

// The ending is reached through the "more" stage, so its option alone must make this hexagon
// stand.
static bool is_more_move(int state, int code) {
    return (more_stage_on || quit_symbol_on) && state == MORE_GROUP && code == MORE_MOVE;
}

static symbol_meaning meaning_of(const char *entry) {
    switch (entry[0]) {
    case '\0':
        return {SYMBOL_NONE, entry};
    case '_':
        return {SYMBOL_SPACE, entry};
    case '<':
        return {SYMBOL_BACKSPACE, entry};
    }
    // The bracketed commands are compared whole before the fallback, which would otherwise take
    // them for marks to be written.
    if (std::strcmp(entry, shift_label) == 0)
        return {SYMBOL_SHIFT, shift_label};
    if (std::strcmp(entry, letters_label) == 0)
        return {SYMBOL_LETTERS, letters_label};
    if (std::isalpha((unsigned char)entry[0]))
        return {SYMBOL_LETTER, entry};
    return {SYMBOL_MARK, entry};
}

// state must be 1..6, since 0 would index before the table. The symbol table is answered first
// because its group 5 has "[SHIFT]" and "[abc]" on moves 3 and 4, where the letters have the
// commands.
symbol_meaning symbol_in_table(int symbols, int state, int code) {
    if (symbols)
        return meaning_of(symbol_names[state - 1][code - 1]);
    if (is_word_stage_move(state, code))
        return {SYMBOL_WORD_STAGE, word_stage_label};
    if (is_more_move(state, code))
        return {SYMBOL_MORE, more_label};
    return meaning_of(letter_names[state - 1][code - 1]);
}

symbol_meaning symbol_at(int state, int code) {
    return symbol_in_table(symbol_table_open, state, code);
}

// Entered by the move down: the symbol table straight on, Enter beside it, the ending at the
// sharp turn up-left, away from the two; the speech down-left, the settings at the sharp turn
// up-right.
symbol_meaning more_command_at(int code) {
    switch (code) {
    case MORE_MOVE:
        return {SYMBOL_SYMBOLS, symbols_label};
    case 3:
        return {SYMBOL_ENTER, enter_label};
    case 6:
        if (quit_symbol_on)
            return {SYMBOL_END, quit_label};
        break;
    case MORE_SPEAK_MOVE:
        if (speak_command)
            return {SYMBOL_SPEAK, speak_label};
        break;
    case MORE_SETTINGS_MOVE:
        if (live_settings.step && live_settings.reading)
            return {SYMBOL_SETTINGS, settings_label};
        break;
    }
    // Also reached by the breaks above: a command whose option or call is not set leaves an empty
    // slot.
    return {SYMBOL_NONE, ""};
}

// ---- The settings stage ------------------------------------------------------------------------

// By the move's code - 1; the way back (down-left) is none.
static const int settings_by_move[6] = {SETTING_DEAD_ZONE,  SETTING_SPEED, SETTING_TEXT_SIZE,
                                        SETTING_WORD_STAGE, SETTING_NONE,  SETTING_PULL};
// Indexed by the live_setting value, not by the move, so the order must follow that enum: move 1
// gives SETTING_DEAD_ZONE, 2, and so "[DEAD ZONE]".
static const char setting_labels[][13] = {"",       "[SPEED]",     "[DEAD ZONE]", "[TEXT SIZE]",
                                          "[PULL]", "[WORD STAGE]"};

int setting_at(int code) {
    return settings_by_move[code - 1];
}

symbol_meaning settings_command_at(int code) {
    const int setting = setting_at(code);
    return {setting == SETTING_NONE ? SYMBOL_NONE : SYMBOL_SETTING, setting_labels[setting]};
}

// The two that are only on or off say so.
static bool turned_on_and_off(int setting) {
    return setting == SETTING_PULL || setting == SETTING_WORD_STAGE;
}

// "[DONE]" carries a label but the kind SYMBOL_NONE, so whether a move does something is told by
// the kind, not by an empty label.
symbol_meaning setting_command_at(int code) {
    const bool switch_like = turned_on_and_off(setting_open);
    if (code == SETTING_RAISE_MOVE)
        return {SYMBOL_RAISE, switch_like ? "[ON]" : "[+]"};
    if (code == SETTING_LOWER_MOVE)
        return {SYMBOL_LOWER, switch_like ? "[OFF]" : "[-]"};
    return {SYMBOL_NONE, "[DONE]"};
}

// The letters of a label in the case the next letter is written in.
static const char *in_case(const char *label, char *out, size_t size) {
    const bool capital = next_letter_capital();
    size_t i = 0;
    // Stops one short of size to leave room for the terminator; a longer label is cut. Signs such
    // as "_" pass unchanged.
    for (; label[i] && i + 1 < size; i++)
        out[i] = (char)(capital ? std::toupper((unsigned char)label[i])
                                : std::tolower((unsigned char)label[i]));
    out[i] = '\0';
    return out;
}

const char *shown_label(int state, int k) {
    // One buffer per direction, so the labels of all six neighbours can be held at once; the next
    // cased label for the same k overwrites its buffer.
    static char cased[6][12];
    // The innermost stage is asked first, so it wins even while the flags of the stages around it
    // are set.
    if (setting_open != SETTING_NONE)
        return setting_command_at(k + 1).label;
    if (settings_stage_open)
        return settings_command_at(k + 1).label;
    if (more_stage_open)
        return more_command_at(k + 1).label;
    if (symbol_table_open)
        return state == 0 ? symbol_short_names[k] : symbol_names[state - 1][k];
    if (state == 0)
        return in_case(letter_short_names[k], cased[k], sizeof cased[k]);
    symbol_meaning symbol = symbol_at(state, k + 1);
    if (symbol.kind != SYMBOL_LETTER)
        return symbol.label;
    return in_case(symbol.label, cased[k], sizeof cased[k]);
}

// Reads letter_names directly, so the commands are not found. The match is exact: 'R' gives group
// 2, letter 2, but 'r' gives false and leaves both outputs untouched.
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

bool table_moves(int symbols, symbol_kind kind, char c, int *group, int *move) {
    for (int g = 1; g <= 6; g++)
        for (int d = 1; d <= 6; d++) {
            const symbol_meaning symbol = symbol_in_table(symbols, g, d);
            if (symbol.kind != kind)
                continue;
            // Only letters and marks are told apart by c; for other kinds the first slot of the
            // kind is taken. In the symbol table '7' gives group 4, move 6.
            if ((kind == SYMBOL_LETTER || kind == SYMBOL_MARK) &&
                std::toupper((unsigned char)symbol.label[0]) != std::toupper((unsigned char)c))
                continue;
            *group = g;
            *move = d;
            return true;
        }
    return false;
}

// A command that does not stand at present also gives 0, which is no valid code.
int more_move_of(symbol_kind kind) {
    for (int code = 1; code <= 6; code++)
        if (more_command_at(code).kind == kind)
            return code;
    return 0;
}

bool layout_writes(char c) {
    if (c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    int group, move;
    // Only marks count here: '_' and '<' are in the table as the space and the backspace, so they
    // give false.
    return c != '\0' && table_moves(1, SYMBOL_MARK, c, &group, &move);
}

int way_back_move(int state) {
    // The opposite direction, three steps on, wrapped into 1..6: state 1 gives 4, state 5 gives 2.
    return (state + 2) % 6 + 1;
}

// The layout: the six groups of the first stage, the labels of each group's second stage and
// what every slot means, for the letters and for the symbol table that can stand in their place;
// and the commands of the "more" stage. The grid pass, the prediction, the predicted path and the
// tools that write through the interface all read the tables from here.
#pragma once

// Group labels by the first move's code - 1, clockwise from straight up.
extern const char letter_short_names[6][12];
// Labels by [first move - 1][second move - 1]. The entry leading back where the first move
// started is always empty; "_" is a space, "<-" a backspace.
extern const char letter_names[6][6][5];

// The symbol table, laid out as the letters: the digits and the marks, a space and a backspace on
// the letters' own moves, the shift and the way back to the letters ("[abc]"). Placed by how
// often each is written: in each group the most frequent straight on, then beside it, then at
// the sharp turns.
extern const char symbol_short_names[6][12];
extern const char symbol_names[6][6][8];

// ---- Commands in the free slots of group "QX <-" ------------------------------------------
// Each stands in an empty entry of letter_names, [group - 1][move - 1], while its option is on.
// The word stage's slot, "[WORDS]" (interface/word_stage.h).
enum { WORD_STAGE_GROUP = 5, WORD_STAGE_MOVE = 3 };
enum { WORD_STAGE_MAX = 5 }; // the stage's neighbours beside the way back
// The "more" hexagon, "[MORE]": its stage holds the commands (more_command_at).
enum { MORE_GROUP = 5, MORE_MOVE = 4 };
// In the "more" stage: "[SPEAK]" down-left, beside the symbol table, and "[SETTINGS]" at the
// sharp turn up-right, as rarely wanted as the ending opposite it.
enum { MORE_SPEAK_MOVE = 5, MORE_SETTINGS_MOVE = 2 };

extern const char quit_label[];
extern const char word_stage_label[];
extern const char more_label[];
extern const char enter_label[];
extern const char symbols_label[]; // opens the symbol table
extern const char letters_label[]; // the symbol table's way back to the letters
extern const char shift_label[];
extern const char speak_label[];
extern const char settings_label[];
// The symbol a take writes: a whole word and a space in one crossing.
extern const char take_word_label[];

extern int quit_symbol_on;  // --quit-symbol: the ending stands in the "more" stage
extern int more_stage_on;   // the "more" hexagon stands in group "QX <-" (also with the ending)
extern int word_stage_size; // --word-stage N: the stage's slot stands, offering N candidates
// What "[SPEAK]" calls: says the whole text. Null (the default): the command does not stand.
extern void (*speak_command)(void);

// ---- The settings stage ------------------------------------------------------------------------
// "[SETTINGS]" opens a stage whose neighbours name five settings; crossing into one opens that
// setting's own stage, where a move up raises it (or turns it on) and a move down lowers it (or
// turns it off), as often as wanted, and any other move leaves, writing nothing. The program
// changes the settings and keeps them: the stage stands while it has handed both calls.
enum live_setting {
    SETTING_NONE,
    SETTING_SPEED,
    SETTING_DEAD_ZONE,
    SETTING_TEXT_SIZE,
    SETTING_PULL,
    SETTING_WORD_STAGE,
};
struct settings_calls {
    void (*step)(int setting, int step); // +1 or -1; the change takes effect at once
    const char *(*reading)(int setting); // what it reads now, e.g. "speed 1.2"
};
extern settings_calls live_settings; // null members (the default): no settings stage
// The moves of a setting's stage that change it; the others leave.
enum { SETTING_RAISE_MOVE = 1, SETTING_LOWER_MOVE = 4 };

// ---- Where the selection stands (written by the selection step) ---------------------------
extern int symbol_table_open; // the first stage shows the symbol table instead of the letters
// The neighbours show the commands of the "more" stage, or the settings stage or a setting's
// stage entered from it (the letters' moves are not on offer in any of them).
extern int more_stage_open;
extern int settings_stage_open; // the neighbours name the settings
extern int setting_open;        // the live_setting whose stage is open, SETTING_NONE for none

// ---- What a move means ----------------------------------------------------------------------

enum symbol_kind {
    SYMBOL_NONE,       // an empty slot or the way back: nothing is written
    SYMBOL_LETTER,     // label: the capital letter written (in the case letter_case gives it)
    SYMBOL_SPACE,      // "_"
    SYMBOL_BACKSPACE,  // "<-"
    SYMBOL_END,        // the ending chosen by pointer
    SYMBOL_WORD_STAGE, // opens the word stage
    SYMBOL_MARK,       // label: the digit or punctuation mark written
    SYMBOL_ENTER,      // ends the line
    SYMBOL_SHIFT,      // the next letter a capital; twice, every letter until the next shift
    SYMBOL_MORE,       // opens the "more" stage
    SYMBOL_SYMBOLS,    // the symbol table takes the letters' place
    SYMBOL_LETTERS,    // the letters again
    SYMBOL_SPEAK,      // says the whole text
    SYMBOL_SETTINGS,   // opens the settings stage
    SYMBOL_SETTING,    // opens a setting's stage (setting_at says which)
    SYMBOL_RAISE,      // raises the open setting, or turns it on
    SYMBOL_LOWER,      // lowers it, or turns it off
};

struct symbol_meaning {
    symbol_kind kind;
    const char *label; // as in the table; "" for none
};

// The meaning of the second move with this code (1..6) from the group chosen by state (1..6), in
// the table that stands (the letters, or the symbols while symbol_table_open).
symbol_meaning symbol_at(int state, int code);
// The same in a given table: symbols 0, the letters; 1, the symbol table.
symbol_meaning symbol_in_table(int symbols, int state, int code);
// The command of the "more" stage behind the move with this code; the way back (up) and the
// free slots mean nothing.
symbol_meaning more_command_at(int code);
// In the settings stage (entered by the move up-right): the setting behind the move with this
// code, SETTING_NONE for the way back. Straight on the speed, beside it the dead zone and the
// text size, at the sharp turns the two that are turned on and off.
int setting_at(int code);
symbol_meaning settings_command_at(int code);
// In the stage of the setting open: raise up, lower down, "[DONE]" (nothing) elsewhere.
symbol_meaning setting_command_at(int code);
// The label drawn at direction k (0..5) around the current hexagon for the selection state; the
// letters in the case the next letter is written in (interface/letter_case.h).
const char *shown_label(int state, int k);
bool is_word_stage_move(int state, int code);

// ---- The tables as moves ----------------------------------------------------------------------

// The direction codes 1..6 (the group, then the letter) of the label whose first character is
// label ('_' space, '<' backspace, capitals); false when none has it.
bool letter_moves(char label, int *group, int *letter);
// The moves of the slot of this kind in a table (symbols 0 or 1); for a letter or a mark, the one
// that writes c (a letter in either case). False when the table has none.
bool table_moves(int symbols, symbol_kind kind, char c, int *group, int *move);
// The move that chooses a command of the "more" stage; 0 when the stage has none of that kind.
int more_move_of(symbol_kind kind);
// Whether c is a character the tables write: a letter, a digit, a mark of the symbol table or a
// space.
bool layout_writes(char c);
// The move from the second stage straight back where the first move started: it writes nothing.
int way_back_move(int state);

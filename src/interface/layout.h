// The letter layout: the six groups of the first stage, the labels of each group's second stage
// and what every slot means. The grid pass, the prediction, the predicted path and the tools
// that write through the interface all read the table from here.
#pragma once

// Group labels by the first move's code - 1, clockwise from straight up.
extern const char letter_short_names[6][12];
// Labels by [first move - 1][second move - 1]. The entry leading back where the first move
// started is always empty; "_" is a space, "<-" a backspace.
extern const char letter_names[6][6][5];

// ---- Commands in the free slots of group "QX <-" ------------------------------------------
// Each stands in an empty entry of letter_names, [group - 1][move - 1], while its option is on.
enum { QUIT_GROUP = 5, QUIT_MOVE = 4 };           // the ending, "[END]"
enum { TAKE_WORD_GROUP = 5, TAKE_WORD_MOVE = 3 }; // the rest of the completion, "[W]"
extern const char quit_label[];
extern const char take_word_label[];
extern int quit_symbol_on; // --quit-symbol: the ending stands in the table
extern int take_word_on;   // --take-word: the take-the-word symbol stands in the table

// ---- What a move means ----------------------------------------------------------------------

enum symbol_kind {
    SYMBOL_NONE,      // an empty slot or the way back: nothing is written
    SYMBOL_LETTER,    // label: the capital letter written
    SYMBOL_SPACE,     // "_"
    SYMBOL_BACKSPACE, // "<-"
    SYMBOL_END,       // the ending chosen by pointer
    SYMBOL_TAKE_WORD, // the rest of the completion shown, and a space
};

struct symbol_meaning {
    symbol_kind kind;
    const char *label; // as drawn; "" for none
};

// The meaning of the second move with this code (1..6) from the group chosen by state (1..6).
symbol_meaning symbol_at(int state, int code);
// The label drawn at direction k (0..5) around the current hexagon for the selection state.
const char *shown_label(int state, int k);
// Whether the move with this code from the group chosen by state is that command.
bool is_quit_move(int state, int code);
bool is_take_word_move(int state, int code);

// ---- The table as moves -----------------------------------------------------------------------

// The direction codes 1..6 (the group, then the letter) of the label whose first character is
// label ('_' space, '<' backspace, capitals); false when none has it.
bool letter_moves(char label, int *group, int *letter);
// The move from the second stage straight back where the first move started: it writes nothing.
int way_back_move(int state);

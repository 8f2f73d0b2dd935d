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
enum { QUIT_GROUP = 5, QUIT_MOVE = 4 }; // the ending, "[END]"
// The word stage's slot, "[WORDS]" (interface/word_stage.h).
enum { WORD_STAGE_GROUP = 5, WORD_STAGE_MOVE = 3 };
enum { WORD_STAGE_MAX = 5 }; // the stage's neighbours beside the way back
extern const char quit_label[];
extern const char word_stage_label[];
// The symbol a take writes: a whole word and a space in one crossing.
extern const char take_word_label[];
extern int quit_symbol_on;  // --quit-symbol: the ending stands in the table
extern int word_stage_size; // --word-stage N: the stage's slot stands, offering N candidates

// ---- What a move means ----------------------------------------------------------------------

enum symbol_kind {
    SYMBOL_NONE,       // an empty slot or the way back: nothing is written
    SYMBOL_LETTER,     // label: the capital letter written
    SYMBOL_SPACE,      // "_"
    SYMBOL_BACKSPACE,  // "<-"
    SYMBOL_END,        // the ending chosen by pointer
    SYMBOL_WORD_STAGE, // opens the word stage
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
bool is_word_stage_move(int state, int code);

// ---- The table as moves -----------------------------------------------------------------------

// The direction codes 1..6 (the group, then the letter) of the label whose first character is
// label ('_' space, '<' backspace, capitals); false when none has it.
bool letter_moves(char label, int *group, int *letter);
// The move from the second stage straight back where the first move started: it writes nothing.
int way_back_move(int state);

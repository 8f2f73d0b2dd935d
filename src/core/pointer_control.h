// Control with the pointer alone: the plane rests while the pointer is outside the window (and,
// with the rest zone, on the texts), with a mark at the cursor that says so; an ending symbol
// in the letter table; and the typing of what is written into the window that has the focus.
#pragma once

extern int rest_zone_on;   // --rest-zone: the plane also rests while the pointer is on the texts
extern int quit_symbol_on; // --quit-symbol: group "QX <-", then down-right, ends the program
extern int typing_on;      // --type: the text written goes to the focused window as keys

// The quit symbol's place in the letter table: [group - 1][move - 1], an empty entry.
enum { QUIT_GROUP = 5, QUIT_MOVE = 4 };
extern const char quit_label[];

// Decided at the start of every update from the pointer: whether this step leaves the plane
// where it is.
bool plane_rests(void);
// The label drawn at direction k around the current hexagon for the selection state.
const char *shown_label(int state, int k);
// Whether the move with this code from the group chosen by state is the quit symbol.
bool is_quit_move(int state, int code);
void choose_pointer_ending(void);
int pointer_ending_chosen(void); // the loop ends as at Escape
void draw_rest_mark(void);       // while the plane rests
// With typing on: the keys that bring the focused window's copy of the text to the text as it
// stands (backspaces for what changed, then the new characters).
void type_what_was_written(void);

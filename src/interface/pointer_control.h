// Control with the pointer alone: the plane rests while the pointer is outside the window (and,
// with the rest zone, on the texts), with a mark at the cursor that says so; and the ending
// chosen by the symbol of the letter table (interface/layout.h).
#pragma once

extern int rest_zone_on; // --rest-zone: the plane also rests while the pointer is on the texts

// Decided at the start of every update from the pointer: whether this step leaves the plane
// where it is.
bool plane_rests(void);
void choose_pointer_ending(void);
int pointer_ending_chosen(void); // the loop ends as at Escape
void draw_rest_mark(void);       // while the plane rests

// Control with the pointer alone: the plane rests while the pointer is outside the window (and,
// with the rest zone, on the texts), and the frame says so: the plane dims, and two bars and the
// word "resting" stand at the cursor. Also the ending chosen by the symbol of the letter table
// (interface/layout.h).
#pragma once

extern int rest_zone_on; // --rest-zone: the plane also rests while the pointer is on the texts

// Decided at the start of every update from the pointer: whether this step leaves the plane
// where it is.
bool plane_rests(void);
bool plane_resting(void); // what the latest plane_rests decided
// A colour of the plane (red, green, blue) as the frame draws it: darker while the plane rests.
void rest_dimmed(int rgb[3]);
void choose_pointer_ending(void);
int pointer_ending_chosen(void); // the loop ends as at Escape
void draw_rest_mark(void);       // while the plane rests

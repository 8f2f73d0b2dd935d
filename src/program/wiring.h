// What the program adds to every update of the interface: the copy task's phrase drawn over the
// grid, with a line at the bottom of the window while the personal model waits for another
// program's lock to be saved, and after the frame the text kept in the --out file, the copy
// task's step and the keys typed, in that order.
#pragma once

// Hands the interface the program's hooks (interface/hex.h); call before the first update.
void wire_program_to_interface(void);

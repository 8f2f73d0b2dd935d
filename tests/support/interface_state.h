// Puts the shared interface state back to what a fresh 800 x 600 program has after start-up,
// with the plane offset at (0, 0): the screen centre on the corner next to hexagon (1, 0).
// Also resets the cursor dynamics, the edit buffers and the recording platform double, and
// sets the plain pull law with no word stage, the letters in capitals and no "more" stage.
#pragma once

void reset_interface_state(void);

// What whole updates need beside that state, as start-up makes it: the motion history, the
// estimator of its derivatives and the predicted path's spline; and their release.
void open_update_buffers(void);
void close_update_buffers(void);

// The end of the interactive program, however it was asked to end (platform/endings.h): the
// text printed and kept, the personal model saved, the log closed; and the exit status.
#pragma once

#include "platform/endings.h"

// Call first thing in main: a standard stream that is closed at start is opened on /dev/null,
// so that no file the program opens later takes its number (the text printed at the end would
// go into it). A closed standard output is remembered and reported at the end.
void ending_guard_standard_streams(void);

// Closes the --out file, prints the written text as one line on standard output and closes it,
// saves the personal model and closes the session (its metrics table on stderr). Status: 0 for
// Escape or the close button, 128 + the signal's number after a signal, 1 when the display or
// the window was lost; 1 instead whenever the text could not be printed or kept, or the personal
// model not saved, or the log not written (each said on stderr). Runs once, on whichever thread
// calls it first; later calls wait for it and return the same status.
int hex_finish(const end_request &why);

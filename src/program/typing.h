// --type: what is written goes, as key presses, to the window that has the keyboard focus.
#pragma once

extern int typing_on; // --type

// With typing on: the keys that bring the focused window's copy of the text to the text as it
// stands (backspaces for what changed, then the new characters).
void type_what_was_written(void);

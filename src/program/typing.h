// --type: what is written goes, as key presses, to the window that has the keyboard focus. The
// keys follow the focus: each character typed is kept with the window it went to, so that a
// backspace deletes it only where it went, and only while that window has the focus; the
// program's own text is never changed by where the focus is.
#pragma once

extern int typing_on; // --type

// With typing on: the keys that bring the focused window's share of the text to the text as it
// stands: a BackSpace for each character taken back that went to this window, then the new
// characters, which now belong to it: letters in their case (with every letter a capital, as
// lower-case keys), digits, marks, spaces and line ends (Return). Characters taken back that went
// to another window stay there, untouched.
void type_what_was_written(void);

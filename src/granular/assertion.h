// Fatal checks of the granular engine: a table that could not be allocated stops the program.
#pragma once

// When holds is false, prints the failed condition and the module that checked it on standard
// error and aborts. condition is the text of the check as it reads in the module.
void require(bool holds, const char *condition, const char *module);

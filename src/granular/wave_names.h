// The wave files of the working directory. Part of the sys_granular layer; it needs only
// directory reading, so it lives apart from the graphics library.
#pragma once

// The names of the entries of "." longer than four characters that end in ".wav" in any case, in
// directory order, as a heap array of heap strings owned by the caller; *count is their number.
// The array has one more entry, null, after the last name. A directory that cannot be opened
// gives *count 0 and an array holding only the null entry. When the directory changes between
// the two passes, *count is the number of names actually stored (never more than first counted).
char **read_wave_names(int *count);

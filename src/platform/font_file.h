// A font datafile from outside (the working directory may hold anyone's "arial.dat") is read by
// the library only after a trial: a private copy is taken, and a child process loads, draws and
// releases it first. A file that crashes the child, corrupts its heap, hangs it, or is no font
// is refused; the library in this process then reads only the copy the child read.
#pragma once

#include <string>

struct font_copy {
    int fd = -1;      // the private copy, open; -1 when none
    std::string path; // a name the library can open it by
};

// Copies path and tries the copy in a child process. True with the copy open in *copy; false
// with a reason (the copy closed), or with *missing set when path does not exist at all.
bool font_file_try(const char *path, font_copy *copy, bool *missing, std::string *reason);
// Closes the copy (the library keeps what it loaded from it).
void font_copy_close(font_copy *copy);

// Run-time loading of shared libraries over the POSIX dynamic loader, with failures reported as
// numeric codes in the calling thread's last-error slot, as the tracker loader expects.
#pragma once

#include <stdint.h>

typedef void *libloader_handle;

// Codes left in the last-error slot by a failed call, numbered as the tracker loader's messages
// expect. Every other failure (a library that is not one for this machine, a library it needs
// that is missing, a failed unload) gets LIBLOADER_FAILED, a code those messages do not name;
// the loader's own account of it is in libloader_error_text().
enum {
    LIBLOADER_FILE_NOT_FOUND = 2, // no file of that name on the search path
    LIBLOADER_FAILED = 126,
    LIBLOADER_SYMBOL_NOT_FOUND = 127
};

// Opens a library, searched as the dynamic loader searches (LD_LIBRARY_PATH, the program's
// run path, the system's library directories) unless the name holds a '/'. A bare name ending
// in ".dll" stands for the Linux library of that stem: "isense.dll" opens "libisense.so".
// Returns null on failure.
libloader_handle libloader_open(const char *name);

// Address of an exported function, or null (LIBLOADER_SYMBOL_NOT_FOUND) when it is missing.
void *libloader_symbol(libloader_handle lib, const char *name);

// Drops one reference; the library is unmapped when none is left. Non-zero on success.
int libloader_close(libloader_handle lib);

// The code and the loader's own text of the calling thread's last failure. Successful calls
// leave both as they were; the text is "" until something has failed.
uint32_t libloader_error(void);
const char *libloader_error_text(void);

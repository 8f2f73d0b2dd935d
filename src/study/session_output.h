// The files a session writes, and what becomes of a write that fails: the first failure of a
// file is reported on standard error at once, the file is written no more, and the session
// goes on. A file holds whole rows only: a row that cannot be written whole is cut back, so
// that the file ends where the last whole row ended. session_output_failed tells whether any
// file of the session failed.
#pragma once

#include <string>
#include <sys/types.h>

struct session_output {
    int fd = -1;
    std::string path;
    off_t whole = 0; // bytes of whole rows written
    bool failed = false;
};

// Creates path, never replacing a file unless force. False with a one-line reason.
bool session_output_create(session_output *out, const char *path, bool force, std::string *error);
// Writes text, a row or more, whole or not at all; the system holds it at once (no buffer of
// ours). A closed output or one that failed before: nothing.
void session_output_write(session_output *out, const std::string &text);
// Closes the file (a failure of the close counts as a failed write). Nothing when not open.
void session_output_close(session_output *out);
// Removes the file, after closing it: for a file this session created and must not leave.
void session_output_discard(session_output *out);

// Whether a write or close of any output failed since the program started.
int session_output_failed(void);
void session_output_reset_failure(void); // for tests

// Readers open only regular files: a FIFO, a device or a directory named where a file is
// expected would block the reader or feed it endless bytes.
#pragma once

#include <string>

// True when path names a regular file (through symbolic links). Otherwise false with a reason
// that names the path: what it is ("is a FIFO", "is a directory", ...) or why it cannot be
// examined (strerror of the failure).
bool regular_file_check(const char *path, std::string *error);

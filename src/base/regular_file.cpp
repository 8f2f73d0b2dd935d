/*
 * One stat call decides everything and nothing is opened, so the check itself cannot block on a
 * FIFO. A refusal always starts with the path, followed by the strerror text or by what was found
 * there.
 */
#include "base/regular_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

static const char *kind_of(mode_t mode) {
    if (S_ISDIR(mode))
        return "is a directory";
    if (S_ISFIFO(mode))
        return "is a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "is a device";
    if (S_ISSOCK(mode))
        return "is a socket";
    return "is not a regular file";
}

bool regular_file_check(const char *path, std::string *error) {
    struct stat status;
    if (stat(path, &status) != 0) {
        *error = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISREG(status.st_mode))
        return true;
    *error = std::string(path) + " " + kind_of(status.st_mode);
    return false;
}

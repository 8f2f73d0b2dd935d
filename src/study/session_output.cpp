/*
 * Writes the log files straight through file descriptors, so that a row does not wait in a buffer
 * of the program. An output is created, written to any number of times and then either closed or
 * discarded; an fd of -1 means not open and makes those later calls do nothing. A failure is kept
 * twice: in the output, where it stops further writes to that file, and in any_failure, which
 * outlives the outputs.
 */
#include "study/session_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

static bool any_failure = false;

// On failure out is left as it was. On success it is reset as a whole, so an output still open
// must be closed first or its descriptor is lost.
bool session_output_create(session_output *out, const char *path, bool force, std::string *error) {
    // O_EXCL: never replace a file that is there, unless asked to.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (force ? O_TRUNC : O_EXCL);
    int fd = open(path, flags, 0666);
    if (fd < 0) {
        if (errno == EEXIST)
            *error = std::string("the log file '") + path + "' exists; --force replaces it";
        else
            *error =
                std::string("cannot create the log file '") + path + "': " + std::strerror(errno);
        return false;
    }
    *out = session_output();
    out->fd = fd;
    out->path = path;
    return true;
}

static void report_failure(session_output *out, int error_number) {
    out->failed = true;
    any_failure = true;
    std::fprintf(stderr,
                 "hex: cannot write the log file '%s': %s; it is not written from here on, "
                 "the session goes on\n",
                 out->path.c_str(), std::strerror(error_number));
}

// Every byte of text at the end of fd, through short writes and interruptions.
static bool write_all(int fd, const std::string &text, int *error_number) {
    for (size_t done = 0; done < text.size();) {
        // write may take only part: if 4 of 10 bytes go out, the next round offers the remaining
        // 6.
        ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A result of 0 sets no errno, so it is reported as a full disk instead of being tried
        // forever.
        if (wrote <= 0) {
            *error_number = wrote < 0 ? errno : ENOSPC;
            return false;
        }
        done += (size_t)wrote;
    }
    return true;
}

void session_output_write(session_output *out, const std::string &text) {
    if (out->fd < 0 || out->failed)
        return;
    int error_number = 0;
    if (write_all(out->fd, text, &error_number)) {
        // whole grows only after the full text is out, so it is the length to cut back to. With
        // 100 bytes whole and 20 bytes of a 50-byte row written, the file shrinks from 120 to 100.
        out->whole += (off_t)text.size();
        return;
    }
    // A full disk takes part of a row: cut it off (a file that cannot be cut, a device, was
    // given no part of it).
    if (ftruncate(out->fd, out->whole) != 0 && errno != EINVAL)
        std::fprintf(stderr,
                     "hex: the log file '%s' could not be cut back to its last whole row: "
                     "%s\n",
                     out->path.c_str(), std::strerror(errno));
    // The error number was saved by write_all, because ftruncate may have changed errno since.
    report_failure(out, error_number);
}

void session_output_close(session_output *out) {
    if (out->fd < 0)
        return;
    errno = 0;
    int closed = close(out->fd);
    // The descriptor is given up even when close failed, so a second call cannot close a number
    // that the system has since reused.
    out->fd = -1;
    if (closed != 0 && !out->failed)
        report_failure(out, errno ? errno : EIO);
}

void session_output_discard(session_output *out) {
    if (out->fd < 0)
        return;
    close(out->fd);
    out->fd = -1;
    unlink(out->path.c_str());
}

int session_output_failed(void) {
    return any_failure;
}

void session_output_reset_failure(void) {
    any_failure = false;
}

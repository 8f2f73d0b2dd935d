#include "study/session_output.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

static bool any_failure = false;

bool session_output_create(session_output *out, const char *path, bool force, std::string *error) {
    // "x": never replace a file that is there, unless asked to.
    FILE *file = std::fopen(path, force ? "w" : "wx");
    if (!file) {
        if (errno == EEXIST)
            *error = std::string("the log file '") + path + "' exists; --force replaces it";
        else
            *error =
                std::string("cannot create the log file '") + path + "': " + std::strerror(errno);
        return false;
    }
    *out = session_output();
    out->file = file;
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

void session_output_write(session_output *out, const std::string &text) {
    if (!out->file || out->failed)
        return;
    errno = 0;
    // fwrite, not fputs: a row is written whole whatever bytes it holds.
    if (std::fwrite(text.data(), 1, text.size(), out->file) != text.size() ||
        std::fflush(out->file) != 0)
        report_failure(out, errno ? errno : EIO);
}

void session_output_close(session_output *out) {
    if (!out->file)
        return;
    errno = 0;
    int closed = std::fclose(out->file);
    out->file = nullptr;
    if (closed != 0 && !out->failed)
        report_failure(out, errno ? errno : EIO);
}

void session_output_discard(session_output *out) {
    if (!out->file)
        return;
    std::fclose(out->file);
    out->file = nullptr;
    unlink(out->path.c_str());
}

int session_output_failed(void) {
    return any_failure;
}

void session_output_reset_failure(void) {
    any_failure = false;
}

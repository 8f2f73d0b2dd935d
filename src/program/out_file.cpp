#include "program/out_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct out_state {
    int fd = -1;
    std::string path;
    off_t start = 0;            // where the session's part begins: the file's size at opening
    bool needs_newline = false; // the earlier content does not end a line
    std::string lines;          // finished lines of the session, each ending with '\n'
    std::string on_disk;        // the session's part as the file holds it
    bool on_disk_known = true;  // false after a failed write: rewrite the whole part
    bool failed = false;
    bool told = false;
};
out_state out;

void tell(const char *what, int error_number) {
    if (out.told)
        return;
    std::fprintf(stderr, "hex: --out %s: %s: %s\n", out.path.c_str(), what,
                 std::strerror(error_number));
    out.told = true;
}

bool write_all(const char *data, size_t length, off_t at) {
    while (length > 0) {
        const ssize_t wrote = pwrite(out.fd, data, length, at);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += wrote;
        length -= static_cast<size_t>(wrote);
        at += wrote;
    }
    return true;
}

// Brings the session's part of the file to part: cut back to the common start, then write the
// rest, then sync. A kill between the two leaves the common start: at most one symbol lost.
void store(const std::string &part) {
    size_t same = 0;
    if (out.on_disk_known)
        while (same < part.size() && same < out.on_disk.size() && part[same] == out.on_disk[same])
            ++same;
    if (out.on_disk_known && same == part.size() && same == out.on_disk.size())
        return;
    bool ok = true;
    if (!out.on_disk_known || same < out.on_disk.size())
        ok = ftruncate(out.fd, out.start + static_cast<off_t>(same)) == 0;
    ok = ok &&
         write_all(part.data() + same, part.size() - same, out.start + static_cast<off_t>(same));
    ok = ok && fsync(out.fd) == 0;
    if (!ok) {
        out.failed = true;
        out.on_disk_known = false;
        tell("the text could not be kept", errno);
        return;
    }
    out.on_disk = part;
    out.on_disk_known = true;
}

std::string session_part(const std::string &text, bool closing) {
    std::string part = out.lines + text;
    if (closing && !text.empty())
        part += '\n';
    if (!part.empty() && out.needs_newline)
        part.insert(part.begin(), '\n');
    return part;
}

std::string current_text;

} // namespace

bool out_file_open(const char *path, std::string *error) {
    out = out_state();
    out.path = path;
    // Not blocking: a FIFO would otherwise hold the start-up until someone reads it.
    const int fd = open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = std::string("--out ") + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *error = std::string("--out ") + path + ": not a regular file";
        close(fd);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        *error =
            std::string("--out ") + path +
            (errno == EWOULDBLOCK ? ": another session is writing to it"
                                  : std::string(": cannot be locked: ") + std::strerror(errno));
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    out.fd = fd;
    out.start = info.st_size;
    char last = '\n';
    if (info.st_size > 0 && pread(fd, &last, 1, info.st_size - 1) != 1) {
        *error = std::string("--out ") + path + ": " + std::strerror(errno);
        close(fd);
        out.fd = -1;
        return false;
    }
    out.needs_newline = last != '\n';
    current_text.clear();
    return true;
}

int out_file_active(void) {
    return out.fd >= 0;
}

void out_file_keep(const std::string &text) {
    if (out.fd < 0)
        return;
    current_text = text;
    store(session_part(text, false));
}

void out_file_next_line(void) {
    if (out.fd < 0 || current_text.empty())
        return;
    out.lines += current_text + '\n';
    current_text.clear();
    store(session_part("", false));
}

bool out_file_close(void) {
    if (out.fd < 0)
        return true;
    store(session_part(current_text, true));
    if (close(out.fd) != 0 && !out.failed) {
        out.failed = true;
        tell("closing failed", errno);
    }
    out.fd = -1;
    return !out.failed;
}

/*
 * Turns an outside datafile into either an open descriptor on a tested copy or a reason for
 * refusing it. font_file_try copies the file into memory, checks its first bytes, then forks a
 * child that loads and draws the font. The child answers only through how it ends, which verdict
 * puts into words; an empty reason means the copy passed.
 */
#include "platform/font_file.h"

#include <allegro.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr off_t largest_font_file = 16 << 20;
constexpr int trial_limit_ms = 5000;

// The file's bytes into an anonymous file of this process's own, which nobody else can change.
int private_copy(const char *path, std::string *reason) {
    // O_NONBLOCK keeps the open from waiting for a writer when path names a pipe; the file type
    // check below then turns the pipe away.
    const int in = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        *reason = std::strerror(errno);
        return -1;
    }
    struct stat info;
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > largest_font_file) {
        *reason = !S_ISREG(info.st_mode) ? "it is not a regular file" : "it is too large";
        close(in);
        return -1;
    }
    const int out = memfd_create("font", 0);
    if (out < 0) {
        *reason = std::string("no private copy: ") + std::strerror(errno);
        close(in);
        return -1;
    }
    char block[65536];
    ssize_t got;
    while ((got = read(in, block, sizeof block)) > 0)
        if (write(out, block, static_cast<size_t>(got)) != got) {
            got = -1;
            break;
        }
    // Kept before close, which may overwrite errno.
    const int failure = errno;
    close(in);
    if (got < 0) {
        *reason = std::strerror(failure);
        close(out);
        return -1;
    }
    return out;
}

// Both packed and unpacked datafiles start with one of these, then (unpacked) "ALL.".
bool has_datafile_magic(int fd) {
    unsigned char head[8];
    if (pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head))
        return false;
    const bool unpacked = std::memcmp(head, "slh.ALL.", 8) == 0;
    const bool packed = std::memcmp(head, "slh!", 4) == 0;
    return unpacked || packed;
}

// In the child: everything the program will do with the font, then its release, which lets the
// allocator see a heap that the loader overran. Exit status 0 when all went well.
[[noreturn]] void trial(const char *path) {
    // Status 3 means the trial could not be set up, 4 that the file did not load, 5 that its first
    // object is no usable font; verdict must agree with these numbers. _exit keeps handlers
    // inherited from the parent from running here.
    if (install_allegro(SYSTEM_NONE, &errno, nullptr) != 0)
        _exit(3);
    DATAFILE *data = load_datafile(path);
    if (data == nullptr)
        _exit(4);
    if (data[0].type != DAT_FONT || data[0].dat == nullptr)
        _exit(5);
    FONT *loaded = static_cast<FONT *>(data[0].dat);
    BITMAP *canvas = create_bitmap_ex(32, 400, 100);
    if (canvas == nullptr)
        _exit(3);
    char all[256];
    // Codes 1 to 255 land at indexes 0 to 254; code 0 is left out because it would end the string.
    for (int code = 1; code < 256; ++code)
        all[code - 1] = static_cast<char>(code);
    all[255] = '\0';
    if (text_height(loaded) <= 0 || text_length(loaded, all) < 0)
        _exit(5);
    textout_ex(canvas, loaded, all, 0, 0, makecol_depth(32, 255, 255, 255), -1);
    destroy_bitmap(canvas);
    unload_datafile(data);
    _exit(0);
}

std::string verdict(int status) {
    if (WIFSIGNALED(status))
        return std::string("reading it failed (") + strsignal(WTERMSIG(status)) + ")";
    switch (WEXITSTATUS(status)) {
    case 0:
        return "";
    case 4:
        return "it is not a datafile the library can read";
    case 5:
        return "its first object is not a font";
    default:
        return "it could not be tried";
    }
}

std::string run_trial(const std::string &path) {
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t child = fork();
    if (child < 0)
        return std::string("it could not be tried: ") + std::strerror(errno);
    if (child == 0) {
        // A message of the library's own would only confuse: the parent says what matters.
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        trial(path.c_str());
    }
    int status = 0;
    // Polls about every 5 ms, so up to 1000 times for the 5000 ms limit, since a blocking waitpid
    // would hang along with the child.
    for (int waited = 0; waited < trial_limit_ms; waited += 5) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child)
            return verdict(status);
        if (done < 0 && errno != EINTR)
            return "it could not be tried";
        usleep(5000);
    }
    kill(child, SIGKILL);
    // Reaps the killed child so that no zombie remains.
    waitpid(child, &status, 0);
    return "reading it took too long";
}

} // namespace

bool font_file_try(const char *path, font_copy *copy, bool *missing, std::string *reason) {
    *missing = false;
    struct stat info;
    // Only ENOENT counts as missing, and reason then stays untouched; after any other failure
    // private_copy still tries to open the file.
    if (stat(path, &info) != 0 && errno == ENOENT) {
        *missing = true;
        return false;
    }
    const int fd = private_copy(path, reason);
    if (fd < 0)
        return false;
    if (!has_datafile_magic(fd)) {
        *reason = "it is not a datafile";
        close(fd);
        return false;
    }
    copy->fd = fd;
    // Opening this name starts at the beginning of the copy, wherever fd's own position is. The
    // forked child inherits fd, so the same name works there, but only while fd stays open.
    copy->path = "/proc/self/fd/" + std::to_string(fd);
    *reason = run_trial(copy->path);
    if (reason->empty())
        return true;
    font_copy_close(copy);
    return false;
}

void font_copy_close(font_copy *copy) {
    if (copy->fd >= 0)
        close(copy->fd);
    copy->fd = -1;
    copy->path.clear();
}

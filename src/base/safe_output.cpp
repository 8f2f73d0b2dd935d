/*
 * Replaces a file by writing a temporary beside it and renaming that over the target. open()
 * resolves links, clears leftovers and creates a locked temporary; the caller writes to file(), a
 * stdio stream whose bytes pass through sink_write; commit() then flushes, syncs, closes and
 * renames, in that order. The stream, the sink and the temporary's name are the shared state, and
 * discard() resets the stream and the name. Writers and cleaners coordinate only through flock on
 * the temporary.
 */
#include "base/safe_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

const char partial_mark[] = ".partial-";
constexpr int suffix_letters = 6;

std::string directory_of(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string base_name_of(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a write to path replaces: symbolic links followed, even to a file not yet there.
std::string link_target(const std::string &path) {
    std::string at = path;
    struct stat status;
    // The limit of 40 ends the walk on links that form a loop. A missing file makes lstat fail,
    // which also ends it, so a dangling link gives the name it points to.
    for (int depth = 0; depth < 40 && lstat(at.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
         ++depth) {
        char buffer[4096];
        ssize_t length = readlink(at.c_str(), buffer, sizeof buffer - 1);
        if (length <= 0)
            break;
        std::string next(buffer, (size_t)length);
        // A relative link is resolved from the folder that holds it: /a/b pointing to ../c gives
        // /a/../c.
        at = next[0] == '/' ? next : directory_of(at) + "/" + next;
    }
    return at;
}

std::string reason(const std::string &path, int error_number) {
    return "cannot write " + path + ": " + std::strerror(error_number);
}

// Removes temporaries of target that no live writer holds: a writer keeps its own locked.
void remove_stale_temporaries(const std::string &target) {
    std::string directory = directory_of(target);
    std::string prefix = base_name_of(target) + partial_mark;
    DIR *listing = opendir(directory.c_str());
    if (!listing)
        return;
    while (dirent *entry = readdir(listing)) {
        std::string name = entry->d_name;
        // For target out.txt the prefix has 16 characters, so only names of exactly 22 that start
        // with it qualify. compare() returns nonzero for a different prefix.
        if (name.size() != prefix.size() + suffix_letters || name.compare(0, prefix.size(), prefix))
            continue;
        // O_NONBLOCK keeps a FIFO of that name from stalling the cleanup, and O_NOFOLLOW refuses a
        // symbolic link.
        int fd =
            openat(dirfd(listing), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status;
        // The lock attempt does not wait: it fails while another writer holds the file, which is
        // then left alone.
        if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirfd(listing), name.c_str(), 0);
        close(fd);
    }
    closedir(listing);
}

// Called by stdio when it empties its buffer. Short writes are continued until all bytes are out.
// A failure returns 0, because a fopencookie write function must not return a negative value, and
// the first error number is kept in the sink for commit().
ssize_t sink_write(void *cookie, const char *bytes, size_t size) {
    auto *to = static_cast<safe_output::sink *>(cookie);
    size_t done = 0;
    while (done < size) {
        ssize_t wrote = write(to->fd, bytes + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            if (!to->write_error)
                to->write_error = wrote < 0 ? errno : ENOSPC;
            return 0;
        }
        done += (size_t)wrote;
    }
    return (ssize_t)size;
}

// Runs inside fclose, which therefore also releases the lock. Anything that needs the descriptor,
// such as fsync, has to come before fclose.
int sink_close(void *cookie) {
    auto *to = static_cast<safe_output::sink *>(cookie);
    int closed = close(to->fd);
    to->fd = -1;
    return closed;
}

// Mixes clock, process id and attempt so that concurrent writers rarely pick the same name.
// Uniqueness does not depend on it: open() creates the file with O_EXCL and tries again on a
// collision.
std::string random_suffix(unsigned attempt) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned long long bits =
        (unsigned long long)std::chrono::steady_clock::now().time_since_epoch().count() ^
        ((unsigned long long)getpid() << 20) ^
        ((unsigned long long)attempt * 0x9E3779B97F4A7C15ull);
    std::string suffix;
    for (int k = 0; k < suffix_letters; ++k) {
        bits = bits * 6364136223846793005ull + 1442695040888963407ull;
        // The higher bits are used because the low bits of such a generator repeat after short
        // periods. The subtraction leaves out the terminating NUL, so the index stays within the
        // 62 letters.
        suffix += letters[(bits >> 33) % (sizeof letters - 1)];
    }
    return suffix;
}

} // namespace

safe_output::~safe_output() {
    discard();
}

// Any output still in progress on this object is dropped first, so one object can serve several
// files in turn.
bool safe_output::open(const char *path, std::string *error) {
    discard();
    shown = path;
    target = link_target(path);
    remove_stale_temporaries(target);
    struct stat existing;
    bool replaces = stat(target.c_str(), &existing) == 0;
    // Renaming over a device, a FIFO or a directory would replace it rather than write to it.
    if (replaces && !S_ISREG(existing.st_mode)) {
        failure = EINVAL;
        *error = "cannot write " + shown + ": not a regular file";
        return false;
    }
    // Another attempt is made after a name collision or when the lock and identity check below
    // fails; any other creation error ends the call at once.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        std::string name = target + partial_mark + random_suffix(attempt);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            failure = errno;
            *error = reason(shown, failure);
            return false;
        }
        // Locked before anything is written; a cleaner of another writer may have taken the
        // file between its creation and the lock, so it must still be there under its name.
        struct stat own, named;
        if (flock(fd, LOCK_EX) != 0 || fstat(fd, &own) != 0 || stat(name.c_str(), &named) != 0 ||
            own.st_ino != named.st_ino || own.st_dev != named.st_dev) {
            close(fd);
            continue;
        }
        // The mode given at creation is reduced by the umask, so the old permissions are set
        // explicitly. The mask drops the file type bits from st_mode.
        if (replaces)
            fchmod(fd, existing.st_mode & 07777);
        // The stream keeps a pointer to this member, so the object must stay where it is while the
        // stream is open.
        written = {fd, 0};
        cookie_io_functions_t calls = {nullptr, sink_write, nullptr, sink_close};
        stream = fopencookie(&written, "wb", calls);
        if (!stream) {
            failure = errno;
            close(fd);
            unlink(name.c_str());
            *error = reason(shown, failure);
            return false;
        }
        // Set only once the stream exists; the failure paths above remove their file themselves,
        // so discard() has nothing to do after them.
        temporary = name;
        return true;
    }
    failure = EEXIST;
    *error = "cannot write " + shown + ": no free name for a temporary file";
    return false;
}

bool safe_output::commit(std::string *error) {
    if (!stream) {
        failure = EBADF;
        *error = "cannot write " + shown + ": not open";
        return false;
    }
    // The flush comes before fsync, which can only sync bytes that have already left the stdio
    // buffer. This test also catches write errors from earlier calls, so callers need not check
    // each fwrite.
    bool complete = fflush(stream) == 0 && !ferror(stream) && !written.write_error;
    failure = written.write_error;
    if (complete && fsync(written.fd) != 0) {
        complete = false;
        failure = errno;
    }
    // The stream is closed even after a failure, to free the descriptor, but an error here is
    // recorded only if nothing failed before.
    if (fclose(stream) != 0 && complete) {
        complete = false;
        failure = errno;
    }
    stream = nullptr;
    if (complete && rename(temporary.c_str(), target.c_str()) != 0) {
        complete = false;
        failure = errno;
    }
    if (!complete) {
        unlink(temporary.c_str());
        temporary.clear();
        // A stream can be marked as failed without the sink having recorded an error number; EIO
        // then stands in, so that error_number() is not 0 after a failure.
        if (!failure)
            failure = EIO;
        *error = reason(shown, failure);
        return false;
    }
    // The name is forgotten because the file now lives under the target's name and discard() must
    // not unlink it.
    temporary.clear();
    // The rename reaches the disk with the directory.
    int directory = ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        fsync(directory);
        close(directory);
    }
    return true;
}

// May be called at any time and repeatedly: after a commit or an earlier discard both conditions
// are false. Closing may still flush buffered bytes, but they reach only the temporary.
void safe_output::discard() {
    if (stream) {
        fclose(stream);
        stream = nullptr;
    }
    if (!temporary.empty()) {
        unlink(temporary.c_str());
        temporary.clear();
    }
}

bool safe_write_file(const char *path, const std::string &bytes, std::string *error) {
    safe_output out;
    if (!out.open(path, error))
        return false;
    // The result is not checked here because commit() sees any failure through the stream's error
    // flag and the sink.
    fwrite(bytes.data(), 1, bytes.size(), out.file());
    return out.commit(error);
}

// If either path cannot be examined the answer is false, even when both names are equal.
bool same_file(const char *a, const char *b) {
    struct stat first, second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool path_exists(const char *path) {
    struct stat status;
    return lstat(path, &status) == 0;
}

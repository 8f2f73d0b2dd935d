#include "program/out_file.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// The file as the writer keeps it: touched by the writing thread alone while it runs.
struct out_state {
    int fd = -1;
    std::string path;
    off_t start = 0;            // where the session's part begins: the file's size at opening
    bool needs_newline = false; // the earlier content does not end a line
    std::string on_disk;        // the session's part as the file holds it
    bool on_disk_known = true;  // false after a failed write: rewrite the whole part
    bool failed = false;
    bool told = false;
};
out_state out;

// What the updates ask for, handed to the writing thread under guard.
struct asked_state {
    std::mutex guard;
    std::condition_variable wake;    // a new part to write, or the end
    std::condition_variable written; // the writer caught up
    std::string lines;               // finished lines of the session, each ending with '\n'
    std::string current_text;
    std::string wanted; // the session's part the file is to hold
    long asked = 0;     // parts asked for so far
    long done = 0;      // parts written (or failed) so far
    bool stopping = false;
    std::thread writer; // not joinable: parts are written on the caller's thread
};
// Never destroyed: a program that ends without out_file_close (a start-up failure after the
// file was opened) must not find a writing thread still joinable among its static objects.
asked_state &asked = *new asked_state;
std::atomic<bool> active{false};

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

// Under guard.
std::string session_part(const std::string &text, bool closing) {
    std::string part = asked.lines + text;
    if (closing && !text.empty())
        part += '\n';
    if (!part.empty() && out.needs_newline)
        part.insert(part.begin(), '\n');
    return part;
}

// Under guard: the writer brings the file to part soon; the caller goes on at once.
void ask(const std::string &part) {
    if (part == asked.wanted && asked.asked > 0)
        return;
    asked.wanted = part;
    const long number = ++asked.asked;
    if (asked.writer.joinable()) {
        asked.wake.notify_one();
        return;
    }
    store(part); // no writing thread could be started
    asked.done = number;
}

// The writing thread gives way to the interface's: as a batch thread it does not take the core
// from the thread that woke it, and at a lower priority it yields to it.
void yield_to_the_interface() {
    sched_param normal = {};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
    setpriority(PRIO_PROCESS, (id_t)gettid(), 10);
}

// The latest part asked for, each in turn; parts asked for during a sync are written together.
void writing_thread() {
    yield_to_the_interface();
    std::unique_lock<std::mutex> hold(asked.guard);
    for (;;) {
        asked.wake.wait(hold, [] { return asked.stopping || asked.done < asked.asked; });
        if (asked.done < asked.asked) {
            const std::string part = asked.wanted;
            const long number = asked.asked;
            hold.unlock();
            store(part);
            hold.lock();
            asked.done = number;
            asked.written.notify_all();
            continue;
        }
        if (asked.stopping)
            return;
    }
}

} // namespace

bool out_file_open(const char *path, std::string *error) {
    out_file_close(); // a session still open ends first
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
    std::lock_guard<std::mutex> hold(asked.guard);
    asked.lines.clear();
    asked.current_text.clear();
    asked.wanted.clear();
    asked.asked = asked.done = 0;
    asked.stopping = false;
    try {
        asked.writer = std::thread(writing_thread);
    } catch (const std::system_error &) {
        // Written on the caller's thread instead: slower updates, the same file.
    }
    active = true;
    return true;
}

int out_file_active(void) {
    return active ? 1 : 0;
}

void out_file_keep(const std::string &text) {
    if (!active)
        return;
    std::lock_guard<std::mutex> hold(asked.guard);
    asked.current_text = text;
    ask(session_part(text, false));
}

void out_file_next_line(void) {
    if (!active)
        return;
    std::lock_guard<std::mutex> hold(asked.guard);
    if (asked.current_text.empty())
        return;
    asked.lines += asked.current_text + '\n';
    asked.current_text.clear();
    ask(session_part("", false));
}

void out_file_wait(void) {
    std::unique_lock<std::mutex> hold(asked.guard);
    asked.written.wait(hold, [] { return asked.done >= asked.asked || !asked.writer.joinable(); });
}

bool out_file_close(void) {
    if (!active.exchange(false))
        return true;
    {
        std::lock_guard<std::mutex> hold(asked.guard);
        ask(session_part(asked.current_text, true));
        asked.stopping = true;
    }
    asked.wake.notify_one();
    if (asked.writer.joinable())
        asked.writer.join();
    if (close(out.fd) != 0 && !out.failed) {
        out.failed = true;
        tell("closing failed", errno);
    }
    out.fd = -1;
    return !out.failed;
}

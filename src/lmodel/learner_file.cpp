// The personal model's file: read at the start, saved on the learner's own thread after every
// change, and once more on the caller's thread at the end. A save never waits for the lock.
#include "lmodel/learner.h"
#include "lmodel/learner_internal.h"

#include "base/regular_file.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using steady = std::chrono::steady_clock;

enum class outcome {
    nothing,   // no change to save
    saved,     // every change of the batch is in the file
    lock_held, // another program holds the lock: nothing written
    failed,    // the reason says why; the old file is as it was
};

std::string directory_of(const std::string &path) {
    std::string directory = std::filesystem::path(path).parent_path().string();
    return directory.empty() ? "." : directory;
}

std::string lock_name(const learner *learning) {
    return learning->target + ".lock";
}

// Holds the lock beside the file for as long as it lives, when it could be had at once.
class save_lock {
  public:
    explicit save_lock(const std::string &name) {
        fd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = "cannot create the lock " + name + ": " + std::strerror(errno);
            return;
        }
        while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            busy = errno == EWOULDBLOCK;
            if (!busy)
                error = "cannot lock " + name + ": " + std::strerror(errno);
            close(fd);
            fd = -1;
            return;
        }
    }
    ~save_lock() {
        if (fd >= 0)
            close(fd); // releases the lock
    }
    save_lock(const save_lock &) = delete;
    save_lock &operator=(const save_lock &) = delete;

    bool held() const { return fd >= 0; }
    bool busy = false; // another holds it
    std::string error; // why it could not be taken, when not busy

  private:
    int fd = -1;
};

void forget(file_image *image) {
    if (image->words)
        prune_sub_tree(image->words);
    *image = file_image();
}

void remember(file_image *image, const struct stat &info) {
    image->device = info.st_dev;
    image->inode = info.st_ino;
    image->size = info.st_size;
    image->modified = info.st_mtim;
}

// Whether the file is still the one the image holds: no other session saved since.
bool image_is(const file_image &image, const struct stat &info) {
    return image.words && image.device == info.st_dev && image.inode == info.st_ino &&
           image.size == info.st_size && image.modified.tv_sec == info.st_mtim.tv_sec &&
           image.modified.tv_nsec == info.st_mtim.tv_nsec;
}

// Under the lock: what the file holds (the image, or the file read again when another session
// wrote it) plus batch, written aside and renamed over the file. The caller holds attempt.
outcome save_batch(learner *learning, const std::map<std::string, int> &batch,
                   std::string *reason) {
    save_lock lock(lock_name(learning));
    if (lock.busy)
        return outcome::lock_held;
    if (!lock.held()) {
        *reason = lock.error;
        return outcome::failed;
    }
    const char *target = learning->target.c_str();
    file_image &image = learning->image;
    struct stat info;
    if (stat(target, &info) == 0) {
        std::string not_regular;
        if (!regular_file_check(target, &not_regular)) {
            *reason = not_regular;
            return outcome::failed;
        }
        if (!image_is(image, info)) {
            forget(&image);
            image.words = ptrie_read(target);
            if (!image.words) {
                // Damaged since the start (by another program): never overwritten.
                *reason = std::string("it no longer reads as a model: ") + ptrie_read_error();
                return outcome::failed;
            }
        }
    } else if (errno != ENOENT) {
        *reason = std::strerror(errno);
        return outcome::failed;
    } else {
        forget(&image);
        image.words = ptrie_create(PTRIE_ALPHABET);
    }
    int32_t file_ids = 1; // the whole file is numbered afresh below
    for (const auto &[word, change] : batch) {
        if (change > 0)
            learner_count_in(image.words, word, change, &file_ids); // a count at its limit stays
        else
            learner_uncount(image.words, word, -change);
    }
    int32_t next = 1;
    learner_number_words(image.words, &next);
    if (!learner_write_model(image.words, target)) {
        *reason = std::strerror(errno);
        forget(&image); // it holds the batch, the file does not
        return outcome::failed;
    }
    // No other session writes while the lock is held: this is the file just written.
    if (stat(target, &info) == 0)
        remember(&image, info);
    else
        forget(&image);
    return outcome::saved;
}

// One attempt at the changes not yet in the file; the caller holds attempt. Changes made while
// it writes stay for the next one. *covers: the changes made before it began.
outcome save_unsaved(learner *learning, std::string *reason, long *covers) {
    std::map<std::string, int> batch;
    {
        std::lock_guard<std::mutex> hold(learning->guard);
        batch = learning->unsaved;
        *covers = learning->changes;
    }
    outcome result = batch.empty() ? outcome::nothing : save_batch(learning, batch, reason);
    {
        std::lock_guard<std::mutex> hold(learning->guard);
        // What is left to save: a change taken back meanwhile (a withdrawal after a commit)
        // leaves its opposite.
        if (result == outcome::saved)
            for (const auto &[word, change] : batch) {
                int &left = learning->unsaved[word];
                if ((left -= change) == 0)
                    learning->unsaved.erase(word);
            }
    }
    return result;
}

// The attempt that covered these changes is over, its outcome told.
void mark_tried(learner *learning, long covers) {
    {
        std::lock_guard<std::mutex> hold(learning->guard);
        learning->attempted = std::max(learning->attempted, covers);
    }
    learning->tried.notify_all();
}

// The state after a background attempt, and what to tell: once when saving starts to fail or to
// wait, once when it succeeds again.
void report(learner *learning, outcome result, const std::string &reason) {
    const char *filename = learning->filename.c_str();
    std::string told;
    {
        std::lock_guard<std::mutex> hold(learning->guard);
        switch (result) {
        case outcome::nothing:
            break;
        case outcome::saved:
            if (learning->failing || learning->waiting)
                told = std::string("hex: the personal model ") + filename + " is saved\n";
            learning->failing = learning->waiting = learning->locked_out = false;
            learning->retrying = false;
            break;
        case outcome::lock_held:
            if (!learning->locked_out)
                learning->locked_out_since = steady::now();
            learning->locked_out = learning->retrying = true;
            learning->failing = false;
            if (!learning->waiting && steady::now() - learning->locked_out_since >=
                                          std::chrono::milliseconds(learner_wait_told_ms)) {
                told = std::string("hex: the personal model ") + filename +
                       " waits: another program holds its lock " + lock_name(learning) +
                       "; saving is tried again until it is free\n";
                learning->waiting = true;
            }
            break;
        case outcome::failed:
            if (!learning->failing)
                told = std::string("hex: could not save the personal model ") + filename + ": " +
                       reason + "; trying again after the next word\n";
            learning->failing = true;
            learning->waiting = learning->locked_out = learning->retrying = false;
            break;
        }
    }
    // Outside the guard: a slow standard error must not hold up the caller's next change.
    if (!told.empty())
        std::fputs(told.c_str(), stderr);
}

// The saving thread gives way to the interface's: as a batch thread it does not take the core
// from the thread that woke it, and at a lower priority it yields to it.
void yield_to_the_interface() {
    sched_param normal = {};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &normal);
    setpriority(PRIO_PROCESS, (id_t)gettid(), 10);
}

// One try at saving what is unsaved, told and marked as tried; the caller holds no guard.
void save_once(learner *learning) {
    std::lock_guard<std::timed_mutex> one(learning->attempt);
    std::string reason;
    long covers = 0;
    outcome result = save_unsaved(learning, &reason, &covers);
    report(learning, result, reason);
    mark_tried(learning, covers);
}

void saving_thread(learner *learning) {
    yield_to_the_interface();
    std::unique_lock<std::mutex> hold(learning->guard);
    auto asked = [learning] { return learning->stopping || learning->pending; };
    for (;;) {
        if (learning->retrying)
            learning->wake.wait_for(hold,
                                    std::chrono::milliseconds(learning->waiting
                                                                  ? learner_lock_retry_ms
                                                                  : learner_lock_quick_retry_ms),
                                    asked);
        else
            learning->wake.wait(hold, asked);
        if (learning->stopping)
            return;
        if (!learning->pending && !learning->retrying)
            continue;
        learning->pending = false;
        hold.unlock();
        save_once(learning);
        hold.lock();
    }
}

} // namespace

ptrie_node *learner_read_file(learner *learning) {
    const char *target = learning->target.c_str();
    struct stat info;
    if (stat(target, &info) != 0 && errno == ENOENT)
        return nullptr;
    std::string not_regular;
    ptrie_node *file = nullptr;
    if (regular_file_check(target, &not_regular))
        file = ptrie_read(target);
    if (!file) {
        std::fprintf(stderr, "hex: personal model %s ignored, and left as it is: %s\n",
                     learning->filename.c_str(),
                     not_regular.empty() ? ptrie_read_error() : not_regular.c_str());
        learning->writable = false;
        return nullptr;
    }
    learning->image.words = file;
    remember(&learning->image, info); // as it was before the read: a later change shows
    return file;
}

int learner_saves_in_background = 1;

void learner_save_soon(learner *learning) {
    std::unique_lock<std::mutex> hold(learning->guard);
    if (learning->unsaved.empty() && learning->attempted >= learning->changes)
        return; // nothing new, nothing left over
    if (learning->in_background && !learning->saver_started) {
        try {
            learning->saver = std::thread(saving_thread, learning);
            learning->saver_started = true;
        } catch (const std::system_error &) {
            learning->in_background = false; // no thread to be had: saved here instead
        }
    }
    if (learning->in_background) {
        learning->pending = true;
        learning->wake.notify_one();
        return;
    }
    hold.unlock();
    save_once(learning);
}

void learner_stop_saving(learner *learning) {
    {
        std::lock_guard<std::mutex> hold(learning->guard);
        learning->stopping = true;
    }
    learning->wake.notify_one();
    if (learning->saver.joinable())
        learning->saver.join();
}

int learner_settle(learner *learning) {
    {
        std::unique_lock<std::mutex> hold(learning->guard);
        long target = learning->changes;
        if (learning->saver_started)
            learning->tried.wait(
                hold, [&] { return learning->attempted >= target && !learning->pending; });
    }
    return !learner_failed(learning);
}

int learner_save(learner *learning) {
    const char *filename = learning->filename.c_str();
    {
        std::lock_guard<std::mutex> hold(learning->guard);
        // Whatever comes next, the background waits for a new change.
        learning->pending = learning->retrying = false;
        if (learning->filename.empty() || learning->unsaved.empty())
            return 1;
    }
    if (!learning->writable) {
        std::fprintf(stderr,
                     "hex: the words learned in this session were not kept: the personal "
                     "model %s could not be read at start and is left as it is\n",
                     filename);
        return 0;
    }
    const steady::time_point deadline =
        steady::now() + std::chrono::milliseconds(learner_final_wait_ms);
    std::unique_lock<std::timed_mutex> one(learning->attempt, std::defer_lock);
    std::string reason;
    outcome result = outcome::failed;
    long covers = 0;
    if (!one.try_lock_until(deadline)) {
        reason = "a save under way did not finish in time";
    } else {
        constexpr auto pause = std::chrono::milliseconds(20);
        while ((result = save_unsaved(learning, &reason, &covers)) == outcome::lock_held &&
               steady::now() + pause < deadline)
            std::this_thread::sleep_for(pause);
    }
    bool was_failing;
    {
        std::lock_guard<std::mutex> hold(learning->guard);
        was_failing = learning->failing || learning->waiting;
        learning->failing = result == outcome::failed;
        learning->waiting = learning->locked_out = result == outcome::lock_held;
        learning->pending = learning->retrying = false;
    }
    if (result == outcome::saved || result == outcome::nothing) {
        if (was_failing)
            std::fprintf(stderr, "hex: the personal model %s is saved\n", filename);
        mark_tried(learning, covers);
        return 1;
    }
    if (result == outcome::lock_held)
        reason = "another program held its lock " + lock_name(learning) + " throughout";
    struct stat info;
    bool file_there = stat(learning->target.c_str(), &info) == 0;
    std::fprintf(stderr,
                 "hex: the words learned in this session were not kept: could not write the "
                 "personal model %s: %s; %s\n",
                 filename, reason.c_str(),
                 file_there ? "it is left as it was" : "no file was made");
    mark_tried(learning, covers);
    return 0;
}

bool learner_follow_links(const std::string &path, std::string *target) {
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            *target = at;
            return true;
        }
        std::vector<char> link((size_t)info.st_size + PATH_MAX + 1);
        ssize_t length = readlink(at.c_str(), link.data(), link.size() - 1);
        if (length < 0)
            return false;
        std::string points_to(link.data(), (size_t)length);
        at = points_to[0] == '/' ? points_to
                                 : (std::filesystem::path(at).parent_path() / points_to).string();
    }
    errno = ELOOP;
    return false;
}

bool learner_directory_takes_files(const std::string &target, std::string *reason) {
    std::string probe = target + ".partial-XXXXXX";
    int fd = mkstemp(probe.data());
    if (fd < 0) {
        *reason = "cannot create a file in " + directory_of(target) + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(probe.c_str());
    return true;
}

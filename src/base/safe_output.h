// Output files written whole or not at all. The bytes go to a temporary file beside the target,
// which is flushed, synced and renamed over the target only when complete: a full disk, a
// failed write or a kill leaves the old file as it was.
#pragma once

#include <cstdio>
#include <string>

// One output being written aside. The temporary is "TARGET.partial-XXXXXX" in the target's
// directory and stays locked while its writer lives; one left by a writer that was killed is
// removed by the next open() for the same target.
class safe_output {
  public:
    safe_output() = default;
    ~safe_output(); // a temporary not committed is removed
    safe_output(const safe_output &) = delete;
    safe_output &operator=(const safe_output &) = delete;

    // Creates the temporary for path. A symbolic link is followed: its target is replaced and
    // the link kept. An existing target's permissions carry over. False with a reason that
    // names path.
    bool open(const char *path, std::string *error);
    // The temporary, open for writing, after a successful open().
    FILE *file() const { return stream; }
    // Flushes, syncs and closes the temporary and renames it over the target. False with a
    // reason that names the target when any step (or an earlier write) failed; the temporary is
    // then removed and the target left as it was.
    bool commit(std::string *error);
    // Removes the temporary, leaving the target as it was.
    void discard();
    // The error number of the latest failed open() or commit(), for callers that report errno.
    int error_number() const { return failure; }

    // The temporary's descriptor and the first failure of a write to it, kept because a stream
    // that failed once drops its buffer and leaves no reason behind.
    struct sink {
        int fd = -1;
        int write_error = 0;
    };

  private:
    sink written;
    std::string shown;     // the path as given, for the messages
    std::string target;    // the file replaced: the path with a final symbolic link followed
    std::string temporary; // beside target
    FILE *stream = nullptr;
    int failure = 0;
};

// Writes bytes to path through a safe_output. False with a reason that names path.
bool safe_write_file(const char *path, const std::string &bytes, std::string *error);

// True when a and b name one existing file: the same device and inode, so through symbolic
// and hard links too.
bool same_file(const char *a, const char *b);

// True when something of that name exists (a dangling symbolic link too).
bool path_exists(const char *path);

// The readers under test take file names: each input is written to a file held in memory, under
// a path that fopen accepts, and rewritten for the next input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

struct fuzz_file {
    int fd = -1;
    char path[64] = "";

    explicit fuzz_file(const char *name) {
        fd = memfd_create(name, 0);
        if (fd < 0) {
            perror("memfd_create");
            abort();
        }
        snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    }
    ~fuzz_file() { close(fd); }

    // Replaces the file's contents; returns its path.
    const char *hold(const uint8_t *data, size_t size) {
        if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != (ssize_t)size) {
            perror("fuzz_file");
            abort();
        }
        return path;
    }
    // The file as a writer under test left it.
    std::vector<uint8_t> contents() const {
        std::vector<uint8_t> bytes((size_t)lseek(fd, 0, SEEK_END));
        if (pread(fd, bytes.data(), bytes.size(), 0) != (ssize_t)bytes.size())
            abort();
        return bytes;
    }
};

/*
 * Lists the wave files of the working directory in two passes over one open directory: the first
 * counts, the second copies up to that many names.
 */
#include "granular/wave_names.h"

#include "base/require.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>

static bool is_wave_name(const char *name) {
    size_t length = std::strlen(name);
    return length > 4 && strcasecmp(name + length - 4, ".wav") == 0;
}

char **read_wave_names(int *count) {
    *count = 0;
    DIR *directory = opendir(".");
    if (directory == nullptr) {
        char **wave_names = static_cast<char **>(std::calloc(1, sizeof(char *)));
        require(wave_names != nullptr, "sys_granular", "wave_names != NULL");
        return wave_names;
    }
    while (dirent *entry = readdir(directory))
        if (is_wave_name(entry->d_name))
            ++*count;
    rewinddir(directory);

    char **wave_names = static_cast<char **>(std::calloc(*count + 1, sizeof(char *)));
    require(wave_names != nullptr, "sys_granular", "wave_names != NULL");
    int stored = 0;
    // Bounded by the first count, so files added in between cannot overrun the array.
    while (stored < *count) {
        dirent *entry = readdir(directory);
        if (entry == nullptr)
            break;
        // The name is duplicated because readdir may reuse its entry on the next call.
        if (is_wave_name(entry->d_name))
            wave_names[stored++] = strdup(entry->d_name);
    }
    closedir(directory);
    *count = stored;
    return wave_names;
}

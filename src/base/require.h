// Essential tables: a failed allocation stops the program with a message that names the failed
// condition and the module, whatever the build type (assert is off in release builds).
#pragma once

#include <cstdio>
#include <cstdlib>

inline void require(bool holds, const char *module, const char *condition) {
    if (holds)
        return;
    std::fprintf(stderr, "%s: assertion \"%s\" failed\n", module, condition);
    std::abort();
}

/*
 * Ends the program on a failed check, so callers continue only when it holds.
 */
#include "granular/assertion.h"

#include <cstdio>
#include <cstdlib>

void require(bool holds, const char *condition, const char *module) {
    if (holds)
        return;
    std::fprintf(stderr, "Assertion failed in %s: %s\n", module, condition);
    std::abort();
}

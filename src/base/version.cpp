/*
 * Prints the program's name and HEXWRITE_VERSION as one line.
 */
#include "base/cmdline.h"
#include "base/version.h"

#include <cstdio>

void print_version(const char *program) {
    std::printf("%s %s\n", program, HEXWRITE_VERSION);
}

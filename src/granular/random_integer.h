// The engine's random integers: uniform in 0..32767, from the standard library's generator, which
// the engine never seeds. The generator may reach far beyond 32767 (glibc: 2^31 - 1); its low 15
// bits are kept, so a generator that already stays in 0..32767 passes through unchanged.
#pragma once

#include <cstdlib>

inline int random_integer(void) {
    return std::rand() & 0x7FFF;
}

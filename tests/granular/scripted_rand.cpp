/*
 * Serves rand from a queue that the scripting calls fill, and steps a private linear congruential
 * state once the queue is empty.
 */
#include "scripted_rand.h"

#include <cstdlib>
#include <deque>

static std::deque<int> queued;
static int calls = 0;
static unsigned fallback_state = 12345;

void script_rand(std::initializer_list<int> values) {
    // The fallback state is not rewound here, so unscripted values depend on earlier draws in the
    // process.
    queued.assign(values);
    calls = 0;
}

void script_rand_repeat(int value, int count) {
    queued.insert(queued.end(), count, value);
}

int rand_calls(void) {
    return calls;
}
int rand_pending(void) {
    return static_cast<int>(queued.size());
}

// Replaces the C library's generator for the whole executable, the engine included.
int rand(void) noexcept {
    ++calls;
    if (!queued.empty()) {
        int value = queued.front();
        queued.pop_front();
        return value;
    }
    fallback_state = fallback_state * 1103515245u + 12345u;
    return static_cast<int>(fallback_state >> 16) & 0x7FFF;
}

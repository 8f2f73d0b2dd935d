/*
 * Counts the ticks due on the monotonic clock: once started, each wait sleeps to the stored
 * deadline, reads the time afresh and moves the deadline past it.
 */
#include "platform/tick_clock.h"

#include <ctime>

namespace {

constexpr long long ns_per_s = 1000000000LL;

timespec as_timespec(long long ns) {
    timespec t;
    t.tv_sec = static_cast<time_t>(ns / ns_per_s);
    t.tv_nsec = static_cast<long>(ns % ns_per_s);
    return t;
}

} // namespace

long long tick_clock_now(void) {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * ns_per_s + t.tv_nsec;
}

void tick_clock_start(tick_clock *clock, long long period_ns, long long now_ns) {
    clock->period_ns = period_ns;
    clock->next_ns = now_ns + period_ns;
}

int tick_clock_due(tick_clock *clock, long long now_ns) {
    if (now_ns < clock->next_ns)
        return 0;
    // The 1 counts the deadline at next_ns itself: with period 10, next 100 and now 125, 25 / 10 +
    // 1 gives 3, and next becomes 130.
    const long long due = (now_ns - clock->next_ns) / clock->period_ns + 1;
    clock->next_ns += due * clock->period_ns;
    return static_cast<int>(due);
}

int tick_clock_wait(tick_clock *clock) {
    const timespec deadline = as_timespec(clock->next_ns);
    // A signal (an ending asked for) cuts the sleep short, so that the loop sees it at once.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    // The clock read now decides, not how the sleep ended, so an early wake-up counts 0.
    return tick_clock_due(clock, tick_clock_now());
}

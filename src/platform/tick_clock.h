// The interface's tick: a deadline every period on the monotonic clock, slept until in one step
// (clock_nanosleep to an absolute time), so that the program wakes once a tick and no sooner.
// Deadlines stay on one grid: a late wake-up does not shift the ones after it, and the ticks
// whose deadlines passed while the program was busy are counted all at once (the update drops
// the surplus). Times are nanoseconds of CLOCK_MONOTONIC.
#pragma once

struct tick_clock {
    long long period_ns;
    long long next_ns; // the next deadline
};

long long tick_clock_now(void);
// The first deadline one period after now_ns.
void tick_clock_start(tick_clock *clock, long long period_ns, long long now_ns);
// The number of deadlines at or before now_ns (0 when the next lies ahead); the next deadline
// then lies after now_ns, on the same grid.
int tick_clock_due(tick_clock *clock, long long now_ns);
// Sleeps until the next deadline (not at all when it has passed) and returns the ticks due
// then: at least 1, unless a signal cut the sleep short.
int tick_clock_wait(tick_clock *clock);

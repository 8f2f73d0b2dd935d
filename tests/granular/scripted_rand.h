// The test executable's own rand: the integers a test queues come out first, in order, then a
// fixed pseudo-random sequence in 0..32767. Every call is counted.
#pragma once

#include <initializer_list>

// Replaces the queue and sets the call count to 0.
void script_rand(std::initializer_list<int> values);
// Queues the same value count times after what is queued.
void script_rand_repeat(int value, int count);
int rand_calls(void);
int rand_pending(void); // queued values not drawn yet

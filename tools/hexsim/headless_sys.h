// Headless platform layer: every sys_ function, drawing nothing. The window is 800 x 600, the
// pointer is wherever the simulation put it, Escape is never down, no sample loads, and there is
// no timer thread: the simulation sets update_now itself before each hex_update().
#pragma once

void headless_set_pointer(int x, int y); // window pixels

// Digest of every drawing call since the last reset (kind, arguments and text, in order): two
// frames with equal digests drew the same thing. Off until the first reset, so that a benchmark
// that never asks for it measures only the interface's own code.
unsigned long long headless_drawing_digest(void);
void headless_reset_digest(void);

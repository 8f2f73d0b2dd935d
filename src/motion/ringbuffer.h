// Ring of doubles with size + 1 slots. A write resets the read position to the slot after the
// write position; a read advances first, then returns the slot. Unwritten slots read as 0.
#pragma once

struct ringbuffer {
    double *data;
    int size;
    int read_pos;
    int write_pos;
};

// Zeroed ring; a failed allocation stops the program with an assertion naming the condition.
ringbuffer *ringbuffer_create(int size);
void ringbuffer_write_data(ringbuffer *ring, double value);
double ringbuffer_read_next(ringbuffer *ring);
// The values that count calls of ringbuffer_read_next would return, in order, leaving the read
// position where they would; one pass, for readers of the whole ring every frame.
void ringbuffer_read_block(ringbuffer *ring, double *values, int count);
void ringbuffer_destroy(ringbuffer *ring); // the program's rings live for the whole run

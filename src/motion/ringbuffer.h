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
void ringbuffer_destroy(ringbuffer *ring); // the program's rings live for the whole run

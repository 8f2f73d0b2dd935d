/*
 * Keeps the last size + 1 values written, each write replacing the oldest, and replays them
 * towards the newest. A write also rewinds the reader, so reads after it start again from the same
 * age.
 */
#include "motion/ringbuffer.h"

#include "base/require.h"

#include <cstdio>
#include <cstdlib>

static int next_position(const ringbuffer *ring, int position) {
    // Positions run from 0 to size inclusive, which is why one extra slot is allocated.
    return position == ring->size ? 0 : position + 1;
}

ringbuffer *ringbuffer_create(int size) {
    ringbuffer *ring = static_cast<ringbuffer *>(calloc(1, sizeof(ringbuffer)));
    require(ring != NULL, "ringbuffer", "ring!=NULL");
    ring->data = static_cast<double *>(calloc(size_t(size) + 1, sizeof(double)));
    require(ring->data != NULL, "ringbuffer", "ring->data!=NULL");
    ring->size = size;
    ring->read_pos = 1;
    ring->write_pos = 0;
    return ring;
}

void ringbuffer_write_data(ringbuffer *ring, double value) {
    ring->data[ring->write_pos] = value;
    ring->write_pos = next_position(ring, ring->write_pos);
    // With size 3, a write to slot 0 leaves write_pos 1 and read_pos 2; reads then return slots 3
    // and 0, the newest last.
    ring->read_pos = next_position(ring, ring->write_pos);
}

double ringbuffer_read_next(ringbuffer *ring) {
    ring->read_pos = next_position(ring, ring->read_pos);
    return ring->data[ring->read_pos];
}

void ringbuffer_read_block(ringbuffer *ring, double *values, int count) {
    int position = ring->read_pos;
    for (int i = 0; i < count; i++) {
        position = next_position(ring, position);
        values[i] = ring->data[position];
    }
    ring->read_pos = position;
}

void ringbuffer_destroy(ringbuffer *ring) {
    if (ring == NULL)
        return;
    free(ring->data);
    free(ring);
}

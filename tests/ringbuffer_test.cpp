#include "motion/ringbuffer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using ring_ptr = std::unique_ptr<ringbuffer, decltype(&ringbuffer_destroy)>;

std::vector<double> read_values(ringbuffer *ring, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; i++)
        values.push_back(ringbuffer_read_next(ring));
    return values;
}

TEST(RingBuffer, NewRingReadsZerosFromSlotTwo) {
    ring_ptr owner(ringbuffer_create(1000), ringbuffer_destroy);
    ringbuffer *ring = owner.get();
    EXPECT_EQ(ring->read_pos, 1);
    EXPECT_EQ(ring->write_pos, 0);
    EXPECT_EQ(ringbuffer_read_next(ring), 0.0);
    EXPECT_EQ(ring->read_pos, 2);
    EXPECT_EQ(read_values(ring, 1001), std::vector<double>(1001, 0.0));
}

// 1001 slots hold 1000..2000; the first read after a write lands on the third-oldest value.
TEST(RingBuffer, ReadsBackTheLatestThousandWritesUpToTheNewest) {
    ring_ptr owner(ringbuffer_create(1000), ringbuffer_destroy);
    ringbuffer *ring = owner.get();
    for (int v = 1; v <= 2000; v++)
        ringbuffer_write_data(ring, v);

    EXPECT_EQ(ringbuffer_read_next(ring), 1002.0);
    std::vector<double> expected;
    for (int v = 1003; v <= 2000; v++)
        expected.push_back(v);
    EXPECT_EQ(read_values(ring, 998), expected);
    // Past the newest the reads wrap on to the oldest values.
    EXPECT_EQ(read_values(ring, 3), (std::vector<double>{1000, 1001, 1002}));
}

// Size 3 keeps four values: the fifth write replaces the first, and every write restarts the
// read sequence.
TEST(RingBuffer, KeepsSizePlusOneValuesAndWritesRestartReading) {
    ring_ptr owner(ringbuffer_create(3), ringbuffer_destroy);
    ringbuffer *ring = owner.get();
    for (double v : {10, 20, 30, 40, 50})
        ringbuffer_write_data(ring, v);
    EXPECT_EQ(read_values(ring, 5), (std::vector<double>{40, 50, 20, 30, 40}));

    ringbuffer_write_data(ring, 60);
    EXPECT_EQ(read_values(ring, 4), (std::vector<double>{50, 60, 30, 40}));
}

} // namespace

TEST(RingBuffer, BlockReadMatchesSingleReadsAcrossTheWrap) {
    ringbuffer *one = ringbuffer_create(5), *block = ringbuffer_create(5);
    for (int i = 0; i < 8; i++) { // wraps the write position
        ringbuffer_write_data(one, i);
        ringbuffer_write_data(block, i);
    }
    double values[13];
    ringbuffer_read_block(block, values, 13); // more than one lap
    for (int i = 0; i < 13; i++)
        EXPECT_EQ(values[i], ringbuffer_read_next(one)) << i;
    EXPECT_EQ(block->read_pos, one->read_pos);
    ringbuffer_destroy(one);
    ringbuffer_destroy(block);
}

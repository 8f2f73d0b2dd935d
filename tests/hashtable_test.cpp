/*
 * Checks an open-addressing table from the outside and by looking into its slots. Colliding keys
 * move on to the next slot, wrapping at the end, and a lookup follows the same path. The stored
 * values are bare pointers, so the tests compare addresses and never read what they point to.
 */
#include "lmodel/hashtable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The home slot of a key, from the hash the table uses.
int home_slot(int key, int size) {
    // Must stay in step with the table's own hash. For 512 the shift by 9 gives 1, and 512 ^ 1 =
    // 513, which is 1 modulo 256.
    return (key ^ (key >> 9) ^ (key >> 13) ^ (key >> 21)) % size;
}

int slot_of(const hashtable *table, int key) {
    // A null value marks a free slot; the key alone cannot, as 0 is a valid key.
    for (int at = 0; at < table->size; ++at)
        if (table->slots[at].value && table->slots[at].key == key)
            return at;
    return -1;
}

TEST(Hashtable, KeysSharingAHomeSlotTakeTheFollowingSlots) {
    int values[4];
    hashtable *table = hashtable_create(256);
    // 1 and 512 both have home slot 1.
    ASSERT_EQ(home_slot(1, 256), 1);
    ASSERT_EQ(home_slot(512, 256), 1);
    hashtable_add(table, &values[0], 1);
    hashtable_add(table, &values[1], 512);
    EXPECT_EQ(slot_of(table, 1), 1);
    EXPECT_EQ(slot_of(table, 512), 2);
    // Two keys at home in the last slot: the second passes to slot 0.
    std::vector<int> last;
    // Finds 255 and 511, the two smallest positive keys at home in slot 255.
    for (int key = 1; last.size() < 2; ++key)
        if (home_slot(key, 256) == 255)
            last.push_back(key);
    hashtable_add(table, &values[2], last[0]);
    hashtable_add(table, &values[3], last[1]);
    EXPECT_EQ(slot_of(table, last[0]), 255);
    EXPECT_EQ(slot_of(table, last[1]), 0);
    EXPECT_EQ(table->count, 4);

    EXPECT_EQ(hashtable_get(table, 1), &values[0]);
    EXPECT_EQ(hashtable_get(table, 512), &values[1]);
    EXPECT_EQ(hashtable_get(table, last[0]), &values[2]);
    EXPECT_EQ(hashtable_get(table, last[1]), &values[3]);
    // 257 is also at home in slot 1, so the search passes 1 and 512 and ends at the empty slot 3.
    EXPECT_EQ(hashtable_get(table, 1 + 256), nullptr);
    EXPECT_EQ(hashtable_get(table, 0), nullptr);
    hashtable_destroy(table);
}

TEST(Hashtable, AddingUnderAKnownKeyReplacesItsValue) {
    int first, second;
    hashtable *table = hashtable_create(256);
    hashtable_add(table, &first, 7);
    hashtable_add(table, &second, 7);
    EXPECT_EQ(table->count, 1);
    EXPECT_EQ(hashtable_get(table, 7), &second);
    hashtable_destroy(table);
}

TEST(Hashtable, AnAddWhileHalfFullDoublesAndKeepsEveryKey) {
    std::vector<int> values(200);
    hashtable *table = hashtable_create(256);
    for (int key = 0; key < 128; ++key)
        hashtable_add(table, &values[key], key * 37);
    EXPECT_EQ(table->size, 256);
    EXPECT_EQ(table->count, 128);
    // The table holds 128 of 256 when this add begins, so it grows first; every key must then be
    // placed again for the new size.
    hashtable_add(table, &values[128], 128 * 37);
    EXPECT_EQ(table->size, 512);
    EXPECT_EQ(table->count, 129);
    for (int key = 0; key <= 128; ++key)
        EXPECT_EQ(hashtable_get(table, key * 37), &values[key]) << key;
    hashtable_destroy(table);
}

} // namespace

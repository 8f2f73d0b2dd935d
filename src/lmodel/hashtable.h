// Open-addressing hash table of pointers under non-negative int keys: linear probing, doubling
// when half full. The table does not own its values.
#pragma once

#include <cstdint>

struct hash_slot {
    int32_t key; // 0 in an empty slot
    void *value; // null in an empty slot
};

struct hashtable {
    int32_t size;  // number of slots
    int32_t count; // occupied slots; at most half of size before an add
    hash_slot *slots;
};

// size >= 1.
hashtable *hashtable_create(int size);
// Stores value (never null) under key, replacing the value of a key already present. Doubles
// the table first when count >= size / 2.
void hashtable_add(hashtable *table, void *value, int key);
void *hashtable_get(hashtable *table, int key); // null when the key is absent
void hashtable_double(hashtable *table);
void hashtable_destroy(hashtable *table); // releases the slots and the record, not the values

#include "lmodel/hashtable.h"

#include "base/require.h"

#include <cstdlib>

namespace {

void *allocate_zeroed(size_t count, size_t size);
int32_t home_slot(const hashtable *table, int32_t key);
// The slot holding key, or the empty slot where it would go.
hash_slot *probe(const hashtable *table, int32_t key);

} // namespace

hashtable *hashtable_create(int size) {
    auto *table = static_cast<hashtable *>(allocate_zeroed(1, sizeof(hashtable)));
    table->size = size;
    table->count = 0;
    table->slots = static_cast<hash_slot *>(allocate_zeroed((size_t)size, sizeof(hash_slot)));
    return table;
}

void hashtable_add(hashtable *table, void *value, int key) {
    if (table->count >= table->size / 2)
        hashtable_double(table);
    hash_slot *slot = probe(table, key);
    if (!slot->value)
        ++table->count;
    slot->key = key;
    slot->value = value;
}

void *hashtable_get(hashtable *table, int key) {
    hash_slot *slot = probe(table, key);
    return slot->key == key ? slot->value : nullptr;
}

void hashtable_double(hashtable *table) {
    hash_slot *old_slots = table->slots;
    int32_t old_size = table->size;
    table->size = old_size * 2;
    table->slots =
        static_cast<hash_slot *>(allocate_zeroed((size_t)table->size, sizeof(hash_slot)));
    for (int32_t at = 0; at < old_size; ++at)
        if (old_slots[at].value)
            *probe(table, old_slots[at].key) = old_slots[at];
    free(old_slots);
}

void hashtable_destroy(hashtable *table) {
    free(table->slots);
    free(table);
}

namespace {

void *allocate_zeroed(size_t count, size_t size) {
    void *block = calloc(count, size);
    require(block != NULL, "hashtable", "block!=NULL");
    return block;
}

int32_t home_slot(const hashtable *table, int32_t key) {
    int32_t hash = key ^ (key >> 9) ^ (key >> 13) ^ (key >> 21);
    // Keys are non-negative, so is the hash; unsigned arithmetic keeps any key inside the table.
    // Tables grow from 256 by doubling: their sizes are powers of two, and a mask is quicker.
    auto size = (uint32_t)table->size;
    return (int32_t)((size & (size - 1)) == 0 ? (uint32_t)hash & (size - 1)
                                              : (uint32_t)hash % size);
}

hash_slot *probe(const hashtable *table, int32_t key) {
    int32_t at = home_slot(table, key);
    while (table->slots[at].value && table->slots[at].key != key)
        at = at + 1 == table->size ? 0 : at + 1;
    return &table->slots[at];
}

} // namespace

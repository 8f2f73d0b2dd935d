// Puts the granular engine's module state back to its defaults before each test, so that tests
// can run in one process in any order.
#pragma once

#include "granular/grain_engine.h"

#include <gtest/gtest.h>

void restore_engine_defaults(void);

class engine_test : public ::testing::Test {
  protected:
    void SetUp() override { restore_engine_defaults(); }
};

// A source over caller-owned 16-bit units, not added to the engine.
grain_source *source_over(void *units, int length);

// The engine's records are never released: in the program they live until the process ends.
// The tests keep every record they make reachable the same way, so that the leak checker of
// sanitised builds reports only what the code under test loses.
void keep_record(void *record);
template <typename T> T *keep(T *record) {
    keep_record(record);
    return record;
}

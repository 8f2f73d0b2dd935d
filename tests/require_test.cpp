// A failed requirement stops the program with its message on standard error: standard output
// holds only the text written.
#include "base/require.h"

#include <gtest/gtest.h>

namespace {

TEST(Require, AFailureNamesTheModuleAndTheConditionOnStandardErrorAndAborts) {
    require(true, "ptrie", "memory!=NULL"); // holds: nothing happens
    EXPECT_DEATH(require(false, "grain_engine", "grains != NULL"),
                 "^grain_engine: assertion \"grains != NULL\" failed\n");
}

} // namespace

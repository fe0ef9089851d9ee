/*
 * A single test that always succeeds, showing the data test binary builds and runs.
 */
#include <gtest/gtest.h>
TEST(dataSmoke, Builds) { SUCCEED(); }

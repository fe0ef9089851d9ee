/*
 * Confirms the common test target builds and runs a case that always passes.
 */
#include <gtest/gtest.h>
TEST(CommonSmoke, Builds) { SUCCEED(); }

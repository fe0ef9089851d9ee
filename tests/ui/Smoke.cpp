/*
 * Checks only that the UI test target builds and runs.
 */
#include <gtest/gtest.h>
TEST(uiSmoke, Builds) { SUCCEED(); }

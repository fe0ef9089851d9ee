#include "platform/ResponsiveWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// Work beside the caller: the caller goes on at once, and the wait for it
// returns only once it has ended (a restore after a start clears its list
// only then), after which nothing is left to wait for.
TEST(ResponsiveWork, WorkBesideRunsOnItsOwnThreadAndIsWaitedForToItsEnd)
{
    std::atomic<bool> release{false};
    std::atomic<bool> ended{false};
    std::thread::id ranOn;
    RunBeside([&] {
        ranOn = std::this_thread::get_id();
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended.store(true);
    });
    EXPECT_FALSE(ended.load());
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release.store(true);
    });
    WaitForWorkBeside();
    EXPECT_TRUE(ended.load());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    releaser.join();
    WaitForWorkBeside();
    EXPECT_FALSE(WaitForWorkOnWorkers());
}

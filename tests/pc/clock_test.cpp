/*
 * Checks that a manual clock stands in for the runtime clock while its scope lives, and that the
 * real clock returns after it.
 */
#include "pc/clock.h"

#include <gtest/gtest.h>

TEST(ClockTest, ManualClockMovesOnlyWhenTold) {
    pc::ManualClock clock(100);
    pc::ScopedClock scope(clock);
    EXPECT_EQ(pc::runtimeClock().nowMs(), 100);
    pc::runtimeClock().sleepUntil(1350);
    EXPECT_EQ(pc::runtimeClock().nowMs(), 1350);
    clock.setAutoStep(5);
    // The step is added after a reading: the first call still gives 1350, the second 1355.
    EXPECT_EQ(clock.nowMs(), 1350);
    EXPECT_EQ(clock.nowMs(), 1355);
}

TEST(ClockTest, RealClockIsRestoredAndMonotonic) {
    {
        pc::ManualClock clock;
        pc::ScopedClock scope(clock);
        EXPECT_EQ(&pc::runtimeClock(), &clock);
    }
    EXPECT_EQ(&pc::runtimeClock(), &pc::realClock());
    auto a = pc::runtimeClock().nowMs();
    auto b = pc::runtimeClock().nowMs();
    EXPECT_LE(a, b);
}

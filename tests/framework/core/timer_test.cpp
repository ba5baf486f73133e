/*
 * Checks the clock's unit conversions and the timer built on it, with g_clock set by hand in
 * microseconds.
 */
#include <framework/core/clock.h>
#include <framework/core/timer.h>

#include <gtest/gtest.h>

namespace {

TEST(ClockTest, DerivesMillisAndSecondsFromOneMicrosecondCount)
{
    g_clock.set(2'345'678);
    EXPECT_EQ(g_clock.micros(), 2'345'678);
    // Milliseconds are cut, not rounded: 2'345.678 becomes 2'345.
    EXPECT_EQ(g_clock.millis(), 2'345);
    EXPECT_FLOAT_EQ(g_clock.seconds(), 2.345678f);
    g_clock.update();
    EXPECT_GE(g_clock.micros(), 0);
    EXPECT_EQ(g_clock.millis(), g_clock.micros() / 1000);
}

TEST(TimerTest, RestartReturnsTheNewStartTicksAndElapsedFollowsTheClock)
{
    g_clock.set(1'000'000);
    Timer timer;
    EXPECT_EQ(timer.startTicks(), 1000);
    g_clock.set(1'250'000);
    EXPECT_EQ(timer.ticksElapsed(), 250);
    timer.stop();
    EXPECT_TRUE(timer.isStopped());
    // The argument is time already elapsed, so the start moves back: 1250 - 100 = 1150.
    EXPECT_EQ(timer.restart(100), 1150);
    EXPECT_FALSE(timer.isStopped());
    EXPECT_EQ(timer.ticksElapsed(), 100);
    EXPECT_EQ(timer.restart(), 1250);
}

} // namespace

/*
 * Checks that Timer counts processor time, by setting a busy loop against a sleep, and that Sleep
 * lasts at least the time asked.
 */
#include "common/synchronizationtime.h"

#include <gtest/gtest.h>

#include <chrono>

using Common::Synchronization::Sleep;
using Common::Synchronization::Timer;

namespace {

// Burns processor time for about the seconds given.
void busyFor(double seconds) {
    clock_t end = clock() + static_cast<clock_t>(seconds * CLOCKS_PER_SEC);
    // Being volatile, the additions cannot be dropped by the compiler.
    volatile unsigned long sink = 0;
    while (clock() < end) sink = sink + 1;
}

double wallSecondsOf(unsigned int milliseconds) {
    // A steady clock is not moved by changes to the system time.
    auto start = std::chrono::steady_clock::now();
    Sleep(milliseconds);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(TimerTest, CountsProcessorSecondsNotSleep) {
    Timer timer;
    EXPECT_LT(timer.elapsedSeconds(), 0.05f);
    busyFor(1.0);
    float busy = timer.elapsedSeconds();
    EXPECT_NEAR(1.0f, busy, 0.2f);
    timer.Reset();
    // Wall time would give about 0.3 here, well over the bound.
    Sleep(300);
    EXPECT_LT(timer.elapsedSeconds(), 0.1f);
}

TEST(SleepTest, SleepsTheMillisecondsGiven) {
    EXPECT_LT(wallSecondsOf(0), 0.5) << "a loaded machine may delay the return";
    double slept = wallSecondsOf(250);
    EXPECT_GE(slept, 0.25);
    EXPECT_LT(slept, 5.0);
}

}  // namespace

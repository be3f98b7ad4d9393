/*
 * Checks the platform's clock, performance counter, tick count and thread priorities against the
 * host's POSIX clocks, the C library and std::chrono. The counter tests call counter_now for plain
 * reads and use a test hook to switch the counter off and back on. The priority test raises the
 * calling thread's level, checks that a new thread starts at normal, and sets normal again before
 * it returns. Each error check reads GetLastError straight after the failing call, before another
 * call can change it.
 */
#include "platform/kernel.h"
#include "platform/timing.h"
#include "test_support/hang_bound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <thread>

namespace timing_tests {

namespace {

// Reads the counter and records a non-fatal failure if the read fails; the zero-initialised value
// is then returned as 0.
int64_t counter_now()
{
    LARGE_INTEGER value{};
    EXPECT_TRUE(QueryPerformanceCounter(&value));
    return value.QuadPart;
}

TEST(Timing, LocalTimeAgreesWithTheCClock)
{
    // Bracket the reading with the precise real-time clock: time() reads the coarse clock,
    // which may still show the last second for a tick after the precise one has turned.
    for (int attempt = 0; attempt < 3; ++attempt) {
        timespec before{};
        timespec after{};
        SYSTEMTIME local{};
        clock_gettime(CLOCK_REALTIME, &before);
        GetLocalTime(&local);
        clock_gettime(CLOCK_REALTIME, &after);
        // The second turned between the two precise reads, so no single second can be compared
        // with the local time; the reading is tried again.
        if (before.tv_sec != after.tv_sec)
            continue;
        tm expected{};
        // Both precise reads name the same second here, so either one gives the second that
        // GetLocalTime saw.
        localtime_r(&before.tv_sec, &expected);
        EXPECT_EQ(local.wYear, expected.tm_year + 1900);
        EXPECT_EQ(local.wMonth, expected.tm_mon + 1);
        EXPECT_EQ(local.wDay, expected.tm_mday);
        EXPECT_EQ(local.wDayOfWeek, expected.tm_wday);
        EXPECT_EQ(local.wHour, expected.tm_hour);
        EXPECT_EQ(local.wMinute, expected.tm_min);
        EXPECT_EQ(local.wSecond, expected.tm_sec);
        // The milliseconds lie between the two bracketing reads: with before at 123456789 ns and
        // after at 125000000 ns, wMilliseconds must be 123, 124 or 125.
        EXPECT_GE(local.wMilliseconds, before.tv_nsec / 1000000);
        EXPECT_LE(local.wMilliseconds, after.tv_nsec / 1000000);
        return;
    }
    ADD_FAILURE() << "the second turned during every reading";
}

TEST(Timing, CounterIsMonotonicInNanoseconds)
{
    LARGE_INTEGER frequency{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // A frequency of one billion counts per second means each count is a nanosecond.
    EXPECT_EQ(frequency.QuadPart, 1000000000);
    const int64_t first = counter_now();
    const int64_t second = counter_now();
    EXPECT_LE(first, second);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

TEST(Timing, CounterCanBeSwitchedOffForTests)
{
    // With the counter off, both calls fail and the counter call zeroes its output, so the 7
    // written first must become 0.
    platform_set_performance_counter_for_testing(0);
    LARGE_INTEGER value{};
    value.QuadPart = 7;
    EXPECT_FALSE(QueryPerformanceCounter(&value));
    EXPECT_EQ(value.QuadPart, 0);
    EXPECT_FALSE(QueryPerformanceFrequency(&value));
    // Switching the counter back on makes the frequency call succeed again.
    platform_set_performance_counter_for_testing(1);
    EXPECT_TRUE(QueryPerformanceFrequency(&value));
}

TEST(Timing, TickCountFollowsTheMonotonicClock)
{
    const DWORD ticks = GetTickCount();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(15)) {
    }
    // DWORD subtraction is modulo 2^32, so the difference stays right across a wrap of the tick
    // count. The bound of 14 allows for a millisecond lost to tick rounding over the 15 ms wait.
    EXPECT_GE(GetTickCount() - ticks, 14u);
    // Not far beyond: as far as a busy machine may keep the test from running.
    EXPECT_LT(GetTickCount() - ticks, static_cast<DWORD>(test_support::kHangMilliseconds));
}

TEST(Timing, ThreadPriorityIsKeptPerThread)
{
    const HANDLE self = GetCurrentThread();
    EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_NORMAL);
    // The other thread must still read normal after this thread is raised to time-critical, so the
    // priority belongs to each thread.
    ASSERT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(self), THREAD_PRIORITY_TIME_CRITICAL);
    int other_thread_priority = -100;
    std::thread other([&] { other_thread_priority = GetThreadPriority(GetCurrentThread()); });
    other.join();
    EXPECT_EQ(other_thread_priority, THREAD_PRIORITY_NORMAL);

    // An unaccepted level fails with ERROR_INVALID_PARAMETER, a null handle with
    // ERROR_INVALID_HANDLE.
    EXPECT_FALSE(SetThreadPriority(self, 3));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_NORMAL));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetThreadPriority(nullptr), THREAD_PRIORITY_ERROR_RETURN);
    // The thread is set back to normal priority before the test ends.
    EXPECT_TRUE(SetThreadPriority(self, THREAD_PRIORITY_NORMAL));
}

}

}

// Clocks and thread priority (platform/timing.h).

#include "platform/timing.h"

#include "kernel/make_win32_error.h"
#include "kernel/thread_priority.h"
#include "platform/kernel.h"

#include <atomic>
#include <ctime>

namespace {

// The counter is CLOCK_MONOTONIC in nanoseconds, so this is both its scale and the frequency that
// QueryPerformanceFrequency reports.
constexpr int64_t kNanosecondsPerSecond = 1000000000;

// The pseudo handle of the calling thread, as Win32 has it.
HANDLE current_thread_handle()
{
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));
}

// Changed only by platform_set_performance_counter_for_testing; while false, both counter queries
// fail and leave their output zeroed.
std::atomic<bool> g_counter_available{true};

void fill_from_timespec(const timespec& now, LPSYSTEMTIME time)
{
    tm broken_down{};
    const time_t seconds = now.tv_sec;
    // If localtime_r fails for this time, the whole SYSTEMTIME is zeroed rather than left partly
    // filled.
    if (localtime_r(&seconds, &broken_down) == nullptr) {
        *time = SYSTEMTIME{};
        return;
    }
    // tm counts years from 1900 and months from 0, while SYSTEMTIME counts months from 1: tm_mon
    // 11 gives wMonth 12.
    time->wYear = static_cast<WORD>(broken_down.tm_year + 1900);
    time->wMonth = static_cast<WORD>(broken_down.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(broken_down.tm_wday);
    time->wDay = static_cast<WORD>(broken_down.tm_mday);
    time->wHour = static_cast<WORD>(broken_down.tm_hour);
    time->wMinute = static_cast<WORD>(broken_down.tm_min);
    // A leap second shows as the last second of its minute, as Win32 never has 60.
    time->wSecond = static_cast<WORD>(broken_down.tm_sec > 59 ? 59 : broken_down.tm_sec);
    // tv_nsec stays below one second, so this is 0 to 999; 123456789 ns gives 123.
    time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

// Only the seven named levels pass; any other value makes SetThreadPriority fail with
// ERROR_INVALID_PARAMETER.
bool is_priority(int priority)
{
    switch (priority) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
        return true;
    default:
        return false;
    }
}

}

extern "C" {

PLATFORM_API void GetLocalTime(LPSYSTEMTIME time) noexcept
{
    if (time == nullptr)
        return;
    timespec now{};
    // This is the wall clock, so the local time follows any change to the system time.
    clock_gettime(CLOCK_REALTIME, &now);
    fill_from_timespec(now, time);
}

PLATFORM_API DWORD GetTickCount(void) noexcept
{
    timespec now{};
    // CLOCK_BOOTTIME keeps counting while the system is suspended.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const uint64_t milliseconds =
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // Only the low 32 bits are kept, so the count wraps back to 0 after 2^32 ms, about 49.7 days.
    return static_cast<DWORD>(milliseconds & 0xFFFFFFFFu);
}

PLATFORM_API BOOL QueryPerformanceCounter(LARGE_INTEGER* count) noexcept
{
    if (count == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Zeroed before the availability check, so a failing call never leaves the caller's old value
    // in place.
    count->QuadPart = 0;
    if (!g_counter_available.load(std::memory_order_relaxed))
        return FALSE;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // A reading of 5 s and 250 ns gives 5000000250.
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
    return TRUE;
}

PLATFORM_API BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) noexcept
{
    if (frequency == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    frequency->QuadPart = 0;
    if (!g_counter_available.load(std::memory_order_relaxed))
        return FALSE;
    frequency->QuadPart = kNanosecondsPerSecond;
    return TRUE;
}

PLATFORM_API HANDLE GetCurrentThread(void) noexcept
{
    return current_thread_handle();
}

PLATFORM_API BOOL SetThreadPriority(HANDLE thread, int priority) noexcept
{
    // Any handle other than the pseudo handle must come from CreateThread. It is checked before
    // the priority value, so a bad handle fails with the handle error first.
    const bool current = thread == current_thread_handle();
    int ignored = 0;
    if (!current && !platform::get_thread_priority_of(thread, ignored))
        return FALSE;
    if (!is_priority(priority)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // For a thread that CreateThread made, this slot is shared with its thread object, so the new
    // value can also be read through that thread's handle.
    if (current)
        platform::current_thread_priority().store(priority);
    else
        platform::set_thread_priority_of(thread, priority);
    return TRUE;
}

PLATFORM_API int GetThreadPriority(HANDLE thread) noexcept
{
    if (thread == current_thread_handle())
        return platform::current_thread_priority().load();
    int priority = 0;
    // A handle that is no thread gives THREAD_PRIORITY_ERROR_RETURN, with the last error already
    // set by the lookup.
    if (!platform::get_thread_priority_of(thread, priority))
        return THREAD_PRIORITY_ERROR_RETURN;
    return priority;
}

PLATFORM_API void platform_set_performance_counter_for_testing(int available) noexcept
{
    g_counter_available.store(available != 0, std::memory_order_relaxed);
}
}

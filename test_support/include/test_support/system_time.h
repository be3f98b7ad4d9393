// Broken-down times (SYSTEMTIME) in tests.
#ifndef TEST_SUPPORT_SYSTEM_TIME_H
#define TEST_SUPPORT_SYSTEM_TIME_H

#include <gtest/gtest.h>

#include "platform/system_time.h"

namespace test_support {

// got is want to the millisecond (want's weekday is not looked at), on the weekday given.
inline void expect_same_time(const SYSTEMTIME& got, const SYSTEMTIME& want, WORD day_of_week)
{
    EXPECT_EQ(got.wYear, want.wYear);
    EXPECT_EQ(got.wMonth, want.wMonth);
    EXPECT_EQ(got.wDay, want.wDay);
    EXPECT_EQ(got.wHour, want.wHour);
    EXPECT_EQ(got.wMinute, want.wMinute);
    EXPECT_EQ(got.wSecond, want.wSecond);
    EXPECT_EQ(got.wMilliseconds, want.wMilliseconds);
    EXPECT_EQ(got.wDayOfWeek, day_of_week);
}

}

#endif

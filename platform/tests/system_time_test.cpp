// FILETIME and SYSTEMTIME conversions, in UTC and in a time zone with summer time.

#include "files_test_support.h"
#include "test_support/system_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace system_time_tests {

namespace {

// Fields not passed stay 0, and wDayOfWeek is always 0 here: the rows convert without it, and the
// weekday is checked only on the way back.
SYSTEMTIME make_time(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0,
                     WORD second = 0, WORD milliseconds = 0)
{
    SYSTEMTIME time{};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    time.wHour = hour;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = milliseconds;
    return time;
}

TEST(SystemTime, ConvertsBothWaysAndNamesTheWeekday)
{
    struct Row {
        SYSTEMTIME time;
        uint64_t ticks;
        WORD day_of_week;
    };
    // Ticks are 100-ns intervals since 1601-01-01 00:00 UTC, so that date is 0. Weekdays count
    // from Sunday as 0, so 1601-01-01 is a Monday (1) and 1970-01-01 a Thursday (4). 2100 is not a
    // leap year, so its 1 March row checks that February has 28 days that year.
    const Row rows[] = {
        {make_time(1601, 1, 1), 0, 1},
        {make_time(1970, 1, 1), 116444736000000000ULL, 4},
        {make_time(2000, 2, 29, 12, 34, 56, 789), 125963012967890000ULL, 2},
        {make_time(2013, 3, 5, 14, 7, 9), 130069660290000000ULL, 2},
        {make_time(2100, 3, 1), 157520160000000000ULL, 1},
        {make_time(30827, 12, 31, 23, 59, 59, 999), 9223149887999990000ULL, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.time.wYear);
        FILETIME file_time{};
        ASSERT_TRUE(SystemTimeToFileTime(&row.time, &file_time));
        EXPECT_EQ(files_test::ticks_of(file_time), row.ticks);
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&file_time, &back));
        test_support::expect_same_time(back, row.time, row.day_of_week);
    }
}

TEST(SystemTime, RefusesFieldsOutOfRange)
{
    // Each entry breaks one field: a year before 1601 or after 30827, month 0 or 13, February 29
    // in 2013 and in 1900 (a century year not divisible by 400), April 31, day 0, hour 24, minute
    // 60, second 60 and millisecond 1000.
    const SYSTEMTIME bad[] = {
        make_time(1600, 12, 31),         make_time(30828, 1, 1),
        make_time(2013, 0, 1),           make_time(2013, 13, 1),
        make_time(2013, 2, 29),          make_time(1900, 2, 29),
        make_time(2013, 4, 31),          make_time(2013, 1, 0),
        make_time(2013, 1, 1, 24),       make_time(2013, 1, 1, 0, 60),
        make_time(2013, 1, 1, 0, 0, 60), make_time(2013, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& time : bad) {
        SCOPED_TRACE(::testing::Message()
                     << time.wYear << "-" << time.wMonth << "-" << time.wDay << " " << time.wHour
                     << ":" << time.wMinute << ":" << time.wSecond);
        FILETIME file_time{7, 7};
        EXPECT_FALSE(SystemTimeToFileTime(&time, &file_time));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    // 2000 is divisible by 400, so its February 29 must be accepted where 1900's was not.
    const SYSTEMTIME leap = make_time(2000, 2, 29);
    FILETIME file_time{};
    EXPECT_TRUE(SystemTimeToFileTime(&leap, &file_time));
    // A high part of 0x80000000 makes the tick count 2^63, beyond the 30827 row, and the
    // conversion refuses it.
    const FILETIME too_late = {0, 0x80000000u};
    SYSTEMTIME time{};
    EXPECT_FALSE(FileTimeToSystemTime(&too_late, &time));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Sets TZ for the test and puts the old value back.
class TimeZone : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pointer from getenv can change once TZ is set, so the value is copied into
        // m_old_zone. m_had_zone tells an unset TZ from one set to an empty string.
        const char* old = std::getenv("TZ");
        m_had_zone = old != nullptr;
        if (m_had_zone)
            m_old_zone = old;
    }
    void TearDown() override
    {
        if (m_had_zone)
            setenv("TZ", m_old_zone.c_str(), 1);
        else
            unsetenv("TZ");
        // tzset makes the C library read TZ again; without it, the next test could still convert
        // with this test's zone.
        tzset();
    }
    static void use(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    bool m_had_zone = false;
    std::string m_old_zone;
};

// Builds a tick count from the fields with no zone applied, so the same helper gives both UTC and
// local expectations; a date it cannot convert fails the test through EXPECT_TRUE.
uint64_t ticks_at(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    const SYSTEMTIME time = make_time(year, month, day, hour, minute);
    FILETIME file_time{};
    EXPECT_TRUE(SystemTimeToFileTime(&time, &file_time));
    return files_test::ticks_of(file_time);
}

TEST_F(TimeZone, LocalTimeUsesTheOffsetOfThatDay)
{
    // Central European time: +1, and +2 from the last Sunday of March (02:00) to the
    // last Sunday of October (03:00).
    use("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Row {
        uint64_t utc;
        uint64_t local;
    };
    // 00:59 UTC on 31 March is 01:59 local under +1. One minute later, 01:00 UTC is 02:00 local
    // winter time, the change point, so it reads 03:00 under +2.
    const Row rows[] = {
        {ticks_at(2013, 1, 15, 12, 0), ticks_at(2013, 1, 15, 13, 0)},
        {ticks_at(2013, 7, 15, 12, 0), ticks_at(2013, 7, 15, 14, 0)},
        {ticks_at(2013, 3, 31, 0, 59), ticks_at(2013, 3, 31, 1, 59)},
        {ticks_at(2013, 3, 31, 1, 0), ticks_at(2013, 3, 31, 3, 0)},
        {ticks_at(1601, 1, 1, 0, 0), ticks_at(1601, 1, 1, 1, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.utc);
        FILETIME local{};
        const FILETIME utc = files_test::file_time_of(row.utc);
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(files_test::ticks_of(local), row.local);
        FILETIME back{};
        // Converting back must give the row's UTC ticks again, including the row at the change.
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(files_test::ticks_of(back), row.utc);
    }

    // 02:30 on 31 March never showed: it counts with the winter offset. 02:30 on
    // 27 October showed twice: the first, in summer time, is taken.
    const FILETIME skipped = files_test::file_time_of(ticks_at(2013, 3, 31, 2, 30));
    const FILETIME twice = files_test::file_time_of(ticks_at(2013, 10, 27, 2, 30));
    FILETIME utc{};
    ASSERT_TRUE(LocalFileTimeToFileTime(&skipped, &utc));
    EXPECT_EQ(files_test::ticks_of(utc), ticks_at(2013, 3, 31, 1, 30));
    ASSERT_TRUE(LocalFileTimeToFileTime(&twice, &utc));
    EXPECT_EQ(files_test::ticks_of(utc), ticks_at(2013, 10, 27, 0, 30));

    // Local times before 1601 do not exist as file times.
    const FILETIME first = {0, 0};
    // Local 1601-01-01 00:00 under +1 is 1600-12-31 23:00 UTC, before tick 0, so the conversion
    // fails.
    EXPECT_FALSE(LocalFileTimeToFileTime(&first, &utc));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(TimeZone, UtcIsUnchanged)
{
    // Under UTC0 the offset is zero, so the local ticks must equal the input down to the last
    // 100-ns digit.
    use("UTC0");
    const FILETIME time = files_test::file_time_of(130069660291234567ULL);
    FILETIME local{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&time, &local));
    EXPECT_EQ(files_test::ticks_of(local), files_test::ticks_of(time));
}

}

}

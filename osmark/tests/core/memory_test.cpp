/*
 * Tests the block allocator (AllocVec, CAllocVec, ReAllocVec, FreeVec), string blocks, the
 * AllocInfo report and Remember chains. Live and total block counts come from a testing hook and
 * are compared against a snapshot taken in each test, since other tests may leave blocks behind.
 * osmark_testing_fail_allocations is armed just before the calls that are meant to fail, and IoErr
 * is cleared first so the expected code is the one just set.
 */
#include "osmark/errors.h"
#include "osmark/memory.h"
#include "osmark/testing.h"

#include <gtest/gtest.h>

#include <cstring>

namespace memory_tests {

namespace {

// live counts blocks not yet freed; total counts every block ever made, and a resize does not add
// to it.
struct Counts {
    uint32_t live;
    uint32_t total;
};

Counts counts()
{
    Counts c{};
    osmark_testing_allocation_counts(&c.live, &c.total);
    return c;
}

TEST(AllocVec, CountsEveryBlockAndFreeVecOfNullCountsNothing)
{
    const Counts before = counts();
    void* block = AllocVec(0);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0xAB, 4); // a size of 0 still gives 4 usable bytes
    EXPECT_EQ(counts().live, before.live + 1);
    EXPECT_EQ(counts().total, before.total + 1);

    EXPECT_EQ(FreeVec(nullptr), 0);
    EXPECT_EQ(counts().live, before.live + 1);

    EXPECT_EQ(FreeVec(block), 0);
    EXPECT_EQ(counts().live, before.live);
    EXPECT_EQ(counts().total, before.total + 1);
}

TEST(AllocVec, CAllocVecClearsAndReAllocKeepsContents)
{
    auto* cleared = static_cast<unsigned char*>(CAllocVec(3, 5));
    ASSERT_NE(cleared, nullptr);
    // 3 * 5 = 15 bytes, rounded up to 16, all zeroed.
    for (int i = 0; i < 16; ++i) // 15 rounded up to 16, all cleared
        EXPECT_EQ(cleared[i], 0) << i;
    cleared[14] = 9;

    const Counts before = counts();
    // Growing from 16 to 1000 bytes keeps byte 14 and does not add to total.
    auto* grown = static_cast<unsigned char*>(ReAllocVec(cleared, 1000));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(grown[14], 9);
    EXPECT_EQ(counts().total, before.total) << "resizing a block is not a new block";
    FreeVec(grown);

    // A null old block behaves like a fresh allocation and counts as a new block.
    void* fresh = ReAllocVec(nullptr, 8);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(counts().total, before.total + 1);
    FreeVec(fresh);
}

TEST(AllocVec, OverflowingCountTimesSizeFailsCleanly)
{
    // Wrapped to 32 bits these products would be tiny and the call would succeed.
    const uint32_t rows[][2] = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {0x80000000u, 0x80000000u}};
    for (const auto& row : rows) {
        IoErr();
        EXPECT_EQ(CAllocVec(row[0], row[1]), nullptr);
        EXPECT_EQ(IoErr(), IoErrNoMemory);
    }
}

TEST(AllocVec, InjectedFailuresSetNoMemoryAndKeepTheOldBlock)
{
    IoErr();
    const Counts before = counts();
    // As these calls show, the first argument is how many allocations still succeed and the second
    // how many then fail: here the first AllocVec succeeds, the next AllocVec and the ReAllocVec
    // fail, and the third AllocVec succeeds.
    osmark_testing_fail_allocations(1, 2);
    void* first = AllocVec(16);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(AllocVec(16), nullptr);
    EXPECT_EQ(IoErr(), IoErrNoMemory);
    EXPECT_EQ(ReAllocVec(first, 64), nullptr) << "the second injected failure";
    EXPECT_EQ(IoErr(), IoErrNoMemory);
    void* third = AllocVec(16);
    EXPECT_NE(third, nullptr) << "failures stop after the count";
    // Only first and third count; the failed calls added no block.
    EXPECT_EQ(counts().live, before.live + 2);
    FreeVec(first); // still valid after the failed resize
    FreeVec(third);
}

TEST(AllocStr, CopiesTheSourceOrMakesAnEmptyStringOfTheLength)
{
    char* empty = AllocStr(10, nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    // A length of 10 gives 11 bytes: the text plus its terminator.
    std::memset(empty, 'x', 11); // room for length + 1 bytes
    FreeStr(empty);

    char* copy = AllocStr(10, "abc");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "abc");
    FreeStr(copy);
    EXPECT_EQ(FreeStr(nullptr), 0);
}

TEST(AllocInfo, ReportsLiveAndTotalCounts)
{
    char report[96];
    const Counts now = counts();
    // The returned length is the report's length without the terminator, and 96 bytes are enough
    // for two 32-bit counts.
    const int32_t length = AllocInfo(report);
    char expected[96];
    std::snprintf(expected, sizeof expected, "ALLOCATIONS: %u, (TOTAL NUMBER %u)", now.live,
                  now.total);
    EXPECT_STREQ(report, expected);
    EXPECT_EQ(length, static_cast<int32_t>(std::strlen(expected)));
}

TEST(Remember, FreesRecordsAndOptionallyTheirBlocks)
{
    Remember* key = nullptr;
    const Counts before = counts();
    // Each AllocRemember makes two blocks, a record and the memory, so two calls add 4 live
    // blocks.
    void* a = AllocRemember(&key, 10);
    void* b = AllocRemember(&key, 20);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(key->rm_Memory, b) << "newest first";
    EXPECT_EQ(counts().live, before.live + 4);

    // A flag of 0 frees only the records and resets key to null; the blocks must then go through
    // FreeVec. A flag of 1 frees both.
    FreeRemember(&key, 0);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(counts().live, before.live + 2) << "blocks stay allocated";
    FreeVec(a);
    FreeVec(b);

    EXPECT_NE(AllocRemember(&key, 10), nullptr);
    EXPECT_NE(AllocRemember(&key, 10), nullptr);
    FreeRemember(&key, 1);
    EXPECT_EQ(counts().live, before.live);

    IoErr();
    EXPECT_EQ(AllocRemember(nullptr, 4), nullptr);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    // The record allocation succeeds and the block fails, so the record is freed again, key stays
    // null, and the live count returns to the snapshot.
    osmark_testing_fail_allocations(1, 1); // the record succeeds, the block fails
    EXPECT_EQ(AllocRemember(&key, 8), nullptr);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(counts().live, before.live) << "the record is freed again";
}

}

}

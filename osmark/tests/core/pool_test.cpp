/*
 * Tests a pooled allocator. CreatePool takes a puddle size and a threshold, AllocVecPooled carves
 * blocks from puddles first-fit, FreeVecPooled returns blocks and merges free neighbours, and
 * EmptyPool releases every block. CompactPool frees idle puddles, and DeletePool ends the pool.
 * CreateFixedPool puts a pool in caller memory that never grows. live_blocks counts heap blocks,
 * so the tests can see when a puddle is allocated or released. PoolOwnerWord gives each pool one
 * pointer-sized word that EmptyPool clears.
 */
#include "osmark/errors.h"
#include "osmark/memory.h"
#include "osmark/pool_owner.h"
#include "osmark/testing.h"
#include "test_support/osmark_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

namespace pool_tests {

namespace {

using test_support::live_blocks;

TEST(Pool, SizesRoundToEightAndTheThresholdMayNotExceedThePuddle)
{
    // 100 and 101 both round up to 104, so the threshold does not exceed the puddle.
    Pool* pool = CreatePool(100, 101); // both round to 104
    ASSERT_NE(pool, nullptr);
    DeletePool(pool);

    IoErr();
    // 105 rounds to 112, which is larger than the 104-byte puddle, so creation fails with
    // IoErrBadNumber.
    EXPECT_EQ(CreatePool(100, 105), nullptr); // 112 > 104
    EXPECT_EQ(IoErr(), IoErrBadNumber);
}

TEST(Pool, FirstFitSplitsAndFreeingMergesWithBothNeighbours)
{
    Pool* pool = CreatePool(64, 64);
    ASSERT_NE(pool, nullptr);
    // Three blocks of 8 header bytes plus 16 data bytes fill 72 bytes, so a, b and c sit at
    // offsets 8, 32 and 56.
    auto* a = static_cast<char*>(AllocVecPooled(pool, 16));
    auto* b = static_cast<char*>(AllocVecPooled(pool, 16));
    auto* c = static_cast<char*>(AllocVecPooled(pool, 16));
    ASSERT_TRUE(a && b && c);
    // Offsets 8, 32 and 56 of the block area: each block follows its 8-byte header,
    // and the third takes the last 16-byte block whole.
    EXPECT_EQ(b - a, 24);
    EXPECT_EQ(c - a, 48);

    const uint32_t live = live_blocks();
    // b is freed first with both neighbours still in use. Freeing c then merges with b on its
    // left, and freeing a merges with the block to its right.
    FreeVecPooled(pool, b);
    FreeVecPooled(pool, c);
    FreeVecPooled(pool, a);
    // One free block of 64 bytes again: a 64-byte request fits without a new puddle.
    void* whole = AllocVecPooled(pool, 64);
    // The merged area is 72 bytes less one 8-byte header, which is exactly 64, so the request
    // lands at a.
    EXPECT_EQ(whole, a);
    EXPECT_EQ(live_blocks(), live);
    FreeVecPooled(pool, whole);

    // With no block in use, CompactPool returns 1 and frees the puddle, as the live count shows.
    EXPECT_EQ(CompactPool(pool), 1);
    EXPECT_EQ(live_blocks(), live - 1) << "the puddle was freed";
    DeletePool(pool);
}

TEST(Pool, ALastSmallBlockIsFreedAndMergedToo)
{
    // A block of 8 bytes right at the end of the puddle must still be recognised as
    // the pool's own, or the puddle could never become free again.
    Pool* pool = CreatePool(48, 48);
    // a takes offsets 8 to 24 and b takes 32 to 40, which leaves the 8-byte block at 48 to 56
    // last.
    void* a = AllocVecPooled(pool, 16);
    void* b = AllocVecPooled(pool, 8);
    void* last = AllocVecPooled(pool, 8);
    ASSERT_TRUE(a && b && last);
    EXPECT_EQ(static_cast<char*>(last) - static_cast<char*>(a), 40) << "the area's last 8 bytes";
    FreeVecPooled(pool, last);
    FreeVecPooled(pool, a);
    FreeVecPooled(pool, b);
    // 8 plus 48 reaches the end of the area, so only a full merge of all three blocks lets this
    // request fit at a.
    EXPECT_EQ(AllocVecPooled(pool, 48), a);
    DeletePool(pool);
}

TEST(Pool, LargeRequestsGetTheirOwnPuddleSearchedFirst)
{
    Pool* pool = CreatePool(256, 64);
    const uint32_t live = live_blocks();
    // 1000 bytes exceed the 64-byte threshold, so the request gets a puddle of its own, one more
    // live heap block.
    void* big = AllocVecPooled(pool, 1000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(live_blocks(), live + 1);
    std::memset(big, 1, 1000);
    FreeVecPooled(pool, big);
    // The big puddle is newest and searched first; a small request now fits there.
    EXPECT_EQ(AllocVecPooled(pool, 16), big);
    DeletePool(pool);
}

TEST(Pool, ZeroSizedRequestsNeverShareAnAddress)
{
    // Even a request of 0 bytes takes a block of its own.
    Pool* pool = CreatePool(64, 64);
    void* a = AllocVecPooled(pool, 0);
    void* b = AllocVecPooled(pool, 0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    DeletePool(pool);
}

TEST(Pool, EmptyThenCompactFreesEveryPuddle)
{
    Pool* pool = CreatePool(64, 32);
    const uint32_t live = live_blocks();
    // Ten 24-byte blocks spread over more puddles, and the 500-byte request takes a puddle of its
    // own.
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(AllocVecPooled(pool, 24), nullptr);
    EXPECT_NE(AllocVecPooled(pool, 500), nullptr);
    EXPECT_GT(live_blocks(), live);
    // Returns 0 while blocks are in use. After EmptyPool it returns 1 and frees every puddle,
    // including the one made at creation, hence one below the starting count.
    EXPECT_EQ(CompactPool(pool), 0);
    EmptyPool(pool);
    EXPECT_EQ(CompactPool(pool), 1);
    EXPECT_EQ(live_blocks(), live - 1);
    DeletePool(pool);
}

TEST(Pool, BadArgumentsLeaveTheirCodes)
{
    // A zeroed struct laid out like a pool header that was never made by CreatePool, so the checks
    // report IoErrObjectInvalid.
    struct FakePool {
        uint16_t magic;
        char rest[30];
    } fake{};
    Pool* not_a_pool = reinterpret_cast<Pool*>(&fake);

    IoErr();
    EXPECT_EQ(AllocVecPooled(nullptr, 8), nullptr);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    EXPECT_EQ(AllocVecPooled(not_a_pool, 8), nullptr);
    EXPECT_EQ(IoErr(), IoErrObjectInvalid);
    EXPECT_EQ(CompactPool(not_a_pool), 0);
    EXPECT_EQ(IoErr(), IoErrObjectInvalid);

    Pool* pool = CreatePool(64, 64);
    void* block = AllocVecPooled(pool, 8);
    FreeVecPooled(pool, nullptr);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    FreeVecPooled(pool, block);
    // The second free finds the block no longer in use and sets IoErrObjectInvalid.
    FreeVecPooled(pool, block); // twice: the block is no longer in use
    EXPECT_EQ(IoErr(), IoErrObjectInvalid);
    int outside = 0;
    FreeVecPooled(pool, &outside); // not in any puddle: ignored without a code
    EXPECT_EQ(IoErr(), 0);
    DeletePool(pool);
}

TEST(FixedPool, LivesInCallerMemoryAndNeverGrows)
{
    alignas(8) unsigned char memory[256];
    IoErr();
    EXPECT_EQ(CreateFixedPool(nullptr, 256, 1), nullptr);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    // 64 bytes are too few for a fixed pool, so creation fails with IoErrNoMemory.
    EXPECT_EQ(CreateFixedPool(memory, 64, 1), nullptr);
    EXPECT_EQ(IoErr(), IoErrNoMemory);

    const uint32_t live = live_blocks();
    // The pool aligns the odd address itself. Every block still has to lie inside the array and
    // sit on an 8-byte boundary.
    Pool* pool = CreateFixedPool(memory + 1, 255, 1); // unaligned memory is aligned inside
    ASSERT_NE(pool, nullptr);
    std::vector<char*> blocks;
    // Allocation simply runs until the fixed memory is full, and the full pool returns null
    // without setting a code.
    while (char* block = static_cast<char*>(AllocVecPooled(pool, 16)))
        blocks.push_back(block);
    EXPECT_EQ(IoErr(), 0) << "a full fixed pool sets no code";
    EXPECT_FALSE(blocks.empty());
    for (char* block : blocks) {
        EXPECT_GE(block, reinterpret_cast<char*>(memory));
        EXPECT_LE(block + 16, reinterpret_cast<char*>(memory) + sizeof memory);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
    }
    EXPECT_EQ(live_blocks(), live) << "nothing comes from the heap";
    for (char* block : blocks)
        FreeVecPooled(pool, block);
    EXPECT_EQ(CompactPool(pool), 1);
    DeletePool(pool);
    // The array still exists after DeletePool, so the call is defined and must fail with
    // IoErrObjectInvalid.
    EXPECT_EQ(AllocVecPooled(pool, 8), nullptr);
    EXPECT_EQ(IoErr(), IoErrObjectInvalid) << "a deleted pool in caller memory fails";
}

TEST(Pool, TheOwnersWordStaysUntilThePoolIsEmptied)
{
    alignas(8) unsigned char memory[256];
    Pool* fixed = CreateFixedPool(memory, sizeof memory, 1);
    Pool* pool = CreatePool(512, 256);
    // Heap pools and fixed pools keep the owner's word the same way.
    for (Pool* each : {fixed, pool}) {
        ASSERT_NE(each, nullptr);
        void** word = PoolOwnerWord(each);
        ASSERT_NE(word, nullptr);
        EXPECT_EQ(*word, nullptr) << "a new pool's word is NULL";
        void* kept = AllocVecPooled(each, 16);
        *word = kept;
        EXPECT_NE(AllocVecPooled(each, 16), nullptr);
        EXPECT_EQ(*PoolOwnerWord(each), kept);
        // What the word pointed to is free memory of the pool now.
        EmptyPool(each);
        EXPECT_EQ(*PoolOwnerWord(each), nullptr);
        DeletePool(each);
    }
    IoErr();
    EXPECT_EQ(PoolOwnerWord(nullptr), nullptr);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    // The fixed pool's memory is still a live array, so asking a deleted pool for its word is
    // defined and gives null.
    EXPECT_EQ(PoolOwnerWord(fixed), nullptr) << "a deleted pool has no word";
}

TEST(Pool, RandomWorkNeverHandsOutOverlappingBlocks)
{
    Pool* pool = CreatePool(512, 256);
    // A fixed seed keeps the run the same every time. About two thirds of the steps allocate 0 to
    // 299 bytes, filled with the step number.
    std::mt19937 random(7);
    struct Live {
        unsigned char* data;
        uint32_t size;
        unsigned char fill;
    };
    std::vector<Live> live;
    for (int step = 0; step < 4000; ++step) {
        if (live.empty() || random() % 3 != 0) {
            const uint32_t size = random() % 300;
            auto* data = static_cast<unsigned char*>(AllocVecPooled(pool, size));
            ASSERT_NE(data, nullptr);
            const auto fill = static_cast<unsigned char>(step);
            std::memset(data, fill, size);
            live.push_back({data, size, fill});
        } else {
            const size_t index = random() % live.size();
            const Live& victim = live[index];
            // The fill is checked before each free, so any overlap with a later block shows up as
            // a changed byte.
            for (uint32_t i = 0; i < victim.size; ++i)
                ASSERT_EQ(victim.data[i], victim.fill) << "a block was overwritten";
            FreeVecPooled(pool, victim.data);
            live.erase(live.begin() + static_cast<ptrdiff_t>(index));
        }
    }
    for (const Live& block : live)
        FreeVecPooled(pool, block.data);
    EXPECT_EQ(CompactPool(pool), 1);
    DeletePool(pool);
}

// A pool that has grown past a megabyte takes large puddles: a big drawing's items then
// live in a few hundred puddles rather than tens of thousands, and every block still
// comes back whole.
TEST(Pool, BigPoolsGrowInLargePuddles)
{
    const uint32_t live = live_blocks();
    // 64 puddles of 16384 bytes make the first megabyte. Each holds 16 blocks of 1000 data bytes
    // plus an 8-byte header.
    Pool* pool = CreatePool(16384, 16384);
    ASSERT_NE(pool, nullptr);
    constexpr uint32_t kBlock = 1000;
    constexpr int kBlocks = 8 * 1024; // about 8 MB
    std::vector<unsigned char*> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        auto* block = static_cast<unsigned char*>(AllocVecPooled(pool, kBlock));
        ASSERT_NE(block, nullptr);
        std::memset(block, i & 0xFF, kBlock);
        blocks.push_back(block);
    }
    // 64 small puddles make the first megabyte, then four or five large ones the rest.
    EXPECT_LT(live_blocks() - live, 80u);
    for (int i = 0; i < kBlocks; ++i) {
        // Only the first and last byte of each block are checked, enough to catch blocks that
        // overlap.
        ASSERT_EQ(blocks[static_cast<size_t>(i)][0], i & 0xFF);
        ASSERT_EQ(blocks[static_cast<size_t>(i)][kBlock - 1], i & 0xFF);
    }
    for (unsigned char* block : blocks)
        FreeVecPooled(pool, block);
    EXPECT_EQ(CompactPool(pool), 1);
    DeletePool(pool);
    // After CompactPool and DeletePool, the pool must have returned every heap block.
    EXPECT_EQ(live_blocks(), live);
}

TEST(Pool, FailedPuddleAllocationReturnsNull)
{
    IoErr();
    // Makes the following heap allocation fail, as the next two calls show: one fails and the
    // repeat succeeds.
    osmark_testing_fail_allocations(0, 1);
    EXPECT_EQ(CreatePool(64, 64), nullptr);
    EXPECT_EQ(IoErr(), IoErrNoMemory);

    Pool* pool = CreatePool(64, 64);
    osmark_testing_fail_allocations(0, 1);
    // 128 bytes exceed the 64-byte threshold and need a new puddle, which is the allocation that
    // fails. The retry works.
    EXPECT_EQ(AllocVecPooled(pool, 128), nullptr);
    EXPECT_NE(AllocVecPooled(pool, 128), nullptr);
    DeletePool(pool);
}

}

}

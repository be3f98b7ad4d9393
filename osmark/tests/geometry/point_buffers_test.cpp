/*
 * Tests for the point buffer routines: growth, setting the count, reads past the end, reuse of
 * deleted buffers, sorting and unloading. Tests that depend on a new buffer's capacity of 100
 * start from fresh_buffer, because a buffer handed out again from the free list keeps its old
 * storage. The osmark_testing allocation counters have two uses: they tell a reused buffer from a
 * new one, and they make allocations fail so the failure paths run. The Buffer wrapper and its
 * owner field come from the shared test support.
 */
#include "osmark/point_buffers.h"

#include "geometry_test_support.h"
#include "osmark/profiles.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"
#include "test_support/child_process.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace point_buffers_tests {

using namespace geometry_test;

namespace {

// Passes null for the first count and reads only the second. Callers compare it before and after a
// create to tell whether that create allocated.
uint32_t blocks_allocated()
{
    uint32_t total = 0;
    osmark_testing_allocation_counts(nullptr, &total);
    return total;
}

// A buffer allocated for the test rather than handed out again from the free list, so
// that it has the capacity of a new buffer.
Buffer fresh_buffer()
{
    // Buffers that were reused are held here until the function returns, so each later create
    // takes a different one from the free list. The loop ends at the first create that allocates
    // or returns null.
    std::vector<osmark::PointBufferOwner> recycled;
    for (;;) {
        const uint32_t before = blocks_allocated();
        osmark::PointBufferOwner buffer(PointBufferCreate());
        if (buffer == nullptr || blocks_allocated() != before)
            return Buffer{std::move(buffer)};
        recycled.push_back(std::move(buffer));
    }
}

TEST(PointBuffers, GrowByTheGrowStep)
{
    const Buffer buffer = fresh_buffer();
    ASSERT_NE(buffer.get(), nullptr);
    // A new buffer starts with capacity 100. Adding 101 points fills that capacity, and the 101st
    // point grows it by one step to 200.
    EXPECT_EQ(buffer.owner->grow_step, 100u);
    for (int i = 0; i < 101; ++i) {
        const Point2DRec point = P(i, -i);
        PointBufferAdd(buffer, &point);
    }
    EXPECT_EQ(PointBufferGetCount(buffer), 101u);
    EXPECT_EQ(buffer.owner->capacity, 200u);
    EXPECT_TRUE(near_point(*PointBufferGet(buffer, 100), P(100, -100), 0.0));

    // A grow step below 10 is raised to 10 before it is used.
    buffer.owner->grow_step = 0;
    // Setting the count to the capacity forces the next add to grow. The grow step of 0 is raised
    // to 10, so the capacity goes from 200 to 210.
    PointBufferSetCount(buffer, buffer.owner->capacity);
    const Point2DRec point = P(1, 1);
    PointBufferAdd(buffer, &point);
    EXPECT_EQ(buffer.owner->grow_step, 10u);
    EXPECT_EQ(buffer.owner->capacity, 210u);
}

TEST(PointBuffers, AddingAPointOfTheBufferItselfWhileItGrows)
{
    const Buffer buffer = fresh_buffer();
    ASSERT_NE(buffer.get(), nullptr);
    for (int i = 0; i < 100; ++i) {
        const Point2DRec point = P(i, i);
        PointBufferAdd(buffer, &point);
    }
    ASSERT_EQ(buffer.owner->count, buffer.owner->capacity);
    // The point passed in lies inside the old array, yet the test expects (7, 7) to be stored even
    // though the array is reallocated during the add.
    PointBufferAdd(buffer, PointBufferGet(buffer, 7)); // the array moves during this call
    EXPECT_TRUE(near_point(*PointBufferGet(buffer, 100), P(7, 7), 0.0));
}

TEST(PointBuffers, SetCountGrowsToOneMoreAndKeepsCapacityWhenShrinking)
{
    const Buffer buffer = fresh_buffer();
    ASSERT_NE(buffer.get(), nullptr);
    // Setting the count to 150 from capacity 100 gives a capacity of 151. Shrinking the count to 0
    // afterwards frees nothing.
    PointBufferSetCount(buffer, 150);
    EXPECT_EQ(PointBufferGetCount(buffer), 150u);
    EXPECT_EQ(buffer.owner->capacity, 151u);
    PointBufferSetCount(buffer, 0);
    EXPECT_EQ(PointBufferGetCount(buffer), 0u);
    EXPECT_EQ(buffer.owner->capacity, 151u);
}

TEST(PointBuffers, SetCountStopsAtTheCapacityWhenMemoryFails)
{
    const Buffer buffer = fresh_buffer();
    ASSERT_NE(buffer.get(), nullptr);
    osmark_testing_fail_allocations(0, 1);
    // With the allocation made to fail, the request for 500 cannot be met. The count stops at the
    // existing capacity of 100 instead.
    PointBufferSetCount(buffer, 500);
    osmark_testing_fail_allocations(0, 0);
    EXPECT_EQ(PointBufferGetCount(buffer), 100u);
    EXPECT_EQ(buffer.owner->capacity, 100u);
    // An absurd count cannot be allocated either.
    PointBufferSetCount(buffer, 0xFFFFFFFFu);
    EXPECT_EQ(PointBufferGetCount(buffer), 100u);
}

TEST(PointBuffers, ReadsPastTheCountGiveTheSharedOrigin)
{
    Buffer buffer;
    const Point2DRec point = P(4, 5);
    PointBufferAdd(buffer, &point);
    // Index 1 is past the count of 1. The test expects the same origin point that a read from a
    // null buffer returns.
    Point2DRec* past = PointBufferGet(buffer, 1);
    EXPECT_TRUE(near_point(*past, P(0, 0), 0.0));
    EXPECT_EQ(PointBufferGet(nullptr, 0), past);
    // A caller that wrongly wrote to it does not pass its values on.
    *past = P(7, 7);
    EXPECT_TRUE(near_point(*PointBufferGet(buffer, 5), P(0, 0), 0.0));
    EXPECT_EQ(PointBufferGetCount(nullptr), 0u);
    // Adding to a null buffer and setting its count are expected to return without effect.
    PointBufferAdd(nullptr, &point);
    PointBufferSetCount(nullptr, 3);
}

TEST(PointBuffers, DeletedBufferIsHandedOutAgainWithItsStorage)
{
    // The owner is released, so this test deletes the buffer by hand.
    PointBuffer first = fresh_buffer().owner.release();
    ASSERT_NE(first, nullptr);
    PointBufferSetCount(first, 299);
    ASSERT_EQ(first->capacity, 300u);
    // Setting the count to 299 made the capacity 300. The grow step is changed here to show that
    // create puts it back to 100.
    first->grow_step = 7;
    Point2DRec* const storage = first->points;
    PointBufferDelete(first);
    PointBufferDelete(first); // not on the used list any more: ignored

    // The deleted buffer comes back from create with its count reset to 0, its grow step reset,
    // and its 300-point array kept.
    PointBuffer again = PointBufferCreate();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->count, 0u);
    EXPECT_EQ(again->grow_step, 100u);
    EXPECT_EQ(again->capacity, 300u);
    EXPECT_EQ(again->points, storage);
    // Had the double delete put it on the free list twice, this create would hand the
    // same buffer out a second time.
    PointBuffer other = PointBufferCreate();
    EXPECT_NE(other, again);
    PointBufferDelete(other);
    PointBufferDelete(again);
}

TEST(PointBuffers, CreateFailsCleanlyWhenMemoryRunsOut)
{
    // Empty the free list into buffers in use, so that creates must allocate.
    std::vector<PointBuffer> taken;
    // Takes buffers from the free list until a create allocates. Every buffer stays in use in
    // taken, so each later create must allocate.
    for (;;) {
        const uint32_t before = blocks_allocated();
        PointBuffer buffer = PointBufferCreate();
        ASSERT_NE(buffer, nullptr);
        taken.push_back(buffer);
        if (blocks_allocated() != before)
            break;
    }
    // A buffer made is kept in use, so that every run must allocate again.
    test_support::SweepOptions options;
    options.check_blocks = false;
    // The sweep makes the lambda's allocations fail one by one. The lambda returns the capacity
    // when the create succeeds and nullopt when it fails.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<uint32_t> {
            uint32_t live = 0;
            osmark_testing_allocation_counts(&live, nullptr);
            // The live block count is read before and after the create, so a failed create can be
            // checked for leftover blocks.
            PointBuffer buffer = arm([] { return PointBufferCreate(); });
            uint32_t after = 0;
            osmark_testing_allocation_counts(&after, nullptr);
            if (buffer == nullptr) {
                EXPECT_EQ(after, live) << "a failed create leaves nothing";
                return std::nullopt;
            }
            taken.push_back(buffer);
            return buffer->capacity;
        },
        options);
    // A create is expected to make exactly two allocations.
    EXPECT_EQ(counts.allocations, 2u);
    EXPECT_EQ(counts.whole, 0u);
    for (PointBuffer buffer : taken)
        PointBufferDelete(buffer);
}

TEST(PointBuffers, SortARangeCutAtTheCount)
{
    Buffer buffer;
    for (const double x : {9.0, 8.0, 7.0, 6.0, 5.0}) {
        const Point2DRec point = P(x, 0);
        PointBufferAdd(buffer, &point);
    }
    const auto by_x = [](const void* a, const void* b) -> int32_t {
        const double left = static_cast<const Point2DRec*>(a)->x;
        const double right = static_cast<const Point2DRec*>(b)->x;
        return left < right ? -1 : left > right ? 1 : 0;
    };
    // Start 2 with a count of 1000 is cut at the count of 5, so only 7, 6 and 5 are sorted, giving
    // 5, 6, 7.
    PointBufferSort(buffer, 2, 1000, by_x);
    EXPECT_TRUE(near_points(buffer.points(), {P(9, 0), P(8, 0), P(5, 0), P(6, 0), P(7, 0)}, 0.0));
    PointBufferSort(buffer, 6, 2, by_x); // past the count: nothing
    PointBufferSort(buffer, 0, 5, by_x);
    EXPECT_TRUE(near_points(buffer.points(), {P(5, 0), P(6, 0), P(7, 0), P(8, 0), P(9, 0)}, 0.0));
}

TEST(PointBuffers, CountAndProfileIdAreOneRoutine)
{
    Buffer buffer;
    // Each record is read through the other type's getter. Both getters are expected to return the
    // value 42 set on the other record.
    PointBufferSetCount(buffer, 42);
    Profile* profile = ProfileCreate();
    ASSERT_NE(profile, nullptr);
    profile->id = 42;
    EXPECT_EQ(ProfileID(reinterpret_cast<const Profile*>(buffer.get())), 42);
    EXPECT_EQ(PointBufferGetCount(reinterpret_cast<const PointBufferRec*>(profile)), 42u);
    ProfileDelete(profile);
}

TEST(PointBuffers, UnloadFreesTheBuffersOfBothLists)
{
    // Runs the osmark_probe program beside the test with the argument pointbuffers. The test
    // passes only if the program exits with 0 and its error output reports zero allocations left.
    const test_support::ChildResult child = test_support::run_child(
        test_support::program_beside_test("osmark_probe"), {"pointbuffers"});
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << child.err;
    EXPECT_NE(child.err.find("Information: ALLOCATIONS: 0, "), std::string::npos) << child.err;
}

}

}

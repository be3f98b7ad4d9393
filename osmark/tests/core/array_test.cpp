/*
 * Tests of the growable array of uintptr_t items. Each test builds its arrays through ArrayOf,
 * which creates one, adds its starting items and deletes it when the test ends; items() copies the
 * counted part for comparison with a vector. Most tests are tables of cases run in a loop on fresh
 * arrays. For failures, IoErr is read once and its answer dropped, then the call runs, and the
 * code read next is the one checked. osmark_testing_fail_allocations makes growth fail so the
 * tests can check that a failed growth leaves the array as it was.
 */
#include "osmark/array.h"
#include "osmark/errors.h"
#include "osmark/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace array_tests {

namespace {

// Distinct non-zero items, so they can't be mistaken for the zeros that ArrayPut, ArraySetCount
// and ArrayPack deal in.
constexpr uintptr_t A = 0xA1;
constexpr uintptr_t B = 0xB2;
constexpr uintptr_t C = 0xC3;
constexpr uintptr_t D = 0xD4;

// An array that is deleted at the end of the test.
struct ArrayOf {
    // Made as the member is initialised, so the constructor body can already add to it.
    Array* array = ArrayCreate();

    // Each item must get a non-negative index; a failed add is reported but the test goes on.
    explicit ArrayOf(const std::vector<uintptr_t>& items = {})
    {
        for (uintptr_t item : items)
            EXPECT_GE(ArrayAdd(array, item), 0);
    }
    // Copying is deleted because two copies would both delete the same array.
    ~ArrayOf() { ArrayDelete(array); }
    ArrayOf(const ArrayOf&) = delete;
    ArrayOf& operator=(const ArrayOf&) = delete;

    // Only the first ar_Count slots are copied, so spare capacity past the count never reaches a
    // comparison.
    std::vector<uintptr_t> items() const
    {
        return std::vector<uintptr_t>(array->ar_Items, array->ar_Items + array->ar_Count);
    }
};

// Compares instead of subtracting, since the difference of two uintptr_t values need not fit an
// int32_t or keep its sign.
int32_t by_value(uintptr_t a, uintptr_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// A new array has no storage, capacity 0 and a growth step of 16. After n adds the capacity is n /
// 16 * 16 + 16: 15 adds leave 16, the 16th gives 32, and 40 adds give 48. The capacity always
// stays above the count.
TEST(Array, GrowsInStepsAndKeepsOneSlotSpare)
{
    ArrayOf a;
    ASSERT_NE(a.array, nullptr);
    EXPECT_EQ(a.array->ar_Capacity, 0u);
    EXPECT_EQ(a.array->ar_Growth, 16u);
    EXPECT_EQ(a.array->ar_Items, nullptr);
    for (uint32_t i = 0; i < 40; ++i) {
        SCOPED_TRACE("add number " + std::to_string(i + 1));
        EXPECT_EQ(ArrayAdd(a.array, 100 + i), static_cast<int32_t>(i));
        // Adds 1..15 fit 16 slots, the 16th needs a spare slot beyond them.
        const uint32_t expected_capacity = (i + 1) / 16 * 16 + 16;
        EXPECT_EQ(a.array->ar_Capacity, expected_capacity);
        EXPECT_GT(a.array->ar_Capacity, ArrayGetCount(a.array));
    }
    for (uint32_t i = 0; i < 40; ++i)
        EXPECT_EQ(ArrayGet(a.array, i), 100 + i);
}

// With the step at 0, the first add gives capacity 2. The second add would fill both slots, so the
// spare-slot rule grows it to 4.
TEST(Array, GrowthStepOfZeroActsAsTwo)
{
    ArrayOf a;
    a.array->ar_Growth = 0;
    EXPECT_EQ(ArrayAdd(a.array, A), 0);
    EXPECT_EQ(a.array->ar_Capacity, 2u);
    EXPECT_EQ(ArrayAdd(a.array, B), 1);
    EXPECT_EQ(a.array->ar_Capacity, 4u);
}

// ArrayPut answers the item it stored. A put at index 5 on an empty array makes the count 6 and
// zeros slots 0 to 4.
TEST(Array, PutPastTheCountFillsTheGapWithZeros)
{
    ArrayOf a;
    EXPECT_EQ(ArrayPut(a.array, 5, A), A);
    EXPECT_EQ(a.items(), (std::vector<uintptr_t>{0, 0, 0, 0, 0, A}));
    EXPECT_GT(a.array->ar_Capacity, 6u);

    // Slots that held items before a clear must read 0 again, not the old items.
    ArrayOf b({A, B, C, D});
    // After a clear the count is 0 and the old items A and B must not come back in the gap.
    ArrayClear(b.array);
    EXPECT_EQ(ArrayPut(b.array, 2, D), D);
    EXPECT_EQ(b.items(), (std::vector<uintptr_t>{0, 0, D}));

    EXPECT_EQ(ArrayPut(b.array, 0, A), A);
    EXPECT_EQ(b.items(), (std::vector<uintptr_t>{A, 0, D}));
}

// ArrayMove copies: the source slot keeps its item, so moving 0 to 2 in A B C gives A B A. A
// target past the end is cut to the last index. An insert at or past the count appends.
// ArrayRemoveItem drops the first match and answers its index. ArrayExchange, ArraySetCount and
// ArraySetCapacity answer 1 on success, and a smaller capacity cuts the count.
TEST(Array, EditsShiftAsDescribed)
{
    struct Case {
        const char* name;
        std::vector<uintptr_t> before;
        void (*edit)(Array*);
        std::vector<uintptr_t> after;
    };
    const Case cases[] = {
        {"pack 0 A 0 B", {0, A, 0, B}, ArrayPack, {A, B}},
        {"pack keeps order", {A, 0, 0, B, 0, C}, ArrayPack, {A, B, C}},
        {"pack only zeros", {0, 0, 0}, ArrayPack, {}},
        {"pack nothing to do", {A, B}, ArrayPack, {A, B}},
        {"pack empty", {}, ArrayPack, {}},
        {"move 0 to 2", {A, B, C}, [](Array* a) { ArrayMove(a, 0, 2); }, {A, B, A}},
        {"move 2 to 0", {A, B, C}, [](Array* a) { ArrayMove(a, 2, 0); }, {C, B, C}},
        {"move to past the end is cut", {A, B, C}, [](Array* a) { ArrayMove(a, 1, 9); }, {A, B, B}},
        {"insert at 0", {A, B}, [](Array* a) { ArrayInsert(a, 0, C); }, {C, A, B}},
        {"insert in the middle", {A, B}, [](Array* a) { ArrayInsert(a, 1, C); }, {A, C, B}},
        {"insert at the count", {A, B}, [](Array* a) { ArrayInsert(a, 2, C); }, {A, B, C}},
        {"insert past the count appends",
         {A, B},
         [](Array* a) { ArrayInsert(a, 50, C); },
         {A, B, C}},
        {"insert into empty", {}, [](Array* a) { ArrayInsert(a, 3, C); }, {C}},
        {"remove first", {A, B, C}, [](Array* a) { ArrayRemove(a, 0); }, {B, C}},
        {"remove last", {A, B, C}, [](Array* a) { ArrayRemove(a, 2); }, {A, B}},
        {"remove item", {A, B, A}, [](Array* a) { EXPECT_EQ(ArrayRemoveItem(a, A), 0); }, {B, A}},
        {"exchange", {A, B, C}, [](Array* a) { EXPECT_EQ(ArrayExchange(a, 0, 2), 1); }, {C, B, A}},
        {"set count shrinks", {A, B, C}, [](Array* a) { EXPECT_EQ(ArraySetCount(a, 1), 1); }, {A}},
        {"set count grows with zeros",
         {A},
         [](Array* a) { EXPECT_EQ(ArraySetCount(a, 3), 1); },
         {A, 0, 0}},
        {"set capacity cuts the count",
         {A, B, C},
         [](Array* a) { EXPECT_EQ(ArraySetCapacity(a, 2), 1); },
         {A, B}},
    };
    // Each case gets its own array, so one case's edit can't leak into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArrayOf a(c.before);
        c.edit(a.array);
        EXPECT_EQ(a.items(), c.after);
    }
}

// Checks the raw slots past the new count, which items() would not show: both must hold 0 after
// the pack.
TEST(Array, PackClearsTheSlotsItLeft)
{
    ArrayOf a({0, A, 0, B});
    ArrayPack(a.array);
    ASSERT_EQ(ArrayGetCount(a.array), 2u);
    EXPECT_EQ(a.array->ar_Items[2], 0u);
    EXPECT_EQ(a.array->ar_Items[3], 0u);
}

// Index 3 equals the count of A B C and so is out of range. Every failing call must leave its code
// and the three items untouched.
TEST(Array, OutOfRangeAndMissingItemsLeaveTheirCodes)
{
    struct Case {
        const char* name;
        int64_t (*call)(Array*);
        int64_t result;
        IoErrCode code;
    };
    // int64_t results hold both the uintptr_t answers and the -1 of the index calls. Calls without
    // a result answer 0.
    const Case cases[] = {
        {"get at count", [](Array* a) -> int64_t { return ArrayGet(a, 3); }, 0,
         IoErrBufferOverflow},
        {"exchange a out", [](Array* a) -> int64_t { return ArrayExchange(a, 3, 0); }, 0,
         IoErrBufferOverflow},
        {"exchange b out", [](Array* a) -> int64_t { return ArrayExchange(a, 0, 7); }, 0,
         IoErrBufferOverflow},
        {"index of absent", [](Array* a) -> int64_t { return ArrayIndexOf(a, D); }, -1,
         IoErrObjectNotFound},
        {"remove absent item", [](Array* a) -> int64_t { return ArrayRemoveItem(a, D); }, -1,
         IoErrObjectNotFound},
        {"remove at count",
         [](Array* a) -> int64_t {
             ArrayRemove(a, 3);
             return 0;
         },
         0, IoErrBufferOverflow},
        {"move from count",
         [](Array* a) -> int64_t {
             ArrayMove(a, 3, 0);
             return 0;
         },
         0, IoErrBufferOverflow},
        {"put at the last index", [](Array* a) -> int64_t { return ArrayPut(a, UINT32_MAX, D); }, 0,
         IoErrBufferOverflow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArrayOf a({A, B, C});
        IoErr();
        EXPECT_EQ(c.call(a.array), c.result);
        EXPECT_EQ(IoErr(), c.code);
        EXPECT_EQ(a.items(), (std::vector<uintptr_t>{A, B, C}));
    }

    // A missing first or last item answers 0, which is also a storable item. Only the code
    // IoErrBufferOverflow tells the two apart.
    ArrayOf empty;
    IoErr();
    EXPECT_EQ(ArrayFirst(empty.array), 0u);
    EXPECT_EQ(IoErr(), IoErrBufferOverflow);
    EXPECT_EQ(ArrayLast(empty.array), 0u);
    EXPECT_EQ(IoErr(), IoErrBufferOverflow);
    EXPECT_EQ(ArrayIndexOf(empty.array, A), -1);
    EXPECT_EQ(IoErr(), IoErrObjectNotFound);

    ArrayOf full({A, B, C});
    EXPECT_EQ(ArrayFirst(full.array), A);
    EXPECT_EQ(ArrayLast(full.array), C);
    EXPECT_EQ(ArrayIndexOf(full.array, C), 2);
}

// Every call, with or without a result, answers its failure value and leaves
// IoErrRequiredArgMissing for a NULL array.
TEST(Array, NullArrayFailsWithoutEffect)
{
    struct Case {
        const char* name;
        int64_t (*call)();
        int64_t result;
    };
    const Case cases[] = {
        {"get count", []() -> int64_t { return ArrayGetCount(nullptr); }, 0},
        {"get", []() -> int64_t { return ArrayGet(nullptr, 0); }, 0},
        {"put", []() -> int64_t { return ArrayPut(nullptr, 0, A); }, 0},
        {"add", []() -> int64_t { return ArrayAdd(nullptr, A); }, -1},
        {"remove item", []() -> int64_t { return ArrayRemoveItem(nullptr, A); }, -1},
        {"index of", []() -> int64_t { return ArrayIndexOf(nullptr, A); }, -1},
        {"first", []() -> int64_t { return ArrayFirst(nullptr); }, 0},
        {"last", []() -> int64_t { return ArrayLast(nullptr); }, 0},
        {"exchange", []() -> int64_t { return ArrayExchange(nullptr, 0, 0); }, 0},
        {"set capacity", []() -> int64_t { return ArraySetCapacity(nullptr, 4); }, 0},
        {"set count", []() -> int64_t { return ArraySetCount(nullptr, 4); }, 0},
        {"expand", []() -> int64_t { return ArrayExpand(nullptr); }, 0},
        {"search", []() -> int64_t { return ArraySearch(nullptr, A, 0, 1, by_value); }, 0},
        {"delete",
         []() -> int64_t {
             ArrayDelete(nullptr);
             return 0;
         },
         0},
        {"clear",
         []() -> int64_t {
             ArrayClear(nullptr);
             return 0;
         },
         0},
        {"insert",
         []() -> int64_t {
             ArrayInsert(nullptr, 0, A);
             return 0;
         },
         0},
        {"remove",
         []() -> int64_t {
             ArrayRemove(nullptr, 0);
             return 0;
         },
         0},
        {"move",
         []() -> int64_t {
             ArrayMove(nullptr, 0, 0);
             return 0;
         },
         0},
        {"pack",
         []() -> int64_t {
             ArrayPack(nullptr);
             return 0;
         },
         0},
        {"sort",
         []() -> int64_t {
             ArraySort(nullptr, 0, 2, by_value);
             return 0;
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IoErr();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    }

    // A NULL comparison function is refused the same way, and the items stay unsorted.
    ArrayOf a({B, A});
    IoErr();
    ArraySort(a.array, 0, 2, nullptr);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    EXPECT_EQ(a.items(), (std::vector<uintptr_t>{B, A}));
}

// 15 adds leave capacity 16, and the spare-slot rule means the 16th item needs growth.
TEST(Array, FailedGrowthChangesNothing)
{
    ArrayOf a;
    for (uintptr_t i = 1; i <= 15; ++i)
        EXPECT_GE(ArrayAdd(a.array, i), 0);
    // Saved to show the failed growth kept the same storage.
    const uintptr_t* items = a.array->ar_Items;

    // After this call the growth in the next add fails with IoErrNoMemory, and count, capacity and
    // storage stay as they were.
    osmark_testing_fail_allocations(0, 1);
    IoErr();
    EXPECT_EQ(ArrayAdd(a.array, 16), -1);
    EXPECT_EQ(IoErr(), IoErrNoMemory);
    EXPECT_EQ(ArrayGetCount(a.array), 15u);
    EXPECT_EQ(a.array->ar_Capacity, 16u);
    EXPECT_EQ(a.array->ar_Items, items);

    osmark_testing_fail_allocations(0, 1);
    // A put at 40 also needs growth; it answers 0 and adds no gap.
    EXPECT_EQ(ArrayPut(a.array, 40, 99), 0u);
    EXPECT_EQ(ArrayGetCount(a.array), 15u);

    osmark_testing_fail_allocations(0, 1);
    // An insert into the full array needs growth too; it fails and item 1 stays first.
    ArrayInsert(a.array, 0, 99);
    EXPECT_EQ(ArrayGetCount(a.array), 15u);
    EXPECT_EQ(ArrayFirst(a.array), 1u);

    // After (0, 0) growth succeeds again, and the 16th item lands at index 15.
    osmark_testing_fail_allocations(0, 0);
    EXPECT_EQ(ArrayAdd(a.array, 16), 15);
    EXPECT_EQ(ArrayLast(a.array), 16u);
}

TEST(Array, SearchFindsOnlyEqualItems)
{
    ArrayOf a({1, 3, 5});
    // The arguments are the key, the first index, the count and the comparison function. The
    // answer is the item found, or 0 when none equals the key.
    EXPECT_EQ(ArraySearch(a.array, 5, 0, 3, by_value), 5u);
    EXPECT_EQ(ArraySearch(a.array, 4, 0, 3, by_value), 0u);
    EXPECT_EQ(ArraySearch(a.array, 1, 1, 2, by_value), 0u);  // before the range
    EXPECT_EQ(ArraySearch(a.array, 3, 1, 99, by_value), 3u); // count cut at the end
    EXPECT_EQ(ArraySearch(a.array, 3, 3, 1, by_value), 0u);  // first at the count
    EXPECT_EQ(ArraySearch(a.array, 3, 0, 0, by_value), 0u);

    // Every size up to 12, every key present and absent: the probes never leave the
    // range and every present item is found.
    for (uint32_t size = 0; size <= 12; ++size) {
        ArrayOf b;
        for (uint32_t i = 0; i < size; ++i)
            EXPECT_GE(ArrayAdd(b.array, 2 * i + 2), 0);
        for (uintptr_t key = 1; key <= 2 * size + 3; ++key) {
            SCOPED_TRACE("size " + std::to_string(size) + " key " + std::to_string(key));
            const bool present = key % 2 == 0 && key <= 2 * size;
            EXPECT_EQ(ArraySearch(b.array, key, 0, size, by_value), present ? key : 0u);
        }
    }
}

// The arguments are the first index and a count. A count of 1, or a first index at or past the
// count, changes nothing.
TEST(Array, SortOrdersTheRangeOnly)
{
    ArrayOf a({3, 1, 2});
    ArraySort(a.array, 0, 3, by_value);
    EXPECT_EQ(a.items(), (std::vector<uintptr_t>{1, 2, 3}));

    ArrayOf one({9, 4});
    ArraySort(one.array, 1, 1, by_value);
    ArraySort(one.array, 0, 1, by_value);
    ArraySort(one.array, 2, 5, by_value);
    EXPECT_EQ(one.items(), (std::vector<uintptr_t>{9, 4}));

    ArrayOf part({9, 8, 7, 6, 5, 4});
    // Only 7 6 5 4, from index 2 on, are sorted, so 9 and 8 stay in front.
    ArraySort(part.array, 2, 100, by_value); // the range is cut at the last item
    EXPECT_EQ(part.items(), (std::vector<uintptr_t>{9, 8, 4, 5, 6, 7}));
    ArraySort(part.array, 0, 3, by_value);
    EXPECT_EQ(part.items(), (std::vector<uintptr_t>{4, 8, 9, 5, 6, 7}));

    // Against std::sort: many sizes, few and many distinct values, sorted and reversed
    // input (where a poor pivot would degrade).
    std::mt19937 random(1234);
    for (uint32_t size : {2u, 3u, 7u, 8u, 9u, 16u, 31u, 100u, 1000u}) {
        for (uint32_t distinct : {1u, 3u, 1000000u}) {
            for (int shape = 0; shape < 3; ++shape) {
                SCOPED_TRACE("size " + std::to_string(size) + " distinct " +
                             std::to_string(distinct) + " shape " + std::to_string(shape));
                std::vector<uintptr_t> values(size);
                for (uintptr_t& v : values)
                    v = random() % distinct + 1;
                if (shape == 1)
                    std::sort(values.begin(), values.end());
                // Reverse iterators give descending order.
                if (shape == 2)
                    std::sort(values.rbegin(), values.rend());
                ArrayOf b(values);
                ArraySort(b.array, 0, size, by_value);
                std::sort(values.begin(), values.end());
                EXPECT_EQ(b.items(), values);
            }
        }
    }
}

}

}

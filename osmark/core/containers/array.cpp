// Array: a growable vector of pointer-wide items with one slot always spare.

#include "osmark/array.h"

#include "core/containers/container_algorithms.h"
#include "core/memory/memory_internal.h"
#include "core/runtime/make_error.h"
#include "osmark/errors.h"
#include "osmark/memory.h"

#include <cstddef>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kDefaultGrowth = 16;
// A growth step of 0 would never make room.
constexpr uint32_t kGrowthForZero = 2;

// ArrayGetCount and ArrayClear read and write only ar_Count, so this check fails the build if the
// Array layout moves the count away from the start.
static_assert(offsetof(Array, ar_Count) == 0,
              "ArrayGetCount and ArrayClear rely on the count coming first");

// Every public entry point calls this first. A null array records IoErrRequiredArgMissing and
// makes the caller return its failure value.
bool present(const Array* array)
{
    if (array == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return false;
    }
    return true;
}

// The valid indices are 0 to count - 1, so an empty array rejects every index with
// IoErrBufferOverflow.
bool in_range(const Array* array, uint32_t index)
{
    if (index >= array->ar_Count) {
        osmark::set_io_error(IoErrBufferOverflow);
        return false;
    }
    return true;
}

// Builds a new block of exactly capacity slots. When items exist it copies the smaller of the old
// and new capacities, so slots past the count are carried over too. If the allocation fails, the
// array is left untouched. Shrinking below the count cuts the count: with capacity 16, count 10
// and a new capacity of 8, eight slots are kept and the count becomes 8.
[[nodiscard]] bool set_capacity(Array* array, uint32_t capacity)
{
    if (capacity == array->ar_Capacity)
        return true;
    auto* items = static_cast<uintptr_t*>(
        osmark::allocate_counted(uint64_t{capacity} * sizeof(uintptr_t), false));
    if (items == nullptr)
        return false;
    uint32_t kept = 0;
    if (array->ar_Items != nullptr && array->ar_Count != 0)
        kept = array->ar_Capacity < capacity ? array->ar_Capacity : capacity;
    if (kept != 0)
        std::memcpy(items, array->ar_Items, size_t{kept} * sizeof(uintptr_t));
    // Every slot that was not carried over reads 0, so growing never exposes garbage.
    std::memset(items + kept, 0, size_t{capacity - kept} * sizeof(uintptr_t));
    FreeVec(array->ar_Items);
    array->ar_Items = items;
    array->ar_Capacity = capacity;
    if (array->ar_Count > capacity)
        array->ar_Count = capacity;
    return true;
}

// Grows by whole growth steps until count + 1 < capacity.
[[nodiscard]] bool expand(Array* array)
{
    // Adding one item to count items needs count + 1 slots plus the spare one. Widening to 64 bits
    // keeps count + 2 from wrapping. For example, count 15, capacity 16 and growth 16 give needed
    // 17, steps (17 - 16 + 15) / 16 = 1, and a capacity of 32.
    const uint64_t needed = uint64_t{array->ar_Count} + 2;
    if (needed <= array->ar_Capacity)
        return true;
    const uint64_t step = array->ar_Growth != 0 ? array->ar_Growth : kGrowthForZero;
    const uint64_t steps = (needed - array->ar_Capacity + step - 1) / step;
    const uint64_t capacity = array->ar_Capacity + steps * step;
    // A capacity that would not fit the 32-bit field is reported as IoErrNoMemory rather than
    // wrapping.
    if (capacity > std::numeric_limits<uint32_t>::max()) {
        osmark::set_io_error(IoErrNoMemory);
        return false;
    }
    return set_capacity(array, static_cast<uint32_t>(capacity));
}

// Growing reallocates only when count + 1 reaches the capacity, and then to exactly count + 1
// slots. Shrinking keeps the storage and leaves the old values in place, and any later growth
// zeroes them. For example, count 3 and capacity 4 set to 10 give capacity 11, with slots 3 to 9
// zeroed.
bool set_count(Array* array, uint32_t count)
{
    if (count == array->ar_Count)
        return true;
    if (uint64_t{count} + 1 >= array->ar_Capacity) {
        // One slot stays spare, so a count of 0xFFFFFFFF can never be held.
        if (count == std::numeric_limits<uint32_t>::max()) {
            osmark::set_io_error(IoErrBufferOverflow);
            return false;
        }
        if (!set_capacity(array, count + 1))
            return false;
    }
    if (count > array->ar_Count)
        std::memset(array->ar_Items + array->ar_Count, 0,
                    size_t{count - array->ar_Count} * sizeof(uintptr_t));
    array->ar_Count = count;
    return true;
}

// A linear scan that finds the first match. The result is 64 bits wide so that every 32-bit index
// and -1 can both be returned.
int64_t index_of(const Array* array, uintptr_t item)
{
    for (uint32_t i = 0; i < array->ar_Count; ++i) {
        if (array->ar_Items[i] == item)
            return i;
    }
    return -1;
}

// The caller must ensure index < count. The items after index shift down one place, and the old
// last slot keeps its value outside the count.
void remove_at(Array* array, uint32_t index)
{
    std::memmove(array->ar_Items + index, array->ar_Items + index + 1,
                 size_t{array->ar_Count - index - 1} * sizeof(uintptr_t));
    --array->ar_Count;
}

}

extern "C" {

OSMARK_API Array* ArrayCreate(void) noexcept
{
    // The array starts with no item block. The first add, put or set-count allocates one, in steps
    // of kDefaultGrowth for adds.
    auto* array = static_cast<Array*>(AllocVec(sizeof(Array)));
    if (array == nullptr)
        return nullptr;
    array->ar_Count = 0;
    array->ar_Capacity = 0;
    array->ar_Growth = kDefaultGrowth;
    array->ar_Items = nullptr;
    return array;
}

// Only the slot block and the header are released. The stored values are plain integers and are
// not freed.
OSMARK_API void ArrayDelete(Array* array) noexcept
{
    if (!present(array))
        return;
    FreeVec(array->ar_Items);
    FreeVec(array);
}

OSMARK_API uint32_t ArrayGetCount(const Array* array) noexcept
{
    // Both a null array and an empty one give 0. Only the null case records an error.
    return present(array) ? array->ar_Count : 0;
}

OSMARK_API void ArrayClear(Array* array) noexcept
{
    // The capacity and the slot contents stay, so later adds reuse the block.
    if (present(array))
        array->ar_Count = 0;
}

// A stored 0 and a failure both return 0. Only the failure records an error.
OSMARK_API uintptr_t ArrayGet(const Array* array, uint32_t index) noexcept
{
    if (!present(array) || !in_range(array, index))
        return 0;
    return array->ar_Items[index];
}

// Putting beyond the count raises the count to index + 1 and zero-fills the gap. For example, with
// count 2, a put at index 5 gives count 6 and slots 2 to 4 read 0. Returns the item, or 0 on
// failure.
OSMARK_API uintptr_t ArrayPut(Array* array, uint32_t index, uintptr_t item) noexcept
{
    if (!present(array))
        return 0;
    // The last index can never be stored: its count would leave no spare slot.
    if (index == std::numeric_limits<uint32_t>::max()) {
        osmark::set_io_error(IoErrBufferOverflow);
        return 0;
    }
    if (index >= array->ar_Count && !set_count(array, index + 1))
        return 0;
    array->ar_Items[index] = item;
    return item;
}

OSMARK_API int32_t ArrayAdd(Array* array, uintptr_t item) noexcept
{
    if (!present(array))
        return -1;
    // expand leaves at least two free slots, so the write below stays inside the block and one
    // slot is still spare afterwards.
    if (!expand(array))
        return -1;
    const uint32_t index = array->ar_Count;
    array->ar_Items[index] = item;
    array->ar_Count = index + 1;
    return static_cast<int32_t>(index);
}

OSMARK_API void ArrayInsert(Array* array, uint32_t index, uintptr_t item) noexcept
{
    if (!present(array))
        return;
    const uint32_t old_count = array->ar_Count;
    // Appending a 0 placeholder makes room for the shift. An index at or past the old count
    // appends the item rather than padding.
    if (ArrayAdd(array, 0) < 0)
        return;
    if (index >= old_count) {
        array->ar_Items[old_count] = item;
        return;
    }
    // Inserting x at 1 into a, b, c goes through a, b, c, 0, then a, b, b, c, then a, x, b, c.
    std::memmove(array->ar_Items + index + 1, array->ar_Items + index,
                 size_t{old_count - index} * sizeof(uintptr_t));
    array->ar_Items[index] = item;
}

OSMARK_API void ArrayRemove(Array* array, uint32_t index) noexcept
{
    if (!present(array) || !in_range(array, index))
        return;
    remove_at(array, index);
}

// Only the first equal item is removed. Its former index is returned.
OSMARK_API int32_t ArrayRemoveItem(Array* array, uintptr_t item) noexcept
{
    if (!present(array))
        return -1;
    const int64_t index = index_of(array, item);
    if (index < 0) {
        osmark::set_io_error(IoErrObjectNotFound);
        return -1;
    }
    remove_at(array, static_cast<uint32_t>(index));
    return static_cast<int32_t>(index);
}

OSMARK_API int32_t ArrayIndexOf(const Array* array, uintptr_t item) noexcept
{
    if (!present(array))
        return -1;
    const int64_t index = index_of(array, item);
    if (index < 0) {
        osmark::set_io_error(IoErrObjectNotFound);
        return -1;
    }
    return static_cast<int32_t>(index);
}

// On an empty array this records IoErrBufferOverflow through in_range.
OSMARK_API uintptr_t ArrayFirst(const Array* array) noexcept
{
    return ArrayGet(array, 0);
}

OSMARK_API uintptr_t ArrayLast(const Array* array) noexcept
{
    if (!present(array))
        return 0;
    if (array->ar_Count == 0) {
        osmark::set_io_error(IoErrBufferOverflow);
        return 0;
    }
    return array->ar_Items[array->ar_Count - 1];
}

OSMARK_API int32_t ArrayExchange(Array* array, uint32_t index_a, uint32_t index_b) noexcept
{
    if (!present(array) || !in_range(array, index_a) || !in_range(array, index_b))
        return 0;
    const uintptr_t item = array->ar_Items[index_a];
    array->ar_Items[index_a] = array->ar_Items[index_b];
    array->ar_Items[index_b] = item;
    return 1;
}

// The item at from is written over the slot at to, which is clamped to the last index. The slot at
// from and the count are left unchanged.
OSMARK_API void ArrayMove(Array* array, uint32_t from, uint32_t to) noexcept
{
    if (!present(array) || !in_range(array, from))
        return;
    if (to >= array->ar_Count)
        to = array->ar_Count - 1;
    array->ar_Items[to] = array->ar_Items[from];
}

// This can shrink below the count, which then cuts the count to the new capacity. Returns 1 on
// success, 0 on failure.
OSMARK_API int32_t ArraySetCapacity(Array* array, uint32_t capacity) noexcept
{
    return present(array) && set_capacity(array, capacity) ? 1 : 0;
}

OSMARK_API int32_t ArraySetCount(Array* array, uint32_t count) noexcept
{
    return present(array) && set_count(array, count) ? 1 : 0;
}

// Makes sure the next ArrayAdd needs no allocation.
OSMARK_API int32_t ArrayExpand(Array* array) noexcept
{
    return present(array) && expand(array) ? 1 : 0;
}

OSMARK_API void ArrayPack(Array* array) noexcept
{
    if (!present(array))
        return;
    // One pass keeps the order of the non-zero items and clears the slots they left.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < array->ar_Count; ++i) {
        const uintptr_t item = array->ar_Items[i];
        if (item == 0)
            continue;
        if (i != kept) {
            array->ar_Items[kept] = item;
            array->ar_Items[i] = 0;
        }
        ++kept;
    }
    // For example, a, 0, b, 0, c packs to a, b, c with count 3, and slots 3 and 4 read 0.
    array->ar_Count = kept;
}

// The clipped range must already be sorted by compare, which receives the key first and an item
// second. Returns the matching item itself, not its index. A key of 0, an empty range or no match
// returns 0 without an error.
OSMARK_API uintptr_t ArraySearch(const Array* array, uintptr_t key, uint32_t first, uint32_t count,
                                 ArrayCompareFunc compare) noexcept
{
    if (!present(array))
        return 0;
    if (compare == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    // A zero key returns nothing, so a value of 0 can never be searched for.
    if (key == 0 || count == 0)
        return 0;
    const uintptr_t* items = array->ar_Items;
    const int64_t found =
        osmark::halving_search(osmark::clip_range(first, count, array->ar_Count),
                               [&](uint32_t at) { return compare(key, items[at]); });
    return found < 0 ? 0 : items[found];
}

OSMARK_API void ArraySort(Array* array, uint32_t first, uint32_t count,
                          ArrayCompareFunc compare) noexcept
{
    if (!present(array))
        return;
    if (compare == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return;
    }
    uintptr_t* items = array->ar_Items;
    // Sorts the clipped range in place, ordering by compare(item_a, item_b). Any range outside the
    // count is cut off by clip_range.
    osmark::quicksort(
        osmark::clip_range(first, count, array->ar_Count), osmark::PivotChoice::UpperMiddle,
        [&](int64_t a, int64_t b) { return compare(items[a], items[b]); },
        [&](int64_t a, int64_t b) {
            const uintptr_t item = items[a];
            items[a] = items[b];
            items[b] = item;
        });
}
}

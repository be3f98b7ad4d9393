// Sizes of item records and the growth of pointer tables, shared by the drawing-model
// sources.
#ifndef HALVERN_MODEL_ITEM_INTERNAL_H
#define HALVERN_MODEL_ITEM_INTERNAL_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "halvern/drawing.h"
#include "halvern/items.h"
#include "model/item_types.h"
#include "osmark/memory.h"

namespace halvern {

// Every payload starts right behind the head, at the same offset.
inline constexpr size_t kItemHeadSize = offsetof(ItemRec, it_Block);

// Bytes of the payload record of an item type (0 for the types that carry only their
// head); -1 for a number that is no item type.
constexpr int64_t payload_size(int32_t type)
{
    if (!is_item_type(type))
        return -1;
    return item_type_row(type).payload_size;
}

// Whether a new item's bytes past its payload record (vertices, points, text) are
// cleared: a caller that copies all of them in at once asks for them uncleared.
enum class ExtraBytes {
    Cleared,
    Uncleared
};

// Bytes of an item of type with extra bytes behind its payload record, as CreateItem
// takes them; -1 for a type that is no item type or a size that does not fit.
int64_t item_size(int32_t type, int32_t extra) noexcept;

// Lays out a new item over size bytes (item_size): the head and the payload record
// cleared, then the head's fields set as CreateItem sets them.
ItemRec* init_item(void* memory, int64_t size, int32_t type, int32_t layer, int32_t colour,
                   int32_t line_type, ExtraBytes extra_bytes) noexcept;

// The pointer array of a table, grown by step into a new block; the entries it points
// to never move. Alloc and Free take and return the blocks (AllocVec or a pool).
// Returns false, with the table unchanged, when the array cannot be allocated.
template <typename Entry, typename Alloc, typename Free>
[[nodiscard]] bool grow_pointer_array(Entry**& array, int32_t& capacity, int32_t count,
                                      int32_t step, Alloc alloc, Free release)
{
    if (step <= 0 || capacity < 0 || count < 0 || count > capacity)
        return false;
    const int64_t new_capacity = int64_t{capacity} + step;
    const int64_t bytes = new_capacity * int64_t{sizeof(Entry*)};
    if (new_capacity > std::numeric_limits<int32_t>::max() ||
        bytes > std::numeric_limits<uint32_t>::max())
        return false;
    auto* grown = static_cast<Entry**>(alloc(static_cast<uint32_t>(bytes)));
    if (grown == nullptr)
        return false;
    if (array != nullptr && count > 0)
        std::memcpy(grown, array, static_cast<size_t>(count) * sizeof(Entry*));
    if (array != nullptr)
        release(array);
    array = grown;
    capacity = static_cast<int32_t>(new_capacity);
    return true;
}

// grow_pointer_array with AllocVec and FreeVec.
template <typename Entry>
[[nodiscard]] bool grow_pointer_array(Entry**& array, int32_t& capacity, int32_t count,
                                      int32_t step)
{
    return grow_pointer_array(
        array, capacity, count, step, [](uint32_t bytes) { return AllocVec(bytes); },
        [](void* block) { FreeVec(block); });
}

}

#endif

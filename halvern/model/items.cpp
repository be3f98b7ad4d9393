// Item creation and the item buffers: append, insert, remove and release.
//
// Buffers hold item pointers in drawing order and grow into new pointer arrays; the
// items themselves live in the drawing's pool and are never moved.

#include "halvern/items.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "halvern/drawing.h"
#include "halvern/geometry.h"
#include "model/item_internal.h"
#include "osmark/memory.h"

namespace {

// Records that must pass this test are cleared with memset and have their pointers copied byte by
// byte, which is well defined only for standard-layout, trivially copyable types.
template <typename T>
constexpr bool is_plain_record = std::is_standard_layout_v<T>&& std::is_trivially_copyable_v<T>;

// A record that gains a constructor, a virtual member or a non-trivial field stops compiling here
// instead of being cleared or copied wrongly.
static_assert(is_plain_record<ItemHeaderRec> && is_plain_record<ItemRec> &&
              is_plain_record<ItemBufferRec> && is_plain_record<BlockRec> &&
              is_plain_record<InsertRec> && is_plain_record<PointRec> && is_plain_record<LineRec> &&
              is_plain_record<ArcRec> && is_plain_record<TextRec> && is_plain_record<PolylineRec> &&
              is_plain_record<VertexRec> && is_plain_record<EllipseRec> &&
              is_plain_record<SplineRec> && is_plain_record<FaceRec> && is_plain_record<RayRec> &&
              is_plain_record<CompositeRec> && is_plain_record<VertexListRec> &&
              is_plain_record<DXFGroupRec> && is_plain_record<Point3DRec> &&
              is_plain_record<DXFFontRec>);

// The circular arrangement of an INSERT lies over the rectangular one field by field.
static_assert(offsetof(InsertRec, in_CircRotation) == offsetof(InsertRec, in_Point));
// Each circular field must land exactly on its rectangular counterpart: in_CircRadius is 8 bytes
// past in_Point, in_CircCentre is 16 bytes past it.
static_assert(offsetof(InsertRec, in_CircRadius) == offsetof(InsertRec, in_Point) + sizeof(double));
static_assert(offsetof(InsertRec, in_CircCentre) ==
              offsetof(InsertRec, in_Point) + 2 * sizeof(double));
static_assert(offsetof(InsertRec, in_CircCentre) + sizeof(Point3DRec) ==
              offsetof(InsertRec, in_Rows));
// Together with the neighbouring checks, this rules out padding between the overlaid pairs, so the
// two arrangements can be written and read through either set of names.
static_assert(offsetof(InsertRec, in_CircFirst) == offsetof(InsertRec, in_Rows));
static_assert(offsetof(InsertRec, in_CircFirst) + sizeof(Point3DRec) ==
              offsetof(InsertRec, in_ColumnSpacing));
static_assert(offsetof(InsertRec, in_CircStep) == offsetof(InsertRec, in_ColumnSpacing));
static_assert(offsetof(InsertRec, in_CircCount) == offsetof(InsertRec, in_RowSpacing));

// The surface data of a B-spline composite reads as a NURBSurfaceRec.
static_assert(offsetof(CompositeRec, cp_Points) - offsetof(CompositeRec, cp_DegreeU) ==
              offsetof(NURBSurfaceRec, ns_Points));
// Offsets are measured from cp_DegreeU, so the block from cp_DegreeU onwards has the layout of
// NURBSurfaceRec.
static_assert(offsetof(CompositeRec, cp_NumU) - offsetof(CompositeRec, cp_DegreeU) ==
              offsetof(NURBSurfaceRec, ns_NumU));
static_assert(offsetof(CompositeRec, cp_KnotsV) - offsetof(CompositeRec, cp_DegreeU) ==
              offsetof(NURBSurfaceRec, ns_KnotsV));
// The block's start must be a multiple of NURBSurfaceRec's alignment, or reading it as that record
// would be misaligned.
static_assert(offsetof(CompositeRec, cp_DegreeU) % alignof(NURBSurfaceRec) == 0);

// Trailing vertices and points continue the array that starts inside the record.
static_assert(offsetof(PolylineRec, pl_Vertices) + sizeof(VertexRec) == sizeof(PolylineRec));
// The record already holds the first element, so the extra bytes hold the rest: a spline of 4
// points needs extra = 3 * sizeof(Point3DRec).
static_assert(offsetof(SplineRec, sp_Points) + sizeof(Point3DRec) == sizeof(SplineRec));

// Buffers whose grow step is this or less grow by this much.
constexpr int32_t kMinimumItemGrowth = 20;

int32_t growth_of(const ItemBufferRec& buffer)
{
    // A step of 5 grows the array by 20 slots; a step of 64 grows it by 64.
    return buffer.ib_Size > kMinimumItemGrowth ? buffer.ib_Size : kMinimumItemGrowth;
}

// Makes room for one more item, the pointer array coming from pool when one is given.
[[nodiscard]] bool make_room(ItemBufferRec& buffer, Pool* pool)
{
    // With a free slot, nothing is allocated and the array stays where it is.
    if (buffer.ib_N < buffer.ib_Max)
        return true;
    // The array must later be freed by the matching routine: FreeItemBuffer for AllocVec arrays,
    // FreeItemBufferPool for pooled ones.
    if (pool == nullptr)
        return halvern::grow_pointer_array(buffer.ib_Items, buffer.ib_Max, buffer.ib_N,
                                           growth_of(buffer));
    return halvern::grow_pointer_array(
        buffer.ib_Items, buffer.ib_Max, buffer.ib_N, growth_of(buffer),
        [pool](uint32_t bytes) { return AllocVecPooled(pool, bytes); },
        [pool](void* block) { FreeVecPooled(pool, block); });
}

void give_id(DXFDrawingRec* drawing, ItemRec* item)
{
    // An item that already has an ID keeps it when added again or moved between buffers. A null
    // item is stored as a null slot and gets no ID.
    if (item != nullptr && item->it_Header.ih_ID == 0)
        item->it_Header.ih_ID = GetUniqueDXFID(drawing);
}

[[nodiscard]] int32_t append(DXFDrawingRec* drawing, ItemBufferRec* buffer, ItemRec* item,
                             Pool* pool)
{
    // The ID is given only after room is secured, so a failed append uses no ID and leaves the
    // buffer unchanged.
    if (!make_room(*buffer, pool))
        return 0;
    give_id(drawing, item);
    buffer->ib_Items[buffer->ib_N++] = item;
    return 1;
}

int32_t index_in(const ItemBufferRec& buffer, const ItemRec* item)
{
    for (int32_t i = 0; i < buffer.ib_N; ++i) {
        // Linear search that returns the first matching slot, or -1 when the item is absent.
        if (buffer.ib_Items[i] == item)
            return i;
    }
    return -1;
}

[[nodiscard]] bool insert_at(DXFDrawingRec* drawing, ItemBufferRec& buffer, int32_t index,
                             ItemRec* item)
{
    if (!make_room(buffer, nullptr))
        return false;
    // Shifts the tail up by one slot; the source and destination overlap, so memmove is needed.
    // With ib_N 5 and index 2, slots 2 to 4 move to 3 to 5. The index must lie in 0..ib_N.
    std::memmove(buffer.ib_Items + index + 1, buffer.ib_Items + index,
                 static_cast<size_t>(buffer.ib_N - index) * sizeof(ItemRec*));
    give_id(drawing, item);
    buffer.ib_Items[index] = item;
    ++buffer.ib_N;
    return true;
}

// Block items behind index moved up by one: every reference to them follows.
void renumber_block_references(DXFDrawingRec& drawing, int32_t index)
{
    // INSERT items in both buffers refer to blocks by their index in the block buffer. Each index
    // above the one given moves up, so with index 4 a reference to 7 becomes 8.
    for (ItemBufferRec* buffer : {&drawing.dxf_BlockItemBuffer, &drawing.dxf_ItemBuffer}) {
        for (int32_t i = 0; i < buffer->ib_N; ++i) {
            ItemRec* item = buffer->ib_Items[i];
            if (item != nullptr && item->it_Header.ih_ItemType == DXFItemInsert &&
                item->it_Insert.in_BlockIndex > index)
                ++item->it_Insert.in_BlockIndex;
        }
    }
    // The block identifiers hold the same kind of index in bi_BlockData and follow the same rule.
    BlockIdentifierBufferRec& blocks = drawing.dxf_BlockIdentifierBuffer;
    for (int32_t i = 0; i < blocks.bib_N; ++i) {
        if (blocks.bib_Blocks[i] != nullptr && blocks.bib_Blocks[i]->bi_BlockData > index)
            ++blocks.bib_Blocks[i]->bi_BlockData;
    }
}

void release_items(ItemBufferRec& buffer, int32_t free_items, Pool* pool)
{
    // With no pool, or free_items 0, the items stay alive for the caller, and only the pointer
    // array is released.
    if (free_items == 0 || pool == nullptr)
        return;
    for (int32_t i = 0; i < buffer.ib_N; ++i) {
        if (buffer.ib_Items[i] != nullptr)
            FreeVecPooled(pool, buffer.ib_Items[i]);
    }
}

void forget_items(ItemBufferRec& buffer)
{
    // ib_Size, the grow step, is kept, so the emptied buffer can be reused as before.
    buffer.ib_Items = nullptr;
    buffer.ib_Max = 0;
    buffer.ib_N = 0;
}

}

namespace halvern {

int64_t item_size(int32_t type, int32_t extra) noexcept
{
    const int64_t payload = payload_size(type);
    if (payload < 0)
        return -1;
    // A negative extra can shrink the size, but only down to the bare head. A result above
    // INT32_MAX is refused so that it fits ih_ItemSize and the uint32_t allocation.
    const int64_t size = int64_t{kItemHeadSize} + payload + extra;
    if (size < int64_t{kItemHeadSize} || size > INT32_MAX)
        return -1;
    return size;
}

ItemRec* init_item(void* memory, int64_t size, int32_t type, int32_t layer, int32_t colour,
                   int32_t line_type, ExtraBytes extra_bytes) noexcept
{
    auto* item = static_cast<ItemRec*>(memory);
    const int64_t record = int64_t{kItemHeadSize} + payload_size(type);
    // Uncleared clears only the head and payload record. min stops a size smaller than the record
    // from being cleared past its end.
    const int64_t cleared = extra_bytes == ExtraBytes::Cleared ? size : std::min(size, record);
    std::memset(memory, 0, static_cast<size_t>(cleared));
    ItemHeaderRec& head = item->it_Header;
    head.ih_ItemSize = static_cast<int32_t>(size);
    head.ih_ItemType = type;
    head.ih_Layer = layer;
    head.ih_Colour = colour;
    head.ih_LineType = line_type;
    // Extrusion starts along +Z rather than the cleared zero vector.
    head.ih_Extrusion = Point3DRec{0.0, 0.0, 1.0};
    head.ih_ContourID = -1;
    head.ih_Line = -1;
    return item;
}

}

extern "C" {

// Returns null for a type that is not an item type, a size that does not fit, or a failed pool
// allocation. Every byte of the new item starts cleared.
HALVERN_API ItemRec* CreateItem(int32_t type, int32_t extra, int32_t layer, int32_t colour,
                                int32_t lineType, Pool* pool) noexcept
{
    const int64_t size = halvern::item_size(type, extra);
    if (size < 0)
        return nullptr;
    void* memory = AllocVecPooled(pool, static_cast<uint32_t>(size));
    if (memory == nullptr)
        return nullptr;
    return halvern::init_item(memory, size, type, layer, colour, lineType,
                              halvern::ExtraBytes::Cleared);
}

// Grows the buffer's array with AllocVec, so FreeItemBuffer is its matching release.
HALVERN_API int32_t AddItem(DXFDrawingRec* drawing, ItemBufferRec* buffer, ItemRec* item) noexcept
{
    return append(drawing, buffer, item, nullptr);
}

HALVERN_API int32_t AddItemPool(DXFDrawingRec* drawing, ItemBufferRec* buffer, ItemRec* item,
                                Pool* pool) noexcept
{
    // Without a pool there is nowhere to take a pooled pointer array from.
    if (pool == nullptr && buffer->ib_N >= buffer->ib_Max)
        return 0;
    return append(drawing, buffer, item, pool);
}

// Searches the block buffer first, then the entity buffer, and places item just before `before`.
// Returns 0 when `before` is in neither buffer or no room can be made.
HALVERN_API int32_t InsertItem(DXFDrawingRec* drawing, ItemRec* before, ItemRec* item) noexcept
{
    if (drawing == nullptr)
        return 0;
    const int32_t block_index = index_in(drawing->dxf_BlockItemBuffer, before);
    if (block_index >= 0) {
        if (!insert_at(drawing, drawing->dxf_BlockItemBuffer, block_index, item))
            return 0;
        // Only an insertion into the block buffer shifts block indexes.
        renumber_block_references(*drawing, block_index);
        return 1;
    }
    const int32_t entity_index = index_in(drawing->dxf_ItemBuffer, before);
    if (entity_index < 0)
        return 0;
    return insert_at(drawing, drawing->dxf_ItemBuffer, entity_index, item) ? 1 : 0;
}

// The item is neither freed nor cleared, and the caller takes it over. The array keeps its
// capacity; an out-of-range index returns null with the buffer unchanged.
HALVERN_API ItemRec* RemoveItem(ItemBufferRec* buffer, int32_t index) noexcept
{
    if (index < 0 || index >= buffer->ib_N)
        return nullptr;
    ItemRec* item = buffer->ib_Items[index];
    std::memmove(buffer->ib_Items + index, buffer->ib_Items + index + 1,
                 static_cast<size_t>(buffer->ib_N - index - 1) * sizeof(ItemRec*));
    --buffer->ib_N;
    return item;
}

HALVERN_API int32_t FreeItemBuffer(ItemBufferRec* buffer, int32_t freeItems, Pool* pool) noexcept
{
    if (buffer->ib_Items != nullptr) {
        release_items(*buffer, freeItems, pool);
        // Both release functions always return 0 and leave the buffer empty.
        FreeVec(buffer->ib_Items);
    }
    forget_items(*buffer);
    return 0;
}

HALVERN_API int32_t FreeItemBufferPool(ItemBufferRec* buffer, int32_t freeItems,
                                       Pool* pool) noexcept
{
    if (buffer->ib_Items != nullptr) {
        release_items(*buffer, freeItems, pool);
        FreeVecPooled(pool, buffer->ib_Items);
    }
    forget_items(*buffer);
    return 0;
}
}

// Contouring: the chains of a drawing numbered in its contour table, layer by layer, the
// members of each block apart from the entities, and the nesting of the closed ones.
#include "halvern/contours.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "edit/chain_internal.h"
#include "edit/extents_internal.h"
#include "model/item_internal.h"
#include "model/item_types.h"
#include "model/make_error.h"
#include "model/point_buffer_owner.h"
#include "walk/block_stack.h"
#include "walk/walker_engine.h"
#include "osmark/memory.h"
#include "osmark/owners.h"

namespace halvern {

namespace {

// Records added to the contour table each time it is full, at least: a larger table
// grows by half its size, so that copying it over and over does not take time that
// grows with the square of the contours.
constexpr int32_t kContourTableGrowth = 20;

[[nodiscard]] bool grow_contour_table(ContourTableRec& table) noexcept
{
    if (table.ct_Max < 0 || table.ct_Max > INT32_MAX - kContourTableGrowth)
        return false;
    const int32_t growth = std::max(kContourTableGrowth, table.ct_Max / 2);
    const int32_t capacity = table.ct_Max <= INT32_MAX - growth ? table.ct_Max + growth : INT32_MAX;
    const uint64_t bytes = uint64_t{sizeof(ContourDataRec)} * static_cast<uint64_t>(capacity);
    if (bytes > UINT32_MAX)
        return false;
    auto* records = static_cast<ContourDataRec*>(AllocVec(static_cast<uint32_t>(bytes)));
    if (records == nullptr)
        return false;
    if (table.ct_Contours != nullptr && table.ct_N > 0)
        std::memcpy(records, table.ct_Contours,
                    sizeof(ContourDataRec) * static_cast<size_t>(table.ct_N));
    FreeVec(table.ct_Contours);
    table.ct_Contours = records;
    table.ct_Max = capacity;
    return true;
}

// The extents of a chain of block members, in the block's own coordinates, with the
// items the drawing's extents leave out left out here too.
Rectangle2DRec block_chain_extents(const DXFDrawingRec& drawing, const Array& chain) noexcept
{
    ExtentsBox box;
    for (uint32_t k = 0; k < chain.ar_Count; ++k) {
        const auto* item = reinterpret_cast<const ItemRec*>(chain.ar_Items[k]);
        if (item == nullptr || (item->it_Header.ih_Flags & DXFItemExcluded) != 0 ||
            !walk::is_visible(drawing, *item))
            continue;
        DXFFoldItemExtents(box, *item);
    }
    return box.rectangle();
}

Rectangle2DRec contour_extents(DXFDrawingRec& drawing, const Array& chain, int32_t index,
                               ContourPlace place) noexcept
{
    if (place == ContourPlace::Block)
        return block_chain_extents(drawing, chain);
    const Rectangle2DRec saved = drawing.dxf_DrwgSize;
    CalcDXFContourSize(&drawing, index);
    const Rectangle2DRec extents = drawing.dxf_DrwgSize;
    drawing.dxf_DrwgSize = saved;
    return extents;
}

void set_extents(ContourDataRec& record, const Rectangle2DRec& extents) noexcept
{
    record.cd_Min = Point3DRec{extents.min.x, extents.min.y, 0.0};
    record.cd_Max = Point3DRec{extents.max.x, extents.max.y, 0.0};
}

// The walk of CalcDXFContourSize for every contour from first on at once: each top-level
// item folds into the box of its own contour, in the order a walk for that contour alone
// would fold it, so that each box is what CalcDXFContourSize gives. The members of the
// INSERTs belong to the blocks' contours, never to these, and fold nowhere; the levels
// are cut down as the extents cut them, so the walk places the blocks as that one does.
class EntityContourExtents {
public:
    static constexpr bool kModelSpaceOnly = true;

    EntityContourExtents(std::vector<ExtentsBox>& boxes, int32_t first) noexcept
        : m_boxes(boxes), m_first(first)
    {
    }

    walk::LevelStart level_start(DXFBlockStackFrame& frame, int32_t depth) noexcept
    {
        return m_arrays.level_start(frame, depth, m_members);
    }
    void level_end(DXFBlockStackFrame&, int32_t depth) noexcept
    {
        m_arrays.level_end(depth, m_members);
    }

    walk::WalkResult top_item(ItemRec& item) noexcept
    {
        const int32_t contour = item.it_Header.ih_ContourID;
        if ((item.it_Header.ih_Flags & DXFItemExcluded) == 0 && contour >= m_first &&
            contour - m_first < static_cast<int32_t>(m_boxes.size()))
            DXFFoldItemExtents(m_boxes[static_cast<size_t>(contour - m_first)], item);
        return walk::WalkResult::Continue;
    }
    walk::WalkResult block_item(ItemRec*, ItemRec&, const DXFBlockStackFrame&) noexcept
    {
        return walk::WalkResult::Continue;
    }
    walk::WalkResult member(ItemRec*, ItemRec&, const DXFBlockStackFrame&) noexcept
    {
        return walk::WalkResult::Continue;
    }

private:
    std::vector<ExtentsBox>& m_boxes;
    int32_t m_first;
    ArrayShortcuts m_arrays;
    ExtentsBox m_members; // what the shortcuts of the levels fold: nothing here
};

// The extents of the contours from first on, all of them among the entities.
void measure_entity_contours(DXFDrawingRec& drawing, int32_t first) noexcept
{
    ContourTableRec& table = drawing.dxf_ContourTable;
    if (first < 0 || first >= table.ct_N)
        return;
    std::vector<ExtentsBox> boxes;
    try {
        boxes.resize(static_cast<size_t>(table.ct_N - first));
    } catch (const std::bad_alloc&) {
        // One walk per contour needs no memory of its own.
        for (int32_t i = first; i < table.ct_N; ++i) {
            const Rectangle2DRec saved = drawing.dxf_DrwgSize;
            CalcDXFContourSize(&drawing, i);
            set_extents(table.ct_Contours[i], drawing.dxf_DrwgSize);
            drawing.dxf_DrwgSize = saved;
        }
        return;
    }
    EntityContourExtents visitor(boxes, first);
    walk::walk_drawing(drawing, walk::identity_enclosing(), visitor);
    for (int32_t i = first; i < table.ct_N; ++i)
        set_extents(table.ct_Contours[i], boxes[static_cast<size_t>(i - first)].rectangle());
}

void reset_contour_ids(ItemBufferRec& buffer) noexcept
{
    for (int32_t i = 0; i < buffer.ib_N; ++i)
        if (buffer.ib_Items[i] != nullptr)
            buffer.ib_Items[i]->it_Header.ih_ContourID = -1;
}

// Levels: each closed contour that holds a contour lifts it one level. Parents: the
// first holder one level up. Without the point buffer no contour is found inside
// another: the failure is noted.
void compute_levels(DXFDrawingRec& drawing, DXFProgressRec& progress) noexcept
{
    const PointBufferOwner points(DXFPointBufferCreate());
    if (!points)
        DXFNoteMemoryFailure(&progress);
    DXFContourLevels(&drawing, points.get());
}

// ---------------------------------------------------------------------------------------
// Keeping the items as they were

// Whether chaining can change the item: it reverses and moves the ends of the items it
// chains, and it chains only these types.
bool is_chainable_type(int32_t type) noexcept
{
    return halvern::has_item_traits(type, halvern::kChainable);
}

// Calls visit(address, bytes) for every stretch of memory that chaining can change, in
// an order that stays the same while the drawing keeps its items: the payload of each
// chainable item (its block behind the header) and the knots and weights of a SPLINE
// that keeps them outside its block.
template <typename Visit>
void for_each_geometry(DXFDrawingRec& drawing, Visit visit) noexcept
{
    for (ItemBufferRec* buffer : {&drawing.dxf_BlockItemBuffer, &drawing.dxf_ItemBuffer}) {
        for (int32_t i = 0; i < buffer->ib_N; ++i) {
            ItemRec* item = buffer->ib_Items[i];
            if (item == nullptr || !is_chainable_type(item->it_Header.ih_ItemType) ||
                item->it_Header.ih_ItemSize <= static_cast<int32_t>(kItemHeadSize))
                continue;
            auto* block = reinterpret_cast<unsigned char*>(item);
            const auto size = static_cast<size_t>(item->it_Header.ih_ItemSize);
            visit(block + kItemHeadSize, size - kItemHeadSize);
            if (item->it_Header.ih_ItemType != DXFItemSpline)
                continue;
            const SplineRec& spline = item->it_Spline;
            const auto outside = [&](const double* values, int32_t count) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(values);
                return values != nullptr && count > 0 &&
                       (bytes < block ||
                        bytes + sizeof(double) * static_cast<size_t>(count) > block + size);
            };
            if (outside(spline.sp_Knots, spline.sp_NumKnots))
                visit(spline.sp_Knots, sizeof(double) * static_cast<size_t>(spline.sp_NumKnots));
            if (outside(spline.sp_Weights, spline.sp_NumWeights))
                visit(spline.sp_Weights,
                      sizeof(double) * static_cast<size_t>(spline.sp_NumWeights));
        }
    }
}

// The geometry of the items, kept aside before chaining and put back after it.
class GeometrySnapshot {
public:
    // false when there is no memory to keep it.
    bool take(DXFDrawingRec& drawing) noexcept
    {
        size_t total = 0;
        for_each_geometry(drawing, [&](void*, size_t bytes) { total += bytes; });
        m_bytes.reset(new (std::nothrow) unsigned char[total > 0 ? total : 1]);
        if (!m_bytes)
            return false;
        size_t at = 0;
        for_each_geometry(drawing, [&](void* address, size_t bytes) {
            std::memcpy(m_bytes.get() + at, address, bytes);
            at += bytes;
        });
        return true;
    }

    void restore(DXFDrawingRec& drawing) const noexcept
    {
        size_t at = 0;
        for_each_geometry(drawing, [&](void* address, size_t bytes) {
            std::memcpy(address, m_bytes.get() + at, bytes);
            at += bytes;
        });
    }

private:
    std::unique_ptr<unsigned char[]> m_bytes;
};

}

// ---------------------------------------------------------------------------------------
// Exported within the library

int32_t DXFAddContour(DXFDrawingRec* drawing, int32_t closed) noexcept
{
    if (drawing == nullptr)
        return make_error(-1);
    ContourTableRec& table = drawing->dxf_ContourTable;
    if (table.ct_N < 0 || table.ct_N > table.ct_Max)
        return make_error(-1);
    if ((table.ct_N == table.ct_Max || table.ct_Contours == nullptr) && !grow_contour_table(table))
        return make_error(-1);
    const int32_t index = table.ct_N++;
    ContourDataRec& record = table.ct_Contours[index];
    record = ContourDataRec{};
    record.cd_Flags = closed != 0 ? 0u : 1u;
    record.cd_ContourLevel = -1;
    record.cd_ParentContourID = -1;
    return index;
}

void DXFContourChainCallback(DXFDrawingRec* drawing, Array* chain, int32_t closed,
                             void* user) noexcept
{
    if (drawing == nullptr || chain == nullptr)
        return;
    const auto* context = static_cast<const DXFContourChainContext*>(user);
    const ContourPlace place = context != nullptr ? context->place : ContourPlace::Entities;
    const int32_t index = DXFAddContour(drawing, closed);
    for (uint32_t k = 0; k < chain->ar_Count; ++k) {
        auto* item = reinterpret_cast<ItemRec*>(chain->ar_Items[k]);
        if (item != nullptr)
            item->it_Header.ih_ContourID = index;
    }
    if (index < 0) {
        // The table could not grow: the chain's items are in no contour.
        DXFNoteMemoryFailure(context != nullptr ? context->progress : nullptr);
        return;
    }
    if (place == ContourPlace::EntitiesMeasuredLater)
        return;
    set_extents(drawing->dxf_ContourTable.ct_Contours[index],
                contour_extents(*drawing, *chain, index, place));
}

void DXFContourLayer(DXFDrawingRec* drawing, ItemRec* const* items, int32_t count, int32_t layer,
                     ContourPlace place, double tolerance, int32_t snap, int32_t builder,
                     DXFProgressRec* progress) noexcept
{
    if (drawing == nullptr || items == nullptr || count <= 0 || progress == nullptr)
        return;
    const osmark::PagedArrayOwner candidates(
        PagedArrayCreate(sizeof(DXFChainCandidate), static_cast<uint32_t>(count)));
    if (!candidates) {
        DXFNoteMemoryFailure(progress);
        return;
    }
    const int32_t found = DXFCollectCandidates(items, count, layer, candidates.get());
    if (found < 0)
        DXFNoteMemoryFailure(progress);
    if (found <= 0)
        return;
    // Each layer takes its share of the percentage, so that the reports only grow.
    const double base = progress->base;
    progress->span = progress->total > 0 ? found * 100.0 / progress->total : 0.0;
    DXFContourChainContext context{place, progress};
    DXFChainCandidates(drawing, candidates.get(), items, count, tolerance, snap, builder, progress,
                       DXFContourChainCallback, &context);
    progress->base = base + progress->span;
    progress->span = 0.0;
}

void DXFContourItems(DXFDrawingRec* drawing, ItemRec* const* items, int32_t count,
                     ContourPlace place, double tolerance, int32_t snap, int32_t builder,
                     DXFProgressRec* progress) noexcept
{
    if (drawing == nullptr || progress == nullptr)
        return;
    const int32_t layers = drawing->dxf_LayerTable.lt_N;
    if (layers <= 0) {
        DXFContourLayer(drawing, items, count, -1, place, tolerance, snap, builder, progress);
        return;
    }
    // Memory that failed for one layer ends the work: the contours could not be whole.
    for (int32_t layer = 0; layer < layers && progress->cancel == 0 && progress->failed == 0;
         ++layer)
        DXFContourLayer(drawing, items, count, layer, place, tolerance, snap, builder, progress);
}

void DXFContourBlock(DXFDrawingRec* drawing, int32_t block_index, double tolerance, int32_t snap,
                     int32_t builder, DXFProgressRec* progress) noexcept
{
    if (drawing == nullptr)
        return;
    const BlockIdentifierBufferRec& blocks = drawing->dxf_BlockIdentifierBuffer;
    if (block_index < 0 || block_index >= blocks.bib_N || blocks.bib_Blocks[block_index] == nullptr)
        return;
    const ItemBufferRec& buffer = drawing->dxf_BlockItemBuffer;
    const int32_t first = blocks.bib_Blocks[block_index]->bi_BlockData;
    if (first < 0 || first >= buffer.ib_N || buffer.ib_Items[first] == nullptr ||
        buffer.ib_Items[first]->it_Header.ih_ItemType != DXFItemBlock)
        return;
    // The members run to the ENDBLK; a block that lacks one ends where the next begins.
    int32_t end = first + 1;
    while (end < buffer.ib_N) {
        const ItemRec* item = buffer.ib_Items[end];
        if (item != nullptr && (item->it_Header.ih_ItemType == DXFItemEndBlock ||
                                item->it_Header.ih_ItemType == DXFItemBlock))
            break;
        ++end;
    }
    if (end - first - 1 > 0)
        DXFContourItems(drawing, buffer.ib_Items + first + 1, end - first - 1, ContourPlace::Block,
                        tolerance, snap, builder, progress);
}

DXFChainOutcome DXFContourDrawing(DXFDrawingRec* drawing, double tolerance, int32_t snap,
                                  int32_t builder, int32_t levels, ContourItems items,
                                  DXFProgressCallback progress, void* user) noexcept
{
    DXFChainOutcome outcome;
    if (drawing == nullptr)
        return outcome;
    GeometrySnapshot snapshot;
    if (items == ContourItems::AsBefore && !snapshot.take(*drawing)) {
        outcome.out_of_memory = true;
        return outcome;
    }
    ContourTableRec& table = drawing->dxf_ContourTable;
    table.ct_N = 0;
    reset_contour_ids(drawing->dxf_BlockItemBuffer);
    reset_contour_ids(drawing->dxf_ItemBuffer);

    DXFProgressRec record{};
    record.callback = progress;
    record.last = -1;
    record.total = drawing->dxf_BlockItemBuffer.ib_N + drawing->dxf_ItemBuffer.ib_N;
    record.code = DXFProgressContouring;
    record.user = user;

    const BlockIdentifierBufferRec& blocks = drawing->dxf_BlockIdentifierBuffer;
    for (int32_t b = 0; b < blocks.bib_N && record.cancel == 0 && record.failed == 0; ++b) {
        record.base += record.span;
        record.last = -1;
        DXFContourBlock(drawing, b, tolerance, snap, builder, &record);
    }
    record.base += record.span;
    record.last = -1;
    const int32_t first_of_entities = table.ct_N;
    if (record.cancel == 0 && record.failed == 0)
        DXFContourItems(drawing, drawing->dxf_ItemBuffer.ib_Items, drawing->dxf_ItemBuffer.ib_N,
                        ContourPlace::EntitiesMeasuredLater, tolerance, snap, builder, &record);
    // Measured as the chains left them: no chain touches the items of another.
    measure_entity_contours(*drawing, first_of_entities);
    if (record.cancel == 0 && table.ct_N > 0) {
        for (int32_t i = 0; i < table.ct_N; ++i)
            table.ct_Contours[i].cd_ContourLevel = 0;
        if (levels != 0 && record.failed == 0)
            compute_levels(*drawing, record);
    }
    // The levels are found on the chained items, as the table describes them.
    if (items == ContourItems::AsBefore)
        snapshot.restore(*drawing);
    outcome.cancel = record.cancel;
    outcome.out_of_memory = record.failed != 0;
    return outcome;
}

}

// ---------------------------------------------------------------------------------------
// Exported functions

extern "C" {

HALVERN_API void CalcDXFContourSize(DXFDrawingRec* drawing, int32_t contour) noexcept
{
    if (drawing == nullptr)
        return;
    halvern::DXFMeasureDrawing(*drawing, nullptr,
                               contour < 0 ? halvern::kExtentsAllContours : contour);
}

HALVERN_API int32_t ContourDXFDrawingEx(DXFDrawingRec* drawing, double tolerance, int32_t snap,
                                        int32_t builder, int32_t levels,
                                        DXFProgressCallback progress, void* user) noexcept
{
    using namespace halvern;
    return DXFContourDrawing(drawing, tolerance, snap, builder, levels, ContourItems::AsChained,
                             progress, user)
        .cancel;
}

HALVERN_API int32_t ContourDXFDrawing(DXFDrawingRec* drawing, double tolerance, int32_t snap,
                                      int32_t builder, DXFProgressCallback progress,
                                      void* user) noexcept
{
    return ContourDXFDrawingEx(drawing, tolerance, snap, builder, 1, progress, user);
}

HALVERN_API int32_t DXFDrawingReadyForFilling(DXFDrawingRec* drawing, double tolerance) noexcept
{
    ContourDXFDrawing(drawing, tolerance, 1, 1, nullptr, nullptr);
    return DXFLinesArcsToPolylines(drawing, tolerance, 1, 1, 1, nullptr, nullptr);
}
}

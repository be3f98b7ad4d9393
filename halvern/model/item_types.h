// The item types: the one table of what each type is to the library, and the kinds the
// library's switches take.
//
// A behaviour that is a yes or no or a constant per type is a column of kItemTypeRows.
// Work that differs by type is a switch over ItemKind that names every kind and has no
// default, or a table of edit/item_type_table.h: the library compiles with
// -Wswitch-enum. A type added to DXFItemType fails is_last_item_type() below, then the
// size of kItemTypeRows; its row gives it a kind, and a new kind is a compile error at
// every switch that must handle it. ih_ItemType is an int32_t that a damaged item can
// set to anything: is_item_type() answers for it before item_kind() or item_type() reads
// the table or turns it into the enumeration.
#ifndef HALVERN_MODEL_ITEM_TYPES_H
#define HALVERN_MODEL_ITEM_TYPES_H

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "halvern/items.h"

namespace halvern {

// The item types run without gaps from the first to the last member of DXFItemType.
constexpr int32_t kFirstItemType = DXFItemBlock;
constexpr int32_t kLastItemType = DXFItemComposite;
constexpr std::size_t kItemTypeCount = kLastItemType - kFirstItemType + 1;

constexpr bool is_item_type(int32_t type) noexcept
{
    return type >= kFirstItemType && type <= kLastItemType;
}

// ih_ItemType as the enumeration; only for a value is_item_type() accepts (any other
// value lies outside what the enumeration can hold).
constexpr DXFItemType item_type(int32_t type) noexcept
{
    return static_cast<DXFItemType>(type);
}

// Whether type is the enumeration's last member. A type added to DXFItemType is named
// here first: it becomes the last one, and kLastItemType follows it.
constexpr bool is_last_item_type(DXFItemType type) noexcept
{
    switch (type) {
    case DXFItemBlock:
    case DXFItemEndBlock:
    case DXFItemInsert:
    case DXFItemPoint:
    case DXFItemLine:
    case DXFItemArc:
    case DXFItemText:
    case DXFItemPolyline:
    case DXFItemEllipse:
    case DXFItemSpline:
    case DXFItem3DFace:
    case DXFItemSolid3D:
    case DXFItemAttDef:
    case DXFItemAttrib:
    case DXFItemBody:
    case DXFItemDimension:
    case DXFItemLeader:
    case DXFItemMLine:
    case DXFItemMText:
    case DXFItemOleFrame:
    case DXFItemRay:
    case DXFItemRegion:
    case DXFItemShape:
    case DXFItemSolid:
    case DXFItemTolerance:
    case DXFItemTrace:
    case DXFItemViewport:
    case DXFItemXLine:
        return false;
    case DXFItemComposite:
        return true;
    }
    return false;
}

static_assert(is_last_item_type(item_type(kLastItemType)),
              "kLastItemType must be the last member of DXFItemType");

// What the library's switches tell apart. Every type with a payload record is a kind of
// its own; the types kept by their head alone are one kind, which nothing reads,
// changes, draws or writes beyond the head.
enum class ItemKind : uint8_t {
    Block,
    EndBlock,
    Insert,
    Point,
    Line,
    Arc,
    Text,
    Polyline,
    Ellipse,
    Spline,
    Face,
    Ray,
    XLine,
    Composite,
    HeadOnly
};

// The yes-or-no columns of a type's row.
enum ItemTypeTrait : uint32_t {
    // Drawn by the renderer and the viewer (and taken by picking).
    kDrawn = 1,
    // Counted, tested and rewritten by the filter: the drawn types and INSERT.
    kFiltered = 2,
    // Reversed and moved at its ends when chaining joins items into contours.
    kChainable = 4,
    // Able to close by itself, so that it is a chain of its own before anything else
    // could be appended to it.
    kSelfClosing = 8
};

struct ItemTypeRow {
    DXFItemType type;
    ItemKind kind;
    // Bytes of the payload record behind the head; 0 for the types that carry only it.
    int32_t payload_size;
    uint32_t traits;
};

// A row per item type, in the order of DXFItemType.
inline constexpr ItemTypeRow kItemTypeRows[] = {
    {DXFItemBlock, ItemKind::Block, sizeof(BlockRec), 0},
    {DXFItemEndBlock, ItemKind::EndBlock, 0, 0},
    {DXFItemInsert, ItemKind::Insert, sizeof(InsertRec), kFiltered},
    {DXFItemPoint, ItemKind::Point, sizeof(PointRec), kDrawn | kFiltered},
    {DXFItemLine, ItemKind::Line, sizeof(LineRec), kDrawn | kFiltered | kChainable},
    {DXFItemArc, ItemKind::Arc, sizeof(ArcRec), kDrawn | kFiltered | kChainable | kSelfClosing},
    {DXFItemText, ItemKind::Text, sizeof(TextRec), kDrawn | kFiltered},
    {DXFItemPolyline, ItemKind::Polyline, sizeof(PolylineRec),
     kDrawn | kFiltered | kChainable | kSelfClosing},
    {DXFItemEllipse, ItemKind::Ellipse, sizeof(EllipseRec),
     kDrawn | kFiltered | kChainable | kSelfClosing},
    {DXFItemSpline, ItemKind::Spline, sizeof(SplineRec),
     kDrawn | kFiltered | kChainable | kSelfClosing},
    {DXFItem3DFace, ItemKind::Face, sizeof(FaceRec), 0},
    {DXFItemSolid3D, ItemKind::HeadOnly, 0, 0},
    {DXFItemAttDef, ItemKind::HeadOnly, 0, 0},
    {DXFItemAttrib, ItemKind::HeadOnly, 0, 0},
    {DXFItemBody, ItemKind::HeadOnly, 0, 0},
    {DXFItemDimension, ItemKind::HeadOnly, 0, 0},
    {DXFItemLeader, ItemKind::HeadOnly, 0, 0},
    {DXFItemMLine, ItemKind::HeadOnly, 0, 0},
    {DXFItemMText, ItemKind::HeadOnly, 0, 0},
    {DXFItemOleFrame, ItemKind::HeadOnly, 0, 0},
    {DXFItemRay, ItemKind::Ray, sizeof(RayRec), kDrawn | kFiltered},
    {DXFItemRegion, ItemKind::HeadOnly, 0, 0},
    {DXFItemShape, ItemKind::HeadOnly, 0, 0},
    {DXFItemSolid, ItemKind::HeadOnly, 0, 0},
    {DXFItemTolerance, ItemKind::HeadOnly, 0, 0},
    {DXFItemTrace, ItemKind::HeadOnly, 0, 0},
    {DXFItemViewport, ItemKind::HeadOnly, 0, 0},
    {DXFItemXLine, ItemKind::XLine, sizeof(RayRec), kDrawn | kFiltered},
    {DXFItemComposite, ItemKind::Composite, sizeof(CompositeRec), 0},
};

// Whether the rows name every type once, in the order of the enumeration, and every
// type of a payload has one.
constexpr bool is_item_type_table_sound() noexcept
{
    if (std::size(kItemTypeRows) != kItemTypeCount)
        return false;
    for (std::size_t i = 0; i < kItemTypeCount; ++i) {
        const ItemTypeRow& row = kItemTypeRows[i];
        if (row.type != kFirstItemType + static_cast<int32_t>(i))
            return false;
        if ((row.kind == ItemKind::HeadOnly) !=
            (row.payload_size == 0 && row.type != DXFItemEndBlock))
            return false;
    }
    return true;
}

static_assert(is_item_type_table_sound(),
              "kItemTypeRows must hold one row per member of DXFItemType, in its order");

// The row of ih_ItemType; only for a value is_item_type() accepts.
constexpr const ItemTypeRow& item_type_row(int32_t type) noexcept
{
    return kItemTypeRows[static_cast<std::size_t>(type - kFirstItemType)];
}

// The kind of ih_ItemType for a switch; only for a value is_item_type() accepts.
constexpr ItemKind item_kind(int32_t type) noexcept
{
    return item_type_row(type).kind;
}

// The kinds the curve geometry takes: a POINT, as a curve of one point, and the curves.
// Switches that handle only these switch on curve_kind(), so that only the classifier
// below lists the other kinds, and a new kind is sorted in or out once.
enum class CurveKind : uint8_t {
    Point,
    Line,
    Arc,
    Ellipse,
    Polyline,
    Spline,
    None
};

constexpr CurveKind curve_kind(ItemKind kind) noexcept
{
    switch (kind) {
    case ItemKind::Point:
        return CurveKind::Point;
    case ItemKind::Line:
        return CurveKind::Line;
    case ItemKind::Arc:
        return CurveKind::Arc;
    case ItemKind::Ellipse:
        return CurveKind::Ellipse;
    case ItemKind::Polyline:
        return CurveKind::Polyline;
    case ItemKind::Spline:
        return CurveKind::Spline;
    case ItemKind::Block:
    case ItemKind::EndBlock:
    case ItemKind::Insert:
    case ItemKind::Text:
    case ItemKind::Face:
    case ItemKind::Ray:
    case ItemKind::XLine:
    case ItemKind::Composite:
    case ItemKind::HeadOnly:
        break;
    }
    return CurveKind::None;
}

// The curve kind of ih_ItemType; None for a value outside the enumeration.
constexpr CurveKind curve_kind(int32_t type) noexcept
{
    return is_item_type(type) ? curve_kind(item_kind(type)) : CurveKind::None;
}

// The curves made of straight and circular segments alone: what the crossings, the
// polylines that chaining builds and the contours' boxes take.
enum class SegmentKind : uint8_t {
    Line,
    Arc,
    Polyline,
    None
};

constexpr SegmentKind segment_kind(CurveKind kind) noexcept
{
    switch (kind) {
    case CurveKind::Line:
        return SegmentKind::Line;
    case CurveKind::Arc:
        return SegmentKind::Arc;
    case CurveKind::Polyline:
        return SegmentKind::Polyline;
    case CurveKind::Point:
    case CurveKind::Ellipse:
    case CurveKind::Spline:
    case CurveKind::None:
        break;
    }
    return SegmentKind::None;
}

// The segment kind of ih_ItemType; None for a value outside the enumeration.
constexpr SegmentKind segment_kind(int32_t type) noexcept
{
    return segment_kind(curve_kind(type));
}

// Whether ih_ItemType is a type with all of traits; false for a value outside the
// enumeration.
constexpr bool has_item_traits(int32_t type, uint32_t traits) noexcept
{
    return is_item_type(type) && (item_type_row(type).traits & traits) == traits;
}

}

#endif

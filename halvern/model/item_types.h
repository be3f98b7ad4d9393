// The item types as the library's switches take them.
//
// Every behaviour that differs by item type comes either from a table of
// edit/item_type_table.h or from a switch over DXFItemType that names every type and has
// no default: the library compiles with -Wswitch-enum, so a type added to the
// enumeration is a compile error at every place that must handle it. ih_ItemType is an
// int32_t that a damaged item can set to anything: is_item_type() answers for it before
// item_type() turns it into the enumeration.
#ifndef HALVERN_MODEL_ITEM_TYPES_H
#define HALVERN_MODEL_ITEM_TYPES_H

#include <cstddef>
#include <cstdint>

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

}

#endif

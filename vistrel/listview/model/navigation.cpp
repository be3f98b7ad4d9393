// Walks over the groups and their items, and the rectangle and point queries; what they
// need of the grids is asked through ILqModelLayout (presentation.h).
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/model_host.h"
#include "listview/model/presentation.h"

using namespace fw;

namespace vistrel::listview {

// ---- Groups ----------------------------------------------------------------------------------

TLqGroup* TLqGroups::FirstGroup() const
{
    // Position 0 regardless of visibility; an empty list gives nullptr.
    return Count() > 0 ? Groups(0) : nullptr;
}

TLqGroup* TLqGroups::LastGroup() const
{
    return Count() > 0 ? Groups(Count() - 1) : nullptr;
}

// Only the Visible flag is tested here. NextVisibleGroup and PrevVisibleGroup also require
// Expanded, so a collapsed visible group can be first or last but is skipped when stepping.
TLqGroup* TLqGroups::FirstVisibleGroup() const
{
    for (int i = 0; i < Count(); ++i)
        if (Groups(i)->Visible())
            return Groups(i);
    return nullptr;
}

TLqGroup* TLqGroups::LastVisibleGroup() const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (Groups(i)->Visible())
            return Groups(i);
    return nullptr;
}

// Steps by the group's Index, so the group must belong to this list; stepping past the last group
// gives nullptr.
TLqGroup* TLqGroups::NextGroup(TLqGroup* group) const
{
    const int index = group->Index() + 1;
    return index < Count() ? Groups(index) : nullptr;
}

TLqGroup* TLqGroups::PrevGroup(TLqGroup* group) const
{
    const int index = group->Index() - 1;
    return index >= 0 ? Groups(index) : nullptr;
}

// Here a group counts only when it is both expanded and visible; the search starts after the given
// group and never returns it.
TLqGroup* TLqGroups::NextVisibleGroup(TLqGroup* group) const
{
    for (int i = group->Index() + 1; i < Count(); ++i)
        if (Groups(i)->Expanded() && Groups(i)->Visible())
            return Groups(i);
    return nullptr;
}

TLqGroup* TLqGroups::PrevVisibleGroup(TLqGroup* group) const
{
    for (int i = group->Index() - 1; i >= 0; --i)
        if (Groups(i)->Expanded() && Groups(i)->Visible())
            return Groups(i);
    return nullptr;
}

// Steps with NextVisibleGroup until a group has a nonzero VisibleCount. Example: with A (3 visible
// items), B (0) and C (2), all expanded and visible, stepping from A passes B and returns C. A
// null group or running off the end gives nullptr.
TLqGroup* TLqGroups::NextVisibleGroupWithVisibleItems(TLqGroup* group) const
{
    if (group == nullptr)
        return nullptr;
    do
        group = NextVisibleGroup(group);
    while (group != nullptr && group->VisibleCount() == 0);
    return group;
}

TLqGroup* TLqGroups::PrevVisibleGroupWithVisibleItems(TLqGroup* group) const
{
    if (group == nullptr)
        return nullptr;
    do
        group = PrevVisibleGroup(group);
    while (group != nullptr && group->VisibleCount() == 0);
    return group;
}

// ---- Items of one group ----------------------------------------------------------------------

TLqItem* TLqGroups::FirstInGroup(TLqGroup* group) const
{
    // A null or empty group gives nullptr; hidden items are returned too.
    return group != nullptr && group->ItemCount() > 0 ? group->Item(0) : nullptr;
}

TLqItem* TLqGroups::LastInGroup(TLqGroup* group) const
{
    return group != nullptr && group->ItemCount() > 0 ? group->Item(group->ItemCount() - 1)
                                                      : nullptr;
}

TLqItem* TLqGroups::FirstVisibleInGroup(TLqGroup* group) const
{
    if (group == nullptr)
        return nullptr;
    for (int i = 0; i < group->ItemCount(); ++i)
        if (group->Item(i)->Visible())
            return group->Item(i);
    return nullptr;
}

TLqItem* TLqGroups::LastVisibleInGroup(TLqGroup* group) const
{
    if (group == nullptr)
        return nullptr;
    for (int i = group->ItemCount() - 1; i >= 0; --i)
        if (group->Item(i)->Visible())
            return group->Item(i);
    return nullptr;
}

TLqItem* TLqGroups::NextInGroup(TLqGroup* group, TLqItem* item) const
{
    if (group == nullptr || item == nullptr)
        return nullptr;
    // The item's Index is taken as a position in group, so the item must belong to that group;
    // both bounds are tested, so stepping past either end gives nullptr.
    const int index = item->Index() + 1;
    return index >= 0 && index < group->ItemCount() ? group->Item(index) : nullptr;
}

TLqItem* TLqGroups::PrevInGroup(TLqGroup* group, TLqItem* item) const
{
    if (group == nullptr || item == nullptr)
        return nullptr;
    const int index = item->Index() - 1;
    return index >= 0 && index < group->ItemCount() ? group->Item(index) : nullptr;
}

TLqItem* TLqGroups::NextVisibleInGroup(TLqGroup* group, TLqItem* item) const
{
    if (group == nullptr || item == nullptr)
        return nullptr;
    // The start is clamped to 0, so a negative Index begins the search at the group's first item.
    for (int i = std::max(item->Index() + 1, 0); i < group->ItemCount(); ++i)
        if (group->Item(i)->Visible())
            return group->Item(i);
    return nullptr;
}

TLqItem* TLqGroups::PrevVisibleInGroup(TLqGroup* group, TLqItem* item) const
{
    if (group == nullptr || item == nullptr)
        return nullptr;
    // min clamps the start to the group's end, so an Index beyond ItemCount searches down from the
    // last item.
    for (int i = std::min(item->Index(), group->ItemCount()) - 1; i >= 0; --i)
        if (group->Item(i)->Visible())
            return group->Item(i);
    return nullptr;
}

// ---- Items of all groups ----------------------------------------------------------------------

bool TLqGroups::has_kind(TLqItem* item, Kind kind) const
{
    // Any accepts every item, and Visible and Initialized read the item's flags. Editable needs a
    // visible item and then asks the host through DoItemEditBegin; with no host, a visible item
    // counts as editable.
    switch (kind) {
    case Kind::Any:
        return true;
    case Kind::Visible:
        return item->Visible();
    case Kind::Initialized:
        return item->Initialized();
    case Kind::Editable: {
        if (!item->Visible())
            return false;
        // The column starts at 0; the handler's answer for it is not used.
        int column = 0;
        bool allow = true;
        if (ILqModelHost* host = ModelHost())
            host->DoItemEditBegin(item, column, allow);
        return allow;
    }
    }
    return false;
}

TLqItem* TLqGroups::first_of_kind(Kind kind) const
{
    // Scans groups in order and their items in order, without the expanded and enabled tests that
    // walk applies.
    for (int g = 0; g < Count(); ++g) {
        TLqGroup* group = Groups(g);
        for (int i = 0; i < group->ItemCount(); ++i)
            if (has_kind(group->Item(i), kind))
                return group->Item(i);
    }
    return nullptr;
}

TLqItem* TLqGroups::last_of_kind(Kind kind) const
{
    for (int g = Count() - 1; g >= 0; --g) {
        TLqGroup* group = Groups(g);
        for (int i = group->ItemCount() - 1; i >= 0; --i)
            if (has_kind(group->Item(i), kind))
                return group->Item(i);
    }
    return nullptr;
}

// Steps from item by step across positions and then across groups, returning the first item that
// has kind; the starting item itself is never tested. Going forward, each new group starts at its
// first item; going backward, at its last. Example: from position 2 of group 1 with step -1,
// positions 1 and 0 are tested, then group 0 from its last item down.
TLqItem* TLqGroups::walk(TLqItem* item, Kind kind, int step) const
{
    if (item == nullptr || item->OwnerGroup() == nullptr)
        return nullptr;
    int position = item->Index() + step;
    int g = item->OwnerGroup()->Index();
    while (g >= 0 && g < Count()) {
        TLqGroup* group = Groups(g);
        // Collapsed and disabled groups are passed over.
        if (group->Expanded() && group->Enabled()) {
            while (position >= 0 && position < group->ItemCount()) {
                TLqItem* candidate = group->Item(position);
                if (has_kind(candidate, kind))
                    return candidate;
                position += step;
            }
        }
        g += step;
        // The bound test keeps Groups(g) from being asked past either end when the loop is about
        // to stop.
        if (g >= 0 && g < Count())
            position = step > 0 ? 0 : Groups(g)->ItemCount() - 1;
    }
    return nullptr;
}

// ---- Rectangles and points --------------------------------------------------------------------

TLqGroup* TLqGroups::FirstGroupInRect(const TRect& viewport_rect) const
{
    // Returns the first visible group whose view rectangle meets the viewport rectangle.
    for (int i = 0; i < Count(); ++i)
        if (Groups(i)->Visible() && LqIntersects(Groups(i)->ViewRect(), viewport_rect))
            return Groups(i);
    return nullptr;
}

TLqGroup* TLqGroups::NextGroupInRect(TLqGroup* group, const TRect& viewport_rect) const
{
    if (group == nullptr)
        return nullptr;
    // Only the first visible group after group is considered. It is returned if it meets the
    // rectangle or has no items; otherwise nullptr ends the walk that FirstItemInRect and
    // NextItemInRect run.
    for (int i = group->Index() + 1; i < Count(); ++i) {
        TLqGroup* next = Groups(i);
        if (!next->Visible())
            continue;
        if (LqIntersects(next->ViewRect(), viewport_rect))
            return next;
        // An empty group is handed out so that a caller passes on beyond it.
        return next->ItemCount() == 0 ? next : nullptr;
    }
    return nullptr;
}

TRect TLqGroups::item_test_rect(TLqItem* item) const
{
    const ILqModelHost* host = ModelHost();
    // In report view an item's row is tested across the header band's width, with only its top and
    // bottom taken from the item. Other views, and the case with no host, use the item's own view
    // rectangle.
    if (host != nullptr && host->View() == elsReport) {
        TRect row = host->HeaderViewRect();
        row.Top = item->ViewRect().Top;
        row.Bottom = item->ViewRect().Bottom;
        return row;
    }
    return item->ViewRect();
}

TLqItem* TLqGroups::FirstItemInRect(const TRect& viewport_rect) const
{
    // Walks the groups FirstGroupInRect and NextGroupInRect hand out, skipping empty and collapsed
    // ones, and returns the first item found in any of them.
    for (TLqGroup* group = FirstGroupInRect(viewport_rect); group != nullptr;
         group = NextGroupInRect(group, viewport_rect)) {
        if (group->ItemCount() == 0 || !group->Expanded())
            continue;
        if (TLqItem* item = first_item_in_group_rect(group, viewport_rect))
            return item;
    }
    return nullptr;
}

TLqItem* TLqGroups::first_item_in_group_rect(TLqGroup* group, const TRect& viewport_rect) const
{
    // The grid's cells or rows give the item at once while the layout is the one they
    // came from and of the view whose test rectangle (item_test_rect) the grid knows.
    const ILqModelHost* host = ModelHost();
    TLqGridGroup* grid = group->current_grid();
    if (m_layout_current && grid != nullptr && host != nullptr)
        if (const std::optional<TLqItem*> found =
                LqModelLayout().FirstItemInRectByCells(grid, host->View(), viewport_rect))
            return *found;
    // An optional holding nullptr is the grid's answer that no item of the group meets the
    // rectangle; only an empty optional, or no usable grid, falls through to this scan in item
    // order.
    for (int i = 0; i < group->ItemCount(); ++i) {
        TLqItem* item = group->Item(i);
        if (item->Visible() && LqIntersects(item_test_rect(item), viewport_rect))
            return item;
    }
    return nullptr;
}

TLqItem* TLqGroups::NextItemInRect(TLqItem* item, const TRect& viewport_rect) const
{
    if (item == nullptr || item->OwnerGroup() == nullptr)
        return nullptr;
    // Continues through the rest of the item's group, then through the groups NextGroupInRect
    // gives, each from position 0. In report view the first visible item outside the rectangle
    // ends the search; in other views the search ends once an item's cell lies past the
    // rectangle's bottom in vertical views, or past its right edge otherwise.
    const ILqModelHost* host = ModelHost();
    const bool report = host != nullptr && host->View() == elsReport;
    // Without a host the view counts as vertical.
    const bool vertical = host == nullptr || host->IsVertView();
    TLqGroup* group = item->OwnerGroup();
    int position = item->Index() + 1;
    while (group != nullptr) {
        if (group->Expanded()) {
            for (; position < group->ItemCount(); ++position) {
                TLqItem* candidate = group->Item(position);
                if (!candidate->Visible())
                    continue;
                const TRect test = item_test_rect(candidate);
                if (LqIntersects(test, viewport_rect))
                    return candidate;
                if (report)
                    return nullptr;
                const TRect& cell = candidate->ViewRect();
                if (vertical ? cell.Top > viewport_rect.Bottom : cell.Left > viewport_rect.Right)
                    return nullptr;
            }
        }
        // Collapsed groups are passed over; the next group is searched from its first item.
        group = NextGroupInRect(group, viewport_rect);
        position = 0;
    }
    return nullptr;
}

TLqGroup* TLqGroups::GroupByPoint(TPoint viewport_point) const
{
    for (int i = 0; i < Count(); ++i) {
        TLqGroup* group = Groups(i);
        // A group must be visible and enabled and contain the point; the point is compared
        // directly with the groups' view rectangles.
        if (group->Visible() && group->Enabled() && LqContains(group->ViewRect(), viewport_point))
            return group;
    }
    return nullptr;
}

TLqItem* TLqGroups::ItemByPoint(TPoint viewport_point) const
{
    // Finds the group first, then lets that group find the item; a point outside every group gives
    // nullptr.
    TLqGroup* group = GroupByPoint(viewport_point);
    return group != nullptr ? group->ItemByPoint(viewport_point) : nullptr;
}

TLqItem* TLqGroups::AdjacentItem(TLqItem* item, TLqAdjacentCellDir direction) const
{
    // Direction handling belongs to the layout, which is given the owning group's grid; an item
    // without a group gives nullptr.
    if (item == nullptr || item->OwnerGroup() == nullptr)
        return nullptr;
    return LqModelLayout().AdjacentItem(item->OwnerGroup()->Grid(), item, direction);
}

}

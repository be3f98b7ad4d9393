// What the model asks of its control beyond the dispatchers (ILqModelHost): the state
// of its updates, the managers that keep items, groups and columns, the header and
// repainting.
#include "listview/control/listview.h"

#include "listview/accessibility/accessible.h"
#include "listview/control/header.h"
#include "listview/input/drag_managers.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/incremental_search.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/check_hot_track.h"

using namespace fw;

namespace vistrel::listview {

bool TCustomLqListview::GroupsHoldIndices() const
{
    // False when no group manager exists.
    return m_groups != nullptr && m_groups->ReIndexDisable();
}

bool TCustomLqListview::IsLoading() const
{
    return ComponentState().Contains(csLoading);
}

void TCustomLqListview::ListStructureChanged(TLqItemKind kind)
{
    switch (kind) {
    case TLqItemKind::Item:
        // During an update (UpdateCount above 0), an item change is only recorded as a pending
        // state. It is applied at once otherwise.
        if (UpdateCount() > 0)
            IncludeState(ebcsItemStructureUpdatePending);
        else
            DoItemStructureChange();
        return;
    case TLqItemKind::Group:
        if (UpdateCount() > 0)
            IncludeState(ebcsGroupStructureUpdatePending);
        else
            DoGroupStructureChange();
        return;
    case TLqItemKind::Column:
        // A column change applied at once also invalidates the whole client area without erasing.
        // Unknown and Other changes are ignored.
        if (UpdateCount() > 0) {
            IncludeState(ebcsColumnStructureUpdatePending);
            return;
        }
        DoColumnStructureChange();
        SafeInvalidateRect(nullptr, false);
        return;
    case TLqItemKind::Unknown:
    case TLqItemKind::Other:
        return;
    }
}

void TCustomLqListview::AccessibleObjectMade(TLqGroup* group)
{
    // Each overload only forwards the new object to the accessibility layer.
    LqAccessibleObjectMade(group);
}

void TCustomLqListview::AccessibleObjectMade(TLqItem* item)
{
    LqAccessibleObjectMade(item);
}

void TCustomLqListview::AccessibleObjectMade(TLqColumn* column)
{
    LqAccessibleObjectMade(column);
}

void TCustomLqListview::EndEditOf(TLqItem* item)
{
    // Only the edit manager's presence is checked. It is then told the item is being freed.
    if (EditManager() != nullptr)
        EditManager()->ItemFreeing(item);
}

void TCustomLqListview::EndEditOf(TLqColumn* column)
{
    if (EditManager() != nullptr)
        EditManager()->ColumnFreeing(column);
}

void TCustomLqListview::ForgetItem(TLqItem* item)
{
    // The drag manager, the selection's anchor and focus and both incremental search items are
    // each cleared if they point at this item, so none is left pointing at it. Every manager is
    // checked for null, so the call works while some are absent.
    if (DragManager())
        DragManager()->ForgetObject(item);
    if (TLqSelectionManager* selection = Selection()) {
        if (selection->AnchorItem() == item)
            selection->SetAnchorItem(nullptr);
        if (selection->FocusedItem() == item)
            selection->SetFocusedItem(nullptr);
    }
    if (TLqIncrementalSearchManager* search = IncrementalSearch()) {
        if (search->SearchItem() == item)
            search->SetSearchItem(nullptr);
        if (search->NextSearchItem() == item)
            search->SetNextSearchItem(nullptr);
    }
}

void TCustomLqListview::ForgetGroup(TLqGroup* group)
{
    // Only the focused group and the drag manager refer to groups here.
    if (Selection() && Selection()->FocusedGroup() == group)
        Selection()->SetFocusedGroup(nullptr);
    if (DragManager())
        DragManager()->ForgetObject(group);
}

void TCustomLqListview::ForgetColumn(TLqColumn* column)
{
    // The check manager forgets the column only when the column is its pending object.
    if (TLqSelectionManager* selection = Selection())
        selection->ForgetColumn(column);
    if (TLqCheckManager* checks = CheckManager();
        checks != nullptr && checks->PendingObject() == column)
        checks->SetPendingObject(nullptr);
}

void TCustomLqListview::TrackItemSelection(TLqItem* item, bool selected)
{
    // Unlike the Forget methods, this and the selection calls below assume the managers exist.
    if (selected)
        Selection()->ItemSelected(item);
    else
        Selection()->ItemUnselected(item);
}

void TCustomLqListview::TrackItemFocus(TLqItem* item, bool focused)
{
    if (focused)
        Selection()->SetFocusedItem(item);
    else
        Selection()->ForgetFocusedItem(item);
}

void TCustomLqListview::FocusColumn(TLqColumn* column)
{
    Selection()->SetFocusedColumn(column);
}

void TCustomLqListview::RebuildSelectionGroups()
{
    Selection()->RebuildSelectionGroups(false);
}

void TCustomLqListview::InSelectionBatch(TLqSelectionBatchOrder order,
                                         const std::function<void()>& work)
{
    // The model's order is mapped onto SelectionBatch's own enum, and Nested is used for any value
    // not listed. The batch lives until the method ends, so its destructor runs after work(), even
    // when work() throws.
    SelectionBatch::Order batch_order = SelectionBatch::Order::Nested;
    switch (order) {
    case TLqSelectionBatchOrder::Nested:
        break;
    case TLqSelectionBatchOrder::GroupUpdateFirst:
        batch_order = SelectionBatch::Order::GroupUpdateFirst;
        break;
    case TLqSelectionBatchOrder::ChangesFirst:
        batch_order = SelectionBatch::Order::ChangesFirst;
        break;
    }
    SelectionBatch batch(Selection(), batch_order);
    work();
}

void TCustomLqListview::CountChecks(int delta)
{
    // delta may be negative to take checks off the count.
    CheckManager()->AddToCount(delta);
}

void TCustomLqListview::BeginEdit(TLqItem* item, TLqColumn* column)
{
    EditManager()->BeginEdit(item, column);
}

void TCustomLqListview::ResetIncrementalSearch()
{
    IncrementalSearch()->ResetSearch();
}

bool TCustomLqListview::DragsUnderWay() const
{
    return DragManager()->Dragging() || DragRect()->Dragging();
}

TLqColumn* TCustomLqListview::ColumnAt(int index) const
{
    // No header, or an index outside 0 to Count()-1, gives null. For example, index 3 with three
    // columns gives null.
    if (Header() == nullptr)
        return nullptr;
    TLqCollection* columns = Header()->Columns();
    if (index < 0 || index >= columns->Count())
        return nullptr;
    return static_cast<TLqColumn*>(columns->Items(index));
}

void TCustomLqListview::RebuildHeader(bool force)
{
    Header()->Rebuild(force);
}

}

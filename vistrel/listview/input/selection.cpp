/*
 * Keeps the list control's item selection, focused item, anchor item and focused column, and
 * selects by range, rectangle, group or rubber-band drag. ItemSelected and ItemUnselected keep the
 * count of selected items and raise the control's selections-changed event. Bulk changes open a
 * SelectionBatch, which holds two nested counters. One postpones that event until the outermost
 * batch closes. The other postpones rebuilding the runs of adjacent selected items (selection
 * groups) until it closes. Walks over the selection follow the groups' visible-item order, and the
 * drag-select settings are forwarded to the control's drag rectangle.
 */
#include "listview/input/selection.h"

#include "listview/input/drag_managers.h"
#include "listview/input/input_host.h"
#include "listview/input/ole_drag.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/model_host.h"
#include "listview/painting/layout.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

namespace {

// The drag rectangle, whose settings the selection manager hands on.
TLqDragRectManager* selection_drag_rect(TCustomLqListview* owner)
{
    return LqInputHost(owner)->DragRect();
}

TLqColumn* first_header_column(TLqColumns* columns)
{
    // An empty column list gives nullptr, so FocusedColumn then stays unset.
    return columns->Count() > 0 ? columns->Items(0) : nullptr;
}

}

TLqSelectionManager::TLqSelectionManager(TCustomLqListview* owner) : TLqOwnedPersistent(owner)
{
}

void TLqSelectionManager::invalidate_control()
{
    if (OwnerListview() != nullptr)
        LqInputHost(OwnerListview())->RepaintClient(nullptr, false);
}

void TLqSelectionManager::ItemSelected(TLqItem* item)
{
    // Clearing runs before the count rises because change_all's Clear loop stops once m_count
    // reaches zero; counting this item first would leave it at one and force a walk over every
    // item.
    if (!m_multi_select)
        ClearAllExcept(item);
    ++m_count;
    // In single-select mode the newly selected item also takes the focus.
    if (!m_multi_select)
        SetFocusedItem(item);
    ++m_items_toggled;
    FireSelectionsChanged();
}

void TLqSelectionManager::ItemUnselected(TLqItem* item)
{
    --m_count;
    // The item leaves its run at once; new runs are built only by RebuildSelectionGroups.
    item->ReleaseSelectionGroup();
    ++m_items_toggled;
    FireSelectionsChanged();
}

void TLqSelectionManager::FireSelectionsChanged()
{
    // The event goes out only outside every batch and only if something toggled; the count is
    // reset so a later call with no toggles stays silent.
    if (m_multi_change_count == 0 && m_items_toggled > 0) {
        if (OwnerListview() != nullptr)
            LqInputHost(OwnerListview())->DoItemSelectionsChanged();
        m_items_toggled = 0;
    }
}

void TLqSelectionManager::IncMultiChangeCount()
{
    // Only the outermost opening starts the toggle count from zero, so nested batches add to one
    // total.
    if (m_multi_change_count == 0)
        m_items_toggled = 0;
    ++m_multi_change_count;
}

void TLqSelectionManager::DecMultiChangeCount()
{
    --m_multi_change_count;
    // Extra closes are clamped at zero. The outermost close raises the event once for all toggles
    // of the batch. The toggle count is not reset here; the next outermost IncMultiChangeCount or
    // FireSelectionsChanged resets it.
    if (m_multi_change_count <= 0) {
        m_multi_change_count = 0;
        if (m_items_toggled > 0 && OwnerListview() != nullptr)
            LqInputHost(OwnerListview())->DoItemSelectionsChanged();
    }
}

void TLqSelectionManager::GroupSelectBeginUpdate()
{
    ++m_group_select_update_count;
}

void TLqSelectionManager::GroupSelectEndUpdate()
{
    --m_group_select_update_count;
    if (m_group_select_update_count <= 0) {
        m_group_select_update_count = 0;
        // The rebuild is not forced, so it still does nothing while group selections are off.
        RebuildSelectionGroups(false);
    }
}

void TLqSelectionManager::RebuildSelectionGroups(bool force)
{
    ILqInputHost* host = LqInputHost(OwnerListview());
    if (host == nullptr || host->HostControl()->ComponentState().Contains(csLoading))
        return;
    // A forced call runs even with group selections off or group updates open.
    if (!force && (!m_group_selections || m_group_select_update_count > 0))
        return;
    TLqGroups* groups = ModelHost()->Groups();
    for (int g = 0; g < groups->Count(); ++g) {
        TLqGroup* group = groups->Groups(g);
        int i = 0;
        while (i < group->VisibleCount()) {
            TLqItem* item = group->VisibleItem(i);
            item->ReleaseSelectionGroup();
            TLqItem* next = group->VisibleItem(i + 1);
            // A run starts only where an item and its next visible item are both selected, so a
            // lone selected item gets no group. The loops rely on VisibleItem giving nullptr past
            // the last index.
            if (!item->Selected() || next == nullptr || !next->Selected()) {
                ++i;
                continue;
            }
            auto* run = new TLqSelectionGroupList;
            run->FirstItem = item;
            run->DisplayRect = item->ViewRect();
            run->Add(item);
            item->SetSelectionGroup(run);
            ++i;
            // Example: visible A, B selected, C unselected, D selected gives one run {A, B} whose
            // DisplayRect is the union of their view rects. The break leaves i on C, which the
            // outer loop then releases. D has no next item and stays without a group.
            while (TLqItem* member = group->VisibleItem(i)) {
                if (!member->Selected())
                    break;
                member->ReleaseSelectionGroup();
                run->Add(member);
                run->DisplayRect = LqUnion(run->DisplayRect, member->ViewRect());
                member->SetSelectionGroup(run);
                ++i;
            }
        }
    }
}

void TLqSelectionManager::change_all(Change action, TLqItem* except_item)
{
    if (!m_enabled || OwnerListview() == nullptr)
        return;
    {
        // The batch makes the whole change raise one event and one selection-group rebuild.
        SelectionBatch batch(this, SelectionBatch::Order::Nested);
        TLqGroups* groups = ModelHost()->Groups();
        for (int g = 0; g < groups->Count(); ++g) {
            TLqGroup* group = groups->Groups(g);
            // ItemCount covers every item of the group, hidden ones included, unlike the
            // visible-order walks below.
            for (int i = 0; i < group->ItemCount(); ++i) {
                TLqItem* item = group->Item(i);
                if (item == except_item)
                    continue;
                switch (action) {
                case Change::Select:
                    item->SetSelected(true);
                    break;
                case Change::Invert:
                    item->SetSelected(!item->Selected());
                    break;
                case Change::Clear:
                    item->SetSelected(false);
                    // The goto leaves both loops but stays inside the block, so the batch closes
                    // before the drag item is reset. If except_item is selected the count bottoms
                    // at one and every item is visited.
                    if (m_count == 0)
                        goto done;
                    break;
                }
            }
        }
    done:;
    }
    // A changed selection cancels any pending drag item.
    LqInputHost(OwnerListview())->DragManager()->SetDragItem(nullptr);
}

void TLqSelectionManager::ClearAll()
{
    change_all(Change::Clear, nullptr);
}

void TLqSelectionManager::ClearAllExcept(TLqItem* item)
{
    change_all(Change::Clear, item);
}

void TLqSelectionManager::SelectAll()
{
    if (m_multi_select)
        change_all(Change::Select, nullptr);
}

void TLqSelectionManager::Invert()
{
    change_all(Change::Invert, nullptr);
}

void TLqSelectionManager::SelectFirst()
{
    // When selection is disabled, ClearAll does nothing and the first item is left untouched.
    ClearAll();
    TLqItem* first = OwnerListview() != nullptr ? ModelHost()->Groups()->FirstItem() : nullptr;
    if (first != nullptr && m_enabled) {
        first->SetFocused(true);
        first->SetSelected(true);
    }
}

void TLqSelectionManager::FocusFirst()
{
    ClearAll();
    TLqItem* first = OwnerListview() != nullptr ? ModelHost()->Groups()->FirstItem() : nullptr;
    if (first != nullptr && m_enabled)
        first->SetFocused(true);
}

void TLqSelectionManager::SetFocusedItem(TLqItem* value)
{
    if (value == nullptr) {
        // nullptr clears the focus and unfocuses whatever held it.
        if (TLqItem* previous = std::exchange(m_focused_item, nullptr))
            previous->SetFocused(false);
        return;
    }
    // Hidden or disabled items never take the focus, and refocusing the same item does nothing.
    if (!value->Visible() || !value->Enabled() || value == m_focused_item)
        return;
    if (TLqItem* previous = m_focused_item) {
        previous->SetFocused(false);
        // If the previous item kept its focus after SetFocused(false), the change is abandoned.
        if (previous->Focused())
            return;
    }
    // Assigning before SetFocused(true) means a reentry with the same item stops at the equality
    // check above.
    m_focused_item = value;
    value->SetFocused(true);
    if (value->Destroying() || OwnerListview() == nullptr || value->OwnerGroup() == nullptr)
        return;
    TLqRectArrayObject rects;
    value->ItemRectArray(nullptr, LqInputHost(OwnerListview())->ScratchCanvas(), rects);
    // When the focused item's full text reaches below its group's client rectangle, the groups are
    // rebuilt without force.
    if (rects.FullTextRect.Bottom > value->OwnerGroup()->ClientRect().Bottom)
        ModelHost()->Groups()->Rebuild(false);
}

void TLqSelectionManager::SetAnchorItem(TLqItem* value)
{
    if (value == nullptr) {
        m_anchor_item = nullptr;
        return;
    }
    // A hidden or disabled item is ignored, leaving the old anchor in place.
    if (value->Visible() && value->Enabled())
        m_anchor_item = value;
}

void TLqSelectionManager::SetEnabled(bool value)
{
    if (value == m_enabled)
        return;
    // Clearing must happen while still enabled, since change_all returns at once when m_enabled is
    // false.
    if (!value)
        ClearAll();
    m_enabled = value;
}

void TLqSelectionManager::SetMultiSelect(bool value)
{
    if (value == m_multi_select)
        return;
    m_multi_select = value;
    ClearAll();
}

void TLqSelectionManager::SetGroupSelections(bool value)
{
    if (value == m_group_selections)
        return;
    ILqModelHost* host = ModelHost();
    if (host == nullptr) {
        m_group_selections = value;
        return;
    }
    HostUpdateLock lock(host);
    m_group_selections = value;
    // The setting changes under the host's update lock, and the groups are rebuilt with force.
    host->Groups()->Rebuild(true);
}

SelectionBatch::SelectionBatch(TLqSelectionManager* selection, Order order)
    : m_selection(selection), m_order(order)
{
    if (m_selection == nullptr)
        return;
    // A null manager makes the batch do nothing. GroupUpdateFirst opens the group update before
    // the change count; every other order opens the change count first.
    if (m_order == Order::GroupUpdateFirst) {
        m_selection->GroupSelectBeginUpdate();
        m_selection->IncMultiChangeCount();
    } else {
        m_selection->IncMultiChangeCount();
        m_selection->GroupSelectBeginUpdate();
    }
}

SelectionBatch::~SelectionBatch() noexcept(false)
{
    if (m_selection == nullptr)
        return;
    // Only ChangesFirst closes the change count (raising the event) before the group update
    // (rebuilding runs). Nested and GroupUpdateFirst both rebuild the runs before the event goes
    // out.
    const bool changes_first = m_order == Order::ChangesFirst;
    // The second closes even when the first raises.
    struct Second {
        TLqSelectionManager* selection;
        bool changes_first;
        ~Second() noexcept(false)
        {
            if (changes_first)
                selection->GroupSelectEndUpdate();
            else
                selection->DecMultiChangeCount();
        }
    } second{m_selection, changes_first};
    if (changes_first)
        m_selection->DecMultiChangeCount();
    else
        m_selection->GroupSelectEndUpdate();
}

void TLqSelectionManager::SelectRange(TLqItem* from_item, TLqItem* to_item, bool rect_select,
                                      bool clear_first)
{
    if (!m_enabled || !m_multi_select || OwnerListview() == nullptr)
        return;
    SelectionBatch batch(this, SelectionBatch::Order::Nested);
    if (clear_first)
        ClearAll();
    // With a null endpoint the call only clears (when asked), still inside the batch.
    if (from_item == nullptr || to_item == nullptr)
        return;
    if (rect_select) {
        // The rectangle spanning both items' view rects is selected, not the items between them in
        // list order.
        SelectRect(LqUnion(from_item->ViewRect(), to_item->ViewRect()), false);
        return;
    }
    TLqGroup* from_group = from_item->OwnerGroup();
    TLqGroup* to_group = to_item->OwnerGroup();
    // Endpoints are ordered so the walk goes forward: by item index within one group, by group
    // index across groups. Example: from index 5 to index 2 of one group swaps them and selects 2,
    // 3, 4, then 5.
    bool swap = from_group == to_group ? to_item->Index() < from_item->Index()
                                       : to_group->Index() < from_group->Index();
    if (swap)
        std::swap(from_item, to_item);
    TLqGroups* groups = ModelHost()->Groups();
    TLqItem* item = from_item;
    // If to_item is never met, the walk runs on to the last visible item.
    while (item != nullptr && item != to_item) {
        item->SetSelected(true);
        item = groups->NextVisibleItem(item);
    }
    // The end item is selected here because the loop stops before it.
    to_item->SetSelected(true);
}

void TLqSelectionManager::SelectRect(const TRect& viewport_sel_rect, bool clear_first)
{
    if (!m_enabled || !m_multi_select || OwnerListview() == nullptr)
        return;
    SelectionBatch batch(this, SelectionBatch::Order::GroupUpdateFirst);
    if (clear_first)
        ClearAll();
    TLqGroups* groups = ModelHost()->Groups();
    // Items are only added; nothing outside the rectangle is unselected unless clear_first is set.
    for (TLqItem* item = groups->FirstItemInRect(viewport_sel_rect); item != nullptr;
         item = groups->NextItemInRect(item, viewport_sel_rect))
        item->SetSelected(true);
}

void TLqSelectionManager::SelectGroupItems(TLqGroup* group, bool clear_other_items)
{
    if (!m_enabled || !m_multi_select || group == nullptr || OwnerListview() == nullptr)
        return;
    SelectionBatch batch(this, SelectionBatch::Order::Nested);
    if (clear_other_items) {
        TLqGroups* groups = ModelHost()->Groups();
        for (int g = 0; g < groups->Count(); ++g) {
            TLqGroup* other = groups->Groups(g);
            if (other == group)
                continue;
            // Other groups are cleared item by item, hidden items included.
            for (int i = 0; i < other->ItemCount(); ++i)
                other->Item(i)->SetSelected(false);
        }
    }
    for (int i = 0; i < group->ItemCount(); ++i)
        group->Item(i)->SetSelected(true);
}

void TLqSelectionManager::DeleteSelected(bool select_prev_item)
{
    ILqModelHost* host = ModelHost();
    // With nothing selected, no delete happens and no item is reselected.
    if (m_count == 0 || host == nullptr)
        return;
    TLqGlobalItems* items = LqInputHost(OwnerListview())->Items();
    // The position is one in the control's list of all items: the item index inside its
    // group would pick an item of the wrong group.
    int position = 0;
    {
        HostUpdateLock lock(host);
        if (select_prev_item) {
            // Example: the first selected item at global index 7 gives position 6, the item just
            // before it; index 0 gives -1, clamped to 0 below.
            if (TLqItem* first = First())
                position = items->IndexOf(first) - 1;
        }
        host->Groups()->DeleteItems(SelectedToArray());
    }
    int count = items->Count();
    // The empty check must come first: with count zero the clamp's upper bound would be -1, below
    // its lower bound.
    if (!select_prev_item || count == 0)
        return;
    position = std::clamp(position, 0, count - 1);
    TLqItem* item = items->Items(position);
    item->SetSelected(true);
    item->SetFocused(true);
}

std::vector<TLqItem*> TLqSelectionManager::SelectedToArray() const
{
    std::vector<TLqItem*> result;
    // The max guards against a negative count. The walk stops at m_count items and sees only
    // visible selected items.
    result.reserve(static_cast<size_t>(std::max(m_count, 0)));
    for (TLqItem* item = First(); item != nullptr && static_cast<int>(result.size()) < m_count;
         item = Next(item))
        result.push_back(item);
    return result;
}

TLqItem* TLqSelectionManager::First() const
{
    if (OwnerListview() == nullptr)
        return nullptr;
    TLqGroups* groups = ModelHost()->Groups();
    // The selection walks follow the groups' visible order and skip unselected items; hidden
    // selected items are never returned.
    TLqItem* item = groups->FirstVisibleItem();
    while (item != nullptr && !item->Selected())
        item = groups->NextVisibleItem(item);
    return item;
}

TLqItem* TLqSelectionManager::Next(TLqItem* item) const
{
    if (OwnerListview() == nullptr || item == nullptr)
        return nullptr;
    TLqGroups* groups = ModelHost()->Groups();
    // The do-while steps past the starting item first, so it is never returned itself.
    do
        item = groups->NextVisibleItem(item);
    while (item != nullptr && !item->Selected());
    return item;
}

TLqItem* TLqSelectionManager::Prev(TLqItem* item) const
{
    if (OwnerListview() == nullptr || item == nullptr)
        return nullptr;
    TLqGroups* groups = ModelHost()->Groups();
    do
        item = groups->PrevVisibleItem(item);
    while (item != nullptr && !item->Selected());
    return item;
}

TLqItem* TLqSelectionManager::FirstInGroup(TLqGroup* group) const
{
    if (OwnerListview() == nullptr || group == nullptr)
        return nullptr;
    TLqGroups* groups = ModelHost()->Groups();
    TLqItem* item = groups->FirstVisibleInGroup(group);
    while (item != nullptr && !item->Selected())
        item = groups->NextVisibleInGroup(group, item);
    return item;
}

TLqItem* TLqSelectionManager::NextInGroup(TLqGroup* group, TLqItem* item) const
{
    if (OwnerListview() == nullptr || group == nullptr || item == nullptr)
        return nullptr;
    TLqGroups* groups = ModelHost()->Groups();
    do
        item = groups->NextVisibleInGroup(group, item);
    while (item != nullptr && !item->Selected());
    return item;
}

TLqItem* TLqSelectionManager::PrevInGroup(TLqGroup* group, TLqItem* item) const
{
    if (OwnerListview() == nullptr || group == nullptr || item == nullptr)
        return nullptr;
    TLqGroups* groups = ModelHost()->Groups();
    do
        item = groups->PrevVisibleInGroup(group, item);
    while (item != nullptr && !item->Selected());
    return item;
}

void TLqSelectionManager::InvalidateVisibleSelected(bool /*validate_window*/)
{
    ILqInputHost* host = LqInputHost(OwnerListview());
    if (!m_enabled || host == nullptr)
        return;
    // Only items inside the visible client area (in viewport coordinates) that are selected or
    // focused are repainted; the flag is ignored.
    TRect view = host->ClientInViewportCoords();
    TLqGroups* groups = ModelHost()->Groups();
    for (TLqItem* item = groups->FirstItemInRect(view); item != nullptr;
         item = groups->NextItemInRect(item, view)) {
        if (item->Selected() || item->Focused())
            item->Invalidate(false);
    }
}

void TLqSelectionManager::TrackDragRect(TLqCommonKeyStates key_state)
{
    ILqInputHost* host = LqInputHost(OwnerListview());
    if (!m_enabled || !m_multi_select || host == nullptr)
        return;
    SelectionBatch batch(this, SelectionBatch::Order::Nested);
    TRect now = host->DragRect()->SelectionRect();
    TRect before = host->DragRect()->PrevRect();
    // Scanning the union of the old and new rectangles reaches every item whose hit state can
    // change; items outside both keep their selection.
    TRect both = LqUnion(before, now);
    if (both.IsEmpty())
        return;
    // With Ctrl, an item toggles only when the rectangle's edge crosses it. Without Ctrl, items
    // inside the new rectangle are selected and items only in the old one are unselected. Example:
    // a shrinking rectangle leaves X only in the old one, so X is unselected, or toggled back with
    // Ctrl.
    bool toggle = key_state.Contains(cksControl);
    TLqGroups* groups = ModelHost()->Groups();
    for (TLqItem* item = groups->FirstItemInRect(both); item != nullptr;
         item = groups->NextItemInRect(item, both)) {
        bool in_now = item->SelectionHit(now, eshtDragSelect);
        bool in_before = item->SelectionHit(before, eshtDragSelect);
        if (toggle) {
            if (in_now != in_before)
                item->SetSelected(!item->Selected());
        } else if (in_now) {
            item->SetSelected(true);
        } else if (in_before) {
            item->SetSelected(false);
        }
    }
}

TLqColumn* TLqSelectionManager::FocusedColumn()
{
    // The first header column becomes focused on first request; with no columns the result stays
    // nullptr.
    if (m_focused_column == nullptr && OwnerListview() != nullptr)
        SetFocusedColumn(first_header_column(LqInputHost(OwnerListview())->HeaderColumns()));
    return m_focused_column;
}

void TLqSelectionManager::SetFocusedColumn(TLqColumn* value)
{
    if (value == m_focused_column)
        return;
    // The new column is focused and repainted before the old one is unfocused and repainted.
    TLqColumn* old = m_focused_column;
    m_focused_column = value;
    if (value != nullptr) {
        value->SetFocused(true);
        value->Invalidate(true);
    }
    if (old != nullptr) {
        old->SetFocused(false);
        old->Invalidate(true);
    }
}

void TLqSelectionManager::ForgetColumn(TLqColumn* column)
{
    // The pointer is dropped without calling into the column.
    if (column != nullptr && column == m_focused_column)
        m_focused_column = nullptr;
}

bool TLqSelectionManager::Selecting() const
{
    // Selecting is true only during a rubber-band drag of an owned manager.
    return OwnerListview() != nullptr && selection_drag_rect(OwnerListview())->Dragging();
}

bool TLqSelectionManager::AutoScroll() const
{
    // These settings live on the control's drag rectangle. Unlike Selecting, they reach it with no
    // owner check.
    return selection_drag_rect(OwnerListview())->AutoScroll();
}

void TLqSelectionManager::SetAutoScroll(bool value)
{
    selection_drag_rect(OwnerListview())->SetAutoScroll(value);
}

int TLqSelectionManager::AutoScrollAccelerator() const
{
    return selection_drag_rect(OwnerListview())->AutoScrollAccelerator();
}

void TLqSelectionManager::SetAutoScrollAccelerator(int value)
{
    selection_drag_rect(OwnerListview())->SetAutoScrollAccelerator(value);
}

int TLqSelectionManager::AutoScrollDelay() const
{
    return selection_drag_rect(OwnerListview())->AutoScrollDelay();
}

void TLqSelectionManager::SetAutoScrollDelay(int value)
{
    selection_drag_rect(OwnerListview())->SetAutoScrollDelay(value);
}

int TLqSelectionManager::AutoScrollMargin() const
{
    return selection_drag_rect(OwnerListview())->AutoScrollMargin();
}

void TLqSelectionManager::SetAutoScrollMargin(int value)
{
    selection_drag_rect(OwnerListview())->SetAutoScrollMargin(value);
}

int TLqSelectionManager::AutoScrollTime() const
{
    return selection_drag_rect(OwnerListview())->AutoScrollTime();
}

void TLqSelectionManager::SetAutoScrollTime(int value)
{
    selection_drag_rect(OwnerListview())->SetAutoScrollTime(value);
}

bool TLqSelectionManager::EnableDragSelect() const
{
    return selection_drag_rect(OwnerListview())->Enabled();
}

void TLqSelectionManager::SetEnableDragSelect(bool value)
{
    selection_drag_rect(OwnerListview())->SetEnabled(value);
}

TLqCommonMouseButtons TLqSelectionManager::MouseButtonSelRect() const
{
    return selection_drag_rect(OwnerListview())->MouseButton();
}

void TLqSelectionManager::SetMouseButtonSelRect(TLqCommonMouseButtons value)
{
    selection_drag_rect(OwnerListview())->SetMouseButton(value);
}
}

#include "listview/painting/check_hot_track.h"

#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/paint_host.h"
#include "platform/user_input.h"
#include "platform/user_windows.h"

#include <algorithm>
#include <exception>
#include <utility>

using namespace fw;

namespace vistrel::listview {

namespace {

// Whoever holds the mouse capture loses it for the scope and gets it back at its end.
class CaptureSetAside {
public:
    CaptureSetAside() : m_holder(GetCapture())
    {
        if (m_holder != nullptr)
            ReleaseCapture();
    }
    ~CaptureSetAside()
    {
        if (m_holder != nullptr && IsWindow(m_holder))
            SetCapture(m_holder);
    }
    CaptureSetAside(const CaptureSetAside&) = delete;
    CaptureSetAside& operator=(const CaptureSetAside&) = delete;

private:
    HWND m_holder;
};

// The item's place in its group's list. The index the item keeps may be stale while
// re-indexing is held back, so it is only taken when the list agrees.
int position_in_list(TLqItem* item)
{
    TLqItems* items = item->OwnerItems();
    if (items == nullptr)
        return -1;
    const int index = item->RawIndex();
    if (index >= 0 && index < items->Count() && items->Items(index) == item)
        return index;
    return items->List().IndexOf(item);
}

// The first checked item of the group at or after the index; empty slots are passed
// over.
TLqItem* checked_from(TLqGroup* group, int index)
{
    for (int i = index; i < group->ItemCount(); ++i) {
        TLqItem* item = group->Item(i);
        if (item != nullptr && item->Checked())
            return item;
    }
    return nullptr;
}

// The group's mark and its items brought to the value. A group already marked so may
// still hold items checked or unchecked one by one since (a new group is born checked
// with unchecked items), so its items are brought in line as the change would have,
// under the same permission.
void check_group(TLqGroup* group, bool value)
{
    if (group->Checked() != value) {
        group->SetChecked(value);
        return;
    }
    if (group->Destroying() || !group->CanChangeCheck(value))
        return;
    if (value)
        group->GainingCheck();
    else
        group->LosingCheck();
}

}

// ---- TLqCheckManager ----------------------------------------------------------------------------

void TLqCheckManager::SetPendingCheck(TLqCollectionItem* object)
{
    if (object == m_pending_object)
        return;
    TLqCollectionItem* old = std::exchange(m_pending_object, object);
    if (old != nullptr)
        old->SetCheckPending(false);
    if (object != nullptr)
        object->SetCheckPending(true);
}

void TLqCheckManager::ForgetObject(const TLqCollectionItem* object)
{
    if (object != nullptr && object == m_pending_object)
        m_pending_object = nullptr;
}

void TLqCheckManager::CheckAll()
{
    TLqGroups* groups = ModelHost()->Groups();
    for (int i = 0; i < groups->Count(); ++i)
        check_group(groups->Groups(i), true);
}

void TLqCheckManager::CheckAllInGroup(TLqGroup* group)
{
    if (group != nullptr)
        check_group(group, true);
}

void TLqCheckManager::UnCheckAll()
{
    ILqModelHost* host = ModelHost();
    HostUpdateLock lock(host);
    TLqGroups* groups = host->Groups();
    for (int i = 0; i < groups->Count(); ++i)
        check_group(groups->Groups(i), false);
}

void TLqCheckManager::UnCheckAllInGroup(TLqGroup* group)
{
    if (group == nullptr)
        return;
    HostUpdateLock lock(ModelHost());
    check_group(group, false);
}

TLqItem* TLqCheckManager::First() const
{
    TLqGroups* groups = ModelHost()->Groups();
    for (int i = 0; i < groups->Count(); ++i)
        if (TLqItem* item = checked_from(groups->Groups(i), 0))
            return item;
    return nullptr;
}

TLqItem* TLqCheckManager::FirstInGroup(TLqGroup* group) const
{
    return group != nullptr ? checked_from(group, 0) : nullptr;
}

TLqItem* TLqCheckManager::NextInGroup(TLqItem* item) const
{
    if (item == nullptr || item->OwnerGroup() == nullptr)
        return nullptr;
    const int index = position_in_list(item);
    if (index < 0)
        return nullptr;
    return checked_from(item->OwnerGroup(), index + 1);
}

TLqItem* TLqCheckManager::Next(TLqItem* item) const
{
    if (item == nullptr || item->OwnerGroup() == nullptr || position_in_list(item) < 0)
        return nullptr;
    if (TLqItem* next = NextInGroup(item))
        return next;
    TLqGroups* groups = ModelHost()->Groups();
    const int group_index = groups->List().IndexOf(item->OwnerGroup());
    if (group_index < 0)
        return nullptr;
    for (int i = group_index + 1; i < groups->Count(); ++i)
        if (TLqItem* next = checked_from(groups->Groups(i), 0))
            return next;
    return nullptr;
}

std::vector<TLqItem*> TLqCheckManager::CheckedToArray() const
{
    // Walked afresh rather than sized by Count: items of a data object are checked
    // without being counted.
    std::vector<TLqItem*> items;
    items.reserve(static_cast<size_t>(std::max(m_count, 0)));
    TLqGroups* groups = ModelHost()->Groups();
    for (int g = 0; g < groups->Count(); ++g) {
        TLqGroup* group = groups->Groups(g);
        for (TLqItem* item = checked_from(group, 0); item != nullptr;
             item = checked_from(group, position_in_list(item) + 1))
            items.push_back(item);
    }
    return items;
}

void TLqCheckManager::DeleteChecked()
{
    ILqModelHost* host = ModelHost();
    HostUpdateLock lock(host);
    const std::vector<TLqItem*> doomed = CheckedToArray();
    if (doomed.empty())
        return;
    // The lists let the items go before any is freed: the notifications of the freeing
    // (and whatever their handlers walk) meet whole lists without empty slots or freed
    // items.
    for (TLqItem* item : doomed)
        if (const int index = position_in_list(item); index >= 0)
            item->OwnerItems()->SetItems(index, nullptr);
    TLqGroups* groups = host->Groups();
    for (int g = 0; g < groups->Count(); ++g) {
        TLqItems* items = groups->Groups(g)->Items();
        items->EditList().Pack();
        items->ReIndexItems(false);
    }
    // Out of their lists the items belong to nobody else: a handler that fails while one
    // is freed does not keep the others from being freed.
    std::exception_ptr failure;
    for (TLqItem* item : doomed) {
        try {
            Free(item);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

// ---- TLqHotTrackManager -------------------------------------------------------------------------

void TLqHotTrackManager::invalidate_control()
{
    if (ILqPaintHost* host = LqPaintHost(OwnerListview()))
        host->InvalidateClient(false);
}

void TLqHotTrackManager::SetColor(TColor value)
{
    if (value == m_color)
        return;
    m_color = value;
    invalidate_control();
}

void TLqHotTrackManager::SetColumnTrack(TLqHotTrackRectColumns value)
{
    if (value == m_column_track)
        return;
    m_column_track = value;
    invalidate_control();
}

void TLqHotTrackManager::SetEnabled(bool value)
{
    if (value == m_enabled)
        return;
    // Without this the hot object would keep its state and the control its hot cursor
    // until hot tracking came back.
    if (!value)
        SetHotObject(TPoint{0, 0}, nullptr);
    m_enabled = value;
    invalidate_control();
}

void TLqHotTrackManager::SetCursor(TCursor value)
{
    if (value == m_cursor)
        return;
    m_cursor = value;
    invalidate_control();
}

void TLqHotTrackManager::SetGroupTrack(TLqHotTrackRectGroups value)
{
    if (value == m_group_track)
        return;
    m_group_track = value;
    invalidate_control();
}

void TLqHotTrackManager::SetItemTrack(TLqHotTrackRectItems value)
{
    if (value == m_item_track)
        return;
    m_item_track = value;
    invalidate_control();
}

void TLqHotTrackManager::SetOnlyFocused(bool value)
{
    if (value == m_only_focused)
        return;
    m_only_focused = value;
    invalidate_control();
}

void TLqHotTrackManager::SetUnderline(bool value)
{
    if (value == m_underline)
        return;
    m_underline = value;
    invalidate_control();
}

void TLqHotTrackManager::SetHotObject(TPoint point, TLqCollectionItem* object)
{
    if (object == m_pending_object)
        return;
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (m_enabled && host != nullptr && host->HostControl()->HandleAllocated() &&
        !host->ItemDragUnderway()) {
        const CaptureSetAside capture;
        host->HostControl()->SetCursor(object != nullptr ? m_cursor : crDefault);
    }
    // The field changes first, so that the repaints of both objects see the new one hot.
    TLqCollectionItem* old = std::exchange(m_pending_object, object);
    if (old != nullptr)
        old->SetHotTracking(point, false);
    if (object != nullptr)
        object->SetHotTracking(point, true);
}

void TLqHotTrackManager::SetHotCheckObject(TLqCollectionItem* object)
{
    if (object == m_pending_object_check)
        return;
    TLqCollectionItem* old = std::exchange(m_pending_object_check, object);
    if (old != nullptr)
        old->SetCheckHovering(false);
    if (object != nullptr)
        object->SetCheckHovering(true);
}

void TLqHotTrackManager::ForgetObject(TLqCollectionItem* object)
{
    if (object == nullptr)
        return;
    if (object == m_pending_object_check)
        SetHotCheckObject(nullptr);
    if (object == m_pending_object)
        m_pending_object = nullptr;
}

}

/*
 * Implements the list's groups and their collection. A group owns a TLqItems collection and runs
 * the enable, check, visibility, selection and hot-track protocol by cascading changes to its
 * items and reporting them to the model host. The stored, virtual and interfaced variants differ
 * only in where captions, image indexes and details come from. TLqGroups adds bulk expand and
 * visibility changes, deletion of groups and items, moves and structure-change notification.
 * Multi-step changes run inside one host selection batch or update lock. Each host call is guarded
 * for a null host, so the model also works without a control.
 */
#include "listview/model/groups.h"

#include "listview/model/accessible_link.h"
#include "listview/model/data_interfaces.h"
#include "listview/model/items.h"

using namespace fw;

namespace vistrel::listview {

namespace {

// Runs work inside one batch of the host's selection changes; without a host, alone.
void in_selection_batch(ILqModelHost* host, TLqSelectionBatchOrder order,
                        const std::function<void()>& work)
{
    // With no host the work runs at once, and no batching is attempted.
    if (host != nullptr)
        host->InSelectionBatch(order, work);
    else
        work();
}

}

// A group's views are made with the group, so their owner is the group's control; defined
// here, beside the group, so that the persistent bases need not know groups.
TLqOwnedPersistentGroupItem::TLqOwnedPersistentGroupItem(TLqGroup* owner)
    : TLqOwnedPersistentView(owner != nullptr ? owner->OwnerListview() : nullptr),
      m_owner_group(owner)
{
}

// ---- TLqGroup -----------------------------------------------------------------------------------

TLqGroup::TLqGroup(TLqCollection* collection)
    : TLqCollectionItem(collection),
      m_items(std::make_unique<TLqItems>(
          collection != nullptr ? collection->OwnerListview() : nullptr, this))
{
    // The host learns of the group before its view is built and before its initial check state is
    // set.
    if (ILqModelHost* host = ModelHost())
        host->AccessibleObjectMade(this);
    View();
    // A new group starts checked; its items collection is still empty here, so only the group
    // itself is affected.
    SetChecked(true);
}

TLqGroup::~TLqGroup()
{
    // m_items is not reset here, because BeforeDestruction has already released it; only the grid,
    // the visible list and the view are left to free.
    m_grid.reset();
    m_visible_items.Clear();
    m_view.reset();
}

void TLqGroup::BeforeDestruction()
{
    // The order matters: the host forgets the group and its selection and focus are dropped while
    // the items still exist, then the items are freed, and only then does the base teardown run.
    MarkDestroying();
    if (ILqModelHost* host = ModelHost())
        host->ForgetGroup(this);
    SetSelected(false);
    SetFocused(false);
    m_items.reset();
    base_destruction();
}

TLqGroups* TLqGroup::OwnerGroups() const
{
    return static_cast<TLqGroups*>(Collection());
}

int TLqGroup::ItemCount() const
{
    // m_items is null after BeforeDestruction, so this returns 0 instead of failing; Item(index)
    // below has no such guard and no bounds check.
    return m_items ? m_items->Count() : 0;
}

TLqItem* TLqGroup::Item(int index) const
{
    return m_items->Items(index);
}

void TLqGroup::SetItem(int index, TLqItem* item)
{
    // An index outside 0..ItemCount()-1 is ignored without any error.
    if (index >= 0 && index < ItemCount())
        m_items->SetItems(index, item);
}

TLqItem* TLqGroup::VisibleItem(int index) const
{
    // An out-of-range index returns nullptr rather than failing.
    if (index < 0 || index >= m_visible_items.Count())
        return nullptr;
    return static_cast<TLqItem*>(m_visible_items.Items(index));
}

TCustomImageList* TLqGroup::GetDefaultImageList(TLqImageSize) const
{
    // The requested size is ignored: every size gets the host's group image list, or nullptr
    // without a host.
    return ModelHost() != nullptr ? ModelHost()->ImagesGroup() : nullptr;
}

TLqItem* TLqGroup::ItemByPoint(TPoint viewport_point) const
{
    // Every item is tested whatever its visibility, and the first match in index order wins;
    // nullptr means no item's ViewRect holds the point.
    for (int i = 0; i < ItemCount(); ++i)
        if (LqContains(Item(i)->ViewRect(), viewport_point))
            return Item(i);
    return nullptr;
}

// ---- The change protocol of a group --------------------------------------------------------

bool TLqGroup::CanChangeEnable(bool)
{
    return true;
}

bool TLqGroup::CanChangeCheck(bool)
{
    // A disabled group refuses any check change, in either direction.
    return Enabled();
}

bool TLqGroup::CanChangeFocus(bool)
{
    // Groups never take focus, which is why GainingFocus and LosingFocus below are empty.
    return false;
}

bool TLqGroup::CanChangeSelection(bool)
{
    // allow starts true, so the change goes ahead unless the host clears it.
    bool allow = true;
    if (ILqModelHost* host = ModelHost())
        host->DoGroupSelectionChanging(this, allow);
    return allow;
}

bool TLqGroup::CanChangeVisibility(bool)
{
    bool allow = true;
    if (ILqModelHost* host = ModelHost())
        host->DoGroupVisibilityChanging(this, allow);
    return allow;
}

void TLqGroup::GainingGhosted()
{
    Invalidate(false);
}

void TLqGroup::LosingGhosted()
{
    Invalidate(false);
}

void TLqGroup::GainingCheck()
{
    // Only visible items are checked, and the group's own bit is set only while the group is
    // visible; LosingCheck below clears every item and the bit unconditionally.
    for (int i = 0; i < ItemCount(); ++i)
        if (Item(i)->Visible())
            Item(i)->SetChecked(true);
    if (Visible())
        set_bit(esosChecked, true);
    Invalidate(false);
}

void TLqGroup::LosingCheck()
{
    for (int i = 0; i < ItemCount(); ++i)
        Item(i)->SetChecked(false);
    set_bit(esosChecked, false);
    Invalidate(false);
}

void TLqGroup::GainingEnable()
{
    // The items are changed before the group's bit, so the group's state changes last.
    for (int i = 0; i < ItemCount(); ++i)
        Item(i)->SetEnabled(true);
    set_bit(esosEnabled, true);
    Invalidate(false);
}

void TLqGroup::LosingEnable()
{
    for (int i = 0; i < ItemCount(); ++i)
        Item(i)->SetEnabled(false);
    set_bit(esosEnabled, false);
    Invalidate(false);
}

void TLqGroup::GainingFocus()
{
}
void TLqGroup::LosingFocus()
{
}
void TLqGroup::GainingHilight()
{
}
void TLqGroup::LosingHilight()
{
}

void TLqGroup::GainingHotTracking(TPoint mouse_pos)
{
    // Gaining reports ehsEnable with the mouse position; losing reports ehsDisable with a zero
    // point. Both repaint at once rather than deferring.
    if (ILqModelHost* host = ModelHost())
        host->DoGroupHotTrack(this, ehsEnable, mouse_pos);
    Invalidate(true);
}

void TLqGroup::LosingHotTracking()
{
    if (ILqModelHost* host = ModelHost())
        host->DoGroupHotTrack(this, ehsDisable, TPoint{0, 0});
    Invalidate(true);
}

void TLqGroup::GainingSelection()
{
    // Gaining and losing selection make the same host call; the group's current state tells them
    // apart.
    if (ILqModelHost* host = ModelHost())
        host->DoGroupSelectionChanged(this);
}

void TLqGroup::LosingSelection()
{
    if (ILqModelHost* host = ModelHost())
        host->DoGroupSelectionChanged(this);
}

void TLqGroup::GainingVisibility()
{
    // The host is told before the items are shown here, and after they are hidden in
    // LosingVisibility, so it sees the group change with its items already hidden.
    if (ILqModelHost* host = ModelHost())
        host->DoGroupVisibilityChanged(this);
    for (int i = 0; i < ItemCount(); ++i)
        Item(i)->SetVisible(true);
}

void TLqGroup::LosingVisibility()
{
    for (int i = 0; i < ItemCount(); ++i)
        Item(i)->SetVisible(false);
    if (ILqModelHost* host = ModelHost())
        host->DoGroupVisibilityChanged(this);
}

void TLqGroup::Initialize()
{
    if (ILqModelHost* host = ModelHost())
        host->DoGroupInitialize(this);
}

void TLqGroup::Freeing()
{
    if (ILqModelHost* host = ModelHost())
        host->DoGroupFreeing(this);
}

TCustomImageList* TLqGroup::GetImageList(int, TLqImageSize size)
{
    return GetDefaultImageList(size);
}

void TLqGroup::ImageDraw(int, TCanvas* canvas, const TLqRectArrayObject& rects,
                         TLqAlphaBlender* blender)
{
    if (ILqModelHost* host = ModelHost())
        host->DoGroupImageDraw(this, canvas, rects, blender);
}

void TLqGroup::ImageDrawGetSize(int, int& width, int& height)
{
    if (ILqModelHost* host = ModelHost())
        host->DoGroupImageGetSize(this, width, height);
}

void TLqGroup::ImageDrawIsCustom(int, bool& is_custom)
{
    // Reset first, so the image counts as custom only when the host sets it.
    is_custom = false;
    if (ILqModelHost* host = ModelHost())
        host->DoGroupImageDrawIsCustom(this, is_custom);
}

void TLqGroup::SaveToStream(TStream* S, int version)
{
    // Record layout: the base record, then the items, then whatever the host's handler writes.
    // LoadFromStream must read in the same order.
    TLqCollectionItem::SaveToStream(S, version);
    m_items->WriteItems(S);
    if (ILqModelHost* host = ModelHost())
        host->DoGroupSaveToStream(this, S, version);
}

void TLqGroup::LoadFromStream(TStream* S, int& version)
{
    TLqCollectionItem::LoadFromStream(S, version);
    // The items collection is rebuilt if it was released, so loading works even after
    // BeforeDestruction.
    if (!m_items)
        m_items = std::make_unique<TLqItems>(OwnerListview(), this);
    m_items->ReadItems(S);
    // version may have been changed by the base load, and the host receives that updated value.
    if (ILqModelHost* host = ModelHost())
        host->DoGroupLoadFromStream(this, S, version);
}

// ---- Stored, virtual and interfaced groups -------------------------------------------------

QString TLqGroupVirtual::GetCaptions(int) const
{
    // Without a host or handler the caption stays empty; image index -1, a null list (which falls
    // back to the default list), count 0 and detail 0 are the other defaults.
    QString caption;
    if (ILqModelHost* host = ModelHost())
        host->DoGroupGetCaption(const_cast<TLqGroupVirtual*>(this), caption);
    return caption;
}

void TLqGroupVirtual::SetCaptions(int, const QString& value)
{
    if (ILqModelHost* host = ModelHost())
        host->DoGroupSetCaption(this, value);
    // The group repaints after every write, even when there is no host to take the value.
    Invalidate(false);
}

int TLqGroupVirtual::image_index(int, TLqImageKind kind) const
{
    int index = -1;
    if (ILqModelHost* host = ModelHost())
        host->DoGroupGetImageIndex(const_cast<TLqGroupVirtual*>(this), kind, index);
    return index;
}

void TLqGroupVirtual::set_image_index(int, TLqImageKind kind, int value)
{
    if (ILqModelHost* host = ModelHost())
        host->DoGroupSetImageIndex(this, kind, value);
    Invalidate(false);
}

TCustomImageList* TLqGroupVirtual::GetImageList(int, TLqImageSize size)
{
    TCustomImageList* list = nullptr;
    if (ILqModelHost* host = ModelHost())
        host->DoGroupGetImageList(this, list);
    return list != nullptr ? list : GetDefaultImageList(size);
}

int TLqGroupVirtual::DetailCount() const
{
    int count = 0;
    if (ILqModelHost* host = ModelHost())
        host->DoGroupGetDetailCount(const_cast<TLqGroupVirtual*>(this), count);
    return count;
}

void TLqGroupVirtual::SetDetailCount(int value)
{
    if (ILqModelHost* host = ModelHost())
        host->DoGroupSetDetailCount(this, value);
    Invalidate(false);
}

int TLqGroupVirtual::GetDetails(int line) const
{
    int detail = 0;
    if (ILqModelHost* host = ModelHost())
        host->DoGroupGetDetail(const_cast<TLqGroupVirtual*>(this), line, detail);
    return detail;
}

void TLqGroupVirtual::SetDetails(int line, int value)
{
    if (ILqModelHost* host = ModelHost())
        host->DoGroupSetDetail(this, line, value);
    Invalidate(false);
}

int TLqGroupInterfaced::DetailCount() const
{
    // Without ILqDataDetails on the data object, the count is 0.
    if (auto details = Supports<ILqDataDetails>(DataInf().get()))
        return details->GetDetailCount();
    return 0;
}

void TLqGroupInterfaced::set_image_index(int column, TLqImageKind kind, int value)
{
    // The group repaints only when the data object took the index.
    if (write_image_index(column, kind, value))
        Invalidate(false);
}

// ---- TLqGroups ---------------------------------------------------------------------------------

TLqGroups::TLqGroups(TCustomLqListview* owner) : TLqTypedCollection(owner)
{
}

TLqGroups::~TLqGroups()
{
    // The destructor frees the groups themselves (free_items is true), not just the list entries.
    Clear(true);
}

TLqGroup* TLqGroups::VisibleGroup(int index) const
{
    return static_cast<TLqGroup*>(VisibleItems(index));
}

void TLqGroups::Clear(bool free_items)
{
    // ChangesFirst orders the batch; the whole clear counts as one batch of selection changes.
    in_selection_batch(ModelHost(), TLqSelectionBatchOrder::ChangesFirst,
                       [&] { TLqCollection::Clear(free_items); });
}

void TLqGroups::DeleteGroup(TLqGroup* group)
{
    // Nothing happens when the group is not in this collection.
    for (TLqGroup* g = FirstGroup(); g != nullptr; g = NextGroup(g))
        if (g == group) {
            Delete(List().IndexOf(g));
            return;
        }
}

void TLqGroups::DeleteItem(TLqItem* item)
{
    // A null item, an item whose group is not in this collection, or an item missing from its
    // group is ignored.
    if (item == nullptr)
        return;
    TLqGroup* group = item->OwnerGroup();
    if (group == nullptr || List().IndexOf(group) < 0)
        return;
    const int index = group->Items()->List().IndexOf(item);
    if (index >= 0)
        group->Items()->Delete(index);
}

void TLqGroups::DeleteItems(const std::vector<TLqItem*>& items)
{
    // There are three passes. First every item drops focus, selection and visibility. Then each
    // slot is set to nullptr and the item freed, so the indexes of items still to be deleted do
    // not shift. Finally each group's list is packed and reindexed. Example: removing items 1 and
    // 3 of five leaves [0, nil, 2, nil, 4], which Pack turns into three items.
    in_selection_batch(ModelHost(), TLqSelectionBatchOrder::Nested, [&] {
        for (TLqItem* item : items) {
            item->SetFocused(false);
            item->SetSelected(false);
            item->SetVisible(false);
        }
        for (TLqItem* item : items) {
            TLqItems* list = item->OwnerItems();
            const int index = list->List().IndexOf(item);
            if (index >= 0)
                list->EditList().SetItems(index, nullptr);
            Free(item);
        }
        for (int i = 0; i < Count(); ++i) {
            // Every group is packed, not only those that lost items, because one call may span
            // several groups.
            Groups(i)->Items()->EditList().Pack();
            Groups(i)->Items()->ReIndexItems(false);
        }
    });
}

void TLqGroups::ExpandAll()
{
    // A single update lock covers the whole loop and is released when it goes out of scope.
    HostUpdateLock lock(ModelHost());
    for (int i = 0; i < Count(); ++i)
        Groups(i)->SetExpanded(true);
}

void TLqGroups::CollapseAll()
{
    HostUpdateLock lock(ModelHost());
    for (int i = 0; i < Count(); ++i)
        Groups(i)->SetExpanded(false);
}

void TLqGroups::MakeAllVisible()
{
    HostUpdateLock lock(ModelHost());
    for (int i = 0; i < Count(); ++i) {
        TLqGroup* group = Groups(i);
        group->SetVisible(true);
        for (int j = 0; j < group->ItemCount(); ++j)
            group->Item(j)->SetVisible(true);
    }
}

void TLqGroups::InitializeAll()
{
    // This runs without an update lock, so each item's initialize change is handled on its own.
    for (int i = 0; i < Count(); ++i)
        for (int j = 0; j < Groups(i)->ItemCount(); ++j)
            Groups(i)->Item(j)->SetInitialized(true);
}

void TLqGroups::UnInitializeAll()
{
    for (int i = 0; i < Count(); ++i)
        for (int j = 0; j < Groups(i)->ItemCount(); ++j)
            Groups(i)->Item(j)->SetInitialized(false);
}

void TLqGroups::InvalidateItem(TLqItem* item, bool immediate_update)
{
    if (item != nullptr)
        item->Invalidate(immediate_update);
}

int TLqGroups::ItemCount() const
{
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        count += Groups(i)->ItemCount();
    return count;
}

int TLqGroups::VisibleItemCount() const
{
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        count += Groups(i)->VisibleCount();
    return count;
}

TRect TLqGroups::ViewRect() const
{
    TLqGroup* last = LastVisibleGroup();
    if (last == nullptr)
        return TRect{};
    // The rect runs from the origin to the right and bottom of the last visible group. Example: a
    // last group at (0,200,500,320) gives (0,0,500,320). With no visible group it is empty.
    return TRect{0, 0, last->ViewRect().Right, last->ViewRect().Bottom};
}

void TLqGroups::SaveToStream(TStream* S, int)
{
    // When m_stream_groups is false, nothing is written and nothing is read, so the saving and
    // loading collections must agree on the flag.
    if (m_stream_groups)
        WriteItems(S);
}

void TLqGroups::LoadFromStream(TStream* S, int)
{
    if (m_stream_groups)
        ReadItems(S);
}

void TLqGroups::Move(TLqItem* item, TLqGroup* new_group)
{
    if (item == nullptr || new_group == nullptr)
        return;
    TLqItems* from = item->OwnerItems();
    // The item is appended to the end of the new group's list, and its collection pointer is
    // changed to match before the structure change is announced.
    from->EditList().Delete(from->List().IndexOf(item));
    new_group->Items()->EditList().Add(item);
    item->SetCollection(new_group->Items());
    DoStructureChange();
}

void TLqGroups::Move(TLqGroup* group, int from_index, int to_index)
{
    // Equal indexes, or either index at or past the group's item count, leave the order unchanged.
    if (group == nullptr || from_index == to_index || from_index >= group->ItemCount() ||
        to_index >= group->ItemCount())
        return;
    group->Items()->EditList().Move(from_index, to_index);
    DoStructureChange();
}

void TLqGroups::Move(int from_index, int to_index)
{
    // This acts only on the items of the first group, and does nothing when there are no groups.
    if (Count() > 0)
        Move(Groups(0), from_index, to_index);
}

void TLqGroups::DoStructureChange()
{
    // The host pointer is fetched before Rebuild, and the host is told only after the rebuild has
    // finished.
    ILqModelHost* host = ModelHost();
    Rebuild(false);
    if (host != nullptr)
        host->ListStructureChanged(TLqItemKind::Group);
}

}

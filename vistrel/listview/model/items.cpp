/*
 * Implements the per-item data stores, the list items in their stored, virtual and interfaced
 * forms, each group's item collection and the flat item list that spans all groups. The data
 * helpers hold captions, details and image indexes in arrays that grow on demand, and stream them
 * in a fixed order. Items answer the change protocol: each CanChange asks the model host's events,
 * and each Gaining or Losing step reports to the host and repaints. Virtual and interfaced items
 * hold no data and ask the host or the data object on every access. The flat list turns a global
 * index into a group and a local index by walking the groups in order.
 */
#include "listview/model/items.h"

#include "listview/model/accessible_link.h"
#include "listview/model/data_interfaces.h"
#include "listview/model/groups.h"
#include "listview/model/selection_group.h"
#include "listview/model/sorting.h"
#include "listview/model/stream_io.h"

using namespace fw;

namespace vistrel::listview {

namespace {

const QString kListIndexError = QStringLiteral("List index out of bounds (%d)");

}

// ---- Data helpers ----------------------------------------------------------------------------

int32_t TLqDynamicDataHelper::get(const std::vector<int32_t>& array, int index, int32_t fallback)
{
    // Out-of-range reads, negative ones included, give the caller's fallback instead of failing,
    // so an array that was never written reads as all fallback.
    if (index < 0 || index >= static_cast<int>(array.size()))
        return fallback;
    return array[static_cast<size_t>(index)];
}

// Negative indexes are ignored. A write past the end grows the array and fills the gap with fill.
// For example, on a 2-entry array, put(index 4, v, -1) gives 5 entries: entries 2 and 3 are -1 and
// entry 4 is v.
void TLqDynamicDataHelper::put(std::vector<int32_t>& array, int index, int32_t value, int32_t fill)
{
    if (index < 0)
        return;
    if (index >= static_cast<int>(array.size()))
        array.resize(static_cast<size_t>(index) + 1, fill);
    array[static_cast<size_t>(index)] = value;
}

QString TLqDynamicDataHelper::Caption(int column) const
{
    // A column never written reads as an empty caption.
    if (column < 0 || column >= static_cast<int>(m_captions.size()))
        return QString();
    return m_captions[static_cast<size_t>(column)];
}

void TLqDynamicDataHelper::SetCaption(int column, const QString& value)
{
    if (column < 0)
        return;
    // Grows the list so the column exists; the columns skipped get empty captions.
    if (column >= static_cast<int>(m_captions.size()))
        m_captions.resize(static_cast<size_t>(column) + 1);
    m_captions[static_cast<size_t>(column)] = value;
}

int TLqDynamicDataHelper::ImageIndexOfKind(TLqImageKind kind, int column) const
{
    const std::vector<int32_t>* images = images_of(kind);
    // A kind with no array here reads as -1, the same as an unset image.
    return images != nullptr ? get(*images, column, -1) : -1;
}

void TLqDynamicDataHelper::SetImageIndexOfKind(TLqImageKind kind, int column, int value)
{
    // Only the arrays the helper keeps are written.
    if (const std::vector<int32_t>* images = images_of(kind))
        put(*const_cast<std::vector<int32_t>*>(images), column, value, -1);
}

const std::vector<int32_t>* TLqDynamicDataHelper::images_of(TLqImageKind kind) const
{
    // The base helper keeps normal and overlay indexes only. State images get nullptr here, so for
    // plain helpers they read as -1 and writes to them are dropped.
    switch (kind) {
    case eikNormal:
        return &m_image_indexes;
    case eikOverlay:
        return &m_overlay_indexes;
    case eikState:
        break;
    }
    return nullptr;
}

const std::vector<int32_t>* TLqItemDynamicDataHelper::images_of(TLqImageKind kind) const
{
    // Item helpers add a state-image array and pass the other kinds to the base.
    return kind == eikState ? &m_state_images : TLqDynamicDataHelper::images_of(kind);
}

void TLqDynamicDataHelper::Clear()
{
    // Captions, details, normal and overlay indexes are emptied; item-only arrays are not touched
    // here.
    m_captions.clear();
    m_details.clear();
    m_image_indexes.clear();
    m_overlay_indexes.clear();
}

void TLqDynamicDataHelper::read_array(TStream* S, std::vector<int32_t>& array)
{
    // The array is emptied first, so a zero count leaves it empty rather than keeping old entries.
    array.clear();
    const int32_t count = stream_io::ReadCount(S, 4);
    array.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        array[static_cast<size_t>(i)] = stream_io::ReadInt32(S);
}

void TLqDynamicDataHelper::write_array(TStream* S, const std::vector<int32_t>& array)
{
    // The layout is an int32 count followed by that many int32 values, which read_array reads
    // back.
    stream_io::WriteInt32(S, static_cast<int32_t>(array.size()));
    for (const int32_t value : array)
        stream_io::WriteInt32(S, value);
}

void TLqDynamicDataHelper::SaveToStream(TStream* S, int)
{
    // The stream order is the caption count with each wide string, then the details, normal and
    // overlay arrays. LoadFromStream reads in this same order.
    stream_io::WriteInt32(S, static_cast<int32_t>(m_captions.size()));
    for (const QString& caption : m_captions)
        stream_io::WriteWideString(S, caption);
    write_array(S, m_details);
    write_array(S, m_image_indexes);
    write_array(S, m_overlay_indexes);
}

void TLqDynamicDataHelper::LoadFromStream(TStream* S, int)
{
    m_captions.clear();
    // Every caption takes at least its 4-byte length.
    const int32_t count = stream_io::ReadCount(S, 4);
    m_captions.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        m_captions[static_cast<size_t>(i)] = stream_io::ReadWideString(S);
    read_array(S, m_details);
    read_array(S, m_image_indexes);
    read_array(S, m_overlay_indexes);
}

void TLqItemDynamicDataHelper::SaveToStream(TStream* S, int version)
{
    // The item arrays follow the base fields; LoadFromStream reads them in the same order.
    TLqDynamicDataHelper::SaveToStream(S, version);
    write_array(S, m_group_keys);
    write_array(S, m_state_images);
}

void TLqItemDynamicDataHelper::LoadFromStream(TStream* S, int version)
{
    TLqDynamicDataHelper::LoadFromStream(S, version);
    read_array(S, m_group_keys);
    // State images are read only for stream versions above 2. Older streams leave m_state_images
    // as it was before the load.
    if (version > 2)
        read_array(S, m_state_images);
}

// ---- TLqItem ------------------------------------------------------------------------------------

TLqItem::TLqItem(TLqCollection* collection) : TLqCollectionItem(collection)
{
    // The new item is announced to the host's accessibility support as soon as it is built.
    if (ILqModelHost* host = ModelHost())
        host->AccessibleObjectMade(this);
}

TLqItem::~TLqItem()
{
    // Drops this item's reference on its shared selection group so the group's count stays right.
    ReleaseSelectionGroup();
    m_view.reset();
}

void TLqItem::BeforeDestruction()
{
    // An edit of the item ends while it is whole (OnItemEditEnd sees it as it was).
    if (ILqModelHost* host = ModelHost())
        host->EndEditOf(this);
    // Marking the item as destroying first lets the Losing handlers below skip their repaints,
    // since they check Destroying().
    MarkDestroying();
    if (ILqModelHost* host = ModelHost())
        host->ForgetItem(this);
    // Hiding runs the visibility protocol while the item is still in its group.
    SetVisible(false);
    // Hiding keeps the check where hidden items may stay checked; a freed item may not,
    // or the check manager would go on counting it.
    if (Has(esosChecked))
        TLqCollectionItem::SetChecked(false);
    base_destruction();
    // A layout made before the item went may still list it among the visible ones.
    if (TLqGroup* group = OwnerGroup())
        group->VisibleItems().Remove(this);
}

TLqItems* TLqItem::OwnerItems() const
{
    return static_cast<TLqItems*>(Collection());
}

TLqGroup* TLqItem::OwnerGroup() const
{
    return OwnerItems() != nullptr ? OwnerItems()->OwnerGroup() : nullptr;
}

void TLqItem::Edit(TLqColumn* column)
{
    if (ILqModelHost* host = ModelHost())
        host->BeginEdit(this, column);
}

void TLqItem::SetSelectionGroup(TLqSelectionGroupList* group)
{
    // Setting the same group again returns early, so the count is not raised twice for one holder.
    if (group == m_selection_group)
        return;
    // Each item holds one reference: the old group's is dropped before the new group's is taken.
    ReleaseSelectionGroup();
    m_selection_group = group;
    if (group != nullptr)
        group->IncRef();
}

void TLqItem::ReleaseSelectionGroup()
{
    if (TLqSelectionGroupList* group = std::exchange(m_selection_group, nullptr))
        group->DecRef();
}

uint32_t TLqItem::GetGroupKey(int) const
{
    // Plain items have no group keys: every column reads 0, and SetGroupKey ignores writes.
    return 0;
}

void TLqItem::SetGroupKey(int, uint32_t)
{
}

// ---- The change protocol of an item ------------------------------------------------------

bool TLqItem::CanChangeCheck(bool)
{
    // A disabled item refuses any check change before the host is asked.
    if (!Enabled())
        return false;
    bool allow = true;
    // allow starts true; the host's OnItem...Changing handler may turn it false to veto. With no
    // host every change is allowed.
    if (ILqModelHost* host = ModelHost())
        host->DoItemCheckChanging(this, allow);
    return allow;
}

bool TLqItem::CanChangeEnable(bool)
{
    bool allow = true;
    if (ILqModelHost* host = ModelHost())
        host->DoItemEnableChanging(this, allow);
    return allow;
}

bool TLqItem::CanChangeFocus(bool)
{
    bool allow = true;
    if (ILqModelHost* host = ModelHost())
        host->DoItemFocusChanging(this, allow);
    return allow;
}

bool TLqItem::CanChangeSelection(bool)
{
    bool allow = true;
    if (ILqModelHost* host = ModelHost())
        host->DoItemSelectionChanging(this, allow);
    return allow;
}

bool TLqItem::CanChangeVisibility(bool value)
{
    // An item may not become visible while its group is hidden; hiding is always put to the host.
    if (value && OwnerGroup() != nullptr && !OwnerGroup()->Visible())
        return false;
    bool allow = true;
    if (ILqModelHost* host = ModelHost())
        host->DoItemVisibilityChanging(this, allow);
    return allow;
}

void TLqItem::GainingCheck()
{
    ILqModelHost* host = ModelHost();
    if (host != nullptr) {
        // Keeps the host's running count of checked items in step; LosingCheck takes the same one
        // back.
        host->CountChecks(1);
        host->DoItemCheckChange(this);
    }
    Invalidate(false);
}

void TLqItem::LosingCheck()
{
    ILqModelHost* host = ModelHost();
    if (host != nullptr) {
        host->CountChecks(-1);
        host->DoItemCheckChange(this);
    }
    // A destroyed item is no longer painted, so only the count and event run.
    if (!Destroying())
        Invalidate(false);
}

void TLqItem::GainingEnable()
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemEnableChange(this);
    Invalidate(false);
}

void TLqItem::LosingEnable()
{
    // Only enabled items take part in a selection group.
    ReleaseSelectionGroup();
    if (ILqModelHost* host = ModelHost())
        host->DoItemEnableChange(this);
    if (!Destroying())
        Invalidate(false);
}

void TLqItem::GainingFocus()
{
    ILqModelHost* host = ModelHost();
    if (host == nullptr)
        return;
    host->DoItemFocusChanged(this);
    host->TrackItemFocus(this, true);
    Invalidate(false);
    // With grouped selections, a change in focus can reshape the drawn groups, so they are rebuilt
    // and the whole window is repainted, not just this item.
    if (host->GroupSelections()) {
        host->RebuildSelectionGroups();
        host->InvalidateWindowRect(nullptr, false);
    }
}

void TLqItem::LosingFocus()
{
    ILqModelHost* host = ModelHost();
    if (host == nullptr)
        return;
    host->TrackItemFocus(this, false);
    // Tracking and the event still run for a destroyed item, so the host never keeps a focus
    // pointer to it.
    host->DoItemFocusChanged(this);
    if (Destroying())
        return;
    // The focus rectangle is part of the repainted area.
    set_bit(esosFocused, true);
    Invalidate(false);
    set_bit(esosFocused, false);
    if (host->GroupSelections())
        host->InvalidateWindowRect(nullptr, false);
}

void TLqItem::GainingGhosted()
{
    if (!Destroying())
        Invalidate(false);
}

void TLqItem::LosingGhosted()
{
    if (!Destroying())
        Invalidate(false);
}

void TLqItem::GainingHilight()
{
    Invalidate(true);
}

void TLqItem::LosingHilight()
{
    Invalidate(true);
}

void TLqItem::GainingHotTracking(TPoint mouse_pos)
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemHotTrack(this, ehsEnable, mouse_pos);
    Invalidate(true);
}

void TLqItem::LosingHotTracking()
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemHotTrack(this, ehsDisable, TPoint{0, 0});
    Invalidate(true);
}

void TLqItem::GainingSelection()
{
    ILqModelHost* host = ModelHost();
    if (host == nullptr)
        return;
    // The host's selection list is updated before the event is raised.
    host->TrackItemSelection(this, true);
    host->DoItemSelectionChanged(this);
    if (host->GroupSelections()) {
        host->RebuildSelectionGroups();
        host->InvalidateWindowRect(nullptr, false);
    } else {
        Invalidate(false);
    }
}

void TLqItem::LosingSelection()
{
    ILqModelHost* host = ModelHost();
    if (host == nullptr)
        return;
    host->TrackItemSelection(this, false);
    host->DoItemSelectionChanged(this);
    // The selection is still untracked and reported for an item being freed; only the repaint and
    // selection groups are skipped.
    if (Destroying())
        return;
    if (host->GroupSelections()) {
        host->RebuildSelectionGroups();
        host->InvalidateWindowRect(nullptr, false);
    } else {
        Invalidate(false);
    }
}

void TLqItem::GainingVisibility()
{
    ILqModelHost* host = ModelHost();
    if (host == nullptr)
        return;
    // Showing an item changes the layout, so the groups are laid out again before the host hears
    // of it.
    host->Groups()->Rebuild(false);
    host->DoItemVisibilityChanged(this);
}

void TLqItem::LosingVisibility()
{
    // A hidden item leaves its selection group, as a disabled one does.
    ReleaseSelectionGroup();
    ILqModelHost* host = ModelHost();
    if (host == nullptr)
        return;
    host->Groups()->Rebuild(false);
    host->DoItemVisibilityChanged(this);
}

void TLqItem::Initialize()
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemInitialize(this);
    // The bit is set after OnItemInitialize, so the walks over initialized items count this one
    // only once the handler has run.
    set_bit(esosInitialized, true);
}

void TLqItem::Freeing()
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemFreeing(this);
}

// ---- Data shared by stored and virtual items ------------------------------------------------

TCustomImageList* TLqItem::GetImageList(int, TLqImageSize size)
{
    return GetDefaultImageList(size);
}

void TLqItem::ImageDraw(int column, TCanvas* canvas, const TLqRectArrayObject& rects,
                        TLqAlphaBlender* blender)
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemImageDraw(this, host->ColumnAt(column), canvas, rects, blender);
}

void TLqItem::ImageDrawGetSize(int column, int& width, int& height)
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemImageGetSize(this, host->ColumnAt(column), width, height);
}

void TLqItem::ImageDrawIsCustom(int column, bool& is_custom)
{
    // Defaults to false, so with no host or no handler the standard image drawing is used.
    is_custom = false;
    if (ILqModelHost* host = ModelHost())
        host->DoItemImageDrawIsCustom(this, host->ColumnAt(column), is_custom);
}

void TLqItem::ThumbnailDraw(TCanvas* canvas, const TRect& rect, TLqAlphaBlender* blender,
                            bool& do_default)
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemThumbnailDraw(this, canvas, rect, blender, do_default);
}

void TLqItem::SaveToStream(TStream* S, int version)
{
    // The base data is written first and the host's handler may then append its own.
    // LoadFromStream reads the base and then calls the handler, keeping the same order.
    TLqCollectionItem::SaveToStream(S, version);
    if (ILqModelHost* host = ModelHost())
        host->DoItemSaveToStream(this, S, version);
}

void TLqItem::LoadFromStream(TStream* S, int& version)
{
    TLqCollectionItem::LoadFromStream(S, version);
    if (ILqModelHost* host = ModelHost())
        host->DoItemLoadFromStream(this, S, version);
}

// ---- TLqItemStored -----------------------------------------------------------------------------

TCustomImageList* TLqItemStored::GetStateImageList(int)
{
    // Stored items use the control's state image list for every column.
    return ModelHost() != nullptr ? ModelHost()->ImagesState() : nullptr;
}

uint32_t TLqItemStored::GetGroupKey(int column) const
{
    return DataHelper()->GroupKey(column);
}

void TLqItemStored::SetGroupKey(int column, uint32_t key)
{
    DataHelper()->SetGroupKey(column, key);
}

// ---- TLqItemVirtual ---------------------------------------------------------------------------

QString TLqItemVirtual::GetCaptions(int column) const
{
    // Each access asks the host. With no host or no handler the caption is empty, the image -1,
    // the detail count and details 0, and the group key 0.
    QString caption;
    if (ILqModelHost* host = ModelHost())
        host->DoItemGetCaption(const_cast<TLqItemVirtual*>(this), column, caption);
    return caption;
}

void TLqItemVirtual::SetCaptions(int column, const QString& value)
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemSetCaption(this, column, value);
    // The host keeps the data, so the item repaints after each write it sends.
    Invalidate(false);
}

int TLqItemVirtual::image_index(int column, TLqImageKind kind) const
{
    int index = -1;
    if (ILqModelHost* host = ModelHost())
        host->DoItemGetImageIndex(const_cast<TLqItemVirtual*>(this), column, kind, index);
    return index;
}

void TLqItemVirtual::set_image_index(int column, TLqImageKind kind, int value)
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemSetImageIndex(this, column, kind, value);
    Invalidate(false);
}

TCustomImageList* TLqItemVirtual::GetImageList(int column, TLqImageSize size)
{
    TCustomImageList* list = nullptr;
    if (ILqModelHost* host = ModelHost())
        host->DoItemGetImageList(this, column, list);
    // A handler that gives no list falls back to the item's default list for that size.
    return list != nullptr ? list : GetDefaultImageList(size);
}

TCustomImageList* TLqItemVirtual::GetStateImageList(int column)
{
    TCustomImageList* list = nullptr;
    ILqModelHost* host = ModelHost();
    if (host == nullptr)
        return nullptr;
    host->DoItemGetStateImageList(this, column, list);
    // Without a handler's list the control's state images are used, the same as for stored items.
    return list != nullptr ? list : host->ImagesState();
}

int TLqItemVirtual::DetailCount() const
{
    int count = 0;
    if (ILqModelHost* host = ModelHost())
        host->DoItemGetTileDetailCount(const_cast<TLqItemVirtual*>(this), count);
    return count;
}

void TLqItemVirtual::SetDetailCount(int value)
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemSetTileDetailCount(this, value);
    Invalidate(false);
}

int TLqItemVirtual::GetDetails(int line) const
{
    int detail = 0;
    if (ILqModelHost* host = ModelHost())
        host->DoItemGetTileDetail(const_cast<TLqItemVirtual*>(this), line, detail);
    return detail;
}

void TLqItemVirtual::SetDetails(int line, int value)
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemSetTileDetail(this, line, value);
    Invalidate(false);
}

uint32_t TLqItemVirtual::GetGroupKey(int column) const
{
    uint32_t key = 0;
    if (ILqModelHost* host = ModelHost())
        host->DoItemGetGroupKey(const_cast<TLqItemVirtual*>(this), column, key);
    return key;
}

void TLqItemVirtual::SetGroupKey(int column, uint32_t key)
{
    if (ILqModelHost* host = ModelHost())
        host->DoItemSetGroupKey(this, column, key);
}

// ---- TLqItemInterfaced ---------------------------------------------------------------------

TObject* TLqItemInterfaced::ExtractObject() const
{
    // Each accessor asks whether the data object has the matching interface; without it the
    // accessor gives a fixed default.
    if (auto object = Supports<ILqDataObject>(DataInf().get()))
        return object->GetObject();
    return nullptr;
}

bool TLqItemInterfaced::Checked() const
{
    // Only column 0's check is read or written.
    if (auto checks = Supports<ILqDataChecks>(DataInf().get()))
        return checks->GetChecked(0);
    return false;
}

void TLqItemInterfaced::SetChecked(bool value)
{
    // The data object keeps the check; no state bit, no events.
    if (auto checks = Supports<ILqDataChecks>(DataInf().get())) {
        checks->SetChecked(0, value);
        Invalidate(false);
    }
}

void TLqItemInterfaced::set_image_index(int column, TLqImageKind kind, int value)
{
    // Image writes go through write_image_index to the data object.
    write_image_index(column, kind, value);
}

TCustomImageList* TLqItemInterfaced::GetStateImageList(int column)
{
    TCustomImageList* list = nullptr;
    if (auto lists = Supports<ILqDataStateImageList>(DataInf().get()))
        list = lists->GetStateImageList(column);
    if (list == nullptr && ModelHost() != nullptr)
        list = ModelHost()->ImagesState();
    return list;
}

int TLqItemInterfaced::DetailCount() const
{
    if (auto details = Supports<ILqDataDetails>(DataInf().get()))
        return details->GetDetailCount();
    // Without the details interface an item reports one detail line.
    return 1;
}

uint32_t TLqItemInterfaced::GetGroupKey(int column) const
{
    if (auto keys = Supports<ILqDataGroupKey>(DataInf().get()))
        return keys->GetGroupKey(column);
    return 0;
}

void TLqItemInterfaced::SetGroupKey(int column, uint32_t key)
{
    // Writes need their own write interface; a data object that only reads keys drops them.
    if (auto keys = Supports<ILqDataGroupKeyWrite>(DataInf().get()))
        keys->SetGroupKey(column, key);
}

void TLqItemInterfaced::ThumbnailDraw(TCanvas* canvas, const TRect& rect, TLqAlphaBlender* blender,
                                      bool& do_default)
{
    if (auto thumbnail = Supports<ILqDataThumbnail>(DataInf().get()))
        thumbnail->ThumbnailDraw(canvas, rect, blender, do_default);
}

// ---- TLqItems ----------------------------------------------------------------------------------

TLqItems::TLqItems(TCustomLqListview* owner, TLqGroup* owner_group)
    : TLqTypedCollection(owner), m_owner_group(owner_group)
{
}

TLqItems::~TLqItems()
{
    // Frees every item, with notifications, as the group's item list goes.
    Clear(true);
}

void TLqItems::Delete(int index)
{
    // An out-of-range index goes to TList::Error with the index.
    if (index < 0 || index >= Count())
        TList::Error(kListIndexError, index);
    TLqItem* item = Items(index);
    ILqModelHost* host = ModelHost();
    TLqItem* next_focus = nullptr;
    // The next focus is chosen while the item is still in the walk order: the next visible item,
    // or failing that the previous one. This step is skipped while the host is destroying.
    if (host != nullptr && !host->Destroying() && item->Focused()) {
        next_focus = host->Groups()->NextVisibleItem(item);
        if (next_focus == nullptr)
            next_focus = host->Groups()->PrevVisibleItem(item);
    }
    TLqCollection::Delete(index);
    // Focus moves only after the deletion, so the removed item loses it first.
    if (next_focus != nullptr)
        next_focus->SetFocused(true);
}

void TLqItems::Clear(bool free_items)
{
    const auto clear = [&] {
        // Every item is about to go: a layout's list of the visible ones goes first, so
        // that no item searches it for itself as it is freed (that made clearing
        // quadratic).
        if (free_items && OwnerGroup() != nullptr)
            OwnerGroup()->VisibleItems().Clear();
        TLqCollection::Clear(free_items);
    };
    // All the items' selection losses run inside one nested selection batch; without a host the
    // clear runs directly.
    if (ILqModelHost* host = ModelHost())
        host->InSelectionBatch(TLqSelectionBatchOrder::Nested, clear);
    else
        clear();
}

void TLqItems::DoStructureChange()
{
    ILqModelHost* host = ModelHost();
    if (host == nullptr)
        return;
    // Any change to the items resets the incremental search, lays out again, re-sorts when
    // AutoSort is on, and then tells the host that the item structure changed.
    host->ResetIncrementalSearch();
    host->Groups()->Rebuild(false);
    if (host->Sort()->AutoSort())
        host->Sort()->SortAll(false);
    host->ListStructureChanged(TLqItemKind::Item);
}

namespace {

// The groups of the control, whose items the global list makes one.
TLqGroups* groups_of(TCustomLqListview* owner)
{
    return LqModelHost(owner)->Groups();
}

}

// ---- TLqGlobalItems ----------------------------------------------------------------------------

int TLqGlobalItems::Count() const
{
    // The flat count is the sum of every group's items, hidden and collapsed groups included.
    TLqGroups* groups = groups_of(m_owner);
    int count = 0;
    for (int i = 0; i < groups->Count(); ++i)
        count += groups->Groups(i)->ItemCount();
    return count;
}

TLqItem* TLqGlobalItems::FindItem(int index) const
{
    if (index < 0)
        TList::Error(kListIndexError, index);
    TLqGroups* groups = groups_of(m_owner);
    for (int i = 0; i < groups->Count(); ++i) {
        TLqGroup* group = groups->Groups(i);
        if (index < group->ItemCount())
            return group->Item(index);
        index -= group->ItemCount();
    }
    return nullptr;
}

TLqItem* TLqGlobalItems::Items(int index) const
{
    TLqItem* item = FindItem(index);
    // Unlike FindItem, an index past the end is an error here.
    if (item == nullptr)
        TList::Error(kListIndexError, index);
    return item;
}

int TLqGlobalItems::IndexOf(const TLqItem* item) const
{
    if (item == nullptr)
        return -1;
    // The global index is the item's index in its group plus the counts of every group before it.
    // With groups of 3 and 5 items, item 2 of the second group gives 3 + 2 = 5. An item whose
    // group is not in this collection gives -1.
    int index = item->Index();
    TLqGroups* groups = groups_of(m_owner);
    for (int i = 0; i < groups->Count(); ++i) {
        TLqGroup* group = groups->Groups(i);
        if (group == item->OwnerGroup())
            return index;
        index += group->ItemCount();
    }
    return -1;
}

void TLqGlobalItems::EnsureGroup()
{
    // The flat list needs a group to hold items, so one is made when there is none.
    if (groups_of(m_owner)->Count() == 0)
        groups_of(m_owner)->Add(nullptr)->SetCaption(QStringLiteral("Default Group"));
}

TLqItem* TLqGlobalItems::Add(TObject* data)
{
    EnsureGroup();
    // Items added through the flat list always go to the last group.
    return groups_of(m_owner)->LastGroup()->Items()->Add(data);
}

TLqItem* TLqGlobalItems::AddVirtual(TObject* data)
{
    EnsureGroup();
    return groups_of(m_owner)->LastGroup()->Items()->AddVirtual(data);
}

TLqItem* TLqGlobalItems::AddCustom(TLqCollectionItemClass custom_item, TObject* data)
{
    EnsureGroup();
    return groups_of(m_owner)->LastGroup()->Items()->AddCustom(custom_item, data);
}

TLqItem* TLqGlobalItems::AddInterfaced(const TInterfacePtr<IUnknown>& data_inf, TObject* data)
{
    EnsureGroup();
    return groups_of(m_owner)->LastGroup()->Items()->AddInterfaced(data_inf, data);
}

TLqItem* TLqGlobalItems::Insert(int index, TObject* data)
{
    // Inserts before the item now at the global index, inside that item's group. An index at or
    // past the end appends to the last group instead.
    TLqItem* at = FindItem(index);
    if (at == nullptr)
        return Add(data);
    return at->OwnerItems()->Insert(at->Index(), data);
}

TLqItem* TLqGlobalItems::InsertVirtual(int index, TObject* data)
{
    TLqItem* at = FindItem(index);
    if (at == nullptr)
        return AddVirtual(data);
    return at->OwnerItems()->InsertVirtual(at->Index(), data);
}

TLqItem* TLqGlobalItems::InsertCustom(int index, TLqCollectionItemClass custom_item, TObject* data)
{
    TLqItem* at = FindItem(index);
    if (at == nullptr)
        return AddCustom(custom_item, data);
    return at->OwnerItems()->InsertCustom(at->Index(), custom_item, data);
}

TLqItem* TLqGlobalItems::InsertInterfaced(int index, const TInterfacePtr<IUnknown>& data_inf,
                                          TObject* data)
{
    TLqItem* at = FindItem(index);
    if (at == nullptr)
        return AddInterfaced(data_inf, data);
    return at->OwnerItems()->InsertInterfaced(at->Index(), data_inf, data);
}

void TLqGlobalItems::Clear()
{
    // Clearing the flat list clears every group, and the groups themselves go with their items.
    groups_of(m_owner)->Clear(true);
}

void TLqGlobalItems::Delete(int index, bool)
{
    TLqItem* item = Items(index);
    // The global index is turned into the owning group's list and the local index.
    item->OwnerItems()->Delete(item->Index());
}

void TLqGlobalItems::Exchange(int index1, int index2)
{
    TLqItem* item1 = Items(index1);
    TLqItem* item2 = Items(index2);
    if (item1->OwnerGroup() != item2->OwnerGroup())
        throw EListError(
            QStringLiteral("exchange of items between different groups is not yet supported"));
    item1->OwnerItems()->Exchange(item1->Index(), item2->Index());
}

void TLqGlobalItems::SetReIndexDisable(bool value)
{
    // A group is made first so that the setting reaches a collection that holds items.
    EnsureGroup();
    groups_of(m_owner)->SetReIndexDisable(value);
}

}

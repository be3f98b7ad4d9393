// What the model asks of the control that owns it: the dispatchers of its events
// (model_events.h), the state of its updates, the managers that keep objects, its images,
// the header and repainting. The control implements it, so that the model needs none of
// the control's headers; the types of the other layers are only named. What the model asks
// of the layout and painting goes through presentation.h.
#ifndef VISTREL_LISTVIEW_MODEL_MODEL_HOST_H
#define VISTREL_LISTVIEW_MODEL_MODEL_HOST_H

#include "listview/model/layer_link.h"
#include "listview/model/lq_types.h"
#include "listview/model/model_events.h"

#include <cstdint>
#include <functional>

namespace fw {
class TCustomImageList;
}

namespace vistrel::listview {

class TLqCollectionItem;
class TLqSortManager;
class TLqStreamLoad;
enum class TLqItemKind;

// The order in which a selection batch opens and closes its change batch and its
// group-selection update (see SelectionBatch).
enum class TLqSelectionBatchOrder {
    Nested,
    GroupUpdateFirst,
    ChangesFirst
};

class ILqModelHost : public ILqModelEvents {
public:
    // The control as its users know it: what the model hands on to its events.
    virtual TCustomLqListview* HostListview() = 0;
    virtual TLqGroups* Groups() const = 0;
    // Whether the groups hold their members' indices for a fill; each collection then
    // leaves its own as they are too.
    virtual bool GroupsHoldIndices() const = 0;
    // The column the selection has focused; asking makes sure there is one.
    virtual TLqColumn* HostFocusedColumn() const = 0;
    virtual void SetShowGroupMargins(bool value) = 0;
    // Holding and releasing the control's updates; the last release brings the window
    // up to date.
    virtual void HoldUpdates() = 0;
    virtual void ReleaseUpdates(bool invalidate) = 0;
    // When the control has its window, scrolls it back to the origin.
    virtual void ScrollToOrigin() = 0;
    // Repaints what shows of a rectangle of the view, unless updates are held.
    virtual void InvalidateViewRect(const fw::TRect& view_rect, bool immediate_update) = 0;
    // Tells assistive technology that an object's state changed (when there is a window).
    virtual void NotifyObjectStateChange() = 0;
    // An object that goes is forgotten by the hot tracking and the check-box press.
    virtual void HostForgetObject(TLqCollectionItem* object) = 0;
    // A new group, item or column gets its accessible manager when the control has its
    // tree.
    virtual void AccessibleObjectMade(TLqGroup* group) = 0;
    virtual void AccessibleObjectMade(TLqItem* item) = 0;
    virtual void AccessibleObjectMade(TLqColumn* column) = 0;
    virtual fw::TCustomImageList* ImagesSmall() const = 0;
    virtual fw::TCustomImageList* ImagesLarge() const = 0;
    virtual fw::TCustomImageList* ImagesExLarge() const = 0;
    virtual bool AllowHiddenCheckedItems() const = 0;
    // The read under way of the control's saved state, if any.
    virtual TLqStreamLoad* StreamLoad() const = 0;
    virtual void SetStreamLoad(TLqStreamLoad* load) = 0;
    // Whether sorting must ask the control to compare: a handler is set, or a class
    // derived from the control may compare in its own dispatcher.
    virtual bool AsksGroupCompare() const = 0;
    virtual bool AsksItemCompare() const = 0;

    virtual void DoAutoGroupGetKey(TLqItem* item, int column_index, TLqGroups* groups,
                                   uint32_t& key) = 0;
    virtual void DoAutoSortGroupCreate(TLqItem* item, int column_index, TLqGroups* groups,
                                       TLqGroup*& group, bool& do_default_action) = 0;
    virtual int DoGroupCompare(TLqColumn* column, TLqGroup* group1, TLqGroup* group2) = 0;
    virtual int DoItemCompare(TLqColumn* column, TLqGroup* group, TLqItem* item1,
                              TLqItem* item2) = 0;
    virtual void DoSortBegin() = 0;
    virtual void DoSortEnd() = 0;

    // ---- The control's view
    virtual TLqListStyle View() const = 0;
    // Whether the view's groups run downwards (every style but list and film strip).
    virtual bool IsVertView() const = 0;
    // The header band's rectangle in view coordinates.
    virtual fw::TRect HeaderViewRect() const = 0;

    // Whether the item may be edited (OnItemEditBegin): the walks over editable items ask.
    virtual void DoItemEditBegin(TLqItem* item, int& column, bool& allow) = 0;

    // ---- The control's state
    // Being destroyed: its lists are freed with their notifications.
    virtual bool Destroying() const = 0;
    virtual bool HasWindow() const = 0;
    // Reading its properties from a form: layout waits for the end.
    virtual bool IsLoading() const = 0;
    // Updates are held (BeginUpdate): repaints and layout wait for the last release.
    virtual bool UpdatesHeld() const = 0;
    // Items, groups or columns were added, removed or moved: the control raises the
    // structure event of their kind now, or at the end of the update that holds it.
    virtual void ListStructureChanged(TLqItemKind kind) = 0;
    virtual TLqSortManager* Sort() const = 0;

    // ---- Managers that keep objects: each lets go of an object that goes
    // Ends an edit of the object while it is still whole.
    virtual void EndEditOf(TLqItem* item) = 0;
    virtual void EndEditOf(TLqColumn* column) = 0;
    // Drags, the selection's anchor and focus and the incremental search.
    virtual void ForgetItem(TLqItem* item) = 0;
    // The selection's focused group and drags.
    virtual void ForgetGroup(TLqGroup* group) = 0;
    // The selection's focused column and a pending press on its check box.
    virtual void ForgetColumn(TLqColumn* column) = 0;

    // ---- Selection, focus, checks, editing and search
    // The selection manager follows an item's selection and focus.
    virtual void TrackItemSelection(TLqItem* item, bool selected) = 0;
    virtual void TrackItemFocus(TLqItem* item, bool focused) = 0;
    virtual void FocusColumn(TLqColumn* column) = 0;
    // Selected items next to each other share one selection shape, kept in groups that
    // follow the selection.
    virtual bool GroupSelections() const = 0;
    virtual void RebuildSelectionGroups() = 0;
    // Runs work inside one batch of the selection's changes, so that a bulk change ends
    // in at most one OnItemSelectionsChanged and one rebuild of the selection groups.
    virtual void InSelectionBatch(TLqSelectionBatchOrder order,
                                  const std::function<void()>& work) = 0;
    // The count of checked items changes by delta.
    virtual void CountChecks(int delta) = 0;
    virtual void BeginEdit(TLqItem* item, TLqColumn* column) = 0;
    virtual void ResetIncrementalSearch() = 0;
    // A drag of items or of a selection rectangle is under way.
    virtual bool DragsUnderWay() const = 0;

    // ---- Images, paint information, the header and repainting (the views ask the rest
    // through ILqPaintHost)
    virtual fw::TCustomImageList* ImagesGroup() const = 0;
    virtual fw::TCustomImageList* ImagesState() const = 0;
    virtual TLqPaintInfoColumn* GetPaintInfoColumn() const = 0;
    // The header's column of an index, nullptr outside its columns.
    virtual TLqColumn* ColumnAt(int index) const = 0;
    virtual void RebuildHeader(bool force) = 0;
    // The window's client area, in window coordinates.
    virtual fw::TRect WindowClientRect() const = 0;
    // Repaints a rectangle of the window (nullptr: all of it).
    virtual void InvalidateWindowRect(const fw::TRect* window_rect, bool immediate_update) = 0;
};

// The host of a control, the control itself (nullptr for none), through the
// conversion the control hands over (layer_link.h).
inline ILqModelHost* LqModelHost(TCustomLqListview* listview)
{
    return TLqConversion<ILqModelHost, TCustomLqListview>::Of(listview);
}

// Holds the host's updates for the scope (nullptr: nothing), also when the work inside
// raises. The release may raise in turn: the destructor lets that through rather than
// terminate.
class HostUpdateLock {
public:
    explicit HostUpdateLock(ILqModelHost* host) : m_host(host)
    {
        if (m_host != nullptr)
            m_host->HoldUpdates();
    }
    ~HostUpdateLock() noexcept(false)
    {
        if (m_host != nullptr)
            m_host->ReleaseUpdates(true);
    }
    HostUpdateLock(const HostUpdateLock&) = delete;
    HostUpdateLock& operator=(const HostUpdateLock&) = delete;

private:
    ILqModelHost* m_host;
};

}

#endif

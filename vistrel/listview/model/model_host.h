// What the model asks of the control that owns it. The control implements it, so that
// the model needs none of the control's headers; light on purpose, since the control's
// own header includes it.
#ifndef VISTREL_LISTVIEW_MODEL_MODEL_HOST_H
#define VISTREL_LISTVIEW_MODEL_MODEL_HOST_H

#include "listview/model/lq_types.h"

#include <cstdint>

namespace fw {
class TCustomImageList;
}

namespace vistrel::listview {

class TLqCollectionItem;
class TLqStreamLoad;

class ILqModelHost {
public:
    virtual ~ILqModelHost() = default;
    // The control as its users know it: what the model hands on to its events.
    virtual TCustomLqListview* HostListview() = 0;
    virtual TLqGroups* Groups() const = 0;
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
};

// The host of a control, the control itself (nullptr for none); defined with the control,
// where the conversion is known.
ILqModelHost* LqModelHost(TCustomLqListview* listview);

// Holds the host's updates for the scope, also when the work inside raises. The release
// may raise in turn: the destructor lets that through rather than terminate.
class HostUpdateLock {
public:
    explicit HostUpdateLock(ILqModelHost* host) : m_host(host) { m_host->HoldUpdates(); }
    ~HostUpdateLock() noexcept(false) { m_host->ReleaseUpdates(true); }
    HostUpdateLock(const HostUpdateLock&) = delete;
    HostUpdateLock& operator=(const HostUpdateLock&) = delete;

private:
    ILqModelHost* m_host;
};

}

#endif

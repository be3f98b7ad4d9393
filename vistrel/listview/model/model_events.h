// The dispatchers of the events that the model's items, groups and columns raise: the
// control's own, overridable in a class derived from it, declared here so that the
// model raises them without the control's header. Each raises the event of its name
// without Do (OnItemCheckChanging for DoItemCheckChanging).
#ifndef VISTREL_LISTVIEW_MODEL_MODEL_EVENTS_H
#define VISTREL_LISTVIEW_MODEL_MODEL_EVENTS_H

#include "listview/model/events.h"
#include "listview/model/lq_types.h"

#include <QtCore/QString>

#include <cstdint>

namespace vistrel::listview {

// Pure interface: every member is abstract, so an implementer overrides all of them. Dispatchers
// come in three shapes: notifications with only the subject, Changing ones whose bool& allow
// carries the answer back, and Get ones whose value parameter is read again once the handler
// returns.
class ILqModelEvents {
public:
    // Virtual so that deleting through an ILqModelEvents pointer runs the implementer's
    // destructor.
    virtual ~ILqModelEvents() = default;

    // Items
    virtual void DoItemCheckChange(TLqItem* item) = 0;
    // allow comes in with the caller's value and goes back with the handler's; each Changing
    // dispatcher here pairs with a Change or Changed one of the same subject, named for the moment
    // after it.
    virtual void DoItemCheckChanging(TLqItem* item, bool& allow) = 0;
    // view holds a view class for the style and is read back, so a handler can put another class
    // in its place.
    virtual void DoItemCustomView(TLqItem* item, TLqListStyle style, TLqViewItemClass& view) = 0;
    virtual void DoItemEnableChange(TLqItem* item) = 0;
    virtual void DoItemEnableChanging(TLqItem* item, bool& allow) = 0;
    virtual void DoItemFocusChanged(TLqItem* item) = 0;
    virtual void DoItemFocusChanging(TLqItem* item, bool& allow) = 0;
    virtual void DoItemFreeing(TLqItem* item) = 0;
    // With the Set dispatchers below, these are what virtual items (TLqItemVirtual) ask at every
    // access; the column comes in, and the caption goes out through the reference.
    virtual void DoItemGetCaption(TLqItem* item, int column, QString& caption) = 0;
    virtual void DoItemGetGroupKey(TLqItem* item, int column, uint32_t& key) = 0;
    // kind picks the normal, overlay or state image (TLqImageKind); image_index is read back after
    // the call.
    virtual void DoItemGetImageIndex(TLqItem* item, int column, TLqImageKind kind,
                                     int& image_index) = 0;
    virtual void DoItemGetImageList(TLqItem* item, int column, fw::TCustomImageList*& list) = 0;
    // State images come from their own list, apart from DoItemGetImageList's.
    virtual void DoItemGetStateImageList(TLqItem* item, int column,
                                         fw::TCustomImageList*& list) = 0;
    virtual void DoItemGetTileDetail(TLqItem* item, int line, int& detail) = 0;
    // count comes back as the item's number of tile detail lines.
    virtual void DoItemGetTileDetailCount(TLqItem* item, int& count) = 0;
    // state tells whether hot tracking begins (ehsEnable) or ends (ehsDisable) at pos.
    virtual void DoItemHotTrack(TLqItem* item, TLqHotTrackState state, const fw::TPoint& pos) = 0;
    virtual void DoItemImageDraw(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                                 const TLqRectArrayObject& rects, TLqAlphaBlender* blender) = 0;
    // is_custom comes back set by the handler; it shares the column argument with DoItemImageDraw
    // and DoItemImageGetSize.
    virtual void DoItemImageDrawIsCustom(TLqItem* item, TLqColumn* column, bool& is_custom) = 0;
    virtual void DoItemImageGetSize(TLqItem* item, TLqColumn* column, int& width, int& height) = 0;
    virtual void DoItemInitialize(TLqItem* item) = 0;
    // version is passed by value, so unlike TLqItem::LoadFromStream's int& the handler cannot
    // change it.
    virtual void DoItemLoadFromStream(TLqItem* item, fw::TStream* S, int version) = 0;
    virtual void DoItemSaveToStream(TLqItem* item, fw::TStream* S, int version) = 0;
    virtual void DoItemSelectionChanged(TLqItem* item) = 0;
    virtual void DoItemSelectionChanging(TLqItem* item, bool& allow) = 0;
    virtual void DoItemSetCaption(TLqItem* item, int column, const QString& caption) = 0;
    virtual void DoItemSetGroupKey(TLqItem* item, int column, uint32_t key) = 0;
    virtual void DoItemSetImageIndex(TLqItem* item, int column, TLqImageKind kind,
                                     int image_index) = 0;
    virtual void DoItemSetTileDetail(TLqItem* item, int line, int detail) = 0;
    virtual void DoItemSetTileDetailCount(TLqItem* item, int count) = 0;
    // do_default goes in and out, so the caller learns whether the handler left the default
    // thumbnail drawing to it.
    virtual void DoItemThumbnailDraw(TLqItem* item, fw::TCanvas* canvas, const fw::TRect& rect,
                                     TLqAlphaBlender* blender, bool& do_default) = 0;
    virtual void DoItemVisibilityChanged(TLqItem* item) = 0;
    virtual void DoItemVisibilityChanging(TLqItem* item, bool& allow) = 0;
    // Groups
    virtual void DoCustomGrid(TLqGroup* group, TLqListStyle style, TLqGridGroupClass& grid) = 0;
    virtual void DoGroupCollapse(TLqGroup* group) = 0;
    virtual void DoGroupCustomView(TLqGroup* group, TLqListStyle style,
                                   TLqViewGroupClass& view) = 0;
    virtual void DoGroupExpand(TLqGroup* group) = 0;
    virtual void DoGroupFreeing(TLqGroup* group) = 0;
    // Group captions take no column, unlike item captions; the caption is read back after the
    // call.
    virtual void DoGroupGetCaption(TLqGroup* group, QString& caption) = 0;
    virtual void DoGroupGetDetail(TLqGroup* group, int line, int& detail) = 0;
    virtual void DoGroupGetDetailCount(TLqGroup* group, int& count) = 0;
    // As DoItemGetImageIndex, without a column.
    virtual void DoGroupGetImageIndex(TLqGroup* group, TLqImageKind kind, int& image_index) = 0;
    virtual void DoGroupGetImageList(TLqGroup* group, fw::TCustomImageList*& list) = 0;
    virtual void DoGroupHotTrack(TLqGroup* group, TLqHotTrackState state,
                                 const fw::TPoint& pos) = 0;
    virtual void DoGroupImageDraw(TLqGroup* group, fw::TCanvas* canvas,
                                  const TLqRectArrayObject& rects, TLqAlphaBlender* blender) = 0;
    virtual void DoGroupImageDrawIsCustom(TLqGroup* group, bool& is_custom) = 0;
    virtual void DoGroupImageGetSize(TLqGroup* group, int& width, int& height) = 0;
    virtual void DoGroupInitialize(TLqGroup* group) = 0;
    virtual void DoGroupLoadFromStream(TLqGroup* group, fw::TStream* S, int version) = 0;
    virtual void DoGroupSaveToStream(TLqGroup* group, fw::TStream* S, int version) = 0;
    virtual void DoGroupSelectionChanged(TLqGroup* group) = 0;
    virtual void DoGroupSelectionChanging(TLqGroup* group, bool& allow) = 0;
    virtual void DoGroupSetCaption(TLqGroup* group, const QString& caption) = 0;
    virtual void DoGroupSetDetail(TLqGroup* group, int line, int detail) = 0;
    virtual void DoGroupSetDetailCount(TLqGroup* group, int count) = 0;
    virtual void DoGroupSetImageIndex(TLqGroup* group, TLqImageKind kind, int image_index) = 0;
    virtual void DoGroupVisibilityChanged(TLqGroup* group) = 0;
    virtual void DoGroupVisibilityChanging(TLqGroup* group, bool& allow) = 0;
    // Columns
    virtual void DoColumnCheckChanged(TLqColumn* column) = 0;
    virtual void DoColumnCheckChanging(TLqColumn* column, bool& allow) = 0;
    virtual void DoColumnCustomView(TLqColumn* column, TLqViewColumnClass& view) = 0;
    virtual void DoColumnEnableChanged(TLqColumn* column) = 0;
    virtual void DoColumnEnableChanging(TLqColumn* column, bool& allow) = 0;
    virtual void DoColumnFocusChanged(TLqColumn* column) = 0;
    virtual void DoColumnFocusChanging(TLqColumn* column, bool& allow) = 0;
    virtual void DoColumnFreeing(TLqColumn* column) = 0;
    // line selects which caption line of the column is asked; DoColumnSetCaption takes none.
    virtual void DoColumnGetCaption(TLqColumn* column, int line, QString& caption) = 0;
    virtual void DoColumnGetDetail(TLqColumn* column, int line, int& detail) = 0;
    // count comes back as the number of detail lines of the column.
    virtual void DoColumnGetDetailCount(TLqColumn* column, int& count) = 0;
    virtual void DoColumnGetImageIndex(TLqColumn* column, TLqImageKind kind, int& image_index) = 0;
    virtual void DoColumnGetImageList(TLqColumn* column, fw::TCustomImageList*& list) = 0;
    virtual void DoColumnImageDraw(TLqColumn* column, fw::TCanvas* canvas,
                                   const TLqRectArrayObject& rects, TLqAlphaBlender* blender) = 0;
    virtual void DoColumnImageDrawIsCustom(TLqColumn* column, bool& is_custom) = 0;
    virtual void DoColumnImageGetSize(TLqColumn* column, int& width, int& height) = 0;
    virtual void DoColumnInitialize(TLqColumn* column) = 0;
    virtual void DoColumnLoadFromStream(TLqColumn* column, fw::TStream* S, int version) = 0;
    virtual void DoColumnSaveToStream(TLqColumn* column, fw::TStream* S, int version) = 0;
    virtual void DoColumnSelectionChanged(TLqColumn* column) = 0;
    virtual void DoColumnSelectionChanging(TLqColumn* column, bool& allow) = 0;
    virtual void DoColumnSetCaption(TLqColumn* column, const QString& caption) = 0;
    virtual void DoColumnSetDetail(TLqColumn* column, int line, int detail) = 0;
    // The column's image index of a kind is set; there is no column argument, the column is the
    // subject.
    virtual void DoColumnSetImageIndex(TLqColumn* column, TLqImageKind kind, int image_index) = 0;
    virtual void DoColumnVisibilityChanged(TLqColumn* column) = 0;
    // allow carries the handler's answer back, as for items and groups.
    virtual void DoColumnVisibilityChanging(TLqColumn* column, bool& allow) = 0;
};

}

#endif

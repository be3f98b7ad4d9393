// What the model's items, groups and columns ask of the layers above it: the layout
// (their grids, cell sizes and the scroll area) through ILqModelLayout, and painting
// (their views and paint information, and what is measured, painted and hit through
// them) through ILqModelPainting. The layout and painting implement them, and the
// control hands the model their objects when it is made (layer_link.h), so that the
// model neither includes nor links a layer above it. The members of the model that ask
// them are defined in the model, calling through these.
#ifndef VISTREL_LISTVIEW_MODEL_PRESENTATION_H
#define VISTREL_LISTVIEW_MODEL_PRESENTATION_H

#include "listview/model/columns.h"
#include "listview/model/layer_link.h"
#include "listview/model/lq_types.h"

#include <optional>

namespace vistrel::listview {

class ILqModelLayout {
public:
    virtual ~ILqModelLayout() = default;
    virtual void FreeGrid(TLqGridGroup* grid) = 0;
    virtual TLqGridGroupClass DefaultGridClass(TLqListStyle style) = 0;
    // The group's grid of the class wanted: the one it keeps when of that class, else a
    // new one put in its place.
    virtual TLqGridGroup* GroupGrid(TLqGroup* group, TLqGridGroupClass wanted,
                                    TLqViewPtr<TLqGridGroup>& grid) = 0;
    virtual void RebuildGrid(TLqGridGroup* grid, TLqGroup* prev_group,
                             int& next_visible_item_index) = 0;
    virtual int CellWidth(TLqGridGroup* grid) = 0;
    virtual int CellHeight(TLqGridGroup* grid) = 0;
    virtual void SetCellWidth(TLqGridGroup* grid, int value) = 0;
    virtual void SetCellHeight(TLqGridGroup* grid, int value) = 0;
    // The first item whose cell meets the rectangle, read off the grid's cells or rows
    // while the grid is of the view style given; nothing when the cells cannot tell.
    virtual std::optional<TLqItem*> FirstItemInRectByCells(TLqGridGroup* grid, TLqListStyle style,
                                                           const fw::TRect& viewport_rect) = 0;
    virtual TLqItem* AdjacentItem(TLqGridGroup* grid, TLqItem* item,
                                  TLqAdjacentCellDir direction) = 0;
    // The control's whole view, which its scroll bars cover.
    virtual fw::TRect ViewRect(TCustomLqListview* listview) = 0;
    virtual void SetViewRect(TCustomLqListview* listview, const fw::TRect& view_rect) = 0;
};

class ILqModelPainting {
public:
    virtual ~ILqModelPainting() = default;
    virtual void FreeView(TLqViewItem* view) = 0;
    virtual void FreeView(TLqViewGroup* view) = 0;
    virtual void FreeView(TLqViewColumn* view) = 0;
    virtual void FreePaintInfo(TLqPaintInfoBasic* info) = 0;

    // ---- Items
    virtual TLqPaintInfoItem* ItemPaintInfo(TLqPaintInfoBasic* info) = 0;
    virtual TLqPaintInfoBasic* DefaultItemPaintInfo(TCustomLqListview* listview) = 0;
    virtual TLqViewItemClass DefaultItemViewClass(TCustomLqListview* listview) = 0;
    // The item's view of the class wanted: the one it keeps when of that class, else a
    // new one put in its place.
    virtual TLqViewItem* ItemView(TLqItem* item, TLqViewItemClass wanted,
                                  TLqViewPtr<TLqViewItem>& view) = 0;
    virtual int ItemColumnPos(const TLqItem* item) = 0;
    virtual int ItemRowPos(const TLqItem* item) = 0;
    virtual void ItemRectArray(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                               TLqRectArrayObject& rects) = 0;
    virtual void PaintItem(TLqItem* item, fw::TCanvas* canvas, const fw::TRect& viewport_clip_rect,
                           TLqColumn* column, bool force_selection_rect_draw) = 0;
    virtual bool ItemHitTestAt(TLqItem* item, fw::TPoint viewport_point,
                               TLqItemHitTestInfoSet& hit_info) = 0;
    virtual void InvalidateItem(TLqItem* item, bool immediate_update) = 0;
    virtual void MakeItemVisible(TLqItem* item, TLqMakeVisiblePos position) = 0;
    virtual int ItemBorder(const TLqItem* item) = 0;
    virtual void SetItemBorder(TLqItem* item, int value) = 0;
    virtual int ItemCaptionIndent(const TLqItem* item) = 0;
    virtual void SetItemCaptionIndent(TLqItem* item, int value) = 0;
    virtual fw::TColor ItemBorderColor(const TLqItem* item) = 0;
    virtual void SetItemBorderColor(TLqItem* item, fw::TColor value) = 0;
    virtual bool ItemAllowDrag(TLqItem* item, fw::TPoint viewport_point) = 0;
    virtual bool ItemEditAreaHitPt(TLqItem* item, fw::TPoint viewport_point) = 0;
    virtual bool ItemSelectionHit(TLqItem* item, const fw::TRect& rect, TLqSelectHitType type) = 0;
    virtual bool ItemSelectionHitPt(TLqItem* item, fw::TPoint viewport_point,
                                    TLqSelectHitType type) = 0;
    // The control's shared TileDetailCount (0 without a control).
    virtual int TileDetailCount(TCustomLqListview* listview) = 0;
    virtual void SetTileDetailCount(TCustomLqListview* listview, int value) = 0;

    // ---- Groups
    virtual TLqPaintInfoGroup* GroupPaintInfo(TLqPaintInfoBasic* info) = 0;
    virtual TLqPaintInfoBasic* DefaultGroupPaintInfo(TCustomLqListview* listview) = 0;
    virtual TLqViewGroupClass DefaultGroupViewClass() = 0;
    virtual TLqViewGroup* GroupView(TLqGroup* group, TLqViewGroupClass wanted,
                                    TLqViewPtr<TLqViewGroup>& view) = 0;
    virtual bool GroupExpandable(const TLqGroup* group) = 0;
    virtual void PaintGroup(TLqGroup* group, TLqGroupMarginEdge edge, const fw::TRect& obj_rect,
                            fw::TCanvas* canvas) = 0;
    // The margin's size as laid out (0 for none).
    virtual int GroupMarginSize(const TLqGroup* group, TLqGroupMarginEdge edge) = 0;
    // Whether the margin is shown: visible, and the control shows group margins.
    virtual bool GroupMarginShown(const TLqGroup* group, TLqGroupMarginEdge edge) = 0;
    virtual bool GroupHitTestAt(TLqGroup* group, fw::TPoint viewport_point,
                                TLqGroupHitTestInfoSet& hit_info) = 0;
    virtual bool GroupEditAreaHitPt(TLqGroup* group, fw::TPoint viewport_point) = 0;
    virtual bool GroupSelectionHit(TLqGroup* group, const fw::TRect& rect,
                                   TLqSelectHitType type) = 0;
    virtual bool GroupSelectionHitPt(TLqGroup* group, fw::TPoint viewport_point,
                                     TLqSelectHitType type) = 0;
    // The control's shared group CaptionLines (0 without a control).
    virtual int GroupCaptionLines(TCustomLqListview* listview) = 0;
    virtual void SetGroupCaptionLines(TCustomLqListview* listview, int value) = 0;

    // ---- Columns
    virtual TLqPaintInfoColumn* ColumnPaintInfo(TLqPaintInfoBasic* info) = 0;
    virtual TLqPaintInfoBasic* DefaultColumnPaintInfo(TCustomLqListview* listview) = 0;
    virtual TLqViewColumnClass DefaultColumnViewClass() = 0;
    virtual TLqViewColumn* ColumnView(TLqColumn* column, TLqViewColumnClass wanted,
                                      TLqViewPtr<TLqViewColumn>& view) = 0;
    virtual fw::TColor ColumnColor(const TLqColumn* column) = 0;
    virtual void SetColumnColor(TLqColumn* column, fw::TColor value) = 0;
    // Whether the column's paint information tracks the pointer.
    virtual bool ColumnHotTrack(const TLqColumn* column) = 0;
    virtual bool ColumnHitTestAt(TLqColumn* column, fw::TPoint viewport_point,
                                 TLqColumnHitTestInfoSet& hit_info) = 0;
    virtual void PaintColumn(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type) = 0;
    virtual void AutoSizeColumnToFit(TLqColumn* column) = 0;
    virtual void MakeColumnVisible(TLqColumn* column, TLqMakeVisiblePos position) = 0;
    virtual bool ColumnEditAreaHitPt(TLqColumn* column, fw::TPoint viewport_point) = 0;
    virtual bool ColumnSelectionHit(TLqColumn* column, const fw::TRect& rect,
                                    TLqSelectHitType type) = 0;
    virtual bool ColumnSelectionHitPt(TLqColumn* column, fw::TPoint viewport_point,
                                      TLqSelectHitType type) = 0;
    // The column's own CaptionLines (1 without paint information).
    virtual int ColumnCaptionLines(const TLqColumn* column) = 0;
    virtual void SetColumnCaptionLines(TLqColumn* column, int value) = 0;
};

// The objects the control handed over; an object of the model with a control asks only
// once one was made.
inline ILqModelLayout& LqModelLayout()
{
    return *TLqLayerLink<ILqModelLayout>::Get();
}
inline ILqModelPainting& LqModelPainting()
{
    return *TLqLayerLink<ILqModelPainting>::Get();
}

}

#endif

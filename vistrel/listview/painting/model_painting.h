// Painting's side of what the model's items, groups and columns ask of it
// (ILqModelPainting, model/presentation.h): their views and paint information, and what is
// measured, painted and hit through them. Defined by kind in item_presentation.cpp,
// group_presentation.cpp and column_presentation.cpp; the control hands the object to the
// model when it is made.
#ifndef VISTREL_LISTVIEW_PAINTING_MODEL_PAINTING_H
#define VISTREL_LISTVIEW_PAINTING_MODEL_PAINTING_H

#include "listview/model/presentation.h"

namespace vistrel::listview {

class TLqModelPainting final : public ILqModelPainting {
public:
    // The three FreeView overloads are chosen at compile time by the argument's static type. A
    // caller holding a view through one of the three base types therefore reaches that type's
    // overload.
    void FreeView(TLqViewItem* view) override;
    void FreeView(TLqViewGroup* view) override;
    void FreeView(TLqViewColumn* view) override;
    void FreePaintInfo(TLqPaintInfoBasic* info) override;

    // Each kind has the same trio: a narrowing from TLqPaintInfoBasic to its own paint
    // information, the default paint information of a control, and a default view class. Only the
    // item's default view class takes the control; those for groups and columns take nothing.
    TLqPaintInfoItem* ItemPaintInfo(TLqPaintInfoBasic* info) override;
    TLqPaintInfoBasic* DefaultItemPaintInfo(TCustomLqListview* listview) override;
    TLqViewItemClass DefaultItemViewClass(TCustomLqListview* listview) override;
    // Final and declares no fields of its own; each member overrides one of ILqModelPainting, and
    // they fall into three runs of the same shape: items first, then groups, then columns.
    TLqViewItem* ItemView(TLqItem* item, TLqViewItemClass wanted,
                          TLqViewPtr<TLqViewItem>& view) override;
    int ItemColumnPos(const TLqItem* item) override;
    int ItemRowPos(const TLqItem* item) override;
    // Nothing is returned. The rectangles come back through rects, worked out for the given column
    // and measured on the given canvas.
    void ItemRectArray(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                       TLqRectArrayObject& rects) override;
    void PaintItem(TLqItem* item, fw::TCanvas* canvas, const fw::TRect& viewport_clip_rect,
                   TLqColumn* column, bool force_selection_rect_draw) override;
    bool ItemHitTestAt(TLqItem* item, fw::TPoint viewport_point,
                       TLqItemHitTestInfoSet& hit_info) override;
    void InvalidateItem(TLqItem* item, bool immediate_update) override;
    void MakeItemVisible(TLqItem* item, TLqMakeVisiblePos position) override;
    // Border, caption indent and border colour are paired: each getter takes a const item and each
    // setter a mutable one. Column colour and column caption lines follow the same pattern.
    int ItemBorder(const TLqItem* item) override;
    void SetItemBorder(TLqItem* item, int value) override;
    int ItemCaptionIndent(const TLqItem* item) override;
    void SetItemCaptionIndent(TLqItem* item, int value) override;
    fw::TColor ItemBorderColor(const TLqItem* item) override;
    void SetItemBorderColor(TLqItem* item, fw::TColor value) override;
    bool ItemAllowDrag(TLqItem* item, fw::TPoint viewport_point) override;
    bool ItemEditAreaHitPt(TLqItem* item, fw::TPoint viewport_point) override;
    // Selection hits come in two forms, one by rectangle and one by point, each qualified by a
    // TLqSelectHitType. Groups and columns repeat the pair.
    bool ItemSelectionHit(TLqItem* item, const fw::TRect& rect, TLqSelectHitType type) override;
    bool ItemSelectionHitPt(TLqItem* item, fw::TPoint viewport_point,
                            TLqSelectHitType type) override;
    // Tile detail count, and group caption lines below, are read and set per control, since they
    // take a TCustomLqListview rather than an item or group.
    int TileDetailCount(TCustomLqListview* listview) override;
    void SetTileDetailCount(TCustomLqListview* listview, int value) override;

    TLqPaintInfoGroup* GroupPaintInfo(TLqPaintInfoBasic* info) override;
    TLqPaintInfoBasic* DefaultGroupPaintInfo(TCustomLqListview* listview) override;
    TLqViewGroupClass DefaultGroupViewClass() override;
    TLqViewGroup* GroupView(TLqGroup* group, TLqViewGroupClass wanted,
                            TLqViewPtr<TLqViewGroup>& view) override;
    // These three take a const group; the two margin queries are asked one TLqGroupMarginEdge at a
    // time.
    bool GroupExpandable(const TLqGroup* group) override;
    // Like the margin queries, PaintGroup is given a single edge, together with its own rectangle.
    void PaintGroup(TLqGroup* group, TLqGroupMarginEdge edge, const fw::TRect& obj_rect,
                    fw::TCanvas* canvas) override;
    int GroupMarginSize(const TLqGroup* group, TLqGroupMarginEdge edge) override;
    bool GroupMarginShown(const TLqGroup* group, TLqGroupMarginEdge edge) override;
    bool GroupHitTestAt(TLqGroup* group, fw::TPoint viewport_point,
                        TLqGroupHitTestInfoSet& hit_info) override;
    bool GroupEditAreaHitPt(TLqGroup* group, fw::TPoint viewport_point) override;
    bool GroupSelectionHit(TLqGroup* group, const fw::TRect& rect, TLqSelectHitType type) override;
    bool GroupSelectionHitPt(TLqGroup* group, fw::TPoint viewport_point,
                             TLqSelectHitType type) override;
    int GroupCaptionLines(TCustomLqListview* listview) override;
    void SetGroupCaptionLines(TCustomLqListview* listview, int value) override;

    TLqPaintInfoColumn* ColumnPaintInfo(TLqPaintInfoBasic* info) override;
    TLqPaintInfoBasic* DefaultColumnPaintInfo(TCustomLqListview* listview) override;
    TLqViewColumnClass DefaultColumnViewClass() override;
    TLqViewColumn* ColumnView(TLqColumn* column, TLqViewColumnClass wanted,
                              TLqViewPtr<TLqViewColumn>& view) override;
    fw::TColor ColumnColor(const TLqColumn* column) override;
    void SetColumnColor(TLqColumn* column, fw::TColor value) override;
    bool ColumnHotTrack(const TLqColumn* column) override;
    bool ColumnHitTestAt(TLqColumn* column, fw::TPoint viewport_point,
                         TLqColumnHitTestInfoSet& hit_info) override;
    // The header type is passed in, so the same column can be painted for different TLqHeaderType
    // values.
    void PaintColumn(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type) override;
    void AutoSizeColumnToFit(TLqColumn* column) override;
    void MakeColumnVisible(TLqColumn* column, TLqMakeVisiblePos position) override;
    bool ColumnEditAreaHitPt(TLqColumn* column, fw::TPoint viewport_point) override;
    bool ColumnSelectionHit(TLqColumn* column, const fw::TRect& rect,
                            TLqSelectHitType type) override;
    bool ColumnSelectionHitPt(TLqColumn* column, fw::TPoint viewport_point,
                              TLqSelectHitType type) override;
    int ColumnCaptionLines(const TLqColumn* column) override;
    void SetColumnCaptionLines(TLqColumn* column, int value) override;
};

// The one object, which keeps no state.
TLqModelPainting* LqModelPaintingObject();

}

#endif

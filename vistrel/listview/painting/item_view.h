// Item views: where the parts of one item lie in its cell (selection background,
// image or thumbnail, caption, focus frame, check box, frame) and how the item is
// painted and hit. TLqViewItem is the base; each view style has its own class. A view
// keeps no state of its own and serves every item of its class; an item makes its view
// through the class record its control names (TLqItem::View).
#ifndef VISTREL_LISTVIEW_PAINTING_ITEM_VIEW_H
#define VISTREL_LISTVIEW_PAINTING_ITEM_VIEW_H

#include "framework/controls.h"
#include "framework/graphics.h"
#include "listview/common/common_types.h"
#include "listview/layout/rect_array.h"
#include "listview/model/events.h"
#include "listview/model/persistent.h"

#include <QtCore/QString>

namespace fw {
class TCustomImageList;
}

namespace vistrel::listview {

// The class record of an item view: its name, its parent class and how to make one for
// an item's group. Applications name their own records in OnItemCustomView.
struct TLqViewItemClassInfo {
    const char* Name;
    TLqViewItemClass Parent;
    TLqViewItem* (*Create)(TLqGroup* owner_group);
};

// Whether cls is base or derives from it.
bool LqViewItemClassInheritsFrom(TLqViewItemClass cls, TLqViewItemClass base);
// The item view of a view style.
TLqViewItemClass LqDefaultItemViewClass(TLqListStyle style);

struct LqViewStyleRow;

// The base view answers as no view style does; the view of a style answers what its row
// of the view-style table says (view_styles.h) and changes the rest by overriding.
class TLqViewItem : public TLqOwnedPersistentGroupItem {
public:
    explicit TLqViewItem(TLqGroup* owner_group) : TLqOwnedPersistentGroupItem(owner_group) {}

    static TLqViewItemClass ClassInfo();
    virtual TLqViewItemClass ClassType() const { return ClassInfo(); }

    // The check-box painter of the view base, next to the item's own step below.
    using TLqOwnedPersistentGroupItem::PaintCheckBox;

    virtual bool AllowDrag(TLqItem* item, fw::TPoint viewport_point);
    // Whether a state image is drawn and room kept for it.
    virtual bool PaintStateImage();
    virtual void AfterFocusRectCalc(TLqItem* item, TLqColumn* column, const QString& caption,
                                    fw::TRect& local_focus_rect);
    virtual void AfterSelRectCalc(TLqItem* item, TLqColumn* column, const QString& caption,
                                  fw::TRect& local_sel_rect);
    virtual TLqInsertMarkerDir DropMarkerDir();
    virtual bool EditAreaHitPt(TLqItem* item, fw::TPoint viewport_point);
    virtual fw::TRect ExpandIconR(TLqItem* item, const TLqRectArrayObject& rects,
                                  TLqSelectHitType select_type);
    virtual fw::TRect ExpandTextR(TLqItem* item, const TLqRectArrayObject& rects,
                                  TLqSelectHitType select_type);
    virtual bool FullRowSelect();
    virtual fw::TCustomImageList* GetImageList(TLqColumn* column, TLqItem* item,
                                               TLqImageKind image);
    virtual void GetImageSize(TLqItem* item, TLqColumn* column, int& image_w, int& image_h,
                              TLqImageKind image);
    virtual fw::TCustomImageList* GetStateImageList(TLqColumn* column, TLqItem* item);
    virtual fw::TRect ItemRect(TLqItem* item, TLqColumn* column, TLqCellRectType rect_type);
    // The start every layout shares, then lay_out_rects: nothing for a nil item or a
    // column without a place in the header (a negative position); else the item is
    // marked initialised and the record zeroed first.
    virtual void ItemRectArray(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                               const QString& caption, TLqRectArrayObject& rects);
    virtual void LoadTextFont(TLqItem* item, int position, fw::TCanvas* canvas, bool hilightable);
    virtual bool OverlappedFocus();
    virtual void Paint(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                       const fw::TRect& viewport_clip_rect, bool force_selection_rect_draw);
    virtual void PaintAfter(TLqItem* item, TLqColumn* column, const QString& caption,
                            fw::TCanvas* canvas, const TLqRectArrayObject& rects);
    virtual void PaintBefore(TLqItem* item, TLqColumn* column, const QString& caption,
                             fw::TCanvas* canvas, const TLqRectArrayObject& rects, bool& handled);
    virtual void PaintCheckBox(TLqItem* item, TLqColumn* column, const TLqRectArrayObject& rects,
                               fw::TCanvas* canvas);
    virtual void PaintFocusRect(TLqItem* item, TLqColumn* column, const QString& caption,
                                const TLqRectArrayObject& rects, fw::TCanvas* canvas);
    virtual void PaintImage(TLqItem* item, TLqColumn* column, const QString& caption,
                            const TLqRectArrayObject& rects, TLqImageSize image_size,
                            fw::TCanvas* canvas);
    virtual TLqImageSize PaintImageSize();
    virtual void PaintSelectionRect(TLqItem* item, TLqColumn* column, const QString& caption,
                                    const TLqRectArrayObject& rects, fw::TCanvas* canvas,
                                    const fw::TRect& viewport_clip_rect,
                                    bool force_selection_rect_draw);
    virtual void PaintText(TLqItem* item, TLqColumn* column, const QString& caption,
                           const TLqRectArrayObject& rects, fw::TCanvas* canvas, int lines_to_draw);
    virtual fw::TAlignment PaintTextAlignment(TLqItem* item, TLqColumn* column);
    // -1: no limit.
    virtual int PaintTextLineCount(TLqItem* item, TLqColumn* column);
    virtual TLqCommonVAlignment PaintTextVAlignment(TLqItem* item, TLqColumn* column);
    // For ordered searching: 1 above or left of the item's cell, -1 below or right of it,
    // 0 inside (edges included).
    virtual int PtInRect(TLqItem* item, TLqColumn* column, fw::TPoint pt);
    // One record per positioned column of the header, at least one.
    virtual void ReSizeRectArray(TLqRectArrayObjectArray& rect_array);
    virtual bool SelectionHit(TLqItem* item, const fw::TRect& select_viewport_rect,
                              TLqSelectHitType select_type);
    virtual bool SelectionHitPt(TLqItem* item, fw::TPoint viewport_point,
                                TLqSelectHitType select_type);

    // Measures caption 0 into text_r (canvas nullptr: a canvas of the control's own).
    void CalculateTextRect(TLqItem* item, TLqColumn* column, fw::TRect& text_r,
                           fw::TCanvas* canvas);
    // Narrows the clip to the bounds when the image reaches outside them; rgn keeps the
    // clip to restore (0: none was set).
    void TestAndClipImage(fw::TCanvas* canvas, const TLqRectArrayObject& rects, HRGN& rgn);
    void TestAndUnClipImage(fw::TCanvas* canvas, const TLqRectArrayObject& rects, HRGN rgn);

protected:
    // The rectangles of the view's layout, on a zeroed record. Here: the bounds (the cell
    // less the border) serve as image, label, text and every selection area.
    virtual void lay_out_rects(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                               const TLqPaintInfoItem& info, TLqRectArrayObject& rects);
    enum class HitColumn {
        None,
        // The header's first visible column.
        First
    };
    // The rectangles a hit test reads, on the control's scratch canvas; false, and
    // nothing computed, for a nil or disabled item or without a control.
    bool hit_rects(TLqItem* item, HitColumn column, TLqRectArrayObject& rects);
    // The column whose rectangles SelectionHit and SelectionHitPt read.
    virtual HitColumn selection_hit_column() const { return HitColumn::None; }

private:
    // The row of the style whose view class this view's class is or derives from
    // (ClassType, through the records' parents); nullptr: the base view's answers.
    const LqViewStyleRow* style();

    const LqViewStyleRow* m_style = nullptr;
    bool m_style_known = false;
};

class TLqViewIconItem : public TLqViewItem {
public:
    using TLqViewItem::TLqViewItem;
    static TLqViewItemClass ClassInfo();
    TLqViewItemClass ClassType() const override { return ClassInfo(); }

    int PaintTextLineCount(TLqItem* item, TLqColumn* column) override;

protected:
    void lay_out_rects(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                       const TLqPaintInfoItem& info, TLqRectArrayObject& rects) override;
};

class TLqViewSmallIconItem : public TLqViewItem {
public:
    using TLqViewItem::TLqViewItem;
    static TLqViewItemClass ClassInfo();
    TLqViewItemClass ClassType() const override { return ClassInfo(); }

    // The rectangle the item takes for a column.
    virtual fw::TRect CalculateDisplayRect(TLqItem* item, TLqColumn* column);

    fw::TRect ExpandIconR(TLqItem* item, const TLqRectArrayObject& rects,
                          TLqSelectHitType select_type) override;
    fw::TRect ExpandTextR(TLqItem* item, const TLqRectArrayObject& rects,
                          TLqSelectHitType select_type) override;
    fw::TAlignment PaintTextAlignment(TLqItem* item, TLqColumn* column) override;
    int PaintTextLineCount(TLqItem* item, TLqColumn* column) override;
    TLqCommonVAlignment PaintTextVAlignment(TLqItem* item, TLqColumn* column) override;

protected:
    void lay_out_rects(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                       const TLqPaintInfoItem& info, TLqRectArrayObject& rects) override;

private:
    // The state image and the image after the check box, centred in the height of d.
    void place_images(TLqItem* item, TLqColumn* column, const fw::TRect& d,
                      TLqRectArrayObject& rects);
    // The caption's extent centred in the label and aligned as the column says.
    void place_caption(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                       TLqRectArrayObject& rects);
};

class TLqViewListItem : public TLqViewSmallIconItem {
public:
    using TLqViewSmallIconItem::TLqViewSmallIconItem;
    static TLqViewItemClass ClassInfo();
    TLqViewItemClass ClassType() const override { return ClassInfo(); }
};

class TLqViewReportItem : public TLqViewSmallIconItem {
public:
    using TLqViewSmallIconItem::TLqViewSmallIconItem;
    static TLqViewItemClass ClassInfo();
    TLqViewItemClass ClassType() const override { return ClassInfo(); }

    bool AllowDrag(TLqItem* item, fw::TPoint viewport_point) override;
    fw::TRect CalculateDisplayRect(TLqItem* item, TLqColumn* column) override;
    fw::TRect ExpandTextR(TLqItem* item, const TLqRectArrayObject& rects,
                          TLqSelectHitType select_type) override;
    bool FullRowSelect() override;
    bool PaintStateImage() override;
    // False for an empty rectangle.
    bool SelectionHit(TLqItem* item, const fw::TRect& select_viewport_rect,
                      TLqSelectHitType select_type) override;

protected:
    HitColumn selection_hit_column() const override;
};

class TLqViewGridItem : public TLqViewSmallIconItem {
public:
    using TLqViewSmallIconItem::TLqViewSmallIconItem;
    static TLqViewItemClass ClassInfo();
    TLqViewItemClass ClassType() const override { return ClassInfo(); }
};

class TLqViewThumbnailItem : public TLqViewItem {
public:
    using TLqViewItem::TLqViewItem;
    static TLqViewItemClass ClassInfo();
    TLqViewItemClass ClassType() const override { return ClassInfo(); }

    fw::TRect ExpandTextR(TLqItem* item, const TLqRectArrayObject& rects,
                          TLqSelectHitType select_type) override;
    void PaintAfter(TLqItem* item, TLqColumn* column, const QString& caption, fw::TCanvas* canvas,
                    const TLqRectArrayObject& rects) override;
    int PaintTextLineCount(TLqItem* item, TLqColumn* column) override;
    TLqCommonVAlignment PaintTextVAlignment(TLqItem* item, TLqColumn* column) override;
    bool SelectionHit(TLqItem* item, const fw::TRect& select_viewport_rect,
                      TLqSelectHitType select_type) override;
    bool SelectionHitPt(TLqItem* item, fw::TPoint viewport_point,
                        TLqSelectHitType select_type) override;

protected:
    void lay_out_rects(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                       const TLqPaintInfoItem& info, TLqRectArrayObject& rects) override;

private:
    // A drag rectangle must touch the image less 10 % of its width on every side.
    fw::TRect drag_select_icon(TLqItem* item, const TLqRectArrayObject& rects);
};

// The viewer's film strip shows its drawings in this view: the thumbnail view as it is.
class TLqViewFilmStripItem : public TLqViewThumbnailItem {
public:
    using TLqViewThumbnailItem::TLqViewThumbnailItem;
    static TLqViewItemClass ClassInfo();
    TLqViewItemClass ClassType() const override { return ClassInfo(); }
};

class TLqViewTileItem : public TLqViewItem {
public:
    using TLqViewItem::TLqViewItem;
    static TLqViewItemClass ClassInfo();
    TLqViewItemClass ClassType() const override { return ClassInfo(); }

    fw::TRect ExpandIconR(TLqItem* item, const TLqRectArrayObject& rects,
                          TLqSelectHitType select_type) override;
    fw::TRect ExpandTextR(TLqItem* item, const TLqRectArrayObject& rects,
                          TLqSelectHitType select_type) override;
    void PaintText(TLqItem* item, TLqColumn* column, const QString& caption,
                   const TLqRectArrayObject& rects, fw::TCanvas* canvas,
                   int lines_to_draw) override;
    fw::TAlignment PaintTextAlignment(TLqItem* item, TLqColumn* column) override;

protected:
    void lay_out_rects(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                       const TLqPaintInfoItem& info, TLqRectArrayObject& rects) override;

private:
    // The detail lines in the label (TextRects) and their union (TextRect), aligned
    // vertically as the item says.
    void place_detail_lines(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                            TLqRectArrayObject& rects);
};

}

#endif

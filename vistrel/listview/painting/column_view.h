// How one header cell looks and where its parts lie: the rectangles of a column's cell
// (check box, image, caption, sort glyph, drop-down arrow) and its painting in a fixed
// order. The header asks it for hit rectangles; item views size their per-column
// rectangle arrays with it.
#ifndef VISTREL_LISTVIEW_PAINTING_COLUMN_VIEW_H
#define VISTREL_LISTVIEW_PAINTING_COLUMN_VIEW_H

#include "framework/classes.h"
#include "listview/layout/rect_array.h"
#include "listview/model/columns.h"
#include "listview/model/persistent.h"

#include <memory>

namespace fw {
class TPopupMenu;
class TControlCanvas;
}

namespace vistrel::listview {

// The bar at the left edge of a column that a dragged column would be dropped before:
// pure blue.
constexpr fw::TColor kLqColumnDropMarkColor = 0xFF0000;

// Lays out and paints a column's cell: in the cell less 2 pixels on every side the check
// box, the image (placed by the paint information's ImagePosition), the caption and the
// sort glyph that follows the measured caption, and on the hot column a drop-down
// arrow at the right end.
class TLqViewColumn : public TLqOwnedPersistentView {
public:
    using TLqOwnedPersistentView::TLqOwnedPersistentView;

    TLqViewColumnClass ClassType() const { return m_class; }
    void SetClassType(TLqViewColumnClass view_class) { m_class = view_class; }

    // Columns are neither edited in place nor selected by the mouse: always false.
    virtual bool EditAreaHitPt(TLqColumn* column, fw::TPoint viewport_point);
    virtual bool SelectionHit(TLqColumn* column, const fw::TRect& select_viewport_rect,
                              TLqSelectHitType select_type);
    virtual bool SelectionHitPt(TLqColumn* column, fw::TPoint viewport_point,
                                TLqSelectHitType select_type);
    // Measures the column's caption into text_r in the header's font; without a canvas
    // a temporary one on the control is used.
    virtual void CalculateTextRect(TLqColumn* column, fw::TControlCanvas* canvas,
                                   fw::TRect& text_r);
    virtual fw::TRect ItemRect(TLqColumn* column, TLqCellRectType rect_type);
    // The rectangles of the column's cell, in view coordinates of the header band.
    virtual void ItemRectArray(TLqColumn* column, TLqRectArrayObject& rect_array);
    virtual void LoadTextFont(TLqColumn* column, fw::TCanvas* canvas);
    virtual void Paint(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type);
    virtual void PaintAfter(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type,
                            const TLqRectArrayObject& rect_array);
    virtual void PaintBefore(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type,
                             const TLqRectArrayObject& rect_array);
    virtual void PaintBkGnd(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type,
                            const TLqRectArrayObject& rect_array);
    virtual void PaintCheckBox(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type,
                               const TLqRectArrayObject& rect_array);
    virtual void PaintDropDownArrow(TLqColumn* column, fw::TCanvas* canvas,
                                    TLqHeaderType header_type,
                                    const TLqRectArrayObject& rect_array);
    virtual void PaintDropGlyph(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type,
                                const TLqRectArrayObject& rect_array);
    virtual void PaintFocusRect(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type,
                                const TLqRectArrayObject& rect_array);
    virtual void PaintImage(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type,
                            const TLqRectArrayObject& rect_array, TLqImageSize image_size);
    virtual TLqImageSize PaintImageSize(TLqColumn* column, TLqHeaderType header_type);
    virtual void PaintSortGlyph(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type,
                                const TLqRectArrayObject& rect_array);
    virtual void PaintText(TLqColumn* column, fw::TCanvas* canvas, TLqHeaderType header_type,
                           const TLqRectArrayObject& rect_array, int lines_to_draw);
    // As many entries as the header has columns (at least one); new entries are zero.
    virtual void ReSizeRectArray(TLqRectArrayObjectArray& rect_array);

    fw::TCustomImageList* GetImageList(TLqColumn* column);
    void GetImageSize(TLqColumn* column, int& image_w, int& image_h);

private:
    TLqViewColumnClass m_class = nullptr;
};

// A column view class: the record OnColumnCustomView hands back, with the view's maker.
struct TLqViewColumnClassInfo {
    std::unique_ptr<TLqViewColumn> (*create)(TCustomLqListview* owner);
};
// The view of every column unless OnColumnCustomView names another.
TLqViewColumnClass LqDefaultColumnViewClass();

}

#endif

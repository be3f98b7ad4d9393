// What the item views share among their units: rectangle steps, the measuring canvas,
// the check-box size and what the views read of a column and of the header.
#ifndef VISTREL_LISTVIEW_PAINTING_ITEM_VIEW_SUPPORT_H
#define VISTREL_LISTVIEW_PAINTING_ITEM_VIEW_SUPPORT_H

#include "framework/types.h"
#include "listview/common/common_types.h"
#include "listview/layout/rect_array.h"
#include "listview/model/lq_types.h"

namespace fw {
class TCanvas;
}

namespace vistrel::listview {

class ILqPaintHost;
class TLqSelectionAppearance;

namespace item_view {

inline fw::TRect Shrink(fw::TRect r, int by)
{
    r.Left += by;
    r.Top += by;
    r.Right -= by;
    r.Bottom -= by;
    return r;
}
inline fw::TRect Grow(const fw::TRect& r, int by)
{
    return Shrink(r, -by);
}
// Rounded to the nearest integer, halves away from zero.
int Percent(int value, int percent);

DrawTextFlags AlignmentFlag(fw::TAlignment alignment);
DrawTextFlags VAlignmentFlag(TLqCommonVAlignment alignment);

// The canvas given, else the control's own while it has a window, else none.
fw::TCanvas* MeasureCanvas(ILqPaintHost* owner, fw::TCanvas* canvas);
// The check box of that size: (0, 0, width, height).
fw::TRect CheckBoxBounds(int check_size);
// The text height of the canvas's font (0 without a canvas).
int TextHeight(fw::TCanvas* canvas);

// How far a selection background or focus frame reaches across an item: its caption,
// its caption and image (FullItemPaint), or its whole cell (FullCellPaint, which wins).
enum class SelectionExtent {
    Caption,
    CaptionAndImage,
    Cell
};
SelectionExtent SelectionExtentOf(const TLqSelectionAppearance* selection);
// In the report view, the rectangle narrowed to the span of the header's first visible
// column; elsewhere the rectangle.
fw::TRect FirstColumnSpan(ILqPaintHost* owner, fw::TRect r);
// Where the focused item is marked: the background of its full caption, reaching over
// its image or its whole cell as far as the selection's extent says.
fw::TRect FocusedArea(ILqPaintHost* owner, TLqItem* item, const TLqRectArrayObject& rects);

// Whether the control has the input focus; whether it draws its selection as active.
bool ControlFocused(ILqPaintHost* owner);
bool PopupMode(ILqPaintHost* owner);
// Whether an edit runs on the item (its selection is not drawn then), and whether it
// edits the caption the column shows (not drawn either).
bool EditingItem(ILqPaintHost* owner, TLqItem* item);
bool EditingCaption(ILqPaintHost* owner, TLqItem* item, TLqColumn* column);

// What a view reads of a column: its index and position (0 without one), alignments and
// display rectangle.
int ColumnIndex(TLqColumn* column);
int ColumnPosition(TLqColumn* column);
fw::TAlignment ColumnAlignment(TLqColumn* column);
TLqCommonVAlignment ColumnVAlignment(TLqColumn* column);
fw::TRect ColumnDisplayRect(TLqColumn* column);
// The header's columns that have a position, and the one at a position (or nullptr);
// none without a control.
int PositionedColumnCount(const ILqPaintHost* owner);
TLqColumn* ColumnAtPosition(const ILqPaintHost* owner, int position);

}

}

#endif

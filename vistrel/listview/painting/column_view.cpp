/*
 * Works out where each part of a header column's cell lies and paints those parts with the
 * platform's drawing calls. ItemRectArray fills a rectangle array in stages: check box, image and
 * label, sort glyph, drop-down arrow, then the measured caption. Each stage narrows the label left
 * by the stage before, so their order matters. Paint recomputes that array, clips the device
 * context to the cell, runs the Paint* steps in a fixed sequence and restores clip and canvas
 * tools on exit. The hit tests answer false, and LqDefaultColumnViewClass hands out a static class
 * record whose maker builds a plain TLqViewColumn.
 */
#include "listview/painting/column_view.h"

#include "listview/common/canvas_store.h"
#include "listview/common/text_routines.h"
#include "listview/model/columns.h"
#include "listview/painting/alpha_blender.h"
#include "listview/painting/item_view_support.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/paint_info.h"
#include "platform/gdi.h"
#include "platform/image_lists.h"
#include "platform/user_paint.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

using item_view::AlignmentFlag;
using item_view::CheckBoxBounds;
using item_view::Shrink;
using item_view::VAlignmentFlag;

// ---- TLqViewColumn -----------------------------------------------------------------------------

namespace {

// The column's paint information (its own or the control's); outside a control, the
// defaults.
TLqPaintInfoColumn* paint_info_of(TLqColumn* column)
{
    if (TLqPaintInfoColumn* info = column->PaintInfo())
        return info;
    // A function-local static built once with a null owner; every column without paint information
    // shares this one object, so anything set on it reaches all of them.
    static TLqPaintInfoColumn defaults(nullptr);
    return &defaults;
}

// The rectangle with another left edge.
TRect with_left(TRect r, int left)
{
    r.Left = left;
    return r;
}

}

bool TLqViewColumn::EditAreaHitPt(TLqColumn*, TPoint)
{
    return false;
}

bool TLqViewColumn::SelectionHit(TLqColumn*, const TRect&, TLqSelectHitType)
{
    return false;
}

bool TLqViewColumn::SelectionHitPt(TLqColumn*, TPoint, TLqSelectHitType)
{
    return false;
}

void TLqViewColumn::CalculateTextRect(TLqColumn* column, TControlCanvas* canvas, TRect& text_r)
{
    if (column == nullptr)
        return;
    // Owns a canvas only when the caller passed none; it is destroyed when the function returns,
    // after the measurement is done.
    std::unique_ptr<TControlCanvas> temporary;
    if (canvas == nullptr) {
        ILqPaintHost* host = LqPaintHost(OwnerListview());
        // Without a host or a window handle nothing is measured and text_r is left exactly as
        // passed in.
        if (host == nullptr || !host->HostControl()->HandleAllocated())
            return;
        temporary = std::make_unique<TControlCanvas>();
        temporary->SetControl(host->HostControl());
        canvas = temporary.get();
    }
    TLqPaintInfoColumn* info = paint_info_of(column);
    LoadTextFont(column, canvas);
    // The calc-rect flags make the draw call measure rather than paint, writing the result back
    // into text_r; the column's horizontal alignment and the paint information's vertical
    // alignment take part in that measurement.
    const DrawTextFlags flags = dtfCalcRect | dtfCalcRectAlign | dtfCalcRectKeepWidth |
                                AlignmentFlag(column->Alignment()) |
                                VAlignmentFlag(info->VAlignment());
    DrawTextWithFlags(canvas->Handle(), column->Caption(), text_r, flags, info->CaptionLines());
}

TRect TLqViewColumn::ItemRect(TLqColumn* column, TLqCellRectType rect_type)
{
    // Builds the complete array and keeps only the rectangle of rect_type, so every call redoes
    // the whole layout, caption measurement included.
    TLqRectArrayObject rects;
    ItemRectArray(column, rects);
    return LqRectOfType(rects, rect_type);
}

namespace {

// The check box at the cell's left, centred in its height; without one, an empty
// rectangle at the left edge that the image and label start after.
void place_cell_check_box(TLqRectArrayObject& r, TLqPaintInfoColumn* info, const TRect& bounds)
{
    // A zero-width box at bounds.Left, so CheckRect.Right equals bounds.Left and the image starts
    // at the cell's edge. ectNoneWithSpace is not ectNone here: it reserves the box's room even
    // though PaintCheckBox draws nothing for it.
    r.CheckRect = TRect{bounds.Left, bounds.Top, bounds.Left, bounds.Bottom};
    if (info->CheckType() == ectNone)
        return;
    const TRect box = CheckBoxBounds(info->CheckSize());
    r.CheckRect.Left += info->CheckIndent();
    // Integer centring, e.g. bounds 20 high and a box 13 high give a top offset of (20 - 13) / 2 =
    // 3.
    r.CheckRect.Top += (bounds.Height() - box.Height()) / 2;
    r.CheckRect.Right = r.CheckRect.Left + box.Width();
    r.CheckRect.Bottom = r.CheckRect.Top + box.Height();
}

// The image on the side the paint information names, the label taking the rest of the
// cell after the check box.
void place_cell_image_and_label(TLqRectArrayObject& r, TLqColumn* column, TLqPaintInfoColumn* info,
                                const TRect& bounds, int image_w, int image_h)
{
    // Defaults for a column without an image: a zero-width icon just after the check box, and a
    // label from there to the right edge of bounds.
    r.IconRect = TRect{r.CheckRect.Right, bounds.Top, r.CheckRect.Right, bounds.Bottom};
    r.LabelRect = with_left(bounds, r.CheckRect.Right);
    // Only a non-negative ImageIndex places an image, whatever size image_w and image_h carry.
    if (column->ImageIndex() < 0)
        return;
    // E.g. bounds.Top 2, height 20 and a 16-pixel image give a top of 2 + (20 - 16) / 2 = 4.
    const int centred_top = bounds.Top + (bounds.Height() - image_h) / 2;
    switch (info->ImagePosition()) {
    case ehpLeft: {
        const int left = r.CheckRect.Right + info->ImageIndent();
        r.IconRect = TRect{left, centred_top, left + image_w, centred_top + image_h};
        r.LabelRect.Left = r.IconRect.Right + info->CaptionIndent();
        break;
    }
    case ehpTop: {
        // The top and bottom positions give the icon the full width of bounds, starting at
        // bounds.Left rather than after the check box, and move the label's top or bottom edge
        // instead of a side.
        const int top = bounds.Top + info->ImageIndent();
        r.IconRect = TRect{bounds.Left, top, bounds.Right, top + image_h};
        r.LabelRect.Top = r.IconRect.Bottom + info->CaptionIndent();
        break;
    }
    case ehpRight: {
        const int right = bounds.Right - info->ImageIndent();
        r.IconRect = TRect{right - image_w, centred_top, right, centred_top + image_h};
        r.LabelRect.Right = r.IconRect.Left - info->CaptionIndent();
        break;
    }
    case ehpBottom: {
        const int bottom = bounds.Bottom - info->ImageIndent();
        r.IconRect = TRect{bounds.Left, bottom - image_h, bounds.Right, bottom};
        r.LabelRect.Bottom = r.IconRect.Top - info->CaptionIndent();
        break;
    }
    }
}

// Room for the sort glyph at the label's left or right end, taken from the label; an
// empty rectangle at the label's start when the column is not sorted or has no glyph.
void place_cell_sort_glyph(TLqRectArrayObject& r, TLqColumn* column, TLqPaintInfoColumn* info,
                           const TRect& bounds, const TBitmap* glyph)
{
    // ItemRectArray passes the ascending glyph here, so both sort directions are laid out with its
    // size. An unsorted column or a missing glyph takes no room from the label.
    if (column->SortDirection() == esdNone || glyph == nullptr) {
        r.SortRect = TRect{r.LabelRect.Left, r.LabelRect.Top, r.LabelRect.Left, r.LabelRect.Bottom};
        return;
    }
    const int glyph_w = glyph->Width();
    const int top = bounds.Top + (bounds.Height() - glyph->Height()) / 2;
    // The room taken from the label is the indent plus the glyph, e.g. indent 4 and a glyph 8 wide
    // narrow the label by 12 while SortRect itself stays 8 wide.
    const int room = info->SortGlyphIndent() + glyph_w;
    // Any alignment other than esgaLeft is treated as the right end. The horizontal place chosen
    // here is later overridden by place_cell_caption.
    if (info->SortGlyphAlign() == esgaLeft) {
        const int left = r.LabelRect.Left;
        r.SortRect = TRect{left, top, left + glyph_w, top + glyph->Height()};
        r.LabelRect.Left += room;
    } else {
        const int right = r.LabelRect.Right;
        r.SortRect = TRect{right - glyph_w, top, right, top + glyph->Height()};
        r.LabelRect.Right -= room;
    }
}

// A square drop-down arrow at the right end, shown always or on the hot column, and
// only when the label keeps room for some text beside it.
void place_cell_drop_down_arrow(TLqRectArrayObject& r, TLqColumn* column, const TRect& bounds)
{
    const int bounds_h = bounds.Height();
    // A zero-width rectangle at the right edge stands for no arrow; PaintDropDownArrow skips any
    // non-positive width.
    r.DropDownArrow = TRect{bounds.Right, bounds.Top, bounds.Right, bounds.Bottom};
    const TLqColumnDropDownButton* button = column->DropDownButton();
    // The label must be wider than the square plus 10 pixels. With bounds 20 high, a 31-pixel
    // label gives up 20 and keeps 11, while a 30-pixel label keeps the arrow hidden.
    if (button != nullptr && button->Visible() && r.LabelRect.Width() > bounds_h + 10 &&
        (button->AlwaysShow() || column->HotTracking())) {
        r.LabelRect.Right -= bounds_h;
        r.DropDownArrow.Left -= bounds_h;
    }
}

// The caption's lines measured inside the label (on the canvas when there is one) and
// moved down by the vertical alignment; then the sort glyph follows the measured text.
void place_cell_caption(TLqRectArrayObject& r, TLqViewColumn& view, TLqColumn* column,
                        TLqPaintInfoColumn* info, TCanvas* canvas)
{
    const TRect& label = r.LabelRect;
    // An inverted label comes about when the indents, glyph room and arrow together used more than
    // the cell had.
    if (label.Right < label.Left || label.Bottom < label.Top) {
        // Empty, but where the label starts, so that the sort glyph stays in the cell.
        r.TextRect = TRect{label.Left, label.Top, label.Left, label.Top};
        // Moves the glyph so that its left edge lands on TextRect.Right, the label's left edge in
        // this case.
        r.SortRect = LqOffset(r.SortRect, r.TextRect.Right - r.SortRect.Left, 0);
        return;
    }
    TRect text = label;
    // Centred captions get no indent. Left and right alignment keep CaptionIndent on the aligned
    // side and 4 pixels on the other, and Shrink then takes 2 more from every side.
    if (column->Alignment() == taLeftJustify) {
        text.Left += info->CaptionIndent();
        text.Right -= 4;
    } else if (column->Alignment() == taRightJustify) {
        text.Right -= info->CaptionIndent();
        text.Left += 4;
    }
    text = Shrink(text, 2);
    const int lines = info->CaptionLines();
    // One entry more than CaptionLines, and still one entry when that count is negative. Only
    // entry 0 is filled here; the others stay default rectangles.
    r.TextRects.assign(static_cast<size_t>(std::max(lines, 0)) + 1, TRect{});
    r.TextRects[0] = text;
    // Without a scratch canvas, entry 0 stays the whole shrunk label instead of the measured text
    // size.
    if (canvas != nullptr) {
        view.LoadTextFont(column, canvas);
        // Measured from the top so that the vertical alignment can be applied afterwards as a
        // plain offset.
        DrawTextWithFlags(canvas->Handle(), column->Caption(), r.TextRects[0],
                          dtfCalcRect | dtfCalcRectKeepWidth | dtfTop |
                              AlignmentFlag(column->Alignment()),
                          lines);
    }
    // The first line is the measured caption, even when empty: it keeps the place
    // where the sort glyph follows it.
    r.TextRect = r.TextRects[0];
    for (size_t i = 1; i < r.TextRects.size(); ++i)
        if (!r.TextRects[i].IsEmpty())
            r.TextRect = LqUnion(r.TextRect, r.TextRects[i]);
    // E.g. a label 24 high and text 16 high leave 8 spare: centre moves TextRect by 4 and each
    // line by 2, bottom moves them by 8 and 4. Top alignment moves nothing.
    const int spare = label.Height() - r.TextRect.Height();
    int text_down = 0;
    int lines_down = 0;
    if (info->VAlignment() == cvaBottom) {
        text_down = spare;
        lines_down = spare - 4;
    } else if (info->VAlignment() == cvaCenter) {
        text_down = spare / 2;
        lines_down = (spare - 4) / 2;
    }
    r.TextRect = LqOffset(r.TextRect, 0, text_down);
    for (TRect& line : r.TextRects)
        line = LqOffset(line, 0, lines_down);
    // Puts the glyph's left edge at the measured text's right edge, on either alignment side, and
    // keeps the glyph's vertical place.
    r.SortRect = LqOffset(r.SortRect, r.TextRect.Right - r.SortRect.Left, 0);
}

}

// The parts are placed from the left in order: check box, image, then what is left of
// the label shrinks for the sort glyph and the drop-down arrow before the caption is
// measured in it.
void TLqViewColumn::ItemRectArray(TLqColumn* column, TLqRectArrayObject& rect_array)
{
    // A null column leaves rect_array untouched.
    if (column == nullptr)
        return;
    // Laying out a column marks it initialized as a side effect.
    if (!column->Initialized())
        column->SetInitialized(true);
    TLqRectArrayObject& r = rect_array;
    // Reset first so that no rectangle from an earlier layout survives in parts that a stage
    // leaves alone.
    r = TLqRectArrayObject{};
    TLqPaintInfoColumn* info = paint_info_of(column);
    ILqPaintHost* host = LqPaintHost(OwnerListview());

    int image_w = 0;
    int image_h = 0;
    GetImageSize(column, image_w, image_h);

    // Every part is placed inside the view rectangle less 2 pixels per side, while BoundsRect
    // below keeps the unshrunk cell.
    const TRect bounds = Shrink(column->ViewRect(), 2);
    place_cell_check_box(r, info, bounds);
    place_cell_image_and_label(r, column, info, bounds, image_w, image_h);
    place_cell_sort_glyph(r, column, info, bounds,
                          host != nullptr ? host->GlobalImages()->ColumnSortUp() : nullptr);
    place_cell_drop_down_arrow(r, column, bounds);
    place_cell_caption(r, *this, column, info, host != nullptr ? host->ScratchCanvas() : nullptr);

    // The hit and invalidation rectangles are all the shrunk cell, whatever the parts inside it
    // are.
    r.ClickSelectBoundsRect = bounds;
    r.DragSelectBoundsRect = bounds;
    r.SelectionRect = bounds;
    r.FullTextRect = bounds;
    r.FocusChangeInvalidRect = bounds;
    r.EditRect = bounds;
    // Paint clips to this unshrunk rectangle, so background and edges can cover the whole cell.
    r.BoundsRect = column->ViewRect();
}

void TLqViewColumn::LoadTextFont(TLqColumn* column, TCanvas* canvas)
{
    if (column == nullptr || canvas == nullptr)
        return;
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    // Without a host the canvas keeps its current font, and bold is still added to it.
    if (host != nullptr)
        canvas->SetFont(host->HeaderFont());
    // Applied after the header font is set, so bold is not lost when the font is replaced.
    if (column->Bold())
        canvas->Font()->SetStyle(canvas->Font()->Style().Include(fsBold));
}

void TLqViewColumn::Paint(TLqColumn* column, TCanvas* canvas, TLqHeaderType header_type)
{
    if (column == nullptr || canvas == nullptr)
        return;
    TLqRectArrayObject rects;
    ItemRectArray(column, rects);

    // The cell's clip and the canvas's tools are the caller's again afterwards, so the
    // next column paints on an unchanged canvas.
    TLqCanvasStore* store = CanvasStore();
    // Saved before any tool or clip changes, so the destructor below returns exactly this state.
    store->StoreCanvasState(canvas);
    HDC dc = canvas->Handle();
    HRGN saved = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn gives 1 when the DC has a clip region and 0 when it has none. In the latter case
    // the destructor selects a null region, which removes clipping again.
    const bool had_clip = GetClipRgn(dc, saved) == 1;
    // The destructor runs on every exit: it puts back the clip, deletes the temporary region, then
    // restores the canvas tools.
    struct Restore {
        TLqCanvasStore* store;
        TCanvas* canvas;
        HDC dc;
        HRGN saved;
        bool had_clip;
        ~Restore()
        {
            SelectClipRgn(dc, had_clip ? saved : nullptr);
            DeleteObject(saved);
            store->RestoreCanvasState(canvas);
        }
    } restore{store, canvas, dc, saved, had_clip};
    const TRect& b = rects.BoundsRect;
    // Narrows whatever clip the caller had to the cell, so no step can paint into a neighbouring
    // column.
    IntersectClipRect(dc, b.Left, b.Top, b.Right, b.Bottom);

    // The order is also the stacking order: background first, then image and text, then glyph,
    // focus, check box, drop mark and arrow on top, with PaintAfter last.
    PaintBefore(column, canvas, header_type, rects);
    PaintBkGnd(column, canvas, header_type, rects);
    PaintImage(column, canvas, header_type, rects, PaintImageSize(column, header_type));
    PaintText(column, canvas, header_type, rects, paint_info_of(column)->CaptionLines());
    PaintSortGlyph(column, canvas, header_type, rects);
    PaintFocusRect(column, canvas, header_type, rects);
    PaintCheckBox(column, canvas, header_type, rects);
    PaintDropGlyph(column, canvas, header_type, rects);
    PaintDropDownArrow(column, canvas, header_type, rects);
    PaintAfter(column, canvas, header_type, rects);
}

void TLqViewColumn::PaintAfter(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&)
{
}

void TLqViewColumn::PaintBefore(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&)
{
}

// Visual themes are never in use on this platform, so the cell is always the face colour
// with edges by the button style; a footer's cell looks as the header's.
void TLqViewColumn::PaintBkGnd(TLqColumn* column, TCanvas* canvas, TLqHeaderType,
                               const TLqRectArrayObject&)
{
    TLqPaintInfoColumn* info = paint_info_of(column);
    // Paints the column's full view rectangle, not a rectangle from the array.
    const TRect& cell = column->ViewRect();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(info->Color());
    canvas->FillRect(cell);

    // A column being clicked draws sunken or flattened edges, depending on the style.
    const bool pressed = column->Clicking();
    UINT edge = BDR_RAISEDINNER;
    UINT flags = BF_RECT | BF_ADJUST;
    switch (info->Style()) {
    case ehbsThick:
        edge = EDGE_RAISED;
        flags |= BF_SOFT | (pressed ? BF_FLAT : 0);
        break;
    case ehbsFlat:
        edge = pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
        break;
    case ehbsPlate:
    // Themed is drawn like plate. A highlighted plate that is not pressed is the only unpressed
    // case in these two styles without BF_SOFT.
    case ehbsThemed:
        if (pressed)
            edge = BDR_SUNKENOUTER;
        else if (!(info->Style() == ehbsPlate && column->Hilighted()))
            flags |= BF_SOFT;
        break;
    }
    RECT edge_rect{cell.Left, cell.Top, cell.Right, cell.Bottom};
    DrawEdge(canvas->Handle(), &edge_rect, edge, flags);
}

void TLqViewColumn::PaintCheckBox(TLqColumn* column, TCanvas* canvas, TLqHeaderType,
                                  const TLqRectArrayObject& rect_array)
{
    TLqPaintInfoColumn* info = paint_info_of(column);
    const TLqCheckType type = info->CheckType();
    // ectNoneWithSpace still took room in the layout, but nothing is painted into it.
    if (type == ectNone || type == ectNoneWithSpace)
        return;
    TLqOwnedPersistentView::PaintCheckBox(
        type, OwnerListview(), info->CheckSize(), column, column->CheckPending(),
        column->CheckHovering(), info->CheckFlat(), column->CheckPending(), column->Checked(),
        column->Enabled(), rect_array.CheckRect, canvas);
}

// Without themes: the classic flat combo-box button, one pixel inside its square.
void TLqViewColumn::PaintDropDownArrow(TLqColumn* column, TCanvas* canvas, TLqHeaderType,
                                       const TLqRectArrayObject& rect_array)
{
    const TLqColumnDropDownButton* button = column->DropDownButton();
    if (button == nullptr || !button->Visible() || rect_array.DropDownArrow.Width() <= 0)
        return;
    const TRect arrow = Shrink(rect_array.DropDownArrow, 1);
    UINT state = DFCS_SCROLLCOMBOBOX | DFCS_FLAT;
    // A disabled button ignores its hover and down states.
    if (!button->Enabled()) {
        state |= DFCS_INACTIVE;
    } else {
        if (button->State().Contains(cdbsHovering))
            state |= DFCS_HOT;
        if (button->State().Contains(cdbsDown))
            state |= DFCS_PUSHED;
    }
    RECT frame{arrow.Left, arrow.Top, arrow.Right, arrow.Bottom};
    DrawFrameControl(canvas->Handle(), &frame, DFC_SCROLL, state);
}

void TLqViewColumn::PaintDropGlyph(TLqColumn* column, TCanvas* canvas, TLqHeaderType,
                                   const TLqRectArrayObject&)
{
    // A 2-pixel bar down the left edge of the full cell marks where a dragged column would land.
    if (!column->DropTarget())
        return;
    const TRect& cell = column->ViewRect();
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(kLqColumnDropMarkColor);
    canvas->FillRect(TRect{cell.Left, cell.Top, cell.Left + 2, cell.Bottom});
}

void TLqViewColumn::PaintFocusRect(TLqColumn*, TCanvas*, TLqHeaderType, const TLqRectArrayObject&)
{
}

void TLqViewColumn::PaintImage(TLqColumn* column, TCanvas* canvas, TLqHeaderType,
                               const TLqRectArrayObject& rect_array, TLqImageSize)
{
    bool is_custom = false;
    // Custom drawing replaces the image list entirely and gets the whole rectangle array plus the
    // shared alpha blender.
    column->ImageDrawIsCustom(0, is_custom);
    if (is_custom) {
        column->ImageDraw(0, canvas, rect_array, LqSharedAlphaBlender());
        return;
    }
    TCustomImageList* list = GetImageList(column);
    const int index = column->ImageIndex();
    if (list == nullptr || index < 0)
        return;
    UINT style = ILD_TRANSPARENT;
    const int overlay = column->ImageOverlayIndex();
    // The overlay image is registered as overlay 1 of the list and then selected through the
    // style's overlay mask.
    if (overlay >= 0) {
        ImageList_SetOverlayImage(list->Handle(), overlay, 1);
        style |= INDEXTOOVERLAYMASK(1);
    }
    const TRect& icon = rect_array.IconRect;
    // Centred in IconRect by the list's image size, with a zero width and height meaning the full
    // image. For a top or bottom image IconRect spans the cell, so the image ends up horizontally
    // centred there.
    ImageList_DrawEx(
        list->Handle(), index, canvas->Handle(), icon.Left + (icon.Width() - list->Width()) / 2,
        icon.Top + (icon.Height() - list->Height()) / 2, 0, 0, CLR_NONE, CLR_NONE, style);
}

TLqImageSize TLqViewColumn::PaintImageSize(TLqColumn*, TLqHeaderType)
{
    // Always small; Paint passes it on, and this class's PaintImage does not read it.
    return eisSmall;
}

void TLqViewColumn::PaintSortGlyph(TLqColumn* column, TCanvas* canvas, TLqHeaderType,
                                   const TLqRectArrayObject& rect_array)
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (host == nullptr || column->SortDirection() == esdNone)
        return;
    // Descending draws ColumnSortDown although the layout was sized with ColumnSortUp.
    TBitmap* glyph = column->SortDirection() == esdAscending
                         ? host->GlobalImages()->ColumnSortUp()
                         : host->GlobalImages()->ColumnSortDown();
    // Drawn at SortRect's top-left, so the bitmap's own size decides how much is painted.
    canvas->Draw(rect_array.SortRect.Left, rect_array.SortRect.Top, glyph);
}

void TLqViewColumn::PaintText(TLqColumn* column, TCanvas* canvas, TLqHeaderType,
                              const TLqRectArrayObject& rect_array, int lines_to_draw)
{
    // A caption that measured empty, or an inverted label, paints no text at all.
    if (rect_array.TextRect.IsEmpty() || rect_array.TextRects.empty())
        return;
    canvas->Brush()->SetStyle(bsClear);
    DrawTextFlags flags = dtfEndEllipsis | AlignmentFlag(column->Alignment());
    // Single-line only when exactly one line is asked for.
    if (lines_to_draw == 1)
        flags |= dtfSingleLine;
    LoadTextFont(column, canvas);
    // Called after the font is loaded, so the host's handler can still change the font or colour
    // for this column.
    if (ILqPaintHost* host = LqPaintHost(OwnerListview()))
        host->DoColumnPaintText(column, canvas);
    TRect text = rect_array.TextRects[0];
    // Only the first line rectangle is drawn into, and the line count passed is CaptionLines, not
    // lines_to_draw.
    DrawTextWithFlags(canvas->Handle(), column->Caption(), text, flags,
                      paint_info_of(column)->CaptionLines());
}

void TLqViewColumn::ReSizeRectArray(TLqRectArrayObjectArray& rect_array)
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    // Without a host the count is zero, and the check below then raises it to one.
    const int columns = host != nullptr ? host->HeaderColumns()->Count() : 0;
    rect_array.resize(static_cast<size_t>(columns));
    if (rect_array.empty())
        rect_array.resize(1);
}

TCustomImageList* TLqViewColumn::GetImageList(TLqColumn*)
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    return host != nullptr ? host->HeaderImages() : nullptr;
}

void TLqViewColumn::GetImageSize(TLqColumn* column, int& image_w, int& image_h)
{
    // Zeroed first so that every path without an image reports a 0 by 0 size.
    image_w = 0;
    image_h = 0;
    bool is_custom = false;
    column->ImageDrawIsCustom(0, is_custom);
    if (is_custom) {
        column->ImageDrawGetSize(0, image_w, image_h);
        return;
    }
    TCustomImageList* list = GetImageList(column);
    if (column->ImageIndex() >= 0 && list != nullptr) {
        image_w = list->Width();
        image_h = list->Height();
    }
}

namespace {

std::unique_ptr<TLqViewColumn> make_column_view(TCustomLqListview* owner)
{
    return std::make_unique<TLqViewColumn>(owner);
}

// A constant static record; its address is what ClassType holds and what class comparisons match.
constexpr TLqViewColumnClassInfo kColumnView{&make_column_view};

}

TLqViewColumnClass LqDefaultColumnViewClass()
{
    // Every call returns the same pointer, so views of the default class compare equal.
    return &kColumnView;
}

}

// The item views of the eight view styles: the icon, small-icon (with list, report and
// grid), thumbnail (with film strip) and tile layouts and what each view answers
// otherwise than the base.

#include "listview/common/rect_routines.h"
#include "listview/common/text_routines.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/item_view.h"
#include "listview/painting/item_view_support.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/paint_info.h"
#include "listview/painting/selection_appearance.h"

#include <memory>

using namespace fw;

namespace vistrel::listview {

using namespace item_view;

namespace {

// Each class record below takes one instance of this factory, so a view of the record's style can
// be built from the record and an owner group alone.
template <typename T>
TLqViewItem* make_styled_view(TLqGroup* owner_group)
{
    return new T(owner_group);
}

// The second field names the parent record: list, report and grid point at the small-icon record,
// film strip at the thumbnail record, and icon, small icon, thumbnail and tile at the base item
// view's record.
const TLqViewItemClassInfo kIconClass{"TLqViewIconItem", TLqViewItem::ClassInfo(),
                                      &make_styled_view<TLqViewIconItem>};
const TLqViewItemClassInfo kSmallIconClass{"TLqViewSmallIconItem", TLqViewItem::ClassInfo(),
                                           &make_styled_view<TLqViewSmallIconItem>};
const TLqViewItemClassInfo kListClass{"TLqViewListItem", &kSmallIconClass,
                                      &make_styled_view<TLqViewListItem>};
const TLqViewItemClassInfo kReportClass{"TLqViewReportItem", &kSmallIconClass,
                                        &make_styled_view<TLqViewReportItem>};
const TLqViewItemClassInfo kGridClass{"TLqViewGridItem", &kSmallIconClass,
                                      &make_styled_view<TLqViewGridItem>};
const TLqViewItemClassInfo kThumbnailClass{"TLqViewThumbnailItem", TLqViewItem::ClassInfo(),
                                           &make_styled_view<TLqViewThumbnailItem>};
const TLqViewItemClassInfo kFilmStripClass{"TLqViewFilmStripItem", &kThumbnailClass,
                                           &make_styled_view<TLqViewFilmStripItem>};
const TLqViewItemClassInfo kTileClass{"TLqViewTileItem", TLqViewItem::ClassInfo(),
                                      &make_styled_view<TLqViewTileItem>};

// A caption that is empty is measured as one blank, so that an empty label keeps a
// line's height.
QString measured(const QString& caption)
{
    return caption.isEmpty() ? QStringLiteral(" ") : caption;
}

// Locks a canvas for measuring; a canvas of the control's own is made while the control
// has a window, else the one given is used.
class MeasuringCanvas {
public:
    // When a control canvas is made, m_own holds it for the object's lifetime, and the Lock taken
    // here is paired with the Unlock in the destructor.
    MeasuringCanvas(ILqPaintHost* owner, TCanvas* given)
    {
        if (owner != nullptr && owner->HostControl()->HandleAllocated()) {
            m_own = std::make_unique<TControlCanvas>();
            m_own->SetControl(owner->HostControl());
            m_canvas = m_own.get();
        } else {
            m_canvas = given;
        }
        if (m_canvas != nullptr)
            m_canvas->Lock();
    }
    // The destructor body runs before the members are destroyed, so an owned canvas is unlocked
    // while it still exists.
    ~MeasuringCanvas()
    {
        if (m_canvas != nullptr)
            m_canvas->Unlock();
    }
    // Copying is deleted because two copies would each Unlock the same canvas.
    MeasuringCanvas(const MeasuringCanvas&) = delete;
    MeasuringCanvas& operator=(const MeasuringCanvas&) = delete;
    TCanvas* Canvas() const { return m_canvas; }

private:
    std::unique_ptr<TControlCanvas> m_own;
    // Null when the control has no window and no canvas was given; then neither Lock nor Unlock is
    // called.
    TCanvas* m_canvas = nullptr;
};

// ---- What the layouts share ---------------------------------------------------------------

enum class CheckPlace {
    // One pixel below the area's top edge.
    BelowTop,
    // Centred in the area's height.
    Centred
};

// The check box at the area's left edge, indented by CheckIndent; without a box, the
// zero-width rectangle along that edge over the area's height.
TRect check_rect(const TLqPaintInfoItem& info, bool has_box, const TRect& area, CheckPlace place)
{
    if (!has_box)
        return TRect{area.Left, area.Top, area.Left, area.Bottom};
    // box.Right and box.Bottom serve as the box's width and height.
    const TRect box = CheckBoxBounds(info.CheckSize());
    const int left = area.Left + info.CheckIndent();
    // For example, with an area at top 10 and 30 high and a box 16 high, Centred puts the box's
    // top at 10 + (30 - 16) / 2 = 17 and BelowTop puts it at 11.
    const int top =
        place == CheckPlace::BelowTop ? area.Top + 1 : area.Top + (area.Height() - box.Bottom) / 2;
    return TRect{left, top, left + box.Right, top + box.Bottom};
}

// Measures the caption in the item's font into FullTextRect without a line limit and
// into TextRect with the view's line count; both start as the label less its margin.
void measure_caption(TLqViewItem& view, TLqItem* item, TLqColumn* column, TCanvas* canvas,
                     const QString& text, DrawTextFlags flags, TLqRectArrayObject& rects)
{
    // The font is loaded first so that both measurements use the item's font for its column
    // position and its selected state.
    view.LoadTextFont(item, ColumnPosition(column), canvas, item->Selected());
    DrawTextWithFlags(canvas->Handle(), text, rects.FullTextRect, flags, -1);
    DrawTextWithFlags(canvas->Handle(), text, rects.TextRect, flags,
                      view.PaintTextLineCount(item, column));
}

// The selection and focus backgrounds around the measured caption, and the editor's
// place on it.
void caption_rects(TLqRectArrayObject& rects)
{
    // Each background reaches 2 pixels past its text on every side: a TextRect of (10, 20, 50, 36)
    // gives a SelectionRect of (8, 18, 52, 38).
    rects.SelectionRect = Grow(rects.TextRect, 2);
    rects.FullFocusSelRect = Grow(rects.FullTextRect, 2);
    rects.EditRect = rects.FullTextRect;
}

}

// ---- Icon ----------------------------------------------------------------------------------

TLqViewItemClass TLqViewIconItem::ClassInfo()
{
    return &kIconClass;
}

// Lays the image out centred across the top, then the check box under it, then the caption in the
// label that fills the rest of the bounds.
void TLqViewIconItem::lay_out_rects(TLqItem* item, TLqColumn* column, TCanvas* canvas,
                                    const TLqPaintInfoItem& info, TLqRectArrayObject& rects)
{
    int image_w = 0;
    int image_h = 0;
    GetImageSize(item, column, image_w, image_h, eikNormal);

    TRect bounds = item->ViewRect();
    bounds.Left += 1;
    rects.BoundsRect = bounds;
    // The image is centred across the bounds: a 32-pixel image in bounds 75 wide starts 21 pixels
    // in.
    const int x = bounds.Left + (bounds.Width() - image_w) / 2;
    rects.IconRect = TRect{x, bounds.Top + 2, x + image_w, bounds.Top + 2 + image_h};
    // The icon rectangle reaches 4 pixels below the image, and the label starts one pixel below
    // that.
    rects.IconRect.Bottom += 4;
    rects.CheckRect =
        check_rect(info, info.CheckType() != ectNone,
                   TRect{bounds.Left, rects.IconRect.Bottom, bounds.Right, bounds.Bottom},
                   CheckPlace::BelowTop);
    // Without a check box CheckRect has zero width at the bounds' left edge, so the label then
    // starts at that edge.
    rects.LabelRect =
        TRect{rects.CheckRect.Right, rects.IconRect.Bottom + 1, bounds.Right, bounds.Bottom};
    rects.TextRect = Shrink(rects.LabelRect, 2);
    rects.FullTextRect = rects.TextRect;
    // Without a measuring canvas, TextRect and FullTextRect stay as the label less its 2-pixel
    // margin.
    if (TCanvas* measure = MeasureCanvas(LqPaintHost(OwnerListview()), canvas))
        measure_caption(
            *this, item, column, measure, measured(item->GetCaptions(ColumnIndex(column))),
            dtfCalcRect | dtfCalcRectKeepWidth | AlignmentFlag(taCenter) | VAlignmentFlag(cvaTop),
            rects);
    caption_rects(rects);
    // The click area is the image plus the measured text, so blank parts of the label do not
    // select the item.
    rects.ClickSelectBoundsRect = LqUnion(rects.IconRect, rects.TextRect);
    rects.DragSelectBoundsRect = rects.ClickSelectBoundsRect;
    rects.FocusChangeInvalidRect = LqUnion(rects.IconRect, rects.FullFocusSelRect);
}

int TLqViewIconItem::PaintTextLineCount(TLqItem* item, TLqColumn*)
{
    // The focused item of a focused control shows its whole caption (-1 lifts the line limit);
    // every other item is held to two lines.
    return item->Focused() && ControlFocused(LqPaintHost(OwnerListview())) ? -1 : 2;
}

// ---- Small icon, list, report, grid ---------------------------------------------------------

TLqViewItemClass TLqViewSmallIconItem::ClassInfo()
{
    return &kSmallIconClass;
}

TRect TLqViewSmallIconItem::CalculateDisplayRect(TLqItem* item, TLqColumn*)
{
    // The whole view rectangle; the report view narrows this to a column.
    return item->ViewRect();
}

TRect TLqViewSmallIconItem::ExpandIconR(TLqItem*, const TLqRectArrayObject&, TLqSelectHitType)
{
    // An empty rectangle: the icon has no hit area of its own here, because ExpandTextR already
    // takes in the image.
    return TRect{};
}

TRect TLqViewSmallIconItem::ExpandTextR(TLqItem*, const TLqRectArrayObject& rects, TLqSelectHitType)
{
    // The hit area spans image and text across, and the full height of the bounds.
    TRect r = LqUnion(rects.IconRect, rects.TextRect);
    r.Top = rects.BoundsRect.Top;
    r.Bottom = rects.BoundsRect.Bottom;
    return r;
}

// Builds the row from left to right: check box, state image, image, then the caption placed in the
// label after them.
void TLqViewSmallIconItem::lay_out_rects(TLqItem* item, TLqColumn* column, TCanvas* canvas,
                                         const TLqPaintInfoItem& info, TLqRectArrayObject& rects)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    const int column_index = ColumnIndex(column);

    // Without a column, the column at position 0 decides the display rectangle, when the owner has
    // positioned columns.
    TLqColumn* display_column = column;
    if (display_column == nullptr && owner != nullptr && PositionedColumnCount(owner) > 0)
        display_column = ColumnAtPosition(owner, 0);
    const TRect d = CalculateDisplayRect(item, display_column);
    rects.BoundsRect = d;
    // Only the column with index 0 gets a check box; other columns get the zero-width edge
    // rectangle.
    rects.CheckRect =
        check_rect(info, info.CheckType() != ectNone && column_index == 0, d, CheckPlace::Centred);
    place_images(item, column, d, rects);

    const int label_left = rects.IconRect.Right + info.CaptionIndent();
    // The label is set only when more than one pixel of the bounds lies right of it; otherwise
    // LabelRect keeps the value it came in with.
    if (label_left < rects.BoundsRect.Right - 1)
        rects.LabelRect = TRect{label_left, d.Top, rects.BoundsRect.Right, d.Bottom};
    place_caption(item, column, canvas, rects);
    // A single line is measured, so the full text and the limited text are the same rectangle.
    rects.FullTextRect = rects.TextRect;
    caption_rects(rects);

    // With full-row select the whole display rectangle selects the item on a click.
    if (FullRowSelect())
        rects.ClickSelectBoundsRect =
            TRect{d.Left, d.Top, rects.BoundsRect.Right, rects.BoundsRect.Bottom};
    else
        rects.ClickSelectBoundsRect = LqUnion(rects.IconRect, rects.SelectionRect);
    // The drag area is the click area trimmed on each side by Percent of its width at 15, so a
    // drag has to start in its middle part.
    const int cut = Percent(rects.ClickSelectBoundsRect.Width(), 15);
    rects.DragSelectBoundsRect = rects.ClickSelectBoundsRect;
    rects.DragSelectBoundsRect.Left += cut;
    rects.DragSelectBoundsRect.Right -= cut;
    rects.FocusChangeInvalidRect = LqUnion(rects.IconRect, rects.FullTextRect);
}

// The state image and the image are placed one after the other, each indented by the item's
// ImageIndent: with no check box at d.Left 0, an indent of 2 and 16-pixel images, the state image
// spans 2 to 18 and the image 20 to 36.
void TLqViewSmallIconItem::place_images(TLqItem* item, TLqColumn* column, const TRect& d,
                                        TLqRectArrayObject& rects)
{
    const int column_index = ColumnIndex(column);
    // An image of the kind after the rectangle before it, indented and centred in the
    // height of d; without one, the zero-width rectangle at the right edge of that one.
    auto image_after = [&](const TRect& before, bool shown, TLqImageKind kind) {
        if (!shown)
            return TRect{before.Right, before.Top, before.Right, before.Bottom};
        int image_w = 0;
        int image_h = 0;
        GetImageSize(item, column, image_w, image_h, kind);
        const int left = before.Right + item->PaintInfo()->ImageIndent();
        const int top = d.Top + (d.Height() - image_h) / 2;
        return TRect{left, top, left + image_w, top + image_h};
    };
    // A state image list alone reserves room for the state image, even when the item has no state
    // index.
    rects.StateRect =
        image_after(rects.CheckRect,
                    PaintStateImage() && (item->GetStateImageIndexes(column_index) >= 0 ||
                                          GetStateImageList(column, item) != nullptr),
                    eikState);
    rects.IconRect =
        image_after(rects.StateRect, item->GetImageIndexes(column_index) >= 0, eikNormal);
}

// Measures the caption in one line, centres a rectangle of that size in the label less 2, then
// moves it to the alignment; it also stores the measured text, its width and the font's handle in
// rects.
void TLqViewSmallIconItem::place_caption(TLqItem* item, TLqColumn* column, TCanvas* canvas,
                                         TLqRectArrayObject& rects)
{
    TSize extent{};
    if (TCanvas* measure = MeasureCanvas(LqPaintHost(OwnerListview()), canvas)) {
        LoadTextFont(item, ColumnPosition(column), measure, item->Selected());
        rects.MeasuredCaption = measured(item->GetCaptions(ColumnIndex(column)));
        extent = TextExtentOnCanvas(rects.MeasuredCaption, measure);
        rects.MeasuredCaptionWidth = extent.cx;
        rects.MeasuredCaptionFont = measure->Font()->Handle();
    }
    // Without a measuring canvas the extent stays zero, so TextRect becomes a zero-size rectangle
    // in the label.
    CenterRectInRect(Shrink(rects.LabelRect, 2), TRect{0, 0, extent.cx, extent.cy}, rects.TextRect);
    switch (PaintTextAlignment(item, column)) {
    case taLeftJustify:
        // Left alignment puts the text at the label's own left edge, not at the inset edge.
        rects.TextRect = LqOffset(rects.TextRect, rects.LabelRect.Left - rects.TextRect.Left, 0);
        break;
    case taRightJustify:
        // Right alignment ends the text 8 pixels inside the label's right edge.
        rects.TextRect =
            LqOffset(rects.TextRect, rects.LabelRect.Right - rects.TextRect.Right - 8, 0);
        break;
    case taCenter:
        break;
    }
}

TAlignment TLqViewSmallIconItem::PaintTextAlignment(TLqItem*, TLqColumn* column)
{
    // The column's alignment, or left alignment when no column is given.
    return column != nullptr ? ColumnAlignment(column) : taLeftJustify;
}

int TLqViewSmallIconItem::PaintTextLineCount(TLqItem*, TLqColumn*)
{
    return 1;
}

TLqCommonVAlignment TLqViewSmallIconItem::PaintTextVAlignment(TLqItem*, TLqColumn* column)
{
    return column != nullptr ? ColumnVAlignment(column) : cvaCenter;
}

TLqViewItemClass TLqViewListItem::ClassInfo()
{
    return &kListClass;
}

TLqViewItemClass TLqViewGridItem::ClassInfo()
{
    return &kGridClass;
}

TLqViewItemClass TLqViewReportItem::ClassInfo()
{
    return &kReportClass;
}

// Without full-row select any point may start a drag; with it, only a selected item may, and only
// from a point on its text or image.
bool TLqViewReportItem::AllowDrag(TLqItem* item, TPoint viewport_point)
{
    if (!FullRowSelect())
        return true;
    if (!item->Selected())
        return false;
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    TLqRectArrayObject rects;
    // The rectangles are laid out with no column and an empty caption, on the owner's scratch
    // canvas or on none when there is no owner.
    ItemRectArray(item, nullptr, owner != nullptr ? owner->ScratchCanvas() : nullptr, QString(),
                  rects);
    return LqContains(LqUnion(rects.TextRect, rects.IconRect), viewport_point);
}

// The column gives the horizontal span and the view rectangle the vertical one; group margins trim
// the first and last positioned columns.
TRect TLqViewReportItem::CalculateDisplayRect(TLqItem* item, TLqColumn* column)
{
    TRect r = item->ViewRect();
    if (column == nullptr)
        return r;
    const TRect span = ColumnDisplayRect(column);
    r.Left = span.Left;
    r.Right = span.Right;
    TLqGroup* group = item->OwnerGroup();
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    if (group == nullptr || owner == nullptr)
        return r;
    const int position = ColumnPosition(column);
    // The column at position 0 starts at the group's left margin size, which replaces its left
    // edge rather than being added to it.
    if (position == 0)
        r.Left = group->MarginLeftSize();
    // The last positioned column gives up the group's right margin; with only one positioned
    // column both trims apply.
    if (position == PositionedColumnCount(owner) - 1)
        r.Right -= group->MarginRightSize();
    return r;
}

TRect TLqViewReportItem::ExpandTextR(TLqItem* item, const TLqRectArrayObject& rects,
                                     TLqSelectHitType select_type)
{
    TRect r = TLqViewSmallIconItem::ExpandTextR(item, rects, select_type);
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    // With full-row select and no item being dragged, the text hit area reaches from the group's
    // left margin to the right of the item's view rectangle.
    if (FullRowSelect() && owner != nullptr && owner->DragItem() == nullptr) {
        if (TLqGroup* group = item->OwnerGroup())
            r.Left = group->MarginLeftSize();
        r.Right = item->ViewRect().Right;
    }
    return r;
}

bool TLqViewReportItem::FullRowSelect()
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    // Taken from the selection appearance, and false when there is no owner.
    return owner != nullptr && owner->SelectionAppearance()->FullRowSelect();
}

bool TLqViewReportItem::PaintStateImage()
{
    // The report view draws state images whenever the item has them.
    return true;
}

bool TLqViewReportItem::SelectionHit(TLqItem* item, const TRect& select_viewport_rect,
                                     TLqSelectHitType select_type)
{
    // An empty selection rectangle never hits, whatever the base test would say.
    return !select_viewport_rect.IsEmpty() &&
           TLqViewSmallIconItem::SelectionHit(item, select_viewport_rect, select_type);
}

TLqViewItem::HitColumn TLqViewReportItem::selection_hit_column() const
{
    // Hit tests for the report view use the first column.
    return HitColumn::First;
}

// ---- Thumbnail, film strip ------------------------------------------------------------------

TLqViewItemClass TLqViewThumbnailItem::ClassInfo()
{
    return &kThumbnailClass;
}

TLqViewItemClass TLqViewFilmStripItem::ClassInfo()
{
    return &kFilmStripClass;
}

TRect TLqViewThumbnailItem::ExpandTextR(TLqItem* item, const TLqRectArrayObject& rects,
                                        TLqSelectHitType select_type)
{
    TRect r = TLqViewItem::ExpandTextR(item, rects, select_type);
    // The text hit area starts at the image's bottom, so it never overlaps the thumbnail.
    r.Top = rects.IconRect.Bottom;
    return r;
}

// The thumbnail fills the bordered bounds less a band below it; the band holds two caption lines,
// or only the check box when captions are hidden.
void TLqViewThumbnailItem::lay_out_rects(TLqItem* item, TLqColumn* column, TCanvas* canvas,
                                         const TLqPaintInfoItem& info, TLqRectArrayObject& rects)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    const bool hide_caption = owner != nullptr && owner->GetPaintInfoItem()->HideCaption();
    const bool has_box = info.CheckType() != ectNone;
    MeasuringCanvas measure(owner, canvas);

    const TRect bounds = Shrink(item->ViewRect(), item->Border());
    rects.BoundsRect = bounds;
    rects.IconRect = bounds;
    // Below the image: two lines of caption, or the check box alone.
    if (!hide_caption) {
        if (measure.Canvas() != nullptr)
            LoadTextFont(item, ColumnPosition(column), measure.Canvas(), item->Selected());
        // Room for two lines of text in the item's font is taken off the image's bottom.
        rects.IconRect.Bottom -= 2 * TextHeight(measure.Canvas());
    } else if (has_box) {
        // With the caption hidden and a check box, the band is the box's height plus 2.
        rects.IconRect.Bottom -= CheckBoxBounds(info.CheckSize()).Bottom + 2;
    }
    rects.CheckRect = check_rect(
        info, has_box, TRect{bounds.Left, rects.IconRect.Bottom, bounds.Right, bounds.Bottom},
        CheckPlace::BelowTop);

    // With the caption hidden, every selection, focus and hit rectangle is the image itself, and
    // the label and text rectangles are not set.
    if (hide_caption) {
        rects.SelectionRect = rects.IconRect;
        rects.FullFocusSelRect = rects.IconRect;
        rects.FocusChangeInvalidRect = rects.IconRect;
        rects.ClickSelectBoundsRect = rects.IconRect;
        rects.DragSelectBoundsRect = rects.IconRect;
        return;
    }

    rects.LabelRect = TRect{rects.CheckRect.Right + item->CaptionIndent(),
                            rects.IconRect.Bottom + 1, bounds.Right, bounds.Bottom};
    rects.TextRect = Shrink(rects.LabelRect, 2);
    rects.FullTextRect = rects.TextRect;
    if (measure.Canvas() != nullptr)
        measure_caption(*this, item, column, measure.Canvas(),
                        item->GetCaptions(ColumnIndex(column)),
                        dtfCalcRect | dtfCalcRectKeepWidth | dtfCenter | dtfVCenter, rects);
    caption_rects(rects);
    rects.FocusChangeInvalidRect = LqUnion(rects.IconRect, rects.FullFocusSelRect);
    // The focused item can be clicked over its full caption; the others only over their limited
    // selection area.
    rects.ClickSelectBoundsRect =
        LqUnion(rects.IconRect, item->Focused() ? rects.FullFocusSelRect : rects.SelectionRect);
    // A drag selects only over the caption.
    rects.DragSelectBoundsRect = rects.TextRect;
}

// Draws the thumbnail's border only when ShowBorder is set; FrameRect paints with the brush, which
// is why the brush colour is set rather than the pen.
void TLqViewThumbnailItem::PaintAfter(TLqItem* item, TLqColumn*, const QString&, TCanvas* canvas,
                                      const TLqRectArrayObject& rects)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    if (owner == nullptr || !owner->GetPaintInfoItem()->ShowBorder())
        return;
    const TLqSelectionAppearance* selection = owner->SelectionAppearance();
    canvas->Brush()->SetStyle(bsSolid);
    // A selected or hilighted item without a gradient gets a 3-pixel frame from the insets 0, 1
    // and 2, in the active selection colour when the control is focused, in popup mode or the item
    // is hilighted, and in the inactive colour otherwise.
    if ((item->Selected() || item->Hilighted()) && !selection->Gradient()) {
        const bool active = ControlFocused(owner) || selection->PopupMode() || item->Hilighted();
        canvas->Brush()->SetColor(active ? selection->Color() : selection->InactiveColor());
        for (int inset = 0; inset < 3; ++inset)
            canvas->FrameRect(Shrink(rects.IconRect, inset));
        return;
    }
    // Every other item gets a 1-pixel frame in its own border colour.
    canvas->Brush()->SetColor(item->BorderColor());
    canvas->FrameRect(rects.IconRect);
}

int TLqViewThumbnailItem::PaintTextLineCount(TLqItem* item, TLqColumn*)
{
    // As in the icon view: no line limit for the focused item of a focused control, else two
    // lines.
    return item->Focused() && ControlFocused(LqPaintHost(OwnerListview())) ? -1 : 2;
}

TLqCommonVAlignment TLqViewThumbnailItem::PaintTextVAlignment(TLqItem*, TLqColumn*)
{
    return cvaCenter;
}

bool TLqViewThumbnailItem::SelectionHit(TLqItem* item, const TRect& select_viewport_rect,
                                        TLqSelectHitType select_type)
{
    // Only drag selection is tested differently; clicks and other select types use the base test.
    if (select_type != eshtDragSelect)
        return TLqViewItem::SelectionHit(item, select_viewport_rect, select_type);
    TLqRectArrayObject rects;
    // When hit_rects fails, the item is not hit; otherwise the drag has to reach the inner part of
    // the image.
    return hit_rects(item, HitColumn::None, rects) &&
           LqIntersects(select_viewport_rect, drag_select_icon(item, rects));
}

bool TLqViewThumbnailItem::SelectionHitPt(TLqItem* item, TPoint viewport_point,
                                          TLqSelectHitType select_type)
{
    if (select_type != eshtDragSelect)
        return TLqViewItem::SelectionHitPt(item, viewport_point, select_type);
    TLqRectArrayObject rects;
    return hit_rects(item, HitColumn::None, rects) &&
           LqContains(drag_select_icon(item, rects), viewport_point);
}

TRect TLqViewThumbnailItem::drag_select_icon(TLqItem* item, const TLqRectArrayObject& rects)
{
    const TRect icon = ExpandIconR(item, rects, eshtDragSelect);
    // The image's hit area is trimmed on each side by Percent of its width at 10, so a drag has to
    // cover more than its outer edge.
    return Shrink(icon, Percent(icon.Width(), 10));
}

// ---- Tile ----------------------------------------------------------------------------------

TLqViewItemClass TLqViewTileItem::ClassInfo()
{
    return &kTileClass;
}

TRect TLqViewTileItem::ExpandIconR(TLqItem*, const TLqRectArrayObject&, TLqSelectHitType)
{
    // The tile has no separate image hit area; ExpandTextR covers the image.
    return TRect{};
}

TRect TLqViewTileItem::ExpandTextR(TLqItem*, const TLqRectArrayObject& rects, TLqSelectHitType)
{
    TRect r = LqUnion(rects.IconRect, rects.TextRect);
    // Image and text across, and the bounds' height less 2 pixels at top and bottom.
    r.Top = rects.BoundsRect.Top + 2;
    r.Bottom = rects.BoundsRect.Bottom - 2;
    return r;
}

// Lays the tile out from left to right: check box centred, image column over the full height, then
// detail lines stacked in the label.
void TLqViewTileItem::lay_out_rects(TLqItem* item, TLqColumn* column, TCanvas* canvas,
                                    const TLqPaintInfoItem& info, TLqRectArrayObject& rects)
{
    int image_w = 0;
    int image_h = 0;
    GetImageSize(item, column, image_w, image_h, eikNormal);

    const TRect bounds = Shrink(item->ViewRect(), item->Border());
    rects.BoundsRect = bounds;
    rects.CheckRect = check_rect(info, info.CheckType() != ectNone, bounds, CheckPlace::Centred);
    const int icon_left = rects.CheckRect.Right + info.ImageIndent();
    // The image column is 4 pixels wider than the image and as tall as the bounds.
    rects.IconRect = TRect{icon_left, bounds.Top, icon_left + image_w + 4, bounds.Bottom};
    // The label starts 2 pixels past the caption indent and ends 2 pixels inside the bounds.
    rects.LabelRect = TRect{rects.IconRect.Right + item->CaptionIndent() + 2, bounds.Top,
                            bounds.Right - 2, bounds.Bottom};
    rects.TextRect = Shrink(rects.LabelRect, 2);
    place_detail_lines(item, column, canvas, rects);

    rects.FullTextRect = rects.TextRect;
    caption_rects(rects);
    // A click on any part from the image's left to the text's right, over the image's full height,
    // selects; with no text, only the image does.
    rects.ClickSelectBoundsRect = rects.TextRect.IsEmpty()
                                      ? rects.IconRect
                                      : TRect{rects.IconRect.Left, rects.IconRect.Top,
                                              rects.TextRect.Right, rects.IconRect.Bottom};
    rects.DragSelectBoundsRect = rects.TextRect;
    // The drag area is the text less the right-hand part given by Percent of its width at 20.
    rects.DragSelectBoundsRect.Right -= Percent(rects.TextRect.Width(), 20);
    rects.FocusChangeInvalidRect = LqUnion(rects.IconRect, rects.FullTextRect);
}

void TLqViewTileItem::place_detail_lines(TLqItem* item, TLqColumn* column, TCanvas* canvas,
                                         TLqRectArrayObject& rects)
{
    constexpr DrawTextFlags kFlags = dtfCalcRect | dtfTop | dtfCalcRectKeepWidth | dtfEndEllipsis;
    // Detail lines one below the other while they fit the label; the first that does
    // not fit ends them.
    const TRect label = rects.LabelRect;
    const int count = item->DetailCount();
    TCanvas* measure = MeasureCanvas(LqPaintHost(OwnerListview()), canvas);
    const int line_count = PaintTextLineCount(item, column);
    std::vector<TRect> lines;
    for (int line = 0; line < count; ++line) {
        TRect r = label;
        if (line > 0) {
            // Each line after the first starts at the bottom of the line before it; once that
            // reaches the label's bottom, no more lines are laid out.
            const int top = lines.back().Bottom;
            if (top >= label.Bottom)
                break;
            r.Top = top;
        }
        const int detail = item->GetDetails(line);
        // A negative detail is measured as a blank, so it still takes a line's height.
        const QString text = measured(detail >= 0 ? item->GetCaptions(detail) : QString());
        if (measure != nullptr) {
            // The first line loads the font for the column's index, each later line the font for
            // its own line number.
            LoadTextFont(item, line == 0 ? ColumnIndex(column) : line, measure, item->Selected());
            // Measuring with dtfCalcRect shrinks r to the text's height while keeping its width.
            DrawTextWithFlags(measure->Handle(), text, r, kFlags, line_count);
        }
        // A line that would reach below the label or measures empty is dropped and ends the list.
        if (r.Bottom > label.Bottom || r.IsEmpty())
            break;
        lines.push_back(r);
    }
    // When the item has details, TextRect becomes the union of the kept lines; with none it stays
    // the label less 2.
    if (count > 0) {
        TRect text{};
        for (const TRect& r : lines)
            text = LqUnion(text, r);
        rects.TextRect = text;
    }
    int shift = 0;
    switch (item->PaintInfo()->VAlignment()) {
    case cvaCenter:
        // For example, with a label 60 high and 30 pixels of text, centring shifts every line down
        // by 15.
        shift = (label.Height() - rects.TextRect.Height()) / 2;
        break;
    case cvaBottom:
        shift = label.Height() - rects.TextRect.Height();
        break;
    case cvaTop:
        break;
    }
    // Empty text is not shifted; otherwise the lines move together with TextRect so they stay
    // stacked.
    if (!rects.TextRect.IsEmpty()) {
        rects.TextRect = LqOffset(rects.TextRect, 0, shift);
        for (TRect& r : lines)
            r = LqOffset(r, 0, shift);
    }
    // The kept lines are handed to PaintText through TextRects.
    rects.TextRects = std::move(lines);
}

// Draws each kept line at its laid-out rectangle with the caption of that line's detail, after
// clipping the header band out of the canvas.
void TLqViewTileItem::PaintText(TLqItem* item, TLqColumn* column, const QString&,
                                const TLqRectArrayObject& rects, TCanvas* canvas, int)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    constexpr DrawTextFlags kFlags = dtfEndEllipsis | dtfTop | dtfLeft;
    const int line_count = PaintTextLineCount(item, column);
    owner->ClipHeader(canvas, false);
    for (size_t line = 0; line < rects.TextRects.size(); ++line) {
        const int detail = item->GetDetails(static_cast<int>(line));
        // A line whose detail is negative keeps its place but draws nothing.
        if (detail < 0)
            continue;
        LoadTextFont(item, static_cast<int>(line), canvas, item->Selected());
        TRect r = rects.TextRects[line];
        DrawTextWithFlags(canvas->Handle(), item->GetCaptions(detail), r, kFlags, line_count);
    }
}

TAlignment TLqViewTileItem::PaintTextAlignment(TLqItem*, TLqColumn*)
{
    // Tile text is always left-aligned, whatever the column says.
    return taLeftJustify;
}

}

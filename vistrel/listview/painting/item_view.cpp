/*
 * Lays out, hit-tests and paints one list item for the base item view, together with small helpers
 * for alignment flags, selection extent and column lookups that the style views also use. Each
 * view class has a class record with a parent link, and style() follows that chain once to find
 * the view-style row. That row answers the base methods for image size, drop marker, overlapped
 * focus, the full-cell shrink and extra-large images. Paint builds one rectangle array through
 * ItemRectArray and then runs its steps in a fixed order, with the canvas state saved before and
 * restored after. Hit tests rebuild the rectangles on the host's scratch canvas and test the text
 * and icon areas as ExpandTextR and ExpandIconR widen them.
 */
#include "listview/painting/item_view.h"

#include "listview/common/blending.h"
#include "listview/common/canvas_store.h"
#include "listview/common/check_bound_manager.h"
#include "listview/common/common_units.h"
#include "listview/common/drawing.h"
#include "listview/common/rect_routines.h"
#include "listview/common/text_routines.h"
#include "listview/layout/view_styles.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/check_hot_track.h"
#include "listview/painting/item_view_support.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/paint_info.h"
#include "listview/painting/selection_appearance.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace fw;

namespace vistrel::listview {

using namespace item_view;

// ---- Shared steps --------------------------------------------------------------------------

namespace item_view {

// Rounds value * percent / 100 to the nearest integer, with halves going away from zero
// (std::lround). For example, Percent(15, 10) gives 1.5, which becomes 2, and Percent(-15, 10)
// gives -2.
int Percent(int value, int percent)
{
    return static_cast<int>(std::lround(static_cast<double>(value) * percent / 100.0));
}

// Any value outside the three cases falls back to left alignment.
DrawTextFlags AlignmentFlag(TAlignment alignment)
{
    switch (alignment) {
    case taLeftJustify:
        return dtfLeft;
    case taRightJustify:
        return dtfRight;
    case taCenter:
        return dtfCenter;
    }
    return dtfLeft;
}

// Any value outside the three cases falls back to top alignment.
DrawTextFlags VAlignmentFlag(TLqCommonVAlignment alignment)
{
    switch (alignment) {
    case cvaTop:
        return dtfTop;
    case cvaBottom:
        return dtfBottom;
    case cvaCenter:
        return dtfVCenter;
    }
    return dtfTop;
}

// Prefers the caller's canvas, then the host's scratch canvas; the result is nullptr when neither
// exists.
TCanvas* MeasureCanvas(ILqPaintHost* owner, TCanvas* canvas)
{
    if (canvas != nullptr)
        return canvas;
    return owner != nullptr ? owner->ScratchCanvas() : nullptr;
}

// The global check-bound manager decides the box when one is installed; otherwise the glyph font
// cell of that size is used.
TRect CheckBoxBounds(int check_size)
{
    if (GlobalCheckBoundManager != nullptr)
        return GlobalCheckBoundManager->CheckBound(check_size);
    return GlyphFontCellSize(check_size);
}

// Returns 0 for a missing canvas or when GetTextMetricsW fails, so callers get no height rather
// than an error.
int TextHeight(TCanvas* canvas)
{
    if (canvas == nullptr)
        return 0;
    TEXTMETRICW metrics{};
    if (!GetTextMetricsW(canvas->Handle(), &metrics))
        return 0;
    return metrics.tmHeight;
}

// Full-cell paint wins over full-item paint. The selection appearance is dereferenced, so it must
// not be null.
SelectionExtent SelectionExtentOf(const TLqSelectionAppearance* selection)
{
    if (selection->FullCellPaint())
        return SelectionExtent::Cell;
    return selection->FullItemPaint() ? SelectionExtent::CaptionAndImage : SelectionExtent::Caption;
}

// Only a report view with a visible first column changes the rectangle: its horizontal span
// becomes that column's, and its top and bottom are kept.
TRect FirstColumnSpan(ILqPaintHost* owner, TRect r)
{
    if (owner->View() == elsReport)
        if (TLqColumn* first = owner->HeaderFirstVisibleColumn()) {
            // The column as the header laid it out: its width may reach past the
            // header's extent, where the header holds its right edge.
            const TRect span = ColumnDisplayRect(first);
            r.Left = span.Left;
            r.Right = span.Right;
        }
    return r;
}

// Cell extent joins the item's whole cell with the focus rectangle and then widens it to the first
// column. Caption-and-image extent adds the icon. Caption extent keeps the focus rectangle alone.
TRect FocusedArea(ILqPaintHost* owner, TLqItem* item, const TLqRectArrayObject& rects)
{
    switch (SelectionExtentOf(owner->SelectionAppearance())) {
    case SelectionExtent::Cell:
        return FirstColumnSpan(owner, LqUnion(item->ViewRect(), rects.FullFocusSelRect));
    case SelectionExtent::CaptionAndImage:
        return LqUnion(rects.FullFocusSelRect, rects.IconRect);
    case SelectionExtent::Caption:
        break;
    }
    return rects.FullFocusSelRect;
}

// False when there is no host; the host's control is assumed to exist.
bool ControlFocused(ILqPaintHost* owner)
{
    return owner != nullptr && owner->HostControl()->Focused();
}

bool PopupMode(ILqPaintHost* owner)
{
    return owner != nullptr && owner->SelectionAppearance()->PopupMode();
}

// The host is dereferenced, so owner must not be null here.
bool EditingItem(ILqPaintHost* owner, TLqItem* item)
{
    return owner->EditRunsOn(item);
}

// Outside a report view, an edit on the item hides its whole caption. In a report view, only the
// cell of the edited column is hidden.
bool EditingCaption(ILqPaintHost* owner, TLqItem* item, TLqColumn* column)
{
    if (!EditingItem(owner, item))
        return false;
    // A report row shows its other cells as they are.
    return owner->View() != elsReport || owner->EditColumn() == column;
}

// A nil column counts as column 0, so calls without a column read the item's first caption, images
// and state images.
int ColumnIndex(TLqColumn* column)
{
    return column != nullptr ? column->Index() : 0;
}

int ColumnPosition(TLqColumn* column)
{
    return column != nullptr ? column->Position() : 0;
}

TAlignment ColumnAlignment(TLqColumn* column)
{
    return column != nullptr ? column->Alignment() : taLeftJustify;
}

// Centre is used when there is no column or the column has no paint info.
TLqCommonVAlignment ColumnVAlignment(TLqColumn* column)
{
    const TLqPaintInfoColumn* info = column != nullptr ? column->PaintInfo() : nullptr;
    return info != nullptr ? info->VAlignment() : cvaCenter;
}

TRect ColumnDisplayRect(TLqColumn* column)
{
    return column != nullptr ? column->ViewRect() : TRect{};
}

int PositionedColumnCount(const ILqPaintHost* owner)
{
    return owner != nullptr ? owner->HeaderPositionCount() : 0;
}

TLqColumn* ColumnAtPosition(const ILqPaintHost* owner, int position)
{
    return owner != nullptr ? owner->HeaderColumnAtPosition(position) : nullptr;
}

}

namespace {

// Serves as the Create hook of a class record; it returns a new T built for the given group.
template <typename T>
TLqViewItem* make_view(TLqGroup* owner_group)
{
    return new T(owner_group);
}

// The base record has no parent, so every walk up the class chain ends here.
const TLqViewItemClassInfo kViewItemClass{"TLqViewItem", nullptr, &make_view<TLqViewItem>};

// A full-cell selection keeps 2 pixels clear of the cell's edge in the views that say so.
void shrink_when_full_cell(const LqViewStyleRow* style, ILqPaintHost* owner, TRect& r)
{
    // The shrink applies only when the style row asks for it and the host's selection paints the
    // full cell.
    if (style != nullptr && style->shrinks_full_cell && owner != nullptr &&
        owner->SelectionAppearance()->FullCellPaint())
        r = Shrink(r, 2);
}

// Puts the canvas's pen, brush and font back when a paint step ends, also on failure.
class CanvasStateScope {
public:
    // Stores the canvas state on construction. The destructor restores it, so the restore also
    // runs on early returns and exceptions.
    CanvasStateScope(TLqCanvasStore* store, TCanvas* canvas) : m_store(store), m_canvas(canvas)
    {
        m_store->StoreCanvasState(m_canvas);
    }
    ~CanvasStateScope() { m_store->RestoreCanvasState(m_canvas); }
    // Copying is deleted because a copy would restore the same stored state a second time.
    CanvasStateScope(const CanvasStateScope&) = delete;
    CanvasStateScope& operator=(const CanvasStateScope&) = delete;

private:
    TLqCanvasStore* m_store;
    TCanvas* m_canvas;
};

}

// Compares cls itself first and then each ancestor. A nil cls returns false.
bool LqViewItemClassInheritsFrom(TLqViewItemClass cls, TLqViewItemClass base)
{
    for (; cls != nullptr; cls = cls->Parent)
        if (cls == base)
            return true;
    return false;
}

// ---- TLqViewItem ---------------------------------------------------------------------------

namespace {

// The item view class of each view style, in TLqListStyle order.
constexpr std::array<TLqViewItemClass (*)(), kLqListStyleCount> kStyleItemViews{
    &TLqViewIconItem::ClassInfo,      &TLqViewSmallIconItem::ClassInfo, &TLqViewListItem::ClassInfo,
    &TLqViewReportItem::ClassInfo,    &TLqViewThumbnailItem::ClassInfo, &TLqViewTileItem::ClassInfo,
    &TLqViewFilmStripItem::ClassInfo, &TLqViewGridItem::ClassInfo,
};
// Ties the array order to the enum values, because both LqDefaultItemViewClass and
// style_row_of_view_class index the array by style. Reordering the enum fails the build instead of
// mismatching views.
static_assert(elsIcon == 0 && elsSmallIcon == 1 && elsList == 2 && elsReport == 3 &&
              elsThumbnail == 4 && elsTile == 5 && elsFilmStrip == 6 && elsGrid == 7);

// The style row of the view class or of its nearest parent that is a style's item view;
// nullptr for the base view and classes of none of the styles.
const LqViewStyleRow* style_row_of_view_class(TLqViewItemClass view_class)
{
    // Tests the class itself before its ancestors. An application class derived from, say, the
    // report view therefore takes the report row, and a class unrelated to every style gets
    // nullptr.
    for (; view_class != nullptr; view_class = view_class->Parent)
        for (size_t i = 0; i < kStyleItemViews.size(); ++i)
            if (kStyleItemViews[i]() == view_class)
                return LqViewStyleOf(static_cast<TLqListStyle>(i));
    return nullptr;
}

}

// An index past the table, including a negative style that wraps to a huge size_t, falls back to
// the base view's record.
TLqViewItemClass LqDefaultItemViewClass(TLqListStyle style)
{
    const auto index = static_cast<size_t>(style);
    return index < kStyleItemViews.size() ? kStyleItemViews[index]() : TLqViewItem::ClassInfo();
}

// The lookup runs once per view object. m_style_known tells "not looked up yet" apart from a
// lookup that found nullptr.
const LqViewStyleRow* TLqViewItem::style()
{
    if (!m_style_known) {
        m_style = style_row_of_view_class(ClassType());
        m_style_known = true;
    }
    return m_style;
}

TLqViewItemClass TLqViewItem::ClassInfo()
{
    return &kViewItemClass;
}

bool TLqViewItem::AllowDrag(TLqItem*, TPoint)
{
    return true;
}

bool TLqViewItem::PaintStateImage()
{
    return false;
}

// The hook runs after FocusedArea has computed the frame, so a view can adjust the frame before it
// is drawn.
void TLqViewItem::AfterFocusRectCalc(TLqItem*, TLqColumn*, const QString&, TRect& local_focus_rect)
{
    shrink_when_full_cell(style(), LqPaintHost(OwnerListview()), local_focus_rect);
}

void TLqViewItem::AfterSelRectCalc(TLqItem*, TLqColumn*, const QString&, TRect& local_sel_rect)
{
    shrink_when_full_cell(style(), LqPaintHost(OwnerListview()), local_sel_rect);
}

TLqInsertMarkerDir TLqViewItem::DropMarkerDir()
{
    const LqViewStyleRow* row = style();
    return row != nullptr ? row->drop_marker : dmdHorz;
}

// Tests the point against the text rectangle laid out for the header's first visible column. A
// disabled item or a missing host gives false.
bool TLqViewItem::EditAreaHitPt(TLqItem* item, TPoint viewport_point)
{
    TLqRectArrayObject rects;
    return hit_rects(item, HitColumn::First, rects) && LqContains(rects.TextRect, viewport_point);
}

// The layout is computed without a caption. With HitColumn::None the layout gets a nil column,
// which counts as column 0.
bool TLqViewItem::hit_rects(TLqItem* item, HitColumn column, TLqRectArrayObject& rects)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    if (item == nullptr || owner == nullptr || !item->Enabled())
        return false;
    ItemRectArray(item, column == HitColumn::First ? owner->HeaderFirstVisibleColumn() : nullptr,
                  owner->ScratchCanvas(), QString(), rects);
    return true;
}

TRect TLqViewItem::ExpandIconR(TLqItem*, const TLqRectArrayObject& rects, TLqSelectHitType)
{
    return rects.IconRect;
}

// A focused item hits on its full text rectangle while the control has focus or popup mode is on;
// otherwise only TextRect counts. The hit type is not used here.
TRect TLqViewItem::ExpandTextR(TLqItem* item, const TLqRectArrayObject& rects, TLqSelectHitType)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    if (item->Focused() && (ControlFocused(owner) || PopupMode(owner)))
        return rects.FullTextRect;
    return rects.TextRect;
}

bool TLqViewItem::FullRowSelect()
{
    return false;
}

// Every kind other than eikNormal reads the state image list. Normal images use the style's image
// size, unless the row asks for extra-large images; in that case extra-large images are tried
// first and large ones are the fallback.
TCustomImageList* TLqViewItem::GetImageList(TLqColumn* column, TLqItem* item, TLqImageKind image)
{
    if (item == nullptr)
        return nullptr;
    const int column_index = ColumnIndex(column);
    if (image != eikNormal)
        return item->GetStateImageList(column_index);
    const LqViewStyleRow* row = style();
    if (row == nullptr || !row->extra_large_images)
        return item->GetImageList(column_index, PaintImageSize());
    // An item without extra-large images shows its large ones.
    TCustomImageList* list = item->GetImageList(column_index, eisExtraLarge);
    return list != nullptr ? list : item->GetImageList(column_index, eisLarge);
}

// Both sizes stay 0 when there is no item, no host, images are hidden, a normal image has a
// negative index, or no list is found. A custom-drawn normal image reports its own size instead of
// its list's.
void TLqViewItem::GetImageSize(TLqItem* item, TLqColumn* column, int& image_w, int& image_h,
                               TLqImageKind image)
{
    image_w = 0;
    image_h = 0;
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    if (item == nullptr || owner == nullptr || !owner->ShowImages())
        return;
    const int column_index = ColumnIndex(column);
    if (image == eikNormal) {
        if (item->GetImageIndexes(column_index) < 0)
            return;
        bool is_custom = false;
        item->ImageDrawIsCustom(column_index, is_custom);
        if (is_custom) {
            item->ImageDrawGetSize(column_index, image_w, image_h);
            return;
        }
    }
    if (TCustomImageList* list = GetImageList(column, item, image)) {
        image_w = list->Width();
        image_h = list->Height();
    }
}

TCustomImageList* TLqViewItem::GetStateImageList(TLqColumn* column, TLqItem* item)
{
    return item != nullptr ? item->GetStateImageList(ColumnIndex(column)) : nullptr;
}

// Lays out the whole array and then picks one rectangle by type. Without a host, the layout gets a
// nil canvas.
TRect TLqViewItem::ItemRect(TLqItem* item, TLqColumn* column, TLqCellRectType rect_type)
{
    TLqRectArrayObject rects;
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    ItemRectArray(item, column, owner != nullptr ? owner->ScratchCanvas() : nullptr, QString(),
                  rects);
    return LqRectOfType(rects, rect_type);
}

void TLqViewItem::ItemRectArray(TLqItem* item, TLqColumn* column, TCanvas* canvas, const QString&,
                                TLqRectArrayObject& rects)
{
    // In this case rects is left exactly as the caller passed it, without being zeroed.
    if (item == nullptr || ColumnPosition(column) < 0)
        return;
    item->SetInitialized(true);
    rects = TLqRectArrayObject{};
    // An item without paint info keeps the zeroed record.
    if (const TLqPaintInfoItem* info = item->PaintInfo())
        lay_out_rects(item, column, canvas, *info, rects);
}

// Every rectangle set here equals the item's cell shrunk by the border. Rectangles not set here,
// such as CheckRect and FullFocusSelRect, stay as ItemRectArray zeroed them.
void TLqViewItem::lay_out_rects(TLqItem* item, TLqColumn*, TCanvas*, const TLqPaintInfoItem& info,
                                TLqRectArrayObject& rects)
{
    rects.BoundsRect = Shrink(item->ViewRect(), info.Border());
    rects.IconRect = rects.BoundsRect;
    rects.LabelRect = rects.BoundsRect;
    rects.ClickSelectBoundsRect = rects.BoundsRect;
    rects.DragSelectBoundsRect = rects.BoundsRect;
    rects.TextRect = rects.BoundsRect;
    rects.SelectionRect = rects.BoundsRect;
    rects.FocusChangeInvalidRect = rects.BoundsRect;
}

// The colour rules apply in order. A gray inactive look overrides everything and skips hot
// tracking. A hilightable item takes the active text colour when the control has focus, popup mode
// is on or the item is hilighted, and the inactive colour otherwise. Hot tracking then overrides
// for a hovered item that is neither selected nor hilighted. Bold is added last, and
// DoItemPaintText lets the host change the result after all of this.
void TLqViewItem::LoadTextFont(TLqItem* item, int position, TCanvas* canvas, bool hilightable)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    if (item == nullptr || owner == nullptr || canvas == nullptr)
        return;
    TFont* font = canvas->Font();
    font->Assign(owner->HostControl()->Font());
    canvas->Brush()->SetStyle(bsClear);
    if (owner->ShowInactive()) {
        font->SetColor(clGrayText);
    } else {
        const TLqSelectionAppearance* selection = owner->SelectionAppearance();
        if (hilightable)
            font->SetColor(ControlFocused(owner) || selection->PopupMode() || item->Hilighted()
                               ? selection->TextColor()
                               : selection->InactiveTextColor());
        TLqHotTrackManager* hot = owner->HotTrack();
        if (hot->Enabled() && !item->Hilighted() && hot->HotObject() == item && !item->Selected()) {
            font->SetColor(hot->Color());
            if (hot->Underline())
                font->SetStyle(font->Style().Include(fsUnderline));
        }
    }
    if (item->Bold())
        font->SetStyle(font->Style().Include(fsBold));
    owner->DoItemPaintText(item, position, canvas);
}

bool TLqViewItem::OverlappedFocus()
{
    const LqViewStyleRow* row = style();
    return row != nullptr && row->overlapped_focus;
}

void TLqViewItem::Paint(TLqItem* item, TLqColumn* column, TCanvas* canvas,
                        const TRect& viewport_clip_rect, bool force_selection_rect_draw)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    if (item == nullptr || owner == nullptr || canvas == nullptr || !item->Visible())
        return;
    // Restores the canvas also when PaintBefore ends painting early.
    CanvasStateScope keep(CanvasStore(), canvas);
    // With a column the caption comes from that column's captions; without one it is the item's
    // Caption.
    const QString caption =
        column != nullptr ? item->GetCaptions(ColumnIndex(column)) : item->Caption();
    TLqRectArrayObject rects;
    ItemRectArray(item, column, canvas, caption, rects);
    // The steps take the rectangles as constant, so that what one step draws leaves the
    // next its own; one array serves them all (a report paints them cell by cell).
    bool handled = false;
    PaintBefore(item, column, caption, canvas, rects, handled);
    if (handled)
        return;
    // The selection background is skipped while an edit runs on any cell of the item. Text and
    // focus are hidden only for the caption being edited.
    if (!EditingItem(owner, item))
        PaintSelectionRect(item, column, caption, rects, canvas, viewport_clip_rect,
                           force_selection_rect_draw);
    PaintImage(item, column, caption, rects, eisSmall, canvas);
    if (!EditingCaption(owner, item, column)) {
        PaintText(item, column, caption, rects, canvas, PaintTextLineCount(item, column));
        if (owner->SelectionAppearance()->UseFocusRect())
            PaintFocusRect(item, column, caption, rects, canvas);
    }
    // The check box is painted even while the caption is being edited.
    PaintCheckBox(item, column, rects, canvas);
    PaintAfter(item, column, caption, canvas, rects);
}

void TLqViewItem::PaintAfter(TLqItem*, TLqColumn*, const QString&, TCanvas*,
                             const TLqRectArrayObject&)
{
}

void TLqViewItem::PaintBefore(TLqItem* item, TLqColumn*, const QString&, TCanvas* canvas,
                              const TLqRectArrayObject& rects, bool& handled)
{
    // The base never sets handled to true; a view that sets it skips every later step, PaintAfter
    // included.
    handled = false;
    // The views of the styles draw no frame of their own.
    if (style() != nullptr || item->Border() <= 0)
        return;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(item->BorderColor());
    canvas->FrameRect(rects.BoundsRect);
}

void TLqViewItem::PaintCheckBox(TLqItem* item, TLqColumn* column, const TLqRectArrayObject& rects,
                                TCanvas* canvas)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    if (owner == nullptr)
        return;
    TLqPaintInfoItem* info = item->PaintInfo();
    const TLqCheckType type = info->CheckType();
    // Check types of none draw nothing, even when they keep room for a box.
    if (type == ectNone || type == ectNoneWithSpace)
        return;
    // Only the first column, or painting without a column, gets a check box.
    if (column != nullptr && ColumnIndex(column) >= 1)
        return;
    // The box is drawn pressed while the check manager's pending object is this item.
    const bool pressed = owner->CheckManager()->PendingObject() == item;
    PaintCheckBox(type, OwnerListview(), info->CheckSize(), item, item->CheckPending(),
                  item->CheckHovering(), info->CheckFlat(), pressed, item->Checked(),
                  item->Enabled(), rects.CheckRect, canvas);
}

void TLqViewItem::PaintFocusRect(TLqItem* item, TLqColumn* column, const QString& caption,
                                 const TLqRectArrayObject& rects, TCanvas* canvas)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    // Full-row-select views draw no focus frame through this step.
    if (FullRowSelect())
        return;
    // The frame is drawn only for the focused item, while the control has focus, and not in
    // columns from index 1 onward.
    if (!item->Focused() || !ControlFocused(owner) || ColumnIndex(column) >= 1)
        return;
    TRect r = FocusedArea(owner, item, rects);
    AfterFocusRectCalc(item, column, caption, r);
    canvas->Brush()->SetColor(owner->HostControl()->Color());
    canvas->Font()->SetColor(clBlack);
    canvas->DrawFocusRect(r);
}

TLqImageSize TLqViewItem::PaintImageSize()
{
    const LqViewStyleRow* row = style();
    return row != nullptr ? row->image_size : eisSmall;
}

// The base view centres its text on at most two lines, starting from the top.
TAlignment TLqViewItem::PaintTextAlignment(TLqItem*, TLqColumn*)
{
    return taCenter;
}

int TLqViewItem::PaintTextLineCount(TLqItem*, TLqColumn*)
{
    return 2;
}

TLqCommonVAlignment TLqViewItem::PaintTextVAlignment(TLqItem*, TLqColumn*)
{
    return cvaTop;
}

void TLqViewItem::PaintText(TLqItem* item, TLqColumn* column, const QString& caption,
                            const TLqRectArrayObject& rects, TCanvas* canvas, int lines_to_draw)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    // An empty text rectangle skips both the font setup and the drawing.
    if (rects.TextRect.IsEmpty())
        return;
    const int column_index = ColumnIndex(column);
    // Selection colours apply in the first column, in every column of a full-row-select view, or
    // when the host groups selections.
    const bool hilightable = (item->Selected() || item->Hilighted()) &&
                             (column_index == 0 || FullRowSelect() || owner->GroupSelections());
    LoadTextFont(item, column_index, canvas, hilightable);
    DrawTextFlags flags = dtfEndEllipsis | AlignmentFlag(PaintTextAlignment(item, column)) |
                          VAlignmentFlag(PaintTextVAlignment(item, column));
    if (lines_to_draw == 1)
        flags |= dtfSingleLine;
    owner->ClipHeader(canvas, false);
    TRect r = rects.TextRect;
    // The layout's measure serves where it measured this caption in this font.
    const bool measured = rects.MeasuredCaptionWidth >= 0 &&
                          rects.MeasuredCaptionFont == canvas->Font()->Handle() &&
                          rects.MeasuredCaption == caption;
    DrawTextWithFlags(canvas->Handle(), caption, r, flags, lines_to_draw,
                      measured ? rects.MeasuredCaptionWidth : -1);
}

// Vertical tests come first. With a cell of (10,10)-(50,30), the point (60,5) gives 1 because it
// is above the cell, even though it also lies to the right; the point (5,40) gives -1 because it
// is below.
int TLqViewItem::PtInRect(TLqItem* item, TLqColumn*, TPoint pt)
{
    const TRect r = item->ViewRect();
    if (pt.Y < r.Top)
        return 1;
    if (pt.Y > r.Bottom)
        return -1;
    if (pt.X < r.Left)
        return 1;
    if (pt.X > r.Right)
        return -1;
    return 0;
}

// Resizes to the positioned column count, growing or shrinking the array. With no columns, only an
// empty array gets one record: 0 columns and 4 records keeps all 4 records.
void TLqViewItem::ReSizeRectArray(TLqRectArrayObjectArray& rect_array)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    const int columns = owner != nullptr ? PositionedColumnCount(owner) : 0;
    if (columns > 0)
        rect_array.resize(static_cast<size_t>(columns));
    else if (rect_array.empty())
        rect_array.resize(1);
}

// The rectangle hits when it meets either the widened text area or the widened icon area.
bool TLqViewItem::SelectionHit(TLqItem* item, const TRect& select_viewport_rect,
                               TLqSelectHitType select_type)
{
    TLqRectArrayObject rects;
    if (!hit_rects(item, selection_hit_column(), rects))
        return false;
    return LqIntersects(select_viewport_rect, ExpandTextR(item, rects, select_type)) ||
           LqIntersects(select_viewport_rect, ExpandIconR(item, rects, select_type));
}

// The point hits when it lies in either the widened text area or the widened icon area.
bool TLqViewItem::SelectionHitPt(TLqItem* item, TPoint viewport_point, TLqSelectHitType select_type)
{
    TLqRectArrayObject rects;
    if (!hit_rects(item, selection_hit_column(), rects))
        return false;
    return LqContains(ExpandTextR(item, rects, select_type), viewport_point) ||
           LqContains(ExpandIconR(item, rects, select_type), viewport_point);
}

// With no canvas given and no window handle yet, nothing is measured and text_r is unchanged.
void TLqViewItem::CalculateTextRect(TLqItem* item, TLqColumn* column, TRect& text_r,
                                    TCanvas* canvas)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    if (item == nullptr || owner == nullptr)
        return;
    // Owns the temporary control canvas, which is freed when the method returns.
    std::unique_ptr<TControlCanvas> own;
    if (canvas == nullptr) {
        if (!owner->HostControl()->HandleAllocated())
            return;
        own = std::make_unique<TControlCanvas>();
        own->SetControl(owner->HostControl());
        canvas = own.get();
    }
    canvas->Lock();
    // The text is measured in the plain, unhighlighted font of position 0, whatever column is
    // passed.
    LoadTextFont(item, 0, canvas, false);
    const DrawTextFlags flags = dtfCalcRect | dtfCalcRectAlign | dtfCalcRectKeepWidth |
                                AlignmentFlag(PaintTextAlignment(item, column)) |
                                VAlignmentFlag(PaintTextVAlignment(item, column));
    // Measures caption 0 into text_r with the line limit of the column's view; the calc flags keep
    // the given width.
    DrawTextWithFlags(canvas->Handle(), item->GetCaptions(0), text_r, flags,
                      PaintTextLineCount(item, column));
    canvas->Unlock();
}

}

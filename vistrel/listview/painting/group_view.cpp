/*
 * Lays out and paints one margin of a list view group at a time. Paint saves the canvas state, has
 * GroupRectArray fill one rectangle set, then runs the paint steps in a fixed order that all read
 * that same set. For the header and footer, margin_rect_array chains the parts from left to right:
 * place_controls places the expand button and check box, then the icon, the label and the caption
 * follow, and the band sits along the margin's bottom. The side margins build their bracket from
 * the header's and footer's band rectangles. The default view class record and the lookup of the
 * expand and collapse bitmaps sit here too.
 */
#include "listview/painting/group_view.h"

#include "listview/common/canvas_store.h"
#include "listview/common/check_bound_manager.h"
#include "listview/common/common_units.h"
#include "listview/common/drawing.h"
#include "listview/common/text_routines.h"
#include "listview/layout/rect_array.h"
#include "listview/model/groups.h"
#include "listview/painting/alpha_blender.h"
#include "listview/painting/model_painting.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/paint_info.h"
#include "platform/gdi.h"
#include "platform/system_metrics.h"

#include <algorithm>
#include <cmath>

using namespace fw;

namespace vistrel::listview {

namespace {

// One static record for the default group view, so every call to LqDefaultGroupViewClass hands
// back the same address and class pointers can be compared directly; its maker builds a fresh
// TLqViewGroup for the given group.
const TLqViewGroupClassInfo kGroupViewClass{
    [](TLqGroup* group) { return std::make_unique<TLqViewGroup>(group); }};

// Right and centre map to their draw-text flags; any other alignment falls back to left.
DrawTextFlags alignment_flag(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return dtfRight;
    case taCenter:
        return dtfCenter;
    default:
        return dtfLeft;
    }
}

// Bottom and centre map to their flags; any other vertical alignment falls back to top.
DrawTextFlags valignment_flag(TLqCommonVAlignment alignment)
{
    switch (alignment) {
    case cvaBottom:
        return dtfBottom;
    case cvaCenter:
        return dtfVCenter;
    default:
        return dtfTop;
    }
}

// What a margin shows: the group's own caption and image in the header, the footer
// margin's in the footer.
struct MarginContent {
    QString caption;
    TAlignment alignment;
    TLqCommonVAlignment valignment;
    int image_index;
    int overlay_index;
};

// The bottom edge reads the footer margin's own caption, alignments and image indexes; every other
// edge, the side margins included, takes the group's caption and images with the paint info's
// alignments.
MarginContent margin_content(TLqGroup* group, TLqGroupMarginEdge edge)
{
    TLqPaintInfoGroup* info = group->PaintInfo();
    if (edge == egmeBottom) {
        const TCustomLqFooterMargin* footer = info->MarginBottom();
        return {footer->Caption(), footer->Alignment(), footer->VAlignment(), footer->ImageIndex(),
                footer->ImageOverlayIndex()};
    }
    return {group->Caption(), info->Alignment(), info->VAlignment(), group->ImageIndex(),
            group->ImageOverlayIndex()};
}

// The room the band takes at the bottom of a header or footer.
int band_space(const TLqPaintInfoGroup* info)
{
    // Band thickness plus a margin above and below it. For example, thickness 2 and margin 3 give
    // 8 pixels; with the band off nothing is reserved.
    return info->BandEnabled() ? info->BandThickness() + 2 * info->BandMargin() : 0;
}

// Grows the rectangle on all four sides; a negative value shrinks it, as the focus rectangle's
// inset of 4 does.
TRect inflated(TRect rect, int by)
{
    rect.Left -= by;
    rect.Top -= by;
    rect.Right += by;
    rect.Bottom += by;
    return rect;
}

// A pen in a plain RGB colour (system colours converted).
void set_pen(TCanvas* canvas, TColor color)
{
    // Width 1 and a solid style, because thick bands are drawn as repeated one-pixel lines rather
    // than one wide line.
    canvas->Pen()->SetColor(color);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetStyle(psSolid);
}

}

// Returns the address of the static record, so repeated calls compare equal.
TLqViewGroupClass LqDefaultGroupViewClass()
{
    return &kGroupViewClass;
}

TBitmap* LqGroupExpandImage(TCustomLqListview* owner)
{
    // Without a paint host there is nothing to look the bitmaps up in, and null is returned.
    const ILqPaintHost* host = LqPaintHost(owner);
    if (host == nullptr)
        return nullptr;
    // The control's own bitmap wins when it has content; otherwise the built-in global bitmap is
    // used.
    if (!host->GroupExpandButton()->Empty())
        return host->GroupExpandButton();
    return host->GlobalImages()->GroupExpandButton();
}

TBitmap* LqGroupCollapseImage(TCustomLqListview* owner)
{
    // Same lookup as the expand image: null without a host, then the control's bitmap if it is not
    // empty, else the global one.
    const ILqPaintHost* host = LqPaintHost(owner);
    if (host == nullptr)
        return nullptr;
    if (!host->GroupCollapseButton()->Empty())
        return host->GroupCollapseButton();
    return host->GlobalImages()->GroupCollapseButton();
}

// ---- Hit tests -------------------------------------------------------------------------------

bool TLqViewGroup::EditAreaHitPt(TLqGroup*, TPoint)
{
    // The group view reports no edit area at any point.
    return false;
}

bool TLqViewGroup::SelectionHit(TLqGroup*, const TRect&, TLqSelectHitType)
{
    // Groups never count as hit by a selection rectangle in this view.
    return false;
}

bool TLqViewGroup::SelectionHitPt(TLqGroup*, TPoint, TLqSelectHitType)
{
    // Nor by a selection point.
    return false;
}

// ---- Sizes -----------------------------------------------------------------------------------

TCustomImageList* TLqViewGroup::GetImageList(TLqGroup* group)
{
    // Asks the group for its small image list.
    return group->GetImageList(-1, eisSmall);
}

void TLqViewGroup::GetExpandImageSize(TLqGroup* group, int& image_w, int& image_h)
{
    // Both outputs start at 0 so an early return leaves a 0 x 0 size.
    image_w = 0;
    image_h = 0;
    TBitmap* expand = LqGroupExpandImage(group->OwnerListview());
    TBitmap* collapse = LqGroupCollapseImage(group->OwnerListview());
    if (expand == nullptr || collapse == nullptr)
        return;
    // Taking the larger of the two bitmaps gives a button rectangle that fits either state, so the
    // caption does not shift when the group is expanded or collapsed.
    image_w = std::max(expand->Width(), collapse->Width());
    image_h = std::max(expand->Height(), collapse->Height());
}

void TLqViewGroup::GetImageSize(TLqGroup* group, int& image_w, int& image_h)
{
    image_w = 0;
    image_h = 0;
    bool is_custom = false;
    // A custom-drawn image reports its own size and skips the image list entirely.
    group->ImageDrawIsCustom(-1, is_custom);
    if (is_custom) {
        group->ImageDrawGetSize(-1, image_w, image_h);
        return;
    }
    TCustomImageList* list = GetImageList(group);
    // An image list without a valid image index reserves no room.
    if (group->ImageIndex() >= 0 && list != nullptr) {
        image_w = list->Width();
        image_h = list->Height();
    }
}

// ---- Rectangles ------------------------------------------------------------------------------

void TLqViewGroup::GroupRectArray(TLqGroup* group, TLqGroupMarginEdge edge, const TRect& obj_rect,
                                  TLqRectArrayObject& rects)
{
    // Marks the group as laid out before any rectangle is computed.
    group->SetInitialized(true);
    // Clears every rectangle first, so fields this edge does not set stay empty; the background
    // and foreground edges therefore keep an empty BandRect, and PaintBand skips them.
    rects = TLqRectArrayObject{};
    rects.GroupRect = obj_rect;
    rects.BackGndRect = group->BoundsRectBkGnd();
    switch (edge) {
    case egmeTop:
    case egmeBottom:
        margin_rect_array(group, edge, obj_rect, rects);
        return;
    case egmeLeft:
    case egmeRight: {
        // The side brackets reach from the header's band to the footer's.
        TLqRectArrayObject top;
        TLqRectArrayObject bottom;
        margin_rect_array(group, egmeTop, group->BoundsRectTopMargin(), top);
        margin_rect_array(group, egmeBottom, group->BoundsRectBottomMargin(), bottom);
        const int thickness = group->PaintInfo()->BandThickness();
        // Centres the band thickness in the side margin. For example, a width of 20 and thickness
        // 4 give an inset of 8, so the left bracket runs from Left + 8 to Right, and the right
        // bracket from Left to Right - 8.
        const int inset = (obj_rect.Width() - thickness) / 2;
        if (edge == egmeLeft)
            rects.BandRect = TRect{obj_rect.Left + inset, top.BandRect.Top, obj_rect.Right,
                                   bottom.BandRect.Bottom - 1};
        else
            rects.BandRect = TRect{obj_rect.Left, top.BandRect.Top, obj_rect.Right - inset,
                                   bottom.BandRect.Bottom - 1};
        return;
    }
    case egmeBackground:
    case egmeForeground:
        return;
    }
}

namespace {

// The band of a margin: the margin's full width and the band's thickness above the band
// margin, or the band's length from the left and thickness plus margin high; moved right
// by the band indent. Empty while the band is off.
TRect band_rect(const TLqPaintInfoGroup* info, const TRect& area)
{
    // An empty rectangle makes PaintBand return early.
    if (!info->BandEnabled())
        return TRect{};
    const int margin = info->BandMargin();
    const int thickness = info->BandThickness();
    // The full-width band leaves one margin below it. The short band starts one margin higher and
    // is BandLength wide. For example, with Bottom 40, margin 3 and thickness 2, the full band
    // spans 35..37 and the short band 33..37.
    const TRect band =
        info->BandFullWidth()
            ? TRect{area.Left, area.Bottom - margin - thickness, area.Right, area.Bottom - margin}
            : TRect{area.Left, area.Bottom - 2 * margin - thickness, area.Left + info->BandLength(),
                    area.Bottom - margin};
    return LqOffset(band, info->BandIndent(), 0);
}

// The caption's extent at the label's top left, cut to the label, then aligned in it
// horizontally and in the margin above the band vertically.
TRect place_caption(const TRect& label, const TRect& area, TSize extent, TAlignment alignment,
                    TLqCommonVAlignment valignment, int band)
{
    // The text starts at the label's top left and is clipped to the label, so an overlong caption
    // never spills past it.
    TRect text{label.Left, label.Top, label.Left + extent.cx, label.Top + extent.cy};
    text.Right = std::min(text.Right, label.Right);
    text.Bottom = std::min(text.Bottom, label.Bottom);
    // Horizontal room left in the label. For example, label width 200 and text width 80 leave 120;
    // centring moves the text 60 to the right.
    const int spare_w = label.Width() - text.Width();
    if (alignment == taRightJustify)
        text = LqOffset(text, spare_w, 0);
    else if (alignment == taCenter)
        text = LqOffset(text, spare_w / 2, 0);
    // Vertical offsets are measured from the label's top and use the whole margin's height minus
    // the band. For example, area height 40, band 6 and text height 16 give a bottom offset of 18
    // and a centre offset of (40 - 22) / 2 = 9.
    if (valignment == cvaBottom)
        text = LqOffset(text, 0, area.Height() - text.Height() - band);
    else if (valignment == cvaCenter)
        text = LqOffset(text, 0, (area.Height() - (band + text.Height())) / 2);
    return text;
}

}

void TLqViewGroup::margin_rect_array(TLqGroup* group, TLqGroupMarginEdge edge,
                                     const TRect& obj_rect, TLqRectArrayObject& rects)
{
    // The area reference below points into rects, so GroupRect has to be set before it is read.
    rects.GroupRect = obj_rect;
    TLqPaintInfoGroup* info = group->PaintInfo();
    ILqPaintHost* host = LqPaintHost(group->OwnerListview());
    const MarginContent content = margin_content(group, edge);
    const TRect& area = rects.GroupRect;
    const int band = band_space(info);
    // The image's size is asked first (a custom image answers through events).
    int image_w = 0;
    int image_h = 0;
    GetImageSize(group, image_w, image_h);
    // The expand button and check box must be placed first: the icon, label and caption are all
    // positioned from their right edges.
    place_controls(group, edge, obj_rect, rects);

    // Without an image the icon rectangle has zero width at the check box's right edge, so the
    // caption follows the check box directly.
    if (group->ImageIndex() < 0) {
        rects.IconRect = TRect{rects.CheckRect.Right, rects.CheckRect.Top, rects.CheckRect.Right,
                               rects.CheckRect.Bottom - band};
    } else {
        // Worked chain: expand button 4..16, check box 18..31, ImageIndent 4 and a 16-pixel image
        // give an icon at 35..51; a CaptionIndent of 5 then starts the label at 56.
        const int left = rects.CheckRect.Right + info->ImageIndent();
        rects.IconRect = TRect{left, area.Top, left + image_w, area.Bottom - band};
    }

    // The label takes its vertical span from the expand button rectangle, which runs from the
    // margin's top to just above the band.
    rects.LabelRect = TRect{rects.IconRect.Right + info->CaptionIndent(),
                            rects.ExpandButtonRect.Top, area.Right, rects.ExpandButtonRect.Bottom};
    TSize extent{0, 0};
    // The caption is measured only once the host window has a handle; before that the extent stays
    // 0 x 0, TextRect comes out empty and PaintText draws nothing.
    if (host != nullptr && host->HostControl()->HandleAllocated()) {
        TCanvas* canvas = host->ControlCanvas();
        // The same font that PaintText will load, including any change made by the paint-text
        // event, so the measured extent matches the drawn text.
        LoadTextFont(group, canvas);
        extent = TextExtentInFont(content.caption, canvas->Font());
    }
    rects.TextRect =
        place_caption(rects.LabelRect, area, extent, content.alignment, content.valignment, band);
    rects.BandRect = band_rect(info, area);
}

void TLqViewGroup::place_controls(TLqGroup* group, TLqGroupMarginEdge edge, const TRect& obj_rect,
                                  TLqRectArrayObject& rects)
{
    TLqPaintInfoGroup* info = group->PaintInfo();
    ILqPaintHost* host = LqPaintHost(group->OwnerListview());
    const bool top_margin = edge == egmeTop;
    const TRect& area = rects.GroupRect;
    const int band = band_space(info);
    int expand_w = 0;
    int expand_h = 0;
    GetExpandImageSize(group, expand_w, expand_h);
    // Adds one pixel per 96 dpi of the host canvas, rounded: 96 dpi adds 1, 144 dpi adds 2 (1.5
    // rounded up).
    if (host != nullptr && host->HostControl()->HandleAllocated()) {
        const int dpi = GetDeviceCaps(host->ControlCanvas()->Handle(), LOGPIXELSX);
        expand_w += static_cast<int>(std::lround(dpi / 96.0));
    }
    // Only the header of an expandable group gets a button; every other case gets a zero-width
    // rectangle at the margin's left edge, so the check box starts there.
    if (top_margin && info->Expandable()) {
        const int left = area.Left + info->ExpandImageIndent();
        rects.ExpandButtonRect = TRect{left, area.Top, left + expand_w, area.Bottom - band};
    } else {
        rects.ExpandButtonRect = TRect{area.Left, area.Top, area.Left, area.Bottom - band};
    }

    // Any check type other than ectNone reserves box space in the header, ectNoneWithSpace
    // included; otherwise the check rectangle has zero width at the button's right edge.
    if (!(top_margin && info->CheckType() != ectNone)) {
        rects.CheckRect = TRect{rects.ExpandButtonRect.Right, obj_rect.Top,
                                rects.ExpandButtonRect.Right, obj_rect.Bottom};
        return;
    }
    // The box size comes from the global check bound manager when there is one, else from the
    // glyph font's cell size.
    TRect box = GlobalCheckBoundManager != nullptr
                    ? GlobalCheckBoundManager->CheckBound(info->CheckSize())
                    : GlyphFontCellSize(info->CheckSize());
    const int box_height = box.Height();
    // Centred in the margin above the band by default. For example, obj height 40, band 8 and box
    // 13 put the top at obj.Top + 9. Top alignment uses obj.Top + 2, and bottom alignment puts the
    // box 2 pixels above the band.
    int top = obj_rect.Top + (obj_rect.Height() - (band + box_height)) / 2;
    if (info->VAlignment() == cvaTop)
        top = obj_rect.Top + 2;
    else if (info->VAlignment() == cvaBottom)
        top = obj_rect.Bottom - band - box_height - 2;
    // Moves the box so its left edge is CheckIndent past the expand button and its top edge is the
    // computed top.
    rects.CheckRect =
        LqOffset(box, rects.ExpandButtonRect.Right + info->CheckIndent() - box.Left, top - box.Top);
}

// ---- Painting --------------------------------------------------------------------------------

void TLqViewGroup::LoadTextFont(TLqGroup* group, TCanvas* canvas)
{
    // Nothing is loaded without a canvas or a paint host, and the canvas font stays as it was.
    if (canvas == nullptr)
        return;
    ILqPaintHost* host = LqPaintHost(group->OwnerListview());
    if (host == nullptr)
        return;
    canvas->SetFont(host->GroupFont());
    canvas->Brush()->SetStyle(bsClear);
    // The highlight text colour is used only when both the group and its host control have focus.
    if (group->Focused() && host->HostControl()->Focused())
        canvas->Font()->SetColor(clHighlightText);
    if (group->Bold())
        canvas->Font()->SetStyle(canvas->Font()->Style().Include(fsBold));
    // Called last so the application's handler sees and may override the colour and weight set
    // above.
    host->DoGroupPaintText(group, canvas);
}

void TLqViewGroup::Paint(TLqGroup* group, TLqGroupMarginEdge edge, const TRect& obj_rect,
                         TCanvas* canvas)
{
    // An empty rectangle or a missing canvas paints nothing and leaves the canvas state untouched.
    if (obj_rect.IsEmpty() || canvas == nullptr)
        return;
    TLqCanvasStore* store = CanvasStore();
    store->StoreCanvasState(canvas);
    // The destructor restores the saved canvas state on every exit from Paint, including one by
    // exception.
    struct Restore {
        TLqCanvasStore* store;
        TCanvas* canvas;
        ~Restore() { store->RestoreCanvasState(canvas); }
    } restore{store, canvas};

    TLqRectArrayObject rects;
    // The rectangles are computed fresh for each paint, and every step below reads this one set.
    GroupRectArray(group, edge, obj_rect, rects);
    // The order is the z-order: later steps draw over earlier ones. The selection fill comes
    // before the text so the caption stays visible on the highlight.
    PaintBefore(group, canvas, edge, obj_rect, rects);
    PaintBackground(group, canvas, edge, obj_rect, rects);
    if (edge == egmeTop)
        PaintCheckBox(group, canvas, rects);
    PaintSelectionRect(group, canvas, obj_rect, rects);
    PaintFocusRect(group, canvas, edge, obj_rect, rects);
    PaintText(group, edge, canvas, obj_rect, rects);
    PaintBand(group, canvas, edge, obj_rect, rects);
    PaintExpandButton(group, canvas, edge, obj_rect, rects);
    PaintImage(group, canvas, edge, obj_rect, rects);
    PaintAfter(group, canvas, edge, obj_rect, rects);
}

// An empty hook; a derived view may override it to paint beneath everything else.
void TLqViewGroup::PaintBefore(TLqGroup*, TCanvas*, TLqGroupMarginEdge, const TRect&,
                               const TLqRectArrayObject&)
{
}

// An empty hook for a custom background.
void TLqViewGroup::PaintBackground(TLqGroup*, TCanvas*, TLqGroupMarginEdge, const TRect&,
                                   const TLqRectArrayObject&)
{
}

// An empty hook that runs after every built-in step.
void TLqViewGroup::PaintAfter(TLqGroup*, TCanvas*, TLqGroupMarginEdge, const TRect&,
                              const TLqRectArrayObject&)
{
}

void TLqViewGroup::PaintCheckBox(TLqGroup* group, TCanvas* canvas, const TLqRectArrayObject& rects)
{
    TLqPaintInfoGroup* info = group->PaintInfo();
    const TLqCheckType type = info->CheckType();
    // ectNoneWithSpace draws no box, even though place_controls reserves room for one.
    if (type == ectNone || type == ectNoneWithSpace)
        return;
    TCustomLqListview* owner = group->OwnerListview();
    const ILqPaintHost* host = LqPaintHost(owner);
    // Drawn as pressed only while the group's click is pending and the host also records a pending
    // checkbox click.
    const bool pressed = group->CheckPending() && host != nullptr &&
                         host->States().Contains(ebcsCheckboxClickPending);
    TLqOwnedPersistentView::PaintCheckBox(
        type, owner, info->CheckSize(), group, group->CheckPending(), group->CheckHovering(),
        info->CheckFlat(), pressed, group->Checked(), group->Enabled(), rects.CheckRect, canvas);
}

void TLqViewGroup::PaintSelectionRect(TLqGroup* group, TCanvas* canvas, const TRect&,
                                      const TLqRectArrayObject& rects)
{
    // The fill is drawn only for a selected group with a non-empty text rectangle and a caption of
    // its own.
    if (!group->Selected() || rects.TextRect.IsEmpty() || group->Caption().isEmpty())
        return;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clHighlight);
    // The highlight extends 2 pixels beyond the text on every side.
    canvas->FillRect(inflated(rects.TextRect, 2));
}

void TLqViewGroup::PaintFocusRect(TLqGroup* group, TCanvas* canvas, TLqGroupMarginEdge edge,
                                  const TRect&, const TLqRectArrayObject& rects)
{
    // The focus rectangle is drawn only in the foreground step, over the whole group.
    if (edge != egmeForeground || !group->Focused() || rects.GroupRect.IsEmpty())
        return;
    ILqPaintHost* host = LqPaintHost(group->OwnerListview());
    canvas->Brush()->SetStyle(bsSolid);
    // Uses the control's colour as the brush, or the window colour when there is no host.
    canvas->Brush()->SetColor(host != nullptr ? host->HostControl()->Color() : clWindow);
    canvas->Font()->SetColor(clBlack);
    // Inset 4 pixels inside the group rectangle.
    canvas->DrawFocusRect(inflated(rects.GroupRect, -4));
}

void TLqViewGroup::PaintText(TLqGroup* group, TLqGroupMarginEdge edge, TCanvas* canvas,
                             const TRect&, const TLqRectArrayObject& rects)
{
    const MarginContent content = margin_content(group, edge);
    // An empty rectangle or caption draws nothing and skips the font load.
    if (rects.TextRect.IsEmpty() || content.caption.isEmpty())
        return;
    LoadTextFont(group, canvas);
    TRect text = rects.TextRect;
    // TextRect is already aligned, but the same alignment flags are passed too. Single line with
    // end ellipsis shortens a caption cut off by the label.
    const DrawTextFlags flags = dtfSingleLine | dtfEndEllipsis | alignment_flag(content.alignment) |
                                valignment_flag(content.valignment);
    DrawTextWithFlags(canvas->Handle(), content.caption, text, flags, 1);
}

void TLqViewGroup::PaintBand(TLqGroup* group, TCanvas* canvas, TLqGroupMarginEdge edge,
                             const TRect& obj_rect, const TLqRectArrayObject& rects)
{
    TLqPaintInfoGroup* info = group->PaintInfo();
    // Returns when the band is off or its rectangle is empty, as it is for the background and
    // foreground edges.
    if (!info->BandEnabled() || rects.BandRect.IsEmpty())
        return;
    switch (edge) {
    case egmeTop:
    case egmeBottom:
        paint_horizontal_band(group, canvas, obj_rect, rects);
        return;
    case egmeLeft:
        paint_bracket(group, canvas, rects, true);
        return;
    case egmeRight:
        paint_bracket(group, canvas, rects, false);
        return;
    case egmeBackground:
    case egmeForeground:
        return;
    }
}

void TLqViewGroup::paint_horizontal_band(TLqGroup* group, TCanvas* canvas, const TRect& obj_rect,
                                         const TLqRectArrayObject& rects)
{
    TLqPaintInfoGroup* info = group->PaintInfo();
    // The pen lines start one band margin below the band rectangle's top.
    const int y = rects.BandRect.Top + info->BandMargin();
    const int thickness = info->BandThickness();
    if (!info->BandBlended()) {
        set_pen(canvas, info->BandColor());
        // A full-width band spans the whole margin; a short one runs BandLength from the band
        // rectangle's left edge.
        const int left = info->BandFullWidth() ? obj_rect.Left : rects.BandRect.Left;
        const int right = info->BandFullWidth() ? obj_rect.Right : left + info->BandLength();
        for (int row = 0; row < thickness; ++row) {
            canvas->MoveTo(left, y + row);
            canvas->LineTo(right, y + row);
        }
        return;
    }
    // A non-positive BandLength draws no blended band, even one that is full width.
    if (info->BandLength() <= 0)
        return;
    const int length = info->BandFullWidth() ? obj_rect.Width() : info->BandLength();
    // The colour steps divide by the length: a band without length has nothing to fade
    // over and draws nothing.
    if (length <= 0)
        return;
    const int start = info->BandFullWidth() ? obj_rect.Left : rects.BandRect.Left;
    // Each colour is resolved to RGB, then split into its three low bytes, each faded linearly.
    const auto from = static_cast<uint32_t>(ColorToRGB(info->BandColor()));
    const auto to = static_cast<uint32_t>(ColorToRGB(info->BandColorFade()));
    double channel[3];
    double step[3];
    for (int c = 0; c < 3; ++c) {
        channel[c] = static_cast<double>((from >> (8 * c)) & 0xFF);
        // Per-pixel change of each byte. For example, a byte going from 0 to 100 over a length of
        // 50 changes by 2 per column.
        step[c] = (static_cast<double>((to >> (8 * c)) & 0xFF) - channel[c]) / length;
    }
    set_pen(canvas, static_cast<TColor>(from));
    // Draws length + 1 vertical lines, one per column, each BandThickness tall.
    for (int i = 0; i <= length; ++i) {
        canvas->MoveTo(start + i, y);
        canvas->LineTo(start + i, y + thickness);
        // The next line takes the colour of this step.
        uint32_t color = 0;
        for (int c = 0; c < 3; ++c) {
            const long value = std::lround(i * step[c] + channel[c]);
            // Each byte is rounded and clamped to 0..255 before being put back at its shift.
            color |= static_cast<uint32_t>(std::clamp<long>(value, 0, 255)) << (8 * c);
        }
        canvas->Pen()->SetColor(static_cast<TColor>(color));
    }
}

void TLqViewGroup::paint_bracket(TLqGroup* group, TCanvas* canvas, const TLqRectArrayObject& rects,
                                 bool left)
{
    TLqPaintInfoGroup* info = group->PaintInfo();
    const int radius = info->BandRadius();
    const int thickness = info->BandThickness();
    const TRect& band = rects.BandRect;
    // A blended right bracket uses the fade colour, the colour the blended horizontal band ends
    // in; every other bracket uses the band colour.
    set_pen(canvas, !left && info->BandBlended() ? info->BandColorFade() : info->BandColor());
    // The straight parts: the top and bottom arms and the upright.
    const int arm_from = left ? band.Left + radius : band.Left;
    const int arm_to = left ? band.Right + 1 : band.Right - radius + 1;
    for (int c = 0; c < thickness; ++c) {
        canvas->MoveTo(arm_from, band.Top + c);
        canvas->LineTo(arm_to, band.Top + c);
        canvas->MoveTo(arm_from, band.Bottom - c);
        canvas->LineTo(arm_to, band.Bottom - c);
        // Each pass moves the upright one pixel inward: rightward on the left bracket, leftward on
        // the right one.
        const int x = left ? band.Left + c : band.Right - c;
        canvas->MoveTo(x, band.Top + radius);
        canvas->LineTo(x, band.Bottom - radius + 1);
    }
    // The rounded corners, one quarter arc per step of the thickness. Each arc starts
    // at its own first point, so that no line joins it to the pen's last position.
    HDC dc = canvas->Handle();
    // Both corners share the centre's x, set one radius in from the rounded side.
    const int centre_x = left ? band.Left + radius : band.Right - radius;
    const struct {
        int centre_y;
        float start_angle;
    } corners[2] = {{band.Top + radius, left ? 90.0f : 0.0f},
                    {band.Bottom - radius, left ? 180.0f : 270.0f}};
    for (int c = 0; c < thickness; ++c) {
        // Each thickness step draws a smaller concentric arc; the loop stops once the radius would
        // go negative.
        const int arc_radius = radius - c;
        if (arc_radius < 0)
            break;
        for (const auto& corner : corners) {
            const double angle = corner.start_angle * M_PI / 180.0;
            // The y term is subtracted because screen y grows downward while the angle is measured
            // upward.
            MoveToEx(dc, centre_x + static_cast<int>(std::lround(arc_radius * std::cos(angle))),
                     corner.centre_y - static_cast<int>(std::lround(arc_radius * std::sin(angle))),
                     nullptr);
            AngleArc(dc, centre_x, corner.centre_y, static_cast<DWORD>(arc_radius),
                     corner.start_angle, 90.0f);
        }
    }
}

void TLqViewGroup::PaintExpandButton(TLqGroup* group, TCanvas* canvas, TLqGroupMarginEdge edge,
                                     const TRect&, const TLqRectArrayObject& rects)
{
    if (edge != egmeTop || !group->PaintInfo()->Expandable())
        return;
    // Themes are never in use on this platform (the canvas control's DrawWithThemes), so
    // the buttons are always the bitmaps.
    TCustomLqListview* owner = group->OwnerListview();
    // An expanded group shows the collapse image, a collapsed one the expand image.
    TBitmap* image = group->Expanded() ? LqGroupCollapseImage(owner) : LqGroupExpandImage(owner);
    if (image == nullptr || image->Empty())
        return;
    const TRect& button = rects.ExpandButtonRect;
    // The image is centred in the button rectangle; top and bottom alignment move it to 2 pixels
    // from that edge instead.
    const int x = button.Left + (button.Width() - image->Width()) / 2;
    int y = button.Top + (button.Height() - image->Height()) / 2;
    if (group->PaintInfo()->VAlignment() == cvaTop)
        y = button.Top + 2;
    else if (group->PaintInfo()->VAlignment() == cvaBottom)
        y = button.Bottom - 2 - image->Height();
    canvas->Draw(x, y, image);
}

void TLqViewGroup::PaintImage(TLqGroup* group, TCanvas* canvas, TLqGroupMarginEdge edge,
                              const TRect&, const TLqRectArrayObject& rects)
{
    if (edge != egmeTop && edge != egmeBottom)
        return;
    bool is_custom = false;
    group->ImageDrawIsCustom(-1, is_custom);
    // A custom image draws itself with the full rectangle set and the shared alpha blender, and
    // skips the image list.
    if (is_custom) {
        group->ImageDraw(-1, canvas, rects, LqSharedAlphaBlender());
        return;
    }
    const MarginContent content = margin_content(group, edge);
    TCustomImageList* list = GetImageList(group);
    if (list == nullptr || content.image_index < 0)
        return;
    const int image_w = list->Width();
    const int image_h = list->Height();
    const TRect& icon = rects.IconRect;
    // The image is centred in the icon rectangle, or placed 2 pixels from its top or bottom for
    // those alignments.
    const int x = icon.Left + (icon.Width() - image_w) / 2;
    int y = icon.Top + (icon.Height() - image_h) / 2;
    if (group->PaintInfo()->VAlignment() == cvaTop)
        y = icon.Top + 2;
    else if (group->PaintInfo()->VAlignment() == cvaBottom)
        y = icon.Bottom - image_h - 2;
    UINT style = ILD_TRANSPARENT;
    if (content.overlay_index >= 0) {
        // Registers the overlay in the list's overlay slot 1, then selects that slot through the
        // draw style.
        ImageList_SetOverlayImage(list->Handle(), content.overlay_index, 1);
        style |= INDEXTOOVERLAYMASK(1);
    }
    ImageList_DrawEx(list->Handle(), content.image_index, canvas->Handle(), x, y, 0, 0, CLR_NONE,
                     CLR_NONE, style);
}

// ---- The group's painting --------------------------------------------------------------------

void TLqModelPainting::PaintGroup(TLqGroup* group, TLqGroupMarginEdge edge, const TRect& obj_rect,
                                  TCanvas* canvas)
{
    // Painting goes through the group's own view object, so a custom view class's overrides take
    // effect.
    group->View()->Paint(group, edge, obj_rect, canvas);
}

}

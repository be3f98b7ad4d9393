// The painting steps of the item view that reach the pixels: the selection background
// on each of its roads (gradient, alpha blended, rounded, blurred, solid), the image
// with its clip, and the check-box painter of every view.

#include "listview/common/blending.h"
#include "listview/common/drawing.h"
#include "listview/common/rect_routines.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/selection_group.h"
#include "listview/painting/alpha_blender.h"
#include "listview/painting/item_view.h"
#include "listview/painting/item_view_support.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/paint_info.h"
#include "listview/painting/selection_appearance.h"
#include "platform/image_lists.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace fw;

namespace vistrel::listview {

using namespace item_view;

namespace {

// The colours of one selection background.
struct SelectionColours {
    TColor font;
    TColor pen;
    TColor brush;
    TColor fill;
    TColor gradient_top;
    TColor gradient_bottom;
};

// A 32-bit bitmap of w x h holding what the canvas shows at (x, y) (logical
// coordinates).
std::unique_ptr<TBitmap> copy_background(TCanvas* canvas, int x, int y, int w, int h)
{
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixelFormat(pf32bit);
    bitmap->SetSize(w, h);
    BitBlt(bitmap->Canvas()->Handle(), 0, 0, w, h, canvas->Handle(), x, y, SRCCOPY);
    return bitmap;
}

uint8_t channel(uint32_t pixel, int shift)
{
    return static_cast<uint8_t>((pixel >> shift) & 0xFF);
}

// Mixes a vertical gradient from top to bottom (RGB colours) into the bitmap: each
// channel becomes (gradient * 80 + background * 20) / 100. With blur, each background
// pixel that has neighbours on all sides is first replaced by (the sum of its eight
// neighbours + half its own value) / 9.
void mix_gradient(TBitmap* bitmap, TColor top, TColor bottom, bool blur)
{
    const int w = bitmap->Width();
    const int h = bitmap->Height();
    if (w <= 0 || h <= 0)
        return;
    std::vector<uint32_t> source(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(&source[static_cast<size_t>(y) * w], bitmap->ScanLine(y),
                    static_cast<size_t>(w) * 4);
    auto at = [&](int x, int y) { return source[static_cast<size_t>(y) * w + x]; };
    const uint32_t from = static_cast<uint32_t>(ColorToRGB(top));
    const uint32_t to = static_cast<uint32_t>(ColorToRGB(bottom));
    for (int y = 0; y < h; ++y) {
        // Row colours run from the top colour in the first row to the bottom colour in the
        // last (0x00BBGGRR).
        int gradient[3];
        for (int c = 0; c < 3; ++c) {
            const int a = channel(from, 8 * c);
            const int b = channel(to, 8 * c);
            gradient[c] = h > 1 ? a + (b - a) * y / (h - 1) : a;
        }
        auto* row = static_cast<uint32_t*>(bitmap->ScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Pixels are 0x00RRGGBB: red at 16, green at 8, blue at 0.
            int back[3];
            for (int c = 0; c < 3; ++c) {
                const int shift = 16 - 8 * c;
                if (blur && x > 0 && y > 0 && x < w - 1 && y < h - 1) {
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (dx != 0 || dy != 0)
                                sum += channel(at(x + dx, y + dy), shift);
                    back[c] = (sum + channel(at(x, y), shift) / 2) / 9;
                } else {
                    back[c] = channel(at(x, y), shift);
                }
            }
            uint32_t pixel = 0;
            for (int c = 0; c < 3; ++c) {
                const int mixed = (gradient[c] * 80 + back[c] * 20) / 100;
                pixel |= static_cast<uint32_t>(std::clamp(mixed, 0, 255)) << (16 - 8 * c);
            }
            row[x] = pixel;
        }
    }
}

// Active (the control has the input focus, the item is hilighted while the control shows
// itself active, or the selection is in popup mode): the selection's colours, the outline
// silver for the focused item when a focus frame follows; else the inactive colours.
SelectionColours selection_colours(ILqPaintHost* owner, TLqItem* item)
{
    const TLqSelectionAppearance* selection = owner->SelectionAppearance();
    const bool active = ControlFocused(owner) || (item->Hilighted() && !owner->ShowInactive()) ||
                        selection->PopupMode();
    if (!active)
        return SelectionColours{selection->InactiveTextColor(), selection->InactiveBorderColor(),
                                selection->InactiveColor(),     selection->InactiveColor(),
                                owner->HostControl()->Color(),  selection->InactiveColor()};
    const bool focus_frame = owner->FocusedItem() == item && selection->UseFocusRect();
    return SelectionColours{selection->TextColor(),
                            focus_frame ? TColor(0xC0C0C0) : selection->BorderColor(),
                            selection->Color(),
                            selection->Color(),
                            selection->GradientColorTop(),
                            selection->GradientColorBottom()};
}

// How the background is laid down, from the selection's switches: gradient rows without
// blending; with blending (and MMX) a rounded, a gradient or a plain tint; else solid.
enum class SelectionRoad {
    GradientRows,
    BlendedRoundRect,
    BlendedGradient,
    Tint,
    Solid
};

SelectionRoad selection_road(const TLqSelectionAppearance* selection)
{
    if (selection->Gradient() && !selection->AlphaBlend())
        return SelectionRoad::GradientRows;
    if (!HasMMX() || !selection->AlphaBlend())
        return SelectionRoad::Solid;
    if (selection->RoundRect())
        return SelectionRoad::BlendedRoundRect;
    return selection->Gradient() ? SelectionRoad::BlendedGradient : SelectionRoad::Tint;
}

// Where an item's selection background lies, in view coordinates: the run of a selection
// group, a full row, the focused item's full caption, or the normal caption, each as far
// as the selection's extent reaches.
TRect selection_area(ILqPaintHost* owner, TLqViewItem* view, TLqItem* item,
                     const TLqRectArrayObject& rects, bool marked)
{
    const TLqSelectionAppearance* selection = owner->SelectionAppearance();
    const SelectionExtent extent = SelectionExtentOf(selection);
    // A row starts at the caption unless the selection reaches over the image or cell.
    auto row_from = [&](TRect row, int caption_left) {
        if (extent == SelectionExtent::Caption)
            row.Left = caption_left;
        return row;
    };
    if (owner->GroupSelections() && owner->View() == elsReport && marked) {
        TLqSelectionGroupList* group = item->SelectionGroup();
        if (group == nullptr)
            return row_from(item->ViewRect(), rects.SelectionRect.Left);
        if (item->Hilighted())
            return row_from(item->ViewRect(), rects.TextRect.Left);
        if (group->FirstItem == item)
            return row_from(group->DisplayRect, rects.SelectionRect.Left);
        return TRect{};
    }
    if (view->FullRowSelect() && marked)
        return row_from(item->ViewRect(), rects.SelectionRect.Left);
    if (item->Focused() && (ControlFocused(owner) || selection->PopupMode()))
        return FocusedArea(owner, item, rects);
    switch (extent) {
    case SelectionExtent::Cell:
        return FirstColumnSpan(owner, item->ViewRect());
    case SelectionExtent::CaptionAndImage:
        return LqUnion(rects.SelectionRect, rects.IconRect);
    case SelectionExtent::Caption:
        break;
    }
    return rects.SelectionRect;
}

// The background's place in window coordinates (below the header band, inside the client
// area), and the same back in view coordinates reaching right by the corner radius.
struct SelectionPlaces {
    TRect window;
    TRect view;
};

SelectionPlaces selection_places(ILqPaintHost* owner, const TRect& r)
{
    TLqScrollbarManager* bars = owner->Scrollbars();
    TRect w = bars->MapViewRectToWindowRect(r);
    const int header_bottom = owner->HeaderHeightInView();
    if (w.Top < header_bottom)
        w.Top = std::min(header_bottom, w.Bottom);
    w = LqIntersect(w, owner->HostControl()->ClientRect());
    TRect c = bars->MapWindowRectToViewRect(w);
    c.Right = std::min(c.Right + owner->SelectionAppearance()->RoundRectRadius(), r.Right);
    return SelectionPlaces{w, c};
}

// With rounded corners: the background under C is copied into a bitmap, outlined with
// the pen in a rounded rectangle, mixed with the gradient or tinted, and copied back
// through a rounded clip that keeps the header band out.
void paint_blended_round_rect(ILqPaintHost* owner, TCanvas* canvas, const TRect& c,
                              const SelectionColours& colours)
{
    if (c.IsEmpty())
        return;
    const TLqSelectionAppearance* selection = owner->SelectionAppearance();
    const int radius = selection->RoundRectRadius();
    std::unique_ptr<TBitmap> bitmap = copy_background(canvas, c.Left, c.Top, c.Width(), c.Height());
    TCanvas* bits = bitmap->Canvas();
    bits->Pen()->Assign(canvas->Pen());
    bits->Brush()->SetStyle(bsClear);
    bits->RoundRect(0, 0, c.Width(), c.Height(), radius, radius);
    if (selection->Gradient())
        mix_gradient(bitmap.get(), colours.gradient_top, colours.gradient_bottom,
                     selection->BlurAlphaBkGnd());
    else
        BlendBitmaps(nullptr, bits->Handle(), TRect{0, 0, c.Width(), c.Height()}, TPoint{0, 0},
                     cbmConstantAlphaAndColor, selection->BlendAlphaTextRect(),
                     static_cast<int>(ColorToRGB(colours.fill)));
    const TRect cw = owner->Scrollbars()->MapViewRectToWindowRect(c);
    HRGN region = CreateRoundRectRgn(cw.Left, cw.Top, cw.Right + 1, cw.Bottom + 1, radius, radius);
    SelectClipRgn(canvas->Handle(), region);
    owner->ClipHeader(canvas, false);
    BitBlt(canvas->Handle(), c.Left, c.Top, c.Width(), c.Height(), bits->Handle(), 0, 0, SRCCOPY);
    owner->ClipHeader(canvas, true);
    DeleteObject(region);
}

// With a gradient: the background under C mixed with the gradient, copied back at C's
// top and the area's left edge.
void paint_blended_gradient(ILqPaintHost* owner, TCanvas* canvas, const TRect& r, const TRect& c,
                            const SelectionColours& colours)
{
    if (c.IsEmpty())
        return;
    std::unique_ptr<TBitmap> bitmap = copy_background(canvas, c.Left, c.Top, c.Width(), c.Height());
    mix_gradient(bitmap.get(), colours.gradient_top, colours.gradient_bottom,
                 owner->SelectionAppearance()->BlurAlphaBkGnd());
    BitBlt(canvas->Handle(), r.Left, c.Top, c.Width(), c.Height(), bitmap->Canvas()->Handle(), 0, 0,
           SRCCOPY);
}

}

void TLqViewItem::PaintSelectionRect(TLqItem* item, TLqColumn* column, const QString& caption,
                                     const TLqRectArrayObject& rects, TCanvas* canvas, const TRect&,
                                     bool force_selection_rect_draw)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    if (owner == nullptr)
        return;
    const TLqSelectionAppearance* selection = owner->SelectionAppearance();
    const bool marked =
        (item->Selected() || item->Hilighted()) && (column == nullptr || ColumnIndex(column) <= 0);
    if ((!marked || FullRowSelect()) && !force_selection_rect_draw)
        return;

    const SelectionColours colours = selection_colours(owner, item);
    TRect r = selection_area(owner, this, item, rects, marked);
    AfterSelRectCalc(item, column, caption, r);
    const SelectionPlaces places = selection_places(owner, r);
    if (owner->GetPaintInfoItem()->GridLines())
        r.Bottom -= 1;
    if (r.IsEmpty())
        return;

    canvas->Font()->SetColor(colours.font);
    canvas->Pen()->SetColor(colours.pen);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(colours.brush);
    const int radius = selection->RoundRectRadius();
    const TRect& c = places.view;
    switch (selection_road(selection)) {
    case SelectionRoad::GradientRows:
        if (c.Height() > 0)
            FillGradientRows(r.Left, c.Top, c.Right, c.Bottom, colours.gradient_top,
                             colours.gradient_bottom, c.Top, c.Bottom, canvas);
        canvas->FrameRect(r);
        return;
    case SelectionRoad::BlendedRoundRect:
        paint_blended_round_rect(owner, canvas, c, colours);
        return;
    case SelectionRoad::BlendedGradient:
        paint_blended_gradient(owner, canvas, r, c, colours);
        return;
    case SelectionRoad::Tint:
        // The tint works on the pixels of the bitmap selected into the canvas (the back
        // buffer), which is why it takes the window rectangle.
        BlendBitmaps(nullptr, canvas->Handle(), places.window, TPoint{0, 0},
                     cbmConstantAlphaAndColor, selection->BlendAlphaTextRect(),
                     static_cast<int>(ColorToRGB(colours.fill)));
        canvas->Brush()->SetStyle(bsClear);
        canvas->Rectangle(r);
        return;
    case SelectionRoad::Solid:
        if (selection->RoundRect())
            canvas->RoundRect(r.Left, r.Top, r.Right, r.Bottom, radius, radius);
        else
            canvas->Rectangle(r);
        return;
    }
}

void TLqViewItem::TestAndClipImage(TCanvas* canvas, const TLqRectArrayObject& rects, HRGN& rgn)
{
    rgn = nullptr;
    const TRect image = LqUnion(rects.IconRect, rects.StateRect);
    if (RectContainsRect(rects.BoundsRect, image))
        return;
    HDC dc = canvas->Handle();
    rgn = CreateRectRgn(0, 0, 0, 0);
    if (GetClipRgn(dc, rgn) != 1) {
        DeleteObject(rgn);
        rgn = nullptr;
    }
    const TRect clip = LqIntersect(image, rects.BoundsRect);
    IntersectClipRect(dc, clip.Left, clip.Top, clip.Right, clip.Bottom);
    if (ILqPaintHost* owner = LqPaintHost(OwnerListview()))
        owner->ClipHeader(canvas, false);
}

void TLqViewItem::TestAndUnClipImage(TCanvas* canvas, const TLqRectArrayObject& rects, HRGN rgn)
{
    // Only a clip that TestAndClipImage narrowed is undone; any other is left as the
    // caller set it.
    if (RectContainsRect(rects.BoundsRect, LqUnion(rects.IconRect, rects.StateRect)))
        return;
    HDC dc = canvas->Handle();
    if (rgn != nullptr) {
        SelectClipRgn(dc, rgn);
        DeleteObject(rgn);
        return;
    }
    SelectClipRgn(dc, nullptr);
    if (ILqPaintHost* owner = LqPaintHost(OwnerListview()))
        owner->ClipHeader(canvas, false);
}

namespace {

// How an image-list image is drawn: transparent, blended 50 % with the selection colour
// for a selected item of an active control (or a hilighted one in the first column) when
// the selection blends icons, with the disabled colour for a disabled, cut or ghosted
// item or an inactive control; the overlay in the style's overlay bits.
struct ImageStyle {
    UINT style;
    COLORREF foreground;
};

ImageStyle image_style(ILqPaintHost* owner, TLqItem* item, TLqColumn* column, int overlay)
{
    const TLqSelectionAppearance* selection = owner->SelectionAppearance();
    ImageStyle result{ILD_TRANSPARENT, CLR_NONE};
    const bool active = ControlFocused(owner) || selection->PopupMode();
    if (selection->BlendIcon() &&
        ((active && item->Selected()) || (item->Hilighted() && ColumnPosition(column) < 1))) {
        result.foreground = selection->ForceDefaultBlend()
                                ? CLR_DEFAULT
                                : static_cast<COLORREF>(ColorToRGB(selection->Color()));
        result.style |= ILD_BLEND50;
    }
    if (!item->Enabled() || item->Cut() || item->Ghosted() || owner->ShowInactive()) {
        result.foreground = static_cast<COLORREF>(ColorToRGB(owner->DisabledBlendColor()));
        result.style |= ILD_BLEND50;
    }
    if (overlay >= 0)
        result.style |= static_cast<UINT>(overlay) << 8;
    return result;
}

// The image centred in the target at its size when it fits; else drawn at its size into
// a bitmap and shrunk in proportion onto the target, centred.
void draw_image(TCustomImageList* list, int index, HDC dc, const TRect& target,
                const ImageStyle& look)
{
    const int image_w = list->Width();
    const int image_h = list->Height();
    if (target.Width() >= image_w && target.Height() >= image_h) {
        ImageList_DrawEx(list->Handle(), index, dc, target.Left + (target.Width() - image_w) / 2,
                         target.Top + (target.Height() - image_h) / 2, 0, 0, CLR_NONE,
                         look.foreground, look.style);
        return;
    }
    if (image_w <= 0 || image_h <= 0 || target.IsEmpty())
        return;
    const double scale = std::min(static_cast<double>(target.Width()) / image_w,
                                  static_cast<double>(target.Height()) / image_h);
    const int scaled_w = static_cast<int>(std::lround(image_w * scale));
    const int scaled_h = static_cast<int>(std::lround(image_h * scale));
    const int x = target.Left + (target.Width() - scaled_w) / 2;
    const int y = target.Top + (target.Height() - scaled_h) / 2;
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(image_w, image_h);
    HDC bits = bitmap.Canvas()->Handle();
    // The picture under the target first, so that the image's transparent parts keep it.
    StretchBlt(bits, 0, 0, image_w, image_h, dc, x, y, scaled_w, scaled_h, SRCCOPY);
    ImageList_DrawEx(list->Handle(), index, bits, 0, 0, 0, 0, CLR_NONE, look.foreground,
                     look.style);
    StretchBlt(dc, x, y, scaled_w, scaled_h, bits, 0, 0, image_w, image_h, SRCCOPY);
}

}

void TLqViewItem::PaintImage(TLqItem* item, TLqColumn* column, const QString&,
                             const TLqRectArrayObject& rects, TLqImageSize, TCanvas* canvas)
{
    ILqPaintHost* owner = LqPaintHost(OwnerListview());
    if (owner == nullptr || !(owner->ShowImages() || owner->IsThumbnailView()))
        return;
    HRGN saved = nullptr;
    TestAndClipImage(canvas, rects, saved);
    struct Unclip {
        TLqViewItem* view;
        TCanvas* canvas;
        const TLqRectArrayObject& rects;
        HRGN& saved;
        ~Unclip() { view->TestAndUnClipImage(canvas, rects, saved); }
    } unclip{this, canvas, rects, saved};

    bool do_default = true;
    TCustomImageList* list = GetImageList(column, item, eikNormal);
    TRect target = rects.IconRect;
    if (owner->IsThumbnailView()) {
        target = Shrink(rects.IconRect, item->Border());
        const TRect thumb = target;
        item->ThumbnailDraw(canvas, thumb, LqSharedAlphaBlender(), do_default);
    }
    if (!do_default || !owner->ShowImages())
        return;

    const int column_index = ColumnIndex(column);
    bool is_custom = false;
    item->ImageDrawIsCustom(column_index, is_custom);
    if (is_custom) {
        item->ImageDraw(column_index, canvas, rects, LqSharedAlphaBlender());
        return;
    }
    HDC dc = canvas->Handle();
    const int index = item->GetImageIndexes(column_index);
    const int overlay = item->GetImageOverlayIndexes(column_index);
    const int state_index = item->GetStateImageIndexes(column_index);
    if (PaintStateImage() && state_index >= 0)
        if (TCustomImageList* states = GetStateImageList(column, item)) {
            const TRect& s = rects.StateRect;
            ImageList_DrawEx(
                states->Handle(), state_index, dc, s.Left + (s.Width() - states->Width()) / 2,
                s.Top + (s.Height() - states->Height()) / 2, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL);
        }
    if (list != nullptr && index >= 0)
        draw_image(list, index, dc, target, image_style(owner, item, column, overlay));
}

}

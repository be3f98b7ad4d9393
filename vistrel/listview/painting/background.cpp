#include "listview/painting/background.h"

#include "framework/sysutils.h"
#include "listview/common/blending.h"
#include "listview/common/text_routines.h"
#include "listview/common/canvas_lock.h"
#include "listview/model/items.h"
#include "listview/painting/paint_host.h"
#include "platform/gdi.h"
#include "platform/user_windows.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

namespace {

// Moves the canvas's logical (0, 0) to device pixel (x, y) of the origin it had, as a
// viewport origin would, and puts the window origin back when it goes (also when a
// draw raises).
class OriginShift {
public:
    OriginShift(HDC dc, int x, int y) : m_dc(dc)
    {
        GetWindowOrgEx(m_dc, &m_saved);
        SetWindowOrgEx(m_dc, m_saved.x - x, m_saved.y - y, nullptr);
    }
    ~OriginShift() { SetWindowOrgEx(m_dc, m_saved.x, m_saved.y, nullptr); }
    OriginShift(const OriginShift&) = delete;
    OriginShift& operator=(const OriginShift&) = delete;

private:
    HDC m_dc;
    POINT m_saved{};
};

// Where the first tile starts along one axis: the offset reduced to one tile, and one
// tile further back when the offset is positive, so that the tiles cover from the
// client's edge on.
int first_tile_origin(int offset, int size)
{
    const int origin = offset % size;
    return offset > 0 ? origin - size : origin;
}

DrawTextFlags caption_flags(TAlignment alignment, TLqCommonVAlignment valignment, bool single_line)
{
    DrawTextFlags flags = dtfEndEllipsis;
    switch (alignment) {
    case taLeftJustify:
        flags |= dtfLeft;
        break;
    case taRightJustify:
        flags |= dtfRight;
        break;
    case taCenter:
        flags |= dtfCenter;
        break;
    }
    switch (valignment) {
    case cvaTop:
        flags |= dtfTop;
        break;
    case cvaBottom:
        flags |= dtfBottom;
        break;
    case cvaCenter:
        flags |= dtfVCenter;
        break;
    }
    if (single_line)
        flags |= dtfSingleLine;
    return flags;
}

}

TLqBackgroundManager::TLqBackgroundManager(TCustomLqListview* owner)
    : TLqOwnedPersistent(owner), m_alpha_blender(std::make_unique<TLqAlphaBlender>()),
      m_image(std::make_unique<TBitmap>()), m_alpha_image(std::make_unique<TBitmap>())
{
    m_image->SetPixelFormat(pf32bit);
    m_alpha_image->SetPixelFormat(pf32bit);
    m_image->OnChange = [this](TObject*) { bitmap_changed(); };
    m_alpha_image->OnChange = [this](TObject*) { bitmap_changed(); };
}

TLqBackgroundManager::~TLqBackgroundManager() = default;

void TLqBackgroundManager::Assign(TPersistent* source)
{
    auto* other = dynamic_cast<TLqBackgroundManager*>(source);
    if (other == nullptr) {
        TLqOwnedPersistent::Assign(source);
        return;
    }
    other->copy_into(this);
}

void TLqBackgroundManager::AssignTo(TPersistent* dest)
{
    auto* other = dynamic_cast<TLqBackgroundManager*>(dest);
    if (other == nullptr) {
        TLqOwnedPersistent::AssignTo(dest);
        return;
    }
    copy_into(other);
}

void TLqBackgroundManager::copy_into(TLqBackgroundManager* target) const
{
    if (target == this)
        return;
    target->SetImage(m_image.get());
    target->SetEnabled(m_enabled);
    target->SetOffsetX(m_offset_x);
    target->SetOffsetY(m_offset_y);
    target->SetTile(m_tile);
}

void TLqBackgroundManager::SetAlphaImage(TBitmap* value)
{
    m_alpha_image->Assign(value);
}

void TLqBackgroundManager::SetBlendAlpha(int value)
{
    // The row blends take the alpha's low byte: 256 would wrap to no tint at all.
    set(m_blend_alpha, std::clamp(value, 0, 255));
}

void TLqBackgroundManager::SetImage(TBitmap* value)
{
    m_image->Assign(value);
    // The copy takes the source's transparency; a transparent background must not turn
    // opaque because its image was replaced.
    if (m_transparent)
        m_image->SetTransparent(true);
}

void TLqBackgroundManager::SetTransparent(bool value)
{
    if (value == m_transparent)
        return;
    m_transparent = value;
    m_image->SetTransparent(value);
    m_image->SetTransparentMode(tmAuto);
    invalidate();
}

void TLqBackgroundManager::invalidate()
{
    if (ILqPaintHost* host = LqPaintHost(OwnerListview()))
        host->InvalidateClient(false);
}

void TLqBackgroundManager::bitmap_changed()
{
    if (m_adjusting_bitmaps)
        return;
    m_adjusting_bitmaps = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_adjusting_bitmaps};
    m_image->SetPixelFormat(pf32bit);
    m_alpha_image->SetPixelFormat(pf32bit);
    invalidate();
}

// ---- Painting --------------------------------------------------------------------------------

void TLqBackgroundManager::PaintTo(TCanvas* canvas, const TRect& rect, bool paint_default)
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (host == nullptr || canvas == nullptr)
        return;
    bool do_default = true;
    host->DoPaintBkGnd(canvas, rect, m_alpha_blender.get(), do_default);
    if (!do_default)
        return;
    if (!m_image->Empty() && m_enabled) {
        paint_image(canvas, rect);
    } else if (paint_default) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(host->HostControl()->Color());
        canvas->FillRect(rect);
    }
    paint_caption(canvas, rect);
}

std::unique_ptr<TBitmap> TLqBackgroundManager::tinted_copy() const
{
    if (!m_alpha_blend || !HasMMX())
        return nullptr;
    const int width = m_image->Width();
    const int height = m_image->Height();
    const bool per_pixel_source_fits =
        m_alpha_image->Width() == width && m_alpha_image->Height() == height;
    try {
        auto copy = std::make_unique<TBitmap>();
        copy->Assign(m_image.get());
        copy->SetPixelFormat(pf32bit);
        const int colour =
            static_cast<int>(ColorToRGB(LqPaintHost(OwnerListview())->HostControl()->Color()));
        const TRect whole{0, 0, width, height};
        if (m_blend_mode == cbmConstantAlphaAndColor)
            BlendBitmaps(nullptr, copy->Canvas()->Handle(), whole, Point(0, 0), m_blend_mode,
                         m_blend_alpha, colour);
        else if (per_pixel_source_fits)
            BlendBitmaps(m_alpha_image->Canvas()->Handle(), copy->Canvas()->Handle(), whole,
                         Point(0, 0), m_blend_mode, m_blend_alpha, colour);
        return copy;
    } catch (const Exception&) {
        // No room for the copy, or a bitmap the blend refuses: the image is drawn as it is.
        return nullptr;
    }
}

void TLqBackgroundManager::paint_image(TCanvas* canvas, const TRect& rect)
{
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(LqPaintHost(OwnerListview())->HostControl()->Color());
    canvas->FillRect(rect);
    const std::unique_ptr<TBitmap> tinted = tinted_copy();
    TBitmap* bitmap = tinted != nullptr ? tinted.get() : m_image.get();
    CanvasLock lock(bitmap->Canvas());
    if (m_tile) {
        paint_tiles(canvas, rect, bitmap);
        return;
    }
    OriginShift shift(canvas->Handle(), m_offset_x, m_offset_y);
    paint_tile(canvas, TRect{0, 0, bitmap->Width(), bitmap->Height()}, bitmap);
}

void TLqBackgroundManager::paint_tiles(TCanvas* canvas, const TRect& rect, TBitmap* bitmap) const
{
    const int width = bitmap->Width();
    const int height = bitmap->Height();
    // The tiles are laid from the shifted origin but tested against the rectangle as it
    // is: grown by one tile on every side, it still takes in every tile that reaches it.
    const TRect grown{rect.Left - width, rect.Top - height, rect.Right + width,
                      rect.Bottom + height};
    OriginShift shift(canvas->Handle(), first_tile_origin(m_offset_x, width),
                      first_tile_origin(m_offset_y, height));
    const TCustomControl* control = LqPaintHost(OwnerListview())->HostControl();
    const int columns = control->ClientWidth() / width + 2;
    const int rows = control->ClientHeight() / height + 2;
    TRect tile{0, 0, width, height};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (LqIntersects(tile, grown))
                paint_tile(canvas, tile, bitmap);
            tile = LqOffset(tile, width, 0);
        }
        tile = LqOffset(tile, -tile.Left, height);
    }
}

void TLqBackgroundManager::paint_tile(TCanvas* canvas, const TRect& tile, TBitmap* bitmap) const
{
    if (m_transparent) {
        canvas->Draw(tile.Left, tile.Top, bitmap);
        return;
    }
    BitBlt(canvas->Handle(), tile.Left, tile.Top, bitmap->Width(), bitmap->Height(),
           bitmap->Canvas()->Handle(), 0, 0, SRCCOPY);
}

void TLqBackgroundManager::paint_caption(TCanvas* canvas, const TRect& rect) const
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (!m_caption_show || m_caption.isEmpty())
        return;
    if (m_caption_show_only_when_empty && host->Items()->Count() > 0)
        return;
    TCustomControl* control = host->HostControl();
    const TRect client = control->ClientRect();
    if (!LqIntersects(client, rect))
        return;
    TRect text{client.Left + 8, client.Top + 8 + host->HeaderHeightInView(), client.Right - 8,
               client.Bottom - 8};
    canvas->SetFont(control->Font());
    const TBrushStyle brush_style = canvas->Brush()->Style();
    canvas->Brush()->SetStyle(bsClear);
    DrawTextWithFlags(
        canvas->Handle(), m_caption, text,
        caption_flags(m_caption_alignment, m_caption_valignment, m_caption_single_line), -1);
    // The paint steps after this one set brush colours only: they get back the style.
    canvas->Brush()->SetStyle(brush_style);
}

// ---- Size changes ----------------------------------------------------------------------------

void TLqBackgroundManager::WMWindowPosChanging(TMessage& message)
{
    ILqPaintHost* host = LqPaintHost(OwnerListview());
    if (!m_offset_track || host == nullptr)
        return;
    TCustomControl* control = host->HostControl();
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    if (pos == nullptr || (pos->flags & SWP_NOSIZE) != 0)
        return;
    // The framework stores the new bounds before it moves the window: the window's own
    // rectangle still holds the size the change starts from.
    int width = control->Width();
    int height = control->Height();
    RECT window{};
    if (control->HandleAllocated() && GetWindowRect(control->Handle(), &window)) {
        width = window.right - window.left;
        height = window.bottom - window.top;
    }
    SetOffsetX(m_offset_x + (pos->cx - width));
    SetOffsetY(m_offset_y + (pos->cy - height));
}

}

#include "listview/painting/alpha_blender.h"

#include "framework/graphics.h"
#include "listview/common/blending.h"
#include "listview/layout/scrollbars.h"
#include "listview/painting/paint_host.h"
#include "listview/painting/selection_appearance.h"
#include "platform/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

using namespace fw;

namespace vistrel::listview {

namespace {

// The shared blender lives from the unit's start to its stop; a static unique_ptr that
// the stop has emptied has nothing left to free at exit.
std::unique_ptr<TLqAlphaBlender> g_shared_blender;

// The size of the 32-bit DIB section selected into the DC. False for a DC without one
// (a window's DC, a DC holding a bitmap of another depth): the row blends work on the
// bitmap's own pixels and raise for anything else.
bool dib_section_size(HDC dc, int& width, int& height)
{
    const HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    DIBSECTION section{};
    if (bitmap == nullptr || GetObjectA(bitmap, static_cast<int>(sizeof section), &section) !=
                                 static_cast<int>(sizeof section))
        return false;
    if (section.dsBm.bmBits == nullptr || section.dsBm.bmBitsPixel * section.dsBm.bmPlanes != 32)
        return false;
    width = section.dsBmih.biWidth;
    height = std::abs(section.dsBmih.biHeight);
    return width > 0 && height > 0;
}

}

void TLqAlphaBlender::BasicBlend(TCustomLqListview* listview, TCanvas* canvas,
                                 const TRect& viewport_rect, TColor color, int alpha,
                                 bool use_scroll_postion)
{
    if (canvas == nullptr || listview == nullptr || viewport_rect.IsEmpty())
        return;
    HDC dc = canvas->Handle();
    int width = 0;
    int height = 0;
    if (!dib_section_size(dc, width, height))
        return;
    TRect window_rect;
    if (use_scroll_postion) {
        const TLqScrollbarManager* scrollbars = LqPaintHost(listview)->Scrollbars();
        const TRect shown = scrollbars->MapWindowRectToViewRect(TRect{0, 0, width, height}, true);
        window_rect = scrollbars->MapViewRectToWindowRect(LqIntersect(viewport_rect, shown), true);
    } else {
        window_rect =
            LqIntersect(viewport_rect, LqPaintHost(listview)->HostControl()->ClientRect());
    }
    if (window_rect.IsEmpty())
        return;
    // The row blends take the alpha's low byte: keep 256 and above from wrapping to
    // almost no tint.
    BlendBitmaps(nullptr, dc, window_rect, window_rect.TopLeft(), cbmConstantAlphaAndColor,
                 std::clamp(alpha, 0, 255), ColorToRGB(color));
}

void TLqAlphaBlender::Blend(TCustomLqListview* listview, TLqCollectionItem* obj, TCanvas* canvas,
                            const TRect& viewport_rect, TBitmap* image)
{
    if (viewport_rect.IsEmpty() || canvas == nullptr || image == nullptr || image->Empty())
        return;
    int alpha = 0;
    TColor colour = clNone;
    bool do_blend = false;
    GetBlendParams(listview, obj, alpha, colour, do_blend);
    const int width = image->Width();
    const int height = image->Height();
    TBitmap* drawn = image;
    std::unique_ptr<TBitmap> tinted;
    if (do_blend && HasMMX()) {
        tinted = std::make_unique<TBitmap>();
        tinted->Assign(image);
        tinted->SetPixelFormat(pf32bit);
        // The key colour is read from the untinted image and the mode set back after it:
        // in automatic mode the copy then keys on its own (tinted) corner pixel.
        tinted->SetTransparentColor(image->TransparentColor());
        tinted->SetTransparentMode(image->TransparentMode());
        tinted->SetTransparent(true);
        BlendBitmaps(nullptr, tinted->Canvas()->Handle(), TRect{0, 0, width, height}, Point(0, 0),
                     cbmConstantAlphaAndColor, std::clamp(alpha, 0, 255), ColorToRGB(colour));
        drawn = tinted.get();
    }
    canvas->Draw(viewport_rect.Left + (viewport_rect.Width() - width) / 2,
                 viewport_rect.Top + (viewport_rect.Height() - height) / 2, drawn);
}

void TLqAlphaBlender::GetBlendParams(TCustomLqListview* listview, TLqCollectionItem* obj,
                                     int& blend_alpha, TColor& blend_color, bool& do_blend) const
{
    do_blend = false;
    if (listview == nullptr)
        return;
    ILqPaintHost* host = LqPaintHost(listview);
    const TLqSelectionAppearance* selection = host->SelectionAppearance();
    const bool focused = host->HostControl()->Focused();
    const bool enabled = obj == nullptr || obj->Enabled();
    if (!focused) {
        blend_alpha = host->DisabledBlendAlpha();
        blend_color = selection->InactiveColor();
    } else if (enabled) {
        blend_alpha = selection->BlendAlphaImage();
        blend_color = selection->Color();
    } else {
        blend_alpha = host->DisabledBlendAlpha();
        blend_color = host->DisabledBlendColor();
    }
    do_blend = obj != nullptr && (obj->Selected() || obj->Hilighted() || (!enabled && focused));
}

TLqAlphaBlender* LqSharedAlphaBlender()
{
    return g_shared_blender.get();
}

void CreateSharedAlphaBlender()
{
    if (g_shared_blender == nullptr)
        g_shared_blender = std::make_unique<TLqAlphaBlender>();
}

void FreeSharedAlphaBlender()
{
    g_shared_blender.reset();
}

}

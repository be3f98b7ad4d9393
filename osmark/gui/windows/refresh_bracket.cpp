// The refresh bracket of a window's refresh function: the damaged area clipped, erased
// and its gadgets drawn before the function draws, and the clip dropped after; the
// picture of a super-bitmap window made valid and shown the first time.

#include "gui/windows/later_parts.h"
#include "gui/windows/windows_internal.h"

#include "osmark/blits.h"
#include "osmark/fonts.h"
#include "osmark/raster_ports.h"
#include "osmark/regions.h"
#include "platform/user_paint.h"

namespace {

using namespace osmark::windows;

constexpr int32_t kReplace = 3;
constexpr int32_t kUnion = 1;
constexpr uint32_t kCopy = 0xCC0020u;

bool is_empty(const RECT& rect)
{
    return rect.right - rect.left < 1 || rect.bottom - rect.top < 1;
}

// Edges inclusive.
bool meets(const Gadget* gadget, const RECT& rect)
{
    return gadget->gg_LeftEdge <= rect.right &&
           gadget->gg_LeftEdge + gadget->gg_Width >= rect.left &&
           gadget->gg_TopEdge <= rect.bottom && gadget->gg_TopEdge + gadget->gg_Height >= rect.top;
}

bool has_valid_backing(const Window* window)
{
    return (window->win_Flags & (WFLG_SIMPLE_REFRESH | WFLG_SUPER_BITMAP)) == WFLG_SUPER_BITMAP &&
           window->win_BackingBitMap != nullptr && (window->win_Flags2 & WFLG2_BACKINGVALID) != 0;
}

// Cuts the custom gadgets out of the area and erases what is left.
void erase(Window* window, RastPort* port, const RectangleBox& box, const RECT& rect)
{
    PushClipRect(port, &box, kUnion);
    for (Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
         gadget = gadget->gg_NextGadget) {
        if ((gadget->gg_Flags & GFLG_HIDDEN) != 0 || !is_custom(gadget) || !meets(gadget, rect))
            continue;
        gpEraseExclusion message{GM_ERASEEXCLUSION, nullptr, 0};
        send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&message));
    }
    EraseRect(port, box.x0, box.y0, box.x1, box.y1);
    PopClipRegion(port);
}

void draw_gadgets(Window* window, RastPort* port, const RECT& rect)
{
    if (window->win_FirstGadget == nullptr)
        return;
    const APenData pen{0, 1, 0};
    SetAPenData(port, &pen);
    SetBPen(port, 0);
    for (Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
         gadget = gadget->gg_NextGadget) {
        if ((gadget->gg_Flags & GFLG_HIDDEN) == 0 && meets(gadget, rect))
            osmark::later::render_gadget(window, gadget);
    }
}

}

extern "C" {

OSMARK_API void BeginRefresh(Window* window, RECT* rect) noexcept
{
    if (window == nullptr || rect == nullptr)
        return;
    if ((window->win_Flags & WFLG_IN_REFRESH) != 0) {
        ValidateRect(window->win_Handle, nullptr);
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    RastPort* port = window->win_RPort;
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    GetRastPortOrigin(port, &origin_x, &origin_y);
    *rect = RECT{window->win_DamageLeft - origin_x, window->win_DamageTop - origin_y,
                 window->win_DamageRight - origin_x, window->win_DamageBottom - origin_y};
    if (is_empty(*rect))
        return;
    window->win_Flags |= WFLG_IN_REFRESH;
    const RectangleBox box{rect->left, rect->top, rect->right, rect->bottom};
    PushClipRect(port, &box, kReplace);
    if (GetRPLock(port) == 1)
        return;
    APenData a_pen{};
    BPenData b_pen{};
    GetAPenData(port, &a_pen);
    GetBPenData(port, &b_pen);
    const int32_t mode = GetDrMd(port);
    TextFont* font = GetFont(port);
    SetDrMd(port, DrawModeTransparent);
    if (!has_valid_backing(window))
        erase(window, port, box, *rect);
    draw_gadgets(window, port, *rect);
    SetFont(port, font);
    SetDrMd(port, mode);
    SetAPenData(port, &a_pen);
    SetBPenData(port, &b_pen);
}

OSMARK_API void EndRefresh(Window* window, const RECT* rect) noexcept
{
    if (window == nullptr || rect == nullptr || (window->win_Flags & WFLG_IN_REFRESH) == 0 ||
        is_empty(*rect))
        return;
    const bool super_bitmap =
        (window->win_Flags & (WFLG_SIMPLE_REFRESH | WFLG_SUPER_BITMAP)) == WFLG_SUPER_BITMAP;
    if (super_bitmap && window->win_BackingBitMap != nullptr &&
        (window->win_Flags2 & WFLG2_BACKINGVALID) == 0) {
        // The first picture drawn into the backing bitmap is shown whole.
        window->win_Flags2 |= WFLG2_BACKINGVALID;
        const RectangleBox whole{0, 0, window->win_ClientWidth, window->win_ClientHeight};
        ClipBlit(window->win_OwnRPort, &whole, window->win_RPort, &whole, kCopy);
    }
    PopClipRegion(window->win_RPort);
    window->win_Flags &= ~WFLG_IN_REFRESH;
}
}

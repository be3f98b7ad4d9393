// The refresh bracket of a window's refresh function: the damaged area clipped, erased
// and its gadgets drawn before the function draws, and the clip dropped after; the
// picture of a super-bitmap window made valid and shown the first time. Also the
// rendering of a window's contents into a bitmap through the same refresh.

#include "gui/windows/windows_internal.h"

#include "core/runtime/make_error.h"
#include "osmark/bitmaps.h"
#include "osmark/blits.h"
#include "osmark/dates.h"
#include "osmark/fonts.h"
#include "osmark/monitors.h"
#include "osmark/pointers.h"
#include "osmark/raster_ports.h"
#include "osmark/regions.h"
#include "platform/user_paint.h"
#include "gui/gui_thread.h"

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

// Cuts the custom gadgets out of the area and erases what is left. False when a gadget
// asked, or the port's backfill hook, closed the window: its port is gone with it.
bool erase(Window* window, RastPort* port, const RectangleBox& box, const RECT& rect)
{
    PushClipRect(port, &box, kUnion);
    // A gadget may take gadgets out of the list as it is asked, and their owner free them.
    const CloseWatch watch(window);
    GadgetWalk walk(window, window->win_FirstGadget);
    while (Gadget* gadget = walk.next()) {
        if ((gadget->gg_Flags & GFLG_HIDDEN) != 0 || !is_custom(gadget) || !meets(gadget, rect))
            continue;
        gpEraseExclusion message{GM_ERASEEXCLUSION, nullptr, 0};
        send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&message));
    }
    if (watch.closed())
        return false;
    EraseRect(port, box.x0, box.y0, box.x1, box.y1);
    if (watch.closed())
        return false;
    PopClipRegion(port);
    return true;
}

// False when a gadget drawn closed the window.
bool draw_gadgets(Window* window, RastPort* port, const RECT& rect)
{
    if (window->win_FirstGadget == nullptr)
        return true;
    const APenData pen{0, 1, 0};
    SetAPenData(port, &pen);
    SetBPen(port, 0);
    GadgetWalk walk(window, window->win_FirstGadget);
    while (Gadget* gadget = walk.next()) {
        if ((gadget->gg_Flags & GFLG_HIDDEN) == 0 && meets(gadget, rect))
            __RenderGadget(window, gadget);
    }
    return !walk.closed();
}

// What BufferWindowArea took from a window while it lends it the bitmap's port; the
// innermost buffering first, since a refresh may buffer again.
struct Buffering {
    Window* window;
    RastPort* rport;
    RastPort* own_rport;
    uint32_t flags;
    Buffering* outer;
    bool freed; // the window was closed meanwhile and its record is gone
};

Buffering*& innermost_buffering()
{
    constinit static Buffering* innermost = nullptr;
    return innermost;
}

}

namespace osmark::windows {

void return_lent_ports(Window* window)
{
    // Innermost first, so that the window ends up with the ports it had before the
    // outermost buffering: its own, which closing it frees.
    for (Buffering* buffering = innermost_buffering(); buffering != nullptr;
         buffering = buffering->outer) {
        if (buffering->window != window)
            continue;
        window->win_RPort = buffering->rport;
        window->win_OwnRPort = buffering->own_rport;
        // A refresh bracket opened inside this buffering ends with the window; the one
        // around it, if any, is ended by the caller's turn.
        if ((window->win_Flags & WFLG_IN_REFRESH) != 0)
            ShowPointer(1);
        window->win_Flags =
            (window->win_Flags & ~WFLG_IN_REFRESH) | (buffering->flags & WFLG_IN_REFRESH);
        buffering->freed = true;
    }
}

KeptPorts kept_ports(Window* window)
{
    // The outermost buffering holds the window's own ports; an inner one holds the port
    // that the outer one lent.
    Buffering* outermost = nullptr;
    for (Buffering* buffering = innermost_buffering(); buffering != nullptr;
         buffering = buffering->outer) {
        if (buffering->window == window && !buffering->freed)
            outermost = buffering;
    }
    if (outermost == nullptr)
        return KeptPorts{window->win_RPort, window->win_OwnRPort};
    return KeptPorts{outermost->rport, outermost->own_rport};
}

}

extern "C" {

OSMARK_API void BeginRefresh(Window* window, RECT* rect) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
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
    // Hidden until EndRefresh. Hidden, the pointer's overlay calls its drawing function,
    // which may close the window: the bracket goes with it (the close shows the pointer
    // again), and the caller gets nothing to draw.
    {
        const CloseWatch watch(window);
        ShowPointer(0);
        if (watch.closed()) {
            *rect = RECT{0, 0, 0, 0};
            return;
        }
    }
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
    // A window closed meanwhile took its port and the bracket with it: the caller gets
    // nothing to draw, as for no damage, and EndRefresh then touches nothing.
    if ((!has_valid_backing(window) && !erase(window, port, box, *rect)) ||
        !draw_gadgets(window, port, *rect)) {
        *rect = RECT{0, 0, 0, 0};
        return;
    }
    SetFont(port, font);
    SetDrMd(port, mode);
    SetAPenData(port, &a_pen);
    SetBPenData(port, &b_pen);
}

OSMARK_API void EndRefresh(Window* window, const RECT* rect) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    // An empty rectangle first: BeginRefresh gives one for a window that its gadgets
    // closed, whose record is gone.
    if (window == nullptr || rect == nullptr || is_empty(*rect) ||
        (window->win_Flags & WFLG_IN_REFRESH) == 0)
        return;
    const bool super_bitmap =
        (window->win_Flags & (WFLG_SIMPLE_REFRESH | WFLG_SUPER_BITMAP)) == WFLG_SUPER_BITMAP;
    if (super_bitmap && window->win_BackingBitMap != nullptr &&
        (window->win_Flags2 & WFLG2_BACKINGVALID) == 0) {
        // The first picture drawn into the backing bitmap is shown whole.
        window->win_Flags2 |= WFLG2_BACKINGVALID;
        const RectangleBox whole{0, 0, window->win_ClientWidth, window->win_ClientHeight};
        // Hidden and shown again (with the pointer shown more often than hidden before the
        // bracket, these are the ones that take the overlay away and bring it back), the
        // pointer's overlay calls its drawing function, which may close the window: the
        // bracket goes with it, as the close ends it.
        const CloseWatch watch(window);
        ShowPointer(0);
        if (!watch.closed())
            ClipBlit(window->win_OwnRPort, &whole, window->win_RPort, &whole, kCopy);
        ShowPointer(1);
        if (watch.closed())
            return;
    }
    PopClipRegion(window->win_RPort);
    window->win_Flags &= ~WFLG_IN_REFRESH;
    // Shown last, with the bracket closed: the overlay's drawing function, called as the
    // pointer comes back, may close the window, and it draws unclipped, as it was taken
    // away when the bracket opened.
    ShowPointer(1);
}

OSMARK_API uint32_t BufferWindowArea(Window* window, int32_t x, int32_t y, BitMap* bitmap) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || bitmap == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    if (window->win_RefreshFunc == nullptr && window->win_MessageFunc == nullptr) {
        osmark::set_io_error(IoErrObjectInvalid);
        return 0;
    }
    RastPort* port = AllocBitMapRastPort(bitmap);
    if (port == nullptr)
        return 0;
    // Hidden, the pointer's overlay calls its drawing function, which may close the
    // window: nothing is rendered then.
    {
        const CloseWatch watch(window);
        ShowPointer(0);
        if (watch.closed()) {
            ShowPointer(1);
            FreeBitMapRastPort(port);
            osmark::set_io_error(IoErrObjectInvalid);
            return 0;
        }
    }
    SetRastPortOrigin(port, -x, -y);
    if (window->win_RPort != nullptr)
        port->rp_BackFillHook = window->win_RPort->rp_BackFillHook;
    const Window saved = *window;
    Buffering buffering{
        window, window->win_RPort, window->win_OwnRPort, window->win_Flags, innermost_buffering(),
        false};
    innermost_buffering() = &buffering;
    window->win_RPort = port;
    window->win_OwnRPort = port;
    window->win_DamageLeft = 0;
    window->win_DamageTop = 0;
    window->win_DamageRight = bitmap->bm_Width;
    window->win_DamageBottom = bitmap->bm_Height;
    window->win_Flags = (window->win_Flags & ~WFLG_IN_REFRESH) | WFLG_BUFFERING;
    if (window->win_RefreshFunc != nullptr) {
        window->win_RefreshFunc(window);
    } else {
        IDCMPMsg message{};
        message.im_Class = IDCMP_Refresh;
        POINT mouse{0, 0};
        MousePosition(&mouse, MOUSEPOSITION_READ);
        message.im_MouseX = mouse.x;
        message.im_MouseY = mouse.y;
        const uint32_t now = GetRunningTime();
        message.im_Seconds = now / 1000u;
        message.im_Milliseconds = now % 1000u;
        SendMsg(window, &message);
    }
    innermost_buffering() = buffering.outer;
    // A window closed by its refresh is gone, its own ports freed with it.
    if (!buffering.freed) {
        // As kept meanwhile: a resize may have renewed the backing bitmap and its port.
        window->win_RPort = buffering.rport;
        window->win_OwnRPort = buffering.own_rport;
        window->win_DamageLeft = saved.win_DamageLeft;
        window->win_DamageTop = saved.win_DamageTop;
        window->win_DamageRight = saved.win_DamageRight;
        window->win_DamageBottom = saved.win_DamageBottom;
        // Only the flags taken here: what the refresh did to the window meanwhile (hidden
        // by closing its owner, say) stands.
        constexpr uint32_t kTaken = WFLG_IN_REFRESH | WFLG_BUFFERING;
        window->win_Flags = (window->win_Flags & ~kTaken) | (saved.win_Flags & kTaken);
    }
    FreeBitMapRastPort(port);
    ShowPointer(1);
    return 1;
}
}

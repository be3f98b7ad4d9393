// The window procedure of every library window: the record kept in step with the
// platform window (box, size, activity, focus, damage), system changes, sizing and
// system commands, dropped files and the notification-area icon. Input goes on to
// window_input.cpp.

#include "core/runtime/make_error.h"
#include "gui/windows/procedure_internal.h"

#include "osmark/blits.h"
#include "osmark/clipboard.h"
#include "osmark/gui_services.h"
#include "osmark/raster_ports.h"
#include "platform/shell_api.h"
#include "platform/user_desktop.h"
#include "platform/sync.h"
#include "platform/user_caret.h"
#include "platform/user_input.h"
#include "platform/user_paint.h"

#include <new>
#include <vector>

namespace osmark::windows {
namespace {

// The notification-area icon's callback message.
constexpr UINT kTrayCallback = 0x401;

// Windows that follow their owner move with it; false when one of them closed the owner
// as it moved (its message function, say).
bool move_followers(Window* window, int32_t dx, int32_t dy)
{
    // Any of them may close the owner or the others as it moves: those to move are taken
    // first, and each moves only while it is still open.
    std::vector<Window*> followers;
    // A follower is an open window owned by this one with WFLG_FOLLOWOWNER set; windows owned by
    // others are left alone.
    const auto follows = [window](const Window* owned) {
        return owned->win_Owner == window && (owned->win_Flags & WFLG_FOLLOWOWNER) != 0;
    };
    try {
        // The open list is walked once, before anything moves, so the moves cannot change the
        // walk.
        for (Window* owned = open_list(); owned != nullptr; owned = owned->win_Next) {
            if (follows(owned))
                followers.push_back(owned);
        }
    } catch (const std::bad_alloc&) {
        // Without the list none is moved: a walk through the windows themselves could
        // follow one closed meanwhile.
        osmark::set_io_error(IoErrNoMemory);
        // The owner is still open, so true lets the caller go on storing its box.
        return true;
    }
    // Each closed meanwhile leaves its place empty, whatever is opened after it.
    const CloseWatch owner(window);
    const CloseWatch open(followers.data(), followers.size());
    for (Window* owned : followers) {
        if (owned != nullptr)
            MoveWindow_(owned, owned->win_Left + dx, owned->win_Top + dy);
        // Once the owner is closed, no more followers move and its record is not read again.
        if (owner.closed())
            return false;
    }
    return true;
}

// The window's box as the platform has it; false when the window was closed meanwhile.
bool store_box(Window* window)
{
    // Reads the outer box and stores its size and position in the record; a failed read changes
    // nothing and returns true.
    RECT outer{};
    if (GetWindowRect(window->win_Handle, &outer) == FALSE)
        return true;
    // A child's box is stored relative to its parent's client area, the coordinates SetWindowPos
    // takes for a child, so MoveWindow_ given win_Left and win_Top keeps it in place.
    if (window->win_Parent != nullptr)
        MapWindowPoints(nullptr, window->win_Parent->win_Handle, reinterpret_cast<POINT*>(&outer),
                        2);
    // The change is measured against the stored position: a record at left 100 whose window now
    // starts at 130 gives dx 30, and every follower moves 30 to the right.
    const int32_t dx = outer.left - window->win_Left;
    const int32_t dy = outer.top - window->win_Top;
    window->win_Width = outer.right - outer.left;
    window->win_Height = outer.bottom - outer.top;
    if ((dx != 0 || dy != 0) && !move_followers(window, dx, dy))
        return false;
    // The position is stored only after the followers have moved, and not at all if the owner was
    // closed meanwhile.
    window->win_Left = outer.left;
    window->win_Top = outer.top;
    return true;
}

// A shown popup menu is taken down before the box is stored; if either step closes the window,
// nothing more is done. Listeners get IDCMP_WindowChanged with WINDOWCHANGE_MOVED.
LRESULT on_move(Window* window, const Moment& moment)
{
    if (!hide_popup_menu(window) || !store_box(window))
        return 0;
    if (wants(window, IDCMP_WindowChanged)) {
        IDCMPMsg message = message_at(window, moment, IDCMP_WindowChanged, WINDOWCHANGE_MOVED);
        post(window, message, Filter::Apply);
    }
    return 0;
}

LRESULT on_size(Window* window, LPARAM lparam, const Moment& moment)
{
    if (!hide_popup_menu(window))
        return 0;
    // The low and high words of lparam are the new client width and height.
    const int32_t width = LOWORD(lparam);
    const int32_t height = HIWORD(lparam);
    // A repeated client size stores, lays out and reports nothing.
    if (width == window->win_ClientWidth && height == window->win_ClientHeight)
        return 0;
    window->win_ClientWidth = width;
    window->win_ClientHeight = height;
    // The window's own raster port, when it has one, takes the client size.
    if (RastPort* port = kept_ports(window).own_rport; port != nullptr) {
        port->rp_Width = width;
        port->rp_Height = height;
    }
    // A super-bitmap window without simple refresh gets a new backing bitmap; it is marked invalid
    // first, so on_paint copies from it only once it is valid again.
    if ((window->win_Flags & (WFLG_SIMPLE_REFRESH | WFLG_SUPER_BITMAP)) == WFLG_SUPER_BITMAP) {
        window->win_Flags2 &= ~WFLG2_BACKINGVALID;
        renew_backing_bitmap(window);
    }
    if (!store_box(window))
        return 0;
    // Nothing is read of the window after a layout that may have closed it.
    if (!wants(window, IDCMP_Resized | IDCMP_WindowChanged)) {
        // With no listener, the gadgets are laid out here at once.
        lay_out_gadgets(window, window->win_FirstGadget, 0);
        return 0;
    }
    // A queued message has the gadgets laid out when it is taken; a function that takes
    // the message finds them laid out already.
    const CloseWatch watch(window);
    if (wants(window, IDCMP_Resized)) {
        if (window->win_MessageFunc != nullptr &&
            !lay_out_gadgets(window, window->win_FirstGadget, 0))
            return 0;
        IDCMPMsg message = message_at(window, moment, IDCMP_Resized, 0);
        post(window, message, Filter::Apply);
    }
    // The Resized function may have closed the window, so the second message checks the watch
    // first; a change function takes WindowChanged at once too, so it also needs the layout done
    // before it.
    if (watch.open() && wants(window, IDCMP_WindowChanged)) {
        if ((window->win_ChangeFunc != nullptr || window->win_MessageFunc != nullptr) &&
            !lay_out_gadgets(window, window->win_FirstGadget, 0))
            return 0;
        IDCMPMsg message = message_at(window, moment, IDCMP_WindowChanged, WINDOWCHANGE_RESIZED);
        post(window, message, Filter::Apply);
    }
    return 0;
}

// Only one window at a time holds the tick timer; the old holder's timer is killed first, while
// its record is still valid.
void start_ticking(Window* window)
{
    ProcedureState& state = procedure_state();
    if (state.ticking != nullptr && IsWindowValid(state.ticking) != 0)
        KillTimer(state.ticking->win_Handle, kTickTimer);
    // A window that could not have the timer is no ticking one, so a later activation tries again.
    state.ticking =
        SetTimer(window->win_Handle, kTickTimer, kTickInterval, nullptr) != 0 ? window : nullptr;
}

LRESULT on_activate(Window* window, const Native& native, const Moment& moment)
{
    later::apply_pointer(nullptr);
    const uint32_t code = LOWORD(native.wparam);
    uint32_t message_class = 0;
    if (code == WA_INACTIVE) {
        // lparam names the window taking the activation; FindWindowFromHandle gives null when that
        // is not a library window.
        const Window* other = FindWindowFromHandle(reinterpret_cast<HWND>(native.lparam));
        // A popup that never takes the activation leaves its owner active.
        if (other != nullptr && (other->win_Flags & WFLG_NOACTIVATE) != 0)
            return 0;
        window->win_Flags &= ~WFLG_ACTIVE;
        message_class = IDCMP_Deactivated;
    } else {
        // A NOACTIVATE window returns before the default handling, so the platform does not give
        // it the keyboard focus, and its record is not marked active.
        if ((window->win_Flags & WFLG_NOACTIVATE) != 0)
            return 0;
        start_ticking(window);
        window->win_Flags |= WFLG_ACTIVE;
        message_class = IDCMP_Activated;
    }
    if (wants(window, message_class)) {
        // An activation reports the platform's code, which tells a click from other activations; a
        // deactivation reports 0.
        const uint32_t reported_code = message_class == IDCMP_Activated ? code : 0u;
        IDCMPMsg message = message_at(window, moment, message_class, reported_code);
        post(window, message, Filter::Apply);
    }
    return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
}

// When the program loses the activation and no valid window holds the tick timer, the timer goes
// to the window found by following this window's owners and then its parents, so ticking goes on
// while the program is in the background. Help is turned off either way.
LRESULT on_activate_app(Window* window, const Native& native, const Moment& moment)
{
    if (native.wparam == FALSE &&
        (procedure_state().ticking == nullptr || IsWindowValid(procedure_state().ticking) == 0)) {
        Window* top = window;
        while (top->win_Owner != nullptr)
            top = top->win_Owner;
        while (top->win_Parent != nullptr)
            top = top->win_Parent;
        start_ticking(top);
    }
    help_off(window, moment);
    return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
}

// Resets the shared caret record, with -1 marking no last position; the platform caret is
// destroyed only if one was created.
void destroy_caret()
{
    if (__CaretInfo.ci_Created != 0)
        DestroyCaret();
    __CaretInfo.ci_Owner = nullptr;
    __CaretInfo.ci_Created = 0;
    __CaretInfo.ci_Visible = 0;
    __CaretInfo.ci_LastX = -1;
    __CaretInfo.ci_LastY = -1;
}

LRESULT on_kill_focus(Window* window, const Moment& moment)
{
    // While the record still counts as active, losing the focus is answered by activating the
    // window again, and its gadgets stay active.
    if ((window->win_Flags & WFLG_ACTIVE) != 0) {
        ActivateWindow(window);
        return 0;
    }
    // A gadget going inactive may take others out of the list, and their owner free them.
    GadgetWalk walk(window, window->win_FirstGadget);
    // Each active gadget is made inactive; a false result means the window was closed, and then
    // only the caret is cleared.
    while (Gadget* gadget = walk.next()) {
        if ((gadget->gg_Activation & GACT_ACTIVEGADGET) != 0 &&
            !deactivate_gadget(window, gadget)) {
            destroy_caret();
            return 0;
        }
    }
    destroy_caret();
    help_off(window, moment);
    return 0;
}

RectangleBox box_of(const RECT& rect)
{
    return RectangleBox{rect.left, rect.top, rect.right, rect.bottom};
}

LRESULT on_paint(Window* window, const Moment& moment)
{
    // During the library's own refresh, the damage is validated so the platform stops sending
    // WM_PAINT, and nothing is drawn.
    if ((window->win_Flags & WFLG_IN_REFRESH) != 0) {
        ValidateRect(window->win_Handle, nullptr);
        return 0;
    }
    PAINTSTRUCT paint{};
    // Only the damage box is wanted; a paint that cannot begin leaves it empty.
    (void)BeginPaint(window->win_Handle, &paint);
    EndPaint(window->win_Handle, &paint);
    // The damage box is kept in the record for what runs next; an empty box ends the paint here.
    window->win_DamageLeft = paint.rcPaint.left;
    window->win_DamageTop = paint.rcPaint.top;
    window->win_DamageRight = paint.rcPaint.right;
    window->win_DamageBottom = paint.rcPaint.bottom;
    if (paint.rcPaint.right <= paint.rcPaint.left || paint.rcPaint.bottom <= paint.rcPaint.top)
        return 0;
    const bool super_bitmap =
        (window->win_Flags & (WFLG_SIMPLE_REFRESH | WFLG_SUPER_BITMAP)) == WFLG_SUPER_BITMAP;
    if (super_bitmap && window->win_BackingBitMap != nullptr &&
        (window->win_Flags2 & WFLG2_BACKINGVALID) != 0) {
        // The picture is kept in the backing bitmap: the damage is copied from there.
        // The bracket's gadgets and the message function may close the window.
        const CloseWatch watch(window);
        RECT area{};
        BeginRefresh(window, &area);
        if (watch.closed())
            return 0;
        const RectangleBox box = box_of(area);
        // The damage is copied from win_OwnRPort to win_RPort at the same place.
        ClipBlit(window->win_OwnRPort, &box, window->win_RPort, &box, 0xCC0020u);
        if (wants(window, IDCMP_Refresh)) {
            // The code is 1 for a refresh whose damage was already copied here, and 0 below, where
            // nothing was copied.
            IDCMPMsg message = message_at(window, moment, IDCMP_Refresh, 1);
            message.im_Qualifier = 0;
            post(window, message, Filter::Apply);
        }
        // A window closed by the message function ended its bracket as it went; one
        // that is only stale (its owner closed) ends it here.
        if (!watch.closed())
            EndRefresh(window, &area);
        return 0;
    }
    // A refresh function, when one is set, takes the place of the IDCMP_Refresh message.
    if (window->win_RefreshFunc != nullptr) {
        window->win_RefreshFunc(window);
    } else if (wants(window, IDCMP_Refresh)) {
        IDCMPMsg message = message_at(window, moment, IDCMP_Refresh, 0);
        message.im_Qualifier = 0;
        post(window, message, Filter::Apply);
    }
    return 0;
}

LRESULT on_system_change(Window* window, uint32_t code, const Moment& moment)
{
    // The pens are refreshed before the gadgets hear of a colour change, so the gadgets draw with
    // the new pens.
    if (code == GadgetChangeColours)
        RefreshRastPortPens();
    // The gadgets' handling of the change may close this window, so the message is posted only
    // while it is open.
    const CloseWatch watch(window);
    BroadcastGadgetChange(code);
    if (watch.open() && wants(window, IDCMP_SystemChange)) {
        IDCMPMsg message = message_at(window, moment, IDCMP_SystemChange, code);
        post(window, message, Filter::Apply);
    }
    return 0;
}

LRESULT on_min_max(Window* window, LPARAM lparam, const Moment& moment)
{
    // A maximum of -1 leaves the platform's own value in place; the minimum track size is always
    // taken from the record.
    auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
    if (limits != nullptr) {
        if (window->win_MaxWidth != -1) {
            limits->ptMaxSize.x = window->win_MaxWidth;
            limits->ptMaxTrackSize.x = window->win_MaxWidth;
        }
        if (window->win_MaxHeight != -1) {
            limits->ptMaxSize.y = window->win_MaxHeight;
            limits->ptMaxTrackSize.y = window->win_MaxHeight;
        }
        limits->ptMinTrackSize = POINT{window->win_MinWidth, window->win_MinHeight};
    }
    help_off(window, moment);
    // Returning 0 tells the platform the message was handled.
    return 0;
}

// Each position change passes through the sizing function, when set, as a SizingMsg, and whatever
// the function leaves there is written back. Its second argument is 1 for WM_WINDOWPOSCHANGED and
// 0 for WM_WINDOWPOSCHANGING.
LRESULT on_position_changing(Window* window, const Native& native)
{
    auto* position = reinterpret_cast<WINDOWPOS*>(native.lparam);
    // A NOACTIVATE window is never activated by a position change, whether or not it has a sizing
    // function.
    if (position != nullptr && (window->win_Flags & WFLG_NOACTIVATE) != 0)
        position->flags |= SWP_NOACTIVATE;
    if (position == nullptr || window->win_SizingFunc == nullptr)
        return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
    SizingMsg sizing{};
    sizing.sm_Window = window;
    // The window to be placed behind, or null when the handle is not a library window's.
    sizing.sm_Other = FindWindowFromHandle(position->hwndInsertAfter);
    sizing.sm_Left = position->x;
    sizing.sm_Top = position->y;
    sizing.sm_Right = position->x + position->cx;
    sizing.sm_Bottom = position->y + position->cy;
    const auto flag = [&](UINT native_flag, uint32_t sizing_flag) {
        return (position->flags & native_flag) != 0 ? sizing_flag : 0u;
    };
    sizing.sm_Flags = flag(SWP_NOACTIVATE, SIZING_NOACTIVATE) | flag(SWP_NOSIZE, SIZING_SAMESIZE) |
                      flag(SWP_NOMOVE, SIZING_SAMEPOSITION) |
                      flag(SWP_NOZORDER, SIZING_SAMESTACKING);
    sizing.sm_Reason = SIZING_REASON_NONE;
    const uintptr_t go_on =
        window->win_SizingFunc(window, native.message == WM_WINDOWPOSCHANGED ? 1u : 0u, &sizing);
    position->x = sizing.sm_Left;
    position->y = sizing.sm_Top;
    position->cx = sizing.sm_Right - sizing.sm_Left;
    position->cy = sizing.sm_Bottom - sizing.sm_Top;
    // Only the four flags the function sees are replaced; the platform's other flags are kept.
    constexpr UINT kKept = SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER;
    const auto native_flag = [&](uint32_t sizing_flag, UINT platform_flag) {
        return (sizing.sm_Flags & sizing_flag) != 0 ? platform_flag : 0u;
    };
    position->flags = (position->flags & ~kKept) | native_flag(SIZING_NOACTIVATE, SWP_NOACTIVATE) |
                      native_flag(SIZING_SAMESIZE, SWP_NOSIZE) |
                      native_flag(SIZING_SAMEPOSITION, SWP_NOMOVE) |
                      native_flag(SIZING_SAMESTACKING, SWP_NOZORDER);
    // A zero result skips the default handling; for WM_WINDOWPOSCHANGED, that also skips the
    // WM_MOVE and WM_SIZE it would send, so the record keeps its old box.
    if (go_on == 0)
        return 0;
    return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
}

// Maps the platform's dragged edge to a sizing reason; any other value gives SIZING_REASON_NONE.
uint32_t sizing_reason(WPARAM edge)
{
    switch (edge) {
    case WMSZ_LEFT:
        return SIZING_REASON_LEFT;
    case WMSZ_RIGHT:
        return SIZING_REASON_RIGHT;
    case WMSZ_TOP:
        return SIZING_REASON_TOP;
    case WMSZ_TOPLEFT:
        return SIZING_REASON_TOPLEFT;
    case WMSZ_TOPRIGHT:
        return SIZING_REASON_TOPRIGHT;
    case WMSZ_BOTTOM:
        return SIZING_REASON_BOTTOM;
    case WMSZ_BOTTOMLEFT:
        return SIZING_REASON_BOTTOMLEFT;
    case WMSZ_BOTTOMRIGHT:
        return SIZING_REASON_BOTTOMRIGHT;
    default:
        return SIZING_REASON_NONE;
    }
}

LRESULT on_sizing(Window* window, const Native& native)
{
    // lparam points to the box being dragged, in screen coordinates.
    auto* rect = reinterpret_cast<RECT*>(native.lparam);
    if (rect == nullptr || window->win_SizingFunc == nullptr)
        return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
    const bool moving = native.message == WM_MOVING;
    SizingMsg sizing{};
    sizing.sm_Window = window;
    sizing.sm_Left = rect->left;
    sizing.sm_Top = rect->top;
    sizing.sm_Right = rect->right;
    sizing.sm_Bottom = rect->bottom;
    // A move keeps the size and a sizing drag keeps the position; neither activates nor restacks.
    sizing.sm_Flags = moving ? SIZING_NOACTIVATE | SIZING_SAMESTACKING | SIZING_SAMESIZE
                             : SIZING_NOACTIVATE | SIZING_SAMESTACKING | SIZING_SAMEPOSITION;
    sizing.sm_Reason = moving ? uint32_t{SIZING_REASON_MOVE} : sizing_reason(native.wparam);
    const uintptr_t go_on = window->win_SizingFunc(window, 0, &sizing);
    *rect = RECT{sizing.sm_Left, sizing.sm_Top, sizing.sm_Right, sizing.sm_Bottom};
    // The function's box is always written back, even when it returns 0; TRUE then tells the
    // platform the box was handled, and the default handling is skipped.
    if (go_on == 0)
        return TRUE;
    return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
}

LRESULT on_system_command(Window* window, const Native& native)
{
    constexpr WPARAM kDefaultCommand = 0xF160;
    uint32_t kind = 0;
    // The low four bits of a system command belong to the platform and are masked off before
    // matching.
    switch (native.wparam & 0xFFF0u) {
    case SC_MOVE:
        kind = WINDOW_SYSCOMMAND_MOVE;
        break;
    case SC_SIZE:
    case SC_MINIMIZE:
    case SC_MAXIMIZE:
    case SC_RESTORE:
    case kDefaultCommand:
        kind = WINDOW_SYSCOMMAND_SIZE;
        break;
    default:
        break;
    }
    // Only move and size commands reach the function; a zero result cancels the command, and any
    // other result lets the platform carry it out.
    if (kind != 0 && window->win_SysCommandFunc != nullptr &&
        window->win_SysCommandFunc(window, kind) == 0)
        return 0;
    return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
}

LRESULT on_drop_files(Window* window, const Native& native, const Moment& moment)
{
    const auto drop = reinterpret_cast<HDROP>(native.wparam);
    // Asking with index 0xFFFFFFFF gives the number of files.
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
    LRESULT result = 0;
    if (wants(window, IDCMP_FilesDropped) && count > 0) {
        try {
            std::vector<std::string> names(count);
            std::vector<const char*> pointers;
            for (UINT i = 0; i < count; ++i) {
                // The first call gives the name's length without the terminator; the buffer size
                // passed is one more, leaving room for it.
                names[i].resize(DragQueryFileA(drop, i, nullptr, 0));
                DragQueryFileA(drop, i, names[i].data(), static_cast<UINT>(names[i].size() + 1));
                // The pointers point into names, which stays unchanged until the list has been
                // freed.
                pointers.push_back(names[i].c_str());
            }
            // A drop whose list cannot be made is not reported: the message needs it.
            if (TagItem* list = make_file_list(pointers); list != nullptr) {
                // The message carries the file count as its code and the list as its address; the
                // list is freed once the message has been posted.
                IDCMPMsg message = message_at(window, moment, IDCMP_FilesDropped, count,
                                              reinterpret_cast<uintptr_t>(list));
                post(window, message, Filter::Apply);
                free_file_list(list);
            }
        } catch (const std::bad_alloc&) {
            // Nothing is reported.
        }
    } else {
        // Without a listener, or with no files, the platform handles the drop.
        result = DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
    }
    // The drop is the receiver's to free, whoever handled it.
    DragFinish(drop);
    return result;
}

LRESULT on_tray(Window* window, const Native& native, const Moment& moment)
{
    // lparam carries the mouse message: a button gives IDCMP_MouseButton with its MOUSECODE, a
    // move gives IDCMP_MouseMoved with code 0, and anything else is ignored.
    uint32_t message_class = IDCMP_MouseButton;
    uint32_t code = 0;
    // Hiding the popup menu may tell a gadget, and taking or giving back the mouse may
    // tell another window: either may close this one.
    const CloseWatch watch(window);
    switch (native.lparam) {
    case WM_MOUSEMOVE:
        message_class = IDCMP_MouseMoved;
        break;
    case WM_LBUTTONDOWN:
        if (!hide_popup_menu(window))
            return 0;
        // The mouse is captured on each press and released on each release, so the release reaches
        // this window.
        SetCapture(window->win_Handle);
        code = MOUSECODE_LEFTDOWN;
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        code = MOUSECODE_LEFTUP;
        break;
    case WM_RBUTTONDOWN:
        if (!hide_popup_menu(window))
            return 0;
        // With a popup strip, the right button opens the strip at the mouse position instead of
        // being reported, and takes no capture.
        if (window->win_PopupMenuStrip != nullptr) {
            later::show_popup_menu(window, window->win_PopupMenuStrip, moment.mouse);
            return 0;
        }
        SetCapture(window->win_Handle);
        code = MOUSECODE_RIGHTDOWN;
        break;
    case WM_RBUTTONUP:
        ReleaseCapture();
        code = MOUSECODE_RIGHTUP;
        break;
    case WM_MBUTTONDOWN:
        if (!hide_popup_menu(window))
            return 0;
        SetCapture(window->win_Handle);
        code = MOUSECODE_MIDDLEDOWN;
        break;
    case WM_MBUTTONUP:
        ReleaseCapture();
        code = MOUSECODE_MIDDLEUP;
        break;
    default:
        return 0;
    }
    if (watch.open() && wants(window, message_class)) {
        // Address 1 tells a click on the tray icon from one in the window.
        IDCMPMsg message = message_at(window, moment, message_class, code, 1);
        post(window, message, Filter::Apply);
    }
    return 0;
}

}

// One state serves all library windows; it is constant-initialised, so it is in place before any
// message arrives.
ProcedureState& procedure_state()
{
    constinit static ProcedureState state{};
    return state;
}

// True when no popup was shown, or when the window is still open after hiding it; false means its
// record is gone.
bool hide_popup_menu(Window* window)
{
    if ((window->win_Flags2 & WFLG2_POPUPSHOWN) == 0)
        return true;
    const CloseWatch watch(window);
    later::hide_popup_menu(window);
    return !watch.closed();
}

// Ends every press this window holds. Each button pressed in it is marked up and its pointer
// cleared, and the left press also ends any knob drag, string press and hover tracking. The
// capture is given back only when one of these presses was held.
void forget_press(const Window* window)
{
    ProcedureState& state = procedure_state();
    if (window == nullptr)
        return;
    bool held = false;
    // A right or middle button held lets every mouse move update the hover.
    if (state.right_pressed == window) {
        state.right_pressed = nullptr;
        state.right_down = false;
        held = true;
    }
    if (state.middle_pressed == window) {
        state.middle_pressed = nullptr;
        state.middle_down = false;
        held = true;
    }
    if (state.pressed == window) {
        state.pressed = nullptr;
        state.left_down = false;
        state.knob_dragged = false;
        state.string_pressed = false;
        state.bool_hover = 0;
        state.bool_ticks = 0;
        held = true;
    }
    if (!held)
        return;
    // Cleared first: the capture's end then finds no press to end. Only a window of the
    // calling thread can hold its capture, and the platform is asked only then: a window
    // it no longer has (taken down with its thread's queue as the process ends, before
    // the library's clean-up closes what is left) holds none.
    const HWND handle = window->win_Handle;
    if (handle != nullptr && GetWindowThreadProcessId(handle, nullptr) == GetCurrentThreadId() &&
        GetCapture() == handle)
        ReleaseCapture();
}

// Clears every reference the procedure state holds to the window, so none is left pointing at a
// record about to be freed; the tick timer is killed only while the window still has a handle.
void forget_procedure_window(const Window* window)
{
    forget_press(window);
    ProcedureState& state = procedure_state();
    if (state.ticking == window) {
        if (window->win_Handle != nullptr)
            KillTimer(window->win_Handle, kTickTimer);
        state.ticking = nullptr;
    }
    if (state.under_mouse == window)
        state.under_mouse = nullptr;
    if (state.help.window == window) {
        state.help = gadgets::HelpState{};
    }
}

// Walks from first to last inclusive, or to the list's end when last is not reached; help pointing
// at any of these gadgets is cleared.
void forget_gadgets(const Window* window, const Gadget* first, const Gadget* last)
{
    ProcedureState& state = procedure_state();
    for (const Gadget* gadget = first; gadget != nullptr; gadget = gadget->gg_NextGadget) {
        if (state.help.object == gadget) {
            state.help.object = nullptr;
            state.help.code = 0;
            state.help.shown = false;
        }
        // The press on the active gadget ends with it; the button stays down.
        if (state.pressed == window && (gadget->gg_Activation & GACT_ACTIVEGADGET) != 0) {
            state.knob_dragged = false;
            state.string_pressed = false;
            state.bool_hover = 0;
            state.bool_ticks = 0;
        }
        if (gadget == last)
            break;
    }
}

// Takes one snapshot per message: the cursor in screen and client coordinates, the message's time
// and the key qualifiers. Every message made while handling it uses this snapshot.
Moment moment_for(Window* window)
{
    Moment moment;
    GetCursorPos(&moment.screen);
    moment.mouse = moment.screen;
    ScreenToClient(window->win_Handle, &moment.mouse);
    // GetMessageTime gives milliseconds, held as an unsigned 32-bit value that wraps.
    moment.time = static_cast<uint32_t>(GetMessageTime());
    moment.qualifiers = GetKeyQualifiers();
    return moment;
}

IDCMPMsg message_at(Window* window, const Moment& moment, uint32_t message_class, uint32_t code,
                    uintptr_t address)
{
    IDCMPMsg message{};
    message.im_Class = message_class;
    message.im_Code = code;
    message.im_Qualifier = moment.qualifiers;
    message.im_Address = address;
    message.im_MouseX = moment.mouse.x;
    message.im_MouseY = moment.mouse.y;
    // The time is split into whole seconds and the rest: 123456 ms gives 123 s and 456 ms.
    message.im_Seconds = moment.time / 1000u;
    message.im_Milliseconds = moment.time % 1000u;
    message.im_Window = window;
    return message;
}

void post(Window* window, IDCMPMsg& message, Filter filter)
{
    // A message the filter does not pass goes nowhere.
    if (filter == Filter::Apply && filter_message(window, &message) != Filtered::Passed)
        return;
    WindowMessageFunc function = window->win_MessageFunc;
    // IDCMP_WindowChanged goes to the change function when one is set; every other class goes to
    // the message function.
    if (message.im_Class == IDCMP_WindowChanged && window->win_ChangeFunc != nullptr)
        function = window->win_ChangeFunc;
    // A function takes the message at once on this thread, with the thread id stamped first; with
    // no function, the message is queued with PutMsg.
    if (function != nullptr) {
        message.im_Thread = GetCurrentThreadId();
        function(window, &message);
        return;
    }
    PutMsg(&message);
}

// Handles that are not library windows get only the default handling. A moment is taken before
// dispatch, so everything posted while handling one message shares its time and mouse position.
LRESULT window_procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
{
    Window* window = FindWindowFromHandle(handle);
    if (window == nullptr)
        return DefWindowProcW(handle, message, wparam, lparam);
    const Moment moment = moment_for(window);
    const Native native{handle, message, wparam, lparam};
    switch (message) {
    case WM_CREATE:
        return 0;
    case WM_DESTROY:
        // The tick timer is dropped with the window that holds it.
        if (procedure_state().ticking == window) {
            KillTimer(handle, kTickTimer);
            procedure_state().ticking = nullptr;
        }
        return 0;
    case WM_MOVE:
        return on_move(window, moment);
    case WM_SIZE:
        return on_size(window, lparam, moment);
    case WM_ACTIVATE:
        return on_activate(window, native, moment);
    case WM_ACTIVATEAPP:
        return on_activate_app(window, native, moment);
    case WM_SETFOCUS:
        // Gaining the focus also clears the caret record, as losing it does in on_kill_focus.
        destroy_caret();
        return 0;
    case WM_KILLFOCUS:
        return on_kill_focus(window, moment);
    case WM_PAINT:
        return on_paint(window, moment);
    case WM_CLOSE:
        // Only CloseWindow_ destroys a library window.
        if (wants(window, IDCMP_CloseRequest)) {
            IDCMPMsg close = message_at(window, moment, IDCMP_CloseRequest, 0);
            post(window, close, Filter::Apply);
        }
        return 0;
    case WM_ERASEBKGND:
        // Returning 1 tells the platform the background is already erased, so it paints none;
        // drawing is left to the refresh.
        return 1;
    case WM_SYSCOLORCHANGE:
        return on_system_change(window, GadgetChangeColours, moment);
    case WM_DISPLAYCHANGE:
        return on_system_change(window, GadgetChangeDisplay, moment);
    case WM_CANCELMODE:
        help_off(window, moment);
        return DefWindowProcW(handle, message, wparam, lparam);
    case WM_MOUSEACTIVATE:
        // Clicking a NOACTIVATE window does not activate it.
        if ((window->win_Flags & WFLG_NOACTIVATE) != 0)
            return MA_NOACTIVATE;
        return DefWindowProcW(handle, message, wparam, lparam);
    case WM_GETMINMAXINFO:
        return on_min_max(window, lparam, moment);
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
        return on_position_changing(window, native);
    case WM_SIZING:
    case WM_MOVING:
        return on_sizing(window, native);
    case WM_HELP:
        if (wants(window, IDCMP_HelpRequest)) {
            IDCMPMsg help = message_at(window, moment, IDCMP_HelpRequest, 1);
            post(window, help, Filter::Apply);
        }
        // The help request is passed on to the default handling as well.
        return DefWindowProcW(handle, message, wparam, lparam);
    case WM_SYSCOMMAND:
        return on_system_command(window, native);
    case WM_DROPFILES:
        return on_drop_files(window, native, moment);
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED:
        // Palette messages are taken and ignored.
        return 0;
    case kTrayCallback:
        return on_tray(window, native, moment);
    default:
        // Any message not named here goes to the input handling.
        return handle_input(window, native, moment);
    }
}

}

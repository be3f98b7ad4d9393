// The default window procedure, DefWindowProcW, and CallWindowProcW.

#include "kernel/make_win32_error.h"
#include "qt/qt_backing.h"
#include "user/frame_insets.h"
#include "user/desktop_internal.h"
#include "user/menu_table.h"
#include "user/user_state.h"
#include "platform/scroll_bars.h"
#include "platform/system_metrics.h"
#include "platform/user_paint.h"

#include <algorithm>
#include <new>

namespace platform::user {

// The frame width is chosen by the first match: sizing frame, then dialog frame, then plain
// border. A client edge and a static edge add to it. Scroll bars then widen a single side. For a
// child with WS_BORDER, WS_EX_CLIENTEDGE and WS_VSCROLL, every side is SM_CXBORDER + SM_CXEDGE,
// and the right side (or the left side with WS_EX_LEFTSCROLLBAR) adds SM_CXVSCROLL.
Insets frame_insets(DWORD style, DWORD ex_style)
{
    int border = 0;
    // A top-level window's caption and sizing frame are the window manager's; a popup
    // (a hint window, say) draws its own border.
    const bool draws_frame = (style & (WS_CHILD | WS_POPUP)) != 0;
    if (draws_frame) {
        if ((style & WS_THICKFRAME) != 0)
            border = GetSystemMetrics(SM_CXFRAME);
        else if ((style & WS_CAPTION) == WS_DLGFRAME || (ex_style & WS_EX_DLGMODALFRAME) != 0)
            border = GetSystemMetrics(SM_CXDLGFRAME);
        else if ((style & WS_BORDER) != 0)
            border = GetSystemMetrics(SM_CXBORDER);
    }
    if ((ex_style & WS_EX_CLIENTEDGE) != 0)
        border += GetSystemMetrics(SM_CXEDGE);
    if ((ex_style & WS_EX_STATICEDGE) != 0)
        border += GetSystemMetrics(SM_CXBORDER);
    Insets insets{border, border, border, border};
    if ((style & WS_VSCROLL) != 0) {
        if ((ex_style & WS_EX_LEFTSCROLLBAR) != 0)
            insets.left += GetSystemMetrics(SM_CXVSCROLL);
        else
            insets.right += GetSystemMetrics(SM_CXVSCROLL);
    }
    if ((style & WS_HSCROLL) != 0)
        insets.bottom += GetSystemMetrics(SM_CYHSCROLL);
    return insets;
}

namespace {

// Shrinks the window rectangle by the insets. If the insets exceed the size, right and bottom are
// raised to left and top, giving an empty client area rather than an inverted one.
RECT client_of(const RECT& window_rect, const Insets& insets)
{
    RECT client{add_coordinates(window_rect.left, insets.left),
                add_coordinates(window_rect.top, insets.top),
                subtract_coordinates(window_rect.right, insets.right),
                subtract_coordinates(window_rect.bottom, insets.bottom)};
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

// A snapshot taken under the user lock. The message handlers then draw or send messages from it
// without holding the lock.
struct WindowFacts {
    DWORD style = 0;
    DWORD ex_style = 0;
    HWND parent = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ShowState show_state = ShowState::Normal;
    RECT rect{};
    RECT client{};
    POINT client_on_screen{};
    bool has_menu_bar = false;
};

std::optional<WindowFacts> facts_of(HWND handle)
{
    const UserLock lock(user_mutex());
    const Window* window = window_of(handle);
    if (window == nullptr)
        return std::nullopt;
    WindowFacts facts;
    facts.style = window->style;
    facts.ex_style = window->ex_style;
    // Only a child reports a parent, so the handlers that defer to a parent never forward from a
    // top-level window to its owner.
    facts.parent =
        window->is_child() && window->parent != nullptr ? window->parent->handle : nullptr;
    facts.cursor = window->window_class->cursor;
    facts.background = window->window_class->background;
    facts.show_state = window->show_state;
    facts.rect = window_rect_on_screen(*window);
    facts.client = window->client;
    facts.client_on_screen = client_origin_on_screen(*window);
    // For a top-level window, the id field is treated as a menu handle. It counts as a menu bar
    // only if that menu exists.
    facts.has_menu_bar =
        !window->is_child() && window->id != 0 && menu_exists(reinterpret_cast<HMENU>(window->id));
    return facts;
}

// point and rect are in screen coordinates, while client is relative to the window's top-left,
// hence x and y. Any point inside the window that is neither client area nor a scroll-bar strip is
// HTBORDER.
LRESULT hit_test(const WindowFacts& facts, POINT point)
{
    const RECT& rect = facts.rect;
    if (point.x < rect.left || point.x >= rect.right || point.y < rect.top ||
        point.y >= rect.bottom)
        return HTNOWHERE;
    const int x = point.x - rect.left;
    const int y = point.y - rect.top;
    const RECT& client = facts.client;
    if (x >= client.left && x < client.right && y >= client.top && y < client.bottom)
        return HTCLIENT;
    if ((facts.style & WS_VSCROLL) != 0 && y >= client.top && y < client.bottom) {
        const bool left = (facts.ex_style & WS_EX_LEFTSCROLLBAR) != 0;
        if ((left && x < client.left && x >= client.left - GetSystemMetrics(SM_CXVSCROLL)) ||
            (!left && x >= client.right && x < client.right + GetSystemMetrics(SM_CXVSCROLL)))
            return HTVSCROLL;
    }
    if ((facts.style & WS_HSCROLL) != 0 && x >= client.left && x < client.right &&
        y >= client.bottom && y < client.bottom + GetSystemMetrics(SM_CYHSCROLL))
        return HTHSCROLL;
    return HTBORDER;
}

// A system colour index plus one, passed as a brush handle, is the Win32 way of naming a system
// colour brush. It is used here with FrameRect and FillRect.
HBRUSH system_brush(int index)
{
    return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1));
}

// Draws the frame and, where Qt does not show real ones, the scroll bars' boxes.
void paint_non_client(HWND handle, const WindowFacts& facts)
{
    HDC dc = GetWindowDC(handle);
    if (dc == nullptr) {
        // A live window's DC is refused only for want of memory: the frame waits for the
        // next paint instead of being lost. Setting the flag takes no memory.
        const UserLock lock(user_mutex());
        if (Window* window = window_of(handle); window != nullptr)
            window->frame_pending = true;
        return;
    }
    // The window DC's origin is the window's top-left corner, so the frame is drawn from (0, 0).
    // The client rectangle uses the same origin.
    const int width = facts.rect.right - facts.rect.left;
    const int height = facts.rect.bottom - facts.rect.top;
    RECT ring{0, 0, width, height};
    // The scroll bars are left out, so all four insets are equal and left alone gives the frame
    // width. The client edge is drawn as a sunken edge, so it is taken off the plain rings. For a
    // sizing frame of 4 plus an edge of 2, that makes 4 rings, the outermost in COLOR_WINDOWFRAME
    // and the rest in COLOR_BTNFACE.
    const Insets plain = frame_insets(facts.style & ~(WS_HSCROLL | WS_VSCROLL), facts.ex_style);
    const int edge = (facts.ex_style & WS_EX_CLIENTEDGE) != 0 ? GetSystemMetrics(SM_CXEDGE) : 0;
    const int outer = plain.left - edge;
    for (int i = 0; i < outer; ++i) {
        FrameRect(dc, &ring, system_brush(i == 0 ? COLOR_WINDOWFRAME : COLOR_BTNFACE));
        InflateRect(&ring, -1, -1);
    }
    if (edge > 0)
        DrawEdge(dc, &ring, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    const RECT& client = facts.client;
    if ((facts.style & WS_VSCROLL) != 0) {
        const bool left = (facts.ex_style & WS_EX_LEFTSCROLLBAR) != 0;
        const int bar = GetSystemMetrics(SM_CXVSCROLL);
        RECT box = left ? RECT{client.left - bar, client.top, client.left, client.bottom}
                        : RECT{client.right, client.top, client.right + bar, client.bottom};
        FillRect(dc, &box, system_brush(COLOR_SCROLLBAR));
    }
    if ((facts.style & WS_HSCROLL) != 0) {
        RECT box{client.left, client.bottom, client.right,
                 client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(dc, &box, system_brush(COLOR_SCROLLBAR));
    }
    // With both bars, the square where they meet is filled separately, on the same side as the
    // vertical bar.
    if ((facts.style & (WS_HSCROLL | WS_VSCROLL)) == (WS_HSCROLL | WS_VSCROLL)) {
        const bool left = (facts.ex_style & WS_EX_LEFTSCROLLBAR) != 0;
        const int bar = GetSystemMetrics(SM_CXVSCROLL);
        RECT corner = left ? RECT{client.left - bar, client.bottom, client.left,
                                  client.bottom + GetSystemMetrics(SM_CYHSCROLL)}
                           : RECT{client.right, client.bottom, client.right + bar,
                                  client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
        FillRect(dc, &corner, system_brush(COLOR_BTNFACE));
    }
    ReleaseDC(handle, dc);
}

// The text is stored, or copied out, under the user lock. backing_text and the buffer writes run
// after the lock is released. WM_SETTEXT with a null string stores empty text. A window that no
// longer exists gives FALSE or 0.
LRESULT text_message(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
{
    std::u16string text;
    if (message == WM_SETTEXT) {
        {
            const UserLock lock(user_mutex());
            Window* window = window_of(handle);
            if (window == nullptr)
                return FALSE;
            const auto* given = reinterpret_cast<LPCWSTR>(lparam);
            window->text = given != nullptr ? given : u"";
        }
        backing_text(handle);
        return TRUE;
    }
    {
        const UserLock lock(user_mutex());
        const Window* window = window_of(handle);
        if (window == nullptr)
            return 0;
        text = window->text;
    }
    if (message == WM_GETTEXTLENGTH)
        return static_cast<LRESULT>(text.size());
    auto* buffer = reinterpret_cast<LPWSTR>(lparam);
    if (buffer == nullptr || wparam == 0)
        return 0;
    // wparam is the buffer size in characters, including the terminator. For the text "Hello" and
    // wparam 4, "Hel" and a NUL are written and 3 is returned. A wparam of 0 writes nothing.
    const size_t copied = std::min(text.size(), static_cast<size_t>(wparam) - 1);
    std::copy_n(text.data(), copied, buffer);
    buffer[copied] = u'\0';
    return static_cast<LRESULT>(copied);
}

LRESULT default_procedure(HWND handle, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    // The window text starts as the name in the creation data. TRUE lets the creation go on, even
    // without a name.
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        if (create != nullptr && create->lpszName != nullptr) {
            const UserLock lock(user_mutex());
            if (Window* window = window_of(handle); window != nullptr)
                window->text = create->lpszName;
        }
        return TRUE;
    }
    case WM_NCCALCSIZE: {
        const std::optional<WindowFacts> facts = facts_of(handle);
        if (!facts.has_value() || lparam == 0)
            return 0;
        Insets insets = frame_insets(facts->style, facts->ex_style);
        // A menu bar takes its strip above the client area.
        if (facts->has_menu_bar)
            insets.top += GetSystemMetrics(SM_CYMENU);
        // With wparam TRUE, lparam points to NCCALCSIZE_PARAMS and its first rectangle is changed.
        // Otherwise it points to a single RECT. Either way, the window rectangle becomes the
        // client rectangle.
        auto* rect = wparam != FALSE ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0]
                                     : reinterpret_cast<RECT*>(lparam);
        *rect = client_of(*rect, insets);
        return 0;
    }
    case WM_NCHITTEST: {
        const std::optional<WindowFacts> facts = facts_of(handle);
        if (!facts.has_value())
            return HTNOWHERE;
        // GET_X_LPARAM keeps the sign, so points on a monitor left of or above the primary one
        // stay negative.
        return hit_test(*facts, POINT{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)});
    }
    case WM_NCPAINT: {
        const std::optional<WindowFacts> facts = facts_of(handle);
        if (facts.has_value())
            paint_non_client(handle, *facts);
        return 0;
    }
    // Returning TRUE lets the activation change go ahead. There is no caption to redraw.
    case WM_NCACTIVATE:
        return TRUE;
    // BeginPaint and EndPaint validate the update region, so an unhandled WM_PAINT does not keep
    // coming back.
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        if (BeginPaint(handle, &paint) != nullptr)
            EndPaint(handle, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        const std::optional<WindowFacts> facts = facts_of(handle);
        // wparam is the DC to erase. Without a class brush, 0 tells the caller the background was
        // not erased.
        if (!facts.has_value() || facts->background == nullptr || wparam == 0)
            return 0;
        RECT client{};
        GetClientRect(handle, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, facts->background);
        return 1;
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* position = reinterpret_cast<const WINDOWPOS*>(lparam);
        const std::optional<WindowFacts> facts = facts_of(handle);
        if (position == nullptr || !facts.has_value())
            return 0;
        const RECT& client = facts->client;
        // WM_MOVE carries the client origin, which is the window position plus the client offset.
        // WM_SIZE carries the client width and height. A client of {4, 4, 104, 54} reports 100 ×
        // 50, and its kind follows the window's show state.
        if ((position->flags & SWP_NOCLIENTMOVE) == 0)
            SendMessageW(handle, WM_MOVE, 0,
                         MAKELPARAM(add_coordinates(position->x, client.left),
                                    add_coordinates(position->y, client.top)));
        if ((position->flags & SWP_NOCLIENTSIZE) == 0) {
            WPARAM kind = SIZE_RESTORED;
            if (facts->show_state == ShowState::Maximized)
                kind = SIZE_MAXIMIZED;
            else if (facts->show_state == ShowState::Minimized)
                kind = SIZE_MINIMIZED;
            SendMessageW(handle, WM_SIZE, kind,
                         MAKELPARAM(coordinate_span(client.left, client.right),
                                    coordinate_span(client.top, client.bottom)));
        }
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return text_message(handle, message, wparam, lparam);
    case WM_SETCURSOR: {
        const std::optional<WindowFacts> facts = facts_of(handle);
        if (!facts.has_value())
            return FALSE;
        // A parent that answers nonzero has set the cursor, and that ends the search.
        if (facts->parent != nullptr &&
            SendMessageW(facts->parent, WM_SETCURSOR, wparam, lparam) != 0)
            return TRUE;
        // Only the window under the pointer sets its cursor; its ancestors were asked
        // whether they want to set one themselves.
        if (reinterpret_cast<HWND>(wparam) != handle)
            return FALSE;
        // The hit code is read as a signed short, so negative codes such as HTERROR stay negative.
        // A client hit with no class cursor leaves the cursor unchanged.
        const auto hit = static_cast<SHORT>(LOWORD(lparam));
        if (hit == HTCLIENT) {
            if (facts->cursor != nullptr)
                SetCursor(facts->cursor);
            return FALSE;
        }
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return FALSE;
    }
    case WM_MOUSEACTIVATE: {
        const std::optional<WindowFacts> facts = facts_of(handle);
        if (facts.has_value() && facts->parent != nullptr) {
            // A parent's nonzero answer decides. Otherwise the window is activated.
            const LRESULT answer = SendMessageW(facts->parent, WM_MOUSEACTIVATE, wparam, lparam);
            if (answer != 0)
                return answer;
        }
        return MA_ACTIVATE;
    }
    case WM_SETICON:
    case WM_GETICON:
        return icon_message(handle, message, wparam, lparam);
    case WM_HELP:
        return help_message(handle, lparam);
    case WM_KEYDOWN:
        // F1 asks for help and is then passed on like any other key.
        if (wparam == VK_F1)
            send_help(handle);
        backing_default_input(handle, message, wparam);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
        backing_default_input(handle, message, wparam);
        return 0;
    case WM_RBUTTONUP:
    case WM_NCRBUTTONUP: {
        if (message == WM_RBUTTONUP)
            backing_default_input(handle, message, wparam);
        // WM_CONTEXTMENU takes screen coordinates. WM_RBUTTONUP gives client coordinates, so they
        // are converted. WM_NCRBUTTONUP already gives screen coordinates.
        POINT point{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
        if (message == WM_RBUTTONUP)
            ClientToScreen(handle, &point);
        SendMessageW(handle, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(handle),
                     MAKELPARAM(point.x, point.y));
        return 0;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        const std::optional<WindowFacts> facts = facts_of(handle);
        // These messages go up to the parent. At a top-level window they stop, with 0.
        if (facts.has_value() && facts->parent != nullptr)
            return SendMessageW(facts->parent, message, wparam, lparam);
        return 0;
    }
    case WM_ACTIVATE:
        // The window that becomes active takes the focus unless a window inside it has it.
        if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0) {
            const HWND focus = GetFocus();
            if (focus != handle && !IsChild(handle, focus))
                SetFocus(handle);
        }
        return 0;
    case WM_CANCELMODE:
        // Capture is released only if this window holds it.
        if (GetCapture() == handle)
            ReleaseCapture();
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are masked off before matching. SC_CLOSE goes
        // through WM_CLOSE, so a window procedure that handles WM_CLOSE can refuse.
        switch (wparam & 0xFFF0u) {
        case SC_MAXIMIZE:
            ShowWindow(handle, SW_MAXIMIZE);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(handle, SW_MINIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(handle, SW_RESTORE);
            return 0;
        case SC_CLOSE:
            SendMessageW(handle, WM_CLOSE, 0, 0);
            return 0;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

}

}

using namespace platform::user;

extern "C" {

PLATFORM_API LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) noexcept
{
    // The call goes through call_procedure, like any other call to a window procedure.
    return call_procedure(procedure, window, message, wparam, lparam);
}

// Only allocation failure is caught. It sets ERROR_NOT_ENOUGH_MEMORY and the result is 0.
PLATFORM_API LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wparam,
                                    LPARAM lparam) noexcept
{
    try {
        return default_procedure(window, message, wparam, lparam);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}
}

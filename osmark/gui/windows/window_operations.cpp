// What a caller does to an open window: position, size, limits and stacking, title and
// icons, visibility, locking and repainting, and the mapping of coordinates.

#include "core/runtime/make_error.h"
#include "gui/gui_counters.h"
#include "gui/graphics/graphics_internal.h"
#include "gui/windows/windows_internal.h"
#include "osmark/blits.h"
#include "osmark/gui_services.h"
#include "osmark/memory.h"
#include "osmark/strings.h"
#include "platform/shell_api.h"
#include "platform/user_desktop.h"
#include "platform/user_icons.h"
#include "platform/user_input.h"
#include "platform/user_paint.h"
#include "gui/gui_thread.h"

#include <algorithm>
#include <new>

#include <unistd.h>

namespace {

using namespace osmark::windows;

// Returns true, after setting IoErrRequiredArgMissing as the I/O error, when the window is null;
// each caller then returns at once without touching the platform window.
bool is_null(const Window* window)
{
    if (window != nullptr)
        return false;
    osmark::set_io_error(IoErrRequiredArgMissing);
    return true;
}

// A size held to its limits: the minimum compared signed, the maximum unsigned (so -1
// is no limit).
int32_t limited(int32_t size, int32_t minimum, int32_t maximum)
{
    // The minimum is applied first and the maximum last, so a maximum below the minimum wins. With
    // minimum 100 and maximum 800, a size of 50 becomes 100 and 5000 becomes 800; with maximum -1
    // the unsigned compare sees 4294967295, and 5000 stays 5000.
    size = std::max(size, minimum);
    if (static_cast<uint32_t>(size) > static_cast<uint32_t>(maximum))
        size = maximum;
    return size;
}

// The notification area's tip: the title, at most 127 characters.
void copy_tip(WCHAR (&tip)[128], const char* title)
{
    // Clearing the whole array first keeps the tip terminated after a shortened copy, and leaves
    // it empty when the conversion throws.
    std::fill(std::begin(tip), std::end(tip), u'\0');
    try {
        const std::u16string text = utf16_of(title);
        // Copying at most 127 UTF-16 units keeps the last element zero; a 200-unit title keeps
        // only its first 127.
        std::copy_n(text.begin(), std::min<size_t>(text.size(), 127), tip);
    } catch (const std::bad_alloc&) {
        // The icon goes without a tip.
    }
}

// The icon id names the window's single notification-area icon in every Shell_NotifyIconW call
// here; the callback message is the one the window procedure in window_procedure.cpp sends to
// on_tray.
constexpr UINT kTrayIconId = 1;
constexpr UINT kTrayCallback = 0x401;

// WM_SETICON hands back the icon it replaces, which is destroyed only when own_flag says this
// library made it; the flag then records whether the new icon is one made here.
// TITLE_BITMAP_REMOVE, or a bitmap that cannot become an icon, sends null and so takes the icon
// away.
void set_title_icon(Window* window, WPARAM which, BitMap* bitmap, uint32_t own_flag)
{
    HICON icon = bitmap != TITLE_BITMAP_REMOVE ? icon_of_bitmap(bitmap) : nullptr;
    const auto previous = reinterpret_cast<HICON>(
        SendMessageW(window->win_Handle, WM_SETICON, which, reinterpret_cast<LPARAM>(icon)));
    if (previous != nullptr && (window->win_Flags2 & own_flag) != 0)
        DestroyIcon(previous);
    window->win_Flags2 =
        icon != nullptr ? window->win_Flags2 | own_flag : window->win_Flags2 & ~own_flag;
}

// The icon is added when WFLG2_TRAYICON is clear and modified when it is set; both flags are set
// only after a successful call, so a failed add leaves them as they were. Removal, whether asked
// for or caused by a failed conversion, deletes the platform icon only if one is present, and
// clears both flags.
void set_tray_icon(Window* window, BitMap* bitmap)
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window->win_Handle;
    data.uID = kTrayIconId;
    HICON icon = bitmap != TITLE_BITMAP_REMOVE ? icon_of_bitmap(bitmap) : nullptr;
    const bool present = (window->win_Flags2 & WFLG2_TRAYICON) != 0;
    if (icon == nullptr) {
        if (present)
            Shell_NotifyIconW(NIM_DELETE, &data);
        window->win_Flags &= ~WFLG_TRAYICON;
        window->win_Flags2 &= ~WFLG2_TRAYICON;
        return;
    }
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallback;
    data.hIcon = icon;
    copy_tip(data.szTip, window->win_Title);
    const BOOL done = Shell_NotifyIconW(present ? NIM_MODIFY : NIM_ADD, &data);
    // The notification area keeps a copy of the icon.
    DestroyIcon(icon);
    if (done != FALSE) {
        window->win_Flags |= WFLG_TRAYICON;
        window->win_Flags2 |= WFLG2_TRAYICON;
    }
}

}

namespace osmark::windows {

// Maps the library's window flags to platform styles; AdjustWindowCoords measures frames with it.
// The size gadget brings the system menu and both boxes along with the thick frame, the size frame
// alone gives only the frame, and every window is bordered unless WFLG_BORDERLESS is set.
DWORD style_of_flags(uint32_t flags)
{
    DWORD style = (flags & WFLG_BORDERLESS) != 0 ? 0 : WS_BORDER;
    if ((flags & WFLG_CHILD) != 0)
        style |= WS_CHILD;
    if ((flags & WFLG_DRAGBAR) != 0)
        style |= WS_CAPTION;
    if ((flags & WFLG_SIZEGADGET) != 0)
        style |= WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    else if ((flags & WFLG_SIZEFRAME) != 0)
        style |= WS_THICKFRAME;
    if ((flags & WFLG_CLOSEGADGET) != 0)
        style |= WS_CAPTION | WS_SYSMENU;
    return style;
}

// Builds the icon from a copy, leaving the caller's bitmap untouched, with the icon's shape taken
// from the copy's transparent colour. Any failure gives null. CreateIconIndirect makes its own
// bitmaps, so both DIBs and both library bitmaps are freed here on every path; the returned icon
// is the caller's to destroy.
HICON icon_of_bitmap(BitMap* bitmap)
{
    if (bitmap == nullptr || bitmap == TITLE_BITMAP_REMOVE)
        return nullptr;
    BitMap* copy = CopyBitMap(bitmap, nullptr);
    if (copy == nullptr)
        return nullptr;
    BitMap* mask = nullptr;
    // Without a mask there is no shape below, and so no icon.
    (void)CreateMaskBitMap(copy, BitMapTransparentColour(copy), &mask);
    HBITMAP colour = osmark::graphics::CreateDIBFromBitMap(copy);
    HBITMAP shape = osmark::graphics::CreateDIBFromBitMap(mask);
    HICON icon = nullptr;
    if (colour != nullptr && shape != nullptr) {
        ICONINFO info{};
        info.fIcon = TRUE;
        // The hotspot is the centre: a 32 by 32 bitmap gives 16, 16.
        info.xHotspot = static_cast<DWORD>(copy->bm_Width / 2);
        info.yHotspot = static_cast<DWORD>(copy->bm_Height / 2);
        info.hbmMask = shape;
        info.hbmColor = colour;
        icon = CreateIconIndirect(&info);
    }
    if (colour != nullptr)
        DeleteObject(colour);
    if (shape != nullptr)
        DeleteObject(shape);
    FreeBitMap(mask);
    FreeBitMap(copy);
    return icon;
}

}

extern "C" {

// Only the position changes; size, stacking and activation stay. The record's win_Left and win_Top
// are updated by the window procedure's WM_MOVE handling, not here.
OSMARK_API void MoveWindow_(Window* window, int32_t left, int32_t top) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return;
    SetWindowPos(window->win_Handle, nullptr, left, top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

OSMARK_API void SizeWindow(Window* window, int32_t width, int32_t height) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return;
    // A negative size keeps the record's current one, which is still held to the limits: a width
    // of -1, with win_Width 300 and a minimum of 400, gives 400.
    width =
        limited(width < 0 ? window->win_Width : width, window->win_MinWidth, window->win_MaxWidth);
    height = limited(height < 0 ? window->win_Height : height, window->win_MinHeight,
                     window->win_MaxHeight);
    SetWindowPos(window->win_Handle, nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

OSMARK_API void ChangeWindowBox(Window* window, int32_t left, int32_t top, int32_t width,
                                int32_t height) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return;
    // Unlike SizeWindow, a negative size here is taken as 0 and then raised to the minimum, so -1
    // with a minimum of 50 gives 50.
    width = limited(std::max(width, 0), window->win_MinWidth, window->win_MaxWidth);
    height = limited(std::max(height, 0), window->win_MinHeight, window->win_MaxHeight);
    SetWindowPos(window->win_Handle, nullptr, left, top, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// A null window returns 1 and sets no I/O error. A zero argument leaves its limit alone. A minimum
// above the current size, or a maximum below it, is refused and makes the result 0, while the
// other arguments are still stored. The maximum is compared unsigned, so -1 is always accepted.
// For example, with a width of 300, min_width 400 is refused and max_width -1 is stored. Nothing
// is resized here.
OSMARK_API int32_t WindowLimits(Window* window, int32_t min_width, int32_t min_height,
                                int32_t max_width, int32_t max_height) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr)
        return 1;
    int32_t result = 1;
    const auto store_minimum = [&](int32_t value, int32_t size, int32_t& limit) {
        if (value == 0)
            return;
        if (value <= size)
            limit = value;
        else
            result = 0;
    };
    const auto store_maximum = [&](int32_t value, int32_t size, int32_t& limit) {
        if (value == 0)
            return;
        if (static_cast<uint32_t>(value) >= static_cast<uint32_t>(size))
            limit = value;
        else
            result = 0;
    };
    store_minimum(min_width, window->win_Width, window->win_MinWidth);
    store_minimum(min_height, window->win_Height, window->win_MinHeight);
    store_maximum(max_width, window->win_Width, window->win_MaxWidth);
    store_maximum(max_height, window->win_Height, window->win_MaxHeight);
    return result;
}

OSMARK_API void WindowToFront(Window* window, int32_t force) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return;
    const HWND handle = window->win_Handle;
    DWORD foreground_process = 0;
    const HWND foreground = GetForegroundWindow();
    const DWORD foreground_thread =
        foreground != nullptr ? GetWindowThreadProcessId(foreground, &foreground_process) : 0;
    // Another program's window in front: the window system lets only the thread with the
    // input bring a window up, so this thread borrows that input for the move.
    const bool borrow =
        force != 0 && foreground != nullptr && foreground_process != static_cast<DWORD>(getpid());
    const DWORD own_thread = GetWindowThreadProcessId(handle, nullptr);
    if (borrow)
        AttachThreadInput(own_thread, foreground_thread, TRUE);
    SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(handle);
    // The focus is set while the two threads still share input; only then are they separated
    // again.
    if (borrow) {
        SetFocus(handle);
        AttachThreadInput(own_thread, foreground_thread, FALSE);
    }
}

OSMARK_API void WindowToBack(Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return;
    // Moves the window to the bottom of the stacking without activating it.
    SetWindowPos(window->win_Handle, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

OSMARK_API void MoveWindowInFrontOf(Window* window, Window* other) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window) || is_null(other))
        return;
    // Places other directly behind window in the stacking, which leaves window in front of it;
    // window's own place in the stack is not changed.
    SetWindowPos(other->win_Handle, window->win_Handle, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

OSMARK_API void ActivateWindow(Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return;
    SetActiveWindow(window->win_Handle);
}

// Keeps the record's child list in step with the platform parent: the window is unlinked from its
// old parent's list and pushed at the front of the new one's. A null parent makes it a top-level
// window again; setting the same parent again moves the window to the front of that list.
OSMARK_API void SetChildParent(Window* window, Window* parent) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return;
    // A parent that is not open is ignored, as at opening.
    if (parent != nullptr && IsWindowValid(parent) == 0)
        return;
    if (Window* old = window->win_Parent; old != nullptr) {
        // Walking pointers to the links lets the first child be unlinked like any other; a window
        // not found leaves the list unchanged.
        for (Window** link = &old->win_FirstChild; *link != nullptr;
             link = &(*link)->win_NextSibling) {
            if (*link == window) {
                *link = window->win_NextSibling;
                break;
            }
        }
    }
    window->win_NextSibling = nullptr;
    window->win_Parent = parent;
    if (parent != nullptr) {
        window->win_NextSibling = parent->win_FirstChild;
        parent->win_FirstChild = window;
    }
    SetParent(window->win_Handle, parent != nullptr ? parent->win_Handle : nullptr);
}

OSMARK_API void ResizeClientToWindow(Window* window, Window* child) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window) || is_null(child))
        return;
    // The child's frame is taken as equal on every side: half the difference of its outer and
    // client sizes. A child of 210 by 120 with a client of 200 by 100 gives 5 and 10; with a
    // window client of 400 by 300, its box becomes -5, -10, 410, 320, so only its client shows,
    // filling the window's client. ChangeWindowBox still holds the child to its limits.
    const int32_t bx = (child->win_Width - child->win_ClientWidth) / 2;
    const int32_t by = (child->win_Height - child->win_ClientHeight) / 2;
    ChangeWindowBox(child, -bx, -by, window->win_ClientWidth + 2 * bx,
                    window->win_ClientHeight + 2 * by);
}

// Grows or shrinks the window by the difference of the two client sizes, then fits the child. A
// window of 420 by 330 with a client of 400 by 300, and a child client of 500 by 350, becomes 520
// by 380. The fit reads win_ClientWidth and win_ClientHeight as on_size stored them during the
// resize, and SizeWindow's limits may keep the window's client smaller than the child's.
OSMARK_API void ResizeWindowToClient(Window* window, Window* child) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window) || is_null(child))
        return;
    // The resize sends the windows' functions messages, which may close either.
    const CloseWatch window_watch(window);
    const CloseWatch child_watch(child);
    if (window->win_ClientWidth != child->win_ClientWidth ||
        window->win_ClientHeight != child->win_ClientHeight)
        SizeWindow(window, window->win_Width + child->win_ClientWidth - window->win_ClientWidth,
                   window->win_Height + child->win_ClientHeight - window->win_ClientHeight);
    if (!window_watch.closed() && !child_watch.closed())
        ResizeClientToWindow(window, child);
}

OSMARK_API void AdjustWindowCoords(uint32_t flags, int32_t* left, int32_t* top, int32_t* width,
                                   int32_t* height, int32_t has_menu) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    // A missing size is measured as 100, but only the values that were given are written back.
    constexpr int32_t kAbsentSize = 100;
    const int32_t x = left != nullptr ? *left : 0;
    const int32_t y = top != nullptr ? *top : 0;
    const int32_t w = width != nullptr ? *width : kAbsentSize;
    const int32_t h = height != nullptr ? *height : kAbsentSize;
    RECT box{x, y, x + w, y + h};
    const DWORD ex_style = (flags & WFLG_TOOLWINDOW) != 0 ? WS_EX_TOOLWINDOW : 0;
    AdjustWindowRectEx(&box, style_of_flags(flags), has_menu != 0 ? TRUE : FALSE, ex_style);
    // A negative outer position is raised to 0. With left 0 and a frame that adds 4 on each side,
    // the box starts at -4, *left becomes 0, and a width of 200 becomes 208.
    if (left != nullptr)
        *left = std::max<int32_t>(box.left, 0);
    if (top != nullptr)
        *top = std::max<int32_t>(box.top, 0);
    if (width != nullptr)
        *width = box.right - box.left;
    if (height != nullptr)
        *height = box.bottom - box.top;
}

// The copy is made before the old title is freed, so a failed allocation leaves the old title in
// place; a null title clears it. The notification-area tip follows the title only while the window
// has a tray icon.
OSMARK_API void SetWindowTitle(Window* window, const char* title) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return;
    char* copy = title != nullptr ? AllocStr(0, title) : nullptr;
    if (title != nullptr && copy == nullptr)
        return;
    FreeStr(window->win_Title);
    window->win_Title = copy;
    try {
        SetWindowTextW(window->win_Handle, utf16_of(copy).c_str());
    } catch (const std::bad_alloc&) {
        osmark::set_io_error(IoErrNoMemory);
    }
    if ((window->win_Flags2 & WFLG2_TRAYICON) != 0) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof data;
        data.hWnd = window->win_Handle;
        data.uID = kTrayIconId;
        data.uFlags = NIF_TIP;
        copy_tip(data.szTip, copy);
        Shell_NotifyIconW(NIM_MODIFY, &data);
    }
}

// A null bitmap leaves that icon as it is; TITLE_BITMAP_REMOVE takes it away.
OSMARK_API void SetWindowTitleBitMap(Window* window, BitMap* big, BitMap* small,
                                     BitMap* tray) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return;
    if (big != nullptr)
        set_title_icon(window, ICON_BIG, big, WFLG2_OWNBIGICON);
    if (small != nullptr)
        set_title_icon(window, ICON_SMALL, small, WFLG2_OWNSMALLICON);
    if (tray != nullptr)
        set_tray_icon(window, tray);
}

// Mode 1 minimises, mode 2 restores, and any other mode only asks. The handle is taken before
// showing and the answer is read from it, so no record is read after ShowWindow; the result is 1
// when the window is minimised.
OSMARK_API int32_t IconifyWindow(Window* window, int32_t mode) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return 0;
    // Showing sends the window's functions messages, which may close it.
    const HWND handle = window->win_Handle;
    if (mode == 1)
        ShowWindow(handle, SW_MINIMIZE);
    else if (mode == 2)
        ShowWindow(handle, SW_RESTORE);
    return IsIconic(handle) != FALSE ? 1 : 0;
}

OSMARK_API void ZipWindow(Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return;
    // Toggles between minimised and restored.
    ShowWindow(window->win_Handle,
               IsIconic(window->win_Handle) != FALSE ? SW_RESTORE : SW_MINIMIZE);
}

OSMARK_API uint32_t WindowVisibleState(Window* window, uint32_t command) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return 0;
    // WINDOW_NOACTIVATE in the command, or WFLG_NOACTIVATE on the window, shows and minimises
    // without activating; maximise and restore activate either way.
    const bool quiet =
        (command & WINDOW_NOACTIVATE) != 0 || (window->win_Flags & WFLG_NOACTIVATE) != 0;
    // The low 16 bits select the command; the bits above carry modifiers such as
    // WINDOW_NOACTIVATE.
    const uint32_t kind = command & 0xFFFFu;
    int show = 0;
    switch (kind) {
    // WINDOW_ISVISIBLE answers from the record, while an unknown command asks the platform;
    // neither changes anything.
    case WINDOW_ISVISIBLE:
        return window->win_Flags & WFLG_VISIBLE;
    case WINDOW_SHOW:
        show = quiet ? SW_SHOWNA : SW_SHOW;
        break;
    case WINDOW_HIDE:
        show = SW_HIDE;
        break;
    case WINDOW_MINIMISE:
        show = quiet ? SW_SHOWMINNOACTIVE : SW_MINIMIZE;
        break;
    case WINDOW_MAXIMISE:
        show = SW_SHOWMAXIMIZED;
        break;
    case WINDOW_RESTORE:
        show = SW_RESTORE;
        break;
    default:
        return IsWindowVisible(window->win_Handle) != FALSE ? WFLG_VISIBLE : 0;
    }
    // The record's WFLG_VISIBLE is taken from the platform's WS_VISIBLE style after each show.
    const auto read_visibility = [window] {
        const bool visible =
            (static_cast<DWORD>(GetWindowLongW(window->win_Handle, GWL_STYLE)) & WS_VISIBLE) != 0;
        window->win_Flags =
            visible ? window->win_Flags | WFLG_VISIBLE : window->win_Flags & ~WFLG_VISIBLE;
    };
    // Showing or hiding activates windows, whose functions may close this one: its record
    // is gone then, and it is no longer visible.
    const CloseWatch watch(window);
    ShowWindow(window->win_Handle, show);
    if (watch.closed())
        return 0;
    read_visibility();
    // A show that the platform passed over is made once more.
    if (kind != WINDOW_HIDE && (window->win_Flags & WFLG_VISIBLE) == 0) {
        ShowWindow(window->win_Handle, show);
        if (watch.closed())
            return 0;
        read_visibility();
    }
    // The result is WFLG_VISIBLE or 0.
    return window->win_Flags & WFLG_VISIBLE;
}

// Saves the window's message classes and returns them, leaving it only IDCMP_Refresh, and disables
// the platform window so it takes no input. A null or already locked window returns 0. The
// returned value is what UnlockWindow needs to restore the classes.
OSMARK_API uint32_t LockWindow(Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window) || (window->win_Flags & WFLG_LOCKED) != 0)
        return 0;
    const uint32_t classes = window->win_IDCMPFlags;
    window->win_IDCMPFlags = IDCMP_Refresh;
    window->win_Flags |= WFLG_LOCKED;
    EnableWindow(window->win_Handle, FALSE);
    return classes;
}

OSMARK_API void UnlockWindow(Window* window, uint32_t classes) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    // A zero classes value, or a window that is not locked, changes nothing.
    if (is_null(window) || classes == 0 || (window->win_Flags & WFLG_LOCKED) == 0)
        return;
    window->win_Flags &= ~WFLG_LOCKED;
    window->win_IDCMPFlags = classes;
    EnableWindow(window->win_Handle, TRUE);
}

// Only the flag changes; the window itself is returned, or null for a null window.
OSMARK_API Window* ReportMouse(Window* window, int32_t on) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return nullptr;
    window->win_Flags =
        on != 0 ? window->win_Flags | WFLG_REPORTMOUSE : window->win_Flags & ~WFLG_REPORTMOUSE;
    return window;
}

// A null rectangle covers the whole client area. When now is set, the area is painted before the
// call returns; otherwise it is only marked and painted through a later WM_PAINT.
OSMARK_API void RefreshWindowArea(Window* window, const RECT* rect, int32_t now) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (is_null(window))
        return;
    RedrawWindow(window->win_Handle, rect, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | (now != 0 ? RDW_UPDATENOW : 0u));
}

OSMARK_API int32_t RefreshAllWindows(void) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    osmark::count_gui_call(osmark::GuiCall::RefreshAllWindows);
    // Because now is 0, each window is only marked and painted later. The result is always 0.
    for (Window* window = open_list(); window != nullptr; window = window->win_Next)
        RefreshWindowArea(window, nullptr, 0);
    return 0;
}

OSMARK_API void TranslateWindowPoints(Window* from, Window* to, POINT* points,
                                      uint32_t count) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    // A null window stands for screen coordinates; with both windows null, or no points, nothing
    // is done.
    if (points == nullptr || count == 0 || (from == nullptr && to == nullptr))
        return;
    MapWindowPoints(from != nullptr ? from->win_Handle : nullptr,
                    to != nullptr ? to->win_Handle : nullptr, points, count);
}

OSMARK_API void GetWindowBounds(Window* window, RECT* rect) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (rect == nullptr)
        return;
    // A null window gives the desktop window's rectangle, in screen coordinates.
    GetWindowRect(window != nullptr ? window->win_Handle : GetDesktopWindow(), rect);
}

OSMARK_API void GetWindowInnerBounds(Window* window, RECT* rect) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (rect == nullptr)
        return;
    // The client rectangle starts at 0, 0, so its right and bottom are its width and height; a
    // null window gives the desktop's client area.
    GetClientRect(window != nullptr ? window->win_Handle : GetDesktopWindow(), rect);
}
}

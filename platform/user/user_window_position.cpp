// Where windows are and how they show: SetWindowPos, MoveWindow, ShowWindow, window
// placement, rectangles and point mapping.

#include "kernel/make_win32_error.h"
#include "qt/qt_backing.h"
#include "user/desktop_internal.h"
#include "user/user_state.h"
#include "platform/system_metrics.h"

#include <algorithm>
#include <new>

namespace platform::user {
namespace {

// The whole client area as a region in client coordinates, with its origin at zero; apply_position
// invalidates this when all of the client must repaint.
QRegion client_region(const Window& window)
{
    return QRegion(0, 0, window.client_width(), window.client_height());
}

// True when the client rectangle is inset from the window rectangle on any side, that is, when
// there is a frame around the client to repaint.
bool has_non_client(const Window& window)
{
    return window.client.left > 0 || window.client.top > 0 ||
           window.client.right < window.width() || window.client.bottom < window.height();
}

// Reorders a child window among its parent's children, whose front entry is the top of the
// z-order; top-level windows keep their place.
void move_in_z_order(Window& window, HWND insert_after)
{
    if (window.parent == nullptr || !window.is_child())
        return;
    std::vector<Window*>& siblings = window.parent->children;
    std::erase(siblings, &window);
    // HWND_TOP is the null handle, so a null insert_after also brings the window to the front; the
    // topmost values have no separate layer here.
    if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST ||
        insert_after == HWND_NOTOPMOST) {
        siblings.insert(siblings.begin(), &window);
        return;
    }
    if (insert_after == HWND_BOTTOM) {
        siblings.push_back(&window);
        return;
    }
    const auto after = std::find_if(siblings.begin(), siblings.end(), [&](const Window* sibling) {
        return sibling->handle == insert_after;
    });
    // The window goes after the named sibling, or to the front if no sibling has that handle. For
    // children A, B, C, moving C after A erases it to give A, B, then inserts at index 1, giving
    // A, C, B.
    siblings.insert(after == siblings.end() ? siblings.begin() : after + 1, &window);
}

// The client area that WM_NCCALCSIZE answered (`proposed`, in the window's parent's
// coordinates) in the coordinates of the window at `rect`; an empty answer has no size.
RECT client_relative(const RECT& rect, const RECT& proposed)
{
    // Example: rect {10,20,110,220} and proposed {12,40,108,218} give {2,20,98,198}; a proposed
    // right below its left is raised to the left, so the width becomes zero.
    return RECT{subtract_coordinates(proposed.left, rect.left),
                subtract_coordinates(proposed.top, rect.top),
                subtract_coordinates(std::max(proposed.right, proposed.left), rect.left),
                subtract_coordinates(std::max(proposed.bottom, proposed.top), rect.top)};
}

// What changes when the window's rectangle becomes `rect` and its client area `client`
// (window coordinates). Under the lock.
void apply_position(Window& window, const WINDOWPOS& position, const RECT& rect, const RECT& client)
{
    // The old client size is read before the rectangle is replaced, because the invalidation below
    // compares it with the new one.
    const int old_client_width = window.client_width();
    const int old_client_height = window.client_height();
    const bool was_visible = (window.style & WS_VISIBLE) != 0;
    window.rect = rect;
    window.client = client;
    // Only a normal window keeps its restore rectangle in step, so moving into the maximized
    // rectangle leaves the rectangle that a restore returns to.
    if (window.show_state == ShowState::Normal)
        window.normal_rect = rect;
    if ((position.flags & SWP_NOZORDER) == 0)
        move_in_z_order(window, position.hwndInsertAfter);
    if ((position.flags & SWP_SHOWWINDOW) != 0)
        window.style |= WS_VISIBLE;
    if ((position.flags & SWP_HIDEWINDOW) != 0)
        window.style &= ~WS_VISIBLE;
    // The surface is resized after rect, client and visibility are stored, so it sees the new
    // size.
    resize_surface(window);

    const bool visible = (window.style & WS_VISIBLE) != 0;
    if (!visible) {
        // A hidden window keeps no update region: showing it invalidates it whole.
        window.update = QRegion();
        window.erase_pending = false;
        return;
    }
    // SWP_NOREDRAW skips all invalidation; MoveWindow with repaint FALSE passes it.
    if ((position.flags & SWP_NOREDRAW) != 0)
        return;
    const bool width_changed = window.client_width() != old_client_width;
    const bool height_changed = window.client_height() != old_client_height;
    const UINT class_style = window.window_class->style;
    // A window that was hidden repaints its whole client and its children; a class with CS_HREDRAW
    // or CS_VREDRAW repaints the whole client when that axis changed; any other size change
    // repaints only the uncovered part.
    if (!was_visible) {
        invalidate(window, client_region(window),
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    } else if (((class_style & CS_HREDRAW) != 0 && width_changed) ||
               ((class_style & CS_VREDRAW) != 0 && height_changed)) {
        invalidate(window, client_region(window),
                   RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_NOCHILDREN);
    } else if (width_changed || height_changed) {
        // Example: a client growing from 100x50 to 120x50 leaves the strip from x 100 to 120; a
        // shrinking client leaves an empty region, so nothing new is invalidated.
        const QRegion uncovered =
            client_region(window) - QRegion(0, 0, old_client_width, old_client_height);
        invalidate(window, uncovered, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
        if (has_non_client(window))
            window.frame_pending = true;
    }
    // A frame change marks the frame for repainting and wakes the window's queue.
    if ((position.flags & SWP_FRAMECHANGED) != 0 && has_non_client(window)) {
        window.frame_pending = true;
        window.queue->wake();
    }
}

// SetWindowPos, also for the Qt side (which has moved the widget itself already).
BOOL set_window_position(HWND handle, HWND insert_after, int x, int y, int width, int height,
                         UINT flags)
{
    // The same WINDOWPOS goes to WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED, so a handler's
    // edits in the first decide the rectangle and flags that are applied.
    WINDOWPOS position{handle, insert_after, x, y, width, height, flags};
    RECT old_rect{};
    RECT old_client{};
    {
        // The lock only covers reading state; it is released before any message is sent, so window
        // procedures run without it.
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr || !is_owned_by_caller(*window))
            return FALSE;
        old_rect = window->rect;
        old_client = window->client;
        // With SWP_NOMOVE or SWP_NOSIZE the current position or size is filled in, so handlers and
        // rect_at see the real numbers.
        if ((flags & SWP_NOMOVE) != 0) {
            position.x = old_rect.left;
            position.y = old_rect.top;
        }
        if ((flags & SWP_NOSIZE) != 0) {
            position.cx = window->width();
            position.cy = window->height();
        }
        const bool visible = (window->style & WS_VISIBLE) != 0;
        // Showing a visible window or hiding a hidden one is dropped from the flags, so handlers
        // and apply_position see only real changes of visibility.
        if ((flags & SWP_SHOWWINDOW) != 0 && visible)
            position.flags &= ~SWP_SHOWWINDOW;
        if ((flags & SWP_HIDEWINDOW) != 0 && !visible)
            position.flags &= ~SWP_HIDEWINDOW;
    }
    if ((flags & SWP_NOSENDCHANGING) == 0)
        SendMessageW(handle, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&position));
    // Built from position after WM_WINDOWPOSCHANGING, so a handler's changes to x, y, cx or cy
    // take effect.
    const RECT rect = rect_at(position.x, position.y, position.cx, position.cy);
    const bool resized =
        coordinate_span(rect.left, rect.right) != coordinate_span(old_rect.left, old_rect.right) ||
        coordinate_span(rect.top, rect.bottom) != coordinate_span(old_rect.top, old_rect.bottom);
    RECT client = old_client;
    // The client area is asked for only when the size or frame changed; a pure move keeps the old
    // client rectangle.
    if (resized || (position.flags & SWP_FRAMECHANGED) != 0) {
        NCCALCSIZE_PARAMS sizes{};
        sizes.rgrc[0] = rect;
        sizes.rgrc[1] = old_rect;
        // rgrc[2] is the old client area in parent coordinates: old_rect.left 10 with client.left
        // 2 gives 12.
        sizes.rgrc[2] = RECT{add_coordinates(old_rect.left, old_client.left),
                             add_coordinates(old_rect.top, old_client.top),
                             add_coordinates(old_rect.left, old_client.right),
                             add_coordinates(old_rect.top, old_client.bottom)};
        sizes.lppos = &position;
        SendMessageW(handle, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&sizes));
        client = client_relative(rect, sizes.rgrc[0]);
    }
    {
        const UserLock lock(user_mutex());
        // The window is looked up again because a handler of the messages above may have destroyed
        // it, in which case the call fails.
        Window* window = window_of(handle);
        if (window == nullptr)
            return FALSE;
        apply_position(*window, position, rect, client);
        // These flags are added after apply_position and reach only WM_WINDOWPOSCHANGED. The
        // client counts as moved when window left plus client left changes, as when a window moves
        // 5 to the right with the same frame.
        if (client.right - client.left == old_client.right - old_client.left &&
            client.bottom - client.top == old_client.bottom - old_client.top)
            position.flags |= SWP_NOCLIENTSIZE;
        if (add_coordinates(rect.left, client.left) ==
                add_coordinates(old_rect.left, old_client.left) &&
            add_coordinates(rect.top, client.top) == add_coordinates(old_rect.top, old_client.top))
            position.flags |= SWP_NOCLIENTMOVE;
    }
    // The backing hears of the new geometry outside the lock and before WM_WINDOWPOSCHANGED.
    backing_geometry_changed(handle);
    SendMessageW(handle, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position));
    return TRUE;
}

RECT desktop_rect()
{
    // The area a top-level window fills when maximized, taken from the screen metrics.
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}

// Makes the top-level window the active one: WM_ACTIVATE to the one that loses it,
// then WM_NCACTIVATE and WM_ACTIVATE to the new one (whose default handling gives it
// the focus).
void activate_window(HWND handle)
{
    // Activation belongs to the top-level window, and the active handle is kept per thread queue.
    HWND previous = nullptr;
    {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr)
            return;
        while (window->is_child() && window->parent != nullptr)
            window = window->parent;
        handle = window->handle;
        ThreadQueue& queue = *window->queue;
        // Activating the already active window sends nothing.
        if (queue.active == handle)
            return;
        previous = queue.active;
        queue.active = handle;
        // A previous window that no longer exists is dropped, so no messages go to a dead handle
        // and the new window's WM_ACTIVATE gets null.
        if (previous != nullptr && window_of(previous) == nullptr)
            previous = nullptr;
    }
    note_foreground(handle);
    // The losing window hears first, so it is already inactive when the new one activates.
    if (previous != nullptr) {
        SendMessageW(previous, WM_NCACTIVATE, FALSE, 0);
        SendMessageW(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(handle));
    }
    SendMessageW(handle, WM_NCACTIVATE, TRUE, 0);
    SendMessageW(handle, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

BOOL move_window_from_qt(HWND handle, const RECT& proposed)
{
    RECT current{};
    {
        const UserLock lock(user_mutex());
        const Window* window = window_of(handle);
        if (window == nullptr)
            return FALSE;
        current = window->rect;
    }
    // propose_window_rect may change the proposed rectangle. set_window_position is called
    // directly, so a std::bad_alloc reaches this function's caller instead of becoming an error
    // code.
    const RECT rect = propose_window_rect(handle, current, proposed);
    return set_window_position(
        handle, nullptr, rect.left, rect.top, coordinate_span(rect.left, rect.right),
        coordinate_span(rect.top, rect.bottom), SWP_NOZORDER | SWP_NOACTIVATE);
}

}

using namespace platform::user;

extern "C" {

PLATFORM_API BOOL SetWindowPos(HWND handle, HWND insert_after, int x, int y, int width, int height,
                               UINT flags) noexcept
{
    // Only std::bad_alloc is turned into ERROR_NOT_ENOUGH_MEMORY and FALSE.
    try {
        return set_window_position(handle, insert_after, x, y, width, height, flags);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API BOOL MoveWindow(HWND handle, int x, int y, int width, int height,
                             BOOL repaint) noexcept
{
    // MoveWindow never changes the z-order or activation; repaint FALSE becomes SWP_NOREDRAW.
    return SetWindowPos(handle, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint != FALSE ? 0u : SWP_NOREDRAW));
}

PLATFORM_API BOOL GetClientRect(HWND handle, LPRECT rect) noexcept
{
    // Client coordinates start at zero, so only the client size comes from the window.
    return fill_from_window(handle, rect != nullptr, [&](const Window& window) {
        *rect = RECT{0, 0, window.client_width(), window.client_height()};
    });
}

PLATFORM_API BOOL GetWindowRect(HWND handle, LPRECT rect) noexcept
{
    return fill_from_window(handle, rect != nullptr,
                            [&](const Window& window) { *rect = window_rect_on_screen(window); });
}

PLATFORM_API BOOL ScreenToClient(HWND handle, LPPOINT point) noexcept
{
    return fill_from_window(handle, point != nullptr, [&](const Window& window) {
        // Example: client origin (100,50) on screen and screen point (130,70) give client point
        // (30,20); ClientToScreen adds instead.
        const POINT origin = client_origin_on_screen(window);
        point->x = subtract_coordinates(point->x, origin.x);
        point->y = subtract_coordinates(point->y, origin.y);
    });
}

PLATFORM_API BOOL ClientToScreen(HWND handle, LPPOINT point) noexcept
{
    return fill_from_window(handle, point != nullptr, [&](const Window& window) {
        const POINT origin = client_origin_on_screen(window);
        point->x = add_coordinates(point->x, origin.x);
        point->y = add_coordinates(point->y, origin.y);
    });
}

PLATFORM_API int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) noexcept
{
    // A null array is accepted only with a zero count.
    if (points == nullptr && count > 0) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const UserLock lock(user_mutex());
    // A null window stands for the screen, whose origin is zero.
    POINT from_origin{0, 0};
    POINT to_origin{0, 0};
    if (from != nullptr) {
        const Window* window = window_of(from);
        if (window == nullptr)
            return 0;
        from_origin = client_origin_on_screen(*window);
    }
    if (to != nullptr) {
        const Window* window = window_of(to);
        if (window == nullptr)
            return 0;
        to_origin = client_origin_on_screen(*window);
    }
    // Each point moves by the whole offset, which may itself lie beyond the range.
    const int64_t dx = int64_t{from_origin.x} - to_origin.x;
    const int64_t dy = int64_t{from_origin.y} - to_origin.y;
    // Example: from origin (100,50) and to origin (40,10) give dx 60 and dy 40, so point (5,5)
    // becomes (65,45).
    for (UINT i = 0; i < count; ++i) {
        points[i].x = clamp_coordinate(points[i].x + dx);
        points[i].y = clamp_coordinate(points[i].y + dy);
    }
    // Success is set so that a zero return from a zero offset can be told apart from failure by
    // the last error.
    platform::make_win32_error(ERROR_SUCCESS);
    // dx goes in the low word and dy in the high word.
    return MAKELONG(clamp_coordinate(dx), clamp_coordinate(dy));
}

PLATFORM_API HWND WindowFromPoint(POINT point) noexcept
{
    const UserLock lock(user_mutex());
    // The last top-level window made lies on top. Nothing below adds or removes windows,
    // so the table's own list is walked.
    const std::vector<Window*>& windows = all_windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        Window* window = *it;
        // Only visible top-level windows are candidates; left and top edges count as inside, right
        // and bottom edges as outside.
        if (window->is_child() || !is_visible(*window))
            continue;
        const RECT rect = window_rect_on_screen(*window);
        if (point.x < rect.left || point.x >= rect.right || point.y < rect.top ||
            point.y >= rect.bottom)
            continue;
        // Down through the children under the point.
        for (bool deeper = true; deeper;) {
            deeper = false;
            // The first matching child in children order wins, and the front is the top of the
            // z-order. Hidden and disabled children are skipped, so the point falls to their
            // parent.
            for (Window* child : window->children) {
                if ((child->style & WS_VISIBLE) == 0 || (child->style & WS_DISABLED) != 0)
                    continue;
                const RECT child_rect = window_rect_on_screen(*child);
                if (point.x >= child_rect.left && point.x < child_rect.right &&
                    point.y >= child_rect.top && point.y < child_rect.bottom) {
                    window = child;
                    deeper = true;
                    break;
                }
            }
        }
        return window->handle;
    }
    return nullptr;
}

PLATFORM_API BOOL ShowWindow(HWND handle, int command) noexcept
{
    // State is copied under the lock; the rest runs without it, because it sends messages and
    // calls SetWindowPos, which takes the lock itself.
    bool was_visible = false;
    bool child = false;
    ShowState state = ShowState::Normal;
    RECT normal{};
    RECT maximized{};
    try {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr || !is_owned_by_caller(*window))
            return FALSE;
        was_visible = (window->style & WS_VISIBLE) != 0;
        child = window->is_child();
        state = window->show_state;
        normal = window->normal_rect;
        // A child maximizes over its parent's client area, and a top-level window over the
        // desktop.
        maximized = child && window->parent != nullptr ? RECT{0, 0, window->parent->client_width(),
                                                              window->parent->client_height()}
                                                       : desktop_rect();
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    // Both WS_MAXIMIZE and WS_MINIMIZE are cleared before the one for the new state is set, so at
    // most one remains.
    const auto set_state = [&](ShowState wanted) {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr)
            return;
        window->show_state = wanted;
        window->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        if (wanted == ShowState::Maximized)
            window->style |= WS_MAXIMIZE;
        if (wanted == ShowState::Minimized)
            window->style |= WS_MINIMIZE;
    };
    // WM_SHOWWINDOW goes out only when visibility changes, and before SetWindowPos changes it.
    const auto announce_show = [&](bool show) {
        if (show != was_visible)
            SendMessageW(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    };
    // Child windows are never activated.
    const UINT activate = child ? SWP_NOACTIVATE : 0u;
    switch (command) {
    case SW_HIDE:
        // Hiding a hidden window sends nothing and returns FALSE.
        if (!was_visible)
            return FALSE;
        announce_show(false);
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    case SW_SHOWMAXIMIZED:
        announce_show(true);
        // The state is set before SetWindowPos, so apply_position sees Maximized and leaves
        // normal_rect as the restore rectangle.
        set_state(ShowState::Maximized);
        SetWindowPos(handle, nullptr, maximized.left, maximized.top,
                     maximized.right - maximized.left, maximized.bottom - maximized.top,
                     SWP_SHOWWINDOW | SWP_NOZORDER | SWP_FRAMECHANGED | activate);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        announce_show(true);
        set_state(ShowState::Minimized);
        // A minimized window keeps its rectangle, gets WM_SIZE with SIZE_MINIMIZED and a zero
        // size, and is not activated.
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(handle, WM_SIZE, SIZE_MINIMIZED, 0);
        return was_visible ? TRUE : FALSE;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
        announce_show(true);
        // set_state runs first, so apply_position sees Normal and stores the restored rectangle as
        // normal_rect again.
        if (state != ShowState::Normal) {
            set_state(ShowState::Normal);
            SetWindowPos(handle, nullptr, normal.left, normal.top,
                         coordinate_span(normal.left, normal.right),
                         coordinate_span(normal.top, normal.bottom),
                         SWP_SHOWWINDOW | SWP_NOZORDER | SWP_FRAMECHANGED | activate);
        } else {
            SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                         SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | activate);
        }
        break;
    case SW_SHOW:
    case SW_SHOWDEFAULT:
        announce_show(true);
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | activate);
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        announce_show(true);
        SetWindowPos(handle, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return was_visible ? TRUE : FALSE;
    default:
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The cases that break out here activate top-level windows; the result is the visibility
    // before the call.
    if (!child)
        activate_window(handle);
    return was_visible ? TRUE : FALSE;
}

PLATFORM_API BOOL IsIconic(HWND handle) noexcept
{
    // An unknown handle gives FALSE.
    return with_window(handle, FALSE, [](const Window& window) {
        return window.show_state == ShowState::Minimized ? TRUE : FALSE;
    });
}

PLATFORM_API BOOL IsZoomed(HWND handle) noexcept
{
    return with_window(handle, FALSE, [](const Window& window) {
        return window.show_state == ShowState::Maximized ? TRUE : FALSE;
    });
}

PLATFORM_API BOOL GetWindowPlacement(HWND handle, LPWINDOWPLACEMENT placement) noexcept
{
    // length must equal sizeof(WINDOWPLACEMENT), or nothing is filled in.
    const bool usable = placement != nullptr && placement->length == sizeof(WINDOWPLACEMENT);
    return fill_from_window(handle, usable, [&](const Window& window) {
        placement->flags = 0;
        switch (window.show_state) {
        case ShowState::Maximized:
            placement->showCmd = SW_SHOWMAXIMIZED;
            break;
        case ShowState::Minimized:
            placement->showCmd = SW_SHOWMINIMIZED;
            break;
        case ShowState::Normal:
            placement->showCmd = SW_SHOWNORMAL;
            break;
        }
        // The minimized and maximized positions are always reported as (-1,-1).
        placement->ptMinPosition = POINT{-1, -1};
        placement->ptMaxPosition = POINT{-1, -1};
        // A normal window reports its current rectangle, any other its saved restore rectangle.
        placement->rcNormalPosition =
            window.show_state == ShowState::Normal ? window.rect : window.normal_rect;
    });
}

PLATFORM_API BOOL SetWindowPlacement(HWND handle, const WINDOWPLACEMENT* placement) noexcept
{
    if (placement == nullptr || placement->length != sizeof(WINDOWPLACEMENT)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ShowState state = ShowState::Normal;
    {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr || !is_owned_by_caller(*window))
            return FALSE;
        // The restore rectangle is stored first, so a maximized or minimized window returns to it
        // on a later SW_RESTORE or SW_SHOWNORMAL.
        window->normal_rect = placement->rcNormalPosition;
        state = window->show_state;
    }
    const RECT& normal = placement->rcNormalPosition;
    // Only a window in the normal state moves now.
    if (state == ShowState::Normal)
        SetWindowPos(handle, nullptr, normal.left, normal.top,
                     coordinate_span(normal.left, normal.right),
                     coordinate_span(normal.top, normal.bottom), SWP_NOZORDER | SWP_NOACTIVATE);
    // ShowWindow's result and any error it sets are ignored: the call returns TRUE once the handle
    // has passed the ownership check.
    ShowWindow(handle, static_cast<int>(placement->showCmd));
    return TRUE;
}
}

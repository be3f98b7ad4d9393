// The desktop window, window frames by style, children at a point, the foreground and
// active window, threads of windows and attached input; help (F1, WM_HELP) and the moves
// and sizes that the window manager proposes.

#include "kernel/make_win32_error.h"
#include "qt/qt_pump.h"
#include "user/desktop_internal.h"
#include "user/frame_insets.h"
#include "user/user_state.h"
#include "platform/qt.h"
#include "platform/sync.h"
#include "platform/system_metrics.h"
#include "platform/user_desktop.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <atomic>
#include <new>
#include <set>
#include <utility>

#include <unistd.h>

namespace platform::user {
namespace {

// The desktop window: made once, under the lock, and never destroyed. Its queue is one
// of its own that no thread reads, so no call that needs the owning thread reaches it.
HWND g_desktop = nullptr;

// The handle last passed to note_foreground, stored without the lock. GetForegroundWindow checks
// under the lock that it still names a window, so a destroyed one reads as NULL and is never
// cleared here.
std::atomic<HWND> g_foreground{nullptr};

// Pairs {thread, thread attached to} of AttachThreadInput. Under the lock.
std::set<std::pair<DWORD, DWORD>>& attached_threads()
{
    // Allocated once and never deleted, so the set is not destroyed at exit and a late call still
    // finds it. Pairs are ordered: {a, b} and {b, a} are separate entries.
    static auto* pairs = new std::set<std::pair<DWORD, DWORD>>;
    return *pairs;
}

// The screen's size placed at the origin; a 1920 by 1080 screen gives {0, 0, 1920, 1080}.
RECT desktop_rect()
{
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Under the lock; may throw std::bad_alloc, leaving no desktop window.
HWND make_desktop(const RECT& rect)
{
    // Builds the class, a queue and the window by hand and hands the window to add_window, which
    // yields the handle. If an allocation throws, the shared pointers release whatever was already
    // made.
    auto window_class = std::make_shared<WindowClass>();
    window_class->name = u"#32769";
    window_class->key = window_class->name;
    window_class->procedure = DefWindowProcW;
    auto queue = std::make_shared<ThreadQueue>();
    queue->alive = false;
    // The queue carries the thread that first asks for the desktop, which is why has_windows
    // leaves the desktop out when deciding whether a thread has windows.
    queue->thread_number = GetCurrentThreadId();
    auto window = std::make_shared<Window>();
    window->window_class = window_class;
    window->queue = std::move(queue);
    window->procedure = DefWindowProcW;
    window->style = WS_POPUP | WS_CLIPCHILDREN;
    window->rect = rect;
    window->normal_rect = rect;
    // The client area is the whole rectangle moved to 0, 0, so no part of the screen counts as
    // frame.
    window->client = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
    window->created = true;
    window_class->window_count = 1;
    return add_window(std::move(window));
}

// Right and bottom are exclusive: for {0, 0, 10, 10} the point (9, 9) is inside and (10, 5) is
// not.
bool contains(const RECT& rect, POINT point)
{
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

// Each CWP flag is tested only when given, so flags of 0 skip nothing. Visibility here reads only
// the window's own WS_VISIBLE bit.
bool is_skipped(const Window& window, UINT flags)
{
    if ((flags & CWP_SKIPINVISIBLE) != 0 && (window.style & WS_VISIBLE) == 0)
        return true;
    if ((flags & CWP_SKIPDISABLED) != 0 && (window.style & WS_DISABLED) != 0)
        return true;
    return (flags & CWP_SKIPTRANSPARENT) != 0 && (window.ex_style & WS_EX_TRANSPARENT) != 0;
}

// Whether a window of the table was made by the thread. Under the lock.
bool has_windows(DWORD thread)
{
    const std::vector<Window*>& windows = all_windows();
    return std::any_of(windows.begin(), windows.end(), [&](const Window* window) {
        return window->handle != g_desktop && window->queue->thread_number == thread;
    });
}

// The top-level window of the window, or NULL. Under the lock.
Window* root_of(HWND handle)
{
    Window* window = window_of(handle);
    // Climbs while the window is a child with a parent; a child whose parent is NULL is returned
    // as its own root.
    while (window != nullptr && window->is_child() && window->parent != nullptr)
        window = window->parent;
    return window;
}

// Asks Qt to bring the window's widget, where it has one already, to the front.
void raise_widget(HWND handle)
{
    // Widgets exist only under a QApplication and are touched only on the Qt thread, so anywhere
    // else nothing is raised.
    if (!is_qt_thread() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Only a visible top-level widget with a matching handle counts; the first one found is
        // raised and activated, and the search stops.
        if (platform::WindowOf(widget) == handle && widget->isVisible()) {
            widget->raise();
            widget->activateWindow();
            return;
        }
    }
}

// Picks the WMSZ edge for WM_SIZING by comparing each side. A left or top change counts only when
// the opposite side stayed put, so when both sides move, the right or bottom edge wins. With
// current {0, 0, 100, 100}, proposed {-10, 0, 100, 100} gives WMSZ_LEFT, {0, -10, 100, 120} gives
// WMSZ_BOTTOM, and no change gives WMSZ_RIGHT.
int sizing_edge(const RECT& current, const RECT& proposed)
{
    const bool left = proposed.left != current.left && proposed.right == current.right;
    const bool right = proposed.right != current.right;
    const bool top = proposed.top != current.top && proposed.bottom == current.bottom;
    const bool bottom = proposed.bottom != current.bottom;
    if (top)
        return left ? WMSZ_TOPLEFT : right ? WMSZ_TOPRIGHT : WMSZ_TOP;
    if (bottom)
        return left ? WMSZ_BOTTOMLEFT : right ? WMSZ_BOTTOMRIGHT : WMSZ_BOTTOM;
    return left ? WMSZ_LEFT : WMSZ_RIGHT;
}

}

// Stores without the lock or any check; GetForegroundWindow validates the handle when it reads it.
void note_foreground(HWND window)
{
    g_foreground.store(window);
}

// Fills HELPINFO for the window itself, with its control identifier and the cursor in screen
// coordinates. WM_HELP is sent synchronously, so the struct on this stack outlives the handler.
void send_help(HWND handle)
{
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = static_cast<int>(GetWindowLongPtrW(handle, GWLP_ID));
    info.hItemHandle = handle;
    GetCursorPos(&info.MousePos);
    SendMessageW(handle, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

// Passes WM_HELP up one level: a child forwards the same HELPINFO pointer to its parent, while an
// unknown or top-level window ends the chain with 0. The lock is released before sending, so the
// parent's procedure runs without it held.
LRESULT help_message(HWND handle, LPARAM lparam)
{
    HWND parent = nullptr;
    {
        const UserLock lock(user_mutex());
        const Window* window = window_of(handle);
        if (window == nullptr)
            return 0;
        if (window->is_child() && window->parent != nullptr)
            parent = window->parent->handle;
    }
    return parent != nullptr ? SendMessageW(parent, WM_HELP, 0, lparam) : 0;
}

// A move that keeps the size goes out as WM_MOVING; any change of width or height goes out as
// WM_SIZING with the edge from sizing_edge. The handler may rewrite rect. Afterwards right and
// bottom are raised to at least left and top, so a handler returning {50, 50, 40, 60} yields {50,
// 50, 50, 60}.
RECT propose_window_rect(HWND handle, const RECT& current, const RECT& proposed)
{
    RECT rect = proposed;
    const bool same_size = proposed.right - proposed.left == current.right - current.left &&
                           proposed.bottom - proposed.top == current.bottom - current.top;
    if (same_size)
        SendMessageW(handle, WM_MOVING, 0, reinterpret_cast<LPARAM>(&rect));
    else
        SendMessageW(handle, WM_SIZING, static_cast<WPARAM>(sizing_edge(current, proposed)),
                     reinterpret_cast<LPARAM>(&rect));
    rect.right = std::max(rect.right, rect.left);
    rect.bottom = std::max(rect.bottom, rect.top);
    return rect;
}

}

using namespace platform::user;

extern "C" {

PLATFORM_API HWND GetDesktopWindow(void) noexcept
{
    // Read before the lock. Every call writes it into the desktop window, so a change of screen
    // size shows on the next call.
    const RECT rect = desktop_rect();
    try {
        const UserLock lock(user_mutex());
        // Made on the first call and under the lock, so threads that race on that call share one
        // desktop.
        if (g_desktop == nullptr)
            g_desktop = make_desktop(rect);
        Window* desktop = window_of(g_desktop);
        desktop->rect = rect;
        desktop->normal_rect = rect;
        desktop->client = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
        return g_desktop;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

PLATFORM_API BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD ex_style) noexcept
{
    if (rect == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Grows a client rectangle into the window rectangle around it. With insets of 8 on the sides
    // and bottom and 31 on top, {0, 0, 100, 100} becomes {-8, -31, 108, 108}.
    const Insets insets = frame_insets(style, ex_style);
    rect->left -= insets.left;
    rect->top -= insets.top;
    rect->right += insets.right;
    rect->bottom += insets.bottom;
    if (menu != FALSE && (style & WS_CHILD) == 0)
        rect->top -= GetSystemMetrics(SM_CYMENU);
    return TRUE;
}

PLATFORM_API HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) noexcept
{
    const UserLock lock(user_mutex());
    const Window* window = window_of(parent);
    if (window == nullptr)
        return nullptr;
    // For the desktop the point is in screen coordinates. Top-level windows are tried from the end
    // of the table backwards, so a later entry beats an earlier one. The desktop itself is
    // returned only when no window covers the point and the point lies on the screen.
    if (parent == g_desktop) {
        const std::vector<Window*>& windows = all_windows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            const Window* top = *it;
            if (top->handle == g_desktop || top->is_child() || !is_visible(*top) ||
                is_skipped(*top, flags))
                continue;
            if (contains(window_rect_on_screen(*top), point))
                return top->handle;
        }
        return contains(window->rect, point) ? parent : nullptr;
    }
    // For any other parent the point is in client coordinates. It is moved to the screen only to
    // test it against the parent's window rectangle, while each child's rect is compared with the
    // point as given. Children are tried in list order, and unlike top-level windows a hidden
    // child is passed over only with CWP_SKIPINVISIBLE.
    const POINT origin = client_origin_on_screen(*window);
    const POINT screen{point.x + origin.x, point.y + origin.y};
    if (!contains(window_rect_on_screen(*window), screen))
        return nullptr;
    for (const Window* child : window->children) {
        if (!is_skipped(*child, flags) && contains(child->rect, point))
            return child->handle;
    }
    return parent;
}

PLATFORM_API HWND GetForegroundWindow(void) noexcept
{
    const HWND window = g_foreground.load();
    const UserLock lock(user_mutex());
    return window != nullptr && window_of(window) != nullptr ? window : nullptr;
}

PLATFORM_API BOOL SetForegroundWindow(HWND handle) noexcept
{
    HWND root = nullptr;
    {
        const UserLock lock(user_mutex());
        const Window* window = root_of(handle);
        // The desktop handle itself is refused; any child is replaced by its top-level window.
        // Activation and raising happen after the lock is released.
        if (window == nullptr || handle == g_desktop)
            return FALSE;
        root = window->handle;
    }
    activate_window(root);
    try {
        raise_widget(root);
    } catch (...) {
        // The widget stays where it is; the platform's activation has happened.
    }
    return TRUE;
}

PLATFORM_API HWND SetActiveWindow(HWND handle) noexcept
{
    HWND previous = nullptr;
    try {
        const UserLock lock(user_mutex());
        const Window* window = root_of(handle);
        // Only a window owned by the calling thread can be made active; any other window returns
        // NULL and leaves the queue unchanged.
        if (window == nullptr || !is_owned_by_caller(*window))
            return nullptr;
        // The result is the calling queue's previous active window, or NULL when that window no
        // longer exists.
        previous = current_queue().active;
        if (previous != nullptr && window_of(previous) == nullptr)
            previous = nullptr;
        handle = window->handle;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    activate_window(handle);
    return previous;
}

PLATFORM_API DWORD GetWindowThreadProcessId(HWND handle, LPDWORD process_id) noexcept
{
    const UserLock lock(user_mutex());
    const Window* window = window_of(handle);
    if (window == nullptr)
        return 0;
    if (process_id != nullptr)
        *process_id = static_cast<DWORD>(getpid());
    return window->queue->thread_number;
}

PLATFORM_API BOOL AttachThreadInput(DWORD thread, DWORD to_thread, BOOL attach) noexcept
{
    try {
        const UserLock lock(user_mutex());
        // The two threads must differ, and each must own a window other than the desktop.
        if (thread == to_thread || !has_windows(thread) || !has_windows(to_thread)) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        auto& pairs = attached_threads();
        if (attach != FALSE) {
            // Attaching a pair that is already attached succeeds and leaves one entry.
            pairs.insert({thread, to_thread});
            return TRUE;
        }
        // Detaching a pair that was never attached fails. Order matters: detaching {b, a} does not
        // undo attaching {a, b}.
        if (pairs.erase({thread, to_thread}) == 0) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}
}

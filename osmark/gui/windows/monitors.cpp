// Windows and rectangles placed on their monitors, the mouse read and moved, and the
// double-click test of two message times.

#include "osmark/monitors.h"

#include "gui/windows/later_parts.h"
#include "gui/windows/windows_internal.h"
#include "platform/monitors.h"
#include "platform/user_input.h"
#include "platform/user_paint.h"

#include <algorithm>

namespace {

// The monitor of a window; a NULL or closed window has the primary monitor, which by
// the platform's rule holds the origin.
HMONITOR monitor_of(const Window* window)
{
    if (IsWindowValid(window) != 0)
        return MonitorFromWindow(window->win_Handle, MONITOR_DEFAULTTONEAREST);
    return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

// Gives the work area (the monitor less taskbars and docked bars) when work is nonzero, else the
// whole monitor; a monitor whose info cannot be read gives an empty rectangle.
RECT box_of(HMONITOR monitor, int32_t work)
{
    MONITORINFO info{};
    // GetMonitorInfoW reads cbSize to know the structure's size, so it must be set before the
    // call.
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info) == FALSE)
        return RECT{0, 0, 0, 0};
    return work != 0 ? info.rcWork : info.rcMonitor;
}

void clip_to(RECT& rect, const RECT& monitor)
{
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    // Shifts the rectangle inside the monitor while keeping its size: on a 0..1920 monitor, left
    // 1800 with width 400 becomes min(1520, 1800) = 1520. If the rectangle is wider than the
    // monitor, left becomes max(0, -80) = 0 and right is cut to 1920.
    rect.left = std::max(monitor.left, std::min(monitor.right - width, rect.left));
    rect.top = std::max(monitor.top, std::min(monitor.bottom - height, rect.top));
    rect.right = std::min(monitor.right, rect.left + width);
    rect.bottom = std::min(monitor.bottom, rect.top + height);
}

}

extern "C" {

OSMARK_API void GetMonitorRect(Window* window, RECT* rect, int32_t work) noexcept
{
    if (rect != nullptr)
        *rect = box_of(monitor_of(window), work);
}

OSMARK_API void GetMonitorRectFromPoint(int32_t x, int32_t y, RECT* rect, int32_t work) noexcept
{
    if (rect != nullptr)
        *rect = box_of(MonitorFromPoint(POINT{x, y}, MONITOR_DEFAULTTONEAREST), work);
}

OSMARK_API void ClipRectToMonitor(Window* window, RECT* rect, int32_t work) noexcept
{
    if (rect == nullptr)
        return;
    // With no window, the monitor is the one the rectangle overlaps most, or the nearest one if it
    // overlaps none.
    const HMONITOR monitor =
        window == nullptr ? MonitorFromRect(rect, MONITOR_DEFAULTTONEAREST) : monitor_of(window);
    clip_to(*rect, box_of(monitor, work));
}

OSMARK_API void CenterRectToMonitor(Window* window, RECT* rect, int32_t work) noexcept
{
    if (rect == nullptr)
        return;
    const RECT monitor = box_of(monitor_of(window), work);
    const int32_t width = rect->right - rect->left;
    const int32_t height = rect->bottom - rect->top;
    // Centring on a 0..1920 monitor with width 400 gives 0 + 1520 / 2 = 760. A rectangle wider
    // than the monitor gets a negative offset and starts left of the monitor.
    rect->left = monitor.left + (monitor.right - monitor.left - width) / 2;
    rect->top = monitor.top + (monitor.bottom - monitor.top - height) / 2;
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
}

OSMARK_API void CenterWindowToMonitor(Window* reference, Window* window, int32_t work) noexcept
{
    if (window == nullptr)
        return;
    RECT box{};
    GetWindowBounds(window, &box);
    CenterRectToMonitor(reference, &box, work);
    // Only left and top are passed on, so the window is moved but not resized.
    MoveWindow_(window, box.left, box.top);
}

OSMARK_API void ClipWindowToMonitor(Window* reference, Window* window, int32_t work) noexcept
{
    if (window == nullptr)
        return;
    RECT box{};
    GetWindowBounds(window, &box);
    ClipRectToMonitor(reference, &box, work);
    // A window wider than the monitor is placed at the monitor's edge, but it keeps its full size
    // even though the box was cut.
    MoveWindow_(window, box.left, box.top);
}

OSMARK_API int32_t IsWindowOnScreen(Window* window) noexcept
{
    if (window == nullptr)
        return 0;
    RECT box{};
    GetWindowBounds(window, &box);
    HDC screen = GetDC(nullptr);
    // RectVisible counts a box that is only partly inside the screen's clip region as visible. A
    // failed GetDC counts as off screen.
    const BOOL visible = screen != nullptr ? RectVisible(screen, &box) : FALSE;
    if (screen != nullptr)
        ReleaseDC(nullptr, screen);
    return visible != FALSE ? 1 : 0;
}

OSMARK_API void MakeSureWindowIsVisible(Window* window) noexcept
{
    if (window != nullptr && IsWindowOnScreen(window) == 0)
        ClipWindowToMonitor(window, window, 1);
}

OSMARK_API int32_t MousePosition(POINT* point, int32_t mode) noexcept
{
    if (point == nullptr)
        return 0;
    switch (mode) {
    case MOUSEPOSITION_READ:
        return GetCursorPos(point) != FALSE ? 1 : 0;
    case MOUSEPOSITION_MOVE:
        if (SetCursorPos(point->x, point->y) == FALSE)
            return 0;
        // The overlay check runs only after a move that succeeded.
        osmark::later::check_pointer_overlay();
        return 1;
    default:
        return 0;
    }
}

OSMARK_API int32_t DoubleClick(uint32_t seconds1, uint32_t milliseconds1, uint32_t seconds2,
                               uint32_t milliseconds2) noexcept
{
    // In unsigned arithmetic a second stamp before the first is a huge distance.
    const uint32_t distance = (seconds2 - seconds1) * 1000u - milliseconds1 + milliseconds2;
    // For example, 10 s 900 ms followed by 11 s 100 ms gives 1000 - 900 + 100 = 200 ms. That
    // distance is compared with the system's double-click time in milliseconds.
    return distance <= GetDoubleClickTime() ? 1 : 0;
}
}

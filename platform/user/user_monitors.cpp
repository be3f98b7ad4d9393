// Monitors over the Qt application's screens (or the desktop, or a test's boxes), the
// lookups by window, point and rectangle, and WM_DISPLAYCHANGE when they change.

#include "kernel/make_win32_error.h"
#include "qt/qt_pump.h"
#include "user/desktop_internal.h"
#include "user/user_state.h"
#include "platform/monitors.h"
#include "platform/system_metrics.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <string>

namespace platform::user {
namespace {

// The boxes a test set; empty: the screens'.
struct TestMonitors {
    // Guards boxes. current_monitors copies the boxes out while holding the mutex.
    std::mutex mutex;
    std::vector<MonitorBox> boxes;
};

// The object is allocated once and never deleted, so it stays usable during static destruction.
TestMonitors& test_monitors()
{
    static auto* monitors = new TestMonitors;
    return *monitors;
}

// A RECT's right and bottom edges are exclusive, so they are computed from the width and height.
// For example, QRect(0, 0, 1920, 1080) becomes {0, 0, 1920, 1080}.
RECT rect_of(const QRect& rect)
{
    return RECT{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// Declared ahead of its definition so that watch_screens can connect its signals to it.
void broadcast_display_change();

// Qt's screens tell of their changes once watched; on the Qt thread only.
void watch_screens(QGuiApplication* application)
{
    // The plain static flag means the connections are made once per process. It relies on being
    // called only from the Qt thread.
    static bool watching = false;
    if (watching)
        return;
    watching = true;
    const auto watch = [](QScreen* screen) {
        QObject::connect(screen, &QScreen::geometryChanged, [] { broadcast_display_change(); });
        QObject::connect(screen, &QScreen::availableGeometryChanged,
                         [] { broadcast_display_change(); });
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    // A newly added screen is watched before the broadcast. Removing a screen or changing the
    // primary screen only broadcasts.
    QObject::connect(application, &QGuiApplication::screenAdded, [watch](QScreen* screen) {
        watch(screen);
        broadcast_display_change();
    });
    QObject::connect(application, &QGuiApplication::screenRemoved,
                     [](QScreen*) { broadcast_display_change(); });
    QObject::connect(application, &QGuiApplication::primaryScreenChanged,
                     [](QScreen*) { broadcast_display_change(); });
}

std::vector<MonitorBox> screen_monitors()
{
    // Off the Qt thread, or without a QGuiApplication, the list is empty, and current_monitors
    // then falls back to the desktop size.
    std::vector<MonitorBox> monitors;
    if (!is_qt_thread())
        return monitors;
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (application == nullptr)
        return monitors;
    // Watching begins the first time monitors are read on the Qt thread.
    watch_screens(application);
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first so that it gets index 0, which is handle 1 and carries the
    // primary flag. Screens with empty geometry are skipped.
    if (primary != nullptr && !primary->geometry().isEmpty())
        monitors.push_back({rect_of(primary->geometry()), rect_of(primary->availableGeometry())});
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary && !screen->geometry().isEmpty())
            monitors.push_back({rect_of(screen->geometry()), rect_of(screen->availableGeometry())});
    }
    return monitors;
}

void broadcast_display_change()
{
    struct Receiver {
        HWND window;
        bool own;
    };
    std::vector<Receiver> receivers;
    LPARAM size = 0;
    try {
        const std::vector<MonitorBox> monitors = current_monitors();
        // front() is valid because current_monitors always returns at least one box.
        const RECT& primary = monitors.front().box;
        // The primary screen's width goes in the low word and its height in the high word, for
        // example 1920 and 1080.
        size = MAKELPARAM(primary.right - primary.left, primary.bottom - primary.top);
        const UserLock lock(user_mutex());
        for (const Window* window : all_windows()) {
            // Child windows and windows whose queue is no longer alive receive nothing.
            if (window->is_child() || !window->queue->alive)
                continue;
            receivers.push_back(
                {window->handle, window->queue->thread == std::this_thread::get_id()});
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    // Matches the BITSPIXEL that GetDeviceCaps reports.
    constexpr WPARAM kBitsPerPixel = 32;
    for (const Receiver& receiver : receivers) {
        // By this point the user lock has been released. Windows on the calling thread are sent
        // the message synchronously, and windows on other threads have it posted.
        if (receiver.own)
            SendMessageW(receiver.window, WM_DISPLAYCHANGE, kBitsPerPixel, size);
        else
            PostMessageW(receiver.window, WM_DISPLAYCHANGE, kBitsPerPixel, size);
    }
}

int64_t overlap_area(const RECT& a, const RECT& b)
{
    // The arithmetic is done in 64 bits so that far-apart edges cannot overflow. For example, {0,
    // 0, 100, 100} and {50, 50, 150, 150} overlap by 50 × 50 = 2500.
    const int64_t width = int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
    const int64_t height = int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

// The squared distance from the box to the rectangle (0 when they touch or overlap).
int64_t distance(const RECT& box, const RECT& rect)
{
    // For example, with box {0, 0, 100, 100} and rect {110, 0, 111, 1}, dx = max(0, −110, 11) = 11
    // and dy = max(0, 0, −99) = 0, giving 121.
    const int64_t dx = std::max<int64_t>(
        {0, int64_t{box.left} - rect.right + 1, int64_t{rect.left} - box.right + 1});
    const int64_t dy = std::max<int64_t>(
        {0, int64_t{box.top} - rect.bottom + 1, int64_t{rect.top} - box.bottom + 1});
    return dx * dx + dy * dy;
}

HMONITOR monitor_handle(size_t index)
{
    // Handles are position + 1, so null never names a monitor. GetMonitorInfoW reverses this
    // mapping.
    return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(index + 1));
}

// The monitor that the rectangle overlaps most (a point: a rectangle of one pixel);
// elsewhere as the flags say.
HMONITOR monitor_for(const RECT& rect, DWORD flags)
{
    try {
        const std::vector<MonitorBox> monitors = current_monitors();
        // monitors.size() means no monitor has been found yet. The strict > lets the earlier
        // monitor, and so the primary first, win a tie.
        size_t best = monitors.size();
        int64_t best_area = 0;
        for (size_t i = 0; i < monitors.size(); ++i) {
            const int64_t area = overlap_area(monitors[i].box, rect);
            if (area > best_area) {
                best_area = area;
                best = i;
            }
        }
        if (best < monitors.size())
            return monitor_handle(best);
        if (flags == MONITOR_DEFAULTTOPRIMARY)
            return monitor_handle(0);
        // Any other flag, such as MONITOR_DEFAULTTONULL, gives null without setting an error.
        if (flags != MONITOR_DEFAULTTONEAREST)
            return nullptr;
        int64_t nearest = std::numeric_limits<int64_t>::max();
        // The list is never empty, so some monitor is always chosen. Ties again go to the earlier
        // index.
        for (size_t i = 0; i < monitors.size(); ++i) {
            const int64_t d = distance(monitors[i].box, rect);
            if (d < nearest) {
                nearest = d;
                best = i;
            }
        }
        return monitor_handle(best);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

}

std::vector<MonitorBox> current_monitors()
{
    {
        TestMonitors& test = test_monitors();
        const std::lock_guard lock(test.mutex);
        if (!test.boxes.empty())
            return test.boxes;
    }
    std::vector<MonitorBox> monitors = screen_monitors();
    if (monitors.empty()) {
        // The fallback is one monitor the size of the desktop, with its work area equal to the
        // monitor box.
        const RECT desktop{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        monitors.push_back({desktop, desktop});
    }
    return monitors;
}

}

using namespace platform::user;

extern "C" {

PLATFORM_API HMONITOR MonitorFromWindow(HWND handle, DWORD flags) noexcept
{
    RECT rect{};
    {
        // The window's rectangle is read under the user lock, and monitor_for runs after the lock
        // is released. An unknown handle gives null whatever the flags say.
        const UserLock lock(user_mutex());
        const Window* window = window_of(handle);
        if (window == nullptr)
            return nullptr;
        rect = window_rect_on_screen(*window);
    }
    // A window without size counts by its corner.
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        rect = RECT{rect.left, rect.top, rect.left + 1, rect.top + 1};
    return monitor_for(rect, flags);
}

PLATFORM_API HMONITOR MonitorFromPoint(POINT point, DWORD flags) noexcept
{
    // Right and bottom are clamped so that they cannot overflow. A point at INT32_MAX becomes a
    // zero-width rectangle that overlaps nothing, so the flags decide the result.
    const int64_t right = int64_t{point.x} + 1;
    const int64_t bottom = int64_t{point.y} + 1;
    const RECT pixel{point.x, point.y, static_cast<LONG>(std::min<int64_t>(right, INT32_MAX)),
                     static_cast<LONG>(std::min<int64_t>(bottom, INT32_MAX))};
    return monitor_for(pixel, flags);
}

PLATFORM_API HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) noexcept
{
    if (rect == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // An empty rectangle counts by its top-left pixel. For example, {10, 10, 10, 50} is looked up
    // as the point (10, 10).
    if (rect->right <= rect->left || rect->bottom <= rect->top)
        return MonitorFromPoint(POINT{rect->left, rect->top}, flags);
    return monitor_for(*rect, flags);
}

PLATFORM_API BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) noexcept
{
    // cbSize must be exactly the size of MONITORINFO or of MONITORINFOEXW.
    if (info == nullptr ||
        (info->cbSize != sizeof(MONITORINFO) && info->cbSize != sizeof(MONITORINFOEXW))) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        const std::vector<MonitorBox> monitors = current_monitors();
        // Handles are positions in the current list. A handle past the end fails, and after the
        // list changes, the same handle can name a different monitor.
        const auto index = reinterpret_cast<uintptr_t>(monitor);
        if (index == 0 || index > monitors.size()) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const MonitorBox& found = monitors[index - 1];
        info->rcMonitor = found.box;
        info->rcWork = found.work;
        // Handle 1 is the primary screen, or the first test box when test boxes are set.
        info->dwFlags = index == 1 ? MONITORINFOF_PRIMARY : 0;
        if (info->cbSize == sizeof(MONITORINFOEXW)) {
            auto* extended = reinterpret_cast<LPMONITORINFOEXW>(info);
            // The device name is "\\.\DISPLAY" followed by the handle's decimal number; for
            // example, handle 2 gives \\.\DISPLAY2.
            std::u16string device = u"\\\\.\\DISPLAY";
            for (const char digit : std::to_string(index))
                device.push_back(static_cast<char16_t>(digit));
            // The buffer is zero-filled and at most CCHDEVICENAME − 1 characters are copied, so
            // the name always ends in a terminator.
            std::fill(std::begin(extended->szDevice), std::end(extended->szDevice), u'\0');
            std::copy_n(device.begin(), std::min<size_t>(device.size(), CCHDEVICENAME - 1),
                        extended->szDevice);
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API void platform_set_monitors_for_testing(const RECT* boxes, const RECT* work,
                                                    int count) noexcept
{
    try {
        TestMonitors& test = test_monitors();
        {
            const std::lock_guard lock(test.mutex);
            test.boxes.clear();
            // A null boxes pointer, or a count of zero or less, leaves the list empty, which
            // returns lookups to the Qt screens. A null work pointer makes each box its own work
            // area.
            for (int i = 0; boxes != nullptr && i < count; ++i)
                test.boxes.push_back({boxes[i], work != nullptr ? work[i] : boxes[i]});
        }
        // The broadcast runs after test.mutex is released, because the broadcast reads
        // current_monitors, which locks that same non-recursive mutex.
        broadcast_display_change();
    } catch (const std::bad_alloc&) {
        // The monitors stay as they were.
    }
}
}

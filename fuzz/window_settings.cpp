// Fuzz target of the viewer's settings file through to the window's placement: any bytes
// as the settings file, whose placement the viewer reads and fits to a desktop, then
// given to a platform window as the viewer gives it (moved, shown in the state read,
// its placement read back and restored). The numbers as read also go to the platform
// unfitted, as positions, sizes, a restored rectangle and points, since any 32-bit value
// must be safe there. The window is the child of a small one, which its maximised state
// fills: a top-level window would fill a whole screen's pixels at every run.
//
// Input: five control bytes, then the file's bytes. Control bytes 0-1 give the desktop's
// width and 2-3 its height (11 bits each), byte 4 the window manager's frame (bits 0-1
// left and right, 2-3 bottom, 4-7 top, in steps of 2 pixels). The file lives in a
// private temporary folder.

#include "units/window_placement.h"

#include "framework/inifiles.h"
#include "platform/user_windows.h"

#include <QtCore/QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "fuzz_files.h"

namespace {

constexpr char16_t kClass[] = u"TarvekFuzzWindow";
// Windows keep pixels of their size: a larger one is given no height, so that the runs
// stay quick.
constexpr int64_t kMaxPixels = 1 << 16;

void fail(const char* what)
{
    std::fprintf(stderr, "window_settings: %s\n", what);
    std::abort();
}

void register_class()
{
    static const bool registered = [] {
        // Without a display the platform draws offscreen.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = DefWindowProcW;
        window_class.lpszClassName = kClass;
        return RegisterClassExW(&window_class) != 0;
    }();
    if (!registered)
        std::abort();
}

int clamp_to_int(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// Where the platform puts a window asked for at (x, y), cx by cy: its far edges stop at
// the end of the range.
RECT expected_rect(int x, int y, int cx, int cy)
{
    return RECT{x, y, clamp_to_int(int64_t{x} + std::max(cx, 0)),
                clamp_to_int(int64_t{y} + std::max(cy, 0))};
}

bool same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A size whose pixels would be too many keeps its width and loses its height.
int bounded_height(int width, int height)
{
    return int64_t{std::max(width, 0)} * std::max(height, 0) > kMaxPixels ? 0 : height;
}

void drain_messages()
{
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&message);
}

// Moves the window (a child of a window whose client area lies at the origin) and reads
// back where it is.
void move(HWND window, int x, int y, int cx, int cy)
{
    cy = bounded_height(cx, cy);
    if (!SetWindowPos(window, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE))
        fail("SetWindowPos failed");
    RECT rect{};
    if (!GetWindowRect(window, &rect) || !same(rect, expected_rect(x, y, cx, cy)))
        fail("the window is not where it was put");
    RECT client{};
    if (!GetClientRect(window, &client) || client.right < 0 || client.bottom < 0)
        fail("the client area has no size");
}

// The viewer's way: the fitted rectangle, then the state read.
void place_as_the_viewer(HWND window, const vistrel::TWindowBounds& bounds, int state)
{
    move(window, bounds.Left, bounds.Top, bounds.Width, bounds.Height);
    const RECT normal = expected_rect(bounds.Left, bounds.Top, bounds.Width,
                                      bounded_height(bounds.Width, bounds.Height));
    ShowWindow(window, state == 1   ? SW_SHOWMINIMIZED
                       : state == 2 ? SW_SHOWMAXIMIZED
                                    : SW_SHOWNORMAL);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    if (!GetWindowPlacement(window, &placement) || !same(placement.rcNormalPosition, normal))
        fail("the restored rectangle is not the one placed");
    ShowWindow(window, SW_RESTORE);
    RECT rect{};
    if (!GetWindowRect(window, &rect) || !same(rect, normal))
        fail("the window is not restored to its rectangle");
}

// The numbers as read, unfitted: as a position and size, as a restored rectangle (while
// normal and while maximised) and as points to map.
void place_unfitted(HWND window, HWND other, const vistrel::TWindowBounds& raw)
{
    move(window, raw.Left, raw.Top, raw.Width, raw.Height);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.showCmd = SW_SHOWNORMAL;
    const int64_t width = std::max<int64_t>(int64_t{raw.Width} - raw.Left, 0);
    const int64_t height = std::max<int64_t>(int64_t{raw.Height} - raw.Top, 0);
    placement.rcNormalPosition =
        RECT{raw.Left, raw.Top, raw.Width, width * height > kMaxPixels ? raw.Top : raw.Height};
    SetWindowPlacement(window, &placement);
    ShowWindow(window, SW_SHOWMAXIMIZED);
    SetWindowPlacement(window, &placement);
    ShowWindow(window, SW_RESTORE);

    // The parent moved to the numbers as read: the child's corners on the screen stop at
    // the ends of the range.
    RECT before{};
    GetWindowRect(window, &before);
    HWND parent = GetParent(window);
    if (!SetWindowPos(parent, nullptr, raw.Left, raw.Top, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
        fail("the parent does not move");
    RECT after{};
    GetWindowRect(window, &after);
    const RECT expected{clamp_to_int(int64_t{before.left} + raw.Left),
                        clamp_to_int(int64_t{before.top} + raw.Top),
                        clamp_to_int(int64_t{before.right} + raw.Left),
                        clamp_to_int(int64_t{before.bottom} + raw.Top)};
    if (!same(after, expected))
        fail("the child does not move with its parent");

    POINT points[2] = {{raw.Left, raw.Top}, {raw.Width, raw.Height}};
    ClientToScreen(window, &points[0]);
    ScreenToClient(window, &points[1]);
    MapWindowPoints(window, other, points, 2);
    MapWindowPoints(other, window, points, 2);
    ShowWindow(window, SW_HIDE);
}

uint32_t control_bits(const uint8_t* data, int first)
{
    return (static_cast<uint32_t>(data[first]) | static_cast<uint32_t>(data[first + 1]) << 8) &
           0x7FF;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const int desktop_width = static_cast<int>(control_bits(data, 0));
    const int desktop_height = static_cast<int>(control_bits(data, 2));
    const uint8_t frame_bits = data[4];
    const int side = 2 * (frame_bits & 3);
    const fw::TRect frame{side, 2 * (frame_bits >> 4), side, 2 * ((frame_bits >> 2) & 3)};
    const std::string& path = FuzzFilePath("window_settings", "vistrel.ini");
    if (!WriteFuzzFile(path, data + 5, size - 5))
        return 0;

    const vistrel::TWindowPlacement placement =
        vistrel::ReadWindowPlacement(fw::TIniFile(QString::fromStdString(path)), 900, 700);
    if (placement.Bounds.Width <= 0 || placement.Bounds.Height <= 0)
        fail("a size of nothing was taken");
    const vistrel::TWindowBounds fitted =
        vistrel::FitToDesktop(placement.Bounds, desktop_width, desktop_height, frame);
    // The framed window lies on the desktop.
    const int64_t left = int64_t{fitted.Left} - frame.Left;
    const int64_t top = int64_t{fitted.Top} - frame.Top;
    if (left < 0 || top < 0 ||
        left + fitted.Width + frame.Left + frame.Right > std::max(desktop_width, 0) ||
        top + fitted.Height + frame.Top + frame.Bottom > std::max(desktop_height, 0))
        fail("the fitted window leaves the desktop");

    register_class();
    HWND parent = CreateWindowExW(0, kClass, u"parent", WS_POPUP, 0, 0, 160, 120, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND window = CreateWindowExW(0, kClass, u"settings", WS_CHILD | WS_CAPTION | WS_THICKFRAME, 0,
                                  0, 10, 10, parent, nullptr, nullptr, nullptr);
    HWND other = CreateWindowExW(0, kClass, u"other", WS_POPUP | WS_BORDER, -100, 50, 10, 10,
                                 nullptr, nullptr, nullptr, nullptr);
    if (parent == nullptr || window == nullptr || other == nullptr)
        fail("no window");
    place_as_the_viewer(window, fitted, placement.WinState);
    place_unfitted(window, other, placement.Bounds);
    DestroyWindow(parent);
    DestroyWindow(other);
    drain_messages();
    return 0;
}

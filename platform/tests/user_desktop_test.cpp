// The desktop window, window frames by style, children at a point, the foreground and
// active window and threads of windows; icons; monitors and the screen's visibility;
// dropped files and notification-area icons; help from F1.

#include "platform/monitors.h"
#include "platform/qt.h"
#include "platform/shell_api.h"
#include "platform/sync.h"
#include "platform/system_metrics.h"
#include "platform/user_desktop.h"
#include "platform/user_icons.h"
#include "user_test_support.h"

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace user_desktop_tests {

namespace {

using user_test::Recorded;
using user_test::recorder;
using user_test::WindowTest;

RECT rect_of(HWND window)
{
    // The rectangle stays zeroed if GetWindowRect fails.
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

bool same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(WindowTest, AdjustWindowRectExAddsBackWhatTheFrameTakesOffTheClientArea)
{
    struct Row {
        const char* what;
        DWORD style;
        DWORD ex_style;
        bool child;
    };
    // For each style, a 100 by 50 client area at (10, 20) is grown to a window rectangle. A window
    // made with that rectangle must give exactly that client size and origin back.
    const Row rows[] = {
        {"top-level with caption and sizing frame: the window manager's", WS_OVERLAPPEDWINDOW, 0,
         false},
        {"popup with a border", WS_POPUP | WS_BORDER, 0, false},
        {"popup with a sizing frame", WS_POPUP | WS_THICKFRAME, 0, false},
        {"child with a caption", WS_CHILD | WS_CAPTION, 0, true},
        {"child with client edge and scroll bars", WS_CHILD | WS_VSCROLL | WS_HSCROLL,
         WS_EX_CLIENTEDGE, true},
    };
    HWND parent = make_window(WS_POPUP, RECT{0, 0, 400, 400});
    ASSERT_NE(parent, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RECT rect{10, 20, 110, 70};
        ASSERT_TRUE(AdjustWindowRectEx(&rect, row.style, FALSE, row.ex_style));
        HWND window =
            make_window(row.style, rect, row.child ? parent : nullptr, kClass, row.ex_style);
        ASSERT_NE(window, nullptr);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, 100);
        EXPECT_EQ(client.bottom, 50);
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        POINT expected{10, 20};
        // A child's rectangle is in its parent's client coordinates, so the expected origin is
        // mapped through the parent.
        if (row.child)
            ClientToScreen(parent, &expected);
        EXPECT_EQ(origin.x, expected.x);
        EXPECT_EQ(origin.y, expected.y);
    }

    // A menu bar lies above the client area of a window that is not a child.
    RECT with_menu{0, 100, 50, 150};
    ASSERT_TRUE(AdjustWindowRectEx(&with_menu, WS_POPUP, TRUE, 0));
    // Only the menu bar's height, SM_CYMENU, is added above; the other edges stay.
    EXPECT_TRUE(same(with_menu, RECT{0, 100 - GetSystemMetrics(SM_CYMENU), 50, 150}));
    RECT child_menu{0, 100, 50, 150};
    ASSERT_TRUE(AdjustWindowRectEx(&child_menu, WS_CHILD, TRUE, 0));
    // A child's menu flag adds nothing.
    EXPECT_TRUE(same(child_menu, RECT{0, 100, 50, 150}));
    // A null rectangle is refused.
    EXPECT_FALSE(AdjustWindowRectEx(nullptr, WS_POPUP, FALSE, 0));
}

TEST_F(WindowTest, TheDesktopWindowFollowsTheDesktopAndBelongsToNoThread)
{
    platform::test::SetDesktopSize(800, 600);
    // The desktop keeps one handle whose window and client rectangles follow the size set through
    // the test hook.
    HWND desktop = GetDesktopWindow();
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(GetDesktopWindow(), desktop);
    EXPECT_TRUE(same(rect_of(desktop), RECT{0, 0, 800, 600}));
    RECT client{};
    GetClientRect(desktop, &client);
    EXPECT_TRUE(same(client, RECT{0, 0, 800, 600}));
    platform::test::SetDesktopSize(1024, 768);
    EXPECT_EQ(GetDesktopWindow(), desktop);
    EXPECT_TRUE(same(rect_of(desktop), RECT{0, 0, 1024, 768}));

    // The desktop refuses to be moved or destroyed, reports itself invisible but a valid window,
    // and answers messages with 0.
    EXPECT_FALSE(SetWindowPos(desktop, nullptr, 5, 5, 10, 10, SWP_NOZORDER));
    EXPECT_FALSE(DestroyWindow(desktop));
    EXPECT_FALSE(IsWindowVisible(desktop));
    EXPECT_TRUE(IsWindow(desktop));
    EXPECT_EQ(SendMessageW(desktop, WM_NULL, 0, 0), 0);
    platform::test::SetDesktopSize(0, 0);
}

TEST_F(WindowTest, ChildWindowFromPointExTakesTheTopmostChildThatTheFlagsKeep)
{
    HWND parent = make_window(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
    ASSERT_NE(parent, nullptr);
    // Made last, on top: a hidden, a disabled and a transparent child over one plain child.
    HWND plain = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, parent);
    HWND transparent =
        make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 80, 80}, parent, kClass, WS_EX_TRANSPARENT);
    HWND disabled = make_window(WS_CHILD | WS_VISIBLE | WS_DISABLED, RECT{0, 0, 60, 60}, parent);
    HWND hidden = make_window(WS_CHILD, RECT{0, 0, 40, 40}, parent);
    ASSERT_NE(hidden, nullptr);

    struct Row {
        const char* what;
        POINT point;
        UINT flags;
        HWND expected;
    };
    // (10, 10) in the parent's client area lies in all four children. Each row skips one more
    // child, from the top down. (150, 150) is in the parent but no child, so the parent itself is
    // returned. (250, 10) lies past the parent's width of 200, and y = -5 lies above it.
    const Row rows[] = {
        {"all", {10, 10}, CWP_ALL, hidden},
        {"not the hidden one", {10, 10}, CWP_SKIPINVISIBLE, disabled},
        {"nor the disabled one", {10, 10}, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED, transparent},
        {"nor the transparent one",
         {10, 10},
         CWP_SKIPINVISIBLE | CWP_SKIPDISABLED | CWP_SKIPTRANSPARENT,
         plain},
        {"below the children: the parent", {150, 150}, CWP_ALL, parent},
        {"outside the parent", {250, 10}, CWP_ALL, nullptr},
        {"above the parent", {10, -5}, CWP_ALL, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ChildWindowFromPointEx(parent, row.point, row.flags), row.expected);
    }

    // On the desktop the point is a screen point and the children are top-level windows.
    HWND over = make_window(WS_POPUP | WS_VISIBLE, RECT{250, 250, 350, 350});
    ASSERT_NE(over, nullptr);
    EXPECT_EQ(ChildWindowFromPointEx(GetDesktopWindow(), POINT{120, 120}, CWP_SKIPINVISIBLE),
              parent);
    EXPECT_EQ(ChildWindowFromPointEx(GetDesktopWindow(), POINT{260, 260}, CWP_SKIPINVISIBLE), over);
    EXPECT_EQ(ChildWindowFromPointEx(GetDesktopWindow(), POINT{5, 5}, CWP_SKIPINVISIBLE),
              GetDesktopWindow());
    // A null parent gives null.
    EXPECT_EQ(ChildWindowFromPointEx(nullptr, POINT{5, 5}, CWP_ALL), nullptr);
}

TEST_F(WindowTest, TheForegroundWindowIsTheTopLevelWindowLastActivated)
{
    HWND first = make_window(WS_POPUP, RECT{0, 0, 50, 50});
    HWND second = make_window(WS_POPUP, RECT{60, 0, 110, 50});
    HWND child = make_window(WS_CHILD, RECT{0, 0, 10, 10}, second);
    ASSERT_NE(child, nullptr);

    SetActiveWindow(first);
    // Activating a child activates its top-level window. SetActiveWindow returns the window that
    // was active before.
    EXPECT_EQ(SetActiveWindow(child), first) << "the active window before";
    EXPECT_EQ(GetActiveWindow(), second);
    EXPECT_EQ(GetForegroundWindow(), second);
    recorder().messages.clear();
    EXPECT_TRUE(SetForegroundWindow(first));
    EXPECT_EQ(GetForegroundWindow(), first);
    // Changing the foreground sends WM_ACTIVATE to the old window with WA_INACTIVE first, then to
    // the new one.
    const std::vector<Recorded> activations = recorder().of(WM_ACTIVATE);
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].window, second);
    EXPECT_EQ(LOWORD(activations[0].wparam), WA_INACTIVE);
    EXPECT_EQ(activations[1].window, first);

    EXPECT_FALSE(SetForegroundWindow(nullptr));
    // An unknown handle makes SetActiveWindow return null.
    EXPECT_EQ(SetActiveWindow(reinterpret_cast<HWND>(0x7777)), nullptr);
    DestroyWindow(first);
    EXPECT_EQ(GetForegroundWindow(), nullptr) << "a window gone is no foreground window";
}

TEST_F(WindowTest, WindowsTellTheirThreadAndAttachedInputIsRecorded)
{
    HWND mine = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    DWORD process = 0;
    // The call returns the thread id and writes the process id, which is the host's getpid.
    EXPECT_EQ(GetWindowThreadProcessId(mine, &process), GetCurrentThreadId());
    EXPECT_EQ(process, static_cast<DWORD>(getpid()));
    EXPECT_EQ(GetWindowThreadProcessId(reinterpret_cast<HWND>(0x7777), &process), 0u);

    // A second thread with a window of its own, kept alive while this thread asks.
    DWORD other_thread = 0;
    HWND theirs = nullptr;
    bool asked = false;
    std::mutex lock;
    std::condition_variable changed;
    // The other thread makes a window, publishes it and its thread id under the lock, and waits
    // until asked is set. Its window therefore lives through the checks, and the thread destroys
    // the window itself before it ends.
    std::thread other([&] {
        HWND made = CreateWindowExW(0, kClass, u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr,
                                    nullptr);
        std::unique_lock held(lock);
        theirs = made;
        other_thread = GetCurrentThreadId();
        changed.notify_all();
        changed.wait(held, [&] { return asked; });
        DestroyWindow(made);
    });
    {
        std::unique_lock held(lock);
        // Waits until the other thread has published its window.
        changed.wait(held, [&] { return theirs != nullptr; });
    }
    EXPECT_EQ(GetWindowThreadProcessId(theirs, nullptr), other_thread);
    const DWORD own = GetCurrentThreadId();
    // Attaching is refused for the same thread, for a thread without windows, and for a detach
    // before any attach. An attach followed by a detach succeeds, and a second detach is refused.
    EXPECT_FALSE(AttachThreadInput(own, own, TRUE)) << "one thread twice";
    EXPECT_FALSE(AttachThreadInput(own, 1, TRUE)) << "a thread without windows";
    EXPECT_FALSE(AttachThreadInput(own, other_thread, FALSE)) << "not attached yet";
    EXPECT_TRUE(AttachThreadInput(own, other_thread, TRUE));
    EXPECT_TRUE(AttachThreadInput(own, other_thread, FALSE));
    EXPECT_FALSE(AttachThreadInput(own, other_thread, FALSE));
    {
        const std::lock_guard held(lock);
        // asked is set under the lock so the other thread's wait cannot miss it.
        asked = true;
    }
    changed.notify_all();
    other.join();
}

// A 32-bit bitmap of the pixels (0x00RRGGBB) and a monochrome one of the mask rows.
HBITMAP colour_bitmap(int width, int height, const std::vector<uint32_t>& pixels)
{
    return CreateBitmap(width, height, 1, 32, pixels.data());
}

HBITMAP mask_bitmap(int width, int height, const std::vector<uint16_t>& rows)
{
    // Rows of whole 16-bit words, the most significant bit first (bytes in memory order).
    std::vector<uint8_t> bytes;
    for (uint16_t row : rows) {
        // High byte first: 0x4000 gives bytes 0x40, 0x00, which is the second pixel of the row.
        // Each row takes a whole 16-bit word, even when only 2 pixels wide.
        bytes.push_back(static_cast<uint8_t>(row >> 8));
        bytes.push_back(static_cast<uint8_t>(row & 0xFF));
    }
    return CreateBitmap(width, height, 1, 1, bytes.data());
}

std::vector<DWORD> icon_pixels(HICON icon, int& width, int& height)
{
    // The hook is called twice: first without a buffer to learn the size, then to fill the buffer.
    if (!platform_icon_pixels_for_testing(icon, &width, &height, nullptr))
        return {};
    std::vector<DWORD> pixels(static_cast<size_t>(width * height));
    platform_icon_pixels_for_testing(icon, nullptr, nullptr, pixels.data());
    return pixels;
}

TEST_F(WindowTest, AnIconIsOpaqueWhereItsMaskIsBlackAndKeepsItsOwnCopy)
{
    // 2 by 2: the mask's top-right and bottom-left pixels are white (see-through).
    HBITMAP colour = colour_bitmap(2, 2, {0x112233, 0x445566, 0x778899, 0xAABBCC});
    // Row 0 is 0x4000 (pixel 1 white), row 1 is 0x8000 (pixel 0 white).
    HBITMAP mask = mask_bitmap(2, 2, {0x4000, 0x8000});
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(mask, nullptr);
    ICONINFO info{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    // The source bitmaps are deleted at once. The pixels read afterwards show that the icon kept
    // its own copy.
    DeleteObject(colour);
    DeleteObject(mask);
    int width = 0;
    int height = 0;
    EXPECT_EQ(icon_pixels(icon, width, height),
              (std::vector<DWORD>{0xFF112233, 0x00000000, 0x00000000, 0xFFAABBCC}));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);

    // Without a picture the mask holds it below itself.
    HBITMAP both = mask_bitmap(2, 4, {0x4000, 0x0000, 0x0000, 0xC000});
    ICONINFO mask_only{TRUE, 0, 0, both, nullptr};
    HICON mono = CreateIconIndirect(&mask_only);
    ASSERT_NE(mono, nullptr);
    DeleteObject(both);
    EXPECT_EQ(icon_pixels(mono, width, height),
              (std::vector<DWORD>{0xFF000000, 0x00000000, 0xFFFFFFFF, 0xFFFFFFFF}));

    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon)) << "freed once";
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ICON_HANDLE));
    EXPECT_TRUE(DestroyIcon(mono));

    HBITMAP small_mask = mask_bitmap(1, 1, {0});
    HBITMAP big_colour = colour_bitmap(2, 2, {0, 0, 0, 0});
    struct Row {
        const char* what;
        ICONINFO info;
    };
    // The 1 by 1 mask differs in size from the 2 by 2 picture. Its odd height also cannot split
    // into AND and XOR halves.
    const Row bad[] = {
        {"no mask", {TRUE, 0, 0, nullptr, big_colour}},
        {"sizes differ", {TRUE, 0, 0, small_mask, big_colour}},
        {"a mask of odd height and no picture", {TRUE, 0, 0, small_mask, nullptr}},
        {"no bitmap", {TRUE, 0, 0, reinterpret_cast<HBITMAP>(0x7777), nullptr}},
    };
    for (const Row& row : bad) {
        SCOPED_TRACE(row.what);
        // Each row is copied because CreateIconIndirect takes a non-const pointer.
        ICONINFO copy = row.info;
        EXPECT_EQ(CreateIconIndirect(&copy), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    EXPECT_EQ(CreateIconIndirect(nullptr), nullptr);
    DeleteObject(small_mask);
    DeleteObject(big_colour);
}

TEST_F(WindowTest, SystemIconsAreSharedAndModulesHoldNone)
{
    HICON application = LoadIconW(nullptr, IDI_APPLICATION);
    ASSERT_NE(application, nullptr);
    // Each load of a system icon returns the same handle, and different ids give different
    // handles.
    EXPECT_EQ(LoadIconW(nullptr, IDI_APPLICATION), application);
    EXPECT_NE(LoadIconW(nullptr, IDI_ERROR), application);
    // DestroyIcon on a shared system icon succeeds, yet its pixels stay readable.
    EXPECT_TRUE(DestroyIcon(application));
    int width = 0;
    int height = 0;
    EXPECT_FALSE(icon_pixels(application, width, height).empty()) << "a shared icon stays";
    EXPECT_EQ(width, 32);
    // A module without that icon resource fails with ERROR_RESOURCE_NAME_NOT_FOUND.
    EXPECT_EQ(LoadIconW(reinterpret_cast<HINSTANCE>(&width), MAKEINTRESOURCEW(101)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
}

TEST_F(WindowTest, AWindowKeepsItsBigAndSmallIconsWithoutOwningThem)
{
    HWND window = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    HICON big = LoadIconW(nullptr, IDI_APPLICATION);
    HICON small = LoadIconW(nullptr, IDI_WINLOGO);
    // WM_SETICON returns the icon it replaced, 0 when there was none. ICON_SMALL2 falls back to
    // the big icon, while ICON_SMALL does not.
    EXPECT_EQ(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_EQ(SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big)), 0);
    EXPECT_EQ(SendMessageW(window, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(big))
        << "the big one stands in for a missing small one";
    EXPECT_EQ(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_EQ(SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small)), 0);
    EXPECT_EQ(SendMessageW(window, WM_SETICON, ICON_BIG, 0), reinterpret_cast<LRESULT>(big))
        << "the icon replaced";
    EXPECT_EQ(SendMessageW(window, WM_GETICON, ICON_SMALL2, 0), reinterpret_cast<LRESULT>(small));
}

// A monitor's whole rectangle and its work area.
struct Monitor {
    RECT box;
    RECT work;
};

class MonitorTest : public WindowTest {
protected:
    // The primary monitor at the origin with a dock at its bottom, a smaller one right of
    // it, and a gap below the second.
    void SetUp() override
    {
        WindowTest::SetUp();
        const RECT boxes[] = {{0, 0, 1000, 800}, {1000, 0, 1600, 600}};
        const RECT work[] = {{0, 0, 1000, 760}, {1000, 0, 1600, 600}};
        // The primary's work area stops 40 pixels above its bottom edge. The second's work area is
        // the whole monitor.
        platform_set_monitors_for_testing(boxes, work, 2);
    }
    void TearDown() override
    {
        platform_set_monitors_for_testing(nullptr, nullptr, 0);
        WindowTest::TearDown();
    }

    static Monitor info_of(HMONITOR monitor, DWORD* flags = nullptr)
    {
        MONITORINFO info{};
        // cbSize must be set before the call; flags is written only when the caller asks for it.
        info.cbSize = sizeof info;
        EXPECT_TRUE(GetMonitorInfoW(monitor, &info));
        if (flags != nullptr)
            *flags = info.dwFlags;
        return Monitor{info.rcMonitor, info.rcWork};
    }
};

TEST_F(MonitorTest, LookupsFindTheMonitorOfMostOverlapOrWhatTheFlagsSay)
{
    const HMONITOR primary = MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONULL);
    const HMONITOR second = MonitorFromPoint(POINT{1100, 10}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(primary, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(primary, second);
    DWORD flags = 0;
    const Monitor first_info = info_of(primary, &flags);
    EXPECT_TRUE(same(first_info.box, RECT{0, 0, 1000, 800}));
    EXPECT_TRUE(same(first_info.work, RECT{0, 0, 1000, 760}));
    EXPECT_EQ(flags, MONITORINFOF_PRIMARY);
    info_of(second, &flags);
    EXPECT_EQ(flags, 0u);

    struct Row {
        const char* what;
        POINT point;
        DWORD flags;
        HMONITOR expected;
    };
    // (1300, 700) lies in the gap below the second monitor, nearer to it than to the first.
    const Row points[] = {
        {"the last pixel of the first", {999, 799}, MONITOR_DEFAULTTONULL, primary},
        {"the first of the second", {1000, 0}, MONITOR_DEFAULTTONULL, second},
        {"the gap, none", {1300, 700}, MONITOR_DEFAULTTONULL, nullptr},
        {"the gap, primary", {1300, 700}, MONITOR_DEFAULTTOPRIMARY, primary},
        {"the gap, nearest", {1300, 700}, MONITOR_DEFAULTTONEAREST, second},
        {"far left, nearest", {-500, 100}, MONITOR_DEFAULTTONEAREST, primary},
    };
    for (const Row& row : points) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(MonitorFromPoint(row.point, row.flags), row.expected);
    }
    // 100 pixels of width lie on the first monitor and 200 on the second, so the second wins.
    const RECT mostly_second{900, 100, 1200, 200};
    EXPECT_EQ(MonitorFromRect(&mostly_second, MONITOR_DEFAULTTONULL), second);
    const RECT empty{1100, 50, 1100, 50};
    EXPECT_EQ(MonitorFromRect(&empty, MONITOR_DEFAULTTONULL), second) << "by its corner";
    EXPECT_EQ(MonitorFromRect(nullptr, MONITOR_DEFAULTTONEAREST), nullptr);

    HWND window = make_window(WS_POPUP, RECT{950, 10, 1150, 50});
    // The window has 50 pixels on the first monitor and 150 on the second.
    EXPECT_EQ(MonitorFromWindow(window, MONITOR_DEFAULTTONULL), second);
    EXPECT_EQ(MonitorFromWindow(reinterpret_cast<HWND>(0x7777), MONITOR_DEFAULTTOPRIMARY), nullptr);

    MONITORINFOEXW extended{};
    extended.cbSize = sizeof extended;
    // The extended structure, told apart by its cbSize, also gets the device name.
    ASSERT_TRUE(GetMonitorInfoW(second, reinterpret_cast<LPMONITORINFO>(&extended)));
    EXPECT_EQ(std::u16string(extended.szDevice), u"\\\\.\\DISPLAY2");
    MONITORINFO wrong{};
    // A cbSize one byte short is refused.
    wrong.cbSize = sizeof wrong - 1;
    EXPECT_FALSE(GetMonitorInfoW(primary, &wrong));
    MONITORINFO info{};
    info.cbSize = sizeof info;
    EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(3), &info));
}

TEST_F(MonitorTest, ChangedMonitorsAreToldToTopLevelWindowsAndTheDesktopReturns)
{
    HWND top = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    HWND child = make_window(WS_CHILD, RECT{0, 0, 5, 5}, top);
    ASSERT_NE(child, nullptr);
    recorder().messages.clear();
    const RECT boxes[] = {{0, 0, 640, 480}};
    // A null work-area list makes each work area equal its monitor. The change goes only to
    // top-level windows as WM_DISPLAYCHANGE, with 32 bits per pixel and the new size packed into
    // lparam.
    platform_set_monitors_for_testing(boxes, nullptr, 1);
    const std::vector<Recorded> told = recorder().of(WM_DISPLAYCHANGE);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].window, top);
    EXPECT_EQ(told[0].wparam, 32u);
    EXPECT_EQ(told[0].lparam, MAKELPARAM(640, 480));
    EXPECT_TRUE(same(info_of(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL)).work,
                     RECT{0, 0, 640, 480}));

    // With no monitors set, one monitor the size of the screen metrics is reported.
    platform_set_monitors_for_testing(nullptr, nullptr, 0);
    const Monitor desktop = info_of(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL));
    EXPECT_TRUE(same(desktop.box,
                     RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
}

TEST_F(MonitorTest, RectVisibleKeepsToTheClipOnMemoryAndToTheMonitorsOnTheScreen)
{
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateBitmap(10, 10, 1, 32, nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // Clip from 2 to 6, right edge exclusive, so pixel 5 is its last.
    IntersectClipRect(memory, 2, 2, 6, 6);
    struct Row {
        const char* what;
        RECT rect;
        BOOL visible;
    };
    // (5, 5, 9, 9) overlaps pixel 5. (6, 0, 10, 10) starts at the clip's exclusive edge. Swapped
    // corners are put in order, while a zero-width rectangle is never visible.
    const Row on_memory[] = {
        {"inside the clip", {3, 3, 4, 4}, TRUE},
        {"touching the clip's last pixel", {5, 5, 9, 9}, TRUE},
        {"right of the clip", {6, 0, 10, 10}, FALSE},
        {"corners swapped", {4, 4, 0, 0}, TRUE},
        {"empty", {3, 3, 3, 8}, FALSE},
    };
    for (const Row& row : on_memory) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(RectVisible(memory, &row.rect), row.visible);
    }
    // With the window origin at (100, 100), logical 103 maps to device 3, inside the clip.
    SetWindowOrgEx(memory, 100, 100, nullptr);
    const RECT shifted{103, 103, 104, 104};
    EXPECT_TRUE(RectVisible(memory, &shifted)) << "logical coordinates";
    EXPECT_FALSE(RectVisible(memory, nullptr));
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);

    HDC screen = GetDC(nullptr);
    // On the screen, visibility is checked against the monitors. The gap lies below y = 600 on x
    // 1000 to 1600, and nothing lies left of x = 0.
    const Row on_screen[] = {
        {"on the first monitor", {10, 10, 20, 20}, TRUE},
        {"across both", {990, 10, 1010, 20}, TRUE},
        {"in the gap below the second", {1100, 650, 1200, 700}, FALSE},
        {"left of the desktop", {-50, 0, -1, 10}, FALSE},
    };
    for (const Row& row : on_screen) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(RectVisible(screen, &row.rect), row.visible);
    }
    ReleaseDC(nullptr, screen);
}

TEST_F(WindowTest, DroppedFilesGoToTheNearestWindowThatTakesThem)
{
    HWND parent = make_window(WS_POPUP, RECT{100, 100, 300, 300});
    HWND child = make_window(WS_CHILD, RECT{20, 30, 120, 130}, parent);
    ASSERT_NE(child, nullptr);
    const char* const names[] = {"/tmp/a.dxf", "/tmp/long name.dxf"};
    // A drop climbs from the window it lands on towards its parents. It fails when no window on
    // the way accepts files.
    EXPECT_FALSE(platform_drop_files_for_testing(child, POINT{5, 6}, names, 2))
        << "no window takes files";
    DragAcceptFiles(parent, TRUE);
    EXPECT_TRUE(platform_drop_files_for_testing(child, POINT{5, 6}, names, 2));
    pump();
    const std::vector<Recorded> drops = recorder().of(WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].window, parent);
    const auto drop = reinterpret_cast<HDROP>(drops[0].wparam);
    // Asking with no buffer gives the name's length without terminator: "/tmp/long name.dxf" has
    // 18 characters. An 8-byte buffer takes 7 characters and the terminator, and the return is the
    // count copied.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    EXPECT_EQ(DragQueryFileA(drop, 1, nullptr, 0), 18u);
    char cut[8] = {};
    EXPECT_EQ(DragQueryFileA(drop, 1, cut, sizeof cut), 7u);
    EXPECT_STREQ(cut, "/tmp/lo");
    EXPECT_EQ(DragQueryFileA(drop, 2, cut, sizeof cut), 0u) << "past the files";
    POINT at{};
    EXPECT_TRUE(DragQueryPoint(drop, &at));
    // (5, 6) in the child, whose client area starts at (20, 30) in the parent, becomes (25, 36).
    EXPECT_EQ(at.x, 25);
    EXPECT_EQ(at.y, 36) << "in the parent's client coordinates";
    DragFinish(drop);
    // A finished drop answers with zero files. A second DragFinish on it is tolerated.
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 0u) << "a finished drop";
    DragFinish(drop);

    DragAcceptFiles(parent, FALSE);
    EXPECT_FALSE(platform_drop_files_for_testing(parent, POINT{0, 0}, names, 2));
}

TEST_F(WindowTest, NotificationAreaIconsAreRecordedWithoutATray)
{
    HWND window = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window;
    data.uID = 1;
    data.uFlags = NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = 0x401;
    std::u16string tip = u"Drawing";
    // The tip is copied without its terminator; the zeroed structure ends it.
    std::copy(tip.begin(), tip.end(), data.szTip);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    // A second add of the same window and id is refused.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)) << "added once";
    UINT callback = 0;
    // has_icon starts TRUE, so the hook must write FALSE for an icon that was never set.
    BOOL has_icon = TRUE;
    WCHAR read[128] = {};
    ASSERT_TRUE(platform_tray_icon_for_testing(window, 1, &callback, &has_icon, read));
    EXPECT_EQ(callback, 0x401u);
    EXPECT_FALSE(has_icon);
    EXPECT_EQ(std::u16string(read), u"Drawing");

    data.uFlags = NIF_ICON;
    data.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    // A modify changes only the fields its flags name.
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &data));
    ASSERT_TRUE(platform_tray_icon_for_testing(window, 1, nullptr, &has_icon, read));
    EXPECT_TRUE(has_icon);
    EXPECT_EQ(std::u16string(read), u"Drawing") << "fields not named stay";

    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    // After the delete, the entry is gone, and modify or delete of it fail. A short cbSize, an
    // unknown window and a null pointer are all refused on add.
    EXPECT_FALSE(platform_tray_icon_for_testing(window, 1, nullptr, nullptr, nullptr));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &data));
    data.cbSize = sizeof data - 1;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
    data.cbSize = sizeof data;
    data.hWnd = reinterpret_cast<HWND>(0x7777);
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, nullptr));
}

TEST_F(WindowTest, F1AsksForHelpAndAChildPassesItsHelpToItsParent)
{
    HWND parent = make_window(WS_POPUP, RECT{0, 0, 100, 100});
    HWND child = make_window(WS_CHILD, RECT{0, 0, 50, 50}, parent);
    // The child's id is reported as iCtrlId in the HELPINFO.
    SetWindowLongPtrW(child, GWLP_ID, 42);
    SetCursorPos(7, 8);
    HELPINFO seen{};
    // The parent's handler keeps the HELPINFO it is sent and answers 1.
    recorder().handlers[{parent, WM_HELP}] = [&seen](HWND, UINT, WPARAM, LPARAM lparam) {
        seen = *reinterpret_cast<const HELPINFO*>(lparam);
        return LRESULT{1};
    };
    recorder().messages.clear();
    // F1 makes the child send WM_HELP to itself, and the child then passes it to its parent, so
    // two are recorded. F2 adds none.
    SendMessageW(child, WM_KEYDOWN, VK_F1, 0);
    SendMessageW(child, WM_KEYDOWN, VK_F2, 0);
    const std::vector<Recorded> help = recorder().of(WM_HELP);
    ASSERT_EQ(help.size(), 2u);
    EXPECT_EQ(help[0].window, child);
    EXPECT_EQ(help[1].window, parent);
    EXPECT_EQ(seen.cbSize, sizeof seen);
    EXPECT_EQ(seen.iContextType, HELPINFO_WINDOW);
    EXPECT_EQ(seen.iCtrlId, 42);
    EXPECT_EQ(seen.hItemHandle, child);
    // MousePos is the cursor position set above with SetCursorPos.
    EXPECT_EQ(seen.MousePos.x, 7);
    EXPECT_EQ(seen.MousePos.y, 8);
}

}

}

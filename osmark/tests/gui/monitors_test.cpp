// Windows and rectangles on their monitors, the mouse, and double clicks.

#include "osmark/monitors.h"
#include "osmark/windows.h"
#include "platform/monitors.h"
#include "platform/user_desktop.h"
#include "platform/user_input.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

namespace monitors_tests {

namespace {

using window_test::OpenWindowGuard;

// Compares all four edges one by one; the tests print the actual edges alongside, so a failing row
// shows where the rectangle ended up.
bool same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The primary monitor at the origin with a dock at its bottom, a second one right of it.
class Monitors : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The primary monitor is 1000 by 800 at the origin, and the second is 600 by 600 just
        // right of it. Their work areas lose 40 pixels, at the primary's bottom (760) and at the
        // second's top (from y 40).
        const RECT boxes[] = {{0, 0, 1000, 800}, {1000, 0, 1600, 600}};
        const RECT work[] = {{0, 0, 1000, 760}, {1000, 40, 1600, 600}};
        // The count must match both arrays: two boxes and two work areas.
        platform_set_monitors_for_testing(boxes, work, 2);
    }
    // Passing no monitors after each test undoes the setting made in SetUp.
    void TearDown() override { platform_set_monitors_for_testing(nullptr, nullptr, 0); }
};

TEST_F(Monitors, ARectangleIsClippedIntoItsMonitorKeepingItsSizeWhereItFits)
{
    struct Row {
        const char* what;
        RECT rect;
        // Nonzero means the work area is the bound and zero means the whole monitor. In the third
        // row, work 1 stops the rectangle at 760 rather than 800.
        int32_t work;
        RECT expected;
    };
    // Worked rows. 740..780 is 40 high, so it ends flush with the work area's bottom at 760 and
    // starts at 720. 1400..1700 by 500..700 is 300 by 200; it keeps that size and moves back by
    // 100 each way to end at 1600, 600. The 1600-wide rectangle is wider than the primary monitor,
    // so only its width is cut, to 0..1000.
    const Row rows[] = {
        {"wider than the monitor: left L, right R", {-100, 10, 1500, 50}, 0, {0, 10, 1000, 50}},
        {"inside: unchanged", {10, 10, 50, 50}, 0, {10, 10, 50, 50}},
        {"past the bottom of the work area", {10, 740, 50, 780}, 1, {10, 720, 50, 760}},
        {"left of the monitor", {-30, 100, 20, 150}, 0, {0, 100, 50, 150}},
        {"mostly on the second monitor", {1400, 500, 1700, 700}, 0, {1300, 400, 1600, 600}},
        {"the second's work area", {1100, 0, 1200, 100}, 1, {1100, 40, 1200, 140}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RECT rect = row.rect;
        // With no window, the monitor follows the rectangle: the "mostly on the second monitor"
        // row is clipped into the second monitor, not the primary.
        ClipRectToMonitor(nullptr, &rect, row.work);
        EXPECT_TRUE(same(rect, row.expected))
            << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    }
    // A null rectangle must be accepted; the test only needs the call to return.
    ClipRectToMonitor(nullptr, nullptr, 0);
}

TEST_F(Monitors, ANullOrClosedWindowStandsForThePrimaryMonitor)
{
    // The other window first: opened after the close, it could take the closed one's
    // address, which a freed record leaves to the next window.
    OpenWindowGuard far(OpenWindow(WA_Left, 1200, WA_Top, 100));
    // A window opened with no tags, then closed. From here on its pointer is only passed along,
    // standing for a closed window.
    Window* closed = OpenWindowTagList(nullptr);
    CloseWindow_(closed);
    // Null and closed give the same answers. Centring 100 by 100 on the primary's whole 1000 by
    // 800 box gives (1000-100)/2 = 450 and (800-100)/2 = 350.
    for (Window* window : {static_cast<Window*>(nullptr), closed}) {
        RECT box{};
        GetMonitorRect(window, &box, 1);
        EXPECT_TRUE(same(box, RECT{0, 0, 1000, 760}));
        RECT rect{1300, 100, 1400, 200};
        CenterRectToMonitor(window, &rect, 0);
        EXPECT_TRUE(same(rect, RECT{450, 350, 550, 450}));
    }
    RECT box{};
    GetMonitorRect(far.get(), &box, 0);
    EXPECT_TRUE(same(box, RECT{1000, 0, 1600, 600}));
    // Point (1500, 10) lies on the second monitor, and asking for its work area moves the top down
    // to 40.
    GetMonitorRectFromPoint(1500, 10, &box, 1);
    EXPECT_TRUE(same(box, RECT{1000, 40, 1600, 600}));
    RECT rect{1100, 100, 1200, 200};
    // The rectangle lies wholly on the second monitor, yet a closed window sends it into the
    // primary one. That slides it left so its right edge sits at 1000.
    ClipRectToMonitor(closed, &rect, 0);
    EXPECT_TRUE(same(rect, RECT{900, 100, 1000, 200})) << "the primary monitor, not the nearest";
}

TEST_F(Monitors, CentringDividesTowardZero)
{
    OpenWindowGuard window(OpenWindow(WA_Left, 1100, WA_Top, 100, WA_Width, 201, WA_Height, 101));
    RECT rect{0, 0, 201, 101};
    // Traced: (600-201)/2 = 199 after dropping the half, so 1000+199 = 1199. (560-101)/2 = 229, so
    // 40+229 = 269.
    CenterRectToMonitor(window.get(), &rect, 1);
    // The second monitor's work area: 600 by 560 from (1000, 40).
    EXPECT_TRUE(same(rect, RECT{1199, 269, 1400, 370}));
    // A null first argument centres on the primary monitor's whole area, although the window sits
    // on the second. That gives (1000-201)/2 = 399 and (800-101)/2 = 349.
    CenterWindowToMonitor(nullptr, window.get(), 0);
    EXPECT_EQ(window->win_Left, 399);
    EXPECT_EQ(window->win_Top, 349);
    MoveWindow_(window.get(), 1550, 590);
    // The window, 201 by 101 at (1550, 590), overhangs the second monitor's whole box. It is
    // pushed back to 1600-201 = 1399 and 600-101 = 499.
    ClipWindowToMonitor(window.get(), window.get(), 0);
    EXPECT_EQ(window->win_Left, 1399);
    EXPECT_EQ(window->win_Top, 499);
}

TEST_F(Monitors, AWindowOffEveryMonitorIsBroughtIntoTheWorkAreaOfItsNearest)
{
    // The window lies below and right of both monitors, and its nearest is the second one.
    OpenWindowGuard window(OpenWindow(WA_Left, 1700, WA_Top, 700, WA_Width, 100, WA_Height, 50));
    EXPECT_EQ(IsWindowOnScreen(window.get()), 0);
    MakeSureWindowIsVisible(window.get());
    // Right and bottom edges flush with the second work area: 1600-100 = 1500 and 600-50 = 550.
    EXPECT_EQ(window->win_Left, 1500);
    EXPECT_EQ(window->win_Top, 550);
    EXPECT_EQ(IsWindowOnScreen(window.get()), 1);
    MakeSureWindowIsVisible(window.get());
    EXPECT_EQ(window->win_Left, 1500) << "a window on the screen stays";
    EXPECT_EQ(IsWindowOnScreen(nullptr), 0);
}

TEST(Mouse, PositionsAreReadAndMovedInScreenCoordinates)
{
    POINT point{321, 123};
    // Moving reports success with 1; reading back must return the same screen point.
    EXPECT_EQ(MousePosition(&point, MOUSEPOSITION_MOVE), 1);
    POINT read{};
    EXPECT_EQ(MousePosition(&read, MOUSEPOSITION_READ), 1);
    EXPECT_EQ(read.x, 321);
    EXPECT_EQ(read.y, 123);
    POINT elsewhere{1, 2};
    // A mode that is neither read nor move is refused with 0. GetCursorPos, read directly,
    // confirms the cursor stayed.
    EXPECT_EQ(MousePosition(&elsewhere, 2), 0);
    GetCursorPos(&read);
    EXPECT_EQ(read.x, 321) << "mode 2 moves nothing";
    EXPECT_EQ(MousePosition(nullptr, MOUSEPOSITION_READ), 0);
}

TEST(Mouse, ADoubleClickLiesWithinTheDoubleClickTime)
{
    // The rows are built on the system's double-click time; the first row expects that limit to be
    // at least 200 ms.
    const uint32_t limit = GetDoubleClickTime();
    struct Row {
        const char* what;
        uint32_t s1, ms1, s2, ms2;
        int32_t expected;
    };
    // The limit is inclusive, and a later click that comes first is refused. In the wrap row,
    // 0xFFFFFFFF s 999 ms to 0 s 100 ms is one second on, minus 899 ms, which is 101 ms.
    const Row rows[] = {
        {"200 ms across a second", 10, 900, 11, 100, 1},
        {"exactly the limit", 10, 0, 10, limit, 1},
        {"one past", 10, 0, 10, limit + 1, 0},
        {"the same instant", 5, 5, 5, 5, 1},
        {"the second before the first", 11, 100, 10, 900, 0},
        {"the seconds wrap round: still 101 ms later", 0xFFFFFFFFu, 999, 0, 100, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(DoubleClick(row.s1, row.ms1, row.s2, row.ms2), row.expected);
    }
}

}

}

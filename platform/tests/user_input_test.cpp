// Focus, capture, the context menu, cursors, scroll bars, metrics and the
// accessibility stubs.

#include "platform/qt.h"
#include "platform/scroll_bars.h"
#include "platform/system_metrics.h"
#include "user_test_support.h"

namespace user_input_tests {

namespace {

using user_test::Recorded;
using user_test::recorder;
using user_test::WindowTest;

// SetFocus returns the window that held focus before. Of the recorded messages, only one
// WM_KILLFOCUS and one WM_SETFOCUS may come from the switch, the loser's first; each carries the
// other window in wParam.
TEST_F(WindowTest, FocusMovesWithKillFocusBeforeSetFocus)
{
    HWND top = make_window(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND a = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, top);
    HWND b = make_window(WS_CHILD | WS_VISIBLE, RECT{20, 0, 30, 10}, top);
    SetFocus(a);
    ASSERT_EQ(GetFocus(), a);
    // Clearing here keeps the messages of the first SetFocus out of the count below.
    recorder().messages.clear();
    EXPECT_EQ(SetFocus(b), a);
    std::vector<Recorded> focus;
    // The recorder also holds any other message sent during the switch, so only the two focus
    // messages are kept.
    for (const Recorded& recorded : recorder().messages) {
        if (recorded.message == WM_KILLFOCUS || recorded.message == WM_SETFOCUS)
            focus.push_back(recorded);
    }
    ASSERT_EQ(focus.size(), 2u);
    EXPECT_EQ(focus[0].window, a);
    EXPECT_EQ(focus[0].message, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(focus[0].wparam, reinterpret_cast<WPARAM>(b));
    EXPECT_EQ(focus[1].window, b);
    EXPECT_EQ(focus[1].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(focus[1].wparam, reinterpret_cast<WPARAM>(a));
    recorder().messages.clear();
    // A SetFocus on the window that already has focus must send nothing at all.
    SetFocus(b);
    EXPECT_TRUE(recorder().messages.empty()); // already there
    EXPECT_EQ(GetActiveWindow(), top);
    // Destroying the focused child leaves no window with focus, not even its sibling a.
    DestroyWindow(b);
    EXPECT_EQ(GetFocus(), nullptr);
}

// SetCapture returns the previous holder, nullptr at first, and WM_CAPTURECHANGED goes once, to
// the window that lost capture.
TEST_F(WindowTest, CaptureAnnouncesItsChange)
{
    HWND a = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    HWND b = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    EXPECT_EQ(SetCapture(a), nullptr);
    EXPECT_EQ(SetCapture(b), a);
    ASSERT_EQ(recorder().of(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(recorder().of(WM_CAPTURECHANGED)[0].window, a);
    EXPECT_EQ(GetCapture(), b);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(GetCapture(), nullptr);
    // Destroying the window that holds capture must clear it without a ReleaseCapture.
    SetCapture(a);
    DestroyWindow(a);
    EXPECT_EQ(GetCapture(), nullptr);
}

// The child's default handling of WM_CONTEXTMENU passes it on to the parent, with the child in
// wParam.
TEST_F(WindowTest, AnUnhandledContextMenuReachesTheParent)
{
    HWND parent = make_window(WS_POPUP, RECT{100, 100, 300, 300});
    HWND child = make_window(WS_CHILD, RECT{10, 10, 110, 110}, parent);
    SendMessageW(child, WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
    const std::vector<Recorded> menus = recorder().of(WM_CONTEXTMENU);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0].window, child);
    EXPECT_EQ(menus[1].window, parent);
    EXPECT_EQ(menus[1].wparam, reinterpret_cast<WPARAM>(child));
    // The lParam holds screen coordinates: the child's client point (5, 6), offset by the child at
    // (10, 10) and the parent at (100, 100), gives 5 + 10 + 100 = 115 and 6 + 10 + 100 = 116.
    EXPECT_EQ(GET_X_LPARAM(menus[1].lparam), 115);
    EXPECT_EQ(GET_Y_LPARAM(menus[1].lparam), 116);
}

TEST_F(WindowTest, CursorsAndSetCursor)
{
    const HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    ASSERT_NE(hand, nullptr);
    // Loading the same cursor twice yields the same handle, so it can be compared with GetCursor
    // below.
    EXPECT_EQ(LoadCursorW(nullptr, IDC_HAND), hand);
    EXPECT_NE(LoadCursorW(nullptr, u"hsplit"), nullptr);
    // An unknown cursor name yields nullptr.
    EXPECT_EQ(LoadCursorW(nullptr, u"NoSuchCursor"), nullptr);

    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = user_test::recording_procedure;
    window_class.hCursor = hand;
    window_class.lpszClassName = u"HandWindow";
    // The class may be left registered by an earlier test in the same process, so only
    // ERROR_CLASS_ALREADY_EXISTS is accepted as a failure.
    if (RegisterClassExW(&window_class) == 0) {
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    }
    HWND parent = make_window(WS_POPUP, RECT{0, 0, 50, 50});
    HWND child = make_window(WS_CHILD, RECT{0, 0, 20, 20}, parent, u"HandWindow");
    SetCursor(nullptr);
    // Without a handler, the default processing of WM_SETCURSOR over the client area sets the
    // class cursor.
    SendMessageW(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), hand);
    // A parent that answers TRUE keeps the child from setting its own.
    SetCursor(nullptr);
    // The default processing asks the parent first.
    recorder().handlers[{parent, WM_SETCURSOR}] = [](HWND, UINT, WPARAM, LPARAM) {
        return LRESULT{TRUE};
    };
    SendMessageW(child, WM_SETCURSOR, reinterpret_cast<WPARAM>(child),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), nullptr);
    EXPECT_TRUE(SetCursorPos(40, 30));
    POINT point{};
    GetCursorPos(&point);
    EXPECT_EQ(point.x, 40);
    EXPECT_EQ(point.y, 30);
}

TEST_F(WindowTest, ShowingAScrollBarShrinksTheClientAndSendsSize)
{
    HWND window = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100},
                              make_window(WS_POPUP, RECT{0, 0, 300, 300}));
    recorder().messages.clear();
    // The bar takes SM_CYHSCROLL rows from the bottom of the client area, its width unchanged, and
    // WM_SIZE reports the new client size once.
    ASSERT_TRUE(ShowScrollBar(window, SB_HORZ, TRUE));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 100 - GetSystemMetrics(SM_CYHSCROLL));
    EXPECT_EQ(client.right, 200);
    ASSERT_EQ(recorder().of(WM_SIZE).size(), 1u);
    EXPECT_EQ(recorder().of(WM_SIZE)[0].lparam,
              MAKELPARAM(200, 100 - GetSystemMetrics(SM_CYHSCROLL)));
    EXPECT_NE(GetWindowLongW(window, GWL_STYLE) & static_cast<LONG>(WS_HSCROLL), 0);
    // The window lies at the screen's origin: the bar's row is 100 - SM_CYHSCROLL / 2.
    const int bar_row = 100 - GetSystemMetrics(SM_CYHSCROLL) / 2;
    EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(100, bar_row)), HTHSCROLL);
    EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(100, 10)), HTCLIENT);
    recorder().messages.clear();
    // A second show changes nothing, so no WM_SIZE follows.
    ShowScrollBar(window, SB_HORZ, TRUE);
    EXPECT_TRUE(recorder().of(WM_SIZE).empty()); // no change, no message
}

TEST_F(WindowTest, ScrollInfoIsKeptInsideItsRangeAndShowsTheBarWhenOfUse)
{
    HWND window = make_window(WS_POPUP, RECT{0, 0, 200, 100});
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 999;
    info.nPage = 200;
    info.nPos = 950;
    // With range 0 to 999 and a page of 200, the last position a full page allows is 999 - 200 + 1
    // = 800, so 950 is clamped to it.
    EXPECT_EQ(SetScrollInfo(window, SB_HORZ, &info, TRUE), 800); // the last page starts at 800
    EXPECT_NE(GetWindowLongW(window, GWL_STYLE) & static_cast<LONG>(WS_HSCROLL), 0);
    SCROLLINFO read{};
    read.cbSize = sizeof read;
    read.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(window, SB_HORZ, &read));
    EXPECT_EQ(read.nMax, 999);
    EXPECT_EQ(read.nPage, 200u);
    EXPECT_EQ(read.nPos, 800);
    // The track position follows the clamped position.
    EXPECT_EQ(read.nTrackPos, 800);
    info.nMax = 0;
    info.nPage = 0;
    info.nPos = 0;
    // A range of zero needs no scrolling, so the bar is hidden and WS_HSCROLL cleared.
    SetScrollInfo(window, SB_HORZ, &info, TRUE);
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE) & static_cast<LONG>(WS_HSCROLL), 0);
    // SB_BOTH is refused for SetScrollInfo: it returns 0 and sets ERROR_INVALID_PARAMETER.
    EXPECT_EQ(SetScrollInfo(window, SB_BOTH, &info, TRUE), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(SystemMetrics, FixedTableAt96DotsPerInch)
{
    // The screen metrics follow the size set by SetDesktopSize; the other values checked here are
    // fixed.
    platform::test::SetDesktopSize(1280, 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1024);
    platform::test::SetDesktopSize(0, 0);
    EXPECT_GT(GetSystemMetrics(SM_CYHSCROLL), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CXDRAG), 4);
    // An unknown metric index yields 0, as does an unknown colour index below.
    EXPECT_EQ(GetSystemMetrics(-1), 0);
    EXPECT_NE(GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(GetSysColor(1000), 0u);
    UINT lines = 0;
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
    EXPECT_EQ(lines, 3u);
    // A null output pointer makes SystemParametersInfoW fail.
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, nullptr, 0));
    HDC screen = GetDC(nullptr);
    // The screen DC reports 96 dots per inch, and HORZRES agrees with SM_CXSCREEN.
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSX), 96);
    EXPECT_EQ(GetDeviceCaps(screen, HORZRES), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

}

}

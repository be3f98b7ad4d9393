// Window classes, creation and destruction, window data and geometry.

#include "platform/qt.h"
#include "platform/system_metrics.h"
#include "user_test_support.h"

#include <array>
#include <limits>
#include <set>

namespace user_windows_tests {

namespace {

using user_test::Recorded;
using user_test::recorder;
using user_test::WindowTest;

// Class names are looked up without regard to case: the mixed-case name finds the class whose
// procedure is user_test::recording_procedure, and registering it again under an all-capitals name
// fails with ERROR_CLASS_ALREADY_EXISTS.
TEST_F(WindowTest, ClassesAreFoundWithoutRegardToCaseAndRegisteredOnce)
{
    WNDCLASSEXW info{};
    ASSERT_TRUE(GetClassInfoExW(nullptr, u"recordingWINDOW", &info));
    EXPECT_EQ(info.lpfnWndProc, &user_test::recording_procedure);

    // Copying the record that was found keeps every other field valid, so the name that differs
    // only in case is the one reason registration can fail.
    WNDCLASSEXW again = info;
    again.cbSize = sizeof again;
    again.lpszClassName = u"RECORDINGWINDOW";
    EXPECT_EQ(RegisterClassExW(&again), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));

    // Each row breaks one field of an otherwise zeroed record, and every row must fail with
    // ERROR_INVALID_PARAMETER. This covers a cbSize one byte short, a null procedure, a null name,
    // an empty name, and 41 extra window bytes.
    struct BadRecord {
        const char* what;
        UINT size;
        WNDPROC procedure;
        const char16_t* name;
        int extra;
    };
    const BadRecord bad[] = {
        {"wrong size", sizeof(WNDCLASSEXW) - 1, user_test::recording_procedure, u"Bad1", 0},
        {"no procedure", sizeof(WNDCLASSEXW), nullptr, u"Bad2", 0},
        {"no name", sizeof(WNDCLASSEXW), user_test::recording_procedure, nullptr, 0},
        {"empty name", sizeof(WNDCLASSEXW), user_test::recording_procedure, u"", 0},
        {"too many extra bytes", sizeof(WNDCLASSEXW), user_test::recording_procedure, u"Bad3", 41},
    };
    for (const BadRecord& row : bad) {
        SCOPED_TRACE(row.what);
        // A fresh zeroed record for each row keeps the previous row's fields from carrying over.
        WNDCLASSEXW record{};
        record.cbSize = row.size;
        record.lpfnWndProc = row.procedure;
        record.lpszClassName = row.name;
        record.cbWndExtra = row.extra;
        EXPECT_EQ(RegisterClassExW(&record), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }

    // While a window of kClass exists, unregistering the class fails with ERROR_CLASS_HAS_WINDOWS.
    // Creating a window from a name that was never registered returns null with
    // ERROR_CLASS_DOES_NOT_EXIST.
    HWND window = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(UnregisterClassW(kClass, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_HAS_WINDOWS));
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", nullptr, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_DOES_NOT_EXIST));
}

TEST_F(WindowTest, CreationSendsItsMessagesInOrderWithTheCreateParameter)
{
    int parameter = 0;
    // The handler stores lpCreateParams and then defers to DefWindowProcW for its answer. The next
    // test shows that a FALSE answer to WM_NCCREATE refuses creation.
    recorder().any_window_handlers[WM_NCCREATE] = [](HWND window, UINT message, WPARAM wparam,
                                                     LPARAM lparam) {
        // The framework's trampoline keeps its object this way.
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wparam, lparam);
    };
    HWND window = CreateWindowExW(0, kClass, u"title", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200,
                                  nullptr, nullptr, nullptr, &parameter);
    ASSERT_NE(window, nullptr);
    // Restricted to these six messages, the recorded sequence must come out in exactly this order,
    // once each.
    EXPECT_EQ(recorder().sequence(
                  {WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_GETMINMAXINFO, WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE,
                                 WM_MOVE}));
    EXPECT_EQ(GetWindowLongPtrW(window, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&parameter));
    const Recorded size = recorder().of(WM_SIZE).front();
    EXPECT_EQ(size.lparam, MAKELPARAM(300, 200)); // a top-level frame is the window manager's
    WCHAR title[16] = {};
    // The count excludes the terminator: "title" gives 5, and it fits the 16-character buffer.
    EXPECT_EQ(GetWindowTextW(window, title, 16), 5);
    EXPECT_EQ(std::u16string(title), u"title");
    // WS_OVERLAPPEDWINDOW lacks WS_VISIBLE, so the window is made hidden.
    EXPECT_FALSE(IsWindowVisible(window));
    DestroyWindow(window);
}

// Refusing WM_NCCREATE with FALSE, or WM_CREATE with -1, makes creation return null. WM_NCDESTROY
// still reaches the half-made window, and afterwards its handle is no longer a window.
TEST_F(WindowTest, CreationFailsWhenTheWindowRefusesIt)
{
    struct Row {
        const char* what;
        UINT refused;
        LRESULT answer;
    };
    for (const Row& row :
         {Row{"WM_NCCREATE", WM_NCCREATE, FALSE}, Row{"WM_CREATE", WM_CREATE, -1}}) {
        SCOPED_TRACE(row.what);
        // Resetting the recorder drops the previous row's handler and messages, so the
        // WM_NCDESTROY looked at belongs to this row's window.
        recorder() = user_test::Recorder{};
        // The answer is copied into the handler by value because the handler stays in the recorder
        // after this loop iteration and its row are gone.
        const LRESULT answer = row.answer;
        recorder().any_window_handlers[row.refused] = [answer](HWND, UINT, WPARAM, LPARAM) {
            return answer;
        };
        EXPECT_EQ(make_window(WS_POPUP, RECT{0, 0, 10, 10}), nullptr);
        ASSERT_FALSE(recorder().of(WM_NCDESTROY).empty());
        EXPECT_FALSE(IsWindow(recorder().of(WM_NCDESTROY).front().window));
    }
}

TEST_F(WindowTest, DestructionTellsParentThenChildrenAndNeverReusesHandles)
{
    HWND parent = make_window(WS_POPUP, RECT{0, 0, 100, 100});
    HWND first = make_window(WS_CHILD, RECT{0, 0, 10, 10}, parent);
    HWND second = make_window(WS_CHILD, RECT{0, 0, 10, 10}, parent);
    // A WS_POPUP given a parent is owned rather than made a child, yet GetParent still reports its
    // owner.
    HWND owned = make_window(WS_POPUP, RECT{0, 0, 10, 10}, parent);
    ASSERT_TRUE(first && second && owned);
    EXPECT_EQ(GetParent(first), parent);
    EXPECT_EQ(GetParent(owned), parent);            // the owner
    EXPECT_EQ(GetWindow(parent, GW_CHILD), second); // the newest child lies on top
    // Clearing here leaves only the messages sent by the destruction.
    recorder().messages.clear();
    ASSERT_TRUE(DestroyWindow(parent));

    std::vector<std::pair<HWND, UINT>> seen;
    for (const Recorded& recorded : recorder().messages) {
        if (recorded.message == WM_DESTROY || recorded.message == WM_NCDESTROY)
            seen.emplace_back(recorded.window, recorded.message);
    }
    // The owned popup is destroyed completely first. Then the parent gets WM_DESTROY, followed by
    // its children newest first. WM_NCDESTROY then goes to the children in the same order, and to
    // the parent last.
    const std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY},  {parent, WM_DESTROY},  {second, WM_DESTROY},
        {first, WM_DESTROY}, {second, WM_NCDESTROY}, {first, WM_NCDESTROY}, {parent, WM_NCDESTROY},
    };
    EXPECT_EQ(seen, expected);
    // Each destroyed handle is refused: SendMessageW answers 0 and sets
    // ERROR_INVALID_WINDOW_HANDLE.
    for (HWND gone : {parent, first, second, owned}) {
        EXPECT_FALSE(IsWindow(gone));
        EXPECT_EQ(SendMessageW(gone, WM_USER, 0, 0), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
    // Each of the 50 new windows must get a handle never seen before, including the four destroyed
    // ones. A reused handle makes insert() return false.
    std::set<HWND> handles{parent, first, second, owned};
    for (int i = 0; i < 50; ++i) {
        HWND window = make_window(WS_POPUP, RECT{0, 0, 1, 1});
        EXPECT_TRUE(handles.insert(window).second);
        DestroyWindow(window);
    }
}

// WM_USER is answered here with 42. Every other message goes to the procedure kept in the window's
// extra bytes at offset 0, which the test stores there before sending any message.
LRESULT subclass_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_USER)
        return 42;
    const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, 0));
    return CallWindowProcW(previous, window, message, wparam, lparam);
}

TEST_F(WindowTest, WindowDataSubclassingAndExtraBytes)
{
    HWND window = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    // Setting GWLP_WNDPROC returns the procedure it replaces, here the recording procedure.
    const LONG_PTR original =
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclass_procedure));
    EXPECT_EQ(original, reinterpret_cast<LONG_PTR>(&user_test::recording_procedure));
    SetWindowLongPtrW(window, 0, original);
    EXPECT_EQ(SendMessageW(window, WM_USER, 0, 0), 42);
    recorder().messages.clear();
    SendMessageW(window, WM_USER + 1, 5, 6);
    // subclass_procedure forwards WM_USER + 1 exactly once, so the recording procedure records it
    // once with its wparam of 5.
    ASSERT_EQ(recorder().messages.size(), 1u); // passed on to the original procedure
    EXPECT_EQ(recorder().messages[0].wparam, 5u);

    // The slot at sizeof(LONG_PTR) lies inside the class's extra bytes and starts at zero. The
    // slot at twice that offset lies beyond them: it reads 0 and sets ERROR_INVALID_PARAMETER.
    EXPECT_EQ(GetWindowLongPtrW(window, sizeof(LONG_PTR)), 0);
    SetWindowLongPtrW(window, sizeof(LONG_PTR), 77);
    EXPECT_EQ(GetWindowLongPtrW(window, sizeof(LONG_PTR)), 77);
    EXPECT_EQ(GetWindowLongPtrW(window, 2 * sizeof(LONG_PTR)), 0); // past the extra bytes
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetWindowLongW(window, GWL_STYLE), static_cast<LONG>(WS_POPUP));

    recorder().messages.clear();
    // A style change through SetWindowLongW is announced with WM_STYLECHANGING and then
    // WM_STYLECHANGED.
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_BORDER));
    EXPECT_EQ(recorder().sequence({WM_STYLECHANGING, WM_STYLECHANGED}),
              (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), WS_POPUP | WS_BORDER);
}

// The parent is a borderless popup at (100, 50), and the child's window is 50 by 40 at (10, 20)
// inside it. WS_BORDER and WS_EX_CLIENTEDGE together take frame pixels from each side. So the
// child's window starts on screen at (110, 70) and its client origin at (110 + frame, 70 + frame).
// Mapping (5, 5) into the parent gives (15 + frame, 25 + frame).
TEST_F(WindowTest, ChildGeometryAndPointMapping)
{
    HWND parent = make_window(WS_POPUP, RECT{100, 50, 400, 250});
    HWND child =
        make_window(WS_CHILD | WS_BORDER, RECT{10, 20, 60, 60}, parent, kClass, WS_EX_CLIENTEDGE);
    RECT client{};
    ASSERT_TRUE(GetClientRect(child, &client));
    const int frame = GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXEDGE);
    EXPECT_EQ(client.right, 50 - 2 * frame);
    EXPECT_EQ(client.bottom, 40 - 2 * frame);
    RECT rect{};
    ASSERT_TRUE(GetWindowRect(child, &rect));
    EXPECT_EQ(rect.left, 110);
    EXPECT_EQ(rect.top, 70);
    POINT point{0, 0};
    ASSERT_TRUE(ClientToScreen(child, &point));
    EXPECT_EQ(point.x, 110 + frame);
    EXPECT_EQ(point.y, 70 + frame);
    ASSERT_TRUE(ScreenToClient(parent, &point));
    EXPECT_EQ(point.x, 10 + frame);
    POINT points[2] = {{0, 0}, {5, 5}};
    MapWindowPoints(child, parent, points, 2);
    EXPECT_EQ(points[1].x, 15 + frame);
    EXPECT_EQ(points[1].y, 25 + frame);
}

TEST_F(WindowTest, SetWindowPosSendsItsMessagesAndHonoursChanges)
{
    HWND window = make_window(WS_POPUP, RECT{0, 0, 100, 100});
    // The handler overrides the requested width: SetWindowPos asks for 120 by 80, and the window
    // ends up 150 by 80.
    recorder().handlers[{window, WM_WINDOWPOSCHANGING}] = [](HWND, UINT, WPARAM, LPARAM lparam) {
        reinterpret_cast<WINDOWPOS*>(lparam)->cx = 150; // the window insists on its width
        return LRESULT{0};
    };
    recorder().messages.clear();
    ASSERT_TRUE(SetWindowPos(window, nullptr, 5, 6, 120, 80, SWP_NOZORDER));
    EXPECT_EQ(recorder().sequence(
                  {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
              (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_MOVE,
                                 WM_SIZE}));
    EXPECT_EQ(recorder().of(WM_SIZE).back().lparam, MAKELPARAM(150, 80));
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.right - rect.left, 150);

    recorder().messages.clear();
    // The size asked for equals the current 150 by 80, so only the position changes.
    MoveWindow(window, 7, 8, 150, 80, TRUE);
    EXPECT_TRUE(recorder().of(WM_SIZE).empty()); // moved, not resized
    EXPECT_EQ(recorder().of(WM_MOVE).size(), 1u);
}

TEST_F(WindowTest, MaximizeRestoreAndPlacement)
{
    // On a 1000 by 800 desktop, maximizing fills it, and WM_SIZE reports SIZE_MAXIMIZED with 1000
    // by 800. The placement keeps the normal rectangle, from 100 to 500 across, and SW_RESTORE
    // returns the window to it.
    platform::test::SetDesktopSize(1000, 800);
    HWND window = make_window(WS_OVERLAPPEDWINDOW, RECT{100, 100, 500, 400});
    ShowWindow(window, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(window));
    recorder().messages.clear();
    ShowWindow(window, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(window));
    ASSERT_FALSE(recorder().of(WM_SIZE).empty());
    EXPECT_EQ(recorder().of(WM_SIZE).back().wparam, static_cast<WPARAM>(SIZE_MAXIMIZED));
    EXPECT_EQ(recorder().of(WM_SIZE).back().lparam, MAKELPARAM(1000, 800));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    ASSERT_TRUE(GetWindowPlacement(window, &placement));
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(placement.rcNormalPosition.left, 100);
    EXPECT_EQ(placement.rcNormalPosition.right, 500);

    ShowWindow(window, SW_RESTORE);
    RECT rect{};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, 100);
    EXPECT_EQ(rect.bottom, 400);
    // A placement whose length is not its size is refused.
    placement.length = 0;
    EXPECT_FALSE(GetWindowPlacement(window, &placement));
    platform::test::SetDesktopSize(0, 0);
}

// Positions and sizes reach the platform from files a user may edit (the viewer's
// settings): any 32-bit value is taken, and an edge or point beyond either end of the
// coordinate range stops at that end.
TEST_F(WindowTest, EdgesAndPointsBeyondTheCoordinateRangeStopAtItsEnds)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    using Edges = std::array<LONG, 4>;
    // These lambdas turn a window or client rectangle into an array, so one EXPECT_EQ compares all
    // four edges.
    const auto edges = [](const RECT& rect) {
        return Edges{rect.left, rect.top, rect.right, rect.bottom};
    };
    const auto window_edges = [&](HWND window) {
        RECT rect{};
        EXPECT_TRUE(GetWindowRect(window, &rect));
        return edges(rect);
    };
    const auto client_edges = [&](HWND window) {
        RECT rect{};
        EXPECT_TRUE(GetClientRect(window, &rect));
        return edges(rect);
    };

    // A border takes the client area in from every side, also at the ends of the range.
    HWND window = make_window(WS_POPUP | WS_BORDER, RECT{0, 0, 10, 10});
    ASSERT_NE(window, nullptr);
    // Each row shows how an edge is clamped. Take the first row: x = kMax - 10 with a width of 100
    // would end at kMax + 90, so it stops at kMax. That leaves a 10 by 4 window, and its one-pixel
    // border leaves an 8 by 2 client area. In the third row, kMin + kMax gives a right edge of -1.
    // Negative sizes collapse to an empty window at (5, 5).
    const struct {
        const char* name;
        int x, y, cx, cy;
        Edges window, client;
    } moves[] = {
        {"past the right and bottom",
         kMax - 10,
         kMax - 4,
         100,
         100,
         {kMax - 10, kMax - 4, kMax, kMax},
         {0, 0, 8, 2}},
        {"at the very end", kMax, kMax, kMax, kMax, {kMax, kMax, kMax, kMax}, {0, 0, 0, 0}},
        {"the widest at the start", kMin, 0, kMax, 0, {kMin, 0, -1, 0}, {0, 0, kMax - 2, 0}},
        {"negative sizes", 5, 5, kMin, kMin, {5, 5, 5, 5}, {0, 0, 0, 0}},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        ASSERT_TRUE(SetWindowPos(window, nullptr, move.x, move.y, move.cx, move.cy,
                                 SWP_NOZORDER | SWP_NOACTIVATE));
        EXPECT_EQ(window_edges(window), move.window);
        EXPECT_EQ(client_edges(window), move.client);
    }

    // Made there, and a child placed beyond the end of its parent.
    HWND far = make_window(WS_POPUP, RECT{kMax - 5, 0, kMax - 3, 2});
    ASSERT_NE(far, nullptr);
    // A right edge of kMax - 5 + 100 stops at kMax. The child's left edge of 10 in far's client
    // area would fall past kMax, so both its side edges stop at kMax.
    ASSERT_TRUE(SetWindowPos(far, nullptr, kMax - 5, 0, 100, 2, SWP_NOZORDER | SWP_NOACTIVATE));
    EXPECT_EQ(window_edges(far), (Edges{kMax - 5, 0, kMax, 2}));
    HWND child = make_window(WS_CHILD, RECT{10, 0, 15, 2}, far);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(window_edges(child), (Edges{kMax, 0, kMax, 2}));

    // Points mapped to and from the window stop at the ends too.
    POINT point{kMax, kMin};
    // x = kMax plus the client origin kMax - 5 stops at kMax. y adds 0, so it stays kMin.
    ASSERT_TRUE(ClientToScreen(far, &point));
    EXPECT_EQ(point.x, kMax);
    EXPECT_EQ(point.y, kMin);
    point = POINT{kMin, kMax};
    ASSERT_TRUE(ScreenToClient(far, &point));
    EXPECT_EQ(point.x, kMin);
    EXPECT_EQ(point.y, kMax);
    ASSERT_TRUE(SetWindowPos(window, nullptr, kMin, kMin, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE));
    // From the client area at (kMin + 1, kMin + 1) to the one at (kMax - 5, 0).
    POINT points[2] = {{0, 0}, {kMin, kMin}};
    // The first point lands on screen at (kMin + 1, kMin + 1). In far's client area its x is kMin
    // + 1 - (kMax - 5), which stops at kMin, and its y stays kMin + 1. The second point's x and y
    // both stop at kMin.
    MapWindowPoints(window, far, points, 2);
    EXPECT_EQ(points[0].x, kMin);
    EXPECT_EQ(points[0].y, kMin + 1);
    EXPECT_EQ(points[1].x, kMin);
    EXPECT_EQ(points[1].y, kMin);

    // A restored rectangle wider than the range, set as a placement and restored to.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    placement.showCmd = SW_SHOWNORMAL;
    // The width kMax - kMin does not fit in an int and stops at kMax, so the right edge is kMin +
    // kMax = -1.
    placement.rcNormalPosition = RECT{kMin, 0, kMax, 0};
    ASSERT_TRUE(SetWindowPlacement(window, &placement));
    EXPECT_EQ(window_edges(window), (Edges{kMin, 0, -1, 0}));
    // The window is maximized first, and SW_RESTORE then applies the second placement's rectangle.
    // Its right edge lies left of its left edge, which gives a width of 0 and a right edge of kMax
    // - 1. Its height stops at kMax, which gives a bottom edge of -1.
    ShowWindow(window, SW_SHOWMAXIMIZED);
    placement.showCmd = SW_SHOWMAXIMIZED;
    placement.rcNormalPosition = RECT{kMax - 1, kMin, kMin, kMax};
    ASSERT_TRUE(SetWindowPlacement(window, &placement));
    ShowWindow(window, SW_RESTORE);
    EXPECT_EQ(window_edges(window), (Edges{kMax - 1, kMin, kMax - 1, -1}));
    ShowWindow(window, SW_HIDE);
}

TEST_F(WindowTest, MessagesOfADestroyedWindowAreDropped)
{
    HWND doomed = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    HWND other = make_window(WS_POPUP, RECT{0, 0, 10, 10});
    // Both messages are queued before the destruction, so this checks that the queued message of
    // the destroyed window is dropped while the other one is still delivered.
    ASSERT_TRUE(PostMessageW(doomed, WM_USER, 1, 0));
    ASSERT_TRUE(PostMessageW(other, WM_USER, 2, 0));
    DestroyWindow(doomed);
    // Clearing after DestroyWindow leaves only the messages pump() dispatches.
    recorder().messages.clear();
    pump();
    const std::vector<Recorded> users = recorder().of(WM_USER);
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].window, other);
    // Posting to the destroyed handle fails with ERROR_INVALID_WINDOW_HANDLE.
    EXPECT_FALSE(PostMessageW(doomed, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    // A message a test makes up for it is not dispatched either.
    MSG stale{};
    stale.hwnd = doomed;
    stale.message = WM_USER;
    // Dispatching a message built by hand for the dead handle answers 0, and the count of WM_USER
    // messages stays at 1.
    EXPECT_EQ(DispatchMessageW(&stale), 0);
    EXPECT_TRUE(recorder().of(WM_USER).size() == 1u);
}

}

}

// The window calls are noexcept: without memory they answer, or refuse with their failure
// value and ERROR_NOT_ENOUGH_MEMORY, but never end the process. The test program's
// operator new fails by Osmark's allocation countdown (test_support/allocation_failure.h).

#include "osmark/testing.h"
#include "platform/gdi_support.h"
#include "platform/qt.h"
#include "platform/system_metrics.h"
#include "test_support/allocation_failure.h"
#include "test_support/allocation_sweep.h"
#include "user_test_support.h"

#include <QtGui/QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

namespace user_memory_tests {

namespace {

using user_test::recorder;
using user_test::WindowTest;

constexpr QRgb kRed = 0xFFFF0000u;
constexpr uint32_t kEveryAllocation = UINT32_MAX;

// The call's result with `failures` allocations failing after the first `successes`.
template <typename Call>
auto with_failing_memory(uint32_t successes, uint32_t failures, Call call)
{
    const test_support::NewJoinsCountdown joined;
    osmark_testing_fail_allocations(successes, failures);
    const auto result = call();
    osmark_testing_fail_allocations(0, 0);
    return result;
}

// No allocation succeeds.
template <typename Call>
auto without_memory(Call call)
{
    return with_failing_memory(0, kEveryAllocation, call);
}

// A procedure that allocates nothing of its own, for calls made while memory fails (the
// recording procedure keeps a list).
LRESULT plain_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcW(window, message, wparam, lparam);
}

class WindowMemoryTest : public WindowTest {
protected:
    static constexpr const char16_t* kPlainClass = u"PlainWindow";
    static constexpr const char16_t* kErasedClass = u"ErasedWindow";

    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(test_support::new_follows_allocation_countdown());
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = plain_procedure;
        window_class.lpszClassName = kPlainClass;
        if (RegisterClassExW(&window_class) == 0) {
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
        }
    }

    // A window whose class erases with the window colour.
    static HWND make_erased(const RECT& rect)
    {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = plain_procedure;
        window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        window_class.lpszClassName = kErasedClass;
        if (RegisterClassExW(&window_class) == 0 &&
            GetLastError() != static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS))
            return nullptr;
        return CreateWindowExW(0, kErasedClass, u"erased", WS_POPUP | WS_VISIBLE, rect.left,
                               rect.top, rect.right - rect.left, rect.bottom - rect.top, nullptr,
                               nullptr, nullptr, nullptr);
    }

    static HWND make_plain(DWORD style, const RECT& rect, HWND parent = nullptr)
    {
        return CreateWindowExW(0, kPlainClass, u"plain", style, rect.left, rect.top,
                               rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                               nullptr, nullptr);
    }
};

// Queries that walk the window lists, and the release of DCs, take no memory at all:
// they answer rightly with every allocation failing.
TEST_F(WindowMemoryTest, QueriesAndReleasesNeedNoMemory)
{
    HWND first_top = make_window(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
    HWND second_top = make_window(WS_POPUP, RECT{200, 0, 210, 10});
    HWND a = make_window(WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, first_top);
    HWND b = make_window(WS_CHILD | WS_VISIBLE, RECT{20, 20, 40, 40}, first_top);
    HWND c = make_window(WS_CHILD | WS_VISIBLE, RECT{50, 50, 60, 60}, first_top);
    ASSERT_TRUE(first_top && second_top && a && b && c);
    // The newest child lies on top: c, b, a.
    struct Row {
        const char* name;
        HWND window;
        UINT command;
        HWND expected;
    };
    const Row rows[] = {
        {"next child", b, GW_HWNDNEXT, a},
        {"previous child", b, GW_HWNDPREV, c},
        {"first child", b, GW_HWNDFIRST, c},
        {"last child", b, GW_HWNDLAST, a},
        {"after the last child", a, GW_HWNDNEXT, nullptr},
        {"next top window", first_top, GW_HWNDNEXT, second_top},
        {"previous top window", second_top, GW_HWNDPREV, first_top},
        {"last top window", first_top, GW_HWNDLAST, second_top},
        {"first child of the top", first_top, GW_CHILD, c},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(without_memory([&] { return GetWindow(row.window, row.command); }), row.expected);
    }
    EXPECT_EQ(without_memory([] { return WindowFromPoint(POINT{25, 30}); }), b);
    EXPECT_EQ(without_memory([] { return WindowFromPoint(POINT{90, 10}); }), first_top);

    HDC dc = GetDC(b);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(without_memory([&] { return WindowFromDC(dc); }), b);
    // The window handle is only a hint: a wrong one still releases the DC.
    EXPECT_EQ(without_memory([&] { return ReleaseDC(a, dc); }), 1);
    EXPECT_EQ(WindowFromDC(dc), nullptr);
    EXPECT_EQ(ReleaseDC(b, dc), 0);
}

// A paint DC limited to the update region puts back what it drew elsewhere when it is
// released, and that takes no memory either.
TEST_F(WindowMemoryTest, EndPaintRestoresOutsideTheUpdateRegionWithoutMemory)
{
    HWND window = make_window(WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 30});
    UpdateWindow(window);
    recorder().handlers[{window, WM_PAINT}] = [](HWND w, UINT, WPARAM, LPARAM) {
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(w, &paint);
        const RECT all{0, 0, 40, 30};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &all, red);
        DeleteObject(red);
        EXPECT_TRUE(without_memory([&] { return EndPaint(w, &paint); }));
        return LRESULT{0};
    };
    const RECT part{5, 5, 15, 10};
    InvalidateRect(window, &part, FALSE);
    UpdateWindow(window);
    const QImage surface = platform::test::WindowSurface(window);
    ASSERT_EQ(surface.size(), QSize(40, 30));
    EXPECT_EQ(surface.pixel(5, 5), kRed);
    EXPECT_EQ(surface.pixel(14, 9), kRed);
    EXPECT_NE(surface.pixel(15, 9), kRed);
    EXPECT_NE(surface.pixel(30, 20), kRed);
}

// A BeginPaint refused for want of memory leaves the update region in place, so the
// window is painted, whole, once memory comes back.
TEST_F(WindowMemoryTest, RefusedBeginPaintKeepsTheUpdateRegion)
{
    HWND window = make_plain(WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 30});
    ASSERT_NE(window, nullptr);
    UpdateWindow(window);
    const RECT part{5, 6, 15, 10};
    const test_support::SweepOptions options{test_support::NewFails::Yes};
    const test_support::SweepCounts painting = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::array<LONG, 4>> {
            InvalidateRect(window, &part, FALSE);
            PAINTSTRUCT paint{};
            HDC dc = arm([&] { return BeginPaint(window, &paint); });
            if (dc == nullptr) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                RECT pending{};
                EXPECT_TRUE(GetUpdateRect(window, &pending, FALSE));
                EXPECT_EQ(pending.left, part.left);
                EXPECT_EQ(pending.top, part.top);
                EXPECT_EQ(pending.right, part.right);
                EXPECT_EQ(pending.bottom, part.bottom);
                ValidateRect(window, nullptr);
                return std::nullopt;
            }
            EndPaint(window, &paint);
            RECT pending{};
            EXPECT_FALSE(GetUpdateRect(window, &pending, FALSE));
            const RECT& painted = paint.rcPaint;
            return std::array<LONG, 4>{painted.left, painted.top, painted.right, painted.bottom};
        },
        options);
    EXPECT_GT(painting.failed, 0u);
    DestroyWindow(window);
}

// The window's pixels at the points, as a string to compare.
std::string pixels_at(HWND window, std::initializer_list<QPoint> points)
{
    const QImage surface = platform::test::WindowSurface(window);
    std::string text;
    for (const QPoint& point : points)
        text += std::to_string(surface.valid(point) ? surface.pixel(point) : 0u) + " ";
    return text;
}

int red_count(HWND window, std::initializer_list<QPoint> points)
{
    const QImage surface = platform::test::WindowSurface(window);
    int count = 0;
    for (const QPoint& point : points)
        count += surface.valid(point) && surface.pixel(point) == kRed ? 1 : 0;
    return count;
}

void fill(HWND window, const RECT& rect, COLORREF colour)
{
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ReleaseDC(window, dc);
}

// A window DC refused for want of memory leaves no DC behind in the GDI table, and a
// refused paint DC keeps the window's update region.
TEST_F(WindowMemoryTest, RefusedWindowDCsLeaveNoDCBehind)
{
    HWND window = make_plain(WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 30});
    ASSERT_NE(window, nullptr);
    UpdateWindow(window);
    const RECT part{5, 6, 15, 10};
    const test_support::SweepOptions options{test_support::NewFails::Yes};
    struct Row {
        const char* name;
        std::function<HDC()> get;
        std::function<void(HDC)> release;
    };
    PAINTSTRUCT paint{};
    const Row rows[] = {
        {"BeginPaint", [&] { return BeginPaint(window, &paint); },
         [&](HDC) { EndPaint(window, &paint); }},
        {"GetDC", [&] { return GetDC(window); }, [&](HDC dc) { ReleaseDC(window, dc); }},
        {"GetWindowDC", [&] { return GetWindowDC(window); },
         [&](HDC dc) { ReleaseDC(window, dc); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
            [&](test_support::FailureArming& arm) -> std::optional<bool> {
                InvalidateRect(window, &part, FALSE);
                const size_t objects = platform_gdi_object_count();
                HDC dc = arm(row.get);
                if (dc == nullptr) {
                    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                    EXPECT_EQ(platform_gdi_object_count(), objects);
                    EXPECT_TRUE(GetUpdateRect(window, nullptr, FALSE));
                    ValidateRect(window, nullptr);
                    return std::nullopt;
                }
                row.release(dc);
                EXPECT_EQ(platform_gdi_object_count(), objects);
                ValidateRect(window, nullptr);
                return true;
            },
            options);
        EXPECT_GT(counts.failed, 0u);
    }
    DestroyWindow(window);
}

// GetUpdateRect asked to erase takes a DC for WM_ERASEBKGND: without memory it refuses
// with the erase still pending, and the next call erases.
TEST_F(WindowMemoryTest, RefusedEraseStaysPending)
{
    HWND window = make_erased(RECT{0, 0, 40, 30});
    ASSERT_NE(window, nullptr);
    UpdateWindow(window);
    const RECT part{5, 6, 15, 10};
    const test_support::SweepOptions options{test_support::NewFails::Yes};
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            fill(window, RECT{0, 0, 40, 30}, RGB(255, 0, 0));
            InvalidateRect(window, &part, TRUE);
            RECT pending{};
            const BOOL answer = arm([&] { return GetUpdateRect(window, &pending, TRUE); });
            std::optional<std::string> result;
            if (answer == FALSE) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                // Nothing was erased; the next call does it.
                EXPECT_EQ(pixels_at(window, {{5, 6}}), pixels_at(window, {{0, 0}}));
                EXPECT_TRUE(GetUpdateRect(window, &pending, TRUE));
            } else {
                result = std::string();
            }
            EXPECT_EQ(pending.left, part.left);
            EXPECT_EQ(pending.top, part.top);
            EXPECT_EQ(pending.right, part.right);
            EXPECT_EQ(pending.bottom, part.bottom);
            if (result.has_value())
                *result = pixels_at(window, {{5, 6}, {14, 9}, {15, 9}, {4, 6}, {30, 20}});
            else
                EXPECT_NE(pixels_at(window, {{5, 6}}), pixels_at(window, {{0, 0}}));
            ValidateRect(window, nullptr);
            return result;
        },
        options);
    EXPECT_GT(counts.failed, 0u);
    DestroyWindow(window);
}

// A DC held over a window with a clip follows the window's new surface when the window
// is resized; a clip mask that cannot be made for want of memory leaves the DC drawing
// nothing, never on the freed pixels of the old surface nor past its clip.
TEST_F(WindowMemoryTest, HeldClippedDCFollowsAResizeOrDrawsNothing)
{
    HWND window = make_plain(WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 30});
    ASSERT_NE(window, nullptr);
    constexpr UINT kSizeOnly = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    const test_support::SweepOptions options{test_support::NewFails::Yes};
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            SetWindowPos(window, nullptr, 0, 0, 40, 30, kSizeOnly);
            UpdateWindow(window);
            fill(window, RECT{0, 0, 40, 30}, RGB(255, 255, 255));
            HDC dc = GetDC(window);
            EXPECT_NE(dc, nullptr);
            // Two rectangles: the clip needs a mask over the surface.
            HRGN clip = CreateRectRgn(2, 2, 10, 10);
            HRGN more = CreateRectRgn(20, 2, 50, 40);
            CombineRgn(clip, clip, more, RGN_OR);
            SelectClipRgn(dc, clip);
            DeleteObject(more);
            DeleteObject(clip);
            const BOOL moved =
                arm([&] { return SetWindowPos(window, nullptr, 0, 0, 60, 50, kSizeOnly); });
            const RECT all{0, 0, 60, 50};
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(dc, &all, red);
            DeleteObject(red);
            ReleaseDC(window, dc);
            RECT client{};
            GetClientRect(window, &client);
            // Inside the clip all red or, the DC left without a surface, none; outside
            // never.
            // (A refused resize may leave the window as it was, without the last point.)
            const QSize size = platform::test::WindowSurface(window).size();
            const int reached = size.width() > 49 && size.height() > 39 ? 4 : 3;
            const int inside = red_count(window, {{2, 2}, {9, 9}, {20, 2}, {49, 39}});
            EXPECT_TRUE(inside == 0 || inside == reached) << inside;
            EXPECT_EQ(red_count(window, {{10, 10}, {19, 5}, {50, 40}, {55, 45}}), 0);
            if (moved == FALSE) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                return std::nullopt;
            }
            return std::to_string(client.right) + "x" + std::to_string(client.bottom);
        },
        options);
    EXPECT_GT(counts.runs, 0u);
    DestroyWindow(window);
}

// A frame that cannot be drawn for want of memory for its window DC stays pending and is
// drawn by the next paint.
TEST_F(WindowMemoryTest, FrameRefusedForMemoryIsDrawnByTheNextPaint)
{
    HWND window = make_plain(WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{0, 0, 40, 30});
    ASSERT_NE(window, nullptr);
    UpdateWindow(window);
    const test_support::SweepOptions options{test_support::NewFails::Yes};
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            HDC whole = GetWindowDC(window);
            const RECT all{0, 0, 40, 30};
            HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
            FillRect(whole, &all, red);
            DeleteObject(red);
            ReleaseDC(window, whole);
            SetWindowPos(window, nullptr, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                             SWP_FRAMECHANGED);
            PAINTSTRUCT paint{};
            if (arm([&] { return BeginPaint(window, &paint); }) != nullptr)
                EndPaint(window, &paint);
            // Memory is back: this paint draws what the last one could not.
            if (BeginPaint(window, &paint) != nullptr)
                EndPaint(window, &paint);
            return pixels_at(window, {{0, 0}, {39, 29}});
        },
        options);
    EXPECT_GT(counts.runs, 0u);
    DestroyWindow(window);
}

namespace {

// Paints the client area red through BeginPaint; counts the paints that BeginPaint
// refused. Allocates nothing of its own.
int g_refused_paints = 0;
HBRUSH g_red_brush = nullptr;

LRESULT red_painting_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message != WM_PAINT)
        return DefWindowProcW(window, message, wparam, lparam);
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window, &paint);
    if (dc == nullptr) {
        ++g_refused_paints;
        return 0;
    }
    const RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, g_red_brush);
    EndPaint(window, &paint);
    return 0;
}

// The WM_PAINT messages that the queue offers the window now, dispatched; at most
// `most`, so that paints that keep coming round end the count.
int dispatch_paints(HWND window, int most)
{
    int paints = 0;
    MSG message{};
    while (paints < most && PeekMessageW(&message, window, WM_PAINT, WM_PAINT, PM_REMOVE)) {
        DispatchMessageW(&message);
        ++paints;
    }
    return paints;
}

}

// A paint refused for want of memory keeps the window's damage. The window is not
// offered again at once, so no stream of paint messages comes while memory is short; it
// is offered again a moment later (here the message clock is moved on), and painted
// whole once memory allows.
TEST_F(WindowMemoryTest, DamageOfARefusedPaintIsPaintedWhenMemoryAllows)
{
    // The message clock moves only as the test moves it.
    platform::test::AdvanceClock(0);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = red_painting_procedure;
    window_class.lpszClassName = u"RedPaintedWindow";
    if (RegisterClassExW(&window_class) == 0) {
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    }
    HWND window = CreateWindowExW(0, u"RedPaintedWindow", u"red", WS_POPUP | WS_VISIBLE, 0, 0, 40,
                                  30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    g_red_brush = CreateSolidBrush(RGB(255, 0, 0));
    UpdateWindow(window);
    const RECT part{5, 6, 15, 10};
    int refusals = 0;
    const test_support::SweepOptions options{test_support::NewFails::Yes};
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            fill(window, RECT{0, 0, 40, 30}, RGB(255, 255, 255));
            InvalidateRect(window, &part, FALSE);
            MSG message{};
            EXPECT_TRUE(PeekMessageW(&message, window, WM_PAINT, WM_PAINT, PM_REMOVE));
            g_refused_paints = 0;
            arm([&] { return DispatchMessageW(&message); });
            if (g_refused_paints > 0) {
                ++refusals;
                RECT pending{};
                EXPECT_TRUE(GetUpdateRect(window, &pending, FALSE)) << "the damage went";
                EXPECT_TRUE(pending.left == part.left && pending.top == part.top &&
                            pending.right == part.right && pending.bottom == part.bottom);
                EXPECT_EQ(dispatch_paints(window, 10), 0) << "the paint came round at once";
                EXPECT_EQ(GetQueueStatus(QS_PAINT), 0u);
                platform::test::AdvanceClock(1000);
                EXPECT_EQ(dispatch_paints(window, 10), 1);
            }
            EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
            return pixels_at(window, {{5, 6}, {14, 9}, {15, 9}, {4, 6}, {30, 20}});
        },
        options);
    EXPECT_GT(refusals, 0);
    DestroyWindow(window);
    DeleteObject(g_red_brush);
}

// Calls that need memory refuse with ERROR_NOT_ENOUGH_MEMORY when any one of their
// allocations fails, tried at each in turn; a refused DestroyWindow or CreateWindowExW
// leaves the windows as they were.
TEST_F(WindowMemoryTest, CallsThatNeedMemoryRefuseWithoutIt)
{
    // Each allocation fails once and from there on, new included.
    const test_support::SweepOptions options{test_support::NewFails::Yes};
    const test_support::SweepCounts destroying = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<bool> {
            HWND parent = make_plain(WS_POPUP, RECT{0, 0, 100, 100});
            HWND child = make_plain(WS_CHILD, RECT{0, 0, 10, 10}, parent);
            HWND grandchild = make_plain(WS_CHILD, RECT{0, 0, 5, 5}, child);
            HWND owned = make_plain(WS_POPUP, RECT{0, 0, 10, 10}, parent);
            EXPECT_TRUE(parent && child && grandchild && owned);
            const bool destroyed = arm([&] { return DestroyWindow(parent); }) != FALSE;
            if (!destroyed) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                EXPECT_TRUE(IsWindow(parent) && IsWindow(child) && IsWindow(grandchild));
                EXPECT_TRUE(DestroyWindow(parent));
            }
            // An owned window is destroyed by a call of its own, which may be refused in
            // turn: it then outlives its owner as a window without one.
            if (IsWindow(owned)) {
                EXPECT_EQ(GetWindow(owned, GW_OWNER), nullptr);
                DestroyWindow(owned);
            }
            for (HWND gone : {parent, child, grandchild, owned})
                EXPECT_FALSE(IsWindow(gone));
            if (!destroyed)
                return std::nullopt;
            return true;
        },
        options);
    EXPECT_GT(destroying.failed, 0u);

    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<bool> {
            HWND window = arm([] { return make_plain(WS_POPUP | WS_VISIBLE, RECT{0, 0, 30, 20}); });
            if (window == nullptr) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                return std::nullopt;
            }
            const bool visible = IsWindowVisible(window) != FALSE;
            DestroyWindow(window);
            return visible;
        },
        options);

    // Showing a window by its style invalidates it.
    HWND hidden = make_plain(WS_POPUP, RECT{0, 0, 30, 20});
    ASSERT_NE(hidden, nullptr);
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<LONG_PTR> {
            SetLastError(ERROR_SUCCESS);
            const LONG_PTR previous =
                arm([&] { return SetWindowLongPtrW(hidden, GWL_STYLE, WS_POPUP | WS_VISIBLE); });
            SetWindowLongPtrW(hidden, GWL_STYLE, WS_POPUP);
            if (previous == 0) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
                return std::nullopt;
            }
            EXPECT_EQ(static_cast<DWORD>(previous) & WS_VISIBLE, 0u);
            return previous;
        },
        options);
    DestroyWindow(hidden);
}

}

}

// Osmark's windows: the record that the tags make, the platform classes, closing with
// owned and child windows, limits, lookups and walks, icons, visibility and locking,
// and the mapping of coordinates.

#include "osmark/bitmaps.h"
#include "osmark/errors.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"
#include "osmark/messages.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"
#include "osmark/windows.h"
#include "platform/qt.h"
#include "platform/shell_api.h"
#include "platform/system_metrics.h"
#include "platform/user_desktop.h"
#include "platform/user_icons.h"
#include "platform/user_paint.h"
#include "test_support/child_process.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace windows_tests {

namespace {

using window_test::drain;
using window_test::OpenWindowGuard;
using window_test::pending_of;

// Every test starts and ends with an empty queue, so messages one test leaves cannot reach the
// next.
class Windows : public ::testing::Test {
protected:
    void SetUp() override { drain(); }
    void TearDown() override { drain(); }
};

// The style of the platform class that the window was made from.
uint32_t class_style(const Window* window)
{
    return static_cast<uint32_t>(GetClassLongPtrW(window->win_Handle, GCL_STYLE));
}

TEST_F(Windows, AnEmptyTagListOpensTheDefaultWindowHiddenUntilShown)
{
    // A null tag list gives the defaults: the box at (100, 100), 200 by 200, limits 100 by 20 and
    // -1 by -1.
    OpenWindowGuard window(OpenWindowTagList(nullptr));
    ASSERT_NE(window.get(), nullptr);
    EXPECT_EQ(window->win_Left, 100);
    EXPECT_EQ(window->win_Top, 100);
    EXPECT_EQ(window->win_Width, 200);
    EXPECT_EQ(window->win_Height, 200);
    EXPECT_EQ(window->win_MinWidth, 100);
    EXPECT_EQ(window->win_MinHeight, 20);
    // -1 means no maximum; sizing to 5000 below is accepted.
    EXPECT_EQ(window->win_MaxWidth, -1);
    EXPECT_EQ(window->win_MaxHeight, -1);
    EXPECT_EQ(window->win_Flags, WFLG_SIMPLE_REFRESH);
    EXPECT_EQ(window->win_IDCMPFlags, 0u);
    // A window without a super bitmap draws through its own port, sized to its client area.
    EXPECT_EQ(window->win_RPort, window->win_OwnRPort);
    EXPECT_EQ(window->win_RPort->rp_Width, window->win_ClientWidth);
    // The class chosen follows the refresh kind: simple here, smart below, each with CS_OWNDC.
    EXPECT_EQ(class_style(window.get()), WINDOW_CLASS_STYLE_SIMPLE | CS_OWNDC);
    EXPECT_FALSE(IsWindowVisible(window->win_Handle));
    EXPECT_EQ(GetFirstWindow(), window.get());
    EXPECT_EQ(IsWindowValid(window.get()), 1);

    // Showing answers WFLG_VISIBLE, and WINDOW_ISVISIBLE reads the same state back without
    // changing it.
    EXPECT_EQ(WindowVisibleState(window.get(), WINDOW_SHOW), WFLG_VISIBLE);
    EXPECT_TRUE(IsWindowVisible(window->win_Handle));
    EXPECT_EQ(WindowVisibleState(window.get(), WINDOW_ISVISIBLE), WFLG_VISIBLE);

    OpenWindowGuard smart(OpenWindow(WA_SmartRefresh, 1));
    ASSERT_NE(smart.get(), nullptr);
    // WA_SmartRefresh clears the simple-refresh flag that a window has by default.
    EXPECT_EQ(smart->win_Flags & WFLG_SIMPLE_REFRESH, 0u);
    EXPECT_EQ(class_style(smart.get()), WINDOW_CLASS_STYLE_SMART | CS_OWNDC);
}

TEST_F(Windows, TheTagsSetTheBoxAndTheLimitsKeepToIt)
{
    // The frame that a border adds across both sides. A 1-pixel border gives 302 - 300 = 2, which
    // the inner-width row adds to 300.
    RECT framed{0, 0, 300, 10};
    AdjustWindowRectEx(&framed, WS_BORDER, FALSE, 0);
    const int32_t frame = (framed.right - framed.left) - 300;
    const int32_t desktop = GetSystemMetrics(SM_CXSCREEN);

    struct Expected {
        int32_t left;
        int32_t width;
        int32_t min_width;
        int32_t max_width;
        uint32_t flags;
    };
    struct Row {
        const char* what;
        std::vector<uintptr_t> tags;
        Expected expected;
    };
    // Tags apply in order, and the limits are then fitted to the size. A minimum of 500 over a
    // width of 200 becomes 200. With auto-adjust, a left of desktop - 50 with width 200 is pulled
    // back to desktop - 200. A width of desktop + 10 is cut to the desktop at left 0.
    const Row rows[] = {
        {"an inner width places the client area",
         {WA_InnerWidth, 300, WA_Left, 0},
         {0, 300 + frame, 100, -1, WFLG_SIMPLE_REFRESH}},
        {"a later outer width wins",
         {WA_InnerWidth, 300, WA_Width, 250},
         {100, 250, 100, -1, WFLG_SIMPLE_REFRESH}},
        {"a minimum above the size is the size",
         {WA_MinWidth, 500},
         {100, 200, 200, -1, WFLG_SIMPLE_REFRESH}},
        {"a maximum below the size is the size",
         {WA_MaxWidth, 150},
         {100, 200, 100, 200, WFLG_SIMPLE_REFRESH}},
        {"limits of 0 are the size",
         {WA_MinWidth, 0, WA_MaxWidth, 0},
         {100, 200, 200, 200, WFLG_SIMPLE_REFRESH}},
        {"a title alone gives a drag bar",
         {WA_Title, reinterpret_cast<uintptr_t>("Drawing")},
         {100, 200, 100, -1, WFLG_SIMPLE_REFRESH | WFLG_DRAGBAR}},
        {"kept on the desktop",
         {WA_AutoAdjust, 1, WA_Left, static_cast<uintptr_t>(desktop - 50)},
         {desktop - 200, 200, 100, -1, WFLG_SIMPLE_REFRESH}},
        {"wider than the desktop",
         {WA_AutoAdjust, 1, WA_Width, static_cast<uintptr_t>(desktop + 10)},
         {0, desktop, 100, -1, WFLG_SIMPLE_REFRESH}},
        {"a backdrop opens maximised, hidden all the same",
         {WA_BackDrop, 1},
         {0, desktop, 100, -1, WFLG_SIMPLE_REFRESH | WFLG_BACKDROP}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<TagItem> tags;
        // The row's words are taken as pairs of tag and value; an odd last word would be dropped.
        // TagEnd closes the list.
        for (size_t i = 0; i + 1 < row.tags.size(); i += 2)
            tags.push_back(TagItem{static_cast<Tag>(row.tags[i]), row.tags[i + 1]});
        tags.push_back(TagItem{TagEnd, 0});
        OpenWindowGuard window(OpenWindowTagList(tags.data()));
        ASSERT_NE(window.get(), nullptr);
        EXPECT_EQ(window->win_Left, row.expected.left);
        EXPECT_EQ(window->win_Width, row.expected.width);
        EXPECT_EQ(window->win_MinWidth, row.expected.min_width);
        EXPECT_EQ(window->win_MaxWidth, row.expected.max_width);
        EXPECT_EQ(window->win_Flags, row.expected.flags);
        EXPECT_FALSE(IsWindowVisible(window->win_Handle));
    }

    const char* title = "Drawing";
    OpenWindowGuard titled(OpenWindow(WA_Title, title));
    ASSERT_NE(titled->win_Title, nullptr);
    // The window keeps its own copy of the title, so the caller's string may go away.
    EXPECT_NE(titled->win_Title, title) << "the window's own copy";
    EXPECT_STREQ(titled->win_Title, title);
}

TEST_F(Windows, AWindowThatCannotBeMadeLeavesNothingBehind)
{
    // The icon is allocated before the count is taken, so it is not counted as the windows'.
    BitMap* icon = AllocBitMap(4, 4, nullptr);
    ASSERT_NE(icon, nullptr);
    uint32_t before = 0;
    osmark_testing_allocation_counts(&before, nullptr);
    // Every allocation that opening makes fails in turn, once and from there on: a window
    // opens whole, with its title and the messages it reports, or not at all; closing it
    // leaves nothing behind.
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            // Failures are armed only around the open, so the closing below runs with allocations
            // working.
            Window* window = arm([&] {
                return OpenWindow(WA_Title, "Drawing", WA_SuperBitMap, 1, WA_BigIcon, icon,
                                  WA_TrayIcon, icon, WA_IDCMP, IDCMP_FilesDropped);
            });
            // An open refused under a failure is accepted, as long as it leaves nothing behind.
            if (window == nullptr)
                return std::nullopt;
            // Names what a window made under a failure came with: its title and its reported
            // message classes.
            std::string made = window->win_Title != nullptr ? window->win_Title : "(no title)";
            made += " " + std::to_string(window->win_IDCMPFlags);
            CloseWindow_(window);
            return made;
        });
    // An unknown platform class name makes the open fail.
    EXPECT_EQ(OpenWindow(WA_ClassName, "NoSuchClass"), nullptr);
    uint32_t after = 0;
    osmark_testing_allocation_counts(&after, nullptr);
    // The sweep and the refused open together leave the allocation count where it started.
    EXPECT_EQ(after, before);
    FreeBitMap(icon);
}

TEST_F(Windows, AnOwnerOrParentThatIsNotOpenIsPassedOver)
{
    OpenWindowGuard parent(OpenWindowTagList(nullptr));
    // A window already closed and a record never opened are both given as links below.
    Window* closed = OpenWindowTagList(nullptr);
    CloseWindow_(closed);
    Window bogus{};

    OpenWindowGuard orphan(OpenWindow(WA_Owner, closed, WA_Parent, &bogus));
    ASSERT_NE(orphan.get(), nullptr);
    // Neither link is taken: no owner, no parent, no child flag, and no platform parent.
    EXPECT_EQ(orphan->win_Owner, nullptr);
    EXPECT_EQ(orphan->win_Parent, nullptr);
    EXPECT_EQ(orphan->win_Flags & WFLG_CHILD, 0u);
    EXPECT_EQ(GetParent(orphan->win_Handle), nullptr);

    OpenWindowGuard child(OpenWindow(WA_Parent, parent.get(), WA_Left, 10, WA_Top, 20));
    ASSERT_NE(child.get(), nullptr);
    EXPECT_EQ(child->win_Parent, parent.get());
    EXPECT_NE(child->win_Flags & WFLG_CHILD, 0u);
    EXPECT_EQ(parent->win_FirstChild, child.get());
    EXPECT_EQ(GetParent(child->win_Handle), parent->win_Handle);
    // A child's (10, 20) is kept as given, measured in the parent's client coordinates.
    EXPECT_EQ(child->win_Left, 10) << "a child's box is in its parent's client coordinates";
    EXPECT_EQ(child->win_Top, 20);
}

TEST_F(Windows, ClosingAnOwnerLeavesWhatItOwnsAndItsChildrenStale)
{
    // The owner is held by a plain pointer so it can be closed first. The guards of the windows it
    // leaves stale close those again at the end.
    Window* owner = OpenWindowTagList(nullptr);
    OpenWindowGuard owned(OpenWindow(WA_Owner, owner));
    OpenWindowGuard child(OpenWindow(WA_Parent, owner));
    OpenWindowGuard grandchild(OpenWindow(WA_Parent, child.get()));
    ASSERT_NE(grandchild.get(), nullptr);
    ASSERT_EQ(owned->win_Owner, owner);
    WindowVisibleState(owned.get(), WINDOW_SHOW);
    IDCMPMsg message{};
    message.im_Class = IDCMP_MouseButton;
    message.im_Window = owned.get();
    // A message queued for the owned window, to see whether closing the owner drops it from the
    // queue.
    PutMsg(&message);
    // Kept because the closes below change what the window's record says.
    const HWND owned_handle = owned->win_Handle;

    EXPECT_EQ(CloseWindow_(owner), 1);
    // Owned windows and descendants at every depth go stale: invalid and hidden, with their links
    // cleared, yet still found from their handles.
    for (const Window* stale : {owned.get(), child.get(), grandchild.get()}) {
        EXPECT_EQ(IsWindowValid(stale), 0);
        EXPECT_EQ(FindWindowFromHandle(stale->win_Handle), stale) << "stale, still found";
        EXPECT_EQ(stale->win_Flags & WFLG_VISIBLE, 0u) << "hidden";
        EXPECT_EQ(stale->win_Owner, nullptr);
        EXPECT_EQ(stale->win_Parent, nullptr);
        EXPECT_EQ(stale->win_FirstChild, nullptr);
    }
    EXPECT_TRUE(pending_of(owned.get()).empty()) << "its messages went with it";
    // A stale window is no longer on the list of open windows.
    for (Window* open = GetFirstWindow(); open != nullptr; open = open->win_Next)
        EXPECT_NE(open, owned.get());

    // Closing a stale window frees it; its old handle then finds nothing.
    EXPECT_EQ(CloseWindow_(owned.get()), 1);
    EXPECT_EQ(FindWindowFromHandle(owned_handle), nullptr) << "closed again: freed";
    Window unknown{};
    EXPECT_EQ(CloseWindow_(&unknown), 1) << "a window on neither list is left alone";
    EXPECT_EQ(CloseWindow_(nullptr), 1);
}

TEST_F(Windows, SizesKeepToTheLimitsAndLimitsToTheSize)
{
    OpenWindowGuard window(OpenWindowTagList(nullptr));
    // Limits set behind the window's back apply at the next size, even "the same size".
    window->win_MinWidth = 250;
    window->win_MaxHeight = 150;
    SizeWindow(window.get(), -1, -1);
    EXPECT_EQ(window->win_Width, 250);
    EXPECT_EQ(window->win_Height, 150);
    EXPECT_EQ(window->win_Left, 100) << "sizing does not move";

    window->win_MaxWidth = -1;
    window->win_MaxHeight = -1;
    // 5000 passes with no maximum; a height of 10 rises to the minimum of 20.
    SizeWindow(window.get(), 5000, 10);
    EXPECT_EQ(window->win_Width, 5000) << "-1 is no maximum";
    EXPECT_EQ(window->win_Height, 20) << "raised to the minimum";
    // Moves and sizes at once: a width of -7 counts as 0 and is then raised to the 250 minimum.
    ChangeWindowBox(window.get(), 30, 40, -7, 300);
    EXPECT_EQ(window->win_Left, 30);
    EXPECT_EQ(window->win_Top, 40);
    EXPECT_EQ(window->win_Width, 250) << "a negative width counts as 0, then the minimum";
    EXPECT_EQ(window->win_Height, 300);

    struct Row {
        const char* what;
        int32_t min_width, min_height, max_width, max_height;
        int32_t result;
        int32_t expect_min_width, expect_min_height, expect_max_width, expect_max_height;
    };
    // The window is 250 by 300 with limits 250 x 20 and -1 x -1.
    const Row rows[] = {
        {"a minimum above the width is refused, the rest stored", 500, 30, 400, 0, 0, 250, 30, 400,
         -1},
        {"zeros leave the limits", 0, 0, 0, 0, 1, 250, 30, 400, -1},
        {"a maximum below the height is refused", 0, 0, 0, 299, 0, 250, 30, 400, -1},
        {"limits at the size are stored", 250, 300, 250, 300, 1, 250, 300, 250, 300},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(WindowLimits(window.get(), row.min_width, row.min_height, row.max_width,
                               row.max_height),
                  row.result);
        EXPECT_EQ(window->win_MinWidth, row.expect_min_width);
        EXPECT_EQ(window->win_MinHeight, row.expect_min_height);
        EXPECT_EQ(window->win_MaxWidth, row.expect_max_width);
        EXPECT_EQ(window->win_MaxHeight, row.expect_max_height);
    }
    // A null window answers 1.
    EXPECT_EQ(WindowLimits(nullptr, 1, 1, 1, 1), 1);
}

TEST_F(Windows, ASuperBitMapWindowDrawsIntoItsBackingBitMapFoundByItsPort)
{
    OpenWindowGuard window(OpenWindow(WA_SuperBitMap, 1, WA_InnerWidth, 100, WA_InnerHeight, 60));
    ASSERT_NE(window.get(), nullptr);
    EXPECT_EQ(window->win_Flags & (WFLG_SIMPLE_REFRESH | WFLG_SUPER_BITMAP), WFLG_SUPER_BITMAP);
    ASSERT_NE(window->win_BackingBitMap, nullptr);
    // The backing bitmap is 50 larger than the 100 by 60 client area in each direction.
    EXPECT_EQ(window->win_BackingBitMap->bm_Width, 150) << "room for 50 more";
    EXPECT_EQ(window->win_BackingBitMap->bm_Height, 110);
    // The window draws through a port over its backing bitmap, not through its own port, and the
    // lookup finds the window only from that current port.
    EXPECT_NE(window->win_RPort, window->win_OwnRPort);
    EXPECT_EQ(GetWindowFromRastPort(window->win_RPort), window.get());
    EXPECT_EQ(GetWindowFromRastPort(window->win_OwnRPort), nullptr) << "not the current port";
    EXPECT_EQ(GetWindowFromRastPort(nullptr), nullptr);

    const BitMap* before = window->win_BackingBitMap;
    // Sizing that still fits the spare room keeps the same backing bitmap.
    SizeWindow(window.get(), 140, -1);
    EXPECT_EQ(window->win_BackingBitMap, before) << "within the spare room";
    // Set by hand, so the check below can show that a new bitmap clears it.
    window->win_Flags2 |= WFLG2_BACKINGVALID;
    // 300 by 200 goes past the room, so a new bitmap is made: client width + 50 again, with the
    // picture marked as needing to be drawn anew.
    SizeWindow(window.get(), 300, 200);
    ASSERT_NE(window->win_BackingBitMap, nullptr);
    EXPECT_EQ(window->win_BackingBitMap->bm_Width, window->win_ClientWidth + 50);
    EXPECT_EQ(window->win_Flags2 & WFLG2_BACKINGVALID, 0u) << "a new picture is to be drawn";
    EXPECT_EQ(GetWindowFromRastPort(window->win_RPort), window.get());
}

TEST_F(Windows, PointsFindTheWindowOrTheChildThatTheFlagsKeep)
{
    OpenWindowGuard window(OpenWindow(WA_Left, 300, WA_Top, 300));
    // The child covers its parent's client area from (10, 10) to (60, 60).
    OpenWindowGuard child(
        OpenWindow(WA_Parent, window.get(), WA_Left, 10, WA_Top, 10, WA_Width, 50, WA_Height, 50));
    WindowVisibleState(window.get(), WINDOW_SHOW);
    WindowVisibleState(child.get(), WINDOW_SHOW);
    // Screen (320, 320) is inside the child, since the parent's client area starts at screen (300,
    // 300) plus the frame.
    POINT inside_child{320, 320};
    EXPECT_EQ(GetWindowFromPoint(&inside_child, 0), child.get());
    EXPECT_EQ(GetWindowFromPoint(&inside_child, WINDOWPOINT_SELF), child.get())
        << "the platform's window there is the child";
    // Client (20, 20) of the parent falls in the child's box of 10 to 60.
    POINT client{20, 20};
    EXPECT_EQ(GetChildWindowFromPoint(window.get(), &client, 0), child.get());
    // WINDOWPOINT_SELF answers the window given, even over a child.
    EXPECT_EQ(GetChildWindowFromPoint(window.get(), &client, WINDOWPOINT_SELF), window.get());
    LockWindow(child.get());
    // WINDOWPOINT_SKIPLOCKED passes over the locked child, leaving the parent.
    EXPECT_EQ(GetChildWindowFromPoint(window.get(), &client, WINDOWPOINT_SKIPLOCKED), window.get());
    WindowVisibleState(child.get(), WINDOW_HIDE);
    // WINDOWPOINT_SKIPINVISIBLE passes over the hidden child.
    EXPECT_EQ(GetChildWindowFromPoint(window.get(), &client, WINDOWPOINT_SKIPINVISIBLE),
              window.get());
    EXPECT_EQ(GetChildWindowFromPoint(nullptr, &client, 0), nullptr);
    POINT nowhere{-5000, -5000};
    EXPECT_EQ(GetWindowFromPoint(&nowhere, 0), nullptr);
}

// Walk callback that records each window it is handed and answers 0, so the walk goes on.
int32_t collect(Window* window, void* data)
{
    static_cast<std::vector<Window*>*>(data)->push_back(window);
    return 0;
}

TEST_F(Windows, WalksTakeOwnedWindowsThenEachChildBeforeItsDescendants)
{
    // top owns owned and has the children first and second; first has grandchild. second is shown
    // and grandchild locked, to test the walk flags.
    OpenWindowGuard top(OpenWindowTagList(nullptr));
    OpenWindowGuard owned(OpenWindow(WA_Owner, top.get()));
    OpenWindowGuard first(OpenWindow(WA_Parent, top.get()));
    OpenWindowGuard second(OpenWindow(WA_Parent, top.get()));
    OpenWindowGuard grandchild(OpenWindow(WA_Parent, first.get()));
    WindowVisibleState(second.get(), WINDOW_SHOW);
    LockWindow(grandchild.get());

    struct Row {
        const char* what;
        uint32_t flags;
        std::vector<Window*> expected;
    };
    // Children are kept newest first.
    const Row rows[] = {
        {"all", 0, {owned.get(), second.get(), first.get(), grandchild.get()}},
        {"no owned windows", WALKWINDOWS_NOOWNED, {second.get(), first.get(), grandchild.get()}},
        {"no children", WALKWINDOWS_NOCHILDREN, {owned.get()}},
        {"not locked", WALKWINDOWS_UNLOCKED, {owned.get(), second.get(), first.get()}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<Window*> walked;
        EXPECT_EQ(WalkWindows(top.get(), row.flags, collect, &walked), 0);
        EXPECT_EQ(walked, row.expected);
    }

    // The first non-zero answer ends the walk; a window closed by an earlier call is
    // skipped.
    struct Closer {
        Window* victim;
        std::vector<Window*> seen;
    } closer{first.get(), {}};
    // The first call closes first, which also leaves grandchild stale. Both are then skipped, and
    // the walk sees only second.
    const auto close_then_stop = [](Window* window, void* data) -> int32_t {
        auto& state = *static_cast<Closer*>(data);
        state.seen.push_back(window);
        if (state.seen.size() == 1)
            CloseWindow_(state.victim);
        return window == state.victim ? 99 : 0;
    };
    // No callback answered non-zero, so the walk answers 0.
    EXPECT_EQ(WalkWindows(top.get(), WALKWINDOWS_NOOWNED, close_then_stop, &closer), 0);
    EXPECT_EQ(closer.seen, (std::vector<Window*>{second.get()}));

    std::vector<Window*> top_level;
    // A null start walks the top-level windows; an owned window is not among them.
    EXPECT_EQ(WalkWindows(nullptr, 0, collect, &top_level), 0);
    EXPECT_NE(std::find(top_level.begin(), top_level.end(), top.get()), top_level.end());
    EXPECT_EQ(std::find(top_level.begin(), top_level.end(), owned.get()), top_level.end());
    // first was closed above, so a walk from it answers -1.
    EXPECT_EQ(WalkWindows(first.get(), 0, collect, &top_level), -1) << "a closed window";
}

TEST_F(Windows, VisibilityLockingAndMouseReports)
{
    OpenWindowGuard window(OpenWindow(WA_IDCMP, IDCMP_MouseButton | IDCMP_CloseRequest));
    struct Row {
        const char* what;
        uint32_t command;
        uint32_t result;
        BOOL iconic;
    };
    // The rows run in order on one window. The unknown command 77 comes after hiding and answers
    // 0.
    const Row rows[] = {
        {"shown", WINDOW_SHOW, WFLG_VISIBLE, FALSE},
        {"minimised", WINDOW_MINIMISE, WFLG_VISIBLE, TRUE},
        {"restored", WINDOW_RESTORE, WFLG_VISIBLE, FALSE},
        {"hidden", WINDOW_HIDE, 0, FALSE},
        {"asked", 77, 0, FALSE},
        {"shown without activation", WINDOW_SHOW | WINDOW_NOACTIVATE, WFLG_VISIBLE, FALSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(WindowVisibleState(window.get(), row.command), row.result);
        EXPECT_EQ(IsIconic(window->win_Handle), row.iconic);
    }
    EXPECT_EQ(IconifyWindow(window.get(), 1), 1);
    ZipWindow(window.get());
    EXPECT_EQ(IconifyWindow(window.get(), 0), 0);

    // Locking answers the classes the window reported and leaves only IDCMP_Refresh, with the
    // platform window disabled.
    const uint32_t classes = LockWindow(window.get());
    EXPECT_EQ(classes, IDCMP_MouseButton | IDCMP_CloseRequest);
    EXPECT_EQ(window->win_IDCMPFlags, IDCMP_Refresh);
    EXPECT_FALSE(IsWindowEnabled(window->win_Handle));
    // A second lock answers 0, so the classes saved by the first are not overwritten by
    // IDCMP_Refresh.
    EXPECT_EQ(LockWindow(window.get()), 0u) << "locked already";
    // Unlocking with 0 classes leaves the window locked; giving back the saved classes unlocks it.
    UnlockWindow(window.get(), 0);
    EXPECT_NE(window->win_Flags & WFLG_LOCKED, 0u) << "0 does not unlock";
    UnlockWindow(window.get(), classes);
    EXPECT_EQ(window->win_IDCMPFlags, classes);
    EXPECT_TRUE(IsWindowEnabled(window->win_Handle));

    // Switching mouse reports on answers the window itself.
    EXPECT_EQ(ReportMouse(window.get(), 1), window.get());
    EXPECT_NE(window->win_Flags & WFLG_REPORTMOUSE, 0u);
    ReportMouse(window.get(), 0);
    EXPECT_EQ(window->win_Flags & WFLG_REPORTMOUSE, 0u);
}

// A 4 by 4 picture on a ground of its bottom-left pixel's colour.
BitMap* picture()
{
    // Pixel 5, row 1 column 1, differs from the ground that fills the rest.
    std::vector<Colour> pixels(16, 0x00FF00);
    pixels[5] = 0x0000FF;
    return AllocBitMap(4, 4, pixels.data());
}

std::vector<DWORD> pixels_of(HICON icon)
{
    int width = 0;
    int height = 0;
    if (!platform_icon_pixels_for_testing(icon, &width, &height, nullptr))
        return {};
    std::vector<DWORD> pixels(static_cast<size_t>(width * height));
    platform_icon_pixels_for_testing(icon, nullptr, nullptr, pixels.data());
    return pixels;
}

TEST_F(Windows, TitleBitMapsBecomeIconsThatTheWindowFrees)
{
    OpenWindowGuard window(OpenWindow(WA_Title, "Tray"));
    BitMap* bitmap = picture();
    ASSERT_NE(bitmap, nullptr);
    // The same bitmap serves as big and small icon, and the window marks both icons as its own.
    SetWindowTitleBitMap(window.get(), bitmap, bitmap, nullptr);
    EXPECT_EQ(window->win_Flags2 & (WFLG2_OWNBIGICON | WFLG2_OWNSMALLICON),
              WFLG2_OWNBIGICON | WFLG2_OWNSMALLICON);
    const auto big =
        reinterpret_cast<HICON>(SendMessageW(window->win_Handle, WM_GETICON, ICON_BIG, 0));
    const std::vector<DWORD> pixels = pixels_of(big);
    ASSERT_EQ(pixels.size(), 16u);
    // Pixel 0 matches the ground colour, taken from the bottom-left pixel, so it becomes
    // see-through. Pixel 5 gets full alpha.
    EXPECT_EQ(pixels[0], 0x00000000u) << "the ground is see-through";
    EXPECT_EQ(pixels[5], 0xFFFF0000u) << "the picture is opaque";

    // The third bitmap puts the window in the tray, with the window's title as the tip.
    SetWindowTitleBitMap(window.get(), nullptr, nullptr, bitmap);
    EXPECT_NE(window->win_Flags & WFLG_TRAYICON, 0u);
    EXPECT_NE(window->win_Flags2 & WFLG2_TRAYICON, 0u);
    UINT callback = 0;
    WCHAR tip[128] = {};
    ASSERT_TRUE(platform_tray_icon_for_testing(window->win_Handle, 1, &callback, nullptr, tip));
    EXPECT_EQ(callback, 0x401u);
    EXPECT_EQ(std::u16string(tip), u"Tray");
    // Renaming the window changes the tray tip as well.
    SetWindowTitle(window.get(), "Renamed");
    platform_tray_icon_for_testing(window->win_Handle, 1, nullptr, nullptr, tip);
    EXPECT_EQ(std::u16string(tip), u"Renamed");

    // A bitmap without pixels makes no icon: the icon goes.
    BitMap empty{};
    // The empty bitmap has no pixels, so no icon is made: the big icon and the tray icon both go.
    SetWindowTitleBitMap(window.get(), &empty, nullptr, TITLE_BITMAP_REMOVE);
    EXPECT_EQ(window->win_Flags2 & (WFLG2_OWNBIGICON | WFLG2_TRAYICON), 0u);
    EXPECT_EQ(window->win_Flags & WFLG_TRAYICON, 0u);
    EXPECT_EQ(SendMessageW(window->win_Handle, WM_GETICON, ICON_BIG, 0), 0);
    // The handle fetched earlier no longer gives pixels: the library destroyed its own icon.
    EXPECT_TRUE(pixels_of(big).empty()) << "the library's icon was destroyed";
    EXPECT_FALSE(platform_tray_icon_for_testing(window->win_Handle, 1, nullptr, nullptr, nullptr));

    // The small icon is fetched now, while it still stands, to check after closing.
    const auto small =
        reinterpret_cast<HICON>(SendMessageW(window->win_Handle, WM_GETICON, ICON_SMALL, 0));
    SetWindowTitleBitMap(window.get(), nullptr, nullptr, bitmap);
    // Closing frees the icons the library made. The guard's close at the end finds the window
    // already closed.
    CloseWindow_(window.get());
    EXPECT_TRUE(pixels_of(small).empty()) << "closing frees the icons the library made";
    FreeBitMap(bitmap);
}

TEST_F(Windows, ChildrenAreLaidOverTheClientAreaWithTheirBordersOutside)
{
    OpenWindowGuard window(OpenWindow(WA_InnerWidth, 300, WA_InnerHeight, 200));
    OpenWindowGuard child(OpenWindow(WA_Parent, window.get(), WA_SizeGadget, 1));
    ASSERT_NE(child.get(), nullptr);
    const int32_t border = child->win_BorderLeft;
    ASSERT_GT(border, 0);
    // The child is laid over the whole client area with its border outside: left and top at
    // -border, and the client area exactly 300 by 200.
    ResizeClientToWindow(window.get(), child.get());
    EXPECT_EQ(child->win_Left, -border);
    EXPECT_EQ(child->win_Top, -border);
    EXPECT_EQ(child->win_ClientWidth, 300);
    EXPECT_EQ(child->win_ClientHeight, 200);

    // The window takes the client size of another child, which is then laid over it.
    OpenWindowGuard content(OpenWindow(WA_Parent, window.get(), WA_Left, 30, WA_Top, 30,
                                       WA_InnerWidth, 120, WA_InnerHeight, 90));
    // The window takes content's 120 by 90 client size, and content is then laid over it the same
    // way.
    ResizeWindowToClient(window.get(), content.get());
    EXPECT_EQ(window->win_ClientWidth, 120);
    EXPECT_EQ(window->win_ClientHeight, 90);
    EXPECT_EQ(content->win_Left, -content->win_BorderLeft);
    EXPECT_EQ(content->win_ClientWidth, 120);
    EXPECT_EQ(content->win_ClientHeight, 90);

    OpenWindowGuard other(OpenWindowTagList(nullptr));
    // Moving child to another parent leaves content alone on the first parent's list, and
    // reparents the platform window too.
    SetChildParent(child.get(), other.get());
    EXPECT_EQ(window->win_FirstChild, content.get()) << "the other child stays";
    EXPECT_EQ(content->win_NextSibling, nullptr);
    EXPECT_EQ(other->win_FirstChild, child.get());
    EXPECT_EQ(GetParent(child->win_Handle), other->win_Handle);
    // A null parent detaches the child from every parent.
    SetChildParent(child.get(), nullptr);
    EXPECT_EQ(other->win_FirstChild, nullptr);
    EXPECT_EQ(child->win_Parent, nullptr);
}

TEST_F(Windows, CoordinatesMapBetweenWindowsAndTheScreen)
{
    OpenWindowGuard window(OpenWindow(WA_Left, 40, WA_Top, 50));
    POINT points[2] = {{0, 0}, {5, 6}};
    // A null target means the screen: client (0, 0) becomes 40 + the left border.
    TranslateWindowPoints(window.get(), nullptr, points, 2);
    EXPECT_EQ(points[0].x, 40 + window->win_BorderLeft);
    EXPECT_EQ(points[1].y, 56 + window->win_BorderTop);
    // With both windows null, the points are left as they are.
    TranslateWindowPoints(nullptr, nullptr, points, 2);
    EXPECT_EQ(points[1].y, 56 + window->win_BorderTop) << "both NULL: nothing";

    RECT bounds{};
    GetWindowBounds(window.get(), &bounds);
    EXPECT_EQ(bounds.left, 40);
    EXPECT_EQ(bounds.right, 40 + window->win_Width);
    // Inner bounds are client coordinates, starting at 0.
    GetWindowInnerBounds(window.get(), &bounds);
    EXPECT_EQ(bounds.left, 0);
    EXPECT_EQ(bounds.right, window->win_ClientWidth);
    // A null window gives the desktop's box.
    GetWindowBounds(nullptr, &bounds);
    EXPECT_EQ(bounds.right, GetSystemMetrics(SM_CXSCREEN)) << "the desktop";

    struct Row {
        const char* what;
        uint32_t flags;
        int32_t frame; // on each side
    };
    const Row rows[] = {
        {"top-level: the window manager frames it", 0, 0},
        {"a child with a border", WFLG_CHILD, 1},
        {"a child with a size gadget", WFLG_CHILD | WFLG_SIZEGADGET, GetSystemMetrics(SM_CXFRAME)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int32_t left = 10;
        int32_t top = 0;
        int32_t width = 100;
        int32_t height = 40;
        // A frame of f on each side gives left 10 - f and size + 2f. The top would be 0 - f but
        // stays at 0; with f = 1 that is left 9, width 102, height 42.
        AdjustWindowCoords(row.flags, &left, &top, &width, &height, 0);
        EXPECT_EQ(left, 10 - row.frame);
        EXPECT_EQ(top, 0) << "not below 0";
        EXPECT_EQ(width, 100 + 2 * row.frame);
        EXPECT_EQ(height, 40 + 2 * row.frame);
    }
}

TEST_F(Windows, CallsGivenNoWindowDoNothing)
{
    SetIoErr(0);
    // MoveWindow_ on no window sets IoErrRequiredArgMissing; the other calls only need to return
    // without acting.
    MoveWindow_(nullptr, 1, 2);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    SizeWindow(nullptr, 1, 2);
    ChangeWindowBox(nullptr, 1, 2, 3, 4);
    WindowToFront(nullptr, 1);
    WindowToBack(nullptr);
    ActivateWindow(nullptr);
    SetWindowTitle(nullptr, "x");
    SetWindowTitleBitMap(nullptr, TITLE_BITMAP_REMOVE, nullptr, nullptr);
    RefreshWindowArea(nullptr, nullptr, 1);
    EXPECT_EQ(WindowVisibleState(nullptr, WINDOW_SHOW), 0u);
    EXPECT_EQ(LockWindow(nullptr), 0u);
    EXPECT_EQ(ReportMouse(nullptr, 1), nullptr);
    EXPECT_EQ(IconifyWindow(nullptr, 1), 0);
    EXPECT_EQ(IsWindowValid(nullptr), 0);
    EXPECT_EQ(FindWindowFromHandle(nullptr), nullptr);
    RECT rect{1, 2, 3, 4};
    GetWindowBounds(nullptr, nullptr);
    TranslateWindowPoints(nullptr, nullptr, nullptr, 5);
    EXPECT_EQ(rect.left, 1);
}

TEST_F(Windows, RefreshingAllWindowsRepaintsEachAndIsCounted)
{
    // Static so that the captureless lambda can be converted to a plain refresh function and still
    // count.
    static int refreshed = 0;
    refreshed = 0;
    const auto count = [](Window*) { ++refreshed; };
    OpenWindowGuard first(OpenWindow(WA_RefreshFunc, static_cast<WindowRefreshFunc>(count)));
    OpenWindowGuard second(OpenWindow(WA_RefreshFunc, static_cast<WindowRefreshFunc>(count)));
    WindowVisibleState(first.get(), WINDOW_SHOW);
    WindowVisibleState(second.get(), WINDOW_SHOW);
    // Handles the paints that showing caused, so the count starts from 0.
    ProcessMsgs();
    refreshed = 0;
    OsmarkGuiCounters before{};
    osmark_testing_gui_counters(&before);
    // The refresh asks for repaints that happen as messages are processed. Each of the two windows
    // paints once, and the library's counter rises by 1.
    EXPECT_EQ(RefreshAllWindows(), 0);
    ProcessMsgs();
    OsmarkGuiCounters after{};
    osmark_testing_gui_counters(&after);
    EXPECT_EQ(after.refresh_all_windows, before.refresh_all_windows + 1);
    EXPECT_EQ(refreshed, 2);

    const RECT part{0, 0, 10, 10};
    // With 1 the area is repainted at once, without processing messages, and the damage box
    // records its right edge of 10.
    RefreshWindowArea(first.get(), &part, 1);
    EXPECT_EQ(refreshed, 3) << "now: at once";
    EXPECT_EQ(first->win_DamageRight, 10);
}

TEST(WindowsAtUnload, OpenAndStaleWindowsAreReportedAndFreed)
{
    // Runs the probe in a child process, so the library's unload and exit run for real.
    const test_support::ChildResult child =
        test_support::run_child(test_support::program_beside_test("osmark_probe"), {"windows"});
    ASSERT_TRUE(WIFEXITED(child.status));
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << child.err;
    EXPECT_NE(child.err.find("Information: There are still allocated windows"), std::string::npos)
        << child.err;
    EXPECT_NE(child.err.find("Information: There are still stale windows"), std::string::npos);
    // Open and stale windows are both reported at unload, and the allocation count reaches 0.
    EXPECT_NE(child.err.find("ALLOCATIONS: 0,"), std::string::npos) << "every window freed";
}

// The library's clean-up runs at exit after the platform took the main thread's queue down:
// what it asks of the platform then (here an exit procedure of the program's, on the
// library's list) finds no queue of the thread, and reads nothing freed (the sanitizers
// report a read of freed memory).
TEST(WindowsAtUnload, WhatTheCleanUpAsksOfThePlatformAfterItsQueueWentFindsNoQueue)
{
    const test_support::ChildResult child = test_support::run_child(
        test_support::program_beside_test("osmark_probe"), {"queue_at_exit"});
    ASSERT_TRUE(WIFEXITED(child.status)) << child.err;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << child.err;
    EXPECT_EQ(child.err.find("ERROR: AddressSanitizer"), std::string::npos) << child.err;
    // Every platform call made after the queue went finds no queue and answers 0.
    EXPECT_EQ(child.out, "capture 0 focus 0 active 0 key 0 peek 0 post 0\n");
}

// A window asked for by the program's own exit handler, after the platform took the
// thread's queue down, is refused, and nothing of its making is left behind to be handled
// later (the creation message pointed into the frame of the call that made the window).
TEST(WindowsAtUnload, AWindowAskedForAfterTheQueueWentIsRefusedLeavingNothingBehind)
{
    const test_support::ChildResult child = test_support::run_child(
        test_support::program_beside_test("osmark_probe"), {"open_at_exit"});
    ASSERT_TRUE(WIFEXITED(child.status)) << child.err;
    EXPECT_EQ(WEXITSTATUS(child.status), 0) << child.err;
    EXPECT_EQ(child.err.find("ERROR: AddressSanitizer"), std::string::npos) << child.err;
    EXPECT_EQ(child.err.find("runtime error"), std::string::npos) << child.err;
    // The open asked for after the queue went answers no window.
    EXPECT_EQ(child.out, "opened 0\n");
}

// A program's exit handler that waits for a message after the platform took the thread's
// queue down, with a window of the library still open: nothing can come any more, and each
// wait ends at once, saying so as it can. A wait that went on would go on for ever; the
// child's watchdog ends it by its signal past the hang bound.
TEST(WindowsAtUnload, AWaitForAMessageAfterTheQueueWentEndsAtOnce)
{
    struct Row {
        const char* wait;
        const char* answer;
    };
    const Row rows[] = {
        {"WaitMsg", "answered 0\n"},
        {"WaitMsg with a hook", "answered 0\n"},
        {"GetMsg", "class 0 window 0\n"},
        {"GetMsg of the thread", "class 0 window 0\n"},
        // No post is taken, and the wait answers as for a quit.
        {"GetMessageW", "post 0 get 0 quit 1\n"},
        // Nor a timer: the queue would hold it for ever.
        {"GetMessageW after a timer", "timer 0 get 0\n"},
        // Nor the characters of a key.
        {"GetMessageW after a key translated", "translated 0 get 0\n"},
        {"WaitMessage", "answered 0\n"},
        {"MsgWaitForMultipleObjects", "failed 1\n"},
        {"EasyRequest", "ended\n"},
    };
    // One child per kind of wait. A child that ends by the watchdog's signal does not exit
    // normally and fails the first assertion.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wait);
        const test_support::ChildResult child = test_support::run_child(
            test_support::program_beside_test("osmark_probe"), {"wait_at_exit", row.wait});
        ASSERT_TRUE(WIFEXITED(child.status)) << "the wait went on till the watchdog\n" << child.err;
        EXPECT_EQ(WEXITSTATUS(child.status), 0) << child.err;
        EXPECT_EQ(child.err.find("ERROR: "), std::string::npos) << child.err;
        EXPECT_EQ(child.out, row.answer);
    }
}

// Threads of the program's own that keep putting messages on the queue while its main
// thread exits: the library's clean-ups run meanwhile, and the queue's lists stay whole
// (the library lock was deleted at unload, after which two threads took records off the
// same list at once: the sanitizers reported a null node, in most runs). A few runs, as
// the threads meet the exit at another point each time.
TEST(WindowsAtUnload, ThreadsThatPostMessagesWhileTheProgramExitsLeaveTheQueueWhole)
{
    // Six runs, since the posting threads meet the exit at a different point in each.
    for (int run = 0; run < 6; ++run) {
        SCOPED_TRACE(run);
        const test_support::ChildResult child = test_support::run_child(
            test_support::program_beside_test("osmark_probe"), {"post_while_exiting"});
        ASSERT_TRUE(WIFEXITED(child.status)) << child.err;
        EXPECT_EQ(WEXITSTATUS(child.status), 0) << child.err;
        EXPECT_EQ(child.err.find("runtime error"), std::string::npos) << child.err;
        EXPECT_EQ(child.err.find("ERROR: "), std::string::npos) << child.err;
    }
}

// A window that a button pressed on is left open until the program ends: the library
// closes it at unload, after the platform took down the thread's windows and queue, and
// nothing of the platform's is touched then (the sanitizers report a read of freed memory).
TEST(WindowsAtUnload, AWindowClickedOrHeldIsClosedWithoutTouchingWhatThePlatformTookDown)
{
    // Released, held, and right or middle presses, each in its own child.
    for (const char* how : {"released", "held", "right", "middle"}) {
        SCOPED_TRACE(how);
        const test_support::ChildResult child = test_support::run_child(
            test_support::program_beside_test("osmark_probe"), {"clicked", how});
        ASSERT_TRUE(WIFEXITED(child.status)) << child.err;
        EXPECT_EQ(WEXITSTATUS(child.status), 0) << child.err;
        EXPECT_EQ(child.err.find("ERROR: AddressSanitizer"), std::string::npos) << child.err;
    }
}

}

}

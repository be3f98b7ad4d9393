// Mouse and keyboard input of the list-view control: clicks and their selection rules,
// gestures, check boxes, keys, the wheel and the context menu, all from messages sent
// to the control's window.

#include "framework/forms.h"
#include "framework/menus.h"
#include "listview/control/listview.h"
#include "listview/input/drag_managers.h"
#include "listview/input/hints.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/selection.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/check_hot_track.h"
#include "listview/painting/item_view.h"
#include "listview/painting/paint_info.h"
#include "platform/drag_and_accessibility.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"

#include "listview_check_strip_view.h"

#include <gtest/gtest.h>

#include <vector>

namespace listview_input_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// The icon reaches down to the caption strip.
using CheckStripView = vistrel::listview::test::CheckStripView<0>;

// A window of 300 by 200 pixels without border, one group of items, several
// selectable at once.
class InputTest : public ::testing::Test {
protected:
    // Each test gets a fresh control with no parent, owned here and released when the fixture goes
    // away.
    TOwned<TLqListview> lv{new TLqListview(nullptr)};
    // Only the context-menu fixture's handlers fill this, one entry per event, so a test can
    // compare both which events fired and in what order.
    std::vector<QString> heard;

    void SetUp() override
    {
        platform::test::AdvanceClock(0);
        // With no border the client area matches the 300 by 200 bounds, so the fixed window points
        // used below, such as (10, 190) or (20, 190), stay inside the client.
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 300, 200);
        // The window handle must exist before any test sends it messages through SendMessageW.
        lv->HandleNeeded();
        // Ctrl and Shift clicks only build multi-item selections with this on; the single-select
        // test turns it off again.
        lv->Selection()->SetMultiSelect(true);
    }
    void TearDown() override
    {
        // Tests press Ctrl or Shift through the test platform's key state. An ASSERT that fails
        // midway returns before the test's own release, but TearDown still runs, so the next test
        // never starts with a modifier held down.
        platform::test::SetKeyState(VK_CONTROL, false);
        platform::test::SetKeyState(VK_SHIFT, false);
    }
    // Each call appends one more group, so calling it twice gives two groups in order. Captions
    // are "item 0", "item 1" and so on, which keeps item indices easy to read in failures.
    TLqGroup* group_with(int items)
    {
        TLqGroup* group = lv->Groups()->Add(nullptr);
        for (int i = 0; i < items; ++i)
            group->Items()->Add(nullptr)->SetCaption(QStringLiteral("item %1").arg(i));
        return group;
    }
    // The middle of the item's click-select area in window coordinates.
    TPoint centre(TLqItem* item) const
    {
        // The item's rectangles come back in view coordinates and must be mapped to window
        // coordinates, because the tests send them as mouse message positions.
        TLqRectArrayObject rects;
        item->ItemRectArray(nullptr, lv->Canvas(), rects);
        const TRect area =
            lv->Scrollbars()->MapViewRectToWindowRect(rects.ClickSelectBoundsRect, true);
        // Integer halves round down. For example, an area from Left 10 to Right 21 gives X = 15,
        // which still lies inside the area.
        return TPoint{(area.Left + area.Right) / 2, (area.Top + area.Bottom) / 2};
    }
    // A window point in the group's top margin on which the group's hit test gives the
    // flag, or (-1, -1).
    TPoint find_in_top_margin(TLqGroup* group, TLqGroupHitTestInfo flag) const
    {
        const TRect margin =
            lv->Scrollbars()->MapViewRectToWindowRect(group->BoundsRectTopMargin(), true);
        // The scan runs row by row, left to right, so the first hit returned is the top-most, then
        // left-most, matching pixel. Each window point is turned back into a view point before the
        // hit test. The cost grows with the margin's area.
        for (int y = margin.Top; y < margin.Bottom; ++y)
            for (int x = margin.Left; x < margin.Right; ++x) {
                TLqGroupHitTestInfoSet hit;
                const TPoint at{x, y};
                if (lv->GroupHitTest(lv->ViewPoint(at), hit) == group && hit.Contains(flag))
                    return at;
            }
        // Callers assert that X is at least 0, so a margin without the wanted part fails the test
        // instead of clicking at (-1, -1).
        return TPoint{-1, -1};
    }
    LRESULT send(UINT msg, WPARAM wparam, TPoint at)
    {
        // MAKELPARAM puts X in the low word and Y in the high word, as mouse messages expect
        // client coordinates.
        return SendMessageW(lv->Handle(), msg, wparam, MAKELPARAM(at.X, at.Y));
    }
    void click(TPoint at, WPARAM keys = 0)
    {
        // The press carries MK_LBUTTON plus any modifiers. The release carries only the modifiers,
        // because the button is already up when that message arrives.
        send(WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
        send(WM_LBUTTONUP, keys, at);
    }
    // An lParam of 1 is a repeat count of one with all other key flags clear.
    void key(WORD code) { SendMessageW(lv->Handle(), WM_KEYDOWN, code, 1); }
    void wheel(int notches, WPARAM keys = 0)
    {
        // WM_MOUSEWHEEL carries its position in screen coordinates, so the client point (10, 10)
        // is converted first.
        const TPoint screen = lv->ClientToScreen(TPoint{10, 10});
        // One notch is 120 units. The delta is cast to int16_t and then to WORD so that a negative
        // value survives in the high word. For example, -1 notch gives -120, which is 0xFF88. The
        // modifier keys go in the low word.
        SendMessageW(lv->Handle(), WM_MOUSEWHEEL,
                     MAKEWPARAM(keys, static_cast<WORD>(static_cast<int16_t>(notches * 120))),
                     MAKELPARAM(screen.X, screen.Y));
    }
    std::vector<TLqItem*> selected() const
    {
        // The list is built in the control's item index order, so expected vectors must list items
        // in that order too.
        std::vector<TLqItem*> items;
        for (int i = 0; i < lv->Items()->Count(); ++i)
            if (lv->Items()->Items(i)->Selected())
                items.push_back(lv->Items()->Items(i));
        return items;
    }
};

// ---- Clicks ------------------------------------------------------------------------------------

TEST_F(InputTest, AClickOnEmptySpaceClearsTheSelectionOnRelease)
{
    TLqGroup* group = group_with(3);
    group->Item(0)->SetSelected(true);
    group->Item(2)->SetSelected(true);
    // This point lies below the three items. The assertion that no item is under it guards against
    // a layout that reaches this far down.
    const TPoint empty{10, 190};
    ASSERT_EQ(lv->Groups()->ItemByPoint(lv->ViewPoint(empty)), nullptr);

    send(WM_LBUTTONDOWN, MK_LBUTTON, empty);
    // On a press over empty space the selection is still intact; only the release clears it, and
    // the release also drops the left-button-down state.
    EXPECT_EQ(lv->Selection()->Count(), 2) << "the press leaves the selection";
    send(WM_LBUTTONUP, 0, empty);
    EXPECT_EQ(lv->Selection()->Count(), 0);
    EXPECT_FALSE(lv->States().Contains(ebcsLButtonDown));
}

TEST_F(InputTest, APlainClickSelectsFocusesAndAnchorsTheItemAlone)
{
    TLqGroup* group = group_with(3);
    group->Item(0)->SetSelected(true);
    int clicks = 0;
    // The handler counts only clicks that report item 1, so a click reported for another item
    // would leave the count at 0.
    lv->OnItemClick = [&](TCustomLqListview*, TLqItem* item, TLqCommonKeyStates,
                          TLqItemHitTestInfoSet) { clicks += item == group->Item(1); };

    click(centre(group->Item(1)));
    EXPECT_EQ(selected(), std::vector<TLqItem*>{group->Item(1)});
    EXPECT_EQ(lv->Selection()->FocusedItem(), group->Item(1));
    EXPECT_EQ(lv->Selection()->AnchorItem(), group->Item(1));
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, CtrlClickOnASelectedItemUnselectsItOnReleaseAndFocusesIt)
{
    TLqGroup* group = group_with(3);
    // A plain click makes item 0 focused, anchored and selected. Item 1 is then selected directly,
    // without moving the focus, so the Ctrl click below starts from two selected items.
    click(centre(group->Item(0)));
    group->Item(1)->SetSelected(true);
    ASSERT_EQ(lv->Selection()->FocusedItem(), group->Item(0));

    // Holding Ctrl and pressing on an item that is already selected changes nothing yet. The
    // toggle waits for the release, and the release also moves the focus to that item.
    send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, centre(group->Item(1)));
    EXPECT_TRUE(group->Item(1)->Selected()) << "nothing changes on the press";
    send(WM_LBUTTONUP, MK_CONTROL, centre(group->Item(1)));
    EXPECT_FALSE(group->Item(1)->Selected());
    EXPECT_TRUE(group->Item(0)->Selected()) << "the others stay";
    EXPECT_EQ(lv->Selection()->FocusedItem(), group->Item(1));

    // A Ctrl click on an unselected item adds it and keeps the rest. Items 0 and 2 stay selected
    // while item 1 remains off.
    click(centre(group->Item(2)), MK_CONTROL);
    EXPECT_EQ(selected(), (std::vector<TLqItem*>{group->Item(0), group->Item(2)}));
}

TEST_F(InputTest, ShiftClickSelectsTheRunFromTheAnchor)
{
    TLqGroup* group = group_with(4);
    click(centre(group->Item(1)));
    // The run goes from the anchor (item 1) to the clicked item (item 3), inclusive. The anchor
    // stays where it was, and the focus moves to the clicked item.
    click(centre(group->Item(3)), MK_SHIFT);
    EXPECT_EQ(selected(), (std::vector<TLqItem*>{group->Item(1), group->Item(2), group->Item(3)}));
    EXPECT_EQ(lv->Selection()->AnchorItem(), group->Item(1)) << "the anchor stays";
    EXPECT_EQ(lv->Selection()->FocusedItem(), group->Item(3));

    // A second Shift click replaces the earlier run instead of adding to it. Going from anchor 1
    // down to 0 leaves only items 0 and 1 selected.
    click(centre(group->Item(0)), MK_SHIFT);
    EXPECT_EQ(selected(), (std::vector<TLqItem*>{group->Item(0), group->Item(1)}));
}

TEST_F(InputTest, WithoutMultiSelectAClickKeepsOneItemSelected)
{
    // Multi-select is turned off before any items exist. A Shift click then selects just the
    // clicked item and builds no run.
    lv->Selection()->SetMultiSelect(false);
    TLqGroup* group = group_with(3);
    click(centre(group->Item(0)));
    click(centre(group->Item(2)), MK_SHIFT);
    EXPECT_EQ(selected(), std::vector<TLqItem*>{group->Item(2)});
}

TEST_F(InputTest, AnItemMouseDownHandlerCanStopTheSelection)
{
    TLqGroup* group = group_with(2);
    // Both handlers refuse the default action, so neither the press nor the release may select the
    // item.
    lv->OnItemMouseDown = [](TCustomLqListview*, TLqItem*, TLqCommonMouseButton, bool& do_default) {
        do_default = false;
    };
    lv->OnItemMouseUp = [](TCustomLqListview*, TLqItem*, TLqCommonMouseButton, bool& do_default) {
        do_default = false;
    };
    click(centre(group->Item(1)));
    EXPECT_TRUE(selected().empty());
}

TEST_F(InputTest, TheExpandButtonTogglesOnThePressOnlyAndTheFocusLeavesACollapsedGroup)
{
    // Group margins must be shown, or the top margin has no expand button for the search to find.
    lv->SetShowGroupMargins(true);
    TLqGroup* first = group_with(3);
    TLqGroup* second = group_with(2);
    const TPoint button = find_in_top_margin(first, egtOnExpandButton);
    ASSERT_GE(button.X, 0) << "the top margin shows an expand button";
    int clicks = 0;
    lv->OnGroupClick = [&](TCustomLqListview*, TLqGroup*, TLqCommonKeyStates,
                           TLqGroupHitTestInfoSet) { ++clicks; };
    bool allow = false;
    // The handler's answer follows `allow`, so the same test can first refuse the collapse and
    // then permit it.
    lv->OnGroupCollapsing = [&](TCustomLqListview*, TLqGroup*, bool& allowed) { allowed = allow; };

    click(button);
    EXPECT_TRUE(first->Expanded()) << "the handler refused";

    allow = true;
    // With collapsing now allowed, a right click on the button still leaves the group expanded.
    send(WM_RBUTTONDOWN, MK_RBUTTON, button);
    send(WM_RBUTTONUP, 0, button);
    EXPECT_TRUE(first->Expanded()) << "only the left button toggles";

    clicks = 0;
    // The focus sits inside the group about to collapse, while an item in the other group is
    // selected, so the test can see where the focus goes when its item is hidden.
    first->Item(1)->SetFocused(true);
    second->Item(0)->SetSelected(true);
    // The collapse happens on the press itself. The focus then moves to the selected item in the
    // second group.
    send(WM_LBUTTONDOWN, MK_LBUTTON, button);
    EXPECT_FALSE(first->Expanded());
    EXPECT_EQ(lv->Selection()->FocusedItem(), second->Item(0));
    send(WM_LBUTTONUP, 0, button);
    EXPECT_FALSE(first->Expanded());
    // The count was reset just before. The group click event is not raised by this press and
    // release on the expand button.
    EXPECT_EQ(clicks, 0) << "the release does nothing else";
    EXPECT_TRUE(second->Item(0)->Selected());

    // Expanding again takes effect even though the handler only ever answered for collapsing.
    click(button);
    EXPECT_TRUE(first->Expanded());
}

// ---- Gestures ----------------------------------------------------------------------------------

TEST_F(InputTest, ARightDragDrawsAGestureAndSuppressesTheContextMenu)
{
    group_with(1);
    lv->Gesture()->SetEnabled(true);
    // With a tolerance of 5, each 10-pixel move below is large enough to count as a stroke.
    lv->Gesture()->SetTolerance(5);
    QString gesture;
    lv->OnMouseGesture = [&](TCustomLqListview*, const QString& path, bool&) { gesture = path; };
    int menus = 0;
    lv->FOnContextMenu = [&](TCustomLqListview*, const TPoint&, bool&) { ++menus; };

    send(WM_RBUTTONDOWN, MK_RBUTTON, TPoint{100, 150});
    // A 10-pixel move to the right records "R". A second move in the same direction adds nothing,
    // and the later 10-pixel move down adds "D".
    send(WM_MOUSEMOVE, MK_RBUTTON, TPoint{110, 150});
    EXPECT_EQ(lv->Gesture()->Path(), QStringLiteral("R"));
    send(WM_MOUSEMOVE, MK_RBUTTON, TPoint{120, 150});
    EXPECT_EQ(lv->Gesture()->Path(), QStringLiteral("R")) << "a further step adds nothing";
    send(WM_MOUSEMOVE, MK_RBUTTON, TPoint{120, 160});
    EXPECT_EQ(lv->Gesture()->Path(), QStringLiteral("RD"));
    // On release the finished path goes to the gesture handler. The context menu handler is never
    // called after a gesture.
    send(WM_RBUTTONUP, 0, TPoint{120, 160});
    EXPECT_EQ(gesture, QStringLiteral("RD"));
    EXPECT_EQ(menus, 0);

    send(WM_RBUTTONDOWN, MK_RBUTTON, TPoint{100, 150});
    // The path is only cleared by the next press, not by the release.
    EXPECT_TRUE(lv->Gesture()->Path().isEmpty()) << "a press starts a new path";
}

// ---- Check boxes -------------------------------------------------------------------------------

TEST_F(InputTest, ACheckBoxTogglesOnlyWhenTheReleaseIsOnItsOwnBox)
{
    // Each item is drawn through the test's check-strip view with template argument 0. The
    // assertion below requires that view to give every item a non-empty check rectangle.
    lv->OnItemCustomView = [](TCustomLqListview*, TLqItem*, TLqListStyle, TLqViewItemClass& view) {
        view = CheckStripView::Info();
    };
    lv->GetPaintInfoItem()->SetCheckType(ectBox);
    TLqGroup* group = group_with(2);
    TLqRectArrayObject rects[2];
    TPoint box[2];
    for (int i = 0; i < 2; ++i) {
        group->Item(i)->ItemRectArray(nullptr, lv->Canvas(), rects[i]);
        ASSERT_FALSE(rects[i].CheckRect.IsEmpty());
        // The centre of each check box is computed in window coordinates, the same way centre()
        // does it for the click-select area.
        const TRect window = lv->Scrollbars()->MapViewRectToWindowRect(rects[i].CheckRect, true);
        box[i] = TPoint{(window.Left + window.Right) / 2, (window.Top + window.Bottom) / 2};
    }
    const bool before[2] = {group->Item(0)->Checked(), group->Item(1)->Checked()};

    // A press on item 0's box marks only a pending check. The release over item 1's box cancels
    // it: neither item toggles, and both the item's pending flag and the manager's pending object
    // are cleared.
    send(WM_LBUTTONDOWN, MK_LBUTTON, box[0]);
    EXPECT_TRUE(group->Item(0)->CheckPending());
    send(WM_LBUTTONUP, 0, box[1]);
    EXPECT_EQ(group->Item(0)->Checked(), before[0]);
    EXPECT_EQ(group->Item(1)->Checked(), before[1]) << "the other item's box is not toggled";
    EXPECT_FALSE(group->Item(0)->CheckPending());
    EXPECT_EQ(lv->CheckManager()->PendingObject(), nullptr);

    // A press and release on the same box toggles that item. It also selects nothing, so check-box
    // clicks leave the selection alone.
    click(box[0]);
    EXPECT_NE(group->Item(0)->Checked(), before[0]);
    EXPECT_TRUE(selected().empty()) << "a check-box click selects nothing";
}

TEST_F(InputTest, AGroupCheckBoxTogglesOnlyWhenTheReleaseIsOnItsOwnBox)
{
    lv->SetShowGroupMargins(true);
    lv->GetPaintInfoGroup()->SetCheckType(ectBox);
    TLqGroup* groups[2] = {group_with(1), group_with(1)};
    TPoint box[2];
    for (int g = 0; g < 2; ++g) {
        // Groups start checked, so a toggle shows up as Checked() turning false.
        box[g] = find_in_top_margin(groups[g], egtOnCheckbox);
        ASSERT_GE(box[g].X, 0) << "group " << g << " shows a check box";
        ASSERT_TRUE(groups[g]->Checked());
    }
    // The same rule holds for group boxes. The pending check from group 0's press is dropped when
    // the release lands on group 1's box.
    send(WM_LBUTTONDOWN, MK_LBUTTON, box[0]);
    EXPECT_TRUE(groups[0]->CheckPending());
    send(WM_LBUTTONUP, 0, box[1]);
    EXPECT_TRUE(groups[0]->Checked());
    EXPECT_TRUE(groups[1]->Checked()) << "the other group's box is not toggled";
    EXPECT_FALSE(groups[0]->CheckPending());

    // A full click on group 1's box unchecks it and leaves group 0 checked.
    click(box[1]);
    EXPECT_FALSE(groups[1]->Checked());
    EXPECT_TRUE(groups[0]->Checked());
}

// ---- Keys --------------------------------------------------------------------------------------

TEST_F(InputTest, TheFirstArrowKeyOnlyFocusesLaterOnesMoveAndSelect)
{
    TLqGroup* group = group_with(3);
    // With nothing focused, the first arrow key only focuses the first item and selects nothing.
    // From then on, each arrow key moves the focus and selects only the newly focused item.
    key(VK_RIGHT);
    EXPECT_EQ(lv->Selection()->FocusedItem(), group->Item(0));
    EXPECT_TRUE(selected().empty());
    key(VK_RIGHT);
    EXPECT_EQ(lv->Selection()->FocusedItem(), group->Item(1));
    EXPECT_EQ(selected(), std::vector<TLqItem*>{group->Item(1)});

    // Shift extends the selection from item 1 to the newly focused item 2.
    platform::test::SetKeyState(VK_SHIFT, true);
    key(VK_RIGHT);
    EXPECT_EQ(selected(), (std::vector<TLqItem*>{group->Item(1), group->Item(2)}));
    platform::test::SetKeyState(VK_SHIFT, false);

    // Home without Shift replaces the selection with the first item alone. End moves the focus to
    // the last item.
    key(VK_HOME);
    EXPECT_EQ(selected(), std::vector<TLqItem*>{group->Item(0)});
    key(VK_END);
    EXPECT_EQ(lv->Selection()->FocusedItem(), group->Item(2));
}

TEST_F(InputTest, DownWithOneUnselectedItemFocusesAndSelectsIt)
{
    TLqGroup* group = group_with(1);
    // An item that is focused but not selected gets selected by Down when no other item exists to
    // move to.
    group->Item(0)->SetFocused(true);
    ASSERT_TRUE(selected().empty());
    key(VK_DOWN);
    EXPECT_EQ(lv->Selection()->FocusedItem(), group->Item(0));
    EXPECT_TRUE(group->Item(0)->Selected());
}

TEST_F(InputTest, CtrlXWithAnUnhandledCutRaisesTheEventTwiceAHandledOneMarksTheSelection)
{
    TLqGroup* group = group_with(2);
    group->Item(1)->SetSelected(true);
    int cuts = 0;
    bool handle = false;
    // The handler counts calls and reports them handled or not according to `handle`.
    lv->OnClipboardCut = [&](TCustomLqListview*, bool&, bool& handled) {
        ++cuts;
        handled = handle;
    };
    platform::test::SetKeyState(VK_CONTROL, true);
    // When the cut goes unhandled, the event is raised twice: once for the shortcut and once for
    // the cut itself. No item is marked as cut.
    key('X');
    EXPECT_EQ(cuts, 2) << "the shortcut's event, then the cut's own";
    EXPECT_FALSE(group->Item(1)->Cut());

    cuts = 0;
    handle = true;
    // When the first call reports the cut handled, the event fires only once. Only the selected
    // item is marked as cut.
    key('X');
    EXPECT_EQ(cuts, 1);
    EXPECT_TRUE(group->Item(1)->Cut());
    EXPECT_FALSE(group->Item(0)->Cut());

    platform::test::SetKeyState(VK_CONTROL, false);
    // Escape clears the cut mark. Ctrl is released first, so the X that follows is a plain key and
    // raises no event.
    key(VK_ESCAPE);
    EXPECT_FALSE(group->Item(1)->Cut());
    key('X');
    EXPECT_EQ(cuts, 1) << "X without Ctrl is no shortcut";
}

TEST_F(InputTest, CtrlAAndAKeyActionHandlerThatSwallowsTheKey)
{
    TLqGroup* group = group_with(3);
    platform::test::SetKeyState(VK_CONTROL, true);
    bool swallow = true;
    // Ctrl is held through the test platform's key state, so the shift state the handler receives
    // includes ssCtrl.
    lv->OnKeyAction = [&](TCustomLqListview*, WORD&, TShiftState& shift, bool& do_default) {
        EXPECT_TRUE(shift.Contains(ssCtrl));
        do_default = !swallow;
    };
    // While the handler swallows the key, Ctrl+A selects nothing. Once it lets the default run,
    // all three items are selected.
    key('A');
    EXPECT_TRUE(selected().empty());
    swallow = false;
    key('A');
    EXPECT_EQ(selected().size(), 3u);
    (void)group;
}

// ---- Wheel -------------------------------------------------------------------------------------

class FilmStripWheelTest : public InputTest {
protected:
    void SetUp() override
    {
        InputTest::SetUp();
        // Film-strip view lays the 20 items out in a single row, so the wheel scrolls
        // horizontally.
        lv->SetView(elsFilmStrip);
        group_with(20);
        // Four whole cells wide: a page is four cells.
        lv->SetBounds(0, 0, 4 * lv->Groups()->CellWidth(), 150);
    }
};

TEST_F(FilmStripWheelTest, ANotchScrollsOneCellWithShiftVerticallyWithCtrlAPage)
{
    const int cell = lv->Groups()->CellWidth();
    ASSERT_GT(cell, 0);
    std::vector<int> amounts;
    // The handler records the delta the framework's wheel event receives, in pixels, for each
    // notch.
    lv->OnMouseWheel = [&](TObject*, TShiftState, int delta, TPoint, bool&) {
        amounts.push_back(delta);
    };
    // One notch toward the user (negative delta) scrolls one cell to the right, and one notch back
    // returns to 0. For example, with a cell of 100 the offset goes to 100 and then back to 0.
    wheel(-1);
    EXPECT_EQ(lv->Scrollbars()->OffsetX(), cell);
    wheel(1);
    EXPECT_EQ(lv->Scrollbars()->OffsetX(), 0);

    const int width = lv->Width();
    // The client is made half a cell high, so a cell no longer fits vertically and the view can
    // scroll up and down.
    lv->SetBounds(0, 0, width, cell / 2);
    // With Shift the notch scrolls vertically, to the largest offset, and leaves X unchanged.
    wheel(-1, MK_SHIFT);
    EXPECT_EQ(lv->Scrollbars()->OffsetX(), 0);
    EXPECT_EQ(lv->Scrollbars()->OffsetY(), lv->Scrollbars()->MaxOffsetY());
    EXPECT_GT(lv->Scrollbars()->OffsetY(), 0) << "the cell is taller than the client";
    lv->Scrollbars()->SetOffsetY(0);

    // With Ctrl the notch scrolls a page, which is the client width. With four cells of 100 that
    // means an offset of 400.
    wheel(-1, MK_CONTROL);
    EXPECT_EQ(lv->Scrollbars()->OffsetX(), width);
    // Whatever the modifier, all four recorded deltas are one cell in size. Shift and Ctrl only
    // change how the control scrolls after the event.
    EXPECT_EQ(amounts, (std::vector<int>{-cell, cell, -cell, -cell}))
        << "the framework's wheel events see one cell, the modifier works after them";
}

TEST_F(InputTest, AVerticalWheelWithAClientBelowOneCellDoesNotScroll)
{
    group_with(30);
    lv->SetWheelMouseDefaultScroll(edwsVert);
    const int cell = lv->Groups()->CellHeight();
    // A client one pixel shorter than a cell still has room to scroll, as the max offset shows,
    // yet holds no whole line, so the notch moves nothing.
    lv->SetBounds(0, 0, 300, cell - 1);
    ASSERT_GT(lv->Scrollbars()->MaxOffsetY(), 0);
    wheel(-1);
    EXPECT_EQ(lv->Scrollbars()->OffsetY(), 0);

    // The notch scrolls as many whole lines as fit in the client. For example, with a cell of 20
    // the height is 41, two lines fit, and the offset becomes 40.
    lv->SetBounds(0, 0, 300, 2 * cell + 1);
    wheel(-1);
    EXPECT_EQ(lv->Scrollbars()->OffsetY(), 2 * cell) << "as many lines as the client holds";
}

// ---- Context menu ------------------------------------------------------------------------------

class ContextMenuTest : public InputTest {
protected:
    // A popup menu with a single item is attached, so the control has a menu to show.
    TOwned<TPopupMenu> popup{new TPopupMenu(nullptr)};
    void SetUp() override
    {
        InputTest::SetUp();
        popup->Items()->Add(new TMenuItem(popup.get()));
        // Each handler appends one entry to `heard`. The menu event's entry holds the reported
        // point, so the test can check both the point and the order of events.
        popup->OnPopup = [this](TObject*) { heard.push_back(QStringLiteral("popup")); };
        lv->SetPopupMenu(popup.get());
        lv->FOnContextMenu = [this](TCustomLqListview*, const TPoint& at, bool&) {
            heard.push_back(QStringLiteral("menu %1,%2").arg(at.X).arg(at.Y));
        };
        lv->OnItemContextMenu = [this](TCustomLqListview*, const TLqHitInfoItem& hit, const TPoint&,
                                       TPopupMenu*&, bool&) {
            heard.push_back(QStringLiteral("item %1").arg(hit.Item->Index()));
        };
    }
    void TearDown() override
    {
        // The scripted menu choice is forgotten before the base teardown, so it does not carry
        // over into the next test.
        fw::scripted_menus::Forget();
        InputTest::TearDown();
    }
};

TEST_F(ContextMenuTest, ARightClickRaisesTheMenuEventsARightDragShowsNoMenu)
{
    TLqGroup* group = group_with(2);
    const TPoint on_item = centre(group->Item(1));
    // The popup's choice is scripted before the right click, so showing the menu does not wait for
    // a user.
    fw::scripted_menus::ChooseItem(-1);
    send(WM_RBUTTONDOWN, MK_RBUTTON, on_item);
    send(WM_RBUTTONUP, 0, on_item);
    const TPoint screen = lv->ClientToScreen(on_item);
    // Expected order is the item's menu event, then the control's menu event at the point in
    // screen coordinates, then the popup's own event.
    EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("item 1"),
                                           QStringLiteral("menu %1,%2").arg(screen.X).arg(screen.Y),
                                           QStringLiteral("popup")}));

    heard.clear();
    // With the drag rectangle enabled, a right press on empty space starts a pending drag
    // selection. Moving far enough turns it into a real one.
    lv->DragRect()->SetEnabled(true);
    const TPoint empty{20, 190};
    send(WM_RBUTTONDOWN, MK_RBUTTON, empty);
    EXPECT_TRUE(lv->States().Contains(ebcsDragSelectPending));
    send(WM_MOUSEMOVE, MK_RBUTTON, TPoint{80, 170});
    EXPECT_TRUE(lv->States().Contains(ebcsDragSelecting));
    send(WM_RBUTTONUP, 0, TPoint{80, 170});
    // A release that ends a right-button drag raises none of the menu events. It also leaves no
    // cancel-menu state behind, so the next right click shows its menu again.
    EXPECT_TRUE(heard.empty());
    EXPECT_FALSE(lv->States().Contains(ebcsCancelContextMenu)) << "the next menu shows again";
    EXPECT_FALSE(lv->IsDragActive());
}

TEST_F(ContextMenuTest, TheMenuKeyWithNothingSelectedAndThePointerOutsideUsesTheCorner)
{
    group_with(2);
    // The cursor is moved far outside the control, so the menu cannot be placed at the pointer.
    SetCursorPos(5000, 5000);
    fw::scripted_menus::ChooseItem(-1);
    // Coordinates of (-1, -1) mark a context menu requested from the keyboard. With no selection
    // and the pointer outside, the menu is placed at the client's top-left corner in screen
    // coordinates, and no item event fires.
    SendMessageW(lv->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(lv->Handle()),
                 MAKELPARAM(-1, -1));
    const TPoint corner = lv->ClientToScreen(TPoint{0, 0});
    EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("menu %1,%2").arg(corner.X).arg(corner.Y),
                                           QStringLiteral("popup")}));
}

TEST_F(ContextMenuTest, TheMenuKeyReportsTheFirstSelectedItem)
{
    TLqGroup* group = group_with(3);
    group->Item(2)->SetSelected(true);
    fw::scripted_menus::ChooseItem(-1);
    // Only item 2 is selected, so the first entry heard must be the item event for it.
    SendMessageW(lv->Handle(), WM_CONTEXTMENU, 0, MAKELPARAM(-1, -1));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), QStringLiteral("item 2"));
}

// ---- Drags, double clicks, hot tracking ----------------------------------------------------------

TEST_F(InputTest, APressOnEmptySpaceStartsTheDragRectangleOnceThePointerLeavesTheDragArea)
{
    TLqGroup* group = group_with(2);
    group->Item(0)->SetSelected(true);
    const TPoint press{20, 190};
    // Drag selection is off by default, so this press starts no drag. It is released again before
    // the feature is enabled.
    send(WM_LBUTTONDOWN, MK_LBUTTON, press);
    EXPECT_FALSE(lv->IsDragActive()) << "drag selection is off by default";
    send(WM_LBUTTONUP, 0, press);

    lv->DragRect()->SetEnabled(true);
    group->Item(0)->SetSelected(true);
    send(WM_LBUTTONDOWN, MK_LBUTTON, press);
    EXPECT_TRUE(lv->States().Contains(ebcsDragSelectPending));
    // A 1-pixel move stays inside the drag area. The drag is still pending and the selection is
    // kept.
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{press.X + 1, press.Y});
    EXPECT_FALSE(lv->States().Contains(ebcsDragSelecting)) << "still inside the drag area";
    EXPECT_EQ(lv->Selection()->Count(), 1);
    // Moving 40 pixels right and 30 up leaves the area. The drag rectangle starts, and because no
    // Ctrl or Shift is held, the earlier selection is cleared.
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{press.X + 40, press.Y - 30});
    EXPECT_TRUE(lv->States().Contains(ebcsDragSelecting));
    EXPECT_TRUE(lv->DragRect()->Dragging());
    EXPECT_EQ(lv->Selection()->Count(), 0) << "a drag without Ctrl or Shift starts afresh";
    // Releasing the button ends the drag and gives the mouse capture back.
    send(WM_LBUTTONUP, 0, TPoint{press.X + 40, press.Y - 30});
    EXPECT_FALSE(lv->IsDragActive());
    EXPECT_FALSE(lv->DragRect()->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(InputTest, ADoubleClickReportsTheItemOrTheControl)
{
    TLqGroup* group = group_with(2);
    std::vector<QString> calls;
    // The button is written as its enum's integer value, so the expected strings tie the left
    // button to 1 and the right button to 2.
    lv->OnDblClick = [&](TCustomLqListview*, TLqCommonMouseButton button, const TPoint&,
                         TShiftState) { calls.push_back(QStringLiteral("dbl %1").arg(button)); };
    lv->OnItemDblClick = [&](TCustomLqListview*, TLqCommonMouseButton, const TPoint&,
                             const TLqHitInfoItem& hit) {
        calls.push_back(QStringLiteral("item %1 %2")
                            .arg(hit.Item->Index())
                            .arg(hit.Group == group ? QStringLiteral("in group")
                                                    : QStringLiteral("elsewhere")));
    };
    // The control's double-click event comes before the item's. The item's hit information names
    // its own group.
    send(WM_LBUTTONDBLCLK, MK_LBUTTON, centre(group->Item(1)));
    send(WM_LBUTTONUP, 0, centre(group->Item(1)));
    // A right double click on empty space raises only the control's event, because no item is hit.
    send(WM_RBUTTONDBLCLK, MK_RBUTTON, TPoint{20, 190});
    EXPECT_EQ(calls,
              (std::vector<QString>{QStringLiteral("dbl 1"), QStringLiteral("item 1 in group"),
                                    QStringLiteral("dbl 2")}));
}

TEST_F(InputTest, HotTrackingFollowsThePointerOnlyWhereItMay)
{
    TLqGroup* group = group_with(2);
    lv->HotTrack()->SetEnabled(true);
    // htiAnyWhere lets a point anywhere over the item make it hot, so the centre of the
    // click-select area is enough.
    lv->HotTrack()->SetItemTrack(TLqHotTrackRectItems{htiAnyWhere});
    send(WM_MOUSEMOVE, 0, centre(group->Item(0)));
    EXPECT_TRUE(group->Item(0)->HotTracking());
    // Moving to another item moves the hot state with it, and the first item stops being hot.
    // Moving onto empty space leaves no hot object.
    send(WM_MOUSEMOVE, 0, centre(group->Item(1)));
    EXPECT_FALSE(group->Item(0)->HotTracking());
    EXPECT_TRUE(group->Item(1)->HotTracking());
    send(WM_MOUSEMOVE, 0, TPoint{20, 190});
    EXPECT_EQ(lv->HotTrack()->HotObject(), nullptr);

    // Once disabled, the item never becomes hot, even with the pointer over it.
    group->Item(1)->SetEnabled(false);
    send(WM_MOUSEMOVE, 0, centre(group->Item(1)));
    EXPECT_EQ(lv->HotTrack()->HotObject(), nullptr) << "a disabled item is never hot";

    // With hot tracking limited to the focused control, taking the focus away stops every item
    // from becoming hot.
    lv->HotTrack()->SetOnlyFocused(true);
    SetFocus(nullptr);
    ASSERT_FALSE(lv->Focused());
    send(WM_MOUSEMOVE, 0, centre(group->Item(0)));
    EXPECT_EQ(lv->HotTrack()->HotObject(), nullptr);
}

// ---- Other messages ------------------------------------------------------------------------------

TEST_F(InputTest, TheControlWantsArrowsAllKeysAndCharactersAndErasesNothing)
{
    // Every bit of the mask must be present in the reply, not just some of them.
    EXPECT_EQ(SendMessageW(lv->Handle(), WM_GETDLGCODE, 0, 0) & 0x85, 0x85);
    // A nonzero reply tells the window system the background is already dealt with, so no erase
    // happens.
    EXPECT_EQ(SendMessageW(lv->Handle(), WM_ERASEBKGND, 0, 0), 1);
}

TEST_F(InputTest, WithoutSelectionOrFocusRectTheKeysScrollTheView)
{
    group_with(40);
    // With selection disabled and no focus rectangle, navigation keys scroll the view and never
    // give any item the focus.
    lv->Selection()->SetEnabled(false);
    lv->Selection()->SetUseFocusRect(false);
    ASSERT_GT(lv->Scrollbars()->MaxOffsetY(), 0);
    key(VK_END);
    EXPECT_EQ(lv->Scrollbars()->OffsetY(), lv->Scrollbars()->MaxOffsetY());
    EXPECT_EQ(lv->Selection()->FocusedItem(), nullptr);
    key(VK_HOME);
    EXPECT_EQ(lv->Scrollbars()->OffsetY(), 0);
    // Page Down scrolls by one client height but no further than the largest offset, hence the
    // min.
    key(VK_NEXT);
    EXPECT_EQ(lv->Scrollbars()->OffsetY(),
              std::min(lv->ClientHeight(), lv->Scrollbars()->MaxOffsetY()));
}

TEST_F(InputTest, TheEditMoveMessageFocusesTheWaitingItem)
{
    TLqGroup* group = group_with(3);
    // The edit manager holds an item waiting for focus. The private message below focuses that
    // item and clears the waiting slot.
    lv->EditManager()->SetTabMoveFocusItem(group->Item(2));
    SendMessageW(lv->Handle(), 0x80CE, 0, 0);
    EXPECT_EQ(lv->EditManager()->TabMoveFocusItem(), nullptr);
    EXPECT_EQ(lv->Selection()->FocusedItem(), group->Item(2));
}

// ---- Hints ---------------------------------------------------------------------------------------

TEST_F(InputTest, AHintNeedsAHandlersConsentAndPointsAtTheItemUnderTheCursor)
{
    TLqGroup* group = group_with(2);
    lv->SetHint(QStringLiteral("hello"));
    bool allow = false;
    TLqCollectionItem* target = nullptr;
    // The handler records which object the hint is for, appends to the text, sets its own hide
    // timeout, and lets `allow` decide whether the hint may show.
    lv->OnHintPopup = [&](TCustomLqListview*, TLqCollectionItem* object, TLqHintType, const TPoint&,
                          QString& text, int& hide, int&, bool& allowed) {
        target = object;
        text += QStringLiteral("!");
        hide = 1234;
        allowed = allow;
    };
    THintInfo info;
    info.CursorPos = centre(group->Item(1));
    info.HideTimeout = 2500;
    // A nonzero reply means the hint is refused. The handler has still run, and it was given the
    // item under the cursor.
    EXPECT_NE(lv->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(target, group->Item(1));

    allow = true;
    // An accepted hint replies 0 and fills in the hint data and window class. The handler's 1234
    // replaces the 2500 set here. The cursor rectangle is the item's view rectangle mapped to
    // window coordinates.
    EXPECT_EQ(lv->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    ASSERT_NE(info.HintData, nullptr);
    EXPECT_TRUE(info.HintWindowClass != nullptr);
    EXPECT_EQ(info.HideTimeout, 1234) << "the handler's timeout holds";
    EXPECT_EQ(info.CursorRect,
              lv->Scrollbars()->MapViewRectToWindowRect(group->Item(1)->ViewRect(), true));

    // With the hint text empty, the hint is refused even though the handler always allows it.
    lv->SetHint(QString());
    lv->OnHintPopup = [](TCustomLqListview*, TLqCollectionItem*, TLqHintType, const TPoint&,
                         QString&, int&, int&, bool& allowed) { allowed = true; };
    THintInfo empty;
    empty.CursorPos = centre(group->Item(0));
    EXPECT_NE(lv->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&empty)), 0)
        << "no text, no hint";
}

TEST_F(InputTest, AToolTipShowsOnlyACaptionThatDoesNotFit)
{
    lv->OnItemCustomView = [](TCustomLqListview*, TLqItem*, TLqListStyle, TLqViewItemClass& view) {
        view = CheckStripView::Info();
    };
    TLqGroup* group = group_with(2);
    // Two hundred 'w' characters are far wider than an item's caption space, so this caption
    // cannot fit. The short "item 0" does fit.
    group->Item(1)->SetCaption(QString(200, QLatin1Char('w')));
    lv->SetHintType(ehtToolTip);
    lv->SetHint(QStringLiteral("x"));
    QString text;
    // When no tip is needed, the text is left empty. When one is needed, the text is filled with
    // the full caption.
    EXPECT_FALSE(lv->CaptionNeedsTip(group->Item(0), text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(lv->CaptionNeedsTip(group->Item(1), text));
    EXPECT_EQ(text, group->Item(1)->Caption());

    THintInfo info;
    info.CursorPos = centre(group->Item(1));
    // A tool tip shows over the item whose caption is cut off, and is refused over the item whose
    // caption fits.
    EXPECT_EQ(lv->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);
    info = THintInfo{};
    info.CursorPos = centre(group->Item(0));
    EXPECT_NE(lv->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)), 0);

    // A focused item shows its whole caption, so even the long caption needs no tip.
    group->Item(1)->SetFocused(true);
    EXPECT_FALSE(lv->CaptionNeedsTip(group->Item(1), text)) << "the focused item shows it all";
}

}

}

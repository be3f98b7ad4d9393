// Check boxes and hot tracking of the list-view control: the checked items walked,
// checked, unchecked and deleted in bulk, the pending check, and what is hot under the
// pointer (events, cursor, colour and underline of the caption), driven by messages sent
// to the control's window.

#include "listview/control/listview.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/check_hot_track.h"
#include "listview/painting/item_view.h"
#include "listview/painting/paint_info.h"
#include "platform/gdi.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "platform/user_paint.h"

#include "listview_check_strip_view.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace listview_checks_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// The icon stops 2 pixels short of the caption strip, apart from the caption.
using CheckIconTextView = vistrel::listview::test::CheckStripView<2>;

// A window of 300 by 200 pixels without border.
class ListviewFixture : public ::testing::Test {
protected:
    // Each test gets a fresh control with no owner, held by the fixture for the length of the
    // test.
    TOwned<TLqListview> lv{new TLqListview(nullptr)};

    // The window handle is made last, after the border is dropped and the bounds are set. This way
    // the window already exists at 300 by 200 with no border before any test sends it messages or
    // reads its update region.
    void SetUp() override
    {
        platform::test::AdvanceClock(0);
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 300, 200);
        lv->HandleNeeded();
    }
    // Adds one group with the given number of items, captioned "item 0", "item 1" and so on. Later
    // checks use the captions to tell which items survived a deletion. Zero items gives an empty
    // group.
    TLqGroup* group_with(int items)
    {
        TLqGroup* group = lv->Groups()->Add(nullptr);
        for (int i = 0; i < items; ++i)
            group->Items()->Add(nullptr)->SetCaption(QStringLiteral("item %1").arg(i));
        return group;
    }
    // Short ways to the control's check manager and hot-track manager, both read through the
    // control on each call.
    TLqCheckManager* checks() const { return lv->CheckManager(); }
    TLqHotTrackManager* hot() const { return lv->HotTrack(); }
};

// ---- Checks ------------------------------------------------------------------------------------

class CheckTest : public ListviewFixture {};

// Two groups of three items each. The expected walk lists the first group's checked items before
// the second group's, and within a group it goes by position, not by the order the items were
// checked.
TEST_F(CheckTest, CheckedItemsComeInGroupOrderThenListOrder)
{
    TLqGroup* first = group_with(3);
    TLqGroup* second = group_with(3);
    // Checked out of order: the walk follows the lists, not the clicks.
    for (TLqItem* item : {second->Item(2), first->Item(2), second->Item(0), first->Item(0)})
        item->SetChecked(true);
    const std::vector<TLqItem*> expected = {first->Item(0), first->Item(2), second->Item(0),
                                            second->Item(2)};

    EXPECT_EQ(checks()->Count(), 4);
    EXPECT_EQ(checks()->CheckedToArray(), expected);
    EXPECT_EQ(checks()->First(), first->Item(0));
    EXPECT_EQ(checks()->Next(first->Item(2)), second->Item(0)) << "on into the next group";
    EXPECT_EQ(checks()->NextInGroup(first->Item(2)), nullptr) << "not past its own group";
    EXPECT_EQ(checks()->FirstInGroup(second), second->Item(0));
    EXPECT_EQ(checks()->Next(second->Item(2)), nullptr);
    EXPECT_EQ(checks()->Next(first->Item(1)), first->Item(2)) << "from an unchecked item too";
    EXPECT_EQ(checks()->FirstInGroup(nullptr), nullptr);
    EXPECT_EQ(checks()->Next(nullptr), nullptr);

    // While re-indexing is held back an item's kept index is stale; the walk still
    // moves forward from where the item really is.
    lv->Items()->SetReIndexDisable(true);
    // Inserting at the front of the first group shifts its items down by one. The checked items
    // once at positions 0 and 2 now sit at 1 and 3, so walking on from position 1 must reach
    // position 3, and the checked list is still the same four objects.
    first->Items()->Insert(0, nullptr);
    EXPECT_EQ(checks()->Next(first->Item(1)), first->Item(3));
    EXPECT_EQ(checks()->CheckedToArray(), expected);
    // Re-indexing is turned back on so the control leaves the test with up-to-date indexes.
    lv->Items()->SetReIndexDisable(false);
}

// Deletes three checked items across two groups. It checks the order they are freed in, what the
// freeing handler sees, and the state of both groups afterwards.
TEST_F(CheckTest, DeleteCheckedFreesTheCheckedItemsAndLeavesPackedLists)
{
    TLqGroup* first = group_with(3);
    TLqGroup* second = group_with(3);
    for (TLqItem* item : {first->Item(0), first->Item(2), second->Item(1)})
        item->SetChecked(true);
    // A snapshot taken before deletion; afterwards these pointers are only compared by address
    // with the ones the handler records.
    const std::vector<TLqItem*> doomed = checks()->CheckedToArray();

    std::vector<TLqItem*> freed;
    std::vector<QString> seen_while_freeing;
    // The handler records each freed item, requires an open update, and reads every remaining
    // item's caption at that moment. So every list must hold only live items whenever an item is
    // freed.
    lv->OnItemFreeing = [&](TCustomLqListview* sender, TLqItem* item) {
        freed.push_back(item);
        EXPECT_GT(sender->UpdateCount(), 0) << "inside one update";
        // A handler that walks the items meets whole lists.
        QString captions;
        for (int i = 0; i < sender->Items()->Count(); ++i)
            captions += sender->Items()->Items(i)->Caption();
        seen_while_freeing.push_back(captions);
    };
    checks()->DeleteChecked();

    // Freed in the same order CheckedToArray gave: group order, then list order.
    EXPECT_EQ(freed, doomed);
    EXPECT_EQ(seen_while_freeing.size(), 3u);
    EXPECT_EQ(checks()->Count(), 0);
    EXPECT_EQ(checks()->First(), nullptr);
    // The first group kept only its unchecked "item 1". The second lost its middle item and kept
    // "item 0" and "item 2".
    ASSERT_EQ(first->ItemCount(), 1);
    ASSERT_EQ(second->ItemCount(), 2);
    EXPECT_EQ(first->Item(0)->Caption(), QStringLiteral("item 1"));
    EXPECT_EQ(second->Item(0)->Caption(), QStringLiteral("item 0"));
    EXPECT_EQ(second->Item(1)->Caption(), QStringLiteral("item 2"));
    // Indexes are renumbered from zero without gaps: 0 in the first group, 0 and 1 in the second.
    for (TLqGroup* group : {first, second})
        for (int i = 0; i < group->ItemCount(); ++i) {
            ASSERT_NE(group->Item(i), nullptr);
            EXPECT_EQ(group->Item(i)->Index(), i);
        }
    EXPECT_EQ(second->VisibleCount(), 2) << "laid out again at the end of the update";

    freed.clear();
    // A second call finds nothing checked, and the 1 + 2 items left stay in place.
    checks()->DeleteChecked();
    EXPECT_TRUE(freed.empty()) << "nothing checked, nothing freed";
    EXPECT_EQ(lv->Items()->Count(), 3);
    // Cleared because the handler captures this test's locals by reference.
    lv->OnItemFreeing = nullptr;
}

// UnCheckAll works inside one update and paints once at its end. CheckAll takes no update lock and
// only invalidates, group by group.
TEST_F(CheckTest, UnCheckAllRepaintsOnceAndCheckAllPerGroup)
{
    lv->SetShowGroupMargins(true);
    TLqGroup* groups[2] = {group_with(2), group_with(2)};
    int paints = 0;
    int update_ends = 0;
    lv->OnAfterPaint = [&](TCustomLqListview*, TCanvas*, const TRect&) { ++paints; };
    lv->OnEndUpdate = [&](TObject*) { ++update_ends; };
    // Paint whatever the new window already has pending, so the counters start from a window with
    // nothing to paint.
    UpdateWindow(lv->Handle());
    paints = 0;

    // UnCheckAll must close its own update, so the EndUpdate handler runs exactly once.
    checks()->UnCheckAll();
    EXPECT_EQ(update_ends, 1);
    EXPECT_EQ(paints, 1) << "one repaint at the end of the update";
    EXPECT_FALSE(GetUpdateRect(lv->Handle(), nullptr, FALSE)) << "nothing left to paint";
    for (TLqGroup* group : groups) {
        // Both the groups' own marks and their items are cleared.
        EXPECT_FALSE(group->Checked());
        EXPECT_FALSE(group->Item(0)->Checked());
    }

    paints = 0;
    update_ends = 0;
    // CheckAll marks every item and invalidates; nothing is painted until the window is next
    // updated.
    checks()->CheckAll();
    EXPECT_EQ(update_ends, 0) << "no update lock";
    EXPECT_EQ(paints, 0);
    // Each group asked for its own area, band and all.
    RECT pending{};
    ASSERT_TRUE(GetUpdateRect(lv->Handle(), &pending, FALSE));
    for (TLqGroup* group : groups) {
        // Each group's view rectangle is mapped to window coordinates. Its bottom is compared
        // clipped to the window's 200-pixel height, because a rectangle reaching lower than the
        // window would be cut off there.
        const TRect area = lv->Scrollbars()->MapViewRectToWindowRect(group->ViewRect(), true);
        EXPECT_LE(pending.top, area.Top);
        EXPECT_GE(pending.bottom, std::min(area.Bottom, 200));
    }
    // Two groups of two items: four checked.
    EXPECT_EQ(checks()->Count(), 4);
    // The handlers capture locals by reference, so they are removed before the test returns.
    lv->OnAfterPaint = nullptr;
    lv->OnEndUpdate = nullptr;
}

// A new group's own mark is set, yet CheckAll and UnCheckAllInGroup go by each item's state, not
// by the group's mark.
TEST_F(CheckTest, BulkChecksReachTheItemsWhateverTheGroupsMarkSays)
{
    TLqGroup* group = group_with(3);
    ASSERT_TRUE(group->Checked()) << "a new group is checked; its items are not";
    // Hiding the last item shows CheckAll skipping hidden items, so the count is 2 of 3.
    group->Item(2)->SetVisible(false);

    checks()->CheckAll();
    EXPECT_TRUE(group->Item(0)->Checked());
    EXPECT_TRUE(group->Item(1)->Checked());
    EXPECT_FALSE(group->Item(2)->Checked()) << "hidden items are left";
    EXPECT_EQ(checks()->Count(), 2);

    // Clears the group first, then checks one item. The group's mark is now off, and
    // UnCheckAllInGroup must still clear that item.
    checks()->UnCheckAllInGroup(group);
    group->Item(0)->SetChecked(true);
    ASSERT_FALSE(group->Checked());
    checks()->UnCheckAllInGroup(group);
    EXPECT_FALSE(group->Item(0)->Checked()) << "an unchecked group's checked item";
    EXPECT_EQ(checks()->Count(), 0);

    // A disabled group's items stay unchecked. The call with a null group only has to return
    // without any effect.
    group->SetEnabled(false);
    checks()->CheckAllInGroup(group);
    EXPECT_EQ(checks()->Count(), 0) << "a disabled group checks nothing";
    checks()->CheckAllInGroup(nullptr);
}

// With hidden checked items allowed, a hidden item keeps its check and is counted. Deleting it
// must still take it out of both the count and the array.
TEST_F(CheckTest, AFreedItemIsNoLongerCountedEvenWhereHiddenItemsStayChecked)
{
    lv->SetAllowHiddenCheckedItems(true);
    TLqGroup* group = group_with(2);
    group->Item(0)->SetChecked(true);
    group->Item(0)->SetVisible(false);
    EXPECT_TRUE(group->Item(0)->Checked());
    EXPECT_EQ(checks()->Count(), 1);

    group->Items()->Delete(0);
    EXPECT_EQ(checks()->Count(), 0);
    EXPECT_TRUE(checks()->CheckedToArray().empty());
}

// Only one object holds the pending check. Setting it on a second item clears the first, and
// deleting the holder, whether an item or a group, leaves no pending object.
TEST_F(CheckTest, ThePendingCheckMovesAndAFreedObjectIsForgotten)
{
    TLqGroup* group = group_with(3);
    checks()->SetPendingCheck(group->Item(0));
    checks()->SetPendingCheck(group->Item(1));
    EXPECT_FALSE(group->Item(0)->CheckPending()) << "the first press lost it";
    EXPECT_TRUE(group->Item(1)->CheckPending());
    EXPECT_EQ(checks()->PendingObject(), group->Item(1));

    // Deleting the holder must also clear the manager's pointer, which would otherwise still name
    // the freed item.
    group->Items()->Delete(1);
    EXPECT_EQ(checks()->PendingObject(), nullptr);

    checks()->SetPendingCheck(group);
    lv->Groups()->Delete(0);
    EXPECT_EQ(checks()->PendingObject(), nullptr) << "groups too";
}

// ---- Hot tracking ------------------------------------------------------------------------------

struct HotTrackEvent {
    // One OnItemHotTrack call: the item, and whether tracking began or ended. The defaulted
    // comparison lets whole event lists be compared in one EXPECT_EQ.
    TLqItem* item;
    TLqHotTrackState state;
    bool operator==(const HotTrackEvent&) const = default;
};

// Sets up three items, each with a check box, an icon and a caption laid out by the test strip
// view. Hot tracking is enabled and the control focused, and every hot-track event is recorded in
// order.
class HotTrackTest : public ListviewFixture {
protected:
    TLqGroup* group = nullptr;
    std::vector<HotTrackEvent> events;

    void SetUp() override
    {
        ListviewFixture::SetUp();
        // Every item takes the check-strip layout, so check box, icon and caption get separate
        // rectangles the tests can aim the pointer at.
        lv->OnItemCustomView = [](TCustomLqListview*, TLqItem*, TLqListStyle,
                                  TLqViewItemClass& view) { view = CheckIconTextView::Info(); };
        // Check boxes are turned on so each item has a box to hover over.
        lv->GetPaintInfoItem()->SetCheckType(ectBox);
        group = lv->Groups()->Add(nullptr);
        for (int i = 0; i < 3; ++i)
            group->Items()->Add(nullptr)->SetCaption(QStringLiteral("ooooooo"));
        lv->OnItemHotTrack = [this](TCustomLqListview*, TLqItem* item, TLqHotTrackState state,
                                    const TPoint&) {
            events.push_back({item, state});
        };
        // Tracking is switched on and the control focused for every test; the OnlyFocused test
        // shows that focus can matter.
        hot()->SetEnabled(true);
        lv->SetFocus();
    }
    // Removed because the handler captures this fixture.
    void TearDown() override { lv->OnItemHotTrack = nullptr; }
    // Item rectangles come in view coordinates. window_rect maps them to window pixels using the
    // scroll position, and middle picks the centre: for example, (10, 20, 30, 40) gives (20, 30).
    TLqRectArrayObject rects(TLqItem* item) const
    {
        TLqRectArrayObject result;
        item->ItemRectArray(nullptr, lv->Canvas(), result);
        return result;
    }
    TRect window_rect(const TRect& view_rect) const
    {
        return lv->Scrollbars()->MapViewRectToWindowRect(view_rect, true);
    }
    static TPoint middle(const TRect& r)
    {
        return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    }
    TPoint on_text(TLqItem* item) const { return middle(window_rect(rects(item).TextRect)); }
    TPoint on_icon(TLqItem* item) const { return middle(window_rect(rects(item).IconRect)); }
    TPoint on_check(TLqItem* item) const { return middle(window_rect(rects(item).CheckRect)); }
    // A point below every item.
    static TPoint empty_space() { return TPoint{150, 190}; }
    // Sends the move synchronously, with x in the low word and y in the high word of lParam, so
    // the manager's state can be checked right after.
    void move(TPoint at) { SendMessageW(lv->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(at.X, at.Y)); }

    // Pixels of the item's caption strip near the highlight colour, and the longest run
    // of them along one row (an underline spans the caption). The cell's frame, drawn in
    // the same colour along its edges, is left out.
    struct Ink {
        // The number of matching pixels, the longest horizontal run of them, and their leftmost
        // and rightmost columns.
        int pixels = 0;
        int longest_run = 0;
        int left = INT_MAX;
        int right = INT_MIN;
        // Width spans leftmost to rightmost inclusive. With no pixels, left and right still hold
        // their starting extremes, so 0 is returned instead.
        int width() const { return pixels > 0 ? right - left + 1 : 0; }
    };
    // Reads the window's painted surface and scans the caption strip row by row, clamped to the
    // surface. A pixel matches when its red, green and blue together differ from the highlight
    // colour by less than 60: for example, (10, 20, 200) against (0, 0, 215) gives 10 + 20 + 15 =
    // 45. The run counter resets at every non-matching pixel and at each new row.
    Ink highlight_ink(TLqItem* item) const
    {
        const QImage surface = platform::test::WindowSurface(lv->Handle());
        const TColor highlight = ColorToRGB(clHighlight);
        const int r = GetRValue(highlight), g = GetGValue(highlight), b = GetBValue(highlight);
        TRect strip = window_rect(rects(item).TextRect);
        strip.Left += 2;
        strip.Right -= 2;
        strip.Bottom -= 2;
        Ink ink;
        for (int y = std::max(strip.Top, 0); y < std::min(strip.Bottom, surface.height()); ++y) {
            int run = 0;
            for (int x = std::max(strip.Left, 0); x < std::min(strip.Right, surface.width()); ++x) {
                const QRgb pixel = surface.pixel(x, y);
                const bool near = std::abs(qRed(pixel) - r) + std::abs(qGreen(pixel) - g) +
                                      std::abs(qBlue(pixel) - b) <
                                  60;
                run = near ? run + 1 : 0;
                if (near) {
                    ++ink.pixels;
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                }
                ink.longest_run = std::max(ink.longest_run, run);
            }
        }
        return ink;
    }
};

// Moving onto the caption must fire one enable event, make the item hot and set the hand cursor.
// The caption then repaints in the highlight colour, with or without an underline, and moving away
// undoes all of it.
TEST_F(HotTrackTest, OverACaptionTheItemIsHotWithHandCursorAndHighlightedUnderlinedText)
{
    TLqItem* item = group->Item(0);
    // Paint first so the caption is checked in its normal look before any hover.
    UpdateWindow(lv->Handle());
    ASSERT_EQ(highlight_ink(item).pixels, 0) << "a plain caption";

    struct Case {
        const char* name;
        bool underline;
    };
    for (const Case& c : {Case{"underlined", true}, Case{"plain hot text", false}}) {
        SCOPED_TRACE(c.name);
        hot()->SetUnderline(c.underline);
        events.clear();
        move(on_text(item));
        EXPECT_EQ(events, (std::vector<HotTrackEvent>{{item, ehsEnable}}));
        EXPECT_EQ(hot()->HotObject(), item);
        EXPECT_EQ(lv->Cursor(), crHandPoint);
        UpdateWindow(lv->Handle());
        const Ink hot_ink = highlight_ink(item);
        EXPECT_GT(hot_ink.pixels, 0) << "the caption in the hot colour";
        // An underline is one unbroken row across the caption: with ink 40 pixels wide, the
        // longest run must reach 30. Without an underline the runs are short glyph strokes, under
        // 20 at that width.
        if (c.underline)
            EXPECT_GE(hot_ink.longest_run, hot_ink.width() * 3 / 4);
        else
            EXPECT_LT(hot_ink.longest_run, hot_ink.width() / 2);

        move(on_text(item));
        EXPECT_EQ(events.size(), 1u) << "the same object again changes nothing";

        // Leaving for empty space fires the disable event for the same item, restores the default
        // cursor and repaints the caption without the highlight.
        move(empty_space());
        EXPECT_EQ(events, (std::vector<HotTrackEvent>{{item, ehsEnable}, {item, ehsDisable}}));
        EXPECT_EQ(hot()->HotObject(), nullptr);
        EXPECT_EQ(lv->Cursor(), crDefault);
        UpdateWindow(lv->Handle());
        EXPECT_EQ(highlight_ink(item).pixels, 0);
    }
}

// Pairs hot-track settings with pointer places: only a tracked part makes the item hot. Over the
// check box, even with htiAnyWhere, the item is not made hot; while tracking is on it becomes the
// hovered check object instead.
TEST_F(HotTrackTest, WhatIsHotFollowsTheTrackedPartsAndCheckBoxesAreHoveredInstead)
{
    TLqItem* item = group->Item(1);
    enum Where {
        Text,
        Icon,
        Check
    };
    struct Case {
        const char* name;
        bool enabled;
        TLqHotTrackRectItems track;
        Where where;
        bool hot;
        bool check_hover;
    };
    const Case cases[] = {
        {"text, text tracked", true, {htiText}, Text, true, false},
        {"text, icon tracked", true, {htiIcon}, Text, false, false},
        {"icon, icon tracked", true, {htiIcon}, Icon, true, false},
        {"icon, anywhere", true, {htiAnyWhere}, Icon, true, false},
        {"nothing tracked", true, {}, Text, false, false},
        {"check box", true, {htiAnyWhere}, Check, false, true},
        {"check box, tracking off", false, {htiAnyWhere}, Check, false, false},
    };
    // Each case ends over empty space, which must clear the hover, so the next case starts with
    // nothing hovered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hot()->SetEnabled(c.enabled);
        hot()->SetItemTrack(c.track);
        const TPoint at = c.where == Text   ? on_text(item)
                          : c.where == Icon ? on_icon(item)
                                            : on_check(item);
        move(at);
        EXPECT_EQ(hot()->HotObject(), c.hot ? item : nullptr);
        EXPECT_EQ(item->HotTracking(), c.hot);
        EXPECT_EQ(hot()->PendingObjectCheck(), c.check_hover ? item : nullptr);
        EXPECT_EQ(item->CheckHovering(), c.check_hover);
        move(empty_space());
        EXPECT_EQ(hot()->PendingObjectCheck(), nullptr);
        EXPECT_FALSE(item->CheckHovering());
    }
}

// A capture the control already held is kept through the start and end of hot tracking, while the
// cursor still changes.
TEST_F(HotTrackTest, AMouseCaptureHeldBeforeIsHeldAfterwards)
{
    SetCapture(lv->Handle());
    move(on_text(group->Item(0)));
    EXPECT_EQ(lv->Cursor(), crHandPoint);
    EXPECT_EQ(GetCapture(), lv->Handle());
    move(empty_space());
    EXPECT_EQ(lv->Cursor(), crDefault);
    EXPECT_EQ(GetCapture(), lv->Handle());
    ReleaseCapture();
}

// With OnlyFocused set, moves over a caption do nothing while the control lacks focus. Once
// focused, tracking starts, and taking the focus away ends it with a disable event.
TEST_F(HotTrackTest, OnlyFocusedTracksNothingWithoutTheFocusAndEndsWithIt)
{
    hot()->SetOnlyFocused(true);
    SetFocus(nullptr);
    ASSERT_FALSE(lv->Focused());
    move(on_text(group->Item(0)));
    EXPECT_EQ(hot()->HotObject(), nullptr);
    EXPECT_TRUE(events.empty());

    lv->SetFocus();
    move(on_text(group->Item(0)));
    EXPECT_EQ(hot()->HotObject(), group->Item(0));
    SetFocus(nullptr);
    EXPECT_EQ(hot()->HotObject(), nullptr) << "losing the focus ends hot tracking";
    EXPECT_EQ(events.back(), (HotTrackEvent{group->Item(0), ehsDisable}));
}

// Switching tracking off clears the hot item, its flag and the hand cursor at once. A
// WM_MOUSELEAVE message ends tracking the same way as moving off.
TEST_F(HotTrackTest, TurningHotTrackingOffOrLeavingTheControlEndsIt)
{
    TLqItem* item = group->Item(0);
    move(on_text(item));
    ASSERT_EQ(lv->Cursor(), crHandPoint);
    hot()->SetEnabled(false);
    EXPECT_EQ(hot()->HotObject(), nullptr);
    EXPECT_FALSE(item->HotTracking());
    EXPECT_EQ(lv->Cursor(), crDefault) << "no hand cursor left behind";

    hot()->SetEnabled(true);
    move(on_text(item));
    ASSERT_EQ(hot()->HotObject(), item);
    SendMessageW(lv->Handle(), WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(hot()->HotObject(), nullptr);
    EXPECT_EQ(events.back(), (HotTrackEvent{item, ehsDisable}));
}

// The hot item and the hovered check object are each cleared when their item is deleted.
TEST_F(HotTrackTest, FreeingTheHotOrHoveredItemClearsTheManagersPointers)
{
    move(on_text(group->Item(0)));
    ASSERT_EQ(hot()->HotObject(), group->Item(0));
    // The hovered check object is set directly, on a different item from the hot one.
    hot()->SetHotCheckObject(group->Item(1));

    // The hovered item is deleted first, leaving the hot item in place to be deleted next.
    group->Items()->Delete(1);
    EXPECT_EQ(hot()->PendingObjectCheck(), nullptr);
    group->Items()->Delete(0);
    EXPECT_EQ(hot()->HotObject(), nullptr);

    // The next move starts afresh on what is left.
    move(on_text(group->Item(0)));
    // After both deletions the old third item sits at position 0, and it becomes hot on the next
    // move.
    EXPECT_EQ(hot()->HotObject(), group->Item(0));
    // Clearing every item clears the hot pointer too; the last move then runs over an empty list.
    lv->Items()->Clear();
    EXPECT_EQ(hot()->HotObject(), nullptr);
    move(empty_space());
}

}

}

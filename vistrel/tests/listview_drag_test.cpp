// Drags inside the list-view control: the rectangle that selects (its steps, its
// auto-scroll on the test clock, its drawing), items dragged over the control with the
// highlight and the insert mark and moved by a drop, and columns dragged in the header.
// Drags over the control come through its drop target as the platform's drag loop
// would call it.

#include "framework/forms.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/drag_managers.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "platform/clipboard.h"
#include "platform/gdi.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace listview_drag_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// 0x00RRGGBB, as a 32-bit bitmap holds the colour.
uint32_t pixel_of(TColor color)
{
    // ColorToRGB gives the colour with red in the low byte; swapping the low and high bytes puts
    // red at bits 16 to 23, so pure red 0x0000FF becomes 0xFF0000, the layout the bitmap's scan
    // lines hold.
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(color));
    return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}

// The blend of the common units: (d * (256 - a) + s * a) / 256 per channel.
uint32_t blended(uint32_t d, uint32_t s, uint32_t a)
{
    // Each of the three low bytes is blended on its own and the top byte stays zero, to match the
    // pixel lambda's 0xFFFFFF mask. For example, d = 255, s = 0 and a = 70 give (255 * 186) / 256
    // = 185 after integer division.
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t dc = (d >> shift) & 0xFF;
        const uint32_t sc = (s >> shift) & 0xFF;
        result |= ((dc * (256 - a) + sc * a) / 256) << shift;
    }
    return result;
}

// A control of 300 by 200 pixels without border in a window, its items several
// selectable at once.
class DragTest : public ::testing::Test {
protected:
    // gtest builds a fresh fixture for every test, so each test gets its own control and window.
    TOwned<TLqListview> lv{new TLqListview(nullptr)};

    // The 300 by 200 size fixes the numbers the tests rely on: y = 195 lies in the bottom band,
    // and a page down scrolls by 200.
    void SetUp() override
    {
        platform::test::AdvanceClock(0);
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 300, 200);
        // A window handle must exist before any test sends messages to lv->Handle() or registers
        // it as a drop target.
        lv->HandleNeeded();
        lv->Selection()->SetMultiSelect(true);
    }
    // The Ctrl test presses the key through the test key state; an ASSERT that fails in it still
    // reaches TearDown, so Ctrl never stays down for the next test.
    void TearDown() override { platform::test::SetKeyState(VK_CONTROL, false); }
    // Captions run "item 0", "item 1" and so on, in insertion order; captions() and the drop tests
    // compare against these strings.
    TLqGroup* group_with(int items)
    {
        TLqGroup* group = lv->Groups()->Add(nullptr);
        for (int i = 0; i < items; ++i)
            group->Items()->Add(nullptr)->SetCaption(QStringLiteral("item %1").arg(i));
        return group;
    }
    // Indexes the control's item list as a whole, not one group's list.
    TLqItem* item(int index) const { return lv->Items()->Items(index); }
    TRect window_rect(TLqItem* it) const
    {
        return lv->Scrollbars()->MapViewRectToWindowRect(it->ViewRect(), true);
    }
    // Takes client coordinates and packs them into lParam as the real mouse messages carry them.
    LRESULT send(UINT msg, WPARAM keys, TPoint at)
    {
        // The pointer goes there for the auto-scroll; the move that its placing queues
        // is the one sent here, with the keys.
        const TPoint screen = lv->ClientToScreen(at);
        // Placing the cursor queues a WM_MOUSEMOVE without the test's key flags. The loop below
        // drains every queued move, so the only move the control sees is the one sent with the
        // keys.
        SetCursorPos(screen.X, screen.Y);
        MSG queued{};
        while (PeekMessageW(&queued, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
        }
        return SendMessageW(lv->Handle(), msg, keys, MAKELPARAM(at.X, at.Y));
    }
    // The clock moves first, so that processing the messages fires every timer that has become due
    // by then.
    void tick(UINT milliseconds)
    {
        platform::test::AdvanceClock(milliseconds);
        Application->ProcessMessages();
    }
    // Gives indices in ascending order across all items, so one vector comparison checks both
    // which items are selected and how many.
    std::vector<int> selected() const
    {
        std::vector<int> indices;
        for (int i = 0; i < lv->Items()->Count(); ++i)
            if (item(i)->Selected())
                indices.push_back(i);
        return indices;
    }
};

}

// ---- The drag rectangle ----------------------------------------------------------------------

TEST_F(DragTest, APointRectangleIsOnePixelAndTheWindowRectangleFollowsTheScroll)
{
    TLqDragRectManager* drag = lv->DragRect();
    // Anchor and drag point are equal here, yet the rectangle still gets a one-pixel width and
    // height.
    drag->SetAnchorPoint(TPoint{10, 10});
    drag->SetDragPoint(TPoint{10, 10});
    EXPECT_EQ(drag->SelectionRect(), (TRect{10, 10, 11, 11}));
    drag->SetAnchorPoint(TPoint{40, 30});
    // The anchor now lies below and to the right of the drag point; the corners are sorted, and a
    // rectangle that isn't degenerate gets no extra pixel.
    EXPECT_EQ(drag->SelectionRect(), (TRect{10, 10, 40, 30})) << "normalised";

    // Sixty items make the view tall enough to scroll by 25.
    group_with(60);
    lv->Scrollbars()->Scroll(0, 25);
    ASSERT_EQ(lv->Scrollbars()->OffsetY(), 25);
    // The view rectangle {10, 10, 40, 30} moves up by the offset of 25, giving Top = 10 - 25 = -15
    // and Bottom = 30 - 25 = 5. The horizontal offset is 0, so Left and Right are unchanged.
    EXPECT_EQ(drag->SelRectInWindowCoords(), (TRect{10, -15, 40, 5}));
}

TEST_F(DragTest, WithCtrlTheRectangleUnselectsASelectedItemAndSelectsItAgainWhenItLeaves)
{
    group_with(6);
    lv->DragRect()->SetEnabled(true);
    item(1)->SetSelected(true);
    const TRect second = window_rect(item(1));
    const int middle = (second.Left + second.Right) / 2;
    // Below the rows, under the second item: empty space.
    const TPoint start{middle, 195};
    // Checks that the press lands on no item, so it starts a rectangle rather than clicking an
    // item.
    ASSERT_EQ(lv->Groups()->ItemByPoint(lv->ViewPoint(start)), nullptr);
    const WPARAM keys = MK_LBUTTON | MK_CONTROL;
    // The key state is set as well as the MK_CONTROL flag, for code that asks the keyboard instead
    // of reading wParam.
    platform::test::SetKeyState(VK_CONTROL, true);
    send(WM_LBUTTONDOWN, keys, start);
    // Onto the icon, which a rectangle must reach to take the item.
    const TPoint over{middle, second.Top + 10};
    const TPoint off{middle, 190};
    // The selection follows the rectangle a step late: each place is visited twice.
    for (const TPoint at : {over, over})
        send(WM_MOUSEMOVE, keys, at);
    // Ctrl toggles: while the rectangle covers an item that was already selected, the item is
    // unselected.
    EXPECT_FALSE(item(1)->Selected());
    for (const TPoint at : {off, off})
        send(WM_MOUSEMOVE, keys, at);
    // Once the rectangle has left the item, the item gets back its state from before the drag.
    EXPECT_TRUE(item(1)->Selected());
    send(WM_LBUTTONUP, MK_CONTROL, off);
    // After the button comes up, the anchor returns to the origin and the previous rectangle is
    // empty.
    EXPECT_EQ(lv->DragRect()->AnchorPoint(), (TPoint{0, 0})) << "reset after the drag";
    EXPECT_TRUE(lv->DragRect()->PrevRect().IsEmpty());
}

TEST_F(DragTest, AutoScrollWaitsForTheDelayThenScrollsByTheDepthInTheBand)
{
    // Eighty items give a view taller than the 200-pixel window, which the ASSERT below confirms.
    group_with(80);
    lv->DragRect()->SetEnabled(true);
    TLqScrollbarManager* bars = lv->Scrollbars();
    ASSERT_GT(bars->MaxOffsetY(), 200) << "the view is taller than the window";
    // A press on an item starts the rectangle too while items are not dragged.
    send(WM_LBUTTONDOWN, MK_LBUTTON, TPoint{5, 5});
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{30, 100});
    ASSERT_TRUE(lv->DragRect()->Dragging());

    // y = 195 is inside the bottom band of a window 200 pixels high.
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{30, 195});
    tick(500);
    EXPECT_EQ(bars->OffsetY(), 0) << "the delay only ends at the first tick";
    EXPECT_TRUE(lv->DragRect()->AutoScrollDelayMet());
    tick(50);
    // With the 15-pixel term and the factor of 2 from the message, |200 - (195 + 15)| = 10, and 10
    // x 2 = 20 pixels per 50 ms tick.
    EXPECT_EQ(bars->OffsetY(), 20) << "|200 - (195 + 15)| x 2";
    tick(50);
    // The second tick in the band scrolls by the same 20, to 40.
    EXPECT_EQ(bars->OffsetY(), 40);

    // Below the window the step grows with the distance (a drag step scrolls too, once
    // the delay is met).
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{30, 230});
    int before = bars->OffsetY();
    tick(50);
    EXPECT_GT(bars->OffsetY() - before, 20) << "|200 - (230 + 15)| x 2 and more";

    // Out of every band the scrolling stops, and the delay runs afresh.
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{30, 100});
    EXPECT_FALSE(lv->DragRect()->AutoScrollDelayMet());
    before = bars->OffsetY();
    // Even 600 ms, longer than the 500 ms delay, scrolls nothing while the pointer is out of every
    // band.
    tick(600);
    EXPECT_EQ(bars->OffsetY(), before);

    // At the largest offset the view can't move further down, so the band at the bottom does
    // nothing.
    bars->SetOffsetY(bars->MaxOffsetY());
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{30, 195});
    tick(500);
    tick(50);
    EXPECT_EQ(bars->OffsetY(), bars->MaxOffsetY()) << "no band at the bottom of the view";
    send(WM_LBUTTONUP, 0, TPoint{30, 195});
    // The button release stops the auto-scroll timer.
    EXPECT_FALSE(lv->DragRect()->HasTimer());
}

TEST_F(DragTest, KeysScrollTheViewWhileTheRectangleIsDragged)
{
    group_with(80);
    lv->DragRect()->SetEnabled(true);
    TLqScrollbarManager* bars = lv->Scrollbars();
    send(WM_LBUTTONDOWN, MK_LBUTTON, TPoint{5, 5});
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{30, 100});
    // The drag is checked to be running, so the keys below act during a rectangle drag.
    ASSERT_TRUE(lv->States().Contains(ebcsDragSelecting));
    // An lParam of 1 is a WM_KEYDOWN repeat count of one. Page Down scrolls by the window height,
    // 200.
    SendMessageW(lv->Handle(), WM_KEYDOWN, VK_NEXT, 1);
    EXPECT_EQ(bars->OffsetY(), 200);
    // The drag point is kept in view coordinates: window y = 100 plus the offset of 200 gives 300,
    // so the rectangle grows with what scrolled in.
    EXPECT_EQ(lv->DragRect()->DragPoint().Y, 300) << "the rectangle grows with the content";
    SendMessageW(lv->Handle(), WM_KEYDOWN, VK_HOME, 1);
    EXPECT_EQ(bars->OffsetY(), 0);
    send(WM_LBUTTONUP, 0, TPoint{30, 100});
}

TEST_F(DragTest, TheRectangleIsBlendedWithAFrameOrDrawnAsAFocusFrame)
{
    TLqDragRectManager* drag = lv->DragRect();
    // With anchor (20, 30) and drag point (120, 90) the rectangle is {20, 30, 120, 90}; pixels 20
    // to 119 and 30 to 89 are inside.
    drag->SetAnchorPoint(TPoint{20, 30});
    drag->SetDragPoint(TPoint{120, 90});
    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(300, 200);
    auto pixel = [&bitmap](int x, int y) {
        // The mask drops the top byte, which the fill leaves undefined for the comparison.
        return static_cast<const uint32_t*>(bitmap.ScanLine(y))[x] & 0xFFFFFF;
    };
    auto clear = [&bitmap] {
        bitmap.Canvas()->Brush()->SetColor(clWindow);
        bitmap.Canvas()->FillRect(TRect{0, 0, 300, 200});
    };
    const uint32_t window = pixel_of(clWindow);
    const uint32_t highlight = pixel_of(clHighlight);
    TLqSelectionManager* selection = lv->Selection();
    selection->SetAlphaBlendSelRect(true);
    clear();
    drag->PaintSelectionRect(bitmap.Canvas());
    // The inside of the rectangle is the highlight laid over the window colour at alpha 70 out of
    // 256.
    EXPECT_EQ(pixel(60, 60), blended(window, highlight, 70));
    EXPECT_EQ(pixel(119, 89), highlight) << "a one-pixel frame";
    EXPECT_EQ(pixel(20, 30), highlight);
    // One pixel in from the corner the frame has ended, and the blend shows.
    EXPECT_EQ(pixel(21, 31), blended(window, highlight, 70));
    EXPECT_EQ(pixel(120, 90), window) << "the right and bottom edges are outside";

    selection->SetAlphaBlendSelRect(false);
    clear();
    drag->PaintSelectionRect(bitmap.Canvas());
    EXPECT_EQ(pixel(60, 60), window) << "a frame only";
    int changed = 0;
    // On row 30, the top edge, the dotted focus frame changes only some of the 100 pixels, so the
    // count has to fall strictly between 30 and 100.
    for (int x = 20; x < 120; ++x)
        changed += pixel(x, 30) != window ? 1 : 0;
    EXPECT_GT(changed, 30) << "a dotted frame along the top";
    EXPECT_LT(changed, 100);
}

// ---- Items dragged over the control --------------------------------------------------------

namespace {

// Drags through the control's drop target with a data object that the control made,
// as a drag that started on its own items.
class ItemDragTest : public DragTest {
protected:
    // The data object is linked to lv in SetUp, so a drag carrying it counts as one of the
    // control's own items.
    TInterfacePtr<TLqDataObjectManager> data = NewInterfaced<TLqDataObjectManager>();
    TInterfacePtr<IDropTarget> target;

    void SetUp() override
    {
        DragTest::SetUp();
        lv->DragManager()->SetEnabled(true);
        lv->DragManager()->InsertMark()->SetEnabled(true);
        data->SetListview(lv.get());
        // The control's drop target is called directly, as the platform's drag loop would call it.
        target = Supports<IDropTarget>(lv->DropTargetObject());
    }
    void TearDown() override
    {
        // Clears the data object's link to lv before the fixture's members are destroyed; this
        // derived fixture's members go before the base's lv.
        data->SetListview(nullptr);
        DragTest::TearDown();
    }
    // The drop target interface takes screen coordinates, so client points are converted.
    POINTL screen(TPoint at) const
    {
        const TPoint s = lv->ClientToScreen(at);
        return POINTL{s.X, s.Y};
    }
    // Each call offers both move and copy and returns the effect that the target left in place.
    DWORD enter(IDataObject* object, TPoint at)
    {
        DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
        target->DragEnter(object, MK_LBUTTON, screen(at), &effect);
        return effect;
    }
    DWORD over(TPoint at)
    {
        DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
        target->DragOver(MK_LBUTTON, screen(at), &effect);
        return effect;
    }
    // The drop passes no key flags: by this point the button has been released.
    void drop(IDataObject* object, TPoint at)
    {
        DWORD effect = DROPEFFECT_MOVE | DROPEFFECT_COPY;
        target->Drop(object, 0, screen(at), &effect);
    }
    std::vector<QString> captions(TLqGroup* group) const
    {
        std::vector<QString> names;
        for (int i = 0; i < group->ItemCount(); ++i)
            names.push_back(group->Item(i)->Caption());
        return names;
    }
};

}

TEST_F(ItemDragTest, TheLeftQuarterOfAnItemShowsAMarkCentredOnItsLeftEdge)
{
    group_with(6);
    // The test relies on the icon view being the default, since only there do insert marks stand
    // upright.
    ASSERT_EQ(lv->View(), elsIcon) << "a view whose marks stand upright";
    const TRect r = item(2)->ViewRect();
    const TRect w = window_rect(item(2));
    enter(data.get(), TPoint{w.Left + 2, w.Top + 10});
    over(TPoint{w.Left + 2, w.Top + 10});
    TLqInsertMark* mark = lv->DragManager()->InsertMark();
    EXPECT_TRUE(mark->Visible());
    EXPECT_EQ(mark->DropMarkerDir(), dmdVert);
    // DisplayRect is in view coordinates: six pixels wide, centred on the item's left edge (r.Left
    // ± 3), and as tall as the item.
    EXPECT_EQ(mark->DisplayRect(), (TRect{r.Left - 3, r.Top, r.Left + 3, r.Bottom}));
    EXPECT_EQ(mark->Position(), eipBefore);
    EXPECT_EQ(mark->Target(), item(2));
    EXPECT_FALSE(item(2)->Hilighted()) << "the mark wins over the highlight";

    // The right edge gives a mark after the item, centred on r.Right.
    over(TPoint{w.Right - 2, w.Top + 10});
    EXPECT_EQ(mark->DisplayRect(), (TRect{r.Right - 3, r.Top, r.Right + 3, r.Bottom}));
    EXPECT_EQ(mark->Position(), eipAfter);

    // Leaving hides the mark and ends the drag manager's drag state.
    target->DragLeave();
    EXPECT_FALSE(mark->Visible());
    EXPECT_FALSE(lv->DragManager()->Dragging());
}

TEST_F(ItemDragTest, TheItemUnderTheMouseIsHighlightedWhileNoMarkShows)
{
    group_with(6);
    // With the insert mark off, the item under the pointer becomes the drop target and is
    // highlighted.
    lv->DragManager()->InsertMark()->SetEnabled(false);
    TLqRectArrayObject rects;
    // The centre of ClickSelectBoundsRect is a point that surely hits item 3.
    item(3)->ItemRectArray(nullptr, lv->Canvas(), rects);
    const TRect w = lv->Scrollbars()->MapViewRectToWindowRect(rects.ClickSelectBoundsRect, true);
    const TPoint middle{(w.Left + w.Right) / 2, (w.Top + w.Bottom) / 2};
    enter(data.get(), middle);
    over(middle);
    EXPECT_TRUE(item(3)->Hilighted());
    EXPECT_EQ(lv->DragManager()->DropTarget(), item(3));
    target->DragLeave();
    EXPECT_FALSE(item(3)->Hilighted());
    EXPECT_EQ(lv->DragManager()->DropTarget(), nullptr);
}

TEST_F(ItemDragTest, SelectedItemsDroppedOnAnAfterMarkLandBehindItInOrderAndStaySelected)
{
    TLqGroup* group = group_with(6);
    // Items 0, 2 and 5 are selected: some before the target, one after it.
    for (int i : {0, 2, 5})
        item(i)->SetSelected(true);
    TLqItem* target_item = item(3);
    const TRect w = window_rect(target_item);
    const TPoint at{w.Right - 2, w.Top + 10};
    enter(data.get(), at);
    over(at);
    ASSERT_EQ(lv->DragManager()->InsertMark()->Position(), eipAfter);
    // The dragged items leave their places and go in after item 3, in their old order. The rest
    // stay as 1, 3, 4, which gives 1, 3, 0, 2, 5, 4.
    drop(data.get(), at);
    EXPECT_EQ(captions(group),
              (std::vector<QString>{"item 1", "item 3", "item 0", "item 2", "item 5", "item 4"}));
    // The moved items sit at indices 2 to 4 and are selected there.
    EXPECT_EQ(selected(), (std::vector<int>{2, 3, 4})) << "the moved items, selected again";
    EXPECT_FALSE(lv->DragManager()->InsertMark()->Visible());
    // Every item's stored index is renumbered to match its new place.
    for (int i = 0; i < group->ItemCount(); ++i)
        EXPECT_EQ(group->Item(i)->Index(), i);
}

TEST_F(ItemDragTest, ItemsDroppedOnAGroupsBandAreAppendedToIt)
{
    // Group margins give each group a top band that the drop can hit.
    lv->SetShowGroupMargins(true);
    TLqGroup* first = group_with(3);
    TLqGroup* second = lv->Groups()->Add(nullptr);
    second->Items()->Add(nullptr)->SetCaption(QStringLiteral("other"));
    item(0)->SetSelected(true);
    item(2)->SetSelected(true);
    const TRect band =
        lv->Scrollbars()->MapViewRectToWindowRect(second->BoundsRectTopMargin(), true);
    // {-1, -1} means nothing has been found yet. Both loops stop once at.X is set, so the first
    // point that hits the second group's header is kept.
    TPoint at{-1, -1};
    for (int y = band.Top; y < band.Bottom && at.X < 0; ++y)
        for (int x = band.Left; x < band.Right && at.X < 0; ++x) {
            TLqGroupHitTestInfoSet hit;
            if (lv->GroupHitTest(lv->ViewPoint(TPoint{x, y}), hit) == second &&
                hit.Contains(egtOnHeader))
                at = TPoint{x, y};
        }
    ASSERT_GE(at.X, 0) << "a point on the second group's band";
    enter(data.get(), at);
    over(at);
    EXPECT_EQ(lv->DragManager()->InsertMark()->Position(), eipHeader);
    drop(data.get(), at);
    EXPECT_EQ(captions(first), (std::vector<QString>{"item 1"}));
    // The dropped items are appended after the group's own item, in their old order.
    EXPECT_EQ(captions(second), (std::vector<QString>{"other", "item 0", "item 2"}));
    EXPECT_EQ(second->Item(2)->OwnerGroup(), second);
}

TEST_F(ItemDragTest, AForeignDropOnTheMarkMovesNothing)
{
    TLqGroup* group = group_with(4);
    item(0)->SetSelected(true);
    // A data object that isn't linked to the control, so its drop is not treated as a move of the
    // control's items.
    const auto foreign = NewInterfaced<TLqCommonDataObject>();
    const TRect w = window_rect(item(2));
    const TPoint at{w.Right - 2, w.Top + 10};
    bool dropped = false;
    lv->OnOLEDragDrop = [&](TObject*, IDataObject* object, TLqCommonKeyStates, const TPoint&,
                            TLqCommonDropEffects, TLqCommonDropEffect&, bool&) {
        // Records only whether the handler received the foreign object itself.
        dropped = object == static_cast<IDataObject*>(foreign.get());
    };
    enter(foreign.get(), at);
    over(at);
    ASSERT_TRUE(lv->DragManager()->InsertMark()->Visible());
    drop(foreign.get(), at);
    EXPECT_TRUE(dropped);
    // Although the mark showed, the order of the items is unchanged.
    EXPECT_EQ(captions(group), (std::vector<QString>{"item 0", "item 1", "item 2", "item 3"}));
}

TEST_F(ItemDragTest, ADisabledDragManagerRefusesEveryItemDrag)
{
    group_with(3);
    lv->DragManager()->SetEnabled(false);
    int entered = 0;
    lv->OnOLEDragEnter = [&](TObject*, IDataObject*, TLqCommonKeyStates, const TPoint&,
                             TLqCommonDropEffects, TLqCommonDropEffect&) { ++entered; };
    // A disabled drag manager refuses every effect on entry and on moves, and never reaches the
    // OnOLEDragEnter handler.
    EXPECT_EQ(enter(data.get(), TPoint{10, 10}), DROPEFFECT_NONE);
    EXPECT_EQ(over(TPoint{12, 10}), DROPEFFECT_NONE);
    EXPECT_EQ(entered, 0);
    target->DragLeave();
}

TEST_F(ItemDragTest, TheDragManagerRegistersTheWindowWhileItIsEnabled)
{
    // With the header's drag turned off and unregistered, only the item drag manager decides
    // whether the window is registered.
    lv->Header()->SetDraggable(false);
    lv->Header()->DragManager()->SetRegistered(false);
    lv->DragManager()->SetEnabled(false);
    EXPECT_FALSE(lv->States().Contains(ebcsOLERegistered));
    lv->DragManager()->SetEnabled(true);
    EXPECT_TRUE(lv->DragManager()->Registered());
    EXPECT_TRUE(lv->States().Contains(ebcsOLERegistered));
    // Switching the drag type away from OLE removes the registration, even while the manager is
    // enabled.
    lv->DragManager()->SetDragType(edtVCL);
    EXPECT_FALSE(lv->States().Contains(ebcsOLERegistered));
}

// ---- Columns dragged in the header ---------------------------------------------------------

namespace {

class ColumnDragTest : public ItemDragTest {
protected:
    void SetUp() override
    {
        ItemDragTest::SetUp();
        // The item drag manager is off, so drags over the header go only to the header's drag
        // manager.
        lv->DragManager()->SetEnabled(false);
        lv->SetView(elsReport);
        lv->Header()->SetVisible(true);
        // Four columns 60 wide are added inside one update batch; column k spans x = 60k to 60k +
        // 60.
        lv->BeginUpdate();
        lv->Header()->Columns()->Clear(true);
        for (int i = 0; i < 4; ++i)
            lv->Header()->Columns()->Add(nullptr)->SetWidth(60);
        lv->EndUpdate();
    }
    TLqColumn* column(int index) const { return lv->Header()->Columns()->Items(index); }
    // A data object as the header's drag start fills it for the column.
    TInterfacePtr<TLqDataObjectManager> column_drag(TCustomLqListview* control, TLqColumn* dragged)
    {
        auto object = NewInterfaced<TLqDataObjectManager>();
        TLqHeaderDragManager* manager = control->Header()->DragManager();
        manager->SetColumn(dragged);
        TLqCommonDropEffects effects;
        bool allow = false;
        manager->DoOLEDragStart(object.get(), effects, allow);
        EXPECT_TRUE(allow);
        EXPECT_EQ(effects, TLqCommonDropEffects{cdeMove});
        return object;
    }
    TPoint on_column(int index) const
    {
        const TRect r = column(index)->ViewRect();
        // Takes the middle of the column at y = 5, inside the header band.
        return TPoint{(r.Left + r.Right) / 2, 5};
    }
    std::vector<int> positions() const
    {
        // Reads each column's display position, taken by its index in the collection.
        std::vector<int> p;
        for (int i = 0; i < 4; ++i)
            p.push_back(column(i)->Position());
        return p;
    }
};

}

TEST_F(ColumnDragTest, AColumnDroppedOnAnotherTakesItsPlace)
{
    const auto object = column_drag(lv.get(), column(0));
    enter(object.get(), on_column(2));
    EXPECT_TRUE(lv->Header()->DragManager()->AllowDrop());
    EXPECT_EQ(over(on_column(2)), DROPEFFECT_MOVE);
    EXPECT_TRUE(column(2)->DropTarget());
    EXPECT_EQ(lv->Header()->DragManager()->TargetColumn(), column(2));
    drop(object.get(), on_column(2));
    // Column 0 takes column 2's place, and columns 1 and 2 each move one place left.
    EXPECT_EQ(positions(), (std::vector<int>{2, 0, 1, 3}));
    EXPECT_FALSE(column(2)->DropTarget()) << "the mark goes with the drop";
}

TEST_F(ColumnDragTest, ADropOnItselfOrBelowTheBandMovesNothing)
{
    auto object = column_drag(lv.get(), column(1));
    enter(object.get(), on_column(1));
    over(on_column(1));
    drop(object.get(), on_column(1));
    EXPECT_EQ(positions(), (std::vector<int>{0, 1, 2, 3}));

    object = column_drag(lv.get(), column(1));
    enter(object.get(), on_column(3));
    over(on_column(3));
    ASSERT_TRUE(column(3)->DropTarget());
    const TPoint below{on_column(3).X, lv->Header()->Height() + 10};
    // Moving below the header band refuses the drop and takes the drop-target mark off column 3.
    EXPECT_EQ(over(below), DROPEFFECT_NONE);
    EXPECT_FALSE(column(3)->DropTarget()) << "the mark goes as the mouse leaves the band";
    drop(object.get(), below);
    EXPECT_EQ(positions(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ColumnDragTest, AnotherControlsColumnIsRefused)
{
    // A second control with one column; its column_drag block names that control, which this
    // header refuses.
    TOwned<TLqListview> other{new TLqListview(nullptr)};
    other->SetBounds(0, 0, 300, 200);
    other->HandleNeeded();
    other->Header()->Columns()->Add(nullptr)->SetWidth(60);
    const auto object = column_drag(other.get(), other->Header()->Columns()->Items(0));
    enter(object.get(), on_column(2));
    EXPECT_FALSE(lv->Header()->DragManager()->AllowDrop());
    EXPECT_EQ(over(on_column(2)), DROPEFFECT_NONE);
    EXPECT_FALSE(column(2)->DropTarget());
    drop(object.get(), on_column(2));
    EXPECT_EQ(positions(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ColumnDragTest, OnlyAWholeBlockOfThisProgramNamingOneOfThisHeadersColumnsIsTaken)
{
    TLqHeaderDragManager* manager = lv->Header()->DragManager();
    TOwned<TLqListview> other{new TLqListview(nullptr)};
    TLqColumn* foreign_column = other->Header()->Columns()->Add(nullptr);
    // A block for column 1 of lv, built as the drag start would build it.
    const TLqHeaderDragBlock good = TLqHeaderDragManager::MakeBlock(lv.get(), column(1));
    struct Row {
        const char* name;
        TLqHeaderDragBlock block;
        size_t size;
        TLqColumn* expected;
    };
    std::vector<Row> rows{
        {"whole", good, sizeof good, column(1)},
        {"short", good, sizeof good - 1, nullptr},
        {"long", good, sizeof good + 1, nullptr},
        {"empty", good, 0, nullptr},
    };
    TLqHeaderDragBlock b = good;
    // Each row below changes one field of the good block, so each field is shown to be checked on
    // its own.
    b.Token ^= 1;
    rows.push_back({"another program", b, sizeof b, nullptr});
    b = good;
    b.Process += 1;
    rows.push_back({"another process", b, sizeof b, nullptr});
    b = good;
    b.Thread += 1;
    rows.push_back({"another thread", b, sizeof b, nullptr});
    b = good;
    b.Control = reinterpret_cast<uintptr_t>(other.get());
    rows.push_back({"another control", b, sizeof b, nullptr});
    b = good;
    b.Column = reinterpret_cast<uintptr_t>(foreign_column);
    rows.push_back({"another header's column", b, sizeof b, nullptr});
    b = good;
    // A column value that matches no column of this header.
    b.Column = 0x10;
    rows.push_back({"no column at all", b, sizeof b, nullptr});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The buffer is one byte longer than the block and zero-filled, so the "long" row reads a
        // defined byte.
        std::vector<unsigned char> bytes(sizeof(TLqHeaderDragBlock) + 1, 0);
        std::memcpy(bytes.data(), &row.block, sizeof row.block);
        EXPECT_EQ(manager->OwnColumnOf(bytes.data(), row.size), row.expected);
    }

    // A short block under the header's format: the drag is the header's, and refused.
    const auto object = NewInterfaced<TLqCommonDataObject>();
    // The block is 8 bytes short under the header's own format: the header recognises the drag as
    // its own, but refuses it.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof good - 8);
    std::memcpy(GlobalLock(memory), &good, sizeof good - 8);
    GlobalUnlock(memory);
    FORMATETC format = LqHeaderFormatEtc();
    STGMEDIUM medium;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = memory;
    // With fRelease TRUE, the data object takes ownership of the medium and its memory.
    ASSERT_EQ(object->SetData(&format, &medium, TRUE), S_OK);
    enter(object.get(), on_column(2));
    EXPECT_EQ(over(on_column(2)), DROPEFFECT_NONE);
    drop(object.get(), on_column(2));
    EXPECT_EQ(positions(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ColumnDragTest, TheColumnImageIsTheButtonAsTheHeaderPaintsIt)
{
    TLqHeaderDragManager* manager = lv->Header()->DragManager();
    manager->SetColumn(column(1));
    int width = 0;
    int height = 0;
    manager->DragImageSize(width, height);
    // The image is the button's size: the column's width of 60 and the header's height.
    EXPECT_EQ(width, 60);
    EXPECT_EQ(height, lv->Header()->Height());
    TBitmap image;
    image.SetPixelFormat(pf32bit);
    image.SetSize(width, height);
    TPoint hot_spot{};
    TColor transparent = clNone;
    bool handled = false;
    manager->DefaultDragImage(&image, TPoint{75, 6}, hot_spot, transparent, handled);
    EXPECT_TRUE(handled);
    // The hot spot is the point relative to the button: column 1 starts at x = 60, so (75, 6)
    // becomes (15, 6).
    EXPECT_EQ(hot_spot, (TPoint{15, 6}));
    // The control's colour is reported as the image's transparent colour.
    EXPECT_EQ(transparent, lv->Color());
}

TEST_F(ColumnDragTest, WithoutDraggableAPressAndMoveIsAPlainClick)
{
    lv->Header()->SetDraggable(false);
    std::vector<TLqColumn*> clicked;
    lv->OnColumnClick = [&](TObject*, TLqCommonMouseButton, TShiftState, TLqColumn* c) {
        clicked.push_back(c);
    };
    const TPoint press = on_column(1);
    send(WM_LBUTTONDOWN, MK_LBUTTON, press);
    // Without Draggable, a press arms no drag.
    EXPECT_FALSE(lv->Header()->State().Contains(ehsDragPending));
    // A move of 20 pixels doesn't start a drag either.
    send(WM_MOUSEMOVE, MK_LBUTTON, TPoint{press.X + 20, press.Y});
    EXPECT_FALSE(lv->Header()->State().Contains(ehsDragging));
    send(WM_LBUTTONUP, 0, TPoint{press.X + 20, press.Y});
    // The release reports one click, on the pressed column, and no column moves.
    EXPECT_EQ(clicked, std::vector<TLqColumn*>{column(1)});
    EXPECT_EQ(positions(), (std::vector<int>{0, 1, 2, 3}));
}

}

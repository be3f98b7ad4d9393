// Drags that run from a press on an item to their end: items dragged from one control to
// another through the platform's drag loop (its input taken from the queue, as without a
// window system), the framework's own drag of the control, and the window's one drop
// target registration that the item drag and the column drag share.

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
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

namespace listview_drag_run_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

// The text of a CF_UNICODETEXT medium in a new global block.
HGLOBAL text_block(const QString& text)
{
    const size_t bytes = (static_cast<size_t>(text.size()) + 1) * sizeof(char16_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    std::memcpy(GlobalLock(block), text.utf16(), bytes);
    GlobalUnlock(block);
    return block;
}

// The CF_UNICODETEXT that the data object gives, or a null string.
QString text_of(IDataObject* data)
{
    FORMATETC format;
    format.cfFormat = CF_UNICODETEXT;
    format.dwAspect = DVASPECT_CONTENT;
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    STGMEDIUM medium;
    if (data == nullptr || data->GetData(&format, &medium) != S_OK)
        return QString();
    const auto* text = static_cast<const char16_t*>(GlobalLock(medium.hGlobal));
    QString result = QString::fromUtf16(text);
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    return result;
}

// A shown form with two controls side by side, A on the left and B on the right, each
// 200 pixels square with six items in the icon view, several selectable at once.
class TwoControls : public ::testing::Test {
public:
    void SetUp() override
    {
        platform::test::AdvanceClock(0);
        Application->CreateForm(form);
        form->SetBounds(40, 30, 440, 220);
        a = place(0, "a");
        b = place(220, "b");
        form->Show();
        Application->ProcessMessages();
    }
    void TearDown() override
    {
        platform::test::SetKeyState(VK_LBUTTON, false);
        Free(form);
        Application->ProcessMessages();
    }

    TLqListview* place(int left, const char* name)
    {
        auto* lv = new TLqListview(form);
        lv->SetParent(form);
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(left, 0, 200, 200);
        lv->Selection()->SetMultiSelect(true);
        TLqGroup* group = lv->Groups()->Add(nullptr);
        for (int i = 0; i < 6; ++i)
            group->Items()->Add(nullptr)->SetCaption(QStringLiteral("%1 %2").arg(name).arg(i));
        return lv;
    }
    static TLqItem* item(TLqListview* lv, int index) { return lv->Items()->Items(index); }
    // The middle of the item's icon, in the control's client coordinates.
    static TPoint on_item(TLqListview* lv, int index)
    {
        const TRect r =
            lv->Scrollbars()->MapViewRectToWindowRect(item(lv, index)->ViewRect(), true);
        return TPoint{(r.Left + r.Right) / 2, r.Top + 10};
    }
    static std::vector<QString> captions(TLqListview* lv)
    {
        std::vector<QString> names;
        for (int i = 0; i < lv->Items()->Count(); ++i)
            names.push_back(item(lv, i)->Caption());
        return names;
    }
    // A's client point of the control's client point.
    TPoint in_a(TLqListview* lv, TPoint at) const
    {
        return a->ScreenToClient(lv->ClientToScreen(at));
    }
    // The left button goes down on A at the point, with the pointer there.
    void press_on_a(TPoint at)
    {
        const TPoint screen = a->ClientToScreen(at);
        SetCursorPos(screen.X, screen.Y);
        MSG queued{};
        while (PeekMessageW(&queued, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE)) {
        }
        platform::test::SetKeyState(VK_LBUTTON, true);
        SendMessageW(a->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.X, at.Y));
    }

    TForm* form = nullptr;
    TLqListview* a = nullptr;
    TLqListview* b = nullptr;
};

// ---- Items dragged through the platform's drag loop -----------------------------------------

// A gives the caption of the pressed item as text and allows a copy or a move; B takes
// item drags and shows insert marks.
class ItemDragRun : public TwoControls {
public:
    void SetUp() override
    {
        TwoControls::SetUp();
        for (TLqListview* lv : {a, b}) {
            lv->DragManager()->SetEnabled(true);
            lv->DragManager()->InsertMark()->SetEnabled(true);
        }
        a->OnOLEDragStart = [](TObject*, IDataObject*, TLqCommonDropEffects& available,
                               bool& allow) {
            available = TLqCommonDropEffects{cdeCopy, cdeMove};
            allow = true;
        };
        a->OnOLEGetData = [this](TObject*, const FORMATETC& format, STGMEDIUM& medium,
                                 bool& handled) {
            if (format.cfFormat != CF_UNICODETEXT || a->DragManager()->DragItem() == nullptr)
                return;
            medium.tymed = TYMED_HGLOBAL;
            medium.hGlobal = text_block(a->DragManager()->DragItem()->Caption());
            handled = true;
        };
        a->OnOLEDragEnd = [this](TObject*, IDataObject*, TLqOLEDragResult result,
                                 TLqCommonDropEffects effect, TLqCommonKeyStates) {
            ended.push_back(result);
            end_effect = effect;
        };
        b->OnOLEDragDrop = [this](TObject*, IDataObject* data, TLqCommonKeyStates, const TPoint&,
                                  TLqCommonDropEffects, TLqCommonDropEffect&,
                                  bool&) { dropped.push_back(text_of(data)); };
    }

    // The input that the drag loop reads, queued before the drag starts: the pointer to
    // the control's point (as A's window hears it), then the release or Escape.
    void queue_move(TLqListview* lv, TPoint at)
    {
        const TPoint p = in_a(lv, at);
        PostMessageW(a->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.X, p.Y));
    }
    void queue_release(TLqListview* lv, TPoint at)
    {
        const TPoint p = in_a(lv, at);
        PostMessageW(a->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.X, p.Y));
    }
    void queue_escape() { PostMessageW(a->Handle(), WM_KEYDOWN, VK_ESCAPE, 1); }
    // The move past the drag threshold that starts the drag; it returns when the drag
    // loop has ended.
    void start_drag(TPoint pressed)
    {
        SendMessageW(a->Handle(), WM_MOUSEMOVE, MK_LBUTTON,
                     MAKELPARAM(pressed.X + 12, pressed.Y + 12));
    }

    std::vector<TLqOLEDragResult> ended;
    TLqCommonDropEffects end_effect;
    std::vector<QString> dropped;
};

}

TEST_F(ItemDragRun, AnItemDroppedOnTheOtherControlGivesItsTextThere)
{
    const TPoint pressed = on_item(a, 1);
    press_on_a(pressed);
    ASSERT_TRUE(a->States().Contains(ebcsDragPending));
    queue_move(b, on_item(b, 4));
    queue_move(b, TPoint{on_item(b, 4).X + 2, on_item(b, 4).Y});
    queue_release(b, TPoint{on_item(b, 4).X + 2, on_item(b, 4).Y});
    start_drag(pressed);
    EXPECT_EQ(dropped, std::vector<QString>{QStringLiteral("a 1")});
    EXPECT_EQ(ended, std::vector<TLqOLEDragResult>{cdrDrop});
    EXPECT_EQ(end_effect, TLqCommonDropEffects{cdeMove}) << "no key held: a move";
    // Another control's items never move into B, nor do A's own move.
    EXPECT_EQ(captions(b), (std::vector<QString>{"b 0", "b 1", "b 2", "b 3", "b 4", "b 5"}));
    EXPECT_EQ(captions(a), (std::vector<QString>{"a 0", "a 1", "a 2", "a 3", "a 4", "a 5"}));
    EXPECT_FALSE(b->DragManager()->Dragging());
    EXPECT_FALSE(b->DragManager()->InsertMark()->Visible());
    EXPECT_FALSE(a->States().Contains(ebcsDragging)) << "the release came back to A";
    EXPECT_FALSE(a->States().Contains(ebcsLButtonDown));
    EXPECT_EQ(GetCapture(), nullptr);
}

// A control whose item drags were switched on before its window was made, with the
// header's column drags off, takes the drop all the same.
TEST_F(ItemDragRun, AControlSetUpBeforeItsWindowTakesTheDrop)
{
    Free(b);
    b = new TLqListview(form);
    b->SetBorderStyle(bsNone);
    b->Header()->SetDraggable(false);
    b->DragManager()->SetEnabled(true);
    TLqGroup* group = b->Groups()->Add(nullptr);
    for (int i = 0; i < 6; ++i)
        group->Items()->Add(nullptr)->SetCaption(QStringLiteral("b %1").arg(i));
    b->OnOLEDragDrop = [this](TObject*, IDataObject* data, TLqCommonKeyStates, const TPoint&,
                              TLqCommonDropEffects, TLqCommonDropEffect&,
                              bool&) { dropped.push_back(text_of(data)); };
    ASSERT_FALSE(b->HandleAllocated());
    b->SetParent(form);
    b->SetBounds(220, 0, 200, 200);
    Application->ProcessMessages();
    const TPoint pressed = on_item(a, 2);
    press_on_a(pressed);
    queue_move(b, on_item(b, 1));
    queue_move(b, TPoint{on_item(b, 1).X + 2, on_item(b, 1).Y});
    queue_release(b, TPoint{on_item(b, 1).X + 2, on_item(b, 1).Y});
    start_drag(pressed);
    EXPECT_EQ(dropped, std::vector<QString>{QStringLiteral("a 2")});
    EXPECT_EQ(ended, std::vector<TLqOLEDragResult>{cdrDrop});
}

TEST_F(ItemDragRun, EscapeCancelsTheDragAndNothingMoves)
{
    struct Case {
        const char* what;
        // Where the pointer rests when Escape is pressed: on B, or on the left edge of
        // one of A's own items (an insert mark of A, which a drop would move to).
        bool over_b;
    };
    const Case cases[] = {{"over the other control", true}, {"over the insert mark of A", false}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        ended.clear();
        dropped.clear();
        a->Selection()->ClearAll();
        const TPoint pressed = on_item(a, 1);
        press_on_a(pressed);
        TLqListview* over = row.over_b ? b : a;
        const TRect r =
            over->Scrollbars()->MapViewRectToWindowRect(item(over, 4)->ViewRect(), true);
        queue_move(over, TPoint{r.Left + 2, r.Top + 10});
        queue_escape();
        queue_release(over, TPoint{r.Left + 2, r.Top + 10});
        start_drag(pressed);
        EXPECT_EQ(ended, std::vector<TLqOLEDragResult>{cdrCancel});
        EXPECT_EQ(end_effect, TLqCommonDropEffects{cdeNone});
        EXPECT_TRUE(dropped.empty());
        EXPECT_EQ(captions(a), (std::vector<QString>{"a 0", "a 1", "a 2", "a 3", "a 4", "a 5"}));
        EXPECT_EQ(captions(b), (std::vector<QString>{"b 0", "b 1", "b 2", "b 3", "b 4", "b 5"}));
        EXPECT_FALSE(over->DragManager()->InsertMark()->Visible()) << "the mark goes with it";
        EXPECT_FALSE(over->DragManager()->Dragging());
        Application->ProcessMessages();
    }
}

// ---- The framework's own drag of the control ---------------------------------------------------

namespace {

// A starts the framework's drag of its focused item (the pressed one) by itself; B
// accepts framework drops.
class FrameworkDragRun : public TwoControls {
public:
    void SetUp() override
    {
        TwoControls::SetUp();
        TLqOLEDragManager* manager = a->DragManager();
        manager->SetEnabled(true);
        manager->SetDragType(edtVCL);
        manager->SetDragMode(dmAutomatic);
        b->OnDragOver = [](TObject*, TObject*, int, int, TDragState, bool& accept) {
            accept = true;
        };
        b->OnDragDrop = [this](TObject*, TObject* source, int x, int y) {
            drops.push_back(Drop{source, TPoint{x, y}});
        };
        a->OnEndDrag = [this](TObject*) { ++ends; };
    }

    // The pointer goes to the control's point; A's window, which holds the mouse, hears
    // it.
    void point_at(TLqListview* lv, TPoint at, UINT message = WM_MOUSEMOVE)
    {
        const TPoint screen = lv->ClientToScreen(at);
        SetCursorPos(screen.X, screen.Y);
        const TPoint p = a->ScreenToClient(screen);
        SendMessageW(a->Handle(), message, message == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                     MAKELPARAM(p.X, p.Y));
    }
    // A press on A's item and a move past the threshold.
    void drag_item_of_a(int index)
    {
        const TPoint pressed = on_item(a, index);
        press_on_a(pressed);
        point_at(a, TPoint{pressed.X + 12, pressed.Y + 12});
    }
    bool no_drag_state(TLqListview* lv) const
    {
        for (TLqControlState state : {ebcsDragPending, ebcsDragging, ebcsVCLDrag, ebcsLButtonDown})
            if (lv->States().Contains(state))
                return false;
        return true;
    }

    struct Drop {
        TObject* source;
        TPoint at;
    };
    std::vector<Drop> drops;
    int ends = 0;
};

}

TEST_F(FrameworkDragRun, TheFocusedItemIsDraggedOntoTheOtherControlsDragRoad)
{
    drag_item_of_a(1);
    ASSERT_TRUE(a->Dragging()) << "the control's own framework drag runs";
    EXPECT_TRUE(a->States().Contains(ebcsVCLDrag));
    EXPECT_EQ(a->Selection()->FocusedItem(), item(a, 1)) << "the press focused it";
    EXPECT_EQ(a->DragManager()->DragItem(), item(a, 1));
    EXPECT_TRUE(a->DragManager()->DragTarget()) << "A hears the drag while it is over A";

    // Over B the control's own steps run: its item under the pointer is highlighted.
    TLqRectArrayObject rects;
    item(b, 3)->ItemRectArray(nullptr, b->Canvas(), rects);
    const TRect icon = b->Scrollbars()->MapViewRectToWindowRect(rects.ClickSelectBoundsRect, true);
    const TPoint over{(icon.Left + icon.Right) / 2, (icon.Top + icon.Bottom) / 2};
    point_at(b, over);
    point_at(b, over);
    EXPECT_FALSE(a->DragManager()->DragTarget()) << "A was left";
    EXPECT_TRUE(b->DragManager()->DragTarget());
    EXPECT_TRUE(item(b, 3)->Hilighted());

    point_at(b, over, WM_LBUTTONUP);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].source, a);
    EXPECT_EQ(drops[0].at, over);
    EXPECT_FALSE(item(b, 3)->Hilighted()) << "the drop ends B's drag";
    EXPECT_FALSE(b->DragManager()->DragTarget());
    EXPECT_FALSE(a->Dragging());
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(no_drag_state(a));
    EXPECT_TRUE(no_drag_state(b));
    EXPECT_EQ(captions(b), (std::vector<QString>{"b 0", "b 1", "b 2", "b 3", "b 4", "b 5"}));
}

TEST_F(FrameworkDragRun, ADragThatEndsWithoutADropLeavesNoDragStateBehind)
{
    struct Case {
        const char* what;
        std::function<void(FrameworkDragRun&)> finish;
    };
    const Case cases[] = {
        {"Escape over B",
         [](FrameworkDragRun& t) {
             t.point_at(t.b, on_item(t.b, 3));
             SendMessageW(t.a->Handle(), WM_KEYDOWN, VK_ESCAPE, 1);
         }},
        // A takes no framework drops: the release over A itself drops nothing.
        {"a release over A",
         [](FrameworkDragRun& t) { t.point_at(t.a, on_item(t.a, 4), WM_LBUTTONUP); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        drops.clear();
        a->Selection()->ClearAll();
        drag_item_of_a(1);
        ASSERT_TRUE(a->Dragging());
        row.finish(*this);
        EXPECT_FALSE(a->Dragging());
        EXPECT_TRUE(drops.empty());
        EXPECT_FALSE(item(b, 3)->Hilighted());
        EXPECT_FALSE(b->DragManager()->DragTarget());
        EXPECT_TRUE(no_drag_state(a));
        platform::test::SetKeyState(VK_LBUTTON, false);

        // The next click on A is a plain click again: it selects the item.
        const TPoint click = on_item(a, 5);
        SendMessageW(a->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(click.X, click.Y));
        SendMessageW(a->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(click.X, click.Y));
        EXPECT_TRUE(item(a, 5)->Selected());
        EXPECT_TRUE(no_drag_state(a));
        Application->ProcessMessages();
    }
}

TEST_F(FrameworkDragRun, AFailingDragStartOnlyClearsTheDragStates)
{
    a->OnStartDrag = [](TObject*) { throw std::runtime_error("no drag today"); };
    EXPECT_NO_THROW(drag_item_of_a(1));
    for (TLqControlState state : {ebcsDragPending, ebcsDragging, ebcsVCLDrag})
        EXPECT_FALSE(a->States().Contains(state)) << state;
    point_at(b, on_item(b, 3), WM_LBUTTONUP);
    EXPECT_FALSE(a->Dragging());
    EXPECT_TRUE(drops.empty());
}

// ---- One registration for the item drag and the column drag --------------------------------

namespace {

class Registration : public TwoControls {
public:
    // Whether the control's window (A's) is registered as a drop target: a second
    // registration is refused then.
    static bool registered(TLqListview* lv)
    {
        const auto target = Supports<IDropTarget>(lv->DropTargetObject());
        const HRESULT result = RegisterDragDrop(lv->Handle(), target.get());
        if (result == S_OK)
            RevokeDragDrop(lv->Handle());
        return result == DRAGDROP_E_ALREADYREGISTERED;
    }
    bool registered() const { return registered(a); }
};

}

TEST_F(Registration, TheWindowStaysRegisteredWhileEitherDragWantsIt)
{
    TLqOLEDragManager* items = a->DragManager();
    TLqHeaderDragManager* columns = a->Header()->DragManager();
    ASSERT_TRUE(columns->Registered()) << "the header's column drag is on by default";
    ASSERT_TRUE(registered());
    struct Step {
        const char* what;
        std::function<void()> action;
        bool registered;
    };
    const Step steps[] = {
        {"item drags on", [&] { items->SetEnabled(true); }, true},
        {"item drags off: column drags still need it", [&] { items->SetEnabled(false); }, true},
        {"item drags on again", [&] { items->SetEnabled(true); }, true},
        {"item drags of the framework's kind", [&] { items->SetDragType(edtVCL); }, true},
        {"column drags off as well", [&] { columns->SetRegistered(false); }, false},
        {"item drags by the platform again",
         [&] {
             items->SetDragType(edtOLE);
             items->SetEnabled(false);
             items->SetEnabled(true);
         },
         true},
        {"column drags on, item drags off",
         [&] {
             columns->SetRegistered(true);
             items->SetEnabled(false);
         },
         true},
        {"both off", [&] { columns->SetRegistered(false); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(registered(), step.registered);
        EXPECT_EQ(a->States().Contains(ebcsOLERegistered), step.registered);
    }
}

// What the drags want is settled before the window exists; the window, when it is made,
// is registered whenever either drag takes drops.
TEST_F(Registration, TheWindowIsRegisteredWhenMadeForWhicheverDragWantsIt)
{
    const struct {
        const char* what;
        bool item_drags;
        bool column_drags;
        bool registered;
    } rows[] = {
        {"item drags alone", true, false, true},
        {"column drags alone", false, true, true},
        {"both", true, true, true},
        {"neither", false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto* lv = new TLqListview(form);
        lv->Header()->SetDraggable(row.column_drags);
        lv->DragManager()->SetEnabled(row.item_drags);
        ASSERT_FALSE(lv->HandleAllocated());
        lv->SetParent(form);
        lv->SetBounds(0, 0, 100, 100);
        lv->HandleNeeded();
        EXPECT_EQ(registered(lv), row.registered);
        EXPECT_EQ(lv->States().Contains(ebcsOLERegistered), row.registered);
        Free(lv);
    }
}

// The header's column drags switched on and off while the window exists register and
// revoke it as the item drags do, keeping it while the other still wants it.
TEST_F(Registration, ColumnDragsSwitchedLaterFollowAsItemDragsDo)
{
    TLqOLEDragManager* items = a->DragManager();
    ASSERT_FALSE(items->Enabled());
    const struct {
        const char* what;
        std::function<void()> action;
        bool registered;
    } steps[] = {
        {"column drags off", [&] { a->Header()->SetDraggable(false); }, false},
        {"column drags on", [&] { a->Header()->SetDraggable(true); }, true},
        {"item drags on as well", [&] { items->SetEnabled(true); }, true},
        {"column drags off: item drags still take drops", [&] { a->Header()->SetDraggable(false); },
         true},
        {"item drags off", [&] { items->SetEnabled(false); }, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.action();
        EXPECT_EQ(registered(), step.registered);
        EXPECT_EQ(a->States().Contains(ebcsOLERegistered), step.registered);
    }
}

TEST_F(Registration, AColumnDragStillLandsAfterItemDragsWereTurnedOff)
{
    a->DragManager()->SetEnabled(true);
    a->DragManager()->SetEnabled(false);
    a->SetView(elsReport);
    a->Header()->SetVisible(true);
    a->BeginUpdate();
    a->Header()->Columns()->Clear(true);
    for (int i = 0; i < 3; ++i)
        a->Header()->Columns()->Add(nullptr)->SetWidth(60);
    a->EndUpdate();
    Application->ProcessMessages();
    TLqColumn* first = a->Header()->Columns()->Items(0);
    TLqColumn* third = a->Header()->Columns()->Items(2);
    // The header starts its column drag on a press and a move; the platform's drag loop
    // then takes the queued input.
    const TPoint pressed{30, 5};
    press_on_a(pressed);
    const TRect target = third->ViewRect();
    const TPoint drop{(target.Left + target.Right) / 2, 5};
    PostMessageW(a->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(drop.X, drop.Y));
    PostMessageW(a->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(drop.X, drop.Y));
    SendMessageW(a->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(pressed.X + 15, pressed.Y));
    EXPECT_EQ(first->Position(), 2) << "the column was dropped on the third";
}

}

// Focus and tab order, the cursor over controls, and drawing on a control's canvas
// outside painting.

#include "framework/forms.h"
#include "framework/stdctrls.h"
#include "platform/qt.h"
#include "platform/user_paint.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <vector>

namespace focus_and_cursor_tests {

using namespace fw;

namespace {

// A focusable control, as the drawing view's paint box is.
class TFocusBox : public TCustomControl {
public:
    // Turning the tab stop on puts each box in the form's Tab cycle, which the first test walks.
    explicit TFocusBox(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
};

// Each test gets a 300×200 form owned by Application, with three focusable boxes that are both
// owned and parented by it; m_boxes only holds pointers to boxes the form owns.
class FocusForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_form = new TForm(Application);
        m_form->SetBounds(0, 0, 300, 200);
        for (int i = 0; i < 3; ++i) {
            auto* box = new TFocusBox(m_form);
            box->SetParent(m_form);
            // The left edges come out as 10, 70 and 130, so the 50-pixel-wide boxes sit in one row
            // with 10-pixel gaps.
            box->SetBounds(10 + 60 * i, 10, 50, 50);
            m_boxes.push_back(box);
        }
    }
    void TearDown() override
    {
        Free(m_form);
        // Pumping the queue after the free lets messages left over from the destroyed windows run
        // before the next test begins.
        Application->ProcessMessages();
    }

    TForm* form() const { return m_form; }
    // No bounds check is made; callers use indices 0 to 2 only.
    TFocusBox* box(int index) const { return m_boxes[static_cast<size_t>(index)]; }

private:
    TForm* m_form = nullptr;
    std::vector<TFocusBox*> m_boxes;
};

TEST_F(FocusForm, TabMovesTheFocusInTabOrderAndShiftTabBack)
{
    box(2)->SetTabOrder(0); // order now: 2, 0, 1
    std::vector<int> entered;
    for (int i = 0; i < 3; ++i)
        box(i)->OnEnter = [&entered, i](TObject*) { entered.push_back(i); };
    // Focus asked for before the form shows is given when it becomes active.
    box(2)->SetFocus();
    form()->Show();
    // The focus asked for earlier is expected to land only once the form has been activated
    // through the queue.
    Application->ProcessMessages();
    EXPECT_TRUE(box(2)->Focused());
    EXPECT_EQ(form()->ActiveControl(), box(2));
    // Tab as the application's loop takes it from the queue.
    const auto tab = [](TWinControl* control) {
        PostMessageW(control->Handle(), WM_KEYDOWN, VK_TAB, 0);
        Application->ProcessMessages();
    };
    tab(box(2));
    EXPECT_TRUE(box(0)->Focused());
    tab(box(0));
    tab(box(1));
    // Tab from box 1, the last in the order 2, 0, 1, wraps around to box 2.
    EXPECT_TRUE(box(2)->Focused()); // round again
    // Shift is held only for this one Tab, so it reads as Shift+Tab and moves back. It is released
    // straight after so that no later key reads as shifted.
    platform::test::SetKeyState(VK_SHIFT, true);
    tab(box(2));
    platform::test::SetKeyState(VK_SHIFT, false);
    EXPECT_TRUE(box(1)->Focused());
    // The trace is: 2 on activation, then Tab to 0, to 1, and around to 2, then Shift+Tab back to
    // 1.
    EXPECT_EQ(entered, (std::vector<int>{2, 0, 1, 2, 1}));
}

TEST_F(FocusForm, TheCursorIsTheScreensWhileSetElseTheControlsAndNoneHidesIt)
{
    box(0)->SetCursor(crNone);
    box(1)->SetCursor(crHandPoint);
    form()->Show();
    const auto cursor_over = [](TControl* control) {
        HWND window = static_cast<TWinControl*>(control)->Handle();
        // This message has the same form the window system sends when the pointer moves over the
        // client area. GetCursor then reads whatever the control chose while handling it.
        SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    EXPECT_EQ(cursor_over(box(0)), nullptr);
    EXPECT_EQ(cursor_over(box(1)), Screen->Cursors(crHandPoint));
    Screen->SetCursor(crHourGlass);
    // While Screen's cursor is not crDefault, it overrides the cursor of every control, including
    // the crNone of box 0.
    EXPECT_EQ(cursor_over(box(0)), Screen->Cursors(crHourGlass));
    EXPECT_EQ(cursor_over(box(1)), Screen->Cursors(crHourGlass));
    Screen->SetCursor(crDefault);
    // Going back to crDefault ends the override, so box 0 again hides the cursor.
    EXPECT_EQ(cursor_over(box(0)), nullptr);
}

TEST_F(FocusForm, DrawingOutsidePaintingReachesTheWindowAndTheDCGoesBackAfterTheMessage)
{
    form()->Show();
    Application->ProcessMessages();
    TFocusBox* target = box(0);
    bool had_dc = false;
    // The handler paints a 3×3 red square at the pointer and records whether the canvas held a DC
    // while inside the handler.
    target->OnMouseMove = [&](TObject*, TShiftState, int x, int y) {
        TCanvas* canvas = target->Canvas();
        canvas->Brush()->SetColor(clRed);
        canvas->FillRect(Rect(x, y, x + 3, y + 3));
        had_dc = canvas->HandleAllocated();
    };
    // SendMessageW runs the handler before it returns. The point (20, 20) gives the rect 20..23,
    // so pixel (21, 21) falls inside the square.
    SendMessageW(target->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(20, 20));
    EXPECT_TRUE(had_dc);
    // Once the message has been handled, the canvas no longer holds a DC.
    EXPECT_FALSE(target->Canvas()->HandleAllocated());
    const QImage surface = platform::test::WindowSurface(target->Handle());
    ASSERT_FALSE(surface.isNull());
    // The mask drops the alpha byte, so only the red, green and blue bytes are compared.
    EXPECT_EQ(surface.pixel(21, 21) & 0xFFFFFF, 0xFF0000u);
}

}

}

// Messages through the framework's window procedure: exceptions in handlers, the
// wheel's road, context menus, subclassing, controls and timers that go while their
// messages wait, and owners that free their components.

#include "framework/forms.h"
#include "framework/menus.h"
#include "framework/stdctrls.h"
#include "platform/qt.h"
#include "qstring_printer.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace control_messages_tests {

using namespace fw;

namespace {

// A shown top-level form with one panel filling it; freed at the end of the test.
class ShownForm : public ::testing::Test {
protected:
    // Sets the test clock before anything starts a timer, then builds a form owned by Application
    // with a panel that fills it. Show followed by ProcessMessages handles what showing queued
    // before a test sends or posts its own messages.
    void SetUp() override
    {
        // Timers run on the test clock from the start: on a busy machine real time could
        // pass a hint's pause between a test's mouse move and its first clock step.
        platform::test::AdvanceClock(0);
        m_form = new TForm(Application);
        m_form->AfterConstruction();
        m_form->SetBounds(40, 30, 300, 200);
        m_panel = new TPanel(m_form);
        m_panel->SetParent(m_form);
        m_panel->SetAlign(alClient);
        m_form->Show();
        Application->ProcessMessages();
    }
    // Freeing the form also ends the panel and every component a test made with form() as owner.
    // ProcessMessages then handles what the freeing queued. OnException is cleared because tests
    // set it to handlers that capture their own locals, and those locals end with the test.
    void TearDown() override
    {
        Free(m_form);
        Application->ProcessMessages();
        Application->OnException = nullptr;
    }

    TForm* form() const { return m_form; }
    TPanel* panel() const { return m_panel; }

private:
    TForm* m_form = nullptr;
    // Owned and parented by m_form, so it ends with the form in TearDown and is never freed on its
    // own.
    TPanel* m_panel = nullptr;
};

// Turns a point in the control's client coordinates into a screen point packed as an LPARAM. Wheel
// and context-menu messages carry screen positions, while the button messages here take client
// positions directly. For example, a control whose client origin is at screen (100, 50) turns (5,
// 5) into (105, 55).
LPARAM screen_point(const TControl* control, int x, int y)
{
    const TPoint point = control->ClientToScreen(TPoint{x, y});
    return MAKELPARAM(point.X, point.Y);
}

TEST_F(ShownForm, AnExceptionInOnClickReachesHandleExceptionAndTheLoopGoesOn)
{
    Application->SetTitle(QStringLiteral("Tarvek CAD Viewer"));
    // The click throws from inside message handling, so the framework has to catch it there rather
    // than let it leave ProcessMessages.
    panel()->OnClick = [](TObject*) { throw Exception(QStringLiteral("The drawing went away")); };
    int later = 0;
    // The old procedure is kept so the replacement can pass every message on. Without that chain
    // the panel would never see the button messages, and no click would happen.
    const TWndMethod inherited = panel()->WindowProc;
    panel()->WindowProc = [&](TMessage& message) {
        if (message.Msg == WM_APP + 7)
            ++later;
        inherited(message);
    };
    HWND window = panel()->Handle();
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    // Posted after the click, this message is handled only if ProcessMessages keeps dispatching
    // once the exception has been reported; later == 1 checks exactly that.
    PostMessageW(window, WM_APP + 7, 0, 0);
    ::testing::internal::CaptureStderr();
    Application->ProcessMessages();
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("Tarvek CAD Viewer"), std::string::npos) << reported;
    EXPECT_NE(reported.find("The drawing went away"), std::string::npos) << reported;
    EXPECT_EQ(later, 1);
    EXPECT_FALSE(Application->Terminated());
    // Puts the panel's own procedure back so the lambda, which refers to this test's locals, is
    // not called after they are gone.
    panel()->WindowProc = inherited;
}

TEST_F(ShownForm, OnExceptionGetsTheErrorsOfEveryKindInsteadOfTheBox)
{
    std::vector<std::string> seen;
    // This handler takes the reports that would otherwise go to standard error, one call per
    // reported exception.
    Application->OnException = [&](TObject*, const Exception& error) {
        seen.push_back(error.Message().toStdString());
    };
    // Only the first two messages are expected in seen: a standard exception is reported with its
    // what() text, and an EAbort is not reported at all.
    const std::vector<std::function<void()>> throwers = {
        [] { throw EConvertError(QStringLiteral("not a number")); },
        [] { throw std::runtime_error("standard"); },
        [] { throw EAbort(QStringLiteral("silent")); },
    };
    for (const auto& thrower : throwers) {
        // Capturing thrower by reference is fine: it names an element of throwers, which lives
        // through the loop, and OnClick is replaced before the next element is used.
        panel()->OnClick = [&thrower](TObject*) { thrower(); };
        // SendMessageW runs each message to the end before returning, so each click and its report
        // are done before the next thrower is installed.
        SendMessageW(panel()->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        SendMessageW(panel()->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"not a number", "standard"}));
}

// A control that keeps the wheel turns that reach its DoMouseWheel.
class TWheelBox : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    // Every delta that reached DoMouseWheel, in order; the test clears it before each case.
    std::vector<int> deltas;

    bool DoMouseWheel(TShiftState shift, int wheel_delta, TPoint mouse_pos) override
    {
        deltas.push_back(wheel_delta);
        // The base call keeps the default wheel handling after the delta is recorded.
        return TCustomControl::DoMouseWheel(shift, wheel_delta, mouse_pos);
    }
};

TEST_F(ShownForm, TheWheelGoesToTheFormFirstThenToTheControl)
{
    auto* box = new TWheelBox(form());
    box->SetParent(panel());
    box->SetBounds(10, 10, 100, 80);
    // A turn the form claims never reaches the box. The upward 240 runs no down handler and
    // reaches the box whole, as a single 240.
    const struct {
        const char* name;
        bool form_handles;
        int delta;
        int form_calls;
        std::vector<int> box_deltas;
    } kCases[] = {
        {"handled by the form", true, -120, 1, {}},
        {"not handled", false, -120, 1, {-120}},
        {"a turn up, not handled", false, 240, 0, {240}},
    };
    for (const auto& row : kCases) {
        SCOPED_TRACE(row.name);
        int form_calls = 0;
        // Replaced for each row; it refers to row and form_calls by reference, and both live
        // through the send below.
        form()->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& handled) {
            ++form_calls;
            handled = row.form_handles;
        };
        box->deltas.clear();
        // The delta goes in the high word of wParam as a signed 16-bit value: -120 through
        // int16_t, then WORD, becomes 0xFF88, which the receiver reads back as -120.
        const LRESULT result =
            SendMessageW(box->Handle(), WM_MOUSEWHEEL,
                         MAKEWPARAM(0, static_cast<WORD>(static_cast<int16_t>(row.delta))),
                         screen_point(box, 5, 5));
        EXPECT_EQ(form_calls, row.form_calls);
        EXPECT_EQ(box->deltas, row.box_deltas);
        // The send returns 1 when the form claimed the turn, and 0 when the turn went on to the
        // box.
        EXPECT_EQ(result, row.form_handles ? 1 : 0);
    }
}

TEST_F(ShownForm, AFormEmbeddedInAnotherLeavesTheWheelToTheTopLevelForm)
{
    auto* inner = new TForm(form());
    inner->AfterConstruction();
    inner->SetBorderStyle(bsNone);
    inner->SetParent(panel());
    inner->SetAlign(alClient);
    inner->Show();
    auto* box = new TWheelBox(inner);
    box->SetParent(inner);
    box->SetBounds(10, 10, 100, 80);
    std::vector<std::string> asked;
    inner->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& handled) {
        asked.push_back("inner");
        handled = true;
    };
    form()->OnMouseWheelDown = [&](TObject*, TShiftState, TPoint, bool& handled) {
        asked.push_back("top");
        handled = true;
    };
    const LRESULT result =
        SendMessageW(box->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(int16_t{-120})),
                     screen_point(box, 5, 5));
    // Only the top-level form is asked, although the inner form is nearer the box and would claim
    // the turn too. The top form's claim keeps the box out and makes the send return 1.
    EXPECT_EQ(asked, (std::vector<std::string>{"top"}));
    EXPECT_TRUE(box->deltas.empty());
    EXPECT_EQ(result, 1);
}

TEST_F(ShownForm, TheChosenItemRunsAfterTheMenuClosedAndAChildWithoutMenuPopsTheFormsMenu)
{
    auto* menu = new TPopupMenu(form());
    menu->SetAutoHotkeys(maManual);
    std::vector<std::string> log;
    for (const char* caption : {"-", "Zoom previous", "Full view", "-", "Cancel"}) {
        auto* item = new TMenuItem(form());
        item->SetCaption(QString::fromUtf8(caption));
        // caption points to a string literal, so capturing it by value stays valid. The logged
        // suffix tells whether a popup was still open when the item ran.
        item->OnClick = [&log, caption](TObject*) {
            log.push_back(std::string(caption) +
                          (QApplication::activePopupWidget() == nullptr ? " (closed)" : " (open)"));
        };
        menu->Items()->Add(item);
    }
    menu->OnPopup = [&](TObject*) { log.push_back("popup"); };
    // Only the form has a menu; the child below has none, so a right click on the child has to
    // find the form's menu.
    form()->SetPopupMenu(menu);
    auto* child = new TPanel(form());
    child->SetParent(panel());
    child->SetBounds(10, 10, 50, 50);

    const struct {
        const char* name;
        UINT msg;
    } kRoads[] = {{"WM_CONTEXTMENU", WM_CONTEXTMENU}, {"right button released", WM_RBUTTONUP}};
    for (const auto& road : kRoads) {
        SCOPED_TRACE(road.name);
        log.clear();
        // Index 2 counts the separators: "-" is 0, "Zoom previous" is 1 and "Full view" is 2.
        fw::scripted_menus::ChooseItem(2);
        // WM_CONTEXTMENU names the window in wParam and carries a screen point; WM_RBUTTONUP
        // carries a point in the child's client coordinates.
        if (road.msg == WM_CONTEXTMENU)
            SendMessageW(child->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(child->Handle()),
                         screen_point(child, 5, 5));
        else
            SendMessageW(child->Handle(), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
        EXPECT_EQ(log, (std::vector<std::string>{"popup", "Full view (closed)"}));
        // The component recorded for the popup is the form whose menu it is, not the child that
        // was clicked.
        EXPECT_EQ(menu->PopupComponent(), form());
    }
    // A separator or no choice runs nothing.
    for (const int choice : {0, -1}) {
        log.clear();
        // Index 0 is the first separator and -1 chooses nothing. OnPopup still runs, so the log
        // holds only "popup".
        fw::scripted_menus::ChooseItem(choice);
        menu->Popup(0, 0);
        EXPECT_EQ(log, (std::vector<std::string>{"popup"}));
    }
}

// Counts the messages a control's handlers saw.
struct Seen {
    int mouse_downs = 0;
};

TEST_F(ShownForm, AControlFreedWhileItsMessagesWaitNeverGetsThem)
{
    Seen seen;
    auto* doomed = new TPanel(form());
    doomed->SetParent(panel());
    doomed->SetBounds(0, 0, 40, 40);
    doomed->OnMouseDown = [&seen](TObject*, TMouseButton, TShiftState, int, int) {
        ++seen.mouse_downs;
    };
    // The handle is read before Free, because doomed may not be used after Free.
    HWND window = doomed->Handle();
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    // Both button messages are still waiting in the queue when the panel and its window end.
    Free(doomed);
    Application->ProcessMessages();
    EXPECT_EQ(seen.mouse_downs, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ShownForm, AFormReleasedInItsOwnHandlerGoesAfterTheWaitingMessages)
{
    // No owner, so nothing but Release ends this form; OnDestroy counts that it ends exactly once.
    auto* dialog = new TForm(nullptr);
    dialog->AfterConstruction();
    int destroyed = 0;
    int clicks = 0;
    dialog->OnDestroy = [&destroyed](TObject*) { ++destroyed; };
    dialog->OnClick = [&](TObject*) {
        ++clicks;
        // Release is called while the form's own click handler is still running. The same
        // ProcessMessages call is expected to finish the click and then end the form.
        dialog->Release();
    };
    dialog->Show();
    HWND window = dialog->Handle();
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    Application->ProcessMessages();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ShownForm, ReplacedWindowProcAndInheritedDispatchBothSeeMessages)
{
    // A panel that handles one message by number and leaves the rest to its base.
    class TNumbered : public TPanel {
    public:
        using TPanel::TPanel;
        std::vector<UINT> handled;
        void Dispatch(TMessage& message) override
        {
            if (message.Msg == WM_APP + 1) {
                handled.push_back(message.Msg);
                // This Result is what both SendMessageW and Perform return.
                message.Result = 42;
                return;
            }
            // Every other message goes to the panel's own handling; without this line the panel
            // would not get its ordinary messages.
            TPanel::Dispatch(message);
        }
    };
    auto* numbered = new TNumbered(form());
    numbered->SetParent(panel());
    std::vector<UINT> swapped;
    const TWndMethod saved = numbered->WindowProc;
    // The lambda now runs before Dispatch. Passing each message on through saved keeps Dispatch
    // seeing the messages sent to the window.
    numbered->WindowProc = [&](TMessage& message) {
        swapped.push_back(message.Msg);
        saved(message);
    };
    EXPECT_EQ(SendMessageW(numbered->Handle(), WM_APP + 1, 0, 0), 42);
    // Perform reaches the same Dispatch, so handled gets its second entry here.
    EXPECT_EQ(numbered->Perform(WM_APP + 1, 0, 0), 42);
    // Unhandled messages reach the platform's default procedure.
    EXPECT_EQ(SendMessageW(numbered->Handle(), WM_APP + 2, 0, 0), 0);
    EXPECT_EQ(numbered->handled, (std::vector<UINT>{WM_APP + 1, WM_APP + 1}));
    // swapped may also hold other messages the window got, so only WM_APP + 2 is counted.
    EXPECT_EQ(std::count(swapped.begin(), swapped.end(), WM_APP + 2), 1);
    numbered->WindowProc = saved;
}

TEST(Timer, FiresOnTheTestClockAndNotAfterItIsDisabled)
{
    // Handles whatever is already waiting, so only this test's clock steps decide when the timer
    // fires.
    Application->ProcessMessages();
    TTimer timer(nullptr);
    int fired = 0;
    timer.OnTimer = [&fired](TObject*) { ++fired; };
    timer.SetInterval(50);
    // Traced: after 49 ms nothing fires; the next 1 ms reaches the 50 ms interval, and the timer
    // fires once.
    platform::test::AdvanceClock(49);
    Application->ProcessMessages();
    EXPECT_EQ(fired, 0);
    platform::test::AdvanceClock(1);
    Application->ProcessMessages();
    EXPECT_EQ(fired, 1);
    // Due, then disabled before the loop looks: it does not come.
    platform::test::AdvanceClock(50);
    timer.SetEnabled(false);
    Application->ProcessMessages();
    platform::test::AdvanceClock(200);
    Application->ProcessMessages();
    EXPECT_EQ(fired, 1);
    // Enabled again, 50 ms of test clock bring the second firing.
    timer.SetEnabled(true);
    platform::test::AdvanceClock(50);
    Application->ProcessMessages();
    EXPECT_EQ(fired, 2);
}

TEST(Timer, ATimerFreedWithItsMessageDueNeverFires)
{
    int fired = 0;
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(20);
    timer->OnTimer = [&fired](TObject*) { ++fired; };
    platform::test::AdvanceClock(20);
    // The 20 ms have passed, but Free comes before the loop handles the tick.
    Free(timer);
    Application->ProcessMessages();
    EXPECT_EQ(fired, 0);
}

TEST(Timer, AnExceptionInOnTimerIsReportedAndTheTimerGoesOn)
{
    TTimer timer(nullptr);
    timer.SetInterval(30);
    int fired = 0;
    timer.OnTimer = [&fired](TObject*) {
        // The counter rises before the throw, so it counts runs even though each run fails.
        ++fired;
        throw Exception(QStringLiteral("tick failed"));
    };
    std::vector<std::string> seen;
    Application->OnException = [&](TObject*, const Exception& error) {
        seen.push_back(error.Message().toStdString());
    };
    // Each 30 ms step gives a run, a throw and a report; the second run shows the timer survived
    // the first exception.
    for (int i = 0; i < 2; ++i) {
        platform::test::AdvanceClock(30);
        Application->ProcessMessages();
    }
    // A plain TEST has no TearDown, and the handler refers to seen, so it is cleared here.
    Application->OnException = nullptr;
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(seen.size(), 2u);
}

// A panel and a label that log their end.
std::vector<std::string> g_ends;

class TLoggedPanel : public TPanel {
public:
    TLoggedPanel(TComponent* owner, std::string name) : TPanel(owner), m_name(std::move(name)) {}
    // Runs once per panel end, so a name appearing twice in g_ends would show a panel freed twice.
    ~TLoggedPanel() override { g_ends.push_back(m_name); }

private:
    std::string m_name;
};

class TLoggedLabel : public TLabel {
public:
    TLoggedLabel(TComponent* owner, std::string name) : TLabel(owner), m_name(std::move(name)) {}
    ~TLoggedLabel() override { g_ends.push_back(m_name); }

private:
    std::string m_name;
};

TEST(Ownership, AnOwnerFreesEachComponentOnceWhateverItsParentsAndOrder)
{
    // Run once without window handles and once with them; the order of ends must be the same
    // either way.
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        g_ends.clear();
        auto* form = new TForm(Application);
        // Children made before their parents: freeing in reverse order frees the
        // parent first, which only lets its children go.
        auto* early_label = new TLoggedLabel(form, "early label");
        auto* early_panel = new TLoggedPanel(form, "early panel");
        auto* outer = new TLoggedPanel(form, "outer");
        outer->SetParent(form);
        early_panel->SetParent(outer);
        early_label->SetParent(early_panel);
        auto* late = new TLoggedPanel(form, "late");
        late->SetParent(early_panel);
        auto* menu = new TPopupMenu(form);
        auto* item = new TMenuItem(form);
        menu->Items()->Add(item);
        auto* unowned_item = new TMenuItem(nullptr);
        menu->Items()->Add(unowned_item);
        form->SetPopupMenu(menu);
        if (shown)
            form->Show();
        // Traced in reverse creation order: the item and menu end first and log nothing. Then
        // "late" ends, then "outer", then "early panel", then "early label".
        Free(form);
        EXPECT_EQ(g_ends,
                  (std::vector<std::string>{"late", "outer", "early panel", "early label"}));
    }
    // Handles what the shown form left queued.
    Application->ProcessMessages();
}

TEST(Ownership, FreeingAChildTakesItOutOfItsParentAndLayout)
{
    auto* form = new TForm(Application);
    form->SetBounds(0, 0, 200, 100);
    auto* left = new TPanel(form);
    left->SetParent(form);
    left->SetWidth(50);
    left->SetAlign(alLeft);
    auto* rest = new TPanel(form);
    rest->SetParent(form);
    rest->SetAlign(alClient);
    EXPECT_EQ(rest->Left(), 50);
    Free(left);
    // The freed panel leaves its parent's list of controls, and rest now covers the whole 200 by
    // 100 area.
    EXPECT_EQ(form->ControlCount(), 1);
    EXPECT_EQ(rest->BoundsRect(), Rect(0, 0, 200, 100));
    Free(form);
}

}

namespace {

TEST_F(ShownForm, AHintComesAfterThePauseWithWhatCmHintShowMadeOfIt)
{
    class THinted : public TPanel {
    public:
        using TPanel::TPanel;
        void Dispatch(TMessage& message) override
        {
            if (message.Msg == CM_HINTSHOW) {
                // LParam points to the hint information being built; changes made through it
                // decide the hint's text and how long it stays.
                auto* info = reinterpret_cast<THintInfo*>(message.LParam);
                info->HintStr += QStringLiteral(" (100 %)");
                info->HideTimeout = 1000;
                return;
            }
            TPanel::Dispatch(message);
        }
    };
    auto* hinted = new THinted(form());
    hinted->SetParent(panel());
    hinted->SetBounds(0, 0, 80, 40);
    hinted->SetHint(QStringLiteral("Zoom"));
    hinted->SetShowHint(true);
    Application->SetHintPause(500);
    // Traced: the move starts the pause. After 499 ms there is no hint; at 500 ms the hint shows
    // with the text CM_HINTSHOW made.
    SendMessageW(hinted->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    platform::test::AdvanceClock(499);
    Application->ProcessMessages();
    EXPECT_EQ(Application->HintWindow(), nullptr);
    platform::test::AdvanceClock(1);
    Application->ProcessMessages();
    ASSERT_NE(Application->HintWindow(), nullptr);
    EXPECT_EQ(Application->HintWindow()->Caption(), QStringLiteral("Zoom (100 %)"));
    EXPECT_TRUE(IsWindowVisible(Application->HintWindow()->Handle()));
    // The control's hide timeout takes it away.
    platform::test::AdvanceClock(1000);
    Application->ProcessMessages();
    EXPECT_EQ(Application->HintWindow(), nullptr);

    // A click takes a shown hint away at once; a control that goes takes its hint.
    Application->CancelHint();
    SendMessageW(hinted->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
    platform::test::AdvanceClock(500);
    Application->ProcessMessages();
    ASSERT_NE(Application->HintWindow(), nullptr);
    PostMessageW(hinted->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(6, 6));
    Application->ProcessMessages();
    EXPECT_EQ(Application->HintWindow(), nullptr);
    SendMessageW(hinted->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(7, 7));
    // The move has started a new pause; freeing the control before the pause ends means no hint
    // appears when the 500 ms pass.
    Free(hinted);
    platform::test::AdvanceClock(500);
    Application->ProcessMessages();
    EXPECT_EQ(Application->HintWindow(), nullptr);
}

}

}

// In-place editing of the list-view control: what starts an edit, what ends it and how,
// the keys the edit loop takes, the box's rectangle, and edits whose item, window or
// control goes while they run. An edit runs its own message loop: the tests post
// messages beforehand, or run steps from a timer of the test clock inside the loop.

#include "framework/forms.h"
#include "listview/common/text_routines.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/drag_managers.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/selection.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/qt.h"
#include "platform/system_metrics.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "platform/user_paint.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QLineEdit>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace listview_editing_tests {

using namespace fw;
using namespace vistrel::listview;

namespace {

using Step = std::function<void()>;

// Runs steps from a timer inside whatever message loop runs next (an edit's): one step
// each time the test clock moves on by the shortest period a timer has, which each step
// does for the next. After the last step, an edit still running is ended with Escape, so that no
// test waits for ever; `forced` tells.
class Script {
public:
    // Arms the timer and moves the test clock on by one period at once, so the first step is due
    // as soon as the next message loop looks at its timers. The Script must exist before the call
    // that starts the edit, because that call returns only once the edit's loop is over.
    Script(TLqListview* listview, std::vector<Step> steps)
        : m_listview(listview), m_steps(std::move(steps)), m_timer(new TTimer(nullptr))
    {
        m_timer->SetInterval(kPeriod);
        m_timer->OnTimer = [this](TObject*) { next(); };
        m_timer->SetEnabled(true);
        platform::test::AdvanceClock(kPeriod);
    }
    bool forced = false;

private:
    // Each tick runs one step, then moves the clock on by one period so that the following tick
    // becomes due. Once the steps are spent, the timer stops for good.
    void next()
    {
        if (m_next < m_steps.size()) {
            // m_next moves on before the step runs, so a tick reached while the step is still
            // running takes the following step rather than running this one again.
            const Step step = m_steps[m_next++];
            step();
        } else {
            m_timer->SetEnabled(false);
            TLqEditManager* edit = m_listview->EditManager();
            // The Escape goes only to a box that still has a window, so an edit already ended by
            // the last step leaves forced false.
            if (edit->Editor() != nullptr && edit->Editor()->GetHandle() != nullptr) {
                forced = true;
                PostMessageW(edit->Editor()->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
            }
            return;
        }
        // The clock moves on only after a step has run, so a step that spins a loop of its own
        // never sees the next step.
        platform::test::AdvanceClock(kPeriod);
    }

    // The shortest period the platform gives a timer.
    static constexpr UINT kPeriod = 10;
    // The control whose edit manager is checked for a box still open after the last step.
    TLqListview* m_listview;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    TOwned<TTimer> m_timer;
};

// Answers WM_NCHITTEST with a chosen code: a window whose frame and title are its own.
LRESULT g_hit_code = HTCAPTION;
// The code comes from g_hit_code, which a test sets before it posts a click, so one window can
// play a title, a border or a system menu.
LRESULT frame_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_NCHITTEST)
        return g_hit_code;
    return DefWindowProcW(window, message, wparam, lparam);
}

// A form of 400 by 300 pixels, shown, holding a list-view control of 300 by 200
// pixels with editing on and one group of three items, the second focused and selected.
class EditTest : public ::testing::Test {
public:
    TForm* form = nullptr;
    TLqListview* lv = nullptr;
    TLqGroup* group = nullptr;
    std::vector<QString> heard;

    // Each handler writes one line into heard, and tests compare the whole list. begin gives the
    // caption and the column index, edited gives the text the box holds, accepted marks an
    // accepted edit, and end gives the caption as it stands once the edit is over. OnItemEdited
    // answers with accept_edits, so a test can refuse the text by setting that field before the
    // edit starts.
    void SetUp() override
    {
        platform::test::AdvanceClock(0);
        Application->CreateForm(form);
        form->SetBounds(0, 0, 400, 300);
        lv = new TLqListview(form);
        lv->SetParent(form);
        lv->SetBorderStyle(bsNone);
        lv->SetBounds(0, 0, 300, 200);
        lv->SetView(elsReport);
        lv->EditManager()->SetEnabled(true);
        group = lv->Groups()->Add(nullptr);
        for (const char* caption : {"alpha", "beta", "gamma"})
            group->Items()->Add(nullptr)->SetCaption(QString::fromUtf8(caption));
        form->Show();
        Application->ProcessMessages();
        // The second item, beta, is left as the only selected and focused item, which the tests
        // that start an edit with a click rely on.
        item(1)->SetFocused(true);
        item(1)->SetSelected(true);
        lv->SetFocus();
        lv->OnItemEditBegin = [this](TObject*, TLqItem* edited, int& column, bool&) {
            heard.push_back(QStringLiteral("begin %1 %2").arg(edited->Caption()).arg(column));
        };
        lv->OnItemEdited = [this](TObject*, TLqItem*, QVariant& value, bool& accept) {
            heard.push_back(QStringLiteral("edited ") + value.toString());
            accept = accept_edits;
        };
        lv->FOnItemEditAccepted = [this](TObject*, TLqItem*) {
            heard.push_back(QStringLiteral("accepted"));
        };
        lv->OnItemEditEnd = [this](TObject*, TLqItem* edited) {
            heard.push_back(QStringLiteral("end ") + edited->Caption());
        };
    }
    void TearDown() override
    {
        // Any Control key a test leaves pressed is let go, so it cannot reach the next test.
        platform::test::SetKeyState(VK_CONTROL, false);
        Free(form);
        Application->ProcessMessages();
    }

    // Read when OnItemEdited runs, not when it is set, so a test can change it at any time before
    // the edit starts.
    bool accept_edits = true;

    TLqItem* item(int index) const { return group->Item(index); }
    TLqEditManager* edit() const { return lv->EditManager(); }
    // Null when no box exists, that is, when no edit is running.
    HWND box() const
    {
        return edit()->Editor() != nullptr ? edit()->Editor()->GetHandle() : nullptr;
    }
    // The box's focus proxy, cast to a line edit. It is null both when no box exists and when the
    // box is a memo, and a test uses that null to tell the two apart.
    QLineEdit* line() const
    {
        return qobject_cast<QLineEdit*>(platform::WidgetOf(box()) != nullptr
                                            ? platform::WidgetOf(box())->focusProxy()
                                            : nullptr);
    }
    // Keys as Qt reports them, into the box.
    void press(int qt_key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(box(), nullptr);
        // A key-down and then a key-up. The up carries no text, so each character is typed once.
        platform::test::SendKeyInput(box(), true, qt_key, modifiers, text);
        platform::test::SendKeyInput(box(), false, qt_key, modifiers, QString());
    }
    void type(const QString& text)
    {
        // Each character goes in as the Qt key of its upper case with the character itself as its
        // text: "zz" sends Key_Z twice, each time with the text "z".
        for (const QChar character : text)
            press(character.toUpper().unicode(), QString(character));
    }
    // Captures the text by value, so the step can still run from a Script's timer after the caller
    // has returned.
    Step typing(const QString& text)
    {
        return [this, text] { type(text); };
    }
    Step pressing(int qt_key, const QString& text)
    {
        return [this, qt_key, text] { press(qt_key, text); };
    }
    // The window rectangle of the box, in the control's client coordinates.
    TRect box_rect() const
    {
        // GetWindowRect gives screen coordinates, so both corners are converted to the control's
        // client coordinates, the same ones label_rect gives.
        RECT rect{};
        GetWindowRect(box(), &rect);
        POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
        ScreenToClient(lv->Handle(), &corners[0]);
        ScreenToClient(lv->Handle(), &corners[1]);
        return TRect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    // The item's label, in the control's client coordinates.
    TRect label_rect(TLqItem* target) const
    {
        TLqRectArrayObject rects;
        target->ItemRectArray(nullptr, lv->ScratchCanvas(), rects);
        return lv->Scrollbars()->MapViewRectToWindowRect(rects.LabelRect, true);
    }
    // The middle of the item's caption text, in the control's client coordinates.
    TPoint text_centre(TLqItem* target) const
    {
        TLqRectArrayObject rects;
        target->ItemRectArray(nullptr, lv->ScratchCanvas(), rects);
        const TRect text = lv->Scrollbars()->MapViewRectToWindowRect(rects.TextRect, true);
        return TPoint{(text.Left + text.Right) / 2, (text.Top + text.Bottom) / 2};
    }
    // The up message clears MK_LBUTTON from the key flags, because the button is already released
    // when that message arrives.
    void click(UINT down, UINT up, TPoint at, WPARAM keys = 0)
    {
        SendMessageW(lv->Handle(), down, keys, MAKELPARAM(at.X, at.Y));
        SendMessageW(lv->Handle(), up, keys & ~WPARAM{MK_LBUTTON}, MAKELPARAM(at.X, at.Y));
    }
    // PM_NOREMOVE leaves the queue unchanged, so a test can ask whether a message is waiting
    // without using it up.
    static bool message_waits(HWND window, UINT message)
    {
        MSG found{};
        return PeekMessageW(&found, window, message, message, PM_NOREMOVE) != FALSE;
    }
};

// ---- Starting ---------------------------------------------------------------------------

TEST_F(EditTest, WithEditingOffNeitherF2NorTheAutoEditClickEdits)
{
    // Editing is switched off after SetUp, so the one selected and focused item is the same as in
    // the test where a click does start the timer.
    edit()->SetEnabled(false);
    SendMessageW(lv->Handle(), WM_KEYDOWN, VK_F2, 0);
    click(WM_LBUTTONDOWN, WM_LBUTTONUP, text_centre(item(1)), MK_LBUTTON);
    EXPECT_FALSE(edit()->AutoEditTimerRunning());
    // A second is more than the 300 ms delay the next test shows, so any edit the click had armed
    // would have begun by now.
    platform::test::AdvanceClock(1000);
    Application->ProcessMessages();
    EXPECT_TRUE(heard.empty());
}

// The delay is traced in milliseconds: at 299 ms nothing has begun, and at 300 ms the edit of beta
// begins.
TEST_F(EditTest, AClickOnTheTextOfTheOnlySelectedFocusedItemEditsItAfterTheDelay)
{
    // Each edit that begins ends at once with Escape.
    lv->OnItemEditBegin = [this](TObject*, TLqItem* edited, int&, bool&) {
        heard.push_back(QStringLiteral("begin ") + edited->Caption());
        // The Escape is posted before the edit's loop runs, so that loop finds it and ends the
        // edit. No Script is needed.
        PostMessageW(lv->Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    };
    click(WM_LBUTTONDOWN, WM_LBUTTONUP, text_centre(item(1)), MK_LBUTTON);
    EXPECT_TRUE(edit()->AutoEditTimerRunning());
    platform::test::AdvanceClock(299);
    Application->ProcessMessages();
    EXPECT_TRUE(heard.empty());
    platform::test::AdvanceClock(1);
    Application->ProcessMessages();
    EXPECT_EQ(heard,
              (std::vector<QString>{QStringLiteral("begin beta"), QStringLiteral("end beta")}));
    EXPECT_FALSE(edit()->AutoEditTimerRunning());
    EXPECT_FALSE(edit()->Editing());

    // A click on another item's text does not start the timer.
    click(WM_LBUTTONDOWN, WM_LBUTTONUP, text_centre(item(2)), MK_LBUTTON);
    EXPECT_FALSE(edit()->AutoEditTimerRunning());
}

// Two cases, each checked right after the message that should stop the timer: a button release
// with Control held, and a move of more than the drag distance while a drag rectangle is enabled.
TEST_F(EditTest, ACtrlClickReleaseOrADragStopsTheAutoEditTimer)
{
    lv->Selection()->SetMultiSelect(true);
    item(1)->SetFocused(true);
    item(1)->SetSelected(true);
    const TPoint at = text_centre(item(1));
    SendMessageW(lv->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.X, at.Y));
    ASSERT_TRUE(edit()->AutoEditTimerRunning());
    SendMessageW(lv->Handle(), WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(at.X, at.Y));
    EXPECT_FALSE(edit()->AutoEditTimerRunning());

    // The item is selected again before the second press, because that press has to find a
    // selected item to start the timer.
    item(1)->SetSelected(true);
    lv->DragRect()->SetEnabled(true);
    SendMessageW(lv->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.X, at.Y));
    ASSERT_TRUE(edit()->AutoEditTimerRunning());
    // SM_CXDRAG plus 10 is more than the drag distance, and the move goes that far on both axes,
    // so it counts as a drag.
    const int far = GetSystemMetrics(SM_CXDRAG) + 10;
    SendMessageW(lv->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(at.X + far, at.Y + far));
    EXPECT_FALSE(edit()->AutoEditTimerRunning());
    SendMessageW(lv->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(at.X + far, at.Y + far));
    platform::test::AdvanceClock(1000);
    Application->ProcessMessages();
    EXPECT_TRUE(heard.empty());
}

// ---- Ending -------------------------------------------------------------------------------

TEST_F(EditTest, EscapeKeepsTheCaptionAndRaisesOnlyTheEndOfTheEdit)
{
    // Typed text followed by Escape. The text is thrown away, and no edited or accepted line is
    // ever written.
    Script script(lv,
                  {typing(QStringLiteral("zz")), pressing(Qt::Key_Escape, QStringLiteral("\x1b"))});
    // F2 sent to the control starts the edit. SendMessageW returns only after the edit's loop has
    // ended, so every check below sees the edit already finished.
    SendMessageW(lv->Handle(), WM_KEYDOWN, VK_F2, 0);
    EXPECT_FALSE(script.forced);
    EXPECT_EQ(heard,
              (std::vector<QString>{QStringLiteral("begin beta 0"), QStringLiteral("end beta")}));
    EXPECT_EQ(item(1)->Caption(), QStringLiteral("beta"));
    EXPECT_FALSE(edit()->Editing());
    EXPECT_EQ(edit()->Editor(), nullptr);
    EXPECT_TRUE(lv->Focused()); // the focus is back where it was
}

// The order checked is begin, edited with the typed text, accepted, then end. end already shows
// the new caption, so the caption is set before OnItemEditEnd runs.
TEST_F(EditTest, AnAcceptedEditSetsTheCaptionThenTellsEditedAcceptedAndEnd)
{
    Script script(lv,
                  {typing(QStringLiteral("Ab")), pressing(Qt::Key_Return, QStringLiteral("\r"))});
    item(1)->Edit();
    EXPECT_FALSE(script.forced);
    EXPECT_EQ(heard,
              (std::vector<QString>{QStringLiteral("begin beta 0"), QStringLiteral("edited Ab"),
                                    QStringLiteral("accepted"), QStringLiteral("end Ab")}));
    EXPECT_EQ(item(1)->Caption(), QStringLiteral("Ab"));
}

// A refused text leaves the edit running. While that box is open, a click posted to the control on
// another item reaches no item handler, selects nothing and leaves the focus in the box. Escape
// ends the edit after that.
TEST_F(EditTest, ARefusedTextKeepsTheBoxAndAClickOutsideIsSwallowed)
{
    accept_edits = false;
    int clicks_seen = 0;
    lv->OnItemMouseDown = [&clicks_seen](TObject*, TLqItem*, TLqCommonMouseButton, bool&) {
        ++clicks_seen;
    };
    HWND focus_after_click = nullptr;
    const TPoint outside = text_centre(item(2));
    Script script(lv, {typing(QStringLiteral("x")),
                       [&] {
                           PostMessageW(lv->Handle(), WM_LBUTTONDOWN, MK_LBUTTON,
                                        MAKELPARAM(outside.X, outside.Y));
                       },
                       [&] { focus_after_click = GetFocus(); },
                       pressing(Qt::Key_Escape, QStringLiteral("\x1b"))});
    HWND box_window = nullptr;
    // Set after the Script but before Edit, so this handler replaces the fixture's own. It records
    // the box's window while OnItemEdited runs, which shows that the box still exists at that
    // moment.
    lv->OnItemEdited = [&](TObject*, TLqItem*, QVariant& value, bool& accept) {
        heard.push_back(QStringLiteral("edited ") + value.toString());
        box_window = box();
        accept = false;
    };
    item(1)->Edit();
    EXPECT_FALSE(script.forced);
    // No accepted line appears, and the caption stays beta, because the text was refused.
    EXPECT_EQ(heard,
              (std::vector<QString>{QStringLiteral("begin beta 0"), QStringLiteral("edited x"),
                                    QStringLiteral("end beta")}));
    EXPECT_EQ(clicks_seen, 0);
    EXPECT_NE(box_window, nullptr);
    EXPECT_EQ(focus_after_click, box_window);
    EXPECT_EQ(item(1)->Caption(), QStringLiteral("beta"));
    EXPECT_FALSE(item(2)->Selected());
}

// Each row ends the edit in its own way, from a step of the loop. Every row must give the same
// result: no edited line, and the caption unchanged.
TEST_F(EditTest, TheWheelOrAnotherProgramTakingTheInputDropsTheText)
{
    struct Row {
        const char* name;
        std::function<void(EditTest&)> end;
    };
    const Row rows[] = {
        {"wheel",
         [](EditTest& t) {
             PostMessageW(t.lv->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
         }},
        {"framework wheel",
         [](EditTest& t) {
             PostMessageW(t.lv->Handle(), CM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
         }},
        {"deactivation",
         [](EditTest& t) { PostMessageW(t.lv->Handle(), kMsgEditAppDeactivated, 0, 0); }},
        {"the application inactive",
         [](EditTest&) {
             // The state goes to active first and then to inactive, so the control sees a change
             // into the inactive state.
             platform::test::ReportApplicationState(Qt::ApplicationActive);
             platform::test::ReportApplicationState(Qt::ApplicationInactive);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        heard.clear();
        // A new Script is made for each row, and heard is cleared first, so every row is checked
        // only against its own edit.
        Script script(lv, {typing(QStringLiteral("zz")), [&] { row.end(*this); }});
        item(1)->Edit();
        EXPECT_FALSE(script.forced);
        EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("begin beta 0"),
                                               QStringLiteral("end beta")}));
        EXPECT_EQ(item(1)->Caption(), QStringLiteral("beta"));
    }
}

TEST_F(EditTest, AClickOnATitleKeepsTheEditAndOneOnAFrameEndsIt)
{
    // The class is registered once per process. A second run of this test finds it already
    // registered, and ERROR_CLASS_ALREADY_EXISTS is accepted for that case.
    WNDCLASSEXW frame_class{};
    frame_class.cbSize = sizeof frame_class;
    frame_class.lpfnWndProc = frame_procedure;
    frame_class.lpszClassName = u"EditTestFrame";
    if (RegisterClassExW(&frame_class) == 0) {
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
    }
    // A pop-up at x 500, to the right of the 400-pixel form, so the click lands on a window
    // outside the form.
    HWND frame = CreateWindowExW(0, u"EditTestFrame", u"frame", WS_POPUP, 500, 0, 100, 100, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    struct Row {
        LRESULT hit;
        bool ends;
    };
    // A click on a title (HTCAPTION) keeps the edit, while a click on a border or a system menu
    // ends it. When the edit is kept, the Script's closing Escape ends it, which is why forced
    // must be true in that row only.
    for (const Row row : {Row{HTCAPTION, false}, Row{HTBORDER, true}, Row{HTSYSMENU, true}}) {
        SCOPED_TRACE(row.hit);
        heard.clear();
        g_hit_code = row.hit;
        bool editing_after_click = false;
        Script script(lv,
                      {[&] { PostMessageW(frame, WM_NCLBUTTONDOWN, row.hit, MAKELPARAM(510, 5)); },
                       [&] { editing_after_click = edit()->Editor() != nullptr; }});
        item(1)->Edit();
        EXPECT_EQ(editing_after_click, !row.ends);
        EXPECT_EQ(script.forced, !row.ends); // Escape ended the edit that the title kept
        EXPECT_EQ(heard.back(), QStringLiteral("end beta"));
    }
    DestroyWindow(frame);
}

// ---- Keys -------------------------------------------------------------------------------

TEST_F(EditTest, EnterInAMemoAcceptsInsteadOfStartingALine)
{
    // In the icon view the box is not a line edit, so line() gives null inside the loop and the
    // step writes memo.
    lv->SetView(elsIcon);
    QString editor_class;
    Script script(lv,
                  {[&] { editor_class = line() != nullptr ? "line" : "memo"; },
                   typing(QStringLiteral("x")), pressing(Qt::Key_Return, QStringLiteral("\r"))});
    item(1)->Edit();
    EXPECT_EQ(editor_class, QStringLiteral("memo"));
    EXPECT_FALSE(script.forced);
    // The Return key accepts the text: the caption becomes just x, with no line break added.
    EXPECT_EQ(item(1)->Caption(), QStringLiteral("x"));
}

// With TabMoveFocus off, Tab goes into the text as a blank between the two typed letters, and
// Return then accepts the result.
TEST_F(EditTest, TabTypesABlankUnlessItMovesTheEdit)
{
    Script script(lv,
                  {typing(QStringLiteral("a")), pressing(Qt::Key_Tab, QStringLiteral("\t")),
                   typing(QStringLiteral("b")), pressing(Qt::Key_Return, QStringLiteral("\r"))});
    item(1)->Edit();
    EXPECT_FALSE(script.forced);
    EXPECT_EQ(item(1)->Caption(), QStringLiteral("a b"));
}

TEST_F(EditTest, TabWithTabMoveFocusAcceptsAndMovesOnOrEndsAfterTheLastItem)
{
    // Each Script sits in its own braces, so it is gone before the next one is made and only one
    // timer runs steps at a time.
    edit()->SetTabMoveFocus(true);
    // From the second item on to the third, which is edited next and left with Escape.
    {
        Script script(lv,
                      {typing(QStringLiteral("B")), pressing(Qt::Key_Tab, QStringLiteral("\t"))});
        item(1)->Edit();
        EXPECT_FALSE(script.forced);
    }
    // The first Edit returns with Editing() still true: the move to the next item is waiting in
    // the queue, and the next ProcessMessages call runs it and starts the edit of gamma.
    EXPECT_TRUE(edit()->Editing()); // the move waits for its message
    {
        Script next(lv, {pressing(Qt::Key_Escape, QStringLiteral("\x1b"))});
        Application->ProcessMessages();
        EXPECT_FALSE(next.forced);
    }
    EXPECT_EQ(item(1)->Caption(), QStringLiteral("B"));
    EXPECT_TRUE(item(2)->Focused());
    EXPECT_EQ(heard, (std::vector<QString>{
                         QStringLiteral("begin beta 0"), QStringLiteral("edited B"),
                         QStringLiteral("accepted"),
                         QStringLiteral("begin gamma 0"), // whether the next item may be edited
                         QStringLiteral("end B"), QStringLiteral("begin gamma 0"),
                         QStringLiteral("end gamma")}));

    // The last item: Tab accepts and ends.
    heard.clear();
    {
        Script last(lv, {typing(QStringLiteral("G")), pressing(Qt::Key_Tab, QStringLiteral("\t"))});
        item(2)->Edit();
        // Messages are drained after the edit so that a move, had Tab posted one after the last
        // item, would run before the check. None starts another edit.
        Application->ProcessMessages();
        EXPECT_FALSE(last.forced);
    }
    EXPECT_FALSE(edit()->Editing());
    EXPECT_EQ(item(2)->Caption(), QStringLiteral("G"));
    EXPECT_EQ(heard,
              (std::vector<QString>{QStringLiteral("begin gamma 0"), QStringLiteral("edited G"),
                                    QStringLiteral("accepted"), QStringLiteral("end G")}));
}

// The End key first clears any selection, so the selection read after Ctrl+A can only come from
// that key. A filter on the line edit counts the A keys that get that far.
TEST_F(EditTest, CtrlASelectsAllAndNeverReachesTheEditor)
{
    int a_keys_at_editor = 0;
    QString selected;
    // Counts the A keys that the editor itself gets (after the program's own filters).
    class KeyCounter : public QObject {
    public:
        explicit KeyCounter(int& count) : m_count(count) {}
        // Returns false, so every event still reaches the line edit and the filter only counts.
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::KeyPress &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_A)
                ++m_count;
            return false;
        }

    private:
        int& m_count;
    };
    KeyCounter counter(a_keys_at_editor);
    Script script(lv,
                  {[&] { line()->installEventFilter(&counter); }, pressing(Qt::Key_End, QString()),
                   [&] { ASSERT_TRUE(line()->selectedText().isEmpty()); },
                   [&] {
                       // Control is pressed and kept down while A is pressed with the Control
                       // modifier. Both are released in the next step, after the selection has
                       // been read.
                       platform::test::SendKeyInput(box(), true, Qt::Key_Control,
                                                    Qt::ControlModifier, QString());
                       platform::test::SendKeyInput(box(), true, Qt::Key_A, Qt::ControlModifier,
                                                    QStringLiteral("\x01"));
                   },
                   [&] {
                       selected = line()->selectedText();
                       // The filter is removed before the line edit goes away when the edit ends.
                       line()->removeEventFilter(&counter);
                       platform::test::SendKeyInput(box(), false, Qt::Key_Control, Qt::NoModifier,
                                                    QString());
                   },
                   pressing(Qt::Key_Escape, QStringLiteral("\x1b"))});
    item(1)->Edit();
    EXPECT_FALSE(script.forced);
    EXPECT_EQ(selected, QStringLiteral("beta"));
    EXPECT_EQ(a_keys_at_editor, 0);
}

// Four columns of 60 pixels each, with captions set in columns 0 and 3. Each case edits with
// column 3 asked for and then checks which caption changed.
TEST_F(EditTest, TheReportViewEditsTheCaptionOfTheColumnOtherViewsTheFirst)
{
    for (int i = 0; i < 4; ++i)
        lv->Header()->Columns()->Add(nullptr)->SetWidth(60);
    lv->Header()->SetVisible(true);
    struct Row {
        TLqListStyle view;
        int edited_caption;
    };
    // In the report view column 3 is edited, and in the icon view column 0. 3 - edited_caption is
    // the other column, which has to keep its old caption.
    for (const Row row : {Row{elsReport, 3}, Row{elsIcon, 0}}) {
        SCOPED_TRACE(row.view);
        lv->SetView(row.view);
        item(1)->SetCaptions(0, QStringLiteral("beta"));
        item(1)->SetCaptions(3, QStringLiteral("three"));
        heard.clear();
        Script script(
            lv, {typing(QStringLiteral("N")), pressing(Qt::Key_Return, QStringLiteral("\r"))});
        item(1)->Edit(lv->Header()->Columns()->Columns(3));
        EXPECT_FALSE(script.forced);
        EXPECT_EQ(item(1)->GetCaptions(row.edited_caption), QStringLiteral("N"));
        EXPECT_EQ(item(1)->GetCaptions(3 - row.edited_caption),
                  row.edited_caption == 3 ? QStringLiteral("beta") : QStringLiteral("three"));
    }
}

// ---- The box ------------------------------------------------------------------------------

// The width and height of the text in the box's font, and its average character width.
struct Measure {
    int width;
    int height;
    int average;
};

// The font is selected into the window's DC, the text's extent and the font's metrics are read,
// and then the old object is selected back before the DC is released.
Measure measure(HWND window, TFont* font, const QString& text)
{
    HDC dc = GetDC(window);
    HGDIOBJ old = SelectObject(dc, font->Handle());
    SIZE size{};
    GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.utf16()),
                          static_cast<int>(text.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    return Measure{size.cx, metrics.tmHeight, metrics.tmAveCharWidth};
}

// What an edit of the second item shows while its loop runs: the box's rectangle, the
// text measured in the box's font, and the item's label, both rectangles in the
// control's client coordinates. Escape then ends the edit.
struct EditBox {
    TRect rect;
    Measure text;
    TRect label;
};

// Everything is measured from a step inside the loop, because the box exists only while the edit
// runs. The measurements are copied into shown before Escape ends the edit.
EditBox edit_box(EditTest& test, const QString& measured)
{
    EditBox shown{};
    Script script(test.lv, {[&] {
                                shown.rect = test.box_rect();
                                shown.text = measure(test.box(), test.edit()->Font(), measured);
                                shown.label = test.label_rect(test.item(1));
                            },
                            test.pressing(Qt::Key_Escape, QStringLiteral("\x1b"))});
    test.item(1)->Edit();
    return shown;
}

// Traced with made-up numbers: a label starting at x 20 gives a box starting at 18. If the text
// "beta" is 24 pixels wide with an average character width of 6, the box is 24 + 12 + 6 = 42
// pixels wide, and its height is the text height plus 4.
TEST_F(EditTest, TheStringBoxIsTheLabelLessFourAndTwoFittedToOneLineGrownBySixTwoAndOneCharacter)
{
    const auto [rect, text, label] = edit_box(*this, QStringLiteral("beta"));
    EXPECT_EQ(rect.Left, label.Left + 4 - 6);
    EXPECT_EQ(rect.Width(), text.width + 12 + text.average);
    EXPECT_EQ(rect.Height(), text.height + 4);
    // Centred on the label, give or take the pixel that halving loses.
    EXPECT_LE(std::abs((rect.Top + rect.Bottom) - (label.Top + label.Bottom)), 1);
}

TEST_F(EditTest, ALongCaptionStopsAtTheClientAreasEdges)
{
    // A caption of 200 W characters is far wider than the 300-pixel control, so the box has to
    // stop at the edges.
    item(1)->SetCaption(QString(200, QChar('W')));
    // A box font far taller than the row, and the control ending a little below the row.
    edit()->Font()->SetHeight(-40);
    // The control is made to end 4 pixels below the row's label, so the tall box reaches the
    // bottom of the client area.
    lv->SetBounds(0, 0, 300, label_rect(item(1)).Bottom + 4);
    const EditBox shown = edit_box(*this, QStringLiteral("W"));
    const TRect& rect = shown.rect;
    const Measure& text = shown.text;
    // This is the expected right edge as written: with a client width of 300 and an average
    // character width of 8, it is 300 - 8 + 12 + 8 = 312.
    EXPECT_EQ(rect.Right, lv->ClientWidth() - text.average + 12 + text.average);
    EXPECT_EQ(rect.Bottom, lv->ClientHeight() - 2);
}

TEST_F(EditTest, TheMemoBoxIsCentredOnTheLabelAndGrownByTwelveAndThree)
{
    lv->SetView(elsIcon);
    const auto [rect, text, label] = edit_box(*this, QStringLiteral("beta"));
    // The memo box adds 24 pixels to the text's width and 6 to its height, and is centred across
    // the label to within 1 pixel.
    EXPECT_EQ(rect.Width(), text.width + 24);
    EXPECT_EQ(rect.Height(), text.height + 6);
    EXPECT_LE(std::abs((rect.Left + rect.Right) - (label.Left + label.Right)), 1);
}

// ---- What goes while an edit runs ------------------------------------------------------

TEST_F(EditTest, AQuitRequestEndsTheEditAndStaysForTheProgramsLoop)
{
    // The quit request is queued before Edit is called, so the edit's loop finds it and ends the
    // edit. The message is then still in the queue, with its exit code of 7, when Edit returns.
    PostQuitMessage(7);
    item(1)->Edit();
    EXPECT_EQ(heard,
              (std::vector<QString>{QStringLiteral("begin beta 0"), QStringLiteral("end beta")}));
    MSG quit{};
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, WPARAM{7});
}

TEST_F(EditTest, FreeingTheEditedItemEndsTheEditWhileTheItemIsWhole)
{
    lv->OnItemFreeing = [this](TObject*, TLqItem* freed) {
        heard.push_back(QStringLiteral("freeing ") + freed->Caption());
    };
    // The second item is deleted from a step while its own edit is running.
    Script script(lv, {typing(QStringLiteral("zz")), [&] { group->Items()->Delete(1); }});
    item(1)->Edit();
    EXPECT_FALSE(script.forced);
    // end comes before freeing, and both still show beta, so the edit ends while the item is still
    // whole.
    EXPECT_EQ(heard,
              (std::vector<QString>{QStringLiteral("begin beta 0"), QStringLiteral("end beta"),
                                    QStringLiteral("freeing beta")}));
    EXPECT_EQ(group->Items()->Count(), 2);
    EXPECT_EQ(edit()->EditItem(), nullptr);
}

TEST_F(EditTest, DestroyingTheControlsWindowEndsTheEditAndTheFocusGoesNowhereGone)
{
    // The handle is saved before the step destroys the window, so the checks can look at the
    // window that is gone.
    HWND gone = lv->Handle();
    Script script(lv, {typing(QStringLiteral("zz")), [&] { lv->DestroyHandle(); }});
    item(1)->Edit();
    EXPECT_FALSE(script.forced);
    EXPECT_EQ(heard,
              (std::vector<QString>{QStringLiteral("begin beta 0"), QStringLiteral("end beta")}));
    EXPECT_FALSE(IsWindow(gone));
    EXPECT_NE(GetFocus(), gone);
    EXPECT_FALSE(edit()->Editing());
}

// Only the two lines are checked: begin and end both come from the edit of beta, before the
// control itself goes.
TEST_F(EditTest, FreeingTheControlDuringTheEditEndsItFirst)
{
    Script script(lv, {typing(QStringLiteral("zz")), [&] { Free(lv); }});
    TLqItem* edited = item(1);
    edited->Edit();
    EXPECT_FALSE(script.forced);
    EXPECT_EQ(heard,
              (std::vector<QString>{QStringLiteral("begin beta 0"), QStringLiteral("end beta")}));
}

// OnItemEdited throws when Tab, with TabMoveFocus on, tries to accept the text. The exception
// leaves Edit, and the checks then look at the state it leaves behind.
TEST_F(EditTest, AHandlerRaisingInTheLoopEndsTheEditWithHookAndFocusRestored)
{
    edit()->SetTabMoveFocus(true);
    lv->OnItemEdited = [](TObject*, TLqItem*, QVariant&, bool&) {
        throw std::runtime_error("refused loudly");
    };
    Script script(lv, {typing(QStringLiteral("zz")), pressing(Qt::Key_Tab, QStringLiteral("\t"))});
    EXPECT_THROW(item(1)->Edit(), std::runtime_error);
    EXPECT_FALSE(edit()->Editing());
    EXPECT_EQ(edit()->Editor(), nullptr);
    EXPECT_TRUE(lv->Focused());
    EXPECT_EQ(heard.back(), QStringLiteral("end beta"));
    // The main window's hook is gone: deactivation no longer reaches the control.
    SendMessageW(form->Handle(), WM_ACTIVATEAPP, FALSE, 0);
    EXPECT_FALSE(message_waits(lv->Handle(), kMsgEditAppDeactivated));
}

}

}

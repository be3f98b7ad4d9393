// The window procedure: the record kept in step with the platform window, the messages
// that platform messages become, plain boolean and proportional gadgets driven by the
// mouse and the tick, repainting, system changes, sizing, dropped files and the tray.

#include "osmark/bitmaps.h"
#include "osmark/clipboard.h"
#include "osmark/gui_services.h"
#include "osmark/messages.h"
#include "osmark/pointers.h"
#include "osmark/raster_ports.h"
#include "osmark/tags.h"
#include "osmark/testing.h"
#include "osmark/windows.h"
#include "platform/qt.h"
#include "platform/shell_api.h"
#include "platform/sync.h"
#include "platform/user_input.h"
#include "platform/user_paint.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace window_procedure_tests {

namespace {

using window_test::client_lparam;
using window_test::drain;
using window_test::OpenWindowGuard;
using window_test::pending_of;
using window_test::put_mouse;

// Fixture for every test here: SetUp empties the message queues and the log of gadget calls, and
// lets go of the left button. TearDown makes allocations succeed again, lets go of the button and
// empties the queues again. Between them, each test starts with no pending input and no held
// button.
class Procedure : public ::testing::Test {
protected:
    void SetUp() override
    {
        // drain runs first, so messages left by an earlier test are not counted in this test's
        // summary.
        drain();
        window_test::gadget_calls().clear();
        // Several tests depend on whether the platform reports the left button as held, so it
        // starts up for each test.
        platform::test::SetKeyState(VK_LBUTTON, false);
    }
    void TearDown() override
    {
        // Ends any allocation failure a test started, as the dropped-files test does, before the
        // queues are processed again.
        osmark_testing_fail_allocations(0, 0);
        platform::test::SetKeyState(VK_LBUTTON, false);
        // Processes the platform messages still waiting before the drain, so none of them reaches
        // the next test.
        ProcessMsgs();
        drain();
    }

    // The class, code and address of each message pending for the window.
    static std::vector<std::vector<uintptr_t>> summary(const Window* window)
    {
        std::vector<std::vector<uintptr_t>> found;
        // Keeps queue order, so a comparison with summary also checks the order the messages were
        // posted in.
        for (const IDCMPMsg& message : pending_of(window))
            found.push_back({message.im_Class, message.im_Code, message.im_Address});
        return found;
    }

    // These wrappers exist so that captureless lambdas in the test tables can call them as fixture
    // statics.
    static void press(Window* window, POINT at) { window_test::press_left(window, at); }
    static void move(Window* window, POINT at, bool held = true)
    {
        window_test::move_mouse(window, at, held);
    }
    static void release(Window* window, POINT at) { window_test::release_left(window, at); }
};

// A window that reports nothing still keeps its record's position, size and active flag up to
// date, and still lays out its gadgets.
TEST_F(Procedure, AWindowWithoutMessageClassesStillTracksItselfAndLaysOutItsGadgets)
{
    // custom_gadget sends its methods to the shared log that gadget_calls returns; each entry
    // holds the method, a word and the gadget context.
    Gadget gadget = window_test::custom_gadget(5, 5, 20, 20);
    OpenWindowGuard window(OpenWindow(WA_Gadgets, &gadget));
    ASSERT_EQ(window_test::gadget_calls().size(), 1u);
    EXPECT_EQ(window_test::gadget_calls()[0].method, GM_LAYOUT);
    // Opening gives exactly one layout, and its word is 1 to mark the first layout.
    EXPECT_EQ(window_test::gadget_calls()[0].word, 1u) << "initial";
    window_test::gadget_calls().clear();

    // Only the position changes, so no layout is logged.
    MoveWindow_(window.get(), 150, 160);
    EXPECT_EQ(window->win_Left, 150);
    EXPECT_EQ(window->win_Top, 160);
    EXPECT_TRUE(window_test::gadget_calls().empty()) << "a move lays out nothing";
    SizeWindow(window.get(), 300, 250);
    // A height of -1 leaves the height alone: after 300 by 250 and then 320 by -1, the width is
    // 320 and the client height is still 250.
    SizeWindow(window.get(), 320, -1);
    EXPECT_EQ(window->win_Width, 320);
    EXPECT_EQ(window->win_ClientHeight, 250);
    EXPECT_EQ(window->win_OwnRPort->rp_Width, window->win_ClientWidth);
    // Two calls that change the size give two layouts, and the first of them saw the 300-pixel
    // width in its context.
    EXPECT_EQ(window_test::calls_of(GM_LAYOUT), 2u) << "one layout per change of size";
    EXPECT_EQ(window_test::gadget_calls()[0].context.gc_Width, 300);

    // Showing the window makes it active; showing a second window takes the flag away from the
    // first.
    WindowVisibleState(window.get(), WINDOW_SHOW);
    EXPECT_NE(window->win_Flags & WFLG_ACTIVE, 0u);
    OpenWindowGuard other(OpenWindowTagList(nullptr));
    WindowVisibleState(other.get(), WINDOW_SHOW);
    EXPECT_EQ(window->win_Flags & WFLG_ACTIVE, 0u);
    ProcessMsgs();
    // The window asked for no message classes, so none of these changes is queued for it.
    EXPECT_TRUE(pending_of(window.get()).empty()) << "nothing reported";
}

// A gadget that closes its window when it is laid out again after a change of size.
uintptr_t close_on_relayout(Class* cl, Object* object, Msg* message)
{
    window_test::record_gadget_method(cl, object, message);
    // The test reads the message as words: after MethodID come the gadget context and then a word
    // that is 0 for a layout after a size change and 1 at opening, as the first test shows.
    const auto* words = reinterpret_cast<const uintptr_t*>(message);
    if (message->MethodID == GM_LAYOUT && words[2] == 0)
        CloseWindow_(reinterpret_cast<const GadgetContext*>(words[1])->gc_Window);
    return 0;
}

// Counts calls to count_heard. Each test sets it to zero before use.
int g_heard = 0;

uintptr_t count_heard(Window*, IDCMPMsg*)
{
    ++g_heard;
    return 0;
}

TEST_F(Procedure, AGadgetThatClosesItsWindowFromItsLayoutEndsTheResizeThere)
{
    // A static, so the class is made once even when the test runs more than once; the dispatcher
    // is set after MakeClass succeeds.
    static Class* closing_class = [] {
        Class* cl = MakeClass("relayoutcloser", "rootclass", nullptr, 0);
        if (cl != nullptr)
            cl->cl_Dispatcher = close_on_relayout;
        return cl;
    }();
    ASSERT_NE(closing_class, nullptr);
    struct Row {
        const char* what;
        uint32_t idcmp;
        uintptr_t function_tag;
    };
    // In the first row the tag is TagIgnore, so count_heard goes with it but is never installed,
    // and the window asks for no messages.
    const Row rows[] = {
        {"without size messages", 0, uintptr_t{TagIgnore}},
        {"with the new-size message to its message function", IDCMP_Resized, WA_MessageFunc},
        {"with the window-changed message to its change function", IDCMP_WindowChanged,
         WA_ChangeFunc},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Gadget closing = window_test::custom_gadget(5, 5, 20, 20);
        closing.gg_Class = closing_class;
        Gadget after = window_test::custom_gadget(30, 5, 20, 20);
        closing.gg_NextGadget = &after;
        g_heard = 0;
        // The closing gadget comes before the other gadget in the list, so a layout walk that
        // stopped at the close never reaches the second one.
        OpenWindowGuard window(
            OpenWindow(WA_Gadgets, &closing, WA_IDCMP, row.idcmp, row.function_tag, count_heard));
        ASSERT_NE(window.get(), nullptr);
        window_test::gadget_calls().clear();
        // The resize lays out the closing gadget, which closes the window inside SizeWindow;
        // everything after the layout has to notice that.
        SizeWindow(window.get(), 300, 250);
        // Under the sanitizers: nothing read from the freed record after the layout.
        EXPECT_EQ(IsWindowValid(window.get()), 0);
        // The log was cleared after opening, so its single entry is the re-layout of the closing
        // gadget; the gadget after it and the size message never come.
        ASSERT_EQ(window_test::gadget_calls().size(), 1u) << "the gadgets after it hear nothing";
        EXPECT_EQ(window_test::gadget_calls()[0].gadget, &closing);
        EXPECT_EQ(g_heard, 0);
        EXPECT_TRUE(pending_of(window.get()).empty());
    }
}

// A window that follows its owner and closes a window when it hears that it moved.
Window* g_closed_when_moved = nullptr;

// Closes the window named in g_closed_when_moved on the first window-changed message it hears,
// then clears the global, so only one close happens per move.
uintptr_t close_when_moved(Window*, IDCMPMsg* message)
{
    if (message->im_Class == IDCMP_WindowChanged && g_closed_when_moved != nullptr) {
        Window* closing = g_closed_when_moved;
        // Cleared before CloseWindow_, so no later message reaches this branch again while the
        // close is still running.
        g_closed_when_moved = nullptr;
        CloseWindow_(closing);
    }
    return 0;
}

TEST_F(Procedure, AFollowerThatClosesAWindowAsItMovesWithItsOwnerEndsTheMoveThere)
{
    // Two windows follow the owner; the newer one moves first and closes a window.
    enum Closed {
        Owner,
        Newer,
        Older
    };
    struct Row {
        const char* what;
        Closed closed;
    };
    const Row rows[] = {
        {"the owner", Owner},
        {"itself", Newer},
        {"the other, not yet moved", Older},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OpenWindowGuard owner(
            OpenWindow(WA_IDCMP, IDCMP_WindowChanged, WA_MessageFunc, count_heard));
        ASSERT_NE(owner.get(), nullptr);
        const auto follower = [&owner]() {
            return OpenWindow(WA_Owner, owner.get(), WA_FollowOwner, 1, WA_IDCMP,
                              IDCMP_WindowChanged, WA_MessageFunc, close_when_moved);
        };
        OpenWindowGuard older(follower());
        OpenWindowGuard newer(follower());
        ASSERT_NE(older.get(), nullptr);
        ASSERT_NE(newer.get(), nullptr);
        // Ordered to match the enum, so row.closed picks the owner, the newer follower or the
        // older follower.
        Window* const windows[] = {owner.get(), newer.get(), older.get()};
        const int32_t left = older->win_Left;
        g_heard = 0;
        // Whichever follower hears its move first closes this window. By the fixture comment, that
        // is the newer follower.
        g_closed_when_moved = windows[row.closed];
        // The move goes to the followers and then to the owner's own message function. Closing any
        // of the three must stop that walk without touching the freed record.
        MoveWindow_(owner.get(), owner->win_Left + 30, owner->win_Top + 20);
        // Under the sanitizers: nothing read from or written to the freed record.
        EXPECT_EQ(g_closed_when_moved, nullptr) << "the newer one moved";
        EXPECT_EQ(IsWindowValid(windows[row.closed]), 0);
        // When the owner itself is closed, its count_heard never runs. In the other two cases it
        // runs once for its own move.
        EXPECT_EQ(g_heard, row.closed == Owner ? 0 : 1) << "the owner hears of its move";
        EXPECT_TRUE(pending_of(windows[row.closed]).empty());
        // When the newer follower closes itself, the older one is still moved 30 pixels to follow
        // the owner.
        if (row.closed == Newer) {
            EXPECT_EQ(older->win_Left, left + 30) << "the other one still moves";
        }
    }
}

TEST_F(Procedure, ACloseRequestIsReportedButNeverClosesTheWindow)
{
    // Both windows get the platform's close message; only the window that asked for
    // IDCMP_CloseRequest has it queued, with code and address 0.
    OpenWindowGuard asking(OpenWindow(WA_IDCMP, IDCMP_CloseRequest));
    OpenWindowGuard deaf(OpenWindowTagList(nullptr));
    for (Window* window : {asking.get(), deaf.get()})
        SendMessageW(window->win_Handle, WM_CLOSE, 0, 0);
    EXPECT_EQ(summary(asking.get()),
              (std::vector<std::vector<uintptr_t>>{{IDCMP_CloseRequest, 0, 0}}));
    EXPECT_TRUE(pending_of(deaf.get()).empty());
    // Both platform windows still exist afterwards, and the asking window's record is still valid;
    // closing is left to whoever reads the request.
    EXPECT_TRUE(IsWindow(asking->win_Handle));
    EXPECT_TRUE(IsWindow(deaf->win_Handle));
    EXPECT_EQ(IsWindowValid(asking.get()), 1);
}

TEST_F(Procedure, AReleaseVerifyButtonReportsAReleaseInsideItOnly)
{
    // The button covers x 10 to 40 and y 10 to 20 in client coordinates.
    Gadget button{};
    button.gg_LeftEdge = 10;
    button.gg_TopEdge = 10;
    button.gg_Width = 30;
    button.gg_Height = 10;
    button.gg_GadgetType = GTYP_BOOLGADGET;
    button.gg_Activation = GACT_RELVERIFY;
    // Only the release class is asked for, so the press itself puts nothing in the queue.
    OpenWindowGuard window(OpenWindow(WA_Gadgets, &button, WA_IDCMP, IDCMP_GadgetReleased));
    struct Row {
        const char* what;
        POINT release;
        size_t reported;
    };
    // The far corner (40, 20) still counts as inside, so both far edges are included; (100, 100)
    // is outside, and releasing there reports nothing.
    const Row rows[] = {
        {"inside", {25, 15}, 1},
        {"on the far edge", {40, 20}, 1},
        {"outside", {100, 100}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Clears the release from the row before, so pending.size() counts only this row's
        // messages.
        drain();
        press(window.get(), POINT{15, 15});
        EXPECT_NE(button.gg_Flags & GFLG_SELECTED, 0u) << "pressed in";
        EXPECT_NE(button.gg_Activation & GACT_ACTIVEGADGET, 0u);
        // Inside or outside, the release clears both the selected flag and the active flag, as
        // checked below.
        release(window.get(), row.release);
        const std::vector<std::vector<uintptr_t>> pending = summary(window.get());
        ASSERT_EQ(pending.size(), row.reported);
        if (row.reported == 1) {
            EXPECT_EQ(pending[0], (std::vector<uintptr_t>{IDCMP_GadgetReleased, 0,
                                                          reinterpret_cast<uintptr_t>(&button)}));
        }
        EXPECT_EQ(button.gg_Flags & GFLG_SELECTED, 0u) << "unselected";
        EXPECT_EQ(button.gg_Activation & GACT_ACTIVEGADGET, 0u);
    }

    // A window that reports no gadget messages gives its gadgets no input.
    Gadget deaf_button = button;
    // Without IDCMP_GadgetReleased the press never selects the copy of the button; press and
    // release arrive as two ordinary mouse-button messages.
    OpenWindowGuard deaf(OpenWindow(WA_Gadgets, &deaf_button, WA_IDCMP, IDCMP_MouseButton));
    press(deaf.get(), POINT{15, 15});
    EXPECT_EQ(deaf_button.gg_Flags & GFLG_SELECTED, 0u);
    release(deaf.get(), POINT{15, 15});
    EXPECT_EQ(summary(deaf.get()).size(), 2u) << "plain mouse buttons";
}

TEST_F(Procedure, APressActivatesAStringGadgetUntilAPressElsewhere)
{
    char text[16] = "12";
    char undo[16] = "";
    char work[16] = "";
    StringSpecial special{};
    special.Buffer = text;
    special.UndoBuffer = undo;
    special.WorkBuffer = work;
    // MaxChars is the whole 16-byte buffer. With BufferPos and NumChars both 2, the cursor starts
    // after the "12".
    special.MaxChars = sizeof text;
    special.BufferPos = 2;
    special.NumChars = 2;
    Gadget field{};
    field.gg_LeftEdge = 10;
    field.gg_TopEdge = 10;
    field.gg_Width = 80;
    field.gg_Height = 16;
    field.gg_GadgetType = GTYP_STRGADGET;
    field.gg_Activation = GACT_RELVERIFY | GACT_IMMEDIATE;
    field.gg_SpecialInfo = &special;
    OpenWindowGuard window(OpenWindow(WA_Gadgets, &field, WA_IDCMP,
                                      IDCMP_GadgetReleased | IDCMP_MouseButton | IDCMP_Character));
    // Activation copies the text into the undo buffer and sets UndoPos from BufferPos, 2. The
    // window also gets the text caret.
    press(window.get(), POINT{20, 15});
    EXPECT_NE(field.gg_Activation & GACT_ACTIVEGADGET, 0u);
    EXPECT_STREQ(undo, "12") << "the text kept for undoing";
    EXPECT_EQ(special.UndoPos, 2u);
    EXPECT_EQ(__CaretInfo.ci_Owner, window.get()) << "a text caret";
    release(window.get(), POINT{20, 15});
    // While the gadget is active, the character goes into its buffer and is not queued as
    // IDCMP_Character.
    SendMessageW(window->win_Handle, WM_CHAR, '3', 0);
    const auto gadget = reinterpret_cast<uintptr_t>(&field);
    // The left-down went to the gadget and is missing from the queue; the left-up does come
    // through as a mouse button, after the gadget's release message.
    EXPECT_EQ(summary(window.get()),
              (std::vector<std::vector<uintptr_t>>{{IDCMP_GadgetReleased, 0, gadget},
                                                   {IDCMP_MouseButton, MOUSECODE_LEFTUP, 0}}))
        << "the press is the gadget's, never a mouse button; the character is typed";
    EXPECT_EQ(std::string(text).size(), 3u) << text;
    EXPECT_NE(std::string(text).find('3'), std::string::npos) << text;

    // The messages from the first press are drained, so only the second press's messages are
    // compared.
    drain();
    // (150, 150) is outside the field, so the press ends the gadget and is reported as an ordinary
    // left-down.
    press(window.get(), POINT{150, 150});
    EXPECT_EQ(field.gg_Activation & GACT_ACTIVEGADGET, 0u) << "a press elsewhere ends it";
    EXPECT_EQ(summary(window.get()),
              (std::vector<std::vector<uintptr_t>>{{IDCMP_MouseButton, MOUSECODE_LEFTDOWN, 0}}));
    release(window.get(), POINT{150, 150});
}

TEST_F(Procedure, TheLeftButtonOnlyCountsWhenItIsHeld)
{
    // Only mouse-button messages are asked for; with no gadgets, every press counted goes to the
    // queue.
    OpenWindowGuard window(OpenWindow(WA_IDCMP, IDCMP_MouseButton));
    // put_mouse with false puts the pointer at (5, 5) with the button marked up, so the left-down
    // sent next has no held left button behind it.
    put_mouse(window.get(), POINT{5, 5}, false);
    SendMessageW(window->win_Handle, WM_LBUTTONDOWN, MK_LBUTTON, client_lparam(POINT{5, 5}));
    EXPECT_TRUE(pending_of(window.get()).empty()) << "no left-button qualifier";
    // The second press comes while the button is still held from the first one. It does not add a
    // second left-down.
    press(window.get(), POINT{5, 5});
    press(window.get(), POINT{5, 5});
    release(window.get(), POINT{5, 5});
    const std::vector<IDCMPMsg> pending = pending_of(window.get());
    // What remains is one down, carrying the left-button qualifier and the point (5, 5), and one
    // up.
    ASSERT_EQ(pending.size(), 2u) << "a second press while held is not one";
    EXPECT_EQ(pending[0].im_Code, MOUSECODE_LEFTDOWN);
    EXPECT_NE(pending[0].im_Qualifier & QUALIFIER_LEFTBUTTON, 0u);
    EXPECT_EQ(pending[0].im_MouseX, 5);
    EXPECT_EQ(pending[0].im_MouseY, 5);
    EXPECT_EQ(pending[1].im_Code, MOUSECODE_LEFTUP);
}

TEST_F(Procedure, ATimerButtonGetsTicksFromTheFourthOn)
{
    // The 20-by-20 button covers (10, 10) to (30, 30), so the press at (20, 20) lands inside it.
    Gadget button{};
    button.gg_LeftEdge = 10;
    button.gg_TopEdge = 10;
    button.gg_Width = 20;
    button.gg_Height = 20;
    button.gg_GadgetType = GTYP_BOOLGADGET;
    // GACT_TIMER makes ticks carry the gadget's address while it is held. By the test's name, that
    // starts from the fourth tick.
    button.gg_Activation = GACT_TIMER | GACT_RELVERIFY;
    OpenWindowGuard window(
        OpenWindow(WA_Gadgets, &button, WA_IDCMP, IDCMP_Tick | IDCMP_GadgetReleased));
    // The clock starts from zero advance before the window is shown, so the ticks below come from
    // the 20-unit steps only.
    platform::test::AdvanceClock(0);
    WindowVisibleState(window.get(), WINDOW_SHOW);
    ProcessMsgs();
    press(window.get(), POINT{20, 20});
    std::vector<uintptr_t> addresses;
    // Each of the five steps reads every tick queued, so none of them can merge into the next
    // step's tick.
    for (int tick = 1; tick <= 5; ++tick) {
        platform::test::AdvanceClock(20);
        ProcessMsgs();
        IDCMPMsg message{};
        while (PeekMsg(&message, window.get(), IDCMP_Tick, 1) != 0)
            addresses.push_back(message.im_Address);
    }
    const auto gadget = reinterpret_cast<uintptr_t>(&button);
    // The first three ticks after the press have address 0 and the fourth and fifth carry the
    // button.
    EXPECT_EQ(addresses, (std::vector<uintptr_t>{0, 0, 0, gadget, gadget}));

    // Ticks not read merge into one, the latest.
    platform::test::AdvanceClock(20);
    ProcessMsgs();
    // The mouse leaves the button between two ticks that are not read; the single tick left in the
    // queue has address 0.
    move(window.get(), POINT{100, 100});
    platform::test::AdvanceClock(20);
    ProcessMsgs();
    EXPECT_EQ(summary(window.get()), (std::vector<std::vector<uintptr_t>>{{IDCMP_Tick, 0, 0}}))
        << "the mouse left the button";
    release(window.get(), POINT{100, 100});
}

// Fixture with one horizontal proportional gadget; the window reports only releases. Each test
// reads the pot and the knob's left edge to follow the drag or page.
class Knob : public Procedure {
protected:
    // A horizontal slider: a 100 by 10 container at (10, 10) whose knob is a fifth of it.
    void SetUp() override
    {
        Procedure::SetUp();
        m_prop.Flags = PROP_AUTOKNOB | PROP_FREEHORIZ;
        // A body of a fifth makes the knob 20 of the 100 pixels, which leaves 80 pixels of travel.
        m_prop.HorizBody = 0xFFFFFFFFu / 5;
        m_prop.VertBody = 0xFFFFFFFFu;
        m_prop.CWidth = 100;
        m_prop.CHeight = 10;
        // The pages in APageStopsAtEitherEndAndNeverWraps move the pot by this amount, 0x40000000,
        // where no end of the range gets in the way.
        m_prop.HPotRes = 0x40000000u;
        m_knob.im_Width = 20;
        m_knob.im_Height = 10;
        m_gadget.gg_LeftEdge = 10;
        m_gadget.gg_TopEdge = 10;
        m_gadget.gg_Width = 100;
        m_gadget.gg_Height = 10;
        m_gadget.gg_GadgetType = GTYP_PROPGADGET;
        m_gadget.gg_Activation = GACT_RELVERIFY;
        m_gadget.gg_GadgetRender = &m_knob;
        m_gadget.gg_SpecialInfo = &m_prop;
        // ASSERT in SetUp ends the test with no window; TearDown still runs, so it must cope with
        // m_window being null.
        m_window = OpenWindow(WA_Gadgets, &m_gadget, WA_IDCMP, IDCMP_GadgetReleased);
        ASSERT_NE(m_window, nullptr);
    }
    void TearDown() override
    {
        // The window is closed before the knob's bitmap is freed.
        CloseWindow_(m_window);
        // The knob's bitmap is drawn by the gadget's layout and belongs to the knob.
        FreeBitMap(m_knob.im_BitMap);
        Procedure::TearDown();
    }

    PropSpecial m_prop{};
    Image m_knob{};
    Gadget m_gadget{};
    Window* m_window = nullptr;
};

TEST_F(Knob, AKnobDraggedPastTheEndStaysAtTheEndUntilTheMouseComesBack)
{
    // The gadget starts at x 10, so x 15 is 5 pixels in, on the knob at 0..20. That starts a drag,
    // not a page.
    press(m_window, POINT{15, 15});
    EXPECT_NE(m_prop.Flags & PROP_KNOBHIT, 0u) << "on the knob";
    // 150 pixels to the right would take the knob past its 80-pixel travel, so the knob is clamped
    // to left 80 and the pot to its maximum.
    move(m_window, POINT{165, 15});
    EXPECT_EQ(m_prop.HorizPot, 0xFFFFFFFFu);
    EXPECT_EQ(m_knob.im_Left, 80);
    move(m_window, POINT{200, 15});
    EXPECT_EQ(m_prop.HorizPot, 0xFFFFFFFFu);
    // 180 is still 165 pixels past the grab point, beyond the 80 the knob can move, so nothing
    // changes until the mouse comes back within range.
    move(m_window, POINT{180, 15});
    EXPECT_EQ(m_prop.HorizPot, 0xFFFFFFFFu) << "still beyond where the knob stopped";
    // 70 pixels past the grab point puts the knob at 70 of 80. 0xFFFFFFFF × 70 / 80 = 3758096383
    // after truncation.
    move(m_window, POINT{85, 15});
    EXPECT_EQ(m_prop.HorizPot, 3758096383u) << "ten pixels back: 70 of 80";
    // A move far to the left clamps the knob at 0, so the pot is 0 rather than negative.
    move(m_window, POINT{-200, 15});
    EXPECT_EQ(m_prop.HorizPot, 0u);
    release(m_window, POINT{-200, 15});
    // The release outside the gadget still reports it, because a drag ends with a release wherever
    // the mouse is.
    EXPECT_EQ(summary(m_window),
              (std::vector<std::vector<uintptr_t>>{
                  {IDCMP_GadgetReleased, 0, reinterpret_cast<uintptr_t>(&m_gadget)}}));
}

TEST_F(Knob, APageStopsAtEitherEndAndNeverWraps)
{
    struct Row {
        const char* what;
        uint32_t pot;
        int32_t knob_left;
        int32_t click_x;
        uint32_t expected;
    };
    // The knob is 0..20 or 50..70 in gadget coordinates. A click at 60 (50 in) falls after a knob
    // at 0, and a click at 20 (10 in) falls before a knob at 50. A page steps 0x40000000:
    // 0xFFFFFFF0 stops at the maximum instead of wrapping, and 5 stops at 0.
    const Row rows[] = {
        {"after the knob, near the end", 0xFFFFFFF0u, 0, 60, 0xFFFFFFFFu},
        {"after the knob", 0, 0, 60, 0x40000000u},
        {"before the knob, near the start", 5, 50, 20, 0},
        {"before the knob", 0x80000000u, 50, 20, 0x40000000u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Pot and knob position are set directly, so each row starts from its own place whatever
        // the row before it did.
        m_prop.HorizPot = row.pot;
        m_knob.im_Left = row.knob_left;
        // A click off the knob pages and never sets PROP_KNOBHIT.
        press(m_window, POINT{row.click_x, 15});
        EXPECT_EQ(m_prop.HorizPot, row.expected);
        EXPECT_EQ(m_prop.Flags & PROP_KNOBHIT, 0u);
        release(m_window, POINT{row.click_x, 15});
    }
}

// A handler of raster ports whose hook keeps the messages it gets (at most a few).
uintptr_t g_handler_messages[8];
size_t g_handler_count = 0;

// Keeps only the rebuild-pen and rebuild-brush numbers, at most 8, so other handler messages and
// any excess can't overrun the array.
uintptr_t note_handler_message(Hook*, void*, void* message)
{
    const auto number = reinterpret_cast<uintptr_t>(message);
    if ((number == RPHM_RebuildPens || number == RPHM_RebuildBrushes) && g_handler_count < 8)
        g_handler_messages[g_handler_count++] = number;
    return 0;
}

// The hook's function is note_handler_message. The handler uses that hook and an ops table with
// only its size set.
Hook g_handler_hook{{nullptr, nullptr}, note_handler_message, nullptr, 0};
RastPortOps no_ops()
{
    RastPortOps ops{};
    ops.rpo_Size = sizeof ops;
    return ops;
}
const RastPortOps g_no_ops = no_ops();
// A raster port allocated with this handler lets the test see which rebuild messages the colour
// change sends.
RastPortHandler g_handler{"colours", 0, &g_handler_hook, &g_no_ops};

TEST_F(Procedure, AChangeOfSystemColoursRebuildsPensThenBrushesAndTellsGadgets)
{
    // The port has to exist during the colour change, since the rebuild messages reach it through
    // its handler; it is freed at the end of the test.
    RastPort* port = AllocRastPort(&g_handler, nullptr, 0);
    ASSERT_NE(port, nullptr);
    OpenWindowGuard window(OpenWindow(WA_IDCMP, IDCMP_SystemChange));
    OsmarkGuiCounters before{};
    osmark_testing_gui_counters(&before);
    // Reset here so that only messages caused by WM_SYSCOLORCHANGE are counted.
    g_handler_count = 0;
    // A colour change rebuilds pens before brushes and broadcasts one gadget change of the colour
    // kind.
    SendMessageW(window->win_Handle, WM_SYSCOLORCHANGE, 0, 0);
    ASSERT_EQ(g_handler_count, 2u);
    EXPECT_EQ(g_handler_messages[0], static_cast<uintptr_t>(RPHM_RebuildPens));
    EXPECT_EQ(g_handler_messages[1], static_cast<uintptr_t>(RPHM_RebuildBrushes));
    OsmarkGuiCounters after{};
    osmark_testing_gui_counters(&after);
    // The counters are compared with a snapshot taken before the change, so only this one
    // broadcast counts.
    EXPECT_EQ(after.broadcast_gadget_change, before.broadcast_gadget_change + 1);
    EXPECT_EQ(after.last_gadget_change, static_cast<uint32_t>(GadgetChangeColours));
    // A display change only changes the last gadget change recorded; the handler count stays at 2.
    SendMessageW(window->win_Handle, WM_DISPLAYCHANGE, 32, MAKELPARAM(800, 600));
    osmark_testing_gui_counters(&after);
    EXPECT_EQ(after.last_gadget_change, static_cast<uint32_t>(GadgetChangeDisplay));
    EXPECT_EQ(g_handler_count, 2u) << "a display change rebuilds nothing";
    // The window gets one IDCMP_SystemChange for each event: code 1 for the colour change and code
    // 2 for the display change.
    EXPECT_EQ(summary(window.get()), (std::vector<std::vector<uintptr_t>>{
                                         {IDCMP_SystemChange, 1, 0}, {IDCMP_SystemChange, 2, 0}}));
    FreeRastPort(port);
}

TEST_F(Procedure, FunctionsOfTheWindowTakeItsMessagesInTheirOrder)
{
    // Static, so the captureless lambdas can write to it and still convert to WindowMessageFunc.
    static std::vector<std::string> seen;
    seen.clear();
    const auto filter = [](Window*, IDCMPMsg* message) -> uintptr_t {
        seen.push_back("filter " + std::to_string(message->im_Class));
        // Returning 1 for activation takes that message, so neither the change nor the message
        // function sees it.
        return message->im_Class == IDCMP_Activated ? 1 : 0;
    };
    const auto change = [](Window*, IDCMPMsg* message) -> uintptr_t {
        seen.push_back("change " + std::to_string(message->im_Code));
        return 0;
    };
    const auto function = [](Window*, IDCMPMsg* message) -> uintptr_t {
        seen.push_back("function " + std::to_string(message->im_Class));
        return 0;
    };
    // Opening may report messages of its own, so seen is cleared afterwards.
    OpenWindowGuard window(OpenWindow(WA_IDCMP,
                                      IDCMP_WindowChanged | IDCMP_Activated | IDCMP_HelpRequest,
                                      WA_FilterFunc, static_cast<WindowMessageFunc>(filter),
                                      WA_ChangeFunc, static_cast<WindowMessageFunc>(change),
                                      WA_MessageFunc, static_cast<WindowMessageFunc>(function)));
    seen.clear();
    MoveWindow_(window.get(), 120, 130);
    WindowVisibleState(window.get(), WINDOW_SHOW);
    SendMessageW(window->win_Handle, WM_HELP, 0, 0);
    // The filter sees each message first. The move's change message then goes to the change
    // function, which records im_Code 0. Activation stops at the filter, and help passes on to the
    // message function. Nothing is queued, because a function took each message.
    EXPECT_EQ(seen, (std::vector<std::string>{"filter 8192", "change 0", "filter 1024",
                                              "filter 32768", "function 32768"}));
    EXPECT_TRUE(pending_of(window.get()).empty());
}

TEST_F(Procedure, AWindowClosedByItsOwnFilterIsLeftAlone)
{
    // Static, so the captureless take lambda can count calls.
    static int taken = 0;
    const auto close_it = [](Window* window, IDCMPMsg*) -> uintptr_t {
        CloseWindow_(window);
        return 0;
    };
    const auto take = [](Window*, IDCMPMsg*) -> uintptr_t {
        ++taken;
        return 0;
    };
    struct Row {
        const char* what;
        void (*send)(Window* window);
    };
    // Each row sends a different kind of input, all in classes the window asks for, so the filter
    // sees each of them.
    const Row rows[] = {
        {"a key", [](Window* window) { SendMessageW(window->win_Handle, WM_KEYDOWN, VK_F5, 0); }},
        {"a character", [](Window* window) { SendMessageW(window->win_Handle, WM_CHAR, 'a', 0); }},
        {"a left press",
         [](Window* window) {
             window_test::press_left(window, POINT{5, 5});
         }},
        {"a close request",
         [](Window* window) { SendMessageW(window->win_Handle, WM_CLOSE, 0, 0); }},
        {"a message sent",
         [](Window* window) {
             IDCMPMsg message{};
             message.im_Class = IDCMP_CloseRequest;
             message.im_Window = window;
             SendMsg(window, &message);
         }},
    };
    // Each input is tried with a message function and with the queue, so both ways of delivery
    // have to stop once the filter has closed the window.
    for (const bool with_function : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) +
                         (with_function ? ", message function" : ", queue"));
            taken = 0;
            OpenWindowGuard window(OpenWindow(
                WA_IDCMP, IDCMP_KeyCode | IDCMP_Character | IDCMP_MouseButton | IDCMP_CloseRequest,
                WA_MessageFunc, with_function ? static_cast<WindowMessageFunc>(take) : nullptr));
            // The filter is set after opening, so opening itself never calls close_it.
            window->win_FilterFunc = close_it;
            row.send(window.get());
            // The window is gone, the message function never ran and nothing was queued for the
            // freed record.
            EXPECT_EQ(IsWindowValid(window.get()), 0);
            EXPECT_EQ(taken, 0);
            EXPECT_TRUE(pending_of(window.get()).empty()) << "nothing queued for it";
        }
    }
}

// Closes its window on a left-down only, so other messages pass through.
uintptr_t close_on_left_press(Window* window, IDCMPMsg* message)
{
    if (message->im_Class == IDCMP_MouseButton && message->im_Code == MOUSECODE_LEFTDOWN)
        CloseWindow_(window);
    return 0;
}

uintptr_t close_on_move(Window* window, IDCMPMsg* message)
{
    if (message->im_Class == IDCMP_MouseMoved)
        CloseWindow_(window);
    return 0;
}

// The window is closed while a press is under way: by a function on the left-down, or in the
// middle of a knob drag. Another window must then get help and presses as usual.
TEST_F(Procedure, AWindowClosedDuringAPressTakesThePressWithIt)
{
    // A slider whose knob reports its drag: 100 by 10 at (10, 10), the knob a fifth.
    PropSpecial prop{};
    // The same slider shape as the Knob fixture, with GACT_FOLLOWMOUSE added so the drag sends
    // moves; close_on_move acts on them.
    prop.Flags = PROP_AUTOKNOB | PROP_FREEHORIZ;
    prop.HorizBody = 0xFFFFFFFFu / 5;
    prop.VertBody = 0xFFFFFFFFu;
    prop.CWidth = 100;
    prop.CHeight = 10;
    Image knob{};
    knob.im_Width = 20;
    knob.im_Height = 10;
    Gadget slider{};
    slider.gg_LeftEdge = 10;
    slider.gg_TopEdge = 10;
    slider.gg_Width = 100;
    slider.gg_Height = 10;
    slider.gg_GadgetType = GTYP_PROPGADGET;
    slider.gg_Activation = GACT_RELVERIFY | GACT_FOLLOWMOUSE;
    slider.gg_GadgetRender = &knob;
    slider.gg_SpecialInfo = &prop;

    struct Row {
        const char* what;
        Window* (*open)(Gadget* slider);
        void (*drive)(Window* window);
    };
    // The open functions are captureless lambdas stored as function pointers, so the slider
    // reaches them as an argument.
    const Row rows[] = {
        {"closed by the message function on the left press",
         [](Gadget*) {
             return OpenWindow(WA_IDCMP, IDCMP_MouseButton, WA_MessageFunc, close_on_left_press);
         },
         [](Window* window) {
             press(window, POINT{5, 5});
         }},
        {"closed by the filter on the left press",
         [](Gadget*) {
             return OpenWindow(WA_IDCMP, IDCMP_MouseButton, WA_FilterFunc, close_on_left_press);
         },
         [](Window* window) {
             press(window, POINT{5, 5});
         }},
        {"closed during a knob drag",
         [](Gadget* gadget) {
             return OpenWindow(WA_Gadgets, gadget, WA_IDCMP,
                               IDCMP_GadgetReleased | IDCMP_MouseMoved, WA_MessageFunc,
                               close_on_move);
         },
         [](Window* window) {
             press(window, POINT{15, 15});
             move(window, POINT{40, 15});
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // All rows share the slider and its knob image, so the knob's bitmap is freed once after
        // the loop.
        OpenWindowGuard closing(row.open(&slider));
        ASSERT_NE(closing.get(), nullptr);
        row.drive(closing.get());
        ASSERT_EQ(IsWindowValid(closing.get()), 0);

        // The second window is borderless with a 100-by-50 inner area, so (50, 25) lies inside it.
        OpenWindowGuard other(OpenWindow(WA_IDCMP, IDCMP_MouseButton | IDCMP_HelpRequest,
                                         WA_Borderless, 1, WA_InnerWidth, 100, WA_InnerHeight, 50));
        platform::test::AdvanceClock(0);
        WindowVisibleState(other.get(), WINDOW_SHOW);
        ProcessMsgs();
        drain();
        // Help over the window comes again, the button being up.
        put_mouse(other.get(), POINT{50, 25}, false);
        // The loop waits up to 60 ticks of 20 for a help request that names this window. Help that
        // never comes means the dead press state is still in effect.
        bool helped = false;
        for (int tick = 0; tick < 60 && !helped; ++tick) {
            platform::test::AdvanceClock(20);
            ProcessMsgs();
            for (const IDCMPMsg& message : pending_of(other.get()))
                helped |= message.im_Class == IDCMP_HelpRequest &&
                          message.im_Address == reinterpret_cast<uintptr_t>(other.get());
        }
        EXPECT_TRUE(helped) << "help bubbles again";
        drain();
        // Press and release both arrive as ordinary mouse buttons; the closed window's press no
        // longer holds the mouse.
        press(other.get(), POINT{50, 25});
        release(other.get(), POINT{50, 25});
        EXPECT_EQ(summary(other.get()),
                  (std::vector<std::vector<uintptr_t>>{{IDCMP_MouseButton, MOUSECODE_LEFTDOWN, 0},
                                                       {IDCMP_MouseButton, MOUSECODE_LEFTUP, 0}}))
            << "a press in another window arrives";
        drain();
    }
    FreeBitMap(knob.im_BitMap);
}

// Closes its window on a right-down or a middle-down; left presses and button-ups pass through.
uintptr_t close_on_other_press(Window* window, IDCMPMsg* message)
{
    if (message->im_Class == IDCMP_MouseButton &&
        (message->im_Code == MOUSECODE_RIGHTDOWN || message->im_Code == MOUSECODE_MIDDLEDOWN))
        CloseWindow_(window);
    return 0;
}

// Right and middle presses also lose their held state when their window closes. Afterwards another
// window must only hit-test its gadgets while one of its own buttons is held.
TEST_F(Procedure, AWindowClosedOnARightOrMiddlePressTakesTheButtonWithIt)
{
    struct Row {
        const char* what;
        UINT down;
        UINT up;
        WPARAM held;
    };
    const Row rows[] = {
        {"right", WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
        {"middle", WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        OpenWindowGuard closing(
            OpenWindow(WA_IDCMP, IDCMP_MouseButton, WA_MessageFunc, close_on_other_press));
        ASSERT_NE(closing.get(), nullptr);
        // The down is sent straight to the platform window with the button's held flag in wParam.
        SendMessageW(closing->win_Handle, row.down, row.held, client_lparam(POINT{5, 5}));
        ASSERT_EQ(IsWindowValid(closing.get()), 0);

        Gadget gadget = window_test::custom_gadget(10, 10, 50, 20);
        OpenWindowGuard other(OpenWindow(WA_Gadgets, &gadget, WA_Borderless, 1, WA_InnerWidth, 100,
                                         WA_InnerHeight, 50));
        WindowVisibleState(other.get(), WINDOW_SHOW);
        ProcessMsgs();
        window_test::gadget_calls().clear();
        // With no button held, a move leaves the hover to the pointer's own updates.
        move(other.get(), POINT{20, 20}, false);
        // The move carries no held button, and no button from the closed window carries over, so
        // no gadget gets a pointer test.
        EXPECT_EQ(window_test::calls_of(GM_POINTERTEST), 0u) << "no button is held";
        // The button held in the window does update it.
        SendMessageW(other->win_Handle, row.down, row.held, client_lparam(POINT{20, 20}));
        move(other.get(), POINT{25, 20}, false);
        // After this window's own down, the same kind of move does hit-test the gadget under it.
        EXPECT_GT(window_test::calls_of(GM_POINTERTEST), 0u);
        SendMessageW(other->win_Handle, row.up, 0, client_lparam(POINT{25, 20}));
        drain();
    }
}

// Returns 1 to take the box. On a plain resize (changed 0, size not fixed), it rounds the width
// down to a multiple of 50.
uintptr_t snap_width(Window*, uint32_t changed, SizingMsg* sizing)
{
    // With the box set by SizeWindow to 333 wide, 333 / 50 * 50 = 300, which the test sees as
    // win_Width.
    if (changed == 0 && (sizing->sm_Flags & SIZING_SAMESIZE) == 0)
        sizing->sm_Right = sizing->sm_Left + (sizing->sm_Right - sizing->sm_Left) / 50 * 50;
    return 1;
}

// Copy of the last record given to flatten; the test checks its fields for each row.
SizingMsg g_sizing{};

// Keeps what it was given and makes the box 10 pixels tall; the platform's own handling
// is to stop.
uintptr_t flatten(Window*, uint32_t, SizingMsg* sizing)
{
    // The record is copied before it is changed, so the test sees what the procedure built from
    // the request.
    g_sizing = *sizing;
    // The proposed top is 20, so the bottom becomes 30. The test checks that this value gets back
    // into the RECT.
    sizing->sm_Bottom = sizing->sm_Top + 10;
    return 0;
}

// The sizing function can change or take a box, whether it comes from SizeWindow or from the
// platform's sizing and moving messages.
TEST_F(Procedure, TheSizingFunctionHasTheLastWordOnABox)
{
    OpenWindowGuard window(OpenWindow(WA_SizingFunc, snap_width));
    // Only the width is rounded; the height stays at 222.
    SizeWindow(window.get(), 333, 222);
    EXPECT_EQ(window->win_Width, 300);
    EXPECT_EQ(window->win_Height, 222);

    // Set directly on the record, so the procedure reads the function when each message comes and
    // not only when the window opens.
    window->win_SizingFunc = flatten;
    struct Row {
        const char* what;
        UINT message;
        WPARAM edge;
        uint32_t flags;
        uint32_t reason;
    };
    const Row rows[] = {
        {"sizing by the top-left corner", WM_SIZING, WMSZ_TOPLEFT,
         SIZING_NOACTIVATE | SIZING_SAMESTACKING | SIZING_SAMEPOSITION, SIZING_REASON_TOPLEFT},
        {"sizing by the bottom edge", WM_SIZING, WMSZ_BOTTOM,
         SIZING_NOACTIVATE | SIZING_SAMESTACKING | SIZING_SAMEPOSITION, SIZING_REASON_BOTTOM},
        {"moving", WM_MOVING, 0, SIZING_NOACTIVATE | SIZING_SAMESTACKING | SIZING_SAMESIZE,
         SIZING_REASON_MOVE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row proposes the same rectangle, (10, 20) to (110, 120), so the record's fields
        // can be checked against fixed values.
        RECT proposed{10, 20, 110, 120};
        // TRUE is returned for every row, even though flatten returned 0.
        EXPECT_EQ(SendMessageW(window->win_Handle, row.message, row.edge,
                               reinterpret_cast<LPARAM>(&proposed)),
                  TRUE)
            << "taken";
        EXPECT_EQ(g_sizing.sm_Window, window.get());
        EXPECT_EQ(g_sizing.sm_Left, 10);
        EXPECT_EQ(g_sizing.sm_Bottom, 120);
        EXPECT_EQ(g_sizing.sm_Flags, row.flags);
        EXPECT_EQ(g_sizing.sm_Reason, row.reason);
        // Sizing by a corner, sizing by an edge and moving all get the changed record written back
        // into the platform's rectangle.
        EXPECT_EQ(proposed.bottom, 30) << "the record goes back into the request";
    }
}

// Each window gets only the key classes it asked for.
TEST_F(Procedure, KeysAndCharactersAreReportedAsTheWindowAsks)
{
    OpenWindowGuard window(OpenWindow(WA_IDCMP, IDCMP_KeyCode | IDCMP_Character));
    // This window asks for characters only; its F5 key-down is dropped and its 'a' is kept.
    OpenWindowGuard deaf(OpenWindow(WA_IDCMP, IDCMP_Character));
    for (Window* target : {window.get(), deaf.get()}) {
        SendMessageW(target->win_Handle, WM_KEYDOWN, VK_F5, 0);
        SendMessageW(target->win_Handle, WM_CHAR, 'a', 0);
    }
    // Keys queue their virtual-key code and characters their character, both with address 0, in
    // the order they were sent.
    EXPECT_EQ(summary(window.get()), (std::vector<std::vector<uintptr_t>>{
                                         {IDCMP_KeyCode, VK_F5, 0}, {IDCMP_Character, 'a', 0}}));
    EXPECT_EQ(summary(deaf.get()),
              (std::vector<std::vector<uintptr_t>>{{IDCMP_Character, 'a', 0}}));
}

// Dropped files arrive as one message holding a tag list of names, or as no message if that list
// can't be built.
TEST_F(Procedure, DroppedFilesArriveAsAListOrNotAtAll)
{
    // WA_DropFiles alone: no IDCMP class is given, yet the drop is queued, as PeekMsg shows below.
    OpenWindowGuard window(OpenWindow(WA_DropFiles, 1));
    const char* names[] = {"/tmp/a.dxf", "/tmp/b.igs"};
    ASSERT_TRUE(platform_drop_files_for_testing(window->win_Handle, POINT{3, 4}, names, 2));
    ProcessMsgs();
    IDCMPMsg message{};
    // The code is the number of files, and the address is a TagEnd-terminated list with one name
    // per item, in drop order.
    ASSERT_EQ(PeekMsg(&message, window.get(), IDCMP_FilesDropped, 1), 1);
    EXPECT_EQ(message.im_Code, 2u);
    const auto* list = reinterpret_cast<const TagItem*>(message.im_Address);
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(reinterpret_cast<const char*>(list[0].ti_Data), "/tmp/a.dxf");
    EXPECT_STREQ(reinterpret_cast<const char*>(list[1].ti_Data), "/tmp/b.igs");
    EXPECT_EQ(list[2].ti_Tag, TagEnd);

    // A list that cannot be made reports nothing; the drop is freed all the same.
    ASSERT_TRUE(platform_drop_files_for_testing(window->win_Handle, POINT{3, 4}, names, 2));
    // The allocation failure is on only while this drop is processed; the second call, the same
    // one TearDown makes, ends it before the check.
    osmark_testing_fail_allocations(0, 1000);
    ProcessMsgs();
    osmark_testing_fail_allocations(0, 0);
    EXPECT_TRUE(pending_of(window.get()).empty());
}

// Tray-icon clicks come in as message 0x401, with 1 in wParam and the mouse message in lParam.
TEST_F(Procedure, ATrayIconsClicksAreMouseButtonsMarkedOne)
{
    OpenWindowGuard window(OpenWindow(WA_IDCMP, IDCMP_MouseButton));
    const HWND handle = window->win_Handle;
    // Moves and the double-click are sent as well; only the four plain downs and ups appear, each
    // with address 1.
    for (const UINT mouse : {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                             WM_RBUTTONUP, WM_LBUTTONDBLCLK})
        SendMessageW(handle, 0x401, 1, static_cast<LPARAM>(mouse));
    EXPECT_EQ(summary(window.get()),
              (std::vector<std::vector<uintptr_t>>{{IDCMP_MouseButton, MOUSECODE_LEFTDOWN, 1},
                                                   {IDCMP_MouseButton, MOUSECODE_LEFTUP, 1},
                                                   {IDCMP_MouseButton, MOUSECODE_RIGHTDOWN, 1},
                                                   {IDCMP_MouseButton, MOUSECODE_RIGHTUP, 1}}));
}

// Fills the window's current port with one colour inside the refresh bracket.
Colour g_fill = 0x0000FF;
// Counts calls to fill_port, so a test can tell whether a repaint used the refresh function or
// only the backing bitmap.
int g_refreshes = 0;

// Fills the whole current port with g_fill. The refresh bracket starts before the fill and ends
// after it.
void fill_port(Window* window)
{
    ++g_refreshes;
    RECT area{};
    // area is zero-initialised and passed to both BeginRefresh and EndRefresh, as they are called
    // with it here.
    BeginRefresh(window, &area);
    SetRast(window->win_RPort, g_fill);
    EndRefresh(window, &area);
}

// A SuperBitMap window's first repaint calls its refresh function; later damage is repainted from
// the backing bitmap.
TEST_F(Procedure, ASuperBitMapWindowIsRepaintedFromItsBackingBitMap)
{
    g_refreshes = 0;
    g_fill = 0x0000FF;
    OpenWindowGuard window(OpenWindow(WA_SuperBitMap, 1, WA_RefreshFunc, fill_port, WA_IDCMP,
                                      IDCMP_Refresh, WA_InnerWidth, 60, WA_InnerHeight, 40));
    // Showing the window makes the one call to the refresh function and marks the backing valid,
    // and the picture reaches the window's own port.
    WindowVisibleState(window.get(), WINDOW_SHOW);
    ProcessMsgs();
    EXPECT_EQ(g_refreshes, 1);
    EXPECT_NE(window->win_Flags2 & WFLG2_BACKINGVALID, 0u);
    EXPECT_EQ(GetRPPixel(window->win_OwnRPort, 30, 20), 0x0000FFu) << "shown whole";

    // Drawn into the backing bitmap only: the window shows it once it is damaged.
    SetRast(window->win_RPort, 0x00FF00);
    // The green fill went into the backing bitmap only; the visible port still shows blue.
    EXPECT_EQ(GetRPPixel(window->win_OwnRPort, 30, 20), 0x0000FFu);
    drain();
    // The damage covers x 0 to 40. The point (30, 20) is inside it and (50, 20) is outside.
    const RECT part{0, 0, 40, 40};
    RefreshWindowArea(window.get(), &part, 1);
    // The count stays at 1, so the damaged part was copied from the backing bitmap without calling
    // fill_port.
    EXPECT_EQ(g_refreshes, 1) << "no refresh function: the backing bitmap has the picture";
    EXPECT_EQ(GetRPPixel(window->win_OwnRPort, 30, 20), 0x00FF00u);
    EXPECT_EQ(GetRPPixel(window->win_OwnRPort, 50, 20), 0x0000FFu) << "outside the damage";
    // The refresh message has code 1 here and code 0 for a plain window, and its qualifier is 0;
    // the bracket has ended by the time it is read.
    EXPECT_EQ(summary(window.get()), (std::vector<std::vector<uintptr_t>>{{IDCMP_Refresh, 1, 0}}));
    EXPECT_EQ(pending_of(window.get())[0].im_Qualifier, 0u);
    EXPECT_EQ(window->win_Flags & WFLG_IN_REFRESH, 0u);

    OpenWindowGuard plain(OpenWindow(WA_IDCMP, IDCMP_Refresh));
    WindowVisibleState(plain.get(), WINDOW_SHOW);
    ProcessMsgs();
    EXPECT_EQ(summary(plain.get()), (std::vector<std::vector<uintptr_t>>{{IDCMP_Refresh, 0, 0}}));
}

// Closes its window when it hears a refresh message.
uintptr_t close_on_refresh(Window* window, IDCMPMsg* message)
{
    if (message->im_Class == IDCMP_Refresh)
        CloseWindow_(window);
    return 0;
}

// Closing the window from its own refresh message inside the bracket must still end the bracket's
// effects, the hidden pointer among them.
TEST_F(Procedure, ASuperBitMapWindowClosedOnItsRefreshEndsTheBracket)
{
    g_fill = 0x0000FF;
    OpenWindowGuard window(OpenWindow(WA_SuperBitMap, 1, WA_RefreshFunc, fill_port, WA_IDCMP,
                                      IDCMP_Refresh, WA_InnerWidth, 60, WA_InnerHeight, 40));
    WindowVisibleState(window.get(), WINDOW_SHOW);
    ProcessMsgs();
    ASSERT_NE(window->win_Flags2 & WFLG2_BACKINGVALID, 0u);
    // From now on the repaint comes from the backing bitmap, inside the bracket.
    window->win_RefreshFunc = nullptr;
    // Without a refresh function the repaint comes from the backing bitmap; the refresh message
    // that follows closes the window.
    window->win_MessageFunc = close_on_refresh;
    // ShowPointer(1) gives a reading and ShowPointer(0) undoes the call, so the state is read
    // without being changed.
    const int32_t shown = ShowPointer(1);
    ShowPointer(0);
    const RECT part{0, 0, 40, 40};
    // The close happens while the bracket is open; the test then checks that the pointer state is
    // back where it was.
    RefreshWindowArea(window.get(), &part, 1);
    EXPECT_EQ(IsWindowValid(window.get()), 0);
    const int32_t after = ShowPointer(1);
    ShowPointer(0);
    // The reading taken after the close matches the one taken before, so the close did not leave
    // the pointer hidden.
    EXPECT_EQ(after, shown) << "the bracket's hiding of the pointer ended with the window";
}

// Activation and deactivation are reported, and only the active window gets ticks.
TEST_F(Procedure, ActivationIsReportedAndTheActiveWindowTicks)
{
    // The clock is set before showing, so that the step of 20 brings exactly one tick while the
    // window is active.
    OpenWindowGuard window(OpenWindow(WA_IDCMP, IDCMP_Activated | IDCMP_Deactivated | IDCMP_Tick));
    platform::test::AdvanceClock(0);
    WindowVisibleState(window.get(), WINDOW_SHOW);
    platform::test::AdvanceClock(20);
    ProcessMsgs();
    // Showing the second window takes activation from the first. The tick step after that adds no
    // tick for the first.
    OpenWindowGuard other(OpenWindowTagList(nullptr));
    WindowVisibleState(other.get(), WINDOW_SHOW);
    platform::test::AdvanceClock(20);
    ProcessMsgs();
    // In order: the activation with code WA_ACTIVE, one tick, then the deactivation, and no tick
    // after it.
    EXPECT_EQ(summary(window.get()),
              (std::vector<std::vector<uintptr_t>>{
                  {IDCMP_Activated, WA_ACTIVE, 0}, {IDCMP_Tick, 0, 0}, {IDCMP_Deactivated, 0, 0}}))
        << "no tick once another window is active";
}

}

}

// Gadget input: the custom-gadget protocol through the window procedure, activation and
// tab cycling, the system-change notice, and the editing of string gadgets.

#include "osmark/clipboard.h"
#include "osmark/gadget_input.h"
#include "osmark/gui_services.h"
#include "osmark/messages.h"
#include "osmark/testing.h"
#include "osmark/windows.h"
#include "platform/user_input.h"
#include "test_support/allocation_failure.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace gadget_input_tests {

namespace {

using window_test::drain;
using window_test::OpenWindowGuard;
using window_test::pending_of;

// What a scripted gadget answers and what it was sent.
struct Script {
    // The answer the gadget gives to GM_GOACTIVE, by default staying active.
    uintptr_t go_active = GMR_MEACTIVE;
    // The value written into the caller's termination word on GM_GOACTIVE, when a word is given.
    int32_t termination = 0;
    bool hide_on_go_active = false; // hides itself before answering
    // The answer to GM_POINTERTEST. The default of 0 declines the pointer.
    uintptr_t pointer_test = 0;
    // Every method id the gadget was sent, in order. The tests count these with count_of.
    std::vector<uintptr_t> methods;
    std::vector<uintptr_t> words; // the third word of each method
    uintptr_t close_on = 0;       // closes its window when sent this method (not 0)
    // The answer to GM_HANDLEINPUT, by default staying active.
    uintptr_t handle_input = GMR_MEACTIVE;
    Window* closes = nullptr; // the window it closes then, when not its own
    // Moves a gadget from one window to another (at the place, ~0u for the end) when sent
    // this method (not 0), once.
    uintptr_t move_on = 0;
    Gadget* moves = nullptr;
    Window* moves_from = nullptr;
    Window* moves_to = nullptr; // NULL: a window it opens for it
    uint32_t moves_to_place = ~0u;
    Window* opened = nullptr; // the window it opened
};

std::map<const Gadget*, Script>& scripts()
{
    // The map is keyed by the gadget's address. Most gadgets live on the stack of a test or a row,
    // so the tests clear the map before each use so that a reused address starts with a fresh
    // Script.
    static std::map<const Gadget*, Script> all;
    return all;
}

uintptr_t scripted_dispatch(Class* /*cl*/, Object* object, Msg* message)
{
    auto* gadget = reinterpret_cast<Gadget*>(object);
    // operator[] makes a default Script for a gadget nobody scripted, so any custom gadget of this
    // class can be dispatched.
    Script& script = scripts()[gadget];
    const auto* words = reinterpret_cast<const uintptr_t*>(message);
    script.methods.push_back(message->MethodID);
    // The third word of the message is logged whatever the method's layout is. For GM_SYSTEMCHANGE
    // it carries the kind of change, and the tests check it for GM_GOINACTIVE too.
    script.words.push_back(words[2]);
    // The method is logged before any close or move, so a method that closes the window is still
    // counted. The answer below is returned after the window may already be gone.
    if (script.close_on != 0 && script.close_on == message->MethodID) {
        // The second word of a gadget message is read as its GadgetContext, which gives the window
        // the gadget lives in.
        const auto* context = reinterpret_cast<const GadgetContext*>(words[1]);
        CloseWindow_(script.closes != nullptr ? script.closes : context->gc_Window);
    }
    if (script.move_on != 0 && script.move_on == message->MethodID) {
        // move_on is cleared before the move, so the move happens once even if the same method
        // reaches this dispatcher again.
        script.move_on = 0;
        Window* to = script.moves_to;
        if (to == nullptr)
            to = script.opened = OpenWindowTagList(nullptr);
        RemoveGList(script.moves_from, script.moves, 1);
        // The gadget is taken out of its source list and put into the target at moves_to_place. A
        // place of ~0u puts it at the end.
        AddGList(to, script.moves, script.moves_to_place, 1);
    }
    switch (message->MethodID) {
    case GM_HITTEST:
        return GMR_GADGETHIT;
    case GM_POINTERTEST:
        return script.pointer_test;
    case GM_HANDLEINPUT:
        return script.handle_input;
    case GM_GOACTIVE: {
        const auto* input = reinterpret_cast<const gpInput*>(message);
        // The termination word is written only when the caller supplied one.
        if (input->gpi_Termination != nullptr)
            *input->gpi_Termination = script.termination;
        if (script.hide_on_go_active)
            gadget->gg_Flags |= GFLG_HIDDEN;
        return script.go_active;
    }
    default:
        return 0;
    }
}

Class* scripted_class()
{
    // The class is made once, on first use, as a subclass of rootclass with the dispatcher
    // replaced. If MakeClass fails, every scripted gadget carries a null class.
    static Class* made = [] {
        Class* cl = MakeClass("scriptedgadget", "rootclass", nullptr, 0);
        if (cl != nullptr)
            cl->cl_Dispatcher = scripted_dispatch;
        return cl;
    }();
    return made;
}

Gadget scripted_gadget(int32_t left, int32_t top, int32_t width, int32_t height)
{
    // The gadget starts as a custom gadget from the test support, and its class pointer is then
    // aimed at the scripted class.
    Gadget gadget = window_test::custom_gadget(left, top, width, height);
    gadget.gg_Class = scripted_class();
    return gadget;
}

size_t count_of(const Script& script, uintptr_t method)
{
    size_t count = 0;
    for (uintptr_t sent : script.methods)
        count += sent == method ? 1 : 0;
    return count;
}

constexpr uint32_t kGadgetMessages = IDCMP_GadgetPressed | IDCMP_GadgetReleased;

class Input : public ::testing::Test {
protected:
    // Each test starts with an empty queue, no scripts, and the left button and shift key up in
    // the simulated key state, so a test stopped mid-press cannot leave keys held for the next
    // one.
    void SetUp() override
    {
        drain();
        scripts().clear();
        platform::test::SetKeyState(VK_LBUTTON, false);
        platform::test::SetKeyState(VK_SHIFT, false);
    }
    // Messages still pending are processed and then drained, so nothing reaches the next test.
    void TearDown() override
    {
        platform::test::SetKeyState(VK_LBUTTON, false);
        platform::test::SetKeyState(VK_SHIFT, false);
        ProcessMsgs();
        drain();
    }
    static void press(Window* window, POINT at) { window_test::press_left(window, at); }
    static void release(Window* window, POINT at) { window_test::release_left(window, at); }
};

TEST_F(Input, AVerifyingGoActiveReportsItsTerminationAndLeavesTheGadgetInactive)
{
    Gadget gadget = scripted_gadget(10, 10, 30, 20);
    // The first six members are set in declaration order: GM_GOACTIVE answers GMR_VERIFY with
    // termination 7, the gadget does not hide, and the pointer test answers 0.
    scripts()[&gadget] = Script{GMR_VERIFY, 7, false, 0, {}, {}};
    OpenWindowGuard window(OpenWindow(WA_Gadgets, &gadget, WA_IDCMP, kGadgetMessages));
    ASSERT_NE(window.get(), nullptr);
    press(window.get(), POINT{20, 20});
    // The press alone produces one GadgetReleased message carrying code 7 and the gadget's
    // address. The gadget is not left active, and it was sent exactly one GM_GOINACTIVE.
    const std::vector<IDCMPMsg> pending = pending_of(window.get());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].im_Class, IDCMP_GadgetReleased);
    EXPECT_EQ(pending[0].im_Code, 7u);
    EXPECT_EQ(pending[0].im_Address, reinterpret_cast<uintptr_t>(&gadget));
    EXPECT_EQ(gadget.gg_Activation & GACT_ACTIVEGADGET, 0u);
    const Script& script = scripts()[&gadget];
    ASSERT_EQ(count_of(script, GM_GOINACTIVE), 1u);
    EXPECT_EQ(script.words.back(), 0u) << "ended by the gadget itself: no abort";
    // The release pairs the press, so no button is left held.
    release(window.get(), POINT{20, 20});
}

TEST_F(Input, AGadgetThatClosesItsWindowEndsTheInputThere)
{
    struct Row {
        const char* what;
        uintptr_t close_on;
        uintptr_t go_active;
        uintptr_t handle_input;
    };
    // In each row the gadget closes its window on one method. In the going-inactive row,
    // GM_GOACTIVE answers with verify and next-active, so the window then sends GM_GOINACTIVE,
    // where the close happens. In the last row the close comes when the release is handled.
    const Row rows[] = {
        {"on going active, verified", GM_GOACTIVE, GMR_VERIFY, 0},
        {"on going active, staying active", GM_GOACTIVE, GMR_MEACTIVE, 0},
        {"on going inactive", GM_GOINACTIVE, GMR_VERIFY | GMR_NEXTACTIVE, 0},
        {"on handling the release", GM_HANDLEINPUT, GMR_MEACTIVE, GMR_VERIFY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        scripts().clear();
        Gadget gadget = scripted_gadget(10, 10, 30, 20);
        gadget.gg_Activation |= GACT_IMMEDIATE;
        gadget.gg_Flags |= GFLG_TABCYCLE;
        Script script{};
        script.go_active = row.go_active;
        script.close_on = row.close_on;
        script.handle_input = row.handle_input;
        scripts()[&gadget] = script;
        OpenWindowGuard window(
            OpenWindow(WA_Gadgets, &gadget, WA_IDCMP, kGadgetMessages | IDCMP_MouseButton));
        ASSERT_NE(window.get(), nullptr);
        press(window.get(), POINT{20, 20});
        // The release is sent only when the press left the window open. The first two rows close
        // it already during the press.
        if (IsWindowValid(window.get()) != 0)
            release(window.get(), POINT{20, 20});
        // Under the sanitizers: nothing read from the freed record.
        EXPECT_EQ(IsWindowValid(window.get()), 0);
        // After the close, no message may be pending for the closed window.
        EXPECT_TRUE(pending_of(window.get()).empty());
    }
}

TEST_F(Input, AGadgetThatClosesItsWindowWhileActivityChangesHandsEndsItThere)
{
    struct Row {
        const char* what;
        uintptr_t active_closes_on; // the method on which the active gadget closes the window
        uintptr_t other_closes_on;  // the same for the other gadget
        void (*drive)(Window* window, Gadget* other);
    };
    // In every row the window is closed while activity leaves the active gadget. In the first
    // three rows the active gadget closes it on GM_GOINACTIVE. In the last row the other gadget
    // closes it on GM_GOACTIVE, while the active gadget closes nothing.
    const Row rows[] = {
        {"the window loses the focus", GM_GOINACTIVE, 0,
         [](Window* window, Gadget*) {
             // WFLG_ACTIVE is cleared before WM_KILLFOCUS is sent, as if the window had lost the
             // focus.
             window->win_Flags &= ~WFLG_ACTIVE;
             SendMessageW(window->win_Handle, WM_KILLFOCUS, 0, 0);
         }},
        {"a press on another gadget", GM_GOINACTIVE, 0,
         [](Window* window, Gadget*) {
             // The point 60,20 lies in the other gadget's box, which spans 50 to 79 across.
             window_test::press_left(window, POINT{60, 20});
         }},
        {"another gadget activated", GM_GOINACTIVE, 0,
         [](Window* window, Gadget* other) { EXPECT_EQ(ActivateGadget(window, other), 0u); }},
        {"another gadget activated that refuses", 0, GM_GOACTIVE,
         [](Window* window, Gadget* other) { EXPECT_EQ(ActivateGadget(window, other), 0u); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        scripts().clear();
        Gadget active = scripted_gadget(10, 10, 30, 20);
        Gadget other = scripted_gadget(50, 10, 30, 20);
        active.gg_NextGadget = &other;
        scripts()[&active].close_on = row.active_closes_on;
        scripts()[&other].close_on = row.other_closes_on;
        // The other gadget answers its activation with GMR_NOREUSE.
        scripts()[&other].go_active = GMR_NOREUSE;
        OpenWindowGuard window(OpenWindow(WA_Gadgets, &active, WA_IDCMP,
                                          kGadgetMessages | IDCMP_MouseButton | IDCMP_HelpRequest));
        ASSERT_NE(window.get(), nullptr);
        // The active flag is set directly, without an activation call, and both logs are cleared
        // so that only the methods caused by drive are counted.
        active.gg_Activation |= GACT_ACTIVEGADGET;
        scripts()[&active].methods.clear();
        scripts()[&other].methods.clear();
        row.drive(window.get(), &other);
        // Under the sanitizers: nothing drawn in, sent to or read from the freed record.
        EXPECT_EQ(IsWindowValid(window.get()), 0);
        // The active gadget is not touched after its window closed under it: the window's
        // owner may have freed it with the window.
        EXPECT_EQ(other.gg_Activation & GACT_ACTIVEGADGET, 0u);
        // The other gadget was never told it is going inactive, because it never became active.
        EXPECT_EQ(count_of(scripts()[&other], GM_GOINACTIVE), 0u);
        EXPECT_TRUE(pending_of(window.get()).empty()) << "nothing queued for it";
    }
}

TEST_F(Input, AReusedPressGoesToTheGadgetBeneath)
{
    Gadget beneath{};
    beneath.gg_LeftEdge = 10;
    beneath.gg_TopEdge = 10;
    beneath.gg_Width = 30;
    beneath.gg_Height = 20;
    beneath.gg_GadgetType = GTYP_BOOLGADGET;
    beneath.gg_Activation = GACT_IMMEDIATE;
    Gadget above = scripted_gadget(10, 10, 30, 20);
    // beneath comes first in the list and above second, and both share one box. above hides itself
    // and answers GMR_REUSE, so the same press goes on to beneath. beneath is a boolean gadget
    // with GACT_IMMEDIATE and reports GadgetPressed.
    beneath.gg_NextGadget = &above;
    scripts()[&above] = Script{GMR_REUSE, 0, true, 0, {}, {}};
    OpenWindowGuard window(OpenWindow(WA_Gadgets, &beneath, WA_IDCMP, kGadgetMessages));
    ASSERT_NE(window.get(), nullptr);
    press(window.get(), POINT{20, 20});
    const std::vector<IDCMPMsg> pending = pending_of(window.get());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].im_Class, IDCMP_GadgetPressed);
    EXPECT_EQ(pending[0].im_Address, reinterpret_cast<uintptr_t>(&beneath));
    // above was asked to go active exactly once, so the reused press was not sent to it again.
    EXPECT_EQ(count_of(scripts()[&above], GM_GOACTIVE), 1u);
    release(window.get(), POINT{20, 20});
}

TEST_F(Input, AnActiveGadgetHandlesTheReleaseAndReportsNothingOfItsOwn)
{
    Gadget gadget = scripted_gadget(10, 10, 30, 20);
    OpenWindowGuard window(
        OpenWindow(WA_Gadgets, &gadget, WA_IDCMP, kGadgetMessages | IDCMP_MouseButton));
    ASSERT_NE(window.get(), nullptr);
    press(window.get(), POINT{20, 20});
    // The script answers GMR_MEACTIVE to everything, so the gadget stays active after the press.
    // The release is handled by it with one GM_HANDLEINPUT, and no GadgetPressed or GadgetReleased
    // is queued even though the window asked for them.
    EXPECT_NE(gadget.gg_Activation & GACT_ACTIVEGADGET, 0u);
    release(window.get(), POINT{20, 20});
    EXPECT_EQ(count_of(scripts()[&gadget], GM_HANDLEINPUT), 1u);
    EXPECT_TRUE(pending_of(window.get()).empty());
}

// Three string gadgets that cycle by Tab, the middle one disabled.
class TabCycle : public Input {
protected:
    void SetUp() override
    {
        Input::SetUp();
        // The three gadgets are stacked 20 pixels apart, at tops 10, 30 and 50. Each is 80 by 16,
        // has GACT_RELVERIFY and GFLG_TABCYCLE, uses a 16-byte buffer, and is chained to the next
        // in order.
        for (size_t i = 0; i < 3; ++i) {
            std::memset(m_buffers[i], 0, sizeof m_buffers[i]);
            m_texts[i] = StringSpecial{};
            m_texts[i].Buffer = m_buffers[i];
            m_texts[i].MaxChars = sizeof m_buffers[i];
            m_gadgets[i] = Gadget{};
            m_gadgets[i].gg_LeftEdge = 10;
            m_gadgets[i].gg_TopEdge = 10 + 20 * static_cast<int32_t>(i);
            m_gadgets[i].gg_Width = 80;
            m_gadgets[i].gg_Height = 16;
            m_gadgets[i].gg_GadgetType = GTYP_STRGADGET;
            m_gadgets[i].gg_Activation = GACT_RELVERIFY;
            m_gadgets[i].gg_Flags = GFLG_TABCYCLE;
            m_gadgets[i].gg_SpecialInfo = &m_texts[i];
            m_gadgets[i].gg_NextGadget = i < 2 ? &m_gadgets[i + 1] : nullptr;
        }
        m_gadgets[1].gg_Flags |= GFLG_DISABLED;
    }
    Gadget m_gadgets[3];
    StringSpecial m_texts[3];
    char m_buffers[3][16];
};

TEST_F(TabCycle, TabSkipsTheDisabledGadgetAndShiftTabWrapsToTheLast)
{
    OpenWindowGuard window(OpenWindow(WA_Gadgets, &m_gadgets[0], WA_IDCMP, kGadgetMessages));
    ASSERT_NE(window.get(), nullptr);
    // Forward from the first gadget skips the disabled middle one and lands on the third. Backward
    // from the first wraps to the third, and forward from the third wraps to the first.
    EXPECT_EQ(NextTabGadget(window.get(), &m_gadgets[0]), &m_gadgets[2]);
    EXPECT_EQ(PreviousTabGadget(window.get(), &m_gadgets[0]), &m_gadgets[2]);
    EXPECT_EQ(NextTabGadget(window.get(), &m_gadgets[2]), &m_gadgets[0]);

    ASSERT_EQ(ActivateGadget(window.get(), &m_gadgets[0]), GACT_ACTIVEGADGET);
    // A Tab character sent to the window moves activation from the first gadget to the third.
    SendMessageW(window->win_Handle, WM_CHAR, '\t', 0);
    EXPECT_EQ(m_gadgets[0].gg_Activation & GACT_ACTIVEGADGET, 0u);
    EXPECT_NE(m_gadgets[2].gg_Activation & GACT_ACTIVEGADGET, 0u);

    ASSERT_EQ(ActivateGadget(window.get(), &m_gadgets[0]), GACT_ACTIVEGADGET);
    EXPECT_EQ(m_gadgets[2].gg_Activation & GACT_ACTIVEGADGET, 0u);
    // With shift held, Tab goes backward. From the first gadget that wraps to the third, and the
    // last queued message is a GadgetReleased carrying code 9, the Tab character.
    platform::test::SetKeyState(VK_SHIFT, true);
    SendMessageW(window->win_Handle, WM_CHAR, '\t', 0);
    EXPECT_NE(m_gadgets[2].gg_Activation & GACT_ACTIVEGADGET, 0u);
    const std::vector<IDCMPMsg> pending = pending_of(window.get());
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ(pending.back().im_Class, IDCMP_GadgetReleased);
    EXPECT_EQ(pending.back().im_Code, 9u);
}

TEST_F(Input, ActivateGadgetRefusesABooleanAndForeignGadgets)
{
    Gadget custom = scripted_gadget(10, 10, 30, 20);
    Gadget boolean{};
    boolean.gg_GadgetType = GTYP_BOOLGADGET;
    boolean.gg_Activation = GACT_RELVERIFY;
    custom.gg_NextGadget = &boolean;
    Gadget foreign = scripted_gadget(0, 0, 5, 5);
    // custom is the only gadget that can be activated here. The boolean gadget, a gadget that
    // belongs to no window, and null each get 0, while custom stays active and hears no
    // GM_GOINACTIVE.
    OpenWindowGuard window(OpenWindow(WA_Gadgets, &custom));
    ASSERT_NE(window.get(), nullptr);
    ASSERT_EQ(ActivateGadget(window.get(), &custom), GACT_ACTIVEGADGET);
    EXPECT_EQ(ActivateGadget(window.get(), &boolean), 0u);
    EXPECT_EQ(ActivateGadget(window.get(), &foreign), 0u);
    EXPECT_EQ(ActivateGadget(window.get(), nullptr), 0u);
    EXPECT_NE(custom.gg_Activation & GACT_ACTIVEGADGET, 0u) << "still the active one";
    EXPECT_EQ(count_of(scripts()[&custom], GM_GOINACTIVE), 0u);
}

// Three windows of two scripted gadgets each, opened in turn: a change reaches the newest
// first (the third, the second, then the first). Closed with the scene, unless closed
// already.
struct ThreeWindowsOfTwo {
    // Every gadget shares one 10 by 10 box at the origin. Only the change broadcast is exercised,
    // so where they lie plays no part.
    Gadget firsts[3] = {scripted_gadget(0, 0, 10, 10), scripted_gadget(0, 0, 10, 10),
                        scripted_gadget(0, 0, 10, 10)};
    Gadget seconds[3] = {scripted_gadget(0, 0, 10, 10), scripted_gadget(0, 0, 10, 10),
                         scripted_gadget(0, 0, 10, 10)};
    Window* windows[3] = {};

    ThreeWindowsOfTwo()
    {
        for (int i = 0; i < 3; ++i) {
            firsts[i].gg_NextGadget = &seconds[i];
            windows[i] = OpenWindow(WA_Gadgets, &firsts[i]);
        }
    }
    ~ThreeWindowsOfTwo()
    {
        // Only windows that are still valid are closed, since a row may already have closed one of
        // them.
        for (Window* window : windows) {
            if (IsWindowValid(window) != 0)
                CloseWindow_(window);
        }
    }
    ThreeWindowsOfTwo(const ThreeWindowsOfTwo&) = delete;
    ThreeWindowsOfTwo& operator=(const ThreeWindowsOfTwo&) = delete;

    // The scene is usable only when all three windows opened.
    bool opened() const
    {
        return windows[0] != nullptr && windows[1] != nullptr && windows[2] != nullptr;
    }
};

TEST_F(Input, TheLookChangeReachesTheCustomGadgetsOfEveryOpenWindowOnly)
{
    Gadget first = scripted_gadget(0, 0, 10, 10);
    Gadget second = scripted_gadget(0, 0, 10, 10);
    // A plain gadget with a class word set is still no custom gadget.
    Gadget plain{};
    plain.gg_GadgetType = GTYP_BOOLGADGET;
    plain.gg_Class = scripted_class();
    second.gg_NextGadget = &plain;
    OpenWindowGuard one(OpenWindow(WA_Gadgets, &first));
    OpenWindowGuard two(OpenWindow(WA_Gadgets, &second));
    ASSERT_NE(one.get(), nullptr);
    ASSERT_NE(two.get(), nullptr);
    // The logs are cleared after both windows opened, so only the methods the broadcast sends are
    // compared.
    scripts().clear();
    EXPECT_EQ(BroadcastGadgetChange(GadgetChangeLook), 0u);
    for (const Gadget* gadget : {&first, &second}) {
        const Script& script = scripts()[gadget];
        // Each custom gadget of both windows is sent GM_SYSTEMCHANGE and nothing else, with the
        // change kind in its third word. The boolean gadget is skipped even though it has a class
        // pointer.
        ASSERT_EQ(script.methods, std::vector<uintptr_t>{GM_SYSTEMCHANGE});
        EXPECT_EQ(script.words[0], uintptr_t{GadgetChangeLook});
    }
    EXPECT_TRUE(scripts()[&plain].methods.empty());
}

TEST_F(Input, AGadgetThatClosesAWindowAsItHearsOfAChangeLeavesTheOthersToHearIt)
{
    // Three windows of two gadgets each; the first gadget of the middle window closes one
    // of them. The newest window is walked first: the third, the second, then the first.
    struct Row {
        const char* what;
        int closed;
        bool short_of_memory; // the walk cannot take the windows first
        size_t firsts_heard[3];
        size_t seconds_heard[3];
    };
    // The windows are walked newest first: 2, then 1, then 0. When firsts[1] closes its own
    // window, the gadget after it in that window hears nothing, while window 0 is still reached.
    // Closing window 0 leaves both of its gadgets unheard. Closing window 2, which was already
    // told, leaves every count at 1. When memory runs short, the walk stops at the closed window,
    // so window 0 is never reached.
    const Row rows[] = {
        {"its own window", 1, false, {1, 1, 1}, {1, 0, 1}},
        {"a window not yet reached", 0, false, {0, 1, 1}, {0, 1, 1}},
        {"a window passed already", 2, false, {1, 1, 1}, {1, 1, 1}},
        {"its own window, short of memory: the walk ends there", 1, true, {0, 1, 1}, {0, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ThreeWindowsOfTwo scene;
        ASSERT_TRUE(scene.opened());
        Gadget* const firsts = scene.firsts;
        Gadget* const seconds = scene.seconds;
        Window* const* const windows = scene.windows;
        scripts().clear();
        scripts()[&firsts[1]].close_on = GM_SYSTEMCHANGE;
        scripts()[&firsts[1]].closes = windows[row.closed];
        // The error code is cleared first, so IoErr afterwards reflects only the broadcast.
        SetIoErr(0);
        {
            const test_support::NewJoinsCountdown joined;
            // Allocation failures are armed for the short-of-memory row only, and disarmed right
            // after the broadcast, so the checks below run with normal allocation.
            if (row.short_of_memory)
                osmark_testing_fail_allocations(0, 1);
            EXPECT_EQ(BroadcastGadgetChange(GadgetChangeLook), 0u);
            osmark_testing_fail_allocations(0, 0);
        }
        EXPECT_EQ(IoErr(), row.short_of_memory ? IoErrNoMemory : 0);
        // Under the sanitizers: no gadget hears of it with the freed record as its window.
        EXPECT_EQ(IsWindowValid(windows[row.closed]), 0);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(count_of(scripts()[&firsts[i]], GM_SYSTEMCHANGE), row.firsts_heard[i]);
            EXPECT_EQ(count_of(scripts()[&seconds[i]], GM_SYSTEMCHANGE), row.seconds_heard[i]);
        }
    }
}

// A gadget that moves a gadget from one window to another as it hears of a change: every
// custom gadget of the windows open as the change began hears it once, wherever it goes.
// Each window's walk alone told a gadget moved ahead of the walks twice, and one moved
// into a window told already, or opened meanwhile, or into the stretch of its own window's
// walk, not at all.
TEST_F(Input, AGadgetMovedToAnotherWindowAsTheyHearOfAChangeHearsItOnce)
{
    // Three windows of two gadgets each, walked newest first: the third, the second, then
    // the first. The first gadget of the middle window moves one.
    struct Row {
        const char* what;
        bool moves_a_second; // a second gadget, else a first
        int from;
        int to;         // or a window that the gadget opens as it hears
        uint32_t place; // ~0u: the end
    };
    constexpr int kNewWindow = 3;
    // In every row firsts[1] moves one gadget as it hears of the change. from and to index the
    // windows 0 to 2, and kNewWindow means a window the gadget opens for the moved one. Whatever
    // window the moved gadget lands in, and at whatever place, every gadget must be counted
    // exactly once.
    const Row rows[] = {
        {"one of a window not reached yet, to the end of its own", true, 0, 1, ~0u},
        {"one of a window not reached yet, to the head of its own", true, 0, 1, 0},
        {"one of a window not reached yet, to a window passed", true, 0, 2, ~0u},
        {"itself, to a window not reached yet", false, 1, 0, ~0u},
        {"one of a window passed, to a window not reached yet", true, 2, 0, 1},
        {"the next of its own window, to a window passed", true, 1, 2, 0},
        {"the next of its own window, to its head", true, 1, 1, 0},
        {"one of a window not reached yet, to a window it opens", true, 0, kNewWindow, ~0u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ThreeWindowsOfTwo scene;
        ASSERT_TRUE(scene.opened());
        Gadget* const firsts = scene.firsts;
        Gadget* const seconds = scene.seconds;
        Window* const* const windows = scene.windows;
        scripts().clear();
        Script& trigger = scripts()[&firsts[1]];
        trigger.move_on = GM_SYSTEMCHANGE;
        trigger.moves = row.moves_a_second ? &seconds[row.from] : &firsts[row.from];
        trigger.moves_from = windows[row.from];
        trigger.moves_to = row.to == kNewWindow ? nullptr : windows[row.to];
        trigger.moves_to_place = row.place;
        EXPECT_EQ(BroadcastGadgetChange(GadgetChangeLook), 0u);
        // The window the trigger opened, or null when it opened none, is closed by this guard when
        // the row ends.
        OpenWindowGuard opened(scripts()[&firsts[1]].opened);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(count_of(scripts()[&firsts[i]], GM_SYSTEMCHANGE), 1u);
            EXPECT_EQ(count_of(scripts()[&seconds[i]], GM_SYSTEMCHANGE), 1u);
        }
    }
}

TEST_F(Input, AGadgetThatClosesItsWindowFromItsFirstLayoutFailsTheOpen)
{
    Gadget closing = scripted_gadget(0, 0, 10, 10);
    Gadget after = scripted_gadget(20, 0, 10, 10);
    closing.gg_NextGadget = &after;
    // The gadget closes its window on GM_LAYOUT, during the open itself.
    scripts()[&closing].close_on = GM_LAYOUT;
    const Window* first = GetFirstWindow();
    uint32_t before = 0;
    // The allocation count is read before the open and again afterwards. The two must match once
    // the failed open has cleaned up.
    osmark_testing_allocation_counts(&before, nullptr);
    SetIoErr(0);
    // The open fails with null and IoErrCancelled, the window list head is the same as before, and
    // the gadget after the closing one was never laid out.
    EXPECT_EQ(OpenWindow(WA_Gadgets, &closing, WA_Title, "Closed at once"), nullptr);
    EXPECT_EQ(IoErr(), IoErrCancelled);
    EXPECT_EQ(GetFirstWindow(), first) << "no window left open";
    EXPECT_TRUE(scripts()[&after].methods.empty()) << "the gadgets after it are not laid out";
    uint32_t after_count = 0;
    osmark_testing_allocation_counts(&after_count, nullptr);
    EXPECT_EQ(after_count, before) << "nothing left behind";
}

TEST_F(Input, AGadgetThatClosesItsWindowAsItsPopupMenuIsAskedForEndsThePressThere)
{
    struct Row {
        const char* what;
        uintptr_t close_on;
    };
    const Row rows[] = {
        {"on going active", GM_GOACTIVE},
        {"on the popup query", GM_POPUPQUERY},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        scripts().clear();
        Gadget gadget = scripted_gadget(10, 10, 30, 20);
        Gadget after = scripted_gadget(50, 10, 30, 20);
        gadget.gg_NextGadget = &after;
        OpenWindowGuard window(
            OpenWindow(WA_Gadgets, &gadget, WA_IDCMP, IDCMP_MouseButton | kGadgetMessages));
        ASSERT_NE(window.get(), nullptr);
        // The logs are cleared a second time after the open, which drops what the open sent. Only
        // the methods caused by the right-button press are counted.
        scripts().clear();
        scripts()[&gadget].close_on = row.close_on;
        // The pointer is placed at 20,20 without a button, and the right button goes down there.
        window_test::put_mouse(window.get(), POINT{20, 20}, false);
        SendMessageW(window->win_Handle, WM_RBUTTONDOWN, MK_RBUTTON,
                     window_test::client_lparam(POINT{20, 20}));
        // Under the sanitizers: no query sent, no menu shown, nothing read of the freed record.
        EXPECT_EQ(IsWindowValid(window.get()), 0);
        const Script& script = scripts()[&gadget];
        // A close on going active leaves no popup query sent afterwards.
        if (row.close_on == GM_GOACTIVE) {
            EXPECT_EQ(count_of(script, GM_POPUPQUERY), 0u);
        }
        EXPECT_TRUE(scripts()[&after].methods.empty());
        EXPECT_TRUE(pending_of(window.get()).empty());
    }
}

TEST_F(Input, AGadgetThatClosesAWindowAsItsHoverChangesEndsTheUpdateThere)
{
    // The first gadget lies under the mouse and takes the pointer; the second is elsewhere.
    struct Row {
        const char* what;
        bool hovering;      // the first gadget hovers already, the mouse elsewhere
        bool second_closes; // the second gadget closes, else the first one
        uintptr_t close_on;
        bool closes_other; // it closes the other window, not its own
        bool held;         // a move with the button held, else the pointer's update
        bool leave;        // the mouse goes on to the other window
    };
    // The first gadget takes the pointer when asked. A row either starts with it hovering, the
    // pointer at 20,20, or with the pointer at 80,55, which is outside all three boxes. The
    // pointer then moves to the other point, or on into the other window. Either the first or the
    // second gadget closes a window on the given method, its own unless closes_other is set.
    const Row rows[] = {
        {"taking the pointer", false, false, GM_POINTERTEST, false, false, false},
        {"taking the pointer, a button held", false, false, GM_POINTERTEST, false, true, false},
        {"drawn for its hover", false, false, GM_RENDER, false, false, false},
        {"drawn as it loses its hover", true, false, GM_RENDER, false, false, false},
        {"told the pointer is elsewhere", false, true, GM_POINTERTEST, false, false, false},
        {"drawn as the mouse leaves", true, false, GM_RENDER, false, false, true},
        {"told the mouse left", false, false, GM_POINTERTEST, false, false, true},
        {"closing the window entered as the mouse leaves", false, false, GM_POINTERTEST, true,
         false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        scripts().clear();
        Gadget first = scripted_gadget(10, 10, 30, 20);
        Gadget second = scripted_gadget(60, 10, 30, 20);
        Gadget third = scripted_gadget(60, 40, 30, 10);
        first.gg_NextGadget = &second;
        second.gg_NextGadget = &third;
        OpenWindowGuard window(
            OpenWindow(WA_Gadgets, &first, WA_InnerWidth, 100, WA_InnerHeight, 60));
        OpenWindowGuard other(OpenWindow(WA_InnerWidth, 100, WA_InnerHeight, 60));
        ASSERT_NE(window.get(), nullptr);
        ASSERT_NE(other.get(), nullptr);
        // Moves the pointer and then sends WM_SETCURSOR for the client area, which makes the
        // window update hover and the pointer.
        const auto set_cursor = [](Window* over, POINT at) {
            window_test::move_mouse(over, at, false);
            SendMessageW(over->win_Handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(over->win_Handle),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        };
        scripts()[&first].pointer_test = GMR_POINTERTAKEN;
        // The window is the one under the mouse, with the first gadget hovering or not.
        set_cursor(window.get(), row.hovering ? POINT{20, 20} : POINT{80, 55});
        // Before anything closes, the hover flag must match the row's starting state.
        ASSERT_EQ((first.gg_Flags & GFLG_HOVER) != 0, row.hovering);
        Script& closing = scripts()[row.second_closes ? &second : &first];
        closing.close_on = row.close_on;
        closing.closes = row.closes_other ? other.get() : nullptr;
        // The third gadget's log is cleared so that only methods sent after the change are seen.
        // It lies after both others in the list.
        scripts()[&third].methods.clear();
        const POINT at = row.hovering ? POINT{80, 55} : POINT{20, 20};
        if (row.leave) {
            set_cursor(other.get(), POINT{20, 20});
        } else if (row.held) {
            // In the held row, a middle-button press at the target comes first, then a move there,
            // but only if the window survived the press.
            SendMessageW(window->win_Handle, WM_MBUTTONDOWN, MK_MBUTTON,
                         window_test::client_lparam(at));
            if (IsWindowValid(window.get()) != 0)
                window_test::move_mouse(window.get(), at, false);
        } else {
            set_cursor(window.get(), at);
        }
        // Under the sanitizers: nothing drawn in, sent to or read from the freed record.
        EXPECT_EQ(IsWindowValid(row.closes_other ? other.get() : window.get()), 0);
        // When the closed window is the other one, the walk in this window may still go on, so the
        // third gadget is checked only when its own window closed.
        if (!row.closes_other) {
            EXPECT_TRUE(scripts()[&third].methods.empty()) << "the gadgets after it hear nothing";
        }
        EXPECT_TRUE(pending_of(window.get()).empty());
        // The queue is drained between rows, so nothing from one row is left for the next.
        drain();
    }
}

TEST_F(Input, SendersAnswerZeroForPlainGadgets)
{
    Gadget plain{};
    plain.gg_GadgetType = GTYP_BOOLGADGET;
    plain.gg_Class = scripted_class();
    OpenWindowGuard window(OpenWindow(WA_Gadgets, &plain));
    ASSERT_NE(window.get(), nullptr);
    int32_t termination = 0;
    // A boolean gadget is not sent custom methods even though it has a class. Both senders answer
    // 0 for it, and its dispatcher never runs.
    EXPECT_EQ(GadgetHitTest(window.get(), &plain, 1, 1), 0u);
    EXPECT_EQ(GadgetGoActive(window.get(), &plain, nullptr, 0, 0, &termination), 0u);
    Gadget custom = scripted_gadget(0, 0, 5, 5);
    // A custom gadget in no window is still dispatched: the hit test reaches the script. Its 0 for
    // GM_RENDER is the script's default answer.
    EXPECT_EQ(GadgetHitTest(window.get(), &custom, 1, 1), GMR_GADGETHIT);
    EXPECT_EQ(GadgetRender(nullptr, &custom, GREDRAW_REDRAW), 0u);
    EXPECT_TRUE(scripts()[&plain].methods.empty());
}

TEST_F(Input, AGadgetHoversOnlyWhenItTakesThePointer)
{
    Gadget gadget = scripted_gadget(10, 10, 30, 20);
    OpenWindowGuard window(OpenWindow(WA_Gadgets, &gadget, WA_InnerWidth, 100, WA_InnerHeight, 60));
    ASSERT_NE(window.get(), nullptr);
    struct Row {
        const char* what;
        uintptr_t answer; // to the pointer test
        POINT at;
        bool hovers;
    };
    const Row rows[] = {
        {"over it, taken", GMR_POINTERTAKEN, {20, 20}, true},
        {"over it, declined", 0, {20, 20}, false},
        {"elsewhere", GMR_POINTERTAKEN, {80, 50}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row clears the hover flag and the script first, so the earlier rows have no effect.
        gadget.gg_Flags &= ~GFLG_HOVER;
        scripts()[&gadget] = Script{};
        scripts()[&gadget].pointer_test = row.answer;
        window_test::move_mouse(window.get(), row.at, false);
        SendMessageW(window->win_Handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(window->win_Handle),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        // The gadget hovers only when it takes the pointer and the pointer is over it. Only then
        // is it drawn once.
        EXPECT_EQ((gadget.gg_Flags & GFLG_HOVER) != 0, row.hovers);
        const Script& script = scripts()[&gadget];
        EXPECT_EQ(count_of(script, GM_RENDER), row.hovers ? 1u : 0u) << "drawn for its hover";
        // In every row the gadget is sent at least one method, even when the pointer is elsewhere.
        ASSERT_FALSE(script.methods.empty());
    }
}

// ---- String editing ---------------------------------------------------------------------

// A string gadget in a window, edited by messages given straight to the editor. The edit
// hook, when set, only records the actions and takes the beep away.
class Editing : public ::testing::Test {
protected:
    void SetUp() override
    {
        drain();
        std::memset(m_buffer, 0, sizeof m_buffer);
        m_text.Buffer = m_buffer;
        m_text.MaxChars = sizeof m_buffer;
        m_gadget.gg_LeftEdge = 5;
        m_gadget.gg_TopEdge = 5;
        m_gadget.gg_Width = 200;
        m_gadget.gg_Height = 20;
        m_gadget.gg_GadgetType = GTYP_STRGADGET;
        m_gadget.gg_Activation = GACT_RELVERIFY;
        m_gadget.gg_SpecialInfo = &m_text;
        // The window is 240 by 40, with the gadget at 5,5 measuring 200 by 20. The buffer is 16
        // bytes, and MaxChars counts all of them.
        m_window = OpenWindow(WA_Gadgets, &m_gadget, WA_InnerWidth, 240, WA_InnerHeight, 40);
        ASSERT_NE(m_window, nullptr);
        // The hook entry counts and clears SGA_BEEP and does nothing else. It reaches the fixture
        // through h_Data, which holds this, because the lambda captures nothing. Tests put the
        // hook into m_text.EditHook only when they need it.
        m_hook.h_Entry = [](Hook* hook, void* work_record, void* /*command*/) -> uintptr_t {
            auto* work = static_cast<StringEditWork*>(work_record);
            static_cast<Editing*>(reinterpret_cast<void*>(hook->h_Data))->m_beeps +=
                (work->sew_Actions & SGA_BEEP) != 0 ? 1 : 0;
            work->sew_Actions &= ~SGA_BEEP;
            return 0;
        };
        m_hook.h_Data = reinterpret_cast<uintptr_t>(this);
    }
    void TearDown() override
    {
        CloseWindow_(m_window);
        drain();
    }
    void set_text(const char* text, uint32_t cursor)
    {
        // The text is copied with its terminator. The count comes from strlen, and cursor and
        // anchor are both set to the cursor position, so nothing is selected.
        std::memcpy(m_buffer, text, std::strlen(text) + 1);
        m_text.NumChars = static_cast<uint16_t>(std::strlen(m_buffer));
        m_text.BufferPos = static_cast<uint16_t>(cursor);
        m_text.Anchor = static_cast<uint16_t>(cursor);
    }
    // Builds one event for the fixture's window and gives it straight to EditStringGadget,
    // bypassing the window procedure. The answer is the editor's: here -1 keeps editing, 1 follows
    // Return and 2 follows Escape.
    int32_t key(uint32_t message_class, uint32_t code, uint32_t qualifier = 0)
    {
        IDCMPMsg message{};
        message.im_Class = message_class;
        message.im_Code = code;
        message.im_Qualifier = qualifier;
        message.im_Window = m_window;
        uintptr_t result[3] = {0, 0, 0};
        return EditStringGadget(m_window, &m_gadget, &message, result);
    }
    void type(const char* characters)
    {
        for (const char* c = characters; *c != '\0'; ++c)
            key(IDCMP_Character, static_cast<unsigned char>(*c));
    }
    // The text is read by NumChars rather than up to the terminator, so the checks see the count
    // the editor keeps.
    std::string text() const { return std::string(m_buffer, m_text.NumChars); }

    Window* m_window = nullptr;
    Gadget m_gadget{};
    StringSpecial m_text{};
    char m_buffer[16];
    Hook m_hook{};
    int m_beeps = 0;
};

TEST_F(Editing, IntegersTakeASignOnlyFirstAndPasteOnlyTheirNumber)
{
    m_text.Modes = STRMODE_INTEGER;
    m_text.EditHook = &m_hook;
    set_text("12", 2);
    // With the cursor at the end of "12", a minus sign is refused with a beep. After Home moves
    // the cursor to 0, the sign is taken and gives "-12".
    type("-");
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(text(), "12");
    key(IDCMP_KeyCode, VK_HOME);
    type("-");
    EXPECT_EQ(text(), "-12");
    EXPECT_EQ(m_beeps, 1);

    m_text.EditHook = nullptr;
    set_text("", 0);
    ASSERT_NE(WriteTextToClip(nullptr, "12ab"), 0);
    // Character 0x16 with control pastes from the clipboard. Of "12ab", only "12" arrives, and the
    // terminator follows it at once.
    EXPECT_EQ(key(IDCMP_Character, 0x16, QUALIFIER_CONTROL), -1);
    EXPECT_EQ(text(), "12");
    EXPECT_STREQ(m_buffer, "12");
}

TEST_F(Editing, RealNumbersTakeOneExponentWithItsSignAndACommaAsThePoint)
{
    m_text.Modes = STRMODE_REAL;
    m_text.EditHook = &m_hook;
    // An exponent with its sign is taken without a beep. A second 'e' then beeps and leaves the
    // text as it was.
    type("1e-5");
    EXPECT_EQ(text(), "1e-5");
    EXPECT_EQ(m_beeps, 0);
    type("e");
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(text(), "1e-5");
    set_text("3", 1);
    // Typed after "3", the comma becomes the point, giving "3.2". The next point is a second one
    // and beeps, bringing the total to two.
    type(",2.");
    EXPECT_EQ(text(), "3.2");
    EXPECT_EQ(m_beeps, 2) << "a second point";
}

TEST_F(Editing, ShiftBackspaceRemovesAllBeforeTheCursorControlBackspaceOne)
{
    struct Row {
        const char* what;
        uint32_t qualifier;
        const char* left;
    };
    const Row rows[] = {
        {"shift", QUALIFIER_SHIFT, "ef"},
        {"control", QUALIFIER_CONTROL, "abcef"},
        {"none", 0, "abcef"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The cursor sits at 4 in "abcdef", after the 'd'. Backspace with shift removes all four
        // characters before it, leaving "ef" with the cursor at 0. Backspace with control, or
        // alone, removes only 'd', leaving the cursor at 3.
        set_text("abcdef", 4);
        EXPECT_EQ(key(IDCMP_Character, 8, row.qualifier), -1);
        EXPECT_EQ(text(), row.left);
        EXPECT_EQ(m_text.BufferPos, row.qualifier == QUALIFIER_SHIFT ? 0 : 3);
    }
}

TEST_F(Editing, TypingOverTheEndKeepsTheBufferTerminated)
{
    m_text.EditHook = &m_hook;
    struct Row {
        const char* what;
        uint32_t modes;
        int16_t size;
        const char* after;
        int beeps;
    };
    const Row rows[] = {
        {"overwrite, room for one more", STREDIT_OVERWRITE, 5, "abcd", 0},
        {"overwrite, full", STREDIT_OVERWRITE, 4, "abc", 1},
        {"fixed field, full", STREDIT_FIXEDFIELD, 4, "abc", 1},
        {"insert, full", 0, 4, "abc", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        m_beeps = 0;
        // The buffer is filled with 'x' first, so any byte written past the text, or past
        // MaxChars, shows up.
        std::memset(m_buffer, 'x', sizeof m_buffer);
        set_text("abc", 3);
        m_buffer[3] = '\0';
        // MaxChars includes the terminator. With 5, "abc" has room for 'd'. With 4, "abc" plus its
        // terminator already fill the buffer, so the 'd' is refused with a beep in every mode.
        m_text.MaxChars = row.size;
        m_text.EditModes = row.modes;
        type("d");
        EXPECT_EQ(text(), row.after);
        EXPECT_EQ(m_buffer[std::strlen(row.after)], '\0');
        EXPECT_EQ(m_beeps, row.beeps);
        // Nothing is written past the buffer.
        EXPECT_EQ(m_buffer[row.size], 'x');
    }
}

TEST_F(Editing, APasteStopsAtTheBufferAndBlanksWhatCannotBeShown)
{
    m_text.MaxChars = 8;
    std::memset(m_buffer, 'x', sizeof m_buffer);
    // The buffer holds "ab" with the cursor between the letters, and MaxChars is 8, which leaves
    // room for 7 characters. The paste inserts 5 of them: '1', the Tab shown as a blank, '2', '3',
    // '4'. That gives "a1 234b", and byte 8 stays 'x'.
    set_text("ab", 1);
    m_buffer[2] = '\0';
    ASSERT_NE(WriteTextToClip(nullptr, "1\t23456789"), 0);
    key(IDCMP_Character, 0x16, QUALIFIER_CONTROL);
    EXPECT_STREQ(m_buffer, "a1 234b");
    EXPECT_EQ(m_text.NumChars, 7);
    EXPECT_EQ(m_buffer[8], 'x');
}

TEST_F(Editing, EscapeAndReturnEndTheEditing)
{
    set_text("abc", 1);
    m_gadget.gg_Activation |= GACT_ACTIVEGADGET;
    // Escape answers 2 and clears the gadget's active flag. Return answers 1.
    EXPECT_EQ(key(IDCMP_Character, 27), 2);
    EXPECT_EQ(m_gadget.gg_Activation & GACT_ACTIVEGADGET, 0u);
    EXPECT_EQ(key(IDCMP_Character, 13), 1);
    EXPECT_EQ(key(IDCMP_Character, 'c' & 0x1F), -1) << "copy needs control";
}

// An edit hook that closes its window on one command and asks for what the row gives.
struct ClosingHook {
    // command is the edit command the hook reacts to, and actions is what it writes into
    // sew_Actions before closing the window.
    uint32_t command;
    uint32_t actions;
};

uintptr_t close_from_hook(Hook* hook, void* work_record, void* command)
{
    const auto& closing = *reinterpret_cast<const ClosingHook*>(hook->h_Data);
    auto* work = static_cast<StringEditWork*>(work_record);
    // The command word is read as a uint32_t. Any other command returns at once and leaves the
    // work record untouched.
    if (*static_cast<const uint32_t*>(command) != closing.command)
        return 0;
    work->sew_Actions = closing.actions;
    CloseWindow_(work->sew_Window);
    return 0;
}

TEST_F(Editing, AHookThatClosesItsWindowEndsTheInputThere)
{
    struct Row {
        const char* what;
        ClosingHook closing;
        uint32_t activation;
    };
    // The key rows activate the gadget and send the character 'd'. The other rows press inside the
    // gadget, and the move row also drags further along with the button held, so that its hook
    // command is reached. Each row's activation flags select the path: GACT_IMMEDIATE for the
    // press, GACT_FOLLOWMOUSE for the drag.
    const Row rows[] = {
        {"a key that ends the editing",
         {SGH_KEY, SGA_USE | SGA_END | SGA_REDISPLAY | SGA_NEXTACTIVE},
         GACT_RELVERIFY},
        {"a key taken and drawn", {SGH_KEY, SGA_USE | SGA_REDISPLAY}, GACT_RELVERIFY},
        {"a press on an immediate gadget", {SGH_CLICK, SGA_REDISPLAY}, GACT_IMMEDIATE},
        {"a drag of a gadget that follows the mouse",
         {SGH_MOVE, SGA_USE | SGA_REDISPLAY},
         GACT_FOLLOWMOUSE},
    };
    const POINT inside{m_gadget.gg_LeftEdge + 10, m_gadget.gg_TopEdge + 5};
    const POINT further{m_gadget.gg_LeftEdge + 60, m_gadget.gg_TopEdge + 5};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CloseWindow_(m_window);
        set_text("abc", 3);
        m_gadget.gg_Activation = row.activation;
        m_gadget.gg_Flags = GFLG_TABCYCLE;
        m_hook.h_Entry = close_from_hook;
        // h_Data points at the row's ClosingHook, which lives in rows for the whole loop.
        m_hook.h_Data = reinterpret_cast<uintptr_t>(&row.closing);
        m_text.EditHook = &m_hook;
        m_window = OpenWindow(WA_Gadgets, &m_gadget, WA_IDCMP,
                              IDCMP_GadgetPressed | IDCMP_GadgetReleased | IDCMP_MouseMoved,
                              WA_InnerWidth, 240, WA_InnerHeight, 40);
        ASSERT_NE(m_window, nullptr);
        const HWND handle = m_window->win_Handle;
        if (row.closing.command == SGH_KEY) {
            ASSERT_EQ(ActivateGadget(m_window, &m_gadget), GACT_ACTIVEGADGET);
            SendMessageW(handle, WM_CHAR, 'd', 0);
        } else {
            window_test::press_left(m_window, inside);
            if (row.closing.command == SGH_MOVE)
                window_test::move_mouse(m_window, further, true);
        }
        // The button is let go in the simulated key state directly, since no release can be sent
        // to a window that has closed.
        platform::test::SetKeyState(VK_LBUTTON, false);
        // Under the sanitizers: nothing read from the freed record after the hook. The
        // gadget may have gone with the window: nothing of it is touched after either, and
        // the text the hook left is not taken.
        EXPECT_EQ(IsWindowValid(m_window), 0);
        // The buffer still holds "abc". The 'd' the key row sent, or the work the hook left, did
        // not reach it.
        EXPECT_STREQ(m_text.Buffer, "abc");
        EXPECT_EQ(drain(), 0) << "nothing reported for the closed window";
        // The next press is no double click: a message taken later gives it a later time.
        platform::test::AdvanceClock(1000);
        // A fresh window provides a handle to post WM_NULL to. ProcessMsgs then takes that message
        // at the advanced time.
        OpenWindowGuard pump(OpenWindowTagList(nullptr));
        PostMessageW(pump->win_Handle, WM_NULL, 0, 0);
        ProcessMsgs();
    }
    // The hook is taken out so that nothing reaches it after the test, since its h_Data points
    // into rows, which are local to this test.
    m_text.EditHook = nullptr;
}

TEST_F(Editing, AHeldButtonDragsTheSelectionThroughTheWindow)
{
    set_text("hello world", 0);
    // Of the gadget messages, the window asks only for GadgetReleased.
    ModifyIDCMP(m_window, IDCMP_GadgetReleased);
    const POINT start{m_gadget.gg_LeftEdge + 1, 10};
    const POINT end{m_gadget.gg_LeftEdge + m_gadget.gg_Width - 2, 10};
    window_test::press_left(m_window, start);
    EXPECT_EQ(m_text.BufferPos, 0);
    // The press one pixel inside the left edge puts the cursor at 0. Dragging with the button held
    // to two pixels short of the right edge keeps the anchor at 0 and moves the cursor to 11,
    // which selects all of "hello world".
    window_test::move_mouse(m_window, end, true);
    EXPECT_EQ(m_text.Anchor, 0);
    EXPECT_EQ(m_text.BufferPos, 11) << "the whole text selected";
    window_test::release_left(m_window, end);
}

}

}

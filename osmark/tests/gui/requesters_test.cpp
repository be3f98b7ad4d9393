// Requesters: their answers to buttons, keys, the close gadget, ticks and the caller's
// classes, the texts and arguments, the layout, the owner's lock, what is left after
// them, and where no window may open.

#include "osmark/formatted_text.h"
#include "osmark/gadgets.h"
#include "osmark/gui_services.h"
#include "osmark/messages.h"
#include "osmark/pointers.h"
#include "osmark/requesters.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"
#include "osmark/windows.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "window_test_support.h"
#include "test_support/hang_bound.h"
#include "test_support/osmark_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace requester_tests {

namespace {

using window_test::client_lparam;
using window_test::drain;
using window_test::put_mouse;

// One step of input for a running requester.
using Step = std::function<void(Window*)>;

std::vector<Gadget*> buttons_of(const Window* window)
{
    std::vector<Gadget*> found;
    for (Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
         gadget = gadget->gg_NextGadget)
        found.push_back(gadget);
    return found;
}

Step key(uint32_t virtual_key)
{
    return [virtual_key](Window* window) {
        SendMessageW(window->win_Handle, WM_KEYDOWN, virtual_key, 0);
    };
}

Step character(uint32_t code)
{
    return [code](Window* window) { SendMessageW(window->win_Handle, WM_CHAR, code, 0); };
}

Step close_gadget()
{
    return [](Window* window) { SendMessageW(window->win_Handle, WM_CLOSE, 0, 0); };
}

// The release of button i as the window procedure reports it.
Step released(size_t i)
{
    return [i](Window* window) {
        IDCMPMsg message{};
        message.im_Class = IDCMP_GadgetReleased;
        message.im_Address = reinterpret_cast<uintptr_t>(buttons_of(window).at(i));
        message.im_Window = window;
        PutMsg(&message);
    };
}

// A click of the mouse on the middle of button i.
Step click(size_t i)
{
    return [i](Window* window) {
        const Gadget* button = buttons_of(window).at(i);
        const POINT at{button->gg_LeftEdge + button->gg_Width / 2,
                       button->gg_TopEdge + button->gg_Height / 2};
        put_mouse(window, at, true);
        SendMessageW(window->win_Handle, WM_LBUTTONDOWN, MK_LBUTTON, client_lparam(at));
        put_mouse(window, at, false);
        SendMessageW(window->win_Handle, WM_LBUTTONUP, 0, client_lparam(at));
    };
}

// Feeds a requester its steps, one before each wait; when they run out it closes the
// requester, so that a test whose steps do not end it fails instead of hanging. Each
// wait also sees the requester window, for checks while it runs.
class Script {
public:
    explicit Script(std::vector<Step> steps, std::function<void(Window*)> watch = {})
        : m_steps(std::move(steps)), m_watch(std::move(watch))
    {
        osmark_testing_requester_hook(&Script::feed, this);
    }
    ~Script() { osmark_testing_requester_hook(nullptr, nullptr); }
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    Window* window() const { return m_window; }
    bool ran_out() const { return m_ran_out; }

private:
    static void feed(Window* window, void* data)
    {
        auto& script = *static_cast<Script*>(data);
        script.m_window = window;
        if (script.m_watch)
            script.m_watch(window);
        // Whatever the window procedure queued since the last step is read first.
        ProcessMsgs();
        // What the requester has still to read comes before the next step.
        IDCMPMsg pending{};
        if (PeekMsg(&pending, window, 0, 0) != 0)
            return;
        if (script.m_next < script.m_steps.size()) {
            script.m_steps[script.m_next++](window);
            // A step that gave the requester nothing to read would leave it waiting.
            ProcessMsgs();
            if (PeekMsg(&pending, window, 0, 0) != 0)
                return;
        }
        script.m_ran_out = true;
        SendMessageW(window->win_Handle, WM_CLOSE, 0, 0);
    }

    std::vector<Step> m_steps;
    std::function<void(Window*)> m_watch;
    size_t m_next = 0;
    Window* m_window = nullptr;
    bool m_ran_out = false;
};

using test_support::live_blocks;

size_t open_windows()
{
    size_t count = 0;
    for (Window* window = GetFirstWindow(); window != nullptr; window = window->win_Next)
        ++count;
    return count;
}

class Requesters : public ::testing::Test {
protected:
    void SetUp() override
    {
        drain();
        platform::test::SetKeyState(VK_LBUTTON, false);
        m_windows = open_windows();
    }
    void TearDown() override
    {
        osmark_testing_fail_allocations(0, 0);
        osmark_testing_script_requester(-3);
        ProcessMsgs();
        drain();
        EXPECT_EQ(open_windows(), m_windows) << "the requester window is gone";
    }

    size_t m_windows = 0;
};

TEST_F(Requesters, AnswerTheButtonsInTextOrderAndZeroForEscapeAndClose)
{
    struct Row {
        const char* what;
        const char* buttons;
        std::vector<Step> steps;
        int32_t answer;
    };
    const Row rows[] = {
        {"first of three", "Yes|Maybe|No", {released(0)}, 1},
        {"second of three", "Yes|Maybe|No", {released(1)}, 2},
        {"last of three", "Yes|Maybe|No", {released(2)}, 0},
        {"escape", "Yes|Maybe|No", {character(27)}, 0},
        {"close gadget", "Yes|Maybe|No", {close_gadget()}, 0},
        {"other keys are ignored", "Yes|Maybe|No", {character('x'), key(VK_F5), released(1)}, 2},
        {"no buttons: escape", "", {character(27)}, 0},
        {"return with no button focused is ignored", "", {character(13), character(27)}, 0},
        {"underscore key, upper case", "_Yes|_Maybe|_No", {character('M')}, 2},
        {"underscore key, lower case", "_Yes|_Maybe|_No", {character('m')}, 2},
        {"underscore of the last", "_Yes|_Maybe|_No", {character('n')}, 0},
        {"return answers the focused first button", "Yes|Maybe|No", {character(13)}, 1},
        {"tab moves the focus", "Yes|Maybe|No", {key(VK_TAB), key(VK_TAB), character(13)}, 0},
        {"right after the last wraps",
         "Yes|Maybe|No",
         {key(VK_RIGHT), key(VK_DOWN), key(VK_RIGHT), character(13)},
         1},
        {"left from the first: the last", "Yes|Maybe|No", {key(VK_LEFT), character(10)}, 0},
        {"up moves back", "Yes|Maybe|No", {key(VK_TAB), key(VK_TAB), key(VK_UP), character(13)}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<size_t> counts;
        Script script(row.steps,
                      [&counts](Window* window) { counts.push_back(buttons_of(window).size()); });
        EXPECT_EQ(EasyRequest(nullptr, "Question", "Go on?", row.buttons), row.answer);
        EXPECT_FALSE(script.ran_out());
        ASSERT_FALSE(counts.empty()) << "a window was built";
        EXPECT_EQ(counts.front(), row.buttons[0] == '\0' ? 0u : 3u);
    }
}

TEST_F(Requesters, AClickOnAButtonEndsTheRequesterWithItsId)
{
    Script script({click(1)});
    EXPECT_EQ(EasyRequest(nullptr, "Question", "Go on?", "Yes|Maybe|No"), 2);
    EXPECT_FALSE(script.ran_out());
}

TEST_F(Requesters, TheDefaultButtonHasTheFocusAtTheStart)
{
    Script script({character(13)});
    RequestDesc description{};
    description.rd_Title = "Question";
    description.rd_Body = "Go on?";
    description.rd_Buttons = "Yes|Maybe|No";
    description.rd_DefaultButton = 1;
    EXPECT_EQ(RequestArgs(nullptr, &description, nullptr, nullptr), 2);
}

TEST_F(Requesters, TheTimeOutEndsWithZeroAfterItsTicks)
{
    // Each wait moves the clock by one tick; a requester that outlives its ticks by
    // far is closed, and that shows.
    struct Clock {
        uint32_t waits = 0;
        bool closed = false;
    };
    platform::test::AdvanceClock(0);
    for (const uint32_t ticks : {0u, 1u, 3u}) {
        SCOPED_TRACE(ticks);
        Clock clock;
        osmark_testing_requester_hook(
            [](Window* window, void* data) {
                auto& into = *static_cast<Clock*>(data);
                if (++into.waits > 20) {
                    into.closed = true;
                    SendMessageW(window->win_Handle, WM_CLOSE, 0, 0);
                    return;
                }
                platform::test::AdvanceClock(20);
            },
            &clock);
        EXPECT_EQ(TimedEasyRequest(nullptr, ticks, "Wait", "Soon", "Ok|Cancel"), 0);
        osmark_testing_requester_hook(nullptr, nullptr);
        EXPECT_FALSE(clock.closed);
        EXPECT_GE(clock.waits, std::max(ticks, 1u));
    }
}

TEST_F(Requesters, AMessageOfTheCallersClassesEndsWithMinusOneAndNamesItsClass)
{
    Script script({[](Window* window) {
        IDCMPMsg message{};
        message.im_Class = IDCMP_MenuSelect;
        message.im_Window = window;
        PutMsg(&message);
    }});
    RequestDesc description{};
    description.rd_Body = "Body";
    description.rd_Buttons = "Ok";
    uint32_t mask = IDCMP_MenuSelect | IDCMP_Deactivated;
    EXPECT_EQ(RequestArgs(nullptr, &description, &mask, nullptr), -1);
    EXPECT_EQ(mask, IDCMP_MenuSelect);
}

TEST_F(Requesters, ArgumentsRunOnFromTheBodyIntoTheButtons)
{
    Script script({character(27)});
    EXPECT_EQ(EasyRequest(nullptr, "Title", "%s", "%s|%s", "the body", "first", "second"), 0);
    EXPECT_STREQ(osmark_testing_last_requester_body(), "the body");
    EXPECT_STREQ(osmark_testing_last_requester_buttons(), "first|second");
    EXPECT_STREQ(osmark_testing_last_requester_title(), "Title");

    // The slot form reads the same way.
    const uintptr_t argument_slots[] = {reinterpret_cast<uintptr_t>("one"), 7,
                                        reinterpret_cast<uintptr_t>("two")};
    RequestDesc description{};
    description.rd_Body = "%s";
    description.rd_Buttons = "%ld|%s";
    Script again({character(27)});
    EXPECT_EQ(RequestArgs(nullptr, &description, nullptr, argument_slots), 0);
    EXPECT_STREQ(osmark_testing_last_requester_body(), "one");
    EXPECT_STREQ(osmark_testing_last_requester_buttons(), "7|two");
}

// The width of the requester's text as its window measures it.
int32_t text_width(Window* window, const std::string& body)
{
    const std::string text = "\033c" + body;
    int32_t extent[2] = {0, 0};
    FTextExtent(window->win_RPort, text.c_str(), static_cast<uint32_t>(text.size()), extent,
                FT_NOCONVERT);
    return extent[0];
}

TEST_F(Requesters, ANarrowRowUnderAWideTextSharesTheTextsWidth)
{
    const std::string body(120, 'W');
    std::vector<Gadget> seen;
    int32_t bw = 0;
    int32_t client_width = 0;
    Script script({character(27)}, [&](Window* window) {
        if (!seen.empty())
            return;
        for (const Gadget* button : buttons_of(window))
            seen.push_back(*button);
        bw = text_width(window, body);
        client_width = window->win_ClientWidth;
    });
    EXPECT_EQ(EasyRequest(nullptr, "Wide", "%s", "A|B|C", body.c_str()), 0);
    ASSERT_EQ(seen.size(), 3u);
    const int32_t w = (bw - 6 * 3 + 6) / 3;
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].gg_Width, w);
        EXPECT_EQ(seen[i].gg_LeftEdge, 25 + static_cast<int32_t>(i) * (w + 6));
    }
    EXPECT_EQ(client_width, bw + 50);
}

TEST_F(Requesters, TheOwnerIsLockedMeanwhileAndNothingIsLeftAfterwards)
{
    window_test::OpenWindowGuard owner(OpenWindow(WA_IDCMP, IDCMP_Character | IDCMP_CloseRequest));
    ASSERT_NE(owner.get(), nullptr);
    WindowVisibleState(owner.get(), WINDOW_SHOW);
    {
        // What the library makes once, on first use (fonts, built-in pictures), is made.
        Script warm_up({character(27)});
        EasyRequest(owner.get(), "Warm", "Up", "Ok|Cancel");
    }
    const uint32_t live = live_blocks();
    bool locked = false;
    Window* requester = nullptr;
    {
        Script script({character(27)}, [&](Window* window) {
            locked = (owner->win_Flags & WFLG_LOCKED) != 0;
            requester = window;
            EXPECT_EQ(window->win_Owner, owner.get());
        });
        RequestDesc description{};
        description.rd_Body = "Body";
        description.rd_Buttons = "Ok|Cancel";
        description.rd_X = 7;
        description.rd_Y = 9;
        EXPECT_EQ(RequestArgs(owner.get(), &description, nullptr, nullptr), 0);
        EXPECT_GE(description.rd_X, 0);
        EXPECT_GE(description.rd_Y, 0);
    }
    EXPECT_TRUE(locked);
    EXPECT_EQ(owner->win_Flags & WFLG_LOCKED, 0u);
    EXPECT_EQ(owner->win_IDCMPFlags, IDCMP_Character | IDCMP_CloseRequest);
    EXPECT_EQ(IsWindowValid(requester), 0);
    EXPECT_EQ(live_blocks(), live) << "every button, label and the frame disposed";
}

TEST_F(Requesters, ARequesterThatCannotBeBuiltAnswersMinusTwoAndLeavesNothing)
{
    window_test::OpenWindowGuard owner(OpenWindow(WA_IDCMP, IDCMP_Character));
    ASSERT_NE(owner.get(), nullptr);
    Script script({character(27)});
    // The first requester sets up what every later one shares (its classes, say).
    ASSERT_EQ(EasyRequest(owner.get(), "Title", "Body %s", "Ok|Cancel", "text"), 0);
    // Once and from there on: a requester that could not be built answers -2 and leaves
    // the owner as it was.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<int32_t> {
            const int32_t answer = arm(
                [&] { return EasyRequest(owner.get(), "Title", "Body %s", "Ok|Cancel", "text"); });
            EXPECT_EQ(owner->win_Flags & WFLG_LOCKED, 0u);
            EXPECT_EQ(open_windows(), m_windows + 1);
            if (answer == -2)
                return std::nullopt;
            return answer;
        });
    EXPECT_GT(counts.failed, 1u);
}

TEST_F(Requesters, ATenKilobyteArgumentIsCutAndTheButtonsStay)
{
    std::vector<size_t> counts;
    Script script({character(27)},
                  [&counts](Window* window) { counts.push_back(buttons_of(window).size()); });
    const std::string name(10 * 1024, 'n');
    EXPECT_EQ(
        EasyRequest(nullptr, "Warning", "Unable to locate external file %s", "Ok", name.c_str()),
        0);
    const std::string body = osmark_testing_last_requester_body();
    EXPECT_LT(body.size(), 4096u);
    EXPECT_EQ(body.rfind("Unable to locate external file nnn", 0), 0u);
    EXPECT_STREQ(osmark_testing_last_requester_buttons(), "Ok");
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.front(), 1u);
}

// The requester window closed by what its repaint calls out to: here the drawing function
// of the pointer's overlay, which the repaint's bracket takes away as it hides the
// pointer. The repaint draws nothing more into it, the focus is not drawn again, and the
// requester ends as cancelled.
struct ClosingRepaint {
    Window* requester = nullptr;
    Pointer* overlay = nullptr;
    bool armed = false;
    bool closed = false;
    bool by_key = false; // the repaint of the focus that Tab moves, else a repaint of all
    int calls = 0;
};

ClosingRepaint& closing_repaint()
{
    static ClosingRepaint current;
    return current;
}

void close_requester_in_overlay(RastPort* /*rp*/, int32_t /*x*/, int32_t /*y*/,
                                const RectangleBox* /*box*/)
{
    ClosingRepaint& current = closing_repaint();
    if (!current.armed)
        return;
    current.armed = false;
    current.closed = true;
    CloseWindow_(current.requester);
}

void repaint_with_closing_overlay(Window* window, void* /*data*/)
{
    ClosingRepaint& current = closing_repaint();
    // Once the window is closed the requester ends without another look at it.
    if (current.calls++ > 0)
        return;
    current.requester = window;
    // The overlay is placed in the requester window, and shown.
    put_mouse(window, POINT{10, 10}, false);
    SendMessageW(window->win_Handle, WM_SETCURSOR, reinterpret_cast<WPARAM>(window->win_Handle),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    ApplyPointer(current.overlay);
    current.armed = true;
    if (current.by_key)
        SendMessageW(window->win_Handle, WM_KEYDOWN, VK_TAB, 0);
    else
        RefreshWindowArea(window, nullptr, 1);
}

TEST_F(Requesters, AWindowClosedByWhatItsRepaintCallsOutToIsLeftAlone)
{
    PointerData data{};
    data.pd_Overlay = close_requester_in_overlay;
    Pointer* overlay = AllocPointer(&data);
    ASSERT_NE(overlay, nullptr);
    for (const bool by_key : {false, true}) {
        SCOPED_TRACE(by_key ? "the focus moved by Tab" : "the whole window repainted");
        closing_repaint() = ClosingRepaint{};
        closing_repaint().overlay = overlay;
        closing_repaint().by_key = by_key;
        osmark_testing_requester_hook(repaint_with_closing_overlay, nullptr);
        EXPECT_EQ(EasyRequest(nullptr, "Title", "Body", "Ok|Cancel"), 0);
        osmark_testing_requester_hook(nullptr, nullptr);
        EXPECT_TRUE(closing_repaint().closed);
        ApplyPointer(ObtainPointer(POINTER_ARROW));
    }
    FreePointer(overlay);
}

// A requester whose owner is closed while it runs is taken off the open list with it, and
// no message of it comes any more: it ends as cancelled. Were it to wait on, a timer at the
// hang bound would hand it a close request, so that the test fails rather than hangs.
struct ClosedOwner {
    Window* owner = nullptr;
    Window* requester = nullptr;
    bool bound_reached = false;
};

ClosedOwner& closed_owner()
{
    static ClosedOwner current;
    return current;
}

void close_the_owner(Window* window, void* /*data*/)
{
    ClosedOwner& current = closed_owner();
    if (current.owner == nullptr)
        return;
    current.requester = window;
    CloseWindow_(current.owner);
    current.owner = nullptr;
}

void owner_bound_reached(HWND /*window*/, UINT /*message*/, UINT_PTR /*id*/, DWORD /*time*/)
{
    closed_owner().bound_reached = true;
    IDCMPMsg message{};
    message.im_Class = IDCMP_CloseRequest;
    message.im_Window = closed_owner().requester;
    PutMsg(&message);
}

TEST_F(Requesters, ARequesterWhoseOwnerIsClosedMeanwhileEndsAsCancelled)
{
    closed_owner() = ClosedOwner{};
    Window* owner = OpenWindow(WA_IDCMP, IDCMP_CloseRequest);
    ASSERT_NE(owner, nullptr);
    WindowVisibleState(owner, WINDOW_SHOW);
    closed_owner().owner = owner;
    osmark_testing_requester_hook(close_the_owner, nullptr);
    const UINT_PTR bound =
        SetTimer(nullptr, 0, test_support::kHangMilliseconds, owner_bound_reached);
    ASSERT_NE(bound, 0u);
    EXPECT_EQ(EasyRequest(owner, "Title", "Body", "Ok|Cancel"), 0);
    KillTimer(nullptr, bound);
    osmark_testing_requester_hook(nullptr, nullptr);
    EXPECT_EQ(closed_owner().owner, nullptr) << "the owner was closed";
    EXPECT_FALSE(closed_owner().bound_reached) << "the requester waited till the hang bound";
}

TEST_F(Requesters, AScriptedAnswerEndsABuiltRequester)
{
    osmark_testing_script_requester(5);
    const uint32_t live = live_blocks();
    EXPECT_EQ(EasyRequest(nullptr, "Title", "Body", "Ok|Cancel"), 5);
    EXPECT_EQ(live_blocks(), live);
}

TEST_F(Requesters, WithoutADisplayOrOffTheQtThreadNoWindowOpensAndTheDefaultAnswers)
{
    // The offscreen platform of the tests has no display: the first button answers.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(EasyRequest(nullptr, "Warning", "Plain %s", "Ok|Cancel", "text"), 1);
    EXPECT_EQ(EasyRequest(nullptr, "Warning", "One button", "Ok"), 0);
    EXPECT_EQ(EasyRequest(nullptr, "Warning", "No button", ""), 0);
    RequestDesc description{};
    description.rd_Body = "Default";
    description.rd_Buttons = "A|B|C";
    description.rd_DefaultButton = 1;
    EXPECT_EQ(RequestArgs(nullptr, &description, nullptr, nullptr), 2);
    const std::string told = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("Warning: Plain text"), std::string::npos) << told;
    EXPECT_STREQ(osmark_testing_last_requester_body(), "Default");

    // Off the Qt thread a hook is not called and a scripted answer answers at once.
    bool hooked = false;
    osmark_testing_requester_hook([](Window*, void* data) { *static_cast<bool*>(data) = true; },
                                  &hooked);
    int32_t answers[2] = {};
    std::thread worker([&answers] {
        ::testing::internal::CaptureStderr();
        answers[0] = EasyRequest(nullptr, "Warning", "From a worker", "Ok|Cancel");
        ::testing::internal::GetCapturedStderr();
        osmark_testing_script_requester(4);
        answers[1] = EasyRequest(nullptr, "Warning", "Scripted", "Ok|Cancel");
        osmark_testing_script_requester(-3);
    });
    worker.join();
    osmark_testing_requester_hook(nullptr, nullptr);
    EXPECT_EQ(answers[0], 1);
    EXPECT_EQ(answers[1], 4);
    EXPECT_FALSE(hooked);
}

}

}

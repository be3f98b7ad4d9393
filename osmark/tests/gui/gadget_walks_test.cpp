// Walks over a window's gadget list while a gadget's own code takes gadgets out of it:
// itself, the next one, an earlier one or all of them, freed at once as their owner may;
// or closes the window, also opening the next one in its place. Under the sanitizers a
// read of a freed gadget or window fails the test; the plain checks say that the walk
// visited the gadgets left, each once, and ended, and that a window opened in a closed
// one's place is not taken for it. This program also runs with the sanitizer's quarantine
// off (the test osmark_windows_reuse_test), so that the next window takes the closed
// one's address, as the allocator of a release build hands it out.

#include "osmark/errors.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gui_services.h"
#include "osmark/messages.h"
#include "osmark/popup_gadgets.h"
#include "osmark/prop_gadgets.h"
#include "osmark/string_gadgets.h"
#include "osmark/windows.h"
#include "platform/user_input.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace gadget_walk_tests {

namespace {

using window_test::drain;
using window_test::OpenWindowGuard;

enum class Takes {
    Itself,
    Next,
    Earlier,
    All,
    BackAtTheEnd, // takes itself out and adds itself again at the end, not freed
    Window,       // closes the window, and its owner frees the gadgets with it
    Reopens,      // closes the window and opens the next one, and the gadgets go with the first
    NextThroughAnother, // takes the next out naming another window, and frees it
    NextFreed,          // frees the next without taking it out again (it is out already)
    MovesDown           // it and the next take themselves out and go back one place further down,
                        // each time they are drawn
};

constexpr size_t kGadgets = 4;
constexpr size_t kTrigger = 1; // the second gadget takes gadgets out

// Four gadgets of a window, owned by the test, and what the trigger does when it hears
// its method.
struct Scene {
    std::array<Gadget*, kGadgets> gadgets{};
    uintptr_t method = 0;
    uintptr_t detail = UINTPTR_MAX; // the render's mode or the pointer test's flags that
                                    // fire it; any when MAX
    Takes takes = Takes::Itself;
    bool armed = false;
    bool fired = false;
    uintptr_t pointer_answer = GMR_POINTERTAKEN;
    uintptr_t handle_input = GMR_MEACTIVE;
    uintptr_t go_active = GMR_MEACTIVE;
    uintptr_t help = 1;
    bool window_closed = false;
    Window* other = nullptr;    // another window, named by Takes::NextThroughAnother
    Window* reopened = nullptr; // the window opened in the closed one's place
    bool reused = false;        // which took its address
    size_t reopened_heard = 0;  // messages that reached the window opened in its place
    int moves_left = 0;         // Takes::MovesDown: the moves the two may still make
    std::vector<std::pair<size_t, uintptr_t>> heard; // gadget index and method
};

Scene& scene()
{
    static Scene current;
    return current;
}

size_t index_of(const Gadget* gadget)
{
    for (size_t index = 0; index < kGadgets; ++index) {
        if (scene().gadgets[index] == gadget)
            return index;
    }
    return kGadgets;
}

// Whether the sanitizer hands a freed block out again at once (its quarantine off, as
// the reuse run of this program asks): a window opened after a close then takes the
// closed one's address.
bool quarantine_off()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    return options != nullptr && std::strstr(options, "quarantine_size_mb=0") != nullptr;
}

// The gadget's owner frees it.
void free_gadget(size_t index)
{
    DisposeObject(reinterpret_cast<Object*>(scene().gadgets[index]));
    scene().gadgets[index] = nullptr;
}

// Takes the gadgets out of the window's list and frees them, as their owner may.
void take_out(Window* window, size_t from, int32_t count)
{
    RemoveGList(window, scene().gadgets[from], count);
    const size_t end = count < 0 ? kGadgets : from + static_cast<size_t>(count);
    for (size_t index = from; index < end; ++index)
        free_gadget(index);
}

uintptr_t hear_in_reopened(Window* /*window*/, IDCMPMsg* /*message*/)
{
    ++scene().reopened_heard;
    return 0;
}

// The next dialog's two gadgets, where the closed one's first two were; they record what
// they hear (window_test::gadget_calls).
std::array<Gadget, 2>& next_gadgets()
{
    static std::array<Gadget, 2> gadgets{};
    return gadgets;
}

// The next dialog, opened in the place of the one closed.
Window* open_next_window()
{
    std::array<Gadget, 2>& gadgets = next_gadgets();
    for (size_t index = 0; index < gadgets.size(); ++index) {
        gadgets[index] =
            window_test::custom_gadget(static_cast<int32_t>(10 + 30 * index), 10, 20, 20);
        gadgets[index].gg_Flags |= GFLG_GADGETHELP;
    }
    gadgets[0].gg_NextGadget = &gadgets[1];
    return OpenWindow(WA_Gadgets, &gadgets[0], WA_InnerWidth, 100, WA_InnerHeight, 60, WA_IDCMP,
                      IDCMP_MouseButton | IDCMP_KeyCode | IDCMP_Character | IDCMP_GadgetPressed |
                          IDCMP_GadgetReleased | IDCMP_Resized | IDCMP_HelpRequest,
                      WA_MessageFunc, hear_in_reopened);
}

// Closes the window and opens the next in its place; the owner frees the first one's
// gadgets with it.
void close_and_reopen(Window* window)
{
    Scene& current = scene();
    CloseWindow_(window);
    current.window_closed = true;
    current.reopened = open_next_window();
    current.reused = current.reopened == window;
    // What the next one's gadgets hear from here on they hear in the place of the first.
    window_test::gadget_calls().clear();
    for (size_t index = 0; index < kGadgets; ++index) {
        if (current.gadgets[index] != nullptr)
            free_gadget(index);
    }
}

// The gadget's place in the window's list.
uint32_t place_of(const Window* window, const Gadget* gadget)
{
    uint32_t place = 0;
    for (const Gadget* at = window->win_FirstGadget; at != nullptr && at != gadget;
         at = at->gg_NextGadget)
        ++place;
    return place;
}

uintptr_t walking_dispatch(Class* cl, Object* object, Msg* message)
{
    if (message->MethodID == OM_NEW || message->MethodID == OM_DISPOSE)
        return DoSuperMethodA(cl, object, message);
    Scene& current = scene();
    const auto* gadget = reinterpret_cast<const Gadget*>(object);
    const auto* words = reinterpret_cast<const uintptr_t*>(message);
    const size_t index = index_of(gadget);
    current.heard.emplace_back(index, message->MethodID);
    uintptr_t answer = 0;
    switch (message->MethodID) {
    case GM_HITTEST:
        answer = GMR_GADGETHIT;
        break;
    case GM_HELPTEST:
        answer = current.help;
        break;
    case GM_POINTERTEST:
        answer = current.pointer_answer;
        break;
    case GM_GOACTIVE:
        answer = current.go_active;
        break;
    case GM_HANDLEINPUT:
        answer = current.handle_input;
        break;
    default:
        break;
    }
    const auto* context = reinterpret_cast<const GadgetContext*>(words[1]);
    uintptr_t detail = 0;
    if (message->MethodID == GM_RENDER)
        detail = reinterpret_cast<const gpRender*>(message)->gpr_Redraw;
    else if (message->MethodID == GM_POINTERTEST)
        detail = reinterpret_cast<const gpPointerTest*>(message)->gppt_Flags;
    // Each time they are drawn, the trigger and the next go back one place further down.
    if (current.armed && current.takes == Takes::MovesDown && context != nullptr &&
        message->MethodID == current.method && (index == kTrigger || index == kTrigger + 1) &&
        current.moves_left > 0) {
        --current.moves_left;
        current.fired = true;
        Window* window = context->gc_Window;
        Gadget* moving = current.gadgets[index];
        const uint32_t place = place_of(window, moving);
        RemoveGadget(window, moving);
        AddGadget(window, moving, place + 1);
        return answer;
    }
    if (current.armed && !current.fired && index == kTrigger &&
        message->MethodID == current.method &&
        (current.detail == UINTPTR_MAX || current.detail == detail) && context != nullptr) {
        current.fired = true;
        Window* window = context->gc_Window;
        switch (current.takes) {
        case Takes::Itself:
            take_out(window, kTrigger, 1); // nothing of the gadget is read after this
            break;
        case Takes::Next:
            take_out(window, kTrigger + 1, 1);
            break;
        case Takes::Earlier:
            take_out(window, 0, 1);
            break;
        case Takes::All:
            take_out(window, 0, -1);
            break;
        case Takes::BackAtTheEnd:
            RemoveGadget(window, current.gadgets[kTrigger]);
            AddGadget(window, current.gadgets[kTrigger], UINT16_MAX);
            break;
        case Takes::Window:
            CloseWindow_(window);
            current.window_closed = true;
            for (size_t each = 0; each < kGadgets; ++each)
                free_gadget(each);
            break;
        case Takes::Reopens:
            close_and_reopen(window);
            break;
        case Takes::NextThroughAnother:
            RemoveGList(current.other, current.gadgets[kTrigger + 1], 1);
            free_gadget(kTrigger + 1);
            break;
        case Takes::NextFreed:
            free_gadget(kTrigger + 1);
            break;
        case Takes::MovesDown:
            break;
        }
    }
    return answer;
}

// Gadget objects whose record is the whole instance; their owner frees them with
// DisposeObject.
Class* walking_class()
{
    static Class* made = [] {
        Class* cl = MakeClass("walkinggadget", "rootclass", nullptr, sizeof(Gadget));
        if (cl != nullptr)
            cl->cl_Dispatcher = walking_dispatch;
        return cl;
    }();
    return made;
}

// The gadgets' boxes: a row at y 10, 20 wide, 30 apart.
POINT centre_of(size_t index)
{
    return POINT{static_cast<int32_t>(20 + 30 * index), 20};
}

const char* name_of(Takes takes)
{
    switch (takes) {
    case Takes::Itself:
        return "itself";
    case Takes::Next:
        return "the next";
    case Takes::Earlier:
        return "an earlier one";
    case Takes::All:
        return "all";
    case Takes::BackAtTheEnd:
        return "itself, back at the end";
    case Takes::Window:
        return "the window";
    case Takes::Reopens:
        return "the window, opening the next";
    case Takes::NextThroughAnother:
        return "the next, through another window";
    case Takes::NextFreed:
        return "the next, freeing it";
    case Takes::MovesDown:
        return "itself and the next, one place down";
    }
    return "";
}

constexpr std::array<Takes, 4> kEveryRemoval{Takes::Itself, Takes::Next, Takes::Earlier,
                                             Takes::All};

class GadgetWalks : public ::testing::Test {
protected:
    void SetUp() override
    {
        drain();
        platform::test::SetKeyState(VK_LBUTTON, false);
    }
    void TearDown() override
    {
        platform::test::SetKeyState(VK_LBUTTON, false);
        ProcessMsgs();
        drain();
        free_gadgets();
    }

    // A window of four walking gadgets; the trigger is armed for the method and removal.
    Window* open(uintptr_t method, Takes takes, uintptr_t detail = UINTPTR_MAX,
                 uint32_t idcmp = IDCMP_GadgetPressed | IDCMP_GadgetReleased)
    {
        free_gadgets();
        Scene& current = scene();
        current = Scene{};
        make_gadgets();
        m_window = OpenWindow(WA_Gadgets, current.gadgets[0], WA_InnerWidth, 140, WA_InnerHeight,
                              60, WA_IDCMP, idcmp);
        current.method = method;
        current.takes = takes;
        current.detail = detail;
        current.armed = true;
        current.heard.clear();
        return m_window;
    }

    // Four walking gadgets in a chain, in a row at y 10, 20 wide, 30 apart.
    static void make_gadgets()
    {
        Scene& current = scene();
        for (size_t index = 0; index < kGadgets; ++index) {
            auto* gadget = reinterpret_cast<Gadget*>(NewObjectA(walking_class(), nullptr, nullptr));
            ASSERT_NE(gadget, nullptr);
            *gadget = window_test::custom_gadget(static_cast<int32_t>(10 + 30 * index), 10, 20, 20);
            gadget->gg_Class = walking_class();
            gadget->gg_Flags |= GFLG_GADGETHELP | GFLG_TABCYCLE;
            gadget->gg_BoundsLeft = gadget->gg_LeftEdge;
            gadget->gg_BoundsTop = gadget->gg_TopEdge;
            gadget->gg_BoundsWidth = gadget->gg_Width;
            gadget->gg_BoundsHeight = gadget->gg_Height;
            current.gadgets[index] = gadget;
            if (index > 0)
                current.gadgets[index - 1]->gg_NextGadget = gadget;
        }
    }

    void free_gadgets()
    {
        Scene& current = scene();
        if (!current.window_closed)
            CloseWindow_(m_window);
        m_window = nullptr;
        CloseWindow_(current.reopened);
        current.reopened = nullptr;
        CloseWindow_(current.other);
        current.other = nullptr;
        current.armed = false;
        for (size_t index = 0; index < kGadgets; ++index) {
            if (current.gadgets[index] != nullptr)
                free_gadget(index);
        }
    }

    // The gadgets still in the window's list, by index, in list order.
    static std::vector<size_t> left_in(const Window* window)
    {
        std::vector<size_t> left;
        for (const Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
             gadget = gadget->gg_NextGadget)
            left.push_back(index_of(gadget));
        return left;
    }

    static std::vector<size_t> expected_left(Takes takes)
    {
        switch (takes) {
        case Takes::Itself:
            return {0, 2, 3};
        case Takes::Next:
            return {0, 1, 3};
        case Takes::Earlier:
            return {1, 2, 3};
        case Takes::All:
            return {};
        case Takes::BackAtTheEnd:
            return {0, 2, 3, 1};
        case Takes::Window:
        case Takes::Reopens:
        case Takes::NextThroughAnother:
        case Takes::NextFreed:
        case Takes::MovesDown:
            break;
        }
        return {};
    }

    Window* m_window = nullptr;
};

// How often each gadget heard the method after the trigger fired, the trigger's own call
// left out; removed gadgets hear only what RemoveGList tells them.
std::array<size_t, kGadgets> heard_after_trigger(uintptr_t method)
{
    std::array<size_t, kGadgets> counts{};
    bool after = false;
    for (const auto& [index, sent] : scene().heard) {
        if (!after && index == kTrigger && sent == scene().method) {
            after = true;
            continue;
        }
        if (after && sent == method && index < kGadgets)
            ++counts[index];
    }
    return counts;
}

// A walk over the whole list that sends every gadget the method: the gadgets after the
// trigger that stay hear it once, the removed ones never again.
void expect_walk_went_on(Takes takes, uintptr_t method)
{
    const std::array<size_t, kGadgets> counts = heard_after_trigger(method);
    EXPECT_EQ(counts[3], takes == Takes::All ? 0u : 1u) << "the last gadget is reached once";
    EXPECT_EQ(counts[2], takes == Takes::Next || takes == Takes::All ? 0u : 1u);
    EXPECT_EQ(counts[0], 0u) << "an earlier gadget is not visited again";
    if (takes == Takes::BackAtTheEnd) {
        EXPECT_EQ(counts[kTrigger], 0u) << "added again behind, it is not visited again";
    }
}

// The trigger taken out quietly and added again at the end, armed: it is laid out as it
// joins.
void add_trigger_again(Window* window)
{
    scene().armed = false;
    RemoveGList(window, scene().gadgets[kTrigger], -1);
    scene().armed = true;
    AddGList(window, scene().gadgets[kTrigger], 1, -1);
}

// The window's refresh bracket over its whole client area, which draws every gadget. A
// window that its gadgets closed meanwhile leaves nothing to draw, and EndRefresh then
// touches nothing.
void refresh_whole_window(Window* window)
{
    window->win_DamageLeft = 0;
    window->win_DamageTop = 0;
    window->win_DamageRight = 140;
    window->win_DamageBottom = 60;
    RECT area{};
    BeginRefresh(window, &area);
    if (scene().window_closed) {
        EXPECT_EQ(area.right - area.left, 0) << "nothing left to draw";
    }
    EndRefresh(window, &area);
}

TEST_F(GadgetWalks, WalksThatSendEveryGadgetAMethodStepOffTheGadgetsTakenOut)
{
    struct Row {
        const char* what;
        uintptr_t method;
        void (*walk)(Window*);
    };
    const Row rows[] = {
        {"laid out", GM_LAYOUT, [](Window* window) { RelayoutGadgets(window); }},
        {"drawn by RefreshGList", GM_RENDER,
         [](Window* window) { RefreshGList(window, window->win_FirstGadget, UINT32_MAX); }},
        {"drawn in the refresh bracket", GM_RENDER, refresh_whole_window},
        {"asked for its erase exclusion", GM_ERASEEXCLUSION, refresh_whole_window},
        {"told of a system change", GM_SYSTEMCHANGE, [](Window*) { BroadcastGadgetChange(0); }},
        {"laid out as they are added", GM_LAYOUT, add_trigger_again},
    };
    for (const Row& row : rows) {
        std::vector<Takes> every(kEveryRemoval.begin(), kEveryRemoval.end());
        // A gadget added again is laid out as it joins.
        if (row.method != GM_LAYOUT)
            every.push_back(Takes::BackAtTheEnd);
        for (Takes takes : every) {
            SCOPED_TRACE(std::string(row.what) + ", taking out " + name_of(takes));
            Window* window = open(row.method, takes);
            ASSERT_NE(window, nullptr);
            row.walk(window);
            ASSERT_TRUE(scene().fired);
            EXPECT_EQ(left_in(window), expected_left(takes));
            expect_walk_went_on(takes, row.method);
        }
    }
}

// The pointer's update over the gadgets: the one under it is asked and drawn hovering,
// every other one told that the pointer is elsewhere.
TEST_F(GadgetWalks, ThePointersUpdateStepsOffTheGadgetsTakenOut)
{
    struct Row {
        const char* what;
        uintptr_t method;
        uintptr_t detail;
        size_t under; // the gadget under the pointer
    };
    const Row rows[] = {
        {"asked, under the pointer", GM_POINTERTEST, 0, kTrigger},
        {"drawn hovering", GM_RENDER, GREDRAW_HOVER, kTrigger},
        {"told the pointer is elsewhere", GM_POINTERTEST, 1, 3},
    };
    for (const Row& row : rows) {
        for (Takes takes : kEveryRemoval) {
            SCOPED_TRACE(std::string(row.what) + ", taking out " + name_of(takes));
            Window* window = open(row.method, takes, row.detail);
            ASSERT_NE(window, nullptr);
            window_test::move_mouse(window, centre_of(row.under), false);
            SendMessageW(window->win_Handle, WM_SETCURSOR,
                         reinterpret_cast<WPARAM>(window->win_Handle),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            ASSERT_TRUE(scene().fired);
            EXPECT_EQ(left_in(window), expected_left(takes));
            const std::array<size_t, kGadgets> told = heard_after_trigger(GM_POINTERTEST);
            for (size_t index = 0; index < kGadgets; ++index)
                EXPECT_LE(told[index], 1u) << "gadget " << index << " is told once";
            for (const Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
                 gadget = gadget->gg_NextGadget)
                EXPECT_EQ((gadget->gg_Flags & GFLG_HOVER) != 0, index_of(gadget) == row.under);
        }
    }
}

TEST_F(GadgetWalks, LeavingTheWindowStepsOffTheGadgetsTakenOut)
{
    for (Takes takes : kEveryRemoval) {
        for (const uintptr_t method : {GM_RENDER, GM_POINTERTEST}) {
            SCOPED_TRACE(std::string(method == GM_RENDER ? "drawn" : "told") + ", taking out " +
                         name_of(takes));
            Window* window = open(0, takes);
            ASSERT_NE(window, nullptr);
            OpenWindowGuard other(OpenWindow(WA_InnerWidth, 100, WA_InnerHeight, 60));
            const auto set_cursor = [](Window* over, POINT at) {
                window_test::move_mouse(over, at, false);
                SendMessageW(over->win_Handle, WM_SETCURSOR,
                             reinterpret_cast<WPARAM>(over->win_Handle),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            };
            set_cursor(window, centre_of(kTrigger));
            ASSERT_NE(scene().gadgets[kTrigger]->gg_Flags & GFLG_HOVER, 0u);
            scene().method = method;
            scene().detail = method == GM_RENDER ? GREDRAW_HOVER : 1;
            scene().heard.clear();
            set_cursor(other.get(), POINT{20, 20});
            ASSERT_TRUE(scene().fired);
            EXPECT_EQ(left_in(window), expected_left(takes));
            const std::array<size_t, kGadgets> told = heard_after_trigger(GM_POINTERTEST);
            EXPECT_EQ(told[3], 1u) << "by the walk, or as it is taken out";
            for (const Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
                 gadget = gadget->gg_NextGadget)
                EXPECT_EQ(gadget->gg_Flags & GFLG_HOVER, 0u);
        }
    }
}

// Input: the press's hit test and going active, the input while active, going inactive
// on a release, and going inactive as a press goes to another gadget.
TEST_F(GadgetWalks, InputToAGadgetThatTakesGadgetsOutEndsWithTheGadget)
{
    struct Row {
        const char* what;
        uintptr_t method;
    };
    const Row rows[] = {
        {"hit by a press", GM_HITTEST},
        {"going active", GM_GOACTIVE},
        {"handling a move", GM_HANDLEINPUT},
        {"going inactive on the release", GM_GOINACTIVE},
    };
    for (const Row& row : rows) {
        for (Takes takes : kEveryRemoval) {
            SCOPED_TRACE(std::string(row.what) + ", taking out " + name_of(takes));
            Window* window = open(row.method, takes);
            ASSERT_NE(window, nullptr);
            scene().handle_input =
                row.method == GM_GOINACTIVE ? GMR_NOREUSE | GMR_VERIFY : GMR_MEACTIVE;
            const POINT at = centre_of(kTrigger);
            window_test::press_left(window, at);
            if (IsWindowValid(window) != 0 && !scene().fired)
                window_test::move_mouse(window, POINT{at.x + 1, at.y}, true);
            if (IsWindowValid(window) != 0 && !scene().fired)
                window_test::release_left(window, at);
            ASSERT_TRUE(scene().fired);
            window_test::release_left(window, at);
            EXPECT_EQ(left_in(window), expected_left(takes));
            drain();
        }
    }
}

TEST_F(GadgetWalks, AGadgetGoingInactiveForAnotherTakesGadgetsOut)
{
    struct Row {
        const char* what;
        void (*drive)(Window* window);
    };
    const Row rows[] = {
        {"as a press goes to the next gadget",
         [](Window* window) {
             window_test::press_left(window, centre_of(kTrigger + 1));
             window_test::release_left(window, centre_of(kTrigger + 1));
         }},
        {"as the next gadget is activated",
         [](Window* window) { ActivateGadget(window, scene().gadgets[kTrigger + 1]); }},
        {"as the window loses the focus",
         [](Window* window) {
             window->win_Flags &= ~WFLG_ACTIVE;
             SendMessageW(window->win_Handle, WM_KILLFOCUS, 0, 0);
         }},
    };
    for (const Row& row : rows) {
        for (Takes takes : kEveryRemoval) {
            SCOPED_TRACE(std::string(row.what) + ", taking out " + name_of(takes));
            Window* window = open(GM_GOINACTIVE, takes);
            ASSERT_NE(window, nullptr);
            scene().armed = false;
            ASSERT_NE(ActivateGadget(window, scene().gadgets[kTrigger]), 0u);
            scene().armed = true;
            row.drive(window);
            ASSERT_TRUE(scene().fired);
            EXPECT_EQ(left_in(window), expected_left(takes));
            drain();
        }
    }
}

TEST_F(GadgetWalks, AGadgetTakenOutWhileActiveIsLetGoAndForgotten)
{
    Window* window = open(0, Takes::Itself);
    ASSERT_NE(window, nullptr);
    Gadget* gadget = scene().gadgets[kTrigger];
    ASSERT_NE(ActivateGadget(window, gadget), 0u);
    scene().heard.clear();
    EXPECT_EQ(RemoveGadget(window, gadget), 1);
    EXPECT_EQ(gadget->gg_Activation & GACT_ACTIVEGADGET, 0u) << "it is nobody's active gadget";
    ASSERT_FALSE(scene().heard.empty());
    EXPECT_EQ(scene().heard.front(), (std::pair<size_t, uintptr_t>{kTrigger, GM_GOINACTIVE}));
    // Added again, it is no longer taken for the active one: a press elsewhere sends it nothing.
    EXPECT_EQ(AddGadget(window, gadget, 1), 1);
    scene().heard.clear();
    window_test::press_left(window, POINT{130, 50});
    window_test::release_left(window, POINT{130, 50});
    for (const auto& [index, method] : scene().heard)
        EXPECT_NE(method, GM_GOINACTIVE) << "gadget " << index;
}

// Asked for help, or made active for its popup menu, a gadget may take gadgets out of the
// list, itself too; it gives no help then, and no menu.
TEST_F(GadgetWalks, AskingAGadgetForHelpOrForItsMenuStepsOffTheGadgetsTakenOut)
{
    struct Row {
        const char* what;
        uintptr_t method;
        void (*drive)(Window* window);
    };
    const Row rows[] = {
        {"asked for help", GM_HELPTEST,
         [](Window* window) {
             WindowVisibleState(window, WINDOW_SHOW);
             window_test::put_mouse(window, centre_of(kTrigger), false);
             SendMessageW(window->win_Handle, WM_SETCURSOR,
                          reinterpret_cast<WPARAM>(window->win_Handle),
                          MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
         }},
        {"going active for its popup menu", GM_GOACTIVE,
         [](Window* window) {
             window_test::put_mouse(window, centre_of(kTrigger), false);
             SendMessageW(window->win_Handle, WM_RBUTTONDOWN, MK_RBUTTON,
                          window_test::client_lparam(centre_of(kTrigger)));
             SendMessageW(window->win_Handle, WM_RBUTTONUP, 0,
                          window_test::client_lparam(centre_of(kTrigger)));
         }},
    };
    for (const Row& row : rows) {
        for (Takes takes : kEveryRemoval) {
            SCOPED_TRACE(std::string(row.what) + ", taking out " + name_of(takes));
            Window* window = open(row.method, takes, UINTPTR_MAX,
                                  IDCMP_GadgetPressed | IDCMP_GadgetReleased | IDCMP_HelpRequest);
            ASSERT_NE(window, nullptr);
            scene().help = 0; // the help walk goes on past the trigger
            row.drive(window);
            ASSERT_TRUE(scene().fired);
            EXPECT_EQ(left_in(window), expected_left(takes));
            for (const Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
                 gadget = gadget->gg_NextGadget) {
                if (index_of(gadget) != kTrigger) {
                    EXPECT_EQ(gadget->gg_Activation & GACT_ACTIVEGADGET, 0u);
                }
            }
            drain();
        }
    }
}

// Taken out of the list together, the gadgets hear one by one that they leave. One that
// takes another of them out again as it hears, and frees it, as an owner does, leaves the
// rest to hear it once each, and the freed one is not read after.
TEST_F(GadgetWalks, GadgetsTakenOutTogetherHearThatTheyLeaveThoughOneFreesAnother)
{
    struct Row {
        const char* what;
        uintptr_t method;
        uintptr_t detail;
    };
    const Row rows[] = {
        {"going inactive", GM_GOINACTIVE, UINTPTR_MAX},
        {"drawn without its hover", GM_RENDER, GREDRAW_HOVER},
        {"told the pointer is elsewhere", GM_POINTERTEST, 1},
    };
    // The next is out of the list already: its owner may take it out again naming another
    // window, or free it at once.
    std::vector<Takes> every(kEveryRemoval.begin(), kEveryRemoval.end());
    every.push_back(Takes::NextThroughAnother);
    every.push_back(Takes::NextFreed);
    for (const Row& row : rows) {
        for (Takes takes : every) {
            SCOPED_TRACE(std::string(row.what) + ", taking out " + name_of(takes));
            Window* window = open(row.method, takes, row.detail);
            ASSERT_NE(window, nullptr);
            scene().other = OpenWindow(WA_InnerWidth, 100, WA_InnerHeight, 60);
            scene().armed = false;
            ASSERT_NE(ActivateGadget(window, scene().gadgets[kTrigger]), 0u);
            scene().gadgets[kTrigger]->gg_Flags |= GFLG_HOVER;
            scene().armed = true;
            scene().heard.clear();
            EXPECT_EQ(RemoveGList(window, scene().gadgets[0], -1), 0);
            ASSERT_TRUE(scene().fired);
            EXPECT_EQ(window->win_FirstGadget, nullptr);
            std::array<size_t, kGadgets> told{};
            for (const auto& [index, method] : scene().heard) {
                if (method == GM_POINTERTEST && index < kGadgets)
                    ++told[index];
            }
            EXPECT_EQ(told[0], 1u);
            EXPECT_EQ(told[3], 1u) << "the last hears once, by the walk or as it is taken out";
            for (size_t index = 0; index < kGadgets; ++index)
                EXPECT_LE(told[index], 1u) << "gadget " << index;
            if (takes == Takes::NextThroughAnother) {
                EXPECT_EQ(told[kTrigger + 1], 1u) << "it hears as it is taken out again";
            } else if (takes == Takes::NextFreed) {
                EXPECT_EQ(told[kTrigger + 1], 0u) << "freed before its turn, it never hears";
            }
        }
    }
}

// A gadget that closes its window, whose owner frees the gadgets with it, as it goes
// inactive or is laid out: nothing reads or writes a gadget of the window after.
TEST_F(GadgetWalks, AGadgetThatClosesItsWindowWithTheGadgetsIsNotTouchedAfter)
{
    struct Row {
        const char* what;
        uintptr_t method;
        bool active; // the trigger is made the active gadget first
        void (*drive)(Window* window);
    };
    const Row rows[] = {
        {"going inactive as its input ends", GM_GOINACTIVE, false,
         [](Window* window) {
             scene().handle_input = GMR_NOREUSE | GMR_VERIFY;
             window_test::press_left(window, centre_of(kTrigger));
             window_test::release_left(window, centre_of(kTrigger));
         }},
        {"going inactive as the next gadget is activated", GM_GOINACTIVE, true,
         [](Window* window) { ActivateGadget(window, scene().gadgets[kTrigger + 1]); }},
        {"going inactive as a press goes to the next gadget", GM_GOINACTIVE, true,
         [](Window* window) { window_test::press_left(window, centre_of(kTrigger + 1)); }},
        {"going inactive as the window loses the focus", GM_GOINACTIVE, true,
         [](Window* window) {
             window->win_Flags &= ~WFLG_ACTIVE;
             SendMessageW(window->win_Handle, WM_KILLFOCUS, 0, 0);
         }},
        {"going inactive as it refuses to go active", GM_GOINACTIVE, false,
         [](Window* window) {
             scene().go_active = GMR_NOREUSE;
             EXPECT_EQ(ActivateGadget(window, scene().gadgets[kTrigger]), 0u);
         }},
        {"laid out as it is added", GM_LAYOUT, false, add_trigger_again},
        {"drawn by RefreshGList", GM_RENDER, false,
         [](Window* window) { RefreshGList(window, window->win_FirstGadget, UINT32_MAX); }},
        {"drawn in the refresh bracket", GM_RENDER, false, refresh_whole_window},
        {"asked for its erase exclusion in the refresh bracket", GM_ERASEEXCLUSION, false,
         refresh_whole_window},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Window* window = open(row.method, Takes::Window);
        ASSERT_NE(window, nullptr);
        if (row.active) {
            scene().armed = false;
            ASSERT_NE(ActivateGadget(window, scene().gadgets[kTrigger]), 0u);
            scene().armed = true;
        }
        scene().heard.clear();
        row.drive(window);
        ASSERT_TRUE(scene().fired);
        EXPECT_TRUE(scene().window_closed);
        EXPECT_EQ(IsWindowValid(window), 0);
        const auto& heard = scene().heard;
        EXPECT_EQ(heard.back(), (std::pair<size_t, uintptr_t>{kTrigger, row.method}))
            << "no gadget hears anything after";
    }
}

// Whether the window opened in the closed one's place took its address: with the
// sanitizer's quarantine off it must (the test would prove nothing otherwise); with it
// on, seldom.
void expect_address_reused()
{
    ASSERT_NE(scene().reopened, nullptr);
    if (quarantine_off()) {
        EXPECT_TRUE(scene().reused) << "the next window took the closed one's address";
    }
    ::testing::Test::RecordProperty("address_reused", scene().reused ? "yes" : "no");
}

// A call-back that closes its window and opens the next one (a dialog's button that opens
// the next dialog), whose record the allocator may place at the closed one's address. The
// closed window's gadgets go with it; nothing of them is touched after, and the new window
// is not taken for the old: it hears nothing of what the old one was doing.
TEST_F(GadgetWalks, AWindowClosedAndOpenedAgainInACallBackIsNotTakenForTheNext)
{
    struct Row {
        const char* what;
        uintptr_t method;
        uintptr_t detail;
        bool active; // the trigger is made the active gadget first
        void (*drive)(Window* window);
    };
    const Row rows[] = {
        {"hit by a press", GM_HITTEST, UINTPTR_MAX, false,
         [](Window* window) { window_test::press_left(window, centre_of(kTrigger)); }},
        {"going active on a press", GM_GOACTIVE, UINTPTR_MAX, false,
         [](Window* window) { window_test::press_left(window, centre_of(kTrigger)); }},
        {"handling a move while active", GM_HANDLEINPUT, UINTPTR_MAX, false,
         [](Window* window) {
             window_test::press_left(window, centre_of(kTrigger));
             window_test::move_mouse(window, centre_of(kTrigger + 1), true);
         }},
        {"going inactive as its input ends", GM_GOINACTIVE, UINTPTR_MAX, false,
         [](Window* window) {
             scene().handle_input = GMR_NOREUSE | GMR_VERIFY;
             window_test::press_left(window, centre_of(kTrigger));
             window_test::release_left(window, centre_of(kTrigger));
         }},
        {"going inactive as a press goes to the next gadget", GM_GOINACTIVE, UINTPTR_MAX, true,
         [](Window* window) { window_test::press_left(window, centre_of(kTrigger + 1)); }},
        {"going inactive as the window loses the focus", GM_GOINACTIVE, UINTPTR_MAX, true,
         [](Window* window) {
             window->win_Flags &= ~WFLG_ACTIVE;
             SendMessageW(window->win_Handle, WM_KILLFOCUS, 0, 0);
         }},
        {"asked by the pointer's update", GM_POINTERTEST, 0, false,
         [](Window* window) {
             window_test::move_mouse(window, centre_of(kTrigger), false);
             SendMessageW(window->win_Handle, WM_SETCURSOR,
                          reinterpret_cast<WPARAM>(window->win_Handle),
                          MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
         }},
        {"drawn hovering", GM_RENDER, GREDRAW_HOVER, false,
         [](Window* window) {
             window_test::move_mouse(window, centre_of(kTrigger), false);
             SendMessageW(window->win_Handle, WM_SETCURSOR,
                          reinterpret_cast<WPARAM>(window->win_Handle),
                          MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
         }},
        {"asked for help", GM_HELPTEST, UINTPTR_MAX, false,
         [](Window* window) {
             WindowVisibleState(window, WINDOW_SHOW);
             window_test::put_mouse(window, centre_of(kTrigger), false);
             SendMessageW(window->win_Handle, WM_SETCURSOR,
                          reinterpret_cast<WPARAM>(window->win_Handle),
                          MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
         }},
        {"laid out as the window is sized", GM_LAYOUT, UINTPTR_MAX, false,
         [](Window* window) { SendMessageW(window->win_Handle, WM_SIZE, 0, MAKELPARAM(150, 70)); }},
        {"laid out as the gadgets are added", GM_LAYOUT, UINTPTR_MAX, false, add_trigger_again},
        {"going active through ActivateGadget", GM_GOACTIVE, UINTPTR_MAX, false,
         [](Window* window) { ActivateGadget(window, scene().gadgets[kTrigger]); }},
        {"going inactive as ActivateGadget activates the next", GM_GOINACTIVE, UINTPTR_MAX, true,
         [](Window* window) { ActivateGadget(window, scene().gadgets[kTrigger + 1]); }},
        {"going active for its popup menu", GM_GOACTIVE, UINTPTR_MAX, false,
         [](Window* window) {
             window_test::put_mouse(window, centre_of(kTrigger), false);
             SendMessageW(window->win_Handle, WM_RBUTTONDOWN, MK_RBUTTON,
                          window_test::client_lparam(centre_of(kTrigger)));
         }},
        {"drawn by RefreshGList", GM_RENDER, UINTPTR_MAX, false,
         [](Window* window) { RefreshGList(window, window->win_FirstGadget, UINT32_MAX); }},
        {"drawn in the refresh bracket", GM_RENDER, UINTPTR_MAX, false, refresh_whole_window},
        {"asked for its erase exclusion", GM_ERASEEXCLUSION, UINTPTR_MAX, false,
         refresh_whole_window},
        {"told of a system change", GM_SYSTEMCHANGE, UINTPTR_MAX, false,
         [](Window*) { BroadcastGadgetChange(0); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Window* window = open(row.method, Takes::Reopens, row.detail,
                              IDCMP_GadgetPressed | IDCMP_GadgetReleased | IDCMP_HelpRequest |
                                  IDCMP_MouseButton);
        ASSERT_NE(window, nullptr);
        if (row.active) {
            scene().armed = false;
            ASSERT_NE(ActivateGadget(window, scene().gadgets[kTrigger]), 0u);
            scene().armed = true;
        }
        scene().heard.clear();
        row.drive(window);
        platform::test::SetKeyState(VK_LBUTTON, false);
        ASSERT_TRUE(scene().fired);
        expect_address_reused();
        Window* next = scene().reopened;
        EXPECT_NE(IsWindowValid(next), 0);
        EXPECT_EQ(next->win_FirstGadget, &next_gadgets()[0]);
        EXPECT_EQ(scene().reopened_heard, 0u) << "the next window hears nothing of the first";
        EXPECT_TRUE(window_test::gadget_calls().empty()) << "nor do its gadgets";
        for (const Gadget& gadget : next_gadgets())
            EXPECT_EQ(gadget.gg_Activation & GACT_ACTIVEGADGET, 0u);
        EXPECT_TRUE(window_test::pending_of(next).empty());
        EXPECT_EQ(scene().heard.back(), (std::pair<size_t, uintptr_t>{kTrigger, row.method}))
            << "no gadget hears anything after";
        drain();
    }
}

// An open whose gadget, laid out for the first time, closes the window and opens the next
// answers no window at all, and leaves the next one alone.
TEST_F(GadgetWalks, AnOpenWhoseGadgetClosesTheWindowAndOpensTheNextFailsAlone)
{
    free_gadgets();
    scene() = Scene{};
    make_gadgets();
    scene().method = GM_LAYOUT;
    scene().takes = Takes::Reopens;
    scene().armed = true;
    (void)IoErr(); // cleared
    Window* window =
        OpenWindow(WA_Gadgets, scene().gadgets[0], WA_InnerWidth, 140, WA_InnerHeight, 60);
    ASSERT_TRUE(scene().fired);
    expect_address_reused();
    EXPECT_EQ(window, nullptr) << "not the next window in place of the one asked for";
    EXPECT_EQ(IoErr(), IoErrCancelled);
    EXPECT_NE(IsWindowValid(scene().reopened), 0);
    EXPECT_EQ(scene().reopened->win_FirstGadget, &next_gadgets()[0]);
    EXPECT_TRUE(window_test::gadget_calls().empty()) << "the next window's gadgets hear nothing";
    EXPECT_EQ(scene().heard.back(), (std::pair<size_t, uintptr_t>{kTrigger, GM_LAYOUT}));
}

// A key that the window's filter answers by closing the window and opening the next one
// goes nowhere: not to the next window, nor to gadgets of the closed one.
uintptr_t close_and_reopen_on_key(Window* window, IDCMPMsg* message)
{
    if (message->im_Class != IDCMP_KeyCode && message->im_Class != IDCMP_Character)
        return 0;
    close_and_reopen(window);
    return 0; // let the key through, as a filter that only looks does
}

TEST_F(GadgetWalks, AKeyWhoseFilterClosesTheWindowAndOpensTheNextGoesNowhere)
{
    for (const UINT key_message : {WM_KEYDOWN, WM_CHAR}) {
        SCOPED_TRACE(key_message == WM_KEYDOWN ? "key down" : "character");
        free_gadgets();
        scene() = Scene{};
        make_gadgets();
        m_window = OpenWindow(WA_Gadgets, scene().gadgets[0], WA_InnerWidth, 140, WA_InnerHeight,
                              60, WA_IDCMP, IDCMP_GadgetReleased | IDCMP_KeyCode | IDCMP_Character,
                              WA_FilterFunc, close_and_reopen_on_key);
        ASSERT_NE(m_window, nullptr);
        ASSERT_NE(ActivateGadget(m_window, scene().gadgets[kTrigger]), 0u);
        scene().heard.clear();
        SendMessageW(m_window->win_Handle, key_message, 'A', 0);
        ASSERT_TRUE(scene().window_closed);
        expect_address_reused();
        EXPECT_EQ(scene().reopened_heard, 0u) << "the key does not reach the next window";
        EXPECT_TRUE(window_test::pending_of(scene().reopened).empty());
        EXPECT_TRUE(window_test::gadget_calls().empty()) << "nor its gadgets";
        EXPECT_TRUE(scene().heard.empty()) << "nor the closed window's active gadget";
        drain();
    }
}

// Two gadgets that take themselves out and go back one place further down each time they
// are drawn: one RefreshGList of the four gadgets still ends, having drawn no more gadgets
// than the four it was given (the moves are bounded only so that the test ends without
// the bound too).
TEST_F(GadgetWalks, GadgetsThatKeepMovingAheadOfTheWalkDoNotKeepItGoing)
{
    struct Row {
        const char* what;
        void (*walk)(Window*);
    };
    const Row rows[] = {
        {"RefreshGList of the four",
         [](Window* window) { RefreshGList(window, window->win_FirstGadget, kGadgets); }},
        {"RefreshGadgets", [](Window* window) { RefreshGadgets(window, window->win_FirstGadget); }},
        {"the refresh bracket", refresh_whole_window},
    };
    constexpr int kMoves = 10000;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Window* window = open(GM_RENDER, Takes::MovesDown);
        ASSERT_NE(window, nullptr);
        scene().moves_left = kMoves;
        row.walk(window);
        ASSERT_TRUE(scene().fired);
        size_t drawn = 0;
        for (const auto& [index, method] : scene().heard) {
            if (method == GM_RENDER)
                ++drawn;
        }
        EXPECT_LE(drawn, kGadgets) << "the walk drew " << drawn << " gadgets";
        EXPECT_GT(scene().moves_left, kMoves - static_cast<int>(kGadgets));
        EXPECT_EQ(left_in(window).size(), kGadgets) << "all four stay in the list";
    }
}

// A gadget object whose notification (its hook here; a message function or a target alike)
// closes its window and disposes of the gadget, as an owner does with a dialog's gadgets:
// neither the class nor the window's input touches the gadget or the window after.
struct Disposing {
    Window* window = nullptr;
    Object* gadget = nullptr;
    uintptr_t flags = 0; // the notification that does it: final (0) or interim
    bool done = false;
};

Disposing& disposing()
{
    static Disposing current;
    return current;
}

void close_and_dispose_now()
{
    Disposing& current = disposing();
    current.done = true;
    CloseWindow_(current.window);
    DisposeObject(current.gadget);
}

// The gadget's hook, hearing its notifications.
uintptr_t close_and_dispose(Hook* /*hook*/, void* /*object*/, void* message)
{
    if (!disposing().done && static_cast<const UpdateMsg*>(message)->um_Flags == disposing().flags)
        close_and_dispose_now();
    return 0;
}

// A popup's open and close hooks: the one that does it, and one that lets the popup open.
uintptr_t close_and_dispose_opening(Hook* /*hook*/, void* /*object*/, void* /*message*/)
{
    if (!disposing().done)
        close_and_dispose_now();
    return 1;
}

uintptr_t close_and_dispose_closing(Hook* /*hook*/, void* /*object*/, void* /*message*/)
{
    if (!disposing().done)
        close_and_dispose_now();
    return 0;
}

uintptr_t let_open(Hook* /*hook*/, void* /*object*/, void* /*message*/)
{
    return 1;
}

// The mouse's steps, each only while the window is still there.
void press_while_open(Window* window, POINT at)
{
    if (!disposing().done)
        window_test::press_left(window, at);
}

void move_while_open(Window* window, POINT at)
{
    if (!disposing().done)
        window_test::move_mouse(window, at, true);
}

void release_while_open(Window* window, POINT at)
{
    if (!disposing().done)
        window_test::release_left(window, at);
}

TEST_F(GadgetWalks, AGadgetObjectWhoseNotificationClosesItsWindowAndDisposesOfItIsLeftAlone)
{
    static Hook hook{};
    hook.h_Entry = close_and_dispose;
    static Hook opening{};
    opening.h_Entry = close_and_dispose_opening;
    static Hook closing{};
    closing.h_Entry = close_and_dispose_closing;
    static Hook opens{};
    opens.h_Entry = let_open;
    struct Row {
        const char* what;
        const char* class_name;
        uintptr_t flags;
        void (*drive)(Window* window, Object* gadget);
        Hook* open_hook = nullptr; // a popup's
        Hook* close_hook = nullptr;
    };
    const Row rows[] = {
        {"a button released on it", "buttongclass", 0,
         [](Window* window, Object*) {
             press_while_open(window, POINT{20, 20});
             release_while_open(window, POINT{20, 20});
         }},
        {"a knob dragged", "propgclass", UPDATE_INTERIM,
         [](Window* window, Object*) {
             press_while_open(window, POINT{20, 13});
             move_while_open(window, POINT{20, 30});
             release_while_open(window, POINT{20, 30});
         }},
        {"a knob released", "propgclass", 0,
         [](Window* window, Object*) {
             press_while_open(window, POINT{20, 13});
             release_while_open(window, POINT{20, 13});
         }},
        {"a field typed into", "strgclass", UPDATE_INTERIM,
         [](Window* window, Object* gadget) {
             ASSERT_NE(ActivateGadget(window, reinterpret_cast<Gadget*>(gadget)), 0u);
             SendMessageW(window->win_Handle, WM_CHAR, 'c', 0);
         }},
        {"a field left for a press elsewhere", "strgclass", 0,
         [](Window* window, Object* gadget) {
             ASSERT_NE(ActivateGadget(window, reinterpret_cast<Gadget*>(gadget)), 0u);
             press_while_open(window, POINT{120, 50});
             release_while_open(window, POINT{120, 50});
         }},
        {"a popup opening", "popupgclass", 0,
         [](Window* window, Object*) {
             press_while_open(window, POINT{20, 20});
             release_while_open(window, POINT{20, 20});
         },
         &opening},
        {"a popup closing", "popupgclass", 0,
         [](Window* window, Object*) {
             for (int click = 0; click < 2; ++click) {
                 press_while_open(window, POINT{20, 20});
                 release_while_open(window, POINT{20, 20});
             }
         },
         &opens, &closing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        disposing() = Disposing{};
        disposing().flags = row.flags;
        Object* gadget = NewObject(nullptr, row.class_name, GA_Left, 10, GA_Top, 10, GA_Width, 20,
                                   GA_Height, 40, GA_RelVerify, 1, GA_Hook, &hook, PGA_Total, 10,
                                   PGA_Visible, 2, STRINGA_TextVal, "ab", POPUPA_OpenHook,
                                   row.open_hook, POPUPA_CloseHook, row.close_hook, TagEnd);
        ASSERT_NE(gadget, nullptr);
        Window* window =
            OpenWindow(WA_Gadgets, gadget, WA_InnerWidth, 140, WA_InnerHeight, 60, WA_IDCMP,
                       IDCMP_GadgetPressed | IDCMP_GadgetReleased | IDCMP_MouseButton);
        ASSERT_NE(window, nullptr);
        disposing().window = window;
        disposing().gadget = gadget;
        row.drive(window, gadget);
        platform::test::SetKeyState(VK_LBUTTON, false);
        EXPECT_TRUE(disposing().done);
        if (!disposing().done) {
            RemoveGList(window, reinterpret_cast<Gadget*>(gadget), 1);
            CloseWindow_(window);
            DisposeObject(gadget);
        }
        drain();
    }
}

}

}

// Walks over a window's gadget list while a gadget's own code takes gadgets out of it:
// itself, the next one, an earlier one or all of them, freed at once as their owner may.
// Under the sanitizers a read of a freed gadget fails the test; the plain checks say that
// the walk visited the gadgets left, each once, and ended.

#include "osmark/gadget_input.h"
#include "osmark/gui_services.h"
#include "osmark/messages.h"
#include "osmark/windows.h"
#include "platform/user_input.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <array>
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
    Window        // closes the window, and its owner frees the gadgets with it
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

// Takes the gadgets out of the window's list and frees them, as their owner may.
void take_out(Window* window, size_t from, int32_t count)
{
    Scene& current = scene();
    RemoveGList(window, current.gadgets[from], count);
    const size_t end = count < 0 ? kGadgets : from + static_cast<size_t>(count);
    for (size_t index = from; index < end; ++index) {
        delete current.gadgets[index];
        current.gadgets[index] = nullptr;
    }
}

uintptr_t walking_dispatch(Class* /*cl*/, Object* object, Msg* message)
{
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
            for (Gadget*& each : current.gadgets) {
                delete each;
                each = nullptr;
            }
            break;
        }
    }
    return answer;
}

Class* walking_class()
{
    static Class* made = [] {
        Class* cl = MakeClass("walkinggadget", "rootclass", nullptr, 0);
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
        for (size_t index = 0; index < kGadgets; ++index) {
            auto* gadget = new Gadget(
                window_test::custom_gadget(static_cast<int32_t>(10 + 30 * index), 10, 20, 20));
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
        m_window = OpenWindow(WA_Gadgets, current.gadgets[0], WA_InnerWidth, 140, WA_InnerHeight,
                              60, WA_IDCMP, idcmp);
        current.method = method;
        current.takes = takes;
        current.detail = detail;
        current.armed = true;
        current.heard.clear();
        return m_window;
    }

    void free_gadgets()
    {
        if (!scene().window_closed)
            CloseWindow_(m_window);
        m_window = nullptr;
        for (Gadget*& gadget : scene().gadgets) {
            delete gadget;
            gadget = nullptr;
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

// The window's refresh bracket over its whole client area, which draws every gadget.
void refresh_whole_window(Window* window)
{
    window->win_DamageLeft = 0;
    window->win_DamageTop = 0;
    window->win_DamageRight = 140;
    window->win_DamageBottom = 60;
    RECT area{};
    BeginRefresh(window, &area);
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
    for (const Row& row : rows) {
        for (Takes takes : kEveryRemoval) {
            SCOPED_TRACE(std::string(row.what) + ", taking out " + name_of(takes));
            Window* window = open(row.method, takes, row.detail);
            ASSERT_NE(window, nullptr);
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

}

}

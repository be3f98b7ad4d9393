// Walks over a window's gadget list while a gadget's own code takes gadgets out of it:
// itself, the next one, an earlier one or all of them, freed at once as their owner may;
// or adds gadgets to it; or closes the window, also opening the next one in its place.
// Under the sanitizers a read of a freed gadget or window fails the test; the plain checks
// say that the walk visited the gadgets left, each once, and ended, and that a window
// opened in a closed one's place is not taken for it. This program also runs with the
// sanitizer's quarantine off (the test osmark_windows_reuse_test), so that the next window
// takes the closed one's address, as the allocator of a release build hands it out.

#include "osmark/composite_gadgets.h"
#include "osmark/cycle_gadgets.h"
#include "osmark/drag_gadgets.h"
#include "osmark/errors.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gui_services.h"
#include "osmark/images.h"
#include "osmark/list_gadgets.h"
#include "osmark/messages.h"
#include "osmark/notify_classes.h"
#include "osmark/popup_gadgets.h"
#include "osmark/prop_gadgets.h"
#include "osmark/string_gadgets.h"
#include "osmark/testing.h"
#include "osmark/tree_gadgets.h"
#include "osmark/windows.h"
#include "platform/user_input.h"
#include "test_support/allocation_failure.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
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
    MovesDown,          // it and the next take themselves out and go back one place further down,
                        // each time they are drawn
    AddsInside,         // adds a new gadget within what the walk has still to go, before the last
    AddsBehind,         // adds a new gadget behind the last
    AddsAhead,          // adds a new gadget at the head, behind the walk
    NextPutBack,        // takes the next out and puts it back in its place, not freed
    NextReplaced,       // takes the next out, frees it and adds a new one at the end
    PlainFreed,         // frees a plain record of the window's, out of the list already
    NextBackBehind,     // takes the next out and puts it back at the end, behind the last
    NextBackAtTheHead,  // takes the next out and puts it back at the head, in front of the
                        // walk's place
    EarlierBackAhead,   // takes the first out and puts it back at the end, ahead of the walk
    MovesNextToTheEnd   // each gadget, each time it is drawn (or told), takes the next one out
                        // and puts it back at the end
};

constexpr size_t kGadgets = 4;
constexpr size_t kTrigger = 1;      // the second gadget takes gadgets out
constexpr size_t kAdded = kGadgets; // the index of the gadget that the trigger adds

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
    int moves_left = 0;         // Takes::MovesDown and MovesNextToTheEnd: the moves the
                                // gadgets may still make
    Gadget* added = nullptr;    // the gadget that the trigger added
    bool added_reused = false;  // Takes::NextReplaced: it took the freed one's address, as
                                // the allocator hands it out again with the quarantine off
    // The plain records among the gadgets (boolean gadgets, which the test fills and frees);
    // the others are gadget objects.
    std::array<std::unique_ptr<Gadget>, kGadgets> plain;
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
    return gadget != nullptr && gadget == scene().added ? kAdded : kAdded + 1;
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
    if (scene().plain[index] != nullptr)
        scene().plain[index].reset();
    else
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

Gadget* new_walking_gadget(int32_t left, int32_t top);

// The gadget that the trigger adds, below the row, where the refresh bracket's area takes
// it in too.
Gadget* add_gadget()
{
    scene().added = new_walking_gadget(10, 35);
    return scene().added;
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
    // Each time one is drawn, the next goes to the end.
    if (current.armed && current.takes == Takes::MovesNextToTheEnd && context != nullptr &&
        message->MethodID == current.method && index < kGadgets && current.moves_left > 0 &&
        gadget->gg_NextGadget != nullptr) {
        --current.moves_left;
        current.fired = true;
        Window* window = context->gc_Window;
        Gadget* moving = gadget->gg_NextGadget;
        RemoveGadget(window, moving);
        AddGadget(window, moving, UINT16_MAX);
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
        case Takes::MovesNextToTheEnd:
            break;
        case Takes::AddsInside:
            AddGList(window, add_gadget(), kTrigger + 2, 1);
            break;
        case Takes::AddsBehind:
            AddGList(window, add_gadget(), UINT16_MAX, 1);
            break;
        case Takes::AddsAhead:
            AddGList(window, add_gadget(), 0, 1);
            break;
        case Takes::NextPutBack:
            RemoveGadget(window, current.gadgets[kTrigger + 1]);
            AddGadget(window, current.gadgets[kTrigger + 1], kTrigger + 1);
            break;
        case Takes::NextReplaced: {
            const auto freed = reinterpret_cast<uintptr_t>(current.gadgets[kTrigger + 1]);
            take_out(window, kTrigger + 1, 1);
            current.added_reused = reinterpret_cast<uintptr_t>(add_gadget()) == freed;
            AddGList(window, current.added, UINT16_MAX, 1);
            break;
        }
        case Takes::PlainFreed:
            for (size_t each = 0; each < kGadgets; ++each) {
                if (current.plain[each] != nullptr)
                    free_gadget(each);
            }
            break;
        case Takes::NextBackBehind:
            RemoveGadget(window, current.gadgets[kTrigger + 1]);
            AddGadget(window, current.gadgets[kTrigger + 1], UINT16_MAX);
            break;
        case Takes::NextBackAtTheHead:
            RemoveGadget(window, current.gadgets[kTrigger + 1]);
            AddGadget(window, current.gadgets[kTrigger + 1], 0);
            break;
        case Takes::EarlierBackAhead:
            RemoveGadget(window, current.gadgets[0]);
            AddGadget(window, current.gadgets[0], UINT16_MAX);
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

// A walking gadget of 20 by 20 at the point, in the tab cycle and giving help.
Gadget* new_walking_gadget(int32_t left, int32_t top)
{
    auto* gadget = reinterpret_cast<Gadget*>(NewObjectA(walking_class(), nullptr, nullptr));
    if (gadget == nullptr)
        return nullptr;
    *gadget = window_test::custom_gadget(left, top, 20, 20);
    gadget->gg_Class = walking_class();
    gadget->gg_Flags |= GFLG_GADGETHELP | GFLG_TABCYCLE;
    gadget->gg_BoundsLeft = gadget->gg_LeftEdge;
    gadget->gg_BoundsTop = gadget->gg_TopEdge;
    gadget->gg_BoundsWidth = gadget->gg_Width;
    gadget->gg_BoundsHeight = gadget->gg_Height;
    return gadget;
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
    case Takes::AddsInside:
        return "nothing, adding a gadget before the last";
    case Takes::AddsBehind:
        return "nothing, adding a gadget behind the last";
    case Takes::AddsAhead:
        return "nothing, adding a gadget at the head";
    case Takes::NextPutBack:
        return "the next, putting it back in its place";
    case Takes::NextReplaced:
        return "the next, freeing it and adding a new one at the end";
    case Takes::PlainFreed:
        return "no gadget, freeing a plain record";
    case Takes::NextBackBehind:
        return "the next, putting it back at the end";
    case Takes::NextBackAtTheHead:
        return "the next, putting it back at the head";
    case Takes::EarlierBackAhead:
        return "the first, putting it back at the end";
    case Takes::MovesNextToTheEnd:
        return "the next, putting it back at the end, at each gadget";
    }
    return "";
}

// Whether the trigger takes the next gadget out and puts it back.
bool puts_the_next_back(Takes takes)
{
    return takes == Takes::NextPutBack || takes == Takes::NextBackBehind ||
           takes == Takes::NextBackAtTheHead;
}

constexpr std::array<Takes, 4> kEveryRemoval{Takes::Itself, Takes::Next, Takes::Earlier,
                                             Takes::All};
// Gadgets added while the walk runs, and one of those it has still to visit taken out and
// put back (in its place, at the end, or at the head in front of the walk's place), or
// replaced; or one it visited put back ahead of it.
constexpr std::array<Takes, 8> kEveryAddition{
    Takes::AddsInside,   Takes::AddsBehind,     Takes::AddsAhead,         Takes::NextPutBack,
    Takes::NextReplaced, Takes::NextBackBehind, Takes::NextBackAtTheHead, Takes::EarlierBackAhead};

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

    enum class Armed {
        AfterOpening,
        BeforeOpening // the window's first layout is the walk
    };

    // A window of four walking gadgets; the trigger is armed for the method and removal.
    Window* open(uintptr_t method, Takes takes, uintptr_t detail = UINTPTR_MAX,
                 uint32_t idcmp = IDCMP_GadgetPressed | IDCMP_GadgetReleased,
                 Armed armed = Armed::AfterOpening)
    {
        free_gadgets();
        Scene& current = scene();
        current = Scene{};
        make_gadgets();
        current.method = method;
        current.takes = takes;
        current.detail = detail;
        current.armed = armed == Armed::BeforeOpening;
        m_window = OpenWindow(WA_Gadgets, current.gadgets[0], WA_InnerWidth, 140, WA_InnerHeight,
                              60, WA_IDCMP, idcmp);
        if (armed == Armed::AfterOpening)
            current.heard.clear();
        current.armed = true;
        return m_window;
    }

    // Four walking gadgets in a chain, in a row at y 10, 20 wide, 30 apart.
    static void make_gadgets()
    {
        Scene& current = scene();
        for (size_t index = 0; index < kGadgets; ++index) {
            Gadget* gadget = new_walking_gadget(static_cast<int32_t>(10 + 30 * index), 10);
            ASSERT_NE(gadget, nullptr);
            current.gadgets[index] = gadget;
            if (index > 0)
                current.gadgets[index - 1]->gg_NextGadget = gadget;
        }
    }

    // The gadget at the index becomes a plain boolean record in the same place, filled and
    // freed by the test; nothing hears of the change.
    static void make_plain(Window* window, size_t index)
    {
        Scene& current = scene();
        const bool armed = current.armed;
        current.armed = false;
        Gadget* object = current.gadgets[index];
        ASSERT_EQ(RemoveGList(window, object, 1), static_cast<int32_t>(index));
        auto record = std::make_unique<Gadget>();
        record->gg_LeftEdge = object->gg_LeftEdge;
        record->gg_TopEdge = object->gg_TopEdge;
        record->gg_Width = object->gg_Width;
        record->gg_Height = object->gg_Height;
        record->gg_GadgetType = GTYP_BOOLGADGET;
        record->gg_Activation = GACT_RELVERIFY;
        free_gadget(index);
        current.gadgets[index] = record.get();
        current.plain[index] = std::move(record);
        ASSERT_EQ(AddGList(window, current.gadgets[index], static_cast<uint32_t>(index), 1),
                  static_cast<int32_t>(index));
        current.heard.clear();
        current.armed = armed;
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
        DisposeObject(reinterpret_cast<Object*>(current.added));
        current.added = nullptr;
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
        case Takes::AddsInside:
            return {0, 1, 2, kAdded, 3};
        case Takes::AddsBehind:
            return {0, 1, 2, 3, kAdded};
        case Takes::AddsAhead:
            return {kAdded, 0, 1, 2, 3};
        case Takes::NextPutBack:
            return {0, 1, 2, 3};
        case Takes::NextReplaced:
            return {0, 1, 3, kAdded};
        case Takes::NextBackBehind:
            return {0, 1, 3, 2};
        case Takes::NextBackAtTheHead:
            return {2, 0, 1, 3};
        case Takes::EarlierBackAhead:
            return {1, 2, 3, 0};
        case Takes::Window:
        case Takes::Reopens:
        case Takes::NextThroughAnother:
        case Takes::NextFreed:
        case Takes::MovesDown:
        case Takes::MovesNextToTheEnd:
        case Takes::PlainFreed:
            break;
        }
        return {};
    }

    Window* m_window = nullptr;
};

// How often each gadget, and the one the trigger added, heard the method after the
// trigger fired, the trigger's own call left out; removed gadgets hear only what
// RemoveGList tells them.
std::array<size_t, kGadgets + 1> heard_after_trigger(uintptr_t method)
{
    std::array<size_t, kGadgets + 1> counts{};
    bool after = false;
    for (const auto& [index, sent] : scene().heard) {
        if (!after && index == kTrigger && sent == scene().method) {
            after = true;
            continue;
        }
        if (after && sent == method && index <= kAdded)
            ++counts[index];
    }
    return counts;
}

// Where a walk's stretch lies in the list of four.
struct Stretch {
    bool from_head = true;      // it begins at the head (else at the trigger)
    size_t last = kGadgets - 1; // the index of its last gadget, the list's last or the next
};

// A walk that sends every gadget of its stretch the method: the gadgets after the trigger
// that stay in the stretch hear it once, wherever they are put back (in front of the walk's
// place too, where the walk meets them as it goes over the stretch once more); those
// removed, put back out of the stretch (in front of its start, behind its last) or visited
// already never again; and those added meanwhile not at all, but for the layout that
// AddGList gives them, unless one took a freed one's address in the stretch: it is then
// visited in its place.
void expect_walk_went_on(Takes takes, uintptr_t method, Stretch stretch = {})
{
    const std::array<size_t, kGadgets + 1> counts = heard_after_trigger(method);
    const size_t as_added = method == GM_LAYOUT ? 1 : 0;
    const bool to_the_end = stretch.last == kGadgets - 1;
    EXPECT_EQ(counts[3], takes == Takes::All || !to_the_end ? 0u : 1u)
        << "the last gadget is reached once";
    switch (takes) {
    case Takes::Next:
    case Takes::All:
    case Takes::NextReplaced:
        EXPECT_EQ(counts[2], 0u);
        break;
    case Takes::NextPutBack:
        EXPECT_EQ(counts[2], 1 + as_added) << "put back in its place, it is still in the stretch";
        break;
    case Takes::NextBackBehind:
        EXPECT_EQ(counts[2], (to_the_end ? 1 : 0) + as_added)
            << "put back at the end, it is in the stretch unless the stretch ended at it";
        break;
    case Takes::NextBackAtTheHead:
        EXPECT_EQ(counts[2], (stretch.from_head ? 1 : 0) + as_added)
            << "put back at the head, it is in the stretch when the stretch begins there";
        break;
    default:
        EXPECT_EQ(counts[2], 1u);
        break;
    }
    EXPECT_EQ(counts[0], takes == Takes::EarlierBackAhead ? as_added : 0u)
        << "an earlier gadget is not visited again";
    if (takes == Takes::BackAtTheEnd) {
        EXPECT_EQ(counts[kTrigger], 0u) << "added again behind, it is not visited again";
    }
    const size_t in_a_freed_ones_place = scene().added_reused && to_the_end ? 1 : 0;
    EXPECT_EQ(counts[kAdded], scene().added != nullptr ? as_added + in_a_freed_ones_place : 0u)
        << "a gadget added is not visited, unless it took the address of one freed";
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
        void (*walk)(Window*); // none: the window's first layout as it opens
        Armed armed = Armed::AfterOpening;
        Stretch stretch = {};
    };
    const Row rows[] = {
        {"laid out", GM_LAYOUT, [](Window* window) { RelayoutGadgets(window); }},
        {"drawn by RefreshGList", GM_RENDER,
         [](Window* window) { RefreshGList(window, window->win_FirstGadget, UINT32_MAX); }},
        {"drawn in the refresh bracket", GM_RENDER, refresh_whole_window},
        {"asked for its erase exclusion", GM_ERASEEXCLUSION, refresh_whole_window},
        {"told of a system change", GM_SYSTEMCHANGE, [](Window*) { BroadcastGadgetChange(0); }},
        {"laid out as they are added", GM_LAYOUT, add_trigger_again, Armed::AfterOpening,
         Stretch{false, kGadgets - 1}},
        {"laid out as the window opens", GM_LAYOUT, nullptr, Armed::BeforeOpening},
        {"drawn by RefreshGList of the first three", GM_RENDER,
         [](Window* window) { RefreshGList(window, window->win_FirstGadget, 3); },
         Armed::AfterOpening, Stretch{true, kTrigger + 1}},
        {"drawn by RefreshGList from the trigger on", GM_RENDER,
         [](Window* window) { RefreshGList(window, scene().gadgets[kTrigger], UINT32_MAX); },
         Armed::AfterOpening, Stretch{false, kGadgets - 1}},
    };
    for (const Row& row : rows) {
        std::vector<Takes> every(kEveryRemoval.begin(), kEveryRemoval.end());
        // A gadget added again is laid out as it joins.
        if (row.method != GM_LAYOUT)
            every.push_back(Takes::BackAtTheEnd);
        every.insert(every.end(), kEveryAddition.begin(), kEveryAddition.end());
        for (Takes takes : every) {
            SCOPED_TRACE(std::string(row.what) + ", taking out " + name_of(takes));
            Window* window = open(row.method, takes, UINTPTR_MAX,
                                  IDCMP_GadgetPressed | IDCMP_GadgetReleased, row.armed);
            ASSERT_NE(window, nullptr);
            if (row.walk != nullptr)
                row.walk(window);
            ASSERT_TRUE(scene().fired);
            EXPECT_EQ(left_in(window), expected_left(takes));
            expect_walk_went_on(takes, row.method, row.stretch);
            if (takes == Takes::NextReplaced) {
                // It proves something only where it took the freed one's address.
                if (quarantine_off()) {
                    EXPECT_TRUE(scene().added_reused);
                }
                RecordProperty("added_reused", scene().added_reused ? "yes" : "no");
            }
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
        // The gadget under the pointer is asked and drawn before the others are told: only
        // the last row adds gadgets while the walk telling them is under way.
        const bool during_walk = row.under != kTrigger;
        std::vector<Takes> every(kEveryRemoval.begin(), kEveryRemoval.end());
        if (during_walk)
            every.insert(every.end(), kEveryAddition.begin(), kEveryAddition.end());
        for (Takes takes : every) {
            SCOPED_TRACE(std::string(row.what) + ", taking out " + name_of(takes));
            Window* window = open(row.method, takes, row.detail);
            ASSERT_NE(window, nullptr);
            window_test::move_mouse(window, centre_of(row.under), false);
            SendMessageW(window->win_Handle, WM_SETCURSOR,
                         reinterpret_cast<WPARAM>(window->win_Handle),
                         MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            ASSERT_TRUE(scene().fired);
            EXPECT_EQ(left_in(window), expected_left(takes));
            const std::array<size_t, kGadgets + 1> told = heard_after_trigger(GM_POINTERTEST);
            // Taken out, the next is told so; put back, the walk still tells it.
            const size_t next_told = puts_the_next_back(takes) ? 2 : 1;
            for (size_t index = 0; index < kGadgets; ++index)
                EXPECT_LE(told[index], index == 2 ? next_told : 1u)
                    << "gadget " << index << " is told once";
            if (scene().added != nullptr) {
                EXPECT_EQ(told[kAdded], scene().added_reused ? 1u : 0u)
                    << "added as the others are told, it is not told, unless it took the "
                       "address of one freed";
            }
            if (during_walk && takes != Takes::All) {
                EXPECT_EQ(told[2], next_told) << "by the walk, or as it is taken out";
            }
            for (const Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
                 gadget = gadget->gg_NextGadget)
                EXPECT_EQ((gadget->gg_Flags & GFLG_HOVER) != 0, index_of(gadget) == row.under);
        }
    }
}

TEST_F(GadgetWalks, LeavingTheWindowStepsOffTheGadgetsTakenOut)
{
    std::vector<Takes> every(kEveryRemoval.begin(), kEveryRemoval.end());
    every.insert(every.end(), kEveryAddition.begin(), kEveryAddition.end());
    for (Takes takes : every) {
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
            const std::array<size_t, kGadgets + 1> told = heard_after_trigger(GM_POINTERTEST);
            EXPECT_EQ(told[3], 1u) << "by the walk, or as it is taken out";
            if (scene().added != nullptr) {
                EXPECT_EQ(told[kAdded], scene().added_reused ? 1u : 0u)
                    << "added as the others are told, it is not told, unless it took the "
                       "address of one freed";
            }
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
// rest to hear it once each, and the freed one is not read after. A plain record of the
// run (a boolean gadget) may be freed by its owner at any time once it is out of the list:
// it is not read after either, wherever it stands in the run. Runs of more gadgets too,
// whose list of those to hear takes a block of its own, and runs whose further gadgets
// find no memory for it: they leave without hearing.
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
    enum class Memory {
        Enough,
        Short // for the list of the gadgets that are to hear
    };
    struct Case {
        Takes takes;
        size_t plain = kGadgets; // the gadget that is a plain record, kGadgets for none
        size_t more = 0;         // recording gadgets behind the four, in the run too
        Memory memory = Memory::Enough;
    };
    std::vector<Case> cases;
    for (const Takes takes : kEveryRemoval)
        cases.push_back({takes});
    // The next is out of the list already: its owner may take it out again naming another
    // window, or free it at once.
    cases.push_back({Takes::NextThroughAnother});
    cases.push_back({Takes::NextFreed});
    // A plain record after the trigger, next to it or last, or before it.
    for (const size_t plain : {kTrigger + 1, size_t{3}, size_t{0}})
        cases.push_back({Takes::PlainFreed, plain});
    // Eight gadget objects to hear are held on the stack; a ninth takes them to a block.
    for (const size_t more : {size_t{4}, size_t{5}, size_t{12}}) {
        cases.push_back({Takes::All, kGadgets, more});
        cases.push_back({Takes::NextThroughAnother, kGadgets, more});
        cases.push_back({Takes::NextFreed, kGadgets, more});
        cases.push_back({Takes::PlainFreed, kTrigger + 1, more});
    }
    cases.push_back({Takes::NextFreed, kGadgets, 5, Memory::Short});
    cases.push_back({Takes::NextThroughAnother, kGadgets, 5, Memory::Short});
    for (const Row& row : rows) {
        for (const Case& each : cases) {
            SCOPED_TRACE(std::string(row.what) + ", taking out " + name_of(each.takes) +
                         (each.plain < kGadgets ? " " + std::to_string(each.plain) : "") + ", " +
                         std::to_string(each.more) + " more" +
                         (each.memory == Memory::Short ? ", short of memory" : ""));
            Window* window = open(row.method, each.takes, row.detail);
            ASSERT_NE(window, nullptr);
            if (each.plain < kGadgets)
                make_plain(window, each.plain);
            std::vector<Gadget> more(each.more);
            for (size_t index = 0; index < more.size(); ++index) {
                more[index] =
                    window_test::custom_gadget(static_cast<int32_t>(10 + 10 * index), 40, 8, 8);
                more[index].gg_Flags |= GFLG_HOVER;
                if (index > 0)
                    more[index - 1].gg_NextGadget = &more[index];
            }
            if (!more.empty()) {
                ASSERT_EQ(AddGList(window, more.data(), UINT16_MAX, -1),
                          static_cast<int32_t>(kGadgets));
            }
            scene().other = OpenWindow(WA_InnerWidth, 100, WA_InnerHeight, 60);
            scene().armed = false;
            ASSERT_NE(ActivateGadget(window, scene().gadgets[kTrigger]), 0u);
            for (Gadget* gadget : scene().gadgets)
                gadget->gg_Flags |= GFLG_HOVER;
            scene().armed = true;
            scene().heard.clear();
            // What the gadgets hear is recorded without allocating while memory is short.
            scene().heard.reserve(64);
            window_test::gadget_calls().clear();
            window_test::gadget_calls().reserve(64);
            {
                const test_support::NewJoinsCountdown joined;
                if (each.memory == Memory::Short)
                    osmark_testing_fail_allocations(0, UINT32_MAX);
                EXPECT_EQ(RemoveGList(window, scene().gadgets[0], -1), 0);
                osmark_testing_fail_allocations(0, 0);
            }
            ASSERT_TRUE(scene().fired);
            EXPECT_EQ(window->win_FirstGadget, nullptr);
            std::array<size_t, kGadgets> told{};
            for (const auto& [index, method] : scene().heard) {
                if (method == GM_POINTERTEST && index < kGadgets)
                    ++told[index];
            }
            for (size_t index = 0; index < kGadgets; ++index) {
                SCOPED_TRACE(index);
                if (index == each.plain) {
                    EXPECT_EQ(told[index], 0u) << "a plain record hears nothing";
                } else if (index == 0 || index == 3) {
                    EXPECT_EQ(told[index], 1u) << "by the walk, or as it is taken out";
                } else {
                    EXPECT_LE(told[index], 1u);
                }
                // What the run does to every record, it does before any gadget hears.
                if (const Gadget* gadget = scene().gadgets[index]; gadget != nullptr) {
                    EXPECT_EQ(gadget->gg_Activation & GACT_ACTIVEGADGET, 0u);
                    EXPECT_EQ(gadget->gg_Flags & GFLG_HOVER, 0u);
                }
            }
            if (each.takes == Takes::NextThroughAnother) {
                EXPECT_EQ(told[kTrigger + 1], 1u) << "it hears as it is taken out again";
            } else if (each.takes == Takes::NextFreed) {
                EXPECT_EQ(told[kTrigger + 1], 0u) << "freed before its turn, it never hears";
            }
            // Those beyond the eighth object to hear find no memory to be listed in.
            const size_t objects = kGadgets - (each.plain < kGadgets ? 1 : 0);
            for (size_t index = 0; index < more.size(); ++index) {
                SCOPED_TRACE("more " + std::to_string(index));
                size_t more_told = 0;
                for (const window_test::GadgetCall& call : window_test::gadget_calls()) {
                    if (call.gadget == &more[index] && call.method == GM_POINTERTEST)
                        ++more_told;
                }
                const bool listed = each.memory == Memory::Enough || objects + index < 8;
                EXPECT_EQ(more_told, listed ? 1u : 0u);
                EXPECT_EQ(more[index].gg_Flags & GFLG_HOVER, 0u);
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
// are drawn (or told), or gadgets that each put the next one back at the end as they are
// drawn: one RefreshGList of the four gadgets still ends, having drawn each of the four it
// was given once, wherever it went (the moves are bounded only so that the test ends
// without the bound too); also when there is no memory to keep the gadgets it has still to
// draw aside, though it may then draw one twice and another not.
TEST_F(GadgetWalks, GadgetsThatKeepMovingAheadOfTheWalkDoNotKeepItGoing)
{
    struct Row {
        const char* what;
        uintptr_t method;
        void (*walk)(Window*);
        bool short_of_memory = false;
    };
    const Row rows[] = {
        {"RefreshGList of the four", GM_RENDER,
         [](Window* window) { RefreshGList(window, window->win_FirstGadget, kGadgets); }},
        {"RefreshGadgets", GM_RENDER,
         [](Window* window) { RefreshGadgets(window, window->win_FirstGadget); }},
        {"the refresh bracket", GM_RENDER, refresh_whole_window},
        {"told of a system change", GM_SYSTEMCHANGE, [](Window*) { BroadcastGadgetChange(0); }},
        {"RefreshGList of the four, short of memory", GM_RENDER,
         [](Window* window) {
             const test_support::NewJoinsCountdown joined;
             osmark_testing_fail_allocations(0, UINT32_MAX);
             RefreshGList(window, window->win_FirstGadget, kGadgets);
             osmark_testing_fail_allocations(0, 0);
         },
         true},
    };
    constexpr int kMoves = 10000;
    for (const Row& row : rows) {
        for (const Takes takes : {Takes::MovesDown, Takes::MovesNextToTheEnd}) {
            SCOPED_TRACE(std::string(row.what) + ", taking out " + name_of(takes));
            Window* window = open(row.method, takes);
            ASSERT_NE(window, nullptr);
            scene().moves_left = kMoves;
            // What the gadgets hear is recorded without allocating while memory is short.
            scene().heard.reserve(4 * kGadgets + 4 * static_cast<size_t>(kMoves));
            row.walk(window);
            ASSERT_TRUE(scene().fired);
            std::array<size_t, kGadgets + 1> drawn{};
            size_t all_drawn = 0;
            for (const auto& [index, method] : scene().heard) {
                if (method == row.method) {
                    ++drawn[index];
                    ++all_drawn;
                }
            }
            EXPECT_LE(all_drawn, kGadgets) << "the walk reached " << all_drawn << " gadgets";
            if (!row.short_of_memory) {
                for (size_t index = 0; index < kGadgets; ++index)
                    EXPECT_EQ(drawn[index], 1u) << "gadget " << index << " is drawn once";
            }
            EXPECT_GE(scene().moves_left, kMoves - static_cast<int>(kGadgets));
            EXPECT_EQ(left_in(window).size(), kGadgets) << "all four stay in the list";
        }
    }
}

// A gadget object whose notification (its hook, the window's message function, or a
// target that it updates) closes its window, and, as an owner does with a dialog's gadgets,
// disposes of the gadget; or only closes the window, and the gadget lives on. The same for
// what a gadget draws: an image object of the caller's, a render hook or the window's
// backfill hook that closes the window as it is drawn. Neither the class nor the window's
// input touches the gadget or the window after, and nothing more is drawn into the window.
struct Disposing {
    Window* window = nullptr;
    Object* gadget = nullptr;
    uintptr_t flags = 0;      // the notification that does it: final (0) or interim
    bool dispose = true;      // else the window is closed and the gadget kept
    bool keep_window = false; // the gadget is taken out of the window and disposed of only
    bool armed = false;       // set once the row's gadget and window are made
    int skip = 0;             // calls that pass before the one that does it
    bool done = false;
    std::vector<Object*> more; // further objects of the row, freed at its end
    size_t contexts_read = 0;  // what the reading hook found of the window it was told
};

Disposing& disposing()
{
    static Disposing current;
    return current;
}

void close_and_dispose_now()
{
    Disposing& current = disposing();
    if (!current.armed || current.done)
        return;
    if (current.skip > 0) {
        --current.skip;
        return;
    }
    current.done = true;
    if (current.keep_window)
        RemoveGList(current.window, reinterpret_cast<Gadget*>(current.gadget), 1);
    else
        CloseWindow_(current.window);
    if (current.dispose)
        DisposeObject(current.gadget);
}

// The gadget's hook, hearing its notifications.
uintptr_t close_and_dispose(Hook* /*hook*/, void* /*object*/, void* message)
{
    if (static_cast<const UpdateMsg*>(message)->um_Flags == disposing().flags)
        close_and_dispose_now();
    return 0;
}

// The window's message function, hearing the gadget's notifications (target -1).
uintptr_t close_and_dispose_on_notice(Window* /*window*/, IDCMPMsg* message)
{
    if (message->im_Class == IDCMP_AttrNotify)
        close_and_dispose_now();
    return 0;
}

// Draws into the window of the context told, as a caller's hook or target may: once the
// window is closed, no context may be told.
void read_told_window(const UpdateMsg* message)
{
    const GadgetContext* context = message->um_Context;
    if (disposing().done && context != nullptr && context->gc_Window != nullptr) {
        const volatile uint32_t flags = context->gc_Window->win_Flags;
        (void)flags;
        ++disposing().contexts_read;
    }
}

uintptr_t read_told_window(Hook* /*hook*/, void* /*object*/, void* message)
{
    read_told_window(static_cast<const UpdateMsg*>(message));
    return 0;
}

// A target of the caller's that does the same with the updates it hears.
uintptr_t reading_target_dispatch(Class* cl, Object* object, Msg* message)
{
    if (message->MethodID == OM_UPDATE || message->MethodID == OM_NOTIFY)
        read_told_window(reinterpret_cast<const UpdateMsg*>(message));
    return DoSuperMethodA(cl, object, message);
}

Object* reading_target()
{
    static Class* made = [] {
        Class* cl = MakeClass(nullptr, "rootclass", nullptr, 0);
        if (cl != nullptr)
            cl->cl_Dispatcher = reading_target_dispatch;
        return cl;
    }();
    Object* target = NewObject(made, nullptr, TagEnd);
    disposing().more.push_back(target);
    return target;
}

// A popup's open and close hooks: the one that does it, and one that lets the popup open.
uintptr_t close_and_dispose_opening(Hook* /*hook*/, void* /*object*/, void* /*message*/)
{
    close_and_dispose_now();
    return 1;
}

uintptr_t close_and_dispose_closing(Hook* /*hook*/, void* /*object*/, void* /*message*/)
{
    close_and_dispose_now();
    return 0;
}

uintptr_t let_open(Hook* /*hook*/, void* /*object*/, void* /*message*/)
{
    return 1;
}

// What is drawn for the gadget: an image object, the list's render hook and the window's
// backfill hook that do it as they are drawn.
uintptr_t closing_image_dispatch(Class* cl, Object* object, Msg* message)
{
    if (message->MethodID == IM_DRAW || message->MethodID == IM_DRAWFRAME) {
        close_and_dispose_now();
    }
    return DoSuperMethodA(cl, object, message);
}

Object* closing_image()
{
    static Class* made = [] {
        Class* cl = MakeClass(nullptr, "imageclass", nullptr, 0);
        if (cl != nullptr)
            cl->cl_Dispatcher = closing_image_dispatch;
        return cl;
    }();
    Object* image = NewObject(made, nullptr, IA_Width, 10, IA_Height, 10, TagEnd);
    disposing().more.push_back(image);
    return image;
}

void close_and_dispose_drawing(Object* /*list*/, ListRenderInfo* /*info*/, ListCell* /*cells*/,
                               uintptr_t /*user_data*/)
{
    close_and_dispose_now();
}

uintptr_t close_and_dispose_erasing(Hook* /*hook*/, void* /*port*/, void* /*box*/)
{
    close_and_dispose_now();
    return 0;
}

// The caller's functions of the classes: a string field's edit hook, a drag outline, the
// list's select hook and the tree's expand hook that do it.
uintptr_t close_and_dispose_editing(Hook* /*hook*/, void* /*work*/, void* /*command*/)
{
    close_and_dispose_now();
    return 0;
}

void close_and_dispose_outlining(RastPort* /*rp*/, const RectangleBox* /*old_box*/,
                                 const RectangleBox* /*new_box*/, const RectangleBox* /*limits*/)
{
    close_and_dispose_now();
}

int32_t close_and_dispose_selecting(Object* /*list*/, int32_t /*entry*/, int32_t /*column*/,
                                    IDCMPMsg* /*input*/, uintptr_t /*user_data*/)
{
    close_and_dispose_now();
    return 1;
}

int32_t close_and_dispose_expanding(Object* /*tree*/, int32_t /*action*/, TreeGadgetNode* /*node*/,
                                    uintptr_t /*user_data*/)
{
    close_and_dispose_now();
    return 1;
}

// A target of the caller's that does it as it hears an update.
uintptr_t disposing_target_dispatch(Class* cl, Object* object, Msg* message)
{
    if (message->MethodID == OM_UPDATE)
        close_and_dispose_now();
    return DoSuperMethodA(cl, object, message);
}

Object* disposing_target()
{
    static Class* made = [] {
        Class* cl = MakeClass(nullptr, "rootclass", nullptr, 0);
        if (cl != nullptr)
            cl->cl_Dispatcher = disposing_target_dispatch;
        return cl;
    }();
    Object* target = NewObject(made, nullptr, TagEnd);
    disposing().more.push_back(target);
    return target;
}

// The context of a method sent to the gadget, of the shown window.
GadgetContext context_of(Window* window)
{
    WindowVisibleState(window, WINDOW_SHOW);
    GadgetContext context{};
    context.gc_Window = window;
    context.gc_RPort = window->win_RPort;
    context.gc_Width = window->win_Width;
    context.gc_Height = window->win_Height;
    return context;
}

// A tree of one node with two children, collapsed, and the caller's render or expand hook.
Object* tree_of_three(uintptr_t hook_tag, uintptr_t hook)
{
    Object* tree = NewObject(nullptr, "treegclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                             GA_Height, 60, hook_tag, hook, TagEnd);
    if (tree == nullptr)
        return nullptr;
    tmInsert parent{
        TM_INSERT,        nullptr, nullptr, TREEPOS_LAST, reinterpret_cast<uintptr_t>("a"),
        TREENODE_CHILDREN};
    auto* node =
        reinterpret_cast<TreeGadgetNode*>(DoMethodA(tree, reinterpret_cast<Msg*>(&parent)));
    for (const char* text : {"b", "c"}) {
        tmInsert child{TM_INSERT, nullptr, node, TREEPOS_LAST, reinterpret_cast<uintptr_t>(text),
                       0};
        DoMethodA(tree, reinterpret_cast<Msg*>(&child));
    }
    return tree;
}

void expand_first(Window* window, Object* tree)
{
    GadgetContext context = context_of(window);
    tmExpand expand{TM_EXPAND, &context, nullptr, 0, TREEACT_EXPAND, nullptr};
    DoMethodA(tree, reinterpret_cast<Msg*>(&expand));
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

void redraw(Window* window, Object* gadget)
{
    RefreshGList(window, reinterpret_cast<Gadget*>(gadget), 1);
}

// A set with the window's context, as SetGadgetAttrs gives one: the window is shown.
template <typename... Words>
void set_in_window(Window* window, Object* gadget, Words... words)
{
    WindowVisibleState(window, WINDOW_SHOW);
    SetAttrs(gadget, window, words..., TagEnd);
}

const char* const kLabels[] = {"one",   "two",  "three", "four",   "five",   "six",  "seven",
                               "eight", "nine", "ten",   "eleven", "twelve", nullptr};

// A group of a drag gadget, which tells of its place as the group moves it.
Object* group_of_a_drag_gadget(Hook* hook)
{
    Object* group = NewObject(nullptr, "groupgclass", GA_Left, 10, GA_Top, 10, TagEnd);
    Object* member = NewObject(nullptr, "draggclass", GA_Left, 0, GA_Top, 0, GA_Width, 20,
                               GA_Height, 20, GA_Hook, hook, TagEnd);
    if (group == nullptr || member == nullptr) {
        DisposeObject(group);
        DisposeObject(member);
        return nullptr;
    }
    DoMethod(group, OM_ADDMEMBER, member);
    return group;
}

// A group whose first member's frame (an image object) closes the window as it is drawn;
// the second member would draw after it.
Object* group_of_a_closing_button(Hook* /*hook*/)
{
    Object* group = NewObject(nullptr, "groupgclass", GA_Left, 10, GA_Top, 10, TagEnd);
    Object* first = NewObject(nullptr, "frbuttonclass", GA_Left, 0, GA_Top, 0, GA_Width, 20,
                              GA_Height, 20, GA_Image, closing_image(), GA_Text, "a", TagEnd);
    Object* second = NewObject(nullptr, "frbuttonclass", GA_Left, 30, GA_Top, 0, GA_Width, 20,
                               GA_Height, 20, GA_Text, "b", TagEnd);
    if (group == nullptr || first == nullptr || second == nullptr) {
        DisposeObject(group);
        DisposeObject(first);
        DisposeObject(second);
        return nullptr;
    }
    DoMethod(group, OM_ADDMEMBER, first);
    DoMethod(group, OM_ADDMEMBER, second);
    return group;
}

// A check box and a labelled button whose frame (an image object) closes the window as it
// is drawn; each is pressed first and then released.
Object* closing_check_box(Hook* /*hook*/)
{
    return NewObject(nullptr, "checkgclass", GA_Left, 10, GA_Top, 10, GA_Image, closing_image(),
                     GA_Text, "ab", GA_RelVerify, 1, TagEnd);
}

Object* closing_labelled_button(Hook* /*hook*/)
{
    return NewObject(nullptr, "labelbuttongclass", GA_Left, 10, GA_Top, 10, GA_Image,
                     closing_image(), IA_Data, "ab", GA_RelVerify, 1, TagEnd);
}

void release_labelled_button(Window* window, Object* /*gadget*/)
{
    const int skip = disposing().skip;
    disposing().armed = false;
    window_test::press_left(window, POINT{15, 15});
    disposing().armed = true;
    disposing().skip = skip;
    window_test::release_left(window, POINT{15, 15});
}

// A knob whose target is a knob outside the window, which closes the window as it hears
// its new top (the hook that does it is that knob's); the first knob's own hook then draws
// into the window it is told of.
Object* knob_updating_a_closing_knob(Hook* hook)
{
    static Hook reader{};
    reader.h_Entry = read_told_window;
    Object* target =
        NewObject(nullptr, "propgclass", GA_Hook, hook, PGA_Total, 10, PGA_Visible, 2, TagEnd);
    if (target == nullptr)
        return nullptr;
    disposing().more.push_back(target);
    return NewObject(nullptr, "propgclass", GA_Left, 10, GA_Top, 10, GA_Width, 20, GA_Height, 40,
                     GA_Hook, &reader, ICNA_Target, target, PGA_Total, 10, PGA_Visible, 2, TagEnd);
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
    static Hook erasing{};
    erasing.h_Entry = close_and_dispose_erasing;
    const TagItem cycle_labels[] = {{CYCLEGA_Labels, reinterpret_cast<uintptr_t>(kLabels)},
                                    {TagEnd, 0}};
    const TagItem list_labels[] = {{LISTGA_Labels, reinterpret_cast<uintptr_t>(kLabels)},
                                   {TagEnd, 0}};
    const TagItem choices[] = {{MXA_Labels, reinterpret_cast<uintptr_t>(kLabels)}, {TagEnd, 0}};
    const TagItem knob_target[] = {{ICNA_Target, static_cast<uintptr_t>(-1)}, {TagEnd, 0}};
    const TagItem slider_target[] = {
        {ICNA_Target, static_cast<uintptr_t>(-1)}, {SLIDERA_Max, 10}, {TagEnd, 0}};
    enum class Does {
        CloseAndDispose,
        Close // the window only
    };
    struct Row {
        const char* what;
        const char* class_name;
        uintptr_t flags;
        void (*drive)(Window* window, Object* gadget);
        Does does = Does::CloseAndDispose;
        const TagItem* more = nullptr; // the class's own creation tags
        int32_t width = 20;            // the gadget's box at (10, 10)
        int32_t height = 40;
        bool by_message = false;               // the window's message function does it
        Object* (*make)(Hook* hook) = nullptr; // makes the gadget when given
        Hook* open_hook = nullptr;             // a popup's
        Hook* close_hook = nullptr;
        Hook* backfill = nullptr; // the window's
    };
    const auto set_top = [](Window* window, Object* gadget) {
        set_in_window(window, gadget, PGA_Top, 5);
    };
    const auto set_choice = [](Window* window, Object* gadget) {
        set_in_window(window, gadget, CYCLEGA_Active, 2);
    };
    const auto set_text = [](Window* window, Object* gadget) {
        set_in_window(window, gadget, STRINGA_TextVal, "xyz");
    };
    const auto set_left = [](Window* window, Object* gadget) {
        set_in_window(window, gadget, GA_Left, 30);
    };
    const auto set_level = [](Window* window, Object* gadget) {
        set_in_window(window, gadget, SLIDERA_Level, 3);
    };
    const auto set_rows_top = [](Window* window, Object* gadget) {
        set_in_window(window, gadget, LISTGA_Top, 3);
    };
    const auto disable = [](Window* window, Object* gadget) {
        set_in_window(window, gadget, GA_Disabled, 1);
    };
    const auto set_mx = [](Window* window, Object* gadget) {
        set_in_window(window, gadget, MXA_Active, 2);
    };
    static Hook editing{};
    editing.h_Entry = close_and_dispose_editing;
    static Hook reader{};
    reader.h_Entry = read_told_window;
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
         Does::CloseAndDispose, nullptr, 20, 40, false, nullptr, &opening},
        {"a popup closing", "popupgclass", 0,
         [](Window* window, Object*) {
             for (int click = 0; click < 2; ++click) {
                 press_while_open(window, POINT{20, 20});
                 release_while_open(window, POINT{20, 20});
             }
         },
         Does::CloseAndDispose, nullptr, 20, 40, false, nullptr, &opens, &closing},
        // Sets with the window's context that tell of the value as they apply it.
        {"a knob's top set", "propgclass", 0, set_top},
        {"a knob's top set, the window closed", "propgclass", 0, set_top, Does::Close},
        {"a knob stepped, the window closed", "propgclass", 0,
         [](Window* window, Object* gadget) { set_in_window(window, gadget, GA_Increment, 1); },
         Does::Close},
        {"a cycle's label set", "cyclegclass", 0, set_choice, Does::CloseAndDispose, cycle_labels,
         100, 20},
        {"a cycle's label set, the window closed", "cyclegclass", 0, set_choice, Does::Close,
         cycle_labels, 100, 20},
        {"a cycle's label set while its list is dropped down", "cyclegclass", 0,
         [](Window* window, Object* gadget) {
             disposing().armed = false;
             window_test::press_left(window, POINT{100, 20});
             disposing().armed = true;
             set_in_window(window, gadget, CYCLEGA_Active, 2);
         },
         Does::CloseAndDispose, cycle_labels, 100, 20},
        {"a field's text set", "strgclass", 0, set_text},
        {"a field's text set, the window closed", "strgclass", 0, set_text, Does::Close},
        {"a drag gadget moved by a set", "draggclass", 0, set_left},
        {"a drag gadget moved by a set, the window closed", "draggclass", 0, set_left, Does::Close},
        {"a slider's level set", "slidergclass", 0, set_level, Does::CloseAndDispose, slider_target,
         80, 20, true},
        {"a slider's level and width set, the window closed", "slidergclass", 0,
         [](Window* window, Object* gadget) {
             set_in_window(window, gadget, SLIDERA_Level, 3, GA_Width, 90);
         },
         Does::Close, slider_target, 80, 20, true},
        {"a scroller's top set", "scrollgclass", 0, set_top, Does::CloseAndDispose, knob_target, 20,
         40, true},
        {"a scroller's top set, the window closed", "scrollgclass", 0, set_top, Does::Close,
         knob_target, 20, 40, true},
        {"a list scrolled by a set", "listgclass", 0, set_rows_top, Does::CloseAndDispose,
         list_labels, 100, 60},
        {"a list scrolled by a set, the window closed, whose model tells a target after", nullptr,
         0, set_rows_top, Does::Close, nullptr, 20, 40, false,
         [](Hook* closing_hook) -> Object* {
             return NewObject(nullptr, "listgclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 60, LISTGA_Labels, kLabels, GA_Hook, closing_hook,
                              ICNA_Target, reading_target(), TagEnd);
         }},
        {"a list disabled", "listgclass", 0, disable, Does::CloseAndDispose, list_labels, 100, 60},
        {"a list disabled, the window closed", "listgclass", 0, disable, Does::Close, list_labels,
         100, 60},
        {"a tree disabled", "treegclass", 0, disable, Does::CloseAndDispose, nullptr, 100, 60},
        {"a tree disabled, the window closed", "treegclass", 0, disable, Does::Close, nullptr, 100,
         60},
        {"a choice set", "mxgclass", 0, set_mx, Does::CloseAndDispose, choices, 100, 60},
        {"a choice set, the window closed", "mxgclass", 0, set_mx, Does::Close, choices, 100, 60},
        {"a group moved, whose member tells of its place", nullptr, 0, set_left,
         Does::CloseAndDispose, nullptr, 20, 40, false, group_of_a_drag_gadget},
        {"a group moved, whose member tells of its place, the window closed", nullptr, 0, set_left,
         Does::Close, nullptr, 20, 40, false, group_of_a_drag_gadget},
        {"a knob whose target closes the window as it hears the new top", nullptr, 0, set_top,
         Does::Close, nullptr, 20, 40, false, knob_updating_a_closing_knob},
        // Drawing that calls the caller's code.
        {"a list whose frame closes the window as it is drawn", "listgclass", 0, redraw,
         Does::CloseAndDispose, list_labels, 100, 60, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "listgclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 60, GA_Image, closing_image(), LISTGA_Labels, kLabels,
                              TagEnd);
         }},
        {"a list whose frame closes the window as it is drawn, the window closed", "listgclass", 0,
         redraw, Does::Close, list_labels, 100, 60, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "listgclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 60, GA_Image, closing_image(), LISTGA_Labels, kLabels,
                              TagEnd);
         }},
        {"a list whose render hook closes the window", "listgclass", 0, redraw,
         Does::CloseAndDispose, nullptr, 100, 60, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "listgclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 60, LISTGA_Labels, kLabels, LISTGA_RenderHook,
                              close_and_dispose_drawing, TagEnd);
         }},
        {"a list whose render hook closes the window, the window closed", "listgclass", 0, redraw,
         Does::Close, nullptr, 100, 60, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "listgclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 60, LISTGA_Labels, kLabels, LISTGA_RenderHook,
                              close_and_dispose_drawing, TagEnd);
         }},
        {"a list whose window's backfill hook closes the window", "listgclass", 0, redraw,
         Does::Close, nullptr, 100, 60, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "listgclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 60, LISTGA_Labels, kLabels, LISTGA_HorizScroller, 1,
                              TagEnd);
         },
         nullptr, nullptr, &erasing},
        {"a field whose frame closes the window as it is drawn", "strgclass", 0, redraw,
         Does::Close, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "strgclass", GA_Left, 10, GA_Top, 10, GA_Width, 60,
                              GA_Height, 20, GA_Image, closing_image(), STRINGA_TextVal, "ab",
                              TagEnd);
         }},
        {"a framed button whose frame closes the window as it is drawn", "frbuttonclass", 0, redraw,
         Does::Close, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "frbuttonclass", GA_Left, 10, GA_Top, 10, GA_Width, 60,
                              GA_Height, 20, GA_Image, closing_image(), GA_Text, "ab", TagEnd);
         }},
        {"a cycle whose glyph closes the window as it is drawn", "cyclegclass", 0, redraw,
         Does::Close, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "cyclegclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 20, CYCLEGA_Labels, kLabels, CYCLEGA_GlyphImage,
                              closing_image(), TagEnd);
         }},
        {"a check box whose frame closes the window as it is drawn", "checkgclass", 0, redraw,
         Does::Close, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "checkgclass", GA_Left, 10, GA_Top, 10, GA_Image,
                              closing_image(), GA_Text, "ab", TagEnd);
         }},
        {"a group whose first member closes the window as it is drawn", nullptr, 0, redraw,
         Does::Close, nullptr, 20, 40, false, group_of_a_closing_button},
        {"a check box released whose frame disposes of it as it follows the press", nullptr, 0,
         release_labelled_button, Does::CloseAndDispose, nullptr, 20, 40, false, closing_check_box},
        {"a labelled button released whose frame closes the window as it follows the press",
         nullptr, 0, release_labelled_button, Does::Close, nullptr, 20, 40, false,
         closing_labelled_button},
        {"a labelled button going inactive whose frame disposes of it as it follows", nullptr, 0,
         [](Window* window, Object* gadget) {
             disposing().skip = 2; // the frame drawn twice as the release comes
             release_labelled_button(window, gadget);
         },
         Does::CloseAndDispose, nullptr, 20, 40, false, closing_labelled_button},
        {"a cycle whose frame closes the window as it is drawn", "cyclegclass", 0, redraw,
         Does::Close, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "cyclegclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 20, CYCLEGA_Labels, kLabels, GA_Image, closing_image(),
                              TagEnd);
         }},
        {"a cycle's label picked from its drop-down by keys", "cyclegclass", 0,
         [](Window* window, Object*) {
             disposing().armed = false;
             window_test::press_left(window, POINT{100, 20});
             SendMessageW(window->win_Handle, WM_KEYDOWN, VK_DOWN, 0);
             disposing().armed = true;
             SendMessageW(window->win_Handle, WM_KEYDOWN, VK_RETURN, 0);
         },
         Does::CloseAndDispose, cycle_labels, 100, 20},
        {"a button whose image disposes of it as it is pressed", nullptr, 0,
         [](Window* window, Object*) { press_while_open(window, POINT{15, 15}); },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "buttongclass", GA_Left, 10, GA_Top, 10, GA_Width, 20,
                              GA_Height, 20, GA_Image, closing_image(), TagEnd);
         }},
        {"a field whose edit hook disposes of it as it is typed into", nullptr, 0,
         [](Window* window, Object* gadget) {
             disposing().keep_window = true;
             disposing().armed = false;
             ASSERT_NE(ActivateGadget(window, reinterpret_cast<Gadget*>(gadget)), 0u);
             disposing().armed = true;
             SendMessageW(window->win_Handle, WM_CHAR, 'c', 0);
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "strgclass", GA_Left, 10, GA_Top, 10, GA_Width, 60,
                              GA_Height, 20, STRINGA_TextVal, "ab", STRINGA_EditHook, &editing,
                              TagEnd);
         }},
        {"a field left whose frame closes the window as it is drawn, its hook told after",
         nullptr, 0,
         [](Window* window, Object* gadget) {
             disposing().armed = false;
             ASSERT_NE(ActivateGadget(window, reinterpret_cast<Gadget*>(gadget)), 0u);
             disposing().armed = true;
             press_while_open(window, POINT{120, 70});
         },
         Does::Close, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "strgclass", GA_Left, 10, GA_Top, 10, GA_Width, 60,
                              GA_Height, 20, STRINGA_TextVal, "ab", GA_Image, closing_image(),
                              GA_Hook, &reader, TagEnd);
         }},
        {"a drag gadget whose outline disposes of it as it moves", nullptr, 0,
         [](Window* window, Object*) {
             disposing().armed = false;
             window_test::press_left(window, POINT{20, 20});
             disposing().armed = true;
             move_while_open(window, POINT{40, 20});
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "draggclass", GA_Left, 10, GA_Top, 10, GA_Width, 20,
                              GA_Height, 20, DGA_DragMode, DRAGMODE_OUTLINE, DGA_DragFunc,
                              close_and_dispose_outlining, TagEnd);
         }},
        {"a list whose select hook disposes of it as an entry is clicked", nullptr, 0,
         [](Window* window, Object*) { press_while_open(window, POINT{30, 22}); },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "listgclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 60, LISTGA_Labels, kLabels, LISTGA_SelectHook,
                              close_and_dispose_selecting, TagEnd);
         }},
        {"a list scrolled to an entry and column, whose new top disposes of it", "listgclass", 0,
         [](Window* window, Object* gadget) {
             GadgetContext context = context_of(window);
             lmMakeVisible visible{LM_MAKEVISIBLE, &context, 11, 0};
             DoMethodA(gadget, reinterpret_cast<Msg*>(&visible));
         },
         Does::CloseAndDispose, list_labels, 100, 60},
        {"a tree whose expand hook disposes of it", nullptr, 0, expand_first,
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return tree_of_three(TREEGA_ExpandHook,
                                  reinterpret_cast<uintptr_t>(close_and_dispose_expanding));
         }},
        {"a tree whose expand hook closes the window", nullptr, 0, expand_first, Does::Close,
         nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return tree_of_three(TREEGA_ExpandHook,
                                  reinterpret_cast<uintptr_t>(close_and_dispose_expanding));
         }},
        {"a tree whose render hook disposes of it", nullptr, 0, redraw, Does::CloseAndDispose,
         nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return tree_of_three(LISTGA_RenderHook,
                                  reinterpret_cast<uintptr_t>(close_and_dispose_drawing));
         }},
        {"a cycle whose frame disposes of it as it is released", nullptr, 0,
         [](Window* window, Object*) {
             disposing().armed = false;
             window_test::press_left(window, POINT{15, 20});
             disposing().armed = true;
             window_test::release_left(window, POINT{15, 20});
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "cyclegclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 20, CYCLEGA_Labels, kLabels, GA_Image, closing_image(),
                              TagEnd);
         }},
        {"a list given an entry, whose model's target disposes of it", nullptr, 0,
         [](Window* window, Object* gadget) {
             GadgetContext context = context_of(window);
             lmInsertSingle insert{LM_INSERTSINGLE, &context, reinterpret_cast<uintptr_t>("x"), 0};
             DoMethodA(gadget, reinterpret_cast<Msg*>(&insert));
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "listgclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 60, LISTGA_Labels, kLabels, ICNA_Target,
                              disposing_target(), TagEnd);
         }},
        {"a tree's node removed, whose list's model's target disposes of it", nullptr, 0,
         [](Window* window, Object* gadget) {
             GadgetContext context = context_of(window);
             tmRemove remove{TM_REMOVE, &context, 0, nullptr, 0};
             DoMethodA(gadget, reinterpret_cast<Msg*>(&remove));
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return tree_of_three(ICNA_Target, reinterpret_cast<uintptr_t>(disposing_target()));
         }},
        {"a tree cleared, whose list's model's target disposes of it", nullptr, 0,
         [](Window* window, Object* gadget) {
             GadgetContext context = context_of(window);
             lmContext clear{LM_CLEAR, &context};
             DoMethodA(gadget, reinterpret_cast<Msg*>(&clear));
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return tree_of_three(ICNA_Target, reinterpret_cast<uintptr_t>(disposing_target()));
         }},
        {"a tree's children sorted, whose list's model's target disposes of it", nullptr, 0,
         [](Window* window, Object* gadget) {
             disposing().armed = false;
             expand_first(window, gadget);
             disposing().armed = true;
             GadgetContext context = context_of(window);
             tmSort sort{TM_SORT, &context, nullptr, 0, 0, 0};
             DoMethodA(gadget, reinterpret_cast<Msg*>(&sort));
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return tree_of_three(ICNA_Target, reinterpret_cast<uintptr_t>(disposing_target()));
         }},
        {"a list's entry marked, whose select hook disposes of it", nullptr, 0,
         [](Window* window, Object* gadget) {
             GadgetContext context = context_of(window);
             lmMark mark{LM_MARK, &context, 0, LISTMARK_ON, nullptr};
             DoMethodA(gadget, reinterpret_cast<Msg*>(&mark));
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "listgclass", GA_Left, 10, GA_Top, 10, GA_Width, 100,
                              GA_Height, 60, LISTGA_Labels, kLabels, LISTGA_SelectHook,
                              close_and_dispose_selecting, TagEnd);
         }},
        {"a tree expanded whole, whose expand hook disposes of it", nullptr, 0,
         [](Window* window, Object* gadget) {
             GadgetContext context = context_of(window);
             tmExpand expand{TM_EXPAND, &context, nullptr, 0, TREEACT_EXPANDALL, nullptr};
             DoMethodA(gadget, reinterpret_cast<Msg*>(&expand));
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return tree_of_three(TREEGA_ExpandHook,
                                  reinterpret_cast<uintptr_t>(close_and_dispose_expanding));
         }},
        {"a button dragged off whose image disposes of it", nullptr, 0,
         [](Window* window, Object*) {
             disposing().armed = false;
             window_test::press_left(window, POINT{15, 15});
             disposing().armed = true;
             move_while_open(window, POINT{100, 70});
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "buttongclass", GA_Left, 10, GA_Top, 10, GA_Width, 20,
                              GA_Height, 20, GA_Image, closing_image(), TagEnd);
         }},
        {"a drag gadget released whose outline disposes of it", nullptr, 0,
         [](Window* window, Object*) {
             disposing().armed = false;
             window_test::press_left(window, POINT{20, 20});
             window_test::move_mouse(window, POINT{40, 20}, true);
             disposing().armed = true;
             release_while_open(window, POINT{40, 20});
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "draggclass", GA_Left, 10, GA_Top, 10, GA_Width, 20,
                              GA_Height, 20, DGA_DragMode, DRAGMODE_OUTLINE, DGA_DragFunc,
                              close_and_dispose_outlining, TagEnd);
         }},
        {"a drag gadget whose drag image disposes of it as its drag window is drawn", nullptr, 0,
         [](Window* window, Object*) {
             disposing().armed = false;
             window_test::press_left(window, POINT{20, 20});
             Window* dragged = nullptr;
             for (Window* each = GetFirstWindow(); each != nullptr; each = each->win_Next) {
                 if (each->win_Owner == window)
                     dragged = each;
             }
             ASSERT_NE(dragged, nullptr) << "the drag window is open";
             disposing().armed = true;
             RefreshWindowArea(dragged, nullptr, 1);
         },
         Does::CloseAndDispose, nullptr, 20, 40, false,
         [](Hook*) -> Object* {
             return NewObject(nullptr, "draggclass", GA_Left, 10, GA_Top, 10, GA_Width, 20,
                              GA_Height, 20, DGA_DragMode, DRAGMODE_WINDOW, DGA_DragImage,
                              closing_image(), TagEnd);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        disposing() = Disposing{};
        disposing().flags = row.flags;
        disposing().dispose = row.does == Does::CloseAndDispose;
        const TagItem none[] = {{TagEnd, 0}};
        Object* gadget = nullptr;
        if (row.make != nullptr) {
            gadget = row.make(&hook);
        } else {
            gadget = NewObject(nullptr, row.class_name, GA_Left, 10, GA_Top, 10, GA_Width,
                               row.width, GA_Height, row.height, GA_RelVerify, 1, GA_Hook, &hook,
                               PGA_Total, 10, PGA_Visible, 2, STRINGA_TextVal, "ab",
                               POPUPA_OpenHook, row.open_hook, POPUPA_CloseHook, row.close_hook,
                               TagMore, row.more != nullptr ? row.more : none);
        }
        ASSERT_NE(gadget, nullptr);
        Window* window = OpenWindow(
            WA_Gadgets, gadget, WA_InnerWidth, 140, WA_InnerHeight, 80, WA_IDCMP,
            IDCMP_GadgetPressed | IDCMP_GadgetReleased | IDCMP_MouseButton | IDCMP_AttrNotify,
            WA_MessageFunc, row.by_message ? close_and_dispose_on_notice : nullptr, WA_BackFill,
            row.backfill, TagEnd);
        ASSERT_NE(window, nullptr);
        disposing().window = window;
        disposing().gadget = gadget;
        disposing().armed = true;
        row.drive(window, gadget);
        platform::test::SetKeyState(VK_LBUTTON, false);
        EXPECT_TRUE(disposing().done);
        EXPECT_EQ(IsWindowValid(window), disposing().keep_window ? 1 : 0);
        EXPECT_EQ(disposing().contexts_read, 0u) << "no hook is told of the closed window";
        if (!disposing().done) {
            RemoveGList(window, reinterpret_cast<Gadget*>(gadget), 1);
            CloseWindow_(window);
        }
        if (!disposing().done || !disposing().dispose)
            DisposeObject(gadget);
        if (disposing().done && disposing().keep_window)
            CloseWindow_(window);
        for (Object* object : disposing().more)
            DisposeObject(object);
        disposing() = Disposing{};
        drain();
    }
}

}

}

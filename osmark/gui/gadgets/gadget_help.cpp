// Gadget help: when the mouse has rested long enough over a gadget that gives help (or
// over a window), the window procedure posts a help message. The first comes after the
// help time, each further one over another gadget after the quick help time, until the
// mouse rests on no gadget.

#include "gui/gadgets/gadgets_internal.h"
#include "gui/windows/windows_internal.h"

#include "osmark/pointers.h"
#include "platform/user_input.h"
#include "gui/gui_thread.h"

namespace {

constexpr uint32_t kHelpTime = 999;
constexpr uint32_t kQuickHelpTime = 99;

// The help times as set, and the rest before the next help message: the help time
// until one was shown over a gadget, then the quick help time. GUI thread only
// (gui/gui_thread.h), where the window procedure and the setters run.
struct HelpTimes {
    uint32_t help;
    uint32_t quick_help;
    uint32_t delay;
};

HelpTimes& help_times()
{
    constinit static HelpTimes times{kHelpTime, kQuickHelpTime, kHelpTime};
    return times;
}

bool in_help_group(const Window* window)
{
    return (window->win_Flags2 & WFLG2_HELPGROUP) != 0;
}

bool same_help_group(const Window* a, const Window* b)
{
    return in_help_group(a) && in_help_group(b) && a->win_HelpGroup == b->win_HelpGroup;
}

// The window under the mouse that counts for the window's help: the window itself (a
// popup counts as it), one of its help group, or NULL (outside).
Window* window_for_help(Window* window, const POINT& screen)
{
    Window* under = GetWindowFromPoint(&screen, WINDOWPOINT_SKIPINVISIBLE);
    if (under == nullptr)
        return nullptr;
    if (IsPopup(under) != 0 || under == window)
        return window;
    return same_help_group(under, window) ? under : nullptr;
}

// Edges inclusive.
bool bounds_contain(const Gadget* gadget, const POINT& point)
{
    return point.x >= gadget->gg_BoundsLeft &&
           point.x <= gadget->gg_BoundsLeft + gadget->gg_BoundsWidth &&
           point.y >= gadget->gg_BoundsTop &&
           point.y <= gadget->gg_BoundsTop + gadget->gg_BoundsHeight;
}

// The first gadget in list order that gives help at the client point; a custom gadget
// only when it answers the help test, whose code goes into the state.
Gadget* help_gadget_at(Window* window, const POINT& point, osmark::gadgets::HelpState& state)
{
    // A gadget asked may take gadgets out of the list, itself too, and their owner free them:
    // one gone gives no help.
    osmark::windows::GadgetWalk walk(window, window->win_FirstGadget);
    while (Gadget* gadget = walk.next()) {
        if ((gadget->gg_Flags & GFLG_GADGETHELP) == 0 || !bounds_contain(gadget, point))
            continue;
        if (!osmark::windows::is_custom(gadget))
            return gadget;
        const osmark::windows::GadgetWatch watch(gadget);
        gpHitTest test{GM_HELPTEST, nullptr, point.x, point.y, 0};
        const uintptr_t code =
            osmark::windows::send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&test));
        // A window closed meanwhile is left to the caller.
        if (walk.closed())
            return nullptr;
        if (watch.removed())
            continue;
        if (code != 0) {
            state.code = static_cast<uint16_t>(code);
            return gadget;
        }
    }
    return nullptr;
}

// The state follows a new object under the mouse; nothing is due yet.
bool rest_on(osmark::gadgets::HelpState& state, void* object, uint32_t now)
{
    state.object = object;
    state.time = now;
    state.shown = false;
    return false;
}

// Due once the mouse has rested for the delay; the next delay follows.
bool due_after_rest(osmark::gadgets::HelpState& state, uint32_t now, uint32_t next_delay)
{
    if (state.shown || now - state.time <= help_times().delay)
        return false;
    state.time = now;
    state.shown = true;
    help_times().delay = next_delay;
    return true;
}

}

namespace osmark::gadgets {

bool help_due(Window* window, uint32_t now, HelpState& state)
{
    HelpTimes& times = help_times();
    if (window == nullptr || times.help == 0 || times.delay == 0)
        return false;
    POINT mouse{0, 0};
    GetCursorPos(&mouse);
    state.code = 0;
    Window* under = window_for_help(window, mouse);
    if (under == nullptr) {
        if (state.window != nullptr) {
            state = HelpState{nullptr, 0, false, now, nullptr};
            return false;
        }
        return due_after_rest(state, now, times.help);
    }
    POINT client = mouse;
    TranslateWindowPoints(nullptr, under, &client, 1);
    osmark::windows::CloseWatch watch(window);
    osmark::windows::CloseWatch under_watch(under);
    Gadget* gadget = help_gadget_at(under, client, state);
    // A gadget asked may close its window or the one asking: no help then, and the state
    // starts again.
    if (watch.closed() || under_watch.closed()) {
        state = HelpState{nullptr, 0, false, now, nullptr};
        return false;
    }
    if (under != state.window) {
        state.window = under;
        return rest_on(state, under, now);
    }
    if (gadget == nullptr) {
        if (state.object != under)
            return rest_on(state, under, now);
        return due_after_rest(state, now, times.help);
    }
    if (state.object != gadget)
        return rest_on(state, gadget, now);
    return due_after_rest(state, now, times.quick_help);
}

}

extern "C" {

OSMARK_API uint32_t SetGadgetHelpTime(uint32_t milliseconds) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    const uint32_t previous = help_times().help;
    help_times().help = milliseconds;
    return previous;
}

OSMARK_API uint32_t SetGadgetQuickHelpTime(uint32_t milliseconds) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    const uint32_t previous = help_times().quick_help;
    help_times().quick_help = milliseconds;
    return previous;
}

OSMARK_API void HelpControl(Window* window, uint32_t on) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || on > 1)
        return;
    auto apply = [on](Window* target) {
        if (on != 0)
            target->win_Flags2 |= WFLG2_GADGETHELP;
        else
            target->win_Flags2 &= ~WFLG2_GADGETHELP;
    };
    apply(window);
    if (!in_help_group(window))
        return;
    for (Window* other = window->win_Next; other != nullptr; other = other->win_Next) {
        if (same_help_group(other, window))
            apply(other);
    }
}
}

// A window's list of gadgets: adding and removing runs of gadgets, and drawing runs of
// them again. The list is singly linked through gg_NextGadget; the window never owns
// its gadgets.

#include "gui/windows/windows_internal.h"

#include "osmark/gadgets.h"
#include "gui/gui_thread.h"

namespace {

using osmark::windows::send_gadget_method;

constexpr int32_t kNotFound = -1;

// The index of the gadget in the window's list, or -1.
int32_t index_of(const Window* window, const Gadget* gadget)
{
    int32_t index = 0;
    for (const Gadget* at = window->win_FirstGadget; at != nullptr; at = at->gg_NextGadget) {
        if (at == gadget)
            return index;
        ++index;
    }
    return kNotFound;
}

// The gadget before the one at the index, stopping at the list's last gadget; the
// index reached is given back.
Gadget* predecessor_at(Window* window, uint32_t& position)
{
    Gadget* before = window->win_FirstGadget;
    uint32_t index = 1;
    while (index < position && before->gg_NextGadget != nullptr) {
        before = before->gg_NextGadget;
        ++index;
    }
    position = index;
    return before;
}

Gadget* predecessor_of(Window* window, const Gadget* gadget)
{
    Gadget* before = nullptr;
    for (Gadget* at = window->win_FirstGadget; at != gadget; at = at->gg_NextGadget)
        before = at;
    return before;
}

// The gadget, out of the window's list, leaves the window: it stops being active, loses
// its hover and hears that the pointer went elsewhere.
void let_go(Window* window, Gadget* gadget)
{
    if ((gadget->gg_Activation & GACT_ACTIVEGADGET) != 0) {
        // Out of the list it is nobody's active gadget, and a press on it ends.
        gadget->gg_Activation &= ~GACT_ACTIVEGADGET;
        gpGoInactive inactive{GM_GOINACTIVE, nullptr, 1};
        send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&inactive));
    }
    if ((gadget->gg_Flags & GFLG_HOVER) != 0) {
        gadget->gg_Flags &= ~GFLG_HOVER;
        gpRender render{GM_RENDER, nullptr, window->win_OwnRPort, GREDRAW_HOVER};
        send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&render));
    }
    gpPointerTest pointer{GM_POINTERTEST, nullptr, 0, 0, 1};
    send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&pointer));
}

}

extern "C" {

OSMARK_API int32_t AddGList(Window* window, Gadget* gadget, uint32_t position,
                            int32_t count) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || gadget == nullptr || count == 0)
        return kNotFound;
    // The last gadget of the run that goes in; the rest of the chain stays out.
    Gadget* last = gadget;
    for (int32_t taken = 1; count < 0 || taken < count; ++taken) {
        if (last->gg_NextGadget == nullptr)
            break;
        last = last->gg_NextGadget;
    }
    osmark::windows::GadgetWalk::note_addition(window);
    if (position == 0 || window->win_FirstGadget == nullptr) {
        last->gg_NextGadget = window->win_FirstGadget;
        window->win_FirstGadget = gadget;
        position = 0;
    } else {
        Gadget* before = predecessor_at(window, position);
        last->gg_NextGadget = before->gg_NextGadget;
        before->gg_NextGadget = gadget;
    }
    // A layout may take gadgets out of the list again, and their owner free them, or
    // close the window.
    osmark::windows::CloseWatch watch(window);
    osmark::windows::GadgetWalk walk(window, gadget, last);
    while (Gadget* added = walk.next()) {
        gpLayout layout{GM_LAYOUT, nullptr, 1};
        send_gadget_method(window, added, reinterpret_cast<Msg*>(&layout));
        if (watch.closed())
            break;
    }
    return static_cast<int32_t>(position);
}

OSMARK_API int32_t AddGadget(Window* window, Gadget* gadget, uint32_t position) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    return AddGList(window, gadget, position, 1);
}

OSMARK_API int32_t RemoveGList(Window* window, Gadget* gadget, int32_t count) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || gadget == nullptr)
        return kNotFound;
    const int32_t index = index_of(window, gadget);
    if (index == kNotFound || count == 0)
        return index;
    Gadget* before = predecessor_of(window, gadget);
    Gadget* last = gadget;
    for (int32_t taken = 1; (count < 0 || taken < count) && last->gg_NextGadget != nullptr; ++taken)
        last = last->gg_NextGadget;
    // The run is out of the list before any of it hears so: what its gadgets do then
    // (take others out, free them, close the window) finds the list whole, and the walks
    // under way step off the run.
    Gadget* after = last->gg_NextGadget;
    osmark::windows::GadgetWalk::note_removal(window, gadget, last, before, after);
    ++osmark::windows::g_gadget_removals;
    last->gg_NextGadget = nullptr;
    if (before == nullptr)
        window->win_FirstGadget = after;
    else
        before->gg_NextGadget = after;
    osmark::windows::forget_gadgets(window, gadget, last);
    osmark::windows::CloseWatch watch(window);
    // The walk stops at a gadget that the run's own code added to a list again.
    for (Gadget* leaving = gadget; leaving != nullptr;) {
        Gadget* following = leaving == last ? nullptr : leaving->gg_NextGadget;
        let_go(window, leaving);
        if (watch.closed())
            break;
        leaving = following;
    }
    return index;
}

OSMARK_API int32_t RemoveGadget(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    return RemoveGList(window, gadget, 1);
}

OSMARK_API void RefreshGList(Window* window, Gadget* gadget, uint32_t count) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || gadget == nullptr || index_of(window, gadget) == kNotFound)
        return;
    if (count == 0)
        return;
    // A gadget may take others out of the list as it is drawn, and their owner free them.
    Gadget* last = gadget;
    for (uint32_t more = count - 1; more > 0 && last->gg_NextGadget != nullptr; --more)
        last = last->gg_NextGadget;
    osmark::windows::GadgetWalk walk(window, gadget, last);
    while (Gadget* at = walk.next())
        __RenderGadget(window, at);
}

OSMARK_API void RefreshGadgets(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    RefreshGList(window, gadget, UINT32_MAX);
}
}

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

// The gadget leaves the window: it stops being active, loses its hover and hears that
// the pointer went elsewhere.
void let_go(Window* window, Gadget* gadget)
{
    if ((gadget->gg_Activation & GACT_ACTIVEGADGET) != 0) {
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
    if (position == 0 || window->win_FirstGadget == nullptr) {
        last->gg_NextGadget = window->win_FirstGadget;
        window->win_FirstGadget = gadget;
        position = 0;
    } else {
        Gadget* before = predecessor_at(window, position);
        last->gg_NextGadget = before->gg_NextGadget;
        before->gg_NextGadget = gadget;
    }
    for (Gadget* added = gadget;; added = added->gg_NextGadget) {
        gpLayout layout{GM_LAYOUT, nullptr, 1};
        send_gadget_method(window, added, reinterpret_cast<Msg*>(&layout));
        if (added == last)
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
    for (int32_t taken = 1;; ++taken) {
        let_go(window, last);
        if ((count > 0 && taken >= count) || last->gg_NextGadget == nullptr)
            break;
        last = last->gg_NextGadget;
    }
    Gadget* after = last->gg_NextGadget;
    last->gg_NextGadget = nullptr;
    if (before == nullptr)
        window->win_FirstGadget = after;
    else
        before->gg_NextGadget = after;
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
    for (Gadget* at = gadget; at != nullptr && count > 0; at = at->gg_NextGadget, --count)
        __RenderGadget(window, at);
}

OSMARK_API void RefreshGadgets(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    RefreshGList(window, gadget, UINT32_MAX);
}
}

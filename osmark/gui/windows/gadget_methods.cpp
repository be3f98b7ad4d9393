// The gadget methods that the window layer sends itself: a custom gadget's class is
// called with the gadget and a message whose second word is the window's context.

#include "gui/windows/windows_internal.h"

#include <algorithm>
#include <functional>
#include <new>

namespace osmark::windows {
namespace {

// The innermost walk of the GUI thread; each walk links the one it interrupted.
constinit GadgetWalk* g_innermost_walk = nullptr;

}

GadgetWalk::GadgetWalk(const Window* window, Gadget* first, Gadget* last)
    : m_window(window), m_first(first), m_next(first), m_last(first != nullptr ? last : nullptr),
      m_outer(g_innermost_walk)
{
    g_innermost_walk = this;
}

GadgetWalk::~GadgetWalk()
{
    g_innermost_walk = m_outer;
}

void GadgetWalk::keep_stretch()
{
    if (m_stretch != Stretch::AsLinked || m_next == nullptr)
        return;
    // The list is as the walk began: the gadget ahead of the next is the one it visits now.
    bool placed = false;
    Gadget* ahead = nullptr;
    for (Gadget* gadget = m_window->win_FirstGadget; gadget != nullptr;
         ahead = gadget, gadget = gadget->gg_NextGadget) {
        if (gadget == m_first)
            m_start = ahead;
        if (gadget == m_next) {
            m_at = ahead;
            placed = true;
            break;
        }
    }
    if (!placed) {
        // A walk over gadgets outside the window's list, which has no place to hold.
        m_next = nullptr;
        return;
    }
    uint32_t left = 1;
    Gadget* end = m_next;
    for (; end != m_last && end->gg_NextGadget != nullptr; end = end->gg_NextGadget)
        ++left;
    try {
        m_kept.reserve(left);
    } catch (const std::bad_alloc&) {
        // Counting the visits still ends the walk and reads nothing freed; the end stays
        // where it is, so that gadgets added behind it take no visit.
        m_stretch = Stretch::Counted;
        m_left = left;
        m_last = end;
        return;
    }
    for (const Gadget* gadget = m_next;; gadget = gadget->gg_NextGadget) {
        m_kept.add(gadget);
        if (gadget == end)
            break;
    }
    m_kept.seal();
    // A stretch that reaches the list's end (RefreshGadgets, or a count past the end) goes
    // on to the end: a kept gadget moved there is still in it.
    if (end->gg_NextGadget == nullptr)
        m_last = nullptr;
    m_visited_in_round = true;
    m_stretch = Stretch::Kept;
}

void GadgetTally::seal()
{
    const auto before = [](const Entry& one, const Entry& other) {
        return std::less<const Gadget*>()(one.gadget, other.gadget);
    };
    const auto same = [](const Entry& one, const Entry& other) {
        return one.gadget == other.gadget;
    };
    std::sort(m_gadgets.begin(), m_gadgets.end(), before);
    m_gadgets.erase(std::unique(m_gadgets.begin(), m_gadgets.end(), same), m_gadgets.end());
    m_left = m_gadgets.size();
}

bool GadgetTally::take(const Gadget* gadget)
{
    const auto held = std::lower_bound(m_gadgets.begin(), m_gadgets.end(), gadget,
                                       [](const Entry& one, const Gadget* other) {
                                           return std::less<const Gadget*>()(one.gadget, other);
                                       });
    if (held == m_gadgets.end() || held->gadget != gadget || held->taken)
        return false;
    held->taken = true;
    --m_left;
    return true;
}

Gadget* GadgetWalk::next_since_change()
{
    while (m_stretch == Stretch::Kept ? m_kept.left() != 0
                                      : m_stretch == Stretch::Counted && m_left != 0) {
        Gadget* gadget = m_last != nullptr && m_at == m_last ? nullptr : behind(m_at);
        if (gadget == nullptr || gadget == m_stop) {
            // The end of the stretch. Kept gadgets moved in front of the walk's place are
            // met as it goes over the stretch once more; a round that visits none ends it.
            if (m_stretch != Stretch::Kept || !m_visited_in_round)
                break;
            m_at = m_start;
            m_visited_in_round = false;
            continue;
        }
        m_at = gadget;
        if (m_stretch == Stretch::Counted) {
            --m_left;
            return gadget;
        }
        // Gadgets added meanwhile, and those visited, are stepped over.
        if (m_kept.take(gadget)) {
            m_visited_in_round = true;
            return gadget;
        }
    }
    m_next = nullptr;
    return nullptr;
}

void GadgetWalk::note_addition(const Window* window)
{
    // Gadgets added go between places the walk holds: they need no more than the first
    // change's keeping aside.
    for (GadgetWalk* walk = g_innermost_walk; walk != nullptr; walk = walk->m_outer) {
        if (walk->m_window == window && walk->m_next != nullptr)
            walk->keep_stretch();
    }
}

void GadgetWalk::note_close(const Window* window)
{
    for (GadgetWalk* walk = g_innermost_walk; walk != nullptr; walk = walk->m_outer) {
        if (walk->m_window != window || walk->m_closed)
            continue;
        walk->m_closed = true;
        walk->m_next = nullptr;
    }
}

void GadgetWatch::note_removal(const Gadget* first, const Gadget* last, bool freed)
{
    tell_each([&](GadgetWatch& watch) {
        for (const Gadget* gadget = first; gadget != nullptr; gadget = gadget->gg_NextGadget) {
            if (gadget == watch.m_gadget) {
                watch.m_removed = true;
                watch.m_freed = watch.m_freed || freed;
            }
            if (gadget == last)
                break;
        }
    });
}

void GadgetWalk::note_removal(const Window* window, const Gadget* first, const Gadget* last,
                              Gadget* before, Gadget* after)
{
    for (GadgetWalk* walk = g_innermost_walk; walk != nullptr; walk = walk->m_outer) {
        if (walk->m_window != window || walk->m_next == nullptr)
            continue;
        walk->keep_stretch();
        if (walk->m_next == nullptr)
            continue;
        // Kept gadgets of the run stay kept: put back in the stretch, they are still to
        // visit. The places that the run held close up.
        bool start_goes = false;
        bool at_goes = false;
        bool last_goes = false;
        bool stop_goes = false;
        for (const Gadget* gadget = first; gadget != nullptr; gadget = gadget->gg_NextGadget) {
            start_goes = start_goes || gadget == walk->m_start;
            at_goes = at_goes || gadget == walk->m_at;
            last_goes = last_goes || gadget == walk->m_last;
            stop_goes = stop_goes || gadget == walk->m_stop;
            if (gadget == last)
                break;
        }
        if (start_goes)
            walk->m_start = before;
        if (at_goes)
            walk->m_at = before;
        // The stretch ends where the last stood, wherever the last goes now.
        if (last_goes) {
            walk->m_last = nullptr;
            walk->m_stop = after;
        }
        if (stop_goes)
            walk->m_stop = after;
    }
}

bool is_custom(const Gadget* gadget)
{
    return gadget != nullptr && (gadget->gg_GadgetType & GTYP_KINDMASK) == GTYP_CUSTOMGADGET &&
           gadget->gg_Class != nullptr;
}

GadgetContext context_of(Window* window)
{
    GadgetContext context{};
    context.gc_Window = window;
    context.gc_RPort = window->win_OwnRPort;
    context.gc_Left = window->win_Left;
    context.gc_Top = window->win_Top;
    context.gc_Width = window->win_Width;
    context.gc_Height = window->win_Height;
    return context;
}

uintptr_t send_gadget_method(Window* window, Gadget* gadget, Msg* message)
{
    if (window == nullptr || !is_custom(gadget) || message == nullptr)
        return 0;
    GadgetContext context = context_of(window);
    // Every gadget method carries the context in its second word.
    reinterpret_cast<uintptr_t*>(message)[1] = reinterpret_cast<uintptr_t>(&context);
    return CoerceMethodA(gadget->gg_Class, reinterpret_cast<Object*>(gadget), message);
}

bool lay_out_gadgets(Window* window, Gadget* first, uintptr_t initial)
{
    // A layout may take gadgets out of the list too, and their owner free them, or close
    // the window: the walk ends with it.
    GadgetWalk walk(window, first);
    while (Gadget* gadget = walk.next()) {
        if (!is_custom(gadget))
            continue;
        gpLayout message{GM_LAYOUT, nullptr, initial};
        send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&message));
    }
    return !walk.closed();
}

}

// The gadget methods that the window layer sends itself: a custom gadget's class is
// called with the gadget and a message whose second word is the window's context.

#include "gui/windows/windows_internal.h"

#include <new>

namespace osmark::windows {
namespace {

// The innermost walk of the GUI thread; each walk links the one it interrupted.
constinit GadgetWalk* g_innermost_walk = nullptr;

}

GadgetWalk::GadgetWalk(const Window* window, Gadget* first, Gadget* last)
    : m_window(window), m_next(first), m_last(first != nullptr ? last : nullptr),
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
    uint32_t left = 1;
    for (const Gadget* gadget = m_next; gadget != m_last && gadget->gg_NextGadget != nullptr;
         gadget = gadget->gg_NextGadget)
        ++left;
    try {
        m_kept.reserve(left);
    } catch (const std::bad_alloc&) {
        // Counting the visits still ends the walk and reads nothing freed.
        m_stretch = Stretch::Counted;
        m_left = left;
        return;
    }
    for (const Gadget* gadget = m_next;; gadget = gadget->gg_NextGadget) {
        m_kept.push_back(gadget);
        if (gadget == m_last || gadget->gg_NextGadget == nullptr)
            break;
    }
    m_stretch = Stretch::Kept;
}

Gadget* GadgetWalk::next_since_change()
{
    if (m_stretch == Stretch::Counted) {
        Gadget* gadget = m_left != 0 ? m_next : nullptr;
        if (gadget == nullptr) {
            m_next = nullptr;
            m_last = nullptr;
            return nullptr;
        }
        --m_left;
        m_next = gadget == m_last ? nullptr : gadget->gg_NextGadget;
        return gadget;
    }
    // Gadgets met before the next kept one were added meanwhile: they are stepped over.
    for (Gadget* gadget = m_next; gadget != nullptr;) {
        while (m_kept_next < m_kept.size() && m_kept[m_kept_next] == nullptr)
            ++m_kept_next;
        if (m_kept_next == m_kept.size())
            break;
        Gadget* following = gadget == m_last ? nullptr : gadget->gg_NextGadget;
        if (gadget == m_kept[m_kept_next]) {
            ++m_kept_next;
            m_next = following;
            return gadget;
        }
        gadget = following;
    }
    m_next = nullptr;
    m_last = nullptr;
    return nullptr;
}

void GadgetWalk::forget_kept(const Gadget* gadget)
{
    for (size_t index = m_kept_next; index < m_kept.size(); ++index) {
        if (m_kept[index] == gadget) {
            m_kept[index] = nullptr;
            return;
        }
    }
}

void GadgetWalk::note_addition(const Window* window)
{
    for (GadgetWalk* walk = g_innermost_walk; walk != nullptr; walk = walk->m_outer) {
        if (walk->m_window != window || walk->m_next == nullptr)
            continue;
        walk->keep_stretch();
        if (walk->m_last != nullptr)
            continue;
        Gadget* tail = walk->m_next;
        while (tail->gg_NextGadget != nullptr)
            tail = tail->gg_NextGadget;
        walk->m_last = tail;
    }
}

void GadgetWalk::note_close(const Window* window)
{
    for (GadgetWalk* walk = g_innermost_walk; walk != nullptr; walk = walk->m_outer) {
        if (walk->m_window != window || walk->m_closed)
            continue;
        walk->m_closed = true;
        walk->m_next = nullptr;
        walk->m_last = nullptr;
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
        bool next_goes = false;
        bool last_goes = false;
        for (const Gadget* gadget = first; gadget != nullptr; gadget = gadget->gg_NextGadget) {
            next_goes = next_goes || gadget == walk->m_next;
            last_goes = last_goes || gadget == walk->m_last;
            walk->forget_kept(gadget);
            if (gadget == last)
                break;
        }
        // The gadgets from the next to the last stay linked in list order; a run that
        // takes both takes everything left of the walk.
        if (next_goes)
            walk->m_next = last_goes ? nullptr : after;
        else if (last_goes)
            walk->m_last = before;
        if (walk->m_next == nullptr)
            walk->m_last = nullptr;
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

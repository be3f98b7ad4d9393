// A window's list of gadgets: adding and removing runs of gadgets, and drawing runs of
// them again. The list is singly linked through gg_NextGadget; the window never owns
// its gadgets.

#include "gui/windows/windows_internal.h"

#include "osmark/gadgets.h"
#include "gui/gui_thread.h"

#include <array>
#include <new>
#include <vector>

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

// The gadget objects of a run that leaves a window, in list order, to be told one by one
// that they leave. Only objects are told: their disposal is heard (forget_freed_gadget),
// while a plain record (a boolean, proportional or string gadget) out of the list may be
// freed by its owner at any time, unseen; so once any gadget's code has been called the
// run reads no record, nor the links between them. A few fit on the stack; when more find
// no block, those beyond are let go without being told.
class Hearers {
public:
    Hearers() = default;
    Hearers(const Hearers&) = delete;
    Hearers& operator=(const Hearers&) = delete;

    // False when the gadget finds no room.
    bool add(Gadget* gadget) noexcept
    {
        if (m_many.empty() && m_count < m_few.size()) {
            m_few[m_count++] = gadget;
            return true;
        }
        try {
            if (m_many.empty())
                m_many.assign(m_few.begin(), m_few.end());
            m_many.push_back(gadget);
        } catch (const std::bad_alloc&) {
            return false;
        }
        ++m_count;
        return true;
    }
    size_t size() const { return m_count; }
    // The entry at the index: NULL once its gadget was cut out of the run or freed.
    Gadget*& operator[](size_t index) { return m_many.empty() ? m_few[index] : m_many[index]; }

private:
    std::array<Gadget*, 8> m_few{};
    std::vector<Gadget*> m_many;
    size_t m_count = 0;
};

// A run whose gadget objects hear one by one that they leave. Their code may take
// gadgets of the run out again (RemoveGList on them, as an owner does before it frees
// them), free them, or add them to a list: those are cut out of what is left of the run.
// Kept on the GUI thread's stack.
struct LeavingRun {
    Window* window;
    const osmark::windows::CloseWatch* watch; // the window's
    Hearers* hearers;
    size_t next;       // the index of the next to hear; the run is done at the end
    Gadget* current;   // the gadget hearing now; NULL between gadgets
    bool current_gone; // taken out again or freed by its own notification: not read after it
    LeavingRun* outer;
};

constinit LeavingRun* g_leaving = nullptr;

// Whether the gadget is still to hear in the run, and at which index.
bool still_to_hear(LeavingRun& run, const Gadget* gadget, size_t& index)
{
    for (index = run.next; index < run.hearers->size(); ++index) {
        if ((*run.hearers)[index] == gadget)
            return true;
    }
    return false;
}

// Takes up to count gadgets of the chain from first (all with a negative count) out of
// the leaving runs of any window: the gadget hearing now hears no more, and those still
// to hear leave the run, into cut when it is given (one that finds no room there stays
// in the run and hears from it). Gives the window that the run leaves, NULL when none
// was met or the window was closed meanwhile.
Window* cut_from_leaving(Gadget* first, int32_t count, Hearers* cut)
{
    for (LeavingRun* run = g_leaving; run != nullptr; run = run->outer) {
        bool met = false;
        int32_t left = count;
        for (Gadget* at = first; at != nullptr && left != 0; at = at->gg_NextGadget) {
            size_t index = 0;
            if (at == run->current && !run->current_gone) {
                run->current_gone = true;
                met = true;
            } else if (still_to_hear(*run, at, index)) {
                met = true;
                if (cut == nullptr || cut->add(at))
                    (*run->hearers)[index] = nullptr;
            }
            if (left > 0)
                --left;
        }
        if (met)
            return run->watch->closed() ? nullptr : run->window;
    }
    return nullptr;
}

}

namespace osmark::windows {

void forget_freed_gadget(const void* object)
{
    const auto* gadget = static_cast<const Gadget*>(object);
    GadgetWatch::note_removal(gadget, gadget, true);
    // Only addresses are compared until the object proves to be a gadget of a run.
    for (LeavingRun* run = g_leaving; run != nullptr; run = run->outer) {
        if (gadget == run->current) {
            run->current_gone = true;
            return;
        }
        size_t index = 0;
        if (still_to_hear(*run, gadget, index)) {
            (*run->hearers)[index] = nullptr;
            return;
        }
    }
}

}

namespace {

// Out of the list a gadget is nobody's active gadget, and hovers over nothing.
void let_go_quietly(Gadget* gadget)
{
    gadget->gg_Activation &= ~GACT_ACTIVEGADGET;
    gadget->gg_Flags &= ~GFLG_HOVER;
}

// The gadget objects leave the window: each stops being active, loses its hover and hears
// that the pointer went elsewhere. Ends when one closes the window.
void tell_leaving(Window* window, Hearers& hearers)
{
    const osmark::windows::CloseWatch watch(window);
    LeavingRun run{window, &watch, &hearers, 0, nullptr, false, g_leaving};
    g_leaving = &run;
    while (run.next < hearers.size()) {
        Gadget* gadget = hearers[run.next++];
        if (gadget == nullptr)
            continue;
        run.current = gadget;
        run.current_gone = false;
        if ((gadget->gg_Activation & GACT_ACTIVEGADGET) != 0) {
            // Out of the list it is nobody's active gadget, and a press on it ends.
            gadget->gg_Activation &= ~GACT_ACTIVEGADGET;
            gpGoInactive inactive{GM_GOINACTIVE, nullptr, 1};
            send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&inactive));
            // Its notification may close the window, or take it out again and free it.
            if (watch.closed())
                break;
            if (run.current_gone)
                continue;
        }
        if ((gadget->gg_Flags & GFLG_HOVER) != 0) {
            gadget->gg_Flags &= ~GFLG_HOVER;
            gpRender render{GM_RENDER, nullptr, window->win_OwnRPort, GREDRAW_HOVER};
            send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&render));
            if (watch.closed())
                break;
            if (run.current_gone)
                continue;
        }
        gpPointerTest pointer{GM_POINTERTEST, nullptr, 0, 0, 1};
        send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&pointer));
        if (watch.closed())
            break;
    }
    g_leaving = run.outer;
}

// The gadgets from first to last, out of the window's list, leave the window. What the
// run does to the records themselves is done to every one of them before any gadget's
// code is called; then the objects hear it.
void let_go(Window* window, Gadget* first, Gadget* last)
{
    Hearers hearers;
    for (Gadget* gadget = first; gadget != nullptr; gadget = gadget->gg_NextGadget) {
        if (!osmark::windows::is_custom(gadget) || !hearers.add(gadget))
            let_go_quietly(gadget);
        if (gadget == last)
            break;
    }
    tell_leaving(window, hearers);
}

}

extern "C" {

OSMARK_API int32_t AddGList(Window* window, Gadget* gadget, uint32_t position,
                            int32_t count) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || gadget == nullptr || count == 0)
        return kNotFound;
    // Gadgets of a run leaving a window that its own code adds again are not told after
    // that they leave.
    if (g_leaving != nullptr)
        cut_from_leaving(gadget, count, nullptr);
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
    if (count == 0)
        return index;
    if (index == kNotFound) {
        // A gadget of a run that is leaving a window, taken out again by the run's own code
        // (through this window or another, as its owner does before it frees it): it leaves
        // the run and hears now, from the window it leaves.
        if (g_leaving != nullptr) {
            Hearers cut;
            if (Window* left = cut_from_leaving(gadget, count, &cut); left != nullptr)
                tell_leaving(left, cut);
        }
        return index;
    }
    Gadget* before = predecessor_of(window, gadget);
    Gadget* last = gadget;
    for (int32_t taken = 1; (count < 0 || taken < count) && last->gg_NextGadget != nullptr; ++taken)
        last = last->gg_NextGadget;
    // The run is out of the list before any of it hears so: what its gadgets do then
    // (take others out, free them, close the window) finds the list whole, and the walks
    // under way step off the run.
    Gadget* after = last->gg_NextGadget;
    osmark::windows::GadgetWalk::note_removal(window, gadget, last, before, after);
    osmark::windows::GadgetWatch::note_removal(gadget, last);
    last->gg_NextGadget = nullptr;
    if (before == nullptr)
        window->win_FirstGadget = after;
    else
        before->gg_NextGadget = after;
    osmark::windows::forget_gadgets(window, gadget, last);
    let_go(window, gadget, last);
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

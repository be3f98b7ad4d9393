// Gadget input: the senders of the gadget methods, the input protocol of custom
// gadgets (press, handle input, the end of their activity), activation and tab cycling,
// the hover flags and pointers, gadget popup menus, and the notice of a change in the
// system to every custom gadget.

#include "core/runtime/make_error.h"
#include "gui/windows/later_parts.h"
#include "gui/windows/procedure_internal.h"

#include "osmark/clipboard.h"
#include "osmark/gadget_input.h"
#include "osmark/gui_services.h"
#include "osmark/menus.h"
#include "osmark/pointers.h"
#include "gui/gui_thread.h"

#include <cstdint>
#include <new>
#include <vector>

// Counts the notice for the tests' seam counters (gui_services.cpp); answers 0.
extern "C" uint32_t osmark_count_gadget_change(uint32_t change) noexcept;

namespace {

using osmark::windows::is_custom;
using osmark::windows::send_gadget_method;

uint32_t kind_of(const Gadget* gadget)
{
    return gadget->gg_GadgetType & GTYP_KINDMASK;
}

bool contains(const Gadget* gadget, POINT point)
{
    return point.x >= gadget->gg_LeftEdge && point.x <= gadget->gg_LeftEdge + gadget->gg_Width &&
           point.y >= gadget->gg_TopEdge && point.y <= gadget->gg_TopEdge + gadget->gg_Height;
}

bool in_list(const Window* window, const Gadget* wanted)
{
    for (const Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
         gadget = gadget->gg_NextGadget) {
        if (gadget == wanted)
            return true;
    }
    return false;
}

bool is_tab_stop(const Gadget* gadget)
{
    return (gadget->gg_Flags & GFLG_TABCYCLE) != 0 && (gadget->gg_Flags & GFLG_DISABLED) == 0;
}

uintptr_t send(Window* window, Gadget* gadget, void* message)
{
    return send_gadget_method(window, gadget, static_cast<Msg*>(message));
}

uintptr_t render(Window* window, Gadget* gadget, uint32_t mode)
{
    if (window == nullptr || !is_custom(gadget))
        return 0;
    gpRender message{GM_RENDER, nullptr, window->win_OwnRPort, mode};
    return send(window, gadget, &message);
}

uintptr_t pointer_test(Window* window, Gadget* gadget, POINT point, uint32_t flags)
{
    gpPointerTest message{GM_POINTERTEST, nullptr, point.x, point.y, flags};
    return send(window, gadget, &message);
}

uintptr_t go_inactive(Window* window, Gadget* gadget, uint32_t abort)
{
    gpGoInactive message{GM_GOINACTIVE, nullptr, abort};
    return send(window, gadget, &message);
}

// The custom gadgets of the windows open as a broadcast of a change begins, each to be
// told once: a gadget's code may move gadgets from one window to another as it hears,
// where the walk of each window alone would tell one twice (moved ahead of the walks) or
// not at all (moved into a window told already, or into its own walk's stretch, where
// it counts as added). Only compared, never read through: a gadget may be freed.
class OwedGadgets {
public:
    // False when there is no memory for the list.
    bool take_windows(const std::vector<Window*>& windows)
    {
        try {
            size_t count = 0;
            for (const Window* window : windows) {
                for (const Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
                     gadget = gadget->gg_NextGadget)
                    count += is_custom(gadget) ? 1 : 0;
            }
            m_gadgets.reserve(count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (const Window* window : windows) {
            for (const Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
                 gadget = gadget->gg_NextGadget) {
                if (is_custom(gadget))
                    m_gadgets.add(gadget);
            }
        }
        // A gadget in two lists (which a caller must not make) is owed once.
        m_gadgets.seal();
        return true;
    }
    // Whether the gadget is owed the change and not yet told; it counts as told from now.
    bool take(const Gadget* gadget) { return m_gadgets.take(gadget); }
    size_t left() const { return m_gadgets.left(); }

private:
    osmark::windows::GadgetTally m_gadgets;
};

// Gadget method GM_SYSTEMCHANGE to every gadget of an open window (with owed, to those it
// holds that are not told yet); false when one of them closed it, and the rest hear
// nothing.
bool tell_gadgets_of_change(Window* window, uint32_t change, OwedGadgets* owed = nullptr)
{
    // Closed, or taken off the open list with its owner, it hears no more.
    const osmark::windows::CloseWatch watch(window);
    // A gadget may take gadgets out of the list as it hears, and their owner free them.
    osmark::windows::GadgetWalk walk(window, window->win_FirstGadget);
    while (Gadget* gadget = walk.next()) {
        if (!is_custom(gadget) || (owed != nullptr && !owed->take(gadget)))
            continue;
        gpSystemChange message{GM_SYSTEMCHANGE, nullptr, change, 0};
        send(window, gadget, &message);
        if (watch.detached())
            return false;
    }
    return true;
}

// Reports the message as a gadget message of the class when the window wants it.
void report_as(Window* window, IDCMPMsg& message, bool& reported, uint32_t message_class,
               Gadget* gadget, uint32_t code)
{
    reported = osmark::windows::wants(window, message_class);
    if (!reported)
        return;
    message.im_Class = message_class;
    message.im_Code = code;
    message.im_Address = reinterpret_cast<uintptr_t>(gadget);
}

}

namespace osmark::later {

bool custom_gadget_input(Window* window, Gadget* gadget, IDCMPMsg& message, bool& reported)
{
    const bool press =
        message.im_Class == IDCMP_MouseButton && message.im_Code == MOUSECODE_LEFTDOWN;
    const bool active = (gadget->gg_Activation & GACT_ACTIVEGADGET) != 0;
    // A gadget may close its window from a method (through its notification, say): the
    // record is gone then, and so is everything the window would have heard. It may take
    // itself out of the list too, and its owner free it: the input ends with it.
    const windows::CloseWatch window_watch(window);
    const windows::GadgetWatch watch(gadget);
    const auto closed = [&window_watch, &reported, &watch]() {
        if (!window_watch.closed() && !watch.removed())
            return false;
        reported = false;
        return true;
    };
    int32_t termination = 0;
    uintptr_t result = 0;
    if (press && !active) {
        const uintptr_t hit = GadgetHitTest(window, gadget, message.im_MouseX, message.im_MouseY);
        if (closed() || hit != GMR_GADGETHIT)
            return false;
        result = GadgetGoActive(window, gadget, &message, message.im_MouseX, message.im_MouseY,
                                &termination);
        if (closed())
            return false;
        if (result == GMR_MEACTIVE)
            gadget->gg_Activation |= GACT_ACTIVEGADGET;
    } else if (active) {
        result = GadgetHandleInput(window, gadget, &message, message.im_MouseX, message.im_MouseY,
                                   &termination);
        if (closed())
            return false;
    } else {
        return false;
    }
    bool reuse = false;
    bool verified = false;
    if (result != GMR_MEACTIVE) {
        GadgetGoInactive(window, gadget, 0);
        // One taken out of the list meanwhile was let go there; one of a window closed
        // meanwhile went with it. Their owner may have freed either.
        if (closed())
            return false;
        gadget->gg_Activation &= ~GACT_ACTIVEGADGET;
        reuse = (result & GMR_REUSE) != 0;
        if (!reuse) {
            if ((result & GMR_NEXTACTIVE) != 0)
                ActivateGadget(window, NextTabGadget(window, gadget));
            else if ((result & GMR_PREVACTIVE) != 0)
                ActivateGadget(window, PreviousTabGadget(window, gadget));
            if (closed())
                return false;
        }
        verified = (result & GMR_VERIFY) != 0;
    }
    // The window hears of the gadget's input only through gadget messages (ticks go on
    // as they were).
    if (message.im_Class != IDCMP_Tick)
        reported = false;
    if (verified) {
        report_as(window, message, reported, IDCMP_GadgetReleased, gadget,
                  static_cast<uint32_t>(termination));
    } else if (press && (gadget->gg_Activation & GACT_IMMEDIATE) != 0) {
        report_as(window, message, reported, IDCMP_GadgetPressed, gadget, 0);
    } else if (message.im_Class == IDCMP_MouseMoved && !reuse &&
               (gadget->gg_Activation & GACT_FOLLOWMOUSE) != 0) {
        report_as(window, message, reported, IDCMP_MouseMoved, gadget, message.im_Code);
    }
    if (reuse)
        reported = false;
    return reuse;
}

int32_t edit_string_gadget(Window* window, Gadget* gadget, IDCMPMsg& message, uintptr_t result[3])
{
    return EditStringGadget(window, gadget, &message, result);
}

bool update_gadget_hover(Window* window, POINT point)
{
    // A window without gadgets keeps whatever pointer it shows.
    if (window == nullptr || window->win_FirstGadget == nullptr)
        return true;
    // A custom gadget may close the window as it is drawn or asked: nothing more is done
    // in it then.
    const windows::CloseWatch watch(window);
    const auto closed = [&watch]() { return watch.closed(); };
    Gadget* hovered = nullptr;
    Gadget* candidate = nullptr;
    for (Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
         gadget = gadget->gg_NextGadget) {
        if ((gadget->gg_Flags & GFLG_HOVER) != 0)
            hovered = gadget;
        if ((gadget->gg_Flags & (GFLG_HIDDEN | GFLG_DISABLED)) != 0) {
            gadget->gg_Flags &= ~GFLG_HOVER;
            continue;
        }
        if (contains(gadget, point))
            candidate = gadget;
    }
    // Drawn or asked, a gadget may also take gadgets out of the list, the one under the
    // pointer too, and their owner free them: one gone is no longer under the pointer.
    const windows::GadgetWatch candidate_watch(candidate);
    const auto candidate_gone = [&candidate_watch, &candidate]() {
        return candidate != nullptr && candidate_watch.removed();
    };
    if (hovered != nullptr && hovered != candidate && (hovered->gg_Flags & GFLG_HOVER) != 0) {
        hovered->gg_Flags &= ~GFLG_HOVER;
        const bool custom = is_custom(hovered);
        render(window, hovered, GREDRAW_HOVER);
        if (custom && closed())
            return false;
        if (candidate_gone())
            candidate = nullptr;
    }
    if (candidate != nullptr && is_custom(candidate)) {
        const uintptr_t answer = pointer_test(window, candidate, point, 0);
        if (closed())
            return false;
        if (answer != GMR_POINTERTAKEN || candidate_gone()) {
            candidate = nullptr;
        } else if ((candidate->gg_Flags & GFLG_HOVER) == 0) {
            candidate->gg_Flags |= GFLG_HOVER;
            render(window, candidate, GREDRAW_HOVER);
            if (closed())
                return false;
            if (candidate_gone())
                candidate = nullptr;
        }
    } else if (candidate != nullptr) {
        candidate->gg_Flags |= GFLG_HOVER;
        // The pointer's overlay, drawn as it is applied, may close the window.
        ApplyPointer(candidate->gg_Pointer != nullptr ? candidate->gg_Pointer : ObtainPointer(0));
        if (closed())
            return false;
    }
    windows::GadgetWalk walk(window, window->win_FirstGadget);
    while (Gadget* gadget = walk.next()) {
        if (gadget == candidate || !is_custom(gadget))
            continue;
        pointer_test(window, gadget, point, 1);
        if (closed())
            return false;
    }
    if (candidate == nullptr)
        ApplyPointer(window->win_Pointer != nullptr ? window->win_Pointer : ObtainPointer(0));
    return !closed();
}

bool gadgets_lose_hover(Window* window)
{
    if (window == nullptr)
        return true;
    const windows::CloseWatch watch(window);
    // Drawn or asked, a gadget may take gadgets out of the list, itself too, and their
    // owner free them.
    windows::GadgetWalk walk(window, window->win_FirstGadget);
    while (Gadget* gadget = walk.next()) {
        const bool hovered = (gadget->gg_Flags & GFLG_HOVER) != 0;
        gadget->gg_Flags &= ~GFLG_HOVER;
        if (!is_custom(gadget))
            continue;
        const windows::GadgetWatch removal(gadget);
        if (hovered)
            render(window, gadget, GREDRAW_HOVER);
        // Drawn or asked, the gadget may close the window: nothing more is done in it then.
        if (watch.closed())
            return false;
        if (removal.removed())
            continue;
        pointer_test(window, gadget, POINT{-1, -1}, 1);
        if (watch.closed())
            return false;
    }
    return true;
}

Menu* gadget_popup_query(Window* window, POINT point, bool& shown)
{
    shown = false;
    Gadget* target = nullptr;
    for (Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
         gadget = gadget->gg_NextGadget) {
        if ((gadget->gg_Flags & (GFLG_HIDDEN | GFLG_DISABLED)) == 0 && gadget->gg_Activation != 0 &&
            contains(gadget, point))
            target = gadget;
    }
    if (target == nullptr)
        return nullptr;
    // The gadget may close the window as it goes active or is asked, or be taken out of
    // the list (and freed): no menu then.
    const windows::CloseWatch watch(window);
    const windows::GadgetWatch target_watch(target);
    const auto closed = [&watch, &target_watch]() {
        return watch.closed() || target_watch.removed();
    };
    ActivateGadget(window, target);
    if (closed() || !is_custom(target))
        return nullptr;
    int32_t handled = 0;
    Menu* menu = GadgetPopupQuery(window, target, point.x, point.y, &handled);
    if (closed())
        return nullptr;
    if (handled != 0) {
        shown = true;
        return menu;
    }
    if (menu == nullptr || menu->mu_Kind != MENUKIND_POPUP)
        return nullptr;
    target->gg_Activation |= GACT_ACTIVEGADGET;
    return menu;
}

uintptr_t gadget_popup_closed(Window* window, void* item)
{
    // The gadget hears of the closing once, when the menu is hidden; a chosen item goes
    // to the window as any menu pick does.
    if (window == nullptr || item != nullptr)
        return 0;
    Gadget* active = windows::active_gadget(window);
    if (active == nullptr || !is_custom(active))
        return 0;
    return GadgetPopupClosed(window, active, 0);
}

}

extern "C" {

OSMARK_API uintptr_t GadgetHitTest(Window* window, Gadget* gadget, int32_t x, int32_t y) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    gpHitTest message{GM_HITTEST, nullptr, x, y, 0};
    return send(window, gadget, &message);
}

OSMARK_API uintptr_t GadgetRender(Window* window, Gadget* gadget, uint32_t mode) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    return render(window, gadget, mode);
}

OSMARK_API uintptr_t GadgetGoActive(Window* window, Gadget* gadget, IDCMPMsg* message, int32_t x,
                                    int32_t y, int32_t* termination) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    gpInput input{GM_GOACTIVE, nullptr, message, termination, x, y};
    return send(window, gadget, &input);
}

OSMARK_API uintptr_t GadgetHandleInput(Window* window, Gadget* gadget, IDCMPMsg* message, int32_t x,
                                       int32_t y, int32_t* termination) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    gpInput input{GM_HANDLEINPUT, nullptr, message, termination, x, y};
    return send(window, gadget, &input);
}

OSMARK_API uintptr_t GadgetGoInactive(Window* window, Gadget* gadget, uint32_t abort) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    return go_inactive(window, gadget, abort);
}

OSMARK_API uintptr_t GadgetHelpTest(Window* window, Gadget* gadget, int32_t x, int32_t y) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    gpHitTest message{GM_HELPTEST, nullptr, x, y, 0};
    return send(window, gadget, &message);
}

OSMARK_API uintptr_t GadgetLayout(Window* window, Gadget* gadget, uint32_t initial) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    gpLayout message{GM_LAYOUT, nullptr, initial};
    return send(window, gadget, &message);
}

OSMARK_API uintptr_t GadgetPointerTest(Window* window, Gadget* gadget, int32_t x, int32_t y,
                                       uint32_t flags) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    return pointer_test(window, gadget, POINT{x, y}, flags);
}

OSMARK_API uintptr_t GadgetEraseExclusion(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    gpEraseExclusion message{GM_ERASEEXCLUSION, nullptr, 0};
    return send(window, gadget, &message);
}

OSMARK_API uintptr_t GadgetPopupClosed(Window* window, Gadget* gadget, uintptr_t word) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    gpPopupClosed message{GM_POPUPCLOSED, nullptr, word};
    return send(window, gadget, &message);
}

OSMARK_API Menu* GadgetPopupQuery(Window* window, Gadget* gadget, int32_t x, int32_t y,
                                  int32_t* handled) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    intptr_t result = 0;
    gpPopupQuery message{GM_POPUPQUERY, nullptr, x, y, &result};
    auto* menu = reinterpret_cast<Menu*>(send(window, gadget, &message));
    if (handled != nullptr)
        *handled = result == -1 ? 1 : 0;
    return menu;
}

OSMARK_API void RelayoutGadgets(Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window != nullptr)
        osmark::windows::lay_out_gadgets(window, window->win_FirstGadget, 0);
}

OSMARK_API uint32_t BroadcastGadgetChange(uint32_t change) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    osmark_count_gadget_change(change);
    // A gadget may close its own window or any other as it hears of the change: the
    // windows open now are taken first, and each hears of it only while it is open (one
    // closed leaves its place empty, whatever is opened after it).
    std::vector<Window*> windows;
    try {
        size_t count = 0;
        for (const Window* window = GetFirstWindow(); window != nullptr; window = window->win_Next)
            ++count;
        windows.reserve(count);
    } catch (const std::bad_alloc&) {
        // Without the list the walk follows the windows themselves and ends at one closed
        // meanwhile.
        osmark::set_io_error(IoErrNoMemory);
        for (Window* window = GetFirstWindow(); window != nullptr; window = window->win_Next) {
            if (!tell_gadgets_of_change(window, change))
                break;
        }
        return 0;
    }
    for (Window* window = GetFirstWindow(); window != nullptr; window = window->win_Next)
        windows.push_back(window);
    // Each gadget of these windows hears of it once, in whichever window it stands when
    // that window's walk meets it; one moved where no walk met it (into a window told
    // already, or opened meanwhile) is told in a further round over the windows open then,
    // as long as a round tells one. Without the memory to list the gadgets or the windows
    // again, each window's walk tells the gadgets it meets.
    OwedGadgets owed;
    const bool listed = owed.take_windows(windows);
    const auto tell_windows = [&]() {
        const osmark::windows::CloseWatch open(windows.data(), windows.size());
        for (Window* window : windows) {
            if (window != nullptr)
                tell_gadgets_of_change(window, change, listed ? &owed : nullptr);
        }
    };
    tell_windows();
    for (size_t before = SIZE_MAX; listed && owed.left() != 0 && owed.left() < before;) {
        before = owed.left();
        windows.clear();
        try {
            for (Window* window = GetFirstWindow(); window != nullptr; window = window->win_Next)
                windows.push_back(window);
        } catch (const std::bad_alloc&) {
            osmark::set_io_error(IoErrNoMemory);
            break;
        }
        tell_windows();
    }
    return 0;
}

OSMARK_API uint32_t ActivateGadget(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || gadget == nullptr)
        return 0;
    const uint32_t kind = kind_of(gadget);
    if ((kind != GTYP_STRGADGET && kind != GTYP_CUSTOMGADGET) || !in_list(window, gadget))
        return 0;
    // A custom gadget's go active or go inactive may close the window: nothing more is
    // done in it then.
    // It may take gadgets out of the list too, this one or the one going inactive, and
    // their owner free them: nothing more is done with a gadget gone.
    const osmark::windows::CloseWatch window_watch(window);
    const osmark::windows::GadgetWatch watch(gadget);
    const auto closed = [&window_watch, &watch]() {
        return window_watch.closed() || watch.removed();
    };
    if (Gadget* current = osmark::windows::active_gadget(window);
        current != nullptr && current != gadget) {
        const osmark::windows::GadgetWatch current_watch(current);
        if (is_custom(current))
            go_inactive(window, current, 1);
        else if (kind_of(current) == GTYP_STRGADGET)
            DisplayCaret(0);
        // One taken out of the list meanwhile was let go there; one of a window closed
        // meanwhile went with it. Their owner may have freed either.
        if (!window_watch.closed() && !current_watch.removed())
            current->gg_Activation &= ~GACT_ACTIVEGADGET;
        if (closed())
            return 0;
        if (!current_watch.removed() && kind_of(current) == GTYP_STRGADGET) {
            // The pointer's overlay, drawn as the pointer hides and shows for the drawing,
            // may close the window or take the gadget away too.
            __RenderStringContainer(window, current);
            if (closed())
                return 0;
        }
    }
    if (kind == GTYP_STRGADGET) {
        osmark::windows::activate_string_gadget(window, gadget);
        __RenderStringContainer(window, gadget);
        if (closed())
            return 0;
    } else {
        int32_t termination = 0;
        const uintptr_t result = GadgetGoActive(window, gadget, nullptr, 0, 0, &termination);
        if (closed())
            return 0;
        if (result == GMR_MEACTIVE) {
            gadget->gg_Activation |= GACT_ACTIVEGADGET;
        } else {
            go_inactive(window, gadget, 1);
            if (closed())
                return 0;
        }
    }
    return gadget->gg_Activation & GACT_ACTIVEGADGET;
}

OSMARK_API Gadget* NextTabGadget(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || gadget == nullptr)
        return nullptr;
    for (Gadget* next = gadget->gg_NextGadget; next != nullptr; next = next->gg_NextGadget) {
        if (is_tab_stop(next))
            return next;
    }
    for (Gadget* next = window->win_FirstGadget; next != nullptr && next != gadget;
         next = next->gg_NextGadget) {
        if (is_tab_stop(next))
            return next;
    }
    return nullptr;
}

OSMARK_API Gadget* PreviousTabGadget(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || gadget == nullptr)
        return nullptr;
    Gadget* before = nullptr;
    Gadget* after = nullptr;
    bool past = false;
    for (Gadget* other = window->win_FirstGadget; other != nullptr; other = other->gg_NextGadget) {
        if (other == gadget) {
            past = true;
            continue;
        }
        if (!is_tab_stop(other))
            continue;
        if (past)
            after = other;
        else
            before = other;
    }
    return before != nullptr ? before : after;
}
}

// The gadget methods that the window layer sends itself: a custom gadget's class is
// called with the gadget and a message whose second word is the window's context.

#include "gui/windows/windows_internal.h"

namespace osmark::windows {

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
    const bool known = is_library_window(window);
    for (Gadget* gadget = first; gadget != nullptr; gadget = gadget->gg_NextGadget) {
        if (!is_custom(gadget))
            continue;
        gpLayout message{GM_LAYOUT, nullptr, initial};
        send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&message));
        // A gadget may close the window from its layout: the record is gone then.
        if (known && !is_library_window(window))
            return false;
    }
    return true;
}

}

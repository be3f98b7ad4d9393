// What the gadget classes share: the gadget class itself, the box test of gadgets, the
// look at a gadget's record and render, and the pointer hidden while they draw.
#ifndef OSMARK_GUI_CLASSES_GADGET_CLASSES_INTERNAL_H
#define OSMARK_GUI_CLASSES_GADGET_CLASSES_INTERNAL_H

#include "osmark/classes.h"
#include "osmark/gadgets.h"
#include "osmark/images.h"
#include "osmark/pointers.h"
#include "osmark/regions.h"
#include "gui/windows/windows_internal.h"

namespace osmark {

// A gadget object held across a call that reaches outside code: its own notification (a
// hook, a window's message function, other gadgets and their hooks), a part's or an image
// object's method, a hook of the caller's. That code may close the window of the context
// or dispose of the gadget: a class touches neither after that, and goes on, if at all,
// without the context.
class NotifyingGadget : public windows::HeldGadget {
public:
    NotifyingGadget(const GadgetContext* context, const Object* object)
        : HeldGadget(context != nullptr ? context->gc_Window : nullptr,
                     reinterpret_cast<const Gadget*>(object)),
          // The sender's record, which the classes pass on and never write.
          m_context(const_cast<GadgetContext*>(context))
    {
    }
    // The window closed (its port gone with it) or the gadget disposed of: a gadget taken
    // out of its list is still the class's own.
    bool gone() const { return window_closed() || gadget_freed(); }
    // The context to go on with: the one given, or NULL once its window was closed, so
    // that nothing more is drawn into it or told with it.
    GadgetContext* context() const { return window_closed() ? nullptr : m_context; }

private:
    GadgetContext* m_context;
};

// "gadgetclass", or NULL before the classes are set up.
Class* gadget_class() noexcept;
// "buttongclass" and "frbuttonclass", likewise.
Class* button_class() noexcept;
Class* frbutton_class() noexcept;
// Whether the point lies in the gadget's box, edges included.
bool gadget_contains(const Gadget* gadget, int32_t x, int32_t y);

// An object of a gadget class is its gadget record.
inline Gadget* gadget_of(Object* object)
{
    return reinterpret_cast<Gadget*>(object);
}

// The gadget's render when it is an image, else NULL.
inline Image* render_image(const Gadget* gadget)
{
    if ((gadget->gg_Flags & GFLG_GADGIMAGE) == 0)
        return nullptr;
    return static_cast<Image*>(gadget->gg_GadgetRender);
}

// Whether the image is an image object rather than a plain image: objects mark their
// image record with this depth.
inline bool is_object(const Image* image)
{
    constexpr uint16_t kObjectDepth = 0xFFFF;
    return image != nullptr && image->im_Depth == kObjectDepth;
}

// GM_ERASEEXCLUSION for a gadget that covers its whole box: the box is cut out of the
// port's clip so that an erase leaves the gadget alone. 0 for a hidden gadget, which
// covers nothing.
inline uintptr_t exclude_gadget_box(const Gadget& gadget, const gpEraseExclusion* message)
{
    constexpr int32_t kClipSubtract = 5;
    if ((gadget.gg_Flags & GFLG_HIDDEN) != 0)
        return 0;
    const GadgetContext* context = message->gpee_Context;
    if (context != nullptr && context->gc_RPort != nullptr) {
        const RectangleBox box{gadget.gg_LeftEdge, gadget.gg_TopEdge,
                               gadget.gg_LeftEdge + gadget.gg_Width,
                               gadget.gg_TopEdge + gadget.gg_Height};
        InstallClipRect(context->gc_RPort, &box, kClipSubtract);
    }
    return 1;
}

inline void set_flag(uint32_t& flags, uint32_t flag, bool on)
{
    flags = on ? (flags | flag) : (flags & ~flag);
}

// Hides the mouse pointer while it lives: gadgets draw with the pointer hidden. Hiding
// and showing call the drawing function of the pointer's overlay, which may close any
// window, the one drawn into too (its port goes with it). The window drawn into is watched
// from before the hide: once closed() nothing of it may be touched. What follows the show,
// as this ends, is for the drawing's caller to watch (a HeldGadget or NotifyingGadget
// taken before the drawing).
class HiddenPointer {
public:
    // window: the window drawn into; NULL for a port of no window.
    explicit HiddenPointer(const Window* window) : m_window(window) { ShowPointer(0); }
    ~HiddenPointer() { ShowPointer(1); }
    HiddenPointer(const HiddenPointer&) = delete;
    HiddenPointer& operator=(const HiddenPointer&) = delete;

    bool closed() const { return m_window.closed(); }

private:
    windows::CloseWatch m_window;
};

}

#endif

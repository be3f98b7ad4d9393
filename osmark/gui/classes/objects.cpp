// Sending methods to objects and the object calls built on it: creation by class or
// by name, disposal, setting and getting attributes, walking lists of objects.
//
// Objects of gadget and image classes (CLF_GUI) belong to the GUI thread, as do the
// lookups by name in the class registry; the calls check that where they begin.
//
// A dispatcher is called directly through the class's typed dispatcher word rather
// than through CallHookA, whose entry type differs; a class without a dispatcher
// answers all ones, as a hook without an entry does.

#include "gui/classes/classes_internal.h"
#include "gui/gui_thread.h"
#include "osmark/raster_ports.h"
#include "osmark/windows.h"

namespace {

constexpr uintptr_t kNoDispatcher = ~uintptr_t{0};

uintptr_t call_dispatcher(Class* cl, Object* object, Msg* message)
{
    if (cl->cl_Dispatcher == nullptr)
        return kNoDispatcher;
    return cl->cl_Dispatcher(cl, object, message);
}

[[maybe_unused]] bool is_gui_class(const Class* cl)
{
    return (cl->cl_Flags & CLF_GUI) != 0;
}

Msg* as_message(void* record)
{
    return static_cast<Msg*>(record);
}

// Classes keep tag lists read-only; the message word is not const only because it is
// walked with NextTagItem.
TagItem* message_tags(const TagItem* tags)
{
    return const_cast<TagItem*>(tags);
}

}

extern "C" {

OSMARK_API uintptr_t DoMethodA(Object* object, Msg* message) noexcept
{
    if (object == nullptr || message == nullptr)
        return 0;
    Class* cl = OBJECT_CLASS(object);
    if (cl == nullptr)
        return 0;
    OSMARK_GUI_THREAD_ONLY_IF(is_gui_class(cl));
    return call_dispatcher(cl, object, message);
}

OSMARK_API uintptr_t DoSuperMethodA(Class* cl, Object* object, Msg* message) noexcept
{
    if (cl == nullptr || cl->cl_Super == nullptr || object == nullptr || message == nullptr)
        return 0;
    return call_dispatcher(cl->cl_Super, object, message);
}

OSMARK_API uintptr_t CoerceMethodA(Class* cl, Object* object, Msg* message) noexcept
{
    if (cl == nullptr || object == nullptr || message == nullptr)
        return 0;
    OSMARK_GUI_THREAD_ONLY_IF(is_gui_class(cl));
    return call_dispatcher(cl, object, message);
}

OSMARK_API Object* NewObjectA(Class* cl, const char* name, const TagItem* tags) noexcept
{
    OSMARK_GUI_THREAD_ONLY_IF(cl == nullptr || is_gui_class(cl));
    if (cl == nullptr) {
        if (name == nullptr)
            return nullptr;
        cl = ObtainClass(name);
        if (cl == nullptr) {
            if (GetTagData(OBJA_NoRequester, 0, tags) == 0)
                osmark::show_missing_class_requester(name);
            return nullptr;
        }
    }
    // A class without a dispatcher cannot make anything: its all-ones answer is no
    // object.
    if (cl->cl_Dispatcher == nullptr)
        return nullptr;
    SetMsg message = {OM_NEW, message_tags(tags), nullptr};
    return reinterpret_cast<Object*>(
        call_dispatcher(cl, reinterpret_cast<Object*>(cl), as_message(&message)));
}

OSMARK_API void DisposeObject(Object* object) noexcept
{
    Msg message = {OM_DISPOSE};
    DoMethodA(object, &message);
}

OSMARK_API uintptr_t SetAttrsA(Object* object, Window* window, const TagItem* tags) noexcept
{
    if (object == nullptr)
        return 0;
    GadgetContext context = {};
    GadgetContext* sent_context = nullptr;
    if (window != nullptr && (window->win_Flags & WFLG_VISIBLE) != 0) {
        RastPort* port = window->win_RPort;
        if (port != nullptr) {
            const APenData pen = {0, 1, 0};
            SetAPenData(port, &pen);
            SetDrMd(port, -1);
        }
        context.gc_Window = window;
        context.gc_RPort = port;
        context.gc_Left = window->win_Left;
        context.gc_Top = window->win_Top;
        context.gc_Width = window->win_Width;
        context.gc_Height = window->win_Height;
        sent_context = &context;
    }
    SetMsg message = {OM_SET, message_tags(tags), sent_context};
    return DoMethodA(object, as_message(&message));
}

OSMARK_API int32_t GetAttr(uint32_t attribute, Object* object, uintptr_t* result) noexcept
{
    if (object == nullptr || result == nullptr)
        return 0;
    GetAttrMsg message = {OM_GET, attribute, result};
    return static_cast<int32_t>(DoMethodA(object, as_message(&message)));
}

OSMARK_API Object* NextObject(Node** cursor) noexcept
{
    if (cursor == nullptr || *cursor == nullptr)
        return nullptr;
    Node* node = *cursor;
    // The list's end sentinel is the one node without a successor.
    if (node->ln_Succ == nullptr)
        return nullptr;
    *cursor = node->ln_Succ;
    return ObjectOfHeader(reinterpret_cast<ObjectHeader*>(node));
}
}

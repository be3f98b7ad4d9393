// "rootclass": the one class without a superclass. It allocates and frees objects,
// links them to lists and answers the attributes every object has; every other root
// method it accepts and ignores.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/member_walk.h"
#include "gui/gui_thread.h"
#include "gui/windows/windows_internal.h"
#include "osmark/lists.h"
#include "osmark/memory.h"

#include <atomic>
#include <cstddef>

namespace {

// Static, so that it lives whatever becomes of the class table.

uintptr_t new_object(Class* true_class)
{
    const uint64_t size =
        uint64_t{sizeof(ObjectHeader)} + true_class->cl_InstOffset + true_class->cl_InstSize;
    if (size > UINT32_MAX)
        return 0;
    auto* header = static_cast<ObjectHeader*>(CAllocVec(1, static_cast<uint32_t>(size)));
    if (header == nullptr)
        return 0;
    header->oh_Node.mln_Succ = &header->oh_Node;
    header->oh_Node.mln_Pred = &header->oh_Node;
    header->oh_Class = true_class;
    // Objects of stream, thread and timer classes are made and freed on several threads
    // (a thread object may free itself on its worker): the count changes atomically.
    std::atomic_ref<uint32_t>(true_class->cl_ObjectCount).fetch_add(1);
    return reinterpret_cast<uintptr_t>(ObjectOfHeader(header));
}

void dispose_object(Object* object)
{
    if (object == nullptr)
        return;
    ObjectHeader* header = ObjectHeaderOf(object);
    Class* true_class = header->oh_Class;
    if (true_class == nullptr)
        return;
    // A gadget freed while the toolkit holds it across the call that frees it (a run
    // being let go, a watch) is not touched after. Only GUI objects are held so.
    if (osmark::on_gui_thread())
        osmark::windows::forget_freed_gadget(object);
    std::atomic_ref<uint32_t> count(true_class->cl_ObjectCount);
    uint32_t live = count.load();
    while (live != 0 && !count.compare_exchange_weak(live, live - 1)) {
    }
    header->oh_Class = nullptr;
    FreeVec(header);
}

uintptr_t get_root_attribute(const GetAttrMsg* message)
{
    uintptr_t value = 0;
    switch (message->gm_AttrID) {
    case OBJA_AlwaysOne:
        value = 1;
        break;
    case OBJA_AlwaysZero:
        value = 0;
        break;
    default:
        return 0;
    }
    if (message->gm_Storage != nullptr)
        *message->gm_Storage = value;
    return 1;
}

Node* node_of(Object* object)
{
    return reinterpret_cast<Node*>(ObjectHeaderOf(object));
}

uintptr_t dispatch_root(Class* /*cl*/, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return new_object(reinterpret_cast<Class*>(object));
    case OM_DISPOSE:
        dispose_object(object);
        return 0;
    case OM_GET:
        return get_root_attribute(reinterpret_cast<GetAttrMsg*>(message));
    case OM_ADDTAIL: {
        List* list = reinterpret_cast<AddTailMsg*>(message)->atm_List;
        if (list != nullptr)
            AddTail(list, node_of(object));
        return 0;
    }
    case OM_REMOVE: {
        // Linked to itself again, so that a second removal changes nothing. A walk over
        // the list that is about to reach it moves on first.
        ObjectHeader* header = ObjectHeaderOf(object);
        osmark::MemberWalk::note_removal(node_of(object));
        Remove(node_of(object));
        header->oh_Node.mln_Succ = &header->oh_Node;
        header->oh_Node.mln_Pred = &header->oh_Node;
        return 0;
    }
    default:
        return 0;
    }
}

}

namespace osmark {

Class* root_class() noexcept
{
    return &built_in_classes().root;
}

void SetupRootClass() noexcept
{
    Class& root = built_in_classes().root;
    root = Class{};
    root.cl_Dispatcher = dispatch_root;
    root.cl_ID = "rootclass";
    (void)AddClass(&root); // the first class of an empty list: nothing can refuse it
}

}

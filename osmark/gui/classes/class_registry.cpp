// The class registries: the class table (every class made and not yet freed) and the
// public list (classes found by name, newest at the head), with the calls that make,
// publish, withdraw and free classes, and the clean-up at unload.
//
// A name is published once per exact spelling; lookups ignore case, so of two names
// that differ only in case the one nearer the head wins. A newer version of a public
// name supersedes the older class, which moves to the tail and is skipped by lookups.

#include "gui/classes/classes_internal.h"
#include "gui/classes/class_setups.h"
#include "osmark/array.h"
#include "osmark/memory.h"
#include "osmark/strings.h"
#include "gui/gui_thread.h"

namespace {

// An entry of the public list.
struct PublicEntry {
    MinNode pe_Node;
    Class* pe_Class;
};

// The class registry: the table of every class made and not yet freed, the public
// list, and the set-ups' clean-ups that ExpungeClasses runs first. It belongs to the GUI
// thread (gui/gui_thread.h), which made it at start-up; the calls that change or search
// it check that in builds with tests, and nothing here takes a lock.
struct ClassRegistry {
    Array* table;
    List public_list;
    bool public_list_made;
    ExitList clean_ups;
};
ClassRegistry& class_registry()
{
    constinit static ClassRegistry registry{nullptr, {}, false, {}};
    return registry;
}

Node* node_of(PublicEntry* entry)
{
    return reinterpret_cast<Node*>(entry);
}

PublicEntry* first_entry()
{
    return reinterpret_cast<PublicEntry*>(class_registry().public_list.lh_Head);
}

PublicEntry* next_entry(PublicEntry* entry)
{
    return reinterpret_cast<PublicEntry*>(entry->pe_Node.mln_Succ);
}

// The list's end sentinel has no successor.
bool is_end(const PublicEntry* entry)
{
    return entry->pe_Node.mln_Succ == nullptr;
}

PublicEntry* entry_of(const Class* cl)
{
    if (!class_registry().public_list_made)
        return nullptr;
    for (PublicEntry* entry = first_entry(); !is_end(entry); entry = next_entry(entry)) {
        if (entry->pe_Class == cl)
            return entry;
    }
    return nullptr;
}

PublicEntry* entry_named_exactly(const char* name)
{
    for (PublicEntry* entry = first_entry(); !is_end(entry); entry = next_entry(entry)) {
        if (StrCmp(entry->pe_Class->cl_ID, name) == 0)
            return entry;
    }
    return nullptr;
}

uint32_t instance_offset_below(const Class* superclass)
{
    const uint64_t end = uint64_t{superclass->cl_InstOffset} + superclass->cl_InstSize;
    const uint64_t aligned =
        (end + CLASS_INSTANCE_ALIGNMENT - 1) / CLASS_INSTANCE_ALIGNMENT * CLASS_INSTANCE_ALIGNMENT;
    return aligned > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(aligned);
}

uint32_t table_count()
{
    return class_registry().table != nullptr ? ArrayGetCount(class_registry().table) : 0;
}

Class* table_class(uint32_t index)
{
    return reinterpret_cast<Class*>(ArrayGet(class_registry().table, index));
}

// Frees every class in the table whose superclass is cl. Freeing one may free its own
// subclasses too, all of them later in the table (a class is made after its
// superclass), so after a shrink the walk steps back by what went, never past an
// entry that has not been visited.
void free_subclasses(const Class* cl)
{
    uint32_t index = 0;
    while (index < table_count()) {
        Class* candidate = table_class(index);
        if (candidate->cl_Super != cl) {
            ++index;
            continue;
        }
        const uint32_t before = table_count();
        FreeClass(candidate);
        const uint32_t removed = before - table_count();
        if (removed == 0)
            ++index;
        else
            index = removed > index ? 0 : index - removed + 1;
    }
}

uint32_t public_entry_count()
{
    uint32_t count = 0;
    for (PublicEntry* entry = first_entry(); !is_end(entry); entry = next_entry(entry))
        ++count;
    return count;
}

// One pass of the clean-up: frees the public classes without subclasses, objects or
// not; answers how many were kept for their subclasses.
uint32_t expunge_pass()
{
    uint32_t kept = 0;
    PublicEntry* entry = first_entry();
    while (!is_end(entry)) {
        PublicEntry* next = next_entry(entry);
        Class* cl = entry->pe_Class;
        if (StriCmp(cl->cl_ID, "rootclass") != 0) {
            if (cl->cl_SubclassCount == 0) {
                cl->cl_ObjectCount = 0;
                FreeClass(cl);
                // Unloading a module may have withdrawn other classes, the next one
                // among them: start over.
                next = first_entry();
                kept = 0;
            } else {
                ++kept;
            }
        }
        entry = next;
    }
    return kept;
}

}

namespace osmark {

bool create_class_registries() noexcept
{
    ClassRegistry& registry = class_registry();
    if (!registry.public_list_made) {
        NewList(&registry.public_list);
        registry.public_list_made = true;
    }
    if (registry.table == nullptr)
        registry.table = ArrayCreate();
    return registry.table != nullptr;
}

bool class_registries_made() noexcept
{
    return class_registry().table != nullptr;
}

void add_class_clean_up(ExitProc procedure) noexcept
{
    AddExitProc(&class_registry().clean_ups, procedure);
}

Class* find_public_class(const char* name) noexcept
{
    if (name == nullptr || !class_registry().public_list_made)
        return nullptr;
    for (PublicEntry* entry = first_entry(); !is_end(entry); entry = next_entry(entry)) {
        Class* cl = entry->pe_Class;
        if ((cl->cl_Flags & CLF_SUPERSEDED) == 0 && StriCmp(cl->cl_ID, name) == 0)
            return cl;
    }
    return nullptr;
}

}

extern "C" {

OSMARK_API Class* MakeClass(const char* name, const char* super_name, Class* superclass,
                            uint32_t instance_size) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (super_name == nullptr && superclass == nullptr)
        return nullptr;
    if (class_registry().table == nullptr)
        return nullptr;
    if (superclass == nullptr)
        superclass = ObtainClass(super_name);
    if (superclass == nullptr)
        return nullptr;
    auto* cl = static_cast<Class*>(CAllocVec(1, sizeof(Class)));
    if (cl == nullptr)
        return nullptr;
    cl->cl_Super = superclass;
    cl->cl_Flags = superclass->cl_Flags & CLF_GUI;
    cl->cl_ID = name;
    cl->cl_InstOffset = instance_offset_below(superclass);
    cl->cl_InstSize = instance_size;
    if (ArrayAdd(class_registry().table, reinterpret_cast<uintptr_t>(cl)) < 0) {
        FreeVec(cl);
        return nullptr;
    }
    ++superclass->cl_SubclassCount;
    return cl;
}

OSMARK_API int32_t AddClass(Class* cl) noexcept
{
    ClassRegistry& registry = class_registry();
    OSMARK_GUI_THREAD_ONLY();
    if (cl == nullptr || cl->cl_ID == nullptr || cl->cl_ID[0] == '\0' || !registry.public_list_made)
        return 0;
    PublicEntry* older = entry_named_exactly(cl->cl_ID);
    if (older != nullptr && cl->cl_Version <= older->pe_Class->cl_Version)
        return 0;
    // The entry is made before the older class is touched, so that running out of
    // memory leaves the list as it was.
    auto* entry = static_cast<PublicEntry*>(CAllocVec(1, sizeof(PublicEntry)));
    if (entry == nullptr)
        return 0;
    if (older != nullptr) {
        older->pe_Class->cl_Flags |= CLF_SUPERSEDED;
        Remove(node_of(older));
        AddTail(&registry.public_list, node_of(older));
    }
    entry->pe_Class = cl;
    cl->cl_Flags |= CLF_PUBLIC;
    AddHead(&registry.public_list, node_of(entry));
    return 1;
}

OSMARK_API void RemoveClass(Class* cl) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (cl == nullptr || (cl->cl_Flags & CLF_PUBLIC) == 0)
        return;
    PublicEntry* entry = entry_of(cl);
    if (entry != nullptr) {
        Remove(node_of(entry));
        FreeVec(entry);
    }
    cl->cl_Flags &= ~CLF_PUBLIC;
}

OSMARK_API int32_t FreeClass(Class* cl) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (cl == nullptr || (cl->cl_Flags & CLF_FREEING) != 0)
        return 1;
    RemoveClass(cl);
    if (cl->cl_ObjectCount != 0)
        return 0;
    if (cl->cl_SubclassCount != 0) {
        free_subclasses(cl);
        if (cl->cl_SubclassCount != 0)
            return 0;
    }
    cl->cl_Flags |= CLF_FREEING;
    if ((cl->cl_Flags & CLF_MODULE) != 0 && cl->cl_Module != nullptr)
        CloseModuleA(cl->cl_Module);
    Class* superclass = cl->cl_Super;
    if (superclass != nullptr && superclass->cl_SubclassCount != 0)
        --superclass->cl_SubclassCount;
    // The static "rootclass" record is never in the table, and is never freed. Once the
    // expunge has deleted the table, the classes it kept (private ones and their
    // superclasses) still came from MakeClass.
    const bool made =
        class_registry().table != nullptr
            ? ArrayRemoveItem(class_registry().table, reinterpret_cast<uintptr_t>(cl)) >= 0
            : cl != osmark::root_class();
    if (made)
        FreeVec(cl);
    return 1;
}

OSMARK_API void ExpungeClasses(void) noexcept
{
    ClassRegistry& registry = class_registry();
    OSMARK_GUI_THREAD_ONLY();
    // The set-ups' own clean-ups still need their classes; once run they are gone, so
    // the expunge at unload that follows a program's own finds nothing left to do.
    CallAllExitProcs(&registry.clean_ups);
    if (!registry.public_list_made)
        return;
    uint32_t previous = public_entry_count();
    for (;;) {
        const uint32_t kept = expunge_pass();
        if (kept == previous || kept == 0)
            break;
        previous = kept;
    }
    while (Node* node = RemHead(&registry.public_list)) {
        auto* entry = reinterpret_cast<PublicEntry*>(node);
        entry->pe_Class->cl_Flags &= ~CLF_PUBLIC;
        FreeVec(entry);
    }
    registry.public_list_made = false;
    ArrayDelete(registry.table);
    registry.table = nullptr;
}
}

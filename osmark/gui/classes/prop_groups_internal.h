// What the scroller and slider classes share: both are groups around a prop whose set
// and update pass parts of their tags on to a member.
#ifndef OSMARK_GUI_CLASSES_PROP_GROUPS_INTERNAL_H
#define OSMARK_GUI_CLASSES_PROP_GROUPS_INTERNAL_H

#include "osmark/classes.h"
#include "osmark/gadgets.h"
#include "osmark/tags.h"
#include "osmark/windows.h"

#include <cstdint>

namespace osmark::prop_groups {

// A signed number as a tag's data word.
inline uintptr_t word(int32_t value)
{
    return static_cast<uintptr_t>(static_cast<intptr_t>(value));
}

inline uintptr_t send_set(Object* object, uintptr_t method, const TagItem* tags,
                          GadgetContext* context)
{
    SetMsg message{method, const_cast<TagItem*>(tags), context};
    return DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

// A copy of the tags with those in the list kept (logic 0) or left out (1); NULL for
// none, or when memory runs out. Free it with FreeTagItems.
inline TagItem* filtered_copy(const TagItem* tags, const Tag* list, uint32_t logic)
{
    if (tags == nullptr)
        return nullptr;
    TagItem* copy = CloneTagItems(tags);
    if (copy != nullptr)
        FilterTagItems(copy, list, logic);
    return copy;
}

// Passes the tags in the list on to the member: while the group is made as a set
// without a window, after that as the group's own set or update.
inline void forward_tags(Object* member, const Msg* message, const Tag* list)
{
    const auto* set = reinterpret_cast<const SetMsg*>(message);
    const bool is_new = message->MethodID == OM_NEW;
    TagItem* forwarded = filtered_copy(set->sm_AttrList, list, 0);
    if (forwarded == nullptr)
        return;
    send_set(member, is_new ? uintptr_t{OM_SET} : message->MethodID, forwarded,
             is_new ? nullptr : set->sm_Context);
    FreeTagItems(forwarded);
}

// The answer of a set or update that changed something: an object of the class itself
// with a context (NULL once the set's window was closed) draws the whole group at once and
// answers 0.
inline uintptr_t render_after_set(Class* cl, Object* object, GadgetContext* context,
                                  uintptr_t result)
{
    if (result == 0 || OBJECT_CLASS(object) != cl || context == nullptr)
        return result;
    gpRender render{GM_RENDER, context, context->gc_RPort, GREDRAW_REDRAW};
    DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&render));
    return 0;
}

}

#endif

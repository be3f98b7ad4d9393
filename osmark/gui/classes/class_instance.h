// OM_NEW as every class answers it: the superclass makes the object first (rootclass
// allocates the block zeroed), then the class sets up its own instance data and reads
// the creation tags into it. A class's dispatcher hands its OM_NEW to new_instance with
// the type of its instance data and its build step; everything else that a class does
// not change it passes to its superclass.
#ifndef OSMARK_GUI_CLASSES_CLASS_INSTANCE_H
#define OSMARK_GUI_CLASSES_CLASS_INSTANCE_H

#include "osmark/classes.h"

#include <memory>
#include <type_traits>

namespace osmark {

// The Instance that class cl keeps in object, at cl's instance offset.
template <typename Instance>
Instance& instance_data(const Class* cl, Object* object) noexcept
{
    return *static_cast<Instance*>(INST_DATA(cl, object));
}

// What a build step that makes parts answers: Missing when one could not be made.
enum class Parts {
    Made,
    Missing
};

// OM_NEW of class cl: the superclass makes the object; cl's Instance is constructed in
// place, value-initialised (its default member initialisers are the class's defaults);
// then build(instance, tags) or build(object, instance, tags) takes the creation tags.
// A build step that cannot fail answers nothing. One that makes parts answers Parts:
// on Missing the object is disposed of from cl up, so cl's OM_DISPOSE must free the parts
// of an instance that build left part-way (those not made are NULL), and OM_NEW answers
// 0: no object is returned half-built. Answers the object, or 0.
template <typename Instance, typename Build>
uintptr_t new_instance(Class* cl, Object* object, Msg* message, Build&& build) noexcept
{
    auto* made = reinterpret_cast<Object*>(DoSuperMethodA(cl, object, message));
    if (made == nullptr)
        return 0;
    Instance& instance = *std::construct_at(static_cast<Instance*>(INST_DATA(cl, made)));
    TagItem* tags = reinterpret_cast<SetMsg*>(message)->sm_AttrList;
    const auto call = [&] {
        if constexpr (std::is_invocable_v<Build&, Instance&, TagItem*>)
            return build(instance, tags);
        else
            return build(made, instance, tags);
    };
    using Answer = decltype(call());
    static_assert(std::is_void_v<Answer> || std::is_same_v<Answer, Parts>,
                  "a build step answers nothing, or Parts when it makes parts");
    if constexpr (std::is_same_v<Answer, Parts>) {
        if (call() == Parts::Missing) {
            Msg dispose{OM_DISPOSE};
            CoerceMethodA(cl, made, &dispose);
            return 0;
        }
    } else {
        call();
    }
    return reinterpret_cast<uintptr_t>(made);
}

}

#endif

// "notifyclass": calls a function with the attributes announced to it (OM_NOTIFY,
// OM_UPDATE), through its map. Timers and folder watches build on it.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/notify_classes_internal.h"

#include "osmark/notify_classes.h"

namespace {

// Instance data of a notify object, sized by the class setup at sizeof(NotifyData). The NTFA_ tags
// set it at OM_NEW and OM_SET, and call_function, OM_GET and notify_value read it.
struct NotifyData {
    // Tag map applied to the cloned list of each announcement before the call; when it is null the
    // function sees the tags as announced.
    TagItem* map;
    NotifyFunction function;
    // Handed unchanged to the function as its third argument.
    uintptr_t function_data;
    // Only stored and read back, through OM_GET and notify_value; nothing in this class acts on
    // it.
    uintptr_t value;
};

NotifyData* notify_data(Object* object)
{
    return static_cast<NotifyData*>(INST_DATA(osmark::built_in_classes().notify, object));
}

// Unknown tags are skipped, and a repeated tag keeps its last value. An OM_SET with a partial list
// therefore changes only the fields it names.
void apply_tags(NotifyData* data, const TagItem* tags)
{
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        switch (item->ti_Tag) {
        case NTFA_Function:
            data->function = reinterpret_cast<NotifyFunction>(item->ti_Data);
            break;
        case NTFA_Map:
            data->map = reinterpret_cast<TagItem*>(item->ti_Data);
            break;
        case NTFA_Value:
            data->value = item->ti_Data;
            break;
        case NTFA_FunctionData:
            data->function_data = item->ti_Data;
            break;
        default:
            break;
        }
    }
}

void call_function(Object* object, const UpdateMsg* message)
{
    const NotifyData* data = notify_data(object);
    // Without a function an announcement costs nothing, not even the clone.
    if (data->function == nullptr)
        return;
    // The function gets a copy, mapped, so that it cannot change the announcer's list.
    TagItem* clone = CloneTagItems(message->um_AttrList);
    if (clone == nullptr)
        return;
    if (data->map != nullptr)
        MapTags(clone, data->map, 1);
    data->function(object, clone, data->function_data);
    FreeTagItems(clone);
}

uintptr_t dispatch_notify(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<NotifyData>(
            cl, object, message, [](NotifyData& data, TagItem* tags) { apply_tags(&data, tags); });
    case OM_SET:
        DoSuperMethodA(cl, object, message);
        apply_tags(notify_data(object), reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return 0;
    // NTFA_Map is not answered here, so a get of it goes to the superclass.
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        const NotifyData* data = notify_data(object);
        uintptr_t value = 0;
        switch (get->gm_AttrID) {
        case NTFA_Function:
            value = reinterpret_cast<uintptr_t>(data->function);
            break;
        case NTFA_Value:
            value = data->value;
            break;
        case NTFA_FunctionData:
            value = data->function_data;
            break;
        default:
            return DoSuperMethodA(cl, object, message);
        }
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = value;
        return 1;
    }
    // The superclass sees the announcement first, then the function runs; the answer is 0 either
    // way.
    case OM_NOTIFY:
    case OM_UPDATE:
        DoSuperMethodA(cl, object, message);
        call_function(object, reinterpret_cast<UpdateMsg*>(message));
        return 0;
    case NTM_WAIT:
        // Nothing to wait for.
        return static_cast<uintptr_t>(-2);
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

namespace notify {

// Reads the instance data with no class check, so the object must be of notifyclass or a class
// below it.
uintptr_t notify_value(Object* object)
{
    return notify_data(object)->value;
}

}

// Must run before any notify object is made or read, because notify_data takes its data offset
// from the class stored here.
void SetupNotifyClass() noexcept
{
    osmark::built_in_classes().notify =
        setup_public_class("notifyclass", "rootclass", sizeof(NotifyData), dispatch_notify);
}

}

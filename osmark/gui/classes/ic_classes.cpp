// "icclass" and "modelclass": passing announced attributes on.
//
// An interconnection object hands what it is told (OM_NOTIFY, OM_UPDATE) to its target
// as an update, through its map, or posts it to a window's message queue. A model does
// the same for each of its members in turn, then for itself. Targets may lead back to
// the sender; an object that is passing an update on does not pass on another one that
// comes back to it meanwhile, so that such a cycle ends instead of recursing for ever.
// A target may also dispose of the object that passes to it (or of the model whose
// member does): every pass under way learns of that and leaves the object alone after.
// It may change a model's members too while the model passes to them; the model's walk
// over them follows such changes and ends.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/member_walk.h"
#include "gui/classes/notify_classes_internal.h"
#include "gui/windows/windows_internal.h"

#include "osmark/messages.h"
#include "osmark/monitors.h"
#include "osmark/notify_classes.h"
#include "osmark/windows.h"
#include "platform/kernel.h"
#include "platform/timing.h"

#include <optional>

namespace {

struct IcData {
    TagItem* map;
    Object* target; // an object, ICTARGET_QUEUE, or NULL
    uintptr_t user_data;
    uint32_t passing; // non-zero while an update is being passed on
};

struct ModelData {
    List members;
};

// An update as an interconnection object sends it: behind a marker and the sender, which
// a receiver may look at to know an update of its own.
struct MarkedUpdate {
    uintptr_t marker;
    Object* sender;
    UpdateMsg update;
};
constexpr uintptr_t kUpdateMarker = 0xFACE0FF;

// A pass under way of an interconnection object or a model, on the stack of the thread
// that passes; the innermost is first. Disposal marks every pass of the object, so
// that none of them touches its memory again.
class Pass {
public:
    explicit Pass(Object* object) : m_object(object), m_outer(t_innermost) { t_innermost = this; }
    ~Pass() { t_innermost = m_outer; }
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    bool object_disposed() const { return m_disposed; }

    static void note_disposal(const Object* object)
    {
        for (Pass* pass = t_innermost; pass != nullptr; pass = pass->m_outer) {
            if (pass->m_object == object)
                pass->m_disposed = true;
        }
    }

private:
    const Object* m_object;
    Pass* m_outer;
    bool m_disposed = false;
    // Each thread keeps its own passes: an object is passed on by the thread that uses it.
    static thread_local Pass* t_innermost;
};
thread_local Pass* Pass::t_innermost = nullptr;

IcData* ic_data(Object* object)
{
    return static_cast<IcData*>(INST_DATA(osmark::built_in_classes().ic, object));
}

void apply_ic_tags(IcData* data, const TagItem* tags)
{
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        switch (item->ti_Tag) {
        case ICNA_Target:
            data->target = reinterpret_cast<Object*>(item->ti_Data);
            break;
        case ICNA_Map:
            data->map = reinterpret_cast<TagItem*>(item->ti_Data);
            break;
        case ICNA_UserData:
            data->user_data = item->ti_Data;
            break;
        default:
            break;
        }
    }
}

}

namespace osmark::notify {

void post_notification(const TagItem* tags, const GadgetContext* context, uint32_t qualifier)
{
    Window* window = context != nullptr ? context->gc_Window : nullptr;
    POINT mouse{};
    MousePosition(&mouse, MOUSEPOSITION_READ);
    const uint32_t now = GetTickCount();
    IDCMPMsg posted{};
    posted.im_Class = IDCMP_AttrNotify;
    posted.im_Code = static_cast<uint32_t>(GetTagData(ICNA_Code, 0, tags));
    posted.im_Qualifier = qualifier;
    posted.im_Address = reinterpret_cast<uintptr_t>(tags);
    posted.im_MouseX = mouse.x;
    posted.im_MouseY = mouse.y;
    posted.im_Seconds = now / 1000;
    posted.im_Milliseconds = now % 1000;
    posted.im_Window = window;
    if (window != nullptr && window->win_MessageFunc != nullptr)
        window->win_MessageFunc(window, &posted);
    else
        PutMsg(&posted);
}

bool is_of_class(Object* object, const Class* cl)
{
    if (object == nullptr || cl == nullptr)
        return false;
    for (const Class* own = OBJECT_CLASS(object); own != nullptr; own = own->cl_Super) {
        if (own == cl)
            return true;
    }
    return false;
}

void pass_on(Object* object, const UpdateMsg* message)
{
    if (!is_of_class(object, osmark::built_in_classes().ic))
        return;
    IcData* data = ic_data(object);
    if (data->target == nullptr || data->passing != 0)
        return;
    TagItem* clone = CloneTagItems(message->um_AttrList);
    if (clone == nullptr)
        return;
    if (data->map != nullptr)
        MapTags(clone, data->map, 1);
    const Pass pass(object);
    ++data->passing;
    if (data->target == ICTARGET_QUEUE) {
        post_notification(clone, message->um_Context, 0);
    } else {
        MarkedUpdate marked{kUpdateMarker, object,
                            UpdateMsg{OM_UPDATE, clone, message->um_Context, message->um_Flags}};
        DoMethodA(data->target, reinterpret_cast<Msg*>(&marked.update));
    }
    // The guard went with a disposed object.
    if (!pass.object_disposed())
        --data->passing;
    FreeTagItems(clone);
}

}

namespace {

uintptr_t dispatch_ic(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<IcData>(
            cl, object, message, [](IcData& data, TagItem* tags) { apply_ic_tags(&data, tags); });
    case OM_SET:
        DoSuperMethodA(cl, object, message);
        apply_ic_tags(ic_data(object), reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return 0;
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        uintptr_t value = 0;
        if (get->gm_AttrID == ICNA_Target)
            value = reinterpret_cast<uintptr_t>(ic_data(object)->target);
        else if (get->gm_AttrID == ICNA_UserData)
            value = ic_data(object)->user_data;
        else
            return DoSuperMethodA(cl, object, message);
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = value;
        return 1;
    }
    case OM_NOTIFY:
    case OM_UPDATE:
        DoSuperMethodA(cl, object, message);
        osmark::notify::pass_on(object, reinterpret_cast<UpdateMsg*>(message));
        return 0;
    case OM_DISPOSE:
        Pass::note_disposal(object);
        return DoSuperMethodA(cl, object, message);
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

ModelData* model_data(Class* cl, Object* object)
{
    return static_cast<ModelData*>(INST_DATA(cl, object));
}

void dispose_members(ModelData* data)
{
    for (;;) {
        Node* cursor = data->members.lh_Head;
        Object* member = NextObject(&cursor);
        if (member == nullptr)
            return;
        DoMethod(member, OM_REMOVE);
        DisposeObject(member);
    }
}

uintptr_t dispatch_model(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<ModelData>(
            cl, object, message, [](ModelData& data, TagItem*) { NewList(&data.members); });
    case OM_DISPOSE:
        dispose_members(model_data(cl, object));
        return DoSuperMethodA(cl, object, message);
    case OM_NOTIFY:
    case OM_UPDATE: {
        UpdateMsg update = *reinterpret_cast<UpdateMsg*>(message);
        const Pass pass(object);
        // A member's target may close the window of the context: the members after it, and
        // the model's own target, hear without it. A context comes from a window, and so
        // from the GUI thread, which alone may watch windows.
        std::optional<osmark::windows::CloseWatch> window;
        if (update.um_Context != nullptr)
            window.emplace(update.um_Context->gc_Window);
        // A member's target may take members out of the model, dispose of them or add
        // some: the walk keeps to the members it began with that are still there.
        osmark::MemberWalk walk(model_data(cl, object)->members);
        while (Object* member = walk.next()) {
            osmark::notify::pass_on(member, &update);
            // A member's target disposed of the model, and so of its members.
            if (pass.object_disposed())
                return 0;
            if (window.has_value() && window->closed())
                update.um_Context = nullptr;
        }
        DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&update));
        return 0;
    }
    case OM_ADDMEMBER: {
        Object* member = reinterpret_cast<MemberMsg*>(message)->mm_Object;
        if (member != nullptr)
            DoMethod(member, OM_ADDTAIL, &model_data(cl, object)->members);
        return 0;
    }
    case OM_REMMEMBER: {
        Object* member = reinterpret_cast<MemberMsg*>(message)->mm_Object;
        if (member != nullptr)
            DoMethod(member, OM_REMOVE);
        return 0;
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupICClass() noexcept
{
    osmark::built_in_classes().ic =
        setup_public_class("icclass", "rootclass", sizeof(IcData), dispatch_ic);
}

void SetupModelClass() noexcept
{
    osmark::built_in_classes().model =
        setup_public_class("modelclass", "icclass", sizeof(ModelData), dispatch_model);
}

}

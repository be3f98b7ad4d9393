// "listgclass": the class set-up and the dispatcher of the list gadget.

#include "gui/classes/class_setups.h"
#include "gui/classes/list_gadget_internal.h"
#include "gui/classes/list_gadget_model.h"

namespace {

constinit Class* g_list_class = nullptr;

uintptr_t dispatch_list(Class* cl, Object* object, Msg* message)
{
    return DoSuperMethodA(cl, object, message);
}

}

namespace osmark::list {

ListData* list_data(Object* object)
{
    return static_cast<ListData*>(INST_DATA(g_list_class, object));
}

Class* list_class() noexcept
{
    return g_list_class;
}

}

namespace osmark {

void SetupListGClass() noexcept
{
    Class* model = list::make_model_class();
    if (model == nullptr)
        return;
    g_list_class = setup_public_class("listgclass", "gadgetclass", sizeof(list::ListData),
                                      dispatch_list);
    if (g_list_class != nullptr)
        g_list_class->cl_UserData = reinterpret_cast<uintptr_t>(model);
}

}

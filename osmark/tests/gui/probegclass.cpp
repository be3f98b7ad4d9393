// A class module for the class tests, built twice (PROBEGCLASS_VERSION 1 as
// "probegclass.gadget", 2 as a plain "probegclass"): loading it makes and publishes the
// class "probegclass" on "rootclass", as a class module must. Its dispatcher records
// the method ids it is sent and passes them on. A class that cannot be published is
// freed again, so that nothing of the module outlives it.

#include "osmark/classes.h"

#ifndef PROBEGCLASS_VERSION
#error "PROBEGCLASS_VERSION must be defined"
#endif

namespace {

constexpr uint32_t kMaxMethods = 64;
uintptr_t g_methods[kMaxMethods];
uint32_t g_method_count = 0;

uintptr_t dispatch_probe(Class* cl, Object* object, Msg* message)
{
    if (g_method_count < kMaxMethods)
        g_methods[g_method_count++] = message->MethodID;
    return DoSuperMethodA(cl, object, message);
}

__attribute__((constructor)) void publish_probe_class()
{
    Class* cl = MakeClass("probegclass", "rootclass", nullptr, sizeof(uintptr_t));
    if (cl == nullptr)
        return;
    cl->cl_Dispatcher = dispatch_probe;
    cl->cl_Version = PROBEGCLASS_VERSION;
    if (AddClass(cl) == 0)
        FreeClass(cl);
}

}

// The method ids received so far, oldest first; their number through count.
extern "C" __attribute__((visibility("default"))) const uintptr_t*
probegclass_methods(uint32_t* count)
{
    *count = g_method_count;
    return g_methods;
}

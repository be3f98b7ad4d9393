// Binding of the screen-file module: by name at the first call that needs it, six
// entry points looked up, the unbinding on the library's exit list.

#include "screens/screen_module.h"

#include "library/library_state.h"
#include "osmark/exit_list.h"
#include "osmark/modules.h"

namespace trennic {

namespace {

// Constant-initialised: the exit list may run after static destructors.
Module* g_module = nullptr;
ScreenModule g_entries = {};

void unbind_screen_module()
{
    if (g_module != nullptr)
        CloseModuleA(g_module);
    g_module = nullptr;
    g_entries = {};
}

template <typename Entry>
bool look_up(Module* module, const char* name, Entry& entry)
{
    entry = reinterpret_cast<Entry>(ModuleLookupA(module, name, nullptr));
    return entry != nullptr;
}

}

const ScreenModule* BindScreenModule() noexcept
{
    if (g_module != nullptr)
        return &g_entries;
    Module* module = OpenModuleA("QZB.dll", nullptr);
    if (module == nullptr)
        return nullptr;
    ScreenModule entries = {};
    // A module without all six would be called through NULL later: it counts as none.
    const bool complete = look_up(module, "QZB_AllocFile", entries.alloc_file) &&
                          look_up(module, "QZB_ReadFile", entries.read_file) &&
                          look_up(module, "QZB_FreeFile", entries.free_file) &&
                          look_up(module, "QZB_ChangeLanguage", entries.change_language) &&
                          look_up(module, "QZB_SetSystemFont", entries.set_system_font) &&
                          look_up(module, "QZB_ReadCommonBuffers", entries.read_common_buffers);
    if (!complete) {
        CloseModuleA(module);
        return nullptr;
    }
    // Without its unbinding on the exit list the module would outlive the library.
    ExitList& exits = library_exit_list();
    const ExitRecord* top = exits.el_Top;
    AddExitProc(&exits, unbind_screen_module);
    if (exits.el_Top == top) {
        CloseModuleA(module);
        return nullptr;
    }
    g_module = module;
    g_entries = entries;
    return &g_entries;
}

const ScreenModule* BoundScreenModule() noexcept
{
    return g_module != nullptr ? &g_entries : nullptr;
}

}

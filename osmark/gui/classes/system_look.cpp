// The system look. GUI thread only, like everything that draws with it.

#include "osmark/image_drawing.h"

#include "osmark/gui_services.h"
#include "gui/gui_thread.h"

namespace {

// The look every gadget and frame draws with. GUI thread only (gui/gui_thread.h).
struct SystemLook {
    int32_t look;
};

SystemLook& system_look()
{
    constinit static SystemLook look{0};
    return look;
}

}

extern "C" {

OSMARK_API int32_t GetSystemLook(void) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    return system_look().look;
}

OSMARK_API void SetSystemLook(int32_t look) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (look == system_look().look)
        return;
    system_look().look = look;
    BroadcastGadgetChange(GadgetChangeLook);
    RefreshAllWindows();
}

OSMARK_API int32_t GetBaseLook(int32_t look) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (look == 0)
        return 0;
    if (look < 10)
        return 1;
    if (look >= 40)
        return 40;
    return look / 10 * 10;
}
}

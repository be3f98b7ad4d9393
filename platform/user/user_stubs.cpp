// Accessibility: assistive technology is not served here.

#include "platform/drag_and_accessibility.h"

extern "C" {

PLATFORM_API void NotifyWinEvent(DWORD /*event*/, HWND /*window*/, LONG /*object*/,
                                 LONG /*child*/) noexcept
{
}

PLATFORM_API LRESULT LresultFromObject(const GUID* /*interface_id*/, WPARAM /*wparam*/,
                                       void* /*object*/) noexcept
{
    return 0;
}
}

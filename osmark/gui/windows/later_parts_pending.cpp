// The answers of the gadget input part that the window procedure calls and that is not
// built yet: gadgets take no input beyond what the window procedure does itself and
// show no popup menus of their own.

#include "gui/windows/later_parts.h"

namespace osmark::later {

bool custom_gadget_input(Window* /*window*/, Gadget* /*gadget*/, IDCMPMsg& /*message*/,
                         bool& /*reported*/)
{
    return false;
}

int32_t edit_string_gadget(Window* /*window*/, Gadget* /*gadget*/, IDCMPMsg& /*message*/,
                           uintptr_t /*result*/[3])
{
    return 0;
}

void update_gadget_hover(Window* /*window*/, POINT /*point*/)
{
}

void gadgets_lose_hover(Window* /*window*/)
{
}

Menu* gadget_popup_query(Window* /*window*/, POINT /*point*/, bool& shown)
{
    shown = false;
    return nullptr;
}

uintptr_t gadget_popup_closed(Window* /*window*/, void* /*item*/)
{
    return 0;
}

}

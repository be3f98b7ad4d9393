// The answers of the parts that the window procedure calls and that are not built yet:
// nothing is drawn, no help is due, gadgets take no input beyond what the window
// procedure does itself and show no popup menus of their own. The one piece of drawing
// state kept is where a proportional gadget's knob lies, so that a drag goes on from
// where the pot put the knob.

#include "gui/windows/later_parts.h"

#include "osmark/bitmaps.h"

#include <cmath>

namespace osmark::later {
namespace {

constexpr double kPotRange = 4294967295.0;
// A knob smaller than this is placed so that it ends where the full knob would.
constexpr int32_t kSmallestKnob = 6;

int32_t knob_size(int32_t container, uint32_t body)
{
    return static_cast<int32_t>(std::floor(container * static_cast<double>(body) / kPotRange));
}

int32_t knob_offset(int32_t container, int32_t knob, uint32_t pot)
{
    return static_cast<int32_t>(
        std::floor((container - knob) * static_cast<double>(pot) / kPotRange));
}

int32_t small_knob_place(int32_t offset, int32_t size)
{
    if (size >= kSmallestKnob)
        return offset;
    return offset + size - kSmallestKnob > 0 ? offset + size - kSmallestKnob : 0;
}

}

void render_gadget(Window* /*window*/, Gadget* /*gadget*/)
{
}

void render_boolean(Window* /*window*/, Gadget* /*gadget*/)
{
}

void render_string(Window* /*window*/, Gadget* /*gadget*/)
{
}

void render_prop_move(Window* /*window*/, Gadget* gadget)
{
    if (gadget == nullptr || gadget->gg_SpecialInfo == nullptr ||
        gadget->gg_GadgetRender == nullptr)
        return;
    const auto& prop = *static_cast<const PropSpecial*>(gadget->gg_SpecialInfo);
    if ((prop.Flags & PROP_AUTOKNOB) == 0)
        return;
    auto& knob = *static_cast<Image*>(gadget->gg_GadgetRender);
    const int32_t width = knob_size(prop.CWidth, prop.HorizBody);
    const int32_t height = knob_size(prop.CHeight, prop.VertBody);
    knob.im_Left = small_knob_place(knob_offset(prop.CWidth, width, prop.HorizPot), width);
    knob.im_Top = small_knob_place(knob_offset(prop.CHeight, height, prop.VertPot), height);
    knob.im_Width = width;
    knob.im_Height = height;
}

bool help_due(Window* /*window*/, uint32_t /*now*/, HelpState& /*state*/)
{
    return false;
}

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

// The arithmetic of proportional gadgets that scrollers and sliders share: pots run
// over 0 .. 0xFFFFFFFF across the knob's free travel, a body is the knob's share of the
// container.

#include "osmark/gadgets.h"
#include "gui/gui_thread.h"

#include <cmath>

namespace {

constexpr double kRange = 4294967295.0;
constexpr uint32_t kFull = 0xFFFFFFFFu;
// Added before truncating so that a position rounds to the nearest line or level.
constexpr double kHalf = 2147483647.5;

// A result truncated toward zero; a NaN, infinite or out-of-range value is held to
// 0 .. 0xFFFFFFFF instead of being converted.
uint32_t to_word(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= kRange)
        return kFull;
    return static_cast<uint32_t>(value);
}

uint32_t hidden_of(uint32_t total, uint32_t visible)
{
    return visible > total ? 0 : total - visible;
}

// The pot distance of one page for a body; a body of 0 counts as 1.
uint32_t page_step(uint32_t body)
{
    if (body == kFull)
        return 0;
    if (body == 0)
        body = 1;
    const uint32_t pages = kFull / body;
    if (pages <= 1)
        return kFull;
    return (kFull - body) / (pages - 1);
}

}

extern "C" {

OSMARK_API void __FindScrollerValues(uint32_t total, uint32_t visible, uint32_t top,
                                     uint32_t overlap, uint32_t* body, uint32_t* pot) noexcept
{
    const uint32_t hidden = hidden_of(total, visible);
    if (body != nullptr) {
        const double shown = static_cast<double>(int64_t{visible} - overlap);
        const double all = static_cast<double>(int64_t{total} - overlap);
        // Nothing to scroll, or nothing left once the overlap is taken: the full body.
        *body = hidden == 0 || all == 0.0 ? kFull : to_word(shown * kRange / all);
    }
    if (pot != nullptr) {
        const uint32_t at = top < hidden ? top : hidden;
        *pot = hidden == 0 ? 0 : to_word(static_cast<double>(at) * kRange / hidden);
    }
}

OSMARK_API uint32_t __FindScrollerTop(uint32_t total, uint32_t visible, uint32_t pot) noexcept
{
    const double hidden = hidden_of(total, visible);
    return to_word((hidden * pot + kHalf) / kRange);
}

OSMARK_API void __FindSliderValues(uint32_t levels, uint32_t level, uint32_t* body,
                                   uint32_t* pot) noexcept
{
    if (body != nullptr)
        *body = levels == 0 ? kFull : kFull / levels;
    if (pot != nullptr)
        *pot = levels < 2 ? 0 : to_word(static_cast<double>(level) * kRange / (levels - 1));
}

OSMARK_API uint32_t __FindSliderLevel(uint32_t levels, uint32_t pot) noexcept
{
    if (levels < 2)
        return 0;
    return to_word((static_cast<double>(levels - 1) * pot + kHalf) / kRange);
}

OSMARK_API void ModifyProp(Window* window, Gadget* gadget, uint32_t flags, uint32_t horizontal_pot,
                           uint32_t vertical_pot, uint32_t horizontal_body, uint32_t vertical_body,
                           int32_t /*count*/) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (gadget == nullptr || (gadget->gg_GadgetType & GTYP_KINDMASK) != GTYP_PROPGADGET ||
        gadget->gg_SpecialInfo == nullptr)
        return;
    auto& prop = *static_cast<PropSpecial*>(gadget->gg_SpecialInfo);
    prop.Flags = static_cast<uint16_t>(flags);
    prop.HorizPot = horizontal_pot;
    prop.VertPot = vertical_pot;
    prop.HorizBody = horizontal_body;
    prop.VertBody = vertical_body;
    prop.HPotRes = page_step(horizontal_body);
    prop.VPotRes = page_step(vertical_body);
    if (window != nullptr)
        __RenderPropMove(window, gadget);
}
}

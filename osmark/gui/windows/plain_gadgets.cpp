// The window procedure's share of gadget input: the target of a press, the active
// gadget, and the plain gadgets that it drives itself (boolean, proportional and
// string gadgets). Custom gadgets get theirs through the gadget input protocol.

#include "gui/windows/procedure_internal.h"

#include "osmark/clipboard.h"
#include "osmark/gadget_input.h"
#include "osmark/strings.h"

#include <algorithm>
#include <cstdint>

namespace osmark::windows {
namespace {

constexpr uint32_t kMaxPot = 0xFFFFFFFFu;

uint32_t kind_of(const Gadget* gadget)
{
    return gadget->gg_GadgetType & GTYP_KINDMASK;
}

// Edges inclusive.
bool contains(const Gadget* gadget, int32_t x, int32_t y)
{
    return x >= gadget->gg_LeftEdge && x <= gadget->gg_LeftEdge + gadget->gg_Width &&
           y >= gadget->gg_TopEdge && y <= gadget->gg_TopEdge + gadget->gg_Height;
}

// The last gadget in list order that a press at the point makes its target.
Gadget* target_at(Window* window, int32_t x, int32_t y)
{
    Gadget* target = nullptr;
    for (Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
         gadget = gadget->gg_NextGadget) {
        if ((gadget->gg_Flags & (GFLG_HIDDEN | GFLG_DISABLED)) == 0 && gadget->gg_Activation != 0 &&
            contains(gadget, x, y))
            target = gadget;
    }
    return target;
}

// Reports the message as a gadget message when the window wants the class; otherwise
// the message is not reported at all.
void report_as(Window* window, IDCMPMsg& message, bool& reported, uint32_t message_class,
               Gadget* gadget, uint32_t code = 0)
{
    reported = wants(window, message_class);
    if (!reported)
        return;
    message.im_Class = message_class;
    message.im_Code = code;
    message.im_Address = reinterpret_cast<uintptr_t>(gadget);
}

bool is_press(const IDCMPMsg& message)
{
    return message.im_Class == IDCMP_MouseButton && message.im_Code == MOUSECODE_LEFTDOWN;
}

bool is_release(const IDCMPMsg& message)
{
    return message.im_Class == IDCMP_MouseButton && message.im_Code == MOUSECODE_LEFTUP;
}

bool is_key(const IDCMPMsg& message)
{
    return message.im_Class == IDCMP_KeyCode || message.im_Class == IDCMP_Character;
}

// ---- Boolean gadgets ----------------------------------------------------------------------

// False when an image object drawn for the gadget closed the window or took the gadget
// away: neither is touched after.
bool toggle(Window* window, Gadget* gadget)
{
    const HeldGadget held(window, gadget);
    // A complemented box is complemented back before the flag changes.
    if ((gadget->gg_Flags & GFLG_HIGHLIGHTMASK) == GFLG_GADGHCOMP &&
        (gadget->gg_Flags & GFLG_SELECTED) != 0) {
        __RenderBooleanContainer(window, gadget);
        if (held.gone())
            return false;
    }
    gadget->gg_Flags ^= GFLG_SELECTED;
    __RenderBooleanContainer(window, gadget);
    return !held.gone();
}

void boolean_input(Window* window, Gadget* gadget, IDCMPMsg& message, bool& reported)
{
    ProcedureState& state = procedure_state();
    const uint32_t activation = gadget->gg_Activation;
    if (is_press(message)) {
        if ((activation & GACT_IMMEDIATE) != 0 && (activation & GACT_RELVERIFY) == 0) {
            if (!toggle(window, gadget))
                return;
            if ((activation & GACT_TOGGLESELECT) == 0)
                gadget->gg_Flags &= ~GFLG_SELECTED;
            report_as(window, message, reported, IDCMP_GadgetPressed, gadget);
            return;
        }
        gadget->gg_Activation |= GACT_ACTIVEGADGET;
        if (!toggle(window, gadget))
            return;
        state.bool_hover = 1;
        if ((activation & GACT_IMMEDIATE) != 0)
            report_as(window, message, reported, IDCMP_GadgetPressed, gadget);
        return;
    }
    if (is_release(message)) {
        if ((activation & GACT_TOGGLESELECT) == 0 && (gadget->gg_Flags & GFLG_SELECTED) != 0 &&
            !toggle(window, gadget))
            return;
        state.bool_hover = 0;
        state.bool_ticks = 0;
        if ((activation & GACT_RELVERIFY) != 0 &&
            contains(gadget, message.im_MouseX, message.im_MouseY) &&
            wants(window, IDCMP_GadgetReleased))
            report_as(window, message, reported, IDCMP_GadgetReleased, gadget);
        gadget->gg_Activation &= ~GACT_ACTIVEGADGET;
        return;
    }
    if (message.im_Class == IDCMP_MouseMoved) {
        const bool inside = contains(gadget, message.im_MouseX, message.im_MouseY);
        if (!inside && state.bool_hover == 1) {
            if (!toggle(window, gadget))
                return;
            state.bool_hover = -1;
        } else if (inside && state.bool_hover == -1) {
            if (!toggle(window, gadget))
                return;
            state.bool_hover = 1;
        }
        if ((activation & GACT_FOLLOWMOUSE) != 0)
            report_as(window, message, reported, IDCMP_MouseMoved, gadget);
        return;
    }
    if (message.im_Class == IDCMP_Tick) {
        // The first ticks of a held timer button only count, as a key repeats only
        // after a delay.
        constexpr uint32_t kTicksBeforeRepeat = 3;
        if ((activation & GACT_TIMER) == 0)
            return;
        if (state.bool_ticks < kTicksBeforeRepeat) {
            ++state.bool_ticks;
            return;
        }
        if (contains(gadget, message.im_MouseX, message.im_MouseY))
            report_as(window, message, reported, IDCMP_Tick, gadget);
        return;
    }
    if (is_key(message))
        reported = false;
}

// ---- Proportional gadgets -------------------------------------------------------------

struct Axis {
    bool horizontal;
    int32_t mouse;      // relative to the container
    int32_t knob_start; // the knob's offset in the container
    int32_t knob_size;
    int32_t container;
    uint32_t* pot;
    uint32_t body;
    uint32_t step;
};

Axis axis_of(Gadget* gadget, PropSpecial& prop, const IDCMPMsg& message)
{
    const bool horizontal = (prop.Flags & PROP_FREEHORIZ) != 0;
    const auto* knob = static_cast<const Image*>(gadget->gg_GadgetRender);
    Axis axis{};
    axis.horizontal = horizontal;
    if (horizontal) {
        axis.mouse = message.im_MouseX - gadget->gg_LeftEdge - prop.LeftBorder;
        axis.knob_start = knob != nullptr ? knob->im_Left : 0;
        axis.knob_size = knob != nullptr ? knob->im_Width : prop.CWidth;
        axis.container = prop.CWidth;
        axis.pot = &prop.HorizPot;
        axis.body = prop.HorizBody;
        axis.step = prop.HPotRes;
    } else {
        axis.mouse = message.im_MouseY - gadget->gg_TopEdge - prop.TopBorder;
        axis.knob_start = knob != nullptr ? knob->im_Top : 0;
        axis.knob_size = knob != nullptr ? knob->im_Height : prop.CHeight;
        axis.container = prop.CHeight;
        axis.pot = &prop.VertPot;
        axis.body = prop.VertBody;
        axis.step = prop.VPotRes;
    }
    return axis;
}

enum class KnobPart {
    Before,
    On,
    After
};

KnobPart part_at(const Axis& axis)
{
    if (axis.mouse < axis.knob_start)
        return KnobPart::Before;
    if (axis.mouse >= axis.knob_start + axis.knob_size)
        return KnobPart::After;
    return KnobPart::On;
}

// One page toward the point: the pot stops at both ends, it never wraps round. False
// when the knob's image object, drawn, closed the window or took the gadget away.
bool page(Window* window, Gadget* gadget, PropSpecial& prop, const Axis& axis, KnobPart part)
{
    prop.Flags &= static_cast<uint16_t>(~PROP_KNOBHIT);
    uint32_t& pot = *axis.pot;
    if (part == KnobPart::Before)
        pot = pot > axis.step ? pot - axis.step : 0;
    else
        pot = pot > kMaxPot - axis.step ? kMaxPot : pot + axis.step;
    const HeldGadget held(window, gadget);
    __RenderPropMove(window, gadget);
    return !held.gone();
}

// The knob follows a drag of d pixels along the free axis as far as the container lets
// it; the answer is the part of d it followed. gone is set when the knob's image object,
// drawn, closed the window or took the gadget away.
int32_t drag_knob(Window* window, Gadget* gadget, const Axis& axis, int32_t d, bool& gone)
{
    const auto container = static_cast<int64_t>(axis.container);
    const int64_t knob = static_cast<int64_t>(axis.body) * container / kMaxPot;
    const int64_t start = axis.knob_start;
    uint32_t pot = 0;
    int64_t followed = d;
    if (start + knob + d > container) {
        pot = kMaxPot;
        followed = container - knob - start;
    } else if (start + d < 0) {
        pot = 0;
        followed = -start;
    } else if (container > knob) {
        pot = static_cast<uint32_t>((start + d) * int64_t{kMaxPot} / (container - knob));
    } else {
        pot = *axis.pot;
    }
    if (pot != *axis.pot) {
        *axis.pot = pot;
        const HeldGadget held(window, gadget);
        __RenderPropMove(window, gadget);
        gone = held.gone();
    }
    return static_cast<int32_t>(followed);
}

void prop_input(Window* window, Gadget* gadget, IDCMPMsg& message, bool& reported)
{
    auto* prop = static_cast<PropSpecial*>(gadget->gg_SpecialInfo);
    if (prop == nullptr)
        return;
    ProcedureState& state = procedure_state();
    const uint32_t activation = gadget->gg_Activation;
    if (is_press(message)) {
        gadget->gg_Activation |= GACT_ACTIVEGADGET;
        const Axis axis = axis_of(gadget, *prop, message);
        const KnobPart part = part_at(axis);
        if (part == KnobPart::On) {
            state.knob_dragged = true;
            state.knob_last = POINT{message.im_MouseX, message.im_MouseY};
            prop->Flags |= PROP_KNOBHIT;
        } else if (!page(window, gadget, *prop, axis, part)) {
            return;
        }
        if ((activation & GACT_IMMEDIATE) != 0)
            report_as(window, message, reported, IDCMP_GadgetPressed, gadget);
        return;
    }
    if (message.im_Class == IDCMP_MouseMoved && state.knob_dragged) {
        const Axis axis = axis_of(gadget, *prop, message);
        const int32_t mouse = axis.horizontal ? message.im_MouseX : message.im_MouseY;
        const int32_t last = axis.horizontal ? state.knob_last.x : state.knob_last.y;
        const int32_t d = mouse - last;
        if (d == 0)
            return;
        bool gone = false;
        const int32_t followed = drag_knob(window, gadget, axis, d, gone);
        if (gone)
            return;
        // The mouse beyond the container's end pulls the knob again only once it is back.
        state.knob_last = POINT{message.im_MouseX, message.im_MouseY};
        (axis.horizontal ? state.knob_last.x : state.knob_last.y) = mouse - (d - followed);
        if ((activation & GACT_FOLLOWMOUSE) != 0)
            report_as(window, message, reported, IDCMP_MouseMoved, gadget);
        return;
    }
    if (is_release(message)) {
        state.knob_dragged = false;
        if ((activation & GACT_RELVERIFY) != 0)
            report_as(window, message, reported, IDCMP_GadgetReleased, gadget);
        gadget->gg_Activation &= ~GACT_ACTIVEGADGET;
        return;
    }
    if (message.im_Class == IDCMP_Tick && (activation & GACT_TIMER) != 0) {
        if (contains(gadget, message.im_MouseX, message.im_MouseY)) {
            const Axis axis = axis_of(gadget, *prop, message);
            if (const KnobPart part = part_at(axis);
                part != KnobPart::On && !page(window, gadget, *prop, axis, part))
                return;
        }
        report_as(window, message, reported, IDCMP_Tick, gadget);
        return;
    }
    if (is_key(message))
        reported = false;
}

// ---- String gadgets ----------------------------------------------------------------------

// The end of editing reported as a gadget-released message: in place of the input, or as
// a message of its own.
IDCMPMsg ended_editing(IDCMPMsg message, const uintptr_t result[3])
{
    message.im_Class = IDCMP_GadgetReleased;
    message.im_Code = static_cast<uint32_t>(result[0]);
    message.im_Address = result[2];
    return message;
}

void string_input(Window* window, Gadget* gadget, IDCMPMsg& message, bool& reported)
{
    auto* text = static_cast<StringSpecial*>(gadget->gg_SpecialInfo);
    ProcedureState& state = procedure_state();
    uintptr_t result[3] = {0, 0, 0};
    // The edit hook may close the window: then it hears nothing more of this input.
    const CloseWatch watch(window);
    const auto closed = [&watch, &reported]() {
        if (!watch.closed())
            return false;
        reported = false;
        return true;
    };
    if (is_press(message)) {
        if ((gadget->gg_Activation & GACT_ACTIVEGADGET) == 0)
            activate_string_gadget(window, gadget);
        state.string_pressed = true;
        later::edit_string_gadget(window, gadget, message, result);
        if (closed())
            return;
        // A press on a string gadget is the gadget's, never a mouse-button message.
        reported = false;
        if ((gadget->gg_Activation & GACT_IMMEDIATE) != 0)
            report_as(window, message, reported, IDCMP_GadgetReleased, gadget);
        return;
    }
    if (is_release(message)) {
        state.string_pressed = false;
        return;
    }
    if (is_key(message)) {
        const int32_t edited = later::edit_string_gadget(window, gadget, message, result);
        if (closed())
            return;
        switch (edited) {
        case -1:
            reported = false;
            break;
        case 1:
            reported = wants(window, IDCMP_GadgetReleased);
            if (reported)
                message = ended_editing(message, result);
            // Tab and Shift-Tab go on to the next or previous tab-cycle gadget.
            if ((result[1] & SGA_NEXTACTIVE) != 0)
                ActivateGadget(window, NextTabGadget(window, gadget));
            else if ((result[1] & SGA_PREVACTIVE) != 0)
                ActivateGadget(window, PreviousTabGadget(window, gadget));
            break;
        case 2:
            if (wants(window, IDCMP_GadgetReleased)) {
                IDCMPMsg ended = ended_editing(message, result);
                post(window, ended, Filter::Skip);
            }
            break;
        default:
            break;
        }
        return;
    }
    const bool held = message.im_Class == IDCMP_MouseMoved || message.im_Class == IDCMP_Tick;
    if (held && state.string_pressed && text != nullptr) {
        // The editor sees the held button's moves inside the text area, as drags that
        // extend the selection.
        IDCMPMsg clamped = message;
        clamped.im_Class = IDCMP_MouseMoved;
        clamped.im_Qualifier |= QUALIFIER_LEFTBUTTON;
        const int32_t low = gadget->gg_LeftEdge + text->MarginX + 1;
        const int32_t high = gadget->gg_LeftEdge + gadget->gg_Width - text->MarginX - 1;
        clamped.im_MouseX = std::max(low, std::min(high, message.im_MouseX));
        clamped.im_MouseY = gadget->gg_TopEdge + text->MarginY + 1;
        later::edit_string_gadget(window, gadget, clamped, result);
        if (closed())
            return;
        if (message.im_Class == IDCMP_MouseMoved && (gadget->gg_Activation & GACT_FOLLOWMOUSE) != 0)
            report_as(window, message, reported, IDCMP_MouseMoved, gadget);
    }
}

}

void activate_string_gadget(Window* window, Gadget* gadget)
{
    auto* text = static_cast<StringSpecial*>(gadget->gg_SpecialInfo);
    if (text != nullptr && text->Buffer != nullptr && text->UndoBuffer != nullptr &&
        text->MaxChars > 0) {
        StrnCpy(text->UndoBuffer, text->Buffer, static_cast<uint32_t>(text->MaxChars - 1));
        text->UndoPos = text->BufferPos;
    }
    gadget->gg_Activation |= GACT_ACTIVEGADGET;
    SetTextCaret(window, nullptr);
}

Gadget* active_gadget(Window* window)
{
    for (Gadget* gadget = window->win_FirstGadget; gadget != nullptr;
         gadget = gadget->gg_NextGadget) {
        if ((gadget->gg_Activation & GACT_ACTIVEGADGET) != 0)
            return gadget;
    }
    return nullptr;
}

bool deactivate_gadget(Window* window, Gadget* gadget)
{
    const CloseWatch window_watch(window);
    const GadgetWatch watch(gadget);
    switch (kind_of(gadget)) {
    case GTYP_CUSTOMGADGET: {
        gpGoInactive message{GM_GOINACTIVE, nullptr, 1};
        send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&message));
        break;
    }
    case GTYP_STRGADGET:
        DisplayCaret(0);
        break;
    default:
        break;
    }
    // A custom gadget's go inactive may close the window (through a notification, say),
    // or take gadgets out of the list, itself too: one taken out was let go there, and one
    // of a closed window went with it; their owner may have freed either.
    if (window_watch.closed())
        return false;
    if (watch.removed())
        return true;
    gadget->gg_Activation &= ~GACT_ACTIVEGADGET;
    switch (kind_of(gadget)) {
    case GTYP_BOOLGADGET:
        if ((gadget->gg_Flags & GFLG_HIGHLIGHTMASK) != GFLG_GADGHNONE)
            __RenderBooleanContainer(window, gadget);
        break;
    case GTYP_STRGADGET:
        __RenderStringContainer(window, gadget);
        break;
    case GTYP_PROPGADGET:
        __RenderPropMove(window, gadget);
        break;
    default:
        __RenderGadget(window, gadget);
        break;
    }
    // Drawn, a custom gadget (or an image it draws) may close the window too.
    return !window_watch.closed();
}

bool gadget_input(Window* window, IDCMPMsg& message, bool& reported)
{
    if (window->win_FirstGadget == nullptr ||
        !wants(window, IDCMP_GadgetPressed | IDCMP_GadgetReleased | IDCMP_AttrNotify))
        return false;
    Gadget* active = active_gadget(window);
    Gadget* target = active;
    if (is_press(message)) {
        target = target_at(window, message.im_MouseX, message.im_MouseY);
        const GadgetWatch watch(target);
        if (active != nullptr && active != target && !deactivate_gadget(window, active)) {
            reported = false;
            return false;
        }
        // The gadget going inactive may take the target out of the list: the press then
        // goes to the window alone.
        if (target != nullptr && watch.removed())
            return false;
    }
    if (target == nullptr)
        return false;
    switch (kind_of(target)) {
    case GTYP_CUSTOMGADGET:
        return later::custom_gadget_input(window, target, message, reported);
    case GTYP_STRGADGET:
        string_input(window, target, message, reported);
        return false;
    case GTYP_BOOLGADGET:
        boolean_input(window, target, message, reported);
        return false;
    case GTYP_PROPGADGET:
        prop_input(window, target, message, reported);
        return false;
    default:
        return false;
    }
}

}

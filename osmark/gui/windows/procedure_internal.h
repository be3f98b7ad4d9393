// What the parts of the window procedure share: its process-wide state, the moment of
// the platform message being handled, the input path, and the input of plain gadgets.
// All of it belongs to the GUI thread.
#ifndef OSMARK_GUI_WINDOWS_PROCEDURE_INTERNAL_H
#define OSMARK_GUI_WINDOWS_PROCEDURE_INTERNAL_H

#include "gui/gadgets/gadgets_internal.h"
#include "gui/windows/later_parts.h"
#include "gui/windows/windows_internal.h"

namespace osmark::windows {

// The state the procedure keeps between messages. GUI thread only (gui/gui_thread.h),
// where the window procedure runs.
struct ProcedureState {
    Window* ticking = nullptr;     // the window whose timer 1 ticks every 20 ms
    Window* under_mouse = nullptr; // the last window that got a pointer update
    Window* pressed = nullptr;     // the window that the left press went to
    Window* right_pressed = nullptr;
    Window* middle_pressed = nullptr;
    bool left_down = false;
    bool middle_down = false;
    bool right_down = false;
    bool in_menu_loop = false;
    uint32_t tick_time = 0; // ms, in steps of a tick
    gadgets::HelpState help;
    // Plain gadgets: the boolean gadget's hover (-1 outside, 0 idle, 1 inside) and
    // ticks counted, the proportional knob's drag, the string gadget's press.
    int32_t bool_hover = 0;
    uint32_t bool_ticks = 0;
    bool knob_dragged = false;
    POINT knob_last{0, 0};
    bool string_pressed = false;
};
ProcedureState& procedure_state();

// The tick of the active window, platform timer 1.
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickInterval = 20;

// When a platform message arrived and where the mouse was then.
struct Moment {
    POINT mouse{0, 0};  // client coordinates of the window
    POINT screen{0, 0}; // screen coordinates
    uint32_t time = 0;  // ms
    uint32_t qualifiers = 0;
};
Moment moment_for(Window* window);

inline bool wants(const Window* window, uint32_t message_class)
{
    return (window->win_IDCMPFlags & message_class) != 0;
}

// A message of the window at the moment.
IDCMPMsg message_at(Window* window, const Moment& moment, uint32_t message_class, uint32_t code,
                    uintptr_t address = 0);

// Hides the window's popup menu. A gadget whose own menu it was hears that it closed,
// and may close the window: false then, and its record is gone.
bool hide_popup_menu(Window* window);

// ---- Input ------------------------------------------------------------------------------

// The platform message that the input path handles, to be handled again when a gadget
// asks for it.
struct Native {
    HWND handle;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
// The input path of keys, characters, mouse buttons and moves and ticks.
LRESULT input_path(Window* window, const Native& native, IDCMPMsg message, bool reported);
// The platform messages of input: mouse, keys, menus, ticks, the pointer and help.
LRESULT handle_input(Window* window, const Native& native, const Moment& moment);
// Help off: the help state forgets its object (IDCMP_HelpRequest code 0 when wanted).
void help_off(Window* window, const Moment& moment);

// ---- Plain gadgets ----------------------------------------------------------------------

// The window's active gadget, or NULL.
Gadget* active_gadget(Window* window);
// A string gadget becomes active: its text kept for undoing, a text caret made.
void activate_string_gadget(Window* window, Gadget* gadget);
// Ends a gadget's activity: a custom one hears so (abort), a string gadget's caret goes;
// it loses its active bit and is drawn again. False when the gadget closed the window
// meanwhile, as it heard or was drawn: its record is gone then.
bool deactivate_gadget(Window* window, Gadget* gadget);
// The gadgets' share of an input message; true when the window is to use it again.
bool gadget_input(Window* window, IDCMPMsg& message, bool& reported);

}

#endif

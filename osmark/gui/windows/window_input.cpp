// Input of library windows: mouse buttons, moves and the wheel, keys and characters
// with menu shortcuts, menu commands, the 20 ms tick, the pointer and gadget help, and
// the input path that takes these to the window's filter, its gadgets and its messages.

#include "gui/windows/procedure_internal.h"

#include "platform/user_desktop.h"
#include "platform/user_input.h"

namespace osmark::windows {
namespace {

// Hands a chosen menu item to the window: its hook when it calls one, else a menu-pick
// message.
void choose(Window* window, void* item, const Moment& moment)
{
    // The choice's hook, when it has one, is called with the item's menu and the item and nothing
    // is posted; otherwise a menu-pick message with the choice's id as code and the item as
    // address goes out through the window's filter (Filter::Apply).
    const later::MenuItemChoice choice = later::menu_item_choice(item);
    if (choice.hook != nullptr) {
        CallHookA(choice.hook, later::menu_of_item(item), item);
        return;
    }
    IDCMPMsg message =
        message_at(window, moment, IDCMP_MenuSelect, choice.id, reinterpret_cast<uintptr_t>(item));
    post(window, message, Filter::Apply);
}

LRESULT on_key(Window* window, const Native& native, const Moment& moment)
{
    // Key-down messages carry a key code in wparam and character messages a character, so exactly
    // one of key and character is taken from wparam and the other stays 0: WM_CHAR with 'a' gives
    // key 0, character 'a'.
    const bool key_down = native.message == WM_KEYDOWN || native.message == WM_SYSKEYDOWN;
    const auto key = key_down ? static_cast<uint32_t>(native.wparam) : 0u;
    const auto character = key_down ? 0u : static_cast<uint32_t>(native.wparam);
    // The main menu strip is searched first; the popup strip is searched only when the main strip
    // has no matching shortcut.
    void* item =
        later::menu_item_of_shortcut(window->win_MenuStrip, key, character, moment.qualifiers);
    if (item == nullptr)
        item = later::menu_item_of_shortcut(window->win_PopupMenuStrip, key, character,
                                            moment.qualifiers);
    // The menu's status is set for any matched shortcut, even when the window does not want
    // menu-pick messages and the key then goes on as ordinary input.
    if (item != nullptr)
        later::set_menu_status(later::menu_of_item(item), item);
    // Only here is the key used up: 0 is returned and the platform's default handling is skipped.
    if (item != nullptr && wants(window, IDCMP_MenuSelect)) {
        choose(window, item, moment);
        return 0;
    }
    // The message is built and passed through the input path even when unwanted, so the filter and
    // gadgets still see it; reported only decides whether it is posted.
    const uint32_t message_class = key_down ? IDCMP_KeyCode : IDCMP_Character;
    const IDCMPMsg message = message_at(window, moment, message_class, key_down ? key : character);
    return input_path(window, native, message, wants(window, message_class));
}

LRESULT on_command(Window* window, const Native& native, const Moment& moment)
{
    // The low word of wparam is the command id that the menu lookups match.
    const uint32_t command = LOWORD(native.wparam);
    void* item = nullptr;
    // While a popup is shown, the command is looked up in that popup, whatever strip it came from;
    // otherwise only in the main strip.
    if ((window->win_Flags2 & WFLG2_POPUPSHOWN) != 0) {
        Menu* shown = window->win_ShownPopupMenu;
        item = later::menu_item_of_command(shown, command);
        if (item != nullptr)
            later::set_menu_status(shown, item);
        // A gadget's own popup menu: the gadget may take the choice itself.
        if (shown != window->win_PopupMenuStrip && item != nullptr) {
            // When the active gadget is custom and answers nonzero, the item is dropped, so no
            // menu-pick reaches the window; the menu is still hidden below.
            if (Gadget* active = active_gadget(window);
                active != nullptr && is_custom(active) &&
                later::gadget_popup_closed(window, item) != 0)
                item = nullptr;
        }
        // The gadget that hears its menu closed may close the window: no choice then.
        if (!hide_popup_menu(window))
            return 0;
        // Reached only after the popup is hidden and the window is known to be still open.
        later::set_popup_start_point(moment.mouse);
    } else {
        item = later::menu_item_of_command(window->win_MenuStrip, command);
        // A command that is not in the main strip goes to the platform untouched, with no menu
        // status changed.
        if (item == nullptr)
            return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
        later::set_menu_status(window->win_MenuStrip, item);
    }
    // A null item (taken by a gadget) or a window without menu-pick messages leaves the command to
    // default handling.
    if (item != nullptr && wants(window, IDCMP_MenuSelect)) {
        choose(window, item, moment);
        return 0;
    }
    return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
}

// A help message for the window under the mouse when one is due.
void offer_help(Window* window, const Moment& moment)
{
    ProcedureState& state = procedure_state();
    // help_due decides, from the moment's time and the shared help state, whether a help message
    // is due now.
    if (!gadgets::help_due(window, moment.time, state.help))
        return;
    Moment own = moment;
    // The window may be another than the one whose message arrived, so the client position is
    // worked out again from the screen position.
    own.mouse = moment.screen;
    ScreenToClient(window->win_Handle, &own.mouse);
    IDCMPMsg message = message_at(window, own, IDCMP_HelpRequest, state.help.code,
                                  reinterpret_cast<uintptr_t>(state.help.object));
    post(window, message, Filter::Apply);
}

LRESULT on_tick(Window* window, const Native& native, const Moment& moment)
{
    // Only timer 1 is the tick; any other timer gets default handling.
    if (native.wparam != kTickTimer)
        return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
    ProcedureState& state = procedure_state();
    // The pointer overlay is checked every fourth tick.
    constexpr uint32_t kOverlayCheck = 60;
    // tick_time runs 20, 40, 60, then 80, which is the first value above 60: it is reset to 0 and
    // the overlay checked.
    state.tick_time += kTickInterval;
    if (state.tick_time > kOverlayCheck) {
        state.tick_time = 0;
        later::check_pointer_overlay();
    }
    // The window under the mouse may be another, whose help or gadgets may close this one.
    const CloseWatch watch(window);
    // No help handling while the left button is held or a menu is being tracked.
    if (!state.left_down && !state.in_menu_loop) {
        constexpr uint32_t kVisibleEnabledOpaque =
            WINDOWPOINT_SKIPINVISIBLE | WINDOWPOINT_SKIPLOCKED | WINDOWPOINT_SKIPTRANSPARENT;
        Window* under = GetWindowFromPoint(&moment.screen, kVisibleEnabledOpaque);
        // The window found at the screen point is used only after IsWindowValid confirms it.
        if (under != nullptr && IsWindowValid(under) != 0) {
            if (!wants(under, IDCMP_HelpRequest))
                help_off(under, moment);
            else
                offer_help(under, moment);
        }
    }
    // Help sent to another window may have closed this one; the tick message is then dropped.
    if (!watch.open())
        return 0;
    // The tick carries code 0 and is reported only when the window asks for ticks.
    const IDCMPMsg message = message_at(window, moment, IDCMP_Tick, 0);
    return input_path(window, native, message, wants(window, IDCMP_Tick));
}

LRESULT on_set_cursor(Window* window, const Native& native, const Moment& moment)
{
    ProcedureState& state = procedure_state();
    constexpr uint32_t kVisibleEnabledOpaque =
        WINDOWPOINT_SKIPINVISIBLE | WINDOWPOINT_SKIPLOCKED | WINDOWPOINT_SKIPTRANSPARENT;
    Moment at = moment;
    // A visible, enabled, opaque child under the mouse takes the update instead, with the mouse in
    // its own client coordinates.
    if (Window* child = GetChildWindowFromPoint(window, &moment.mouse, kVisibleEnabledOpaque);
        child != nullptr && child != window) {
        window = child;
        at.mouse = moment.screen;
        ScreenToClient(window->win_Handle, &at.mouse);
    }
    // A gadget asked for help, the message function that hears of help, or a gadget of
    // the window left may close the window.
    const CloseWatch watch(window);
    if (!state.left_down && !state.in_menu_loop) {
        if (!wants(window, IDCMP_HelpRequest)) {
            if (state.under_mouse != nullptr && IsWindowValid(state.under_mouse) != 0)
                help_off(window, at);
        } else {
            offer_help(window, at);
        }
        if (watch.closed())
            return 1;
    }
    // When the pointer moves to another window, the gadgets of the one it left lose their hover
    // before under_mouse is replaced.
    if (window != state.under_mouse && state.under_mouse != nullptr &&
        IsWindowValid(state.under_mouse) != 0) {
        later::gadgets_lose_hover(state.under_mouse);
        if (watch.closed())
            return 1;
    }
    state.under_mouse = window;
    later::move_pointer_overlay(window, at.mouse);
    // The low word of lparam is the hit-test code; in the client area gadget hover is updated and
    // 1 returned, so the default cursor handling is skipped; over the frame the platform sets the
    // cursor.
    if (static_cast<int16_t>(LOWORD(native.lparam)) == HTCLIENT) {
        later::update_gadget_hover(window, at.mouse);
        return 1;
    }
    return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
}

LRESULT on_menu_select(Window* window, const Native& native, const Moment& moment)
{
    // The message function that hears help go off may close the window.
    const CloseWatch watch(window);
    // Help is turned off on every menu selection, including the closing one.
    help_off(window, moment);
    // The menu being closed.
    if (HIWORD(native.wparam) == 0xFFFF && native.lparam == 0)
        return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
    // Highlight help is posted only to a window that is still open and wants help messages.
    if (watch.closed() || !wants(window, IDCMP_HelpRequest))
        return 0;
    // The highlighted item is looked up in the shown popup when one is shown, else in the main
    // strip.
    Menu* menu = (window->win_Flags2 & WFLG2_POPUPSHOWN) != 0 ? window->win_ShownPopupMenu
                                                              : window->win_MenuStrip;
    uint32_t code = 0;
    // The lookup fills code; the message is posted with Filter::Skip, past the window's filter.
    void* found = later::menu_item_of_highlight(menu, native.wparam, native.lparam, code);
    if (found != nullptr) {
        IDCMPMsg message =
            message_at(window, moment, IDCMP_HelpRequest, code, reinterpret_cast<uintptr_t>(found));
        post(window, message, Filter::Skip);
    }
    return 0;
}

LRESULT on_mouse_move(Window* window, const Native& native, const Moment& moment)
{
    const ProcedureState& state = procedure_state();
    // With a button held the mouse is captured and the platform sends no cursor updates, so
    // overlay and hover follow the move here, but only over the window itself:
    // ChildWindowFromPointEx returns the handle itself when no child is at the point.
    if ((state.left_down || state.middle_down || state.right_down) &&
        ChildWindowFromPointEx(native.handle, moment.mouse, CWP_ALL) == native.handle) {
        later::move_pointer_overlay(window, moment.mouse);
        // A gadget that closed the window took the move with it.
        if (!later::update_gadget_hover(window, moment.mouse))
            return 0;
    }
    const IDCMPMsg message = message_at(window, moment, IDCMP_MouseMoved, 0);
    // Moves are reported only when the window wants them and has WFLG_REPORTMOUSE set; the filter
    // and gadgets see them regardless.
    return input_path(window, native, message,
                      wants(window, IDCMP_MouseMoved) &&
                          (window->win_Flags & WFLG_REPORTMOUSE) != 0);
}

LRESULT button_input(Window* window, const Native& native, const Moment& moment, uint32_t code)
{
    // The button code becomes the message code; reporting depends only on the window wanting
    // button messages.
    const IDCMPMsg message = message_at(window, moment, IDCMP_MouseButton, code);
    return input_path(window, native, message, wants(window, IDCMP_MouseButton));
}

LRESULT on_button(Window* window, const Native& native, const Moment& moment)
{
    ProcedureState& state = procedure_state();
    const HWND handle = native.handle;
    // Hiding the popup menu may tell a gadget, and taking or giving back the mouse may tell
    // another window: either may close this one, which then hears nothing of the button.
    const CloseWatch watch(window);
    switch (native.message) {
    case WM_LBUTTONDOWN:
        // A second left press while one is recorded, or one that the qualifiers do not show as
        // held, gets default handling and no message.
        if (state.left_down || (moment.qualifiers & QUALIFIER_LEFTBUTTON) == 0)
            return DefWindowProcW(handle, native.message, native.wparam, native.lparam);
        state.left_down = true;
        state.pressed = window;
        if (!hide_popup_menu(window))
            return 0;
        // Capture makes the release arrive even when the mouse is outside the window.
        SetCapture(handle);
        if (watch.closed())
            return 0;
        return button_input(window, native, moment, MOUSECODE_LEFTDOWN);
    case WM_LBUTTONUP:
        // A release always clears the left-button state, even when no press was recorded.
        state.left_down = false;
        state.pressed = nullptr;
        ReleaseCapture();
        if (watch.closed())
            return 0;
        return button_input(window, native, moment, MOUSECODE_LEFTUP);
    case WM_RBUTTONDOWN: {
        state.right_down = true;
        state.right_pressed = window;
        if (!hide_popup_menu(window))
            return 0;
        bool shown = false;
        // A gadget under the mouse may offer its own popup; shown is set when it already displayed
        // it.
        Menu* menu = later::gadget_popup_query(window, moment.mouse, shown);
        // A gadget that closed the window took the press with it.
        if (watch.closed())
            return 0;
        if (menu == nullptr)
            menu = window->win_PopupMenuStrip;
        // A press that opens any popup menu is used up: no capture and no button message.
        if (menu != nullptr) {
            if (!shown)
                later::show_popup_menu(window, menu, moment.mouse);
            return 0;
        }
        SetCapture(handle);
        if (watch.closed())
            return 0;
        return button_input(window, native, moment, MOUSECODE_RIGHTDOWN);
    }
    case WM_RBUTTONUP:
        state.right_down = false;
        state.right_pressed = nullptr;
        if (!hide_popup_menu(window))
            return 0;
        ReleaseCapture();
        if (watch.closed())
            return 0;
        return button_input(window, native, moment, MOUSECODE_RIGHTUP);
    case WM_MBUTTONDOWN:
        state.middle_down = true;
        state.middle_pressed = window;
        if (!hide_popup_menu(window))
            return 0;
        SetCapture(handle);
        if (watch.closed())
            return 0;
        return button_input(window, native, moment, MOUSECODE_MIDDLEDOWN);
    case WM_MBUTTONUP:
        state.middle_down = false;
        state.middle_pressed = nullptr;
        if (!hide_popup_menu(window))
            return 0;
        ReleaseCapture();
        if (watch.closed())
            return 0;
        return button_input(window, native, moment, MOUSECODE_MIDDLEUP);
    case WM_MOUSEWHEEL:
        // The wheel delta in the high word of wparam goes into the code's upper 16 bits: 120 gives
        // MOUSECODE_WHEEL | 0x00780000, and -120 gives MOUSECODE_WHEEL | 0xFF880000.
        return button_input(window, native, moment,
                            MOUSECODE_WHEEL | (static_cast<uint32_t>(HIWORD(native.wparam)) << 16));
    case WM_CAPTURECHANGED:
        // ReleaseCapture on a left release sends this message too, but left_down is already false
        // then, so no second release is made.
        if (!state.left_down)
            return 0;
        state.left_down = false;
        state.pressed = nullptr;
        // A release is made up only while this window still holds the capture; otherwise the state
        // is just cleared.
        if (GetCapture() != handle)
            return 0;
        ReleaseCapture();
        if (watch.closed())
            return 0;
        return button_input(window, native, moment, MOUSECODE_LEFTUP);
    default:
        return DefWindowProcW(handle, native.message, native.wparam, native.lparam);
    }
}

}

void help_off(Window* window, const Moment& moment)
{
    gadgets::HelpState& help = procedure_state().help;
    // Returns early for a window that does not want help, or whose help is already off, so
    // repeated calls post just one code-0 message.
    if (!wants(window, IDCMP_HelpRequest) || (help.object == nullptr && help.window == window))
        return;
    help = gadgets::HelpState{nullptr, 0, false, moment.time, window};
    IDCMPMsg message = message_at(window, moment, IDCMP_HelpRequest, 0);
    post(window, message, Filter::Skip);
}

LRESULT input_path(Window* window, const Native& native, IDCMPMsg message, bool reported)
{
    const bool key_down = message.im_Class == IDCMP_KeyCode;
    // Only key-down messages go on to default handling afterwards; characters, mouse input and
    // ticks return 0.
    const auto go_on = [&]() -> LRESULT {
        return key_down
                   ? DefWindowProcW(native.handle, native.message, native.wparam, native.lparam)
                   : 0;
    };
    // The address is cleared before the filter, so menu and help addresses never reach this path.
    message.im_Address = 0;
    switch (filter_message(window, &message)) {
    case Filtered::Taken:
        return go_on();
    case Filtered::WindowClosed:
        // Its gadgets, its messages and the platform's own handling went with it.
        return 0;
    case Filtered::Passed:
        break;
    }
    // Taken before gadget_input, which gets the message by reference.
    const bool left_press =
        message.im_Class == IDCMP_MouseButton && message.im_Code == MOUSECODE_LEFTDOWN;
    // A gadget may close the window, or take it off the open list with its owner: the
    // message then goes to no window, whatever is opened after it.
    const CloseWatch watch(window);
    // A gadget asked for the platform message to be handled again. For a left press, left_down is
    // cleared so that the second pass through on_button is not turned away as a repeated press.
    if (gadget_input(window, message, reported)) {
        if (reported && watch.open())
            post(window, message, Filter::Skip);
        if (left_press)
            procedure_state().left_down = false;
        return window_procedure(native.handle, native.message, native.wparam, native.lparam);
    }
    if (reported && watch.open())
        post(window, message, Filter::Skip);
    // A window closed by a gadget gets no default handling either.
    if (watch.closed())
        return 0;
    return go_on();
}

LRESULT handle_input(Window* window, const Native& native, const Moment& moment)
{
    ProcedureState& state = procedure_state();
    switch (native.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
    case WM_SYSCHAR:
        return on_key(window, native, moment);
    case WM_COMMAND:
        return on_command(window, native, moment);
    case WM_TIMER:
        return on_tick(window, native, moment);
    case WM_SETCURSOR:
        return on_set_cursor(window, native, moment);
    case WM_MENUSELECT:
        return on_menu_select(window, native, moment);
    case WM_ENTERMENULOOP:
    case WM_EXITMENULOOP:
        // The flag is set on entering and cleared on leaving the menu loop; while set, ticks and
        // cursor updates give no help.
        state.in_menu_loop = native.message == WM_ENTERMENULOOP;
        return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
    case WM_MOUSEMOVE:
        return on_mouse_move(window, native, moment);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_CAPTURECHANGED:
        return on_button(window, native, moment);
    default:
        return DefWindowProcW(native.handle, native.message, native.wparam, native.lparam);
    }
}

}

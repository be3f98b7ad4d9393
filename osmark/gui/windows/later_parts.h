// What the window procedure asks of the input protocol of custom and string gadgets,
// of menus and of pointers. The gadgets' answers are in gui/gadgets/gadget_input.cpp,
// the menus' in gui/gadgets/menu_windows.cpp, the pointers' in gui/windows/pointers.cpp.
#ifndef OSMARK_GUI_WINDOWS_LATER_PARTS_H
#define OSMARK_GUI_WINDOWS_LATER_PARTS_H

#include "osmark/gadgets.h"
#include "osmark/hooks.h"
#include "osmark/messages.h"
#include "osmark/windows.h"

namespace osmark::later {

// ---- Gadget input -------------------------------------------------------------------

// A custom gadget's share of an input message (the target of a press, or the active
// gadget): it may change the message and whether it is reported. True when the window
// is to use the message again.
bool custom_gadget_input(Window* window, Gadget* gadget, IDCMPMsg& message, bool& reported);
// One input message for an active string gadget: -1 taken, 0 not for the gadget, 1 or
// 2 editing ended, with the code, actions and gadget of the result.
int32_t edit_string_gadget(Window* window, Gadget* gadget, IDCMPMsg& message, uintptr_t result[3]);
// The hover flags and pointers of the window's gadgets for the mouse at a client point;
// all gadgets lose their hover when the mouse leaves the window. False when a custom
// gadget closed the window meanwhile: its record is gone then.
bool update_gadget_hover(Window* window, POINT point);
bool gadgets_lose_hover(Window* window);
// A gadget's popup menu for a click at the point: the menu, or NULL; shown set when the
// gadget showed it itself. NULL when the gadget closed the window meanwhile.
struct Menu* gadget_popup_query(Window* window, POINT point, bool& shown);
// The active custom gadget hears that its popup menu closed with the item chosen: non-zero
// when the gadget took the choice.
uintptr_t gadget_popup_closed(Window* window, void* item);

// ---- Menus --------------------------------------------------------------------------

struct MenuItemChoice {
    uint32_t id = 0;      // the item's id word
    Hook* hook = nullptr; // the hook to call instead of posting (call-hook items)
};

void hide_popup_menu(Window* window);
// 1 when the menu was shown at the client point.
int32_t show_popup_menu(Window* window, struct Menu* menu, POINT point);
void set_popup_start_point(POINT point);
// The item of a keyboard shortcut (key-down: the virtual key; characters: the character).
void* menu_item_of_shortcut(struct Menu* menu, uint32_t key, uint32_t character,
                            uint32_t qualifiers);
// The item of a platform command id.
void* menu_item_of_command(struct Menu* menu, uint32_t command);
// The item or submenu highlighted (WM_MENUSELECT's parameters), with the id word of an
// item (0 for a submenu); NULL when none.
void* menu_item_of_highlight(struct Menu* menu, WPARAM wparam, LPARAM lparam, uint32_t& code);
void set_menu_status(struct Menu* menu, void* item);
MenuItemChoice menu_item_choice(void* item);
// The menu that holds an item.
struct Menu* menu_of_item(void* item);
int32_t set_menu_strip(Window* window, struct Menu* menu);
void clear_menu_strip(Window* window);
void clear_popup_menu_strip(Window* window);

// ---- Pointers ----------------------------------------------------------------------

void apply_pointer(struct Pointer* pointer);
// Hides the pointer overlay and moves it to the window at the client point.
void move_pointer_overlay(Window* window, POINT point);
// Hides the pointer overlay when the mouse has left its window.
void check_pointer_overlay();
// A window being freed: the pointer overlay and the list of popups forget it.
void forget_pointer_window(const Window* window);
void forget_popup(const Window* window);

}

#endif

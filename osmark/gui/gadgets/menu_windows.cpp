// Menus on windows: the menu strip and its share of the window's size limits, the popup
// strip, popup menus shown and hidden, and what the window procedure asks of menus.

#include "osmark/menus.h"

#include "gui/gadgets/menus_internal.h"
#include "gui/windows/later_parts.h"
#include "gui/windows/windows_internal.h"
#include "platform/user_menus.h"
#include "platform/user_windows.h"
#include "gui/gui_thread.h"

namespace {

// Where the last popup menu was asked for, in screen coordinates. GUI thread only
// (gui/gui_thread.h), like every menu.
struct PopupStart {
    POINT point;
};

PopupStart& popup_start()
{
    constinit static PopupStart start{{0, 0}};
    return start;
}

// How much taller a window of these flags is with a menu bar than without.
int32_t menu_bar_height(uint32_t flags)
{
    int32_t with = 100;
    int32_t without = 100;
    AdjustWindowCoords(flags, nullptr, nullptr, nullptr, &with, 1);
    AdjustWindowCoords(flags, nullptr, nullptr, nullptr, &without, 0);
    return with - without;
}

void change_limits(Window* window, bool added)
{
    const int32_t bar = menu_bar_height(window->win_Flags);
    if (added) {
        if (window->win_MinHeight > 0)
            window->win_MinHeight += bar;
        if (window->win_MaxHeight != -1)
            window->win_MaxHeight += bar;
        return;
    }
    if (window->win_MinHeight >= bar)
        window->win_MinHeight -= bar;
    if (window->win_MaxHeight != -1 && window->win_MaxHeight >= bar)
        window->win_MaxHeight -= bar;
}

// The menu of the tree whose platform handle is the one given.
Menu* menu_of_handle(Menu* tree, HMENU handle)
{
    if (tree == nullptr)
        return nullptr;
    if (tree->mu_Handle == handle)
        return tree;
    for (MenuItem* item = tree->mu_FirstItem; item != nullptr; item = item->mi_Next) {
        if (Menu* found = menu_of_handle(item->mi_SubMenu, handle); found != nullptr)
            return found;
    }
    return nullptr;
}

// Enables or disables the item of the id in the window's menu strip, else in its popup
// strip.
void set_window_item_disabled(Window* window, uintptr_t id, bool disabled)
{
    if (window == nullptr)
        return;
    MenuItem* item = GetMenuItem(window->win_MenuStrip, id);
    if (item == nullptr)
        item = GetMenuItem(window->win_PopupMenuStrip, id);
    if (item != nullptr)
        osmark::menus::set_disabled(item, disabled);
}

}

namespace osmark::later {

void hide_popup_menu(Window* window)
{
    HidePopupMenu(window);
}

int32_t show_popup_menu(Window* window, Menu* menu, POINT point)
{
    return ShowPopupMenu(window, menu, &point);
}

void set_popup_start_point(POINT point)
{
    popup_start().point = point;
}

void* menu_item_of_shortcut(Menu* menu, uint32_t key, uint32_t character, uint32_t qualifiers)
{
    return __IDFromMenuShortcut(menu, key, character, qualifiers);
}

void* menu_item_of_command(Menu* menu, uint32_t command)
{
    return __IDFromMenuItem(menu, command);
}

void* menu_item_of_highlight(Menu* menu, WPARAM wparam, LPARAM lparam, uint32_t& code)
{
    code = 0;
    Menu* holder = menu_of_handle(menu, reinterpret_cast<HMENU>(lparam));
    if (holder == nullptr)
        return nullptr;
    // An item that opens a submenu is named by its place among the platform's items.
    if ((HIWORD(wparam) & MF_POPUP) != 0) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_SUBMENU;
        if (!GetMenuItemInfoW(holder->mu_Handle, LOWORD(wparam), TRUE, &info))
            return nullptr;
        for (MenuItem* item = holder->mu_FirstItem; item != nullptr; item = item->mi_Next) {
            if (item->mi_SubMenu != nullptr && item->mi_SubMenuHandle == info.hSubMenu)
                return item->mi_SubMenu;
        }
        return nullptr;
    }
    for (MenuItem* item = holder->mu_FirstItem; item != nullptr; item = item->mi_Next) {
        if (item->mi_CommandID == LOWORD(wparam)) {
            code = static_cast<uint32_t>(item->mi_ID);
            return item;
        }
    }
    return nullptr;
}

void set_menu_status(Menu* menu, void* item)
{
    __SetMenuStatus(menu, static_cast<MenuItem*>(item));
}

MenuItemChoice menu_item_choice(void* item)
{
    const auto* chosen = static_cast<const MenuItem*>(item);
    if (chosen == nullptr)
        return {};
    MenuItemChoice choice;
    choice.id = static_cast<uint32_t>(chosen->mi_ID);
    if ((chosen->mi_Flags & MIF_CALLHOOK) != 0 && chosen->mi_ID != 0)
        choice.hook = reinterpret_cast<Hook*>(chosen->mi_ID);
    return choice;
}

Menu* menu_of_item(void* item)
{
    return item != nullptr ? static_cast<MenuItem*>(item)->mi_Menu : nullptr;
}

int32_t set_menu_strip(Window* window, Menu* menu)
{
    return SetMenuStrip(window, menu);
}

void clear_menu_strip(Window* window)
{
    ClearMenuStrip(window);
}

void clear_popup_menu_strip(Window* window)
{
    ClearPopupMenuStrip(window);
}

}

extern "C" {

OSMARK_API int32_t SetMenuStrip(Window* window, Menu* menu) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr)
        return 0;
    const bool had = window->win_MenuStrip != nullptr;
    if (window->win_Handle != nullptr &&
        SetMenu(window->win_Handle, menu != nullptr ? menu->mu_Handle : nullptr) == FALSE)
        return 0;
    window->win_MenuStrip = menu;
    if (had != (menu != nullptr))
        change_limits(window, menu != nullptr);
    return 1;
}

OSMARK_API void ClearMenuStrip(Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    // Taking the bar away fails only when the platform no longer has the window, which
    // then shows no bar either.
    if (window != nullptr && window->win_MenuStrip != nullptr)
        (void)SetMenuStrip(window, nullptr);
}

OSMARK_API int32_t SetPopupMenuStrip(Window* window, Menu* menu) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr)
        return 0;
    window->win_PopupMenuStrip = menu;
    return 1;
}

OSMARK_API void ClearPopupMenuStrip(Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    SetPopupMenuStrip(window, nullptr);
}

OSMARK_API int32_t ShowPopupMenu(Window* window, Menu* menu, const POINT* point) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || menu == nullptr || point == nullptr)
        return 0;
    // The gadget that hears its own menu closed, and the system-command function, may close
    // the window: no menu is shown then.
    const osmark::windows::CloseWatch watch(window);
    HidePopupMenu(window);
    if (watch.closed())
        return 0;
    if (window->win_SysCommandFunc != nullptr &&
        (window->win_SysCommandFunc(window, WINDOW_SYSCOMMAND_POPUP) == 0 || watch.closed()))
        return 0;
    POINT screen = *point;
    TranslateWindowPoints(window, nullptr, &screen, 1);
    window->win_ShownPopupMenu = menu;
    window->win_Flags2 |= WFLG2_POPUPSHOWN;
    popup_start().point = *point;
    return TrackPopupMenu(menu->mu_Handle, TPM_RIGHTBUTTON, screen.x, screen.y, 0,
                          window->win_Handle, nullptr) != FALSE
               ? 1
               : 0;
}

OSMARK_API void HidePopupMenu(Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || (window->win_Flags2 & WFLG2_POPUPSHOWN) == 0)
        return;
    Menu* shown = window->win_ShownPopupMenu;
    window->win_Flags2 &= ~WFLG2_POPUPSHOWN;
    window->win_ShownPopupMenu = nullptr;
    // A gadget's own popup menu: the gadget hears that it closed without a choice.
    if (shown != window->win_PopupMenuStrip)
        osmark::later::gadget_popup_closed(window, nullptr);
}

OSMARK_API void PopupMenuStartPoint(POINT* point) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (point != nullptr)
        *point = popup_start().point;
}

OSMARK_API void OnMenu(Window* window, uintptr_t id) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    set_window_item_disabled(window, id, false);
}

OSMARK_API void OffMenu(Window* window, uintptr_t id) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    set_window_item_disabled(window, id, true);
}
}

// The menus behind HMENU (user_menus.cpp), as the Qt side and the default window
// procedure see them: snapshots taken under the menus' own lock, which is never held
// while the user lock is taken (the user lock may be held while it is).
#ifndef PLATFORM_USER_MENU_TABLE_H
#define PLATFORM_USER_MENU_TABLE_H

#include "platform/user_menus.h"

#include <QtGui/QImage>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::user {

struct MenuItemView {
    UINT type = MFT_STRING; // MFT_* bits
    UINT state = 0;         // MFS_* bits
    UINT id = 0;
    HMENU submenu = nullptr;
    std::u16string text;
    QImage picture; // a picture item's copy of its bitmap
};

struct MenuView {
    HMENU handle = nullptr;
    bool popup = false;
    std::vector<MenuItemView> items;
};

// A copy of the menu as it is now; none for a handle that is no menu. Throws
// std::bad_alloc.
std::optional<MenuView> menu_view(HMENU menu);
// Whether the handle names a menu.
bool menu_exists(HMENU menu) noexcept;
// Grows with every change of any menu, so that a shown copy knows when it is stale.
uint64_t menus_generation() noexcept;

}

#endif

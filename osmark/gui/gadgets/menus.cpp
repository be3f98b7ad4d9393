// Menus: the list of allocated menus, building menus item by item and from entry
// arrays, copies, freeing, and the items' states.
//
// Every Menu is one AllocVec block of an exec Node followed by the Menu that callers
// hold; the node links it into the list of allocated menus, which is how FreeMenu tells
// a menu made here from any other pointer.

#include "osmark/menus.h"

#include "core/runtime/debug_flags.h"
#include "gui/gadgets/menus_internal.h"
#include "gui/graphics/graphics_internal.h"
#include "gui/windows/windows_internal.h"
#include "osmark/bitmaps.h"
#include "osmark/exit_list.h"
#include "osmark/gui_services.h"
#include "osmark/key_codes.h"
#include "osmark/library.h"
#include "osmark/lists.h"
#include "osmark/memory.h"
#include "platform/user.h"
#include "platform/user_menus.h"
#include "gui/gui_thread.h"

#include <cstddef>
#include <new>
#include <string>

namespace {

// block_of subtracts the offset of menu to reach the block, and is_allocated casts each list node
// straight to MenuBlock, which only works because node is the first member, so a Node pointer is
// also the block's address.
struct MenuBlock {
    Node node;
    Menu menu;
};

// Every menu made and not yet freed, newest first, and the command number the next
// platform item takes (1 to 0xFFFF, round). GUI thread only (gui/gui_thread.h): the
// menu calls check it.
struct MenuList {
    // lh_Head stays null until InitialiseMenus calls NewList; AllocMenu, is_allocated and
    // free_remaining_menus all read that as "not set up" and do nothing.
    List menus;
    uint32_t next_command;
};

MenuList& menu_list()
{
    // Zero-initialised, with the counter at 1, so no platform item ever gets command number 0.
    constinit static MenuList list{{}, 1};
    return list;
}
// The longest text a platform item is given, its shortcut's name included.
constexpr size_t kLongestText = 255;

// Valid only for pointers that AllocMenu returned; FreeMenu calls it only after is_allocated has
// found the menu in the list.
MenuBlock* block_of(const Menu* menu)
{
    return reinterpret_cast<MenuBlock*>(reinterpret_cast<uintptr_t>(menu) -
                                        offsetof(MenuBlock, menu));
}

// A linear walk of every live menu, so any pointer not made by AllocMenu, or already freed, gives
// false and is ignored by FreeMenu; the walk stops at the node whose successor is null, the list's
// end marker.
bool is_allocated(const Menu* menu)
{
    const List& menus = menu_list().menus;
    if (menu == nullptr || menus.lh_Head == nullptr)
        return false;
    for (Node* node = menus.lh_Head; node->ln_Succ != nullptr; node = node->ln_Succ) {
        if (&reinterpret_cast<MenuBlock*>(node)->menu == menu)
            return true;
    }
    return false;
}

// One process-wide 16-bit counter: 1 to 65535, then round again.
uint32_t next_command()
{
    uint32_t& next = menu_list().next_command;
    const uint32_t command = next;
    // For example, when next is 0xFFFF, that value is returned and next becomes 1; when next is 7,
    // 7 is returned and next becomes 8.
    next = next >= 0xFFFF ? 1 : next + 1;
    return command;
}

// Walks to the tail, so the item list keeps the order of the calls, the same order in which
// add_platform_item appends platform entries.
void append(Menu* menu, MenuItem* item)
{
    MenuItem** link = &menu->mu_FirstItem;
    while (*link != nullptr)
        link = &(*link)->mi_Next;
    *link = item;
}

// The text of a platform item: the item's text and, for a shown shortcut, a tab and the
// shortcut's short name; cut to the longest text.
std::string platform_text(const MenuItem& item, bool with_shortcut)
{
    std::string text = item.mi_Text != nullptr ? item.mi_Text : "";
    if (with_shortcut && item.mi_Shortcut != 0 && (item.mi_Flags & MIF_SHOWSHORTCUT) != 0) {
        // These qualifier masks (0x3, 0xC, 0x30) are the same ones that __IDFromMenuShortcut
        // builds, so the shortcut that is shown and the one that is matched agree; for example,
        // MIF_SHIFT with MIF_CONTROL gives 0xF.
        uint32_t qualifiers = 0;
        if ((item.mi_Flags & MIF_SHIFT) != 0)
            qualifiers |= 0x3;
        if ((item.mi_Flags & MIF_CONTROL) != 0)
            qualifiers |= 0xC;
        if ((item.mi_Flags & MIF_ALT) != 0)
            qualifiers |= 0x30;
        uint32_t mode = KEYNAME_SHORT;
        if ((item.mi_Flags & MIF_KEYCODE) != 0)
            mode |= KEYNAME_KEYCODE;
        char name[64];
        // The name is written into the fixed 64-byte buffer, and its size is passed along.
        KeyCodeToString(item.mi_Shortcut, qualifiers, name, sizeof name, mode);
        text += '\t';
        text += name;
    }
    // The cut applies to the whole string after the tab and shortcut name have been added, so a
    // long text can lose its shortcut name.
    if (text.size() > kLongestText)
        text.resize(kLongestText);
    return text;
}

// Appends the item's platform entry: a picture, a separator or its text; opening a
// submenu when it has one. False when the platform refuses.
[[nodiscard]] bool add_platform_item(Menu* menu, MenuItem& item, bool picture, bool with_shortcut)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    info.wID = item.mi_CommandID;
    // Disabled and checked flags become the platform's grayed and checked states when the item is
    // inserted; set_native_state keeps them in step afterwards.
    info.fState = ((item.mi_Flags & MIF_DISABLED) != 0 ? MFS_GRAYED : 0) |
                  ((item.mi_Flags & MIF_CHECKED) != 0 ? MFS_CHECKED : 0);
    // Only items made by AddSubMenu carry a submenu handle, so only they open a platform submenu.
    if (item.mi_SubMenuHandle != nullptr) {
        info.fMask |= MIIM_SUBMENU;
        info.hSubMenu = item.mi_SubMenuHandle;
    }
    std::u16string text;
    HBITMAP bitmap = nullptr;
    if (picture) {
        // For a picture entry, mi_Text holds a BitMap pointer, not text; MIF_PICTURE is recorded
        // so that CopyMenu rebuilds the item as a picture.
        bitmap =
            osmark::graphics::CreateDIBFromBitMap(reinterpret_cast<const BitMap*>(item.mi_Text));
        info.fType = MFT_BITMAP;
        info.fMask |= MIIM_BITMAP;
        info.hbmpItem = bitmap;
        item.mi_Flags |= MIF_PICTURE;
    } else if (item.mi_Text == MENUTEXT_SEPARATOR) {
        info.fType = MFT_SEPARATOR;
    } else {
        // text is declared outside this branch so that the UTF-16 buffer in dwTypeData stays alive
        // until InsertMenuItemW has run.
        text = osmark::windows::utf16_of(platform_text(item, with_shortcut).c_str());
        info.fType = item.mi_Group != 0 ? MFT_STRING | MFT_RADIOCHECK : MFT_STRING;
        info.fMask |= MIIM_STRING;
        info.dwTypeData = reinterpret_cast<LPWSTR>(text.data());
    }
    // Inserting by position at the current count appends the entry; a negative count makes added
    // false without calling InsertMenuItemW.
    const int count = GetMenuItemCount(menu->mu_Handle);
    const BOOL added =
        count >= 0 && InsertMenuItemW(menu->mu_Handle, static_cast<UINT>(count), TRUE, &info);
    // The platform keeps its own copy of the picture.
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    return added != FALSE;
}

// Zeroes the item and copies the entry's common fields; callers set shortcut and group themselves,
// and every item, hidden ones included, takes a fresh command number.
MenuItem* new_item(Menu* menu, const MenuEntry& entry)
{
    auto* item = static_cast<MenuItem*>(AllocVec(sizeof(MenuItem)));
    if (item == nullptr)
        return nullptr;
    *item = MenuItem{};
    item->mi_Flags = entry.me_Flags;
    item->mi_ID = entry.me_ID;
    item->mi_Text = entry.me_Text;
    item->mi_UserData = entry.me_UserData;
    item->mi_Menu = menu;
    item->mi_CommandID = next_command();
    return item;
}

// The list is detached first. Each submenu's parent is cleared before FreeMenu, so FreeMenu does
// not call remove_opening_item on this menu's items while they are being freed here.
void free_items(Menu* menu)
{
    MenuItem* item = menu->mu_FirstItem;
    menu->mu_FirstItem = nullptr;
    while (item != nullptr) {
        MenuItem* next = item->mi_Next;
        if (Menu* submenu = item->mi_SubMenu; submenu != nullptr) {
            submenu->mu_Parent = nullptr;
            FreeMenu(submenu);
        }
        FreeVec(item);
        item = next;
    }
}

// Takes the item that opens submenu out of the menu, natively too, and frees it.
void remove_opening_item(Menu* menu, const Menu* submenu)
{
    // Walking through link pointers lets the first item be unlinked the same way as any later one.
    for (MenuItem** link = &menu->mu_FirstItem; *link != nullptr; link = &(*link)->mi_Next) {
        MenuItem* item = *link;
        if (item->mi_SubMenu != submenu)
            continue;
        *link = item->mi_Next;
        DeleteMenu(menu->mu_Handle, item->mi_CommandID, MF_BYCOMMAND);
        FreeVec(item);
        return;
    }
}

// Run at library exit through the exit list that InitialiseMenus registers; it does nothing if the
// list was never set up.
void free_remaining_menus()
{
    List& menus = menu_list().menus;
    if (menus.lh_Head == nullptr)
        return;
    // The list is empty when its TailPred points back at the list header.
    const bool any = menus.lh_TailPred != reinterpret_cast<Node*>(&menus);
    if (any && osmark::debug_flags() != 0)
        MessageBoxA(nullptr, "There are still allocated menus", "Information", MB_OK);
    // Freeing a menu frees its submenus, which leave the list: start again each time.
    while (menus.lh_TailPred != reinterpret_cast<Node*>(&menus))
        FreeMenu(&reinterpret_cast<MenuBlock*>(menus.lh_Head)->menu);
}

void set_native_state(const MenuItem& item)
{
    // An item with no menu gives a null handle to both platform calls.
    HMENU handle = item.mi_Menu != nullptr ? item.mi_Menu->mu_Handle : nullptr;
    EnableMenuItem(handle, item.mi_CommandID,
                   MF_BYCOMMAND | ((item.mi_Flags & MIF_DISABLED) != 0 ? MF_GRAYED : MF_ENABLED));
    CheckMenuItem(handle, item.mi_CommandID,
                  MF_BYCOMMAND | ((item.mi_Flags & MIF_CHECKED) != 0 ? MF_CHECKED : MF_UNCHECKED));
}

// ---- Building from entries -----------------------------------------------------------------

struct Build {
    // kind is the menu kind passed to every AllocMenu, at is the index of the next unread entry,
    // and error holds the CMA_ERROR code of the first failure.
    uint32_t kind;
    const MenuEntry* entries;
    size_t at;
    uint32_t error;
};

bool is_item_type(uint8_t type)
{
    // Hidden entries count as items: they get a MenuItem, which GetMenuItem and the shortcut
    // search can find, but AddMenuEntry gives them no platform entry.
    return type == MENUENTRY_ITEM || type == MENUENTRY_HIDDEN || type == MENUENTRY_PICTURE;
}

// A nested submenu of the entries after a MENUENTRY_SUBMENU; NULL on failure.
Menu* build_nested(Build& build)
{
    Menu* menu = AllocMenu(build.kind);
    if (menu == nullptr) {
        build.error = CMA_ERROR_NOMEMORY;
        return nullptr;
    }
    // Example: for TITLE, SUBMENU, ITEM x, SUBEND, ITEM y, END, this is entered with at 2; it adds
    // x, takes the SUBEND, and returns with at 4, so y goes to the title's menu.
    for (;;) {
        const MenuEntry& entry = build.entries[build.at];
        if (is_item_type(entry.me_Type)) {
            ++build.at;
            if (AddMenuEntry(menu, &entry) == nullptr) {
                build.error = CMA_ERROR_NOMEMORY;
                break;
            }
            continue;
        }
        if (entry.me_Type == MENUENTRY_SUBMENU) {
            ++build.at;
            Menu* nested = build_nested(build);
            // The inner call has already set the error and freed its own menu.
            if (nested == nullptr)
                break;
            if (AddSubMenu(menu, nested, &entry) == 0) {
                FreeMenu(nested);
                build.error = CMA_ERROR_NOMEMORY;
                break;
            }
            continue;
        }
        // The end of a nested submenu is taken; any other entry is the caller's.
        if (entry.me_Type == MENUENTRY_SUBEND)
            ++build.at;
        // A TITLE or END is left unread, so build_strip sees it next.
        return menu;
    }
    // Frees this menu together with every item and nested submenu added so far.
    FreeMenu(menu);
    return nullptr;
}

[[nodiscard]] bool build_strip(Menu* strip, Build& build)
{
    Menu* current = nullptr;
    const MenuEntry* title = nullptr;
    // Without a leading title, entries go straight into the strip itself; a bar needs titles, so a
    // bar that starts with anything else is malformed.
    if (build.entries[0].me_Type != MENUENTRY_TITLE) {
        if (build.kind == MENUKIND_BAR) {
            build.error = CMA_ERROR_MALFORMED;
            return false;
        }
        current = strip;
    }
    // Hangs the finished title's menu on the strip, under its title entry; with no title open, or
    // when entries go into the strip directly, there is nothing to do.
    const auto close_title = [&] {
        if (current == nullptr || current == strip)
            return true;
        if (AddSubMenu(strip, current, title) != 0)
            return true;
        FreeMenu(current);
        build.error = CMA_ERROR_NOMEMORY;
        return false;
    };
    for (;;) {
        const MenuEntry& entry = build.entries[build.at];
        if (entry.me_Type == MENUENTRY_END)
            break;
        if (entry.me_Type == MENUENTRY_TITLE) {
            if (!close_title())
                return false;
            // Each title starts a new menu; the previous one was attached by close_title just
            // above.
            current = AllocMenu(build.kind);
            title = &entry;
            ++build.at;
            if (current == nullptr) {
                build.error = CMA_ERROR_NOMEMORY;
                return false;
            }
            continue;
        }
        if (is_item_type(entry.me_Type)) {
            ++build.at;
            if (AddMenuEntry(current, &entry) != nullptr)
                continue;
            build.error = CMA_ERROR_NOMEMORY;
        } else if (entry.me_Type == MENUENTRY_SUBMENU) {
            ++build.at;
            if (Menu* nested = build_nested(build); nested != nullptr) {
                if (AddSubMenu(current, nested, &entry) != 0)
                    continue;
                FreeMenu(nested);
                build.error = CMA_ERROR_NOMEMORY;
            }
        } else {
            // Any other type at this level, such as a stray SUBEND, is malformed.
            build.error = CMA_ERROR_MALFORMED;
        }
        // A failure: the current submenu is not the strip's yet.
        if (current != strip)
            FreeMenu(current);
        return false;
    }
    // Reaching END attaches the last open title.
    return close_title();
}

void redraw_bar_of(const Menu* menu)
{
    // Only the root of a tree can be a window's menu strip, so the walk climbs the parent links
    // first.
    while (menu != nullptr && menu->mu_Parent != nullptr)
        menu = menu->mu_Parent;
    for (Window* window = GetFirstWindow(); window != nullptr; window = window->win_Next) {
        // Windows that have no platform handle have no bar to redraw.
        if (window->win_MenuStrip == menu && window->win_Handle != nullptr)
            DrawMenuBar(window->win_Handle);
    }
}

}

namespace osmark::menus {

MenuItem* find_item(Menu* menu, const std::function<bool(const MenuItem&)>& matches)
{
    // A null menu gives null. The predicate is tested on an item before its submenu is searched,
    // and a submenu is searched before the next item of this menu.
    for (MenuItem* item = menu != nullptr ? menu->mu_FirstItem : nullptr; item != nullptr;
         item = item->mi_Next) {
        if (matches(*item))
            return item;
        if (item->mi_SubMenu != nullptr) {
            if (MenuItem* found = find_item(item->mi_SubMenu, matches); found != nullptr)
                return found;
        }
    }
    return nullptr;
}

void redraw_bar(const Menu* menu)
{
    redraw_bar_of(menu);
}

void set_checked(Menu* tree, MenuItem* item, bool checked)
{
    if (checked && item->mi_Group != 0) {
        // The callback always returns false, so the walk visits the whole tree and unchecks every
        // checked, checkable mate of the same group; unchecking an item never touches its mates.
        find_item(tree, [&](const MenuItem& other) {
            if (&other != item && other.mi_Group == item->mi_Group &&
                (other.mi_Flags & MIF_CHECKABLE) != 0 && (other.mi_Flags & MIF_CHECKED) != 0) {
                auto& mate = const_cast<MenuItem&>(other);
                mate.mi_Flags &= ~MIF_CHECKED;
                set_native_state(mate);
            }
            return false;
        });
    }
    item->mi_Flags = checked ? item->mi_Flags | MIF_CHECKED : item->mi_Flags & ~MIF_CHECKED;
    set_native_state(*item);
}

void set_disabled(MenuItem* item, bool disabled)
{
    // The flag and the platform state change together; redrawing the bar is left to the caller.
    item->mi_Flags = disabled ? item->mi_Flags | MIF_DISABLED : item->mi_Flags & ~MIF_DISABLED;
    set_native_state(*item);
}

}

using namespace osmark::menus;

extern "C" {

OSMARK_API void InitialiseMenus(void) noexcept
{
    // Must run before any AllocMenu, which returns null while the list's head is null.
    NewList(&menu_list().menus);
    AddExitProc(&LibraryExitList, free_remaining_menus);
}

OSMARK_API Menu* AllocMenu(uint32_t kind) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (menu_list().menus.lh_Head == nullptr)
        return nullptr;
    auto* block = static_cast<MenuBlock*>(AllocVec(sizeof(MenuBlock)));
    if (block == nullptr)
        return nullptr;
    *block = MenuBlock{};
    block->menu.mu_Kind = static_cast<uint8_t>(kind);
    // Popup-kind menus get a platform popup menu; any other kind gets a platform bar menu.
    block->menu.mu_Handle = kind == MENUKIND_POPUP ? CreatePopupMenu() : CreateMenu();
    if (block->menu.mu_Handle == nullptr) {
        FreeVec(block);
        return nullptr;
    }
    // Linked at the head, so the list holds the newest menu first.
    AddHead(&menu_list().menus, &block->node);
    return &block->menu;
}

OSMARK_API MenuItem* AddMenuEntry(Menu* menu, const MenuEntry* entry) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (menu == nullptr || entry == nullptr)
        return nullptr;
    MenuItem* item = new_item(menu, *entry);
    if (item == nullptr)
        return nullptr;
    item->mi_Shortcut = entry->me_Shortcut;
    item->mi_Group = entry->me_Group;
    // bad_alloc can come from building the item's text strings; the item is freed, and nothing has
    // been added to the menu's list.
    try {
        if (entry->me_Type != MENUENTRY_HIDDEN &&
            !add_platform_item(menu, *item, entry->me_Type == MENUENTRY_PICTURE, true)) {
            FreeVec(item);
            return nullptr;
        }
    } catch (const std::bad_alloc&) {
        FreeVec(item);
        return nullptr;
    }
    append(menu, item);
    redraw_bar_of(menu);
    return item;
}

OSMARK_API int32_t AddSubMenu(Menu* menu, Menu* submenu, const MenuEntry* entry) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (menu == nullptr || submenu == nullptr || entry == nullptr ||
        menu->mu_Kind != submenu->mu_Kind)
        return 0;
    MenuItem* item = new_item(menu, *entry);
    if (item == nullptr)
        return 0;
    item->mi_SubMenuHandle = submenu->mu_Handle;
    item->mi_SubMenu = submenu;
    try {
        // Items that open submenus never show a shortcut name.
        if (!add_platform_item(menu, *item, entry->me_Type == MENUENTRY_PICTURE, false)) {
            FreeVec(item);
            return 0;
        }
    } catch (const std::bad_alloc&) {
        FreeVec(item);
        return 0;
    }
    // The parent link lets FreeMenu of the submenu remove this opening item first.
    submenu->mu_Parent = menu;
    ++menu->mu_SubMenuCount;
    append(menu, item);
    redraw_bar_of(menu);
    return 1;
}

OSMARK_API Menu* CreateMenusA(uint32_t kind, const MenuEntry* entries, const TagItem* tags) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    // When given, the error pointer is zeroed on entry, so on success it reads 0.
    auto* error = reinterpret_cast<uint32_t*>(GetTagData(CMA_ErrorCode, 0, tags));
    if (error != nullptr)
        *error = 0;
    Build build{kind, entries, 0, 0};
    Menu* strip = entries != nullptr ? AllocMenu(kind) : nullptr;
    if (entries == nullptr)
        build.error = CMA_ERROR_MALFORMED;
    else if (strip == nullptr)
        build.error = CMA_ERROR_NOMEMORY;
    else if (build_strip(strip, build))
        return strip;
    // strip may be null here; FreeMenu ignores it, because is_allocated rejects null.
    FreeMenu(strip);
    if (error != nullptr)
        *error = build.error;
    return nullptr;
}

OSMARK_API Menu* CopyMenu(const Menu* menu, uint32_t kind) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (menu == nullptr)
        return nullptr;
    // The copy may be of another kind; each item is rebuilt through the entry calls, so it gets
    // new command numbers and a new platform entry.
    Menu* copy = AllocMenu(kind);
    if (copy == nullptr)
        return nullptr;
    for (const MenuItem* item = menu->mu_FirstItem; item != nullptr; item = item->mi_Next) {
        // Only the picture flag chooses the entry type; every other item is copied as
        // MENUENTRY_ITEM.
        const MenuEntry entry{static_cast<uint8_t>((item->mi_Flags & MIF_PICTURE) != 0
                                                       ? MENUENTRY_PICTURE
                                                       : MENUENTRY_ITEM),
                              item->mi_Text,
                              item->mi_Shortcut,
                              item->mi_Flags,
                              item->mi_ID,
                              item->mi_Group,
                              item->mi_UserData};
        bool copied = false;
        if (item->mi_SubMenu != nullptr) {
            Menu* submenu = CopyMenu(item->mi_SubMenu, kind);
            copied = submenu != nullptr && AddSubMenu(copy, submenu, &entry) != 0;
            if (!copied)
                FreeMenu(submenu);
        } else {
            copied = AddMenuEntry(copy, &entry) != nullptr;
        }
        if (!copied) {
            FreeMenu(copy);
            return nullptr;
        }
    }
    return copy;
}

OSMARK_API void FreeMenu(Menu* menu) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (!is_allocated(menu))
        return;
    // The opening item is unlinked while the parent is still whole, before this menu's own items
    // are freed.
    Menu* parent = menu->mu_Parent;
    if (parent != nullptr)
        remove_opening_item(parent, menu);
    // Destroying the platform menu destroys the platform submenus with it.
    DestroyMenu(menu->mu_Handle);
    free_items(menu);
    MenuBlock* block = block_of(menu);
    Remove(&block->node);
    FreeVec(block);
    if (parent != nullptr)
        redraw_bar_of(parent);
}

OSMARK_API MenuItem* GetMenuItem(Menu* menu, uintptr_t id) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    return find_item(menu, [id](const MenuItem& item) { return item.mi_ID == id; });
}

OSMARK_API void SetMenuItem(Menu* menu, uintptr_t id, uint32_t state) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    MenuItem* item = GetMenuItem(menu, id);
    if (item == nullptr)
        return;
    set_disabled(item, (state & 0x1) != 0);
    // Bit 0x1 of state disables the item; bit 0x2 checks it, but only when the item is checkable.
    if ((item->mi_Flags & MIF_CHECKABLE) != 0)
        set_checked(menu, item, (state & 0x2) != 0);
}

OSMARK_API void DisableMenu(Menu* menu, int32_t disable) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (menu == nullptr)
        return;
    // Only this menu's own items are changed, not those of its submenus, and the bar is redrawn
    // once after the loop.
    for (MenuItem* item = menu->mu_FirstItem; item != nullptr; item = item->mi_Next)
        set_disabled(item, disable != 0);
    redraw_bar_of(menu);
}

OSMARK_API void __SetMenuStatus(Menu* menu, MenuItem* item) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    // Applied after a choice: a grouped item becomes the checked one of its group, searched in the
    // given tree or, if that is null, in the item's own menu; a toggle item flips; other items
    // stay as they are.
    if (item == nullptr || (item->mi_Flags & MIF_CHECKABLE) == 0)
        return;
    if (item->mi_Group != 0)
        set_checked(menu != nullptr ? menu : item->mi_Menu, item, true);
    else if ((item->mi_Flags & MIF_TOGGLE) != 0)
        set_checked(item->mi_Menu, item, (item->mi_Flags & MIF_CHECKED) == 0);
}

OSMARK_API MenuItem* __IDFromMenuItem(Menu* menu, uint32_t command) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    // Maps the platform's command number back to its item, searching the tree depth first.
    return find_item(menu,
                     [command](const MenuItem& item) { return item.mi_CommandID == command; });
}

OSMARK_API MenuItem* __IDFromMenuShortcut(Menu* menu, uint32_t key, uint32_t character,
                                          uint32_t qualifiers) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (key == 0 && character == 0)
        return nullptr;
    // Only the six low bits, the same ones the item's required mask can hold, take part in
    // matching.
    const uint32_t held = qualifiers & 63;
    const auto lower = [](uint32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    const auto upper = [](uint32_t c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; };
    return find_item(menu, [&](const MenuItem& item) {
        if ((item.mi_Flags & MIF_DISABLED) != 0 || item.mi_Shortcut == 0)
            return false;
        uint32_t required = 0;
        if ((item.mi_Flags & MIF_SHIFT) != 0)
            required |= 0x3;
        if ((item.mi_Flags & MIF_CONTROL) != 0)
            required |= 0xC;
        if ((item.mi_Flags & MIF_ALT) != 0)
            required |= 0x30;
        const bool is_key_code = (item.mi_Flags & MIF_KEYCODE) != 0;
        // A character alone matches ignoring letter case, needs an item whose shortcut is not a
        // key code, and needs the held qualifiers to equal the required ones exactly.
        if (key == 0)
            return !is_key_code && lower(item.mi_Shortcut) == lower(character) && held == required;
        if (!is_key_code) {
            // A key that comes with a control qualifier matches a character shortcut given as its
            // upper-case letter; for example, required 0xC needs held 0xC.
            return (item.mi_Flags & MIF_CONTROL) != 0 && (held & 0xC) != 0 &&
                   key == upper(item.mi_Shortcut) && held == required;
        }
        if (key != item.mi_Shortcut)
            return false;
        // Key-code items accept any held qualifier that overlaps the required mask; for example,
        // held 0x4 matches required 0xC, while an item with no required qualifiers matches only
        // when none are held.
        return required != 0 ? (held & required) != 0 : held == 0;
    });
}
}

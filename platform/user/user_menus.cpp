// Menus (platform/user_menus.h): the table behind HMENU, items by id or by position,
// menu bars of windows and popup menus.
//
// A menu handle is a number that names an entry of the table, never a pointer; numbers
// start above the 16-bit item ids and are never given out twice, so a destroyed menu's
// handle is refused. A top-level window keeps its menu bar's handle in its id word, as
// Win32 does.

#include "platform/user_menus.h"

#include "kernel/make_win32_error.h"
#include "qt/qt_backing.h"
#include "qt/qt_menus.h"
#include "user/menu_table.h"
#include "user/user_state.h"
#include "platform/qt.h"
#include "platform/user_messages.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>

namespace platform::user {
namespace {

struct MenuRecord {
    // Set by CreatePopupMenu and clear for CreateMenu; handed on in MenuView.
    bool popup = false;
    std::vector<MenuItemView> items;
    HWND window = nullptr; // the window showing it as its menu bar
};

struct MenuTable {
    std::mutex mutex;
    // Records by handle number. A record owns its items but not its submenus, which are entries of
    // their own, named by handle.
    std::map<uintptr_t, std::unique_ptr<MenuRecord>> menus;
    // create takes this number and increments it while holding mutex.
    uintptr_t next = 0x10000;
};

MenuTable& menu_table()
{
    static auto* table = new MenuTable;
    return *table;
}

// Counts changes: changed() raises it after every successful edit, and menus_generation lets a
// reader compare two values to see whether anything changed in between.
std::atomic<uint64_t> g_generation{1};

uintptr_t number_of(HMENU menu)
{
    return reinterpret_cast<uintptr_t>(menu);
}

// Under the table's lock.
MenuRecord* record_of(MenuTable& table, HMENU menu)
{
    // A handle is looked up as its number, so NULL or a number never given out simply finds
    // nothing.
    const auto found = table.menus.find(number_of(menu));
    return found != table.menus.end() ? found->second.get() : nullptr;
}

struct ItemPlace {
    MenuRecord* menu = nullptr;
    size_t index = 0;
    // A reference into the vector. It is valid only while the table's lock is held and no item is
    // inserted into or erased from that menu.
    MenuItemView& item() const { return menu->items[index]; }
};

// The item by position in the menu, or by id anywhere below it (depth first, the
// menu's own items before those of each submenu in turn). Under the table's lock.
std::optional<ItemPlace> find_item(MenuTable& table, HMENU menu, UINT item, bool by_position,
                                   int depth = 0)
{
    MenuRecord* record = record_of(table, menu);
    // A menu that holds itself, by a caller's mistake, is not searched for ever.
    constexpr int kDeepest = 64;
    // The limit allows 65 levels, with the menu itself at depth 0; deeper submenus are treated as
    // absent.
    if (record == nullptr || depth > kDeepest)
        return std::nullopt;
    if (by_position) {
        // By position looks only at the menu's own items, never into submenus.
        if (item >= record->items.size())
            return std::nullopt;
        return ItemPlace{record, item};
    }
    // Example: a menu with [File → submenu holding Open id 5, Exit id 5] finds Exit for id 5,
    // because the menu's own plain items are searched before any submenu.
    for (size_t i = 0; i < record->items.size(); ++i) {
        const MenuItemView& entry = record->items[i];
        if (entry.submenu == nullptr && entry.id == item)
            return ItemPlace{record, i};
    }
    for (size_t i = 0; i < record->items.size(); ++i) {
        const MenuItemView& entry = record->items[i];
        if (entry.submenu == nullptr)
            continue;
        // An item that opens a submenu matches by its own id before its submenu is searched.
        if (entry.id == item)
            return ItemPlace{record, i};
        if (auto found = find_item(table, entry.submenu, item, false, depth + 1))
            return found;
    }
    return std::nullopt;
}

QImage picture_of(HBITMAP bitmap)
{
    BITMAP facts{};
    // No bitmap, one that GetObjectA cannot describe, or one of no size gives a null picture, so
    // the item shows none.
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof facts, &facts) == 0 || facts.bmWidth <= 0 ||
        facts.bmHeight <= 0)
        return QImage();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = facts.bmWidth;
    // A negative height asks GetDIBits for rows top first, the order QImage keeps them in.
    info.bmiHeader.biHeight = -facts.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    QImage image(facts.bmWidth, facts.bmHeight, QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    HDC dc = CreateCompatibleDC(nullptr);
    // The bits are written straight into the QImage's buffer. A 32-bit row has no padding, so one
    // QImage row matches one DIB row.
    const int rows = GetDIBits(dc, bitmap, 0, static_cast<UINT>(facts.bmHeight), image.bits(),
                               &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    // GetDIBits returning 0 rows gives a null picture rather than an unfilled one.
    return rows > 0 ? image : QImage();
}

std::u16string text_of(LPCWSTR text)
{
    if (text == nullptr)
        return std::u16string();
    // The text is copied up to its NUL, so the caller's buffer may be freed after the call.
    return std::u16string(reinterpret_cast<const char16_t*>(text));
}

void changed()
{
    // Each edit calls this under the table's lock, after the edit is made.
    g_generation.fetch_add(1);
}

// Applies what the record names to an item. Under the table's lock; the bitmap is read
// before (picture).
void apply_info(MenuItemView& item, const MENUITEMINFOW& info, const QImage& picture)
{
    // Fields apply in this order, so MIIM_STRING overrides text set through MIIM_TYPE and
    // MIIM_BITMAP overrides a picture set through it. With MIIM_TYPE, a separator keeps its old
    // text and picture.
    if ((info.fMask & MIIM_FTYPE) != 0)
        item.type = info.fType;
    if ((info.fMask & MIIM_TYPE) != 0) {
        item.type = info.fType;
        if ((info.fType & MFT_BITMAP) != 0)
            item.picture = picture;
        else if ((info.fType & MFT_SEPARATOR) == 0)
            item.text = text_of(info.dwTypeData);
    }
    if ((info.fMask & MIIM_STRING) != 0)
        item.text = text_of(info.dwTypeData);
    if ((info.fMask & MIIM_BITMAP) != 0)
        item.picture = picture;
    if ((info.fMask & MIIM_STATE) != 0)
        item.state = info.fState;
    if ((info.fMask & MIIM_ID) != 0)
        item.id = info.wID;
    // The submenu handle is stored as given, with no check here.
    if ((info.fMask & MIIM_SUBMENU) != 0)
        item.submenu = info.hSubMenu;
}

// The bitmap that a record hands over, if any.
HBITMAP bitmap_of(const MENUITEMINFOW& info)
{
    // MIIM_BITMAP's hbmpItem wins over a bitmap handed in dwTypeData with MFT_BITMAP.
    if ((info.fMask & MIIM_BITMAP) != 0)
        return info.hbmpItem;
    if ((info.fMask & MIIM_TYPE) != 0 && (info.fType & MFT_BITMAP) != 0)
        return reinterpret_cast<HBITMAP>(info.dwTypeData);
    return nullptr;
}

bool valid_record(LPCMENUITEMINFOW info)
{
    // cbSize must cover the whole MENUITEMINFOW; a record sized for a shorter layout is refused.
    if (info != nullptr && info->cbSize >= sizeof(MENUITEMINFOW))
        return true;
    make_win32_error(ERROR_INVALID_PARAMETER);
    return false;
}

HMENU create(bool popup) noexcept
{
    try {
        MenuTable& table = menu_table();
        const std::lock_guard lock(table.mutex);
        auto record = std::make_unique<MenuRecord>();
        record->popup = popup;
        // Post-increment: the first menu gets 0x10000, the next 0x10001.
        const uintptr_t number = table.next++;
        table.menus.emplace(number, std::move(record));
        return reinterpret_cast<HMENU>(number);
    } catch (const std::bad_alloc&) {
        make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

// Takes the menu and its submenus out of the table; the windows that showed them as
// menu bars. Under the table's lock.
void remove_tree(MenuTable& table, HMENU menu, std::vector<HWND>& windows, int depth = 0)
{
    const auto found = table.menus.find(number_of(menu));
    constexpr int kDeepest = 64;
    if (found == table.menus.end() || depth > kDeepest)
        return;
    // The record is moved out before its entry is erased, so its items can still be walked for
    // submenus.
    std::unique_ptr<MenuRecord> record = std::move(found->second);
    table.menus.erase(found);
    if (record->window != nullptr)
        windows.push_back(record->window);
    for (const MenuItemView& item : record->items) {
        // A submenu already removed, through a cycle or a second listing, is not found on its
        // second visit and is skipped.
        if (item.submenu != nullptr)
            remove_tree(table, item.submenu, windows, depth + 1);
    }
}

// A window loses a menu bar that was destroyed: its client area grows again.
void drop_menu_bar(HWND window)
{
    {
        const UserLock lock(user_mutex());
        Window* record = window_of(window);
        // A child's id word holds its id, not a menu, so a child is left alone.
        if (record == nullptr || record->is_child())
            return;
        record->id = 0;
    }
    // Called with the user lock released; the frame is recomputed so the client area takes back
    // the bar's strip.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// With the table's lock taken, f(item) on the item; false when it is not there.
bool with_item(HMENU menu, UINT item, bool by_position,
               const std::function<void(MenuItemView&)>& change)
{
    // change runs under the table's lock, which std::mutex does not let the same thread take
    // again, so change must not call functions here that lock the table. Every successful call
    // raises the generation, including reads through GetMenuItemInfoW.
    MenuTable& table = menu_table();
    const std::lock_guard lock(table.mutex);
    if (record_of(table, menu) == nullptr) {
        make_win32_error(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    const std::optional<ItemPlace> place = find_item(table, menu, item, by_position);
    if (!place.has_value()) {
        make_win32_error(ERROR_MENU_ITEM_NOT_FOUND);
        return false;
    }
    change(place->item());
    changed();
    return true;
}

// The id of the item chosen headless: the test's answer, by position among the menu's
// own items; an item that cannot be chosen chooses nothing.
std::optional<UINT> scripted_choice(HMENU menu, int position)
{
    // Reads through menu_view's copy, so the table is not locked while the answer is checked.
    const std::optional<MenuView> view = menu_view(menu);
    if (!view.has_value() || position < 0 || static_cast<size_t>(position) >= view->items.size())
        return std::nullopt;
    const MenuItemView& item = view->items[static_cast<size_t>(position)];
    // Example: in [Open id 1, separator, Print grayed], position 0 gives 1, and positions 1, 2 and
    // 3 give nothing.
    if (item.submenu != nullptr || (item.type & MFT_SEPARATOR) != 0 ||
        (item.state & MFS_GRAYED) != 0)
        return std::nullopt;
    return item.id;
}

}

std::optional<MenuView> menu_view(HMENU menu)
{
    MenuTable& table = menu_table();
    const std::lock_guard lock(table.mutex);
    const MenuRecord* record = record_of(table, menu);
    if (record == nullptr)
        return std::nullopt;
    // The items are copied, so a caller reads them without the lock while other threads edit the
    // menu.
    return MenuView{menu, record->popup, record->items};
}

bool menu_exists(HMENU menu) noexcept
{
    MenuTable& table = menu_table();
    const std::lock_guard lock(table.mutex);
    return record_of(table, menu) != nullptr;
}

uint64_t menus_generation() noexcept
{
    return g_generation.load();
}

}

using namespace platform::user;

extern "C" {

PLATFORM_API HMENU CreateMenu(void) noexcept
{
    return create(false);
}

PLATFORM_API HMENU CreatePopupMenu(void) noexcept
{
    return create(true);
}

PLATFORM_API BOOL DestroyMenu(HMENU menu) noexcept
{
    std::vector<HWND> windows;
    try {
        MenuTable& table = menu_table();
        const std::lock_guard lock(table.mutex);
        if (record_of(table, menu) == nullptr) {
            platform::make_win32_error(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        // The whole tree goes: every submenu reachable from this menu is destroyed with it.
        remove_tree(table, menu, windows);
        changed();
    } catch (const std::bad_alloc&) {
        // The menus are gone; a window keeps a stale bar until its next change.
    }
    // Bars are dropped after the table's lock is released; drop_menu_bar takes the user lock and
    // moves the frame.
    for (HWND window : windows)
        drop_menu_bar(window);
    return TRUE;
}

PLATFORM_API BOOL IsMenu(HMENU menu) noexcept
{
    return menu_exists(menu) ? TRUE : FALSE;
}

PLATFORM_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR item) noexcept
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID;
    // With MF_POPUP, id carries the submenu's handle, so the item gets id 0.
    info.wID = (flags & MF_POPUP) != 0 ? 0 : static_cast<UINT>(id);
    // MF_GRAYED and MF_DISABLED both become MFS_GRAYED.
    info.fState = ((flags & (MF_GRAYED | MF_DISABLED)) != 0 ? MFS_GRAYED : 0) |
                  ((flags & MF_CHECKED) != 0 ? MFS_CHECKED : 0);
    if ((flags & MF_SEPARATOR) != 0) {
        info.fType = MFT_SEPARATOR;
    } else if ((flags & MF_BITMAP) != 0) {
        info.fType = MFT_BITMAP;
        info.fMask |= MIIM_BITMAP;
        // With MF_BITMAP, the item pointer carries a bitmap handle, not text.
        info.hbmpItem = reinterpret_cast<HBITMAP>(const_cast<LPWSTR>(item));
    } else {
        info.fType = MFT_STRING;
        info.fMask |= MIIM_STRING;
        info.dwTypeData = const_cast<LPWSTR>(item);
    }
    if ((flags & MF_POPUP) != 0) {
        info.fMask |= MIIM_SUBMENU;
        info.hSubMenu = reinterpret_cast<HMENU>(id);
    }
    // Appending is inserting by position at the current count. A bad handle gives -1, with
    // ERROR_INVALID_MENU_HANDLE already set.
    const int count = GetMenuItemCount(menu);
    if (count < 0)
        return FALSE;
    return InsertMenuItemW(menu, static_cast<UINT>(count), TRUE, &info);
}

PLATFORM_API BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL by_position,
                                  LPCMENUITEMINFOW info) noexcept
{
    if (!valid_record(info))
        return FALSE;
    try {
        // The bitmap is read before the table's lock is taken, since picture_of calls into GDI.
        const QImage picture = picture_of(bitmap_of(*info));
        MenuTable& table = menu_table();
        const std::lock_guard lock(table.mutex);
        MenuRecord* record = record_of(table, menu);
        if (record == nullptr) {
            platform::make_win32_error(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        MenuItemView entry;
        apply_info(entry, *info, picture);
        // A submenu must name a live menu at insertion.
        if (entry.submenu != nullptr && record_of(table, entry.submenu) == nullptr) {
            platform::make_win32_error(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        MenuRecord* into = record;
        size_t at = record->items.size();
        if (by_position != FALSE) {
            // By position, an index past the end clamps, so 99 in a three-item menu appends at
            // index 3.
            at = std::min<size_t>(item, record->items.size());
        } else if (const auto place = find_item(table, menu, item, false); place.has_value()) {
            into = place->menu;
            at = place->index;
        }
        into->items.insert(into->items.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
        changed();
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position,
                                   LPCMENUITEMINFOW info) noexcept
{
    if (!valid_record(info))
        return FALSE;
    try {
        // Read outside the lock, as in InsertMenuItemW.
        const QImage picture = picture_of(bitmap_of(*info));
        return with_item(menu, item, by_position != FALSE,
                         [&](MenuItemView& entry) { apply_info(entry, *info, picture); })
                   ? TRUE
                   : FALSE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position,
                                   LPMENUITEMINFOW info) noexcept
{
    if (!valid_record(info))
        return FALSE;
    try {
        MenuItemView entry;
        // The item is copied out under the lock, and the caller's record is filled after the lock
        // is released.
        if (!with_item(menu, item, by_position != FALSE,
                       [&](MenuItemView& found) { entry = found; }))
            return FALSE;
        if ((info->fMask & (MIIM_FTYPE | MIIM_TYPE)) != 0)
            info->fType = entry.type;
        if ((info->fMask & MIIM_STATE) != 0)
            info->fState = entry.state;
        if ((info->fMask & MIIM_ID) != 0)
            info->wID = entry.id;
        if ((info->fMask & MIIM_SUBMENU) != 0)
            info->hSubMenu = entry.submenu;
        // Text is returned only for items that are neither separators nor bitmaps; the picture is
        // never returned.
        if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) != 0 &&
            (entry.type & (MFT_SEPARATOR | MFT_BITMAP)) == 0) {
            // With no buffer or a cch of 0, only the length is reported.
            if (info->dwTypeData != nullptr && info->cch > 0) {
                // At most cch - 1 characters plus a NUL are written, and cch then holds the full
                // length: text "Open" with cch 3 writes "Op" and sets cch to 4.
                const size_t copied = std::min<size_t>(entry.text.size(), info->cch - 1);
                auto* into = reinterpret_cast<char16_t*>(info->dwTypeData);
                std::copy_n(entry.text.begin(), copied, into);
                into[copied] = u'\0';
            }
            info->cch = static_cast<UINT>(entry.text.size());
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API int GetMenuItemCount(HMENU menu) noexcept
{
    MenuTable& table = menu_table();
    const std::lock_guard lock(table.mutex);
    const MenuRecord* record = record_of(table, menu);
    if (record == nullptr) {
        platform::make_win32_error(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(record->items.size());
}

PLATFORM_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) noexcept
{
    UINT previous = 0;
    try {
        if (!with_item(menu, item, (flags & MF_BYPOSITION) != 0, [&](MenuItemView& entry) {
                // The old MFS_GRAYED bit comes back. MF_GRAYED or MF_DISABLED grays the item, and
                // any other flags enable it.
                previous = entry.state & MFS_GRAYED;
                entry.state = (entry.state & ~MFS_GRAYED) |
                              ((flags & (MF_GRAYED | MF_DISABLED)) != 0 ? MFS_GRAYED : 0);
            }))
            return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    return static_cast<BOOL>(previous);
}

PLATFORM_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) noexcept
{
    UINT previous = 0;
    try {
        if (!with_item(menu, item, (flags & MF_BYPOSITION) != 0, [&](MenuItemView& entry) {
                // The old MFS_CHECKED bit comes back; a missing menu or item gives -1 as a DWORD.
                previous = entry.state & MFS_CHECKED;
                entry.state =
                    (entry.state & ~MFS_CHECKED) | ((flags & MF_CHECKED) != 0 ? MFS_CHECKED : 0);
            }))
            return static_cast<DWORD>(-1);
    } catch (const std::bad_alloc&) {
        return static_cast<DWORD>(-1);
    }
    return previous;
}

PLATFORM_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) noexcept
{
    std::vector<HWND> windows;
    try {
        MenuTable& table = menu_table();
        const std::lock_guard lock(table.mutex);
        if (record_of(table, menu) == nullptr) {
            platform::make_win32_error(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        // By id, the item may be found in a submenu, and it is erased from whichever menu holds
        // it.
        const std::optional<ItemPlace> place =
            find_item(table, menu, item, (flags & MF_BYPOSITION) != 0);
        if (!place.has_value()) {
            platform::make_win32_error(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        const HMENU submenu = place->item().submenu;
        place->menu->items.erase(place->menu->items.begin() +
                                 static_cast<std::ptrdiff_t>(place->index));
        // The deleted item's submenu is destroyed along with all of its own submenus; any window
        // showing one of them as a bar loses it below.
        if (submenu != nullptr)
            remove_tree(table, submenu, windows);
        changed();
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    for (HWND window : windows)
        drop_menu_bar(window);
    return TRUE;
}

PLATFORM_API BOOL SetMenu(HWND window, HMENU menu) noexcept
{
    // NULL takes the menu bar away. Any other menu must exist, and this is checked before the user
    // lock is taken.
    if (menu != nullptr && !menu_exists(menu)) {
        platform::make_win32_error(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    HMENU previous = nullptr;
    {
        const UserLock lock(user_mutex());
        Window* record = window_of(window);
        if (record == nullptr)
            return FALSE;
        if (record->is_child()) {
            platform::make_win32_error(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // The id word is swapped in one step under the user lock, and the old value is read back
        // as the previous menu.
        previous =
            reinterpret_cast<HMENU>(std::exchange(record->id, reinterpret_cast<LONG_PTR>(menu)));
    }
    {
        MenuTable& table = menu_table();
        const std::lock_guard lock(table.mutex);
        // The table's lock is taken only after the user lock is released, never both at once. The
        // old menu forgets this window only if it still names it, so a menu since given to another
        // window keeps that window.
        if (MenuRecord* old = record_of(table, previous); old != nullptr && old->window == window)
            old->window = nullptr;
        if (MenuRecord* shown = record_of(table, menu); shown != nullptr)
            shown->window = window;
        changed();
    }
    // The frame changes: the client area gives the bar its strip, or takes it back.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

PLATFORM_API HMENU GetMenu(HWND window) noexcept
{
    HMENU menu = nullptr;
    {
        const UserLock lock(user_mutex());
        const Window* record = window_of(window);
        if (record == nullptr || record->is_child())
            return nullptr;
        menu = reinterpret_cast<HMENU>(record->id);
    }
    // The id word may still name a menu destroyed since; such a menu comes back as NULL.
    return menu_exists(menu) ? menu : nullptr;
}

PLATFORM_API BOOL DrawMenuBar(HWND window) noexcept
{
    {
        const UserLock lock(user_mutex());
        if (window_of(window) == nullptr)
            return FALSE;
    }
    // Only checks that the window is alive, then tells the backing its geometry changed.
    backing_geometry_changed(window);
    return TRUE;
}

PLATFORM_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/,
                                 HWND window, const RECT* /*rect*/) noexcept
{
    if (!menu_exists(menu)) {
        platform::make_win32_error(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    {
        const UserLock lock(user_mutex());
        if (window_of(window) == nullptr)
            return FALSE;
    }
    // Without TPM_NONOTIFY, the window gets WM_ENTERMENULOOP before the menu runs. Afterwards it
    // gets WM_MENUSELECT with 0xFFFF in the high word and WM_EXITMENULOOP, whatever was chosen.
    const bool notify = (flags & TPM_NONOTIFY) == 0;
    if (notify)
        SendMessageW(window, WM_ENTERMENULOOP, TRUE, 0);
    std::optional<UINT> chosen;
    try {
        int position = -1;
        // A scripted test answer comes first; otherwise the Qt menu runs if it can be shown;
        // otherwise nothing is chosen.
        if (take_scripted_menu_choice(position))
            chosen = scripted_choice(menu, position);
        else if (can_show_qt_menu())
            chosen = run_qt_menu(menu, window, QPoint(x, y));
    } catch (const std::bad_alloc&) {
        // The menu could not be shown: nothing is chosen.
        chosen.reset();
    }
    if (notify) {
        SendMessageW(window, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        SendMessageW(window, WM_EXITMENULOOP, TRUE, 0);
    }
    // TPM_RETURNCMD returns the chosen id, or 0 for none, and posts nothing.
    if ((flags & TPM_RETURNCMD) != 0)
        return chosen.has_value() ? static_cast<BOOL>(*chosen) : 0;
    // Otherwise the choice is posted as WM_COMMAND with the id in the low word, and TRUE comes
    // back even when nothing was chosen.
    if (chosen.has_value())
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(*chosen, 0), 0);
    return TRUE;
}
}

// Menus headless: their items by id and by position, menu bars on windows, and popup
// menus chosen by the test's answer.

#include "platform/gdi.h"
#include "platform/qt.h"
#include "platform/system_metrics.h"
#include "platform/user_desktop.h"
#include "platform/user_menus.h"
#include "user_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using user_test::WindowTest;

// Reinterprets a char16_t literal as the wide-string pointer the menu calls take; only the pointer
// type changes, and literals live for the whole run.
LPCWSTR text(const char16_t* value)
{
    return reinterpret_cast<LPCWSTR>(value);
}

std::u16string item_text(HMENU menu, UINT item, BOOL by_position)
{
    char16_t buffer[64] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = reinterpret_cast<LPWSTR>(buffer);
    info.cch = 64;
    if (!GetMenuItemInfoW(menu, item, by_position, &info))
        return u"<none>";
    return std::u16string(buffer, info.cch);
}

// Looks up by command id only, which also reaches items in submenus; state and type bits come back
// merged, so a grayed string item reads MFS_GRAYED because MFT_STRING is zero, and 0xFFFFFFFF
// marks a missing item, as the tables below expect.
UINT item_state(HMENU menu, UINT item)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_FTYPE;
    if (!GetMenuItemInfoW(menu, item, FALSE, &info))
        return 0xFFFFFFFF;
    return info.fState | info.fType;
}

// A popup menu {Open (10), separator, Recent >, Quit (12, grayed)}, Recent {One (20),
// Two (21)}.
struct FileMenu {
    // The member initializers create both menus before the constructor body fills them, so recent
    // exists when it is attached as the Recent item.
    HMENU menu = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    FileMenu()
    {
        EXPECT_TRUE(AppendMenuW(recent, MF_STRING, 20, text(u"One")));
        EXPECT_TRUE(AppendMenuW(recent, MF_STRING | MF_CHECKED, 21, text(u"Two")));
        // The text is stored as given, ampersand and tab included, as the first test reads it
        // back.
        EXPECT_TRUE(AppendMenuW(menu, MF_STRING, 10, text(u"&Open\tCtrl-o")));
        EXPECT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
        EXPECT_TRUE(
            AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), text(u"Recent")));
        EXPECT_TRUE(AppendMenuW(menu, MF_STRING | MF_GRAYED, 12, text(u"Quit")));
    }
    // Only the outer menu is destroyed: recent goes with it as its submenu, as the deletion test
    // below shows.
    ~FileMenu() { DestroyMenu(menu); }
};

TEST(Menus, ItemsAreFoundByIdBelowSubmenusAndByPosition)
{
    const FileMenu file;
    EXPECT_EQ(GetMenuItemCount(file.menu), 4);
    EXPECT_EQ(item_text(file.menu, 10, FALSE), u"&Open\tCtrl-o");
    // Id 21 lives in Recent, so a lookup by id searches submenus.
    EXPECT_EQ(item_text(file.menu, 21, FALSE), u"Two");
    EXPECT_EQ(item_text(file.menu, 2, TRUE), u"Recent");
    EXPECT_EQ(item_state(file.menu, 21), MFS_CHECKED);
    EXPECT_EQ(item_state(file.menu, 12), MFS_GRAYED);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_SUBMENU;
    // Position 1 is the separator; info is reused, so each call refills only the fields its mask
    // names.
    ASSERT_TRUE(GetMenuItemInfoW(file.menu, 1, TRUE, &info));
    EXPECT_EQ(info.fType, MFT_SEPARATOR);
    ASSERT_TRUE(GetMenuItemInfoW(file.menu, 2, TRUE, &info));
    EXPECT_EQ(info.hSubMenu, file.recent);
    EXPECT_FALSE(GetMenuItemInfoW(file.menu, 99, FALSE, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MENU_ITEM_NOT_FOUND));
    // A short text buffer takes what fits and a terminator; the length is the whole.
    char16_t small[4] = {u'x', u'x', u'x', u'x'};
    info.fMask = MIIM_STRING;
    info.dwTypeData = reinterpret_cast<LPWSTR>(small);
    // Room for three units: "One" is cut to "On" plus its terminator, while cch comes back as 3,
    // the text's full length, not the count copied.
    info.cch = 3;
    ASSERT_TRUE(GetMenuItemInfoW(file.menu, 20, FALSE, &info));
    EXPECT_EQ(std::u16string(small), u"On");
    EXPECT_EQ(info.cch, 3u);
}

TEST(Menus, InsertionGoesBeforeTheItemGivenAndRadioAndPictureItemsKeepTheirKind)
{
    const FileMenu file;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID;
    info.fType = MFT_RADIOCHECK;
    info.wID = 19;
    info.dwTypeData = const_cast<LPWSTR>(text(u"Zero"));
    // Inserting before command 20 finds it inside Recent, so Zero lands at position 0 of the
    // submenu, not of the outer menu.
    ASSERT_TRUE(InsertMenuItemW(file.menu, 20, FALSE, &info));
    EXPECT_EQ(item_text(file.recent, 0, TRUE), u"Zero");
    EXPECT_EQ(item_state(file.menu, 19), MFT_RADIOCHECK);
    info.wID = 9;
    // A position past the end appends, making five items in the outer menu.
    ASSERT_TRUE(InsertMenuItemW(file.menu, 99, TRUE, &info));
    EXPECT_EQ(GetMenuItemCount(file.menu), 5);
    // A picture item keeps its own copy: the bitmap may go.
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    // With MF_BITMAP the string argument carries the bitmap handle; the item must stay a picture
    // item after the bitmap is deleted.
    ASSERT_TRUE(AppendMenuW(file.menu, MF_BITMAP, 30, reinterpret_cast<LPCWSTR>(bitmap)));
    DeleteObject(bitmap);
    EXPECT_EQ(item_state(file.menu, 30), MFT_BITMAP);
    EXPECT_FALSE(InsertMenuItemW(file.menu, 0, TRUE, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Menus, EnableAndCheckAnswerThePreviousState)
{
    const FileMenu file;
    struct Row {
        const char* name;
        UINT item;
        UINT flags;
        bool check; // CheckMenuItem, else EnableMenuItem
        long previous;
        UINT after; // the item's state afterwards
    };
    // The rows run in order on one menu, so each sees the rows above: "gray by position" finds
    // item 10 already grayed by the first row. A previous state of 0 means enabled or unchecked;
    // -1 means the item was not found.
    const Row rows[] = {
        {"gray an enabled item", 10, MF_GRAYED, false, MF_ENABLED, MFS_GRAYED},
        {"enable a grayed item", 12, MF_ENABLED, false, MFS_GRAYED, MFS_ENABLED},
        {"gray by position", 0, MF_BYPOSITION | MF_GRAYED, false, MFS_GRAYED, MFS_GRAYED},
        {"check in a submenu", 20, MF_CHECKED, true, 0, MFS_CHECKED},
        {"uncheck a checked item", 21, MF_UNCHECKED, true, MF_CHECKED, 0},
        {"a missing item", 77, MF_GRAYED, false, -1, 0xFFFFFFFF},
        {"a missing check", 77, MF_CHECKED, true, -1, 0xFFFFFFFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // CheckMenuItem answers a DWORD, so its failure value 0xFFFFFFFF is narrowed through int
        // to -1 to match the long that EnableMenuItem answers.
        const long previous =
            row.check
                ? static_cast<long>(static_cast<int>(CheckMenuItem(file.menu, row.item, row.flags)))
                : EnableMenuItem(file.menu, row.item, row.flags);
        EXPECT_EQ(previous, row.previous);
        // Position 0 is Open, whose id is 10, and item_state reads only by id.
        const UINT id = (row.flags & MF_BYPOSITION) != 0 ? 10 : row.item;
        EXPECT_EQ(item_state(file.menu, id), row.after);
    }
}

TEST(Menus, DeletingAnItemOrAMenuDestroysItsSubmenus)
{
    FileMenu file;
    // Position 2 is Recent; deleting that item destroys its submenu handle as well.
    ASSERT_TRUE(DeleteMenu(file.menu, 2, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(file.recent));
    EXPECT_EQ(GetMenuItemCount(file.menu), 3);
    // Item 21 went with Recent, so it can no longer be found.
    EXPECT_FALSE(DeleteMenu(file.menu, 21, MF_BYCOMMAND));
    HMENU outer = CreateMenu();
    HMENU inner = CreatePopupMenu();
    EXPECT_TRUE(AppendMenuW(outer, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), text(u"Inner")));
    // Destroying a bar destroys its popups; a second destroy of the same handle fails with
    // ERROR_INVALID_MENU_HANDLE.
    ASSERT_TRUE(DestroyMenu(outer));
    EXPECT_FALSE(IsMenu(inner));
    EXPECT_FALSE(DestroyMenu(outer));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
}

class MenuWindows : public WindowTest {};

TEST_F(MenuWindows, AMenuBarTakesItsStripFromTheClientArea)
{
    HWND window = make_window(WS_OVERLAPPEDWINDOW, RECT{10, 10, 210, 160});
    RECT before{};
    GetClientRect(window, &before);
    HMENU bar = CreateMenu();
    EXPECT_TRUE(AppendMenuW(bar, MF_STRING, 1, text(u"File")));
    ASSERT_TRUE(SetMenu(window, bar));
    EXPECT_EQ(GetMenu(window), bar);
    RECT with{};
    GetClientRect(window, &with);
    // The bar takes SM_CYMENU from the bottom of the client area while the window keeps its size.
    EXPECT_EQ(with.bottom, before.bottom - GetSystemMetrics(SM_CYMENU));
    EXPECT_TRUE(DrawMenuBar(window));
    // AdjustWindowRectEx with a menu agrees with the client area.
    RECT outer = with;
    // Growing the shrunk client rectangle back with bMenu TRUE gives the window's full height, 160
    // - 10 = 150.
    AdjustWindowRectEx(&outer, WS_OVERLAPPEDWINDOW, TRUE, 0);
    EXPECT_EQ(outer.bottom - outer.top, 150);
    ASSERT_TRUE(SetMenu(window, nullptr));
    RECT without{};
    GetClientRect(window, &without);
    EXPECT_EQ(without.bottom, before.bottom);
    // A destroyed bar gives its strip back.
    SetMenu(window, bar);
    DestroyMenu(bar);
    EXPECT_EQ(GetMenu(window), nullptr);
    GetClientRect(window, &without);
    EXPECT_EQ(without.bottom, before.bottom);
}

TEST_F(MenuWindows, ChildWindowsAndStaleMenusAreRefused)
{
    HWND parent = make_window(WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 200});
    HWND child = make_window(WS_CHILD, RECT{0, 0, 50, 50}, parent);
    HMENU bar = CreateMenu();
    EXPECT_FALSE(SetMenu(child, bar));
    DestroyMenu(bar);
    // bar was destroyed above, so this handle is stale.
    EXPECT_FALSE(SetMenu(parent, bar));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
}

TEST_F(MenuWindows, APopupMenuTakesTheScriptedChoiceAndTellsTheWindow)
{
    HWND window = make_window(WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 200});
    const FileMenu file;
    struct Row {
        const char* name;
        int choice; // -2: no answer
        UINT flags;
        BOOL answer;
        UINT command; // posted WM_COMMAND id, 0 for none
    };
    // choice is a position in the File menu: 1 the separator, 2 the Recent submenu, 3 the grayed
    // Quit, -1 a cancel. Without TPM_RETURNCMD a usable choice answers TRUE and posts WM_COMMAND;
    // with it the id is answered, nothing is posted, and 0 means no choice.
    const Row rows[] = {
        {"an item", 0, TPM_RIGHTBUTTON, TRUE, 10},
        {"an item, its id answered", 0, TPM_RETURNCMD, 10, 0},
        {"a separator", 1, 0, TRUE, 0},
        {"a submenu", 2, 0, TRUE, 0},
        {"a grayed item", 3, 0, TRUE, 0},
        {"past the end", 9, TPM_RETURNCMD, 0, 0},
        {"cancelled", -1, 0, TRUE, 0},
        {"no answer", -2, TPM_RETURNCMD, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        user_test::recorder().messages.clear();
        // For -2 nothing is scripted, so the call must end with no choice rather than wait.
        if (row.choice != -2)
            platform::test::ChooseMenuItem(row.choice);
        EXPECT_EQ(TrackPopupMenu(file.menu, row.flags, 5, 5, 0, window, nullptr), row.answer);
        // The WM_COMMAND is posted, so it is recorded only once the queue is pumped.
        pump();
        const std::vector<user_test::Recorded> commands = user_test::recorder().of(WM_COMMAND);
        if (row.command == 0) {
            EXPECT_TRUE(commands.empty());
        } else {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(LOWORD(commands[0].wparam), row.command);
        }
        EXPECT_EQ(
            user_test::recorder().sequence({WM_ENTERMENULOOP, WM_MENUSELECT, WM_EXITMENULOOP}),
            (std::vector<UINT>{WM_ENTERMENULOOP, WM_MENUSELECT, WM_EXITMENULOOP}));
        const std::vector<user_test::Recorded> selects = user_test::recorder().of(WM_MENUSELECT);
        ASSERT_FALSE(selects.empty());
        // The last WM_MENUSELECT carries flags 0xFFFF and a null menu, which tells the window the
        // menu has closed.
        EXPECT_EQ(HIWORD(selects.back().wparam), 0xFFFF);
        EXPECT_EQ(selects.back().lparam, 0);
    }
}

}

// Menus: building from entry arrays, their platform items, shortcuts, checks and groups,
// freeing, and menus on windows (strips, size limits, popup menus, picks).

#include "osmark/menus.h"
#include "osmark/messages.h"
#include "osmark/windows.h"
#include "platform/qt.h"
#include "platform/user_input.h"
#include "platform/user_menus.h"
#include "window_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace menus_tests {

namespace {

using window_test::client_lparam;
using window_test::drain;
using window_test::OpenWindowGuard;
using window_test::pending_of;
using window_test::put_mouse;

// A menu freed at the end of the test.
struct MenuGuard {
    // Frees the menu when the test ends. Test rows whose creation failed hand FreeMenu a null
    // pointer.
    Menu* menu;
    ~MenuGuard() { FreeMenu(menu); }
};

MenuEntry title(const char* text)
{
    // A title entry that opens a menu of the bar. Only its text is set.
    return MenuEntry{MENUENTRY_TITLE, text, 0, 0, 0, 0, 0};
}

MenuEntry item(const char* text, uintptr_t id, uint32_t flags = 0, uint16_t shortcut = 0,
               uint32_t group = 0, uint8_t type = MENUENTRY_ITEM)
{
    // The fields are filled in the order type, text, shortcut, flags, id, group. The defaults give
    // a plain item with no shortcut and no group.
    return MenuEntry{type, text, shortcut, flags, id, group, 0};
}

// Ends every entry array.
constexpr MenuEntry kEnd = {MENUENTRY_END, nullptr, 0, 0, 0, 0, 0};

// The platform text of an item.
std::u16string platform_text(const MenuItem* entry)
{
    char16_t buffer[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_FTYPE;
    info.dwTypeData = reinterpret_cast<LPWSTR>(buffer);
    info.cch = 128;
    if (!GetMenuItemInfoW(entry->mi_Menu->mu_Handle, entry->mi_CommandID, FALSE, &info))
        return u"<none>";
    if ((info.fType & MFT_SEPARATOR) != 0)
        return u"<separator>";
    return buffer;
}

// 0xFFFFFFFF marks a missing item, kept apart from every state the tests expect.
UINT platform_state(const MenuItem* entry)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    if (!GetMenuItemInfoW(entry->mi_Menu->mu_Handle, entry->mi_CommandID, FALSE, &info))
        return 0xFFFFFFFF;
    return info.fState;
}

// A menu bar {File {Open (1, Ctrl-o shown), separator, Hidden (2, Ctrl-h, no platform
// item), Recent {One (3), Two (4)}}, View {Small (5, group 1), Large (6, group 1,
// checked)}}; the Recent submenu also holds Tiny (7, group 1).
std::vector<MenuEntry> bar_entries()
{
    constexpr uint32_t kCheck = MIF_CHECKABLE;
    // Tiny sits in Recent but shares group 1 with Small and Large in View. This lets the group
    // test show that checking one member reaches mates in another submenu. The SUBEND entry closes
    // Recent before the View title.
    return {title("File"),
            item("Open", 1, MIF_SHOWSHORTCUT | MIF_CONTROL, 'o'),
            item(MENUTEXT_SEPARATOR, 0),
            item("Hidden", 2, MIF_CONTROL, 'h', 0, MENUENTRY_HIDDEN),
            item("Recent", 0, 0, 0, 0, MENUENTRY_SUBMENU),
            item("One", 3),
            item("Two", 4),
            item("Tiny", 7, kCheck, 0, 1),
            MenuEntry{MENUENTRY_SUBEND, nullptr, 0, 0, 0, 0, 0},
            title("View"),
            item("Small", 5, kCheck, 0, 1),
            item("Large", 6, kCheck | MIF_CHECKED, 0, 1),
            kEnd};
}

TEST(CreateMenus, MalformedArraysAreRefusedWithTheirError)
{
    // Each row pairs an entry array and a menu kind with the error code expected; 0 means the menu
    // is made.
    struct Row {
        const char* name;
        uint32_t kind;
        std::vector<MenuEntry> entries;
        uint32_t error; // 0: made
    };
    const Row rows[] = {
        {"a bar starting with an item", MENUKIND_BAR, {item("Open", 1), kEnd}, CMA_ERROR_MALFORMED},
        {"a popup starting with an item", MENUKIND_POPUP, {item("Open", 1), kEnd}, 0},
        {"an unknown type",
         MENUKIND_BAR,
         {title("File"), item("x", 1, 0, 0, 0, 9), kEnd},
         CMA_ERROR_MALFORMED},
        {"a stray end of a submenu",
         MENUKIND_BAR,
         {title("File"), MenuEntry{MENUENTRY_SUBEND, nullptr, 0, 0, 0, 0, 0}, kEnd},
         CMA_ERROR_MALFORMED},
        {"the whole bar", MENUKIND_BAR, bar_entries(), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // error starts at 99 so each row shows that CreateMenus wrote the code, including 0 on
        // success.
        uint32_t error = 99;
        const MenuGuard made{CreateMenus(row.kind, row.entries.data(), CMA_ErrorCode, &error)};
        EXPECT_EQ(made.menu == nullptr, row.error != 0);
        EXPECT_EQ(error, row.error);
    }
}

TEST(CreateMenus, BuildTheirPlatformItems)
{
    const std::vector<MenuEntry> entries = bar_entries();
    const MenuGuard bar{CreateMenusA(MENUKIND_BAR, entries.data(), nullptr)};
    ASSERT_NE(bar.menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(bar.menu->mu_Handle), 2);
    EXPECT_EQ(bar.menu->mu_SubMenuCount, 2u);
    MenuItem* open = GetMenuItem(bar.menu, 1);
    ASSERT_NE(open, nullptr);
    // MIF_SHOWSHORTCUT appends the shortcut to the platform text after a tab.
    EXPECT_EQ(platform_text(open), u"Open\tCtrl-o");
    Menu* file = open->mi_Menu;
    EXPECT_EQ(file->mu_Parent, bar.menu);
    // Open, the separator and Recent; the hidden item has no platform entry.
    EXPECT_EQ(GetMenuItemCount(file->mu_Handle), 3);
    EXPECT_EQ(platform_text(open->mi_Next), u"<separator>");
    // Hidden keeps its library item and id 2, but the platform menu has no item for it.
    EXPECT_EQ(platform_text(GetMenuItem(bar.menu, 2)), u"<none>");
    EXPECT_EQ(platform_state(GetMenuItem(bar.menu, 6)), MFS_CHECKED);
    // One belongs to Recent, whose parent menu is File.
    EXPECT_EQ(GetMenuItem(bar.menu, 3)->mi_Menu->mu_Parent, file);
    EXPECT_EQ(GetMenuItem(bar.menu, 99), nullptr);
}

TEST(Menus, ShortcutsPickTheirItemsHiddenOnesToo)
{
    const std::vector<MenuEntry> entries = bar_entries();
    const MenuGuard bar{CreateMenusA(MENUKIND_BAR, entries.data(), nullptr)};
    struct Row {
        const char* name;
        uint32_t key;
        uint32_t character;
        uint32_t qualifiers;
        uintptr_t id; // 0: none
    };
    // The row names give each key and qualifier combination. A caps lock bit still matches Ctrl+O.
    // Adding Shift, or dropping Control, does not match. A typed character does not stand in for a
    // key-code shortcut.
    const Row rows[] = {
        {"Ctrl+O as a key", 0x4F, 0, 0xC, 1},
        {"Ctrl+O with caps lock", 0x4F, 0, 0xC | 0x400, 1},
        {"O without control", 0x4F, 0, 0, 0},
        {"Ctrl+Shift+O", 0x4F, 0, 0xF, 0},
        {"o typed without control", 0, 'o', 0, 0},
        {"Ctrl+H, a hidden item", 0x48, 0, 0xC, 2},
        {"nothing", 0, 0, 0xC, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MenuItem* found =
            __IDFromMenuShortcut(bar.menu, row.key, row.character, row.qualifiers);
        EXPECT_EQ(found != nullptr ? found->mi_ID : 0, row.id);
    }
    // After this 0x1 setting Open is greyed, and a greyed item's shortcut finds nothing.
    SetMenuItem(bar.menu, 1, 0x1);
    EXPECT_EQ(__IDFromMenuShortcut(bar.menu, 0x4F, 0, 0xC), nullptr);
    EXPECT_EQ(platform_state(GetMenuItem(bar.menu, 1)), MFS_GRAYED);
    // Character and key-code shortcuts of a popup menu.
    const MenuEntry popup_entries[] = {item("Find", 10, MIF_ALT, 'f'),
                                       item("Help", 11, MIF_KEYCODE, 0x70),
                                       item("Next", 12, MIF_KEYCODE | MIF_SHIFT, 0x72), kEnd};
    const MenuGuard popup{CreateMenusA(MENUKIND_POPUP, popup_entries, nullptr)};
    // A character shortcut matches 'f' against a typed 'F'. A key-code shortcut matches only its
    // own qualifiers: Help needs none, and Next needs the shift bit.
    EXPECT_EQ(__IDFromMenuShortcut(popup.menu, 0, 'F', 0x30)->mi_ID, 10u);
    EXPECT_EQ(__IDFromMenuShortcut(popup.menu, 0x70, 0, 0)->mi_ID, 11u);
    EXPECT_EQ(__IDFromMenuShortcut(popup.menu, 0x70, 0, 0x3), nullptr);
    EXPECT_EQ(__IDFromMenuShortcut(popup.menu, 0x72, 0, 0x1)->mi_ID, 12u);
}

TEST(Menus, CheckingAGroupMemberUnchecksItsMatesInSubmenusToo)
{
    const std::vector<MenuEntry> entries = bar_entries();
    const MenuGuard bar{CreateMenusA(MENUKIND_BAR, entries.data(), nullptr)};
    // Checking Tiny in Recent unchecks Large in View, both in the library's flags and in the
    // platform menu state.
    SetMenuItem(bar.menu, 7, 0x2);
    EXPECT_NE(GetMenuItem(bar.menu, 7)->mi_Flags & MIF_CHECKED, 0u);
    EXPECT_EQ(GetMenuItem(bar.menu, 6)->mi_Flags & MIF_CHECKED, 0u);
    EXPECT_EQ(platform_state(GetMenuItem(bar.menu, 6)), 0u);
    EXPECT_EQ(platform_state(GetMenuItem(bar.menu, 7)), MFS_CHECKED);
    // The pick rule: a grouped item becomes the checked one.
    __SetMenuStatus(bar.menu, GetMenuItem(bar.menu, 5));
    EXPECT_EQ(GetMenuItem(bar.menu, 7)->mi_Flags & MIF_CHECKED, 0u);
    EXPECT_NE(GetMenuItem(bar.menu, 5)->mi_Flags & MIF_CHECKED, 0u);
    // A toggle without a group turns over; an item that is not checkable never checks.
    const MenuEntry toggles[] = {item("Grid", 20, MIF_CHECKABLE | MIF_TOGGLE), item("Plain", 21),
                                 kEnd};
    const MenuGuard popup{CreateMenusA(MENUKIND_POPUP, toggles, nullptr)};
    MenuItem* grid = GetMenuItem(popup.menu, 20);
    // Grid has no group, so each pick turns its check over, from unchecked to checked and back.
    __SetMenuStatus(popup.menu, grid);
    EXPECT_NE(grid->mi_Flags & MIF_CHECKED, 0u);
    __SetMenuStatus(popup.menu, grid);
    EXPECT_EQ(grid->mi_Flags & MIF_CHECKED, 0u);
    // Plain lacks MIF_CHECKABLE, so the same 0x2 setting that checked Tiny leaves it unchecked.
    SetMenuItem(popup.menu, 21, 0x2);
    EXPECT_EQ(GetMenuItem(popup.menu, 21)->mi_Flags & MIF_CHECKED, 0u);
}

TEST(Menus, FreeingASubmenuRemovesItsOpeningItem)
{
    const std::vector<MenuEntry> entries = bar_entries();
    const MenuGuard bar{CreateMenusA(MENUKIND_BAR, entries.data(), nullptr)};
    Menu* recent = GetMenuItem(bar.menu, 3)->mi_Menu;
    Menu* file = recent->mu_Parent;
    // Freeing Recent takes One (id 3) with it and removes Recent's opening item from File. File
    // keeps only Open and the separator, and no item there still points at a submenu.
    FreeMenu(recent);
    EXPECT_EQ(GetMenuItem(bar.menu, 3), nullptr);
    EXPECT_EQ(GetMenuItemCount(file->mu_Handle), 2);
    for (const MenuItem* entry = file->mu_FirstItem; entry != nullptr; entry = entry->mi_Next)
        EXPECT_EQ(entry->mi_SubMenu, nullptr);
    // Pointers that are no menus of the library are left alone.
    Menu fake{};
    FreeMenu(&fake);
    FreeMenu(nullptr);
}

TEST(Menus, CopiesAreOfTheKindAskedAndKeepTheirItems)
{
    const std::vector<MenuEntry> entries = bar_entries();
    const MenuGuard bar{CreateMenusA(MENUKIND_BAR, entries.data(), nullptr)};
    // File is copied as a popup. The copy keeps the item ids, and Two (4) stays in a copied
    // submenu, not in the copy itself.
    const MenuGuard copy{CopyMenu(GetMenuItem(bar.menu, 1)->mi_Menu, MENUKIND_POPUP)};
    ASSERT_NE(copy.menu, nullptr);
    EXPECT_EQ(copy.menu->mu_Kind, MENUKIND_POPUP);
    MenuItem* open = GetMenuItem(copy.menu, 1);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(platform_text(open), u"Open\tCtrl-o");
    ASSERT_NE(GetMenuItem(copy.menu, 4), nullptr);
    EXPECT_NE(GetMenuItem(copy.menu, 4)->mi_Menu, copy.menu);
    // The hidden item gets a platform entry in the copy.
    EXPECT_EQ(platform_text(GetMenuItem(copy.menu, 2)), u"Hidden");
    // Submenus of another kind are refused.
    Menu* bar_kind = AllocMenu(MENUKIND_BAR);
    const MenuEntry opener = item("Other", 30);
    // AddSubMenu returns 0 for a bar-kind menu under a popup. bar_kind stays unattached, so the
    // test frees it itself.
    EXPECT_EQ(AddSubMenu(copy.menu, bar_kind, &opener), 0);
    FreeMenu(bar_kind);
}

// ---- Menus on windows -------------------------------------------------------------------

class MenuWindows : public ::testing::Test {
protected:
    // Messages left over from earlier tests are drained first, so pending_of sees only this test's
    // messages. TearDown handles what is still queued, then drains again.
    void SetUp() override { drain(); }
    void TearDown() override
    {
        ProcessMsgs();
        drain();
    }
};

TEST_F(MenuWindows, AStripShrinksTheClientAreaAndMovesTheHeightLimits)
{
    struct Row {
        const char* name;
        int32_t min_height;
        int32_t max_height;
        int32_t min_with;
        int32_t max_with;
    };
    // A strip takes 19 pixels of client height. The window's minimum height grows by that amount,
    // and so does its maximum unless the maximum is -1, which stays -1. ClearMenuStrip puts both
    // limits back.
    const Row rows[] = {
        {"no maximum", 50, -1, 50 + 19, -1},
        {"both limits", 50, 400, 50 + 19, 400 + 19},
    };
    const std::vector<MenuEntry> entries = bar_entries();
    const MenuGuard bar{CreateMenusA(MENUKIND_BAR, entries.data(), nullptr)};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh window per row, closed when the iteration ends. The same bar is attached to each
        // in turn.
        OpenWindowGuard window(OpenWindow(WA_Title, "Strip", WA_InnerWidth, 200, WA_InnerHeight,
                                          150, WA_MinHeight, row.min_height, WA_MaxHeight,
                                          row.max_height));
        const int32_t client_height = window->win_ClientHeight;
        ASSERT_NE(SetMenuStrip(window.get(), bar.menu), 0);
        EXPECT_EQ(window->win_MinHeight, row.min_with);
        EXPECT_EQ(window->win_MaxHeight, row.max_with);
        EXPECT_EQ(window->win_ClientHeight, client_height - 19);
        EXPECT_EQ(GetMenu(window->win_Handle), bar.menu->mu_Handle);
        ClearMenuStrip(window.get());
        EXPECT_EQ(window->win_MinHeight, row.min_height);
        EXPECT_EQ(window->win_MaxHeight, row.max_height);
        EXPECT_EQ(window->win_MenuStrip, nullptr);
        EXPECT_EQ(GetMenu(window->win_Handle), nullptr);
    }
}

TEST_F(MenuWindows, CommandsAndShortcutsBecomeMenuPicks)
{
    const std::vector<MenuEntry> entries = bar_entries();
    const MenuGuard bar{CreateMenusA(MENUKIND_BAR, entries.data(), nullptr)};
    OpenWindowGuard window(
        OpenWindow(WA_MenuStrip, bar.menu, WA_IDCMP, IDCMP_MenuSelect | IDCMP_KeyCode));
    ASSERT_EQ(window->win_MenuStrip, bar.menu);
    MenuItem* small = GetMenuItem(bar.menu, 5);
    // The platform command for Small's command id becomes a pick.
    SendMessageW(window->win_Handle, WM_COMMAND, MAKEWPARAM(small->mi_CommandID, 0), 0);
    // Control is held only around the H key press, which picks the hidden item 2 by its shortcut.
    platform::test::SetKeyState(VK_CONTROL, true);
    SendMessageW(window->win_Handle, WM_KEYDOWN, 'H', 0);
    platform::test::SetKeyState(VK_CONTROL, false);
    // A command of no item of the strip is the system's.
    SendMessageW(window->win_Handle, WM_COMMAND, MAKEWPARAM(0xFFF0, 0), 0);
    const std::vector<IDCMPMsg> pending = pending_of(window.get());
    // Only two picks arrive: the 0xFFF0 command belongs to no item of the strip and posts nothing.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].im_Class, IDCMP_MenuSelect);
    EXPECT_EQ(pending[0].im_Code, 5u);
    // The pick's address is the MenuItem itself, and its code is the item id.
    EXPECT_EQ(pending[0].im_Address, reinterpret_cast<uintptr_t>(small));
    EXPECT_EQ(pending[1].im_Code, 2u);
    // The pick checked the grouped item.
    EXPECT_NE(small->mi_Flags & MIF_CHECKED, 0u);
    OffMenu(window.get(), 5);
    EXPECT_NE(small->mi_Flags & MIF_DISABLED, 0u);
    OnMenu(window.get(), 5);
    EXPECT_EQ(small->mi_Flags & MIF_DISABLED, 0u);
    DisableMenu(bar.menu, 1);
    // GetMenuItem(bar, 1)'s menu is File, its parent is the bar, and that menu's first item is the
    // File title, which is expected to show grey.
    EXPECT_EQ(platform_state(GetMenuItem(bar.menu, 1)->mi_Menu->mu_Parent->mu_FirstItem),
              MFS_GRAYED);
    ClearMenuStrip(window.get());
}

TEST_F(MenuWindows, ARightClickShowsThePopupStripAndPostsNoButton)
{
    const MenuEntry entries[] = {item("Cut", 40), item("Copy", 41), kEnd};
    const MenuGuard popup{CreateMenusA(MENUKIND_POPUP, entries, nullptr)};
    OpenWindowGuard window(OpenWindow(WA_Left, 30, WA_Top, 30, WA_InnerWidth, 200, WA_InnerHeight,
                                      150, WA_IDCMP, IDCMP_MenuSelect | IDCMP_MouseButton));
    SetPopupMenuStrip(window.get(), popup.menu);
    // Sets up the platform so the next popup is answered with the item at index 1, Copy (41).
    platform::test::ChooseMenuItem(1);
    put_mouse(window.get(), POINT{20, 25}, false);
    SendMessageW(window->win_Handle, WM_RBUTTONDOWN, MK_RBUTTON, client_lparam(POINT{20, 25}));
    // The right press shows the popup at once. The pick arrives only later as a command, so
    // nothing is pending yet and no button message is posted.
    EXPECT_EQ(window->win_ShownPopupMenu, popup.menu);
    POINT start{};
    PopupMenuStartPoint(&start);
    EXPECT_EQ(start.x, 20);
    EXPECT_EQ(start.y, 25);
    EXPECT_TRUE(pending_of(window.get()).empty());
    // The choice arrives as a command, which the window turns into a pick.
    ProcessMsgs();
    const std::vector<IDCMPMsg> pending = pending_of(window.get());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].im_Class, IDCMP_MenuSelect);
    EXPECT_EQ(pending[0].im_Code, 41u);
    EXPECT_EQ(window->win_Flags2 & WFLG2_POPUPSHOWN, 0u);
    EXPECT_EQ(window->win_ShownPopupMenu, nullptr);
    ClearPopupMenuStrip(window.get());
}

// Shared with count_pick, so each test that uses them resets them first.
int g_hook_calls = 0;
MenuItem* g_hook_item = nullptr;

// Hook that counts its calls and records the MenuItem it is given as the message.
uintptr_t count_pick(Hook* /*hook*/, void* /*object*/, void* message)
{
    ++g_hook_calls;
    g_hook_item = static_cast<MenuItem*>(message);
    return 0;
}

TEST_F(MenuWindows, AnItemWithAHookCallsItInsteadOfPosting)
{
    Hook hook{};
    hook.h_Entry = count_pick;
    const MenuEntry entries[] = {
        item("Run", reinterpret_cast<uintptr_t>(&hook), MIF_CALLHOOK | MIF_CONTROL, 'r'), kEnd};
    const MenuGuard popup{CreateMenusA(MENUKIND_POPUP, entries, nullptr)};
    OpenWindowGuard window(OpenWindow(WA_IDCMP, IDCMP_MenuSelect));
    SetPopupMenuStrip(window.get(), popup.menu);
    g_hook_calls = 0;
    platform::test::SetKeyState(VK_CONTROL, true);
    // Ctrl+R goes through the popup strip's shortcut, calls the hook once with the item, and posts
    // no pick.
    SendMessageW(window->win_Handle, WM_KEYDOWN, 'R', 0);
    platform::test::SetKeyState(VK_CONTROL, false);
    EXPECT_EQ(g_hook_calls, 1);
    EXPECT_EQ(g_hook_item, popup.menu->mu_FirstItem);
    EXPECT_TRUE(pending_of(window.get()).empty());
    ClearPopupMenuStrip(window.get());
}

}

}

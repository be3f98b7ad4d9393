/*
 * Menus: a window's menu bar (its menu strip) and its popup menu (its popup strip, shown
 * on a right click or by ShowPopupMenu), as records over platform menus.
 *
 * A Menu holds a platform menu and a chain of MenuItems; menus are built item by item
 * (AllocMenu, AddMenuEntry, AddSubMenu) or from an array of MenuEntry records
 * (CreateMenusA), and freed with FreeMenu, which frees their submenus too. The library
 * keeps every menu on one list and frees those left when it unloads. A window holds its
 * strips without owning them: clear them from the window before freeing them.
 *
 * The window procedure turns a platform menu command or a key that is a menu shortcut
 * into a menu-pick message (IDCMP_MenuSelect) with the item's id and the MenuItem, or
 * calls the item's hook (MIF_CALLHOOK). Everything here belongs to the GUI thread.
 * Calls given a NULL menu or window do nothing and answer 0 or NULL.
 */
#ifndef OSMARK_MENUS_H
#define OSMARK_MENUS_H

#include "osmark/api.h"
#include "osmark/hooks.h"
#include "osmark/tags.h"
#include "osmark/windows.h"
#include "platform/user_windows.h"

OSMARK_BEGIN_DECLS

struct MenuItem;

typedef struct Menu {
    uint8_t mu_Kind; /* MENUKIND_* */
    struct MenuItem* mu_FirstItem;
    uint32_t mu_SubMenuCount; /* submenus added */
    HMENU mu_Handle;
    struct Menu* mu_Parent; /* the menu that holds it as a submenu, or NULL */
} Menu;

#define MENUKIND_BAR 0u
#define MENUKIND_POPUP 1u

typedef struct MenuItem {
    struct MenuItem* mi_Next;
    uint32_t mi_Flags;   /* MIF_* */
    uintptr_t mi_ID;     /* the caller's id, or with MIF_CALLHOOK a Hook */
    const char* mi_Text; /* a string (not copied), MENUTEXT_SEPARATOR, or a BitMap */
    uintptr_t mi_UserData;
    uint16_t mi_Shortcut; /* a character, or with MIF_KEYCODE a key code */
    Menu* mi_Menu;        /* the menu that holds the item */
    HMENU mi_SubMenuHandle;
    uint32_t mi_Group;     /* items of one menu with the same non-zero group exclude each other */
    uint32_t mi_CommandID; /* the platform's command id */
    Menu* mi_SubMenu;      /* the submenu it opens, or NULL */
} MenuItem;

/* Item flags. */
#define MIF_DISABLED 0x1u
#define MIF_CHECKED 0x2u
#define MIF_CHECKABLE 0x4u
#define MIF_TOGGLE 0x8u        /* a pick turns the check over */
#define MIF_SHOWSHORTCUT 0x10u /* the shortcut's name follows the text */
#define MIF_SHIFT 0x20u        /* the shortcut needs shift */
#define MIF_CONTROL 0x40u      /* ... control */
#define MIF_ALT 0x80u          /* ... alt */
#define MIF_KEYCODE 0x100u     /* the shortcut is a key code, else a character */
#define MIF_PICTURE 0x4000u    /* a picture item (set by the library) */
#define MIF_CALLHOOK 0x8000u   /* a pick calls the Hook in mi_ID */

/* The text of a separator. */
#ifdef __cplusplus
#define MENUTEXT_SEPARATOR (reinterpret_cast<const char*>(static_cast<intptr_t>(-1)))
#else
#define MENUTEXT_SEPARATOR ((const char*)(intptr_t)-1)
#endif

/* One item of a menu as the caller describes it. */
typedef struct MenuEntry {
    uint8_t me_Type;     /* MENUENTRY_* */
    const char* me_Text; /* a string, MENUTEXT_SEPARATOR, or a BitMap (MENUENTRY_PICTURE) */
    uint16_t me_Shortcut;
    uint32_t me_Flags; /* MIF_* */
    uintptr_t me_ID;
    uint32_t me_Group;
    uintptr_t me_UserData;
} MenuEntry;

enum MenuEntryType {
    MENUENTRY_END = 0,
    MENUENTRY_TITLE = 1, /* starts a submenu of the menu bar */
    MENUENTRY_ITEM = 2,
    MENUENTRY_SUBMENU = 3, /* the item that opens a nested submenu of the entries after it */
    MENUENTRY_SUBEND = 4,  /* ends a nested submenu */
    MENUENTRY_HIDDEN = 5,  /* an item without a platform entry: its shortcut alone picks it */
    MENUENTRY_PICTURE = 0x82
};

/* CreateMenusA's tag: a pointer to a uint32_t that receives the error. */
#define CMA_ErrorCode 0x80000901u
#define CMA_ERROR_NOMEMORY 1u
#define CMA_ERROR_MALFORMED 2u

/* ---- Building ------------------------------------------------------------------------ */

OSMARK_MUST_CHECK OSMARK_API Menu* AllocMenu(uint32_t kind) OSMARK_NOEXCEPT;
/* Appends an item made from the entry; NULL when memory or the platform fails. */
OSMARK_MUST_CHECK OSMARK_API MenuItem* AddMenuEntry(Menu* menu,
                                                    const MenuEntry* entry) OSMARK_NOEXCEPT;
/* Appends an item made from the entry that opens submenu; 1, or 0 when an argument is
 * NULL or the menus differ in kind. */
OSMARK_MUST_CHECK OSMARK_API int32_t AddSubMenu(Menu* menu, Menu* submenu,
                                                const MenuEntry* entry) OSMARK_NOEXCEPT;
/* A menu of the kind from entries ended by MENUENTRY_END: titles and their items for a
 * menu bar (which must begin with a title), items (and titles) for a popup menu, nested
 * submenus between MENUENTRY_SUBMENU and MENUENTRY_SUBEND. NULL on failure, with the
 * error through CMA_ErrorCode when given. */
OSMARK_MUST_CHECK OSMARK_API Menu* CreateMenusA(uint32_t kind, const MenuEntry* entries,
                                                const TagItem* tags) OSMARK_NOEXCEPT;
/* A copy of the menu and its submenus, of the kind given. */
OSMARK_MUST_CHECK OSMARK_API Menu* CopyMenu(const Menu* menu, uint32_t kind) OSMARK_NOEXCEPT;
/* Frees a menu made here (with its submenus; a submenu leaves the menu that opened it);
 * anything else is left alone. */
OSMARK_API void FreeMenu(Menu* menu) OSMARK_NOEXCEPT;

/* ---- Windows ------------------------------------------------------------------------- */

/* Gives the window its menu bar (NULL: none); the size limits grow by the bar's height
 * when a bar comes and shrink when it goes. Non-zero on success. */
OSMARK_MUST_CHECK OSMARK_API int32_t SetMenuStrip(Window* window, Menu* menu) OSMARK_NOEXCEPT;
OSMARK_API void ClearMenuStrip(Window* window) OSMARK_NOEXCEPT;
/* The menu shown on a right click in the window; 1. */
OSMARK_API int32_t SetPopupMenuStrip(Window* window, Menu* menu) OSMARK_NOEXCEPT;
OSMARK_API void ClearPopupMenuStrip(Window* window) OSMARK_NOEXCEPT;
/* Shows the menu at a client point of the window (unless its system-command function
 * refuses WINDOW_SYSCOMMAND_POPUP); non-zero when shown. */
OSMARK_API int32_t ShowPopupMenu(Window* window, Menu* menu, const POINT* point) OSMARK_NOEXCEPT;
OSMARK_API void HidePopupMenu(Window* window) OSMARK_NOEXCEPT;
/* The client point at which the last popup menu was shown. */
OSMARK_API void PopupMenuStartPoint(POINT* point) OSMARK_NOEXCEPT;

/* ---- Items --------------------------------------------------------------------------- */

/* The item of the caller's id in the menu or its submenus (depth first), or NULL. */
OSMARK_API MenuItem* GetMenuItem(Menu* menu, uintptr_t id) OSMARK_NOEXCEPT;
/* State bit 0 disables the item, bit 1 checks a checkable one (unchecking its group). */
OSMARK_API void SetMenuItem(Menu* menu, uintptr_t id, uint32_t state) OSMARK_NOEXCEPT;
/* Enable or disable the item of the id in the window's menu strip, else its popup strip. */
OSMARK_API void OnMenu(Window* window, uintptr_t id) OSMARK_NOEXCEPT;
OSMARK_API void OffMenu(Window* window, uintptr_t id) OSMARK_NOEXCEPT;
/* Disables (non-zero) or enables every top-level item of the menu. */
OSMARK_API void DisableMenu(Menu* menu, int32_t disable) OSMARK_NOEXCEPT;

/* What the window procedure uses: the pick rule of checkable items, and the item of a
 * platform command id or of a shortcut (a key code, or a character when key is 0). */
OSMARK_API void __SetMenuStatus(Menu* menu, MenuItem* item) OSMARK_NOEXCEPT;
OSMARK_API MenuItem* __IDFromMenuItem(Menu* menu, uint32_t command) OSMARK_NOEXCEPT;
OSMARK_API MenuItem* __IDFromMenuShortcut(Menu* menu, uint32_t key, uint32_t character,
                                          uint32_t qualifiers) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

/* CreateMenus(kind, entries, tag, value, ...): CreateMenusA over the inline tags. In C
 * the list must end with TagEnd; in C++ the twin ends it itself. */
#ifdef __cplusplus
template <typename... Words>
inline Menu* CreateMenus(uint32_t kind, const MenuEntry* entries, Words... words) noexcept
{
    TagItem items[osmark_inline_tag_count<Words...>];
    return CreateMenusA(kind, entries, osmark_inline_tags(items, words...));
}
#else
#define CreateMenus(kind, entries, ...) \
    CreateMenusA((kind), (entries), (const TagItem*)(const uintptr_t[]){__VA_ARGS__})
#endif

#endif

/*
 * Menus: the subset of Win32's user interface that Osmark's menus call.
 *
 * Provided here: CreateMenu, CreatePopupMenu, DestroyMenu, IsMenu, AppendMenuW,
 * InsertMenuItemW, SetMenuItemInfoW, GetMenuItemInfoW, GetMenuItemCount,
 * EnableMenuItem, CheckMenuItem, DeleteMenu, SetMenu, GetMenu, DrawMenuBar and
 * TrackPopupMenu.
 *
 * A menu is a list of items (text, separator or picture; enabled or grayed; checked or
 * not, with a check mark or a radio dot) that may open submenus. A menu bar set on a
 * top-level window takes SM_CYMENU pixels above its client area (the client area
 * shrinks); where Qt backs the window it is a Qt menu bar there, whose choices arrive
 * as WM_COMMAND (wParam low word the item's id). Between opening and closing a menu the
 * window hears WM_ENTERMENULOOP and WM_EXITMENULOOP, and WM_MENUSELECT for the item
 * highlighted (wParam: the id, or the position of an item that opens a submenu, and
 * the MF_* flags in the high word; lParam: the menu) and once more when it closes
 * (flags 0xFFFF, lParam 0).
 *
 * A popup menu (TrackPopupMenu) is a Qt menu on the thread of the program's
 * QApplication. Elsewhere, and in tests, it takes the answer left by
 * platform::test::ChooseMenuItem (platform/qt.h): the position of the item among the
 * menu's own items; an item that is grayed, a separator or opens a submenu chooses
 * nothing. Without such an answer and without Qt it closes at once, choosing nothing.
 *
 * Items are found by their id (MF_BYCOMMAND, searching submenus depth first) or by their
 * position in the menu (MF_BYPOSITION). A picture item keeps a copy of its bitmap's
 * pixels: the caller may delete the bitmap. Menus belong to the thread that made them;
 * a menu that opens as a submenu is destroyed with the menu that holds it.
 */
#ifndef PLATFORM_USER_MENUS_H
#define PLATFORM_USER_MENUS_H

#include "platform/api.h"
#include "platform/gdi.h"
#include "platform/user_windows.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

#ifndef ERROR_INVALID_MENU_HANDLE
#define ERROR_INVALID_MENU_HANDLE 1401
#endif
#ifndef ERROR_MENU_ITEM_NOT_FOUND
#define ERROR_MENU_ITEM_NOT_FOUND 1456
#endif

/* Flags of AppendMenuW, EnableMenuItem, CheckMenuItem and DeleteMenu. */
#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_STRING 0x00000000u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_BITMAP 0x00000004u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_POPUP 0x00000010u
#define MF_HILITE 0x00000080u
#define MF_SEPARATOR 0x00000800u

/* MENUITEMINFOW. */
#define MIIM_STATE 0x00000001u
#define MIIM_ID 0x00000002u
#define MIIM_SUBMENU 0x00000004u
#define MIIM_CHECKMARKS 0x00000008u
#define MIIM_TYPE 0x00000010u
#define MIIM_DATA 0x00000020u
#define MIIM_STRING 0x00000040u
#define MIIM_BITMAP 0x00000080u
#define MIIM_FTYPE 0x00000100u

#define MFT_STRING 0x00000000u
#define MFT_BITMAP 0x00000004u
#define MFT_SEPARATOR 0x00000800u
#define MFT_RADIOCHECK 0x00000200u
#define MFS_ENABLED 0x00000000u
#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_UNCHECKED 0x00000000u
#define MFS_CHECKED 0x00000008u

typedef struct MENUITEMINFOW {
    UINT cbSize;
    UINT fMask;
    UINT fType;     /* MFT_*: a string, a separator or a bitmap; radio-check marks */
    UINT fState;    /* MFS_* */
    UINT wID;       /* the item's id (16 bits reach WM_COMMAND) */
    HMENU hSubMenu; /* the submenu it opens, or NULL */
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData; /* the text (MIIM_STRING, or MIIM_TYPE with MFT_STRING), or the
                          bitmap (MIIM_TYPE with MFT_BITMAP) */
    UINT cch;          /* on reading: room in dwTypeData, in characters; set to the
                          text's length */
    HBITMAP hbmpItem;  /* the picture of MIIM_BITMAP */
} MENUITEMINFOW, *LPMENUITEMINFOW;
typedef const MENUITEMINFOW* LPCMENUITEMINFOW;

/* TrackPopupMenu flags; the alignment flags are accepted and the menu is placed with its
 * top-left corner at the point. */
#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

/* Empty menus, to be freed with DestroyMenu (unless a window or a menu holds them);
 * NULL with ERROR_NOT_ENOUGH_MEMORY. */
PLATFORM_MUST_CHECK PLATFORM_API HMENU CreateMenu(void) PLATFORM_NOEXCEPT;
PLATFORM_MUST_CHECK PLATFORM_API HMENU CreatePopupMenu(void) PLATFORM_NOEXCEPT;
/* Frees the menu and every submenu its items open; a window showing it loses its menu
 * bar. FALSE with ERROR_INVALID_MENU_HANDLE for a handle that is no menu. */
PLATFORM_API BOOL DestroyMenu(HMENU menu) PLATFORM_NOEXCEPT;
PLATFORM_API BOOL IsMenu(HMENU menu) PLATFORM_NOEXCEPT;

/* Adds an item at the end: MF_STRING (item the text), MF_SEPARATOR, MF_BITMAP (item the
 * bitmap's handle), with MF_POPUP (id the submenu), MF_GRAYED or MF_DISABLED and
 * MF_CHECKED. */
PLATFORM_MUST_CHECK PLATFORM_API BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id,
                                                  LPCWSTR item) PLATFORM_NOEXCEPT;
/* Adds an item before the item given (by id, or by position: a position at or past the
 * end appends). FALSE with ERROR_INVALID_PARAMETER for a NULL or short record. */
PLATFORM_MUST_CHECK PLATFORM_API BOOL InsertMenuItemW(HMENU menu, UINT item, BOOL by_position,
                                                      LPCMENUITEMINFOW info) PLATFORM_NOEXCEPT;
/* Change or read what fMask names of an item; FALSE with ERROR_MENU_ITEM_NOT_FOUND for
 * an item that is not there. Reading a text copies at most cch - 1 characters and a
 * terminator (none for cch 0) and sets cch to the text's length. */
PLATFORM_API BOOL SetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position,
                                   LPCMENUITEMINFOW info) PLATFORM_NOEXCEPT;
PLATFORM_API BOOL GetMenuItemInfoW(HMENU menu, UINT item, BOOL by_position,
                                   LPMENUITEMINFOW info) PLATFORM_NOEXCEPT;
/* The number of the menu's own items; -1 for a handle that is no menu. */
PLATFORM_API int GetMenuItemCount(HMENU menu) PLATFORM_NOEXCEPT;
/* Enables (MF_ENABLED) or grays an item; the previous state (MF_GRAYED or
 * MF_DISABLED bits), or -1 for an item that is not there. */
PLATFORM_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) PLATFORM_NOEXCEPT;
/* Checks (MF_CHECKED) or unchecks an item; the previous state (MF_CHECKED or 0), or
 * (DWORD)-1 for an item that is not there. */
PLATFORM_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) PLATFORM_NOEXCEPT;
/* Removes an item and destroys the submenu it opens. */
PLATFORM_API BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) PLATFORM_NOEXCEPT;

/* Gives a top-level window its menu bar (NULL: none) and sizes its client area anew;
 * the window does not own the menu. FALSE with ERROR_INVALID_WINDOW_HANDLE, or for a
 * child window, with ERROR_INVALID_MENU_HANDLE for a handle that is no menu. */
PLATFORM_API BOOL SetMenu(HWND window, HMENU menu) PLATFORM_NOEXCEPT;
PLATFORM_API HMENU GetMenu(HWND window) PLATFORM_NOEXCEPT;
/* Shows the menu bar's items as they are now. */
PLATFORM_API BOOL DrawMenuBar(HWND window) PLATFORM_NOEXCEPT;

/*
 * Shows a popup menu with its top-left corner at the screen point and waits until it
 * closes. The item chosen is posted to the window as WM_COMMAND (the answer is TRUE
 * whether or not an item was chosen), or with TPM_RETURNCMD answered as its id (0 for
 * none). FALSE with ERROR_INVALID_MENU_HANDLE or ERROR_INVALID_WINDOW_HANDLE.
 */
PLATFORM_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND window,
                                 const RECT* rect) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif

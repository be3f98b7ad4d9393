/*
 * Icons: the subset of Win32's user interface that Osmark's windows call.
 *
 * Provided here: CreateIconIndirect, DestroyIcon and LoadIconW; a window's icons are
 * set with WM_SETICON and read with WM_GETICON (DefWindowProcW keeps them; Qt shows the
 * big one, else the small one, as the title-bar icon of a top-level window it backs).
 *
 * An icon is a picture with an alpha channel made from its colour and mask bitmaps.
 * Program modules hold no icon resources here: LoadIconW finds only the system's icons.
 * Icons are shared by every thread.
 */
#ifndef PLATFORM_USER_ICONS_H
#define PLATFORM_USER_ICONS_H

#include "platform/api.h"
#include "platform/gdi.h"
#include "platform/user_windows.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814
#endif
#ifndef ERROR_INVALID_ICON_HANDLE
#define ERROR_INVALID_ICON_HANDLE 1402
#endif

typedef struct _ICONINFO {
    BOOL fIcon;     /* TRUE: an icon (the hot spot is its centre); FALSE: a cursor */
    DWORD xHotspot; /* a cursor's hot spot */
    DWORD yHotspot;
    HBITMAP hbmMask;  /* 1 where the background shows through; twice as tall (the mask
                         above the picture) when hbmColor is NULL */
    HBITMAP hbmColor; /* the picture, or NULL */
} ICONINFO, *PICONINFO;

/*
 * A new icon from copies of the bitmaps' pixels (the caller keeps and deletes its
 * bitmaps): opaque where the mask is black, transparent where it is white (or, for a
 * colour mask, not black). NULL with ERROR_INVALID_PARAMETER for a NULL record or mask,
 * bitmaps that do not exist or whose sizes differ, with ERROR_NOT_ENOUGH_MEMORY when
 * the pixels cannot be copied. Free it with DestroyIcon.
 */
PLATFORM_MUST_CHECK PLATFORM_API HICON CreateIconIndirect(PICONINFO info) PLATFORM_NOEXCEPT;
/* Frees an icon of CreateIconIndirect; TRUE for the shared icons of LoadIconW, which
 * stay. FALSE with ERROR_INVALID_ICON_HANDLE for anything else. */
PLATFORM_API BOOL DestroyIcon(HICON icon) PLATFORM_NOEXCEPT;

#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ERROR IDI_HAND
#define IDI_INFORMATION IDI_ASTERISK

/* One of the system's icons above (module NULL), shared and never freed, 32 by 32
 * pixels; NULL with ERROR_RESOURCE_NAME_NOT_FOUND for another name or a module's
 * resource. */
PLATFORM_API HICON LoadIconW(HINSTANCE module, LPCWSTR name) PLATFORM_NOEXCEPT;

/* WM_SETICON and WM_GETICON: which icon (wParam). WM_SETICON answers the icon it
 * replaces; ICON_SMALL2 asks for the small icon, else the big one. */
#define ICON_SMALL 0
#define ICON_BIG 1
#define ICON_SMALL2 2

/* ---- Test seam (exported by builds with tests only) ------------------------------ */

/*
 * The icon's size and, when pixels is not NULL and holds width * height words, its
 * pixels, 0xAARRGGBB, top row first. FALSE for a handle that is no icon.
 */
PLATFORM_API BOOL platform_icon_pixels_for_testing(HICON icon, int* width, int* height,
                                                   DWORD* pixels) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif

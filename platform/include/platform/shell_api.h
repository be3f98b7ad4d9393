/*
 * Files dropped on windows and icons in the notification area: the subset of Win32's
 * shell that Osmark's windows call.
 *
 * Provided here: DragAcceptFiles, DragQueryFileA, DragQueryPoint, DragFinish (with
 * WM_DROPFILES, user_messages.h) and Shell_NotifyIconW.
 *
 * A window that takes files gets WM_DROPFILES (wParam an HDROP, which the receiver
 * frees with DragFinish) for the local files that Qt drops on its widget, or on the
 * widget of a child window that takes none itself. Without Qt, drops come only from
 * platform_drop_files_for_testing.
 *
 * A notification-area icon is a Qt tray icon where the program has a QApplication and
 * the desktop shows a tray; otherwise it is only recorded (platform_tray_icon_for_testing
 * reads the record). A click on the tray icon reaches its window as the callback message
 * with the mouse message in lParam: a left click as WM_LBUTTONDOWN then WM_LBUTTONUP, a
 * right or middle click likewise, a double click as WM_LBUTTONDBLCLK. Trays tell of no
 * mouse moves.
 */
#ifndef PLATFORM_SHELL_API_H
#define PLATFORM_SHELL_API_H

#include "platform/api.h"
#include "platform/gdi.h"
#include "platform/user_windows.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

PLATFORM_DECLARE_HANDLE(HDROP);

/* Whether the window takes dropped files from now on. */
PLATFORM_API void DragAcceptFiles(HWND window, BOOL accept) PLATFORM_NOEXCEPT;
/*
 * For index 0xFFFFFFFF the number of files dropped. Else, with a NULL buffer, the
 * length of the file's path (UTF-8, without its terminator); with a buffer of size
 * bytes, copies at most size - 1 bytes and a NUL and answers the bytes copied. 0 for a
 * handle that is no drop or an index past the files.
 */
PLATFORM_API UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size) PLATFORM_NOEXCEPT;
/* Where the files were dropped, in the client coordinates of the window that got them;
 * TRUE when the point lies in its client area. FALSE for a bad handle or point. */
PLATFORM_API BOOL DragQueryPoint(HDROP drop, LPPOINT point) PLATFORM_NOEXCEPT;
/* Frees the drop; a handle that is no drop is ignored. */
PLATFORM_API void DragFinish(HDROP drop) PLATFORM_NOEXCEPT;

#define NIM_ADD 0x00000000u
#define NIM_MODIFY 0x00000001u
#define NIM_DELETE 0x00000002u

#define NIF_MESSAGE 0x00000001u
#define NIF_ICON 0x00000002u
#define NIF_TIP 0x00000004u

/* The fields up to szTip; cbSize may name this size or a larger record. */
typedef struct _NOTIFYICONDATAW {
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon; /* copied: the caller may destroy its icon afterwards */
    WCHAR szTip[128];
} NOTIFYICONDATAW, *PNOTIFYICONDATAW;

/*
 * Adds (NIM_ADD), changes (NIM_MODIFY) or removes (NIM_DELETE) the icon (hWnd, uID)
 * with the fields that uFlags names. FALSE for a NULL record or one smaller than this
 * one, a window that does not exist (NIM_ADD), an icon that exists already (NIM_ADD)
 * or does not (NIM_MODIFY, NIM_DELETE), or another message.
 */
PLATFORM_API BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) PLATFORM_NOEXCEPT;

/* ---- Test seams (exported by builds with tests only) ------------------------------ */

/* Drops the files (UTF-8 paths) at the client point of the window as Qt would: TRUE
 * when a window took them (WM_DROPFILES is posted to it). */
PLATFORM_API BOOL platform_drop_files_for_testing(HWND window, POINT client,
                                                  const char* const* names,
                                                  int count) PLATFORM_NOEXCEPT;
/* The record of the icon (window, id): TRUE and its callback message, whether it has an
 * icon, and its tip (UTF-16, NUL-terminated, at most 127 units) through the pointers
 * that are not NULL; FALSE when there is no such icon. */
PLATFORM_API BOOL platform_tray_icon_for_testing(HWND window, UINT id, UINT* callback_message,
                                                 BOOL* has_icon, WCHAR* tip) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif

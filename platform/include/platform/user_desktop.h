/*
 * The desktop, window frames and activation: the subset of Win32's user interface that
 * Osmark's windows call.
 *
 * Provided here: GetDesktopWindow, AdjustWindowRectEx, ChildWindowFromPointEx,
 * GetForegroundWindow, SetForegroundWindow, SetActiveWindow, GetWindowThreadProcessId
 * and AttachThreadInput.
 *
 * The desktop window is a hidden window of the platform's own that covers the desktop
 * (GetSystemMetrics SM_CXSCREEN by SM_CYSCREEN, as of the last GetDesktopWindow); it
 * belongs to no thread of the program, so nothing can move, show, destroy or send
 * to it. To make a window top-level, SetParent takes NULL, not the desktop window.
 *
 * The foreground window is the window last activated in the process, on any thread;
 * the window system's own notion (another program's window in front) is not known
 * here. Every thread keeps its own focus and active window, attached or not.
 */
#ifndef PLATFORM_USER_DESKTOP_H
#define PLATFORM_USER_DESKTOP_H

#include "platform/api.h"
#include "platform/gdi.h"
#include "platform/user_windows.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

/* The desktop window, made at the first call; its rectangle follows the desktop's size
 * at each call. */
PLATFORM_API HWND GetDesktopWindow(void) PLATFORM_NOEXCEPT;

/*
 * Grows a client rectangle into the window rectangle of a window of the styles: by the
 * ring that the platform draws itself (the borders, edges and scroll bars of child and
 * popup windows; a top-level window's caption and sizing frame are the window
 * manager's and lie outside its rectangle), and by the height of a menu bar
 * (SM_CYMENU) above the client area when `menu` is TRUE for a window that is not a
 * child. FALSE with ERROR_INVALID_PARAMETER for a NULL rectangle.
 */
PLATFORM_API BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu,
                                     DWORD ex_style) PLATFORM_NOEXCEPT;

#define CWP_ALL 0x0000u
#define CWP_SKIPINVISIBLE 0x0001u
#define CWP_SKIPDISABLED 0x0002u
#define CWP_SKIPTRANSPARENT 0x0004u

/*
 * The first child of the parent, in z-order from the top, whose rectangle holds the
 * point (the parent's client coordinates) and that the flags do not skip (hidden
 * windows, disabled ones, ones with WS_EX_TRANSPARENT); the parent itself when the
 * point lies in the parent but in no such child; NULL when it lies outside the parent
 * or the parent does not exist. For the desktop window the point is a screen point and
 * its children are the visible top-level windows, the last one made on top.
 */
PLATFORM_API HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) PLATFORM_NOEXCEPT;

/* The window last activated in the process (NULL when it is gone). */
PLATFORM_API HWND GetForegroundWindow(void) PLATFORM_NOEXCEPT;
/* Activates the window's top-level window, whatever its thread, and asks Qt to raise it
 * where Qt backs it. FALSE with ERROR_INVALID_WINDOW_HANDLE for a window that does not
 * exist. */
PLATFORM_API BOOL SetForegroundWindow(HWND window) PLATFORM_NOEXCEPT;
/* Activates the window's top-level window, a window of the calling thread; returns the
 * thread's active window before (NULL when none, or on failure). */
PLATFORM_API HWND SetActiveWindow(HWND window) PLATFORM_NOEXCEPT;

/* The number of the thread that made the window (GetCurrentThreadId's), and the process
 * id through the optional pointer; 0 with ERROR_INVALID_WINDOW_HANDLE for a window that
 * does not exist. The desktop window counts as made by the thread that first asked for
 * it. */
PLATFORM_API DWORD GetWindowThreadProcessId(HWND window, LPDWORD process_id) PLATFORM_NOEXCEPT;
/* Records that one thread's input is attached to another's (attach TRUE) or detached
 * again; the threads' input states stay their own. FALSE with ERROR_INVALID_PARAMETER
 * for one thread twice, a thread that has made no window, or detaching threads that are
 * not attached. */
PLATFORM_API BOOL AttachThreadInput(DWORD thread, DWORD to_thread, BOOL attach) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif

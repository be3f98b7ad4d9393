/*
 * Monitors: the subset of Win32's multi-monitor interface that Osmark's windows call.
 *
 * Provided here: MonitorFromWindow, MonitorFromPoint, MonitorFromRect and
 * GetMonitorInfoW; WM_DISPLAYCHANGE when the monitors change.
 *
 * The monitors are the screens of the program's Qt application (read on its thread;
 * the work area is what Qt calls the available geometry), else one monitor covering the
 * desktop of GetSystemMetrics; a test may set its own (platform_set_monitors_for_testing).
 * The first monitor is the primary one. A handle names a monitor by its place in that
 * list: it stays valid while the monitors stay as they are.
 *
 * When the monitors change (Qt adds, removes or resizes a screen; a test sets
 * monitors), every top-level window hears WM_DISPLAYCHANGE (wParam 32 bits per pixel,
 * lParam the primary monitor's width and height): sent to the calling thread's windows,
 * posted to the others'.
 */
#ifndef PLATFORM_MONITORS_H
#define PLATFORM_MONITORS_H

#include "platform/api.h"
#include "platform/gdi.h"
#include "platform/win_types.h"

PLATFORM_BEGIN_DECLS

PLATFORM_DECLARE_HANDLE(HMONITOR);

/* What a call answers where no monitor holds the window, point or rectangle. */
#define MONITOR_DEFAULTTONULL 0x00000000u
#define MONITOR_DEFAULTTOPRIMARY 0x00000001u
#define MONITOR_DEFAULTTONEAREST 0x00000002u

#define MONITORINFOF_PRIMARY 0x00000001u

typedef struct tagMONITORINFO {
    DWORD cbSize; /* sizeof(MONITORINFO) or sizeof(MONITORINFOEXW) */
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
} MONITORINFO, *LPMONITORINFO;

#define CCHDEVICENAME 32
typedef struct tagMONITORINFOEXW {
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
    WCHAR szDevice[CCHDEVICENAME]; /* "\\.\DISPLAY1" and so on */
} MONITORINFOEXW, *LPMONITORINFOEXW;

/* The monitor that the window's rectangle (screen coordinates) overlaps most; where it
 * overlaps none, as the flags say: NULL, the primary monitor, or the nearest. NULL with
 * ERROR_INVALID_WINDOW_HANDLE for a window that does not exist. */
PLATFORM_API HMONITOR MonitorFromWindow(HWND window, DWORD flags) PLATFORM_NOEXCEPT;
/* The monitor that holds the screen point; elsewhere as the flags say. */
PLATFORM_API HMONITOR MonitorFromPoint(POINT point, DWORD flags) PLATFORM_NOEXCEPT;
/* The monitor that the rectangle overlaps most; elsewhere as the flags say. */
PLATFORM_API HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) PLATFORM_NOEXCEPT;
/* The monitor's box and work area (screen coordinates) and whether it is the primary
 * one. FALSE with ERROR_INVALID_PARAMETER for a NULL record or another cbSize, and for
 * a handle that names no monitor now. */
PLATFORM_API BOOL GetMonitorInfoW(HMONITOR monitor, LPMONITORINFO info) PLATFORM_NOEXCEPT;

/* ---- Test seam (exported by builds with tests only) ------------------------------ */

/*
 * Sets the monitors: count boxes with their work areas (work NULL: each work area is its
 * box), the first the primary one; count 0 goes back to the screens'. The top-level
 * windows hear WM_DISPLAYCHANGE.
 */
PLATFORM_API void platform_set_monitors_for_testing(const RECT* boxes, const RECT* work,
                                                    int count) PLATFORM_NOEXCEPT;

PLATFORM_END_DECLS

#endif

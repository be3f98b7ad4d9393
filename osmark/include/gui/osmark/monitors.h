/*
 * Monitors and the mouse: windows and rectangles placed on the monitor that shows them,
 * and the mouse read or moved. Rectangles are platform RECTs in screen coordinates
 * (right and bottom exclusive); a monitor's work area is its box without the task bar.
 *
 * A NULL or closed window stands for the primary monitor. Nothing is done for a NULL
 * rectangle or point.
 */
#ifndef OSMARK_MONITORS_H
#define OSMARK_MONITORS_H

#include "osmark/api.h"
#include "osmark/windows.h"
#include "platform/gdi.h"

OSMARK_BEGIN_DECLS

/* The box (work 0) or work area of the monitor nearest to the window. */
OSMARK_API void GetMonitorRect(Window* window, RECT* rect, int32_t work) OSMARK_NOEXCEPT;
/* The same for the monitor nearest to a screen point. */
OSMARK_API void GetMonitorRectFromPoint(int32_t x, int32_t y, RECT* rect,
                                        int32_t work) OSMARK_NOEXCEPT;
/* Moves the rectangle, keeping its size where it fits, into the window's monitor (a NULL
 * window: the monitor nearest to the rectangle); what does not fit is cut at the right
 * and bottom. */
OSMARK_API void ClipRectToMonitor(Window* window, RECT* rect, int32_t work) OSMARK_NOEXCEPT;
/* Centres the rectangle, keeping its size, in the window's monitor. */
OSMARK_API void CenterRectToMonitor(Window* window, RECT* rect, int32_t work) OSMARK_NOEXCEPT;
/* Moves the window to the centre of the reference window's monitor. */
OSMARK_API void CenterWindowToMonitor(Window* reference, Window* window,
                                      int32_t work) OSMARK_NOEXCEPT;
/* Moves the window into the reference window's monitor as ClipRectToMonitor would. */
OSMARK_API void ClipWindowToMonitor(Window* reference, Window* window,
                                    int32_t work) OSMARK_NOEXCEPT;
/* Non-zero when any part of the window's outer box is on a monitor. */
OSMARK_API int32_t IsWindowOnScreen(Window* window) OSMARK_NOEXCEPT;
/* A window that is not on a monitor is moved into the work area of its own. */
OSMARK_API void MakeSureWindowIsVisible(Window* window) OSMARK_NOEXCEPT;

/* Modes of MousePosition. */
#define MOUSEPOSITION_READ 0
#define MOUSEPOSITION_MOVE 1
/* Reads (mode 0) or moves (mode 1) the mouse, in screen coordinates; non-zero on
 * success, 0 for another mode or a NULL point. */
OSMARK_API int32_t MousePosition(POINT* point, int32_t mode) OSMARK_NOEXCEPT;
/* 1 when the second time stamp (seconds, milliseconds) lies no later than the system's
 * double-click time after the first; never for a second stamp before the first. */
OSMARK_API int32_t DoubleClick(uint32_t seconds1, uint32_t milliseconds1, uint32_t seconds2,
                               uint32_t milliseconds2) OSMARK_NOEXCEPT;

OSMARK_END_DECLS

#endif

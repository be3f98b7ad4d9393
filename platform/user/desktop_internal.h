// What the desktop's parts (window icons, help, the foreground window, moves and sizes
// that the window manager makes) give the rest of the user interface.
#ifndef PLATFORM_USER_DESKTOP_INTERNAL_H
#define PLATFORM_USER_DESKTOP_INTERNAL_H

#include "platform/gdi.h"
#include "platform/user_messages.h"
#include "platform/user_windows.h"

#include <QtGui/QImage>

#include <string>
#include <vector>

namespace platform::user {

// ---- Icons ------------------------------------------------------------------------------

// The icon's picture (ARGB32), or a null image for a handle that is no icon.
QImage icon_image(HICON icon);

// WM_SETICON and WM_GETICON as DefWindowProcW handles them. Takes the lock.
LRESULT icon_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Shows the window's icon as the title-bar icon of its widget, where Qt backs it.
void apply_window_icon(HWND window);

// ---- Dropped files ----------------------------------------------------------------------

// Whether the window takes dropped files as WM_DROPFILES (DragAcceptFiles, and no drop
// target registered). Takes the lock.
bool accepts_files(HWND window);
// Whether the window's widget takes Qt's drops at all: files, or for a drop target.
bool takes_qt_drops(HWND window);
// Files (UTF-8 paths) dropped at a client point of the window, or of the nearest
// ancestor that takes them: WM_DROPFILES is posted to it. False when no window takes
// them or the drop cannot be made.
bool post_dropped_files(HWND window, POINT client, const std::vector<std::string>& names);

// ---- Qt ---------------------------------------------------------------------------------

// Makes the Qt application watch the windows' widgets (on its thread, once): a widget
// that shows takes its window's icon and, when the window takes files, Qt's drops.
void watch_window_widgets();
// The same at once for the window's widget, where Qt has made it already.
void prepare_window_widget(HWND window);

// ---- Monitors ---------------------------------------------------------------------------

struct MonitorBox {
    RECT box;  // screen coordinates
    RECT work; // the box without the task bar and docks
};
// The monitors as GetMonitorInfoW describes them, the primary one first; never empty.
// Takes no user lock. May throw std::bad_alloc.
std::vector<MonitorBox> current_monitors();

// ---- Help, activation, moves ------------------------------------------------------------

// F1 pressed in the window: WM_HELP to it.
void send_help(HWND window);
// WM_HELP as DefWindowProcW handles it: a child window passes it to its parent.
LRESULT help_message(HWND window, LPARAM lparam);

// The window became its thread's active window. Takes no lock.
void note_foreground(HWND window);

// The window manager moved or sized the top-level window from `current` to `proposed`
// (screen coordinates): the window hears of it first (WM_MOVING or WM_SIZING) and may
// change the rectangle; the rectangle it accepts.
RECT propose_window_rect(HWND window, const RECT& current, const RECT& proposed);

}

#endif

// What the window functions tell the Qt side about a window. Each call does nothing for
// a window that no Qt widget backs. All are made without the user lock, on the window's
// thread, from noexcept API functions: a call that runs out of memory leaves the widget
// as it was, to catch up with the next change.
#ifndef PLATFORM_QT_QT_BACKING_H
#define PLATFORM_QT_QT_BACKING_H

#include "platform/user_windows.h"

#include <QtCore/QRect>

class QObject;
class QWidget;

namespace platform::user {

// A window was created: it gets a widget when its parent has one.
void backing_created(HWND window) noexcept;
// The window is going away: its widget goes with it.
void backing_destroyed(HWND window) noexcept;
// The rectangle, visibility, z-order, frame or show state changed; a window becoming
// visible gets its widget now when a Qt application exists.
void backing_geometry_changed(HWND window) noexcept;
// New pixels in the window's surface (window coordinates): Qt shows them.
void backing_update(HWND window, const QRect& rect) noexcept;
// The platform's focus moved to the window (NULL: to none).
void backing_focus(HWND window) noexcept;
// The cursor shown over the window changed (NULL hides it).
void backing_cursor(HWND window, HCURSOR cursor) noexcept;
// The pointer was moved by SetCursorPos.
void backing_cursor_position(POINT point) noexcept;
// The window's scroll bars changed (range, page, position, visibility).
void backing_scroll_bars(HWND window) noexcept;
// The window's text changed (a top-level window's title).
void backing_text(HWND window) noexcept;
// The window was registered as a drop target (or no longer is).
void backing_drop_target(HWND window, bool registered) noexcept;
// The window was enabled or disabled.
void backing_enabled(HWND window) noexcept;
// The default window procedure got a key, character or mouse-button message: input held
// for a widget that the window hosts reaches it now (HostWidget in platform/qt.h).
void backing_default_input(HWND window, UINT message, WPARAM wparam) noexcept;

// The window whose own widget the object is (a widget hosted in it is not), or NULL.
HWND window_of_backing(const QObject* object) noexcept;
// The window's widget when it has one; none is made.
QWidget* existing_backing(HWND window) noexcept;

}

#endif

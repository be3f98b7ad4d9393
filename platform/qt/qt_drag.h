// Drag and drop through the window system (XDND on X11): this program's drags as Qt
// drags, and Qt's drag events of the widgets of registered windows as calls on their
// drop targets.
#ifndef PLATFORM_QT_QT_DRAG_H
#define PLATFORM_QT_QT_DRAG_H

#include "platform/com.h"

class QDropEvent;
class QWidget;

namespace platform::user {

// Whether DoDragDrop runs the window system's drag: on the Qt application's thread,
// with a real window system (not the offscreen platform), and with a mouse button held
// (a drag follows a press; without one there is nothing to follow).
bool qt_drag_available();

// DoDragDrop as a Qt drag: the data object's data as MIME data, its drag image as the
// pixmap; this program's own drop targets receive the data object itself.
HRESULT qt_drag(IDataObject* data, IDropSource* source, DWORD allowed, DWORD* effect);

// A Qt drag event of the widget of a registered window (QDragEnterEvent,
// QDragMoveEvent, QDropEvent): the window's drop target hears it and the event is
// accepted with the target's effect, or ignored.
enum class DropStep {
    Enter,
    Move,
    Drop
};
void drop_event(HWND window, QWidget& widget, QDropEvent& event, DropStep step) noexcept;
// The drag left the widget of the registered window.
void drop_left(HWND window) noexcept;

}

#endif

// What the rest of the user interface asks of the cursors that the program makes
// (user_cursors.cpp): the resources LoadCursorW finds, and the Qt cursor a window shows.
#ifndef PLATFORM_USER_CURSOR_TABLE_H
#define PLATFORM_USER_CURSOR_TABLE_H

#include "platform/user_windows.h"

#include <QtGui/QCursor>

namespace platform::user {

// The shared cursor of a module's registered resource, made on its first load; NULL
// when the module registered none of that id. Throws std::bad_alloc.
HCURSOR registered_cursor(HINSTANCE module, WORD id);
// The system cursor that a copy stands for; the cursor itself for any other.
HCURSOR system_cursor_of(HCURSOR cursor);
// The Qt cursor of a cursor: its picture for one made here, else the system shape given
// (that of system_cursor_of); blank while the display count is below 0.
QCursor qt_cursor(HCURSOR cursor, Qt::CursorShape system_shape);

}

#endif

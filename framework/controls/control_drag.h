// The framework's drag while it runs: the pointer's and Escape's messages of framework
// windows come here before their controls see them.
#ifndef FRAMEWORK_CONTROLS_CONTROL_DRAG_H
#define FRAMEWORK_CONTROLS_CONTROL_DRAG_H

#include "platform/user_windows.h"

namespace fw {
class TControl;
}

namespace fw::controls {

// Whether the running drag took the message of the framework window (the control then
// does not see it).
bool drag_takes_message(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
// A control going away leaves the drag: as its source the drag is cancelled, as its
// target it is forgotten.
void drag_forget_control(const TControl* control) noexcept;

}

#endif

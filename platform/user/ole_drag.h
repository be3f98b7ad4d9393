// What the two roads of drag and drop share: the registered drop targets, the key state
// that sources and targets hear, and the Win32 order of calls on a target.
#ifndef PLATFORM_USER_OLE_DRAG_H
#define PLATFORM_USER_OLE_DRAG_H

#include "user/com_object.h"
#include "platform/com.h"

namespace platform::user {

// The drop target registered for the window or, failing that, for its nearest
// ancestor, counted; `registered` receives the window it was registered for. Empty
// when there is none.
ComRef<IDropTarget> drop_target_for(HWND window, HWND* registered);

// MK_ bits of the calling thread's key state (buttons, Shift, Ctrl, Alt as MK_ALT).
DWORD drag_key_state();

// The effect that the keys ask for among those allowed, as a target without an
// opinion would take it: Ctrl copies, Ctrl with Shift or Alt alone links, else a move,
// falling back to whatever else is allowed.
DWORD default_effect(DWORD key_state, DWORD allowed);

// One drag as targets see it: which registered window the pointer is over and the
// effect that its target answered last. The calls follow Win32's order: DragEnter on
// entering a window, DragOver on every step inside it, DragLeave on leaving it (or
// when the drag ends without a drop there), Drop on a drop where the last effect was
// not DROPEFFECT_NONE. Effects are cut to those the source allows.
class TargetTracker {
public:
    TargetTracker(IDataObject* data, DWORD allowed) : m_data(data), m_allowed(allowed) {}
    TargetTracker(const TargetTracker&) = delete;
    TargetTracker& operator=(const TargetTracker&) = delete;
    // Leaves a target still entered (a drag ended by an exception).
    ~TargetTracker() { leave(); }

    // The pointer is at the screen point over `window` (NULL: over none).
    void move(HWND window, POINT point, DWORD key_state);
    // Leaves the current target, if any.
    void leave();
    // Drops on the current target when its last answer allowed it: true and the
    // target's final effect, or false (the target was left) when nothing was dropped.
    bool drop(POINT point, DWORD key_state, DWORD* effect);

    DWORD effect() const { return m_effect; }

private:
    IDataObject* m_data; // the caller's, alive for the whole drag
    DWORD m_allowed;
    HWND m_window = nullptr; // the registered window entered
    ComRef<IDropTarget> m_target;
    DWORD m_effect = DROPEFFECT_NONE;
};

}

#endif

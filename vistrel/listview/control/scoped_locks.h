// Scope guards of the list-view units: a canvas lock (common/canvas_lock.h) and the
// control's update lock, each released also when the work inside raises. Neither takes a
// null pointer.
#ifndef VISTREL_LISTVIEW_CONTROL_SCOPED_LOCKS_H
#define VISTREL_LISTVIEW_CONTROL_SCOPED_LOCKS_H

#include "framework/graphics.h"
#include "listview/common/canvas_lock.h"
#include "listview/control/canvas_control.h"

namespace vistrel::listview {

// Holds the control's updates for the scope; the last end brings its window up to date.
// The end runs the control's OnEndUpdate handler, which may raise: the destructor lets
// that through rather than terminate.
class UpdateLock {
public:
    explicit UpdateLock(TLqCommonCanvasControl* control) : m_control(control)
    {
        m_control->BeginUpdate();
    }
    ~UpdateLock() noexcept(false) { m_control->EndUpdate(true); }
    UpdateLock(const UpdateLock&) = delete;
    UpdateLock& operator=(const UpdateLock&) = delete;

private:
    TLqCommonCanvasControl* m_control;
};

}

#endif

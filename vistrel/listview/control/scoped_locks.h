// Scope guards of the list-view units: a canvas lock and the control's update lock, each
// released also when the work inside raises. Neither takes a null pointer.
#ifndef VISTREL_LISTVIEW_CONTROL_SCOPED_LOCKS_H
#define VISTREL_LISTVIEW_CONTROL_SCOPED_LOCKS_H

#include "framework/graphics.h"
#include "listview/control/canvas_control.h"

namespace vistrel::listview {

// Keeps the canvas locked for the scope: other threads that lock it wait meanwhile.
class CanvasLock {
public:
    explicit CanvasLock(fw::TCanvas* canvas) : m_canvas(canvas) { m_canvas->Lock(); }
    ~CanvasLock() { m_canvas->Unlock(); }
    CanvasLock(const CanvasLock&) = delete;
    CanvasLock& operator=(const CanvasLock&) = delete;

private:
    fw::TCanvas* m_canvas;
};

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

// Keeps a canvas locked for a scope, released also when the work inside raises: other
// threads that lock it wait meanwhile. Takes no null pointer.
#ifndef VISTREL_LISTVIEW_COMMON_CANVAS_LOCK_H
#define VISTREL_LISTVIEW_COMMON_CANVAS_LOCK_H

#include "framework/graphics.h"

namespace vistrel::listview {

class CanvasLock {
public:
    explicit CanvasLock(fw::TCanvas* canvas) : m_canvas(canvas) { m_canvas->Lock(); }
    ~CanvasLock() { m_canvas->Unlock(); }
    CanvasLock(const CanvasLock&) = delete;
    CanvasLock& operator=(const CanvasLock&) = delete;

private:
    fw::TCanvas* m_canvas;
};

}

#endif

// The control's managers and paint information as far as the control's construction,
// its items and its groups use them: their fields with their defaults and the members
// those call. Drawing, input, dragging, hints and sorting add to these classes; here
// they hold state only. The header (header.h), the background (background.h), the check
// and hot-track managers (check_hot_track.h) and the edit manager (in_place_editing.h)
// have units of their own, included here for the many users that reach them through the
// control's managers.
#ifndef VISTREL_LISTVIEW_MANAGERS_H
#define VISTREL_LISTVIEW_MANAGERS_H

#include "framework/controls.h"
#include "framework/graphics.h"
#include "listview/background.h"
#include "listview/check_hot_track.h"
#include "listview/columns.h"
#include "listview/header.h"
#include "listview/common/common_types.h"
#include "listview/hints.h"
#include "listview/in_place_editing.h"
#include "listview/incremental_search.h"
#include "listview/paint_info.h"
#include "listview/persistent.h"
#include "listview/rect_array.h"
#include "listview/scrollbars.h"
#include "listview/sorting.h"

#include <memory>

struct IDataObject;

namespace fw {
class TCustomImageList;
}

namespace vistrel::listview {

// ---- Managers ----------------------------------------------------------------------------

class TLqDropTargetManager : public TLqOwnedInterfacedPersistent {
public:
    using TLqOwnedInterfacedPersistent::TLqOwnedInterfacedPersistent;
};

// The drag rectangle as far as the control's mouse handling drives it: whether it may
// start and whether it runs. Tracking, painting and auto-scrolling come with its own work.
class TLqDragRectManager : public TLqOwnedPersistent {
public:
    using TLqOwnedPersistent::TLqOwnedPersistent;
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool AutoScroll() const { return m_auto_scroll; }
    void SetAutoScroll(bool value) { m_auto_scroll = value; }
    int AutoScrollAccelerator() const { return m_auto_scroll_accelerator; }
    void SetAutoScrollAccelerator(int value) { m_auto_scroll_accelerator = value; }
    int AutoScrollDelay() const { return m_auto_scroll_delay; }
    void SetAutoScrollDelay(int value) { m_auto_scroll_delay = value; }
    int AutoScrollMargin() const { return m_auto_scroll_margin; }
    void SetAutoScrollMargin(int value) { m_auto_scroll_margin = value; }
    int AutoScrollTime() const { return m_auto_scroll_time; }
    void SetAutoScrollTime(int value) { m_auto_scroll_time = value; }
    TLqCommonMouseButtons MouseButton() const { return m_mouse_button; }
    void SetMouseButton(TLqCommonMouseButtons value) { m_mouse_button = value; }
    bool Dragging() const { return m_dragging; }
    void SetDragging(bool value) { m_dragging = value; }
    // The rectangle of this drag step and of the step before (view coordinates).
    fw::TRect SelectionRect() const { return m_selection_rect; }
    fw::TRect PrevRect() const { return m_prev_rect; }
    void SetRects(const fw::TRect& prev_rect, const fw::TRect& selection_rect)
    {
        m_prev_rect = prev_rect;
        m_selection_rect = selection_rect;
    }
    // Draws the drag-selection rectangle; drawn by the drag-selection work, nothing here.
    void PaintSelectionRect(fw::TCanvas* /*canvas*/) {}

    // Enabled, and one of the pressed buttons is one of MouseButton.
    bool InitializeDrag(fw::TPoint window_point, TLqCommonKeyStates keys);
    void FinalizeDrag(TLqCommonKeyStates) {}
    void BeginDrag(fw::TPoint, TLqCommonKeyStates) {}
    void DragEnter(IDataObject*, fw::TCanvas*, fw::TPoint, TLqCommonKeyStates, TLqCommonDropEffect&)
    {
        m_dragging = true;
    }
    void Drag(fw::TCanvas*, fw::TPoint, TLqCommonKeyStates, TLqCommonDropEffect&) {}
    void DragEnd(fw::TCanvas*, fw::TPoint, TLqCommonKeyStates) { m_dragging = false; }
    void WMKeyDown(fw::TMessage&) {}

private:
    bool m_enabled = false;
    bool m_auto_scroll = true;
    int m_auto_scroll_accelerator = 2;
    int m_auto_scroll_delay = 500;
    int m_auto_scroll_margin = 15;
    int m_auto_scroll_time = 50;
    TLqCommonMouseButtons m_mouse_button{cmbLeft, cmbRight};
    bool m_dragging = false;
    fw::TRect m_selection_rect;
    fw::TRect m_prev_rect;
};

// What the OLE drag manager and the header's drag manager share here: whether they are
// enabled and registered as drop targets.
class TLqDragManagerState : public TLqOwnedPersistent {
public:
    using TLqOwnedPersistent::TLqOwnedPersistent;
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool Registered() const { return m_registered; }
    void SetRegistered(bool value) { m_registered = value; }
    bool Dragging() const { return m_dragging; }
    TLqCommonMouseButtons MouseButton() const { return m_mouse_button; }
    void SetMouseButton(TLqCommonMouseButtons value) { m_mouse_button = value; }

protected:
    bool m_dragging = false;

private:
    bool m_enabled = false;
    bool m_registered = false;
    TLqCommonMouseButtons m_mouse_button{cmbLeft};
};

// Where a drop would insert: the mark the control paints between two items while an
// OLE drag is over it.
class TLqInsertMark : public fw::TPersistent {
public:
    fw::TColor Color() const { return m_color; }
    void SetColor(fw::TColor value) { m_color = value; }
    // In view coordinates.
    const fw::TRect& DisplayRect() const { return m_display_rect; }
    void SetDisplayRect(const fw::TRect& rect) { m_display_rect = rect; }
    TLqInsertMarkerDir DropMarkerDir() const { return m_drop_marker_dir; }
    void SetDropMarkerDir(TLqInsertMarkerDir value) { m_drop_marker_dir = value; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value) { m_visible = value; }

private:
    fw::TColor m_color = fw::clBlack;
    fw::TRect m_display_rect;
    TLqInsertMarkerDir m_drop_marker_dir = dmdHorz;
    bool m_enabled = false;
    bool m_visible = false;
};

enum TLqDragType {
    edtOLE,
    edtVCL
};

// The item drag as far as the control's mouse handling drives it. The drag itself (data
// object, drag image, the platform's drag loop) comes with its own work; until then a
// begun drag ends at once, as a cancelled one.
class TLqOLEDragManager : public TLqDragManagerState {
public:
    using TLqDragManagerState::TLqDragManagerState;
    TLqInsertMark* InsertMark() { return &m_insert_mark; }
    TLqItem* DropTarget() const { return m_drop_target; }
    void SetDropTarget(TLqItem* item) { m_drop_target = item; }
    TLqItem* DragItem() const { return m_drag_item; }
    void SetDragItem(TLqItem* item) { m_drag_item = item; }
    TLqDragType DragType() const { return m_drag_type; }
    void SetDragType(TLqDragType value) { m_drag_type = value; }

    // Enabled, an item and a pressed button of MouseButton: the item becomes the drag
    // item, and the answer is whether the point hits its click-select area.
    bool InitializeDrag(TLqItem* hit_item, fw::TPoint window_point, TLqCommonKeyStates keys);
    void FinalizeDrag(TLqCommonKeyStates) { m_drag_item = nullptr; }
    void BeginDrag(fw::TPoint, TLqCommonKeyStates) {}
    void DragEnter(IDataObject*, fw::TCanvas*, fw::TPoint, TLqCommonKeyStates, TLqCommonDropEffect&)
    {
        m_dragging = true;
    }
    void Drag(fw::TCanvas*, fw::TPoint, TLqCommonKeyStates, TLqCommonDropEffect&) {}
    void DragEnd(fw::TCanvas*, fw::TPoint, TLqCommonKeyStates) { m_dragging = false; }
    void DragDrop(fw::TPoint, TLqCommonKeyStates, TLqCommonDropEffect&)
    {
        m_dragging = false;
        m_drag_item = nullptr;
    }

private:
    TLqItem* m_drop_target = nullptr;
    TLqItem* m_drag_item = nullptr;
    TLqDragType m_drag_type = edtOLE;
    TLqInsertMark m_insert_mark;
};

}

#endif

// The drags inside the control: one base fixes their order (initialise, begin, enter,
// drag steps, drop or end), keeps their state, scrolls the control while the mouse rests
// in a band along an edge, scrolls on arrow and page keys, and registers the control's
// window as a drop target. The drag rectangle that selects items derives from it, and so
// does the header's column drag, itself the base of the item drag (ole_drag.h).
//
// Points handed to the managers are window (client) points; the drag rectangle keeps its
// anchor, drag point and previous rectangle in view coordinates, the header's own steps
// work in header coordinates.
#ifndef VISTREL_LISTVIEW_INPUT_DRAG_MANAGERS_H
#define VISTREL_LISTVIEW_INPUT_DRAG_MANAGERS_H

#include "framework/classes.h"
#include "framework/controls.h"
#include "framework/graphics.h"
#include "framework/stdctrls.h"
#include "listview/common/common_types.h"
#include "listview/model/events.h"
#include "listview/model/persistent.h"
#include "platform/com.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vistrel::listview {

class TLqColumn;
class TLqHeader;
class TLqDataObjectManager;

enum TLqDragManagerState {
    edmsDragging,
    edmsAutoScrolling
};
using TLqDragManagerStates = fw::TSet<TLqDragManagerState>;

enum TLqDragType {
    edtOLE,
    edtVCL
};

// Draws the drag image: Handled when it did.
using TGetDragImageEvent =
    std::function<void(fw::TBitmap* Image, fw::TPoint DragStartPt, fw::TPoint& HotSpot,
                       fw::TColor& TransparentColor, bool& Handled)>;

class TCustomLqDragManagerBase : public TLqOwnedPersistent {
public:
    explicit TCustomLqDragManagerBase(TCustomLqListview* owner);
    ~TCustomLqDragManagerBase() override;

    // ---- Properties
    bool AutoScroll() const { return m_auto_scroll; }
    void SetAutoScroll(bool value) { m_auto_scroll = value; }
    int AutoScrollAccelerator() const { return m_auto_scroll_accelerator; }
    void SetAutoScrollAccelerator(int value) { m_auto_scroll_accelerator = value; }
    // Milliseconds the mouse rests in a band before scrolling starts.
    int AutoScrollDelay() const { return m_auto_scroll_delay; }
    void SetAutoScrollDelay(int value) { m_auto_scroll_delay = value; }
    bool AutoScrollDelayMet() const { return m_auto_scroll_delay_met; }
    bool AutoScrolling() const { return m_drag_state.Contains(edmsAutoScrolling); }
    // Width in pixels of the bands along the edges.
    int AutoScrollMargin() const { return m_auto_scroll_margin; }
    void SetAutoScrollMargin(int value) { m_auto_scroll_margin = value; }
    // Milliseconds between two scroll steps once the delay is met.
    int AutoScrollTime() const { return m_auto_scroll_time; }
    void SetAutoScrollTime(int value) { m_auto_scroll_time = value; }
    bool Dragging() const { return m_drag_state.Contains(edmsDragging); }
    TLqDragManagerStates DragState() const { return m_drag_state; }
    bool Enabled() const { return m_enabled; }
    // DoEnable, then the value is stored; nothing when unchanged.
    virtual void SetEnabled(bool value);
    TLqCommonMouseButtons MouseButton() const { return m_mouse_button; }
    void SetMouseButton(TLqCommonMouseButtons value) { m_mouse_button = value; }
    TLqCommonKeyStates LastKeyState() const { return m_last_key_state; }
    // The auto-scroll timer, made when asked for first; it lives to the end of the drag.
    fw::TTimer* Timer();
    bool HasTimer() const { return m_timer != nullptr; }
    // The data object of the running drag (held from enter to drop or end).
    IDataObject* DataObject() const { return m_data_object.get(); }
    bool Registered() const { return m_registered; }
    // With a window, registers the control's drop target for it (once for all the
    // control's managers) or revokes it (unless another manager still wants it), also
    // when the value is unchanged; without one only the value changes.
    void SetRegistered(bool value);

    // ---- The order of a drag
    virtual void BeginDrag(fw::TPoint WindowPoint, TLqCommonKeyStates KeyState);
    void DragEnter(IDataObject* ADataObject, fw::TCanvas* Canvas, fw::TPoint WindowPoint,
                   TLqCommonKeyStates KeyState, TLqCommonDropEffect& Effects);
    void Drag(fw::TCanvas* Canvas, fw::TPoint WindowPoint, TLqCommonKeyStates KeyState,
              TLqCommonDropEffect& Effects);
    virtual void DragEnd(fw::TCanvas* Canvas, fw::TPoint WindowPoint, TLqCommonKeyStates KeyState);
    virtual void DragDrop(fw::TPoint WindowPoint, TLqCommonKeyStates KeyState,
                          TLqCommonDropEffect& Effects);
    virtual void HandleTimer(fw::TObject* Sender);
    // Page and arrow keys, Home and End scroll the view while a drag runs.
    virtual void WMKeyDown(fw::TMessage& Msg);

    // ---- Steps, in the order of their slots
    // One auto-scroll step at the cursor, once the delay is met.
    virtual void DoAutoScroll();
    virtual void DoAfterAutoScroll() {}
    virtual void DoBeforeAutoScroll() {}
    // Scrolls the view and lets the drag follow the scrolled content.
    virtual void AutoScrollWindow(int DeltaX, int DeltaY);
    virtual void DoDrag(fw::TCanvas*, fw::TPoint, TLqCommonKeyStates, TLqCommonDropEffect&) {}
    virtual void DoBeginDrag(fw::TPoint, TLqCommonKeyStates) {}
    virtual void DoDragDrop(fw::TPoint, TLqCommonKeyStates, TLqCommonDropEffect&) {}
    virtual void DoDragEnd(fw::TCanvas*, fw::TPoint, TLqCommonKeyStates) {}
    virtual void DoDragEnter(IDataObject*, fw::TCanvas*, fw::TPoint, TLqCommonKeyStates,
                             TLqCommonDropEffect&)
    {
    }
    virtual void DoGetDragImage(fw::TBitmap*, fw::TPoint, fw::TPoint&, fw::TColor&, bool&) {}
    virtual void DoOLEDragEnd(IDataObject*, TLqOLEDragResult, TLqCommonDropEffects,
                              TLqCommonKeyStates)
    {
    }
    virtual void DoOLEDragStart(IDataObject*, TLqCommonDropEffects&, bool&) {}
    // Whether the point lies in the band that scrolls that way.
    virtual bool ScrollDown(fw::TPoint) { return false; }
    virtual bool ScrollLeft(fw::TPoint) { return false; }
    virtual bool ScrollRight(fw::TPoint) { return false; }
    virtual bool ScrollUp(fw::TPoint) { return false; }
    virtual void DoEnable(bool) {}
    // How deep the point lies in the band (or beyond the window).
    virtual int ScrollDeltaDown(fw::TPoint WindowPoint);
    virtual int ScrollDeltaLeft(fw::TPoint WindowPoint);
    virtual int ScrollDeltaRight(fw::TPoint WindowPoint);
    virtual int ScrollDeltaUp(fw::TPoint WindowPoint);
    virtual void UpdateAfterAutoScroll() {}
    virtual void StartFrameworkDrag() {}

protected:
    int client_width() const;
    int client_height() const;
    // The header's height in the view, 0 when the view shows none.
    int header_height() const;
    // The drag is over: the timer goes, the state and keys are cleared.
    void finish_drag();

private:
    void free_timer();

    bool m_auto_scroll = true;
    int m_auto_scroll_delay = 500;
    bool m_auto_scroll_delay_met = false;
    int m_auto_scroll_time = 50;
    fw::TInterfacePtr<IDataObject> m_data_object;
    TLqCommonMouseButtons m_mouse_button{cmbLeft};
    bool m_registered = false;
    std::unique_ptr<fw::TTimer> m_timer;
    // A timer freed while its own tick runs waits here for the next drag or the end.
    std::unique_ptr<fw::TTimer> m_retired_timer;
    bool m_in_timer = false;
    TLqDragManagerStates m_drag_state;
    TLqCommonKeyStates m_last_key_state;
    bool m_enabled = false;
    int m_auto_scroll_accelerator = 2;
    int m_auto_scroll_margin = 15;
};

// The rubber band that selects the items it covers.
class TLqDragRectManager : public TCustomLqDragManagerBase {
public:
    explicit TLqDragRectManager(TCustomLqListview* owner);

    // In view coordinates.
    fw::TPoint AnchorPoint() const { return m_anchor_point; }
    void SetAnchorPoint(fw::TPoint value) { m_anchor_point = value; }
    fw::TPoint DragPoint() const { return m_drag_point; }
    void SetDragPoint(fw::TPoint value) { m_drag_point = value; }
    fw::TRect PrevRect() const { return m_prev_rect; }
    void SetPrevRect(const fw::TRect& value) { m_prev_rect = value; }
    // Anchor and drag point normalised; an empty width or height is widened to 1.
    fw::TRect SelectionRect() const;
    // Anchor and drag point in window coordinates, normalised.
    fw::TRect SelRectInWindowCoords() const;

    // Enabled, and a pressed button of the keys is one of MouseButton: the point
    // becomes anchor and drag point.
    bool InitializeDrag(fw::TPoint WindowPoint, TLqCommonKeyStates KeyState);
    void FinalizeDrag(TLqCommonKeyStates) {}
    // Blended with a frame, or an inverting focus frame (window coordinates).
    void PaintSelectionRect(fw::TCanvas* Canvas);

    void DoBeginDrag(fw::TPoint WindowPoint, TLqCommonKeyStates KeyState) override;
    void DoDragEnter(IDataObject* ADataObject, fw::TCanvas* Canvas, fw::TPoint WindowPoint,
                     TLqCommonKeyStates KeyState, TLqCommonDropEffect& Effects) override;
    void DoDrag(fw::TCanvas* Canvas, fw::TPoint WindowPoint, TLqCommonKeyStates KeyState,
                TLqCommonDropEffect& Effects) override;
    void DoDragEnd(fw::TCanvas* Canvas, fw::TPoint WindowPoint,
                   TLqCommonKeyStates KeyState) override;
    void DoBeforeAutoScroll() override;
    void UpdateAfterAutoScroll() override;
    bool ScrollDown(fw::TPoint WindowPoint) override;
    bool ScrollLeft(fw::TPoint WindowPoint) override;
    bool ScrollRight(fw::TPoint WindowPoint) override;
    bool ScrollUp(fw::TPoint WindowPoint) override;

private:
    // A view rectangle in window coordinates, clipped to the client rectangle.
    fw::TRect window_rect_clipped(const fw::TRect& view_rect) const;

    fw::TPoint m_anchor_point{};
    fw::TPoint m_drag_point{};
    fw::TPoint m_old_offsets{};
    fw::TRect m_prev_rect{};
};

// What a column drag carries: the dragging program, thread and control and the dragged
// column. The references mean something only inside the program that wrote them.
struct TLqHeaderDragBlock {
    uintptr_t Thread;
    uintptr_t Control;
    uintptr_t Column;
    uintptr_t Process;
    uint64_t Token;
};

// The column drag of the header, and the drag start that the item drag shares.
class TLqHeaderDragManager : public TCustomLqDragManagerBase {
public:
    TLqHeaderDragManager(TCustomLqListview* owner, TLqHeader* header);

    // Also registers or revokes the control as a drop target: a drag that is enabled
    // takes drops.
    void SetEnabled(bool value) override;
    bool AllowDrop() const { return m_allow_drop; }
    // The column being dragged (set by the header when a drag starts).
    TLqColumn* Column() const { return m_column; }
    void SetColumn(TLqColumn* value) { m_column = value; }
    TLqColumn* TargetColumn() const { return m_target_column; }
    TGetDragImageEvent DefaultImageEvent() const { return m_default_image_event; }
    void SetDefaultImageEvent(TGetDragImageEvent value) { m_default_image_event = value; }
    // The control's own drag cursor (crDrag when there is no control).
    fw::TCursor DragCursor() const;
    void SetDragCursor(fw::TCursor value);
    int DragImageWidth() const { return m_drag_image_width; }
    void SetDragImageWidth(int value) { m_drag_image_width = value; }
    int DragImageHeight() const { return m_drag_image_height; }
    void SetDragImageHeight(int value) { m_drag_image_height = value; }
    // With the framework's kind of drag, dmAutomatic starts the control's own drag.
    fw::TDragMode DragMode() const { return m_drag_mode; }
    void SetDragMode(fw::TDragMode value) { m_drag_mode = value; }
    TLqDragType DragType() const { return m_drag_type; }
    virtual void SetDragType(TLqDragType value) { m_drag_type = value; }
    bool EnableDragImage() const { return m_enable_drag_image; }
    void SetEnableDragImage(bool value) { m_enable_drag_image = value; }
    TLqHeader* Header() const { return m_header; }
    // A column about to go: no reference to it stays.
    void ForgetColumn(TLqColumn* column);

    // Runs the whole drag (the platform's modal loop) when the manager is enabled.
    void DoBeginDrag(fw::TPoint WindowPoint, TLqCommonKeyStates KeyState) override;
    void DoOLEDragStart(IDataObject* ADataObject, TLqCommonDropEffects& AvailableEffects,
                        bool& AllowDrag) override;
    void DoOLEDragEnd(IDataObject* ADataObject, TLqOLEDragResult DragResult,
                      TLqCommonDropEffects ResultEffect, TLqCommonKeyStates KeyStates) override;
    void DoDragEnter(IDataObject* ADataObject, fw::TCanvas* Canvas, fw::TPoint WindowPoint,
                     TLqCommonKeyStates KeyState, TLqCommonDropEffect& Effect) override;
    void DoDrag(fw::TCanvas* Canvas, fw::TPoint WindowPoint, TLqCommonKeyStates KeyState,
                TLqCommonDropEffect& Effect) override;
    void DoDragDrop(fw::TPoint WindowPoint, TLqCommonKeyStates KeyState,
                    TLqCommonDropEffect& Effect) override;
    void DoDragEnd(fw::TCanvas* Canvas, fw::TPoint WindowPoint,
                   TLqCommonKeyStates KeyState) override;
    bool ScrollDown(fw::TPoint WindowPoint) override;
    bool ScrollLeft(fw::TPoint WindowPoint) override;
    bool ScrollRight(fw::TPoint WindowPoint) override;
    bool ScrollUp(fw::TPoint WindowPoint) override;

    // The column button as the header paints it.
    virtual void DefaultDragImage(fw::TBitmap* Image, fw::TPoint DragStartPt, fw::TPoint& HotSpot,
                                  fw::TColor& TransparentColor, bool& Handled);
    virtual void DragImageSize(int& Width, int& Height);

    // The block of this program's column drag of the column, and the column that a block
    // names when this header owns it (nullptr for a block of another size, program,
    // thread or control, or of a column this header does not hold).
    static TLqHeaderDragBlock MakeBlock(TCustomLqListview* control, TLqColumn* column);
    TLqColumn* OwnColumnOf(const void* bytes, size_t size) const;

private:
    void set_target(TLqColumn* column);

    bool m_allow_drop = false;
    TLqColumn* m_column = nullptr;
    // The column that the data object over the control names (this header's own).
    TLqColumn* m_drop_column = nullptr;
    TGetDragImageEvent m_default_image_event;
    int m_drag_image_width = 200;
    int m_drag_image_height = 300;
    fw::TDragMode m_drag_mode = fw::dmManual;
    TLqDragType m_drag_type = edtOLE;
    bool m_enable_drag_image = true;
    TLqHeader* m_header;
    TLqColumn* m_target_column = nullptr;
};

// The clipboard format "LqListview.Header", registered by the control's unit start-up
// (LqRegisterHeaderClipboardFormat; 0 before).
UINT LqHeaderClipboardFormat();
void LqRegisterHeaderClipboardFormat();
// The clipboard-format record of the header drag format.
FORMATETC LqHeaderFormatEtc();

}

#endif

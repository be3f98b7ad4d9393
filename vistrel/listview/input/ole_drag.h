// Drag and drop of items: the control as a drop target (its window registered, the
// platform's calls routed through the control's events to the drag manager that takes
// the drag, the item under the mouse highlighted, an insert mark between items, and a
// drop on the mark moving the selected items there) and as a drag source (a data object
// the application fills, a drag image from the control's own painting, feedback and
// continue questions answered through events).
#ifndef VISTREL_LISTVIEW_INPUT_OLE_DRAG_H
#define VISTREL_LISTVIEW_INPUT_OLE_DRAG_H

#include "listview/common/data_object.h"
#include "listview/input/drag_managers.h"
#include "listview/layout/rect_array.h"

#include <memory>

namespace vistrel::listview {

class TLqCollectionItem;
class TLqItem;

enum TLqInsertKind {
    eipNone,
    eipBefore,
    eipAfter,
    eipHeader
};

// Where a drop would insert. The control paints the visible mark (view coordinates).
class TLqInsertMark : public fw::TPersistent {
public:
    // A drop on the mark moves the selected items there (drags of this control only).
    bool AutoMove() const { return m_auto_move; }
    void SetAutoMove(bool value) { m_auto_move = value; }
    bool CenterMark() const { return m_center_mark; }
    void SetCenterMark(bool value) { m_center_mark = value; }
    fw::TColor Color() const { return m_color; }
    void SetColor(fw::TColor value) { m_color = value; }
    const fw::TRect& DisplayRect() const { return m_display_rect; }
    void SetDisplayRect(const fw::TRect& rect) { m_display_rect = rect; }
    TLqInsertMarkerDir DropMarkerDir() const { return m_drop_marker_dir; }
    void SetDropMarkerDir(TLqInsertMarkerDir value) { m_drop_marker_dir = value; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value) { m_enabled = value; }
    TLqInsertKind Position() const { return m_position; }
    void SetPosition(TLqInsertKind value) { m_position = value; }
    bool ReSelectAfterMove() const { return m_re_select_after_move; }
    void SetReSelectAfterMove(bool value) { m_re_select_after_move = value; }
    TLqCollectionItem* Target() const { return m_target; }
    void SetTarget(TLqCollectionItem* value) { m_target = value; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool value) { m_visible = value; }
    int Width() const { return m_width; }
    void SetWidth(int value) { m_width = value; }

private:
    bool m_auto_move = true;
    fw::TColor m_color = fw::clBlack;
    fw::TRect m_display_rect;
    TLqInsertMarkerDir m_drop_marker_dir = dmdHorz;
    bool m_enabled = false;
    TLqInsertKind m_position = eipNone;
    bool m_re_select_after_move = true;
    TLqCollectionItem* m_target = nullptr;
    bool m_visible = false;
    int m_width = 2;
    bool m_center_mark = true;
};

// The data object that the control makes for its drags: while it is linked to the
// control, the control's events answer its requests.
class TLqDataObjectManager : public TLqCommonDataObject {
public:
    TCustomLqListview* Listview() const { return m_listview; }
    void SetListview(TCustomLqListview* value) { m_listview = value; }

protected:
    void DoGetCustomFormats(DWORD dwDirection, TFormatEtcArray& Formats) override;
    void DoGetData(const FORMATETC& FormatEtcIn, STGMEDIUM& Medium, bool& Handled) override;
    void DoQueryGetData(const FORMATETC& FormatEtcIn, bool& FormatAvailable,
                        bool& Handled) override;

private:
    TCustomLqListview* m_listview = nullptr;
};

// The control's drop target: the platform's calls (screen points) become the control's
// events and the steps of the drag manager that takes the drag, chosen at enter.
class TLqDropTargetManager : public TLqOwnedInterfacedPersistent, public IDropTarget {
public:
    using TLqOwnedInterfacedPersistent::TLqOwnedInterfacedPersistent;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT DragEnter(IDataObject* DataObj, DWORD grfKeyState, POINTL pt,
                      DWORD* pdwEffect) override;
    HRESULT DragOver(DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;
    HRESULT DragLeave() override;
    HRESULT Drop(IDataObject* DataObj, DWORD grfKeyState, POINTL pt, DWORD* pdwEffect) override;

    TCustomLqDragManagerBase* DragManager() const { return m_drag_manager; }

private:
    fw::TPoint client_point(POINTL pt) const;
    IDropTargetHelper* helper();

    TCustomLqDragManagerBase* m_drag_manager = nullptr;
    fw::TInterfacePtr<IDropTargetHelper> m_drop_target_helper;
    bool m_helper_tried = false;
};

// The drop source of one drag: the control's events answer the platform's questions.
class TLqDropSourceManager : public TLqOwnedInterfacedPersistent, public IDropSource {
public:
    using TLqOwnedInterfacedPersistent::TLqOwnedInterfacedPersistent;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    HRESULT QueryContinueDrag(BOOL fEscapePressed, DWORD grfKeyState) override;
    HRESULT GiveFeedback(DWORD dwEffect) override;
};

// The control's item drag (its DragManager).
class TLqOLEDragManager : public TLqHeaderDragManager {
public:
    explicit TLqOLEDragManager(TCustomLqListview* owner);
    ~TLqOLEDragManager() override;

    // The framework's drag is not an OLE drag: the drop target goes first.
    void SetDragType(TLqDragType value) override;
    bool HilightDropTarget() const { return m_hilight_drop_target; }
    void SetHilightDropTarget(bool value) { m_hilight_drop_target = value; }
    TLqInsertMark* InsertMark() const { return m_insert_mark.get(); }
    // The highlighted item or the group under the mouse.
    TLqCollectionItem* DropTarget() const { return m_drop_target; }
    void SetDropTarget(TLqCollectionItem* value) { m_drop_target = value; }
    // The item under the button when a drag may start.
    TLqItem* DragItem() const { return m_drag_item; }
    void SetDragItem(TLqItem* item) { m_drag_item = item; }
    // An OLE drag is over the control.
    bool DragTarget() const { return m_drag_target; }
    // An item or group about to go: no reference to it stays.
    void ForgetObject(TLqCollectionItem* object);

    // Enabled, an item and a pressed button of MouseButton: the item becomes the drag
    // item, and the answer is whether the point hits its click-select area.
    bool InitializeDrag(TLqItem* HitItem, fw::TPoint WindowPoint, TLqCommonKeyStates KeyState);
    void FinalizeDrag(TLqCommonKeyStates) { m_drag_item = nullptr; }

    void DragDrop(fw::TPoint WindowPoint, TLqCommonKeyStates KeyState,
                  TLqCommonDropEffect& Effects) override;
    void DoDragEnter(IDataObject* ADataObject, fw::TCanvas* Canvas, fw::TPoint WindowPoint,
                     TLqCommonKeyStates KeyState, TLqCommonDropEffect& Effect) override;
    void DoDrag(fw::TCanvas* Canvas, fw::TPoint WindowPoint, TLqCommonKeyStates KeyState,
                TLqCommonDropEffect& Effect) override;
    void DoDragDrop(fw::TPoint WindowPoint, TLqCommonKeyStates KeyState,
                    TLqCommonDropEffect& Effect) override;
    void DoDragEnd(fw::TCanvas* Canvas, fw::TPoint WindowPoint,
                   TLqCommonKeyStates KeyState) override;
    void DoGetDragImage(fw::TBitmap* Image, fw::TPoint DragStartPt, fw::TPoint& HotSpot,
                        fw::TColor& TransparentColor, bool& Handled) override;
    void DoOLEDragStart(IDataObject* ADataObject, TLqCommonDropEffects& AvailableEffects,
                        bool& AllowDrag) override;
    void DoOLEDragEnd(IDataObject* ADataObject, TLqOLEDragResult DragResult,
                      TLqCommonDropEffects ResultEffect, TLqCommonKeyStates KeyStates) override;
    bool ScrollDown(fw::TPoint WindowPoint) override;
    bool ScrollUp(fw::TPoint WindowPoint) override;
    // The focused item becomes the drag item; with dmAutomatic the control's framework
    // drag starts.
    void StartFrameworkDrag() override;
    // The selected items as the control paints them, around the drag start.
    void DefaultDragImage(fw::TBitmap* Image, fw::TPoint DragStartPt, fw::TPoint& HotSpot,
                          fw::TColor& TransparentColor, bool& Handled) override;
    void DragImageSize(int& Width, int& Height) override;

private:
    void clear_highlight();
    void hide_insert_mark();
    // Whether the running drag's data object is one this control made.
    bool drag_from_this_control() const;
    void move_selected_items();

    fw::TPoint m_drag_anchor_pt{};
    TLqItem* m_drag_item = nullptr;
    bool m_drag_target = false;
    TLqCollectionItem* m_drop_target = nullptr;
    bool m_hilight_drop_target = true;
    std::unique_ptr<TLqInsertMark> m_insert_mark;
};

}

#endif

// What the input managers (selection, incremental search, in-place editing, the drags)
// ask of the control they serve, beyond what painting asks (ILqPaintHost, which it
// extends): the other managers they hand work to, the control's states, the view's
// geometry and the events they raise. The control implements it, so that the input layer
// needs none of the control's headers; what the model asks (the groups, holding updates)
// stays in ILqModelHost. Light on purpose, since the control's own header includes it.
#ifndef VISTREL_LISTVIEW_INPUT_INPUT_HOST_H
#define VISTREL_LISTVIEW_INPUT_INPUT_HOST_H

#include "framework/types.h"
#include "listview/model/layer_link.h"
#include "listview/common/common_types.h"
#include "listview/model/events.h"
#include "listview/model/lq_types.h"
#include "listview/painting/paint_host.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

#include <vector>

namespace fw {
class TBitmap;
class TCanvas;
class TCustomControl;
class TPopupMenu;
}

namespace vistrel::listview {

class ILqCellEditor;
class TLqColumns;
class TLqDragRectManager;
class TLqEditManager;
class TLqHeader;
class TLqHeaderDragManager;
class TLqInsertMark;
class TLqOLEDragManager;

class ILqInputHost : public ILqPaintHost {
public:
    // ---- The control as a window (HostControl: handle, client area, parent of the
    // editors, messages).
    // Invalidates without erasing (nullptr: the whole client area) and, when asked,
    // paints at once; nothing without a window.
    virtual void RepaintClient(const fw::TRect* window_rect, bool immediate_update) = 0;
    // Whether the control paints with the platform's visual themes.
    virtual bool HostDrawsWithThemes() const = 0;
    // The control's states (States: button presses, drags, the drop target's
    // registration) changed by input.
    virtual void IncludeState(TLqControlState state) = 0;
    virtual void ExcludeState(TLqControlState state) = 0;
    // A drag that ends or fails leaves no drag state behind.
    virtual void ClearDragStates() = 0;

    // ---- The control's other parts that input hands work to.
    virtual TLqSelectionManager* Selection() const = 0;
    virtual TLqDragRectManager* DragRect() const = 0;
    virtual TLqOLEDragManager* DragManager() const = 0;
    virtual TLqEditManager* EditManager() const = 0;
    // The header's drag of columns, beside the item drag of DragManager.
    virtual TLqHeaderDragManager* HeaderDragManager() const = 0;
    // The control's drop target (IDropTarget) that the drags register for the window.
    virtual fw::IUnknown* DropTargetObject() const = 0;

    // ---- The view.
    // A window point in view coordinates, the header accounted for.
    virtual fw::TPoint ViewPoint(fw::TPoint window_point) const = 0;
    virtual TLqGroup* GroupHitTest(fw::TPoint viewport_point,
                                   TLqGroupHitTestInfoSet& hit_info) const = 0;
    // Whether the header scrolls sideways with the view.
    virtual bool ScrollHeaderHorz() const = 0;
    // The selected items as the control paints them, for a drag image.
    virtual void PaintSelectedItemsTo(fw::TCanvas* canvas, const fw::TRect& client_rect) = 0;

    // ---- Drags between windows.
    virtual bool AllowDragImage() = 0;
    // The platform's drag loop; the effect of the drop in effect.
    virtual HRESULT ExecuteDragDrop(IDataObject* data_object, IDropSource* drop_source,
                                    TLqCommonDropEffects allowed, DWORD& effect) = 0;

    // ---- Events, raised through the control's dispatchers.
    virtual void DoIncrementalSearch(TLqCollectionItem* item, const QString& search_buffer,
                                     int& compare_result) = 0;
    virtual void DoItemSelectionsChanged() = 0;
    virtual void DoItemCreateEditor(TLqItem* item, ILqCellEditor*& editor) = 0;
    virtual void DoItemEditAccepted(TLqItem* item) = 0;
    virtual void DoItemEdited(TLqItem* item, QVariant& new_value, bool& accept) = 0;
    virtual void DoItemEditEnd(TLqItem* item) = 0;
    virtual void DoItemGetEditCaption(TLqItem* item, TLqColumn* column, QString& caption) = 0;
    virtual void DoItemGetEditMenu(ILqCellEditor* editor, fw::TPopupMenu*& menu) = 0;
    virtual void DoGetDragImage(fw::TBitmap* image, fw::TPoint& drag_start_pt, bool& handled) = 0;
    virtual void DoInsertMarkPosition(TLqInsertMark* mark, int& drop_range) = 0;
    virtual void DoOLEDragEnd(IDataObject* data_object, TLqOLEDragResult result,
                              TLqCommonDropEffects result_effect, TLqCommonKeyStates keys) = 0;
    virtual void DoOLEDragStart(IDataObject* data_object, TLqCommonDropEffects& available,
                                bool& allow_drag) = 0;
    virtual void DoOLEDragEnter(IDataObject* data_object, TLqCommonKeyStates keys,
                                const fw::TPoint& window_pt, TLqCommonDropEffects available,
                                TLqCommonDropEffect& desired) = 0;
    virtual void DoOLEDragOver(TLqCommonKeyStates keys, const fw::TPoint& window_pt,
                               TLqCommonDropEffects available, TLqCommonDropEffect& desired) = 0;
    virtual void DoOLEDragLeave() = 0;
    virtual void DoOLEDragDrop(IDataObject* data_object, TLqCommonKeyStates keys,
                               const fw::TPoint& window_pt, TLqCommonDropEffects available,
                               TLqCommonDropEffect& desired, bool& handled) = 0;
    virtual void DoOLEGetDataObject(IDataObject*& data_object) = 0;
    virtual void DoOLEQueryContineDrag(bool escape_key_pressed, TLqCommonKeyStates keys,
                                       TLqOLEQueryDragResult& query_result) = 0;
    virtual void DoOLEGiveFeedback(TLqCommonDropEffects effect, bool& use_default_cursors) = 0;
    virtual void DoOLEGetCustomFormats(int direction, std::vector<FORMATETC>& formats) = 0;
    virtual void DoOLEGetData(const FORMATETC& format_in, STGMEDIUM& medium, bool& handled) = 0;
    virtual void DoOLEQueryData(const FORMATETC& format_in, bool& format_available,
                                bool& handled) = 0;
};

// What a drag of columns asks of the header whose columns it moves. The header
// implements it.
class ILqDragHeader {
public:
    virtual ~ILqDragHeader() = default;
    virtual int Height() const = 0;
    virtual fw::TColor Color() const = 0;
    virtual TLqColumns* Columns() const = 0;
    // The header's press and hover end with the drag.
    virtual void ResetMouseState() = 0;
    // The header band's cells that meet rect (view coordinates of the header).
    virtual void PaintTo(fw::TCanvas* canvas, const fw::TRect& rect) = 0;
};

// The input host of a control, the control itself (nullptr for none), through the
// conversion the control hands over (layer_link.h).
inline ILqInputHost* LqInputHost(TCustomLqListview* listview)
{
    return TLqConversion<ILqInputHost, TCustomLqListview>::Of(listview);
}
// The header as the column drag knows it (nullptr for none), through the
// conversion the control hands over.
inline ILqDragHeader* LqDragHeader(TLqHeader* header)
{
    return TLqConversion<ILqDragHeader, TLqHeader>::Of(header);
}

}

#endif

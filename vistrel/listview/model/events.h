// The list-view control's events: one std::function per event, with Sender first
// (the control) and var parameters by reference. The control raises each through its
// dispatcher (Do and the event name without On); a handler is called only when
// assigned.
#ifndef VISTREL_LISTVIEW_MODEL_EVENTS_H
#define VISTREL_LISTVIEW_MODEL_EVENTS_H

#include "framework/classes.h"
#include "listview/common/common_types.h"
#include "listview/model/lq_types.h"
#include "platform/com.h"

#include <QtCore/QString>

#include <QtCore/QVariant>

#include <functional>
#include <vector>

namespace fw {
// Only pointers to these framework classes appear below, so forward declarations are enough here.
class TBitmap;
class TCanvas;
class TCustomImageList;
class TPopupMenu;
class TStream;
}
namespace vistrel::listview {

// These appear only through pointers and references in event signatures, so their headers need not
// be included.
class TLqHintInfo;
class TLqInsertMark;
class ILqCellEditor;
struct TLqHitInfoColumn;
struct TLqViewItemClassInfo;
struct TLqViewGroupClassInfo;
struct TLqViewColumnClassInfo;
struct TLqGridGroupClassInfo;
using TLqViewItemClass = const TLqViewItemClassInfo*;
using TLqViewGroupClass = const TLqViewGroupClassInfo*;
using TLqViewColumnClass = const TLqViewColumnClassInfo*;
using TLqGridGroupClass = const TLqGridGroupClassInfo*;
// OnThreadCallBack receives this by non-const reference, so a handler can change the message it is
// given.
struct TWMThreadRequest;

// OnOLEDragEnd reports one of these as the drag's outcome, alongside the resulting effects and key
// state.
enum TLqOLEDragResult {
    cdrDrop,
    cdrCancel,
    cdrError
};
// These are the three answers an OnOLEQueryContineDrag handler can write into its by-reference
// result.
enum TLqOLEQueryDragResult {
    eqdrContinue,
    eqdrDrop,
    eqdrQuit
};
// OnScrollEnd (field FOnScrollEnd) is told which of the two directions stopped scrolling.
enum TLqScrollDirection {
    esdHorizontal,
    esdVertical
};

// The control is declared here so that LV can be a plain pointer; every alias below except the
// incremental search and header mouse-move events takes LV first.
class TCustomLqListview;
using LV = TCustomLqListview*;
using TShift = fw::TShiftState;

// Per-object families.
template <typename O>
using TLqChangingEvent = std::function<void(LV, O*, bool& allow)>;
// This fires after the fact with just the object; the Changed, Initialize and Freeing fields and
// OnItemEditEnd use it.
template <typename O>
using TLqObjectEvent = std::function<void(LV, O*)>;
// version arrives by value, so unlike the model's own LoadFromStream a handler cannot change it.
template <typename O>
using TLqStreamEvent = std::function<void(LV, O*, fw::TStream* S, int version)>;
// detail is both input and output: TLqGroupVirtual presets it to 0, so a line the handler leaves
// alone reads as 0.
template <typename O>
using TLqGetDetailEvent = std::function<void(LV, O*, int line, int& detail)>;
// count is preset by the caller as well; a virtual group passes 0, so with no handler it has no
// details.
template <typename O>
using TLqGetDetailCountEvent = std::function<void(LV, O*, int& count)>;
// The value arrives by value, and only the caller decides whether to repaint afterwards; a virtual
// group repaints after every detail write.
template <typename O>
using TLqSetDetailEvent = std::function<void(LV, O*, int line, int detail)>;
// Items use TItemPaintTextEvent instead, which adds a position argument.
template <typename O>
using TLqPaintTextEvent = std::function<void(LV, O*, fw::TCanvas*)>;

using TColumnGetCaptionEvent = std::function<void(LV, TLqColumn*, int line, QString& caption)>;
using TColumnSetCaptionEvent = std::function<void(LV, TLqColumn*, const QString& caption)>;
using TColumnGetImageIndexEvent =
    std::function<void(LV, TLqColumn*, TLqImageKind kind, int& image_index)>;
using TColumnSetImageIndexEvent =
    std::function<void(LV, TLqColumn*, TLqImageKind kind, int image_index)>;
using TColumnGetImageListEvent = std::function<void(LV, TLqColumn*, fw::TCustomImageList*& list)>;
using TColumnImageDrawEvent =
    std::function<void(LV, TLqColumn*, fw::TCanvas*, const TLqRectArrayObject&, TLqAlphaBlender*)>;
using TColumnImageDrawIsCustomEvent = std::function<void(LV, TLqColumn*, bool& is_custom)>;
using TColumnImageGetSizeEvent = std::function<void(LV, TLqColumn*, int& width, int& height)>;
using TColumnSizeChangingEvent =
    std::function<void(LV, TLqColumn*, int width, int new_width, bool& allow)>;
using TColumnCustomViewEvent = std::function<void(LV, TLqColumn*, TLqViewColumnClass& view)>;
using TColumnClickEvent =
    std::function<void(LV, TLqCommonMouseButton button, TShift shift, TLqColumn*)>;
using TColumnDblClickEvent =
    std::function<void(LV, TLqCommonMouseButton button, const fw::TPoint& pos, TLqColumn*)>;
using TColumnDropDownButtonClickEvent =
    std::function<void(LV, TLqColumn*, TLqCommonMouseButton button, TShift shift,
                       const fw::TPoint& window_pt, bool& do_default)>;
using TColumnContextMenuEvent = std::function<void(
    LV, const TLqHitInfoColumn& hit_info, const fw::TPoint& window_point, fw::TPopupMenu*& menu)>;

using TGroupGetCaptionEvent = std::function<void(LV, TLqGroup*, QString& caption)>;
using TGroupSetCaptionEvent = std::function<void(LV, TLqGroup*, const QString& caption)>;
using TGroupGetImageIndexEvent =
    std::function<void(LV, TLqGroup*, TLqImageKind kind, int& image_index)>;
using TGroupSetImageIndexEvent =
    std::function<void(LV, TLqGroup*, TLqImageKind kind, int image_index)>;
using TGroupGetImageListEvent = std::function<void(LV, TLqGroup*, fw::TCustomImageList*& list)>;
using TGroupImageDrawEvent =
    std::function<void(LV, TLqGroup*, fw::TCanvas*, const TLqRectArrayObject&, TLqAlphaBlender*)>;
using TGroupImageDrawIsCustomEvent = std::function<void(LV, TLqGroup*, bool& is_custom)>;
using TGroupImageGetSizeEvent = std::function<void(LV, TLqGroup*, int& width, int& height)>;
using TGroupCustomViewEvent =
    std::function<void(LV, TLqGroup*, TLqListStyle style, TLqViewGroupClass& view)>;
using TGroupClickEvent =
    std::function<void(LV, TLqGroup*, TLqCommonKeyStates keys, TLqGroupHitTestInfoSet hit)>;
using TGroupDblClickEvent = std::function<void(
    LV, TLqCommonMouseButton button, const fw::TPoint& pos, const TLqHitInfoGroup& hit_info)>;
using TGroupHotTrackEvent =
    std::function<void(LV, TLqGroup*, TLqHotTrackState state, const fw::TPoint& pos)>;
using TGroupCompareEvent = std::function<int(LV, TLqGroup* item1, TLqGroup* item2)>;
using TGroupContextMenuEvent =
    std::function<void(LV, const TLqHitInfoGroup& hit_info, const fw::TPoint& window_point,
                       fw::TPopupMenu*& menu, bool& handled)>;

using TItemGetCaptionEvent = std::function<void(LV, TLqItem*, int column, QString& caption)>;
using TItemSetCaptionEvent = std::function<void(LV, TLqItem*, int column, const QString& caption)>;
using TItemGetImageIndexEvent =
    std::function<void(LV, TLqItem*, int column, TLqImageKind kind, int& image_index)>;
using TItemSetImageIndexEvent =
    std::function<void(LV, TLqItem*, int column, TLqImageKind kind, int image_index)>;
using TItemGetImageListEvent =
    std::function<void(LV, TLqItem*, int column, fw::TCustomImageList*& list)>;
using TItemImageDrawEvent = std::function<void(LV, TLqItem*, TLqColumn*, fw::TCanvas*,
                                               const TLqRectArrayObject&, TLqAlphaBlender*)>;
using TItemImageDrawIsCustomEvent = std::function<void(LV, TLqItem*, TLqColumn*, bool& is_custom)>;
using TItemImageGetSizeEvent =
    std::function<void(LV, TLqItem*, TLqColumn*, int& width, int& height)>;
using TItemGetGroupKeyEvent = std::function<void(LV, TLqItem*, int column, uint32_t& key)>;
using TItemSetGroupKeyEvent = std::function<void(LV, TLqItem*, int column, uint32_t key)>;
using TItemCustomViewEvent =
    std::function<void(LV, TLqItem*, TLqListStyle style, TLqViewItemClass& view)>;
using TItemHotTrackEvent =
    std::function<void(LV, TLqItem*, TLqHotTrackState state, const fw::TPoint& pos)>;
using TItemPaintTextEvent = std::function<void(LV, TLqItem*, int position, fw::TCanvas*)>;
using TItemThumbnailDrawEvent = std::function<void(
    LV, TLqItem*, fw::TCanvas*, const fw::TRect& rect, TLqAlphaBlender*, bool& do_default)>;
using TItemClickEvent =
    std::function<void(LV, TLqItem*, TLqCommonKeyStates keys, TLqItemHitTestInfoSet hit_info)>;
using TItemDblClickEvent = std::function<void(
    LV, TLqCommonMouseButton button, const fw::TPoint& pos, const TLqHitInfoItem& hit_info)>;
using TItemMouseButtonEvent =
    std::function<void(LV, TLqItem*, TLqCommonMouseButton button, bool& do_default)>;
using TItemCompareEvent =
    std::function<int(LV, TLqColumn*, TLqGroup*, TLqItem* item1, TLqItem* item2, bool& do_default)>;
using TItemContextMenuEvent =
    std::function<void(LV, const TLqHitInfoItem& hit_info, const fw::TPoint& window_point,
                       fw::TPopupMenu*& menu, bool& handled)>;
// An editor handed back carries one reference, which the edit manager takes over (a new
// editor holds just that one); nullptr leaves the choice to the view.
using TItemCreateEditorEvent = std::function<void(LV, TLqItem*, ILqCellEditor*& editor)>;
using TItemEditBeginEvent = std::function<void(LV, TLqItem*, int& column, bool& allow)>;
using TItemEditedEvent = std::function<void(LV, TLqItem*, QVariant& new_value, bool& accept)>;
using TItemGetEditCaptionEvent = std::function<void(LV, TLqItem*, TLqColumn*, QString& caption)>;
using TItemGetEditMenuEvent = std::function<void(LV, ILqCellEditor* editor, fw::TPopupMenu*& menu)>;

using TLqAutoGroupGetKeyEvent =
    std::function<void(LV, TLqItem*, int column_index, TLqGroups*, uint32_t& key)>;
using TLqAutoSortGroupCreateEvent = std::function<void(LV, TLqItem*, int column_index, TLqGroups*,
                                                       TLqGroup*& group, bool& do_default_action)>;
using TLqClipboardEvent = std::function<void(LV, bool& handled)>;
using TLqClipboardCutEvent = std::function<void(LV, bool& mark_as_cut, bool& handled)>;
using TLqContextMenuEvent = std::function<void(LV, const fw::TPoint& mouse_pt, bool& handled)>;
using TLqCustomGridEvent =
    std::function<void(LV, TLqGroup*, TLqListStyle style, TLqGridGroupClass& grid)>;
using TLqDblClickEvent =
    std::function<void(LV, TLqCommonMouseButton button, const fw::TPoint& pos, TShift shift)>;
using TLqDragInsertDropEvent = std::function<void(
    LV, TLqInsertMark* mark, IDataObject* data_object, TLqCommonKeyStates keys,
    const fw::TPoint& window_pt, TLqCommonDropEffects available, TLqCommonDropEffect& desired)>;
using TLqGetDragImageEvent =
    std::function<void(LV, fw::TBitmap* image, fw::TPoint& drag_start_pt, bool& handled)>;
using TLqHeaderDblClickEvent =
    std::function<void(LV, TLqCommonMouseButton button, const fw::TPoint& pos, TShift shift)>;
using TLqHeaderMouseEvent = std::function<void(LV, TLqCommonMouseButton button, TShift shift, int x,
                                               int y, TLqColumn* column)>;
using TLqHintCustomDrawEvent =
    std::function<void(LV, TLqCollectionItem* target, TLqHintInfo* info)>;
using TLqHintCustomInfoEvent =
    std::function<void(LV, TLqCollectionItem* target, TLqHintInfo* info)>;
using TLqHintPauseTimeEvent = std::function<void(LV, bool hint_window_shown, int& pause_delay)>;
using TLqHintPopupEvent =
    std::function<void(LV, TLqCollectionItem* target, TLqHintType type, const fw::TPoint& mouse_pos,
                       QString& text, int& hide_timeout, int& reshow_timeout, bool& allow)>;
using TLqIncrementalSearchEvent = std::function<void(
    TLqCollectionItem* item, const QString& search_buffer, bool& handled, int& compare_result)>;
using TLqInsertMarkPositionEvent = std::function<void(LV, TLqInsertMark* mark, int& drop_range)>;
using TLqKeyActionEvent = std::function<void(LV, WORD& char_code, TShift& shift, bool& do_default)>;
using TLqMouseGestureEvent =
    std::function<void(LV, const QString& gesture, bool& do_default_mouse_action)>;
using TLqOLEDragDropEvent = std::function<void(
    LV, IDataObject* data_object, TLqCommonKeyStates keys, const fw::TPoint& window_pt,
    TLqCommonDropEffects available, TLqCommonDropEffect& desired, bool& handled)>;
using TLqOLEDragEndEvent =
    std::function<void(LV, IDataObject* data_object, TLqOLEDragResult result,
                       TLqCommonDropEffects result_effect, TLqCommonKeyStates keys)>;
using TLqOLEDragEnterEvent = std::function<void(
    LV, IDataObject* data_object, TLqCommonKeyStates keys, const fw::TPoint& window_pt,
    TLqCommonDropEffects available, TLqCommonDropEffect& desired)>;
using TLqOLEDragOverEvent =
    std::function<void(LV, TLqCommonKeyStates keys, const fw::TPoint& window_pt,
                       TLqCommonDropEffects available, TLqCommonDropEffect& desired)>;
using TLqOLEDragStartEvent = std::function<void(LV, IDataObject* data_object,
                                                TLqCommonDropEffects& available, bool& allow_drag)>;
using TLqOLEGetCustomFormatsEvent =
    std::function<void(LV, int direction, std::vector<FORMATETC>& formats)>;
using TLqOLEGetDataEvent =
    std::function<void(LV, const FORMATETC& format_in, STGMEDIUM& medium, bool& handled)>;
using TLqOLEGetDataObjectEvent = std::function<void(LV, IDataObject*& data_object)>;
using TLqOLEGiveFeedbackEvent =
    std::function<void(LV, TLqCommonDropEffects effect, bool& use_default_cursors)>;
using TLqOLEQueryContineDragEvent = std::function<void(
    LV, bool escape_key_pressed, TLqCommonKeyStates keys, TLqOLEQueryDragResult& query_result)>;
using TLqOLEQueryDataEvent =
    std::function<void(LV, const FORMATETC& format_in, bool& format_available, bool& handled)>;
using TLqPaintBkGndEvent = std::function<void(LV, fw::TCanvas*, const fw::TRect& window_rect,
                                              TLqAlphaBlender*, bool& do_default)>;
using TLqPaintHeaderBkGndEvent =
    std::function<void(LV, fw::TCanvas*, const fw::TRect& rect, bool& handled)>;
using TLqScrollEvent = std::function<void(LV, int delta_x, int delta_y)>;
using TLqScrollEndEvent = std::function<void(LV, TLqScrollDirection direction)>;
using TLqThreadCallBackEvent = std::function<void(LV, TWMThreadRequest& message)>;
using TLqAfterPaintEvent = std::function<void(LV, fw::TCanvas*, const fw::TRect& clip_rect)>;
using TLqListviewEvent = std::function<void(LV)>;
using TLqHeaderMouseMoveEvent =
    std::function<void(fw::TObject* sender, TShift shift, int x, int y)>;

// The event fields of the control, in the order of their published names.
struct TLqListviewEvents {
    // clip_rect is the area that was repainted, handed over together with the canvas.
    TLqAfterPaintEvent OnAfterPaint;
    // The group key is a uint32_t written by reference. The create event can hand back a group and
    // clear do_default_action.
    TLqAutoGroupGetKeyEvent OnAutoGroupGetKey;
    TLqAutoSortGroupCreateEvent OnAutoSortGroupCreate;
    // Copy and paste set handled; cut also reports through mark_as_cut.
    TLqClipboardEvent OnClipboardCopy;
    TLqClipboardCutEvent OnClipboardCut;
    TLqClipboardEvent OnClipboardPaste;
    // Column check pair. Each Changing event gets allow by reference and may clear it to veto; its
    // Changed partner hears only of the change that happened.
    TLqObjectEvent<TLqColumn> OnColumnCheckChanged;
    TLqChangingEvent<TLqColumn> OnColumnCheckChanging;
    // Click reports the shift state; double-click reports the position instead.
    TColumnClickEvent OnColumnClick;
    TColumnContextMenuEvent OnColumnContextMenu;
    TColumnCustomViewEvent OnColumnCustomView;
    TColumnDblClickEvent OnColumnDblClick;
    // A handler can clear do_default to suppress the control's own drop-down handling.
    TColumnDropDownButtonClickEvent OnColumnDropDownButtonClick;
    TLqObjectEvent<TLqColumn> OnColumnEnableChanged;
    TLqChangingEvent<TLqColumn> OnColumnEnableChanging;
    // Column focus pair, declared as FOnColumnFocusChanged and FOnColumnFocusChanging.
    TLqObjectEvent<TLqColumn> FOnColumnFocusChanged;
    TLqChangingEvent<TLqColumn> FOnColumnFocusChanging;
    TLqObjectEvent<TLqColumn> OnColumnFreeing;
    // The column caption getter takes a line, while the setter has none and replaces the whole
    // caption.
    TColumnGetCaptionEvent OnColumnGetCaption;
    TLqGetDetailEvent<TLqColumn> OnColumnGetDetail;
    TLqGetDetailCountEvent<TLqColumn> OnColumnGetDetailCount;
    // Column image events: the index is per TLqImageKind, the list comes back by reference, and
    // the size pair is written by reference.
    TColumnGetImageIndexEvent OnColumnGetImageIndex;
    TColumnGetImageListEvent OnColumnGetImageList;
    TColumnImageDrawEvent OnColumnImageDraw;
    TColumnImageDrawIsCustomEvent OnColumnImageDrawIsCustom;
    TColumnImageGetSizeEvent OnColumnImageGetSize;
    TLqObjectEvent<TLqColumn> OnColumnInitialize;
    // The column stream pair uses TLqStreamEvent, so both sides see the same version number.
    TLqStreamEvent<TLqColumn> OnColumnLoadFromStream;
    TLqPaintTextEvent<TLqColumn> OnColumnPaintText;
    TLqStreamEvent<TLqColumn> OnColumnSaveToStream;
    TLqObjectEvent<TLqColumn> OnColumnSelectionChanged;
    TLqChangingEvent<TLqColumn> OnColumnSelectionChanging;
    TColumnSetCaptionEvent OnColumnSetCaption;
    TLqSetDetailEvent<TLqColumn> OnColumnSetDetail;
    TColumnSetImageIndexEvent OnColumnSetImageIndex;
    // Size changing gets both the current and the proposed width, and may veto through allow.
    TLqObjectEvent<TLqColumn> OnColumnSizeChanged;
    TColumnSizeChangingEvent OnColumnSizeChanging;
    // The three StructureChange fields are plain framework notify events, not LV-typed ones.
    fw::TNotifyEvent OnColumnStructureChange;
    TLqObjectEvent<TLqColumn> OnColumnVisibilityChanged;
    TLqChangingEvent<TLqColumn> OnColumnVisibilityChanging;
    // FOnContextMenu gets the mouse point and reports through handled.
    TLqContextMenuEvent FOnContextMenu;
    // The grid class is chosen per group and list style and written back through the reference.
    TLqCustomGridEvent OnCustomGrid;
    TLqDblClickEvent OnDblClick;
    // FOnDragInsertDrop is given the insert mark and data object, and writes the desired effect
    // back by reference.
    TLqDragInsertDropEvent FOnDragInsertDrop;
    // The handler may draw into the supplied bitmap, move the drag start point, and set handled.
    TLqGetDragImageEvent OnGetDragImage;
    TGroupClickEvent OnGroupClick;
    // Group expand and collapse pairs, with the same veto rule as the other Changing events.
    TLqObjectEvent<TLqGroup> OnGroupCollapse;
    TLqChangingEvent<TLqGroup> OnGroupCollapsing;
    // The result is an int; the shown code gives no meaning to its sign.
    TGroupCompareEvent OnGroupCompare;
    TGroupContextMenuEvent OnGroupContextMenu;
    TGroupCustomViewEvent OnGroupCustomView;
    // Group double-click carries full hit info rather than the group pointer.
    TGroupDblClickEvent OnGroupDblClick;
    TLqObjectEvent<TLqGroup> OnGroupExpand;
    TLqChangingEvent<TLqGroup> OnGroupExpanding;
    // TLqGroup::Freeing passes the group to the host's DoGroupFreeing.
    TLqObjectEvent<TLqGroup> OnGroupFreeing;
    // A group has one caption, so unlike the item events there is no column index.
    TGroupGetCaptionEvent OnGroupGetCaption;
    TLqGetDetailEvent<TLqGroup> OnGroupGetDetail;
    TLqGetDetailCountEvent<TLqGroup> OnGroupGetDetailCount;
    TGroupGetImageIndexEvent OnGroupGetImageIndex;
    TGroupGetImageListEvent OnGroupGetImageList;
    // A group reports ehsEnable with the mouse position on entry, and ehsDisable with a zero point
    // on exit.
    TGroupHotTrackEvent OnGroupHotTrack;
    TGroupImageDrawEvent OnGroupImageDraw;
    // TLqGroup resets is_custom to false before asking, so an idle handler leaves the image drawn
    // normally.
    TGroupImageDrawIsCustomEvent OnGroupImageDrawIsCustom;
    TGroupImageGetSizeEvent OnGroupImageGetSize;
    // The group stream pair follows the group's items in the record that TLqGroup writes.
    TLqObjectEvent<TLqGroup> OnGroupInitialize;
    TLqStreamEvent<TLqGroup> OnGroupLoadFromStream;
    TLqPaintTextEvent<TLqGroup> OnGroupPaintText;
    TLqStreamEvent<TLqGroup> OnGroupSaveToStream;
    // A group reaches the host through the same call for gaining and losing selection, so a
    // handler reads the group's state to tell which happened.
    TLqObjectEvent<TLqGroup> FOnGroupSelectionChanged;
    TLqChangingEvent<TLqGroup> FOnGroupSelectionChanging;
    TGroupSetCaptionEvent OnGroupSetCaption;
    TLqSetDetailEvent<TLqGroup> OnGroupSetDetail;
    TGroupSetImageIndexEvent OnGroupSetImageIndex;
    fw::TNotifyEvent OnGroupStructureChange;
    // A group reports visibility to the host before showing its items, and after hiding them.
    TLqObjectEvent<TLqGroup> OnGroupVisibilityChanged;
    TLqChangingEvent<TLqGroup> OnGroupVisibilityChanging;
    TLqHeaderDblClickEvent OnHeaderDblClick;
    TLqHeaderMouseEvent OnHeaderMouseDown;
    // Unlike the other header events, this one takes a plain framework sender and no column.
    TLqHeaderMouseMoveEvent OnHeaderMouseMove;
    TLqHeaderMouseEvent OnHeaderMouseUp;
    // The custom draw and info events share one signature: the target object and the hint info to
    // fill in or draw.
    TLqHintCustomDrawEvent OnHintCustomDraw;
    TLqHintCustomInfoEvent OnHintCustomInfo;
    TLqHintPauseTimeEvent OnHintPauseTime;
    // OnHintPopup may rewrite the text and both timeouts, or veto the hint through allow.
    TLqHintPopupEvent OnHintPopup;
    // OnIncrementalSearch has no control parameter; the handler gets the item and the typed
    // buffer, and reports through handled and compare_result.
    TLqIncrementalSearchEvent OnIncrementalSearch;
    // drop_range is written back by reference for the given insert mark.
    TLqInsertMarkPositionEvent OnInsertMarkPosition;
    // Item check pair; the enable, focus, selection and visibility pairs below follow the same
    // veto rule.
    TLqObjectEvent<TLqItem> OnItemCheckChange;
    TLqChangingEvent<TLqItem> OnItemCheckChanging;
    TItemClickEvent OnItemClick;
    // Returns an int and may clear do_default; it gets the sort column and the group as well as
    // both items.
    TItemCompareEvent OnItemCompare;
    TItemContextMenuEvent OnItemContextMenu;
    TItemCreateEditorEvent OnItemCreateEditor;
    TItemCustomViewEvent OnItemCustomView;
    TItemDblClickEvent OnItemDblClick;
    TLqObjectEvent<TLqItem> FOnItemEditAccepted;
    // The handler may change which column is edited, or veto the edit through allow.
    TItemEditBeginEvent OnItemEditBegin;
    TLqObjectEvent<TLqItem> OnItemEditEnd;
    // new_value is passed by reference so it can be changed before it is accepted; accept may
    // refuse the edit.
    TItemEditedEvent OnItemEdited;
    TLqObjectEvent<TLqItem> OnItemEnableChange;
    TLqChangingEvent<TLqItem> OnItemEnableChanging;
    TLqObjectEvent<TLqItem> OnItemFocusChanged;
    TLqChangingEvent<TLqItem> OnItemFocusChanging;
    TLqObjectEvent<TLqItem> OnItemFreeing;
    // Item captions and images are per column, unlike those of groups.
    TItemGetCaptionEvent OnItemGetCaption;
    TItemGetEditCaptionEvent OnItemGetEditCaption;
    TItemGetEditMenuEvent OnItemGetEditMenu;
    // The per-column group key pair uses the same uint32_t type as OnAutoGroupGetKey.
    TItemGetGroupKeyEvent OnItemGetGroupKey;
    TItemGetImageIndexEvent OnItemGetImageIndex;
    TItemGetImageListEvent OnItemGetImageList;
    // FOnItemGetStateImageList shares its type with OnItemGetImageList.
    TItemGetImageListEvent FOnItemGetStateImageList;
    // Tile details reuse the generic detail getters with TLqItem.
    TLqGetDetailEvent<TLqItem> OnItemGetTileDetail;
    TLqGetDetailCountEvent<TLqItem> OnItemGetTileDetailCount;
    TItemHotTrackEvent OnItemHotTrack;
    TItemImageDrawEvent OnItemImageDraw;
    TItemImageDrawIsCustomEvent OnItemImageDrawIsCustom;
    TItemImageGetSizeEvent OnItemImageGetSize;
    TLqObjectEvent<TLqItem> OnItemInitialize;
    TLqStreamEvent<TLqItem> OnItemLoadFromStream;
    // Mouse down and up let a handler clear do_default.
    TItemMouseButtonEvent OnItemMouseDown;
    TItemMouseButtonEvent OnItemMouseUp;
    TItemPaintTextEvent OnItemPaintText;
    TLqStreamEvent<TLqItem> OnItemSaveToStream;
    TLqObjectEvent<TLqItem> OnItemSelectionChanged;
    TLqChangingEvent<TLqItem> OnItemSelectionChanging;
    // This one carries only the control and no item.
    TLqListviewEvent OnItemSelectionsChanged;
    TItemSetCaptionEvent OnItemSetCaption;
    TItemSetGroupKeyEvent OnItemSetGroupKey;
    TItemSetImageIndexEvent OnItemSetImageIndex;
    TLqSetDetailEvent<TLqItem> OnItemSetTileDetail;
    fw::TNotifyEvent OnItemStructureChange;
    // Thumbnail drawing gets a rect and a blender, and may clear do_default.
    TItemThumbnailDrawEvent OnItemThumbnailDraw;
    TLqObjectEvent<TLqItem> OnItemVisibilityChanged;
    TLqChangingEvent<TLqItem> OnItemVisibilityChanging;
    // The handler can rewrite both the key code and the shift state, and clear do_default.
    TLqKeyActionEvent OnKeyAction;
    TLqMouseGestureEvent OnMouseGesture;
    // Enter, over and drop write the chosen effect into desired, picked from the available
    // effects.
    TLqOLEDragDropEvent OnOLEDragDrop;
    TLqOLEDragEndEvent OnOLEDragEnd;
    TLqOLEDragEnterEvent OnOLEDragEnter;
    TLqListviewEvent OnOLEDragLeave;
    TLqOLEDragOverEvent OnOLEDragOver;
    TLqOLEDragStartEvent OnOLEDragStart;
    // The handler appends its formats to the supplied vector.
    TLqOLEGetCustomFormatsEvent OnOLEGetCustomFormats;
    // OnOLEGetData fills the medium for the requested format; OnOLEQueryData only says whether the
    // format is available. Both report through handled.
    TLqOLEGetDataEvent OnOLEGetData;
    TLqOLEGetDataObjectEvent OnOLEGetDataObject;
    TLqOLEGiveFeedbackEvent OnOLEGiveFeedback;
    TLqOLEQueryContineDragEvent OnOLEQueryContineDrag;
    TLqOLEQueryDataEvent OnOLEQueryData;
    // The body background event may clear do_default; the header background event uses handled
    // instead.
    TLqPaintBkGndEvent OnPaintBkGnd;
    TLqPaintHeaderBkGndEvent OnPaintHeaderBkGnd;
    // OnScroll gets the distance moved along each axis; FOnScrollEnd gets the direction that
    // stopped.
    TLqScrollEvent OnScroll;
    TLqScrollEndEvent FOnScrollEnd;
    // The sort pair carries only the control.
    TLqListviewEvent OnSortBegin;
    TLqListviewEvent OnSortEnd;
    TLqThreadCallBackEvent OnThreadCallBack;
    TLqListviewEvent OnViewChange;
};

}

#endif

// The control's dispatchers: each raises its event when a handler is assigned. The
// selection, check, visibility, size, focus, enable and collapse notifications stay
// silent while the control is being destroyed.
#include "listview/control/listview.h"
#include "listview/input/hints.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/ole_drag.h"
#include "listview/layout/rect_array.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/sorting.h"
#include "listview/painting/check_hot_track.h"
#include "platform/drag_and_accessibility.h"

#include <cstring>

using namespace fw;

namespace vistrel::listview {

namespace {

// Calls event only when it tests true, forwarding each argument as it was passed. Named arguments
// deduce Args as lvalue references, so out-parameters such as bool& allow or int& image_index
// reach the handler as references, and the handler's writes land in the caller's variables. With
// no handler assigned nothing is written, so every out-parameter keeps the value the caller passed
// in unless the dispatcher resets it first.
template <typename Event, typename... Args>
void raise(const Event& event, Args&&... arguments)
{
    // An unassigned event fails this contextual bool test, and the call is skipped entirely.
    if (event)
        event(std::forward<Args>(arguments)...);
}

}

// Sends a Win32 accessibility event for the control's client area. Child id 0 makes the event
// refer to the control object itself rather than to one of its children.
void TCustomLqListview::notify_win_event(DWORD event)
{
    // Without a window handle there is nothing to report against, so the notification is dropped
    // rather than passed a handle.
    if (HandleAllocated())
        NotifyWinEvent(event, Handle(), OBJID_CLIENT, 0);
}

void TCustomLqListview::DoAfterPaint(TCanvas* canvas, const TRect& clip_rect)
{
    raise(OnAfterPaint, this, canvas, clip_rect);
}

// The handler computes key in place. When no handler is assigned, key keeps whatever value the
// caller stored in it.
void TCustomLqListview::DoAutoGroupGetKey(TLqItem* item, int column_index, TLqGroups* groups,
                                          uint32_t& key)
{
    raise(OnAutoGroupGetKey, this, item, column_index, groups, key);
}

// Lets the handler choose or create the group an item is sorted into, then makes sure a group
// comes back whenever a group collection was given.
void TCustomLqListview::DoAutoSortGroupCreate(TLqItem* item, int column_index, TLqGroups* groups,
                                              TLqGroup*& group, bool& do_default_action)
{
    raise(OnAutoSortGroupCreate, this, item, column_index, groups, group, do_default_action);
    // This fallback runs when the handler left group null, or when no handler is assigned, and
    // groups exists; a new group is then appended with Add(nullptr). Example: the caller passes
    // group = nullptr and no handler is assigned, so groups gains one group and group points to
    // it. If the caller passes an existing group, nothing is added. The test reads only group and
    // groups, never do_default_action.
    if (group == nullptr && groups != nullptr)
        group = groups->Add(nullptr);
}

// handled is passed through untouched, so without a handler the caller sees its own initial value.
void TCustomLqListview::DoClipboardCopy(bool& handled)
{
    raise(OnClipboardCopy, this, handled);
}

// mark_as_cut and handled both come back through the handler. Neither is reset here.
void TCustomLqListview::DoClipboardCut(bool& mark_as_cut, bool& handled)
{
    raise(OnClipboardCut, this, mark_as_cut, handled);
}

void TCustomLqListview::DoClipboardPaste(bool& handled)
{
    raise(OnClipboardPaste, this, handled);
}

void TCustomLqListview::DoColumnCheckChanged(TLqColumn* column)
{
    if (!Destroying())
        raise(OnColumnCheckChanged, this, column);
}

// While Destroying() is true the handler is skipped, and allow keeps whatever the caller set.
void TCustomLqListview::DoColumnCheckChanging(TLqColumn* column, bool& allow)
{
    if (!Destroying())
        raise(OnColumnCheckChanging, this, column, allow);
}

void TCustomLqListview::DoColumnClick(TLqCommonMouseButton button, TShiftState shift,
                                      TLqColumn* column)
{
    raise(OnColumnClick, this, button, shift, column);
}

// menu is not cleared here, so with no handler it keeps the caller's pointer. DoItemContextMenu
// clears it first.
void TCustomLqListview::DoColumnContextMenu(const TLqHitInfoColumn& hit_info,
                                            const TPoint& window_point, TPopupMenu*& menu)
{
    raise(OnColumnContextMenu, this, hit_info, window_point, menu);
}

// view is passed by reference, so the handler can substitute the view class used for this column.
void TCustomLqListview::DoColumnCustomView(TLqColumn* column, TLqViewColumnClass& view)
{
    raise(OnColumnCustomView, this, column, view);
}

void TCustomLqListview::DoColumnDblClick(TLqCommonMouseButton button, const TPoint& pos,
                                         TLqColumn* column)
{
    raise(OnColumnDblClick, this, button, pos, column);
}

// do_default is returned through the handler. The caller's initial value stands when no handler is
// assigned.
void TCustomLqListview::DoColumnDropDownButtonClick(TLqColumn* column, TLqCommonMouseButton button,
                                                    TShiftState shift, const TPoint& window_pt,
                                                    bool& do_default)
{
    raise(OnColumnDropDownButtonClick, this, column, button, shift, window_pt, do_default);
}

void TCustomLqListview::DoColumnEnableChanged(TLqColumn* column)
{
    if (!Destroying())
        raise(OnColumnEnableChanged, this, column);
}

void TCustomLqListview::DoColumnEnableChanging(TLqColumn* column, bool& allow)
{
    // A veto from the handler arrives through allow. During destruction allow is never touched.
    if (!Destroying())
        raise(OnColumnEnableChanging, this, column, allow);
}

void TCustomLqListview::DoColumnFocusChanged(TLqColumn* column)
{
    if (!Destroying())
        raise(FOnColumnFocusChanged, this, column);
}

void TCustomLqListview::DoColumnFocusChanging(TLqColumn* column, bool& allow)
{
    if (!Destroying())
        raise(FOnColumnFocusChanging, this, column, allow);
}

void TCustomLqListview::DoColumnFreeing(TLqColumn* column)
{
    raise(OnColumnFreeing, this, column);
}

// line selects which caption line is requested. The handler writes the text into caption.
void TCustomLqListview::DoColumnGetCaption(TLqColumn* column, int line, QString& caption)
{
    raise(OnColumnGetCaption, this, column, line, caption);
}

// The handler writes image_index for the requested kind. With no handler it stays at the caller's
// value.
void TCustomLqListview::DoColumnGetImageIndex(TLqColumn* column, TLqImageKind kind,
                                              int& image_index)
{
    raise(OnColumnGetImageIndex, this, column, kind, image_index);
}

// The handler may replace list with the image list to use for this column.
void TCustomLqListview::DoColumnGetImageList(TLqColumn* column, TCustomImageList*& list)
{
    raise(OnColumnGetImageList, this, column, list);
}

// detail is an out-parameter for the given line, filled in by the handler.
void TCustomLqListview::DoColumnGetDetail(TLqColumn* column, int line, int& detail)
{
    raise(OnColumnGetDetail, this, column, line, detail);
}

// count is an out-parameter. With no handler assigned it keeps the caller's value.
void TCustomLqListview::DoColumnGetDetailCount(TLqColumn* column, int& count)
{
    raise(OnColumnGetDetailCount, this, column, count);
}

// The handler receives the canvas, the rectangle set and the blender for custom drawing of the
// column image.
void TCustomLqListview::DoColumnImageDraw(TLqColumn* column, TCanvas* canvas,
                                          const TLqRectArrayObject& rects, TLqAlphaBlender* blender)
{
    raise(OnColumnImageDraw, this, column, canvas, rects, blender);
}

// width and height are out-parameters the handler may overwrite.
void TCustomLqListview::DoColumnImageGetSize(TLqColumn* column, int& width, int& height)
{
    raise(OnColumnImageGetSize, this, column, width, height);
}

// is_custom stays at the caller's value unless a handler sets it.
void TCustomLqListview::DoColumnImageDrawIsCustom(TLqColumn* column, bool& is_custom)
{
    raise(OnColumnImageDrawIsCustom, this, column, is_custom);
}

void TCustomLqListview::DoColumnInitialize(TLqColumn* column)
{
    raise(OnColumnInitialize, this, column);
}

// The stream and version number are passed to the handler unchanged.
void TCustomLqListview::DoColumnLoadFromStream(TLqColumn* column, TStream* S, int version)
{
    raise(OnColumnLoadFromStream, this, column, S, version);
}

void TCustomLqListview::DoColumnPaintText(TLqColumn* column, TCanvas* canvas)
{
    raise(OnColumnPaintText, this, column, canvas);
}

// Mirrors DoColumnLoadFromStream: the handler gets the same stream and version.
void TCustomLqListview::DoColumnSaveToStream(TLqColumn* column, TStream* S, int version)
{
    raise(OnColumnSaveToStream, this, column, S, version);
}

void TCustomLqListview::DoColumnSelectionChanged(TLqColumn* column)
{
    if (!Destroying())
        raise(OnColumnSelectionChanged, this, column);
}

void TCustomLqListview::DoColumnSelectionChanging(TLqColumn* column, bool& allow)
{
    if (!Destroying())
        raise(OnColumnSelectionChanging, this, column, allow);
}

void TCustomLqListview::DoColumnSetCaption(TLqColumn* column, const QString& caption)
{
    raise(OnColumnSetCaption, this, column, caption);
}

void TCustomLqListview::DoColumnSetImageIndex(TLqColumn* column, TLqImageKind kind, int image_index)
{
    raise(OnColumnSetImageIndex, this, column, kind, image_index);
}

void TCustomLqListview::DoColumnSetDetail(TLqColumn* column, int line, int detail)
{
    raise(OnColumnSetDetail, this, column, line, detail);
}

void TCustomLqListview::DoColumnSetDetailCount(TLqColumn*, int)
{
}

void TCustomLqListview::DoColumnThumbnailDraw(TLqColumn*, TCanvas*, const TRect&, TLqAlphaBlender*,
                                              bool&)
{
}

void TCustomLqListview::DoColumnSizeChanged(TLqColumn* column)
{
    if (!Destroying())
        raise(OnColumnSizeChanged, this, column);
}

// Both the current width and the proposed new_width reach the handler, so it can decide through
// allow. During destruction allow is left untouched.
void TCustomLqListview::DoColumnSizeChanging(TLqColumn* column, int width, int new_width,
                                             bool& allow)
{
    if (!Destroying())
        raise(OnColumnSizeChanging, this, column, width, new_width, allow);
}

// This notification has no Destroying() check, so it is raised during destruction too.
void TCustomLqListview::DoColumnVisibilityChanged(TLqColumn* column)
{
    raise(OnColumnVisibilityChanged, this, column);
}

// Also unguarded, so a handler can still veto through allow while the control is being destroyed.
void TCustomLqListview::DoColumnVisibilityChanging(TLqColumn* column, bool& allow)
{
    raise(OnColumnVisibilityChanging, this, column, allow);
}

// handled is passed through without a reset.
void TCustomLqListview::DoContextMenu(const TPoint& mouse_pt, bool& handled)
{
    raise(FOnContextMenu, this, mouse_pt, handled);
}

// grid is passed by reference, so the handler may replace the grid class chosen for this group and
// style.
void TCustomLqListview::DoCustomGrid(TLqGroup* group, TLqListStyle style, TLqGridGroupClass& grid)
{
    raise(OnCustomGrid, this, group, style, grid);
}

void TCustomLqListview::DoDblClick(TLqCommonMouseButton button, const TPoint& pos,
                                   TShiftState shift)
{
    raise(OnDblClick, this, button, pos, shift);
}

// available arrives by value. Only desired is written back by the handler.
void TCustomLqListview::DoDragInsertDrop(TLqInsertMark* mark, IDataObject* data_object,
                                         TLqCommonKeyStates keys, const TPoint& window_pt,
                                         TLqCommonDropEffects available,
                                         TLqCommonDropEffect& desired)
{
    raise(FOnDragInsertDrop, this, mark, data_object, keys, window_pt, available, desired);
}

// do_default_mouse_action comes back through the handler. The gesture string is read-only.
void TCustomLqListview::DoMouseGesture(const QString& gesture, bool& do_default_mouse_action)
{
    raise(OnMouseGesture, this, gesture, do_default_mouse_action);
}

// The handler may draw into image, move drag_start_pt and set handled. None of these is reset
// here.
void TCustomLqListview::DoGetDragImage(TBitmap* image, TPoint& drag_start_pt, bool& handled)
{
    raise(OnGetDragImage, this, image, drag_start_pt, handled);
}

void TCustomLqListview::DoGroupClick(TLqGroup* group, TLqCommonKeyStates keys,
                                     TLqGroupHitTestInfoSet hit)
{
    raise(OnGroupClick, this, group, keys, hit);
}

void TCustomLqListview::DoGroupCollapse(TLqGroup* group)
{
    if (!Destroying())
        raise(OnGroupCollapse, this, group);
}

// allow keeps the caller's value whenever Destroying() is true.
void TCustomLqListview::DoGroupCollapsing(TLqGroup* group, bool& allow)
{
    if (!Destroying())
        raise(OnGroupCollapsing, this, group, allow);
}

// Uses the handler's result as it stands when a handler is assigned, and the default comparison
// otherwise. column is used only by the default comparison; the handler never receives it.
int TCustomLqListview::DoGroupCompare(TLqColumn* column, TLqGroup* group1, TLqGroup* group2)
{
    if (OnGroupCompare)
        return OnGroupCompare(this, group1, group2);
    return LqDefaultCompare(column, group1, group2);
}

// Neither menu nor handled is reset, so without a handler both keep the caller's values.
void TCustomLqListview::DoGroupContextMenu(const TLqHitInfoGroup& hit_info,
                                           const TPoint& window_point, TPopupMenu*& menu,
                                           bool& handled)
{
    raise(OnGroupContextMenu, this, hit_info, window_point, menu, handled);
}

// The handler may replace view for the given group and list style.
void TCustomLqListview::DoGroupCustomView(TLqGroup* group, TLqListStyle style,
                                          TLqViewGroupClass& view)
{
    raise(OnGroupCustomView, this, group, style, view);
}

void TCustomLqListview::DoGroupDblClick(TLqCommonMouseButton button, const TPoint& pos,
                                        const TLqHitInfoGroup& hit_info)
{
    raise(OnGroupDblClick, this, button, pos, hit_info);
}

// The group list is rebuilt before the handler runs, so the handler observes the rebuilt state.
// The rebuild happens even when no handler is assigned, and it has no Destroying() check.
void TCustomLqListview::DoGroupExpand(TLqGroup* group)
{
    Groups()->Rebuild(false);
    raise(OnGroupExpand, this, group);
}

// Expanding is raised without a Destroying() check, whereas DoGroupCollapsing has one.
void TCustomLqListview::DoGroupExpanding(TLqGroup* group, bool& allow)
{
    raise(OnGroupExpanding, this, group, allow);
}

void TCustomLqListview::DoGroupFreeing(TLqGroup* group)
{
    raise(OnGroupFreeing, this, group);
}

void TCustomLqListview::DoGroupGetCaption(TLqGroup* group, QString& caption)
{
    raise(OnGroupGetCaption, this, group, caption);
}

// image_index is filled in by the handler for the requested image kind.
void TCustomLqListview::DoGroupGetImageIndex(TLqGroup* group, TLqImageKind kind, int& image_index)
{
    raise(OnGroupGetImageIndex, this, group, kind, image_index);
}

void TCustomLqListview::DoGroupGetImageList(TLqGroup* group, TCustomImageList*& list)
{
    raise(OnGroupGetImageList, this, group, list);
}

// The handler fills detail for the given line.
void TCustomLqListview::DoGroupGetDetail(TLqGroup* group, int line, int& detail)
{
    raise(OnGroupGetDetail, this, group, line, detail);
}

// count is an out-parameter, written only by a handler.
void TCustomLqListview::DoGroupGetDetailCount(TLqGroup* group, int& count)
{
    raise(OnGroupGetDetailCount, this, group, count);
}

void TCustomLqListview::DoGroupImageDraw(TLqGroup* group, TCanvas* canvas,
                                         const TLqRectArrayObject& rects, TLqAlphaBlender* blender)
{
    raise(OnGroupImageDraw, this, group, canvas, rects, blender);
}

// The handler may overwrite width and height.
void TCustomLqListview::DoGroupImageGetSize(TLqGroup* group, int& width, int& height)
{
    raise(OnGroupImageGetSize, this, group, width, height);
}

// is_custom keeps the caller's value unless a handler changes it.
void TCustomLqListview::DoGroupImageDrawIsCustom(TLqGroup* group, bool& is_custom)
{
    raise(OnGroupImageDrawIsCustom, this, group, is_custom);
}

void TCustomLqListview::DoGroupInitialize(TLqGroup* group)
{
    raise(OnGroupInitialize, this, group);
}

// Group hot-track transitions are raised whenever a handler exists. DoItemHotTrack additionally
// requires HotTrack()->Enabled().
void TCustomLqListview::DoGroupHotTrack(TLqGroup* group, TLqHotTrackState state, const TPoint& pos)
{
    raise(OnGroupHotTrack, this, group, state, pos);
}

void TCustomLqListview::DoGroupLoadFromStream(TLqGroup* group, TStream* S, int version)
{
    raise(OnGroupLoadFromStream, this, group, S, version);
}

void TCustomLqListview::DoGroupPaintText(TLqGroup* group, TCanvas* canvas)
{
    raise(OnGroupPaintText, this, group, canvas);
}

void TCustomLqListview::DoGroupSaveToStream(TLqGroup* group, TStream* S, int version)
{
    raise(OnGroupSaveToStream, this, group, S, version);
}

// Group selection notifications are raised without a Destroying() check, unlike the item and
// column selection dispatchers.
void TCustomLqListview::DoGroupSelectionChanged(TLqGroup* group)
{
    raise(FOnGroupSelectionChanged, this, group);
}

// allow can be changed by the handler even during destruction.
void TCustomLqListview::DoGroupSelectionChanging(TLqGroup* group, bool& allow)
{
    raise(FOnGroupSelectionChanging, this, group, allow);
}

void TCustomLqListview::DoGroupSetCaption(TLqGroup* group, const QString& caption)
{
    raise(OnGroupSetCaption, this, group, caption);
}

void TCustomLqListview::DoGroupSetImageIndex(TLqGroup* group, TLqImageKind kind, int image_index)
{
    raise(OnGroupSetImageIndex, this, group, kind, image_index);
}

void TCustomLqListview::DoGroupSetDetail(TLqGroup* group, int line, int detail)
{
    raise(OnGroupSetDetail, this, group, line, detail);
}

void TCustomLqListview::DoGroupSetDetailCount(TLqGroup*, int)
{
}

// Only the control is passed to the handler.
void TCustomLqListview::DoGroupStructureChange()
{
    raise(OnGroupStructureChange, this);
}

void TCustomLqListview::DoGroupThumbnailDraw(TLqGroup*, TCanvas*, const TRect&, TLqAlphaBlender*,
                                             bool&)
{
}

void TCustomLqListview::DoGroupVisibilityChanged(TLqGroup* group)
{
    if (!Destroying())
        raise(OnGroupVisibilityChanged, this, group);
}

// During destruction the handler is skipped and allow is left as the caller set it.
void TCustomLqListview::DoGroupVisibilityChanging(TLqGroup* group, bool& allow)
{
    if (!Destroying())
        raise(OnGroupVisibilityChanging, this, group, allow);
}

void TCustomLqListview::DoHeaderDblClick(TLqCommonMouseButton button, const TPoint& pos,
                                         TShiftState shift)
{
    raise(OnHeaderDblClick, this, button, pos, shift);
}

// info is passed as a pointer, so the handler edits the caller's hint record directly.
void TCustomLqListview::DoHintCustomInfo(TLqCollectionItem* target, TLqHintInfo* info)
{
    raise(OnHintCustomInfo, this, target, info);
}

void TCustomLqListview::DoHintCustomDraw(TLqCollectionItem* target, TLqHintInfo* info)
{
    raise(OnHintCustomDraw, this, target, info);
}

// text, both timeouts and allow are passed by reference. The handler edits the caller's defaults
// in place and can cancel the hint through allow.
void TCustomLqListview::DoHintPopup(TLqCollectionItem* target, TLqHintType type,
                                    const TPoint& mouse_pos, QString& text, int& hide_timeout,
                                    int& reshow_timeout, bool& allow)
{
    raise(OnHintPopup, this, target, type, mouse_pos, text, hide_timeout, reshow_timeout, allow);
}

// Produces compare_result, which is either the handler's answer or a prefix comparison of
// search_buffer against the item's caption.
void TCustomLqListview::DoIncrementalSearch(TLqCollectionItem* item, const QString& search_buffer,
                                            int& compare_result)
{
    // Reset first, so a null item or a handler that sets handled without writing compare_result
    // yields 0.
    compare_result = 0;
    bool handled = false;
    // This handler receives the item first and no control pointer, unlike every other dispatcher
    // here.
    raise(OnIncrementalSearch, item, search_buffer, handled, compare_result);
    // The default compares the buffer with a caption prefix of the same length. Example: buffer
    // "ab" against caption "Abacus" compares "ab" with "Ab". For caption "A", QString::left
    // returns the whole "A" because it is shorter than the buffer. If the item is null and the
    // search is unhandled, the result stays 0.
    if (!handled && item != nullptr)
        compare_result = CompareText(search_buffer, item->Caption().left(search_buffer.size()));
}

// drop_range is passed through so the handler can adjust where the insert mark applies.
void TCustomLqListview::DoInsertMarkPosition(TLqInsertMark* mark, int& drop_range)
{
    raise(OnInsertMarkPosition, this, mark, drop_range);
}

void TCustomLqListview::DoItemCheckChange(TLqItem* item)
{
    if (!Destroying())
        raise(OnItemCheckChange, this, item);
}

// The check-change veto is skipped during destruction, and allow then keeps the caller's value.
void TCustomLqListview::DoItemCheckChanging(TLqItem* item, bool& allow)
{
    if (!Destroying())
        raise(OnItemCheckChanging, this, item, allow);
}

// The handler receives the hit-test set describing which part of the item was clicked.
void TCustomLqListview::DoItemClick(TLqItem* item, TLqCommonKeyStates keys,
                                    TLqItemHitTestInfoSet hit_info)
{
    raise(OnItemClick, this, item, keys, hit_info);
}

// The handler's result is kept only if the handler clears do_default.
int TCustomLqListview::DoItemCompare(TLqColumn* column, TLqGroup* group, TLqItem* item1,
                                     TLqItem* item2)
{
    // do_default starts true, so a missing handler falls through to the default comparison. A
    // handler that leaves it true has its result overwritten. Example: the handler returns 5 and
    // leaves do_default true, so 5 is replaced by LqDefaultCompare's result.
    bool do_default = true;
    int result = 0;
    if (OnItemCompare)
        result = OnItemCompare(this, column, group, item1, item2, do_default);
    if (do_default)
        result = LqDefaultCompare(column, item1, item2);
    return result;
}

void TCustomLqListview::DoItemContextMenu(const TLqHitInfoItem& hit_info,
                                          const TPoint& window_point, TPopupMenu*& menu,
                                          bool& handled)
{
    // Cleared so that the handler starts from null, and so that no handler means no menu. handled
    // is not reset.
    menu = nullptr;
    raise(OnItemContextMenu, this, hit_info, window_point, menu, handled);
}

void TCustomLqListview::DoItemCreateEditor(TLqItem* item, ILqCellEditor*& editor)
{
    // Reset so that only an editor assigned by the handler survives.
    editor = nullptr;
    raise(OnItemCreateEditor, this, item, editor);
    // Falls back to the default editor built from m_view when the handler supplied none or no
    // handler is assigned. The result is never null after this point unless LqDefaultEditor
    // returns null.
    if (editor == nullptr)
        editor = LqDefaultEditor(m_view);
}

void TCustomLqListview::DoItemCustomView(TLqItem* item, TLqListStyle style, TLqViewItemClass& view)
{
    raise(OnItemCustomView, this, item, style, view);
}

void TCustomLqListview::DoItemDblClick(TLqCommonMouseButton button, const TPoint& pos,
                                       const TLqHitInfoItem& hit_info)
{
    raise(OnItemDblClick, this, button, pos, hit_info);
}

void TCustomLqListview::DoItemEditAccepted(TLqItem* item)
{
    raise(FOnItemEditAccepted, this, item);
}

// column is passed by reference, so the handler can redirect editing to another column, or refuse
// it through allow.
void TCustomLqListview::DoItemEditBegin(TLqItem* item, int& column, bool& allow)
{
    raise(OnItemEditBegin, this, item, column, allow);
}

// The handler may rewrite new_value before it is applied, or reject it through accept.
void TCustomLqListview::DoItemEdited(TLqItem* item, QVariant& new_value, bool& accept)
{
    raise(OnItemEdited, this, item, new_value, accept);
}

void TCustomLqListview::DoItemEditEnd(TLqItem* item)
{
    raise(OnItemEditEnd, this, item);
}

// menu is not reset, so the caller's value stands without a handler.
void TCustomLqListview::DoItemGetEditMenu(ILqCellEditor* editor, TPopupMenu*& menu)
{
    raise(OnItemGetEditMenu, this, editor, menu);
}

// Item enable notifications carry no Destroying() check.
void TCustomLqListview::DoItemEnableChange(TLqItem* item)
{
    raise(OnItemEnableChange, this, item);
}

void TCustomLqListview::DoItemEnableChanging(TLqItem* item, bool& allow)
{
    raise(OnItemEnableChanging, this, item, allow);
}

void TCustomLqListview::DoItemFreeing(TLqItem* item)
{
    raise(OnItemFreeing, this, item);
}

// Accessibility clients are told about the focus change first, then the handler runs. Neither step
// is gated on Destroying().
void TCustomLqListview::DoItemFocusChanged(TLqItem* item)
{
    notify_win_event(EVENT_OBJECT_FOCUS);
    raise(OnItemFocusChanged, this, item);
}

// allow is passed through without a Destroying() check.
void TCustomLqListview::DoItemFocusChanging(TLqItem* item, bool& allow)
{
    raise(OnItemFocusChanging, this, item, allow);
}

void TCustomLqListview::DoItemGetCaption(TLqItem* item, int column, QString& caption)
{
    raise(OnItemGetCaption, this, item, column, caption);
}

void TCustomLqListview::DoItemGetEditCaption(TLqItem* item, TLqColumn* column, QString& caption)
{
    raise(OnItemGetEditCaption, this, item, column, caption);
}

// key is an out-parameter for the given column, filled by the handler.
void TCustomLqListview::DoItemGetGroupKey(TLqItem* item, int column, uint32_t& key)
{
    raise(OnItemGetGroupKey, this, item, column, key);
}

// The handler fills image_index for the given column and image kind.
void TCustomLqListview::DoItemGetImageIndex(TLqItem* item, int column, TLqImageKind kind,
                                            int& image_index)
{
    raise(OnItemGetImageIndex, this, item, column, kind, image_index);
}

void TCustomLqListview::DoItemGetImageList(TLqItem* item, int column, TCustomImageList*& list)
{
    raise(OnItemGetImageList, this, item, column, list);
}

// list may be replaced by the handler. Otherwise it stays at the caller's value.
void TCustomLqListview::DoItemGetStateImageList(TLqItem* item, int column, TCustomImageList*& list)
{
    raise(FOnItemGetStateImageList, this, item, column, list);
}

void TCustomLqListview::DoItemGetTileDetail(TLqItem* item, int line, int& detail)
{
    raise(OnItemGetTileDetail, this, item, line, detail);
}

// count keeps the caller's value when no handler is assigned.
void TCustomLqListview::DoItemGetTileDetailCount(TLqItem* item, int& count)
{
    raise(OnItemGetTileDetailCount, this, item, count);
}

// Gated on HotTrack()->Enabled(). While hot tracking is disabled, item hot-track transitions never
// reach the handler.
void TCustomLqListview::DoItemHotTrack(TLqItem* item, TLqHotTrackState state, const TPoint& pos)
{
    if (HotTrack()->Enabled())
        raise(OnItemHotTrack, this, item, state, pos);
}

void TCustomLqListview::DoItemImageDraw(TLqItem* item, TLqColumn* column, TCanvas* canvas,
                                        const TLqRectArrayObject& rects, TLqAlphaBlender* blender)
{
    raise(OnItemImageDraw, this, item, column, canvas, rects, blender);
}

// width and height are out-parameters for the given item and column.
void TCustomLqListview::DoItemImageGetSize(TLqItem* item, TLqColumn* column, int& width,
                                           int& height)
{
    raise(OnItemImageGetSize, this, item, column, width, height);
}

void TCustomLqListview::DoItemImageDrawIsCustom(TLqItem* item, TLqColumn* column, bool& is_custom)
{
    raise(OnItemImageDrawIsCustom, this, item, column, is_custom);
}

void TCustomLqListview::DoItemInitialize(TLqItem* item)
{
    raise(OnItemInitialize, this, item);
}

void TCustomLqListview::DoItemLoadFromStream(TLqItem* item, TStream* S, int version)
{
    raise(OnItemLoadFromStream, this, item, S, version);
}

// do_default returns through the handler, letting it suppress the default mouse-down processing.
void TCustomLqListview::DoItemMouseDown(TLqItem* item, TLqCommonMouseButton button,
                                        bool& do_default)
{
    raise(OnItemMouseDown, this, item, button, do_default);
}

// do_default mirrors DoItemMouseDown for the button release.
void TCustomLqListview::DoItemMouseUp(TLqItem* item, TLqCommonMouseButton button, bool& do_default)
{
    raise(OnItemMouseUp, this, item, button, do_default);
}

// position is passed through to the handler as is.
void TCustomLqListview::DoItemPaintText(TLqItem* item, int position, TCanvas* canvas)
{
    raise(OnItemPaintText, this, item, position, canvas);
}

void TCustomLqListview::DoItemSaveToStream(TLqItem* item, TStream* S, int version)
{
    raise(OnItemSaveToStream, this, item, S, version);
}

void TCustomLqListview::DoItemSelectionChanged(TLqItem* item)
{
    if (!Destroying())
        raise(OnItemSelectionChanged, this, item);
}

void TCustomLqListview::DoItemSelectionChanging(TLqItem* item, bool& allow)
{
    if (!Destroying())
        raise(OnItemSelectionChanging, this, item, allow);
}

// During destruction this returns before both the accessibility notification and the handler.
void TCustomLqListview::DoItemSelectionsChanged()
{
    if (Destroying())
        return;
    // Accessibility clients are informed of the selection change before the handler runs, even
    // when no handler is assigned.
    notify_win_event(EVENT_OBJECT_SELECTION);
    raise(OnItemSelectionsChanged, this);
}

void TCustomLqListview::DoItemSetCaption(TLqItem* item, int column, const QString& caption)
{
    // The name change is announced whether or not a handler exists, and before the handler runs.
    notify_win_event(EVENT_OBJECT_NAMECHANGE);
    raise(OnItemSetCaption, this, item, column, caption);
}

// The set dispatchers pass the new value by value. The handler is responsible for storing it.
void TCustomLqListview::DoItemSetGroupKey(TLqItem* item, int column, uint32_t key)
{
    raise(OnItemSetGroupKey, this, item, column, key);
}

void TCustomLqListview::DoItemSetImageIndex(TLqItem* item, int column, TLqImageKind kind,
                                            int image_index)
{
    raise(OnItemSetImageIndex, this, item, column, kind, image_index);
}

void TCustomLqListview::DoItemSetTileDetail(TLqItem* item, int line, int detail)
{
    raise(OnItemSetTileDetail, this, item, line, detail);
}

void TCustomLqListview::DoItemSetTileDetailCount(TLqItem*, int)
{
}

void TCustomLqListview::DoItemStructureChange()
{
    raise(OnItemStructureChange, this);
}

// do_default lets the handler take over thumbnail drawing. It is not reset here.
void TCustomLqListview::DoItemThumbnailDraw(TLqItem* item, TCanvas* canvas, const TRect& rect,
                                            TLqAlphaBlender* blender, bool& do_default)
{
    raise(OnItemThumbnailDraw, this, item, canvas, rect, blender, do_default);
}

void TCustomLqListview::DoItemVisibilityChanged(TLqItem* item)
{
    if (!Destroying())
        raise(OnItemVisibilityChanged, this, item);
}

// allow keeps the caller's value while Destroying() is true.
void TCustomLqListview::DoItemVisibilityChanging(TLqItem* item, bool& allow)
{
    if (!Destroying())
        raise(OnItemVisibilityChanging, this, item, allow);
}

// char_code and shift are both by reference, so the handler can rewrite the key and modifiers
// before the caller acts on them.
void TCustomLqListview::DoKeyAction(WORD& char_code, TShiftState& shift, bool& do_default)
{
    raise(OnKeyAction, this, char_code, shift, do_default);
}

// result and result_effect report how the drag finished. Nothing is returned.
void TCustomLqListview::DoOLEDragEnd(IDataObject* data_object, TLqOLEDragResult result,
                                     TLqCommonDropEffects result_effect, TLqCommonKeyStates keys)
{
    raise(OnOLEDragEnd, this, data_object, result, result_effect, keys);
}

// The handler can narrow available or refuse the drag through allow_drag.
void TCustomLqListview::DoOLEDragStart(IDataObject* data_object, TLqCommonDropEffects& available,
                                       bool& allow_drag)
{
    raise(OnOLEDragStart, this, data_object, available, allow_drag);
}

// query_result is written by the handler and left at the caller's value when none is assigned.
void TCustomLqListview::DoOLEQueryContineDrag(bool escape_key_pressed, TLqCommonKeyStates keys,
                                              TLqOLEQueryDragResult& query_result)
{
    raise(OnOLEQueryContineDrag, this, escape_key_pressed, keys, query_result);
}

// use_default_cursors comes back through the handler.
void TCustomLqListview::DoOLEGiveFeedback(TLqCommonDropEffects effect, bool& use_default_cursors)
{
    raise(OnOLEGiveFeedback, this, effect, use_default_cursors);
}

// Only desired returns to the caller. available arrives by value.
void TCustomLqListview::DoOLEDragEnter(IDataObject* data_object, TLqCommonKeyStates keys,
                                       const TPoint& window_pt, TLqCommonDropEffects available,
                                       TLqCommonDropEffect& desired)
{
    raise(OnOLEDragEnter, this, data_object, keys, window_pt, available, desired);
}

// Same contract as DoOLEDragEnter, without the data object.
void TCustomLqListview::DoOLEDragOver(TLqCommonKeyStates keys, const TPoint& window_pt,
                                      TLqCommonDropEffects available, TLqCommonDropEffect& desired)
{
    raise(OnOLEDragOver, this, keys, window_pt, available, desired);
}

void TCustomLqListview::DoOLEDragLeave()
{
    raise(OnOLEDragLeave, this);
}

// desired and handled both return through the handler.
void TCustomLqListview::DoOLEDragDrop(IDataObject* data_object, TLqCommonKeyStates keys,
                                      const TPoint& window_pt, TLqCommonDropEffects available,
                                      TLqCommonDropEffect& desired, bool& handled)
{
    raise(OnOLEDragDrop, this, data_object, keys, window_pt, available, desired, handled);
}

// formats is passed by reference, so the handler edits the caller's vector directly.
void TCustomLqListview::DoOLEGetCustomFormats(int direction, std::vector<FORMATETC>& formats)
{
    raise(OnOLEGetCustomFormats, this, direction, formats);
}

// Both outputs are reset before the handler runs, so an unhandled request reports an empty medium
// and handled false.
void TCustomLqListview::DoOLEGetData(const FORMATETC& format_in, STGMEDIUM& medium, bool& handled)
{
    // Value-initialization zeroes every member of the medium, discarding whatever the caller
    // passed in.
    medium = STGMEDIUM{};
    handled = false;
    raise(OnOLEGetData, this, format_in, medium, handled);
}

// data_object is not reset, so without a handler it keeps the caller's pointer.
void TCustomLqListview::DoOLEGetDataObject(IDataObject*& data_object)
{
    raise(OnOLEGetDataObject, this, data_object);
}

// do_default lets the handler replace the background painting. It is not reset here.
void TCustomLqListview::DoPaintBkGnd(TCanvas* canvas, const TRect& window_rect,
                                     TLqAlphaBlender* blender, bool& do_default)
{
    raise(OnPaintBkGnd, this, canvas, window_rect, blender, do_default);
}

// handled is not reset, so the caller's initial value stands without a handler.
void TCustomLqListview::DoPaintHeaderBkGnd(TCanvas* canvas, const TRect& rect, bool& handled)
{
    raise(OnPaintHeaderBkGnd, this, canvas, rect, handled);
}

// Like DoOLEGetData, both outputs start false, so without a handler the format is reported as
// unavailable and unhandled.
void TCustomLqListview::DoOLEQueryData(const FORMATETC& format_in, bool& format_available,
                                       bool& handled)
{
    format_available = false;
    handled = false;
    raise(OnOLEQueryData, this, format_in, format_available, handled);
}

void TCustomLqListview::DoResize(int, int)
{
}

// The two deltas are passed to the handler as values.
void TCustomLqListview::DoScroll(int delta_x, int delta_y)
{
    raise(OnScroll, this, delta_x, delta_y);
}

void TCustomLqListview::DoScrollEnd(TLqScrollDirection direction)
{
    raise(FOnScrollEnd, this, direction);
}

void TCustomLqListview::DoSortBegin()
{
    raise(OnSortBegin, this);
}

void TCustomLqListview::DoSortEnd()
{
    raise(OnSortEnd, this);
}

// message is passed by reference, so the handler works on the caller's request record.
void TCustomLqListview::DoThreadCallBack(TWMThreadRequest& message)
{
    raise(OnThreadCallBack, this, message);
}

void TCustomLqListview::DoViewChange()
{
    raise(OnViewChange, this);
}

void TCustomLqListview::DoColumnStructureChange()
{
    raise(OnColumnStructureChange, this);
}

// pause_delay is an in-out value. The handler may change it based on whether the hint window is
// already shown.
void TCustomLqListview::DoHintPauseTime(bool hint_window_shown, int& pause_delay)
{
    raise(OnHintPauseTime, this, hint_window_shown, pause_delay);
}

}

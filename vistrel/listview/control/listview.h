// The owner-drawn list-view control: it owns the groups with their items, the header
// with its columns, the cell sizes, the paint information and one manager per concern;
// it switches views, locks and unlocks updates, saves and loads its content, and raises
// every event through one virtual dispatcher each (Do and the event name without On).
//
// Layout work (rebuilding the groups) is skipped while the update lock is held, while
// the control loads and while it has no window; DoUpdate catches up at the end of an
// update, at window creation and after loading.
//
// The members are defined by concern, one file each: construction.cpp (life cycle and
// owned objects), properties.cpp (properties, views and geometry), operations.cpp
// (clipboard, streams, focus, the drag loop), messages.cpp (the message table, context
// menu, hints, size, accessibility, framework drags), mouse_input.cpp, keyboard.cpp
// (with the wheel), painting.cpp, dispatchers.cpp and model_host.cpp (what the model
// asks of its control beyond the dispatchers).
#ifndef VISTREL_LISTVIEW_CONTROL_LISTVIEW_H
#define VISTREL_LISTVIEW_CONTROL_LISTVIEW_H

#include "listview/accessibility/accessible_host.h"
#include "listview/control/canvas_control.h"
#include "listview/input/hint_host.h"
#include "listview/input/input_host.h"
#include "listview/model/events.h"
#include "listview/model/model_host.h"
#include "listview/painting/paint_host.h"

#include <memory>

namespace fw {
class TPopupMenu;
}

namespace vistrel::listview {

// The callback message of a worker thread as the control receives it.
struct TWMThreadRequest {
    UINT Msg = 0;
    int RequestID = 0;
    fw::TObject* Request = nullptr;
    LRESULT Result = 0;
};

class TLqGestureManager;
class TLqHotTrackManager;
class TLqBackgroundManager;
class TLqScrollbarManager;
class TLqDropTargetManager;
class TLqDragRectManager;
class TLqOLEDragManager;
class TLqCheckManager;
class TLqHeader;
class TLqEditManager;
class TLqGlobalImageManager;
class TLqCellSizes;
class TLqSortManager;
class TLqIncrementalSearchManager;
class TLqStreamLoad;
struct TLqHintInfoRec;

class TCustomLqListview : public TLqCommonCanvasControl,
                          public TLqListviewEvents,
                          public ILqAccessibleHost,
                          public ILqHintHost,
                          public ILqModelHost {
public:
    // The control's own double-click event, not the framework's.
    using TLqListviewEvents::OnDblClick;

    explicit TCustomLqListview(fw::TComponent* owner);
    ~TCustomLqListview() override;
    // Frees the groups and columns with their notifications while the control is
    // whole; the control then counts as being destroyed.
    void BeforeDestruction() override;

    // ---- Owned objects (construction.cpp)
    // The control's accessible manager (accessible.h): made at the first WM_GETOBJECT,
    // given up at WM_DESTROY.
    const fw::TInterfacePtr<fw::IUnknown>& Accessible() const override { return m_accessible; }
    void SetAccessible(fw::TInterfacePtr<fw::IUnknown> value) override
    {
        m_accessible = std::move(value);
    }
    TLqGestureManager* Gesture() const { return m_gesture.get(); }
    fw::TFont* GroupFont() const override { return m_group_font.get(); }
    TLqPaintInfoColumn* GetPaintInfoColumn() const override;
    TLqPaintInfoGroup* GetPaintInfoGroup() const override;
    TLqPaintInfoItem* GetPaintInfoItem() const override;
    // Takes the object over and frees the one held before.
    virtual void SetPaintInfoColumn(TLqPaintInfoColumn* info);
    virtual void SetPaintInfoGroup(TLqPaintInfoGroup* info);
    virtual void SetPaintInfoItem(TLqPaintInfoItem* info);
    TLqHotTrackManager* HotTrack() const override { return m_hot_track.get(); }
    TLqBackgroundManager* BackGround() const { return m_background.get(); }
    void SetBackGround(TLqBackgroundManager* manager);
    TLqScrollbarManager* Scrollbars() const override { return m_scrollbars.get(); }
    TLqDragRectManager* DragRect() const override { return m_drag_rect.get(); }
    TLqOLEDragManager* DragManager() const override { return m_drag_manager.get(); }
    TLqCheckManager* CheckManager() const override { return m_check_manager.get(); }
    TLqSelectionManager* Selection() const override { return m_selection.get(); }
    void SetSelection(TLqSelectionManager* selection);
    TLqGroups* Groups() const override { return m_groups.get(); }
    bool GroupsHoldIndices() const override;
    TLqHeader* Header() const { return m_header.get(); }
    TLqEditManager* EditManager() const override { return m_edit_manager.get(); }
    TLqGlobalImageManager* GlobalImages() const override { return m_global_images.get(); }
    TLqHintInfo* HintInfo() const override { return m_hint_info.get(); }
    TLqCellSizes* CellSizes() const override { return m_cell_sizes.get(); }
    TLqSortManager* Sort() const override { return m_sort.get(); }
    fw::TBitmap* GroupCollapseButton() const override { return m_group_collapse_button.get(); }
    fw::TBitmap* GroupExpandButton() const override { return m_group_expand_button.get(); }
    void SetGroupCollapseButton(fw::TBitmap* bitmap);
    void SetGroupExpandButton(fw::TBitmap* bitmap);
    TLqGlobalItems* Items() const override { return m_items.get(); }
    TLqIncrementalSearchManager* IncrementalSearch() const { return m_incremental_search.get(); }
    // The scratch canvas while the window exists, else none.
    fw::TCanvas* ScratchCanvas() override;

    // ---- Properties (properties.cpp)
    bool AllowHiddenCheckedItems() const override { return m_allow_invisible_checked_items; }
    void SetAllowHiddenCheckedItems(bool value) { m_allow_invisible_checked_items = value; }
    uint8_t DisabledBlendAlpha() const override { return m_disabled_blend_alpha; }
    void SetDisabledBlendAlpha(uint8_t value) { m_disabled_blend_alpha = value; }
    fw::TColor DisabledBlendColor() const override { return m_disabled_blend_color; }
    void SetDisabledBlendColor(fw::TColor value) { m_disabled_blend_color = value; }
    fw::TAlignment HintAlignment() const override { return m_hint_alignment; }
    void SetHintAlignment(fw::TAlignment value) { m_hint_alignment = value; }
    TLqHintType HintType() const;
    void SetHintType(TLqHintType value);
    fw::TCustomImageList* ImagesExLarge() const override { return m_images_ex_large; }
    fw::TCustomImageList* ImagesGroup() const override { return m_images_group; }
    fw::TCustomImageList* ImagesLarge() const override { return m_images_large; }
    fw::TCustomImageList* ImagesSmall() const override { return m_images_small; }
    fw::TCustomImageList* ImagesState() const override { return m_images_state; }
    void SetImagesExLarge(fw::TCustomImageList* list) { set_images(m_images_ex_large, list); }
    void SetImagesGroup(fw::TCustomImageList* list) { set_images(m_images_group, list); }
    void SetImagesLarge(fw::TCustomImageList* list) { set_images(m_images_large, list); }
    void SetImagesSmall(fw::TCustomImageList* list) { set_images(m_images_small, list); }
    void SetImagesState(fw::TCustomImageList* list) { set_images(m_images_state, list); }
    fw::TPopupMenu* PopupMenuHeader() const { return m_popup_menu_header; }
    void SetPopupMenuHeader(fw::TPopupMenu* menu) { m_popup_menu_header = menu; }
    bool ShowGroupMargins() const override { return m_show_group_margins; }
    void SetShowGroupMargins(bool value) override;
    // What the model asks of its control (properties.cpp).
    TCustomLqListview* HostListview() override { return this; }
    TLqColumn* HostFocusedColumn() const override;
    void HoldUpdates() override { BeginUpdate(); }
    void ReleaseUpdates(bool invalidate) override { EndUpdate(invalidate); }
    void ScrollToOrigin() override;
    void InvalidateViewRect(const fw::TRect& view_rect, bool immediate_update) override;
    void NotifyObjectStateChange() override;
    void HostForgetObject(TLqCollectionItem* object) override;
    void AccessibleObjectMade(TLqGroup* group) override;
    void AccessibleObjectMade(TLqItem* item) override;
    void AccessibleObjectMade(TLqColumn* column) override;
    bool AsksGroupCompare() const override;
    bool AsksItemCompare() const override;
    // What else the model asks of its control (model_host.cpp).
    bool HasWindow() const override { return HandleAllocated(); }
    bool IsLoading() const override;
    void ListStructureChanged(TLqItemKind kind) override;
    void EndEditOf(TLqItem* item) override;
    void EndEditOf(TLqColumn* column) override;
    void ForgetItem(TLqItem* item) override;
    void ForgetGroup(TLqGroup* group) override;
    void ForgetColumn(TLqColumn* column) override;
    void TrackItemSelection(TLqItem* item, bool selected) override;
    void TrackItemFocus(TLqItem* item, bool focused) override;
    void FocusColumn(TLqColumn* column) override;
    void RebuildSelectionGroups() override;
    void InSelectionBatch(TLqSelectionBatchOrder order, const std::function<void()>& work) override;
    void CountChecks(int delta) override;
    void BeginEdit(TLqItem* item, TLqColumn* column) override;
    void ResetIncrementalSearch() override;
    bool DragsUnderWay() const override;
    TLqColumn* ColumnAt(int index) const override;
    void RebuildHeader(bool force) override;
    fw::TRect WindowClientRect() const override { return ClientRect(); }
    void InvalidateWindowRect(const fw::TRect* window_rect, bool immediate_update) override
    {
        SafeInvalidateRect(window_rect, immediate_update);
    }
    // What the layout and painting ask of their control (properties.cpp).
    fw::TCustomControl* HostControl() override { return this; }
    bool UpdatesHeld() const override { return UpdateCount() > 0; }
    void InvalidateClient(bool immediate_update) override
    {
        SafeInvalidateRect(nullptr, immediate_update);
    }
    TLqColumns* HeaderColumns() const override;
    fw::TRect HeaderViewRect() const override;
    int HeaderViewWidth() const override;
    TLqItem* FocusedItem() const override;
    void SetFocusedItem(TLqItem* item) override;
    int SelectedCount() const override;
    bool ResizeGroupOnFocus() const override;
    fw::TCanvas* ControlCanvas() override { return Canvas(); }
    bool ItemDragUnderway() const override;
    TLqItem* DragItem() const override;
    bool EditRunsOn(const TLqItem* item) const override;
    TLqColumn* EditColumn() const override;
    TLqColumn* HeaderFirstVisibleColumn() const override;
    int HeaderPositionCount() const override;
    TLqColumn* HeaderColumnAtPosition(int position) const override;
    void LoadItemCaptionFont(TLqItem* item, fw::TCanvas* canvas) override;
    void PlaceGroupCaption(TLqGroup* group, int& icon_right, int& caption_indent) override;
    const TLqSelectionAppearance* SelectionAppearance() const override;
    bool GroupSelections() const override;
    fw::TFont* HeaderFont() const override;
    fw::TCustomImageList* HeaderImages() const override;
    bool ShowImages() const override { return m_show_images; }
    // What the input managers ask of their control (properties.cpp).
    void RepaintClient(const fw::TRect* window_rect, bool immediate_update) override
    {
        SafeInvalidateRect(window_rect, immediate_update);
    }
    bool HostDrawsWithThemes() const override { return DrawWithThemes(); }
    TLqHeaderDragManager* HeaderDragManager() const override;
    // What the accessible objects ask of their control (properties.cpp).
    ILqAccessibleHeader* AccessibleHeader() const override;
    void SetShowImages(bool value);
    bool ShowInactive() const override { return m_show_inactive; }
    void SetShowInactive(bool value);
    TLqControlStates States() const override { return m_states; }
    void IncludeState(TLqControlState state) override { m_states.Include(state); }
    void ExcludeState(TLqControlState state) override { m_states.Exclude(state); }
    TLqListStyle View() const override { return m_view; }
    virtual void SetView(TLqListStyle value);
    TLqDefaultWheelScroll WheelMouseDefaultScroll() const { return m_wheel_mouse_default_scroll; }
    void SetWheelMouseDefaultScroll(TLqDefaultWheelScroll value)
    {
        m_wheel_mouse_default_scroll = value;
    }
    bool WheelMouseScrollModifierEnabled() const { return m_wheel_mouse_scroll_modifier_enabled; }
    void SetWheelMouseScrollModifierEnabled(bool value)
    {
        m_wheel_mouse_scroll_modifier_enabled = value;
    }
    bool Destroying() const override { return ComponentState().Contains(fw::csDestroying); }

    // ---- Views and geometry (properties.cpp)
    bool IsThumbnailView() const override;
    bool IsVertView() const override;
    bool ScrollHeaderHorz() const override;
    bool HeaderInView() const;
    // The header's height in the view: its height when it takes part and is visible.
    int HeaderHeightInView() const override;
    virtual bool IsGrouped() const;
    fw::TRect ClientInViewportCoords() const override;
    TLqItem* TopItem() const;
    // The small-icon, list and grid views' cells follow their captions from now on.
    void AutoFitAllCellCaptions(bool visible_only);

    // ---- Painting (painting.cpp)
    // With reset_clip the canvas's clip region is removed first; then the header band
    // (client rows 0 .. header height in view - 1) is cut out of it, so that nothing
    // drawn afterwards reaches the header. The window origin is left as it was.
    void ClipHeader(fw::TCanvas* canvas, bool reset_clip) override;

    // ---- Operations (operations.cpp)
    void ClearCutMarks();
    void MarkSelectedAsCut();
    virtual void CopyToClipboard();
    virtual void CutToClipboard();
    virtual void PasteFromClipboard();
    // Reads the saved state; a stream refused part-way raises its error and leaves the
    // control as it was.
    virtual void LoadFromStream(fw::TStream* S);
    virtual void SaveToStream(fw::TStream* S);
    // The read of saved state under way, which the lists read join; nullptr: none.
    TLqStreamLoad* StreamLoad() const override { return m_stream_load; }
    void SetStreamLoad(TLqStreamLoad* load) override { m_stream_load = load; }
    void LoadFromFile(const QString& file_name, uint16_t mode);
    void SaveToFile(const QString& file_name, uint16_t mode);
    bool AllowDragImage() override { return true; }
    // The platform's drag loop with the data object and drop source (both held for the
    // loop) and the allowed effects; the effect of the drop in effect.
    HRESULT ExecuteDragDrop(IDataObject* data_object, IDropSource* drop_source,
                            TLqCommonDropEffects allowed, DWORD& effect) override;
    // The control's drop target (IDropTarget), registered for its window by the drag
    // managers.
    fw::IUnknown* DropTargetObject() const override { return m_drop_target.get(); }
    // The selected items as the control paints them, without background, header or
    // groups, into a canvas of the client area's size (window coordinates).
    void PaintSelectedItemsTo(fw::TCanvas* canvas, const fw::TRect& client_rect) override;
    virtual void TakeFocus();
    // The table of window messages (messages.cpp).
    void Dispatch(fw::TMessage& message) override;

    // ---- Mouse and keyboard input (mouse_input.cpp, keyboard.cpp; hints in messages.cpp)
    // A window point in view coordinates, the header accounted for.
    fw::TPoint ViewPoint(fw::TPoint window_point) const override;
    // The group at the point, or none (hit information empty).
    TLqGroup* GroupHitTest(fw::TPoint viewport_point,
                           TLqGroupHitTestInfoSet& hit_info) const override;
    // The item at the point in the group (the group at the point when none is given),
    // or none.
    TLqItem* ItemHitTest(fw::TPoint viewport_point, TLqGroup* group,
                         TLqItemHitTestInfoSet& hit_info) const;
    bool IsExpandButtonHit(TLqGroupHitTestInfoSet hit_info) const
    {
        return hit_info.Contains(egtOnExpandButton);
    }
    // Whether a mouse message at the client position belongs to the header; while a
    // drag runs only when forced.
    bool IsHeaderMouseMsg(fw::TPoint client_pos, bool force) override;
    bool IsDragActive() const;
    void ClearMouseStates();
    void ClearDragStates() override;
    void ClearPendingDrag();
    void BeginDragPending(TLqItem* hit_item, fw::TPoint window_point, bool try_drag_rect,
                          bool try_ole_drag, TLqCommonKeyStates keys);
    void FinishDrag(fw::TPoint window_point, TLqCommonKeyStates keys);
    // Focuses the item (selecting by the held keys) and scrolls it into view.
    void MoveFocusTo(TLqItem* target);
    // Whether the item's caption does not fit its text rectangle; Text is the caption then.
    bool CaptionNeedsTip(TLqItem* item, QString& text);
    fw::TPoint LastMousePos() const { return m_last_mouse_pos; }
    bool DoMouseWheel(fw::TShiftState shift, int wheel_delta, fw::TPoint mouse_pos) override;
    bool DoMouseWheelDown(fw::TShiftState shift, fw::TPoint mouse_pos) override;
    bool DoMouseWheelUp(fw::TShiftState shift, fw::TPoint mouse_pos) override;

    // ---- Dispatchers, in their virtual order (dispatchers.cpp)
    virtual void DoAfterPaint(fw::TCanvas* canvas, const fw::TRect& clip_rect);
    void DoAutoGroupGetKey(TLqItem* item, int column_index, TLqGroups* groups,
                           uint32_t& key) override;
    void DoAutoSortGroupCreate(TLqItem* item, int column_index, TLqGroups* groups, TLqGroup*& group,
                               bool& do_default_action) override;
    virtual void DoClipboardCopy(bool& handled);
    virtual void DoClipboardCut(bool& mark_as_cut, bool& handled);
    virtual void DoClipboardPaste(bool& handled);
    void DoColumnCheckChanged(TLqColumn* column) override;
    void DoColumnCheckChanging(TLqColumn* column, bool& allow) override;
    virtual void DoColumnClick(TLqCommonMouseButton button, fw::TShiftState shift,
                               TLqColumn* column);
    virtual void DoColumnContextMenu(const TLqHitInfoColumn& hit_info,
                                     const fw::TPoint& window_point, fw::TPopupMenu*& menu);
    void DoColumnCustomView(TLqColumn* column, TLqViewColumnClass& view) override;
    virtual void DoColumnDblClick(TLqCommonMouseButton button, const fw::TPoint& pos,
                                  TLqColumn* column);
    virtual void DoColumnDropDownButtonClick(TLqColumn* column, TLqCommonMouseButton button,
                                             fw::TShiftState shift, const fw::TPoint& window_pt,
                                             bool& do_default);
    void DoColumnEnableChanged(TLqColumn* column) override;
    void DoColumnEnableChanging(TLqColumn* column, bool& allow) override;
    void DoColumnFocusChanged(TLqColumn* column) override;
    void DoColumnFocusChanging(TLqColumn* column, bool& allow) override;
    void DoColumnFreeing(TLqColumn* column) override;
    void DoColumnGetCaption(TLqColumn* column, int line, QString& caption) override;
    void DoColumnGetImageIndex(TLqColumn* column, TLqImageKind kind, int& image_index) override;
    void DoColumnGetImageList(TLqColumn* column, fw::TCustomImageList*& list) override;
    void DoColumnGetDetail(TLqColumn* column, int line, int& detail) override;
    void DoColumnGetDetailCount(TLqColumn* column, int& count) override;
    void DoColumnImageDraw(TLqColumn* column, fw::TCanvas* canvas, const TLqRectArrayObject& rects,
                           TLqAlphaBlender* blender) override;
    void DoColumnImageGetSize(TLqColumn* column, int& width, int& height) override;
    void DoColumnImageDrawIsCustom(TLqColumn* column, bool& is_custom) override;
    void DoColumnInitialize(TLqColumn* column) override;
    void DoColumnLoadFromStream(TLqColumn* column, fw::TStream* S, int version) override;
    void DoColumnPaintText(TLqColumn* column, fw::TCanvas* canvas) override;
    void DoColumnSaveToStream(TLqColumn* column, fw::TStream* S, int version) override;
    void DoColumnSelectionChanged(TLqColumn* column) override;
    void DoColumnSelectionChanging(TLqColumn* column, bool& allow) override;
    void DoColumnSetCaption(TLqColumn* column, const QString& caption) override;
    void DoColumnSetImageIndex(TLqColumn* column, TLqImageKind kind, int image_index) override;
    void DoColumnSetDetail(TLqColumn* column, int line, int detail) override;
    virtual void DoColumnSetDetailCount(TLqColumn* column, int count);
    virtual void DoColumnThumbnailDraw(TLqColumn* column, fw::TCanvas* canvas,
                                       const fw::TRect& rect, TLqAlphaBlender* blender,
                                       bool& do_default);
    virtual void DoColumnSizeChanged(TLqColumn* column);
    virtual void DoColumnSizeChanging(TLqColumn* column, int width, int new_width, bool& allow);
    void DoColumnVisibilityChanged(TLqColumn* column) override;
    void DoColumnVisibilityChanging(TLqColumn* column, bool& allow) override;
    virtual void DoContextMenu(const fw::TPoint& mouse_pt, bool& handled);
    void DoCustomGrid(TLqGroup* group, TLqListStyle style, TLqGridGroupClass& grid) override;
    virtual void DoDblClick(TLqCommonMouseButton button, const fw::TPoint& pos,
                            fw::TShiftState shift);
    virtual void DoDragInsertDrop(TLqInsertMark* mark, IDataObject* data_object,
                                  TLqCommonKeyStates keys, const fw::TPoint& window_pt,
                                  TLqCommonDropEffects available, TLqCommonDropEffect& desired);
    virtual void DoMouseGesture(const QString& gesture, bool& do_default_mouse_action);
    void DoGetDragImage(fw::TBitmap* image, fw::TPoint& drag_start_pt, bool& handled) override;
    virtual void DoGroupClick(TLqGroup* group, TLqCommonKeyStates keys, TLqGroupHitTestInfoSet hit);
    void DoGroupCollapse(TLqGroup* group) override;
    virtual void DoGroupCollapsing(TLqGroup* group, bool& allow);
    int DoGroupCompare(TLqColumn* column, TLqGroup* group1, TLqGroup* group2) override;
    virtual void DoGroupContextMenu(const TLqHitInfoGroup& hit_info, const fw::TPoint& window_point,
                                    fw::TPopupMenu*& menu, bool& handled);
    void DoGroupCustomView(TLqGroup* group, TLqListStyle style, TLqViewGroupClass& view) override;
    virtual void DoGroupDblClick(TLqCommonMouseButton button, const fw::TPoint& pos,
                                 const TLqHitInfoGroup& hit_info);
    void DoGroupExpand(TLqGroup* group) override;
    virtual void DoGroupExpanding(TLqGroup* group, bool& allow);
    void DoGroupFreeing(TLqGroup* group) override;
    void DoGroupGetCaption(TLqGroup* group, QString& caption) override;
    void DoGroupGetImageIndex(TLqGroup* group, TLqImageKind kind, int& image_index) override;
    void DoGroupGetImageList(TLqGroup* group, fw::TCustomImageList*& list) override;
    void DoGroupGetDetail(TLqGroup* group, int line, int& detail) override;
    void DoGroupGetDetailCount(TLqGroup* group, int& count) override;
    void DoGroupImageDraw(TLqGroup* group, fw::TCanvas* canvas, const TLqRectArrayObject& rects,
                          TLqAlphaBlender* blender) override;
    void DoGroupImageGetSize(TLqGroup* group, int& width, int& height) override;
    void DoGroupImageDrawIsCustom(TLqGroup* group, bool& is_custom) override;
    void DoGroupInitialize(TLqGroup* group) override;
    void DoGroupHotTrack(TLqGroup* group, TLqHotTrackState state, const fw::TPoint& pos) override;
    void DoGroupLoadFromStream(TLqGroup* group, fw::TStream* S, int version) override;
    void DoGroupPaintText(TLqGroup* group, fw::TCanvas* canvas) override;
    void DoGroupSaveToStream(TLqGroup* group, fw::TStream* S, int version) override;
    void DoGroupSelectionChanged(TLqGroup* group) override;
    void DoGroupSelectionChanging(TLqGroup* group, bool& allow) override;
    void DoGroupSetCaption(TLqGroup* group, const QString& caption) override;
    void DoGroupSetImageIndex(TLqGroup* group, TLqImageKind kind, int image_index) override;
    void DoGroupSetDetail(TLqGroup* group, int line, int detail) override;
    void DoGroupSetDetailCount(TLqGroup* group, int count) override;
    virtual void DoGroupStructureChange();
    virtual void DoGroupThumbnailDraw(TLqGroup* group, fw::TCanvas* canvas, const fw::TRect& rect,
                                      TLqAlphaBlender* blender, bool& do_default);
    void DoGroupVisibilityChanged(TLqGroup* group) override;
    void DoGroupVisibilityChanging(TLqGroup* group, bool& allow) override;
    virtual void DoHeaderDblClick(TLqCommonMouseButton button, const fw::TPoint& pos,
                                  fw::TShiftState shift);
    void DoHintCustomInfo(TLqCollectionItem* target, TLqHintInfo* info) override;
    void DoHintCustomDraw(TLqCollectionItem* target, TLqHintInfo* info) override;
    virtual void DoHintPopup(TLqCollectionItem* target, TLqHintType type,
                             const fw::TPoint& mouse_pos, QString& text, int& hide_timeout,
                             int& reshow_timeout, bool& allow);
    void DoIncrementalSearch(TLqCollectionItem* item, const QString& search_buffer,
                             int& compare_result) override;
    void DoInsertMarkPosition(TLqInsertMark* mark, int& drop_range) override;
    void DoItemCheckChange(TLqItem* item) override;
    void DoItemCheckChanging(TLqItem* item, bool& allow) override;
    virtual void DoItemClick(TLqItem* item, TLqCommonKeyStates keys,
                             TLqItemHitTestInfoSet hit_info);
    int DoItemCompare(TLqColumn* column, TLqGroup* group, TLqItem* item1, TLqItem* item2) override;
    virtual void DoItemContextMenu(const TLqHitInfoItem& hit_info, const fw::TPoint& window_point,
                                   fw::TPopupMenu*& menu, bool& handled);
    void DoItemCreateEditor(TLqItem* item, ILqCellEditor*& editor) override;
    void DoItemCustomView(TLqItem* item, TLqListStyle style, TLqViewItemClass& view) override;
    virtual void DoItemDblClick(TLqCommonMouseButton button, const fw::TPoint& pos,
                                const TLqHitInfoItem& hit_info);
    void DoItemEditAccepted(TLqItem* item) override;
    void DoItemEditBegin(TLqItem* item, int& column, bool& allow) override;
    void DoItemEdited(TLqItem* item, QVariant& new_value, bool& accept) override;
    void DoItemEditEnd(TLqItem* item) override;
    void DoItemGetEditMenu(ILqCellEditor* editor, fw::TPopupMenu*& menu) override;
    void DoItemEnableChange(TLqItem* item) override;
    void DoItemEnableChanging(TLqItem* item, bool& allow) override;
    void DoItemFreeing(TLqItem* item) override;
    void DoItemFocusChanged(TLqItem* item) override;
    void DoItemFocusChanging(TLqItem* item, bool& allow) override;
    void DoItemGetCaption(TLqItem* item, int column, QString& caption) override;
    void DoItemGetEditCaption(TLqItem* item, TLqColumn* column, QString& caption) override;
    void DoItemGetGroupKey(TLqItem* item, int column, uint32_t& key) override;
    void DoItemGetImageIndex(TLqItem* item, int column, TLqImageKind kind,
                             int& image_index) override;
    void DoItemGetImageList(TLqItem* item, int column, fw::TCustomImageList*& list) override;
    void DoItemGetStateImageList(TLqItem* item, int column, fw::TCustomImageList*& list) override;
    void DoItemGetTileDetail(TLqItem* item, int line, int& detail) override;
    void DoItemGetTileDetailCount(TLqItem* item, int& count) override;
    void DoItemHotTrack(TLqItem* item, TLqHotTrackState state, const fw::TPoint& pos) override;
    void DoItemImageDraw(TLqItem* item, TLqColumn* column, fw::TCanvas* canvas,
                         const TLqRectArrayObject& rects, TLqAlphaBlender* blender) override;
    void DoItemImageGetSize(TLqItem* item, TLqColumn* column, int& width, int& height) override;
    void DoItemImageDrawIsCustom(TLqItem* item, TLqColumn* column, bool& is_custom) override;
    void DoItemInitialize(TLqItem* item) override;
    void DoItemLoadFromStream(TLqItem* item, fw::TStream* S, int version) override;
    virtual void DoItemMouseDown(TLqItem* item, TLqCommonMouseButton button, bool& do_default);
    virtual void DoItemMouseUp(TLqItem* item, TLqCommonMouseButton button, bool& do_default);
    void DoItemPaintText(TLqItem* item, int position, fw::TCanvas* canvas) override;
    void DoItemSaveToStream(TLqItem* item, fw::TStream* S, int version) override;
    void DoItemSelectionChanged(TLqItem* item) override;
    void DoItemSelectionChanging(TLqItem* item, bool& allow) override;
    void DoItemSelectionsChanged() override;
    void DoItemSetCaption(TLqItem* item, int column, const QString& caption) override;
    void DoItemSetGroupKey(TLqItem* item, int column, uint32_t key) override;
    void DoItemSetImageIndex(TLqItem* item, int column, TLqImageKind kind,
                             int image_index) override;
    void DoItemSetTileDetail(TLqItem* item, int line, int detail) override;
    void DoItemSetTileDetailCount(TLqItem* item, int count) override;
    virtual void DoItemStructureChange();
    void DoItemThumbnailDraw(TLqItem* item, fw::TCanvas* canvas, const fw::TRect& rect,
                             TLqAlphaBlender* blender, bool& do_default) override;
    void DoItemVisibilityChanged(TLqItem* item) override;
    void DoItemVisibilityChanging(TLqItem* item, bool& allow) override;
    virtual void DoKeyAction(WORD& char_code, fw::TShiftState& shift, bool& do_default);
    void DoOLEDragEnd(IDataObject* data_object, TLqOLEDragResult result,
                      TLqCommonDropEffects result_effect, TLqCommonKeyStates keys) override;
    void DoOLEDragStart(IDataObject* data_object, TLqCommonDropEffects& available,
                        bool& allow_drag) override;
    void DoOLEQueryContineDrag(bool escape_key_pressed, TLqCommonKeyStates keys,
                               TLqOLEQueryDragResult& query_result) override;
    void DoOLEGiveFeedback(TLqCommonDropEffects effect, bool& use_default_cursors) override;
    void DoOLEDragEnter(IDataObject* data_object, TLqCommonKeyStates keys,
                        const fw::TPoint& window_pt, TLqCommonDropEffects available,
                        TLqCommonDropEffect& desired) override;
    void DoOLEDragOver(TLqCommonKeyStates keys, const fw::TPoint& window_pt,
                       TLqCommonDropEffects available, TLqCommonDropEffect& desired) override;
    void DoOLEDragLeave() override;
    void DoOLEDragDrop(IDataObject* data_object, TLqCommonKeyStates keys,
                       const fw::TPoint& window_pt, TLqCommonDropEffects available,
                       TLqCommonDropEffect& desired, bool& handled) override;
    void DoOLEGetCustomFormats(int direction, std::vector<FORMATETC>& formats) override;
    void DoOLEGetData(const FORMATETC& format_in, STGMEDIUM& medium, bool& handled) override;
    void DoOLEGetDataObject(IDataObject*& data_object) override;
    void DoPaintBkGnd(fw::TCanvas* canvas, const fw::TRect& window_rect, TLqAlphaBlender* blender,
                      bool& do_default) override;
    virtual void DoPaintHeaderBkGnd(fw::TCanvas* canvas, const fw::TRect& rect, bool& handled);
    void DoOLEQueryData(const FORMATETC& format_in, bool& format_available, bool& handled) override;
    virtual void DoResize(int delta_x, int delta_y);
    void DoScroll(int delta_x, int delta_y) override;
    void DoScrollEnd(TLqScrollDirection direction) override;
    void DoSortBegin() override;
    void DoSortEnd() override;
    virtual void DoThreadCallBack(TWMThreadRequest& message);
    virtual void DoViewChange();
    // Not virtual.
    void DoColumnStructureChange();
    void DoHintPauseTime(bool hint_window_shown, int& pause_delay);

protected:
    virtual TLqPaintInfoColumn* CreateColumnPaintInfo();
    virtual TLqPaintInfoGroup* CreateGroupPaintInfo();
    virtual TLqGroups* CreateGroups();
    virtual TLqPaintInfoItem* CreateItemPaintInfo();

    virtual void HandleMouseDown(TLqCommonMouseButton button, const fw::TWMMouse& message);
    virtual void HandleMouseUp(TLqCommonMouseButton button, const fw::TWMMouse& message);
    virtual void HandleDblClick(TLqCommonMouseButton button, const fw::TWMMouse& message);
    virtual void HandleKeyDown(const fw::TWMKey& message);
    // The framework's drag start; a failure only clears the drag states.
    void DoStartDrag() override;
    // The control's framework drag ended (the release went to the drag): no button and
    // no drag state of it stays.
    void DoEndDrag(fw::TObject* target, int x, int y) override;
    // The pointer left: nothing under it stays hot.
    void DoMouseExit() override;

    void DoUpdate() override;
    void CreateWnd() override;
    void Loaded() override;
    // The paint routine (painting.cpp): clip_rect in window coordinates; with
    // selected_only only the selected items are drawn, without background, header,
    // groups, grid lines or insert mark.
    void DoPaintRect(fw::TCanvas* canvas, const fw::TRect& clip_rect, bool selected_only) override;
    // The drag-selection rectangle while one is dragged, then OnAfterPaint.
    void DoPaintAfter(fw::TCanvas* canvas, const fw::TRect& clip_rect) override;
    void Notification(fw::TComponent* component, fw::TOperation operation) override;

private:
    // Whether the class is the control itself, whose dispatchers compare by default.
    bool compares_by_default() const;
    void set_images(fw::TCustomImageList*& field, fw::TCustomImageList* list);
    void group_font_changed(fw::TObject* sender);
    void header_font_changed(fw::TObject* sender);
    void notify_win_event(DWORD event);

    // Input (mouse_input.cpp, keyboard.cpp): true when the message was handled there.
    bool dispatch_input(fw::TMessage& message);
    void double_click_message(fw::TMessage& message);
    void kill_focus_message(fw::TMessage& message);
    void mouse_activate_message(fw::TMessage& message);
    void scroll_message(fw::TMessage& message);
    void destroy_message(fw::TMessage& message);
    void thread_call_back_message(fw::TMessage& message);
    bool button_state_set() const;
    void button_down_message(fw::TMessage& message, TLqCommonMouseButton button);
    // The part of the view under the pointer: the group and the item at a view point,
    // each with what of it was hit (item none when no group). Press, move, release and
    // double click find it once, here, and act on it.
    struct PointerHit {
        fw::TPoint view_point;
        TLqGroup* group = nullptr;
        TLqGroupHitTestInfoSet group_hit;
        TLqItem* item = nullptr;
        TLqItemHitTestInfoSet item_hit;
    };
    PointerHit pointer_hit(fw::TPoint view_point) const;
    // A press in the client area, at a window point, on what lies under it.
    struct MousePress {
        TLqCommonMouseButton button;
        TLqCommonKeyStates keys;
        fw::TPoint window_point;
        PointerHit at;
    };
    // True when the press fell on the group's expand button or check box and was taken.
    bool press_group_part(const MousePress& press);
    void press_item(const MousePress& press);
    // The press's selection rules on an item it selects, within the caller's batch.
    void press_to_select(const MousePress& press, TLqItem* item);
    void button_up_message(fw::TMessage& message, TLqCommonMouseButton button);
    void mouse_move_input(fw::TMessage& message);
    void start_pending_drag(fw::TMessage& message, TLqCommonKeyStates keys, fw::TPoint view_point);
    void hot_track(fw::TPoint client_pos, const PointerHit& hit);
    void check_click_released(const PointerHit& hit);
    void header_capture_mouse();
    void header_release_mouse();
    TLqColumn* column_at_x(int x) const;
    void release_capture();
    void key_down_message(fw::TMessage& message);
    // Messages (messages.cpp).
    void context_menu_message(fw::TMessage& message);
    void hint_show_message(fw::TMessage& message);
    void window_pos_changing_message(fw::TMessage& message);
    void window_pos_changed_message(fw::TMessage& message);
    void get_object_message(fw::TMessage& message);
    void edit_move_message();
    void drag_message(fw::TMessage& message);
    // Keyboard (keyboard.cpp).
    bool focus_first_if_none();
    // A key held with Ctrl: selecting all, the clipboard, fitting the cells' captions;
    // false for a key that is no such shortcut.
    bool control_shortcut(WORD key);
    // The arrows, Home, End and the page keys: the focus moves (selecting by the held
    // keys), or without navigation the view scrolls.
    void navigate_by_key(WORD key);
    void scroll_by_key(WORD key);

    // Owned objects, in the order of their creation.
    std::unique_ptr<TLqGestureManager> m_gesture;
    std::unique_ptr<fw::TFont> m_group_font;
    std::unique_ptr<TLqPaintInfoGroup> m_paint_info_group;
    std::unique_ptr<TLqPaintInfoItem> m_paint_info_item;
    std::unique_ptr<TLqPaintInfoColumn> m_paint_info_column;
    std::unique_ptr<TLqHotTrackManager> m_hot_track;
    std::unique_ptr<TLqBackgroundManager> m_background;
    std::unique_ptr<TLqScrollbarManager> m_scrollbars;
    fw::TInterfacePtr<fw::IUnknown> m_drop_target;
    std::unique_ptr<TLqDragRectManager> m_drag_rect;
    std::unique_ptr<TLqOLEDragManager> m_drag_manager;
    std::unique_ptr<TLqCheckManager> m_check_manager;
    std::unique_ptr<TLqSelectionManager> m_selection;
    std::unique_ptr<TLqGroups> m_groups;
    std::unique_ptr<TLqHeader> m_header;
    TLqStreamLoad* m_stream_load = nullptr;
    std::unique_ptr<TLqEditManager> m_edit_manager;
    std::unique_ptr<TLqGlobalImageManager> m_global_images;
    std::unique_ptr<TLqHintInfo> m_hint_info;
    std::unique_ptr<TLqCellSizes> m_cell_sizes;
    std::unique_ptr<TLqSortManager> m_sort;
    std::unique_ptr<fw::TBitmap> m_group_collapse_button;
    std::unique_ptr<fw::TBitmap> m_group_expand_button;
    std::unique_ptr<TLqGlobalItems> m_items;
    std::unique_ptr<TLqIncrementalSearchManager> m_incremental_search;
    std::unique_ptr<fw::TControlCanvas> m_scratch_canvas;

    bool m_allow_invisible_checked_items = false;
    uint8_t m_disabled_blend_alpha = 128;
    fw::TColor m_disabled_blend_color = fw::clWindow;
    fw::TAlignment m_hint_alignment = fw::taLeftJustify;
    fw::TCustomImageList* m_images_ex_large = nullptr;
    fw::TCustomImageList* m_images_group = nullptr;
    fw::TCustomImageList* m_images_large = nullptr;
    fw::TCustomImageList* m_images_small = nullptr;
    fw::TCustomImageList* m_images_state = nullptr;
    fw::TPoint m_last_mouse_pos{};
    // Where the button went down that may start a drag (client coordinates).
    fw::TPoint m_drag_press_pos{};
    fw::TInterfacePtr<fw::IUnknown> m_accessible;
    // The hint record handed to the hint window (made at the first hint).
    std::shared_ptr<TLqHintInfoRec> m_hint_data;
    // The window's size as the last WM_WINDOWPOSCHANGED left it. The framework stores a new
    // size before it moves the window, so Width and Height cannot tell a resize.
    int m_window_width = 0;
    int m_window_height = 0;
    // The client width while DoPaintRect runs, -1 otherwise: ClipHeader cuts the header
    // band off before every text of a paint, and asking the window each time is a
    // look-up of the handle.
    int m_paint_client_width = -1;
    // The header band's height while DoPaintRect runs, -1 otherwise, for the same reason.
    int m_paint_header_height = -1;
    fw::TNotifyEvent m_old_group_font_change;
    fw::TNotifyEvent m_old_header_font_change;
    fw::TPopupMenu* m_popup_menu_header = nullptr;
    bool m_show_group_margins = false;
    bool m_show_images = true;
    bool m_show_inactive = false;
    TLqControlStates m_states;
    TLqListStyle m_view = elsIcon;
    TLqDefaultWheelScroll m_wheel_mouse_default_scroll = edwsVert;
    bool m_wheel_mouse_scroll_modifier_enabled = true;
};

// The published form of the control (forms are built in code here, so it adds nothing).
class TLqListview : public TCustomLqListview {
public:
    using TCustomLqListview::TCustomLqListview;
};

// The control's unit start-up: the header's split cursor made the screen's cursor 768
// (when the forms unit runs), the clipboard format of column drags registered, the
// classes of items, groups (the task-panel group too) and columns registered for
// streaming by name, the shared alpha blender made and OLE started for the thread. Runs
// once; later calls only make the blender again and start OLE after a stop.
void InitializeListviewUnit();
// The control's unit stop: frees the shared alpha blender and stops the thread's OLE. A program calls it before
// the forms unit and the application go, never from a static destructor.
void FinalizeListviewUnit();
// The common-controls version the control takes as the platform's.
constexpr uint32_t kLqComCtl32Version = 0x00060000;

}

#endif

// The control's life cycle: construction and destruction, its owned objects, the
// creation of its window, the framework's loaded, notification and end-of-update calls,
// and the start-up and stop of the control's unit.
#include "listview/control/listview.h"

#include "framework/forms.h"
#include "listview/accessibility/task_panel.h"
#include "listview/control/header.h"
#include "listview/control/scoped_locks.h"
#include "listview/input/drag_managers.h"
#include "listview/input/hints.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/incremental_search.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/layout/cell_sizes.h"
#include "listview/layout/model_layout.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/model/sorting.h"
#include "listview/model/stream_io.h"
#include "listview/painting/alpha_blender.h"
#include "listview/painting/background.h"
#include "listview/painting/check_hot_track.h"
#include "listview/painting/model_painting.h"
#include "listview/painting/paint_info.h"
#include "platform/clipboard.h"
#include "platform/com.h"
#include "platform/user_input.h"

#include <mutex>

using namespace fw;

namespace vistrel::listview {

namespace {

// Registers a plain upcast from From* to To*. It compiles only where From* converts implicitly to
// To*.
template <typename To, typename From>
void hand_over_conversion()
{
    TLqConversion<To, From>::Set([](From* from) -> To* { return from; });
}

// The layers below the control reach it, its header and the objects of the layers above
// them through what is handed over here (model/layer_link.h), before the control makes
// any object of theirs.
void link_layers()
{
    hand_over_conversion<ILqModelHost, TCustomLqListview>();
    hand_over_conversion<ILqLayoutHost, TCustomLqListview>();
    hand_over_conversion<ILqPaintHost, TCustomLqListview>();
    hand_over_conversion<ILqInputHost, TCustomLqListview>();
    hand_over_conversion<ILqAccessibleHost, TCustomLqListview>();
    hand_over_conversion<ILqDragHeader, TLqHeader>();
    hand_over_conversion<ILqAccessibleHeader, TLqHeader>();
    // Layout and painting are handed over as their layers' own objects, not as casts of the
    // control.
    TLqLayerLink<ILqModelLayout>::Set(LqModelLayoutObject());
    TLqLayerLink<ILqModelPainting>::Set(LqModelPaintingObject());
}

}

TCustomLqListview::TCustomLqListview(TComponent* owner) : TLqCommonCanvasControl(owner)
{
    // Must come first: the objects made below may reach the control through these links.
    link_layers();
    m_gesture = std::make_unique<TLqGestureManager>(this);
    m_group_font = std::make_unique<TFont>();
    m_old_group_font_change = m_group_font->OnChange;
    // The font's earlier handler is kept in m_old_group_font_change before this one replaces it.
    m_group_font->OnChange = [this](TObject* sender) { group_font_changed(sender); };
    // Calls in the constructor reach this class's Create functions, never a subclass's overrides,
    // as the language requires during construction.
    m_paint_info_group.reset(CreateGroupPaintInfo());
    m_paint_info_item.reset(CreateItemPaintInfo());
    m_paint_info_column.reset(CreateColumnPaintInfo());
    // The bottom margin gets its own group paint info, separate from m_paint_info_group.
    m_paint_info_group->MarginBottom()->SetPaintInfo(new TLqPaintInfoGroup(this));
    m_hot_track = std::make_unique<TLqHotTrackManager>(this);
    SetParentColor(false);
    Brush()->SetColor(clWindow);
    // Parent colour is turned off first, so the window colour set here is not replaced by the
    // parent's.
    SetColor(clWindow);
    SetBevelInner(bvLowered);
    TControlStyle style = ControlStyle();
    style.Exclude(csAcceptsControls).Exclude(csCaptureMouse).Exclude(csOpaque);
    SetControlStyle(style);
    m_background = std::make_unique<TLqBackgroundManager>(this);
    m_scrollbars = std::make_unique<TLqScrollbarManager>(this);
    // The drop target is held as an IUnknown interface pointer, so its lifetime follows reference
    // counting rather than sole ownership like the other managers.
    m_drop_target = TInterfacePtr<IUnknown>::Adopt(new TLqDropTargetManager(this));
    m_drag_rect = std::make_unique<TLqDragRectManager>(this);
    m_drag_manager = std::make_unique<TLqOLEDragManager>(this);
    m_check_manager = std::make_unique<TLqCheckManager>(this);
    m_selection = std::make_unique<TLqSelectionManager>(this);
    // CreateGroups is virtual, but during construction this class's version runs.
    m_groups.reset(CreateGroups());
    m_header = std::make_unique<TLqHeader>(this);
    m_old_header_font_change = m_header->Font()->OnChange;
    // Header font changes go through header_font_changed; the earlier handler is kept in
    // m_old_header_font_change.
    m_header->Font()->OnChange = [this](TObject* sender) { header_font_changed(sender); };
    m_edit_manager = std::make_unique<TLqEditManager>(this);
    // The edit font is a copy of the control font at this point and does not follow later changes
    // by itself.
    m_edit_manager->Font()->Assign(Font());
    m_global_images = std::make_unique<TLqGlobalImageManager>(this);
    m_hint_info = std::make_unique<TLqHintInfo>(this);
    m_cell_sizes = std::make_unique<TLqCellSizes>(this);
    m_sort = std::make_unique<TLqSortManager>(this);
    SetTabStop(true);
    m_group_collapse_button = std::make_unique<TBitmap>();
    m_group_expand_button = std::make_unique<TBitmap>();
    m_items = std::make_unique<TLqGlobalItems>(this);
    m_incremental_search = std::make_unique<TLqIncrementalSearchManager>(this);
    m_scratch_canvas = std::make_unique<TControlCanvas>();
    // Bound to this control's window; ScratchCanvas hands it out only while a handle exists.
    m_scratch_canvas->SetControl(this);
}

void TCustomLqListview::BeforeDestruction()
{
    TLqCommonCanvasControl::BeforeDestruction();
    // A running edit ends first, while everything it shows is whole.
    m_edit_manager->ControlDestroying();
    // The groups and columns go while the control is whole, with their notifications;
    // the dispatchers that stay silent while destroying see csDestroying set. Nothing is
    // painted for them: the window goes next, and the handlers' owners may be going too.
    BeginUpdate();
    // Clear(true) runs inside the update lock, so the notifications fire while the lock is held.
    m_groups->Clear(true);
    m_header->Columns()->Clear(true);
    // With false, no UpdateWindow runs. DoUpdate returns at once once Destroying answers yes, and
    // OnEndUpdate is still raised.
    EndUpdate(false);
}

TCustomLqListview::~TCustomLqListview()
{
    // A second clear, which also covers the case where BeforeDestruction did not empty these
    // collections.
    m_groups->Clear(true);
    m_header->Columns()->Clear(true);
    // The window is destroyed while every manager still exists, so its destroy handling and the
    // drag unregistration still find them.
    DestroyHandle();
    m_drop_target.reset();
    m_gesture.reset();
    m_items.reset();
    m_group_expand_button.reset();
    m_group_collapse_button.reset();
    m_background.reset();
    m_scrollbars.reset();
    m_drag_rect.reset();
    m_drag_manager.reset();
    m_check_manager.reset();
    m_selection.reset();
    m_header.reset();
    m_edit_manager.reset();
    m_global_images.reset();
    m_cell_sizes.reset();
    m_group_font.reset();
    m_paint_info_column.reset();
    m_paint_info_group.reset();
    m_paint_info_item.reset();
    m_hot_track.reset();
    m_hint_info.reset();
    m_sort.reset();
    m_incremental_search.reset();
    m_scratch_canvas.reset();
    // The groups are released last, after every manager that was built with this control.
    m_groups.reset();
}

TLqPaintInfoColumn* TCustomLqListview::CreateColumnPaintInfo()
{
    return new TLqPaintInfoColumn(this);
}

TLqPaintInfoGroup* TCustomLqListview::CreateGroupPaintInfo()
{
    return new TLqPaintInfoGroup(this);
}

TLqGroups* TCustomLqListview::CreateGroups()
{
    return new TLqGroups(this);
}

TLqPaintInfoItem* TCustomLqListview::CreateItemPaintInfo()
{
    return new TLqPaintInfoItem(this);
}

TLqPaintInfoColumn* TCustomLqListview::GetPaintInfoColumn() const
{
    return m_paint_info_column.get();
}

TLqPaintInfoGroup* TCustomLqListview::GetPaintInfoGroup() const
{
    return m_paint_info_group.get();
}

TLqPaintInfoItem* TCustomLqListview::GetPaintInfoItem() const
{
    return m_paint_info_item.get();
}

void TCustomLqListview::SetPaintInfoColumn(TLqPaintInfoColumn* info)
{
    // Takes ownership of info. Passing the current object is ignored, because resetting a
    // unique_ptr to the pointer it already holds would delete the live object.
    if (info != m_paint_info_column.get())
        m_paint_info_column.reset(info);
}

void TCustomLqListview::SetPaintInfoGroup(TLqPaintInfoGroup* info)
{
    if (info != m_paint_info_group.get())
        m_paint_info_group.reset(info);
}

void TCustomLqListview::SetPaintInfoItem(TLqPaintInfoItem* info)
{
    if (info != m_paint_info_item.get())
        m_paint_info_item.reset(info);
}

void TCustomLqListview::SetBackGround(TLqBackgroundManager* manager)
{
    if (manager != m_background.get())
        m_background.reset(manager);
}

void TCustomLqListview::SetSelection(TLqSelectionManager* selection)
{
    if (selection != m_selection.get())
        m_selection.reset(selection);
}

void TCustomLqListview::SetGroupCollapseButton(TBitmap* bitmap)
{
    // Copies the bitmap, so the caller keeps its own. The copy is converted to 32-bit pixels.
    m_group_collapse_button->Assign(bitmap);
    m_group_collapse_button->SetPixelFormat(pf32bit);
}

void TCustomLqListview::SetGroupExpandButton(TBitmap* bitmap)
{
    m_group_expand_button->Assign(bitmap);
    m_group_expand_button->SetPixelFormat(pf32bit);
}

TCanvas* TCustomLqListview::ScratchCanvas()
{
    // Without a window the canvas has no DC to draw on, so callers get nullptr and must check for
    // it.
    return HandleAllocated() ? m_scratch_canvas.get() : nullptr;
}

void TCustomLqListview::DoUpdate()
{
    if (Destroying())
        return;
    m_groups->Rebuild(true);
    m_scrollbars->ReCalculateScrollbars(true, false);
    // The flags are copied before they are cleared, so a flag set again by one of the change
    // handlers below survives for the next update instead of being wiped.
    const TLqControlStates pending = m_states;
    m_states.Exclude(ebcsColumnStructureUpdatePending)
        .Exclude(ebcsGroupStructureUpdatePending)
        .Exclude(ebcsItemStructureUpdatePending);
    if (pending.Contains(ebcsColumnStructureUpdatePending))
        DoColumnStructureChange();
    if (pending.Contains(ebcsGroupStructureUpdatePending))
        DoGroupStructureChange();
    if (pending.Contains(ebcsItemStructureUpdatePending))
        DoItemStructureChange();
}

void TCustomLqListview::CreateWnd()
{
    TLqCommonCanvasControl::CreateWnd();
    // Records the size the window was created with.
    m_window_width = Width();
    m_window_height = Height();
    ApplyBorderStyles();
    DoUpdate();
    // A new window needs its drop targets registered again, each according to its manager's
    // Enabled setting.
    m_drag_manager->SetRegistered(m_drag_manager->Enabled());
    m_header->DragManager()->SetRegistered(m_header->DragManager()->Enabled());
}

void TCustomLqListview::Loaded()
{
    TLqCommonCanvasControl::Loaded();
    // Runs the deferred rebuild once all streamed properties are in.
    DoUpdate();
}

void TCustomLqListview::Notification(TComponent* component, TOperation operation)
{
    TLqCommonCanvasControl::Notification(component, operation);
    if (operation != opRemove)
        return;
    // References to a freed image list are cleared, so none of the slots keeps a dangling pointer.
    for (TCustomImageList** list :
         {&m_images_group, &m_images_ex_large, &m_images_large, &m_images_small, &m_images_state})
        if (*list == component)
            *list = nullptr;
    if (m_header && m_header->Images() == component)
        m_header->SetImages(nullptr);
}

void TCustomLqListview::group_font_changed(TObject*)
{
    // A font changed directly means the control no longer follows the parent's font; during
    // ebcsSettingParentFont the change comes from the parent and is left alone.
    if (!m_states.Contains(ebcsSettingParentFont))
        SetParentFont(false);
    // The group check covers calls made before m_groups is built.
    if (m_groups)
        m_groups->Rebuild(true);
}

void TCustomLqListview::header_font_changed(TObject*)
{
    if (!m_states.Contains(ebcsSettingParentFont))
        SetParentFont(false);
    if (m_groups)
        m_groups->Rebuild(true);
}

void InitializeListviewUnit()
{
    // The shared blender goes with each stop and comes back with the next start; so
    // does the GUI thread's OLE.
    CreateSharedAlphaBlender();
    // Paired with OleUninitialize in FinalizeListviewUnit; each start needs its own stop.
    OleInitialize(nullptr);
    static std::once_flag once;
    // Registration runs once per process, however often the unit is started and stopped.
    std::call_once(once, [] {
        // The common-controls version is a constant. The header's split cursor is the
        // platform's two-headed horizontal arrow.
        if (Screen != nullptr)
            Screen->SetCursors(kLqHeaderSplitCursor, LoadCursorW(nullptr, u"HSPLIT"));
        LqRegisterHeaderClipboardFormat();
        RegisterClass(&ClassOf<TLqGroup>());
        RegisterClass(LqItemClass<TLqGroupVirtual>());
        RegisterClass(LqItemClass<TLqGroupInterfaced>());
        RegisterClass(LqItemClass<TLqGroupStored>());
        RegisterClass(LqItemClass<TLqGroupTaskPanel>());
        RegisterClass(&ClassOf<TLqItem>());
        RegisterClass(LqItemClass<TLqItemVirtual>());
        RegisterClass(LqItemClass<TLqItemInterfaced>());
        RegisterClass(LqItemClass<TLqItemStored>());
        RegisterClass(&ClassOf<TLqColumn>());
        RegisterClass(LqItemClass<TLqColumnVirtual>());
        RegisterClass(LqItemClass<TLqColumnInterfaced>());
        RegisterClass(LqItemClass<TLqColumnStored>());
    });
}

void FinalizeListviewUnit()
{
    // Undoes InitializeListviewUnit's blender and OLE setup; the registrations stay in place.
    FreeSharedAlphaBlender();
    OleUninitialize();
}
}

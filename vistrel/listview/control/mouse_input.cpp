// The control's mouse side and its table of window messages: hit tests, presses,
// moves and releases with their selection rules, gestures, the pending states that
// turn a press into a drag, check-box clicks, hot tracking and double clicks.
#include "listview/accessibility/accessible.h"
#include "listview/common/input_conversions.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/control/scoped_locks.h"
#include "listview/input/drag_managers.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/incremental_search.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/check_hot_track.h"
#include "platform/scroll_bars.h"
#include "platform/system_metrics.h"

using namespace fw;

namespace vistrel::listview {

namespace {

// The message number that the table below routes to thread_call_back_message.
constexpr UINT kMsgThreadCallBack = 0x8164;
// These flags are ORed into whatever the base class returns for WM_GETDLGCODE.
constexpr LRESULT kDlgCodeArrowsAllKeysChars = 0x85;

TPoint message_point(const TMessage& message)
{
    // The point is in client (window) coordinates, not view coordinates.
    const TWMMouse mouse = TWMMouse::From(message);
    return TPoint{mouse.XPos, mouse.YPos};
}

bool any_button(TLqCommonKeyStates keys)
{
    // True when the key state of the message reports any of the three buttons held.
    return keys.Contains(cksLButton) || keys.Contains(cksRButton) || keys.Contains(cksMButton);
}

}

// ---- Hit tests and states --------------------------------------------------------------------

TPoint TCustomLqListview::ViewPoint(TPoint window_point) const
{
    // Every hit test below works on view coordinates, so window points pass through the scroll
    // bars' mapping first.
    return m_scrollbars->MapWindowToView(window_point, true);
}

TLqGroup* TCustomLqListview::GroupHitTest(TPoint viewport_point,
                                          TLqGroupHitTestInfoSet& hit_info) const
{
    // The hit set is reset first, so a miss returns null with an empty set.
    hit_info = TLqGroupHitTestInfoSet{};
    TLqGroup* group = m_groups->GroupByPoint(viewport_point);
    if (group != nullptr)
        group->HitTestAt(viewport_point, hit_info);
    return group;
}

TLqItem* TCustomLqListview::ItemHitTest(TPoint viewport_point, TLqGroup* group,
                                        TLqItemHitTestInfoSet& hit_info) const
{
    hit_info = TLqItemHitTestInfoSet{};
    // The group is optional. When none is given, it is looked up from the point. Without a group
    // or an item, the result is null with an empty set.
    if (group == nullptr)
        group = m_groups->GroupByPoint(viewport_point);
    if (group == nullptr)
        return nullptr;
    TLqItem* item = group->ItemByPoint(viewport_point);
    if (item != nullptr)
        item->HitTestAt(viewport_point, hit_info);
    return item;
}

TCustomLqListview::PointerHit TCustomLqListview::pointer_hit(TPoint view_point) const
{
    // The item is searched only inside the group found at the point. A point outside every group
    // leaves the item fields as the struct sets them.
    PointerHit hit;
    hit.view_point = view_point;
    hit.group = GroupHitTest(view_point, hit.group_hit);
    if (hit.group != nullptr)
        hit.item = ItemHitTest(view_point, hit.group, hit.item_hit);
    return hit;
}

bool TCustomLqListview::IsHeaderMouseMsg(TPoint client_pos, bool force)
{
    // While any of the three drags runs, the header gets no mouse messages unless force is set.
    const bool dragging = m_drag_rect->Dragging() || m_drag_manager->Dragging() ||
                          m_header->DragManager()->Dragging();
    if (dragging && !force)
        return false;
    // The header takes the message when it is shown and holds the point, or holds the capture, or
    // is still hot tracking a column.
    if ((HeaderInView() && LqContains(m_header->DisplayRect(), client_pos)) ||
        m_states.Contains(ebcsHeaderCapture))
        return true;
    return m_header->HotTrackedColumn() != nullptr;
}

bool TCustomLqListview::IsDragActive() const
{
    return m_states.Contains(ebcsDragPending) || m_states.Contains(ebcsDragging) ||
           m_states.Contains(ebcsDragSelectPending) || m_states.Contains(ebcsDragSelecting);
}

bool TCustomLqListview::button_state_set() const
{
    return m_states.Contains(ebcsLButtonDown) || m_states.Contains(ebcsRButtonDown) ||
           m_states.Contains(ebcsMButtonDown);
}

void TCustomLqListview::ClearMouseStates()
{
    // Every button, drag, pending and header-capture state goes.
    for (TLqControlState state :
         {ebcsLButtonDown, ebcsRButtonDown, ebcsMButtonDown, ebcsScrollButtonDown, ebcsDragPending,
          ebcsDragging, ebcsVCLDrag, ebcsDragSelectPending, ebcsDragSelecting,
          ebcsCheckboxClickPending, ebcsGroupExpandPending, ebcsHeaderCapture})
        m_states.Exclude(state);
    // The pending check is dropped here only when the control is not themed.
    if (!Themed())
        m_check_manager->SetPendingCheck(nullptr);
}

void TCustomLqListview::ClearDragStates()
{
    // Only the drag states go. Button states and a pending check click stay.
    for (TLqControlState state :
         {ebcsDragPending, ebcsDragging, ebcsVCLDrag, ebcsDragSelectPending, ebcsDragSelecting})
        m_states.Exclude(state);
}

void TCustomLqListview::ClearPendingDrag()
{
    m_states.Exclude(ebcsDragPending).Exclude(ebcsDragSelectPending);
    // The drag item is cleared together with the two pending states.
    m_drag_manager->SetDragItem(nullptr);
}

void TCustomLqListview::release_capture()
{
    // Capture is released only when this window holds it.
    if (HandleAllocated() && GetCapture() == Handle())
        ReleaseCapture();
}

void TCustomLqListview::header_capture_mouse()
{
    m_header->CaptureMouse();
}

void TCustomLqListview::header_release_mouse()
{
    m_header->ReleaseMouse();
}

void TCustomLqListview::BeginDragPending(TLqItem* hit_item, TPoint window_point, bool try_drag_rect,
                                         bool try_ole_drag, TLqCommonKeyStates keys)
{
    // The control takes focus and captures the mouse. m_drag_press_pos is kept for the threshold
    // test in mouse_move_input.
    TakeFocus();
    if (HandleAllocated())
        SetCapture(Handle());
    m_drag_press_pos = window_point;
    // Both managers are asked. The item drag wins when it accepts and has a drag item, and the
    // rectangle manager is then finalized. Otherwise an accepted rectangle sets drag-select
    // pending, and the item drag manager is finalized. When neither accepts, nothing becomes
    // pending, but the capture stays.
    const bool rect_accepted = try_drag_rect && m_drag_rect->InitializeDrag(window_point, keys);
    const bool ole_accepted =
        try_ole_drag && m_drag_manager->InitializeDrag(hit_item, window_point, keys);
    if (ole_accepted && m_drag_manager->DragItem() != nullptr) {
        m_states.Include(ebcsDragPending);
        m_drag_rect->FinalizeDrag(keys);
    } else if (rect_accepted) {
        m_states.Include(ebcsDragSelectPending);
        m_drag_manager->FinalizeDrag(keys);
    }
}

void TCustomLqListview::FinishDrag(TPoint window_point, TLqCommonKeyStates keys)
{
    // Whichever drag is running gets its end. After that, all mouse states are cleared and capture
    // is released.
    if (m_states.Contains(ebcsDragging)) {
        m_states.Exclude(ebcsDragging);
        m_drag_manager->DragEnd(Canvas(), window_point, keys);
    }
    if (m_states.Contains(ebcsDragSelecting)) {
        m_states.Exclude(ebcsDragSelecting);
        m_drag_rect->DragEnd(Canvas(), window_point, keys);
    }
    ClearMouseStates();
    release_capture();
}

// ---- The message table -----------------------------------------------------------------------

bool TCustomLqListview::dispatch_input(TMessage& message)
{
    // True means this method dealt with the message, including cases that call the base class
    // themselves. False sends it on to the base class from Dispatch.
    switch (message.Msg) {
    case WM_LBUTTONDOWN:
        button_down_message(message, cmbLeft);
        return true;
    case WM_RBUTTONDOWN:
        button_down_message(message, cmbRight);
        return true;
    case WM_MBUTTONDOWN:
        button_down_message(message, cmbMiddle);
        return true;
    case WM_LBUTTONUP:
        button_up_message(message, cmbLeft);
        return true;
    case WM_RBUTTONUP:
        button_up_message(message, cmbRight);
        return true;
    case WM_MBUTTONUP:
        button_up_message(message, cmbMiddle);
        return true;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        double_click_message(message);
        return true;
    case WM_MOUSEMOVE:
        mouse_move_input(message);
        return true;
    case WM_KEYDOWN:
        key_down_message(message);
        return true;
    case WM_CHAR:
        TLqCommonCanvasControl::Dispatch(message);
        // The base class sees the character before the incremental search does.
        m_incremental_search->HandleWMChar(message);
        return true;
    case WM_GETDLGCODE:
        TLqCommonCanvasControl::Dispatch(message);
        message.Result |= kDlgCodeArrowsAllKeysChars;
        return true;
    case WM_CONTEXTMENU:
        context_menu_message(message);
        return true;
    case CM_HINTSHOW:
        hint_show_message(message);
        return true;
    case CM_HINTSHOWPAUSE:
        // LParam points at the pause time, which the handler may change in place. A null LParam
        // skips the handler.
        if (message.LParam != 0)
            DoHintPauseTime(message.WParam != 0, *reinterpret_cast<int*>(message.LParam));
        TLqCommonCanvasControl::Dispatch(message);
        return true;
    case CM_DRAG:
        drag_message(message);
        return true;
    case WM_SETFOCUS:
        TLqCommonCanvasControl::Dispatch(message);
        // The whole client area is invalidated, with erasing, once the control gains focus.
        SafeInvalidateRect(nullptr, true);
        return true;
    case WM_KILLFOCUS:
        kill_focus_message(message);
        return true;
    case WM_MOUSEACTIVATE:
        mouse_activate_message(message);
        return true;
    case WM_HSCROLL:
    case WM_VSCROLL:
        scroll_message(message);
        return true;
    case WM_SIZE:
        // The header gets the size message before the base class does.
        m_header->HandleMessage(message);
        TLqCommonCanvasControl::Dispatch(message);
        return true;
    case WM_ERASEBKGND:
        message.Result = 1;
        return true;
    case WM_CLOSE:
        // Any running edit ends before the window closes.
        m_edit_manager->EndEdit();
        TLqCommonCanvasControl::Dispatch(message);
        return true;
    case WM_DESTROY:
        destroy_message(message);
        return true;
    case WM_WINDOWPOSCHANGING:
        window_pos_changing_message(message);
        return true;
    case WM_WINDOWPOSCHANGED:
        window_pos_changed_message(message);
        return true;
    case WM_GETOBJECT:
        get_object_message(message);
        return true;
    case kMsgEditMove:
        edit_move_message();
        return true;
    case kMsgThreadCallBack:
        thread_call_back_message(message);
        return true;
    default:
        return false;
    }
}

void TCustomLqListview::double_click_message(TMessage& message)
{
    // Only a left double click ends a running edit. After the base class, the button is derived
    // from the message number, with anything not left or right taken as middle.
    if (message.Msg == WM_LBUTTONDBLCLK)
        m_edit_manager->EndEdit();
    TLqCommonCanvasControl::Dispatch(message);
    const TLqCommonMouseButton button = message.Msg == WM_LBUTTONDBLCLK   ? cmbLeft
                                        : message.Msg == WM_RBUTTONDBLCLK ? cmbRight
                                                                          : cmbMiddle;
    HandleDblClick(button, TWMMouse::From(message));
}

void TCustomLqListview::kill_focus_message(TMessage& message)
{
    TLqCommonCanvasControl::Dispatch(message);
    // The hot object is dropped only when hot tracking is limited to the focused control. Losing
    // focus clears drag states but keeps button states.
    if (m_hot_track->OnlyFocused())
        m_hot_track->SetHotObject(TPoint{}, nullptr);
    SafeInvalidateRect(nullptr, true);
    ClearDragStates();
}

void TCustomLqListview::mouse_activate_message(TMessage& message)
{
    TLqCommonCanvasControl::Dispatch(message);
    // While an edit runs, the control stays out of focus and answers MA_NOACTIVATE. Otherwise it
    // takes focus and answers MA_ACTIVATE, replacing the base class's result.
    if (m_edit_manager->Editing()) {
        message.Result = MA_NOACTIVATE;
        return;
    }
    TakeFocus();
    message.Result = MA_ACTIVATE;
}

void TCustomLqListview::scroll_message(TMessage& message)
{
    TLqCommonCanvasControl::Dispatch(message);
    // ebcsScrolling is set by every scroll message except SB_ENDSCROLL, which clears it.
    if (LOWORD(message.WParam) == SB_ENDSCROLL)
        m_states.Exclude(ebcsScrolling);
    else
        m_states.Include(ebcsScrolling);
    if (message.Msg == WM_HSCROLL)
        m_scrollbars->WMHScroll(message);
    else
        m_scrollbars->WMVScroll(message);
    SafeInvalidateRect(nullptr, false);
}

void TCustomLqListview::destroy_message(TMessage& message)
{
    // The edit ends, accessibility is released and both drag targets are unregistered before the
    // base class destroys the window.
    m_edit_manager->EndEdit();
    LqAccessibleRelease(this);
    m_drag_manager->SetRegistered(false);
    m_header->DragManager()->SetRegistered(false);
    TLqCommonCanvasControl::Dispatch(message);
}

void TCustomLqListview::thread_call_back_message(TMessage& message)
{
    // The request starts with Result 0, and the handler's result becomes the message's result.
    TWMThreadRequest request{message.Msg, static_cast<int>(message.WParam),
                             reinterpret_cast<TObject*>(message.LParam), 0};
    DoThreadCallBack(request);
    message.Result = request.Result;
}

// ---- Press -----------------------------------------------------------------------------------

void TCustomLqListview::button_down_message(TMessage& message, TLqCommonMouseButton button)
{
    const TPoint position = message_point(message);
    // The button state is recorded before anything else, because button_state_set() decides in
    // HandleMouseDown whether a drag may become pending.
    switch (button) {
    case cmbLeft:
        m_states.Include(ebcsLButtonDown);
        break;
    case cmbRight:
        m_states.Include(ebcsRButtonDown);
        break;
    default:
        m_states.Include(ebcsMButtonDown);
        break;
    }
    TakeFocus();
    // A middle press never goes to the header.
    if (button != cmbMiddle && IsHeaderMouseMsg(position, false)) {
        // A left press captures the header's mouse before the header sees it. A right press is
        // handed over and then released.
        if (button == cmbLeft) {
            header_capture_mouse();
            m_header->HandleMessage(message);
        } else {
            m_header->HandleMessage(message);
            header_release_mouse();
        }
    } else {
        TLqCommonCanvasControl::Dispatch(message);
        HandleMouseDown(button, TWMMouse::From(message));
    }
    // The last position is the base for the gesture deltas in mouse_move_input.
    m_last_mouse_pos = position;
}

void TCustomLqListview::HandleMouseDown(TLqCommonMouseButton button, const TWMMouse& message)
{
    const TPoint window_point{message.XPos, message.YPos};
    const MousePress press{button, NativeToKeyStates(message.Keys), window_point,
                           pointer_hit(ViewPoint(window_point))};
    // Each press starts a new gesture path.
    m_gesture->ClearPath();

    // A press on a group part such as the expand button or check box ends here. An item is pressed
    // only inside an expanded group. Everything else counts as empty space: no group, a collapsed
    // group, or a group without an item under the point.
    if (TLqGroup* group = press.at.group) {
        if (press_group_part(press))
            return;
        if (group->Expanded() && press.at.item != nullptr) {
            press_item(press);
            return;
        }
    }
    // Empty space.
    if (m_drag_rect->MouseButton().Contains(button) && button_state_set() &&
        !m_edit_manager->Editing())
        BeginDragPending(nullptr, window_point, true, false, press.keys);
}

bool TCustomLqListview::press_group_part(const MousePress& press)
{
    TLqGroup* group = press.at.group;
    const TLqGroupHitTestInfoSet hit = press.at.group_hit;
    // Only the left button acts on group parts.
    if (press.button != cmbLeft)
        return false;
    if (IsExpandButtonHit(hit)) {
        bool allow = true;
        // A handler that vetoes still consumes the press: true is returned, so no item or
        // empty-space handling follows.
        if (group->Expanded())
            DoGroupCollapsing(group, allow);
        else
            DoGroupExpanding(group, allow);
        if (!allow)
            return true;
        // ebcsGroupExpandPending makes the following release do nothing in HandleMouseUp.
        UpdateLock lock(this);
        m_states.Include(ebcsGroupExpandPending);
        group->SetExpanded(!group->Expanded());
        TLqItem* focused = m_selection->FocusedItem();
        // When the focused item's group collapses, focus moves to the next visible item that is
        // enabled. If there is none, it is cleared.
        if (!group->Expanded() && focused != nullptr && focused->OwnerGroup() == group) {
            TLqItem* next = m_groups->NextVisibleItem(focused);
            while (next != nullptr && !next->Enabled())
                next = m_groups->NextVisibleItem(next);
            m_selection->SetFocusedItem(next);
        }
        return true;
    }
    if (hit.Contains(egtOnCheckbox)) {
        // A press on a check box only marks it as pending. check_click_released toggles it on
        // release.
        m_states.Include(ebcsCheckboxClickPending);
        m_hot_track->SetHotCheckObject(nullptr);
        m_check_manager->SetPendingCheck(group);
        return true;
    }
    return false;
}

void TCustomLqListview::press_item(const MousePress& press)
{
    TLqItem* item = press.at.item;
    const TLqItemHitTestInfoSet hit = press.at.item_hit;
    const TLqCommonMouseButton button = press.button;
    bool do_default = true;
    // DoItemMouseDown may veto all default handling of the press.
    DoItemMouseDown(item, button, do_default);
    if (!do_default)
        return;
    if (hit.Contains(ehtOnCheck) && button == cmbLeft) {
        m_states.Include(ebcsCheckboxClickPending);
        m_hot_track->SetHotCheckObject(nullptr);
        m_check_manager->SetPendingCheck(item);
        return;
    }
    TLqSelectionManager* selection = m_selection.get();
    // With selection disabled, a press only moves the focus rectangle, and only when the point
    // lies in the click-select area.
    if (!selection->Enabled()) {
        if (selection->UseFocusRect() && item->SelectionHitPt(press.at.view_point, eshtClickSelect))
            selection->SetFocusedItem(item);
        return;
    }
    const bool editing = m_edit_manager->Editing();
    // The batch covers the rest of the method, including press_to_select and BeginDragPending.
    SelectionBatch batch(selection, SelectionBatch::Order::Nested);
    // A press on the item outside its click-select area can start only a drag rectangle, never an
    // item drag.
    if (!item->SelectionHitPt(press.at.view_point, eshtClickSelect)) {
        if (m_drag_rect->MouseButton().Contains(button) && button_state_set() && !editing)
            BeginDragPending(item, press.window_point, true, false, press.keys);
        return;
    }
    // Selection needs a button reported in the key state and accepted by the selection manager.
    // Otherwise only an item drag can become pending.
    if (any_button(press.keys) && selection->MouseButton().Contains(button)) {
        press_to_select(press, item);
        return;
    }
    if (m_drag_manager->MouseButton().Contains(button) && button_state_set() && !editing)
        BeginDragPending(item, press.window_point, false, true, press.keys);
}

void TCustomLqListview::press_to_select(const MousePress& press, TLqItem* item)
{
    TLqSelectionManager* selection = m_selection.get();
    const TPoint P = press.at.view_point;
    const bool ctrl = press.keys.Contains(cksControl);
    const bool shift = press.keys.Contains(cksShift);
    // auto_edit is judged before selection changes. It needs a left press on the single selected
    // item, which must also be focused, inside its edit area, with the control focused.
    const bool auto_edit = press.button == cmbLeft && selection->Count() == 1 &&
                           selection->FocusedItem() == item && item->EditAreaHitPt(P) &&
                           item->Selected() && Focused();
    if (selection->MultiSelect()) {
        // In multi-select, a plain press on an unselected item clears the others. A Ctrl press
        // keeps focus where it is, and a Shift press selects from the anchor to this item. For
        // example, anchor at row 2 and Shift on row 5 select rows 2 to 5, passing !ctrl as the
        // last argument.
        if (!item->Selected() && !ctrl && !shift)
            selection->ClearAll();
        if (!item->Focused() && !ctrl)
            selection->SetFocusedItem(item);
        if (shift)
            selection->SelectRange(selection->AnchorItem(), item, selection->RectSelect(), !ctrl);
        else
            selection->SetAnchorItem(item);
    } else {
        if (!item->Focused())
            selection->SetFocusedItem(item);
        selection->SetAnchorItem(item);
        selection->ClearAll();
    }
    // A Ctrl press selects nothing here; the toggle happens on release in HandleMouseUp.
    if (!ctrl)
        item->SetSelected(true);
    // A drag rectangle is always tried. An item drag is tried only when the point lies in the
    // item's drag-select area.
    if ((m_drag_rect->MouseButton().Contains(press.button) ||
         m_drag_manager->MouseButton().Contains(press.button)) &&
        button_state_set())
        BeginDragPending(item, press.window_point, true, item->SelectionHitPt(P, eshtDragSelect),
                         press.keys);
    if (auto_edit) {
        // The timer starts from the press point, and starting a drag or a Ctrl release stops it.
        m_edit_manager->SetAutoEditStartClickPt(P);
        m_edit_manager->StartAutoEditTimer();
    }
}

// ---- Move ------------------------------------------------------------------------------------

void TCustomLqListview::mouse_move_input(TMessage& message)
{
    const TWMMouse mouse = TWMMouse::From(message);
    const TLqCommonKeyStates keys = NativeToKeyStates(mouse.Keys);
    const TPoint position{mouse.XPos, mouse.YPos};
    const TPoint P = ViewPoint(position);

    // The gesture gets the offset from the last seen position, not from the press.
    m_gesture->MouseMove(position.X - m_last_mouse_pos.X, position.Y - m_last_mouse_pos.Y, keys);

    if (IsHeaderMouseMsg(position, false)) {
        // Over the header, the list's hot object is dropped and the header takes the move.
        m_hot_track->SetHotObject(position, nullptr);
        m_header->HandleMessage(message);
    } else {
        if (m_hot_track->HotObject() == nullptr)
            SetCursor(crDefault);
        if (IsDragActive()) {
            TLqCommonDropEffect effect = cdeNone;
            if (m_states.Contains(ebcsDragSelecting)) {
                m_drag_rect->Drag(Canvas(), position, keys, effect);
            } else if (m_states.Contains(ebcsDragging)) {
                m_drag_manager->Drag(Canvas(), position, keys, effect);
            } else {
                // Pending: the drag starts once the pointer leaves the platform's drag
                // rectangle around the press.
                const int dx = GetSystemMetrics(SM_CXDRAG);
                // For example, a press at (100,100) with a drag size of 4 gives a rectangle from
                // 96 to 104 on both axes. A move to (110,100) leaves it and starts the pending
                // drag.
                const int dy = GetSystemMetrics(SM_CYDRAG);
                const TRect around{m_drag_press_pos.X - dx, m_drag_press_pos.Y - dy,
                                   m_drag_press_pos.X + dx, m_drag_press_pos.Y + dy};
                if (!around.Contains(position))
                    start_pending_drag(message, keys, P);
            }
        } else {
            // Hot tracking and the base class see moves only while no drag state is set.
            hot_track(position, pointer_hit(P));
            TLqCommonCanvasControl::Dispatch(message);
        }
    }
    m_last_mouse_pos = position;
}

void TCustomLqListview::start_pending_drag(TMessage& message, TLqCommonKeyStates keys, TPoint P)
{
    const TPoint position = message_point(message);
    const bool ctrl = keys.Contains(cksControl);
    // A pending drag-select becomes a selection rectangle. It clears the selection unless Ctrl or
    // Shift is held, stops auto edit, and enters the rectangle at the cursor's current client
    // position.
    if (m_states.Contains(ebcsDragSelectPending)) {
        m_states.Include(ebcsDragSelecting).Exclude(ebcsDragSelectPending);
        if (!ctrl && !keys.Contains(cksShift))
            m_selection->ClearAll();
        m_edit_manager->StopAutoEditTimer();
        m_drag_rect->BeginDrag(position, keys);
        POINT cursor{};
        GetCursorPos(&cursor);
        TLqCommonDropEffect effect = cdeNone;
        m_drag_rect->DragEnter(nullptr, Canvas(), ScreenToClient(TPoint{cursor.x, cursor.y}), keys,
                               effect);
        return;
    }
    if (!m_states.Contains(ebcsDragPending))
        return;
    // The item is hit-tested again at the current point, not the press point. With no item there,
    // the selection is cleared and the press falls back to drag-select pending when the rectangle
    // is enabled. A later move past the threshold then starts the rectangle.
    TLqItem* item = pointer_hit(P).item;
    if (item == nullptr) {
        m_selection->ClearAll();
        m_states.Exclude(ebcsDragPending);
        if (m_drag_rect->Enabled())
            m_states.Include(ebcsDragSelectPending);
        return;
    }
    // A Ctrl press selected nothing, so the dragged item is selected and focused now.
    if (ctrl) {
        item->SetSelected(true);
        item->SetFocused(true);
    }
    m_states.Include(ebcsDragging);
    if (m_drag_manager->DragType() == edtVCL)
        m_states.Include(ebcsVCLDrag);
    m_states.Exclude(ebcsDragPending);
    m_edit_manager->StopAutoEditTimer();
    // The drag runs to its end inside BeginDrag and swallows the button's release; the
    // release goes to the control afterwards, also when the drag fails.
    struct SwallowedRelease {
        TCustomLqListview* owner;
        WPARAM wparam;
        LPARAM lparam;
        // The release is sent again only for a button still recorded, checked in the order left,
        // right, middle. A right release first sets the cancel flag so context_menu_message skips
        // the menu. During an ebcsVCLDrag nothing is sent.
        ~SwallowedRelease() noexcept(false)
        {
            const TLqControlStates states = owner->States();
            if (states.Contains(ebcsVCLDrag))
                return;
            if (states.Contains(ebcsLButtonDown)) {
                owner->Perform(WM_LBUTTONUP, wparam, lparam);
            } else if (states.Contains(ebcsRButtonDown)) {
                owner->IncludeState(ebcsCancelContextMenu);
                owner->Perform(WM_RBUTTONUP, wparam, lparam);
            } else if (states.Contains(ebcsMButtonDown)) {
                owner->Perform(WM_MBUTTONUP, wparam, lparam);
            }
        }
    } release{this, message.WParam, message.LParam};
    m_drag_manager->BeginDrag(position, keys);
}

void TCustomLqListview::hot_track(TPoint client_pos, const PointerHit& hit)
{
    TLqCollectionItem* check_target = nullptr;
    TLqCollectionItem* hot_target = nullptr;
    TLqGroup* group = hit.group;
    const TLqGroupHitTestInfoSet group_hit = hit.group_hit;
    if (group != nullptr) {
        const TLqHotTrackRectGroups track = m_hot_track->GroupTrack();
        // A check box on the group outranks every hot-track part. The group is hot only for parts
        // the group track set names.
        if (group_hit.Contains(egtOnCheckbox))
            check_target = group;
        else if (track.Contains(htgAnyWhere) ||
                 (track.Contains(htgIcon) && group_hit.Contains(egtOnIcon)) ||
                 (track.Contains(htgText) && group_hit.Contains(egtOnText)) ||
                 (track.Contains(htgTopMargin) && group_hit.Contains(egtOnHeader)) ||
                 (track.Contains(htgBottomMargin) && group_hit.Contains(egtOnFooter)) ||
                 (track.Contains(htgLeftMargin) && group_hit.Contains(egtOnLeftMargin)) ||
                 (track.Contains(htgRightMargin) && group_hit.Contains(egtOnRightMargin)))
            hot_target = group;
    }
    // The item is considered only when the group yielded neither a check target nor a hot target.
    if (check_target == nullptr && hot_target == nullptr) {
        TLqItem* item = hit.item;
        const TLqItemHitTestInfoSet item_hit = hit.item_hit;
        if (item != nullptr) {
            const TLqHotTrackRectItems track = m_hot_track->ItemTrack();
            if (item_hit.Contains(ehtOnCheck))
                check_target = item;
            else if (track.Contains(htiAnyWhere) ||
                     (track.Contains(htiIcon) && item_hit.Contains(ehtOnIcon)) ||
                     (track.Contains(htiText) && item_hit.Contains(ehtOnText)))
                hot_target = item;
        }
    }
    // While a check click pends, the pending object's hover flag is updated. No box becomes the
    // hot check object.
    if (m_states.Contains(ebcsCheckboxClickPending)) {
        if (TLqCollectionItem* pending = m_check_manager->PendingObject())
            pending->SetCheckHovering(check_target != pending);
        check_target = nullptr;
    }
    if (m_hot_track->Enabled()) {
        // The hot object is set only when no check is pending, focus rules allow it, the point is
        // inside the client area and the target is enabled. Otherwise it is cleared.
        const bool allowed = m_check_manager->PendingObject() == nullptr &&
                             (Focused() || !m_hot_track->OnlyFocused()) &&
                             ClientRect().Contains(client_pos);
        m_hot_track->SetHotObject(
            client_pos,
            allowed && hot_target != nullptr && hot_target->Enabled() ? hot_target : nullptr);
        m_hot_track->SetHotCheckObject(check_target);
    } else {
        m_hot_track->SetHotCheckObject(nullptr);
    }
}

void TCustomLqListview::DoMouseExit()
{
    TLqCommonCanvasControl::DoMouseExit();
    // The pointer leaving the control clears the hot object. m_hot_track is checked because it may
    // be null.
    if (m_hot_track)
        m_hot_track->SetHotObject(TPoint{0, 0}, nullptr);
}

// ---- Release ---------------------------------------------------------------------------------

void TCustomLqListview::button_up_message(TMessage& message, TLqCommonMouseButton button)
{
    const TPoint position = message_point(message);
    switch (button) {
    case cmbLeft: {
        // The ebcsVCLDrag state is read before the release is handled. A drag of that type keeps
        // its pending drag item and, at the end, all its states.
        const bool vcl_drag = m_states.Contains(ebcsVCLDrag);
        if (IsHeaderMouseMsg(position, false)) {
            m_header->HandleMessage(message);
            // The header also gets a move at the release point after the release.
            TMessage move{WM_MOUSEMOVE, message.WParam, message.LParam, 0};
            m_header->HandleMessage(move);
            header_release_mouse();
        } else {
            if (!vcl_drag)
                ClearPendingDrag();
            TLqCommonCanvasControl::Dispatch(message);
            HandleMouseUp(cmbLeft, TWMMouse::From(message));
            release_capture();
        }
        if (!m_states.Contains(ebcsVCLDrag))
            ClearMouseStates();
        return;
    }
    case cmbRight:
        if (!IsHeaderMouseMsg(position, false)) {
            // A release during any drag sets the cancel flag, so the menu the base class asks for
            // is skipped once.
            if (m_states.Contains(ebcsDragging) || m_states.Contains(ebcsVCLDrag) ||
                m_states.Contains(ebcsDragSelecting))
                m_states.Include(ebcsCancelContextMenu);
            if (message.Result == 0)
                HandleMouseUp(cmbRight, TWMMouse::From(message));
            ClearPendingDrag();
            // The platform's handling asks for the context menu.
            TLqCommonCanvasControl::Dispatch(message);
            release_capture();
        } else {
            TLqCommonCanvasControl::Dispatch(message);
            if (message.Result == 0)
                m_header->HandleMessage(message);
            if (m_header->HotTrackedColumn() != nullptr) {
                TMessage move{WM_MOUSEMOVE, message.WParam, message.LParam, 0};
                m_header->HandleMessage(move);
            }
            header_release_mouse();
        }
        ClearMouseStates();
        return;
    default:
        // A middle release is handled before the pending drag is cleared, and the base class sees
        // it after that.
        HandleMouseUp(cmbMiddle, TWMMouse::From(message));
        ClearPendingDrag();
        TLqCommonCanvasControl::Dispatch(message);
        release_capture();
        ClearMouseStates();
        return;
    }
}

void TCustomLqListview::HandleMouseUp(TLqCommonMouseButton button, const TWMMouse& message)
{
    const TLqCommonKeyStates keys = NativeToKeyStates(message.Keys);
    const TPoint window_point{message.XPos, message.YPos};
    const TPoint P = ViewPoint(window_point);
    const bool ctrl = keys.Contains(cksControl);
    const bool shift = keys.Contains(cksShift);

    bool do_default_mouse_action = false;
    // The gesture handler runs only for a recorded path outside drags, check clicks and group
    // toggles. Setting the flag stops the item and group handling below, but not the check-click
    // and drag endings.
    if (m_gesture->Enabled() && !m_gesture->Path().isEmpty() && !m_states.Contains(ebcsDragging) &&
        !m_states.Contains(ebcsDragSelecting) && !m_states.Contains(ebcsCheckboxClickPending) &&
        !m_states.Contains(ebcsGroupExpandPending))
        DoMouseGesture(m_gesture->Path(), do_default_mouse_action);

    // A release without a recorded press, or one ending a group toggle, does nothing more.
    if (!button_state_set() || m_states.Contains(ebcsGroupExpandPending))
        return;
    const PointerHit hit = pointer_hit(P);
    if (m_states.Contains(ebcsCheckboxClickPending)) {
        check_click_released(hit);
        return;
    }
    if (m_states.Contains(ebcsDragSelecting)) {
        FinishDrag(window_point, keys);
        return;
    }
    if (m_states.Contains(ebcsDragging)) {
        if (!m_states.Contains(ebcsVCLDrag))
            FinishDrag(window_point, keys);
        return;
    }
    if (do_default_mouse_action)
        return;
    TLqItem* item = hit.item;
    TLqSelectionManager* selection = m_selection.get();
    if (item != nullptr) {
        bool do_default = true;
        DoItemMouseUp(item, button, do_default);
        if (!do_default)
            return;
        // The click handler runs before selection changes and cannot veto them.
        DoItemClick(item, keys, hit.item_hit);
        if (!selection->MouseButton().Contains(button))
            return;
        // A release outside the click-select area clears the selection.
        if (!item->SelectionHitPt(P, eshtClickSelect)) {
            selection->ClearAll();
        } else if (selection->MultiSelect()) {
            // A plain left release on a selected item keeps only that item selected. A Ctrl+left
            // release toggles the item unless Shift is also held, focuses it and stops auto edit.
            if (!shift && !ctrl && button == cmbLeft && item->Selected()) {
                selection->ClearAllExcept(item);
            } else if (ctrl && button == cmbLeft) {
                m_edit_manager->StopAutoEditTimer();
                if (!shift)
                    item->SetSelected(!item->Selected());
                item->SetFocused(true);
            }
        }
        return;
    }
    // A release on empty space reports the group, if any, and clears the selection when the
    // selection manager takes the button.
    if (hit.group != nullptr)
        DoGroupClick(hit.group, keys, hit.group_hit);
    if (selection->MouseButton().Contains(button))
        selection->ClearAll();
}

// A check box toggles only when the release lies on the box that took the press: a
// press on one box and a release on another toggles neither.
void TCustomLqListview::check_click_released(const PointerHit& hit)
{
    TLqCollectionItem* pending = m_check_manager->PendingObject();
    TLqGroup* group = hit.group;
    if (pending != nullptr && pending == group) {
        if (hit.group_hit.Contains(egtOnCheckbox))
            group->SetChecked(!group->Checked());
    } else if (pending != nullptr && pending == hit.item) {
        if (hit.item_hit.Contains(ehtOnCheck))
            hit.item->SetChecked(!hit.item->Checked());
    }
    // The pending object's flags and the pending check are reset in every case.
    if (pending != nullptr) {
        pending->SetCheckHovering(false);
        pending->SetCheckPending(false);
    }
    m_check_manager->SetPendingCheck(nullptr);
}

// ---- Double click ----------------------------------------------------------------------------

// The visible column whose span holds the view's x, first in index order; the header
// lays its columns out at the view's x coordinates.
TLqColumn* TCustomLqListview::column_at_x(int x) const
{
    TLqColumns* columns = m_header->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        TLqColumn* column = columns->Items(i);
        // Left is inclusive and Right exclusive. With columns at 0 to 100 and 100 to 250, x = 100
        // gives the second column.
        if (column->Visible() && column->ViewRect().Left <= x && x < column->ViewRect().Right)
            return column;
    }
    return nullptr;
}

void TCustomLqListview::HandleDblClick(TLqCommonMouseButton button, const TWMMouse& message)
{
    const TPoint window_point{message.XPos, message.YPos};
    const TPoint P = ViewPoint(window_point);
    // A double click above the header's height goes to the header, always as a left double click,
    // whatever the button.
    if (HeaderInView() && m_header->Visible() && window_point.Y < m_header->Height()) {
        TMessage header_message{WM_LBUTTONDBLCLK, message.Keys,
                                static_cast<LPARAM>(MAKELPARAM(message.XPos, message.YPos)), 0};
        m_header->HandleMessage(header_message);
        return;
    }
    DoDblClick(button, window_point, KeysToShiftState(message.Keys));
    // Found after the handler, which may have changed what lies under the pointer.
    const PointerHit hit = pointer_hit(P);
    if (TLqItem* item = hit.item) {
        // An item gets the double click only inside its click-select area, and with a column only
        // while the header is in view.
        if (item->SelectionHitPt(P, eshtClickSelect)) {
            const TLqHitInfoItem item_info{item, item->OwnerGroup(),
                                           HeaderInView() ? column_at_x(P.X) : nullptr,
                                           hit.item_hit};
            DoItemDblClick(button, window_point, item_info);
        }
        return;
    }
    if (hit.group != nullptr)
        DoGroupDblClick(button, window_point, TLqHitInfoGroup{hit.group, hit.group_hit});
}

}

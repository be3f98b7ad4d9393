// The control's window messages: the table that routes them, the context menu, hints,
// size changes, the accessibility request, the edit manager's move message and the
// framework's own drag and drop.
#include "framework/forms.h"
#include "framework/menus.h"
#include "listview/accessibility/accessible.h"
#include "listview/common/input_conversions.h"
#include "listview/common/text_routines.h"
#include "listview/control/header.h"
#include "listview/control/listview.h"
#include "listview/input/drag_managers.h"
#include "listview/input/hints.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/incremental_search.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/background.h"
#include "listview/painting/item_view.h"
#include "platform/drag_and_accessibility.h"
#include "platform/system_metrics.h"
#include "platform/user_paint.h"

#include <algorithm>
#include <climits>

using namespace fw;

namespace vistrel::listview {

namespace {

// The caption is measured as painted: wrapped in the label's width, aligned to its
// left edge, nothing drawn.
constexpr DrawTextFlags kTipMeasureFlags = dtfLeft | dtfCalcRect | dtfCalcRectAlign;

}

// ---- Routing -----------------------------------------------------------------------------------

void TCustomLqListview::Dispatch(TMessage& message)
{
    // Only these three messages are handled here. Every other message first goes to
    // dispatch_input, and the base class sees it only when that table returns false.
    switch (message.Msg) {
    case WM_ERASEBKGND:
        // The paint routine draws all of the background.
        message.Result = 1;
        return;
    case CM_FONTCHANGED:
        // The base class runs first, so Font() already holds the new font when it is copied into
        // the edit manager. The groups are then rebuilt with it.
        TLqCommonCanvasControl::Dispatch(message);
        m_edit_manager->Font()->Assign(Font());
        m_groups->Rebuild(true);
        return;
    case CM_PARENTFONTCHANGED:
        TLqCommonCanvasControl::Dispatch(message);
        // The parent's font is copied only when the control follows it and a parent exists. The
        // groups are rebuilt in either case.
        if (ParentFont() && Parent() != nullptr) {
            m_states.Include(ebcsSettingParentFont);
            // ebcsSettingParentFont stays set while the three fonts are assigned. This local
            // guard's destructor removes it on every way out of the block, including an exception
            // thrown by Assign.
            struct Exclude {
                TLqControlStates& states;
                ~Exclude() { states.Exclude(ebcsSettingParentFont); }
            } exclude{m_states};
            m_group_font->Assign(Parent()->Font());
            m_header->Font()->Assign(Parent()->Font());
            m_edit_manager->Font()->Assign(Parent()->Font());
        }
        m_groups->Rebuild(true);
        return;
    default:
        if (!dispatch_input(message))
            TLqCommonCanvasControl::Dispatch(message);
        return;
    }
}

// ---- Context menu ----------------------------------------------------------------------------

void TCustomLqListview::context_menu_message(TMessage& message)
{
    // The cancel flag is cleared on every way out of this method. A flag set by a right-button
    // release during a drag therefore suppresses this one menu and no later one.
    struct ClearCancel {
        TLqControlStates& states;
        ~ClearCancel() { states.Exclude(ebcsCancelContextMenu); }
    } clear_cancel{m_states};

    // While an edit runs or a gesture path is being recorded, the control offers no menu of its
    // own. The base class gets the message with Result already set to 1.
    if (m_edit_manager->Editing() || (m_gesture->Enabled() && !m_gesture->Path().isEmpty())) {
        message.Result = 1;
        TLqCommonCanvasControl::Dispatch(message);
        return;
    }
    // A suppressed menu leaves the message untouched. Neither the handlers nor the base class see
    // it.
    if (m_states.Contains(ebcsCancelContextMenu))
        return;
    bool handled = false;
    TPopupMenu* menu = nullptr;
    TPoint pt{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    // Both coordinates are -1 when the menu is asked for from the keyboard. With a selection and
    // the cursor inside the client area, the cursor is used; otherwise the client origin is used.
    // Either one is replaced below by the first selected item's corner whenever First() returns an
    // item.
    if (pt.X == -1 && pt.Y == -1) {
        // The menu key: the first selected item, or the control's corner.
        const bool selected = m_selection->Count() > 0;
        POINT cursor{};
        GetCursorPos(&cursor);
        const TPoint cursor_client = ScreenToClient(TPoint{cursor.x, cursor.y});
        pt = ClientToScreen(selected && ClientRect().Contains(cursor_client) ? cursor_client
                                                                             : TPoint{0, 0});
        if (selected) {
            if (TLqItem* item = m_selection->First()) {
                // The item's corner where it shows in the window.
                pt =
                    ClientToScreen(m_scrollbars->MapViewToWindow(item->ViewRect().TopLeft(), true));
                // No real hit test is run here. The item is reported as hit on its icon and label,
                // with no column.
                TLqHitInfoItem hit{item, item->OwnerGroup(), nullptr, {ehtOnIcon, ehtOnLabel}};
                DoItemContextMenu(hit, pt, menu, handled);
            }
        }
    } else {
        const TPoint client = ScreenToClient(pt);
        // A press in the header's area is left to the header.
        if (IsHeaderMouseMsg(client, false)) {
            m_header->HandleMessage(message);
            // Without a menu of the header's the message takes its default way.
            if (message.Result == 0)
                TLqCommonCanvasControl::Dispatch(message);
            return;
        } else {
            // Dropping the pending states keeps a later mouse move from turning this right press
            // into a drag or drag-select once the menu is done.
            m_states.Exclude(ebcsDragSelectPending).Exclude(ebcsDragPending);
            // Hit tests work on view coordinates. pt stays in screen coordinates for the popup and
            // the handlers.
            const TPoint P = ViewPoint(client);
            TLqGroupHitTestInfoSet group_hit;
            if (TLqGroup* group = GroupHitTest(P, group_hit)) {
                TLqItemHitTestInfoSet item_hit;
                TLqItem* item = ItemHitTest(P, group, item_hit);
                // The item handler runs only when the hit test found some part of the item. The
                // group handler gets the press only when the item handler neither supplied a menu
                // nor marked it handled.
                if (item != nullptr && !item_hit.Empty())
                    DoItemContextMenu(TLqHitInfoItem{item, group, nullptr, item_hit}, pt, menu,
                                      handled);
                if (menu == nullptr && !handled)
                    DoGroupContextMenu(TLqHitInfoGroup{group, group_hit}, pt, menu, handled);
            }
        }
    }
    // The control-wide handler is the last to be asked. Once anything marks the press handled, no
    // menu is shown, even one an item or group handler returned.
    if (!handled)
        DoContextMenu(pt, handled);
    if (handled)
        return;
    // A menu from a handler pops up at the screen point, and the message ends with Result 1.
    // Without one, the base class handles the message.
    if (menu != nullptr) {
        menu->Popup(pt.X, pt.Y);
        message.Result = 1;
    } else {
        TLqCommonCanvasControl::Dispatch(message);
    }
}

// ---- Hints -----------------------------------------------------------------------------------

bool TCustomLqListview::CaptionNeedsTip(TLqItem* item, QString& text)
{
    // text is cleared first, so a false result always leaves it empty. The focused item never gets
    // a caption tip.
    text.clear();
    if (item == nullptr || item->Focused())
        return false;
    TCanvas* canvas = Canvas();
    // Only the caption in the first visible column is measured, laid out with that column's
    // rectangles.
    TLqColumn* column = m_header->FirstVisibleColumn();
    TLqRectArrayObject rects;
    item->ItemRectArray(column, canvas, rects);
    TLqViewItem* view = item->View();
    // The item's text font is loaded into the canvas before measuring, so the size matches what
    // painting uses.
    view->LoadTextFont(item, 0, canvas, false);
    const int lines = view->PaintTextLineCount(item, column);
    const QString caption = item->Caption();
    TRect measured = rects.LabelRect;
    // measured starts as the label rectangle, and the calc-rect flag makes the call replace it
    // with the extent the caption needs over the painted number of lines. For example, a TextRect
    // of 80×16 against a measured 120×16 fails the width test, so the caption gets a tip.
    DrawTextWithFlags(canvas->Handle(), caption, measured, kTipMeasureFlags, lines);
    if (rects.TextRect.Width() >= measured.Width() && rects.TextRect.Height() >= measured.Height())
        return false;
    text = caption;
    return true;
}

void TCustomLqListview::hint_show_message(TMessage& message)
{
    // LParam carries the hint info. Each path that refuses the hint returns with Result 1 and
    // never reaches the base class.
    auto* info = reinterpret_cast<THintInfo*>(message.LParam);
    if (info == nullptr || m_drag_manager->Dragging() || m_drag_rect->Dragging()) {
        message.Result = 1;
        return;
    }
    // The record is made once and reused for every hint. Its address is handed to the hint window
    // through info->HintData, and the control keeps ownership of it.
    if (!m_hint_data)
        m_hint_data = std::make_shared<TLqHintInfoRec>();
    TLqHintInfoRec& data = *m_hint_data;

    const TPoint P = ViewPoint(info->CursorPos);
    TLqCollectionItem* target = nullptr;
    TLqItemHitTestInfoSet item_hit;
    TLqItem* item = ItemHitTest(P, nullptr, item_hit);
    TLqGroupHitTestInfoSet group_hit;
    TLqGroup* group = nullptr;
    // An item is the target only when the point lies in its click-select bounds. Otherwise item is
    // reset to null, so the tooltip and cursor-rect steps below ignore it, and the group under the
    // point becomes the target; that group may be null.
    if (item != nullptr && item_hit.Contains(ehtOnClickSelectBounds)) {
        target = item;
    } else {
        item = nullptr;
        group = GroupHitTest(P, group_hit);
        target = group;
    }
    // The record starts from the control's hint type and text and the framework's timeouts, and
    // DoHintPopup may change any of them. allow starts false, so the handler must set it to true
    // for a hint to show.
    data.HintType = HintType();
    data.HintStr = Hint();
    data.ReshowTimeout = info->ReshowTimeout;
    data.HideTimeout = info->HideTimeout;
    bool allow = false;
    DoHintPopup(target, data.HintType, info->CursorPos, data.HintStr, data.HideTimeout,
                data.ReshowTimeout, allow);
    // A handler that clears the text refuses the hint.
    if (data.HintStr.isEmpty())
        allow = false;
    info->ReshowTimeout = data.ReshowTimeout;
    // The handler's hide timeout holds; it may change it as it may the reshow timeout.
    info->HideTimeout = data.HideTimeout;
    // The tooltip rectangle spans the primary screen's width, with a height of 0.
    data.ToolTipRect = TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), 0};
    // For the tooltip type, the handler's verdict is replaced. A tip shows only when the hovered
    // item's caption does not fit, and the caption becomes the text.
    if (data.HintType == ehtToolTip) {
        allow = false;
        QString caption;
        if (item != nullptr && CaptionNeedsTip(item, caption)) {
            allow = true;
            data.HintStr = caption;
        }
    }
    if (!allow) {
        message.Result = 1;
        return;
    }
    // The hint window receives the record through HintData. If the framework's own text is empty,
    // a non-empty placeholder is put in; the text to show travels in data.HintStr.
    info->HintWindowClass = HintWindowClassOf<TLqHintWindow>();
    info->HintData = &data;
    if (info->HintStr.isEmpty())
        info->HintStr = QStringLiteral("Dummy");
    // The cursor rectangle becomes the hovered item's bounds, or the bounds of the group margin
    // under the point, converted from view to window coordinates. A point on a group outside its
    // four margins keeps the framework's rectangle.
    TRect cursor_rect = info->CursorRect;
    bool have_rect = false;
    if (item != nullptr) {
        cursor_rect = item->ViewRect();
        have_rect = true;
    } else if (group != nullptr) {
        have_rect = true;
        if (group_hit.Contains(egtOnRightMargin))
            cursor_rect = group->BoundsRectRightMargin();
        else if (group_hit.Contains(egtOnLeftMargin))
            cursor_rect = group->BoundsRectLeftMargin();
        else if (group_hit.Contains(egtOnHeader))
            cursor_rect = group->BoundsRectTopMargin();
        else if (group_hit.Contains(egtOnFooter))
            cursor_rect = group->BoundsRectBottomMargin();
        else
            have_rect = false;
    }
    if (have_rect)
        info->CursorRect = m_scrollbars->MapViewRectToWindowRect(cursor_rect, true);
    // The final fields are copied into the record only after CursorRect has been adjusted, so the
    // hint window reads the same values the framework uses.
    data.HintControl = info->HintControl;
    data.HintWindowClass = info->HintWindowClass;
    data.HintPos = info->HintPos;
    data.HintMaxWidth = info->HintMaxWidth;
    data.HintColor = info->HintColor;
    data.CursorRect = info->CursorRect;
    data.CursorPos = info->CursorPos;
    data.Listview = this;
    data.HintData = nullptr;
    data.TargetObj = target;
    TLqCommonCanvasControl::Dispatch(message);
}

// ---- Size, accessibility, editing, framework drags -------------------------------------------

void TCustomLqListview::window_pos_changing_message(TMessage& message)
{
    // The new size is compared with m_window_width and m_window_height, which only
    // window_pos_changed_message updates. A move with SWP_NOSIZE, or one to the stored size,
    // counts as no resize.
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    const bool resized = pos != nullptr && (pos->flags & SWP_NOSIZE) == 0 &&
                         (pos->cx != m_window_width || pos->cy != m_window_height);
    // The background manager sees every position change, resized or not.
    m_background->WMWindowPosChanging(message);
    if (!resized) {
        TLqCommonCanvasControl::Dispatch(message);
        return;
    }
    // pos is read only on this path, where resized has already proved it non-null. The deltas are
    // new size minus stored size; for example, a width going from 300 to 340 gives delta_x 40.
    const int delta_x = pos->cx - m_window_width;
    const int delta_y = pos->cy - m_window_height;
    TLqCommonCanvasControl::Dispatch(message);
    // DoResize runs after the base class. UpdateWindow then paints at once instead of waiting for
    // a later paint message.
    DoResize(delta_x, delta_y);
    if (HandleAllocated())
        UpdateWindow(Handle());
}

void TCustomLqListview::window_pos_changed_message(TMessage& message)
{
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(message.LParam);
    const bool resized = pos != nullptr && (pos->flags & SWP_NOSIZE) == 0 &&
                         (pos->cx != m_window_width || pos->cy != m_window_height);
    if (!resized) {
        TLqCommonCanvasControl::Dispatch(message);
        return;
    }
    // The stored size is updated before the base class runs, so the size checks in both position
    // messages compare against this new size from here on.
    m_window_width = pos->cx;
    m_window_height = pos->cy;
    // The back buffer follows the new size however the layout ends.
    struct GrowBackBits {
        TCustomLqListview* owner;
        ~GrowBackBits() { owner->ResizeBackBits(owner->Width(), owner->Height()); }
    } grow{this};
    TLqCommonCanvasControl::Dispatch(message);
    m_groups->Rebuild(true);
    m_scrollbars->ReCalculateScrollbars(true, false);
}

void TCustomLqListview::get_object_message(TMessage& message)
{
    // The accessibility routine gets the message after the base class has handled it.
    TLqCommonCanvasControl::Dispatch(message);
    LqAccessibleGetObject(this, message);
}

void TCustomLqListview::edit_move_message()
{
    // The item is cleared as soon as it has been read, and the column is left as it was. With
    // column editing on and a column known, the column is scrolled to the top and editing starts
    // there. Otherwise an item is needed: it is focused, scrolled into view and edited without a
    // column.
    TLqItem* item = m_edit_manager->TabMoveFocusItem();
    TLqColumn* column = m_edit_manager->TabMoveFocusColumn();
    m_edit_manager->SetTabMoveFocusItem(nullptr);
    if (m_edit_manager->TabEditColumns() && column != nullptr) {
        column->MakeVisible(emvTop);
        m_edit_manager->BeginEdit(item, column);
        return;
    }
    if (item == nullptr)
        return;
    m_selection->SetFocusedItem(item);
    item->MakeVisible(emvAuto);
    m_edit_manager->BeginEdit(item, nullptr);
}

void TCustomLqListview::drag_message(TMessage& message)
{
    // The framework's drag steps are forwarded to the item drag manager in client coordinates with
    // empty key states. The drop effect each step returns is not used.
    const auto* drag = reinterpret_cast<const TDragRec*>(message.LParam);
    const TPoint client = drag != nullptr ? ScreenToClient(drag->Pos) : TPoint{};
    TLqCommonDropEffect effect = cdeNone;
    switch (static_cast<TDragMessage>(message.WParam)) {
    case dmDragEnter:
        m_drag_manager->DragEnter(nullptr, nullptr, client, TLqCommonKeyStates{}, effect);
        TLqCommonCanvasControl::Dispatch(message);
        return;
    case dmDragLeave: {
        POINT cursor{};
        GetCursorPos(&cursor);
        // A leave counts only when no window handle exists or the cursor is over some other
        // window. While the cursor is still over the control itself, the drag is kept.
        if (!HandleAllocated() || WindowFromPoint(cursor) != Handle()) {
            m_drag_manager->DragEnd(Canvas(), client, TLqCommonKeyStates{});
            ClearMouseStates();
        }
        TLqCommonCanvasControl::Dispatch(message);
        return;
    }
    case dmDragMove:
        m_drag_manager->Drag(Canvas(), client, TLqCommonKeyStates{}, effect);
        TLqCommonCanvasControl::Dispatch(message);
        return;
    case dmDragDrop:
        // On a drop the base class runs first, then the manager drops, and finally the mouse
        // states are cleared.
        TLqCommonCanvasControl::Dispatch(message);
        m_drag_manager->DragDrop(client, TLqCommonKeyStates{}, effect);
        ClearMouseStates();
        return;
    case dmDragCancel:
        m_drag_manager->DragEnd(Canvas(), client, TLqCommonKeyStates{});
        TLqCommonCanvasControl::Dispatch(message);
        ClearMouseStates();
        return;
    case dmFindTarget: {
        TLqCommonCanvasControl::Dispatch(message);
        // The target reported back is the child control at the point, or the control itself when
        // there is none.
        TControl* target = ControlAtPos(client, false, true);
        message.Result = reinterpret_cast<LRESULT>(target != nullptr ? target : this);
        return;
    }
    default:
        TLqCommonCanvasControl::Dispatch(message);
        return;
    }
}

void TCustomLqListview::DoStartDrag()
{
    // If the base class throws while a drag starts, the three drag states are cleared and the
    // exception does not leave this method.
    try {
        TLqCommonCanvasControl::DoStartDrag();
    } catch (...) {
        m_states.Exclude(ebcsDragPending).Exclude(ebcsDragging).Exclude(ebcsVCLDrag);
    }
}

void TCustomLqListview::DoEndDrag(TObject* target, int x, int y)
{
    TLqCommonCanvasControl::DoEndDrag(target, x, y);
    // Every framework drag end clears all mouse, drag and pending states.
    ClearMouseStates();
}
}

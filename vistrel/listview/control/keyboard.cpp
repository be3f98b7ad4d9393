// The control's keyboard and wheel: keys with their navigation and shortcuts, the focus
// moved to an item, and the wheel's scrolling.
#include "framework/forms.h"
#include "framework/menus.h"
#include "listview/accessibility/accessible.h"
#include "listview/common/input_conversions.h"
#include "listview/common/text_routines.h"
#include "listview/control/listview.h"
#include "listview/input/drag_managers.h"
#include "listview/input/hints.h"
#include "listview/input/in_place_editing.h"
#include "listview/input/incremental_search.h"
#include "listview/input/selection.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/item_view.h"
#include "listview/painting/paint_info.h"
#include "platform/drag_and_accessibility.h"
#include "platform/system_metrics.h"
#include "platform/user_paint.h"

#include <algorithm>
#include <climits>

using namespace fw;

namespace vistrel::listview {

namespace {

// Raises the selection's multi-change count for its lifetime and lowers it once in its destructor,
// so every selection change made while a key is handled falls in one batch. Copying is deleted so
// that each raise has exactly one lowering. The destructor may throw, so a failure in
// DecMultiChangeCount reaches the caller.
class SelectionChangeBatch {
public:
    explicit SelectionChangeBatch(TLqSelectionManager* selection) : m_selection(selection)
    {
        m_selection->IncMultiChangeCount();
    }
    ~SelectionChangeBatch() noexcept(false) { m_selection->DecMultiChangeCount(); }
    SelectionChangeBatch(const SelectionChangeBatch&) = delete;
    SelectionChangeBatch& operator=(const SelectionChangeBatch&) = delete;

private:
    TLqSelectionManager* m_selection;
};

}

// ---- Keys ------------------------------------------------------------------------------------

void TCustomLqListview::key_down_message(TMessage& message)
{
    TLqCommonCanvasControl::Dispatch(message);
    // While a drag selection runs, every key goes to the drag-rectangle manager alone: no
    // incremental search, no key event and no default handling.
    if (m_states.Contains(ebcsDragSelecting)) {
        m_drag_rect->WMKeyDown(message);
        return;
    }
    // Incremental search sees the key before DoKeyAction can change or swallow it.
    m_incremental_search->HandleWMKeyDown(message);
    const TWMKey key = TWMKey::From(message);
    TShiftState shift = KeyDataToShiftStates(key.KeyData);
    bool do_default = true;
    WORD char_code = key.CharCode;
    // DoKeyAction may replace the key code or clear do_default. The code it leaves is written back
    // into WParam, because HandleKeyDown rebuilds its key from the message.
    DoKeyAction(char_code, shift, do_default);
    message.WParam = char_code;
    if (do_default)
        HandleKeyDown(TWMKey::From(message));
}

// Returns true only when it set the focus itself, to the first visible item, which may be none.
bool TCustomLqListview::focus_first_if_none()
{
    if (m_selection->FocusedItem() != nullptr)
        return false;
    m_selection->SetFocusedItem(m_groups->FirstVisibleItem());
    return true;
}

namespace {

// The keys that move the focus when the control navigates, and scroll the view when it
// does not.
bool is_navigation_key(WORD key)
{
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        return true;
    default:
        return false;
    }
}

}

void TCustomLqListview::HandleKeyDown(const TWMKey& message)
{
    // The batch spans shortcuts, navigation and the single keys alike.
    SelectionChangeBatch batch(m_selection.get());
    const WORD key = message.CharCode;
    // Only a Ctrl shortcut returns here. Ctrl with any other key falls through, so Ctrl with an
    // arrow still navigates.
    if (KeyDataToShiftStates(message.KeyData).Contains(ssCtrl) && control_shortcut(key))
        return;
    if (is_navigation_key(key)) {
        // Keys move the focus while selection is enabled or a focus rectangle is in use; otherwise
        // the same keys scroll.
        if (m_selection->Enabled() || m_selection->UseFocusRect())
            navigate_by_key(key);
        else
            scroll_by_key(key);
        return;
    }
    switch (key) {
    case VK_ESCAPE:
        ClearCutMarks();
        // The whole client is repainted, since cut marks may lie anywhere.
        SafeInvalidateRect(nullptr, false);
        break;
    case VK_SPACE:
        if (TLqItem* focused = m_selection->FocusedItem()) {
            const TLqCheckType check_type = focused->PaintInfo()->CheckType();
            // Only box and radio check types toggle; other check types ignore Space.
            if (check_type == ectBox || check_type == ectRadio)
                focused->SetChecked(!focused->Checked());
        }
        break;
    case VK_F2:
        if (TLqItem* focused = m_selection->FocusedItem())
            m_edit_manager->BeginEdit(focused, nullptr);
        break;
    default:
        break;
    }
}

bool TCustomLqListview::control_shortcut(WORD key)
{
    // Each listed key returns true, whether or not an event handled it, so the key never reaches
    // navigation.
    bool handled = false;
    switch (key) {
    case 'A':
        m_selection->SelectAll();
        return true;
    case 'C':
        DoClipboardCopy(handled);
        if (!handled)
            CopyToClipboard();
        return true;
    case 'V':
        DoClipboardPaste(handled);
        if (!handled)
            PasteFromClipboard();
        return true;
    // An event that handles the cut decides through mark_as_cut whether the selection is still
    // marked as cut. Unhandled, CutToClipboard does the whole job.
    case 'X': {
        bool mark_as_cut = true;
        DoClipboardCut(mark_as_cut, handled);
        if (!handled)
            CutToClipboard();
        else if (mark_as_cut)
            MarkSelectedAsCut();
        return true;
    }
    case VK_ADD:
        AutoFitAllCellCaptions(true);
        return true;
    default:
        return false;
    }
}

void TCustomLqListview::navigate_by_key(WORD key)
{
    // The first key only focuses the first item; later keys move from the focused one.
    if (focus_first_if_none())
        return;
    // The focused item is not null here, since focus_first_if_none returned false.
    TLqItem* focused = m_selection->FocusedItem();
    TLqItem* target = nullptr;
    switch (key) {
    case VK_PRIOR:
        target = m_groups->AdjacentItem(focused, acdPageUp);
        break;
    case VK_NEXT:
        target = m_groups->AdjacentItem(focused, acdPageDown);
        break;
    case VK_END:
        target = m_groups->LastVisibleItem();
        break;
    case VK_HOME:
        target = m_groups->FirstVisibleItem();
        break;
    case VK_LEFT:
        target = m_groups->AdjacentItem(focused, acdLeft);
        break;
    case VK_UP:
        target = m_groups->AdjacentItem(focused, acdUp);
        break;
    case VK_RIGHT:
        target = m_groups->AdjacentItem(focused, acdRight);
        break;
    case VK_DOWN:
        target = m_groups->AdjacentItem(focused, acdDown);
        // A single unselected item: the key selects it.
        if (target == nullptr && m_selection->Count() == 0 && m_groups->ItemCount() == 1) {
            m_selection->SetFocusedItem(nullptr);
            target = m_groups->FirstItem();
        }
        break;
    default:
        break;
    }
    // A null target, such as no neighbour in that direction, leaves everything as it was.
    MoveFocusTo(target);
}

void TCustomLqListview::scroll_by_key(WORD key)
{
    TLqScrollbarManager* bars = m_scrollbars.get();
    switch (key) {
    case VK_PRIOR:
        // The page keys move by one client height; the arrows move by 1 unit of offset.
        bars->SetOffsetY(bars->OffsetY() - ClientHeight());
        break;
    case VK_NEXT:
        bars->SetOffsetY(bars->OffsetY() + ClientHeight());
        break;
    case VK_END:
        // End goes to the far corner on both axes, Home to the origin.
        bars->SetOffsetX(bars->MaxOffsetX());
        bars->SetOffsetY(bars->MaxOffsetY());
        break;
    case VK_HOME:
        bars->SetOffsetX(0);
        bars->SetOffsetY(0);
        break;
    case VK_LEFT:
        bars->SetOffsetX(bars->OffsetX() - 1);
        break;
    case VK_UP:
        bars->SetOffsetY(bars->OffsetY() - 1);
        break;
    case VK_RIGHT:
        bars->SetOffsetX(bars->OffsetX() + 1);
        break;
    case VK_DOWN:
        bars->SetOffsetY(bars->OffsetY() + 1);
        break;
    default:
        break;
    }
}

void TCustomLqListview::MoveFocusTo(TLqItem* target)
{
    if (target == nullptr)
        return;
    // The lock is held without its end's work; the window is painted at once instead,
    // also when a step fails.
    ++update_count_ref();
    // This destructor runs on a normal return and on an exception alike. It drops the update count
    // again and paints the window at once.
    struct Unlock {
        TCustomLqListview* owner;
        ~Unlock() noexcept(false)
        {
            --owner->update_count_ref();
            if (owner->HandleAllocated())
                UpdateWindow(owner->Handle());
        }
    } unlock{this};
    TLqSelectionManager* selection = m_selection.get();
    if (target != selection->FocusedItem()) {
        // With selection active, the held keys decide the selection; otherwise only the focus
        // moves.
        if (selection->Enabled() || !selection->UseFocusRect()) {
            const TShiftState shift = KeyDataToShiftStates(0);
            // Ctrl moves the focus alone and leaves the selection and the anchor as they are.
            if (shift.Contains(ssCtrl)) {
                selection->SetFocusedItem(target);
            } else if (shift.Contains(ssShift)) {
                // Shift selects from the anchor to the target and keeps the anchor. Without an
                // anchor the selection is cleared and only the target ends up selected.
                if (selection->AnchorItem() != nullptr)
                    selection->SelectRange(selection->AnchorItem(), target, selection->RectSelect(),
                                           true);
                else
                    selection->ClearAll();
                selection->SetFocusedItem(target);
                target->SetSelected(true);
            } else {
                // A plain move leaves the target as the only selected item and makes it the new
                // anchor.
                selection->ClearAll();
                selection->SetFocusedItem(target);
                target->SetSelected(true);
                selection->SetAnchorItem(target);
            }
        } else {
            selection->SetFocusedItem(target);
        }
    }
    // Runs even when the target was already focused, so the key always brings the focused item
    // into view.
    if (TLqItem* focused = selection->FocusedItem())
        focused->MakeVisible(emvAuto);
}

// ---- Wheel -----------------------------------------------------------------------------------

bool TCustomLqListview::DoMouseWheel(TShiftState shift, int wheel_delta, TPoint mouse_pos)
{
    // Three lines per notch when the system setting cannot be read.
    int lines = 3;
    UINT system_lines = 0;
    if (SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &system_lines, 0) != 0)
        // A page per notch reads as the largest count: the client height limits it.
        lines =
            system_lines > static_cast<UINT>(INT_MAX) ? INT_MAX : static_cast<int>(system_lines);
    int amount;
    if (m_wheel_mouse_default_scroll == edwsVert) {
        // The scroll is whole cells, at most as many as fit the client. With a cell of 20, 3 lines
        // and a client of 500, it is 20 × min(3, 25) = 60; with a client of 30, 20 × 1 = 20; below
        // one cell, 0. The max(1, …) keeps the division defined for a zero cell height.
        const int cell = std::max(1, m_groups->CellHeight());
        amount = cell * std::min(lines, ClientHeight() / cell);
    } else {
        // Horizontal scrolling moves one cell width per notch, whatever the line setting.
        amount = m_groups->CellWidth();
    }
    if (wheel_delta < 0)
        amount = -amount;
    // The base class gets the computed amount, not the raw wheel delta.
    TLqCommonCanvasControl::DoMouseWheel(shift, amount, mouse_pos);
    TLqDefaultWheelScroll direction = m_wheel_mouse_default_scroll;
    if (m_wheel_mouse_scroll_modifier_enabled) {
        // Shift swaps the axis. Ctrl then makes the step a page: for a client 400 high with a
        // 21-pixel header band in view, 379 pixels.
        if (shift.Contains(ssShift))
            direction = direction == edwsVert ? edwsHorz : edwsVert;
        if (shift.Contains(ssCtrl)) {
            amount = direction == edwsVert ? ClientHeight() - HeaderHeightInView() : ClientWidth();
            if (wheel_delta < 0)
                amount = -amount;
        }
    }
    // The amount is negated before scrolling, and true is always returned, so the wheel counts as
    // handled.
    if (direction == edwsVert)
        m_scrollbars->Scroll(0, -amount);
    else
        m_scrollbars->Scroll(-amount, 0);
    return true;
}

bool TCustomLqListview::DoMouseWheelDown(TShiftState shift, TPoint mouse_pos)
{
    // Forwards unchanged to the base class, as DoMouseWheelUp does.
    return TLqCommonCanvasControl::DoMouseWheelDown(shift, mouse_pos);
}

bool TCustomLqListview::DoMouseWheelUp(TShiftState shift, TPoint mouse_pos)
{
    return TLqCommonCanvasControl::DoMouseWheelUp(shift, mouse_pos);
}
}

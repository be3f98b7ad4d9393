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
    if (m_states.Contains(ebcsDragSelecting)) {
        m_drag_rect->WMKeyDown(message);
        return;
    }
    m_incremental_search->HandleWMKeyDown(message);
    const TWMKey key = TWMKey::From(message);
    TShiftState shift = KeyDataToShiftStates(key.KeyData);
    bool do_default = true;
    WORD char_code = key.CharCode;
    DoKeyAction(char_code, shift, do_default);
    message.WParam = char_code;
    if (do_default)
        HandleKeyDown(TWMKey::From(message));
}

bool TCustomLqListview::focus_first_if_none()
{
    if (m_selection->FocusedItem() != nullptr)
        return false;
    m_selection->SetFocusedItem(m_groups->FirstVisibleItem());
    return true;
}

void TCustomLqListview::HandleKeyDown(const TWMKey& message)
{
    SelectionChangeBatch batch(m_selection.get());
    const bool ctrl = KeyDataToShiftStates(message.KeyData).Contains(ssCtrl);
    const bool navigate = m_selection->Enabled() || m_selection->UseFocusRect();
    TLqScrollbarManager* bars = m_scrollbars.get();
    // With navigation a key first focuses the first item; only later keys move.
    auto move_to = [this](auto target_of) {
        if (!focus_first_if_none())
            MoveFocusTo(target_of(m_selection->FocusedItem()));
    };
    auto adjacent = [this, &move_to](TLqAdjacentCellDir direction) {
        move_to([this, direction](TLqItem* focused) {
            return m_groups->AdjacentItem(focused, direction);
        });
    };
    switch (message.CharCode) {
    case VK_ESCAPE:
        ClearCutMarks();
        SafeInvalidateRect(nullptr, false);
        break;
    case VK_SPACE:
        if (TLqItem* focused = m_selection->FocusedItem()) {
            const TLqCheckType check_type = focused->PaintInfo()->CheckType();
            if (check_type == ectBox || check_type == ectRadio)
                focused->SetChecked(!focused->Checked());
        }
        break;
    case VK_PRIOR:
        if (navigate)
            adjacent(acdPageUp);
        else
            bars->SetOffsetY(bars->OffsetY() - ClientHeight());
        break;
    case VK_NEXT:
        if (navigate)
            adjacent(acdPageDown);
        else
            bars->SetOffsetY(bars->OffsetY() + ClientHeight());
        break;
    case VK_END:
        if (navigate) {
            move_to([this](TLqItem*) { return m_groups->LastVisibleItem(); });
        } else {
            bars->SetOffsetX(bars->MaxOffsetX());
            bars->SetOffsetY(bars->MaxOffsetY());
        }
        break;
    case VK_HOME:
        if (navigate) {
            move_to([this](TLqItem*) { return m_groups->FirstVisibleItem(); });
        } else {
            bars->SetOffsetX(0);
            bars->SetOffsetY(0);
        }
        break;
    case VK_LEFT:
        if (navigate)
            adjacent(acdLeft);
        else
            bars->SetOffsetX(bars->OffsetX() - 1);
        break;
    case VK_UP:
        if (navigate)
            adjacent(acdUp);
        else
            bars->SetOffsetY(bars->OffsetY() - 1);
        break;
    case VK_RIGHT:
        if (navigate)
            adjacent(acdRight);
        else
            bars->SetOffsetX(bars->OffsetX() + 1);
        break;
    case VK_DOWN:
        if (navigate) {
            move_to([this](TLqItem* focused) {
                TLqItem* target = m_groups->AdjacentItem(focused, acdDown);
                // A single unselected item: the key selects it.
                if (target == nullptr && m_selection->Count() == 0 && m_groups->ItemCount() == 1) {
                    m_selection->SetFocusedItem(nullptr);
                    target = m_groups->FirstItem();
                }
                return target;
            });
        } else {
            bars->SetOffsetY(bars->OffsetY() + 1);
        }
        break;
    case 'A':
        if (ctrl)
            m_selection->SelectAll();
        break;
    case 'C':
        if (ctrl) {
            bool handled = false;
            DoClipboardCopy(handled);
            if (!handled)
                CopyToClipboard();
        }
        break;
    case 'V':
        if (ctrl) {
            bool handled = false;
            DoClipboardPaste(handled);
            if (!handled)
                PasteFromClipboard();
        }
        break;
    case 'X':
        if (ctrl) {
            bool mark_as_cut = true;
            bool handled = false;
            DoClipboardCut(mark_as_cut, handled);
            if (!handled)
                CutToClipboard();
            else if (mark_as_cut)
                MarkSelectedAsCut();
        }
        break;
    case VK_ADD:
        if (ctrl)
            AutoFitAllCellCaptions(true);
        break;
    case VK_F2:
        if (TLqItem* focused = m_selection->FocusedItem())
            m_edit_manager->BeginEdit(focused, nullptr);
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
        if (selection->Enabled() || !selection->UseFocusRect()) {
            const TShiftState shift = KeyDataToShiftStates(0);
            if (shift.Contains(ssCtrl)) {
                selection->SetFocusedItem(target);
            } else if (shift.Contains(ssShift)) {
                if (selection->AnchorItem() != nullptr)
                    selection->SelectRange(selection->AnchorItem(), target, selection->RectSelect(),
                                           true);
                else
                    selection->ClearAll();
                selection->SetFocusedItem(target);
                target->SetSelected(true);
            } else {
                selection->ClearAll();
                selection->SetFocusedItem(target);
                target->SetSelected(true);
                selection->SetAnchorItem(target);
            }
        } else {
            selection->SetFocusedItem(target);
        }
    }
    if (TLqItem* focused = selection->FocusedItem())
        focused->MakeVisible(emvAuto);
}

// ---- Wheel -----------------------------------------------------------------------------------

bool TCustomLqListview::DoMouseWheel(TShiftState shift, int wheel_delta, TPoint mouse_pos)
{
    int lines = 3;
    UINT system_lines = 0;
    if (SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &system_lines, 0) != 0)
        // A page per notch reads as the largest count: the client height limits it.
        lines =
            system_lines > static_cast<UINT>(INT_MAX) ? INT_MAX : static_cast<int>(system_lines);
    int amount;
    if (m_wheel_mouse_default_scroll == edwsVert) {
        const int cell = std::max(1, m_groups->CellHeight());
        amount = cell * std::min(lines, ClientHeight() / cell);
    } else {
        amount = m_groups->CellWidth();
    }
    if (wheel_delta < 0)
        amount = -amount;
    TLqCommonCanvasControl::DoMouseWheel(shift, amount, mouse_pos);
    TLqDefaultWheelScroll direction = m_wheel_mouse_default_scroll;
    if (m_wheel_mouse_scroll_modifier_enabled) {
        if (shift.Contains(ssShift))
            direction = direction == edwsVert ? edwsHorz : edwsVert;
        if (shift.Contains(ssCtrl)) {
            amount = direction == edwsVert ? ClientHeight() - HeaderHeightInView() : ClientWidth();
            if (wheel_delta < 0)
                amount = -amount;
        }
    }
    if (direction == edwsVert)
        m_scrollbars->Scroll(0, -amount);
    else
        m_scrollbars->Scroll(-amount, 0);
    return true;
}

bool TCustomLqListview::DoMouseWheelDown(TShiftState shift, TPoint mouse_pos)
{
    return TLqCommonCanvasControl::DoMouseWheelDown(shift, mouse_pos);
}

bool TCustomLqListview::DoMouseWheelUp(TShiftState shift, TPoint mouse_pos)
{
    return TLqCommonCanvasControl::DoMouseWheelUp(shift, mouse_pos);
}
}

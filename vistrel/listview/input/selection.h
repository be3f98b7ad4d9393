// The selection state of one list-view control: the focused item, the anchor of range
// selection, the number of selected items, and the batches that gather the selection
// changes of a bulk operation into one OnItemSelectionsChanged.
#ifndef VISTREL_LISTVIEW_INPUT_SELECTION_H
#define VISTREL_LISTVIEW_INPUT_SELECTION_H

#include "listview/common/common_types.h"
#include "listview/model/persistent.h"
#include "listview/model/selection_group.h"
#include "listview/painting/selection_appearance.h"

#include <vector>

namespace vistrel::listview {

class TLqSelectionManager : public TLqOwnedPersistent, public TLqSelectionAppearance {
public:
    explicit TLqSelectionManager(TCustomLqListview* owner);

    // ---- Notifications from the items
    void ItemSelected(TLqItem* item);
    void ItemUnselected(TLqItem* item);
    void FireSelectionsChanged();

    // ---- Batches
    void IncMultiChangeCount();
    void DecMultiChangeCount();
    void GroupSelectBeginUpdate();
    void GroupSelectEndUpdate();
    virtual void RebuildSelectionGroups(bool force);

    // ---- Bulk operations
    void ClearAll();
    void ClearAllExcept(TLqItem* item);
    void SelectAll();
    void Invert();
    void SelectFirst();
    void FocusFirst();
    void SelectRange(TLqItem* from_item, TLqItem* to_item, bool rect_select, bool clear_first);
    void SelectRect(const fw::TRect& viewport_sel_rect, bool clear_first);
    void SelectGroupItems(TLqGroup* group, bool clear_other_items);
    // Deletes the selected items; with select_prev_item the item before the first
    // selected one (or the new first) is selected and focused afterwards.
    void DeleteSelected(bool select_prev_item = true);
    std::vector<TLqItem*> SelectedToArray() const;
    // One step of a drag-rectangle selection, from the drag manager's previous
    // rectangle to its current one.
    void TrackDragRect(TLqCommonKeyStates key_state);
    void InvalidateVisibleSelected(bool validate_window);

    // ---- Walks over the selected items (visible items only)
    TLqItem* First() const;
    TLqItem* Next(TLqItem* item) const;
    TLqItem* Prev(TLqItem* item) const;
    TLqItem* FirstInGroup(TLqGroup* group) const;
    TLqItem* NextInGroup(TLqGroup* group, TLqItem* item) const;
    TLqItem* PrevInGroup(TLqGroup* group, TLqItem* item) const;

    // ---- Focus and anchor
    TLqItem* FocusedItem() const { return m_focused_item; }
    void SetFocusedItem(TLqItem* value);
    // The item losing its focus stops being the focused item (nothing else happens).
    void ForgetFocusedItem(TLqItem* item)
    {
        if (m_focused_item == item)
            m_focused_item = nullptr;
    }
    TLqItem* AnchorItem() const { return m_anchor_item; }
    void SetAnchorItem(TLqItem* value);
    // Reading it while no column is focused focuses the header's first column.
    TLqColumn* FocusedColumn();
    // The new column gains Focused, the old one loses it; both are repainted at once.
    void SetFocusedColumn(TLqColumn* value);
    // A column being destroyed stops being the focused one, without a notification.
    void ForgetColumn(TLqColumn* column);
    TLqGroup* FocusedGroup() const { return m_focused_group; }
    // Nothing in the control assigns the focused group.
    void SetFocusedGroup(TLqGroup*) {}

    int Count() const { return m_count; }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    bool MultiSelect() const { return m_multi_select; }
    void SetMultiSelect(bool value);
    bool GroupSelections() const { return m_group_selections; }
    void SetGroupSelections(bool value);
    int MultiChangeCount() const { return m_multi_change_count; }
    // The drag-rectangle manager is dragging.
    bool Selecting() const;

    // ---- Kept by the drag-rectangle manager, only forwarded here
    bool AutoScroll() const;
    void SetAutoScroll(bool value);
    int AutoScrollAccelerator() const;
    void SetAutoScrollAccelerator(int value);
    int AutoScrollDelay() const;
    void SetAutoScrollDelay(int value);
    int AutoScrollMargin() const;
    void SetAutoScrollMargin(int value);
    int AutoScrollTime() const;
    void SetAutoScrollTime(int value);
    bool EnableDragSelect() const;
    void SetEnableDragSelect(bool value);
    TLqCommonMouseButtons MouseButtonSelRect() const;
    void SetMouseButtonSelRect(TLqCommonMouseButtons value);

    // ---- What starts a selection (how it is drawn is TLqSelectionAppearance's)
    TLqCommonMouseButtons MouseButton() const { return m_mouse_button; }
    void SetMouseButton(TLqCommonMouseButtons value) { m_mouse_button = value; }
    bool RectSelect() const { return m_rect_select; }
    void SetRectSelect(bool value) { m_rect_select = value; }

private:
    void invalidate_control() override;
    enum class Change {
        Select,
        Clear,
        Invert
    };
    void change_all(Change action, TLqItem* except_item);

    int m_count = 0;
    TLqColumn* m_focused_column = nullptr;
    TLqItem* m_focused_item = nullptr;
    TLqItem* m_anchor_item = nullptr;
    TLqGroup* m_focused_group = nullptr;
    bool m_enabled = true;
    bool m_group_selections = false;
    int m_group_select_update_count = 0;
    int m_items_toggled = 0;
    TLqCommonMouseButtons m_mouse_button{cmbLeft};
    int m_multi_change_count = 0;
    bool m_multi_select = false;
    bool m_rect_select = false;
};

// A change batch and a group-selection update of the selection manager, open for a scope
// (no manager: nothing), so that the selection changes of a bulk operation end in at
// most one OnItemSelectionsChanged and one rebuild of the selection groups. Both close
// however the scope is left, in the order the operation keeps.
class SelectionBatch {
public:
    enum class Order {
        // The change batch opens first and closes last.
        Nested,
        // The group update opens first and closes first.
        GroupUpdateFirst,
        // The change batch opens first and closes first.
        ChangesFirst
    };
    SelectionBatch(TLqSelectionManager* selection, Order order);
    ~SelectionBatch() noexcept(false);
    SelectionBatch(const SelectionBatch&) = delete;
    SelectionBatch& operator=(const SelectionBatch&) = delete;

private:
    TLqSelectionManager* m_selection;
    Order m_order;
};

}

#endif

// Check boxes and hot tracking of the list-view control.
//
// The check manager counts the checked items (the items report their own changes),
// remembers the object whose check box took the button-down, walks the checked items
// and checks, unchecks or deletes them in bulk.
//
// The hot-track manager keeps the settings of hot tracking and the object under the
// mouse that is drawn in the hot colour (the hot object), and the object whose check box
// the mouse is over. The control's mouse handling decides what is hot and calls it;
// painting reads it. Both pointers are cleared by the objects themselves when they are
// destroyed, so neither outlives what it names.
#ifndef VISTREL_LISTVIEW_PAINTING_CHECK_HOT_TRACK_H
#define VISTREL_LISTVIEW_PAINTING_CHECK_HOT_TRACK_H

#include "framework/types.h"
#include "listview/model/persistent.h"

#include <vector>

namespace vistrel::listview {

// The parts of a group, an item or a column header that make it hot.
enum TLqHotTrackRectGroup {
    htgIcon,
    htgText,
    htgTopMargin,
    htgBottomMargin,
    htgLeftMargin,
    htgRightMargin,
    htgAnyWhere
};
using TLqHotTrackRectGroups = fw::TSet<TLqHotTrackRectGroup>;
enum TLqHotTrackRectItem {
    htiIcon,
    htiText,
    htiAnyWhere
};
using TLqHotTrackRectItems = fw::TSet<TLqHotTrackRectItem>;
enum TLqHotTrackRectColumn {
    htcIcon,
    htcText,
    htcAnyWhere
};
using TLqHotTrackRectColumns = fw::TSet<TLqHotTrackRectColumn>;

class TLqCheckManager : public TLqOwnedPersistent {
public:
    using TLqOwnedPersistent::TLqOwnedPersistent;

    // The number of items checked through their Checked state (items add and subtract
    // themselves as they change).
    int Count() const { return m_count; }
    void AddToCount(int delta) { m_count += delta; }

    // The item, group or column whose check box took the button-down; nullptr: none.
    TLqCollectionItem* PendingObject() const { return m_pending_object; }
    // Only the field; the object's check-pending state is left as it is.
    void SetPendingObject(TLqCollectionItem* object) { m_pending_object = object; }
    // The old object loses its check-pending state, the new one gains it.
    void SetPendingCheck(TLqCollectionItem* object);

    // Every group checked, each checking its visible items; each group repaints its own
    // area, no update lock is taken.
    void CheckAll();
    // Nothing for nullptr.
    void CheckAllInGroup(TLqGroup* group);
    // Every group unchecked, each unchecking all its items, inside one update of the
    // control: one repaint at its end.
    void UnCheckAll();
    // Nothing for nullptr; else as UnCheckAll for the one group.
    void UnCheckAllInGroup(TLqGroup* group);

    // The checked items (Checked true, hidden ones too) in group order, each group's in
    // list order. Empty slots of a list are passed over.
    TLqItem* First() const;
    // Nothing for nullptr.
    TLqItem* FirstInGroup(TLqGroup* group) const;
    // The next checked item after the item, in its group and then in the groups after
    // it; nullptr after the last or for an item in no list.
    TLqItem* Next(TLqItem* item) const;
    // The same within the item's own group.
    TLqItem* NextInGroup(TLqItem* item) const;
    // First, Next, ... in order.
    std::vector<TLqItem*> CheckedToArray() const;
    // Inside one update of the control: the checked items leave their groups' lists
    // (which keep no empty slot and are indexed afresh) and are freed, each with its
    // notifications, in the order of CheckedToArray.
    void DeleteChecked();

    // An object being destroyed: the pending pointer forgets it (no repaint).
    void ForgetObject(const TLqCollectionItem* object);

private:
    int m_count = 0;
    TLqCollectionItem* m_pending_object = nullptr;
};

class TLqHotTrackManager : public TLqOwnedPersistent {
public:
    using TLqOwnedPersistent::TLqOwnedPersistent;

    // ---- Settings: a change is stored and repaints the whole control.
    // The text colour of a hot item.
    fw::TColor Color() const { return m_color; }
    void SetColor(fw::TColor value);
    // Read by the header.
    TLqHotTrackRectColumns ColumnTrack() const { return m_column_track; }
    void SetColumnTrack(TLqHotTrackRectColumns value);
    // Turning hot tracking off ends the current hot tracking first (the hot object loses
    // its state and the cursor goes back to the default).
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    // The control's cursor while an object is hot.
    fw::TCursor Cursor() const { return m_cursor; }
    void SetCursor(fw::TCursor value);
    TLqHotTrackRectGroups GroupTrack() const { return m_group_track; }
    void SetGroupTrack(TLqHotTrackRectGroups value);
    TLqHotTrackRectItems ItemTrack() const { return m_item_track; }
    void SetItemTrack(TLqHotTrackRectItems value);
    // Hot tracking only while the control has the focus.
    bool OnlyFocused() const { return m_only_focused; }
    void SetOnlyFocused(bool value);
    // A hot item's text is underlined.
    bool Underline() const { return m_underline; }
    void SetUnderline(bool value);

    // ---- The control's mouse handling
    TLqCollectionItem* HotObject() const { return m_pending_object; }
    // Nothing when the object is already hot. Otherwise, while enabled, the control has
    // a window and no item drag runs or waits to start, the control's cursor becomes
    // Cursor (or the default for nullptr) with the mouse capture set aside and put back;
    // then the old object stops hot tracking and the new one starts, with the point
    // (client coordinates).
    void SetHotObject(fw::TPoint point, TLqCollectionItem* object);
    // The object whose check box the mouse is over: the old one stops hovering, the new
    // one starts.
    void SetHotCheckObject(TLqCollectionItem* object);

    // The fields alone, without any state change of the objects.
    TLqCollectionItem* PendingObject() const { return m_pending_object; }
    void SetPendingObject(TLqCollectionItem* object) { m_pending_object = object; }
    TLqCollectionItem* PendingObjectCheck() const { return m_pending_object_check; }
    void SetPendingObjectCheck(TLqCollectionItem* object) { m_pending_object_check = object; }

    // An object being destroyed: the check-hover object is cleared through its setter,
    // the hot object only forgotten.
    void ForgetObject(TLqCollectionItem* object);

private:
    void invalidate_control();

    fw::TColor m_color = fw::clHighlight;
    TLqHotTrackRectColumns m_column_track{htcIcon, htcText};
    bool m_enabled = false;
    fw::TCursor m_cursor = fw::crHandPoint;
    TLqHotTrackRectGroups m_group_track{htgIcon, htgText};
    TLqHotTrackRectItems m_item_track{htiIcon, htiText};
    bool m_only_focused = false;
    TLqCollectionItem* m_pending_object = nullptr;
    TLqCollectionItem* m_pending_object_check = nullptr;
    bool m_underline = true;
};

}

#endif

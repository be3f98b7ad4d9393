// The grid of a group: it places the group's items in cells of its view's cell size and
// gives the group its rectangle, all in view coordinates (origin at the top left of the
// first group). Three layouts: the vertical flow fills rows left to right and the rows
// go down (icon, small-icon, thumbnail, tile views); the horizontal flow fills columns
// top to bottom and the columns go right (list and film-strip views); the column grid
// follows the header's columns (report and grid views).
//
// Each group makes the grid of its class through the class record's factory, so a
// custom grid class (OnCustomGrid) is a record naming the factory of its own class.
#ifndef VISTREL_LISTVIEW_LAYOUT_GRID_LAYOUT_H
#define VISTREL_LISTVIEW_LAYOUT_GRID_LAYOUT_H

#include "listview/model/events.h"
#include "listview/model/persistent.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace vistrel::listview {

class TLqCellSize;

enum TLqGridLayout {
    eglHorz,
    eglVert,
    eglGrid
};

// The class of a grid: its name and the factory that makes one for a group.
struct TLqGridGroupClassInfo {
    const char* Name;
    TLqGridGroup* (*Create)(TCustomLqListview* owner, TLqGroup* owner_group);
};

// The factory of the class record of grid class T.
template <typename T>
TLqGridGroup* LqMakeGrid(TCustomLqListview* owner, TLqGroup* owner_group)
{
    return new T(owner, owner_group);
}

// A new grid of the class for the group; it knows its class afterwards.
std::unique_ptr<TLqGridGroup> LqCreateGrid(TLqGridGroupClass grid_class, TCustomLqListview* owner,
                                           TLqGroup* owner_group);
// The grid class of a view.
TLqGridGroupClass LqDefaultGridClass(TLqListStyle style);

class TLqGridGroup : public TLqOwnedPersistent {
public:
    // A grid of the vertical flow over the icon view's cell size.
    TLqGridGroup(TCustomLqListview* owner, TLqGroup* owner_group);
    ~TLqGridGroup() override;

    // The class the grid was made of (LqCreateGrid).
    TLqGridGroupClass ClassType() const { return m_class; }
    int ColumnCount() const { return m_column_count; }
    TLqGridLayout Layout() const { return m_layout; }
    TLqGroup* OwnerGroup() const { return m_owner_group; }
    TLqGroups* OwnerGroups() const;
    int RowCount() const { return m_row_count; }

    // The neighbour of a visible item; an invisible one raises EAssertionFailed.
    virtual TLqItem* AdjacentItem(TLqItem* item, TLqAdjacentCellDir direction);
    // The view style whose cell size and layout the grid takes.
    TLqListStyle ViewStyle() const { return m_view_style; }
    // The control's cell size of the grid's view.
    virtual TLqCellSize* CellSize() const;
    // Copies the size's width and height into the view's cell size.
    virtual void SetCellSize(TLqCellSize* value);
    // How many cells fit across the view width, margins taken off.
    virtual int MaxColumns(TLqGroup* group, int view_width);
    virtual int TopItemOffset() const { return 0; }
    virtual int TopOffset() const { return 0; }
    // Sets the view's auto-size width from the longest caption when the cell size
    // follows the captions.
    virtual void AutoSizeCells();
    // The group and item index before which an item dropped at the point goes; Index
    // -1 when no item lies under it.
    virtual void FindInsertPosition(fw::TPoint viewport_point, TLqGroup*& group, int& index);
    // Places the group after prev_group (nullptr for the first) and its items; the
    // counter runs over the visible items of all groups.
    virtual void Rebuild(TLqGroup* prev_group, int& next_visible_item_index);

    // The first visible item of the group (in index order) whose cell meets the
    // rectangle, found by arithmetic from the cells that the last Rebuild laid out:
    // visible item k of the group stands in cell k, row by row (vertical flow) or column
    // by column (horizontal flow); in the report view it fills row k, the rows of one
    // height and as wide as the header. nullopt where the grid cannot tell that way: the
    // grid view, a grid of a class of no view style, or items that do not stand where
    // the layout puts them; the caller then walks the items.
    std::optional<TLqItem*> FirstItemInRectByCells(const fw::TRect& viewport_rect) const;

protected:
    // A grid of the style's layout over its cell size.
    TLqGridGroup(TCustomLqListview* owner, TLqGroup* owner_group, TLqListStyle style);
    void set_counts(int columns, int rows)
    {
        m_column_count = columns;
        m_row_count = rows;
    }
    // What a flow reads before it places anything: the cell size after the auto-size
    // step, and the group margins' effective sizes.
    struct FlowMeasures {
        int cell_width;
        int cell_height;
        int left;
        int top;
        int right;
        int bottom;
    };
    FlowMeasures measure_flow();
    // The group margins' effective sizes.
    int margin_left() const;
    int margin_top() const;
    int margin_right() const;
    int margin_bottom() const;

    // ---- Going on from the last Rebuild
    // Items are added one at a time at the end of a group (a folder filling the film
    // strip), and every Add lays the groups out again. A grid that placed the group's
    // items keeps where it stopped, so that the next Rebuild places only the items that
    // came since: nothing it read may have changed (the key), and the group's list may
    // have changed only by objects put at its end (TLqCollection::Changes). It ends
    // where a Rebuild of every item would end.
    //
    // What a layout read before it placed any item; equal keys place equal cells.
    using LayoutKey = std::array<int, 12>;
    // Where the placing stopped, in the terms of each layout.
    struct LayoutCursor {
        int x = 0;
        int y = 0;
        // The horizontal flow's columns, the vertical flow's lowest cell bottom, the
        // report's last item bottom.
        int extent = 0;
        TLqItem* focused = nullptr;
    };
    // The first of the group's items to place: those before it stand where this grid
    // placed them under the same key and the same counter of visible items, and then
    // the cursor and the counter are where the placing stopped. 0 (the cursor and
    // counter untouched) when everything is to be placed again.
    int resume_from(const LayoutKey& key, LayoutCursor& cursor, int& next_visible_item_index) const;
    // Keeps where the placing of all the group's items stopped.
    void keep_resume(const LayoutKey& key, const LayoutCursor& cursor, int first_visible_index,
                     int next_visible_item_index);
    // Nothing to go on from: the next Rebuild places every item.
    void drop_resume() { m_resume.placed = -1; }

private:
    friend std::unique_ptr<TLqGridGroup> LqCreateGrid(TLqGridGroupClass, TCustomLqListview*,
                                                      TLqGroup*);
    // The neighbour left, right, up or down, in the group or across groups.
    TLqItem* step_across_groups(TLqItem* item, TLqAdjacentCellDir direction);
    TLqItem* page_search(TLqItem* item, bool down);
    // FirstItemInRectByCells over the report view's rows.
    std::optional<TLqItem*> first_row_in_rect(const fw::TRect& viewport_rect) const;

    int m_column_count = 0;
    TLqGridLayout m_layout = eglVert;
    TLqGroup* m_owner_group;
    int m_row_count = 0;
    TLqGridGroupClass m_class = nullptr;
    TLqListStyle m_view_style = elsIcon;
    struct Resume {
        LayoutKey key{};
        LayoutCursor cursor;
        // The item list and its change count when the placing stopped.
        const TLqItems* items = nullptr;
        uint64_t changes = 0;
        // The items placed (-1: none to go on from) and the group's visible ones.
        int placed = -1;
        int visible = 0;
        // The counter of visible items when the group began and after its last item.
        int first_visible_index = 0;
        int next_visible_index = 0;
    } m_resume;
};

class TLqGridIconGroup : public TLqGridGroup {
public:
    static constexpr TLqGridGroupClassInfo Class{"TLqGridIconGroup", &LqMakeGrid<TLqGridIconGroup>};
    TLqGridIconGroup(TCustomLqListview* owner, TLqGroup* group)
        : TLqGridGroup(owner, group, elsIcon)
    {
    }
    void AutoSizeCells() override {}
};

class TLqGridSmallIconGroup : public TLqGridGroup {
public:
    static constexpr TLqGridGroupClassInfo Class{"TLqGridSmallIconGroup",
                                                 &LqMakeGrid<TLqGridSmallIconGroup>};
    TLqGridSmallIconGroup(TCustomLqListview* owner, TLqGroup* group)
        : TLqGridGroup(owner, group, elsSmallIcon)
    {
    }
};

class TLqGridThumbnailGroup : public TLqGridGroup {
public:
    static constexpr TLqGridGroupClassInfo Class{"TLqGridThumbnailGroup",
                                                 &LqMakeGrid<TLqGridThumbnailGroup>};
    TLqGridThumbnailGroup(TCustomLqListview* owner, TLqGroup* group)
        : TLqGridGroup(owner, group, elsThumbnail)
    {
    }
    void AutoSizeCells() override {}
};

class TLqGridTileGroup : public TLqGridGroup {
public:
    static constexpr TLqGridGroupClassInfo Class{"TLqGridTileGroup", &LqMakeGrid<TLqGridTileGroup>};
    TLqGridTileGroup(TCustomLqListview* owner, TLqGroup* group)
        : TLqGridGroup(owner, group, elsTile)
    {
    }
    void FindInsertPosition(fw::TPoint, TLqGroup*&, int&) override {}
};

class TLqGridListGroup : public TLqGridGroup {
public:
    static constexpr TLqGridGroupClassInfo Class{"TLqGridListGroup", &LqMakeGrid<TLqGridListGroup>};
    TLqGridListGroup(TCustomLqListview* owner, TLqGroup* group)
        : TLqGridListGroup(owner, group, elsList)
    {
    }
    TLqItem* AdjacentItem(TLqItem* item, TLqAdjacentCellDir direction) override;
    void FindInsertPosition(fw::TPoint, TLqGroup*&, int&) override {}
    void Rebuild(TLqGroup* prev_group, int& next_visible_item_index) override;

protected:
    TLqGridListGroup(TCustomLqListview* owner, TLqGroup* group, TLqListStyle style)
        : TLqGridGroup(owner, group, style)
    {
    }

private:
    TLqItem* column_neighbour(TLqItem* item, bool forward);
};

class TLqGridFilmStripGroup : public TLqGridListGroup {
public:
    static constexpr TLqGridGroupClassInfo Class{"TLqGridFilmStripGroup",
                                                 &LqMakeGrid<TLqGridFilmStripGroup>};
    TLqGridFilmStripGroup(TCustomLqListview* owner, TLqGroup* group)
        : TLqGridListGroup(owner, group, elsFilmStrip)
    {
    }
    void AutoSizeCells() override {}
};

class TLqGridReportGroup : public TLqGridGroup {
public:
    static constexpr TLqGridGroupClassInfo Class{"TLqGridReportGroup",
                                                 &LqMakeGrid<TLqGridReportGroup>};
    TLqGridReportGroup(TCustomLqListview* owner, TLqGroup* group)
        : TLqGridGroup(owner, group, elsReport)
    {
    }
    TLqItem* AdjacentItem(TLqItem* item, TLqAdjacentCellDir direction) override;
    void FindInsertPosition(fw::TPoint, TLqGroup*&, int&) override {}
    void Rebuild(TLqGroup* prev_group, int& next_visible_item_index) override;

private:
    TLqItem* page_item(TLqItem* item, bool down);
};

class TLqGridGridGroup : public TLqGridGroup {
public:
    static constexpr TLqGridGroupClassInfo Class{"TLqGridGridGroup", &LqMakeGrid<TLqGridGridGroup>};
    TLqGridGridGroup(TCustomLqListview* owner, TLqGroup* group)
        : TLqGridGroup(owner, group, elsGrid)
    {
    }
    void Rebuild(TLqGroup* prev_group, int& next_visible_item_index) override;
};

}

#endif

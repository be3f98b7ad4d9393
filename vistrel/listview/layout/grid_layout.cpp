/*
 * Lays out the items of one list-view group as a grid of cells and maps arrow and page keys onto
 * that grid. Each grid object serves one owner group: a Rebuild variant (row-filled flow,
 * column-filled flow, report rows or header-column grid) gives every item a view rectangle and
 * visible indices, refills the group's visible-item list and sets the group's rectangle from the
 * previous group's bottom or right edge, so groups are rebuilt in order while sharing a running
 * next_visible_item_index. The flow and report passes record a resume point and, when their layout
 * key and the group's recorded item state still match, continue placing from the item count saved
 * then. AdjacentItem variants step within the group and, at its edges, into neighbouring groups;
 * FirstItemInRectByCells finds the first item in a rectangle by arithmetic once it has checked
 * that the rectangles follow the regular pattern.
 */
#include "listview/layout/grid_layout.h"

#include "framework/graphics.h"
#include "framework/sysutils.h"
#include "listview/layout/cell_sizes.h"
#include "listview/layout/layout_host.h"
#include "listview/layout/scrollbars.h"
#include "listview/layout/view_styles.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "platform/system_metrics.h"
#include "platform/user_paint.h"

#include <algorithm>

using namespace fw;

namespace vistrel::listview {

namespace {

// A canvas on the screen's device context, for measuring; released at the end.
class ScreenCanvas {
public:
    // GetDC(nullptr) asks for the whole screen's device context; it can fail and return null,
    // which valid() reports so callers can skip measuring.
    ScreenCanvas() : m_dc(GetDC(nullptr)) { m_canvas.SetHandle(m_dc); }
    ~ScreenCanvas()
    {
        // The canvas lets go of the handle before the DC is released, so it never refers to a
        // released DC.
        m_canvas.SetHandle(nullptr);
        if (m_dc != nullptr)
            ReleaseDC(nullptr, m_dc);
    }
    // Copying is refused because two copies would each release the same DC.
    ScreenCanvas(const ScreenCanvas&) = delete;
    ScreenCanvas& operator=(const ScreenCanvas&) = delete;
    TCanvas* canvas() { return &m_canvas; }
    bool valid() const { return m_dc != nullptr; }

private:
    HDC m_dc;
    TCanvas m_canvas;
};

// The header's columns as the column grids read them. The header lays its columns out
// from left to right; their rectangles are the columns' view rectangles.
int column_count(const ILqLayoutHost* host)
{
    // A null host counts as no columns; column_rect and header_view_width use the host without
    // such a check.
    return host != nullptr ? host->HeaderColumns()->Count() : 0;
}

TRect column_rect(const ILqLayoutHost* host, int index)
{
    return host->HeaderColumns()->Items(index)->ViewRect();
}

// The right edge of the last column in display order; 0 without columns.
int header_view_width(const ILqLayoutHost* host)
{
    return host->HeaderViewWidth();
}

// Throws for a hidden item: its visible indices are -1, which the neighbour arithmetic cannot use.
// Every AdjacentItem variant except the report one calls it first.
void refuse_invisible(TLqItem* item)
{
    if (!item->Visible())
        throw EAssertionFailed(
            QStringLiteral("Can not find TLqGroups.AdjacentItem of an Invisible Item"));
}

// The last visible index of a group that lies in line `line` of `across` lines (the
// column of a row-filled grid, the row of a column-filled one).
TLqItem* last_in_line(TLqGroup* group, int line, int across)
{
    const int count = group->VisibleCount();
    if (across < 1 || line >= count)
        return nullptr;
    return group->VisibleItem((count - 1 - line) / across * across + line);
}

// The nearest visible group with visible items after (forward) or before the group.
TLqGroup* group_beyond(TLqGroups* groups, TLqGroup* group, bool forward)
{
    return forward ? groups->NextVisibleGroupWithVisibleItems(group)
                   : groups->PrevVisibleGroupWithVisibleItems(group);
}

// Leaving a group across its lines (the columns of a row-filled grid, the rows of a
// column-filled one): searching from the item's line down to line 0, the item in that
// line of the first line (forward) or of the last line of the nearest group beyond that
// has more visible items than the line number; nil when there is none. `across` gives
// the number of lines of a group's grid.
TLqItem* line_beyond(TLqGroups* groups, TLqGroup* group, int line, bool forward,
                     int (TLqGridGroup::*across)() const)
{
    // For each line number, from the item's own down to 0, the groups beyond are scanned in order
    // and the first one whose visible count exceeds the line number answers, so a short
    // neighbouring group is skipped rather than ending the search.
    for (; line >= 0; --line)
        for (TLqGroup* other = group_beyond(groups, group, forward); other != nullptr;
             other = group_beyond(groups, other, forward)) {
            if (other->VisibleCount() <= line)
                continue;
            // Forward takes the item at that position in the other group's first line; backward
            // takes its last item in that line, counting lines by the other group's own grid
            // through the member pointer.
            return forward ? other->VisibleItem(line)
                           : last_in_line(other, line, (other->Grid()->*across)());
        }
    return nullptr;
}

// The items of a group that the layout does not place.
void unplace_items(TLqGroup* group)
{
    // Every item, hidden or not, loses its visible indices, so a group that is not laid out has
    // none counted.
    for (int i = 0; i < group->ItemCount(); ++i) {
        group->Item(i)->SetVisibleIndex(-1);
        group->Item(i)->SetVisibleIndexInGroup(-1);
    }
}

// The item the layout puts at a visible place.
void place_item(TLqGroup* group, TLqItem* item, int& next_visible_item_index)
{
    // The index in the group is read as the list length before the Add, so items in the list are
    // numbered 0, 1, 2 in placing order; swapping these two steps would shift every index by one.
    item->SetVisibleIndexInGroup(group->VisibleCount());
    item->SetVisibleIndex(next_visible_item_index++);
    group->VisibleItems().Add(item);
}

void reset_group(TLqGroup* group, const TRect& rect)
{
    group->SetViewRect(rect);
    group->VisibleItems().Clear();
    // Reserves room for every item, the most that can become visible.
    group->VisibleItems().SetCapacity(group->ItemCount());
}

// The group's first rectangle; its visible items are cleared unless the placing goes on
// from the item `start` (their list then holds those placed before it).
void begin_group(TLqGroup* group, const TRect& rect, int start)
{
    // A pass that starts at item 0 clears the visible list; a resumed pass only resets the
    // rectangle and keeps the items already placed so new ones append after them.
    if (start == 0)
        reset_group(group, rect);
    else
        group->SetViewRect(rect);
}

}

std::unique_ptr<TLqGridGroup> LqCreateGrid(TLqGridGroupClass grid_class, TCustomLqListview* owner,
                                           TLqGroup* owner_group)
{
    // A class record without a factory makes the view's own grid.
    TLqGridGroupClass maker = grid_class;
    // Without a class record or its factory, the default grid of the owner's view is made, or the
    // icon view's when there is no owner.
    if (maker == nullptr || maker->Create == nullptr)
        maker = LqDefaultGridClass(owner != nullptr ? LqLayoutHost(owner)->View() : elsIcon);
    std::unique_ptr<TLqGridGroup> grid(maker->Create(owner, owner_group));
    // The requested record is kept even when another record's factory built the grid;
    // FirstItemInRectByCells compares this record with the style table's grid class.
    grid->m_class = grid_class != nullptr ? grid_class : maker;
    return grid;
}

TLqGridGroup::TLqGridGroup(TCustomLqListview* owner, TLqGroup* owner_group)
    : TLqOwnedPersistent(owner), m_owner_group(owner_group)
{
}

TLqGridGroup::TLqGridGroup(TCustomLqListview* owner, TLqGroup* owner_group, TLqListStyle style)
    : TLqOwnedPersistent(owner), m_owner_group(owner_group), m_view_style(style)
{
    // A style without a row in the style table keeps the default layout.
    if (const LqViewStyleRow* row = LqViewStyleOf(style))
        m_layout = row->layout;
}

TLqGridGroup::~TLqGridGroup() = default;

int TLqGridGroup::resume_from(const LayoutKey& key, LayoutCursor& cursor,
                              int& next_visible_item_index) const
{
    const TLqGroup* group = m_owner_group;
    const Resume& last = m_resume;
    // Resuming needs the same layout key, the same item list object, an unchanged change count, no
    // fewer items than were placed, the same visible count, and the same first visible index so
    // indices handed out before stay valid. Any mismatch returns 0, leaving the cursor and the
    // running index untouched.
    if (last.placed < 0 || last.key != key || last.items != group->Items() ||
        last.changes != group->Items()->Changes() || last.placed > group->ItemCount() ||
        last.visible != group->VisibleCount() ||
        last.first_visible_index != next_visible_item_index)
        return 0;
    // The saved cursor and next index put the loop exactly where the earlier pass ended.
    cursor = last.cursor;
    next_visible_item_index = last.next_visible_index;
    return last.placed;
}

void TLqGridGroup::keep_resume(const LayoutKey& key, const LayoutCursor& cursor,
                               int first_visible_index, int next_visible_item_index)
{
    TLqGroup* group = m_owner_group;
    // Records the item count as the placed count: a later pass with more items resumes at the
    // first item added since.
    m_resume = Resume{key,
                      cursor,
                      group->Items(),
                      group->Items()->Changes(),
                      group->ItemCount(),
                      group->VisibleCount(),
                      first_visible_index,
                      next_visible_item_index};
}

TLqGroups* TLqGridGroup::OwnerGroups() const
{
    return m_owner_group->OwnerGroups();
}

TLqGridGroup::FlowMeasures TLqGridGroup::measure_flow()
{
    // Auto sizing runs first so the cell width returned already includes a caption-based width.
    AutoSizeCells();
    const TLqCellSize* cell = CellSize();
    return FlowMeasures{cell->SafeWidth(), cell->SafeHeight(), margin_left(),
                        margin_top(),      margin_right(),     margin_bottom()};
}

int TLqGridGroup::margin_left() const
{
    return m_owner_group->MarginLeftSize();
}

int TLqGridGroup::margin_top() const
{
    return m_owner_group->MarginTopSize();
}

int TLqGridGroup::margin_right() const
{
    return m_owner_group->MarginRightSize();
}

int TLqGridGroup::margin_bottom() const
{
    return m_owner_group->MarginBottomSize();
}

// ---- Common operations ---------------------------------------------------------------------

TLqCellSize* TLqGridGroup::CellSize() const
{
    return LqLayoutHost(OwnerListview())->CellSizes()->ForView(m_view_style);
}

void TLqGridGroup::SetCellSize(TLqCellSize* value)
{
    CellSize()->Assign(value);
}

int TLqGridGroup::MaxColumns(TLqGroup* group, int view_width)
{
    // Example: view width 500, margins 10 and 10, cell width 96: 480 / 96 = 5 columns. A narrow
    // view gives 0 or less, which the vertical Rebuild raises to 1.
    return (view_width - group->MarginLeftSize() - group->MarginRightSize()) /
           CellSize()->SafeWidth();
}

void TLqGridGroup::AutoSizeCells()
{
    TLqCellSize* cell = CellSize();
    // Nothing is measured unless the cell size is set to follow captions.
    if (!cell->AutoSizeCaption())
        return;
    // The first of the visible items with the most characters in its caption.
    TLqItem* longest = nullptr;
    int longest_length = -1;
    for (int i = 0; i < m_owner_group->ItemCount(); ++i) {
        TLqItem* item = m_owner_group->Item(i);
        if (!item->Visible())
            continue;
        const int length = static_cast<int>(item->Caption().size());
        // Length counts characters, not pixels; the strict comparison keeps the first item among
        // equally long captions.
        if (length > longest_length) {
            longest = item;
            longest_length = length;
        }
    }
    if (longest == nullptr)
        return;
    ScreenCanvas screen;
    // Without a screen DC the auto width stays as it was.
    if (!screen.valid())
        return;
    TCanvas* canvas = screen.canvas();
    TLqRectArrayObject rects;
    longest->ItemRectArray(nullptr, canvas, rects);
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    // The control's font comes first and the host may then load the item's own caption font over
    // it, so the width matches how the caption is drawn.
    canvas->Font()->Assign(host->HostControl()->Font());
    host->LoadItemCaptionFont(longest, canvas);
    const int caption_width = canvas->TextWidth(longest->Caption());
    // The cell becomes wide enough for check box, icon, state image and caption, plus 18 pixels.
    cell->SetAutoSizeWidth(rects.CheckRect.Width() + rects.IconRect.Width() +
                           rects.StateRect.Width() + caption_width + 18);
}

void TLqGridGroup::FindInsertPosition(TPoint viewport_point, TLqGroup*& group, int& index)
{
    // -1 stands for no position: the point lies outside every group or outside every item of its
    // group.
    index = -1;
    group = OwnerGroups()->GroupByPoint(viewport_point);
    if (group == nullptr)
        return;
    TLqItem* item = group->ItemByPoint(viewport_point);
    if (item == nullptr)
        return;
    const TRect& cell = item->ViewRect();
    // Doubling the offset avoids halving an odd width. Example: cell left 100, width 80: x 130
    // gives 60 < 80, so the item's own index; x 150 gives 100, so the index after it.
    const bool left_half = 2 * (viewport_point.X - cell.Left) < cell.Width();
    index = left_half ? item->Index() : item->Index() + 1;
}

// ---- Vertical flow -------------------------------------------------------------------------

namespace {

// How many items ahead a layout pass asks memory for the next item.
constexpr int kPrefetchDistance = 24;

}

void TLqGridGroup::Rebuild(TLqGroup* prev_group, int& next_visible_item_index)
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    TLqGroup* group = m_owner_group;
    const auto [cell_width, cell_height, left, top, right, bottom] = measure_flow();
    const bool vert_bar = host->Scrollbars()->VertBarVisible();
    // With the vertical bar shown 1 pixel is kept free; otherwise room for the bar's system metric
    // plus 1 is reserved as well.
    int view_width =
        host->HostControl()->ClientWidth() - (vert_bar ? 1 : GetSystemMetrics(SM_CYVSCROLL) + 1);
    // The view is never narrower than one cell plus the margins, so at least one cell fits.
    view_width = std::max(view_width, cell_width + left + right);

    // The group starts as a zero-height rectangle at its top offset; its bottom is added after the
    // items are placed.
    const TRect first_rect{0, TopOffset(), view_width, TopOffset()};
    set_counts(0, 0);
    TLqItem* focused = nullptr;
    int lowest = 0;
    const bool placing = group->Visible() && group->Expanded() && group->ItemCount() > 0;
    if (placing) {
        // At least one column, so the row counts below never divide by zero.
        m_column_count = std::max(1, MaxColumns(group, view_width));
        const int row_width = m_column_count * cell_width;
        const int prev_bottom = prev_group != nullptr ? prev_group->ViewRect().Bottom : 0;
        const int shift_x = left;
        // Cells are computed from an origin at 0 and moved by these shifts when stored, so the
        // resume cursor and `lowest` stay in group-relative coordinates.
        const int shift_y = top + TopOffset() + TopItemOffset() + prev_bottom;
        // Everything the cell positions depend on is in the key; a change in any of them prevents
        // resuming.
        const LayoutKey key{cell_width,  cell_height,     left,       top,
                            right,       bottom,          view_width, m_column_count,
                            TopOffset(), TopItemOffset(), prev_bottom};
        const int first_visible_index = next_visible_item_index;
        LayoutCursor cursor;
        const int start = resume_from(key, cursor, next_visible_item_index);
        begin_group(group, first_rect, start);
        // The record is dropped before placing and only kept again after a full pass.
        drop_resume();
        int x = cursor.x;
        int y = cursor.y;
        lowest = cursor.extent;
        focused = cursor.focused;
        const int count = group->ItemCount();
        for (int i = start; i < count; ++i) {
            TLqItem* item = group->Item(i);
            // After a sort the items stand in the list in another order than in memory:
            // asking for the ones ahead early hides most of the wait for them.
            if (i + kPrefetchDistance < count) {
                // The fields the pass reads and writes may straddle two cache lines.
                const char* ahead =
                    reinterpret_cast<const char*>(group->Item(i + kPrefetchDistance));
                // Both calls prefetch for writing (second argument 1), the second one 64 bytes
                // further on.
                __builtin_prefetch(ahead, 1);
                __builtin_prefetch(ahead + 64, 1);
            }
            // The line wraps before placing once the next cell would pass the row width. Example:
            // 3 cells of 100 make a row width of 300; x 200 still fits (300 < 300 is false), x 300
            // wraps.
            if (row_width < x + cell_width) {
                x = 0;
                y += cell_height;
            }
            TRect r;
            if (item->Visible()) {
                place_item(group, item, next_visible_item_index);
                r = TRect{x, y, x + cell_width, y + cell_height};
                x += cell_width;
                // `lowest` is the greatest bottom of a visible cell, in group-relative
                // coordinates.
                lowest = std::max(lowest, y + cell_height);
            } else {
                // A hidden item gets a zero-width rectangle at the current spot and does not move
                // x, so the next visible item takes that cell.
                r = TRect{x, y, x, y + cell_height};
                item->SetVisibleIndex(-1);
                item->SetVisibleIndexInGroup(-1);
            }
            item->SetViewRect(LqOffset(r, shift_x, shift_y));
            if (item->Focused())
                focused = item;
        }
        keep_resume(key, LayoutCursor{x, y, lowest, focused}, first_visible_index,
                    next_visible_item_index);
    } else {
        drop_resume();
        reset_group(group, first_rect);
        unplace_items(group);
        // When the group shows only its header, focus held by one of its items moves to the next
        // visible item across groups.
        TLqItem* focused_item = host->FocusedItem();
        if (group->Visible() && focused_item != nullptr && focused_item->OwnerGroup() == group)
            host->SetFocusedItem(OwnerGroups()->NextVisibleItem(focused_item));
    }
    TRect rect = group->ViewRect();
    if (group->Visible()) {
        const int items = group->ItemCount();
        // Rows are rounded up over all items, hidden ones included. Example: 7 items in 3 columns
        // give 7 / 3 + 1 = 3 rows.
        m_row_count = m_column_count >= 1
                          ? items / m_column_count + (items % m_column_count != 0 ? 1 : 0)
                          : 0;
        // The group's height is its margins plus the lowest cell bottom.
        rect.Bottom += bottom + top + lowest;
        if (group->Expanded())
            rect.Bottom += 2 * TopItemOffset();
    } else {
        // A hidden group drops the selection of its items; the loop stops early once nothing is
        // selected.
        for (int i = 0; i < group->ItemCount() && host->SelectedCount() > 0; ++i)
            group->Item(i)->SetSelected(false);
        TLqItem* focused_item = host->FocusedItem();
        if (focused_item != nullptr && focused_item->OwnerGroup() == group)
            host->SetFocusedItem(nullptr);
    }
    if (group->VisibleCount() == 0)
        set_counts(0, 0);
    if (prev_group != nullptr)
        rect = LqOffset(rect, 0, prev_group->ViewRect().Bottom);
    group->SetViewRect(rect);

    // The focused item's whole caption may run below its cell: the group grows to hold it.
    if (focused != nullptr && host->ScratchCanvas() != nullptr &&
        (host->ResizeGroupOnFocus() || OwnerGroups()->LastGroup() == group)) {
        TLqRectArrayObject rects;
        focused->ItemRectArray(nullptr, host->ScratchCanvas(), rects);
        // If the focused item's full caption ends below the group's content area, the group grows
        // by how far the caption runs past the item's cell.
        if (rect.Bottom - bottom < rects.FullTextRect.Bottom) {
            rect.Bottom += rects.FullTextRect.Bottom - focused->ViewRect().Bottom;
            group->SetViewRect(rect);
        }
    }
}

// ---- Horizontal flow -----------------------------------------------------------------------

void TLqGridListGroup::Rebuild(TLqGroup* prev_group, int& next_visible_item_index)
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    TLqGroup* group = OwnerGroup();
    const auto [cell_width, cell_height, left, top, right, bottom] = measure_flow();
    // Column-filled groups stand side by side: each starts at the previous group's right edge.
    const int group_left = prev_group != nullptr ? prev_group->ViewRect().Right : 0;
    // The height left for cells is the client height less the horizontal bar's metric and the
    // header's height, but never less than one cell with margins.
    int height = host->HostControl()->ClientHeight() - GetSystemMetrics(SM_CXHSCROLL) -
                 host->HeaderHeightInView();
    height = std::max(height, bottom + top + cell_height);

    const TRect first_rect{group_left, 0, group_left, height};
    set_counts(0, 0);
    if (!(group->Visible() && group->Expanded() && group->ItemCount() > 0)) {
        drop_resume();
        reset_group(group, first_rect);
        unplace_items(group);
    } else {
        // `rows` is only stored through set_counts; placing below decides the column breaks from
        // `height` alone.
        const int rows = std::max(1, (height - bottom - top - 1) / cell_height);
        const LayoutKey key{cell_width, cell_height, left, top, right, bottom, group_left, height};
        const int first_visible_index = next_visible_item_index;
        // The cursor starts at the group's left margin and top margin; its extent counts columns
        // and starts at 1 for the first.
        LayoutCursor cursor{group_left + left, top, 1, nullptr};
        const int start = resume_from(key, cursor, next_visible_item_index);
        begin_group(group, first_rect, start);
        drop_resume();
        int columns = cursor.extent;
        int x = cursor.x;
        int y = cursor.y;
        for (int i = start; i < group->ItemCount(); ++i) {
            TLqItem* item = group->Item(i);
            TRect r;
            if (!item->Visible()) {
                // A hidden item takes no cell: it never opens a column, so the next
                // visible item takes the cell it stands in.
                item->SetVisibleIndex(-1);
                item->SetVisibleIndexInGroup(-1);
                item->SetViewRect(TRect{x, y, x, y + cell_height});
                continue;
            }
            place_item(group, item, next_visible_item_index);
            r = TRect{x, y, x + cell_width, y + cell_height};
            // y moves down before the check so the next cell's top is ready when the item stays in
            // this column.
            y += cell_height;
            // A cell whose bottom passes the bottom margin moves to the top of the next column.
            // Example: top 10, cell 40, height 300, bottom 10: a cell at 290..330 passes 290, so y
            // is 330 and the offset (40, 10 + 40 - 330) puts it at the next column's left edge
            // with top 10, and y becomes 50.
            if (r.Bottom > height - bottom) {
                r = LqOffset(r, cell_width, top + cell_height - y);
                x += cell_width;
                y = top + cell_height;
                ++columns;
            }
            item->SetViewRect(r);
        }
        keep_resume(key, LayoutCursor{x, y, columns, nullptr}, first_visible_index,
                    next_visible_item_index);
        set_counts(columns, rows);
        TRect rect = group->ViewRect();
        // The group ends one cell and the right margin past the last column's left edge.
        rect.Right = x + cell_width + right;
        group->SetViewRect(rect);
    }
    if (group->Visible() && group->VisibleCount() == 0) {
        // An empty or collapsed group is as wide as its caption.
        TCanvas* canvas = host->ScratchCanvas();
        int caption_width = 0;
        // Without a scratch canvas the caption counts as zero width.
        if (canvas != nullptr) {
            canvas->Font()->Assign(host->GroupFont());
            caption_width = canvas->TextWidth(group->Caption());
        }
        int icon_right = 0;
        int caption_indent = 0;
        // The host reports where the caption's icon ends and how far the caption is indented; both
        // go into the width.
        host->PlaceGroupCaption(group, icon_right, caption_indent);
        set_counts(0, 0);
        TRect rect = group->ViewRect();
        rect.Right =
            left + right + std::max(icon_right, rect.Left) + caption_indent + caption_width;
        group->SetViewRect(rect);
    }
}

TLqItem* TLqGridListGroup::AdjacentItem(TLqItem* item, TLqAdjacentCellDir direction)
{
    if (item == nullptr)
        return nullptr;
    refuse_invisible(item);
    TLqGroup* group = OwnerGroup();
    // The item's position in the group's visible list, used in the paging arithmetic below.
    const int index = item->VisibleIndexInGroup();
    const int rows = RowCount();
    switch (direction) {
    case acdUp:
        // In a column-filled grid consecutive items run down a column, so up and down are the base
        // class's left and right steps: one index back or forward, into the next group at an edge.
        return TLqGridGroup::AdjacentItem(item, acdLeft);
    case acdDown:
        return TLqGridGroup::AdjacentItem(item, acdRight);
    case acdLeft:
    case acdRight:
        return column_neighbour(item, direction == acdRight);
    case acdPageDown:
        // Without a row count the item stays where it is.
        if (rows < 1)
            return item;
        // Page down goes to the last item of the item's column, or the group's last item in a
        // short final column. Example: 5 rows, index 7: 7 / 5 * 5 + 5 - 1 = 9.
        return group->VisibleItem(
            std::min(index / rows * rows + rows - 1, group->VisibleCount() - 1));
    case acdPageUp:
        if (rows < 1)
            return item;
        // Page up goes to the first item of the item's column: with 5 rows, index 7 gives 5.
        return group->VisibleItem(index / rows * rows);
    }
    return nullptr;
}

TLqItem* TLqGridListGroup::column_neighbour(TLqItem* item, bool forward)
{
    TLqGroup* group = OwnerGroup();
    const int rows = RowCount();
    if (rows < 1)
        return nullptr;
    const int index = item->VisibleIndexInGroup();
    // A column to the right or left is `rows` items forward or back.
    const int target = forward ? index + rows : index - rows;
    if (target >= 0 && target < group->VisibleCount())
        return group->VisibleItem(target);
    // Outside the group, the search keeps the item's row and counts rows by each other group's
    // RowCount.
    return line_beyond(OwnerGroups(), group, index % rows, forward, &TLqGridGroup::RowCount);
}

// ---- The first item in a rectangle, by arithmetic ----------------------------------------

namespace {

int floor_div(int a, int b)
{
    // Rounds toward negative infinity for a positive divisor. Example: -7 / 3 gives -((7 + 2) / 3)
    // = -3, where plain division gives -2.
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int ceil_div(int a, int b)
{
    // Example: 7 / 3 rounds up to -floor_div(-7, 3) = 3.
    return -floor_div(-a, b);
}

// The cells along one axis that meet the open span (low, high): cell i covers
// [origin + i * size, origin + (i + 1) * size).
struct CellSpan {
    int first;
    int last;
};
CellSpan cells_meeting(int origin, int size, int low, int high)
{
    // Example: origin 0, size 100, span (150, 300): first is floor(1.5) = 1, last is ceil(3) - 1 =
    // 2; cell 3 starting at 300 is left out because the span is open at its ends.
    return CellSpan{floor_div(low - origin, size), ceil_div(high - origin, size) - 1};
}

// The cells of a flow: `per_line` cells to a line, the lines being rows (vertical flow)
// or columns (horizontal flow).
struct FlowCells {
    TRect first;
    int per_line;
    bool rows;

    TRect cell(int k) const
    {
        const int along = k % per_line;
        const int line = k / per_line;
        const int column = rows ? along : line;
        const int row = rows ? line : along;
        return LqOffset(first, column * first.Width(), row * first.Height());
    }
};

}

// std::nullopt means the arithmetic cannot answer; nullptr means it has shown that no visible item
// meets the rectangle.
std::optional<TLqItem*> TLqGridGroup::FirstItemInRectByCells(const TRect& viewport_rect) const
{
    const LqViewStyleRow* style = LqViewStyleOf(m_view_style);
    // The arithmetic holds only when this grid is the class the style table gives its view style.
    if (style == nullptr || style->grid != m_class)
        return std::nullopt;
    if (m_view_style == elsReport)
        return first_row_in_rect(viewport_rect);
    if (m_layout == eglGrid)
        return std::nullopt;
    TLqGroup* group = m_owner_group;
    const int count = group->VisibleCount();
    if (count == 0 || viewport_rect.IsEmpty())
        return nullptr;
    const bool rows = m_layout == eglVert;
    const TRect first = group->VisibleItem(0)->ViewRect();
    if (first.IsEmpty())
        return std::nullopt;
    // A vertical flow fills rows of ColumnCount cells; a horizontal one fills each column
    // as far down as its first column reaches.
    int per_line = m_column_count;
    if (!rows) {
        const int bottom = group->ViewRect().Bottom - m_owner_group->MarginBottomSize();
        // The cells per column are how many cell heights fit between the first cell's top and the
        // group's bottom margin, at least 1.
        per_line = std::max(1, (bottom - first.Top) / first.Height());
    }
    if (per_line < 1)
        return std::nullopt;
    const FlowCells cells{first, per_line, rows};
    // The layout stands as the arithmetic says where a line turns and at the end.
    const int turn = std::min(per_line, count - 1);
    if (group->VisibleItem(turn)->ViewRect() != cells.cell(turn) ||
        group->VisibleItem(count - 1)->ViewRect() != cells.cell(count - 1))
        return std::nullopt;

    const CellSpan x =
        cells_meeting(first.Left, first.Width(), viewport_rect.Left, viewport_rect.Right);
    const CellSpan y =
        cells_meeting(first.Top, first.Height(), viewport_rect.Top, viewport_rect.Bottom);
    // The lines run down (rows) or right (columns); within a line the cells go the
    // other way. The first item is the first cell of the first line that meets.
    CellSpan line = rows ? y : x;
    CellSpan along = rows ? x : y;
    // Spans are clamped to the cells that exist: no negative line or along index, and no along
    // index past the line's end.
    line.first = std::max(line.first, 0);
    along.first = std::max(along.first, 0);
    along.last = std::min(along.last, per_line - 1);
    if (line.first > line.last || along.first > along.last)
        return nullptr;
    // Computed in 64 bits so a large line number cannot overflow before the check against the
    // count.
    const int64_t k = static_cast<int64_t>(line.first) * per_line + along.first;
    if (k >= count)
        return nullptr;
    TLqItem* item = group->VisibleItem(static_cast<int>(k));
    // The found item is checked once more against its index and expected cell before it is
    // trusted.
    if (!item->Visible() || item->VisibleIndexInGroup() != k ||
        item->ViewRect() != cells.cell(static_cast<int>(k)))
        return std::nullopt;
    return item;
}

std::optional<TLqItem*> TLqGridGroup::first_row_in_rect(const TRect& viewport_rect) const
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    TLqGroup* group = m_owner_group;
    if (host == nullptr)
        return std::nullopt;
    const int count = group->VisibleCount();
    if (count == 0 || viewport_rect.IsEmpty())
        return nullptr;
    const TRect first = group->VisibleItem(0)->ViewRect();
    const int height = first.Height();
    if (height <= 0)
        return std::nullopt;
    // An item stands in row k when its top is k row heights below the first row's top and its
    // height is the same.
    const auto stands_in_row = [&](const TLqItem* item, int k) {
        return item->ViewRect().Top == first.Top + static_cast<int64_t>(k) * height &&
               item->ViewRect().Height() == height;
    };
    if (!stands_in_row(group->VisibleItem(count - 1), count - 1))
        return std::nullopt;
    const CellSpan rows = cells_meeting(first.Top, height, viewport_rect.Top, viewport_rect.Bottom);
    // The first row meeting the rectangle, not above row 0.
    const int k = std::max(rows.first, 0);
    if (k > rows.last || k >= count)
        return nullptr;
    TLqItem* item = group->VisibleItem(k);
    if (!item->Visible() || item->VisibleIndexInGroup() != k || !stands_in_row(item, k))
        return std::nullopt;
    // Every row spans the header: when the first row down in the rectangle misses it
    // sideways, so do all.
    TRect row = host->HeaderViewRect();
    // The row is the header's horizontal extent at the found item's height.
    row.Top = item->ViewRect().Top;
    row.Bottom = item->ViewRect().Bottom;
    return LqIntersects(row, viewport_rect) ? item : nullptr;
}

// ---- Neighbours in the vertical flow -------------------------------------------------------

TLqItem* TLqGridGroup::step_across_groups(TLqItem* item, TLqAdjacentCellDir direction)
{
    TLqGroup* group = m_owner_group;
    const bool forward = direction == acdRight || direction == acdDown;
    const bool by_column = direction == acdUp || direction == acdDown;
    // Left and right move one index; up and down move a whole row of ColumnCount items.
    const int step = by_column ? m_column_count : 1;
    const int position = item->VisibleIndexInGroup() + (forward ? step : -step);
    if (position >= 0 && position < group->VisibleCount())
        return group->VisibleItem(position);
    if (!by_column) {
        // The neighbour in index order, across groups.
        TLqGroup* other = group_beyond(OwnerGroups(), group, forward);
        // Past the first or last group a left or right step stays on the item.
        if (other == nullptr)
            return item;
        return forward ? other->VisibleItem(0) : other->VisibleItem(other->VisibleCount() - 1);
    }
    if (m_column_count < 1)
        return nullptr;
    // Up or down out of the group keeps the item's column and counts columns by each other group's
    // ColumnCount.
    return line_beyond(OwnerGroups(), group, item->VisibleIndexInGroup() % m_column_count, forward,
                       &TLqGridGroup::ColumnCount);
}

TLqItem* TLqGridGroup::page_search(TLqItem* item, bool down)
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    TLqGroups* groups = OwnerGroups();
    const int cell_width = CellSize()->SafeWidth();
    const int cell_height = CellSize()->SafeHeight();
    const TRect& cell = item->ViewRect();
    const int column = m_column_count >= 1 ? item->VisibleIndexInGroup() % m_column_count : 0;
    const TRect view = groups->ViewRect();
    TPoint probe;
    if (down) {
        // Page down probes one client height below the item's top-left corner.
        probe = TPoint{cell.Left, cell.Top + host->HostControl()->ClientHeight()};
        if (TLqItem* last = groups->LastVisibleItem()) {
            TLqRectArrayObject rects;
            last->ItemRectArray(nullptr, host->ScratchCanvas(), rects);
            // The probe is capped just above the last visible item's label bottom, so paging down
            // from near the end lands on an item rather than past it.
            probe.Y = std::min(probe.Y, rects.LabelRect.Bottom - 1);
        }
    } else {
        // Page up probes one client height above the item, at its right edge, but not above the
        // first group's first item row.
        probe = TPoint{cell.Right - 1, cell.Bottom - host->HostControl()->ClientHeight()};
        if (TLqGroup* first = groups->FirstVisibleGroup())
            probe.Y = std::max(probe.Y, first->ViewRect().Top + TopItemOffset());
    }
    // The probe only moves down, so the bottom of the view ends the search.
    while (probe.Y < view.Bottom) {
        if (TLqItem* found = groups->ItemByPoint(probe))
            return found;
        // Where no item stands under the probe, for instance in a short last row, cells to the
        // left are tried, up to the item's column number plus one cells.
        for (int step = 1; step <= column + 1; ++step)
            if (TLqItem* found = groups->ItemByPoint(TPoint{probe.X - step * cell_width, probe.Y}))
                return found;
        probe.Y += cell_height;
    }
    return nullptr;
}

TLqItem* TLqGridGroup::AdjacentItem(TLqItem* item, TLqAdjacentCellDir direction)
{
    if (item == nullptr)
        return nullptr;
    refuse_invisible(item);
    switch (direction) {
    case acdLeft:
    case acdRight:
    case acdUp:
    case acdDown:
        return step_across_groups(item, direction);
    case acdPageDown:
        return page_search(item, true);
    case acdPageUp:
        return page_search(item, false);
    }
    return nullptr;
}

// ---- Column grid: report view --------------------------------------------------------------

void TLqGridReportGroup::Rebuild(TLqGroup* prev_group, int& next_visible_item_index)
{
    // Report rows span the header: every item gets the full width between the margins, one cell
    // height tall.
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    TLqGroup* group = OwnerGroup();
    AutoSizeCells();
    const int cell_height = CellSize()->SafeHeight();
    // The first group starts 2 pixels down; later ones start at the previous group's bottom.
    const int top = prev_group != nullptr ? prev_group->ViewRect().Bottom : 2;
    const int view_width = header_view_width(host);
    const TRect first_rect{0, top, view_width, top};
    const int item_left = margin_left();
    // With no header columns the rows have right edge 0.
    const int item_right = column_count(host) > 0 ? view_width - margin_right() : 0;
    const bool last_group = OwnerGroups()->LastGroup() == group;
    if (group->Visible() && group->Expanded() && group->ItemCount() > 0) {
        // The last group of the control ends a little below its last item.
        const int below = last_group ? 4 : margin_bottom();
        const LayoutKey key{cell_height, top,          view_width, item_left,
                            item_right,  margin_top(), below};
        const int first_visible_index = next_visible_item_index;
        // The cursor's y starts below the top margin; its extent holds the bottom of the last item
        // placed, starting at the group's top.
        LayoutCursor cursor{0, top + margin_top(), top, nullptr};
        const int start = resume_from(key, cursor, next_visible_item_index);
        begin_group(group, first_rect, start);
        drop_resume();
        int y = cursor.y;
        int last_bottom = cursor.extent;
        for (int i = start; i < group->ItemCount(); ++i) {
            TLqItem* item = group->Item(i);
            // A hidden item keeps this zero-height rectangle at the current y and does not advance
            // it.
            TRect r{item_left, y, item_right, y};
            if (item->Visible()) {
                place_item(group, item, next_visible_item_index);
                r.Bottom = y + cell_height;
                y += cell_height;
            } else {
                item->SetVisibleIndex(-1);
                item->SetVisibleIndexInGroup(-1);
            }
            item->SetViewRect(r);
            // The group ends at the last item's bottom, hidden items included, plus the space
            // below.
            last_bottom = r.Bottom;
        }
        keep_resume(key, LayoutCursor{0, y, last_bottom, nullptr}, first_visible_index,
                    next_visible_item_index);
        group->SetViewRect(TRect{0, top, view_width, last_bottom + below});
    } else {
        drop_resume();
        reset_group(group, first_rect);
        unplace_items(group);
        if (group->Visible())
            group->SetViewRect(TRect{0, top, view_width, top + margin_top() + margin_bottom()});
    }
    set_counts(1, RowCount());
}

TLqItem* TLqGridReportGroup::AdjacentItem(TLqItem* item, TLqAdjacentCellDir direction)
{
    if (item == nullptr)
        return nullptr;
    switch (direction) {
    case acdLeft:
    case acdRight:
        // Left and right are the base class's one-index steps.
        return TLqGridGroup::AdjacentItem(item, direction);
    case acdUp:
        // Up and down move to the previous or next visible item in the whole list, across groups.
        return OwnerGroups()->PrevVisibleItem(item);
    case acdDown:
        return OwnerGroups()->NextVisibleItem(item);
    case acdPageDown:
        return page_item(item, true);
    case acdPageUp:
        return page_item(item, false);
    }
    return nullptr;
}

TLqItem* TLqGridReportGroup::page_item(TLqItem* item, bool down)
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    TLqGroups* groups = OwnerGroups();
    const int cell_height = CellSize()->SafeHeight();
    const TRect client = host->ClientInViewportCoords();
    const int client_height = host->HostControl()->ClientHeight();
    const TRect& cell = item->ViewRect();
    // Rows start at the items' left edge; at x 0 a left margin would hide every row.
    const int x = std::max(0, static_cast<int>(cell.Left));
    TLqItem* found = nullptr;
    if (down) {
        // Page down first looks for the lowest row shown: probes go up from just above the client
        // bottom, one row at a time.
        for (int y = client.Bottom - 2; found == nullptr && y >= client.Top; y -= cell_height)
            found = groups->ItemByPoint(TPoint{x, y});
        // When that row is the item's own, the item is already at the bottom, so the search moves
        // on a page: from one client height below the item back up to it.
        if (found == item) {
            found = nullptr;
            // Stops once the probe has come back past the item itself.
            for (int y = cell.Top + client_height; found == nullptr && y >= cell.Top;
                 y -= cell_height)
                found = groups->ItemByPoint(TPoint{x, y});
        }
    } else {
        // Page up mirrors this: the topmost row shown, then one client height above the item, down
        // to the item.
        for (int y = client.Top + 1; found == nullptr && y < client.Bottom; y += cell_height)
            found = groups->ItemByPoint(TPoint{x, y});
        if (found == item) {
            found = nullptr;
            for (int y = cell.Top - client_height; found == nullptr && y < cell.Bottom;
                 y += cell_height)
                found = groups->ItemByPoint(TPoint{x, y});
        }
    }
    // Finding only the item itself gives nullptr, not the item.
    return found == item ? nullptr : found;
}

// ---- Column grid: grid view ----------------------------------------------------------------

void TLqGridGridGroup::Rebuild(TLqGroup* prev_group, int& next_visible_item_index)
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    TLqGroup* group = OwnerGroup();
    AutoSizeCells();
    const int cell_height = CellSize()->SafeHeight();
    const int top = prev_group != nullptr ? prev_group->ViewRect().Bottom : 0;
    const int view_width = header_view_width(host);
    const int columns = column_count(host);
    const int left = margin_left();
    // The grid view never resumes: each pass clears the group and unplaces every item before
    // placing.
    reset_group(group, TRect{0, top, view_width, top});
    unplace_items(group);
    if (group->Visible()) {
        int y = top + margin_top();
        if (group->Expanded() && group->ItemCount() > 0) {
            int column = 0;
            for (int i = 0; i < group->ItemCount(); ++i) {
                TLqItem* item = group->Item(i);
                TRect r{left, y, left, y};
                if (item->Visible()) {
                    place_item(group, item, next_visible_item_index);
                    // Without columns every item takes a row of its own, of no width.
                    const TRect header_cell =
                        columns > 0 ? column_rect(host, column) : TRect{0, 0, 0, 0};
                    r = TRect{left + header_cell.Left, y, left + header_cell.Right,
                              y + cell_height};
                    // After the last column the next item starts a new row. With no columns the
                    // test holds for every item, so each visible item takes a row of its own.
                    if (++column >= columns) {
                        column = 0;
                        y += cell_height;
                    }
                }
                item->SetViewRect(r);
                TRect rect = group->ViewRect();
                // The group's bottom follows the rectangle of the latest item in the list, hidden
                // or not, plus the bottom margin.
                rect.Bottom = r.Bottom + margin_bottom();
                group->SetViewRect(rect);
            }
        } else {
            group->SetViewRect(TRect{0, top, view_width, y + margin_bottom()});
        }
    }
    const int visible = group->VisibleCount();
    // Rows are the visible items divided by the columns, rounded up: 7 items in 3 columns give 3
    // rows.
    set_counts(columns, columns > 0 ? visible / columns + (visible % columns != 0 ? 1 : 0) : 0);
}

}

// The control's paint routine: background, header, groups, column bands, items, grid
// lines and the insert mark, in that order. Groups and items are drawn in view
// coordinates through the canvas's window origin; the header band at the top of the
// client area is cut out of the clip region before anything below it is drawn, so
// rows scroll beneath a header that stays in place.

#include "listview/control/listview.h"

#include "listview/control/header.h"
#include "listview/input/drag_managers.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/items.h"
#include "listview/painting/background.h"
#include "listview/painting/group_view.h"
#include "listview/painting/item_view.h"
#include "listview/painting/item_view_support.h"
#include "listview/painting/paint_info.h"
#include "platform/gdi.h"

#include <optional>

using namespace fw;

namespace vistrel::listview {

namespace {

// One run of the paint routine: what every step reads.
struct PaintRun {
    TCustomLqListview* control;
    TCanvas* canvas;
    HDC dc;
    // The clip rectangle in view coordinates (header accounted).
    TRect viewport;
    bool selected_only;
    int offset_x;
    int offset_y;
    int header_height;

    void view_origin() const { SetWindowOrgEx(dc, offset_x, offset_y - header_height, nullptr); }
};

// Locks the canvases of the group button bitmaps and puts the canvas's window origin
// back, also when a painting step fails.
class PaintScope {
public:
    PaintScope(TCustomLqListview* control, HDC dc) : m_dc(dc)
    {
        m_images[0] = LqGroupExpandImage(control);
        m_images[1] = LqGroupCollapseImage(control);
        for (TBitmap* image : m_images)
            if (image != nullptr)
                image->Canvas()->Lock();
        GetWindowOrgEx(m_dc, &m_origin);
    }
    ~PaintScope()
    {
        SetWindowOrgEx(m_dc, m_origin.x, m_origin.y, nullptr);
        for (TBitmap* image : m_images)
            if (image != nullptr)
                image->Canvas()->Unlock();
    }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    HDC m_dc;
    POINT m_origin{};
    TBitmap* m_images[2] = {nullptr, nullptr};
};

void paint_groups(const PaintRun& run)
{
    TLqGroups* groups = run.control->Groups();
    for (TLqGroup* group = groups->FirstGroupInRect(run.viewport); group != nullptr;
         group = groups->NextGroupInRect(group, run.viewport)) {
        group->Paint(egmeBackground, group->ViewRect(), run.canvas);
        group->Paint(egmeTop, group->BoundsRectTopMargin(), run.canvas);
        group->Paint(egmeBottom, group->BoundsRectBottomMargin(), run.canvas);
        group->Paint(egmeLeft, group->BoundsRectLeftMargin(), run.canvas);
        group->Paint(egmeRight, group->BoundsRectRightMargin(), run.canvas);
        group->Paint(egmeForeground, group->ViewRect(), run.canvas);
    }
}

// The bands under the columns that have a background colour (or are the focused,
// highlighted column), within each visible group's background.
void paint_column_backgrounds(const PaintRun& run)
{
    TCustomLqListview* control = run.control;
    TLqHeader* header = control->Header();
    TLqGroups* groups = control->Groups();
    const TLqPaintInfoColumn* info = control->GetPaintInfoColumn();
    const int window_bottom = control->ClientHeight() + run.offset_y - run.header_height;
    control->ClipHeader(run.canvas, false);
    for (TLqColumn* column = header->FirstColumnInRect(run.viewport); column != nullptr;
         column = header->NextColumnInRect(column, run.viewport)) {
        const bool hilight = column->Focused() && info->HilightFocused();
        if (column->BkGndColor() == clNone && !hilight)
            continue;
        TLqGroup* last = groups->LastVisibleGroup();
        for (TLqGroup* group = groups->FirstVisibleGroup(); group != nullptr;
             group = groups->NextVisibleGroup(group)) {
            TRect band{column->ViewRect().Left, run.offset_y + 1, column->ViewRect().Right,
                       window_bottom};
            band = LqIntersect(band, run.viewport);
            if (band.IsEmpty())
                continue;
            band = LqIntersect(band, group->BoundsRectBkGnd());
            if (info->BkGndColorFillsWindow() && group == last)
                band.Bottom = window_bottom;
            run.canvas->Brush()->SetStyle(bsSolid);
            run.canvas->Brush()->SetColor(hilight ? info->HilightFocusedColor()
                                                  : column->BkGndColor());
            run.canvas->FillRect(band);
        }
    }
}

// How a cell of a report row is painted: as itself, or as the first cell carrying the
// selection of the whole row, unclipped (selection groups) or clipped to the item.
enum class CellPaint {
    Cell,
    WholeRow,
    WholeRowClipped
};

// The clip of the rows, the header band cut off, that every cell of a report starts
// from: worked out once a paint and selected again for each cell.
class RowsClip {
public:
    explicit RowsClip(const PaintRun& run) : m_run(run)
    {
        run.control->ClipHeader(run.canvas, true);
        m_region = CreateRectRgn(0, 0, 0, 0);
        if (m_region == nullptr)
            return;
        const int taken = GetClipRgn(run.dc, m_region);
        if (taken != 1) {
            DeleteObject(m_region);
            m_region = nullptr;
        }
        // Without a clip (no header band) there is none to select again.
        m_taken = taken >= 0;
    }
    ~RowsClip()
    {
        if (m_region != nullptr)
            DeleteObject(m_region);
    }
    RowsClip(const RowsClip&) = delete;
    RowsClip& operator=(const RowsClip&) = delete;

    void select() const
    {
        if (m_taken)
            SelectClipRgn(m_run.dc, m_region);
        else
            m_run.control->ClipHeader(m_run.canvas, true);
    }

private:
    const PaintRun& m_run;
    HRGN m_region = nullptr;
    bool m_taken = false;
};

// One cell of a report row; the column moves on to the next one in the rectangle.
void paint_cell(const PaintRun& run, const RowsClip& rows_clip, TLqColumn*& column, TLqItem* item,
                CellPaint how)
{
    const bool whole_row = how != CellPaint::Cell;
    rows_clip.select();
    run.view_origin();
    if (how == CellPaint::WholeRowClipped) {
        const TRect cell = LqIntersect(item->ViewRect(), run.viewport);
        IntersectClipRect(run.dc, cell.Left, cell.Top, cell.Right, cell.Bottom);
    }
    item->View()->Paint(item, column, run.canvas, run.viewport, whole_row);
    column = run.control->Header()->NextColumnInRect(column, run.viewport);
}

void paint_report_row(const PaintRun& run, const RowsClip& rows_clip, TLqItem* item)
{
    TCustomLqListview* control = run.control;
    TLqSelectionManager* selection = control->Selection();
    TLqColumn* column = control->Header()->FirstColumnInRect(run.viewport);
    if (item->Selected() || item->Hilighted()) {
        if (selection->GroupSelections())
            paint_cell(run, rows_clip, column, item, CellPaint::WholeRow);
        else if (selection->FullRowSelect())
            paint_cell(run, rows_clip, column, item, CellPaint::WholeRowClipped);
    }
    while (column != nullptr)
        paint_cell(run, rows_clip, column, item, CellPaint::Cell);
    if (!(selection->FullRowSelect() && control->Focused() && selection->UseFocusRect() &&
          item->Focused() && !run.selected_only))
        return;
    control->ClipHeader(run.canvas, true);
    run.canvas->Brush()->SetStyle(bsSolid);
    run.canvas->Brush()->SetColor(control->Color());
    run.canvas->Font()->SetColor(clBlack);
    TLqRectArrayObject rects;
    item->View()->ItemRectArray(item, control->Header()->ColumnByPosition(0), run.canvas,
                                item->Caption(), rects);
    TRect focus = item->ViewRect();
    if (item_view::SelectionExtentOf(selection) == item_view::SelectionExtent::Caption)
        focus.Left = rects.SelectionRect.Left;
    run.canvas->DrawFocusRect(focus);
}

// A focused item that overlaps its neighbours lies above them.
void paint_overlapped_focus(const PaintRun& run)
{
    TLqItem* focused = run.control->Selection()->FocusedItem();
    if (focused == nullptr || !focused->View()->OverlappedFocus())
        return;
    run.control->ClipHeader(run.canvas, true);
    focused->View()->Paint(focused, nullptr, run.canvas, run.viewport, false);
}

void paint_items(const PaintRun& run)
{
    TCustomLqListview* control = run.control;
    TLqGroups* groups = control->Groups();
    const bool report = control->View() == elsReport;
    TLqItem* item = groups->FirstItemInRect(run.viewport);
    if (item == nullptr) {
        paint_overlapped_focus(run);
        return;
    }
    const std::optional<RowsClip> rows_clip =
        report ? std::optional<RowsClip>(std::in_place, run) : std::nullopt;
    // A selection group that begins above the rectangle is painted from its first item,
    // so that its shape is whole.
    if (report && control->Selection()->GroupSelections() && item->SelectionGroup() != nullptr &&
        item->SelectionGroup()->FirstItem != nullptr) {
        TLqItem* first = item->SelectionGroup()->FirstItem;
        if (!run.selected_only || item->Selected())
            paint_report_row(run, *rows_clip, first);
        if (item == first)
            item = groups->NextItemInRect(item, run.viewport);
    }
    for (; item != nullptr; item = groups->NextItemInRect(item, run.viewport)) {
        if (item->Focused() && item->View()->OverlappedFocus())
            continue;
        if (run.selected_only && !item->Selected())
            continue;
        // A report row sets the clip for each of its cells.
        if (report) {
            paint_report_row(run, *rows_clip, item);
            continue;
        }
        control->ClipHeader(run.canvas, true);
        item->View()->Paint(item, nullptr, run.canvas, run.viewport, false);
    }
    paint_overlapped_focus(run);
}

void paint_grid_lines(const PaintRun& run)
{
    TCustomLqListview* control = run.control;
    TLqGroups* groups = control->Groups();
    TLqHeader* header = control->Header();
    control->ClipHeader(run.canvas, true);
    run.canvas->Pen()->SetColor(control->GetPaintInfoItem()->GridLineColor());
    run.canvas->Pen()->SetWidth(1);
    run.canvas->Pen()->SetStyle(psSolid);
    for (TLqColumn* column = header->FirstColumnInRect(run.viewport); column != nullptr;
         column = header->NextColumnInRect(column, run.viewport)) {
        const int x = column->ViewRect().Right;
        for (TLqGroup* group = groups->FirstVisibleGroup(); group != nullptr;
             group = groups->NextVisibleGroup(group)) {
            const TRect background = group->BoundsRectBkGnd();
            run.canvas->MoveTo(x, background.Top);
            run.canvas->LineTo(x, background.Bottom);
        }
    }
    const int right = control->ClientWidth() + run.offset_x;
    for (TLqItem* item = groups->FirstItemInRect(run.viewport); item != nullptr;
         item = groups->NextItemInRect(item, run.viewport)) {
        const int y = item->ViewRect().Bottom - 1;
        run.canvas->MoveTo(run.offset_x, y);
        run.canvas->LineTo(right, y);
    }
}

// The insert mark: a stem a third of the mark's width (or height) across the middle,
// with bars at both ends; the far bar is one line thicker than the near one.
void paint_insert_mark(TCanvas* canvas, const TRect& mark, TColor color, TLqInsertMarkerDir dir)
{
    canvas->Pen()->SetColor(color);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetStyle(psSolid);
    auto line = [canvas](int x1, int y1, int x2, int y2) {
        canvas->MoveTo(x1, y1);
        canvas->LineTo(x2, y2);
    };
    if (dir == dmdVert) {
        const int n = mark.Width() / 3;
        for (int x = mark.Left + n; x <= mark.Left + 2 * n - 1; ++x)
            line(x, mark.Top, x, mark.Bottom);
        for (int y = mark.Top; y <= mark.Top + n - 1; ++y)
            line(mark.Left, y, mark.Right, y);
        for (int y = mark.Bottom - n - 1; y <= mark.Bottom - 1; ++y)
            line(mark.Left, y, mark.Right, y);
        return;
    }
    const int n = mark.Height() / 3;
    for (int y = mark.Top + n; y <= mark.Top + 2 * n - 1; ++y)
        line(mark.Left, y, mark.Right, y);
    for (int x = mark.Left; x <= mark.Left + n - 1; ++x)
        line(x, mark.Top, x, mark.Bottom);
    for (int x = mark.Right - n - 1; x <= mark.Right - 1; ++x)
        line(x, mark.Top, x, mark.Bottom);
}

}

void TCustomLqListview::ClipHeader(TCanvas* canvas, bool reset_clip)
{
    HDC dc = canvas->Handle();
    if (reset_clip)
        SelectClipRgn(dc, nullptr);
    const int header_height =
        m_paint_header_height >= 0 ? m_paint_header_height : HeaderHeightInView();
    if (header_height < 1 || !HeaderInView() || !m_header->Visible())
        return;
    // The band is in client coordinates, at the window origin in logical ones.
    POINT origin{};
    GetWindowOrgEx(dc, &origin);
    const int width = m_paint_client_width >= 0 ? m_paint_client_width : ClientWidth();
    ExcludeClipRect(dc, origin.x, origin.y, origin.x + width, origin.y + header_height);
}

void TCustomLqListview::DoPaintRect(TCanvas* canvas, const TRect& clip_rect, bool selected_only)
{
    HDC dc = canvas->Handle();
    PaintScope scope(this, dc);
    // A paint within a paint (a handler painting the control into a bitmap) puts the
    // outer one's width and band back.
    struct PaintValueScope {
        int& value;
        const int saved;
        ~PaintValueScope() { value = saved; }
    } const width_scope{m_paint_client_width, m_paint_client_width},
        height_scope{m_paint_header_height, m_paint_header_height};
    m_paint_client_width = ClientWidth();
    m_paint_header_height = HeaderHeightInView();
    const PaintRun run{this,
                       canvas,
                       dc,
                       m_scrollbars->MapWindowRectToViewRect(clip_rect, true),
                       selected_only,
                       m_scrollbars->OffsetX(),
                       m_scrollbars->OffsetY(),
                       HeaderHeightInView()};
    if (!selected_only) {
        m_background->PaintTo(canvas, clip_rect, false);
        SelectClipRgn(dc, nullptr);
        const bool header_shown = HeaderInView() && m_header->Visible();
        if (ScrollHeaderHorz()) {
            SetWindowOrgEx(dc, run.offset_x, 0, nullptr);
            if (header_shown)
                m_header->PaintTo(canvas, run.viewport);
        } else if (header_shown) {
            m_header->PaintTo(canvas, TRect{0, 0, m_paint_client_width, run.header_height});
        }
        ClipHeader(canvas, true);
        run.view_origin();
        paint_groups(run);
    }
    run.view_origin();
    SelectClipRgn(dc, nullptr);
    if (m_view == elsGrid || (m_view == elsReport && !selected_only))
        paint_column_backgrounds(run);
    paint_items(run);
    if (selected_only)
        return;
    if ((m_view == elsReport || m_view == elsGrid) && GetPaintInfoItem()->GridLines())
        paint_grid_lines(run);
    const TLqInsertMark* mark = m_drag_manager->InsertMark();
    if (mark->Enabled() && mark->Visible() && !mark->DisplayRect().IsEmpty())
        paint_insert_mark(canvas, mark->DisplayRect(), mark->Color(), mark->DropMarkerDir());
}

void TCustomLqListview::DoPaintAfter(TCanvas* canvas, const TRect& clip_rect)
{
    if (m_states.Contains(ebcsDragSelecting))
        m_drag_rect->PaintSelectionRect(canvas);
    DoAfterPaint(canvas, clip_rect);
}

}

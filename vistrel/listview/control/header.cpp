/*
 * Implements the listview's column header band. It holds the columns, orders them into display
 * positions and lays out their view rectangles. It also hit-tests the header's zones and turns the
 * owner's mouse messages into resize, drag, click, check-box and drop-down actions. The owner
 * passes messages to HandleMessage, which dispatches to the WM handlers; these share the m_state
 * flags, where a button press sets a pending state, mouse moves advance it and the button release
 * ends it. Rebuild fills m_positions and each column's ViewRect, so the position lookups and hit
 * tests depend on it having run. Points from messages go through header_point so that a scrolled
 * header is hit-tested in header coordinates.
 */
#include "listview/control/header.h"

#include "framework/menus.h"
#include "listview/accessibility/accessible.h"
#include "listview/common/input_conversions.h"
#include "listview/control/canvas_control.h"
#include "listview/control/listview.h"
#include "listview/input/drag_managers.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/layout/rect_array.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/groups.h"
#include "listview/model/sorting.h"
#include "listview/painting/check_hot_track.h"
#include "listview/painting/column_view.h"
#include "listview/painting/paint_info.h"
#include "platform/gdi.h"
#include "platform/user_input.h"
#include "platform/user_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace fw;

namespace vistrel::listview {

namespace {

// Columns are hot-tracked under the mouse unless the column paint information says not.
bool column_hot_track(const TLqPaintInfoColumn* info)
{
    // A null paint info counts as no hot tracking.
    return info != nullptr && info->HotTrack();
}

// Calls the event only when it is set, forwarding the arguments; an empty event is skipped without
// effect.
template <typename Event, typename... Args>
void raise_header_event(const Event& event, Args&&... arguments)
{
    if (event)
        event(std::forward<Args>(arguments)...);
}

// Takes the client-relative mouse position packed into a mouse message.
TPoint header_message_point(const TMessage& message)
{
    const TWMMouse mouse = TWMMouse::From(message);
    return TPoint{mouse.XPos, mouse.YPos};
}

TShiftState message_shift(const TMessage& message)
{
    // Builds the shift state from the key flags carried in the message's WParam.
    return KeysToShiftState(message.WParam);
}

bool click_pending(const TLqColumn* column)
{
    // True only while a column's drop-down button has been pressed and not yet released; a null
    // column counts as not pending.
    return column != nullptr && column->DropDownButton()->State().Contains(cdbsClickPending);
}

}

// ---- Construction ------------------------------------------------------------------------------

TLqHeader::TLqHeader(TCustomLqListview* owner)
    : TLqOwnedPersistent(owner), m_columns(std::make_unique<TLqColumns>(owner, this)),
      m_drag_manager(std::make_unique<TLqHeaderDragManager>(owner, this)),
      m_font(std::make_unique<TFont>()), m_positions(std::make_unique<TColumnPos>())
{
    // Dragging starts out enabled; the flag lives in the drag manager, not in the header.
    SetDraggable(true);
}

TLqHeader::~TLqHeader()
{
    // A client may hold the manager longer than the header lives.
    LqAccessibleDisconnect(m_accessible);
    m_accessible.reset();
    // The columns go while the header is whole: each drops its references to it.
    m_columns->Clear(true);
    m_canvas_store.reset();
    m_columns.reset();
    m_positions.reset();
    m_font.reset();
    m_drag_manager.reset();
}

bool TLqHeader::has_window() const
{
    return owner() != nullptr && owner()->HandleAllocated();
}

// Zero without an owner, so width arithmetic on the result stays defined.
int TLqHeader::client_width() const
{
    return owner() != nullptr ? owner()->ClientWidth() : 0;
}

// Converts a window client point into header coordinates. When the header scrolls horizontally
// with the view, the scroll offset is added, so X 10 with offset 40 becomes 50.
TPoint TLqHeader::header_point(TPoint window_point) const
{
    TCustomLqListview* lv = owner();
    if (lv != nullptr && lv->ScrollHeaderHorz())
        window_point.X += lv->Scrollbars()->OffsetX();
    return window_point;
}

// The owner's client rectangle shifted by the same horizontal scroll offset, so it can be compared
// with column view rectangles; empty without an owner.
TRect TLqHeader::header_client_rect() const
{
    TCustomLqListview* lv = owner();
    if (lv == nullptr)
        return TRect{};
    TRect client = lv->ClientRect();
    if (lv->ScrollHeaderHorz())
        client = LqOffset(client, lv->Scrollbars()->OffsetX(), 0);
    return client;
}

// Property changes that affect layout route here, and the groups rebuild re-lays out the header.
void TLqHeader::rebuild_groups(bool force)
{
    if (owner() != nullptr && owner()->Groups() != nullptr)
        owner()->Groups()->Rebuild(force);
}

// ---- Properties --------------------------------------------------------------------------------

void TLqHeader::SetAutoSizeHeight(bool value)
{
    if (value == m_auto_size_height)
        return;
    m_auto_size_height = value;
    rebuild_groups(false);
}

void TLqHeader::SetAutoSizeHeightMargin(int value)
{
    // Negative margins are held at zero. The rebuild only happens when auto sizing is on, since
    // Height ignores the margin otherwise.
    value = std::max(value, 0);
    if (value == m_auto_size_height_margin)
        return;
    m_auto_size_height_margin = value;
    if (m_auto_size_height)
        rebuild_groups(false);
}

void TLqHeader::SetColor(TColor value)
{
    if (value == m_color)
        return;
    m_color = value;
    Invalidate(false);
}

bool TLqHeader::Draggable() const
{
    return m_drag_manager->Enabled();
}

void TLqHeader::SetDraggable(bool value)
{
    m_drag_manager->SetEnabled(value);
}

// Reading this has a side effect. With a window and no columns, it adds one column one pixel
// narrower than the client area, so fixed single-column mode has a column to size.
bool TLqHeader::FixedSingleColumn()
{
    if (has_window() && m_columns->Count() == 0)
        m_columns->Add(nullptr)->SetWidth(client_width() - 1);
    return m_fixed_single_column;
}

void TLqHeader::SetFixedSingleColumn(bool value)
{
    // The flag is stored even without a window; the column changes wait until one exists.
    m_fixed_single_column = value;
    if (!has_window())
        return;
    // In fixed mode, every column after the first is hidden, and they are shown again when the
    // mode is turned off. The first column is kept and is created if absent.
    for (int i = 1; i < m_columns->Count(); ++i)
        m_columns->Items(i)->SetVisible(!value);
    if (value) {
        TLqColumn* first = m_columns->Count() > 0 ? m_columns->Items(0) : m_columns->Add(nullptr);
        first->SetWidth(client_width() - 1);
    }
    rebuild_groups(false);
}

void TLqHeader::SetFont(TFont* font)
{
    // Copies the given font into the header's own font; null, or the header's own font object, is
    // ignored.
    if (font != nullptr && font != m_font.get())
        m_font->Assign(font);
}

int TLqHeader::measured_text_height() const
{
    // The cached height is reused while the font name, height and style match the ones it was
    // measured with. A negative cached height means nothing has been measured yet.
    if (m_measured.text_height >= 0 && m_measured.name == m_font->Name() &&
        m_measured.height == m_font->Height() && m_measured.style == m_font->Style())
        return m_measured.text_height;
    int text_height = 0;
    // Measures on a screen device context. If none can be got, the height is zero, and that zero
    // is cached like any other result.
    if (HDC dc = GetDC(nullptr)) {
        TCanvas canvas;
        canvas.SetHandle(dc);
        canvas.Font()->Assign(m_font.get());
        TEXTMETRICW metrics{};
        if (GetTextMetricsW(canvas.Handle(), &metrics))
            text_height = metrics.tmHeight;
        // The handle is detached from the canvas before the device context is released, so the
        // canvas no longer refers to it.
        canvas.SetHandle(nullptr);
        ReleaseDC(nullptr, dc);
    }
    m_measured = MeasuredFont{m_font->Name(), m_font->Height(), m_font->Style(), text_height};
    return text_height;
}

int TLqHeader::Height() const
{
    if (!m_auto_size_height)
        return m_height;
    // With auto sizing, the stored height acts as a minimum: height 20, text height 16 and margin
    // 6 give 22.
    return std::max(m_height, measured_text_height() + m_auto_size_height_margin);
}

void TLqHeader::SetHeight(int value)
{
    value = std::max(value, 0);
    if (value == m_height)
        return;
    m_height = value;
    rebuild_groups(false);
}

int TLqHeader::RuntimeHeight() const
{
    TCustomLqListview* lv = owner();
    // Returns zero when there is no owner, when the owner does not show the header, or when the
    // header is hidden, so callers can add it to layouts unconditionally.
    if (lv == nullptr || !lv->HeaderInView() || !m_visible)
        return 0;
    return Height();
}

void TLqHeader::SetImages(TCustomImageList* images)
{
    if (images == m_images)
        return;
    m_images = images;
    if (owner() != nullptr)
        owner()->SafeInvalidateRect(nullptr, false);
}

bool TLqHeader::ShowInAllViews()
{
    // Reading this forces the header visible whenever show-in-all-views is on.
    if (m_show_in_all_views)
        m_visible = true;
    return m_show_in_all_views;
}

void TLqHeader::SetShowInAllViews(bool value)
{
    if (value == m_show_in_all_views)
        return;
    m_show_in_all_views = value;
    rebuild_groups(false);
}

void TLqHeader::SetVisible(bool value)
{
    if (value == m_visible)
        return;
    m_visible = value;
    rebuild_groups(false);
}

TRect TLqHeader::DisplayRect() const
{
    return TRect{0, 0, client_width(), RuntimeHeight()};
}

// The width of the laid-out columns, taken as the right edge of the last column in display order,
// which Rebuild places rightmost; zero before any layout.
int TLqHeader::ViewWidth() const
{
    if (m_positions->Count() == 0)
        return 0;
    return m_positions->Columns(m_positions->Count() - 1)->ViewRect().Right;
}

bool TLqHeader::MouseCaptured() const
{
    // Both the owner's header-capture flag and the header's own flag must be set; either one alone
    // counts as not captured.
    return owner() != nullptr && owner()->States().Contains(ebcsHeaderCapture) &&
           m_state.Contains(ehsMouseCaptured);
}

void TLqHeader::SetHotTrackedColumn(TLqColumn* column)
{
    if (column == m_hot_tracked_column)
        return;
    // Hot tracking is turned off on the old column before it is set on the new one, so at most one
    // column shows as hot.
    if (m_hot_tracked_column != nullptr)
        m_hot_tracked_column->SetHotTracking(TPoint{0, 0}, false);
    m_hot_tracked_column = column;
    if (column != nullptr)
        column->SetHotTracking(TPoint{0, 0}, true);
}

void TLqHeader::SetDropDownHoverColumn(TLqColumn* column)
{
    if (column == m_drop_down_hover_column)
        return;
    // Leaving a drop-down button clears its hover, down and click-pending states and repaints it.
    if (TLqColumn* old = m_drop_down_hover_column) {
        TLqColumnDropDownButtonStates state = old->DropDownButton()->State();
        state.Exclude(cdbsHovering).Exclude(cdbsDown).Exclude(cdbsClickPending);
        old->DropDownButton()->SetState(state);
        old->Invalidate(true);
    }
    m_drop_down_hover_column = column;
    if (column != nullptr) {
        TLqColumnDropDownButtonStates state = column->DropDownButton()->State();
        column->DropDownButton()->SetState(state.Include(cdbsHovering));
        column->Invalidate(true);
    }
}

// Runs for a column that is going away. It removes the column from the display order and clears
// every header and drag-manager pointer that still names it.
void TLqHeader::ForgetColumn(TLqColumn* column)
{
    if (column == nullptr)
        return;
    // The null checks let this run during destruction, after members such as the position list may
    // already be released.
    if (m_positions)
        m_positions->Remove(column);
    if (m_hot_tracked_column == column)
        m_hot_tracked_column = nullptr;
    if (m_press_column == column)
        m_press_column = nullptr;
    if (m_resize_column == column)
        m_resize_column = nullptr;
    if (m_drop_down_hover_column == column)
        m_drop_down_hover_column = nullptr;
    if (m_drag_manager)
        m_drag_manager->ForgetColumn(column);
}

// ---- Navigation --------------------------------------------------------------------------------

TLqColumn* TLqHeader::FirstColumn() const
{
    return m_columns->Count() > 0 ? m_columns->Items(0) : nullptr;
}

TLqColumn* TLqHeader::LastColumn() const
{
    return m_columns->Count() > 0 ? m_columns->Items(m_columns->Count() - 1) : nullptr;
}

TLqColumn* TLqHeader::NextColumn(TLqColumn* column) const
{
    if (column == nullptr)
        return nullptr;
    // Index order is collection order, not display order; a column not in the collection gives
    // null.
    const int index = m_columns->List().IndexOf(column);
    return index >= 0 && index + 1 < m_columns->Count() ? m_columns->Items(index + 1) : nullptr;
}

TLqColumn* TLqHeader::PrevColumn(TLqColumn* column) const
{
    if (column == nullptr)
        return nullptr;
    const int index = m_columns->List().IndexOf(column);
    return index > 0 ? m_columns->Items(index - 1) : nullptr;
}

TLqColumn* TLqHeader::FirstVisibleColumn() const
{
    for (int i = 0; i < m_columns->Count(); ++i)
        if (m_columns->Items(i)->Visible())
            return m_columns->Items(i);
    return nullptr;
}

TLqColumn* TLqHeader::LastVisibleColumn() const
{
    for (int i = m_columns->Count() - 1; i >= 0; --i)
        if (m_columns->Items(i)->Visible())
            return m_columns->Items(i);
    return nullptr;
}

// Skips hidden columns in collection order; a null column gives null.
TLqColumn* TLqHeader::NextVisibleColumn(TLqColumn* column) const
{
    for (TLqColumn* next = NextColumn(column); next != nullptr; next = NextColumn(next))
        if (next->Visible())
            return next;
    return nullptr;
}

TLqColumn* TLqHeader::PrevVisibleColumn(TLqColumn* column) const
{
    for (TLqColumn* prev = PrevColumn(column); prev != nullptr; prev = PrevColumn(prev))
        if (prev->Visible())
            return prev;
    return nullptr;
}

// Display order comes from m_positions, which Rebuild fills; out-of-range places give null.
TLqColumn* TLqHeader::ColumnByPosition(int position) const
{
    if (position < 0 || position >= m_positions->Count())
        return nullptr;
    return m_positions->Columns(position);
}

TLqColumn* TLqHeader::FirstColumnByPosition() const
{
    return ColumnByPosition(0);
}

TLqColumn* TLqHeader::LastColumnByPosition() const
{
    // With no columns this asks for place -1, which gives null.
    return ColumnByPosition(m_positions->Count() - 1);
}

TLqColumn* TLqHeader::NextColumnByPosition(TLqColumn* column) const
{
    if (column == nullptr)
        return nullptr;
    const int place = m_positions->IndexOf(column);
    return place >= 0 ? ColumnByPosition(place + 1) : nullptr;
}

TLqColumn* TLqHeader::PrevColumnByPosition(TLqColumn* column) const
{
    if (column == nullptr)
        return nullptr;
    const int place = m_positions->IndexOf(column);
    return place > 0 ? ColumnByPosition(place - 1) : nullptr;
}

namespace {

// The rectangle as the header's band sees it: only its columns count.
TRect header_band_rect(const TRect& viewport_rect)
{
    // Moves the rectangle so its top is at zero, so a viewport from Y 200 to 500 becomes 0 to 300.
    // It then meets column view rectangles, which all start at Y 0.
    return LqOffset(viewport_rect, 0, -viewport_rect.Top);
}

}

TLqColumn* TLqHeader::FirstColumnInRect(const TRect& viewport_rect) const
{
    const TRect band = header_band_rect(viewport_rect);
    // Scans in display order and returns the first visible column whose view rectangle overlaps
    // the band.
    for (int i = 0; i < m_positions->Count(); ++i) {
        TLqColumn* column = m_positions->Columns(i);
        if (column->Visible() && LqIntersects(column->ViewRect(), band))
            return column;
    }
    return nullptr;
}

TLqColumn* TLqHeader::NextColumnInRect(TLqColumn* column, const TRect& viewport_rect) const
{
    if (column == nullptr)
        return nullptr;
    const TRect band = header_band_rect(viewport_rect);
    const int place = m_positions->IndexOf(column);
    if (place < 0)
        return nullptr;
    // Hidden and zero-width columns are passed over. The first real column after them ends the
    // walk if it lies outside the band, since Rebuild places later columns further right.
    for (int i = place + 1; i < m_positions->Count(); ++i) {
        TLqColumn* next = m_positions->Columns(i);
        if (!next->Visible() || next->ViewRect().Width() <= 0)
            continue;
        return LqIntersects(next->ViewRect(), band) ? next : nullptr;
    }
    return nullptr;
}

// ---- Hit zones ---------------------------------------------------------------------------------

bool TLqHeader::ResizeColumnAt(TPoint point, TLqColumn*& column) const
{
    // Resize hits are only reported when the header is sizeable.
    column = nullptr;
    if (!m_sizeable)
        return false;
    const int height = Height();
    const TRect client = header_client_rect();
    // Searches from the last column in display order, so where columns share an edge, the later
    // one wins.
    for (int i = m_positions->Count() - 1; i >= 0; --i) {
        TLqColumn* candidate = m_positions->Columns(i);
        if (!candidate->Visible())
            continue;
        const int right = candidate->ViewRect().Right;
        // A hit lies within four pixels either side of the right edge and strictly inside the
        // header height, and the edge must not lie beyond the client's right side. With an edge at
        // 100, X from 97 to 104 matches.
        if (right - 4 < point.X && point.X <= right + 4 && 0 < point.Y && point.Y < height &&
            client.Right >= right) {
            column = candidate;
            return true;
        }
    }
    return false;
}

bool TLqHeader::HotTrackColumnAt(TPoint point, TLqColumn*& column) const
{
    column = nullptr;
    if (owner() == nullptr || !column_hot_track(owner()->GetPaintInfoColumn()))
        return false;
    const TRect client = header_client_rect();
    for (int i = 0; i < m_positions->Count(); ++i) {
        TLqColumn* candidate = m_positions->Columns(i);
        // A hidden column's empty place would take the first pixels of its neighbour.
        if (!candidate->Visible())
            continue;
        TRect zone = candidate->ViewRect();
        // The zone reaches five pixels past the right edge and is clipped to the client area.
        zone.Right += 5;
        if (LqContains(LqIntersect(zone, client), point)) {
            column = candidate;
            return true;
        }
    }
    // With no column under the point this still returns true while some column is hot, leaving
    // column null. UpdateHotTrack reads that as a cue to drop the hot column.
    return m_hot_tracked_column != nullptr;
}

bool TLqHeader::ClickableColumnAt(TPoint point, TLqColumn*& column) const
{
    column = nullptr;
    // The last column in display order containing the point is reported even when it is not
    // clickable, so a press still records which column it landed on.
    for (int i = m_positions->Count() - 1; i >= 0; --i) {
        TLqColumn* candidate = m_positions->Columns(i);
        if (LqContains(candidate->ViewRect(), point)) {
            column = candidate;
            return candidate->Clickable();
        }
    }
    return false;
}

bool TLqHeader::CheckBoxHitAt(TPoint point, TLqColumn*& column) const
{
    // The check-box and drop-down tests ask the column's view for its item rectangles and test the
    // point against the one they need.
    column = m_columns->ColumnByPoint(point);
    if (column == nullptr)
        return false;
    TLqRectArrayObject rects;
    column->View()->ItemRectArray(column, rects);
    return LqContains(rects.CheckRect, point);
}

bool TLqHeader::DropDownHitAt(TPoint point, TLqColumn*& column) const
{
    column = m_columns->ColumnByPoint(point);
    if (column == nullptr)
        return false;
    TLqRectArrayObject rects;
    column->View()->ItemRectArray(column, rects);
    return LqContains(rects.DropDownArrow, point);
}

TLqHitInfoColumn TLqHeader::HitInfoAt(TPoint window_point) const
{
    // Gives the column and hit details for a window point, as used for the context menu; Column is
    // null when no column lies under the point.
    const TPoint point = header_point(window_point);
    TLqHitInfoColumn hit;
    hit.Column = m_columns->ColumnByPoint(point);
    if (hit.Column != nullptr)
        hit.Column->HitTestAt(point, hit.HitInfo);
    return hit;
}

// ---- Mouse capture and hot tracking ------------------------------------------------------------

void TLqHeader::CaptureMouse()
{
    TCustomLqListview* lv = owner();
    if (lv == nullptr)
        return;
    // The owner flag is set even without a window handle, so MouseCaptured can be true before a
    // system capture exists.
    lv->IncludeState(ebcsHeaderCapture);
    m_state.Include(ehsMouseCaptured);
    if (lv->HandleAllocated())
        SetCapture(lv->Handle());
}

void TLqHeader::ReleaseMouse()
{
    TCustomLqListview* lv = owner();
    m_state.Exclude(ehsMouseCaptured);
    if (lv == nullptr)
        return;
    lv->ExcludeState(ebcsHeaderCapture);
    // Capture is released only if this window still holds it, so another window's capture is left
    // alone.
    if (lv->HandleAllocated() && GetCapture() == lv->Handle())
        ReleaseCapture();
}

void TLqHeader::ResetMouseState()
{
    // Clears every mouse state except a pending check-box click, which the button release still
    // has to resolve.
    const bool check_pending = m_state.Contains(ehsCheckboxClickPending);
    m_state = TLqHeaderStates{};
    if (check_pending)
        m_state.Include(ehsCheckboxClickPending);
    ReleaseMouse();
}

void TLqHeader::UpdateHotTrack(const TMessage& message, bool force_clear)
{
    // Dropping the hot column also releases the capture that was taken to notice the mouse
    // leaving.
    auto drop_hot = [this] {
        if (TLqColumn* old = m_hot_tracked_column) {
            ReleaseMouse();
            SetHotTrackedColumn(nullptr);
            old->Invalidate(true);
        }
    };
    if (force_clear) {
        drop_hot();
        return;
    }
    // While a drop-down press, a resize, a drag or a click is in progress, the hot column is left
    // as it is.
    if (click_pending(m_drop_down_hover_column) || m_state.Contains(ehsResizing) ||
        m_state.Contains(ehsDragging) || m_state.Contains(ehsClickPending) ||
        m_state.Contains(ehsResizePending))
        return;
    TLqColumn* found = nullptr;
    const bool matched = HotTrackColumnAt(header_point(header_message_point(message)), found);
    // Nothing changes when no column is hot and none was found, or when the found column is
    // already the hot one.
    if (!(matched || m_hot_tracked_column != nullptr) || found == m_hot_tracked_column)
        return;
    drop_hot();
    SetHotTrackedColumn(found);
    if (found != nullptr) {
        // Capture is taken while a column is hot, so mouse moves outside the window still arrive
        // and can clear it.
        CaptureMouse();
        found->Invalidate(true);
    }
}

// ---- Clicks and springs ------------------------------------------------------------------------

void TLqHeader::ClickColumn(TLqColumn* column)
{
    if (column == nullptr)
        return;
    // The pressed look ends first; the sort changes only happen for columns set to toggle their
    // sort glyph.
    column->SetClicking(false);
    if (!column->AutoToggleSortGlyph())
        return;
    TCustomLqListview* lv = owner();
    if (lv == nullptr)
        return;
    lv->BeginUpdate();
    // The guard ends the update whenever the method leaves, including through an exception, so
    // BeginUpdate and EndUpdate stay balanced.
    struct EndUpdate {
        TCustomLqListview* lv;
        ~EndUpdate() noexcept(false) { lv->EndUpdate(true); }
    } end_update{lv};
    TLqColumn* focused = lv->Selection()->FocusedColumn();
    lv->Selection()->SetFocusedColumn(column);
    // Sorting moves to the clicked column, and the previously focused column loses its sort
    // direction.
    if (focused != nullptr && focused != column)
        focused->SetSortDirection(esdNone);
    // None or descending becomes ascending, and ascending becomes descending.
    switch (column->SortDirection()) {
    case esdNone:
    case esdDescending:
        column->SetSortDirection(esdAscending);
        break;
    case esdAscending:
        column->SetSortDirection(esdDescending);
        break;
    }
    if (lv->Sort()->AutoRegroup() && lv->IsGrouped())
        lv->Sort()->ReGroup(column);
}

// Shares the change in client width since the last size among the visible auto-spring columns,
// carrying each column's leftover fraction in SpringRest.
void TLqHeader::SpringColumns()
{
    const float delta = static_cast<float>(client_width() - m_last_width);
    if (delta == 0.0f)
        return;
    const int sign = delta >= 0.0f ? 1 : -1;
    float rest = std::fabs(delta);
    int springs = 0;
    for (int i = 0; i < m_columns->Count(); ++i)
        if (m_columns->Items(i)->AutoSpring() && m_columns->Items(i)->Visible())
            ++springs;
    if (springs == 0)
        return;
    // A 10 pixel growth over three springs gives a share of about 3.33. Each column gains the
    // whole part of its carried rest plus the share and keeps the fraction, so fractions build up
    // into whole pixels over later sizes.
    const float share = rest / static_cast<float>(springs);
    for (int i = 0; i < m_columns->Count(); ++i) {
        TLqColumn* column = m_columns->Items(i);
        if (!column->AutoSpring() || !column->Visible())
            continue;
        const float owed = column->SpringRest() + share;
        const float whole = std::trunc(owed);
        // A saved width may lie near the end of int: the sum is held there.
        if (owed >= 1.0f)
            column->SetWidth(static_cast<int>(std::clamp<int64_t>(
                int64_t{column->Width()} + sign * static_cast<int64_t>(whole), 0, INT32_MAX)));
        column->SetSpringRest(owed - whole);
        // The loop stops once float rounding makes the handed-out shares exceed the total.
        rest -= share;
        if (rest < 0.0f)
            break;
    }
}

// ---- Messages ----------------------------------------------------------------------------------

void TLqHeader::HandleMessage(TMessage& message)
{
    // Only size, context-menu and the left and right mouse messages are handled; the rest are
    // ignored.
    switch (message.Msg) {
    case WM_SIZE:
        WMSize(message);
        return;
    case WM_CONTEXTMENU:
        WMContextMenu(message);
        return;
    case WM_MOUSEMOVE:
        WMMouseMove(message);
        return;
    case WM_LBUTTONDOWN:
        WMLButtonDown(message);
        return;
    case WM_LBUTTONUP:
        WMLButtonUp(message);
        return;
    case WM_LBUTTONDBLCLK:
        WMLButtonDblClk(message);
        return;
    case WM_RBUTTONDOWN:
        WMRButtonDown(message);
        return;
    case WM_RBUTTONUP:
        WMRButtonUp(message);
        return;
    default:
        return;
    }
}

void TLqHeader::WMSize(TMessage& message)
{
    // The first size sets the baseline width, so nothing springs on it.
    if (m_last_width == -1)
        m_last_width = client_width();
    if (FixedSingleColumn()) {
        TLqColumn* first = FirstColumn();
        // The new client width comes from the low word of LParam, and the single column is kept
        // one pixel narrower. When that width changes, groups are forced to rebuild.
        const int width = static_cast<int>(LoWord(static_cast<uintptr_t>(message.LParam))) - 1;
        if (first != nullptr && first->Width() != width) {
            first->SetWidth(width);
            rebuild_groups(true);
        }
    } else {
        SpringColumns();
    }
    // The width is recorded after springing, so the next size shares only the new difference.
    m_last_width = client_width();
}

void TLqHeader::WMContextMenu(TMessage& message)
{
    TCustomLqListview* lv = owner();
    if (lv == nullptr)
        return;
    // The message carries screen coordinates. They are converted to client coordinates for the hit
    // test and the event, while the menu pops up at the screen point.
    const TPoint screen{GET_X_LPARAM(message.LParam), GET_Y_LPARAM(message.LParam)};
    const TPoint window_point = lv->ScreenToClient(screen);
    TPopupMenu* menu = lv->PopupMenuHeader();
    lv->DoColumnContextMenu(HitInfoAt(window_point), window_point, menu);
    // Without a header menu the message result is left unset; it becomes 1 only when a menu is
    // shown.
    if (menu == nullptr)
        return;
    menu->Popup(screen.X, screen.Y);
    message.Result = 1;
}

void TLqHeader::WMMouseMove(TMessage& message)
{
    TCustomLqListview* lv = owner();
    if (lv == nullptr)
        return;
    const TPoint window_point = header_message_point(message);
    const TPoint point = header_point(window_point);
    // A hot column needs capture to notice the mouse leaving; if capture was lost, it is taken
    // again.
    if (!MouseCaptured() && m_hot_tracked_column != nullptr)
        CaptureMouse();
    if (column_hot_track(lv->GetPaintInfoColumn()))
        UpdateHotTrack(message, false);

    bool keep_hover = false;
    TLqCollectionItem* hover_object = nullptr;
    // The state decides the action: an active resize, then a drag, then a pending resize, then a
    // pending drag. Otherwise, unless a click is pending, idle hover handling runs.
    if (m_state.Contains(ehsResizing)) {
        if (TLqColumn* column = m_resize_column) {
            bool allow = true;
            // The new width is the distance from the column's left edge to the mouse, so left 120
            // and X 200 give 80. The owner may veto it.
            const int new_width = point.X - column->ViewRect().Left;
            lv->DoColumnSizeChanging(column, column->Width(), new_width, allow);
            if (allow) {
                column->SetWidth(new_width);
                rebuild_groups(true);
            }
        }
    } else if (m_state.Contains(ehsDragging)) {
        TLqCommonDropEffect effect = cdeMove;
        m_drag_manager->Drag(lv->Canvas(), point,
                             NativeToKeyStates(static_cast<uint32_t>(message.WParam)), effect);
    } else if (m_state.Contains(ehsResizePending)) {
        TLqColumn* column = nullptr;
        // Leaving the resize zone before pressing cancels the pending resize and restores the
        // default cursor.
        if (!ResizeColumnAt(point, column)) {
            m_resize_column = nullptr;
            m_state.Exclude(ehsResizePending);
            ReleaseMouse();
            lv->SetCursor(crDefault);
            if (m_hot_tracked_column != nullptr)
                CaptureMouse();
        }
    } else if (m_state.Contains(ehsDragPending) && m_drag_manager->Enabled()) {
        // The drag starts only once the system drag threshold is passed, measured from the window
        // point.
        if (lv->HandleAllocated() && DetectDrag(lv->Handle(), window_point))
            begin_column_drag(point, NativeToKeyStates(static_cast<uint32_t>(message.WParam)));
    } else if (!m_state.Contains(ehsClickPending)) {
        mouse_move_idle(point, message, keep_hover, hover_object);
    }

    // While a check-box press is pending, the pending column's hovering flag is set while the
    // mouse is off its box and cleared while on it. No other box is hot-tracked.
    if (m_state.Contains(ehsCheckboxClickPending)) {
        if (TLqCollectionItem* pending = lv->CheckManager()->PendingObject()) {
            TLqColumn* column = nullptr;
            const bool on_own_box = CheckBoxHitAt(point, column) && column == pending;
            pending->SetCheckHovering(!on_own_box);
        }
        hover_object = nullptr;
    }
    // The pending check object is never reported as the hot check object.
    lv->HotTrack()->SetHotCheckObject(
        hover_object == lv->CheckManager()->PendingObject() ? nullptr : hover_object);
    // The drop-down hover is cleared unless this move chose to keep it.
    if (!keep_hover)
        SetDropDownHoverColumn(nullptr);
}

void TLqHeader::mouse_move_idle(TPoint point, const TMessage& message, bool& keep_hover,
                                TLqCollectionItem*& hover_object)
{
    TCustomLqListview* lv = owner();
    TLqColumn* column = nullptr;
    // With a drop-down press pending, only the down look follows the mouse: down while over that
    // column's button, up elsewhere.
    if (TLqColumn* pending = m_drop_down_hover_column; click_pending(pending)) {
        TLqColumnDropDownButtonStates state = pending->DropDownButton()->State();
        if (DropDownHitAt(point, column) && column == pending)
            state.Include(cdbsDown);
        else
            state.Exclude(cdbsDown);
        pending->DropDownButton()->SetState(state);
        pending->Invalidate(true);
        keep_hover = true;
        return;
    }
    // Check boxes, then resize edges, then drop-down buttons are tested in turn, and the first hit
    // decides.
    if (CheckBoxHitAt(point, column)) {
        hover_object = column;
        return;
    }
    if (ResizeColumnAt(point, column)) {
        bool allow = true;
        // The owner is asked, with the unchanged width, whether resizing is allowed at all. If so,
        // the resize becomes pending and the split cursor is shown.
        lv->DoColumnSizeChanging(column, column->Width(), column->Width(), allow);
        if (allow) {
            // Capture is released and taken again, so it now belongs to the pending resize.
            ReleaseMouse();
            m_resize_column = column;
            m_state.Include(ehsResizePending);
            lv->SetCursor(kLqHeaderSplitCursor);
            CaptureMouse();
        }
        return;
    }
    if (DropDownHitAt(point, column)) {
        SetDropDownHoverColumn(column);
        keep_hover = true;
        return;
    }
    lv->SetCursor(crDefault);
    const TPoint window_point = header_message_point(message);
    raise_header_event(lv->OnHeaderMouseMove, lv, message_shift(message), window_point.X,
                       window_point.Y);
}

void TLqHeader::begin_column_drag(TPoint point, TLqCommonKeyStates keys)
{
    // The pressed column loses its pressed look and becomes the dragged column. Clearing
    // m_press_column keeps the button release from also clicking it.
    m_state.Exclude(ehsDragPending).Exclude(ehsClickPending).Include(ehsDragging);
    m_drag_manager->SetColumn(m_press_column);
    if (TLqColumn* pressed = m_press_column) {
        pressed->SetClicking(false);
        pressed->Invalidate(true);
    }
    m_press_column = nullptr;
    // The drag runs to its end here; its end resets the mouse state.
    m_drag_manager->BeginDrag(point, keys);
}

void TLqHeader::WMLButtonDown(TMessage& message)
{
    TCustomLqListview* lv = owner();
    if (lv == nullptr)
        return;
    const TPoint point = header_point(header_message_point(message));
    // A press over a resize edge turns the pending resize into an active one, and later moves set
    // the width.
    m_state.Include(ehsLButtonDown);
    if (m_state.Contains(ehsResizePending)) {
        m_state.Exclude(ehsResizePending).Include(ehsResizing);
        return;
    }
    TLqColumn* column = nullptr;
    // A check-box press only records the pending column; the toggle happens on release.
    if (CheckBoxHitAt(point, column)) {
        m_state.Include(ehsCheckboxClickPending);
        lv->HotTrack()->SetHotCheckObject(nullptr);
        lv->CheckManager()->SetPendingCheck(column);
        return;
    }
    // A disabled drop-down button falls through to an ordinary column press.
    if (DropDownHitAt(point, column) && column->DropDownButton()->Enabled()) {
        SetDropDownHoverColumn(column);
        TLqColumnDropDownButtonStates state = column->DropDownButton()->State();
        column->DropDownButton()->SetState(state.Include(cdbsClickPending).Include(cdbsDown));
        column->Invalidate(true);
        return;
    }
    press_column(message, point);
}

void TLqHeader::press_column(const TMessage& message, TPoint point)
{
    TCustomLqListview* lv = owner();
    TLqColumn* column = nullptr;
    // The press column is recorded even when it is not clickable, or null where there is no
    // column; only a clickable column goes further.
    const bool clickable = ClickableColumnAt(point, column);
    m_press_column = column;
    if (!clickable)
        return;
    // Hot tracking is cleared so the pressed look replaces it.
    if (column_hot_track(lv->GetPaintInfoColumn()))
        UpdateHotTrack(message, true);
    CaptureMouse();
    m_state.Include(ehsClickPending);
    column->SetClicking(true);
    // A drag may start from this press only when dragging is enabled.
    if (Draggable())
        m_state.Include(ehsDragPending);
    column->Invalidate(true);
    const TPoint window_point = header_message_point(message);
    raise_header_event(lv->OnHeaderMouseDown, lv, cmbLeft, message_shift(message), window_point.X,
                       window_point.Y, column);
}

void TLqHeader::WMLButtonUp(TMessage& message)
{
    TCustomLqListview* lv = owner();
    if (lv == nullptr)
        return;
    const TPoint window_point = header_message_point(message);
    const TPoint point = header_point(window_point);
    const TShiftState shift = message_shift(message);
    // The release ends whichever action the press began, checked in this order: check box, resize,
    // drop-down button, then column click.
    if (m_state.Contains(ehsCheckboxClickPending)) {
        // Only a release on the pressed column's own box toggles it: a press on one box
        // and a release on another toggles neither.
        TLqCollectionItem* pending = lv->CheckManager()->PendingObject();
        TLqColumn* column = nullptr;
        if (pending != nullptr && CheckBoxHitAt(point, column) && column == pending)
            column->SetChecked(!column->Checked());
        if (pending != nullptr) {
            pending->SetCheckHovering(false);
            pending->SetCheckPending(false);
        }
        lv->CheckManager()->SetPendingObject(nullptr);
    } else if (m_state.Contains(ehsResizing)) {
        // The owner is told the final width once, at release.
        if (m_resize_column != nullptr)
            lv->DoColumnSizeChanged(m_resize_column);
    } else if (TLqColumn* column = m_drop_down_hover_column; click_pending(column)) {
        TLqColumnDropDownButton* button = column->DropDownButton();
        // The click counts only if the button still looks down, which means the mouse was over it
        // at release. The owner's handler can clear do_default to skip the menu.
        if (button->State().Contains(cdbsDown)) {
            bool do_default = true;
            lv->DoColumnDropDownButtonClick(column, cmbLeft, shift, window_point, do_default);
            if (do_default && button->Menu() != nullptr) {
                TLqRectArrayObject rects;
                column->View()->ItemRectArray(column, rects);
                // The menu opens at the arrow's bottom-left corner, shifted back from header to
                // window coordinates by the scroll offset.
                TPoint corner{rects.DropDownArrow.Left, rects.DropDownArrow.Bottom};
                if (lv->ScrollHeaderHorz())
                    corner.X -= lv->Scrollbars()->OffsetX();
                const TPoint screen = lv->ClientToScreen(corner);
                button->Menu()->Popup(screen.X, screen.Y);
            }
        }
        TLqColumnDropDownButtonStates state = button->State();
        button->SetState(state.Exclude(cdbsClickPending));
        SetDropDownHoverColumn(nullptr);
    } else if (TLqColumn* pressed = m_press_column) {
        // A column whose pressed look was cleared, for example by a drag start, only repaints
        // instead of clicking.
        if (pressed->Clicking()) {
            ClickColumn(pressed);
            lv->DoColumnClick(cmbLeft, shift, pressed);
        } else {
            pressed->Invalidate(true);
        }
    }
    // No mouse-up event is raised at the end of a resize or drag.
    if (!m_state.Contains(ehsResizing) && !m_state.Contains(ehsDragging))
        raise_header_event(lv->OnHeaderMouseUp, lv, cmbLeft, shift, window_point.X, window_point.Y,
                           m_columns->ColumnByPoint(point));
    // All left-button press states end here; a pending resize and the right-button flag are kept.
    m_state.Exclude(ehsLButtonDown)
        .Exclude(ehsResizing)
        .Exclude(ehsClickPending)
        .Exclude(ehsDragging)
        .Exclude(ehsDragPending)
        .Exclude(ehsCheckboxClickPending);
}

void TLqHeader::WMLButtonDblClk(TMessage& message)
{
    TCustomLqListview* lv = owner();
    if (lv == nullptr)
        return;
    const TPoint window_point = header_message_point(message);
    const TPoint point = header_point(window_point);
    TLqColumn* column = nullptr;
    // Double-clicking a resize edge auto-sizes that column when the column allows it. The header
    // and column double-click events follow either way.
    if (m_state.Contains(ehsResizePending) && ResizeColumnAt(point, column) &&
        column->AutoSizeOnDblClk())
        column->AutoSizeToFit();
    // The button is derived from the key flags in WParam.
    const TLqCommonMouseButton button = NativeToMouseButton(static_cast<uint32_t>(message.WParam));
    lv->DoHeaderDblClick(button, window_point, message_shift(message));
    if (TLqColumn* under = m_columns->ColumnByPoint(point))
        lv->DoColumnDblClick(button, window_point, under);
}

void TLqHeader::WMRButtonDown(TMessage& message)
{
    TCustomLqListview* lv = owner();
    if (lv == nullptr)
        return;
    const TPoint window_point = header_message_point(message);
    m_state.Include(ehsRButtonDown);
    raise_header_event(lv->OnHeaderMouseDown, lv, cmbRight, message_shift(message), window_point.X,
                       window_point.Y, m_columns->ColumnByPoint(header_point(window_point)));
}

void TLqHeader::WMRButtonUp(TMessage& message)
{
    TCustomLqListview* lv = owner();
    if (lv == nullptr)
        return;
    const TPoint window_point = header_message_point(message);
    // The right release clears the same press states as the left one, but not the left-button or
    // check-box flags.
    m_state.Exclude(ehsRButtonDown)
        .Exclude(ehsResizing)
        .Exclude(ehsClickPending)
        .Exclude(ehsDragging)
        .Exclude(ehsDragPending);
    raise_header_event(lv->OnHeaderMouseUp, lv, cmbRight, message_shift(message), window_point.X,
                       window_point.Y, m_columns->ColumnByPoint(header_point(window_point)));
}

// ---- Layout and painting -----------------------------------------------------------------------

void TLqHeader::Invalidate(bool immediate_update)
{
    TCustomLqListview* lv = owner();
    // Painting is skipped while the owner is inside an update, and the whole owner area is
    // invalidated, not just the band.
    if (lv == nullptr || lv->UpdateCount() > 0)
        return;
    lv->SafeInvalidateRect(nullptr, immediate_update);
}

void TLqHeader::InvalidateColumn(TLqColumn*, bool)
{
}

void TLqHeader::PaintTo(TCanvas* canvas, const TRect& rect)
{
    TCustomLqListview* lv = owner();
    if (lv == nullptr || canvas == nullptr)
        return;
    // The canvas store is created on the first paint and kept for later ones.
    if (!m_canvas_store)
        m_canvas_store = std::make_unique<TLqCanvasStore>();
    bool handled = false;
    // The background handler runs with the canvas state saved and restored around it, also when it
    // throws. Its changes to the canvas therefore do not carry into the band fill or the columns.
    m_canvas_store->StoreCanvasState(canvas);
    try {
        lv->DoPaintHeaderBkGnd(canvas, m_view_rect, handled);
    } catch (...) {
        m_canvas_store->RestoreCanvasState(canvas);
        throw;
    }
    m_canvas_store->RestoreCanvasState(canvas);
    // Themes are never in use here: the band is the plain face colour.
    if (!handled) {
        // Without a handler, the whole band is filled with the header colour.
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(m_color);
        canvas->FillRect(DisplayRect());
    }
    // Only columns overlapping the paint rectangle are painted, left to right, and the clip region
    // is reset before each one.
    for (TLqColumn* column = FirstColumnInRect(rect); column != nullptr;
         column = NextColumnInRect(column, rect)) {
        SelectClipRgn(canvas->Handle(), nullptr);
        column->Paint(canvas, ehtHeader);
    }
}

void TLqHeader::Rebuild(bool force)
{
    TCustomLqListview* lv = owner();
    if (lv == nullptr)
        return;
    // Without force, the rebuild waits until the update ends, loading finishes and a window
    // exists.
    if (!force && (lv->UpdateCount() > 0 || lv->ComponentState().Contains(csLoading) ||
                   !lv->HandleAllocated()))
        return;

    // Display order: by Position, ties in index order; the places are then renumbered
    // 0 .. count - 1, closing gaps and ties.
    std::vector<TLqColumn*> order;
    order.reserve(static_cast<size_t>(m_columns->Count()));
    for (int i = 0; i < m_columns->Count(); ++i)
        order.push_back(m_columns->Items(i));
    // The stable sort keeps collection order among equal positions. Positions 2, 0, 2 on columns
    // 0, 1, 2 give the order 1, 0, 2, renumbered as 0, 1, 2.
    std::stable_sort(order.begin(), order.end(), [](const TLqColumn* a, const TLqColumn* b) {
        return a->Position() < b->Position();
    });
    m_positions->Clear();
    m_positions->SetCapacity(static_cast<int>(order.size()));
    for (size_t place = 0; place < order.size(); ++place) {
        order[place]->set_position_raw(static_cast<int>(place));
        m_positions->Add(order[place]);
    }

    // The visible list is refilled in collection order, not display order.
    TList& visible = m_columns->VisibleList();
    visible.Clear();
    for (int i = 0; i < m_columns->Count(); ++i) {
        TLqColumn* column = m_columns->Items(i);
        if (!column->Visible())
            continue;
        visible.Add(column);
        // In fixed single-column mode each visible column takes the full client width.
        if (m_fixed_single_column)
            column->set_width_raw(client_width());
    }

    // Widths from saved state may add up past int: each edge is summed in 64 bits and
    // held at the extent, where a column beyond lies flat.
    const int height = Height();
    m_view_rect = TRect{};
    int left = 0;
    // Columns are laid left to right in display order, and a hidden column gets a zero-width
    // rectangle at the current edge. Widths 50, hidden and 70 give 0 to 50, 50 to 50 and 50 to
    // 120.
    for (TLqColumn* column : order) {
        const int64_t width = column->Visible() ? column->Width() : 0;
        const int right = static_cast<int>(std::min<int64_t>(left + width, kMaxExtent));
        const TRect rect{left, 0, right, height};
        column->SetViewRect(rect);
        left = right;
        m_view_rect = LqUnion(m_view_rect, rect);
        // The header's view rectangle is widened to the client width while the union of the
        // columns is narrower than the owner.
        if (m_view_rect.Width() < lv->Width())
            m_view_rect.Right = client_width();
    }
}

void TLqHeader::SaveToStream(TStream* S, int version)
{
    TLqOwnedPersistent::SaveToStream(S, version);
    // Columns are written only when column streaming is on, and loading reads them under the same
    // flag, so both sides must agree on it.
    if (m_stream_columns)
        m_columns->WriteItems(S);
}

void TLqHeader::LoadFromStream(TStream* S, int version)
{
    TLqOwnedPersistent::LoadFromStream(S, version);
    if (m_stream_columns)
        m_columns->ReadItems(S);
}

}

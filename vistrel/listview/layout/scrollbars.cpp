/*
 * Keeps a list view's scroll offsets and its window's scroll bars in step with the view rectangle,
 * and maps points and rectangles between window and view coordinates. Every offset change goes
 * through Scroll, which validates the offsets, recalculates the bars, reports the moved distance
 * to the host and repaints. Scroll bar messages become deltas for Scroll, and scrolling keys reuse
 * those same handlers. ReCalculateScrollbars shows or hides the bars, lays the groups out again
 * when the client area changes size, and sets each bar's range, page and position. The gesture
 * manager turns held-button mouse moves into a path of direction letters.
 */
#include "listview/layout/scrollbars.h"

#include "listview/layout/cell_sizes.h"
#include "listview/layout/layout_host.h"
#include "listview/model/groups.h"
#include "platform/scroll_bars.h"
#include "platform/system_metrics.h"
#include "platform/user_input.h"
#include "platform/user_paint.h"
#include "platform/user_windows.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

using namespace fw;

namespace vistrel::listview {

namespace {

TPoint unpack(uint32_t packed)
{
    // The low 16 bits become X and the high 16 become Y, each read as signed so that negative
    // coordinates survive: 0xFFFF0001 gives (1, -1).
    return TPoint{static_cast<int16_t>(packed & 0xFFFFu), static_cast<int16_t>(packed >> 16)};
}

TMessage scroll_message(UINT msg, int code)
{
    // Only Msg and WParam are set; the handlers read nothing else from the message.
    TMessage message;
    message.Msg = msg;
    message.WParam = static_cast<WPARAM>(code);
    return message;
}

}

// ---- State ---------------------------------------------------------------------------------

void TLqScrollbarManager::SetHorzEnabled(bool value)
{
    // An unchanged value does nothing; otherwise the bars are recalculated without forcing, so
    // nothing happens while updates are held, and the client is repainted.
    if (value == m_horz_enabled)
        return;
    m_horz_enabled = value;
    ReCalculateScrollbars(true, false);
    if (ILqLayoutHost* host = LqLayoutHost(OwnerListview()))
        host->InvalidateClient(false);
}

void TLqScrollbarManager::SetVertEnabled(bool value)
{
    if (value == m_vert_enabled)
        return;
    m_vert_enabled = value;
    ReCalculateScrollbars(true, false);
    if (ILqLayoutHost* host = LqLayoutHost(OwnerListview()))
        host->InvalidateClient(false);
}

bool TLqScrollbarManager::HorzBarVisible() const
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    // The bar counts as shown only through the window's WS_HSCROLL style bit; false with no host
    // or no window.
    if (host == nullptr || !host->HostControl()->HandleAllocated())
        return false;
    return (GetWindowLongPtrW(host->HostControl()->Handle(), GWL_STYLE) & WS_HSCROLL) != 0;
}

bool TLqScrollbarManager::VertBarVisible() const
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    if (host == nullptr || !host->HostControl()->HandleAllocated())
        return false;
    return (GetWindowLongPtrW(host->HostControl()->Handle(), GWL_STYLE) & WS_VSCROLL) != 0;
}

int TLqScrollbarManager::Line() const
{
    ILqModelHost* host = ModelHost();
    // One line of scrolling is the groups' cell height; 0 when there are no groups.
    return host != nullptr && host->Groups() != nullptr ? host->Groups()->CellHeight() : 0;
}

bool TLqScrollbarManager::horizontal_view() const
{
    const ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    return host != nullptr && !host->IsVertView();
}

int TLqScrollbarManager::header_height() const
{
    const ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    return host != nullptr ? host->HeaderHeightInView() : 0;
}

int TLqScrollbarManager::client_width() const
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    return host != nullptr ? host->HostControl()->ClientWidth() : 0;
}

int TLqScrollbarManager::client_height() const
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    return host != nullptr ? host->HostControl()->ClientHeight() : 0;
}

int TLqScrollbarManager::SnapWidth() const
{
    // The cell of the view shown: snapping the film strip to the list view's cell would
    // pull every one-cell step of the wheel back to where it started.
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    if (host == nullptr)
        return 1;
    // 1 with no host, so callers that divide by it never divide by zero there.
    return host->CellSizes()->ForView(host->View())->SafeWidth();
}

int TLqScrollbarManager::MaxOffsetX() const
{
    int range = ViewWidth() - client_width();
    // In a horizontal view with the bar shown, the range is cut to whole cells plus one cell. With
    // view 1000, client 350 and snap 100, this gives 650, then 600 + 100 = 700.
    if (range > 0 && horizontal_view() && HorzBarVisible()) {
        const int snap = SnapWidth();
        range = range / snap * snap + snap;
    }
    return std::max(0, range);
}

int TLqScrollbarManager::MaxOffsetY() const
{
    // The header covers the top of the client area, so it adds to the range: view 800, header 20,
    // client 500 gives 320.
    return std::max(0, ViewHeight() + header_height() - client_height());
}

// ---- Mapping -------------------------------------------------------------------------------

TPoint TLqScrollbarManager::MapWindowToView(TPoint window_point, bool account_for_header) const
{
    // With the header counted, the view begins below it. With offset_y 100, header 20 and window Y
    // 50, this gives view Y 130; MapViewToWindow undoes it.
    return TPoint{window_point.X + m_offset_x,
                  window_point.Y + m_offset_y - (account_for_header ? header_height() : 0)};
}

TPoint TLqScrollbarManager::MapWindowToView(uint32_t window_point, bool account_for_header) const
{
    return MapWindowToView(unpack(window_point), account_for_header);
}

TPoint TLqScrollbarManager::MapViewToWindow(TPoint viewport_point, bool account_for_header) const
{
    return TPoint{viewport_point.X - m_offset_x,
                  viewport_point.Y - m_offset_y + (account_for_header ? header_height() : 0)};
}

TPoint TLqScrollbarManager::MapViewToWindow(uint32_t viewport_point, bool account_for_header) const
{
    return MapViewToWindow(unpack(viewport_point), account_for_header);
}

TRect TLqScrollbarManager::MapWindowRectToViewRect(const TRect& window_rect,
                                                   bool account_for_header) const
{
    const TPoint top_left =
        MapWindowToView(TPoint{window_rect.Left, window_rect.Top}, account_for_header);
    const TPoint bottom_right =
        MapWindowToView(TPoint{window_rect.Right, window_rect.Bottom}, account_for_header);
    return TRect{top_left.X, top_left.Y, bottom_right.X, bottom_right.Y};
}

TRect TLqScrollbarManager::MapViewRectToWindowRect(const TRect& viewport_rect,
                                                   bool account_for_header) const
{
    const TPoint top_left =
        MapViewToWindow(TPoint{viewport_rect.Left, viewport_rect.Top}, account_for_header);
    const TPoint bottom_right =
        MapViewToWindow(TPoint{viewport_rect.Right, viewport_rect.Bottom}, account_for_header);
    return TRect{top_left.X, top_left.Y, bottom_right.X, bottom_right.Y};
}

TRect TLqScrollbarManager::ViewableViewportRect() const
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    // With no host the empty rectangle is still mapped, so the result is an empty rectangle moved
    // by the offsets.
    const TRect client = host != nullptr ? host->HostControl()->ClientRect() : TRect{};
    return MapWindowRectToViewRect(client, true);
}

// ---- Scrolling -----------------------------------------------------------------------------

void TLqScrollbarManager::ValidateOffsets(int& offset_x, int& offset_y) const
{
    // With no owner both offsets go to zero, before anything reads the host.
    if (OwnerListview() == nullptr) {
        offset_x = 0;
        offset_y = 0;
        return;
    }
    // In a snapping horizontal view, X rounds to the nearest cell edge, and also up when it lies
    // past the last cell. With snap 100: 149 gives 100, 150 gives 100 (not past half), 151 gives
    // 200.
    if (m_snap_horz_view && horizontal_view()) {
        const int snap = SnapWidth();
        const int remainder = offset_x % snap;
        const bool past_last_cell = offset_x > ViewWidth() - snap;
        offset_x -= remainder;
        if (remainder > snap / 2 || past_last_cell)
            offset_x += snap;
    }
    // Clamping comes after snapping, so a snap past the end is pulled back to the maximum.
    offset_y = std::clamp(offset_y, 0, MaxOffsetY());
    offset_x = std::clamp(offset_x, 0, MaxOffsetX());
}

void TLqScrollbarManager::Scroll(int delta_x, int delta_y)
{
    int new_x = m_offset_x + delta_x;
    int new_y = m_offset_y + delta_y;
    // Validation may move the target; if the result is the current position, nothing is reported
    // or repainted.
    ValidateOffsets(new_x, new_y);
    if (new_x == m_offset_x && new_y == m_offset_y)
        return;
    const int old_x = m_offset_x;
    const int old_y = m_offset_y;
    m_offset_x = new_x;
    m_offset_y = new_y;
    // Forced, so the bars follow the new position even while updates are held.
    ReCalculateScrollbars(true, true);
    if (ILqLayoutHost* host = LqLayoutHost(OwnerListview())) {
        // The host gets old minus new: scrolling down 30 pixels reports (0, -30).
        host->DoScroll(old_x - m_offset_x, old_y - m_offset_y);
        host->InvalidateClient(false);
    }
}

void TLqScrollbarManager::SetOffsetX(int value)
{
    // The value passes through Scroll, so the offset ends where validation puts it, not always at
    // the value.
    if (value != m_offset_x)
        Scroll(value - m_offset_x, 0);
}

void TLqScrollbarManager::SetOffsetY(int value)
{
    if (value != m_offset_y)
        Scroll(0, value - m_offset_y);
}

void TLqScrollbarManager::SetViewRect(const TRect& view_rect, bool invalidate_window)
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    bool invalidate = invalidate_window;
    if (view_rect != m_view_rect) {
        // When a bar disappears under the new rectangle, the area it freed must be repainted, even
        // if the caller did not ask.
        const bool horz_before = HorzBarVisible();
        const bool vert_before = VertBarVisible();
        m_view_rect = view_rect;
        ReCalculateScrollbars(true, false);
        if ((horz_before && !HorzBarVisible()) || (vert_before && !VertBarVisible()))
            invalidate = true;
    }
    if (invalidate && host != nullptr)
        host->InvalidateClient(false);
}

void TLqScrollbarManager::ReCalculateScrollbars(bool redraw, bool force)
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    // m_rebuilding makes any nested call return at once, including one reached through the groups'
    // Rebuild below.
    if (m_rebuilding || host == nullptr || !host->HostControl()->HandleAllocated() ||
        host->Destroying())
        return;
    // While updates are held only a forced call goes on.
    if (host->UpdatesHeld() && !force)
        return;
    m_rebuilding = true;
    bool horz_was_hidden = false;
    bool vert_was_hidden = false;
    // The destructor runs on every exit, an exception included: it clears the flag and redraws the
    // window frame when a hidden bar has come up.
    struct Done {
        TLqScrollbarManager* self;
        ILqLayoutHost* host;
        bool& horz_was_hidden;
        bool& vert_was_hidden;
        ~Done()
        {
            self->m_rebuilding = false;
            // A bar that has come up needs its frame drawn.
            if ((horz_was_hidden && self->HorzBarVisible()) ||
                (vert_was_hidden && self->VertBarVisible()))
                RedrawWindow(host->HostControl()->Handle(), nullptr, nullptr,
                             RDW_FRAME | RDW_INVALIDATE | RDW_ERASENOW);
        }
    } done{this, host, horz_was_hidden, vert_was_hidden};

    ValidateOffsets(m_offset_x, m_offset_y);
    TCustomControl* control = host->HostControl();
    const HWND window = control->Handle();
    const int header = header_height();
    // A bar is needed only when the view exceeds the client by at least two pixels (client 500,
    // view 501 needs none), and only when the control is bigger than the bar itself.
    const bool horz_needed = control->ClientWidth() < ViewWidth() - 1 &&
                             control->Height() > GetSystemMetrics(SM_CYHSCROLL);
    const bool vert_needed = control->ClientHeight() < ViewHeight() + header - 1 &&
                             control->Width() > GetSystemMetrics(SM_CYVSCROLL);
    // Taken before any bar is switched, for the check in Done.
    horz_was_hidden = !HorzBarVisible();
    vert_was_hidden = !VertBarVisible();

    bool switched = false;
    // A disabled bar is always hidden; an enabled one is switched only when need and visibility
    // differ.
    if (m_horz_enabled) {
        if (horz_needed != HorzBarVisible()) {
            ShowScrollBar(window, SB_HORZ, horz_needed);
            switched = true;
        }
    } else {
        ShowScrollBar(window, SB_HORZ, FALSE);
    }
    if (m_vert_enabled) {
        if (vert_needed != VertBarVisible()) {
            ShowScrollBar(window, SB_VERT, vert_needed);
            switched = true;
        }
    } else {
        ShowScrollBar(window, SB_VERT, FALSE);
    }
    // The client area changed size: lay the groups out for it.
    if (switched && ModelHost()->Groups() != nullptr)
        ModelHost()->Groups()->Rebuild(force);

    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // A bar that is disabled or hidden gets all zeros. Otherwise the range is inclusive, hence the
    // - 1: view 800 with header 20 gives 0..819, and the page is the client height.
    if (m_vert_enabled && VertBarVisible()) {
        info.nMax = ViewHeight() + header - 1;
        info.nPage = static_cast<UINT>(std::max(0, control->ClientHeight()));
        info.nPos = std::abs(m_offset_y);
    }
    SetScrollInfo(window, SB_VERT, &info, redraw);
    info = SCROLLINFO{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (m_horz_enabled && HorzBarVisible()) {
        info.nMax = ViewWidth() - 1;
        info.nPage = static_cast<UINT>(std::max(0, control->ClientWidth()));
        info.nPos = std::abs(m_offset_x);
    }
    SetScrollInfo(window, SB_HORZ, &info, redraw);
    // Validated again against the sizes as they stand after the bars and the layout changed.
    ValidateOffsets(m_offset_x, m_offset_y);
}

// ---- Messages ------------------------------------------------------------------------------

int TLqScrollbarManager::track_position(int bar) const
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_TRACKPOS;
    // 0 when there is no window or the query fails.
    if (host == nullptr || !host->HostControl()->HandleAllocated() ||
        !GetScrollInfo(host->HostControl()->Handle(), bar, &info))
        return 0;
    return info.nTrackPos;
}

void TLqScrollbarManager::WMVScroll(TMessage& message)
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    // With no host the offset is reset directly, without Scroll or any notification.
    if (host == nullptr) {
        m_offset_y = 0;
        return;
    }
    const int track = track_position(SB_VERT);
    int delta = 0;
    switch (LoWord(message.WParam)) {
    case SB_LINEUP:
        delta = -Line();
        break;
    case SB_LINEDOWN:
        delta = Line();
        break;
    case SB_PAGEUP:
        delta = -client_height();
        break;
    case SB_PAGEDOWN:
        delta = client_height();
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The thumb's tracking position, minus the offset, moves the view to where the thumb is.
        delta = track - m_offset_y;
        break;
    case SB_TOP:
        delta = -m_offset_y;
        break;
    case SB_BOTTOM:
        // Past the end on purpose: validation clamps it to MaxOffsetY.
        delta = ViewHeight() - m_offset_y;
        break;
    case SB_ENDSCROLL:
        // The end is reported; the delta stays 0, so Scroll moves only if validation changes the
        // offsets.
        host->DoScrollEnd(esdVertical);
        break;
    default:
        break;
    }
    Scroll(0, delta);
}

void TLqScrollbarManager::WMHScroll(TMessage& message)
{
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    if (host == nullptr) {
        m_offset_x = 0;
        return;
    }
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_POS | SIF_TRACKPOS;
    if (!host->HostControl()->HandleAllocated() ||
        !GetScrollInfo(host->HostControl()->Handle(), SB_HORZ, &info))
        info = SCROLLINFO{};
    const int code = LoWord(message.WParam);
    int delta = 0;
    if (code == SB_ENDSCROLL) {
        host->DoScrollEnd(esdHorizontal);
    } else if (!horizontal_view() || !m_snap_horz_view) {
        switch (code) {
        case SB_LINELEFT:
            delta = -Line();
            break;
        case SB_LINERIGHT:
            delta = Line();
            break;
        case SB_PAGELEFT:
            delta = -client_width();
            break;
        case SB_PAGERIGHT:
            delta = client_width();
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            delta = info.nTrackPos - m_offset_x;
            break;
        case SB_LEFT:
            delta = -m_offset_x;
            break;
        case SB_RIGHT:
            delta = ViewWidth() - m_offset_x;
            break;
        default:
            break;
        }
    } else {
        const int snap = SnapWidth();
        // A click in the track moves a page, as in every other view: the whole cells
        // that the client area shows, at least one.
        const int page = std::max(snap, client_width() / snap * snap);
        switch (code) {
        case SB_LINELEFT:
            delta = -snap;
            break;
        case SB_LINERIGHT:
            delta = snap;
            break;
        case SB_PAGELEFT:
            delta = -page;
            break;
        case SB_PAGERIGHT:
            delta = page;
            break;
        case SB_THUMBPOSITION:
            // Whole cells toward the released position: with snap 100, offset 0 and position 250,
            // the delta is 200.
            delta = (info.nPos - m_offset_x) / snap * snap;
            break;
        case SB_THUMBTRACK:
            // Within one cell of the end the thumb jumps to the maximum, which is itself not
            // always a cell edge. With max 700 and track 650, 50 is less than 100, so the delta is
            // 700 - offset.
            if (MaxOffsetX() - info.nTrackPos < snap)
                delta = MaxOffsetX() - m_offset_x;
            else
                delta = (info.nTrackPos - m_offset_x) / snap * snap;
            break;
        case SB_LEFT:
            // Overshoots below zero on purpose; validation clamps it to 0.
            delta = -(ViewWidth() + m_offset_x);
            break;
        case SB_RIGHT:
            delta = ViewWidth() - m_offset_x;
            break;
        default:
            break;
        }
    }
    Scroll(delta, 0);
}

void TLqScrollbarManager::WMKeyDown(TMessage& message)
{
    // The keys that scroll, each as the scroll bar's request it stands for.
    static constexpr struct {
        WORD key;
        int code;
        bool vertical;
    } kScrollKeys[] = {
        {VK_PRIOR, SB_PAGEUP, true},   {VK_NEXT, SB_PAGEDOWN, true},
        {VK_HOME, SB_TOP, true},       {VK_END, SB_BOTTOM, true},
        {VK_UP, SB_LINEUP, true},      {VK_DOWN, SB_LINEDOWN, true},
        {VK_LEFT, SB_LINELEFT, false}, {VK_RIGHT, SB_LINERIGHT, false},
    };
    const auto* found =
        std::find_if(std::begin(kScrollKeys), std::end(kScrollKeys),
                     [&](const auto& key) { return key.key == LoWord(message.WParam); });
    // Keys not in the table are left alone.
    if (found == std::end(kScrollKeys))
        return;
    const bool vertical = found->vertical;
    // The key becomes the bar request it stands for and goes through the same handler, so snapping
    // and clamping apply as for the bar.
    TMessage scroll = scroll_message(vertical ? WM_VSCROLL : WM_HSCROLL, found->code);
    if (vertical)
        WMVScroll(scroll);
    else
        WMHScroll(scroll);
}

// ---- Gestures ------------------------------------------------------------------------------

QChar TLqGestureManager::MouseMove(int dx, int dy, TLqCommonKeyStates keys)
{
    if (!m_enabled)
        return QChar();
    // Only a button that is held and chosen for gestures draws a path.
    const bool held = (keys.Contains(cksLButton) && m_button.Contains(cmbLeft)) ||
                      (keys.Contains(cksRButton) && m_button.Contains(cmbRight)) ||
                      (keys.Contains(cksMButton) && m_button.Contains(cmbMiddle));
    if (!held)
        return QChar();
    const int t = m_tolerance;
    QChar letter;
    // The move must pass the tolerance on one axis and stay under twice it on the other. With t =
    // 10: (15, 12) gives R; (15, 25) fails R but gives D; (5, 5) gives nothing.
    if (dx > t && std::abs(dy) < 2 * t)
        letter = QLatin1Char('R');
    else if (dx < -t && std::abs(dy) < 2 * t)
        letter = QLatin1Char('L');
    else if (dy > t && std::abs(dx) < 2 * t)
        letter = QLatin1Char('D');
    else if (dy < -t && std::abs(dx) < 2 * t)
        letter = QLatin1Char('U');
    // A repeated direction adds nothing, so a long rightward drag stays the single letter R.
    if (letter.isNull() || (!m_path.isEmpty() && m_path.back() == letter))
        return QChar();
    m_path.append(letter);
    return letter;
}

bool TLqGestureManager::GestureOnRelease() const
{
    if (!m_enabled || m_path.isEmpty())
        return false;
    ILqLayoutHost* host = LqLayoutHost(OwnerListview());
    if (host == nullptr)
        return true;
    // A path ends as a gesture only when the control is not dragging, drag-selecting, or awaiting
    // a check box click or group expansion; with no host it always does.
    const TLqControlStates busy{ebcsDragging, ebcsDragSelecting, ebcsCheckboxClickPending,
                                ebcsGroupExpandPending};
    return (host->States() * busy).Empty();
}

}

/*
 * Runs the list view's drags. A base class shares three things: an auto-scroll timer, the
 * control's one OLE drop-target registration, and tests for the scroll bands along the client
 * edges. A rectangle manager tracks a rubber-band selection in view coordinates. A header manager
 * moves columns by OLE drag, using a private clipboard format. Calls come as DragEnter, then Drag
 * repeatedly, then DragEnd or DragDrop; the last two both stop the timer and release the data
 * object. A header drag carries a block identifying the thread, control, column and program; the
 * receiver matches that block against its own before it moves a column.
 */
#include "listview/input/drag_managers.h"

#include "listview/common/blending.h"
#include "listview/common/data_object.h"
#include "listview/common/input_conversions.h"
#include "listview/input/input_host.h"
#include "listview/input/ole_drag.h"
#include "listview/input/selection.h"
#include "listview/layout/cell_sizes.h"
#include "listview/layout/scrollbars.h"
#include "listview/model/columns.h"
#include "listview/model/lq_types.h"
#include "platform/clipboard.h"
#include "platform/sync.h"
#include "platform/timing.h"
#include "platform/user_input.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>

using namespace fw;

namespace vistrel::listview {

namespace {

bool pressed_one_of(TLqCommonKeyStates keys, TLqCommonMouseButtons buttons)
{
    // A drag may start only if a held key state matches a button the manager accepts. Example: the
    // left button held, with buttons {left, right} accepted, matches.
    return (keys.Contains(cksLButton) && buttons.Contains(cmbLeft)) ||
           (keys.Contains(cksMButton) && buttons.Contains(cmbMiddle)) ||
           (keys.Contains(cksRButton) && buttons.Contains(cmbRight));
}

TRect normalized(TPoint a, TPoint b)
{
    // The corners are ordered whichever way the mouse moved. Example: (50,10) and (20,40) give
    // 20,10,50,40.
    return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

// Unlike LqIntersect, an overlap of no width or height is kept as it is.
TRect intersected(const TRect& a, const TRect& b)
{
    // Example: a.Right 10 and b.Left 10 give an overlap of zero width at 10, which is kept;
    // disjoint rectangles give the empty rect.
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom)};
    if (r.Right < r.Left || r.Bottom < r.Top)
        return TRect{};
    return r;
}

// The cursor in the control's client coordinates.
TPoint cursor_in(ILqInputHost* control)
{
    POINT cursor{};
    // GetCursorPos reports screen coordinates. Timer ticks have no mouse event to take a point
    // from, so they read the cursor this way.
    GetCursorPos(&cursor);
    return control->HostControl()->ScreenToClient(TPoint{cursor.x, cursor.y});
}

// The item drag and the column drag share the control's one registration: it stays
// while either of them still wants it.
bool registered_by_another(ILqInputHost* owner, const TCustomLqDragManagerBase* manager)
{
    // Both managers of the owner are checked, and the one asking is skipped.
    const TCustomLqDragManagerBase* managers[] = {owner->DragManager(), owner->HeaderDragManager()};
    for (const TCustomLqDragManagerBase* other : managers)
        if (other != nullptr && other != manager && other->Registered())
            return true;
    return false;
}

// Tells this program's column drags from another program's: a process identifier can be
// reused, this number with it cannot.
uint64_t program_token()
{
    // A function-local static is initialised once, so every call in this program returns the same
    // value.
    static const uint64_t token = [] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device() ^
               reinterpret_cast<uintptr_t>(&device);
    }();
    return token;
}

}

namespace {
UINT g_header_clipboard_format = 0;
}

UINT LqHeaderClipboardFormat()
{
    return g_header_clipboard_format;
}

void LqRegisterHeaderClipboardFormat()
{
    // Must run before any header drag; until it does, the format is 0. A format registered under a
    // name is shared by every process that registers the same name.
    g_header_clipboard_format =
        RegisterClipboardFormatW(reinterpret_cast<LPCWSTR>(u"LqListview.Header"));
}

FORMATETC LqHeaderFormatEtc()
{
    FORMATETC format;
    // Header drag data travels in global memory under the registered format; lindex -1 asks for
    // all of the data.
    format.cfFormat = static_cast<CLIPFORMAT>(LqHeaderClipboardFormat());
    format.ptd = nullptr;
    format.dwAspect = 0xFFFFFFFFu;
    format.lindex = -1;
    format.tymed = TYMED_HGLOBAL;
    return format;
}

// ---- TCustomLqDragManagerBase ----------------------------------------------------------------

TCustomLqDragManagerBase::TCustomLqDragManagerBase(TCustomLqListview* owner)
    : TLqOwnedPersistent(owner)
{
}

TCustomLqDragManagerBase::~TCustomLqDragManagerBase() = default;

void TCustomLqDragManagerBase::SetEnabled(bool value)
{
    // An unchanged value does nothing. DoEnable runs before the field changes, so it still sees
    // the old state.
    if (value == m_enabled)
        return;
    DoEnable(value);
    m_enabled = value;
}

TTimer* TCustomLqDragManagerBase::Timer()
{
    // The timer is created on first use and stays disabled until a drag enables it.
    if (!m_timer) {
        m_timer = std::make_unique<TTimer>(nullptr);
        m_timer->SetEnabled(false);
    }
    return m_timer.get();
}

void TCustomLqDragManagerBase::free_timer()
{
    if (!m_timer)
        return;
    m_timer->SetEnabled(false);
    m_timer->OnTimer = nullptr;
    // During HandleTimer the timer is running its own callback, so deleting it there would destroy
    // the object making the call. It is parked in m_retired_timer instead, and freed at the next
    // DragEnter.
    if (m_in_timer)
        m_retired_timer = std::move(m_timer);
    else
        m_timer.reset();
}

void TCustomLqDragManagerBase::SetRegistered(bool value)
{
    // The window follows the value even when it is unchanged: a value set before the
    // window existed takes effect when the control sets it again at the window's making.
    m_registered = value;
    ILqInputHost* owner = LqInputHost(OwnerListview());
    if (owner == nullptr || !owner->HostControl()->HandleAllocated())
        return;
    const HWND window = owner->HostControl()->Handle();
    if (value) {
        // Registration is shared with the other manager; if it is already in place, only
        // m_registered changes.
        if (owner->States().Contains(ebcsOLERegistered))
            return;
        // The flag is set only when the drop target supports IDropTarget and the registration
        // succeeds. Otherwise the flag stays off, and a later call tries again.
        const TInterfacePtr<IDropTarget> target = Supports<IDropTarget>(owner->DropTargetObject());
        if (target && SUCCEEDED(RegisterDragDrop(window, target.get())))
            owner->IncludeState(ebcsOLERegistered);
    } else if (owner->States().Contains(ebcsOLERegistered) && !registered_by_another(owner, this)) {
        RevokeDragDrop(window);
        owner->ExcludeState(ebcsOLERegistered);
    }
}

int TCustomLqDragManagerBase::client_width() const
{
    // Without an owner control, the width, height and header height below are all 0.
    return OwnerListview() != nullptr ? LqInputHost(OwnerListview())->HostControl()->ClientWidth()
                                      : 0;
}

int TCustomLqDragManagerBase::client_height() const
{
    return OwnerListview() != nullptr ? LqInputHost(OwnerListview())->HostControl()->ClientHeight()
                                      : 0;
}

int TCustomLqDragManagerBase::header_height() const
{
    return OwnerListview() != nullptr ? LqInputHost(OwnerListview())->HeaderHeightInView() : 0;
}

void TCustomLqDragManagerBase::BeginDrag(TPoint WindowPoint, TLqCommonKeyStates KeyState)
{
    DoBeginDrag(WindowPoint, KeyState);
}

void TCustomLqDragManagerBase::DragEnter(IDataObject* ADataObject, TCanvas* Canvas,
                                         TPoint WindowPoint, TLqCommonKeyStates KeyState,
                                         TLqCommonDropEffect& Effects)
{
    // A timer parked by free_timer during a callback is freed here. A negative delay is treated as
    // 0.
    m_drag_state.Include(edmsDragging);
    m_data_object = TInterfacePtr<IDataObject>(ADataObject);
    m_retired_timer.reset();
    TTimer* timer = Timer();
    timer->SetEnabled(false);
    timer->OnTimer = [this](TObject* sender) { HandleTimer(sender); };
    timer->SetInterval(static_cast<UINT>(std::max(m_auto_scroll_delay, 0)));
    // The delay has to pass afresh on every drag.
    m_auto_scroll_delay_met = false;
    DoDragEnter(ADataObject, Canvas, WindowPoint, KeyState, Effects);
}

void TCustomLqDragManagerBase::Drag(TCanvas* Canvas, TPoint WindowPoint,
                                    TLqCommonKeyStates KeyState, TLqCommonDropEffect& Effects)
{
    if (m_auto_scroll) {
        // The timer runs only while the cursor is in a band. For the rectangle manager a band also
        // needs room to scroll that way, so the timer does not tick uselessly at the ends.
        const bool in_band = ScrollUp(WindowPoint) || ScrollDown(WindowPoint) ||
                             ScrollLeft(WindowPoint) || ScrollRight(WindowPoint);
        if (in_band) {
            Timer()->SetEnabled(true);
        } else {
            m_auto_scroll_delay_met = false;
            if (m_timer) {
                m_timer->SetEnabled(false);
                // The delay runs afresh when the mouse comes back into a band.
                m_timer->SetInterval(static_cast<UINT>(std::max(m_auto_scroll_delay, 0)));
            }
        }
    }
    // The key state is kept for later use and cleared by finish_drag.
    m_last_key_state = KeyState;
    DoDrag(Canvas, WindowPoint, KeyState, Effects);
}

void TCustomLqDragManagerBase::finish_drag()
{
    // Both endings stop the timer before the subclass hook runs.
    free_timer();
    m_last_key_state = TLqCommonKeyStates{};
    m_drag_state.Exclude(edmsDragging);
}

void TCustomLqDragManagerBase::DragEnd(TCanvas* Canvas, TPoint WindowPoint,
                                       TLqCommonKeyStates KeyState)
{
    finish_drag();
    DoDragEnd(Canvas, WindowPoint, KeyState);
    // The data object is released only after the hook, so the hook can still read it.
    m_data_object.reset();
}

void TCustomLqDragManagerBase::DragDrop(TPoint WindowPoint, TLqCommonKeyStates KeyState,
                                        TLqCommonDropEffect& Effects)
{
    finish_drag();
    DoDragDrop(WindowPoint, KeyState, Effects);
    m_data_object.reset();
}

void TCustomLqDragManagerBase::HandleTimer(TObject*)
{
    // InTimer sets m_in_timer for the length of the call and clears it on exit, even if
    // DoAutoScroll raises. A free_timer during the call therefore parks the timer instead of
    // deleting it.
    struct InTimer {
        bool& flag;
        explicit InTimer(bool& f) : flag(f) { flag = true; }
        ~InTimer() { flag = false; }
    } in_timer(m_in_timer);
    // The first tick only marks the delay as met and switches to the scroll-time interval, so
    // scrolling starts on the second tick. Example: delay 500 and time 50 give a first scroll
    // about 550 ms after entering a band, then one every 50 ms.
    if (!m_auto_scroll_delay_met) {
        m_auto_scroll_delay_met = true;
        if (m_timer)
            m_timer->SetInterval(static_cast<UINT>(std::max(m_auto_scroll_time, 0)));
        return;
    }
    DoAutoScroll();
}

void TCustomLqDragManagerBase::DoAutoScroll()
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    // The checks are repeated because the rectangle manager also calls this directly from DoDrag,
    // where the delay may not yet be met.
    if (owner == nullptr || owner->Scrollbars() == nullptr ||
        !owner->HostControl()->HandleAllocated() || !m_auto_scroll_delay_met)
        return;
    const TPoint point = cursor_in(owner);
    // The vertical step grows with depth into the band. Example: header 20, margin 15, cursor Y 25
    // gives a delta of |25-35| = 10; with accelerator 3 the view scrolls up 30.
    if (ScrollUp(point))
        AutoScrollWindow(0, -ScrollDeltaUp(point) * m_auto_scroll_accelerator);
    else if (ScrollDown(point))
        AutoScrollWindow(0, ScrollDeltaDown(point) * m_auto_scroll_accelerator);
    // A snapping horizontal view moves by whole list-cell widths, however deep the cursor is. A
    // vertical step and a horizontal step can both happen in one tick.
    if (owner->Scrollbars()->SnapHorzView()) {
        const int cell = owner->CellSizes()->List()->Width();
        if (ScrollLeft(point))
            AutoScrollWindow(-cell, 0);
        else if (ScrollRight(point))
            AutoScrollWindow(cell, 0);
    } else if (ScrollLeft(point)) {
        AutoScrollWindow(-ScrollDeltaLeft(point) * m_auto_scroll_accelerator, 0);
    } else if (ScrollRight(point)) {
        AutoScrollWindow(ScrollDeltaRight(point) * m_auto_scroll_accelerator, 0);
    }
}

void TCustomLqDragManagerBase::AutoScrollWindow(int DeltaX, int DeltaY)
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    if (owner == nullptr)
        return;
    // The hooks bracket the scroll: the rectangle manager records the offsets before it and moves
    // its drag point after it.
    DoBeforeAutoScroll();
    // The flag is visible to everything run during the scroll and the synthetic mouse move. The
    // guard clears it even if one of them raises.
    m_drag_state.Include(edmsAutoScrolling);
    struct Scrolling {
        TLqDragManagerStates& state;
        ~Scrolling() { state.Exclude(edmsAutoScrolling); }
    } scrolling{m_drag_state};
    owner->Scrollbars()->Scroll(DeltaX, DeltaY);
    UpdateAfterAutoScroll();
    if (owner->HostControl()->HandleAllocated()) {
        const TPoint point = cursor_in(owner);
        // A synthetic mouse move at the current cursor lets hover and drag feedback catch up with
        // content that moved under the cursor.
        owner->HostControl()->Perform(WM_MOUSEMOVE, 0,
                                      static_cast<LPARAM>(MAKELPARAM(static_cast<WORD>(point.X),
                                                                     static_cast<WORD>(point.Y))));
    }
    m_drag_state.Exclude(edmsAutoScrolling);
    DoAfterAutoScroll();
}

void TCustomLqDragManagerBase::WMKeyDown(TMessage& Msg)
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    if (owner == nullptr)
        return;
    TLqScrollbarManager* bars = owner->Scrollbars();
    const int line = bars->Line();
    // While dragging, keys scroll the view. Page keys move a client height, End moves toward the
    // far corner of the view, Home returns to the origin, and arrows move one scroll-bar line.
    switch (Msg.WParam) {
    case VK_PRIOR:
        AutoScrollWindow(0, -client_height());
        break;
    case VK_NEXT:
        AutoScrollWindow(0, client_height());
        break;
    case VK_END:
        AutoScrollWindow(bars->ViewWidth() - client_width(), bars->ViewHeight() - client_height());
        break;
    case VK_HOME:
        AutoScrollWindow(-bars->OffsetX(), -bars->OffsetY());
        break;
    case VK_LEFT:
        AutoScrollWindow(-line, 0);
        break;
    case VK_UP:
        AutoScrollWindow(0, -line);
        break;
    case VK_RIGHT:
        AutoScrollWindow(line, 0);
        break;
    case VK_DOWN:
        AutoScrollWindow(0, line);
        break;
    default:
        break;
    }
}

int TCustomLqDragManagerBase::ScrollDeltaDown(TPoint WindowPoint)
{
    // The depth of the cursor into the band. Example: client height 400, margin 15, Y 395 gives
    // |400 - 410| = 10.
    return std::abs(client_height() - (WindowPoint.Y + m_auto_scroll_margin));
}

int TCustomLqDragManagerBase::ScrollDeltaLeft(TPoint WindowPoint)
{
    return std::abs(WindowPoint.X - m_auto_scroll_margin);
}

int TCustomLqDragManagerBase::ScrollDeltaRight(TPoint WindowPoint)
{
    return std::abs(client_width() - (WindowPoint.X + m_auto_scroll_margin));
}

int TCustomLqDragManagerBase::ScrollDeltaUp(TPoint WindowPoint)
{
    // The upper band begins below the header, not at the window's top.
    return std::abs(WindowPoint.Y - (header_height() + m_auto_scroll_margin));
}

// ---- TLqDragRectManager ----------------------------------------------------------------------

TLqDragRectManager::TLqDragRectManager(TCustomLqListview* owner) : TCustomLqDragManagerBase(owner)
{
    // Either the left or the right button can start a selection rectangle.
    SetMouseButton(TLqCommonMouseButtons{cmbLeft, cmbRight});
    SetEnabled(false);
}

TRect TLqDragRectManager::SelectionRect() const
{
    // A rectangle of zero width or height is widened to one pixel, so a click without movement
    // still gives a rectangle that is not empty.
    TRect r = normalized(m_anchor_point, m_drag_point);
    if (r.Right == r.Left)
        r.Right = r.Left + 1;
    if (r.Bottom == r.Top)
        r.Bottom = r.Top + 1;
    return r;
}

TRect TLqDragRectManager::SelRectInWindowCoords() const
{
    TLqScrollbarManager* bars = LqInputHost(OwnerListview())->Scrollbars();
    // No one-pixel widening is done here, unlike in SelectionRect.
    return normalized(bars->MapViewToWindow(m_anchor_point, true),
                      bars->MapViewToWindow(m_drag_point, true));
}

TRect TLqDragRectManager::window_rect_clipped(const TRect& view_rect) const
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    return intersected(owner->Scrollbars()->MapViewRectToWindowRect(view_rect, true),
                       owner->HostControl()->ClientRect());
}

bool TLqDragRectManager::InitializeDrag(TPoint WindowPoint, TLqCommonKeyStates KeyState)
{
    if (!Enabled() || !pressed_one_of(KeyState, MouseButton()))
        return false;
    // Both points are kept in view coordinates, so the anchor stays fixed on the content while the
    // view scrolls.
    m_anchor_point = LqInputHost(OwnerListview())->ViewPoint(WindowPoint);
    m_drag_point = m_anchor_point;
    return true;
}

void TLqDragRectManager::DoBeginDrag(TPoint, TLqCommonKeyStates)
{
    m_prev_rect = SelectionRect();
}

void TLqDragRectManager::DoDragEnter(IDataObject*, TCanvas*, TPoint WindowPoint, TLqCommonKeyStates,
                                     TLqCommonDropEffect&)
{
    m_drag_point = LqInputHost(OwnerListview())->ViewPoint(WindowPoint);
}

void TLqDragRectManager::DoBeforeAutoScroll()
{
    TLqScrollbarManager* bars = LqInputHost(OwnerListview())->Scrollbars();
    // The offsets are recorded before the scroll so UpdateAfterAutoScroll can measure how far it
    // went.
    m_old_offsets = TPoint{bars->OffsetX(), bars->OffsetY()};
}

void TLqDragRectManager::UpdateAfterAutoScroll()
{
    TLqScrollbarManager* bars = LqInputHost(OwnerListview())->Scrollbars();
    // The drag point moves as far as the view scrolled, so the rectangle keeps growing while the
    // mouse stands still. Example: OffsetY going from 100 to 130 moves the drag point's Y from 300
    // to 330.
    m_drag_point.X += bars->OffsetX() - m_old_offsets.X;
    m_drag_point.Y += bars->OffsetY() - m_old_offsets.Y;
}

void TLqDragRectManager::DoDrag(TCanvas*, TPoint WindowPoint, TLqCommonKeyStates KeyState,
                                TLqCommonDropEffect&)
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    // The selection follows the rectangle up to the previous step; it catches up on the
    // next one.
    owner->Selection()->TrackDragRect(KeyState);
    // The previous rectangle is kept so its frame can be erased.
    m_prev_rect = SelectionRect();
    m_drag_point = owner->ViewPoint(WindowPoint);
    // The repaint covers the new rectangle clipped to the client area together with the previous
    // one. This erases the old frame and draws the new one.
    const TRect area = LqUnion(window_rect_clipped(SelectionRect()),
                               owner->Scrollbars()->MapViewRectToWindowRect(m_prev_rect, true));
    // Scrolls at once when the delay is already met, but never while an auto-scroll is running.
    if (!AutoScrolling())
        DoAutoScroll();
    // With full-row select, selected rows reach past the rectangle, so the whole client area is
    // repainted.
    if (owner->Selection()->FullRowSelect())
        owner->RepaintClient(nullptr, true);
    else
        owner->RepaintClient(&area, true);
}

void TLqDragRectManager::DoDragEnd(TCanvas*, TPoint, TLqCommonKeyStates)
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    if (owner->Selection()->FullRowSelect()) {
        owner->RepaintClient(nullptr, true);
    } else {
        // The frame lies on the rectangle's edges: the last rectangle as painted.
        const TRect last =
            LqUnion(window_rect_clipped(SelectionRect()),
                    intersected(SelRectInWindowCoords(), owner->HostControl()->ClientRect()));
        owner->RepaintClient(&last, true);
    }
    // The points are cleared so the next drag starts from nothing.
    m_anchor_point = TPoint{};
    m_drag_point = TPoint{};
    m_prev_rect = TRect{};
}

bool TLqDragRectManager::ScrollDown(TPoint WindowPoint)
{
    TLqScrollbarManager* bars = LqInputHost(OwnerListview())->Scrollbars();
    // Scrolling down needs room below: once OffsetY reaches MaxOffsetY, the band no longer counts.
    return WindowPoint.Y > client_height() - AutoScrollMargin() &&
           bars->OffsetY() < bars->MaxOffsetY();
}

bool TLqDragRectManager::ScrollUp(TPoint WindowPoint)
{
    return WindowPoint.Y - header_height() < AutoScrollMargin() &&
           LqInputHost(OwnerListview())->Scrollbars()->OffsetY() > 0;
}

bool TLqDragRectManager::ScrollLeft(TPoint WindowPoint)
{
    return WindowPoint.X < AutoScrollMargin() &&
           LqInputHost(OwnerListview())->Scrollbars()->OffsetX() > 0;
}

bool TLqDragRectManager::ScrollRight(TPoint WindowPoint)
{
    TLqScrollbarManager* bars = LqInputHost(OwnerListview())->Scrollbars();
    return WindowPoint.X > client_width() - AutoScrollMargin() &&
           bars->OffsetX() < bars->MaxOffsetX();
}

void TLqDragRectManager::PaintSelectionRect(TCanvas* Canvas)
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    if (Canvas == nullptr || owner == nullptr)
        return;
    TRect r = intersected(SelRectInWindowCoords(), owner->HostControl()->ClientRect());
    // The frame is never drawn over the header.
    r.Top = std::max(r.Top, owner->HeaderHeightInView());
    if (r.Right <= r.Left || r.Bottom <= r.Top)
        return;
    TLqSelectionManager* selection = owner->Selection();
    // When asked for, and when MMX is available, the rectangle is alpha-blended and framed in the
    // border colour; otherwise a focus rectangle is drawn.
    if (selection->AlphaBlendSelRect() && HasMMX()) {
        Canvas->Brush()->SetColor(selection->BorderColorSelRect());
        BlendBitmaps(nullptr, Canvas->Handle(), r, TPoint{r.Left, r.Top}, cbmConstantAlphaAndColor,
                     selection->BlendAlphaSelRect(),
                     static_cast<int>(ColorToRGB(selection->BlendColorSelRect())));
        Canvas->FrameRect(r);
        return;
    }
    Canvas->Font()->Assign(owner->HostControl()->Font());
    Canvas->Brush()->SetColor(owner->HostControl()->Color());
    Canvas->Font()->SetColor(clBlack);
    Canvas->DrawFocusRect(r);
}

// ---- TLqHeaderDragManager --------------------------------------------------------------------

TLqHeaderDragManager::TLqHeaderDragManager(TCustomLqListview* owner, TLqHeader* header)
    : TCustomLqDragManagerBase(owner), m_header(header)
{
    // DefaultDragImage paints the image whenever DoGetDragImage leaves it unhandled.
    m_default_image_event = [this](TBitmap* image, TPoint start, TPoint& hot_spot,
                                   TColor& transparent, bool& handled) {
        DefaultDragImage(image, start, hot_spot, transparent, handled);
    };
    SetDragCursor(crDrag);
    SetEnabled(false);
}

void TLqHeaderDragManager::SetEnabled(bool value)
{
    TCustomLqDragManagerBase::SetEnabled(value);
    // Enabling column drags also registers the window as a drop target. Disabling revokes it only
    // if the item drag no longer holds it.
    SetRegistered(value);
}

TCursor TLqHeaderDragManager::DragCursor() const
{
    // The drag cursor is kept on the host control; without an owner it reads as crDrag, and
    // setting it does nothing.
    return OwnerListview() != nullptr ? LqInputHost(OwnerListview())->HostControl()->DragCursor()
                                      : crDrag;
}

void TLqHeaderDragManager::SetDragCursor(TCursor value)
{
    if (OwnerListview() != nullptr)
        LqInputHost(OwnerListview())->HostControl()->SetDragCursor(value);
}

void TLqHeaderDragManager::ForgetColumn(TLqColumn* column)
{
    // Each of the three references that points at the column is cleared, so no later drag step
    // reaches it.
    if (column == nullptr)
        return;
    if (m_column == column)
        m_column = nullptr;
    if (m_drop_column == column)
        m_drop_column = nullptr;
    if (m_target_column == column)
        m_target_column = nullptr;
}

void TLqHeaderDragManager::DragImageSize(int& Width, int& Height)
{
    // The drag image is one column wide and one header high.
    Width = m_column != nullptr ? m_column->Width() : 0;
    Height = m_header != nullptr ? LqDragHeader(m_header)->Height() : 0;
}

TLqHeaderDragBlock TLqHeaderDragManager::MakeBlock(TCustomLqListview* control, TLqColumn* column)
{
    TLqHeaderDragBlock block{};
    // The block records the sending thread, control and column, the process id and this program's
    // token.
    block.Thread = static_cast<uintptr_t>(GetCurrentThreadId());
    block.Control = reinterpret_cast<uintptr_t>(control);
    block.Column = reinterpret_cast<uintptr_t>(column);
    block.Process = static_cast<uintptr_t>(QCoreApplication::applicationPid());
    block.Token = program_token();
    return block;
}

TLqColumn* TLqHeaderDragManager::OwnColumnOf(const void* bytes, size_t size) const
{
    if (bytes == nullptr || size != sizeof(TLqHeaderDragBlock) || m_header == nullptr)
        return nullptr;
    // Field by field: the bytes may come from anywhere.
    TLqHeaderDragBlock block{};
    const auto* from = static_cast<const std::byte*>(bytes);
    std::memcpy(&block.Thread, from + offsetof(TLqHeaderDragBlock, Thread), sizeof block.Thread);
    std::memcpy(&block.Control, from + offsetof(TLqHeaderDragBlock, Control), sizeof block.Control);
    std::memcpy(&block.Column, from + offsetof(TLqHeaderDragBlock, Column), sizeof block.Column);
    std::memcpy(&block.Process, from + offsetof(TLqHeaderDragBlock, Process), sizeof block.Process);
    std::memcpy(&block.Token, from + offsetof(TLqHeaderDragBlock, Token), sizeof block.Token);
    // A block made here, with no column, must match on thread, process, token and control. Only
    // drags from this same control in this thread are taken. A block from a process that reused
    // the id fails on the token.
    const TLqHeaderDragBlock here = MakeBlock(OwnerListview(), nullptr);
    if (block.Thread != here.Thread || block.Process != here.Process || block.Token != here.Token ||
        block.Control != here.Control)
        return nullptr;
    // The reference is compared, never followed, until it is one of this header's.
    TLqColumns* columns = LqDragHeader(m_header)->Columns();
    // The column reference is matched against this header's columns one by one.
    for (int i = 0; i < columns->Count(); ++i)
        if (reinterpret_cast<uintptr_t>(columns->Items(i)) == block.Column)
            return columns->Items(i);
    return nullptr;
}

void TLqHeaderDragManager::DoBeginDrag(TPoint WindowPoint, TLqCommonKeyStates KeyState)
{
    TCustomLqListview* listview = OwnerListview();
    ILqInputHost* owner = LqInputHost(listview);
    if (!Enabled() || owner == nullptr)
        return;
    TCustomLqDragManagerBase::DoBeginDrag(WindowPoint, KeyState);
    // With drag type edtVCL the framework's own drag runs instead of OLE.
    if (m_drag_type == edtVCL) {
        StartFrameworkDrag();
        return;
    }
    TInterfacePtr<TLqDataObjectManager> created;
    try {
        TLqCommonDropEffects available{cdeNone};
        bool allow_drag = false;
        TInterfacePtr<IDataObject> data;
        // The control is asked for a data object only when this manager is its item drag manager.
        // Otherwise, or if none comes back, a new data object manager bound to the list view is
        // created.
        if (this == static_cast<TCustomLqDragManagerBase*>(owner->DragManager())) {
            IDataObject* given = nullptr;
            owner->DoOLEGetDataObject(given);
            data = TInterfacePtr<IDataObject>(given);
        }
        if (!data) {
            created = NewInterfaced<TLqDataObjectManager>();
            created->SetListview(listview);
            data = TInterfacePtr<IDataObject>(static_cast<IDataObject*>(created.get()));
        }
        // DoOLEDragStart decides the allowed effects and writes the header block into the data
        // object.
        DoOLEDragStart(data.get(), available, allow_drag);
        if (allow_drag) {
            TLqDataObjectManager* manager = nullptr;
            // A data object exposing ILqDataObject must be backed by a TLqDataObjectManager; any
            // other class raises, and the catch below ends the drag.
            if (const auto link = Supports<ILqDataObject>(data.get())) {
                manager = dynamic_cast<TLqDataObjectManager*>(link->GetObject());
                if (manager == nullptr)
                    throw EAssertionFailed(QStringLiteral("Invalid class typecast"));
            }
            // A drag image is made only when a manager exists, the image is enabled and the host
            // allows it. Negative sizes become 0, and only a handled image is attached.
            if (m_enable_drag_image && manager != nullptr && owner->AllowDragImage()) {
                int width = 0;
                int height = 0;
                DragImageSize(width, height);
                auto image = std::make_unique<TBitmap>();
                image->SetPixelFormat(pf32bit);
                image->SetSize(std::max(width, 0), std::max(height, 0));
                TPoint hot_spot{};
                TColor transparent = clWindow;
                bool handled = false;
                DoGetDragImage(image.get(), WindowPoint, hot_spot, transparent, handled);
                if (!handled && m_default_image_event)
                    m_default_image_event(image.get(), WindowPoint, hot_spot, transparent, handled);
                if (handled)
                    manager->AssignDragImage(image.get(), hot_spot, transparent);
            }
            const auto source =
                TInterfacePtr<IDropSource>::Adopt(new TLqDropSourceManager(listview));
            DWORD effect = DROPEFFECT_NONE;
            const HRESULT result =
                owner->ExecuteDragDrop(data.get(), source.get(), available, effect);
            // DRAGDROP_S_DROP maps to a drop and DRAGDROP_S_CANCEL to a cancel; any other result
            // counts as an error.
            const TLqOLEDragResult drag_result = result == DRAGDROP_S_DROP     ? cdrDrop
                                                 : result == DRAGDROP_S_CANCEL ? cdrCancel
                                                                               : cdrError;
            DoOLEDragEnd(data.get(), drag_result, NativeToDropEffects(effect), KeyState);
        }
    } catch (...) {
        // A failed drag start only ends the drag.
        owner->ClearDragStates();
    }
    // The created manager is detached from the list view, so a reference to the data object kept
    // past this call no longer reaches the control.
    if (created)
        created->SetListview(nullptr);
}

void TLqHeaderDragManager::DoOLEDragStart(IDataObject* ADataObject,
                                          TLqCommonDropEffects& AvailableEffects, bool& AllowDrag)
{
    // The drag is allowed when the manager is enabled, and only the move effect is offered.
    AllowDrag = Enabled();
    AvailableEffects = TLqCommonDropEffects{cdeMove};
    if (ADataObject == nullptr)
        return;
    const TLqHeaderDragBlock block = MakeBlock(OwnerListview(), m_column);
    // Zeroed global memory holds the block. Each field is copied to its offset, so any padding
    // stays zero.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(TLqHeaderDragBlock));
    if (memory == nullptr)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    if (auto* to = static_cast<std::byte*>(GlobalLock(memory))) {
        std::memcpy(to + offsetof(TLqHeaderDragBlock, Thread), &block.Thread, sizeof block.Thread);
        std::memcpy(to + offsetof(TLqHeaderDragBlock, Control), &block.Control,
                    sizeof block.Control);
        std::memcpy(to + offsetof(TLqHeaderDragBlock, Column), &block.Column, sizeof block.Column);
        std::memcpy(to + offsetof(TLqHeaderDragBlock, Process), &block.Process,
                    sizeof block.Process);
        std::memcpy(to + offsetof(TLqHeaderDragBlock, Token), &block.Token, sizeof block.Token);
        GlobalUnlock(memory);
    }
    FORMATETC format = LqHeaderFormatEtc();
    STGMEDIUM medium;
    medium.tymed = TYMED_HGLOBAL;
    medium.hGlobal = memory;
    // With release set to TRUE, the data object owns the memory once SetData succeeds; on failure
    // it is freed here.
    if (FAILED(ADataObject->SetData(&format, &medium, TRUE)))
        GlobalFree(memory);
}

void TLqHeaderDragManager::DoOLEDragEnd(IDataObject*, TLqOLEDragResult, TLqCommonDropEffects,
                                        TLqCommonKeyStates)
{
    // The header's mouse state is reset whatever the drag's result.
    if (m_header != nullptr)
        LqDragHeader(m_header)->ResetMouseState();
}

void TLqHeaderDragManager::DefaultDragImage(TBitmap* Image, TPoint DragStartPt, TPoint& HotSpot,
                                            TColor& TransparentColor, bool& Handled)
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    if (Image == nullptr || owner == nullptr || m_header == nullptr || m_column == nullptr)
        return;
    ILqDragHeader* header = LqDragHeader(m_header);
    // The control's colour is reported as transparent, and the image is filled with the header's
    // colour.
    TransparentColor = owner->HostControl()->Color();
    TCanvas* canvas = Image->Canvas();
    canvas->Brush()->SetColor(header->Color());
    canvas->FillRect(TRect{0, 0, Image->Width(), Image->Height()});
    TRect r = m_column->ViewRect();
    // The hot spot is the cursor's offset within the column; a column starting left of 0 uses the
    // start point unchanged. Example: column left 80, start X 100 gives hot spot X 20.
    HotSpot.X = r.Left < 0 ? DragStartPt.X : DragStartPt.X - r.Left;
    HotSpot.Y = r.Top < 0 ? DragStartPt.Y : DragStartPt.Y - r.Top;
    TRect client = owner->HostControl()->ClientRect();
    // The client area is shifted into view coordinates, so only the visible part of the column is
    // painted.
    client.Left += owner->Scrollbars()->OffsetX();
    client.Right += owner->Scrollbars()->OffsetX();
    r = intersected(r, client);
    HDC dc = canvas->Handle();
    POINT origin{};
    // The column's left edge at the image's left edge.
    SetWindowOrgEx(dc, r.Left, 0, &origin);
    header->PaintTo(canvas, r);
    // The earlier origin is restored so later drawing on the canvas is not shifted.
    SetWindowOrgEx(dc, origin.x, origin.y, nullptr);
    Handled = true;
}

void TLqHeaderDragManager::set_target(TLqColumn* column)
{
    if (column == m_target_column)
        return;
    // The previous target loses its mark and is repainted before the new target gets its mark.
    if (TLqColumn* old = m_target_column) {
        old->SetDropTarget(false);
        old->Invalidate(true);
    }
    m_target_column = column;
    if (column != nullptr) {
        column->SetDropTarget(true);
        column->Invalidate(true);
    }
}

void TLqHeaderDragManager::DoDragEnter(IDataObject* ADataObject, TCanvas*, TPoint,
                                       TLqCommonKeyStates, TLqCommonDropEffect& Effect)
{
    // The drop state is cleared on every entry; only a block naming one of this header's columns
    // allows a drop.
    m_allow_drop = false;
    m_drop_column = nullptr;
    Effect = cdeNone;
    if (ADataObject == nullptr)
        return;
    FORMATETC format = LqHeaderFormatEtc();
    STGMEDIUM medium;
    // Only a result of exactly S_OK is accepted; the medium is then released below in every case.
    if (ADataObject->GetData(&format, &medium) != S_OK)
        return;
    if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
        const SIZE_T size = GlobalSize(medium.hGlobal);
        if (const void* bytes = GlobalLock(medium.hGlobal)) {
            m_drop_column = OwnColumnOf(bytes, size);
            GlobalUnlock(medium.hGlobal);
        }
    }
    ReleaseStgMedium(&medium);
    // A drop is allowed only for a column of this header that was dragged from this control.
    m_allow_drop = m_drop_column != nullptr;
}

void TLqHeaderDragManager::DoDrag(TCanvas*, TPoint WindowPoint, TLqCommonKeyStates,
                                  TLqCommonDropEffect& Effect)
{
    ILqInputHost* owner = LqInputHost(OwnerListview());
    Effect = cdeNone;
    // With no drop allowed, the effect stays none and the target reference is cleared.
    if (!m_allow_drop || owner == nullptr || m_header == nullptr) {
        m_target_column = nullptr;
        return;
    }
    ILqDragHeader* header = LqDragHeader(m_header);
    // Only points within the header's height are targets. When the header scrolls with the view,
    // the point is shifted by the horizontal offset before the column under it is looked up.
    if (WindowPoint.Y < header->Height()) {
        Effect = cdeMove;
        TPoint point = WindowPoint;
        if (owner->ScrollHeaderHorz())
            point.X += owner->Scrollbars()->OffsetX();
        set_target(header->Columns()->ColumnByPoint(point));
        return;
    }
    set_target(nullptr);
}

void TLqHeaderDragManager::DoDragDrop(TPoint WindowPoint, TLqCommonKeyStates KeyState,
                                      TLqCommonDropEffect&)
{
    // The dragged column takes the target's position, then the drag state is cleared.
    if (m_target_column != nullptr && m_drop_column != nullptr)
        m_drop_column->SetPosition(m_target_column->Position());
    DoDragEnd(nullptr, WindowPoint, KeyState);
}

void TLqHeaderDragManager::DoDragEnd(TCanvas*, TPoint, TLqCommonKeyStates)
{
    set_target(nullptr);
    m_drop_column = nullptr;
}

bool TLqHeaderDragManager::ScrollLeft(TPoint WindowPoint)
{
    // Column drags scroll only sideways, and only in report style; unlike the rectangle manager,
    // no room check is made.
    return WindowPoint.X < AutoScrollMargin() && LqInputHost(OwnerListview())->View() == elsReport;
}

bool TLqHeaderDragManager::ScrollRight(TPoint WindowPoint)
{
    return WindowPoint.X > client_width() - AutoScrollMargin() &&
           LqInputHost(OwnerListview())->View() == elsReport;
}

bool TLqHeaderDragManager::ScrollDown(TPoint)
{
    // Column drags never scroll vertically, so both vertical band tests answer false.
    return false;
}

bool TLqHeaderDragManager::ScrollUp(TPoint)
{
    return false;
}

}

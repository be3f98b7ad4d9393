/*
 * Provides the windowed base that the list view draws on. It holds an update lock whose last
 * EndUpdate runs DoUpdate and OnEndUpdate. WM_PAINT is drawn into a 32-bit bitmap through the
 * virtual DoPaintRect and DoPaintAfter, and only the invalid rectangle is copied to the window. On
 * WM_NCPAINT it paints the classic frame, the scroll-bar corner and the bevel. A 50 ms timer,
 * started by the first WM_MOUSEMOVE, polls the pointer and raises mouse exit when the pointer
 * leaves an uncaptured window. The border and theme setters rebuild the window so that
 * CreateParams picks the styles again.
 */
#include "listview/control/canvas_control.h"

#include "framework/stdctrls.h"
#include "listview/common/theme_manager.h"
#include "listview/control/scoped_locks.h"
#include "listview/model/lq_types.h"
#include "platform/gdi.h"
#include "platform/system_metrics.h"
#include "platform/user_input.h"
#include "platform/user_paint.h"
#include "platform/user_windows.h"

using namespace fw;

namespace vistrel::listview {

namespace {

// Period of the pointer poll in milliseconds, so about 20 checks a second while the pointer is
// tracked.
constexpr UINT kMouseTimerInterval = 50;

}

TLqCommonCanvasControl::TLqCommonCanvasControl(TComponent* owner)
    : TCustomControl(owner), m_canvas(std::make_unique<TControlCanvas>()),
      m_nc_canvas(std::make_unique<TCanvas>()),
      m_themes(std::make_unique<TLqCommonThemeManager>(this))
{
    // Binds the canvas to this control so that its handle is the control's window DC.
    m_canvas->SetControl(this);
}

TLqCommonCanvasControl::~TLqCommonCanvasControl()
{
    // The timer goes before the window so that no tick asks for a cursor position against a
    // destroyed handle.
    free_mouse_timer();
    DestroyHandle();
    // The theme manager is released only after DestroyHandle, because the WM_DESTROY branch of
    // Dispatch still calls ThemesFree on it.
    m_themes.reset();
}

TCanvas* TLqCommonCanvasControl::Canvas()
{
    // Font and brush are assigned again on each read, so a change to the control's Font or Brush
    // shows on the next Canvas() call without further notice.
    m_canvas->SetFont(Font());
    m_canvas->SetBrush(Brush());
    return m_canvas.get();
}

void TLqCommonCanvasControl::BeginUpdate()
{
    ++m_update_count;
}

void TLqCommonCanvasControl::EndUpdate(bool invalidate)
{
    // Trace: a count of 2 becomes 1 and returns. A count of 1 becomes 0 and runs the end work. A
    // count of 0 becomes -1, is put back to 0, and still runs the end work.
    --m_update_count;
    if (m_update_count > 0)
        return;
    m_update_count = 0;
    DoUpdate();
    // UpdateWindow paints only what is already invalid; this step does not invalidate anything
    // itself.
    if (invalidate && HandleAllocated())
        UpdateWindow(Handle());
    DoEndUpdate();
}

void TLqCommonCanvasControl::DoEndUpdate()
{
    if (OnEndUpdate)
        OnEndUpdate(this);
}

void TLqCommonCanvasControl::SafeInvalidateRect(const TRect* rect, bool immediate_update)
{
    if (!HandleAllocated())
        return;
    RECT area{};
    if (rect != nullptr)
        area = RECT{rect->Left, rect->Top, rect->Right, rect->Bottom};
    // The last argument FALSE leaves the background unerased, since paint_message fills the
    // invalid rectangle itself.
    InvalidateRect(Handle(), rect != nullptr ? &area : nullptr, FALSE);
    if (immediate_update)
        UpdateWindow(Handle());
}

bool TLqCommonCanvasControl::Themed() const
{
    // Answers no while the component is still streaming in, so CreateParams during loading chooses
    // the classic border.
    return !ComponentState().Contains(csLoading) && m_themed && UseThemes();
}

bool TLqCommonCanvasControl::DrawWithThemes() const
{
    // Theme drawing also needs the theme data to have opened; Themed() alone is not enough.
    return Themed() && m_themes->Loaded();
}

void TLqCommonCanvasControl::SetThemed(bool value)
{
    if (value == m_themed)
        return;
    m_themed = value;
    if (value)
        m_themes->ThemesLoad();
    else
        m_themes->ThemesFree();
    // Recreating the window makes CreateParams and WM_NCCALCSIZE run again, so the border and
    // frame size follow the new setting.
    if (HandleAllocated())
        RecreateWnd();
}

void TLqCommonCanvasControl::SetBorderStyle(TBorderStyle value)
{
    if (value == m_border_style)
        return;
    m_border_style = value;
    RecreateWnd();
}

void TLqCommonCanvasControl::SetShowThemedBorder(bool value)
{
    if (value == m_show_themed_border)
        return;
    m_show_themed_border = value;
    if (HandleAllocated())
        RecreateWnd();
}

void TLqCommonCanvasControl::SetCacheDoubleBufferBits(bool value)
{
    if (value == m_cache_double_buffer_bits)
        return;
    m_cache_double_buffer_bits = value;
    if (value) {
        if (!m_back_bits) {
            m_back_bits = std::make_unique<TBitmap>();
            m_back_bits->SetPixelFormat(pf32bit);
        }
        // Sized now: a buffer without pixels would paint nothing until the next resize.
        ResizeBackBits(Width(), Height());
    } else {
        // With no cached buffer, paint_message makes a temporary bitmap of client size on every
        // paint.
        m_back_bits.reset();
    }
}

void TLqCommonCanvasControl::ResizeBackBits(int width, int height)
{
    if (!m_cache_double_buffer_bits || !m_back_bits)
        return;
    // Each side only grows. A 100x50 buffer asked for 80x60 becomes 100x60. A size of 0 or less is
    // raised to 1, so the bitmap always has at least one pixel.
    if (m_back_bits->Width() < width)
        m_back_bits->SetWidth(width <= 0 ? 1 : width);
    if (m_back_bits->Height() < height)
        m_back_bits->SetHeight(height <= 0 ? 1 : height);
    // Covers a still-empty bitmap asked for a size of 0 or less, where the comparisons above leave
    // it at 0.
    if (m_back_bits->Width() == 0)
        m_back_bits->SetWidth(1);
    if (m_back_bits->Height() == 0)
        m_back_bits->SetHeight(1);
}

void TLqCommonCanvasControl::DoPaintAfter(TCanvas*, const TRect&)
{
}
void TLqCommonCanvasControl::CalcThemedNCSize(TRect&)
{
}

void TLqCommonCanvasControl::DoMouseEnter(TPoint& mouse_pos)
{
    if (OnMouseEnter) {
        TPoint copy = mouse_pos;
        OnMouseEnter(this, copy);
    }
}

void TLqCommonCanvasControl::DoMouseExit()
{
    if (OnMouseExit)
        OnMouseExit(this);
}

void TLqCommonCanvasControl::DoMouseTrack(TPoint)
{
}
void TLqCommonCanvasControl::DoPaintRect(TCanvas*, const TRect&, bool)
{
}
void TLqCommonCanvasControl::DoUpdate()
{
}
void TLqCommonCanvasControl::PaintThemedNCBkgnd(TCanvas*, const TRect&)
{
}

void TLqCommonCanvasControl::CreateParams(TCreateParams& params)
{
    TCustomControl::CreateParams(params);
    // CS_DBLCLKS makes the window receive double-click messages instead of two single clicks.
    params.WindowClassStyle |= CS_DBLCLKS;
    params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    // Under themes no frame style is added here; otherwise Ctl3D chooses a sunken client edge over
    // a flat one-pixel border.
    if (m_border_style == bsSingle && !Themed()) {
        if (Ctl3D()) {
            params.ExStyle |= WS_EX_CLIENTEDGE;
            params.Style &= ~WS_BORDER;
        } else {
            params.Style |= WS_BORDER;
        }
    }
}

void TLqCommonCanvasControl::CreateWnd()
{
    TCustomControl::CreateWnd();
    m_themes->ThemesLoad();
    ResizeBackBits(Width(), Height());
}

void TLqCommonCanvasControl::BoundsChanged(bool size_changed)
{
    TCustomControl::BoundsChanged(size_changed);
    if (size_changed)
        ResizeBackBits(Width(), Height());
}

void TLqCommonCanvasControl::ApplyBorderStyles()
{
    if (!HandleAllocated())
        return;
    HWND window = Handle();
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    // Reads the current styles so that each style word is written only when it differs from the
    // wanted state.
    const bool client_edge = (ex_style & WS_EX_CLIENTEDGE) != 0;
    const bool border = (style & WS_BORDER) != 0;
    bool want_edge = false;
    bool want_border = false;
    // Under themes or bsNone both the client edge and the flat border are removed.
    if (Themed() || m_border_style == bsNone) {
        want_edge = false;
        want_border = false;
    } else if (Ctl3D()) {
        want_edge = true;
    } else {
        want_border = true;
    }
    if (client_edge != want_edge)
        SetWindowLongPtrW(window, GWL_EXSTYLE,
                          want_edge ? (ex_style | WS_EX_CLIENTEDGE)
                                    : (ex_style & ~WS_EX_CLIENTEDGE));
    if (border != want_border)
        SetWindowLongPtrW(window, GWL_STYLE,
                          want_border ? (style | WS_BORDER) : (style & ~LONG_PTR(WS_BORDER)));
}

void TLqCommonCanvasControl::Dispatch(TMessage& message)
{
    switch (message.Msg) {
    case WM_PAINT:
        paint_message(message);
        return;
    case WM_NCPAINT:
        nc_paint_message(message);
        return;
    case WM_MOUSEMOVE:
        mouse_move_message(message);
        return;
    case WM_KILLFOCUS:
        // Leaving focus ends the inside state before the framework handles the message.
        HandleMouseExit();
        TCustomControl::Dispatch(message);
        return;
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
        // Where the platform keeps no global pointer the poll cannot see the pointer
        // go; the leave message ends the inside state as the poll would.
        TCustomControl::Dispatch(message);
        // While this window holds capture the pointer is still tracked, so the timer keeps
        // running.
        if (m_mouse_timer && !mouse_captured_here()) {
            free_mouse_timer();
            if (m_mouse_in_window) {
                m_mouse_in_window = false;
                DoMouseExit();
            }
        }
        return;
    case WM_DESTROY:
        // Timer and theme data are released before the framework's own destroy handling runs.
        free_mouse_timer();
        m_themes->ThemesFree();
        TCustomControl::Dispatch(message);
        return;
    case WM_THEMECHANGED:
        // Default handling runs first; the theme data is then reopened for the new theme.
        DefaultHandler(message);
        m_themes->ThemesFree();
        m_themes->ThemesLoad();
        return;
    case WM_NCCALCSIZE:
        // The theme data is opened on demand here, because this message can arrive before
        // CreateWnd has loaded it.
        if (!m_themes->Loaded())
            m_themes->ThemesLoad();
        if (DrawWithThemes() && m_show_themed_border) {
            DefaultHandler(message);
            if (message.WParam != 0) {
                // With a nonzero WParam, LParam points to NCCALCSIZE_PARAMS, whose first rectangle
                // is the proposed client area; only that rectangle is read and shrunk.
                auto* rect = reinterpret_cast<RECT*>(message.LParam);
                TRect client{rect->left, rect->top, rect->right, rect->bottom};
                CalcThemedNCSize(client);
                *rect = RECT{client.Left, client.Top, client.Right, client.Bottom};
            }
            return;
        }
        TCustomControl::Dispatch(message);
        return;
    case CM_CTL3DCHANGED:
        TCustomControl::Dispatch(message);
        // Only the single border depends on Ctl3D (client edge or WS_BORDER), so only that style
        // needs a new window.
        if (m_border_style == bsSingle)
            RecreateWnd();
        return;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED:
    case CM_PARENTFONTCHANGED:
        TCustomControl::Dispatch(message);
        // While streaming in, a repaint would run before the properties are complete, so it is
        // skipped.
        if (!ComponentState().Contains(csLoading))
            SafeInvalidateRect(nullptr, false);
        return;
    default:
        TCustomControl::Dispatch(message);
        return;
    }
}

void TLqCommonCanvasControl::paint_message(TMessage& message)
{
    HWND window = Handle();
    PAINTSTRUCT paint{};
    // The guard's destructor ends the paint on every return path, including the early ones below.
    HDC window_dc = BeginPaint(window, &paint);
    struct EndPaintGuard {
        HWND window;
        PAINTSTRUCT* paint;
        ~EndPaintGuard() { EndPaint(window, paint); }
    } end_paint{window, &paint};
    message.Result = 0;
    // Inside an update lock nothing is drawn unless ForcePaint is set; returning still ends the
    // paint through the guard.
    if (m_update_count > 0 && !m_force_paint)
        return;
    const TRect client = ClientRect();
    std::unique_ptr<TBitmap> own_bits;
    TBitmap* bits = m_back_bits.get();
    // Without a cached buffer, a bitmap of client size lives only for this paint. A 0x200 client
    // gives a 1x200 bitmap.
    if (!m_cache_double_buffer_bits || bits == nullptr) {
        own_bits = std::make_unique<TBitmap>();
        own_bits->SetPixelFormat(pf32bit);
        own_bits->SetSize(client.Width() <= 0 ? 1 : client.Width(),
                          client.Height() <= 0 ? 1 : client.Height());
        bits = own_bits.get();
    }
    TCanvas* canvas = bits->Canvas();
    CanvasLock lock(canvas);
    const TRect paint_rect{paint.rcPaint.left, paint.rcPaint.top, paint.rcPaint.right,
                           paint.rcPaint.bottom};
    if (paint_rect.IsEmpty() || client.Width() <= 0 || client.Height() <= 0)
        return;
    canvas->SetFont(Font());
    canvas->Brush()->SetColor(Color());
    canvas->SetBrush(Brush());
    // A bitmap's device context starts with its origins at (0, 0) and nothing here
    // moves them.
    canvas->FillRect(paint_rect);
    // The clip region is cleared before and after DoPaintRect, so neither step inherits a clip set
    // by the one before.
    SelectClipRgn(canvas->Handle(), nullptr);
    DoPaintRect(canvas, paint_rect, false);
    SelectClipRgn(canvas->Handle(), nullptr);
    DoPaintAfter(canvas, paint_rect);
    // Only the invalid rectangle is copied, from the same coordinates in the bitmap, because
    // bitmap and client share their origin.
    BitBlt(window_dc, paint_rect.Left, paint_rect.Top, paint_rect.Width(), paint_rect.Height(),
           canvas->Handle(), paint_rect.Left, paint_rect.Top, SRCCOPY);
}

namespace {

// The window's frame in window coordinates: the whole window less a single border, and
// the client area grown over the scroll bars.
struct FrameRects {
    TRect window;
    TRect client;
};

FrameRects frame_rects(HWND window, bool single_border, bool ctl3d)
{
    RECT client{};
    GetClientRect(window, &client);
    RECT outer{};
    GetWindowRect(window, &outer);
    // Maps the screen rectangle into client coordinates. With a 2-pixel client edge the window
    // rectangle becomes (-2,-2,w+2,h+2) and corner is (-2,-2).
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&outer), 2);
    const POINT corner{outer.left, outer.top};
    if (single_border) {
        // A sunken client edge is 2 pixels and a flat border 1, which matches the choice made in
        // CreateParams.
        const int shrink = ctl3d ? 2 : 1;
        outer.left += shrink;
        outer.top += shrink;
        outer.right -= shrink;
        outer.bottom -= shrink;
    }
    // Both rectangles are shifted by minus the corner. In the example, a client rectangle of
    // (0,0,w,h) becomes (2,2,w+2,h+2) in window coordinates.
    FrameRects frame{
        LqOffset(TRect{outer.left, outer.top, outer.right, outer.bottom}, -corner.x, -corner.y),
        LqOffset(TRect{client.left, client.top, client.right, client.bottom}, -corner.x,
                 -corner.y)};
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const bool left_bar = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    // The client rectangle is widened on the side where the vertical bar sits, so that the bars
    // count as inside and are left out of the frame.
    if ((style & WS_VSCROLL) != 0) {
        if (left_bar)
            frame.client.Left -= GetSystemMetrics(SM_CYVSCROLL);
        else
            frame.client.Right += GetSystemMetrics(SM_CYVSCROLL);
    }
    if ((style & WS_HSCROLL) != 0)
        frame.client.Bottom += GetSystemMetrics(SM_CYHSCROLL);
    return frame;
}

// The square where both scroll bars meet, in the button face colour.
void paint_scroll_corner(HWND window, TCanvas* canvas, const TRect& client)
{
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // The corner square exists only when both scroll bars are shown.
    if ((style & WS_VSCROLL) == 0 || (style & WS_HSCROLL) == 0)
        return;
    const int bar = GetSystemMetrics(SM_CYVSCROLL);
    const bool left_bar = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    const int left = left_bar ? client.Left : client.Right - bar;
    canvas->Brush()->SetColor(clBtnFace);
    canvas->FillRect(
        TRect{left, client.Bottom - GetSystemMetrics(SM_CYHSCROLL), left + bar, client.Bottom});
}

// Only the frame between the window's edge and the client area is painted.
void clip_to_frame(HDC dc, const FrameRects& frame)
{
    const TRect& rw = frame.window;
    const TRect& rc = frame.client;
    HRGN everything = CreateRectRgn(rw.Left, rw.Top, rw.Right, rw.Bottom);
    HRGN inside = CreateRectRgn(rc.Left, rc.Top, rc.Right, rc.Bottom);
    // Cuts the client rectangle out of the whole, leaving a ring. SelectClipRgn keeps its own
    // copy, so both regions can be deleted straight after.
    CombineRgn(everything, everything, inside, RGN_DIFF);
    SelectClipRgn(dc, everything);
    DeleteObject(inside);
    DeleteObject(everything);
}

}

void TLqCommonCanvasControl::nc_paint_message(TMessage& message)
{
    // The default handler draws the standard non-client parts, such as the scroll bars, before the
    // frame is painted over.
    DefaultHandler(message);
    HWND window = Handle();
    HDC dc = GetWindowDC(window);
    if (dc == nullptr)
        return;
    struct Release {
        TLqCommonCanvasControl* self;
        HWND window;
        HDC dc;
        ~Release()
        {
            // The canvas lets go of the DC before it is released, so it never keeps a handle that
            // is no longer valid.
            self->m_nc_canvas->SetHandle(nullptr);
            ReleaseDC(window, dc);
        }
    } release{this, window, dc};
    m_nc_canvas->SetHandle(dc);

    const FrameRects frame = frame_rects(window, m_border_style == bsSingle, Ctl3D());
    // The corner is painted before the clip is set, because it lies inside the widened client
    // rectangle that the clip cuts out.
    paint_scroll_corner(window, m_nc_canvas.get(), frame.client);
    clip_to_frame(dc, frame);
    m_nc_canvas->SetBrush(Brush());
    m_nc_canvas->FillRect(frame.window);
    if (DrawWithThemes()) {
        // The themed path stops here; the classic bevel is drawn only without themes.
        PaintThemedNCBkgnd(m_nc_canvas.get(), frame.client);
        return;
    }
    m_nc_canvas->FillRect(frame.window);
    paint_bevel(dc, frame.client);
}

void TLqCommonCanvasControl::paint_bevel(HDC dc, TRect rc)
{
    if (BevelKind() == bkNone)
        return;
    // Each bevel level shown takes one pixel outward. With both inner and outer set, a client
    // rectangle of (2,2,102,52) becomes (0,0,104,54).
    auto grow = [&rc](int amount) {
        rc.Left -= amount;
        rc.Top -= amount;
        rc.Right += amount;
        rc.Bottom += amount;
    };
    if (BevelInner() != bvNone)
        grow(1);
    if (BevelOuter() != bvNone)
        grow(1);
    UINT edge = 0;
    edge |= BevelInner() == bvLowered  ? BDR_SUNKENINNER
            : BevelInner() == bvRaised ? BDR_RAISEDINNER
                                       : 0;
    edge |= BevelOuter() == bvLowered  ? BDR_SUNKENOUTER
            : BevelOuter() == bvRaised ? BDR_RAISEDOUTER
                                       : 0;
    UINT flags = 0;
    if (BevelEdges().Contains(beLeft))
        flags |= BF_LEFT;
    if (BevelEdges().Contains(beTop))
        flags |= BF_TOP;
    if (BevelEdges().Contains(beRight))
        flags |= BF_RIGHT;
    if (BevelEdges().Contains(beBottom))
        flags |= BF_BOTTOM;
    flags |= BevelKind() == bkSoft ? BF_SOFT : BevelKind() == bkFlat ? BF_FLAT : 0;
    // Without Ctl3D the edge is drawn one-dimensional.
    if (!Ctl3D())
        flags |= BF_MONO;
    RECT edge_rect{rc.Left, rc.Top, rc.Right, rc.Bottom};
    DrawEdge(dc, &edge_rect, edge, flags);
}

bool TLqCommonCanvasControl::mouse_captured_here()
{
    // True only when this control's own window holds the mouse capture.
    return HandleAllocated() && GetCapture() == Handle();
}

void TLqCommonCanvasControl::mouse_move_message(TMessage& message)
{
    // The first move with no timer running counts as entering: the poll starts and the enter event
    // is raised.
    if (!m_mouse_timer) {
        m_mouse_timer.reset(new TTimer(nullptr));
        m_mouse_timer->OnTimer = [this](TObject*) { mouse_timer_tick(); };
        m_mouse_timer->SetInterval(kMouseTimerInterval);
        m_mouse_timer->SetEnabled(true);
        const TWMMouse mouse = TWMMouse::From(message);
        TPoint point{mouse.XPos, mouse.YPos};
        DoMouseEnter(point);
    }
    const TWMMouse mouse = TWMMouse::From(message);
    const TPoint point{mouse.XPos, mouse.YPos};
    // The position comes from the message, so it is already in client coordinates.
    if (!ClientRect().Contains(point)) {
        HandleMouseExit();
    } else if (!m_mouse_in_window) {
        // When the pointer comes back while captured, the timer is still running from before, so
        // the enter event is raised here instead.
        if (mouse_captured_here()) {
            TPoint copy = point;
            DoMouseEnter(copy);
        }
        m_mouse_in_window = true;
    }
    TCustomControl::Dispatch(message);
}

void TLqCommonCanvasControl::HandleMouseExit()
{
    if (!m_mouse_in_window)
        return;
    DoMouseExit();
    // The timer stays alive under capture so that tracking goes on while the pointer is outside
    // during a drag.
    if (!mouse_captured_here())
        free_mouse_timer();
    m_mouse_in_window = false;
}

void TLqCommonCanvasControl::mouse_timer_tick()
{
    // With the window gone, the poll stops and reports the exit.
    if (!HandleAllocated()) {
        free_mouse_timer();
        DoMouseExit();
        return;
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    ::ScreenToClient(Handle(), &cursor);
    const TPoint point{cursor.x, cursor.y};
    // Outside the client area and not captured ends tracking; otherwise DoMouseTrack gets the
    // position in client coordinates.
    if (!ClientRect().Contains(point) && !mouse_captured_here()) {
        free_mouse_timer();
        DoMouseExit();
        return;
    }
    DoMouseTrack(point);
}

void TLqCommonCanvasControl::free_mouse_timer()
{
    // Once reset, MouseTimerRunning answers no and the next WM_MOUSEMOVE starts a new poll and
    // raises enter again.
    if (m_mouse_timer) {
        // The timer may be the caller (its own tick): let it go after this message.
        m_mouse_timer->SetEnabled(false);
        m_mouse_timer.reset();
    }
}

}

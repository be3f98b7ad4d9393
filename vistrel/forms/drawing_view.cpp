/*
 * Shows a vector drawing, held in fStruct, in a paint box by way of an off-screen bitmap.
 * DrawToBackBuffer clears that bitmap to black with a dot grid, lets the object draw into the
 * drawing rectangle and lays any file notice over the result; VectorBoxPaint then copies the
 * bitmap, centred, onto the box. A dotted not-xor cross-hair stands in for the mouse pointer:
 * drawing it a second time takes it away, so fCursor_Visible must match what is on screen, and a
 * full repaint must hide it first. Zoom and pointer state live in m_navigation, and the methods
 * under the navigation's host heading hand it the drawing, its measuring, padding and redraw. No
 * view draws anything until the first one has been shown, because g_first_show is shared by all.
 */
#include "forms/drawing_view.h"

#include "units/bitmap_utils.h"
#include "units/vector_object.h"

#include "halvern/drawing.h"
#include "halvern/extents.h"
#include "halvern/items.h"
#include "platform/user_input.h"
#include "platform/user_messages.h"
#include "platform/user_paint.h"

#include <algorithm>

namespace vistrel {

namespace {

// True until the first view has been shown: nothing is drawn before.
bool g_first_show = true;

constexpr fw::TColor kGridColour = 0x313131;
constexpr int kGridCrossingLighter = 50;
constexpr fw::TColor kCrossHairColour = 0x909090;
// The band of a file notice over the drawing: white on dark red.
constexpr fw::TColor kNoticeBandColour = 0x000080;
// The indent is kept to the left and right of the notice text, the margin above and below it.
constexpr int kNoticeIndent = 6;
constexpr int kNoticeMargin = 3;
// Half the side of the cross-hair's square, which the lines leave free.
constexpr int kCrossHairGap = 5;

// Gives the pen back its copy mode and solid style at the end of the scope.
class PenModeRestorer {
public:
    // The pen is only borrowed; the canvas keeps it.
    explicit PenModeRestorer(fw::TPen* pen) : m_pen(pen) {}
    ~PenModeRestorer()
    {
        // An exception may not leave a destructor, which is noexcept by default and would end the
        // program.
        try {
            m_pen->SetMode(fw::pmCopy);
            m_pen->SetStyle(fw::psSolid);
        } catch (...) {
            // A change handler that raises is not the cross-hair's to report.
        }
    }
    PenModeRestorer(const PenModeRestorer&) = delete;
    PenModeRestorer& operator=(const PenModeRestorer&) = delete;

private:
    fw::TPen* m_pen;
};

bool key_held(int virtual_key)
{
    // GetKeyState sets its high-order bit while the key is down; masking the high byte ignores the
    // toggle bit in the low one.
    return (static_cast<uint16_t>(GetKeyState(virtual_key)) & 0xFF00u) != 0;
}

}

namespace test {
void ResetFirstShow()
{
    // Lets the next test start with no view shown yet, so that nothing draws before its first
    // show.
    g_first_show = true;
}
}

// ---- Creation and destruction --------------------------------------------------------------

TfrmBaseVector::TfrmBaseVector(fw::TComponent* owner) : TfrmChildBase(owner)
{
    // The controls are built here in code; each handler lambda captures this and is valid only
    // while the form lives.
    SetCaption(QStringLiteral("Base Vector Render Form"));
    SetClientWidth(401);
    SetClientHeight(300);
    SetColor(fw::clWhite);

    // The paint box fills the client area and takes the focus, the mouse and the paint events.
    VectorBox = new TOvraFocusedPaintBox(this);
    VectorBox->SetParent(this);
    VectorBox->SetAlign(fw::alClient);
    VectorBox->SetTabOrder(0);
    VectorBox->OnEnter = [this](fw::TObject* sender) { VectorBoxEnter(sender); };
    VectorBox->OnExit = [this](fw::TObject* sender) { VectorBoxExit(sender); };
    VectorBox->OnMouseDown = [this](fw::TObject* sender, fw::TMouseButton button,
                                    fw::TShiftState shift, int x,
                                    int y) { VectorBoxMouseDown(sender, button, shift, x, y); };
    VectorBox->OnMouseLeave = [this](fw::TObject* sender) { VectorBoxMouseLeave(sender); };
    VectorBox->OnMouseMove = [this](fw::TObject* sender, fw::TShiftState shift, int x, int y) {
        VectorBoxMouseMove(sender, shift, x, y);
    };
    VectorBox->OnMouseUp = [this](fw::TObject* sender, fw::TMouseButton button,
                                  fw::TShiftState shift, int x,
                                  int y) { VectorBoxMouseUp(sender, button, shift, x, y); };
    VectorBox->OnPaint = [this](fw::TObject* sender) { VectorBoxPaint(sender); };

    // The "-" captions make separators; Cancel has no click handler, so choosing it only closes
    // the menu.
    ToolsPopup = new fw::TPopupMenu(this);
    ToolsPopup->SetAutoHotkeys(fw::maManual);
    ToolsPopup->SetAutoLineReduction(fw::maManual);
    ToolsPopup->OnPopup = [this](fw::TObject* sender) { ToolsPopupPopup(sender); };
    const auto add_item = [this](const QString& caption) {
        auto* item = new fw::TMenuItem(this);
        item->SetCaption(caption);
        ToolsPopup->Items()->Add(item);
        return item;
    };
    N1 = add_item(QStringLiteral("-"));
    ZoomPrevious1 = add_item(QStringLiteral("Zoom previous"));
    ZoomPrevious1->OnClick = [this](fw::TObject* sender) { ZoomPrevious1Click(sender); };
    RestoreImage1 = add_item(QStringLiteral("Full view"));
    RestoreImage1->OnClick = [this](fw::TObject* sender) { RestoreImage1Click(sender); };
    N2 = add_item(QStringLiteral("-"));
    Cancel1 = add_item(QStringLiteral("Cancel"));
    SetPopupMenu(ToolsPopup);

    OnCreate = [this](fw::TObject* sender) { FormCreate(sender); };
    OnDestroy = [this](fw::TObject* sender) { FormDestroy(sender); };
    OnMouseLeave = [this](fw::TObject* sender) { FormMouseLeave(sender); };
    // The form's own wheel events lead to the same handlers as the owner's below.
    OnMouseWheelDown = [this](fw::TObject* sender, fw::TShiftState shift, fw::TPoint position,
                              bool& handled) {
        FormMouseWheelDown(sender, shift, position, handled);
    };
    OnMouseWheelUp = [this](fw::TObject* sender, fw::TShiftState shift, fw::TPoint position,
                            bool& handled) { FormMouseWheelUp(sender, shift, position, handled); };
    OnShow = [this](fw::TObject* sender) { FormShow(sender); };
}

TfrmBaseVector::~TfrmBaseVector() = default;

void TfrmBaseVector::FormCreate(fw::TObject* Sender)
{
    // The base form's set-up runs before the view's own.
    TfrmChildBase::FormCreate(Sender);
    // The cross-hair stands in for the pointer over the picture.
    VectorBox->SetCursor(fw::crNone);
    SetAlign(fw::alClient);
    // The 100 by 100 size is replaced by the box's size at the first clear
    // (Draw_AdjustBackbuffer).
    fBackBuff = NewBitmap32(100, 100);
    fCursor_Visible = true;
    fStruct = nullptr;
    fAntsVisible = false;
    m_navigation.SetWheelZooming(false);
    // Wheel turns anywhere over the owner form reach the view.
    if (auto* owner_form = dynamic_cast<fw::TCustomForm*>(Owner())) {
        // These replace any wheel handlers the owner form had.
        owner_form->OnMouseWheelDown = [this](fw::TObject* sender, fw::TShiftState shift,
                                              fw::TPoint position, bool& handled) {
            FormMouseWheelDown(sender, shift, position, handled);
        };
        owner_form->OnMouseWheelUp = [this](fw::TObject* sender, fw::TShiftState shift,
                                            fw::TPoint position, bool& handled) {
            FormMouseWheelUp(sender, shift, position, handled);
        };
    }
}

void TfrmBaseVector::FormShow(fw::TObject*)
{
    // Clearing OnShow makes this run once per form, while clearing g_first_show lets every view
    // draw from now on.
    OnShow = nullptr;
    g_first_show = false;
    DrawToBackBuffer();
}

void TfrmBaseVector::FormDestroy(fw::TObject*)
{
    // The object is detached from fStruct before it is freed, so CheckStruct already sees none
    // while the free runs.
    fBackBuff.reset();
    Tqxp_VectorObject* still_held = fStruct;
    fStruct = nullptr;
    fw::Free(still_held);
}

// ---- Properties ------------------------------------------------------------------------------

void TfrmBaseVector::SetFileUnits(TqxUnitsType Value)
{
    fFileUnits = Value;
    // A unit change shows through a full redraw.
    Draw_Redraw();
}

void TfrmBaseVector::SetStruct(Tqxp_VectorObject* Value)
{
    fStruct = Value;
    // Without a usable object the redraw shows the empty grid, with "Image Unavailable" unless a
    // notice is set.
    if (!CheckStruct()) {
        Draw_Redraw();
        return;
    }
    // The object is measured before the full zoom is taken.
    ReadGUI();
    Draw_RecalcDxfDrawingSize();
    Zoom_DoFullZoom();
}

bool TfrmBaseVector::CheckStruct() const
{
    // An object counts only if its internal drawing record exists too.
    return fStruct != nullptr && fStruct->pInternal() != nullptr;
}

bool TfrmBaseVector::CanDraw() const
{
    return !g_first_show && fBackBuff != nullptr && VectorBox != nullptr;
}

fw::TRect TfrmBaseVector::DrawingRect() const
{
    // The box's client rect is empty while there is no box.
    return DrawingRectOf(CanDraw(), VectorBox != nullptr ? VectorBox->ClientRect() : fw::TRect{},
                         CheckStruct());
}

// ---- Drawing -----------------------------------------------------------------------------------

void TfrmBaseVector::Draw_AdjustBackbuffer()
{
    fw::TCanvas* canvas = fBackBuff->Canvas();
    canvas->Lock();
    // The unlock in the handler keeps the canvas from staying locked when the resize raises, and
    // the exception still goes on.
    try {
        const int width = VectorBox->ClientWidth();
        const int height = VectorBox->ClientHeight();
        // The bitmap is resized only when the box's size changed.
        if (fBackBuff->Width() != width || fBackBuff->Height() != height)
            fBackBuff->SetSize(width, height);
    } catch (...) {
        canvas->Unlock();
        throw;
    }
    canvas->Unlock();
}

void TfrmBaseVector::Draw_ClearImage()
{
    // The form frees the object it holds; the redraw then shows the empty view.
    Tqxp_VectorObject* held = fStruct;
    fStruct = nullptr;
    fw::Free(held);
    DrawToBackBuffer();
}

void TfrmBaseVector::Draw_RecalcDxfDrawingSize()
{
    if (!CheckStruct())
        return;
    fStruct->MeasureDrawing();
}

void TfrmBaseVector::Draw_Redraw()
{
    if (!CanDraw())
        return;
    // The picture is copied to the box at once instead of waiting for the next paint message.
    DrawToBackBuffer();
    VectorBoxPaint(this);
}

void TfrmBaseVector::Draw_RefreshWindow()
{
    fw::TWinControl* target = this;
    // The owner form is redrawn when there is one, so the whole window with all its children is
    // erased and repainted.
    if (auto* owner_form = dynamic_cast<fw::TCustomForm*>(Owner()))
        target = owner_form;
    // Only a window that already has a handle is redrawn.
    if (target->HandleAllocated())
        RedrawWindow(target->Handle(), nullptr, nullptr,
                     RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
}

void TfrmBaseVector::Zoom_DoFullZoom()
{
    m_navigation.Zoom_DoFullZoom();
}

void TfrmBaseVector::UpdateDisplay()
{
    Draw_Redraw();
}

bool TfrmBaseVector::DrawToBackBuffer()
{
    if (!CanDraw())
        return false;
    const fw::TRect area = DrawingRect();
    ClearBackBuffer(area);
    // The result tells only whether the object drew; the grid and any notice are drawn either way.
    const bool drawn = CheckStruct() && fStruct->Draw_To(fBackBuff->Canvas(), area);
    // Over the drawing, or over the empty grid in place of "Image Unavailable".
    if (!m_file_notice.isEmpty())
        draw_notice_band(area);
    return drawn;
}

void TfrmBaseVector::draw_notice_band(const fw::TRect& area)
{
    fw::TCanvas* canvas = fBackBuff->Canvas();
    canvas->Font()->SetStyle({});
    canvas->Font()->SetName(QStringLiteral("Arial"));
    canvas->Font()->SetSize(10);
    canvas->Font()->SetColor(fw::clWhite);
    canvas->Brush()->SetColor(kNoticeBandColour);
    canvas->Brush()->SetStyle(fw::bsSolid);
    // As many lines as the notice takes, broken between words; only a word wider than
    // the band (a long path) ends in an ellipsis.
    constexpr UINT kFormat = DT_LEFT | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS;
    // The rect starts with no height; DT_CALCRECT grows its bottom to the wrapped text's height at
    // this width. With two 16-pixel lines, bottom − top is 32, height is 32 + 6 = 38, and the band
    // runs from area.Top down 38 pixels, but never past area.Bottom.
    RECT rect{area.Left + kNoticeIndent, area.Top + kNoticeMargin, area.Right - kNoticeIndent,
              area.Top + kNoticeMargin};
    DrawTextW(canvas->Handle(), reinterpret_cast<LPCWSTR>(m_file_notice.utf16()), -1, &rect,
              kFormat | DT_CALCRECT);
    const int height = rect.bottom - rect.top + 2 * kNoticeMargin;
    const fw::TRect band{area.Left, area.Top, area.Right, std::min(area.Bottom, area.Top + height)};
    canvas->FillRect(band);
    // DT_CALCRECT may have changed the right edge, so it is set again; the bottom is the band's,
    // and text past it is clipped because DT_NOCLIP is not given.
    rect.right = band.Right - kNoticeIndent;
    rect.bottom = band.Bottom;
    DrawTextW(canvas->Handle(), reinterpret_cast<LPCWSTR>(m_file_notice.utf16()), -1, &rect,
              kFormat);
}

// The rect is not used: the whole client area of the box is filled.
bool TfrmBaseVector::ClearBackBuffer(const fw::TRect&)
{
    // The bitmap takes the box's size first, so the fill and grid cover all of it.
    Draw_AdjustBackbuffer();
    fw::TCanvas* canvas = fBackBuff->Canvas();
    canvas->Pen()->SetColor(0x808000);
    canvas->Brush()->SetColor(fw::clBlack);
    canvas->Font()->SetColor(fw::clWhite);
    canvas->Brush()->SetStyle(fw::bsSolid);
    const fw::TRect client = VectorBox->ClientRect();
    canvas->FillRect(client);
    DrawDotGrid(fBackBuff.get(), kGridColour, kGridCrossingLighter);
    // A notice takes the place of the words, in its band (DrawToBackBuffer).
    if (!CheckStruct() && m_file_notice.isEmpty()) {
        canvas->Font()->SetStyle({});
        canvas->Font()->SetName(QStringLiteral("Arial"));
        canvas->Font()->SetSize(10);
        const QString text = QStringLiteral("Image Unavailable");
        RECT rect{client.Left, client.Top, client.Right, client.Bottom};
        // "Image Unavailable" is centred both ways on one line.
        DrawTextW(canvas->Handle(), reinterpret_cast<LPCWSTR>(text.utf16()), -1, &rect,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    return true;
}

void TfrmBaseVector::VectorBoxPaint(fw::TObject*)
{
    // There is no bitmap before FormCreate or after FormDestroy.
    if (fBackBuff == nullptr)
        return;
    try {
        fw::TCanvas* canvas = VectorBox->Canvas();
        // A full repaint covers the cross-hair: take it away first, so that it is not
        // inverted back onto the new picture later.
        if (canvas->ClipRect() == VectorBox->ClientRect())
            HideCursorCross();
        // fAntsVisible is cleared by every paint, full or partial.
        fAntsVisible = false;
        // The bitmap is centred on the box: with a box 500 wide and a bitmap 400 wide, x is 250 −
        // 200 = 50; once the bitmap matches the box, both offsets are 0.
        canvas->Draw(VectorBox->ClientWidth() / 2 - fBackBuff->Width() / 2,
                     VectorBox->ClientHeight() / 2 - fBackBuff->Height() / 2, fBackBuff.get());
    } catch (...) {
        // A picture that cannot be shown now is shown by the next paint.
    }
}

void TfrmBaseVector::Dispatch(fw::TMessage& message)
{
    // Only size messages take the view's own path; all others go to the base form.
    if (message.Msg == WM_SIZE) {
        handle_size(message);
        return;
    }
    TfrmChildBase::Dispatch(message);
}

void TfrmBaseVector::handle_size(fw::TMessage& message)
{
    // The base form handles the size first, so the client size is current before the redraw.
    TfrmChildBase::Dispatch(message);
    // Once the application is terminating, nothing is redrawn.
    if (fw::Application != nullptr && fw::Application->Terminated())
        return;
    if (!CanDraw())
        return;
    try {
        Draw_Redraw();
    } catch (...) {
        // The next redraw tries again.
    }
    // The result is set only when a redraw was tried.
    message.Result = -1;
}

// ---- Cross-hair --------------------------------------------------------------------------------

void TfrmBaseVector::DrawCursorCross()
{
    fw::TCanvas* canvas = VectorBox->Canvas();
    const PenModeRestorer restorer(canvas->Pen());
    // In not-xor mode a second identical drawing gives back the pixels beneath, which is how the
    // cross-hair is removed.
    canvas->Pen()->SetMode(fw::pmNotXor);
    canvas->Pen()->SetStyle(fw::psDot);
    canvas->Pen()->SetColor(kCrossHairColour);
    canvas->Brush()->SetColor(fw::clWhite);
    const fw::TPoint at = m_navigation.Cursor();
    const int x = at.X;
    const int y = at.Y;
    const int gap = kCrossHairGap;
    // With the cursor at (100, 80): lines at y 80 run from 0 to 95 and from 105 to the width,
    // lines at x 100 from 0 to 75 and from 85 to the height, and the square has corners (95, 75)
    // and (105, 85).
    canvas->MoveTo(0, y);
    canvas->LineTo(x - gap, y);
    canvas->MoveTo(x + gap, y);
    canvas->LineTo(VectorBox->Width(), y);
    canvas->MoveTo(x, 0);
    canvas->LineTo(x, y - gap);
    canvas->MoveTo(x, y + gap);
    canvas->LineTo(x, VectorBox->Height());
    canvas->MoveTo(x - gap, y - gap);
    canvas->LineTo(x + gap, y - gap);
    canvas->LineTo(x + gap, y + gap);
    canvas->LineTo(x - gap, y + gap);
    canvas->LineTo(x - gap, y - gap);
}

void TfrmBaseVector::ShowCursorCross()
{
    // No visibility check here: calling it while the cross is shown would erase the cross instead.
    DrawCursorCross();
    fCursor_Visible = true;
}

void TfrmBaseVector::HideCursorCross()
{
    // Without this check a second hide would draw the cross back.
    if (!fCursor_Visible)
        return;
    DrawCursorCross();
    fCursor_Visible = false;
}

void TfrmBaseVector::MoveCursorCross(int X, int Y)
{
    // The cross is removed at its old place before the cursor moves, and comes back only while the
    // navigation is idle.
    HideCursorCross();
    m_navigation.SetCursor(X, Y);
    if (m_navigation.MouseMode() == ViewNavigation::kIdle)
        ShowCursorCross();
}

void TfrmBaseVector::VectorBoxEnter(fw::TObject*)
{
    // Only the position is taken; the cross appears at the next mouse move.
    const fw::TPoint pointer = ScreenToClient(fw::Mouse->CursorPos());
    m_navigation.SetCursor(pointer.X, pointer.Y);
}

void TfrmBaseVector::VectorBoxExit(fw::TObject*)
{
    HideCursorCross();
}

void TfrmBaseVector::VectorBoxMouseLeave(fw::TObject*)
{
    HideCursorCross();
}

void TfrmBaseVector::FormMouseLeave(fw::TObject*)
{
    HideCursorCross();
}

void TfrmBaseVector::ToolsPopupPopup(fw::TObject*)
{
    HideCursorCross();
}

// ---- Mouse -------------------------------------------------------------------------------------

int TfrmBaseVector::GetKeyMode()
{
    // VK_MENU is the Alt key.
    return KeyModeOf(key_held(VK_SHIFT), key_held(VK_CONTROL), key_held(VK_MENU));
}

void TfrmBaseVector::VectorBoxMouseDown(fw::TObject*, fw::TMouseButton, fw::TShiftState, int, int)
{
    // The paint box takes the focus itself; a press starts nothing else here.
}

void TfrmBaseVector::VectorBoxMouseMove(fw::TObject*, fw::TShiftState Shift, int X, int Y)
{
    // The navigation tells whether the cross-hair should follow the pointer.
    if (m_navigation.MouseMove(Shift.Contains(fw::ssLeft), GetKeyMode(), X, Y))
        MoveCursorCross(X, Y);
}

void TfrmBaseVector::VectorBoxMouseUp(fw::TObject*, fw::TMouseButton, fw::TShiftState Shift, int,
                                      int)
{
    if (!CheckStruct())
        return;
    // The mode is read before MouseUp, which may change it.
    const int32_t mode = m_navigation.MouseMode();
    m_navigation.MouseUp();
    if (mode == ViewNavigation::kIdle && Shift.Contains(fw::ssLeft))
        SetCursor(fw::crDefault);
    // The repaint from the bitmap comes before the cross is drawn at the stored cursor.
    VectorBoxPaint(this);
    const fw::TPoint at = m_navigation.Cursor();
    MoveCursorCross(at.X, at.Y);
}

void TfrmBaseVector::FormMouseWheelDown(fw::TObject*, fw::TShiftState, fw::TPoint, bool& Handled)
{
    // A wheel turn down zooms in (direction 0); a turn up zooms back (direction 1).
    wheel_turn(0, Handled);
}

void TfrmBaseVector::FormMouseWheelUp(fw::TObject*, fw::TShiftState, fw::TPoint, bool& Handled)
{
    wheel_turn(1, Handled);
}

void TfrmBaseVector::wheel_turn(int direction, bool& handled)
{
    // The turn belongs to the control under the pointer, as the user expects: over the
    // picture it zooms whichever control has the focus (a thumbnail just clicked, say),
    // and elsewhere it is left to that control (the film strip scrolls).
    // Where the pointer is now, not where the turn was reported.
    const fw::TPoint pointer = VectorBox->ScreenToClient(fw::Mouse->CursorPos());
    // Outside the box, handled is left as it was, so the turn can go to another control.
    if (!VectorBox->ClientRect().Contains(pointer))
        return;
    if (m_navigation.MouseMode() != ViewNavigation::kIdle || m_navigation.WheelZooming()) {
        // While the mouse is busy, the turn is swallowed only if a wheel zoom is in progress.
        handled = m_navigation.WheelZooming();
        return;
    }
    ZoomByWheel(pointer.X, pointer.Y, direction);
    handled = true;
}

// ---- Zoom --------------------------------------------------------------------------------------

void TfrmBaseVector::ZoomByWheel(int X, int Y, int Direction)
{
    if (!CheckStruct())
        return;
    try {
        if (Direction == 0) {
            // No target means nothing was zoomed and nothing is repainted.
            const std::optional<fw::TPoint> target =
                m_navigation.WheelZoomIn(X, Y, VectorBox->ClientWidth(), VectorBox->ClientHeight());
            if (!target)
                return;
            // The new picture is shown before the pointer and cross move to the target.
            VectorBoxPaint(this);
            // The pointer stays on the drawing point it was over.
            fw::Mouse->SetCursorPos(VectorBox->ClientToScreen(*target));
            MoveCursorCross(target->X, target->Y);
        } else if (Direction == 1) {
            if (m_navigation.WheelZoomBack())
                MoveCursorCross(X, Y);
        }
    } catch (...) {
        // Clearing the wheel-zoom flag keeps later turns from being swallowed in wheel_turn.
        m_navigation.SetWheelZooming(false);
    }
}

void TfrmBaseVector::ZoomPrevious()
{
    m_navigation.ZoomPrevious();
}

void TfrmBaseVector::ZoomPrevious1Click(fw::TObject*)
{
    ZoomPrevious();
}

void TfrmBaseVector::RestoreImage1Click(fw::TObject*)
{
    Zoom_DoFullZoom();
}

// ---- The navigation's host -----------------------------------------------------------------------

DXFDrawingRec* TfrmBaseVector::drawing()
{
    // The navigation gets no drawing unless CheckStruct holds.
    return CheckStruct() ? fStruct->pInternal() : nullptr;
}

void TfrmBaseVector::recalc_drawing_size()
{
    Draw_RecalcDxfDrawingSize();
}

void TfrmBaseVector::pad_drawing()
{
    // Padding is handed to the object.
    if (fStruct != nullptr)
        fStruct->PadDrawing();
}

void TfrmBaseVector::redraw()
{
    Draw_Redraw();
}

// ---- The embedded view ---------------------------------------------------------------------------

TfrmComponentVector::TfrmComponentVector(fw::TComponent* owner) : TfrmBaseVector(owner)
{
    SetCaption(QStringLiteral("frmComponentVector"));
}

bool TfrmComponentVector::DrawToBackBuffer()
{
    // The embedded view draws exactly as the base view.
    return TfrmBaseVector::DrawToBackBuffer();
}

}

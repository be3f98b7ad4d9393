/*
 * Measures and paints the list-view's hints through the control's ILqHintHost. CalcHintRect copies
 * the hint record into the host's TLqHintInfo, lets the host change it in DoHintCustomInfo, and
 * copies the result back into the record. For text and tool-tip hints it then measures the text in
 * the window's font. It keeps the record and the info for Paint, so it must run before Paint.
 * Paint hands custom-drawn hints to the host and draws the others itself; without a record both
 * fall back to the plain THintWindow.
 */
#include "listview/input/hints.h"

#include "listview/common/text_routines.h"
#include "platform/gdi.h"

using namespace fw;

namespace vistrel::listview {

namespace {

// Maps the host's alignment to text flags; any value other than right or centre gives left.
DrawTextFlags alignment_flags(TAlignment alignment)
{
    switch (alignment) {
    case taRightJustify:
        return dtfRight;
    case taCenter:
        return dtfCenter;
    default:
        return dtfLeft;
    }
}

}

TLqHintWindow::TLqHintWindow(TComponent* owner) : THintWindow(owner)
{
}

TLqHintWindow::~TLqHintWindow() = default;

void TLqHintWindow::ActivateHint(TRect rect, const QString& hint)
{
    THintWindow::ActivateHint(rect, hint);
}

void TLqHintWindow::ActivateHintData(TRect rect, const QString& hint, void* data)
{
    THintWindow::ActivateHintData(rect, hint, data);
}

bool TLqHintWindow::IsHintMsg(const MSG& message) const
{
    return THintWindow::IsHintMsg(message);
}

TRect TLqHintWindow::CalcHintRect(int max_width, const QString& hint, void* data)
{
    // While the window is being destroyed the hint gets an empty rect.
    if (ComponentState().Contains(csDestroying))
        return TRect{};
    auto* record = static_cast<TLqHintInfoRec*>(data);
    if (record == nullptr || record->Listview == nullptr)
        return THintWindow::CalcHintRect(max_width, hint, data);
    // Kept as plain pointers for Paint, which reads them after this call.
    m_hint_info = record;
    ILqHintHost* listview = record->Listview;
    m_lq_hint_info = listview->HintInfo();
    TLqHintInfo* info = m_lq_hint_info;
    info->SetCanvas(Canvas());
    info->SetHintType(record->HintType);
    info->SetText(record->HintStr);
    info->SetColor(record->HintColor);
    info->SetCursorPos(record->CursorPos);
    info->SetHideTimeout(record->HideTimeout);
    info->SetReshowTimeout(record->ReshowTimeout);
    info->SetMaxWidth(record->HintMaxWidth);
    info->SetWindowPos(record->HintPos);
    // The width starts at max_width and the height at 0; the measuring step below works from this
    // rect.
    info->SetBounds(Rect(0, 0, max_width, 0));

    listview->DoHintCustomInfo(record->TargetObj, info);

    // Written back, so the framework's record holds whatever the handler changed.
    record->HintType = info->HintType();
    record->HintStr = info->Text();
    record->HintColor = info->Color();
    record->CursorPos = info->CursorPos();
    record->HideTimeout = info->HideTimeout();
    record->ReshowTimeout = info->ReshowTimeout();
    record->HintMaxWidth = info->MaxWidth();
    record->HintPos = info->WindowPos();

    // Only text and tool-tip hints are measured here; other types keep the bounds the handler left
    // in the info.
    if (info->HintType() == ehtText || info->HintType() == ehtToolTip) {
        TRect bounds = info->Bounds();
        // A memory DC compatible with the screen, so measuring needs no window handle.
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old_font = SelectObject(dc, Font()->Handle());
        DrawTextWithFlags(dc, info->Text(), bounds,
                          dtfCalcRect | alignment_flags(listview->HintAlignment()), -1);
        SelectObject(dc, old_font);
        DeleteDC(dc);
        // Measured text of 100 by 14 gives bounds of 106 by 16.
        bounds.Right += 6;
        bounds.Bottom += 2;
        info->SetBounds(bounds);
    }
    return info->Bounds();
}

void TLqHintWindow::Paint()
{
    if (ComponentState().Contains(csDestroying))
        return;
    // Without the record from CalcHintRect the plain hint window paints.
    if (m_lq_hint_info == nullptr || m_hint_info == nullptr || m_hint_info->Listview == nullptr) {
        THintWindow::Paint();
        return;
    }
    ILqHintHost* listview = m_hint_info->Listview;
    TLqHintInfo* info = m_lq_hint_info;
    info->SetCanvas(Canvas());
    if (info->HintType() == ehtCustomDraw) {
        listview->DoHintCustomDraw(m_hint_info->TargetObj, info);
        return;
    }
    TCanvas* canvas = Canvas();
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(ClientRect());
    canvas->SetFont(Font());
    // A clear brush, so the text is drawn over the fill without a background of its own.
    canvas->Brush()->SetStyle(bsClear);
    // The text is inset 2 pixels on each side and centred vertically in what is left.
    TRect rect = ClientRect();
    rect.Left += 2;
    rect.Top += 2;
    rect.Right -= 2;
    rect.Bottom -= 2;
    DrawTextWithFlags(canvas->Handle(), info->Text(), rect,
                      alignment_flags(listview->HintAlignment()) | dtfVCenter, -1);
}

}

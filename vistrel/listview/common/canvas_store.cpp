/*
 * Copies a canvas's pen, brush and font into objects made on the first store, and sets them on the
 * canvas again on restore; restoring before any store changes nothing.
 */
#include "listview/common/canvas_store.h"

#include "framework/graphics.h"

using namespace fw;

namespace vistrel::listview {

TLqCanvasStore::TLqCanvasStore() = default;
TLqCanvasStore::~TLqCanvasStore() = default;

void TLqCanvasStore::StoreCanvasState(TCanvas* canvas)
{
    if (!m_pen)
        m_pen = std::make_unique<TPen>();
    if (!m_brush)
        m_brush = std::make_unique<TBrush>();
    if (!m_font)
        m_font = std::make_unique<TFont>();
    // Assign copies the settings, so later changes to the canvas leave the saved state alone.
    m_pen->Assign(canvas->Pen());
    m_brush->Assign(canvas->Brush());
    m_font->Assign(canvas->Font());
}

void TLqCanvasStore::RestoreCanvasState(TCanvas* canvas)
{
    if (m_pen)
        canvas->SetPen(m_pen.get());
    if (m_brush)
        canvas->SetBrush(m_brush.get());
    if (m_font)
        canvas->SetFont(m_font.get());
}

}

// Keeps a canvas's pen, brush and font around a painting step: the model's views own one
// each, so it lives below every layer of the list view.
#ifndef VISTREL_LISTVIEW_COMMON_CANVAS_STORE_H
#define VISTREL_LISTVIEW_COMMON_CANVAS_STORE_H

#include "framework/graphics.h"

#include <memory>

namespace vistrel::listview {

// Saves a canvas's pen, brush and font and puts them back.
class TLqCanvasStore {
public:
    TLqCanvasStore();
    ~TLqCanvasStore();

    void StoreCanvasState(fw::TCanvas* canvas);
    void RestoreCanvasState(fw::TCanvas* canvas);

private:
    std::unique_ptr<fw::TBrush> m_brush;
    std::unique_ptr<fw::TFont> m_font;
    std::unique_ptr<fw::TPen> m_pen;
};

}

#endif

// How the viewer sets a drawing up before it draws it, for the benchmarks that draw as
// the viewer does.

#pragma once

#include "halvern/drawing.h"
#include "halvern/extents.h"
#include "halvern/items.h"

namespace viewer_settings {

// Computes the drawing's extents and pads each axis at both ends by a hundredth of its
// size plus one unit, as the viewer does after loading; returns the padded window.
inline Rectangle2DRec pad_extents(DXFDrawingRec& drawing)
{
    CalcDXFDrawingSize(&drawing);
    Rectangle2DRec& window = drawing.dxf_DrwgSize;
    const double pad_x = (window.max.x - window.min.x + 1.0) / 100.0;
    const double pad_y = (window.max.y - window.min.y + 1.0) / 100.0;
    window.min.x -= pad_x;
    window.max.x += pad_x;
    window.min.y -= pad_y;
    window.max.y += pad_y;
    return window;
}

// The thumbnail's settings: monochrome, texts and points hidden.
inline void use_thumbnail_settings(DXFDrawingRec& drawing)
{
    drawing.dxf_Flags |= DXFDrawMonochrome;
    drawing.dxf_ItemFlags[DXFItemText] |= DXF_ITEM_TYPE_HIDDEN;
    drawing.dxf_ItemFlags[DXFItemPoint] |= DXF_ITEM_TYPE_HIDDEN;
}

} // namespace viewer_settings

// The eight exported renderers: Show or Draw, drawing or block, outlined or filled,
// all over the one render body.

#include "halvern/render.h"

#include "model/item_types.h"
#include "render/render_pipeline.h"

using halvern::render::make_draw_transform;
using halvern::render::Passes;
using halvern::render::render_block;
using halvern::render::render_drawing;

extern "C" {

// Passing no offset and no scale gives the identity transform, so the drawing is mapped onto the
// view port as it stands. OutlineOnly means items are drawn without the fill pass.
HALVERN_API void ShowDXFDrawing(HDC hdc, DXFDrawingRec* drawing, RectangleRec* viewPort) noexcept
{
    render_drawing(hdc, drawing, viewPort, make_draw_transform(nullptr, nullptr, 0.0),
                   Passes::OutlineOnly);
}

// The mapping is the same as in ShowDXFDrawing. FillThenOutline runs the fill pass first, so
// outlines drawn afterwards stay on top of the fills.
HALVERN_API void ShowDXFDrawingFilled(HDC hdc, DXFDrawingRec* drawing,
                                      RectangleRec* viewPort) noexcept
{
    render_drawing(hdc, drawing, viewPort, make_draw_transform(nullptr, nullptr, 0.0),
                   Passes::FillThenOutline);
}

// The caller's offset, scale and angle build the transform. Each coordinate is scaled, then turned
// counter-clockwise by angle radians, then moved by offset.
HALVERN_API void DrawDXFDrawing(HDC hdc, DXFDrawingRec* drawing, RectangleRec* viewPort,
                                Point3DRec* offset, Point3DRec* scale, double angle) noexcept
{
    render_drawing(hdc, drawing, viewPort, make_draw_transform(offset, scale, angle),
                   Passes::OutlineOnly);
}

HALVERN_API void DrawDXFDrawingFilled(HDC hdc, DXFDrawingRec* drawing, RectangleRec* viewPort,
                                      Point3DRec* offset, Point3DRec* scale, double angle) noexcept
{
    render_drawing(hdc, drawing, viewPort, make_draw_transform(offset, scale, angle),
                   Passes::FillThenOutline);
}

// The block variants pass the name to render_block, which draws the block as a plain insertion at
// the origin. For an unknown name only the device context is set up and cleaned up.
HALVERN_API void ShowDXFBlock(HDC hdc, DXFDrawingRec* drawing, RectangleRec* viewPort,
                              const char* name) noexcept
{
    render_block(hdc, drawing, viewPort, name, make_draw_transform(nullptr, nullptr, 0.0),
                 Passes::OutlineOnly);
}

HALVERN_API void ShowDXFBlockFilled(HDC hdc, DXFDrawingRec* drawing, RectangleRec* viewPort,
                                    const char* name) noexcept
{
    render_block(hdc, drawing, viewPort, name, make_draw_transform(nullptr, nullptr, 0.0),
                 Passes::FillThenOutline);
}

HALVERN_API void DrawDXFBlock(HDC hdc, DXFDrawingRec* drawing, RectangleRec* viewPort,
                              const char* name, Point3DRec* offset, Point3DRec* scale,
                              double angle) noexcept
{
    render_block(hdc, drawing, viewPort, name, make_draw_transform(offset, scale, angle),
                 Passes::OutlineOnly);
}

HALVERN_API void DrawDXFBlockFilled(HDC hdc, DXFDrawingRec* drawing, RectangleRec* viewPort,
                                    const char* name, Point3DRec* offset, Point3DRec* scale,
                                    double angle) noexcept
{
    render_block(hdc, drawing, viewPort, name, make_draw_transform(offset, scale, angle),
                 Passes::FillThenOutline);
}

// Returns 1 when the type carries the kDrawn trait and 0 otherwise, as a plain int32_t for C
// callers.
HALVERN_API int32_t DXFIsDrawnItemType(int32_t type) noexcept
{
    return halvern::has_item_traits(type, halvern::kDrawn) ? 1 : 0;
}
}

// The drawing and text entry points of raster ports: each tests the port and its lock,
// adds the origin and runs the handler's operation.

#include "graphics_internal.h"

#include "osmark/clipboard.h"

#include <cstring>
#include <vector>

namespace {

using namespace osmark::graphics;

// A null port, a locked one, one with a failed clip push or one whose device lacks its clip does
// not draw.
bool drawable(const RastPort* rp)
{
    return rp != nullptr && draws(rp);
}

// A port without an operations table, or with an empty slot, lacks the operation.
template <typename Slot>
bool has(const RastPort* rp, Slot RastPortOps::*slot)
{
    return rp->rp_Ops != nullptr && rp->rp_Ops->*slot != nullptr;
}

// A port coordinate in handler coordinates: the origin added, held to the 32-bit range.
int32_t at_x(const RastPort* rp, int32_t x)
{
    return add_coordinates(x, rp->rp_OriginX);
}
int32_t at_y(const RastPort* rp, int32_t y)
{
    return add_coordinates(y, rp->rp_OriginY);
}

// A negative length means up to the terminating zero.
int32_t text_length(const char* text, int32_t length)
{
    return length < 0 ? static_cast<int32_t>(std::strlen(text)) : length;
}

// The points with the origin added; NULL when the origin is 0, 0 (the caller's points
// serve) or when the copy cannot be had (failed is then set).
int32_t* shifted_points(const RastPort* rp, int32_t count, const int32_t* points, bool& failed)
{
    // The copy holds count x,y pairs and the caller frees it with FreeVec. With origin 5, -3, the
    // point 10, 10 becomes 15, 7.
    failed = false;
    if (rp->rp_OriginX == 0 && rp->rp_OriginY == 0)
        return nullptr;
    auto* copy =
        static_cast<int32_t*>(AllocVec(static_cast<uint32_t>(count) * 2 * sizeof(int32_t)));
    if (copy == nullptr) {
        failed = true;
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        copy[2 * i] = at_x(rp, points[2 * i]);
        copy[2 * i + 1] = at_y(rp, points[2 * i + 1]);
    }
    return copy;
}

}

extern "C" {

// rp_PenX and rp_PenY hold the position in handler coordinates, with the origin added.
OSMARK_API void Move(RastPort* rp, int32_t x, int32_t y) noexcept
{
    // Moving draws nothing: it goes on while a failed clip push holds drawing back.
    if (rp == nullptr || rp->rp_Lock == 1)
        return;
    x = at_x(rp, x);
    y = at_y(rp, y);
    if (has(rp, &RastPortOps::rpo_Move))
        rp->rp_Ops->rpo_Move(rp, x, y);
    rp->rp_PenX = x;
    rp->rp_PenY = y;
}

// A locked port leaves both the device and the pen position alone.
OSMARK_API void Draw(RastPort* rp, int32_t x, int32_t y) noexcept
{
    if (rp == nullptr || rp->rp_Lock == 1)
        return;
    x = at_x(rp, x);
    y = at_y(rp, y);
    // While a failed clip push holds drawing back the pen still moves, so that the line
    // drawn after its pop starts where the caller left it.
    if (!draws(rp)) {
        if (has(rp, &RastPortOps::rpo_Move))
            rp->rp_Ops->rpo_Move(rp, x, y);
    } else if (has(rp, &RastPortOps::rpo_Draw)) {
        rp->rp_Ops->rpo_Draw(rp, x, y);
    }
    rp->rp_PenX = x;
    rp->rp_PenY = y;
}

// Unlike Draw, StepDraw is skipped entirely while the port does not draw, so the pen position
// stays where it was.
OSMARK_API void StepDraw(RastPort* rp, int32_t x, int32_t y, StepDrawFunc func, void* data) noexcept
{
    if (!drawable(rp))
        return;
    x = at_x(rp, x);
    y = at_y(rp, y);
    if (has(rp, &RastPortOps::rpo_StepDraw))
        rp->rp_Ops->rpo_StepDraw(rp, x, y, func, data);
    rp->rp_PenX = x;
    rp->rp_PenY = y;
}

// The origin is subtracted again, so the caller gets port coordinates back. The answer is 1
// whenever there is a port, even when xy is null.
OSMARK_API int32_t GetPenPos(const RastPort* rp, int32_t* xy) noexcept
{
    if (rp == nullptr)
        return 0;
    if (xy != nullptr) {
        xy[0] = add_coordinates(rp->rp_PenX, -int64_t{rp->rp_OriginX});
        xy[1] = add_coordinates(rp->rp_PenY, -int64_t{rp->rp_OriginY});
    }
    return 1;
}

// Reads even from a port that does not draw. ColourNone comes back when the handler lacks the
// operation or leaves the colour unset.
OSMARK_API Colour GetRPPixel(RastPort* rp, int32_t x, int32_t y) noexcept
{
    if (rp == nullptr || !has(rp, &RastPortOps::rpo_ReadPixel))
        return ColourNone;
    Colour colour = ColourNone;
    rp->rp_Ops->rpo_ReadPixel(rp, at_x(rp, x), at_y(rp, y), &colour);
    return colour;
}

OSMARK_API void SetRPPixel(RastPort* rp, int32_t x, int32_t y, Colour colour) noexcept
{
    if (drawable(rp) && has(rp, &RastPortOps::rpo_WritePixel))
        rp->rp_Ops->rpo_WritePixel(rp, at_x(rp, x), at_y(rp, y), colour);
}

// Mode 0 draws the outline. Without a polygon operation it falls back on Move and Draw, then moves
// the device back to the stored pen position, so the polygon leaves the current position
// unchanged.
OSMARK_API void DrawPoly(RastPort* rp, int32_t count, const int32_t* points) noexcept
{
    if (!drawable(rp) || count < 1 || points == nullptr)
        return;
    bool failed = false;
    int32_t* copy = shifted_points(rp, count, points, failed);
    const int32_t* used = copy != nullptr ? copy : points;
    if (has(rp, &RastPortOps::rpo_Polygon)) {
        rp->rp_Ops->rpo_Polygon(rp, 0, count, used);
    } else if (has(rp, &RastPortOps::rpo_Move) && has(rp, &RastPortOps::rpo_Draw)) {
        rp->rp_Ops->rpo_Move(rp, used[0], used[1]);
        for (int32_t i = 1; i < count; ++i)
            rp->rp_Ops->rpo_Draw(rp, used[2 * i], used[2 * i + 1]);
        rp->rp_Ops->rpo_Move(rp, rp->rp_PenX, rp->rp_PenY);
    }
    FreeVec(copy);
}

// Mode 1 fills. When the shifted copy cannot be had, nothing is drawn.
OSMARK_API void AreaPoly(RastPort* rp, int32_t count, const int32_t* points) noexcept
{
    if (!drawable(rp) || count < 1 || points == nullptr || !has(rp, &RastPortOps::rpo_Polygon))
        return;
    bool failed = false;
    int32_t* copy = shifted_points(rp, count, points, failed);
    if (failed)
        return;
    rp->rp_Ops->rpo_Polygon(rp, 1, count, copy != nullptr ? copy : points);
    FreeVec(copy);
}

// In the fallback the right and bottom edges are drawn one pixel in, so the box is exclusive
// there. For example, 0, 0, 10, 5 traces the corners 0, 0 and 9, 4. The device is then moved back
// to the stored pen position.
OSMARK_API void DrawRect(RastPort* rp, const RectangleBox* box) noexcept
{
    if (!drawable(rp) || box == nullptr)
        return;
    const int32_t x0 = at_x(rp, box->x0);
    const int32_t y0 = at_y(rp, box->y0);
    const int32_t x1 = at_x(rp, box->x1);
    const int32_t y1 = at_y(rp, box->y1);
    if (has(rp, &RastPortOps::rpo_Rectangle)) {
        rp->rp_Ops->rpo_Rectangle(rp, 0, x0, y0, x1, y1);
    } else if (has(rp, &RastPortOps::rpo_Move) && has(rp, &RastPortOps::rpo_Draw)) {
        rp->rp_Ops->rpo_Move(rp, x0, y0);
        const int32_t right = add_coordinates(x1, -1);
        const int32_t bottom = add_coordinates(y1, -1);
        rp->rp_Ops->rpo_Draw(rp, x0, bottom);
        rp->rp_Ops->rpo_Draw(rp, right, bottom);
        rp->rp_Ops->rpo_Draw(rp, right, y0);
        rp->rp_Ops->rpo_Draw(rp, x0, y0);
        rp->rp_Ops->rpo_Move(rp, rp->rp_PenX, rp->rp_PenY);
    }
}

OSMARK_API void AreaRect(RastPort* rp, const RectangleBox* box) noexcept
{
    if (!drawable(rp) || box == nullptr || !has(rp, &RastPortOps::rpo_Rectangle))
        return;
    rp->rp_Ops->rpo_Rectangle(rp, 1, at_x(rp, box->x0), at_y(rp, box->y0), at_x(rp, box->x1),
                              at_y(rp, box->y1));
}

OSMARK_API void RectFill(RastPort* rp, const RectangleBox* box, Colour colour) noexcept
{
    if (!drawable(rp) || box == nullptr || !has(rp, &RastPortOps::rpo_FillRectangle))
        return;
    rp->rp_Ops->rpo_FillRectangle(rp, at_x(rp, box->x0), at_y(rp, box->y0), at_x(rp, box->x1),
                                  at_y(rp, box->y1), colour);
}

// Fills with the port's background pen.
OSMARK_API void RectangleFill(RastPort* rp, const RectangleBox* box) noexcept
{
    if (rp != nullptr)
        RectFill(rp, box, rp->rp_BPen);
}

// The hook gets port coordinates and the port itself; no origin is added here.
OSMARK_API void EraseRect(RastPort* rp, int32_t x0, int32_t y0, int32_t x1, int32_t y1) noexcept
{
    if (!drawable(rp) || rp->rp_BackFillHook == nullptr)
        return;
    RectangleBox box{x0, y0, x1, y1};
    CallHookA(rp->rp_BackFillHook, rp, &box);
}

// The fill runs in transparent mode, and the caller's mode is restored afterwards. With origin 10,
// 20 on a 100 by 50 port, the box is -10, -20, 90, 30, which the origin turns into 0, 0, 100, 50.
OSMARK_API void SetRast(RastPort* rp, Colour colour) noexcept
{
    if (!drawable(rp))
        return;
    const int32_t mode = rp->rp_DrMd;
    SetDrMd(rp, DrawModeTransparent);
    // The box covers the surface whatever the origin.
    const RectangleBox box{-rp->rp_OriginX, -rp->rp_OriginY, rp->rp_Width - rp->rp_OriginX,
                           rp->rp_Height - rp->rp_OriginY};
    RectFill(rp, &box, colour);
    SetDrMd(rp, mode);
}

// EraseRect takes port coordinates; the pen position is kept with the origin added.
OSMARK_API void ClearEOL(RastPort* rp) noexcept
{
    if (!drawable(rp))
        return;
    const int32_t x = add_coordinates(rp->rp_PenX, -int64_t{rp->rp_OriginX});
    const int32_t y = add_coordinates(rp->rp_PenY, -int64_t{rp->rp_OriginY});
    EraseRect(rp, x, y, rp->rp_Width - rp->rp_OriginX, add_coordinates(y, font_y_size(rp)));
}

// Clears the rest of the line first, then everything below it. bottom is in handler coordinates,
// like rp_Height.
OSMARK_API void ClearScreen(RastPort* rp) noexcept
{
    if (!drawable(rp))
        return;
    ClearEOL(rp);
    const int32_t bottom = add_coordinates(rp->rp_PenY, font_y_size(rp));
    if (rp->rp_Height > bottom)
        EraseRect(rp, -rp->rp_OriginX, add_coordinates(bottom, -int64_t{rp->rp_OriginY}),
                  rp->rp_Width - rp->rp_OriginX, rp->rp_Height - rp->rp_OriginY);
}

// Each radius is cut to half its side: a width of 10 with radius_x 8 gives 5.
OSMARK_API void DrawRectRound(RastPort* rp, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              int32_t radius_x, int32_t radius_y) noexcept
{
    if (!drawable(rp) || !has(rp, &RastPortOps::rpo_RoundRectangle))
        return;
    const int64_t width = int64_t{x1} - x0;
    const int64_t height = int64_t{y1} - y0;
    if (2 * int64_t{radius_x} > width)
        radius_x = clamp_coordinate(width / 2);
    if (2 * int64_t{radius_y} > height)
        radius_y = clamp_coordinate(height / 2);
    rp->rp_Ops->rpo_RoundRectangle(rp, 0, at_x(rp, x0), at_y(rp, y0), at_x(rp, x1), at_y(rp, y1),
                                   radius_x, radius_y);
}

// Filled with mode 1, and the radii are passed as given.
OSMARK_API void AreaRectRound(RastPort* rp, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              int32_t radius_x, int32_t radius_y) noexcept
{
    if (!drawable(rp) || !has(rp, &RastPortOps::rpo_RoundRectangle))
        return;
    rp->rp_Ops->rpo_RoundRectangle(rp, 1, at_x(rp, x0), at_y(rp, y0), at_x(rp, x1), at_y(rp, y1),
                                   radius_x, radius_y);
}

// Only the position takes the origin; the size and the angles pass as given.
OSMARK_API void DrawArc(RastPort* rp, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t start, int32_t sweep) noexcept
{
    if (drawable(rp) && has(rp, &RastPortOps::rpo_Arc))
        rp->rp_Ops->rpo_Arc(rp, 0, at_x(rp, x), at_y(rp, y), width, height, start, sweep);
}

OSMARK_API void AreaArc(RastPort* rp, int32_t x, int32_t y, int32_t width, int32_t height,
                        int32_t start, int32_t sweep) noexcept
{
    if (drawable(rp) && has(rp, &RastPortOps::rpo_Arc))
        rp->rp_Ops->rpo_Arc(rp, 1, at_x(rp, x), at_y(rp, y), width, height, start, sweep);
}

OSMARK_API void Flood(RastPort* rp, int32_t x, int32_t y, Colour colour, int32_t mode) noexcept
{
    if (drawable(rp) && has(rp, &RastPortOps::rpo_Flood))
        rp->rp_Ops->rpo_Flood(rp, at_x(rp, x), at_y(rp, y), colour, mode);
}

// Both boxes take the origin, and a null box is passed on as null; dx and dy are amounts and are
// not shifted. A visible caret is hidden during the scroll and shown again after it.
OSMARK_API void ScrollRaster(RastPort* rp, int32_t dx, int32_t dy, const RectangleBox* scroll,
                             const RectangleBox* clip) noexcept
{
    if (!drawable(rp) || !has(rp, &RastPortOps::rpo_Scroll))
        return;
    auto shifted = [rp](const RectangleBox* box) {
        return RectangleBox{at_x(rp, box->x0), at_y(rp, box->y0), at_x(rp, box->x1),
                            at_y(rp, box->y1)};
    };
    RectangleBox scroll_box{};
    RectangleBox clip_box{};
    if (scroll != nullptr)
        scroll_box = shifted(scroll);
    if (clip != nullptr)
        clip_box = shifted(clip);
    const bool caret_shown = __CaretInfo.ci_Created != 0 && __CaretInfo.ci_Visible != 0;
    if (caret_shown)
        DisplayCaret(0);
    rp->rp_Ops->rpo_Scroll(rp, dx, dy, scroll != nullptr ? &scroll_box : nullptr,
                           clip != nullptr ? &clip_box : nullptr);
    if (caret_shown)
        DisplayCaret(1);
}

OSMARK_API void Text(RastPort* rp, const char* text, int32_t length) noexcept
{
    if (!drawable(rp) || text == nullptr || length == 0 || !has(rp, &RastPortOps::rpo_Text))
        return;
    rp->rp_Ops->rpo_Text(rp, text, text_length(text, length));
}

// The size is zeroed first, so every early return gives 0, 0. Text can be measured even on a port
// that does not draw.
OSMARK_API void TextExtent(RastPort* rp, const char* text, int32_t length, int32_t* size) noexcept
{
    if (size == nullptr)
        return;
    size[0] = 0;
    size[1] = 0;
    if (rp == nullptr || text == nullptr || !has(rp, &RastPortOps::rpo_TextExtent))
        return;
    length = text_length(text, length);
    if (length > 0)
        rp->rp_Ops->rpo_TextExtent(rp, text, length, size);
}

OSMARK_API int32_t TextLength(RastPort* rp, const char* text, int32_t length) noexcept
{
    int32_t size[2] = {0, 0};
    TextExtent(rp, text, length, size);
    return size[0];
}

// The answer is the count the handler writes, or 0 when any input is null or zero or the operation
// is missing.
OSMARK_API int32_t TextFit(RastPort* rp, const char* text, int32_t length, int32_t width) noexcept
{
    if (rp == nullptr || text == nullptr || width == 0 || length == 0 ||
        !has(rp, &RastPortOps::rpo_TextFit))
        return 0;
    int32_t count = 0;
    rp->rp_Ops->rpo_TextFit(rp, text, text_length(text, length), width, &count);
    return count;
}
}

// Rectangles with pen and brush: Rectangle and RoundRect.

#include "gdi/gdi_objects.h"
#include "gdi/gdi_raster.h"
#include "gdi/gdi_shapes.h"
#include "kernel/make_win32_error.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

using namespace platform::gdi;

namespace {

// Device-pixel edges in 64 bits, so sums such as right - left, or a pen's width added to an edge,
// cannot overflow int. Right and bottom lie one past the last pixel, so empty() holds for a zero
// or negative width or height.
struct Box {
    int64_t left;
    int64_t top;
    int64_t right; // exclusive
    int64_t bottom;
    bool empty() const { return right <= left || bottom <= top; }
};

// Callers may give the corners in either order. For example, (10, 5, 2, 8) becomes left 2, top 5,
// right 10, bottom 8.
Box normalised(int left, int top, int right, int bottom)
{
    return {std::min(left, right), std::min(top, bottom), std::max(left, right),
            std::max(top, bottom)};
}

bool in_range(const Box& box)
{
    return is_curve_coordinate(box.left) && is_curve_coordinate(box.top) &&
           is_curve_coordinate(box.right) && is_curve_coordinate(box.bottom);
}

QPainterPath box_path(const Box& box)
{
    QPainterPath path;
    path.addRect(QRectF(static_cast<double>(box.left), static_cast<double>(box.top),
                        static_cast<double>(box.right - box.left),
                        static_cast<double>(box.bottom - box.top)));
    return path;
}

// Fills the box with the DC's brush through its ROP2 mode: the pixels a path fill of the
// box covers (left and top edges in, right and bottom out), without drawing the box into
// a coverage mask first.
void fill_box(const Surface& surface, const DeviceContext& dc, const Box& box)
{
    const Brush& brush = dc.brush();
    if (!brush.paints() || surface.is_empty())
        return;
    // Clamping to the surface keeps the later int casts in range. A box lying wholly off the
    // surface ends with left >= right or top >= bottom and returns before anything is drawn.
    const int64_t left = std::max<int64_t>(box.left, 0);
    const int64_t top = std::max<int64_t>(box.top, 0);
    const int64_t right = std::min<int64_t>(box.right, surface.width);
    const int64_t bottom = std::min<int64_t>(box.bottom, surface.height);
    if (left >= right || top >= bottom)
        return;
    // One row of full coverage serves every row.
    const std::vector<uint8_t> row(static_cast<size_t>(right - left), 255);
    // A stride of 0 makes every line of the composite read that same row again.
    composite_mask(surface, row.data(), 0, static_cast<int>(left), static_cast<int>(top),
                   static_cast<int>(right - left), static_cast<int>(bottom - top),
                   brush_paint(brush, dc), dc.rop2);
}

// A wide pen's outline: a band of its width centred on the outermost pixels.
struct Band {
    Box outer;
    Box inner;
};

Band wide_band(const Box& box, int64_t width)
{
    // The odd pixel of an even width goes outward on the left and top and inward on the right and
    // bottom. For box (0, 0, 10, 10) and width 5, before is 2: outer is (-2, -2, 12, 12) and inner
    // is (3, 3, 7, 7), so each side's band is five pixels centred on its edge pixel (0 or 9).
    const int64_t before = width / 2;
    const Box outer{box.left - before, box.top - before, box.right - 1 - before + width,
                    box.bottom - 1 - before + width};
    return {outer,
            Box{outer.left + width, outer.top + width, outer.right - width, outer.bottom - width}};
}

// The outline of the rectangle whose pixel edges run along left, top, right - 1 and
// bottom - 1: every pixel once, so that an XOR pen leaves no double-drawn corners.
void outline_box(const Surface& surface, const Pen& pen, const Box& box, int rop2)
{
    const uint32_t colour = surface.device_pixel(pen.record().lopnColor);
    const auto left = static_cast<int>(box.left);
    const auto top = static_cast<int>(box.top);
    const auto last_x = static_cast<int>(box.right - 1);
    const auto last_y = static_cast<int>(box.bottom - 1);
    // A thin pen draws the top and bottom rows across the full width, so they take the corners.
    // The side columns run from top + 1 to last_y, between those rows. The bottom row is drawn
    // only when the box is more than one row high. The sides are drawn only when at least one row
    // lies between top and bottom, and the right side only when the box is wider than one column.
    if (!pen.is_wide()) {
        draw_line(surface, left, top, last_x + 1, top, colour, rop2);
        if (last_y > top)
            draw_line(surface, left, last_y, last_x + 1, last_y, colour, rop2);
        if (last_y - 1 > top) {
            draw_line(surface, left, top + 1, left, last_y, colour, rop2);
            if (last_x > left)
                draw_line(surface, last_x, top + 1, last_x, last_y, colour, rop2);
        }
        return;
    }
    // The odd-even rule makes the inner box a hole in the outer one, leaving the band. When the
    // pen is so wide that the inner box is empty, the outer box is filled whole.
    const Band band = wide_band(box, pen.record().lopnWidth.x);
    QPainterPath path = box_path(band.outer);
    if (!band.inner.empty())
        path.addPath(box_path(band.inner));
    path.setFillRule(Qt::OddEvenFill);
    paint_coverage(
        surface, path.controlPointRect(),
        [&](QPainter& painter) { painter.fillPath(path, QColor(0, 0, 0, 255)); },
        pen_paint(pen, surface), rop2);
}

}

extern "C" {

// Maps both corners to device pixels, then fills with the brush and outlines with the pen. A
// failed mapping or an edge outside the curve range gives FALSE with ERROR_INVALID_PARAMETER. A
// box narrower or lower than 2 pixels, such as (5, 5, 6, 20), draws nothing and still returns
// TRUE.
PLATFORM_API BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    dc->record("Rectangle(%d, %d, %d, %d)", left, top, right, bottom);
    if (!dc->to_device(left, top) || !dc->to_device(right, bottom)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Box box = normalised(left, top, right, bottom);
    if (!in_range(box)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (box.right - box.left < 2 || box.bottom - box.top < 2)
        return TRUE;
    try {
        const Surface& surface = dc->surface();
        const Pen& pen = dc->pen();
        // Without a pen the filled part is one pixel smaller, as on Win32; a wide pen
        // covers more of it.
        Box inside{box.left, box.top, box.right - 1, box.bottom - 1};
        // For box (0, 0, 10, 10): with no pen the fill is (0, 0, 9, 9), with a thin pen (1, 1, 9,
        // 9), and with a width-5 pen (3, 3, 7, 7). In each case the fill stops short of every
        // pixel the outline takes.
        if (pen.draws())
            inside = pen.is_wide() ? wide_band(box, pen.record().lopnWidth.x).inner
                                   : Box{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
        // Because the fill and the outline never share a pixel, no pixel is combined twice under
        // an XOR or other ROP2 mode.
        if (!inside.empty())
            fill_box(surface, *dc, inside);
        if (pen.draws())
            outline_box(surface, pen, box, dc->rop2);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}

PLATFORM_API BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int corner_width,
                            int corner_height) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    dc->record("RoundRect(%d, %d, %d, %d, %d, %d)", left, top, right, bottom, corner_width,
               corner_height);
    if (!dc->to_device(left, top) || !dc->to_device(right, bottom)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const Box box = normalised(left, top, right, bottom);
    if (!in_range(box) || !is_curve_coordinate(corner_width) ||
        !is_curve_coordinate(corner_height)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (box.right - box.left < 2 || box.bottom - box.top < 2)
        return TRUE;
    try {
        // The outline runs through the centres of the edge pixels.
        const double width = static_cast<double>(box.right - box.left - 1);
        const double height = static_cast<double>(box.bottom - box.top - 1);
        // Corner sizes are taken without their sign, halved and capped at half the box. For box
        // (0, 0, 11, 21) with corners 30 by 6: width 10, height 20, radius_x min(15, 5) = 5 and
        // radius_y min(3, 10) = 3.
        const double radius_x = std::min(std::abs(corner_width) / 2.0, width / 2.0);
        const double radius_y = std::min(std::abs(corner_height) / 2.0, height / 2.0);
        QPainterPath outline;
        outline.addRoundedRect(
            QRectF(static_cast<double>(box.left), static_cast<double>(box.top), width, height),
            radius_x, radius_y);
        const Surface& surface = dc->surface();
        QPainterPath filled = outline;
        // Wide strokes are shifted half a pixel by centre_on_pixels, while fill_path draws
        // unshifted. Shifting the filled copy the same way puts the fill's edge through the same
        // pixel centres as the outline.
        filled.translate(0.5, 0.5);
        fill_path(surface, *dc, filled);
        if (dc->pen().draws()) {
            // One-pixel pens trace the flattened outline with the line code; wide pens get round
            // joins from the Qt stroke.
            if (dc->pen().is_wide())
                stroke_curve(surface, dc->pen(), outline, dc->rop2);
            else
                stroke_path(surface, dc->pen(), outline, dc->rop2);
        }
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    return TRUE;
}
}

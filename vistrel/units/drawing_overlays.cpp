// What the drawing object draws over its drawing: point marks, zero axes, reposition
// marks and the two ruler bands along the bottom and the left of the drawing area.

#include "units/vector_object.h"

#include "units/canvas_state.h"
#include "units/ruler_ticks.h"
#include "units/units_display_manager.h"

#include "framework/graphics.h"
#include "framework/sysutils.h"

#include "halvern/drawing.h"
#include "halvern/walkers.h"
#include "platform/user_paint.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace vistrel {

namespace {

// Colours of the point marks, zero axes, reposition marks and ruler bands, as TColor values.
constexpr fw::TColor kPointMarkColour = 0x0000FF;
constexpr fw::TColor kZeroAxisColour = 0x208FFF;
constexpr fw::TColor kRepositionColour = 0x8080FF;
constexpr fw::TColor kRulerBandColour = 0xD7C1B5;

// DT_NOCLIP lets a label run past the zero-width anchor rectangles used below. DT_NOPREFIX draws
// '&' as it stands. DT_VCENTER takes effect only together with DT_SINGLELINE.
constexpr UINT kLabelFormat = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX | DT_VCENTER;

// A pixel position as the canvas takes it, truncated towards zero; positions far off
// any canvas are held at a distance that still lies off it.
int truncated_pixel(double value)
{
    // Clamping before the narrowing cast keeps a huge pixel value from wrapping around in int. For
    // example, 3e12 becomes 1e9, and offsets such as px + 2 still fit.
    const int64_t pixel = fw::Trunc(value);
    return static_cast<int>(std::clamp<int64_t>(pixel, -1000000000, 1000000000));
}

// Filled during a StepDXFItemType walk with the viewport position of each point item. failed is
// set when a conversion throws.
struct PointWalk {
    DXFDrawingRec* drawing;
    std::vector<std::pair<double, double>> pixels;
    bool failed = false;
};

// The callback is noexcept, so any exception is caught here and recorded, because one escaping
// would terminate the program. It converts copies of the point's coordinates, and it returns 0 for
// every item, whether or not the conversion threw.
int32_t collect_point_mark(ItemRec* /*insert*/, ItemRec* item, void* user) noexcept
{
    auto* walk = static_cast<PointWalk*>(user);
    try {
        double x = item->it_Point.pt_Point.x;
        double y = item->it_Point.pt_Point.y;
        DXFDrawingToViewPort(walk->drawing, &x, &y);
        walk->pixels.emplace_back(x, y);
    } catch (...) {
        walk->failed = true;
    }
    return 0;
}

// Draws with whatever font, colour and brush the canvas holds. A length of -1 makes DrawTextW read
// up to the terminating null that utf16() supplies.
void draw_text(fw::TCanvas* canvas, const QString& text, const fw::TRect& where, UINT format)
{
    RECT rect{where.Left, where.Top, where.Right, where.Bottom};
    DrawTextW(canvas->Handle(), reinterpret_cast<LPCWSTR>(text.utf16()), -1, &rect, format);
}

// Leaves the canvas in the requested style as a side effect. DT_CALCRECT only measures and draws
// nothing.
fw::TSize measure_text(fw::TCanvas* canvas, const QString& text, bool bold)
{
    canvas->Font()->SetStyle(bold ? fw::TFontStyles{fw::fsBold} : fw::TFontStyles{});
    RECT rect{0, 0, 0, 0};
    DrawTextW(canvas->Handle(), reinterpret_cast<LPCWSTR>(text.utf16()), -1, &rect,
              DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return fw::TSize{rect.right - rect.left, rect.bottom - rect.top};
}

// A black line with a white twin offset by (dx, dy). For example, the bottom band passes (1, 0),
// so the white line lies one column to the right. The pen is left white afterwards.
void draw_tick_pair(fw::TCanvas* canvas, int x1, int y1, int x2, int y2, int dx, int dy)
{
    canvas->Pen()->SetColor(fw::clBlack);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
    canvas->Pen()->SetColor(fw::clWhite);
    canvas->MoveTo(x1 + dx, y1 + dy);
    canvas->LineTo(x2 + dx, y2 + dy);
}

// Label sizes in points: fit_label starts at 7 and goes no smaller than 5.
constexpr int kLabelPoints = 7;
constexpr int kSmallestLabelPoints = 5;
// The left band's labels end at this column and the canvas begins at 0.
constexpr int kLeftLabelRight = 34;

// The left band's labels are right-aligned in a margin that ends at the canvas's edge: a
// label wider than that room (a large number, a minus sign) would lose its leading
// characters there and read as another number, so it takes a smaller type, the largest
// in which it fits. The canvas is left in that type, ready to draw the label.
fw::TSize fit_label(fw::TCanvas* canvas, RulerBand band, const QString& text, bool bold)
{
    canvas->Font()->SetSize(kLabelPoints);
    fw::TSize size = measure_text(canvas, text, bold);
    // Only the left band shrinks its labels. For example, a label 40 pixels wide at 7 points is
    // tried at 6 and then at 5. The loop stops at 5 even if the label is still wider than 34.
    for (int points = kLabelPoints - 1;
         band == RulerBand::Left && size.cx > kLeftLabelRight && points >= kSmallestLabelPoints;
         --points) {
        canvas->Font()->SetSize(points);
        size = measure_text(canvas, text, bold);
    }
    return size;
}

// Each call of the returned measure goes through fit_label, so it changes the canvas's font size
// and style.
LabelMeasure label_measure(fw::TCanvas* canvas, RulerBand band)
{
    return [canvas, band](const QString& text, bool bold) {
        return fit_label(canvas, band, text, bold);
    };
}

// PlaceRulerLabels keeps only the labels whose boxes do not meet. Its measuring leaves the canvas
// in the font of the last label measured, so each label is fitted again just before it is drawn.
void draw_labels(fw::TCanvas* canvas, RulerBand band, const std::vector<RulerTick>& ticks,
                 int label_first, int label_last)
{
    const std::vector<PlacedLabel> labels =
        PlaceRulerLabels(band, ticks, label_first, label_last, label_measure(canvas, band));
    // The bottom band's zero-width anchor centres the label on its tick. The left band's anchor
    // ends at label_last, so the text ends there.
    const UINT alignment = band == RulerBand::Bottom ? DT_CENTER : DT_RIGHT;
    for (const PlacedLabel& label : labels) {
        const RulerTick& tick = ticks[static_cast<size_t>(label.tick)];
        fit_label(canvas, band, tick.label, tick.highlight);
        draw_text(canvas, tick.label, label.anchor, kLabelFormat | alignment);
    }
    // Returns the font to the default size, so the next band starts from 7 points.
    canvas->Font()->SetSize(kLabelPoints);
}

}

// The ARect argument is not used, so every point item gets a mark.
void Tqxp_VectorObject::Draw_Points(fw::TCanvas* Canvas, const fw::TRect& /*ARect*/)
{
    if (Canvas == nullptr || m_drawing == nullptr)
        return;
    PointWalk walk{m_drawing, {}};
    StepDXFItemType(m_drawing, DXFItemPoint, collect_point_mark, &walk);
    if (walk.pixels.empty())
        return;
    Canvas->Brush()->SetColor(kPointMarkColour);
    for (const auto& [x, y] : walk.pixels) {
        const int px = truncated_pixel(x);
        const int py = truncated_pixel(y);
        // The rectangle runs from px-1 to px+2. For example, px = 10 gives 9 to 12, a small square
        // around the point.
        Canvas->FillRect(fw::Rect(px - 1, py - 1, px + 2, py + 2));
    }
}

// The drawing origin (0, 0) is converted to viewport pixels. Each axis is drawn only where the
// origin lies strictly inside ARect. For example, with ARect.Top 0 and ARect.Bottom 500, an oy of
// -3 draws no horizontal line.
void Tqxp_VectorObject::Draw_ZeroAxis(fw::TCanvas* Canvas, const fw::TRect& ARect)
{
    if (!fZeroAxis || Canvas == nullptr || m_drawing == nullptr)
        return;
    double ox = 0;
    double oy = 0;
    DXFDrawingToViewPort(m_drawing, &ox, &oy);
    Canvas->Pen()->SetStyle(fw::psDot);
    Canvas->Pen()->SetColor(kZeroAxisColour);
    if (ARect.Top < oy && oy < ARect.Bottom) {
        Canvas->MoveTo(ARect.Left, truncated_pixel(oy));
        Canvas->LineTo(ARect.Right, truncated_pixel(oy));
    }
    if (ARect.Left < ox && ox < ARect.Right) {
        Canvas->MoveTo(truncated_pixel(ox), ARect.Top);
        Canvas->LineTo(truncated_pixel(ox), ARect.Bottom);
    }
    // Only the pen style is put back. The pen colour stays as set above.
    Canvas->Pen()->SetStyle(fw::psSolid);
}

void Tqxp_VectorObject::Draw_Repositions(fw::TCanvas* Canvas, const fw::TRect& /*ARect*/)
{
    if (fRepositions == nullptr || Canvas == nullptr || m_drawing == nullptr)
        return;
    CanvasStateSaver saved(Canvas);
    const TUnitsDisplayManager* manager = UnitsDisplayManager();
    const TqxUnitsType units = manager->MatLengthUnits();
    const int decimals = manager->MatLenDec();
    Canvas->Pen()->SetColor(kRepositionColour);
    Canvas->Pen()->SetWidth(1);
    Canvas->Pen()->SetStyle(fw::psDot);
    // RepositionTextHeight holds the height between 8 and 20 pixels. For example, a y scale of 0.1
    // gives 2.5, which is raised to 8.
    const double height = RepositionTextHeight(m_drawing->dxf_YScale);
    Canvas->Font()->SetHeight(-static_cast<int>(fw::RoundHalfEven(height)));
    for (int i = 0; i < fRepositions->Count(); ++i) {
        const auto* entry = static_cast<const TRepositionRec*>(fRepositions->Items(i));
        if (entry == nullptr)
            continue;
        // The vertical line runs at the entry's X, from the pixel of the bounds' y2 to the pixel
        // of y1 pushed down by 20 + 20·i.
        const double x = entry->X;
        double mx = x;
        double my = fBounds.y2;
        DXFDrawingToViewPort(m_drawing, &mx, &my);
        double bottom_x = x;
        double bottom_y = fBounds.y1;
        DXFDrawingToViewPort(m_drawing, &bottom_x, &bottom_y);
        // The labels stand one above another, 20 pixels apart.
        const int line_end = truncated_pixel(bottom_y) + 20 + 20 * std::min(i, 10000000);
        Canvas->MoveTo(truncated_pixel(mx), truncated_pixel(my));
        Canvas->LineTo(truncated_pixel(mx), line_end);
        Canvas->Font()->SetColor(kRepositionColour);
        Canvas->Font()->SetStyle({});
        Canvas->Brush()->SetStyle(fw::bsClear);
        // The entry's X is taken as millimetres and written in the user's length units, with their
        // number of decimals.
        const QString text = QStringLiteral("Reposition : ") +
                             FormatUnitsValueParen(qxMM, units, decimals, false, x);
        const int left = truncated_pixel(mx + 4);
        // A zero-width rectangle, 4 pixels right of the line, whose bottom is the line's end. The
        // text is drawn left-aligned from there without clipping, just above the end of the line.
        draw_text(Canvas, text, fw::Rect(left, line_end - truncated_pixel(height), left, line_end),
                  kLabelFormat | DT_LEFT);
    }
    Canvas->Pen()->SetStyle(fw::psSolid);
}

void Tqxp_VectorObject::Draw_Ruler(fw::TCanvas* Canvas, const fw::TRect& ARect)
{
    if (Canvas == nullptr || m_drawing == nullptr)
        return;
    CanvasStateSaver saved(Canvas);
    // Both bands share this font. fit_label only changes its size.
    Canvas->Font()->SetName(QStringLiteral("Tahoma"));
    Canvas->Font()->SetStyle({});
    Canvas->Font()->SetColor(fw::clBlack);
    Canvas->Font()->SetSize(kLabelPoints);
    Canvas->Pen()->SetColor(fw::clBlack);
    const TUnitsDisplayManager& manager = *UnitsDisplayManager();
    DXFDrawingRec* drawing = m_drawing;

    // Bottom band, along x.
    {
        // A 16-pixel strip directly under ARect. The Right + 1 also covers ARect's last column.
        const fw::TRect band =
            fw::Rect(ARect.Left, ARect.Bottom + 1, ARect.Right + 1, ARect.Bottom + 17);
        Canvas->Brush()->SetColor(kRulerBandColour);
        Canvas->FillRect(band);
        Canvas->Brush()->SetStyle(fw::bsClear);
        double x0 = 0;
        double y0 = 0;
        // Viewport column 0, not ARect.Left, gives the first drawing x. Viewport column
        // ARect.Right gives the last, so the difference is the x range that the band shows.
        ViewPortToDXFDrawing(drawing, &x0, &y0);
        double x1 = ARect.Right;
        double y1 = 0;
        ViewPortToDXFDrawing(drawing, &x1, &y1);
        const RulerBandLayout layout{RulerBand::Bottom, x0, x1 - x0, ARect.Left, ARect.Right};
        const std::vector<RulerTick> ticks = ComputeRulerTicks(
            layout, fFileUnits, manager,
            [drawing](double x) {
                double y = 0;
                DXFDrawingToViewPort(drawing, &x, &y);
                return x;
            },
            label_measure(Canvas, RulerBand::Bottom));
        for (const RulerTick& tick : ticks)
            draw_tick_pair(Canvas, tick.pixel, band.Top, tick.pixel,
                           band.Top + (tick.major ? 5 : 3), 1, 0);
        // Labels are centred vertically between band.Top + 4 and band.Bottom, below the tick
        // marks.
        draw_labels(Canvas, RulerBand::Bottom, ticks, band.Top + 4, band.Bottom);
    }

    // Left band, along y, in the margin left of the drawing area.
    {
        const int bottom = ARect.Bottom;
        Canvas->Brush()->SetColor(kRulerBandColour);
        Canvas->Brush()->SetStyle(fw::bsSolid);
        // Fills margin columns 0 to 40, down to 20 rows below ARect.Bottom, so the fill reaches
        // the strip of the bottom band.
        Canvas->FillRect(fw::Rect(0, 0, 41, bottom + 20));
        Canvas->Brush()->SetStyle(fw::bsClear);
        double xb = 0;
        double yb = bottom;
        // Viewport row bottom gives yb and row 0 gives yt. The range yt - yb is positive only when
        // drawing y grows upwards. Otherwise mapping_advances fails, and ComputeRulerTicks returns
        // no ticks.
        ViewPortToDXFDrawing(drawing, &xb, &yb);
        double xt = 0;
        double yt = 0;
        ViewPortToDXFDrawing(drawing, &xt, &yt);
        const RulerBandLayout layout{RulerBand::Left, yb, yt - yb, 0, bottom};
        const std::vector<RulerTick> ticks = ComputeRulerTicks(
            layout, fFileUnits, manager,
            [drawing](double y) {
                double x = 0;
                DXFDrawingToViewPort(drawing, &x, &y);
                return y;
            },
            label_measure(Canvas, RulerBand::Left));
        for (const RulerTick& tick : ticks)
            draw_tick_pair(Canvas, tick.major ? 36 : 38, tick.pixel, 41, tick.pixel, 0, 1);
        // Labels are right-aligned at column 34, the kLeftLabelRight that fit_label tests against,
        // in the margin left of the tick marks.
        draw_labels(Canvas, RulerBand::Left, ticks, 2, kLeftLabelRight);
    }
}

}

// The OS handler: raster ports over device contexts (window contexts and memory
// contexts holding a bitmap's section), drawing through GDI with cached pens and brushes.

#include "fonts_internal.h"
#include "gdi_handler_internal.h"

#include "platform/system_metrics.h"
#include "platform/user_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace osmark::graphics {
namespace {

HDC dc_of(const RastPort* rp)
{
    return rp->rp_OSHandle;
}

COLORREF rgb(Colour colour)
{
    return ColourToRGB(static_cast<int32_t>(colour));
}

bool solid_pattern(const RastPort* rp)
{
    return rp->rp_LinePtrn == 0xFFFFFFFFu;
}

// ---- What the context can reach ------------------------------------------------------

// A box of handler coordinates in 64 bits, right and bottom exclusive.
struct Reach {
    int64_t x0;
    int64_t y0;
    int64_t x1;
    int64_t y1;
};

// The context's clip box (its surface within its clip) grown by the margin on every
// side; false when nothing can be drawn through the context.
bool reach_of(HDC dc, int64_t margin, Reach& reach)
{
    RECT box{};
    // GetClipBox gives the box in logical coordinates, the units of the drawing calls; a clip box
    // (0,0)-(640,480) with margin 4 gives the reach (-4,-4)-(644,484).
    const int kind = GetClipBox(dc, &box);
    if (kind == RGN_ERROR || kind == NULLREGION || box.left >= box.right || box.top >= box.bottom)
        return false;
    reach = Reach{box.left - margin, box.top - margin, box.right + margin, box.bottom + margin};
    return true;
}

// Cuts the span from a to b (either way round) to the reach from low to high, keeping its
// direction; false when nothing of it is left.
bool clip_span(int32_t& a, int32_t& b, int64_t low, int64_t high)
{
    // The references bind to the caller's variables, so the span keeps its direction: a = 100, b =
    // -50 cut to 0..50 leaves a = 50, b = 0.
    int32_t& from = a <= b ? a : b;
    int32_t& to = a <= b ? b : a;
    // The high end is exclusive, so a span that only touches the reach's edge counts as outside.
    if (to <= low || from >= high)
        return false;
    from = static_cast<int32_t>(std::max<int64_t>(from, low));
    to = static_cast<int32_t>(std::min<int64_t>(to, high));
    return true;
}

// A box cut to what the context can reach (grown by the margin): its parts beyond are
// off the surface, and far edges would make widths that no 32-bit value holds. False
// when nothing of the box can show.
bool clip_box(HDC dc, int64_t margin, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1)
{
    Reach reach{};
    return reach_of(dc, margin, reach) && clip_span(x0, x1, reach.x0, reach.x1) &&
           clip_span(y0, y1, reach.y0, reach.y1);
}

// ---- Dashed lines -------------------------------------------------------------------

using Wide = __int128;

// The pattern bit at the position paints the point in the A pen, a clear bit in the B
// pen in opaque mode only.
void dash_point(RastPort* rp, uint32_t position, int32_t x, int32_t y)
{
    // Position 0..31 picks byte position/8, counting from the low byte, then a bit from the most
    // significant down; position 9 reads bit 6 of the second byte.
    const uint32_t byte = (rp->rp_LinePtrn >> (8 * (position / 8))) & 0xFFu;
    const bool set = ((byte >> (7 - position % 8)) & 1u) != 0;
    Colour colour = ColourNone;
    if (set)
        colour = rp->rp_APen;
    else if (rp->rp_DrMd == DrawModeOpaque)
        colour = rp->rp_BPen;
    // When the pattern bit is clear outside opaque mode, the point is left as it is.
    if (colour != ColourNone)
        SetPixelV(dc_of(rp), x, y, rgb(colour));
}

// The points of LineDDA from the start to the end (end excluded), one pattern position
// each. Point i lies at (major0 + i, minor0 + q(i)) along the line's major and minor
// axes, each with its sign, where q(i) = floor((2 i dk + bias) / (2 dm)) and ties go to
// the smaller coordinate. Only the points within the DC's clip box are visited: the
// others would paint nothing, so the pattern position just steps over them, and a long
// line costs what is visible of it.
void dashed_line(RastPort* rp, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    // The differences are taken in 64 bits because two 32-bit coordinates can lie more than 2^31
    // apart.
    const int64_t dx = int64_t{x1} - x0;
    const int64_t dy = int64_t{y1} - y0;
    const bool x_major = std::llabs(dx) >= std::llabs(dy);
    const int64_t dm = x_major ? std::llabs(dx) : std::llabs(dy);
    const int64_t dk = x_major ? std::llabs(dy) : std::llabs(dx);
    // A zero-length line paints nothing and leaves the pattern position unchanged.
    if (dm == 0)
        return;
    const int64_t major_sign = (x_major ? dx : dy) > 0 ? 1 : -1;
    const int64_t minor_sign = (x_major ? dy : dx) >= 0 ? 1 : -1;
    // The bias sets where q steps. For a line from (0,0) to (5,2), dm = 5, dk = 2 and bias = 4, so
    // q(i) = floor((4i + 4) / 10) is 0, 0, 1, 1, 2 for i = 0..4. That gives the points (0,0),
    // (1,0), (2,1), (3,1), (4,2).
    const int64_t bias = minor_sign > 0 ? dm - 1 : dm;
    const int64_t major0 = x_major ? x0 : y0;
    const int64_t minor0 = x_major ? y0 : x0;
    const uint32_t position0 = rp->rp_LinePtrnPos;
    // The range of i whose points lie in the box, empty when first > last.
    int64_t first = 0;
    int64_t last = -1;
    Reach box{};
    // With no clip box the range stays empty, so nothing is painted, but the pattern position
    // still advances below.
    if (reach_of(dc_of(rp), 0, box)) {
        const int64_t major_low = x_major ? box.x0 : box.y0;
        const int64_t major_high = (x_major ? box.x1 : box.y1) - 1;
        const int64_t minor_low = x_major ? box.y0 : box.x0;
        const int64_t minor_high = (x_major ? box.y1 : box.x1) - 1;
        // Along the major axis the point moves one step per i.
        first = major_sign > 0 ? major_low - major0 : major0 - major_high;
        last = major_sign > 0 ? major_high - major0 : major0 - major_low;
        // Across it q(i) rises from 0 to at most dk.
        const int64_t q_low =
            std::max<int64_t>(0, minor_sign > 0 ? minor_low - minor0 : minor0 - minor_high);
        const int64_t q_high =
            std::min<int64_t>(dk, minor_sign > 0 ? minor_high - minor0 : minor0 - minor_low);
        // No allowed q means the line passes wholly beside the box across its minor axis.
        if (q_low > q_high) {
            last = -1;
        } else if (dk > 0) {
            // q(i) >= q_low from i = ceil((2 dm q_low - bias) / 2 dk) on; q(i) <= q_high
            // up to i = floor((2 dm (q_high + 1) - bias - 1) / 2 dk).
            const Wide from = Wide{2} * dm * q_low - bias;
            const Wide to = Wide{2} * dm * (q_high + 1) - bias - 1;
            // A non-positive numerator means q(0) already meets q_low, so first is not raised; the
            // ceiling division is only used on positive numerators.
            if (from > 0)
                first = std::max(first, static_cast<int64_t>((from + 2 * dk - 1) / (2 * dk)));
            last = std::min(last, static_cast<int64_t>(to / (2 * dk)));
        } else if (q_low > 0) {
            last = -1; // q stays 0
        }
        // Both ends are held to the line's own points 0..dm-1, the end point itself being
        // excluded.
        first = std::max<int64_t>(first, 0);
        last = std::min(last, dm - 1);
    }
    if (first <= last) {
        const int64_t step = 2 * dm;
        // q and rest start as the quotient and remainder for point first, then follow the line
        // without further division. Each step adds 2 dk, and since 2 dk <= 2 dm, at most one carry
        // into q occurs per step.
        const Wide start = Wide{2} * first * dk + bias;
        int64_t q = static_cast<int64_t>(start / step);
        int64_t rest = static_cast<int64_t>(start % step);
        for (int64_t i = first; i <= last; ++i) {
            const int64_t major = major0 + major_sign * i;
            const int64_t minor = minor0 + minor_sign * q;
            // The pattern position of point i is position0 + i modulo 32 whether or not earlier
            // points were clipped, so the dashes keep their places however much of the line shows.
            dash_point(rp, static_cast<uint32_t>((position0 + static_cast<uint64_t>(i)) % 32),
                       static_cast<int32_t>(x_major ? major : minor),
                       static_cast<int32_t>(x_major ? minor : major));
            rest += 2 * dk;
            if (rest >= step) {
                rest -= step;
                ++q;
            }
        }
    }
    // The position advances by the full length dm, continuing on the next joined line: position 30
    // with dm 5 becomes 3.
    rp->rp_LinePtrnPos = static_cast<uint8_t>((position0 + static_cast<uint64_t>(dm)) % 32);
}

// ---- Operations -----------------------------------------------------------------------

void op_mode_changed(RastPort* rp)
{
    HDC dc = dc_of(rp);
    if (dc == nullptr)
        return;
    // Complement XORs the pen into the surface and leaves the background mode as it was. Opaque
    // and transparent set the background mode that text and styled pens use. Any other value is
    // passed straight to SetROP2 as a raster code.
    switch (rp->rp_DrMd) {
    case DrawModeComplement:
        SetROP2(dc, R2_XORPEN);
        break;
    case DrawModeOpaque:
        SetBkMode(dc, OPAQUE);
        SetROP2(dc, R2_COPYPEN);
        break;
    case DrawModeTransparent:
        SetBkMode(dc, TRANSPARENT);
        SetROP2(dc, R2_COPYPEN);
        break;
    default:
        SetROP2(dc, rp->rp_DrMd);
        break;
    }
}

void op_open(RastPort* rp, int32_t* accept)
{
    // Pen and brush come from the shared caches by key; each obtain holds a reference that
    // op_close or a later change gives back.
    GdiCaches& caches = gdi_caches();
    HDC dc = dc_of(rp);
    OSPortData& data = port_data(rp);
    data.pen_index =
        caches.pens.obtain(PenEntry::key(rp->rp_APen, rp->rp_PenWidth, rp->rp_APenStyle));
    // The object the pen displaces is kept so op_close can put it back.
    if (HGDIOBJ pen = caches.pens.object(data.pen_index); pen != nullptr)
        rp->rp_SavedPen = SelectObject(dc, pen);
    // The text colour is read from the cache entry, not from rp_APen directly.
    SetTextColor(dc, rgb(caches.pens.colour_of(data.pen_index)));
    // The first brush is keyed on ColourSystem(5) rather than rp_BPen; op_brush_changed keys later
    // brushes on rp_BPen.
    data.brush_index = caches.brushes.obtain(BrushEntry::key(ColourSystem(5), rp->rp_BPenStyle));
    if (HGDIOBJ brush = caches.brushes.object(data.brush_index); brush != nullptr)
        rp->rp_SavedBrush = SelectObject(dc, brush);
    SetBkColor(dc, rgb(caches.brushes.colour_of(data.brush_index)));
    op_mode_changed(rp);
    if (rp->rp_Font != nullptr)
        rp->rp_SavedFont = SelectObject(dc, rp->rp_Font->tf_Font);
    // With TA_UPDATECP, TextOut draws at and advances the context's current position, which
    // op_text copies back into the port.
    SetTextAlign(dc, TA_UPDATECP);
    SetStretchBltMode(dc, COLORONCOLOR);
    // op_arc's order of radial points assumes counterclockwise arcs.
    SetArcDirection(dc, AD_COUNTERCLOCKWISE);
    rp->rp_Resolution[0] = GetDeviceCaps(dc, LOGPIXELSX);
    rp->rp_Resolution[1] = GetDeviceCaps(dc, LOGPIXELSY);
    rp->rp_Resolution[2] = GetDeviceCaps(dc, ASPECTX);
    rp->rp_Resolution[3] = GetDeviceCaps(dc, ASPECTY);
    // __CreateOSBitMapRastPort sets this field after AllocRastPort returns; window ports keep it
    // null, so op_close leaves their context alive.
    rp->rp_SavedBitMap = nullptr;
    Move(rp, 0, 0);
    *accept = 1;
}

void op_close(RastPort* rp)
{
    HDC dc = dc_of(rp);
    if (dc == nullptr)
        return;
    OSPortData& data = port_data(rp);
    // The originals go back before the cache references are released, so no cached object stays
    // selected when its entry may be freed.
    if (rp->rp_SavedPen != nullptr)
        SelectObject(dc, rp->rp_SavedPen);
    gdi_caches().pens.release(data.pen_index);
    if (rp->rp_SavedBrush != nullptr)
        SelectObject(dc, rp->rp_SavedBrush);
    gdi_caches().brushes.release(data.brush_index);
    if (rp->rp_SavedFont != nullptr)
        SelectObject(dc, rp->rp_SavedFont);
    // Reselecting the original bitmap hands back the section, which must leave the context before
    // GDI can delete it; its pixels are copied into the port's BitMap first.
    if (rp->rp_SavedBitMap != nullptr) {
        HGDIOBJ section = SelectObject(dc, rp->rp_SavedBitMap);
        DeleteDC(dc);
        // With the handle cleared, the ops that test dc_of for null return early on this port.
        rp->rp_OSHandle = nullptr;
        CopyDIBToBitMap(static_cast<HBITMAP>(section), rp->rp_BitMap);
        DeleteObject(section);
        rp->rp_SavedBitMap = nullptr;
    }
}

void op_pen_changed(RastPort* rp)
{
    GdiCaches& caches = gdi_caches();
    OSPortData& data = port_data(rp);
    // The new entry is obtained before the old one is released. When both keys match, the entry
    // never falls to zero references, and the extra reference is simply given back.
    const int32_t index =
        caches.pens.obtain(PenEntry::key(rp->rp_APen, rp->rp_PenWidth, rp->rp_APenStyle));
    if (index == data.pen_index) {
        caches.pens.release(index);
        return;
    }
    // The displaced object is not kept here: rp_SavedPen keeps the original from op_open for
    // op_close.
    if (HGDIOBJ pen = caches.pens.object(index); pen != nullptr)
        SelectObject(dc_of(rp), pen);
    caches.pens.release(data.pen_index);
    SetTextColor(dc_of(rp), rgb(caches.pens.colour_of(index)));
    data.pen_index = index;
}

void op_brush_changed(RastPort* rp)
{
    GdiCaches& caches = gdi_caches();
    OSPortData& data = port_data(rp);
    // This follows the same order as op_pen_changed, keyed on rp_BPen and its style; the
    // background colour follows the new brush.
    const int32_t index = caches.brushes.obtain(BrushEntry::key(rp->rp_BPen, rp->rp_BPenStyle));
    if (index == data.brush_index) {
        caches.brushes.release(index);
        return;
    }
    if (HGDIOBJ brush = caches.brushes.object(index); brush != nullptr)
        SelectObject(dc_of(rp), brush);
    caches.brushes.release(data.brush_index);
    SetBkColor(dc_of(rp), rgb(caches.brushes.colour_of(index)));
    data.brush_index = index;
}

void op_font_changed(RastPort* rp)
{
    HDC dc = dc_of(rp);
    if (dc == nullptr || rp->rp_Font == nullptr)
        return;
    // Only the first font displaced is kept, since it is the context's own one for op_close to
    // restore.
    HGDIOBJ previous = SelectObject(dc, rp->rp_Font->tf_Font);
    if (rp->rp_SavedFont == nullptr)
        rp->rp_SavedFont = previous;
}

// Puts the port's clip on the device; false when the device could not take it (out of
// memory), which then keeps the clip it had: no region made halfway is installed, least
// of all none, which would clip nothing.
bool install_clip(const RastPort* rp, HDC dc)
{
    const Region* clip = rp->rp_ClipRegion;
    // With no clip, or rg_Top below zero, the device clip is removed and drawing is bounded by the
    // surface alone.
    if (clip == nullptr || clip->rg_Top < 0)
        return ExtSelectClipRgn(dc, nullptr, RGN_COPY) != ERROR;
    const RegionRectList* level = clip->rg_Levels[clip->rg_Top];
    // Region boxes are logical while clip regions are in device units, so each corner goes through
    // LPtoDP; CreateRectRgn leaves out the right and bottom edges, matching the exclusive box.
    auto device_region = [dc](const RectangleBox& box) {
        POINT corners[2] = {{box.x0, box.y0}, {box.x1, box.y1}};
        LPtoDP(dc, corners, 2);
        return CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    };
    if (level == nullptr || level->rrl_Count == 0) {
        // An emptied clip lets nothing through. Taking the port's area away from the
        // device's clip would miss it where the origin moves that area off the device
        // (the clip arrives moved by the origin, the area would not be) and leave the
        // old clip drawable: the device's clip is made empty instead.
        HRGN nothing = CreateRectRgn(0, 0, 0, 0);
        if (nothing == nullptr)
            return false;
        const bool installed = ExtSelectClipRgn(dc, nothing, RGN_COPY) != ERROR;
        DeleteObject(nothing);
        return installed;
    }
    HRGN joined = device_region(level->rrl_Rects[0]);
    bool whole = joined != nullptr;
    // The loop stops at the first failure; the partly joined region is then deleted without ever
    // being selected.
    for (int32_t i = 1; whole && i < level->rrl_Count; ++i) {
        HRGN part = device_region(level->rrl_Rects[i]);
        whole = part != nullptr && CombineRgn(joined, joined, part, RGN_OR) != ERROR;
        if (part != nullptr)
            DeleteObject(part);
    }
    const bool installed = whole && ExtSelectClipRgn(dc, joined, RGN_COPY) != ERROR;
    if (joined != nullptr)
        DeleteObject(joined);
    return installed;
}

void op_clip_changed(RastPort* rp)
{
    HDC dc = dc_of(rp);
    if (dc == nullptr)
        return;
    // A failed install is noted in clip_not_on_device while the device keeps its previous clip.
    port_node(rp).clip_not_on_device = !install_clip(rp, dc);
}

void op_flush(RastPort* rp)
{
    // GdiFlush completes batched drawing so the section's pixels are current before a bitmap port
    // copies them into its BitMap.
    GdiFlush();
    if (rp->rp_SavedBitMap != nullptr)
        CopyDIBToBitMap(static_cast<HBITMAP>(GetCurrentObject(dc_of(rp), OBJ_BITMAP)),
                        rp->rp_BitMap);
}

void op_move(RastPort* rp, int32_t x, int32_t y)
{
    MoveToEx(dc_of(rp), x, y, nullptr);
}

void op_draw(RastPort* rp, int32_t x, int32_t y)
{
    // A solid line goes through LineTo, which also moves the context's current position.
    if (solid_pattern(rp)) {
        LineTo(dc_of(rp), x, y);
        return;
    }
    // The dashed path starts at the port's pen position and paints points itself, so the current
    // position must then be moved to the end as LineTo would have done.
    dashed_line(rp, rp->rp_PenX, rp->rp_PenY, x, y);
    MoveToEx(dc_of(rp), x, y, nullptr);
}

struct StepWalk {
    RastPort* rp;
    StepDrawFunc func;
    void* data;
};

// LineDDA hands each point here; the StepWalk rides in the LPARAM and lives on op_step_draw's
// stack for the whole walk.
void step_point(int x, int y, LPARAM data)
{
    auto* walk = reinterpret_cast<StepWalk*>(data);
    if (walk->func != nullptr)
        walk->func(walk->rp, x, y, walk->data);
}

void op_step_draw(RastPort* rp, int32_t x, int32_t y, StepDrawFunc func, void* data)
{
    StepWalk walk{rp, func, data};
    // LineDDA visits the points from the start up to, but not including, the end.
    LineDDA(rp->rp_PenX, rp->rp_PenY, x, y, step_point, reinterpret_cast<LPARAM>(&walk));
    MoveToEx(dc_of(rp), x, y, nullptr);
}

void op_read_pixel(RastPort* rp, int32_t x, int32_t y, Colour* result)
{
    const COLORREF colour = GetPixel(dc_of(rp), x, y);
    // A point off the surface reads as no colour.
    *result = colour == CLR_INVALID ? ColourNone : colour;
}

void op_write_pixel(RastPort* rp, int32_t x, int32_t y, Colour colour)
{
    SetPixelV(dc_of(rp), x, y, rgb(colour));
}

// Draws with the stock null pen selected for the call.
template <typename Draw>
void without_pen(HDC dc, Draw&& draw)
{
    HGDIOBJ previous = SelectObject(dc, GetStockObject(NULL_PEN));
    draw();
    SelectObject(dc, previous);
}

// As without_pen, but with the stock null brush, so closed shapes draw as outlines only.
template <typename Draw>
void without_brush(HDC dc, Draw&& draw)
{
    HGDIOBJ previous = SelectObject(dc, GetStockObject(NULL_BRUSH));
    draw();
    SelectObject(dc, previous);
}

void op_polygon(RastPort* rp, int32_t fill, int32_t count, const int32_t* points)
{
    HDC dc = dc_of(rp);
    // Points arrive as x, y pairs; the assert ties POINT's size to two int32 values so the array
    // can be read as POINTs in place.
    static_assert(sizeof(POINT) == 2 * sizeof(int32_t));
    const auto* corners = reinterpret_cast<const POINT*>(points);
    // With a solid pattern, a filled polygon closes itself, while an unfilled one stays an open
    // polyline.
    if (solid_pattern(rp)) {
        if (fill != 0)
            Polygon(dc, corners, count);
        else
            Polyline(dc, corners, count);
        return;
    }
    // With a pattern, the fill is drawn without an outline, then each edge is dashed, the pattern
    // running on from edge to edge.
    if (fill != 0)
        without_pen(dc, [&] { Polygon(dc, corners, count); });
    for (int32_t k = 0; k + 1 < count; ++k)
        dashed_line(rp, points[2 * k], points[2 * k + 1], points[2 * k + 2], points[2 * k + 3]);
    const int32_t last = count - 1;
    // A filled polygon's closing edge is dashed unless the last point already repeats the first.
    if (fill != 0 && (points[2 * last] != points[0] || points[2 * last + 1] != points[1]))
        dashed_line(rp, points[2 * last], points[2 * last + 1], points[0], points[1]);
}

// Rectangle() over the part of the box that can show: edges beyond the reach by more
// than the pen's width move in and stay unseen.
void visible_rectangle(RastPort* rp, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    HDC dc = dc_of(rp);
    // The margin of pen width plus 2 keeps moved edges out of sight: on a 640-wide surface with a
    // 1-pixel pen, an edge at 100000 moves to 643.
    if (clip_box(dc, int64_t{rp->rp_PenWidth} + 2, x0, y0, x1, y1))
        Rectangle(dc, x0, y0, x1, y1);
}

void op_rectangle(RastPort* rp, int32_t fill, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    HDC dc = dc_of(rp);
    // Boxes are exclusive but outlines run through their last row and column: the box (0,0)-(10,5)
    // has outline corners (0,0), (0,4), (9,4), (9,0).
    const int32_t right = add_coordinates(x1, -1);
    const int32_t bottom = add_coordinates(y1, -1);
    const POINT outline[5] = {{x0, y0}, {x0, bottom}, {right, bottom}, {right, y0}, {x0, y0}};
    if (solid_pattern(rp)) {
        // An unfilled solid box is drawn as a polyline, so the selected brush plays no part.
        if (fill != 0)
            visible_rectangle(rp, x0, y0, x1, y1);
        else
            Polyline(dc, outline, 5);
        return;
    }
    if (fill != 0)
        without_pen(dc, [&] { visible_rectangle(rp, x0, y0, x1, y1); });
    // Each dashed edge leaves out its end, which is the next edge's start, so every corner is
    // painted once and the pattern runs on around the box.
    for (int k = 0; k < 4; ++k)
        dashed_line(rp, outline[k].x, outline[k].y, outline[k + 1].x, outline[k + 1].y);
}

void op_round_rectangle(RastPort* rp, int32_t fill, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        int32_t radius_x, int32_t radius_y)
{
    HDC dc = dc_of(rp);
    // A corner wider or higher than the box rounds it as one as wide or high would.
    const int32_t corner_width =
        clamp_coordinate(std::min(2 * std::llabs(radius_x), std::llabs(int64_t{x1} - x0)));
    const int32_t corner_height =
        clamp_coordinate(std::min(2 * std::llabs(radius_y), std::llabs(int64_t{y1} - y0)));
    // RoundRect takes the corner ellipse's size, twice the radius: radius 30 on a box 40 wide
    // gives min(60, 40) = 40. A filled shape uses the port's brush; otherwise the null brush
    // leaves the inside untouched.
    if (fill != 0)
        RoundRect(dc, x0, y0, x1, y1, corner_width, corner_height);
    else
        without_brush(dc, [&] { RoundRect(dc, x0, y0, x1, y1, corner_width, corner_height); });
}

void op_arc(RastPort* rp, int32_t fill, int32_t x, int32_t y, int32_t width, int32_t height,
            int32_t start, int32_t sweep)
{
    HDC dc = dc_of(rp);
    // A zero width or height draws nothing.
    if (width == 0 || height == 0)
        return;
    const int32_t right = add_coordinates(x, width);
    const int32_t bottom = add_coordinates(y, height);
    // Angles are in hundredths of a degree; a sweep of 0 or any multiple of 36000 draws the whole
    // ellipse.
    if (sweep % 36000 == 0) {
        if (fill != 0)
            Ellipse(dc, x, y, right, bottom);
        else
            without_brush(dc, [&] { Ellipse(dc, x, y, right, bottom); });
        return;
    }
    const int64_t odd_width = width % 2 == 0 ? int64_t{width} + 1 : width;
    const int64_t odd_height = height % 2 == 0 ? int64_t{height} + 1 : height;
    const int64_t cx = int64_t{x} + odd_width / 2;
    const int64_t cy = int64_t{y} + odd_height / 2;
    // Arc and Pie read only the direction of the radial points from the centre. Their distance is
    // 32766 less the larger absolute centre coordinate. A start of 9000 gives a = pi/2, putting
    // (xa, ya) straight above the centre, since y grows downward.
    const double radial = 32766.0 - static_cast<double>(std::max(std::llabs(cx), std::llabs(cy)));
    constexpr double kRadiansPerDegree = 0.0174532925199433;
    const double a = start / 100.0 * kRadiansPerDegree;
    const double b = a + sweep / 100.0 * kRadiansPerDegree;
    const int32_t xa =
        clamp_coordinate(cx + static_cast<int64_t>(std::trunc(radial * std::cos(a))));
    const int32_t ya =
        clamp_coordinate(cy - static_cast<int64_t>(std::trunc(radial * std::sin(a))));
    const int32_t xb =
        clamp_coordinate(cx + static_cast<int64_t>(std::trunc(radial * std::cos(b))));
    const int32_t yb =
        clamp_coordinate(cy - static_cast<int64_t>(std::trunc(radial * std::sin(b))));
    // A sweep of zero or more runs counterclockwise (set in op_open) from a to b. A negative sweep
    // swaps the ends, so the same arc is drawn counterclockwise from b to a.
    const bool forward = sweep / 100.0 > -0.000001;
    // Pie closes the arc to the centre and fills it; Arc draws the curve alone.
    auto draw = fill != 0 ? Pie : Arc;
    if (forward)
        draw(dc, x, y, right, bottom, xa, ya, xb, yb);
    else
        draw(dc, x, y, right, bottom, xb, yb, xa, ya);
}

void op_fill_rectangle(RastPort* rp, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Colour colour)
{
    GdiCaches& caches = gdi_caches();
    HDC dc = dc_of(rp);
    // Only the part on the surface is filled: patterns keep their grid, and the width of
    // a far box stays a 32-bit value.
    if (!clip_box(dc, 0, x0, y0, x1, y1))
        return;
    // A non-empty area pattern is tiled with the fill colour standing in as the B pen for the
    // call, restored afterwards.
    if (rp->rp_AreaPtrn != nullptr && EmptyBitMap(rp->rp_AreaPtrn) == 0) {
        const Colour b_pen = rp->rp_BPen;
        SetBPen(rp, colour);
        tile_pattern(rp, rp->rp_AreaPtrn, RectangleBox{x0, y0, x1, y1}, ColourNone, 0, 0, 0);
        SetBPen(rp, b_pen);
        return;
    }
    // Complement mode XORs the selected brush into the box with PATINVERT, the B pen set to the
    // fill colour for the call.
    if (rp->rp_DrMd == DrawModeComplement) {
        const Colour b_pen = rp->rp_BPen;
        SetBPen(rp, colour);
        PatBlt(dc, x0, y0, x1 - x0, y1 - y0, PATINVERT);
        SetBPen(rp, b_pen);
        return;
    }
    // A solid brush for the colour is taken from the cache for this fill only and released at
    // once.
    const int32_t index = caches.brushes.obtain(BrushEntry::key(colour, 0));
    const RECT rect{x0, y0, x1, y1};
    if (HGDIOBJ brush = caches.brushes.object(index); brush != nullptr)
        FillRect(dc, &rect, static_cast<HBRUSH>(brush));
    caches.brushes.release(index);
}

void op_flood(RastPort* rp, int32_t x, int32_t y, Colour colour, int32_t mode)
{
    // Mode 1 fills the area of that colour; any other mode fills up to a border of that colour.
    ExtFloodFill(dc_of(rp), x, y, rgb(colour), mode == 1 ? FLOODFILLSURFACE : FLOODFILLBORDER);
}

void op_scroll(RastPort* rp, int32_t dx, int32_t dy, const RectangleBox* scroll,
               const RectangleBox* clip)
{
    if (dx == 0 && dy == 0)
        return;
    RECT scroll_rect{};
    RECT clip_rect{};
    if (scroll != nullptr)
        scroll_rect = RECT{scroll->x0, scroll->y0, scroll->x1, scroll->y1};
    if (clip != nullptr)
        clip_rect = RECT{clip->x0, clip->y0, clip->x1, clip->y1};
    // A null box means the whole context for scrolling and no clip; the uncovered area is not
    // reported back.
    ScrollDC(dc_of(rp), dx, dy, scroll != nullptr ? &scroll_rect : nullptr,
             clip != nullptr ? &clip_rect : nullptr, nullptr, nullptr);
}

void op_text(RastPort* rp, const char* text, int32_t length)
{
    if (text == nullptr || length == 0)
        return;
    // A negative length means the text is NUL-terminated and measured with strlen.
    if (length < 0)
        length = static_cast<int32_t>(std::strlen(text));
    HDC dc = dc_of(rp);
    // With TA_UPDATECP, TextOut ignores the given position, draws at the current one and advances
    // it; the new position is copied into the port's pen.
    TextOutA(dc, rp->rp_PenX, rp->rp_PenY, text, length);
    POINT position{};
    if (GetCurrentPositionEx(dc, &position) != FALSE) {
        rp->rp_PenX = position.x;
        rp->rp_PenY = position.y;
    }
}

void op_text_extent(RastPort* rp, const char* text, int32_t length, int32_t* size)
{
    SIZE extent{};
    // On failure, size is left as it was.
    if (GetTextExtentPoint32A(dc_of(rp), text, length, &extent) != FALSE) {
        size[0] = extent.cx;
        size[1] = extent.cy;
    }
}

void op_text_fit(RastPort* rp, const char* text, int32_t length, int32_t width, int32_t* count)
{
    if (length == 0) {
        *count = 0;
        return;
    }
    INT fit = 0;
    SIZE extent{};
    // fit counts the characters that fit within width; on failure, count is left as it was.
    if (GetTextExtentExPointA(dc_of(rp), text, length, width, &fit, nullptr, &extent) != FALSE)
        *count = fit;
}

void op_port_blit(RastPort* rp, const RectangleBox* dest, RastPort* source, const RectangleBox* src,
                  uint32_t code)
{
    // Boxes are exclusive, so their sizes are plain differences; StretchBlt scales when they
    // differ and applies the raster code.
    StretchBlt(dc_of(rp), dest->x0, dest->y0, dest->x1 - dest->x0, dest->y1 - dest->y0,
               dc_of(source), src->x0, src->y0, src->x1 - src->x0, src->y1 - src->y0, code);
}

void op_read_area(RastPort* rp, const RectangleBox* box, BitMap** result)
{
    *result = nullptr;
    const int32_t width = box->x1 - box->x0;
    const int32_t height = box->y1 - box->y0;
    // The new bitmap is returned even when the section or memory context cannot be made, in which
    // case nothing is copied into it.
    BitMap* bitmap = AllocBitMap(width, height, nullptr);
    if (bitmap == nullptr)
        return;
    HBITMAP section = CreateDIBFromBitMap(bitmap);
    HDC memory = section != nullptr ? CreateCompatibleDC(dc_of(rp)) : nullptr;
    if (memory != nullptr) {
        HGDIOBJ previous = SelectObject(memory, section);
        BitBlt(memory, 0, 0, width, height, dc_of(rp), box->x0, box->y0, SRCCOPY);
        // The blit must finish before the section's pixels are read, and the section leaves the
        // context before being copied and deleted.
        GdiFlush();
        SelectObject(memory, previous);
        CopyDIBToBitMap(section, bitmap);
        DeleteDC(memory);
    }
    if (section != nullptr)
        DeleteObject(section);
    *result = bitmap;
}

void op_write_bitmap(RastPort* rp, const RectangleBox* dest, BitMap* bitmap,
                     const RectangleBox* src, uint32_t code)
{
    if (bitmap == nullptr || bitmap->bm_Pixels == nullptr)
        return;
    DibHeader info = dib_header_of(bitmap);
    // Masks take their two palette entries from the pens, entry 0 from the A pen and entry 1 from
    // the B pen; RGBQUAD stores blue, green, red.
    if (is_mask(bitmap)) {
        const COLORREF a_pen = rgb(rp->rp_APen);
        const COLORREF b_pen = rgb(rp->rp_BPen);
        info.colours[0] = RGBQUAD{GetBValue(a_pen), GetGValue(a_pen), GetRValue(a_pen), 0};
        info.colours[1] = RGBQUAD{GetBValue(b_pen), GetGValue(b_pen), GetRValue(b_pen), 0};
    }
    StretchDIBits(dc_of(rp), dest->x0, dest->y0, dest->x1 - dest->x0, dest->y1 - dest->y0, src->x0,
                  src->y0, src->x1 - src->x0, src->y1 - src->y0, bitmap->bm_Pixels,
                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, code);
}

// A memory context holding a section of the bitmap.
struct SectionContext {
    HDC dc = nullptr;
    HBITMAP section = nullptr;
    HGDIOBJ previous = nullptr;

    // ready() is false when the section or the context could not be made; the destructor frees
    // whichever exists, deselecting the section before deleting it.
    SectionContext(HDC compatible, const BitMap* bitmap)
    {
        section = CreateDIBFromBitMap(bitmap);
        if (section == nullptr)
            return;
        dc = CreateCompatibleDC(compatible);
        if (dc != nullptr)
            previous = SelectObject(dc, section);
    }
    SectionContext(const SectionContext&) = delete;
    SectionContext& operator=(const SectionContext&) = delete;
    ~SectionContext()
    {
        if (dc != nullptr) {
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (section != nullptr)
            DeleteObject(section);
    }
    bool ready() const { return dc != nullptr; }
};

void op_transparent_blit(RastPort* rp, const RectangleBox* dest, BitMap* bitmap,
                         const RectangleBox* src, BitMap* mask, uint32_t colour)
{
    HDC dc = dc_of(rp);
    SectionContext picture(dc, bitmap);
    if (!picture.ready())
        return;
    const int x = dest->x0;
    const int y = dest->y0;
    const int w = dest->x1 - dest->x0;
    const int h = dest->y1 - dest->y0;
    const int sx = src->x0;
    const int sy = src->y0;
    const int sw = src->x1 - src->x0;
    const int sh = src->y1 - src->y0;
    // White background and black text are set because monochrome sources are mapped through these
    // colours when blitted to colour; all three settings are restored at the end.
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF background = SetBkColor(dc, 0xFFFFFF);
    const COLORREF text = SetTextColor(dc, 0);
    if (mask != nullptr) {
        SectionContext mask_context(dc, mask);
        if (mask_context.ready()) {
            // The AND clears the destination where the mask is black, then the XOR lays the
            // picture in. Where the mask is white, the destination changes only by the picture's
            // pixels there.
            StretchBlt(dc, x, y, w, h, mask_context.dc, sx, sy, sw, sh, SRCAND);
            StretchBlt(dc, x, y, w, h, picture.dc, sx, sy, sw, sh, SRCINVERT);
        }
    } else if (sw > 0 && sh > 0) {
        HBITMAP mono = CreateBitmap(sw, sh, 1, 1, nullptr);
        HDC mono_dc = mono != nullptr ? CreateCompatibleDC(dc) : nullptr;
        if (mono_dc != nullptr) {
            HGDIOBJ previous = SelectObject(mono_dc, mono);
            // Copying colour to monochrome turns pixels equal to the picture's background colour
            // white and all others black, so mono marks the transparent pixels.
            SetBkColor(picture.dc, colour);
            BitBlt(mono_dc, 0, 0, sw, sh, picture.dc, sx, sy, SRCCOPY);
            if (!is_mask(bitmap)) {
                // XOR, AND, XOR: where mono is white the two XORs cancel and the destination
                // stays. Where it is black, the AND clears it and the second XOR leaves the
                // picture.
                StretchBlt(dc, x, y, w, h, picture.dc, sx, sy, sw, sh, SRCINVERT);
                StretchBlt(dc, x, y, w, h, mono_dc, 0, 0, sw, sh, SRCAND);
                StretchBlt(dc, x, y, w, h, picture.dc, sx, sy, sw, sh, SRCINVERT);
            } else {
                // For a mask bitmap the same sequence gains a pass with the text colour set to the
                // inverted A pen before the final XOR.
                StretchBlt(dc, x, y, w, h, picture.dc, sx, sy, sw, sh, SRCINVERT);
                StretchBlt(dc, x, y, w, h, mono_dc, 0, 0, sw, sh, SRCAND);
                SetTextColor(dc, rgb(rp->rp_APen) ^ 0xFFFFFFu);
                StretchBlt(dc, x, y, w, h, mono_dc, 0, 0, sw, sh, 0xBB0226u);
                SetTextColor(dc, 0);
                StretchBlt(dc, x, y, w, h, picture.dc, sx, sy, sw, sh, SRCINVERT);
            }
            SelectObject(mono_dc, previous);
            DeleteDC(mono_dc);
        }
        if (mono != nullptr)
            DeleteObject(mono);
    }
    SetBkMode(dc, mode);
    SetBkColor(dc, background);
    SetTextColor(dc, text);
}

// Puts every port's cached object of one kind back to the one its entry makes now.
void reselect_saved(RastPort* rp, uintptr_t brushes)
{
    if (rp->rp_OSHandle == nullptr)
        return;
    void* saved = brushes != 0 ? rp->rp_SavedBrush : rp->rp_SavedPen;
    if (saved != nullptr)
        SelectObject(rp->rp_OSHandle, saved);
}

void select_cached(RastPort* rp, uintptr_t brushes)
{
    if (rp->rp_OSHandle == nullptr)
        return;
    const OSPortData& data = port_data(rp);
    HGDIOBJ object = brushes != 0 ? gdi_caches().brushes.object(data.brush_index)
                                  : gdi_caches().pens.object(data.pen_index);
    if (object == nullptr)
        return;
    HGDIOBJ displaced = SelectObject(rp->rp_OSHandle, object);
    if (brushes != 0)
        rp->rp_SavedBrush = displaced;
    else
        rp->rp_SavedPen = displaced;
}

uintptr_t os_handler_hook(Hook* /*hook*/, void* /*object*/, void* message)
{
    GdiCaches& caches = gdi_caches();
    switch (reinterpret_cast<uintptr_t>(message)) {
    case RPHM_FirstPort:
        // The caches are set up on the first port; RPHM_Unload frees every cached object.
        init_pen_cache();
        init_brush_cache();
        break;
    case RPHM_Unload:
        caches.pens.free_all();
        caches.brushes.free_all();
        break;
    case RPHM_RebuildPens:
        // A rebuild takes three walks. First every port gets back its original object, so no
        // cached one stays selected. Then the cached objects are deleted. Last, each port selects
        // its entry's new object and keeps what that displaced as its original again.
        WalkRastPorts(&g_os_handler, reselect_saved, 0);
        caches.pens.delete_objects();
        WalkRastPorts(&g_os_handler, select_cached, 0);
        break;
    case RPHM_RebuildBrushes:
        WalkRastPorts(&g_os_handler, reselect_saved, 1);
        caches.brushes.delete_objects();
        WalkRastPorts(&g_os_handler, select_cached, 1);
        break;
    default:
        break;
    }
    return 0;
}

struct FontWalk {
    uintptr_t argument;
    FontEnumFunc callback;
    void* user_data;
    int32_t answer;
};

int enumerated_font(const LOGFONTA* font, const TEXTMETRICA* /*metrics*/, DWORD type, LPARAM data)
{
    // Returning 0 stops EnumFontFamiliesEx, so the callback's first non-zero answer ends the walk
    // and becomes the result.
    auto& walk = *reinterpret_cast<FontWalk*>(data);
    TextAttr attr{};
    log_font_to_text_attr(*font, attr);
    // The library's kind bits: 1 device, 2 raster, 4 TrueType.
    const uint32_t kind = ((type & TRUETYPE_FONTTYPE) != 0 ? FONTKIND_TRUETYPE : 0u) |
                          ((type & RASTER_FONTTYPE) != 0 ? FONTKIND_RASTER : 0u) |
                          ((type & DEVICE_FONTTYPE) != 0 ? FONTKIND_DEVICE : 0u);
    walk.answer = walk.callback(&attr, kind, walk.argument, walk.user_data);
    return walk.answer == 0 ? 1 : 0;
}

void op_enum_fonts(RastPort* rp, TextAttr* attr, uintptr_t argument, FontEnumFunc callback,
                   void* user_data, int32_t* result)
{
    LOGFONTA record{};
    // The record starts zeroed, so a face name cut at LF_FACESIZE - 1 characters still ends in
    // NUL.
    record.lfCharSet = TAF_CHARSET_OF(attr->ta_Flags);
    if (attr->ta_Name != nullptr)
        std::strncpy(record.lfFaceName, attr->ta_Name, LF_FACESIZE - 1);
    FontWalk walk{argument, callback, user_data, 0};
    EnumFontFamiliesExA(dc_of(rp), &record, enumerated_font, reinterpret_cast<LPARAM>(&walk), 0);
    *result = walk.answer;
}

Hook g_os_handler_hook = {{nullptr, nullptr}, os_handler_hook, nullptr, 0};

// The table is positional: entries follow the order of RastPortOps' members, with the third left
// null.
const RastPortOps g_os_ops = {
    sizeof(RastPortOps),
    op_open,
    op_close,
    nullptr,
    op_pen_changed,
    op_brush_changed,
    op_mode_changed,
    op_font_changed,
    op_clip_changed,
    op_flush,
    op_move,
    op_draw,
    op_step_draw,
    op_read_pixel,
    op_write_pixel,
    op_polygon,
    op_rectangle,
    op_round_rectangle,
    op_arc,
    op_fill_rectangle,
    op_flood,
    op_scroll,
    op_text,
    op_text_extent,
    op_text_fit,
    op_port_blit,
    op_read_area,
    op_write_bitmap,
    op_transparent_blit,
    op_enum_fonts,
};

}

RastPortHandler g_os_handler = {"OS RastPort Handler", 0, &g_os_handler_hook, &g_os_ops};

bool reachable_box(const RastPort* rp, RectangleBox& box)
{
    // Only this handler's ports with a live context answer; a closed bitmap port has none.
    if (rp->rp_Handler != &g_os_handler || rp->rp_OSHandle == nullptr)
        return false;
    Reach reach{};
    // A context that can reach nothing yields an empty box and true, which callers can tell apart
    // from a foreign port.
    if (!reach_of(rp->rp_OSHandle, 0, reach)) {
        box = RectangleBox{0, 0, 0, 0};
        return true;
    }
    // Subtracting the port's origin turns handler coordinates into port ones: a reach starting at
    // 100 with origin 40 starts at 60.
    box = RectangleBox{
        clamp_coordinate(reach.x0 - rp->rp_OriginX), clamp_coordinate(reach.y0 - rp->rp_OriginY),
        clamp_coordinate(reach.x1 - rp->rp_OriginX), clamp_coordinate(reach.y1 - rp->rp_OriginY)};
    return true;
}

}

using namespace osmark::graphics;

extern "C" {

OSMARK_API RastPort* __CreateOSWindowRastPort(HDC dc) noexcept
{
    // The port is allocated with room for OSPortData, which holds the cache indices the ops use.
    return AllocRastPort(&g_os_handler, dc, sizeof(OSPortData));
}

OSMARK_API RastPort* __CreateOSBitMapRastPort(HDC memory_dc, BitMap* bitmap) noexcept
{
    if (memory_dc == nullptr || bitmap == nullptr)
        return nullptr;
    // The section is made before the port, so a failure there leaves nothing to free; if the port
    // cannot be made, the section is deleted.
    HBITMAP section = CreateDIBFromBitMap(bitmap);
    if (section == nullptr)
        return nullptr;
    RastPort* rp = AllocRastPort(&g_os_handler, memory_dc, sizeof(OSPortData));
    if (rp == nullptr) {
        DeleteObject(section);
        return nullptr;
    }
    rp->rp_Width = bitmap->bm_Width;
    rp->rp_Height = bitmap->bm_Height;
    rp->rp_BitMap = bitmap;
    // Selecting the section makes the memory context draw into it. The bitmap it displaced goes to
    // rp_SavedBitMap, which op_close and op_flush use to copy pixels back into the BitMap.
    rp->rp_SavedBitMap = SelectObject(memory_dc, section);
    return rp;
}
}

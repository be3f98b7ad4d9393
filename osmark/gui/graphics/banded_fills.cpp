// Banded fills: dithered bands through five fixed patterns, or smooth gradients, drawn
// only through the port's public calls.

#include "osmark/banded_fills.h"

#include "graphics_internal.h"
#include "osmark/exit_list.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"

#include <algorithm>
#include <cmath>

namespace {

using osmark::graphics::add_coordinates;
using osmark::graphics::clamp_coordinate;

// Each pattern is this many pixels square, and a row of 32 one-bit pixels takes four bytes.
constexpr int kPatternSide = 32;

// Rows of the five patterns (most significant bit leftmost), repeating from the top:
// none, 3/8, 1/2, 5/8 and all of the bits set.
constexpr uint32_t kPatternRows[5][4] = {
    {0x00000000u, 0x00000000u, 0x00000000u, 0x00000000u},
    {0xAAAAAAAAu, 0x44444444u, 0xAAAAAAAAu, 0x11111111u},
    {0xAAAAAAAAu, 0x55555555u, 0xAAAAAAAAu, 0x55555555u},
    {0xAAAAAAAAu, 0x77777777u, 0xAAAAAAAAu, 0xDDDDDDDDu},
    {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
};

// The dither patterns: static records without the allocators' tag, so FreeBitMap leaves
// them alone, over bits of their own. Filled at start-up, before any other thread, and
// only read after.
struct DitherPatterns {
    uint8_t bits[5][kPatternSide * 4];
    BitMap masks[5];
};

// Zero-initialised at compile time, so masks[4].bm_Pixels stays null until
// InitialiseDitherPatterns fills it; DitherRastPort tests that to fill the patterns on first use.
DitherPatterns& dither_patterns()
{
    constinit static DitherPatterns patterns{};
    return patterns;
}

void keep_patterns()
{
}

// The port state DitherRastPort overwrites while drawing: taken before the bands are drawn and put
// back after, B pen data first, then A pen, then area pattern.
struct SavedPens {
    BPenData b_pen;
    Colour a_pen;
    BitMap* pattern;
};

// Beyond any 32-bit coordinate: no limit.
constexpr int64_t kUnbounded = int64_t{1} << 40;

// Extent along the bands and across them, and the lines and the points across them that
// the port can show (right ends exclusive; unbounded when the port cannot tell).
struct Layout {
    bool along_y;
    // start and end may come in either order; start above end makes the bands run downwards.
    int32_t start;
    int32_t end;
    int32_t cross_min;
    int32_t cross_max;
    int64_t shown_low = -kUnbounded;
    int64_t shown_high = kUnbounded;
    int64_t cross_low = -kUnbounded;
    int64_t cross_high = kUnbounded;
};

// Orders the two positions so the rectangle is normal whichever way the bands run, spanning the
// whole cross extent; along y, from 20 to 10 gives {cross_min, 10, cross_max, 20}.
RectangleBox band_box(const Layout& layout, int32_t from, int32_t to)
{
    const int32_t low = std::min(from, to);
    const int32_t high = std::max(from, to);
    return layout.along_y ? RectangleBox{layout.cross_min, low, layout.cross_max, high}
                          : RectangleBox{low, layout.cross_min, high, layout.cross_max};
}

// Every fourth pixel of one line inside a band, from `first` across; those the port
// cannot show are skipped.
void seam(RastPort* rp, const Layout& layout, int32_t line, int32_t first, Colour colour)
{
    if (line < layout.shown_low || line >= layout.shown_high)
        return;
    // A start below cross_low skips ahead by whole steps of four so the dots keep their phase:
    // first 0 with cross_low 10 moves by (10 + 3) / 4 * 4 = 12, to cross 12.
    int64_t cross = first;
    if (cross < layout.cross_low)
        cross += (layout.cross_low - cross + 3) / 4 * 4;
    const int64_t end = std::min<int64_t>(layout.cross_max, layout.cross_high);
    for (; cross < end; cross += 4) {
        const auto c = static_cast<int32_t>(cross);
        if (layout.along_y)
            SetRPPixel(rp, c, line, colour);
        else
            SetRPPixel(rp, line, c, colour);
    }
}

// Makes the chosen pattern the port's area pattern, then fills the band's box through it with the
// pens the caller already set.
void fill_band(RastPort* rp, const Layout& layout, int32_t from, int32_t to, int pattern)
{
    SetAfPt(rp, &dither_patterns().masks[pattern]);
    const RectangleBox box = band_box(layout, from, to);
    RectangleFill(rp, &box);
}

// Lays count - 1 transitions of four bands each (patterns 0 to 3, A pen colours[k], B pen
// colours[k + 1]) and one last band with pattern 4, so the extent splits into 4 * count - 3 bands:
// three colours over 90 lines give bands of 10.
void dithered_bands(RastPort* rp, const Layout& layout, const Colour* colours, int32_t count)
{
    const double extent = static_cast<double>(layout.end) - layout.start;
    double step = 0;
    // step is zero only when the extent is zero; count then falls to 1 and the whole box takes
    // colours[0].
    while (count > 1) {
        step = extent / (4.0 * count - 3.0);
        if (step != 0)
            break;
        --count;
    }
    if (count <= 1 || (!layout.along_y && step <= 0)) {
        if (count <= 1) {
            const RectangleBox box = band_box(layout, layout.start, layout.end);
            RectFill(rp, &box, colours[0]);
        }
        return;
    }
    const bool upwards = step > 0;
    // The start and far lines inside a band from `from` to `to`.
    auto start_line = [&](int32_t from) { return upwards ? from : add_coordinates(from, -1); };
    auto far_line = [&](int32_t to) { return upwards ? add_coordinates(to, -1) : to; };
    int32_t from = layout.start;
    int32_t to = add_coordinates(layout.start, static_cast<int64_t>(std::trunc(step)));
    // Later boundaries come from a running double, so fractions are not lost at every step: step
    // 2.5 from 0 gives boundaries 2, 4, 7 and 9, only the first being truncated before end starts.
    double end = to;
    for (int32_t k = 0; k + 1 < count; ++k) {
        SetAPen(rp, ColourToRGB(static_cast<int32_t>(colours[k])));
        SetBPen(rp, ColourToRGB(static_cast<int32_t>(colours[k + 1])));
        for (int pattern = 0; pattern < 4; ++pattern) {
            fill_band(rp, layout, from, to, pattern);
            // Only after the first band of each transition: dots of the previous colour on its
            // start line and, offset by one pixel, dots of the next colour on its far line.
            if (pattern == 0) {
                if (k > 0)
                    seam(rp, layout, start_line(from), layout.cross_min, colours[k - 1]);
                seam(rp, layout, far_line(to), layout.cross_min + 1, colours[k + 1]);
            }
            from = to;
            to = clamp_coordinate(static_cast<int64_t>(std::trunc(end + step)));
            end += step;
        }
    }
    // The last band runs to layout.end, taking whatever the truncated steps left over, with the
    // pens of the final transition still set.
    fill_band(rp, layout, from, layout.end, 4);
    seam(rp, layout, start_line(from), layout.cross_min, colours[count - 2]);
}

uint32_t blend(uint32_t c0, uint32_t c1, double step, int64_t line)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double from = (c0 >> shift) & 0xFFu;
        const double to = (c1 >> shift) & 0xFFu;
        const double value = std::trunc(from + (to - from) / step * static_cast<double>(line));
        result |= (static_cast<uint32_t>(static_cast<int64_t>(value)) & 0xFFu) << shift;
    }
    return result;
}

void smooth_gradient(RastPort* rp, const Layout& layout, const Colour* colours, int32_t count)
{
    const bool forwards = layout.start < layout.end;
    const int64_t first = forwards ? layout.start : int64_t{layout.start} - 1;
    const int64_t last = forwards ? int64_t{layout.end} - 1 : layout.end;
    const int64_t direction = forwards ? 1 : -1;
    const double distance = forwards ? static_cast<double>(last - first)
                                     : static_cast<double>(layout.start) - layout.end;
    double step = 0;
    // A zero distance (start and end equal, or adjacent going forwards) drops count to 1, and the
    // box is filled with colours[0].
    while (count > 1) {
        step = distance / (count - 1);
        if (step > 0)
            break;
        --count;
    }
    if (count <= 1) {
        const RectangleBox box = band_box(layout, layout.start, layout.end);
        RectFill(rp, &box, colours[0]);
        return;
    }
    auto line_at = [&](int64_t position, Colour colour) {
        SetAPen(rp, colour);
        const auto p = static_cast<int32_t>(position);
        if (layout.along_y) {
            Move(rp, layout.cross_min, p);
            Draw(rp, layout.cross_max, p);
        } else {
            Move(rp, p, layout.cross_min);
            Draw(rp, p, layout.cross_max);
        }
    };
    // Draws the lines j = 0 .. n - 1 from the position on that the port can show; the
    // others are only counted, so a far box costs what is seen of it.
    auto lines = [&](int64_t from, int64_t n, auto&& colour_of) {
        const int64_t low = forwards ? layout.shown_low - from : from - (layout.shown_high - 1);
        const int64_t high = forwards ? layout.shown_high - from : from - layout.shown_low + 1;
        for (int64_t j = std::max<int64_t>(0, low); j < std::min(n, high); ++j)
            line_at(from + direction * j, colour_of(j));
    };
    const auto per_segment = static_cast<int64_t>(std::floor(step));
    // Lines that no segment reaches take the first colour when no line was drawn.
    Colour last_drawn = ColourToRGB(static_cast<int32_t>(colours[0]));
    int64_t position = first;
    for (int32_t k = 0; k + 1 < count; ++k) {
        const uint32_t c0 = ColourToRGB(static_cast<int32_t>(colours[k]));
        const uint32_t c1 = ColourToRGB(static_cast<int32_t>(colours[k + 1]));
        lines(position, per_segment, [&](int64_t j) { return blend(c0, c1, step, j); });
        if (per_segment > 0)
            last_drawn = blend(c0, c1, step, per_segment - 1);
        position += direction * per_segment;
    }
    // The tail counts from position through last inclusive; when per_segment is 0 it covers every
    // line, all in colours[0].
    lines(position, forwards ? last - position + 1 : position - last + 1,
          [&](int64_t) { return last_drawn; });
}

}

extern "C" {

OSMARK_API void InitialiseDitherPatterns(void) noexcept
{
    DitherPatterns& patterns = dither_patterns();
    for (int p = 0; p < 5; ++p) {
        for (int row = 0; row < kPatternSide; ++row) {
            const uint32_t bits = kPatternRows[p][row % 4];
            for (int byte = 0; byte < 4; ++byte)
                patterns.bits[p][row * 4 + byte] = static_cast<uint8_t>(bits >> (24 - 8 * byte));
        }
        patterns.masks[p] =
            BitMap{BMF_MASK, kPatternSide, kPatternSide, patterns.bits[p], {0, 0, 0, 0}};
    }
    AddExitProc(&LibraryExitList, keep_patterns);
}

OSMARK_API void DitherRastPort(RastPort* rp, const RectangleBox* box, const Colour* colours,
                               int32_t count, uint32_t flags) noexcept
{
    if (rp == nullptr || box == nullptr || colours == nullptr || count < 1 ||
        !osmark::graphics::draws(rp))
        return;
    // One colour, or neither direction flag, is a plain fill; when both flags are set, y wins
    // below.
    if (count == 1 || (flags & (DITHER_ALONG_X | DITHER_ALONG_Y)) == 0) {
        RectFill(rp, box, colours[0]);
        return;
    }
    if (dither_patterns().masks[4].bm_Pixels == nullptr)
        InitialiseDitherPatterns();
    SavedPens saved{};
    GetBPenData(rp, &saved.b_pen);
    saved.a_pen = GetAPen(rp);
    saved.pattern = GetAfPt(rp);
    Layout layout{};
    layout.along_y = (flags & DITHER_ALONG_Y) != 0;
    layout.start = layout.along_y ? box->y0 : box->x0;
    layout.end = layout.along_y ? box->y1 : box->x1;
    layout.cross_min = layout.along_y ? std::min(box->x0, box->x1) : std::min(box->y0, box->y1);
    layout.cross_max = layout.along_y ? std::max(box->x0, box->x1) : std::max(box->y0, box->y1);
    // When the port can report its reachable area, drawing is limited to that box; otherwise the
    // unbounded defaults stay.
    if (RectangleBox shown{}; osmark::graphics::reachable_box(rp, shown)) {
        layout.shown_low = layout.along_y ? shown.y0 : shown.x0;
        layout.shown_high = layout.along_y ? shown.y1 : shown.x1;
        layout.cross_low = layout.along_y ? shown.x0 : shown.y0;
        layout.cross_high = layout.along_y ? shown.x1 : shown.y1;
    }
    if ((flags & DITHER_SMOOTH) != 0)
        smooth_gradient(rp, layout, colours, count);
    else
        dithered_bands(rp, layout, colours, count);
    SetBPenData(rp, &saved.b_pen);
    SetAPen(rp, saved.a_pen);
    SetAfPt(rp, saved.pattern);
}
}

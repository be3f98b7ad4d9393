// Text primitives: TEXT items and block labels, each through a temporary font.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "dxf/dxf_text_encoding.h"
#include "platform/gdi.h"
#include "primitives.h"
#include "primitives_internal.h"

using namespace halvern::primitives;

namespace {

// Text taller than this many pixels is not drawn: it could never be read on a
// screen, and glyphs that size would cost the rasteriser dearly.
constexpr int32_t kMaxTextPixels = 10000;
// Block labels below this height are not drawn.
constexpr int32_t kMinLabelPixels = 2;
// The platform limits text coordinates to this magnitude; a text that far out is off
// every surface anyway.
constexpr int32_t kTextCoordinateLimit = 1 << 27;

constexpr UINT kAlignBaselineLeft = TA_BASELINE | TA_LEFT;

// The face of TEXT items, and the em size at which its cap height is measured: large
// enough that the whole pixels of the glyph's box are within a tenth of a percent.
constexpr const char* kTextFace = "Arial";
constexpr LONG kMeasureEm = 1000;
// A pick box of at most this many pixels tests a text's glyphs pixel by pixel as they
// are drawn; a larger one tests their outlines.
constexpr int64_t kMaxPickMaskPixels = 1 << 16;

int32_t clamp_text_coordinate(int64_t value) noexcept
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, -kTextCoordinateLimit, kTextCoordinateLimit));
}

// Tenths of a degree of an angle in radians, kept within the 32-bit range.
int64_t tenths_of_degree(double radians) noexcept
{
    return round_to_pixel(radians * kDegreesPerRadian * 10.0);
}

LONG to_long(int64_t value) noexcept
{
    return static_cast<LONG>(std::clamp<int64_t>(value, std::numeric_limits<LONG>::min(),
                                                 std::numeric_limits<LONG>::max()));
}

int text_length(const char* text) noexcept
{
    return static_cast<int>(
        std::min<size_t>(std::strlen(text), static_cast<size_t>(std::numeric_limits<int>::max())));
}

void set_face(LOGFONTA& font, const char* face) noexcept
{
    if (face == nullptr)
        return;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    font.lfFaceName[LF_FACESIZE - 1] = '\0';
}

LOGFONTA make_font(LONG height, LONG escapement, LONG orientation, LONG weight) noexcept
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWidth = 0;
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = weight;
    font.lfCharSet = ANSI_CHARSET;
    font.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    return font;
}

// Selects a temporary font with transparent background and the given alignment, and
// puts back the font, alignment and background mode when it goes.
class TextScope {
public:
    TextScope(HDC dc, HFONT font) noexcept
        : m_dc(dc), m_font(font), m_align(GetTextAlign(dc)), m_bk_mode(GetBkMode(dc))
    {
        SetTextAlign(dc, kAlignBaselineLeft);
        SetBkMode(dc, TRANSPARENT);
        m_old_font = SelectObject(dc, font);
    }
    ~TextScope()
    {
        if (m_old_font != nullptr)
            SelectObject(m_dc, m_old_font);
        DeleteObject(m_font);
        if (m_bk_mode != 0)
            SetBkMode(m_dc, m_bk_mode);
        if (m_align != GDI_ERROR)
            SetTextAlign(m_dc, m_align);
    }
    // Draws with another font from here on; the one before is deleted.
    void replace(HFONT font) noexcept
    {
        SelectObject(m_dc, font);
        DeleteObject(m_font);
        m_font = font;
    }
    HFONT font() const noexcept { return m_font; }
    TextScope(const TextScope&) = delete;
    TextScope& operator=(const TextScope&) = delete;

private:
    HDC m_dc;
    HFONT m_font;
    UINT m_align;
    int m_bk_mode;
    HGDIOBJ m_old_font = nullptr;
};

// The cap height of the TEXT face per pixel of its em: the ink height of "H" at a
// large size, measured once for the process (faces are scalable, so one ratio serves
// every size). A text's height is the height of its capitals, so its font gets the em
// that makes them that tall. 0 when the face cannot be measured.
double measure_cap_height_per_em() noexcept
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return 0.0;
    LOGFONTA request = make_font(-kMeasureEm, 0, 0, FW_NORMAL);
    set_face(request, kTextFace);
    double ratio = 0.0;
    if (HFONT font = CreateFontIndirectA(&request); font != nullptr) {
        HGDIOBJ old = SelectObject(dc, font);
        GLYPHMETRICS glyph{};
        const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
        if (GetGlyphOutlineA(dc, 'H', GGO_METRICS, &glyph, 0, nullptr, &identity) != GDI_ERROR &&
            glyph.gmBlackBoxY > 1)
            ratio = static_cast<double>(glyph.gmBlackBoxY) / kMeasureEm;
        SelectObject(dc, old);
        DeleteObject(font);
    }
    DeleteDC(dc);
    return ratio;
}

double cap_height_per_em() noexcept
{
    static const double ratio = [] {
        const double measured = measure_cap_height_per_em();
        // A face that cannot be measured keeps its em as the height of its capitals.
        return measured > 0.0 && measured <= 1.0 ? measured : 1.0;
    }();
    return ratio;
}

struct Pixel64 {
    int64_t x;
    int64_t y;
};

// Where a text's origin (the left end of its baseline, where TextOutA anchors it) lies
// from the point its alignment refers to: along the baseline in the text's direction,
// and across it upwards, in pixels before the text is turned. Every alignment but
// baseline left refers to the second point: the text is centred on it or ends at it,
// and top and middle put it on the capitals' top or middle, bottom on the lowest
// descender. Middle both ways centres the letter cell on it. Aligned and fitted texts
// run from the first point to the second, their baseline on both.
struct Anchor {
    bool at_second;
    double along;
    double across;
};

constexpr uint32_t kVerticalFlags = DXFTextTop | DXFTextBottom | DXFTextMiddle;

// Aligned and fitted texts are sized to their points; a vertical alignment or middle
// both ways takes precedence, as the text is then placed by that alignment instead.
bool is_fitted(uint32_t flags) noexcept
{
    return (flags & (kVerticalFlags | DXFTextCentreMiddle)) == 0 &&
           (flags & (DXFTextFit | DXFTextAligned)) != 0;
}

// Whether the anchor needs the text's advance width or the letter cell's metrics.
bool needs_width(uint32_t flags) noexcept
{
    return (flags & (DXFTextRight | DXFTextCentre | DXFTextCentreMiddle | DXFTextFit |
                     DXFTextAligned)) != 0;
}
bool needs_metrics(uint32_t flags) noexcept
{
    return (flags & (DXFTextBottom | DXFTextCentreMiddle | DXFTextFit)) != 0;
}

Anchor anchor_of(uint32_t flags, const TEXTMETRICA& metrics, double cap, double width) noexcept
{
    double along = 0.0;
    if ((flags & DXFTextRight) != 0)
        along = -width;
    else if ((flags & DXFTextCentre) != 0)
        along = -width / 2.0;
    if ((flags & DXFTextTop) != 0)
        return {true, along, -cap};
    if ((flags & DXFTextBottom) != 0)
        return {true, along, static_cast<double>(metrics.tmDescent)};
    if ((flags & DXFTextMiddle) != 0)
        return {true, along, -cap / 2.0};
    if ((flags & DXFTextCentreMiddle) != 0)
        return {true, -width / 2.0,
                -static_cast<double>(int64_t{metrics.tmAscent} - metrics.tmDescent) / 2.0};
    if ((flags & (DXFTextFit | DXFTextAligned)) != 0)
        return {false, 0.0, 0.0};
    return {(flags & (DXFTextRight | DXFTextCentre)) != 0, along, 0.0};
}

// The origin's pixel: the anchor's offsets turned with the text. The screen's y grows
// downwards, so the baseline runs along (cos r, -sin r) and up is (-sin r, -cos r).
Pixel64 place_anchor(const Anchor& anchor, Pixel point, CosSin turn) noexcept
{
    const double dx = anchor.along * turn.cos - anchor.across * turn.sin;
    const double dy = -anchor.along * turn.sin - anchor.across * turn.cos;
    return {int64_t{point.x} + round_to_pixel(dx), int64_t{point.y} + round_to_pixel(dy)};
}

// How far a text's glyphs may reach from either of its points, in pixels: two ems a
// character and two more, whatever the face, the alignment and the turn.
int64_t glyph_reach(int32_t em, const char* text) noexcept
{
    return int64_t{em} * (2 * int64_t{text_length(text)} + 2) + 2;
}

// Whether a text's glyphs may reach the pick box: they lie within reach pixels of
// either of its points. A pick tests this before it makes the font and the glyph
// region, which are most of a pick's time.
bool may_touch_pick_box(const DXFDrawingRec& drawing, double x1, double y1, double x2, double y2,
                        int64_t reach) noexcept
{
    const RectangleRec& box = drawing.dxf_ViewSize;
    for (const Pixel point : {map_to_pixel(drawing, x1, y1), map_to_pixel(drawing, x2, y2)}) {
        if (point.x + reach >= box.MinX && point.x - reach <= box.MaxX &&
            point.y + reach >= box.MinY && point.y - reach <= box.MaxY)
            return true;
    }
    return false;
}

// Whether the text, drawn in the DC's font and alignment, inks a pixel of the pick box:
// drawn into a mask of the box's size with the very raster of the display, so that a
// pick hits exactly the pixels the view shows. false, with nothing tested, when the
// mask cannot be had.
bool inks_pick_box(HDC dc, HFONT font, const RectangleRec& box, int32_t x, int32_t y,
                   const char* text, int length, bool& hit) noexcept
{
    const int64_t width = int64_t{box.MaxX} - box.MinX;
    const int64_t height = int64_t{box.MaxY} - box.MinY;
    if (width <= 0 || height <= 0) {
        hit = false;
        return true;
    }
    if (width * height > kMaxPickMaskPixels)
        return false;
    HDC mask = CreateCompatibleDC(dc);
    if (mask == nullptr)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height); // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(mask, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        DeleteDC(mask);
        return false;
    }
    const auto pixels = static_cast<size_t>(width * height);
    auto* words = static_cast<uint32_t*>(bits);
    std::fill(words, words + pixels, 0u);
    HGDIOBJ old_bitmap = SelectObject(mask, bitmap);
    HGDIOBJ old_font = SelectObject(mask, font);
    SetTextAlign(mask, GetTextAlign(dc));
    SetBkMode(mask, TRANSPARENT);
    SetTextColor(mask, 0xFFFFFF);
    TextOutA(mask, static_cast<int>(int64_t{x} - box.MinX), static_cast<int>(int64_t{y} - box.MinY),
             text, length);
    hit = std::any_of(words, words + pixels, [](uint32_t word) { return (word & 0xFFFFFFu) != 0; });
    SelectObject(mask, old_font);
    SelectObject(mask, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(mask);
    return true;
}

// A line over or under a run of a text, in pixels.
struct TextLineSegment {
    int64_t x0;
    int64_t y0;
    int64_t x1;
    int64_t y1;
};

// Whether the segment passes a pixel of the box (right and bottom exclusive).
bool segment_touches_box(const TextLineSegment& segment, const RectangleRec& box) noexcept
{
    const double x0 = static_cast<double>(segment.x0) + 0.5;
    const double y0 = static_cast<double>(segment.y0) + 0.5;
    const double dx = static_cast<double>(segment.x1 - segment.x0);
    const double dy = static_cast<double>(segment.y1 - segment.y0);
    // The part of the segment within the box, by its parameter from 0 to 1.
    double low = 0.0;
    double high = 1.0;
    const auto clip = [&](double direction, double distance) {
        if (direction == 0.0)
            return distance >= 0.0;
        const double t = distance / direction;
        if (direction < 0.0)
            low = std::max(low, t);
        else
            high = std::min(high, t);
        return low <= high;
    };
    return clip(-dx, x0 - box.MinX) && clip(dx, box.MaxX - x0) && clip(-dy, y0 - box.MinY) &&
           clip(dy, box.MaxY - y0);
}

// Draws the lines with the DC's pen (of colour, which ends them as DrawClippedLine does),
// mirrored about the vertical through axis_x when mirrored; in pick mode tests them
// against box instead.
void draw_or_pick_lines(HDC dc, const std::vector<TextLineSegment>& segments, bool mirrored,
                        int64_t axis_x, const RectangleRec& box, COLORREF colour) noexcept
{
    for (TextLineSegment segment : segments) {
        if (mirrored) {
            segment.x0 = 2 * axis_x - segment.x0;
            segment.x1 = 2 * axis_x - segment.x1;
        }
        if (halvern::RenderPickMode != 0) {
            if (segment_touches_box(segment, box))
                halvern::RenderHit = 1;
            continue;
        }
        const int x0 = clamp_text_coordinate(segment.x0);
        const int y0 = clamp_text_coordinate(segment.y0);
        const int x1 = clamp_text_coordinate(segment.x1);
        const int y1 = clamp_text_coordinate(segment.y1);
        MoveToEx(dc, x0, y0, nullptr);
        LineTo(dc, x1, y1);
        SetPixelV(dc, x1, y1, colour);
    }
}

// Whether the text, drawn at (x, y) in the DC's font and alignment, hits the box:
// pixel by pixel for a small box, else by its outlines.
void pick_text(HDC dc, HFONT font, const RectangleRec& box, int32_t x, int32_t y, const char* text,
               int length) noexcept
{
    // Picking tests the glyphs, not the text's box: their pixels as drawn for a pick box
    // of pixels, their outlines for a larger one.
    bool hit = false;
    if (inks_pick_box(dc, font, box, x, y, text, length, hit)) {
        if (hit)
            halvern::RenderHit = 1;
        return;
    }
    BeginPath(dc);
    TextOutA(dc, x, y, text, length);
    EndPath(dc);
    HRGN region = PathToRegion(dc);
    if (region == nullptr)
        return;
    const RECT pick{box.MinX, box.MinY, box.MaxX, box.MaxY};
    if (RectInRegion(region, &pick))
        halvern::RenderHit = 1;
    DeleteObject(region);
}

// The columns [x0, x1) mirrored about the vertical through axis_x.
void mirror_columns(int64_t axis_x, int64_t& x0, int64_t& x1) noexcept
{
    const int64_t left = 2 * axis_x - x1 + 1;
    x1 = 2 * axis_x - x0 + 1;
    x0 = left;
}

// A ternary raster operation that puts the pattern (the DC's brush) where the source is
// set and leaves the destination elsewhere.
constexpr DWORD kPatternWhereSource = 0x00E20746u;
// Masks of mirrored texts larger than this many pixels are not made.
constexpr int64_t kMaxMirrorPixels = int64_t{1} << 26;

// Draws the text mirrored about the vertical through axis_x: drawn as it is, at (x, y),
// into a mask of the pixels its mirror image covers in the view, which is then put on
// the surface the other way round in the text colour. cell is the text's box as drawn
// unmirrored, right and bottom exclusive.
void draw_mirrored_text(DXFDrawingRec* drawing, HFONT font, int32_t x, int32_t y, int64_t axis_x,
                        RectangleRec cell, const char* text, int length) noexcept
{
    HDC dc = drawing->dxf_Device;
    int64_t x0 = cell.MinX;
    int64_t x1 = cell.MaxX;
    mirror_columns(axis_x, x0, x1);
    // Within the view: the mirror image shows nowhere else.
    const RectangleRec& view = drawing->dxf_ViewSize;
    x0 = std::max<int64_t>(x0, view.MinX);
    x1 = std::min<int64_t>(x1, int64_t{view.MaxX} + 1);
    const int64_t y0 = std::max<int64_t>(cell.MinY, view.MinY);
    const int64_t y1 = std::min<int64_t>(cell.MaxY, int64_t{view.MaxY} + 1);
    if (x1 <= x0 || y1 <= y0 || (x1 - x0) * (y1 - y0) > kMaxMirrorPixels)
        return;
    // The columns of the unmirrored text that land there.
    int64_t source_x0 = x0;
    int64_t source_x1 = x1;
    mirror_columns(axis_x, source_x0, source_x1);
    const auto width = static_cast<int>(x1 - x0);
    const auto height = static_cast<int>(y1 - y0);

    HDC mask = CreateCompatibleDC(dc);
    if (mask == nullptr)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(mask, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap == nullptr || bits == nullptr) {
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        DeleteDC(mask);
        return;
    }
    auto* words = static_cast<uint32_t*>(bits);
    std::fill(words, words + static_cast<size_t>(width) * static_cast<size_t>(height), 0u);
    HGDIOBJ old_bitmap = SelectObject(mask, bitmap);
    HGDIOBJ old_font = SelectObject(mask, font);
    SetTextAlign(mask, GetTextAlign(dc));
    SetBkMode(mask, TRANSPARENT);
    SetTextColor(mask, 0xFFFFFF);
    TextOutA(mask, static_cast<int>(int64_t{x} - source_x0), static_cast<int>(int64_t{y} - y0),
             text, length);
    HBRUSH ink = CreateSolidBrush(GetTextColor(dc));
    if (ink != nullptr) {
        HGDIOBJ old_brush = SelectObject(dc, ink);
        // A negative width turns the mask round: its first column lands on the last.
        StretchBlt(dc, static_cast<int>(x1 - 1), static_cast<int>(y0), -width, height, mask, 0, 0,
                   width, height, kPatternWhereSource);
        SelectObject(dc, old_brush);
        DeleteObject(ink);
    }
    SelectObject(mask, old_font);
    SelectObject(mask, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(mask);
}

// The pick box's mirror image about the vertical through axis_x.
RectangleRec mirrored_box(const RectangleRec& box, int64_t axis_x) noexcept
{
    int64_t x0 = box.MinX;
    int64_t x1 = box.MaxX;
    mirror_columns(axis_x, x0, x1);
    return {clamp_text_coordinate(x0), box.MinY, clamp_text_coordinate(x1), box.MaxY};
}

// The box, right and bottom exclusive, that the glyphs of a text drawn at origin along
// turn may ink: the advance and the cell's height, with an em around them for
// overhanging glyphs.
RectangleRec text_cell(Pixel64 origin, CosSin turn, int64_t advance, const TEXTMETRICA& metrics,
                       int32_t em) noexcept
{
    const double margin = static_cast<double>(em);
    const double alongs[2] = {-margin, static_cast<double>(advance) + margin};
    const double acrosses[2] = {-static_cast<double>(metrics.tmDescent) - margin,
                                static_cast<double>(metrics.tmAscent) + margin};
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    bool first = true;
    for (const double along : alongs) {
        for (const double across : acrosses) {
            const double dx = along * turn.cos - across * turn.sin;
            const double dy = -along * turn.sin - across * turn.cos;
            x0 = first ? dx : std::min(x0, dx);
            x1 = first ? dx : std::max(x1, dx);
            y0 = first ? dy : std::min(y0, dy);
            y1 = first ? dy : std::max(y1, dy);
            first = false;
        }
    }
    return {clamp_text_coordinate(origin.x + static_cast<int64_t>(std::floor(x0))),
            clamp_text_coordinate(origin.y + static_cast<int64_t>(std::floor(y0))),
            clamp_text_coordinate(origin.x + static_cast<int64_t>(std::ceil(x1)) + 1),
            clamp_text_coordinate(origin.y + static_cast<int64_t>(std::ceil(y1)) + 1)};
}

// The lines that %%u and %%o switch on, along the runs of the text they cover: under
// the baseline by a fifth of the capitals' height, or as far over their top.
std::vector<TextLineSegment> text_lines(HDC dc, const char* text, const std::string& lines,
                                        Pixel64 origin, CosSin turn, double cap)
{
    std::vector<TextLineSegment> segments;
    const double gap = std::max(1.0, std::round(cap / 5.0));
    for (const uint8_t line :
         {uint8_t{halvern::DXFTextUnderline}, uint8_t{halvern::DXFTextOverline}}) {
        const double across = line == halvern::DXFTextUnderline ? -gap : cap + gap;
        for (size_t begin = 0; begin < lines.size();) {
            if ((static_cast<uint8_t>(lines[begin]) & line) == 0) {
                ++begin;
                continue;
            }
            size_t end = begin;
            while (end < lines.size() && (static_cast<uint8_t>(lines[end]) & line) != 0)
                ++end;
            SIZE before{};
            SIZE through{};
            GetTextExtentPoint32A(dc, text, static_cast<int>(begin), &before);
            GetTextExtentPoint32A(dc, text, static_cast<int>(end), &through);
            const auto at = [&](double along) {
                const double dx = along * turn.cos - across * turn.sin;
                const double dy = -along * turn.sin - across * turn.cos;
                return std::pair<int64_t, int64_t>{origin.x + round_to_pixel(dx),
                                                   origin.y + round_to_pixel(dy)};
            };
            const auto [x0, y0] = at(static_cast<double>(before.cx));
            const auto [x1, y1] = at(static_cast<double>(through.cx) - 1.0);
            segments.push_back({x0, y0, x1, y1});
            begin = end;
        }
    }
    return segments;
}

} // namespace

namespace halvern {

void DrawTextItem(double x1, double y1, double x2, double y2, const ItemRec* text,
                  DXFDrawingRec* drawing) noexcept
{
    if (drawing == nullptr || text == nullptr || !all_finite(x1, y1, x2, y2))
        return;
    const TextRec& record = text->it_Text;
    if (record.tx_Text == nullptr)
        return;
    // tx_Height is the height of the capitals.
    const double cap_pixels = record.tx_Height * drawing->dxf_YScale;
    const int32_t height = round_to_pixel(cap_pixels);
    if (height < 1 || height > kMaxTextPixels)
        return;
    // What the text shows: its %% codes resolved, with the lines they switch on.
    const char* shown = record.tx_Text;
    std::string resolved;
    std::string lines;
    if (DXFHasTextCodes(shown)) {
        try {
            DXFResolveTextCodes(shown, resolved, lines);
        } catch (const std::bad_alloc&) {
            return;
        }
        shown = resolved.c_str();
    }
    const bool has_lines = lines.find_first_not_of('\0') != std::string::npos;
    const double per_em = cap_height_per_em();
    int32_t em = std::max(round_to_pixel(cap_pixels / per_em), 1);
    const uint32_t flags = record.tx_Flags;
    const bool fitted = is_fitted(flags);
    // A fitted text's size follows its points: it is tested once that is known.
    if (RenderPickMode != 0 && !fitted &&
        !may_touch_pick_box(*drawing, x1, y1, x2, y2, glyph_reach(em, shown)))
        return;
    double rotation = std::isfinite(record.tx_Rotation) ? record.tx_Rotation : 0.0;
    // An aligned or fitted text runs along the line from its first point to its second,
    // whatever its rotation says; points that give it no length leave it at its own
    // size and rotation.
    double run = 0.0;
    if (fitted) {
        const double dx = (x2 - x1) * drawing->dxf_XScale;
        const double dy = (y2 - y1) * drawing->dxf_YScale;
        run = std::hypot(dx, dy);
        if (run >= 1.0 && std::isfinite(run))
            rotation = std::atan2(dy, dx);
        else
            run = 0.0;
    }
    // Backward texts are mirrored along their baseline, upside-down ones across it: one
    // of them is a text drawn at another rotation and then mirrored about the vertical
    // through its point; both together are the text turned half round.
    const bool backward = (flags & DXFTextBackward) != 0;
    const bool upside_down = (flags & DXFTextUpsideDown) != 0;
    const bool mirrored = backward != upside_down;
    const double drawn = backward && upside_down ? rotation + kPi
                         : upside_down           ? kPi - rotation
                         : backward              ? -rotation
                                                 : rotation;
    const double oblique = std::isfinite(record.tx_Oblique) ? record.tx_Oblique : 0.0;
    const int64_t escapement = tenths_of_degree(drawn);
    // A negative height asks for the em itself.
    LOGFONTA request = make_font(-em, to_long(escapement),
                                 to_long(tenths_of_degree(oblique) + escapement), FW_NORMAL);
    set_face(request, kTextFace);
    HFONT font = CreateFontIndirectA(&request);
    if (font == nullptr)
        return;

    HDC dc = drawing->dxf_Device;
    TextScope scope(dc, font);
    const int length = text_length(shown);
    // Baseline left, the common case, needs neither.
    TEXTMETRICA metrics{};
    SIZE extent{};
    if (needs_metrics(flags) || mirrored)
        GetTextMetricsA(dc, &metrics);
    if (needs_width(flags) || mirrored)
        GetTextExtentPoint32A(dc, shown, length, &extent);

    const Pixel first = map_to_pixel(*drawing, x1, y1);
    const Pixel second = map_to_pixel(*drawing, x2, y2);
    Anchor anchor = anchor_of(flags, metrics, em * per_em, extent.cx);
    // A fitted text read backwards starts at its second point.
    if (fitted && backward)
        anchor.at_second = true;
    const bool turns =
        fitted || mirrored || has_lines || anchor.along != 0.0 || anchor.across != 0.0;
    const CosSin turn = turns ? exact_cos_sin(drawn) : CosSin{1.0, 0.0};
    if (fitted) {
        // An aligned text keeps its proportions, so its height follows the run; a fitted
        // one keeps its height and its letters widen or narrow.
        if (run >= 1.0 && extent.cx > 0) {
            const double factor = run / extent.cx;
            if ((flags & DXFTextAligned) != 0) {
                const double fitted_em = em * factor;
                const int32_t cap = round_to_pixel(fitted_em * per_em);
                if (cap < 1 || cap > kMaxTextPixels)
                    return;
                em = std::max(round_to_pixel(fitted_em), 1);
                request.lfHeight = -em;
            } else if (metrics.tmAveCharWidth > 0) {
                request.lfWidth =
                    std::max<LONG>(to_long(round_to_pixel(metrics.tmAveCharWidth * factor)), 1);
            }
            // Without the sized font the text keeps its own size.
            if (HFONT sized = CreateFontIndirectA(&request); sized != nullptr) {
                scope.replace(sized);
                if (mirrored) {
                    GetTextMetricsA(dc, &metrics);
                    GetTextExtentPoint32A(dc, shown, length, &extent);
                }
            }
        }
        if (RenderPickMode != 0 &&
            !may_touch_pick_box(*drawing, x1, y1, x2, y2,
                                glyph_reach(em, shown) + static_cast<int64_t>(run)))
            return;
    }
    const Pixel point = anchor.at_second ? second : first;
    const Pixel64 origin = place_anchor(anchor, point, turn);
    const int32_t origin_x = clamp_text_coordinate(origin.x);
    const int32_t origin_y = clamp_text_coordinate(origin.y);
    const RectangleRec& box = drawing->dxf_ViewSize;
    if (!mirrored) {
        if (RenderPickMode == 0)
            TextOutA(dc, origin_x, origin_y, shown, length);
        else
            pick_text(dc, scope.font(), box, origin_x, origin_y, shown, length);
    } else if (RenderPickMode == 0) {
        draw_mirrored_text(drawing, scope.font(), origin_x, origin_y, point.x,
                           text_cell(origin, turn, extent.cx, metrics, em), shown, length);
    } else {
        pick_text(dc, scope.font(), mirrored_box(box, point.x), origin_x, origin_y, shown, length);
    }
    if (has_lines) {
        try {
            draw_or_pick_lines(dc, text_lines(dc, shown, lines, origin, turn, em * per_em),
                               mirrored, point.x, box, drawing->dxf_PenColour);
        } catch (const std::bad_alloc&) {
            // The lines are left out; the text stands.
        }
    }
}

void DrawBlockLabelText(double x, double y, double angle, const ItemRec* insert,
                        DXFDrawingRec* drawing) noexcept
{
    // Labels are annotations of the view: they are never hit.
    if (RenderPickMode != 0 || drawing == nullptr || insert == nullptr || !all_finite(x, y))
        return;
    const InsertRec& record = insert->it_Insert;
    const DXFFontRec* attributes = record.in_LabelAttr;
    if (record.in_Label == nullptr || attributes == nullptr)
        return;
    const int32_t height = round_to_pixel(attributes->df_YSize * drawing->dxf_YScale);
    if (height < kMinLabelPixels || height > kMaxTextPixels)
        return;
    const LONG escapement = to_long(tenths_of_degree(std::isfinite(angle) ? angle : 0.0));
    const uint32_t style = attributes->df_Style;
    LOGFONTA request =
        make_font(-height, escapement, escapement, (style & 1u) != 0 ? FW_BOLD : FW_NORMAL);
    request.lfItalic = (style & 2u) != 0 ? 1 : 0;
    request.lfUnderline = (style & 4u) != 0 ? 1 : 0;
    request.lfStrikeOut = (style & 8u) != 0 ? 1 : 0;
    set_face(request, attributes->df_Name);
    HFONT font = CreateFontIndirectA(&request);
    if (font == nullptr)
        return;

    HDC dc = drawing->dxf_Device;
    const TextScope scope(dc, font);
    SetTextColor(dc, attributes->df_Colour);
    const Pixel at = map_to_pixel(*drawing, x, y);
    TextOutA(dc, clamp_text_coordinate(at.x), clamp_text_coordinate(at.y), record.in_Label,
             text_length(record.in_Label));
}

} // namespace halvern

// Text primitives: TEXT items and block labels, each through a temporary font.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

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

void draw_or_pick_text(DXFDrawingRec* drawing, HFONT font, int32_t x, int32_t y, const char* text,
                       int length) noexcept
{
    HDC dc = drawing->dxf_Device;
    if (halvern::RenderPickMode == 0) {
        TextOutA(dc, x, y, text, length);
        return;
    }
    // Picking tests the glyphs, not the text's box: their pixels as drawn for a pick box
    // of pixels, their outlines for a larger one.
    const RectangleRec& box = drawing->dxf_ViewSize;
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
    const double per_em = cap_height_per_em();
    int32_t em = std::max(round_to_pixel(cap_pixels / per_em), 1);
    const uint32_t flags = record.tx_Flags;
    const bool fitted = is_fitted(flags);
    // A fitted text's size follows its points: it is tested once that is known.
    if (RenderPickMode != 0 && !fitted &&
        !may_touch_pick_box(*drawing, x1, y1, x2, y2, glyph_reach(em, record.tx_Text)))
        return;
    const double rotation = std::isfinite(record.tx_Rotation) ? record.tx_Rotation : 0.0;
    const double oblique = std::isfinite(record.tx_Oblique) ? record.tx_Oblique : 0.0;
    const int64_t escapement = tenths_of_degree(rotation);
    // A negative height asks for the em itself.
    LOGFONTA request = make_font(-em, to_long(escapement),
                                 to_long(tenths_of_degree(oblique) + escapement), FW_NORMAL);
    set_face(request, kTextFace);
    HFONT font = CreateFontIndirectA(&request);
    if (font == nullptr)
        return;

    HDC dc = drawing->dxf_Device;
    TextScope scope(dc, font);
    const int length = text_length(record.tx_Text);
    // Baseline left, the common case, needs neither.
    TEXTMETRICA metrics{};
    SIZE extent{};
    if (needs_metrics(flags))
        GetTextMetricsA(dc, &metrics);
    if (needs_width(flags))
        GetTextExtentPoint32A(dc, record.tx_Text, length, &extent);

    const Pixel first = map_to_pixel(*drawing, x1, y1);
    const Pixel second = map_to_pixel(*drawing, x2, y2);
    const Anchor anchor = anchor_of(flags, metrics, em * per_em, extent.cx);
    const bool turns = fitted || anchor.along != 0.0 || anchor.across != 0.0;
    const CosSin turn = turns ? exact_cos_sin(rotation) : CosSin{1.0, 0.0};
    if (fitted) {
        // The length of the baseline from the first point to the second. An aligned
        // text keeps its proportions, so its height follows; a fitted one keeps its
        // height and its letters widen or narrow. Points that give no length along
        // the text's direction leave it at its own size.
        const double run = static_cast<double>(int64_t{second.x} - first.x) * turn.cos -
                           static_cast<double>(int64_t{second.y} - first.y) * turn.sin;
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
            if (HFONT sized = CreateFontIndirectA(&request); sized != nullptr)
                scope.replace(sized);
        }
        if (RenderPickMode != 0 &&
            !may_touch_pick_box(*drawing, x1, y1, x2, y2,
                                glyph_reach(em, record.tx_Text) +
                                    static_cast<int64_t>(std::max(run, 0.0))))
            return;
    }
    const Pixel64 origin = place_anchor(anchor, anchor.at_second ? second : first, turn);
    draw_or_pick_text(drawing, scope.font(), clamp_text_coordinate(origin.x),
                      clamp_text_coordinate(origin.y), record.tx_Text, length);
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

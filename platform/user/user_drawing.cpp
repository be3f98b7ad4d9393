// The drawing calls of the user interface (FillRect, FrameRect, DrawFocusRect,
// DrawEdge, DrawFrameControl, DrawTextW) and the rectangle helpers.

#include "gdi/gdi_objects.h"
#include "kernel/make_win32_error.h"
#include "platform/internal/focus_rect.h"
#include "platform/system_metrics.h"
#include "platform/user_paint.h"

#include <QtCore/QString>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace platform::user {
namespace {

using gdi::DeviceContext;
using gdi::Surface;

// The colour a FillRect brush paints with: a brush's own, or a system colour by
// index + 1. None for a hollow brush or a bad handle.
std::optional<COLORREF> brush_colour(HBRUSH brush)
{
    // Small handle values from 1 to COLOR_MENUBAR + 1 name a system colour plus one, so
    // (HBRUSH)(COLOR_WINDOW + 1) paints GetSysColor(COLOR_WINDOW). The value 0 and larger values
    // are looked up as objects.
    const auto value = reinterpret_cast<uintptr_t>(brush);
    if (value > 0 && value <= COLOR_MENUBAR + 1)
        return GetSysColor(static_cast<int>(value - 1));
    // Read while DeleteObject on another thread cannot free the brush.
    std::optional<LOGBRUSH> record;
    // A handle of another object kind reports ERROR_INVALID_HANDLE. In that case, and whenever the
    // callback sets no record, there is no colour and the caller paints nothing.
    bool other_kind = false;
    gdi::look_at_object(brush, [&](const gdi::GdiObject& object) {
        if (object.kind() == gdi::ObjectKind::Brush)
            record = static_cast<const gdi::Brush&>(object).record();
        else
            other_kind = true;
    });
    if (other_kind)
        platform::make_win32_error(ERROR_INVALID_HANDLE);
    if (!record.has_value() || record->lbStyle == BS_NULL)
        return std::nullopt;
    return record->lbColor;
}

// Where a drawing call's fills land: the DC's surface within `box` (device pixels, right
// and bottom exclusive). A clip of one rectangle (a cell, the rows below a header)
// narrows the box, and its mask is not read pixel by pixel.
struct FillTarget {
    // The DC's surface description; fill_target may drop its clip mask when the box takes the
    // mask's place.
    Surface surface;
    RECT box{0, 0, 0, 0};
};

FillTarget fill_target(const DeviceContext& dc)
{
    // The box starts as the whole surface. When the surface has a mask and the DC's clip is
    // exactly one rectangle, the box is cut to that rectangle and the mask is dropped, so fill
    // takes the whole-row path. QRect's inclusive edges become exclusive by adding width and
    // height: a clip of QRect(10, 20, 30, 40) gives the box {10, 20, 40, 60}.
    FillTarget target{dc.surface(), RECT{0, 0, 0, 0}};
    target.box = RECT{0, 0, target.surface.width, target.surface.height};
    if (target.surface.clip != nullptr && dc.clip().has_value() && dc.clip()->rectCount() == 1) {
        const QRect only = dc.clip()->boundingRect();
        target.box.left = std::max<LONG>(target.box.left, only.left());
        target.box.top = std::max<LONG>(target.box.top, only.top());
        target.box.right = std::min<LONG>(target.box.right, only.left() + only.width());
        target.box.bottom = std::min<LONG>(target.box.bottom, only.top() + only.height());
        target.surface.clip = nullptr;
    }
    return target;
}

// Fills the rectangle (right and bottom exclusive), clipped to the target.
void fill(const FillTarget& target, LONG left, LONG top, LONG right, LONG bottom, COLORREF colour)
{
    const Surface& surface = target.surface;
    // Clamping to the box comes first, so coordinates off the surface never reach pixel(). An
    // empty surface or an empty remainder draws nothing.
    left = std::max(left, target.box.left);
    top = std::max(top, target.box.top);
    right = std::min(right, target.box.right);
    bottom = std::min(bottom, target.box.bottom);
    if (surface.is_empty() || left >= right || top >= bottom)
        return;
    // The surface's alpha bits are ORed into every pixel written.
    const uint32_t pixel = surface.device_pixel(colour) | surface.alpha;
    const int width = static_cast<int>(right - left);
    for (int y = static_cast<int>(top); y < bottom; ++y) {
        uint32_t* row = surface.pixel(static_cast<int>(left), y);
        const uint8_t* clip = surface.clip_row(static_cast<int>(left), y);
        if (clip == nullptr) {
            std::fill_n(row, width, pixel);
            continue;
        }
        // The runs of visible pixels, each filled at once.
        for (int x = 0; x < width;) {
            while (x < width && clip[x] == 0)
                ++x;
            const int start = x;
            const void* hidden = std::memchr(clip + start, 0, static_cast<size_t>(width - start));
            x = hidden != nullptr ? static_cast<int>(static_cast<const uint8_t*>(hidden) - clip)
                                  : width;
            std::fill_n(row + start, x - start, pixel);
        }
    }
}

// Draws four one-pixel strips along the inside of the rectangle. The corners are painted twice in
// the same colour, and a rectangle one pixel high or wide comes out as a single strip.
void frame(const FillTarget& target, const RECT& rect, COLORREF colour)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    fill(target, rect.left, rect.top, rect.right, rect.top + 1, colour);
    fill(target, rect.left, rect.bottom - 1, rect.right, rect.bottom, colour);
    fill(target, rect.left, rect.top, rect.left + 1, rect.bottom, colour);
    fill(target, rect.right - 1, rect.top, rect.right, rect.bottom, colour);
}

// One ring of an edge on all four sides, top-left and bottom-right colours; the
// rectangle shrinks to its inside.
void edge_ring(const FillTarget& target, RECT& inside, COLORREF top_left, COLORREF bottom_right)
{
    if (inside.right <= inside.left || inside.bottom <= inside.top)
        return;
    // The top-left strips go first, and the bottom-right ones then overwrite the top-right and
    // bottom-left corner pixels. An empty rectangle draws nothing and stays unchanged, so every
    // later ring on it draws nothing too.
    fill(target, inside.left, inside.top, inside.left + 1, inside.bottom, top_left);
    fill(target, inside.left, inside.top, inside.right, inside.top + 1, top_left);
    fill(target, inside.right - 1, inside.top, inside.right, inside.bottom, bottom_right);
    fill(target, inside.left, inside.bottom - 1, inside.right, inside.bottom, bottom_right);
    ++inside.left;
    ++inside.top;
    --inside.right;
    --inside.bottom;
}

// The combo-box button of DrawFrameControl on device coordinates.
void combo_box_button(const FillTarget& target, const RECT& box, UINT state)
{
    const LONG width = box.right - box.left;
    const LONG height = box.bottom - box.top;
    if (width <= 0 || height <= 0)
        return;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    // The face fills the whole box before the rings are drawn over its edge. A flat or pushed
    // button gets one shadow ring; any other gets a 3D-light and dark-shadow outer ring, then a
    // highlight and shadow inner ring, two pixels in all.
    fill(target, box.left, box.top, box.right, box.bottom, face);
    RECT inside = box;
    if ((state & (DFCS_FLAT | DFCS_PUSHED)) != 0) {
        edge_ring(target, inside, shadow, shadow);
    } else {
        edge_ring(target, inside, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
        edge_ring(target, inside, GetSysColor(COLOR_BTNHIGHLIGHT), shadow);
    }
    // A triangle of n rows, 2n - 1 pixels wide at its base, about a quarter of the
    // button's smaller side high.
    const int rows = std::max<int>(1, (std::min(width, height) + 1) / 4);
    // Row r runs from x + r to x + base - r, so the triangle points down. For a 17 by 21 box: rows
    // = 18 / 4 = 4, base = 7, x = left + 5, y = top + 8, giving rows of 7, 5, 3 and 1 pixels.
    // DFCS_PUSHED moves it one pixel right and down.
    const int base = 2 * rows - 1;
    const int shift = (state & DFCS_PUSHED) != 0 ? 1 : 0;
    const int x = box.left + (width - base) / 2 + shift;
    const int y = box.top + (height - rows) / 2 + shift;
    const COLORREF ink = (state & DFCS_INACTIVE) != 0 ? shadow : GetSysColor(COLOR_BTNTEXT);
    for (int row = 0; row < rows; ++row)
        fill(target, x + row, y + row, x + base - row, y + row + 1, ink);
}

// The total of pixels examined by every DrawFocusRect call, read by the test hook. The order is
// relaxed because only the sum is read.
std::atomic<uint64_t> g_focus_pixels_visited{0};

// The dotted focus frame on device coordinates: every other pixel of the rectangle's
// outermost rows and columns inverted, each pixel once, so that the same call again puts
// every one back. A pixel is a dot by its place on the surface (x + y even), so the part of
// a frame that shows is that part of the whole frame whatever lies beyond the target; only
// the stretch of each side within the target's box is walked, however far the rectangle
// reaches (a list-view row as wide as a column held at the header's extent). Returns the
// pixels looked at.
uint64_t focus_frame(const FillTarget& target, const RECT& rect)
{
    const Surface& surface = target.surface;
    const RECT& box = target.box;
    if (surface.is_empty())
        return 0;
    uint64_t visited = 0;
    const auto dot = [&](LONG x, LONG y) {
        ++visited;
        // Pixels hidden by the mask are counted but left alone. The XOR flips only the colour
        // bits, and the surface's alpha is then set.
        if (surface.visible(x, y)) {
            uint32_t* pixel = surface.pixel(x, y);
            *pixel = (*pixel ^ 0x00FFFFFFu) | surface.alpha;
        }
    };
    // Within the box every coordinate is at least 0, so the low bits give the parity of
    // x + y without adding the two. A stretch is walked only once it lies within the box,
    // where the step to its first dot cannot pass the end of the range.
    const auto row = [&](LONG y, LONG left, LONG right) {
        if (y < box.top || y >= box.bottom)
            return;
        left = std::max(left, box.left);
        right = std::min(right, box.right);
        if (left >= right)
            return;
        // The walk starts one pixel further when left and y differ in parity, landing on an even x
        // + y: left 3 on row 4 gives 3 ^ 4 = 7, so the first dot is at x = 4.
        for (LONG x = left + ((left ^ y) & 1); x < right; x += 2)
            dot(x, y);
    };
    const auto column = [&](LONG x, LONG top, LONG bottom) {
        if (x < box.left || x >= box.right)
            return;
        top = std::max(top, box.top);
        bottom = std::min(bottom, box.bottom);
        if (top >= bottom)
            return;
        for (LONG y = top + ((top ^ x) & 1); y < bottom; y += 2)
            dot(x, y);
    };
    // The top and bottom rows whole, then the sides between them; a rectangle one pixel
    // high or wide has one row or one column.
    row(rect.top, rect.left, rect.right);
    // The bottom row is walked only when it differs from the top, and the columns skip both rows,
    // because a pixel inverted twice would show unchanged.
    if (rect.bottom - 1 > rect.top)
        row(rect.bottom - 1, rect.left, rect.right);
    column(rect.left, rect.top + 1, rect.bottom - 1);
    if (rect.right - 1 > rect.left)
        column(rect.right - 1, rect.top + 1, rect.bottom - 1);
    return visited;
}

// ---- Text ------------------------------------------------------------------------------

// A DC of our own over the same pixels (or a part of them) with the caller's font and
// colours: DrawTextW measures and clips through it without touching the caller's DC.
class TextDC {
public:
    TextDC(const DeviceContext& source, const QRect* clip)
    {
        auto dc = std::make_unique<DeviceContext>(DeviceContext::Target::Pixels);
        Surface surface = source.surface();
        if (clip != nullptr && !surface.is_empty()) {
            const QRect area = *clip & QRect(0, 0, surface.width, surface.height);
            // A clip wholly off the surface leaves an empty surface, so text drawn through this DC
            // changes nothing.
            if (area.isEmpty()) {
                surface = Surface{};
            } else {
                // The part's top row starts at the clip's corner, and m_offset keeps that corner;
                // callers subtract it to turn full-surface coordinates into this DC's coordinates.
                surface.top_row = surface.pixel(area.left(), area.top());
                surface.width = area.width();
                surface.height = area.height();
                m_offset = area.topLeft();
            }
        }
        dc->set_external_surface(surface);
        // The source's clip region holds here too, moved to the part's corner.
        if (source.clip().has_value() && !surface.is_empty())
            dc->set_clip(source.clip()->translated(-m_offset));
        dc->select(source.font());
        dc->text_colour = source.text_colour;
        dc->background_colour = source.background_colour;
        dc->background_mode = source.background_mode;
        // Registered as a GDI object so the A-form text calls can take it by handle. The
        // destructor deletes it, and copying is disabled so the handle is deleted only once.
        m_dc = static_cast<HDC>(gdi::add_object(std::move(dc)));
    }
    ~TextDC()
    {
        if (m_dc != nullptr)
            DeleteDC(m_dc);
    }
    TextDC(const TextDC&) = delete;
    TextDC& operator=(const TextDC&) = delete;

    HDC handle() const { return m_dc; }
    QPoint offset() const { return m_offset; }

private:
    HDC m_dc = nullptr;
    QPoint m_offset;
};

std::string utf8_of(const std::u16string& text)
{
    // Converts through QString to UTF-8, the encoding handed to the A-form measuring and drawing
    // calls in this file.
    const QByteArray bytes =
        QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

int width_of(HDC dc, const std::u16string& text)
{
    // Empty text measures 0 without a call; if the call fails, the size stays zero.
    if (text.empty())
        return 0;
    const std::string bytes = utf8_of(text);
    SIZE size{};
    GetTextExtentPoint32A(dc, bytes.data(), static_cast<int>(bytes.size()), &size);
    return size.cx;
}

// "&x" shows "x", "&&" shows "&".
std::u16string without_prefixes(const std::u16string& text)
{
    std::u16string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        else if (text[i] == u'&')
            continue;
        shown.push_back(text[i]);
    }
    return shown;
}

std::u16string expand_tabs(const std::u16string& text)
{
    // A tab pads to the next multiple of 8 columns. Columns count UTF-16 units and reset at CR or
    // LF, so "ab\tc" gets 6 spaces and puts c at column 8.
    constexpr size_t kTabColumns = 8;
    std::u16string expanded;
    size_t column = 0;
    for (const char16_t unit : text) {
        if (unit == u'\t') {
            const size_t spaces = kTabColumns - column % kTabColumns;
            expanded.append(spaces, u' ');
            column += spaces;
            continue;
        }
        expanded.push_back(unit);
        column = unit == u'\n' || unit == u'\r' ? 0 : column + 1;
    }
    return expanded;
}

std::vector<std::u16string> paragraphs_of(const std::u16string& text)
{
    // CR, LF and CR LF each end one paragraph, and the result always holds at least one, so
    // "a\r\nb\n" gives "a", "b" and an empty last paragraph.
    std::vector<std::u16string> paragraphs(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            paragraphs.emplace_back();
            continue;
        }
        paragraphs.back().push_back(text[i]);
    }
    return paragraphs;
}

// Breaks a paragraph between words where a line would grow wider than `width`; a word
// wider than the line keeps a line of its own.
void wrap(HDC dc, const std::u16string& paragraph, int width, std::vector<std::u16string>& lines)
{
    // Each word carries the spaces before it, and the fit test counts them; a word moved to a new
    // line loses them. The last line is always pushed, so an empty paragraph still makes one empty
    // line. A width of 0 or less puts every word on a line of its own.
    std::u16string line;
    size_t i = 0;
    while (i < paragraph.size()) {
        size_t end = i;
        while (end < paragraph.size() && paragraph[end] == u' ')
            ++end;
        while (end < paragraph.size() && paragraph[end] != u' ')
            ++end;
        const std::u16string word = paragraph.substr(i, end - i);
        if (!line.empty() && width_of(dc, line + word) > width) {
            lines.push_back(line);
            const size_t first = word.find_first_not_of(u' ');
            line = first == std::u16string::npos ? std::u16string() : word.substr(first);
        } else {
            line += word;
        }
        i = end;
    }
    lines.push_back(line);
}

std::u16string with_end_ellipsis(HDC dc, const std::u16string& line, int width)
{
    // Binary search for the longest prefix whose width, plus the separately measured width of
    // "...", fits. high starts one short of the whole line, which is already known not to fit.
    // With units 6 pixels wide, dots of 9 and a width of 40, five units fit (39) and six do not
    // (45). When not even one unit fits, the result is "..." alone.
    if (width_of(dc, line) <= width)
        return line;
    const int dots = width_of(dc, u"...");
    size_t low = 0;
    size_t high = line.empty() ? 0 : line.size() - 1;
    while (low < high) {
        const size_t middle = (low + high + 1) / 2;
        if (width < width_of(dc, line.substr(0, middle)) + dots)
            high = middle - 1;
        else
            low = middle;
    }
    return line.substr(0, low) + u"...";
}

int draw_text(DeviceContext& dc, const std::u16string& given, RECT& rect, UINT format)
{
    std::u16string text = (format & DT_NOPREFIX) != 0 ? given : without_prefixes(given);
    if ((format & DT_EXPANDTABS) != 0)
        text = expand_tabs(text);
    const TextDC measure(dc, nullptr);
    TEXTMETRICA metrics{};
    // Measuring uses the whole surface with no clip. If the DC cannot be made or gives no metrics,
    // nothing is drawn and 0 is returned.
    if (measure.handle() == nullptr || !GetTextMetricsA(measure.handle(), &metrics))
        return 0;
    const int line_height =
        metrics.tmHeight + ((format & DT_EXTERNALLEADING) != 0 ? metrics.tmExternalLeading : 0);
    const int box_width = rect.right - rect.left;

    std::vector<std::u16string> lines;
    if ((format & DT_SINGLELINE) != 0) {
        std::u16string line;
        // A single line drops CR and LF instead of breaking at them, so "a\r\nb" draws as "ab".
        std::copy_if(text.begin(), text.end(), std::back_inserter(line),
                     [](char16_t unit) { return unit != u'\r' && unit != u'\n'; });
        lines.push_back(line);
    } else {
        for (const std::u16string& paragraph : paragraphs_of(text)) {
            if ((format & DT_WORDBREAK) != 0)
                wrap(measure.handle(), paragraph, box_width, lines);
            else
                lines.push_back(paragraph);
        }
    }
    if ((format & DT_END_ELLIPSIS) != 0) {
        for (std::u16string& line : lines)
            line = with_end_ellipsis(measure.handle(), line, box_width);
    }
    std::vector<int> widths;
    int widest = 0;
    for (const std::u16string& line : lines) {
        widths.push_back(width_of(measure.handle(), line));
        widest = std::max(widest, widths.back());
    }
    const int height = line_height * static_cast<int>(lines.size());
    // DT_CALCRECT only measures: right and bottom come from the widest line and the total height,
    // and nothing is drawn.
    if ((format & DT_CALCRECT) != 0) {
        rect.right = rect.left + widest;
        rect.bottom = rect.top + height;
        return height;
    }
    int y = rect.top;
    const bool placed_vertically =
        (format & DT_SINGLELINE) != 0 && (format & (DT_VCENTER | DT_BOTTOM)) != 0;
    if ((format & DT_SINGLELINE) != 0) {
        if ((format & DT_VCENTER) != 0)
            y = rect.top + (rect.bottom - rect.top - line_height) / 2;
        else if ((format & DT_BOTTOM) != 0)
            y = rect.bottom - line_height;
    }
    const int first_y = y;
    // QRect takes inclusive corners, hence the minus one, so it covers the same pixels as the
    // RECT. With DT_NOCLIP the text draws on the whole surface.
    const QRect clip(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    const TextDC draw(dc, (format & DT_NOCLIP) != 0 ? nullptr : &clip);
    for (size_t i = 0; i < lines.size(); ++i, y += line_height) {
        int x = rect.left;
        if ((format & DT_CENTER) != 0)
            x = rect.left + (box_width - widths[i]) / 2;
        else if ((format & DT_RIGHT) != 0)
            x = rect.right - widths[i];
        // An empty line still takes its height, because y advances in the loop header.
        if (lines[i].empty() || draw.handle() == nullptr)
            continue;
        const std::string bytes = utf8_of(lines[i]);
        // Positions are on the full surface, so the clip's corner is subtracted to place them in
        // the smaller DC.
        TextOutA(draw.handle(), x - draw.offset().x(), y - draw.offset().y(), bytes.data(),
                 static_cast<int>(bytes.size()));
    }
    // For a vertically placed single line, the result is how far that line's bottom lies below
    // rect.top: 23 for the DT_VCENTER case above. Otherwise it is the height of all lines.
    return placed_vertically ? first_y - rect.top + line_height : height;
}

}

}

using namespace platform::user;
using platform::gdi::DeviceContext;

uint64_t platform::test::FocusRectPixelsVisited() noexcept
{
    return g_focus_pixels_visited.load(std::memory_order_relaxed);
}

extern "C" {

PLATFORM_API int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) noexcept
{
    DeviceContext* dc = platform::gdi::object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr || rect == nullptr)
        return 0;
    // The call is recorded in the caller's logical coordinates before anything is checked or
    // converted.
    dc->record("FillRect(%d, %d, %d, %d)", rect->left, rect->top, rect->right, rect->bottom);
    const std::optional<COLORREF> colour = brush_colour(brush);
    RECT box = *rect;
    // The brush is resolved before conversion, so a brush of another kind reports its error even
    // when the rectangle cannot be converted.
    if (!dc->to_device(box)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A hollow or unresolved brush counts as success with nothing painted.
    if (!colour.has_value())
        return 1;
    fill(fill_target(*dc), box.left, box.top, box.right, box.bottom, *colour);
    return 1;
}

PLATFORM_API int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) noexcept
{
    DeviceContext* dc = platform::gdi::object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr || rect == nullptr)
        return 0;
    dc->record("FrameRect(%d, %d, %d, %d)", rect->left, rect->top, rect->right, rect->bottom);
    const std::optional<COLORREF> colour = brush_colour(brush);
    RECT box = *rect;
    if (!dc->to_device(box)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (colour.has_value())
        frame(fill_target(*dc), box, *colour);
    return 1;
}

PLATFORM_API BOOL DrawFocusRect(HDC hdc, const RECT* rect) noexcept
{
    DeviceContext* dc = platform::gdi::object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr || rect == nullptr)
        return FALSE;
    dc->record("DrawFocusRect(%d, %d, %d, %d)", rect->left, rect->top, rect->right, rect->bottom);
    RECT box = *rect;
    if (!dc->to_device(box)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A rectangle that is empty in device pixels succeeds without drawing.
    if (box.right <= box.left || box.bottom <= box.top)
        return TRUE;
    g_focus_pixels_visited.fetch_add(focus_frame(fill_target(*dc), box), std::memory_order_relaxed);
    return TRUE;
}

PLATFORM_API BOOL DrawEdge(HDC hdc, LPRECT rect, UINT edge, UINT flags) noexcept
{
    DeviceContext* dc = platform::gdi::object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr || rect == nullptr)
        return FALSE;
    dc->record("DrawEdge(%d, %d, %d, %d, 0x%X, 0x%X)", rect->left, rect->top, rect->right,
               rect->bottom, edge, flags);
    RECT inside = *rect;
    if (!dc->to_device(inside)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The device rectangle before any ring is drawn, kept to measure how far each side moved in.
    const LONG box_left = inside.left;
    const LONG box_top = inside.top;
    const LONG box_right = inside.right;
    const LONG box_bottom = inside.bottom;
    const FillTarget target = fill_target(*dc);
    // One ring: top-left and bottom-right colours on the sides that flags name.
    const auto ring = [&](int top_left, int bottom_right) {
        // Colours come from system colour indexes. Only the sides named in flags are drawn and
        // moved in, so BF_LEFT alone leaves top, right and bottom in place.
        if (inside.right <= inside.left || inside.bottom <= inside.top)
            return;
        const COLORREF light = GetSysColor(top_left);
        const COLORREF dark = GetSysColor(bottom_right);
        if ((flags & BF_LEFT) != 0)
            fill(target, inside.left, inside.top, inside.left + 1, inside.bottom, light);
        if ((flags & BF_TOP) != 0)
            fill(target, inside.left, inside.top, inside.right, inside.top + 1, light);
        if ((flags & BF_RIGHT) != 0)
            fill(target, inside.right - 1, inside.top, inside.right, inside.bottom, dark);
        if ((flags & BF_BOTTOM) != 0)
            fill(target, inside.left, inside.bottom - 1, inside.right, inside.bottom, dark);
        inside.left += (flags & BF_LEFT) != 0 ? 1 : 0;
        inside.top += (flags & BF_TOP) != 0 ? 1 : 0;
        inside.right -= (flags & BF_RIGHT) != 0 ? 1 : 0;
        inside.bottom -= (flags & BF_BOTTOM) != 0 ? 1 : 0;
    };
    const UINT outer = edge & BDR_OUTER;
    const UINT inner = edge & BDR_INNER;
    // BF_MONO takes precedence over BF_FLAT. In the 3D case each part must equal exactly one
    // value, so an outer or inner part with both its raised and sunken bits draws no ring.
    if ((flags & BF_MONO) != 0) {
        if (outer != 0)
            ring(COLOR_WINDOWFRAME, COLOR_WINDOWFRAME);
        if (inner != 0)
            ring(COLOR_WINDOW, COLOR_WINDOW);
    } else if ((flags & BF_FLAT) != 0) {
        if (outer != 0)
            ring(COLOR_BTNSHADOW, COLOR_BTNSHADOW);
        if (inner != 0)
            ring(COLOR_BTNFACE, COLOR_BTNFACE);
    } else {
        if (outer == BDR_RAISEDOUTER)
            ring(COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        else if (outer == BDR_SUNKENOUTER)
            ring(COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        if (inner == BDR_RAISEDINNER)
            ring(COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        else if (inner == BDR_SUNKENINNER)
            ring(COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    }
    // The middle is filled inside whatever rings were drawn.
    if ((flags & BF_MIDDLE) != 0)
        fill(target, inside.left, inside.top, inside.right, inside.bottom,
             GetSysColor((flags & BF_MONO) != 0 ? COLOR_WINDOW : COLOR_BTNFACE));
    // The moves counted in device pixels are added unscaled to the caller's logical rectangle: two
    // full rings turn {10, 10, 50, 30} into {12, 12, 48, 28}.
    if ((flags & BF_ADJUST) != 0)
        *rect = RECT{rect->left + (inside.left - box_left), rect->top + (inside.top - box_top),
                     rect->right + (inside.right - box_right),
                     rect->bottom + (inside.bottom - box_bottom)};
    return TRUE;
}

PLATFORM_API BOOL DrawFrameControl(HDC hdc, LPRECT rect, UINT type, UINT state) noexcept
{
    DeviceContext* dc = platform::gdi::object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr || rect == nullptr)
        return FALSE;
    // Only the combo-box arrow of DFC_SCROLL is drawn. The low byte of state picks the part, and
    // the bits above it, such as DFCS_PUSHED, carry its state. Any other type or part reports
    // ERROR_INVALID_PARAMETER before anything is recorded.
    if (type != DFC_SCROLL || (state & 0xFFu) != DFCS_SCROLLCOMBOBOX) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    dc->record("DrawFrameControl(%d, %d, %d, %d, %u, 0x%X)", rect->left, rect->top, rect->right,
               rect->bottom, type, state);
    RECT box = *rect;
    if (!dc->to_device(box)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    combo_box_button(fill_target(*dc), box, state);
    return TRUE;
}

PLATFORM_API int DrawTextW(HDC hdc, LPCWSTR text, int count, LPRECT rect, UINT format) noexcept
{
    DeviceContext* dc = platform::gdi::object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return 0;
    if (rect == nullptr || (text == nullptr && count != 0)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        std::u16string given;
        // A negative count means the text ends at its first NUL. A count of 0 means empty text,
        // and only then may text be NULL.
        if (count < 0)
            given = text;
        else if (count > 0)
            given.assign(text, static_cast<size_t>(count));
        // The UTF-8 copy for the record is made only when the DC is recording.
        if (dc->is_recording()) {
            const std::string bytes = utf8_of(given);
            dc->record("DrawTextW(\"%s\", %d, %d, %d, %d, 0x%X)", bytes.c_str(), rect->left,
                       rect->top, rect->right, rect->bottom, format);
        }
        // Laid out and drawn on device pixels; a measured rectangle goes back logical.
        RECT box = *rect;
        if (!dc->to_device(box)) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return 0;
        }
        const int height = draw_text(*dc, given, box, format);
        // The device width and height are laid onto the caller's logical top-left corner. The sums
        // are done in 64 bits before narrowing back to LONG.
        rect->right = static_cast<LONG>(int64_t{rect->left} + (int64_t{box.right} - box.left));
        rect->bottom = static_cast<LONG>(int64_t{rect->top} + (int64_t{box.bottom} - box.top));
        return height;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

// ---- Rectangles -----------------------------------------------------------------------------

PLATFORM_API BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) noexcept
{
    if (rect == nullptr)
        return FALSE;
    *rect = RECT{left, top, right, bottom};
    return TRUE;
}

PLATFORM_API BOOL SetRectEmpty(LPRECT rect) noexcept
{
    return SetRect(rect, 0, 0, 0, 0);
}

PLATFORM_API BOOL CopyRect(LPRECT to, const RECT* from) noexcept
{
    if (to == nullptr || from == nullptr)
        return FALSE;
    *to = *from;
    return TRUE;
}

PLATFORM_API BOOL IsRectEmpty(const RECT* rect) noexcept
{
    // A NULL rectangle counts as empty, as does one with zero or negative width or height.
    return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top ? TRUE : FALSE;
}

PLATFORM_API BOOL EqualRect(const RECT* a, const RECT* b) noexcept
{
    if (a == nullptr || b == nullptr)
        return FALSE;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom
               ? TRUE
               : FALSE;
}

PLATFORM_API BOOL PtInRect(const RECT* rect, POINT point) noexcept
{
    if (rect == nullptr)
        return FALSE;
    // Right and bottom are exclusive, as in contains.
    return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
                   point.y < rect->bottom
               ? TRUE
               : FALSE;
}

PLATFORM_API BOOL InflateRect(LPRECT rect, int dx, int dy) noexcept
{
    if (rect == nullptr)
        return FALSE;
    // Negative amounts shrink the rectangle.
    rect->left -= dx;
    rect->top -= dy;
    rect->right += dx;
    rect->bottom += dy;
    return TRUE;
}

PLATFORM_API BOOL OffsetRect(LPRECT rect, int dx, int dy) noexcept
{
    if (rect == nullptr)
        return FALSE;
    rect->left += dx;
    rect->top += dy;
    rect->right += dx;
    rect->bottom += dy;
    return TRUE;
}

PLATFORM_API BOOL IntersectRect(LPRECT result, const RECT* a, const RECT* b) noexcept
{
    if (result == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    const RECT common{std::max(a->left, b->left), std::max(a->top, b->top),
                      std::min(a->right, b->right), std::min(a->bottom, b->bottom)};
    // Rectangles that only touch share nothing: {0, 0, 10, 10} and {10, 0, 20, 10} meet in a
    // zero-wide rectangle, so the result is zeroed and FALSE returned.
    if (IsRectEmpty(&common)) {
        *result = RECT{0, 0, 0, 0};
        return FALSE;
    }
    *result = common;
    return TRUE;
}

PLATFORM_API BOOL UnionRect(LPRECT result, const RECT* a, const RECT* b) noexcept
{
    if (result == nullptr || a == nullptr || b == nullptr)
        return FALSE;
    // Empty inputs are ignored rather than stretching the union; two empty rectangles give a
    // zeroed result and FALSE.
    if (IsRectEmpty(a)) {
        *result = IsRectEmpty(b) ? RECT{0, 0, 0, 0} : *b;
        return IsRectEmpty(b) ? FALSE : TRUE;
    }
    if (IsRectEmpty(b)) {
        *result = *a;
        return TRUE;
    }
    *result = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                   std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
    return TRUE;
}
}

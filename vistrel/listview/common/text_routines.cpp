/*
 * Measures and draws UTF-16 text on a device context in the DC's selected font. DrawTextWithFlags
 * either hands a single line to draw_single_line or wraps the text with WrapTextToLines and lays
 * out each line through draw_single_line one font height apart. draw_single_line places the line
 * vertically, shortens it with fit_with_ellipsis when asked, aligns it across, and then draws it
 * with ExtTextOutW or, for dtfCalcRect, writes the line's rectangle back. The extent and
 * comparison helpers hand the work to the platform or to framework routines.
 */
#include "listview/common/text_routines.h"

#include "listview/common/rect_routines.h"

#include "framework/graphics.h"
#include "framework/sysutils.h"
#include "platform/user_paint.h"

#include <algorithm>
#include <utility>

namespace vistrel::listview {

namespace {

TEXTMETRICA metrics_of(HDC dc)
{
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    return metrics;
}

int extent_of(HDC dc, const char16_t* text, int count)
{
    // A zero or negative count measures as 0 without calling the platform.
    if (count <= 0)
        return 0;
    SIZE size{};
    GetTextExtentPoint32W(dc, text, count, &size);
    return size.cx;
}

int extent_of(HDC dc, const QString& text)
{
    return extent_of(dc, reinterpret_cast<const char16_t*>(text.utf16()),
                     static_cast<int>(text.size()));
}

bool is_line_end(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// The UTF-16 units of the character at index: two for a surrogate pair.
qsizetype units_at(const QString& text, qsizetype index)
{
    // A high surrogate that is the last unit, or that is not followed by a low surrogate, counts
    // as one unit, so a caller still moves forward.
    return text[index].isHighSurrogate() && index + 1 < text.size() &&
                   text[index + 1].isLowSurrogate()
               ? 2
               : 1;
}

// A text as it fits a width, with its extent.
struct FittedText {
    QString text;
    int extent;
};

// The text, or as much of it as fits the width with an ellipsis after it; a text that
// fits (as most do) is measured once, or not at all when its width is known (not
// negative).
FittedText fit_with_ellipsis(HDC dc, const QString& text, int width, int known_width = -1)
{
    if (text.isEmpty())
        return {text, 0};
    // The whole text is measured once, or its known width is used; a text that fits is returned
    // unchanged.
    const int whole = known_width >= 0 ? known_width : extent_of(dc, text);
    if (whole <= width)
        return {text, whole};
    const QString ellipsis = QStringLiteral("...");
    const int ellipsis_width = extent_of(dc, ellipsis);
    // Binary search for the longest prefix whose extent plus the ellipsis fits. The whole text is
    // known not to fit, so hi starts at size - 1, and rounding mid up lets lo = mid always move.
    // Example with size 10 and room for four characters: mid 5 fails (hi 4), then 2, 3 and 4 fit,
    // so lo is 4; lo 0 gives "..." alone.
    qsizetype lo = 0;
    qsizetype hi = text.size() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (width < extent_of(dc, text.left(mid)) + ellipsis_width)
            hi = mid - 1;
        else
            lo = mid;
    }
    QString shortened = text.left(lo) + ellipsis;
    // The shortened text is measured again, so the extent returned is that of the string actually
    // shown.
    const int extent = extent_of(dc, shortened);
    return {std::move(shortened), extent};
}

void draw_single_line(HDC dc, const QString& text, fw::TRect& rect, DrawTextFlags flags,
                      int known_width = -1)
{
    const TEXTMETRICA metrics = metrics_of(dc);
    fw::TRect line{rect.Left, rect.Top, rect.Right, rect.Top + metrics.tmHeight};
    if ((flags & dtfVCenter) != 0) {
        const int shift = (RectHeight(rect) - RectHeight(line)) / 2;
        line.Top += shift;
        line.Bottom += shift;
    } else if ((flags & dtfBottom) != 0) {
        const int shift = RectHeight(rect) - RectHeight(line);
        line.Top += shift;
        line.Bottom += shift;
    }
    int x = line.Left;
    const int y = line.Top;
    const FittedText fitted =
        (flags & dtfEndEllipsis) != 0
            ? fit_with_ellipsis(dc, text, RectWidth(line), known_width)
            : FittedText{text, known_width >= 0 ? known_width : extent_of(dc, text)};
    const QString& shown = fitted.text;
    const int cx = fitted.extent;
    // Example: a line width of 100 and a text extent of 60 move x by 20 when centred, or set x to
    // Right - 60 when right-aligned.
    if ((flags & dtfCenter) != 0)
        x += (RectWidth(line) - cx) / 2;
    else if ((flags & dtfRight) != 0)
        x = line.Right - cx;

    if ((flags & dtfCalcRect) == 0) {
        UINT options = 0;
        if ((flags & dtfNoClip) == 0)
            options |= ETO_CLIPPED;
        if ((flags & dtfRtlReading) != 0)
            options |= ETO_RTLREADING;
        const RECT clip{line.Left, line.Top, line.Right, line.Bottom};
        // The background is made transparent for the draw, and the old mode is restored only when
        // SetBkMode reported one (not 0) that differs.
        const int old_mode = SetBkMode(dc, TRANSPARENT);
        ExtTextOutW(dc, x, y, options, &clip, reinterpret_cast<const char16_t*>(shown.utf16()),
                    static_cast<UINT>(shown.size()), nullptr);
        if (old_mode != 0 && old_mode != TRANSPARENT)
            SetBkMode(dc, old_mode);
        return;
    }
    // The given rect is kept because rect is overwritten with the text's own box at the aligned x,
    // one font height tall. Only when the text is wider than the given rect do the keep-width and
    // align flags reshape it.
    const fw::TRect given = rect;
    rect = fw::TRect{x, y, x + cx, line.Bottom};
    if (RectWidth(given) < cx) {
        if ((flags & dtfCalcRectKeepWidth) != 0) {
            rect.Left = given.Left;
            rect.Right = given.Right;
        }
        if ((flags & dtfCalcRectAlign) != 0)
            rect.Right = rect.Left + cx;
    }
}

fw::TRect united(const fw::TRect& a, const fw::TRect& b)
{
    return fw::TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                     std::max(a.Bottom, b.Bottom)};
}

}

void DrawTextWithFlags(HDC DC, const QString& Text, fw::TRect& Rect, DrawTextFlags Flags,
                       int MaxLines, int KnownWidth)
{
    // A single line goes straight to draw_single_line with KnownWidth; the wrapped path measures
    // every line itself.
    if ((Flags & dtfSingleLine) != 0) {
        draw_single_line(DC, Text, Rect, Flags, KnownWidth);
        return;
    }
    const TEXTMETRICA metrics = metrics_of(DC);
    std::vector<QString> lines;
    const int count = WrapTextToLines(DC, Text, RectWidth(Rect), lines, MaxLines);
    int offset = 0;
    if ((Flags & (dtfVCenter | dtfBottom)) != 0) {
        // Free height is what is left after the lines that will be shown (capped at MaxLines),
        // never below 0, and halved for centring. Example: a rect 100 high holding 3 lines of 16
        // gives an offset of 52 for the bottom, or 26 when centred.
        const int shown = MaxLines >= 0 && MaxLines < count ? MaxLines : count;
        offset = std::max(0, RectHeight(Rect) - metrics.tmHeight * shown);
        if ((Flags & dtfVCenter) != 0)
            offset /= 2;
    }
    // Rect may be rewritten during the loop, so every line is placed from the original bounds.
    const fw::TRect given = Rect;
    int laid_out = 0;
    for (size_t i = 0; i < lines.size() && (MaxLines < 0 || static_cast<int>(i) < MaxLines); ++i) {
        // Layout stops at the first empty line; nothing after it is drawn or added to the
        // rectangle.
        if (lines[i].isEmpty())
            break;
        const QString line = (Flags & dtfEndEllipsis) != 0
                                 ? ShortenWithEllipsis(DC, lines[i], RectWidth(given))
                                 : lines[i];
        const int y = static_cast<int>(i) * metrics.tmHeight + given.Top + offset;
        fw::TRect line_rect{given.Left, y, given.Right, y + metrics.tmHeight};
        // Adding dtfSingleLine makes the call take the single-line path; with dtfCalcRect,
        // line_rect comes back as that line's own box.
        draw_single_line(DC, line, line_rect, Flags | dtfSingleLine);
        if ((Flags & dtfCalcRect) != 0)
            Rect = laid_out == 0 ? line_rect : united(Rect, line_rect);
        ++laid_out;
    }
    // With no lines laid out, dtfCalcRect still returns an empty box at the top-left of the given
    // rect.
    if (laid_out == 0 && (Flags & dtfCalcRect) != 0) {
        if ((Flags & dtfCalcRectAlign) != 0)
            Rect = fw::TRect{given.Left, given.Top, given.Left, given.Top + metrics.tmHeight};
        else
            Rect = fw::TRect{given.Left, given.Top, given.Left + metrics.tmAveCharWidth, given.Top};
    }
}

int WrapTextToLines(HDC DC, const QString& Text, int Width, std::vector<QString>& Lines,
                    int MaxLines)
{
    Lines.clear();
    if (Width == 0)
        return 0;
    // A width below the font's widest character is not wrapped: the whole text becomes one line,
    // line breaks included.
    if (Width < metrics_of(DC).tmMaxCharWidth) {
        if (Text.isEmpty())
            return 0;
        Lines.push_back(Text);
        return 1;
    }
    const qsizetype length = Text.size();
    const auto* units = reinterpret_cast<const char16_t*>(Text.utf16());
    qsizetype position = 0;
    while (position < length && (MaxLines == -1 || static_cast<int>(Lines.size()) < MaxLines)) {
        const qsizetype start = position;
        qsizetype end = length;
        // Only lines before the last allowed one are measured; the last keeps end = length and
        // takes the rest of the text. Example: with MaxLines 2 the first line wraps and the second
        // takes everything after it.
        if (MaxLines == -1 || static_cast<int>(Lines.size()) + 1 < MaxLines) {
            int sum = 0;
            qsizetype blank = -1;
            qsizetype i = start;
            bool exceeded = false;
            while (i < length && !is_line_end(Text[i])) {
                const qsizetype step = units_at(Text, i);
                // Each character (one unit, or two for a surrogate pair) is measured on its own
                // and the extents are summed until the next one would pass Width.
                const int width = extent_of(DC, units + i, static_cast<int>(step));
                if (sum + width > Width) {
                    exceeded = true;
                    break;
                }
                sum += width;
                i += step;
                // The position of a blank that follows a fitted character is remembered as the
                // place to break if a later character overflows.
                if (i < length && Text[i] == u' ')
                    blank = i;
            }
            end = i;
            if (exceeded) {
                // Back to the last blank that fitted; without one the line breaks inside
                // the word, but it always takes a character, so the text moves on.
                if (blank > start)
                    end = blank;
                else if (end == start)
                    end = start + units_at(Text, start);
            }
        }
        // The line ends before the blank or line end it broke at; these are skipped next.
        Lines.push_back(Text.mid(start, end - start));
        position = end;
        // Every run of blanks, CRs and LFs after a line is skipped, so empty lines disappear:
        // "a\r\n\r\nb" gives two lines, "a" and "b".
        while (position < length && (is_line_end(Text[position]) || Text[position] == u' '))
            ++position;
    }
    return static_cast<int>(Lines.size());
}

QString ShortenWithEllipsis(HDC DC, const QString& Text, int Width)
{
    return fit_with_ellipsis(DC, Text, Width).text;
}

void MeasureTextOnDC(const QString& Text, HDC DC, fw::TSize& Size)
{
    SIZE size{};
    GetTextExtentPoint32W(DC, reinterpret_cast<const char16_t*>(Text.utf16()),
                          static_cast<int>(Text.size()), &size);
    Size = fw::TSize{size.cx, size.cy};
}

fw::TSize TextExtentInFont(const QString& Text, fw::TFont* Font)
{
    if (Text.isEmpty())
        return {};
    // The screen DC is borrowed for a temporary canvas, which is detached before the canvas is
    // destroyed so that the DC can then be released. Without a font, the canvas's default font is
    // used.
    const HDC screen = GetDC(nullptr);
    fw::TSize size;
    {
        fw::TCanvas canvas;
        canvas.SetHandle(screen);
        canvas.Lock();
        if (Font != nullptr)
            canvas.Font()->Assign(Font);
        size = canvas.TextExtent(Text);
        canvas.Unlock();
        canvas.SetHandle(nullptr);
    }
    ReleaseDC(nullptr, screen);
    return size;
}

fw::TSize TextExtentOnCanvas(const QString& Text, fw::TCanvas* Canvas)
{
    if (Text.isEmpty() || Canvas == nullptr)
        return {};
    // The canvas stays locked while it measures, so other threads using the lock cannot change it
    // in the middle.
    Canvas->Lock();
    const fw::TSize size = Canvas->TextExtent(Text);
    Canvas->Unlock();
    return size;
}

int CompareTextNoCase(const QString& A, const QString& B)
{
    return fw::CompareText(A, B);
}

int CompareTextPrefix(const QString& A, const QString& B)
{
    // B comes first, so the sign is relative to B; example: A "Document" and B "doc" compare "doc"
    // with "Doc" and give 0.
    return fw::CompareText(B, A.left(B.size()));
}

QString LowerCaseWide(const QString& Text)
{
    return fw::AnsiLowerCase(Text);
}

}

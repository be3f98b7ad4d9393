// Fonts and text: LOGFONTA records realised as Qt fonts, TextOutA, text metrics and
// extents.

#include "gdi/gdi_fonts.h"
#include "gdi/gdi_shapes.h"
#include "gdi/gdi_text_pieces.h"
#include "kernel/make_win32_error.h"
#include "platform/gdi.h"
#include "platform/internal/text_masks.h"
#include "qt/qt_application.h"

#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontInfo>
#include <QtGui/QFontMetrics>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGlyphRun>
#include <QtGui/QTextLayout>
#include <QtGui/QTextOption>
#include <QtGui/QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gdi {

// A text shaped once: its glyphs as a layout placed them, the layout's baseline at
// `ascent` below the runs' origin.
struct ShapedText {
    QList<QGlyphRun> runs;
    qreal ascent = 0;
};

// A text's coverage, drawn once and cut to the pixels it covers. Glyphs drawn on whole
// pixels cover the same bytes wherever they land, so a text drawn again is put on the
// surface from these bytes without Qt. `left` and `top` place the mask's first byte
// from the text's start on its baseline.
// A smooth text blended over one colour: drawn again over the same plain background,
// as a list's cells are, it is copied instead of blended.
struct BlendedText {
    uint32_t colour = 0;
    uint32_t below = 0;
    uint32_t alpha = 0;
    std::vector<uint32_t> pixels; // the mask's width * height
};

struct GlyphMask {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes; // width * height, row by row
    // The last blend over a plain background; masks are shared between threads.
    mutable std::mutex lock;
    mutable std::shared_ptr<const BlendedText> blended;
};

namespace {

// How the font treats soft hyphens: a hidden one measures as nothing alone.
SoftHyphens soft_hyphens_in(const QFont& font)
{
    constexpr char16_t kSoftHyphen = 0x00AD;
    return QFontMetricsF(font).horizontalAdvance(QString(QChar(kSoftHyphen))) == 0.0
               ? SoftHyphens::Hidden
               : SoftHyphens::Drawn;
}

}

struct FontRealization {
    FontRealization(QFont qt_font, const TEXTMETRICA& tm)
        : font(std::move(qt_font)), metrics(font), text_metrics(tm),
          antialiased(!(font.styleStrategy() & QFont::NoAntialias)),
          soft_hyphens(soft_hyphens_in(font))
    {
    }

    // The advance of a UTF-8 text, as QFontMetrics measures it. Renderers measure the
    // same few texts again and again (and TextOutA measures what GetTextExtentPoint32A
    // just did), so recent results are kept: a text's advance in one font never
    // changes.
    int advance(const char* text, int count);
    // The advance, and the coverage kept beside it (NULL while there is none), in one
    // look-up: a text that is drawn is measured first.
    int advance_and_mask(const char* text, int count, std::shared_ptr<const GlyphMask>& kept);
    // The glyphs of a UTF-8 text, shaped as QPainter::drawText shapes them; kept with
    // the text's advance once it has been measured. False where drawing the glyphs
    // would not give drawText's pixels: a text with line separators or control
    // characters, or an underlined or struck-out font.
    bool shape(const char* text, int count, ShapedText& shaped);
    // The coverage of a text drawn unturned with its start on a whole pixel, kept with
    // its advance once measured; NULL where the glyphs cannot be drawn apart from
    // drawText (as for shape) or the text is too large to keep.
    std::shared_ptr<const GlyphMask> mask(const char* text, int count);
    // The pieces of a long text (kLongTextBytes and more) in this font, kept for the few
    // long texts drawn last; NULL for a shorter text, for one that is laid out whole
    // (TextPieces::is_usable) and while pieces are off.
    std::shared_ptr<TextPieces> pieces(const char* text, int count);

    QFont font;
    QFontMetrics metrics;
    TEXTMETRICA text_metrics;
    // Glyph edges blend with the surface in grey levels.
    bool antialiased;
    SoftHyphens soft_hyphens;

private:
    struct Measured {
        std::string text;
        int width = 0;
        bool known = false;
        bool shaped = false;
        // Glyph runs hold the font engine of the thread that shaped them, whose FreeType
        // data goes with that thread: they are drawn again on that thread only.
        uint64_t shaped_on = 0;
        ShapedText glyphs;
        std::shared_ptr<const GlyphMask> mask;
        // When the text was last asked for: the least recent of its set makes way.
        uint64_t used = 0;
    };
    // One paint of a list view measures every caption it shows and, as it wraps them,
    // each of their characters: a hundred texts and more. With one entry to a set, the
    // texts that fell on one entry put each other out on every paint, and how many did
    // depended on the captions' hashes; four to a set keep them.
    static constexpr size_t kSets = 64;
    static constexpr size_t kWays = 4;
    Measured* set_of(std::string_view text)
    {
        return m_measured[std::hash<std::string_view>{}(text) % kSets];
    }
    // The text's entry, or nullptr; under m_lock.
    Measured* find(std::string_view text);
    // The text's entry, else the emptied one that makes way for it; under m_lock.
    Measured& take(std::string_view text);

    std::mutex m_lock;
    uint64_t m_clock = 0;
    Measured m_measured[kSets][kWays];
    // The entry found last, tried before the hash: a painter asks for one text several
    // times in a row (measured to lay a cell out, measured to fit it, drawn).
    Measured* m_last = nullptr;
    // Long texts are few: a view shows a handful.
    static constexpr size_t kKeptPieces = 4;
    struct KeptPieces {
        std::shared_ptr<TextPieces> pieces;
        uint64_t used = 0;
    };
    KeptPieces m_pieces[kKeptPieces];
};

namespace {

constexpr double kHalfTurnRadians = 3.14159265358979323846;
// The cell height of a font that asks for none (lfHeight 0).
constexpr int64_t kDefaultCellHeight = 16;
// Larger glyphs than this are of no use on any surface and only cost time.
constexpr int64_t kMaxPixelSize = 32767;
// Size at which a face's cell-to-em ratio is measured.
constexpr int kProbePixelSize = 256;

QFont::StyleHint style_hint(BYTE pitch_and_family)
{
    switch (pitch_and_family & 0xF0) {
    case FF_ROMAN:
        return QFont::Serif;
    case FF_SWISS:
        return QFont::SansSerif;
    case FF_MODERN:
        return QFont::TypeWriter;
    case FF_SCRIPT:
        return QFont::Cursive;
    case FF_DECORATIVE:
        return QFont::Decorative;
    default:
        return (pitch_and_family & 0x03) == FIXED_PITCH ? QFont::TypeWriter : QFont::AnyStyle;
    }
}

}

// The installed face that stands for a face the program asks for: the usual Windows
// faces have metric-compatible twins, installed faces stand for themselves.
QString installed_face(const QString& asked)
{
    struct Substitute {
        const char* asked;
        const char* installed;
    };
    static constexpr Substitute kSubstitutes[] = {
        {"Arial", "Liberation Sans"},
        {"Tahoma", "Liberation Sans"},
        {"MS Shell Dlg 2", "Liberation Sans"},
        {"Calibri", "Carlito"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        // The installed faces stand for themselves.
        {"Liberation Sans", "Liberation Sans"},
        {"Liberation Serif", "Liberation Serif"},
        {"Liberation Mono", "Liberation Mono"},
        {"Carlito", "Carlito"},
        {"DejaVu Sans Mono", "DejaVu Sans Mono"},
        {"DejaVu Serif", "DejaVu Serif"},
    };
    const QString name = asked.trimmed();
    if (name.isEmpty())
        return {};
    for (const Substitute& substitute : kSubstitutes) {
        if (name.compare(QLatin1String(substitute.asked), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(substitute.installed);
    }
    if (!ensure_gui_application())
        return {};
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    }
    return {};
}

namespace {

// A face that is not installed is drawn in DejaVu Sans, so text looks the same on
// every machine whatever fontconfig would pick.
QString face_name(const LOGFONTA& record)
{
    const size_t length = strnlen(record.lfFaceName, LF_FACESIZE);
    // A font without a face name is drawn in the common sans-serif face, as on Win32.
    if (length == 0)
        return QStringLiteral("Liberation Sans");
    const QString face =
        installed_face(QString::fromUtf8(record.lfFaceName, static_cast<qsizetype>(length)));
    return face.isEmpty() ? QStringLiteral("DejaVu Sans") : face;
}

// The pixel size (em height) that gives the record's height: a negative height is
// the character height itself, a positive one the cell (ascent + descent).
int pixel_size(const QFont& font, LONG height)
{
    if (height < 0)
        return static_cast<int>(std::min(-int64_t{height}, kMaxPixelSize));
    const int64_t cell = height == 0 ? kDefaultCellHeight : height;
    QFont probe(font);
    probe.setPixelSize(kProbePixelSize);
    const QFontMetricsF probe_metrics(probe);
    const double probe_cell = probe_metrics.ascent() + probe_metrics.descent();
    if (probe_cell <= 0.0)
        return static_cast<int>(std::min(cell, kMaxPixelSize));
    const double size = std::round(static_cast<double>(cell) * kProbePixelSize / probe_cell);
    return static_cast<int>(std::clamp(size, 1.0, static_cast<double>(kMaxPixelSize)));
}

// Only a record that asks for antialiased glyphs gets them: drawings, XOR marks and
// the images tests compare must keep every pixel either the text colour or untouched.
bool asks_for_antialiasing(BYTE quality)
{
    return quality == ANTIALIASED_QUALITY || quality == CLEARTYPE_QUALITY ||
           quality == CLEARTYPE_NATURAL_QUALITY;
}

QFont make_qt_font(const LOGFONTA& record)
{
    QFont font(face_name(record));
    // Grey levels even for ClearType: a surface has no known subpixel order.
    const QFont::StyleStrategy strategy =
        asks_for_antialiasing(record.lfQuality)
            ? QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias)
            : QFont::NoAntialias;
    font.setStyleHint(style_hint(record.lfPitchAndFamily), strategy);
    font.setStyleStrategy(strategy);
    font.setKerning(false);
    if ((record.lfPitchAndFamily & 0x03) == FIXED_PITCH)
        font.setFixedPitch(true);
    const LONG weight = record.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(record.lfWeight, 1000);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(record.lfItalic != 0);
    font.setUnderline(record.lfUnderline != 0);
    font.setStrikeOut(record.lfStrikeOut != 0);
    font.setPixelSize(pixel_size(font, record.lfHeight));
    if (record.lfWidth != 0) {
        // A requested average width stretches the face horizontally.
        const int natural = QFontMetrics(font).averageCharWidth();
        if (natural > 0) {
            const double wanted = std::abs(static_cast<double>(record.lfWidth));
            const double stretch = std::round(100.0 * wanted / natural);
            font.setStretch(static_cast<int>(std::clamp(stretch, 1.0, 4000.0)));
        }
    }
    return font;
}

TEXTMETRICA text_metrics_of(const LOGFONTA& record, const QFont& font, const QFontMetrics& metrics)
{
    TEXTMETRICA tm{};
    tm.tmAscent = metrics.ascent();
    tm.tmDescent = metrics.descent();
    // A positive height is the cell height itself, as on Win32, whatever the rounding
    // of the face's ascent and descent.
    if (record.lfHeight > 0) {
        tm.tmAscent = std::min<LONG>(tm.tmAscent, record.lfHeight);
        tm.tmDescent = record.lfHeight - tm.tmAscent;
    }
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - font.pixelSize());
    tm.tmExternalLeading = std::max(0, metrics.leading());
    tm.tmAveCharWidth = metrics.averageCharWidth();
    tm.tmMaxCharWidth = metrics.maxWidth();
    tm.tmWeight = font.weight();
    tm.tmOverhang = 0;
    tm.tmDigitizedAspectX = 96;
    tm.tmDigitizedAspectY = 96;
    tm.tmFirstChar = 0x20;
    tm.tmLastChar = 0xFF;
    tm.tmDefaultChar = 0x1F;
    tm.tmBreakChar = 0x20;
    tm.tmItalic = record.lfItalic != 0 ? 1 : 0;
    tm.tmUnderlined = record.lfUnderline != 0 ? 1 : 0;
    tm.tmStruckOut = record.lfStrikeOut != 0 ? 1 : 0;
    // Win32's TMPF_FIXED_PITCH bit means the opposite of its name.
    const BYTE pitch = QFontInfo(font).fixedPitch() ? 0 : TMPF_FIXED_PITCH;
    tm.tmPitchAndFamily =
        static_cast<BYTE>(pitch | TMPF_VECTOR | TMPF_TRUETYPE | (record.lfPitchAndFamily & 0xF0));
    tm.tmCharSet = record.lfCharSet;
    return tm;
}

}

namespace {

// The text as handed to Qt to measure and draw in the font.
QString text_of(LPCSTR text, int count, const FontRealization& font)
{
    return count <= 0
               ? QString()
               : text_for_qt(std::string_view(text, static_cast<size_t>(count)), font.soft_hyphens);
}

// What a realization depends on: every field of the record that make_qt_font and
// text_metrics_of read. Escapement and orientation only turn the text.
struct FontKey {
    LONG height;
    LONG width;
    LONG weight;
    BYTE italic;
    BYTE underline;
    BYTE strike_out;
    BYTE char_set;
    BYTE pitch_and_family;
    bool antialiased;
    std::string face;

    explicit FontKey(const LOGFONTA& record)
        : height(record.lfHeight), width(record.lfWidth), weight(record.lfWeight),
          italic(record.lfItalic), underline(record.lfUnderline), strike_out(record.lfStrikeOut),
          char_set(record.lfCharSet), pitch_and_family(record.lfPitchAndFamily),
          antialiased(asks_for_antialiasing(record.lfQuality)),
          face(record.lfFaceName, strnlen(record.lfFaceName, LF_FACESIZE))
    {
    }
    auto operator<=>(const FontKey&) const = default;
};

// Realizations by record, shared by the fonts that ask for the same one: a renderer
// makes a font per text, and realizing one costs Qt a font match and its metrics.
struct FontCache {
    // Past this many records the cache starts afresh; fonts keep their realization.
    static constexpr size_t kLimit = 256;
    std::mutex lock;
    std::map<FontKey, std::shared_ptr<FontRealization>> realizations;
};

// Made on first use and kept for the life of the process, like the GDI table.
FontCache& font_cache()
{
    static FontCache* cache = new FontCache;
    return *cache;
}

}

namespace {

// A number of the calling thread's own, never reused by a later thread (as its id may be).
uint64_t thread_serial()
{
    static std::atomic<uint64_t> next{1};
    thread_local const uint64_t serial = next.fetch_add(1);
    return serial;
}

}

FontRealization::Measured* FontRealization::find(std::string_view text)
{
    if (m_last != nullptr && m_last->known && m_last->text == text) {
        m_last->used = ++m_clock;
        return m_last;
    }
    Measured* set = set_of(text);
    for (size_t way = 0; way < kWays; ++way) {
        if (set[way].known && set[way].text == text) {
            set[way].used = ++m_clock;
            m_last = &set[way];
            return &set[way];
        }
    }
    return nullptr;
}

FontRealization::Measured& FontRealization::take(std::string_view text)
{
    if (Measured* found = find(text))
        return *found;
    Measured* set = set_of(text);
    Measured* oldest = &set[0];
    for (size_t way = 1; way < kWays; ++way)
        if (set[way].used < oldest->used)
            oldest = &set[way];
    oldest->known = false;
    oldest->shaped = false;
    oldest->glyphs = ShapedText{};
    oldest->mask.reset();
    oldest->text.assign(text);
    oldest->used = ++m_clock;
    return *oldest;
}

int FontRealization::advance(const char* text, int count)
{
    if (count <= 0)
        return 0;
    if (const std::shared_ptr<TextPieces> long_text = pieces(text, count)) {
        // Rounded as Qt rounds the advance of a whole text.
        const double width = std::floor(long_text->advance(font) + 0.5);
        return static_cast<int>(
            std::min(width, static_cast<double>(std::numeric_limits<int>::max())));
    }
    const std::string_view key(text, static_cast<size_t>(count));
    {
        const std::lock_guard guard(m_lock);
        if (const Measured* found = find(key))
            return found->width;
    }
    count_laid_out(count);
    // Rounded as QFontMetrics rounds an advance, to the nearest whole pixel.
    const int width =
        static_cast<int>(std::min(std::floor(text_advance(font, text_of(text, count, *this)) + 0.5),
                                  static_cast<double>(std::numeric_limits<int>::max())));
    const std::lock_guard guard(m_lock);
    Measured& entry = take(key);
    entry.width = width;
    entry.known = true;
    return width;
}

// Whether texts keep their coverage; the tests that compare both ways of drawing turn
// it off.
std::atomic<bool> g_keep_masks{true};

int FontRealization::advance_and_mask(const char* text, int count,
                                      std::shared_ptr<const GlyphMask>& kept)
{
    kept.reset();
    if (count > 0) {
        const std::lock_guard guard(m_lock);
        if (const Measured* found = find(std::string_view(text, static_cast<size_t>(count)))) {
            if (g_keep_masks.load(std::memory_order_relaxed))
                kept = found->mask;
            return found->width;
        }
    }
    return advance(text, count);
}

namespace {

// Whether QTextLayout lays the text out on one line as drawText does: it breaks lines
// at U+2028 and U+2029, and control characters are left to drawText alone.
bool shapes_like_draw_text(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return false;
    }
    return text.find("\xE2\x80\xA8") == std::string_view::npos &&
           text.find("\xE2\x80\xA9") == std::string_view::npos;
}

// The glyphs of a text laid out on one line, as QPainter::drawText lays it out, in a
// paragraph of that direction.
ShapedText shape_text(const QString& text, const QFont& font,
                      Qt::LayoutDirection direction = Qt::LayoutDirectionAuto)
{
    QTextLayout layout(text, font);
    if (direction != Qt::LayoutDirectionAuto) {
        QTextOption option;
        option.setTextDirection(direction);
        layout.setTextOption(option);
    }
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    ShapedText shaped;
    shaped.runs = layout.glyphRuns();
    shaped.ascent = line.isValid() ? line.ascent() : 0;
    return shaped;
}

}

std::shared_ptr<TextPieces> FontRealization::pieces(const char* text, int count)
{
    if (count < kLongTextBytes || !g_text_in_pieces.load(std::memory_order_relaxed))
        return nullptr;
    const std::string_view key(text, static_cast<size_t>(count));
    const size_t hash = std::hash<std::string_view>{}(key);
    {
        const std::lock_guard guard(m_lock);
        for (KeptPieces& kept : m_pieces) {
            if (kept.pieces != nullptr && kept.pieces->is_text(key, hash)) {
                kept.used = ++m_clock;
                return kept.pieces->is_usable() ? kept.pieces : nullptr;
            }
        }
    }
    auto made = std::make_shared<TextPieces>(cut_text(key, hash), soft_hyphens);
    const std::lock_guard guard(m_lock);
    KeptPieces* oldest = &m_pieces[0];
    for (KeptPieces& kept : m_pieces) {
        if (kept.used < oldest->used)
            oldest = &kept;
    }
    oldest->pieces = made;
    oldest->used = ++m_clock;
    return made->is_usable() ? made : nullptr;
}

bool FontRealization::shape(const char* text, int count, ShapedText& shaped)
{
    shaped = ShapedText{};
    if (count <= 0)
        return true;
    const std::string_view key(text, static_cast<size_t>(count));
    // drawGlyphRun puts underlines and strike-outs elsewhere than drawText does.
    if (font.underline() || font.strikeOut() || !shapes_like_draw_text(key))
        return false;
    const uint64_t thread = thread_serial();
    {
        const std::lock_guard guard(m_lock);
        const Measured* found = find(key);
        if (found != nullptr && found->shaped && found->shaped_on == thread) {
            shaped = found->glyphs;
            return true;
        }
    }
    shaped = shape_text(text_of(text, count, *this), font);
    count_laid_out(count);
    const std::lock_guard guard(m_lock);
    // Kept only beside the text's advance; a text drawn without being measured first
    // does not push another out.
    Measured* found = find(key);
    if (found != nullptr && (!found->shaped || found->shaped_on != thread)) {
        found->glyphs = shaped;
        found->shaped = true;
        found->shaped_on = thread;
    }
    return true;
}

namespace {

// A kept mask beyond this many bytes would cost more memory than drawing it again costs
// time: texts that large are few on a screen.
constexpr size_t kMaxKeptMaskBytes = 16384;

}

std::shared_ptr<const GlyphMask> FontRealization::mask(const char* text, int count)
{
    if (count <= 0 || !g_keep_masks.load(std::memory_order_relaxed))
        return nullptr;
    const std::string_view key(text, static_cast<size_t>(count));
    int width = 0;
    {
        const std::lock_guard guard(m_lock);
        const Measured* found = find(key);
        // Kept only beside the text's advance, as its glyphs are.
        if (found == nullptr || !found->known)
            return nullptr;
        if (found->mask != nullptr)
            return found->mask;
        width = found->width;
    }
    ShapedText shaped;
    if (!shape(text, count, shaped))
        return nullptr;
    // The box draw_text gives the glyphs, with the text's start at the origin.
    const double margin = text_metrics.tmHeight + text_metrics.tmMaxCharWidth + 2;
    const QRect box = QRectF(0, -text_metrics.tmAscent, width, text_metrics.tmHeight)
                          .adjusted(-margin, -margin, margin, margin)
                          .toAlignedRect();
    if (box.width() > kScratchMaskSide || box.height() > kScratchMaskSide)
        return nullptr;
    QImage image(box.size(), QImage::Format_Alpha8);
    if (image.isNull())
        return nullptr;
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, antialiased);
        painter.translate(-box.left(), -box.top());
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 0, 255));
        const QPointF origin(0, -shaped.ascent);
        for (const QGlyphRun& run : shaped.runs)
            painter.drawGlyphRun(origin, run);
    }
    // Cut to the bytes the glyphs covered.
    int left = box.width(), right = -1, top = box.height(), bottom = -1;
    for (int y = 0; y < box.height(); ++y) {
        const uint8_t* row = image.constScanLine(y);
        for (int x = 0; x < box.width(); ++x) {
            if (row[x] == 0)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    auto made = std::make_shared<GlyphMask>();
    if (right >= 0) {
        made->left = box.left() + left;
        made->top = box.top() + top;
        made->width = right - left + 1;
        made->height = bottom - top + 1;
        made->bytes.resize(static_cast<size_t>(made->width) * static_cast<size_t>(made->height));
        for (int y = 0; y < made->height; ++y)
            std::memcpy(made->bytes.data() + static_cast<size_t>(y) * made->width,
                        image.constScanLine(top + y) + left, static_cast<size_t>(made->width));
    }
    if (made->bytes.size() <= kMaxKeptMaskBytes) {
        const std::lock_guard guard(m_lock);
        Measured* found = find(key);
        if (found != nullptr && found->mask == nullptr)
            found->mask = made;
    }
    return made;
}

Font::Font(const LOGFONTA& record) : GdiObject(ObjectKind::Font), m_record(record)
{
}

Font::~Font() = default;

FontRealization* Font::realization()
{
    if (m_realization != nullptr)
        return m_realization.get();
    try {
        FontKey key(m_record);
        FontCache& cache = font_cache();
        {
            // A cached realization was made while a Qt GUI application existed, and
            // that application lives as long as the process.
            const std::lock_guard guard(cache.lock);
            const auto found = cache.realizations.find(key);
            if (found != cache.realizations.end()) {
                m_realization = found->second;
                return m_realization.get();
            }
        }
        if (!ensure_gui_application())
            return nullptr;
        QFont font = make_qt_font(m_record);
        const TEXTMETRICA text_metrics = text_metrics_of(m_record, font, QFontMetrics(font));
        auto made = std::make_shared<FontRealization>(std::move(font), text_metrics);
        const std::lock_guard guard(cache.lock);
        if (cache.realizations.size() >= FontCache::kLimit)
            cache.realizations.clear();
        // Another thread may have made the same one meanwhile; either serves.
        m_realization =
            cache.realizations.try_emplace(std::move(key), std::move(made)).first->second;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_realization.get();
}

namespace {

// The DC's font, ready for use; NULL with ERROR_NOT_ENOUGH_MEMORY when Qt cannot
// provide it.
FontRealization* dc_font(DeviceContext& dc)
{
    FontRealization* realization = dc.font().realization();
    if (realization == nullptr)
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
    return realization;
}

}

const QFont* qt_font_of(DeviceContext& dc)
{
    const FontRealization* realization = dc_font(dc);
    return realization != nullptr ? &realization->font : nullptr;
}

bool text_metrics_for(const LOGFONTA& record, TEXTMETRICA& metrics)
{
    Font font(record);
    const FontRealization* realization = font.realization();
    if (realization == nullptr)
        return false;
    metrics = realization->text_metrics;
    return true;
}

namespace {

// The text's layout relative to the reference point, before the escapement turns it.
struct TextLayout {
    double left;     // x of the text's start
    double baseline; // y of the baseline
    int width;
    int advance; // how far TA_UPDATECP moves the current position, along the baseline
};

TextLayout layout_text(UINT align, const TEXTMETRICA& tm, int width)
{
    TextLayout layout{};
    layout.width = width;
    switch (align & TA_CENTER) {
    case TA_RIGHT:
        layout.left = -width;
        layout.advance = -width;
        break;
    case TA_CENTER:
        layout.left = -(width / 2);
        layout.advance = 0;
        break;
    default:
        layout.left = 0;
        layout.advance = width;
        break;
    }
    switch (align & TA_BASELINE) {
    case TA_BASELINE:
        layout.baseline = 0;
        break;
    case TA_BOTTOM:
        layout.baseline = -tm.tmDescent;
        break;
    default:
        layout.baseline = tm.tmAscent;
        break;
    }
    return layout;
}

bool check_text(LPCSTR text, int count)
{
    if (count < 0 || (text == nullptr && count > 0)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Puts the DC's clip back as it was, whatever fails meanwhile: putting it back takes no
// memory.
class ClipRestorer {
public:
    explicit ClipRestorer(DeviceContext& dc) : m_dc(dc), m_held(dc.hold_clip()) {}
    ~ClipRestorer() { m_dc.put_back_clip(std::move(m_held)); }
    ClipRestorer(const ClipRestorer&) = delete;
    ClipRestorer& operator=(const ClipRestorer&) = delete;

private:
    DeviceContext& m_dc;
    DeviceContext::HeldClip m_held;
};

// The text's cell in the background colour (OPAQUE mode).
void paint_background(DeviceContext& dc, const QTransform& place, const QRectF& cell,
                      const QRectF& bounds)
{
    const Surface& surface = dc.surface();
    Paint background;
    background.colour = surface.device_pixel(dc.background_colour);
    paint_coverage(
        surface, bounds,
        [&](QPainter& painter) {
            painter.setTransform(place, true);
            painter.fillRect(cell, QColor(0, 0, 0, 255));
        },
        background, R2_COPYPEN, &dc.scratch_mask());
}

// Blends a smooth text's visible part (`first`, width by height bytes of the mask, onto
// surface pixel (x, y)) by copying the mask's blend over the background, where every
// pixel under it has the same value and the clip takes them all; false, nothing drawn,
// otherwise.
bool put_blended(const Surface& surface, const std::optional<QRegion>& clip, const GlyphMask& mask,
                 const uint8_t* first, int x, int y, int width, int height, uint32_t colour)
{
    // Larger texts are few and their blends would cost memory.
    constexpr size_t kMaxBlendedPixels = 4096;
    if (mask.bytes.size() > kMaxBlendedPixels)
        return false;
    const uint32_t below = *surface.pixel(x, y);
    // The first row all of one value (each pixel as the one after it), then every other
    // row as the first: compared by the C library's memcmp, which takes the widest loads
    // the processor has.
    const uint32_t* first_row = surface.pixel(x, y);
    const size_t row_bytes = static_cast<size_t>(width) * sizeof(uint32_t);
    if (std::memcmp(first_row, first_row + 1, row_bytes - sizeof(uint32_t)) != 0)
        return false;
    // A clip of one rectangle around the pixels takes them all without a look at its
    // mask (a list's cells are drawn within such a clip).
    const bool clip_takes_all =
        surface.clip == nullptr || (clip.has_value() && clip->rectCount() == 1 &&
                                    clip->boundingRect().contains(QRect(x, y, width, height)));
    for (int r = 0; r < height; ++r) {
        if (r > 0 && std::memcmp(surface.pixel(x, y + r), first_row, row_bytes) != 0)
            return false;
        if (clip_takes_all)
            continue;
        const uint8_t* clip_row = surface.clip_row(x, y + r);
        if (clip_row != nullptr && std::memchr(clip_row, 0, static_cast<size_t>(width)) != nullptr)
            return false;
    }
    std::shared_ptr<const BlendedText> blended;
    {
        const std::lock_guard guard(mask.lock);
        blended = mask.blended;
    }
    if (blended == nullptr || blended->colour != colour || blended->below != below ||
        blended->alpha != surface.alpha) {
        // The blend of the whole mask, by the same code as any other.
        auto made = std::make_shared<BlendedText>();
        made->colour = colour;
        made->below = below;
        made->alpha = surface.alpha;
        made->pixels.assign(mask.bytes.size(), below);
        Surface plain;
        plain.top_row = made->pixels.data();
        plain.stride = mask.width;
        plain.width = mask.width;
        plain.height = mask.height;
        plain.alpha = surface.alpha;
        blend_mask(plain, mask.bytes.data(), mask.width, 0, 0, mask.width, mask.height, colour);
        const std::lock_guard guard(mask.lock);
        mask.blended = made;
        blended = std::move(made);
    }
    const ptrdiff_t offset = first - mask.bytes.data();
    for (int r = 0; r < height; ++r)
        std::memcpy(surface.pixel(x, y + r), blended->pixels.data() + offset + r * mask.width,
                    static_cast<size_t>(width) * sizeof(uint32_t));
    return true;
}

// Puts a kept mask on the surface with the text's start at (x, y), as paint_coverage
// would put the coverage it drew there, within `cut` as well as the DC's clip (`clip`,
// whose mask the surface carries).
void put_mask(const Surface& surface, const std::optional<QRegion>& clip, const GlyphMask& mask,
              int64_t x, int64_t y, const Paint& paint, bool graded, const QRect& cut)
{
    const int64_t left = x + mask.left;
    const int64_t top = y + mask.top;
    const int64_t x0 = std::max<int64_t>({left, 0, cut.x()});
    const int64_t y0 = std::max<int64_t>({top, 0, cut.y()});
    const int64_t x1 =
        std::min<int64_t>({left + mask.width, surface.width, int64_t{cut.x()} + cut.width()});
    const int64_t y1 =
        std::min<int64_t>({top + mask.height, surface.height, int64_t{cut.y()} + cut.height()});
    if (x0 >= x1 || y0 >= y1)
        return;
    const uint8_t* first = mask.bytes.data() + (y0 - top) * mask.width + (x0 - left);
    const auto width = static_cast<int>(x1 - x0);
    const auto height = static_cast<int>(y1 - y0);
    if (graded) {
        if (!put_blended(surface, clip, mask, first, static_cast<int>(x0), static_cast<int>(y0),
                         width, height, paint.colour))
            blend_mask(surface, first, mask.width, static_cast<int>(x0), static_cast<int>(y0),
                       width, height, paint.colour);
    } else
        composite_mask(surface, first, mask.width, static_cast<int>(x0), static_cast<int>(y0),
                       width, height, paint, R2_COPYPEN);
}

// Draws the text from its kept mask where it is unturned, else from its shaped glyphs
// where the font can keep them, else through drawText: all give the same pixels, the
// glyphs without shaping the text again and the mask without drawing them again. A text
// that misses the surface is not shaped at all.
//
// With `cut` (device pixels), the text is drawn within it as well as within the DC's
// clip: a kept mask is put on the pixels of both, every other way of drawing goes
// through the DC's clip cut to it for the while.
void draw_text(DeviceContext& dc, FontRealization& font, const QTransform& place, bool turned,
               const TextLayout& layout, const char* text, int count, const QRect* cut,
               std::shared_ptr<const GlyphMask> kept)
{
    const Surface& surface = dc.surface();
    if (surface.is_empty())
        return;
    Paint foreground;
    foreground.colour = surface.device_pixel(dc.text_colour);
    const QRect whole(0, 0, surface.width, surface.height);
    // Unturned over a transparent background, a text whose coverage is kept is put on the
    // pixels of the surface, the clip and the cut: one beyond the surface puts none, so
    // its bounds need no working out (a list's texts are drawn so, one per cell).
    if (!turned && kept != nullptr && dc.background_mode != OPAQUE) {
        put_mask(surface, dc.clip(), *kept, std::llround(place.dx() + layout.left),
                 std::llround(place.dy() + layout.baseline), foreground, font.antialiased,
                 cut != nullptr ? *cut : whole);
        return;
    }
    const TEXTMETRICA& tm = font.text_metrics;
    const QRectF cell(layout.left, layout.baseline - tm.tmAscent, layout.width, tm.tmHeight);
    // Italic and wide glyphs may reach past their cell.
    const double margin = tm.tmHeight + tm.tmMaxCharWidth;
    const QRectF bounds = place.mapRect(cell.adjusted(-margin, -margin, margin, margin));
    if ((bounds.adjusted(-2, -2, 2, 2) & QRectF(whole)).isEmpty())
        return;
    // Unturned, the start lies on a whole pixel: the reference point and the layout's
    // offsets are whole numbers. An opaque background under a cut is left to the clip.
    if (!turned && (cut == nullptr || dc.background_mode != OPAQUE)) {
        if (const std::shared_ptr<const GlyphMask> mask =
                kept != nullptr ? std::move(kept) : font.mask(text, count)) {
            if (dc.background_mode == OPAQUE && layout.width > 0)
                paint_background(dc, place, cell, bounds);
            put_mask(surface, dc.clip(), *mask, std::llround(place.dx() + layout.left),
                     std::llround(place.dy() + layout.baseline), foreground, font.antialiased,
                     cut != nullptr ? *cut : whole);
            return;
        }
    }
    std::optional<ClipRestorer> restore;
    if (cut != nullptr) {
        restore.emplace(dc);
        dc.set_clip(dc.clip().value_or(QRegion(whole)) & QRegion(*cut));
    }
    if (dc.background_mode == OPAQUE && layout.width > 0)
        paint_background(dc, place, cell, bounds);
    paint_coverage(
        surface, bounds,
        [&](QPainter& painter) {
            painter.setTransform(place, true);
            painter.setFont(font.font);
            painter.setPen(QColor(0, 0, 0, 255));
            ShapedText shaped;
            if (!font.shape(text, count, shaped)) {
                count_laid_out(count);
                painter.drawText(QPointF(layout.left, layout.baseline), text_of(text, count, font));
                return;
            }
            const QPointF origin(layout.left, layout.baseline - shaped.ascent);
            for (const QGlyphRun& run : shaped.runs)
                painter.drawGlyphRun(origin, run);
        },
        foreground, R2_COPYPEN, &dc.scratch_mask(),
        font.antialiased ? Coverage::Graded : Coverage::Solid);
}

// Draws a long text from its pieces: only those that can reach the surface, within the
// cut and the DC's clip, are shaped and drawn, each where the whole text's layout puts
// it; the text's pixels are those drawing it whole gives. Pieces are measured from the
// text's left end up to the far end of what can be reached.
void draw_text_in_pieces(DeviceContext& dc, FontRealization& font, const QTransform& place,
                         const TextLayout& layout, TextPieces& pieces, const QRect* cut)
{
    const Surface& surface = dc.surface();
    if (surface.is_empty())
        return;
    QRect reach(0, 0, surface.width, surface.height);
    if (cut != nullptr)
        reach &= *cut;
    if (dc.clip().has_value())
        reach &= dc.clip()->boundingRect();
    if (reach.isEmpty())
        return;
    const TEXTMETRICA& tm = font.text_metrics;
    // Italic and wide glyphs may reach past their cell.
    const double margin = tm.tmHeight + tm.tmMaxCharWidth;
    const QRectF cell(layout.left, layout.baseline - tm.tmAscent, layout.width, tm.tmHeight);
    // The reach in the text's own frame, where the baseline runs along x: `place` only
    // moves and turns, so the pieces that meet its span along x can land in it.
    const QRectF span = place.inverted().mapRect(QRectF(reach).adjusted(-2, -2, 2, 2));
    if (span.bottom() < cell.top() - margin || span.top() > cell.bottom() + margin)
        return;
    // The span from the text's left end, where its first piece starts or its last ends.
    const double from = span.left() - layout.left - margin;
    const double to = span.right() - layout.left + margin;
    std::vector<TextPiece> shown;
    pieces.pieces_between(font.font, from, to, shown);
    if (shown.empty() && !(dc.background_mode == OPAQUE && layout.width > 0))
        return;

    Paint foreground;
    foreground.colour = surface.device_pixel(dc.text_colour);
    std::optional<ClipRestorer> restore;
    if (cut != nullptr) {
        restore.emplace(dc);
        dc.set_clip(dc.clip().value_or(QRegion(0, 0, surface.width, surface.height)) &
                    QRegion(*cut));
    }
    if (dc.background_mode == OPAQUE && layout.width > 0)
        paint_background(dc, place, cell,
                         place.mapRect(cell.adjusted(-margin, -margin, margin, margin)));
    if (shown.empty())
        return;
    const double first = layout.left + shown.front().start;
    const double last = layout.left + shown.back().start + shown.back().advance;
    const QRectF drawn(first - margin, cell.top() - margin, last - first + 2 * margin,
                       cell.height() + 2 * margin);
    // drawGlyphRun puts underlines and strike-outs elsewhere than drawText does.
    const bool by_glyphs = !font.font.underline() && !font.font.strikeOut();
    paint_coverage(
        surface, place.mapRect(drawn),
        [&](QPainter& painter) {
            painter.setTransform(place, true);
            painter.setFont(font.font);
            painter.setPen(QColor(0, 0, 0, 255));
            for (const TextPiece& piece : shown) {
                const QString piece_text = pieces.piece_text(piece);
                count_laid_out(piece.end - piece.begin);
                const double x = layout.left + piece.start;
                const Qt::LayoutDirection direction = piece_direction(piece);
                if (!by_glyphs) {
                    painter.setLayoutDirection(direction);
                    painter.drawText(QPointF(x, layout.baseline), piece_text);
                    continue;
                }
                const ShapedText shaped = shape_text(piece_text, font.font, direction);
                const QPointF origin(x, layout.baseline - shaped.ascent);
                for (const QGlyphRun& run : shaped.runs)
                    painter.drawGlyphRun(origin, run);
            }
        },
        foreground, R2_COPYPEN, &dc.scratch_mask(),
        font.antialiased ? Coverage::Graded : Coverage::Solid);
}

}

}

BOOL platform::gdi::text_out(DeviceContext& dc, int x, int y, LPCSTR text, int count,
                             const QRect* cut) noexcept
{
    dc.record("TextOutA(%d, %d, \"%.*s\")", x, y, text != nullptr ? std::max(count, 0) : 0,
              text != nullptr ? text : "");
    if (!check_text(text, count))
        return FALSE;
    try {
        FontRealization* font = dc_font(dc);
        if (font == nullptr)
            return FALSE;
        const bool update_position = (dc.text_align & TA_UPDATECP) != 0;
        const POINT origin = update_position ? dc.position : POINT{x, y};
        // The text is placed on device pixels; the current position stays logical.
        const int64_t device_x = dc.device_x(origin.x);
        const int64_t device_y = dc.device_y(origin.y);
        if (!is_curve_coordinate(origin.x) || !is_curve_coordinate(origin.y) ||
            !is_curve_coordinate(device_x) || !is_curve_coordinate(device_y)) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        const bool into_path = dc.path_state == PathState::Open;
        const std::shared_ptr<TextPieces> pieces = into_path ? nullptr : font->pieces(text, count);
        std::shared_ptr<const GlyphMask> kept;
        int width = 0;
        if (pieces == nullptr)
            width = font->advance_and_mask(text, count, kept);
        else if ((dc.text_align & TA_CENTER) != TA_LEFT || update_position ||
                 dc.background_mode == OPAQUE)
            width = font->advance(text, count);
        // Else a long text's width is of no use: it starts at the reference point, and
        // its pieces are measured only as far as they can be seen.
        const TextLayout layout = layout_text(dc.text_align, font->text_metrics, width);
        const double angle = dc.font().record().lfEscapement / 10.0;
        QTransform place;
        place.translate(static_cast<double>(device_x), static_cast<double>(device_y));
        place.rotate(-angle);

        if (pieces != nullptr) {
            draw_text_in_pieces(dc, *font, place, layout, *pieces, cut);
        } else if (into_path) {
            count_laid_out(count);
            QPainterPath glyphs;
            glyphs.addText(QPointF(layout.left, layout.baseline), font->font,
                           text_of(text, count, *font));
            dc.path.addPath(place.map(glyphs));
            dc.figure_open = false;
        } else {
            draw_text(dc, *font, place, angle != 0, layout, text, count, cut, std::move(kept));
        }
        if (update_position) {
            const double radians = angle * kHalfTurnRadians / 180.0;
            dc.position.x =
                origin.x + static_cast<LONG>(std::lround(layout.advance * std::cos(radians)));
            dc.position.y =
                origin.y - static_cast<LONG>(std::lround(layout.advance * std::sin(radians)));
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

void platform::keep_text_masks(bool keep)
{
    gdi::g_keep_masks.store(keep, std::memory_order_relaxed);
}

using namespace platform::gdi;

extern "C" {

PLATFORM_API BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    return text_out(*dc, x, y, text, count, nullptr);
}

PLATFORM_API BOOL GetTextMetricsA(HDC hdc, LPTEXTMETRICA metrics) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    dc->record("GetTextMetricsA()");
    if (metrics == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const FontRealization* font = dc_font(*dc);
    if (font == nullptr)
        return FALSE;
    *metrics = font->text_metrics;
    return TRUE;
}

PLATFORM_API BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, LPSIZE size) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    dc->record("GetTextExtentPoint32A(\"%.*s\")", text != nullptr ? std::max(count, 0) : 0,
               text != nullptr ? text : "");
    if (!check_text(text, count) || size == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        FontRealization* font = dc_font(*dc);
        if (font == nullptr)
            return FALSE;
        size->cx = font->advance(text, count);
        size->cy = font->text_metrics.tmHeight;
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API BOOL GetTextExtentExPointA(HDC hdc, LPCSTR text, int count, int max_extent, LPINT fit,
                                        LPINT widths, LPSIZE size) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    if (!check_text(text, count) || size == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    try {
        FontRealization* font = dc_font(*dc);
        if (font == nullptr)
            return FALSE;
        // The extent of each prefix; a character goes whole, so a UTF-8 sequence is
        // measured with the bytes that complete it.
        int fitting = 0;
        for (int i = 1; i <= count; ++i) {
            const bool inside_sequence =
                i < count && (static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u;
            const int extent = font->advance(text, i);
            if (widths != nullptr)
                widths[i - 1] = extent;
            if (!inside_sequence && extent <= max_extent)
                fitting = i;
        }
        if (fit != nullptr)
            *fit = fitting;
        size->cx = count > 0 ? font->advance(text, count) : 0;
        size->cy = font->text_metrics.tmHeight;
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}
}

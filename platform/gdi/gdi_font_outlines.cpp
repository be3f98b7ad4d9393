// Font outlines and the enumeration of the installed faces: GetOutlineTextMetricsA,
// GetGlyphOutlineA and EnumFontFamiliesExA, from Qt's raw fonts and font database.

#include "gdi/gdi_fonts.h"
#include "kernel/make_win32_error.h"
#include "qt/qt_application.h"

#include <QtGui/QFontDatabase>
#include <QtGui/QPainterPath>
#include <QtGui/QRawFont>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

using namespace platform::gdi;

namespace {

// The raw font of the DC's font at its pixel size; invalid when Qt cannot give one.
QRawFont raw_font_of(DeviceContext& dc)
{
    // qt_font_of gives NULL when Qt cannot provide the font; the default QRawFont is then invalid,
    // which is what callers test with isValid.
    const QFont* font = qt_font_of(dc);
    return font != nullptr ? QRawFont::fromFont(*font) : QRawFont();
}

// std::lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
LONG rounded(double value)
{
    return static_cast<LONG>(std::lround(value));
}

// 16.16 fixed point, kept to the range of the format.
FIXED fixed_of(double value)
{
    // Clamping happens before the integer cast, so the cast never sees a value outside int32_t.
    // The two halves then come out as the signed whole part and the unsigned fraction: 1.5 scales
    // to 0x00018000, giving value 1 and fract 0x8000; -0.5 scales to 0xFFFF8000, giving value -1
    // and fract 0x8000, that is -1 + 0.5.
    const double scaled = std::clamp(std::round(value * 65536.0),
                                     static_cast<double>(std::numeric_limits<int32_t>::min()),
                                     static_cast<double>(std::numeric_limits<int32_t>::max()));
    const auto packed = static_cast<uint32_t>(static_cast<int32_t>(scaled));
    FIXED fixed;
    fixed.fract = static_cast<WORD>(packed & 0xFFFFu);
    fixed.value = static_cast<SHORT>(static_cast<int16_t>(packed >> 16));
    return fixed;
}

bool is_identity(const MAT2& m)
{
    // Only exact 1.0 and 0.0 count, so any scaled or rotated matrix fails and GetGlyphOutlineA
    // rejects it.
    auto is = [](const FIXED& f, int value) { return f.fract == 0 && f.value == value; };
    return is(m.eM11, 1) && is(m.eM12, 0) && is(m.eM21, 0) && is(m.eM22, 1);
}

// The outline in the layout of GGO_NATIVE: a polygon header per subpath, then line
// and cubic records. Qt's y runs downwards; the outline's runs upwards.
class OutlineWriter {
public:
    // A MoveTo closes the open polygon and starts the next one, so each subpath of the glyph
    // becomes one TTPOLYGONHEADER with its records.
    void write(const QPainterPath& path)
    {
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                end_polygon();
                begin_polygon(e);
                break;
            case QPainterPath::LineToElement:
                add_point(TT_PRIM_LINE, e);
                break;
            case QPainterPath::CurveToElement:
                // Qt stores a cubic as a CurveToElement (the first control point) followed by two
                // data elements (the second control point and the end point). All three go out as
                // one curve, and the skip of 2 stops the data elements from being read again. A
                // truncated curve writes nothing.
                if (i + 2 < path.elementCount()) {
                    add_point(TT_PRIM_CSPLINE, e);
                    add_point(TT_PRIM_CSPLINE, path.elementAt(i + 1));
                    add_point(TT_PRIM_CSPLINE, path.elementAt(i + 2));
                }
                i += 2;
                break;
            default:
                break;
            }
        }
        // The last subpath is closed here; a path with no MoveTo leaves the bytes empty.
        end_polygon();
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    void begin_polygon(const QPainterPath::Element& start)
    {
        // Offsets are kept rather than pointers because append may reallocate m_bytes.
        m_polygon = m_bytes.size();
        TTPOLYGONHEADER header{};
        header.dwType = TT_POLYGON_TYPE;
        header.pfxStart = point_of(start);
        m_start = start;
        append(&header, sizeof header);
        // Zero can mark "no record" because a record always follows its polygon header, so its
        // offset is never 0.
        m_record = 0;
        m_in_polygon = true;
    }
    void add_point(WORD kind, const QPainterPath::Element& e)
    {
        // Points that come before any MoveTo are dropped.
        if (!m_in_polygon)
            return;
        // Consecutive points of one kind share a record. For example, LineTo, LineTo, CurveTo
        // gives a line record with cpfx 2, then a curve record with cpfx 3. The head {kind, 0} is
        // the wType and cpfx of a TTPOLYCURVE.
        if (m_record == 0 || record()->wType != kind) {
            m_record = m_bytes.size();
            const WORD head[2] = {kind, 0};
            append(head, sizeof head);
        }
        const POINTFX point = point_of(e);
        append(&point, sizeof point);
        // record() is taken again after the append, since the append may have moved the buffer.
        ++record()->cpfx;
        m_last = e;
    }
    void end_polygon()
    {
        if (!m_in_polygon)
            return;
        // Every polygon ends at its start: a line closes one that does not.
        if (m_record == 0 || m_last.x != m_start.x || m_last.y != m_start.y) {
            m_record = 0;
            add_point(TT_PRIM_LINE, m_start);
        }
        // The byte count covers the header and all its records, and is written over the header's
        // first DWORD, the cb field of TTPOLYGONHEADER.
        const auto size = static_cast<DWORD>(m_bytes.size() - m_polygon);
        std::memcpy(m_bytes.data() + m_polygon, &size, sizeof size);
        m_in_polygon = false;
    }
    // The pointer is only good until the next append.
    TTPOLYCURVE* record() { return reinterpret_cast<TTPOLYCURVE*>(m_bytes.data() + m_record); }
    static POINTFX point_of(const QPainterPath::Element& e)
    {
        // For example, a Qt point at (3, -10), above the baseline, becomes (3.0, 10.0).
        return POINTFX{fixed_of(e.x), fixed_of(-e.y)};
    }
    void append(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }

    // m_polygon is the offset of the open polygon's header, m_start the point the polygon must end
    // at, and m_last the last point written.
    std::vector<uint8_t> m_bytes;
    size_t m_polygon = 0;
    size_t m_record = 0; // 0: no record open in this polygon
    bool m_in_polygon = false;
    QPainterPath::Element m_start{};
    QPainterPath::Element m_last{};
};

// ---- Enumeration ------------------------------------------------------------------

struct CharacterSet {
    BYTE number;
    QFontDatabase::WritingSystem writing;
};

// Four character sets map to Latin, so a face with Latin coverage is listed under each of them.
// The order decides which single set is reported for an empty name with DEFAULT_CHARSET.
constexpr CharacterSet kCharacterSets[] = {
    {ANSI_CHARSET, QFontDatabase::Latin},       {EASTEUROPE_CHARSET, QFontDatabase::Latin},
    {TURKISH_CHARSET, QFontDatabase::Latin},    {BALTIC_CHARSET, QFontDatabase::Latin},
    {RUSSIAN_CHARSET, QFontDatabase::Cyrillic}, {GREEK_CHARSET, QFontDatabase::Greek},
    {HEBREW_CHARSET, QFontDatabase::Hebrew},    {ARABIC_CHARSET, QFontDatabase::Arabic},
    {THAI_CHARSET, QFontDatabase::Thai},        {SYMBOL_CHARSET, QFontDatabase::Symbol},
};

bool covers(const QString& family, const CharacterSet& set)
{
    return QFontDatabase::writingSystems(family).contains(set.writing);
}

BYTE pitch_and_family_of(const QString& family)
{
    // Fixed pitch wins over the name test. Otherwise "Book Serif" gives FF_ROMAN, while "Book Sans
    // Serif" and "Book" give FF_SWISS.
    if (QFontDatabase::isFixedPitch(family))
        return FIXED_PITCH | FF_MODERN;
    const bool serif = family.contains(QLatin1String("Serif"), Qt::CaseInsensitive) &&
                       !family.contains(QLatin1String("Sans"), Qt::CaseInsensitive);
    return VARIABLE_PITCH | (serif ? FF_ROMAN : FF_SWISS);
}

}

extern "C" {

PLATFORM_API UINT GetOutlineTextMetricsA(HDC hdc, UINT size, LPOUTLINETEXTMETRICA metrics) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return 0;
    dc->record("GetOutlineTextMetricsA(%u)", size);
    // A null buffer only asks for the size; `size` is then ignored.
    if (metrics == nullptr)
        return sizeof(OUTLINETEXTMETRICA);
    try {
        const QRawFont raw = raw_font_of(*dc);
        TEXTMETRICA text{};
        // Both Qt's raw font and the DC's text metrics are needed; either failing gives 0.
        if (!raw.isValid() || GetTextMetricsA(hdc, &text) == FALSE)
            return 0;
        OUTLINETEXTMETRICA outline{};
        outline.otmSize = sizeof outline;
        outline.otmTextMetrics = text;
        // The em square is kept at least 1 so it is never 0.
        outline.otmEMSquare = static_cast<UINT>(std::max(1.0, std::round(raw.unitsPerEm())));
        outline.otmAscent = rounded(raw.ascent());
        // QRawFont's descent is positive below the baseline; here it is negative, so a descent of
        // 3.6 gives -4.
        outline.otmDescent = -rounded(raw.descent());
        // Negative values are clamped to 0 before the unsigned conversion, so they cannot wrap to
        // huge numbers.
        outline.otmLineGap = static_cast<UINT>(std::max<LONG>(0, rounded(raw.leading())));
        outline.otmsCapEmHeight = static_cast<UINT>(std::max<LONG>(0, rounded(raw.capHeight())));
        outline.otmsXHeight = static_cast<UINT>(std::max<LONG>(0, rounded(raw.xHeight())));
        // The box is built from the text metrics in y-up form: top is the ascent and bottom is
        // minus the descent.
        outline.otmrcFontBox = RECT{0, text.tmAscent, text.tmMaxCharWidth, -text.tmDescent};
        outline.otmMacAscent = outline.otmAscent;
        outline.otmMacDescent = outline.otmDescent;
        outline.otmMacLineGap = outline.otmLineGap;
        outline.otmusMinimumPPEM = 1;
        outline.otmsStrikeoutSize =
            static_cast<UINT>(std::max<LONG>(1, rounded(raw.lineThickness())));
        // The strikeout sits at half the x-height: an x-height of 9 gives 4.5, which rounds to 5.
        outline.otmsStrikeoutPosition = rounded(raw.xHeight() / 2.0);
        outline.otmsUnderscoreSize = std::max<LONG>(1, rounded(raw.lineThickness()));
        outline.otmsUnderscorePosition = -rounded(raw.underlinePosition());
        // A smaller size copies only the first `size` bytes and returns that count, so a size of 0
        // returns 0.
        const UINT count = std::min<UINT>(size, sizeof outline);
        std::memcpy(metrics, &outline, count);
        return count;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

PLATFORM_API DWORD GetGlyphOutlineA(HDC hdc, UINT character, UINT format, LPGLYPHMETRICS metrics,
                                    DWORD size, LPVOID buffer, const MAT2* transform) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return GDI_ERROR;
    dc->record("GetGlyphOutlineA(%u, %u, %u)", character, format, size);
    // Only the GGO_GLYPH_INDEX bit is stripped, so any other flag added to the format fails the
    // check below.
    const UINT kind = format & ~UINT{GGO_GLYPH_INDEX};
    // GGO_NATIVE and GGO_BEZIER both give the same bytes from OutlineWriter.
    if (metrics == nullptr || transform == nullptr || !is_identity(*transform) ||
        (kind != GGO_METRICS && kind != GGO_NATIVE && kind != GGO_BEZIER)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return GDI_ERROR;
    }
    try {
        const QRawFont raw = raw_font_of(*dc);
        if (!raw.isValid()) {
            // An invalid raw font is reported as out of memory, just as qt_font_of reports it.
            platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
            return GDI_ERROR;
        }
        quint32 glyph = character;
        // Without GGO_GLYPH_INDEX, the character is one UCS-4 code point; one the font cannot map
        // falls to glyph 0.
        if ((format & GGO_GLYPH_INDEX) == 0) {
            const char32_t code = character;
            const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(&code, 1));
            glyph = glyphs.isEmpty() ? 0 : glyphs.front();
        }
        const QPainterPath path = raw.pathForGlyph(glyph);
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{glyph});
        const QRectF box = path.boundingRect();
        GLYPHMETRICS measured{};
        // The black box is kept at least 1x1, so an empty glyph such as a space gets a 1x1 box.
        measured.gmBlackBoxX = static_cast<UINT>(std::max(1.0, std::ceil(box.width())));
        measured.gmBlackBoxY = static_cast<UINT>(std::max(1.0, std::ceil(box.height())));
        // The left edge is floored and Qt's negative top is flipped up and ceiled: a box from x
        // 0.4 with top -9.2 gives an origin of (0, 10).
        measured.gmptGlyphOrigin = POINT{static_cast<LONG>(std::floor(box.left())),
                                         static_cast<LONG>(std::ceil(-box.top()))};
        const double advance = advances.isEmpty() ? 0.0 : advances.front().x();
        // The advance is rounded and then clamped to the SHORT range, so 7.5 gives 8.
        measured.gmCellIncX = static_cast<SHORT>(std::clamp(std::lround(advance), -32768L, 32767L));
        measured.gmCellIncY = 0;
        *metrics = measured;
        if (kind == GGO_METRICS)
            return 0;
        OutlineWriter writer;
        writer.write(path);
        const std::vector<uint8_t>& data = writer.bytes();
        const auto needed = static_cast<DWORD>(data.size());
        // A null buffer or a size of 0 only asks for the byte count of the outline.
        if (buffer == nullptr || size == 0)
            return needed;
        // A buffer that is too small is left untouched.
        if (size < needed) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return GDI_ERROR;
        }
        std::memcpy(buffer, data.data(), needed);
        return needed;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return GDI_ERROR;
    }
}

PLATFORM_API int EnumFontFamiliesExA(HDC hdc, LPLOGFONTA font, FONTENUMPROCA procedure, LPARAM data,
                                     DWORD flags) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return 0;
    dc->record("EnumFontFamiliesExA()");
    // Only a flags value of 0 is accepted.
    if (font == nullptr || procedure == nullptr || flags != 0) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return 0;
    }
    try {
        // The Qt font database needs the GUI application to exist first.
        if (!platform::ensure_gui_application()) {
            platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        // strnlen stops at LF_FACESIZE, so a name without a terminator is read only within the
        // array.
        const size_t name_length = strnlen(font->lfFaceName, LF_FACESIZE);
        const QString asked =
            QString::fromUtf8(font->lfFaceName, static_cast<qsizetype>(name_length));
        // The faces and the names they are reported under.
        std::vector<std::pair<QString, QByteArray>> faces;
        // An empty name lists every family under its own UTF-8 name. A given name is listed under
        // the caller's spelling but measured with the face that draws it. A name that no installed
        // face matches lists nothing.
        if (name_length == 0) {
            for (const QString& family : QFontDatabase::families())
                faces.emplace_back(family, family.toUtf8());
        } else if (const QString face = installed_face(asked); !face.isEmpty()) {
            faces.emplace_back(face,
                               QByteArray(font->lfFaceName, static_cast<qsizetype>(name_length)));
        }
        // When nothing is listed, the result stays 1 and the procedure is never called.
        int answer = 1;
        for (const auto& [face, reported] : faces) {
            std::vector<BYTE> sets;
            for (const CharacterSet& set : kCharacterSets) {
                // DEFAULT_CHARSET asks for every set in the table.
                const bool wanted =
                    font->lfCharSet == DEFAULT_CHARSET || font->lfCharSet == set.number;
                if (wanted && covers(face, set)) {
                    sets.push_back(set.number);
                    // Every face once for an empty name and any set.
                    if (name_length == 0 && font->lfCharSet == DEFAULT_CHARSET)
                        break;
                }
            }
            // A face with no wanted set is never passed to the procedure; otherwise the procedure
            // is called once per set.
            for (const BYTE set : sets) {
                LOGFONTA record{};
                record.lfHeight = 16;
                record.lfWeight = FW_NORMAL;
                record.lfCharSet = set;
                record.lfPitchAndFamily = pitch_and_family_of(face);
                // At most LF_FACESIZE - 1 bytes are copied, so the zeroed last byte of record{}
                // stays as the terminator.
                std::memcpy(
                    record.lfFaceName, reported.constData(),
                    std::min<size_t>(static_cast<size_t>(reported.size()), LF_FACESIZE - 1));
                TEXTMETRICA metrics{};
                // One face whose metrics cannot be made ends the whole enumeration with 0.
                if (!text_metrics_for(record, metrics)) {
                    platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
                    return 0;
                }
                const DWORD type =
                    QFontDatabase::isScalable(face) ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
                answer = procedure(&record, &metrics, type, data);
                // A procedure that returns 0 stops the enumeration; otherwise its last answer is
                // returned.
                if (answer == 0)
                    return 0;
            }
        }
        return answer;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}
}

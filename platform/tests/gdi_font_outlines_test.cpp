// Outline metrics, glyph outlines and the enumeration of faces. No metric is pinned:
// the tests compare what the calls give with each other.

#include "test_support/gdi_test_support.h"

#include <cstring>
#include <string>
#include <vector>

namespace gdi_font_outlines_tests {

namespace {

using gdi_test::MemorySurface;

// The identity matrix that every GetGlyphOutlineA call here passes. Each entry is a FIXED written
// {fract, value}, so {0, 1} is exactly 1.0 and {0, 0} is 0.0.
constexpr MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// A positive height asks for that cell height, and a negative one asks for that character (em)
// height. strncpy copies at most LF_FACESIZE - 1 bytes, so the zero-initialised last byte keeps
// the face name terminated.
HFONT make_font(const char* face, LONG height)
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = FW_NORMAL;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&font);
}

double value_of(const FIXED& f)
{
    // Converts 16.16 fixed point, where value is signed and fract is unsigned. Value 3 with fract
    // 32768 gives 3.5, and -0.25 is stored as value -1 with fract 49152, giving -1 + 0.75.
    return f.value + f.fract / 65536.0;
}

// One contour of a glyph. kinds runs parallel to points, tagging each point with the primitive it
// came from. start is the header's pfxStart and is not repeated in points.
struct GlyphPolygon {
    POINTFX start;
    std::vector<WORD> kinds;
    std::vector<POINTFX> points;
};

// Walks GGO_NATIVE data, checking every size on the way.
std::vector<GlyphPolygon> polygons_of(const std::vector<uint8_t>& data)
{
    std::vector<GlyphPolygon> polygons;
    size_t offset = 0;
    // Each polygon is a TTPOLYGONHEADER followed by curve records. Its cb counts the header as
    // well, so offset + cb is where the next polygon begins.
    while (offset < data.size()) {
        TTPOLYGONHEADER header;
        // ASSERT macros need a function returning void, so this value-returning walker can only
        // record failures with EXPECT.
        EXPECT_LE(offset + sizeof header, data.size());
        std::memcpy(&header, data.data() + offset, sizeof header);
        EXPECT_EQ(header.dwType, static_cast<DWORD>(TT_POLYGON_TYPE));
        EXPECT_LE(offset + header.cb, data.size());
        GlyphPolygon polygon{header.pfxStart, {}, {}};
        size_t at = offset + sizeof header;
        // Each record is two WORDs, the primitive kind and the point count, followed by that many
        // POINTFX. memcpy reads them from byte offsets that need not be aligned for the structs.
        while (at < offset + header.cb) {
            WORD kind;
            WORD count;
            std::memcpy(&kind, data.data() + at, 2);
            std::memcpy(&count, data.data() + at + 2, 2);
            EXPECT_TRUE(kind == TT_PRIM_LINE || kind == TT_PRIM_CSPLINE) << kind;
            if (kind == TT_PRIM_CSPLINE) {
                // A cubic record must hold whole triples of points: two control points and an end
                // point each.
                EXPECT_EQ(count % 3, 0);
            }
            for (WORD i = 0; i < count; ++i) {
                POINTFX p;
                // POINTFX is 8 bytes, so point i sits at at + 4 + 8 * i. A record of three points
                // therefore spans 4 + 24 = 28 bytes, which is the step taken below.
                std::memcpy(&p, data.data() + at + 4 + i * sizeof p, sizeof p);
                polygon.kinds.push_back(kind);
                polygon.points.push_back(p);
            }
            at += 4 + count * sizeof(POINTFX);
        }
        // The records must fill the polygon exactly, with no bytes left over and none overrun.
        EXPECT_EQ(at, offset + header.cb);
        polygons.push_back(polygon);
        // A zero cb would never move offset, so stopping here keeps the outer loop finite.
        if (header.cb == 0)
            break;
        offset += header.cb;
    }
    return polygons;
}

// Owns a 16 by 16 surface and at most one font selected into it. The destructor selects the stock
// SYSTEM_FONT back first, so the owned font is never deleted while it is selected.
class OutlineTest : public testing::Test {
protected:
    OutlineTest() : m_surface(16, 16) {}
    ~OutlineTest() override
    {
        if (m_font != nullptr) {
            SelectObject(dc(), GetStockObject(SYSTEM_FONT));
            DeleteObject(m_font);
        }
    }
    HDC dc() { return m_surface.dc(); }
    // The new font is selected before the old one is deleted, so the font being deleted is no
    // longer in the DC. On a null font, the ASSERT fails the test and returns from this helper
    // only, leaving the previous font in place.
    void use_font(HFONT font)
    {
        ASSERT_NE(font, nullptr);
        SelectObject(dc(), font);
        if (m_font != nullptr)
            DeleteObject(m_font);
        m_font = font;
    }
    // Uses the two-call pattern. A zero-sized request returns the byte count, and a second call
    // fills a buffer of exactly that size. metrics is filled by both calls. A glyph with no
    // outline gives size 0 and an empty vector, so the second call is skipped.
    std::vector<uint8_t> outline(UINT character, GLYPHMETRICS& metrics)
    {
        const DWORD size =
            GetGlyphOutlineA(dc(), character, GGO_NATIVE, &metrics, 0, nullptr, &kIdentity);
        EXPECT_NE(size, GDI_ERROR);
        std::vector<uint8_t> data(size);
        if (size > 0) {
            EXPECT_EQ(GetGlyphOutlineA(dc(), character, GGO_NATIVE, &metrics, size, data.data(),
                                       &kIdentity),
                      size);
        }
        return data;
    }

private:
    MemorySurface m_surface;
    HFONT m_font = nullptr;
};

}

TEST_F(OutlineTest, AFontOfTheEmSquaresHeightMeasuresInDesignUnits)
{
    use_font(make_font("Liberation Sans", 20));
    OUTLINETEXTMETRICA small{};
    // A null buffer asks for the record's size. With no extra string data, the size is expected to
    // be exactly the struct.
    EXPECT_EQ(GetOutlineTextMetricsA(dc(), 0, nullptr), sizeof(OUTLINETEXTMETRICA));
    ASSERT_EQ(GetOutlineTextMetricsA(dc(), sizeof small, &small), sizeof small);
    ASSERT_GT(small.otmEMSquare, 100u);
    GLYPHMETRICS at_twenty{};
    outline('H', at_twenty);

    // At the em square's size the glyph's advance is its design advance: the advance at
    // size 20 scaled up, within the rounding of both.
    use_font(make_font("Liberation Sans", -static_cast<LONG>(small.otmEMSquare)));
    OUTLINETEXTMETRICA large{};
    ASSERT_NE(GetOutlineTextMetricsA(dc(), sizeof large, &large), 0u);
    EXPECT_EQ(large.otmEMSquare, small.otmEMSquare);
    EXPECT_GT(large.otmTextMetrics.tmHeight, static_cast<LONG>(small.otmEMSquare))
        << "the cell is taller than the em";
    GLYPHMETRICS design{};
    outline('H', design);
    // scale is the ratio of the two cell heights. For example, heights 23 and 2355 give about
    // 102.4, so an advance of 11 at size 20 predicts about 1126. The tolerance of 2 * scale allows
    // two pixels of rounding at size 20.
    const double scale =
        static_cast<double>(large.otmTextMetrics.tmHeight) / small.otmTextMetrics.tmHeight;
    EXPECT_NEAR(design.gmCellIncX, at_twenty.gmCellIncX * scale, 2 * scale);

    // A part of the record: only that many bytes.
    OUTLINETEXTMETRICA part{};
    // The sentinel sits past otmSize, the record's first UINT. Finding 7 still there after a
    // 4-byte request shows nothing beyond those bytes was written.
    part.otmEMSquare = 7;
    EXPECT_EQ(GetOutlineTextMetricsA(dc(), 4, &part), 4u);
    EXPECT_EQ(part.otmEMSquare, 7u);
}

TEST_F(OutlineTest, GlyphOutlinesAreClosedPolygonsOfLinesAndCubics)
{
    use_font(make_font("DejaVu Sans", 64));
    GLYPHMETRICS metrics{};
    const std::vector<uint8_t> data = outline('O', metrics);
    const std::vector<GlyphPolygon> polygons = polygons_of(data);
    // An O must have exactly two contours.
    ASSERT_EQ(polygons.size(), 2u) << "the outside and the counter of an O";
    bool curved = false;
    for (const GlyphPolygon& polygon : polygons) {
        ASSERT_FALSE(polygon.points.empty());
        const POINTFX& last = polygon.points.back();
        // memcmp compares both fixed coordinates bit for bit, so the contour must close exactly on
        // pfxStart.
        EXPECT_EQ(std::memcmp(&last, &polygon.start, sizeof last), 0) << "ends at its start";
        for (const WORD kind : polygon.kinds)
            curved = curved || kind == TT_PRIM_CSPLINE;
        // Every point lies in the black box, y upwards from the baseline.
        for (const POINTFX& p : polygon.points) {
            // gmptGlyphOrigin is the black box's top-left corner, with y up from the baseline. x
            // therefore spans origin.x to origin.x + BlackBoxX, and y spans origin.y down to
            // origin.y - BlackBoxY. One pixel of slack allows for fractional points against
            // integer box edges.
            EXPECT_GE(value_of(p.x), metrics.gmptGlyphOrigin.x - 1.0);
            EXPECT_LE(value_of(p.x),
                      metrics.gmptGlyphOrigin.x + static_cast<double>(metrics.gmBlackBoxX) + 1.0);
            EXPECT_LE(value_of(p.y), metrics.gmptGlyphOrigin.y + 1.0);
            EXPECT_GE(value_of(p.y),
                      metrics.gmptGlyphOrigin.y - static_cast<double>(metrics.gmBlackBoxY) - 1.0);
        }
    }
    EXPECT_TRUE(curved);
    // The origin's y is the top of the black box, which at height 64 must lie well above the
    // baseline.
    EXPECT_GT(metrics.gmptGlyphOrigin.y, 20) << "an O stands above the baseline";
    EXPECT_GT(metrics.gmCellIncX, 0);
}

TEST_F(OutlineTest, BlanksSizesAndRefusals)
{
    use_font(make_font("Liberation Serif", 30));
    GLYPHMETRICS metrics{};
    // A space has no outline, so the size is 0, yet its metrics are still filled in.
    EXPECT_EQ(GetGlyphOutlineA(dc(), ' ', GGO_NATIVE, &metrics, 0, nullptr, &kIdentity), 0u);
    EXPECT_GT(metrics.gmCellIncX, 0) << "a blank still advances";
    // The size is taken with GGO_BEZIER and the short buffer below is offered to GGO_NATIVE. The
    // check relies on both formats giving the same size for this glyph.
    const DWORD size = GetGlyphOutlineA(dc(), 'A', GGO_BEZIER, &metrics, 0, nullptr, &kIdentity);
    ASSERT_NE(size, GDI_ERROR);
    ASSERT_GT(size, sizeof(TTPOLYGONHEADER));
    std::vector<uint8_t> data(size);
    EXPECT_EQ(GetGlyphOutlineA(dc(), 'A', GGO_NATIVE, &metrics, size - 1, data.data(), &kIdentity),
              GDI_ERROR)
        << "a buffer too small";
    // A quarter turn with entries 0, 1, -1, 0. It is expected to be refused, as are a null matrix
    // and GGO_BITMAP, while GGO_METRICS returns 0 and fills only the metrics.
    const MAT2 turned = {{0, 0}, {0, 1}, {0, -1}, {0, 0}};
    EXPECT_EQ(GetGlyphOutlineA(dc(), 'A', GGO_NATIVE, &metrics, 0, nullptr, &turned), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dc(), 'A', GGO_NATIVE, &metrics, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dc(), 'A', 1 /* GGO_BITMAP */, &metrics, 0, nullptr, &kIdentity),
              GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dc(), 'A', GGO_METRICS, &metrics, 0, nullptr, &kIdentity), 0u);
}

namespace {

struct Enumerated {
    std::string face;
    DWORD type;
    BYTE char_set;
};

// Shared state passed through the enumeration's LPARAM. A stop_after of -1 means no limit.
struct Walk {
    std::vector<Enumerated> fonts;
    int stop_after = -1;
};

// Returns 0 once the number of collected faces reaches stop_after, which ends the walk; otherwise
// it returns 1 to go on. With stop_after 2, the first call returns 1 and the second returns 0.
int collect(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data)
{
    // data is the address of the caller's Walk, which must outlive the enumeration call.
    auto& walk = *reinterpret_cast<Walk*>(data);
    EXPECT_GT(metrics->tmHeight, 0);
    walk.fonts.push_back({font->lfFaceName, type, font->lfCharSet});
    return walk.stop_after >= 0 && static_cast<int>(walk.fonts.size()) >= walk.stop_after ? 0 : 1;
}

// An empty face enumerates every family, and DEFAULT_CHARSET matches any character set. The
// enumeration's own return value is dropped here; the last test checks it directly.
Walk enumerate(HDC dc, const char* face, BYTE char_set, int stop_after = -1)
{
    LOGFONTA filter{};
    filter.lfCharSet = char_set;
    std::strncpy(filter.lfFaceName, face, LF_FACESIZE - 1);
    Walk walk;
    walk.stop_after = stop_after;
    EnumFontFamiliesExA(dc, &filter, collect, reinterpret_cast<LPARAM>(&walk), 0);
    return walk;
}

}

TEST(FontEnumeration, FacesByNameByCharacterSetAndAll)
{
    MemorySurface surface(4, 4);
    // A face that an installed one stands for is found under the name asked for.
    const Walk arial = enumerate(surface.dc(), "arial", ANSI_CHARSET);
    // Exactly one entry, carrying the spelling that was asked for.
    ASSERT_EQ(arial.fonts.size(), 1u);
    EXPECT_EQ(arial.fonts[0].face, "arial");
    EXPECT_EQ(arial.fonts[0].type, static_cast<DWORD>(TRUETYPE_FONTTYPE));
    EXPECT_TRUE(enumerate(surface.dc(), "No Such Face", DEFAULT_CHARSET).fonts.empty());
    // Under DEFAULT_CHARSET, a named face is listed once for each character set it covers, so
    // DejaVu Sans must appear more than once.
    EXPECT_EQ(enumerate(surface.dc(), "DejaVu Sans", DEFAULT_CHARSET).fonts.size() > 1, true)
        << "a named face once for every set it covers";

    // Every face once, each a TrueType face.
    const Walk all = enumerate(surface.dc(), "", DEFAULT_CHARSET);
    ASSERT_GE(all.fonts.size(), 3u);
    // Compares each face with every earlier one, so each family must appear only once in the
    // all-faces walk.
    for (size_t i = 0; i < all.fonts.size(); ++i) {
        EXPECT_EQ(all.fonts[i].type, static_cast<DWORD>(TRUETYPE_FONTTYPE)) << all.fonts[i].face;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(all.fonts[i].face, all.fonts[j].face);
    }
    const Walk cyrillic = enumerate(surface.dc(), "", RUSSIAN_CHARSET);
    // An empty result passes too; only the faces returned are checked.
    for (const Enumerated& font : cyrillic.fonts)
        EXPECT_EQ(font.char_set, RUSSIAN_CHARSET);

    // The procedure's 0 stops the walk and is the answer.
    LOGFONTA filter{};
    filter.lfCharSet = DEFAULT_CHARSET;
    Walk two;
    two.stop_after = 2;
    // The walk's result is the callback's last return value, which is the 0 that stopped it after
    // two faces.
    EXPECT_EQ(
        EnumFontFamiliesExA(surface.dc(), &filter, collect, reinterpret_cast<LPARAM>(&two), 0), 0);
    EXPECT_EQ(two.fonts.size(), 2u);
    // A null procedure gives 0, and nothing is collected.
    EXPECT_EQ(EnumFontFamiliesExA(surface.dc(), &filter, nullptr, 0, 0), 0);
}

}

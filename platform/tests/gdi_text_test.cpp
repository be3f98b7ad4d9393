// Fonts and text. Metrics are never pinned: the tests measure and compare.

#include "test_support/gdi_test_support.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace gdi_text_tests {

namespace {

using gdi_test::kWhitePixel;
using gdi_test::MemorySurface;

// Builds a font from only a face, height, escapement and weight; every other field of the record
// stays zero. The orientation is set equal to the escapement, so turned text keeps its glyphs
// turned with the baseline.
HFONT make_font(const char* face, LONG height, LONG escapement = 0, LONG weight = FW_NORMAL)
{
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfEscapement = escapement;
    font.lfOrientation = escapement;
    font.lfWeight = weight;
    // Copying at most LF_FACESIZE - 1 bytes into the zeroed record keeps the last byte zero, so a
    // long face name is cut off but still terminated.
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&font);
}

SIZE extent(HDC dc, const std::string& text)
{
    // Starts at -1 so a failed measurement, which the EXPECT_TRUE reports, also gives a size no
    // test can take for a real one.
    SIZE size{-1, -1};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size));
    return size;
}

TEXTMETRICA metrics(HDC dc)
{
    TEXTMETRICA tm{};
    EXPECT_TRUE(GetTextMetricsA(dc, &tm));
    return tm;
}

// Each test gets a 160 by 80 surface filled white, so "all pixels" in the checks below means 160 *
// 80 and ink means anything that is not white.
class TextTest : public testing::Test {
protected:
    TextTest() : m_surface(160, 80) { m_surface.fill(kWhitePixel); }

    HDC dc() { return m_surface.dc(); }

    // Selects a font for the rest of the test; the fixture deletes it.
    void use_font(HFONT font)
    {
        // ASSERT_NE returns from this helper on a null font, so a failed creation is never
        // selected or stored for deletion.
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(dc(), font);
        // Only the first selection's previous font is kept. Later selections return fonts this
        // fixture owns, so the destructor can restore the DC's own font whatever was selected
        // last.
        if (m_old_font == nullptr)
            m_old_font = old;
        m_fonts.push_back(font);
    }
    // Restores the DC's original font before deleting, so none of the fonts in m_fonts is still
    // selected in the DC when it is deleted.
    ~TextTest() override
    {
        if (m_old_font != nullptr)
            SelectObject(dc(), m_old_font);
        for (HFONT font : m_fonts)
            DeleteObject(font);
    }

    MemorySurface m_surface;
    HGDIOBJ m_old_font = nullptr;
    std::vector<HFONT> m_fonts;
};

TEST_F(TextTest, ExtentGrowsWithTheString)
{
    use_font(make_font("Arial", -16));
    const TEXTMETRICA tm = metrics(dc());
    const SIZE empty = extent(dc(), "");
    // An empty string has no width but still reports a full cell height.
    EXPECT_EQ(empty.cx, 0);
    EXPECT_EQ(empty.cy, tm.tmHeight);
    LONG previous = 0;
    for (const std::string text : {"a", "ab", "abc", "abc def", "abc defghij"}) {
        SCOPED_TRACE(text);
        const SIZE size = extent(dc(), text);
        // Each string extends the one before, so its width must strictly exceed the previous one.
        EXPECT_GT(size.cx, previous);
        EXPECT_EQ(size.cy, tm.tmHeight);
        previous = size.cx;
    }
    // Equality holds only if widths add up as whole pixels with no pair adjustment: "abcabc" has
    // the pair "ca" that "abc" lacks.
    EXPECT_EQ(extent(dc(), "abcabc").cx, 2 * extent(dc(), "abc").cx) << "no kerning, no fractions";
    SIZE size{};
    // A negative count, a null string and a null output each make the call fail rather than
    // measure.
    EXPECT_FALSE(GetTextExtentPoint32A(dc(), "abc", -1, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(dc(), nullptr, 3, &size));
    EXPECT_FALSE(GetTextExtentPoint32A(dc(), "abc", 3, nullptr));
}

TEST_F(TextTest, HeightsFollowWin32Signs)
{
    // A negative height is the character height: the cell less its internal leading.
    use_font(make_font("Arial", -40));
    const TEXTMETRICA character = metrics(dc());
    // With lfHeight -40 the cell height less internal leading is exactly 40, and the cell splits
    // exactly into ascent and descent.
    EXPECT_EQ(character.tmHeight - character.tmInternalLeading, 40);
    EXPECT_EQ(character.tmHeight, character.tmAscent + character.tmDescent);
    // A positive height is the cell height.
    use_font(make_font("Arial", 40));
    const TEXTMETRICA cell = metrics(dc());
    // A positive height asks for the whole cell, so it may land a pixel off. It must be shorter
    // than the -40 font's cell, which adds leading on top of 40.
    EXPECT_NEAR(cell.tmHeight, 40, 1);
    EXPECT_LT(cell.tmHeight, character.tmHeight);
    use_font(make_font("Arial", -20));
    EXPECT_LT(metrics(dc()).tmHeight, character.tmHeight);
    EXPECT_LT(extent(dc(), "Measure").cx, extent(dc(), "Measure me").cx);
}

TEST_F(TextTest, FacesResolveToMetricCompatibleFonts)
{
    use_font(make_font("Courier New", -20));
    // In a fixed-pitch face four narrow and four wide letters measure the same.
    EXPECT_EQ(extent(dc(), "iiii").cx, extent(dc(), "WWWW").cx) << "Courier New is fixed-pitch";
    // The TMPF_FIXED_PITCH bit is set for variable pitch, so the fixed-pitch face must have it
    // clear and Arial below must have it set.
    EXPECT_EQ(metrics(dc()).tmPitchAndFamily & TMPF_FIXED_PITCH, 0)
        << "the bit marks variable pitch";
    const LONG courier = extent(dc(), "Hamburgefonstiv").cx;
    use_font(make_font("Arial", -20));
    EXPECT_LT(extent(dc(), "iiii").cx, extent(dc(), "WWWW").cx) << "Arial is proportional";
    EXPECT_NE(metrics(dc()).tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    const LONG arial = extent(dc(), "Hamburgefonstiv").cx;
    use_font(make_font("Times New Roman", -20));
    EXPECT_LT(extent(dc(), "iiii").cx, extent(dc(), "WWWW").cx);
    const LONG times = extent(dc(), "Hamburgefonstiv").cx;
    // Each face measures the same sample text differently, which shows the three names did not
    // resolve to one font.
    EXPECT_NE(arial, times);
    EXPECT_NE(arial, courier);
    use_font(make_font("Arial", -20, 0, FW_BOLD));
    // Bold widens the same text and reports its weight back as FW_BOLD.
    EXPECT_GT(extent(dc(), "Hamburgefonstiv").cx, arial) << "bold is wider";
    EXPECT_EQ(metrics(dc()).tmWeight, FW_BOLD);
}

TEST_F(TextTest, DrawsInTheTextColourWithinItsCell)
{
    use_font(make_font("Arial", -24));
    SetBkMode(dc(), TRANSPARENT);
    SetTextColor(dc(), RGB(0, 0, 255));
    const TEXTMETRICA tm = metrics(dc());
    const SIZE size = extent(dc(), "Hxg");
    // With the default TA_TOP alignment, (20, 10) is the top left of the cell, so the ink must
    // fall within the measured width and the cell height.
    ASSERT_TRUE(TextOutA(dc(), 20, 10, "Hxg", 3));
    const RECT ink = m_surface.ink(kWhitePixel);
    ASSERT_LE(ink.left, ink.right) << "something was drawn";
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 20 + size.cx);
    EXPECT_GE(ink.top, 10) << "TA_TOP: the cell starts at y";
    EXPECT_LT(ink.bottom, 10 + tm.tmHeight);
    // Ink below the ascent line shows the descender of "g" is drawn, so the bottom bound above is
    // not met by a clipped cell.
    EXPECT_GT(ink.bottom, 10 + tm.tmAscent) << "the g descends below the baseline";
    // With the default quality and a transparent background, every pixel is either the white fill
    // or pure blue (0x0000FF in the surface's 0xRRGGBB layout), with no blended edges.
    EXPECT_EQ(m_surface.count(kWhitePixel) + m_surface.count(0x0000FF), 160 * 80)
        << "one colour, no smoothing";
}

// Only the qualities that ask for antialiasing smooth the glyphs; their edge pixels mix
// the text colour with what lay beneath, nothing else. The records differ only in
// quality, so a realization shared across qualities shows too.
TEST_F(TextTest, AntialiasingFollowsTheQualityAsked)
{
    // Of the seven qualities, ANTIALIASED, CLEARTYPE and CLEARTYPE_NATURAL are expected to blend;
    // the other four must draw solid glyphs.
    const struct {
        BYTE quality;
        bool smooth;
    } cases[] = {
        {DEFAULT_QUALITY, false},          {ANTIALIASED_QUALITY, true},     {DRAFT_QUALITY, false},
        {CLEARTYPE_QUALITY, true},         {NONANTIALIASED_QUALITY, false}, {PROOF_QUALITY, false},
        {CLEARTYPE_NATURAL_QUALITY, true},
    };
    constexpr uint32_t kGreen = 0x00FF00;
    constexpr uint32_t kRed = 0xFF0000;
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.quality));
        LOGFONTA record{};
        record.lfHeight = -20;
        record.lfQuality = c.quality;
        std::strncpy(record.lfFaceName, "Arial", LF_FACESIZE - 1);
        // Each pass selects a new font through use_font, so all seven stay alive until the fixture
        // ends. Only the last selected one is in the DC.
        use_font(CreateFontIndirectA(&record));
        SetBkMode(dc(), TRANSPARENT);
        SetTextColor(dc(), RGB(255, 0, 0));
        // A green background makes every blended pixel a mix of two channels. Red text over green
        // leaves blue at zero, and red plus green sum to 255.
        m_surface.fill(kGreen);
        const TEXTMETRICA tm = metrics(dc());
        const SIZE size = extent(dc(), "Rowing");
        ASSERT_TRUE(TextOutA(dc(), 12, 30, "Rowing", 6));
        int mixed = 0;
        for (int y = 0; y < m_surface.height(); ++y) {
            for (int x = 0; x < m_surface.width(); ++x) {
                const uint32_t value = m_surface.at(x, y);
                // Pure background and pure text colour are skipped; only blended pixels are
                // counted and checked.
                if (value == kGreen || value == kRed)
                    continue;
                ++mixed;
                const int red = static_cast<int>(value >> 16 & 0xFF);
                const int green = static_cast<int>(value >> 8 & 0xFF);
                // For example, a pixel 40% covered gives red 102 and green 153, summing to 255.
                // The tolerance of 1 allows for rounding each channel.
                EXPECT_NEAR(red + green, 255, 1) << x << "," << y;
                EXPECT_EQ(value & 0xFF, 0u) << x << "," << y;
                // A blended pixel must lie within the measured cell: x from 12 through 12 + cx,
                // and y from 30 up to but not including 30 + tmHeight.
                EXPECT_TRUE(x >= 12 && x <= 12 + size.cx && y >= 30 && y < 30 + tm.tmHeight)
                    << x << "," << y;
            }
        }
        // More than 20 fully red pixels shows the text was drawn whatever the quality.
        EXPECT_GT(m_surface.count(kRed), 20);
        if (c.smooth)
            EXPECT_GT(mixed, 20);
        else
            EXPECT_EQ(mixed, 0);
    }
}

// Smooth glyphs keep to the clip as plain ones do, whether a clip region or
// ETO_CLIPPED's rectangle cuts the text through its glyphs.
TEST_F(TextTest, AntialiasedTextKeepsToTheClip)
{
    LOGFONTA record{};
    record.lfHeight = -20;
    record.lfQuality = ANTIALIASED_QUALITY;
    std::strncpy(record.lfFaceName, "Arial", LF_FACESIZE - 1);
    use_font(CreateFontIndirectA(&record));
    SetBkMode(dc(), TRANSPARENT);
    // Text drawn at (20, 15) starts left of x 30 and its 20-pixel glyphs run below y 34, so both
    // cases cut through glyphs on several sides.
    const RECT keep{30, 20, 60, 34};
    const std::wstring wide = L"Wgj_Wgj";
    // The wide literal is all ASCII, so copying it element by element gives the same text as
    // UTF-16 code units for ExtTextOutW.
    const std::u16string text(wide.begin(), wide.end());
    const struct {
        const char* name;
        std::function<void()> draw;
    } cases[] = {
        {"clip region",
         [&] {
             IntersectClipRect(dc(), keep.left, keep.top, keep.right, keep.bottom);
             TextOutA(dc(), 20, 15, "Wgj_Wgj", 7);
         }},
        {"ETO_CLIPPED",
         [&] {
             ExtTextOutW(dc(), 20, 15, ETO_CLIPPED, &keep, text.c_str(),
                         static_cast<UINT>(text.size()), nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_surface.fill(kWhitePixel);
        // Clearing the clip before drawing keeps the region case's IntersectClipRect from
        // affecting the ETO_CLIPPED case. Clearing it after leaves the DC unclipped for the next
        // pass.
        SelectClipRgn(dc(), nullptr);
        c.draw();
        SelectClipRgn(dc(), nullptr);
        int inside = 0;
        for (int y = 0; y < m_surface.height(); ++y) {
            for (int x = 0; x < m_surface.width(); ++x) {
                if (m_surface.at(x, y) == kWhitePixel)
                    continue;
                const bool kept =
                    x >= keep.left && x < keep.right && y >= keep.top && y < keep.bottom;
                EXPECT_TRUE(kept) << x << "," << y;
                inside += kept ? 1 : 0;
            }
        }
        // More than 20 inked pixels inside the rectangle shows the clip did not simply suppress
        // the whole text.
        EXPECT_GT(inside, 20) << "the text shows within the clip";
    }
}

TEST_F(TextTest, AlignmentPlacesTheReferencePoint)
{
    use_font(make_font("Arial", -20));
    SetBkMode(dc(), TRANSPARENT);
    const TEXTMETRICA tm = metrics(dc());
    const SIZE size = extent(dc(), "HH");
    // TA_RIGHT | TA_BASELINE makes (100, 50) the right end of the text on its baseline. "H" has no
    // descender, so all ink lies left of 100 and above 50.
    SetTextAlign(dc(), TA_RIGHT | TA_BASELINE);
    TextOutA(dc(), 100, 50, "HH", 2);
    const RECT ink = m_surface.ink(kWhitePixel);
    EXPECT_LT(ink.right, 100);
    EXPECT_GE(ink.left, 100 - size.cx);
    EXPECT_LT(ink.bottom, 50) << "H sits on the baseline";
    EXPECT_GE(ink.top, 50 - tm.tmAscent);
    m_surface.fill(kWhitePixel);
    // TA_BOTTOM puts the bottom of the cell at y 60, so the baseline is at 60 - tmDescent and the
    // ink of "H" ends above it. TA_CENTER puts the ink's middle near x 80.
    SetTextAlign(dc(), TA_CENTER | TA_BOTTOM);
    TextOutA(dc(), 80, 60, "HH", 2);
    const RECT centred = m_surface.ink(kWhitePixel);
    EXPECT_NEAR((centred.left + centred.right) / 2.0, 80, 3);
    EXPECT_LT(centred.bottom, 60 - tm.tmDescent + 1);
}

// A soft hyphen is hidden and takes no room: with or without one, a text measures and
// draws alike, in every look. Qt's layout moved the glyphs that another face draws after
// one (and all after them) by the hyphen's width, and drew one that ended a text, so
// that the text drew wider than it measured; and it shaped the letters on either side
// apart, so that Arabic letters from another face lost their joining.
TEST_F(TextTest, HiddenSoftHyphensMoveNothing)
{
    struct Row {
        const char* name;
        std::string with;
        std::string without;
    };
    // The two strings of each row differ only by the inserted two-byte sequence, so any difference
    // in width or pixels comes from that sequence.
    const Row rows[] = {
        {"before a control character",
         "ab\xC2\xAD\xC2\x81"
         "cd",
         "ab\xC2\x81"
         "cd"},
        {"words before one",
         "ab\xC2\xAD"
         "cd ef\xC2\x81gh",
         "abcd ef\xC2\x81gh"},
        {"between Arabic letters", "x \xD9\x84\xC2\xAD\xD9\x84\xD9\x84",
         "x \xD9\x84\xD9\x84\xD9\x84"},
        {"at the end", "abc\xC2\xAD", "abc"},
        {"at the end of Hebrew", "\xD7\x90\xD7\x91 cd\xC2\xAD", "\xD7\x90\xD7\x91 cd"},
    };
    struct Look {
        const char* name;
        LONG escapement;
        BYTE underline;
        UINT align;
    };
    // Escapements are in tenths of a degree, so the turned look draws at 30 degrees. Here only
    // lfEscapement is set, and lfOrientation stays zero.
    constexpr Look kLooks[] = {
        {"left", 0, 0, TA_BASELINE | TA_LEFT},
        {"right aligned", 0, 0, TA_BASELINE | TA_RIGHT},
        {"underlined", 0, 1, TA_BASELINE | TA_LEFT},
        {"turned", 300, 0, TA_BASELINE | TA_CENTER},
    };
    SetBkMode(dc(), TRANSPARENT);
    for (const Look& look : kLooks) {
        LOGFONTA record{};
        record.lfHeight = -33;
        record.lfEscapement = look.escapement;
        record.lfUnderline = look.underline;
        std::strncpy(record.lfFaceName, "Arial", LF_FACESIZE - 1);
        // One font per look, kept by the fixture until the test ends; each new selection replaces
        // the previous look's font.
        use_font(CreateFontIndirectA(&record));
        SetTextAlign(dc(), look.align);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + ", " + look.name);
            // Refilling white before each draw makes the two snapshots start from the same
            // background, so they can be compared whole.
            const auto drawn = [&](const std::string& text) {
                m_surface.fill(kWhitePixel);
                EXPECT_TRUE(TextOutA(dc(), 80, 50, text.c_str(), static_cast<int>(text.size())));
                return m_surface.snapshot();
            };
            EXPECT_EQ(extent(dc(), row.with).cx, extent(dc(), row.without).cx);
            const std::vector<uint32_t> without = drawn(row.without);
            // Checked right after drawing the string without the sequence, while its pixels are
            // still on the surface.
            EXPECT_LT(m_surface.count(kWhitePixel), 160 * 80) << "the text shows";
            // Pixel-for-pixel equality catches shifted glyphs, an extra glyph at the end, and
            // changed letter joining alike.
            EXPECT_TRUE(drawn(row.with) == without);
        }
    }
}

// U+009C (STRING TERMINATOR) is a control character like the others: a text that holds
// one measures as far as it draws, in every look. Qt's metrics take it for the end of
// the first of several variants of a text and measured the text only up to it, while
// its layout drew all of it: a text drawn by its right end ran past it.
TEST_F(TextTest, AStringTerminatorEndsNothing)
{
    const std::string texts[] = {
        "ab\xC2\x9C"
        "cdefgh",
        "\xC2\x9C"
        "abcdefgh",
        "abcd\xC2\x9C\xC2\x9C"
        "efgh\xC2\x9C",
        "ab\t\xC2\x9C"
        "cdefgh",
        "ab\xC2\x9C\xD7\x90\xD7\x91 cdef",
        "ab\xC2\x9C"
        "cd\xE2\x80\xA8"
        "efgh",
    };
    struct Look {
        const char* name;
        LONG escapement;
        BYTE underline;
        BYTE italic;
        UINT align;
    };
    constexpr Look kLooks[] = {
        {"left", 0, 0, 0, TA_BASELINE | TA_LEFT},
        {"right aligned", 0, 0, 0, TA_BASELINE | TA_RIGHT},
        {"underlined, right aligned", 0, 1, 0, TA_BASELINE | TA_RIGHT},
        {"italic, right aligned", 0, 0, 1, TA_BASELINE | TA_RIGHT},
        {"upright, right aligned", 900, 0, 0, TA_BASELINE | TA_RIGHT},
    };
    // A 240 pixel square gives room for the upright look, whose text runs vertically. kAnchor is
    // where right-aligned text ends.
    constexpr int kSide = 240;
    constexpr int kAnchor = 200;
    // Glyphs may overhang their advance by a pixel or two.
    constexpr int kOverhang = 3;
    // This test draws on its own larger surface rather than the fixture's, so it selects, restores
    // and deletes each font itself.
    MemorySurface surface(kSide, kSide);
    SetBkMode(surface.dc(), TRANSPARENT);
    for (const Look& look : kLooks) {
        LOGFONTA record{};
        record.lfHeight = -24;
        record.lfEscapement = look.escapement;
        record.lfOrientation = look.escapement;
        record.lfUnderline = look.underline;
        record.lfItalic = look.italic;
        std::strncpy(record.lfFaceName, "Arial", LF_FACESIZE - 1);
        HFONT font = CreateFontIndirectA(&record);
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(surface.dc(), font);
        SetTextAlign(surface.dc(), look.align);
        for (const std::string& text : texts) {
            // &text - texts is the string's index in the array, used to tell the traces apart.
            SCOPED_TRACE(std::string(look.name) + ", " + std::to_string(&text - texts));
            const auto length = static_cast<int>(text.size());
            SIZE size{};
            ASSERT_TRUE(GetTextExtentPoint32A(surface.dc(), text.c_str(), length, &size));
            surface.fill(kWhitePixel);
            const bool upright = look.escapement == 900;
            // Right-aligned horizontal text ends at x 200 and left-aligned text starts at x 20;
            // upright text stands on the centre column x 120.
            const int x = upright ? kSide / 2 : (look.align & TA_RIGHT) != 0 ? kAnchor : 20;
            // Upright, the text runs up from below its end.
            const int y = upright ? kSide - kAnchor : kSide / 2;
            ASSERT_TRUE(TextOutA(surface.dc(), x, y, text.c_str(), length));
            const RECT ink = surface.ink(kWhitePixel);
            ASSERT_LT(ink.left, ink.right) << "the text shows";
            // Along the text's baseline: where it starts and where it ends.
            const int first = upright ? kSide - 1 - ink.bottom : ink.left;
            const int last = upright ? kSide - 1 - ink.top : ink.right;
            // For example, upright with cx 100: start = 239 - 40 - 100 = 99, which is the row 239
            // - 99 = 140, 100 rows below the end at 40. Right-aligned with cx 100: start = 200 -
            // 100 = 100.
            const int start = upright                        ? kSide - 1 - y - size.cx
                              : (look.align & TA_RIGHT) != 0 ? x - size.cx
                                                             : x;
            EXPECT_GE(first, start - kOverhang);
            // Ink past the measured end by more than the overhang means the drawing ran further
            // than the measurement.
            EXPECT_LE(last, start + size.cx + kOverhang) << "drawn no further than measured";
            // The ink must span at least three quarters of the measured width. With cx 120 it must
            // cover 90 pixels, so a measure far longer than the drawing fails.
            EXPECT_GE(last - first, size.cx * 3 / 4) << "measured no further than drawn";
        }
        // The DC's previous font is restored before the font is deleted, for each look.
        SelectObject(surface.dc(), old);
        DeleteObject(font);
    }
}

TEST_F(TextTest, UpdateCpMovesThePositionByTheExtent)
{
    use_font(make_font("Arial", -18));
    SetBkMode(dc(), TRANSPARENT);
    SetTextAlign(dc(), TA_UPDATECP | TA_LEFT | TA_TOP);
    MoveToEx(dc(), 10, 20, nullptr);
    const SIZE first = extent(dc(), "Hello");
    // With TA_UPDATECP the coordinates passed are ignored: the text starts at the current position
    // and the position then advances.
    ASSERT_TRUE(TextOutA(dc(), 999, 999, "Hello", 5));
    POINT position{};
    GetCurrentPositionEx(dc(), &position);
    // The position advances by exactly the measured width and stays on the same row.
    EXPECT_EQ(position.x, 10 + first.cx);
    EXPECT_EQ(position.y, 20);
    const RECT ink = m_surface.ink(kWhitePixel);
    EXPECT_GE(ink.left, 10) << "drawn at the current position, not at (999, 999)";
    EXPECT_GE(ink.top, 20);
    const SIZE second = extent(dc(), " world");
    TextOutA(dc(), 0, 0, " world", 6);
    GetCurrentPositionEx(dc(), &position);
    EXPECT_EQ(position.x, 10 + first.cx + second.cx);

    SetTextAlign(dc(), TA_UPDATECP | TA_RIGHT);
    TextOutA(dc(), 0, 0, "Hello", 5);
    GetCurrentPositionEx(dc(), &position);
    // With TA_RIGHT the text ends at the current position, which moves back by the width. For
    // example, with first 40 and second 45 the position goes from 95 to 55, that is 10 + 45.
    EXPECT_EQ(position.x, 10 + second.cx) << "right-aligned text moves the position back";
}

TEST_F(TextTest, OpaqueModeFillsTheCell)
{
    use_font(make_font("Arial", -16));
    // The fixture never sets TRANSPARENT here, so the DC's default opaque mode is tested: the
    // whole measured cell takes the background colour.
    SetBkColor(dc(), RGB(0, 255, 0));
    SetTextColor(dc(), RGB(255, 0, 0));
    const SIZE size = extent(dc(), "Ab");
    TextOutA(dc(), 5, 7, "Ab", 2);
    const uint32_t green = 0x00FF00;
    // The cell's top left and bottom right corners are green, and the pixels just past its right
    // edge and just below it stay white.
    EXPECT_EQ(m_surface.at(5, 7), green);
    EXPECT_EQ(m_surface.at(5 + size.cx - 1, 7 + size.cy - 1), green);
    EXPECT_EQ(m_surface.at(5 + size.cx, 7), kWhitePixel);
    EXPECT_EQ(m_surface.at(5, 7 + size.cy), kWhitePixel);
    EXPECT_GT(m_surface.count(0xFF0000), 0);
}

TEST_F(TextTest, EscapementTurnsTheText)
{
    // An escapement of 900 is a quarter turn, so the baseline runs straight up from the current
    // position.
    use_font(make_font("Arial", -16, 900));
    SetBkMode(dc(), TRANSPARENT);
    SetTextAlign(dc(), TA_BASELINE | TA_UPDATECP);
    MoveToEx(dc(), 40, 75, nullptr);
    // Capitals only: nothing descends below the baseline.
    const SIZE size = extent(dc(), "UPWARD");
    TextOutA(dc(), 0, 0, "UPWARD", 6);
    const RECT ink = m_surface.ink(kWhitePixel);
    EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left) << "a quarter turn stands the text up";
    // With TA_BASELINE the reference point (40, 75) is on the baseline at the text's start. The
    // text rises from y 75, and its glyph tops point left of x 40.
    EXPECT_LE(ink.bottom, 75);
    EXPECT_LT(ink.right, 40) << "the glyphs lie left of the upward baseline";
    POINT position{};
    GetCurrentPositionEx(dc(), &position);
    EXPECT_EQ(position.x, 40);
    // The x stays at 40 while y moves up by the measured width.
    EXPECT_EQ(position.y, 75 - size.cx) << "the position moves up the baseline";
}

TEST_F(TextTest, GlyphOutlinesMakeAPathRegion)
{
    use_font(make_font("Arial", -40));
    SetTextAlign(dc(), TA_TOP | TA_LEFT);
    // The GDI object count is taken before the path, so the check at the end shows that making and
    // deleting the region leaves no other object alive.
    const size_t live = platform_gdi_object_count();
    ASSERT_TRUE(BeginPath(dc()));
    ASSERT_TRUE(TextOutA(dc(), 10, 10, "I", 1));
    ASSERT_TRUE(EndPath(dc()));
    // Text drawn inside a path bracket only adds outlines to the path; the surface must stay all
    // white.
    EXPECT_EQ(m_surface.count(kWhitePixel), 160 * 80) << "text in a path draws nothing";
    // Converting the path to a region ends it, so the next TextOutA paints normally and shows
    // where the stem lies.
    HRGN region = PathToRegion(dc());
    ASSERT_NE(region, nullptr);
    // Find the stem of the I by drawing it, then test boxes on and off it.
    TextOutA(dc(), 10, 10, "I", 1);
    const RECT ink = m_surface.ink(kWhitePixel);
    const LONG middle_x = (ink.left + ink.right) / 2;
    const LONG middle_y = (ink.top + ink.bottom) / 2;
    const RECT on{middle_x, middle_y, middle_x + 1, middle_y + 1};
    // The box beside starts three pixels right of the ink, and the box above ends just over the
    // ink's top. Both must miss the region, which follows the glyph's outline rather than its
    // cell.
    const RECT beside{ink.right + 3, ink.top, ink.right + 10, ink.bottom};
    const RECT above{ink.left, 0, ink.right + 1, ink.top - 1};
    EXPECT_TRUE(RectInRegion(region, &on));
    EXPECT_FALSE(RectInRegion(region, &beside));
    EXPECT_FALSE(RectInRegion(region, &above));
    DeleteObject(region);
    EXPECT_EQ(platform_gdi_object_count(), live);
}

TEST_F(TextTest, TheProcessLocaleStaysAsItWas)
{
    // Copied into a std::string because a later setlocale call may overwrite the buffer the
    // returned pointer refers to.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    use_font(make_font("Arial", -12));
    // Realizing a font and reading its metrics are what must leave the process locale untouched.
    metrics(dc());
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    char number[16];
    // Formatting a number checks that the decimal separator is still a point after the font work.
    std::snprintf(number, sizeof number, "%.1f", 0.5);
    EXPECT_STREQ(number, "0.5");
}

TEST_F(TextTest, RecordingDcMeasuresWithoutASurface)
{
    // A 0 by 0 recording DC has no pixels, yet it measures text and logs each call for comparison.
    HDC recording = platform_create_recording_dc(0, 0);
    HFONT font = make_font("Arial", -14);
    HGDIOBJ old = SelectObject(recording, font);
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32A(recording, "abc", 3, &size));
    EXPECT_GT(size.cx, 0);
    EXPECT_TRUE(TextOutA(recording, 1, 2, "abc", 3));
    SelectObject(recording, old);
    DeleteObject(font);
    // The log names the font by its record fields, with weight 400 from make_font's FW_NORMAL. The
    // final selection of the DC's own font appears as SYSTEM_FONT. DeleteObject takes no DC, so it
    // is not logged.
    EXPECT_EQ(gdi_test::recording_log(recording), "SelectObject(font \"Arial\" height=-14 width=0 "
                                                  "escapement=0 orientation=0 weight=400 italic=0 "
                                                  "underline=0 strikeout=0)\n"
                                                  "GetTextExtentPoint32A(\"abc\")\n"
                                                  "TextOutA(1, 2, \"abc\")\n"
                                                  "SelectObject(SYSTEM_FONT)\n");
    // The log is read before the DC is deleted.
    DeleteDC(recording);
}

// Fonts with the same record share what Qt made of it; every field that changes the
// face still gives its own metrics, and a font outlives the deletion of its twin.
TEST_F(TextTest, FontsOfOneRecordMeasureAlikeAndOthersApart)
{
    HFONT twin = make_font("Arial", -30);
    HGDIOBJ old = SelectObject(dc(), twin);
    const TEXTMETRICA twin_metrics = metrics(dc());
    const LONG twin_width = extent(dc(), "Shared").cx;
    SelectObject(dc(), old);
    // The twin is measured, deselected and deleted before the next font with the same record is
    // created, so that font must measure on its own.
    DeleteObject(twin);

    use_font(make_font("Arial", -30, 900));
    const TEXTMETRICA turned = metrics(dc());
    // Every metric, compared byte by byte, must match the deleted twin. The record differs only in
    // escapement, which turns the text without changing the face.
    EXPECT_EQ(std::memcmp(&turned, &twin_metrics, sizeof turned), 0)
        << "escapement only turns the text";
    EXPECT_EQ(extent(dc(), "Shared").cx, twin_width);

    struct Change {
        const char* what;
        LONG height;
        LONG weight;
        BYTE italic;
        const char* face;
    };
    // Each change alters one field from the twin's record, and each must give metrics different
    // from the twin's. The requested italic and weight must come back unchanged in tmItalic and
    // tmWeight.
    const Change changes[] = {
        {"height", -12, FW_NORMAL, 0, "Arial"},
        {"weight", -30, FW_BOLD, 0, "Arial"},
        {"italic", -30, FW_NORMAL, 1, "Arial"},
        {"face", -30, FW_NORMAL, 0, "Courier New"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        LOGFONTA record{};
        record.lfHeight = change.height;
        record.lfWeight = change.weight;
        record.lfItalic = change.italic;
        std::strncpy(record.lfFaceName, change.face, LF_FACESIZE - 1);
        use_font(CreateFontIndirectA(&record));
        const TEXTMETRICA other = metrics(dc());
        EXPECT_NE(std::memcmp(&other, &twin_metrics, sizeof other), 0);
        EXPECT_EQ(other.tmItalic, change.italic);
        EXPECT_EQ(other.tmWeight, change.weight);
    }
}

// Measuring a text again gives what it gave the first time, whatever was measured
// between, and a count shorter than the string measures only the counted bytes.
TEST_F(TextTest, MeasuresRepeatExactlyAndFollowTheCount)
{
    use_font(make_font("Arial", -16));
    std::vector<std::string> texts;
    // i * 7919 % 1000 scatters the numbers; for example, i = 3 gives "t757WWW". Since 919 and 1000
    // share no factor, all 300 numbers differ.
    for (int i = 0; i < 300; ++i)
        texts.push_back("t" + std::to_string(i * 7919 % 1000) +
                        std::string(static_cast<size_t>(i % 5), 'W'));
    std::vector<LONG> first;
    for (const std::string& text : texts)
        first.push_back(extent(dc(), text).cx);
    // Measured again in reverse order, so each repeat follows a different run of measurements than
    // the first pass did.
    for (size_t i = texts.size(); i-- > 0;) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(extent(dc(), texts[i]).cx, first[i]);
    }

    const LONG whole = extent(dc(), "WWWWii").cx;
    SIZE part{};
    // A count of 4 measures only "WWWW", and a count of 0 measures nothing, even though the buffer
    // holds more.
    ASSERT_TRUE(GetTextExtentPoint32A(dc(), "WWWWii", 4, &part));
    EXPECT_EQ(part.cx, extent(dc(), "WWWW").cx);
    EXPECT_LT(part.cx, whole);
    ASSERT_TRUE(GetTextExtentPoint32A(dc(), "WWWWii", 0, &part));
    EXPECT_EQ(part.cx, 0);

    // TextOutA moves the current position by the same measure.
    SetTextAlign(dc(), TA_UPDATECP);
    MoveToEx(dc(), 0, 40, nullptr);
    EXPECT_TRUE(TextOutA(dc(), 0, 0, "WWWWii", 4));
    POINT position{};
    GetCurrentPositionEx(dc(), &position);
    EXPECT_EQ(position.x, extent(dc(), "WWWW").cx);
}

// A DC draws its texts through masks that it keeps between calls: what one text drew
// must not show in the next, and a text drawn again looks as it did the first time.
TEST_F(TextTest, EachTextDrawsAsOnAFreshDc)
{
    struct Case {
        const char* first;
        LONG first_height;
        const char* second;
        LONG escapement;
    };
    const Case cases[] = {
        {"WWWWWWWW", -40, "i.i", 0},
        {"MMMM", -60, "Tarvek", 450},
        {"x", -8, "WIDE TEXT", 0},
        {"\xC3\x84rger", -30, "\xC3\x84rger", 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        // Each draw creates, selects, restores and deletes its own font, so the DC keeps no font
        // between draws and only its other state can carry over.
        auto draw = [&](HDC target, const char* text, LONG height, LONG escapement) {
            HFONT font = make_font("Arial", height, escapement);
            HGDIOBJ old = SelectObject(target, font);
            SetBkMode(target, TRANSPARENT);
            EXPECT_TRUE(TextOutA(target, 60, 40, text, static_cast<int>(std::strlen(text))));
            SelectObject(target, old);
            DeleteObject(font);
        };
        MemorySurface fresh(160, 80);
        fresh.fill(kWhitePixel);
        // The reference is drawn on a surface that has drawn nothing before.
        draw(fresh.dc(), c.second, -20, c.escapement);

        m_surface.fill(kWhitePixel);
        // The first text differs from the second in size or text, so anything it leaves behind
        // would change the pixels compared next. The last case repeats the text but turns the
        // second drawing.
        draw(dc(), c.first, c.first_height, 0);
        m_surface.fill(kWhitePixel);
        draw(dc(), c.second, -20, c.escapement);
        EXPECT_EQ(m_surface.snapshot(), fresh.snapshot());
        EXPECT_GT(160 * 80 - m_surface.count(kWhitePixel), 0) << "the text shows";
        m_surface.fill(kWhitePixel);
        draw(dc(), c.second, -20, c.escapement);
        // Drawing the same text a second time on the same DC must reproduce the fresh result
        // exactly.
        EXPECT_EQ(m_surface.snapshot(), fresh.snapshot()) << "drawn again";
    }
}

// Shaped glyphs keep the font engine of the thread that shaped them, which ends with
// that thread: a text first drawn on a thread that has ended draws alike elsewhere.
TEST(TextOnThreads, TextFirstDrawnOnAThreadThatEndedDrawsAlikeAfterIt)
{
    // A height no other test draws with, so that the worker realizes the font first.
    auto draw = [](std::vector<uint32_t>& pixels) {
        MemorySurface surface(160, 80);
        surface.fill(kWhitePixel);
        HFONT font = make_font("Arial", -23);
        HGDIOBJ old = SelectObject(surface.dc(), font);
        SetBkMode(surface.dc(), TRANSPARENT);
        EXPECT_TRUE(TextOutA(surface.dc(), 10, 30, "Threads", 7));
        SelectObject(surface.dc(), old);
        DeleteObject(font);
        pixels = surface.snapshot();
    };
    std::vector<uint32_t> on_worker;
    // The thread is joined before the main thread draws, so the worker's thread has ended by then.
    // std::ref lets the lambda fill on_worker in place.
    std::thread(draw, std::ref(on_worker)).join();
    std::vector<uint32_t> here;
    draw(here);
    // The pixels drawn after the worker ended must equal those the worker drew.
    EXPECT_EQ(here, on_worker);
    EXPECT_NE(std::count(here.begin(), here.end(), kWhitePixel), static_cast<long>(here.size()))
        << "the text shows";
}

}

}

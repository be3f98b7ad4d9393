// Vector characters: the conversion of platform outlines (synthetic native data, so the
// numbers are exact), the byte budget, real glyphs and their drawing through a
// recording handler.

#include "gui/graphics/fonts_internal.h"
#include "osmark/fonts.h"
#include "osmark/raster_ports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace character_outlines_tests {

namespace {

// GGO_NATIVE data built by hand, in whole units.
class NativeData {
public:
    // Starts a contour. It remembers where the header begins so that later records can patch its
    // byte count, then writes the header with the start point.
    void polygon(int x, int y)
    {
        m_polygon = m_bytes.size();
        TTPOLYGONHEADER header{};
        header.dwType = TT_POLYGON_TYPE;
        header.pfxStart = point(x, y);
        append(&header, sizeof header);
        // The byte count runs from the header to the current end, which at this point is the
        // header alone.
        patch();
    }
    // Appends one record: a WORD kind, a WORD point count, then the points. It then patches the
    // contour's size again so that the size covers this record.
    void record(WORD kind, std::initializer_list<std::pair<int, int>> points)
    {
        const WORD head[2] = {kind, static_cast<WORD>(points.size())};
        append(head, sizeof head);
        for (const auto& [x, y] : points) {
            const POINTFX p = point(x, y);
            append(&p, sizeof p);
        }
        patch();
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    static POINTFX point(int x, int y)
    {
        // Each coordinate has a zero fraction and the whole units as its value, so every
        // coordinate converts without rounding.
        return POINTFX{FIXED{0, static_cast<SHORT>(x)}, FIXED{0, static_cast<SHORT>(y)}};
    }
    void append(const void* data, size_t size)
    {
        const auto* b = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), b, b + size);
    }
    // Writes the byte count into the first DWORD of the current contour's header. Each append
    // leaves that count stale until this runs.
    void patch()
    {
        const auto cb = static_cast<DWORD>(m_bytes.size() - m_polygon);
        std::memcpy(m_bytes.data() + m_polygon, &cb, sizeof cb);
    }
    std::vector<uint8_t> m_bytes;
    size_t m_polygon = 0;
};

// One parsed output record: its kind, then its points as x, y pairs.
struct Record {
    uint16_t kind;
    std::vector<float> xy;
};

// size is the contour's whole byte length, counted from its own first byte.
struct Contour {
    uint32_t size;
    float start_x;
    float start_y;
    std::vector<Record> records;
};

// Uses memcpy because a field in the output need not sit on an address aligned for T.
template <typename T>
T read(const std::vector<uint8_t>& bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// Parses converted output. The contour count sits at byte 8 and contours start at byte 12. Each
// contour has its size at 0, its start x and y at 8 and 12, and its records from 16. A record is a
// kind and a count n, then 2n floats, 4 + 8n bytes in all. The checks require the records to fill
// each contour exactly and the contours to fill the buffer exactly.
std::vector<Contour> contours_of(const std::vector<uint8_t>& bytes)
{
    std::vector<Contour> contours;
    const auto count = read<uint32_t>(bytes, 8);
    size_t at = 12;
    for (uint32_t c = 0; c < count; ++c) {
        Contour contour{
            read<uint32_t>(bytes, at), read<float>(bytes, at + 8), read<float>(bytes, at + 12), {}};
        size_t r = at + 16;
        while (r < at + contour.size) {
            Record record{read<uint16_t>(bytes, r), {}};
            const auto n = read<uint16_t>(bytes, r + 2);
            for (uint16_t i = 0; i < 2 * n; ++i)
                record.xy.push_back(read<float>(bytes, r + 4 + 4u * i));
            contour.records.push_back(record);
            r += 4 + 8u * n;
        }
        EXPECT_EQ(r, at + contour.size);
        contours.push_back(contour);
        at += contour.size;
    }
    EXPECT_EQ(at, bytes.size());
    return contours;
}

// Works in two passes. A null buffer of size 0 asks for the size, and the second call must report
// the same size it writes.
std::vector<uint8_t> converted(const NativeData& native, float scale = 1.0f, float shift = 0.0f)
{
    const osmark::graphics::NativeGlyph glyph{native.bytes().data(),
                                              static_cast<uint32_t>(native.bytes().size()), 10, 0};
    const uint32_t size =
        osmark::graphics::write_character_outline(glyph, scale, shift, nullptr, 0);
    std::vector<uint8_t> bytes(size);
    EXPECT_EQ(osmark::graphics::write_character_outline(glyph, scale, shift, bytes.data(), size),
              size);
    return bytes;
}

}

TEST(CharacterOutline, AQuadraticOfThreePointsBecomesTwoCubicSegments)
{
    NativeData native;
    native.polygon(0, 0);
    native.record(TT_PRIM_QSPLINE, {{0, 30}, {30, 30}, {30, 0}});
    const std::vector<Contour> contours = contours_of(converted(native));
    ASSERT_EQ(contours.size(), 1u);
    ASSERT_EQ(contours[0].records.size(), 2u) << "the curves, then the closing line";
    const Record& curves = contours[0].records[0];
    // Kind 2 is the cubic record and kind 1 the line record.
    EXPECT_EQ(curves.kind, 2);
    // To the midpoint (15, 30) of q0 and q1 from (0, 0) with control q0, then to q2.
    const std::vector<float> expected = {0, 20, 5, 30, 15, 30, 25, 30, 30, 20, 30, 0};
    // Raising each half to cubic puts the controls two thirds of the way toward the quadratic
    // control. First half: (0,0)+2/3·(0,30) = (0,20) and (15,30)+2/3·(-15,0) = (5,30). Second
    // half: (15,30)+2/3·(15,0) = (25,30) and (30,0)+2/3·(0,30) = (30,20).
    ASSERT_EQ(curves.xy.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(curves.xy[i], expected[i], 1e-4) << i;
    const Record& closing = contours[0].records[1];
    EXPECT_EQ(closing.kind, 1);
    // The curves end at (30, 0), so a line back to (0, 0) closes the contour.
    EXPECT_EQ(closing.xy, (std::vector<float>{0, 0}));
}

TEST(CharacterOutline, ContoursEndAtTheirStartAndScaleAndShiftApply)
{
    NativeData native;
    native.polygon(2, 2);
    native.record(TT_PRIM_LINE, {{8, 2}, {8, 8}});
    native.polygon(4, 4);
    native.record(TT_PRIM_LINE, {{6, 4}, {4, 4}}); // closed already
    const std::vector<Contour> contours = contours_of(converted(native, 0.5f, 1.0f));
    ASSERT_EQ(contours.size(), 2u);
    // The open contour's line record grows by its start.
    EXPECT_EQ(contours[0].records.size(), 1u);
    // x is only scaled, while y is scaled and then shifted. So (2,2) becomes (1, 2·0.5+1 = 2),
    // (8,2) becomes (4,2) and (8,8) becomes (4,5). The closing point is appended to the existing
    // line record instead of starting a new one.
    EXPECT_EQ(contours[0].records[0].xy, (std::vector<float>{4, 2, 4, 5, 1, 2}));
    EXPECT_FLOAT_EQ(contours[0].start_x, 1);
    EXPECT_FLOAT_EQ(contours[0].start_y, 2);
    EXPECT_EQ(contours[1].records[0].xy.size(), 4u) << "a closed contour is left as it is";
}

TEST(CharacterOutline, TheBudgetCutsFieldsAndPatchesOnlyWholeOnes)
{
    NativeData native;
    native.polygon(0, 0);
    native.record(TT_PRIM_LINE, {{5, 0}, {5, 5}, {0, 5}});
    const std::vector<uint8_t> whole = converted(native);
    const osmark::graphics::NativeGlyph glyph{native.bytes().data(),
                                              static_cast<uint32_t>(native.bytes().size()), 10, 0};
    // The budgets cover nothing at all, a partial header, exactly the 12-byte header, and partway
    // into the contour. The return is the full size in every case.
    for (uint32_t size : {0u, 7u, 12u, 20u, 31u}) {
        std::vector<uint8_t> part(whole.size() + 8, 0xEE);
        EXPECT_EQ(osmark::graphics::write_character_outline(glyph, 1, 0, part.data(), size),
                  whole.size());
        // Nothing lands past the budget, not even part of a field.
        for (size_t i = size; i < part.size(); ++i)
            EXPECT_EQ(part[i], 0xEE) << "byte " << i << " of a budget of " << size;
        if (size >= 12) {
            EXPECT_EQ(read<uint32_t>(part, 8), 1u) << "the contour count is whole";
            EXPECT_EQ(std::memcmp(part.data(), whole.data(), 8), 0);
        }
    }
}

TEST(CharacterOutline, RealGlyphs)
{
    // The test depends on this font being installed.
    const TextAttr attr{"Liberation Sans", 20, 0, 0, 0};
    EXPECT_EQ(GetCharacterInformation(&attr, ' ', 0, nullptr), 12u) << "a blank: the header only";
    const uint32_t size = GetCharacterInformation(&attr, 'B', 0, nullptr);
    ASSERT_GT(size, 12u);
    std::vector<uint8_t> bytes(size);
    ASSERT_EQ(GetCharacterInformation(&attr, 'B', size, bytes.data()), size);
    const std::vector<Contour> contours = contours_of(bytes);
    ASSERT_EQ(contours.size(), 3u) << "the outside and two counters of a B";
    for (const Contour& contour : contours) {
        const Record& last = contour.records.back();
        EXPECT_NEAR(last.xy[last.xy.size() - 2], contour.start_x, 1e-6);
        EXPECT_NEAR(last.xy.back(), contour.start_y, 1e-6);
        for (const Record& record : contour.records) {
            for (size_t i = 0; i < record.xy.size(); ++i)
                EXPECT_TRUE(record.xy[i] > -0.5f && record.xy[i] < 1.5f) << "in cell heights";
        }
    }
    // The header's leading float for this glyph must fall between 0.2 and 1.
    EXPECT_GT(read<float>(bytes, 0), 0.2f);
    EXPECT_LT(read<float>(bytes, 0), 1.0f);
}

namespace {

// Holds each call the recording handler receives, in order. It is cleared before every drawing
// that is checked.
std::vector<std::string> g_calls;

std::string xy(const char* name, int32_t x, int32_t y)
{
    return std::string(name) + "(" + std::to_string(x) + "," + std::to_string(y) + ")";
}

RastPortOps recording_ops()
{
    RastPortOps ops{};
    ops.rpo_Size = sizeof(RastPortOps);
    ops.rpo_Move = [](RastPort*, int32_t x, int32_t y) { g_calls.push_back(xy("move", x, y)); };
    ops.rpo_Draw = [](RastPort*, int32_t x, int32_t y) { g_calls.push_back(xy("draw", x, y)); };
    // Keeps only the point count and the first and last points of the polygon.
    ops.rpo_Polygon = [](RastPort*, int32_t, int32_t count, const int32_t* points) {
        g_calls.push_back(xy("poly", count, 0) + xy("from", points[0], points[1]) +
                          xy("to", points[2 * count - 2], points[2 * count - 1]));
    };
    return ops;
}

// The handler points at kOps, so kOps lives at namespace scope and outlasts every port made with
// g_handler.
const RastPortOps kOps = recording_ops();
RastPortHandler g_handler = {"recording", 0, nullptr, &kOps};

// A unit square from (0, 0) to (0.5, 0.5) of the cell with an advance of 0.5.
std::vector<uint8_t> square_outline()
{
    NativeData native;
    native.polygon(0, 0);
    native.record(TT_PRIM_LINE, {{1, 0}, {1, 1}, {0, 1}});
    const osmark::graphics::NativeGlyph glyph{native.bytes().data(),
                                              static_cast<uint32_t>(native.bytes().size()), 1, 0};
    std::vector<uint8_t> bytes(
        osmark::graphics::write_character_outline(glyph, 0.5f, 0, nullptr, 0));
    osmark::graphics::write_character_outline(glyph, 0.5f, 0, bytes.data(),
                                              static_cast<uint32_t>(bytes.size()));
    return bytes;
}

}

TEST(DrawCharacter, TurnsAboutThePenAndLeavesItAtTheNextCell)
{
    RastPort* rp = AllocRastPort(&g_handler, nullptr, 0);
    ASSERT_NE(rp, nullptr);
    const std::vector<uint8_t> square = square_outline();
    Move(rp, 100, 100);
    g_calls.clear();
    // Size 20 maps the square's 0.5 to 10 pixels, and the cell bottom sits at 100 + 20 = 120. The
    // pen then advances 0.5 × 20 = 10, to (110, 100).
    DrawCharacter(rp, square.data(), 20, 0, 0);
    // y runs upwards from the cell's bottom: the cell's top left is the pen.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"move(100,120)", "draw(110,120)", "draw(110,110)",
                                        "draw(100,110)", "draw(100,120)", "move(110,100)"}));
    Move(rp, 100, 100);
    g_calls.clear();
    // An angle of 9000 gives the quarter turn here. The cell bottom lies to the right of the pen,
    // so (0,0) maps to (120,100) and the advance moves the pen up 10.
    DrawCharacter(rp, square.data(), 20, 0, 9000);
    // A quarter turn counter-clockwise on the screen about the pen; the pen ends above it.
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"move(120,100)", "draw(120,90)", "draw(110,90)",
                                        "draw(110,100)", "draw(120,100)", "move(100,90)"}));
    g_calls.clear();
    // A size of zero and a null outline each produce no call, not even a move.
    DrawCharacter(rp, square.data(), 0, 0, 0);
    DrawCharacter(rp, nullptr, 20, 20, 0);
    EXPECT_TRUE(g_calls.empty());
    FreeRastPort(rp);
}

TEST(DrawCharacter, CubicsBecomeOnePolylinePerSegment)
{
    NativeData native;
    native.polygon(0, 0);
    // The curve runs from (0,0) through controls (0,2) and (2,2) to (2,0). At scale 0.5 it spans
    // one cell height.
    native.record(TT_PRIM_CSPLINE, {{0, 2}, {2, 2}, {2, 0}});
    const osmark::graphics::NativeGlyph glyph{native.bytes().data(),
                                              static_cast<uint32_t>(native.bytes().size()), 2, 0};
    std::vector<uint8_t> bytes(
        osmark::graphics::write_character_outline(glyph, 0.5f, 0, nullptr, 0));
    osmark::graphics::write_character_outline(glyph, 0.5f, 0, bytes.data(),
                                              static_cast<uint32_t>(bytes.size()));
    RastPort* rp = AllocRastPort(&g_handler, nullptr, 0);
    g_calls.clear();
    DrawCharacter(rp, bytes.data(), 40, 0, 0);
    // From (0, 40) by (0, 0) and (40, 0) to (40, 40): the polyline runs from end to end.
    ASSERT_GE(g_calls.size(), 3u);
    // The start point (0,0) lands on the cell bottom, at y 40.
    EXPECT_EQ(g_calls[1], "move(0,40)");
    EXPECT_EQ(g_calls[2].substr(g_calls[2].find("from")), "from(0,40)to(40,40)");
    FreeRastPort(rp);
}

}

// Stretching blits, monochrome bitmaps and their colour rules, DIB rows of every depth,
// clip regions and the figures and fills the raster ports draw with.

#include "test_support/gdi_test_support.h"
#include "platform/user_paint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace gdi_blit_tests {

using gdi_test::MemorySurface;
using gdi_test::Selected;

namespace {

// These are 0x00RRGGBB as read through MemorySurface::at, the reverse of RGB(), which puts red in
// the low byte.
constexpr uint32_t kRed = 0x00FF0000; // pixel order
constexpr uint32_t kBlue = 0x000000FF;
constexpr uint32_t kWhite = 0x00FFFFFF;

// A memory DC holding a monochrome bitmap (black 0, white 1).
struct MonoSurface {
    // Members are initialised in declaration order, so dc exists before bitmap, and both exist
    // before old is set by SelectObject.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap;
    HGDIOBJ old;
    MonoSurface(int width, int height, const void* bits = nullptr)
        : bitmap(CreateBitmap(width, height, 1, 1, bits)), old(SelectObject(dc, bitmap))
    {
    }
    // The old bitmap is put back before the bitmap is deleted, so the bitmap is never deleted
    // while it is still selected into the DC.
    ~MonoSurface()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Copying would delete the same bitmap and DC twice.
    MonoSurface(const MonoSurface&) = delete;
    MonoSurface& operator=(const MonoSurface&) = delete;
    // Only pure white counts as a set bit.
    bool set(int x, int y) const { return GetPixel(dc, x, y) == RGB(255, 255, 255); }
};

// The header is followed directly by 256 colour entries, which is the BITMAPINFO layout, so
// as_info can reinterpret it. For BI_BITFIELDS the first three entries hold the masks.
struct DibInfo {
    BITMAPINFOHEADER header;
    uint32_t table[256];
};

DibInfo dib(int width, int height, int bits, uint32_t compression = BI_RGB)
{
    // Everything else starts at zero, so biClrUsed 0 means a full colour table. A negative height
    // makes the rows top-down.
    DibInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    info.header.biCompression = compression;
    return info;
}

const BITMAPINFO* as_info(const DibInfo& info)
{
    return reinterpret_cast<const BITMAPINFO*>(&info);
}

}

TEST(GdiMonochrome, ColourRulesOfBlitsBetweenMonochromeAndColour)
{
    // Row 0: bits 1 0 1 0 (a Win32 monochrome row is whole 16-bit words).
    const uint8_t bits[2] = {0xA0, 0x00};
    MonoSurface mono(4, 1, bits);
    MemorySurface colour(4, 1);
    SetTextColor(colour.dc(), RGB(255, 0, 0));
    SetBkColor(colour.dc(), RGB(0, 0, 255));
    // 0xA0 is 1010 0000, so pixels 0 and 2 are set and pixel 1 is clear. Set bits take blue, the
    // background colour, and clear bits take red, the text colour.
    ASSERT_TRUE(BitBlt(colour.dc(), 0, 0, 4, 1, mono.dc, 0, 0, SRCCOPY));
    // Clear bits take the destination's text colour, set bits its background colour.
    EXPECT_EQ(colour.at(0, 0), kBlue);
    EXPECT_EQ(colour.at(1, 0), kRed);
    EXPECT_EQ(colour.at(2, 0), kBlue);

    // A 1-bit DIB section gives the colours of its table instead.
    DibInfo info = dib(4, -1, 1);
    info.table[0] = 0x00FF00;
    info.table[1] = 0xFFFFFF;
    void* section_bits = nullptr;
    HBITMAP section =
        CreateDIBSection(nullptr, as_info(info), DIB_RGB_COLORS, &section_bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    static_cast<uint8_t*>(section_bits)[0] = 0xA0;
    HDC section_dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(section_dc, section);
    ASSERT_TRUE(BitBlt(colour.dc(), 0, 0, 4, 1, section_dc, 0, 0, SRCCOPY));
    EXPECT_EQ(colour.at(0, 0), kWhite);
    EXPECT_EQ(colour.at(1, 0), 0x0000FF00u);
    SelectObject(section_dc, old);
    DeleteObject(section);
    DeleteDC(section_dc);

    // Colour to monochrome: set exactly where the source has its background colour.
    colour.at(0, 0) = 0x00123456;
    colour.at(1, 0) = kWhite;
    colour.at(2, 0) = 0x00123456;
    colour.at(3, 0) = 0;
    SetBkColor(colour.dc(), RGB(0x12, 0x34, 0x56));
    MonoSurface target(4, 1);
    ASSERT_TRUE(BitBlt(target.dc, 0, 0, 4, 1, colour.dc(), 0, 0, SRCCOPY));
    EXPECT_TRUE(target.set(0, 0));
    EXPECT_FALSE(target.set(1, 0));
    EXPECT_TRUE(target.set(2, 0));
    EXPECT_FALSE(target.set(3, 0));
}

TEST(GdiMonochrome, DrawingInAOneBitSectionReachesItsRowsOnFlush)
{
    // At width 9 a 1-bit row needs 2 bytes, padded to 4. Top-down, row 1 starts at byte 4, and
    // pixel 8 is the top bit of byte 5, which gives rows[5] == 0x80.
    DibInfo info = dib(9, -2, 1);
    info.table[0] = 0x000000;
    info.table[1] = 0xFFFFFF;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, as_info(info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, section);
    // A near-white pen takes the white index; a dark one the black.
    SetPixelV(dc, 8, 1, RGB(250, 250, 240));
    SetPixelV(dc, 0, 1, RGB(20, 0, 0));
    // The flush comes before the raw bits are read, so the drawing has reached them.
    GdiFlush();
    const auto* rows = static_cast<const uint8_t*>(bits);
    EXPECT_EQ(rows[4 + 1], 0x80); // row 1 (4-byte rows), pixel 8
    EXPECT_EQ(rows[4] & 0x80, 0);
    // The pixel reads back as the table's white, not as the colour it was drawn with.
    EXPECT_EQ(GetPixel(dc, 8, 1), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteObject(section);
    DeleteDC(dc);
}

TEST(GdiDib, SetDIBitsReadsEveryDepthAndGetDIBitsGivesThemBack)
{
    // Two pixels, red then blue, bottom-up, one row: in each format other programs write.
    struct Case {
        int bits;
        uint32_t compression;
        std::vector<uint8_t> row;
        std::vector<uint32_t> table;
        std::vector<uint32_t> masks;
    };
    // Traces: in the 1-bit row, 0x40 gives indexes 0 and 1. In the 4-bit row, 0x12 gives indexes 1
    // and 2. In 16-bit 555, 0x7C00 is full red and 0x001F full blue. The 32-bit BI_BITFIELDS case
    // puts red in the lowest byte.
    const Case cases[] = {
        {1, BI_RGB, {0x40, 0, 0, 0}, {0xFF0000, 0x0000FF}, {}},
        {4, BI_RGB, {0x12, 0, 0, 0}, {0, 0xFF0000, 0x0000FF}, {}},
        {8, BI_RGB, {2, 1, 0, 0}, {0, 0x0000FF, 0xFF0000}, {}},
        {16, BI_RGB, {0x00, 0x7C, 0x1F, 0x00}, {}, {}},
        {16, BI_BITFIELDS, {0x00, 0xF8, 0x1F, 0x00}, {}, {0xF800, 0x07E0, 0x001F}},
        {24, BI_RGB, {0, 0, 255, 255, 0, 0, 0, 0}, {}, {}},
        {32, BI_RGB, {0, 0, 255, 0, 255, 0, 0, 0}, {}, {}},
        {32, BI_BITFIELDS, {255, 0, 0, 0, 0, 0, 255, 0}, {}, {0x000000FF, 0x0000FF00, 0x00FF0000}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.bits);
        DibInfo info = dib(2, 1, test.bits, test.compression);
        for (size_t i = 0; i < test.table.size(); ++i)
            info.table[i] = test.table[i];
        // The masks overwrite the first table slots, which is where BI_BITFIELDS expects them.
        for (size_t i = 0; i < test.masks.size(); ++i)
            info.table[i] = test.masks[i];
        // biClrUsed is set to the table length, so a short table such as the 4-bit case's three
        // entries is read as given.
        if (!test.table.empty())
            info.header.biClrUsed = static_cast<DWORD>(test.table.size());
        MemorySurface target(2, 1);
        HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(target.dc(), OBJ_BITMAP));
        ASSERT_EQ(
            SetDIBits(target.dc(), bitmap, 0, 1, test.row.data(), as_info(info), DIB_RGB_COLORS),
            1);
        EXPECT_EQ(target.at(0, 0), kRed);
        EXPECT_EQ(target.at(1, 0), kBlue);

        // The read back is top-down 24-bit, in B,G,R order: red is 0,0,255 and blue is 255,0,0.
        // The row buffer is 8 bytes because 6 bytes pad to 8.
        DibInfo out = dib(2, -1, 24);
        uint8_t row[8] = {};
        ASSERT_EQ(GetDIBits(target.dc(), bitmap, 0, 1, row, reinterpret_cast<BITMAPINFO*>(&out),
                            DIB_RGB_COLORS),
                  1);
        EXPECT_EQ(std::vector<uint8_t>(row, row + 6), (std::vector<uint8_t>{0, 0, 255, 255, 0, 0}));
    }
    // Compressed rows are refused.
    DibInfo rle = dib(2, 1, 8, BI_RLE8);
    MemorySurface target(2, 1);
    const uint8_t data[4] = {};
    EXPECT_EQ(SetDIBits(target.dc(),
                        static_cast<HBITMAP>(GetCurrentObject(target.dc(), OBJ_BITMAP)), 0, 1, data,
                        as_info(rle), DIB_RGB_COLORS),
              0);
}

TEST(GdiStretch, StretchesMirrorsAndMergesAsTheModeSays)
{
    MemorySurface source(2, 1);
    source.at(0, 0) = kRed;
    source.at(1, 0) = kBlue;
    MemorySurface target(4, 1);
    // Going from 2 columns to 4 doubles each source pixel.
    ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 4, 1, source.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(target.snapshot(), (std::vector<uint32_t>{kRed, kRed, kBlue, kBlue}));
    // A negative destination width mirrors: the column at x comes first.
    ASSERT_TRUE(StretchBlt(target.dc(), 3, 0, -4, 1, source.dc(), 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ(target.snapshot(), (std::vector<uint32_t>{kBlue, kBlue, kRed, kRed}));

    // Shrinking: BLACKONWHITE (the default) keeps black, COLORONCOLOR one pixel.
    MemorySurface wide(4, 1);
    wide.fill(kWhite);
    wide.at(1, 0) = 0;
    MemorySurface one(1, 1);
    // Shrinking 4 pixels to 1 in BLACKONWHITE keeps the single black pixel over the three white
    // ones.
    ASSERT_TRUE(StretchBlt(one.dc(), 0, 0, 1, 1, wide.dc(), 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(one.at(0, 0), 0u);
    // SetStretchBltMode returns the previous mode, which shows BLACKONWHITE was the default.
    EXPECT_EQ(SetStretchBltMode(one.dc(), COLORONCOLOR), BLACKONWHITE);
    ASSERT_TRUE(StretchBlt(one.dc(), 0, 0, 1, 1, wide.dc(), 0, 0, 4, 1, SRCCOPY));
    EXPECT_EQ(one.at(0, 0), kWhite);
}

TEST(GdiStretch, AllTernaryOperationsCombinePatternSourceAndDestination)
{
    MemorySurface source(1, 1);
    MemorySurface target(1, 1);
    Selected brush(target.dc(), CreateSolidBrush(RGB(0xF0, 0xF0, 0xF0)));
    for (uint32_t operation = 0; operation < 256; ++operation) {
        source.at(0, 0) = 0x00CCCCCC;
        target.at(0, 0) = 0x00AAAAAA;
        ASSERT_TRUE(StretchBlt(target.dc(), 0, 0, 1, 1, source.dc(), 0, 0, 1, 1, operation << 16));
        // Bit (P S D) of the operation: here P = 0xF0, S = 0xCC, D = 0xAA per byte.
        const uint32_t expected = operation * 0x010101u;
        EXPECT_EQ(target.at(0, 0), expected) << operation;
    }
}

TEST(GdiStretch, StretchDIBitsTakesOneBitColoursFromTheTable)
{
    DibInfo info = dib(2, -1, 1);
    info.table[0] = 0xFF0000;
    info.table[1] = 0x0000FF;
    const uint8_t row[4] = {0x40, 0, 0, 0};
    MemorySurface target(4, 2);
    // A 2x1 image stretched to 4x2 turns each pixel into a 2x2 block. The return value counts scan
    // lines.
    ASSERT_EQ(StretchDIBits(target.dc(), 0, 0, 4, 2, 0, 0, 2, 1, row, as_info(info), DIB_RGB_COLORS,
                            SRCCOPY),
              1);
    EXPECT_EQ(target.snapshot(),
              (std::vector<uint32_t>{kRed, kRed, kBlue, kBlue, kRed, kRed, kBlue, kBlue}));
}

TEST(GdiClip, EveryOutputKeepsToTheClipRegion)
{
    MemorySurface surface(8, 8);
    HRGN left = CreateRectRgn(0, 0, 4, 8);
    HRGN top = CreateRectRgn(0, 0, 8, 2);
    // The left column joined with the top strip makes an L shape, which is a complex region.
    ASSERT_EQ(CombineRgn(left, left, top, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(ExtSelectClipRgn(surface.dc(), left, RGN_COPY), COMPLEXREGION);
    // Taking away (5, 0, 8, 8) leaves the left half and the top of the middle.
    HRGN right = CreateRectRgn(5, 0, 8, 8);
    ExtSelectClipRgn(surface.dc(), right, RGN_DIFF);
    RECT box{};
    EXPECT_EQ(GetClipBox(surface.dc(), &box), COMPLEXREGION);
    // After the difference, the top strip ends at x 5, so the clip box ends there too.
    EXPECT_EQ(box.right, 5);

    Selected pen(surface.dc(), CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
    Selected brush(surface.dc(), CreateSolidBrush(RGB(255, 255, 255)));
    // The lambda counts non-black pixels outside the clip. The inside test repeats the region: x
    // below 4, or the top two rows with x below 5.
    const auto drawn_outside = [&] {
        int outside = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const bool inside = x < 4 || (y < 2 && x < 5);
                outside += !inside && surface.at(x, y) != 0 ? 1 : 0;
            }
        }
        return outside;
    };
    const RECT all{0, 0, 8, 8};
    MemorySurface white(8, 8);
    white.fill(kWhite);
    const POINT triangle[3] = {{0, 0}, {7, 0}, {7, 7}};
    const std::vector<std::function<void()>> outputs = {
        [&] { MoveToEx(surface.dc(), 0, 4, nullptr), LineTo(surface.dc(), 8, 4); },
        [&] {
            SetPixelV(surface.dc(), 6, 6, RGB(255, 255, 255)),
                SetPixelV(surface.dc(), 1, 6, RGB(255, 255, 255));
        },
        [&] { Rectangle(surface.dc(), 0, 0, 8, 8); },
        [&] { Ellipse(surface.dc(), 0, 0, 8, 8); },
        [&] { Polygon(surface.dc(), triangle, 3); },
        [&] { FillRect(surface.dc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))); },
        [&] { PatBlt(surface.dc(), 0, 0, 8, 8, PATCOPY); },
        [&] { BitBlt(surface.dc(), 0, 0, 8, 8, white.dc(), 0, 0, SRCCOPY); },
        [&] { StretchBlt(surface.dc(), 0, 0, 8, 8, white.dc(), 0, 0, 4, 4, SRCCOPY); },
        [&] { ExtFloodFill(surface.dc(), 0, 0, 0, FLOODFILLSURFACE); },
        [&] { TextOutA(surface.dc(), 0, 0, "WWWW", 4); },
    };
    // Every output must draw something, so not all 64 pixels stay black, and must put nothing
    // outside the clip.
    for (size_t i = 0; i < outputs.size(); ++i) {
        surface.fill(0);
        outputs[i]();
        EXPECT_EQ(drawn_outside(), 0) << "output " << i;
        EXPECT_NE(surface.count(0), 64) << "output " << i;
    }
    // Without a clip everything is drawable again.
    ExtSelectClipRgn(surface.dc(), nullptr, RGN_COPY);
    surface.fill(0);
    PatBlt(surface.dc(), 0, 0, 8, 8, PATCOPY);
    EXPECT_EQ(surface.count(kWhite), 64);
    POINT point{3, 4};
    // With the default mapping, logical and device points are the same.
    EXPECT_TRUE(LPtoDP(surface.dc(), &point, 1));
    EXPECT_EQ(point.x, 3);
    DeleteObject(left);
    DeleteObject(top);
    DeleteObject(right);
}

TEST(GdiFigures, OutlinesFillsAndTheirEdges)
{
    MemorySurface surface(12, 12);
    Selected pen(surface.dc(), CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    Selected brush(surface.dc(), CreateSolidBrush(RGB(0, 0, 255)));
    // The box is x 1 to 4 and y 1 to 3, because the right and bottom coordinates are excluded.
    // (5,4) stays 0.
    ASSERT_TRUE(Rectangle(surface.dc(), 1, 1, 5, 4));
    // Outline on the inner edge, right and bottom exclusive; inside the brush.
    EXPECT_EQ(surface.at(1, 1), kRed);
    EXPECT_EQ(surface.at(4, 3), kRed);
    EXPECT_EQ(surface.at(2, 2), kBlue);
    EXPECT_EQ(surface.at(5, 4), 0u);
    // The null pen gives up the right and bottom edges of the fill.
    surface.fill(0);
    {
        HGDIOBJ old = SelectObject(surface.dc(), GetStockObject(NULL_PEN));
        Rectangle(surface.dc(), 1, 1, 5, 4);
        SelectObject(surface.dc(), old);
    }
    // (ink() gives the last inked column and row.)
    EXPECT_EQ(surface.ink(0).right, 3);
    EXPECT_EQ(surface.ink(0).bottom, 2);

    // A polyline is open; a polygon closes.
    surface.fill(0);
    const POINT corner[3] = {{0, 0}, {6, 0}, {6, 6}};
    Polyline(surface.dc(), corner, 3);
    // The corner line leaves out its end point (6,6) and never returns, so the diagonal point
    // (3,3) is only drawn once Polygon closes the figure.
    EXPECT_EQ(surface.at(3, 3), 0u);
    EXPECT_EQ(surface.at(6, 6), 0u);
    Polygon(surface.dc(), corner, 3);
    EXPECT_EQ(surface.at(3, 3), kRed);

    // Ellipse and round rectangle stay in their boxes and fill their middles.
    for (int figure = 0; figure < 2; ++figure) {
        surface.fill(0);
        if (figure == 0)
            Ellipse(surface.dc(), 2, 2, 11, 9);
        else
            RoundRect(surface.dc(), 2, 2, 11, 9, 4, 4);
        // The box (2,2,11,9) inks columns 2 to 10 and rows 2 to 8, and (6,5) lies in the filled
        // middle.
        const RECT ink = surface.ink(0);
        EXPECT_EQ(ink.left, 2) << figure;
        EXPECT_EQ(ink.top, 2) << figure;
        EXPECT_EQ(ink.right, 10) << figure;
        EXPECT_EQ(ink.bottom, 8) << figure;
        EXPECT_EQ(surface.at(6, 5), kBlue) << figure;
    }
}

TEST(GdiFigures, ArcDirectionPieFloodAndScroll)
{
    MemorySurface surface(21, 21);
    Selected pen(surface.dc(), CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    // Counter-clockwise from the right-hand point to the top: the upper right quarter.
    ASSERT_EQ(GetArcDirection(surface.dc()), AD_COUNTERCLOCKWISE);
    // The box is 21 wide with its centre at (10,10). Counter-clockwise from (20,10) to (10,0)
    // draws only the upper right quarter. Clockwise runs the long way through the left, which is
    // why ink.left becomes 0.
    Arc(surface.dc(), 0, 0, 21, 21, 20, 10, 10, 0);
    EXPECT_EQ(surface.ink(0).left, 10);
    EXPECT_EQ(surface.ink(0).bottom, 10);
    surface.fill(0);
    EXPECT_EQ(SetArcDirection(surface.dc(), AD_CLOCKWISE), AD_COUNTERCLOCKWISE);
    Arc(surface.dc(), 0, 0, 21, 21, 20, 10, 10, 0);
    EXPECT_EQ(surface.ink(0).left, 0);
    // The default is restored so the Pie below uses counter-clockwise.
    SetArcDirection(surface.dc(), AD_COUNTERCLOCKWISE);

    // A pie fills its sector only.
    surface.fill(0);
    Selected brush(surface.dc(), CreateSolidBrush(RGB(0, 0, 255)));
    Pie(surface.dc(), 0, 0, 21, 21, 20, 10, 10, 0);
    // (14,6) is inside the upper right sector and (6,14) is outside it.
    EXPECT_EQ(surface.at(14, 6), kBlue);
    EXPECT_EQ(surface.at(6, 14), 0u);

    // Flood fills: up to a border, and over a surface colour.
    surface.fill(0);
    for (int i = 0; i < 21; ++i)
        surface.at(10, i) = kRed;
    // The red column at x 10 is the border, so the fill covers only the left half, using the blue
    // brush still selected.
    EXPECT_TRUE(ExtFloodFill(surface.dc(), 2, 2, RGB(255, 0, 0), FLOODFILLBORDER));
    EXPECT_EQ(surface.at(9, 20), kBlue);
    EXPECT_EQ(surface.at(11, 0), 0u);
    // A fill that starts on the border colour itself fails.
    EXPECT_FALSE(ExtFloodFill(surface.dc(), 10, 3, RGB(255, 0, 0), FLOODFILLBORDER));
    // The surface fill spreads over black from (15,3) through the right half and stops at the red
    // column.
    EXPECT_TRUE(ExtFloodFill(surface.dc(), 15, 3, RGB(0, 0, 0), FLOODFILLSURFACE));
    EXPECT_EQ(surface.at(20, 20), kBlue);
    EXPECT_EQ(surface.at(10, 5), kRed);

    // ScrollDC moves the pixels of the box and reports what it uncovered.
    surface.fill(0);
    surface.at(2, 2) = kRed;
    const RECT scroll{0, 0, 10, 10};
    RECT uncovered{};
    // Scrolling by dx 3 moves (2,2) to (5,2) and uncovers the strip from x 0 to 3.
    ASSERT_TRUE(ScrollDC(surface.dc(), 3, 0, &scroll, &scroll, nullptr, &uncovered));
    EXPECT_EQ(surface.at(5, 2), kRed);
    EXPECT_EQ(uncovered.left, 0);
    EXPECT_EQ(uncovered.right, 3);
}

TEST(GdiFigures, LineDDAWalksThePixelsOfLineTo)
{
    MemorySurface surface(16, 16);
    Selected pen(surface.dc(), CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
    for (const POINT end : {POINT{15, 4}, POINT{3, 13}, POINT{0, 15}, POINT{15, 15}}) {
        surface.fill(0);
        MoveToEx(surface.dc(), 7, 2, nullptr);
        LineTo(surface.dc(), end.x, end.y);
        std::vector<POINT> points;
        // The lambda captures nothing, so it converts to the callback type, and the vector reaches
        // it through LPARAM. The points must be exactly the pixels LineTo inked.
        LineDDA(
            7, 2, end.x, end.y,
            [](int x, int y, LPARAM data) {
                reinterpret_cast<std::vector<POINT>*>(data)->push_back({x, y});
            },
            reinterpret_cast<LPARAM>(&points));
        EXPECT_EQ(static_cast<int>(points.size()), surface.count(kWhite));
        for (const POINT& point : points)
            EXPECT_EQ(surface.at(point.x, point.y), kWhite);
    }
}

TEST(GdiText, ExtentExCountsTheCharactersThatFit)
{
    MemorySurface surface(4, 4);
    SIZE whole{};
    ASSERT_TRUE(GetTextExtentPoint32A(surface.dc(), "abcdef", 6, &whole));
    SIZE three{};
    GetTextExtentPoint32A(surface.dc(), "abc", 3, &three);
    INT fit = -1;
    INT widths[6] = {};
    SIZE size{};
    // The limit is the width of "abc", so 3 characters fit. widths[2] is the running extent up to
    // the third character, and size still reports the whole string.
    ASSERT_TRUE(GetTextExtentExPointA(surface.dc(), "abcdef", 6, three.cx, &fit, widths, &size));
    EXPECT_EQ(fit, 3);
    EXPECT_EQ(widths[2], three.cx);
    EXPECT_EQ(size.cx, whole.cx);
}

}

// Rectangle, RoundRect, StretchBlt, GetClipBox and the faces that stand for others.

#include "test_support/gdi_test_support.h"

#include <cstring>
#include <functional>
#include <string>

namespace gdi_rectangles_tests {

namespace {

using gdi_test::kWhitePixel;
using gdi_test::MemorySurface;
using gdi_test::Selected;

HFONT make_font(const char* face, LONG height)
{
    LOGFONTA font{};
    font.lfHeight = height;
    std::strncpy(font.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirectA(&font);
}

// The width of a text in a face, measured with a fresh font.
LONG text_width(HDC dc, const char* face)
{
    const char* text = "Substitution of faces 0123456789";
    Selected font(dc, make_font(face, -20));
    SIZE size{0, 0};
    EXPECT_TRUE(GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size));
    return size.cx;
}

}

TEST(Rectangles, OutlineAndFillCoverEachPixelOnce)
{
    MemorySurface surface(12, 10);
    surface.fill(kWhitePixel);
    {
        Selected pen(surface.dc(), CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
        Selected brush(surface.dc(), CreateSolidBrush(RGB(255, 255, 0)));
        ASSERT_TRUE(Rectangle(surface.dc(), 8, 7, 2, 2)); // corners in any order
    }
    const RECT ink = surface.ink(kWhitePixel);
    EXPECT_EQ(ink.left, 2);
    EXPECT_EQ(ink.top, 2);
    EXPECT_EQ(ink.right, 7); // the last pixel
    EXPECT_EQ(ink.bottom, 6);
    EXPECT_EQ(surface.count(0x0000FF), 2 * 6 + 2 * 3);
    EXPECT_EQ(surface.count(0xFFFF00), 4 * 3);

    // XOR twice is nothing: no pixel is drawn twice, by the pen or by the brush.
    const std::vector<uint32_t> before = surface.snapshot();
    SetROP2(surface.dc(), R2_XORPEN);
    for (const int width : {1, 3}) {
        Selected pen(surface.dc(), CreatePen(PS_SOLID, width, RGB(0x55, 0x66, 0x77)));
        Selected brush(surface.dc(), CreateSolidBrush(RGB(1, 2, 3)));
        Rectangle(surface.dc(), 1, 1, 11, 9);
        EXPECT_NE(surface.snapshot(), before);
        Rectangle(surface.dc(), 1, 1, 11, 9);
        EXPECT_EQ(surface.snapshot(), before) << width;
    }
    SetROP2(surface.dc(), R2_COPYPEN);

    // Without a pen the fill leaves out the right column and the bottom row.
    surface.fill(kWhitePixel);
    {
        Selected brush(surface.dc(), CreateSolidBrush(RGB(0, 0, 0)));
        SelectObject(surface.dc(), GetStockObject(NULL_PEN));
        Rectangle(surface.dc(), 0, 0, 4, 3);
        SelectObject(surface.dc(), GetStockObject(BLACK_PEN));
    }
    EXPECT_EQ(surface.count(0), 3 * 2);
}

// Rectangle fills its inside as a rectangle, not as a path drawn into a coverage mask:
// the pixels it takes and what it does to them are those of the same box filled as a
// path, for every brush, mode, clip and place on or off the surface.
TEST(Rectangles, FillIsThatOfTheBoxFilledAsAPath)
{
    struct Case {
        const char* name;
        RECT box; // the filled pixels, right and bottom exclusive
        int rop2;
        int hatch; // -1 for a solid brush
        int background_mode;
        bool clipped;
        POINT origin;
    };
    const Case cases[] = {
        {"solid", {3, 2, 17, 11}, R2_COPYPEN, -1, OPAQUE, false, {0, 0}},
        {"xor", {3, 2, 17, 11}, R2_XORPEN, -1, OPAQUE, false, {0, 0}},
        {"not merge", {1, 1, 5, 4}, R2_NOTMERGEPEN, -1, OPAQUE, false, {0, 0}},
        {"hatched opaque", {2, 3, 19, 13}, R2_COPYPEN, HS_DIAGCROSS, OPAQUE, false, {0, 0}},
        {"hatched transparent",
         {2, 3, 19, 13},
         R2_COPYPEN,
         HS_BDIAGONAL,
         TRANSPARENT,
         false,
         {0, 0}},
        {"cut by a clip of two boxes", {0, 0, 20, 14}, R2_COPYPEN, -1, OPAQUE, true, {0, 0}},
        {"hatch under the clip", {1, 1, 19, 13}, R2_XORPEN, HS_CROSS, OPAQUE, true, {0, 0}},
        {"over every edge", {-6, -4, 30, 25}, R2_COPYPEN, -1, OPAQUE, false, {0, 0}},
        {"one pixel", {7, 5, 8, 6}, R2_COPYPEN, -1, OPAQUE, false, {0, 0}},
        {"moved by the origin", {13, 9, 27, 20}, R2_COPYPEN, HS_VERTICAL, OPAQUE, true, {10, 6}},
        {"far off", {-100000, -100000, -99990, -99990}, R2_COPYPEN, -1, OPAQUE, false, {0, 0}},
    };
    auto paint = [](gdi_test::MemorySurface& surface, const Case& c, bool as_path) {
        // A background of every colour, so that each mode shows what it does.
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < surface.width(); ++x)
                surface.at(x, y) = static_cast<uint32_t>(x * 0x0B1300 + y * 0x170029) & 0xFFFFFFu;
        HDC dc = surface.dc();
        SetWindowOrgEx(dc, c.origin.x, c.origin.y, nullptr);
        if (c.clipped) {
            HRGN clip = CreateRectRgn(2, 1, 9, 12);
            HRGN second = CreateRectRgn(11, 4, 18, 9);
            CombineRgn(clip, clip, second, RGN_OR);
            SelectClipRgn(dc, clip);
            DeleteObject(second);
            DeleteObject(clip);
        }
        SetROP2(dc, c.rop2);
        SetBkMode(dc, c.background_mode);
        SetBkColor(dc, RGB(0x20, 0x90, 0x40));
        const LOGBRUSH look{static_cast<UINT>(c.hatch < 0 ? BS_SOLID : BS_HATCHED),
                            RGB(0xC0, 0x30, 0x70),
                            static_cast<ULONG_PTR>(c.hatch < 0 ? 0 : c.hatch)};
        Selected brush(dc, CreateBrushIndirect(&look));
        Selected pen(dc, GetStockObject(NULL_PEN));
        const RECT& b = c.box;
        if (as_path) {
            BeginPath(dc);
            MoveToEx(dc, b.left, b.top, nullptr);
            LineTo(dc, b.right, b.top);
            LineTo(dc, b.right, b.bottom);
            LineTo(dc, b.left, b.bottom);
            CloseFigure(dc);
            EndPath(dc);
            EXPECT_TRUE(StrokeAndFillPath(dc));
        } else {
            // Without a pen Rectangle leaves out its right column and bottom row.
            EXPECT_TRUE(Rectangle(dc, b.left, b.top, b.right + 1, b.bottom + 1));
        }
        SelectClipRgn(dc, nullptr);
        SetWindowOrgEx(dc, 0, 0, nullptr);
        SetROP2(dc, R2_COPYPEN);
    };
    for (const Case& c : cases) {
        gdi_test::MemorySurface rectangle(20, 14);
        gdi_test::MemorySurface path(20, 14);
        paint(rectangle, c, false);
        paint(path, c, true);
        EXPECT_EQ(rectangle.snapshot(), path.snapshot()) << c.name;
    }
}

// Under a clip FillRect fills the runs of visible pixels in each row: exactly the
// rectangle's pixels that the clip region holds, wherever the runs begin and end.
TEST(FillRect, TakesThePixelsOfTheRectangleThatTheClipHolds)
{
    struct Case {
        const char* name;
        RECT fill;
    };
    const Case cases[] = {
        {"whole surface", {0, 0, 24, 16}},
        {"starting inside a run", {5, 3, 21, 14}},
        {"ending on a run's last pixel", {0, 2, 9, 10}},
        {"between the runs", {9, 2, 12, 13}},
        {"off every edge", {-5, -3, 40, 30}},
        {"one pixel", {4, 4, 5, 5}},
    };
    // Two boxes side by side, a round one over them and a hole: rows of one, two and
    // three runs; and a clip of one box.
    HRGN runs = CreateRectRgn(2, 1, 9, 12);
    HRGN part = CreateRectRgn(12, 3, 22, 15);
    CombineRgn(runs, runs, part, RGN_OR);
    DeleteObject(part);
    part = CreateRoundRectRgn(6, 6, 16, 16, 10, 10);
    CombineRgn(runs, runs, part, RGN_OR);
    DeleteObject(part);
    part = CreateRectRgn(15, 5, 18, 8);
    CombineRgn(runs, runs, part, RGN_DIFF);
    DeleteObject(part);
    HRGN box = CreateRectRgn(3, 2, 17, 12);
    for (const HRGN clip : {runs, box})
        for (const Case& c : cases) {
            gdi_test::MemorySurface surface(24, 16);
            surface.fill(kWhitePixel);
            SelectClipRgn(surface.dc(), clip);
            FillRect(surface.dc(), &c.fill, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            std::vector<std::string> expected;
            for (int y = 0; y < surface.height(); ++y)
                for (int x = 0; x < surface.width(); ++x)
                    if (const RECT pixel{x, y, x + 1, y + 1};
                        x >= c.fill.left && x < c.fill.right && y >= c.fill.top &&
                        y < c.fill.bottom && RectInRegion(clip, &pixel))
                        expected.push_back(std::to_string(x) + "," + std::to_string(y));
            EXPECT_EQ(surface.marked(kWhitePixel), expected)
                << c.name << (clip == box ? ", one box" : ", runs");
        }
    DeleteObject(runs);
    DeleteObject(box);
}

// Edges, frames and the combo-box button under a clip take exactly the pixels that they
// draw without one and that the clip region holds: under a clip of one box (whose mask
// they do not read) as under one of runs, and under a window origin.
TEST(EdgesAndFrames, TakeThePixelsThatTheClipHolds)
{
    struct Case {
        const char* name;
        std::function<void(HDC)> draw;
    };
    const Case cases[] = {
        {"a raised edge",
         [](HDC dc) {
             RECT rect{1, 1, 22, 14};
             DrawEdge(dc, &rect, EDGE_RAISED, BF_RECT | BF_ADJUST);
         }},
        {"a sunken edge with its middle, one pixel inside the surface",
         [](HDC dc) {
             RECT rect{0, 0, 23, 15};
             DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT | BF_MIDDLE);
         }},
        {"a flat edge on two sides",
         [](HDC dc) {
             RECT rect{4, 3, 20, 12};
             DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_LEFT | BF_BOTTOM | BF_FLAT);
         }},
        {"a frame",
         [](HDC dc) {
             const RECT rect{2, 2, 21, 13};
             FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         }},
        {"a frame off the top and left edges",
         [](HDC dc) {
             const RECT rect{-4, -2, 20, 12};
             FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         }},
        {"a combo-box button",
         [](HDC dc) {
             RECT rect{3, 1, 18, 16};
             DrawFrameControl(dc, &rect, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
         }},
    };
    // Device boxes: one box, and two boxes with a hole between them.
    HRGN runs = CreateRectRgn(2, 1, 9, 12);
    HRGN part = CreateRectRgn(12, 3, 22, 15);
    CombineRgn(runs, runs, part, RGN_OR);
    DeleteObject(part);
    HRGN box = CreateRectRgn(3, 2, 17, 12);
    for (const POINT origin : {POINT{0, 0}, POINT{-3, 2}})
        for (const HRGN clip : {box, runs})
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << c.name << (clip == box ? ", one box" : ", runs")
                                                << ", origin " << origin.x << "," << origin.y);
                MemorySurface whole(24, 16);
                MemorySurface clipped(24, 16);
                for (MemorySurface* surface : {&whole, &clipped}) {
                    surface->fill(kWhitePixel);
                    SetWindowOrgEx(surface->dc(), origin.x, origin.y, nullptr);
                }
                SelectClipRgn(clipped.dc(), clip);
                c.draw(whole.dc());
                c.draw(clipped.dc());
                ASSERT_LT(whole.count(kWhitePixel), 24 * 16) << "drawn";
                int wrong = 0;
                for (int y = 0; y < 16; ++y)
                    for (int x = 0; x < 24; ++x) {
                        const RECT pixel{x, y, x + 1, y + 1};
                        const uint32_t want =
                            RectInRegion(clip, &pixel) ? whole.at(x, y) : kWhitePixel;
                        if (clipped.at(x, y) != want && ++wrong <= 3)
                            ADD_FAILURE() << "pixel " << x << "," << y;
                    }
                EXPECT_EQ(wrong, 0);
            }
    DeleteObject(runs);
    DeleteObject(box);
}

TEST(Rectangles, RoundRectKeepsItsCornersOut)
{
    MemorySurface surface(30, 20);
    surface.fill(kWhitePixel);
    {
        Selected brush(surface.dc(), CreateSolidBrush(RGB(255, 0, 0)));
        ASSERT_TRUE(RoundRect(surface.dc(), 0, 0, 30, 20, 12, 12));
    }
    EXPECT_EQ(surface.at(0, 0), kWhitePixel);
    EXPECT_EQ(surface.at(29, 19), kWhitePixel);
    EXPECT_EQ(surface.at(15, 0), 0u) << "the black pen along the top";
    EXPECT_EQ(surface.at(15, 10), 0xFF0000u);
    const RECT ink = surface.ink(kWhitePixel);
    EXPECT_EQ(ink.right, 29); // the last pixel
    EXPECT_EQ(ink.bottom, 19);
}

TEST(StretchBlt, EachTargetPixelTakesTheSourcePixelUnderItsCentre)
{
    MemorySurface source(3, 1);
    source.at(0, 0) = 0x111111;
    source.at(1, 0) = 0x222222;
    source.at(2, 0) = 0x333333;
    MemorySurface target(8, 2);
    target.fill(kWhitePixel);
    ASSERT_TRUE(StretchBlt(target.dc(), 1, 0, 6, 2, source.dc(), 0, 0, 3, 1, SRCCOPY));
    const uint32_t row[8] = {kWhitePixel, 0x111111, 0x111111, 0x222222,
                             0x222222,    0x333333, 0x333333, kWhitePixel};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(target.at(x, y), row[x]) << x << "," << y;

    // Through a raster operation, off the surfaces, and mirrored.
    ASSERT_TRUE(StretchBlt(target.dc(), -3, 0, 6, 1, source.dc(), 0, 0, 3, 1, SRCINVERT));
    EXPECT_EQ(target.at(0, 0), kWhitePixel ^ 0x222222u);
    EXPECT_EQ(target.at(2, 0), 0x111111u ^ 0x333333u);
    ASSERT_TRUE(StretchBlt(target.dc(), 7, 1, -6, 1, source.dc(), 0, 0, 3, 1, SRCCOPY));
    const uint32_t mirrored[8] = {kWhitePixel, 0x111111, 0x333333, 0x333333,
                                  0x222222,    0x222222, 0x111111, 0x111111};
    for (int x = 1; x < 8; ++x)
        EXPECT_EQ(target.at(x, 1), mirrored[x]) << x;
    EXPECT_TRUE(StretchBlt(target.dc(), 0, 0, 0, 1, source.dc(), 0, 0, 3, 1, SRCCOPY));

    // Within one surface the source is read before it is written.
    MemorySurface same(4, 1);
    for (int x = 0; x < 4; ++x)
        same.at(x, 0) = static_cast<uint32_t>(x + 1);
    StretchBlt(same.dc(), 0, 0, 4, 1, same.dc(), 2, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(same.snapshot(), (std::vector<uint32_t>{3, 3, 4, 4}));
}

TEST(ClipBox, IsTheSurfaceOfAMemoryDc)
{
    MemorySurface surface(17, 9);
    RECT box{};
    EXPECT_EQ(GetClipBox(surface.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 17);
    EXPECT_EQ(box.bottom, 9);
    EXPECT_EQ(GetClipBox(nullptr, &box), RGN_ERROR);
}

TEST(FontFaces, WindowsFacesAreDrawnInTheirInstalledTwins)
{
    MemorySurface surface(10, 10);
    const struct {
        const char* asked;
        const char* drawn;
    } cases[] = {
        {"Arial", "Liberation Sans"},
        {"Tahoma", "Liberation Sans"},
        {"MS Shell Dlg 2", "Liberation Sans"},
        {"calibri", "Carlito"},
        {"Times New Roman", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Wingdings", "DejaVu Sans"},
        {"", "Liberation Sans"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text_width(surface.dc(), c.asked), text_width(surface.dc(), c.drawn)) << c.asked;
    EXPECT_NE(text_width(surface.dc(), "Courier New"), text_width(surface.dc(), "Arial"));
}

}

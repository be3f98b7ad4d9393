// Paths, regions made from paths, arcs and wide pens.

#include "test_support/gdi_test_support.h"

namespace gdi_paths_tests {

namespace {

using gdi_test::kWhitePixel;
using gdi_test::MemorySurface;
using gdi_test::Selected;

constexpr uint32_t kRed = 0xFF0000;   // pixel of RGB(255, 0, 0)
constexpr uint32_t kGreen = 0x00FF00; // pixel of RGB(0, 255, 0)

// Records a rectangle with the corners (left, top) and (right, bottom) as one figure. When close
// is false, only three edges are recorded and the left edge is left open, so the figure stays
// open.
void rectangle_path(HDC dc, int left, int top, int right, int bottom, bool close)
{
    BeginPath(dc);
    MoveToEx(dc, left, top, nullptr);
    LineTo(dc, right, top);
    LineTo(dc, right, bottom);
    LineTo(dc, left, bottom);
    if (close)
        CloseFigure(dc);
    EndPath(dc);
}

// Every test gets a 20 by 16 surface with a one-pixel red pen and a green brush selected. The
// members are built in declaration order, so m_surface must stay declared before m_pen and
// m_brush, which select into its dc.
class PathTest : public testing::Test {
protected:
    PathTest()
        : m_surface(20, 16), m_pen(m_surface.dc(), CreatePen(PS_SOLID, 1, RGB(255, 0, 0))),
          m_brush(m_surface.dc(), CreateSolidBrush(RGB(0, 255, 0)))
    {
        // Starts from all white, so the pixel counts below can be checked against known totals.
        m_surface.fill(kWhitePixel);
    }
    HDC dc() { return m_surface.dc(); }

    MemorySurface m_surface;
    Selected m_pen;
    Selected m_brush;
};

TEST_F(PathTest, StrokeAndFillPathClosesFillsAndStrokes)
{
    // The figure is left open. StrokeAndFillPath closes it, which is why the left edge at x = 2 is
    // checked as outline below.
    rectangle_path(dc(), 2, 2, 12, 10, false);
    ASSERT_TRUE(StrokeAndFillPath(dc()));
    for (const POINT& corner : {POINT{2, 2}, POINT{12, 2}, POINT{12, 10}, POINT{2, 10}, POINT{7, 2},
                                POINT{12, 6}, POINT{7, 10}, POINT{2, 6}}) {
        EXPECT_EQ(m_surface.at(corner.x, corner.y), kRed)
            << corner.x << "," << corner.y << " outline";
    }
    EXPECT_EQ(m_surface.at(7, 6), kGreen);
    EXPECT_EQ(m_surface.at(3, 3), kGreen);
    EXPECT_EQ(m_surface.at(11, 9), kGreen);
    EXPECT_EQ(m_surface.at(13, 6), kWhitePixel);
    EXPECT_EQ(m_surface.at(1, 1), kWhitePixel);
    // The outline spans x 2..12 (11 pixels) and y 2..10 (9 pixels), so 2*11 + 2*9 - 4 shared
    // corners = 36.
    EXPECT_EQ(m_surface.count(kRed), 36) << "the perimeter once";
    // The fill that the outline does not cover runs x 3..11 and y 3..9, which is 9 by 7 pixels.
    EXPECT_EQ(m_surface.count(kGreen), 9 * 7);
    EXPECT_FALSE(StrokeAndFillPath(dc())) << "the path was used up";
}

TEST_F(PathTest, NullPenOrBrushLeavesItsPartOut)
{
    SelectObject(dc(), GetStockObject(NULL_BRUSH));
    rectangle_path(dc(), 2, 2, 12, 10, true);
    StrokeAndFillPath(dc());
    EXPECT_EQ(m_surface.count(kGreen), 0);
    EXPECT_EQ(m_surface.count(kRed), 36);
    m_surface.fill(kWhitePixel);
    // Saves the brush selected at this point so it can be put back at the end.
    HGDIOBJ brush = GetCurrentObject(dc(), OBJ_BRUSH);
    SelectObject(dc(), GetStockObject(NULL_PEN));
    SelectObject(dc(), GetStockObject(BLACK_BRUSH));
    rectangle_path(dc(), 2, 2, 12, 10, true);
    StrokeAndFillPath(dc());
    // With no outline drawn, the fill covers x 2..11 and y 2..9, which is 10 by 8 black pixels.
    // Black is pixel value 0.
    EXPECT_EQ(m_surface.count(0), 10 * 8)
        << "the left and top edges filled, the right and bottom ones not";
    EXPECT_EQ(m_surface.at(11, 9), 0u);
    EXPECT_EQ(m_surface.at(12, 9), kWhitePixel);
    SelectObject(dc(), brush);
}

TEST_F(PathTest, HatchedBrushShowsItsGapsAsTheModeSays)
{
    const LOGBRUSH hatch{BS_HATCHED, RGB(255, 0, 0), HS_CROSS};
    HBRUSH brush = CreateBrushIndirect(&hatch);
    HGDIOBJ old = SelectObject(dc(), brush);
    SelectObject(dc(), GetStockObject(NULL_PEN));
    // With TRANSPARENT, the gaps between hatch lines keep the white already on the surface.
    SetBkMode(dc(), TRANSPARENT);
    rectangle_path(dc(), 0, 0, 16, 16, true);
    StrokeAndFillPath(dc());
    const int hatched = m_surface.count(kRed);
    EXPECT_GT(hatched, 0);
    EXPECT_GT(m_surface.count(kWhitePixel), 0) << "transparent gaps";
    SetBkMode(dc(), OPAQUE);
    // With OPAQUE, the same gaps are painted in the blue background colour. Red and blue together
    // then cover the whole 16 by 16 fill area, which runs x 0..15 and y 0..15.
    SetBkColor(dc(), RGB(0, 0, 255));
    rectangle_path(dc(), 0, 0, 16, 16, true);
    StrokeAndFillPath(dc());
    EXPECT_EQ(m_surface.count(kRed), hatched) << "the same pattern";
    EXPECT_EQ(m_surface.count(kRed) + m_surface.count(0x0000FF), 16 * 16);
    SelectObject(dc(), old);
    DeleteObject(brush);
}

TEST_F(PathTest, FiguresInAPathAreNotDrawnButPixelsAre)
{
    BeginPath(dc());
    MoveToEx(dc(), 1, 1, nullptr);
    LineTo(dc(), 15, 12);
    // Only figures are held back while a path is open; a single pixel set inside the bracket
    // reaches the surface at once.
    EXPECT_TRUE(SetPixelV(dc(), 5, 5, RGB(0, 0, 0)));
    // The surface has 20 * 16 = 320 pixels, so only the one black pixel differs from white.
    EXPECT_EQ(m_surface.count(kWhitePixel), 20 * 16 - 1);
    EXPECT_EQ(m_surface.at(5, 5), 0u);
    POINT position{};
    GetCurrentPositionEx(dc(), &position);
    EXPECT_EQ(position.x, 15) << "the current position still moves";
    // A second BeginPath starts an empty path. Stroking it afterwards shows that the earlier line
    // was discarded and not kept.
    BeginPath(dc());
    EndPath(dc());
    StrokeAndFillPath(dc());
    EXPECT_EQ(m_surface.count(kRed), 0) << "BeginPath dropped the earlier figure";
}

TEST_F(PathTest, FarOffFiguresFillOnlyTheSurface)
{
    // Unclipped figures reach far past any surface; only the part on it is painted.
    BeginPath(dc());
    MoveToEx(dc(), -2000000000, -2000000000, nullptr);
    LineTo(dc(), 2000000000, -2000000000);
    LineTo(dc(), 2000000000, 2000000000);
    LineTo(dc(), -2000000000, 2000000000);
    CloseFigure(dc());
    EndPath(dc());
    ASSERT_TRUE(StrokeAndFillPath(dc()));
    // The outline lies entirely off the surface, so every pixel of the surface is green fill and
    // none is red.
    EXPECT_EQ(m_surface.count(kGreen), 20 * 16);
}

TEST_F(PathTest, BracketErrors)
{
    // Pairs a label for the trace with one of the bracket calls of type BOOL(HDC).
    struct Row {
        const char* why;
        BOOL (*call)(HDC);
    };
    const Row without_path[] = {
        {"EndPath", EndPath},
        {"CloseFigure", CloseFigure},
        {"StrokeAndFillPath", StrokeAndFillPath},
    };
    for (const Row& row : without_path) {
        SCOPED_TRACE(row.why);
        EXPECT_FALSE(row.call(dc()));
    }
    EXPECT_EQ(PathToRegion(dc()), nullptr);
    BeginPath(dc());
    // Inside an open path, CloseFigure still fails until a figure has been started with MoveToEx
    // and LineTo.
    EXPECT_FALSE(CloseFigure(dc())) << "no figure yet";
    EXPECT_FALSE(StrokeAndFillPath(dc())) << "path not ended";
    EXPECT_EQ(PathToRegion(dc()), nullptr);
    MoveToEx(dc(), 0, 0, nullptr);
    LineTo(dc(), 5, 0);
    EXPECT_TRUE(CloseFigure(dc()));
    EXPECT_FALSE(CloseFigure(dc())) << "already closed";
    EXPECT_TRUE(EndPath(dc()));
    // After EndPath there is no open path left to end.
    EXPECT_FALSE(EndPath(dc()));
}

TEST_F(PathTest, PathToRegionHoldsTheFilledPixels)
{
    rectangle_path(dc(), 2, 2, 12, 10, true);
    HRGN region = PathToRegion(dc());
    ASSERT_NE(region, nullptr);
    struct Row {
        RECT pixel;
        BOOL inside;
    };
    // Each one-pixel rectangle tests one pixel. The region keeps the same rule as the fill: x 12
    // and y 10, the right and bottom edges, fall outside it.
    const Row rows[] = {
        {{2, 2, 3, 3}, TRUE},      {{11, 9, 12, 10}, TRUE}, {{12, 9, 13, 10}, FALSE},
        {{11, 10, 12, 11}, FALSE}, {{1, 2, 2, 3}, FALSE},   {{2, 1, 3, 2}, FALSE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.pixel.left << "," << row.pixel.top);
        EXPECT_EQ(RectInRegion(region, &row.pixel), row.inside);
    }
    // Converting the path consumes it, the same way stroking does.
    EXPECT_EQ(PathToRegion(dc()), nullptr) << "the path was used up";
    DeleteObject(region);
}

// ---- Arcs ------------------------------------------------------------------------------

TEST_F(PathTest, SameRayTwiceDrawsTheWholeEllipse)
{
    // Giving the same point, (2, 7), as both radials selects the full ellipse.
    ASSERT_TRUE(Arc(dc(), 2, 2, 13, 13, 2, 7, 2, 7));
    const RECT ink = m_surface.ink(kWhitePixel);
    EXPECT_EQ(ink.left, 2);
    EXPECT_EQ(ink.top, 2);
    EXPECT_EQ(ink.right, 12) << "right edge of the box left out";
    EXPECT_EQ(ink.bottom, 12);
    EXPECT_EQ(m_surface.at(7, 7), kWhitePixel);
    // The ellipse is symmetric about x = 7 and y = 7, so pixel x mirrors pixel 14 - x.
    for (int y = 2; y <= 12; ++y) {
        for (int x = 2; x <= 12; ++x) {
            EXPECT_EQ(m_surface.at(x, y), m_surface.at(14 - x, y)) << x << "," << y;
            EXPECT_EQ(m_surface.at(x, y), m_surface.at(x, 14 - y)) << x << "," << y;
        }
    }
    POINT position{};
    GetCurrentPositionEx(dc(), &position);
    // The fixture never moves the current position, so it is still at the origin after Arc.
    EXPECT_EQ(position.x, 0) << "Arc leaves the current position";
}

TEST_F(PathTest, ArcsRunCounterClockwise)
{
    // From 3 o'clock to 12 o'clock: the upper right quarter only.
    Arc(dc(), 0, 0, 15, 15, 14, 7, 7, 0);
    // Running counterclockwise from (14, 7) to (7, 0) keeps the ink at or right of x = 7 and at or
    // above y = 7.
    const RECT quarter = m_surface.ink(kWhitePixel);
    EXPECT_GE(quarter.left, 7);
    EXPECT_LE(quarter.bottom, 7);
    m_surface.fill(kWhitePixel);
    // From 12 o'clock to 3 o'clock: the other three quarters.
    Arc(dc(), 0, 0, 15, 15, 7, 0, 14, 7);
    const RECT rest = m_surface.ink(kWhitePixel);
    EXPECT_EQ(rest.left, 0);
    EXPECT_EQ(rest.bottom, 14);
    EXPECT_EQ(m_surface.at(12, 2), kWhitePixel) << "the upper right stays empty";
}

TEST_F(PathTest, ArcRefusesCoordinatesPastTheRange)
{
    // A coordinate of 1 << 28 is refused, whether it is in the bounding box or in a radial, and
    // nothing is drawn.
    EXPECT_FALSE(Arc(dc(), 0, 0, 1 << 28, 10, 0, 0, 0, 0));
    EXPECT_FALSE(Arc(dc(), 0, 0, 10, 10, -(1 << 28), 0, 0, 0));
    EXPECT_EQ(m_surface.count(kWhitePixel), 20 * 16);
    // A bounding box of plus or minus 1 << 26 is still accepted, even though none of it is on the
    // surface.
    EXPECT_TRUE(Arc(dc(), -(1 << 26), -(1 << 26), 1 << 26, 1 << 26, 0, 0, 0, 0))
        << "huge, off the surface";
}

TEST_F(PathTest, ArcInAPathIsFilled)
{
    BeginPath(dc());
    // All radials at (0, 0) give a whole ellipse. Inside a path, that ellipse becomes a closed
    // figure that gets filled.
    Arc(dc(), 2, 2, 15, 15, 0, 0, 0, 0);
    EndPath(dc());
    StrokeAndFillPath(dc());
    EXPECT_EQ(m_surface.at(8, 8), kGreen);
    EXPECT_EQ(m_surface.at(2, 8), kRed);
    EXPECT_EQ(m_surface.at(0, 0), kWhitePixel);
}

// ---- Wide pens ---------------------------------------------------------------------------

TEST_F(PathTest, WidePensCoverTheirWidthAndBothEnds)
{
    HPEN wide = CreatePen(PS_SOLID, 5, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc(), wide);
    MoveToEx(dc(), 5, 8, nullptr);
    LineTo(dc(), 14, 8);
    const RECT ink = m_surface.ink(kWhitePixel);
    // A width of 5 centred on y = 8 covers y 6..10.
    EXPECT_EQ(ink.top, 6);
    EXPECT_EQ(ink.bottom, 10);
    EXPECT_LE(ink.left, 4) << "round start";
    EXPECT_GE(ink.right, 15) << "round end: the end point is drawn";
    for (int y = 6; y <= 10; ++y)
        EXPECT_EQ(m_surface.at(9, y), 0u) << y;
    SelectObject(dc(), old);
    DeleteObject(wide);

    m_surface.fill(kWhitePixel);
    HPEN zero = CreatePen(PS_SOLID, 0, RGB(0, 0, 0));
    SelectObject(dc(), zero);
    MoveToEx(dc(), 5, 8, nullptr);
    LineTo(dc(), 14, 8);
    // Drawing from x 5 to 14 sets x 5..13, which is 9 pixels, because the end point is left out.
    EXPECT_EQ(m_surface.count(0), 9) << "width 0 is the one-pixel pen";
    SelectObject(dc(), old);
    DeleteObject(zero);
}

}

}

// The window origin, clip rectangles, GetClipRgn, focus frames that reach off the surface,
// rounded regions, AngleArc and the wide text metrics.

#include "test_support/gdi_test_support.h"
#include "platform/internal/focus_rect.h"
#include "platform/user_paint.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace gdi_origin_tests {

namespace {

using gdi_test::kWhitePixel;
using gdi_test::MemorySurface;
using gdi_test::Selected;

// The red pen's colour as a 32-bit surface pixel reads it, 0x00RRGGBB, while the COLORREF RGB(255,
// 0, 0) keeps red in its low byte; comparisons against the surface must use this form.
constexpr uint32_t kRedPixel = 0x00FF0000;

// A surface with a red pen, a blue brush and the default font, cleared to white.
class Canvas : public MemorySurface {
public:
    // The MemorySurface base is always built before the members, so dc() is valid when the pen and
    // brush are made and selected; the white fill comes last, after both are in the DC.
    Canvas(int width = 64, int height = 48)
        : MemorySurface(width, height), m_pen(dc(), CreatePen(PS_SOLID, 1, RGB(255, 0, 0))),
          m_brush(dc(), CreateSolidBrush(RGB(0, 0, 255)))
    {
        fill(kWhitePixel);
    }

private:
    // Members are destroyed in reverse order, so m_brush goes before m_pen.
    Selected m_pen;
    Selected m_brush;
};

// The same pixels as a (logical) rectangle of surface pixels, for a clip region check.
bool region_is_rect(HRGN region, int left, int top, int right, int bottom)
{
    // Two regions cover the same pixels exactly when their XOR is empty: a region of 0,0,20,20
    // against this rectangle of 0,0,20,20 gives NULLREGION, and a single extra pixel gives
    // SIMPLEREGION or COMPLEXREGION.
    const HRGN expected = CreateRectRgn(left, top, right, bottom);
    const HRGN difference = CreateRectRgn(0, 0, 0, 0);
    // Only the kind is needed, so both temporary regions are deleted before returning; an ERROR
    // from CombineRgn also yields false.
    const int kind = CombineRgn(difference, region, expected, RGN_XOR);
    DeleteObject(expected);
    DeleteObject(difference);
    return kind == NULLREGION;
}

// One drawing call under test, parameterised by the shift so the same code can run with and
// without a window origin.
struct OriginCase {
    const char* name;
    // Draws with every logical coordinate moved by (dx, dy).
    std::function<void(HDC dc, int dx, int dy)> draw;
};

// Each case is drawn once at origin (0, 0) and once with window origin (100, -50) and every
// coordinate shifted by that much; since device = logical - origin, both runs must leave identical
// pixels.
TEST(WindowOrigin, EveryDrawingCallLandsWhereTheOriginSays)
{
    const std::u16string wide = u"Wg";
    const std::vector<OriginCase> cases = {
        {"LineTo",
         [](HDC dc, int dx, int dy) {
             MoveToEx(dc, 3 + dx, 4 + dy, nullptr);
             LineTo(dc, 40 + dx, 30 + dy);
         }},
        {"wide LineTo",
         [](HDC dc, int dx, int dy) {
             // A 3-pixel green pen, so the wide-line path is the one exercised; SelectObject on
             // the restore hands back this pen, which is then deleted.
             const HGDIOBJ old = SelectObject(dc, CreatePen(PS_SOLID, 3, RGB(0, 128, 0)));
             MoveToEx(dc, 5 + dx, 5 + dy, nullptr);
             LineTo(dc, 30 + dx, 20 + dy);
             DeleteObject(SelectObject(dc, old));
         }},
        {"Rectangle",
         [](HDC dc, int dx, int dy) { Rectangle(dc, 4 + dx, 6 + dy, 30 + dx, 20 + dy); }},
        {"RoundRect",
         [](HDC dc, int dx, int dy) { RoundRect(dc, 4 + dx, 6 + dy, 30 + dx, 26 + dy, 8, 6); }},
        {"Ellipse", [](HDC dc, int dx, int dy) { Ellipse(dc, 2 + dx, 3 + dy, 40 + dx, 30 + dy); }},
        {"Arc",
         [](HDC dc, int dx, int dy) {
             Arc(dc, 2 + dx, 3 + dy, 40 + dx, 30 + dy, 40 + dx, 3 + dy, 2 + dx, 30 + dy);
         }},
        {"Pie",
         [](HDC dc, int dx, int dy) {
             Pie(dc, 2 + dx, 3 + dy, 40 + dx, 30 + dy, 40 + dx, 3 + dy, 2 + dx, 30 + dy);
         }},
        {"AngleArc",
         [](HDC dc, int dx, int dy) {
             // AngleArc also draws a line from the current position to the arc's start and leaves
             // the position at its end, so the MoveToEx and LineTo around it check that the
             // position is mapped too.
             MoveToEx(dc, 1 + dx, 1 + dy, nullptr);
             AngleArc(dc, 20 + dx, 20 + dy, 12, 30.0f, 200.0f);
             LineTo(dc, 50 + dx, 40 + dy);
         }},
        {"Polygon and Polyline",
         [](HDC dc, int dx, int dy) {
             const POINT points[] = {{5 + dx, 5 + dy}, {35 + dx, 8 + dy}, {20 + dx, 30 + dy}};
             Polygon(dc, points, 3);
             const POINT line[] = {{40 + dx, 2 + dy}, {60 + dx, 20 + dy}, {45 + dx, 40 + dy}};
             Polyline(dc, line, 3);
         }},
        {"SetPixelV", [](HDC dc, int dx, int dy) { SetPixelV(dc, 7 + dx, 9 + dy, RGB(1, 2, 3)); }},
        {"TextOutA", [](HDC dc, int dx, int dy) { TextOutA(dc, 6 + dx, 8 + dy, "Hg", 2); }},
        {"ExtTextOutW clipped",
         [&](HDC dc, int dx, int dy) {
             // The clip and opaque rectangle is also logical and must move with the origin like
             // the text.
             const RECT cut{8 + dx, 10 + dy, 20 + dx, 18 + dy};
             ExtTextOutW(dc, 6 + dx, 8 + dy, ETO_CLIPPED | ETO_OPAQUE, &cut, wide.data(), 2,
                         nullptr);
         }},
        {"FillRect and FrameRect",
         [](HDC dc, int dx, int dy) {
             const RECT fill{3 + dx, 4 + dy, 20 + dx, 15 + dy};
             FillRect(dc, &fill, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
             const RECT frame{22 + dx, 4 + dy, 40 + dx, 30 + dy};
             FrameRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
         }},
        {"DrawFocusRect",
         [](HDC dc, int dx, int dy) {
             const RECT rect{3 + dx, 4 + dy, 21 + dx, 15 + dy};
             DrawFocusRect(dc, &rect);
         }},
        {"DrawEdge",
         [](HDC dc, int dx, int dy) {
             RECT rect{3 + dx, 4 + dy, 30 + dx, 25 + dy};
             DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT | BF_MIDDLE | BF_ADJUST);
             // EDGE_SUNKEN with BF_ADJUST shrinks the rectangle by 2 on each side (3 + 2 = 5, 25 -
             // 2 = 23), and the result must come back in logical coordinates.
             EXPECT_EQ(rect.left, 5 + dx) << "the adjusted rectangle stays logical";
             EXPECT_EQ(rect.bottom, 23 + dy);
         }},
        {"DrawFrameControl",
         [](HDC dc, int dx, int dy) {
             RECT rect{3 + dx, 4 + dy, 20 + dx, 21 + dy};
             DrawFrameControl(dc, &rect, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | DFCS_FLAT | DFCS_PUSHED);
         }},
        {"DrawTextW",
         [&](HDC dc, int dx, int dy) {
             RECT rect{4 + dx, 4 + dy, 30 + dx, 20 + dy};
             DrawTextW(dc, wide.data(), 2, &rect, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
             RECT measured{4 + dx, 4 + dy, 4 + dx, 4 + dy};
             // DT_CALCRECT only measures, widening the rectangle from its left edge, which must
             // stay at the logical 4 + dx.
             DrawTextW(dc, wide.data(), 2, &measured, DT_CALCRECT | DT_SINGLELINE);
             EXPECT_EQ(measured.left, 4 + dx);
             EXPECT_GT(measured.right, 4 + dx) << "a measured rectangle stays logical";
         }},
        {"PatBlt", [](HDC dc, int dx, int dy) { PatBlt(dc, 5 + dx, 6 + dy, 10, 7, PATCOPY); }},
        {"ExtFloodFill",
         [](HDC dc, int dx, int dy) {
             // The outline uses the Canvas's red pen, which is the border colour FLOODFILLBORDER
             // fills up to; the green brush is deleted when SelectObject hands it back.
             Rectangle(dc, 4 + dx, 4 + dy, 30 + dx, 30 + dy);
             const HGDIOBJ old = SelectObject(dc, CreateSolidBrush(RGB(0, 200, 0)));
             ExtFloodFill(dc, 10 + dx, 10 + dy, RGB(255, 0, 0), FLOODFILLBORDER);
             DeleteObject(SelectObject(dc, old));
         }},
        {"path",
         [](HDC dc, int dx, int dy) {
             BeginPath(dc);
             MoveToEx(dc, 5 + dx, 5 + dy, nullptr);
             LineTo(dc, 40 + dx, 10 + dy);
             LineTo(dc, 20 + dx, 35 + dy);
             EndPath(dc);
             StrokeAndFillPath(dc);
         }},
    };
    for (const OriginCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas plain;
        c.draw(plain.dc(), 0, 0);
        // Without ink the equality below would pass trivially, so a case that draws nothing stops
        // here.
        ASSERT_FALSE(plain.marked(kWhitePixel).empty()) << "the case draws something";
        Canvas moved;
        // Origin (100, -50) maps logical (103, -46) of the LineTo case to device (3, 4), where the
        // plain run drew it.
        SetWindowOrgEx(moved.dc(), 100, -50, nullptr);
        c.draw(moved.dc(), 100, -50);
        EXPECT_EQ(moved.snapshot(), plain.snapshot());
    }
}

TEST(WindowOrigin, BlitsMapTheSourceAndTheDestinationEachByItsOwnOrigin)
{
    // The source is drawn while its origin is still (0, 0), so both blits read the same source
    // pixels.
    Canvas source(20, 20);
    Rectangle(source.dc(), 2, 3, 12, 15);
    TextOutA(source.dc(), 4, 4, "x", 1);

    Canvas plain;
    BitBlt(plain.dc(), 10, 5, 15, 16, source.dc(), 1, 2, SRCCOPY);
    StretchBlt(plain.dc(), 30, 10, 30, 32, source.dc(), 1, 2, 15, 16, SRCCOPY);

    // Source origin (-7, 9) maps logical (-6, 11) to device (1, 2); destination origin (20, 30)
    // maps (30, 35) to (10, 5) and (50, 40) to (30, 10), the plain run's coordinates.
    SetWindowOrgEx(source.dc(), -7, 9, nullptr);
    Canvas moved;
    SetWindowOrgEx(moved.dc(), 20, 30, nullptr);
    BitBlt(moved.dc(), 30, 35, 15, 16, source.dc(), -6, 11, SRCCOPY);
    StretchBlt(moved.dc(), 50, 40, 30, 32, source.dc(), -6, 11, 15, 16, SRCCOPY);
    EXPECT_EQ(moved.snapshot(), plain.snapshot());
}

TEST(WindowOrigin, PositionsBoxesAndPointsStayLogical)
{
    Canvas canvas;
    const HDC dc = canvas.dc();
    // Starting at (1, 1) means a read that leaves the point untouched would fail the checks.
    POINT origin{1, 1};
    ASSERT_TRUE(GetWindowOrgEx(dc, &origin));
    EXPECT_EQ(origin.x, 0) << "a new DC starts at (0, 0)";
    EXPECT_EQ(origin.y, 0);

    POINT old{};
    // SetWindowOrgEx reports the origin it replaces: (0, 0) first, then (10, 20).
    ASSERT_TRUE(SetWindowOrgEx(dc, 10, 20, &old));
    EXPECT_EQ(old.x, 0);
    ASSERT_TRUE(SetWindowOrgEx(dc, 30, 40, &old));
    EXPECT_EQ(old.x, 10);
    EXPECT_EQ(old.y, 20);

    // With origin (30, 40) logical (35, 45) is device (5, 5), the pixel checked below.
    MoveToEx(dc, 35, 45, nullptr);
    LineTo(dc, 40, 45);
    POINT position{};
    GetCurrentPositionEx(dc, &position);
    EXPECT_EQ(position.x, 40) << "the current position is logical";
    EXPECT_EQ(position.y, 45);
    EXPECT_EQ(canvas.at(5, 5), kRedPixel);
    EXPECT_EQ(GetPixel(dc, 35, 45), RGB(255, 0, 0));
    // Logical 29 is device -1, off the surface, so GetPixel reports CLR_INVALID.
    EXPECT_EQ(GetPixel(dc, 29, 45), CLR_INVALID) << "left of the surface";

    // The origin changed between MoveToEx and LineTo: the line starts at the logical
    // position seen through the new origin.
    SetWindowOrgEx(dc, 0, 0, nullptr);
    // The current position stayed logical (40, 45), which under origin (0, 0) is device (40, 45);
    // the line starts there.
    LineTo(dc, 40, 47);
    EXPECT_EQ(canvas.at(40, 45), kRedPixel);

    SetWindowOrgEx(dc, 30, 40, nullptr);
    RECT box{};
    // With no clip the box is the whole surface in logical coordinates: 30..94 by 40..88 for the
    // 64-by-48 canvas.
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 30);
    EXPECT_EQ(box.top, 40);
    EXPECT_EQ(box.right, 30 + canvas.width());
    EXPECT_EQ(box.bottom, 40 + canvas.height());

    // Under origin (30, 40), (30, 40) maps to (0, 0) and (-5, 0) to (-35, -40); DPtoLP must bring
    // the second back to (-5, 0).
    POINT points[2] = {{30, 40}, {-5, 0}};
    ASSERT_TRUE(LPtoDP(dc, points, 2));
    EXPECT_EQ(points[0].x, 0);
    EXPECT_EQ(points[0].y, 0);
    EXPECT_EQ(points[1].x, -35);
    ASSERT_TRUE(DPtoLP(dc, points, 2));
    EXPECT_EQ(points[1].x, -5);
    EXPECT_EQ(points[1].y, 0);

    SetWindowOrgEx(dc, -100, 0, nullptr);
    // Under origin -100 this x maps to INT32_MAX + 90, which does not fit 32 bits, so the mapping
    // and the Rectangle on it both refuse.
    POINT far_point{INT32_MAX - 10, 0};
    EXPECT_FALSE(LPtoDP(dc, &far_point, 1)) << "past the 32-bit range";
    EXPECT_FALSE(Rectangle(dc, INT32_MAX - 10, 0, INT32_MAX, 5));
    EXPECT_FALSE(SetWindowOrgEx(nullptr, 0, 0, nullptr));
}

TEST(WindowOrigin, PaintDCsStartAtTheOriginAndPathRegionsAreDevicePixels)
{
    Canvas canvas;
    SetWindowOrgEx(canvas.dc(), 10, 10, nullptr);
    BeginPath(canvas.dc());
    MoveToEx(canvas.dc(), 10, 10, nullptr);
    LineTo(canvas.dc(), 30, 10);
    LineTo(canvas.dc(), 30, 30);
    LineTo(canvas.dc(), 10, 30);
    CloseFigure(canvas.dc());
    EndPath(canvas.dc());
    // The path was built in logical 10..30 under origin (10, 10), so its region covers device
    // 0..20.
    const HRGN region = PathToRegion(canvas.dc());
    ASSERT_NE(region, nullptr);
    EXPECT_TRUE(region_is_rect(region, 0, 0, 20, 20)) << "device coordinates";
    DeleteObject(region);
}

TEST(ClipRectangles, ExcludeAndIntersectTakeLogicalRectangles)
{
    Canvas canvas(40, 30);
    const HDC dc = canvas.dc();
    SetWindowOrgEx(dc, 100, 200, nullptr);
    // Without a clip the whole surface is where they start from.
    EXPECT_EQ(ExcludeClipRect(dc, 100, 200, 110, 210), COMPLEXREGION);
    const RECT all{100, 200, 140, 230};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.at(0, 0), kWhitePixel);
    EXPECT_EQ(canvas.at(9, 9), kWhitePixel);
    // 0u is the black brush's pixel: (10, 9) and (9, 10) lie just outside the excluded 10-by-10
    // corner.
    EXPECT_EQ(canvas.at(10, 9), 0u);
    EXPECT_EQ(canvas.at(9, 10), 0u);

    canvas.fill(kWhitePixel);
    // Corners in any order.
    EXPECT_EQ(IntersectClipRect(dc, 130, 225, 105, 205), COMPLEXREGION);
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.at(5, 5), kWhitePixel) << "outside the intersection";
    EXPECT_EQ(canvas.at(8, 8), kWhitePixel) << "still excluded";
    EXPECT_EQ(canvas.at(10, 5), 0u);
    EXPECT_EQ(canvas.at(29, 24), 0u);
    EXPECT_EQ(canvas.at(30, 24), kWhitePixel);
    EXPECT_EQ(canvas.at(29, 25), kWhitePixel);

    // Logical 0..5 is device -100..-95, off the clip entirely, leaving an empty clip.
    EXPECT_EQ(IntersectClipRect(dc, 0, 0, 5, 5), NULLREGION) << "nothing of it on the clip";
    EXPECT_EQ(ExcludeClipRect(nullptr, 0, 0, 1, 1), ERROR);
    // INT32_MIN + 10 minus the origin's 100 underflows 32 bits, so the call refuses with ERROR.
    EXPECT_EQ(IntersectClipRect(dc, INT32_MIN + 10, 0, INT32_MIN + 20, 5), ERROR);
}

// The same clip selected again, as painters do before each cell, still clips: after
// another bitmap was selected into the DC, after the clip was dropped, and given as
// another region of the same pixels.
TEST(ClipRegions, TheSameClipSelectedAgainStillClips)
{
    MemorySurface surface(24, 16);
    HDC dc = surface.dc();
    HRGN cell = CreateRectRgn(3, 2, 11, 9);
    HRGN same = CreateRectRgn(3, 2, 11, 9);
    const BITMAPINFO info = gdi_test::dib_info(30, -20);
    void* bits = nullptr;
    HBITMAP larger = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(larger, nullptr);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    const RECT all{0, 0, 30, 20};
    const auto black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    const auto white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));

    // The clip goes through each case the heading names in turn: selected, a 30-by-20 bitmap
    // replacing the surface, selected again, dropped, selected again, then replaced by a separate
    // region of the same pixels.
    SelectClipRgn(dc, cell);
    const HGDIOBJ first = SelectObject(dc, larger);
    SelectClipRgn(dc, cell);
    SelectClipRgn(dc, nullptr);
    // With no clip selected the white fill covers the whole 30-by-20 bitmap, so any pixel outside
    // the cell later found black came from the clipped fill.
    FillRect(dc, &all, white);
    SelectClipRgn(dc, cell);
    SelectClipRgn(dc, same);
    FillRect(dc, &all, black);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 3 && x < 11 && y >= 2 && y < 9;
            EXPECT_EQ(pixels[y * 30 + x], inside ? 0u : kWhitePixel) << x << "," << y;
        }
    // The surface's bitmap goes back into the DC before the larger one is deleted, since a bitmap
    // still selected into a DC cannot be deleted.
    SelectObject(dc, first);
    DeleteObject(larger);
    DeleteObject(cell);
    DeleteObject(same);
}

// A clip of one rectangle, or none, cut or narrowed by a rectangle comes out as the
// regions combined by CombineRgn do: of the same kind, letting the same pixels through.
TEST(ClipRectangles, ComeOutAsTheirRegionsCombine)
{
    constexpr int kWidth = 48;
    constexpr int kHeight = 32;
    constexpr RECT kNone{0, 0, 0, 0};
    constexpr RECT kCell{4, 10, 30, 20};
    const struct {
        const char* name;
        RECT start; // kNone: no clip
        bool exclude;
        RECT rect;
    } cases[] = {
        {"the top band", kNone, true, {0, 0, kWidth, 8}},
        {"the bottom band", kNone, true, {-5, 20, kWidth + 5, 40}},
        {"the left strip", kNone, true, {-1, -1, 10, kHeight}},
        {"the right strip", kNone, true, {40, 0, 60, kHeight}},
        {"a hole", kNone, true, {10, 10, 20, 20}},
        {"all of it", kNone, true, {-1, -1, kWidth + 1, kHeight + 1}},
        {"beside it", kNone, true, {kWidth + 2, 0, kWidth + 10, kHeight}},
        {"nothing wide", kNone, true, {10, 10, 10, 20}},
        {"a cell's top", kCell, true, {0, 0, kWidth, 12}},
        {"a cell's right", kCell, true, {25, 0, kWidth, kHeight}},
        {"a cell's corner", kCell, true, {0, 0, 10, 14}},
        // At each edge of a cell: a box that ends on it cuts nothing, one a pixel further
        // cuts that pixel.
        {"up to a cell's left", kCell, true, {0, 0, 4, kHeight}},
        {"a cell's left column", kCell, true, {0, 0, 5, kHeight}},
        {"from a cell's right", kCell, true, {30, 0, kWidth, kHeight}},
        {"a cell's right column", kCell, true, {29, 0, kWidth, kHeight}},
        {"up to a cell's top", kCell, true, {0, 0, kWidth, 10}},
        {"a cell's top row", kCell, true, {0, 0, kWidth, 11}},
        {"from a cell's bottom", kCell, true, {0, 20, kWidth, kHeight}},
        {"a cell's bottom row", kCell, true, {0, 19, kWidth, kHeight}},
        {"a cell", kNone, false, {4, 10, 30, 20}},
        {"over the edge", kNone, false, {30, 20, 90, 90}},
        {"a cell in a cell", kCell, false, {20, 0, 40, 15}},
        {"a cell apart", kCell, false, {35, 22, 40, 30}},
    };
    // PatBlt with PATCOPY over the whole surface paints wherever the clip allows, so the picture
    // shows the clip exactly.
    const auto fill = [](HDC dc, COLORREF colour) {
        HBRUSH brush = CreateSolidBrush(colour);
        HGDIOBJ old = SelectObject(dc, brush);
        PatBlt(dc, 0, 0, kWidth, kHeight, PATCOPY);
        SelectObject(dc, old);
        DeleteObject(brush);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A start with no width is kNone: the DC keeps no clip, and the expected region starts as
        // the whole surface, which is what the clip calls combine with.
        const bool clipped = c.start.right > c.start.left;
        MemorySurface kept(kWidth, kHeight);
        fill(kept.dc(), RGB(255, 255, 255));
        HRGN expected =
            clipped ? CreateRectRgn(c.start.left, c.start.top, c.start.right, c.start.bottom)
                    : CreateRectRgn(0, 0, kWidth, kHeight);
        // SelectClipRgn takes a copy of the region, so combining expected afterwards leaves kept's
        // clip alone.
        if (clipped)
            SelectClipRgn(kept.dc(), expected);
        HRGN rect = CreateRectRgn(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
        // The kind CombineRgn reports is the one the clip call must return: for "a hole" the
        // 48-by-32 surface minus 10..20 is COMPLEXREGION, for "all of it" NULLREGION, and for "up
        // to a cell's left" the cell 4..30 minus 0..4 is unchanged, SIMPLEREGION.
        const int kind = CombineRgn(expected, expected, rect, c.exclude ? RGN_DIFF : RGN_AND);
        DeleteObject(rect);
        EXPECT_EQ(c.exclude ? ExcludeClipRect(kept.dc(), c.rect.left, c.rect.top, c.rect.right,
                                              c.rect.bottom)
                            : IntersectClipRect(kept.dc(), c.rect.left, c.rect.top, c.rect.right,
                                                c.rect.bottom),
                  kind);
        // kept is filled through the clip the rectangle call made, fresh through the region
        // CombineRgn made; equal snapshots mean both let through the same pixels.
        fill(kept.dc(), RGB(0, 0, 255));
        MemorySurface fresh(kWidth, kHeight);
        fill(fresh.dc(), RGB(255, 255, 255));
        SelectClipRgn(fresh.dc(), expected);
        fill(fresh.dc(), RGB(0, 0, 255));
        EXPECT_EQ(kept.snapshot(), fresh.snapshot());
        DeleteObject(expected);
    }
}

TEST(ClipRectangles, DrawTextKeepsToTheClip)
{
    // A caption scrolled under an excluded header band must not show in it.
    const std::u16string text = u"WWWW";
    Canvas canvas(60, 30);
    // The top 10 rows are excluded, and both the unclipped and the boxed DrawTextW start their
    // text at y = 0, inside the band.
    ExcludeClipRect(canvas.dc(), 0, 0, 60, 10);
    RECT rect{0, 0, 60, 30};
    DrawTextW(canvas.dc(), text.data(), 4, &rect, DT_NOCLIP);
    RECT boxed{0, 0, 60, 30};
    DrawTextW(canvas.dc(), text.data(), 4, &boxed, DT_SINGLELINE);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(canvas.at(x, y), kWhitePixel) << x << "," << y;
    }
    EXPECT_FALSE(canvas.marked(kWhitePixel).empty()) << "the text below the band shows";
}

// A DIB of its own and the DC it is selected into, for clipping a bitmap as a DC takes it
// up.
class Dib {
public:
    Dib(int width, int height) : m_width(width), m_height(height)
    {
        const BITMAPINFO info = gdi_test::dib_info(width, -height);
        void* bits = nullptr;
        // With a null DC the section is made on its own; the bits pointer stays valid until
        // DeleteObject in the destructor.
        m_bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_pixels = static_cast<const uint32_t*>(bits);
    }
    ~Dib() { DeleteObject(m_bitmap); }
    // Copying is deleted so no two Dib objects delete the same bitmap handle.
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    HBITMAP handle() const { return m_bitmap; }
    std::vector<uint32_t> pixels() const
    {
        // The product is formed in ptrdiff_t so a large width times height does not overflow int.
        return std::vector<uint32_t>(m_pixels,
                                     m_pixels + static_cast<ptrdiff_t>(m_width) * m_height);
    }
    // The pixels as rows of '#' (painted) and '.', for a message that shows where they
    // differ.
    std::string picture() const
    {
        std::string text;
        // Every fifth pixel each way, so a 100-by-100 bitmap shows as 20 rows of 20 characters.
        for (int y = 0; y < m_height; y += 5) {
            for (int x = 0; x < m_width; x += 5)
                text += m_pixels[y * m_width + x] != 0 ? '#' : '.';
            text += '\n';
        }
        return text;
    }

private:
    int m_width;
    int m_height;
    HBITMAP m_bitmap = nullptr;
    const uint32_t* m_pixels = nullptr;
};

// A memory DC keeps its clip when it takes another bitmap: the new bitmap is clipped as a
// fresh DC given the same clip calls would clip it, whatever size the bitmap before
// had (none at all: the DC's 1-by-1 default bitmap), with clip calls that combine with the
// whole surface.
TEST(ClipRectangles, AMemoryDcClipsANewBitmapAsAFreshDcGivenTheSameCalls)
{
    using Calls = std::function<void(HDC)>;
    const auto with_region = [](int left, int top, int right, int bottom, int mode) {
        // Each call makes its own region, combines it into the clip by the given mode and deletes
        // it, the DC keeping a copy.
        return [=](HDC dc) {
            const HRGN region = CreateRectRgn(left, top, right, bottom);
            ExtSelectClipRgn(dc, region, mode);
            DeleteObject(region);
        };
    };
    // The before calls run on the bitmap the DC held first; the after calls, when present, run
    // once the new bitmap is selected.
    const struct Row {
        const char* name;
        Calls before; // on the bitmap before
        Calls after;  // on the new one (nothing: nullptr)
    } rows[] = {
        {"no clip", [](HDC) {}, nullptr},
        {"ExcludeClipRect", [](HDC dc) { ExcludeClipRect(dc, 10, 10, 20, 20); }, nullptr},
        {"ExcludeClipRect of an edge band", [](HDC dc) { ExcludeClipRect(dc, 0, 0, 1000, 8); },
         nullptr},
        {"IntersectClipRect beyond every bitmap",
         [](HDC dc) { IntersectClipRect(dc, 0, 0, 1000, 1000); }, nullptr},
        {"IntersectClipRect across the smaller bitmap's edge",
         [](HDC dc) { IntersectClipRect(dc, 5, 5, 70, 65); }, nullptr},
        {"ExcludeClipRect, then IntersectClipRect",
         [](HDC dc) {
             ExcludeClipRect(dc, 10, 10, 20, 20);
             IntersectClipRect(dc, 0, 3, 75, 1000);
         },
         nullptr},
        {"ExcludeClipRect across the edge, then within",
         [](HDC dc) {
             ExcludeClipRect(dc, 40, 40, 60, 60);
             ExcludeClipRect(dc, 2, 2, 6, 6);
         },
         nullptr},
        {"SelectClipRgn", with_region(5, 5, 80, 80, RGN_COPY), nullptr},
        {"SelectClipRgn, then ExcludeClipRect",
         [=](HDC dc) {
             with_region(5, 5, 80, 80, RGN_COPY)(dc);
             ExcludeClipRect(dc, 10, 10, 20, 20);
         },
         nullptr},
        {"ExtSelectClipRgn RGN_AND", with_region(30, 30, 90, 90, RGN_AND), nullptr},
        {"ExtSelectClipRgn RGN_DIFF", with_region(30, 30, 90, 90, RGN_DIFF), nullptr},
        {"ExtSelectClipRgn RGN_OR", with_region(30, 30, 90, 90, RGN_OR), nullptr},
        {"ExtSelectClipRgn RGN_XOR", with_region(30, 30, 90, 90, RGN_XOR), nullptr},
        {"ExtSelectClipRgn RGN_XOR within", with_region(2, 2, 9, 9, RGN_XOR), nullptr},
        {"ExcludeClipRect, then RGN_XOR",
         [=](HDC dc) {
             ExcludeClipRect(dc, 10, 10, 20, 20);
             with_region(30, 30, 90, 90, RGN_XOR)(dc);
         },
         nullptr},
        {"SaveDC, ExcludeClipRect, RestoreDC",
         [](HDC dc) {
             ASSERT_NE(SaveDC(dc), 0);
             ExcludeClipRect(dc, 10, 10, 20, 20);
             RestoreDC(dc, -1);
         },
         nullptr},
        {"a clip saved on the bitmap before, restored on the new one",
         [](HDC dc) {
             ExcludeClipRect(dc, 10, 10, 20, 20);
             ASSERT_NE(SaveDC(dc), 0);
             IntersectClipRect(dc, 0, 0, 30, 30);
         },
         [](HDC dc) { RestoreDC(dc, -1); }},
        {"IntersectClipRect on the new bitmap", [](HDC dc) { ExcludeClipRect(dc, 10, 10, 20, 20); },
         [](HDC dc) { IntersectClipRect(dc, 0, 0, 1000, 70); }},
    };
    // A zero size means no bitmap of the test's own is selected first, so the clip calls meet the
    // DC's default bitmap.
    const struct Sizes {
        int before_width;
        int before_height;
        int width;
        int height;
    } sizes[] = {
        {50, 50, 100, 100}, // smaller to larger
        {100, 100, 50, 50}, // larger to smaller
        {80, 30, 30, 80},   // wider to taller
        {0, 0, 100, 100},   // the default bitmap to one of the DC's own
    };
    for (const Sizes& size : sizes) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message()
                         << row.name << ", " << size.before_width << "x" << size.before_height
                         << " to " << size.width << "x" << size.height);
            // The reference: the final bitmap is selected first, then the same clip calls, then
            // WHITENESS over the whole bitmap whitens just what the clip passes.
            const HDC fresh = CreateCompatibleDC(nullptr);
            const Dib expected(size.width, size.height);
            const HGDIOBJ fresh_default = SelectObject(fresh, expected.handle());
            row.before(fresh);
            if (row.after)
                row.after(fresh);
            PatBlt(fresh, 0, 0, size.width, size.height, WHITENESS);

            const HDC reused = CreateCompatibleDC(nullptr);
            std::optional<Dib> before;
            HGDIOBJ reused_default = nullptr;
            if (size.before_width > 0) {
                before.emplace(size.before_width, size.before_height);
                reused_default = SelectObject(reused, before->handle());
            }
            // Here the clip calls are made while the earlier bitmap (or the default one) is
            // selected; the new bitmap is selected only afterwards.
            row.before(reused);
            const Dib drawn(size.width, size.height);
            const HGDIOBJ previous = SelectObject(reused, drawn.handle());
            // With no earlier bitmap, SelectObject hands back the DC's default bitmap, which has
            // to be put back before DeleteDC.
            if (reused_default == nullptr)
                reused_default = previous;
            if (row.after)
                row.after(reused);
            PatBlt(reused, 0, 0, size.width, size.height, WHITENESS);

            EXPECT_TRUE(drawn.pixels() == expected.pixels()) << "drawn:\n"
                                                             << drawn.picture() << "a fresh DC:\n"
                                                             << expected.picture();
            // The default bitmaps go back and both DCs are deleted before the Dib objects leave
            // scope, so no bitmap is deleted while still selected.
            SelectObject(fresh, fresh_default);
            SelectObject(reused, reused_default);
            DeleteDC(fresh);
            DeleteDC(reused);
        }
    }
}

TEST(ClipRectangles, GetClipRgnSavesTheClipForSelectingItBack)
{
    Canvas canvas(40, 30);
    const HDC dc = canvas.dc();
    const HRGN saved = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn answers 0 when the DC has no clip, 1 when it copied one, -1 on a bad argument.
    EXPECT_EQ(GetClipRgn(dc, saved), 0) << "no clip yet";

    // Origin (5, 5) turns logical 10..25 by 10..20 into device 5..20 by 5..15.
    SetWindowOrgEx(dc, 5, 5, nullptr);
    IntersectClipRect(dc, 10, 10, 25, 20);
    ASSERT_EQ(GetClipRgn(dc, saved), 1);
    EXPECT_TRUE(region_is_rect(saved, 5, 5, 20, 15)) << "the clip in device coordinates";

    // Narrow further, then put the saved clip back.
    IntersectClipRect(dc, 10, 10, 12, 12);
    SelectClipRgn(dc, saved);
    const RECT all{0, 0, 60, 60};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(canvas.at(19, 14), 0u);
    EXPECT_EQ(canvas.at(20, 14), kWhitePixel);
    EXPECT_EQ(canvas.at(4, 5), kWhitePixel);

    // The copy is the caller's: changing it leaves the DC's clip alone.
    const HRGN more = CreateRectRgn(0, 0, 40, 30);
    // Growing the copy to the whole surface must not reach the DC: the next GetClipRgn still finds
    // 5..20 by 5..15.
    CombineRgn(saved, saved, more, RGN_OR);
    const HRGN again = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(GetClipRgn(dc, again), 1);
    EXPECT_TRUE(region_is_rect(again, 5, 5, 20, 15));

    SelectClipRgn(dc, nullptr);
    EXPECT_EQ(GetClipRgn(dc, again), 0) << "the clip removed";
    EXPECT_EQ(GetClipRgn(nullptr, again), -1);
    EXPECT_EQ(GetClipRgn(dc, nullptr), -1);
    for (const HRGN region : {saved, more, again})
        DeleteObject(region);
}

// What DrawFocusRect leaves as its whole frame would: every pixel of the rectangle's
// outermost rows and columns (device pixels, right and bottom exclusive; each pixel once)
// whose x + y is even is inverted where the clip lets it through, whatever else of the
// frame lies off the surface. `on_surface` counts the frame's pixels on the surface.
struct FocusFrame {
    // The surface's pixels as DrawFocusRect must leave them, and the count of frame pixels that
    // lie on the surface, which bounds how many the call may visit.
    std::vector<uint32_t> pixels;
    uint64_t on_surface = 0;
};

// The bounds are device coordinates in 64 bits, so rectangles reaching INT32_MIN or INT32_MAX give
// no overflow; only surface pixels are walked, and a pixel on both a row and a column counts once.
FocusFrame focus_frame_reference(const MemorySurface& before, const MemorySurface& visible,
                                 int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    FocusFrame frame{before.snapshot(), 0};
    for (int64_t y = 0; y < before.height(); ++y) {
        for (int64_t x = 0; x < before.width(); ++x) {
            const bool on_row = (y == top || y == bottom - 1) && x >= left && x < right;
            const bool on_column = (x == left || x == right - 1) && y >= top && y < bottom;
            if (!on_row && !on_column)
                continue;
            ++frame.on_surface;
            const uint32_t clip = visible.at(static_cast<int>(x), static_cast<int>(y));
            // A dot is a frame pixel with even x + y, inverted only where the visible surface is
            // black; for rectangle 3,4,21,15 the top row's (4, 4) flips while (3, 4) does not. The
            // mask keeps the high byte untouched.
            if ((x + y) % 2 == 0 && (clip & 0x00FFFFFFu) == 0)
                frame.pixels[static_cast<size_t>(y * before.width() + x)] ^= 0x00FFFFFFu;
        }
    }
    return frame;
}

// The pixels where two pictures of the surface differ, as "x,y" strings.
std::vector<std::string> differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                                     int width)
{
    std::vector<std::string> found;
    // Pictures of different lengths are compared over the shorter; index i is pixel (i % width, i
    // / width).
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (a[i] != b[i])
            found.push_back(std::to_string(i % static_cast<size_t>(width)) + "," +
                            std::to_string(i / static_cast<size_t>(width)));
    }
    return found;
}

// The frame's dots fall where the whole frame's walk puts them, on the surface and within
// the clip, for rectangles that reach past every edge of the surface, under window origins
// even and odd, and out to the ends of the coordinate range; and only the frame's pixels on
// the surface are looked at, so a frame as wide as a column at the header's extent costs
// what shows.
TEST(FocusRectangles, DrawTheDotsOfTheWholeFrameButLookOnlyAtThePixelsOnTheSurface)
{
    constexpr int kWidth = 24;
    constexpr int kHeight = 16;
    constexpr int kMin = INT32_MIN;
    constexpr int kMax = INT32_MAX;
    using Clip = std::function<void(HDC)>;
    const struct Row {
        const char* name;
        POINT origin;
        RECT rect; // logical
        // A clip call made after the origin is set, so its rectangle is logical too.
        Clip clip; // nullptr: none
    } rows[] = {
        {"within the surface", {0, 0}, {3, 4, 21, 15}, nullptr},
        {"the surface's own edges", {0, 0}, {0, 0, kWidth, kHeight}, nullptr},
        {"over the left edge", {0, 0}, {-5, 2, 10, 9}, nullptr},
        {"over the top edge", {0, 0}, {2, -7, 15, 6}, nullptr},
        {"over the right edge", {0, 0}, {10, 3, 30, 12}, nullptr},
        {"over the bottom edge", {0, 0}, {4, 9, 18, 25}, nullptr},
        {"over every edge from an even corner", {0, 0}, {-4, -2, 28, 20}, nullptr},
        {"over every edge from an odd corner", {0, 0}, {-3, -2, 27, 19}, nullptr},
        {"one column across the surface", {0, 0}, {5, -3, 6, 20}, nullptr},
        {"one row across the surface", {0, 0}, {-3, 7, 30, 8}, nullptr},
        {"two columns across the surface", {0, 0}, {8, -1, 10, 17}, nullptr},
        {"a pixel of a dot", {0, 0}, {6, 6, 7, 7}, nullptr},
        {"a pixel of a gap", {0, 0}, {5, 6, 6, 7}, nullptr},
        {"an even window origin", {100, -50}, {95, -53, 130, -40}, nullptr},
        {"an odd window origin", {-7, 3}, {-10, 1, 12, 25}, nullptr},
        {"an odd window origin the other way", {3, -1}, {2, -2, 20, 8}, nullptr},
        {"negative coordinates", {-1001, -2002}, {-1004, -2005, -980, -1990}, nullptr},
        {"a window origin near the end of the range",
         {kMax - 20, kMax - 10},
         {kMax - 25, kMax - 14, kMax, kMax},
         nullptr},
        {"a clip rectangle",
         {0, 0},
         {-2, 1, 30, 14},
         [](HDC dc) { IntersectClipRect(dc, 4, 3, 20, 12); }},
        {"a clip with a hole",
         {0, 0},
         {-2, 1, 30, 14},
         [](HDC dc) { ExcludeClipRect(dc, 6, 0, 15, 16); }},
        {"a clip rectangle under an odd window origin",
         {5, -3},
         {3, -5, 35, 12},
         [](HDC dc) { IntersectClipRect(dc, 7, -1, 20, 9); }},
        {"a clip with a hole under an odd window origin",
         {-1, 2},
         {-6, 0, 26, 19},
         [](HDC dc) { ExcludeClipRect(dc, 3, 4, 11, 9); }},
        {"a column at the header's extent", {0, 0}, {-(1 << 30), 2, 1 << 30, 12}, nullptr},
        {"the whole range across", {0, 0}, {kMin, 3, kMax, 9}, nullptr},
        {"the whole range down", {0, 0}, {4, kMin, 15, kMax}, nullptr},
        {"the whole range both ways", {0, 0}, {kMin, kMin, kMax, kMax}, nullptr},
        {"from the start of the range", {0, 0}, {kMin, kMin, 10, 7}, nullptr},
        {"to the end of the range", {0, 0}, {15, 5, kMax, kMax}, nullptr},
        {"at the start of the range", {0, 0}, {kMin, kMin, kMin + 3, kMin + 3}, nullptr},
        {"at the end of the range", {0, 0}, {kMax - 4, kMax - 4, kMax, kMax}, nullptr},
        {"one pixel high on the last row of the range", {0, 0}, {0, kMax - 1, 1, kMax}, nullptr},
        {"one pixel wide on the last column of the range", {0, 0}, {kMax - 1, 0, kMax, 1}, nullptr},
        {"one pixel high on the last row of the range, reached through the origin",
         {0, kMin + 9},
         {-1, 7, 1, 8},
         nullptr},
        {"the whole range under a clip",
         {0, 0},
         {kMin, kMin, kMax, 9},
         [](HDC dc) { ExcludeClipRect(dc, 6, 0, 15, 16); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Origin and clip are applied in the same order to the visible map and the drawn surface,
        // so both see one clip.
        const auto prepare = [&](MemorySurface& surface) {
            SetWindowOrgEx(surface.dc(), row.origin.x, row.origin.y, nullptr);
            if (row.clip)
                row.clip(surface.dc());
        };
        // Black where the clip lets drawing through.
        MemorySurface visible(kWidth, kHeight);
        visible.fill(kWhitePixel);
        prepare(visible);
        // PatBlt starts at the logical origin, device (0, 0), and covers the surface, blackening
        // exactly the pixels the clip passes.
        PatBlt(visible.dc(), row.origin.x, row.origin.y, kWidth, kHeight, BLACKNESS);

        MemorySurface drawn(kWidth, kHeight);
        // A pattern that changes from pixel to pixel with its high byte zero, so the result and
        // the reference compare whole.
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                drawn.at(x, y) = (0x00103050u * static_cast<uint32_t>(x + 1) ^
                                  0x00070301u * static_cast<uint32_t>(y + 3)) &
                                 0x00FFFFFFu;
        }
        // Device bounds are logical minus origin: for "an odd window origin" (-7, 3), rectangle
        // -10,1,12,25 becomes -3,-2,19,22; near the end of the range it becomes -5,-4,20,10.
        const FocusFrame expected = focus_frame_reference(
            drawn, visible, int64_t{row.rect.left} - row.origin.x,
            int64_t{row.rect.top} - row.origin.y, int64_t{row.rect.right} - row.origin.x,
            int64_t{row.rect.bottom} - row.origin.y);
        prepare(drawn);
        // The counter's growth over the call may not pass the frame's on-surface pixel count, so a
        // frame spanning the whole coordinate range costs only what shows.
        const uint64_t visited = platform::test::FocusRectPixelsVisited();
        EXPECT_TRUE(DrawFocusRect(drawn.dc(), &row.rect));
        EXPECT_LE(platform::test::FocusRectPixelsVisited() - visited, expected.on_surface);
        // An empty list means every pixel matches the reference.
        EXPECT_EQ(differences(drawn.snapshot(), expected.pixels, kWidth),
                  std::vector<std::string>{});
    }
}

TEST(RoundRectRegions, CoverThePixelsOfRoundRect)
{
    struct Case {
        int left, top, right, bottom, corner_width, corner_height;
    };
    // Small corners, corners as large as the box, a box far wider than its corners
    // (its straight middle is not drawn pixel by pixel), corners given backwards.
    const Case cases[] = {{2, 3, 40, 30, 12, 10},
                          {5, 5, 25, 21, 40, 40},
                          {1, 2, 290, 190, 20, 14},
                          {30, 20, 4, 2, -9, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.right) + "x" + std::to_string(c.bottom));
        // RoundRect with a black pen and a black brush on white, outline and inside alike.
        Canvas drawn(300, 200);
        {
            const Selected pen(drawn.dc(), CreatePen(PS_SOLID, 1, RGB(0, 0, 0)));
            const Selected brush(drawn.dc(), CreateSolidBrush(RGB(0, 0, 0)));
            RoundRect(drawn.dc(), c.left, c.top, c.right, c.bottom, c.corner_width,
                      c.corner_height);
        }
        // A clip of the matching round region filled black must mark the very pixels RoundRect
        // drew, for each case including the backwards corners.
        Canvas clipped(300, 200);
        const HRGN region =
            CreateRoundRectRgn(c.left, c.top, c.right, c.bottom, c.corner_width, c.corner_height);
        ASSERT_NE(region, nullptr);
        SelectClipRgn(clipped.dc(), region);
        const RECT all{0, 0, 300, 200};
        FillRect(clipped.dc(), &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EXPECT_EQ(clipped.marked(kWhitePixel), drawn.marked(kWhitePixel));
        DeleteObject(region);
    }
    // The top-left pixel of the 2,3,40,30 box lies outside its 12-by-10 rounded corner.
    const RECT corner{2, 3, 3, 4};
    const HRGN rounded = CreateRoundRectRgn(2, 3, 40, 30, 12, 10);
    EXPECT_FALSE(RectInRegion(rounded, &corner)) << "the corner is cut";
    DeleteObject(rounded);
    EXPECT_EQ(CreateRoundRectRgn(0, 0, 70000, 10, 2, 2), nullptr);
    // A box one pixel wide gives an empty region, matching RoundRect drawing nothing for it.
    const HRGN flat = CreateRoundRectRgn(0, 0, 1, 10, 2, 2);
    const HRGN none = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(none, flat, nullptr, RGN_COPY), NULLREGION) << "RoundRect draws nothing";
    DeleteObject(flat);
    DeleteObject(none);
}

// The pixels of the surface that the pen drew.
std::vector<std::string> red_pixels(const MemorySurface& surface)
{
    std::vector<std::string> pixels;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            if (surface.at(x, y) == kRedPixel)
                pixels.push_back(std::to_string(x) + "," + std::to_string(y));
        }
    }
    return pixels;
}

TEST(AngleArcs, AQuarterArcRunsCounterClockwiseAndMovesThePosition)
{
    Canvas canvas;
    const HDC dc = canvas.dc();
    MoveToEx(dc, 20, 10, nullptr);
    // The upper left quarter about (20, 20): from the top point to the left one.
    ASSERT_TRUE(AngleArc(dc, 20, 20, 10, 90.0f, 90.0f));
    POINT position{};
    GetCurrentPositionEx(dc, &position);
    EXPECT_EQ(position.x, 10);
    EXPECT_EQ(position.y, 20);
    EXPECT_EQ(canvas.at(20, 10), kRedPixel);
    EXPECT_EQ(canvas.at(10, 20), kRedPixel);
    const RECT ink = canvas.ink(kWhitePixel);
    EXPECT_EQ(ink.left, 10);
    EXPECT_EQ(ink.top, 10);
    EXPECT_EQ(ink.right, 20);
    EXPECT_EQ(ink.bottom, 20);
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            // Every red pixel must lie within 0.75 of the radius 10 about (20, 20).
            if (canvas.at(x, y) == kRedPixel) {
                EXPECT_NEAR(std::hypot(x - 20.0, y - 20.0), 10.0, 0.75) << x << "," << y;
            }
        }
    }

    // A negative sweep runs clockwise: the same quarter the other way, ending on top.
    Canvas backwards;
    MoveToEx(backwards.dc(), 10, 20, nullptr);
    // Starting at 180 and sweeping -90 covers the same quarter clockwise, so the pixels match and
    // the position ends on the top point.
    AngleArc(backwards.dc(), 20, 20, 10, 180.0f, -90.0f);
    EXPECT_EQ(red_pixels(backwards), red_pixels(canvas));
    GetCurrentPositionEx(backwards.dc(), &position);
    EXPECT_EQ(position.x, 20);
    EXPECT_EQ(position.y, 10);
}

TEST(AngleArcs, ALineJoinsTheCurrentPositionAndAWholeTurnIsTheCircle)
{
    Canvas canvas;
    MoveToEx(canvas.dc(), 0, 0, nullptr);
    // The arc starts at (20, 10), so the line from (0, 0) to it passes (10, 5).
    AngleArc(canvas.dc(), 20, 20, 10, 90.0f, 90.0f);
    EXPECT_EQ(canvas.at(0, 0), kRedPixel) << "the line from the current position";
    EXPECT_EQ(canvas.at(10, 5), kRedPixel);

    Canvas circle;
    MoveToEx(circle.dc(), 30, 20, nullptr);
    // A sweep of 720 degrees draws the whole circle once; Arc with equal start and end points over
    // box 10..31 draws the same radius-10 circle.
    AngleArc(circle.dc(), 20, 20, 10, 0.0f, 720.0f);
    Canvas outline;
    Arc(outline.dc(), 10, 10, 31, 31, 31, 20, 31, 20);
    EXPECT_EQ(red_pixels(circle), red_pixels(outline));

    // A radius of 1 << 30 and a NaN start angle are both refused.
    EXPECT_FALSE(AngleArc(circle.dc(), 0, 0, 1u << 30, 0.0f, 90.0f)) << "radius out of range";
    EXPECT_FALSE(AngleArc(circle.dc(), 0, 0, 5, NAN, 90.0f));
}

TEST(TextMetrics, TheWideFormGivesTheSameMeasures)
{
    Canvas canvas;
    TEXTMETRICA narrow{};
    TEXTMETRICW wide{};
    // The narrow and wide metrics for the default font must agree on each field checked, and the
    // wide form refuses a null pointer or a null DC.
    ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &narrow));
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &wide));
    EXPECT_GT(wide.tmHeight, 0);
    EXPECT_EQ(wide.tmHeight, narrow.tmHeight);
    EXPECT_EQ(wide.tmAscent, narrow.tmAscent);
    EXPECT_EQ(wide.tmAveCharWidth, narrow.tmAveCharWidth);
    EXPECT_EQ(wide.tmLastChar, narrow.tmLastChar);
    EXPECT_EQ(wide.tmPitchAndFamily, narrow.tmPitchAndFamily);
    EXPECT_FALSE(GetTextMetricsW(canvas.dc(), nullptr));
    EXPECT_FALSE(GetTextMetricsW(nullptr, &wide));
}

}

}

// Drawing regions: percent windows, mosaics of cells, strips of a fixed height, and
// drawing into several regions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "test_support/gdi_test_support.h"
#include "test_support/drawing_fixture.h"
#include "halvern/halvern.h"

namespace drawing_regions_tests {

namespace {

using halvern_test::Drawing;

// Tolerance for windows computed in doubles; every expected value in this file is exact up to
// rounding.
constexpr double kExact = 1e-9;
constexpr uint32_t kBlack = 0;

// A region no function would write: its fields tell whether it was filled.
DXFRegionRec untouched()
{
    DXFRegionRec region{};
    region.dr_ViewSize = RectangleRec{-7, -7, -7, -7};
    region.dr_Angle = -7.0;
    return region;
}

bool is_untouched(const DXFRegionRec& region)
{
    // Only MinX of the view and the angle are checked, which suffices as long as any fill writes
    // either of them.
    return region.dr_ViewSize.MinX == -7 && region.dr_Angle == -7.0;
}

void expect_window(const Rectangle2DRec& got, double x0, double y0, double x1, double y1)
{
    EXPECT_NEAR(got.min.x, x0, kExact);
    EXPECT_NEAR(got.min.y, y0, kExact);
    EXPECT_NEAR(got.max.x, x1, kExact);
    EXPECT_NEAR(got.max.y, y1, kExact);
}

// Offset 0, scale 1 and angle 0 on every axis is the transform these creating functions are
// expected to leave, so a region only maps its window into its rectangle.
void expect_plain_transform(const DXFRegionRec& region)
{
    EXPECT_EQ(region.dr_Offset.x, 0.0);
    EXPECT_EQ(region.dr_Offset.y, 0.0);
    EXPECT_EQ(region.dr_Offset.z, 0.0);
    EXPECT_EQ(region.dr_Scale.x, 1.0);
    EXPECT_EQ(region.dr_Scale.y, 1.0);
    EXPECT_EQ(region.dr_Scale.z, 1.0);
    EXPECT_EQ(region.dr_Angle, 0.0);
}

// Text form lets gtest print rectangles in failure messages and lets lists of cells be compared as
// vectors of strings.
std::string text_of(const RectangleRec& r)
{
    return "(" + std::to_string(r.MinX) + ", " + std::to_string(r.MinY) + ", " +
           std::to_string(r.MaxX) + ", " + std::to_string(r.MaxY) + ")";
}

// ---- Percent windows -------------------------------------------------------------------

TEST(CreateRegions, WindowsArePercentOfTheExtentsUsedAsGiven)
{
    // Extents 200 wide and 100 high from (10, -20), so one percent is 2 units on x and 1 unit on
    // y.
    Drawing drawing;
    drawing->dxf_DrwgSize = Rectangle2DRec{{10, -20}, {210, 80}};
    RectangleRec rectangles[] = {{0, 0, 10, 10}, {1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}};
    double windows[][4] = {
        {0, 0, 100, 100}, {0, 0, 50, 100}, {150, -10, -50, 25}, {25, 50, 75, 50}};
    DXFRegionRec regions[4] = {untouched(), untouched(), untouched(), untouched()};

    ASSERT_EQ(CreateDXFRegions(drawing.get(), 4, rectangles, windows, regions), 0);

    // A window is extents.min plus percent / 100 times the extent size on each axis: window 1's 50
    // percent of x gives 10 + 0.5 × 200 = 110.
    expect_window(regions[0].dr_DrwgSize, 10, -20, 210, 80);
    expect_window(regions[1].dr_DrwgSize, 10, -20, 110, 80);
    // Past the extents and inverted: neither limited nor sorted.
    expect_window(regions[2].dr_DrwgSize, 310, -30, -90, 5);
    // Window 3: x 25 percent gives 10 + 50 = 60 and 75 percent gives 160; y 50 percent gives -20 +
    // 50 = 30 at both ends, so a zero-height window is kept as is.
    expect_window(regions[3].dr_DrwgSize, 60, 30, 160, 30);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Each view rectangle is the matching input rectangle, copied unchanged.
        EXPECT_EQ(text_of(regions[i].dr_ViewSize), text_of(rectangles[i]));
        expect_plain_transform(regions[i]);
    }
}

TEST(CreateRegions, MissingArraysAreRefusedAndNoCountFillsNothing)
{
    Drawing drawing;
    RectangleRec rectangle{0, 0, 10, 10};
    double window[][4] = {{0, 0, 100, 100}};
    DXFRegionRec region = untouched();

    // A null drawing, rectangle array, window array or region array each gives 1.
    EXPECT_EQ(CreateDXFRegions(nullptr, 1, &rectangle, window, &region), 1);
    EXPECT_EQ(CreateDXFRegions(drawing.get(), 1, nullptr, window, &region), 1);
    EXPECT_EQ(CreateDXFRegions(drawing.get(), 1, &rectangle, nullptr, &region), 1);
    EXPECT_EQ(CreateDXFRegions(drawing.get(), 1, &rectangle, window, nullptr), 1);
    // A count of zero or below returns 0 without writing, as the untouched check after both calls
    // confirms.
    EXPECT_EQ(CreateDXFRegions(drawing.get(), 0, &rectangle, window, &region), 0);
    EXPECT_EQ(CreateDXFRegions(drawing.get(), -3, &rectangle, window, &region), 0);
    EXPECT_TRUE(is_untouched(region));
}

// ---- Mosaics ---------------------------------------------------------------------------

struct MosaicResult {
    // Return code of MosaicDXFRegions.
    int32_t result;
    // View rectangles, as text, of only the regions the call filled, in array order.
    std::vector<std::string> cells;
    // All regions, filled or not, so windows and transforms can be checked by index.
    std::vector<DXFRegionRec> regions;
};

MosaicResult mosaic(RectangleRec area, int32_t rows, int32_t columns, int32_t column_gap,
                    int32_t row_gap, int32_t corner, int32_t order = 0)
{
    Drawing drawing;
    // Extents of 0 to 100 make percent and drawing units equal, so region k's expected window is
    // (0, 0, k + 1, 100) in drawing units too.
    drawing->dxf_DrwgSize = Rectangle2DRec{{0, 0}, {100, 100}};
    // The product is formed in size_t so that rows times columns is not computed in int32_t.
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(columns);
    // Region k shows the window k percent wide.
    std::vector<std::array<double, 4>> windows(count);
    for (size_t k = 0; k < count; ++k)
        windows[k] = {0, 0, static_cast<double>(k + 1), 100};
    MosaicResult out{};
    out.regions.assign(count, untouched());
    out.result =
        MosaicDXFRegions(drawing.get(), &area, rows, columns, column_gap, row_gap, corner, order,
                         reinterpret_cast<double(*)[4]>(windows.data()), out.regions.data());
    for (const DXFRegionRec& region : out.regions) {
        // Only filled regions are listed, so a refused call yields an empty list and the list's
        // order is the order of the region array.
        if (!is_untouched(region))
            out.cells.push_back(text_of(region.dr_ViewSize));
    }
    return out;
}

TEST(MosaicRegions, CornersChooseWhereCellsStartAndWhichWayTheyGo)
{
    struct Row {
        int32_t corner;
        std::vector<std::string> cells;
    };
    // Area 300 by 200 in 2 rows and 3 columns gives cells of 100 by 100. Corner 0 starts at the
    // row with the larger y and goes left to right, corner 1 at the larger y right to left, corner
    // 2 at y 0 left to right, corner 3 at y 0 right to left. Each corner fills a whole row before
    // the next.
    const Row rows[] = {
        {0,
         {"(0, 100, 100, 200)", "(100, 100, 200, 200)", "(200, 100, 300, 200)", "(0, 0, 100, 100)",
          "(100, 0, 200, 100)", "(200, 0, 300, 100)"}},
        {1,
         {"(200, 100, 300, 200)", "(100, 100, 200, 200)", "(0, 100, 100, 200)",
          "(200, 0, 300, 100)", "(100, 0, 200, 100)", "(0, 0, 100, 100)"}},
        {2,
         {"(0, 0, 100, 100)", "(100, 0, 200, 100)", "(200, 0, 300, 100)", "(0, 100, 100, 200)",
          "(100, 100, 200, 200)", "(200, 100, 300, 200)"}},
        {3,
         {"(200, 0, 300, 100)", "(100, 0, 200, 100)", "(0, 0, 100, 100)", "(200, 100, 300, 200)",
          "(100, 100, 200, 200)", "(0, 100, 100, 200)"}},
    };
    for (const Row& row : rows) {
        // Both order values are expected to give the same cells in this two-by-three case.
        for (const int32_t order : {0, 1}) {
            SCOPED_TRACE("corner " + std::to_string(row.corner) + ", order " +
                         std::to_string(order));
            const MosaicResult got =
                mosaic(RectangleRec{0, 0, 300, 200}, 2, 3, 0, 0, row.corner, order);
            ASSERT_EQ(got.result, 0);
            EXPECT_EQ(got.cells, row.cells);
            for (size_t k = 0; k < got.regions.size(); ++k) {
                SCOPED_TRACE(k);
                // Windows stay paired with regions by index whichever corner places the cells.
                expect_window(got.regions[k].dr_DrwgSize, 0, 0, static_cast<double>(k + 1), 100);
                expect_plain_transform(got.regions[k]);
            }
        }
    }
}

TEST(MosaicRegions, GapsSeparateCellsAndEdgesTruncateTowardZero)
{
    // Width 310 minus two column gaps of 5 leaves 300, so cells are 100 wide at x 0, 105 and 210;
    // height 205 minus one row gap leaves two rows of 100 at y 0 and 105.
    const MosaicResult gaps = mosaic(RectangleRec{0, 0, 310, 205}, 2, 3, 5, 5, 2);
    ASSERT_EQ(gaps.result, 0);
    EXPECT_EQ(gaps.cells,
              (std::vector<std::string>{"(0, 0, 100, 100)", "(105, 0, 205, 100)",
                                        "(210, 0, 310, 100)", "(0, 105, 100, 205)",
                                        "(105, 105, 205, 205)", "(210, 105, 310, 205)"}));

    // Thirds of 100 pixels left of the origin: -66.7 becomes -66, not -67.
    const MosaicResult thirds = mosaic(RectangleRec{-100, 0, 0, 10}, 1, 3, 0, 0, 2);
    ASSERT_EQ(thirds.result, 0);
    // The second edge is -100 + 200 / 3 = -33.33, truncated to -33; the last cell ends at the
    // area's own edge 0.
    EXPECT_EQ(thirds.cells, (std::vector<std::string>{"(-100, 0, -66, 10)", "(-66, 0, -33, 10)",
                                                      "(-33, 0, 0, 10)"}));
}

TEST(MosaicRegions, RefusalsFillNothing)
{
    struct Row {
        const char* name;
        RectangleRec area;
        int32_t rows;
        int32_t columns;
        int32_t column_gap;
        int32_t corner;
        int32_t result;
    };
    // Result 1 marks a count below one or a corner outside 0 to 3; result 2 marks cells that would
    // be empty: 10 / 20 = 0 pixels, 300 - 2 × 150 = 0, and a width of 0 - 300.
    const Row rows[] = {
        {"no rows", {0, 0, 300, 200}, 0, 3, 0, 2, 1},
        {"no columns", {0, 0, 300, 200}, 2, -1, 0, 2, 1},
        {"corner 4", {0, 0, 300, 200}, 2, 3, 0, 4, 1},
        {"corner -1", {0, 0, 300, 200}, 2, 3, 0, -1, 1},
        {"10 pixels in 20 columns", {0, 0, 10, 200}, 2, 20, 0, 2, 2},
        {"gaps eat the width", {0, 0, 300, 200}, 2, 3, 150, 2, 2},
        {"an inverted rectangle", {300, 0, 0, 200}, 2, 3, 0, 2, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drawing drawing;
        drawing->dxf_DrwgSize = Rectangle2DRec{{0, 0}, {100, 100}};
        RectangleRec area = row.area;
        // 64 entries cover the largest count in the table, 2 × 20 = 40, so a call that wrote
        // before refusing would show.
        std::vector<std::array<double, 4>> windows(64, std::array<double, 4>{0, 0, 100, 100});
        std::vector<DXFRegionRec> regions(64, untouched());
        EXPECT_EQ(MosaicDXFRegions(drawing.get(), &area, row.rows, row.columns, row.column_gap, 0,
                                   row.corner, 0, reinterpret_cast<double(*)[4]>(windows.data()),
                                   regions.data()),
                  row.result);
        // Every refusal must leave all 64 regions as they were.
        for (const DXFRegionRec& region : regions)
            EXPECT_TRUE(is_untouched(region));
    }
}

TEST(MosaicRegions, MissingArgumentsAndMemory)
{
    Drawing drawing;
    RectangleRec area{0, 0, 300, 200};
    double windows[6][4] = {};
    DXFRegionRec regions[6];
    // A null drawing, area, window array or region array each gives 1.
    EXPECT_EQ(MosaicDXFRegions(nullptr, &area, 2, 3, 0, 0, 2, 0, windows, regions), 1);
    EXPECT_EQ(MosaicDXFRegions(drawing.get(), nullptr, 2, 3, 0, 0, 2, 0, windows, regions), 1);
    EXPECT_EQ(MosaicDXFRegions(drawing.get(), &area, 2, 3, 0, 0, 2, 0, nullptr, regions), 1);
    EXPECT_EQ(MosaicDXFRegions(drawing.get(), &area, 2, 3, 0, 0, 2, 0, windows, nullptr), 1);

    for (DXFRegionRec& region : regions)
        region = untouched();
    // Allocations fail only inside the block below, so later calls allocate normally; the call
    // must then give 3 and fill nothing.
    int32_t result = 0;
    {
        const halvern_test::FailingAllocations failing(0, 1);
        result = MosaicDXFRegions(drawing.get(), &area, 2, 3, 0, 0, 2, 0, windows, regions);
    }
    EXPECT_EQ(result, 3);
    for (const DXFRegionRec& region : regions)
        EXPECT_TRUE(is_untouched(region));

    // More cells than an array can hold: one pixel each over the whole 32-bit range.
    RectangleRec huge{-2000000000, -2000000000, 2000000000, 2000000000};
    // 100000 by 100000 is 1e10 cells, beyond the int32_t range; this also gives 3, and the
    // six-entry arrays must not be written.
    EXPECT_EQ(MosaicDXFRegions(drawing.get(), &huge, 100000, 100000, 0, 0, 2, 0, windows, regions),
              3);
    EXPECT_TRUE(is_untouched(regions[0]));
}

// ---- Strips of a fixed height ----------------------------------------------------------

struct SpreadScene {
    Drawing drawing;
    RectangleRec rectangle{0, 0, 400, 200};
    std::vector<DXFRegionRec> regions = std::vector<DXFRegionRec>(8, untouched());

    // Extents 1000 by 100 in a 400 by 200 rectangle: the height fits at 2 pixels per unit, so the
    // drawing is 2000 pixels long.
    SpreadScene() { drawing->dxf_DrwgSize = Rectangle2DRec{{0, 0}, {1000, 100}}; }
    int32_t spread(int32_t overlap, int32_t slack, int32_t maximum)
    {
        // Returns the number of strips needed and writes at most maximum regions.
        return SpreadDXFFixedHeight(drawing.get(), &rectangle, overlap, slack, maximum,
                                    regions.data());
    }
};

TEST(SpreadFixedHeight, StripsOverlapAndFillTheHeight)
{
    SpreadScene scene;
    // Overlap 20 leaves a step of 380 pixels, 190 units. Five strips end at 4 × 380 + 400 = 1920,
    // short of 2000, so six are needed; strip i shows 190 i to 190 i + 200 units.
    ASSERT_EQ(scene.spread(20, 0, 8), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expect_window(scene.regions[static_cast<size_t>(i)].dr_DrwgSize, 190.0 * i, 0,
                      190.0 * i + 200, 100);
        // Every strip reuses the whole rectangle; only the window moves along x.
        EXPECT_EQ(text_of(scene.regions[static_cast<size_t>(i)].dr_ViewSize), "(0, 0, 400, 200)");
        expect_plain_transform(scene.regions[static_cast<size_t>(i)]);
    }
    // Entry 6 is unwritten, so exactly six regions were filled.
    EXPECT_TRUE(is_untouched(scene.regions[6]));
}

TEST(SpreadFixedHeight, ASmallRestWidensTheStripsToTheEnd)
{
    SpreadScene scene;
    // 2001 pixels in strips of 380: a rest of 101 pixels.
    ASSERT_EQ(scene.spread(20, 200, 8), 5);
    // With slack 200 the rest is absorbed: five strips cover the length with 4 × 380 + 400 = 1920
    // pixels over 1000 units, 1.92 pixels per unit, so windows widen to 400 / 1.92 = 208.33 and
    // rise to 200 / 1.92.
    const double scale = 1.92;
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const double start = i * 380.0 / scale;
        expect_window(scene.regions[static_cast<size_t>(i)].dr_DrwgSize, start, 0,
                      start + 400.0 / scale, 200.0 / scale);
    }
    // The last strip ends exactly at the extents' right edge.
    EXPECT_NEAR(scene.regions[4].dr_DrwgSize.max.x, 1000.0, kExact);
    EXPECT_NEAR(scene.regions[0].dr_DrwgSize.max.x, 208.33333333333334, kExact);
    EXPECT_TRUE(is_untouched(scene.regions[5]));

    // A rest of exactly the slack gets no strip; one pixel more does.
    EXPECT_EQ(scene.spread(20, 101, 8), 5);
    EXPECT_EQ(scene.spread(20, 100, 8), 6);
}

TEST(SpreadFixedHeight, MaximumLimitsWhatIsFilledNotTheCount)
{
    SpreadScene scene;
    // With maximum 2 the count is still 6, but only regions 0 and 1 are written.
    EXPECT_EQ(scene.spread(20, 0, 2), 6);
    EXPECT_FALSE(is_untouched(scene.regions[0]));
    EXPECT_FALSE(is_untouched(scene.regions[1]));
    EXPECT_TRUE(is_untouched(scene.regions[2]));

    // A drawing shorter than one strip still needs one.
    scene.drawing->dxf_DrwgSize = Rectangle2DRec{{0, 0}, {10, 100}};
    // 10 units at 2 pixels per unit is 20 pixels, and a slack of 500 still leaves one strip.
    EXPECT_EQ(scene.spread(20, 500, 8), 1);
}

TEST(SpreadFixedHeight, BadInputGivesZeroAndFillsNothing)
{
    struct Row {
        const char* name;
        Rectangle2DRec extents;
        RectangleRec rectangle;
        int32_t overlap;
        int32_t maximum;
    };
    // Each row must give 0 and write nothing: empty or inverted extents, an overlap that leaves no
    // step, a rectangle with no height, no room in the array, or 1e300 units whose strip count
    // exceeds int32_t.
    const Row rows[] = {
        {"zero-width extents", {{5, 0}, {5, 100}}, {0, 0, 400, 200}, 20, 8},
        {"zero-height extents", {{0, 0}, {1000, 0}}, {0, 0, 400, 200}, 20, 8},
        {"inverted extents", {{1000, 0}, {0, 100}}, {0, 0, 400, 200}, 20, 8},
        {"overlap as wide as the rectangle", {{0, 0}, {1000, 100}}, {0, 0, 400, 200}, 400, 8},
        {"a rectangle without height", {{0, 0}, {1000, 100}}, {0, 0, 400, 0}, 20, 8},
        {"maximum 0", {{0, 0}, {1000, 100}}, {0, 0, 400, 200}, 20, 0},
        {"more strips than an int32_t", {{0, 0}, {1e300, 1}}, {0, 0, 400, 200}, 20, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SpreadScene scene;
        scene.drawing->dxf_DrwgSize = row.extents;
        scene.rectangle = row.rectangle;
        // Slack 0 in every row, so only the listed field makes the input bad.
        EXPECT_EQ(scene.spread(row.overlap, 0, row.maximum), 0);
        EXPECT_TRUE(is_untouched(scene.regions[0]));
    }
    SpreadScene scene;
    // A null drawing, rectangle or region array also gives 0.
    EXPECT_EQ(SpreadDXFFixedHeight(nullptr, &scene.rectangle, 20, 0, 8, scene.regions.data()), 0);
    EXPECT_EQ(SpreadDXFFixedHeight(scene.drawing.get(), nullptr, 20, 0, 8, scene.regions.data()),
              0);
    EXPECT_EQ(SpreadDXFFixedHeight(scene.drawing.get(), &scene.rectangle, 20, 0, 8, nullptr), 0);
}

// ---- Drawing into regions --------------------------------------------------------------

// One drawing shown twice side by side: the right half is the left half moved by 100
// pixels, and the drawing keeps the last region's window.
TEST(ShowRegions, EachRegionShowsItsWindowInItsRectangle)
{
    Drawing drawing;
    drawing->dxf_DrwgSize = Rectangle2DRec{{0, 0}, {100, 100}};
    // AddItem gives 1 once the line is stored in the drawing's item buffer.
    EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer,
                      halvern_test::make_line(drawing.pool(), 10, 20, 90, 70)),
              1);
    // Black, as the background the renderers keep colours apart from.
    gdi_test::MemorySurface surface(200, 100);
    surface.fill(kBlack);
    RectangleRec area{0, 0, 200, 100};
    double windows[2][4] = {{0, 0, 100, 100}, {0, 0, 100, 100}};
    DXFRegionRec regions[2];
    // One row of two columns over 200 by 100 with corner 2 gives cells (0, 0, 100, 100) and (100,
    // 0, 200, 100), both showing window 0 to 100 at one pixel per unit.
    ASSERT_EQ(MosaicDXFRegions(drawing.get(), &area, 1, 2, 0, 0, 2, 0, windows, regions), 0);
    // A window of the caller's zoom: each region shows its own window instead.
    drawing->dxf_DrwgSize = Rectangle2DRec{{-1000, -1000}, {1000, 1000}};

    ShowDXFDrawingRegion(surface.dc(), drawing.get(), 2, regions);

    std::vector<std::string> left;
    std::vector<std::string> right;
    int left_min_x = 100;
    int left_max_x = -1;
    // Lit pixels are recorded relative to each cell, so equal lists mean the right cell is the
    // left one moved by 100 pixels.
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            if (surface.at(x, y) != kBlack) {
                left.push_back(std::to_string(x) + "," + std::to_string(y));
                left_min_x = std::min(left_min_x, x);
                left_max_x = std::max(left_max_x, x);
            }
            if (surface.at(x + 100, y) != kBlack)
                right.push_back(std::to_string(x) + "," + std::to_string(y));
        }
    }
    // The line from x = 10 to x = 90 spans the cell at one pixel per unit.
    EXPECT_NEAR(left_min_x, 10, 2);
    EXPECT_NEAR(left_max_x, 90, 2);
    EXPECT_EQ(left, right);
    expect_window(drawing->dxf_DrwgSize, 0, 0, 100, 100);
    // The view rectangle is left at the second cell, the last one shown.
    EXPECT_EQ(text_of(drawing->dxf_ViewSize), "(100, 0, 200, 100)");

    // Nothing for no regions.
    const std::vector<uint32_t> before = surface.snapshot();
    // A zero count, a null drawing or a null region array each leave every pixel as it was.
    ShowDXFDrawingRegion(surface.dc(), drawing.get(), 0, regions);
    ShowDXFDrawingRegion(surface.dc(), nullptr, 2, regions);
    ShowDXFDrawingRegion(surface.dc(), drawing.get(), 2, nullptr);
    EXPECT_EQ(surface.snapshot(), before);
}

}

}

// Regions: combining boxes and regions, levels, the clip of a port, region ports.

#include "osmark/regions.h"

#include "osmark/bitmaps.h"
#include "osmark/errors.h"
#include "test_support/allocation_sweep.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Found by argument lookup for RectangleBox, which lives in the global namespace.
bool operator==(const RectangleBox& a, const RectangleBox& b)
{
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

namespace regions_tests {

namespace {

struct RegionDeleter {
    void operator()(Region* region) const { DisposeRegion(region); }
};
using RegionPtr = std::unique_ptr<Region, RegionDeleter>;

RegionPtr region_of(std::initializer_list<RectangleBox> boxes)
{
    RegionPtr region(NewRegion());
    for (const RectangleBox& box : boxes)
        CombineRectRegion(region.get(), &box, RegionOpUnion);
    return region;
}

std::vector<RectangleBox> top_level(const Region* region)
{
    if (region->rg_Top < 0)
        return {};
    const RegionRectList* list = region->rg_Levels[region->rg_Top];
    return std::vector<RectangleBox>(list->rrl_Rects, list->rrl_Rects + list->rrl_Count);
}

// Pixels covered, and whether any pixel is covered twice.
int64_t covered_pixels(const Region* region, bool& overlapping)
{
    overlapping = false;
    int64_t area = 0;
    const std::vector<RectangleBox> rects = top_level(region);
    for (size_t i = 0; i < rects.size(); ++i) {
        area += int64_t{rects[i].x1 - rects[i].x0} * (rects[i].y1 - rects[i].y0);
        for (size_t j = i + 1; j < rects.size(); ++j) {
            RectangleBox both{};
            if (IntersectRectangle(&both, &rects[i], &rects[j]) != 0 && both.x1 > both.x0 &&
                both.y1 > both.y0)
                overlapping = true;
        }
    }
    return area;
}

}

TEST(Rectangles, UnionAndIntersection)
{
    const RectangleBox a{0, 0, 10, 10};
    const RectangleBox touching{10, 0, 20, 10};
    const RectangleBox empty{5, 5, 5, 9};
    RectangleBox result{};
    EXPECT_EQ(IntersectRectangle(&result, &a, &touching), 1);
    EXPECT_TRUE(result == (RectangleBox{10, 0, 10, 10}));
    EXPECT_EQ(IntersectRectangle(&result, &a, &empty), 1);
    EXPECT_TRUE(result == a);
    const RectangleBox far{30, 30, 40, 40};
    EXPECT_EQ(IntersectRectangle(&result, &a, &far), 0);
    EXPECT_TRUE(result == (RectangleBox{0, 0, 0, 0}));
    EXPECT_EQ(UnionRectangle(&result, &a, &far), 1);
    EXPECT_TRUE(result == (RectangleBox{0, 0, 40, 40}));
    EXPECT_EQ(UnionRectangle(&result, &empty, &empty), 0);
}

TEST(Regions, CombiningKeepsTheRectanglesDisjoint)
{
    struct Case {
        int32_t op;
        RectangleBox second;
        int64_t area;
        size_t rectangles;
    };
    const Case cases[] = {
        {RegionOpUnion, {5, 5, 15, 15}, 175, 3},
        {RegionOpSubtract, {2, 2, 8, 8}, 64, 4},
        {RegionOpIntersection, {5, 5, 15, 15}, 25, 1},
        {RegionOpExclusiveOr, {5, 5, 15, 15}, 150, 4},
        {RegionOpExclusiveOr, {0, 0, 10, 10}, 0, 0},
        {RegionOpReplace, {1, 1, 2, 2}, 1, 1},
        {RegionOpUnion, {3, 3, 3, 8}, 100, 1},
        {RegionOpSubtract, {3, 3, 3, 8}, 100, 1},
        {RegionOpIntersection, {3, 3, 3, 8}, 100, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.op);
        RegionPtr region = region_of({{0, 0, 10, 10}});
        CombineRectRegion(region.get(), &test.second, test.op);
        bool overlapping = true;
        EXPECT_EQ(covered_pixels(region.get(), overlapping), test.area);
        EXPECT_FALSE(overlapping);
        EXPECT_EQ(top_level(region.get()).size(), test.rectangles);
        // The bounds follow the level, also after exclusive or.
        RectangleBox bounds{};
        for (const RectangleBox& box : top_level(region.get()))
            UnionRectangle(&bounds, &bounds, &box);
        EXPECT_TRUE(region->rg_Bounds == bounds);
    }
    RegionPtr region = region_of({{0, 0, 10, 10}});
    const RectangleBox hole{2, 2, 8, 8};
    CombineRectRegion(region.get(), &hole, RegionOpSubtract);
    EXPECT_EQ(
        top_level(region.get()),
        (std::vector<RectangleBox>{{0, 0, 2, 10}, {2, 0, 8, 2}, {2, 8, 8, 10}, {8, 0, 10, 10}}));
}

TEST(Regions, ExclusiveOrAgainstManyRectanglesStaysDisjoint)
{
    // Pieces of the box that one rectangle's cut leaves are cut by the later ones too.
    RegionPtr region = region_of({{0, 0, 4, 4}, {6, 0, 10, 4}, {0, 6, 4, 10}, {6, 6, 10, 10}});
    const RectangleBox cross{2, 2, 8, 8};
    CombineRectRegion(region.get(), &cross, RegionOpExclusiveOr);
    bool overlapping = true;
    EXPECT_EQ(covered_pixels(region.get(), overlapping), 4 * 16 - 4 * 4 + (36 - 4 * 4));
    EXPECT_FALSE(overlapping);
}

TEST(Regions, IntersectingRegionsKeepsThePartsInAnySourceRectangle)
{
    RegionPtr destination = region_of({{0, 0, 10, 10}});
    RegionPtr source = region_of({{0, 0, 2, 2}, {8, 8, 10, 10}});
    CombineRegionRegion(destination.get(), source.get(), RegionOpIntersection);
    bool overlapping = true;
    EXPECT_EQ(covered_pixels(destination.get(), overlapping), 8);
    EXPECT_TRUE(destination->rg_Bounds == (RectangleBox{0, 0, 10, 10}));
}

TEST(Regions, LevelsPushPopAndOffset)
{
    RegionPtr region = region_of({{0, 0, 10, 10}});
    const RectangleBox small{2, 2, 4, 4};
    EXPECT_EQ(PushRectRegion(region.get(), &small, RegionOpIntersection), 1);
    EXPECT_EQ(region->rg_Top, 1);
    EXPECT_EQ(PointInRegion(region.get(), 5, 5), 0);
    OffsetRegion(region.get(), 10, 0);
    EXPECT_TRUE(region->rg_Bounds == (RectangleBox{12, 2, 14, 4}));
    EXPECT_EQ(PopRegion(region.get()), 1);
    EXPECT_EQ(PointInRegion(region.get(), 5, 5), 1);
    EXPECT_TRUE(region->rg_Bounds == (RectangleBox{0, 0, 10, 10}));
    EXPECT_EQ(PopRegion(region.get()), 1);
    EXPECT_EQ(PopRegion(region.get()), 0);
    // Many levels and many rectangles grow the slots and the lists.
    for (int i = 0; i < 12; ++i) {
        const RectangleBox box{i * 3, 0, i * 3 + 2, 2};
        PushRectRegion(region.get(), &box, RegionOpUnion);
    }
    for (int i = 0; i < 120; ++i) {
        const RectangleBox box{i * 3, 10, i * 3 + 2, 12};
        CombineRectRegion(region.get(), &box, RegionOpUnion);
    }
    EXPECT_EQ(top_level(region.get()).size(), 132u);
}

// However a combination empties the level (an intersection with a box that only touches
// it along an edge or at a corner, one far away, a subtraction or exclusive or of all
// of it), the Region is the same empty Region: no rectangle, empty bounds, answer 0, and
// later combinations treat it as nothing, not as a rectangle without area.
TEST(Regions, AnEmptiedLevelIsEmptyWhateverEmptiedIt)
{
    const struct {
        const char* what;
        int32_t op;
        RectangleBox box;
    } ways[] = {
        {"touching on the right", RegionOpIntersection, {10, 0, 20, 10}},
        {"touching below", RegionOpIntersection, {0, 10, 10, 20}},
        {"touching on the left", RegionOpIntersection, {-5, 0, 0, 10}},
        {"touching at a corner", RegionOpIntersection, {10, 10, 20, 20}},
        {"far away", RegionOpIntersection, {30, 30, 40, 40}},
        {"subtracting all of it", RegionOpSubtract, {0, 0, 10, 10}},
        {"exclusive or with itself", RegionOpExclusiveOr, {0, 0, 10, 10}},
    };
    const RectangleBox nothing{0, 0, 0, 0};
    const RectangleBox later{20, 0, 30, 10};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        RegionPtr region = region_of({{0, 0, 10, 10}});
        EXPECT_EQ(CombineRectRegion(region.get(), &way.box, way.op), 0);
        EXPECT_TRUE(top_level(region.get()).empty());
        EXPECT_TRUE(region->rg_Bounds == nothing);
        EXPECT_EQ(PointInRegion(region.get(), 9, 5) + PointInRegion(region.get(), 10, 5), 0);
        const RectangleBox everything{-100, -100, 100, 100};
        EXPECT_EQ(CombineRectRegion(region.get(), &everything, RegionOpIntersection), 0)
            << "nothing intersected stays nothing";
        EXPECT_TRUE(top_level(region.get()).empty());

        // As the source of a combination it is nothing either.
        RegionPtr other = region_of({{0, 0, 10, 10}});
        EXPECT_EQ(CombineRegionRegion(other.get(), region.get(), RegionOpUnion), 1);
        EXPECT_EQ(top_level(other.get()), (std::vector<RectangleBox>{{0, 0, 10, 10}}));
        EXPECT_EQ(CombineRegionRegion(other.get(), region.get(), RegionOpIntersection), 0);
        EXPECT_TRUE(top_level(other.get()).empty());
        EXPECT_TRUE(other->rg_Bounds == nothing);

        // A union adds exactly the box, no stray rectangle beside it.
        EXPECT_EQ(CombineRectRegion(region.get(), &later, RegionOpUnion), 1);
        EXPECT_EQ(top_level(region.get()), std::vector<RectangleBox>{later});
        EXPECT_TRUE(region->rg_Bounds == later);
    }
    // Only the rectangle that touches goes; the one that overlaps keeps its part.
    RegionPtr two = region_of({{0, 0, 10, 10}, {20, 0, 30, 10}});
    const RectangleBox up_to_the_second{5, 0, 20, 10};
    EXPECT_EQ(CombineRectRegion(two.get(), &up_to_the_second, RegionOpIntersection), 1);
    EXPECT_EQ(top_level(two.get()), (std::vector<RectangleBox>{{5, 0, 10, 10}}));
    EXPECT_TRUE(two->rg_Bounds == (RectangleBox{5, 0, 10, 10}));
}

// A clip that an intersection emptied lets nothing be drawn, and clips pushed or
// combined on top of it start from that nothing, not from the whole port: a clip nested
// inside an empty one never opens the port again.
TEST(Regions, ClipsOnAnEmptiedClipStartFromNothing)
{
    constexpr int32_t kWidth = 40;
    constexpr Colour kWhite = 0xFFFFFF;
    BitMap* bitmap = AllocBitMap(kWidth, 1, nullptr);
    ASSERT_NE(bitmap, nullptr);
    for (int32_t x = 0; x < kWidth; ++x)
        SetBitMapPixel(bitmap, x, 0, kWhite);
    RastPort* rp = AllocBitMapRastPort(bitmap);
    ASSERT_NE(rp, nullptr);
    const RectangleBox all{0, 0, kWidth, 1};
    // Fills the whole port black through the clip; the pixels it reached.
    auto fill = [&] {
        RectFill(rp, &all, 0);
        FlushRastPort(rp);
        std::string row;
        for (int32_t x = 0; x < kWidth; ++x)
            row += GetBitMapPixel(bitmap, x, 0) == 0 ? '#' : '.';
        return row;
    };
    const RectangleBox left{0, 0, 10, 1};
    PushClipRect(rp, &left, RegionOpIntersection);
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"the box beside it",
         [&] {
             const RectangleBox beside{10, 0, 20, 1};
             PushClipRect(rp, &beside, RegionOpIntersection);
         }},
        {"a smaller clip pushed on the empty one",
         [&] {
             const RectangleBox inside{0, 0, 5, 1};
             PushClipRect(rp, &inside, RegionOpIntersection);
         }},
        {"a subtraction",
         [&] {
             const RectangleBox some{20, 0, 30, 1};
             InstallClipRect(rp, &some, RegionOpSubtract);
         }},
        {"an offset", [&] { OffsetClipRegion(rp, 3, 0); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_TRUE(top_level(rp->rp_ClipRegion).empty());
        EXPECT_EQ(fill(), std::string(kWidth, '.'));
    }
    // Back on the emptied level, a union gives just the box.
    EXPECT_EQ(PopClipRegion(rp), 0);
    const RectangleBox right{30, 0, kWidth, 1};
    EXPECT_EQ(InstallClipRect(rp, &right, RegionOpUnion), 1);
    EXPECT_EQ(fill(), std::string(30, '.') + std::string(10, '#'));
    EXPECT_EQ(PopClipRegion(rp), 1);
    EXPECT_EQ(fill(), std::string(10, '#') + std::string(20, '.') + std::string(10, '#'));
    FreeBitMapRastPort(rp);
    FreeBitMap(bitmap);
}

TEST(Regions, RegionPortGivesTheBlackArea)
{
    RastPort* rp = AllocRegionRastPort(4, 1);
    ASSERT_NE(rp, nullptr);
    SetRPPixel(rp, 1, 0, 0);
    SetRPPixel(rp, 2, 0, 0);
    RegionPtr region(NewRegion());
    FreeRegionRastPort(rp, region.get());
    EXPECT_EQ(top_level(region.get()), (std::vector<RectangleBox>{{1, 0, 3, 1}}));
}

TEST(Regions, RegionPortScanDoesNotStretchOverAWhiteRow)
{
    RastPort* rp = AllocRegionRastPort(3, 3);
    ASSERT_NE(rp, nullptr);
    SetRPPixel(rp, 0, 0, 0);
    SetRPPixel(rp, 0, 2, 0);
    RegionPtr region(NewRegion());
    FreeRegionRastPort(rp, region.get());
    EXPECT_EQ(PointInRegion(region.get(), 0, 1), 0);
    EXPECT_EQ(PointInRegion(region.get(), 0, 2), 1);
}

// ---------------------------------------------------------------------------------
// Coordinates near the ends of the 32-bit range

namespace {

constexpr int32_t kMin = INT32_MIN;
constexpr int32_t kMax = INT32_MAX;

int32_t held(int64_t value)
{
    return value < kMin ? kMin : value > kMax ? kMax : static_cast<int32_t>(value);
}

}

// An offset moves every edge, held to the 32-bit range instead of wrapping round to the
// far end; a rectangle pressed flat against an end of the range leaves the level.
TEST(Regions, OffsetHoldsEveryEdgeToTheCoordinateRange)
{
    const RectangleBox near_the_top{kMax - 10, kMax - 10, kMax, kMax};
    const RectangleBox near_the_bottom{kMin, kMin, kMin + 10, kMin + 10};
    const RectangleBox ordinary{-5, -5, 5, 5};
    const struct {
        const char* what;
        RectangleBox box;
        int32_t dx;
        int32_t dy;
    } cases[] = {
        {"near the top, by the largest", near_the_top, kMax, kMax},
        {"near the top, by the smallest", near_the_top, kMin, kMin},
        {"near the top, a little up", near_the_top, 4, 20},
        {"near the top, back down", near_the_top, -20, -3},
        {"near the bottom, by the smallest", near_the_bottom, kMin, kMin},
        {"near the bottom, by the largest", near_the_bottom, kMax, kMax},
        {"near the bottom, a little down", near_the_bottom, -4, -20},
        {"ordinary, by the largest", ordinary, kMax, 0},
        {"ordinary, by the smallest", ordinary, 0, kMin},
        {"ordinary, ordinary", ordinary, 7, -3},
        {"the whole range", {kMin, kMin, kMax, kMax}, kMax, kMin},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        RegionPtr region = region_of({test.box, {0, 100, 10, 110}});
        OffsetRegion(region.get(), test.dx, test.dy);
        std::vector<RectangleBox> expected;
        for (const RectangleBox& box : {test.box, RectangleBox{0, 100, 10, 110}}) {
            const RectangleBox moved{
                held(int64_t{box.x0} + test.dx), held(int64_t{box.y0} + test.dy),
                held(int64_t{box.x1} + test.dx), held(int64_t{box.y1} + test.dy)};
            if (moved.x0 < moved.x1 && moved.y0 < moved.y1)
                expected.push_back(moved);
        }
        EXPECT_EQ(top_level(region.get()), expected);
        RectangleBox bounds{};
        for (const RectangleBox& box : expected)
            UnionRectangle(&bounds, &bounds, &box);
        EXPECT_TRUE(region->rg_Bounds == bounds);
    }
    // An ordinary offset is exact, and back again gives the region it started from.
    RegionPtr region = region_of({{0, 0, 10, 10}, {20, 0, 30, 10}});
    OffsetRegion(region.get(), 100, -7);
    EXPECT_EQ(top_level(region.get()),
              (std::vector<RectangleBox>{{100, -7, 110, 3}, {120, -7, 130, 3}}));
    OffsetRegion(region.get(), -100, 7);
    EXPECT_EQ(top_level(region.get()),
              (std::vector<RectangleBox>{{0, 0, 10, 10}, {20, 0, 30, 10}}));
}

// The clip of a port whose origin or clip lies near an end of the range: the whole port,
// an offset clip and the clip as the device gets it (moved by the origin and back) are
// worked out without wrapping, and installing it on the device leaves the clip as it was.
TEST(Regions, ClipOfAPortNearTheEndsOfTheRange)
{
    BitMap* bitmap = AllocBitMap(8, 1, nullptr);
    ASSERT_NE(bitmap, nullptr);
    RastPort* rp = AllocBitMapRastPort(bitmap);
    ASSERT_NE(rp, nullptr);

    SetRastPortOrigin(rp, kMin, kMax);
    RectangleBox area{};
    EXPECT_EQ(GetClipArea(rp, &area), 0) << "the whole port lies past the end of the range";
    EXPECT_TRUE(area == (RectangleBox{kMax, kMin + 1, kMax, kMin + 2}));

    // A clip far from the origin: the device sees it moved, the port keeps it.
    SetRastPortOrigin(rp, -100, 0);
    const RectangleBox far_left{kMin + 10, 0, kMin + 50, 1};
    EXPECT_EQ(InstallClipRect(rp, &far_left, RegionOpReplace), 1);
    EXPECT_EQ(top_level(rp->rp_ClipRegion), std::vector<RectangleBox>{far_left});
    EXPECT_TRUE(rp->rp_ClipRegion->rg_Bounds == far_left);
    EXPECT_EQ(OffsetClipRegion(rp, kMin, 0), 0) << "pressed flat against the end";
    EXPECT_TRUE(top_level(rp->rp_ClipRegion).empty());

    SetRastPortOrigin(rp, 100, 0);
    const RectangleBox far_right{kMax - 50, 0, kMax - 10, 1};
    EXPECT_EQ(InstallClipRect(rp, &far_right, RegionOpReplace), 1);
    EXPECT_EQ(top_level(rp->rp_ClipRegion), std::vector<RectangleBox>{far_right});
    EXPECT_EQ(OffsetClipRegion(rp, 5, 0), 1);
    EXPECT_EQ(top_level(rp->rp_ClipRegion),
              (std::vector<RectangleBox>{{kMax - 45, 0, kMax - 5, 1}}));
    EXPECT_EQ(PushClipRect(rp, &far_right, RegionOpIntersection), 0);
    EXPECT_EQ(top_level(rp->rp_ClipRegion),
              (std::vector<RectangleBox>{{kMax - 45, 0, kMax - 10, 1}}));
    EXPECT_EQ(PopClipRegion(rp), 1);
    EXPECT_EQ(top_level(rp->rp_ClipRegion),
              (std::vector<RectangleBox>{{kMax - 45, 0, kMax - 5, 1}}));

    FreeBitMapRastPort(rp);
    FreeBitMap(bitmap);
}

// The outline of a region at the ends of the range looks one pixel past the rectangle
// for its neighbours; past the end of the range there is nothing.
TEST(Regions, OutlineAtTheEndsOfTheRange)
{
    BitMap* bitmap = AllocBitMap(4, 4, nullptr);
    ASSERT_NE(bitmap, nullptr);
    RastPort* rp = AllocBitMapRastPort(bitmap);
    ASSERT_NE(rp, nullptr);
    SetAPen(rp, 0);
    for (const RectangleBox& box : {RectangleBox{kMin, kMin, kMin + 3, kMin + 3},
                                    RectangleBox{kMax - 3, kMax - 3, kMax, kMax}}) {
        RegionPtr region = region_of({box});
        DrawRegion(rp, region.get());
        AreaRegion(rp, region.get());
    }
    FreeBitMapRastPort(rp);
    FreeBitMap(bitmap);
}

namespace {

// The picture of a port's bitmap, a character a pixel: '#' where `ink` is, '.' elsewhere.
std::string picture(const BitMap* bitmap, Colour ink)
{
    std::string text;
    for (int32_t y = 0; y < bitmap->bm_Height; ++y) {
        for (int32_t x = 0; x < bitmap->bm_Width; ++x)
            text += GetBitMapPixel(bitmap, x, y) == ink ? '#' : '.';
        text += '\n';
    }
    return text;
}

}

// An ordinary region's outline: the edges that border the outside, none along the edge
// two rectangles share, each run joined to the edge it turns into.
TEST(Regions, OutlineOfAnOrdinaryRegion)
{
    BitMap* bitmap = AllocBitMap(12, 9, nullptr);
    ASSERT_NE(bitmap, nullptr);
    RastPort* rp = AllocBitMapRastPort(bitmap);
    ASSERT_NE(rp, nullptr);
    SetRast(rp, 0xFFFFFF);
    SetAPen(rp, 0);
    // An L (a tall box with a wide one beside its foot) and a box apart that touches the
    // tall one at a corner.
    RegionPtr region = region_of({{1, 1, 4, 8}, {4, 5, 10, 8}, {4, 0, 7, 1}});
    DrawRegion(rp, region.get());
    FreeBitMapRastPort(rp);
    EXPECT_EQ(picture(bitmap, 0), "....###.....\n"
                                  ".###........\n"
                                  ".#.#........\n"
                                  ".#.#........\n"
                                  ".#.#........\n"
                                  ".#.#######..\n"
                                  ".#.......#..\n"
                                  ".#########..\n"
                                  "............\n");
    FreeBitMap(bitmap);
}

}

extern "C" OSMARK_TESTING_API uint64_t osmark_testing_region_outline_probes(void) noexcept;

namespace regions_tests {

// The outline's walk steps from one rectangle edge to the next, not from pixel to pixel:
// a rectangle across the coordinate range is outlined in a few probes (one a pixel took
// minutes), and the pixels the port shows are drawn as before.
TEST(Regions, OutlineWalkCostsByRectanglesNotByLength)
{
    const struct {
        const char* what;
        std::vector<RectangleBox> boxes;
    } cases[] = {
        {"a million pixels wide", {{-500000, -2, 500000, 6}}},
        {"the whole range", {{kMin, kMin, kMax, kMax}}},
        {"far apart, touching", {{kMin, 0, 0, 4}, {0, 2, kMax, 6}, {-3, 6, 9, kMax}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BitMap* bitmap = AllocBitMap(8, 8, nullptr);
        ASSERT_NE(bitmap, nullptr);
        RastPort* rp = AllocBitMapRastPort(bitmap);
        ASSERT_NE(rp, nullptr);
        SetRast(rp, 0xFFFFFF);
        SetAPen(rp, 0);
        RegionPtr region(NewRegion());
        for (const RectangleBox& box : c.boxes)
            (void)CombineRectRegion(region.get(), &box, RegionOpUnion);
        const uint64_t before = osmark_testing_region_outline_probes();
        DrawRegion(rp, region.get());
        const uint64_t probes = osmark_testing_region_outline_probes() - before;
        // Each of the four edges of each rectangle stops at most at every start and end
        // of the others.
        const uint64_t n = top_level(region.get()).size();
        EXPECT_LE(probes, 4 * n * (2 * n + 2));
        FreeBitMapRastPort(rp);
        FreeBitMap(bitmap);
    }
}

// ---------------------------------------------------------------------------------
// Allocation failure

}

// The region pool keeps its puddles when the blocks in them are freed; a sweep frees
// the empty ones around every run, so that each run starts from the same pool and has
// to make the puddles it needs, which are allocations that can fail.
extern "C" OSMARK_TESTING_API int32_t osmark_testing_compact_region_pool(void) noexcept;

namespace regions_tests {

namespace {

// What a caller can see of a Region: its bounds and every level up to the top.
std::string dump(const Region* region)
{
    const RectangleBox& b = region->rg_Bounds;
    std::string text = "bounds " + std::to_string(b.x0) + "," + std::to_string(b.y0) + "," +
                       std::to_string(b.x1) + "," + std::to_string(b.y1) + "; top " +
                       std::to_string(region->rg_Top);
    for (int32_t level = 0; level <= region->rg_Top; ++level) {
        text += "\nlevel " + std::to_string(level) + ":";
        const RegionRectList* list = region->rg_Levels[level];
        for (int32_t i = 0; list != nullptr && i < list->rrl_Count; ++i) {
            const RectangleBox& r = list->rrl_Rects[i];
            text += " " + std::to_string(r.x0) + "," + std::to_string(r.y0) + "," +
                    std::to_string(r.x1) + "," + std::to_string(r.y1);
        }
    }
    return text;
}

// 60 disjoint boxes in a row, 2 by 2 pixels, 1 apart.
RegionPtr sixty_boxes(int32_t y = 0)
{
    RegionPtr region(NewRegion());
    for (int32_t i = 0; i < 60; ++i) {
        const RectangleBox box{i * 3, y, i * 3 + 2, y + 2};
        CombineRectRegion(region.get(), &box, RegionOpUnion);
    }
    return region;
}

// A region with `levels` levels pushed, each a copy of the sixty boxes.
RegionPtr stacked(int32_t levels)
{
    RegionPtr region = sixty_boxes();
    const RectangleBox nothing{0, 0, 0, 0};
    for (int32_t i = 1; i < levels; ++i)
        PushRectRegion(region.get(), &nothing, RegionOpUnion);
    return region;
}

}

// A sweep (test_support/allocation_sweep.h) whose runs each start and end with the
// region pool compacted.
template <typename Operation>
test_support::SweepCounts
sweep_regions(Operation operation, test_support::NewFails new_fails = test_support::NewFails::Yes)
{
    (void)osmark_testing_compact_region_pool();
    return test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) {
            (void)osmark_testing_compact_region_pool();
            auto output = operation(arm);
            (void)osmark_testing_compact_region_pool();
            return output;
        },
        {.new_fails = new_fails});
}

// Every operation that allocates, swept over its allocations: each run either gives the
// whole result or answers 0 with no memory for IoErr and leaves the Region as it was,
// and leaks nothing.
TEST(RegionsUnderAllocationFailure, EveryCombinationIsWholeOrChangesNothing)
{
    // Crosses the lower half of every box and the gaps between them.
    const RectangleBox across{0, 1, 180, 3};
    const struct {
        const char* what;
        std::function<RegionPtr()> destination;
        std::function<RegionPtr()> source; // none: the box `across`
        int32_t op;
        bool push;
    } cases[] = {
        {"uniting 60 disjoint boxes",
         [] {
             return region_of({{0, 10, 2, 12}});
         },
         [] { return sixty_boxes(); }, RegionOpUnion, false},
        {"uniting 60 boxes into a region without a level", [] { return RegionPtr(NewRegion()); },
         [] { return sixty_boxes(); }, RegionOpUnion, false},
        {"replacing by 60 boxes",
         [] {
             return region_of({{0, 10, 2, 12}});
         },
         [] { return sixty_boxes(); }, RegionOpReplace, false},
        {"exclusive or of 60 boxes", [] { return sixty_boxes(1); }, [] { return sixty_boxes(); },
         RegionOpExclusiveOr, false},
        {"subtracting 60 boxes",
         [] {
             return region_of({{0, 0, 180, 3}});
         },
         [] { return sixty_boxes(); }, RegionOpSubtract, false},
        {"intersecting with 60 boxes",
         [] {
             return region_of({{0, 1, 180, 3}});
         },
         [] { return sixty_boxes(); }, RegionOpIntersection, false},
        {"pushing a union of 60 boxes", [] { return stacked(5); }, [] { return sixty_boxes(1); },
         RegionOpUnion, true},
        {"uniting a box across 60", [] { return sixty_boxes(); }, nullptr, RegionOpUnion, false},
        {"exclusive or of a box across 60", [] { return sixty_boxes(); }, nullptr,
         RegionOpExclusiveOr, false},
        {"subtracting a box across 60", [] { return sixty_boxes(); }, nullptr, RegionOpSubtract,
         false},
        {"intersecting 60 with a box", [] { return sixty_boxes(); }, nullptr, RegionOpIntersection,
         false},
        {"setting a box on a region without a level", [] { return RegionPtr(NewRegion()); },
         nullptr, RegionOpReplace, false},
        {"pushing a box on 60", [] { return sixty_boxes(); }, nullptr, RegionOpExclusiveOr, true},
        {"pushing a box on 5 levels", [] { return stacked(5); }, nullptr, RegionOpUnion, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const test_support::SweepCounts counts =
            sweep_regions([&](test_support::FailureArming& arm) -> std::optional<std::string> {
                RegionPtr destination = test.destination();
                RegionPtr source = test.source ? test.source() : nullptr;
                const std::string before = dump(destination.get());
                SetIoErr(0);
                const int32_t result = arm([&] {
                    Region* d = destination.get();
                    if (source != nullptr) {
                        return test.push ? PushRegionRegion(d, source.get(), test.op)
                                         : CombineRegionRegion(d, source.get(), test.op);
                    }
                    return test.push ? PushRectRegion(d, &across, test.op)
                                     : CombineRectRegion(d, &across, test.op);
                });
                if (result != 0)
                    return dump(destination.get());
                EXPECT_EQ(IoErr(), IoErrNoMemory);
                EXPECT_EQ(dump(destination.get()), before) << "a failure changed the region";
                return std::nullopt;
            });
        EXPECT_GT(counts.failed, 0u) << counts.allocations << " allocations, " << counts.runs
                                     << " runs, " << counts.whole << " whole";
    }
}

// The clip of a port takes a Region whole or stays as it was, and the region port gives
// the whole drawn area or leaves the Region alone.
TEST(RegionsUnderAllocationFailure, ClipsAndRegionPortsAreWholeOrChangeNothing)
{
    const RectangleBox part{1, 0, 150, 4};
    const struct {
        const char* what;
        std::function<int32_t(RastPort*, const Region*)> call;
    } calls[] = {
        {"installing",
         [](RastPort* rp, const Region* r) { return InstallClipRegion(rp, r, RegionOpUnion); }},
        {"pushing",
         [](RastPort* rp, const Region* r) { return PushClipRegion(rp, r, RegionOpSubtract); }},
        {"pushing a box",
         [&](RastPort* rp, const Region*) {
             PushClipRect(rp, &part, RegionOpIntersection);
             return rp->rp_ClipRegion->rg_Top == 2 ? 1 : 0;
         }},
    };
    BitMap* bitmap = AllocBitMap(200, 4, nullptr);
    ASSERT_NE(bitmap, nullptr);
    for (const auto& call : calls) {
        SCOPED_TRACE(call.what);
        const test_support::SweepCounts counts = sweep_regions(
            [&](test_support::FailureArming& arm) -> std::optional<std::string> {
                RastPort* rp = AllocBitMapRastPort(bitmap);
                const RectangleBox first{0, 0, 100, 4};
                (void)InstallClipRect(rp, &first, RegionOpReplace);
                (void)PushClipRect(rp, &first, RegionOpUnion);
                RegionPtr region = sixty_boxes(1);
                const std::string before = dump(rp->rp_ClipRegion);
                SetIoErr(0);
                const int32_t result = arm([&] { return call.call(rp, region.get()); });
                std::optional<std::string> output;
                if (result != 0) {
                    output = dump(rp->rp_ClipRegion);
                } else {
                    EXPECT_EQ(IoErr(), IoErrNoMemory);
                    EXPECT_EQ(dump(rp->rp_ClipRegion), before) << "a failure changed the clip";
                }
                FreeBitMapRastPort(rp);
                return output;
            },
            // Only Osmark's blocks fail here: the device's clip is a Qt region, which leaks
            // when operator new fails inside it. The combinations themselves are swept with
            // failing `new` above.
            test_support::NewFails::No);
        EXPECT_GT(counts.failed, 0u);
    }
    FreeBitMap(bitmap);

    sweep_regions([&](test_support::FailureArming& arm) -> std::optional<std::string> {
        RastPort* port = AllocRegionRastPort(180, 3);
        if (port == nullptr)
            return std::nullopt;
        for (int32_t x = 0; x < 180; x += 2)
            SetRPPixel(port, x, (x / 2) % 3, 0);
        RegionPtr region = sixty_boxes();
        const std::string before = dump(region.get());
        SetIoErr(0);
        arm([&] { FreeRegionRastPort(port, region.get()); });
        // IoErr answers the code once and clears it.
        const IoErrCode error = IoErr();
        if (error == 0)
            return dump(region.get());
        EXPECT_EQ(error, IoErrNoMemory);
        EXPECT_EQ(dump(region.get()), before) << "a failure changed the region";
        return std::nullopt;
    });
}

// Callers pair each clip push with a pop without looking at the answer. A push that
// runs out of memory is taken back by its own pop, not by the level below, and nothing is
// drawn until then: what the pushed clip would have held back never shows.
TEST(RegionsUnderAllocationFailure, AFailedClipPushIsUndoneByItsOwnPop)
{
    constexpr Colour kRed = 0x0000FF;
    constexpr Colour kBlue = 0xFF0000;
    const RectangleBox inner{2, 0, 6, 2};
    const RectangleBox everything{-100, -100, 100, 100};
    const RectangleBox right{4, -100, 100, 100};
    // The enclosing clip: the first ten columns, and far off so many rectangles that
    // copying the level takes memory of its own.
    RegionPtr enclosing = region_of({{0, 0, 10, 2}});
    for (int32_t i = 0; i < 150; ++i) {
        const RectangleBox far{1000 + 2 * i, 0, 1001 + 2 * i, 2};
        (void)CombineRectRegion(enclosing.get(), &far, RegionOpUnion);
    }
    const RegionPtr inner_region = region_of({inner});
    const struct {
        const char* what;
        std::function<void(RastPort*)> push;
    } pushes[] = {
        {"a box", [&](RastPort* rp) { (void)PushClipRect(rp, &inner, RegionOpIntersection); }},
        {"a region",
         [&](RastPort* rp) { (void)PushClipRegion(rp, inner_region.get(), RegionOpIntersection); }},
    };
    // Each pixel of the top row: red, blue or untouched.
    const auto row = [&](const BitMap* bitmap) {
        std::string text;
        for (int32_t x = 0; x < bitmap->bm_Width; ++x) {
            const Colour pixel = GetBitMapPixel(bitmap, x, 0);
            text += pixel == kRed ? 'r' : pixel == kBlue ? 'b' : '.';
        }
        return text;
    };
    // Red everywhere within the pushed clip, blue on the right within the enclosing one.
    const auto scenario = [&](const std::function<void(RastPort*)>& push,
                              const std::function<void(const std::function<void()>&)>& around,
                              bool& failed) {
        BitMap* bitmap = AllocBitMap(14, 2, nullptr);
        RastPort* rp = AllocBitMapRastPort(bitmap);
        (void)PushClipRegion(rp, enclosing.get(), RegionOpReplace);
        SetIoErr(0);
        around([&] { push(rp); });
        failed = IoErr() == IoErrNoMemory;
        RectFill(rp, &everything, kRed);
        // A push within a failed one is taken back by its own pop too.
        (void)PushClipRect(rp, &everything, RegionOpUnion);
        (void)PopClipRegion(rp);
        (void)PopClipRegion(rp);
        RectFill(rp, &right, kBlue);
        (void)PopClipRegion(rp);
        FreeBitMapRastPort(rp);
        const std::string drawn = row(bitmap);
        FreeBitMap(bitmap);
        return drawn;
    };
    for (const auto& push : pushes) {
        SCOPED_TRACE(push.what);
        // The full run, once before the sweep so that the pens it needs are cached.
        bool failed = false;
        EXPECT_EQ(scenario(
                      push.push, [](const std::function<void()>& call) { call(); }, failed),
                  "..rrbbbbbb....");
        EXPECT_FALSE(failed);
        const test_support::SweepCounts counts = sweep_regions(
            [&](test_support::FailureArming& arm) -> std::optional<std::string> {
                bool run_failed = false;
                const std::string drawn = scenario(
                    push.push, [&](const std::function<void()>& call) { arm(call); }, run_failed);
                if (!run_failed)
                    return drawn;
                EXPECT_EQ(drawn, "....bbbbbb....") << "drawn beyond the clip";
                return std::nullopt;
            },
            // new fails too: the device's clip (a Qt region) may be what runs out.
            test_support::NewFails::Yes);
        EXPECT_GT(counts.failed, 0u);
    }
}

}

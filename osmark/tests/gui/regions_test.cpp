// Regions: combining boxes and regions, levels, the clip of a port, region ports.

#include "osmark/regions.h"

#include "osmark/bitmaps.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

}

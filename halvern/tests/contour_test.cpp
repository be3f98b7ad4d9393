// Contouring with the two-run builder, joining into POLYLINEs, the contour relations,
// progress and cancelling, and the extents of one contour.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "edit/chain_internal.h"
#include "chain_test_support.h"
#include "test_support/drawing_fixture.h"
#include "halvern/contours.h"
#include "halvern/extents.h"
#include "halvern/item_geometry.h"
#include "osmark/testing.h"
#include "test_support/allocation_failure.h"
#include "test_support/allocation_sweep.h"

namespace contour_tests {

namespace {

using halvern::kHalfPi;
using halvern::kPi;
using halvern::kTwoPi;
using halvern_test::Drawing;
using halvern_test::end_of;
using halvern_test::expect_point;
using halvern_test::make_arc;
using halvern_test::make_line;
using halvern_test::make_polyline;
using halvern_test::Segment;
using halvern_test::start_of;
using halvern_test::vertex;

// The builder argument of the contouring and joining calls; the tests that compare builders pass 0
// as the other one.
constexpr int32_t kTwoRun = 1;

// The four sides of the square from (x, y) with side s, counter-clockwise.
std::vector<Segment> square(double x, double y, double s)
{
    // Each side ends where the next starts and the last ends at (x, y): square(0, 0, 10) runs
    // (0,0), (10,0), (10,10), (0,10) and back.
    return {{x, y, x + s, y}, {x + s, y, x + s, y + s}, {x + s, y + s, x, y + s}, {x, y + s, x, y}};
}

// Only x and y are compared, with a strict bound, so a tolerance of 0 never matches.
bool same_xy(const Point3DRec& a, const Point3DRec& b, double tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

// Owns one Drawing per test in an optional, so a table of cases can start each row empty and a
// sweep can free everything between its runs.
class Contours : public ::testing::Test {
protected:
    // The layer is set before the item goes into the entity buffer; AddItem must answer 1, and the
    // same item is handed back so tests can read its contour id afterwards.
    ItemRec* add(ItemRec* item, int32_t layer = 0)
    {
        item->it_Header.ih_Layer = layer;
        EXPECT_EQ(AddItem(drawing().get(), &drawing()->dxf_ItemBuffer, item), 1);
        return item;
    }
    // Makes a LINE from the segment in the drawing's pool and adds it on the given layer.
    ItemRec* line(const Segment& s, int32_t layer = 0)
    {
        return add(make_line(drawing().pool(), s.x1, s.y1, s.x2, s.y2), layer);
    }
    // Items are added in the order given, so the sides of consecutive squares take consecutive
    // buffer indices, which tests use to pick each square's first side (indices 0, 4, 8, ...).
    std::vector<ItemRec*> lines(const std::vector<Segment>& segments, int32_t layer = 0)
    {
        std::vector<ItemRec*> made;
        for (const Segment& s : segments)
            made.push_back(line(s, layer));
        return made;
    }

    // Reads the contour table that the last contouring call left in the drawing.
    const ContourTableRec& table() { return drawing()->dxf_ContourTable; }
    const ContourDataRec& contour(int32_t index) { return table().ct_Contours[index]; }
    // Bit 0 of cd_Flags marks a contour that did not close.
    bool is_open(int32_t index) { return (contour(index).cd_Flags & 1u) != 0; }

    // Scans only the entity buffer; block members are never returned.
    std::vector<ItemRec*> items_of(int32_t index)
    {
        std::vector<ItemRec*> found;
        for (int32_t i = 0; i < drawing()->dxf_ItemBuffer.ib_N; ++i) {
            ItemRec* item = drawing()->dxf_ItemBuffer.ib_Items[i];
            if (item->it_Header.ih_ContourID == index)
                found.push_back(item);
        }
        return found;
    }

    // Every item id names a record of the table and every record has an item.
    void expect_consistent_table()
    {
        std::set<int32_t> used;
        for (const ItemBufferRec* buffer :
             {&drawing()->dxf_ItemBuffer, &drawing()->dxf_BlockItemBuffer}) {
            for (int32_t i = 0; i < buffer->ib_N; ++i) {
                const int32_t id = buffer->ib_Items[i]->it_Header.ih_ContourID;
                EXPECT_GE(id, -1);
                EXPECT_LT(id, table().ct_N);
                used.insert(id);
            }
        }
        // A set counts each id 0 or 1 times, so this checks that each record is named, not how
        // often.
        for (int32_t c = 0; c < table().ct_N; ++c)
            EXPECT_EQ(used.count(c), 1u) << "contour " << c << " has no item";
    }

    // Valid only while a drawing is held: after drop(), call fresh() before using it.
    Drawing& drawing() { return *m_drawing; }
    // Starts a row of a table on an empty drawing.
    void fresh() { m_drawing.emplace(); }
    // Releases the drawing (and everything it holds) before the test ends.
    void drop() { m_drawing.reset(); }

private:
    // Built in place, so each test starts with an empty drawing without calling fresh().
    std::optional<Drawing> m_drawing{std::in_place};
};

// How many items start where no other item ends: 0 for a loop that runs one way round,
// 1 for a path that runs from one free end to the other.
int32_t chain_starts(const std::vector<ItemRec*>& items, double tolerance)
{
    // Compares every pair of items, so it suits only short lists. A lone closed item still counts
    // as one start, because an item is never compared with itself.
    int32_t starts = 0;
    for (const ItemRec* item : items) {
        bool joined = false;
        for (const ItemRec* other : items)
            if (other != item && same_xy(start_of(item), end_of(other), tolerance))
                joined = true;
        if (!joined)
            ++starts;
    }
    return starts;
}

// ---------------------------------------------------------------------------------------
// Chaining

TEST_F(Contours, SquareInAnyOrderAndDirectionIsOneClosedContour)
{
    const std::vector<Segment> sides = square(0, 0, 10);
    // Swapping the ends gives the same side traversed the other way.
    const auto reversed = [](const Segment& s) { return Segment{s.x2, s.y2, s.x1, s.y1}; };
    struct Case {
        const char* name;
        std::vector<Segment> segments;
    };
    const Case cases[] = {
        {"in order", sides},
        {"shuffled", {sides[2], sides[0], sides[3], sides[1]}},
        {"shuffled, mixed directions",
         {reversed(sides[2]), sides[0], reversed(sides[3]), sides[1]}},
        {"all reversed",
         {reversed(sides[3]), reversed(sides[2]), reversed(sides[1]), reversed(sides[0])}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // fresh() gives each case an empty drawing, so earlier rows leave no items or table
        // behind.
        fresh();
        const std::vector<ItemRec*> made = lines(c.segments);
        // Tolerance 1e-3, no snapping, the two-run builder and no progress callback; 0 reports a
        // finished run.
        ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-3, 0, kTwoRun, nullptr, nullptr), 0);
        ASSERT_EQ(table().ct_N, 1);
        EXPECT_FALSE(is_open(0));
        // A lone square holds nothing and sits in nothing: level 0 and parent -1.
        EXPECT_EQ(contour(0).cd_ContourLevel, 0);
        EXPECT_EQ(contour(0).cd_ParentContourID, -1);
        expect_point(contour(0).cd_Min, {0, 0, 0});
        expect_point(contour(0).cd_Max, {10, 10, 0});
        for (const ItemRec* item : made)
            EXPECT_EQ(item->it_Header.ih_ContourID, 0);
        // Lines that ran the wrong way were reversed in the drawing: every side now
        // starts where another ends.
        EXPECT_EQ(chain_starts(made, 1e-9), 0);
    }
}

TEST_F(Contours, NestedSquaresGetLevelsAndParents)
{
    // Stored inner first, so that the parent is not simply the previous contour.
    lines(square(10, 10, 10));
    lines(square(0, 0, 30));
    lines(square(5, 5, 20));
    lines(square(100, 0, 5)); // apart from the others
    // Tolerance 1e-6 is enough, as the corners of each square meet exactly.
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, nullptr, nullptr), 0);
    ASSERT_EQ(table().ct_N, 4);
    // Each square added four items, so items 0, 4, 8 and 12 are the first sides of the inner,
    // outer, middle and apart squares; ids are read from them because the numbering order of
    // contours is not asserted.
    const int32_t inner = drawing()->dxf_ItemBuffer.ib_Items[0]->it_Header.ih_ContourID;
    const int32_t outer = drawing()->dxf_ItemBuffer.ib_Items[4]->it_Header.ih_ContourID;
    const int32_t middle = drawing()->dxf_ItemBuffer.ib_Items[8]->it_Header.ih_ContourID;
    const int32_t apart = drawing()->dxf_ItemBuffer.ib_Items[12]->it_Header.ih_ContourID;
    EXPECT_EQ(contour(outer).cd_ContourLevel, 0);
    EXPECT_EQ(contour(outer).cd_ParentContourID, -1);
    EXPECT_EQ(contour(middle).cd_ContourLevel, 1);
    EXPECT_EQ(contour(middle).cd_ParentContourID, outer);
    // The inner square sits inside both others: its level counts both holders and its parent is
    // the middle one, the holder one level up.
    EXPECT_EQ(contour(inner).cd_ContourLevel, 2);
    EXPECT_EQ(contour(inner).cd_ParentContourID, middle);
    // The far square holds nothing and is held by nothing.
    EXPECT_EQ(contour(apart).cd_ContourLevel, 0);

    // Without levels every contour stays at level 0 without a parent.
    ASSERT_EQ(ContourDXFDrawingEx(drawing().get(), 1e-6, 0, kTwoRun, 0, nullptr, nullptr), 0);
    // Contouring again replaces the previous table, so the count is still 4.
    ASSERT_EQ(table().ct_N, 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(contour(i).cd_ContourLevel, 0);
        EXPECT_EQ(contour(i).cd_ParentContourID, -1);
    }
}

// A square whose corners miss each other by 0.5e-4: each side starts that far beyond
// the previous side's end.
std::vector<Segment> gapped_square(double gap)
{
    // With gap g, side 2 starts at (10, g) although side 1 ends at (10, 0), and the last side ends
    // at (0, g), short of the first start at the origin.
    return {{0, 0, 10, 0}, {10, gap, 10, 10}, {10 - gap, 10, 0, 10}, {0, 10 - gap, 0, gap}};
}

TEST_F(Contours, GapClosesOnlyWithinTheToleranceAndSnapMakesEndsExact)
{
    struct Case {
        const char* name;
        double gap;
        double tolerance;
        int32_t snap;
        int32_t contours;
        bool closed;
    };
    // Each row gives the gap, tolerance, snap switch, contours expected and whether they close: a
    // gap within tolerance yields one closed contour, otherwise the four sides stay four open
    // contours.
    const Case cases[] = {
        {"gap within tolerance", 0.5e-4, 1e-3, 0, 1, true},
        {"gap within tolerance, snapped", 0.5e-4, 1e-3, 1, 1, true},
        {"gap beyond tolerance", 0.5e-4, 1e-6, 0, 4, false},
        {"tolerance 0 acts as 1e-6: small gap", 0.5e-6, 0.0, 1, 1, true},
        {"tolerance 0 acts as 1e-6: larger gap", 2e-6, 0.0, 0, 4, false},
        {"negative tolerance acts as 1e-6", 0.5e-6, -5.0, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const std::vector<ItemRec*> made = lines(gapped_square(c.gap));
        ASSERT_EQ(
            ContourDXFDrawing(drawing().get(), c.tolerance, c.snap, kTwoRun, nullptr, nullptr), 0);
        ASSERT_EQ(table().ct_N, c.contours);
        // With four open sides each contour is open; with one contour the single record is closed.
        for (int32_t i = 0; i < c.contours; ++i)
            EXPECT_EQ(is_open(i), !c.closed);
        // Unsnapped rows keep their gaps, so exact end checks apply only to snapped ones.
        if (c.snap == 0)
            continue;
        // Snapped: each side starts exactly where the previous one ends, and the last
        // one ends exactly on the first one's start.
        for (size_t i = 0; i < made.size(); ++i) {
            SCOPED_TRACE(i);
            const Point3DRec end = end_of(made[i]);
            // The modulo wraps the last side onto the first, so the closing corner is checked too.
            const Point3DRec next = start_of(made[(i + 1) % made.size()]);
            // Exact equality, not a tolerance: snapping must move each end onto the next start
            // exactly.
            EXPECT_EQ(end.x, next.x);
            EXPECT_EQ(end.y, next.y);
        }
    }
}

TEST_F(Contours, IdenticalLinesAreNeverChained)
{
    ItemRec* a = line({0, 0, 10, 0});
    ItemRec* b = line({0, 0, 10, 0});
    ItemRec* c = line({10, 0, 0, 0}); // the same line once more, the other way round
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-3, 1, kTwoRun, nullptr, nullptr), 0);
    // Each copy ends up in its own one-item contour, and none of them closes.
    ASSERT_EQ(table().ct_N, 3);
    EXPECT_NE(a->it_Header.ih_ContourID, b->it_Header.ih_ContourID);
    EXPECT_NE(b->it_Header.ih_ContourID, c->it_Header.ih_ContourID);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(is_open(i));
}

TEST_F(Contours, OpenPathIsOneOpenContourFromFreeEndToFreeEnd)
{
    const std::vector<Segment> path = {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 20, 10}};
    const auto reversed = [](const Segment& s) { return Segment{s.x2, s.y2, s.x1, s.y1}; };
    struct Case {
        const char* name;
        std::vector<Segment> segments;
    };
    const Case cases[] = {
        {"path order", path},
        {"reverse order", {path[2], path[1], path[0]}},
        {"middle first", {path[1], path[0], path[2]}},
        {"mixed directions", {reversed(path[1]), path[2], reversed(path[0])}},
        {"all reversed", {reversed(path[2]), reversed(path[1]), reversed(path[0])}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const std::vector<ItemRec*> made = lines(c.segments);
        ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, nullptr, nullptr), 0);
        ASSERT_EQ(table().ct_N, 1);
        EXPECT_TRUE(is_open(0));
        // All three lines belong to contour 0.
        EXPECT_EQ(items_of(0).size(), 3u);
        // One way through: a single item whose start meets no other item's end.
        EXPECT_EQ(chain_starts(made, 1e-9), 1);
    }
}

TEST_F(Contours, LoopAndOpenPathOnOneLayerStayApart)
{
    const std::vector<ItemRec*> path = lines({{50, 0, 60, 0}, {60, 0, 60, 10}});
    const std::vector<ItemRec*> loop = lines(square(0, 0, 10));
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, nullptr, nullptr), 0);
    ASSERT_EQ(table().ct_N, 2);
    // The path's id is read from its first line; its second line must share it.
    const int32_t path_id = path[0]->it_Header.ih_ContourID;
    const int32_t loop_id = loop[0]->it_Header.ih_ContourID;
    EXPECT_EQ(path[1]->it_Header.ih_ContourID, path_id);
    EXPECT_TRUE(is_open(path_id));
    EXPECT_FALSE(is_open(loop_id));
    EXPECT_EQ(items_of(loop_id).size(), 4u);
}

TEST_F(Contours, ItemsClosedByThemselvesAreContoursOfOneItem)
{
    ItemRec* polyline = add(
        make_polyline(drawing().pool(), {vertex(0, 0), vertex(5, 0), vertex(5, 5), vertex(0, 0)}));
    // A full counter-clockwise circle of radius 2 about (20, 0), from angle 0 to 2pi, so it starts
    // and ends at (22, 0), where the touching line begins.
    ItemRec* circle = add(make_arc(drawing().pool(), {20, 0, 0}, 2, 0, kTwoPi, 1));
    // A LINE that starts on the circle's start point is not drawn into the circle's
    // contour: the circle is closed before anything is appended to it.
    ItemRec* touching = line({22, 0, 30, 0});
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-3, 1, kTwoRun, nullptr, nullptr), 0);
    // Three contours: the POLYLINE, the circle, and the touching LINE on its own.
    ASSERT_EQ(table().ct_N, 3);
    const int32_t polyline_id = polyline->it_Header.ih_ContourID;
    const int32_t circle_id = circle->it_Header.ih_ContourID;
    EXPECT_FALSE(is_open(polyline_id));
    EXPECT_FALSE(is_open(circle_id));
    EXPECT_TRUE(is_open(touching->it_Header.ih_ContourID));
    EXPECT_EQ(items_of(polyline_id).size(), 1u);
    EXPECT_EQ(items_of(circle_id).size(), 1u);
    // The extents come from the whole circle, centre plus and minus the radius, not from its end
    // points.
    expect_point(contour(circle_id).cd_Min, {18, -2, 0});
    expect_point(contour(circle_id).cd_Max, {22, 2, 0});
}

TEST_F(Contours, PointsAndItemsWithoutEndsTakeNoPart)
{
    ItemRec* point = CreateItem(DXFItemPoint, 0, 0, 0, 0, drawing().pool());
    add(point);
    ItemRec* text = add(halvern_test::make_text(drawing().pool(), "A"));
    lines(square(0, 0, 1));
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, nullptr, nullptr), 0);
    EXPECT_EQ(table().ct_N, 1);
    // Neither the POINT nor the TEXT joins the square's contour or gets one of its own.
    EXPECT_EQ(point->it_Header.ih_ContourID, -1);
    EXPECT_EQ(text->it_Header.ih_ContourID, -1);
}

TEST_F(Contours, LayersAreChainedApart)
{
    // GetLayer hands back the index stored in ih_Layer; the two lines touch at (10, 0), yet stay
    // in separate contours.
    const int32_t a = GetLayer(&drawing()->dxf_LayerTable, "A");
    const int32_t b = GetLayer(&drawing()->dxf_LayerTable, "B");
    ItemRec* first = line({0, 0, 10, 0}, a);
    ItemRec* second = line({10, 0, 10, 10}, b);
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-3, 0, kTwoRun, nullptr, nullptr), 0);
    ASSERT_EQ(table().ct_N, 2);
    EXPECT_NE(first->it_Header.ih_ContourID, second->it_Header.ih_ContourID);
}

TEST_F(Contours, ContouringAgainReplacesTheTable)
{
    lines(square(0, 0, 10));
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, nullptr, nullptr), 0);
    // Running twice must not append to the first table.
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, nullptr, nullptr), 0);
    EXPECT_EQ(table().ct_N, 1);
    expect_consistent_table();
}

TEST_F(Contours, TableGrowsBeyondItsFirstRecords)
{
    // More squares than one growth step of the table holds.
    for (int32_t i = 0; i < 45; ++i)
        lines(square(i * 20.0, 0, 10));
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, nullptr, nullptr), 0);
    EXPECT_EQ(table().ct_N, 45);
    // ct_Max is the table's capacity, which must have grown to hold all 45 records.
    EXPECT_GE(table().ct_Max, 45);
    expect_consistent_table();
    for (int32_t i = 0; i < 45; ++i) {
        EXPECT_FALSE(is_open(i));
        EXPECT_EQ(contour(i).cd_ContourLevel, 0);
    }
}

TEST_F(Contours, NullDrawingGivesZero)
{
    // Every entry point answers 0 for a null drawing, the same value a finished run gives.
    EXPECT_EQ(ContourDXFDrawingEx(nullptr, 1e-3, 1, kTwoRun, 1, nullptr, nullptr), 0);
    EXPECT_EQ(ContourDXFDrawing(nullptr, 1e-3, 1, kTwoRun, nullptr, nullptr), 0);
    EXPECT_EQ(DXFLinesArcsToPolylines(nullptr, 1e-3, 1, 1, kTwoRun, nullptr, nullptr), 0);
    EXPECT_EQ(DXFDrawingReadyForFilling(nullptr, 1e-3), 0);
}

// ---------------------------------------------------------------------------------------
// Blocks

// A block definition BLOCK, members, ENDBLK registered under name.
void define_block(Drawing& target, const char* name, const std::vector<ItemRec*>& members)
{
    // The BLOCK's buffer index is taken before it is added, so the identifier is handed the index
    // of the BLOCK item itself.
    ItemBufferRec& blocks = target->dxf_BlockItemBuffer;
    const int32_t index = blocks.ib_N;
    EXPECT_EQ(AddItem(target.get(), &blocks, CreateItem(DXFItemBlock, 0, 0, 0, 0, target.pool())),
              1);
    for (ItemRec* member : members)
        EXPECT_EQ(AddItem(target.get(), &blocks, member), 1);
    EXPECT_EQ(
        AddItem(target.get(), &blocks, CreateItem(DXFItemEndBlock, 0, 0, 0, 0, target.pool())), 1);
    EXPECT_EQ(AddBlockIdentifier(&target->dxf_BlockIdentifierBuffer, name, index, 0), 1);
}

// Builds LINEs without adding them anywhere, for use as block members.
std::vector<ItemRec*> make_lines(Pool* pool, const std::vector<Segment>& segments)
{
    std::vector<ItemRec*> made;
    for (const Segment& s : segments)
        made.push_back(make_line(pool, s.x1, s.y1, s.x2, s.y2));
    return made;
}

TEST_F(Contours, BlockMembersAreChainedAmongThemselvesInBlockCoordinates)
{
    // Two blocks whose squares touch the entities' square and each other: still three
    // separate groups. The second block holds nested squares and is never inserted; its
    // contours are measured in its own coordinates and still nest.
    std::vector<ItemRec*> first = make_lines(drawing().pool(), square(0, 0, 10));
    // FIRST holds one square in six block items (BLOCK, four LINEs, ENDBLK), so NESTED's BLOCK
    // lands at block-buffer index 6.
    define_block(drawing(), "FIRST", first);
    std::vector<ItemRec*> nested = make_lines(drawing().pool(), square(0, 0, 10));
    for (ItemRec* item : make_lines(drawing().pool(), square(2, 2, 6)))
        nested.push_back(item);
    define_block(drawing(), "NESTED", nested);
    const std::vector<ItemRec*> entities = lines(square(0, 0, 10));

    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, nullptr, nullptr), 0);
    // Four contours: FIRST's square, NESTED's outer and inner squares, and the entities' square,
    // although three of those squares coincide.
    ASSERT_EQ(table().ct_N, 4);
    expect_consistent_table();
    const int32_t first_id = first[0]->it_Header.ih_ContourID;
    // nested[0] is the first side of the outer square and nested[4] the first side of square(2, 2,
    // 6) inside it.
    const int32_t outer_id = nested[0]->it_Header.ih_ContourID;
    const int32_t inner_id = nested[4]->it_Header.ih_ContourID;
    const int32_t entity_id = entities[0]->it_Header.ih_ContourID;
    // The set has four members only if all four ids differ.
    EXPECT_EQ(std::set<int32_t>({first_id, outer_id, inner_id, entity_id}).size(), 4u);
    for (int32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(first[k]->it_Header.ih_ContourID, first_id);
        EXPECT_EQ(entities[k]->it_Header.ih_ContourID, entity_id);
    }
    // The inner contour's extents are in the block's own coordinates.
    expect_point(contour(inner_id).cd_Min, {2, 2, 0});
    expect_point(contour(inner_id).cd_Max, {8, 8, 0});
    EXPECT_EQ(contour(outer_id).cd_ContourLevel, 0);
    EXPECT_EQ(contour(inner_id).cd_ContourLevel, 1);
    EXPECT_EQ(contour(inner_id).cd_ParentContourID, outer_id);
    // Squares of different blocks, or of a block and the entities, never nest.
    EXPECT_EQ(contour(first_id).cd_ContourLevel, 0);
    EXPECT_EQ(contour(entity_id).cd_ContourLevel, 0);
}

// ---------------------------------------------------------------------------------------
// Joining

TEST_F(Contours, JoiningASquareMakesOneClosedPolylineBeforeItsFirstLine)
{
    const std::vector<ItemRec*> sides = lines(square(0, 0, 10));
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 1, kTwoRun, nullptr, nullptr), 0);
    // The arguments after the tolerance are the switches for closed and open contours, then the
    // builder; both kinds are joined here.
    ASSERT_EQ(DXFLinesArcsToPolylines(drawing().get(), 1e-6, 1, 1, kTwoRun, nullptr, nullptr), 0);
    // Four LINEs plus one POLYLINE: the new item is inserted at index 0, in front of the first
    // LINE, which moves to index 1.
    ASSERT_EQ(drawing()->dxf_ItemBuffer.ib_N, 5);
    ItemRec* polyline = drawing()->dxf_ItemBuffer.ib_Items[0];
    ASSERT_EQ(polyline->it_Header.ih_ItemType, DXFItemPolyline);
    EXPECT_EQ(drawing()->dxf_ItemBuffer.ib_Items[1], sides[0]);
    // The new POLYLINE is marked joined and not excluded, takes contour 0 and gets a nonzero id.
    EXPECT_NE(polyline->it_Header.ih_Flags & DXFItemJoined, 0u);
    EXPECT_EQ(polyline->it_Header.ih_Flags & DXFItemExcluded, 0u);
    EXPECT_EQ(polyline->it_Header.ih_ContourID, 0);
    EXPECT_NE(polyline->it_Header.ih_ID, 0u);
    const PolylineRec& pl = polyline->it_Polyline;
    EXPECT_EQ(pl.pl_Flags & 1u, 1u);
    // Four corners and a closing vertex that repeats the first, each with bulge 0 since every side
    // is straight.
    ASSERT_EQ(pl.pl_NumVertices, 5);
    const Point3DRec corners[] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
    for (int32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        expect_point(pl.pl_Vertices[k].vx_Point, corners[k]);
        EXPECT_EQ(pl.pl_Vertices[k].vx_Bulge, 0.0);
    }
    expect_point(pl.pl_Min, {0, 0, 0});
    expect_point(pl.pl_Max, {10, 10, 0});
    // Every source side stays in the buffer but is marked excluded.
    for (const ItemRec* side : sides)
        EXPECT_NE(side->it_Header.ih_Flags & DXFItemExcluded, 0u);
}

TEST_F(Contours, JoiningArcsGivesBulgesAndKeepsTheExtents)
{
    // A slot: two lines and two half circles, the right one clockwise and stored the
    // wrong way round, so that chaining must reverse it.
    line({0, 0, 10, 0});
    // Centre (10, 2), radius 2, clockwise from pi/2 to -pi/2: it runs from (10, 4) to (10, 0),
    // while the slot passes from (10, 0) up to (10, 4).
    add(make_arc(drawing().pool(), {10, 2, 0}, 2, kHalfPi, -kHalfPi, -1)); // (10,4) -> (10,0) cw
    line({10, 4, 0, 4});
    // Counter-clockwise from pi/2 to 3pi/2 about (0, 2): from (0, 4) through (-2, 2) to (0, 0),
    // already in slot order.
    add(make_arc(drawing().pool(), {0, 2, 0}, 2, kHalfPi, 3 * kHalfPi, 1)); // (0,4) -> (0,0) ccw
    // A quarter arc alone, open.
    ItemRec* quarter = add(make_arc(drawing().pool(), {50, 0, 0}, 5, 0, kHalfPi, 1));

    // The drawing's box before joining, for comparison at the end.
    CalcDXFDrawingSize(drawing().get());
    const Rectangle2DRec before = drawing()->dxf_DrwgSize;
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 1, kTwoRun, nullptr, nullptr), 0);
    // Two contours: the closed slot and the lone quarter arc.
    ASSERT_EQ(table().ct_N, 2);
    ASSERT_EQ(DXFLinesArcsToPolylines(drawing().get(), 1e-6, 1, 1, kTwoRun, nullptr, nullptr), 0);

    // Joined items are collected in buffer order; each item not joined must have been excluded,
    // since every item belongs to one of the two contours.
    std::vector<const ItemRec*> made;
    for (int32_t i = 0; i < drawing()->dxf_ItemBuffer.ib_N; ++i) {
        const ItemRec* item = drawing()->dxf_ItemBuffer.ib_Items[i];
        if ((item->it_Header.ih_Flags & DXFItemJoined) != 0)
            made.push_back(item);
        else
            EXPECT_NE(item->it_Header.ih_Flags & DXFItemExcluded, 0u);
    }
    ASSERT_EQ(made.size(), 2u);
    const PolylineRec& slot = made[0]->it_Polyline;
    ASSERT_EQ(slot.pl_NumVertices, 5);
    EXPECT_EQ(slot.pl_Flags & 1u, 1u);
    // Half circles have bulge 1 counter-clockwise: the whole slot runs counter-clockwise.
    const double bulges[] = {0.0, 1.0, 0.0, 1.0, 0.0};
    // Vertex order: bottom line from (0, 0), right half circle from (10, 0), top line from (10,
    // 4), left half circle from (0, 4), then the closing vertex.
    for (int32_t k = 0; k < 5; ++k)
        EXPECT_NEAR(slot.pl_Vertices[k].vx_Bulge, bulges[k], 1e-12) << k;
    // The half circles push the box out to x = -2 and x = 12, beyond the lines' ends.
    expect_point(slot.pl_Min, {-2, 0, 0});
    expect_point(slot.pl_Max, {12, 4, 0});

    // The quarter arc stays open: two vertices, the first carrying tan(pi/8), about 0.414, the
    // same value BulgeFromArc gives for the source arc.
    const PolylineRec& arc = made[1]->it_Polyline;
    EXPECT_EQ(arc.pl_Flags & 1u, 0u);
    ASSERT_EQ(arc.pl_NumVertices, 2);
    EXPECT_NEAR(arc.pl_Vertices[0].vx_Bulge, BulgeFromArc(quarter), 1e-12);
    EXPECT_NEAR(arc.pl_Vertices[0].vx_Bulge, std::tan(kPi / 8), 1e-12);

    // The excluded items do not count, the POLYLINEs do: the same box.
    CalcDXFDrawingSize(drawing().get());
    EXPECT_NEAR(drawing()->dxf_DrwgSize.min.x, before.min.x, 1e-9);
    EXPECT_NEAR(drawing()->dxf_DrwgSize.min.y, before.min.y, 1e-9);
    EXPECT_NEAR(drawing()->dxf_DrwgSize.max.x, before.max.x, 1e-9);
    EXPECT_NEAR(drawing()->dxf_DrwgSize.max.y, before.max.y, 1e-9);
}

TEST_F(Contours, JoiningSingleClosedItems)
{
    // A clockwise full circle (direction -1) of radius 2 about the origin.
    ItemRec* circle = add(make_arc(drawing().pool(), {0, 0, 0}, 2, 0, kTwoPi, -1));
    ItemRec* closed = add(make_polyline(
        drawing().pool(), {vertex(10, 0, 0.5), vertex(15, 0), vertex(15, 5), vertex(10, 0)}));
    // Sets the closed bit, although the last vertex already repeats the first.
    closed->it_Polyline.pl_Flags = 1;
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 1, kTwoRun, nullptr, nullptr), 0);
    ASSERT_EQ(DXFLinesArcsToPolylines(drawing().get(), 1e-6, 1, 1, kTwoRun, nullptr, nullptr), 0);
    // Two source items plus one POLYLINE for each, each POLYLINE in front of its source.
    ASSERT_EQ(drawing()->dxf_ItemBuffer.ib_N, 4);

    // The circle: two half circles and the closing vertex.
    const ItemRec* from_circle = drawing()->dxf_ItemBuffer.ib_Items[0];
    ASSERT_EQ(from_circle->it_Header.ih_ItemType, DXFItemPolyline);
    const PolylineRec& c = from_circle->it_Polyline;
    ASSERT_EQ(c.pl_NumVertices, 3);
    EXPECT_EQ(c.pl_Flags & 1u, 1u);
    // The circle is split at (2, 0) and (-2, 0), its points at angles 0 and pi.
    expect_point(c.pl_Vertices[0].vx_Point, {2, 0, 0});
    expect_point(c.pl_Vertices[1].vx_Point, {-2, 0, 0});
    expect_point(c.pl_Vertices[2].vx_Point, {2, 0, 0});
    // The clockwise circle comes out as two half circles with bulge +1, the sign the slot test
    // above reads as counter-clockwise.
    EXPECT_EQ(c.pl_Vertices[0].vx_Bulge, 1.0);
    EXPECT_EQ(c.pl_Vertices[1].vx_Bulge, 1.0);
    EXPECT_EQ(c.pl_Vertices[2].vx_Bulge, 0.0);
    expect_point(c.pl_Min, {-2, -2, 0});
    expect_point(c.pl_Max, {2, 2, 0});
    EXPECT_EQ(drawing()->dxf_ItemBuffer.ib_Items[1], circle);

    // The closed POLYLINE: the same vertices, and it stays closed.
    const ItemRec* from_polyline = drawing()->dxf_ItemBuffer.ib_Items[2];
    ASSERT_EQ(from_polyline->it_Header.ih_ItemType, DXFItemPolyline);
    const PolylineRec& p = from_polyline->it_Polyline;
    ASSERT_EQ(p.pl_NumVertices, 4);
    EXPECT_EQ(p.pl_Flags & 1u, 1u);
    for (int32_t k = 0; k < 4; ++k) {
        // The copy keeps every vertex and bulge of the source, including the 0.5 bulge on the
        // first vertex.
        expect_point(p.pl_Vertices[k].vx_Point, closed->it_Polyline.pl_Vertices[k].vx_Point);
        EXPECT_EQ(p.pl_Vertices[k].vx_Bulge, closed->it_Polyline.pl_Vertices[k].vx_Bulge);
    }
}

TEST_F(Contours, JoiningFollowsTheSwitchesAndSkipsEllipses)
{
    lines(square(0, 0, 10));
    const std::vector<ItemRec*> open = lines({{20, 0, 30, 0}, {30, 0, 30, 10}});
    ItemRec* ellipse = CreateItem(DXFItemEllipse, 0, 0, 0, 0, drawing().pool());
    ellipse->it_Ellipse = EllipseRec{{50, 0, 0}, {5, 0, 0}, 0.5, 0, kPi, 0, 1}; // (55,0) to (45,0)
    add(ellipse);
    // This LINE closes the half ellipse from (45, 0) back to (55, 0) into a third contour.
    line({45, 0, 55, 0});

    struct Case {
        const char* name;
        int32_t closed;
        int32_t open;
        int32_t polylines;
    };
    // Rows switch joining of closed and of open contours; each switch that is on adds one
    // POLYLINE.
    const Case cases[] = {
        {"closed only", 1, 0, 1},
        {"open only", 0, 1, 1},
        {"both", 1, 1, 2},
        {"neither", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Joining leaves the joined items in the drawing: take the POLYLINEs out again and
        // clear the flags, so that each row starts from the same drawing.
        ItemBufferRec& buffer = drawing()->dxf_ItemBuffer;
        // Walks backwards so that RemoveItem shifting later items down never skips one not yet
        // visited.
        for (int32_t i = buffer.ib_N - 1; i >= 0; --i) {
            if ((buffer.ib_Items[i]->it_Header.ih_Flags & DXFItemJoined) != 0)
                RemoveItem(&buffer, i);
            else
                buffer.ib_Items[i]->it_Header.ih_Flags = 0;
        }
        ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 1, kTwoRun, nullptr, nullptr), 0);
        // Three contours: the square, the open path, and the half ellipse with its closing LINE.
        ASSERT_EQ(table().ct_N, 3);
        ASSERT_EQ(DXFLinesArcsToPolylines(drawing().get(), 1e-6, c.closed, c.open, kTwoRun, nullptr,
                                          nullptr),
                  0);
        // Eight source items stay in the buffer; the ellipse contour never yields a POLYLINE, so
        // only the square and the path can add one each.
        EXPECT_EQ(buffer.ib_N, 8 + c.polylines);
        // The ellipse is never excluded, whichever switches are on.
        EXPECT_EQ(ellipse->it_Header.ih_Flags & DXFItemExcluded, 0u);
        // The path's LINEs are excluded exactly when the open switch is on.
        EXPECT_EQ((open[0]->it_Header.ih_Flags & DXFItemExcluded) != 0, c.open != 0);
    }
}

TEST_F(Contours, JoiningWithoutContouringChangesNothing)
{
    lines(square(0, 0, 10));
    // No table was built, so joining finds nothing: no item is added and every flag stays 0.
    EXPECT_EQ(DXFLinesArcsToPolylines(drawing().get(), 1e-6, 1, 1, kTwoRun, nullptr, nullptr), 0);
    EXPECT_EQ(drawing()->dxf_ItemBuffer.ib_N, 4);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(drawing()->dxf_ItemBuffer.ib_Items[i]->it_Header.ih_Flags, 0u);
}

TEST_F(Contours, JoiningBlockMembersInsertsIntoTheBlock)
{
    std::vector<ItemRec*> members = make_lines(drawing().pool(), square(0, 0, 10));
    define_block(drawing(), "B", members);
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 1, kTwoRun, nullptr, nullptr), 0);
    ASSERT_EQ(DXFLinesArcsToPolylines(drawing().get(), 1e-6, 1, 1, kTwoRun, nullptr, nullptr), 0);
    const ItemBufferRec& blocks = drawing()->dxf_BlockItemBuffer;
    // BLOCK, the new POLYLINE, the four LINEs and ENDBLK: the POLYLINE goes inside the definition,
    // right after its BLOCK.
    ASSERT_EQ(blocks.ib_N, 7);
    EXPECT_EQ(blocks.ib_Items[0]->it_Header.ih_ItemType, DXFItemBlock);
    EXPECT_EQ(blocks.ib_Items[1]->it_Header.ih_ItemType, DXFItemPolyline);
    EXPECT_EQ(blocks.ib_Items[6]->it_Header.ih_ItemType, DXFItemEndBlock);
    // bi_BlockData is still 0, the BLOCK's index given to AddBlockIdentifier, since the POLYLINE
    // went in after the BLOCK.
    EXPECT_EQ(drawing()->dxf_BlockIdentifierBuffer.bib_Blocks[0]->bi_BlockData, 0);
}

TEST_F(Contours, ReadyForFillingClosesAGappedSquareIntoOnePolyline)
{
    lines(gapped_square(0.5e-4));
    // One call contours and joins; 1e-3 closes the 0.5e-4 gaps.
    ASSERT_EQ(DXFDrawingReadyForFilling(drawing().get(), 1e-3), 0);
    ASSERT_EQ(drawing()->dxf_ItemBuffer.ib_N, 5);
    // The POLYLINE goes in front of the four sides, at index 0.
    const ItemRec* polyline = drawing()->dxf_ItemBuffer.ib_Items[0];
    ASSERT_EQ(polyline->it_Header.ih_ItemType, DXFItemPolyline);
    const PolylineRec& pl = polyline->it_Polyline;
    EXPECT_EQ(pl.pl_Flags & 1u, 1u);
    ASSERT_EQ(pl.pl_NumVertices, 5);
    // Snapped: the outline meets itself exactly.
    EXPECT_EQ(pl.pl_Vertices[4].vx_Point.x, pl.pl_Vertices[0].vx_Point.x);
    EXPECT_EQ(pl.pl_Vertices[4].vx_Point.y, pl.pl_Vertices[0].vx_Point.y);
}

// ---------------------------------------------------------------------------------------
// Progress and cancelling

struct ProgressLog {
    // One entry per callback call, in order: the code and the percentage passed.
    std::vector<int32_t> codes;
    std::vector<int32_t> percents;
    // SIZE_MAX means no call cancels.
    size_t cancel_at = SIZE_MAX; // the call (0 first) that answers cancel_value
    int32_t cancel_value = 0;
};

int32_t log_progress(int32_t code, int32_t percent, void* user)
{
    auto* log = static_cast<ProgressLog*>(user);
    log->codes.push_back(code);
    log->percents.push_back(percent);
    // After the push, size - 1 is this call's index, counted from 0: that call answers
    // cancel_value, every other one answers 0.
    return log->percents.size() - 1 == log->cancel_at ? log->cancel_value : 0;
}

TEST_F(Contours, ProgressGrowsAndCancellingStopsWithAConsistentDrawing)
{
    const int32_t a = GetLayer(&drawing()->dxf_LayerTable, "A");
    const int32_t b = GetLayer(&drawing()->dxf_LayerTable, "B");
    // Ten squares, alternating between layers A and B.
    for (int32_t i = 0; i < 10; ++i)
        lines(square(i * 20.0, 0, 10), i % 2 == 0 ? a : b);

    ProgressLog full;
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, log_progress, &full), 0);
    ASSERT_EQ(table().ct_N, 10);
    ASSERT_FALSE(full.percents.empty());
    for (size_t i = 0; i < full.percents.size(); ++i) {
        // Contouring reports only DXFProgressContouring, each percentage within 0 to 100, never
        // falling from one report to the next.
        EXPECT_EQ(full.codes[i], DXFProgressContouring);
        EXPECT_GE(full.percents[i], 0);
        EXPECT_LE(full.percents[i], 100);
        if (i > 0) {
            EXPECT_GE(full.percents[i], full.percents[i - 1]) << i;
        }
    }
    EXPECT_EQ(full.percents.back(), 100);

    // Cancels at the first report and at the fourth, on the same drawing each time.
    for (const size_t cancel_at : {size_t{0}, size_t{3}}) {
        SCOPED_TRACE(cancel_at);
        ProgressLog log;
        log.cancel_at = cancel_at;
        log.cancel_value = 7;
        // The nonzero answer ends the run and comes back as its result, 7.
        EXPECT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, log_progress, &log), 7);
        // No report follows the one that cancelled.
        EXPECT_EQ(log.percents.size(), cancel_at + 1);
        // A cancelled run leaves a partial table, still consistent with the items' ids.
        EXPECT_GE(table().ct_N, 1);
        EXPECT_LT(table().ct_N, 10);
        expect_consistent_table();
    }

    // Joining reports with its own code and stops as well.
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, nullptr, nullptr), 0);
    ProgressLog join;
    // Cancels at the second report, answering 2.
    join.cancel_at = 1;
    join.cancel_value = 2;
    EXPECT_EQ(DXFLinesArcsToPolylines(drawing().get(), 1e-6, 1, 1, kTwoRun, log_progress, &join),
              2);
    // The first report of joining already carries DXFProgressJoining.
    EXPECT_EQ(join.codes.front(), DXFProgressJoining);
    int32_t joined = 0;
    for (int32_t i = 0; i < drawing()->dxf_ItemBuffer.ib_N; ++i)
        if ((drawing()->dxf_ItemBuffer.ib_Items[i]->it_Header.ih_Flags & DXFItemJoined) != 0)
            ++joined;
    // Some contours were joined before the cancel, but not all ten.
    EXPECT_GE(joined, 1);
    EXPECT_LT(joined, 10);
}

// The entities as contouring and joining leave them: each item's type, flags and
// contour, a POLYLINE's vertices; the records of the table.
std::string contoured_text(const DXFDrawingRec& drawing)
{
    std::string text;
    // %a prints each double exactly, so two texts match only if their values agree bit for bit.
    char number[200];
    for (int32_t i = 0; i < drawing.dxf_ItemBuffer.ib_N; ++i) {
        const ItemRec* item = drawing.dxf_ItemBuffer.ib_Items[i];
        std::snprintf(number, sizeof number, "%d %d %d:", item->it_Header.ih_ItemType,
                      item->it_Header.ih_Flags, item->it_Header.ih_ContourID);
        text += number;
        // Only POLYLINEs print vertices; other items print type, flags and contour id alone.
        if (item->it_Header.ih_ItemType == DXFItemPolyline)
            for (int32_t k = 0; k < item->it_Polyline.pl_NumVertices; ++k) {
                const VertexRec& v = item->it_Polyline.pl_Vertices[k];
                std::snprintf(number, sizeof number, " %a %a %a", v.vx_Point.x, v.vx_Point.y,
                              v.vx_Bulge);
                text += number;
            }
        text += "\n";
    }
    const ContourTableRec& table = drawing.dxf_ContourTable;
    for (int32_t c = 0; c < table.ct_N; ++c) {
        const ContourDataRec& r = table.ct_Contours[c];
        // Each record adds flags, level, parent and the x and y extents; z is left out.
        std::snprintf(number, sizeof number, "contour %u %d %d %a %a %a %a\n", r.cd_Flags,
                      r.cd_ContourLevel, r.cd_ParentContourID, r.cd_Min.x, r.cd_Min.y, r.cd_Max.x,
                      r.cd_Max.y);
        text += number;
    }
    return text;
}

// Contouring and joining under every failure of memory: the table stays consistent,
// every POLYLINE made is whole, and a run that reports no failure made every contour
// and POLYLINE of the run without failures. Nothing leaks. Every allocation fails once;
// failing from there on, which ends a run early, is sampled at 60 points.
TEST_F(Contours, AllocationFailuresLeaveAConsistentDrawing)
{
    // The fixture's own drawing is freed first; each run below builds and frees its own.
    drop();
    test_support::SweepOptions options;
    options.most_runs_from_then_on = 60;
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            fresh();
            // Twenty-five squares apart, plus square(2, 2, 6) inside the first one, so nesting is
            // exercised as well.
            for (int32_t i = 0; i < 25; ++i)
                lines(square(i * 20.0, 0, 10));
            lines(square(2, 2, 6));
            // The lambda runs with failures armed; its answer is true only if neither call
            // reported running out of memory.
            const bool whole = arm([&] {
                const halvern::DXFChainOutcome contoured =
                    halvern::DXFContourDrawing(drawing().get(), 1e-6, 1, kTwoRun, 1,
                                               halvern::ContourItems::AsChained, nullptr, nullptr);
                const halvern::DXFChainOutcome joined = halvern::DXFJoinContours(
                    drawing().get(), 1e-6, 1, 1, kTwoRun, nullptr, nullptr);
                return !contoured.out_of_memory && !joined.out_of_memory;
            });
            // The count must stay within the capacity after any failure.
            EXPECT_LE(table().ct_N, table().ct_Max);
            expect_consistent_table();
            for (int32_t i = 0; i < drawing()->dxf_ItemBuffer.ib_N; ++i) {
                const ItemRec* item = drawing()->dxf_ItemBuffer.ib_Items[i];
                if (item->it_Header.ih_ItemType == DXFItemPolyline) {
                    // Every contour here is a square, so any POLYLINE present must have all four
                    // corners plus the closing vertex.
                    EXPECT_EQ(item->it_Polyline.pl_NumVertices, 5);
                }
            }
            // The text is taken before drop() frees the drawing.
            const std::string text = contoured_text(*drawing().get());
            drop();
            // A run that reported a failure returns nothing; a whole run returns its text.
            if (!whole)
                return std::nullopt;
            return text;
        },
        options);
}

// ---------------------------------------------------------------------------------------
// Contours for readers of the items as they were

// What contouring leaves for the readers: every item's contour and every record.
struct ContourResult {
    std::vector<int32_t> ids;
    std::vector<std::string> records; // flags, level, parent and extents as text
    bool operator==(const ContourResult&) const = default;
};

ContourResult result_of(DXFDrawingRec& drawing)
{
    ContourResult result;
    // Block items first, then entities, in the same order as geometry_of.
    for (const ItemBufferRec* buffer : {&drawing.dxf_BlockItemBuffer, &drawing.dxf_ItemBuffer})
        for (int32_t i = 0; i < buffer->ib_N; ++i)
            result.ids.push_back(buffer->ib_Items[i]->it_Header.ih_ContourID);
    const ContourTableRec& table = drawing.dxf_ContourTable;
    for (int32_t c = 0; c < table.ct_N; ++c) {
        const ContourDataRec& r = table.ct_Contours[c];
        char text[256];
        std::snprintf(text, sizeof text, "%u %d %d %.9g %.9g %.9g %.9g", r.cd_Flags,
                      r.cd_ContourLevel, r.cd_ParentContourID, r.cd_Min.x, r.cd_Min.y, r.cd_Max.x,
                      r.cd_Max.y);
        result.records.push_back(text);
    }
    return result;
}

// The bytes of every item behind its header, block items first.
std::vector<std::string> geometry_of(DXFDrawingRec& drawing)
{
    // Bytes before it_Block are the header, where contouring writes contour ids and flags; the
    // bytes after it, up to ih_ItemSize, are the item's own geometry.
    constexpr size_t kHead = offsetof(ItemRec, it_Block);
    std::vector<std::string> bytes;
    for (const ItemBufferRec* buffer : {&drawing.dxf_BlockItemBuffer, &drawing.dxf_ItemBuffer}) {
        for (int32_t i = 0; i < buffer->ib_N; ++i) {
            const ItemRec* item = buffer->ib_Items[i];
            // ih_ItemSize is the full record size, header included, so the copied length is that
            // minus kHead.
            const auto size = static_cast<size_t>(item->it_Header.ih_ItemSize);
            bytes.emplace_back(reinterpret_cast<const char*>(item) + kHead, size - kHead);
        }
    }
    return bytes;
}

class KeptItems : public Contours {
protected:
    // Items that chaining turns round and pulls together: a square in mixed directions
    // whose corners meet only within 1e-3, a square inside it, an open path of a LINE and
    // an ARC stored against the path, a lone clockwise ARC, a POLYLINE and a SPLINE
    // closing on themselves, and a block whose two LINEs run against each other.
    void populate()
    {
        Pool* pool = drawing().pool();
        // The two block LINEs both end at (5, 0), so chaining must turn one of them round.
        define_block(drawing(), "B", make_lines(pool, {{0, 0, 5, 0}, {5, 5, 5, 0}}));
        // Sides run both ways, and two corners meet only within 1e-3: (10, 0.0004) against (10, 0)
        // and (0.0003, 0) against (0, 0).
        lines({{0, 0, 10, 0}, {10, 10, 10, 0.0004}, {10, 10, 0, 10}, {0.0003, 0, 0, 10}});
        // The inner square, from (2, 2) to (8, 8), again with sides running both ways.
        lines({{2, 2, 2, 8}, {8, 8, 2, 8}, {8, 2, 8, 8}, {2, 2, 8, 2}});
        line({30, 0, 20, 0});
        // The LINE runs from (30, 0) to (20, 0), while this ARC, counter-clockwise about (30, 5)
        // from -pi/2 to 0, starts at (30, 0): the LINE must be reversed to make one path.
        add(make_arc(pool, Point3DRec{30, 5, 0}, 5, -kHalfPi, 0, 1));
        // Clockwise about (50, 0) from pi to 0: from (48, 0) over the top to (52, 0).
        add(make_arc(pool, Point3DRec{50, 0, 0}, 2, kPi, 0, -1));
        add(make_polyline(pool, {vertex(60, 0, 0.5), vertex(70, 0), vertex(70, 5), vertex(60, 0)}));
        add(halvern_test::make_spline(pool, {{80, 0, 0}, {85, 5, 0}, {90, 0, 0}, {80, 0, 0}},
                                      {0, 0, 0, 0, 1, 1, 1, 1}, {1, 1, 1, 1}));
    }
};

TEST_F(KeptItems, HaveTheContoursOfTheChainedItems)
{
    // Each builder must give the same kept result as its own chained run.
    for (const int32_t builder : {0, kTwoRun}) {
        SCOPED_TRACE(builder);
        fresh();
        populate();
        // Geometry before contouring, to show that chaining changes it.
        const std::vector<std::string> as_populated = geometry_of(*drawing().get());
        const halvern::DXFChainOutcome chained_outcome =
            halvern::DXFContourDrawing(drawing().get(), 1e-3, 1, builder, 1,
                                       halvern::ContourItems::AsChained, nullptr, nullptr);
        EXPECT_FALSE(chained_outcome.out_of_memory);
        const ContourResult chained = result_of(*drawing().get());
        // Chaining did change items, or the comparison below would prove nothing.
        EXPECT_NE(geometry_of(*drawing().get()), as_populated);
        // At least the two squares, the path, the lone arc, the POLYLINE, the SPLINE and the block
        // pair.
        EXPECT_GE(chained.records.size(), 7u);

        fresh();
        populate();
        const std::vector<std::string> stored = geometry_of(*drawing().get());
        const halvern::DXFChainOutcome kept_outcome =
            halvern::DXFContourDrawing(drawing().get(), 1e-3, 1, builder, 1,
                                       halvern::ContourItems::AsBefore, nullptr, nullptr);
        EXPECT_FALSE(kept_outcome.out_of_memory);
        EXPECT_EQ(kept_outcome.cancel, 0);
        // AsBefore leaves every item's geometry byte for byte as stored, yet reports the contours
        // that AsChained found.
        EXPECT_EQ(geometry_of(*drawing().get()), stored);
        EXPECT_TRUE(result_of(*drawing().get()) == chained);
    }
}

// Allocations fail, new included, one at a time and from each point on: the items are
// always as they were, and a call that reports no memory failure has found every
// contour.
TEST_F(KeptItems, StayAsTheyWereWhateverAllocationFails)
{
    drop();
    using Output = std::pair<std::vector<int32_t>, std::vector<std::string>>;
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<Output> {
            fresh();
            populate();
            const std::vector<std::string> stored = geometry_of(*drawing().get());
            // Builder 0 only, with the items kept as before.
            const halvern::DXFChainOutcome outcome = arm([&] {
                return halvern::DXFContourDrawing(drawing().get(), 1e-3, 1, 0, 1,
                                                  halvern::ContourItems::AsBefore, nullptr,
                                                  nullptr);
            });
            EXPECT_EQ(geometry_of(*drawing().get()), stored);
            expect_consistent_table();
            const ContourResult result = result_of(*drawing().get());
            drop();
            // Runs that ran out of memory return nothing; the rest return their ids and records.
            if (outcome.out_of_memory)
                return std::nullopt;
            return Output{result.ids, result.records};
        },
        {test_support::NewFails::Yes});
}

// ---------------------------------------------------------------------------------------
// Steps

// ---------------------------------------------------------------------------------------
// Contour relations

class Relations : public Contours {
protected:
    // Contours: 0 the square (0,0)-(10,10), 1 a square inside it, 2 a square crossing
    // the first one's right side, 3 a square far apart.
    void SetUp() override
    {
        lines(square(0, 0, 10));
        lines(square(2, 2, 4));
        // square(8, 4, 4) spans x from 8 to 12, so it crosses the first square's right side at x =
        // 10.
        lines(square(8, 4, 4));
        lines(square(100, 100, 1));
        // Levels are turned off; the relations under test are asked directly.
        ASSERT_EQ(ContourDXFDrawingEx(drawing().get(), 1e-6, 0, kTwoRun, 0, nullptr, nullptr), 0);
        ASSERT_EQ(table().ct_N, 4);
        // Items 0, 4, 8 and 12 are the first sides of the four squares, in setup order.
        ids = {id_of(0), id_of(4), id_of(8), id_of(12)};
        // The point buffer is needed to tell inside from outside; TearDown frees it.
        points = DXFPointBufferCreate();
        ASSERT_NE(points, nullptr);
    }
    void TearDown() override { DXFPointBufferDelete(points); }
    int32_t id_of(int32_t item)
    {
        return drawing()->dxf_ItemBuffer.ib_Items[item]->it_Header.ih_ContourID;
    }

    std::vector<int32_t> ids;
    DXFPointBufferRec* points = nullptr;
};

TEST_F(Relations, PointInContour)
{
    struct Case {
        const char* name;
        Point3DRec point;
        int32_t expected;
    };
    // 2 means inside, 1 on the outline, 0 outside or not decided.
    const Case cases[] = {
        {"inside", {5, 5, 0}, 2},
        {"inside, level with a corner", {5, 10 - 1e-3, 0}, 2},
        {"on a side", {10, 5, 0}, 1},
        {"on a corner", {0, 0, 0}, 1},
        {"outside the extents", {15, 5, 0}, 0},
        {"just outside the extents", {10.001, 5, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(halvern::DXFPointInContour(drawing().get(), points, &c.point, ids[0]),
                  c.expected);
    }
    const Point3DRec centre{5, 5, 0};
    // Inside the crossing square, where it overlaps the first one.
    const Point3DRec beside{8.5, 4.5, 0};
    // (8.5, 4.5) lies inside square 2, which spans (8, 4) to (12, 8).
    EXPECT_EQ(halvern::DXFPointInContour(drawing().get(), points, &beside, ids[2]), 2);
    EXPECT_EQ(halvern::DXFPointInContour(drawing().get(), points, &centre, ids[3]), 0);
    // Id -1 and id 4, past the table's end, both give 0.
    EXPECT_EQ(halvern::DXFPointInContour(drawing().get(), points, &centre, -1), 0);
    EXPECT_EQ(halvern::DXFPointInContour(drawing().get(), points, &centre, 4), 0);
    // Without a point buffer only the edge can be found.
    const Point3DRec edge{10, 5, 0};
    EXPECT_EQ(halvern::DXFPointInContour(drawing().get(), nullptr, &centre, ids[0]), 0);
    EXPECT_EQ(halvern::DXFPointInContour(drawing().get(), nullptr, &edge, ids[0]), 1);
    // A contour whose extents are all 0 takes part in nothing.
    ContourDataRec& record = drawing()->dxf_ContourTable.ct_Contours[ids[0]];
    // Zeroing both extents leaves an empty box at the origin; even the origin, a corner of the
    // square, then reads as outside.
    record.cd_Min = Point3DRec{};
    record.cd_Max = Point3DRec{};
    const Point3DRec origin{0, 0, 0};
    EXPECT_EQ(halvern::DXFPointInContour(drawing().get(), points, &origin, ids[0]), 0);
}

TEST_F(Relations, RelationOfTwoContours)
{
    struct Case {
        const char* name;
        int32_t i;
        int32_t j;
        int32_t relation;
        int32_t cross;
    };
    // Relation 2 means i lies inside j, 3 that i holds j, 1 that they cross, 0 neither;
    // DXFContoursCross answers 1 only for the crossing pairs.
    const Case cases[] = {
        {"inner in outer", 1, 0, 2, 0}, {"outer holds inner", 0, 1, 3, 0},
        {"crossing", 0, 2, 1, 1},       {"crossing, other way", 2, 0, 1, 1},
        {"apart", 0, 3, 0, 0},          {"side by side", 1, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(halvern::DXFContourRelation(drawing().get(), points, ids[c.i], ids[c.j]),
                  c.relation);
        EXPECT_EQ(halvern::DXFContoursCross(drawing().get(), points, ids[c.i], ids[c.j]), c.cross);
    }
    // An invalid id on either side gives 0.
    EXPECT_EQ(halvern::DXFContourRelation(drawing().get(), points, -1, ids[0]), 0);
    EXPECT_EQ(halvern::DXFContourRelation(drawing().get(), points, ids[0], 4), 0);
    // Without a point buffer nesting cannot be decided; crossing still can.
    EXPECT_EQ(halvern::DXFContourRelation(drawing().get(), nullptr, ids[1], ids[0]), 0);
    EXPECT_EQ(halvern::DXFContourRelation(drawing().get(), nullptr, ids[0], ids[2]), 1);
    // An open outer contour holds nothing.
    drawing()->dxf_ContourTable.ct_Contours[ids[0]].cd_Flags |= 1u;
    EXPECT_EQ(halvern::DXFContourRelation(drawing().get(), points, ids[1], ids[0]), 0);
    EXPECT_EQ(halvern::DXFContourRelation(drawing().get(), points, ids[0], ids[1]), 0);
}

// ---------------------------------------------------------------------------------------
// Nesting of many contours

// Random drawings of squares, circles, closed polylines, open chains, ellipses and hidden
// items, on a coarse grid so that many boxes touch or are equal, some in block
// definitions (one of which lacks its ENDBLK), some far out.
class RandomDrawing {
public:
    // A fixed seed gives the same drawing on every run.
    explicit RandomDrawing(uint32_t seed) : m_random(seed) {}

    void fill(Drawing& target)
    {
        // Between 10 and 49 shapes.
        const int32_t shapes = 10 + pick(40);
        std::vector<ItemRec*> block;
        bool in_block = false;
        for (int32_t k = 0; k < shapes; ++k) {
            // One shape in twelve toggles a block definition, closing the open one before leaving
            // it.
            if (pick(12) == 0) { // a block definition starts or ends here
                if (in_block)
                    close_block(target, block);
                in_block = !in_block;
            }
            // Every item of a shape goes into the open block's list, or straight into the entity
            // buffer.
            for (ItemRec* item : shape(target.pool())) {
                // About one item in 25 is hidden.
                if (pick(25) == 0)
                    item->it_Header.ih_Flags |= DXFItemHidden;
                if (in_block)
                    block.push_back(item);
                else
                    EXPECT_EQ(AddItem(target.get(), &target->dxf_ItemBuffer, item), 1);
            }
        }
        // A definition still open after the last shape is closed here.
        if (in_block)
            close_block(target, block);
    }

private:
    int32_t pick(int32_t n) { return static_cast<int32_t>(m_random() % static_cast<uint32_t>(n)); }
    // One coordinate in four is k/200 for k below 4000, a step of 0.005 up to 19.995; the rest are
    // whole numbers 0 to 20, so boxes often coincide.
    double coordinate() { return pick(4) == 0 ? pick(4000) / 200.0 : pick(21); }

    std::vector<ItemRec*> shape(Pool* pool)
    {
        const double x = coordinate();
        const double y = coordinate();
        // One shape in four has size 0.5, the rest 1 to 12.
        const double size = pick(4) == 0 ? 0.5 : 1.0 + pick(12);
        std::vector<ItemRec*> items;
        switch (pick(8)) {
        case 0:
        case 1: // a square of LINEs, stored in any order
            for (const Segment& side : square(x, y, size))
                items.push_back(make_line(pool, side.x1, side.y1, side.x2, side.y2));
            if (pick(2) == 0)
                std::swap(items[0], items[2]);
            break;
        case 2: // a full circle
            items.push_back(make_arc(pool, {x, y, 0}, size, 0, kTwoPi, 1));
            break;
        case 3: // a circle of two half circles
            // Two half circles meeting at both ends, which chaining must join into one closed
            // contour.
            items.push_back(make_arc(pool, {x, y, 0}, size, 0, kPi, 1));
            items.push_back(make_arc(pool, {x, y, 0}, size, kPi, kTwoPi, 1));
            break;
        case 4: { // a closed POLYLINE whose right side may bulge out
            const double bulge = pick(2) * 0.5;
            ItemRec* polyline = make_polyline(pool, {vertex(x, y), vertex(x + size, y, bulge),
                                                     vertex(x + size, y + size),
                                                     vertex(x, y + size), vertex(x, y)});
            polyline->it_Polyline.pl_Min = Point3DRec{x, y, 0};
            // A bulge of 0.5 pushes the right side out by a sagitta of bulge times half the chord:
            // with size 4 that is 1, so max.x is x + 5, as size * (1 + bulge / 2) gives.
            polyline->it_Polyline.pl_Max = Point3DRec{x + size * (1 + bulge / 2), y + size, 0};
            items.push_back(polyline);
            break;
        }
        case 5: // an open chain
            // A V of two LINEs meeting at (x + size, y + size), with two free ends.
            items.push_back(make_line(pool, x, y, x + size, y + size));
            items.push_back(make_line(pool, x + size, y + size, x + 2 * size, y));
            break;
        case 6: { // a full ellipse: closed, yet no crossing is ever found on it
            ItemRec* ellipse = CreateItem(DXFItemEllipse, 0, 0, 0, 0, pool);
            ellipse->it_Ellipse = EllipseRec{{x, y, 0}, {size, 0, 0}, 0.5, 0, kTwoPi, 0, 1};
            items.push_back(ellipse);
            break;
        }
        default: // a square far out, or a single line
            // One time in three, a square scaled by 1e99 in x and in size, far out along x.
            if (pick(3) == 0) {
                for (const Segment& side : square(x * 1e99, y, size * 1e99))
                    items.push_back(make_line(pool, side.x1, side.y1, side.x2, side.y2));
            } else {
                items.push_back(make_line(pool, x, y, x + size, y));
            }
            break;
        }
        return items;
    }

    void close_block(Drawing& target, std::vector<ItemRec*>& members)
    {
        ItemBufferRec& blocks = target->dxf_BlockItemBuffer;
        // The BLOCK's index, taken before adding, is both what the identifier is given and part of
        // its name.
        const int32_t index = blocks.ib_N;
        EXPECT_EQ(
            AddItem(target.get(), &blocks, CreateItem(DXFItemBlock, 0, 0, 0, 0, target.pool())), 1);
        for (ItemRec* member : members)
            EXPECT_EQ(AddItem(target.get(), &blocks, member), 1);
        // One definition in three is left without its ENDBLK.
        if (pick(3) != 0) {
            EXPECT_EQ(AddItem(target.get(), &blocks,
                              CreateItem(DXFItemEndBlock, 0, 0, 0, 0, target.pool())),
                      1);
        }
        const std::string name = "B" + std::to_string(index);
        // Named after its BLOCK's index, so names never repeat within a drawing.
        EXPECT_EQ(AddBlockIdentifier(&target->dxf_BlockIdentifierBuffer, name.c_str(), index, 0),
                  1);
        // Emptied for the next definition.
        members.clear();
    }

    std::mt19937 m_random;
};

// The nesting by its definition: the relation of every pair i < j, then for each
// contour above level 0 the first holder one level lower.
std::vector<std::pair<int32_t, int32_t>> nesting_of_every_pair(DXFDrawingRec* drawing)
{
    const ContourTableRec& table = drawing->dxf_ContourTable;
    DXFPointBufferRec* points = DXFPointBufferCreate();
    // Each entry starts at level 0 with parent -1.
    std::vector<std::pair<int32_t, int32_t>> nesting(static_cast<size_t>(table.ct_N), {0, -1});
    for (int32_t i = 0; i < table.ct_N; ++i) {
        for (int32_t j = i + 1; j < table.ct_N; ++j) {
            const int32_t relation = halvern::DXFContourRelation(drawing, points, i, j);
            // Relation 2 puts i inside j, so i's level rises; relation 3 puts j inside i, so j's
            // rises. Each pair is asked once, lower index first.
            if (relation == 2)
                ++nesting[static_cast<size_t>(i)].first;
            else if (relation == 3)
                ++nesting[static_cast<size_t>(j)].first;
        }
    }
    for (int32_t i = 0; i < table.ct_N; ++i) {
        auto& [level, parent] = nesting[static_cast<size_t>(i)];
        // Scans in index order and stops at the first holder one level lower, so the lowest such
        // id wins; contours at level 0 keep parent -1.
        for (int32_t j = 0; j < table.ct_N && level != 0; ++j) {
            if (nesting[static_cast<size_t>(j)].first + 1 == level &&
                halvern::DXFContourRelation(drawing, points, i, j) == 2) {
                parent = j;
                break;
            }
        }
    }
    DXFPointBufferDelete(points);
    return nesting;
}

TEST_F(Contours, ParentIsTheFirstOfTheHoldersOneLevelUp)
{
    // Two squares open at the corner at the origin by less than the tolerance: closed
    // contours, each inside a square of its own that crosses the other. A line from
    // outside ends inside both through the gaps, crossing the outer squares: it lies in
    // both inner squares alone, at level 2, with two holders at level 1.
    const auto rectangle = [](double x1, double y1, double x2, double y2) {
        return std::vector<Segment>{
            {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    };
    const auto gapped = [](double width, double height) {
        // Starts at (0.4, 0) and ends at (0, 0.4), leaving the corner at the origin open.
        return std::vector<Segment>{{0.4, 0, width, 0},
                                    {width, 0, width, height},
                                    {width, height, 0, height},
                                    {0, height, 0, 0.4}};
    };
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "layers swapped" : "layers in order");
        fresh();
        const int32_t first = GetLayer(&drawing()->dxf_LayerTable, "FIRST");
        const int32_t second = GetLayer(&drawing()->dxf_LayerTable, "SECOND");
        // Rows put the two gapped squares on swapped layers; either way the parent must be the
        // lower of their ids.
        const std::vector<ItemRec*> wide = lines(gapped(10, 10), swapped ? second : first);
        const std::vector<ItemRec*> tall = lines(gapped(8, 12), swapped ? first : second);
        lines(rectangle(-1, -2, 11, 11)); // holds the wide one, crosses the tall one
        lines(rectangle(-2, -1, 9, 13));  // the other way round
        ItemRec* path = line({-5, -5, 2, 2});
        // Tolerance 0.5 closes both gapped corners.
        ASSERT_EQ(ContourDXFDrawing(drawing().get(), 0.5, 0, kTwoRun, nullptr, nullptr), 0);
        const int32_t wide_id = wide[0]->it_Header.ih_ContourID;
        const int32_t tall_id = tall[0]->it_Header.ih_ContourID;
        const int32_t path_id = path->it_Header.ih_ContourID;
        ASSERT_NE(wide_id, tall_id);
        EXPECT_FALSE(is_open(wide_id));
        EXPECT_EQ(contour(wide_id).cd_ContourLevel, 1);
        EXPECT_EQ(contour(tall_id).cd_ContourLevel, 1);
        EXPECT_EQ(contour(path_id).cd_ContourLevel, 2);
        EXPECT_EQ(contour(path_id).cd_ParentContourID, std::min(wide_id, tall_id));
    }
}

TEST(ContourNesting, AgreesWithAskingEveryPair)
{
    int32_t nested = 0;
    // 150 seeds; the builder alternates with the seed's parity, and levels are on.
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Drawing drawing;
        RandomDrawing(seed).fill(drawing);
        ASSERT_EQ(ContourDXFDrawingEx(drawing.get(), 1e-6, 0, seed % 2, 1, nullptr, nullptr), 0);
        const ContourTableRec& table = drawing->dxf_ContourTable;
        const auto expected = nesting_of_every_pair(drawing.get());
        for (int32_t i = 0; i < table.ct_N; ++i) {
            SCOPED_TRACE("contour " + std::to_string(i));
            EXPECT_EQ(table.ct_Contours[i].cd_ContourLevel, expected[static_cast<size_t>(i)].first);
            EXPECT_EQ(table.ct_Contours[i].cd_ParentContourID,
                      expected[static_cast<size_t>(i)].second);
            // Counts nested contours so the final check can show that the drawings exercise
            // nesting.
            nested += table.ct_Contours[i].cd_ContourLevel > 0 ? 1 : 0;
        }
    }
    // The drawings hold nests to be found.
    EXPECT_GT(nested, 100);
}

TEST(ContourSamples, EachItemTypeGivesItsSamplesInOrder)
{
    Drawing drawing;
    ItemRec* point = CreateItem(DXFItemPoint, 0, 0, 0, 0, drawing.pool());
    point->it_Point.pt_Point = Point3DRec{3, 4, 5};
    ItemRec* text = halvern_test::make_text(drawing.pool(), "T");
    struct Case {
        const char* name;
        const ItemRec* item;
        std::vector<Point3DRec> samples;
    };
    // Straight items give start, midpoint and end of each segment, shared corners once; the bulged
    // segment's midpoint (1, -1) lies on the half circle below its chord; the arc keeps its z of
    // 1; items without ends give nothing.
    const Case cases[] = {
        {"line", make_line(drawing.pool(), 0, 0, 2, 0), {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
        {"polyline",
         make_polyline(drawing.pool(), {vertex(0, 0), vertex(2, 0), vertex(2, 2)}),
         {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 2, 0}}},
        {"bulged polyline",
         make_polyline(drawing.pool(), {vertex(0, 0, 1), vertex(2, 0)}),
         {{0, 0, 0}, {1, -1, 0}, {2, 0, 0}}},
        {"clockwise arc",
         make_arc(drawing.pool(), {0, 0, 1}, 1, kHalfPi, 0, -1),
         {{0, 1, 1}, {std::sqrt(0.5), std::sqrt(0.5), 1}, {1, 0, 1}}},
        {"point", point, {{3, 4, 5}}},
        {"text", text, {}},
        {"polyline without vertices", make_polyline(drawing.pool(), {}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // part and phase carry the position between calls and start at 0.
        int32_t part = 0;
        int32_t phase = 0;
        Point3DRec sample{};
        std::vector<Point3DRec> got;
        // Stops after 20 samples even if the sampler never reports the end.
        while (halvern::DXFItemSamplePoint(&part, c.item, &phase, &sample) != 0 && got.size() < 20)
            got.push_back(sample);
        ASSERT_EQ(got.size(), c.samples.size());
        for (size_t k = 0; k < got.size(); ++k)
            expect_point(got[k], c.samples[k]);
        // Once done, it stays done.
        EXPECT_EQ(halvern::DXFItemSamplePoint(&part, c.item, &phase, &sample), 0);
    }
}

// ---------------------------------------------------------------------------------------
// Steps shared by the builders

TEST(ChainSteps, MoveItemEndKeepsTheArcLeavingItsStartAlike)
{
    Drawing drawing;
    struct Case {
        const char* name;
        ArcRec arc;
        Point3DRec point;
        int32_t which;
        ArcRec expected;
    };
    // A quarter circle about the origin from (1, 0) to (0, 1): its start tangent points
    // up, so an arc ending at (0, 1.0002) has its centre on the x axis.
    const double c = -0.00020002;
    const double r = 1.00020002;
    // Closing a long arc onto its start makes a full turn; a short arc, or a move that would add
    // half a turn, keeps its old values; direction 0 comes back as 1.
    const Case cases[] = {
        {"end moved",
         {{0, 0, 7}, 1, 0, kHalfPi, 1},
         {0, 1.0002, 0},
         halvern::kMoveItemEnd,
         {{c, 0, 7}, r, 0, std::atan2(1.0002, -c), 1}},
        {"long arc closed onto its start",
         {{0, 0, 0}, 1, 0, 3 * kHalfPi, 1},
         {1, 0, 0},
         halvern::kMoveItemEnd,
         {{0, 0, 0}, 1, 0, kTwoPi, 1}},
        {"short arc onto its start stays",
         {{0, 0, 0}, 1, 0, kHalfPi, 1},
         {1, 0, 0},
         halvern::kMoveItemEnd,
         {{0, 0, 0}, 1, 0, kHalfPi, 1}},
        {"would grow by half a turn: stays",
         {{0, 0, 0}, 1, 0, kHalfPi, 1},
         {0.99, -0.05, 0},
         halvern::kMoveItemEnd,
         {{0, 0, 0}, 1, 0, kHalfPi, 1}},
        {"direction 0 counts as 1",
         {{0, 0, 0}, 1, 0, kHalfPi, 0},
         {1, 0, 0},
         halvern::kMoveItemEnd,
         {{0, 0, 0}, 1, 0, kHalfPi, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ItemRec* arc = make_arc(drawing.pool(), k.arc.ar_Centre, k.arc.ar_Radius, k.arc.ar_Start,
                                k.arc.ar_End, k.arc.ar_Dir);
        // Only the end named by which moves; an ARC may change centre, radius and angles, as the
        // first case shows.
        halvern::DXFMoveItemEnd(arc, &k.point, k.which);
        expect_point(arc->it_Arc.ar_Centre, k.expected.ar_Centre);
        EXPECT_NEAR(arc->it_Arc.ar_Radius, k.expected.ar_Radius, 1e-9);
        EXPECT_NEAR(arc->it_Arc.ar_Start, k.expected.ar_Start, 1e-9);
        EXPECT_NEAR(arc->it_Arc.ar_End, k.expected.ar_End, 1e-9);
        EXPECT_EQ(arc->it_Arc.ar_Dir, k.expected.ar_Dir);
    }

    // The start moved: the new arc leaves the new start upwards and still ends at (0, 1).
    ItemRec* arc = make_arc(drawing.pool(), {0, 0, 0}, 1, 0, kHalfPi, 1);
    const Point3DRec start{1.0002, 0, 0};
    halvern::DXFMoveItemEnd(arc, &start, halvern::kMoveItemStart);
    // Both ends are checked after the move, and the centre must stay on the x axis.
    expect_point(start_of(arc), start);
    expect_point(end_of(arc), {0, 1, 0});
    EXPECT_NEAR(arc->it_Arc.ar_Centre.y, 0.0, 1e-12);

    ItemRec* line = make_line(drawing.pool(), 0, 0, 10, 0);
    const Point3DRec moved{1, 1, 1};
    halvern::DXFMoveItemEnd(line, &moved, halvern::kMoveItemStart);
    // A LINE's start takes the new point whole, z included.
    expect_point(line->it_Line.ln_Start, moved);
    ItemRec* polyline = make_polyline(drawing.pool(), {vertex(0, 0), vertex(5, 0), vertex(5, 5)});
    halvern::DXFMoveItemEnd(polyline, &moved, halvern::kMoveItemEnd);
    // For kMoveItemEnd only a POLYLINE's last vertex moves.
    expect_point(polyline->it_Polyline.pl_Vertices[2].vx_Point, moved);
    expect_point(polyline->it_Polyline.pl_Vertices[0].vx_Point, {0, 0, 0});
}

TEST(ChainSteps, ChainLengthAddsEveryItem)
{
    Drawing drawing;
    Array* chain = ArrayCreate();
    ASSERT_NE(chain, nullptr);
    const ItemRec* items[] = {
        make_line(drawing.pool(), 0, 0, 10, 0),
        make_arc(drawing.pool(), {0, 0, 0}, 2, 0, kHalfPi, 1),
        make_polyline(drawing.pool(), {vertex(0, 0), vertex(3, 4), vertex(5, 4, 1), vertex(7, 4)}),
        halvern_test::make_text(drawing.pool(), "none")};
    // Item pointers go into the Array as uintptr_t values; ArrayAdd answers 0 or more on success.
    for (const ItemRec* item : items)
        ASSERT_GE(ArrayAdd(chain, reinterpret_cast<uintptr_t>(item)), 0);
    // 10 + a quarter of a circle of radius 2 + 5 + 2 + a half circle of radius 1.
    EXPECT_NEAR(halvern::DXFChainLength(chain), 10 + kPi + 5 + 2 + kPi, 1e-9);
    // A null chain has length 0.
    EXPECT_EQ(halvern::DXFChainLength(nullptr), 0.0);
    ArrayDelete(chain);
}

TEST_F(Contours, ContourSizeMeasuresOneContourOrAll)
{
    lines(square(0, 0, 10));
    lines(square(20, 5, 2));
    ASSERT_EQ(ContourDXFDrawing(drawing().get(), 1e-6, 0, kTwoRun, nullptr, nullptr), 0);
    // Item 4 is the first side of square(20, 5, 2).
    const int32_t small = drawing()->dxf_ItemBuffer.ib_Items[4]->it_Header.ih_ContourID;
    // With a contour id, dxf_DrwgSize becomes that contour's box alone.
    CalcDXFContourSize(drawing().get(), small);
    EXPECT_EQ(drawing()->dxf_DrwgSize.min.x, 20.0);
    EXPECT_EQ(drawing()->dxf_DrwgSize.min.y, 5.0);
    EXPECT_EQ(drawing()->dxf_DrwgSize.max.x, 22.0);
    EXPECT_EQ(drawing()->dxf_DrwgSize.max.y, 7.0);
    // With -1 the box covers every contour, matching the drawing's own size.
    CalcDXFContourSize(drawing().get(), -1);
    const Rectangle2DRec all = drawing()->dxf_DrwgSize;
    // CalcDXFDrawingSize recomputes the box from the items, for comparison.
    CalcDXFDrawingSize(drawing().get());
    EXPECT_EQ(all.min.x, drawing()->dxf_DrwgSize.min.x);
    EXPECT_EQ(all.max.x, drawing()->dxf_DrwgSize.max.x);
    // The larger square reaches y = 10, the top of the whole drawing.
    EXPECT_EQ(all.max.y, 10.0);
}
}

}

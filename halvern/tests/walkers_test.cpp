// The item walkers: top-level walks, INSERT expansion with arrays, nesting and
// extrusion, the walk modes, visibility, the callback protocol and the block stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "geometry/geometry_internal.h"
#include "test_support/drawing_fixture.h"
#include "halvern/halvern.h"

namespace walkers_tests {

namespace {

using halvern_test::Drawing;

// kNear is looser than in the vector tests because placements compose several rotations and
// scales.
constexpr double kPi = 3.141592653589793;
constexpr double kNear = 1e-9;

// Only x and y are compared; z is not checked.
void expect_point(const Point3DRec& actual, double x, double y)
{
    EXPECT_NEAR(actual.x, x, kNear);
    EXPECT_NEAR(actual.y, y, kNear);
}

// ---- Drawings -------------------------------------------------------------------------

using halvern_test::make_arc;
using halvern_test::make_point;

// An ASSERT in a void helper returns only from the helper, so the test goes on after a failed
// AddItem.
void add(Drawing& drawing, ItemRec* item)
{
    ASSERT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, item), 1);
}

using halvern_test::add_block_definition;
using halvern_test::make_placed_insert;

// ---- Recording walks ------------------------------------------------------------------

struct Visit {
    // The INSERT whose block is being expanded, or null for a top-level item.
    ItemRec* insert;
    ItemRec* item;      // as handed over; copies are gone after the call
    ItemRec* step_item; // dxf_StepItem during the call
    ItemRec fields;     // the fixed part of the item as it was
    // tx_Text is copied here, since the item may be a copy that is gone after the call.
    std::string text;
};

// User data for record. stop_at and end_polyline_at are visit indexes at which record answers
// DXFStepStop or DXFStepEndPolyline; SIZE_MAX is never reached, so by default every visit
// continues.
struct Log {
    DXFDrawingRec* drawing = nullptr;
    std::vector<Visit> visits;
    size_t stop_at = SIZE_MAX;
    size_t end_polyline_at = SIZE_MAX;

    // Item types in the order they were visited.
    std::vector<int32_t> types() const
    {
        std::vector<int32_t> list;
        for (const Visit& visit : visits)
            list.push_back(visit.fields.it_Header.ih_ItemType);
        return list;
    }
    // The pointers point into visits, so they stay valid only while visits does not grow.
    std::vector<const Visit*> of_type(int32_t type) const
    {
        std::vector<const Visit*> list;
        for (const Visit& visit : visits) {
            if (visit.fields.it_Header.ih_ItemType == type)
                list.push_back(&visit);
        }
        return list;
    }
};

// Callback for the walkers. It snapshots each item during the call, then picks the step code from
// the visit's index.
int32_t record(ItemRec* insert, ItemRec* item, void* user)
{
    auto* log = static_cast<Log*>(user);
    // dxf_StepItem is read during the call, because the walk clears it afterwards.
    Visit visit{insert, item, log->drawing->dxf_StepItem, ItemRec{}, {}};
    // Copies ih_ItemSize bytes, capped at sizeof(ItemRec). A smaller item leaves the rest of
    // ItemRec{} zeroed, and only the fixed part of an item with a variable tail is kept.
    std::memcpy(
        static_cast<void*>(&visit.fields), item,
        std::min<size_t>(static_cast<size_t>(item->it_Header.ih_ItemSize), sizeof(ItemRec)));
    if (item->it_Header.ih_ItemType == DXFItemText)
        visit.text = item->it_Text.tx_Text;
    log->visits.push_back(visit);
    // Zero-based, so stop_at 0 stops right after the first visit.
    const size_t index = log->visits.size() - 1;
    if (index == log->stop_at)
        return DXFStepStop;
    return index == log->end_polyline_at ? DXFStepEndPolyline : DXFStepContinue;
}

// Runs a full walk in the given mode. Every walk, whole or stopped, must leave dxf_StepItem null
// at its end.
Log walk(Drawing& drawing, int32_t mode = DXFWalkAll)
{
    Log log;
    log.drawing = drawing.get();
    StepDXFDrawing(drawing.get(), mode, record, &log);
    EXPECT_EQ(drawing->dxf_StepItem, nullptr);
    return log;
}

// Points of curves, to compare a placed curve with the image of the original.
Point3DRec arc_point(const ArcRec& arc, double angle)
{
    return Point3DRec{arc.ar_Centre.x + arc.ar_Radius * std::cos(angle),
                      arc.ar_Centre.y + arc.ar_Radius * std::sin(angle), 0.0};
}

// centre + cos(t) * major + sin(t) * ratio * minor, where minor is the major axis turned a quarter
// counter-clockwise, (-ay, ax). For centre (1,2), major (2,1), ratio 0.4 and t = pi/2 this gives
// (0.6, 2.8).
Point3DRec ellipse_point(const EllipseRec& ellipse, double parameter)
{
    const Point3DRec& axis = ellipse.el_MajorAxis;
    const double c = std::cos(parameter);
    const double s = std::sin(parameter);
    return Point3DRec{ellipse.el_Centre.x + c * axis.x - s * ellipse.el_Ratio * axis.y,
                      ellipse.el_Centre.y + c * axis.y + s * ellipse.el_Ratio * axis.x, 0.0};
}

// The start, middle and end point of a reported ARC or ELLIPSE.
std::vector<Point3DRec> curve_points(const ItemRec& item)
{
    // Any type other than ARC is read as an ELLIPSE.
    const bool is_arc = item.it_Header.ih_ItemType == DXFItemArc;
    const double start = is_arc ? item.it_Arc.ar_Start : item.it_Ellipse.el_Start;
    const double end = is_arc ? item.it_Arc.ar_End : item.it_Ellipse.el_End;
    const int32_t direction = is_arc ? item.it_Arc.ar_Dir : item.it_Ellipse.el_Dir;
    const double sweep = halvern::DXFArcSweep(start, end, direction);
    // The middle point moves from the start along the curve's direction. For the arc used below,
    // counter-clockwise from 0.2 to 2.0, the tests expect a middle of 1.1.
    const double middle = direction >= 0 ? start + sweep / 2 : start - sweep / 2;
    std::vector<Point3DRec> points;
    for (const double t : {start, middle, end})
        points.push_back(is_arc ? arc_point(item.it_Arc, t) : ellipse_point(item.it_Ellipse, t));
    return points;
}

void expect_points(const std::vector<Point3DRec>& actual, const std::vector<Point3DRec>& expected)
{
    // Stops the helper on a count mismatch before indexing.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        expect_point(actual[i], expected[i].x, expected[i].y);
    }
}

// ---- Top level -------------------------------------------------------------------------

TEST(StepDxfDrawing, ReportsATopLevelItemAsItIs)
{
    Drawing drawing;
    ItemRec* line = halvern_test::make_line(drawing.pool(), 0, 0, 1, 1);
    add(drawing, line);
    const Log log = walk(drawing);
    ASSERT_EQ(log.visits.size(), 1u);
    // A top-level item comes with no INSERT, as the very pointer stored, and is also the step item
    // during its call.
    EXPECT_EQ(log.visits[0].insert, nullptr);
    EXPECT_EQ(log.visits[0].item, line);
    EXPECT_EQ(log.visits[0].step_item, line);
}

TEST(StepDxfDrawing, PassesOverBlockDefinitionsAmongTheEntities)
{
    Drawing drawing;
    // BLOCK..ENDBLK runs inside the entity list are skipped. The final BLOCK never ends, so the
    // point at (3,4) after it is never reported either.
    add(drawing, CreateItem(DXFItemBlock, 0, 0, 0, 0, drawing.pool()));
    add(drawing, halvern_test::make_line(drawing.pool(), 0, 0, 1, 1));
    add(drawing, CreateItem(DXFItemEndBlock, 0, 0, 0, 0, drawing.pool()));
    add(drawing, make_point(drawing.pool(), 1, 2));
    add(drawing, CreateItem(DXFItemBlock, 0, 0, 0, 0, drawing.pool()));
    add(drawing, make_point(drawing.pool(), 3, 4));
    EXPECT_EQ(walk(drawing).types(), (std::vector<int32_t>{DXFItemPoint}))
        << "a BLOCK without ENDBLK hides the rest";
}

TEST(StepDxfDrawing, SkipsHiddenItemsAtTopLevelAndInBlocksAndReportsExcludedOnes)
{
    struct Row {
        const char* name;
        // Hides an item by a layer, type, item or drawing flag. Each row applies it to both a
        // top-level point and a block member.
        void (*hide)(DXFDrawingRec&, ItemRec&);
        bool top_reported;
        bool member_reported;
    };
    // clang-format off
    const Row rows[] = {
        {"layer off",
         [](DXFDrawingRec& drawing, ItemRec& item) {
             // GetLayer gives the table index for the name; the flags are then set on that layer.
             item.it_Header.ih_Layer = GetLayer(&drawing.dxf_LayerTable, "OFF");
             drawing.dxf_LayerTable.lt_Layers[item.it_Header.ih_Layer]->ld_Flags |= DXFLayerOff;
         },
         false, false},
        {"layer frozen",
         [](DXFDrawingRec& drawing, ItemRec& item) {
             item.it_Header.ih_Layer = GetLayer(&drawing.dxf_LayerTable, "FROZEN");
             drawing.dxf_LayerTable.lt_Layers[item.it_Header.ih_Layer]->ld_Flags |= DXFLayerFrozen;
         },
         false, false},
        {"type hidden", [](DXFDrawingRec& drawing, ItemRec&) { drawing.dxf_ItemFlags[DXFItemPoint] = 1; }, false, false},
        {"item hidden", [](DXFDrawingRec&, ItemRec& item) { item.it_Header.ih_Flags |= DXFItemHidden; }, false, false},
        {"contours only", [](DXFDrawingRec& drawing, ItemRec&) { drawing.dxf_Flags |= DXFDrawContoursOnly; }, true, false},
        {"excluded", [](DXFDrawingRec&, ItemRec& item) { item.it_Header.ih_Flags |= DXFItemExcluded; }, true, true},
        {"layer index out of range", [](DXFDrawingRec&, ItemRec& item) { item.it_Header.ih_Layer = 99; }, true, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drawing drawing;
        ItemRec* top = make_point(drawing.pool(), 1, 1);
        ItemRec* member = make_point(drawing.pool(), 2, 2);
        // Flags are set before the items are added, so the walk sees them from the start.
        row.hide(drawing.record, *top);
        row.hide(drawing.record, *member);
        add_block_definition(drawing, "B", {member});
        add(drawing, top);
        // The INSERT at (10,0) places the member point (2,2) at (12,2).
        add(drawing, make_placed_insert(drawing, "B", {10, 0, 0}));
        const Log walked = walk(drawing);
        const auto points = walked.of_type(DXFItemPoint);
        // Contours-only hides only the expanded block members. Excluded items and items whose
        // layer index is beyond the table are still reported.
        size_t expected = (row.top_reported ? 1 : 0) + (row.member_reported ? 1 : 0);
        EXPECT_EQ(points.size(), expected);
        if (row.member_reported) {
            // The member comes last: top is added before the INSERT in the entity list.
            expect_point(points.back()->fields.it_Point.pt_Point, 12, 2);
            // For a placed copy, dxf_StepItem is the stored block member and not the copy.
            EXPECT_EQ(points.back()->step_item, member);
        }
    }
}

TEST(StepDxfDrawing, SplitsPolylinesIntoLinesAndArcsUnlessAskedForThemWhole)
{
    Drawing drawing;
    // Bulge 1 on the second vertex makes a semicircle from (10,0) to (10,10), so its centre is
    // (10,5) and its radius 5.
    ItemRec* polyline = halvern_test::make_polyline(
        drawing.pool(), {{{0, 0, 0}, 0.0, 0}, {{10, 0, 0}, 1.0, 0}, {{10, 10, 0}, 0.0, 0}});
    polyline->it_Header.ih_Colour = 5;
    add(drawing, polyline);
    add(drawing, make_point(drawing.pool(), 1, 1));

    const Log split = walk(drawing);
    ASSERT_EQ(split.types(), (std::vector<int32_t>{DXFItemLine, DXFItemArc, DXFItemPoint}));
    const ItemRec& line = split.visits[0].fields;
    EXPECT_EQ(line.it_Header.ih_Colour, 5) << "segments carry the polyline's head";
    // A segment is sized as a line: the part before it_Block plus one LineRec.
    EXPECT_EQ(line.it_Header.ih_ItemSize,
              static_cast<int32_t>(offsetof(ItemRec, it_Block) + sizeof(LineRec)));
    expect_point(line.it_Line.ln_Start, 0, 0);
    expect_point(line.it_Line.ln_End, 10, 0);
    // Each segment's step item is the polyline it came from.
    EXPECT_EQ(split.visits[1].step_item, polyline);
    expect_point(split.visits[1].fields.it_Arc.ar_Centre, 10, 5);
    EXPECT_NEAR(split.visits[1].fields.it_Arc.ar_Radius, 5, kNear);

    Log ended;
    ended.drawing = drawing.get();
    // Answering DXFStepEndPolyline on the first segment drops the polyline's arc, but the walk
    // goes on to the point.
    ended.end_polyline_at = 0;
    StepDXFDrawing(drawing.get(), DXFWalkAll, record, &ended);
    EXPECT_EQ(ended.types(), (std::vector<int32_t>{DXFItemLine, DXFItemPoint}));

    // In this mode the polyline is handed over whole, as the stored pointer.
    const Log whole = walk(drawing, DXFWalkWholePolylines);
    ASSERT_EQ(whole.visits.size(), 2u);
    EXPECT_EQ(whole.visits[0].item, polyline);
}

// ---- INSERT expansion ------------------------------------------------------------------

TEST(StepDxfDrawing, PlacesBlockMembersByTheInsert)
{
    Drawing drawing;
    add_block_definition(drawing, "B", {halvern_test::make_line(drawing.pool(), 0, 0, 1, 0)});
    ItemRec* insert = make_placed_insert(drawing, "B", {100, 50, 0}, kPi / 2, {2, 2, 1});
    add(drawing, insert);
    const Log log = walk(drawing);
    // Members are bracketed by a BLOCK and an ENDBLK item, and all three carry the INSERT.
    ASSERT_EQ(log.types(), (std::vector<int32_t>{DXFItemBlock, DXFItemLine, DXFItemEndBlock}));
    for (const Visit& visit : log.visits)
        EXPECT_EQ(visit.insert, insert);
    const BlockRec& block = log.visits[0].fields.it_Block;
    expect_point(block.bk_Offset, 100, 50);
    // A quarter turn gives exactly 0 and 1 rather than the rounded cos(pi/2).
    EXPECT_EQ(block.bk_Cos, 0.0);
    EXPECT_EQ(block.bk_Sin, 1.0);
    EXPECT_EQ(block.bk_Scale.x, 2.0);
    // Quarter turns place exactly.
    EXPECT_EQ(log.visits[1].fields.it_Line.ln_Start.x, 100.0);
    EXPECT_EQ(log.visits[1].fields.it_Line.ln_Start.y, 50.0);
    EXPECT_EQ(log.visits[1].fields.it_Line.ln_End.x, 100.0);
    EXPECT_EQ(log.visits[1].fields.it_Line.ln_End.y, 52.0);
    // As at the top level, the step item is the stored member, not its placed copy.
    EXPECT_EQ(log.visits[1].step_item, drawing->dxf_BlockItemBuffer.ib_Items[1]);
}

TEST(StepDxfDrawing, ArcsBecomeTheirExactImage)
{
    struct Row {
        const char* name;
        double rotation;
        Point3DRec scale;
        Point3DRec extrusion;
        int32_t type;
    };
    // Equal x and y scales keep an ARC, unequal ones make an ELLIPSE. A negative x scale, or an
    // extrusion with negative z, mirrors the placement.
    const Row rows[] = {
        {"turned", 0.7, {3, 3, 1}, {0, 0, 1}, DXFItemArc},
        {"unequal scales", kPi / 2, {2, 1, 1}, {0, 0, 1}, DXFItemEllipse},
        {"taller than wide", 0.3, {1, 2, 1}, {0, 0, 1}, DXFItemEllipse},
        {"mirrored by a scale", 0.0, {-1, 1, 1}, {0, 0, 1}, DXFItemArc},
        {"mirrored and stretched", 0.4, {-3, 1, 1}, {0, 0, 1}, DXFItemEllipse},
        {"mirrored by the extrusion", 0.5, {1, 1, 1}, {0, 0, -1}, DXFItemArc},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drawing drawing;
        // Centre (1,2), radius 1.5, counter-clockwise (direction 1) from 0.2 to 2.0, so its start,
        // middle and end sit at 0.2, 1.1 and 2.0.
        ItemRec* arc = make_arc(drawing.pool(), {1, 2, 0}, 1.5, 0.2, 2.0, 1);
        arc->it_Header.ih_Layer = 3;
        add_block_definition(drawing, "B", {arc});
        ItemRec* insert = make_placed_insert(drawing, "B", {10, -4, 0}, row.rotation, row.scale);
        insert->it_Insert.in_Extrusion = row.extrusion;
        add(drawing, insert);
        const Log log = walk(drawing);
        ASSERT_EQ(log.visits.size(), 3u);
        const ItemRec& placed = log.visits[1].fields;
        ASSERT_EQ(placed.it_Header.ih_ItemType, row.type);
        // The layer of the member carries over to its image.
        EXPECT_EQ(placed.it_Header.ih_Layer, 3);
        if (row.type == DXFItemEllipse) {
            // The major axis stays the longer one even when y is scaled more, as in "taller than
            // wide".
            EXPECT_LE(placed.it_Ellipse.el_Ratio, 1.0);
        }
        // The image of the arc's start, middle and end, mapped by hand.
        const double c = std::cos(row.rotation);
        const double s = std::sin(row.rotation);
        // The extrusion mirror negates x after the move, so the insertion point (10,-4) lands at
        // (-10,-4).
        const double mirror_x = row.extrusion.z < 0 ? -1.0 : 1.0;
        std::vector<Point3DRec> expected;
        for (const double t : {0.2, 1.1, 2.0}) {
            const double x = (1 + 1.5 * std::cos(t)) * row.scale.x;
            const double y = (2 + 1.5 * std::sin(t)) * row.scale.y;
            expected.push_back(Point3DRec{mirror_x * (c * x - s * y + 10), s * x + c * y - 4, 0});
        }
        // A mirror keeps the arc counter-clockwise: its ends change places.
        const bool mirrored = (row.scale.x < 0) != (row.extrusion.z < 0);
        // Traced counter-clockwise, the image runs from the image of the old end to that of the
        // old start.
        if (mirrored)
            std::swap(expected[0], expected[2]);
        expect_points(curve_points(placed), expected);
    }
}

TEST(StepDxfDrawing, EllipsesBecomeTheirExactImage)
{
    const struct {
        const char* name;
        double rotation;
        Point3DRec scale;
    } rows[] = {
        {"turned", 1.2, {2, 2, 1}},
        {"stretched across the axis", 0.5, {1, 3, 1}},
        {"mirrored and stretched", -0.8, {2, -0.5, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Drawing drawing;
        // The sampled parameters 0.3, 1.4 and 2.5 are this ellipse's start, middle and end, and
        // its angle atan2(1,2) matches its major axis (2,1).
        ItemRec* ellipse = CreateItem(DXFItemEllipse, 0, 0, 0, 0, drawing.pool());
        ellipse->it_Ellipse =
            EllipseRec{{1, 2, 0}, {2, 1, 0}, 0.4, 0.3, 2.5, std::atan2(1.0, 2.0), 1};
        add_block_definition(drawing, "B", {ellipse});
        add(drawing, make_placed_insert(drawing, "B", {-3, 7, 0}, row.rotation, row.scale));
        const Log log = walk(drawing);
        ASSERT_EQ(log.visits.size(), 3u);
        const ItemRec& placed = log.visits[1].fields;
        ASSERT_EQ(placed.it_Header.ih_ItemType, DXFItemEllipse);
        EXPECT_LE(placed.it_Ellipse.el_Ratio, 1.0);
        // el_Angle must follow the placed major axis and not the original one.
        EXPECT_NEAR(placed.it_Ellipse.el_Angle,
                    std::atan2(placed.it_Ellipse.el_MajorAxis.y, placed.it_Ellipse.el_MajorAxis.x),
                    kNear);
        const double c = std::cos(row.rotation);
        const double s = std::sin(row.rotation);
        std::vector<Point3DRec> expected;
        for (const double t : {0.3, 1.4, 2.5}) {
            const Point3DRec p = ellipse_point(ellipse->it_Ellipse, t);
            const double x = p.x * row.scale.x;
            const double y = p.y * row.scale.y;
            expected.push_back(Point3DRec{c * x - s * y - 3, s * x + c * y + 7, 0});
        }
        // A negative product of the two scales means a mirror, which swaps the ends.
        if (row.scale.x * row.scale.y < 0)
            std::swap(expected[0], expected[2]);
        expect_points(curve_points(placed), expected);
    }
}

TEST(StepDxfDrawing, UnequalScalesTurnTheEllipseAxisWithTheInsert)
{
    Drawing drawing;
    // A full unit circle about the origin.
    add_block_definition(drawing, "B", {make_arc(drawing.pool(), {0, 0, 0}, 1, 0, 2 * kPi, 1)});
    // Scale (2,1) stretches the circle to semi-axes 2 along x and 1 along y; the quarter turn then
    // points the major axis along y: (0,2), ratio 0.5, angle pi/2.
    add(drawing, make_placed_insert(drawing, "B", {0, 0, 0}, kPi / 2, {2, 1, 1}));
    const Log log = walk(drawing);
    ASSERT_EQ(log.visits.size(), 3u);
    const ItemRec& ellipse = log.visits[1].fields;
    ASSERT_EQ(ellipse.it_Header.ih_ItemType, DXFItemEllipse);
    // An ARC that becomes an ELLIPSE is resized to an EllipseRec.
    EXPECT_EQ(ellipse.it_Header.ih_ItemSize,
              static_cast<int32_t>(offsetof(ItemRec, it_Block) + sizeof(EllipseRec)));
    expect_point(ellipse.it_Ellipse.el_MajorAxis, 0, 2);
    EXPECT_EQ(ellipse.it_Ellipse.el_Ratio, 0.5);
    EXPECT_NEAR(ellipse.it_Ellipse.el_Angle, kPi / 2, kNear);
    // A full turn keeps its parameters 0 and 2pi.
    EXPECT_EQ(ellipse.it_Ellipse.el_Start, 0.0);
    EXPECT_EQ(ellipse.it_Ellipse.el_End, 2 * kPi);
}

TEST(StepDxfDrawing, PolylinesUnderAMirrorTurnTheirBulges)
{
    Drawing drawing;
    add_block_definition(
        drawing, "B",
        {halvern_test::make_polyline(drawing.pool(), {{{0, 0, 0}, 0.5, 0}, {{4, 0, 0}, 0.0, 0}})});
    // Extrusion mirror: x 0..4 moves to 10..14 and is negated to -10..-14. Scale mirror: -(0..4)
    // moved by -10 gives the same -10..-14.
    for (const Point3DRec& extrusion : {Point3DRec{0, 0, -1}, Point3DRec{0, 0, 1}}) {
        // Either mirror puts the polyline at x -10 to -14.
        const bool by_extrusion = extrusion.z < 0;
        ItemRec* insert = make_placed_insert(drawing, "B", {by_extrusion ? 10.0 : -10.0, 0, 0}, 0.0,
                                             {by_extrusion ? 1.0 : -1.0, 1, 1});
        insert->it_Insert.in_Extrusion = extrusion;
        // Empties the entity list so only this pass's INSERT is walked; the block definition
        // stays.
        drawing->dxf_ItemBuffer.ib_N = 0;
        add(drawing, insert);
        SCOPED_TRACE(extrusion.z);
        const Log whole = walk(drawing, DXFWalkWholePolylines);
        ASSERT_EQ(whole.visits.size(), 3u);
        const PolylineRec& polyline = whole.visits[1].fields.it_Polyline;
        // A mirror reverses the sense of each segment's arc, so the bulge changes sign.
        EXPECT_EQ(polyline.pl_Vertices[0].vx_Bulge, -0.5);
        expect_point(polyline.pl_Vertices[0].vx_Point, -10, 0);
        // The member itself is left untouched, which lets the second pass start from the original
        // bulge 0.5.
        EXPECT_NE(whole.visits[1].item, drawing->dxf_BlockItemBuffer.ib_Items[1]) << "a copy";
        // pl_Min and pl_Max are those of the placed outline.
        EXPECT_NEAR(polyline.pl_Min.x, -14, kNear);
        EXPECT_NEAR(polyline.pl_Max.x, -10, kNear);

        // Split, the arc of the segment is the mirror image: below the chord now.
        const Log split = walk(drawing);
        ASSERT_EQ(split.types(), (std::vector<int32_t>{DXFItemBlock, DXFItemArc, DXFItemEndBlock}));
        const std::vector<Point3DRec> ends = curve_points(split.visits[1].fields);
        EXPECT_LT(ends[1].y, 0.0);
        expect_point(ends[0], -14, 0);
        expect_point(ends[2], -10, 0);
    }
}

TEST(StepDxfDrawing, RectangularArraysPlaceColumnByColumn)
{
    Drawing drawing;
    add_block_definition(drawing, "B", {make_point(drawing.pool(), 0, 0)});
    ItemRec* insert = make_placed_insert(drawing, "B", {1, 2, 0});
    // Two rows 5 apart and three columns 10 apart give six copies of the point.
    insert->it_Insert.in_Rows = 2;
    insert->it_Insert.in_Columns = 3;
    insert->it_Insert.in_RowSpacing = 5;
    insert->it_Insert.in_ColumnSpacing = 10;
    add(drawing, insert);
    const Log walked = walk(drawing);
    const auto points = walked.of_type(DXFItemPoint);
    // Offsets in visit order: every row of a column before the next column.
    const double expected[][2] = {{0, 0}, {0, 5}, {10, 0}, {10, 5}, {20, 0}, {20, 5}};
    ASSERT_EQ(points.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i]->fields.it_Point.pt_Point.x, 1 + expected[i][0]);
        EXPECT_EQ(points[i]->fields.it_Point.pt_Point.y, 2 + expected[i][1]);
    }
    // No rows means no copies, not even a BLOCK or ENDBLK item.
    insert->it_Insert.in_Rows = 0;
    EXPECT_TRUE(walk(drawing).visits.empty());
}

struct Placement {
    Point3DRec position;
    double rotation;
};

// Receives each placement of StepDXFInsertion. The scale is 1 here because the INSERT is not
// scaled. Returning 0 lets the listing go on through all four copies, as the test expects.
int32_t record_placement(ItemRec*, Point3DRec* position, Point3DRec* scales, double rotation,
                         void* user)
{
    EXPECT_EQ(scales->x, 1.0);
    static_cast<std::vector<Placement>*>(user)->push_back(Placement{*position, rotation});
    return 0;
}

TEST(StepDxfDrawing, CircularArraysPlaceRoundTheCentre)
{
    Drawing drawing;
    add_block_definition(drawing, "B", {halvern_test::make_line(drawing.pool(), 0, 0, 1, 0)});
    ItemRec* insert = make_placed_insert(drawing, "B", {});
    InsertRec& circular = insert->it_Insert;
    // Kind 2 is the kind whose circular fields are used here.
    circular.in_ArrayKind = 2;
    circular.in_CircCentre = Point3DRec{0, 0, 0};
    // Four copies on a radius-10 circle, from (10,0) in quarter steps: (10,0), (0,10), (-10,0),
    // (0,-10).
    circular.in_CircRadius = 10;
    circular.in_CircFirst = Point3DRec{10, 0, 0};
    circular.in_CircStep = kPi / 2;
    circular.in_CircRotation = 0;
    circular.in_CircCount = 4;
    add(drawing, insert);
    const Log log = walk(drawing);
    const auto blocks = log.of_type(DXFItemBlock);
    const auto lines = log.of_type(DXFItemLine);
    const double positions[][2] = {{10, 0}, {0, 10}, {-10, 0}, {0, -10}};
    ASSERT_EQ(blocks.size(), 4u);
    ASSERT_EQ(lines.size(), 4u);
    std::vector<Placement> listed;
    // Lists the same four placements without walking the members.
    StepDXFInsertion(drawing.get(), insert, record_placement, &listed);
    ASSERT_EQ(listed.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expect_point(blocks[i]->fields.it_Block.bk_Offset, positions[i][0], positions[i][1]);
        EXPECT_NEAR(blocks[i]->fields.it_Block.bk_Rotation, i * kPi / 2, kNear);
        // Each copy turns with its place on the circle: the line points outwards.
        expect_point(lines[i]->fields.it_Line.ln_End, positions[i][0] * 1.1, positions[i][1] * 1.1);
        expect_point(listed[i].position, positions[i][0], positions[i][1]);
        EXPECT_NEAR(listed[i].rotation, i * kPi / 2, kNear);
    }
}

TEST(StepDxfDrawing, NestedInsertsComposeEveryEnclosingPlacement)
{
    Drawing drawing;
    add_block_definition(drawing, "INNER", {halvern_test::make_line(drawing.pool(), 0, 0, 1, 0)});
    add_block_definition(drawing, "OUTER",
                         {make_placed_insert(drawing, "INNER", {5, 0, 0}, 0.0, {2, 2, 1})});
    ItemRec* outer = make_placed_insert(drawing, "OUTER", {10, 0, 0}, kPi / 2);
    add(drawing, outer);
    const Log log = walk(drawing);
    ASSERT_EQ(log.types(), (std::vector<int32_t>{DXFItemBlock, DXFItemBlock, DXFItemLine,
                                                 DXFItemEndBlock, DXFItemEndBlock}));
    // The inner block is placed by its own INSERT and then turned about the outer one.
    const ItemRec& line = log.visits[2].fields;
    // (0,0) and (1,0) become (5,0) and (7,0) in OUTER, then (0,5) and (0,7) after the quarter
    // turn, then (10,5) and (10,7) after the move.
    expect_point(line.it_Line.ln_Start, 10, 5);
    expect_point(line.it_Line.ln_End, 10, 7);
    EXPECT_EQ(log.visits[0].insert, outer);
    // Items inside the nested block carry the nested INSERT; the brackets of the outer expansion
    // carry the outer one.
    EXPECT_EQ(log.visits[2].insert, drawing->dxf_BlockItemBuffer.ib_Items[4])
        << "the nested INSERT";
    EXPECT_EQ(log.visits[4].insert, outer);
    const BlockRec& inner_block = log.visits[1].fields.it_Block;
    // The nested BLOCK item holds the composed placement: the outer move and turn, and the inner
    // scale of 2.
    expect_point(inner_block.bk_Offset, 10, 5);
    EXPECT_NEAR(inner_block.bk_Rotation, kPi / 2, kNear);
    EXPECT_EQ(inner_block.bk_Scale.x, 2.0);
}

TEST(StepDxfDrawing, NestedArraysVisitEveryPlacedCopyInOrder)
{
    // A 2 x 3 array of a cell that holds a circular array of three dots, the whole under
    // a mirroring extrusion.
    Drawing drawing;
    // The dot at (1,0) turns with each ring copy, so it ends 11 from the cell origin, at angle k *
    // 2pi/3.
    add_block_definition(drawing, "DOT", {make_point(drawing.pool(), 1, 0)});
    ItemRec* ring = make_placed_insert(drawing, "DOT", {});
    ring->it_Insert.in_ArrayKind = 2;
    ring->it_Insert.in_CircRadius = 10;
    ring->it_Insert.in_CircFirst = Point3DRec{10, 0, 0};
    ring->it_Insert.in_CircStep = 2 * kPi / 3;
    ring->it_Insert.in_CircCount = 3;
    add_block_definition(drawing, "CELL", {ring});
    ItemRec* grid = make_placed_insert(drawing, "CELL", {0, 0, 0});
    grid->it_Insert.in_Rows = 2;
    grid->it_Insert.in_Columns = 3;
    grid->it_Insert.in_RowSpacing = 50;
    grid->it_Insert.in_ColumnSpacing = 100;
    // Mirrors the whole grid: every expected x is negated.
    grid->it_Insert.in_Extrusion = Point3DRec{0, 0, -1};
    add(drawing, grid);
    const Log walked = walk(drawing);
    const auto points = walked.of_type(DXFItemPoint);
    ASSERT_EQ(points.size(), 18u);
    size_t i = 0;
    // Columns outermost, then rows, then the copies of the ring within each cell.
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 2; ++row) {
            for (int k = 0; k < 3; ++k, ++i) {
                SCOPED_TRACE(i);
                const double angle = k * 2 * kPi / 3;
                const double x = column * 100 + 11 * std::cos(angle);
                const double y = row * 50 + 11 * std::sin(angle);
                expect_point(points[i]->fields.it_Point.pt_Point, -x, y);
            }
        }
    }
}

TEST(StepDxfDrawing, BlocksOnlyModeReportsOneBlockItemPerPlacement)
{
    Drawing drawing;
    add_block_definition(drawing, "INNER", {halvern_test::make_line(drawing.pool(), 0, 0, 1, 0)});
    add_block_definition(
        drawing, "OUTER",
        {make_point(drawing.pool(), 0, 0), make_placed_insert(drawing, "INNER", {5, 0, 0})});
    ItemRec* insert = make_placed_insert(drawing, "OUTER", {});
    insert->it_Insert.in_Columns = 2;
    add(drawing, insert);
    add(drawing, halvern_test::make_line(drawing.pool(), 0, 0, 3, 3));
    EXPECT_EQ(walk(drawing, DXFWalkBlocksOnly).types(),
              (std::vector<int32_t>{DXFItemBlock, DXFItemBlock, DXFItemBlock, DXFItemBlock,
                                    DXFItemLine}));
}

// A block that inserts itself, directly or through another block, is a cycle: the
// INSERT that would enter a block already being expanded is passed over, so every block
// is walked once on each path, however many blocks the drawing has.
TEST(StepDxfDrawing, ABlockCycleIsWalkedOncePerPath)
{
    // Runs with and without other blocks, so the result does not depend on how many blocks exist.
    for (const int extra_blocks : {0, 2}) {
        SCOPED_TRACE(extra_blocks);
        Drawing drawing;
        // The INSERT refers to the block it is part of.
        EXPECT_EQ(AddBlockIdentifier(&drawing->dxf_BlockIdentifierBuffer, "SELF", 0, 0), 1);
        add_block_definition(
            drawing, "SELF",
            {make_placed_insert(drawing, "SELF", {1, 0, 0}), make_point(drawing.pool(), 0, 0)});
        for (int i = 0; i < extra_blocks; ++i)
            add_block_definition(drawing, ("OTHER" + std::to_string(i)).c_str(), {});
        add(drawing, make_placed_insert(drawing, "SELF", {}));
        const Log log = walk(drawing);
        // The self INSERT is passed over, so there is one BLOCK and the point stays at (0,0) and
        // not (1,0).
        EXPECT_EQ(log.of_type(DXFItemBlock).size(), 1u);
        const auto points = log.of_type(DXFItemPoint);
        ASSERT_EQ(points.size(), 1u);
        expect_point(points.front()->fields.it_Point.pt_Point, 0, 0);
    }

    // A inserts B, B inserts A: from a top-level A the walk sees A, then B, and stops at
    // B's INSERT of A; from a top-level B, B and then A.
    Drawing drawing;
    EXPECT_EQ(AddBlockIdentifier(&drawing->dxf_BlockIdentifierBuffer, "A", 0, 0), 1);
    EXPECT_EQ(AddBlockIdentifier(&drawing->dxf_BlockIdentifierBuffer, "B", 4, 0), 1);
    add_block_definition(
        drawing, "A",
        {make_point(drawing.pool(), 0, 0), make_placed_insert(drawing, "B", {10, 0, 0})});
    add_block_definition(
        drawing, "B",
        {make_point(drawing.pool(), 1, 1), make_placed_insert(drawing, "A", {0, 10, 0})});
    add(drawing, make_placed_insert(drawing, "A", {}));
    add(drawing, make_placed_insert(drawing, "B", {100, 0, 0}));
    const Log log = walk(drawing);
    // Top-level A gives A, then B; top-level B gives B, then A: four BLOCK items.
    EXPECT_EQ(log.of_type(DXFItemBlock).size(), 4u);
    const auto points = log.of_type(DXFItemPoint);
    ASSERT_EQ(points.size(), 4u);
    expect_point(points[0]->fields.it_Point.pt_Point, 0, 0);
    // B inside A at (10,0) moves its point (1,1) to (11,1). Top-level B at (100,0) gives (101,1),
    // and A inside it at (0,10) puts A's point at (100,10).
    expect_point(points[1]->fields.it_Point.pt_Point, 11, 1);
    expect_point(points[2]->fields.it_Point.pt_Point, 101, 1);
    expect_point(points[3]->fields.it_Point.pt_Point, 100, 10);
}

TEST(StepDxfDrawing, TheBlockStackGrowsForBlocksAddedLater)
{
    Drawing drawing;
    add_block_definition(drawing, "B0", {make_point(drawing.pool(), 0, 0)});
    add(drawing, make_placed_insert(drawing, "B0", {}));
    walk(drawing);
    ASSERT_NE(drawing->dxf_BlockStack, nullptr);
    // Entry 0's bs_Index is read here as the stack's capacity.
    const int32_t first_capacity = drawing->dxf_BlockStack[0].bs_Index;

    // A chain of blocks, each inserting the one before, far deeper than the stack.
    constexpr int kChain = 60;
    for (int i = 1; i <= kChain; ++i) {
        const std::string previous = "B" + std::to_string(i - 1);
        // Each block inserts the one before at (1,0), so sixty offsets move the point from (0,0)
        // to (60,0).
        add_block_definition(drawing, ("B" + std::to_string(i)).c_str(),
                             {make_placed_insert(drawing, previous.c_str(), {1, 0, 0})});
    }
    // Leaves only the chain's top INSERT in the entity list.
    drawing->dxf_ItemBuffer.ib_N = 0;
    add(drawing, make_placed_insert(drawing, ("B" + std::to_string(kChain)).c_str(), {}));
    const Log walked = walk(drawing);
    const auto points = walked.of_type(DXFItemPoint);
    ASSERT_EQ(points.size(), 1u);
    expect_point(points[0]->fields.it_Point.pt_Point, kChain, 0);
    // The deeper walk must have grown the stack past its first capacity.
    EXPECT_GT(drawing->dxf_BlockStack[0].bs_Index, first_capacity);
}

TEST(StepDxfDrawing, ACallbackStopsTheWholeWalk)
{
    Drawing drawing;
    add_block_definition(drawing, "B", {make_point(drawing.pool(), 0, 0)});
    ItemRec* insert = make_placed_insert(drawing, "B", {});
    insert->it_Insert.in_Columns = 3;
    add(drawing, insert);
    add(drawing, make_point(drawing.pool(), 5, 5));
    Log log;
    log.drawing = drawing.get();
    // The first visit is the first column's BLOCK item. Stopping there ends the whole walk: the
    // other columns and the top-level point are never reached, and dxf_StepItem is still cleared.
    log.stop_at = 0;
    StepDXFDrawing(drawing.get(), DXFWalkAll, record, &log);
    EXPECT_EQ(log.visits.size(), 1u);
    EXPECT_EQ(drawing->dxf_StepItem, nullptr);
}

TEST(StepDxfDrawing, AnInsertWithoutItsBlockProducesNothing)
{
    Drawing drawing;
    add_block_definition(drawing, "B", {make_point(drawing.pool(), 0, 0)});
    // Each of these indexes names no defined block, so the INSERT yields no visits at all.
    for (const int32_t index : {-1, 2, 99}) {
        SCOPED_TRACE(index);
        drawing->dxf_ItemBuffer.ib_N = 0;
        ItemRec* insert = make_placed_insert(drawing, "B", {});
        insert->it_Insert.in_BlockIndex = index;
        add(drawing, insert);
        EXPECT_TRUE(walk(drawing).visits.empty());
    }
}

TEST(StepDxfDrawing, ABlockThatLacksItsEndblkEndsAtTheNextBlock)
{
    Drawing drawing;
    ItemBufferRec& blocks = drawing->dxf_BlockItemBuffer;
    // The OPEN block is written by hand as a BLOCK and a line with no ENDBLK.
    EXPECT_EQ(AddItem(drawing.get(), &blocks, CreateItem(DXFItemBlock, 0, 0, 0, 0, drawing.pool())),
              1);
    EXPECT_EQ(AddItem(drawing.get(), &blocks, halvern_test::make_line(drawing.pool(), 0, 0, 1, 0)),
              1);
    EXPECT_EQ(AddBlockIdentifier(&drawing->dxf_BlockIdentifierBuffer, "OPEN", 0, 0), 1);
    add_block_definition(drawing, "NEXT", {make_point(drawing.pool(), 0, 0)});
    add(drawing, make_placed_insert(drawing, "OPEN", {}));
    // OPEN ends at NEXT's BLOCK: no ENDBLK is reported and NEXT's point is not walked.
    EXPECT_EQ(walk(drawing).types(), (std::vector<int32_t>{DXFItemBlock, DXFItemLine}));
}

TEST(StepDxfDrawing, TextsAndSplinesArePlacedCopies)
{
    Drawing drawing;
    ItemRec* text = halvern_test::make_text(drawing.pool(), "label");
    text->it_Text.tx_Point = Point3DRec{1, 0, 0};
    text->it_Text.tx_Point2 = Point3DRec{6, 1, 0};
    text->it_Text.tx_Height = 1;
    ItemRec* spline = halvern_test::make_spline(drawing.pool(), {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}},
                                                {0, 0, 0, 1, 1, 1}, {1, 2, 1});
    add_block_definition(drawing, "B", {text, spline});
    // The move (10,10), the quarter turn and the scale of 2 apply to both members.
    add(drawing, make_placed_insert(drawing, "B", {10, 10, 0}, kPi / 2, {2, 2, 1}));
    const Log log = walk(drawing);
    ASSERT_EQ(log.types(),
              (std::vector<int32_t>{DXFItemBlock, DXFItemText, DXFItemSpline, DXFItemEndBlock}));
    const TextRec& placed_text = log.visits[1].fields.it_Text;
    EXPECT_EQ(log.visits[1].text, "label");
    // The text handed over is a placed copy and not the block member.
    EXPECT_NE(log.visits[1].item, text);
    expect_point(placed_text.tx_Point, 10, 12);
    // (6,1) scaled is (12,2), turned is (-2,12), and moved gives (8,22).
    expect_point(placed_text.tx_Point2, 8, 22);
    EXPECT_NEAR(placed_text.tx_Rotation, kPi / 2, kNear);
    EXPECT_NEAR(placed_text.tx_Height, 2, kNear) << "the text grows with its block";
    const ItemRec& placed_spline = log.visits[2].fields;
    expect_point(placed_spline.it_Spline.sp_Points[0], 10, 10);
    // The spline's points map to (10,10), (8,12) and (10,14), so its bounds become x 8..10 and y
    // 10..14.
    expect_point(placed_spline.it_Spline.sp_Min, 8, 10);
    expect_point(placed_spline.it_Spline.sp_Max, 10, 14);
}

TEST(StepDxfBlock, ExpandsARecordTheCallerFilledIn)
{
    Drawing drawing;
    const int32_t index = add_block_definition(drawing, "B", {make_point(drawing.pool(), 1, 1)});
    // As the block-label code fills one: zeroed, with the block, kind, scales, row angle
    // and counts.
    ItemRec filled{};
    filled.it_Insert.in_BlockIndex = index;
    filled.it_Insert.in_ArrayKind = 1;
    filled.it_Insert.in_Scale = Point3DRec{1, 1, 1};
    // With one row and one column the row angle moves nothing, so the point stays at (1,1).
    filled.it_Insert.in_RowAngle = kPi / 2;
    filled.it_Insert.in_Rows = 1;
    filled.it_Insert.in_Columns = 1;
    Log log;
    log.drawing = drawing.get();
    // The caller's record serves as the INSERT and is passed on as the insert of each visit.
    StepDXFBlock(drawing.get(), &filled, DXFWalkAll, record, &log);
    ASSERT_EQ(log.types(), (std::vector<int32_t>{DXFItemBlock, DXFItemPoint, DXFItemEndBlock}));
    EXPECT_EQ(log.visits[1].insert, &filled);
    expect_point(log.visits[1].fields.it_Point.pt_Point, 1, 1);
    // A null record or a null drawing reports nothing, so the log keeps its three visits.
    StepDXFBlock(drawing.get(), nullptr, DXFWalkAll, record, &log);
    StepDXFBlock(nullptr, &filled, DXFWalkAll, record, &log);
    EXPECT_EQ(log.visits.size(), 3u);
}

TEST(StepDxfItemType, PassesOnlyItemsOfOneType)
{
    Drawing drawing;
    add_block_definition(drawing, "B", {make_point(drawing.pool(), 0, 0)});
    ItemRec* insert = make_placed_insert(drawing, "B", {});
    insert->it_Insert.in_Rows = 2;
    insert->it_Insert.in_Columns = 2;
    add(drawing, insert);
    add(drawing,
        halvern_test::make_polyline(
            drawing.pool(), {{{0, 0, 0}, 0.0, 0}, {{1, 0, 0}, 0.0, 0}, {{1, 1, 0}, 0.0, 0}}));
    add(drawing, halvern_test::make_line(drawing.pool(), 0, 0, 1, 1));
    Log blocks;
    blocks.drawing = drawing.get();
    // Asking for INSERTs gives one BLOCK item for each of the four placements of the 2 x 2 array.
    StepDXFItemType(drawing.get(), DXFItemInsert, record, &blocks);
    EXPECT_EQ(blocks.types(), std::vector<int32_t>(4, DXFItemBlock));
    Log lines;
    lines.drawing = drawing.get();
    StepDXFItemType(drawing.get(), DXFItemLine, record, &lines);
    // The polyline's two straight segments and the top-level line make three LINEs; the point in
    // the block is not one of them.
    EXPECT_EQ(lines.types(), std::vector<int32_t>(3, DXFItemLine));
}

}

}

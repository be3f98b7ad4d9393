// Items as curves (ends, parameters, evaluation, reversal, point on item, walking along
// them) and point buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/geometry_internal.h"
#include "test_support/drawing_fixture.h"
#include "halvern/item_geometry.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"

namespace item_geometry_tests {

namespace {

using halvern::kHalfPi;
using halvern::kPi;
using halvern::kTwoPi;
using halvern_test::Drawing;
using halvern_test::make_line;
using halvern_test::make_polyline;
using halvern_test::make_spline;

// Absolute tolerance for coordinates and parameters, unless a call passes its own.
constexpr double kNear = 1e-9;
// Sentinel in every output before a call; finding it afterwards shows the call wrote nothing
// there.
const Point3DRec kUntouched{-99, -99, -99};

// Compares all three coordinates, since ends and evaluations here carry z from centres, axes and
// points.
void expect_point(const Point3DRec& got, const Point3DRec& want, double near = kNear)
{
    EXPECT_NEAR(got.x, want.x, near);
    EXPECT_NEAR(got.y, want.y, near);
    EXPECT_NEAR(got.z, want.z, near);
}

using halvern_test::make_arc;
using halvern_test::make_ellipse;
using halvern_test::make_point;
using halvern_test::vertex;

// ---------------------------------------------------------------------------------------
// Ends, parameters and evaluation

TEST(ItemGeometry, StartAndEndPerType)
{
    // Every item below is made in this drawing's pool.
    Drawing drawing;
    Pool* pool = drawing.pool();
    // Knots {0, 0, 0, 1, 1, 1} with unit weights clamp the curve, so it starts and ends on its
    // first and last control points.
    ItemRec* spline =
        make_spline(pool, {{0, 0, 0}, {1, 2, 0}, {3, 0, 0}}, {0, 0, 0, 1, 1, 1}, {1, 1, 1});
    struct Row {
        const char* name;
        ItemRec* item;
        int32_t result;
        Point3DRec start;
        Point3DRec end;
    } rows[] = {
        {"point", make_point(pool, {1, 2, 3}), 1, {1, 2, 3}, {1, 2, 3}},
        {"line", make_line(pool, 0, 0, 2, 4), 1, {0, 0, 0}, {2, 4, 0}},
        {"arc", make_arc(pool, {1, 1, 5}, 2, 0, kHalfPi, 1), 1, {3, 1, 5}, {1, 3, 5}},
        {"ellipse at the centre's height",
         make_ellipse(pool, {0, 0, 1}, {2, 0, 4}, 0.5, 0, kHalfPi),
         1,
         {2, 0, 1},
         {0, 1, 1}},
        {"polyline",
         make_polyline(pool, {vertex(0, 0, 1), vertex(2, 0), vertex(2, 2)}),
         1,
         {0, 0, 0},
         {2, 2, 0}},
        {"spline control points", spline, 1, {0, 0, 0}, {3, 0, 0}},
        {"polyline without vertices", make_polyline(pool, {}), 0, kUntouched, kUntouched},
        {"text", halvern_test::make_text(pool, "A"), 0, kUntouched, kUntouched},
    };
    // The arc about (1, 1, 5) of radius 2 runs from angle 0 at (3, 1, 5) to pi / 2 at (1, 3, 5).
    // The ellipse's major axis (2, 0, 4) puts its start at (2, 0). With ratio 0.5, its end lies on
    // the minor axis at (0, 1), both at the centre's z of 1. A bulge on the polyline's first
    // vertex leaves its ends at the first and last vertex. An empty polyline or a text gives 0 and
    // leaves both outputs untouched.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec start = kUntouched;
        Point3DRec end = kUntouched;
        EXPECT_EQ(DXFItemStart(row.item, &start), row.result);
        EXPECT_EQ(DXFItemEnd(row.item, &end), row.result);
        expect_point(start, row.start);
        expect_point(end, row.end);
    }
    // A null item or a null output gives 0.
    Point3DRec out{};
    EXPECT_EQ(DXFItemStart(nullptr, &out), 0);
    EXPECT_EQ(DXFItemEnd(rows[1].item, nullptr), 0);
}

TEST(ItemGeometry, ParameterRangePerType)
{
    Drawing drawing;
    Pool* pool = drawing.pool();
    // Knots {2, 2, 2, 5, 5, 5} with degree 2 put the range at 2 to 5; the knots need not start at
    // 0.
    ItemRec* spline =
        make_spline(pool, {{0, 0, 0}, {1, 2, 0}, {3, 0, 0}}, {2, 2, 2, 5, 5, 5}, {1, 1, 1});
    spline->it_Spline.sp_Degree = 2;
    struct Row {
        const char* name;
        ItemRec* item;
        int32_t result;
        double start;
        double end;
    } rows[] = {
        {"point", make_point(pool, {1, 2, 3}), 1, 0, 0},
        {"line", make_line(pool, 0, 0, 2, 4), 1, 0, 1},
        {"arc across zero, whatever the direction",
         make_arc(pool, {0, 0, 0}, 1, 3 * kHalfPi, kHalfPi, 1), 1, kHalfPi, 3 * kHalfPi},
        {"full circle", make_arc(pool, {0, 0, 0}, 1, 0, kTwoPi, 1), 1, 0, 0},
        {"ellipse", make_ellipse(pool, {0, 0, 0}, {2, 0, 0}, 0.5, kPi, kHalfPi), 1, kHalfPi, kPi},
        {"spline knots", spline, 1, 2, 5},
        {"polyline: two straight segments and a half circle",
         make_polyline(pool, {vertex(0, 0), vertex(10, 0), vertex(10, 10, 1), vertex(10, 12)}), 1,
         0, 2 + kPi},
        {"polyline of one vertex", make_polyline(pool, {vertex(1, 1)}), 1, 0, 0},
        {"text", halvern_test::make_text(pool, "A"), 0, -1, -1},
    };
    // The range comes out with start below end. The arc across zero, from 3 pi / 2 to pi / 2,
    // gives pi / 2 to 3 pi / 2. The ellipse from pi to pi / 2 gives pi / 2 to pi, and a full
    // circle gives 0 to 0. A polyline counts 1 per straight segment and the swept angle per bulged
    // one, so two straight segments and a bulge-1 half circle give 2 + pi. Text gives 0 and leaves
    // -1 in both outputs.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double start = -1;
        double end = -1;
        EXPECT_EQ(DXFItemStartEndParameter(row.item, &start, &end), row.result);
        EXPECT_NEAR(start, row.start, kNear);
        EXPECT_NEAR(end, row.end, kNear);
    }
}

TEST(ItemGeometry, EvaluatePerType)
{
    Drawing drawing;
    Pool* pool = drawing.pool();
    // A straight spline of degree 1: its parameter runs with the chord.
    ItemRec* spline = make_spline(pool, {{0, 0, 0}, {4, 2, 0}}, {0, 0, 1, 1}, {1, 1});
    spline->it_Spline.sp_Degree = 1;
    // The polyline's t counts segments, so 1.5 is halfway along the second, at (10, 5), and 7
    // stops at the last vertex.
    ItemRec* polyline = make_polyline(pool, {vertex(0, 0), vertex(10, 0), vertex(10, 10)});
    // Half circles from (0, 0) to (2, 0): bulge 1 passes below the chord, -1 above.
    ItemRec* below = make_polyline(pool, {vertex(0, 0, 1), vertex(2, 0)});
    // Both half circles have centre (1, 0) and radius 1, with t as the swept angle. With bulge 1,
    // pi / 2 reaches (1, -1); with bulge -1, pi / 4 from (0, 0) reaches (1 - 0.707, 0.707).
    ItemRec* above = make_polyline(pool, {vertex(0, 0, -1), vertex(2, 0)});
    struct Row {
        const char* name;
        ItemRec* item;
        double t;
        int32_t result;
        Point3DRec point;
    } rows[] = {
        {"point", make_point(pool, {1, 2, 3}), 7, 1, {1, 2, 3}},
        {"line at 0.5", make_line(pool, 0, 0, 2, 4), 0.5, 1, {1, 2, 0}},
        {"line at 0", make_line(pool, 0, 0, 2, 4), 0, 1, {0, 0, 0}},
        {"arc at an angle", make_arc(pool, {1, 1, 3}, 2, 0, kPi, 1), kHalfPi, 1, {1, 3, 3}},
        {"ellipse: z follows the major axis",
         make_ellipse(pool, {1, 1, 0}, {2, 0, 2}, 0.5, 0, kTwoPi),
         0,
         1,
         {3, 1, 2}},
        {"ellipse on its minor axis",
         make_ellipse(pool, {1, 1, 0}, {2, 0, 0}, 0.5, 0, kTwoPi),
         kHalfPi,
         1,
         {1, 2, 0}},
        {"spline", spline, 0.25, 1, {1, 0.5, 0}},
        {"polyline in its second segment", polyline, 1.5, 1, {10, 5, 0}},
        {"polyline past its end", polyline, 7, 1, {10, 10, 0}},
        {"bulge 1 from its first vertex", below, 0, 1, {0, 0, 0}},
        {"bulge 1 halfway", below, kHalfPi, 1, {1, -1, 0}},
        {"bulge -1 from its first vertex", above, 0, 1, {0, 0, 0}},
        {"bulge -1 a quarter in", above, kPi / 4, 1, {1 - std::sqrt(0.5), std::sqrt(0.5), 0}},
        {"bulge -1 at its end", above, kPi, 1, {2, 0, 0}},
        {"polyline without vertices", make_polyline(pool, {}), 0, 0, kUntouched},
        {"text", halvern_test::make_text(pool, "A"), 0, 0, kUntouched},
    };
    // The arc about (1, 1, 3) of radius 2 lies at (1, 3, 3) at angle pi / 2. The ellipse lies at
    // centre plus axis at 0, z included, giving (3, 1, 2). At pi / 2 it lies the minor length 0.5
    // * 2 = 1 above its centre. A point ignores t.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec out = kUntouched;
        EXPECT_EQ(DXFItemEvaluate(row.item, row.t, &out), row.result);
        expect_point(out, row.point);
    }
}

TEST(ItemGeometry, SplineWithTooFewKnotsIsNotEvaluated)
{
    Drawing drawing;
    // Two points of degree 1 take four knots, so three are too few. Evaluation gives 0 and leaves
    // out untouched.
    ItemRec* spline = make_spline(drawing.pool(), {{0, 0, 0}, {4, 2, 0}}, {0, 0, 1}, {1, 1});
    spline->it_Spline.sp_Degree = 1;
    Point3DRec out = kUntouched;
    EXPECT_EQ(DXFItemEvaluate(spline, 0.5, &out), 0);
    expect_point(out, kUntouched);
}

// A spline starts and ends where its curve does: on its end control points when clamped,
// inside its control polygon when its knots run on past the domain (unclamped, periodic)
// or its start and end parameters trim it; reversed, it runs between the same two points.
TEST(ItemGeometry, SplineEndsAreTheEndsOfItsDomain)
{
    Drawing drawing;
    // Nine knots for five points make these splines cubic.
    const std::vector<Point3DRec> points{{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}, {6, 1, 0}};
    // A uniform cubic meets (P[i] + 4 P[i+1] + P[i+2]) / 6 at its inner knots.
    const Point3DRec at_3{7.0 / 6, 10.0 / 6, 0};
    const Point3DRec at_5{25.0 / 6, 0.5, 0};
    struct Row {
        const char* name;
        std::vector<double> knots;
        double start_param;
        double end_param;
        double first;
        double last;
        Point3DRec start;
        Point3DRec end;
    } rows[] = {
        {"clamped", {0, 0, 0, 0, 1, 2, 2, 2, 2}, 0, 2, 0, 2, points[0], points[4]},
        {"unclamped, as a file gives it", {0, 1, 2, 3, 4, 5, 6, 7, 8}, 0, 8, 3, 5, at_3, at_5},
        {"unclamped, built without parameters",
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         0,
         0,
         3,
         5,
         at_3,
         at_5},
        {"trimmed by its parameters",
         {0, 1, 2, 3, 4, 5, 6, 7, 8},
         3,
         4,
         3,
         4,
         at_3,
         {17.0 / 6, 10.0 / 6, 0}},
    };
    // The unclamped knots give 3 to 5, whether the stored parameters span all the knots (0 to 8)
    // or are both 0. That is the domain from knot index 3 to index 5, and parameters 3 to 4 inside
    // it trim the range to them. The start must equal the curve at the first parameter, and after
    // reversal start and end must swap.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ItemRec* item = make_spline(drawing.pool(), points, row.knots, {1, 1, 1, 1, 1});
        item->it_Spline.sp_StartParam = row.start_param;
        item->it_Spline.sp_EndParam = row.end_param;
        double first = -1;
        double last = -1;
        ASSERT_EQ(DXFItemStartEndParameter(item, &first, &last), 1);
        EXPECT_NEAR(first, row.first, kNear);
        EXPECT_NEAR(last, row.last, kNear);
        Point3DRec start = kUntouched;
        Point3DRec end = kUntouched;
        Point3DRec on_curve = kUntouched;
        ASSERT_EQ(DXFItemStart(item, &start), 1);
        ASSERT_EQ(DXFItemEnd(item, &end), 1);
        expect_point(start, row.start);
        expect_point(end, row.end);
        ASSERT_EQ(DXFItemEvaluate(item, first, &on_curve), 1);
        expect_point(on_curve, row.start);

        ASSERT_EQ(DXFItemReverse(item), 1);
        ASSERT_EQ(DXFItemStart(item, &start), 1);
        ASSERT_EQ(DXFItemEnd(item, &end), 1);
        expect_point(start, row.end);
        expect_point(end, row.start);
    }
}

// ---------------------------------------------------------------------------------------
// Reversal

TEST(ItemGeometry, ReversePolylineShiftsAndNegatesBulges)
{
    Drawing drawing;
    ItemRec* item = make_polyline(drawing.pool(), {vertex(0, 0, 1), vertex(2, 0), vertex(2, 2)});
    // Flags on the first vertex, checked below at its new index.
    item->it_Polyline.pl_Vertices[0].vx_Flags = 7;
    ASSERT_EQ(DXFItemReverse(item), 1);
    const VertexRec* v = item->it_Polyline.pl_Vertices;
    // A bulge belongs to the segment leaving its vertex. The half circle from (0, 0) to (2, 0) was
    // vertex 0's; reversed, it leaves (2, 0), now vertex 1, with its sign flipped to -1. The new
    // last vertex has bulge 0.
    const std::vector<VertexRec> want = {vertex(2, 2, 0), vertex(2, 0, -1), vertex(0, 0, 0)};
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        expect_point(v[i].vx_Point, want[i].vx_Point);
        EXPECT_EQ(v[i].vx_Bulge, want[i].vx_Bulge);
    }
    EXPECT_EQ(v[2].vx_Flags, 7u) << "a vertex moves whole, flags included";
    // The reversed bulged segment is still the arc below the chord from (0, 0) to (2, 0).
    Point3DRec middle{};
    // The distance 2 + pi / 2 covers the straight segment of length 2 from (2, 2) to (2, 0). It
    // then covers half of the radius-1 half circle of length pi, landing on its lowest point.
    ASSERT_EQ(DXFItemArcLengthPoint(item, 2 + kHalfPi, 1, &middle), 1);
    expect_point(middle, {1, -1, 0});

    // A second reversal restores the first vertex and its bulge of 1.
    ASSERT_EQ(DXFItemReverse(item), 1);
    expect_point(v[0].vx_Point, {0, 0, 0});
    EXPECT_EQ(v[0].vx_Bulge, 1.0);
    EXPECT_EQ(v[1].vx_Bulge, 0.0);
}

TEST(ItemGeometry, ReverseLineArcAndEllipse)
{
    Drawing drawing;
    Pool* pool = drawing.pool();
    ItemRec* line = make_line(pool, 0, 0, 2, 4);
    ASSERT_EQ(DXFItemReverse(line), 1);
    expect_point(line->it_Line.ln_Start, {2, 4, 0});
    expect_point(line->it_Line.ln_End, {0, 0, 0});

    ItemRec* arc = make_arc(pool, {0, 0, 0}, 1, 0.5, 2.0, 1);
    // An arc swaps its start and end angles and flips its direction from 1 to -1. From 2.0
    // clockwise to 0.5 it covers the same points.
    ASSERT_EQ(DXFItemReverse(arc), 1);
    EXPECT_EQ(arc->it_Arc.ar_Start, 2.0);
    EXPECT_EQ(arc->it_Arc.ar_End, 0.5);
    EXPECT_EQ(arc->it_Arc.ar_Dir, -1);

    // Chaining reverses ellipses too: start and end change places with the direction.
    ItemRec* ellipse = make_ellipse(pool, {0, 0, 0}, {2, 0, 0}, 0.5, 0.5, 2.0);
    // The start taken before reversal must come back as the end afterwards.
    Point3DRec start{};
    DXFItemStart(ellipse, &start);
    ASSERT_EQ(DXFItemReverse(ellipse), 1);
    EXPECT_EQ(ellipse->it_Ellipse.el_Dir, -1);
    Point3DRec end{};
    DXFItemEnd(ellipse, &end);
    expect_point(end, start);

    // Text, a point and null are not reversed and give 0.
    EXPECT_EQ(DXFItemReverse(halvern_test::make_text(pool, "A")), 0);
    EXPECT_EQ(DXFItemReverse(make_point(pool, {1, 1, 1})), 0);
    EXPECT_EQ(DXFItemReverse(nullptr), 0);
}

TEST(ItemGeometry, ReverseSplineKeepsTheCurve)
{
    Drawing drawing;
    // Degree 2, four points, uneven knots that do not start at 0, uneven weights.
    ItemRec* item = make_spline(drawing.pool(), {{0, 0, 0}, {1, 3, 0}, {4, 3, 0}, {6, 0, 0}},
                                {1, 1, 1, 2, 4, 4, 4}, {1, 2, 0.5, 1});
    SplineRec& spline = item->it_Spline;
    spline.sp_Degree = 2;
    spline.sp_StartTangent = Point3DRec{1, 0, 0};
    spline.sp_EndTangent = Point3DRec{0, -1, 0};
    // A copy kept unreversed, to evaluate the old curve against the reversed one.
    ItemRec* original = CopyItem(item, drawing.pool());
    ASSERT_NE(original, nullptr);

    ASSERT_EQ(DXFItemReverse(item), 1);
    // Each knot k becomes first + last - k, in reverse order, with first 1 and last 4. So {1, 1,
    // 1, 2, 4, 4, 4} gives 5 - 4 three times, then 5 - 2 = 3, then 5 - 1 three times.
    const std::vector<double> knots(spline.sp_Knots, spline.sp_Knots + spline.sp_NumKnots);
    EXPECT_EQ(knots, (std::vector<double>{1, 1, 1, 3, 4, 4, 4})) << "mirrored within 1 to 4";
    // Weights {1, 2, 0.5, 1} reverse to {1, 0.5, 2, 1}. Points reverse too, so the first is the
    // old last, (6, 0).
    EXPECT_EQ(spline.sp_Weights[1], 0.5);
    expect_point(spline.sp_Points[0], {6, 0, 0});
    // The end tangents swap and change sign: the new start is -(0, -1) and the new end is -(1, 0).
    expect_point(spline.sp_StartTangent, {0, 1, 0});
    expect_point(spline.sp_EndTangent, {-1, 0, 0});

    // The same curve, run backwards: the point at t is the old point at 1 + 4 - t.
    for (double t = 1.0; t <= 4.0; t += 0.25) {
        // Steps of 0.25 are exact in binary, so t reaches 4.0 exactly and both ends of the domain
        // are checked.
        SCOPED_TRACE(t);
        Point3DRec reversed{};
        Point3DRec before{};
        ASSERT_EQ(DXFItemEvaluate(item, t, &reversed), 1);
        ASSERT_EQ(DXFItemEvaluate(original, 5.0 - t, &before), 1);
        expect_point(reversed, before, 1e-9);
    }

    // The same with its knots scaled by 4e307, whose first and last add up beyond the
    // largest double: the mirrored knots were all infinite, and the curve none.
    constexpr double kScale = 4e307;
    ItemRec* huge = CopyItem(original, drawing.pool());
    ASSERT_NE(huge, nullptr);
    SplineRec& scaled = huge->it_Spline;
    // Only the copy's knots are scaled; the original stays as it was for comparison.
    for (int32_t i = 0; i < scaled.sp_NumKnots; ++i)
        scaled.sp_Knots[i] *= kScale;
    ASSERT_EQ(DXFItemReverse(huge), 1);
    const double mirrored[] = {1, 1, 1, 3, 4, 4, 4};
    // Each reversed knot must equal its mirrored value times the scale, to within a few units in
    // the last place.
    for (int32_t i = 0; i < scaled.sp_NumKnots; ++i)
        EXPECT_DOUBLE_EQ(scaled.sp_Knots[i], mirrored[i] * kScale) << "knot " << i;
    for (double t = 1.0; t <= 4.0; t += 0.25) {
        SCOPED_TRACE(t);
        Point3DRec reversed{};
        Point3DRec before{};
        // Scaling the knots leaves the curve's points unchanged. So the reversed scaled spline at
        // t times the scale is compared with the unscaled original at 5 - t.
        ASSERT_EQ(DXFItemEvaluate(huge, t * kScale, &reversed), 1);
        ASSERT_EQ(DXFItemEvaluate(original, 5.0 - t, &before), 1);
        expect_point(reversed, before, 1e-9);
    }

    // A knot a rounding step below the one before it, just under 1e6: mirrored as it
    // stands, the step stood near 1, where it is no rounding step, and the reversed spline
    // had no curve any more.
    ItemRec* rounded =
        make_spline(drawing.pool(), {{0, 0, 0}, {1, 3, 0}, {4, 3, 0}, {6, 0, 0}, {8, 2, 0}},
                    {0, 0, 0, 999999.0000000001, 999999, 1e6, 1e6, 1e6}, {1, 1, 1, 1, 1});
    ASSERT_NE(rounded, nullptr);
    // Eight knots for five points with degree 2.
    rounded->it_Spline.sp_Degree = 2;
    ItemRec* unreversed = CopyItem(rounded, drawing.pool());
    ASSERT_NE(unreversed, nullptr);
    ASSERT_EQ(DXFItemReverse(rounded), 1);
    // The reversed spline at t is compared with the unreversed one at 0 + 1e6 - t, within 1e-6.
    for (const double t : {0.0, 0.5, 1.0, 2.0, 5e5, 999999.5, 1e6}) {
        SCOPED_TRACE(t);
        Point3DRec reversed{};
        Point3DRec before{};
        ASSERT_EQ(DXFItemEvaluate(rounded, t, &reversed), 1);
        ASSERT_EQ(DXFItemEvaluate(unreversed, 1e6 - t, &before), 1);
        expect_point(reversed, before, 1e-6);
    }

    // Knots that go back (1e-20, then -1e-20) leave the spline no curve, reversed too:
    // mirrored within -1 to 3, both stood at 2, in order, and the reversed spline had one.
    ItemRec* disordered = make_spline(
        drawing.pool(),
        {{0, 0, 0}, {1, 3, 0}, {4, 3, 0}, {6, 0, 0}, {8, 2, 0}, {9, 0, 0}, {10, 1, 0}, {12, 0, 0}},
        {-1, -1, -1, -1, 1e-20, -1e-20, 1, 2, 3, 3, 3, 3}, {1, 1, 1, 1, 1, 1, 1, 1});
    ASSERT_NE(disordered, nullptr);
    Point3DRec nowhere{};
    // Before reversal there is already no point at 0.5. Reversed, the spline must give none at any
    // of the tried parameters, while its points still reverse, the first becoming the old last,
    // (12, 0).
    EXPECT_EQ(DXFItemEvaluate(disordered, 0.5, &nowhere), 0);
    ASSERT_EQ(DXFItemReverse(disordered), 1);
    for (const double t : {-2.5, -1.0, 0.0, 0.5, 2.0}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(DXFItemEvaluate(disordered, t, &nowhere), 0);
    }
    expect_point(disordered->it_Spline.sp_Points[0], {12, 0, 0});
}

// A spline whose knots the curve takes mended (a rounding step back) or at another scale
// (spans shorter than the smallest normal double, or further apart than the largest)
// evaluates over a copy of them: short of memory for it, no point, where the basis gave
// all values 0 and the evaluation reported the origin as the curve's point.
TEST(ItemGeometry, ASplineEvaluatedOverItsKnotsTakenAsTheCurveTakesThemGivesItsPointOrNone)
{
    struct Row {
        const char* name;
        std::vector<double> knots;
        double t;
    };
    const Row rows[] = {
        {"a knot a rounding step back", {0, 0, 0, 0, 1.0000000000001, 1.0, 2, 3, 3, 3, 3}, 1.5},
        {"knots a 1e-310th",
         {0, 0, 0, 0, 1e-310, 2e-310, 3e-310, 4e-310, 4e-310, 4e-310, 4e-310},
         1.5e-310},
        {"knots about 0 out to 1.5e308",
         {-1.5e308, -1.5e308, -1.5e308, -1.5e308, -0.75e308, 0, 0.75e308, 1.5e308, 1.5e308, 1.5e308,
          1.5e308},
         0.3e308},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drawing drawing;
        ItemRec* item = make_spline(
            drawing.pool(),
            {{0, 0, 0}, {10, 10, 0}, {20, 0, 0}, {30, 10, 0}, {40, 0, 0}, {50, 10, 0}, {60, 0, 0}},
            row.knots, {});
        ASSERT_NE(item, nullptr);
        // Weights removed, so the spline is evaluated without them.
        item->it_Spline.sp_NumWeights = 0;
        item->it_Spline.sp_Weights = nullptr;
        test_support::SweepOptions options;
        options.new_fails = test_support::NewFails::Yes;
        const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
            [&](test_support::FailureArming& arm) -> std::optional<std::vector<double>> {
                Point3DRec point{7, 8, 9};
                // A result of 0 counts as no point; otherwise the written point is the result.
                if (arm([&] { return DXFItemEvaluate(item, row.t, &point); }) == 0)
                    return std::nullopt;
                return std::vector<double>{point.x, point.y, point.z};
            },
            options);
        // Evaluation over these knots must make at least one allocation.
        EXPECT_GT(counts.allocations, 0u);
        // The caller's scratch for the basis, the copy of the knots failing.
        const test_support::SweepCounts with_scratch = test_support::sweep_allocation_failures(
            [&](test_support::FailureArming& arm) -> std::optional<std::vector<double>> {
                // Scratch of 12 doubles for the basis; the spline has 7 control points and, from
                // 11 knots, degree 3.
                std::vector<double> scratch(7 + 3 + 2, 0.0);
                Point3DRec point{7, 8, 9};
                // NURBEvaluate returns no status here, so the lambda returns 0. A result is told
                // by the point having moved from (7, 8, 9).
                arm([&] {
                    NURBEvaluate(item, scratch.data(), row.t, &point);
                    return 0;
                });
                if (point.x == 7 && point.y == 8 && point.z == 9)
                    return std::nullopt;
                return std::vector<double>{point.x, point.y, point.z};
            });
        // At least one allocation remains even with the scratch supplied.
        EXPECT_GT(with_scratch.allocations, 0u);
    }
}

// ---------------------------------------------------------------------------------------
// Point on item and polyline segments

TEST(ItemGeometry, PointOnItem)
{
    Drawing drawing;
    Pool* pool = drawing.pool();
    ItemRec* line = make_line(pool, 0, 0, 10, 0);
    ItemRec* arc = make_arc(pool, {0, 0, 0}, 1, 0, kHalfPi, 1);
    ItemRec* polyline = make_polyline(pool, {vertex(0, 0), vertex(2, 0, 1), vertex(4, 0)});
    struct Row {
        const char* name;
        ItemRec* item;
        Point3DRec point;
        int32_t result;
    } rows[] = {
        {"line inside", line, {5, 0.0000005, 0}, 1},
        {"line beyond its end", line, {10.000002, 0, 0}, 0},
        {"arc on its sweep", arc, {std::sqrt(0.5), std::sqrt(0.5), 0}, 1},
        {"arc on its circle, off its sweep", arc, {-1, 0, 0}, 0},
        {"polyline straight segment", polyline, {1, 0, 0}, 1},
        {"polyline bulged segment, below the chord", polyline, {3, -1, 0}, 1},
        {"polyline bulged segment's other half circle", polyline, {3, 1, 0}, 0},
        {"ellipse is never tested",
         make_ellipse(pool, {0, 0, 0}, {2, 0, 0}, 1, 0, kTwoPi),
         {2, 0, 0},
         0},
    };
    // A point 5e-7 off the line counts as on it, while one 2e-6 past its end does not. An arc
    // point must lie on the sweep as well as the circle. The polyline's segment from (2, 0) with
    // bulge 1 is the half circle below its chord, so (3, -1) is on it and (3, 1) is not. An
    // ellipse gives 0, even at a point of its curve.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DXFPointOnItem(row.item, &row.point), row.result);
    }
    // A null point gives 0.
    EXPECT_EQ(DXFPointOnItem(line, nullptr), 0);
}

TEST(ItemGeometry, ExpandPolyItem)
{
    Drawing drawing;
    Pool* pool = drawing.pool();
    ItemRec* polyline = make_polyline(pool, {vertex(0, 0, 1), vertex(2, 0), vertex(2, 2)});
    polyline->it_Header.ih_Layer = 3;
    polyline->it_Header.ih_Colour = 5;
    polyline->it_Header.ih_LineType = 2;

    // Index -1 picks the last segment, a straight one from (2, 0) to (2, 2). It comes back as a
    // line carrying the polyline's layer, colour and line type.
    ItemRec* last = DXFExpandPolyItem(polyline, -1, pool);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->it_Header.ih_ItemType, DXFItemLine);
    expect_point(last->it_Line.ln_Start, {2, 0, 0});
    expect_point(last->it_Line.ln_End, {2, 2, 0});
    EXPECT_EQ(last->it_Header.ih_Layer, 3);
    EXPECT_EQ(last->it_Header.ih_Colour, 5);
    EXPECT_EQ(last->it_Header.ih_LineType, 2);
    EXPECT_EQ(last->it_Header.ih_ID, 0u) << "in no buffer";

    // The first segment, with bulge 1, comes back as an arc from (0, 0); a half circle on a chord
    // of 2 has radius 1.
    ItemRec* first = DXFExpandPolyItem(polyline, 0, pool);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->it_Header.ih_ItemType, DXFItemArc);
    Point3DRec start{};
    DXFItemStart(first, &start);
    expect_point(start, {0, 0, 0});
    EXPECT_NEAR(first->it_Arc.ar_Radius, 1.0, kNear);

    // Three vertices make two segments, so index 2 is past them. One vertex makes none, and a line
    // is not a polyline: each gives null.
    EXPECT_EQ(DXFExpandPolyItem(polyline, 2, pool), nullptr);
    EXPECT_EQ(DXFExpandPolyItem(make_polyline(pool, {vertex(1, 1)}), 0, pool), nullptr);
    EXPECT_EQ(DXFExpandPolyItem(make_line(pool, 0, 0, 1, 1), 0, pool), nullptr);
}

// ---------------------------------------------------------------------------------------
// Walking along items

TEST(ItemGeometry, ArcLengthPoint)
{
    Drawing drawing;
    Pool* pool = drawing.pool();
    ItemRec* line = make_line(pool, 0, 0, 10, 0);
    ItemRec* polyline = make_polyline(pool, {vertex(0, 0), vertex(10, 0), vertex(10, 10)});
    // A half circle above the chord from (0, 0) to (2, 0): its arc runs from the second
    // vertex, but the distance is still measured from the first.
    ItemRec* above = make_polyline(pool, {vertex(0, 0, -1), vertex(2, 0)});
    // r is the cosine and sine of pi / 4. A quarter of the radius-1 half circle above the chord
    // (pi / 4 of its length pi) lies at (1 - r, r) from (0, 0) and at (1 + r, r) from (2, 0).
    const double r = std::sqrt(0.5);
    struct Row {
        const char* name;
        ItemRec* item;
        double distance;
        int32_t from_start;
        int32_t result;
        Point3DRec point;
    } rows[] = {
        {"point", make_point(pool, {1, 2, 3}), 5, 1, 1, {1, 2, 3}},
        {"line from the start", line, 3, 1, 1, {3, 0, 0}},
        {"line from the end", line, 3, 0, 1, {7, 0, 0}},
        {"line of no length", make_line(pool, 1, 1, 1, 1), 3, 1, 1, {1, 1, 0}},
        {"arc from the start", make_arc(pool, {0, 0, 0}, 2, 0, kPi, 1), kPi, 1, 1, {0, 2, 0}},
        {"clockwise arc from the end",
         make_arc(pool, {0, 0, 0}, 2, kPi, 0, -1),
         kPi,
         0,
         1,
         {0, 2, 0}},
        {"polyline second segment", polyline, 15, 1, 1, {10, 5, 0}},
        {"polyline at its very end", polyline, 20, 1, 1, {10, 10, 0}},
        {"polyline beyond its end", polyline, 25, 1, 0, kUntouched},
        {"polyline from the end", polyline, 5, 0, 1, {10, 5, 0}},
        {"polyline from the end, second segment", polyline, 12, 0, 1, {8, 0, 0}},
        {"negative bulge from the start", above, kPi / 4, 1, 1, {1 - r, r, 0}},
        {"negative bulge from the end", above, kPi / 4, 0, 1, {1 + r, r, 0}},
        {"ellipse", make_ellipse(pool, {0, 0, 0}, {2, 0, 0}, 1, 0, kTwoPi), 1, 1, 0, kUntouched},
    };
    // Distances run from the item's start, or back from its end when from_start is 0. So 3 from
    // the end of the length-10 line lands at (7, 0). The radius-2 arc from 0 to pi is 2 pi long,
    // so pi reaches angle pi / 2 at (0, 2) from either end. The polyline is 20 long: exactly 20
    // reaches its end and 25 gives 0. 12 back from its end passes the 10-long second segment and 2
    // of the first, reaching (8, 0). A zero-length line gives its point; an ellipse gives 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec out = kUntouched;
        EXPECT_EQ(DXFItemArcLengthPoint(row.item, row.distance, row.from_start, &out), row.result);
        expect_point(out, row.point);
    }
    // Walking from the end leaves the polyline as it was.
    expect_point(polyline->it_Polyline.pl_Vertices[0].vx_Point, {0, 0, 0});
    // Nor is the bulge's sign left flipped.
    EXPECT_EQ(above->it_Polyline.pl_Vertices[0].vx_Bulge, -1.0);
}

TEST(ItemGeometry, NextBreak)
{
    Drawing drawing;
    Pool* pool = drawing.pool();
    // On this unit arc, length and angle agree. One step from 0 reaches angle 1 at (cos 1, sin 1),
    // and a step of 2, past its end at pi / 2, stops at (0, 1). From the end the angle reached is
    // pi / 2 - 1, and a step of 0 goes to the end from 0.3. Arc rows write no length or parameter.
    ItemRec* arc = make_arc(pool, {0, 0, 0}, 1, 0, kHalfPi, 1);
    // The line of length 5 breaks only at its far end. It reports length 5 with parameter 1 from
    // the start, or 0 from the end.
    ItemRec* line = make_line(pool, 0, 0, 3, 4);
    // A position on the polyline counts segments. 0.5 and 1.5 lie in the first and second, and
    // each breaks at its segment's end with length 10 and parameter 1. From the end, position 0
    // breaks at (10, 0). Position 3 lies past both segments and gives 0.
    ItemRec* polyline = make_polyline(pool, {vertex(0, 0), vertex(10, 0), vertex(10, 10)});
    // From its first vertex, the bulge -1 half circle about (1, 0) rises, so one unit along it
    // lies at (1 - cos 1, sin 1).
    ItemRec* above = make_polyline(pool, {vertex(0, 0, -1), vertex(2, 0)});
    struct Row {
        const char* name;
        ItemRec* item;
        double step;
        int32_t from_start;
        double position;
        int32_t result;
        Point3DRec point;
        double length;
        double parameter;
    } rows[] = {
        {"arc, one step", arc, 1, 1, 0, 1, {std::cos(1.0), std::sin(1.0), 0}, -1, -1},
        {"arc, a step beyond its end", arc, 2, 1, 0, 1, {0, 1, 0}, -1, -1},
        {"arc from the end",
         arc,
         1,
         0,
         0,
         1,
         {std::cos(kHalfPi - 1), std::sin(kHalfPi - 1), 0},
         -1,
         -1},
        {"arc, no step goes to the end", arc, 0, 1, 0.3, 1, {0, 1, 0}, -1, -1},
        {"line from the start", line, 1, 1, 0, 1, {3, 4, 0}, 5, 1},
        {"line from the end", line, 1, 0, 0, 1, {0, 0, 0}, 5, 0},
        {"point", make_point(pool, {1, 2, 3}), 1, 1, 0, 1, {1, 2, 3}, 0, 0},
        {"polyline first segment", polyline, 1, 1, 0.5, 1, {10, 0, 0}, 10, 1},
        {"polyline second segment", polyline, 1, 1, 1.5, 1, {10, 10, 0}, 10, 1},
        {"polyline from the end", polyline, 1, 0, 0, 1, {10, 0, 0}, 10, 1},
        {"polyline beyond its end", polyline, 1, 1, 3, 0, kUntouched, -1, -1},
        // The half circle above the chord from (0, 0) to (2, 0) is left from (0, 0).
        {"negative bulge from its first vertex",
         above,
         1,
         1,
         0,
         1,
         {1 - std::cos(1.0), std::sin(1.0), 0},
         -1,
         -1},
        {"spline reports nothing", make_spline(pool, {{0, 0, 0}, {1, 1, 0}}, {0, 0, 1, 1}, {1, 1}),
         1, 1, 0, 1, kUntouched, -1, -1},
        {"text", halvern_test::make_text(pool, "A"), 1, 1, 0, 0, kUntouched, -1, -1},
    };
    // A spline gives 1 but writes none of the outputs; text gives 0.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec out = kUntouched;
        double length = -1;
        double parameter = -1;
        EXPECT_EQ(DXFItemNextBreak(row.item, row.step, row.from_start, row.position, &length,
                                   &parameter, &out),
                  row.result);
        expect_point(out, row.point);
        EXPECT_NEAR(length, row.length, kNear);
        EXPECT_NEAR(parameter, row.parameter, kNear);
    }
}

// ---------------------------------------------------------------------------------------
// Point buffers

struct BufferDeleter {
    // Frees each test's buffer through DXFPointBufferDelete when it goes out of scope.
    void operator()(DXFPointBufferRec* buffer) const { DXFPointBufferDelete(buffer); }
};
using Buffer = std::unique_ptr<DXFPointBufferRec, BufferDeleter>;

// Three-way comparator on x for DXFPointBufferSort, giving -1, 0 or 1.
int32_t by_x(const void* a, const void* b)
{
    const double ax = static_cast<const Point3DRec*>(a)->x;
    const double bx = static_cast<const Point3DRec*>(b)->x;
    return ax < bx ? -1 : ax > bx ? 1 : 0;
}

TEST(PointBuffer, GrowsByItsStep)
{
    Buffer buffer(DXFPointBufferCreate());
    ASSERT_NE(buffer, nullptr);
    // A new buffer has a growth step (pb_Size) and a capacity (pb_Max) of 100.
    EXPECT_EQ(buffer->pb_Size, 100);
    EXPECT_EQ(buffer->pb_Max, 100);
    for (int32_t i = 0; i < 101; ++i) {
        const Point3DRec point{static_cast<double>(i), 1, 2};
        const Point3DRec* stored = DXFPointBufferAdd(buffer.get(), &point);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->x, point.x);
    }
    // The 101st point overflows the 100 and grows the capacity by one step, to 200, keeping the
    // earlier points.
    EXPECT_EQ(buffer->pb_Max, 200);
    EXPECT_EQ(DXFPointBufferGetCount(buffer.get()), 101);
    expect_point(*DXFPointBufferGet(buffer.get(), 100), {100, 1, 2});
    expect_point(*DXFPointBufferGet(buffer.get(), 0), {0, 1, 2});

    // A step below 10 is raised to 10.
    buffer->pb_Size = 3;
    // The count is set to the full capacity of 200, so the next add must grow. The step of 3 is
    // raised to 10 and written back, giving 210.
    DXFPointBufferSetCount(buffer.get(), 200);
    const Point3DRec point{1, 1, 1};
    ASSERT_NE(DXFPointBufferAdd(buffer.get(), &point), nullptr);
    EXPECT_EQ(buffer->pb_Max, 210);
    EXPECT_EQ(buffer->pb_Size, 10);
}

TEST(PointBuffer, OutOfRangeGivesTheSharedZeroPoint)
{
    Buffer buffer(DXFPointBufferCreate());
    const Point3DRec point{4, 5, 6};
    EXPECT_NE(DXFPointBufferAdd(buffer.get(), &point), nullptr);
    // An index at or past the count gives a zero point rather than null.
    Point3DRec* zero = DXFPointBufferGet(buffer.get(), 1);
    expect_point(*zero, {0, 0, 0});
    zero->x = 42; // a careless caller
    // Another out-of-range index gives the very same address.
    EXPECT_EQ(DXFPointBufferGet(buffer.get(), 7), zero);
    // A null buffer gives a zero point, a count of 0 and a null from adding, and may be deleted.
    expect_point(*DXFPointBufferGet(nullptr, 0), {0, 0, 0});
    EXPECT_EQ(DXFPointBufferGetCount(nullptr), 0);
    EXPECT_EQ(DXFPointBufferAdd(nullptr, &point), nullptr);
    DXFPointBufferDelete(nullptr);
}

TEST(PointBuffer, SetCountZeroFillsPointsThatComeIntoUse)
{
    Buffer buffer(DXFPointBufferCreate());
    for (double x : {1.0, 2.0, 3.0}) {
        const Point3DRec point{x, x, x};
        EXPECT_NE(DXFPointBufferAdd(buffer.get(), &point), nullptr);
    }
    // Growing the count again zero-fills indices 1 and 2, instead of showing the old 2 and 3.
    DXFPointBufferSetCount(buffer.get(), 1);
    EXPECT_EQ(DXFPointBufferGetCount(buffer.get()), 1);
    DXFPointBufferSetCount(buffer.get(), 3);
    expect_point(*DXFPointBufferGet(buffer.get(), 0), {1, 1, 1});
    expect_point(*DXFPointBufferGet(buffer.get(), 1), {0, 0, 0});
    expect_point(*DXFPointBufferGet(buffer.get(), 2), {0, 0, 0});

    // Growing past the capacity of 100 to 150 sets the capacity to 151, which is not a multiple of
    // the step, and keeps the first point.
    DXFPointBufferSetCount(buffer.get(), 150);
    EXPECT_EQ(buffer->pb_Max, 151);
    EXPECT_EQ(DXFPointBufferGetCount(buffer.get()), 150);
    expect_point(*DXFPointBufferGet(buffer.get(), 149), {0, 0, 0});
    expect_point(*DXFPointBufferGet(buffer.get(), 0), {1, 1, 1});
}

TEST(PointBuffer, SortsARange)
{
    Buffer buffer(DXFPointBufferCreate());
    for (double x : {5.0, 4.0, 3.0, 2.0, 1.0}) {
        const Point3DRec point{x, 0, 0};
        EXPECT_NE(DXFPointBufferAdd(buffer.get(), &point), nullptr);
    }
    // Sorts count points from the start index. Indices 1 to 3, holding 4, 3, 2, become 2, 3, 4,
    // and the two ends stay.
    DXFPointBufferSort(buffer.get(), 1, 3, by_x);
    std::vector<double> xs;
    for (uint32_t i = 0; i < 5; ++i)
        xs.push_back(DXFPointBufferGet(buffer.get(), i)->x);
    EXPECT_EQ(xs, (std::vector<double>{5, 2, 3, 4, 1}));

    // Indices 2 to 4, holding 3, 4, 1, sort to 1, 3, 4. A start of 6, past the count of 5, leaves
    // every point alone, as does a null buffer.
    DXFPointBufferSort(buffer.get(), 2, 100, by_x); // the count stops at the end
    DXFPointBufferSort(buffer.get(), 6, 2, by_x);   // beyond the count: nothing
    xs.clear();
    for (uint32_t i = 0; i < 5; ++i)
        xs.push_back(DXFPointBufferGet(buffer.get(), i)->x);
    EXPECT_EQ(xs, (std::vector<double>{5, 2, 1, 3, 4}));
    DXFPointBufferSort(nullptr, 0, 1, by_x);
}

TEST(PointBuffer, FailedGrowthKeepsThePoints)
{
    // Creation fails cleanly at either of its two blocks, once or from there on.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [](test_support::FailureArming& arm) -> std::optional<int32_t> {
            // Creation makes exactly two allocations, and failing either gives null.
            Buffer made(arm([] { return DXFPointBufferCreate(); }));
            if (made == nullptr)
                return std::nullopt;
            return made->pb_Max;
        });
    EXPECT_EQ(counts.allocations, 2u);
    EXPECT_EQ(counts.whole, 0u);

    Buffer buffer(DXFPointBufferCreate());
    // Filling the capacity of 100 makes the next add grow.
    DXFPointBufferSetCount(buffer.get(), 100);
    const Point3DRec point{7, 7, 7};
    osmark_testing_fail_allocations(0, 1);
    // With allocation failing, the add gives null, and the count and capacity both stay at 100.
    EXPECT_EQ(DXFPointBufferAdd(buffer.get(), &point), nullptr);
    osmark_testing_fail_allocations(0, 0);
    EXPECT_EQ(DXFPointBufferGetCount(buffer.get()), 100);
    EXPECT_EQ(buffer->pb_Max, 100);

    DXFPointBufferSetCount(buffer.get(), 0);
    osmark_testing_fail_allocations(0, 1);
    // The count is zeroed first, then grown to 500 with allocation failing. Point 99, coming back
    // into use, is zero.
    DXFPointBufferSetCount(buffer.get(), 500);
    osmark_testing_fail_allocations(0, 0);
    EXPECT_EQ(DXFPointBufferGetCount(buffer.get()), 100) << "the count becomes the capacity";
    expect_point(*DXFPointBufferGet(buffer.get(), 99), {0, 0, 0});
}

}

}

// Intersections of lines, rays, segments, circles and arcs, with the order in which
// they report their points.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/geometry_internal.h"
#include "halvern/geometry.h"

namespace intersections_tests {

namespace {

using halvern::kHalfPi;
using halvern::kPi;
using halvern::kTwoPi;

// Absolute tolerance for coordinates. Exact expected values such as 1.0 or sqrt(3) / 2 must match
// to about nine decimal places.
constexpr double kNear = 1e-9;
// The y of the crossings of two unit circles whose centres lie one apart on the x axis. There x is
// 0.5, so y is ±sqrt(1 - 0.25), about ±0.866.
const double kRoot3Half = std::sqrt(3.0) / 2.0;
// Sentinel written into every output before a call. No expected point has a coordinate of -99, so
// finding it afterwards shows the call left that output alone.
const Point3DRec kUntouched{-99, -99, -99};

// One call's result: the count it returned and its output slots in argument order.
struct Found {
    int32_t count;
    std::vector<Point3DRec> points; // out1, out2 as the call left them
};

// Asserts the count first, so a wrong count stops the check before any slot is read against the
// list. Then slot i must hold expected[i] while i is below the count, and kUntouched past it. For
// example, with count 1 and slots out1, out2, out1 is compared with expected[0] and out2 with
// (-99, -99). Only x and y are compared; z is checked separately where it matters.
void expect_found(const Found& found, const std::vector<Point3DRec>& expected)
{
    ASSERT_EQ(found.count, static_cast<int32_t>(expected.size()));
    for (size_t i = 0; i < found.points.size(); ++i) {
        // Labels each failure with the slot it came from, out1 or out2.
        SCOPED_TRACE(testing::Message() << "out" << i + 1);
        const Point3DRec& want = i < expected.size() ? expected[i] : kUntouched;
        EXPECT_NEAR(found.points[i].x, want.x, kNear);
        EXPECT_NEAR(found.points[i].y, want.y, kNear);
    }
}

// ---------------------------------------------------------------------------------------
// Lines and rays

TEST(Intersections, IntersectionPoint)
{
    const Point3DRec a{0, 0, 5};
    const Point3DRec b{1, 1, 0};
    Point3DRec out = kUntouched;
    // The line at angle 0 through a is y = 0, and the one at pi / 2 through b is x = 1, so they
    // cross at (1, 0). The point takes a's z of 5, although b lies at z 0.
    ASSERT_EQ(DXFIntersectionPoint(&a, 0.0, &b, kHalfPi, &out), 1);
    EXPECT_NEAR(out.x, 1.0, kNear);
    EXPECT_NEAR(out.y, 0.0, kNear);
    EXPECT_EQ(out.z, 5.0) << "z of the first point";

    out = kUntouched;
    // An angle of 2 pi is the direction of 0, and pi is its opposite. 1e-7 radians also counts as
    // the same direction. Each gives no point, and none of the three calls writes to out.
    EXPECT_EQ(DXFIntersectionPoint(&a, 0.0, &b, kTwoPi, &out), 0) << "the same direction";
    EXPECT_EQ(DXFIntersectionPoint(&a, 0.0, &b, kPi, &out), 0) << "parallel";
    EXPECT_EQ(DXFIntersectionPoint(&a, 0.0, &b, 1e-7, &out), 0) << "nearly the same direction";
    EXPECT_EQ(out.x, kUntouched.x);

    const Point3DRec a_again{0, 0, 5};
    // Two lines through one point meet exactly there, with that point's z, whatever their angles.
    ASSERT_EQ(DXFIntersectionPoint(&a, 0.3, &a_again, 2.0, &out), 1) << "through one point";
    EXPECT_EQ(out.x, 0.0);
    EXPECT_EQ(out.z, 5.0);

    // A null output still gets the count; a null point on either side gives 0.
    EXPECT_EQ(DXFIntersectionPoint(&a, 0.0, &b, kHalfPi, nullptr), 1) << "counted, not written";
    EXPECT_EQ(DXFIntersectionPoint(nullptr, 0.0, &b, kHalfPi, &out), 0);
    EXPECT_EQ(DXFIntersectionPoint(&a, 0.0, nullptr, kHalfPi, &out), 0);
}

TEST(Intersections, RayRay)
{
    // Each ray is a start point and an angle. A nonzero l1 or l2 makes that ray a whole line, so a
    // crossing behind its start still counts.
    struct Row {
        const char* name;
        Point3DRec p1;
        double a1;
        int32_t l1;
        Point3DRec p2;
        double a2;
        int32_t l2;
        int32_t expected;
    };
    // The second ray always runs down the line x = 1, so the lines cross in (1, 0).
    const Row rows[] = {
        {"ahead of both", {0, 0, 0}, 0.0, 0, {1, 1, 0}, -kHalfPi, 0, 1},
        {"behind the first ray", {2, 0, 0}, 0.0, 0, {1, 1, 0}, -kHalfPi, 0, 0},
        {"behind the first, as a line", {2, 0, 0}, 0.0, 1, {1, 1, 0}, -kHalfPi, 0, 1},
        {"behind the second ray", {0, 0, 0}, 0.0, 0, {1, -1, 0}, -kHalfPi, 0, 0},
        {"behind the second, as a line", {0, 0, 0}, 0.0, 0, {1, -1, 0}, -kHalfPi, 1, 1},
        {"at the first ray's own point", {1, 0, 0}, 0.0, 0, {1, 1, 0}, -kHalfPi, 0, 1},
    };
    // The one output slot must hold (1, 0) when a point is expected, and still be kUntouched
    // otherwise. The first ray from (2, 0) heading along +x passes x = 1 only behind its start,
    // hence 0 as a ray and 1 as a line. A crossing on a ray's own start point counts.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec out = kUntouched;
        ASSERT_EQ(DXFIntersectRayRay(&row.p1, row.a1, row.l1, &row.p2, row.a2, row.l2, &out),
                  row.expected);
        expect_found({row.expected, {out}}, row.expected == 1 ? std::vector<Point3DRec>{{1, 0, 0}}
                                                              : std::vector<Point3DRec>{});
    }
    const Point3DRec p{0, 0, 0};
    // A null second point gives 0, even with both flagged as lines and no output.
    EXPECT_EQ(DXFIntersectRayRay(&p, 0.0, 1, nullptr, 1.0, 1, nullptr), 0);
}

TEST(Intersections, RayLine)
{
    // The ray from point at angle, or the whole line when line is nonzero, meets the bounded
    // segment from start to end. Every crossing expected here is (1, 0).
    struct Row {
        const char* name;
        Point3DRec point;
        double angle;
        int32_t line;
        Point3DRec start;
        Point3DRec end;
        int32_t expected;
    };
    const Row rows[] = {
        {"through the segment", {0, 0, 0}, 0.0, 0, {1, -1, 0}, {1, 1, 0}, 1},
        {"past the segment's end", {0, 0, 0}, 0.0, 0, {1, 1, 0}, {1, 2, 0}, 0},
        {"pointing away", {0, 0, 0}, kPi, 0, {1, -1, 0}, {1, 1, 0}, 0},
        {"pointing away, as a line", {0, 0, 0}, kPi, 1, {1, -1, 0}, {1, 1, 0}, 1},
        {"at the segment's end", {0, 0, 0}, 0.0, 0, {1, 0, 0}, {1, 3, 0}, 1},
        {"parallel", {0, 0, 0}, 0.0, 1, {0, 1, 0}, {5, 1, 0}, 0},
    };
    // A crossing exactly on a segment end counts, as in the row whose segment starts at (1, 0).
    // Parallel gives 0 even as a line, and every miss leaves out untouched.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec out = kUntouched;
        ASSERT_EQ(DXFIntersectRayLine(&row.point, row.angle, row.line, &row.start, &row.end, &out),
                  row.expected);
        if (row.expected == 1) {
            EXPECT_NEAR(out.x, 1.0, kNear);
            EXPECT_NEAR(out.y, 0.0, kNear);
        } else {
            EXPECT_EQ(out.x, kUntouched.x);
        }
    }
}

TEST(Intersections, LineLine)
{
    // Both are bounded segments, from a1 to a2 and from b1 to b2.
    struct Row {
        const char* name;
        Point3DRec a1, a2, b1, b2;
        std::vector<Point3DRec> expected;
    };
    const Row rows[] = {
        {"crossing", {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {1, 1, 0}, {{1, 0, 0}}},
        {"collinear and overlapping", {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, {}},
        {"touching at an end", {0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {3, 5, 0}, {{2, 0, 0}}},
        {"boxes apart", {0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, -1, 0}, {}},
        {"lines meet beyond a segment", {0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0.9, 1.1, 0}, {}},
        {"parallel", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, {}},
        {"diagonals of a square", {0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {{1, 1, 0}}},
    };
    // Collinear overlapping segments report no point, having no single one; segments that share an
    // end report it. In the row where the lines meet beyond a segment, they cross at (1, 1), but
    // the second segment stops at x = 0.9.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec out = kUntouched;
        const int32_t count = DXFIntersectLineLine(&row.a1, &row.a2, &row.b1, &row.b2, &out);
        expect_found({count, {out}}, row.expected);
    }
}

// ---------------------------------------------------------------------------------------
// Circles and arcs

const Point3DRec kOrigin{0, 0, 0};

// The circle is the unit circle about the origin; a nonzero line turns the ray into a whole line.
TEST(Intersections, RayCircle)
{
    struct Row {
        const char* name;
        Point3DRec point;
        double angle;
        int32_t line;
        std::vector<Point3DRec> expected;
    };
    const Row rows[] = {
        {"ray through: the far point first", {-5, 0, 0}, 0.0, 0, {{1, 0, 0}, {-1, 0, 0}}},
        {"line through", {-5, 0, 0}, 0.0, 1, {{1, 0, 0}, {-1, 0, 0}}},
        {"ray leaving the circle behind", {5, 0, 0}, 0.0, 0, {}},
        {"the same, as a line", {5, 0, 0}, 0.0, 1, {{1, 0, 0}, {-1, 0, 0}}},
        {"ray from the centre", {0, 0, 0}, 0.0, 0, {{1, 0, 0}}},
        {"ray going left", {5, 0, 0}, kPi, 0, {{-1, 0, 0}, {1, 0, 0}}},
        {"tangent", {-3, 1, 0}, 0.0, 1, {{0, 1, 0}}},
        {"passing outside", {-3, 2, 0}, 0.0, 1, {}},
    };
    // Two points come in the order they lie along the direction, the further one first. Heading +x
    // from (-5, 0) gives (1, 0) then (-1, 0); heading -x from (5, 0) gives (-1, 0) then (1, 0).
    // The same rule holds for a line, and a ray from the centre keeps only the point ahead of it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec out1 = kUntouched;
        Point3DRec out2 = kUntouched;
        const int32_t count =
            DXFIntersectRayCircle(&row.point, row.angle, row.line, &kOrigin, 1.0, &out1, &out2);
        expect_found({count, {out1, out2}}, row.expected);
    }
    const Point3DRec from{-5, 0, 0};
    // With both outputs null the count is still given; a null centre gives 0.
    EXPECT_EQ(DXFIntersectRayCircle(&from, 0.0, 0, &kOrigin, 1.0, nullptr, nullptr), 2);
    EXPECT_EQ(DXFIntersectRayCircle(&from, 0.0, 0, nullptr, 1.0, nullptr, nullptr), 0);
}

// The ray from (-5, 0) along +x and the segment from (-5, 0) to (5, 0) reach the same two circle
// points, so each arc must give both calls the same result. Direction 1 sweeps counterclockwise
// from start to end and -1 clockwise, so pi / 2 to 3 pi / 2 clockwise passes angle 0 and holds (1,
// 0), not (-1, 0). The upper half from 0 to pi holds both points on its ends, so arc ends count.
TEST(Intersections, RayArcAndLineArc)
{
    const Point3DRec from{-5, 0, 0};
    const Point3DRec to{5, 0, 0};
    struct Row {
        const char* name;
        double start, end;
        int32_t direction;
        std::vector<Point3DRec> expected;
    };
    const Row rows[] = {
        {"upper half: both ends", 0.0, kPi, 1, {{1, 0, 0}, {-1, 0, 0}}},
        {"left half", kHalfPi, 3.0 * kHalfPi, 1, {{-1, 0, 0}}},
        {"left half, clockwise: the right half", kHalfPi, 3.0 * kHalfPi, -1, {{1, 0, 0}}},
        {"upper quarter arcs miss", kPi / 4.0, 3.0 * kPi / 4.0, 1, {}},
    };
    // Outputs are reset between the two calls, so each call is checked on its own writes.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec out1 = kUntouched;
        Point3DRec out2 = kUntouched;
        int32_t count = DXFIntersectRayArc(&from, 0.0, 0, &kOrigin, 1.0, row.start, row.end,
                                           row.direction, &out1, &out2);
        expect_found({count, {out1, out2}}, row.expected);

        out1 = kUntouched;
        out2 = kUntouched;
        count = DXFIntersectLineArc(&from, &to, &kOrigin, 1.0, row.start, row.end, row.direction,
                                    &out1, &out2);
        expect_found({count, {out1, out2}}, row.expected);
    }
}

TEST(Intersections, LineCircle)
{
    struct Row {
        const char* name;
        Point3DRec start, end;
        std::vector<Point3DRec> expected;
    };
    const Row rows[] = {
        {"through", {-5, 0, 0}, {5, 0, 0}, {{1, 0, 0}, {-1, 0, 0}}},
        {"reversed", {5, 0, 0}, {-5, 0, 0}, {{-1, 0, 0}, {1, 0, 0}}},
        {"ending inside", {-5, 0, 0}, {0, 0, 0}, {{-1, 0, 0}}},
        {"ending short", {-5, 0, 0}, {-2, 0, 0}, {}},
        {"touching", {-2, 1, 0}, {2, 1, 0}, {{0, 1, 0}}},
    };
    // As with the ray, the point further along the segment's direction comes first, so swapping
    // start and end swaps the order. A segment ending at the centre holds only (-1, 0), one ending
    // at x = -2 holds none, and one along y = 1 touches once at (0, 1).
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec out1 = kUntouched;
        Point3DRec out2 = kUntouched;
        const int32_t count =
            DXFIntersectLineCircle(&row.start, &row.end, &kOrigin, 1.0, &out1, &out2);
        expect_found({count, {out1, out2}}, row.expected);
    }
}

TEST(Intersections, CircleCircle)
{
    struct Row {
        const char* name;
        Point3DRec c1;
        double r1;
        Point3DRec c2;
        double r2;
        std::vector<Point3DRec> expected;
    };
    const Row rows[] = {
        {"crossing: right of the centre line first",
         {0, 0, 0},
         1,
         {1, 0, 0},
         1,
         {{0.5, -kRoot3Half, 0}, {0.5, kRoot3Half, 0}}},
        {"crossing the other way round",
         {1, 0, 0},
         1,
         {0, 0, 0},
         1,
         {{0.5, kRoot3Half, 0}, {0.5, -kRoot3Half, 0}}},
        {"touching outside", {0, 0, 0}, 1, {2, 0, 0}, 1, {{1, 0, 0}}},
        {"touching inside, the first larger", {0, 0, 0}, 2, {1, 0, 0}, 1, {{2, 0, 0}}},
        {"touching inside, the second larger", {1, 0, 0}, 1, {0, 0, 0}, 2, {{2, 0, 0}}},
        {"concentric", {0, 0, 0}, 1, {0, 0, 0}, 2, {}},
        {"equal", {3, 3, 0}, 1, {3, 3, 0}, 1, {}},
        {"apart", {0, 0, 0}, 1, {3, 0, 0}, 1, {}},
        {"one inside the other", {0, 0, 0}, 5, {1, 0, 0}, 1, {}},
        {"zero radius", {0, 0, 0}, 0, {1, 0, 0}, 1, {}},
        // Within the tolerance these are one circle: the contact formula would divide by
        // the difference of the radii and put a point a thousand units away.
        {"nearly equal, nearly concentric", {0, 0, 0}, 1, {1.0000001e-6, 0, 0}, 1 + 1e-9, {}},
    };
    // Of two crossings, the first is the one to the right of the line from c1 to c2. Facing from
    // (0, 0) toward (1, 0), right is -y, so (0.5, -0.866) comes first, and swapping the circles
    // swaps the order. Inner contact of radii 2 and 1 with centres 1 apart lies at (2, 0),
    // whichever circle is first. Concentric, equal, apart, nested and zero-radius circles give no
    // point.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec out1 = kUntouched;
        Point3DRec out2 = kUntouched;
        const int32_t count =
            DXFIntersectCircleCircle(&row.c1, row.r1, &row.c2, row.r2, &out1, &out2);
        expect_found({count, {out1, out2}}, row.expected);
    }
    // These circles' crossings take z 4 from the first centre, though the second lies at z 0. A
    // null second output still gets the count of 2, and a null first centre gives 0.
    const Point3DRec raised{0, 0, 4};
    const Point3DRec beside{1, 0, 0};
    Point3DRec out{};
    ASSERT_EQ(DXFIntersectCircleCircle(&raised, 1, &beside, 1, &out, nullptr), 2);
    EXPECT_EQ(out.z, 4.0) << "points take the first centre's z";
    EXPECT_EQ(DXFIntersectCircleCircle(nullptr, 1, &beside, 1, &out, nullptr), 0);
}

// Centres 1e8 apart with radii 1e8 cross at x = 5e7 and y = ±1e8 * 0.866. The tolerance of 1e-3
// allows about 1e-11 of those sizes.
TEST(Intersections, CircleCircleOfLargeRadiiStaysFinite)
{
    const Point3DRec c1{0, 0, 0};
    const Point3DRec c2{1e8, 0, 0};
    Point3DRec out1{};
    Point3DRec out2{};
    ASSERT_EQ(DXFIntersectCircleCircle(&c1, 1e8, &c2, 1e8, &out1, &out2), 2);
    EXPECT_NEAR(out1.x, 5e7, 1e-3);
    EXPECT_NEAR(out1.y, -1e8 * kRoot3Half, 1e-3);
    EXPECT_NEAR(out2.y, 1e8 * kRoot3Half, 1e-3);
}

TEST(Intersections, CircleArcAndArcArc)
{
    const Point3DRec second{1, 0, 0};
    struct Row {
        const char* name;
        double start, end;
        std::vector<Point3DRec> expected;
    };
    // Arcs of the circle about (1, 0) against the unit circle about the origin, which
    // meets it at 2 pi / 3 and 4 pi / 3 seen from (1, 0).
    const Row rows[] = {
        {"left half holds both",
         kHalfPi,
         3.0 * kHalfPi,
         {{0.5, -kRoot3Half, 0}, {0.5, kRoot3Half, 0}}},
        {"upper left quarter holds one", kHalfPi, kPi, {{0.5, kRoot3Half, 0}}},
        {"right quarter holds none", 0.0, kHalfPi, {}},
    };
    // Results keep the circle-circle order, with the origin circle first: (0.5, -0.866) before
    // (0.5, 0.866). An arc holding one crossing gives only that one, in out1.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Point3DRec out1 = kUntouched;
        Point3DRec out2 = kUntouched;
        const int32_t count =
            DXFIntersectCircleArc(&kOrigin, 1.0, &second, 1.0, row.start, row.end, 1, &out1, &out2);
        expect_found({count, {out1, out2}}, row.expected);
    }

    // Both arcs must hold a point: the lower right quarter of the first circle holds only
    // the lower one.
    Point3DRec out1 = kUntouched;
    Point3DRec out2 = kUntouched;
    // The first arc runs counterclockwise from 3 pi / 2 to 0. It holds -pi / 3, where (0.5,
    // -0.866) lies, but not pi / 3.
    int32_t count = DXFIntersectArcArc(&kOrigin, 1.0, 3.0 * kHalfPi, 0.0, 1, &second, 1.0, kHalfPi,
                                       3.0 * kHalfPi, 1, &out1, &out2);
    expect_found({count, {out1, out2}}, {{0.5, -kRoot3Half, 0}});

    out1 = kUntouched;
    // Arcs of one circle give 0, even where their angles overlap, from pi / 2 to pi; out2 may be
    // null.
    count = DXFIntersectArcArc(&kOrigin, 1.0, 0.0, kPi, 1, &kOrigin, 1.0, kHalfPi, 3.0 * kHalfPi, 1,
                               &out1, nullptr);
    EXPECT_EQ(count, 0) << "two arcs of one circle";
    // A null centre on either side gives 0.
    EXPECT_EQ(
        DXFIntersectArcArc(nullptr, 1.0, 0.0, kPi, 1, &second, 1.0, 0.0, kPi, 1, nullptr, nullptr),
        0);
    EXPECT_EQ(DXFIntersectCircleArc(&kOrigin, 1.0, nullptr, 1.0, 0.0, kPi, 1, nullptr, nullptr), 0);
}

}

}

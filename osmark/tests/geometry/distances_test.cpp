/*
 * Checks the distance functions between points, segments, circles, arcs, profile entities and
 * whole profiles against values worked out by hand. The small wrappers unpack the test's Line2DRec
 * and Arc2DRec records into the pointer-and-number arguments the functions take, so each table row
 * reads as a pair of shapes. Pairwise and entity distances are compared within kClose. The
 * profile-level and axis calls are also checked for their return code, and for writing 0 into the
 * out-distance when they find nothing. Gaps measured along one axis are tested apart from shortest
 * distances, since an axis call can report an infinite gap.
 */
#include "osmark/distances.h"

#include "geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace distances_tests {

using namespace geometry_test;

namespace {

double line_line(const Line2DRec& a, const Line2DRec& b)
{
    return DistanceLineLine(&a.start, &a.end, &b.start, &b.end);
}

double arc_arc(const Arc2DRec& a, const Arc2DRec& b)
{
    // Each arc goes in as centre, radius, start angle, end angle and direction, in the order of
    // the Arc2DRec fields.
    return DistanceArcArc(&a.centre, a.radius, a.start_angle, a.end_angle, a.direction, &b.centre,
                          b.radius, b.start_angle, b.end_angle, b.direction);
}

double line_arc(const Line2DRec& line, const Arc2DRec& a)
{
    return DistanceLineArc(&line.start, &line.end, &a.centre, a.radius, a.start_angle, a.end_angle,
                           a.direction);
}

double line_circle(const Line2DRec& line, double cx, double cy, double radius)
{
    // The centre is kept in a named local because the function takes its address, and the
    // temporary returned by P has none to take.
    const Point2DRec centre = P(cx, cy);
    return DistanceLineCircle(&line.start, &line.end, &centre, radius);
}

double circle_circle(double x1, double y1, double r1, double x2, double y2, double r2)
{
    const Point2DRec c1 = P(x1, y1);
    const Point2DRec c2 = P(x2, y2);
    return DistanceCircleCircle(&c1, r1, &c2, r2);
}

double point_line(const Point2DRec& point, const Line2DRec& line)
{
    return DistancePointLine(&point, &line.start, &line.end);
}

TEST(Distances, ElementPairs)
{
    // A whole turn from 0 to 2π in direction 1, so every point of the unit circle lies on the arc.
    const Arc2DRec unit_circle = arc(0, 0, 1, 0, 2 * kPi, 1);
    // Worked values: (-3, 4) lies before the segment's start, so its distance is to (0, 0), √(9 +
    // 16) = 5, not the perpendicular 4. The skew pair is nearest between (1, 0) and (3, 1), giving
    // √5. A segment inside the circle is measured to the outline, 1 - 0.5. Against y = -3 the
    // upper half circle keeps only its ends (±1, 0), giving 3, while the lower half reaches (0,
    // -1), giving 2.
    const struct {
        const char* name;
        double distance;
        double expected;
    } rows[] = {
        {"point above a segment", point_line(P(5, 3), segment(0, 0, 10, 0)), 3},
        {"point beyond the start", point_line(P(-3, 4), segment(0, 0, 10, 0)), 5},
        {"parallel segments", line_line(segment(0, 0, 1, 0), segment(0, 2, 1, 2)), 2},
        {"crossing segments", line_line(segment(0, 0, 2, 2), segment(0, 2, 2, 0)), 0},
        {"segments end to end", line_line(segment(0, 0, 1, 0), segment(1, 0, 2, 0)), 0},
        // Collinear segments that share a stretch meet: no positive distance.
        {"overlapping collinear segments", line_line(segment(0, 0, 2, 0), segment(1, 0, 3, 0)), 0},
        {"one segment within the other", line_line(segment(0, 0, 4, 0), segment(3, 0, 1, 0)), 0},
        {"an end on the other segment", line_line(segment(0, 0, 4, 0), segment(2, 0, 2, 5)), 0},
        {"skew segments", line_line(segment(0, 0, 1, 0), segment(3, 1, 3, 5)), std::sqrt(5.0)},
        {"segment above the circle", line_circle(segment(-5, 3, 5, 3), 0, 0, 1), 2},
        {"segment inside the circle", line_circle(segment(-0.5, 0, 0.5, 0), 0, 0, 1), 0.5},
        {"segment beside the circle", line_circle(segment(3, 0, 5, 0), 0, 0, 1), 2},
        {"segment through the circle", line_circle(segment(-5, 0, 5, 0), 0, 0, 1), 0},
        {"segment and the upper half circle",
         line_arc(segment(-5, -3, 5, -3), arc(0, 0, 1, 0, kPi, 1)), 3},
        {"segment and the lower half circle",
         line_arc(segment(-5, -3, 5, -3), arc(0, 0, 1, kPi, 2 * kPi, 1)), 2},
        {"segment ending inside the circle", line_arc(segment(0, 0.5, 0, 5), unit_circle), 0},
        {"arcs across a gap", arc_arc(arc(0, 0, 1, 0, kPi, 1), arc(0, 3, 1, kPi, 2 * kPi, 1)), 1},
        {"arcs turned away", arc_arc(arc(0, 0, 1, 0, kPi, 1), arc(0, 3, 1, 0, kPi, 1)),
         std::sqrt(10.0) - 1},
        {"crossing arcs", arc_arc(unit_circle, arc(1, 0, 1, 0, 2 * kPi, 1)), 0},
        {"concentric arcs", arc_arc(unit_circle, arc(0, 0, 3, 0, kPi, 1)), 2},
        {"circles apart", circle_circle(0, 0, 1, 3, 0, 1), 1},
        {"circle inside a circle", circle_circle(0, 0, 3, 1, 0, 1), 1},
        {"the larger second", circle_circle(1, 0, 1, 0, 0, 3), 1},
        {"crossing circles", circle_circle(0, 0, 1, 1, 0, 1), 0},
        {"touching circles", circle_circle(0, 0, 1, 2, 0, 1), 0},
    };
    // For arcs turned away, the nearest approach runs from b's end (1, 3) to a's circle: √10 - 1,
    // since the direction (1, 3) falls on a's upper half. A circle of radius 1 at (1, 0) inside
    // one of radius 3 is 3 - (1 + 1) = 1 from it, in either order. The row name goes with a
    // failure.
    for (const auto& row : rows)
        EXPECT_NEAR(row.distance, row.expected, kClose) << row.name;
}

TEST(Distances, EntitiesByType)
{
    // The line y = 3 is 2 from the unit circle whichever comes first, and radius-1 circles with
    // centres 10 apart are 10 - 2 = 8 apart.
    const ProfileEntityRec line = line_entity(-5, 3, 5, 3);
    const ProfileEntityRec circle_entity = arc_entity(0, 0, 1, 0, 2 * kPi, 1);
    const ProfileEntityRec far_circle = arc_entity(0, 10, 1, 0, 2 * kPi, 1);
    // Value-initialised, so its type is 0; against it the result must be exactly 0.0, not merely
    // near it.
    const ProfileEntityRec none{};
    EXPECT_NEAR(DistanceEntityEntity(&line, &circle_entity), 2, kClose);
    EXPECT_NEAR(DistanceEntityEntity(&circle_entity, &line), 2, kClose);
    EXPECT_NEAR(DistanceEntityEntity(&circle_entity, &far_circle), 8, kClose);
    EXPECT_NEAR(DistanceEntityEntity(&line, &line), 0, kClose);
    EXPECT_EQ(DistanceEntityEntity(&line, &none), 0.0);
}

TEST(Distances, ShortestBetweenProfiles)
{
    // Unit squares at (0, 0) and (3, 0.5) are 3 - 1 = 2 apart. The circle of radius 1 about (0.5,
    // 4) reaches down to y = 3, which is 2 above the square's top. An overlapping square gives
    // exactly 0. In this mode the expected success value is 3.
    ProfileOwner a = square(0, 0, 1);
    ProfileOwner b = square(3, 0.5, 1);
    ProfileOwner crossing = square(0.5, 0.5, 1);
    ProfileOwner ring = circle(0.5, 4, 1);
    double distance = -1;
    EXPECT_EQ(DistanceProfileProfile(a.get(), b.get(), DistanceShortest, &distance), 3);
    EXPECT_NEAR(distance, 2, kClose);
    EXPECT_EQ(DistanceProfileProfile(a.get(), ring.get(), DistanceShortest, &distance), 3);
    EXPECT_NEAR(distance, 2, kClose);
    EXPECT_EQ(DistanceProfileProfile(a.get(), crossing.get(), DistanceShortest, &distance), 3);
    EXPECT_EQ(distance, 0.0);

    ProfileOwner empty = new_profile();
    // Reset to -1 so the check proves that the failing call writes 0 into it.
    distance = -1;
    EXPECT_EQ(DistanceProfileProfile(a.get(), empty.get(), DistanceShortest, &distance), 0);
    EXPECT_EQ(distance, 0.0);
    // A null out-pointer makes the call give 0.
    EXPECT_EQ(DistanceProfileProfile(a.get(), b.get(), DistanceShortest, nullptr), 0);
}

// The axis distance of two entities: the result and the gap it reports.
struct AxisRow {
    const char* name;
    ProfileEntityRec a;
    ProfileEntityRec b;
    // 1 measures along x and 2 along y in the rows below; 3 gives result 0.
    int32_t mode;
    // The mode when the call reports a gap along the axis, 0 when it does not, and in that case
    // distance is 0.
    int32_t result;
    // HUGE_VAL stands for an expected infinite gap.
    double distance;
};

TEST(Distances, AlongAnAxis)
{
    // The vertical line x = 5 never reaches the circle moving along y. The call still returns 2,
    // but with an infinite gap.
    const double inf = HUGE_VAL;
    const ProfileEntityRec unit = arc_entity(0, 0, 1, 0, 2 * kPi, 1);
    const ProfileEntityRec vertical = line_entity(5, -5, 5, 5);
    // Worked values: the sloped line meets y = 2 at x = 2, which is 4 short of the line starting
    // at x = 6. Circles offset by 1 in y are nearest along x at y = 0.5, where each reaches √0.75
    // across, so the gap is 5 - 2√0.75 = 5 - √3. The segment from (1.1, 0) is 0.1 from the
    // circle's point (1, 0). A small circle inside a large one has its right edge at x = 2 against
    // x = 3.
    const AxisRow rows[] = {
        {"lines one above the other, along y", line_entity(0, 0, 10, 0), line_entity(2, 3, 4, 3), 2,
         2, 3},
        {"lines one above the other, along x", line_entity(0, 0, 10, 0), line_entity(2, 3, 4, 3), 1,
         0, 0},
        {"lines side by side, along x", line_entity(0, 0, 0, 5), line_entity(7, 1, 7, 4), 1, 1, 7},
        {"lines side by side, along y", line_entity(0, 0, 0, 5), line_entity(7, 1, 7, 4), 2, 0, 0},
        {"a line running down", line_entity(0, 10, 0, 0), line_entity(3, 5, 8, 5), 1, 1, 3},
        {"lines in one row", line_entity(0, 0, 10, 0), line_entity(12, 0, 20, 0), 1, 1, 2},
        {"a sloped line", line_entity(0, 0, 4, 4), line_entity(6, 2, 9, 2), 1, 1, 4},
        {"circles in a row, along x", unit, arc_entity(5, 0, 1, 0, 2 * kPi, 1), 1, 1, 3},
        {"circles in a row, along y", unit, arc_entity(5, 0, 1, 0, 2 * kPi, 1), 2, 0, 0},
        {"circles touching", unit, arc_entity(2, 0, 1, 0, 2 * kPi, 1), 1, 1, 0},
        // Touching straight across the axis, no move along it closes a gap.
        {"circles touching across", unit, arc_entity(0, 2, 1, 0, 2 * kPi, 1), 1, 0, 0},
        {"circles offset", unit, arc_entity(5, 1, 1, 0, 2 * kPi, 1), 1, 1, 5 - std::sqrt(3.0)},
        {"circle and a line, along x", unit, vertical, 1, 1, 4},
        {"line and a circle, along x", vertical, unit, 1, 1, 4},
        {"line and a circle, along y", vertical, unit, 2, 2, inf},
        {"a segment whose line cuts the circle", line_entity(1.1, 0, 1.6, 1), unit, 1, 1, 0.1},
        {"a segment beside the circle", line_entity(3, 0, 5, 2), unit, 1, 1, 2},
        // Overlapping circles: a small circle inside a large one, both ways.
        {"small inside large", arc_entity(1, 0, 1, 0, 2 * kPi, 1),
         arc_entity(0, 0, 3, 0, 2 * kPi, 1), 1, 1, 1},
        {"large around small", arc_entity(0, 0, 3, 0, 2 * kPi, 1),
         arc_entity(1, 0, 1, 0, 2 * kPi, 1), 1, 1, 1},
        {"another mode", unit, vertical, 3, 0, 0},
        {"an entity of type 0", unit, ProfileEntityRec{}, 1, 0, 0},
    };
    for (const AxisRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Preset to -1 so a call that leaves it unwritten fails the check.
        double distance = -1;
        EXPECT_EQ(DistanceProfileEntityEntity(&row.a, &row.b, row.mode, &distance), row.result);
        // An infinite expected gap is checked with isinf, because inf - inf is NaN and no
        // tolerance test could pass.
        if (std::isinf(row.distance))
            EXPECT_TRUE(std::isinf(distance)) << distance;
        else
            EXPECT_NEAR(distance, row.distance, kClose);
    }
    EXPECT_EQ(DistanceProfileEntityEntity(&unit, &vertical, 1, nullptr), 0);
    double distance = -1;
    // A null entity gives 0 and still writes 0 into the distance.
    EXPECT_EQ(DistanceProfileEntityEntity(nullptr, &vertical, 1, &distance), 0);
    EXPECT_EQ(distance, 0.0);
}

TEST(Distances, ProfilesAlongAnAxis)
{
    // Along x, the square at (3, 0.5) is 3 - 1 = 2 from the unit square. The circle of radius 0.5
    // about (5.5, 0.5) starts at x = 5, which is 4 away. The square at (10, 10) shares no height
    // with the first, so no horizontal move meets it.
    ProfileOwner a = square(0, 0, 1);
    ProfileOwner right = square(3, 0.5, 1);
    ProfileOwner ring = circle(5.5, 0.5, 0.5);
    ProfileOwner far_above = square(10, 10, 1);
    double distance = -1;
    EXPECT_EQ(DistanceProfileProfile(a.get(), right.get(), DistanceAlongX, &distance), 1);
    EXPECT_NEAR(distance, 2, kClose);
    EXPECT_EQ(DistanceProfileProfile(a.get(), ring.get(), DistanceAlongX, &distance), 1);
    EXPECT_NEAR(distance, 4, kClose);
    // Nothing meets along y, and the infinite gaps are never taken.
    EXPECT_EQ(DistanceProfileProfile(a.get(), ring.get(), DistanceAlongY, &distance), 0);
    EXPECT_EQ(distance, 0.0);
    EXPECT_EQ(DistanceProfileProfile(a.get(), far_above.get(), DistanceAlongX, &distance), 0);
    EXPECT_EQ(distance, 0.0);
}

}

}

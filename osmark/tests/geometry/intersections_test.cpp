/*
 * Tests the intersection and snapping functions against hand-worked points. Rows of inputs give
 * the expected kind or the expected points. Points go into a Buffer, which keeps adding across
 * calls until the test drops it, and are compared with near_points within kClose. Many tables
 * repeat each call with a null buffer to check that the count does not depend on having somewhere
 * to put the points, and null inputs are expected to give 0. The scan-line tables run again with x
 * and y exchanged, or mirrored in the diagonal, so the X and Y variants must agree. The StickTo
 * tests project points onto segments, rays, circles and arcs.
 */
#include "osmark/intersections.h"

#include "geometry_test_support.h"
#include "osmark/stick_to.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace intersections_tests {

using namespace geometry_test;

namespace {

// √3/2 is the x of the unit circle at height 0.5, and the height of the crossing points of unit
// circles whose centres are 1 apart.
const double kHalfRoot3 = std::sqrt(3.0) / 2;

TEST(Intersections, InfiniteLinesThroughTwoPoints)
{
    // kind is the expected return. In the None rows the point (9, 9) is the preset value, left
    // untouched when no point is found.
    const struct {
        Line2DRec a;
        Line2DRec b;
        int32_t kind;
        Point2DRec point;
    } rows[] = {
        {segment(0, 0, 2, 2), segment(0, 2, 2, 0), IntersectionCrossing, P(1, 1)},
        {segment(0, 0, 1, 0), segment(0, 1, 1, 1), IntersectionNone, P(9, 9)},
        {segment(0, 0, 2, 0), segment(1, 0, 3, 0), IntersectionTouching, P(1, 0)},
        // b's end lies on a.
        {segment(0, 0, 2, 0), segment(3, 0, 1, 0), IntersectionTouching, P(1, 0)},
        {segment(1, -5, 1, 5), segment(0, 3, 2, 3), IntersectionCrossing, P(1, 3)},
        {segment(0, 3, 2, 3), segment(1, -5, 1, 5), IntersectionCrossing, P(1, 3)},
        {segment(1, -5, 1, 5), segment(0, 0, 2, 4), IntersectionCrossing, P(1, 2)},
        {segment(0, 1, 5, 1), segment(0, 0, 2, 4), IntersectionCrossing, P(0.5, 1)},
        // Beyond both segments.
        {segment(0, 0, 2, 4), segment(7, 0, 7, 1), IntersectionCrossing, P(7, 14)},
        {segment(0, 0, 2, 4), segment(0, 8, 1, 8), IntersectionCrossing, P(4, 8)},
        {segment(0, 0, 1, 2), segment(5, 0, 6, 2), IntersectionNone, P(9, 9)},
    };
    // Lines through (0, 0) and (2, 4), that is y = 2x, meet x = 7 at (7, 14) and y = 8 at (4, 8),
    // beyond both segments, so the infinite lines are what cross. The last pair shares slope 2 and
    // gives None.
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        Point2DRec point = P(9, 9);
        EXPECT_EQ(IntersectionPoint(&rows[i].a.start, &rows[i].a.end, &rows[i].b.start,
                                    &rows[i].b.end, &point),
                  rows[i].kind);
        EXPECT_TRUE(near_point(point, rows[i].point));
        // A null point pointer is allowed and gives the same kind.
        EXPECT_EQ(IntersectionPoint(&rows[i].a.start, &rows[i].a.end, &rows[i].b.start,
                                    &rows[i].b.end, nullptr),
                  rows[i].kind);
    }
}

TEST(Intersections, TwoSegments)
{
    const struct {
        Line2DRec a;
        Line2DRec b;
        std::vector<Point2DRec> points;
    } rows[] = {
        {segment(0, 0, 2, 2), segment(0, 2, 2, 0), {P(1, 1)}},
        {segment(0, 0, 1, 0), segment(1, 0, 2, 0), {P(1, 0)}}, // collinear, end to end
        {segment(1, 0, 0, 0), segment(2, 0, 1, 0), {P(1, 0)}},
        {segment(0, 0, 2, 0), segment(1, 0, 3, 0), {}}, // collinear overlap: not here
        {segment(0, 0, 4, 0), segment(1, 0, 2, 0), {}},
        {segment(0, 0, 1, 1), segment(2, 0, 3, 1), {}}, // parallel, apart
        {segment(0, 0, 1, 1), segment(3, 0, 2, 1), {}}, // the lines cross beyond the segments
        {segment(0, 0, 2, 0), segment(1, 0, 1, 5), {P(1, 0)}}, // T
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        Buffer buffer;
        // The return is the number of points added. Overlapping collinear segments give none here,
        // where IntersectionPoint reported Touching.
        EXPECT_EQ(IntersectLineLine(&rows[i].a, &rows[i].b, buffer),
                  static_cast<int32_t>(rows[i].points.size()));
        EXPECT_TRUE(near_points(buffer.points(), rows[i].points));
        EXPECT_EQ(IntersectLineLine(&rows[i].a, &rows[i].b, nullptr),
                  static_cast<int32_t>(rows[i].points.size()));
    }
    const Line2DRec line = segment(0, 0, 1, 1);
    // A null segment on either side gives 0.
    EXPECT_EQ(IntersectLineLine(nullptr, &line, nullptr), 0);
    EXPECT_EQ(IntersectLineLine(&line, nullptr, nullptr), 0);
}

TEST(Intersections, InfiniteLines)
{
    const Point2DRec origin = P(0, 0);
    const Point2DRec corner = P(5, 5);
    Buffer buffer;
    // The ray from the origin at angle 0 is the x axis, and the one from (5, 5) at π/2 is x = 5,
    // so they meet at (5, 0). At π or 2π both lines are horizontal and parallel, giving 0 and
    // adding nothing.
    EXPECT_EQ(IntersectRayRay(&origin, 0, &corner, kPi / 2, buffer), 1);
    EXPECT_EQ(IntersectRayRay(&origin, 0, &corner, kPi, buffer), 0);
    EXPECT_EQ(IntersectRayRay(&origin, 0, &corner, 2 * kPi, buffer), 0);
    EXPECT_EQ(IntersectRayRay(&origin, 0.3, &origin, 1.2, buffer), 1); // same point
    // (5, 5) at π/4 lies on y = x, and the origin at 1.75π on y = -x; these meet at (0, 0).
    EXPECT_EQ(IntersectRayRay(&corner, kPi / 4, &origin, 1.75 * kPi, buffer), 1);
    EXPECT_TRUE(near_points(buffer.points(), {P(5, 0), P(0, 0), P(0, 0)}));
}

TEST(Intersections, LineAndCircleOrArc)
{
    const Point2DRec centre = P(0, 0);
    const Point2DRec top = P(0, 1);
    const Point2DRec origin = P(0, 0);
    const Point2DRec above = P(0, 1.5);
    {
        Buffer buffer;
        EXPECT_EQ(IntersectRayCircle(&top, 0, &centre, 1, buffer), 1); // tangent
        EXPECT_TRUE(near_points(buffer.points(), {P(0, 1)}));
    }
    {
        Buffer buffer;
        // Through the centre the two points come in the order of the ray: (1, 0) first at angle 0,
        // (-1, 0) first at π.
        EXPECT_EQ(IntersectRayCircle(&origin, 0, &centre, 1, buffer), 2);
        EXPECT_EQ(IntersectRayCircle(&origin, kPi, &centre, 1, buffer), 2);
        EXPECT_TRUE(near_points(buffer.points(), {P(1, 0), P(-1, 0), P(-1, 0), P(1, 0)}));
    }
    // The ray at height 1.5 misses the circle; with no buffer the count is still checked.
    EXPECT_EQ(IntersectRayCircle(&above, 0, &centre, 1, nullptr), 0);
    {
        Buffer buffer;
        // The x axis meets the quarter from 0 to π/2 only at (1, 0).
        EXPECT_EQ(IntersectRayArc(&origin, 0, &centre, 1, 0, kPi / 2, 1, buffer), 1);
        EXPECT_EQ(IntersectRayArc(&origin, kPi / 2, &centre, 1, 0, kPi, -1, buffer),
                  1); // clockwise: the lower half
        EXPECT_TRUE(near_points(buffer.points(), {P(1, 0), P(0, -1)}));
    }
    {
        const Line2DRec chord = segment(-2, 0.5, 2, 0.5);
        const Line2DRec short_chord = segment(-0.5, 0.5, 0.5, 0.5);
        const Arc2DRec upper = arc(0, 0, 1, 0, kPi, 1);
        const Arc2DRec right_quarter = arc(0, 0, 1, 0, kPi / 2, 1);
        Buffer buffer;
        // The chord at y = 0.5 cuts the unit circle at x = ±√3/2. The upper half keeps both points
        // and the right quarter only the positive one. The short chord from -0.5 to 0.5 stays
        // inside the circle and gives none.
        EXPECT_EQ(IntersectLineArc(&chord, &upper, buffer), 2);
        EXPECT_EQ(IntersectLineArc(&chord, &right_quarter, buffer), 1);
        EXPECT_EQ(IntersectLineArc(&short_chord, &upper, buffer), 0);
        EXPECT_TRUE(near_points(buffer.points(),
                                {P(kHalfRoot3, 0.5), P(-kHalfRoot3, 0.5), P(kHalfRoot3, 0.5)}));
        // A null line or arc gives 0.
        EXPECT_EQ(IntersectLineArc(nullptr, &upper, buffer), 0);
        EXPECT_EQ(IntersectLineArc(&chord, nullptr, buffer), 0);
    }
}

TEST(Intersections, TwoCircles)
{
    const struct {
        Point2DRec centre1;
        double radius1;
        Point2DRec centre2;
        double radius2;
        std::vector<Point2DRec> points;
    } rows[] = {
        {P(0, 0), 1, P(1, 0), 1, {P(0.5, kHalfRoot3), P(0.5, -kHalfRoot3)}},
        {P(0, 0), 1, P(3, 0), 2, {P(1, 0)}}, // touching from outside
        {P(0, 0), 2, P(1, 0), 1, {P(2, 0)}}, // touching from inside
        {P(1, 0), 1, P(0, 0), 2, {P(2, 0)}},
        {P(0, 0), 1, P(5, 0), 1, {}},   // apart
        {P(0, 0), 3, P(0.5, 0), 1, {}}, // one inside the other
        {P(0, 0), 1, P(0, 0), 2, {}},   // concentric
        {P(2, 3), 1, P(2, 3), 1, {}},   // on one another: no single point
        {P(2, 3), 1, P(2.0000005, 3), 1.0000002, {}},
        {P(0, 0), 0.0000005, P(0, 0), 1, {}}, // a zero radius
    };
    // Radii 1 and 2 with centres 3 apart touch at (1, 0), since 1 + 2 = 3. Radii 2 and 1 with
    // centres 1 apart touch inside at (2, 0), since 2 - 1 = 1. A radius-1 circle at (0.5, 0) lies
    // within the radius-3 one and never reaches it.
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        const auto& row = rows[i];
        Buffer buffer;
        // The centres 5e-7 apart with radii 2e-7 apart would cross geometrically, yet that row
        // expects no points, the same as the equal circles before it.
        const int32_t count =
            IntersectCircleCircle(&row.centre1, row.radius1, &row.centre2, row.radius2, buffer);
        EXPECT_EQ(count, static_cast<int32_t>(row.points.size()));
        EXPECT_TRUE(near_points(buffer.points(), row.points));
        // The count is the same with no buffer.
        EXPECT_EQ(
            IntersectCircleCircle(&row.centre1, row.radius1, &row.centre2, row.radius2, nullptr),
            count);
    }
}

TEST(Intersections, TwoArcs)
{
    {
        // The same circles as IntersectCircleCircle's first row, in the reverse order.
        const Arc2DRec a = arc(0, 0, 1, 0, 2 * kPi, 1);
        const Arc2DRec b = arc(1, 0, 1, 0, 2 * kPi, 1);
        Buffer buffer;
        EXPECT_EQ(IntersectArcArc(&a, &b, buffer), 2);
        // Here the lower point comes first, where IntersectCircleCircle gave the upper one first.
        EXPECT_TRUE(near_points(buffer.points(), {P(0.5, -kHalfRoot3), P(0.5, kHalfRoot3)}));
    }
    {
        const Arc2DRec upper = arc(0, 0, 1, 0, kPi, 1);
        const Arc2DRec crossing = arc(1, 0, 1, 0, 2 * kPi, 1);
        Buffer buffer;
        // Only the crossing at (0.5, √3/2) lies on the upper half.
        EXPECT_EQ(IntersectArcArc(&upper, &crossing, buffer), 1);
        EXPECT_TRUE(near_points(buffer.points(), {P(0.5, kHalfRoot3)}));
    }
    {
        const Arc2DRec a = arc(0, 0, 1, 0, kPi, 1);
        const Arc2DRec same_circle = arc(0, 0, 1, kPi / 2, 1.5 * kPi, 1);
        // Overlapping arcs of one circle give no points.
        EXPECT_EQ(IntersectArcArc(&a, &same_circle, nullptr), 0);
    }
    {
        const Arc2DRec a = arc(0, 0, 1, -0.5, 0.5, 1);
        const Arc2DRec touching = arc(3, 0, 2, 2, 4, 1);
        const Arc2DRec away = arc(3, 0, 2, -0.5, 0.5, 1);
        Buffer buffer;
        // The short arc about angle 0 reaches (1, 0). That point lies at angle π on the circle
        // about (3, 0), inside the span 2 to 4. The arc near angle 0 of that circle faces away and
        // gives none.
        EXPECT_EQ(IntersectArcArc(&a, &touching, buffer), 1);
        EXPECT_EQ(IntersectArcArc(&a, &away, buffer), 0);
        EXPECT_TRUE(near_points(buffer.points(), {P(1, 0)}));
    }
    {
        // Circles apart by 1.2e-6 along the diagonal: they do not meet, but the end of
        // a and the start of b are equal within the tolerance square.
        const double d = (2 + 0.0000012) / std::sqrt(2.0);
        const Arc2DRec a = arc(0, 0, 1, kPi / 4 - 0.1, kPi / 4, 1);
        const Arc2DRec b = arc(d, d, 1, 1.25 * kPi, 1.25 * kPi + 0.1, 1);
        Buffer buffer;
        // The single point reported is a's end, (√0.5, √0.5).
        EXPECT_EQ(IntersectArcArc(&a, &b, buffer), 1);
        EXPECT_TRUE(near_points(buffer.points(), {P(std::sqrt(0.5), std::sqrt(0.5))}));
    }
    const Arc2DRec a = arc(0, 0, 1, 0, 1, 1);
    // A null arc on either side gives 0.
    EXPECT_EQ(IntersectArcArc(nullptr, &a, nullptr), 0);
    EXPECT_EQ(IntersectArcArc(&a, nullptr, nullptr), 0);
}

TEST(ScanLines, SegmentsAgainstAHorizontalLine)
{
    const struct {
        double y;
        Line2DRec line;
        std::vector<Point2DRec> points;
    } rows[] = {
        {0, segment(0, -1, 0, 1), {P(0, 0)}},
        {0.5, segment(0, 0, 2, 2), {P(0.5, 0.5)}},
        {0, segment(0, 0, 1, 1), {P(0, 0)}}, // the start on the line, going up
        {0, segment(0, 0, 1, -1), {}},       // going down
        {0, segment(1, 1, 0, 0), {P(0, 0)}}, // the end on the line, coming from above
        {0, segment(1, -1, 0, 0), {}},
        {0, segment(0, 0, 5, 0), {}}, // along the line
        {0, segment(0, 1, 5, 2), {}},
        {0.0000005, segment(0, 0, 1, 1), {P(0, 0)}}, // an end within the tolerance
    };
    // An end on the line counts only when the rest of the segment lies above it. So (0, 0) to (1,
    // 1) and (1, 1) to (0, 0) count, the two going below do not, and a segment along the line
    // gives nothing. In the last row the end lies 5e-7 below the line; it counts and is reported
    // at the end itself, (0, 0).
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        Buffer buffer;
        EXPECT_EQ(IntersectYLine(rows[i].y, &rows[i].line, buffer),
                  static_cast<int32_t>(rows[i].points.size()));
        EXPECT_TRUE(near_points(buffer.points(), rows[i].points));
        // The same with the axes exchanged.
        const Line2DRec swapped = segment(rows[i].line.start.y, rows[i].line.start.x,
                                          rows[i].line.end.y, rows[i].line.end.x);
        Buffer swapped_buffer;
        EXPECT_EQ(IntersectXLine(rows[i].y, &swapped, swapped_buffer),
                  static_cast<int32_t>(rows[i].points.size()));
        std::vector<Point2DRec> expected;
        for (const Point2DRec& p : rows[i].points)
            expected.push_back(P(p.y, p.x));
        EXPECT_TRUE(near_points(swapped_buffer.points(), expected));
    }
}

TEST(ScanLines, AVertexOnTheLineCountsForParity)
{
    // Two segments meeting at (0, 0) on the scan line y = 0.
    const struct {
        Line2DRec into;
        Line2DRec out_of;
        int32_t crossings;
    } rows[] = {
        {segment(-1, -1, 0, 0), segment(0, 0, 1, 1), 1}, // passing through
        {segment(-1, 1, 0, 0), segment(0, 0, 1, -1), 1},
        {segment(-1, 1, 0, 0), segment(0, 0, 1, 1), 2},   // touching from above
        {segment(-1, -1, 0, 0), segment(0, 0, 1, -1), 0}, // touching from below
    };
    // At the shared vertex (0, 0), each segment counts it when its other end is above the line.
    // Passing through counts the vertex once, touching from above twice, and touching from below
    // not at all. An even total therefore means no crossing.
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_EQ(IntersectYLine(0, &rows[i].into, nullptr) +
                      IntersectYLine(0, &rows[i].out_of, nullptr),
                  rows[i].crossings);
    }
}

TEST(ScanLines, AnEndOnTheLineAtCoordinatesTooLargeToMoveTheLine)
{
    // At 1e12 an offset of 2e-6 is below the spacing of doubles: the test above the
    // line cannot be made, and the end does not count (rather than recursing forever).
    const Line2DRec line = segment(0, 1e12, 1, 1e12 + 5);
    // The end lies on the line with the segment going up, the case that counts at small
    // coordinates.
    EXPECT_EQ(IntersectYLine(1e12, &line, nullptr), 0);
    const Line2DRec across = segment(0, 1e12 - 5, 1, 1e12 + 5);
    // A crossing inside the segment still counts.
    EXPECT_EQ(IntersectYLine(1e12, &across, nullptr), 1);
}

TEST(ScanLines, Arcs)
{
    const struct {
        double y;
        Arc2DRec arc;
        std::vector<Point2DRec> points;
    } rows[] = {
        {0, arc(0, 0, 1, 0, kPi, 1), {P(1, 0), P(-1, 0)}}, // both ends on the line, going up
        {0, arc(0, 0, 1, kPi, 2 * kPi, 1), {}},
        {0, arc(0, 0, 1, kPi, 0, -1), {P(1, 0), P(-1, 0)}},
        {0.5, arc(0, 0, 1, 0, 2 * kPi, 1), {P(kHalfRoot3, 0.5), P(-kHalfRoot3, 0.5)}},
        {1, arc(0, 0, 1, 0, 2 * kPi, 1), {}}, // tangent
        {0.5, arc(0, 0, 1, 0, kPi / 2, 1), {P(kHalfRoot3, 0.5)}},
        {0, arc(0, 0, 1, kPi / 2, 1.5 * kPi, 1), {P(-1, 0)}},
        {0, arc(0, 0, 1, 0, kPi / 2, 1), {P(1, 0)}},  // the start on the line
        {0, arc(0, 0, 1, 1.5 * kPi, 2 * kPi, 1), {}}, // the end on the line, from below
    };
    // As for segments, an end on the line counts when the arc leaves it upward or arrives from
    // above. The upper half from 0 to π gives both ends, in either direction, and the lower half
    // gives none. The quarter from 1.5π to 2π arrives from below and does not count, and the
    // tangent at y = 1 gives none.
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        Buffer buffer;
        EXPECT_EQ(IntersectYArc(rows[i].y, &rows[i].arc, buffer),
                  static_cast<int32_t>(rows[i].points.size()));
        EXPECT_TRUE(near_points(buffer.points(), rows[i].points));
        // Mirrored in the diagonal: x for y, and the arc the other way round.
        Arc2DRec mirrored = rows[i].arc;
        mirrored.start_angle = kPi / 2 - rows[i].arc.start_angle;
        mirrored.end_angle = kPi / 2 - rows[i].arc.end_angle;
        mirrored.direction = -rows[i].arc.direction;
        Buffer mirrored_buffer;
        EXPECT_EQ(IntersectXArc(rows[i].y, &mirrored, mirrored_buffer),
                  static_cast<int32_t>(rows[i].points.size()));
        std::vector<Point2DRec> expected;
        for (const Point2DRec& p : rows[i].points)
            expected.push_back(P(p.y, p.x));
        EXPECT_TRUE(near_points(mirrored_buffer.points(), expected));
    }
}

TEST(StickTo, Segments)
{
    const Point2DRec start = P(0, 0);
    const Point2DRec end = P(10, 0);
    const struct {
        Point2DRec point;
        Point2DRec snapped;
    } rows[] = {{P(5, 3), P(5, 0)}, {P(-2, 3), P(0, 0)}, {P(12, -1), P(10, 0)}, {P(5, 0), P(5, 0)}};
    // Points beyond either end go to that end: (-2, 3) to (0, 0) and (12, -1) to (10, 0). Between
    // the ends, a point goes to the foot of its perpendicular.
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.point.x << ", " << row.point.y);
        Point2DRec out{};
        StickToLine(&row.point, &start, &end, &out);
        EXPECT_TRUE(near_point(out, row.snapped));
    }
    const Point2DRec point = P(3, 5);
    Point2DRec out{};
    // The ray from the origin at π/4 runs along y = x, where (3, 5) projects to ((3 + 5)/2, (3 +
    // 5)/2) = (4, 4).
    StickToRay(&point, &start, kPi / 4, &out);
    EXPECT_TRUE(near_point(out, P(4, 4)));
}

TEST(StickTo, CirclesAndArcs)
{
    const Point2DRec centre = P(0, 0);
    const struct {
        Point2DRec point;
        Point2DRec on_circle;
    } circle_rows[] = {
        {P(3, 4), P(0.6, 0.8)},
        {P(0.3, 0.4), P(0.6, 0.8)}, // inside: the nearer point, on the point's side
        {P(0, 0), P(1, 0)},
    };
    // (3, 4) lies 5 from the centre and moves along that direction to (0.6, 0.8). The centre
    // itself has no direction and goes to the angle-0 point (1, 0).
    for (const auto& row : circle_rows) {
        SCOPED_TRACE(::testing::Message() << row.point.x << ", " << row.point.y);
        Point2DRec out{};
        StickToCircle(&row.point, &centre, 1, &out);
        EXPECT_TRUE(near_point(out, row.on_circle));
    }
    const struct {
        Point2DRec point;
        Point2DRec on_arc;
    } arc_rows[] = {
        {P(0, 2), P(0, 1)},         {P(-1, -1), P(0, 1)}, // as far from both ends: the end
        {P(-1, -0.9), P(0, 1)},     {P(-0.9, -1), P(1, 0)},
        {P(0.3, 0.4), P(0.6, 0.8)}, // inside the circle
    };
    // Points outside the quarter's sweep go to the nearer end: (-1, -0.9) is nearer (0, 1), and
    // (-0.9, -1) is nearer (1, 0).
    for (const auto& row : arc_rows) {
        SCOPED_TRACE(::testing::Message() << row.point.x << ", " << row.point.y);
        Point2DRec out{};
        StickToArc(&row.point, &centre, 1, 0, kPi / 2, 1, &out);
        EXPECT_TRUE(near_point(out, row.on_arc));
    }
}

}

}

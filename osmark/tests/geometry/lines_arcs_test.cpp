/*
 * Exercises the line and arc primitives as one table of expectations: lengths, angles and sweeps;
 * points and derivatives along an entity; whether a point lies on a segment or arc; how two
 * segments or two arcs relate; and the three arc fits. Across the rows a tolerance shows itself:
 * offsets of 5e-7 or 9e-7 count as coincident, while 2e-6 does not. Functions that write points
 * take a Buffer or nullptr. Table-driven cases carry a SCOPED_TRACE so a failing row names itself.
 */
#include "osmark/lines_arcs.h"

#include "geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lines_arcs_tests {

using namespace geometry_test;

namespace {

// The 5e-7 step on each axis puts the points about 7.1e-7 apart, inside the coincidence tolerance,
// so length and angle both come back exactly 0 rather than tiny values. Angles are reported as
// positive values, so straight down reads 1.5π rather than -π/2.
TEST(Lines, LengthAndAngleOfEqualPointsAreZero)
{
    const Point2DRec origin = P(0, 0);
    const Point2DRec near = P(0.0000005, 0.0000005);
    const Point2DRec down = P(0, -1);
    EXPECT_EQ(LineLength(&origin, &near), 0.0);
    EXPECT_EQ(LineAngle(&origin, &near), 0.0);
    EXPECT_EQ(LineAngle(&origin, &down), 1.5 * kPi);
    const Point2DRec far = P(3, 4);
    EXPECT_EQ(LineLength(&origin, &far), 5.0);
}

TEST(Lines, PointClampsTheParameterAndWritesDerivatives)
{
    const Point2DRec start = P(0, 0);
    const Point2DRec end = P(2, 0);
    const Point2DRec untouched = P(-9, -9);
    // Each row's count is how many records LinePoint writes: first the point, then the first
    // derivative, which for this segment is end minus start, (2, 0), then zero records. The
    // parameter is clamped, so -3 acts as 0, and values within 1e-6 of an end snap to it, so
    // 0.9999995 gives exactly (2, 0).
    const struct {
        double t;
        uint32_t count;
        std::vector<Point2DRec> written;
    } rows[] = {
        {0.5, 2, {P(1, 0), P(2, 0)}},
        {-3, 1, {P(0, 0)}},
        {0.9999995, 1, {P(2, 0)}},
        {0.0000009, 1, {P(0, 0)}},
        {0.5, 0, {P(1, 0), P(2, 0)}}, // a count of 0 writes two records
        {0.25, 4, {P(0.5, 0), P(2, 0), P(0, 0), P(0, 0)}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "t " << row.t << ", count " << row.count);
        // The output starts filled with the sentinel, and the expectation is padded with it too,
        // so a record written past count fails the exact comparison.
        std::vector<Point2DRec> output(6, untouched);
        LinePoint(&start, &end, row.t, row.count, output.data());
        std::vector<Point2DRec> expected = row.written;
        expected.resize(6, untouched);
        EXPECT_TRUE(near_points(output, expected, 0.0));
    }
}

// For a sloping segment the distance is taken along y, not square to the line. On the segment from
// (0, 0) to (1, 1000), shifting x by 1e-6 moves the line's y by 1e-3, so 0.500001 misses while a y
// offset of 5e-7 is on. Ends are extended by the tolerance whichever way the segment runs.
TEST(Lines, PointOnLineMeasuresVertically)
{
    const struct {
        Line2DRec line;
        Point2DRec point;
        int32_t on;
    } rows[] = {
        {segment(0, 0, 10, 0), P(5, 0.0000005), 1},
        {segment(0, 0, 10, 0), P(10.0000005, 0), 1},
        {segment(0, 0, 10, 0), P(10.000002, 0), 0},
        {segment(10, 0, 0, 0), P(-0.0000009, 0), 1},
        {segment(0, 0, 0, 10), P(0, 10.0000009), 1}, // vertical
        {segment(0, 10, 0, 0), P(0, -0.000002), 0},
        {segment(0, 0, 0, 10), P(0.000002, 5), 0},
        // Steep: 1e-6 off along x is 1e-3 off along y.
        {segment(0, 0, 1, 1000), P(0.5, 500.0000005), 1},
        {segment(0, 0, 1, 1000), P(0.500001, 500), 0},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_EQ(PointOnLine(&rows[i].line.start, &rows[i].line.end, &rows[i].point), rows[i].on);
    }
}

TEST(Lines, RelationsOfTwoLines)
{
    // LineIsEndToEnd returns 2 and writes the shared point when the first segment's end is the
    // second's start. It returns 3 when the first's start is the second's end. It returns 0 for a
    // segment against itself or for separate segments, and the buffer may be nullptr.
    const Line2DRec a = segment(0, 0, 1, 0);
    const Line2DRec b = segment(1, 0, 1, 1);
    Buffer meeting;
    EXPECT_EQ(LineIsEndToEnd(&a.start, &a.end, &b.start, &b.end, meeting), 2);
    EXPECT_TRUE(near_points(meeting.points(), {P(1, 0)}, 0.0));
    Buffer none;
    EXPECT_EQ(LineIsEndToEnd(&a.start, &a.end, &a.start, &a.end, none), 0); // embedded
    EXPECT_TRUE(none.points().empty());
    const Line2DRec away = segment(5, 5, 6, 6);
    EXPECT_EQ(LineIsEndToEnd(&a.start, &a.end, &away.start, &away.end, nullptr), 0);
    const Line2DRec reversed = segment(1, 0, 0, 0);
    EXPECT_EQ(LineIsEndToEnd(&reversed.start, &reversed.end, &b.end, &b.start, nullptr), 3);

    const Line2DRec inner = segment(1, 0, 2, 0);
    const Line2DRec outer = segment(0, 0, 4, 0);
    // Embedding ignores direction: outer against itself reversed is EmbeddedSame, and segments
    // meeting only at a corner are EmbeddedNone.
    EXPECT_EQ(LineIsEmbedded(&inner.start, &inner.end, &outer.start, &outer.end),
              EmbeddedFirstInSecond);
    EXPECT_EQ(LineIsEmbedded(&outer.start, &outer.end, &inner.start, &inner.end),
              EmbeddedSecondInFirst);
    EXPECT_EQ(LineIsEmbedded(&outer.start, &outer.end, &outer.end, &outer.start), EmbeddedSame);
    EXPECT_EQ(LineIsEmbedded(&a.start, &a.end, &b.start, &b.end), EmbeddedNone);

    const Line2DRec right = segment(2, 0, 6, 0);
    Buffer shared;
    // outer runs from 0 to 4 and right from 2 to 6 along y = 0, so the shared stretch is 2 to 4,
    // and both of its ends are written in that order. a and right, 0 to 1 against 2 to 6, share
    // nothing and give 0.
    EXPECT_EQ(LineOverlap(&outer.start, &outer.end, &right.start, &right.end, shared), 2);
    EXPECT_TRUE(near_points(shared.points(), {P(2, 0), P(4, 0)}, 0.0));
    // Lines that only share an end answer 2 with that point twice.
    Buffer corner;
    EXPECT_EQ(LineOverlap(&a.start, &a.end, &b.start, &b.end, corner), 2);
    EXPECT_TRUE(near_points(corner.points(), {P(1, 0), P(1, 0)}, 0.0));
    EXPECT_EQ(LineOverlap(&a.start, &a.end, &right.start, &right.end, nullptr), 0);
}

// ArcAngle is the sweep from start to end in the given direction, so 0 to π/2 clockwise is 1.5π.
// Direction 0 counts as counter-clockwise, and -7 counts as clockwise like -1. Equal ends, or ends
// 2π apart, mean a full turn, and an infinite angle yields 0. ArcLength is the radius times this
// sweep, hence 2 * sweep at radius 2.
TEST(Arcs, Sweep)
{
    const struct {
        double start;
        double end;
        int32_t direction;
        double sweep;
    } rows[] = {
        {0, kPi / 2, 1, kPi / 2},     {0, kPi / 2, -1, 1.5 * kPi},
        {0, kPi / 2, 0, kPi / 2}, // 0 reads as counter-clockwise
        {1, 1, 1, 2 * kPi},       // never a zero sweep
        {2 * kPi, 0, 1, 2 * kPi},     {0, 2 * kPi, -1, 2 * kPi},
        {1.5 * kPi, kPi / 2, 1, kPi}, {-kPi / 2, kPi / 2, -7, kPi},
        {HUGE_VAL, 1, 1, 0},          {1, HUGE_VAL, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.start << " to " << row.end << " direction " << row.direction);
        EXPECT_NEAR(ArcAngle(row.start, row.end, row.direction), row.sweep, kClose);
        EXPECT_NEAR(ArcLength(2, row.start, row.end, row.direction), 2 * row.sweep, kClose);
    }
}

// AngleBetween wraps angles, so 0 matches the end 2π, and a full circle from 1 to 1 holds 4. An
// angle 0.000002 past the end or before the start is out, while one 5e-7 before the start is still
// in. The angle π lies outside the counter-clockwise arc from 0 to π/2 but inside the clockwise
// one, which runs the long way round.
TEST(Arcs, AngleBetween)
{
    const struct {
        double start;
        double angle;
        double end;
        int32_t direction;
        int32_t between;
    } rows[] = {
        {0, kPi / 2, kPi, 1, 1},
        {0, kPi, kPi / 2, 1, 0},
        {0, kPi, kPi / 2, -1, 1},
        {1, 4, 1, 1, 1}, // a full circle holds every angle
        {0, 3, 2 * kPi, 1, 1},
        {kPi, 0, 2 * kPi, 1, 1},
        {kPi, 0.000002, 2 * kPi, 1, 0},
        {kPi / 2, 0, 0, 1, 1},                     // an end
        {kPi / 2, kPi / 2 - 0.0000005, kPi, 1, 1}, // within the tolerance of the start
        {kPi / 2, kPi / 2 - 0.000002, kPi, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.angle << " on " << row.start << " to " << row.end
                                          << " direction " << row.direction);
        EXPECT_EQ(AngleBetween(row.start, row.angle, row.end, row.direction), row.between);
    }
}

// (0, -1) sits at angle 1.5π: it is off the counter-clockwise half from 0 to π but on the
// clockwise one, which runs round through the bottom. A radius off by 2e-6 fails, and a null
// centre or point gives 0.
TEST(Arcs, PointOnArc)
{
    const Point2DRec centre = P(0, 0);
    const Point2DRec on = P(0, 1);
    const Point2DRec off_circle = P(0, 1.000002);
    const Point2DRec off_arc = P(0, -1);
    EXPECT_EQ(PointOnArc(&centre, 1, 0, kPi, 1, &on), 1);
    EXPECT_EQ(PointOnArc(&centre, 1, 0, kPi, 1, &off_circle), 0);
    EXPECT_EQ(PointOnArc(&centre, 1, 0, kPi, 1, &off_arc), 0);
    EXPECT_EQ(PointOnArc(&centre, 1, 0, kPi, -1, &off_arc), 1);
    EXPECT_EQ(PointOnArc(nullptr, 1, 0, kPi, 1, &on), 0);
    EXPECT_EQ(PointOnArc(&centre, 1, 0, kPi, 1, nullptr), 0);
}

// Record 0 is the point at parameter t of the sweep, and record 1 is the tangent in the arc's
// direction; with count 2 the third record keeps its sentinel. At t 0.5 the counter-clockwise
// quarter reaches angle π/4, so the point is (h, h) with h = √0.5.
TEST(Arcs, PointAndTangentRunInTheArcsDirection)
{
    const Point2DRec centre = P(0, 0);
    const double h = std::sqrt(0.5);
    Point2DRec output[3] = {P(9, 9), P(9, 9), P(9, 9)};
    ArcPoint(&centre, 1, 0, kPi / 2, 1, 0.5, 2, output);
    EXPECT_TRUE(near_point(output[0], P(h, h)));
    EXPECT_TRUE(near_point(output[1], P(-h, h)));
    EXPECT_TRUE(near_point(output[2], P(9, 9), 0.0));
    // Clockwise from 0 to π/2 sweeps 1.5π, and half of that lands at -0.75π, giving (-h, -h). The
    // tangent points clockwise, (-h, h), and a count of 3 writes (0, 0) as the third record.
    ArcPoint(&centre, 1, 0, kPi / 2, -1, 0.5, 3, output); // clockwise: the long way round
    EXPECT_TRUE(near_point(output[0], P(-h, -h)));
    EXPECT_TRUE(near_point(output[1], P(-h, h)));
    EXPECT_TRUE(near_point(output[2], P(0, 0), 0.0));
    // The end of an arc that passes angle 0.
    ArcPoint(&centre, 2, 1.5 * kPi, kPi / 2, 1, 1, 1, output);
    EXPECT_TRUE(near_point(output[0], P(0, 2)));
}

// ArcEval writes count points with the parameter stepped evenly from its first value to its last.
// For example, 0 to 1 in 5 points takes quarter steps of the π/2 sweep, π/8 apart. A single point
// takes the first value only. On the clockwise arc from π/2 to 0 with t running from 1 to 0, t 1
// is angle 0, so the points run from at(0) back to at(π/2).
TEST(Arcs, EvalSpacesThePointsEvenlyBetweenTheEnds)
{
    const Point2DRec centre = P(1, 1);
    const auto at = [](double angle) {
        return P(1 + 2 * std::cos(angle), 1 + 2 * std::sin(angle));
    };
    {
        Buffer buffer;
        EXPECT_EQ(ArcEval(&centre, 2, 0, kPi / 2, 1, 0, 1, 1, buffer), 1);
        EXPECT_TRUE(near_points(buffer.points(), {at(0)}));
    }
    {
        Buffer buffer;
        EXPECT_EQ(ArcEval(&centre, 2, 0, kPi / 2, 1, 0.5, 1, 2, buffer), 2);
        EXPECT_TRUE(near_points(buffer.points(), {at(kPi / 4), at(kPi / 2)}));
    }
    {
        Buffer buffer;
        EXPECT_EQ(ArcEval(&centre, 2, 0, kPi / 2, 1, 0, 1, 5, buffer), 5);
        EXPECT_TRUE(near_points(buffer.points(),
                                {at(0), at(kPi / 8), at(kPi / 4), at(3 * kPi / 8), at(kPi / 2)}));
    }
    {
        Buffer buffer; // clockwise, and t running backwards
        EXPECT_EQ(ArcEval(&centre, 2, kPi / 2, 0, -1, 1, 0, 3, buffer), 3);
        EXPECT_TRUE(near_points(buffer.points(), {at(0), at(kPi / 4), at(kPi / 2)}));
    }
    Buffer unused;
    // A count of 0, a radius below the tolerance, a null centre or a null buffer each return 0 and
    // leave the buffer empty.
    EXPECT_EQ(ArcEval(&centre, 2, 0, 1, 1, 0, 1, 0, unused), 0);
    EXPECT_EQ(ArcEval(&centre, 0.0000005, 0, 1, 1, 0, 1, 3, unused), 0);
    EXPECT_EQ(ArcEval(nullptr, 2, 0, 1, 1, 0, 1, 3, unused), 0);
    EXPECT_EQ(ArcEval(&centre, 2, 0, 1, 1, 0, 1, 3, nullptr), 0);
    EXPECT_TRUE(unused.points().empty());
}

// Embedding compares centre, radius and the swept range. The clockwise arc from π/2 to 0 covers
// the same quarter as the counter-clockwise one from 0 to π/2, so it is EmbeddedSame. A centre
// moved by 0.5, or a radius off by 2e-6, gives EmbeddedNone.
TEST(Arcs, RelationsOfTwoArcs)
{
    const Point2DRec c = P(0, 0);
    const Point2DRec elsewhere = P(0.5, 0);
    EXPECT_EQ(ArcIsEmbedded(&c, 1, 0, kPi / 2, 1, &c, 1, 0, kPi, 1), EmbeddedFirstInSecond);
    EXPECT_EQ(ArcIsEmbedded(&c, 1, 0, kPi, 1, &c, 1, 0, kPi / 2, 1), EmbeddedSecondInFirst);
    EXPECT_EQ(ArcIsEmbedded(&c, 1, kPi / 2, 0, -1, &c, 1, 0, kPi / 2, 1), EmbeddedSame);
    EXPECT_EQ(ArcIsEmbedded(&c, 1, 0, kPi / 2, 1, &c, 1, kPi, 1.5 * kPi, 1), EmbeddedNone);
    // Both ends of the short arc lie on the long one, but its middle does not.
    EXPECT_EQ(ArcIsEmbedded(&c, 1, 1.75 * kPi, 0.25 * kPi, 1, &c, 1, 0.25 * kPi, 1.75 * kPi, 1),
              EmbeddedNone);
    EXPECT_EQ(ArcIsEmbedded(&c, 1, 0, kPi / 2, 1, &elsewhere, 1, 0, kPi / 2, 1), EmbeddedNone);
    EXPECT_EQ(ArcIsEmbedded(&c, 1, 0, kPi / 2, 1, &c, 1.000002, 0, kPi / 2, 1), EmbeddedNone);

    Buffer meeting;
    // As for lines, 2 means the first arc's end is the second's start. The result 5 comes when two
    // halves close a circle, and then both meeting points are written, the second arc's start
    // before its end. Arcs where one embeds the other give 0.
    EXPECT_EQ(ArcIsEndToEnd(&c, 1, 0, kPi / 2, 1, &c, 1, kPi / 2, kPi, 1, meeting), 2);
    EXPECT_TRUE(near_points(meeting.points(), {P(0, 1)}));
    Buffer loop;
    EXPECT_EQ(ArcIsEndToEnd(&c, 1, 0, kPi, 1, &c, 1, kPi, 2 * kPi, 1, loop), 5);
    EXPECT_TRUE(near_points(loop.points(), {P(-1, 0), P(1, 0)}));
    EXPECT_EQ(ArcIsEndToEnd(&c, 1, 0, kPi / 2, 1, &c, 1, 0, kPi, 1, nullptr), 0); // embedded

    Buffer shared;
    // The quarters 0 to π/2 and π/4 to 3π/4 share the stretch from π/4 to π/2, and both of its
    // ends are written. Quarters on opposite sides share nothing and give 0.
    EXPECT_EQ(ArcsOverlap(&c, 1, 0, kPi / 2, 1, &c, 1, kPi / 4, 3 * kPi / 4, 1, shared), 2);
    EXPECT_TRUE(near_points(shared.points(), {P(std::sqrt(0.5), std::sqrt(0.5)), P(0, 1)}));
    EXPECT_EQ(ArcsOverlap(&c, 1, 0, kPi / 2, 1, &c, 1, kPi, 1.5 * kPi, 1, nullptr), 0);
}

// The circle through (0, 0), a middle point and (2, 0) is the unit circle about (1, 0) for both
// rows. The direction comes from the side the middle point lies on: passing through (1, 1) runs
// clockwise from π to 0, and passing through (1, -1) runs counter-clockwise. Collinear points or a
// null output give 0.
TEST(ArcFitting, ThroughThreePoints)
{
    const struct {
        Point2DRec middle;
        int32_t direction;
    } rows[] = {{P(1, 1), -1}, {P(1, -1), 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.direction);
        const Point2DRec start = P(0, 0);
        const Point2DRec end = P(2, 0);
        Point2DRec centre{};
        double radius = 0, start_angle = 0, end_angle = 0;
        int32_t direction = 0;
        ASSERT_EQ(FitArc3Points(&start, &row.middle, &end, &centre, &radius, &start_angle,
                                &end_angle, &direction),
                  1);
        EXPECT_TRUE(near_point(centre, P(1, 0)));
        EXPECT_NEAR(radius, 1, kClose);
        EXPECT_NEAR(start_angle, kPi, kClose);
        EXPECT_NEAR(end_angle, 0, kClose);
        EXPECT_EQ(direction, row.direction);
    }
    const Point2DRec a = P(0, 0), b = P(1, 1), c = P(2, 2);
    Point2DRec centre{};
    double radius = 0, start_angle = 0, end_angle = 0;
    int32_t direction = 0;
    EXPECT_EQ(FitArc3Points(&a, &b, &c, &centre, &radius, &start_angle, &end_angle, &direction), 0);
    const Point2DRec end = P(2, 0);
    EXPECT_EQ(FitArc3Points(&a, &b, &end, nullptr, &radius, &start_angle, &end_angle, &direction),
              0);
}

// Two points 2 apart with a span of π/2 give radius 1 / sin(π/4) = √2. The centres lie on either
// side of the chord, at (0, 1) and (0, -1), and both arcs are counter-clockwise. Seen from (0, 1),
// the start (-1, 0) lies at 1.25π; seen from (0, -1), the end (1, 0) lies at 0.25π.
TEST(ArcFitting, TwoPointsAndASpan)
{
    const Point2DRec start = P(-1, 0);
    const Point2DRec end = P(1, 0);
    Point2DRec centres[2];
    double radii[2], starts[2], ends[2];
    int32_t directions[2];
    ASSERT_EQ(FitArc2PointsSpan(&start, &end, kPi / 2, centres, radii, starts, ends, directions),
              2);
    EXPECT_TRUE(near_points({centres[0], centres[1]}, {P(0, 1), P(0, -1)}));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(radii[i], std::sqrt(2.0), kClose);
        EXPECT_EQ(directions[i], 1);
        EXPECT_NEAR(ArcAngle(starts[i], ends[i], 1), kPi / 2, kClose);
    }
    // The left arc runs from the start point, the right one from the end point.
    EXPECT_NEAR(starts[0], 1.25 * kPi, kClose);
    EXPECT_NEAR(starts[1], 0.25 * kPi, kClose);

    // A whole turn (and so also two) puts the centres at infinity: no arc.
    for (const double span : {2 * kPi, 4 * kPi, 2 * kPi + 0.0000005, 0.0, 0.0000009}) {
        // A span of 0, or one within 9e-7 of it, returns 0 just as whole turns do.
        SCOPED_TRACE(span);
        EXPECT_EQ(FitArc2PointsSpan(&start, &end, span, centres, radii, starts, ends, directions),
                  0);
    }
    // Coincident points or a null output array return 0.
    EXPECT_EQ(FitArc2PointsSpan(&start, &start, kPi / 2, centres, radii, starts, ends, directions),
              0);
    EXPECT_EQ(FitArc2PointsSpan(&start, &end, kPi / 2, centres, radii, nullptr, ends, directions),
              0);
}

// The arc leaves (0, 0) along the tangent and ends at (1, 1). Heading along +x, it turns left
// about (0, 1), counter-clockwise from 1.5π to 0. Heading along +y, it turns right about (1, 0),
// clockwise from π to π/2. A tangent along the chord, or coincident points, give 0.
TEST(ArcFitting, TwoPointsAndAStartTangent)
{
    const Point2DRec start = P(0, 0);
    const Point2DRec end = P(1, 1);
    const struct {
        Point2DRec tangent;
        Point2DRec centre;
        double start_angle;
        double end_angle;
        int32_t direction;
    } rows[] = {
        {P(1, 0), P(0, 1), 1.5 * kPi, 0, 1},
        {P(0, 1), P(1, 0), kPi, kPi / 2, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.direction);
        Point2DRec centre{};
        double radius = 0, start_angle = 0, end_angle = 0;
        int32_t direction = 0;
        ASSERT_EQ(FitArc2PointsVector(&start, &end, &row.tangent, &centre, &radius, &start_angle,
                                      &end_angle, &direction),
                  1);
        EXPECT_TRUE(near_point(centre, row.centre));
        EXPECT_NEAR(radius, 1, kClose);
        EXPECT_NEAR(start_angle, row.start_angle, kClose);
        EXPECT_NEAR(end_angle, row.end_angle, kClose);
        EXPECT_EQ(direction, row.direction);
    }
    const Point2DRec along_chord = P(2, 2);
    Point2DRec centre{};
    double radius = 0, start_angle = 0, end_angle = 0;
    int32_t direction = 0;
    EXPECT_EQ(FitArc2PointsVector(&start, &end, &along_chord, &centre, &radius, &start_angle,
                                  &end_angle, &direction),
              0);
    EXPECT_EQ(FitArc2PointsVector(&start, &start, &rows[0].tangent, &centre, &radius, &start_angle,
                                  &end_angle, &direction),
              0);
}

// A direction of -5 comes back as -1, and the clockwise quarter from angle 0 ends at 1.5π. For a
// full span the start is set to 0 and the end to 2π exactly, whatever angle the point lies at:
// here the point lies at π/2, with radius 3.
TEST(ArcFitting, CentrePointSpanAndDirection)
{
    const Point2DRec centre = P(0, 0);
    const Point2DRec point = P(1, 0);
    Point2DRec out_centre = P(9, 9);
    double radius = 0, start_angle = 0, end_angle = 0;
    int32_t direction = 0;
    ASSERT_EQ(FitArcCentrePointSpanDir(&centre, &point, kPi / 2, -5, &out_centre, &radius,
                                       &start_angle, &end_angle, &direction),
              1);
    EXPECT_EQ(direction, -1);
    EXPECT_NEAR(start_angle, 0, kClose);
    EXPECT_NEAR(end_angle, 1.5 * kPi, kClose);
    const Point2DRec above = P(0, 3);
    ASSERT_EQ(FitArcCentrePointSpanDir(&centre, &above, 2 * kPi, 1, &out_centre, &radius,
                                       &start_angle, &end_angle, &direction),
              1);
    EXPECT_EQ(start_angle, 0.0);
    EXPECT_EQ(end_angle, 2 * kPi);
    EXPECT_NEAR(radius, 3, kClose);

    // On the centre: 0, after direction, centre and radius were written.
    const Point2DRec on_centre = P(0.0000005, 0);
    // Resetting the sentinel shows that the centre is written even though the call fails.
    out_centre = P(9, 9);
    EXPECT_EQ(FitArcCentrePointSpanDir(&centre, &on_centre, 1, 3, &out_centre, &radius,
                                       &start_angle, &end_angle, &direction),
              0);
    EXPECT_EQ(direction, 1);
    EXPECT_TRUE(near_point(out_centre, centre, 0.0));
    EXPECT_EQ(radius, 0.0);
    // ArcAngle reads direction 0 as counter-clockwise, but this fit returns 0 for it.
    EXPECT_EQ(FitArcCentrePointSpanDir(&centre, &point, 1, 0, &out_centre, &radius, &start_angle,
                                       &end_angle, &direction),
              0);
}

}

}

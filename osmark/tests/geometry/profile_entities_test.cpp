/*
 * Tests the profile entity routines on lines and arcs built by line_entity and arc_entity. An arc
 * keeps its centre in d1 and d2, its radius in d3, its start and end angles in d4 and d5, and a
 * direction sign. The routines covered are evaluation at a parameter t from 0 to 1, tangents,
 * length, copy, reverse, extents, point-on tests, closest point, choosing a point among
 * candidates, moving an end, splitting and intersection. The point-on tests use the tolerance set
 * by ProfileEntitySetAccuracy, which AccuracyScope changes for a single test and then puts back.
 * Null pointers and entities with no type are expected to return 0 rather than fail.
 */
#include "osmark/profile_entities.h"

#include "geometry_test_support.h"
#include "osmark/testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace profile_entities_tests {

using namespace geometry_test;

namespace {

// Sets the entity accuracy for one test and puts the previous value back.
struct AccuracyScope {
    // Holds the accuracy that was in force before, as returned by the setter, which gives back the
    // old value.
    double previous;
    explicit AccuracyScope(double accuracy) : previous(ProfileEntitySetAccuracy(accuracy)) {}
    // Restoring the accuracy keeps a coarse or zero tolerance from leaking into later tests.
    ~AccuracyScope() { ProfileEntitySetAccuracy(previous); }
};

TEST(ProfileEntities, EvaluationAndTangents)
{
    const ProfileEntityRec line = line_entity(0, 0, 2, 0);
    const struct {
        double t;
        Point2DRec point;
    } rows[] = {{-3, P(0, 0)}, {0.9999995, P(2, 0)}, {0.5, P(1, 0)}};
    for (const auto& row : rows) {
        Point2DRec point{};
        EXPECT_EQ(ProfileEntityPoint(&line, row.t, 1, &point), 1);
        EXPECT_TRUE(near_point(point, row.point, 0.0)) << row.t;
    }
    Point2DRec tangent{};
    EXPECT_EQ(ProfileEntityTangent(&line, 0.3, &tangent), 1);
    EXPECT_TRUE(near_point(tangent, P(2, 0), 0.0)); // as long as the line
    // This arc runs clockwise from 90 degrees down to 0. At its start (0, 3), moving clockwise
    // points along +x. An arc's tangent is expected to be a unit vector, while a line's tangent is
    // as long as the line.
    const ProfileEntityRec clockwise = arc_entity(0, 0, 3, kPi / 2, 0, -1);
    EXPECT_EQ(ProfileEntityTangent(&clockwise, 0, &tangent), 1);
    EXPECT_TRUE(near_point(tangent, P(1, 0)));
    Point2DRec pair[2];
    EXPECT_EQ(ProfileEntityPoint(&clockwise, 0.5, 2, pair), 1);
    // Halfway from 90 degrees to 0 is 45 degrees, so on radius 3 the point is (3√0.5, 3√0.5).
    EXPECT_TRUE(near_point(pair[0], P(3 * std::sqrt(0.5), 3 * std::sqrt(0.5))));

    ProfileEntityRec none{};
    // An initialised entity has no type, so evaluation and tangents return 0.
    ProfileEntityInitialise(&none);
    EXPECT_EQ(ProfileEntityPoint(&none, 0, 1, pair), 0);
    EXPECT_EQ(ProfileEntityTangent(&none, 0, &tangent), 0);
    EXPECT_EQ(ProfileEntityPoint(nullptr, 0, 1, pair), 0);
    EXPECT_EQ(ProfileEntityPoint(&line, 0, 1, nullptr), 0);
    EXPECT_EQ(ProfileEntityInitialise(nullptr), nullptr);
}

TEST(ProfileEntities, LengthCopyAndReverse)
{
    const ProfileEntityRec line = line_entity(0, 0, 3, 4, 77);
    const ProfileEntityRec arc = arc_entity(1, 1, 2, 0, kPi / 2, 1, 78);
    // The line from (0, 0) to (3, 4) has length 5. A quarter turn of radius 2 has length 2 × π/2 =
    // π.
    EXPECT_EQ(ProfileEntityLength(&line), 5.0);
    EXPECT_NEAR(ProfileEntityLength(&arc), kPi, kClose);
    ProfileEntityRec none{};
    EXPECT_EQ(ProfileEntityLength(&none), 0.0);
    EXPECT_EQ(ProfileEntityLength(nullptr), 0.0);

    ProfileEntityRec copy{};
    ASSERT_EQ(ProfileEntityCopy(&copy, &arc), 1);
    EXPECT_EQ(copy.user, 78u);
    EXPECT_EQ(copy.d5, kPi / 2);
    ProfileEntityRec invalid = line;
    // Type 3 is rejected, and the destination keeps the arc copied into it just before.
    invalid.type = 3;
    EXPECT_EQ(ProfileEntityCopy(&copy, &invalid), 0);
    EXPECT_EQ(copy.type, static_cast<uint32_t>(EntityTypeArc)); // untouched
    EXPECT_EQ(ProfileEntityCopy(nullptr, &line), 0);

    ProfileEntityRec reversed = line;
    // Reversing a line swaps its ends. Reversing an arc swaps d4 and d5 and flips the direction,
    // so the arc covers the same points in the opposite order.
    ProfileEntityReverse(&reversed);
    EXPECT_TRUE(near_point(start_of(reversed), P(3, 4), 0.0));
    EXPECT_TRUE(near_point(end_of(reversed), P(0, 0), 0.0));
    reversed = arc;
    ProfileEntityReverse(&reversed);
    EXPECT_EQ(reversed.d4, kPi / 2);
    EXPECT_EQ(reversed.d5, 0.0);
    EXPECT_EQ(reversed.direction, -1);
    EXPECT_TRUE(near_point(start_of(reversed), end_of(arc)));
    EXPECT_TRUE(near_point(end_of(reversed), start_of(arc)));
    // Direction 0 reads as counter-clockwise: its reverse is clockwise.
    ProfileEntityRec unset = arc_entity(0, 0, 1, 0, 1, 0);
    ProfileEntityReverse(&unset);
    EXPECT_EQ(unset.direction, -1);
}

TEST(ProfileEntities, Extents)
{
    const struct {
        ProfileEntityRec entity;
        Rectangle2DRec extents;
    } rows[] = {
        {arc_entity(0, 0, 1, 0, kPi / 2, 1), {P(0, 0), P(1, 1)}},
        {arc_entity(0, 0, 1, 0, 2 * kPi, 1), {P(-1, -1), P(1, 1)}},
        {arc_entity(0, 0, 1, 0, kPi / 2, -1), {P(-1, -1), P(1, 1)}}, // the long way round
        {arc_entity(2, 3, 1, 1.5 * kPi, kPi / 2, 1), {P(2, 2), P(3, 4)}},
        {line_entity(3, 4, 1, -2), {P(1, -2), P(3, 4)}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        // The extents start at (9, 9), which shows that the call writes both corners.
        Rectangle2DRec extents{P(9, 9), P(9, 9)};
        EXPECT_EQ(ProfileEntityExtents(&rows[i].entity, &extents), 1);
        EXPECT_TRUE(near_point(extents.min, rows[i].extents.min));
        EXPECT_TRUE(near_point(extents.max, rows[i].extents.max));
    }
    ProfileEntityRec none{};
    Rectangle2DRec extents{P(9, 9), P(9, 9)};
    // An entity with no type returns 0 and sets both corners to the origin.
    EXPECT_EQ(ProfileEntityExtents(&none, &extents), 0);
    EXPECT_TRUE(near_point(extents.min, P(0, 0), 0.0));
    EXPECT_TRUE(near_point(extents.max, P(0, 0), 0.0));
}

TEST(ProfileEntities, PointOnWithParameter)
{
    const ProfileEntityRec line = line_entity(0, 0, 10, 0);
    const ProfileEntityRec quarter = arc_entity(0, 0, 1, 0, kPi / 2, 1);
    const ProfileEntityRec dot = line_entity(1, 1, 1.0000005, 1);
    const double h = std::sqrt(0.5);
    const struct {
        const ProfileEntityRec& entity;
        Point2DRec point;
        int32_t on;
        double t;
    } rows[] = {
        {line, P(5, 0), 1, 0.5},
        {line, P(5, 0.0000005), 1, 0.5},
        {line, P(5, 0.000002), 0, -1},
        {line, P(10.000002, 0), 0, -1}, // beyond the end
        {line, P(0, 0), 1, 0},
        {dot, P(1, 1), 1, 0},     // a zero-length line
        {quarter, P(1, 0), 1, 0}, // the start is at 0, not a whole turn on
        {quarter, P(1, -0.0000005), 1, 0},
        {quarter, P(h, h), 1, 0.5},
        {quarter, P(0, 1), 1, 1},
        {quarter, P(-h, -h), 0, -1},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        double t = -1;
        EXPECT_EQ(PointOnProfileEntity(&rows[i].entity, &rows[i].point, &t), rows[i].on);
        EXPECT_NEAR(t, rows[i].t, kClose);
        // A null t pointer is accepted and gives the same answer.
        EXPECT_EQ(PointOnProfileEntity(&rows[i].entity, &rows[i].point, nullptr), rows[i].on);
    }
}

TEST(ProfileEntities, AccuracyIsTheToleranceOfTheEntityTests)
{
    const ProfileEntityRec line = line_entity(0, 0, 10, 0);
    const ProfileEntityRec circle = arc_entity(0, 0, 1, 0, 2 * kPi, 1);
    const Point2DRec off_line = P(5, 0.0005);
    const Point2DRec off_circle = P(1.0005, 0);
    {
        AccuracyScope coarse(1e-3);
        // With a tolerance of 1e-3, points 0.0005 off the line and off the circle count as on
        // them.
        EXPECT_EQ(PointOnProfileEntity(&line, &off_line, nullptr), 1);
        EXPECT_EQ(PointOnProfileEntity(&circle, &off_circle, nullptr), 1);
        EXPECT_EQ(ProfileEntitySetAccuracy(1e-3), 1e-3);
    }
    {
        AccuracyScope exact(-1); // stored as 0: with strict tests nothing is on anything
        EXPECT_EQ(ProfileEntitySetAccuracy(0), 0.0);
        const Point2DRec on = P(5, 0);
        const Point2DRec on_circle = P(1, 0);
        EXPECT_EQ(PointOnProfileEntity(&line, &on, nullptr), 0);
        EXPECT_EQ(PointOnProfileEntity(&circle, &on_circle, nullptr), 0);
    }
    // Once the scopes have closed, the default tolerance again rejects the point 0.0005 off the
    // line.
    EXPECT_EQ(PointOnProfileEntity(&line, &off_line, nullptr), 0);
}

TEST(ProfileEntities, ClosestPoint)
{
    const ProfileEntityRec line = line_entity(0, 0, 10, 0);
    const ProfileEntityRec quarter = arc_entity(0, 0, 1, 0, kPi / 2, 1);
    const Point2DRec point = P(-1, -1);
    Point2DRec out{};
    // Projecting (-1, -1) onto the line falls before its start, so the start (0, 0) is the closest
    // point. Both ends of the quarter arc lie √5 from (-1, -1), and the end (0, 1) is expected.
    ProfileEntityPointClosestTo(&line, &point, &out);
    EXPECT_TRUE(near_point(out, P(0, 0)));
    ProfileEntityPointClosestTo(&quarter, &point, &out);
    EXPECT_TRUE(near_point(out, P(0, 1)));
    // A null entity is expected to be accepted without a result being checked.
    ProfileEntityPointClosestTo(nullptr, &point, &out);
}

TEST(ProfileEntities, FirstPointOn)
{
    const ProfileEntityRec line = line_entity(0, 0, 10, 0);
    const std::vector<Point2DRec> points = {P(5, 0), P(2.000005, 0), P(2, 0), P(0, 0),
                                            P(8, 0), P(10, 0),       P(3, 1)};
    const struct {
        int32_t from_start;
        int32_t keep_end;
        Point2DRec chosen;
    } rows[] = {
        {1, 0, P(2.000005, 0)}, // the start is passed over; of near-equal t the first wins
        {1, 1, P(0, 0)},
        {0, 0, P(8, 0)},
        {0, 1, P(10, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "from start " << row.from_start << ", keep end " << row.keep_end);
        Point2DRec out{};
        EXPECT_EQ(ProfileEntityFirstPointOn(&line, points.data(),
                                            static_cast<uint32_t>(points.size()), row.from_start,
                                            row.keep_end, &out),
                  1);
        EXPECT_TRUE(near_point(out, row.chosen, 0.0));
    }
    const Point2DRec off[] = {P(3, 1), P(4, 1)};
    Point2DRec out = P(9, 9);
    // When no point is on the line, the call returns 0, but out still receives the first
    // candidate, (3, 1).
    EXPECT_EQ(ProfileEntityFirstPointOn(&line, off, 2, 1, 0, &out), 0);
    EXPECT_TRUE(near_point(out, P(3, 1), 0.0));
    out = P(9, 9);
    EXPECT_EQ(ProfileEntityFirstPointOn(&line, nullptr, 0, 1, 0, &out), 0);
    EXPECT_TRUE(near_point(out, P(9, 9), 0.0));

    // On an arc, the point at the start is the furthest from the end.
    const ProfileEntityRec quarter = arc_entity(0, 0, 1, 0, kPi / 2, 1);
    const double h = std::sqrt(0.5);
    const Point2DRec on_arc[] = {P(1, 0), P(h, h)};
    // Counting from the end, the largest t short of the end wins. Here that is (h, h) at t = 0.5
    // rather than (1, 0) at t = 0.
    EXPECT_EQ(ProfileEntityFirstPointOn(&quarter, on_arc, 2, 0, 0, &out), 1);
    EXPECT_TRUE(near_point(out, P(h, h), 0.0));
    EXPECT_EQ(ProfileEntityFirstPointOn(&quarter, on_arc, 2, 1, 1, &out), 1);
    EXPECT_TRUE(near_point(out, P(1, 0), 0.0));
}

TEST(ProfileEntities, MovingAnEnd)
{
    ProfileEntityRec line = line_entity(0, 0, 4, 0, 5);
    const Point2DRec start = P(0, 0);
    // End index 0 is the end and index 1 is the start. Moving the end onto the start leaves a
    // zero-length line, so the call returns 0 but keeps the move.
    EXPECT_EQ(ProfileEntityChangeEndPoint(&line, 0, &start), 0);
    EXPECT_TRUE(near_point(end_of(line), P(0, 0), 0.0)); // the move is kept
    const Point2DRec new_start = P(-1, 2);
    EXPECT_EQ(ProfileEntityChangeEndPoint(&line, 1, &new_start), 1);
    EXPECT_TRUE(near_point(start_of(line), P(-1, 2), 0.0));

    ProfileEntityRec arc = arc_entity(0, 0, 1, 0, kPi / 2, 1, 9);
    const Point2DRec left = P(-1, 0);
    // Moving the arc's end to (-1, 0) keeps its centre and radius and sets the end angle to π. The
    // direction and the user value stay the same.
    ASSERT_EQ(ProfileEntityChangeEndPoint(&arc, 0, &left), 1);
    EXPECT_TRUE(near_point(P(arc.d1, arc.d2), P(0, 0)));
    EXPECT_NEAR(arc.d3, 1, kClose);
    EXPECT_NEAR(arc.d4, 0, kClose);
    EXPECT_NEAR(arc.d5, kPi, kClose);
    EXPECT_EQ(arc.direction, 1);
    EXPECT_EQ(arc.user, 9u);
    // An arc whose ends would meet cannot be fitted: unchanged.
    const ProfileEntityRec before = arc;
    const Point2DRec onto_start = P(1, 0);
    EXPECT_EQ(ProfileEntityChangeEndPoint(&arc, 0, &onto_start), 0);
    EXPECT_EQ(arc.d5, before.d5);
    EXPECT_EQ(arc.d3, before.d3);
    ProfileEntityRec none{};
    // An entity with no type cannot have an end moved.
    EXPECT_EQ(ProfileEntityChangeEndPoint(&none, 0, &onto_start), 0);
}

TEST(ProfileEntities, Split)
{
    const ProfileEntityRec line = line_entity(0, 0, 4, 0, 12);
    const Point2DRec at = P(1, 0);
    ProfileEntityRec parts[2];
    // Both parts keep the user value of the entity that was split.
    ASSERT_EQ(ProfileEntitySplit(&line, &at, parts), 1);
    EXPECT_TRUE(near_point(start_of(parts[0]), P(0, 0), 0.0));
    EXPECT_TRUE(near_point(end_of(parts[0]), P(1, 0), 0.0));
    EXPECT_TRUE(near_point(start_of(parts[1]), P(1, 0), 0.0));
    EXPECT_TRUE(near_point(end_of(parts[1]), P(4, 0), 0.0));
    EXPECT_EQ(parts[0].user, 12u);
    EXPECT_EQ(parts[1].user, 12u);

    const ProfileEntityRec half = arc_entity(0, 0, 1, 0, kPi, 1);
    const Point2DRec top = P(0, 1);
    // Splitting the half circle at its top, angle π/2, gives arcs from 0 to π/2 and from π/2 to π.
    ASSERT_EQ(ProfileEntitySplit(&half, &top, parts), 1);
    EXPECT_NEAR(parts[0].d4, 0, kClose);
    EXPECT_NEAR(parts[0].d5, kPi / 2, kClose);
    EXPECT_NEAR(parts[1].d4, kPi / 2, kClose);
    EXPECT_NEAR(parts[1].d5, kPi, kClose);
    EXPECT_EQ(ProfileEntitySplit(&half, nullptr, parts), 0);
}

TEST(ProfileEntities, Intersections)
{
    const struct {
        ProfileEntityRec a;
        ProfileEntityRec b;
        std::vector<Point2DRec> points;
        // Crossing entities set overlap to 0 and overlapping ones set it to 1. When there is no
        // result, the 7 preset by the caller stays. The two quarter arcs on the same circle share
        // the part from 45 to 90 degrees, so that part's ends are returned.
        int32_t overlap; // 7: left alone
    } rows[] = {
        {line_entity(0, 0, 2, 2), line_entity(0, 2, 2, 0), {P(1, 1)}, 0},
        {line_entity(0, 0, 4, 0), line_entity(2, 0, 6, 0), {P(2, 0), P(4, 0)}, 1},
        // Overlaps are found from ends of each that lie on the other: one within the
        // other shares no such pair.
        {line_entity(0, 0, 4, 0), line_entity(1, 0, 2, 0), {}, 7},
        {line_entity(0, 0, 4, 0), line_entity(0, 1, 4, 1), {}, 7},
        {line_entity(-2, 0.5, 2, 0.5),
         arc_entity(0, 0, 1, 0, kPi, 1),
         {P(std::sqrt(0.75), 0.5), P(-std::sqrt(0.75), 0.5)},
         0},
        {arc_entity(0, 0, 1, 0, kPi, 1),
         line_entity(-2, 0.5, 2, 0.5),
         {P(std::sqrt(0.75), 0.5), P(-std::sqrt(0.75), 0.5)},
         0},
        {line_entity(5, 5, 6, 6), arc_entity(0, 0, 1, 0, kPi, 1), {}, 7},
        {arc_entity(0, 0, 1, 0, kPi / 2, 1),
         arc_entity(0, 0, 1, kPi / 4, 3 * kPi / 4, 1),
         {P(std::sqrt(0.5), std::sqrt(0.5)), P(0, 1)},
         1},
        {arc_entity(0, 0, 1, 0, 2 * kPi, 1),
         arc_entity(1, 0, 1, 0, 2 * kPi, 1),
         {P(0.5, -std::sqrt(0.75)), P(0.5, std::sqrt(0.75))},
         0},
        {ProfileEntityRec{}, line_entity(0, 0, 1, 1), {}, 7},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        Buffer buffer;
        int32_t overlap = 7;
        // The return value is the number of points added to the buffer.
        EXPECT_EQ(ProfileEntityIntersect(&rows[i].a, &rows[i].b, buffer, &overlap),
                  static_cast<int32_t>(rows[i].points.size()));
        EXPECT_TRUE(near_points(buffer.points(), rows[i].points));
        EXPECT_EQ(overlap, rows[i].overlap);
        // A null buffer and a null overlap pointer are accepted, and the count is still returned.
        EXPECT_EQ(ProfileEntityIntersect(&rows[i].a, &rows[i].b, nullptr, nullptr),
                  static_cast<int32_t>(rows[i].points.size()));
    }
}

TEST(ProfileEntities, RepeatedIntersectionsAllocateNothing)
{
    const ProfileEntityRec a = arc_entity(0, 0, 1, 0, 2 * kPi, 1);
    const ProfileEntityRec b = line_entity(-2, 0.5, 2, 0.5);
    const ProfileEntityRec c = line_entity(0, 0, 4, 0);
    const ProfileEntityRec d = line_entity(2, 0, 6, 0);
    Buffer output;
    const auto run = [&] {
        for (int i = 0; i < 10000; ++i) {
            PointBufferSetCount(output, 0);
            int32_t overlap = 0;
            // Each pass adds two circle-line crossings and two overlap ends, so the output ends
            // with a count of 4.
            ProfileEntityIntersect(&a, &b, output, &overlap);
            ProfileEntityIntersect(&c, &d, output, &overlap);
        }
    };
    // The first run grows the output buffer to the size it needs. The second run is then expected
    // to make no allocations at all.
    run(); // warm-up
    uint32_t before = 0;
    osmark_testing_allocation_counts(nullptr, &before);
    run();
    uint32_t after = 0;
    osmark_testing_allocation_counts(nullptr, &after);
    EXPECT_EQ(after, before);
    EXPECT_EQ(PointBufferGetCount(output), 4u);
}

}

}

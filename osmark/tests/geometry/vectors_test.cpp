/*
 * Tests for the 2D vector, point and extents helpers. They cover arithmetic that may write into
 * its own inputs, cross products and quarter turns, and unit and zero checks. They also cover
 * angles, parallel and perpendicular tests, point equality and the closest point, and growing and
 * comparing bounding rectangles. Many checks sit just inside and just outside 1e-6 to show which
 * side of that bound a helper falls on.
 */
#include "osmark/vectors.h"

#include "geometry_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vectors_tests {

using namespace geometry_test;

namespace {

TEST(Vectors, OutputMayBeAnInput)
{
    // Each operation run in place must give what it gives into a separate record.
    using Binary = void (*)(const Point2DRec*, const Point2DRec*, Point2DRec*);
    using Unary = void (*)(const Point2DRec*, Point2DRec*);
    const Point2DRec a = P(3, -4);
    const Point2DRec b = P(-1.5, 2);
    // Each binary operation runs once into a separate record, then with the output aliasing the
    // first input and then the second. The results must match exactly, so every input has to be
    // read before the output is written.
    for (const Binary operation : {VectorPntToPnt, VectorPntPlusVec, VectorPntMinusVec,
                                   VectorVecPlusVec, VectorVecMinusVec}) {
        Point2DRec expected{};
        operation(&a, &b, &expected);
        Point2DRec first = a;
        operation(&first, &b, &first);
        EXPECT_TRUE(near_point(first, expected, 0.0));
        Point2DRec second = b;
        operation(&a, &second, &second);
        EXPECT_TRUE(near_point(second, expected, 0.0));
    }
    for (const Unary operation :
         {VectorNegate, VectorUnitVecMinus90, VectorUnitVecPlus90, VectorUnitize}) {
        Point2DRec expected{};
        operation(&a, &expected);
        Point2DRec in_place = a;
        operation(&in_place, &in_place);
        EXPECT_TRUE(near_point(in_place, expected, 0.0));
    }
    Point2DRec rotated = P(1, 0);
    // A quarter turn of (1, 0) in place gives (0, 1).
    VectorRotateVec(&rotated, kPi / 2, &rotated);
    EXPECT_TRUE(near_point(rotated, P(0, 1)));
    Point2DRec scaled = P(1, 2);
    // Scaling in place by -2 takes (1, 2) to (-2, -4) exactly.
    VectorScaleVec(-2, &scaled, &scaled);
    EXPECT_TRUE(near_point(scaled, P(-2, -4), 0.0));
}

TEST(Vectors, CrossProductSignAndTurns)
{
    const Point2DRec x = P(1, 0);
    const Point2DRec y = P(0, 1);
    // The cross product is +1 for x then y and -1 the other way, so a positive value means the
    // second vector lies counter-clockwise of the first.
    EXPECT_EQ(VectorVecCrossVec(&x, &y), 1.0);
    EXPECT_EQ(VectorVecCrossVec(&y, &x), -1.0);
    const Point2DRec v = P(3, 4);
    Point2DRec turned{};
    // Plus 90 maps (x, y) to (-y, x), and minus 90 maps it to (y, -x): (3, 4) gives (-4, 3) and
    // (4, -3).
    VectorUnitVecPlus90(&v, &turned);
    EXPECT_TRUE(near_point(turned, P(-4, 3), 0.0)); // keeps its length
    VectorUnitVecMinus90(&v, &turned);
    EXPECT_TRUE(near_point(turned, P(4, -3), 0.0));
}

TEST(Vectors, ZeroUnitAndUnitize)
{
    const Point2DRec tiny = P(0.0000005, 0);
    Point2DRec out{};
    // A length of 5e-7 is under 1e-6, so the vector counts as zero and unitizes to (0, 0).
    VectorUnitize(&tiny, &out);
    EXPECT_TRUE(near_point(out, P(0, 0), 0.0));
    EXPECT_EQ(VectorIsZeroVec(&tiny), 1);
    const Point2DRec v = P(3, 4);
    VectorUnitize(&v, &out);
    // (3, 4) has length 5, so its unit vector is (0.6, 0.8).
    EXPECT_TRUE(near_point(out, P(0.6, 0.8)));
    EXPECT_EQ(VectorIsUnitVec(&out), 1);
    const Point2DRec almost_unit = P(1.0000009, 0);
    const Point2DRec not_unit = P(1.0000011, 0);
    // Lengths within 1e-6 of 1 count as unit. Being 9e-7 off passes, and being 1.1e-6 off does
    // not.
    EXPECT_EQ(VectorIsUnitVec(&almost_unit), 1);
    EXPECT_EQ(VectorIsUnitVec(&not_unit), 0);
}

TEST(Vectors, Angles)
{
    const Point2DRec down = P(0, -1);
    EXPECT_EQ(VectorAngleOfVec(&down), 1.5 * kPi); // exactly, through CorrectAngle
    const Point2DRec zero = P(0, 0);
    // The zero vector's angle is 0.
    EXPECT_EQ(VectorAngleOfVec(&zero), 0.0);

    const struct {
        Point2DRec a;
        Point2DRec b;
        double ccw;
        double unsigned_angle;
    } rows[] = {
        {P(1, 0), P(0, 1), kPi / 2, kPi / 2},
        {P(0, 1), P(1, 0), 1.5 * kPi, kPi / 2},
        {P(1, 0), P(2, 0), 0, 0},
        {P(1, 0), P(-1, 0), kPi, kPi},
        {P(1, 0), P(-1, -1), 1.25 * kPi, 0.75 * kPi},
        {P(0, 0), P(1, 1), 0, 0},
    };
    // The counter-clockwise angle from a to b lies in [0, 2π), and the unsigned angle in [0, π].
    // From (1, 0) to (-1, -1) that is 1.25π one way and 0.75π unsigned, and a zero vector gives 0
    // for both.
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "(" << row.a.x << ", " << row.a.y << ") to ("
                                          << row.b.x << ", " << row.b.y << ")");
        EXPECT_NEAR(VectorAngleBetweenVecsCCW(&row.a, &row.b), row.ccw, kClose);
        EXPECT_NEAR(VectorAngleBetweenVecs(&row.a, &row.b), row.unsigned_angle, kClose);
    }
}

TEST(Vectors, NearlyParallelVectorsGiveZeroNotNaN)
{
    // The cosine quotient of (0.1, 0.6) with itself rounds to just above 1.
    const Point2DRec v = P(0.1, 0.6);
    const double angle = VectorAngleBetweenVecs(&v, &v);
    EXPECT_FALSE(std::isnan(angle));
    // The quotient is held within range, so the angle comes out exactly 0 here and exactly π for
    // the opposite vector.
    EXPECT_EQ(angle, 0.0);
    const Point2DRec w = P(-0.1, -0.6);
    EXPECT_EQ(VectorAngleBetweenVecs(&v, &w), kPi);
}

TEST(Vectors, DirectionTests)
{
    const struct {
        Point2DRec a;
        Point2DRec b;
        int32_t parallel;
        int32_t anti_parallel;
        int32_t perpendicular;
    } rows[] = {
        {P(1, 1), P(2, 2), 1, 0, 0}, {P(1, 1), P(-1, -1), 0, 1, 0},
        {P(0, 0), P(5, 7), 0, 0, 1}, // a zero vector is perpendicular to every vector
        {P(0, 0), P(0, 0), 1, 1, 1}, {P(1, 0), P(0, -3), 0, 0, 1},
    };
    // A zero vector is perpendicular to every vector but parallel only to another zero vector,
    // where all three tests give 1. (1, 0) and (0, -3) are only perpendicular.
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "(" << row.a.x << ", " << row.a.y << ") and ("
                                          << row.b.x << ", " << row.b.y << ")");
        EXPECT_EQ(VectorAreVecsParallel(&row.a, &row.b), row.parallel);
        EXPECT_EQ(VectorAreVecsAntiParallel(&row.a, &row.b), row.anti_parallel);
        EXPECT_EQ(VectorAreVecsPerpendicular(&row.a, &row.b), row.perpendicular);
    }
}

TEST(Points, EqualWithinASquare)
{
    const Point2DRec origin = P(0, 0);
    const Point2DRec diagonal = P(0.0000009, 0.0000009); // 1.27e-6 away, yet inside the square
    const Point2DRec at_tolerance = P(0.000001, 0);
    // Points are equal when each coordinate differs by less than 1e-6. A difference of exactly
    // 1e-6 is not equal.
    EXPECT_EQ(PointOnPoint(&origin, &diagonal), 1);
    EXPECT_EQ(PointOnPoint(&origin, &at_tolerance), 0);
}

TEST(Points, ClosestKeepsTheFirstOfNearlyEqualDistances)
{
    const Point2DRec origin = P(0, 0);
    Point2DRec found = P(9, 9);
    double distance = 9;
    // With no points, PointClosest returns -1 and leaves both outputs as they were.
    EXPECT_EQ(PointClosest(&origin, nullptr, 0, &found, &distance), -1);
    EXPECT_TRUE(near_point(found, P(9, 9), 0.0));
    EXPECT_EQ(distance, 9);

    const Point2DRec tie[] = {P(1, 0), P(0, 1)};
    // At an equal distance of 1, the first point, index 0, wins.
    EXPECT_EQ(PointClosest(&origin, tie, 2, &found, &distance), 0);
    EXPECT_TRUE(near_point(found, P(1, 0), 0.0));
    EXPECT_EQ(distance, 1);

    // A later point must be nearer by the tolerance to win.
    const Point2DRec close_call[] = {P(5, 5), P(1, 0), P(0, 0.9999995), P(0, -0.99)};
    // Over the first three points, (0, 0.9999995) is only 5e-7 nearer than (1, 0), so index 1
    // stays. Both outputs may be null.
    EXPECT_EQ(PointClosest(&origin, close_call, 3, nullptr, nullptr), 1);
    // (0, -0.99) is 0.01 nearer, so index 3 wins and its distance is stored.
    EXPECT_EQ(PointClosest(&origin, close_call, 4, nullptr, &distance), 3);
    EXPECT_NEAR(distance, 0.99, kClose);
}

TEST(Extents, GrowByPointsAndExtents)
{
    Rectangle2DRec box{P(0, 0), P(1, 1)};
    const Point2DRec below = P(0.5, -2);
    // Appending (0.5, -2) lowers only min.y.
    ExtentsAppendPoint(&box, &below);
    EXPECT_TRUE(near_point(box.min, P(0, -2), 0.0));
    EXPECT_TRUE(near_point(box.max, P(1, 1), 0.0));
    const Point2DRec just_outside = P(1.0000005, 0.5);
    // 1.0000005 lies within 1e-6 of max.x, so the box does not grow.
    ExtentsAppendPoint(&box, &just_outside);
    EXPECT_EQ(box.max.x, 1.0);

    const Rectangle2DRec other{P(-3, 0), P(0.5, 4)};
    // ExtentsAppend takes the union, giving min (-3, -2) and max (1, 4).
    ExtentsAppend(&box, &other);
    EXPECT_TRUE(near_point(box.min, P(-3, -2), 0.0));
    EXPECT_TRUE(near_point(box.max, P(1, 4), 0.0));
}

TEST(Extents, Relations)
{
    const struct {
        Rectangle2DRec a;
        Rectangle2DRec b;
        int32_t relation;
        int32_t intersect;
    } rows[] = {
        {{P(0, 0), P(10, 10)}, {P(1, 1), P(2, 2)}, ExtentsContains, 1},
        {{P(1, 1), P(2, 2)}, {P(0, 0), P(10, 10)}, ExtentsInside, 1},
        {{P(0, 0), P(1, 1)}, {P(0, 0), P(1, 1)}, ExtentsInside, 1},
        {{P(0, 0), P(1, 1)}, {P(1, 0), P(2, 1)}, ExtentsOverlap, 1},
        {{P(0, 0), P(1, 1)}, {P(2, 2), P(3, 3)}, ExtentsApart, 0},
        // Apart by less than the tolerance.
        {{P(0, 0), P(1, 1)}, {P(1.0000005, 0), P(2, 1)}, ExtentsOverlap, 1},
        {{P(0, 0), P(1, 1)}, {P(1.0000011, 0), P(2, 1)}, ExtentsApart, 0},
        // Sharing a side: neither contains the other.
        {{P(0, 0), P(10, 10)}, {P(0, 1), P(2, 2)}, ExtentsOverlap, 1},
    };
    // ExtentsCmp states how a relates to b. Identical boxes count as inside. Boxes that touch, or
    // are apart by less than 1e-6, overlap. A box sharing a side with a larger one overlaps it and
    // is not contained. ExtentsIntersect is 0 only for boxes that are apart.
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(::testing::Message() << "row " << i);
        EXPECT_EQ(ExtentsCmp(&rows[i].a, &rows[i].b), rows[i].relation);
        EXPECT_EQ(ExtentsIntersect(&rows[i].a, &rows[i].b), rows[i].intersect);
    }
}

}

}

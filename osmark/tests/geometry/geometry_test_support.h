// Helpers of the profile-geometry tests: points, point buffers and comparisons.
#ifndef OSMARK_TESTS_GEOMETRY_TEST_SUPPORT_H
#define OSMARK_TESTS_GEOMETRY_TEST_SUPPORT_H

#include "osmark/geometry_types.h"
#include "osmark/owners.h"
#include "osmark/point_buffers.h"
#include "osmark/profile_entities.h"
#include "osmark/profile_lists.h"
#include "osmark/profiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace geometry_test {

constexpr double kPi = std::numbers::pi;
// Results computed through trigonometry agree to rounding, not exactly.
constexpr double kClose = 1e-9;

// Points are returned by value, so a caller that needs a pointer keeps the point in a named
// variable.
inline Point2DRec P(double x, double y)
{
    return Point2DRec{x, y};
}

inline Line2DRec segment(double x1, double y1, double x2, double y2)
{
    return Line2DRec{P(x1, y1), P(x2, y2)};
}

// Angles are in radians, as the kPi multiples passed in show. The record takes centre, radius,
// start, end and direction in that order.
inline Arc2DRec arc(double cx, double cy, double radius, double start, double end,
                    int32_t direction)
{
    return Arc2DRec{P(cx, cy), radius, start, end, direction};
}

// A Profiles list and a drawing, deleted at the end of the test.
struct ListDeleter {
    void operator()(Profiles* list) const noexcept { ProfilesDelete(list); }
};
using ListOwner = std::unique_ptr<Profiles, ListDeleter>;

struct DrawingDeleter {
    void operator()(ProfileDrawing* drawing) const noexcept { ProfileDrawingDelete(drawing); }
};
using DrawingOwner = std::unique_ptr<ProfileDrawing, DrawingDeleter>;

// A point buffer that goes back to the free list at the end of the test.
struct Buffer {
    osmark::PointBufferOwner owner{PointBufferCreate()};

    // The conversion lets a Buffer be passed straight where an intersection function takes a
    // PointBuffer.
    PointBuffer get() const { return owner.get(); }
    operator PointBuffer() const { return owner.get(); }

    // Copies the first count points into a vector so near_points can compare them; owner-> reaches
    // the buffer's count and points array.
    std::vector<Point2DRec> points() const
    {
        std::vector<Point2DRec> result;
        for (uint32_t i = 0; i < owner->count; ++i)
            result.push_back(owner->points[i]);
        return result;
    }
};

inline ProfileEntityRec line_entity(double x1, double y1, double x2, double y2, uint32_t user = 0)
{
    // Value-initialised, so d5, direction and every field not set here are zero. d1 to d4 hold the
    // start and end coordinates.
    ProfileEntityRec entity{};
    entity.type = EntityTypeLine;
    entity.d1 = x1;
    entity.d2 = y1;
    entity.d3 = x2;
    entity.d4 = y2;
    entity.user = user;
    return entity;
}

inline ProfileEntityRec arc_entity(double cx, double cy, double radius, double start, double end,
                                   int32_t direction, uint32_t user = 0)
{
    // d1 and d2 hold the centre, d3 the radius, and d4 and d5 the start and end angles.
    ProfileEntityRec entity{};
    entity.type = EntityTypeArc;
    entity.d1 = cx;
    entity.d2 = cy;
    entity.d3 = radius;
    entity.d4 = start;
    entity.d5 = end;
    entity.direction = direction;
    entity.user = user;
    return entity;
}

inline Point2DRec start_of(const ProfileEntityRec& entity)
{
    Point2DRec point{};
    // Index 0 asks for the start point, as end_of asks index 1 for the end. The point is zeroed
    // first, so an unwritten result reads as (0, 0).
    ProfileEntityPoint(&entity, 0, 1, &point);
    return point;
}

inline Point2DRec end_of(const ProfileEntityRec& entity)
{
    Point2DRec point{};
    ProfileEntityPoint(&entity, 1, 1, &point);
    return point;
}

using osmark::ProfileOwner;

inline ProfileOwner new_profile()
{
    ProfileOwner profile(ProfileCreate());
    // EXPECT_NE records a failed creation but does not stop the test.
    EXPECT_NE(profile, nullptr);
    return profile;
}

// A closed polygon through the corners in order; each line's user word is its index.
inline ProfileOwner polygon(const std::vector<Point2DRec>& corners)
{
    ProfileOwner profile = new_profile();
    for (size_t i = 0; i < corners.size(); ++i) {
        const Point2DRec& a = corners[i];
        // The modulo joins the last corner back to the first, so n corners give n lines and a
        // closed outline.
        const Point2DRec& b = corners[(i + 1) % corners.size()];
        ProfileAddLine(profile.get(), a.x, a.y, b.x, b.y, static_cast<uint32_t>(i));
    }
    return profile;
}

// A counter-clockwise square with its lower left corner at (x, y).
inline ProfileOwner square(double x, double y, double side)
{
    return polygon({P(x, y), P(x + side, y), P(x + side, y + side), P(x, y + side)});
}

// A full circle as one arc.
inline ProfileOwner circle(double cx, double cy, double radius, int32_t direction = 1)
{
    ProfileOwner profile = new_profile();
    // A non-negative direction draws from 0 to 2π with direction 1. A negative one draws from 2π
    // to 0 with direction -1, the same circle traced the other way. Either way the arc's user word
    // is 0.
    if (direction >= 0)
        ProfileAddArc(profile.get(), cx, cy, radius, 0, 2 * kPi, 1, 0);
    else
        ProfileAddArc(profile.get(), cx, cy, radius, 2 * kPi, 0, -1, 0);
    return profile;
}

inline ::testing::AssertionResult near_point(const Point2DRec& actual, const Point2DRec& expected,
                                             double tolerance = kClose)
{
    // Each coordinate is checked on its own, so the accepted region is a square of half-side
    // tolerance; a tolerance of 0 asks for exact equality.
    if (std::abs(actual.x - expected.x) <= tolerance &&
        std::abs(actual.y - expected.y) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") is not ("
                                         << expected.x << ", " << expected.y << ")";
}

inline ::testing::AssertionResult near_points(const std::vector<Point2DRec>& actual,
                                              const std::vector<Point2DRec>& expected,
                                              double tolerance = kClose)
{
    // Sizes are compared first, then point by point; the message names the first point out of
    // tolerance.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.size() << " points instead of " << expected.size();
    for (size_t i = 0; i < actual.size(); ++i) {
        const ::testing::AssertionResult one = near_point(actual[i], expected[i], tolerance);
        if (!one)
            return ::testing::AssertionFailure() << "point " << i << ": " << one.message();
    }
    return ::testing::AssertionSuccess();
}

// The list as text: each profile's ID, level and parent, and its entities exactly.
inline std::string profiles_text(const Profiles* list)
{
    std::string text;
    // 40 characters hold the leading space and any double printed with %a.
    char number[40];
    for (uint32_t i = 0; i < ProfilesCount(list); ++i) {
        const Profile* profile = ProfilesProfile(list, i);
        text += "profile " + std::to_string(ProfileID(profile)) + " level " +
                std::to_string(ProfileLevel(profile)) + " parent " +
                std::to_string(ProfileParentID(profile)) + ":";
        for (uint32_t k = 0; k < ProfileEntityCount(profile); ++k) {
            const ProfileEntityRec& e = *ProfileEntity(profile, k);
            text += " [" + std::to_string(e.type) + " " + std::to_string(e.direction);
            for (const double value : {e.d1, e.d2, e.d3, e.d4, e.d5}) {
                // %a prints a double's exact value in hexadecimal, so two texts match only when
                // every value matches exactly, with no rounding in between.
                std::snprintf(number, sizeof number, " %a", value);
                text += number;
            }
            text += "]";
        }
        text += "\n";
    }
    return text;
}

}

#endif

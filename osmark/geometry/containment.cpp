// Containment of points and profiles in closed profiles.

#include "osmark/containment.h"

#include "geometry/curves.h"
#include "geometry/entity_boxes.h"
#include "geometry/entity_geometry.h"
#include "geometry/intersect.h"
#include "geometry/profile_store.h"
#include "geometry/tolerance.h"
#include "osmark/owners.h"
#include "osmark/point_buffers.h"
#include "osmark/profiles.h"
#include "osmark/vectors.h"

#include <limits>
#include <vector>

using namespace osmark::geometry;

namespace {

// Orders crossings by x, x values within the tolerance of each other as equal.
int32_t compare_x(const void* a, const void* b)
{
    const double dx = static_cast<const Point2DRec*>(a)->x - static_cast<const Point2DRec*>(b)->x;
    if (is_near_zero(dx))
        return 0;
    return dx > 0.0 ? 1 : -1;
}

}

namespace osmark::geometry {

// The even-odd test on a horizontal line through the point, in a working buffer. Only
// entities whose boxes reach the line's height can cross it or hold the point, and the
// rest add nothing to the crossings, whose order stays that of the plain loop.
bool point_in_profile(const Profile& profile, const EntityBoxes* boxes, const Point2DRec& point,
                      PointBuffer crossings, std::vector<uint32_t>& scratch) noexcept
{
    PointBufferSetCount(crossings, 0);
    bool on_boundary = false;
    const auto visit = [&](uint32_t i) {
        const ProfileEntityRec& entity = *entity_at(profile, i);
        if (is_line(entity)) {
            const Line2DRec line = line_of(entity);
            on_boundary = point_on_line(line.start, line.end, point);
            if (!on_boundary)
                y_line(point.y, line).append_to(crossings);
        } else if (is_arc(entity)) {
            const Arc2DRec arc = arc_of(entity);
            on_boundary = point_on_arc(arc, point);
            if (!on_boundary)
                y_arc(point.y, arc).append_to(crossings);
        }
        return !on_boundary;
    };
    const uint32_t count = entity_count(profile);
    if (boxes == nullptr) {
        for (uint32_t i = 0; i < count && visit(i); ++i) {
        }
    } else {
        constexpr double kEverywhere = std::numeric_limits<double>::infinity();
        const Rectangle2DRec line{{-kEverywhere, point.y}, {kEverywhere, point.y}};
        visit_near(*boxes, line, 0, count, scratch, visit);
    }
    if (on_boundary)
        return true; // on the boundary counts as inside
    const uint32_t found = crossings->count;
    if (found == 0)
        return false;
    PointBufferSort(crossings, 0, found, compare_x);
    const Point2DRec* x = crossings->points;
    for (uint32_t i = 0; i < found; i += 2) {
        if (point.x - x[i].x <= -kTolerance || i + 1 == found)
            return false; // left of the pair, or a crossing without a partner
        if (point.x - x[i + 1].x < kTolerance)
            return true;
    }
    return false;
}

}

namespace {

// Every end point of a's entities lies in b.
bool ends_inside(const Profile& a, const Profile& b, PointBuffer crossings) noexcept
{
    if (crossings == nullptr)
        return false;
    EntityBoxes boxes;
    boxes.build(b);
    std::vector<uint32_t> scratch;
    for (uint32_t i = 0, count = entity_count(a); i < count; ++i) {
        Point2DRec end{};
        if (entity_point(*entity_at(a, i), 1.0, end) &&
            !point_in_profile(b, &boxes, end, crossings, scratch))
            return false;
    }
    return true;
}

}

extern "C" {

OSMARK_API int32_t PointInProfile(const Profile* profile, const Point2DRec* point) noexcept
{
    if (profile == nullptr || point == nullptr)
        return 0;
    const osmark::PointBufferOwner crossings(PointBufferCreate());
    if (crossings == nullptr)
        return 0;
    std::vector<uint32_t> scratch;
    return point_in_profile(*profile, nullptr, *point, crossings.get(), scratch) ? 1 : 0;
}

OSMARK_API int32_t ProfileInProfile(Profile* a, Profile* b) noexcept
{
    if (a == nullptr || b == nullptr)
        return ProfilesApart;
    Rectangle2DRec extents_a{};
    Rectangle2DRec extents_b{};
    if (!ProfileExtents(a, &extents_a) || !ProfileExtents(b, &extents_b) ||
        !ExtentsIntersect(&extents_a, &extents_b))
        return ProfilesApart;
    EntityBoxes boxes_b;
    boxes_b.build(*b);
    std::vector<uint32_t> scratch;
    for (uint32_t i = 0, count_a = entity_count(*a); i < count_a; ++i) {
        const ProfileEntityRec& entity = *entity_at(*a, i);
        bool meet = false;
        visit_near(boxes_b, entity_reach(entity), 0, entity_count(*b), scratch, [&](uint32_t j) {
            meet = !entity_intersect(entity, *entity_at(*b, j), nullptr).empty();
            return !meet;
        });
        if (meet)
            return ProfilesMeet;
    }
    const osmark::PointBufferOwner crossings(PointBufferCreate());
    if (ends_inside(*a, *b, crossings.get()))
        return ProfileFirstInside;
    if (ends_inside(*b, *a, crossings.get()))
        return ProfileSecondInside;
    return ProfilesApart;
}
}

// Arcs through three points and from a tangent.
#include "geometry/geometry_internal.h"

#include <cmath>

namespace halvern {

// Measures the chord once so that ArcCircleOnChord can place many middle points against it; a
// chord shorter than the tolerance in both x and y gives false and leaves chord unwritten.
bool ArcChordOf(const Point3DRec& start, const Point3DRec& end, ArcChord& chord) noexcept
{
    const double chord_x = end.x - start.x;
    const double chord_y = end.y - start.y;
    if (is_zero(chord_x) && is_zero(chord_y)) {
        return false;
    }
    // The chord's direction is kept as a cosine and sine pair, which rotate points into the
    // chord's frame.
    const double theta = std::atan2(chord_y, chord_x);
    chord.start = start;
    chord.end = end;
    chord.cos_theta = std::cos(theta);
    chord.sin_theta = std::sin(theta);
    chord.length = std::sqrt(chord_x * chord_x + chord_y * chord_y);
    return true;
}

bool ArcCircleOnChord(const ArcChord& chord, const Point3DRec& middle, ArcCircle& circle) noexcept
{
    // The middle point in the chord's frame: u along the chord, v to its left.
    const double mx = middle.x - chord.start.x;
    const double my = middle.y - chord.start.y;
    const double u = mx * chord.cos_theta + my * chord.sin_theta;
    const double v = my * chord.cos_theta - mx * chord.sin_theta;
    // A middle point within the tolerance of the chord's line is refused, as the offset k below
    // divides by v.
    if (is_zero(v)) {
        return false;
    }
    // The centre lies on the chord's perpendicular bisector, k along its left normal.
    const double k = u / (2.0 * v) * (u - chord.length) + v / 2.0;
    // k makes the middle as far from the centre as the start is, since u² - u·length + v² = 2vk.
    // For example, chord (0,0) to (2,0) with middle (1,1) gives u = 1, v = 1 and k = 0, so the
    // centre is (1,0), the radius 1 and the direction -1.
    const double half = chord.length / 2.0;
    circle.cx = chord.start.x + half * chord.cos_theta - k * chord.sin_theta;
    circle.cy = chord.start.y + half * chord.sin_theta + k * chord.cos_theta;
    // Each end lies half a chord along and k across from the centre, so the radius follows from
    // those two legs.
    circle.radius = std::sqrt(k * k + half * half);
    // A middle point left of the chord means the arc bends left: it runs clockwise.
    circle.direction = v >= kTolerance ? -1 : 1;
    return true;
}

void ArcCircleAngles(const ArcChord& chord, const ArcCircle& circle, double& start_angle,
                     double& end_angle) noexcept
{
    // atan2 leaves both angles in (-pi, pi], not normalised.
    start_angle = std::atan2(chord.start.y - circle.cy, chord.start.x - circle.cx);
    end_angle = std::atan2(chord.end.y - circle.cy, chord.end.x - circle.cx);
}

// Only x and y of centre are written; z keeps what the caller had. The chord holds copies of start
// and end, and centre is written last, so centre may be one of the inputs.
int32_t DXFArcThroughPoints(const Point3DRec* start, const Point3DRec* middle,
                            const Point3DRec* end, Point3DRec* centre, double* radius,
                            double* start_angle, double* end_angle, int32_t* direction) noexcept
{
    if (start == nullptr || middle == nullptr || end == nullptr || centre == nullptr ||
        radius == nullptr || start_angle == nullptr || end_angle == nullptr ||
        direction == nullptr) {
        return 0;
    }
    ArcChord chord{};
    ArcCircle circle{};
    // Nothing is written unless both the chord and the circle are found.
    if (!ArcChordOf(*start, *end, chord) || !ArcCircleOnChord(chord, *middle, circle)) {
        return 0;
    }
    *radius = circle.radius;
    ArcCircleAngles(chord, circle, *start_angle, *end_angle);
    *direction = circle.direction;
    centre->x = circle.cx;
    centre->y = circle.cy;
    return 1;
}

int32_t DXFArcFromTangent(const Point3DRec* start, const Point3DRec* end, const Point3DRec* tangent,
                          Point3DRec* centre, double* radius, double* start_angle,
                          double* end_angle, int32_t* direction) noexcept
{
    if (start == nullptr || end == nullptr || tangent == nullptr || centre == nullptr ||
        radius == nullptr || start_angle == nullptr || end_angle == nullptr ||
        direction == nullptr) {
        return 0;
    }
    if (DXFSamePoint(start, end) != 0) {
        return 0;
    }
    const double chord_angle = DXFPointDirection(start, end);
    // z is 0 here; only x and y feed the intersection.
    const Point3DRec midpoint{(start->x + end->x) / 2.0, (start->y + end->y) / 2.0, 0.0};
    const double tangent_angle = DXFVectorAngle(tangent);

    // The chord's perpendicular bisector meets the normal at the start in the centre.
    Point3DRec found{};
    // Both lines are infinite (flag 1), so the centre may lie on either side of the chord.
    if (DXFIntersectRayRay(&midpoint, chord_angle + kHalfPi, 1, start, tangent_angle + kHalfPi, 1,
                           &found) == 0) {
        return 0;
    }
    Point3DRec unit_tangent{};
    DXFVectorNormalise(tangent, &unit_tangent);
    // For example, start (0,0), end (2,0) and tangent (0,1) meet at centre (1,0), radius 1;
    // cross(tangent, chord) = -1, so the arc runs clockwise over the top.
    Point3DRec chord{};
    DXFVectorFromPoints(start, end, &chord);
    Point3DRec unit_chord{};
    DXFVectorNormalise(&chord, &unit_chord);

    *radius = DXFPointDistance(&found, start);
    *start_angle = DXFPointDirection(&found, start);
    *end_angle = DXFPointDirection(&found, end);
    // The chord turning left of the tangent makes the arc counter-clockwise.
    *direction = DXFVectorCross(&unit_tangent, &unit_chord) >= kTolerance ? 1 : -1;
    *centre = found;
    return 1;
}

}

// The arbitrary-axis matrix of an extrusion direction and its application to points,
// arcs and ellipses.
#include "geometry/geometry_internal.h"

#include <cmath>
#include <utility>

namespace halvern {

namespace {

// Builds the arbitrary-axis matrix of an extrusion direction and maps points, arcs and ellipses
// through such a matrix. DXFArbitraryAxisMatrix fills the matrix or returns -1. The DXFExtrude
// functions build it from a direction and leave their inputs untouched when that fails, or else
// pass them on to the matching DXFMatrix function. Arcs and ellipses are not transformed
// algebraically: three points on the curve (start, middle, end) are sampled, mapped, and new
// angles or parameters are read back from them. Vector3 is the working type, and to_point turns it
// into a Point3DRec for the library calls.
struct Vector3 {
    double x;
    double y;
    double z;
};

Vector3 cross_product(const Vector3& a, const Vector3& b)
{
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double length(const Vector3& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Maps (x, y, z) by rows 0 to 2 of the matrix, translation column included.
Vector3 map_point(const DXFMatrixRec& matrix, const Vector3& p)
{
    const auto& m = matrix.m;
    // Row 3 is never read, so there is no perspective divide and the translation comes only from
    // column 3.
    return Vector3{m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
                   m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
                   m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

bool is_same(const Vector3& a, const Vector3& b)
{
    return is_equal(a.x, b.x) && is_equal(a.y, b.y) && is_equal(a.z, b.z);
}

Point3DRec to_point(const Vector3& v)
{
    return Point3DRec{v.x, v.y, v.z};
}

// The angle halfway along the arc. The sweep is a magnitude, so a clockwise arc takes
// it backwards from its start: forwards would land on the rest of the circle and make
// the mapped arc its complement.
double middle_angle(double start, double end, int32_t direction)
{
    // With a sweep of 0.8 for a clockwise arc starting at 1.0, half is 0.4 and the middle is 1.0 -
    // 0.4 = 0.6.
    const double half = DXFArcSweep(start, end, direction) / 2.0;
    return direction >= 0 ? start + half : start - half;
}

}

int32_t DXFArbitraryAxisMatrix(const Point3DRec* extrusion, DXFMatrixRec* matrix) noexcept
{
    const Vector3 normal{extrusion->x, extrusion->y, extrusion->z};
    // A non-finite direction has no axes; like a zero one it leaves items as they are.
    if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z)) {
        return -1;
    }
    // The helper is world Y when the direction lies close to the Z axis and world Z otherwise, so
    // the helper is not close to parallel with the direction. A small non-finite or zero direction
    // still fails the length check below.
    const bool near_z_axis =
        std::fabs(normal.x) < kArbitraryAxisLimit && std::fabs(normal.y) < kArbitraryAxisLimit;
    const Vector3 helper = near_z_axis ? Vector3{0.0, 1.0, 0.0} : Vector3{0.0, 0.0, 1.0};

    Vector3 x_axis = cross_product(helper, normal);
    const double x_length = length(x_axis);
    // A zero or tiny direction gives a cross product of almost no length; returning here leaves
    // *matrix unwritten.
    if (x_length < kTolerance) {
        return -1;
    }
    x_axis = Vector3{x_axis.x / x_length, x_axis.y / x_length, x_axis.z / x_length};
    // The direction is not normalised, so this product's length scales with it and must be divided
    // out again.
    Vector3 y_axis = cross_product(normal, x_axis);
    const double y_length = length(y_axis);
    if (y_length < kTolerance) {
        return -1;
    }
    y_axis = Vector3{y_axis.x / y_length, y_axis.y / y_length, y_axis.z / y_length};

    // Columns X, Y and the direction as given (not normalised): object to world.
    *matrix = DXFMatrixRec{{{x_axis.x, y_axis.x, normal.x, 0.0},
                            {x_axis.y, y_axis.y, normal.y, 0.0},
                            {x_axis.z, y_axis.z, normal.z, 0.0},
                            {0.0, 0.0, 0.0, 1.0}}};
    return 0;
}

void DXFMatrixPoint(double* x, double* y, double* z, const DXFMatrixRec* matrix) noexcept
{
    const Vector3 mapped = map_point(*matrix, Vector3{*x, *y, *z});
    *x = mapped.x;
    *y = mapped.y;
    *z = mapped.z;
}

void DXFMatrixPoints(double* x1, double* y1, double* z1, double* x2, double* y2, double* z2,
                     const DXFMatrixRec* matrix) noexcept
{
    DXFMatrixPoint(x1, y1, z1, matrix);
    DXFMatrixPoint(x2, y2, z2, matrix);
}

void DXFMatrixArc(double* cx, double* cy, double* cz, double radius, double* start, double* end,
                  int32_t* direction, const DXFMatrixRec* matrix) noexcept
{
    // The arc is sampled in its own plane at the centre's height before mapping.
    const double height = *cz;
    const auto on_arc = [&](double angle) {
        return Vector3{*cx + radius * std::cos(angle), *cy + radius * std::sin(angle), height};
    };
    const double middle = middle_angle(*start, *end, *direction);
    const Vector3 start_point = map_point(*matrix, on_arc(*start));
    const Vector3 end_point = map_point(*matrix, on_arc(*end));
    const Vector3 middle_point = map_point(*matrix, on_arc(middle));
    // The centre is mapped only after the three samples, because on_arc reads *cx and *cy and
    // would otherwise sample around the mapped centre.
    DXFMatrixPoint(cx, cy, cz, matrix);

    // Start and end that land on one point, as with a full circle, are stored as the whole
    // counter-clockwise circle from 0 to 2π.
    if (is_same(start_point, end_point)) {
        *start = 0.0;
        *end = kTwoPi;
        *direction = 1;
        return;
    }
    // The mapped arc through its three points; a mirroring matrix turns it clockwise,
    // which is stored as the counter-clockwise arc from its end to its start.
    const Point3DRec ps = to_point(start_point);
    const Point3DRec pm = to_point(middle_point);
    const Point3DRec pe = to_point(end_point);
    // Only the angles and the direction of the fit are used: the centre comes from mapping it
    // directly, and the radius is an input passed by value.
    Point3DRec unused_centre{};
    double unused_radius = 0.0;
    double new_start = *start;
    double new_end = *end;
    int32_t new_direction = *direction;
    // A fit that returns 0 keeps the original angles and direction.
    if (DXFArcThroughPoints(&ps, &pm, &pe, &unused_centre, &unused_radius, &new_start, &new_end,
                            &new_direction) == 0) {
        new_start = *start;
        new_end = *end;
        new_direction = *direction;
    }
    // Swapping start and end turns a clockwise result into the same arc taken counter-clockwise,
    // so every path through this function returns with direction 1.
    if (new_direction == -1) {
        std::swap(new_start, new_end);
    }
    *start = new_start;
    *end = new_end;
    *direction = 1;
}

double DXFEllipseParameter(const Point3DRec* centre, const Point3DRec* major_axis, double ratio,
                           const Point3DRec* point) noexcept
{
    // A zero ratio would divide by zero below, so it gives parameter 0.
    if (is_zero(ratio)) {
        return 0.0;
    }
    const double dx = point->x - centre->x;
    const double dy = point->y - centre->y;
    // The point in the ellipse's frame, the minor direction stretched to a circle.
    const double u = dx * major_axis->x + dy * major_axis->y;
    const double v = (dy * major_axis->x - dx * major_axis->y) / ratio;
    const double norm = std::sqrt(u * u + v * v);
    // The negated comparison also sends a NaN norm, for example from a non-finite point, to 0.
    if (!(norm >= kTolerance)) {
        return 0.0;
    }
    return std::atan2(v / norm, u / norm);
}

void DXFMatrixEllipse(double* cx, double* cy, double* cz, double* ax, double* ay, double* az,
                      double* ratio, double* angle, double* start, double* end, int32_t* direction,
                      const DXFMatrixRec* matrix) noexcept
{
    (void)angle; // the axis direction follows from ax and ay
    const auto& m = matrix->m;
    // The shift is read from the first three entries of row 3, which map_point never reads.
    const Vector3 shift{m[3][0], m[3][1], m[3][2]};
    // Rows 0 and 1 without the translation column, about the shift.
    const auto rotate = [&](double x, double y, double z) {
        const double px = x - shift.x;
        const double py = y - shift.y;
        const double pz = z - shift.z;
        // Z is dropped: only the in-plane direction and length of the major axis are taken from
        // the mapped frame.
        return Vector3{m[0][0] * px + m[0][1] * py + m[0][2] * pz,
                       m[1][0] * px + m[1][1] * py + m[1][2] * pz, 0.0};
    };
    const Vector3 centre = rotate(*cx, *cy, *cz);
    const Vector3 axis_end = rotate(*cx + *ax, *cy + *ay, *cz + *az);
    const double axis_x = axis_end.x - centre.x;
    const double axis_y = axis_end.y - centre.y;
    // Theta is the direction of the mapped major axis and major is its length; the minor length
    // follows from the unchanged ratio.
    const double theta = std::atan2(axis_y, axis_x);
    const double major = std::sqrt(axis_x * axis_x + axis_y * axis_y);
    const double minor = major * *ratio;
    const double cos_theta = std::cos(theta);
    const double sin_theta = std::sin(theta);
    // The points are taken at the ellipse's own height before the whole matrix maps them.
    const auto at_parameter = [&](double phi) {
        const Vector3 q{
            centre.x + major * std::cos(phi) * cos_theta - minor * std::sin(phi) * sin_theta,
            centre.y + major * std::cos(phi) * sin_theta + minor * std::sin(phi) * cos_theta, *cz};
        return to_point(map_point(*matrix, q));
    };
    const Point3DRec start_point = at_parameter(*start);
    const Point3DRec end_point = at_parameter(*end);
    const Point3DRec middle_point = at_parameter(middle_angle(*start, *end, *direction));

    // The parameters of the mapped samples are read against the given centre and axis, flattened
    // to z = 0.
    const Point3DRec plane_centre{*cx, *cy, 0.0};
    const Point3DRec plane_axis{*ax, *ay, 0.0};
    const double new_start = DXFEllipseParameter(&plane_centre, &plane_axis, *ratio, &start_point);
    const double new_end = DXFEllipseParameter(&plane_centre, &plane_axis, *ratio, &end_point);
    const double new_middle =
        DXFEllipseParameter(&plane_centre, &plane_axis, *ratio, &middle_point);
    // If the mapped middle is not within the sweep from new start to new end in the given
    // direction, the mapping reversed the curve, so start and end are exchanged and the direction
    // is kept.
    if (DXFAngleInSweep(new_start, new_middle, new_end, *direction) == 0) {
        *start = new_end;
        *end = new_start;
        return;
    }
    *start = new_start;
    *end = new_end;
}

void DXFExtrudePoint(double* x, double* y, double* z, const Point3DRec* extrusion) noexcept
{
    DXFMatrixRec matrix{};
    // On failure the point is left as given, with no error reported; only DXFExtrudeArc returns a
    // status.
    if (DXFArbitraryAxisMatrix(extrusion, &matrix) != 0) {
        return;
    }
    DXFMatrixPoint(x, y, z, &matrix);
}

void DXFExtrudePoints(double* x1, double* y1, double* z1, double* x2, double* y2, double* z2,
                      const Point3DRec* extrusion) noexcept
{
    DXFMatrixRec matrix{};
    if (DXFArbitraryAxisMatrix(extrusion, &matrix) != 0) {
        return;
    }
    DXFMatrixPoints(x1, y1, z1, x2, y2, z2, &matrix);
}

int32_t DXFExtrudeArc(double* cx, double* cy, double* cz, double radius, double* start, double* end,
                      int32_t* direction, const Point3DRec* extrusion) noexcept
{
    DXFMatrixRec matrix{};
    if (DXFArbitraryAxisMatrix(extrusion, &matrix) != 0) {
        return -1;
    }
    // The matrix was built here, so this call always reports success with 0.
    DXFMatrixArc(cx, cy, cz, radius, start, end, direction, &matrix);
    return 0;
}

void DXFExtrudeEllipse(double* cx, double* cy, double* cz, double* ax, double* ay, double* az,
                       double* ratio, double* angle, double* start, double* end, int32_t* direction,
                       const Point3DRec* extrusion) noexcept
{
    DXFMatrixRec matrix{};
    if (DXFArbitraryAxisMatrix(extrusion, &matrix) != 0) {
        return;
    }
    DXFMatrixEllipse(cx, cy, cz, ax, ay, az, ratio, angle, start, end, direction, &matrix);
}

}

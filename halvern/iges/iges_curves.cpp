// IGES curves and points: circular arcs (100), composite curves (102), conic arcs
// (104), copious data (106), lines (110), parametric splines (112), points (116),
// rational B-spline curves (126) and general notes (212).

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "dxf/dxf_entity_parser.h"
#include "geometry/geometry_internal.h"
#include "iges/iges_internal.h"
#include "model/make_error.h"
#include "osmark/errors.h"
#include "osmark/memory.h"
#include "walk/walker_placement.h"

namespace halvern::iges {

namespace {

// Appends a made item; -1 when it could not be made or added.
[[nodiscard]] int32_t append(Reader& reader, ItemRec* item, ItemBufferRec* target)
{
    if (item == nullptr || IGESAddItem(reader, item, target) == 0)
        return make_error(IoErrNoMemory);
    return 0;
}

Point3DRec point_on_circle(const Point3DRec& centre, double radius, double angle)
{
    return {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle), centre.z};
}

// The middle angle of an arc, along its direction.
double middle_angle(const ArcRec& arc)
{
    const double direction = arc.ar_Dir < 0 ? -1.0 : 1.0;
    return arc.ar_Start + direction * DXFArcSweep(arc.ar_Start, arc.ar_End, arc.ar_Dir) / 2.0;
}

// ---- Curves under a matrix that tilts, scales or shears them ---------------------------

// The exponent e of a finite value = m 2^e with m in [0.5, 1) (0 for 0), as std::frexp
// gives it; read from the bits where the value is normal, for every arc read goes here.
int binary_exponent(double value)
{
    const auto bits = std::bit_cast<uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) {
        int exponent = 0;
        std::frexp(value, &exponent);
        return exponent;
    }
    return biased - 1022;
}

// Multiplication by 2^exponent, exact as std::ldexp is: by a factor where 2^exponent
// is a normal double, else by std::ldexp.
class PowerOfTwo {
public:
    explicit PowerOfTwo(int exponent)
        : m_exponent(exponent), m_fits(exponent >= -1022 && exponent <= 1023),
          m_factor(m_fits ? std::bit_cast<double>(static_cast<uint64_t>(exponent + 1023) << 52)
                          : 0.0)
    {
    }
    double operator()(double value) const
    {
        return m_fits ? value * m_factor : std::ldexp(value, m_exponent);
    }

private:
    int m_exponent;
    bool m_fits;
    double m_factor;
};

bool is_finite(const Point3DRec& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z);
}

// Every number of an image is a double: one that overflowed (or a NaN of an overflow)
// makes the image one that cannot be drawn, and the entry is refused.
bool is_finite(const ArcRec& arc)
{
    return is_finite(arc.ar_Centre) && std::isfinite(arc.ar_Radius) &&
           std::isfinite(arc.ar_Start) && std::isfinite(arc.ar_End);
}

bool is_finite(const EllipseRec& ellipse)
{
    return is_finite(ellipse.el_Centre) && is_finite(ellipse.el_MajorAxis) &&
           std::isfinite(ellipse.el_Ratio) && std::isfinite(ellipse.el_Start) &&
           std::isfinite(ellipse.el_End) && std::isfinite(ellipse.el_Angle);
}

// The plane part of a matrix (what it does to x and y) divided by the power of two
// 2^exponent nearest above its largest entry, as a placement that neither moves nor
// lifts. The images of curves of unit size worked out through it neither overflow nor
// underflow, and whether it keeps circles round (its columns equal and at right angles
// within a millionth) is judged relative to its own scale; an image then takes its size
// back by 2^exponent, exactly.
struct ScaledPlane {
    DXFMatrixRec placement;
    int exponent;
};

// false when an entry of the plane part is not a finite number.
bool scaled_plane(const Matrix& matrix, ScaledPlane& plane)
{
    const auto& r = matrix.r;
    double largest = 0.0;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            if (!std::isfinite(r[row][column]))
                return false;
            largest = std::max(largest, std::fabs(r[row][column]));
        }
    }
    plane.exponent = binary_exponent(largest);
    const PowerOfTwo down(-plane.exponent);
    plane.placement = DXFMatrixRec{};
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column)
            plane.placement.m[row][column] = down(r[row][column]);
    }
    plane.placement.m[2][2] = 1.0;
    plane.placement.m[3][3] = 1.0;
    return true;
}

// The exact image of an arc under a matrix that does not move it rigidly: an ARC under
// a matrix that keeps circles round, else an ELLIPSE (in image's head and payload, as
// the walkers' placement gives them). The arc is placed as one of radius near 1 at the
// origin through the scaled plane; its centre goes through the whole matrix.
void place_arc_image(const Matrix& matrix, const ScaledPlane& plane, const ArcRec& arc,
                     ItemRec& image)
{
    ArcRec unit = arc;
    unit.ar_Centre = Point3DRec{};
    const int radius_exponent = binary_exponent(arc.ar_Radius);
    unit.ar_Radius = PowerOfTwo(-radius_exponent)(arc.ar_Radius);
    walk::place_arc(plane.placement, unit, image);
    const PowerOfTwo up(plane.exponent + radius_exponent);
    Point3DRec centre = arc.ar_Centre;
    IGESApplyMatrix(matrix, centre);
    if (image.it_Header.ih_ItemType == DXFItemEllipse) {
        EllipseRec& ellipse = image.it_Ellipse;
        ellipse.el_Centre = centre;
        ellipse.el_MajorAxis.x = up(ellipse.el_MajorAxis.x);
        ellipse.el_MajorAxis.y = up(ellipse.el_MajorAxis.y);
        return;
    }
    image.it_Arc.ar_Centre = centre;
    image.it_Arc.ar_Radius = up(image.it_Arc.ar_Radius);
}

// The same for an ellipse whose major axis lies along x or y.
void place_ellipse_image(const Matrix& matrix, const ScaledPlane& plane, const EllipseRec& ellipse,
                         EllipseRec& image)
{
    EllipseRec unit = ellipse;
    unit.el_Centre = Point3DRec{};
    const int axis_exponent = binary_exponent(
        std::max(std::fabs(ellipse.el_MajorAxis.x), std::fabs(ellipse.el_MajorAxis.y)));
    const PowerOfTwo down(-axis_exponent);
    unit.el_MajorAxis.x = down(ellipse.el_MajorAxis.x);
    unit.el_MajorAxis.y = down(ellipse.el_MajorAxis.y);
    walk::place_ellipse(plane.placement, unit, image);
    const PowerOfTwo up(plane.exponent + axis_exponent);
    image.el_Centre = ellipse.el_Centre;
    IGESApplyMatrix(matrix, image.el_Centre);
    image.el_MajorAxis.x = up(image.el_MajorAxis.x);
    image.el_MajorAxis.y = up(image.el_MajorAxis.y);
}

// Appends an ellipse, or, for a plane seen edge on, the straight stretch that an
// ellipse of no width would not draw, as a polyline from its start through the turning
// points of its sweep to its end. Edge on is a shape, not a size: a minor axis below a
// millionth of the major one, the least ratio an ellipse may have, whatever the
// ellipse's size. An ellipse that is not all finite numbers is refused (0, nothing made).
[[nodiscard]] int32_t append_ellipse(Reader& reader, const Entry& entry, const EllipseRec& ellipse)
{
    if (!is_finite(ellipse))
        return 0;
    if (!(ellipse.el_Ratio < kTolerance)) {
        ItemRec* item = create_item(reader, entry, DXFItemEllipse, 0);
        if (item != nullptr)
            item->it_Ellipse = ellipse;
        return append(reader, item, entry.request.target);
    }
    const Point3DRec& major = ellipse.el_MajorAxis;
    const double direction = ellipse.el_Dir < 0 ? -1.0 : 1.0;
    const double sweep = DXFArcSweep(ellipse.el_Start, ellipse.el_End, ellipse.el_Dir);
    const auto at = [&](double t) {
        const double c = std::cos(t);
        const double s = std::sin(t) * ellipse.el_Ratio;
        return Point3DRec{ellipse.el_Centre.x + c * major.x - s * major.y,
                          ellipse.el_Centre.y + c * major.y + s * major.x, ellipse.el_Centre.z};
    };
    // A sweep of at most a whole turn passes at most two turning points (multiples of
    // pi) strictly inside it.
    Point3DRec points[4];
    int32_t count = 0;
    points[count++] = at(ellipse.el_Start);
    double turn = direction > 0 ? (std::floor(ellipse.el_Start / kPi) + 1.0) * kPi
                                : (std::ceil(ellipse.el_Start / kPi) - 1.0) * kPi;
    while (count < 3 && direction * (turn - ellipse.el_Start) < sweep - kTolerance) {
        points[count++] = at(turn);
        turn += direction * kPi;
    }
    points[count++] = at(ellipse.el_Start + direction * sweep);
    for (int32_t i = 0; i < count; ++i) {
        if (!is_finite(points[i]))
            return 0;
    }
    ItemRec* item = create_item(reader, entry, DXFItemPolyline,
                                (int64_t{count} - 1) * int64_t{sizeof(VertexRec)});
    if (item == nullptr)
        return make_error(IoErrNoMemory);
    PolylineRec& polyline = item->it_Polyline;
    for (int32_t i = 0; i < count; ++i)
        polyline.pl_Vertices[i].vx_Point = points[i];
    polyline.pl_NumVertices = count;
    DXFPolylineCorners(polyline.pl_Vertices, count, &polyline.pl_Min, &polyline.pl_Max);
    return append(reader, item, entry.request.target);
}

// Appends an arc of the definition plane as the matrix shows it: an ARC, mapped point
// by point, while the matrix moves it rigidly; else the exact image of the arc, an ARC
// of the scaled radius, an ellipse or, edge on, a stretch. An image that is not all
// finite numbers is refused (0, nothing made).
[[nodiscard]] int32_t append_arc(Reader& reader, const Entry& entry, const Matrix& matrix,
                                 ArcRec arc) noexcept
{
    if (matrix.present && !moves_rigidly(matrix)) {
        ScaledPlane plane{};
        if (!scaled_plane(matrix, plane))
            return 0;
        ItemRec image{};
        place_arc_image(matrix, plane, arc, image);
        if (image.it_Header.ih_ItemType == DXFItemEllipse)
            return append_ellipse(reader, entry, image.it_Ellipse);
        arc = image.it_Arc;
    } else if (matrix.present) {
        transform_arc(matrix, arc);
    }
    if (!is_finite(arc))
        return 0;
    ItemRec* item = create_item(reader, entry, DXFItemArc, 0);
    if (item != nullptr)
        item->it_Arc = arc;
    return append(reader, item, entry.request.target);
}

// DXFArcThroughPoints on the three points moved to the start and scaled by a power of
// two to a size near 1, so that whether they lie on one line is judged relative to
// their size rather than within a millionth of a unit; the centre and the radius take
// their size back. false for points on one line or not all finite. The centre's z is
// not written.
bool arc_through_points(const Point3DRec& start, const Point3DRec& middle, const Point3DRec& end,
                        ArcRec& arc)
{
    const double extent = std::max({std::fabs(middle.x - start.x), std::fabs(middle.y - start.y),
                                    std::fabs(end.x - start.x), std::fabs(end.y - start.y)});
    if (!(extent > 0.0) || !std::isfinite(extent))
        return false;
    const int exponent = binary_exponent(extent);
    const PowerOfTwo down(-exponent);
    const auto scaled = [&](const Point3DRec& point) {
        return Point3DRec{down(point.x - start.x), down(point.y - start.y), 0.0};
    };
    const Point3DRec origin{};
    const Point3DRec scaled_middle = scaled(middle);
    const Point3DRec scaled_end = scaled(end);
    Point3DRec centre{};
    double radius = 0.0;
    if (DXFArcThroughPoints(&origin, &scaled_middle, &scaled_end, &centre, &radius, &arc.ar_Start,
                            &arc.ar_End, &arc.ar_Dir) == 0)
        return false;
    const PowerOfTwo up(exponent);
    arc.ar_Centre.x = start.x + up(centre.x);
    arc.ar_Centre.y = start.y + up(centre.y);
    arc.ar_Radius = up(radius);
    return true;
}

}

void transform_arc(const Matrix& matrix, ArcRec& arc) noexcept
{
    // The angles go through the plane part as directions, the unit vectors towards the
    // start, the end and the middle, not as mapped points: an arc's angles do not depend
    // on its size, and the ends of a tiny arc, whose mapped points lie within a
    // millionth of its mapped centre, keep their own directions and the arc its sweep.
    const auto& r = matrix.r;
    const auto direction_of = [&r](double angle) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        return DXFNormaliseAngle(std::atan2(r[1][0] * c + r[1][1] * s, r[0][0] * c + r[0][1] * s));
    };
    const double middle = direction_of(middle_angle(arc));
    IGESApplyMatrix(matrix, arc.ar_Centre);
    arc.ar_Start = direction_of(arc.ar_Start);
    arc.ar_End = direction_of(arc.ar_End);
    // A mirroring matrix turns the arc round: its middle then lies outside the sweep
    // in the old direction. The test is on the angle alone, so a matrix that is not
    // quite orthonormal does not turn the arc by moving the point off the radius.
    if (DXFAngleInSweep(arc.ar_Start, middle, arc.ar_End, arc.ar_Dir) == 0)
        arc.ar_Dir = -arc.ar_Dir;
}

// ---- 100 circular arc -------------------------------------------------------------------

int32_t convert_arc(Reader& reader, const Entry& entry, Parameters& parameters) noexcept
{
    Matrix matrix;
    if (const int32_t result = IGESReadMatrix(reader, entry, matrix); result != 0)
        return result;
    const double zt = reader.unit(parameters.real());
    const double x1 = reader.unit(parameters.real());
    const double y1 = reader.unit(parameters.real());
    const double x2 = reader.unit(parameters.real());
    const double y2 = reader.unit(parameters.real());
    const double x3 = reader.unit(parameters.real());
    const double y3 = reader.unit(parameters.real());

    ArcRec arc{};
    arc.ar_Centre = Point3DRec{x1, y1, zt};
    arc.ar_Radius = std::hypot(x2 - x1, y2 - y1);
    arc.ar_Dir = 1;
    // Start and end within a millionth of a unit make a whole circle; of a radius
    // below a unit, within a millionth of the radius, so that a small arc keeps its
    // sweep.
    const double coincide = kTolerance * std::min(1.0, arc.ar_Radius);
    if ((x2 == x3 && y2 == y3) ||
        (std::fabs(x2 - x3) < coincide && std::fabs(y2 - y3) < coincide)) {
        arc.ar_Start = 0.0;
        arc.ar_End = kTwoPi;
    } else {
        arc.ar_Start = std::atan2(y2 - y1, x2 - x1);
        arc.ar_End = std::atan2(y3 - y1, x3 - x1);
        // Start and end need not lie at the same distance from the centre: the arc
        // through both and the middle of the circle's arc is taken.
        const Point3DRec start{x2, y2, zt};
        const Point3DRec end{x3, y3, zt};
        const Point3DRec middle = point_on_circle(arc.ar_Centre, arc.ar_Radius, middle_angle(arc));
        arc_through_points(start, middle, end, arc);
    }
    // The arc lies in the plane z = ZT, which a tilting matrix moves in x and y too.
    arc.ar_Centre.z = zt;
    return append_arc(reader, entry, matrix, arc);
}

// ---- 102 composite curve ----------------------------------------------------------------

int32_t convert_composite_curve(Reader& reader, const Entry& entry, Parameters& parameters) noexcept
{
    // Read on its own, every member is converted where it stands.
    if (!reader.top_level)
        return 0;
    Matrix matrix;
    if (const int32_t result = IGESReadMatrix(reader, entry, matrix); result != 0)
        return result;
    const int32_t count = parameters.integer(1);
    if (!parameters.can_hold(count))
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        const MemberResult member = convert_member(reader, entry, parameters.integer(1),
                                                   entry.request.target, entry.request.parent);
        if (!member.in_range || member.result != 0)
            return member.result;
    }
    return 0;
}

// ---- 104 conic arc ----------------------------------------------------------------------

namespace {

// The half axes along x and y of the conic A x^2 + B xy + C y^2 + D x + E y + F = 0 when
// it is a real ellipse, centred and axis-aligned: A and C of one sign, F of the other,
// and B, D and E negligible. The coefficients may carry any common factor and the
// ellipse be of any size, so each is judged by a ratio: B beside 2 sqrt(A C) (the
// shear of the circle the ellipse is stretched from), D and E by how far they move the
// centre, D / 2A and E / 2C, beside the half axis along it; each within a millionth.
bool conic_half_axes(double a, double b, double c, double d, double e, double f, double& x_half,
                     double& y_half)
{
    if (a == 0.0 || c == 0.0 || f == 0.0 || (a > 0.0) != (c > 0.0) || (f > 0.0) == (a > 0.0))
        return false;
    const double root_a = std::sqrt(std::fabs(a));
    const double root_c = std::sqrt(std::fabs(c));
    const double root_f = std::sqrt(std::fabs(f));
    x_half = root_f / root_a;
    y_half = root_f / root_c;
    if (!(x_half > 0.0) || !(y_half > 0.0) || !std::isfinite(x_half) || !std::isfinite(y_half))
        return false;
    // The centre moves by D / 2A, a share D / (2 sqrt(A) sqrt(F)) of the half axis.
    const double limit = 2.0 * kTolerance;
    return std::fabs(b) < limit * root_a * root_c && std::fabs(d) < limit * root_a * root_f &&
           std::fabs(e) < limit * root_c * root_f;
}

}

int32_t convert_conic(Reader& reader, const Entry& entry, Parameters& parameters) noexcept
{
    Matrix matrix;
    if (const int32_t result = IGESReadMatrix(reader, entry, matrix); result != 0)
        return result;
    const double a = parameters.real();
    const double b = parameters.real();
    const double c = parameters.real();
    const double d = parameters.real();
    const double e = parameters.real();
    const double f = parameters.real();
    const double zt = reader.unit(parameters.real());
    Point3DRec start{reader.unit(parameters.real()), 0.0, zt};
    start.y = reader.unit(parameters.real());
    Point3DRec end{reader.unit(parameters.real()), 0.0, zt};
    end.y = reader.unit(parameters.real());

    double x_half = 0.0;
    double y_half = 0.0;
    if (!conic_half_axes(a, b, c, d, e, f, x_half, y_half))
        return 0;
    // The major axis is the longer half axis; the ratio never exceeds 1.
    const bool along_x = x_half >= y_half;
    EllipseRec conic{};
    conic.el_Centre = Point3DRec{0.0, 0.0, zt};
    conic.el_MajorAxis = along_x ? Point3DRec{x_half, 0.0, 0.0} : Point3DRec{0.0, y_half, 0.0};
    conic.el_Ratio = along_x ? y_half / x_half : x_half / y_half;
    // The arc's ends as parameters of the ellipse, not as polar angles: the angles of
    // the points on the circle the ellipse is stretched from.
    const auto parameter = [&](const Point3DRec& point) {
        return along_x ? std::atan2(point.y / y_half, point.x / x_half)
                       : std::atan2(-point.x / x_half, point.y / y_half);
    };
    conic.el_Start = parameter(start);
    conic.el_End = parameter(end);
    conic.el_Angle = along_x ? 0.0 : kHalfPi;
    conic.el_Dir = 1;
    if (!matrix.present)
        return append_ellipse(reader, entry, conic);
    if (!moves_rigidly(matrix)) {
        ScaledPlane plane{};
        if (!scaled_plane(matrix, plane))
            return 0;
        EllipseRec image{};
        place_ellipse_image(matrix, plane, conic, image);
        return append_ellipse(reader, entry, image);
    }
    // Moved rigidly, the ellipse keeps its parameters; mirrored, it runs the other way
    // round and each parameter turns to its negative.
    Point3DRec centre = conic.el_Centre;
    Point3DRec axis_end{conic.el_MajorAxis.x, conic.el_MajorAxis.y, zt};
    IGESApplyMatrix(matrix, centre);
    IGESApplyMatrix(matrix, axis_end);
    conic.el_Centre = centre;
    conic.el_MajorAxis = Point3DRec{axis_end.x - centre.x, axis_end.y - centre.y, 0.0};
    conic.el_Angle = std::atan2(conic.el_MajorAxis.y, conic.el_MajorAxis.x);
    const auto& r = matrix.r;
    if (r[0][0] * r[1][1] - r[0][1] * r[1][0] < 0.0) {
        conic.el_Start = -conic.el_Start;
        conic.el_End = -conic.el_End;
        conic.el_Dir = -1;
    }
    return append_ellipse(reader, entry, conic);
}

// ---- 106 copious data -------------------------------------------------------------------

namespace {

// The values of one point by the interpretation flag: 1 an x, y pair on the entry's
// common height (forms 1 and 11, and the centre, section, witness and closed curves
// of forms 20 to 63), 2 an x, y, z triple (forms 2 and 12), 3 a sextuple x, y, z and
// a vector i, j, k (forms 3 and 13). 0 for a flag the format does not define.
int64_t values_per_point(int32_t interpretation)
{
    switch (interpretation) {
    case 1:
        return 2;
    case 2:
        return 3;
    case 3:
        return 6;
    default:
        return 0;
    }
}

}

int32_t convert_copious_data(Reader& reader, const Entry& entry, Parameters& parameters) noexcept
{
    Matrix matrix;
    if (const int32_t result = IGESReadMatrix(reader, entry, matrix); result != 0)
        return result;
    const int32_t interpretation = parameters.integer(1);
    const int32_t count = parameters.integer(2);
    const int64_t values = values_per_point(interpretation);
    // Points laid out some other way cannot be told apart: the entry makes nothing.
    if (values == 0 || count < 1)
        return 0;
    // Only pairs share one height, given before them.
    const double common_z = interpretation == 1 ? reader.unit(parameters.real()) : 0.0;
    // A count beyond the values the entry holds refuses the entry: room is never made
    // for more points than its text could hold, nor are missing ones made up.
    if (!parameters.can_hold(values * count))
        return 0;
    ItemRec* item = create_item(reader, entry, DXFItemPolyline,
                                (int64_t{count} - 1) * int64_t{sizeof(VertexRec)});
    if (item == nullptr)
        return make_error(IoErrNoMemory);
    PolylineRec& polyline = item->it_Polyline;
    // Every value must be there (an omitted one, between two delimiters, is there and
    // reads as 0); a value missing at the end of the parameters refuses the entry.
    bool missing = false;
    const auto value = [&]() {
        missing = missing || parameters.at_end();
        return parameters.real();
    };
    for (int32_t v = 0; v < count && !missing; ++v) {
        Point3DRec point{reader.unit(value()), 0.0, common_z};
        point.y = reader.unit(value());
        if (interpretation != 1)
            point.z = reader.unit(value());
        // The vector of a sextuple (a direction, not a place) is not drawn.
        for (int64_t skipped = 3; skipped < values; ++skipped)
            value();
        IGESApplyMatrix(matrix, point);
        polyline.pl_Vertices[v].vx_Point = point;
    }
    if (missing) {
        FreeVecPooled(reader.drawing.dxf_Pool, item);
        return 0;
    }
    polyline.pl_NumVertices = count;
    DXFPolylineCorners(polyline.pl_Vertices, polyline.pl_NumVertices, &polyline.pl_Min,
                       &polyline.pl_Max);
    return append(reader, item, entry.request.target);
}

// ---- 110 line, 116 point ----------------------------------------------------------------

namespace {

Point3DRec read_point(Reader& reader, Parameters& parameters)
{
    Point3DRec point{};
    point.x = reader.unit(parameters.real());
    point.y = reader.unit(parameters.real());
    point.z = reader.unit(parameters.real());
    return point;
}

}

int32_t convert_line(Reader& reader, const Entry& entry, Parameters& parameters) noexcept
{
    Matrix matrix;
    if (const int32_t result = IGESReadMatrix(reader, entry, matrix); result != 0)
        return result;
    Point3DRec start = read_point(reader, parameters);
    Point3DRec end = read_point(reader, parameters);
    IGESApplyMatrix(matrix, start);
    IGESApplyMatrix(matrix, end);
    ItemRec* item = create_item(reader, entry, DXFItemLine, 0);
    if (item != nullptr) {
        item->it_Line.ln_Start = start;
        item->it_Line.ln_End = end;
    }
    return append(reader, item, entry.request.target);
}

int32_t convert_point(Reader& reader, const Entry& entry, Parameters& parameters) noexcept
{
    Matrix matrix;
    if (const int32_t result = IGESReadMatrix(reader, entry, matrix); result != 0)
        return result;
    Point3DRec point = read_point(reader, parameters);
    IGESApplyMatrix(matrix, point);
    ItemRec* item = create_item(reader, entry, DXFItemPoint, 0);
    if (item != nullptr)
        item->it_Point.pt_Point = point;
    return append(reader, item, entry.request.target);
}

// ---- 112 parametric spline --------------------------------------------------------------

namespace {

// Break point and twelve coefficients (AX BX CX DX, AY BY CY DY, AZ BZ CZ DZ) per set.
constexpr int64_t kSplineSetValues = 13;

struct Cubic {
    double a, b, c, d;
    double at(double s) const { return a + s * (b + s * (c + s * d)); }
};

// A segment is straight when what bends it, its terms in s^2 and s^3 over its span of
// the parameter, is below a millionth of its size along the axis where it bends most
// (terms in s and above over the span), and not beside a unit: its coefficients scale
// with its size and with the span of its parameter.
bool is_straight(double span, std::initializer_list<Cubic> axes)
{
    const double s = std::fabs(span);
    double bend = 0.0;
    double size = 0.0;
    for (const Cubic& axis : axes) {
        const double curved = (std::fabs(axis.c) + std::fabs(axis.d) * s) * s * s;
        bend = std::max(bend, curved);
        size = std::max(size, std::fabs(axis.b) * s + curved);
    }
    return bend == 0.0 || (std::isfinite(size) && bend < kTolerance * size);
}

// The segment from set to the start of the next one: a LINE when it is straight,
// else the ARC through its ends and its middle. 0, or -1 when it cannot be added.
[[nodiscard]] int32_t add_segment(Reader& reader, const Entry& entry, const Matrix& matrix,
                                  const double* set, const double* next)
{
    const Cubic x{set[1], set[2], set[3], set[4]};
    const Cubic y{set[5], set[6], set[7], set[8]};
    const Cubic z{set[9], set[10], set[11], set[12]};
    Point3DRec start{x.a, y.a, z.a};
    Point3DRec end{next[1], next[5], next[9]};
    if (is_straight(next[0] - set[0], {x, y, z})) {
        IGESApplyMatrix(matrix, start);
        IGESApplyMatrix(matrix, end);
        ItemRec* item = create_item(reader, entry, DXFItemLine, 0);
        if (item != nullptr) {
            item->it_Line.ln_Start = start;
            item->it_Line.ln_End = end;
        }
        return append(reader, item, entry.request.target);
    }
    const double s = (next[0] - set[0]) / 2.0;
    const Point3DRec middle{x.at(s), y.at(s), z.at(s)};
    ArcRec arc{};
    if (!arc_through_points(start, middle, end, arc))
        return 0;
    // Drawn flat, the arc keeps z 0; a matrix that tilts it places it in its segment's
    // plane.
    if (matrix.present && !moves_rigidly(matrix))
        arc.ar_Centre.z = start.z;
    return append_arc(reader, entry, matrix, arc);
}

}

int32_t convert_parametric_spline(Reader& reader, const Entry& entry,
                                  Parameters& parameters) noexcept
{
    Matrix matrix;
    if (const int32_t result = IGESReadMatrix(reader, entry, matrix); result != 0)
        return result;
    parameters.integer(0); // curve type
    parameters.integer(0); // degree
    parameters.integer(0); // dimension
    const int32_t segments = parameters.integer(0);
    if (segments <= 0)
        return 0;
    const int64_t sets = int64_t{segments} + 1;
    const int64_t bytes = sets * kSplineSetValues * int64_t{sizeof(double)};
    if (!parameters.can_hold(sets * kSplineSetValues) || bytes > UINT32_MAX)
        return 0;
    auto* values = static_cast<double*>(AllocVec(static_cast<uint32_t>(bytes)));
    if (values == nullptr)
        return make_error(IoErrNoMemory);
    for (int64_t i = 0; i < sets; ++i)
        values[i * kSplineSetValues] = parameters.real();
    for (int64_t i = 0; i < sets; ++i) {
        for (int64_t k = 1; k < kSplineSetValues; ++k)
            values[i * kSplineSetValues + k] = reader.unit(parameters.real());
    }
    // Break points are parameters and stay as read; a change of unit scales the whole
    // polynomial of each axis, which is every one of its coefficients.
    int32_t result = 0;
    for (int64_t i = 0; i < segments && result == 0; ++i)
        result = add_segment(reader, entry, matrix, values + i * kSplineSetValues,
                             values + (i + 1) * kSplineSetValues);
    FreeVec(values);
    return result;
}

// ---- 126 rational B-spline curve --------------------------------------------------------

int32_t convert_bspline_curve(Reader& reader, const Entry& entry, Parameters& parameters) noexcept
{
    Matrix matrix;
    if (const int32_t result = IGESReadMatrix(reader, entry, matrix); result != 0)
        return result;
    const int32_t upper = parameters.integer(0);  // K: points - 1
    const int32_t degree = parameters.integer(0); // M
    if (upper < 0 || degree < 0)
        return 0;
    const int64_t points = int64_t{upper} + 1;
    const int64_t knots = int64_t{upper} + degree + 2;
    // Four flags, the knots, the weights, three coordinates per point, V0 and V1.
    if (!parameters.can_hold(4 + knots + points + 3 * points + 2))
        return 0;
    for (int i = 0; i < 4; ++i)
        parameters.integer(0);
    const int64_t extra = (points - 1) * int64_t{sizeof(Point3DRec)} +
                          knots * int64_t{sizeof(double)} + points * int64_t{sizeof(double)};
    ItemRec* item = create_item(reader, entry, DXFItemSpline, extra);
    if (item == nullptr)
        return make_error(IoErrNoMemory);
    SplineRec& spline = item->it_Spline;
    spline.sp_Degree = degree;
    spline.sp_NumPoints = static_cast<int32_t>(points);
    spline.sp_NumWeights = static_cast<int32_t>(points);
    spline.sp_NumKnots = static_cast<int32_t>(knots);
    spline.sp_Knots = reinterpret_cast<double*>(spline.sp_Points + points);
    spline.sp_Weights = spline.sp_Knots + knots;
    for (int64_t k = 0; k < knots; ++k)
        spline.sp_Knots[k] = parameters.real();
    for (int64_t w = 0; w < points; ++w)
        spline.sp_Weights[w] = parameters.real();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    Point3DRec low{kInfinity, kInfinity, 0.0};
    Point3DRec high{-kInfinity, -kInfinity, 0.0};
    for (int64_t p = 0; p < points; ++p) {
        Point3DRec point = read_point(reader, parameters);
        // A B-spline is carried by its control points under any affine map.
        IGESApplyMatrix(matrix, point);
        spline.sp_Points[p] = point;
        low.x = std::fmin(low.x, point.x);
        low.y = std::fmin(low.y, point.y);
        high.x = std::fmax(high.x, point.x);
        high.y = std::fmax(high.y, point.y);
    }
    spline.sp_Min = low;
    spline.sp_Max = high;
    spline.sp_StartParam = parameters.real();
    spline.sp_EndParam = parameters.real();
    return append(reader, item, entry.request.target);
}

// ---- 212 general note -------------------------------------------------------------------

int32_t convert_note(Reader& reader, const Entry& entry, Parameters& parameters) noexcept
{
    Matrix matrix;
    if (const int32_t result = IGESReadMatrix(reader, entry, matrix); result != 0)
        return result;
    const int32_t strings = parameters.integer(0);
    // Each string has twelve parameters.
    if (strings <= 0 || !parameters.can_hold(int64_t{strings} * 12))
        return 0;
    char text[kStringCapacity];
    for (int32_t i = 0; i < strings; ++i) {
        parameters.integer(0); // character count
        parameters.real();     // box width
        const double height = reader.unit(parameters.real());
        parameters.integer(0); // font
        parameters.real();     // slant angle
        const double rotation = parameters.real();
        parameters.integer(0); // mirror flag
        parameters.integer(0); // rotate flag
        Point3DRec point = read_point(reader, parameters);
        text[0] = '\0';
        parameters.string(text);
        IGESApplyMatrix(matrix, point);

        const size_t length = std::strlen(text);
        ItemRec* item = create_item(reader, entry, DXFItemText, static_cast<int64_t>(length) + 1);
        if (item == nullptr)
            return make_error(IoErrNoMemory);
        TextRec& note = item->it_Text;
        const double width = static_cast<double>(length) * height;
        note.tx_Point = Point3DRec{point.x, point.y, 0.0};
        note.tx_Point2 = Point3DRec{point.x + width * std::cos(rotation),
                                    point.y + height + width * std::sin(rotation), 0.0};
        note.tx_Height = height;
        note.tx_Rotation = rotation;
        note.tx_Text = reinterpret_cast<char*>(&note + 1);
        std::memcpy(note.tx_Text, text, length + 1);
        if (const int32_t result = append(reader, item, entry.request.target); result != 0)
            return result;
    }
    return 0;
}

}

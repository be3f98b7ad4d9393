// Geometry helpers shared inside Halvern: tolerance tests, angles, points on curves,
// arcs, the arbitrary-axis matrix and the plane vector operations.
//
// Conventions: angles are radians; arcs run counter-clockwise for a direction >= 0 and
// clockwise for a negative one; two values are equal when their difference lies strictly
// inside (-kTolerance, kTolerance). Unless a function says otherwise it works in x and y
// and carries z along. Outputs are written only on success, and only after every input
// has been read, so an output may be one of the inputs.
#ifndef HALVERN_MODEL_GEOMETRY_INTERNAL_H
#define HALVERN_MODEL_GEOMETRY_INTERNAL_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "halvern/geometry.h"
#include "halvern/types.h"

namespace halvern {

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kFourPi = 12.566370614359172;
inline constexpr double kDegreesPerRadian = 57.29577951308232;
inline constexpr double kRadiansPerDegree = 0.0174532925199433;

// Coordinates, lengths and angles.
inline constexpr double kTolerance = 1e-6;
// A parameter outside a spline's knots by less than this share of the span at that end
// is the end knot (see knot_parameter).
inline constexpr double kKnotTolerance = 1e-4;
// The DXF arbitrary-axis rule: an extrusion this close to the world z axis takes the
// world y axis as its helper axis.
inline constexpr double kArbitraryAxisLimit = 1.0 / 64.0;

// -kTolerance < value < kTolerance.
inline constexpr bool is_zero(double value) noexcept
{
    return value > -kTolerance && value < kTolerance;
}
inline constexpr bool is_equal(double a, double b) noexcept
{
    return is_zero(a - b);
}

// ---------------------------------------------------------------------------------------
// Spline knots

// A parameter belongs to the knot span that holds it as the knots stand, knots[i] <= t <
// knots[i + 1]: an empty span holds none, a parameter on an inner knot belongs to the
// span that it starts, and the last knot, which starts no span, is the curve's end. Knot
// values are only a parameterisation: a spline is drawn, evaluated and cut as its curve
// whatever their scale, and a short span beside long ones keeps every parameter of its
// own (a tolerance of the whole vector's scale took the parameters near an inner knot
// for the next span's, and short spans for none).
//
// The parameter t as the spans take it: t itself, or the first or the last of
// knots[0..count-1] when t lies outside it by less than kKnotTolerance of the nearest
// non-empty span (and a few units in the last place), as arithmetic on the knots leaves
// a parameter meant for an end knot. Inline, as every point drawn of a spline takes
// one, and most lie within the knots; knot_parameter_outside takes the others.
double knot_parameter_outside(const double* knots, int64_t count, double t) noexcept;
inline double knot_parameter(const double* knots, int64_t count, double t) noexcept
{
    if (count < 1 || !(t < knots[0] || t > knots[count - 1]))
        return t;
    return knot_parameter_outside(knots, count, t);
}

// Whether knots[0..count-1] are finite and non-decreasing.
inline bool knots_in_order(const double* knots, int64_t count) noexcept
{
    for (int64_t i = 0; i < count; ++i) {
        if (!std::isfinite(knots[i]) || (i > 0 && !(knots[i - 1] <= knots[i])))
            return false;
    }
    return true;
}

// A knot vector must be finite and non-decreasing. Programs that add up lengths write
// knots meant to be equal a rounding step apart, so that one may stand below the knot
// before it (1.0000000000001 then 1.0, as written to fourteen figures, some 450 units in
// the last place): a knot that goes back by no more than kKnotRounding of the larger
// magnitude of the two, about two units in the fourteenth figure, or by no more than
// kKnotRoundingUnits of the smallest double where they are so small that their last
// place is that (below 2^-1022, where the first rule would allow none), is taken as
// equal to the largest before it. Measured against the knots themselves, not against the
// vector, so that a real disorder (2 then 1, or 1e-9 back at a scale of 1) stays one
// whatever other knots the vector holds (2 then 1 beside a last knot of 1e13).
inline constexpr double kKnotRounding = 0x1p-42;
inline constexpr double kKnotRoundingUnits = 4.0 * std::numeric_limits<double>::denorm_min();

// Whether knot, below before (both finite), is a rounding step below it. The step is
// scaled up rather than the magnitude down: exact for knots of any size, and a step that
// overflows is no rounding step.
inline bool is_rounding_step_back(double before, double knot) noexcept
{
    const double back = before - knot;
    return back <= kKnotRoundingUnits ||
           back * (1.0 / kKnotRounding) <= std::max(std::fabs(before), std::fabs(knot));
}

enum class KnotOrder : uint8_t {
    Sorted,     // finite and non-decreasing
    Rounded,    // finite, non-decreasing but for rounding steps back (is_rounding_step_back)
    Disordered, // not finite, or a knot goes back further: no curve at all
};

// The order of knots[0..count-1]. A spline whose knots are Disordered is not drawn,
// evaluated or converted at all; one whose knots are Rounded is drawn, evaluated and
// converted over mend_knots of them, alike.
inline KnotOrder knot_order(const double* knots, int64_t count) noexcept
{
    if (knots_in_order(knots, count))
        return KnotOrder::Sorted;
    for (int64_t i = 0; i < count; ++i) {
        if (!std::isfinite(knots[i]))
            return KnotOrder::Disordered;
    }
    double largest = knots[0];
    for (int64_t i = 1; i < count; ++i) {
        if (knots[i] < largest && !is_rounding_step_back(largest, knots[i]))
            return KnotOrder::Disordered;
        largest = std::max(largest, knots[i]);
    }
    return KnotOrder::Rounded;
}

inline bool knots_usable(const double* knots, int64_t count) noexcept
{
    return knot_order(knots, count) != KnotOrder::Disordered;
}

// The knots as a spline's curve takes them: each the largest of those up to it, so that
// a knot a rounding step below the one before it equals it. Sorted knots stay as they
// are. out may be knots.
inline void mend_knots(const double* knots, int64_t count, double* out) noexcept
{
    double largest = count > 0 ? knots[0] : 0.0;
    for (int64_t i = 0; i < count; ++i) {
        largest = std::max(largest, knots[i]);
        out[i] = largest;
    }
}

// Knot `index` of mend_knots, without the copy.
inline double mended_knot(const double* knots, int64_t index) noexcept
{
    double largest = knots[0];
    for (int64_t i = 1; i <= index; ++i)
        largest = std::max(largest, knots[i]);
    return largest;
}

// Knot values are only a parameterisation: all the knots of a spline and its parameter
// may be scaled by one factor and it stays the same curve. The basis divides by the
// intervals between knots, and the renderer and the filter step through a span by its
// parameters: a span shorter than the smallest normal double (knots scaled by 1e-310)
// gives a reciprocal that overflows and too few parameters to step by (sixteen from one
// knot to the next at 8e-323), and knots further apart than the largest double (-1e308
// and 1e308) a difference that overflows. The power of two that takes knots[0..count-1]
// (finite and non-decreasing) where neither happens: 1 when every non-empty span is at
// least the smallest normal double and the first and the last knot differ by a finite
// double, else the power that brings the shortest non-empty span to between 1 and 2, as
// far as the first and the last knot stay within 2^1022 of each other; down only where
// their difference overflows. A power of two changes no bit of a knot (but of one it
// takes below the normal range, bits far below the shortest span) nor of the basis,
// whose values are ratios of intervals.
inline double knot_unit(const double* knots, int64_t count) noexcept
{
    if (count < 2)
        return 1.0;
    double shortest = HUGE_VAL;
    for (int64_t i = 1; i < count; ++i) {
        const double span = knots[i] - knots[i - 1];
        if (span > 0.0 && span < shortest)
            shortest = span;
    }
    const double width = knots[count - 1] - knots[0];
    if (shortest >= 0x1p-1022 && width <= 0x1.fffffffffffffp1023)
        return 1.0;
    // Halves, which do not overflow: width < 2^(width_exponent + 1).
    int width_exponent = 0;
    std::frexp(knots[count - 1] * 0.5 - knots[0] * 0.5, &width_exponent);
    int exponent = 1021 - width_exponent;
    if (shortest < HUGE_VAL) {
        int shortest_exponent = 0; // shortest < 2^shortest_exponent
        std::frexp(shortest, &shortest_exponent);
        exponent = std::min(exponent, 1 - shortest_exponent);
    }
    // A vector whose width is finite is not made smaller: that would take its short
    // spans further down (one too short for the width to let it up keeps its scale).
    if (width <= 0x1.fffffffffffffp1023)
        exponent = std::max(exponent, 0);
    return std::ldexp(1.0, std::clamp(exponent, -1022, 1023));
}

// Whether the curve takes knots[0..count-1], in that order, otherwise than they stand:
// mended (a rounding step back) or at another scale (knot_unit).
inline bool knots_taken_otherwise(KnotOrder order, const double* knots, int64_t count) noexcept
{
    return order == KnotOrder::Rounded ||
           (order == KnotOrder::Sorted && knot_unit(knots, count) != 1.0);
}

// The knots[0..count-1] (not Disordered) as the curve takes them, into out: mended, then
// at the scale of knot_unit. Answers that factor, by which their parameters go too.
inline double take_knots(const double* knots, int64_t count, double* out) noexcept
{
    mend_knots(knots, count, out);
    const double unit = knot_unit(out, count);
    for (int64_t i = 0; i < count && unit != 1.0; ++i)
        out[i] *= unit;
    return unit;
}

// Whether weights[0..count-1] are all finite (NULL: no weights, as good as 1). A spline
// with a weight that is not finite has no curve (a weight read as 1e400 is infinite,
// and 0 times infinity is not a number): it is drawn, evaluated and converted as none,
// as one whose knots are not finite.
inline bool weights_finite(const double* weights, int64_t count) noexcept
{
    for (int64_t i = 0; weights != nullptr && i < count; ++i) {
        if (!std::isfinite(weights[i]))
            return false;
    }
    return true;
}

// The basis values of order `order` (degree + 1) at u of the one knot span `span` that
// holds it, by the triangle of de Boor and Cox: values[span - degree .. span] receive
// them, nothing else is touched. One division a value, and no test of a zero, since no
// interval the span lies in is empty. false, with nothing written, unless the knots
// that the span's values read (knots[span - degree + 1 .. span + degree]) are finite and
// in order, its values are all among the count of the spline (degree <= span < count),
// and the degree is at most kSpanBasisDegrees; the recursion of the whole vector then
// serves. Nor where the span is shorter than the smallest normal double, where a value
// divided by it may overflow: the recursion divides a product, which does not (knot_unit
// takes a vector to a scale without such spans wherever a power of two can). Basis and
// the renderer both take it where it serves, so that they agree to the bit.
inline constexpr int64_t kSpanBasisDegrees = 64;
inline bool span_basis(const double* knots, int64_t order, int64_t count, int64_t span, double u,
                       double* values) noexcept
{
    const int64_t degree = order - 1;
    if (degree < 0 || degree > kSpanBasisDegrees || span < degree || span >= count)
        return false;
    for (int64_t i = span - degree + 1; i < span + degree; ++i) {
        if (!(knots[i] <= knots[i + 1]))
            return false;
    }
    if (degree > 0 &&
        !(std::isfinite(knots[span - degree + 1]) && std::isfinite(knots[span + degree]) &&
          knots[span + 1] - knots[span] >= 0x1p-1022))
        return false;
    double* n = values + (span - degree);
    // At the span's end, where its right-hand knots all stand (a knot of full
    // multiplicity, as at a clamped end), the curve's limit from within the span is its
    // last point: exactly, as the triangle would give it only to within rounding.
    if (degree > 0 && u == knots[span + degree]) {
        for (int64_t j = 0; j < degree; ++j)
            n[j] = 0.0;
        n[degree] = 1.0;
        return true;
    }
    double left[kSpanBasisDegrees + 1];
    double right[kSpanBasisDegrees + 1];
    n[0] = 1.0;
    for (int64_t j = 1; j <= degree; ++j) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        double saved = 0.0;
        for (int64_t q = 0; q < j; ++q) {
            const double share = n[q] / (right[q + 1] + left[j - q]);
            n[q] = saved + right[q + 1] * share;
            saved = left[j - q] * share;
        }
        n[j] = saved;
    }
    return true;
}

// Whether a rational basis has a weighted sum to divide by, given the sum of the basis
// values times their weights and the sum of their magnitudes. All the weights of a
// spline may be scaled by one factor and it stays the same curve, so the sum is weighed
// against the weights in play, not against an absolute tolerance: it is none when it is
// exactly zero or cancels to less than kTolerance of their magnitude.
inline bool has_weighted_sum(double sum, double magnitude) noexcept
{
    return !(sum == 0.0 || std::fabs(sum) < kTolerance * magnitude);
}

// The power of two that takes weights whose largest is heaviest to a scale near 1, so
// that a weighted sum of them neither overflows nor underflows: 1 when heaviest lies
// within 2^-256 to 2^256 (or is not positive and finite), else the power that brings it
// to between 1 and 2 (a weight below the normal range stays below 1). All the weights of
// a spline may be scaled by one factor and it stays the same curve, and scaling by a
// power of two changes no bit of a sum that did neither.
inline double weight_scale(double heaviest) noexcept
{
    if (!(heaviest > 0.0) || !std::isfinite(heaviest) ||
        (heaviest >= 0x1p-256 && heaviest <= 0x1p256))
        return 1.0;
    int exponent = 0;
    std::frexp(heaviest, &exponent); // heaviest = f 2^exponent, f in [0.5, 1)
    return std::ldexp(1.0, std::clamp(1 - exponent, -1022, 1023));
}

// Where a parameter lies on the knot span whose basis values are weighed: the limit of a
// curve whose weighted sum is zero there is taken from within the span.
enum class SpanSide : uint8_t {
    Unknown, // no one span is known to hold it (knots out of order, or none holds it)
    Inside,  // strictly within the span: every value of its points is positive
    Start,   // on its first knot, the curve taken from the right
    End,     // on its last knot, the curve taken from the left
};

// What weigh_basis made of the values.
enum class Weighed : uint8_t {
    None,  // no point: the weighted sum is none
    Point, // the rational values at the parameter
    Limit, // the curve has no point there, and the values give its limit from the side
};

// Makes the basis values r[first..last] rational with their weights, the weights in play
// (those under a value that is not 0) taken to a scale near 1: all the weights of a
// spline may be scaled by one factor and it stays the same curve. A value of 0 stays 0
// whatever its weight (taken to that scale, a weight beside those in play may overflow,
// and 0 times infinity is not a number). The values outside first..last must be 0.
// Where the terms fall below the normal range though neither their values nor their
// weights are 0 (a value near the bottom of the range times a light weight), the values
// are first taken to a scale near 1 by one power of two, which the weighing cancels.
//
// Where every weight in play is exactly 0 (a point of weight 0 at a clamped end, or on
// a knot that the curve passes through), the curve has no point, but at an end of the
// span (side) it has a limit from within it: the values of the span's points that are
// 0 there vanish to orders that rise away from that end, so the nearest of them whose
// weight is not 0 outweighs the others in the limit, and the values become 1 on it. The
// span's points are first..last. Strictly within the span (Inside) no value of its points
// is 0 but one that fell below the range of doubles, which happens only next to an end:
// at 1e-300 past a clamped start the value of a cubic's third point is about 1e-600, and
// with its first two points weighing 0 the weighted sum was none only because its terms
// vanished (the point came out at the origin). The curve's point is then the limit at
// the end beside the values of 0 (as Start or End), within what the vanished values
// add, each far below the one before it (a cubic's next by a factor below 1e-160).
// Otherwise, and where the sum cancels (see has_weighted_sum), every value becomes 0.
//
// Every point of a spline drawn passes through here: the terms are summed as they stand
// while they are all finite and their magnitude is a normal double (a term of a value 0
// then adds nothing), and weigh_basis_apart takes the rest.
Weighed weigh_basis_apart(double* r, int64_t first, int64_t last, const double* weights,
                          SpanSide side, double unit) noexcept;
inline Weighed weigh_basis(double* r, int64_t first, int64_t last, const double* weights,
                           SpanSide side) noexcept
{
    double heaviest = 0.0;
    for (int64_t i = first; i <= last; ++i) {
        if (r[i] != 0.0)
            heaviest = std::max(heaviest, std::fabs(weights[i]));
    }
    const double unit = weight_scale(heaviest);
    double sum = 0.0;
    double magnitude = 0.0;
    for (int64_t i = first; i <= last; ++i) {
        const double term = r[i] * (weights[i] * unit);
        sum += term;
        magnitude += std::fabs(term);
    }
    if (!(magnitude >= 0x1p-1022 && magnitude <= 0x1.fffffffffffffp1023) ||
        !has_weighted_sum(sum, magnitude))
        return weigh_basis_apart(r, first, last, weights, side, unit);
    for (int64_t i = first; i <= last; ++i)
        r[i] = r[i] * (weights[i] * unit) / sum;
    return Weighed::Point;
}

// ---------------------------------------------------------------------------------------
// Points and angles

// 1 when x, y and z all agree within the tolerance.
int32_t DXFSamePoint(const Point3DRec* a, const Point3DRec* b) noexcept;
// The angle brought into (-1e-6, 2*pi - 1e-6]: an angle within 1e-6 below a whole turn
// gives 0, a value just below 0 stays as it is; an infinite or NaN angle gives 0.
double DXFNormaliseAngle(double angle) noexcept;
// Normalised direction from one point to another in x and y; 0 when they coincide.
double DXFPointDirection(const Point3DRec* from, const Point3DRec* to) noexcept;
// Distance in x and y; 0 when the points coincide within the tolerance.
double DXFPointDistance(const Point3DRec* from, const Point3DRec* to) noexcept;
// 1 when point lies on the infinite line (line != 0) or on the forward ray (line == 0)
// through origin at angle; 0 also when origin or point is NULL.
int32_t DXFPointOnRay(const Point3DRec* origin, double angle, int32_t line,
                      const Point3DRec* point) noexcept;
// 1 when point lies on the segment from start to end (ends included, within tolerance).
int32_t DXFPointOnSegment(const Point3DRec* start, const Point3DRec* end,
                          const Point3DRec* point) noexcept;

// Swept angle from start to end in the direction, in (0, 2*pi]: equal angles give a full
// turn. 0 when either angle is infinite or NaN.
double DXFArcSweep(double start, double end, int32_t direction) noexcept;
// 1 when angle lies on the arc from start to end in the direction (ends included; equal
// start and end make a full circle).
int32_t DXFAngleInSweep(double start, double angle, double end, int32_t direction) noexcept;
double DXFArcLength(double radius, double start, double end, int32_t direction) noexcept;
// 1 when point lies on the circle (within tolerance) and inside the arc's sweep; 0 also
// for a NULL pointer.
int32_t DXFPointOnArc(const Point3DRec* centre, double radius, double start, double end,
                      int32_t direction, const Point3DRec* point) noexcept;

// ---------------------------------------------------------------------------------------
// Arcs

// The arc from start through middle to end: its centre (x and y written), radius,
// atan2 start and end angles (-pi to pi) and direction. 1, or 0 when a pointer is NULL,
// start and end coincide or the points are collinear (outputs then unwritten).
int32_t DXFArcThroughPoints(const Point3DRec* start, const Point3DRec* middle,
                            const Point3DRec* end, Point3DRec* centre, double* radius,
                            double* start_angle, double* end_angle, int32_t* direction) noexcept;
// DXFArcThroughPoints in steps, for a caller that tries many middle points between the
// same two ends and needs the angles of few of the arcs: the chord's frame is measured
// once, each middle point then gives a circle, and the angles come last. The answers
// are those of DXFArcThroughPoints to the last bit.
struct ArcChord {
    Point3DRec start;
    Point3DRec end;
    double cos_theta;
    double sin_theta;
    double length;
};
struct ArcCircle {
    double cx;
    double cy;
    double radius;
    int32_t direction;
};
// false when start and end coincide.
bool ArcChordOf(const Point3DRec& start, const Point3DRec& end, ArcChord& chord) noexcept;
// false when the middle point lies on the chord's line.
bool ArcCircleOnChord(const ArcChord& chord, const Point3DRec& middle, ArcCircle& circle) noexcept;
// The atan2 angles of the chord's start and end about the circle's centre.
void ArcCircleAngles(const ArcChord& chord, const ArcCircle& circle, double& start_angle,
                     double& end_angle) noexcept;
// The arc from start to end that leaves start along tangent. 1, or 0 when a pointer is
// NULL, the points coincide or the tangent runs along the chord.
int32_t DXFArcFromTangent(const Point3DRec* start, const Point3DRec* end, const Point3DRec* tangent,
                          Point3DRec* centre, double* radius, double* start_angle,
                          double* end_angle, int32_t* direction) noexcept;
// The parameter (-pi to pi) of point on the ellipse about centre with the given major
// axis (x and y read) and minor-to-major ratio; 0 for a zero ratio or a point at the
// centre.
double DXFEllipseParameter(const Point3DRec* centre, const Point3DRec* major_axis, double ratio,
                           const Point3DRec* point) noexcept;

// ---------------------------------------------------------------------------------------
// Arbitrary-axis matrix and its application

// The object-to-world matrix of an extrusion direction: columns X, Y and the direction
// itself, row 3 (0, 0, 0, 1). 0, or -1 (matrix unwritten) for a zero or non-finite
// direction.
int32_t DXFArbitraryAxisMatrix(const Point3DRec* extrusion, DXFMatrixRec* matrix) noexcept;
void DXFMatrixPoint(double* x, double* y, double* z, const DXFMatrixRec* matrix) noexcept;
void DXFMatrixPoints(double* x1, double* y1, double* z1, double* x2, double* y2, double* z2,
                     const DXFMatrixRec* matrix) noexcept;
// Maps the arc's centre in place and re-derives its angles; the direction becomes 1 and
// the radius (a value) is the caller's to scale.
void DXFMatrixArc(double* cx, double* cy, double* cz, double radius, double* start, double* end,
                  int32_t* direction, const DXFMatrixRec* matrix) noexcept;
// Re-derives the start and end parameters of the ellipse in place; centre, axis, ratio
// and direction stay, angle is not read.
void DXFMatrixEllipse(double* cx, double* cy, double* cz, double* ax, double* ay, double* az,
                      double* ratio, double* angle, double* start, double* end, int32_t* direction,
                      const DXFMatrixRec* matrix) noexcept;
// The matrix operations with DXFArbitraryAxisMatrix of the extrusion; a zero direction
// changes nothing (DXFExtrudeArc then returns -1, otherwise 0).
void DXFExtrudePoint(double* x, double* y, double* z, const Point3DRec* extrusion) noexcept;
void DXFExtrudePoints(double* x1, double* y1, double* z1, double* x2, double* y2, double* z2,
                      const Point3DRec* extrusion) noexcept;
int32_t DXFExtrudeArc(double* cx, double* cy, double* cz, double radius, double* start, double* end,
                      int32_t* direction, const Point3DRec* extrusion) noexcept;
void DXFExtrudeEllipse(double* cx, double* cy, double* cz, double* ax, double* ay, double* az,
                       double* ratio, double* angle, double* start, double* end, int32_t* direction,
                       const Point3DRec* extrusion) noexcept;

// ---------------------------------------------------------------------------------------
// Vectors (no NULL tests)

void DXFVectorFromPoints(const Point3DRec* from, const Point3DRec* to, Point3DRec* out) noexcept;
void DXFVectorNegate(const Point3DRec* vector, Point3DRec* out) noexcept;
void DXFVectorAdd(const Point3DRec* point, const Point3DRec* vector, Point3DRec* out) noexcept;
void DXFVectorScale(double factor, const Point3DRec* vector, Point3DRec* out) noexcept;
// z of the cross product of the plane parts: a.x * b.y - a.y * b.x.
double DXFVectorCross(const Point3DRec* a, const Point3DRec* b) noexcept;
// (length * cos angle, length * sin angle, 0).
void DXFVectorPolar(double length, double angle, Point3DRec* out) noexcept;
void DXFVectorUnit(double angle, Point3DRec* out) noexcept;
double DXFVectorLength(const Point3DRec* vector) noexcept;
// 1 when the length is below the tolerance.
int32_t DXFVectorIsZero(const Point3DRec* vector) noexcept;
// The unit vector, or (0, 0, 0) for a vector shorter than the tolerance.
void DXFVectorNormalise(const Point3DRec* vector, Point3DRec* out) noexcept;
// Normalised direction of the plane part; 0 for a zero vector.
double DXFVectorAngle(const Point3DRec* vector) noexcept;

}

#endif

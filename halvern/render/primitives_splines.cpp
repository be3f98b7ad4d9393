// Spline primitives: rational B-splines sampled per knot span, and natural cubic
// splines through fit points, both drawn as segments.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "halvern/geometry.h"
#include "geometry/geometry_internal.h"
#include "osmark/numbers.h"
#include "primitives.h"
#include "primitives_internal.h"

using namespace halvern::primitives;

namespace {

// Chords are chosen so that none strays more than half a pixel from its curve, as for
// arcs, at every scale: the full view, a thumbnail, a deep zoom and a pick alike.
constexpr double kSagittaPixels = 0.5;
// The chords of one knot span or fit-spline piece at most, which bounds the work of a
// span however far the view is zoomed.
constexpr int32_t kMaxSegments = 1 << 16;
// Where no bound of the curve can be had (weights that are not positive, knots out of
// order), a span takes the distance of two of its points in pixels, at most
// kMaxFallbackSegments, and kDegenerateSegments when that is not positive.
constexpr int32_t kMaxFallbackSegments = 20;
constexpr int32_t kDegenerateSegments = 2;
// A long span is walked in runs of this many chords; a run that the curve's speed keeps
// wholly outside the window is passed over.
constexpr int32_t kRunSegments = 16;

// Where the spline's own coordinates go: scaled, turned, then moved to the origin.
struct Placement {
    double origin_x;
    double origin_y;
    double scale_x;
    double scale_y;
    CosSin turn;

    void place(double x, double y, double& out_x, double& out_y) const noexcept
    {
        const double sx = x * scale_x;
        const double sy = y * scale_y;
        out_x = sx * turn.cos - sy * turn.sin + origin_x;
        out_y = sx * turn.sin + sy * turn.cos + origin_y;
    }
    // No placed length is longer than this many times the spline's own.
    double stretch() const noexcept { return std::max(std::fabs(scale_x), std::fabs(scale_y)); }
};

int32_t segments_between(const Point3DRec& a, const Point3DRec& b, double pixels_per_unit) noexcept
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // Under a pixel every length gives kDegenerateSegments, so a plain square root,
    // a few units in the last place from hypot, decides far below one pixel (a
    // square that underflows belongs to a length below 1e-154, which no scale up to
    // 1e100 brings near a pixel). Thumbnails are made of such spans.
    if (pixels_per_unit <= 1e100 && std::sqrt(dx * dx + dy * dy) * pixels_per_unit < 0.5)
        return kDegenerateSegments;
    const double length = std::hypot(dx, dy) * pixels_per_unit;
    if (!(length > 0.0))
        return kDegenerateSegments;
    if (length >= kMaxFallbackSegments)
        return kMaxFallbackSegments;
    const int32_t segments = Trunc(length);
    return segments <= 0 ? kDegenerateSegments : segments;
}

// Pixels per placed drawing unit, along either axis.
double pixels_per_unit(const DXFDrawingRec& drawing) noexcept
{
    return std::max(std::fabs(drawing.dxf_XScale), std::fabs(drawing.dxf_YScale));
}

// The chords of a parameter range of the given length over which the curve bends by at
// most bend pixels per parameter unit squared, none straying more than sagitta pixels
// from the curve: between chord ends h apart a curve strays at most h^2 / 8 times its
// largest second derivative from its chord. 0 when the bound is not a number.
int32_t segments_for_bend(double length, double bend, double sagitta = kSagittaPixels) noexcept
{
    const double segments = length * std::sqrt(bend / (8.0 * sagitta));
    if (std::isnan(segments))
        return 0;
    if (segments >= kMaxSegments)
        return kMaxSegments;
    return segments <= 1.0 ? 1 : static_cast<int32_t>(std::ceil(segments));
}

// How fast one knot span's curve can move and how sharply it can bend: bounds of |C'|
// and |C''| over the span, in the spline's own units per parameter unit, from the
// differences of the span's control points (the derivative of a B-spline is the
// B-spline of its scaled control-point differences, which holds its values within
// their hull). A rational span is bounded through its homogeneous form, which needs
// positive weights; the curve then lies in the hull of its control points too. Weights
// that are all negative (or 0) are the same curve as their negation, and are bounded as
// it (through a negative unit).
struct SpanBounds {
    double speed = 0.0;
    double bend = 0.0;
    bool usable = false;
    // The span's curve lies in the hull of its control points (its weights are positive),
    // whether or not its bounds could be had.
    bool hull = false;
    // Its weights, taken at unit, are none positive and one negative (negated, they
    // have a hull), or of both signs (its curve has no hull, and where its weighted sum
    // crosses 0 it runs off to infinity).
    bool negative = false;
    bool mixed = false;
    // The factor its weights were taken at (weight_unit), and the largest of them there.
    double unit = 1.0;
    double heaviest = 1.0;
    // The powers of two its coordinates and its parameter were taken at: speed and bend
    // are in units of length_unit times the spline's own per parameter unit times
    // knot_unit (and its square). Both are 1 unless the squares at the spline's own
    // scale vanish (faint).
    double length_unit = 1.0;
    double knot_unit = 1.0;
    bool faint = false;
};

// The power of two that takes a positive finite magnitude to between 1 and 2; 1 for
// any other value.
double unit_for(double magnitude) noexcept
{
    if (!(magnitude > 0.0) || !std::isfinite(magnitude))
        return 1.0;
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    return std::ldexp(1.0, std::clamp(1 - exponent, -1022, 1023));
}

// Squares of the bounds below this have lost their precision, or vanished, below the
// range of doubles (a curve far smaller than its parameter range, or its points far
// below 1): the span's bounds are then taken at a scale near 1.
constexpr double kFaintSquare = 0x1p-900;

// Weights whose largest lies in this range are taken as they are.
constexpr double kLightestUnscaled = 0x1p-256;
constexpr double kHeaviestUnscaled = 0x1p256;

// The factor that takes weights[first..first+count-1] times sign (1, or -1 for weights
// that are all negative or 0) to a scale near 1: sign when the largest magnitude lies
// within kLightestUnscaled to kHeaviestUnscaled (or is not positive and finite), else
// sign times the power of two that brings it to between 1 and 2. All weights of a spline
// may be scaled by one factor and it stays the same curve; taken to the same scale, the
// squares of the bounds below neither overflow nor vanish, and scaling by a power of two
// (or by -1) changes no bit of the bounds where they did neither.
double weight_unit(const double* weights, int64_t first, int64_t count, double sign) noexcept
{
    if (weights == nullptr)
        return 1.0;
    double heaviest = 0.0;
    for (int64_t i = first; i < first + count; ++i)
        heaviest = std::max(heaviest, std::fabs(weights[i]));
    if (!(heaviest > 0.0) || !std::isfinite(heaviest) ||
        (heaviest >= kLightestUnscaled && heaviest <= kHeaviestUnscaled))
        return sign;
    // For a biased exponent e the power 2^(1023 - e) has the biased exponent 2046 - e. A
    // weight below the normal range stays below 1.
    const uint64_t exponent =
        std::clamp<uint64_t>((std::bit_cast<uint64_t>(heaviest) >> 52) & 0x7FF, 1, 2045);
    return sign * std::bit_cast<double>((2046 - exponent) << 52);
}

// The bounds of the span [knots[last], knots[last + 1]] of degree and count points,
// which the points last - degree to last carry, with its weights times unit.
[[gnu::always_inline]] inline SpanBounds span_bounds_at(const Point3DRec* points, int32_t count,
                                                        int32_t degree, const double* knots,
                                                        const double* weights, int32_t last,
                                                        double unit, double length_unit = 1.0,
                                                        double knot_unit = 1.0) noexcept
{
    SpanBounds bounds;
    bounds.unit = unit;
    bounds.length_unit = length_unit;
    bounds.knot_unit = knot_unit;
    const int64_t first = int64_t{last} - degree;
    if (first < 0 || last >= count)
        return bounds;
    const Point3DRec& origin = points[first];
    // Homogeneous points (w (P - origin), w), taken relative to the span's first point
    // so that the distance term below stays small. Lengths are compared squared, and
    // the factors degree and degree - 1 applied once at the end: every span of every
    // spline drawn passes through here.
    struct Homogeneous {
        double x, y, w;
    };
    const auto homogeneous = [&](int64_t i) {
        const double w = weights != nullptr ? weights[i] * unit : 1.0;
        return Homogeneous{w * ((points[i].x - origin.x) * length_unit),
                           w * ((points[i].y - origin.y) * length_unit), w};
    };
    Homogeneous previous = homogeneous(first);
    Homogeneous previous_slope{};
    double reach = 0.0;           // the farthest control point from origin, squared
    double lightest = previous.w; // the smallest weight
    double heaviest = previous.w; // the largest weight
    double speed = 0.0, speed_w = 0.0, bend = 0.0, bend_w = 0.0;
    for (int64_t m = 0; m < degree; ++m) {
        const int64_t i = first + m;
        const Homogeneous next = homogeneous(i + 1);
        // Every interval below covers the span itself, so none is empty.
        const double width = (knots[i + degree + 1] - knots[i + 1]) * knot_unit;
        if (!(width > 0.0))
            return bounds;
        const Homogeneous slope{(next.x - previous.x) / width, (next.y - previous.y) / width,
                                (next.w - previous.w) / width};
        speed = std::max(speed, slope.x * slope.x + slope.y * slope.y);
        if (weights != nullptr) {
            const double dx = (points[i + 1].x - origin.x) * length_unit;
            const double dy = (points[i + 1].y - origin.y) * length_unit;
            reach = std::max(reach, dx * dx + dy * dy);
            lightest = std::min(lightest, next.w);
            heaviest = std::max(heaviest, next.w);
            speed_w = std::max(speed_w, std::fabs(slope.w));
        }
        if (m > 0) {
            const double inner = (knots[i + degree] - knots[i + 1]) * knot_unit;
            if (!(inner > 0.0))
                return bounds;
            const double bx = (slope.x - previous_slope.x) / inner;
            const double by = (slope.y - previous_slope.y) / inner;
            bend = std::max(bend, bx * bx + by * by);
            if (weights != nullptr)
                bend_w = std::max(bend_w, std::fabs((slope.w - previous_slope.w) / inner));
        }
        previous = next;
        previous_slope = slope;
    }
    const double p = degree;
    bounds.speed = p * std::sqrt(speed);
    bounds.bend = p * (p - 1.0) * std::sqrt(bend);
    bounds.hull = true;
    bounds.faint = degree > 1 && bend < kFaintSquare;
    if (weights != nullptr) {
        // A point of weight 0 adds nothing to the curve: it lies in the hull of the
        // points of positive weight, though no bound through the lightest weight holds.
        if (!(lightest >= 0.0) || !(heaviest > 0.0)) {
            bounds.hull = false;
            bounds.negative = lightest < 0.0 && !(heaviest > 0.0);
            bounds.mixed = lightest < 0.0 && heaviest > 0.0;
            return bounds;
        }
        // With C = A / w: C' = (A' - w' C) / w and C'' = (A'' - 2 w' C' - w'' C) / w,
        // and |C| <= reach within the hull.
        const double distance = std::sqrt(reach);
        const double speed_of_w = p * speed_w;
        bounds.speed = (bounds.speed + speed_of_w * distance) / lightest;
        bounds.bend =
            (bounds.bend + 2.0 * speed_of_w * bounds.speed + p * (p - 1.0) * bend_w * distance) /
            lightest;
    }
    bounds.heaviest = heaviest;
    bounds.usable = std::isfinite(bounds.speed) && std::isfinite(bounds.bend);
    return bounds;
}

// span_bounds_at with the weights at a scale near 1 (negated where they are all
// negative or 0), and where the bounds were faint, the span's coordinates and its
// parameter too (powers of two, so the bounds scale with the spline's data); out of
// line, as few spans need it.
[[gnu::noinline]] SpanBounds span_bounds_scaled(const Point3DRec* points, int32_t count,
                                                int32_t degree, const double* knots,
                                                const double* weights, int32_t last, bool faint,
                                                bool negative) noexcept
{
    const double unit =
        weight_unit(weights, int64_t{last} - degree, int64_t{degree} + 1, negative ? -1.0 : 1.0);
    if (negative) {
        const SpanBounds bounds = span_bounds_at(points, count, degree, knots, weights, last, unit);
        faint = bounds.faint && bounds.usable;
        if (!faint)
            return bounds;
    }
    if (!faint)
        return span_bounds_at(points, count, degree, knots, weights, last, unit);
    // The span's points lie within this of its first, along either axis.
    const int64_t first = int64_t{last} - degree;
    double extent = 0.0;
    for (int64_t i = first + 1; i <= last; ++i) {
        extent = std::max(extent, std::fabs(points[i].x - points[first].x));
        extent = std::max(extent, std::fabs(points[i].y - points[first].y));
    }
    return span_bounds_at(points, count, degree, knots, weights, last, unit, unit_for(extent),
                          unit_for(knots[last + 1] - knots[last]));
}

// The bounds of the span [knots[last], knots[last + 1]], which the points last - degree
// to last carry. Weights far from 1 (all of a spline's weights may be scaled by any one
// factor) are taken to a scale near 1 first, where the squares of the bounds neither
// overflow nor vanish, and weights none of which is positive are negated. Weights of
// both signs give no bounds, but are taken to that scale too, for the span's piece.
SpanBounds span_bounds(const Point3DRec* points, int32_t count, int32_t degree, const double* knots,
                       const double* weights, int32_t last) noexcept
{
    const SpanBounds bounds = span_bounds_at(points, count, degree, knots, weights, last, 1.0);
    const bool light =
        weights == nullptr || !(bounds.heaviest > 0.0) ||
        (bounds.heaviest >= kLightestUnscaled && bounds.heaviest <= kHeaviestUnscaled);
    if (light && !(bounds.faint && bounds.usable) && !bounds.negative && !bounds.mixed)
        return bounds;
    return span_bounds_scaled(points, count, degree, knots, weights, last,
                              bounds.faint && bounds.usable, bounds.negative);
}

// Whether the box of centre (x, y) and half side reach lies wholly outside the window.
bool reach_is_outside(const Rectangle2DRec& window, double x, double y, double reach) noexcept
{
    return x + reach < window.min.x || x - reach > window.max.x || y + reach < window.min.y ||
           y - reach > window.max.y;
}

// Whether the placed control points of a span, and so its curve, lie wholly on one side
// outside the window.
bool hull_is_outside(const Rectangle2DRec& window, const Placement& placement,
                     const Point3DRec* points, int32_t count) noexcept
{
    Rectangle2DRec box{{HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL}};
    for (int32_t i = 0; i < count; ++i) {
        double x = 0.0;
        double y = 0.0;
        placement.place(points[i].x, points[i].y, x, y);
        take_in(box, x, y);
    }
    return lies_outside(box, window);
}

// Samples [from, to] in segments equal steps and at its end, through sample(u), which
// answers whether the curve's point at u was usable and leaves it in (x, y). With a
// speed bound in placed units per parameter unit (0 for none) and a window to clip to,
// a range or a run of kRunSegments steps that the speed keeps wholly outside the window
// is passed over: its one chord lies outside the window too, so nothing is lost by not
// drawing the steps inside it.
template <typename Sample>
void sample_range(const Rectangle2DRec* window, double from, double to, int32_t segments,
                  double speed, Sample&& sample) noexcept
{
    const double step = (to - from) / segments;
    const bool culling = window != nullptr && speed > 0.0 && segments > 1;
    const double run_reach = speed * step * kRunSegments;
    for (int32_t s = 0; s < segments;) {
        double x = 0.0;
        double y = 0.0;
        const bool usable = sample(from + s * step, x, y);
        if (culling && usable) {
            if (s == 0 && reach_is_outside(*window, x, y, speed * (to - from)))
                break;
            if (segments > kRunSegments && s % kRunSegments == 0 &&
                reach_is_outside(*window, x, y, run_reach)) {
                s += kRunSegments;
                continue;
            }
        }
        ++s;
    }
    double x = 0.0;
    double y = 0.0;
    sample(to, x, y);
}

// ---------------------------------------------------------------------------------------
// Pieces split until their chords are known
//
// A bound of a span's bend through its lightest weight (or a zoom far into a long
// span) can ask for many more chords than the curve needs where it is seen. Such a span
// is taken as a rational Bezier piece and split in halves, each half's control points
// telling how it lies: a half whose control points lie outside the window, or within a
// quarter of a pixel of the chord between its ends, is one chord (the curve lies in the
// hull of its control points when its weights are positive); a half whose own bend
// bound asks for few chords gets them; any other half is split again. The work then
// follows what the curve covers on the screen: halves outside the window or flat cost
// one chord, and the bound of a half tightens as it shrinks, its weights nearing the
// curve's own. Fit-spline pieces, cubics, are split alike.

// Pieces whose bound asks for more chords than this are split first; below it a bound
// is seldom far from what the curve needs, and the span is drawn as its bound says.
constexpr int32_t kSplitAbove = 128;
// A piece is one chord when its control points lie within this many pixels of the
// chord: half of kSagittaPixels, since the hull is close to the curve where the curve
// is flat, and the pixels of a chord's ends and of its line add their own rounding.
constexpr double kFlatPixels = kSagittaPixels / 2.0;
// The halvings of one piece at most, down to 2^-40 of its parameter range, and the
// splits of one piece at most: with every part that cannot be split further drawn in at
// most kSplitAbove chords, no piece costs more than about kMaxSegments.
constexpr int32_t kMaxSplitLevels = 40;
constexpr int32_t kMaxSplits = kMaxSegments / kSplitAbove;

// A point of a rational Bezier piece in placed homogeneous coordinates (w x, w y, w);
// the points of a polynomial piece all have w 1.
struct Homogeneous {
    double x;
    double y;
    double w;
};

// A cleared AllocVec block of count points (NULL as for allocate_doubles).
using PieceBlock = osmark::BlockOwner<Homogeneous[]>;
PieceBlock allocate_pieces(int64_t count) noexcept
{
    if (count <= 0 || count > static_cast<int64_t>(UINT32_MAX / sizeof(Homogeneous)))
        return nullptr;
    return PieceBlock(static_cast<Homogeneous*>(
        CAllocVec(static_cast<uint32_t>(count), static_cast<uint32_t>(sizeof(Homogeneous)))));
}

Homogeneous mix(const Homogeneous& a, const Homogeneous& b, double t) noexcept
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.w + (b.w - a.w) * t};
}

// Whether the hull of a Bezier piece of degree + 1 points (weights not negative, one
// positive) lies wholly outside the window, and so the piece's curve; false when a point
// is not finite. A point of weight 0 adds nothing to the curve (its homogeneous point is
// 0), which lies in the hull of the others.
bool piece_is_outside(const Homogeneous* piece, int32_t degree,
                      const Rectangle2DRec& window) noexcept
{
    Rectangle2DRec box{{HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL}};
    for (int32_t k = 0; k <= degree; ++k) {
        const double x = piece[k].x / piece[k].w;
        const double y = piece[k].y / piece[k].w;
        if (!all_finite(x, y)) {
            if (piece[k].w == 0.0)
                continue;
            return false;
        }
        take_in(box, x, y);
    }
    return lies_outside(box, window);
}

// The chords of a Bezier piece of degree + 1 points over its parameters 0 to 1: 1 when
// its hull lies outside the window or within kFlatPixels of the chord between its ends,
// otherwise as many as keep each within kFlatPixels of the curve by its bend bound (at
// most kMaxSegments, which a weight of 0 asks for: no bound holds through it); 0 when
// its weights are not finite, or negative, or none is positive. A point of weight 0
// adds nothing to the curve, which lies in the hull of the others and runs from the
// first of them to the last (its limits where its own ends weigh 0).
int32_t piece_chords(const Homogeneous* piece, int32_t degree, const Rectangle2DRec* window,
                     double pixels) noexcept
{
    int32_t head = 0;
    int32_t tail = degree;
    if (piece[head].w == 0.0 || piece[tail].w == 0.0) {
        while (head < degree && piece[head].w == 0.0)
            ++head;
        while (tail > head && piece[tail].w == 0.0)
            --tail;
        if (!(piece[head].w > 0.0))
            return 0;
    }
    const double first_x = piece[head].x / piece[head].w;
    const double first_y = piece[head].y / piece[head].w;
    const double last_x = piece[tail].x / piece[tail].w;
    const double last_y = piece[tail].y / piece[tail].w;
    const double chord_x = last_x - first_x;
    const double chord_y = last_y - first_y;
    const double chord = chord_x * chord_x + chord_y * chord_y;
    double reach = 0.0; // the farthest point from the first, squared
    double stray = 0.0; // the farthest point from the chord, squared
    double lightest = HUGE_VAL;
    for (int32_t k = 0; k <= degree; ++k) {
        const double w = piece[k].w;
        if (!(w > 0.0) || !std::isfinite(w)) {
            if (w != 0.0)
                return 0;
            lightest = 0.0;
            continue;
        }
        lightest = std::min(lightest, w);
        const double x = piece[k].x / w;
        const double y = piece[k].y / w;
        const double dx = x - first_x;
        const double dy = y - first_y;
        reach = std::max(reach, dx * dx + dy * dy);
        // The distance from the chord as a segment: past its ends, from the nearer end.
        const double along =
            chord > 0.0 ? std::clamp((dx * chord_x + dy * chord_y) / chord, 0.0, 1.0) : 0.0;
        const double ax = dx - along * chord_x;
        const double ay = dy - along * chord_y;
        stray = std::max(stray, ax * ax + ay * ay);
    }
    if (!std::isfinite(reach) || !std::isfinite(stray))
        return 0;
    if (window != nullptr && piece_is_outside(piece, degree, *window))
        return 1;
    const double flat = kFlatPixels / pixels;
    if (stray <= flat * flat)
        return 1;
    if (lightest == 0.0)
        return kMaxSegments;
    // The bounds of span_bounds, for a piece whose knot intervals are all 1.
    double speed = 0.0, speed_w = 0.0, bend = 0.0, bend_w = 0.0;
    const auto relative = [&](int32_t k) {
        const double w = piece[k].w;
        return Homogeneous{piece[k].x - w * first_x, piece[k].y - w * first_y, w};
    };
    Homogeneous previous = relative(0);
    Homogeneous previous_slope{};
    for (int32_t k = 1; k <= degree; ++k) {
        const Homogeneous next = relative(k);
        const Homogeneous slope{next.x - previous.x, next.y - previous.y, next.w - previous.w};
        speed = std::max(speed, slope.x * slope.x + slope.y * slope.y);
        speed_w = std::max(speed_w, std::fabs(slope.w));
        if (k > 1) {
            const double bx = slope.x - previous_slope.x;
            const double by = slope.y - previous_slope.y;
            bend = std::max(bend, bx * bx + by * by);
            bend_w = std::max(bend_w, std::fabs(slope.w - previous_slope.w));
        }
        previous = next;
        previous_slope = slope;
    }
    const double p = degree;
    const double distance = std::sqrt(reach);
    const double speed_of_w = p * speed_w;
    const double curve_speed = (p * std::sqrt(speed) + speed_of_w * distance) / lightest;
    const double curve_bend = (p * (p - 1.0) * std::sqrt(bend) + 2.0 * speed_of_w * curve_speed +
                               p * (p - 1.0) * bend_w * distance) /
                              lightest;
    return segments_for_bend(1.0, curve_bend * pixels, kFlatPixels);
}

// Splits a Bezier piece at its middle parameter by de Casteljau's rule: the first half
// goes to first, the piece becomes its second half.
void split_piece(Homogeneous* piece, int32_t degree, Homogeneous* first) noexcept
{
    first[0] = piece[0];
    for (int32_t r = 1; r <= degree; ++r) {
        for (int32_t i = 0; i + r <= degree; ++i)
            piece[i] = mix(piece[i], piece[i + 1], 0.5);
        first[r] = piece[0];
    }
}

// Draws Bezier pieces of one degree, splitting them as the section says. Its slots
// hold kMaxSplitLevels + 1 pieces of degree + 1 points; the piece to draw goes into the
// first (piece()).
class PieceSplitter {
public:
    PieceSplitter(int32_t degree, Homogeneous* slots, const Rectangle2DRec* window,
                  double pixels) noexcept
        : m_degree(degree), m_slots(slots), m_window(window), m_pixels(pixels)
    {
    }

    Homogeneous* piece() noexcept { return m_slots; }

    // Draws the piece, which runs over the curve's parameters from a to b: emit(u) adds
    // the curve's point at u to the figure, which already ends at the point of a. A loop
    // rather than a recursion, so that it is inlined with emit and the caller's state
    // that emit reaches stays in registers.
    template <typename Emit>
    void draw(double a, double b, Emit&& emit) noexcept
    {
        // The second halves still to draw, the deepest last: each stays in its slot while
        // the first half before it is drawn in the slots below. One a level at most.
        struct Pending {
            int32_t index;
            int32_t level;
            double a;
            double b;
        };
        std::array<Pending, kMaxSplitLevels + 1> pending;
        int32_t pending_count = 0;
        int32_t splits_left = kMaxSplits;
        int32_t index = 0;
        int32_t level = 0;
        for (;;) {
            ++spline_work.pieces;
            Homogeneous* piece = slot(index);
            const int32_t chords = piece_chords(piece, m_degree, m_window, m_pixels);
            const double middle = a + (b - a) * 0.5;
            const bool can_split =
                level < kMaxSplitLevels && splits_left > 0 && a < middle && middle < b;
            if (chords > kSplitAbove && can_split) {
                --splits_left;
                split_piece(piece, m_degree, slot(index + 1));
                pending[static_cast<size_t>(pending_count++)] = {index, level + 1, middle, b};
                ++index;
                ++level;
                b = middle;
                continue;
            }
            const int32_t count = chords == 0 ? kSplitAbove : std::min(chords, kSplitAbove);
            for (int32_t k = 1; k < count; ++k)
                emit(a + (b - a) * k / count);
            emit(b);
            if (pending_count == 0)
                return;
            const Pending& next = pending[static_cast<size_t>(--pending_count)];
            index = next.index;
            level = next.level;
            a = next.a;
            b = next.b;
        }
    }

private:
    Homogeneous* slot(int32_t index) noexcept { return m_slots + int64_t{index} * (m_degree + 1); }

    int32_t m_degree;
    Homogeneous* m_slots;
    const Rectangle2DRec* m_window;
    double m_pixels;
};

// The rational Bezier piece of a spline over [from, to] within its knot span
// [knots[last], knots[last + 1]] (which the points last - degree to last carry),
// placed: point k is the blossom of from (degree - k times) and to (k times), which
// de Boor's rule gives when it takes those parameters in turn. With knots in order
// every step mixes two points between 0 and 1, so positive weights stay positive. The
// weights are taken times unit, the scale span_bounds took them at (weight_unit),
// which changes no point of the curve. placed and work hold degree + 1 points each.
// Inlined where it is called: taken out of line for its second caller (mixed_piece), its
// steps cost the degree-30 spline of render_spline_light_weight.dxf 1.4 % more
// instructions a draw.
[[gnu::always_inline]] inline void span_piece(const Placement& placement, const Point3DRec* points,
                                              int32_t degree, const double* knots,
                                              const double* weights, double unit, int64_t last,
                                              double from, double to, Homogeneous* piece,
                                              Homogeneous* placed, Homogeneous* work) noexcept
{
    const int64_t first = last - degree;
    for (int32_t m = 0; m <= degree; ++m) {
        const Point3DRec& point = points[first + m];
        const double w = weights != nullptr ? weights[first + m] * unit : 1.0;
        double x = 0.0;
        double y = 0.0;
        placement.place(point.x, point.y, x, y);
        placed[m] = Homogeneous{w * x, w * y, w};
    }
    for (int32_t k = 0; k <= degree; ++k) {
        std::copy(placed, placed + degree + 1, work);
        for (int32_t r = 1; r <= degree; ++r) {
            const double t = r <= degree - k ? from : to;
            for (int32_t m = degree; m >= r; --m) {
                const int64_t i = first + m;
                const double alpha = (t - knots[i]) / (knots[i + degree + 1 - r] - knots[i]);
                work[m] = mix(work[m - 1], work[m], alpha);
            }
        }
        piece[k] = work[degree];
    }
}

// The Bezier piece of span_piece for a span whose weights are of both signs, into room
// (the splitter's slots, whose first holds the piece): true where its points' weights
// (values of the weighted sum's blossom) are all positive, or all negative, which it then
// negates (the same curve). The weighted sum then keeps its sign over the span, and the
// curve lies in the hull of the piece's points. A weight of 0 there, among weights of both
// signs, is a point at infinity. Out of line, as few spans have weights of both signs.
[[gnu::noinline]] bool mixed_piece(const Placement& placement, const Point3DRec* points,
                                   int32_t degree, const double* knots, const double* weights,
                                   double unit, int64_t last, double from, double to,
                                   Homogeneous* room) noexcept
{
    const int64_t piece_points = int64_t{degree} + 1;
    span_piece(placement, points, degree, knots, weights, unit, last, from, to, room,
               room + (kMaxSplitLevels + 1) * piece_points,
               room + (kMaxSplitLevels + 2) * piece_points);
    const bool positive = room[0].w > 0.0;
    for (int32_t k = 0; k <= degree; ++k) {
        if (!(positive ? room[k].w > 0.0 : room[k].w < 0.0))
            return false;
    }
    for (int32_t k = 0; k <= degree && !positive; ++k)
        room[k] = Homogeneous{-room[k].x, -room[k].y, -room[k].w};
    return true;
}

// Joins successive points with segments, the first with the caller's move flag.
class ClippedPolyline {
public:
    ClippedPolyline(DXFDrawingRec* drawing, int32_t move) noexcept
        : m_drawing(drawing), m_move(move)
    {
    }

    void add(double x, double y) noexcept
    {
        if (m_has_point) {
            halvern::DrawClippedLine(m_x, m_y, x, y, m_move, m_drawing);
            m_move = 0;
        }
        m_x = x;
        m_y = y;
        m_has_point = true;
    }

    // Whether a point has been added since the start or the last break.
    bool has_point() const noexcept { return m_has_point; }
    // The next point starts a new figure, not joined to the last.
    void break_off() noexcept
    {
        m_has_point = false;
        m_move = 1;
    }

private:
    DXFDrawingRec* m_drawing;
    int32_t m_move;
    bool m_has_point = false;
    double m_x = 0.0;
    double m_y = 0.0;
};

// The grey polygon through the control (or fit) points. Its pen is chosen as for a
// plain item with a cleared monochrome state, so in monochrome mode nothing changes.
void draw_control_polygon(DXFDrawingRec* drawing, const Placement& placement,
                          const Point3DRec* points, int32_t count) noexcept
{
    if ((drawing->dxf_Flags & halvern::kDrawControlPolygons) == 0)
        return;
    int32_t state = 0;
    halvern::SelectItemPen(halvern::kControlPolygonColour, 0, 0, &state, drawing);
    ClippedPolyline polygon(drawing, 1);
    for (int32_t i = 0; i < count; ++i) {
        double x = 0.0;
        double y = 0.0;
        placement.place(points[i].x, points[i].y, x, y);
        polygon.add(x, y);
    }
}

// One term of the basis recursion, as Basis forms it: a value of exactly zero, or a
// zero-length knot interval, contributes nothing.
double basis_term(double value, double numerator, double denominator) noexcept
{
    if (value == 0.0 || denominator == 0.0)
        return 0.0;
    return value * numerator / denominator;
}

// The knots a spline's basis reads, and whether they are finite and in order
// (are_sorted).
struct KnotVector {
    const double* values;
    bool sorted;
};

// Indices of the basis values that may be non-zero, first to last (none when first is
// above last).
struct BasisRange {
    int64_t first;
    int64_t last;
    // Whether the values give a point (or the curve's limit where it has none, see
    // weigh_basis): None where no span holds u or the weighted sum is none.
    halvern::Weighed point;
};

// The basis values of Basis, bit for bit, computed only where they can be non-zero:
// over the one span that holds u where span_basis serves (as in Basis), else by the
// recursion, where a value of order k is made from the values i and i + 1 of order
// k - 1, so the non-zero values of order 1 (the spans that hold u) decide a short run
// for each order, and the rest of the recursion only adds zeros. basis holds order + count + 1
// values that are all zero on entry; the caller clears the returned range (and
// nothing else is touched) before the next call. With weights every weight must be
// finite: a zero times an infinite weight would spoil the whole sum, which this
// shortcut does not reproduce.
//
// With sorted knots (finite and non-decreasing, see are_sorted) and a finite u the one
// span that holds u is found by bisection: it starts at the last knot at or below u.
BasisRange local_basis(int64_t order, double u, int64_t count, const KnotVector& knots,
                       const double* weights, double* basis) noexcept
{
    const double* x = knots.values;
    const int64_t last_knot = order + count - 1;
    double* r = basis;
    u = halvern::knot_parameter(x, order + count, u);
    int64_t lowest = -1;
    int64_t highest = -1;
    if (knots.sorted && std::isfinite(u)) {
        int64_t low = 0;
        int64_t high = order + count;
        while (low < high) {
            const int64_t middle = low + (high - low) / 2;
            if (x[middle] <= u)
                low = middle + 1;
            else
                high = middle;
        }
        if (low >= 1 && low <= last_knot) {
            lowest = highest = low - 1;
            r[lowest] = 1.0;
        }
    } else {
        for (int64_t i = 0; i < last_knot; ++i) {
            if (x[i] <= u && u < x[i + 1]) {
                r[i] = 1.0;
                if (lowest < 0)
                    lowest = i;
                highest = i;
            }
        }
    }
    // The last knot starts no span: the curve ends there as its last non-empty span does,
    // in the limit from within it, as in Basis.
    const bool one_holds = highest >= 0 && lowest == highest;
    halvern::SpanSide side =
        one_holds && u == x[lowest] ? halvern::SpanSide::Start : halvern::SpanSide::Inside;
    if (highest < 0 && u == x[last_knot]) {
        for (int64_t i = last_knot; i-- > 0;) {
            if (x[i] < x[i + 1]) {
                lowest = highest = i;
                r[i] = 1.0;
                side = halvern::SpanSide::End;
                break;
            }
        }
    }
    // The triangle over the one span that holds u, as Basis takes it where it serves.
    const bool one_span =
        highest >= 0 && lowest == highest && halvern::span_basis(x, order, count, lowest, u, r);
    if (highest >= 0 && !one_span) {
        for (int64_t k = 2; k <= order; ++k) {
            const int64_t first = std::max<int64_t>(lowest - (k - 1), 0);
            const int64_t last = std::min<int64_t>(highest, order + count - k - 1);
            for (int64_t i = first; i <= last; ++i) {
                const double d = basis_term(r[i], u - x[i], x[i + k - 1] - x[i]);
                const double e = basis_term(r[i + 1], x[i + k] - u, x[i + k] - x[i + 1]);
                r[i] = d + e;
            }
        }
    }
    BasisRange range{highest >= 0 ? std::max<int64_t>(lowest - (order - 1), 0) : count, highest,
                     highest >= 0 ? halvern::Weighed::Point : halvern::Weighed::None};
    if (weights != nullptr)
        range.point = halvern::weigh_basis(
            r, range.first, std::min(range.last, count - 1), weights,
            highest >= 0 && lowest == highest ? side : halvern::SpanSide::Unknown);
    return range;
}

// The knots the basis reads, finite and non-decreasing.
bool are_sorted(const double* knots, int64_t count) noexcept
{
    return halvern::knots_in_order(knots, count);
}

// What a point of the curve came to.
enum class Sampled : uint8_t {
    None,  // no point (a weighted sum of none, or not finite)
    Point, // the curve's point
    Limit, // the curve's limit at an end of the span, where it has no point
};

Sampled sampled(halvern::Weighed weighed, double x, double y) noexcept
{
    if (weighed == halvern::Weighed::None || !all_finite(x, y))
        return Sampled::None;
    return weighed == halvern::Weighed::Limit ? Sampled::Limit : Sampled::Point;
}

// The spline's point at u by local_basis, placed. The values are summed in the order of
// the control points, as nurbs_point does.
Sampled local_nurbs_point(const Placement& placement, double u, const Point3DRec* points,
                          int32_t count, int32_t degree, const KnotVector& knots,
                          const double* weights, double* basis, double& x, double& y) noexcept
{
    const BasisRange range = local_basis(int64_t{degree} + 1, u, count, knots, weights, basis);
    const int64_t last = std::min<int64_t>(range.last, count - 1);
    double sum_x = 0.0;
    double sum_y = 0.0;
    for (int64_t i = range.first; i <= last; ++i) {
        if (basis[i] == 0.0)
            continue;
        sum_x += basis[i] * points[i].x;
        sum_y += basis[i] * points[i].y;
    }
    if (range.first <= range.last)
        std::fill(basis + range.first, basis + range.last + 1, 0.0);
    if (range.point == halvern::Weighed::None)
        return Sampled::None;
    placement.place(sum_x, sum_y, x, y);
    return sampled(range.point, x, y);
}

// The spline's point at u of the knot span [knots[span], knots[span + 1]] (non-empty,
// the knots sorted, u within it) by that span's own polynomials, its end included: the
// limit from within the span, which differs from the next span's start where a knot of
// full multiplicity breaks the curve. As local_nurbs_point where the triangle does not
// serve (a degree above kSpanBasisDegrees). At an end of the span where the curve has no
// point (its weights in play all 0), its limit from within the span.
Sampled span_nurbs_point(const Placement& placement, double u, int64_t span,
                         const Point3DRec* points, int32_t count, int32_t degree,
                         const KnotVector& knots, const double* weights, double* basis, double& x,
                         double& y) noexcept
{
    if (!halvern::span_basis(knots.values, int64_t{degree} + 1, count, span, u, basis))
        return local_nurbs_point(placement, u, points, count, degree, knots, weights, basis, x, y);
    const int64_t first = span - degree;
    const halvern::SpanSide side = u == knots.values[span]       ? halvern::SpanSide::Start
                                   : u == knots.values[span + 1] ? halvern::SpanSide::End
                                                                 : halvern::SpanSide::Inside;
    const halvern::Weighed point = weights == nullptr
                                       ? halvern::Weighed::Point
                                       : halvern::weigh_basis(basis, first, span, weights, side);
    double sum_x = 0.0;
    double sum_y = 0.0;
    for (int64_t i = first; i <= span; ++i) {
        if (basis[i] == 0.0)
            continue;
        sum_x += basis[i] * points[i].x;
        sum_y += basis[i] * points[i].y;
    }
    std::fill(basis + first, basis + span + 1, 0.0);
    if (point == halvern::Weighed::None)
        return Sampled::None;
    placement.place(sum_x, sum_y, x, y);
    return sampled(point, x, y);
}

// Natural cubic spline over unit parameter steps through values[0..n-1] (n >= 3):
// fills the quadratic coefficients c[0..n-1] (c[0] = c[n-1] = 0) by the tridiagonal
// system c[i-1] + 4 c[i] + c[i+1] = 3 (v[i+1] - 2 v[i] + v[i-1]); work holds n values.
void natural_spline(const double* values, int32_t n, double* c, double* work) noexcept
{
    c[0] = 0.0;
    c[n - 1] = 0.0;
    // Forward elimination (Thomas algorithm); the diagonal stays above 3.7, so no
    // pivot can vanish.
    work[0] = 0.0;
    double previous_c = 0.0;
    for (int32_t i = 1; i < n - 1; ++i) {
        const double rhs = 3.0 * (values[i + 1] - 2.0 * values[i] + values[i - 1]);
        const double diagonal = 4.0 - (i > 1 ? work[i - 1] : 0.0);
        work[i] = 1.0 / diagonal;
        previous_c = (rhs - (i > 1 ? previous_c : 0.0)) / diagonal;
        c[i] = previous_c;
    }
    for (int32_t i = n - 3; i >= 1; --i)
        c[i] -= work[i] * c[i + 1];
}

// The first-order coefficient of piece i of the natural spline with coefficients c.
double spline_slope(const double* values, const double* c, int32_t i) noexcept
{
    return values[i + 1] - values[i] - (2.0 * c[i] + c[i + 1]) / 3.0;
}

// Piece i of the natural spline with coefficients c: a + b t + c t^2 + d t^3 for t in
// [0, 1]. Its coefficients are worked out once, held by value, for all its samples.
struct Cubic {
    double a;
    double b;
    double c;
    double d;

    double at(double t) const noexcept { return a + t * (b + t * (c + t * d)); }
};

Cubic spline_piece(const double* values, const double* c, int32_t i) noexcept
{
    return {values[i], spline_slope(values, c, i), c[i], (c[i + 1] - c[i]) / 3.0};
}

// A piece of the natural splines of the placed x and y values as a cubic Bezier piece:
// a + b t + c t^2 + d t^3 has the control points a, a + b / 3, a + (2 b + c) / 3 and
// a + b + c + d.
void cubic_piece(const Cubic& x, const Cubic& y, Homogeneous* piece) noexcept
{
    piece[0] = {x.a, y.a, 1.0};
    piece[1] = {x.a + x.b / 3.0, y.a + y.b / 3.0, 1.0};
    piece[2] = {x.a + (2.0 * x.b + x.c) / 3.0, y.a + (2.0 * y.b + y.c) / 3.0, 1.0};
    piece[3] = {x.a + x.b + x.c + x.d, y.a + y.b + y.c + y.d, 1.0};
}

} // namespace

namespace halvern::primitives {

[[gnu::tls_model("initial-exec")]] constinit thread_local SplineWork spline_work{};

SpanSampling span_sampling(const DXFDrawingRec& drawing, double stretch, const Point3DRec* points,
                           int32_t numPoints, int32_t degree, const double* knots,
                           const double* weights, bool regular, int32_t span, double from,
                           double to) noexcept
{
    const SpanBounds bounds = regular && from < to ? span_bounds(points, numPoints, degree, knots,
                                                                 weights, degree + span - 1)
                                                   : SpanBounds{};
    if (bounds.usable) {
        // The bounds are in the span's own units (1 unless they were faint there).
        const double pixels = pixels_per_unit(drawing) * stretch / bounds.length_unit;
        const int32_t segments =
            segments_for_bend((to - from) * bounds.knot_unit, bounds.bend * pixels);
        if (segments > 0)
            return {segments, bounds.speed * stretch * (bounds.knot_unit / bounds.length_unit),
                    true, bounds.unit, false};
    }
    // A bound that overflows (a weight near the bottom of the range of doubles) asks for
    // more chords than any: the splitter finds how many the curve needs.
    if (bounds.hull)
        return {kMaxSegments, 0.0, true, bounds.unit, false};
    return {segments_between(points[span - 1], points[span], drawing.dxf_YScale), 0.0, false,
            bounds.mixed ? bounds.unit : 1.0, bounds.mixed};
}

int32_t nurbs_span_segments(const DXFDrawingRec& drawing, double stretch, const Point3DRec* points,
                            int32_t numPoints, int32_t degree, const double* knots,
                            const double* weights, int32_t span, double from, double to) noexcept
{
    const bool regular = halvern::weights_finite(weights, numPoints) &&
                         are_sorted(knots, int64_t{degree} + numPoints + 1);
    return span_sampling(drawing, stretch, points, numPoints, degree, knots, weights, regular, span,
                         from, to)
        .segments;
}

int64_t nurbs_scratch_count(const DXFDrawingRec* drawing, const Point3DRec* points,
                            int32_t numPoints, int32_t degree, int32_t numKnots,
                            const double* knots) noexcept
{
    if (drawing == nullptr || points == nullptr || knots == nullptr || numPoints < 1 || degree < 0)
        return 0;
    // The basis reads degree + numPoints + 1 knots; a spline without them is not drawn
    // at all, its control polygon included.
    if (int64_t{degree} + numPoints + 1 > numKnots)
        return 0;
    // Nor is one whose knots are not finite and in order (but for rounding steps back):
    // they describe no curve.
    if (!halvern::knots_usable(knots, int64_t{degree} + numPoints + 1))
        return 0;
    return int64_t{degree} + numPoints + 2;
}

void draw_nurbs_spline(DXFDrawingRec* drawing, double originX, double originY, double rotation,
                       double scaleX, double scaleY, double paramStart, double paramEnd,
                       const Point3DRec* points, int32_t numPoints, int32_t degree,
                       const double* given_knots, const double* weights, int32_t move,
                       double* basis) noexcept
{
    // A weight that is not finite leaves the spline no curve: it is not drawn at all, its
    // control polygon included, as one whose knots are not finite.
    if (!halvern::weights_finite(weights, numPoints))
        return;
    const Placement placement{originX, originY, scaleX, scaleY, exact_cos_sin(rotation)};
    const int64_t knot_count = int64_t{degree} + numPoints + 1;
    // Knots a rounding step out of order are drawn as the curve takes them (mended), and
    // knots at a scale where their spans overflow or vanish at one where they do not,
    // their parameters alike (see halvern::knot_unit), as they are evaluated and
    // converted.
    const halvern::KnotOrder order = halvern::knot_order(given_knots, knot_count);
    DoubleBlock taken;
    const double* knots = given_knots;
    if (halvern::knots_taken_otherwise(order, given_knots, knot_count)) {
        taken = allocate_doubles(knot_count);
        if (taken == nullptr)
            return;
        const double unit = halvern::take_knots(given_knots, knot_count, taken.get());
        knots = taken.get();
        paramStart *= unit;
        paramEnd *= unit;
    }
    const bool sorted = order != halvern::KnotOrder::Disordered;
    const KnotVector knot_vector{knots, sorted};
    ClippedPolyline curve(drawing, move);
    bool has_sample = false;
    double last_u = 0.0;
    double last_x = 0.0;
    double last_y = 0.0;
    // Whether the last sample was the curve's limit at a span's end, where it has no
    // point: the next span may start elsewhere.
    bool last_limit = false;
    // The knot span being drawn, whose own polynomials give its points, its end included.
    int64_t span_index = 0;
    const auto sample = [&](double u, double& x, double& y) {
        // Spans meet at their shared knot: that point is drawn once.
        if (has_sample && u == last_u) {
            x = last_x;
            y = last_y;
            return true;
        }
        ++spline_work.points;
        const Sampled point = span_nurbs_point(placement, u, span_index, points, numPoints, degree,
                                               knot_vector, weights, basis, x, y);
        if (point == Sampled::None) {
            // No point there (a weighted sum of zero): the curve is broken, not joined
            // across it.
            curve.break_off();
            return false;
        }
        curve.add(x, y);
        has_sample = true;
        last_u = u;
        last_x = x;
        last_y = y;
        last_limit = point == Sampled::Limit;
        return true;
    };
    const Rectangle2DRec* window = RenderClipLines == 1 ? &drawing->dxf_DrwgViewSize : nullptr;
    // Room to split spans in, made when a span first needs it: the splitter's pieces and
    // two more for span_piece. Without it a span is sampled as its bound says.
    const int64_t piece_points = int64_t{degree} + 1;
    PieceBlock split_room;
    const auto splitter_room = [&] {
        if (split_room == nullptr)
            split_room = allocate_pieces((kMaxSplitLevels + 3) * piece_points);
        return split_room.get();
    };
    // The curve is defined over the knots from knots[degree] to knots[numPoints]: the
    // knots outside carry fewer than degree + 1 basis functions, which no longer add up
    // to one. A clamped spline's domain is all of its knots; an unclamped one (a
    // periodic spline among them) ends inside them.
    const double first = std::max(paramStart, knots[degree]);
    const double last = std::min(paramEnd, knots[numPoints]);
    for (int32_t i = 1; i < numPoints && first <= last; ++i) {
        const double span_start = knots[degree + i - 1];
        const double span_end = knots[degree + i];
        // An empty span holds no parameter (knots are finite and in order here).
        if (!(span_start < span_end) || span_end < first)
            continue;
        if (span_start > last)
            break;
        const double from = std::max(span_start, first);
        const double to = std::min(span_end, last);
        span_index = int64_t{degree} + i - 1;
        // At a knot of full multiplicity the curve may break: the span before ended on
        // its own last point, and this one starts on its first, which is only the same
        // point when the curve is joined there. So may it where the span before ended on
        // its limit (the curve has no point there, its weights in play all 0) and this
        // one starts on its own. A broken curve is drawn as its pieces, with no chord
        // across the gap.
        if (has_sample && from == last_u && i > 1 &&
            (knots[span_index - degree] == span_start || last_limit)) {
            double x = 0.0;
            double y = 0.0;
            ++spline_work.points;
            const Sampled start = span_nurbs_point(placement, from, span_index, points, numPoints,
                                                   degree, knot_vector, weights, basis, x, y);
            if (start != Sampled::None) {
                if (x != last_x || y != last_y) {
                    curve.break_off();
                    curve.add(x, y);
                }
                last_x = x;
                last_y = y;
                last_limit = start == Sampled::Limit;
            } else {
                curve.break_off();
                has_sample = false;
            }
        }
        ++spline_work.pieces;
        const SpanSampling span = span_sampling(*drawing, placement.stretch(), points, numPoints,
                                                degree, knots, weights, sorted, i, from, to);
        int32_t segments = span.segments;
        // The span's curve lies in the hull of its control points; when that is outside
        // the window, so is the span's one chord.
        if (window != nullptr && span.hull && segments > 1 &&
            hull_is_outside(*window, placement, points + (i - 1), degree + 1))
            segments = 1;
        // A span whose weights are of both signs has no hull, but its Bezier piece has one
        // where its points' weights (values of the weighted sum's blossom) are of one
        // sign: the weighted sum then keeps its sign over the span, and the piece is split
        // as any other. Otherwise the sum may cross 0, where the curve runs off to
        // infinity, and the span is sampled as its two points say.
        Homogeneous* room = segments > kSplitAbove && span.hull ? splitter_room() : nullptr;
        if (span.mixed) {
            room = splitter_room();
            if (room != nullptr &&
                !mixed_piece(placement, points, degree, knots, weights, span.weight_unit,
                             int64_t{degree} + i - 1, from, to, room))
                room = nullptr;
        }
        if (room == nullptr) {
            // A span without a bound and without room to split it in is sampled by the
            // distance of two of its points.
            if (segments > kSplitAbove && span.speed == 0.0)
                segments = segments_between(points[i - 1], points[i], drawing->dxf_YScale);
            sample_range(window, from, to, segments, span.speed, sample);
            continue;
        }
        PieceSplitter splitter(degree, room, window, pixels_per_unit(*drawing));
        if (!span.mixed)
            span_piece(placement, points, degree, knots, weights, span.weight_unit,
                       int64_t{degree} + i - 1, from, to, splitter.piece(),
                       room + (kMaxSplitLevels + 1) * piece_points,
                       room + (kMaxSplitLevels + 2) * piece_points);
        double x = 0.0;
        double y = 0.0;
        if (room[0].w != 0.0 && room[degree].w != 0.0) {
            sample(from, x, y);
            splitter.draw(from, to, [&](double u) { sample(u, x, y); });
            continue;
        }
        // An end of the piece weighs 0 at the span's scale. A weight of exactly 0 there
        // leaves the curve its limit, which the hull holds; but one that is not 0 may have
        // gone to 0 at that scale (more than the range of doubles lighter than the span's
        // heaviest, 1e-300 beside 1e300) or in de Boor's steps (more than 2^53 times
        // lighter than the one beside it, whose rounding took it away): the hull leaves
        // its point out, and the piece looked flat from its next point on, one chord
        // across the corner that the curve turns at it. The curve has its own point there
        // and leaves it within a share of the span that no double tells apart: its points
        // at the nearest parameters inside the span are drawn next to its ends.
        const bool faded_start = room[0].w == 0.0;
        const bool faded_end = room[degree].w == 0.0;
        sample(from, x, y);
        if (faded_start)
            sample(std::nextafter(from, to), x, y);
        const double inside_end = std::nextafter(to, from);
        splitter.draw(from, to, [&](double u) {
            if (u == to && faded_end)
                sample(inside_end, x, y);
            sample(u, x, y);
        });
    }
    draw_control_polygon(drawing, placement, points, numPoints);
}

} // namespace halvern::primitives

namespace halvern {

void DrawNurbsSpline(DXFDrawingRec* drawing, double originX, double originY, double rotation,
                     double scaleX, double scaleY, double paramStart, double paramEnd,
                     const Point3DRec* points, int32_t numPoints, int32_t degree, int32_t numKnots,
                     const double* knots, const double* weights, int32_t move) noexcept
{
    const int64_t scratch =
        nurbs_scratch_count(drawing, points, numPoints, degree, numKnots, knots);
    if (scratch == 0)
        return;
    DoubleBlock basis = allocate_doubles(scratch);
    if (basis == nullptr)
        return;
    draw_nurbs_spline(drawing, originX, originY, rotation, scaleX, scaleY, paramStart, paramEnd,
                      points, numPoints, degree, knots, weights, move, basis.get());
}

void DrawFitSpline(DXFDrawingRec* drawing, double originX, double originY, double rotation,
                   double scaleX, double scaleY, int32_t numPoints, const Point3DRec* points,
                   int32_t move) noexcept
{
    if (drawing == nullptr || points == nullptr || numPoints < 2)
        return;
    const Placement placement{originX, originY, scaleX, scaleY, exact_cos_sin(rotation)};
    if (numPoints == 2) {
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        placement.place(points[0].x, points[0].y, x1, y1);
        placement.place(points[1].x, points[1].y, x2, y2);
        DrawClippedLine(x1, y1, x2, y2, move, drawing);
        draw_control_polygon(drawing, placement, points, numPoints);
        return;
    }

    // One block: placed x and y, their coefficients, and the elimination's work row.
    const int64_t n = numPoints;
    DoubleBlock scratch = allocate_doubles(5 * n);
    if (scratch == nullptr)
        return;
    double* xs = scratch.get();
    double* ys = xs + n;
    double* cx = ys + n;
    double* cy = cx + n;
    double* work = cy + n;
    for (int32_t i = 0; i < numPoints; ++i)
        placement.place(points[i].x, points[i].y, xs[i], ys[i]);
    natural_spline(xs, numPoints, cx, work);
    natural_spline(ys, numPoints, cy, work);

    ClippedPolyline curve(drawing, move);
    const double pixels = pixels_per_unit(*drawing);
    const Rectangle2DRec* window = RenderClipLines == 1 ? &drawing->dxf_DrwgViewSize : nullptr;
    // The pieces are cubics: each in Bezier form in the splitter's first slot.
    std::array<Homogeneous, (kMaxSplitLevels + 1) * 4> slots;
    PieceSplitter splitter(3, slots.data(), window, pixels);
    for (int32_t i = 0; i + 1 < numPoints; ++i) {
        // The second derivative of a piece runs straight from 2 c[i] to 2 c[i + 1], so
        // its largest length is at one end; its first derivative b + 2 c t + 3 d t^2
        // is bounded by the lengths of its terms.
        const Cubic piece_x = spline_piece(xs, cx, i);
        const Cubic piece_y = spline_piece(ys, cy, i);
        const double bend =
            2.0 * std::max(std::hypot(cx[i], cy[i]), std::hypot(cx[i + 1], cy[i + 1]));
        const double speed = std::hypot(piece_x.b, piece_y.b) + 2.0 * std::hypot(cx[i], cy[i]) +
                             std::hypot(cx[i + 1] - cx[i], cy[i + 1] - cy[i]);
        ++spline_work.pieces;
        int32_t segments = segments_for_bend(1.0, bend * pixels);
        if (segments == 0)
            segments = segments_between(points[i], points[i + 1], drawing->dxf_YScale);
        const auto sample = [&curve, piece_x, piece_y](double t, double& x, double& y) {
            ++spline_work.points;
            x = piece_x.at(t);
            y = piece_y.at(t);
            curve.add(x, y);
            return all_finite(x, y);
        };
        Homogeneous* piece = splitter.piece();
        cubic_piece(piece_x, piece_y, piece);
        // A piece whose hull lies outside the window is one chord outside it too.
        if (window != nullptr && segments > 1 && piece_is_outside(piece, 3, *window))
            segments = 1;
        // The piece's end is the next piece's start, drawn there.
        if (segments > kSplitAbove) {
            double x = 0.0;
            double y = 0.0;
            sample(0.0, x, y);
            splitter.draw(0.0, 1.0, [&](double t) {
                if (t < 1.0)
                    sample(t, x, y);
            });
            continue;
        }
        sample_range(
            window, 0.0, 1.0, segments, std::isfinite(speed) ? speed : 0.0,
            [&](double t, double& x, double& y) { return t < 1.0 ? sample(t, x, y) : false; });
    }
    curve.add(xs[numPoints - 1], ys[numPoints - 1]);
    draw_control_polygon(drawing, placement, points, numPoints);
}

} // namespace halvern

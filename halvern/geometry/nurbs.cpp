// Rational B-spline basis values, and the points of spline curves and surfaces.
#include "geometry/item_geometry_internal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "halvern/items.h"
#include "osmark/memory.h"
#include "osmark/owners.h"

using namespace halvern;

namespace {

using ScratchBlock = osmark::BlockOwner<double[]>;

// Scratch space of count values: the caller's, or a cleared block owned by holder.
// NULL when the count does not fit a block or the block cannot be allocated.
double* scratch_for(double* given, int64_t count, ScratchBlock& holder)
{
    if (given != nullptr) {
        return given;
    }
    if (count <= 0 || count > static_cast<int64_t>(UINT32_MAX / sizeof(double))) {
        return nullptr;
    }
    holder.reset(static_cast<double*>(
        CAllocVec(static_cast<uint32_t>(count), static_cast<uint32_t>(sizeof(double)))));
    return holder.get();
}

// One term of the recursion: value * numerator / denominator, where a value of zero
// contributes nothing. Only an exact zero: a value far below one still counts once a
// heavy weight multiplies it. A zero-length knot interval (only a knot vector that is
// not non-decreasing gives one under a non-zero value) contributes nothing either.
double basis_term(double value, double numerator, double denominator)
{
    if (value == 0.0 || denominator == 0.0) {
        return 0.0;
    }
    return value * numerator / denominator;
}

// The share of a span's length within which a parameter outside the knots is the end
// knot: kKnotTolerance of the span, and at least a few units in the last place of the
// knot, which is all the room a span short against its knots' magnitude leaves.
double end_slack(double edge, double other)
{
    const double span = std::fabs(other - edge);
    const double slack = std::isfinite(span) ? kKnotTolerance * span : 0.0;
    return std::max(slack, 4.0 * std::numeric_limits<double>::epsilon() * std::fabs(edge));
}

// Whether a spline of count points and the degree has the knots its basis reads.
bool has_enough_knots(int64_t knot_count, int64_t count, int64_t degree)
{
    return knot_count >= count + degree + 1;
}

// Basis over the knots as they stand.
void basis_of(uint32_t order, double t, uint32_t count, const double* knots, const double* weights,
              double* out) noexcept
{
    // Sizes in 64 bits: order + count cannot wrap.
    const size_t c = order;
    const size_t n = count;
    const double* x = knots;
    double* r = out;
    const size_t last = c + n - 1;
    t = knot_parameter(x, static_cast<int64_t>(c + n), t);

    // First order: 1 on the knot span that holds t, the knots as they are.
    size_t holding = 0;
    size_t span = 0;
    for (size_t i = 0; i < last; ++i) {
        const bool holds = x[i] <= t && t < x[i + 1];
        r[i] = holds ? 1.0 : 0.0;
        if (holds) {
            ++holding;
            span = i;
        }
    }
    // The last knot starts no span: the curve ends there as its last non-empty span
    // does, in the limit from within it (a point that no span carries is not its end).
    SpanSide side = holding == 1 && t == x[span] ? SpanSide::Start : SpanSide::Inside;
    if (holding == 0 && t == x[last]) {
        for (size_t i = last; i-- > 0;) {
            if (x[i] < x[i + 1]) {
                r[i] = 1.0;
                holding = 1;
                span = i;
                side = SpanSide::End;
                break;
            }
        }
    }
    // One span, its knots in order: the triangle over that span alone. Otherwise every
    // order in place: r[i + 1] still holds the lower order while r[i] is made.
    const bool one_span =
        holding == 1 && span_basis(x, static_cast<int64_t>(c), static_cast<int64_t>(n),
                                   static_cast<int64_t>(span), t, r);
    for (size_t k = 2; k <= c && !one_span; ++k) {
        for (size_t i = 0; i + k < c + n; ++i) {
            const double d = basis_term(r[i], t - x[i], x[i + k - 1] - x[i]);
            const double e = basis_term(r[i + 1], x[i + k] - t, x[i + k] - x[i + 1]);
            r[i] = d + e;
        }
    }
    if (weights == nullptr) {
        return;
    }
    // One span holds t: its points are the only ones whose values may not be 0.
    // Otherwise (knots out of order) any may not be.
    const bool spanned = holding == 1;
    const auto points = static_cast<int64_t>(n);
    const auto held = static_cast<int64_t>(span);
    const int64_t first = spanned ? std::max<int64_t>(held - static_cast<int64_t>(c - 1), 0) : 0;
    const int64_t last_point = spanned ? std::min(held, points - 1) : points - 1;
    weigh_basis(r, first, last_point, weights, spanned ? side : SpanSide::Unknown);
}

}

namespace halvern {

Weighed weigh_basis_apart(double* r, int64_t first, int64_t last, const double* weights,
                          SpanSide side, double unit) noexcept
{
    // The terms of the values in play only.
    bool all_zero = true; // every weight in play is exactly 0
    bool in_play = false;
    double sum = 0.0;
    double magnitude = 0.0;
    double largest = 0.0; // the largest value in play under a weight that is not 0
    for (int64_t i = first; i <= last; ++i) {
        if (r[i] == 0.0)
            continue;
        in_play = true;
        all_zero = all_zero && weights[i] == 0.0;
        if (weights[i] != 0.0)
            largest = std::max(largest, std::fabs(r[i]));
        const double term = r[i] * (weights[i] * unit);
        sum += term;
        magnitude += std::fabs(term);
    }
    // Terms below the normal range though neither their values nor their weights are 0 (a
    // value near the bottom of the range just past an end of the span, times a light
    // weight): the weighted sum was none, or lost its bits, only because its terms did.
    // The values under weights that are not 0 are taken to a scale near 1 first, by one
    // power of two, which the weighing cancels.
    double scale = 1.0;
    if (magnitude < 0x1p-1022 && largest > 0.0) {
        int exponent = 0;
        std::frexp(largest, &exponent);
        scale = std::ldexp(1.0, std::clamp(1 - exponent, -1022, 1023));
        sum = 0.0;
        magnitude = 0.0;
        for (int64_t i = first; i <= last; ++i) {
            if (r[i] == 0.0 || weights[i] == 0.0)
                continue;
            const double term = (r[i] * scale) * (weights[i] * unit);
            sum += term;
            magnitude += std::fabs(term);
        }
    }
    if (has_weighted_sum(sum, magnitude)) {
        for (int64_t i = first; i <= last; ++i) {
            if (r[i] != 0.0)
                r[i] = weights[i] == 0.0 ? 0.0 : (r[i] * scale) * (weights[i] * unit) / sum;
        }
        return Weighed::Point;
    }
    // No point: the curve's limit, where it has one. Strictly within a span the values
    // of 0 vanished below the range of doubles next to the end whose limit it is.
    const bool within = side == SpanSide::Inside;
    if (in_play && all_zero && within) {
        if (r[last] == 0.0 && r[first] != 0.0)
            side = SpanSide::Start;
        else if (r[first] == 0.0 && r[last] != 0.0)
            side = SpanSide::End;
    }
    int64_t nearest = -1;
    if (in_play && all_zero && side == SpanSide::Start) {
        for (int64_t i = first; i <= last && nearest < 0; ++i) {
            if (weights[i] != 0.0)
                nearest = i;
        }
    } else if (in_play && all_zero && side == SpanSide::End) {
        for (int64_t i = last; i >= first && nearest < 0; --i) {
            if (weights[i] != 0.0)
                nearest = i;
        }
    }
    std::fill(r + first, r + last + 1, 0.0);
    if (nearest < 0 || !std::isfinite(weights[nearest]))
        return Weighed::None;
    r[nearest] = 1.0;
    // Within the span the curve has this point; only at its end is it a limit.
    return within ? Weighed::Point : Weighed::Limit;
}

Point3DRec spline_point(const SplineRec& spline, const double* knots, double t,
                        double* values) noexcept
{
    const int64_t count = spline.sp_NumPoints;
    Basis(static_cast<uint32_t>(spline.sp_Degree + 1), t, static_cast<uint32_t>(count), knots,
          spline_weights(spline), values);
    const Point3DRec* points = spline.sp_Points; // the points run on behind the record
    Point3DRec sum{0.0, 0.0, 0.0};
    for (int64_t i = 0; i < count; ++i) {
        const double value = values[i];
        if (value == 0.0) {
            continue;
        }
        sum.x += value * points[i].x;
        sum.y += value * points[i].y;
        sum.z += value * points[i].z;
    }
    return sum;
}

double knot_parameter_outside(const double* knots, int64_t count, double t) noexcept
{
    const double first = knots[0];
    const double last = knots[count - 1];
    if (t < first) {
        int64_t k = 1;
        while (k < count && knots[k] == first) {
            ++k;
        }
        return k < count && first - t <= end_slack(first, knots[k]) ? first : t;
    }
    if (t > last) {
        int64_t k = count - 2;
        while (k >= 0 && knots[k] == last) {
            --k;
        }
        return k >= 0 && t - last <= end_slack(last, knots[k]) ? last : t;
    }
    return t;
}

}

extern "C" {

HALVERN_API void Basis(uint32_t order, double t, uint32_t count, const double* knots,
                       const double* weights, double* out) noexcept
{
    if (order == 0 || count == 0 || knots == nullptr || out == nullptr) {
        return;
    }
    const size_t knot_count = size_t{order} + count;
    // A weight that is not finite leaves the spline no curve.
    if (!weights_finite(weights, count)) {
        std::fill(out, out + knot_count - 1, 0.0);
        return;
    }
    // Knots a rounding step out of order are taken as the curve takes them, and knots at
    // a scale where their spans overflow or vanish at one where they do not (with t),
    // over a copy; any other disorder is worked through as it stands.
    const auto n = static_cast<int64_t>(knot_count);
    if (!knots_taken_otherwise(knot_order(knots, n), knots, n)) {
        basis_of(order, t, count, knots, weights, out);
        return;
    }
    ScratchBlock held;
    double* copy = scratch_for(nullptr, n, held);
    if (copy == nullptr) {
        std::fill(out, out + knot_count - 1, 0.0);
        return;
    }
    const double unit = take_knots(knots, n, copy);
    basis_of(order, t * unit, count, copy, weights, out);
}

HALVERN_API void NURBEvaluate(const ItemRec* item, double* scratch, double t,
                              Point3DRec* out) noexcept
{
    if (item == nullptr || out == nullptr || item->it_Header.ih_ItemType != DXFItemSpline) {
        return;
    }
    const SplineRec& spline = item->it_Spline;
    const int64_t count = spline.sp_NumPoints;
    const int64_t degree = spline.sp_Degree;
    // A knot count below count + degree + 1 (a file may announce any number) would send
    // the basis past the end of sp_Knots.
    if (count <= 0 || degree < 0 || spline.sp_Knots == nullptr ||
        !has_enough_knots(spline.sp_NumKnots, count, degree) ||
        !weights_finite(spline_weights(spline), count)) {
        return;
    }
    const int64_t knot_count = count + degree + 1;
    const KnotOrder order = knot_order(spline.sp_Knots, knot_count);
    if (order == KnotOrder::Disordered) {
        return;
    }
    ScratchBlock holder;
    double* values = scratch_for(scratch, count + degree + 2, holder);
    if (values == nullptr) {
        return;
    }
    // Knots a rounding step out of order, or at a scale where their spans overflow or
    // vanish, are taken here as the curve takes them, over a copy of this call's own: short
    // of memory for it the point is not written, where the basis would give all values 0
    // and so the origin.
    const double* knots = spline.sp_Knots;
    ScratchBlock knot_holder;
    if (knots_taken_otherwise(order, knots, knot_count)) {
        double* copy = scratch_for(nullptr, knot_count, knot_holder);
        if (copy == nullptr) {
            return;
        }
        t *= take_knots(spline.sp_Knots, knot_count, copy);
        knots = copy;
    }
    *out = spline_point(spline, knots, t, values);
}

HALVERN_API void NURBEvaluate2(const NURBSurfaceRec* surface, double* su, double* sv, double u,
                               double v, Point3DRec* out) noexcept
{
    if (surface == nullptr || out == nullptr) {
        return;
    }
    const int64_t count_u = surface->ns_NumU;
    const int64_t count_v = surface->ns_NumV;
    const int64_t degree_u = surface->ns_DegreeU;
    const int64_t degree_v = surface->ns_DegreeV;
    if (count_u == 0 || count_v == 0 || degree_u < 0 || degree_v < 0 ||
        surface->ns_KnotsU == nullptr || surface->ns_KnotsV == nullptr ||
        surface->ns_Points == nullptr ||
        !has_enough_knots(surface->ns_NumKnotsU, count_u, degree_u) ||
        !has_enough_knots(surface->ns_NumKnotsV, count_v, degree_v)) {
        return;
    }
    for (int64_t i = 0; i < count_u; ++i) {
        if (surface->ns_Points[i] == nullptr ||
            (surface->ns_Weights != nullptr && surface->ns_Weights[i] == nullptr)) {
            return;
        }
    }
    ScratchBlock holder_u;
    ScratchBlock holder_v;
    double* ru = scratch_for(su, count_u + degree_u + 2, holder_u);
    double* rv = scratch_for(sv, count_v + degree_v + 2, holder_v);
    if (ru == nullptr || rv == nullptr) {
        return;
    }
    Basis(static_cast<uint32_t>(degree_u + 1), u, static_cast<uint32_t>(count_u),
          surface->ns_KnotsU, nullptr, ru);
    Basis(static_cast<uint32_t>(degree_v + 1), v, static_cast<uint32_t>(count_v),
          surface->ns_KnotsV, nullptr, rv);

    double total_weight = 0.0;
    if (surface->ns_Weights != nullptr) {
        for (int64_t i = 0; i < count_u; ++i) {
            for (int64_t j = 0; j < count_v; ++j) {
                total_weight += ru[i] * rv[j] * surface->ns_Weights[i][j];
            }
        }
    }
    // Rational only with a positive total weight; otherwise the plain tensor product.
    const bool is_rational = total_weight > 0.0;
    Point3DRec sum{0.0, 0.0, 0.0};
    for (int64_t i = 0; i < count_u; ++i) {
        for (int64_t j = 0; j < count_v; ++j) {
            double factor = ru[i] * rv[j];
            if (is_rational) {
                factor *= surface->ns_Weights[i][j];
            }
            const Point3DRec& point = surface->ns_Points[i][j];
            sum.x += factor * point.x;
            sum.y += factor * point.y;
            sum.z += factor * point.z;
        }
    }
    if (is_rational) {
        sum.x /= total_weight;
        sum.y /= total_weight;
        sum.z /= total_weight;
    }
    *out = sum;
}
}

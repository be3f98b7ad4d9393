// Walking along an item: the point at a distance from either end, and one step from a
// position towards the next break.
//
// A polyline walked from its end is walked as its reversal would be, segment by segment,
// without changing the item. A bulged segment's arc (CreateBulgeArc) runs from the
// segment's second vertex when its bulge is negative, so such a segment is measured from
// its arc's end.
#include "halvern/item_geometry.h"

#include <algorithm>
#include <cmath>

#include "geometry/item_geometry_internal.h"
#include "model/item_types.h"

using halvern::ItemKind;

namespace halvern {

namespace {

// Any direction of 0 or above gives +1, so an arc whose ar_Dir is 0 is turned like a positive one.
double direction_sign(int32_t direction) noexcept
{
    return direction >= 0 ? 1.0 : -1.0;
}

// 1 when the segment's own record runs the way the polyline is travelled.
int32_t segment_runs_forward(const SegmentEnds& ends) noexcept
{
    // Straightness is judged within 1e-6 before the sign, so a bulge of -1e-7 still gives 1 and
    // the LINE record is walked from its first vertex.
    return is_straight(ends) || ends.first.vx_Bulge > 0.0 ? 1 : 0;
}

double segment_length(const ItemRec& segment) noexcept
{
    // Only the LINE and ARC records made by make_segment_item reach here, so any other type is
    // read as an arc.
    if (segment.it_Header.ih_ItemType == DXFItemLine)
        return DXFPointDistance(&segment.it_Line.ln_Start, &segment.it_Line.ln_End);
    const ArcRec& arc = segment.it_Arc;
    return DXFArcLength(arc.ar_Radius, arc.ar_Start, arc.ar_End, arc.ar_Dir);
}

int32_t line_length_point(const LineRec& line, double distance, int32_t from_start,
                          Point3DRec& out) noexcept
{
    const double length = DXFPointDistance(&line.ln_Start, &line.ln_End);
    // A line shorter than kTolerance answers its start for every distance, which avoids dividing
    // by a near-zero length.
    if (length < kTolerance) {
        out = line.ln_Start;
        return 1;
    }
    // The share is not clamped: with length 4 and distance 6 from the start, the point is start +
    // 1.5 * (end - start), past the end.
    const double share = distance / length;
    const Point3DRec& from = from_start != 0 ? line.ln_Start : line.ln_End;
    // From the end the step runs back towards the start: length 10, distance 3 gives end - 0.3 *
    // (end - start).
    const double sign = from_start != 0 ? 1.0 : -1.0;
    out = Point3DRec{from.x + sign * share * (line.ln_End.x - line.ln_Start.x),
                     from.y + sign * share * (line.ln_End.y - line.ln_Start.y),
                     from.z + sign * share * (line.ln_End.z - line.ln_Start.z)};
    return 1;
}

int32_t arc_length_point(const ArcRec& arc, double distance, int32_t from_start,
                         Point3DRec& out) noexcept
{
    const double length = DXFArcLength(arc.ar_Radius, arc.ar_Start, arc.ar_End, arc.ar_Dir);
    double angle = from_start != 0 ? arc.ar_Start : arc.ar_End;
    // The length only screens out degenerate arcs; the turn is in radians, e.g. radius 2 and
    // distance 1 give 0.5, added in the arc's direction from its start or taken off from its end.
    if (length >= kTolerance) {
        const double turn = distance / arc.ar_Radius * direction_sign(arc.ar_Dir);
        angle += from_start != 0 ? turn : -turn;
    }
    out = arc_point(arc, angle);
    return 1;
}

int32_t polyline_length_point(const PolylineRec& polyline, double distance, int32_t from_start,
                              Point3DRec& out) noexcept
{
    const Travel travel = from_start != 0 ? Travel::Forward : Travel::Backward;
    double accumulated = 0.0;
    const int32_t count = polyline_segment_count(polyline);
    for (int32_t k = 1; k <= count; ++k) {
        const SegmentEnds ends = polyline_segment_ends(polyline, k, travel);
        ItemRec segment{};
        if (!make_segment_item(ends, segment))
            continue;
        const double length = segment_length(segment);
        // The far end of the whole polyline still counts as on it.
        if (distance - (accumulated + length) < kTolerance)
            return DXFItemArcLengthPoint(&segment, distance - accumulated,
                                         segment_runs_forward(ends), &out);
        accumulated += length;
    }
    // 0 when the distance passes the whole length by kTolerance or more, or when no segment record
    // could be made.
    return 0;
}

// The parameter one step on from position along an arc or ellipse of range (low, high).
double next_angle(double low, double high, double step, int32_t from_start,
                  double position) noexcept
{
    // A step of zero or less goes straight to the far end of the range in the direction of travel.
    if (step <= 0.0)
        return from_start != 0 ? high : low;
    if (from_start != 0) {
        // From the start, position counts up from low; the result is pulled back to high only when
        // it overshoots by kTolerance or more: low 0, high 1.5, position 1 and step 0.4 give 1.4,
        // while step 0.6 gives 1.5.
        const double reached = low + position + step;
        return reached - high >= kTolerance ? high : reached;
    }
    // From the end, position counts down from high, with the same clamp at low.
    const double reached = high - position - step;
    return low - reached >= kTolerance ? low : reached;
}

int32_t polyline_next_break(const PolylineRec& polyline, double step, int32_t from_start,
                            double position, double* length, double* parameter,
                            Point3DRec* out) noexcept
{
    const Travel travel = from_start != 0 ? Travel::Forward : Travel::Backward;
    double accumulated = 0.0;
    const int32_t count = polyline_segment_count(polyline);
    for (int32_t k = 1; k <= count; ++k) {
        const SegmentEnds ends = polyline_segment_ends(polyline, k, travel);
        ItemRec segment{};
        if (!make_segment_item(ends, segment))
            continue;
        // Positions here are in polyline parameters (1 per line, the angle range per arc), not
        // lengths as in polyline_length_point.
        const double span = segment_span(segment);
        if (accumulated + span - position > -kTolerance)
            return DXFItemNextBreak(&segment, step, segment_runs_forward(ends),
                                    position - accumulated, length, parameter, out);
        accumulated += span;
    }
    // 0 when position lies beyond every segment that could be made.
    return 0;
}

}

}

extern "C" {

HALVERN_API int32_t DXFItemArcLengthPoint(const ItemRec* item, double distance, int32_t fromStart,
                                          Point3DRec* out) noexcept
{
    using namespace halvern;
    if (item == nullptr || out == nullptr)
        return 0;
    switch (curve_kind(item->it_Header.ih_ItemType)) {
    // A point item answers its own point for any distance and from either end.
    case CurveKind::Point:
        *out = item->it_Point.pt_Point;
        return 1;
    case CurveKind::Line:
        return line_length_point(item->it_Line, distance, fromStart, *out);
    case CurveKind::Arc:
        return arc_length_point(item->it_Arc, distance, fromStart, *out);
    case CurveKind::Polyline:
        return polyline_length_point(item->it_Polyline, distance, fromStart, *out);
    // Ellipses and splines give 0 here, the same as items that are not curves.
    case CurveKind::Ellipse:
    case CurveKind::Spline:
    case CurveKind::None:
        break;
    }
    return 0;
}

HALVERN_API int32_t DXFItemNextBreak(const ItemRec* item, double step, int32_t fromStart,
                                     double position, double* length, double* parameter,
                                     Point3DRec* out) noexcept
{
    using namespace halvern;
    // length and parameter are optional and written only where given; out is required.
    if (item == nullptr || out == nullptr)
        return 0;
    switch (curve_kind(item->it_Header.ih_ItemType)) {
    case CurveKind::Point:
        *out = item->it_Point.pt_Point;
        if (length != nullptr)
            *length = 0.0;
        if (parameter != nullptr)
            *parameter = 0.0;
        return 1;
    case CurveKind::Line: {
        const LineRec& line = item->it_Line;
        *out = fromStart != 0 ? line.ln_End : line.ln_Start;
        if (length != nullptr)
            *length = DXFPointDistance(&line.ln_Start, &line.ln_End);
        if (parameter != nullptr)
            *parameter = fromStart != 0 ? 1.0 : 0.0;
        return 1;
    }
    case CurveKind::Arc:
    case CurveKind::Ellipse: {
        double low = 0.0;
        double high = 0.0;
        // The range is the smaller and larger normalised angle regardless of direction; this
        // branch writes only out.
        DXFItemStartEndParameter(item, &low, &high);
        const double reached = next_angle(low, high, step, fromStart, position);
        *out = item->it_Header.ih_ItemType == DXFItemArc
                   ? arc_point(item->it_Arc, reached)
                   : ellipse_point(item->it_Ellipse, reached, EllipseHeight::FollowAxis);
        return 1;
    }
    case CurveKind::Polyline:
        return polyline_next_break(item->it_Polyline, step, fromStart, position, length, parameter,
                                   out);
    case CurveKind::Spline:
        return 1;
    case CurveKind::None:
        break;
    }
    return 0;
}
}

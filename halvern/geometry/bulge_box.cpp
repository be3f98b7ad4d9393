// The box of a bulged polyline segment, from the quadrant crossings of its arc.
#include "geometry/bulge_box.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/geometry_internal.h"

namespace halvern {

Rectangle2DRec bulge_box(double x1, double y1, double x2, double y2, double bulge) noexcept
{
    Rectangle2DRec box{{std::min(x1, x2), std::min(y1, y2)}, {std::max(x1, x2), std::max(y1, y2)}};
    if (is_zero(bulge) || std::isnan(bulge))
        return box;
    if (std::isinf(bulge)) {
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        return Rectangle2DRec{{-kInfinity, -kInfinity}, {kInfinity, kInfinity}};
    }
    // CreateBulgeArc draws a bulge this close to a half circle as exactly one.
    double b = bulge;
    if (is_equal(b, 1.0))
        b = 1.0;
    else if (is_equal(b, -1.0))
        b = -1.0;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double chord = std::hypot(dx, dy);
    // With the bulge b = tan(sweep / 4), the centre lies (1/b - b) / 4 chords to the left
    // of the chord's midpoint and the radius is (1/|b| + |b|) / 4 chords; written so,
    // neither overflows for a huge bulge.
    const double k = (1.0 / b - b) / 4.0;
    const double radius = chord * (1.0 / std::fabs(b) + std::fabs(b)) / 4.0;
    const double cx = x1 + (dx / 2.0 - k * dy);
    const double cy = y1 + (dy / 2.0 + k * dx);
    // The chord cuts the circle in two: the arc is the part on the side of the chord
    // away from the centre's offset, the right side of the chord's direction for a
    // positive bulge. An axis point P lies on it when b * cross(chord, P - first) <= 0;
    // with the centre at first + u, cross(chord, u) is k * chord^2, and each axis point
    // adds the radius times one chord component.
    const double centre_cross = k * (dx * dx + dy * dy);
    const auto on_arc = [b](double cross) { return b * cross <= 0.0; };
    if (on_arc(centre_cross - dy * radius))
        box.max.x = std::max(box.max.x, cx + radius);
    if (on_arc(centre_cross + dy * radius))
        box.min.x = std::min(box.min.x, cx - radius);
    if (on_arc(centre_cross + dx * radius))
        box.max.y = std::max(box.max.y, cy + radius);
    if (on_arc(centre_cross - dx * radius))
        box.min.y = std::min(box.min.y, cy - radius);
    return box;
}

}

// The box of a bulged polyline segment, found without angles.
#ifndef HALVERN_GEOMETRY_BULGE_BOX_H
#define HALVERN_GEOMETRY_BULGE_BOX_H

#include "osmark/geometry_types.h"

namespace halvern {

// The smallest box that holds the arc a polyline segment from (x1, y1) to (x2, y2)
// with this bulge describes, in x and y: the two end points, and each of the circle's
// four axis points (right, top, left, bottom of its centre) that the arc passes
// through. The arc is the one CreateBulgeArc makes: a bulge within 1e-6 of zero, or
// not a number, is the straight segment and gives the box of its ends; one within
// 1e-6 of 1 or -1 is the half circle about the chord's midpoint. An infinite bulge
// describes a circle of no finite size, and gives a box of infinite extent.
// Exact up to the rounding of a few products; no sine, cosine or arc tangent.
Rectangle2DRec bulge_box(double x1, double y1, double x2, double y2, double bulge) noexcept;

}

#endif

// The box of a bulged segment against the arc CreateBulgeArc makes, walked finely.
#include "geometry/bulge_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/geometry_internal.h"
#include "halvern/geometry.h"
#include "halvern/items.h"

namespace bulge_box_tests {

namespace {

using namespace halvern;

// Seeds the walked box inverted (min at plus infinity, max at minus infinity) so the first sample
// replaces all four sides; the degenerate table below also uses it as the infinite bulge.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One chord from (x1, y1) to (x2, y2) with the bulge of its start vertex; name only labels the
// failure trace.
struct Segment {
    const char* name;
    double x1, y1, x2, y2, bulge;
};

// The box of the arc CreateBulgeArc makes for the segment, from points every
// 1/100000 of its sweep, and how far the true box may lie beyond them (the sagitta of
// one step). false when it makes no arc.
bool walked_box(const Segment& segment, Rectangle2DRec& box, double& slack)
{
    // The bulge rides on the first vertex, which starts the segment; the second vertex only
    // supplies the end point.
    const VertexRec first{{segment.x1, segment.y1, 0.0}, segment.bulge, 0};
    const VertexRec second{{segment.x2, segment.y2, 0.0}, 0.0, 0};
    ItemRec item{};
    if (CreateBulgeArc(&first, &second, &item) == 0)
        return false;
    const ArcRec& arc = item.it_Arc;
    const double sweep = DXFArcSweep(arc.ar_Start, arc.ar_End, arc.ar_Dir);
    constexpr int kSteps = 100000;
    box = Rectangle2DRec{{kInfinity, kInfinity}, {-kInfinity, -kInfinity}};
    // i runs to kSteps inclusive, so both arc ends are among the 100001 samples.
    for (int i = 0; i <= kSteps; ++i) {
        const double angle = arc.ar_Start + sweep * i / kSteps;
        const double x = arc.ar_Centre.x + arc.ar_Radius * std::cos(angle);
        const double y = arc.ar_Centre.y + arc.ar_Radius * std::sin(angle);
        box.min.x = std::min(box.min.x, x);
        box.min.y = std::min(box.min.y, y);
        box.max.x = std::max(box.max.x, x);
        box.max.y = std::max(box.max.y, y);
    }
    // A true extreme between two samples lies at most one sagitta beyond them: for a quarter
    // circle of radius 1 each step spans about 1.57e-5 rad, so slack is about 3.1e-11. cos is
    // even, so a negative sweep gives the same slack.
    slack = arc.ar_Radius * (1.0 - std::cos(sweep / kSteps / 2.0));
    return true;
}

TEST(BulgeBox, HoldsTheWholeArcAndNoMore)
{
    // Bulges are tan of a quarter of the included angle: tan(pi/8) for a quarter circle, 1 for a
    // half, tan(3pi/8) for three quarters, and 100 or -1000 for nearly full circles.
    const Segment segments[] = {
        {"small bulge along x", 0, 0, 10, 0, 0.01},
        {"small negative bulge along x", 0, 0, 10, 0, -0.01},
        {"a bulge just past zero, a huge circle", -3, 2, 5, 7, 2e-6},
        {"quarter circle", 1, 0, 0, 1, std::tan(kPi / 8.0)},
        {"quarter circle clockwise", 0, 1, 1, 0, -std::tan(kPi / 8.0)},
        {"half circle below the chord", 0, 0, 2, 0, 1.0},
        {"half circle above the chord", 0, 0, 2, 0, -1.0},
        {"half circle on a slanted chord", 3, -1, -2, 4, 1.0},
        {"drawn as a half circle, off by less than the tolerance", 0, 0, 2, 0, 1.0 + 0.9e-6},
        {"just past the tolerance of a half circle", 0, 0, 2, 0, 1.0 + 2e-6},
        {"three quarters", 1, 0, 0, -1, std::tan(3.0 * kPi / 8.0)},
        {"near full circle", 0, 0, 0.5, 0.5, 100.0},
        {"nearer full circle, clockwise", 7, 7, 7.01, 7, -1000.0},
        {"vertical chord, left", 5, 0, 5, 10, 0.5},
        {"vertical chord, right", 5, 0, 5, 10, -0.5},
        {"chord to the lower left", 100, 100, 90, 95, 2.0},
        {"far from the origin", 1e6, -2e6, 1e6 + 3, -2e6 + 4, -0.7},
    };
    for (const Segment& segment : segments) {
        SCOPED_TRACE(segment.name);
        Rectangle2DRec walked{};
        double slack = 0.0;
        ASSERT_TRUE(walked_box(segment, walked, slack));
        const Rectangle2DRec box =
            bulge_box(segment.x1, segment.y1, segment.x2, segment.y2, segment.bulge);
        // The allowance grows with distance from the origin and with the arc's size: "far from the
        // origin" gives about 1e-9 * 3e6, a few thousandths, while a unit arc near the origin gets
        // a few billionths.
        const double rounding = 1e-9 * (1.0 + std::fabs(segment.x1) + std::fabs(segment.y1) +
                                        walked.max.x - walked.min.x + walked.max.y - walked.min.y);
        // Every point of the arc is inside ...
        EXPECT_LE(box.min.x, walked.min.x + rounding);
        EXPECT_LE(box.min.y, walked.min.y + rounding);
        EXPECT_GE(box.max.x, walked.max.x - rounding);
        EXPECT_GE(box.max.y, walked.max.y - rounding);
        // ... and the box reaches no further than the arc does.
        EXPECT_GE(box.min.x, walked.min.x - slack - rounding);
        EXPECT_GE(box.min.y, walked.min.y - slack - rounding);
        EXPECT_LE(box.max.x, walked.max.x + slack + rounding);
        EXPECT_LE(box.max.y, walked.max.y + slack + rounding);
    }
}

TEST(BulgeBox, StraightCoincidentAndInfiniteSegments)
{
    // Pairs a segment with the exact box expected; the segment's own name stays empty.
    struct Row {
        const char* name;
        Segment segment;
        Rectangle2DRec box;
    };
    // Each row expects the chord's own corners, a single point, or the whole plane, so no
    // tolerance is needed.
    const Row rows[] = {
        {"no bulge", {"", 4, 1, -2, 3, 0.0}, {{-2, 1}, {4, 3}}},
        {"a bulge within the tolerance is straight", {"", 4, 1, -2, 3, -0.9e-6}, {{-2, 1}, {4, 3}}},
        {"a bulge that is not a number is straight", {"", 4, 1, -2, 3, kNaN}, {{-2, 1}, {4, 3}}},
        {"coincident ends", {"", 2, 2, 2, 2, 0.5}, {{2, 2}, {2, 2}}},
        {"an infinite bulge has no finite circle",
         {"", 0, 0, 1, 0, kInfinity},
         {{-kInfinity, -kInfinity}, {kInfinity, kInfinity}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Segment& s = row.segment;
        const Rectangle2DRec box = bulge_box(s.x1, s.y1, s.x2, s.y2, s.bulge);
        // Exact comparison works here, infinities included, since each expected side is one of the
        // inputs or an infinity.
        EXPECT_EQ(box.min.x, row.box.min.x);
        EXPECT_EQ(box.min.y, row.box.min.y);
        EXPECT_EQ(box.max.x, row.box.max.x);
        EXPECT_EQ(box.max.y, row.box.max.y);
    }
}

}

}

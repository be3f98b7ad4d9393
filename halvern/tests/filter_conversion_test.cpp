// The DXF filter's geometry conversions: lines, arcs, polylines, ellipses and splines.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "filter_test_support.h"
#include "halvern/filter.h"
#include "test_support/files.h"

namespace filter_conversion_tests {

namespace {

using filter_test::dxf;
using filter_test::FilterFolder;
using filter_test::group;
using filter_test::number;
using filter_test::ReadBack;
using filter_test::Tags;
using test_support::read_file;

constexpr double kPi = 3.141592653589793;

std::string arc(double x, double y, double radius, double start, double end)
{
    return group(0, "ARC") + group(8, "0") + group(10, number(x)) + group(20, number(y)) +
           group(30, "0") + group(40, number(radius)) + group(50, number(start)) +
           group(51, number(end));
}

// An LWPOLYLINE of the points, each with its bulge, closed or not.
std::string lwpolyline(const std::vector<std::vector<double>>& points, bool closed)
{
    std::string text = group(0, "LWPOLYLINE") + group(8, "0") +
                       group(90, std::to_string(points.size())) + group(70, closed ? "1" : "0");
    for (const auto& p : points) {
        text += group(10, number(p[0])) + group(20, number(p[1]));
        if (p.size() > 2)
            text += group(42, number(p[2]));
    }
    return text;
}

// A SPLINE; its knots written to the last bit, as programs that add up lengths write them.
std::string spline(int degree, const std::vector<double>& knots, const std::vector<double>& weights,
                   const std::vector<std::vector<double>>& points)
{
    std::string text = group(0, "SPLINE") + group(8, "0") +
                       group(70, weights.empty() ? "8" : "12") + group(71, std::to_string(degree)) +
                       group(72, std::to_string(knots.size())) +
                       group(73, std::to_string(points.size()));
    for (const double k : knots) {
        char knot[32];
        std::snprintf(knot, sizeof knot, "%.17g", k);
        text += group(40, knot);
    }
    // An infinite weight as a file holds one: a number beyond the range of doubles.
    for (const double w : weights)
        text += group(41, std::isinf(w) ? (w > 0 ? "1e400" : "-1e400") : number(w));
    for (const auto& p : points)
        text += group(10, number(p[0])) + group(20, number(p[1])) +
                group(30, number(p.size() > 2 ? p[2] : 0.0));
    return text;
}

// Filters the entities under the tags and reads the result back.
struct Filtered {
    FilterFolder folder;
    std::string output;
    int32_t result = 0;
    std::string text;

    Filtered(const std::string& entities, Tags& tags)
    {
        const std::string input = folder.write("in.dxf", dxf(entities));
        output = folder.path("out.dxf");
        result = FilterDXF(input.c_str(), output.c_str(), tags.get());
        text = read_file(output);
    }
};

size_t count_of(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST(FilterConversion, ArcFlagsChooseWhatArcsBecome)
{
    struct Case {
        uint32_t flags;
        double tolerance;
        size_t lines, arcs, points;
    };
    // A quarter arc of radius 10 (six chords at 0.1) and a circle of radius 1 (step
    // 2 acos(0.9), seven chords).
    const Case cases[] = {
        {0x22, 0.1, 13, 0, 0},      // bit 1 wins over bit 5
        {0x2, 0.0, 0, 0, 0},        // no step: nothing written
        {0x4, 0.1, 0, 0, 0},        // no known bit: dropped
        {0x80000004, 0.1, 0, 2, 0}, // kept
        {0x1, 0.1, 0, 0, 4},        // end points
        {0x20, 0.1, 0, 2, 0},       // written anew
        {0x80000001, 0.1, 0, 2, 4}, // end points and the source
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Tags tags;
        tags.add(DXFF_ArcFlags, c.flags).add(DXFF_ArcChordTolerance, &c.tolerance);
        Filtered out(arc(0, 0, 10, 0, 90) + filter_test::circle(5, 5, 1), tags);
        ASSERT_EQ(out.result, 0);
        ReadBack back(out.output);
        ASSERT_EQ(back.result, 0);
        EXPECT_EQ(back.items_of(DXFItemLine).size(), c.lines);
        EXPECT_EQ(back.items_of(DXFItemArc).size(), c.arcs);
        EXPECT_EQ(back.items_of(DXFItemPoint).size(), c.points);
    }
}

TEST(FilterConversion, ArcChordsEndOnTheArcsEnd)
{
    Tags tags;
    tags.add(DXFF_ArcFlags, 2);
    Filtered out(arc(0, 0, 10, 0, 90), tags);
    ReadBack back(out.output);
    const auto lines = back.items_of(DXFItemLine);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_NEAR(lines.back()->it_Line.ln_End.x, 0.0, 1e-6);
    EXPECT_NEAR(lines.back()->it_Line.ln_End.y, 10.0, 1e-6);
}

TEST(FilterConversion, LinesBecomeTheirEndPoints)
{
    Tags tags;
    tags.add(DXFF_LineFlags, 1);
    Filtered out(filter_test::line(1, 2, 3, 4) + filter_test::point(9, 9), tags);
    ReadBack back(out.output);
    const auto points = back.items_of(DXFItemPoint);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_NEAR(points[1]->it_Point.pt_Point.x, 3.0, 1e-6);
    EXPECT_TRUE(back.items_of(DXFItemLine).empty());
}

TEST(FilterConversion, AClosedSquareBecomesOneClosedPolyline)
{
    Tags tags;
    tags.add(DXFF_PolylineFlags, 10);
    Filtered out(lwpolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true), tags);
    ASSERT_EQ(out.result, 0);
    EXPECT_NE(out.text.find("POLYLINE\r\n 8\r\n0\r\n 66\r\n1\r\n 70\r\n1\r\n"), std::string::npos);
    EXPECT_EQ(count_of(out.text, "VERTEX"), 4u);
    ReadBack back(out.output);
    const auto polylines = back.items_of(DXFItemPolyline);
    ASSERT_EQ(polylines.size(), 1u);
    EXPECT_EQ(back.items().size(), 1u);
}

TEST(FilterConversion, PolylineFlagsWithoutLinesOrArcsDropPolylines)
{
    Tags tags;
    tags.add(DXFF_PolylineFlags, 8);
    Filtered out(lwpolyline({{0, 0}, {10, 0}}, false) + filter_test::point(1, 1), tags);
    ReadBack back(out.output);
    EXPECT_TRUE(back.items_of(DXFItemPolyline).empty());
    EXPECT_EQ(back.items().size(), 1u);
}

TEST(FilterConversion, ABulgeBelongsToTheVertexBeforeIt)
{
    // The 42 after the first vertex's 10 and 20: a half circle from (0, 0) to (10, 0),
    // then a straight segment.
    const std::string entity = group(0, "LWPOLYLINE") + group(8, "0") + group(90, "3") +
                               group(70, "0") + group(10, "0") + group(20, "0") + group(42, "1") +
                               group(10, "10") + group(20, "0") + group(10, "10") + group(20, "5");
    Tags tags;
    tags.add(DXFF_PolylineFlags, 4);
    Filtered out(entity, tags);
    ReadBack back(out.output);
    ASSERT_EQ(back.items().size(), 2u);
    const ItemRec* half = back.items()[0];
    ASSERT_EQ(half->it_Header.ih_ItemType, DXFItemArc);
    EXPECT_NEAR(half->it_Arc.ar_Centre.x, 5.0, 1e-6);
    EXPECT_NEAR(half->it_Arc.ar_Radius, 5.0, 1e-6);
    const ItemRec* line = back.items()[1];
    ASSERT_EQ(line->it_Header.ih_ItemType, DXFItemLine);
    EXPECT_NEAR(line->it_Line.ln_End.y, 5.0, 1e-6);
}

TEST(FilterConversion, StraightRunsAndChordsOfAPolyline)
{
    // Chords (bit 1) with runs as polylines (bit 3): the straight run before the arc,
    // the arc's chords, and the straight run after it, each one POLYLINE. A POLYLINE
    // entity reads its vertices from its VERTEX entities.
    const std::string entity =
        group(0, "POLYLINE") + group(8, "0") + group(66, "1") + group(70, "0") +
        group(0, "VERTEX") + group(8, "0") + group(10, "-10") + group(20, "0") +
        group(0, "VERTEX") + group(8, "0") + group(10, "0") + group(20, "0") + group(42, "1") +
        group(0, "VERTEX") + group(8, "0") + group(10, "10") + group(20, "0") + group(0, "VERTEX") +
        group(8, "0") + group(10, "20") + group(20, "0") + group(0, "SEQEND");
    Tags tags;
    tags.add(DXFF_PolylineFlags, 10);
    Filtered out(entity, tags);
    ReadBack back(out.output);
    const auto polylines = back.items_of(DXFItemPolyline);
    ASSERT_EQ(polylines.size(), 3u);
    EXPECT_EQ(polylines[0]->it_Polyline.pl_NumVertices, 2);
    EXPECT_NEAR(polylines[0]->it_Polyline.pl_Vertices[1].vx_Bulge, 0.0, 1e-9);
    EXPECT_EQ(polylines[1]->it_Polyline.pl_NumVertices, 9); // step 2 acos(0.98)
    EXPECT_EQ(polylines[2]->it_Polyline.pl_NumVertices, 2);
    EXPECT_NEAR(polylines[2]->it_Polyline.pl_Vertices[1].vx_Point.x, 20.0, 1e-6);
}

std::string ellipse(double ratio, double end = 2 * kPi)
{
    return group(0, "ELLIPSE") + group(8, "0") + group(10, "0") + group(20, "0") + group(30, "0") +
           group(11, "10") + group(21, "0") + group(31, "0") + group(40, number(ratio)) +
           group(41, "0") + group(42, number(end));
}

TEST(FilterConversion, EllipsesBecomeChords)
{
    struct Case {
        const char* name;
        uint32_t flags;
        double tolerance;
        size_t lines, polylines, ellipses;
    };
    // Step 2 acos(1 - 0.1 / 20) for the full turn: 32 chords.
    const Case cases[] = {
        {"polyline bit alone", 8, 0.1, 0, 0, 1},
        {"chords", 2, 0.1, 32, 0, 0},
        {"one polyline", 10, 0.1, 0, 1, 0},
        {"zero tolerance", 2, 0.0, 100, 0, 0},
        {"the diameter or more: half turns", 2, 100.0, 3, 0, 0},
        {"source kept", 0x80000002, 0.1, 32, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tags tags;
        tags.add(DXFF_EllipseFlags, c.flags).add(DXFF_EllipseTolerance, &c.tolerance);
        Filtered out(ellipse(0.5), tags);
        ASSERT_EQ(out.result, 0);
        ReadBack back(out.output);
        EXPECT_EQ(back.items_of(DXFItemLine).size(), c.lines);
        EXPECT_EQ(back.items_of(DXFItemPolyline).size(), c.polylines);
        EXPECT_EQ(back.items_of(DXFItemEllipse).size(), c.ellipses);
        for (const ItemRec* line : back.items_of(DXFItemLine)) {
            const Point3DRec& p = line->it_Line.ln_Start;
            EXPECT_NEAR(p.x * p.x / 100.0 + p.y * p.y / 25.0, 1.0, 1e-6);
        }
    }
}

TEST(FilterConversion, ACircleOfChordsFitsBackToArcs)
{
    // The 50 chords of half a circular ellipse, refitted with arcs: one half circle.
    Tags tags;
    const double tolerance = 0.01;
    tags.add(DXFF_EllipseFlags, 4).add(DXFF_EllipseTolerance, &tolerance);
    Filtered out(ellipse(1.0, kPi), tags);
    ReadBack back(out.output);
    ASSERT_EQ(back.items().size(), 1u);
    const auto arcs = back.items_of(DXFItemArc);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(arcs[0]->it_Arc.ar_Radius, 10.0, 1e-6);
    EXPECT_NEAR(arcs[0]->it_Arc.ar_Start, 0.0, 1e-6);
    EXPECT_NEAR(arcs[0]->it_Arc.ar_End, kPi, 1e-6);
}

TEST(FilterConversion, QuadraticCircleFormsBecomeCirclesAndArcs)
{
    const double s = std::sqrt(2.0) / 2.0;
    // About (10, 20), radius 5, at height 3.
    const double cx = 10, cy = 20, r = 5, z = 3;
    const auto at = [&](double dx, double dy) { return std::vector<double>{cx + dx, cy + dy, z}; };
    std::vector<std::vector<double>> triangle;
    {
        std::vector<std::vector<double>> corners;
        for (const double degrees : {90.0, 210.0, 330.0}) {
            const double a = degrees * kPi / 180.0;
            corners.push_back(at(2 * r * std::cos(a), 2 * r * std::sin(a)));
        }
        const auto mid = [](const std::vector<double>& a, const std::vector<double>& b) {
            return std::vector<double>{(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
        };
        triangle = {
            mid(corners[2], corners[0]), corners[0], mid(corners[0], corners[1]), corners[1],
            mid(corners[1], corners[2]), corners[2], mid(corners[2], corners[0])};
    }
    struct Case {
        const char* name;
        std::string entity;
        bool full;
        double radius, centre_x, centre_y;
        double start, end; // degrees, counter-clockwise
    };
    const Case cases[] = {
        {"nine points",
         spline(2, {0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4}, {1, s, 1, s, 1, s, 1, s, 1},
                {at(r, 0), at(r, r), at(0, r), at(-r, r), at(-r, 0), at(-r, -r), at(0, -r),
                 at(r, -r), at(r, 0)}),
         true, r, cx, cy, 0, 0},
        {"seven points",
         spline(2, {0, 0, 0, 1, 1, 2, 2, 3, 3, 3}, {1, 0.5, 1, 0.5, 1, 0.5, 1}, triangle), true, r,
         cx, cy, 0, 0},
        {"five points",
         spline(2, {0, 0, 0, 1, 1, 2, 2, 2}, {1, s, 1, s, 1},
                {at(r, 0), at(r, r), at(0, r), at(-r, r), at(-r, 0)}),
         false, r, cx, cy, 0, 180},
        {"five points clockwise",
         spline(2, {0, 0, 0, 1, 1, 2, 2, 2}, {1, s, 1, s, 1},
                {at(-r, 0), at(-r, r), at(0, r), at(r, r), at(r, 0)}),
         false, r, cx, cy, 0, 180},
        // Through (0, 0), the centroid (5, 5/3) and (10, 0).
        {"three points", spline(2, {0, 0, 0, 1, 1, 1}, {}, {{0, 0, z}, {5, 5, z}, {10, 0, z}}),
         false, (25 + 25.0 / 9) / (2 * 5.0 / 3), 5, 5.0 / 3 - (25 + 25.0 / 9) / (2 * 5.0 / 3), 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tags tags;
        tags.add(DXFF_SplineFlags, 2);
        Filtered out(c.entity, tags);
        ASSERT_EQ(out.result, 0);
        ReadBack back(out.output);
        ASSERT_EQ(back.items().size(), 1u);
        const ItemRec* item = back.items()[0];
        ASSERT_EQ(item->it_Header.ih_ItemType, DXFItemArc);
        const ArcRec& a = item->it_Arc;
        EXPECT_NEAR(a.ar_Radius, c.radius, 1e-6);
        EXPECT_NEAR(a.ar_Centre.x, c.centre_x, 1e-6);
        EXPECT_NEAR(a.ar_Centre.y, c.centre_y, 1e-6);
        EXPECT_NEAR(a.ar_Centre.z, 0.0, 1e-9);
        EXPECT_EQ(out.text.find("CIRCLE") != std::string::npos, c.full);
        if (!c.full && c.end > c.start) {
            EXPECT_NEAR(a.ar_Start, c.start * kPi / 180.0, 1e-6);
            EXPECT_NEAR(a.ar_End, c.end * kPi / 180.0, 1e-6);
        }
    }
}

// The circle forms hold for knots of any scale, and only for knots in the forms' ratios:
// knots compared within 1e-6 absolute took a knot vector a ten-millionth as large for
// the form whatever its ratios, and drew a curve that is no circle as one.
TEST(FilterConversion, CircleFormsCompareTheirKnotsAtTheirOwnScale)
{
    const double s = std::sqrt(2.0) / 2.0;
    const double r = 10.0;
    const auto at = [](double x, double y) { return std::vector<double>{x, y, 0.0}; };
    const std::vector<std::vector<double>> square{at(r, 0),  at(r, r),  at(0, r),
                                                  at(-r, r), at(-r, 0), at(-r, -r),
                                                  at(0, -r), at(r, -r), at(r, 0)};
    const std::vector<double> circle{0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 4};
    // The third span longer, the fourth shorter: the same polygon, but no circle.
    const std::vector<double> other{0, 0, 0, 1, 1, 2.5, 2.5, 3, 3, 4, 4, 4};
    // Within the forms' tolerance of the form, but its fifth knot 5e-7 below its fourth:
    // knots that go back, and no curve (it is not drawn or evaluated); the filter took it
    // for a circle.
    const std::vector<double> going_back{0, 0, 0, 1, 1 - 5e-7, 2, 2, 3, 3, 4, 4, 4};
    struct Row {
        const char* why;
        const std::vector<double>& knots;
        double scale;
        bool is_circle;
        bool kept = false; // no curve: kept as it is
    };
    const Row rows[] = {
        {"the form", circle, 1.0, true},
        {"the form, a ten-millionth as large", circle, 1e-7, true},
        {"the form, a million times as large", circle, 1e6, true},
        {"other ratios", other, 1.0, false},
        {"other ratios, a ten-millionth as large", other, 1e-7, false},
        {"a knot 5e-7 below the one before", going_back, 1.0, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        std::vector<double> knots = row.knots;
        for (double& knot : knots)
            knot *= row.scale;
        Tags tags;
        tags.add(DXFF_SplineFlags, 2);
        Filtered out(spline(2, knots, {1, s, 1, s, 1, s, 1, s, 1}, square), tags);
        ASSERT_EQ(out.result, 0);
        ReadBack back(out.output);
        EXPECT_EQ(back.items_of(DXFItemArc).size(), row.is_circle ? 1u : 0u);
        EXPECT_EQ(back.items_of(DXFItemLine).empty(), row.is_circle || row.kept);
        EXPECT_EQ(back.items_of(DXFItemSpline).size(), row.kept ? 1u : 0u);
    }
}

TEST(FilterConversion, OtherSplinesAreSampledSpanBySpan)
{
    // A cubic of two spans: chords from its first to its last control point.
    const std::string cubic =
        spline(3, {0, 0, 0, 0, 1, 2, 2, 2, 2}, {}, {{0, 0}, {5, 10}, {10, -10}, {15, 10}, {20, 0}});
    Tags tags;
    tags.add(DXFF_SplineFlags, 2);
    Filtered out(cubic, tags);
    ReadBack back(out.output);
    const auto lines = back.items_of(DXFItemLine);
    ASSERT_GT(lines.size(), 10u);
    EXPECT_NEAR(lines.front()->it_Line.ln_Start.x, 0.0, 1e-6);
    EXPECT_NEAR(lines.back()->it_Line.ln_End.x, 20.0, 1e-6);
    EXPECT_NEAR(lines.back()->it_Line.ln_End.y, 0.0, 1e-6);
    for (size_t i = 1; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i]->it_Line.ln_Start.x, lines[i - 1]->it_Line.ln_End.x, 1e-9);
}

TEST(FilterConversion, SplinesOfDegreeOneAndBadKnots)
{
    Tags tags;
    tags.add(DXFF_SplineFlags, 2);
    // Degree 1: its control points are the vertices. Fit points without knots, a cubic
    // whose knots leave it no domain (knot 3 equals knot 5), and a line whose knots go
    // back (2, then 1), which is not drawn or evaluated (the filter took its points for
    // vertices): the splines stay as they are.
    const std::string fitted = group(0, "SPLINE") + group(8, "0") + group(70, "8") +
                               group(71, "3") + group(72, "0") + group(73, "0") + group(74, "3") +
                               group(11, "0") + group(21, "0") + group(31, "0") + group(11, "5") +
                               group(21, "5") + group(31, "0") + group(11, "10") + group(21, "0") +
                               group(31, "0");
    const std::string empty =
        spline(3, {0, 0, 0, 0, 0, 0, 0, 0, 1}, {}, {{0, 0}, {5, 10}, {10, -10}, {15, 10}, {20, 0}});
    const std::string going_back = spline(1, {0, 0, 2, 1, 3}, {}, {{0, 0}, {5, 5}, {10, 0}});
    Filtered out(spline(1, {0, 0, 1, 2, 2}, {}, {{0, 0}, {5, 5}, {10, 0}}) + fitted + empty +
                     going_back,
                 tags);
    ASSERT_EQ(out.result, 0);
    ReadBack back(out.output);
    const auto lines = back.items_of(DXFItemLine);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0]->it_Line.ln_End.x, 5.0, 1e-9);
    EXPECT_EQ(back.items_of(DXFItemSpline).size(), 3u);
}

// ---- Meshes and AutoCAD's splines -----------------------------------------------------

using filter_test::acad_group;

// Filters an AutoCAD file of the entities under the tags.
struct FilteredAcad {
    FilterFolder folder;
    std::string input;
    std::string output;
    int32_t result = 0;
    std::string text;

    FilteredAcad(const std::string& entities, Tags& tags)
    {
        input = folder.write("in.dxf", filter_test::acad_dxf(entities));
        output = folder.path("out.dxf");
        result = FilterDXF(input.c_str(), output.c_str(), tags.get());
        text = read_file(output);
    }
};

// A polygon mesh of 3 rows of 4 vertices, closed in M.
std::string acad_polygon_mesh()
{
    std::vector<std::vector<double>> vertices;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            vertices.push_back({10.0 + 10 * column, 50.0 + 10 * row, 1.0 * row * column});
    }
    std::string mesh = filter_test::acad_polygon_mesh(0x300, "MESH", 3, 4, vertices);
    // Closed in M: 70 17.
    const std::string flags = acad_group(70, "16");
    mesh.replace(mesh.find(flags), flags.size(), acad_group(70, "17"));
    return mesh;
}

struct AcadVertex {
    double x, y;
    const char* flags; // its 70, or none
};

// A 2D POLYLINE with its own groups after 30 (its 70 and any more) and its VERTEX
// entities; handles from handle on. By default an open one from (0, -10) by (20, -10)
// to (20, -20).
std::string acad_2d_polyline(int handle = 0x400,
                             const std::string& own_groups = acad_group(70, "0"),
                             const std::vector<AcadVertex>& vertices = {
                                 {0, -10, nullptr}, {20, -10, nullptr}, {20, -20, nullptr}})
{
    const auto g = acad_group;
    const std::string owner = filter_test::hex(handle);
    std::string text = g(0, "POLYLINE") + g(5, owner) + g(330, "1F") + g(100, "AcDbEntity") +
                       g(8, "0") + g(100, "AcDb2dPolyline") + g(66, "1") + g(10, "0.0") +
                       g(20, "0.0") + g(30, "0.0") + own_groups;
    for (const AcadVertex& v : vertices) {
        text += g(0, "VERTEX") + g(5, filter_test::hex(++handle)) + g(330, owner) +
                g(100, "AcDbEntity") + g(8, "0") + g(100, "AcDbVertex") + g(100, "AcDb2dVertex") +
                g(10, number(v.x)) + g(20, number(v.y)) + g(30, "0.0");
        if (v.flags != nullptr)
            text += g(70, v.flags);
    }
    return text + g(0, "SEQEND") + g(5, filter_test::hex(++handle)) + g(330, owner) +
           g(100, "AcDbEntity") + g(8, "0");
}

// The POLYLINE items of the file's mesh entities, by the layer "MESH" they are on.
std::vector<std::vector<VertexRec>> mesh_items(const ReadBack& back)
{
    std::vector<std::vector<VertexRec>> out;
    for (const ItemRec* item : back.items_of(DXFItemPolyline)) {
        const LayerDataRec* layer = back.drawing.dxf_LayerTable.lt_Layers[item->it_Header.ih_Layer];
        if (std::string(layer->ld_Name) != "MESH")
            continue;
        const PolylineRec& p = item->it_Polyline;
        out.emplace_back(p.pl_Vertices, p.pl_Vertices + p.pl_NumVertices);
    }
    return out;
}

TEST(FilterConversion, MeshesGoThroughThePolylinePassAsTheyAre)
{
    // Cut into lines, a mesh's face records became vertices at (0, 0, 0) and its
    // vertices one zigzag. A conversion means nothing for a surface: meshes stay as
    // they are, while the 2D polyline beside them is converted.
    struct Case {
        uint32_t flags;
        size_t lines, polylines; // of the 2D polyline
    };
    const Case cases[] = {
        {2, 2, 0}, {4, 2, 0}, {10, 0, 1}, {8, 0, 0}, {0x80000002, 2, 1},
    };
    const std::string meshes = filter_test::acad_two_face_mesh(0x200) + acad_polygon_mesh();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        Tags tags;
        tags.add(DXFF_PolylineFlags, c.flags);
        FilteredAcad out(meshes + acad_2d_polyline(), tags);
        ASSERT_EQ(out.result, 0);
        EXPECT_TRUE(filter_test::holds_groups(out.text, meshes));
        ReadBack before(out.input);
        ReadBack back(out.output);
        ASSERT_EQ(back.result, 0);
        // 2 outlines of faces, 3 rows and 4 columns.
        const auto expected = mesh_items(before);
        ASSERT_EQ(expected.size(), 9u);
        const auto meshes_after = mesh_items(back);
        ASSERT_EQ(meshes_after.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(meshes_after[i].size(), expected[i].size());
            for (size_t k = 0; k < expected[i].size(); ++k) {
                EXPECT_EQ(meshes_after[i][k].vx_Point.x, expected[i][k].vx_Point.x);
                EXPECT_EQ(meshes_after[i][k].vx_Point.y, expected[i][k].vx_Point.y);
                EXPECT_EQ(meshes_after[i][k].vx_Point.z, expected[i][k].vx_Point.z);
            }
        }
        const auto lines = back.items_of(DXFItemLine);
        EXPECT_EQ(lines.size(), c.lines);
        for (const ItemRec* line : lines) {
            EXPECT_GE(std::hypot(line->it_Line.ln_Start.x, line->it_Line.ln_Start.y), 10.0);
            EXPECT_GE(std::hypot(line->it_Line.ln_End.x, line->it_Line.ln_End.y), 10.0);
        }
        EXPECT_EQ(back.items_of(DXFItemPolyline).size() - meshes_after.size(), c.polylines);
    }
}

TEST(FilterConversion, APolylineIsClosedByItsOwnFlagsOnly)
{
    // No 70 in the POLYLINE's own groups; its vertices carry 70 1 (made by fitting): the
    // polyline is open, two LINEs and no closing third.
    const std::string polyline =
        group(0, "POLYLINE") + group(8, "0") + group(66, "1") + group(0, "VERTEX") + group(8, "0") +
        group(10, "0") + group(20, "0") + group(70, "1") + group(0, "VERTEX") + group(8, "0") +
        group(10, "10") + group(20, "0") + group(70, "1") + group(0, "VERTEX") + group(8, "0") +
        group(10, "10") + group(20, "10") + group(70, "1") + group(0, "SEQEND");
    Tags tags;
    tags.add(DXFF_PolylineFlags, 2);
    Filtered out(polyline, tags);
    ReadBack back(out.output);
    const auto lines = back.items_of(DXFItemLine);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[1]->it_Line.ln_End.y, 10.0, 1e-9);
}

TEST(FilterConversion, ASplineFitPolylineIsCutAlongItsCurveNotItsFrame)
{
    // AutoCAD's spline-fit POLYLINE (70 4, quadratic 75 5): the frame's control points
    // (VERTEX 70 16) stand among the vertices of the curve (70 8). Read as one chain
    // they made a zigzag up to the frame's apex at (10, 20). The pass runs for the plain
    // 2D polyline beside it (the reader makes a SPLINE item of the spline-fit one). The
    // curve's vertices are the frame's quadratic at t = 0, 1/4, 1/2, 3/4 and 1.
    const std::string spline_fit =
        acad_2d_polyline(0x500, acad_group(70, "4") + acad_group(75, "5"),
                         {{0, 0, "16"},
                          {10, 20, "16"},
                          {20, 0, "16"},
                          {0, 0, "8"},
                          {5, 7.5, "8"},
                          {10, 10, "8"},
                          {15, 7.5, "8"},
                          {20, 0, "8"}});
    Tags tags;
    tags.add(DXFF_PolylineFlags, 2);
    FilteredAcad out(spline_fit + acad_2d_polyline(), tags);
    ASSERT_EQ(out.result, 0);
    ReadBack back(out.output);
    ASSERT_EQ(back.result, 0);
    const auto lines = back.items_of(DXFItemLine);
    ASSERT_EQ(lines.size(), 4u + 2u);
    for (size_t i = 0; i < 4; ++i) {
        const LineRec& line = lines[i]->it_Line;
        EXPECT_NEAR(line.ln_End.x - line.ln_Start.x, 5.0, 1e-9) << i;
        EXPECT_LE(line.ln_Start.y, 10.0 + 1e-9) << i;
        EXPECT_LE(line.ln_End.y, 10.0 + 1e-9) << i;
    }
    EXPECT_NEAR(lines[0]->it_Line.ln_Start.x, 0.0, 1e-9);
    EXPECT_NEAR(lines[3]->it_Line.ln_End.x, 20.0, 1e-9);
}

// A SPLINE as AutoCAD writes it, without weights or fit points.
std::string acad_spline(const char* handle, int flags, int degree, const std::vector<double>& knots,
                        const std::vector<std::pair<double, double>>& points)
{
    const auto g = acad_group;
    std::string text = g(0, "SPLINE") + g(5, handle) + g(330, "1F") + g(100, "AcDbEntity") +
                       g(8, "0") + g(100, "AcDbSpline") + g(210, "0.0") + g(220, "0.0") +
                       g(230, "1.0") + g(70, std::to_string(flags)) +
                       g(71, std::to_string(degree)) + g(72, std::to_string(knots.size())) +
                       g(73, std::to_string(points.size())) + g(74, "0") + g(42, "0.000000001") +
                       g(43, "0.0000000001");
    for (const double k : knots)
        text += g(40, number(k));
    for (const auto& [x, y] : points)
        text += g(10, number(x)) + g(20, number(y)) + g(30, "0.0");
    return text;
}

struct Xy {
    double x, y;
};

// The point of the B-spline at t by de Boor's algorithm, in the last span that begins at
// or before t within the domain [knots[degree], knots[n]]; with weights (one a point),
// of the rational B-spline, through homogeneous points.
Xy de_boor(const std::vector<std::pair<double, double>>& points, int degree,
           const std::vector<double>& knots, double t, const std::vector<double>& weights = {})
{
    const int n = static_cast<int>(points.size());
    int span = degree;
    while (span + 1 < n && knots[span + 1] <= t)
        ++span;
    struct Xyw {
        double x, y, w;
    };
    std::vector<Xyw> d;
    for (int j = 0; j <= degree; ++j) {
        const int i = j + span - degree;
        const double w = weights.empty() ? 1.0 : weights[i];
        d.push_back({w * points[i].first, w * points[i].second, w});
    }
    for (int r = 1; r <= degree; ++r) {
        for (int j = degree; j >= r; --j) {
            const int i = j + span - degree;
            const double a = (t - knots[i]) / (knots[i + degree - r + 1] - knots[i]);
            d[j] = {(1 - a) * d[j - 1].x + a * d[j].x, (1 - a) * d[j - 1].y + a * d[j].y,
                    (1 - a) * d[j - 1].w + a * d[j].w};
        }
    }
    return {d[degree].x / d[degree].w, d[degree].y / d[degree].w};
}

// A curve over its domain, to measure how far points lie from it: the nearest of a fine
// sampling of every knot span that is not empty, refined by golden sections around it.
struct Curve {
    std::vector<std::pair<double, double>> points;
    int degree;
    std::vector<double> knots;
    std::vector<double> weights;
    std::vector<double> parameters;
    std::vector<Xy> samples;
    static constexpr int kSamples = 2000;

    Curve(std::vector<std::pair<double, double>> p, int d, std::vector<double> k,
          std::vector<double> w = {})
        : points(std::move(p)), degree(d), knots(std::move(k)), weights(std::move(w))
    {
        parameters.push_back(first());
        for (size_t span = static_cast<size_t>(degree); span < points.size(); ++span) {
            const double from = knots[span];
            const double to = knots[span + 1];
            if (!(from < to))
                continue;
            for (int i = 1; i <= kSamples; ++i)
                parameters.push_back(i == kSamples ? to : from + (to - from) * i / kSamples);
        }
        // Where the weighted sum is zero (a point of weight 0 at a clamped end) the curve
        // has no point, only its limit: taken a hair inside its span.
        for (size_t i = 0; i < parameters.size(); ++i) {
            Xy sample = at(parameters[i]);
            if (!std::isfinite(sample.x) || !std::isfinite(sample.y)) {
                const double inward = parameters[i == 0 ? 1 : i - 1] - parameters[i];
                parameters[i] += inward * 1e-9;
                sample = at(parameters[i]);
            }
            samples.push_back(sample);
        }
    }
    double first() const { return knots[degree]; }
    double last() const { return knots[points.size()]; }
    Xy at(double t) const { return de_boor(points, degree, knots, t, weights); }

    double distance(Xy p) const
    {
        const auto from = [&](Xy q) { return std::hypot(q.x - p.x, q.y - p.y); };
        size_t best = 0;
        for (size_t i = 1; i < samples.size(); ++i) {
            if (from(samples[i]) < from(samples[best]))
                best = i;
        }
        double a = parameters[best > 0 ? best - 1 : 0];
        double b = parameters[std::min(best + 1, parameters.size() - 1)];
        const auto at_distance = [&](double t) { return from(at(t)); };
        const double ratio = (std::sqrt(5.0) - 1) / 2;
        for (int i = 0; i < 80; ++i) {
            const double c = b - ratio * (b - a);
            const double d = a + ratio * (b - a);
            if (at_distance(c) < at_distance(d))
                b = d;
            else
                a = c;
        }
        return std::min(at_distance((a + b) / 2), from(samples[best]));
    }
};

TEST(FilterConversion, SplinesAreSampledOverTheirKnotDomainOnly)
{
    // An unclamped uniform cubic (knots 0 to 8), a periodic closed one as AutoCAD stores
    // it (70 11, its first three control points repeated at the end, knots 0 to 10) and a
    // clamped one. Each becomes chords of the curve from knot 3 to knot n: no tails to
    // the outer control points.
    struct Case {
        const char* name;
        int flags;
        std::vector<std::pair<double, double>> points;
        std::vector<double> knots;
    };
    const Case cases[] = {
        {"unclamped",
         8,
         {{10, 10}, {30, 60}, {60, 10}, {90, 60}, {110, 10}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"periodic",
         11,
         {{140, 20}, {190, 20}, {190, 70}, {140, 70}, {140, 20}, {190, 20}, {190, 70}},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"clamped",
         8,
         {{10, 100}, {30, 150}, {60, 100}, {90, 150}, {110, 100}},
         {0, 0, 0, 0, 1, 2, 2, 2, 2}},
    };
    std::string entities;
    int handle = 0x500;
    std::vector<std::string> handles;
    for (const Case& c : cases) {
        handles.push_back(filter_test::hex(handle++));
        entities += acad_spline(handles.back().c_str(), c.flags, 3, c.knots, c.points);
    }
    Tags tags;
    tags.add(DXFF_SplineFlags, 8);
    FilteredAcad out(entities, tags);
    ASSERT_EQ(out.result, 0);
    ReadBack back(out.output);
    const auto polylines = back.items_of(DXFItemPolyline);
    ASSERT_EQ(polylines.size(), 3u);
    EXPECT_TRUE(back.items_of(DXFItemSpline).empty());
    for (size_t k = 0; k < 3; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.name);
        const PolylineRec& p = polylines[k]->it_Polyline;
        ASSERT_GT(p.pl_NumVertices, 20);
        const Xy start = de_boor(c.points, 3, c.knots, c.knots[3]);
        const Xy end = de_boor(c.points, 3, c.knots, c.knots[c.points.size()]);
        const Point3DRec& first = p.pl_Vertices[0].vx_Point;
        const Point3DRec& last = p.pl_Vertices[p.pl_NumVertices - 1].vx_Point;
        EXPECT_NEAR(first.x, start.x, 1e-9);
        EXPECT_NEAR(first.y, start.y, 1e-9);
        EXPECT_NEAR(last.x, end.x, 1e-9);
        EXPECT_NEAR(last.y, end.y, 1e-9);
        const Curve curve(c.points, 3, c.knots);
        double farthest = 0.0;
        for (int32_t i = 0; i < p.pl_NumVertices; ++i) {
            const Point3DRec& v = p.pl_Vertices[i].vx_Point;
            farthest = std::max(farthest, curve.distance({v.x, v.y}));
        }
        EXPECT_LT(farthest, 1e-7);
    }
    // The unclamped curve keeps away from its end control points; the periodic one
    // closes on itself; the clamped one runs from its first control point to its last.
    EXPECT_GT(std::hypot(polylines[0]->it_Polyline.pl_Vertices[0].vx_Point.x - 10,
                         polylines[0]->it_Polyline.pl_Vertices[0].vx_Point.y - 10),
              20.0);
    EXPECT_EQ(polylines[1]->it_Polyline.pl_Flags & 1u, 1u);
    EXPECT_NEAR(polylines[2]->it_Polyline.pl_Vertices[0].vx_Point.x, 10.0, 1e-9);
}

// Knot values are only a parameterisation: a clamped cubic whose knots are scaled by
// 1e-9, 1e-5 or 2,000 (as a program writes chord lengths in drawing units) is cut into
// the same vertices as with knots 0 to 2. Knots compared within 1e-4 absolute in the
// basis (and the first span found within 1e-6 of the last knot) made every vertex of the
// short ones the last point, or cut only the last span.
TEST(FilterConversion, SplinesWithScaledKnotsAreCutAlongTheSameCurve)
{
    const std::vector<std::pair<double, double>> points{
        {10, 100}, {30, 150}, {60, 100}, {90, 150}, {110, 100}};
    const std::vector<double> knots{0, 0, 0, 0, 1, 2, 2, 2, 2};
    const double scales[] = {1.0, 1e-9, 1e-5, 2000.0};
    std::string entities;
    int handle = 0x520;
    for (const double scale : scales) {
        std::vector<double> scaled = knots;
        for (double& knot : scaled)
            knot *= scale;
        entities += acad_spline(filter_test::hex(handle++).c_str(), 8, 3, scaled, points);
    }
    Tags tags;
    tags.add(DXFF_SplineFlags, 8);
    FilteredAcad out(entities, tags);
    ASSERT_EQ(out.result, 0);
    ReadBack back(out.output);
    const auto polylines = back.items_of(DXFItemPolyline);
    ASSERT_EQ(polylines.size(), std::size(scales));
    const PolylineRec& reference = polylines[0]->it_Polyline;
    ASSERT_GT(reference.pl_NumVertices, 20);
    const Curve curve(points, 3, knots);
    for (size_t k = 0; k < std::size(scales); ++k) {
        SCOPED_TRACE(scales[k]);
        const PolylineRec& p = polylines[k]->it_Polyline;
        ASSERT_EQ(p.pl_NumVertices, reference.pl_NumVertices);
        for (int32_t i = 0; i < p.pl_NumVertices; ++i) {
            const Point3DRec& v = p.pl_Vertices[i].vx_Point;
            const Point3DRec& r = reference.pl_Vertices[i].vx_Point;
            EXPECT_NEAR(v.x, r.x, 1e-6) << i;
            EXPECT_NEAR(v.y, r.y, 1e-6) << i;
            EXPECT_LT(curve.distance({v.x, v.y}), 1e-6) << i;
        }
    }
}

// A spline is cut along its curve whatever its knots and weights: its vertices lie on the
// curve, each span that is not empty ends on one, and the first and the last are the
// curve's ends. The basis took a parameter to its span within 1e-4 of the knot vector's
// mean interval, and a weighted sum under 1e-6 for none: a piece 1 long before one 1e5
// long was cut along the second piece's polynomial, two short spans before a long one
// along nothing of theirs, weights of 1e-7 gave every vertex at the origin, and a last
// point weighing 1e-12 a last vertex there. The first four points weighing 1e-300 and
// the last four 1e9 gave vertices that were not numbers (the weights in play taken near
// 1 took the heavy ones beside them out of range); a point of weight 0 at either end
// gave a vertex at the origin there (a clamped curve starts and ends at its first and
// last points of a weight that is not 0); a knot a rounding step below the one before
// it left the spline as it was. Knots scaled by 1e-310 (spans shorter than the smallest
// normal double) or out to 1.5e308 about 0 (further apart than the largest) gave vertices
// that were not numbers; so did an infinite weight, which leaves the spline no curve: it
// is kept as it is, as is a spline whose knots go back (2 then 1), though a last knot of
// 1e13 made that step look like a rounding step and the spline was cut.
TEST(FilterConversion, SplinesAreCutAlongTheirCurveWhateverTheirKnotsAndWeights)
{
    using Points = std::vector<std::pair<double, double>>;
    const Points zigzag{{0, 0}, {10, 10}, {20, 0}, {30, 10}, {40, 0}, {50, 10}, {60, 0}};
    const Points arches{{0, 0}, {10, 30}, {20, 0}, {30, 30}, {40, 0}, {50, 30}};
    const Points bezier{{10, 10}, {30, 70}, {90, 70}, {110, 10}};
    Points long_zigzag;
    for (int i = 0; i < 12; ++i)
        long_zigzag.emplace_back(200 + 10 * i, 100 + 30 * (i % 2));
    std::vector<double> light_last(12, 1.0);
    light_last.back() = 1e-12;
    Points eight;
    for (int i = 0; i < 8; ++i)
        eight.emplace_back(10 + 20 * i, 10 + 50 * (i % 2));
    const std::vector<double> eight_knots{0, 0, 0, 0, 1, 2, 3, 4, 5, 5, 5, 5};
    const std::vector<double> twelve_knots{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9};
    std::vector<double> zero_inside(12, 1.0);
    zero_inside[4] = 0.0;
    std::vector<double> infinite_inside(12, 1.0);
    infinite_inside[5] = HUGE_VAL;
    struct Case {
        const char* name;
        Points points;
        std::vector<double> knots;
        std::vector<double> weights;
        // The factor the knots are written at; the curve is that of the knots as listed.
        double knot_scale = 1.0;
        // No curve: the spline is kept as it is.
        bool kept = false;
    };
    const Case cases[] = {
        {"a piece 1 long before one 1e5 long",
         zigzag,
         {0, 0, 0, 0, 1, 1, 1, 1e5, 1e5, 1e5, 1e5},
         {}},
        {"the same a millionth as large",
         zigzag,
         {0, 0, 0, 0, 1e-6, 1e-6, 1e-6, 0.1, 0.1, 0.1, 0.1},
         {}},
        {"two short spans before a long one",
         arches,
         {0, 0, 0, 0, 0.001, 0.002, 1e6, 1e6, 1e6, 1e6},
         {}},
        {"weights of 1e-7", bezier, {0, 0, 0, 0, 1, 1, 1, 1}, {1e-7, 1e-7, 1e-7, 1e-7}},
        {"a last point weighing 1e-12", long_zigzag, twelve_knots, light_last},
        {"the first four points weighing 1e-300, the last four 1e9",
         eight,
         eight_knots,
         {1e-300, 1e-300, 1e-300, 1e-300, 1e9, 1e9, 1e9, 1e9}},
        {"the first four weighing 1e9, the last four 1e-300",
         eight,
         eight_knots,
         {1e9, 1e9, 1e9, 1e9, 1e-300, 1e-300, 1e-300, 1e-300}},
        {"a fifth point weighing 0", long_zigzag, twelve_knots, zero_inside},
        {"a first point weighing 0", bezier, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 1, 1, 1}},
        {"a last point weighing 0", bezier, {0, 0, 0, 0, 1, 1, 1, 1}, {1, 1, 1, 0}},
        {"a knot a rounding step below the one before",
         zigzag,
         {0, 0, 0, 0, 1.0000000000001, 1.0, 2, 3, 3, 3, 3},
         {}},
        {"knots scaled by 1e-310", zigzag, {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}, {}, 1e-310},
        {"knots about 0 out to 1.5e308",
         zigzag,
         {-1, -1, -1, -1, -0.5, 0, 0.5, 1, 1, 1, 1},
         {},
         1.5e308},
        {"an infinite weight", long_zigzag, twelve_knots, infinite_inside, 1.0, true},
        {"knots 2 and 1 beside a last knot of 1e13",
         zigzag,
         {0, 0, 0, 0, 2, 1, 3, 1e13, 1e13, 1e13, 1e13},
         {},
         1.0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<double>> points;
        for (const auto& [x, y] : c.points)
            points.push_back({x, y, 0.0});
        std::vector<double> knots = c.knots;
        for (double& knot : knots)
            knot *= c.knot_scale;
        Tags tags;
        tags.add(DXFF_SplineFlags, 8);
        Filtered out(spline(3, knots, c.weights, points), tags);
        ASSERT_EQ(out.result, 0);
        ReadBack back(out.output);
        const auto polylines = back.items_of(DXFItemPolyline);
        if (c.kept) {
            EXPECT_TRUE(polylines.empty());
            EXPECT_EQ(back.items_of(DXFItemSpline).size(), 1u);
            continue;
        }
        ASSERT_EQ(polylines.size(), 1u);
        const PolylineRec& p = polylines[0]->it_Polyline;
        ASSERT_GT(p.pl_NumVertices, 2);
        const Curve curve(c.points, 3, c.knots, c.weights);
        const auto is_vertex = [&](Xy point) {
            for (int32_t i = 0; i < p.pl_NumVertices; ++i) {
                const Point3DRec& v = p.pl_Vertices[i].vx_Point;
                if (std::hypot(v.x - point.x, v.y - point.y) < 1e-6)
                    return true;
            }
            return false;
        };
        for (int32_t i = 0; i < p.pl_NumVertices; ++i) {
            const Point3DRec& v = p.pl_Vertices[i].vx_Point;
            EXPECT_LT(curve.distance({v.x, v.y}), 1e-6) << i;
        }
        // The first and the last point of a weight that is not 0.
        size_t front = 0;
        size_t rear = c.points.size() - 1;
        while (!c.weights.empty() && c.weights[front] == 0.0)
            ++front;
        while (!c.weights.empty() && c.weights[rear] == 0.0)
            --rear;
        const Point3DRec& first = p.pl_Vertices[0].vx_Point;
        const Point3DRec& last = p.pl_Vertices[p.pl_NumVertices - 1].vx_Point;
        EXPECT_NEAR(first.x, c.points[front].first, 1e-6);
        EXPECT_NEAR(first.y, c.points[front].second, 1e-6);
        EXPECT_NEAR(last.x, c.points[rear].first, 1e-6);
        EXPECT_NEAR(last.y, c.points[rear].second, 1e-6);
        for (size_t span = 3; span < c.points.size(); ++span) {
            const Xy end = curve.at(c.knots[span + 1]);
            if (c.knots[span] < c.knots[span + 1] && std::isfinite(end.x)) {
                EXPECT_TRUE(is_vertex(end)) << "span " << span;
            }
        }
    }
}

TEST(FilterConversion, ASplineWrittenAsPolylineGoesOnThroughThePolylinePass)
{
    // The spline pass raises the polyline counter: the polyline pass of the same run
    // cuts the POLYLINE it wrote into LINEs.
    Tags tags;
    tags.add(DXFF_SplineFlags, 8).add(DXFF_PolylineFlags, 2);
    Filtered out(spline(1, {0, 0, 1, 2, 2}, {}, {{0, 0}, {5, 5}, {10, 0}}), tags);
    ReadBack back(out.output);
    EXPECT_EQ(back.items_of(DXFItemLine).size(), 2u);
    EXPECT_TRUE(back.items_of(DXFItemPolyline).empty());
}

}

}

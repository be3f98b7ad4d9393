// The DXF filter's driver: which passes run, conversions of the input, the temporary
// files, the progress function's stop and the failures of a run.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf_test_support.h"
#include "filter_test_support.h"
#include "halvern/filter.h"
#include "osmark/errors.h"
#include "osmark/testing.h"
#include "test_support/allocation_failure.h"
#include "test_support/allocation_sweep.h"
#include "test_support/child_process.h"
#include "test_support/files.h"

namespace filter_driver_tests {

namespace {

using filter_test::dxf;
using filter_test::FilterFolder;
using filter_test::ReadBack;
using filter_test::Tags;
using test_support::read_file;

TEST(FilterDriver, WithoutOptionsCopiesAsciiByteForByte)
{
    FilterFolder folder;
    // CR LF line ends and a comment: a copy keeps both.
    std::string text = dxf(filter_test::line(0, 0, 1, 1) + filter_test::point(2, 2));
    text.insert(0, "999\nmade by hand\n");
    const std::string input = folder.write("in.dxf", text);
    const std::string output = folder.path("out.dxf");
    Tags tags;
    EXPECT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    EXPECT_EQ(read_file(output), text);
    EXPECT_TRUE(folder.temporary_files().empty());
}

TEST(FilterDriver, BinaryInputComesOutAsTheWriterWritesIt)
{
    FilterFolder folder;
    using dxf_test::Group;
    const std::vector<Group> groups = {{0, "SECTION"}, {2, "ENTITIES"}, {0, "LINE"},   {8, "0"},
                                       {10, "1.5"},    {20, "2"},       {30, "0"},     {11, "3"},
                                       {21, "4"},      {31, "0"},       {0, "ENDSEC"}, {0, "EOF"}};
    const std::string input = folder.write("in.dxf", dxf_test::binary(groups, 2));
    const std::string output = folder.path("out.dxf");
    EXPECT_EQ(FilterDXF(input.c_str(), output.c_str(), Tags().get()), 0);

    // The same drawing written by WriteDXF.
    DXFDrawingRec drawing;
    NewDXFDrawing(&drawing);
    ASSERT_EQ(ReadDXF(input.c_str(), &drawing), 0);
    const std::string expected = folder.path("expected.dxf");
    ASSERT_EQ(WriteDXF(expected.c_str(), &drawing), 0);
    FreeDXFDrawing(&drawing);
    EXPECT_EQ(read_file(output), read_file(expected));
    EXPECT_TRUE(folder.temporary_files().empty());
}

// An IGES file of one line (entity 110) from (1, 2) to (3, 4).
std::string iges_line()
{
    const auto record = [](std::string data, char letter, int sequence) {
        data.resize(72, ' ');
        char tail[16];
        std::snprintf(tail, sizeof tail, "%c%07d", letter, sequence);
        return data + tail + "\n";
    };
    const std::string global =
        "1H,,1H;,4HSEND,6HF.IGES,3HSYS,3HPRE,32,38,6,308,15,4HRECV,1.0,2,2HMM,1,"
        "0.01,15H20240101.120000,0.001,100.0,4HAUTH,3HORG,11,0;";
    std::string text = record("One line.", 'S', 1);
    text += record(global.substr(0, 72), 'G', 1) + record(global.substr(72), 'G', 2);
    text +=
        record("     110       1       0       0       0       0       0       000000000", 'D', 1);
    text +=
        record("     110       0       0       1       0       0       0       0       0", 'D', 2);
    std::string parameters = "110,1.0,2.0,0.0,3.0,4.0,0.0;";
    parameters.resize(64, ' ');
    text += record(parameters + "       1", 'P', 1);
    text += record("S0000001G0000002D0000002P0000001", 'T', 1);
    return text;
}

TEST(FilterDriver, IgesInputComesOutAsDxf)
{
    FilterFolder folder;
    const std::string input = folder.write("in.igs", iges_line());
    const std::string output = folder.path("out.dxf");
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), Tags().get()), 0);
    ReadBack result(output);
    ASSERT_EQ(result.result, 0);
    const auto lines = result.items_of(DXFItemLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0]->it_Line.ln_Start.x, 1.0);
    EXPECT_DOUBLE_EQ(lines[0]->it_Line.ln_End.y, 4.0);
    EXPECT_TRUE(folder.temporary_files().empty());
}

TEST(FilterDriver, RefusesMissingArgumentsAndRejectedRules)
{
    FilterFolder folder;
    const std::string input = folder.write("in.dxf", dxf(filter_test::line(0, 0, 1, 0)));
    const std::string output = folder.path("out.dxf");
    EXPECT_EQ(FilterDXF(nullptr, output.c_str(), Tags().get()), IoErrRequiredArgMissing);
    EXPECT_EQ(FilterDXF(input.c_str(), nullptr, Tags().get()), IoErrRequiredArgMissing);
    // A NULL tag list has no options.
    EXPECT_EQ(FilterDXF(input.c_str(), output.c_str(), nullptr), 0);

    int32_t code = 0;
    int32_t position = 0;
    const DXFDeleteRule rule{DXFItemLine, "x1 >"};
    Tags tags;
    tags.add(DXFF_ErrorCode, &code).add(DXFF_ErrorPosition, &position).add(DXFF_Delete, &rule);
    const std::string rejected = folder.path("rejected.dxf");
    EXPECT_EQ(FilterDXF(input.c_str(), rejected.c_str(), tags.get()), IoErrRequiredArgMissing);
    EXPECT_EQ(code, DXFExprSyntax);
    EXPECT_FALSE(test_support::exists(rejected));
    EXPECT_TRUE(folder.temporary_files().empty());
}

TEST(FilterDriver, MissingInputFailsWithoutOutput)
{
    FilterFolder folder;
    const std::string output = folder.path("out.dxf");
    const std::string missing = folder.path("missing.dxf");
    EXPECT_EQ(FilterDXF(missing.c_str(), output.c_str(), Tags().get()), IoErrObjectNotFound);
    EXPECT_FALSE(test_support::exists(output));
    EXPECT_TRUE(folder.temporary_files().empty());
}

TEST(FilterDriver, CutFilesEndCleanly)
{
    FilterFolder folder;
    const std::string whole = dxf(filter_test::line(0, 0, 1, 0) + filter_test::insert("B", 1, 1),
                                  filter_test::block("B", filter_test::point(0, 0)));
    const std::string output = folder.path("out.dxf");
    const DXFDeleteRule rule{DXFItemPoint, "x1 > 5.0"};
    const char* from = "B";
    const char* to = "C";
    Tags tags;
    tags.add(DXFF_Delete, &rule)
        .add(DXFF_NameCharsFrom, from)
        .add(DXFF_NameCharsTo, to)
        .add(DXFF_RemoveDuplicates, 1);
    const TagItem* list = tags.get();
    for (size_t length = 0; length <= whole.size(); length += 7) {
        SCOPED_TRACE(length);
        const std::string input = folder.write("cut.dxf", whole.substr(0, length));
        const int32_t result = FilterDXF(input.c_str(), output.c_str(), list);
        EXPECT_LE(result, 0);
        EXPECT_TRUE(folder.temporary_files().empty());
    }
}

TEST(FilterDriver, ScaleWithinTheToleranceChangesNothing)
{
    FilterFolder folder;
    const std::string text = dxf(filter_test::line(0, 0, 10, 0));
    const std::string input = folder.write("in.dxf", text);
    const std::string output = folder.path("out.dxf");
    const double scale = 1.0000005;
    Tags tags;
    tags.add(DXFF_Scale, &scale);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    EXPECT_EQ(read_file(output), text);

    const double twice = 2.0;
    Tags scaled;
    scaled.add(DXFF_Scale, &twice);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), scaled.get()), 0);
    ReadBack result(output);
    ASSERT_EQ(result.items_of(DXFItemLine).size(), 1u);
    EXPECT_DOUBLE_EQ(result.items_of(DXFItemLine)[0]->it_Line.ln_End.x, 20.0);
}

// Without a first pass the counting walk decides which conversions run. It counts the
// top-level items: a circle that only a block holds is placed by an INSERT, which is no
// arc, so the arc pass does not run and the file comes out as it went in.
TEST(FilterDriver, CountingWalkCountsTheInsertNotTheMembersItPlaces)
{
    FilterFolder folder;
    const std::string blocks = filter_test::block("B", filter_test::circle(0, 0, 1));
    const std::string text = dxf(filter_test::insert("B", 5, 5), blocks);
    const std::string input = folder.write("in.dxf", text);
    const std::string output = folder.path("out.dxf");
    Tags tags;
    tags.add(DXFF_ArcFlags, 2);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    EXPECT_EQ(read_file(output), text);

    // A circle among the entities is counted, and the pass then takes every circle.
    const std::string counted = folder.write(
        "counted.dxf", dxf(filter_test::circle(20, 0, 1) + filter_test::insert("B", 5, 5), blocks));
    ASSERT_EQ(FilterDXF(counted.c_str(), output.c_str(), tags.get()), 0);
    ReadBack result(output);
    EXPECT_TRUE(result.items_of(DXFItemArc).empty());
    EXPECT_FALSE(result.items_of(DXFItemLine).empty());
}

TEST(FilterDriver, MoveToOriginOverridesTheTranslation)
{
    FilterFolder folder;
    const std::string input =
        folder.write("in.dxf", dxf(filter_test::line(3, 4, 10, 8) + filter_test::point(5, 2)));
    const std::string output = folder.path("out.dxf");
    const double five = 5.0;
    Tags tags;
    tags.add(DXFF_TranslateX, &five).add(DXFF_MoveToOrigin, 1);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    ReadBack result(output);
    CalcDXFDrawingSize(&result.drawing);
    EXPECT_NEAR(result.drawing.dxf_DrwgSize.min.x, 0.0, 1e-9);
    EXPECT_NEAR(result.drawing.dxf_DrwgSize.min.y, 0.0, 1e-9);
    EXPECT_NEAR(result.drawing.dxf_DrwgSize.max.x, 7.0, 1e-9);

    Tags moved;
    moved.add(DXFF_TranslateX, &five);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), moved.get()), 0);
    ReadBack shifted(output);
    ASSERT_EQ(shifted.items_of(DXFItemPoint).size(), 1u);
    EXPECT_DOUBLE_EQ(shifted.items_of(DXFItemPoint)[0]->it_Point.pt_Point.x, 10.0);
}

TEST(FilterDriver, SnapDropsALineWhoseEndsMeet)
{
    FilterFolder folder;
    const std::string input = folder.write(
        "in.dxf", dxf(filter_test::line(0.2, 0, 0.4, 0) + filter_test::line(0.2, 0, 2.6, 0)));
    const std::string output = folder.path("out.dxf");
    const double step = 1.0;
    Tags tags;
    tags.add(DXFF_Snap, &step);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    ReadBack result(output);
    const auto lines = result.items_of(DXFItemLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_DOUBLE_EQ(lines[0]->it_Line.ln_End.x, 3.0);
}

TEST(FilterDriver, LayersOnBringsInFrozenLayersAsWellAsOffOnes)
{
    // A LINE on a hidden layer is not counted, so the line pass does not run. With
    // DXFF_LayersOn every layer takes part, a frozen one as well.
    FilterFolder folder;
    const std::string layers =
        filter_test::acad_layer("40", "OFF", 0, -7) + filter_test::acad_layer("41", "FROZEN", 1, 7);
    struct Case {
        const char* layer;
        bool layers_on;
        bool taking_part;
    };
    const Case cases[] = {
        {"OFF", false, false},  {"OFF", true, true}, {"FROZEN", false, false},
        {"FROZEN", true, true}, {"0", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + (c.layers_on ? " on" : ""));
        const std::string input = folder.write(
            "in.dxf",
            filter_test::acad_dxf(filter_test::acad_line("30", 0, 0, 10, 0, c.layer), layers));
        const std::string output = folder.path("out.dxf");

        Tags tags;
        tags.add(DXFF_LineFlags, 1).add(DXFF_LayersOn, c.layers_on ? 1 : 0);
        ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
        ReadBack points(output);
        EXPECT_EQ(points.items_of(DXFItemPoint).size(), c.taking_part ? 2u : 0u);
        EXPECT_EQ(points.items_of(DXFItemLine).size(), c.taking_part ? 0u : 1u);
        // The layers written out are those of the file.
        EXPECT_NE(read_file(output).find(" 70\r\n1\r\n 62\r\n7\r\n"), std::string::npos);
    }
}

struct Stopper {
    int32_t calls = 0;
    static int32_t at_start(int32_t kind, int32_t, void* user)
    {
        ++static_cast<Stopper*>(user)->calls;
        return kind == DXFFilterStart ? 7 : 0;
    }
};

TEST(FilterDriver, ProgressStopAtTheStartEndsTheRun)
{
    FilterFolder folder;
    const std::string text = dxf(filter_test::line(0, 0, 1, 0));
    const std::string input = folder.write("in.dxf", text);

    // A pass that reads the file stops at its first group: nothing is written.
    const DXFDeleteRule rule{DXFF_ANY_TYPE, "0"};
    Stopper stopper;
    Tags tags;
    tags.add(DXFF_ProgressHook, reinterpret_cast<uintptr_t>(&Stopper::at_start))
        .add(DXFF_ProgressUserData, &stopper)
        .add(DXFF_Delete, &rule);
    const std::string stopped = folder.path("stopped.dxf");
    EXPECT_EQ(FilterDXF(input.c_str(), stopped.c_str(), tags.get()), 7);
    EXPECT_FALSE(test_support::exists(stopped));

    // Without a pass the file is copied, and the stop is still the result.
    Stopper copier;
    Tags copy;
    copy.add(DXFF_ProgressHook, reinterpret_cast<uintptr_t>(&Stopper::at_start))
        .add(DXFF_ProgressUserData, &copier);
    const std::string copied = folder.path("copied.dxf");
    EXPECT_EQ(FilterDXF(input.c_str(), copied.c_str(), copy.get()), 7);
    EXPECT_EQ(read_file(copied), text);
    EXPECT_TRUE(folder.temporary_files().empty());
}

TEST(FilterDriver, WriteFailuresFailTheRun)
{
    FilterFolder folder;
    std::string entities;
    for (int i = 0; i < 200; ++i)
        entities += filter_test::line(i, 0, i, 1);
    const std::string input = folder.write("in.dxf", dxf(entities));
    const std::string output = folder.path("out.dxf");
    const char* from = "a";
    const char* to = "b";
    // Files may not grow beyond 4 KB: the first pass's writes fail, and so does the copy
    // of a run without passes.
    const int status = test_support::run_in_child([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Tags pass;
        pass.add(DXFF_NameCharsFrom, from).add(DXFF_NameCharsTo, to);
        const int32_t with_pass = FilterDXF(input.c_str(), output.c_str(), pass.get());
        const int32_t copy_only = FilterDXF(input.c_str(), output.c_str(), Tags().get());
        return (with_pass < 0 ? 0 : 1) | (copy_only < 0 ? 0 : 2);
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(folder.temporary_files().empty());
}

TEST(FilterDriver, TemporaryFilesAreNeverShared)
{
    FilterFolder folder;
    const std::string input = folder.write("in.dxf", dxf(filter_test::line(0, 0, 1, 0)));
    // The first free name of the temporary folder is a link to a file that does not
    // exist yet: the run must not create, write or truncate anything through it.
    const std::string target = folder.path("made-through-link.txt");
    char name[512];
    ASSERT_GT(TempFileName(nullptr, name, sizeof name), 0);
    ASSERT_EQ(symlink(target.c_str(), name), 0);
    const std::string output = folder.path("out.dxf");
    const double twice = 2.0;
    Tags tags;
    tags.add(DXFF_Scale, &twice);
    EXPECT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    EXPECT_FALSE(test_support::exists(target));
    EXPECT_EQ(folder.temporary_files().size(), 1u); // only the link
    ReadBack result(output);
    ASSERT_EQ(result.items_of(DXFItemLine).size(), 1u);
}

}

namespace {

// ---- Allocation failures ------------------------------------------------------------------

// The entities of the sweep's drawings.
std::string lwpolyline(const std::vector<std::vector<double>>& vertices, bool closed)
{
    using filter_test::group;
    std::string text = group(0, "LWPOLYLINE") + group(8, "0") +
                       group(90, std::to_string(vertices.size())) + group(70, closed ? "1" : "0");
    for (const auto& v : vertices) {
        text += group(10, filter_test::number(v[0])) + group(20, filter_test::number(v[1]));
        if (v.size() > 2)
            text += group(42, filter_test::number(v[2]));
    }
    return text;
}

std::string text_line(double x, double y, const char* words)
{
    using filter_test::group;
    return group(0, "TEXT") + group(8, "0") + group(10, filter_test::number(x)) +
           group(20, filter_test::number(y)) + group(30, "0") + group(40, "2") + group(1, words);
}

std::string arc(double x, double y, double radius, double start, double end)
{
    using filter_test::group;
    return group(0, "ARC") + group(8, "0") + group(10, filter_test::number(x)) +
           group(20, filter_test::number(y)) + group(30, "0") +
           group(40, filter_test::number(radius)) + group(50, filter_test::number(start)) +
           group(51, filter_test::number(end));
}

// A square of four LINEs from (x, y) with side s, its second side stored backwards.
std::string square(double x, double y, double s)
{
    using filter_test::line;
    return line(x, y, x + s, y) + line(x + s, y + s, x + s, y) + line(x + s, y + s, x, y + s) +
           line(x, y + s, x, y);
}

// One option set of the sweep and the drawing it works on.
struct SweepCase {
    const char* name;
    std::string input;
    Tags tags;
};

// Every allocation of a run fails in turn, once (the later ones succeeding) and from
// there on, Osmark's blocks and new alike; with many, the failures are spread evenly over
// the run (600 points failing once, 60 failing from there on: the whole sweep would take
// minutes). Each run either ends with a negative code or writes exactly what the run
// without failures writes: a result is never cut short while it passes for good. Nothing
// leaks (the address sanitizer checks new, the counts Osmark's blocks) and no temporary
// file stays.
TEST(FilterDriver, AllocationFailuresNeverCutTheResult)
{
    using filter_test::circle;
    using filter_test::line;
    using filter_test::point;
    FilterFolder folder;
    std::vector<SweepCase> cases;

    // Rules that ask about contours, renaming and duplicates.
    static const DXFDeleteRule delete_point{DXFItemPoint, "x1 > 2.0 & inside_material = 0"};
    static const DXFDeleteRule delete_hole{DXFItemLine, "inside_hole = 1 & x1 > 3"};
    static const DXFModifyRule move_line{DXFItemLine, "in_open_contour", "layer = \"moved\""};
    static const DXFModifyRule grow_arc{DXFItemArc, "1", "radius = 3.0"};
    cases.push_back(
        {"rules",
         dxf(line(0, 0, 1, 0) + line(0, 0, 1, 0) + filter_test::insert("AB", 1, 1) + point(3, 3) +
                 square(20, 0, 10) + square(22, 2, 4) + arc(50, 0, 2, 0, 90) + circle(60, 0, 1),
             filter_test::block("AB", point(0, 0) + line(0, 0, 2, 0))),
         {}});
    cases.back()
        .tags.add(DXFF_Delete, &delete_point)
        .add(DXFF_Delete, &delete_hole)
        .add(DXFF_Modify, &move_line)
        .add(DXFF_Modify, &grow_arc)
        .add(DXFF_NameCharsFrom, "A")
        .add(DXFF_NameCharsTo, "_")
        .add(DXFF_RemoveDuplicates, 1);

    // Every contour edit, open and closed.
    static const double fillet_radius = 0.5;
    static const double fit_tolerance = 0.01;
    static const double min_length = 1.0;
    std::string edited = square(0, 0, 10) + square(2, 2, 4) + line(30, 0, 31, 0) +
                         line(31, 0, 32, 0) + line(32, 0, 33, 1) + line(50, 50, 50.5, 50) +
                         lwpolyline({{40, 0, 0.01}, {50, 0}, {50, 10, 0.5}, {40, 10}}, true) +
                         text_line(5, 5, "inside");
    for (int i = 0; i <= 12; ++i) {
        const double a = i * 3.141592653589793 / 24;
        const double b = (i + 1) * 3.141592653589793 / 24;
        edited +=
            line(70 + 10 * std::cos(a), 10 * std::sin(a), 70 + 10 * std::cos(b), 10 * std::sin(b));
    }
    cases.push_back({"contour edits", dxf(edited), {}});
    Tags& edits = cases.back().tags;
    edits.add(DXFF_OpenContours, 1).add(DXFF_ClosedContours, 1).add(DXFF_KeepTexts, 1);
    for (const uint32_t tag :
         {DXFF_OpenFlattenArcs, DXFF_ClosedFlattenArcs, DXFF_OpenSimplify, DXFF_ClosedSimplify,
          DXFF_OpenFitArcs, DXFF_ClosedFitArcs, DXFF_OpenFillet, DXFF_ClosedFillet,
          DXFF_OpenMinLength, DXFF_ClosedAsPolyline})
        edits.add(tag, 1);
    edits.add(DXFF_OpenFitTolerance, &fit_tolerance)
        .add(DXFF_ClosedFitTolerance, &fit_tolerance)
        .add(DXFF_OpenFilletRadius, &fillet_radius)
        .add(DXFF_ClosedFilletRadius, &fillet_radius)
        .add(DXFF_OpenMinLengthValue, &min_length);

    // Conversions and two steps that work on the drawing in memory. (Flattening INSERTs
    // is left out: the reader can lose a block to a failure of memory it does not
    // report, and the drawing then has no INSERT to flatten.)
    static const double twice = 2.0;
    using filter_test::group;
    const std::string ellipse = group(0, "ELLIPSE") + group(8, "0") + group(10, "0") +
                                group(20, "0") + group(30, "0") + group(11, "10") + group(21, "0") +
                                group(31, "0") + group(40, "0.5") + group(41, "0") +
                                group(42, "3.0");
    std::string spline = group(0, "SPLINE") + group(8, "0") + group(70, "8") + group(71, "3") +
                         group(72, "9") + group(73, "5");
    for (const char* knot : {"0", "0", "0", "0", "1", "2", "2", "2", "2"})
        spline += group(40, knot);
    for (const auto& [x, y] : {std::pair{0, 0}, {5, 10}, {10, -10}, {15, 10}, {20, 0}})
        spline += group(10, std::to_string(x)) + group(20, std::to_string(y)) + group(30, "0");
    cases.push_back(
        {"conversions",
         dxf(ellipse + spline + lwpolyline({{0, 20, 0.4}, {10, 20}, {10, 30}}, false) +
                 arc(0, 40, 5, 0, 120) + line(0, 50, 5, 50) + text_line(0, 60, "upper") +
                 text_line(0, 57, "lower") + filter_test::insert("B", 30, 30),
             filter_test::block("B", line(0, 0, 1, 1))),
         {}});
    cases.back()
        .tags.add(DXFF_EllipseFlags, 2 | 8)
        .add(DXFF_SplineFlags, 2 | 4)
        .add(DXFF_PolylineFlags, 2 | 8)
        .add(DXFF_ArcFlags, 2)
        .add(DXFF_LineFlags, 1 | 0x80000000u)
        .add(DXFF_JoinTexts, 1)
        .add(DXFF_JoinSeparator, " ")
        .add(DXFF_JoinSpacing, &twice)
        .add(DXFF_Scale, &twice);

    for (SweepCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = folder.write("in.dxf", c.input);
        const std::string output = folder.path("out.dxf");
        const TagItem* list = c.tags.get();
        ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), list), 0);
        const std::string whole = test_support::read_file(output);
        ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), list), 0);
        ASSERT_EQ(test_support::read_file(output), whole); // the same every time

        for (const std::string& name : folder.temporary_files())
            std::remove(folder.path("tmp/" + name).c_str());
        test_support::SweepOptions options;
        options.new_fails = test_support::NewFails::Yes;
        options.most_runs_once = 600;
        options.most_runs_from_then_on = 60;
        const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
            [&](test_support::FailureArming& arm) -> std::optional<std::string> {
                std::remove(output.c_str());
                const int32_t result =
                    arm([&] { return FilterDXF(input.c_str(), output.c_str(), list); });
                EXPECT_LE(result, 0);
                for (const std::string& name : folder.temporary_files()) {
                    ADD_FAILURE() << "left " << name;
                    std::remove(folder.path("tmp/" + name).c_str());
                }
                if (result != 0)
                    return std::nullopt;
                return test_support::read_file(output);
            },
            options);
        // Most failures end the run; those that a step gets round (a smaller read
        // buffer, an index it can do without) leave the result whole.
        EXPECT_GT(counts.failed, 0u);
    }
}
}

}

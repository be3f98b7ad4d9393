// The entity pass framework and the first and modify passes of the DXF filter.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support/drawing_fixture.h"
#include "filter/filter_context.h"
#include "filter_test_support.h"
#include "halvern/filter.h"
#include "osmark/files.h"
#include "osmark/memory.h"
#include "osmark/paged_array.h"
#include "test_support/files.h"

namespace filter_pass_tests {

namespace {

using filter_test::dxf;
using filter_test::FilterFolder;
using filter_test::group;
using filter_test::ReadBack;
using filter_test::Tags;
using halvern_test::expect_point;
using test_support::read_file;

// What a recording pass saw: each entity's name and group count.
struct Seen {
    std::string name;
    uint32_t groups;
};
std::vector<Seen>* g_seen = nullptr;

int32_t record_pass(halvern::DXFFilterContext* context) noexcept
{
    const DXFGroupRec* first = halvern::FilterGroup(*context, 0);
    g_seen->push_back(Seen{first->dg_Value, PagedArrayGetCount(context->groups)});
    return 0;
}

// Runs the ordinary step function over input into output with a recording pass.
std::vector<Seen> gather(const std::string& input, const std::string& output)
{
    std::vector<Seen> seen;
    g_seen = &seen;
    halvern::DXFFilterContext context;
    context.groups = PagedArrayCreate(sizeof(DXFGroupRec), 100);
    NewDXFDrawing(&context.drawing);
    context.fc_Output = Open(output.c_str(), FileModeWrite);
    context.pass = record_pass;
    EXPECT_EQ(StepReadDXF(input.c_str(), halvern::FilterStepGroup, &context), 0);
    if (context.collecting != 0)
        halvern::FilterFlushEntity(context);
    Close(context.fc_Output);
    PagedArrayDelete(context.groups);
    FreeDXFDrawing(&context.drawing);
    g_seen = nullptr;
    return seen;
}

TEST(FilterPass, GathersEntitiesByTheirOpeningNames)
{
    FilterFolder folder;
    const std::string polyline = group(0, "POLYLINE") + group(8, "0") + group(66, "1") +
                                 group(0, "VERTEX") + group(10, "0") + group(20, "0") +
                                 group(0, "VERTEX") + group(10, "1") + group(20, "0") +
                                 group(0, "SEQEND");
    const std::string text = dxf(polyline + group(0, "TEXTX") + group(1, "a") + group(0, "MTEXT") +
                                 group(1, "b") + filter_test::point(1, 2));
    const std::string input = folder.write("in.dxf", text);
    const std::vector<Seen> seen = gather(input, folder.path("out.dxf"));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, "POLYLINE");
    EXPECT_EQ(seen[0].groups, 10u); // its vertices and its SEQEND
    EXPECT_EQ(seen[1].name, "TEXTX");
    EXPECT_EQ(seen[2].name, "POINT");
}

TEST(FilterPass, AnEntityAtTheEndOfACutFileIsWritten)
{
    FilterFolder folder;
    const std::string text = group(0, "SECTION") + group(2, "ENTITIES") + filter_test::point(7, 8);
    const std::string input = folder.write("in.dxf", text);
    const std::vector<Seen> seen = gather(input, folder.path("out.dxf"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "POINT");
    EXPECT_NE(read_file(folder.path("out.dxf")).find(" 20\r\n8\r\n"), std::string::npos);
}

TEST(FilterPass, WritesGroupsWithOneBlankBeforeTheCode)
{
    FilterFolder folder;
    const std::string path = folder.path("groups.txt");
    FileHandle* stream = Open(path.c_str(), FileModeWrite);
    ASSERT_NE(stream, nullptr);
    halvern::FilterWriteGroup(0, "LINE", stream);
    halvern::FilterWriteGroup(1071, "", stream);
    halvern::FilterWriteGroup(-5, "x", stream);
    Close(stream);
    EXPECT_EQ(read_file(path), " 0\r\nLINE\r\n 1071\r\n\r\n -5\r\nx\r\n");
}

// A BLOCK_RECORD entry, a block and an INSERT, all named name.
std::string named_blocks(const std::string& name)
{
    const std::string records = group(0, "SECTION") + group(2, "TABLES") + group(0, "TABLE") +
                                group(2, "BLOCK_RECORD") + group(0, "BLOCK_RECORD") +
                                group(2, name) + group(0, "ENDTAB") + group(0, "ENDSEC");
    return records +
           dxf(filter_test::insert(name, 1, 1), filter_test::block(name, filter_test::point(0, 0)));
}

TEST(FilterPass, NameCharactersChangeInsertAndBlockNames)
{
    FilterFolder folder;
    const std::string input = folder.write("in.dxf", named_blocks("xaby"));
    const std::string output = folder.path("out.dxf");
    const char* from = "ab";
    const char* to = "_";
    Tags tags;
    tags.add(DXFF_NameCharsFrom, from).add(DXFF_NameCharsTo, to);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    const std::string text = read_file(output);
    // The BLOCK and the INSERT name x__y; the BLOCK's group 3 and the table entry keep
    // the old name.
    size_t count = 0;
    for (size_t at = text.find(" 2\r\nx__y\r\n"); at != std::string::npos;
         at = text.find(" 2\r\nx__y\r\n", at + 1))
        ++count;
    EXPECT_EQ(count, 2u);
    EXPECT_NE(text.find(" 3\r\nxaby\r\n"), std::string::npos);
    EXPECT_NE(text.find("BLOCK_RECORD\r\n 2\r\nxaby\r\n"), std::string::npos);
}

TEST(FilterPass, RenameRulesChainAcrossLetterCase)
{
    FilterFolder folder;
    const std::string input = folder.write("in.dxf", named_blocks("old"));
    const std::string output = folder.path("out.dxf");
    const DXFRenameRule first{"OLD", "mid"};
    const DXFRenameRule second{"MID", "New"};
    const DXFRenameRule empty{"", "x"};
    Tags tags;
    tags.add(DXFF_RenameBlock, &first).add(DXFF_RenameBlock, &empty).add(DXFF_RenameBlock, &second);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    ReadBack result(output);
    ASSERT_EQ(result.result, 0);
    const auto inserts = result.items_of(DXFItemInsert);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_STREQ(inserts[0]->it_Insert.in_BlockName, "New");
    EXPECT_NE(inserts[0]->it_Insert.in_BlockIndex, -1); // the block is known by that name
    EXPECT_NE(read_file(output).find(" 3\r\nNew\r\n"), std::string::npos);
}

TEST(FilterPass, DuplicatesLeaveTheLastOfEqualItems)
{
    FilterFolder folder;
    // Equal geometry on three layers, one of them reversed and off by less than 1e-6.
    const std::string input =
        folder.write("in.dxf", dxf(filter_test::line(0, 0, 5, 5, "A") +
                                   filter_test::line(5, 5, 0.0000004, 0, "B") +
                                   filter_test::point(9, 9) + filter_test::line(0, 0, 5, 5, "C")));
    const std::string output = folder.path("out.dxf");
    Tags tags;
    tags.add(DXFF_RemoveDuplicates, 1);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    ReadBack result(output);
    const auto lines = result.items_of(DXFItemLine);
    ASSERT_EQ(lines.size(), 1u);
    const LayerDataRec* layer =
        result.drawing.dxf_LayerTable.lt_Layers[lines[0]->it_Header.ih_Layer];
    EXPECT_STREQ(layer->ld_Name, "C");
    EXPECT_EQ(result.items_of(DXFItemPoint).size(), 1u);
}

TEST(FilterPass, DuplicateMarksAgreeWithComparingEveryPair)
{
    halvern_test::Drawing drawing;
    std::mt19937 random(37);
    std::uniform_int_distribution<int> coordinate(0, 3);
    std::uniform_int_distribution<int> kind(0, 2);
    std::uniform_real_distribution<double> jitter(-4e-7, 4e-7);
    // Few distinct coordinates, so that many items are equal; some within the tolerance.
    for (int i = 0; i < 400; ++i) {
        const double x1 = coordinate(random) * 0.0005 + jitter(random);
        const double y1 = coordinate(random) + jitter(random);
        const double x2 = coordinate(random) * 0.0005;
        const double y2 = coordinate(random);
        ItemRec* item = nullptr;
        switch (kind(random)) {
        case 0:
            item = halvern_test::make_line(drawing.pool(), x1, y1, x2, y2);
            break;
        case 1:
            item = halvern_test::make_point(drawing.pool(), x1, y1);
            break;
        default:
            item = halvern_test::make_arc(drawing.pool(), Point3DRec{x1, y1, 0}, 1.0, 0.0, y2, 1);
            break;
        }
        ASSERT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, item), 1);
    }
    halvern::FilterDuplicateMarks marks;
    halvern::FilterMarkDuplicates(drawing.record, marks);
    const ItemBufferRec& items = drawing->dxf_ItemBuffer;
    ASSERT_EQ(marks.entities.size(), static_cast<size_t>(items.ib_N));
    int32_t marked = 0;
    for (int32_t i = 0; i < items.ib_N; ++i) {
        bool later_same = false;
        for (int32_t j = i + 1; j < items.ib_N && !later_same; ++j)
            later_same = DXFSameItems(items.ib_Items[i], items.ib_Items[j]) != 0;
        EXPECT_EQ(marks.entities[static_cast<size_t>(i)] != 0, later_same) << "item " << i;
        marked += later_same ? 1 : 0;
    }
    EXPECT_GT(marked, 50);
}

TEST(FilterPass, DeleteAnyTypeRemovesOnlyServedTypes)
{
    FilterFolder folder;
    const std::string face = group(0, "3DFACE") + group(8, "0") + group(10, "0") + group(20, "0") +
                             group(11, "1") + group(21, "0") + group(12, "1") + group(22, "1") +
                             group(13, "0") + group(23, "1");
    const std::string dimension =
        group(0, "DIMENSION") + group(8, "0") + group(10, "0") + group(20, "0");
    const std::string text = group(0, "TEXT") + group(8, "0") + group(10, "0") + group(20, "0") +
                             group(40, "1") + group(1, "hello");
    const std::string input =
        folder.write("in.dxf", dxf(filter_test::line(0, 0, 1, 0) + filter_test::point(1, 1) +
                                       filter_test::circle(0, 0, 2) + text + face + dimension +
                                       filter_test::insert("B", 0, 0),
                                   filter_test::block("B", filter_test::line(0, 0, 3, 3))));
    const std::string output = folder.path("out.dxf");
    const DXFDeleteRule rule{DXFF_ANY_TYPE, "1"};
    Tags tags;
    tags.add(DXFF_Delete, &rule);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    const std::string out = read_file(output);
    for (const char* gone : {"\nLINE\r", "\nPOINT\r", "\nCIRCLE\r", "\nTEXT\r", "\nINSERT\r"})
        EXPECT_EQ(out.find(gone), std::string::npos) << gone;
    for (const char* kept : {"\n3DFACE\r", "\nDIMENSION\r", "\nBLOCK\r", "\nENDBLK\r", "\nLAYER\r"})
        EXPECT_NE(out.find(kept), std::string::npos) << kept;
}

TEST(FilterPass, ModifyRewritesTheEntityEvenWhenTheStatementFails)
{
    FilterFolder folder;
    const std::string input =
        folder.write("in.dxf", dxf(filter_test::line(1, 2, 3, 4) + filter_test::point(5, 6)));
    struct Case {
        const char* statement;
        double x1;
    };
    const Case cases[] = {{"x1 = 5", 1.0}, {"x1 = 5.0", 5.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::string output = folder.path("out.dxf");
        const DXFModifyRule rule{DXFItemLine, "x1 + x2 = 4.0", c.statement};
        Tags tags;
        tags.add(DXFF_Modify, &rule);
        ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
        const std::string text = read_file(output);
        // Written anew by the entity writer (codes right-aligned), the POINT as it came.
        EXPECT_NE(text.find("  0\r\nLINE\r\n"), std::string::npos);
        EXPECT_NE(text.find(" 0\r\nPOINT\r\n"), std::string::npos);
        ReadBack result(output);
        const auto lines = result.items_of(DXFItemLine);
        ASSERT_EQ(lines.size(), 1u);
        const LineRec& line = lines[0]->it_Line;
        EXPECT_DOUBLE_EQ(line.ln_Start.x, c.x1);
        EXPECT_DOUBLE_EQ(line.ln_Start.y, 2.0);
        EXPECT_DOUBLE_EQ(line.ln_End.x, 3.0);
        EXPECT_DOUBLE_EQ(line.ln_End.y, 4.0);
    }
}

// ---- Rules see the items as the file has them ------------------------------------------
// Finding the contours for the rules chains the items, which turns lone LINEs and ARCs
// and some members of closed chains round and pulls ends together; the rules still see
// each item as it was read, while the contour properties come from the contours.

// A LINE from (6,0) to (1,1) and an ARC about (20,0) of radius 2 from 0 to 90 degrees, as
// AutoCAD writes them; neither closes.
std::string line_and_arc()
{
    return filter_test::acad_dxf(filter_test::acad_line("30", 6, 0, 1, 1) +
                                 filter_test::acad_arc("31", 20, 0, 2, 0, 90));
}

TEST(FilterRules, DeleteRulesSeeItemsAsRead)
{
    FilterFolder folder;
    const std::string input = folder.write("in.dxf", line_and_arc());
    struct Case {
        int32_t type;
        const char* expression;
        bool line_kept;
        bool arc_kept;
    };
    const Case cases[] = {
        {DXFItemLine, "x1 > 5", false, true},
        {DXFItemLine, "x1 < 2", true, true},
        {DXFItemLine, "x2 < 2 & y2 > 0.5", false, true},
        // era is the end angle in radians: pi/2 here, 0 for the arc turned round.
        {DXFItemArc, "era < 1", true, true},
        {DXFItemArc, "sra < 1 & end_angle > 89.0", true, false},
        {DXFItemArc, "x1 > 21.5 & y2 > 1.5", true, false},
        {DXFF_ANY_TYPE, "in_open_contour & contour_level = 0", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const std::string output = folder.path("out.dxf");
        const DXFDeleteRule rule{c.type, c.expression};
        Tags tags;
        tags.add(DXFF_Delete, &rule);
        ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
        ReadBack result(output);
        ASSERT_EQ(result.result, 0);
        EXPECT_EQ(result.items_of(DXFItemLine).size(), c.line_kept ? 1u : 0u);
        EXPECT_EQ(result.items_of(DXFItemArc).size(), c.arc_kept ? 1u : 0u);
    }
}

// Separate LINEs that cross one another in a band (the drawing whose nesting once took
// time cubic in its lines), inside a frame of four LINEs that also holds a circle; one
// LINE runs out through the frame, one lies inside the circle. The contours as the
// filter finds them before its rules, and a rule on their levels.
TEST(FilterRules, OverlappingSeparateLinesNestAsTheyLie)
{
    const std::string input =
        std::string(TARVEK_FILTER_CORPUS_DIR) + "/acad_overlapping_lines_levels.dxf";
    {
        ReadBack read(input);
        ASSERT_EQ(read.result, 0);
        const std::vector<ItemRec*> items = read.items();
        ASSERT_EQ(items.size(), 13u); // the frame, the circle, eight lines
        ASSERT_EQ(ContourDXFDrawing(&read.drawing, 1e-6, 1, 0, nullptr, nullptr), 0);
        const ContourTableRec& table = read.drawing.dxf_ContourTable;
        ASSERT_EQ(table.ct_N, 10);
        const auto id = [&](size_t k) { return items[k]->it_Header.ih_ContourID; };
        for (size_t k = 1; k < 4; ++k)
            EXPECT_EQ(id(k), id(0)) << "frame side " << k;
        struct Row {
            size_t item;
            bool closed;
            int32_t level;
            int parent; // the item of the parent contour, -1 for none
        };
        const Row rows[] = {
            {0, true, 0, -1},                      // the frame
            {4, true, 1, 0},                       // the circle
            {5, false, 1, 0},                      // two lines crossing each other
            {6, false, 1, 0},  {7, false, 1, 0},   // two lines crossing those and the circle
            {8, false, 1, 0},  {9, false, 1, 0},   // two more crossing each other
            {10, false, 1, 0}, {11, false, 0, -1}, // out through the frame
            {12, false, 2, 4},                     // inside the circle, crossing a line
        };
        for (const Row& row : rows) {
            SCOPED_TRACE("item " + std::to_string(row.item));
            ASSERT_GE(id(row.item), 0);
            const ContourDataRec& contour = table.ct_Contours[id(row.item)];
            EXPECT_EQ((contour.cd_Flags & 1u) == 0, row.closed);
            EXPECT_EQ(contour.cd_ContourLevel, row.level);
            EXPECT_EQ(contour.cd_ParentContourID,
                      row.parent < 0 ? -1 : id(static_cast<size_t>(row.parent)));
        }
    }
    FilterFolder folder;
    const std::string output = folder.path("out.dxf");
    const DXFDeleteRule rule{DXFItemLine, "contour_level = 1"};
    Tags tags;
    tags.add(DXFF_Delete, &rule);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    ReadBack result(output);
    ASSERT_EQ(result.result, 0);
    // The frame, the line through it and the one in the circle; the circle.
    EXPECT_EQ(result.items_of(DXFItemLine).size(), 6u);
    EXPECT_EQ(result.items_of(DXFItemArc).size(), 1u);
}

TEST(FilterRules, ModifyRulesChangeItemsAsRead)
{
    FilterFolder folder;
    const std::string input = folder.write("in.dxf", line_and_arc());
    const std::string output = folder.path("out.dxf");
    const DXFModifyRule line_rule{DXFItemLine, "x1 > 5", "y2 = 9.0"};
    const DXFModifyRule arc_rule{DXFItemArc, "era > 1", "end_angle = 180.0"};
    Tags tags;
    tags.add(DXFF_Modify, &line_rule).add(DXFF_Modify, &arc_rule);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    ReadBack result(output);
    const auto lines = result.items_of(DXFItemLine);
    ASSERT_EQ(lines.size(), 1u);
    expect_point(lines[0]->it_Line.ln_Start, 6, 0, 0);
    expect_point(lines[0]->it_Line.ln_End, 1, 9, 0);
    const auto arcs = result.items_of(DXFItemArc);
    ASSERT_EQ(arcs.size(), 1u);
    const ArcRec& arc = arcs[0]->it_Arc;
    EXPECT_NEAR(arc.ar_Start, 0.0, 1e-9);
    EXPECT_NEAR(arc.ar_End, 3.141592653589793, 1e-9);
    EXPECT_EQ(arc.ar_Dir, 1);
    // Written anew as a counter-clockwise arc from 0 to 180 degrees.
    const std::string text = read_file(output);
    EXPECT_NE(text.find(" 50\r\n0"), std::string::npos);
    EXPECT_NE(text.find(" 51\r\n180"), std::string::npos);
}

TEST(FilterRules, MembersOfClosedChainsAreSeenAsStored)
{
    FilterFolder folder;
    // A square whose second side is stored against the way round and whose corners meet
    // only within the tolerance: chaining turns that side and moves its end.
    const std::string square = filter_test::acad_line("30", 0, 0, 10, 0) +
                               filter_test::acad_line("31", 10, 10, 10, 0.0004) +
                               filter_test::acad_line("32", 10, 10, 0, 10) +
                               filter_test::acad_line("33", 0, 10, 0, 0);
    const std::string input = folder.write("in.dxf", filter_test::acad_dxf(square));
    const double tolerance = 0.001;

    // The sides that start at y 10 as stored: all but the first.
    const std::string deleted = folder.path("deleted.dxf");
    const DXFDeleteRule rule{DXFItemLine, "in_closed_contour & y1 > 5"};
    Tags deleting;
    deleting.add(DXFF_ContourTolerance, &tolerance).add(DXFF_Delete, &rule);
    ASSERT_EQ(FilterDXF(input.c_str(), deleted.c_str(), deleting.get()), 0);
    ReadBack left(deleted);
    const auto lines = left.items_of(DXFItemLine);
    ASSERT_EQ(lines.size(), 1u);
    expect_point(lines[0]->it_Line.ln_Start, 0, 0, 0);

    // The second side alone, changed at its stored end, which keeps its gap.
    const std::string modified = folder.path("modified.dxf");
    const DXFModifyRule modify{DXFItemLine, "in_closed_contour & x1 > 9 & x2 > 9", "y2 = y2 - 1.0"};
    Tags modifying;
    modifying.add(DXFF_ContourTolerance, &tolerance).add(DXFF_Modify, &modify);
    ASSERT_EQ(FilterDXF(input.c_str(), modified.c_str(), modifying.get()), 0);
    ReadBack changed(modified);
    const auto sides = changed.items_of(DXFItemLine);
    ASSERT_EQ(sides.size(), 4u);
    expect_point(sides[0]->it_Line.ln_End, 10, 0, 0);
    expect_point(sides[1]->it_Line.ln_Start, 10, 10, 0);
    expect_point(sides[1]->it_Line.ln_End, 10, -0.9996, 0);
}

// ---- Entities of several items ---------------------------------------------------------
// A mesh is read as one POLYLINE item per run of its edges, all with the entity's line;
// an MTEXT as one TEXT item per line. Rules must not decide such an entity by its first
// item alone. The two-face mesh's items start at x 10 and at x 40.

// A closed LWPOLYLINE square, as AutoCAD writes it.
std::string acad_square(const char* handle, double x, double y, double side)
{
    const auto g = filter_test::acad_group;
    using filter_test::number;
    return filter_test::acad_entity("LWPOLYLINE", handle, "AcDbPolyline") + g(90, "4") +
           g(70, "1") + g(43, "0.0") + g(10, number(x)) + g(20, number(y)) +
           g(10, number(x + side)) + g(20, number(y)) + g(10, number(x + side)) +
           g(20, number(y + side)) + g(10, number(x)) + g(20, number(y + side));
}

// An MTEXT of three lines as AutoCAD 2018 writes it, with its embedded object.
std::string three_line_mtext()
{
    const auto g = filter_test::acad_group;
    return filter_test::acad_entity("MTEXT", "2A1", "AcDbMText", "NOTES") + g(10, "10.0") +
           g(20, "90.0") + g(30, "0.0") + g(40, "2.5") + g(41, "60.0") + g(46, "0.0") + g(71, "1") +
           g(72, "5") + g(1, "Parts list\\PBolt M12\\PNut M12") + g(7, "Standard") + g(11, "1.0") +
           g(21, "0.0") + g(31, "0.0") + g(73, "1") + g(44, "1.0") + g(101, "Embedded Object") +
           g(70, "1") + g(10, "1.0") + g(20, "0.0") + g(30, "0.0") + g(11, "10.0") + g(21, "90.0") +
           g(31, "0.0") + g(40, "60.0") + g(41, "0.0") + g(42, "20.1") + g(43, "9.4") + g(71, "0") +
           g(72, "0") + g(44, "0.0") + g(45, "0.0") + g(73, "0") + g(74, "0") + g(46, "0.0");
}

std::string acad_text(const char* handle, double x, double y, const char* text)
{
    const auto g = filter_test::acad_group;
    using filter_test::number;
    return filter_test::acad_entity("TEXT", handle, "AcDbText") + g(10, number(x)) +
           g(20, number(y)) + g(30, "0.0") + g(40, "2.5") + g(1, text) + g(100, "AcDbText");
}

// The items of the output on the layer.
size_t items_on(const ReadBack& back, int32_t type, const char* layer)
{
    size_t count = 0;
    for (const ItemRec* item : back.items_of(type)) {
        const LayerDataRec* data = back.drawing.dxf_LayerTable.lt_Layers[item->it_Header.ih_Layer];
        count += std::string(data->ld_Name) == layer ? 1 : 0;
    }
    return count;
}

TEST(FilterPass, DeleteRulesTakeAMeshOnlyWhenTheyHoldForEveryEdge)
{
    FilterFolder folder;
    const std::string mesh = filter_test::acad_two_face_mesh(0x200);
    const std::string input = folder.write(
        "in.dxf", filter_test::acad_dxf(mesh + filter_test::acad_line("300", 0, 0, 5, 0)));
    struct Case {
        int32_t type;
        const char* expression;
        bool kept;
    };
    const Case cases[] = {
        {DXFItemPolyline, "x1 < 20", true}, // the first face only: deleting would lose the other
        {DXFItemPolyline, "x1 > 35", true},
        {DXFItemPolyline, "x1 > 5", false},
        {DXFF_ANY_TYPE, "layer = \"MESH\"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const std::string output = folder.path("out.dxf");
        const DXFDeleteRule rule{c.type, c.expression};
        Tags tags;
        tags.add(DXFF_Delete, &rule);
        ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
        EXPECT_EQ(filter_test::holds_groups(read_file(output), mesh), c.kept);
        ReadBack back(output);
        EXPECT_EQ(items_on(back, DXFItemPolyline, "MESH"), c.kept ? 2u : 0u);
        EXPECT_EQ(back.items_of(DXFItemLine).size(), 1u);
    }
}

TEST(FilterPass, DuplicateRemovalKeepsEveryEdgeOfAMesh)
{
    FilterFolder folder;
    // The square equals the mesh's first face; the mesh's second face has no equal.
    struct Case {
        const char* name;
        std::string entities;
        size_t mesh_edges, squares;
    };
    const Case cases[] = {
        {"square after the mesh",
         filter_test::acad_two_face_mesh(0x200) + acad_square("300", 10, 10, 20), 2, 1},
        {"square before the mesh",
         acad_square("300", 10, 10, 20) + filter_test::acad_two_face_mesh(0x200), 2, 0},
        {"the mesh twice",
         filter_test::acad_two_face_mesh(0x200) + filter_test::acad_two_face_mesh(0x220), 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = folder.write("in.dxf", filter_test::acad_dxf(c.entities));
        const std::string output = folder.path("out.dxf");
        Tags tags;
        tags.add(DXFF_RemoveDuplicates, 1);
        ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
        ReadBack back(output);
        ASSERT_EQ(back.result, 0);
        EXPECT_EQ(items_on(back, DXFItemPolyline, "MESH"), c.mesh_edges);
        EXPECT_EQ(items_on(back, DXFItemPolyline, "0"), c.squares);
    }
}

TEST(FilterPass, ModifyRulesLeaveAMeshAsItIs)
{
    FilterFolder folder;
    const std::string mesh = filter_test::acad_two_face_mesh(0x200);
    const std::string input =
        folder.write("in.dxf", filter_test::acad_dxf(mesh + acad_square("300", 100, 0, 5)));
    const std::string output = folder.path("out.dxf");
    const DXFModifyRule rule{DXFItemPolyline, "1", "layer = \"moved\""};
    Tags tags;
    tags.add(DXFF_Modify, &rule);
    ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
    EXPECT_TRUE(filter_test::holds_groups(read_file(output), mesh));
    ReadBack back(output);
    EXPECT_EQ(items_on(back, DXFItemPolyline, "MESH"), 2u);
    EXPECT_EQ(items_on(back, DXFItemPolyline, "moved"), 1u);
}

TEST(FilterPass, AnMTextComesThroughEveryPassWhole)
{
    // An MTEXT opens no collected entity: rules and contour edits that take TEXTs never
    // see it, so none of its lines can be lost.
    FilterFolder folder;
    const std::string mtext = three_line_mtext();
    const std::string input = folder.write(
        "in.dxf", filter_test::acad_dxf(acad_text("2A0", 0, 0, "label") + mtext +
                                        filter_test::acad_line("2A2", 0, -10, 50, -10)));
    const DXFDeleteRule remove{DXFItemText, "1"};
    const DXFModifyRule modify{DXFItemText, "1", "layer = \"moved\""};
    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uintptr_t>> tags;
        size_t text_left, text_moved;
    };
    const Case cases[] = {
        {"delete", {{DXFF_Delete, reinterpret_cast<uintptr_t>(&remove)}}, 0, 0},
        {"modify", {{DXFF_Modify, reinterpret_cast<uintptr_t>(&modify)}}, 0, 1},
        {"open contours", {{DXFF_OpenContours, 1}}, 0, 0},
        {"open contours with texts", {{DXFF_OpenContours, 1}, {DXFF_KeepTexts, 1}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = folder.path("out.dxf");
        Tags tags;
        for (const auto& [tag, data] : c.tags)
            tags.add(tag, data);
        ASSERT_EQ(FilterDXF(input.c_str(), output.c_str(), tags.get()), 0);
        EXPECT_TRUE(filter_test::holds_groups(read_file(output), mtext));
        ReadBack back(output);
        EXPECT_EQ(items_on(back, DXFItemText, "NOTES"), 3u);
        EXPECT_EQ(items_on(back, DXFItemText, "0"), c.text_left);
        EXPECT_EQ(items_on(back, DXFItemText, "moved"), c.text_moved);
        EXPECT_EQ(back.items_of(DXFItemLine).size(), 1u);
    }
}

TEST(FilterPass, FindItemFollowsTheFileAndSkipsJoinedPolylines)
{
    FilterFolder folder;
    const std::string path =
        folder.write("in.dxf", dxf(filter_test::line(0, 0, 1, 0) + filter_test::point(1, 1),
                                   filter_test::block("B", filter_test::point(2, 2))));
    halvern::DXFFilterContext context;
    NewDXFDrawing(&context.drawing);
    ASSERT_EQ(ReadDXF(path.c_str(), &context.drawing), 0);
    halvern::FilterResetItemSearch(context);
    std::vector<ItemRec*> all;
    for (const ItemBufferRec* buffer :
         {&context.drawing.dxf_BlockItemBuffer, &context.drawing.dxf_ItemBuffer}) {
        for (int32_t i = 0; i < buffer->ib_N; ++i)
            all.push_back(buffer->ib_Items[i]);
    }
    for (ItemRec* item : all)
        EXPECT_EQ(halvern::FilterFindItem(context, item->it_Header.ih_Line), item);
    // Backwards too, and lines that no item has.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        EXPECT_EQ(halvern::FilterFindItem(context, (*it)->it_Header.ih_Line), *it);
    EXPECT_EQ(halvern::FilterFindItem(context, 3), nullptr);
    all.back()->it_Header.ih_Flags |= DXFItemJoined;
    halvern::FilterResetItemSearch(context);
    EXPECT_EQ(halvern::FilterFindItem(context, all.back()->it_Header.ih_Line), nullptr);
    FreeDXFDrawing(&context.drawing);
}

}

}

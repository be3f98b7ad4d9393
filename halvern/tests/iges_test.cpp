/*
 * Checks the IGES reader end to end. Each case describes a file as an IgesFile of entries, writes
 * it to IGES text, reads that text from memory or from a temporary file into a fresh Drawing, and
 * checks the items, block items, layers, result codes and IGESDamageLine that come out. Helpers at
 * the top wrap the reads and the lookups that the cases repeat. Later helpers map matrix
 * parameters onto points, sample arcs, ellipses and polylines, and measure how far one point path
 * strays from another relative to a size, so that geometry from 1e-300 to 1e300 can be compared,
 * including the pixels that ShowDXFDrawing draws on a memory surface. The last cases cut a file at
 * many lengths and sweep allocation failures through a whole read.
 */
#include "halvern/iges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "iges/iges_reader.h"
#include "test_support/iges_writer.h"
#include "test_support/drawing_fixture.h"
#include "halvern/drawing.h"
#include "halvern/render.h"
#include "halvern/tables.h"
#include "osmark/errors.h"
#include "osmark/files.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"
#include "test_support/memory_surface.h"
#include "test_support/temp_folder.h"

namespace iges_tests {

namespace {

using halvern_test::Drawing;
namespace fs = std::filesystem;

// Pi to double precision. Arc, ellipse and text angles are compared with multiples of it.
constexpr double kPi = 3.141592653589793;

// The files are written by iges_writer.h.
using namespace iges_writer;

// ---- Reading ----------------------------------------------------------------------------------

int32_t read_text(const std::string& text, DXFDrawingRec* drawing, int32_t units = 0,
                  int32_t top_level = 1, IGESEntityCallback callback = nullptr,
                  void* user = nullptr)
{
    // Reads from a memory stream over the string's bytes, so no file is touched. The stream is
    // closed whatever the result, and the reader's code is returned unchanged. Units 0 converts
    // nothing; top_level 1 converts dependent entries only through their parents.
    FileHandle* handle = OpenMemory(text.data(), text.size());
    const int32_t result =
        halvern::ReadIGESStream(handle, drawing, units, top_level, callback, user);
    Close(handle);
    return result;
}

int32_t read_file(const IgesFile& file, DXFDrawingRec* drawing, int32_t units = 0,
                  int32_t top_level = 1)
{
    // Writes the file description to IGES text first, then reads it exactly as read_text does.
    return read_text(write_iges(file), drawing, units, top_level);
}

const char* layer_name(const DXFDrawingRec* drawing, const ItemRec* item)
{
    // The item's layer is an index into the drawing's layer table, and it is used without a range
    // check. The item must come from this same drawing.
    return drawing->dxf_LayerTable.lt_Layers[item->it_Header.ih_Layer]->ld_Name;
}

ItemRec* top(Drawing& drawing, int32_t index)
{
    // EXPECT rather than ASSERT lets the helper return a value. Past the item count it records a
    // failure and returns null instead of reading beyond ib_N.
    EXPECT_LT(index, drawing->dxf_ItemBuffer.ib_N);
    return index < drawing->dxf_ItemBuffer.ib_N ? drawing->dxf_ItemBuffer.ib_Items[index] : nullptr;
}

void expect_point(const Point3DRec& actual, double x, double y, double z, double tolerance = 1e-9)
{
    // The default tolerance of 1e-9 is absolute. Cases with very small or very large geometry pass
    // their own tolerance, scaled to the size.
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

// The matrix entry: rotation rows and translation column, in the order R11 R12 R13 T1 ...
Entity matrix(const std::string& values)
{
    // A type 124 entry with the values closed by ';', zeros for the three numbers and the matrix
    // pointer, and status 10000, the same status that kDependent gives members.
    return {124, values + ";", 0, 0, 0, 0, 10000};
}

// The status that marks an entry as reached only through a parent, such as a member, a matrix or a
// surface. With top_level set, such entries convert only through the entry that names them, as the
// DependentEntries case shows.
constexpr int32_t kDependent = 10000;

// ---- Records and sections ---------------------------------------------------------------------

TEST(IgesRecords, LineEndsAfterRecordsAreOptional)
{
    IgesFile file;
    file.entities = {{110, "1.0,2.0,3.0,4.0,5.0,6.0;"}};
    // Every record ending, including none at all between records and a bare CR, must give the same
    // single line ending at (4, 5, 6).
    for (const char* line_end : {"\n", "\r\n", "", "\r"}) {
        // PrintToString escapes the CR and LF, so the trace shows which ending failed.
        SCOPED_TRACE(testing::PrintToString(std::string(line_end)));
        file.line_end = line_end;
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get()), 0);
        ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
        expect_point(top(drawing, 0)->it_Line.ln_End, 4, 5, 6);
    }
}

TEST(IgesRecords, ARecordHoldingANulByteIsSkipped)
{
    IgesFile file;
    file.entities = {{110, "1.0,2.0,3.0,4.0,5.0,6.0;"}};
    std::vector<std::string> lines = records(file);
    // lines[0] is the start record, lines[1] the global record, and lines[2] the first directory
    // line. The copy keeps that record's section letter and sequence number.
    std::string broken = lines[2];
    // A NUL in column 11 is what marks the copied record as one the reader passes over.
    broken[10] = '\0';
    // Between the global section and the directory, and between the two lines of the
    // entry: both are passed over.
    lines.insert(lines.begin() + 3, broken);
    // Inserting at index 3 first leaves index 2 where it was, so this second insert lands between
    // the global section and the directory. The first insert sits between the two directory lines
    // of the entry.
    lines.insert(lines.begin() + 2, broken);
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    Drawing drawing;
    ASSERT_EQ(read_text(text, drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    // A start of (1, 2, 3) shows that the directory entry survived the records inserted around and
    // inside it.
    expect_point(top(drawing, 0)->it_Line.ln_Start, 1, 2, 3);
}

TEST(IgesRecords, AFileWithoutStartSectionIsRead)
{
    IgesFile file;
    // With no start section, the first record is the global one. The reader must still accept the
    // file and give the point (1, 2, 3).
    file.start_section = false;
    file.entities = {{116, "1.0,2.0,3.0;"}};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    expect_point(top(drawing, 0)->it_Point.pt_Point, 1, 2, 3);
}

TEST(IgesRecords, DelimitersComeFromTheGlobalSection)
{
    struct Row {
        const char* global;
        char delimiter;
        const char* parameters;
    };
    // The rows use defaults given by empty fields, explicit ',' and ';', a global section cut off
    // after two fields, ';' with ':' as the record end, and '/' with the record delimiter omitted.
    // The entry's parameters are written with each row's own delimiters.
    const Row rows[] = {
        {",,4HSEND,6HF.IGES,3HSYS,3HPRE,32,38,6,308,15,4HRECV,1.0,2;", ',', "1,2,0,3,4,0;"},
        {"1H,,1H;,4HSEND,6HF.IGES,3HSYS,3HPRE,32,38,6,308,15,4HRECV,1.0,2;", ',', "1,2,0,3,4,0;"},
        {",1H;,4HSEND;", ',', "1,2,0,3,4,0;"},
        {"1H;;1H:;4HSEND;6HF,IGES;3HSYS;3HPRE;32;38;6;308;15;4HRECV;1.0;2:", ';', "1;2;0;3;4;0:"},
        // Omitted record delimiter: ';' stays.
        {"1H/,,4HSEND/6HF.IGES/3HSYS/3HPRE/32/38/6/308/15/4HRECV/1.0/2;", '/', "1/2/0/3/4/0;"},
    };
    // Every row must give the same line from (1, 2, 0) to (3, 4, 0). The fourth row's
    // "1;2;0;3;4;0:" only reads that way if the delimiters come from the global section.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.global);
        IgesFile file;
        file.global = row.global;
        file.delimiter = row.delimiter;
        file.entities = {{110, row.parameters}};
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get()), 0);
        ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
        expect_point(top(drawing, 0)->it_Line.ln_Start, 1, 2, 0);
        expect_point(top(drawing, 0)->it_Line.ln_End, 3, 4, 0);
    }
}

TEST(IgesRecords, MalformedFilesGiveTheirCodes)
{
    IgesFile good;
    good.entities = {{110, "1,2,3,4,5,6;"}};
    const std::vector<std::string> lines = records(good);
    const auto join = [](const std::vector<std::string>& parts) {
        std::string text;
        for (const std::string& part : parts)
            text += part + "\n";
        return text;
    };
    // Index 72, the 73rd column of a record, holds its section letter. Replacing it makes the
    // record claim another section, or a form such as B or C in the first record.
    auto replace_letter = [&](size_t index, char letter) {
        std::vector<std::string> copy = lines;
        copy[index][72] = letter;
        return join(copy);
    };
    // Finds the first record whose letter is D. Adding 2 gives the first directory line of the
    // second entry, and adding 3 gives that entry's second directory line.
    size_t first_directory = 0;
    while (lines[first_directory][72] != 'D')
        ++first_directory;
    // Keeps only the first `from` records. This is how the rows cut a file short inside a given
    // section.
    auto without = [&](size_t from) {
        return join(
            std::vector<std::string>(lines.begin(), lines.begin() + static_cast<ptrdiff_t>(from)));
    };
    IgesFile bad_pointer = good;
    bad_pointer.entities.push_back({116, "1,2,3;"});
    std::vector<std::string> pointer_lines = records(bad_pointer);
    // Columns 9 to 16 of an entry's first directory line hold its parameter pointer. 99 lies past
    // the few parameter lines this file has.
    pointer_lines[first_directory + 2].replace(8, 8, field(99)); // parameter pointer of the point
    IgesFile bad_matrix = good;
    bad_matrix.entities[0].matrix = 1; // names the line itself, not a matrix
    // A matrix whose parameter line count no file can hold.
    IgesFile huge_matrix = good;
    huge_matrix.entities[0].matrix = de(1);
    huge_matrix.entities.push_back(matrix("1,0,0,0,0,1,0,0,0,0,1,0"));
    std::vector<std::string> huge_lines = records(huge_matrix);
    // Columns 25 to 32 of the matrix's second directory line hold its parameter line count.
    // 99999999 is the largest number an 8-column field holds.
    huge_lines[first_directory + 3].replace(24, 8, field(99999999));
    // A composite curve whose member, a line, has its parameter pointer out of range:
    // the member is where the damage is, not the curve that holds it.
    IgesFile bad_member;
    // The composite curve names its one member, the line, by the directory pointer de(1).
    // first_directory + 2 is then the line's first directory line.
    bad_member.entities = {{102, "1," + std::to_string(de(1)) + ";"},
                           {110, "1,2,3,4,5,6;", 0, 0, 0, 0, kDependent}};
    std::vector<std::string> member_lines = records(bad_member);
    member_lines[first_directory + 2].replace(8, 8, field(99));
    // Converts a 0-based record index to the 1-based record number that IGESDamageLine reports.
    // For example, index 2 gives 3.
    const auto line = [](size_t index) { return static_cast<int32_t>(index) + 1; };
    // Marks rows where only a positive damage record is required, because the record at fault is
    // not fixed by the file's layout.
    constexpr int32_t kAnyLine = -1;
    struct Row {
        const char* name;
        std::string text;
        int32_t result;
        int32_t damage_line; // IGESDamageLine afterwards
    };
    // Structural damage gives IoErrObjectInvalid with the record where it was found. Empty text
    // gives it with 0. The B and C forms in the first record give IoErrNotImplemented with 0. A
    // matrix pointer that names no usable matrix gives result 1, not an error code, yet still
    // records the naming entry's first directory record. A whole file gives 0 and clears the
    // damage record to 0.
    const Row rows[] = {
        {"empty", "", IoErrObjectInvalid, 0},
        {"binary form", replace_letter(0, 'B'), IoErrNotImplemented, 0},
        {"compressed form", replace_letter(0, 'C'), IoErrNotImplemented, 0},
        {"unknown first letter", replace_letter(0, 'X'), IoErrObjectInvalid, line(0)},
        {"start section only", without(1), IoErrObjectInvalid, line(0)},
        {"no global section", replace_letter(1, 'D'), IoErrObjectInvalid, line(1)},
        {"ends in the directory", without(3), IoErrObjectInvalid, line(2)},
        {"no terminate record", without(lines.size() - 1), IoErrObjectInvalid,
         line(lines.size() - 2)},
        {"a stray letter after the parameters", replace_letter(lines.size() - 1, 'Q'),
         IoErrObjectInvalid, line(lines.size() - 1)},
        {"a record shorter than 80 columns",
         join({lines[0], lines[1].substr(0, 79), lines[2], lines[3], lines[4], lines[5]}),
         IoErrObjectInvalid, kAnyLine},
        {"parameter pointer out of range", join(pointer_lines), IoErrObjectInvalid,
         line(first_directory + 2)},
        {"member's parameter pointer out of range", join(member_lines), IoErrObjectInvalid,
         line(first_directory + 2)},
        {"matrix that is no matrix", write_iges(bad_matrix), 1, line(first_directory)},
        {"matrix of more parameter lines than the file", join(huge_lines), 1,
         line(first_directory)},
        {"whole", write_iges(good), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drawing drawing;
        // IGESDamageLine is set to a value no read reports. Each expectation then proves the read
        // wrote the variable, including the 0 of a clean read.
        IGESDamageLine = -5;
        EXPECT_EQ(read_text(row.text, drawing.get()), row.result);
        if (row.damage_line != kAnyLine)
            EXPECT_EQ(IGESDamageLine, row.damage_line);
        else
            EXPECT_GT(IGESDamageLine, 0);
    }
    // Through the file too, with each record on a line of its own.
    const test_support::TempFolder folder;
    // Writes the damaged text to a real file, so the path-based ReadIGES is checked for the same
    // code and the same damage record as the memory read.
    const std::string path = folder.write("bad.igs", join(pointer_lines));
    Drawing drawing;
    EXPECT_EQ(ReadIGES(path.c_str(), drawing.get()), IoErrObjectInvalid);
    EXPECT_EQ(IGESDamageLine, line(first_directory + 2));
    // A missing file gives IoErrObjectNotFound and also resets the damage record left by the
    // failing read before it.
    EXPECT_EQ(ReadIGES((folder.path() + "/none.igs").c_str(), drawing.get()), IoErrObjectNotFound);
    EXPECT_EQ(IGESDamageLine, 0);
}

TEST(IgesRecords, PathsAndArguments)
{
    Drawing drawing;
    // A null path or a null drawing is refused with IoErrRequiredArgMissing before any file is
    // looked for.
    EXPECT_EQ(ReadIGES(nullptr, drawing.get()), IoErrRequiredArgMissing);
    EXPECT_EQ(ReadIGES("x.igs", nullptr), IoErrRequiredArgMissing);
    const test_support::TempFolder folder;
    const std::string missing = folder.path("missing.igs");
    EXPECT_EQ(ReadIGES(missing.c_str(), drawing.get()), IoErrObjectNotFound);

    IgesFile file;
    file.unit_flag = 1;
    file.entities = {{110, "1,0,0,2,0,0;"}};
    const std::string path = folder.write("line.igs", write_iges(file));
    // Reading twice into one drawing appends. The first read keeps the line as it is, and the
    // second converts the inch file to millimetres, so the end (2, 0, 0) becomes (50.8, 0, 0) in
    // the second item.
    ASSERT_EQ(ReadIGES(path.c_str(), drawing.get()), 0);
    ASSERT_EQ(ReadIGESUnits(path.c_str(), drawing.get(), IGESUnitsInchToMm), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 2);
    expect_point(top(drawing, 0)->it_Line.ln_End, 2, 0, 0);
    expect_point(top(drawing, 1)->it_Line.ln_End, 50.8, 0, 0);
}

// ---- Units, maps and the skip rule --------------------------------------------------------------

TEST(IgesUnits, ConvertOnlyTheMatchingDirection)
{
    struct Row {
        int32_t units;
        int32_t unit_flag;
        double factor;
    };
    // Units 1 scales only a file whose unit flag is 1 (inches), by 25.4. Units 2 scales only a
    // flag 2 (millimetre) file, by 1/25.4. Units 0 scales nothing. The mismatched pairs keep a
    // factor of 1.
    const Row rows[] = {
        {1, 1, 25.4}, {1, 2, 1.0}, {2, 1, 1.0}, {2, 2, 1.0 / 25.4}, {0, 1, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.units << " " << row.unit_flag);
        IgesFile file;
        file.unit_flag = row.unit_flag;
        file.entities = {{110, "1,0,0,2,0,0;"}};
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get(), row.units), 0);
        // The line runs from (1, 0, 0) to (2, 0, 0), so its ends must land at factor and 2 ×
        // factor.
        expect_point(top(drawing, 0)->it_Line.ln_Start, row.factor, 0, 0);
        expect_point(top(drawing, 0)->it_Line.ln_End, 2 * row.factor, 0, 0);
    }
}

TEST(IgesMaps, LevelFontAndColourBecomeLayerLineTypeAndColour)
{
    IgesFile file;
    const std::string line = "0,0,0,1,0,0;";
    // The three numbers after the parameters, read here as level, font and colour, are 3/2/3,
    // -4/5/8 and 12/9/9.
    file.entities = {{110, line, 3, 2, 3}, {110, line, -4, 5, 8}, {110, line, 12, 9, 9}};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    struct Expected {
        const char* layer;
        int32_t line_type;
        int32_t colour;
    };
    // Layer names are the level numbers, and a negative level falls to layer "0". Fonts 2, 5 and 9
    // become line types 1, 2 and 0. Colours 3, 8 and 9 become 91, 7 and 0.
    const Expected expected[] = {{"3", 1, 91}, {"0", 2, 7}, {"12", 0, 0}};
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const ItemRec* item = top(drawing, i);
        EXPECT_STREQ(layer_name(drawing.get(), item), expected[i].layer);
        EXPECT_EQ(item->it_Header.ih_LineType, expected[i].line_type);
        EXPECT_EQ(item->it_Header.ih_Colour, expected[i].colour);
        // Every top-level item here carries 0 in ih_Line. Block ends and composites in later cases
        // carry -1.
        EXPECT_EQ(item->it_Header.ih_Line, 0);
    }
    EXPECT_EQ(drawing->dxf_LineTypeTable.lt_N, 0) << "the reader creates no line types";
}

int32_t count_types(int32_t type, void* user)
{
    // Collects each reported type in the vector behind user. The reads that use it still return 0
    // whatever this returns.
    static_cast<std::vector<int32_t>*>(user)->push_back(type);
    return 99;
}

TEST(IgesMaps, TypesNotConvertedAreReportedOnce)
{
    IgesFile file;
    file.entities = {{404, "0;"},
                     {0, ";"},
                     {124, "1,0,0,0,0,1,0,0,0,0,1,0;"},
                     {108, "0,0,1,0,0,0,0,0;"},
                     {314, "1,2,3;"}};
    // Type 0 and the matrix 124 are absent from the expected list, so they are passed over without
    // a report. The drawing entry 404, the plane 108 and type 314 are each reported once, in file
    // order.
    std::vector<int32_t> reported;
    Drawing drawing;
    EXPECT_EQ(read_text(write_iges(file), drawing.get(), 0, 1, count_types, &reported), 0);
    // The plane makes nothing on its own and is reported where it stands.
    EXPECT_EQ(reported, (std::vector<int32_t>{404, 108, 314}));
    EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 0);
}

TEST(IgesMaps, DependentEntriesConvertThroughTheirParentWhenTopLevelIsSet)
{
    IgesFile file;
    // The composite curve 102 lists three dependent lines by their directory pointers, and 3 is
    // the count before them.
    file.entities = {{102, "3," + std::to_string(de(1)) + "," + std::to_string(de(2)) + "," +
                               std::to_string(de(3)) + ";"},
                     {110, "0,0,0,1,0,0;", 0, 0, 0, 0, kDependent},
                     {110, "1,0,0,1,1,0;", 0, 0, 0, 0, kDependent},
                     {110, "1,1,0,0,0,0;", 0, 0, 0, 0, kDependent}};
    for (const int32_t top_level : {1, 0}) {
        SCOPED_TRACE(top_level);
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get(), 0, top_level), 0);
        // Either way the three lines come once: through the composite curve, or on
        // their own while the composite curve converts nothing.
        ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 3);
        // Item 2 is the third line, from (1, 1, 0). So the lines keep their file order both
        // through the curve and on their own.
        expect_point(top(drawing, 2)->it_Line.ln_Start, 1, 1, 0);
    }
}

TEST(IgesMaps, MembersTakeTheLevelOfAParentWithHierarchyZero)
{
    for (const int32_t hierarchy : {0, 1}) {
        SCOPED_TRACE(hierarchy);
        IgesFile file;
        // The definition 308 has depth 0, the name PART and one member. Its level is 7, and the
        // status field is 0 or 1. The member line has level 3.
        file.entities = {{308, "0,4HPART,1," + std::to_string(de(1)) + ";", 7, 0, 0, 0, hierarchy},
                         {110, "0,0,0,1,0,0;", 3, 0, 0, 0, kDependent}};
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get()), 0);
        // The block buffer holds the block, the member line and the block end, so item 1 is the
        // line.
        ASSERT_EQ(drawing->dxf_BlockItemBuffer.ib_N, 3);
        // With status 0 the member takes its parent's level 7. With status 1 it keeps its own
        // level 3.
        EXPECT_STREQ(layer_name(drawing.get(), drawing->dxf_BlockItemBuffer.ib_Items[1]),
                     hierarchy == 0 ? "7" : "3");
    }
}

// ---- Curves and points --------------------------------------------------------------------------

TEST(IgesCurves, LinePointAndCopiousData)
{
    IgesFile file;
    // "1.5D1" uses a D exponent and reads as 15. The copious data entry is interpretation 1: three
    // x, y pairs (0, 0), (1, 0), (1, 1) on the common height 0.5.
    file.entities = {{110, "1.5D1,2,3,4,5,6;"},
                     {116, "7,8,9;"},
                     {106, "1,3,0.5,0,0,1,0,1,1;"},
                     // One triple (interpretation 2): no common height before it.
                     {106, "2,1,0,1,1;"}};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 4);
    expect_point(top(drawing, 0)->it_Line.ln_Start, 15, 2, 3);
    expect_point(top(drawing, 1)->it_Point.pt_Point, 7, 8, 9);
    const PolylineRec& polyline = top(drawing, 2)->it_Polyline;
    ASSERT_EQ(polyline.pl_NumVertices, 3);
    // The third pair (1, 1) gets the common height 0.5 as its z.
    expect_point(polyline.pl_Vertices[2].vx_Point, 1, 1, 0.5);
    EXPECT_EQ(polyline.pl_Flags, 0u);
    // The bounds span the pairs' x from 0 to 1 and y from 0 to 1.
    expect_point(polyline.pl_Min, 0, 0, 0);
    expect_point(polyline.pl_Max, 1, 1, 0);
    ASSERT_EQ(top(drawing, 3)->it_Polyline.pl_NumVertices, 1);
    expect_point(top(drawing, 3)->it_Polyline.pl_Vertices[0].vx_Point, 0, 1, 1);
}

TEST(IgesCurves, CopiousDataPointsFollowTheirInterpretationFlag)
{
    const struct {
        const char* name;
        const char* parameters;
        // Interpretation 1 gives a common height and x, y pairs. Interpretation 2 gives x, y, z
        // triples. Interpretation 3 gives sextuples whose last three numbers are dropped.
        std::vector<Point3DRec> points; // empty: no item
    } rows[] = {
        {"pairs on a common height", "1,2,5,1,2,3,4;", {{1, 2, 5}, {3, 4, 5}}},
        {"triples", "2,2,1,2,3,4,5,6;", {{1, 2, 3}, {4, 5, 6}}},
        {"sextuples, the vectors left out", "3,2,1,2,3,0,0,1,4,5,6,0,1,0;", {{1, 2, 3}, {4, 5, 6}}},
        {"omitted values take 0", "2,2,1,,3,4,,6;", {{1, 0, 3}, {4, 0, 6}}},
        {"a last value cut off", "2,2,1,2,3,4,5,;", {}},
        {"more triples announced than given", "2,3,1,2,3,4,5,6;", {}},
        {"more sextuples announced than given", "3,2,1,2,3,0,0,1,4,5,6;", {}},
        {"no points", "2,0;", {}},
        {"a negative count", "1,-2,0,1,1;", {}},
        {"an interpretation the format lacks", "4,2,1,2,3,4,5,6,7,8;", {}},
        {"interpretation 0", "0,2,1,2,3,4;", {}},
    };
    // An item is made only for a positive count, an interpretation of 1, 2 or 3, and every
    // announced value present. An empty field between values reads as 0, but an empty last value
    // refuses the entry. Either way the read returns 0.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IgesFile file;
        file.entities = {{106, row.parameters}};
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get()), 0);
        if (row.points.empty()) {
            EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 0);
            continue;
        }
        ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
        const PolylineRec& polyline = top(drawing, 0)->it_Polyline;
        ASSERT_EQ(polyline.pl_NumVertices, static_cast<int32_t>(row.points.size()));
        for (size_t i = 0; i < row.points.size(); ++i)
            expect_point(polyline.pl_Vertices[i].vx_Point, row.points[i].x, row.points[i].y,
                         row.points[i].z);
    }
}

TEST(IgesCurves, CopiousTriplesGoThroughTheMatrixWithTheirOwnHeights)
{
    IgesFile file;
    // The matrix maps (x, y, z) to (10 - y, 20 + x, z). So the triple (1, 0, 5) becomes (10, 21,
    // 5) and (0, 1, 7) becomes (9, 20, 7), each keeping its own height.
    file.entities = {{106, "2,2,1,0,5,0,1,7;", 0, 0, 0, de(1)},
                     matrix("0,-1,0,10,1,0,0,20,0,0,1,0")};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    const PolylineRec& polyline = top(drawing, 0)->it_Polyline;
    ASSERT_EQ(polyline.pl_NumVertices, 2);
    expect_point(polyline.pl_Vertices[0].vx_Point, 10, 21, 5);
    expect_point(polyline.pl_Vertices[1].vx_Point, 9, 20, 7);
}

TEST(IgesCurves, CircularArcs)
{
    IgesFile file;
    // Arc parameters are the height, the centre x and y, the start x and y, and the end x and y.
    // The first arc goes from (2, 0) to (0, 2) about the origin at height 0.5. That is radius 2,
    // from angle 0 to pi/2.
    file.entities = {{100, "0.5,0,0,2,0,0,2;"},
                     {100, "0,1,1,3,1,3,1;"},
                     // Mirrored by the matrix: x -> 10 - x.
                     {100, "0,0,0,2,0,0,2;", 0, 0, 0, de(3)},
                     matrix("-1,0,0,10,0,1,0,0,0,0,1,0")};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 3);
    const ArcRec& quarter = top(drawing, 0)->it_Arc;
    // The height 0.5 becomes the centre's z.
    expect_point(quarter.ar_Centre, 0, 0, 0.5);
    EXPECT_NEAR(quarter.ar_Radius, 2, 1e-9);
    EXPECT_NEAR(quarter.ar_Start, 0, 1e-9);
    EXPECT_NEAR(quarter.ar_End, kPi / 2, 1e-9);
    EXPECT_EQ(quarter.ar_Dir, 1);
    const ArcRec& circle = top(drawing, 1)->it_Arc;
    // Equal start and end points, both (3, 1), make a whole circle, stored exactly as 0 to 2 pi
    // with radius exactly 2.
    EXPECT_EQ(circle.ar_Start, 0.0);
    EXPECT_EQ(circle.ar_End, 2 * kPi);
    EXPECT_EQ(circle.ar_Radius, 2.0);
    const ArcRec& mirrored = top(drawing, 2)->it_Arc;
    // Under x to 10 - x the centre goes to (10, 0), the start (2, 0) to (8, 0) at angle pi, and
    // the end (0, 2) to (10, 2) at angle pi/2.
    expect_point(mirrored.ar_Centre, 10, 0, 0);
    EXPECT_NEAR(mirrored.ar_Start, kPi, 1e-9);
    EXPECT_NEAR(mirrored.ar_End, kPi / 2, 1e-9);
    EXPECT_EQ(mirrored.ar_Dir, -1) << "a mirror turns the arc clockwise";
}

TEST(IgesCurves, ConicArcsBecomeEllipsesOnlyWhenTheyAreRealAxisAlignedEllipses)
{
    IgesFile file;
    // x^2/16 + y^2/4 = 1 from the point at parameter pi/3 to (0, 2).
    file.entities = {{104, "1,0,4,0,0,-16,0.5,2,1.7320508075688772,0,2;"},
                     // The same turned: the major axis along y.
                     {104, "4,0,1,0,0,-16,0,0,4,-2,0;"},
                     {104, "1,0.5,4,0,0,-16,0,4,0,0,2;"}, // tilted (B)
                     {104, "1,0,-1,0,0,-1,0,1,0,1,1;"},   // hyperbola
                     {104, "1,0,4,0,0,16,0,4,0,0,2;"},    // no real points
                     {104, "-1,0,-4,0,0,16,0,4,0,0,2;"},  // real, all signs turned
                     {104, "1,0,0,0,1,0,0,0,0,1,1;"}};    // parabola
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    // Only three of the seven conics become ellipses: the first, the turned one, and the one with
    // all signs turned (index 2). The tilted one, the hyperbola, the one with no real points and
    // the parabola make nothing.
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 3);
    const EllipseRec& arc = top(drawing, 0)->it_Ellipse;
    expect_point(arc.el_Centre, 0, 0, 0.5);
    expect_point(arc.el_MajorAxis, 4, 0, 0);
    EXPECT_NEAR(arc.el_Ratio, 0.5, 1e-12);
    EXPECT_NEAR(arc.el_Start, kPi / 3, 1e-9) << "an ellipse parameter, not the polar angle";
    EXPECT_NEAR(arc.el_End, kPi / 2, 1e-9);
    EXPECT_EQ(arc.el_Dir, 1);
    const EllipseRec& upright = top(drawing, 1)->it_Ellipse;
    // 4x² + y² = 16 has its major half axis 4 along y and the ratio 2/4. Its start (0, 4) lies at
    // parameter 0 and its end (-2, 0) at pi/2.
    expect_point(upright.el_MajorAxis, 0, 4, 0);
    EXPECT_NEAR(upright.el_Ratio, 0.5, 1e-12);
    EXPECT_NEAR(upright.el_Angle, kPi / 2, 1e-12);
    EXPECT_NEAR(upright.el_Start, 0, 1e-9);
    EXPECT_NEAR(upright.el_End, kPi / 2, 1e-9);
    const EllipseRec& turned = top(drawing, 2)->it_Ellipse;
    // -x² - 4y² + 16 = 0 describes the same ellipse as the first. So a sign flip of every
    // coefficient keeps it.
    expect_point(turned.el_MajorAxis, 4, 0, 0);
    EXPECT_NEAR(turned.el_Ratio, 0.5, 1e-12);
}

TEST(IgesCurves, MirroredConicRunsClockwise)
{
    IgesFile file;
    // The mirror x to -x reverses the turning sense, so the ellipse item must run clockwise.
    file.entities = {{104, "1,0,4,0,0,-16,0,4,0,0,2;", 0, 0, 0, de(1)},
                     matrix("-1,0,0,0,0,1,0,0,0,0,1,0")};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    const EllipseRec& arc = top(drawing, 0)->it_Ellipse;
    expect_point(arc.el_MajorAxis, -4, 0, 0);
    EXPECT_EQ(arc.el_Dir, -1);
    // (4, 0) became (-4, 0), the end of the major axis: parameter 0. (0, 2) stays,
    // and lies at parameter -pi/2 of the turned ellipse.
    EXPECT_NEAR(arc.el_Start, 0, 1e-9);
    EXPECT_NEAR(arc.el_End, -kPi / 2, 1e-9);
}

TEST(IgesCurves, ParametricSplineSegmentsBecomeLinesAndArcs)
{
    // Segment 1: straight from (0, 0) to (1, 2). Segment 2: a quadratic through (1, 0),
    // (cos 45, sin 45) and (0, 1), which lie on the unit circle.
    const std::string straight = "0,1,0,0,0,2,0,0,0,0,0,0";
    // The curved segment is x = 1 - 0.1716t - 0.8284t², y = 1.8284t - 0.8284t². At t = 0.5 both
    // are about 0.7071, and at t = 1 the point is (0, 1).
    const std::string curved = "1,-0.171572875,-0.828427125,0,0,1.828427125,-0.828427125,0,0,0,0,0";
    IgesFile file;
    // The parameters are type 3, degree 3, 2 dimensions, one segment, breakpoints 0 and 1, then
    // the twelve coefficients AX to DZ and the twelve end values. The third entry has zero
    // segments and makes nothing.
    file.entities = {{112, "3,3,2,1,0,1," + straight + ",1,0,0,0,2,0,0,0,0,0,0,0;"},
                     {112, "3,3,2,1,0,1," + curved + ",0,0,0,0,1,0,0,0,0,0,0,0;"},
                     {112, "3,3,2,0,0;"}};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 2);
    ASSERT_EQ(top(drawing, 0)->it_Header.ih_ItemType, DXFItemLine);
    expect_point(top(drawing, 0)->it_Line.ln_End, 1, 2, 0);
    ASSERT_EQ(top(drawing, 1)->it_Header.ih_ItemType, DXFItemArc);
    const ArcRec& arc = top(drawing, 1)->it_Arc;
    // Three points on the unit circle make the arc centred at the origin with radius 1. The looser
    // 1e-6 covers the coefficients, which are given to nine places.
    expect_point(arc.ar_Centre, 0, 0, 0, 1e-6);
    EXPECT_NEAR(arc.ar_Radius, 1, 1e-6);
    EXPECT_NEAR(arc.ar_Start, 0, 1e-6);
    EXPECT_NEAR(arc.ar_End, kPi / 2, 1e-6);
    EXPECT_EQ(arc.ar_Dir, 1);
}

TEST(IgesCurves, RationalBSplineCurve)
{
    IgesFile file;
    file.unit_flag = 1;
    // Upper index 2 and degree 2 give three control points and six knots (0, 0, 0, 1, 1, 1). The
    // weights are 1, 0.5 and 1. The points are (0, 0, 0), (1, 1, 0) and (2, 0, 0), over the
    // parameters 0 to 1, with a matrix that moves x by 10.
    file.entities = {
        {126, "2,2,0,0,1,0,0,0,0,1,1,1,1,0.5,1,0,0,0,1,1,0,2,0,0,0,1;", 0, 0, 0, de(1)},
        matrix("1,0,0,10,0,1,0,0,0,0,1,0")};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get(), IGESUnitsInchToMm), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    const SplineRec& spline = top(drawing, 0)->it_Spline;
    EXPECT_EQ(spline.sp_Degree, 2);
    ASSERT_EQ(spline.sp_NumPoints, 3);
    EXPECT_EQ(spline.sp_NumWeights, 3);
    ASSERT_EQ(spline.sp_NumKnots, 6);
    // Knots and weights share one block right after the three control points: 6 knots, then 3
    // weights.
    EXPECT_EQ(spline.sp_Knots, reinterpret_cast<const double*>(spline.sp_Points + 3));
    EXPECT_EQ(spline.sp_Weights, spline.sp_Knots + 6);
    EXPECT_EQ(spline.sp_Knots[5], 1.0);
    EXPECT_EQ(spline.sp_Weights[1], 0.5);
    // Control points in millimetres, moved by the matrix (its translation converted too).
    expect_point(spline.sp_Points[1], 10 * 25.4 + 25.4, 25.4, 0);
    // The bounds come from the control points: x from (0 + 10) × 25.4 = 254 to (2 + 10) × 25.4 =
    // 304.8.
    expect_point(spline.sp_Min, 254, 0, 0);
    expect_point(spline.sp_Max, 254 + 50.8, 25.4, 0);
    EXPECT_EQ(spline.sp_StartParam, 0.0);
    EXPECT_EQ(spline.sp_EndParam, 1.0);
    EXPECT_EQ(spline.sp_Flags, 0u);
}

TEST(IgesCurves, NotesGiveOneTextPerString)
{
    std::string long_text(5000, 'x');
    IgesFile file;
    // The first note holds two strings. Each string gives the character count, width, height,
    // font, slant, rotation, mirror, vertical flag, x, y and z, then the text. The second note's
    // first string is 5000 characters long.
    file.entities = {
        {212, "2,5,10,2,1,0,0,0,0,1,2,0,7H HELLO ,2,4,3,1,0,1.5707963267948966,0,0,5,6,0,2HAB;"},
        {212, "2,1,1,1,1,0,0,0,0,0,0,0,5000H" + long_text + ",1,1,1,1,0,0,0,0,0,0,0,4Hnext;"}};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 4);
    const TextRec& hello = top(drawing, 0)->it_Text;
    // The Hollerith " HELLO " is stored as HELLO, without its blanks.
    EXPECT_STREQ(hello.tx_Text, "HELLO");
    // The text characters are stored right after the TextRec in the same allocation.
    EXPECT_EQ(hello.tx_Text, reinterpret_cast<const char*>(&hello + 1));
    expect_point(hello.tx_Point, 1, 2, 0);
    EXPECT_EQ(hello.tx_Height, 2.0);
    // Point2 is the start (1, 2) moved by the width 10 and the height 2.
    expect_point(hello.tx_Point2, 1 + 10, 2 + 2, 0);
    const TextRec& ab = top(drawing, 1)->it_Text;
    EXPECT_STREQ(ab.tx_Text, "AB");
    // The second string's rotation parameter, pi/2, becomes tx_Rotation unchanged.
    EXPECT_NEAR(ab.tx_Rotation, kPi / 2, 1e-12);
    expect_point(ab.tx_Point, 5, 6, 0);
    // A string beyond 4095 characters is cut, and the string after it still reads.
    EXPECT_EQ(std::strlen(top(drawing, 2)->it_Text.tx_Text), 4095u);
    EXPECT_STREQ(top(drawing, 3)->it_Text.tx_Text, "next");
}

TEST(IgesCurves, ATransformationMatrixThatTiltsTheZAxisIsAppliedWhole)
{
    IgesFile file;
    // The first line uses the third entry, a matrix with R13 = 0.5 and T1 = 7. The second line
    // uses the fourth, a quarter turn with T1 = 7.
    file.entities = {{110, "1,2,3,3,4,0;", 0, 0, 0, de(2)},
                     {110, "1,2,0,3,4,0;", 0, 0, 0, de(3)},
                     matrix("1,0,0.5,7,0,1,0,0,0,0,1,0"),
                     matrix("0,-1,0,7,1,0,0,0,0,0,1,0")};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    // The height 3 tilts into x by R13 = 0.5.
    expect_point(top(drawing, 0)->it_Line.ln_Start, 1 + 0.5 * 3 + 7, 2, 3);
    expect_point(top(drawing, 0)->it_Line.ln_End, 3 + 7, 4, 0);
    // Under (x, y) to (7 - y, x) the start (1, 2, 0) becomes (5, 1, 0).
    expect_point(top(drawing, 1)->it_Line.ln_Start, 5, 1, 0);
}

// The numbers of a matrix entry's parameters, R11 R12 R13 T1 R21 ... T3, applied to a
// point.
Point3DRec apply_matrix(const std::string& values, const Point3DRec& p)
{
    // Parses with plain stod, so it suits matrices written without D exponents. The twelve numbers
    // act as three rows of rotation followed by translation.
    std::vector<double> r;
    std::stringstream text(values);
    for (std::string value; std::getline(text, value, ',');)
        r.push_back(std::stod(value));
    return {r[0] * p.x + r[1] * p.y + r[2] * p.z + r[3],
            r[4] * p.x + r[5] * p.y + r[6] * p.z + r[7],
            r[8] * p.x + r[9] * p.y + r[10] * p.z + r[11]};
}

// Curves under a matrix that tilts their definition plane are read into the items that
// show them from above and drawn where the matrix puts them: every pixel drawn lies on
// the curve mapped by the matrix (worked out here from the file's own numbers) and the
// whole of it is drawn. A circle seen edge on (R13 = 1) is the straight stretch it
// covers, up and back again.
TEST(IgesCurves, CurvesUnderATiltingMatrixAreDrawnWhereTheMatrixPutsThem)
{
    // A quarter turn about y: z becomes x, x becomes -z. Tilts of 60 degrees about y
    // and about x.
    const std::string quarter_about_y = "0,0,1,30,0,1,0,5,-1,0,0,0";
    // cos 60° = 0.5 and sin 60° ≈ 0.866, placed about the y axis. The x-axis matrix after it is
    // built the same way.
    const std::string tilted_about_y =
        "0.5,0,0.8660254037844386,30,0,1,0,5,-0.8660254037844386,0,0.5,0";
    const std::string tilted_about_x =
        "1,0,0,50,0,0.5,-0.8660254037844386,40,0,0.8660254037844386,0.5,0";
    struct Row {
        const char* name;
        Entity curve;
        std::string matrix;
        int32_t type;               // of the item made
        Point3DRec (*at)(double t); // the curve in its definition space, t from 0 to 1
    };
    // Each row gives the entry, its matrix, the item type expected from above, and the curve in
    // its own space for t from 0 to 1.
    const Row rows[] = {
        {"a half circle turned edge on",
         {100, "2,10,20,15,20,5,20;"},
         quarter_about_y,
         DXFItemPolyline,
         [](double t) {
             // The half circle has centre (10, 20), radius 5 and height 2. The quarter turn about
             // y sends x to -z and z to x + 30. So it lies edge on as the segment x = 32, y from
             // 20 to 30, read as a polyline.
             return Point3DRec{10 + 5 * std::cos(kPi * t), 20 + 5 * std::sin(kPi * t), 2};
         }},
        {"a whole circle turned edge on",
         {100, "2,10,20,15,20,15,20;"},
         quarter_about_y,
         DXFItemPolyline,
         [](double t) {
             return Point3DRec{10 + 5 * std::cos(2 * kPi * t), 20 + 5 * std::sin(2 * kPi * t), 2};
         }},
        {"a circle tilted about y",
         {100, "1,10,20,15,20,15,20;"},
         tilted_about_y,
         DXFItemEllipse,
         [](double t) {
             return Point3DRec{10 + 5 * std::cos(2 * kPi * t), 20 + 5 * std::sin(2 * kPi * t), 1};
         }},
        {"a conic arc tilted about x",
         {104, "1,0,4,0,0,-16,0,4,0,-4,0;"},
         tilted_about_x,
         DXFItemEllipse,
         [](double t) {
             return Point3DRec{4 * std::cos(kPi * t), 2 * std::sin(kPi * t), 0};
         }},
        {"a line along z",
         {110, "1,2,0,1,2,10;"},
         quarter_about_y,
         DXFItemLine,
         [](double t) {
             return Point3DRec{1, 2, 10 * t};
         }},
        {"a B-spline curve",
         {126, "2,2,0,0,1,0,0,0,0,1,1,1,1,1,1,0,0,0,5,10,5,10,0,10,0,1;"},
         quarter_about_y,
         DXFItemSpline,
         [](double t) {
             // The quadratic Bezier of (0, 0, 0), (5, 10, 5) and (10, 0, 10).
             const double b = 2 * t * (1 - t);
             // For t = 0.5 this gives b = 0.5 and the point (5, 5, 5), the Bezier midpoint.
             return Point3DRec{5 * b + 10 * t * t, 10 * b, 5 * b + 10 * t * t};
         }},
        {"copious triples",
         {106, "2,3,0,0,0,0,5,5,0,10,0;"},
         quarter_about_y,
         DXFItemPolyline,
         [](double t) {
             const double u = 2 * t;
             // Two straight pieces, (0, 0, 0) to (0, 5, 5) and on to (0, 10, 0), for the three
             // triples. u runs over each piece from 0 to 1.
             return u <= 1 ? Point3DRec{0, 5 * u, 5 * u}
                           : Point3DRec{0, 5 + 5 * (u - 1), 5 - 5 * (u - 1)};
         }},
    };
    // The drawing window of 100 by 100 units fills a 400-pixel square, so one unit is 4 pixels.
    constexpr double kScale = 4.0; // pixels per unit; the window is (0, 0)-(100, 100)
    constexpr int kSide = 400;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IgesFile file;
        Entity curve = row.curve;
        curve.matrix = de(1);
        file.entities = {curve, matrix(row.matrix)};
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get()), 0);
        ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
        EXPECT_EQ(top(drawing, 0)->it_Header.ih_ItemType, row.type);

        gdi_test::MemorySurface surface(kSide, kSide);
        surface.fill(0);
        // dxf_DrwgSize chooses the part of the drawing mapped onto the view.
        drawing->dxf_DrwgSize = Rectangle2DRec{{0, 0}, {kSide / kScale, kSide / kScale}};
        RectangleRec view{0, 0, kSide, kSide};
        ShowDXFDrawing(surface.dc(), drawing.get(), &view);
        std::vector<std::pair<double, double>> ink;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (surface.at(x, y) != 0)
                    ink.emplace_back(x, y);
        ASSERT_FALSE(ink.empty());
        std::vector<std::pair<double, double>> expected;
        // Samples the mapped curve at 2001 parameters and converts each to pixels. Pixel y grows
        // downwards, hence kSide minus the scaled y.
        for (int i = 0; i <= 2000; ++i) {
            const Point3DRec p = apply_matrix(row.matrix, row.at(i / 2000.0));
            expected.emplace_back(p.x * kScale, kSide - p.y * kScale);
        }
        // The greatest distance from a point of `from` to its nearest point in `to`. Checking both
        // directions catches stray pixels as well as gaps. The cost is the product of the two
        // sizes.
        const auto farthest = [](const auto& from, const auto& to) {
            double worst = 0.0;
            for (const auto& [x, y] : from) {
                double nearest = 1e300;
                for (const auto& [tx, ty] : to)
                    nearest = std::min(nearest, std::hypot(tx - x, ty - y));
                worst = std::max(worst, nearest);
            }
            return worst;
        };
        // Pixels stray by their rounding and by the chords of ellipses.
        EXPECT_LE(farthest(ink, expected), 1.5) << "a pixel off the curve";
        EXPECT_LE(farthest(expected, ink), 1.5) << "a piece of the curve not drawn";
    }
}

// ---- Curves of any size -------------------------------------------------------------------------

// The numbers of a matrix entry as other programs write them (1.5D-3 for 1.5E-3).
std::vector<double> matrix_values(const std::string& values)
{
    // Turns the D exponents in matrix text into E before parsing. For example, 1.D-9 reads as
    // 1e-9.
    std::vector<double> r;
    std::stringstream text(values);
    for (std::string value; std::getline(text, value, ',');) {
        std::replace(value.begin(), value.end(), 'D', 'E');
        r.push_back(std::stod(value));
    }
    return r;
}

// The sweep from start to end along the direction, as arcs and ellipses run: equal
// ends make a whole turn.
double sweep_of(double start, double end, int32_t direction)
{
    // The sweep taken in the arc's direction, kept in (0, 2 pi]. For example, start 0 and end
    // -pi/2 running counterclockwise give fmod(-pi/2) = -pi/2, which gains 2 pi and becomes 3
    // pi/2. Equal ends give a whole 2 pi.
    const double sweep = std::fmod(direction < 0 ? start - end : end - start, 2 * kPi);
    return sweep <= 1e-12 ? sweep + 2 * kPi : sweep;
}

// The points of an arc, an ellipse (count + 1 along each) or a polyline item, in order
// along it.
std::vector<Point3DRec> points_of(const ItemRec& item, int count)
{
    std::vector<Point3DRec> points;
    // Samples count + 1 points at centre + cos t·u + sin t·v, with t going from start over the
    // sweep, negated when the item runs clockwise. z is set to 0.
    const auto along = [&](const Point3DRec& centre, const Point3DRec& u, const Point3DRec& v,
                           double start, double end, int32_t direction) {
        const double sweep = sweep_of(start, end, direction) * (direction < 0 ? -1 : 1);
        for (int i = 0; i <= count; ++i) {
            const double t = start + sweep * i / count;
            points.push_back({centre.x + std::cos(t) * u.x + std::sin(t) * v.x,
                              centre.y + std::cos(t) * u.y + std::sin(t) * v.y, 0});
        }
    };
    switch (item.it_Header.ih_ItemType) {
    case DXFItemArc: {
        const ArcRec& arc = item.it_Arc;
        along(arc.ar_Centre, {arc.ar_Radius, 0, 0}, {0, arc.ar_Radius, 0}, arc.ar_Start, arc.ar_End,
              arc.ar_Dir);
        break;
    }
    case DXFItemEllipse: {
        const EllipseRec& e = item.it_Ellipse;
        // The minor axis is the major axis turned a quarter counterclockwise and scaled by the
        // ratio. For a major axis of (-4, 0) and ratio 0.5 it is (0, -2).
        const Point3DRec minor{-e.el_MajorAxis.y * e.el_Ratio, e.el_MajorAxis.x * e.el_Ratio, 0};
        along(e.el_Centre, e.el_MajorAxis, minor, e.el_Start, e.el_End, e.el_Dir);
        break;
    }
    case DXFItemPolyline:
        // Polyline vertices are taken as they are, with their z kept and count ignored. Item types
        // not listed give an empty list.
        for (int32_t i = 0; i < item.it_Polyline.pl_NumVertices; ++i)
            points.push_back(item.it_Polyline.pl_Vertices[i].vx_Point);
        break;
    default:
        break;
    }
    return points;
}

// The farthest that a point of from lies from the path through the points of to, with
// both moved by -origin and divided by size, so that curves of any size compare alike.
// NaN when a point is not a number.
double farthest_from_path(const std::vector<Point3DRec>& from, const std::vector<Point3DRec>& to,
                          const Point3DRec& origin, double size)
{
    const auto scaled = [&](const Point3DRec& p) {
        // Moves by origin and divides by size, so a tolerance of 1e-4 means a ten-thousandth of
        // the curve's size at any scale.
        return std::pair{(p.x - origin.x) / size, (p.y - origin.y) / size};
    };
    double worst = 0.0;
    for (const Point3DRec& point : from) {
        const auto [px, py] = scaled(point);
        double nearest = std::numeric_limits<double>::infinity();
        for (size_t i = 0; i < to.size(); ++i) {
            const auto [ax, ay] = scaled(to[i]);
            // Each point of `to` starts a segment to the next point. The last segment has both
            // ends on the last point, so it measures the distance to that point.
            const auto [bx, by] = scaled(to[std::min(i + 1, to.size() - 1)]);
            const double dx = bx - ax;
            const double dy = by - ay;
            const double length = dx * dx + dy * dy;
            const double t =
                length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0;
            const double distance = std::hypot(px - ax - t * dx, py - ay - t * dy);
            if (!(distance >= nearest))
                nearest = distance;
        }
        if (!(nearest <= worst))
            worst = nearest;
    }
    return worst;
}

// Circles, arcs and conic arcs under matrices of every scale are read into their exact
// image: an ARC or ELLIPSE of the image's axes, or, when the image's minor axis is
// below a millionth of its major one (seen edge on), the straight stretch that it
// covers, whatever the size. An image beyond the range of doubles is refused, and the
// read goes on. The items' curves and their pictures, drawn through a window fitted to
// the image, are compared with the curve mapped by the matrix from the file's numbers.
TEST(IgesCurves, ArcsAndConicsOfAnySizeUnderAnyMatrixAreTheirExactImage)
{
    const std::string tilted_60 =
        "0.5,0.,0.8660254037844386,0.,0.,1.,0.,0.,-0.8660254037844386,0.,0.5,0.";
    const std::string edge_on = "0.,0.,1.,0.,0.,1.,0.,0.,-1.,0.,0.,0.";
    // The curve in its definition plane: (rx cos a, ry sin a, 0) for a from start over
    // sweep.
    struct Source {
        // rx and ry are the half axes in the definition plane. The curve starts at the angle start
        // and covers sweep.
        double rx, ry, start, sweep;
    };
    struct Row {
        const char* name;
        Entity curve;
        std::string matrix; // empty: none
        Source source;
        int32_t type; // of the item made; 0 when the entry is refused
        double major; // the image's major half axis (an ARC's radius)
        double ratio; // of an ELLIPSE
    };
    // The conic x² + 4y² = 16 from (4, 0) to (-4, 0), the upper half of the 4 by 2 ellipse.
    const Source conic_half{4, 2, 0, kPi};
    const Entity conic{104, "1.,0.,4.,0.,0.,-16.,0.,4.,0.,-4.,0.;"};
    // clang-format off
    const Row rows[] = {
        {"a circle 2e-6 across tilted 60 degrees",
         {100, "0.,0.,0.,1.D-6,0.,1.D-6,0.;"}, tilted_60,
         {1e-6, 1e-6, 0, 2 * kPi}, DXFItemEllipse, 1e-6, 0.5},
        {"a circle of radius 1e-4 under diag(1e-4, 1e-3)",
         {100, "0.,0.,0.,1.D-4,0.,1.D-4,0.;"}, "1.D-4,0.,0.,0.,0.,1.D-3,0.,0.,0.,0.,1.,0.",
         {1e-4, 1e-4, 0, 2 * kPi}, DXFItemEllipse, 1e-7, 0.1},
        {"a circle under diag(1e-7, 3e-7), which keeps no circle round",
         {100, "0.,0.,0.,1.,0.,1.,0.;"}, "1.D-7,0.,0.,0.,0.,3.D-7,0.,0.,0.,0.,1.,0.",
         {1, 1, 0, 2 * kPi}, DXFItemEllipse, 3e-7, 1.0 / 3},
        // The shear's principal stretches are the golden ratio and its inverse.
        {"a half circle sheared at a scale of 1e-9",
         {100, "0.,0.,0.,2.,0.,-2.,0.;"}, "1.D-9,1.D-9,0.,0.,0.,1.D-9,0.,0.,0.,0.,1.,0.",
         {2, 2, 0, kPi}, DXFItemEllipse, 2e-9 * 1.618033988749895, 0.3819660112501051},
        {"a conic arc 1e-7 across tilted about x",
         conic, "1.D-8,0.,0.,0.,0.,5.D-9,-8.660254037844386D-9,0.,0.,8.660254037844386D-9,5.D-9,0.",
         conic_half, DXFItemEllipse, 4e-8, 0.25},
        {"a circle of radius 1e-7",
         {100, "0.,0.,0.,1.D-7,0.,1.D-7,0.;"}, "",
         {1e-7, 1e-7, 0, 2 * kPi}, DXFItemArc, 1e-7, 1},
        {"a quarter arc of radius 1e-7",
         {100, "0.,0.,0.,1.D-7,0.,0.,1.D-7;"}, "",
         {1e-7, 1e-7, 0, kPi / 2}, DXFItemArc, 1e-7, 1},
        {"a quarter arc of radius 1e-7 tilted 60 degrees",
         {100, "0.,0.,0.,1.D-7,0.,0.,1.D-7;"}, tilted_60,
         {1e-7, 1e-7, 0, kPi / 2}, DXFItemEllipse, 1e-7, 0.5},
        {"a conic arc under 1e300 times the identity",
         conic, "1.D300,0.,0.,0.,0.,1.D300,0.,0.,0.,0.,1.D300,0.",
         conic_half, DXFItemEllipse, 4e300, 0.5},
        {"a circle under 1e300 times a doubling along x",
         {100, "0.,0.,0.,1.,0.,1.,0.;"}, "2.D300,0.,0.,0.,0.,1.D300,0.,0.,0.,0.,1.,0.",
         {1, 1, 0, 2 * kPi}, DXFItemEllipse, 2e300, 0.5},
        {"a circle of radius 1e6 tilted 60 degrees",
         {100, "0.,0.,0.,1.D6,0.,1.D6,0.;"}, tilted_60,
         {1e6, 1e6, 0, 2 * kPi}, DXFItemEllipse, 1e6, 0.5},
        {"a circle 2e-6 across turned edge on",
         {100, "0.,0.,0.,1.D-6,0.,1.D-6,0.;"}, edge_on,
         {1e-6, 1e-6, 0, 2 * kPi}, DXFItemPolyline, 1e-6, 0},
        // A ratio below the least an ellipse may have.
        {"a circle of radius 1000 a billionth from edge on",
         {100, "0.,0.,0.,1000.,0.,1000.,0.;"}, "1.D-9,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.",
         {1000, 1000, 0, 2 * kPi}, DXFItemPolyline, 1000, 0},
        {"a conic arc under 1e308 times the identity",
         conic, "1.D308,0.,0.,0.,0.,1.D308,0.,0.,0.,0.,1.D308,0.",
         conic_half, 0, 0, 0},
        {"a circle of radius 1e10 under 1e300 times the identity",
         {100, "0.,0.,0.,1.D10,0.,1.D10,0.;"}, "1.D300,0.,0.,0.,0.,1.D300,0.,0.,0.,0.,1.,0.",
         {1e10, 1e10, 0, 2 * kPi}, 0, 0, 0},
        {"a circle moved beyond the doubles",
         {100, "0.,1.D308,0.,1.1D308,0.,1.1D308,0.;"}, "1.,0.,0.,1.7D308,0.,1.,0.,0.,0.,0.,1.,0.",
         {1e307, 1e307, 0, 2 * kPi}, 0, 0, 0},
    };
    // clang-format on
    constexpr int kSide = 200;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IgesFile file;
        Entity curve = row.curve;
        file.entities = {curve};
        if (!row.matrix.empty()) {
            file.entities[0].matrix = de(1);
            file.entities.push_back(matrix(row.matrix));
        }
        // The read goes on after a refused entry.
        if (row.type == 0)
            file.entities.push_back({110, "5.,6.,0.,7.,8.,0.;"});
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get()), 0);
        EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
        if (drawing->dxf_ItemBuffer.ib_N != 1)
            continue;
        const ItemRec& item = *top(drawing, 0);
        if (row.type == 0) {
            EXPECT_EQ(item.it_Header.ih_ItemType, DXFItemLine) << "the image was not refused";
            continue;
        }
        EXPECT_EQ(item.it_Header.ih_ItemType, row.type);
        // Checks the size only when both the made and the expected item are ellipses, so a wrong
        // type is reported once and does not also dereference the wrong union member.
        if (item.it_Header.ih_ItemType == DXFItemEllipse && row.type == DXFItemEllipse) {
            const EllipseRec& ellipse = item.it_Ellipse;
            EXPECT_NEAR(std::hypot(ellipse.el_MajorAxis.x, ellipse.el_MajorAxis.y) / row.major, 1,
                        1e-9);
            EXPECT_NEAR(ellipse.el_Ratio, row.ratio, 1e-9);
        } else if (item.it_Header.ih_ItemType == DXFItemArc && row.type == DXFItemArc) {
            EXPECT_NEAR(item.it_Arc.ar_Radius / row.major, 1, 1e-9);
        }

        // The curve mapped by the matrix, from the file's numbers.
        const std::vector<double> r = row.matrix.empty() ? matrix_values("1,0,0,0,0,1,0,0,0,0,1,0")
                                                         : matrix_values(row.matrix);
        std::vector<Point3DRec> expected;
        for (int i = 0; i <= 720; ++i) {
            const double a = row.source.start + row.source.sweep * i / 720;
            const double x = row.source.rx * std::cos(a);
            const double y = row.source.ry * std::sin(a);
            expected.push_back({r[0] * x + r[1] * y + r[3], r[4] * x + r[5] * y + r[7], 0});
        }
        // Every curve that is kept here is centred at the origin of its plane, so the matrix's
        // translation is the image's centre.
        const Point3DRec centre{r[3], r[7], 0};
        const std::vector<Point3DRec> drawn = points_of(item, 720);
        EXPECT_LE(farthest_from_path(drawn, expected, centre, row.major), 1e-4)
            << "a point off the image";
        EXPECT_LE(farthest_from_path(expected, drawn, centre, row.major), 1e-4)
            << "a piece of the image missing";

        // The picture through a window 2.5 major half axes wide about the centre.
        gdi_test::MemorySurface surface(kSide, kSide);
        surface.fill(0);
        // The window spans 2.5 major half axes, so the curve fills most of the 200 pixels at any
        // scale and pixel tolerances stay the same.
        const double half = 1.25 * row.major;
        drawing->dxf_DrwgSize =
            Rectangle2DRec{{centre.x - half, centre.y - half}, {centre.x + half, centre.y + half}};
        RectangleRec view{0, 0, kSide, kSide};
        ShowDXFDrawing(surface.dc(), drawing.get(), &view);
        std::vector<Point3DRec> ink;
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                if (surface.at(x, y) != 0)
                    ink.push_back({double(x), double(y), 0});
            }
        }
        EXPECT_FALSE(ink.empty()) << "nothing drawn";
        std::vector<Point3DRec> pixels;
        for (const Point3DRec& p : expected) {
            // Maps the expected points into the same 200-pixel frame as the window, with y
            // flipped.
            pixels.push_back({(p.x - centre.x + half) / (2 * half) * kSide,
                              kSide - (p.y - centre.y + half) / (2 * half) * kSide, 0});
        }
        // Pixels stray by their rounding, by the chords of ellipses and, for a whole
        // circle drawn at once, by the rounding of its box.
        EXPECT_LE(farthest_from_path(ink, pixels, {}, 1), 2) << "a pixel off the image";
        EXPECT_LE(farthest_from_path(pixels, ink, {}, 1), 2) << "a piece of the image not drawn";
    }
}

// A turn or a mirror keeps a circle round, so an arc under it stays an ARC: its angles
// are the directions of its mapped ends and its direction turns with a mirror, whatever
// its radius. Arcs of a quarter, a half and three quarters of a turn under quarter,
// half and three-quarter turns and two mirrors, at radii from 1 down to 1e-300, are
// compared with the arc mapped by the matrix from the file's numbers, relative to the
// radius.
TEST(IgesCurves, TinyArcsUnderTurnsAndMirrorsKeepTheirSweepAndDirection)
{
    struct Turn {
        const char* name;
        std::string matrix;
    };
    // The first three are proper turns, with determinant +1. The last two are mirrors, with
    // determinant -1, so they must reverse the direction.
    const Turn turns[] = {
        {"a quarter turn", "0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0."},
        {"a half turn", "-1.,0.,0.,0.,0.,-1.,0.,0.,0.,0.,1.,0."},
        {"a three-quarter turn", "0.,1.,0.,0.,-1.,0.,0.,0.,0.,0.,1.,0."},
        {"a mirror across y", "-1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0."},
        {"a mirror across the diagonal", "0.,1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0."},
    };
    const double sweeps[] = {kPi / 2, kPi, 3 * kPi / 2};
    // Radii are kept as file text, so the entry carries exactly the digits written, such as 6.D-7.
    // The matching double comes through matrix_values.
    const char* const radii[] = {"1.", "1.D-6", "6.D-7", "1.D-100", "1.D-300"};
    for (const char* radius_text : radii) {
        const double radius = matrix_values(radius_text)[0];
        for (const double sweep : sweeps) {
            // The end of the arc, on an axis, as the file writes it.
            const int quarter = static_cast<int>(std::lround(sweep / (kPi / 2)));
            const std::string zero = "0.";
            const std::string minus = std::string("-") + radius_text;
            const std::string end_x = quarter == 2 ? minus : zero;
            // Quarter 1 ends at +r on y, quarter 3 at -r on y, and quarter 2 at -r on x.
            const std::string end_y = quarter == 1 ? radius_text : quarter == 3 ? minus : zero;
            const Entity arc{
                100, "0.,0.,0.," + std::string(radius_text) + ",0.," + end_x + "," + end_y + ";",
                0,   0,
                0,   de(1)};
            for (const Turn& turn : turns) {
                SCOPED_TRACE(std::string(radius_text) + ", sweep " + std::to_string(quarter) +
                             " quarters, " + turn.name);
                IgesFile file;
                file.entities = {arc, matrix(turn.matrix)};
                Drawing drawing;
                ASSERT_EQ(read_file(file, drawing.get()), 0);
                ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
                const ItemRec& item = *top(drawing, 0);
                ASSERT_EQ(item.it_Header.ih_ItemType, DXFItemArc);
                const ArcRec& image = item.it_Arc;
                // The radius is compared relative to itself. At 1e-300 an absolute tolerance would
                // accept anything.
                EXPECT_NEAR(image.ar_Radius / radius, 1, 1e-9);
                EXPECT_NEAR(sweep_of(image.ar_Start, image.ar_End, image.ar_Dir), sweep, 1e-9);
                const std::vector<double> r = matrix_values(turn.matrix);
                // The sign of the 2 by 2 determinant r0·r5 - r1·r4 gives the direction. For a
                // mirror across y it is (-1)(1) - 0 = -1, so the arc runs clockwise.
                EXPECT_EQ(image.ar_Dir, r[0] * r[5] - r[1] * r[4] < 0 ? -1 : 1);
                std::vector<Point3DRec> expected;
                for (int i = 0; i <= 360; ++i) {
                    const double a = sweep * i / 360;
                    const double x = radius * std::cos(a);
                    const double y = radius * std::sin(a);
                    // The expected arc from the file's numbers, mapped without translation, since
                    // every turn here has none.
                    expected.push_back({r[0] * x + r[1] * y, r[4] * x + r[5] * y, 0});
                }
                const std::vector<Point3DRec> drawn = points_of(item, 360);
                EXPECT_LE(farthest_from_path(drawn, expected, {}, radius), 1e-6)
                    << "a point off the image";
                EXPECT_LE(farthest_from_path(expected, drawn, {}, radius), 1e-6)
                    << "a piece of the image missing";
            }
        }
    }
}

// A conic arc is kept when it is a centred, axis-aligned real ellipse, judged by the
// ratios of its coefficients: the same ellipse written with its coefficients of any
// scale, and ellipses of any size, are read alike, with the arc's ends as parameters;
// a tilt (B) or a shift of the centre (D, E) that is small only in units is refused.
TEST(IgesCurves, ConicArcsAreJudgedByTheirShapeNotTheScaleOfTheirNumbers)
{
    struct Row {
        const char* name;
        std::string parameters; // A to F, ZT, the start and end points
        bool made;
        double major; // along x
        double start;
        double end;
    };
    // The first five rows describe one 2 to 1 ellipse: at coefficient scales 1e-9 and 1e9, and
    // written with the half-axis sizes themselves. The refused rows have B/A = 0.45, a centre
    // moved by 4.5e-7 on a radius of 1e-3, and A and C of opposite signs.
    const Row rows[] = {
        {"x^2/16 + y^2/4 = 1", "1.,0.,4.,0.,0.,-16.,0.,4.,0.,0.,2.;", true, 4, 0, kPi / 2},
        {"the same times 1e-9", "1.D-9,0.,4.D-9,0.,0.,-1.6D-8,0.,4.,0.,0.,2.;", true, 4, 0,
         kPi / 2},
        {"the same times 1e9", "1.D9,0.,4.D9,0.,0.,-1.6D10,0.,4.,0.,0.,2.;", true, 4, 0, kPi / 2},
        {"4e-4 by 2e-4 written as b^2, a^2, -a^2 b^2",
         "4.D-8,0.,1.6D-7,0.,0.,-6.4D-15,0.,4.D-4,0.,0.,2.D-4;", true, 4e-4, 0, kPi / 2},
        {"4e4 by 2e4 written as 1/a^2, 1/b^2, -1",
         "6.25D-10,0.,2.5D-9,0.,0.,-1.,0.,4.D4,0.,0.,2.D4;", true, 4e4, 0, kPi / 2},
        {"4e-4 by 2e-4 from pi/3",
         "1.D6,0.,4.D6,0.,0.,-0.16,0.,2.D-4,1.7320508075688772D-4,0.,2.D-4;", true, 4e-4, kPi / 3,
         kPi / 2},
        {"a circle turned by a B of 9e-7 beside A and C of 2e-6",
         "2.D-6,9.D-7,2.D-6,0.,0.,-1.,0.,707.,0.,0.,707.;", false, 0, 0, 0},
        {"a circle of radius 1e-3 whose centre D moves by 4.5e-7",
         "1.,0.,1.,9.D-7,0.,-1.D-6,0.,1.D-3,0.,0.,1.D-3;", false, 0, 0, 0},
        {"a small hyperbola", "1.D-8,0.,-1.D-8,0.,0.,-1.,0.,1.D4,0.,1.D4,1.D4;", false, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IgesFile file;
        file.entities = {{104, row.parameters}};
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get()), 0);
        EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, row.made ? 1 : 0);
        if (!row.made || drawing->dxf_ItemBuffer.ib_N != 1)
            continue;
        EXPECT_EQ(top(drawing, 0)->it_Header.ih_ItemType, DXFItemEllipse);
        const EllipseRec& ellipse = top(drawing, 0)->it_Ellipse;
        // A zero tolerance requires the centre to be exactly the origin, not just near it.
        expect_point(ellipse.el_Centre, 0, 0, 0, 0);
        EXPECT_NEAR(ellipse.el_MajorAxis.x / row.major, 1, 1e-12);
        EXPECT_EQ(ellipse.el_MajorAxis.y, 0);
        EXPECT_NEAR(ellipse.el_Ratio, 0.5, 1e-12);
        EXPECT_NEAR(ellipse.el_Start, row.start, 1e-9);
        EXPECT_NEAR(ellipse.el_End, row.end, 1e-9);
    }
}

// A parametric spline segment is straight when its bending terms are small beside the
// segment itself, not beside a unit: a quarter circle of any size, and over any span of
// its parameter, is an ARC; a straight segment of any size is a LINE.
TEST(IgesCurves, ParametricSplineSegmentsBendByTheirShapeNotTheirSize)
{
    // %.17G writes enough digits for each coefficient to read back as the same double.
    const auto number = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.17G", value);
        return std::string(text);
    };
    struct Row {
        const char* name;
        double size;
        double span; // of the parameter
        bool curved;
    };
    const Row rows[] = {
        {"a quarter circle of radius 1", 1, 1, true},
        {"a quarter circle of radius 1e-7", 1e-7, 1, true},
        {"a quarter circle of radius 1e7", 1e7, 1, true},
        {"a quarter circle of radius 1 over a span of 1000", 1, 1000, true},
        {"a quarter circle of radius 1e-7 over a span of 1e-3", 1e-7, 1e-3, true},
        {"a straight segment 1e-7 long", 1e-7, 1, false},
        {"a straight segment 1e7 long over a span of 1000", 1e7, 1000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const double k = row.size;
        const double s = row.span;
        // The quadratic through (1, 0), (cos 45, sin 45) and (0, 1), or the line from
        // (1, 0) to (0, 1), scaled by k with its parameter stretched by s.
        const double b = row.curved ? -0.171572875 : -1;
        const double c = row.curved ? -0.828427125 : 0;
        const double by = row.curved ? 1.828427125 : 1;
        // The parameters are type 3, degree 3, two dimensions, one segment, and breakpoints 0 and
        // s, then AX to DZ and the twelve end values.
        std::string text = "3,3,2,1,0," + number(s) + ",";
        text += number(k) + "," + number(k * b / s) + "," + number(k * c / s / s) + ",0,";
        text += "0," + number(k * by / s) + "," + number(k * c / s / s) + ",0,0,0,0,0,";
        text += "0,0,0,0," + number(k) + ",0,0,0,0,0,0,0;";
        IgesFile file;
        file.entities = {{112, text}};
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get()), 0);
        EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
        if (drawing->dxf_ItemBuffer.ib_N != 1)
            continue;
        const ItemRec& item = *top(drawing, 0);
        const int32_t type = row.curved ? DXFItemArc : DXFItemLine;
        EXPECT_EQ(item.it_Header.ih_ItemType, type);
        if (item.it_Header.ih_ItemType != type)
            continue;
        if (!row.curved) {
            // The straight row runs from (k, 0) to (0, k), so its end is checked to k × 1e-12.
            expect_point(item.it_Line.ln_End, 0, k, 0, k * 1e-12);
            continue;
        }
        const ArcRec& arc = item.it_Arc;
        expect_point(arc.ar_Centre, 0, 0, 0, k * 1e-6);
        EXPECT_NEAR(arc.ar_Radius / k, 1, 1e-6);
        EXPECT_NEAR(arc.ar_Start, 0, 1e-6);
        EXPECT_NEAR(arc.ar_End, kPi / 2, 1e-6);
        EXPECT_EQ(arc.ar_Dir, 1);
    }
}

// ---- Subfigures ---------------------------------------------------------------------------------

TEST(IgesSubfigures, DefinitionAndInstanceGiveABlockAndAPlacedInsert)
{
    // The instance turns by 90 degrees and moves by (10, 20): x -> 10 - y, y -> 20 + x.
    const Entity definition{308, "0,4HBOLT,1," + std::to_string(de(0) + 2) + ";"};
    const Entity member{110, "0,0,0,1,0,0;", 5, 0, 0, 0, kDependent};
    const Entity turn = matrix("0,-1,0,10,1,0,0,20,0,0,1,0");
    struct Row {
        const char* name;
        std::vector<Entity> entities;
        std::string instance;
        double scale;
    };
    const Row rows[] = {
        {"definition first", {definition, member, turn}, "1,1,2,0,2.5;", 2.5},
        {"instance first", {}, "", 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IgesFile file;
        if (row.entities.empty()) {
            // The instance comes before its definition; an omitted scale is 1.
            Entity later = definition;
            later.parameters = "0,4HBOLT,1," + std::to_string(de(2)) + ";";
            // Here the instance, entry 0, names the definition at entry 1 and the matrix at entry
            // 3. It omits the scale.
            file.entities = {
                {408, std::to_string(de(1)) + ",1,2,0;", 0, 0, 0, de(3)}, later, member, turn};
        } else {
            file.entities = row.entities;
            file.entities.push_back(
                {408, std::to_string(de(0)) + "," + row.instance.substr(2), 0, 0, 0, de(2)});
        }
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get()), 0);
        const ItemBufferRec& blocks = drawing->dxf_BlockItemBuffer;
        ASSERT_EQ(blocks.ib_N, 3);
        EXPECT_EQ(blocks.ib_Items[0]->it_Header.ih_ItemType, DXFItemBlock);
        // The block and its end are stored in the block buffer on layer 0. The block end carries
        // -1 in ih_Line.
        EXPECT_EQ(blocks.ib_Items[0]->it_Header.ih_Layer, 0);
        EXPECT_EQ(blocks.ib_Items[1]->it_Header.ih_ItemType, DXFItemLine);
        EXPECT_EQ(blocks.ib_Items[2]->it_Header.ih_ItemType, DXFItemEndBlock);
        EXPECT_EQ(blocks.ib_Items[2]->it_Header.ih_Line, -1);
        ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
        const InsertRec& insert = top(drawing, 0)->it_Insert;
        EXPECT_STREQ(insert.in_BlockName, "BOLT");
        EXPECT_EQ(insert.in_BlockIndex, 0) << "resolved after the converting pass";
        // The point (1, 2, 0) under x to 10 - y and y to 20 + x becomes (8, 21, 0).
        expect_point(insert.in_Point, 8, 21, 0);
        EXPECT_NEAR(insert.in_Rotation, kPi / 2, 1e-12) << "the translation is no rotation";
        expect_point(insert.in_Scale, row.scale, row.scale, row.scale);
        EXPECT_EQ(insert.in_ArrayKind, 1);
        EXPECT_EQ(insert.in_Rows, 1);
        EXPECT_EQ(insert.in_Columns, 1);
        // A single row and column with a row angle of pi/2 describe a plain insert. The extrusion
        // is the z axis.
        EXPECT_NEAR(insert.in_RowAngle, kPi / 2, 1e-15);
        expect_point(insert.in_Extrusion, 0, 0, 1);
    }
}

TEST(IgesSubfigures, ADefinitionInsideADefinitionConvertsNothing)
{
    IgesFile file;
    // OUTER lists INNER and the line. INNER also lists the line.
    file.entities = {
        {308, "0,5HOUTER,2," + std::to_string(de(1)) + "," + std::to_string(de(2)) + ";"},
        {308, "0,5HINNER,1," + std::to_string(de(2)) + ";", 0, 0, 0, 0, kDependent},
        {110, "0,0,0,1,0,0;", 0, 0, 0, 0, kDependent}};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    const ItemBufferRec& blocks = drawing->dxf_BlockItemBuffer;
    ASSERT_EQ(blocks.ib_N, 3);
    EXPECT_EQ(blocks.ib_Items[1]->it_Header.ih_ItemType, DXFItemLine);
    // INNER is neither made into a block nor recorded, and the line appears once inside OUTER.
    EXPECT_EQ(IsBlockKnown(&drawing->dxf_BlockIdentifierBuffer, "INNER", nullptr, nullptr), 0);
}

// ---- Surfaces -----------------------------------------------------------------------------------

// A trimmed surface (entity 0) on the surface entity 1, bounded by a curve on the
// surface (entity 2) whose model-space curve is entity 3; more entities follow.
IgesFile trimmed_surface(const Entity& surface, std::vector<Entity> more = {})
{
    IgesFile file;
    // The trimmed surface lists the surface, an outer flag of 1, zero inner boundaries and the
    // outer boundary. The boundary 142 names the surface and, as its model-space curve, the line
    // from (0, 0, 0) to (4, 0, 0).
    file.entities = {{144, std::to_string(de(1)) + ",1,0," + std::to_string(de(2)) + ";"},
                     surface,
                     {142, "1," + std::to_string(de(1)) + ",0," + std::to_string(de(3)) + ",1;", 0,
                      0, 0, 0, kDependent},
                     {110, "0,0,0,4,0,0;", 0, 0, 0, 0, kDependent}};
    for (Entity& entity : more)
        file.entities.push_back(entity);
    // The surface is marked dependent only after `more` is appended. With top_level set it then
    // converts only through the trimmed surface.
    file.entities[1].status = kDependent;
    return file;
}

TEST(IgesSurfaces, TrimmedSurfaceOnAPlaneIsOneComposite)
{
    Drawing drawing;
    // The plane has A, B, C, D = 0, 0, 1, 2 and the point (1, 2, 3). The composite keeps C, D and
    // the point.
    ASSERT_EQ(read_file(trimmed_surface({108, "0,0,1,2,0,1,2,3;"}), drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    const ItemRec* item = top(drawing, 0);
    ASSERT_EQ(item->it_Header.ih_ItemType, DXFItemComposite);
    EXPECT_EQ(item->it_Header.ih_Line, -1);
    const CompositeRec& composite = item->it_Composite;
    EXPECT_EQ(composite.cp_Kind, DXFCompositePlane);
    EXPECT_EQ(composite.cp_PlaneC, 1.0);
    EXPECT_EQ(composite.cp_PlaneD, 2.0);
    expect_point(composite.cp_PlanePoint, 1, 2, 3);
    ASSERT_EQ(composite.cp_Outer.ib_N, 1);
    expect_point(composite.cp_Outer.ib_Items[0]->it_Line.ln_End, 4, 0, 0);
    EXPECT_EQ(composite.cp_NumInner, 0);
}

TEST(IgesSurfaces, InnerBoundariesHaveAListEach)
{
    IgesFile file =
        trimmed_surface({108, "0,0,1,0,0,0,0,0;"},
                        {{142, "1,3,0," + std::to_string(de(5)) + ",1;", 0, 0, 0, 0, kDependent},
                         {100, "0,1,1,2,1,2,1;", 0, 0, 0, 0, kDependent}});
    // Rewrites the trimmed surface with two inner boundaries, both naming entry 4. Entry 4 names
    // the surface by 3, which is de(1), and has the arc at entry 5 as its curve.
    file.entities[0].parameters = std::to_string(de(1)) + ",1,2," + std::to_string(de(2)) + "," +
                                  std::to_string(de(4)) + "," + std::to_string(de(4)) + ";";
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    const CompositeRec& composite = top(drawing, 0)->it_Composite;
    ASSERT_EQ(composite.cp_NumInner, 2);
    for (int32_t i = 0; i < 2; ++i) {
        // Each inner boundary gets its own list holding its own arc item, even though both name
        // the same entry.
        ASSERT_EQ(composite.cp_Inner[i].ib_N, 1);
        EXPECT_EQ(composite.cp_Inner[i].ib_Items[0]->it_Header.ih_ItemType, DXFItemArc);
    }
}

TEST(IgesSurfaces, EachSurfaceKindFillsItsComposite)
{
    const std::string line_a = "0,0,0,4,0,0;";
    // Ruled surface of form 1 between entities 4 and 5, direction flag 1.
    {
        // Form 1 and direction flag 1 must give cp_Reversed 1. The second curve, the line at y =
        // 1, goes into cp_List2.
        Entity ruled{118, std::to_string(de(4)) + "," + std::to_string(de(5)) + ",1,0;"};
        ruled.form = 1;
        Drawing drawing;
        ASSERT_EQ(read_file(trimmed_surface(ruled, {{110, line_a, 0, 0, 0, 0, kDependent},
                                                    {110, "0,1,0,4,1,0;", 0, 0, 0, 0, kDependent}}),
                            drawing.get()),
                  0);
        const CompositeRec& composite = top(drawing, 0)->it_Composite;
        EXPECT_EQ(composite.cp_Kind, DXFCompositeRuled);
        EXPECT_EQ(composite.cp_List1.ib_N, 1);
        ASSERT_EQ(composite.cp_List2.ib_N, 1);
        expect_point(composite.cp_List2.ib_Items[0]->it_Line.ln_Start, 0, 1, 0);
        EXPECT_EQ(composite.cp_Reversed, 1);
        EXPECT_EQ(composite.cp_ArcLength, 0);
    }
    // Surface of revolution: a line axis, an arc generatrix.
    {
        // The axis runs from (1, 2, 3) to (1, 2, 8), so the composite keeps its start and the
        // unnormalised direction (0, 0, 5). The arc is the generatrix, and the end angle is 3.14.
        Entity revolution{120, std::to_string(de(4)) + "," + std::to_string(de(5)) + ",0,3.14;"};
        Drawing drawing;
        ASSERT_EQ(read_file(trimmed_surface(revolution,
                                            {{110, "1,2,3,1,2,8;", 0, 0, 0, 0, kDependent},
                                             {100, "0,0,0,1,0,0,1;", 0, 0, 0, 0, kDependent}}),
                            drawing.get()),
                  0);
        const CompositeRec& composite = top(drawing, 0)->it_Composite;
        EXPECT_EQ(composite.cp_Kind, DXFCompositeRevolution);
        expect_point(composite.cp_AxisPoint, 1, 2, 3);
        expect_point(composite.cp_AxisDirection, 0, 0, 5);
        ASSERT_EQ(composite.cp_List3.ib_N, 1);
        EXPECT_EQ(composite.cp_List3.ib_Items[0]->it_Header.ih_ItemType, DXFItemArc);
        EXPECT_EQ(composite.cp_EndAngle, 3.14);
    }
    // An axis that is no line keeps nothing.
    {
        // Both pointers name a point, so the composite keeps its kind but no generatrix and an end
        // angle of 0.
        Entity revolution{120, std::to_string(de(4)) + "," + std::to_string(de(4)) + ",0,3.14;"};
        Drawing drawing;
        ASSERT_EQ(read_file(trimmed_surface(revolution, {{116, "1,2,3;", 0, 0, 0, 0, kDependent}}),
                            drawing.get()),
                  0);
        const CompositeRec& composite = top(drawing, 0)->it_Composite;
        EXPECT_EQ(composite.cp_Kind, DXFCompositeRevolution);
        EXPECT_EQ(composite.cp_List3.ib_N, 0);
        EXPECT_EQ(composite.cp_EndAngle, 0.0);
    }
    // Tabulated cylinder: the second copy of the directrix moves to the generatrix end.
    {
        // The directrix runs from (1, 0, 0) to (2, 0, 0) in inches, and the generatrix ends at (1,
        // 0, 5). The copy moves by (0, 0, 5), so in millimetres it starts at (25.4, 0, 127).
        IgesFile file = trimmed_surface({122, std::to_string(de(4)) + ",1,0,5;"},
                                        {{110, "1,0,0,2,0,0;", 0, 0, 0, 0, kDependent}});
        file.unit_flag = 1;
        Drawing drawing;
        ASSERT_EQ(read_file(file, drawing.get(), IGESUnitsInchToMm), 0);
        const CompositeRec& composite = top(drawing, 0)->it_Composite;
        EXPECT_EQ(composite.cp_Kind, DXFCompositeRuled);
        EXPECT_EQ(composite.cp_ArcLength, 1);
        ASSERT_EQ(composite.cp_List1.ib_N, 1);
        ASSERT_EQ(composite.cp_List2.ib_N, 1);
        expect_point(composite.cp_List1.ib_Items[0]->it_Line.ln_Start, 25.4, 0, 0);
        expect_point(composite.cp_List2.ib_Items[0]->it_Line.ln_Start, 25.4, 0, 127);
        expect_point(composite.cp_List2.ib_Items[0]->it_Line.ln_End, 50.8, 0, 127);
    }
    // Bilinear B-spline surface: points run with the first index fastest.
    {
        // Upper indices 1 and 1 and degrees 1 and 1 give knots 0, 0, 1, 1 in each direction and
        // weights 1, 1, 1, 0.5. The four points are (0, 0, 0), (1, 0, 0), (0, 1, 0) and (1, 1, 1).
        Entity surface{128, "1,1,1,1,0,0,1,0,0,0,0,1,1,0,0,1,1,1,1,1,0.5,"
                            "0,0,0,1,0,0,0,1,0,1,1,1,0,1,0,1;"};
        Drawing drawing;
        ASSERT_EQ(read_file(trimmed_surface(surface), drawing.get()), 0);
        const CompositeRec& composite = top(drawing, 0)->it_Composite;
        EXPECT_EQ(composite.cp_Kind, DXFCompositeBSpline);
        EXPECT_EQ(composite.cp_DegreeU, 1);
        EXPECT_EQ(composite.cp_NumKnotsU, 4u);
        EXPECT_EQ(composite.cp_NumU, 2u);
        EXPECT_EQ(composite.cp_NumV2, 2u);
        // The second point in the file lands at [1][0], because the first index counts along U.
        expect_point(composite.cp_Points[1][0], 1, 0, 0);
        expect_point(composite.cp_Points[0][1], 0, 1, 0);
        expect_point(composite.cp_Points[1][1], 1, 1, 1);
        EXPECT_EQ(composite.cp_Weights[1][1], 0.5);
        EXPECT_EQ(composite.cp_EndU, 1.0);
        ASSERT_EQ(composite.cp_Outer.ib_N, 1);
    }
}

// A caller learns of them: a file of untrimmed surfaces is no empty file.
TEST(IgesSurfaces, SurfacesOutsideACompositeMakeNothingAndAreReported)
{
    IgesFile file;
    // Every surface type, and a curve on a surface, standing at top level. None is converted.
    file.entities = {{108, "0,0,1,0,0,0,0,0;"}, {118, "0,0,1,0;"},           {120, "0,0,0,1;"},
                     {122, "0,0,0,1;"},         {128, "1,1,1,1,0,0,1,0,0;"}, {142, "1,0,0,0,1;"}};
    std::vector<int32_t> reported;
    Drawing drawing;
    // Each is reported once in file order, so a caller can tell surfaces were present even though
    // the drawing stays empty.
    ASSERT_EQ(read_text(write_iges(file), drawing.get(), 0, 1, count_types, &reported), 0);
    EXPECT_EQ(reported, (std::vector<int32_t>{108, 118, 120, 122, 128, 142}));
    EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 0);
}

// ---- References that would never end --------------------------------------------------------------

TEST(IgesReferences, EntriesReferringToThemselvesOrEachOtherConvertOncePerChain)
{
    IgesFile file;
    // Entity 0 names itself and entity 1; entity 1 names entity 0 and the line.
    file.entities = {{102, "2," + std::to_string(de(0)) + "," + std::to_string(de(1)) + ";"},
                     {102, "2," + std::to_string(de(0)) + "," + std::to_string(de(2)) + ";", 0, 0,
                      0, 0, kDependent},
                     {110, "0,0,0,1,0,0;", 0, 0, 0, 0, kDependent}};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
}

TEST(IgesReferences, SharedReferencesThatMultiplyAreRefusedInsteadOfRunningAway)
{
    // Forty composite curves, each naming the next one twice: 2^40 conversions.
    IgesFile file;
    // Each of the 40 curves names the next one twice, giving 2^40 paths to the line. The read must
    // fail with IoErrObjectInvalid instead of walking them.
    constexpr size_t kLevels = 40;
    for (size_t i = 0; i < kLevels; ++i) {
        const std::string next = std::to_string(de(i + 1));
        file.entities.push_back(
            {102, "2," + next + "," + next + ";", 0, 0, 0, 0, i == 0 ? 0 : kDependent});
    }
    file.entities.push_back({110, "0,0,0,1,0,0;", 0, 0, 0, 0, kDependent});
    Drawing drawing;
    EXPECT_EQ(read_file(file, drawing.get()), IoErrObjectInvalid);
}

TEST(IgesReferences, CountsBeyondTheParametersRefuseTheEntity)
{
    IgesFile file;
    // Each entry announces about two billion values but gives only a few. Each is refused alone,
    // and the final line is still made.
    file.entities = {{106, "1,2000000000,0,0,0,1,1;"},
                     {126, "2000000000,3,0,0,0,0;"},
                     {112, "3,3,2,2000000000,0;"},
                     {102, "2000000000,3;"},
                     {212, "2000000000;"},
                     {110, "0,0,0,1,0,0;"}};
    Drawing drawing;
    ASSERT_EQ(read_file(file, drawing.get()), 0);
    ASSERT_EQ(drawing->dxf_ItemBuffer.ib_N, 1);
    EXPECT_EQ(top(drawing, 0)->it_Header.ih_ItemType, DXFItemLine);
}

// ---- Damaged input and memory -----------------------------------------------------------------------

IgesFile every_kind()
{
    // One entry of each converted kind. This gives nine top-level items: the composite, arc,
    // ellipse, polyline, spline segment, point, B-spline, note text and insert, plus a three-item
    // block.
    IgesFile file = trimmed_surface({108, "0,0,1,0,0,0,0,0;"});
    const auto add = [&](Entity entity) { file.entities.push_back(std::move(entity)); };
    add({100, "0,0,0,2,0,0,2;"});
    add({104, "1,0,4,0,0,-16,0,4,0,0,2;"});
    add({106, "1,3,0.5,0,0,1,0,1,1;"});
    add({112, "3,3,2,1,0,1,0,1,0,0,0,2,0,0,0,0,0,0,1,0,0,0,2,0,0,0,0,0,0,0;"});
    add({116, "7,8,9;"});
    add({126, "1,1,0,0,1,0,0,0,1,1,1,1,0,0,0,2,2,0,0,1;"});
    add({212, "1,5,10,2,1,0,0,0,0,1,2,0,5HHELLO;"});
    const size_t member = file.entities.size();
    add({110, "0,0,0,1,0,0;", 0, 0, 0, 0, kDependent});
    add({308, "0,4HPART,1," + std::to_string(de(member)) + ";"});
    // The instance names the definition just before it and, as its matrix, the entry after itself.
    add({408, std::to_string(de(member + 1)) + ",1,2,0,2;", 0, 0, 0, de(member + 3)});
    add(matrix("0,-1,0,10,1,0,0,20,0,0,1,0"));
    return file;
}

TEST(IgesDamage, EveryCutOfAFileEndsCleanly)
{
    const std::string text = write_iges(every_kind());
    {
        Drawing drawing;
        ASSERT_EQ(read_text(text, drawing.get()), 0);
        // The whole text gives all nine items before any cut is tried.
        EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 9);
    }
    // Cuts every 7th length, so the cuts fall in each section and in the middle of records.
    for (size_t length = 0; length < text.size(); length += 7) {
        SCOPED_TRACE(length);
        Drawing drawing;
        const int32_t result = read_text(text.substr(0, length), drawing.get());
        // Only a cut inside the line end after the terminate record leaves a whole file.
        if (length + 1 < text.size()) {
            EXPECT_EQ(result, IoErrObjectInvalid);
        }
    }
}

TEST(IgesDamage, RunningOutOfMemoryGivesMinusOneNeverSuccessWithLostItems)
{
    const std::string text = write_iges(every_kind());
    // Once and from there on: a read that succeeds has every item, of every type and
    // layer, in order.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::vector<int32_t>> {
            Drawing drawing;
            // The stream is open before the countdown starts: only the reader's own
            // allocations fail.
            FileHandle* stream = OpenMemory(text.data(), text.size());
            EXPECT_NE(stream, nullptr);
            // arm runs the read with allocation failures armed and returns its result.
            const int32_t result = arm([&] {
                return halvern::ReadIGESStream(stream, drawing.get(), 0, 1, nullptr, nullptr);
            });
            Close(stream);
            if (result != 0) {
                // Any failing read must say IoErrNoMemory. A read that returned 0 but had lost
                // items would fail the item counts below.
                EXPECT_EQ(result, IoErrNoMemory);
                return std::nullopt;
            }
            EXPECT_EQ(drawing->dxf_ItemBuffer.ib_N, 9);
            EXPECT_EQ(drawing->dxf_BlockItemBuffer.ib_N, 3);
            std::vector<int32_t> made;
            // Returns the type and layer of every block item and then every top-level item, in
            // order. This is the list the sweep receives for each successful read.
            for (const ItemBufferRec* buffer :
                 {&drawing->dxf_BlockItemBuffer, &drawing->dxf_ItemBuffer})
                for (int32_t i = 0; i < buffer->ib_N; ++i) {
                    made.push_back(buffer->ib_Items[i]->it_Header.ih_ItemType);
                    made.push_back(buffer->ib_Items[i]->it_Header.ih_Layer);
                }
            return made;
        });
    // At least one armed allocation must actually have made a read fail.
    EXPECT_GT(counts.failed, 0u);
}

}

}

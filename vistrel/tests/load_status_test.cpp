// What the drawing object says about files it cannot read, or reads only in part: the
// sentence and the short words of each fault, and the fault that each kind of bad file
// gives (DXF, IGES and part files; DWG conversions are with the converter's tests).

#include "units/load_status.h"
#include "units/vector_object.h"

#include "drawing_files.h"
#include "undrawn_files.h"
#include "part_file_writer.h"
#include "test_support/temp_folder.h"

#include "halvern/drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

namespace load_status_tests {

using namespace vistrel;
using namespace drawing_files;
using namespace undrawn_files;
using test_support::TempFolder;

namespace {

QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The bytes of a file of vistrel/tests/data.
std::string data_file(const char* name)
{
    std::ifstream file(std::string(VISTREL_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(LoadStatus, EachFaultHasASentenceAndAShortForm)
{
    struct Row {
        TLoadStatus status;
        const char* sentence;
        const char* short_form;
    };
    const Row rows[] = {
        {{}, "", ""},
        {{TLoadFault::CannotOpen, -12, 0},
         "Cannot read a.dxf: the file cannot be opened",
         "Cannot open"},
        {{TLoadFault::NotADrawing, -25, 0},
         "Cannot read a.dxf: not a drawing file",
         "Not a drawing"},
        {{TLoadFault::Damaged, -25, 120}, "a.dxf is damaged near line 120", "Damaged, line 120"},
        {{TLoadFault::Damaged, -25, 0}, "a.dxf is damaged", "Damaged"},
        {{TLoadFault::NotAPart, -32, 0}, "Cannot read a.dxf: not a part file", "Not a part"},
        {{TLoadFault::Unsupported, -22, 0},
         "Cannot read a.dxf: binary or compressed IGES is not supported",
         "Unsupported IGES"},
        {{TLoadFault::NoMemory, -1, 0}, "Cannot read a.dxf: not enough memory", "Out of memory"},
        {{TLoadFault::NoConverter, 0, 0},
         "Cannot read a.dxf: the DWG converter DWG_DXF is missing",
         "No DWG converter"},
        {{TLoadFault::ConverterFailed, 0, 0},
         "Cannot read a.dxf: the DWG converter DWG_DXF could not be started",
         "Converter failed"},
        {{TLoadFault::NotConverted, 0, 0},
         "Cannot read a.dxf: the DWG converter made no drawing of it",
         "Not converted"},
        {{TLoadFault::NoDataFolder, 0, 0},
         "Cannot read a.dxf: there is no folder for its conversion",
         "No data folder"},
        {{TLoadFault::Failed, -24, 0}, "Cannot read a.dxf (error -24)", "Cannot read"},
        {{TLoadFault::Empty, -25, 0}, "a.dxf is empty", "Empty file"},
        {{TLoadFault::SurfacesOnly, 0, 0},
         "a.dxf holds only surfaces or solids, which are not drawn",
         "Only surfaces or solids"},
        {{TLoadFault::UndrawnOnly, 0, 0},
         "a.dxf holds only entities that are not drawn, such as hatches or dimensions",
         "No drawable entities"},
        {{TLoadFault::NothingToDraw, 0, 0}, "a.dxf holds nothing to draw", "Nothing to draw"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sentence);
        EXPECT_EQ(row.status.Failed(), row.status.Fault != TLoadFault::None);
        EXPECT_EQ(LoadMessage(QStringLiteral("a.dxf"), row.status).toStdString(), row.sentence);
        EXPECT_EQ(LoadMessageShort(row.status).toStdString(), row.short_form);
    }
}

// LINE entities as AutoCAD 2018 writes them: handles, owners and subclass markers,
// after a header and a layer table of the same kind.
std::string acad_lines(int count)
{
    Groups entities;
    for (int i = 0; i < count; ++i) {
        const std::string handle = std::to_string(0x100 + i);
        entities = entities + Groups{{0, "LINE"},
                                     {5, handle},
                                     {330, "1F"},
                                     {100, "AcDbEntity"},
                                     {8, "Outline"},
                                     {100, "AcDbLine"},
                                     {10, std::to_string(10.0 * i)},
                                     {20, "0.0"},
                                     {30, "0.0"},
                                     {11, std::to_string(10.0 * i + 5)},
                                     {21, "5.0"},
                                     {31, "0.0"}};
    }
    return dxf({section("HEADER", {{9, "$ACADVER"}, {1, "AC1032"}, {9, "$HANDSEED"}, {5, "2FF"}}),
                section("TABLES", {{0, "TABLE"},
                                   {2, "LAYER"},
                                   {5, "2"},
                                   {330, "0"},
                                   {100, "AcDbSymbolTable"},
                                   {70, "1"},
                                   {0, "LAYER"},
                                   {5, "10"},
                                   {330, "2"},
                                   {100, "AcDbSymbolTableRecord"},
                                   {100, "AcDbLayerTableRecord"},
                                   {2, "Outline"},
                                   {70, "0"},
                                   {62, "7"},
                                   {6, "Continuous"},
                                   {0, "ENDTAB"}}),
                section("ENTITIES", entities)});
}

// The first `count` lines of a text.
std::string first_lines(const std::string& text, int count)
{
    size_t end = 0;
    for (int line = 0; line < count && end != std::string::npos; ++line)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

int line_count(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A picture of one pixel, as any drawing folder may hold under a drawing's name.
const std::string
    kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89"
         "\0\0\0\rIDATx\x9c"
         "c\0\x01\0\0\x05\0\x01\r\n-\xb4\0\0\0\0IEND\xae"
         "B`\x82",
         67);

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

enum class Kind {
    Dxf,
    Iges,
    Part
};

struct BadFile {
    const char* name;
    Kind kind;
    std::string bytes;
    TLoadStatus status;
    bool shown;    // the load gives a drawing to show
    int32_t items; // top-level items read; kSome: some, not all
};

constexpr int32_t kSome = -1;

bool load(Tqxp_VectorObject& object, Kind kind, const QString& path)
{
    switch (kind) {
    case Kind::Dxf:
        return object.Load_Dxf(path);
    case Kind::Iges:
        return object.Load_Iges(path);
    case Kind::Part:
        return object.Load_Component(path);
    }
    return false;
}

TEST(LoadStatus, BadFilesOfEachKindSayWhyAndDamagedOnesShowWhatWasRead)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string whole = acad_lines(6);
    // Cut inside the fifth line, after its handle: once after a whole group, once after
    // the code of the next one. The four lines before it are read.
    const int before_entities = line_count(acad_lines(0)) - 4; // without ENDSEC and EOF
    const int cut_lines = before_entities + 4 * 24 + 4;
    const std::string cut = first_lines(whole, cut_lines);
    const std::string cut_in_group = first_lines(whole, cut_lines + 1);

    // A drawing that ends properly but refers to a file that breaks off: whole itself.
    folder.write("xref/part.dxf", cut);
    const std::string referring =
        dxf({section("BLOCKS", {{0, "BLOCK"},
                                {2, "XREF"},
                                {70, "4"},
                                {10, "0"},
                                {20, "0"},
                                {1, "xref/part.dxf"},
                                {0, "ENDBLK"}}),
             section("ENTITIES", line("0", 0, 0, 10, 5) +
                                     Groups{{0, "INSERT"}, {2, "XREF"}, {10, "0"}, {20, "0"}})});

    const std::string iges = read_file(std::string(TARVEK_SAMPLES_DIR) + "/flange.igs");
    // The flange's last entry with a parameter pointer past its parameters: the entries
    // before it are converted, and the damage is said at its line.
    std::string bad_entry = iges;
    const size_t last_entry = bad_entry.rfind("D0000021");
    ASSERT_NE(last_entry, std::string::npos);
    bad_entry.replace(last_entry - 72 + 8, 8, "     999");
    const auto bad_entry_line =
        static_cast<int32_t>(std::count(iges.begin(), iges.begin() + last_entry, '\n')) + 1;
    const std::string iges_cut = first_lines(iges, 20); // no terminate record
    std::string binary_iges(80, ' ');
    binary_iges[72] = 'B';

    const std::vector<uint8_t> part_bytes = kzv::write_part(kzv::Part{});
    const std::string part(part_bytes.begin(), part_bytes.end());
    std::string nest = part;
    nest[52] = 2; // another kind of the maker's files

    const BadFile rows[] = {
        {"cut.dxf", Kind::Dxf, cut, {TLoadFault::Damaged, -25, cut_lines}, true, 4},
        // Whole, but for the EOF group that many writers leave out.
        {"no_eof.dxf", Kind::Dxf, whole.substr(0, whole.rfind("  0\nEOF")), {}, true, 6},
        // The reader stops at the code that has no value.
        {"cut_in_group.dxf",
         Kind::Dxf,
         cut_in_group,
         {TLoadFault::Damaged, -25, cut_lines + 1},
         true,
         4},
        {"picture.dxf", Kind::Dxf, kPng, {TLoadFault::NotADrawing, -25, 0}, false, 0},
        {"empty.dxf", Kind::Dxf, "", {TLoadFault::Empty, -25, 0}, false, 0},
        {"blank.dxf", Kind::Dxf, "\r\n  \n\t\n", {TLoadFault::Empty, -25, 0}, false, 0},
        {"referring.dxf", Kind::Dxf, referring, {}, true, 2},
        {"whole.dxf", Kind::Dxf, whole, {}, true, 6},
        {"bad_entry.igs",
         Kind::Iges,
         bad_entry,
         {TLoadFault::Damaged, -25, bad_entry_line},
         true,
         kSome},
        {"cut.igs", Kind::Iges, iges_cut, {TLoadFault::Damaged, -25, 20}, false, 0},
        {"picture.igs", Kind::Iges, kPng, {TLoadFault::NotADrawing, -25, 0}, false, 0},
        {"empty.igs", Kind::Iges, "", {TLoadFault::Empty, -25, 0}, false, 0},
        {"binary.igs", Kind::Iges, binary_iges, {TLoadFault::Unsupported, -22, 0}, false, 0},
        {"cut.KZV", Kind::Part, part.substr(0, 200), {TLoadFault::Damaged, -24, 0}, false, 0},
        {"nest.KZV", Kind::Part, nest, {TLoadFault::NotAPart, -32, 0}, false, 0},
        {"picture.KZV", Kind::Part, kPng, {TLoadFault::NotADrawing, -24, 0}, false, 0},
        {"empty.KZV", Kind::Part, "", {TLoadFault::Empty, -24, 0}, false, 0},
    };
    for (const BadFile& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = q(folder.write(row.name, row.bytes));
        Tqxp_VectorObject object;
        EXPECT_EQ(load(object, row.kind, path), row.shown);
        const TLoadStatus& status = object.LoadStatus();
        EXPECT_EQ(static_cast<int>(status.Fault), static_cast<int>(row.status.Fault));
        EXPECT_EQ(status.Code, row.status.Code);
        EXPECT_EQ(status.Line, row.status.Line);
        const int32_t items = object.pInternal()->dxf_ItemBuffer.ib_N;
        if (row.items == kSome) {
            EXPECT_GT(items, 0);
        } else {
            EXPECT_EQ(items, row.items);
        }
        if (row.shown) {
            EXPECT_GT(object.Width(), 0.0);
        }
    }

    // The flange whole has more items than were read before its damaged entry.
    Tqxp_VectorObject flange;
    ASSERT_TRUE(flange.Load_Iges(q(folder.write("flange.igs", iges))));
    Tqxp_VectorObject damaged;
    ASSERT_TRUE(damaged.Load_Iges(q(folder.path("bad_entry.igs"))));
    EXPECT_LT(damaged.pInternal()->dxf_ItemBuffer.ib_N, flange.pInternal()->dxf_ItemBuffer.ib_N);

    // A file that is not there.
    Tqxp_VectorObject object;
    EXPECT_FALSE(object.Load_Dxf(q(folder.path("missing.dxf"))));
    EXPECT_EQ(object.LoadStatus(), (TLoadStatus{TLoadFault::CannotOpen, -12, 0}));
    // The next load starts afresh.
    ASSERT_TRUE(object.Load_Dxf(q(folder.path("whole.dxf"))));
    EXPECT_FALSE(object.LoadStatus().Failed());
}

// ---- Drawings that show nothing ----------------------------------------------------------

TEST(LoadStatus, DrawingsOfWhichNothingIsDrawnSayWhy)
{
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    IgesFile untrimmed;
    untrimmed.entities = {bspline_patch(10, 0), bspline_patch(20, 0)};
    IgesFile property;
    property.entities = {{406, "1,5HSTEEL;", 0, 0, 0, 0, 0, 15}};
    IgesFile no_entries;
    IgesFile one_line;
    one_line.entities = {{110, "0,0,0,10,0,0;"}};
    IgesFile dependent_lines;
    dependent_lines.entities = {{110, "0,0,0,10,0,0;", 0, 0, 0, 0, kDependent},
                                {110, "10,0,0,10,10,0;", 0, 0, 0, 0, kDependent}};

    struct Row {
        const char* name;
        Kind kind;
        std::string bytes;
        TLoadFault fault;
        int32_t items; // top-level items read
    };
    const Row rows[] = {
        {"hatches.dxf", Kind::Dxf,
         dxf({section("ENTITIES", acad_hatch("2A", 0, 0, 10) + acad_hatch("2B", 20, 0, 5))}),
         TLoadFault::UndrawnOnly, 0},
        {"dimension.dxf", Kind::Dxf, acad_dimension(), TLoadFault::UndrawnOnly, 1},
        {"proxy.dxf", Kind::Dxf,
         dxf({section("ENTITIES", {{0, "ACAD_PROXY_ENTITY"}, {8, "0"}, {90, "499"}, {91, "0"}})}),
         TLoadFault::UndrawnOnly, 0},
        // Points are kept but not drawn either.
        {"points.dxf", Kind::Dxf,
         dxf({section("ENTITIES", {{0, "POINT"}, {8, "0"}, {10, "1.0"}, {20, "2.0"}})}),
         TLoadFault::UndrawnOnly, 1},
        {"nothing.dxf", Kind::Dxf, dxf({section("ENTITIES", {})}), TLoadFault::NothingToDraw, 0},
        {"end_only.dxf", Kind::Dxf, dxf({}), TLoadFault::NothingToDraw, 0},
        // The lines of the block are drawn only where an INSERT places them.
        {"block_only.dxf", Kind::Dxf,
         dxf({section("BLOCKS", Groups{{0, "BLOCK"}, {2, "B"}, {10, "0"}, {20, "0"}} +
                                    line("0", 0, 0, 5, 5) + Groups{{0, "ENDBLK"}})}),
         TLoadFault::NothingToDraw, 0},
        {"trimmed.igs", Kind::Iges, iges_writer::write_iges(trimmed_patch()),
         TLoadFault::SurfacesOnly, 1},
        {"brep.igs", Kind::Iges, iges_writer::write_iges(brep_solid()), TLoadFault::SurfacesOnly,
         0},
        {"untrimmed.igs", Kind::Iges, iges_writer::write_iges(untrimmed), TLoadFault::SurfacesOnly,
         0},
        {"property.igs", Kind::Iges, iges_writer::write_iges(property), TLoadFault::UndrawnOnly, 0},
        {"no_entries.igs", Kind::Iges, iges_writer::write_iges(no_entries),
         TLoadFault::NothingToDraw, 0},
        {"empty_part.KZV", Kind::Part,
         [] {
             const std::vector<uint8_t> bytes = kzv::write_part(kzv::Part{});
             return std::string(bytes.begin(), bytes.end());
         }(),
         TLoadFault::NothingToDraw, 0},
        {"line.igs", Kind::Iges, iges_writer::write_iges(one_line), TLoadFault::None, 1},
        // Every entry physically dependent: none is converted on its own, and nothing
        // refers to them. A face of a solid and its parts, as a CAD program exports it;
        // lines alone.
        {"dependent_face.igs", Kind::Iges, data_file("dependent_face.igs"),
         TLoadFault::SurfacesOnly, 0},
        {"dependent_lines.igs", Kind::Iges, iges_writer::write_iges(dependent_lines),
         TLoadFault::UndrawnOnly, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = q(folder.write(row.name, row.bytes));
        Tqxp_VectorObject object;
        EXPECT_EQ(load(object, row.kind, path), row.fault == TLoadFault::None);
        EXPECT_EQ(static_cast<int>(object.LoadStatus().Fault), static_cast<int>(row.fault));
        EXPECT_EQ(object.pInternal()->dxf_ItemBuffer.ib_N, row.items);
    }
}

}

}

// The DXF writer: the text of whole files (golden files of an empty drawing), the
// groups of every entity type, blocks and block files, single items, exploded INSERTs,
// write failures, and drawings that survive a write and a read unchanged.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxf/dxf_entity_parser.h"
#include "test_support/drawing_fixture.h"
#include "halvern/halvern.h"
#include "osmark/errors.h"
#include "osmark/files.h"
#include "osmark/memory.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"
#include "test_support/child_process.h"
#include "test_support/temp_folder.h"

namespace dxf_writer_tests {

namespace {

namespace fs = std::filesystem;
using halvern_test::Drawing;
using halvern_test::vertex;

// Pi to double precision. The tests build angles from it, and the writer turns radians into
// degrees, so π/2 is expected as 90.0 and π/6 as 30.0.
constexpr double kPi = 3.141592653589793;

// ---------------------------------------------------------------------------------------
// Support

using test_support::TempFile;

// The golden files live in halvern/tests/data/dxf_writer, which the build names.
std::string golden(const char* name)
{
    // The directory comes from a macro the build defines. Binary mode keeps the CR LF line ends,
    // so the text compares byte for byte with what the writer produces.
    const fs::path path = fs::path(TARVEK_WRITER_GOLDEN_DIR) / name;
    std::ifstream file(path, std::ios::binary);
    // A missing golden file is recorded as a non-fatal failure. The read below then yields an
    // empty string, so the comparison against it fails too instead of the test stopping here.
    EXPECT_TRUE(file.good()) << path;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// One DXF group: the numeric code line and the value line that follows it. The defaulted equality
// lets whole group lists be checked with EXPECT_EQ, std::find and std::search.
struct Group {
    int code;
    std::string value;
    bool operator==(const Group&) const = default;
};
using Groups = std::vector<Group>;

// Lets googletest print a Group in failure messages as the code and then the quoted value, e.g. 10
// "1.5".
std::ostream& operator<<(std::ostream& out, const Group& group)
{
    return out << group.code << " \"" << group.value << "\"";
}

// The groups of DXF text whose lines end in CR LF.
Groups parse(const std::string& text)
{
    Groups groups;
    // at is the offset of the next unread line. Each call of line() takes the text up to the next
    // CR LF and steps past both characters.
    size_t at = 0;
    const auto line = [&]() {
        const size_t end = text.find("\r\n", at);
        // A tail without CR LF is recorded as a failure and at jumps to the end, so the while loop
        // stops after the current group.
        if (end == std::string::npos) {
            ADD_FAILURE() << "line without CR LF at " << at;
            at = text.size();
            return std::string();
        }
        std::string result = text.substr(at, end - at);
        at = end + 2;
        return result;
    };
    // Groups come as two lines each, code first. std::stoi skips leading spaces, so right-aligned
    // codes such as "  0" or " 10" give 0 and 10.
    while (at < text.size()) {
        const std::string code = line();
        const std::string value = line();
        groups.push_back(Group{std::stoi(code), value});
    }
    return groups;
}

// A write-only stream that collects what is written in memory, or fails every write.
class Sink {
public:
    // The FileHandle callbacks are captureless lambdas, so they convert to plain function
    // pointers. They reach this Sink only through fh_SystemHandle, which holds its address.
    Sink()
    {
        m_handle.fh_Flags = FileFlagWrite | FileFlagUnbuffered;
        m_handle.fh_SystemHandle = reinterpret_cast<uintptr_t>(this);
        // Closing reports success and does nothing, since the Sink owns nothing but its string.
        m_handle.fh_Close = [](uintptr_t) -> int32_t { return 1; };
        // Seeking is refused with -1: output only grows at its end.
        m_handle.fh_Seek = [](uintptr_t, int32_t, int32_t) -> int32_t { return -1; };
        // Reads report zero bytes done and a zero result.
        m_handle.fh_Read = [](uintptr_t, void*, int32_t, int32_t* done) -> int32_t {
            *done = 0;
            return 0;
        };
        // Every call is counted, failing or not. This lets a test see whether the writer tried
        // again after its first failure.
        m_handle.fh_Write = [](uintptr_t self, const void* bytes, int32_t count,
                               int32_t* done) -> int32_t {
            auto* sink = reinterpret_cast<Sink*>(self);
            ++sink->m_writes;
            // In failing mode nothing is stored, zero bytes are reported done and 0 is returned.
            // Otherwise all count bytes are appended and 1 is returned.
            if (sink->m_failing) {
                *done = 0;
                return 0;
            }
            sink->m_text.append(static_cast<const char*>(bytes), static_cast<size_t>(count));
            *done = count;
            return 1;
        };
    }
    // Copying is deleted because the handle stores this object's address. A copy's handle would
    // still write into the original.
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // The handle is valid only while this Sink lives. It is the stream the writer functions take
    // as their output.
    FileHandle* get() { return &m_handle; }
    const std::string& text() const { return m_text; }
    // Re-parses the whole collected text on each call, which also checks that every line ends in
    // CR LF.
    Groups groups() const { return parse(m_text); }
    int writes() const { return m_writes; }
    // Switches every later write to failure; nothing switches it back.
    void fail() { m_failing = true; }
    void clear() { m_text.clear(); }

private:
    // Value-initialised, so every handle field the constructor does not set is zero.
    FileHandle m_handle{};
    std::string m_text;
    int m_writes = 0;
    bool m_failing = false;
};

// The handle counter restarts at "64" with every whole-drawing file.
void reset_handles()
{
    // Writes a fresh drawing with all six section flags 0, so the output holds no section. Its use
    // here is the counter restart that a whole-drawing write performs.
    DXFDrawingRec drawing;
    NewDXFDrawing(&drawing);
    // ASSERT in a void helper returns only from the helper, not from the calling test, but the
    // failure is still recorded.
    ASSERT_EQ(WriteDXFSections("NIL:", &drawing, 0, 0, 0, 0, 0, 0, 0), 0);
}

Groups entity_groups(DXFDrawingRec* drawing, const ItemRec* item, int32_t version)
{
    // The counter is reset first, so the first handle in any expected 2005 or 2010 row is "64".
    // The new Sink then holds only this item and whatever the writer expands it into.
    reset_handles();
    Sink sink;
    WriteDXFEntity(sink.get(), drawing, item, version);
    return sink.groups();
}

// Collects the value of each group 0 in file order: entity names and markers such as SECTION,
// BLOCK and ENDBLK. Tests use it to compare the shape of output without its numbers.
std::vector<std::string> entity_names(const Groups& groups)
{
    std::vector<std::string> names;
    for (const Group& group : groups) {
        if (group.code == 0)
            names.push_back(group.value);
    }
    return names;
}

// The groups of one section, SECTION to ENDSEC.
Groups section(const Groups& file, const std::string& name)
{
    // Finds the first group 0 SECTION directly followed by group 2 with the name. The result runs
    // from that SECTION through the first ENDSEC after it, both included.
    for (size_t i = 0; i + 1 < file.size(); ++i) {
        if (file[i] == Group{0, "SECTION"} && file[i + 1] == Group{2, name}) {
            for (size_t end = i; end < file.size(); ++end) {
                if (file[end] == Group{0, "ENDSEC"})
                    return Groups(file.begin() + static_cast<std::ptrdiff_t>(i),
                                  file.begin() + static_cast<std::ptrdiff_t>(end) + 1);
            }
        }
    }
    // An absent section, or one without ENDSEC, gives an empty list.
    return {};
}

// Items and tables built for the tests.
ItemRec* make_item(Drawing& drawing, int32_t type, int32_t layer = 0, int32_t colour = 0,
                   int32_t line_type = 0)
{
    // Creates the item in the drawing's pool with the given layer, colour and line-type indices.
    // The defaults are index 0 of each table and colour 0.
    return CreateItem(type, 0, layer, colour, line_type, drawing.pool());
}

ItemRec* add_top(Drawing& drawing, ItemRec* item)
{
    // AddItem returning 1 counts as success. The top-level buffer is what the writer puts into
    // ENTITIES.
    EXPECT_EQ(AddItem(drawing.get(), &drawing->dxf_ItemBuffer, item), 1);
    return item;
}

// A block of the members, defined in the drawing; returns the name its INSERTs refer to.
char* add_block(Drawing& drawing, const char* name, std::initializer_list<ItemRec*> members,
                uint32_t block_flags = 0)
{
    // The index is read before anything is added, so it is the position of the BLOCK item. The
    // identifier records that position, and the block's members run from it to the following
    // ENDBLOCK.
    ItemBufferRec& items = drawing->dxf_BlockItemBuffer;
    const int32_t index = items.ib_N;
    ItemRec* block = make_item(drawing, DXFItemBlock);
    block->it_Header.ih_Flags = block_flags;
    EXPECT_EQ(AddItem(drawing.get(), &items, block), 1);
    for (ItemRec* member : members)
        EXPECT_EQ(AddItem(drawing.get(), &items, member), 1);
    EXPECT_EQ(AddItem(drawing.get(), &items, make_item(drawing, DXFItemEndBlock)), 1);
    EXPECT_EQ(AddBlockIdentifier(&drawing->dxf_BlockIdentifierBuffer, name, index, 0), 1);
    // The drawing keeps its own copy of the name. Fetching the stored pointer lets INSERTs refer
    // to that copy rather than to the caller's literal.
    char* stored = nullptr;
    IsBlockKnown(&drawing->dxf_BlockIdentifierBuffer, name, &stored, nullptr);
    return stored;
}

ItemRec* make_insert(Drawing& drawing, const char* name, Point3DRec at)
{
    // Both the stored name pointer and the block index of the insert are then filled by looking
    // the name up in the drawing.
    ItemRec* item = halvern_test::make_insert(drawing.pool(), nullptr, -1);
    IsBlockKnown(&drawing->dxf_BlockIdentifierBuffer, name, &item->it_Insert.in_BlockName,
                 &item->it_Insert.in_BlockIndex);
    item->it_Insert.in_Point = at;
    // A row angle of π/2 is the square layout: the exploded-insert test shows that π/3 here makes
    // even a single placement come out as its items.
    item->it_Insert.in_RowAngle = kPi / 2;
    // Extrusion along +z produces no groups. PlainInsertIsOneEntity shows that only another
    // direction adds groups 210 to 230.
    item->it_Insert.in_Extrusion = Point3DRec{0.0, 0.0, 1.0};
    return item;
}

void set_line_type(Drawing& drawing, const char* name, const char* description,
                   std::initializer_list<double> segments, uint32_t flags = 0)
{
    LineTypeTableRec& table = drawing->dxf_LineTypeTable;
    // The tests rely on GetLineType giving a valid index whether or not the name was already
    // present; EveryTypeWritesItsGroups uses a fresh name this way.
    const int32_t index = GetLineType(&table, name);
    LineTypeDataRec* entry = table.lt_LineTypes[index];
    entry->ld_Flags = flags;
    // A null description leaves the entry's description as it was, and no group 3 is then expected
    // for the line type.
    if (description != nullptr) {
        entry->ld_Description =
            static_cast<char*>(AllocVec(static_cast<uint32_t>(std::strlen(description) + 1)));
        std::strcpy(entry->ld_Description, description);
    }
    // Segments are stored as given, signs included. The writer derives the pattern length from
    // them: {0.5, -0.25} gives group 40 of 0.75, the sum of the absolute lengths, and group 73 of
    // 2, the count.
    entry->ld_NSegments = static_cast<int32_t>(segments.size());
    entry->ld_Segments =
        static_cast<double*>(AllocVec(static_cast<uint32_t>(segments.size() * sizeof(double))));
    std::copy(segments.begin(), segments.end(), entry->ld_Segments);
}

int32_t set_layer(Drawing& drawing, const char* name, uint32_t colour, int32_t line_type,
                  uint32_t flags = 0)
{
    LayerTableRec& table = drawing->dxf_LayerTable;
    // As with line types, a new name is relied on to yield a usable index. Colour, line-type index
    // and flags are then overwritten, and the index is returned for item headers.
    const int32_t index = GetLayer(&table, name);
    table.lt_Layers[index]->ld_Colour = colour;
    table.lt_Layers[index]->ld_LineType = line_type;
    table.lt_Layers[index]->ld_Flags = flags;
    return index;
}

// ---------------------------------------------------------------------------------------
// Numbers and groups

TEST(DxfWriterFormat, RealsHaveTenDecimalsWithoutTrailingZeros)
{
    // Values round to ten decimals: 2/3 becomes 0.6666666667 and 1.5e-10 becomes 0.0000000002.
    // Whole numbers keep one zero after the point. A result that rounds to zero, such as -0.0 or
    // -1e-11, loses its minus sign.
    const struct {
        double value;
        const char* text;
    } rows[] = {
        {0.0, "0.0"},
        {-0.0, "0.0"},
        {-0.5, "-0.5"},
        {12.0, "12.0"},
        {2.5, "2.5"},
        {-10.0, "-10.0"},
        {1.0 / 3.0, "0.3333333333"},
        {kPi, "3.1415926536"},
        {2.0 / 3.0, "0.6666666667"},
        {-1e-11, "0.0"}, // nothing left to carry a sign
        {0.00000000015, "0.0000000002"},
        {123456789.125, "123456789.125"},
        {1e20, "100000000000000000000.0"},
        {1.5e250, "1.5E+250"}, // too long for ten decimals
        {-2e300, "-2.0E+300"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        char buffer[DXF_REAL_BUFFER_SIZE];
        // The buffer is filled with 'x' first, so a missing terminator or a stray leftover byte
        // would show in the comparison.
        std::memset(buffer, 'x', sizeof buffer);
        // The function returns the buffer it was given; a null buffer yields null.
        EXPECT_EQ(DXFFormatReal(buffer, row.value), buffer);
        EXPECT_STREQ(buffer, row.text);
    }
    EXPECT_EQ(DXFFormatReal(nullptr, 1.0), nullptr);
}

TEST(DxfWriterFormat, LongestFixedRealsFitTheBuffer)
{
    // Just below -1e243 the ten-decimal text takes every byte of the buffer; one digit
    // more and it would be cut.
    char buffer[DXF_REAL_BUFFER_SIZE];
    // -9.99e242 has 243 digits before the point. The minus sign takes index 0 and the digits
    // indices 1 to 243, so the point lands at 244 and ".0" ends the text. -1e243 needs one digit
    // more and switches to exponent form.
    DXFFormatReal(buffer, -9.99e242);
    const std::string text = buffer;
    EXPECT_EQ(text.find('E'), std::string::npos) << text;
    EXPECT_EQ(text.substr(0, 4), "-999");
    EXPECT_EQ(text.find('.'), 244u);
    EXPECT_EQ(text.substr(text.size() - 2), ".0");
    DXFFormatReal(buffer, -1e243);
    EXPECT_STREQ(buffer, "-1.0E+243");
}

TEST(DxfWriterFormat, GroupsAreCodeRightAlignedAndValueWithCrLf)
{
    // A 1000-character value checks that values are not cut to any fixed line length.
    const std::string long_text(1000, 'w');
    const struct {
        int32_t code;
        const char* value;
        std::string text;
    } rows[] = {
        {0, "SECTION", "  0\r\nSECTION\r\n"},
        {10, "1.5", " 10\r\n1.5\r\n"},
        {100, "AcDbEntity", "100\r\nAcDbEntity\r\n"},
        {1071, "7", "1071\r\n7\r\n"},
        {1, nullptr, "  1\r\n\r\n"},
        {1, long_text.c_str(), "  1\r\n" + long_text + "\r\n"},
    };
    // The code is padded on the left to three characters, so 0 becomes "  0" and 10 " 10". Codes
    // with three or four digits, such as 100 and 1071, are written as they are. A null value
    // writes an empty value line.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        Sink sink;
        WriteDXFGroup(row.code, sink.get(), row.value);
        EXPECT_EQ(sink.text(), row.text);
    }
    // A null handle must be ignored: the call returns without writing anywhere.
    WriteDXFGroup(0, nullptr, "nothing happens");
}

TEST(DxfWriterFormat, HandlesCountUpInUpperCaseHexFromSixtyFour)
{
    // After a reset, twelve handles run from 64 to 6F in hexadecimal. Each is a group with code 5.
    reset_handles();
    Sink sink;
    for (int i = 0; i < 12; ++i)
        WriteDXFHandle(sink.get());
    const Groups groups = sink.groups();
    ASSERT_EQ(groups.size(), 12u);
    EXPECT_EQ(groups.front(), (Group{5, "64"}));
    // groups[10] is the eleventh handle: 0x64 + 10 = 0x6E, in upper case.
    EXPECT_EQ(groups[10], (Group{5, "6E"}));
    EXPECT_EQ(groups[11], (Group{5, "6F"}));
}

// ---------------------------------------------------------------------------------------
// Whole files

TEST(DxfWriterFile, EmptyDrawingMatchesGoldenFiles)
{
    // Versions 0, 1 and 2000 all produce the bytes of the version-0 golden file, while 2005 and
    // 2010 each have their own.
    const struct {
        int32_t version;
        const char* file;
    } rows[] = {
        {0, "empty_v0.dxf"},      {1, "empty_v0.dxf"},      {2000, "empty_v0.dxf"},
        {2005, "empty_2005.dxf"}, {2010, "empty_2010.dxf"},
    };
    // Each row builds a new drawing and writes a new temporary file, so nothing from an earlier
    // version reaches the comparison.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        DXFDrawingRec drawing;
        NewDXFDrawing(&drawing);
        TempFile file("empty.dxf");
        ASSERT_EQ(WriteDXFVersion(file.c_str(), &drawing, row.version), 0);
        EXPECT_EQ(file.text(), golden(row.file));
    }
    DXFDrawingRec drawing;
    NewDXFDrawing(&drawing);
    TempFile file("empty.dxf");
    // WriteDXF without a version gives the same bytes as version 0.
    ASSERT_EQ(WriteDXF(file.c_str(), &drawing), 0);
    EXPECT_EQ(file.text(), golden("empty_v0.dxf"));
}

TEST(DxfWriterFile, MinimalDialectHoldsTablesBlocksAndEntities)
{
    Drawing drawing;
    set_line_type(drawing, "DASHED", "Dashed __ __", {0.5, -0.25});
    // HIDDEN is marked not to be written, so DASHED is the only LTYPE record.
    set_line_type(drawing, "HIDDEN", nullptr, {0.1}, DXFEntryNotWritten);
    // WALLS is switched off by its flags, yet its expected LAYER record shows 70 "0" and colour 1,
    // with DASHED as its line type.
    const int32_t walls = set_layer(drawing, "WALLS", 1, 1, DXFLayerOff);
    // SKIP is marked not to be written and is absent from the table.
    set_layer(drawing, "SKIP", 2, 0, DXFEntryNotWritten);
    // Line-type index 7 does not exist in the table, so DOORS gets CONTINUOUS.
    set_layer(drawing, "DOORS", 5, 7); // no such line type
    add_block(drawing, "B", {halvern_test::make_line(drawing.pool(), 0, 0, 1, 0)});
    // The excluded block X is absent from BLOCKS; only B is written, with its LINE.
    add_block(drawing, "X", {halvern_test::make_line(drawing.pool(), 5, 5, 6, 6)}, DXFItemExcluded);
    // An identifier whose start index is -1 has no items behind it and produces no BLOCK record.
    EXPECT_EQ(AddBlockIdentifier(&drawing->dxf_BlockIdentifierBuffer, "UNDEFINED", -1, 0), 1);
    // Only this point carries group 8. The other top-level point is on layer index 0, for which
    // this dialect writes no layer group.
    add_top(drawing, halvern_test::make_point(drawing.pool(), {1, 2, 0}))->it_Header.ih_Layer =
        walls;
    // A block definition among the entities is no entity.
    add_top(drawing, make_item(drawing, DXFItemBlock));
    add_top(drawing, halvern_test::make_line(drawing.pool(), 9, 9, 9, 9));
    add_top(drawing, make_item(drawing, DXFItemEndBlock));
    // Excluded items are left out of ENTITIES as well.
    add_top(drawing, halvern_test::make_line(drawing.pool(), 8, 8, 8, 8))->it_Header.ih_Flags =
        DXFItemExcluded;
    add_top(drawing, halvern_test::make_point(drawing.pool(), {3, 4, 5}));

    TempFile file("minimal.dxf");
    // In the expected text the block member LINE carries 62 "0", while top-level items with colour
    // 0 carry no group 62. The LAYER table holds WALLS and DOORS but no layer 0 record.
    ASSERT_EQ(WriteDXF(file.c_str(), drawing.get()), 0);
    // clang-format off
    const Groups expected = {
        {0, "SECTION"}, {2, "TABLES"},
        {0, "TABLE"}, {2, "LTYPE"}, {70, "5"},
        {0, "LTYPE"}, {2, "DASHED"}, {70, "0"}, {3, "Dashed __ __"}, {72, "65"}, {73, "2"},
        {40, "0.75"}, {49, "0.5"}, {49, "-0.25"},
        {0, "ENDTAB"},
        {0, "TABLE"}, {2, "LAYER"}, {70, "6"},
        {0, "LAYER"}, {2, "WALLS"}, {70, "0"}, {62, "1"}, {6, "DASHED"},
        {0, "LAYER"}, {2, "DOORS"}, {70, "0"}, {62, "5"}, {6, "CONTINUOUS"},
        {0, "ENDTAB"},
        {0, "ENDSEC"},
        {0, "SECTION"}, {2, "BLOCKS"},
        {0, "BLOCK"}, {2, "B"}, {70, "0"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"},
        {0, "LINE"}, {62, "0"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {11, "1.0"}, {21, "0.0"},
        {31, "0.0"}, {0, "ENDBLK"},
        {0, "ENDSEC"},
        {0, "SECTION"}, {2, "ENTITIES"},
        {0, "POINT"}, {8, "WALLS"}, {10, "1.0"}, {20, "2.0"}, {30, "0.0"},
        {0, "POINT"}, {10, "3.0"}, {20, "4.0"}, {30, "5.0"},
        {0, "ENDSEC"},
        {0, "EOF"},
    };
    // clang-format on
    EXPECT_EQ(parse(file.text()), expected);
}

TEST(DxfWriterFile, SectionFlagsSelectSections)
{
    Drawing drawing;
    add_top(drawing, halvern_test::make_point(drawing.pool(), {1, 1, 1}));
    // The six flags follow the order of the sections in the file: HEADER, CLASSES, TABLES, BLOCKS,
    // ENTITIES, OBJECTS. Version 0 writes no HEADER, CLASSES or OBJECTS even when their flags are
    // set.
    const struct {
        int32_t version;
        int flags[6];
        std::vector<std::string> sections;
    } rows[] = {
        {0, {1, 1, 1, 1, 1, 1}, {"TABLES", "BLOCKS", "ENTITIES"}},
        {0, {0, 0, 0, 0, 1, 0}, {"ENTITIES"}},
        {0, {1, 1, 0, 0, 0, 1}, {}}, // no HEADER, CLASSES or OBJECTS in version 0
        {2010,
         {1, 1, 1, 1, 1, 1},
         {"HEADER", "CLASSES", "TABLES", "BLOCKS", "ENTITIES", "OBJECTS"}},
        {2005, {1, 0, 0, 0, 1, 1}, {"HEADER", "ENTITIES", "OBJECTS"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        TempFile file("sections.dxf");
        const int* f = row.flags;
        ASSERT_EQ(WriteDXFSections(file.c_str(), drawing.get(), row.version, f[0], f[1], f[2], f[3],
                                   f[4], f[5]),
                  0);
        const Groups groups = parse(file.text());
        std::vector<std::string> sections;
        // Each SECTION group is followed by its name group, so the next group's value is the
        // section name.
        for (size_t i = 0; i + 1 < groups.size(); ++i) {
            if (groups[i] == Group{0, "SECTION"})
                sections.push_back(groups[i + 1].value);
        }
        EXPECT_EQ(sections, row.sections);
        // EOF closes the file even when every section is left out.
        ASSERT_FALSE(groups.empty());
        EXPECT_EQ(groups.back(), (Group{0, "EOF"}));
    }
}

TEST(DxfWriterFile, FullDialectTablesAndBlocks)
{
    Drawing drawing;
    set_line_type(drawing, "DASHED", nullptr, {0.5, -0.25});
    set_layer(drawing, "WALLS", 3, 1);
    add_block(drawing, "B", {halvern_test::make_line(drawing.pool(), 0, 0, 1, 0)});
    add_block(drawing, "C", {halvern_test::make_point(drawing.pool(), {2, 2, 0})});
    add_top(drawing, halvern_test::make_point(drawing.pool(), {1, 2, 0}));

    TempFile file("full.dxf");
    // Version 2010 writes the full dialect: handles, groups 330 and subclass markers on tables,
    // records and entities.
    ASSERT_EQ(WriteDXFVersion(file.c_str(), drawing.get(), 2010), 0);
    const Groups groups = parse(file.text());

    // $HANDSEED: 6 block items + 2 x 2 blocks + 1 item + 2 layers + 2 line types + 209.
    const auto seed = std::find(groups.begin(), groups.end(), Group{9, "$HANDSEED"});
    ASSERT_NE(seed, groups.end());
    // The comment's sum is 6 + 4 + 1 + 2 + 2 + 209 = 224, which is E0 in hexadecimal: the value
    // that the group 5 after $HANDSEED must hold.
    EXPECT_EQ(seed[1], (Group{5, "E0"}));

    // The line-type record takes handle 67 and the two layer records 68 and 69. Layer "0" is among
    // them because version 2010 adds it when missing.
    const Groups tables = section(groups, "TABLES");
    // In this dialect each dash length 49 is followed by a group 74 of 0. Records carry a handle
    // and a group 330 before their subclass markers.
    const Groups line_type = {
        {0, "LTYPE"},
        {5, "67"},
        {330, "5"},
        {100, "AcDbSymbolTableRecord"},
        {100, "AcDbLinetypeTableRecord"},
        {2, "DASHED"},
        {70, "0"},
        {72, "65"},
        {73, "2"},
        {40, "0.75"},
        {49, "0.5"},
        {74, "0"},
        {49, "-0.25"},
        {74, "0"},
        {0, "ENDTAB"},
    };
    // std::search looks for the expected run as one contiguous block anywhere in TABLES. Records
    // before or after it do not matter, but order and adjacency inside the run do.
    EXPECT_NE(std::search(tables.begin(), tables.end(), line_type.begin(), line_type.end()),
              tables.end());
    // The table header has its own handle 2, and each LAYER record refers back to it through group
    // 330 "2".
    const Groups layers = {
        {0, "TABLE"},
        {2, "LAYER"},
        {5, "2"},
        {330, "0"},
        {100, "AcDbSymbolTable"},
        {70, "4"},
        {0, "LAYER"},
        {5, "68"},
        {330, "2"},
        {100, "AcDbSymbolTableRecord"},
        {100, "AcDbLayerTableRecord"},
        {2, "0"},
        {70, "0"},
        {62, "6"},
        {6, "CONTINUOUS"},
        {370, "-3"},
        {390, "F"},
        {0, "LAYER"},
        {5, "69"},
        {330, "2"},
        {100, "AcDbSymbolTableRecord"},
        {100, "AcDbLayerTableRecord"},
        {2, "WALLS"},
        {70, "0"},
        {62, "3"},
        {6, "DASHED"},
        {370, "-3"},
        {390, "F"},
        {0, "ENDTAB"},
    };
    EXPECT_NE(std::search(tables.begin(), tables.end(), layers.begin(), layers.end()),
              tables.end());

    // After STYLE (6A) and APPID (6B) come the four handles of the fixed blocks.
    const Groups blocks = section(groups, "BLOCKS");
    // clang-format off
    const Groups block_b = {
        {0, "BLOCK"}, {5, "70"}, {330, "1D"}, {100, "AcDbEntity"}, {67, "1"}, {8, "0"},
        {100, "AcDbBlockBegin"}, {2, "B"}, {70, "0"}, {71, "0"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"},
        {3, "B"}, {1, ""},
        {0, "LINE"}, {5, "71"}, {330, "1D"}, {100, "AcDbEntity"}, {100, "AcDbLine"}, {62, "0"},
        {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {11, "1.0"}, {21, "0.0"}, {31, "0.0"},
        {0, "ENDBLK"}, {5, "72"}, {330, "1D"}, {100, "AcDbEntity"}, {67, "1"}, {8, "0"},
        {100, "AcDbBlockEnd"},
        {0, "BLOCK"},
    };
    // clang-format on
    EXPECT_NE(std::search(blocks.begin(), blocks.end(), block_b.begin(), block_b.end()),
              blocks.end());
    // Every entity has a name: no group 0 with an empty value after a block.
    for (const Group& group : groups) {
        // This checks group 0 values across the whole file, not just BLOCKS.
        if (group.code == 0) {
            EXPECT_FALSE(group.value.empty());
        }
    }
    EXPECT_EQ(entity_names(blocks),
              (std::vector<std::string>{"SECTION", "BLOCK", "ENDBLK", "BLOCK", "ENDBLK", "BLOCK",
                                        "LINE", "ENDBLK", "BLOCK", "POINT", "ENDBLK", "ENDSEC"}));
}

// $HANDSEED lies above every handle of the file: VERTEX records and the items of an
// INSERT written as its placed items take handles beyond one an item.
TEST(DxfWriterFile, HandSeedLiesAboveEveryHandle)
{
    Drawing drawing;
    add_block(
        drawing, "RING",
        {halvern_test::make_line(drawing.pool(), 0, 0, 1, 0),
         halvern_test::make_polyline(
             drawing.pool(), {{{0, 0, 0}, 0.0, 0}, {{1, 1, 0}, 0.5, 0}, {{2, 0, 0}, 0.0, 0}})});
    // In 2005 each of the 300 vertices takes a handle of its own, beside the one of its POLYLINE.
    std::vector<VertexRec> vertices;
    for (int i = 0; i < 300; ++i)
        vertices.push_back(halvern_test::vertex(i, i % 7));
    add_top(drawing, halvern_test::make_polyline(drawing.pool(), vertices));
    ItemRec* circular = add_top(drawing, make_insert(drawing, "RING", {0, 0, 0}));
    InsertRec& array = circular->it_Insert;
    // Kind 2, with a centre, a first-cell position, radius, step π/20 and count 40, is a circular
    // array. The writer puts it out as the placed items of its cells, each with its own handles.
    array.in_ArrayKind = 2;
    array.in_CircCentre = Point3DRec{0, 0, 0};
    array.in_CircFirst = Point3DRec{10, 0, 0};
    array.in_CircRadius = 10;
    array.in_CircStep = kPi / 20;
    array.in_CircCount = 40;

    TempFile file("seed.dxf");
    ASSERT_EQ(WriteDXFVersion(file.c_str(), drawing.get(), 2005), 0);
    const Groups groups = parse(file.text());
    const auto seed = std::find(groups.begin(), groups.end(), Group{9, "$HANDSEED"});
    ASSERT_NE(seed, groups.end());
    // Handles are hexadecimal, so they are parsed with base 16 before being compared as numbers;
    // comparing the strings would rank "FF" above "100".
    const unsigned long seed_value = std::stoul(seed[1].value, nullptr, 16);
    unsigned long highest = 0;
    size_t handles = 0;
    // Starting two groups after $HANDSEED skips the seed's own value, which is also a group 5 and
    // would otherwise count as a handle.
    for (auto group = seed + 2; group != groups.end(); ++group) {
        if (group->code == 5) {
            highest = std::max(highest, std::stoul(group->value, nullptr, 16));
            ++handles;
        }
    }
    // A lower bound only: the 300 vertices plus at least three handles for each of the 40 cells.
    EXPECT_GT(handles, 300u + 40u * 3u);
    EXPECT_GT(seed_value, highest);
}

TEST(DxfWriterFile, Version2010AddsLayerZeroOnlyWhenMissing)
{
    // Layer "0" present and written stops the addition, while one marked not to be written counts
    // as missing. Versions 2005 and 0 add no layer in these rows.
    const struct {
        int32_t version;
        const char* layer;
        uint32_t flags;
        bool added;
    } rows[] = {
        {2010, "WALLS", 0, true},
        {2010, "0", 0, false},
        {2010, "0", DXFEntryNotWritten, true}, // a layer "0" that is not written
        {2005, "WALLS", 0, false},
        {0, "WALLS", 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.version) + " " + row.layer);
        Drawing drawing;
        set_layer(drawing, row.layer, 1, 0, row.flags);
        TempFile file("zero.dxf");
        ASSERT_EQ(WriteDXFVersion(file.c_str(), drawing.get(), row.version), 0);
        const Groups tables = section(parse(file.text()), "TABLES");
        // The test's own layer has colour 1, so a group 62 "6" in TABLES can only come from the
        // layer 0 record the writer adds.
        const bool added = std::find(tables.begin(), tables.end(), Group{62, "6"}) != tables.end();
        EXPECT_EQ(added, row.added);
    }
}

// ---------------------------------------------------------------------------------------
// Entities

TEST(DxfWriterEntity, EveryTypeWritesItsGroups)
{
    Drawing drawing;
    LineTypeTableRec& line_types = drawing->dxf_LineTypeTable;
    // DASHED is only looked up here and never given segments, yet its name is still written as
    // group 6 for the line below.
    const int32_t dashed = GetLineType(&line_types, "DASHED");
    const int32_t walls = set_layer(drawing, "WALLS", 1, 0);
    Pool* pool = drawing.pool();

    ItemRec* point = halvern_test::make_point(drawing.pool(), {1, 2, 3});
    ItemRec* line = halvern_test::make_line(pool, 1, 2, 3, 4);
    line->it_Header.ih_Layer = walls;
    line->it_Header.ih_LineType = dashed;
    line->it_Header.ih_Colour = 3;
    line->it_Header.ih_Height = 0.5;
    ItemRec* thin = halvern_test::make_line(pool, 0, 0, 1, 1);
    // Thickness 1e-7 counts as none, so no group 39 is expected for this line, while 0.5 on the
    // line above gives 39 "0.5".
    thin->it_Header.ih_Height = 1e-7; // within the tolerance: no thickness
    // Layer 99, line type -1 and colour -2 lie outside their tables or ranges. The expected row
    // has no groups 8, 6 or 62 for them.
    thin->it_Header.ih_Layer = 99;    // no such layer
    thin->it_Header.ih_LineType = -1;
    thin->it_Header.ih_Colour = -2;
    // A full turn from 0 to 2π is written as a CIRCLE, with only centre and radius.
    ItemRec* circle = halvern_test::make_arc(pool, {1, 1, 0}, 2, 0, 2 * kPi, 1);
    ItemRec* arc = halvern_test::make_arc(pool, {0, 0, 0}, 1, 0, kPi / 2, 1);
    // Direction -1 swaps the angles in the output: 0 to π/2 clockwise becomes start 90 and end 0
    // degrees.
    ItemRec* clockwise = halvern_test::make_arc(pool, {0, 0, 0}, 1, 0, kPi / 2, -1);
    // 359.9999 degrees is short of a full turn, so the item stays an ARC with end angle 359.9999.
    ItemRec* almost = halvern_test::make_arc(pool, {0, 0, 0}, 1, 0, 359.9999 * kPi / 180, 1);
    ItemRec* text = halvern_test::make_text(pool, "Hello");
    text->it_Text.tx_Point = {1, 2, 0};
    text->it_Text.tx_Point2 = {5, 2, 0};
    text->it_Text.tx_Height = 2.5;
    // π/2 rotation gives 50 "90.0", and π/12 oblique gives 51 "15.0".
    text->it_Text.tx_Rotation = kPi / 2;
    text->it_Text.tx_Oblique = kPi / 12;
    // In the expected row these flags come out as 71 "6", 72 "2" and 73 "3".
    text->it_Text.tx_Flags = DXFTextBackward | DXFTextUpsideDown | DXFTextRight | DXFTextTop;
    ItemRec* aligned = halvern_test::make_text(pool, "");
    // Two horizontal and two vertical flags are set at once. The writer picks one of each, and the
    // expected row shows 72 "1" and 73 "1".
    aligned->it_Text.tx_Flags = DXFTextCentre | DXFTextFit | DXFTextBottom | DXFTextMiddle;
    // The last vertex repeats the first. With the closed flag set below, only three VERTEX records
    // are written, while the open polyline of the same points writes all four.
    ItemRec* closed = halvern_test::make_polyline(
        pool, {vertex(0, 0, 0.5), vertex(1, 0), vertex(1, 1), vertex(0, 0)});
    closed->it_Polyline.pl_Flags = 1;
    // The layer is repeated on every VERTEX, but the colour goes only on the POLYLINE.
    closed->it_Header.ih_Layer = walls;
    closed->it_Header.ih_Colour = 2;
    ItemRec* open =
        halvern_test::make_polyline(pool, {vertex(0, 0), vertex(1, 0), vertex(1, 1), vertex(0, 0)});
    // A polyline without vertices writes nothing at all, not even its header or a handle in 2010.
    ItemRec* empty = halvern_test::make_polyline(pool, {});
    ItemRec* ellipse = make_item(drawing, DXFItemEllipse);
    // Centre and major axis go out as groups 10 to 31 and the ratio as 40. Start 0 and end π go
    // out unchanged as 41 and 42.
    ellipse->it_Ellipse = EllipseRec{{1, 1, 0}, {2, 0, 0}, 0.5, 0, kPi, 0, 1};
    ItemRec* backwards = make_item(drawing, DXFItemEllipse);
    // Direction -1 swaps start and end, so 1 and 2 come out as 41 "2.0" and 42 "1.0".
    backwards->it_Ellipse = EllipseRec{{0, 0, 0}, {0, 3, 0}, 0.25, 1, 2, kPi / 2, -1};
    // With weights all 1 no group 41 is written. The start tangent gives groups 12 to 32, and the
    // unset end tangent gives zeros in 13 to 33.
    ItemRec* spline = halvern_test::make_spline(pool, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}},
                                                {0, 0, 0, 1, 1, 1}, {1, 1, 1});
    spline->it_Spline.sp_Degree = 2;
    spline->it_Spline.sp_StartTangent = {1, 0, 0};
    // Weight 2 on the middle point makes the spline rational. Every weight then goes out as a
    // group 41 after the knots.
    ItemRec* rational = halvern_test::make_spline(pool, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}},
                                                  {0, 0, 0, 1, 1, 1}, {1, 2, 1});
    rational->it_Spline.sp_Degree = 2;
    // Fit points carry no knots (the one made here is not counted).
    ItemRec* fitted =
        halvern_test::make_spline(pool, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, {0}, {1, 1, 1});
    // With the fit-point flag, the points go out as groups 11 with their count in 74, and the knot
    // count 72 is 0. The degree is not set here and comes out as 71 "3".
    fitted->it_Spline.sp_Flags = DXFSplineFitPoints;
    fitted->it_Spline.sp_NumKnots = 0;
    ItemRec* face = make_item(drawing, DXFItem3DFace);
    // Corner 0 is left as created, and the expected row shows it at the origin.
    face->it_Face.fc_Corners[1] = {1, 0, 0};
    face->it_Face.fc_Corners[2] = {1, 1, 0};
    face->it_Face.fc_Corners[3] = {0, 1, 1};
    ItemRec* ray = make_item(drawing, DXFItemRay);
    // In 2010 the ray is written under subclass AcDbRay, with its base as groups 10 to 30 and its
    // direction as 11 to 31.
    ray->it_Ray = RayRec{{1, 2, 0}, {0, 1, 0}};
    ItemRec* xline = make_item(drawing, DXFItemXLine);
    xline->it_Ray = RayRec{{1, 2, 0}, {1, 0, 0}};
    ItemRec* excluded = halvern_test::make_point(drawing.pool(), {0, 0, 0});
    // An excluded item writes nothing from WriteDXFEntity either.
    excluded->it_Header.ih_Flags = DXFItemExcluded;

    // Versions 2005 and 2010 add the handle, a group 330 and subclass markers. The handle is "64"
    // in every such row because entity_groups resets the counter.
    const struct {
        const char* name;
        const ItemRec* item;
        int32_t version;
        Groups groups;
    } rows[] = {
        {"point", point, 0, {{0, "POINT"}, {10, "1.0"}, {20, "2.0"}, {30, "3.0"}}},
        {"line with layer, line type, colour and thickness",
         line,
         0,
         {{0, "LINE"},
          {8, "WALLS"},
          {6, "DASHED"},
          {62, "3"},
          {39, "0.5"},
          {10, "1.0"},
          {20, "2.0"},
          {30, "0.0"},
          {11, "3.0"},
          {21, "4.0"},
          {31, "0.0"}}},
        {"line 2010",
         line,
         2010,
         {{0, "LINE"},
          {5, "64"},
          {330, "1D"},
          {100, "AcDbEntity"},
          {8, "WALLS"},
          {100, "AcDbLine"},
          {6, "DASHED"},
          {62, "3"},
          {39, "0.5"},
          {10, "1.0"},
          {20, "2.0"},
          {30, "0.0"},
          {11, "3.0"},
          {21, "4.0"},
          {31, "0.0"}}},
        {"line without valid layer, line type or colour",
         thin,
         0,
         {{0, "LINE"},
          {10, "0.0"},
          {20, "0.0"},
          {30, "0.0"},
          {11, "1.0"},
          {21, "1.0"},
          {31, "0.0"}}},
        {"circle", circle, 0, {{0, "CIRCLE"}, {10, "1.0"}, {20, "1.0"}, {30, "0.0"}, {40, "2.0"}}},
        {"circle 2005",
         circle,
         2005,
         {{0, "CIRCLE"},
          {5, "64"},
          {330, "1D"},
          {100, "AcDbEntity"},
          {100, "AcDbCircle"},
          {10, "1.0"},
          {20, "1.0"},
          {30, "0.0"},
          {40, "2.0"}}},
        {"arc",
         arc,
         0,
         {{0, "ARC"},
          {10, "0.0"},
          {20, "0.0"},
          {30, "0.0"},
          {40, "1.0"},
          {50, "0.0"},
          {51, "90.0"}}},
        {"arc 2010",
         arc,
         2010,
         {{0, "ARC"},
          {5, "64"},
          {330, "1D"},
          {100, "AcDbEntity"},
          {100, "AcDbCircle"},
          {10, "0.0"},
          {20, "0.0"},
          {30, "0.0"},
          {40, "1.0"},
          {100, "AcDbArc"},
          {50, "0.0"},
          {51, "90.0"}}},
        {"clockwise arc",
         clockwise,
         0,
         {{0, "ARC"},
          {10, "0.0"},
          {20, "0.0"},
          {30, "0.0"},
          {40, "1.0"},
          {50, "90.0"},
          {51, "0.0"}}},
        {"arc just short of a circle",
         almost,
         0,
         {{0, "ARC"},
          {10, "0.0"},
          {20, "0.0"},
          {30, "0.0"},
          {40, "1.0"},
          {50, "0.0"},
          {51, "359.9999"}}},
        {"text",
         text,
         0,
         {{0, "TEXT"},
          {10, "1.0"},
          {20, "2.0"},
          {30, "0.0"},
          {11, "5.0"},
          {21, "2.0"},
          {31, "0.0"},
          {40, "2.5"},
          {50, "90.0"},
          {51, "15.0"},
          {1, "Hello"},
          {71, "6"},
          {72, "2"},
          {73, "3"}}},
        {"text alignments by precedence",
         aligned,
         0,
         {{0, "TEXT"},
          {10, "0.0"},
          {20, "0.0"},
          {30, "0.0"},
          {11, "0.0"},
          {21, "0.0"},
          {31, "0.0"},
          {40, "0.0"},
          {50, "0.0"},
          {51, "0.0"},
          {1, ""},
          {71, "0"},
          {72, "1"},
          {73, "1"}}},
        {"closed polyline",
         closed,
         0,
         {{0, "POLYLINE"}, {8, "WALLS"}, {62, "2"},   {70, "1"},   {66, "1"},   {0, "VERTEX"},
          {8, "WALLS"},    {10, "0.0"},  {20, "0.0"}, {30, "0.0"}, {42, "0.5"}, {0, "VERTEX"},
          {8, "WALLS"},    {10, "1.0"},  {20, "0.0"}, {30, "0.0"}, {42, "0.0"}, {0, "VERTEX"},
          {8, "WALLS"},    {10, "1.0"},  {20, "1.0"}, {30, "0.0"}, {42, "0.0"}, {0, "SEQEND"}}},
        {"closed polyline 2010",
         closed,
         2010,
         {{0, "POLYLINE"},     {5, "64"},           {330, "1D"},
          {100, "AcDbEntity"}, {8, "WALLS"},        {100, "AcDb2dPolyline"},
          {62, "2"},           {70, "1"},           {66, "1"},
          {0, "VERTEX"},       {5, "65"},           {330, "1D"},
          {100, "AcDbEntity"}, {8, "WALLS"},        {100, "AcDbVertex"},
          {10, "0.0"},         {20, "0.0"},         {30, "0.0"},
          {42, "0.5"},         {0, "VERTEX"},       {5, "66"},
          {330, "1D"},         {100, "AcDbEntity"}, {8, "WALLS"},
          {100, "AcDbVertex"}, {10, "1.0"},         {20, "0.0"},
          {30, "0.0"},         {42, "0.0"},         {0, "VERTEX"},
          {5, "67"},           {330, "1D"},         {100, "AcDbEntity"},
          {8, "WALLS"},        {100, "AcDbVertex"}, {10, "1.0"},
          {20, "1.0"},         {30, "0.0"},         {42, "0.0"},
          {0, "SEQEND"}}},
        {"ellipse",
         ellipse,
         0,
         {{0, "ELLIPSE"},
          {10, "1.0"},
          {20, "1.0"},
          {30, "0.0"},
          {11, "2.0"},
          {21, "0.0"},
          {31, "0.0"},
          {40, "0.5"},
          {41, "0.0"},
          {42, "3.1415926536"}}},
        {"clockwise ellipse",
         backwards,
         0,
         {{0, "ELLIPSE"},
          {10, "0.0"},
          {20, "0.0"},
          {30, "0.0"},
          {11, "0.0"},
          {21, "3.0"},
          {31, "0.0"},
          {40, "0.25"},
          {41, "2.0"},
          {42, "1.0"}}},
        {"spline with unit weights",
         spline,
         0,
         {{0, "SPLINE"}, {71, "2"},   {12, "1.0"}, {22, "0.0"}, {32, "0.0"}, {13, "0.0"},
          {23, "0.0"},   {33, "0.0"}, {72, "6"},   {40, "0.0"}, {40, "0.0"}, {40, "0.0"},
          {40, "1.0"},   {40, "1.0"}, {40, "1.0"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"},
          {10, "1.0"},   {20, "1.0"}, {30, "0.0"}, {10, "2.0"}, {20, "0.0"}, {30, "0.0"}}},
        {"rational spline", rational, 0, {{0, "SPLINE"}, {71, "2"},   {12, "0.0"}, {22, "0.0"},
                                          {32, "0.0"},   {13, "0.0"}, {23, "0.0"}, {33, "0.0"},
                                          {72, "6"},     {40, "0.0"}, {40, "0.0"}, {40, "0.0"},
                                          {40, "1.0"},   {40, "1.0"}, {40, "1.0"}, {41, "1.0"},
                                          {41, "2.0"},   {41, "1.0"}, {10, "0.0"}, {20, "0.0"},
                                          {30, "0.0"},   {10, "1.0"}, {20, "1.0"}, {30, "0.0"},
                                          {10, "2.0"},   {20, "0.0"}, {30, "0.0"}}},
        // Fit points go out as fit points with their count, not as control points.
        {"fit-point spline",
         fitted,
         0,
         {{0, "SPLINE"},
          {71, "3"},
          {12, "0.0"},
          {22, "0.0"},
          {32, "0.0"},
          {13, "0.0"},
          {23, "0.0"},
          {33, "0.0"},
          {72, "0"},
          {74, "3"},
          {11, "0.0"},
          {21, "0.0"},
          {31, "0.0"},
          {11, "1.0"},
          {21, "1.0"},
          {31, "0.0"},
          {11, "2.0"},
          {21, "0.0"},
          {31, "0.0"}}},
        {"3dface",
         face,
         0,
         {{0, "3DFACE"},
          {10, "0.0"},
          {20, "0.0"},
          {30, "0.0"},
          {11, "1.0"},
          {21, "0.0"},
          {31, "0.0"},
          {12, "1.0"},
          {22, "1.0"},
          {32, "0.0"},
          {13, "0.0"},
          {23, "1.0"},
          {33, "1.0"}}},
        {"ray 2010",
         ray,
         2010,
         {{0, "RAY"},
          {5, "64"},
          {330, "1D"},
          {100, "AcDbEntity"},
          {100, "AcDbRay"},
          {10, "1.0"},
          {20, "2.0"},
          {30, "0.0"},
          {11, "0.0"},
          {21, "1.0"},
          {31, "0.0"}}},
        {"xline",
         xline,
         0,
         {{0, "XLINE"},
          {10, "1.0"},
          {20, "2.0"},
          {30, "0.0"},
          {11, "1.0"},
          {21, "0.0"},
          {31, "0.0"}}},
        {"polyline without vertices", empty, 2010, {}},
        {"excluded item", excluded, 0, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row writes into a new Sink after its own counter reset, so rows do not shift each
        // other's handles.
        EXPECT_EQ(entity_groups(drawing.get(), row.item, row.version), row.groups);
    }
    // An open polyline writes every vertex.
    const Groups groups = entity_groups(drawing.get(), open, 0);
    // The open polyline keeps its repeated last vertex.
    EXPECT_EQ(std::count(groups.begin(), groups.end(), Group{0, "VERTEX"}), 4);
    // With no layer, colour or line type set, the polyline's flags are the group right after its
    // name.
    EXPECT_EQ(groups[1], (Group{70, "0"}));
}

TEST(DxfWriterEntity, TypesWithoutDxfFormWriteNothing)
{
    Drawing drawing;
    const int32_t types[] = {DXFItemBlock,     DXFItemEndBlock, DXFItemSolid3D, DXFItemAttDef,
                             DXFItemDimension, DXFItemMText,    DXFItemRegion,  DXFItemSolid,
                             DXFItemViewport,  DXFItemComposite};
    for (const int32_t type : types) {
        SCOPED_TRACE(type);
        // Each of these types, written at version 2010, must produce no groups at all, not even a
        // handle.
        EXPECT_TRUE(entity_groups(drawing.get(), make_item(drawing, type), 2010).empty());
    }
    Sink sink;
    // A null item writes nothing. The next call has a null handle and no sink, so the count of
    // zero reflects only this call.
    WriteDXFEntity(sink.get(), drawing.get(), nullptr, 0);
    WriteDXFEntity(nullptr, drawing.get(), halvern_test::make_point(drawing.pool(), {0, 0, 0}), 0);
    EXPECT_EQ(sink.writes(), 0);
}

TEST(DxfWriterEntity, PlainInsertIsOneEntity)
{
    Drawing drawing;
    // The block starts empty. Its ENDBLK is then taken off the end, ten lines are appended and the
    // ENDBLK is put back, so the ten members lie between BLOCK and ENDBLK.
    add_block(drawing, "TEN", {});
    // Ten members between BLOCK and ENDBLK.
    ItemBufferRec& items = drawing->dxf_BlockItemBuffer;
    // RemoveItem hands back the removed last item, the ENDBLOCK, which is added again after the
    // lines.
    ItemRec* end = RemoveItem(&items, items.ib_N - 1);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(
            AddItem(drawing.get(), &items, halvern_test::make_line(drawing.pool(), i, 0, i, 1)), 1);
    EXPECT_EQ(AddItem(drawing.get(), &items, end), 1);
    const int32_t dashed = GetLineType(&drawing->dxf_LineTypeTable, "DASHED");
    const int32_t walls = set_layer(drawing, "WALLS", 1, 0);

    ItemRec* insert = make_insert(drawing, "TEN", {1, 2, 3});
    insert->it_Header.ih_Layer = walls;
    insert->it_Header.ih_LineType = dashed;
    insert->it_Header.ih_Colour = 4;
    // No group 39 is expected even with a height set.
    insert->it_Header.ih_Height = 2; // an INSERT has no thickness
    InsertRec& placement = insert->it_Insert;
    // π/6 is written as 50 "30.0". A single placement gives 70 "1" and 71 "1", with spacings 44
    // and 45 of 0, and the scale follows as 41 to 43.
    placement.in_Rotation = kPi / 6;
    placement.in_Scale = {2, 3, 1};
    // Group 2 with the block name comes after the layer and line type and before the colour.
    EXPECT_EQ(entity_groups(drawing.get(), insert, 0), (Groups{{0, "INSERT"},
                                                               {8, "WALLS"},
                                                               {6, "DASHED"},
                                                               {2, "TEN"},
                                                               {62, "4"},
                                                               {10, "1.0"},
                                                               {20, "2.0"},
                                                               {30, "3.0"},
                                                               {50, "30.0"},
                                                               {70, "1"},
                                                               {71, "1"},
                                                               {44, "0.0"},
                                                               {45, "0.0"},
                                                               {41, "2.0"},
                                                               {42, "3.0"},
                                                               {43, "1.0"}}));
    // In 2010 the groups run INSERT, handle, 330, AcDbEntity, layer, so index 5 is the first
    // subclass marker of the reference itself.
    EXPECT_EQ(entity_groups(drawing.get(), insert, 2010)[5], (Group{100, "AcDbBlockReference"}));

    // A mirrored insertion keeps its extrusion.
    placement.in_Extrusion = {0, 0, -1};
    const Groups mirrored = entity_groups(drawing.get(), insert, 0);
    const Groups extrusion = {{210, "0.0"}, {220, "0.0"}, {230, "-1.0"}};
    ASSERT_GE(mirrored.size(), 3u);
    EXPECT_EQ(Groups(mirrored.end() - 3, mirrored.end()), extrusion);
}

TEST(DxfWriterEntity, InsertsThatDxfCannotHoldAreExploded)
{
    Drawing drawing;
    add_block(drawing, "B", {halvern_test::make_line(drawing.pool(), 0, 0, 1, 0)});
    // Three cells a quarter turn apart on a circle of radius 10 around the origin, starting at
    // (10, 0, 0).
    const auto circular = [&] {
        ItemRec* insert = make_insert(drawing, "B", {});
        InsertRec& array = insert->it_Insert;
        array.in_ArrayKind = 2;
        array.in_CircCentre = {0, 0, 0};
        array.in_CircFirst = {10, 0, 0};
        array.in_CircRadius = 10;
        array.in_CircStep = kPi / 2;
        array.in_CircCount = 3;
        array.in_CircRotation = 0;
        return insert;
    };
    // The row angle is always a quarter turn from the column angle, while rotation turns the block
    // itself. Both spacings are 5.
    const auto rectangular = [&](double rotation, double column_angle, int32_t rows,
                                 int32_t columns) {
        ItemRec* insert = make_insert(drawing, "B", {});
        InsertRec& array = insert->it_Insert;
        array.in_Rotation = rotation;
        array.in_ColumnAngle = column_angle;
        array.in_RowAngle = column_angle + kPi / 2;
        array.in_Rows = rows;
        array.in_Columns = columns;
        array.in_RowSpacing = 5;
        array.in_ColumnSpacing = 5;
        return insert;
    };
    // A row angle of π/3 in place of make_insert's π/2 puts the axes out of square. Even this
    // single placement is then written as its one LINE.
    const auto turned_row_axis = [&] {
        ItemRec* insert = make_insert(drawing, "B", {});
        insert->it_Insert.in_RowAngle = kPi / 3;
        return insert;
    };
    const struct {
        const char* name;
        ItemRec* insert;
        std::vector<std::string> entities;
    } rows[] = {
        {"circular array", circular(), {"LINE", "LINE", "LINE"}},
        {"turned row axis", turned_row_axis(), {"LINE"}},
        {"array along the world axes", rectangular(0, 0, 2, 2), {"INSERT"}},
        // DXF steps an array along its rotated axes; one that steps along the world
        // axes while its block is turned can only be written as its items.
        {"turned block, array along the world axes",
         rectangular(kPi / 6, 0, 2, 2),
         {"LINE", "LINE", "LINE", "LINE"}},
        {"turned block, array along its own axes", rectangular(kPi / 6, kPi / 6, 2, 2), {"INSERT"}},
        {"turned block, array axes a whole turn off",
         rectangular(kPi / 6, kPi / 6 - 2 * kPi, 2, 3),
         {"INSERT"}},
        {"turned single placement", rectangular(kPi / 6, 0, 1, 1), {"INSERT"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Only names are compared, so each row shows whether the insert stayed one INSERT or
        // became one LINE per cell: a 2 by 2 array of the one-line block gives four LINEs.
        EXPECT_EQ(entity_names(entity_groups(drawing.get(), row.insert, 0)), row.entities);
    }

    // The exploded items are placed: the circular array's cells lie a quarter turn apart.
    const Groups groups = entity_groups(drawing.get(), circular(), 2010);
    // The second cell lies at π/2 on the circle, at (0, 10). The block's line from (0, 0) to (1,
    // 0) is turned with it and ends at (0, 11).
    const Groups second = {{0, "LINE"},       {5, "65"},    {330, "1D"},  {100, "AcDbEntity"},
                           {100, "AcDbLine"}, {10, "0.0"},  {20, "10.0"}, {30, "0.0"},
                           {11, "0.0"},       {21, "11.0"}, {31, "0.0"}};
    // The whole group list is printed on failure, since a shifted handle or coordinate breaks the
    // contiguous match.
    EXPECT_NE(std::search(groups.begin(), groups.end(), second.begin(), second.end()), groups.end())
        << ::testing::PrintToString(groups);
}

// ---------------------------------------------------------------------------------------
// Block files and item files

TEST(DxfWriterBlock, BlockFileHoldsTheBlockAndOneInsert)
{
    Drawing drawing;
    // Other is not written into Part's file, and neither is the top-level point.
    add_block(drawing, "Other", {halvern_test::make_point(drawing.pool(), {9, 9, 9})});
    // Part is excluded in the drawing, yet its own block file still writes it.
    add_block(drawing, "Part", {halvern_test::make_line(drawing.pool(), 0, 0, 1, 0)},
              DXFItemExcluded);
    add_top(drawing, halvern_test::make_point(drawing.pool(), {5, 5, 5}));

    TempFile file("block.dxf");
    const Point3DRec at{1, 2, 0};
    const Point3DRec scale{2, 2, 1};
    // "PART" finds the block stored as Part, and the file uses the stored spelling. The rotation
    // π/2 becomes 50 "90.0" and the scale becomes 41 to 43.
    ASSERT_EQ(WriteDXFBlock(file.c_str(), drawing.get(), "PART", &at, &scale, kPi / 2), 0);
    // clang-format off
    const Groups expected = {
        {0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {70, "2"}, {0, "ENDTAB"},
        {0, "TABLE"}, {2, "LAYER"}, {70, "2"}, {0, "ENDTAB"}, {0, "ENDSEC"},
        {0, "SECTION"}, {2, "BLOCKS"},
        {0, "BLOCK"}, {2, "Part"}, {70, "0"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"},
        {0, "LINE"}, {62, "0"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}, {11, "1.0"}, {21, "0.0"},
        {31, "0.0"}, {0, "ENDBLK"}, {0, "ENDSEC"},
        {0, "SECTION"}, {2, "ENTITIES"},
        {0, "INSERT"}, {2, "Part"}, {10, "1.0"}, {20, "2.0"}, {30, "0.0"}, {50, "90.0"}, {70, "1"},
        {71, "1"}, {44, "0.0"}, {45, "0.0"}, {41, "2.0"}, {42, "2.0"}, {43, "1.0"},
        {0, "ENDSEC"},
        {0, "EOF"},
    };
    // clang-format on
    EXPECT_EQ(parse(file.text()), expected);

    // Without point and scale: the origin and unit scales.
    ASSERT_EQ(WriteDXFBlock(file.c_str(), drawing.get(), "other", nullptr, nullptr, 0), 0);
    // The second write overwrites the same file. With null point and scale, its INSERT stands at
    // the origin with unit scales.
    const Groups entities = section(parse(file.text()), "ENTITIES");
    const Groups insert = {{0, "INSERT"}, {2, "Other"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"},
                           {50, "0.0"},   {70, "1"},    {71, "1"},   {44, "0.0"}, {45, "0.0"},
                           {41, "1.0"},   {42, "1.0"},  {43, "1.0"}};
    EXPECT_NE(std::search(entities.begin(), entities.end(), insert.begin(), insert.end()),
              entities.end());
}

TEST(DxfWriterBlock, BlockFileContinuesTheHandleCounter)
{
    Drawing drawing;
    add_block(drawing, "Part", {halvern_test::make_line(drawing.pool(), 0, 0, 1, 0)});
    // Three handles, 64 to 66, are used up after the reset. A block file that carries the counter
    // on therefore gives its first VPORT record handle 67.
    reset_handles();
    Sink sink;
    for (int i = 0; i < 3; ++i)
        WriteDXFHandle(sink.get());
    TempFile file("block.dxf");
    ASSERT_EQ(WriteDXFBlockVersion(file.c_str(), drawing.get(), "Part", nullptr, nullptr, 0, 2010),
              0);
    const Groups groups = parse(file.text());
    const Groups vport = section(groups, "TABLES");
    const auto first = std::find(vport.begin(), vport.end(), Group{0, "VPORT"});
    ASSERT_NE(first, vport.end());
    EXPECT_EQ(first[1], (Group{5, "67"}));
    // The block file's own BLOCKS section has no handles and no fixed blocks; its
    // members do.
    const Groups blocks = section(groups, "BLOCKS");
    EXPECT_EQ(entity_names(blocks),
              (std::vector<std::string>{"SECTION", "BLOCK", "LINE", "ENDBLK", "ENDSEC"}));
    // BLOCK has no handle here, so SECTION, 2, BLOCK, 2, 70, 10, 20 and 30 fill indices 0 to 7.
    // The member LINE starts at 8, with its handle at 9.
    ASSERT_GE(blocks.size(), 10u);
    EXPECT_EQ(blocks[8], (Group{0, "LINE"}));
    EXPECT_EQ(blocks[9].code, 5);
    // Even a 2010 block file has an OBJECTS section.
    EXPECT_FALSE(section(groups, "OBJECTS").empty());
}

TEST(DxfWriterBlock, UnknownNameOrMissingArgumentsWriteNoFile)
{
    Drawing drawing;
    add_block(drawing, "Part", {halvern_test::make_point(drawing.pool(), {0, 0, 0})});
    TempFile file("block.dxf");
    const struct {
        const char* name;
        const char* path;
        DXFDrawingRec* drawing;
        const char* block;
        int32_t result;
    } rows[] = {
        {"unknown block", file.c_str(), drawing.get(), "Nothing", 0},
        {"NULL drawing", file.c_str(), nullptr, "Part", IoErrRequiredArgMissing},
        {"NULL path", nullptr, drawing.get(), "Part", IoErrRequiredArgMissing},
        {"empty path", "", drawing.get(), "Part", IoErrRequiredArgMissing},
        {"NULL name", file.c_str(), drawing.get(), nullptr, IoErrRequiredArgMissing},
        {"empty name", file.c_str(), drawing.get(), "", IoErrRequiredArgMissing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // An unknown name returns 0 yet writes no file. An empty path or name counts as missing,
        // just like null.
        EXPECT_EQ(WriteDXFBlock(row.path, row.drawing, row.block, nullptr, nullptr, 0), row.result);
        // After every row the file must not exist, so no row leaves a partial or empty file
        // behind.
        EXPECT_FALSE(file.exists());
    }
}

TEST(DxfWriterItem, ItemFileHoldsOneEntityWithoutTables)
{
    Drawing drawing;
    const int32_t walls = set_layer(drawing, "WALLS", 1, 0);
    ItemRec* line = halvern_test::make_line(drawing.pool(), 1, 2, 3, 4);
    line->it_Header.ih_Layer = walls;
    line->it_Header.ih_Colour = 7;
    TempFile file("item.dxf");
    // WriteDXFItem takes no drawing, so there are no tables and no layer name. The expected text
    // has no group 8, but colour 7 is written.
    ASSERT_EQ(WriteDXFItem(file.c_str(), line), 0);
    EXPECT_EQ(file.text(),
              "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n 62\r\n7\r\n 10\r\n1.0\r\n"
              " 20\r\n2.0\r\n 30\r\n0.0\r\n 11\r\n3.0\r\n 21\r\n4.0\r\n 31\r\n0.0\r\n"
              "  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    // Writing leaves the item's layer index as it was.
    EXPECT_EQ(line->it_Header.ih_Layer, walls);

    EXPECT_EQ(WriteDXFItem(nullptr, line), IoErrRequiredArgMissing);
    EXPECT_EQ(WriteDXFItem(file.c_str(), nullptr), IoErrRequiredArgMissing);
}

// ---------------------------------------------------------------------------------------
// Failures

TEST(DxfWriterErrors, MissingArgumentsAndUnopenablePaths)
{
    Drawing drawing;
    add_block(drawing, "Part", {halvern_test::make_point(drawing.pool(), {0, 0, 0})});
    const test_support::TempFolder folder;
    const fs::path missing = fs::path(folder.path()) / "no such folder" / "x.dxf";
    // Arguments are checked before the path is opened. A null path or drawing gives
    // IoErrRequiredArgMissing even where the open would fail.
    EXPECT_EQ(WriteDXF(nullptr, drawing.get()), IoErrRequiredArgMissing);
    EXPECT_EQ(WriteDXF(missing.c_str(), nullptr), IoErrRequiredArgMissing);
    // A file in a folder that does not exist cannot be opened, and each writer reports this as
    // IoErrObjectNotFound.
    EXPECT_EQ(WriteDXF(missing.c_str(), drawing.get()), IoErrObjectNotFound);
    EXPECT_EQ(WriteDXFVersion(missing.c_str(), drawing.get(), 2010), IoErrObjectNotFound);
    EXPECT_EQ(WriteDXFBlock(missing.c_str(), drawing.get(), "Part", nullptr, nullptr, 0),
              IoErrObjectNotFound);
    EXPECT_EQ(WriteDXFItem(missing.c_str(), halvern_test::make_point(drawing.pool(), {0, 0, 0})),
              IoErrObjectNotFound);
    // No writer creates the missing folder.
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

TEST(DxfWriterErrors, FailedWritesStopAndStayOnTheHandle)
{
    Drawing drawing;
    ItemRec* polyline =
        halvern_test::make_polyline(drawing.pool(), {vertex(0, 0), vertex(1, 1), vertex(2, 0)});
    Sink sink;
    sink.fail();
    // The polyline has a header, three vertices and an end, yet only one write is attempted.
    WriteDXFEntity(sink.get(), drawing.get(), polyline, 2010);
    // The first failed write sets the error flag on the handle itself.
    EXPECT_NE(sink.get()->fh_Flags & FileFlagError, 0u);
    // The first byte failed; nothing more was tried.
    EXPECT_EQ(sink.writes(), 1);
    // Once the flag is set, later group and handle writes to the same handle are not passed to the
    // stream at all.
    WriteDXFGroup(0, sink.get(), "EOF");
    WriteDXFHandle(sink.get());
    EXPECT_EQ(sink.writes(), 1);
}

TEST(DxfWriterErrors, DeviceThatFailsGivesBadIoAndStays)
{
    // The test is skipped where the device does not exist.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Drawing drawing;
    add_top(drawing, halvern_test::make_point(drawing.pool(), {1, 2, 3}));
    // /dev/full opens but fails writes, and both the whole-drawing and the single-item writer
    // report IoErrBadIO.
    EXPECT_EQ(WriteDXFVersion("/dev/full", drawing.get(), 2010), IoErrBadIO);
    EXPECT_EQ(WriteDXFItem("/dev/full", halvern_test::make_point(drawing.pool(), {0, 0, 0})),
              IoErrBadIO);
    // A device is no partial file: it is not removed.
    EXPECT_TRUE(fs::exists("/dev/full"));
}

using test_support::run_in_child;

TEST(DxfWriterErrors, FileThatCannotBeCompletedIsRemoved)
{
    TempFile file("full-disk.dxf");
    const std::string path = file.c_str();
    // A file-size limit makes the writes past it fail as a full disk would. The limit
    // holds for the child process only.
    const int code = run_in_child([&path] {
        struct rlimit limit {};
        // The child may write at most 2048 bytes to any file. The test relies on the 2010 file of
        // an empty drawing being longer, so the write fails partway.
        limit.rlim_cur = 2048;
        limit.rlim_max = 2048;
        // Without ignoring SIGXFSZ, a write past the limit would end the child with that signal.
        // With it ignored, the write returns an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        DXFDrawingRec drawing;
        NewDXFDrawing(&drawing);
        const int32_t result = WriteDXFVersion(path.c_str(), &drawing, 2010);
        if (result != IoErrBadIO)
            return 11;
        // The writer must have removed the file it could not finish.
        return fs::exists(path) ? 12 : 0;
    });
    EXPECT_EQ(code, 0);
    // The parent checks again, outside the limit.
    EXPECT_FALSE(file.exists());
}

TEST(DxfWriterErrors, WriteBufferShortOfMemoryStillWritesTheFile)
{
    DXFDrawingRec drawing;
    NewDXFDrawing(&drawing);
    const std::string expected = golden("empty_2010.dxf");
    TempFile file("memory.dxf");
    // Fail every allocation once and from each on: the open itself, then the write
    // buffers of every size, then the handle's own. A file that is written is whole.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            // Each attempt starts without the file, so a leftover from an earlier attempt cannot
            // pass for a written one.
            fs::remove(file.c_str());
            const int32_t result =
                arm([&] { return WriteDXFVersion(file.c_str(), &drawing, 2010); });
            // A failed allocation for the open ends the call with IoErrObjectNotFound, and that
            // attempt counts as no file. Every other failure point must still give 0 and the
            // golden text.
            if (result == IoErrObjectNotFound)
                return std::nullopt;
            EXPECT_EQ(result, 0);
            const std::string text = file.text();
            EXPECT_EQ(text, expected);
            // Returning the text counts the attempt as a whole file in the sweep's counts.
            return text;
        });
    EXPECT_GT(counts.whole, 0u) << "a smaller write buffer takes the place of one that fails";
}

// ---------------------------------------------------------------------------------------
// Round trip: what the writer writes, the reader reads back as the same drawing.

constexpr double kSame = 1e-9;

const char* layer_of(const DXFDrawingRec& drawing, const ItemRec& item)
{
    const LayerTableRec& table = drawing.dxf_LayerTable;
    const int32_t index = item.it_Header.ih_Layer;
    // Index 0 and any index outside the table give the empty name. So an item on layer 0 and one
    // whose layer is missing compare alike.
    return index > 0 && index < table.lt_N ? table.lt_Layers[index]->ld_Name : "";
}

const char* line_type_of(const DXFDrawingRec& drawing, const ItemRec& item)
{
    const LineTypeTableRec& table = drawing.dxf_LineTypeTable;
    const int32_t index = item.it_Header.ih_LineType;
    // Line types follow the same rule as layers: index 0 or out of range gives the empty name.
    return index > 0 && index < table.lt_N ? table.lt_LineTypes[index]->ld_Name : "";
}

void expect_near(const Point3DRec& got, const Point3DRec& want)
{
    // Each coordinate must agree within kSame, 1e-9.
    EXPECT_NEAR(got.x, want.x, kSame);
    EXPECT_NEAR(got.y, want.y, kSame);
    EXPECT_NEAR(got.z, want.z, kSame);
}

void expect_same_payload(const ItemRec& got, const ItemRec& want)
{
    // Only the fields of the wanted item's type are compared; other types pass without payload
    // checks.
    switch (want.it_Header.ih_ItemType) {
    case DXFItemPoint:
        expect_near(got.it_Point.pt_Point, want.it_Point.pt_Point);
        break;
    case DXFItemLine:
        expect_near(got.it_Line.ln_Start, want.it_Line.ln_Start);
        expect_near(got.it_Line.ln_End, want.it_Line.ln_End);
        break;
    case DXFItemArc:
        expect_near(got.it_Arc.ar_Centre, want.it_Arc.ar_Centre);
        EXPECT_NEAR(got.it_Arc.ar_Radius, want.it_Arc.ar_Radius, kSame);
        // Angles travel through degrees with ten decimals. Half of 1e-10 degrees is about 8.7e-13
        // radians, far below kSame.
        EXPECT_NEAR(got.it_Arc.ar_Start, want.it_Arc.ar_Start, kSame);
        EXPECT_NEAR(got.it_Arc.ar_End, want.it_Arc.ar_End, kSame);
        EXPECT_EQ(got.it_Arc.ar_Dir, want.it_Arc.ar_Dir);
        break;
    case DXFItemText:
        EXPECT_EQ(got.it_Text.tx_Flags, want.it_Text.tx_Flags);
        expect_near(got.it_Text.tx_Point, want.it_Text.tx_Point);
        expect_near(got.it_Text.tx_Point2, want.it_Text.tx_Point2);
        EXPECT_NEAR(got.it_Text.tx_Height, want.it_Text.tx_Height, kSame);
        EXPECT_NEAR(got.it_Text.tx_Rotation, want.it_Text.tx_Rotation, kSame);
        EXPECT_NEAR(got.it_Text.tx_Oblique, want.it_Text.tx_Oblique, kSame);
        EXPECT_STREQ(got.it_Text.tx_Text, want.it_Text.tx_Text);
        break;
    case DXFItemPolyline: {
        const PolylineRec& a = got.it_Polyline;
        const PolylineRec& b = want.it_Polyline;
        EXPECT_EQ(a.pl_Flags, b.pl_Flags);
        // The bounds are compared too, so original polylines need them filled, which
        // polyline_with_corners does.
        expect_near(a.pl_Min, b.pl_Min);
        expect_near(a.pl_Max, b.pl_Max);
        // ASSERT ends this function before the loop could index past a shorter vertex array.
        ASSERT_EQ(a.pl_NumVertices, b.pl_NumVertices);
        for (int32_t i = 0; i < b.pl_NumVertices; ++i) {
            SCOPED_TRACE(i);
            expect_near(a.pl_Vertices[i].vx_Point, b.pl_Vertices[i].vx_Point);
            EXPECT_NEAR(a.pl_Vertices[i].vx_Bulge, b.pl_Vertices[i].vx_Bulge, kSame);
        }
        break;
    }
    case DXFItemEllipse:
        expect_near(got.it_Ellipse.el_Centre, want.it_Ellipse.el_Centre);
        expect_near(got.it_Ellipse.el_MajorAxis, want.it_Ellipse.el_MajorAxis);
        EXPECT_NEAR(got.it_Ellipse.el_Ratio, want.it_Ellipse.el_Ratio, kSame);
        EXPECT_NEAR(got.it_Ellipse.el_Start, want.it_Ellipse.el_Start, kSame);
        EXPECT_NEAR(got.it_Ellipse.el_End, want.it_Ellipse.el_End, kSame);
        EXPECT_NEAR(got.it_Ellipse.el_Angle, want.it_Ellipse.el_Angle, kSame);
        EXPECT_EQ(got.it_Ellipse.el_Dir, want.it_Ellipse.el_Dir);
        break;
    case DXFItemSpline: {
        const SplineRec& a = got.it_Spline;
        const SplineRec& b = want.it_Spline;
        EXPECT_EQ(a.sp_Flags, b.sp_Flags);
        EXPECT_EQ(a.sp_Degree, b.sp_Degree);
        expect_near(a.sp_Min, b.sp_Min);
        expect_near(a.sp_Max, b.sp_Max);
        expect_near(a.sp_StartTangent, b.sp_StartTangent);
        expect_near(a.sp_EndTangent, b.sp_EndTangent);
        EXPECT_NEAR(a.sp_StartParam, b.sp_StartParam, kSame);
        EXPECT_NEAR(a.sp_EndParam, b.sp_EndParam, kSame);
        // The counts are checked before the knot loop for the same reason as the vertices.
        ASSERT_EQ(a.sp_NumKnots, b.sp_NumKnots);
        for (int32_t i = 0; i < b.sp_NumKnots; ++i)
            EXPECT_NEAR(a.sp_Knots[i], b.sp_Knots[i], kSame) << "knot " << i;
        ASSERT_EQ(a.sp_NumPoints, b.sp_NumPoints);
        // Weights are indexed per point below, so both counts must match first.
        ASSERT_EQ(a.sp_NumWeights, b.sp_NumWeights);
        for (int32_t i = 0; i < b.sp_NumPoints; ++i) {
            SCOPED_TRACE(i);
            expect_near(a.sp_Points[i], b.sp_Points[i]);
            EXPECT_NEAR(a.sp_Weights[i], b.sp_Weights[i], kSame);
        }
        break;
    }
    case DXFItem3DFace:
        for (int corner = 0; corner < 4; ++corner)
            expect_near(got.it_Face.fc_Corners[corner], want.it_Face.fc_Corners[corner]);
        break;
    case DXFItemRay:
    case DXFItemXLine:
        expect_near(got.it_Ray.ry_Base, want.it_Ray.ry_Base);
        expect_near(got.it_Ray.ry_Direction, want.it_Ray.ry_Direction);
        break;
    case DXFItemInsert: {
        const InsertRec& a = got.it_Insert;
        const InsertRec& b = want.it_Insert;
        // Names are compared as text, since each drawing holds its own copy.
        EXPECT_STREQ(a.in_BlockName, b.in_BlockName);
        EXPECT_EQ(a.in_ArrayKind, b.in_ArrayKind);
        expect_near(a.in_Point, b.in_Point);
        EXPECT_NEAR(a.in_Rotation, b.in_Rotation, kSame);
        EXPECT_NEAR(a.in_RowAngle, b.in_RowAngle, kSame);
        EXPECT_NEAR(a.in_ColumnAngle, b.in_ColumnAngle, kSame);
        EXPECT_EQ(a.in_Rows, b.in_Rows);
        EXPECT_EQ(a.in_Columns, b.in_Columns);
        EXPECT_NEAR(a.in_RowSpacing, b.in_RowSpacing, kSame);
        EXPECT_NEAR(a.in_ColumnSpacing, b.in_ColumnSpacing, kSame);
        expect_near(a.in_Scale, b.in_Scale);
        expect_near(a.in_Extrusion, b.in_Extrusion);
        break;
    }
    default:
        break;
    }
}

// The items of got from got_first on against those of want from want_first on, count
// of them.
void expect_same_items(const DXFDrawingRec& got_drawing, const ItemBufferRec& got,
                       int32_t got_first, const DXFDrawingRec& want_drawing,
                       const ItemBufferRec& want, int32_t want_first, int32_t count)
{
    // The range checks stop any index past the end of either buffer.
    ASSERT_LE(got_first + count, got.ib_N);
    ASSERT_LE(want_first + count, want.ib_N);
    for (int32_t i = 0; i < count; ++i) {
        const ItemRec& a = *got.ib_Items[got_first + i];
        const ItemRec& b = *want.ib_Items[want_first + i];
        SCOPED_TRACE("item " + std::to_string(i) + " of type " +
                     std::to_string(b.it_Header.ih_ItemType));
        // A type mismatch ends this call, since the payload checks would read unrelated fields.
        ASSERT_EQ(a.it_Header.ih_ItemType, b.it_Header.ih_ItemType);
        EXPECT_STREQ(layer_of(got_drawing, a), layer_of(want_drawing, b));
        EXPECT_STREQ(line_type_of(got_drawing, a), line_type_of(want_drawing, b));
        // Outside blocks colour 0 draws as the layer's colour and is written as BYLAYER.
        const int32_t colour = b.it_Header.ih_Colour;
        // Block membership is decided by the buffer's address: only want's own block-item buffer
        // counts.
        const bool is_block_member = &want == &want_drawing.dxf_BlockItemBuffer;
        // A top-level item with colour DXFColourByBlock is expected back as DXFColourByLayer,
        // while a block member's colour must come back unchanged.
        EXPECT_EQ(a.it_Header.ih_Colour,
                  colour == DXFColourByBlock && !is_block_member ? DXFColourByLayer : colour);
        expect_same_payload(a, b);
    }
}

void expect_same_entities(const DXFDrawingRec& got, const DXFDrawingRec& want)
{
    // The item counts must match before items are compared pairwise from index 0.
    ASSERT_EQ(got.dxf_ItemBuffer.ib_N, want.dxf_ItemBuffer.ib_N);
    expect_same_items(got, got.dxf_ItemBuffer, 0, want, want.dxf_ItemBuffer, 0,
                      want.dxf_ItemBuffer.ib_N);
}

// Every block of want is in got under its name with the same members. (A file of the
// full dialect brings the model-space and paper-space blocks along.)
void expect_same_blocks(const DXFDrawingRec& got, const DXFDrawingRec& want)
{
    const BlockIdentifierBufferRec& blocks = want.dxf_BlockIdentifierBuffer;
    const ItemBufferRec& items = want.dxf_BlockItemBuffer;
    for (int32_t i = 0; i < blocks.bib_N; ++i) {
        const BlockIdentifierRec& block = *blocks.bib_Blocks[i];
        SCOPED_TRACE(block.bi_Name);
        int32_t found = -1;
        // IsBlockKnown returns 1 for a known name and sets found to the block's start index in
        // got. Its parameter is not const, hence the cast.
        ASSERT_EQ(
            IsBlockKnown(const_cast<BlockIdentifierBufferRec*>(&got.dxf_BlockIdentifierBuffer),
                         block.bi_Name, nullptr, &found),
            1);
        // count spans BLOCK through ENDBLOCK inclusive. For a block at d with three members, the
        // loop checks d to d+3 and stops at count 5 on the ENDBLOCK at d+4.
        int32_t count = 1;
        while (items.ib_Items[block.bi_BlockData + count - 1]->it_Header.ih_ItemType !=
               DXFItemEndBlock)
            ++count;
        expect_same_items(got, got.dxf_BlockItemBuffer, found, want, items, block.bi_BlockData,
                          count);
    }
}

void expect_same_extents(DXFDrawingRec* got, DXFDrawingRec* want)
{
    // Extents are computed on both drawings just before the comparison, and only x and y are
    // compared.
    CalcDXFDrawingSize(got);
    CalcDXFDrawingSize(want);
    EXPECT_NEAR(got->dxf_DrwgSize.min.x, want->dxf_DrwgSize.min.x, kSame);
    EXPECT_NEAR(got->dxf_DrwgSize.min.y, want->dxf_DrwgSize.min.y, kSame);
    EXPECT_NEAR(got->dxf_DrwgSize.max.x, want->dxf_DrwgSize.max.x, kSame);
    EXPECT_NEAR(got->dxf_DrwgSize.max.y, want->dxf_DrwgSize.max.y, kSame);
    // Something was measured.
    EXPECT_LT(want->dxf_DrwgSize.min.x, want->dxf_DrwgSize.max.x);
}

ItemRec* with_head(ItemRec* item, int32_t layer, int32_t colour, int32_t line_type)
{
    // Sets the three header indices and returns the item, so it can sit inside add_top and
    // add_block calls.
    item->it_Header.ih_Layer = layer;
    item->it_Header.ih_Colour = colour;
    item->it_Header.ih_LineType = line_type;
    return item;
}

ItemRec* polyline_with_corners(Pool* pool, const std::vector<VertexRec>& vertices, bool closed)
{
    ItemRec* item = halvern_test::make_polyline(pool, vertices);
    PolylineRec& polyline = item->it_Polyline;
    // Flag 1 marks the polyline closed. Its min and max corners come from the library, so the
    // round trip has bounds to compare.
    polyline.pl_Flags = closed ? 1 : 0;
    halvern::DXFPolylineCorners(polyline.pl_Vertices, polyline.pl_NumVertices, &polyline.pl_Min,
                                &polyline.pl_Max);
    return item;
}

ItemRec* spline_with_corners(Pool* pool, const std::vector<Point3DRec>& points,
                             const std::vector<double>& knots, const std::vector<double>& weights)
{
    ItemRec* item = halvern_test::make_spline(pool, points, knots, weights);
    SplineRec& spline = item->it_Spline;
    // The bounds are the x and y extremes of the control points, with z 0. For example, (0,0),
    // (1,2), (3,2), (4,0), (6,1) give min (0,0) and max (6,2). points and knots must not be empty.
    spline.sp_Min = Point3DRec{points[0].x, points[0].y, 0.0};
    spline.sp_Max = spline.sp_Min;
    for (const Point3DRec& point : points) {
        spline.sp_Min.x = std::min(spline.sp_Min.x, point.x);
        spline.sp_Min.y = std::min(spline.sp_Min.y, point.y);
        spline.sp_Max.x = std::max(spline.sp_Max.x, point.x);
        spline.sp_Max.y = std::max(spline.sp_Max.y, point.y);
    }
    // The parameter range runs from the first knot to the last.
    spline.sp_StartParam = knots.front();
    spline.sp_EndParam = knots.back();
    return item;
}

// One item of every type the writer knows, with the values a reader keeps: z of the
// centres of arcs 0, unit ray directions, ellipse angles from their axes.
void fill_every_type(Drawing& drawing)
{
    Pool* pool = drawing.pool();
    set_line_type(drawing, "DASHED", "Dashed", {0.5, -0.25});
    // The index is fetched again after set_line_type so that the layer and the line can refer to
    // it.
    const int32_t dashed = GetLineType(&drawing->dxf_LineTypeTable, "DASHED");
    const int32_t walls = set_layer(drawing, "WALLS", 1, dashed);
    const int32_t doors = set_layer(drawing, "DOORS", 5, 0);

    // The block's point carries layer DOORS and colour 2 of its own, so block members are checked
    // for their header values as well as their geometry.
    add_block(drawing, "B",
              {halvern_test::make_line(pool, 0, 0, 2, 1),
               halvern_test::make_arc(pool, {1, 1, 0}, 0.5, 0.25, 3.0, 1),
               with_head(halvern_test::make_point(drawing.pool(), {0.5, 0.25, 0}), doors, 2, 0)});

    add_top(drawing, with_head(halvern_test::make_point(drawing.pool(), {1, 2, 3}), walls, 3, 0));
    add_top(drawing, with_head(halvern_test::make_line(pool, 1, 2, 3, 4), doors, 0, dashed));
    add_top(drawing, halvern_test::make_arc(pool, {5, 5, 0}, 2, 0.3, 2.5, 1));
    // A full turn goes out as a CIRCLE and must still read back as an arc item with equal fields.
    add_top(drawing,
            with_head(halvern_test::make_arc(pool, {-3, 4, 0}, 1.5, 0, 2 * kPi, 1), walls, 7, 0));
    ItemRec* text = add_top(drawing, halvern_test::make_text(pool, "Round trip"));
    text->it_Text.tx_Point = {1, 1, 0.5};
    text->it_Text.tx_Point2 = {9, 1.5, 0};
    text->it_Text.tx_Height = 0.75;
    text->it_Text.tx_Rotation = 0.4;
    text->it_Text.tx_Oblique = 0.1;
    // Right, middle and backward together exercise groups 71, 72 and 73 at once.
    text->it_Text.tx_Flags = DXFTextRight | DXFTextMiddle | DXFTextBackward;
    add_top(drawing,
            polyline_with_corners(
                pool, {vertex(0, 0, 0.5), vertex(4, 0), vertex(4, 3, -0.25), vertex(0, 0)}, true));
    add_top(drawing,
            with_head(polyline_with_corners(
                          pool, {vertex(10, 10), vertex(12, 11, 1), vertex(14, 10)}, false),
                      walls, 0, 0));
    ItemRec* ellipse = add_top(drawing, make_item(drawing, DXFItemEllipse));
    // The angle atan2(1, 4) is the direction of the major axis (4, 1), the value a reader derives
    // from the axis.
    ellipse->it_Ellipse = EllipseRec{{2, 3, 0}, {4, 1, 0}, 0.5, 0.25, 4.0, std::atan2(1.0, 4.0), 1};
    add_top(drawing,
            spline_with_corners(pool, {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}, {6, 1, 0}},
                                {0, 0, 0, 0, 1, 2, 2, 2, 2}, {1, 1, 1, 1, 1}));
    ItemRec* rational =
        add_top(drawing, spline_with_corners(pool, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}},
                                             {0, 0, 0, 1, 1, 1}, {1, 0.5, 1}));
    rational->it_Spline.sp_Degree = 2;
    rational->it_Spline.sp_StartTangent = {1, 0, 0};
    rational->it_Spline.sp_EndTangent = {0, -1, 0};
    ItemRec* fitted =
        add_top(drawing, spline_with_corners(pool, {{0, 0, 0}, {2, 1, 0}, {4, -1, 0}, {6, 0, 0}},
                                             {0}, {1, 1, 1, 1}));
    // Knot count and parameters are cleared to 0, so the round trip compares a spline with no
    // knots.
    fitted->it_Spline.sp_Flags = DXFSplineFitPoints;
    fitted->it_Spline.sp_NumKnots = 0;
    fitted->it_Spline.sp_StartParam = 0;
    fitted->it_Spline.sp_EndParam = 0;
    ItemRec* face = add_top(drawing, make_item(drawing, DXFItem3DFace));
    face->it_Face.fc_Corners[0] = {0, 0, 1};
    face->it_Face.fc_Corners[1] = {2, 0, 1};
    face->it_Face.fc_Corners[2] = {2, 2, 0};
    face->it_Face.fc_Corners[3] = {0, 2, 0};
    ItemRec* ray = add_top(drawing, make_item(drawing, DXFItemRay));
    // (0.6, 0.8) has length 1, as 0.36 + 0.64 = 1.
    ray->it_Ray = RayRec{{1, 1, 0}, {0.6, 0.8, 0}};
    ItemRec* xline = add_top(drawing, make_item(drawing, DXFItemXLine));
    xline->it_Ray = RayRec{{0, -2, 0}, {1, 0, 0}};
    ItemRec* insert = add_top(drawing, make_insert(drawing, "B", {10, 0, 0}));
    // A single placement turned by 0.5 radians at double scale.
    insert->it_Insert.in_Rotation = 0.5;
    insert->it_Insert.in_Scale = {2, 2, 1};
    ItemRec* array =
        add_top(drawing, with_head(make_insert(drawing, "B", {-10, -10, 0}), walls, 4, 0));
    array->it_Insert.in_Rotation = 0.25;
    array->it_Insert.in_ColumnAngle = 0.25;
    array->it_Insert.in_RowAngle = 0.25 + kPi / 2;
    array->it_Insert.in_Rows = 2;
    array->it_Insert.in_Columns = 3;
    array->it_Insert.in_RowSpacing = 4;
    array->it_Insert.in_ColumnSpacing = 6;
}

TEST(DxfWriterRoundTrip, EveryEntityTypeReadsBackTheSame)
{
    // Each version writes a newly filled drawing and reads it back, and ReadDXFNoWarnings must
    // return 0.
    for (const int32_t version : {0, 2005, 2010}) {
        SCOPED_TRACE(version);
        Drawing original;
        fill_every_type(original);
        TempFile file("round-trip.dxf");
        ASSERT_EQ(WriteDXFVersion(file.c_str(), original.get(), version), 0);
        Drawing read;
        ASSERT_EQ(ReadDXFNoWarnings(file.c_str(), read.get()), 0);

        for (const char* name : {"WALLS", "DOORS"}) {
            SCOPED_TRACE(name);
            const LayerTableRec& want = original->dxf_LayerTable;
            const LayerTableRec& got = read->dxf_LayerTable;
            // Layers are found by name, since their indices may differ between the two drawings.
            // GetLayer takes a non-const table.
            const int32_t a = GetLayer(const_cast<LayerTableRec*>(&got), name);
            const int32_t b = GetLayer(const_cast<LayerTableRec*>(&want), name);
            EXPECT_EQ(got.lt_Layers[a]->ld_Colour, want.lt_Layers[b]->ld_Colour);
        }
        // The read drawing comes first as got, the original second as want.
        expect_same_entities(read.record, original.record);
        expect_same_blocks(read.record, original.record);
        expect_same_extents(read.get(), original.get());
    }
}

TEST(DxfWriterRoundTrip, ExplodedInsertsKeepTheDrawingsExtents)
{
    for (const int32_t version : {0, 2010}) {
        SCOPED_TRACE(version);
        Drawing original;
        add_block(original, "B",
                  {halvern_test::make_line(original.pool(), 0, 0, 1, 0),
                   halvern_test::make_arc(original.pool(), {0, 0, 0}, 2, 0, 1, 1)});
        ItemRec* insert = add_top(original, make_insert(original, "B", {}));
        InsertRec& array = insert->it_Insert;
        array.in_ArrayKind = 2;
        array.in_CircCentre = {0, 0, 0};
        array.in_CircFirst = {10, 0, 0};
        array.in_CircRadius = 10;
        // Five cells a fifth of a turn apart, each holding the block's line and arc. So ten items
        // are expected back as top-level entities.
        array.in_CircStep = 2 * kPi / 5;
        array.in_CircCount = 5;
        array.in_CircRotation = 0;
        TempFile file("exploded.dxf");
        ASSERT_EQ(WriteDXFVersion(file.c_str(), original.get(), version), 0);
        Drawing read;
        ASSERT_EQ(ReadDXFNoWarnings(file.c_str(), read.get()), 0);
        EXPECT_EQ(read->dxf_ItemBuffer.ib_N, 10);
        // The exploded items must cover the same x and y range that the original's insert gives
        // when the drawing size is computed.
        expect_same_extents(read.get(), original.get());
    }
}

}

}

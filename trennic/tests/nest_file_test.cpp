// Nest files: placed parts through the part-path callback, blocks, mirrored parts, the
// sheet, layer visibility, and damaged files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "part_file_samples.h"
#include "part_file_writer.h"
#include "test_support/allocation_failure.h"
#include "test_support/allocation_sweep.h"
#include "test_support/temp_folder.h"
#include "trennic_test_support.h"

namespace nest_file_tests {

namespace {

using trennic_test::expect_point;
using trennic_test::Geometry;
using trennic_test::layer_name;
using trennic_test::RecordState;

// ---- The part-path callback ------------------------------------------------------------

// What the callback answers and what it was asked; the callback has no user value, so
// one test at a time sets it.
struct PartPaths {
    // The path copied into the buffer for each block name the loader asks about.
    std::map<std::string, std::string> answers;
    // A name whose answer fills the whole buffer, without a NUL.
    std::string overflowing;
    std::vector<std::string> asked;
    std::vector<int32_t> sizes;
    std::vector<char> first_bytes;
};

// Global because the callback gets no user value. SetUp points it at the fixture's PartPaths and
// TearDown clears it.
PartPaths* g_paths = nullptr;

// Records the name, the buffer size and the buffer's first byte as the loader hands them over,
// then writes the answer. An unknown name leaves the buffer as it came.
void answer_part_path(const char* name, char* path, int32_t size)
{
    PartPaths& paths = *g_paths;
    paths.asked.emplace_back(name);
    paths.sizes.push_back(size);
    paths.first_bytes.push_back(path[0]);
    if (paths.overflowing == name) {
        // Fills all size bytes with 'a' and leaves no NUL, so the path has no end of its own
        // within the buffer.
        std::memset(path, 'a', static_cast<size_t>(size));
        return;
    }
    const auto answer = paths.answers.find(name);
    if (answer != paths.answers.end())
        std::strcpy(path, answer->second.c_str());
}

// ---- Bytes spelled out at the format's offsets -------------------------------------------

struct Bytes {
    std::vector<uint8_t> data;

    // Appends the value little-endian, low byte first.
    void u32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    // Writes the double's IEEE 754 bits, low 32-bit word first.
    void f64(double value)
    {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        u32(static_cast<uint32_t>(bits));
        u32(static_cast<uint32_t>(bits >> 32));
    }
    void fill(size_t count, uint8_t value) { data.insert(data.end(), count, value); }
    // Overwrites four bytes in place; at() throws rather than writing past the data.
    void put_u32(size_t offset, uint32_t value)
    {
        for (size_t i = 0; i < 4; ++i)
            data.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
    }
};

// A kind-10 placement as files before version 15.2 hold it: 137 bytes, the name in 33
// bytes at 68, the length repeated in the last word.
void old_placement(Bytes& out, const char* name, double x, double y)
{
    // Offsets: length 0, kind 4, colour 8, line type 12, layer 16, flags 20, filler 24 to 43, x
    // 44, y 52, rotation 60, name 68 to 100, zeros 101 to 132, and the length again at 133. That
    // is 137 bytes in all.
    const size_t start = out.data.size();
    out.u32(137);
    out.u32(10);
    out.u32(0);         // colour code
    out.u32(0);         // line-type code
    out.u32(0);         // layer id
    out.u32(0);         // flags
    out.fill(20, 0xA5); // 24..43, not interpreted
    out.f64(x);         // 44
    out.f64(y);         // 52
    out.f64(0.0);       // 60 rotation
    out.fill(33, 0);    // 68 name
    // The name goes into the 33 zero bytes, so a name of up to 32 bytes keeps a NUL after it.
    std::memcpy(out.data.data() + start + 68, name, std::strlen(name));
    out.fill(32, 0); // 101..132
    out.u32(137);    // 133
    ASSERT_EQ(out.data.size() - start, 137u);
}

// A version 3.20 nest (no block section) that places "P" twice.
std::vector<uint8_t> nest_v3_20_placing_p_twice()
{
    // A 128-byte header filled with 0x5C, with the words the reader looks at put in place.
    Bytes out;
    out.fill(128, 0x5C);
    out.put_u32(0, 0x55AA55AA); // format id
    out.put_u32(4, 0);
    out.put_u32(52, 0x02020202); // file kind: nest
    out.put_u32(56, 3);          // major
    out.put_u32(60, 20);         // minor
    // Written as 7, yet kz_MaintRev is expected to read 0 for this file.
    out.put_u32(72, 7);          // maintenance: not read below major 14
    // Record section: the marker, the count 1, then 44 bytes for that one record.
    out.u32(0x55AA55AA);         // record section
    out.u32(1);
    out.fill(44, 0x33);
    // Placed-part section: the marker, a further word, the count 2, then the two 137-byte
    // placements and a last word of 0.
    out.u32(0x55AA55AA); // placed-part section
    out.u32(0x12345678);
    out.u32(2);
    old_placement(out, "P", 500.0, 250.0);
    old_placement(out, "P", 800.0, 250.0);
    out.u32(0);
    // 128 + 8 + 44 + 12 + 274 + 4 = 470 bytes.
    EXPECT_EQ(out.data.size(), 128u + 8 + 44 + 12 + 2 * 137 + 4);
    return out.data;
}

// ---- Reading the drawing -------------------------------------------------------------------

// The items of the block called name, BLOCK to ENDBLK; empty when the drawing lacks it.
std::vector<const ItemRec*> block_items(const DXFDrawingRec& drawing, const char* name)
{
    // IsBlockKnown gives the position of the block's BLOCK item in the block item buffer. Items
    // are taken from there up to and including the first ENDBLK, or to the end of the buffer if
    // none follows.
    std::vector<const ItemRec*> items;
    int32_t index = -1;
    // IsBlockKnown takes a non-const buffer, so the const drawing's buffer is cast.
    auto& blocks = const_cast<BlockIdentifierBufferRec&>(drawing.dxf_BlockIdentifierBuffer);
    if (IsBlockKnown(&blocks, name, nullptr, &index) == 0 || index < 0)
        return items;
    for (int32_t i = index; i < drawing.dxf_BlockItemBuffer.ib_N; ++i) {
        items.push_back(drawing.dxf_BlockItemBuffer.ib_Items[i]);
        if (items.back()->it_Header.ih_ItemType == DXFItemEndBlock)
            break;
    }
    return items;
}

// Searches the top-level items only, not those inside blocks.
std::vector<const ItemRec*> items_of_type(const DXFDrawingRec& drawing, int32_t type)
{
    std::vector<const ItemRec*> items;
    for (int32_t i = 0; i < drawing.dxf_ItemBuffer.ib_N; ++i) {
        if (drawing.dxf_ItemBuffer.ib_Items[i]->it_Header.ih_ItemType == type)
            items.push_back(drawing.dxf_ItemBuffer.ib_Items[i]);
    }
    return items;
}

bool is_layer_off(const DXFDrawingRec& drawing, const char* name)
{
    for (int32_t i = 0; i < drawing.dxf_LayerTable.lt_N; ++i) {
        const LayerDataRec* layer = drawing.dxf_LayerTable.lt_Layers[i];
        if (std::strcmp(layer->ld_Name, name) == 0)
            return (layer->ld_Flags & DXFLayerOff) != 0;
    }
    // An absent layer fails the test and is reported as on.
    ADD_FAILURE() << "no layer " << name;
    return false;
}

void expect_extents(const DXFDrawingRec& drawing, double x0, double y0, double x1, double y1)
{
    EXPECT_NEAR(drawing.dxf_DrwgSize.min.x, x0, 1e-9);
    EXPECT_NEAR(drawing.dxf_DrwgSize.min.y, y0, 1e-9);
    EXPECT_NEAR(drawing.dxf_DrwgSize.max.x, x1, 1e-9);
    EXPECT_NEAR(drawing.dxf_DrwgSize.max.y, y1, 1e-9);
}

// ---- The fixture -----------------------------------------------------------------------------

class NestFile : public ::testing::Test {
protected:
    // Every test's callback reads this fixture's m_paths through g_paths.
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.ok());
        g_paths = &m_paths;
    }
    void TearDown() override { g_paths = nullptr; }

    std::string save(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // Returns the path of the file written in the temporary folder.
        return m_folder.write(name, std::string(bytes.begin(), bytes.end()));
    }

    // A part file of the elements in the test's folder, answered for the block name.
    void part_for(const std::string& block, const std::vector<kzv::Element>& elements,
                  const std::vector<kzv::Element>& blocks = {})
    {
        kzv::Part part;
        part.elements = elements;
        part.blocks = blocks;
        // Files are numbered by the answers already given (part0.KZV, part1.KZV and so on), so
        // each call writes a new file. A repeated block name takes the newer file.
        const std::string file = "part" + std::to_string(m_paths.answers.size()) + ".KZV";
        m_paths.answers[block] = save(file, kzv::write_part(part));
    }

    int32_t load_nest(const std::vector<uint8_t>& bytes,
                      QXPartPathCallback callback = answer_part_path)
    {
        // Every call rewrites the same sheet.nst.
        const std::string path = save("sheet.nst", bytes);
        return QX_LoadNesting(path.c_str(), m_geometry.get(), callback);
    }

    test_support::TempFolder m_folder;
    PartPaths m_paths;
    Geometry m_geometry;
};

// The part of the tests' placements: one line whose lower-left end is (10, 20).
const std::vector<kzv::Element> kLinePart = {kzv::line(10, 20, 110, 70)};

// ---- Placed parts ----------------------------------------------------------------------------

TEST_F(NestFile, PlacedPartsLoadTheirPartFileOnceAsABlockAtTheOrigin)
{
    part_for("P", kLinePart);
    ASSERT_EQ(load_nest(nest_v3_20_placing_p_twice()), 0);

    // Two placements of "P" ask only once. The buffer is 512 bytes and reaches the callback empty.
    EXPECT_EQ(m_paths.asked, std::vector<std::string>{"P"});
    EXPECT_EQ(m_paths.sizes, std::vector<int32_t>{512});
    EXPECT_EQ(m_paths.first_bytes, std::vector<char>{'\0'});
    const DXFDrawingRec& drawing = m_geometry.drawing();
    const std::vector<const ItemRec*> block = block_items(drawing, "P");
    ASSERT_EQ(block.size(), 3u);
    EXPECT_EQ(block[0]->it_Header.ih_ItemType, DXFItemBlock);
    // The block's base is the origin and the part is shifted by its lower-left corner, (10, 20),
    // so the line becomes (0, 0) to (100, 50).
    expect_point(block[0]->it_Block.bk_Base, 0, 0);
    ASSERT_EQ(block[1]->it_Header.ih_ItemType, DXFItemLine);
    expect_point(block[1]->it_Line.ln_Start, 0, 0);
    expect_point(block[1]->it_Line.ln_End, 100, 50);
    EXPECT_STREQ(layer_name(drawing, block[1]), "0");
    EXPECT_EQ(block[2]->it_Header.ih_ItemType, DXFItemEndBlock);

    const std::vector<const ItemRec*> inserts = items_of_type(drawing, DXFItemInsert);
    ASSERT_EQ(inserts.size(), 2u);
    EXPECT_STREQ(inserts[0]->it_Insert.in_BlockName, "P");
    expect_point(inserts[0]->it_Insert.in_Point, 500, 250);
    expect_point(inserts[1]->it_Insert.in_Point, 800, 250);
    // Version 3.20 comes from the header, with maintenance 0 because major 3 is below 14.
    EXPECT_EQ(m_geometry->kz_Version, 3);
    EXPECT_EQ(m_geometry->kz_Revision, 20);
    EXPECT_EQ(m_geometry->kz_MaintRev, 0);
    // The inserts at (500, 250) and (800, 250), each 100 by 50, give extents from (500, 250) to
    // (900, 300).
    expect_extents(drawing, 500, 250, 900, 300);
}

TEST_F(NestFile, BlocksOfTheFileAndPlacementsInStateEightAskForNoPart)
{
    part_for("Q", kLinePart);
    part_for("S", kLinePart);
    part_for("T", kLinePart);
    kzv::Nest nest;
    nest.version = {4, 1, 0};
    nest.records = 2;
    nest.blocks = {kzv::block_begin("Q", 0, 0), kzv::line(0, 0, 5, 5), kzv::block_end()};
    // Q is a block of the file, so its placements ask for nothing. A placement in state 8 asks for
    // no part either, so S gets no block and no insert. T's placements in states 2 and 15 are
    // dropped.
    nest.parts = {kzv::placement("Q", 1, 1, 0), kzv::placement("Q", 2, 2, 0).state(8),
                  kzv::placement("S", 3, 3, 0).state(8), kzv::placement("T", 4, 4, 0).state(2),
                  kzv::placement("T", 5, 5, 0).state(15)};
    ASSERT_EQ(load_nest(kzv::write_nest(nest)), 0);

    EXPECT_TRUE(m_paths.asked.empty());
    const DXFDrawingRec& drawing = m_geometry.drawing();
    EXPECT_EQ(block_items(drawing, "Q").size(), 3u) << "the file's own block";
    EXPECT_TRUE(block_items(drawing, "S").empty());
    EXPECT_TRUE(block_items(drawing, "T").empty());
    const std::vector<const ItemRec*> inserts = items_of_type(drawing, DXFItemInsert);
    ASSERT_EQ(inserts.size(), 2u) << "both of Q; S is unknown, T deleted";
    // The second insert is Q's state-8 placement at (2, 2).
    expect_point(inserts[1]->it_Insert.in_Point, 2, 2);
}

TEST_F(NestFile, AMirroredPartKeepsItsNameAndIsMirroredAboutItsCentre)
{
    // A trailing 0x01 byte in the name marks a mirrored part. The callback is asked with the whole
    // name, and the block keeps it.
    part_for("R\x01", kLinePart);
    kzv::Nest nest;
    nest.parts = {kzv::placement("R\x01", 0, 0, 0)};
    ASSERT_EQ(load_nest(kzv::write_nest(nest)), 0);

    EXPECT_EQ(m_paths.asked, std::vector<std::string>{"R\x01"});
    const std::vector<const ItemRec*> block = block_items(m_geometry.drawing(), "R\x01");
    ASSERT_EQ(block.size(), 3u);
    ASSERT_EQ(block[1]->it_Header.ih_ItemType, DXFItemLine);
    // Shifted to (0, 0) to (100, 50), then mirrored about x = 50, the part's centre across, the
    // line becomes (100, 0) to (0, 50).
    expect_point(block[1]->it_Line.ln_Start, 100, 0);
    expect_point(block[1]->it_Line.ln_End, 0, 50);
    EXPECT_EQ(items_of_type(m_geometry.drawing(), DXFItemInsert).size(), 1u);
}

TEST_F(NestFile, PartsWithoutAnAnswerOrWithoutAReadablePartFile)
{
    // No answer: no block, so no INSERT. A file that is no part, or a path that fills
    // the whole buffer (ended at its last byte, not read past): an empty block.
    m_paths.answers["N"] = save("not_a_part.txt", {'n', 'o', '\n'});
    // The path of a file that is never written.
    m_paths.answers["G"] = m_folder.path("gone.KZV");
    m_paths.overflowing = "F";
    kzv::Nest nest;
    nest.parts = {kzv::placement("E", 0, 0, 0), kzv::placement("N", 0, 0, 0),
                  kzv::placement("G", 0, 0, 0), kzv::placement("F", 0, 0, 0)};
    ASSERT_EQ(load_nest(kzv::write_nest(nest)), 0);

    const DXFDrawingRec& drawing = m_geometry.drawing();
    // Each name is asked once, in placement order.
    EXPECT_EQ(m_paths.asked, (std::vector<std::string>{"E", "N", "G", "F"}));
    // "E" has no answer, so it gets no block and no insert. The three others each get an empty
    // block that is still placed, giving three inserts.
    EXPECT_TRUE(block_items(drawing, "E").empty());
    for (const char* name : {"N", "G", "F"}) {
        SCOPED_TRACE(name);
        const std::vector<const ItemRec*> block = block_items(drawing, name);
        ASSERT_EQ(block.size(), 2u);
        EXPECT_EQ(block[0]->it_Header.ih_ItemType, DXFItemBlock);
        EXPECT_EQ(block[1]->it_Header.ih_ItemType, DXFItemEndBlock);
    }
    const std::vector<const ItemRec*> inserts = items_of_type(drawing, DXFItemInsert);
    ASSERT_EQ(inserts.size(), 3u);
    EXPECT_STREQ(inserts[0]->it_Insert.in_BlockName, "N");

    // Without a callback no part is looked up.
    Geometry other;
    const std::string path = save("again.nst", kzv::write_nest(nest));
    // With a null callback the load still succeeds, but it makes no blocks and no items.
    EXPECT_EQ(QX_LoadNesting(path.c_str(), other.get(), nullptr), 0);
    EXPECT_EQ(other.drawing().dxf_BlockIdentifierBuffer.bib_N, 0);
    EXPECT_EQ(other.drawing().dxf_ItemBuffer.ib_N, 0);
}

TEST_F(NestFile, APartsBlockHoldsItsVisibleContourWithInsertsExpanded)
{
    // The part: a block placed at (20, 30), an arc, a circle and a text on layer 0; a
    // line on layer 5 and a construction line, which the part reader hides.
    part_for("P",
             {kzv::placement("B", 20, 30, 0), kzv::arc(50, 50, 10, 0, std::numbers::pi / 2, 1),
              kzv::text(40, 40, 0, 5, "ID"), kzv::circle(30, 30, 10),
              kzv::line(0, 0, 1000, 1000).layer(5), kzv::construction_line(0, 0, 1, 0, 45)},
             {kzv::block_begin("B", 0, 0), kzv::line(0, 0, 10, 0), kzv::block_end()});
    kzv::Nest nest;
    nest.parts = {kzv::placement("P", 0, 0, 0)};
    ASSERT_EQ(load_nest(kzv::write_nest(nest)), 0);

    // The part's lower-left corner (20, 20), from its lines and arcs, goes to the origin.
    const DXFDrawingRec& drawing = m_geometry.drawing();
    // B's line from (20, 30) to (30, 30), the arc's centre (50, 50) with radius 10 and the
    // circle's centre (30, 30) with radius 10 give the lower-left corner (20, 20); the text is not
    // counted. Shifting by (-20, -20) gives the positions below.
    const std::vector<const ItemRec*> block = block_items(drawing, "P");
    // Six items: BLOCK, B's expanded line, the arc, the text, the circle as an arc, and ENDBLK.
    // The layer-5 line and the construction line are left out.
    ASSERT_EQ(block.size(), 6u);
    ASSERT_EQ(block[1]->it_Header.ih_ItemType, DXFItemLine);
    expect_point(block[1]->it_Line.ln_Start, 0, 10);
    expect_point(block[1]->it_Line.ln_End, 10, 10);
    ASSERT_EQ(block[2]->it_Header.ih_ItemType, DXFItemArc);
    expect_point(block[2]->it_Arc.ar_Centre, 30, 30);
    ASSERT_EQ(block[3]->it_Header.ih_ItemType, DXFItemText);
    expect_point(block[3]->it_Text.tx_Point, 20, 20);
    EXPECT_STREQ(block[3]->it_Text.tx_Text, "ID");
    ASSERT_EQ(block[4]->it_Header.ih_ItemType, DXFItemArc);
    // The circle comes back as an arc item centred at (30, 30) minus (20, 20).
    expect_point(block[4]->it_Arc.ar_Centre, 10, 10);
    // Every kept item ends on layer "0".
    for (size_t i = 1; i < 5; ++i)
        EXPECT_STREQ(layer_name(drawing, block[i]), "0") << i;
    // Every item of the nest has an id of its own.
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < drawing.dxf_BlockItemBuffer.ib_N; ++i)
        ids.push_back(drawing.dxf_BlockItemBuffer.ib_Items[i]->it_Header.ih_ID);
    for (int32_t i = 0; i < drawing.dxf_ItemBuffer.ib_N; ++i)
        ids.push_back(drawing.dxf_ItemBuffer.ib_Items[i]->it_Header.ih_ID);
    std::sort(ids.begin(), ids.end());
    // After sorting, adjacent_find reports any id repeated across block and top-level items, and
    // the smallest id must not be 0.
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_NE(ids.front(), 0u);
}

TEST_F(NestFile, ArraysThatMultiplyBeyondAnySheetAreRefused)
{
    // 100000 by 100000 placements of a block of the file; 3000 by 3000 placements of a
    // block that itself places another: no measure of them ever ends.
    const kzv::Element big = kzv::rectangular_array("Q", 0, 0, 0, 100000, 1.5, 1, 100000, 0, 1);
    // 100000 by 100000 is 10^10 placements of Q. 3000 by 3000 is 9 million placements of A inside
    // M, multiplied again by each placement of M.
    const kzv::Element nested = kzv::rectangular_array("A", 0, 0, 0, 3000, 1.5, 1, 3000, 0, 1);
    kzv::Nest nest;
    // Q and A are each a block of one line; M holds the nested array.
    for (const char* name : {"Q", "A"}) {
        for (const kzv::Element& element :
             {kzv::block_begin(name, 0, 0), kzv::line(0, 0, 1, 1), kzv::block_end()})
            nest.blocks.push_back(element);
    }
    for (const kzv::Element& element : {kzv::block_begin("M", 0, 0), nested, kzv::block_end()})
        nest.blocks.push_back(element);
    for (const kzv::Element& placed : {big, kzv::placement("M", 0, 0, 0)}) {
        SCOPED_TRACE(placed.kind());
        nest.parts = {placed};
        Geometry geometry;
        // The snapshot is taken before the load, so a refused load must change nothing.
        const RecordState before = RecordState::of(geometry.record);
        const std::string path = save("big.nst", kzv::write_nest(nest));
        // Both placements are refused with -24.
        EXPECT_EQ(QX_LoadNesting(path.c_str(), geometry.get(), answer_part_path), -24);
        EXPECT_TRUE(RecordState::of(geometry.record) == before);
    }

    // A part file of such arrays counts as one that cannot be read: an empty block.
    part_for("H", {kzv::rectangular_array("B", 0, 0, 0, 100000, 1.5, 1, 100000, 0, 1)},
             {kzv::block_begin("B", 0, 0), kzv::line(0, 0, 1, 1), kzv::block_end()});
    // The part file H holds the oversized array. Its block is left empty but is still placed once.
    nest.blocks.clear();
    nest.parts = {kzv::placement("H", 0, 0, 0)};
    // Without blocks of its own in the nest, H is found only through the callback.
    ASSERT_EQ(load_nest(kzv::write_nest(nest)), 0);
    const std::vector<const ItemRec*> block = block_items(m_geometry.drawing(), "H");
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block[1]->it_Header.ih_ItemType, DXFItemEndBlock);
    EXPECT_EQ(items_of_type(m_geometry.drawing(), DXFItemInsert).size(), 1u);
}

// ---- The sheet ---------------------------------------------------------------------------

TEST_F(NestFile, SheetSizeOrOutline)
{
    struct Shape {
        int32_t type;
        double a, b, c, d; // LINE: start and end; ARC: centre, radius, start angle
        double end_angle;
        int32_t direction;
    };
    // The rectangle that width and height give: four lines counter-clockwise from the origin.
    const Shape rectangle[] = {{DXFItemLine, 0, 0, 3000, 0, 0, 0},
                               {DXFItemLine, 3000, 0, 3000, 1500, 0, 0},
                               {DXFItemLine, 3000, 1500, 0, 1500, 0, 0},
                               {DXFItemLine, 0, 1500, 0, 0, 0, 0}};
    struct Row {
        const char* what;
        std::vector<std::string> lines;
        std::vector<Shape> shapes;
    };
    // c_sheet_x and c_sheet_y give the rectangle, and any outline line replaces it. An outline
    // line is L or A in either case, followed by values split by commas, semicolons or spaces, the
    // last separator optional; an arc's values are centre, radius, start, end and direction. Keys
    // are case-sensitive, a first c that begins another word matches nothing, and width 0 draws
    // nothing. An outline line short of a value, or with another letter, leaves no sheet at all,
    // rectangle included.
    const Row rows[] = {
        {"width and height",
         {"c_sheet_x=3000", "c_sheet_y=1500"},
         {std::begin(rectangle), std::end(rectangle)}},
        {"an outline line",
         {"c_sheet_x=3000", "sht_dd1[0]=L,0,0,3000,0,", "c_sheet_y=1500"},
         {{DXFItemLine, 0, 0, 3000, 0, 0, 0}}},
        {"an arc of the outline",
         {"sht_dd1[1]=a,5,6,7,0.5,1.5,-1,"},
         {{DXFItemArc, 5, 6, 7, 0.5, 1.5, -1}}},
        {"the outline in its order",
         {"sht_dd1[0]=A;1;2;3;0;3;1;", "sht_dd1[1]=l 0 0 4 4 "},
         {{DXFItemArc, 1, 2, 3, 0, 3, 1}, {DXFItemLine, 0, 0, 4, 4, 0, 0}}},
        {"the last value without its separator",
         {"sht_dd1[0]=L,1,2,3,4"},
         {{DXFItemLine, 1, 2, 3, 4, 0, 0}}},
        {"width 0", {"c_sheet_x=0", "c_sheet_y=1500"}, {}},
        {"keys are case-sensitive", {"C_sheet_x=3000", "c_sheet_y=1500"}, {}},
        {"the first c begins a word", {"; comment c_sheet_x=3000", "c_sheet_y=1500"}, {}},
        {"an outline line short of a value",
         {"sht_dd1[0]=L,0,0,3000,", "c_sheet_x=3", "c_sheet_y=3"},
         {}},
        {"an outline line of another letter",
         {"sht_dd1[0]=Q,1,2,", "c_sheet_x=3", "c_sheet_y=3"},
         {}},
        {"an outline line without its letter", {"sht_dd1[0]=", "sht_dd1[1]=L"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kzv::Nest nest;
        nest.text_lines = row.lines;
        Geometry geometry;
        const std::string path = save("sheet.nst", kzv::write_nest(nest));
        // Each row loads into a fresh geometry, and the nest places no parts, so the callback is
        // never needed.
        ASSERT_EQ(QX_LoadNesting(path.c_str(), geometry.get(), answer_part_path), 0);
        const DXFDrawingRec& drawing = geometry.drawing();
        // The count must match exactly, so a rectangle drawn beside an outline would fail.
        ASSERT_EQ(drawing.dxf_ItemBuffer.ib_N, static_cast<int32_t>(row.shapes.size()));
        for (size_t i = 0; i < row.shapes.size(); ++i) {
            const Shape& shape = row.shapes[i];
            const ItemRec* item = drawing.dxf_ItemBuffer.ib_Items[i];
            ASSERT_EQ(item->it_Header.ih_ItemType, shape.type) << i;
            // Every sheet item is on layer "SHEET" in colour 91 with line type 0.
            EXPECT_STREQ(layer_name(drawing, item), "SHEET");
            EXPECT_EQ(item->it_Header.ih_Colour, 91);
            EXPECT_EQ(item->it_Header.ih_LineType, 0);
            if (shape.type == DXFItemLine) {
                expect_point(item->it_Line.ln_Start, shape.a, shape.b);
                expect_point(item->it_Line.ln_End, shape.c, shape.d);
            } else {
                expect_point(item->it_Arc.ar_Centre, shape.a, shape.b);
                EXPECT_EQ(item->it_Arc.ar_Radius, shape.c);
                EXPECT_EQ(item->it_Arc.ar_Start, shape.d);
                EXPECT_EQ(item->it_Arc.ar_End, shape.end_angle);
                EXPECT_EQ(item->it_Arc.ar_Dir, shape.direction);
            }
        }
    }
}

TEST_F(NestFile, TheSheetRectangleGivesTheExtents)
{
    kzv::Nest nest;
    nest.text_lines = {"c_sheet_x=3000", "c_sheet_y=1500"};
    ASSERT_EQ(load_nest(kzv::write_nest(nest)), 0);
    // The 3000 by 1500 rectangle from the origin gives the extents.
    expect_extents(m_geometry.drawing(), 0, 0, 3000, 1500);
}

// ---- Layers ---------------------------------------------------------------------------------

TEST_F(NestFile, OnlyTheLayersZeroAndSheetStayVisible)
{
    part_for("P", kLinePart);
    kzv::Nest nest;
    nest.version = {15, 20, 0};
    nest.blocks = {kzv::block_begin("B", 0, 0), kzv::construction_line(0, 0, 1, 0, 45),
                   kzv::block_end()};
    // P is placed on layer 5, and B holds a construction line.
    nest.parts = {kzv::placement("P", 0, 0, 0).layer(5), kzv::placement("B", 0, 0, 0)};
    nest.text_lines = {"c_sheet_x=10", "c_sheet_y=10"};
    // Layers the caller set beforehand: "0" off is switched on.
    DXFDrawingRec& drawing = m_geometry.drawing();
    // Layer "0" is switched off before loading, and the load switches it back on.
    const int32_t zero = GetLayer(&drawing.dxf_LayerTable, "0");
    ASSERT_NE(zero, 0);
    drawing.dxf_LayerTable.lt_Layers[zero]->ld_Flags |= DXFLayerOff;
    ASSERT_EQ(load_nest(kzv::write_nest(nest)), 0);

    EXPECT_FALSE(is_layer_off(drawing, "0"));
    EXPECT_FALSE(is_layer_off(drawing, "SHEET"));
    // Only "0" and "SHEET" end visible; layer "5" of P's placement and "Construction" end off.
    EXPECT_TRUE(is_layer_off(drawing, "5"));
    EXPECT_TRUE(is_layer_off(drawing, "Construction"));
    // The INSERT on the hidden layer "5" takes no part in the extents.
    expect_extents(drawing, 0, 0, 10, 10);
}

// ---- Damaged files -------------------------------------------------------------------------

TEST_F(NestFile, DamagedFilesGiveTheirCodeAndLeaveTheRecordAsItWas)
{
    part_for("P", kLinePart);
    kzv::Nest good;
    good.version = {4, 1, 0};
    good.records = 1;
    good.blocks = {kzv::block_begin("Q", 0, 0), kzv::line(0, 0, 5, 5), kzv::block_end()};
    good.parts = {kzv::placement("P", 0, 0, 0)};
    const std::vector<uint8_t> bytes = kzv::write_nest(good);
    // The record section starts after the 128-byte header. The block section starts after its
    // marker, count and one 81-byte record. The placed-part section starts 12 bytes before its
    // single old-layout placement and the final word.
    const size_t records = 128;
    const size_t blocks = records + 8 + 81;
    const size_t placed =
        bytes.size() - 4 - kzv::placement("P", 0, 0, 0).bytes(kzv::Layout::Old).size() - 12;
    // SIZE_MAX stands for "keep all bytes" or "change no word".
    constexpr size_t kAll = SIZE_MAX;
    struct Row {
        const char* what;
        size_t keep;   // bytes kept
        size_t offset; // word to change, or kAll
        uint32_t value;
        int32_t expected;
    };
    // Codes: -24 for lengths, counts and cuts that don't fit the data, -25 for wrong ids and
    // section markers, and -32 for a header of the part-file kind.
    const Row rows[] = {
        {"a header of 100 bytes", 100, kAll, 0, -24},
        {"an unknown format id", kAll, 0, 0x12345678, -25},
        {"another id of the maker", kAll, 0, 0x55AA0001, -25},
        {"a part file", kAll, 52, 0x01010101, -32},
        {"a wrong record-section marker", kAll, records, 0x55AAAA55, -25},
        {"a record count beyond the file", kAll, records + 4, 0xFFFFFFFF, -24},
        {"a record count wrapping to 32 bytes", kAll, records + 4, 0x03291620, -24},
        {"a wrong block-section marker", kAll, blocks, 0x55AA55AB, -25},
        {"a wrong placed-part marker", kAll, placed, 0, -25},
        {"a placed record of length 4", kAll, placed + 12, 4, -24},
        {"a placed record of length 1025", kAll, placed + 12, 1025, -24},
        {"a placed record longer than the file", kAll, placed + 12, 1000, -24},
        {"a cut placed record", placed + 100, kAll, 0, -24},
        {"no final length word", bytes.size() - 2, kAll, 0, -24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> damaged = bytes;
        if (row.keep != kAll)
            damaged.resize(row.keep);
        // Writes value little-endian over the four bytes at offset. Rows at placed + 12 thus
        // replace the placement's length word: 4 and 1025 are refused as lengths, and 1000 is more
        // than the bytes that remain.
        if (row.offset != kAll) {
            for (size_t i = 0; i < 4; ++i)
                damaged.at(row.offset + i) = static_cast<uint8_t>(row.value >> (8 * i));
        }
        // Cleared so that each row's check sees only the questions from its own load.
        m_paths.asked.clear();
        Geometry geometry;
        // A record that holds a part already keeps it as it was.
        ASSERT_EQ(geometry.load(kzv::write_part(kzv::blocks_part())), 0);
        const RecordState before = RecordState::of(geometry.record);
        const std::string path = save("damaged.nst", damaged);
        EXPECT_EQ(QX_LoadNesting(path.c_str(), geometry.get(), answer_part_path), row.expected);
        EXPECT_TRUE(RecordState::of(geometry.record) == before);
        // Every damage is found before any part is asked for.
        EXPECT_TRUE(m_paths.asked.empty()) << "no part is looked up for a damaged file";
    }
    // The undamaged file loads.
    Geometry geometry;
    const std::string path = save("good.nst", bytes);
    // The same bytes undamaged load and ask for P once.
    EXPECT_EQ(QX_LoadNesting(path.c_str(), geometry.get(), answer_part_path), 0);
    EXPECT_EQ(m_paths.asked, std::vector<std::string>{"P"});
}

TEST_F(NestFile, MissingArgumentsAndFiles)
{
    // An empty nest, written for the null-geometry case.
    const std::string nest = save("good.nst", kzv::write_nest(kzv::Nest{}));
    // A null path or a null geometry gives -4, a missing file gives -12, and no drawing pool is
    // made.
    EXPECT_EQ(QX_LoadNesting(nullptr, m_geometry.get(), answer_part_path), -4);
    EXPECT_EQ(QX_LoadNesting(nest.c_str(), nullptr, answer_part_path), -4);
    EXPECT_EQ(QX_LoadNesting(m_folder.path("none.nst").c_str(), m_geometry.get(), answer_part_path),
              -12);
    EXPECT_EQ(m_geometry.drawing().dxf_Pool, nullptr);
}

TEST_F(NestFile, EveryCutOfANestIsAShortReadOrAWholeNest)
{
    part_for("P", kLinePart);
    kzv::Nest nest;
    nest.version = {15, 19, 0};
    nest.records = 2;
    nest.blocks = {kzv::block_begin("Q", 1, 2), kzv::arc(0, 0, 5, 0, 1, -1), kzv::block_end()};
    nest.parts = {kzv::placement("Q", 0, 0, 0), kzv::placement("P", 9, 9, 0),
                  kzv::rectangular_array("P", 0, 0, 0, 2, 1.5, 10, 3, 0, 10)};
    nest.text_lines = {"c_sheet_x=100", "c_sheet_y=50"};
    const std::vector<uint8_t> bytes = kzv::write_nest(nest);
    // The two text lines, each ended by CRLF, come last; text is the offset where they begin.
    const size_t text = bytes.size() - std::string("c_sheet_x=100\r\nc_sheet_y=50\r\n").size();
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        m_paths.asked.clear();
        Geometry geometry;
        const RecordState before = RecordState::of(geometry.record);
        const std::string path =
            save("cut.nst",
                 std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut)));
        const int32_t result = QX_LoadNesting(path.c_str(), geometry.get(), answer_part_path);
        // From there on any cut, even one inside the text lines, loads the whole nest with its
        // three inserts. The 2 by 3 array of P is one insert.
        if (cut >= text) {
            ASSERT_EQ(result, 0) << cut;
            ASSERT_EQ(items_of_type(geometry.drawing(), DXFItemInsert).size(), 3u) << cut;
            continue;
        }
        // Any shorter cut gives -24, changes nothing and asks for no part.
        ASSERT_EQ(result, -24) << cut;
        ASSERT_TRUE(RecordState::of(geometry.record) == before) << cut;
        ASSERT_TRUE(m_paths.asked.empty()) << cut;
    }
}

// A callback that allocates nothing, for loads under failing memory.
char g_fixed_part[QX_PART_PATH_SIZE];

// Copies at most size - 1 bytes and allocates nothing, so injected failures hit only the loader's
// allocations. Every name gets the same path.
void answer_fixed_part(const char* /*name*/, char* path, int32_t size)
{
    std::strncpy(path, g_fixed_part, static_cast<size_t>(size) - 1);
}

TEST_F(NestFile, FailingMemoryLeavesTheRecordAsItWasAndLeaksNothing)
{
    part_for("P", {kzv::line(0, 0, 4, 4), kzv::text(1, 1, 0, 1, "T")});
    // P's file path, answered for both "P" and the mirrored "P\x01".
    std::strncpy(g_fixed_part, m_paths.answers["P"].c_str(), sizeof g_fixed_part - 1);
    kzv::Nest nest;
    nest.blocks = {kzv::block_begin("Q", 0, 0), kzv::line(0, 0, 5, 5), kzv::block_end()};
    nest.parts = {kzv::placement("P", 0, 0, 0), kzv::placement("P\x01", 9, 9, 0),
                  kzv::placement("Q", 5, 5, 0)};
    nest.text_lines = {"c_sheet_x=100", "c_sheet_y=50", "sht_dd1[0]=L,0,0,1,1,"};
    // One file's sheet is an outline line and the other's is the rectangle, so both ways of making
    // the sheet meet the failures.
    const std::string path = save("memory.nst", kzv::write_nest(nest));
    nest.text_lines = {"c_sheet_x=100", "c_sheet_y=50"};
    const std::string rectangle = save("rectangle.nst", kzv::write_nest(nest));
    for (const std::string& file : {path, rectangle}) {
        SCOPED_TRACE(file);
        // Once and from there on, new included: the nesting is loaded whole or the record
        // stays as it was.
        test_support::sweep_allocation_failures(
            [&](test_support::FailureArming& arm) -> std::optional<std::vector<size_t>> {
                Geometry geometry;
                EXPECT_EQ(geometry.load(kzv::write_part(kzv::blocks_part())), 0);
                const RecordState before = RecordState::of(geometry.record);
                // Counted beforehand because the part already loaded may hold inserts of its own;
                // made[0] counts only what the nest adds.
                const size_t inserts = items_of_type(geometry.drawing(), DXFItemInsert).size();
                const int32_t result = arm([&] {
                    return QX_LoadNesting(file.c_str(), geometry.get(), answer_fixed_part);
                });
                // Any failure must be -1, with the record unchanged.
                if (result != 0) {
                    EXPECT_EQ(result, -1);
                    EXPECT_TRUE(RecordState::of(geometry.record) == before);
                    return std::nullopt;
                }
                // Nothing was lost on the way to success.
                const std::vector<size_t> made{
                    items_of_type(geometry.drawing(), DXFItemInsert).size() - inserts,
                    block_items(geometry.drawing(), "P").size(),
                    block_items(geometry.drawing(), "P\x01").size(),
                    static_cast<size_t>(geometry.drawing().dxf_ItemBuffer.ib_N)};
                // Three inserts, and blocks P and P\x01 each made of BLOCK, line, text and ENDBLK.
                // The vector goes back to the sweep.
                EXPECT_EQ(made[0], 3u);
                EXPECT_EQ(made[1], 4u);
                EXPECT_EQ(made[2], 4u);
                return made;
            },
            {test_support::NewFails::Yes});
    }
}

}

}

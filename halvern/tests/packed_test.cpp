/*
 * Tests DXFCreatePackedFile and the readers ReadAPackedDXFFileMem and ReadPackedDXF on a compact
 * binary form of a drawing. As the hand-made and byte-checked files here show, that form is a
 * 4-byte magic, a u16 length with a table of NUL-terminated strings, and then four sections: line
 * types (kind 2), layers (1), block items (3) and items (4). Each section starts with a kind byte,
 * a u32 byte size and a u32 record count. Most tests write a drawing through a temporary file,
 * read it into a fresh Drawing, and compare fields or bytes. Refused input must leave that drawing
 * with no entries at all, and a refused write must create no file.
 */
#include "halvern/packed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_support/drawing_fixture.h"
#include "halvern/drawing.h"
#include "halvern/tables.h"
#include "osmark/errors.h"
#include "osmark/memory.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"
#include "test_support/temp_folder.h"

namespace packed_tests {

namespace {

using halvern_test::Drawing;
namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;

// Used as the insert's rotation π/6, which the round trip compares with ==, so the exact double
// must come back.
constexpr double kPi = 3.141592653589793;

using test_support::TempFile;

// Little-endian fields for hand-made files.
void put_u16(Bytes& out, uint16_t value)
{
    // Low byte first: 0x1972 is written as 0x72, then 0x19.
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void put_u32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
// Reads what put_u16 writes, and the caller keeps at + 1 inside bytes. For the bytes 0x72, 0x19 it
// gives 0x1972.
uint16_t get_u16(const Bytes& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
// Least significant byte first. Each byte is widened to uint32_t before shifting, so the shift by
// 24 of a byte of 0x80 or more stays unsigned.
uint32_t get_u32(const Bytes& bytes, size_t at)
{
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

// Bytes of a packed drawing written by DXFCreatePackedFile.
Bytes pack(DXFDrawingRec* drawing)
{
    // Goes through a real file because DXFCreatePackedFile takes a path, then takes the file's
    // contents as bytes. A failed write is recorded, but the bytes are still returned.
    const TempFile file("packed_test.pak");
    EXPECT_EQ(DXFCreatePackedFile(drawing, file.c_str()), 0);
    const std::string bytes = file.text();
    return Bytes(bytes.begin(), bytes.end());
}

// Narrows the size to uint32_t, the reader's length type.
int32_t read_bytes(const Bytes& bytes, DXFDrawingRec* drawing)
{
    return ReadAPackedDXFFileMem(bytes.data(), static_cast<uint32_t>(bytes.size()), drawing);
}

// Appends item to the given buffer of drawing, where AddItem reports success as 1. Returns the
// item so that callers can set its fields in place.
ItemRec* add(DXFDrawingRec* drawing, ItemBufferRec& buffer, ItemRec* item)
{
    EXPECT_NE(item, nullptr);
    EXPECT_EQ(AddItem(drawing, &buffer, item), 1);
    return item;
}

// Creates a fresh item of the given type with the given layer, colour and line-type indexes,
// allocated in the drawing's pool.
ItemRec* make(Drawing& drawing, int32_t type, int32_t layer = 0, int32_t colour = 0,
              int32_t line_type = 0)
{
    return CreateItem(type, 0, layer, colour, line_type, drawing.pool());
}

// A block "PART" with a line and a nested INSERT of "BOLT" (defined after it), the block
// "BOLT" with a point, and top-level items of every other packable type.
void fill_every_type(Drawing& drawing)
{
    // Fills the tables first, because the items refer to them by index. The tests below rely on
    // the exact order of everything added here.
    DXFDrawingRec* d = drawing.get();
    // GetLineType adds the name if it is absent and returns its table index. DASHED gets the
    // pattern 0.5, -0.25, stored as signed lengths in a buffer from AllocVec.
    const int32_t dashed = GetLineType(&d->dxf_LineTypeTable, "DASHED");
    auto* line_type = d->dxf_LineTypeTable.lt_LineTypes[dashed];
    line_type->ld_NSegments = 2;
    line_type->ld_Segments = static_cast<double*>(AllocVec(2 * sizeof(double)));
    line_type->ld_Segments[0] = 0.5;
    line_type->ld_Segments[1] = -0.25;
    // A second line type with no dashes, so the table holds the unnamed entry, DASHED and
    // CONTINUOUS.
    GetLineType(&d->dxf_LineTypeTable, "CONTINUOUS");
    const int32_t walls = GetLayer(&d->dxf_LayerTable, "WALLS");
    d->dxf_LayerTable.lt_Layers[walls]->ld_Colour = 3;
    d->dxf_LayerTable.lt_Layers[walls]->ld_LineType = dashed;
    GetLayer(&d->dxf_LayerTable, "DOORS");

    // Block items share one buffer, and each block is a run from BLOCK to ENDBLOCK. PART takes
    // positions 0 to 3 and BOLT takes 4 to 6, seven items in all. AddBlockIdentifier records a
    // name together with the position of its BLOCK item.
    ItemBufferRec& blocks = d->dxf_BlockItemBuffer;
    ItemRec* part = add(d, blocks, make(drawing, DXFItemBlock));
    part->it_Block.bk_Base = Point3DRec{1.5, -2.0, 0.0};
    EXPECT_EQ(AddBlockIdentifier(&d->dxf_BlockIdentifierBuffer, "PART", 0, 0), 1);
    add(d, blocks, halvern_test::make_line(drawing.pool(), 0, 0, 10, 0));
    // The nested INSERT starts with no name and index -1, because BOLT is not defined yet. Once
    // BOLT's identifier exists, the INSERT is pointed at it.
    add(d, blocks, halvern_test::make_insert(drawing.pool(), nullptr, -1));
    add(d, blocks, make(drawing, DXFItemEndBlock));
    add(d, blocks, make(drawing, DXFItemBlock));
    EXPECT_EQ(AddBlockIdentifier(&d->dxf_BlockIdentifierBuffer, "BOLT", 4, 0), 1);
    ItemRec* point = add(d, blocks, make(drawing, DXFItemPoint, walls, 5, 1));
    point->it_Point.pt_Point = Point3DRec{3.0, 4.0, 0.0};
    add(d, blocks, make(drawing, DXFItemEndBlock));
    char* bolt = nullptr;
    // IsBlockKnown hands back the identifier's own stored name, so the INSERT shares that string.
    IsBlockKnown(&d->dxf_BlockIdentifierBuffer, "BOLT", &bolt, nullptr);
    blocks.ib_Items[2]->it_Insert.in_BlockName = bolt;
    blocks.ib_Items[2]->it_Insert.in_BlockIndex = 4;
    blocks.ib_Items[2]->it_Insert.in_Extrusion = Point3DRec{0.0, 0.0, 1.0};

    // Eight top-level items in this order: the INSERT of PART, a line on WALLS, one arc in each
    // direction, a text with every field set, a second text with the same string, a closed
    // polyline and an ellipse.
    ItemBufferRec& items = d->dxf_ItemBuffer;
    char* part_name = nullptr;
    IsBlockKnown(&d->dxf_BlockIdentifierBuffer, "PART", &part_name, nullptr);
    ItemRec* insert = add(d, items, halvern_test::make_insert(drawing.pool(), part_name, 0));
    InsertRec& placed = insert->it_Insert;
    placed.in_Point = Point3DRec{100.0, 50.0, 0.0};
    // A 2 x 3 array at 30 degrees whose row axis is at π/2. The scale is left at its default and
    // the extrusion is +z, which the refusal test below shows the writer needs.
    placed.in_Rotation = kPi / 6;
    placed.in_RowAngle = kPi / 2;
    placed.in_Rows = 2;
    placed.in_Columns = 3;
    placed.in_ColumnSpacing = 12.5;
    placed.in_RowSpacing = 7.25;
    placed.in_Extrusion = Point3DRec{0.0, 0.0, 1.0};
    // Two comments are set. After the round trip the test expects one to remain, from which
    // GetDXFUID reads "42".
    halvern_test::set_comments(insert, drawing.pool(), {"NOTE", "UID=42"});
    add(d, items, halvern_test::make_line(drawing.pool(), -1, -2, 3, 4))->it_Header.ih_Layer =
        walls;
    for (const int32_t direction : {1, -1}) {
        ItemRec* arc = add(d, items, make(drawing, DXFItemArc, walls, 7, dashed));
        // Centre (5, 6), radius 2.5, from 0.25 to 3.0 radians; the loop makes one arc in each
        // direction.
        arc->it_Arc = ArcRec{{5.0, 6.0, 0.0}, 2.5, 0.25, 3.0, direction};
    }
    ItemRec* text = add(d, items, halvern_test::make_text(drawing.pool(), "Hello"));
    text->it_Text.tx_Flags = DXFTextCentre | DXFTextMiddle;
    text->it_Text.tx_Flags2 = 0x1234;
    text->it_Text.tx_Point = Point3DRec{1.0, 2.0, 0.0};
    text->it_Text.tx_Point2 = Point3DRec{3.0, 4.0, 0.0};
    text->it_Text.tx_Height = 2.5;
    text->it_Text.tx_Rotation = 0.5;
    add(d, items, halvern_test::make_text(drawing.pool(), "Hello"));
    // A square from (0, 0) back to (0, 0). The first side carries bulge 1, a half circle, and the
    // third side carries bulge -0.5; pl_Flags 1 is set below.
    ItemRec* polyline = add(d, items,
                            halvern_test::make_polyline(drawing.pool(), {{{0, 0, 0}, 1.0, 0},
                                                                         {{2, 0, 0}, 0.0, 0},
                                                                         {{2, 2, 0}, -0.5, 0},
                                                                         {{0, 2, 0}, 0.0, 0},
                                                                         {{0, 0, 0}, 0.0, 0}}));
    polyline->it_Polyline.pl_Flags = 1;
    ItemRec* ellipse = add(d, items, make(drawing, DXFItemEllipse, 0, 1, 0));
    // Centre (1, 2), major axis (4, 3), ratio 0.5, parameters 0.1 to 2.0, and el_Angle 0.6435,
    // close to the angle of the axis (4, 3), with el_Dir -1.
    ellipse->it_Ellipse = EllipseRec{{1, 2, 0}, {4, 3, 0}, 0.5, 0.1, 2.0, 0.6435, -1};
}

// ---- Layout -------------------------------------------------------------------------------

TEST(PackedFile, EmptyDrawingIsFortyTwoBytesAndReadsBackToNothing)
{
    Drawing drawing;
    const Bytes bytes = pack(drawing.get());
    // Four bytes of magic and a zero string-table length, then four empty section heads of kinds
    // 2, 1, 3 and 4. Each head is a kind byte and two zero u32 values, so the total is 4 + 2 + 4 x
    // 9 = 42 bytes.
    const Bytes expected = {0x01, 0x00, 0x72, 0x19, 0x00, 0x00, 2, 0, 0, 0, 0, 0, 0, 0,
                            0,    1,    0,    0,    0,    0,    0, 0, 0, 0, 3, 0, 0, 0,
                            0,    0,    0,    0,    0,    4,    0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(expected.size(), 42u);
    EXPECT_EQ(bytes, expected);

    Drawing read;
    // Reading the empty file adds no entries, not even the unnamed entry at index 0 of a table.
    EXPECT_EQ(read_bytes(bytes, read.get()), 0);
    EXPECT_EQ(read->dxf_LayerTable.lt_N, 0);
    EXPECT_EQ(read->dxf_LineTypeTable.lt_N, 0);
    EXPECT_EQ(read->dxf_ItemBuffer.ib_N, 0);
    EXPECT_EQ(read->dxf_BlockItemBuffer.ib_N, 0);
}

TEST(PackedFile, TablesAndRecordsAreLaidOutFieldByField)
{
    // The drawing has line types DASHED (two dashes) and DOT, and one layer WALLS with colour 3
    // and line type 2. It also holds a polyline of five default vertices and a text that reads
    // WALLS.
    Drawing drawing;
    DXFDrawingRec* d = drawing.get();
    const int32_t dashed = GetLineType(&d->dxf_LineTypeTable, "DASHED");
    auto* line_type = d->dxf_LineTypeTable.lt_LineTypes[dashed];
    line_type->ld_NSegments = 2;
    line_type->ld_Segments = static_cast<double*>(AllocVec(2 * sizeof(double)));
    line_type->ld_Segments[0] = 1.0;
    line_type->ld_Segments[1] = -0.5;
    GetLineType(&d->dxf_LineTypeTable, "DOT");
    const int32_t walls = GetLayer(&d->dxf_LayerTable, "WALLS");
    d->dxf_LayerTable.lt_Layers[walls]->ld_Colour = 3;
    d->dxf_LayerTable.lt_Layers[walls]->ld_LineType = 2;
    add(d, d->dxf_ItemBuffer,
        halvern_test::make_polyline(drawing.pool(), std::vector<VertexRec>(5)));
    add(d, d->dxf_ItemBuffer, halvern_test::make_text(drawing.pool(), "WALLS"));

    const Bytes bytes = pack(d);
    // Strings in the order of first use: layer names, line-type names, then texts,
    // each once ("WALLS" is a layer and a text).
    const char strings[] = "WALLS\0DASHED\0DOT";
    // The table is 17 bytes: names of 5, 6 and 3 characters, each followed by a NUL.
    ASSERT_EQ(get_u16(bytes, 4), sizeof strings);
    EXPECT_EQ(std::memcmp(bytes.data() + 6, strings, sizeof strings), 0);
    // Offset 23: the line-type section head follows the magic, the u16 length and the strings.
    size_t at = 6 + sizeof strings;
    // Line types: 3 + 8 n bytes each, "DASHED" (19 bytes) then "DOT" (3 bytes).
    EXPECT_EQ(bytes[at], 2);
    EXPECT_EQ(get_u32(bytes, at + 1), 22u);
    EXPECT_EQ(get_u32(bytes, at + 5), 2u);
    at += 9;
    // Records name their strings by ordinal in the table: WALLS is 0, DASHED 1 and DOT 2.
    EXPECT_EQ(get_u16(bytes, at), 1);
    EXPECT_EQ(bytes[at + 2], 2);
    double first = 0.0;
    // Dash lengths are raw 8-byte doubles at at + 3, which need not be aligned, so the first is
    // copied out with memcpy.
    std::memcpy(&first, bytes.data() + at + 3, 8);
    EXPECT_EQ(first, 1.0);
    EXPECT_EQ(get_u16(bytes, at + 19), 2);
    EXPECT_EQ(bytes[at + 21], 0);
    at += 22;
    // Layers: ordinal, colour, line type.
    EXPECT_EQ(bytes[at], 1);
    // One 4-byte layer record: only WALLS is written, not the unnamed entry at index 0.
    EXPECT_EQ(get_u32(bytes, at + 1), 4u);
    at += 9;
    // The layer record holds WALLS as ordinal 0, colour 3 and line type 2 as a table index.
    EXPECT_EQ(get_u16(bytes, at), 0);
    EXPECT_EQ(bytes[at + 2], 3);
    EXPECT_EQ(bytes[at + 3], 2);
    at += 4;
    // The block-item section is empty: kind 3 and zero bytes.
    EXPECT_EQ(bytes[at], 3);
    EXPECT_EQ(get_u32(bytes, at + 1), 0u);
    at += 9;
    // Items: a polyline of five vertices is 12 + 5 x 24 = 132 bytes; the text 64.
    EXPECT_EQ(bytes[at], 4);
    EXPECT_EQ(get_u32(bytes, at + 1), 132u + 64u);
    EXPECT_EQ(get_u32(bytes, at + 5), 2u);
    at += 9;
    // Each item record begins with its own u16 length and then its type byte. The polyline keeps
    // its vertex count at + 10.
    EXPECT_EQ(get_u16(bytes, at), 132);
    EXPECT_EQ(bytes[at + 2], DXFItemPolyline);
    EXPECT_EQ(get_u16(bytes, at + 10), 5);
    at += 132;
    EXPECT_EQ(get_u16(bytes, at), 64);
    EXPECT_EQ(get_u16(bytes, at + 62), 0) << "the text shares the layer's string";
    // The text record ends the file, so nothing follows the items section.
    EXPECT_EQ(at + 64, bytes.size());

    Drawing read;
    ASSERT_EQ(read_bytes(bytes, read.get()), 0);
    // The reader recreates the unnamed entry at index 0. WALLS therefore comes back at 1, DASHED
    // at 1 and DOT at 2, so the layer's line type 2 still names DOT.
    ASSERT_EQ(read->dxf_LayerTable.lt_N, 2);
    const LayerDataRec* layer = read->dxf_LayerTable.lt_Layers[1];
    EXPECT_STREQ(layer->ld_Name, "WALLS");
    EXPECT_EQ(layer->ld_Colour, 3u);
    EXPECT_EQ(layer->ld_LineType, 2);
    ASSERT_EQ(read->dxf_LineTypeTable.lt_N, 3);
    const LineTypeDataRec* read_dashed = read->dxf_LineTypeTable.lt_LineTypes[1];
    ASSERT_EQ(read_dashed->ld_NSegments, 2);
    EXPECT_EQ(read_dashed->ld_Segments[1], -0.5);
    EXPECT_STREQ(read->dxf_LineTypeTable.lt_LineTypes[2]->ld_Name, "DOT");
    EXPECT_EQ(read->dxf_LineTypeTable.lt_LineTypes[2]->ld_NSegments, 0);
}

// ---- Round trip ---------------------------------------------------------------------------

void expect_point(const Point3DRec& actual, double x, double y)
{
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, 0.0);
}

// Writes the full drawing, reads it back and writes it again, expecting the same bytes. This shows
// that the reader keeps everything the writer emits.
TEST(PackedFile, EveryPackableTypeRoundTripsExactly)
{
    Drawing drawing;
    fill_every_type(drawing);
    const Bytes bytes = pack(drawing.get());

    Drawing read;
    ASSERT_EQ(read_bytes(bytes, read.get()), 0);
    // The drawing read back packs to the same bytes.
    EXPECT_EQ(pack(read.get()), bytes);

    const ItemBufferRec& blocks = read->dxf_BlockItemBuffer;
    ASSERT_EQ(blocks.ib_N, 7);
    expect_point(blocks.ib_Items[0]->it_Block.bk_Base, 1.5, -2.0);
    // The INSERT inside PART names BOLT, which is defined after it: it is resolved.
    const InsertRec& nested = blocks.ib_Items[2]->it_Insert;
    EXPECT_STREQ(nested.in_BlockName, "BOLT");
    EXPECT_EQ(nested.in_BlockIndex, 4);
    char* name = nullptr;
    int32_t index = -1;
    ASSERT_EQ(IsBlockKnown(&read->dxf_BlockIdentifierBuffer, "PART", &name, &index), 1);
    EXPECT_EQ(index, 0);
    // BOLT's point keeps layer 1, colour 5 and line type 1.
    const ItemHeaderRec& point = blocks.ib_Items[5]->it_Header;
    EXPECT_EQ(point.ih_Layer, 1);
    EXPECT_EQ(point.ih_Colour, 5);
    EXPECT_EQ(point.ih_LineType, 1);

    const ItemBufferRec& items = read->dxf_ItemBuffer;
    ASSERT_EQ(items.ib_N, 8);
    const InsertRec& insert = items.ib_Items[0]->it_Insert;
    // A pointer comparison: the INSERT's name must be the same string IsBlockKnown returned for
    // PART, not a copy.
    EXPECT_EQ(insert.in_BlockName, name);
    EXPECT_EQ(insert.in_BlockIndex, 0);
    expect_point(insert.in_Point, 100.0, 50.0);
    EXPECT_EQ(insert.in_Rotation, kPi / 6);
    EXPECT_EQ(insert.in_Rows, 2);
    EXPECT_EQ(insert.in_Columns, 3);
    EXPECT_EQ(insert.in_ColumnSpacing, 12.5);
    EXPECT_EQ(insert.in_RowSpacing, 7.25);
    EXPECT_EQ(insert.in_Scale.x, 1.0);
    EXPECT_EQ(insert.in_Extrusion.z, 1.0);
    ASSERT_EQ(items.ib_Items[0]->it_Header.ih_NumComments, 1);
    EXPECT_STREQ(GetDXFUID(items.ib_Items[0]), "42");
    EXPECT_EQ(items.ib_Items[2]->it_Arc.ar_Dir, 1);
    EXPECT_EQ(items.ib_Items[3]->it_Arc.ar_Dir, -1);
    EXPECT_EQ(items.ib_Items[3]->it_Arc.ar_Radius, 2.5);
    const TextRec& text = items.ib_Items[4]->it_Text;
    EXPECT_STREQ(text.tx_Text, "Hello");
    // The text's string must lie directly behind its TextRec within the same item.
    EXPECT_EQ(text.tx_Text, reinterpret_cast<const char*>(&text + 1));
    EXPECT_EQ(text.tx_Flags2, 0x1234u);
    const PolylineRec& polyline = items.ib_Items[6]->it_Polyline;
    ASSERT_EQ(polyline.pl_NumVertices, 5);
    EXPECT_EQ(polyline.pl_Flags, 1u);
    EXPECT_EQ(polyline.pl_Vertices[2].vx_Bulge, -0.5);
    // The extents take in the half circle below the first segment (bulge 1).
    EXPECT_NEAR(polyline.pl_Min.y, -1.0, 1e-9);
    // The bulge -0.5 segment runs clockwise from (2, 2) to (0, 2), dipping inside.
    expect_point(polyline.pl_Max, 2.0, 2.0);
    const EllipseRec& ellipse = items.ib_Items[7]->it_Ellipse;
    expect_point(ellipse.el_MajorAxis, 4.0, 3.0);
    EXPECT_EQ(ellipse.el_Dir, -1);
    EXPECT_EQ(ellipse.el_Angle, 0.6435);
}

TEST(PackedFile, PolylineExtentsTakeInEveryVertex)
{
    // The last vertex carries a bulge that leads nowhere; it still bounds the outline.
    Drawing drawing;
    // Two vertices, (0, 0) and (5, 7) with bulge 0.3. The extents must come out as exactly the box
    // of the two vertices.
    add(drawing.get(), drawing->dxf_ItemBuffer,
        halvern_test::make_polyline(drawing.pool(), {{{0, 0, 0}, 0.0, 0}, {{5, 7, 0}, 0.3, 0}}));
    Drawing read;
    ASSERT_EQ(read_bytes(pack(drawing.get()), read.get()), 0);
    const PolylineRec& polyline = read->dxf_ItemBuffer.ib_Items[0]->it_Polyline;
    expect_point(polyline.pl_Min, 0.0, 0.0);
    expect_point(polyline.pl_Max, 5.0, 7.0);
}

// /dev/full opens but fails every write for lack of space, so the writer must report IoErrBadIO.
// The test is skipped where that device is absent.
TEST(PackedFile, AWriteThatFailsIsReported)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no device that refuses writes";
    Drawing drawing;
    fill_every_type(drawing);
    EXPECT_EQ(DXFCreatePackedFile(drawing.get(), "/dev/full"), IoErrBadIO);
}

// Reading the same bytes twice appends, giving 7 + 7 block items and 8 + 8 items. The second
// INSERT of PART, at items[8], points at 0 + 7, where the second PART now begins. Layers with the
// same names are not added again, which leaves the unnamed entry, WALLS and DOORS.
TEST(PackedFile, ReadingIntoAFilledDrawingAppendsAndKeepsBlockIndexes)
{
    Drawing drawing;
    fill_every_type(drawing);
    const Bytes bytes = pack(drawing.get());
    Drawing read;
    ASSERT_EQ(read_bytes(bytes, read.get()), 0);
    ASSERT_EQ(read_bytes(bytes, read.get()), 0);
    EXPECT_EQ(read->dxf_BlockItemBuffer.ib_N, 14);
    EXPECT_EQ(read->dxf_ItemBuffer.ib_N, 16);
    // The second reading defined the blocks again behind the first ones.
    EXPECT_EQ(read->dxf_ItemBuffer.ib_Items[8]->it_Insert.in_BlockIndex, 7);
    EXPECT_EQ(read->dxf_LayerTable.lt_N, 3);
}

// ---- What the format cannot hold ------------------------------------------------------------

TEST(PackedFile, WriterRefusesWhatTheFormatCannotHoldBeforeCreatingTheFile)
{
    // Each row spoils the full drawing in one way the format cannot hold. The writer must then
    // return IoErrObjectInvalid and must not create the file.
    struct Row {
        const char* name;
        void (*spoil)(Drawing& drawing);
    };
    // The rows cover the limits the writer enforces. The INSERT must be unscaled, rectangular,
    // have at most 255 rows, no negative columns, and an extrusion of +z. Texts must not be
    // oblique, and splines are refused. Every block identifier needs its BLOCK item, and entry 1
    // (BOLT) gets -1 in one row. Layer and dash counts are bounded, and so are record lengths and
    // the string table.
    const Row rows[] = {
        {"scaled INSERT",
         [](Drawing& d) { d->dxf_ItemBuffer.ib_Items[0]->it_Insert.in_Scale.x = 2.0; }},
        {"circular INSERT",
         [](Drawing& d) { d->dxf_ItemBuffer.ib_Items[0]->it_Insert.in_ArrayKind = 2; }},
        {"256 rows", [](Drawing& d) { d->dxf_ItemBuffer.ib_Items[0]->it_Insert.in_Rows = 256; }},
        {"negative columns",
         [](Drawing& d) { d->dxf_ItemBuffer.ib_Items[0]->it_Insert.in_Columns = -1; }},
        {"mirrored extrusion",
         [](Drawing& d) { d->dxf_ItemBuffer.ib_Items[0]->it_Insert.in_Extrusion.z = -1.0; }},
        {"oblique text",
         [](Drawing& d) { d->dxf_ItemBuffer.ib_Items[4]->it_Text.tx_Oblique = 0.2; }},
        {"spline",
         [](Drawing& d) {
             EXPECT_EQ(AddItem(d.get(), &d->dxf_ItemBuffer,
                               halvern_test::make_spline(d.pool(), {{0, 0, 0}, {1, 1, 0}},
                                                         {0, 0, 1, 1}, {1, 1})),
                       1);
         }},
        {"BLOCK without name",
         [](Drawing& d) { d->dxf_BlockIdentifierBuffer.bib_Blocks[1]->bi_BlockData = -1; }},
        {"256 layers",
         [](Drawing& d) {
             // Adding 256 layers to the three entries already there gives 259, past the 255 that
             // the limits test shows the writer still takes.
             for (int i = 0; i < 256; ++i)
                 GetLayer(&d->dxf_LayerTable, std::to_string(i).c_str());
         }},
        {"256 dashes",
         [](Drawing& d) { d->dxf_LineTypeTable.lt_LineTypes[1]->ld_NSegments = 256; }},
        {"2731 vertices",
         [](Drawing& d) {
             // 12 + 2731 x 24 = 65556 bytes, past the 65535 that a u16 record length holds. At
             // 2730 vertices the record is 65532 bytes, and the limits test writes it.
             EXPECT_EQ(AddItem(d.get(), &d->dxf_ItemBuffer,
                               halvern_test::make_polyline(d.pool(), std::vector<VertexRec>(2731))),
                       1);
         }},
        {"string table of 0xFFFF bytes",
         [](Drawing& d) {
             // 0xFFFF bytes with the strings already there: "Hello", the names...
             size_t bytes = 0;
             // Packs once to learn the current table size, then adds a text whose string plus NUL
             // brings the table to exactly 0xFFFF bytes: bytes + (0xFFFF - bytes - 1) + 1.
             Bytes probe = pack(d.get());
             bytes = get_u16(probe, 4);
             const std::string text(0xFFFF - bytes - 1, 'x');
             EXPECT_EQ(AddItem(d.get(), &d->dxf_ItemBuffer,
                               halvern_test::make_text(d.pool(), text.c_str())),
                       1);
         }},
    };
    // Each row starts from a fresh full drawing, so only one limit is crossed at a time.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drawing drawing;
        fill_every_type(drawing);
        row.spoil(drawing);
        const TempFile file("packed_refused.pak");
        EXPECT_EQ(DXFCreatePackedFile(drawing.get(), file.c_str()), IoErrObjectInvalid);
        EXPECT_FALSE(file.exists());
    }
}

// The largest values the writer accepts. The three existing layer entries plus 252 make 255
// layers. A polyline of 2730 vertices gives a 65532-byte record, and the INSERT gets 255 rows.
TEST(PackedFile, LimitsThatFitAreWritten)
{
    Drawing drawing;
    fill_every_type(drawing);
    DXFDrawingRec* d = drawing.get();
    for (int i = 0; i < 252; ++i)
        GetLayer(&d->dxf_LayerTable, std::to_string(i).c_str());
    ASSERT_EQ(d->dxf_LayerTable.lt_N, 255);
    EXPECT_EQ(AddItem(d, &d->dxf_ItemBuffer,
                      halvern_test::make_polyline(drawing.pool(), std::vector<VertexRec>(2730))),
              1);
    d->dxf_ItemBuffer.ib_Items[0]->it_Insert.in_Rows = 255;
    const Bytes bytes = pack(d);
    Drawing read;
    ASSERT_EQ(read_bytes(bytes, read.get()), 0);
    EXPECT_EQ(read->dxf_LayerTable.lt_N, 255);
    // The polyline was added ninth, after the eight items from fill_every_type.
    EXPECT_EQ(read->dxf_ItemBuffer.ib_Items[8]->it_Polyline.pl_NumVertices, 2730);
    EXPECT_EQ(read->dxf_ItemBuffer.ib_Items[0]->it_Insert.in_Rows, 255);
}

// Missing arguments give IoErrRequiredArgMissing, except that zero bytes at a null address read as
// nothing and return 0. A path inside a folder that does not exist gives IoErrInvalidStreamName
// when written and IoErrObjectNotFound when read. A length of 0x80000000 is answered with
// IoErrObjectNotFound.
TEST(PackedFile, ArgumentsAndFilesThatCannotBeUsed)
{
    Drawing drawing;
    EXPECT_EQ(DXFCreatePackedFile(nullptr, "x.pak"), IoErrRequiredArgMissing);
    EXPECT_EQ(DXFCreatePackedFile(drawing.get(), nullptr), IoErrRequiredArgMissing);
    const test_support::TempFolder folder;
    const std::string missing = folder.path("no such folder/x.pak");
    EXPECT_EQ(DXFCreatePackedFile(drawing.get(), missing.c_str()), IoErrInvalidStreamName);
    EXPECT_EQ(ReadPackedDXF(missing.c_str(), drawing.get()), IoErrObjectNotFound);
    EXPECT_EQ(ReadPackedDXF(nullptr, drawing.get()), IoErrRequiredArgMissing);
    EXPECT_EQ(ReadAPackedDXFFileMem(nullptr, 0, drawing.get()), 0);
    EXPECT_EQ(ReadAPackedDXFFileMem(nullptr, 4, drawing.get()), IoErrRequiredArgMissing);
    const uint8_t byte = 0;
    EXPECT_EQ(ReadAPackedDXFFileMem(&byte, 1, nullptr), IoErrRequiredArgMissing);
    EXPECT_EQ(ReadAPackedDXFFileMem(&byte, 0x80000000u, drawing.get()), IoErrObjectNotFound);
}

TEST(PackedFile, ReadPackedDxfReadsAFile)
{
    Drawing drawing;
    fill_every_type(drawing);
    const TempFile file("packed_read.pak");
    ASSERT_EQ(DXFCreatePackedFile(drawing.get(), file.c_str()), 0);
    Drawing read;
    ASSERT_EQ(ReadPackedDXF(file.c_str(), read.get()), 0);
    EXPECT_EQ(read->dxf_ItemBuffer.ib_N, 8);
    EXPECT_EQ(read->dxf_BlockItemBuffer.ib_N, 7);
}

// ---- Damaged files --------------------------------------------------------------------------

void expect_unchanged(const Drawing& drawing)
{
    EXPECT_EQ(drawing.record.dxf_LayerTable.lt_N, 0);
    EXPECT_EQ(drawing.record.dxf_LineTypeTable.lt_N, 0);
    EXPECT_EQ(drawing.record.dxf_BlockIdentifierBuffer.bib_N, 0);
    EXPECT_EQ(drawing.record.dxf_ItemBuffer.ib_N, 0);
    EXPECT_EQ(drawing.record.dxf_BlockItemBuffer.ib_N, 0);
}

// Every prefix, from 0 bytes up to one byte short of the whole file, must be refused as invalid.
TEST(PackedFile, EveryCutOfAValidFileIsRefusedWithTheDrawingUnchanged)
{
    Drawing drawing;
    fill_every_type(drawing);
    const Bytes bytes = pack(drawing.get());
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        Drawing read;
        EXPECT_EQ(ReadAPackedDXFFileMem(bytes.data(), static_cast<uint32_t>(length), read.get()),
                  IoErrObjectInvalid);
        expect_unchanged(read);
    }
}

TEST(PackedFile, MalformedFieldsAreRefusedWithTheDrawingUnchanged)
{
    Drawing drawing;
    fill_every_type(drawing);
    const Bytes good = pack(drawing.get());
    const uint16_t strings = get_u16(good, 4);
    const size_t line_types = 6 + strings;         // section head of the line types
    const size_t layers = line_types + 9 + 19 + 3; // DASHED (2 dashes), CONTINUOUS
    // Two layer records, WALLS and DOORS, of 4 bytes each.
    const size_t block_items = layers + 9 + 2 * 4;
    const size_t first_block = block_items + 9; // BLOCK record of PART
    struct Row {
        const char* name;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // The rows patch offsets within an item record: + 0 is the u16 length, + 2 the type, + 3 the
    // layer, + 5 the line type, and + 6 a BLOCK's u16 name ordinal. Each table read back holds
    // three entries, so 3 is the first index past it. A dash count of 3 in DASHED needs 3 + 24 =
    // 27 bytes, more than the 22-byte section.
    const Row rows[] = {
        {"wrong magic", 0, {0x02}},
        {"line types where layers belong", line_types, {1}},
        {"a line-type record more than counted", line_types + 5, {1}},
        {"a line-type record fewer than counted", line_types + 5, {3}},
        {"dash count beyond the section", line_types + 9 + 2, {3}},
        {"layer section size not four per record", layers + 1, {9}},
        {"layer named by an ordinal beyond the table", layers + 9, {0xFF, 0x7F}},
        {"layer of a line type beyond the table", layers + 9 + 3, {3}},
        {"record length beyond the section", first_block, {0xFF, 0x00}},
        {"record shorter than its type", first_block, {23, 0x00}},
        {"record length below its head", first_block, {3, 0x00}},
        {"item type the format cannot hold", first_block + 2, {10}},
        {"item type 0", first_block + 2, {0}},
        {"item on a layer beyond the table", first_block + 3, {3}},
        {"item of a line type beyond the table", first_block + 5, {3}},
        {"block named beyond the table", first_block + 6, {0xFF, 0xFF}},
        {"items counted one too many", block_items + 5, {8}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bytes bytes = good;
        // Keeps each patch within the file.
        ASSERT_LE(row.offset + row.bytes.size(), bytes.size());
        std::copy(row.bytes.begin(), row.bytes.end(),
                  bytes.begin() + static_cast<ptrdiff_t>(row.offset));
        Drawing read;
        EXPECT_EQ(read_bytes(bytes, read.get()), IoErrObjectInvalid);
        expect_unchanged(read);
    }
}

// A file of the given string table and line-type and layer records (no items).
Bytes hand_made(const std::string& strings, const Bytes& line_types, uint32_t line_type_count,
                const Bytes& layers)
{
    // Writes the magic and string table, then line types as kind 2 and layers as kind 1 with one
    // record per 4 bytes. Empty block-item and item sections close the file.
    Bytes bytes;
    put_u32(bytes, DXF_PACKED_MAGIC);
    put_u16(bytes, static_cast<uint16_t>(strings.size()));
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    const std::pair<const Bytes*, uint32_t> sections[] = {
        {&line_types, line_type_count}, {&layers, static_cast<uint32_t>(layers.size() / 4)}};
    // Decremented after each push, so line types get kind 2 and layers kind 1.
    uint8_t kind = 2;
    for (const auto& [records, count] : sections) {
        bytes.push_back(kind--);
        put_u32(bytes, static_cast<uint32_t>(records->size()));
        put_u32(bytes, count);
        bytes.insert(bytes.end(), records->begin(), records->end());
    }
    for (uint8_t item_kind : {3, 4}) {
        bytes.push_back(item_kind);
        put_u32(bytes, 0);
        put_u32(bytes, 0);
    }
    return bytes;
}

TEST(PackedFile, StringTablesAndNamesTheReaderCannotKeepAreRefused)
{
    using namespace std::string_literals;
    struct Row {
        const char* name;
        Bytes file;
        int32_t result;
    };
    // Line-type record {1, 0, 0} is ordinal 1 with no dashes. Layer record {0, 0, 7, 1} is ordinal
    // 0, colour 7 and line type 1. Only the string table differs between rows.
    const Row rows[] = {
        {"a layer and a line type", hand_made("A\0B\0"s, {1, 0, 0}, 1, {0, 0, 7, 1}), 0},
        {"unterminated string table", hand_made("A\0B"s, {1, 0, 0}, 1, {0, 0, 7, 1}),
         IoErrObjectInvalid},
        // Index 0 of a table is the unnamed entry; a layer of no name would not get
        // an index of its own.
        {"layer of the empty name", hand_made("\0B\0"s, {1, 0, 0}, 1, {0, 0, 7, 1}),
         IoErrObjectInvalid},
        {"line type BYBLOCK", hand_made("A\0BYBLOCK\0"s, {1, 0, 0}, 1, {0, 0, 7, 1}),
         IoErrObjectInvalid},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drawing read;
        EXPECT_EQ(read_bytes(row.file, read.get()), row.result);
        if (row.result != 0)
            expect_unchanged(read);
    }
    Drawing read;
    // Reads the good row again: layer A at index 1 with colour 7 and line type 1, which is B.
    ASSERT_EQ(read_bytes(rows[0].file, read.get()), 0);
    ASSERT_EQ(read->dxf_LayerTable.lt_N, 2);
    EXPECT_STREQ(read->dxf_LayerTable.lt_Layers[1]->ld_Name, "A");
    EXPECT_EQ(read->dxf_LayerTable.lt_Layers[1]->ld_Colour, 7u);
    EXPECT_EQ(read->dxf_LayerTable.lt_Layers[1]->ld_LineType, 1);
    EXPECT_STREQ(read->dxf_LineTypeTable.lt_LineTypes[1]->ld_Name, "B");
}

// A file may name one layer or one line type twice, by one string or by two equal
// ones. The reader keeps one entry per name and takes the numbers that named the
// second record to that entry, so that nothing points past the tables and the drawing
// is written and read again unchanged.
TEST(PackedFile, ANameGivenTwiceIsOneEntryAndItsNumbersFollow)
{
    Drawing drawing;
    DXFDrawingRec* d = drawing.get();
    // The item sits on layer B, and both B and the item use line type Y. Once the names are
    // merged, each must point at the one surviving entry, index 1.
    GetLineType(&d->dxf_LineTypeTable, "X");
    const int32_t y = GetLineType(&d->dxf_LineTypeTable, "Y");
    GetLayer(&d->dxf_LayerTable, "A");
    const int32_t b = GetLayer(&d->dxf_LayerTable, "B");
    d->dxf_LayerTable.lt_Layers[b]->ld_LineType = y;
    add(d, d->dxf_ItemBuffer, make(drawing, DXFItemLine, b, 4, y));
    Bytes bytes = pack(d);
    // Strings in order of first use: A, B, X, Y. Line-type records first (X, Y: three
    // bytes each), then the layer records (A, B: four bytes each).
    const uint16_t strings = get_u16(bytes, 4);
    const size_t line_types = 6 + strings + 9;
    const size_t layers = line_types + 2 * 3 + 9;
    // Y's record is the second line-type record, with its ordinal at + 3 equal to 3. B's ordinal
    // at layers + 4 is 1.
    ASSERT_EQ(get_u16(bytes, line_types + 3), 3);
    ASSERT_EQ(get_u16(bytes, layers + 4), 1);
    struct Row {
        const char* name;
        bool same_ordinal;
    };
    for (const Row row : {Row{"one string named twice", true}, Row{"two equal strings", false}}) {
        SCOPED_TRACE(row.name);
        Bytes twice = bytes;
        if (row.same_ordinal) {
            twice[line_types + 3] = 2; // Y's record names X
            twice[layers + 4] = 0;     // B's record names A
        } else {
            // The strings "A\0B\0X\0Y\0" become "A\0A\0X\0X\0".
            twice[6 + 2] = 'A';
            twice[6 + 6] = 'X';
        }
        Drawing read;
        ASSERT_EQ(read_bytes(twice, read.get()), 0);
        // Each table keeps one named entry beside the unnamed one at index 0.
        ASSERT_EQ(read->dxf_LayerTable.lt_N, 2);
        ASSERT_EQ(read->dxf_LineTypeTable.lt_N, 2);
        EXPECT_EQ(read->dxf_LayerTable.lt_Layers[1]->ld_LineType, 1);
        ASSERT_EQ(read->dxf_ItemBuffer.ib_N, 1);
        const ItemHeaderRec& head = read->dxf_ItemBuffer.ib_Items[0]->it_Header;
        EXPECT_EQ(head.ih_Layer, 1);
        EXPECT_EQ(head.ih_LineType, 1);
        EXPECT_EQ(head.ih_Colour, 4);
        // Written and read again: the same drawing, and the same bytes a second time.
        const Bytes first = pack(read.get());
        Drawing again;
        ASSERT_EQ(read_bytes(first, again.get()), 0);
        EXPECT_EQ(pack(again.get()), first);
        EXPECT_EQ(again->dxf_ItemBuffer.ib_Items[0]->it_Header.ih_Layer, 1);
    }
}

// A line-type section claims 0xFFFFFFF0 bytes and records but has only 100 zero bytes behind it.
// It must be refused as cut short, with the live allocation count from
// osmark_testing_allocation_counts the same before and after.
TEST(PackedFile, HugeSectionSizeIsATruncationNotAnAllocation)
{
    Bytes bytes;
    put_u32(bytes, DXF_PACKED_MAGIC);
    put_u16(bytes, 0);
    bytes.push_back(2);
    put_u32(bytes, 0xFFFFFFF0u);
    put_u32(bytes, 0xFFFFFFF0u);
    bytes.resize(bytes.size() + 100, 0);
    Drawing read;
    uint32_t live_before = 0;
    uint32_t total = 0;
    osmark_testing_allocation_counts(&live_before, &total);
    EXPECT_EQ(read_bytes(bytes, read.get()), IoErrObjectInvalid);
    uint32_t live_after = 0;
    osmark_testing_allocation_counts(&live_after, &total);
    EXPECT_EQ(live_after, live_before);
}

// Reads the packed drawing repeatedly, passing each read through arm so that its allocations can
// be made to fail. A failed read must return IoErrNoMemory and no other code, and a successful
// read must hold all 8 items and 7 block items. At least one attempt must actually fail.
TEST(PackedFile, RunningOutOfMemoryGivesMinusOneNeverSuccessWithLostItems)
{
    Drawing drawing;
    fill_every_type(drawing);
    const Bytes bytes = pack(drawing.get());
    // Once and from there on: a read that succeeds has every item, as packing it again
    // shows.
    const test_support::SweepCounts counts = test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<Bytes> {
            Drawing read;
            const int32_t result = arm([&] { return read_bytes(bytes, read.get()); });
            if (result != 0) {
                EXPECT_EQ(result, IoErrNoMemory);
                return std::nullopt;
            }
            EXPECT_EQ(read->dxf_ItemBuffer.ib_N, 8);
            EXPECT_EQ(read->dxf_BlockItemBuffer.ib_N, 7);
            return pack(read.get());
        });
    EXPECT_GT(counts.failed, 0u);
}

}

}

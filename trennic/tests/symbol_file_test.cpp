// Symbol files: a flat list of element records that becomes the drawing's items.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "part_file_samples.h"
#include "part_file_writer.h"
#include "test_support/allocation_failure.h"
#include "test_support/allocation_sweep.h"
#include "test_support/temp_folder.h"
#include "trennic_test_support.h"

namespace symbol_file_tests {

namespace {

using trennic_test::expect_point;
using trennic_test::Geometry;
using trennic_test::layer_name;
using trennic_test::RecordState;

// Stores value little-endian, byte i taking bits 8i to 8i+7; at() throws std::out_of_range instead
// of writing when offset + 4 passes the end of bytes.
void put_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

// memcpy reads the double's bit pattern without breaking aliasing rules; writing the low word
// first gives the eight bytes in little-endian order.
void put_f64(std::vector<uint8_t>& bytes, size_t offset, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    put_u32(bytes, offset, static_cast<uint32_t>(bits));
    put_u32(bytes, offset + 4, static_cast<uint32_t>(bits >> 32));
}

// Every test writes its symbol bytes into a temporary folder, so SetUp stops the test when that
// folder could not be made.
class SymbolFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.ok()); }

    // Writes the bytes to symbol.sym in the fixture's folder and hands that path to QX_LoadSymbol,
    // returning the loader's code as is; geometry is passed through untouched, so tests can pass
    // nullptr to reach the argument check.
    int32_t load(const std::vector<uint8_t>& bytes, QXGeometryRec* geometry)
    {
        const std::string path =
            m_folder.write("symbol.sym", std::string(bytes.begin(), bytes.end()));
        return QX_LoadSymbol(path.c_str(), geometry);
    }

    test_support::TempFolder m_folder;
};

TEST_F(SymbolFile, OneLineRecordGivesOneLineAndItsExtents)
{
    // Header, marker, one 124-byte LINE record, the zero length word.
    std::vector<uint8_t> bytes(128 + 4 + 124 + 4, 0x7E);
    // The same word opens the file at 0 and forms the marker at 128; the rest of the 128-byte
    // header stays filler 0x7E apart from the word at 4.
    put_u32(bytes, 0, 0x55AA55AA);
    put_u32(bytes, 4, 0x03030303);
    put_u32(bytes, 128, 0x55AA55AA);
    const size_t line = 132;
    put_u32(bytes, line + 0, 124);        // length
    // 0xFFFFFFF6 read as a two's-complement int32 is -10.
    put_u32(bytes, line + 4, 0xFFFFFFF6); // kind -10
    put_u32(bytes, line + 8, 7);          // colour code 7: DXF colour 9
    put_u32(bytes, line + 12, 0);
    put_u32(bytes, line + 16, 3); // layer id
    put_u32(bytes, line + 20, 0); // flags
    put_u32(bytes, line + 44, 1); // part geometry
    put_f64(bytes, line + 48, -5);
    put_f64(bytes, line + 56, 2);
    put_f64(bytes, line + 64, 15);
    put_f64(bytes, line + 72, 12);
    // The zero length word after the last record ends the list; the damaged-file rows show that
    // dropping it makes the load return -24.
    put_u32(bytes, line + 124, 0);
    static_assert(128 + 4 + 124 + 4 == 260);

    Geometry geometry;
    ASSERT_EQ(load(bytes, geometry.get()), 0);
    const DXFDrawingRec& drawing = geometry.drawing();
    ASSERT_EQ(drawing.dxf_ItemBuffer.ib_N, 1);
    const ItemRec* item = drawing.dxf_ItemBuffer.ib_Items[0];
    ASSERT_EQ(item->it_Header.ih_ItemType, DXFItemLine);
    expect_point(item->it_Line.ln_Start, -5, 2);
    expect_point(item->it_Line.ln_End, 15, 12);
    EXPECT_STREQ(layer_name(drawing, item), "3");
    EXPECT_EQ(item->it_Header.ih_Colour, 9);
    // With a single line the extents are its own end points: min (-5, 2) and max (15, 12).
    EXPECT_EQ(drawing.dxf_DrwgSize.min.x, -5);
    EXPECT_EQ(drawing.dxf_DrwgSize.min.y, 2);
    EXPECT_EQ(drawing.dxf_DrwgSize.max.x, 15);
    EXPECT_EQ(drawing.dxf_DrwgSize.max.y, 12);
    EXPECT_EQ(geometry->kz_Version, 0) << "a symbol has no version";
}

TEST_F(SymbolFile, RecordsAreTakenAsTheyStandAndNoLayerChangesItsVisibility)
{
    // Symbols know no deleted state and no block brackets.
    kzv::Symbol symbol;
    // Five elements but only three items are expected: block_begin and block_end make neither an
    // item nor a block identifier, and state(2) does not drop the circle.
    symbol.elements = {kzv::line(0, 0, 1, 1).layer(7), kzv::circle(5, 5, 1).layer(3).state(2),
                       kzv::block_begin("B", 0, 0), kzv::text(2, 2, 0, 1, "S").layer(3),
                       kzv::block_end()};
    Geometry geometry;
    DXFDrawingRec& drawing = geometry.drawing();
    drawing.dxf_Pool = CreatePool(0x4000, 0x4000);
    // Layer "7" exists and is switched off before loading, so the load has to keep that flag as it
    // found it.
    const int32_t hidden = GetLayer(&drawing.dxf_LayerTable, "7");
    drawing.dxf_LayerTable.lt_Layers[hidden]->ld_Flags |= DXFLayerOff;
    ASSERT_EQ(load(kzv::write_symbol(symbol), geometry.get()), 0);

    ASSERT_EQ(drawing.dxf_ItemBuffer.ib_N, 3);
    EXPECT_EQ(drawing.dxf_ItemBuffer.ib_Items[1]->it_Header.ih_ItemType, DXFItemArc);
    EXPECT_EQ(drawing.dxf_BlockIdentifierBuffer.bib_N, 0);
    EXPECT_NE(drawing.dxf_LayerTable.lt_Layers[hidden]->ld_Flags & DXFLayerOff, 0u);
    const int32_t shown = GetLayer(&drawing.dxf_LayerTable, "3");
    EXPECT_EQ(drawing.dxf_LayerTable.lt_Layers[shown]->ld_Flags & DXFLayerOff, 0u);
    // The extents leave out the hidden layer's line.
    EXPECT_EQ(drawing.dxf_DrwgSize.min.x, 2);
    EXPECT_EQ(drawing.dxf_DrwgSize.max.x, 6);
}

TEST_F(SymbolFile, DamagedFilesGiveTheirCodeAndLeaveTheRecordAsItWas)
{
    kzv::Symbol good;
    good.elements = {kzv::line(0, 0, 1, 1), kzv::arc(0, 0, 2, 0, 1, 1)};
    const std::vector<uint8_t> bytes = kzv::write_symbol(good);
    // SIZE_MAX marks a row that keeps the whole file (keep) or patches no word (offset).
    constexpr size_t kAll = SIZE_MAX;
    struct Row {
        const char* what;
        size_t keep;
        size_t offset;
        uint32_t value;
        int32_t expected;
    };
    // Truncated files and lengths of 4 or 1025 give -24, a wrong id word at 0 or a wrong marker
    // gives -25, and the nest word at 4 gives -32.
    const Row rows[] = {
        {"empty", 0, kAll, 0, -24},
        {"a header of 100 bytes", 100, kAll, 0, -24},
        {"another format id of the maker", kAll, 0, 0x55AA1610, -25},
        {"the word at 4 of a nest", kAll, 4, 0x02020202, -32},
        {"no marker", 130, kAll, 0, -24},
        {"a wrong marker", kAll, 128, 0x55AAAA55, -25},
        {"no length word", 132, kAll, 0, -24},
        {"a length of 4", kAll, 132, 4, -24},
        {"a length of 1025", kAll, 132, 1025, -24},
        {"a cut record", 132 + 60, kAll, 0, -24},
        {"no zero length word", bytes.size() - 1, kAll, 0, -24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> damaged = bytes;
        if (row.keep != kAll)
            damaged.resize(row.keep);
        if (row.offset != kAll)
            put_u32(damaged, row.offset, row.value);
        Geometry geometry;
        // Each row starts from a record already holding a loaded part, so the check that a failed
        // load changes nothing compares against real content rather than an empty record.
        ASSERT_EQ(geometry.load(kzv::write_part(kzv::blocks_part())), 0);
        const RecordState before = RecordState::of(geometry.record);
        EXPECT_EQ(load(damaged, geometry.get()), row.expected);
        EXPECT_TRUE(RecordState::of(geometry.record) == before);
    }
    Geometry geometry;
    // Null path and null geometry both give -4 and a missing file gives -12; the last call shows
    // the undamaged bytes load, so each row above fails only through its own damage.
    EXPECT_EQ(QX_LoadSymbol(nullptr, geometry.get()), -4);
    EXPECT_EQ(QX_LoadSymbol(m_folder.path("none.sym").c_str(), geometry.get()), -12);
    EXPECT_EQ(load(bytes, nullptr), -4);
    EXPECT_EQ(load(bytes, geometry.get()), 0);
}

TEST_F(SymbolFile, FailingMemoryLeavesTheRecordAsItWasAndLeaksNothing)
{
    kzv::Symbol symbol;
    symbol.elements = {kzv::line(0, 0, 1, 1).layer(4), kzv::text(2, 2, 0, 1, "S"),
                       kzv::circle(5, 5, 1)};
    const std::string bytes = [&] {
        const std::vector<uint8_t> written = kzv::write_symbol(symbol);
        return std::string(written.begin(), written.end());
    }();
    const std::string path = m_folder.write("memory.sym", bytes);
    // Once and from there on, new included: the symbol is loaded whole or the record
    // stays as it was.
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::vector<int32_t>> {
            // A fresh record in each run lets the failed-run check compare against that run's own
            // starting state.
            Geometry geometry;
            const RecordState before = RecordState::of(geometry.record);
            const int32_t result = arm([&] { return QX_LoadSymbol(path.c_str(), geometry.get()); });
            if (result != 0) {
                // Every failed allocation must surface as -1, never as a partial load.
                EXPECT_EQ(result, -1);
                EXPECT_TRUE(RecordState::of(geometry.record) == before);
                return std::nullopt;
            }
            const ItemBufferRec& items = geometry.drawing().dxf_ItemBuffer;
            // A successful run returns type and layer of each item in order, two ints per item.
            std::vector<int32_t> made;
            for (int32_t i = 0; i < items.ib_N; ++i)
                made.insert(made.end(), {items.ib_Items[i]->it_Header.ih_ItemType,
                                         items.ib_Items[i]->it_Header.ih_Layer});
            EXPECT_EQ(items.ib_N, 3);
            return made;
        },
        {test_support::NewFails::Yes});
}

}

}

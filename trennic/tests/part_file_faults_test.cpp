// Damaged part files, failing memory and repeated loads: every failure is a code, and
// a failed load leaves the record as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "part_file_samples.h"
#include "part_file_writer.h"
#include "test_support/allocation_failure.h"
#include "test_support/allocation_sweep.h"
#include "trennic_test_support.h"

namespace part_file_faults_tests {

namespace {

using trennic_test::Geometry;
using trennic_test::live_blocks;
using trennic_test::RecordState;

// Tests loading part files from memory when the input is damaged, when memory runs out, and when a
// record is loaded more than once. Each test builds a file with kzv::write_part, then cuts it
// short or overwrites single words. It loads the result through QX_LoadGeometryInfoMem or
// Geometry::load and checks the exact return code. A snapshot of RecordState is taken before each
// failing load and compared after it, so a failure must leave every field as it was. Leaks are
// checked by comparing live_blocks with the allocation count taken at the start.
constexpr size_t kHeaderLength = 128;
// For versions from 3.0 on, the material header follows the file header, so section A starts at
// byte 128 + 256 = 384; older files have no material header and section A starts at 128.
constexpr size_t kMaterialLength = 256;

// Writes the value least significant byte first, so 0x55AA55AB at offset 384 stores AB, 55, AA, 55
// in bytes 384 to 387. bytes.at throws on an offset past the end, which fails the test instead of
// writing outside the buffer.
void put_u32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

TEST(PartFileFaults, DamagedHeadersAndMarkers)
{
    const std::vector<uint8_t> good = kzv::write_part(kzv::plate({15, 20, 0}));
    const size_t section_a = kHeaderLength + kMaterialLength;
    // SIZE_MAX means "leave unchanged" in both keep and offset; no row truncates to, or writes at,
    // that position.
    constexpr size_t kAll = SIZE_MAX;
    struct Row {
        const char* what;
        size_t keep;   // bytes kept
        size_t offset; // word to change, or kAll
        uint32_t value;
        int32_t expected;
    };
    // Section A opens with a 4-byte marker and then a 4-byte count. Keeping 384 + 2 bytes cuts the
    // file inside the marker, and 384 + 6 cuts it inside the count. Expected codes: -24 for
    // truncation or an oversized count, -25 for a wrong id or marker, -32 for the nest file row.
    const Row rows[] = {
        {"empty file", 0, kAll, 0, -24},
        {"short header", kHeaderLength - 1, kAll, 0, -24},
        {"unknown format id", kAll, 0, 0x12345678, -25},
        {"another id of the maker", kAll, 0, 0x55AA0000, -25},
        {"nest file", kAll, 52, 0x02020202, -32},
        {"short material header", kHeaderLength + 10, kAll, 0, -24},
        {"material header of another format", kAll, kHeaderLength, 0x55AA1234, -25},
        {"section A without marker", section_a + 2, kAll, 0, -24},
        {"section A without count", section_a + 6, kAll, 0, -24},
        {"section A with a wrong marker", kAll, section_a, 0x55AA55AB, -25},
        {"section A counting more records than the file holds", kAll, section_a + 4, 100000, -24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row starts from a fresh copy of the good file, so changes never carry over from one
        // row to the next.
        std::vector<uint8_t> bytes = good;
        if (row.keep != kAll)
            bytes.resize(row.keep);
        if (row.offset != kAll)
            put_u32(bytes, row.offset, row.value);
        Geometry geometry;
        const RecordState before = RecordState::of(geometry.record);
        EXPECT_EQ(QX_LoadGeometryInfoMem(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                         geometry.get(), 3),
                  row.expected);
        // The load must fail without touching the record.
        EXPECT_TRUE(RecordState::of(geometry.record) == before);
    }
}

TEST(PartFileFaults, ElementLengthsAndRecordsTooShortForTheirKind)
{
    // Each row forces the stored length of one element record. Lengths 4 and 1025 fail and 1024
    // passes. A record shorter than its kind's fields fails, and one exactly long enough passes.
    struct Row {
        const char* what;
        kzv::Element element;
        kzv::Version version;
        int32_t expected;
    };
    const kzv::Version current{15, 20, 0};
    const kzv::Version old{15, 19, 0};
    // The same circular array is checked under two versions: with version 15.19, 193 bytes is
    // rejected and 194 accepted.
    const kzv::Element array = kzv::circular_array("B", 0, 0, 0, 1, 1, 0, 1, 2);
    const Row rows[] = {
        {"length 4", kzv::tooling(3).length(4), current, -24},
        {"length 1025", kzv::tooling(3).length(1025), current, -24},
        {"length 1024", kzv::tooling(3).length(1024), current, 0},
        {"shorter than the head", kzv::tooling(3).length(23), current, -24},
        {"head only", kzv::tooling(3).length(24), current, 0},
        {"line without its angle", kzv::line(0, 0, 1, 1).length(103), current, -24},
        {"line", kzv::line(0, 0, 1, 1).length(104), current, 0},
        {"arc without direction", kzv::arc(0, 0, 1, 0, 1, 1).length(123), current, -24},
        {"circle", kzv::circle(0, 0, 1).length(72), current, 0},
        {"text without height", kzv::text(0, 0, 0, 1, "").length(75), current, -24},
        {"text ending in its text", kzv::text(0, 0, 0, 1, "LONG TEXT").length(88), current, 0},
        {"circular array without count", kzv::Element(array).length(189), current, -24},
        {"old circular array without count", kzv::Element(array).length(193), old, -24},
        {"old circular array", kzv::Element(array).length(194), old, 0},
        {"tooling word cut", kzv::tooling_with_word(1).length(47), current, -24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kzv::Part part;
        part.version = row.version;
        // A valid line goes first, so a good load always yields at least one item in the drawing.
        part.elements = {kzv::line(0, 0, 5, 5), row.element};
        Geometry geometry;
        EXPECT_EQ(geometry.load(kzv::write_part(part)), row.expected);
        // A failed load adds nothing; a good one at least the first line.
        EXPECT_EQ(geometry.drawing().dxf_ItemBuffer.ib_N > 0, row.expected == 0);
    }
}

TEST(PartFileFaults, CountsNeverSizeAnAllocationOrWrapAProduct)
{
    // Counts whose 32-bit products with their record sizes wrap to a few bytes: only
    // as many records as the file holds are ever read or reserved.
    struct Row {
        const char* what;
        kzv::Version version;
        size_t section; // 0 A, 1 B, 2 C
        uint32_t count;
    };
    const Row rows[] = {
        {"layer definitions", {15, 20, 0}, 0, 0xFFFFFFFF},
        {"layer definitions wrapping", {15, 20, 0}, 0, 0x013B13B2},
        {"section B wrapping to 44", {15, 20, 0}, 1, 0x04444445},
        {"section C of 81 bytes wrapping to 32", {15, 20, 0}, 2, 0x03291620},
        {"section C of 44 bytes wrapping to 40", {3, 0, 0}, 2, 0x05D1745E},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        kzv::Part part = kzv::plate(row.version);
        part.layers.clear();
        part.section_b_records = 0;
        part.section_c_records = 0;
        std::vector<uint8_t> bytes = kzv::write_part(part);
        // Section A sits at 384 for version 15.20 and at 384 for version 3.0, since both are at
        // least 3.0.
        const size_t section_a = kHeaderLength + (row.version.at_least(3.0) ? kMaterialLength : 0);
        // Each section header takes 8 bytes, marker then count, so the count of section B sits at
        // section_a + 12 and that of section C at section_a + 20.
        const size_t count_offset = section_a + 4 + 8 * row.section;
        put_u32(bytes, count_offset, row.count);
        Geometry geometry;
        EXPECT_EQ(geometry.load(bytes), -24);
    }
}

TEST(PartFileFaults, EveryCutOfAFileIsAShortReadOrAWholePart)
{
    for (const kzv::Part& part : {kzv::plate({15, 20, 0}), kzv::plate({15, 19, 0}),
                                  kzv::plate({2, 10, 0}), kzv::blocks_part()}) {
        const std::vector<uint8_t> bytes = kzv::write_part(part);
        // The text lines begin behind the last length word.
        size_t text = bytes.size();
        // Subtracting every text line and its ending from the file size gives the offset where the
        // text lines begin.
        for (const std::string& line : part.text_lines)
            text -= line.size() + part.line_end.size();
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            Geometry geometry;
            const RecordState before = RecordState::of(geometry.record);
            const int32_t result =
                QX_LoadGeometryInfoMem(bytes.data(), static_cast<uint32_t>(cut), geometry.get(), 3);
            // A cut inside the trailing text lines still loads as a whole part. Any shorter cut
            // must report a short read and leave the record untouched.
            if (cut >= text) {
                ASSERT_EQ(result, 0) << cut;
                continue;
            }
            ASSERT_EQ(result, -24) << cut;
            ASSERT_TRUE(RecordState::of(geometry.record) == before) << cut;
        }
    }
}

TEST(PartFileFaults, FailingMemoryLeavesTheRecordAsItWasAndLeaksNothing)
{
    const std::vector<uint8_t> bytes = kzv::write_part(kzv::plate({15, 20, 0}));
    const std::vector<uint8_t> blocks = kzv::write_part(kzv::blocks_part());
    // Once and from there on, new included: the part is loaded whole or the record
    // stays as it was.
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::vector<int32_t>> {
            Geometry geometry;
            // A record that holds a part already: a failed load keeps it as it was.
            EXPECT_EQ(geometry.load(blocks), 0);
            const RecordState before = RecordState::of(geometry.record);
            // arm runs the load with the allocation failure the sweep has armed for this run.
            const int32_t result = arm([&] { return geometry.load(bytes); });
            const RecordState after = RecordState::of(geometry.record);
            if (result != 0) {
                // A failed allocation must surface as -1, never as a format or short-read code.
                EXPECT_EQ(result, -1);
                EXPECT_TRUE(after == before);
                return std::nullopt;
            }
            // A successful run returns the loaded record's counts; nullopt marks a run where the
            // load failed.
            return std::vector<int32_t>{
                after.version,  after.revision, after.maintenance,
                after.machines, after.items,    after.block_items,
                after.blocks,   after.layers,   static_cast<int32_t>(after.last_id)};
        },
        {test_support::NewFails::Yes});
}

TEST(PartFileFaults, LoadingAgainIntoTheSameRecordLeaksNothing)
{
    const std::vector<uint8_t> plate = kzv::write_part(kzv::plate({15, 20, 0}));
    // Blocks live before the record exists; after it is destroyed, the count must return to this
    // number.
    const uint32_t baseline = live_blocks();
    {
        Geometry geometry;
        ASSERT_EQ(geometry.load(plate), 0);
        const int32_t items = geometry.drawing().dxf_ItemBuffer.ib_N;
        ASSERT_EQ(geometry.load(plate), 0);
        ASSERT_EQ(geometry.load(plate, 0), 0);
        // Three loads are made in total, and the item count after them is checked against twice
        // the count after the first load.
        EXPECT_EQ(geometry.drawing().dxf_ItemBuffer.ib_N, 2 * items)
            << "a load adds to the drawing";
        // The machine table still holds 3 entries after the repeated loads, rather than a growing
        // number.
        EXPECT_EQ(geometry->kz_NumMachines, 3)
            << "the table is built anew, the lines find their machines";
        EXPECT_STREQ(geometry->kz_MaterialName, "S235JR");
    }
    // Leaving the scope destroys the record, so any block a reload replaced without freeing would
    // show up here.
    EXPECT_EQ(live_blocks(), baseline);
}

}

}

// The little-endian cursor of the binary readers: byte order, sign, the exact end, one
// byte past it, and failures that stick.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "platform/internal/byte_cursor.h"

namespace byte_cursor_tests {

namespace {

using platform::ByteCursor;

// Names each read the cursor offers, so a table row can pick one.
enum class Field {
    U8,
    U16,
    U32,
    U64,
    I8,
    I16,
    I32,
    I64
};

// Widens every result to int64_t. A u64 value above INT64_MAX would come back negative, and every
// row here stays below that. The final return is reached only for a value outside the enum.
int64_t read_field(ByteCursor& cursor, Field field)
{
    switch (field) {
    case Field::U8:
        return cursor.u8();
    case Field::U16:
        return cursor.u16();
    case Field::U32:
        return cursor.u32();
    case Field::U64:
        return static_cast<int64_t>(cursor.u64());
    case Field::I8:
        return cursor.i8();
    case Field::I16:
        return cursor.i16();
    case Field::I32:
        return cursor.i32();
    case Field::I64:
        return cursor.i64();
    }
    return 0;
}

// Each row holds exactly the field's bytes, so at_end after one read shows that the read took its
// width and no more. For example, {0x34, 0x12} read as u16 gives 0x12 * 256 + 0x34 = 0x1234. The
// signed rows check sign extension: {0xFE, 0xFF} is 0xFFFE, which reads as -2.
TEST(ByteCursor, ReadsEachWidthLeastSignificantByteFirst)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        Field field;
        int64_t expected;
    };
    const Row rows[] = {
        {"u8", {0x80}, Field::U8, 128},
        {"u16", {0x34, 0x12}, Field::U16, 0x1234},
        {"u16 top", {0xFF, 0xFF}, Field::U16, 65535},
        {"u32", {0x78, 0x56, 0x34, 0x12}, Field::U32, 0x12345678},
        {"u32 top bit", {0x00, 0x00, 0x00, 0x80}, Field::U32, int64_t{1} << 31},
        {"u64", {1, 2, 3, 4, 5, 6, 7, 8}, Field::U64, 0x0807060504030201},
        {"i8 -1", {0xFF}, Field::I8, -1},
        {"i8 127", {0x7F}, Field::I8, 127},
        {"i16 -32768", {0x00, 0x80}, Field::I16, -32768},
        {"i16 32767", {0xFF, 0x7F}, Field::I16, 32767},
        {"i16 -2", {0xFE, 0xFF}, Field::I16, -2},
        {"i32 min", {0x00, 0x00, 0x00, 0x80}, Field::I32, std::numeric_limits<int32_t>::min()},
        {"i32 -1", {0xFF, 0xFF, 0xFF, 0xFF}, Field::I32, -1},
        {"i64 min", {0, 0, 0, 0, 0, 0, 0, 0x80}, Field::I64, std::numeric_limits<int64_t>::min()},
        {"i64 -1", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, Field::I64, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ByteCursor cursor(row.bytes);
        EXPECT_EQ(read_field(cursor, row.field), row.expected);
        EXPECT_TRUE(cursor.ok());
        EXPECT_TRUE(cursor.at_end()) << "exactly the field's bytes are taken";
    }
}

TEST(ByteCursor, ReadsDoublesByTheirBitPattern)
{
    struct Row {
        const char* name;
        uint64_t bits;
    };
    const Row rows[] = {
        {"1.5", 0x3FF8000000000000},
        {"-0", 0x8000000000000000},
        {"smallest subnormal", 0x0000000000000001},
        {"infinity", 0x7FF0000000000000},
        {"quiet NaN with payload", 0x7FF8000000000123},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The eight bytes are built from the bit pattern least significant first. The results are
        // compared as bit patterns, because comparing values would equate -0 with 0 and would fail
        // for any NaN.
        uint8_t bytes[8];
        for (int i = 0; i < 8; ++i)
            bytes[i] = static_cast<uint8_t>(row.bits >> (8 * i));
        ByteCursor cursor(bytes);
        EXPECT_EQ(std::bit_cast<uint64_t>(cursor.f64()), row.bits);
        // The free load_le_f64 must give the same bits as the cursor's f64.
        EXPECT_EQ(std::bit_cast<uint64_t>(platform::load_le_f64(bytes)), row.bits);
        EXPECT_TRUE(cursor.ok());
    }
    // The same 1.5 written out by hand, which can be compared by value.
    const uint8_t one_and_a_half[] = {0, 0, 0, 0, 0, 0, 0xF8, 0x3F};
    EXPECT_EQ(ByteCursor(one_and_a_half).f64(), 1.5);
}

// Every width read where exactly that many bytes are left, and where one is missing.
TEST(ByteCursor, FieldAtTheExactEndReadsAndOnePastFails)
{
    // The two arrays are parallel: widths[f] is the byte count of fields[f].
    const Field fields[] = {Field::U8,  Field::U16, Field::U32, Field::U64,
                            Field::I16, Field::I32, Field::I64};
    const size_t widths[] = {1, 2, 4, 8, 2, 4, 8};
    for (size_t f = 0; f < std::size(fields); ++f) {
        SCOPED_TRACE(widths[f]);
        // Three bytes come before the field, so the read starts away from offset zero. Every byte
        // is 0x11, so no width reads zero; a u16, for example, reads 0x1111.
        const std::vector<uint8_t> bytes(3 + widths[f], 0x11);
        ByteCursor exact(bytes);
        exact.skip(3);
        EXPECT_NE(read_field(exact, fields[f]), 0);
        EXPECT_TRUE(exact.ok());
        EXPECT_TRUE(exact.at_end());

        // The same bytes with the last one dropped, so the field is one byte short. The read must
        // return 0, set the failure, and leave the offset at 3.
        ByteCursor short_by_one{std::span<const uint8_t>(bytes).first(bytes.size() - 1)};
        short_by_one.skip(3);
        EXPECT_EQ(read_field(short_by_one, fields[f]), 0);
        EXPECT_FALSE(short_by_one.ok());
        EXPECT_EQ(short_by_one.offset(), 3u) << "a failed read does not move";
    }
}

TEST(ByteCursor, FailureSticksForEveryLaterRead)
{
    const uint8_t bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    ByteCursor cursor(bytes);
    EXPECT_EQ(cursor.u16(), 0x0201);
    // The u16 took bytes 0 and 1, leaving the offset at 2. The u32 then needs four bytes where
    // three remain, so it fails.
    EXPECT_EQ(cursor.u32(), 0u) << "four bytes wanted, three left";
    EXPECT_FALSE(cursor.ok());
    // The three bytes are still there, but nothing is read any more.
    EXPECT_EQ(cursor.u8(), 0u);
    EXPECT_EQ(cursor.u16(), 0u);
    EXPECT_EQ(cursor.f64(), 0.0);
    EXPECT_TRUE(cursor.take(1).empty());
    EXPECT_TRUE(cursor.rest().empty());
    // Even skip(0) does not clear the failure, and nothing after the failed read moved the offset.
    // So offset is still 2 and remaining is still 3.
    cursor.skip(0);
    EXPECT_FALSE(cursor.ok());
    EXPECT_EQ(cursor.offset(), 2u);
    EXPECT_EQ(cursor.remaining(), 3u);
}

TEST(ByteCursor, TakeSkipAndRestMoveByWholeRuns)
{
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ByteCursor cursor(bytes);
    const auto first = cursor.take(3);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first.data(), bytes) << "a view into the bytes, not a copy";
    // take(3) moved to index 3, and skip(2) moves on to index 5, so u8 reads the value 6. rest()
    // then takes the remaining four bytes and leaves the cursor at the end.
    cursor.skip(2);
    EXPECT_EQ(cursor.u8(), 6u);
    EXPECT_EQ(cursor.rest().size(), 4u);
    EXPECT_TRUE(cursor.at_end());
    EXPECT_TRUE(cursor.ok());
    EXPECT_TRUE(cursor.take(0).empty());
    EXPECT_TRUE(cursor.ok()) << "nothing asked of an empty rest is no failure";
    // At the end, skipping one byte is a failure, while take(0) was not.
    cursor.skip(1);
    EXPECT_FALSE(cursor.ok());

    // A default cursor has no bytes, so its first read fails.
    ByteCursor empty;
    EXPECT_TRUE(empty.at_end());
    EXPECT_EQ(empty.u8(), 0u);
    EXPECT_FALSE(empty.ok());
}

// skip_records is expected to move by count * size bytes only when that product fits in the bytes
// that remain. A count whose product with the size overflows 64 bits must fail rather than skip by
// the wrapped value. A failing row leaves the offset at 0. A size of zero skips nothing, whatever
// the count.
TEST(ByteCursor, SkipRecordsRefusesCountsThatWouldWrap)
{
    const std::vector<uint8_t> bytes(100);
    struct Row {
        const char* name;
        uint64_t count;
        uint64_t size;
        bool fits;
        size_t offset;
    };
    const Row rows[] = {
        {"all of it", 10, 10, true, 100},
        {"one record more", 11, 10, false, 0},
        {"no records", 0, 10, true, 0},
        {"records of no size", 1u << 31, 0, true, 0},
        {"count times size wraps to 64", 0x8000000000000001, 0x80, false, 0},
        {"largest count", UINT64_MAX, 1, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ByteCursor cursor(bytes);
        cursor.skip_records(row.count, row.size);
        EXPECT_EQ(cursor.ok(), row.fits);
        EXPECT_EQ(cursor.offset(), row.offset);
    }
}

TEST(ByteCursor, LoadsReadAtAPlaceOfAnyAlignment)
{
    const uint8_t bytes[] = {0xAA, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    // Every load starts at an odd address. bytes + 1 begins 78 56 34 12, which reads 0x12345678
    // least significant byte first.
    EXPECT_EQ(platform::load_le_u16(bytes + 1), 0x5678u);
    EXPECT_EQ(platform::load_le_u32(bytes + 1), 0x12345678u);
    EXPECT_EQ(platform::load_le_u64(bytes + 1), 0x9ABCDEF012345678u);
    // bytes + 4 holds 0x12 then 0xF0, which gives 0xF012 with its top bit set, so it must read as
    // a negative int16_t.
    EXPECT_EQ(platform::load_le_i16(bytes + 4), static_cast<int16_t>(0xF012));
    EXPECT_EQ(platform::load_le_i32(bytes + 5), static_cast<int32_t>(0x9ABCDEF0));
    EXPECT_EQ(platform::load_le_i64(bytes + 1), static_cast<int64_t>(0x9ABCDEF012345678u));
}

}

}

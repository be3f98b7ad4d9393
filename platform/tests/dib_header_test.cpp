// The DIB header check that the BMP readers and the clipboard share: which headers it
// takes, what it refuses, and the stride and byte count it gives.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/internal/dib_header.h"

namespace dib_header_tests {

namespace {

using platform::DibHeader;
using platform::DibHeaderError;
using platform::DibHeaderRules;

// Appends the low `width` bytes of value, least significant first, so each header word lands in
// the byte order the check reads it in.
void put(std::vector<uint8_t>& bytes, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Fields of an info header that the rows vary. The defaults make a valid 4 x 2 picture at 24 bits,
// with one plane and no compression, which yields stride 12 and 24 pixel bytes (4 × 24 = 96 bits =
// 12 bytes a row, times 2 rows).
struct Info {
    int32_t width = 4;
    int32_t height = 2;
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    uint32_t colours = 0;
    uint32_t size = 40; // the size word; the bytes are padded to it
};

// Lays the fields out as a 40-byte info header: 4 + 4 + 4 + 2 + 2 + 4 bytes, 12 zero bytes,
// colours used, and a zero important-colours word. A size word above 40 pads the bytes up to it,
// so 124 gives 124 bytes. A smaller word such as 13 or 0 still leaves 40 bytes, so those rows fail
// on the size word itself, not on missing bytes.
std::vector<uint8_t> info_header(const Info& info)
{
    std::vector<uint8_t> bytes;
    put(bytes, info.size, 4);
    // The cast to uint32_t keeps a negative side's two's-complement bit pattern. That is how the
    // negative-width and top-down rows get their values into the bytes.
    put(bytes, static_cast<uint32_t>(info.width), 4);
    put(bytes, static_cast<uint32_t>(info.height), 4);
    put(bytes, info.planes, 2);
    put(bytes, info.bits, 2);
    put(bytes, info.compression, 4);
    bytes.insert(bytes.end(), 12, 0); // image size, resolution
    put(bytes, info.colours, 4);
    put(bytes, 0, 4);
    if (info.size > bytes.size())
        bytes.resize(info.size, 0);
    return bytes;
}

// Builds the 12-byte core header, whose sides are 16-bit words. Passing 0xFFFF as the width shows
// the sides are read unsigned, as 65535.
std::vector<uint8_t> core_header(uint16_t width, uint16_t height, uint16_t planes, uint16_t bits)
{
    std::vector<uint8_t> bytes;
    put(bytes, 12, 4);
    put(bytes, width, 2);
    put(bytes, height, 2);
    put(bytes, planes, 2);
    put(bytes, bits, 2);
    return bytes;
}

// File rules: core headers are taken, info headers longer than 40 bytes are refused, and planes
// must be exactly 1.
constexpr DibHeaderRules kFile{
    .core_header = true, .longer_info_headers = false, .one_plane_only = true};
// Lenient rules take core and longer headers and ignore planes, so the planes-0 row passes here
// but fails under kFile.
constexpr DibHeaderRules kLenient{
    .core_header = true, .longer_info_headers = true, .one_plane_only = false};
// Allows neither core headers nor longer info headers, so the 12-byte core header row fails with
// HeaderSize.
constexpr DibHeaderRules kInfoOnly{
    .core_header = false, .longer_info_headers = false, .one_plane_only = false};

TEST(DibHeader, ChecksEveryFieldAndGivesStrideAndPixelBytes)
{
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        DibHeaderRules rules;
        // For refused rows the output fields keep their zero defaults and are never compared.
        DibHeaderError error;
        // What an accepted header gives.
        int64_t width = 0;
        int64_t height = 0;
        bool top_down = false;
        // Rows are padded to 4-byte words, i.e. ((width × bits + 31) / 32) × 4. Width 5 at 1 bit
        // gives 5 bits, one word, 4 bytes. Width 65535 at 1 bit needs 2048 words, which is 8192
        // bytes. Width 1 at 24 bits rounds 3 bytes up to 4.
        uint64_t stride = 0;
        // Stride times the height's magnitude. The largest picture gives 262144 × 4096 = 2^30.
        // 65536 × 4096 passes, while 65536 × 4097 or a side of 65537 is refused.
        uint64_t pixel_bytes = 0;
    };
    const Row rows[] = {
        {"core header, 24 bits", core_header(3, 2, 1, 24), kFile, DibHeaderError::None, 3, 2, false,
         12, 24},
        {"core header's sides are unsigned", core_header(0xFFFF, 1, 1, 1), kFile,
         DibHeaderError::None, 65535, 1, false, 8192, 8192},
        {"core header refused by the rules", core_header(3, 2, 1, 24), kInfoOnly,
         DibHeaderError::HeaderSize},
        {"info header, 1 bit, rows padded to words",
         info_header({.width = 5, .height = 3, .bits = 1}), kFile, DibHeaderError::None, 5, 3,
         false, 4, 12},
        {"negative height: top-down rows", info_header({.width = 2, .height = -3, .bits = 32}),
         kFile, DibHeaderError::None, 2, 3, true, 8, 24},
        {"24 bits of width 1 pad to 4 bytes", info_header({.width = 1, .height = 1}), kFile,
         DibHeaderError::None, 1, 1, false, 4, 4},
        {"largest picture", info_header({.width = 65536, .height = 4096, .bits = 32}), kFile,
         DibHeaderError::None, 65536, 4096, false, 262144, uint64_t{1} << 30},
        {"bit fields with 16 bits", info_header({.bits = 16, .compression = 3}), kFile,
         DibHeaderError::None, 4, 2, false, 8, 16},
        {"V5 header taken by lenient rules", info_header({.size = 124}), kLenient,
         DibHeaderError::None, 4, 2, false, 12, 24},
        {"V5 header refused by the file rules", info_header({.size = 124}), kFile,
         DibHeaderError::HeaderSize},
        {"header size of no header", info_header({.size = 13}), kLenient,
         DibHeaderError::HeaderSize},
        {"zero header size", info_header({.size = 0}), kLenient, DibHeaderError::HeaderSize},
        {"no size word", {0x28, 0, 0}, kLenient, DibHeaderError::Truncated},
        {"info header one byte short",
         [] {
             // 39 bytes under a size word of 40: one byte short is enough for Truncated.
             auto bytes = info_header({});
             bytes.pop_back();
             return bytes;
         }(),
         kFile, DibHeaderError::Truncated},
        {"V5 size word with only an info header's bytes",
         [] {
             // Size word 124, but the bytes are cut to the 40 an info header has. The size word,
             // not the fields read, sets how many bytes must be present.
             auto bytes = info_header({.size = 124});
             bytes.resize(40);
             return bytes;
         }(),
         kLenient, DibHeaderError::Truncated},
        {"zero width", info_header({.width = 0}), kFile, DibHeaderError::Size},
        {"negative width", info_header({.width = -4}), kFile, DibHeaderError::Size},
        {"zero height", info_header({.height = 0}), kFile, DibHeaderError::Size},
        {"core header of zero width", core_header(0, 2, 1, 8), kFile, DibHeaderError::Size},
        {"side past the limit", info_header({.width = 65537, .height = 1}), kFile,
         DibHeaderError::Size},
        {"height of the lowest 32-bit number", info_header({.height = INT32_MIN}), kFile,
         DibHeaderError::Size},
        {"width times height past the limit", info_header({.width = 65536, .height = 4097}), kFile,
         DibHeaderError::Size},
        {"width times height past 32 bits",
         info_header({.width = INT32_MAX, .height = INT32_MAX, .bits = 32}), kFile,
         DibHeaderError::Size},
        {"no plane", info_header({.planes = 0}), kFile, DibHeaderError::Planes},
        {"two planes", info_header({.planes = 2}), kFile, DibHeaderError::Planes},
        {"planes not looked at", info_header({.planes = 0}), kLenient, DibHeaderError::None, 4, 2,
         false, 12, 24},
        {"2 bits", info_header({.bits = 2}), kFile, DibHeaderError::BitCount},
        {"0 bits (JPEG or PNG inside)", info_header({.bits = 0}), kLenient,
         DibHeaderError::BitCount},
        {"48 bits", info_header({.bits = 48}), kFile, DibHeaderError::BitCount},
        {"run-length 8", info_header({.bits = 8, .compression = 1}), kFile,
         DibHeaderError::Compression},
        {"bit fields with 24 bits", info_header({.compression = 3}), kFile,
         DibHeaderError::Compression},
        {"bit fields with 8 bits", info_header({.bits = 8, .compression = 3}), kFile,
         DibHeaderError::Compression},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DibHeader header;
        // A wrong error ends the whole test here, since ASSERT returns from the test body;
        // SCOPED_TRACE names the row that failed.
        ASSERT_EQ(platform::read_dib_header(row.bytes, row.rules, header), row.error);
        if (row.error != DibHeaderError::None)
            continue;
        EXPECT_EQ(header.width, row.width);
        EXPECT_EQ(header.height, row.height);
        EXPECT_EQ(header.top_down, row.top_down);
        EXPECT_EQ(header.stride, row.stride);
        EXPECT_EQ(header.pixel_bytes, row.pixel_bytes);
    }
}

TEST(DibHeader, FieldsOfAnInfoHeaderAndTheBytesBehindIt)
{
    // 7 wide, 9 rows top-down, 8 bits, 17 colours. palette_entries gives the colours-used word
    // because 17 is under the 256 an 8-bit index reaches.
    auto bytes = info_header({.width = 7, .height = -9, .planes = 1, .bits = 8, .colours = 17});
    // A colour table behind the header is the reader's: it does not disturb the check.
    bytes.insert(bytes.end(), 64, 0xEE);
    DibHeader header;
    ASSERT_EQ(platform::read_dib_header(bytes, kFile, header), DibHeaderError::None);
    EXPECT_EQ(header.header_size, 40u);
    EXPECT_FALSE(header.is_core());
    EXPECT_EQ(header.planes, 1);
    EXPECT_EQ(header.bit_count, 8);
    EXPECT_EQ(header.compression, platform::kDibRgb);
    EXPECT_EQ(header.colours_used, 17u);
    EXPECT_EQ(header.palette_entries(), 17u);
}

TEST(DibHeader, PaletteEntriesStayWithinWhatTheBitsIndex)
{
    struct Row {
        uint16_t bits;
        uint32_t colours;
        uint32_t entries;
    };
    // Each row is bits, colours-used word, and expected entries. At 8 bits or fewer, a zero word
    // means the full 2^bits table (1 → 2, 4 → 16, 8 → 256), and larger words are capped there: 200
    // at 1 bit gives 2, and 257 or 0xFFFFFFFF at 8 bits gives 256. At 16, 24 and 32 bits the
    // answer is 0 whatever the word says.
    const Row rows[] = {
        {1, 0, 2},  {1, 2, 2},   {1, 200, 2},          {4, 0, 16},
        {4, 3, 3},  {8, 0, 256}, {8, 0xFFFFFFFF, 256}, {8, 257, 256},
        {16, 5, 0}, {24, 0, 0},  {32, 256, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.bits << " bits, " << row.colours << " colours");
        DibHeader header;
        ASSERT_EQ(platform::read_dib_header(info_header({.bits = row.bits, .colours = row.colours}),
                                            kFile, header),
                  DibHeaderError::None);
        EXPECT_EQ(header.palette_entries(), row.entries);
    }
    DibHeader core;
    // A 4-bit core header has no colours-used word, so its table is 2^4 = 16 entries.
    ASSERT_EQ(platform::read_dib_header(core_header(2, 2, 1, 4), kFile, core),
              DibHeaderError::None);
    EXPECT_TRUE(core.is_core());
    EXPECT_EQ(core.palette_entries(), 16u) << "a core header always has a full table";
}

}

}

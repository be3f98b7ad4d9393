// Bitmaps: records, pixels, copies, the dither mask and BMP files in the forms other
// programs write them.

#include "bitmap_files.h"
#include "osmark/bitmaps.h"
#include "osmark/errors.h"
#include "platform/system_metrics.h"
#include "platform/user_caret.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace bitmaps_tests {

using bitmap_files::BmpSpec;

namespace {

// Lets unique_ptr free bitmaps with FreeBitMap; unique_ptr skips the deleter for null, so a failed
// load needs no check before it goes out of scope.
struct BitMapDeleter {
    void operator()(BitMap* bitmap) const { FreeBitMap(bitmap); }
};
using BitMapPtr = std::unique_ptr<BitMap, BitMapDeleter>;

// Writes the bytes to a temporary file and returns what LoadBitMapFromFile makes of it, null when
// the file is refused.
BitMapPtr load(const std::string& bytes)
{
    test_support::TempFile file("picture.bmp", bytes);
    return BitMapPtr(LoadBitMapFromFile(file.c_str()));
}

// Pixels as Colour values, top row first.
std::vector<Colour> pixels(const BitMap* bitmap)
{
    // Reads row by row from y 0, so pixel (x, y) lands at index y * width + x.
    std::vector<Colour> result;
    for (int32_t y = 0; y < bitmap->bm_Height; ++y) {
        for (int32_t x = 0; x < bitmap->bm_Width; ++x)
            result.push_back(GetBitMapPixel(bitmap, x, y));
    }
    return result;
}

// Colour keeps red in the low byte, the reverse of the 0x00RRGGBB words in bm_Pixels, as the pixel
// test shows.
constexpr Colour kRed = 0x0000FF;
constexpr Colour kGreen = 0x00FF00;
constexpr Colour kBlue = 0xFF0000;
constexpr Colour kWhite = 0xFFFFFF;

}

TEST(BitMaps, AllocationRowsAndTags)
{
    // Width 0 and height -5 both come out as 1.
    BitMapPtr tiny(AllocBitMap(0, -5, nullptr));
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->bm_Width, 1);
    EXPECT_EQ(tiny->bm_Height, 1);
    BitMapPtr mask(AllocBitMask(1, 1, nullptr));
    // Mask rows are padded to whole 32-bit words: 1 pixel takes 4 bytes and 33 pixels take 8.
    EXPECT_EQ(GetBitMapAttr(mask.get(), BMA_BytesPerRow), 4u);
    BitMapPtr wide(AllocBitMask(33, 3, nullptr));
    EXPECT_EQ(GetBitMapAttr(wide.get(), BMA_BytesPerRow), 8u);
    // The 24 bytes are the mask's 3 rows of 8.
    std::memset(wide->bm_Pixels, 0, 24);
    SetBitMapPixel(wide.get(), 32, 2, kWhite);
    // Pixel 32 of row 2 is the first bit of byte 2 * 8 + 4 = 20 and is stored in the top bit,
    // 0x80.
    EXPECT_EQ(static_cast<uint8_t*>(wide->bm_Pixels)[2 * 8 + 4], 0x80);
    // Depth 24 needs 3 bytes a pixel, so 3 pixels are 9 bytes, padded to 12. Depth 7 is refused
    // with 0 and IoErrWrongType.
    EXPECT_EQ(RowBytesForDepth(3, 24), 12u);
    EXPECT_EQ(RowBytesForDepth(3, 7), 0u);
    EXPECT_EQ(IoErr(), IoErrWrongType);
    // A record without the tag is left alone.
    BitMap on_stack{0, 1, 1, nullptr, {'X', 'X', 'X', 'X'}};
    FreeBitMap(&on_stack);
    EXPECT_EQ(on_stack.bm_Width, 1);
}

TEST(BitMaps, PixelsSwapRedAndBlueAtTheBoundary)
{
    BitMapPtr map(AllocBitMap(4, 4, nullptr));
    // The raw word 0x00FF0000 reads back as kRed, 0x0000FF: red and blue change places between the
    // stored word and Colour.
    static_cast<uint32_t*>(map->bm_Pixels)[0] = 0x00FF0000;
    EXPECT_EQ(GetBitMapPixel(map.get(), 0, 0), kRed);
    // x 4 is one past the last column, so the read gives ColourNone.
    EXPECT_EQ(GetBitMapPixel(map.get(), 4, 0), ColourNone);
    // A value with the top bit set and 5 below stores GetSysColor(5), and the set returns that
    // stored colour.
    EXPECT_EQ(SetBitMapPixel(map.get(), 1, 0, 0x80000005u), GetSysColor(5));
    EXPECT_EQ(GetBitMapPixel(map.get(), 1, 0), GetSysColor(5));
    SetBitMapPixel(map.get(), 0, 3, kGreen);
    // After the bottom-left pixel (0, 3) is set to green, the transparent colour reads green.
    EXPECT_EQ(BitMapTransparentColour(map.get()), kGreen);

    // The part of the rectangle inside the map moves, each pixel to its own word.
    for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x)
            SetBitMapPixel(map.get(), x, y, static_cast<Colour>(y * 4 + x + 1));
    }
    // The corners (1, 1) and (-1, -1) give a 3 x 3 rectangle from -1 to 1, so pixel (x, y) goes to
    // buffer[(y + 1) * 3 + x + 1]. Only (0, 0), (1, 0), (0, 1) and (1, 1) lie in the map, holding
    // 1, 2, 5 and 6, and the return of 4 counts them. The other entries keep 0xDEAD.
    std::vector<uint32_t> buffer(9, 0xDEAD);
    EXPECT_EQ(GetBitMapPixels(map.get(), 1, 1, -1, -1, buffer.data()), 4);
    EXPECT_EQ(buffer, (std::vector<uint32_t>{0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD, 1, 2, 0xDEAD, 5, 6}));
}

TEST(BitMaps, CopyOfARectangle)
{
    // Source pixel (x, y) holds y * 10 + x.
    std::vector<Colour> initial(100);
    for (size_t i = 0; i < initial.size(); ++i)
        initial[i] = static_cast<Colour>(i);
    BitMapPtr map(AllocBitMap(10, 10, initial.data()));
    const RectangleBox box{-2, -2, 5, 5};
    // The box from -2 to 5 gives a 7 x 7 copy whose pixel (x, y) holds source (x, y): 66 at (6, 6)
    // and 10 at (0, 1).
    BitMapPtr copy(CopyBitMap(map.get(), &box));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->bm_Width, 7);
    EXPECT_EQ(copy->bm_Height, 7);
    EXPECT_EQ(GetBitMapPixel(copy.get(), 6, 6), 66u);
    EXPECT_EQ(GetBitMapPixel(copy.get(), 0, 1), 10u);
    // Nothing of the source left to copy: no copy.
    const RectangleBox beyond{12, 0, 15, 5};
    // Columns 12 to 15 all lie right of width 10.
    EXPECT_EQ(CopyBitMap(map.get(), &beyond), nullptr);
}

TEST(BitMaps, DitherMaskSetsPixelsBelowTheThreshold)
{
    // Level 128 sets 64 of 128 pixels, half, and the pattern repeats every 8 columns, as the x % 8
    // comparison checks.
    BitMapPtr half(AllocDitheredBitMask(128, 16, 8));
    int set = 0;
    for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            set += GetBitMapPixel(half.get(), x, y) != 0 ? 1 : 0;
            EXPECT_EQ(GetBitMapPixel(half.get(), x, y), GetBitMapPixel(half.get(), x % 8, y));
        }
    }
    EXPECT_EQ(set, 64);
    // Level 2 is a quarter of a step, which rounds up: one pixel of the cell.
    BitMapPtr faint(AllocDitheredBitMask(2, 8, 8));
    std::vector<Colour> all = pixels(faint.get());
    EXPECT_EQ(std::count(all.begin(), all.end(), kWhite), 1);
    EXPECT_EQ(GetBitMapPixel(faint.get(), 0, 0), kWhite);
    // Level 255 sets all 81 pixels of a 9 x 9 mask.
    BitMapPtr full(AllocDitheredBitMask(255, 9, 9));
    all = pixels(full.get());
    EXPECT_EQ(std::count(all.begin(), all.end(), kWhite), 81);
}

TEST(BmpFiles, EveryHeaderAndDepthOtherProgramsWrite)
{
    // A 2 x 2 picture: top row red, green; bottom row blue, white.
    const std::vector<Colour> expected = {kRed, kGreen, kBlue, kWhite};
    const std::vector<uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    struct Case {
        const char* name;
        BmpSpec spec;
    };
    std::vector<Case> cases;
    {
        BmpSpec s;
        s.bits = 24;
        // Rows are stored bottom row first, each pixel as blue, green, red, and each 6-byte row is
        // padded to 8: blue, white, pad, then red, green, pad.
        s.rows = {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0};
        cases.push_back({"24-bit", s});
        BmpSpec core = s;
        core.header_size = 12;
        cases.push_back({"24-bit core header", core});
        BmpSpec top = s;
        top.height = -2;
        // Height -2 makes the file top-down, so the top row is stored first.
        top.rows = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
        cases.push_back({"24-bit top-down", top});
        BmpSpec gap = s;
        // The pixel data offset in the file header points past the 6-byte gap, so the loader has
        // to follow it.
        gap.gap = 6;
        cases.push_back({"24-bit with a gap before the pixels", gap});
    }
    {
        BmpSpec s;
        s.bits = 8;
        s.colours_used = 4;
        s.table = table;
        // Indices 2, 3 (blue, white), then 0, 1 (red, green), each row padded to 4 bytes. The
        // table writes 0x00RRGGBB little-endian, blue byte first.
        s.rows = {2, 3, 0, 0, 0, 1, 0, 0};
        cases.push_back({"8-bit, 4 colours used", s});
        BmpSpec core = s;
        core.header_size = 12;
        core.colours_used = 0;
        // With no colour count, a core header implies 256 entries of 3 bytes each.
        core.table.resize(256, 0);
        cases.push_back({"8-bit core header", core});
        BmpSpec four = s;
        four.bits = 4;
        four.colours_used = 0;
        four.table.resize(16, 0);
        // At 4 bits the high nibble is the left pixel, so 0x23 is index 2, then index 3.
        four.rows = {0x23, 0, 0, 0, 0x01, 0, 0, 0};
        cases.push_back({"4-bit", four});
    }
    {
        BmpSpec s;
        s.bits = 32;
        // Each pixel is blue, green, red and a fourth byte; two pixels make 8 bytes, so no padding
        // is needed.
        s.rows = {255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0};
        cases.push_back({"32-bit", s});
        BmpSpec fields = s;
        fields.compression = 3;
        // Compression 3 reads the masks after the header as the red, green and blue fields.
        fields.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
        cases.push_back({"32-bit bit fields", fields});
        BmpSpec sixteen;
        sixteen.bits = 16;
        sixteen.compression = 3;
        sixteen.masks = {0xF800, 0x07E0, 0x001F};
        // The little-endian words 0x001F, 0xFFFF, 0xF800 and 0x07E0 are blue, white, red and green
        // under the 5-6-5 masks.
        sixteen.rows = {0x1F, 0x00, 0xFF, 0xFF, 0x00, 0xF8, 0xE0, 0x07};
        cases.push_back({"16-bit 5-6-5", sixteen});
        BmpSpec plain16 = sixteen;
        plain16.compression = 0;
        plain16.masks.clear();
        // Without masks, 16 bits read as 5-5-5: 0x7FFF is white, 0x7C00 red and 0x03E0 green.
        plain16.rows = {0x1F, 0x00, 0xFF, 0x7F, 0x00, 0x7C, 0xE0, 0x03};
        cases.push_back({"16-bit 5-5-5", plain16});
    }
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        BitMapPtr bitmap = load(bitmap_files::bmp(test.spec));
        ASSERT_NE(bitmap, nullptr);
        // Flags of 0 mark a colour map; the 1-bit file below comes back with BMF_MASK.
        EXPECT_EQ(bitmap->bm_Flags, 0u);
        EXPECT_EQ(pixels(bitmap.get()), expected);
        // The fourth byte of a map made from fewer bits is 0.
        EXPECT_EQ(static_cast<uint32_t*>(bitmap->bm_Pixels)[0] >> 24, 0u);
    }
}

TEST(BmpFiles, OneBitFilesLoadAsMasksAndMasksSaveWithTheirTable)
{
    BmpSpec s;
    s.bits = 1;
    s.width = 3;
    s.table = {0x000000, 0xFFFFFF};
    s.rows = {0xA0, 0, 0, 0, 0x40, 0, 0, 0}; // bottom row: 1 0 1; top row: 0 1 0
    BitMapPtr mask = load(bitmap_files::bmp(s));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->bm_Flags, BMF_MASK);
    // Index 1 loads as white and index 0 as 0, top row first.
    EXPECT_EQ(pixels(mask.get()), (std::vector<Colour>{0, kWhite, 0, kWhite, 0, kWhite}));

    test_support::TempFile saved("mask.bmp");
    ASSERT_EQ(SaveBitMapToFile(saved.c_str(), mask.get()), 1);
    const std::string bytes = saved.text();
    ASSERT_GE(bytes.size(), 62u);
    // Pixel data offset 62 = 14-byte file header + 40-byte info header + two 4-byte table entries,
    // black then white, at bytes 54 to 61.
    EXPECT_EQ(static_cast<uint8_t>(bytes[10]), 62);
    EXPECT_EQ(bytes.substr(54, 8), std::string("\0\0\0\0\xFF\xFF\xFF\0", 8));
    BitMapPtr again(LoadBitMapFromFile(saved.c_str()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pixels(again.get()), pixels(mask.get()));
}

TEST(BmpFiles, ColourMapsRoundTrip)
{
    const std::vector<Colour> colours = {kRed, kGreen, kBlue, 0x123456, 0x654321, 0};
    BitMapPtr map(AllocBitMap(3, 2, colours.data()));
    test_support::TempFile saved("map.bmp");
    ASSERT_EQ(SaveBitMapToFile(saved.c_str(), map.get()), 1);
    // A 14-byte file header, a 40-byte info header and 24 bytes of pixels for 3 x 2, with no
    // colour table.
    EXPECT_EQ(saved.text().size(), 14u + 40u + 24u);
    BitMapPtr again(LoadBitMapFromFile(saved.c_str()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pixels(again.get()), colours);
}

TEST(BmpFiles, BadFilesGiveNull)
{
    BmpSpec good;
    good.bits = 24;
    good.rows.assign(16, 0);
    ASSERT_NE(load(bitmap_files::bmp(good)), nullptr);
    std::vector<std::pair<const char*, std::string>> bad;
    // Each bad case copies the good spec and changes one thing, so any null comes from that change
    // alone.
    auto with = [&](const char* name, auto change) {
        BmpSpec spec = good;
        change(spec);
        bad.emplace_back(name, bitmap_files::bmp(spec));
    };
    with("header of 108 bytes", [](BmpSpec& s) { s.header_size = 108; });
    with("pixel data inside the header", [](BmpSpec& s) { s.offset_shift = -2; });
    with("short pixel data", [](BmpSpec& s) { s.rows.resize(10); });
    with("RLE", [](BmpSpec& s) {
        s.bits = 8;
        s.compression = 1;
    });
    with("zero width", [](BmpSpec& s) { s.width = 0; });
    with("huge", [](BmpSpec& s) {
        s.width = 0x7FFFFFFF;
        s.height = 0x7FFFFFFF;
    });
    with("most negative height", [](BmpSpec& s) { s.height = INT32_MIN; });
    with("3 bits per pixel", [](BmpSpec& s) { s.bits = 3; });
    with("pixel data offset past the end", [](BmpSpec& s) { s.offset_shift = 1000; });
    with("bit fields on 24 bits", [](BmpSpec& s) { s.compression = 3; });
    // These two are raw edits that no spec can express: a wrong two-byte signature, and a file cut
    // to 30 bytes, inside the info header.
    bad.emplace_back("not BM", "XM" + bitmap_files::bmp(good).substr(2));
    bad.emplace_back("truncated header", bitmap_files::bmp(good).substr(0, 30));
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load(bytes), nullptr);
    }
    // A colour count beyond 256 keeps 256 entries and skips the rest.
    BmpSpec many;
    many.bits = 8;
    many.colours_used = 300;
    // In the table's 0x00RRGGBB form, 0x0000FF is blue, so index 0 reads back as kBlue.
    many.table.assign(300, 0x0000FF);
    many.rows.assign(8, 0);
    BitMapPtr blue = load(bitmap_files::bmp(many));
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(GetBitMapPixel(blue.get(), 0, 0), kBlue);
}

TEST(BitMapResources, LoadedFromWhatAModuleRegistered)
{
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
    } info{};
    // Width 3, height -1 (one row, top-down), 1 plane, 1 bit, no compression and 2 colours used;
    // entry 0 stays black from the zero initialiser.
    info.header = {sizeof(BITMAPINFOHEADER), 3, -1, 1, 1, 0, 0, 0, 0, 2, 0};
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
    // 0xA0 gives bits 1, 0, 1 from the left: white, black, white.
    const uint8_t row[4] = {0xA0, 0, 0, 0};
    HINSTANCE module = reinterpret_cast<HINSTANCE>(0x1234);
    ASSERT_TRUE(
        platform_register_bitmap(module, 7, reinterpret_cast<const BITMAPINFO*>(&info), row));
    BitMapPtr mask(LoadBitMapResource(module, 7));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->bm_Flags, BMF_MASK);
    EXPECT_EQ(pixels(mask.get()), (std::vector<Colour>{kWhite, 0, kWhite}));
    // Id 8 was never registered, so nothing loads.
    EXPECT_EQ(LoadBitMapResource(module, 8), nullptr);
}

}

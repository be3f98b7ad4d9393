// Cursors made by the program: from planes, from a module's resources, from cursor
// files, their copies, their pictures read back, and the display count.

#include "platform/gdi.h"
#include "platform/system_metrics.h"
#include "platform/user_cursors.h"
#include "platform/user_input.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The test cursors are 32 by 32, the same as SM_CXCURSOR, which the system-cursor test checks.
constexpr int kSide = 32;
constexpr size_t kPlaneStride = kSide / 8; // whole 16-bit words: 32 pixels are 4 bytes

// Planes of a 32 by 32 cursor: a white square (10..19) on a black ring (8..21), the
// rest transparent, the pixel (0, 0) inverting.
struct Planes {
    // The AND plane starts all ones and the XOR plane all zeros, so every pixel starts
    // transparent. The usual cursor rule applies: AND 0 with XOR 0 is black, AND 0 with XOR 1 is
    // white, AND 1 with XOR 1 inverts.
    std::vector<uint8_t> and_plane = std::vector<uint8_t>(kPlaneStride * kSide, 0xFF);
    std::vector<uint8_t> xor_plane = std::vector<uint8_t>(kPlaneStride * kSide, 0x00);

    void set(std::vector<uint8_t>& plane, int x, int y, bool on)
    {
        // Pixels run most significant bit first within each row: x = 10, y = 2 is byte 2 * 4 + 1 =
        // 9, bit 0x80 >> 2 = 0x20.
        uint8_t& byte = plane[static_cast<size_t>(y) * kPlaneStride + static_cast<size_t>(x) / 8];
        const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
        byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
    }
    Planes()
    {
        // Every pixel from 8 through 21 gets AND cleared, so it is opaque. XOR is set only from 10
        // through 19, so the ring at 8, 9, 20 and 21 stays black.
        for (int y = 8; y < 22; ++y) {
            for (int x = 8; x < 22; ++x) {
                set(and_plane, x, y, false);
                set(xor_plane, x, y, x >= 10 && x < 20 && y >= 10 && y < 20);
            }
        }
        set(xor_plane, 0, 0, true);
    }
};

// The pixel of a bitmap, as a memory DC reads it.
COLORREF pixel_of(HBITMAP bitmap, int x, int y)
{
    // The bitmap is selected into a memory DC to be read. The old object is selected back before
    // DeleteDC so the bitmap is not left in a DC being deleted.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF colour = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    // Only the red, green and blue bytes are kept for the comparison.
    return colour & 0xFFFFFF;
}

SIZE size_of(HBITMAP bitmap)
{
    BITMAP facts{};
    // If GetObjectA fails, the zeroed BITMAP gives a size of 0 by 0.
    GetObjectA(bitmap, sizeof facts, &facts);
    return SIZE{facts.bmWidth, facts.bmHeight};
}

// Owns the mask and colour bitmaps that GetIconInfo hands back and deletes them on destruction,
// but only when the call succeeded.
struct Info {
    ICONINFO info{};
    bool ok = false;
    explicit Info(HICON icon) : ok(GetIconInfo(icon, &info) != FALSE) {}
    ~Info()
    {
        if (ok) {
            DeleteObject(info.hbmMask);
            DeleteObject(info.hbmColor);
        }
    }
};

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0;

void expect_planes_of_test_cursor(const ICONINFO& info, POINT hot)
{
    // A monochrome cursor has no colour bitmap. Its mask holds both planes stacked, AND on top and
    // XOR below, so it is twice kSide high.
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, static_cast<DWORD>(hot.x));
    EXPECT_EQ(info.yHotspot, static_cast<DWORD>(hot.y));
    ASSERT_EQ(info.hbmColor, nullptr);
    const SIZE size = size_of(info.hbmMask);
    EXPECT_EQ(size.cx, kSide);
    EXPECT_EQ(size.cy, 2 * kSide);
    struct Pixel {
        int x, y;
        COLORREF and_bit, xor_bit;
    };
    // One pixel of each kind: (3, 3) transparent, (0, 0) inverting, (8, 8) the black ring and (15,
    // 15) the white square. A set bit reads back as white.
    for (const Pixel& pixel : {Pixel{3, 3, kWhite, kBlack}, Pixel{0, 0, kWhite, kWhite},
                               Pixel{8, 8, kBlack, kBlack}, Pixel{15, 15, kBlack, kWhite}}) {
        SCOPED_TRACE(testing::Message() << "(" << pixel.x << ", " << pixel.y << ")");
        EXPECT_EQ(pixel_of(info.hbmMask, pixel.x, pixel.y), pixel.and_bit);
        // The XOR plane's row y lies kSide rows further down the mask.
        EXPECT_EQ(pixel_of(info.hbmMask, pixel.x, kSide + pixel.y), pixel.xor_bit);
    }
}

TEST(Cursors, MadeFromPlanesGiveTheirPlanesAndHotSpotBack)
{
    const Planes planes;
    HCURSOR cursor = CreateCursor(nullptr, 15, 14, kSide, kSide, planes.and_plane.data(),
                                  planes.xor_plane.data());
    ASSERT_NE(cursor, nullptr);
    {
        const Info read(cursor);
        ASSERT_TRUE(read.ok);
        expect_planes_of_test_cursor(read.info, POINT{15, 14});
    }
    // A copy outlives the original.
    HCURSOR copy = CopyIcon(cursor);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, cursor);
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_FALSE(DestroyCursor(cursor));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
    {
        const Info read(copy);
        ASSERT_TRUE(read.ok);
        expect_planes_of_test_cursor(read.info, POINT{15, 14});
    }
    EXPECT_TRUE(DestroyCursor(copy));
}

TEST(Cursors, BadPlanesAreRefusedAndHotSpotsHeldWithin)
{
    const Planes planes;
    EXPECT_EQ(CreateCursor(nullptr, 0, 0, kSide, kSide, nullptr, planes.xor_plane.data()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(
        CreateCursor(nullptr, 0, 0, 0, kSide, planes.and_plane.data(), planes.xor_plane.data()),
        nullptr);
    // Out-of-range hot spots are clamped into the picture: 99 becomes kSide - 1 = 31 and -5
    // becomes 0.
    HCURSOR cursor = CreateCursor(nullptr, 99, -5, kSide, kSide, planes.and_plane.data(),
                                  planes.xor_plane.data());
    const Info read(cursor);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.info.xHotspot, static_cast<DWORD>(kSide - 1));
    EXPECT_EQ(read.info.yHotspot, 0u);
    DestroyCursor(cursor);
}

TEST(Cursors, AModulesResourcesAreLoadedSharedAndUnknownOnesRefused)
{
    const Planes planes;
    auto* module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x5151));
    // Registers the test planes as cursor resource 101 of that module, with hot spot (15, 15).
    ASSERT_TRUE(platform_register_cursor(module, 101, 15, 15, kSide, kSide, planes.and_plane.data(),
                                         planes.xor_plane.data()));
    HCURSOR cursor = LoadCursorW(module, MAKEINTRESOURCEW(101));
    ASSERT_NE(cursor, nullptr);
    // A second load of the same resource returns the same handle, so loaded cursors are shared.
    EXPECT_EQ(LoadCursorW(module, MAKEINTRESOURCEW(101)), cursor);
    // DestroyCursor on a shared cursor succeeds, yet the cursor stays readable afterwards.
    EXPECT_TRUE(DestroyCursor(cursor));
    {
        const Info read(cursor);
        ASSERT_TRUE(read.ok);
        expect_planes_of_test_cursor(read.info, POINT{15, 15});
    }
    EXPECT_EQ(LoadCursorW(module, MAKEINTRESOURCEW(102)), nullptr);
    // Without a module, a numeric resource id fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCEW(101)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The system's cursors come whatever the module.
    EXPECT_EQ(LoadCursorW(module, IDC_ARROW), LoadCursorW(nullptr, IDC_ARROW));
}

TEST(Cursors, SystemCursorsGiveTheirHotSpotAndCopiesStayThem)
{
    HCURSOR cross = LoadCursorW(nullptr, IDC_CROSS);
    ASSERT_NE(cross, nullptr);
    {
        const Info read(cross);
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.info.xHotspot, 15u);
        // A mask twice SM_CYCURSOR high means the cross is stored in the monochrome two-plane
        // layout.
        EXPECT_EQ(size_of(read.info.hbmMask).cy, 2 * GetSystemMetrics(SM_CYCURSOR));
    }
    HCURSOR copy = CopyIcon(cross);
    ASSERT_NE(copy, nullptr);
    // The copy is destroyed exactly once, and its second destroy fails. The shared original still
    // accepts DestroyCursor.
    EXPECT_NE(copy, cross);
    EXPECT_TRUE(DestroyCursor(copy));
    EXPECT_FALSE(DestroyCursor(copy));
    EXPECT_TRUE(DestroyCursor(cross));
    EXPECT_EQ(GetSystemMetrics(SM_CXCURSOR), kSide);
}

TEST(Cursors, IconsCanBeCopiedAndRead)
{
    HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
    HICON copy = CopyIcon(icon);
    ASSERT_NE(copy, nullptr);
    const Info read(copy);
    ASSERT_TRUE(read.ok);
    // An icon reports fIcon and, unlike the monochrome cursors above, carries a colour bitmap.
    EXPECT_TRUE(read.info.fIcon);
    EXPECT_NE(read.info.hbmColor, nullptr);
    EXPECT_TRUE(DestroyIcon(copy));
    EXPECT_EQ(CopyIcon(nullptr), nullptr);
    ICONINFO info{};
    // A pointer that is no icon handle makes GetIconInfo fail.
    EXPECT_FALSE(GetIconInfo(reinterpret_cast<HICON>(&info), &info));
}

TEST(Cursors, TheDisplayCountNests)
{
    // The count starts at 0 and each call returns the new count, going below zero when hidden. The
    // sequence ends back at 0.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_EQ(ShowCursor(FALSE), 0);
}

// ---- Cursor files ---------------------------------------------------------------------------

void put16(std::string& bytes, unsigned value)
{
    // Writes a little-endian 16-bit value, low byte first; put32 builds on it, low half first.
    bytes.push_back(static_cast<char>(value & 0xFF));
    bytes.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void put32(std::string& bytes, uint32_t value)
{
    put16(bytes, value & 0xFFFF);
    put16(bytes, value >> 16);
}

// A cursor file of one 32 by 32 picture of the bits given (1: the test planes, else 32:
// an opaque red square where the planes are not transparent), hot spot (9, 9).
std::string cursor_file(int bits)
{
    const Planes planes;
    std::string file;
    // Cursor directory: reserved 0, type 2 for a cursor, one entry.
    put16(file, 0);
    put16(file, 2);
    put16(file, 1);
    const size_t colours = bits == 1 ? 2 : 0;
    // Bytes per picture row: 32 one-bit pixels take 4 bytes, 32 four-byte pixels take 128.
    const size_t picture_stride = bits == 1 ? 4 : kSide * 4;
    // Bitmap size: 40-byte header, palette, then each row's picture bytes plus its 4-byte mask
    // row. That is 40 + 8 + 8 * 32 = 304 for 1 bit and 40 + 132 * 32 = 4264 for 32 bits.
    const size_t size = 40 + colours * 4 + (picture_stride + 4) * kSide;
    // Entry width 32, height 32, colour count 0 and a reserved 0, followed by the hot spot (9, 9).
    file += std::string{32, 32, 0, 0};
    put16(file, 9);
    put16(file, 9);
    put32(file, static_cast<uint32_t>(size));
    // The image starts right after the 6-byte directory and the 16-byte entry.
    put32(file, 6 + 16);
    put32(file, 40);
    put32(file, kSide);
    // The header's height is doubled because picture and mask are stacked in one bitmap.
    put32(file, 2 * kSide);
    put16(file, 1);
    put16(file, static_cast<unsigned>(bits));
    // Compression, image size, both resolutions, colours used and colours important are all zero.
    for (int i = 0; i < 6; ++i)
        put32(file, 0);
    if (bits == 1) {
        // Palette index 0 is black and index 1 white, so the XOR bits can be copied unchanged as
        // picture bits.
        put32(file, 0x000000);
        put32(file, 0xFFFFFF);
    }
    const auto bit_of = [](const std::vector<uint8_t>& plane, int x, int y) {
        return (plane[static_cast<size_t>(y) * kPlaneStride + static_cast<size_t>(x) / 8] >>
                (7 - x % 8)) &
               1;
    };
    // Rows bottom up: the picture, then the mask.
    for (int y = kSide - 1; y >= 0; --y) {
        for (size_t b = 0; b < picture_stride; ++b) {
            if (bits == 1) {
                file.push_back(
                    static_cast<char>(planes.xor_plane[static_cast<size_t>(y) * kPlaneStride + b]));
                continue;
            }
            // In 32-bit rows, b / 4 is the pixel and b % 4 the byte in blue, green, red, alpha
            // order, so only red is 0xFF where the pixel is opaque.
            const int x = static_cast<int>(b / 4);
            const bool opaque = bit_of(planes.and_plane, x, y) == 0;
            const char channel[] = {0, 0, static_cast<char>(opaque ? 0xFF : 0), 0};
            file.push_back(channel[b % 4]);
        }
    }
    // The mask follows all picture rows and is also bottom up; it is the AND plane copied
    // directly.
    for (int y = kSide - 1; y >= 0; --y)
        file.append(
            reinterpret_cast<const char*>(&planes.and_plane[static_cast<size_t>(y) * kPlaneStride]),
            kPlaneStride);
    return file;
}

TEST(CursorFiles, AMonochromeFileGivesItsPlanesAndHotSpot)
{
    test_support::TempFolder folder;
    const std::string path = folder.write("pen.cur", cursor_file(1));
    HCURSOR cursor = LoadCursorFromFileA(path.c_str());
    ASSERT_NE(cursor, nullptr);
    {
        const Info read(cursor);
        ASSERT_TRUE(read.ok);
        // The planes read back must match those made by CreateCursor, with the file's hot spot (9,
        // 9).
        expect_planes_of_test_cursor(read.info, POINT{9, 9});
    }
    EXPECT_TRUE(DestroyCursor(cursor));
}

TEST(CursorFiles, AColourFileGivesAColourPictureAndItsMask)
{
    test_support::TempFolder folder;
    HCURSOR cursor = LoadCursorFromFileA(folder.write("red.cur", cursor_file(32)).c_str());
    ASSERT_NE(cursor, nullptr);
    const Info read(cursor);
    ASSERT_TRUE(read.ok);
    ASSERT_NE(read.info.hbmColor, nullptr);
    // With a colour picture, the mask holds only the AND plane, so it is kSide high.
    EXPECT_EQ(size_of(read.info.hbmMask).cy, kSide);
    // 0x0000FF is red in a COLORREF, which is 0x00BBGGRR. (12, 12) lies in the opaque square,
    // while (2, 2) stays transparent and reads white in the mask.
    EXPECT_EQ(pixel_of(read.info.hbmColor, 12, 12), 0x0000FFu);
    EXPECT_EQ(pixel_of(read.info.hbmMask, 12, 12), kBlack);
    EXPECT_EQ(pixel_of(read.info.hbmMask, 2, 2), kWhite);
    DestroyCursor(cursor);
}

TEST(CursorFiles, EveryCutOfAFileAndMissingFilesAreRefused)
{
    test_support::TempFolder folder;
    const std::string whole = cursor_file(1);
    // Every prefix shorter than the whole file, down to an empty one, must fail with
    // ERROR_INVALID_DATA. The same file name is rewritten each time.
    for (size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        const std::string path = folder.write("cut.cur", whole.substr(0, length));
        EXPECT_EQ(LoadCursorFromFileA(path.c_str()), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    EXPECT_EQ(LoadCursorFromFileA(folder.path("missing.cur").c_str()), nullptr);
    // A missing file fails with ERROR_FILE_NOT_FOUND, distinct from a damaged one.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}

// Bitmaps: the record, its pixel memory, copies, pixel access, images, the ordered-dither
// mask, the bridge to the platform's DIB sections and the ports that draw into a bitmap.

#include "graphics_internal.h"

#include "core/runtime/make_error.h"

#include "osmark/blits.h"
#include "osmark/errors.h"
#include "platform/user_paint.h"

#include <algorithm>
#include <cstring>

namespace osmark::graphics {

// Bytes per row, padded to a multiple of four: width 10 at depth 1 needs 2 bytes, rounded to 4;
// width 10 at depth 24 needs 30, rounded to 32. Any other depth sets IoErrWrongType and gives 0.
uint32_t row_bytes_for_depth(int32_t width, int32_t depth)
{
    const int64_t w = width;
    switch (depth) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
        return static_cast<uint32_t>(((w * depth + 7) / 8 + 3) & ~int64_t{3});
    case 24:
        return static_cast<uint32_t>((w * 3 + 3) & ~int64_t{3});
    case 32:
        return static_cast<uint32_t>(w * 4);
    default:
        osmark::set_io_error(IoErrWrongType);
        return 0;
    }
}

// A negative height makes the DIB top-down, matching row_of, where row 0 comes first; masks are
// one bit with black at index 0 and white at index 1, and everything else is 32 bits.
DibHeader dib_header_of(const BitMap* bitmap)
{
    DibHeader info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = bitmap->bm_Width;
    info.header.biHeight = -bitmap->bm_Height;
    info.header.biPlanes = 1;
    info.header.biBitCount = is_mask(bitmap) ? 1 : 32;
    info.header.biCompression = BI_RGB;
    info.colours[0] = RGBQUAD{0, 0, 0, 0};
    info.colours[1] = RGBQUAD{255, 255, 255, 0};
    return info;
}

// Makes a DIB section shaped like the bitmap and copies its pixels in; null when the bitmap has no
// pixels or the section cannot be made.
HBITMAP CreateDIBFromBitMap(const BitMap* bitmap)
{
    if (bitmap == nullptr || bitmap->bm_Pixels == nullptr)
        return nullptr;
    const DibHeader info = dib_header_of(bitmap);
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, reinterpret_cast<const BITMAPINFO*>(&info),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section != nullptr)
        SetDIBits(screen, section, 0, static_cast<UINT>(bitmap->bm_Height), bitmap->bm_Pixels,
                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Flushes batched GDI calls so the section's bits are complete before the caller uses them.
    GdiFlush();
    return section;
}

void CopyDIBToBitMap(HBITMAP section, BitMap* bitmap)
{
    if (bitmap == nullptr || bitmap->bm_Pixels == nullptr || section == nullptr)
        return;
    // Flushes first so drawing still queued for the section lands before its pixels are read back
    // in the bitmap's own row layout.
    GdiFlush();
    DibHeader info = dib_header_of(bitmap);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, section, 0, static_cast<UINT>(bitmap->bm_Height), bitmap->bm_Pixels,
              reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
}

}

using namespace osmark::graphics;

namespace {

// Marks records made by new_record; FreeBitMap frees only records whose tag matches.
constexpr char kTag[4] = {'B', 'M', 'B', 'M'};

bool has_tag(const BitMap* bitmap)
{
    return std::memcmp(bitmap->bm_Tag, "BM", 2) == 0 &&
           std::memcmp(bitmap->bm_Tag + 2, "BM", 2) == 0;
}

// No bounds check; callers test or clip the coordinates first.
uint8_t* row_of(const BitMap* bitmap, int32_t y)
{
    return static_cast<uint8_t*>(bitmap->bm_Pixels) +
           static_cast<size_t>(y) * bitmap_row_bytes(bitmap);
}

bool inside(const BitMap* bitmap, int32_t x, int32_t y)
{
    return bitmap != nullptr && bitmap->bm_Pixels != nullptr && x >= 0 && y >= 0 &&
           x < bitmap->bm_Width && y < bitmap->bm_Height;
}

// The most significant bit is the leftmost pixel: x 10 reads byte 1, bit 5.
bool mask_bit(const BitMap* bitmap, int32_t x, int32_t y)
{
    return ((row_of(bitmap, y)[x / 8] >> (7 - x % 8)) & 1u) != 0;
}

void set_mask_bit(BitMap* bitmap, int32_t x, int32_t y, bool set)
{
    uint8_t& byte = row_of(bitmap, y)[x / 8];
    const auto bit = static_cast<uint8_t>(0x80u >> (x % 8));
    byte = set ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

uint32_t& pixel_at(const BitMap* bitmap, int32_t x, int32_t y)
{
    return reinterpret_cast<uint32_t*>(row_of(bitmap, y))[x];
}

// Allocates the record, then uncleared pixels at one bit for masks and 32 bits otherwise; if the
// pixels fail, the record is freed and null returned.
BitMap* new_record(uint32_t flags, int32_t width, int32_t height)
{
    auto* bitmap = static_cast<BitMap*>(AllocVec(sizeof(BitMap)));
    if (bitmap == nullptr)
        return nullptr;
    bitmap->bm_Flags = flags;
    bitmap->bm_Width = width;
    bitmap->bm_Height = height;
    bitmap->bm_Pixels = AllocBits(width, height, 0, (flags & BMF_MASK) != 0 ? 1 : 32, nullptr);
    std::memcpy(bitmap->bm_Tag, kTag, sizeof kTag);
    if (bitmap->bm_Pixels == nullptr) {
        FreeVec(bitmap);
        return nullptr;
    }
    return bitmap;
}

// The 8 x 8 ordered-dither matrix.
constexpr uint8_t kBayer[8][8] = {{0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
                                  {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
                                  {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
                                  {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21}};

}

extern "C" {

OSMARK_API uint32_t RowBytesForDepth(int32_t width, int32_t depth) noexcept
{
    return row_bytes_for_depth(width, depth);
}

// Zero sizes become 1. row_bytes receives the row size even when it is 0 for a bad depth. Bit 0 of
// flags clears the memory.
OSMARK_API void* AllocBits(int32_t width, int32_t height, uint32_t flags, int32_t depth,
                           uint32_t* row_bytes) noexcept
{
    if (width == 0)
        width = 1;
    if (height == 0)
        height = 1;
    const uint32_t row = row_bytes_for_depth(width, depth);
    if (row_bytes != nullptr)
        *row_bytes = row;
    if (row == 0)
        return nullptr;
    // Totals above 0x7FFFFFFF, or a negative height, set IoErrNoMemory; width 100 at depth 32 and
    // height 50 needs 400 * 50 = 20000 bytes.
    const uint64_t size = uint64_t{row} * static_cast<uint32_t>(height);
    if (height < 0 || size > 0x7FFFFFFFu) {
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
    void* bits = AllocVec(static_cast<uint32_t>(size));
    if (bits != nullptr && (flags & 1u) != 0)
        std::memset(bits, 0, static_cast<size_t>(size));
    return bits;
}

// Sizes below 1 become 1. initial, when given, must hold width * height colours in row order; each
// is stored with red and blue swapped and the top byte cleared.
OSMARK_API BitMap* AllocBitMap(int32_t width, int32_t height, const Colour* initial) noexcept
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    BitMap* bitmap = new_record(0, width, height);
    if (bitmap != nullptr && initial != nullptr) {
        auto* pixels = static_cast<uint32_t*>(bitmap->bm_Pixels);
        const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
        for (size_t i = 0; i < count; ++i)
            pixels[i] = swap_red_blue(initial[i]) & 0x00FFFFFFu;
    }
    return bitmap;
}

// Sizes above the int32 range are refused with IoErrNoMemory. initial is copied raw, so it must
// use the padded rows: width 10 takes 4 bytes a row.
OSMARK_API BitMap* AllocBitMask(uint32_t width, uint32_t height, const void* initial) noexcept
{
    if (width == 0)
        width = 1;
    if (height == 0)
        height = 1;
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) {
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
    BitMap* bitmap =
        new_record(BMF_MASK, static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (bitmap != nullptr && initial != nullptr)
        std::memcpy(bitmap->bm_Pixels, initial,
                    static_cast<size_t>(bitmap_row_bytes(bitmap)) * height);
    return bitmap;
}

OSMARK_API void FreeBitMap(BitMap* bitmap) noexcept
{
    // Untagged records, such as the static dither patterns, are left alone.
    if (bitmap == nullptr || !has_tag(bitmap))
        return;
    FreeVec(bitmap->bm_Pixels);
    FreeVec(bitmap);
}

OSMARK_API int32_t ResizeBitMap(BitMap* bitmap, int32_t width, int32_t height) noexcept
{
    if (bitmap == nullptr)
        return IoErrRequiredArgMissing;
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The new pixels are allocated before the old ones are freed, so on failure the bitmap keeps
    // its old size and pixels and the IoErr code is returned; on success the old contents are not
    // carried over.
    void* pixels = AllocBits(width, height, 0, is_mask(bitmap) ? 1 : 32, nullptr);
    if (pixels == nullptr)
        return IoErr();
    FreeVec(bitmap->bm_Pixels);
    bitmap->bm_Pixels = pixels;
    bitmap->bm_Width = width;
    bitmap->bm_Height = height;
    return 0;
}

OSMARK_API int32_t EmptyBitMap(const BitMap* bitmap) noexcept
{
    if (bitmap == nullptr || bitmap->bm_Pixels == nullptr)
        return 1;
    // Both sides must be zero: a 0 by 5 record is not empty here.
    return bitmap->bm_Width == 0 && bitmap->bm_Height == 0 ? 1 : 0;
}

OSMARK_API BitMap* CopyBitMap(const BitMap* bitmap, const RectangleBox* rect) noexcept
{
    if (bitmap == nullptr || bitmap->bm_Pixels == nullptr)
        return nullptr;
    RectangleBox box{0, 0, bitmap->bm_Width, bitmap->bm_Height};
    if (rect != nullptr) {
        box = *rect;
        // A negative origin moves the whole box right or down rather than clipping it: x0 -5 and
        // x1 20 become 0 and 25, which the bitmap's size then limits.
        if (box.x0 < 0) {
            box.x1 -= box.x0;
            box.x0 = 0;
        }
        if (box.y0 < 0) {
            box.y1 -= box.y0;
            box.y0 = 0;
        }
        box.x1 = std::min(box.x1, bitmap->bm_Width);
        box.y1 = std::min(box.y1, bitmap->bm_Height);
        // Nothing of the source is left to copy.
        if (box.x1 <= box.x0 || box.y1 <= box.y0)
            return nullptr;
    }
    const int32_t width = box.x1 - box.x0;
    const int32_t height = box.y1 - box.y0;
    // The copy keeps the source's kind, mask or colour, and the blit then fills it from the box.
    BitMap* copy = is_mask(bitmap) ? AllocBitMask(static_cast<uint32_t>(width),
                                                  static_cast<uint32_t>(height), nullptr)
                                   : AllocBitMap(width, height, nullptr);
    if (copy == nullptr)
        return nullptr;
    BltBitMap(copy, nullptr, const_cast<BitMap*>(bitmap), &box, ColourNone);
    return copy;
}

// The image refers to bitmap without copying it; FreeImage frees only the image record, never the
// bitmap.
OSMARK_API Image* CreateImage(BitMap* bitmap) noexcept
{
    if (bitmap == nullptr)
        return nullptr;
    auto* image = static_cast<Image*>(AllocVec(sizeof(Image)));
    if (image == nullptr)
        return nullptr;
    std::memset(image, 0, sizeof(Image));
    image->im_Width = bitmap->bm_Width;
    image->im_Height = bitmap->bm_Height;
    image->im_BitMap = bitmap;
    return image;
}

OSMARK_API void FreeImage(Image* image) noexcept
{
    FreeVec(image);
}

// Unknown attributes and a null bitmap give 0; depth is only ever 1 or 32.
OSMARK_API uintptr_t GetBitMapAttr(const BitMap* bitmap, uint32_t attribute) noexcept
{
    if (bitmap == nullptr)
        return 0;
    switch (attribute) {
    case BMA_Height:
        return static_cast<uintptr_t>(bitmap->bm_Height);
    case BMA_Width:
        return static_cast<uintptr_t>(bitmap->bm_Width);
    case BMA_Flags:
        return bitmap->bm_Flags;
    case BMA_Pixels:
        return reinterpret_cast<uintptr_t>(bitmap->bm_Pixels);
    case BMA_Depth:
        return is_mask(bitmap) ? 1 : 32;
    case BMA_BytesPerRow:
        return bitmap_row_bytes(bitmap);
    default:
        return 0;
    }
}

OSMARK_API Colour GetBitMapPixel(const BitMap* bitmap, int32_t x, int32_t y) noexcept
{
    if (!inside(bitmap, x, y))
        return ColourNone;
    // Mask bits read as white or black; other pixels are swapped back to the caller's order with
    // the top byte cleared.
    if (is_mask(bitmap))
        return mask_bit(bitmap, x, y) ? 0xFFFFFFu : 0u;
    return swap_red_blue(pixel_at(bitmap, x, y)) & 0x00FFFFFFu;
}

OSMARK_API Colour SetBitMapPixel(BitMap* bitmap, int32_t x, int32_t y, Colour colour) noexcept
{
    if (!inside(bitmap, x, y))
        return ColourNone;
    // The colour is resolved first; for masks any nonzero result sets the bit and the return is
    // white or black, otherwise the resolved colour is stored swapped.
    const uint32_t resolved = ColourToRGB(static_cast<int32_t>(colour));
    if (is_mask(bitmap)) {
        set_mask_bit(bitmap, x, y, resolved != 0);
        return resolved != 0 ? 0xFFFFFFu : 0u;
    }
    pixel_at(bitmap, x, y) = swap_red_blue(resolved) & 0x00FFFFFFu;
    return resolved;
}
}

namespace {

// Calls move(x, y, index) for every pixel of the ordered rectangle inside the map.
template <typename Move>
int32_t for_rectangle(const BitMap* bitmap, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                      Move&& move)
{
    // Corners are inclusive and reordered. Indices stay relative to the unclipped rectangle, so
    // the buffer layout does not depend on clipping: corners -2,0 and 1,0 give rows of 4 and touch
    // only indices 2 and 3. Returns the number of pixels visited.
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    const int64_t row_words = int64_t{x1} - x0 + 1;
    const int32_t left = std::max(x0, 0);
    const int32_t top = std::max(y0, 0);
    const int32_t right = std::min(x1, bitmap->bm_Width - 1);
    const int32_t bottom = std::min(y1, bitmap->bm_Height - 1);
    int32_t moved = 0;
    for (int32_t y = top; y <= bottom; ++y) {
        for (int32_t x = left; x <= right; ++x) {
            move(x, y, static_cast<size_t>((int64_t{y} - y0) * row_words + (int64_t{x} - x0)));
            ++moved;
        }
    }
    return moved;
}

}

extern "C" {

OSMARK_API int32_t GetBitMapPixels(const BitMap* bitmap, int32_t x0, int32_t y0, int32_t x1,
                                   int32_t y1, uint32_t* buffer) noexcept
{
    if (bitmap == nullptr || buffer == nullptr || bitmap->bm_Pixels == nullptr ||
        bitmap->bm_Width < 1 || bitmap->bm_Height < 1)
        return 0;
    // buffer needs (x1 - x0 + 1) * (y1 - y0 + 1) words; unlike GetBitMapPixel, colour pixels are
    // not masked to 24 bits.
    return for_rectangle(bitmap, x0, y0, x1, y1, [&](int32_t x, int32_t y, size_t index) {
        buffer[index] = is_mask(bitmap) ? (mask_bit(bitmap, x, y) ? 0xFFFFFFu : 0u)
                                        : swap_red_blue(pixel_at(bitmap, x, y));
    });
}

OSMARK_API int32_t SetBitMapPixels(BitMap* bitmap, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                   const uint32_t* buffer) noexcept
{
    if (bitmap == nullptr || buffer == nullptr || bitmap->bm_Pixels == nullptr)
        return 0;
    // Values are stored as given, not resolved through ColourToRGB; for masks any nonzero value
    // sets the bit.
    return for_rectangle(bitmap, x0, y0, x1, y1, [&](int32_t x, int32_t y, size_t index) {
        if (is_mask(bitmap))
            set_mask_bit(bitmap, x, y, buffer[index] != 0);
        else
            pixel_at(bitmap, x, y) = swap_red_blue(buffer[index]);
    });
}

// The transparent colour lives in the bottom-left pixel, at 0, height - 1.
OSMARK_API Colour BitMapTransparentColour(const BitMap* bitmap) noexcept
{
    return bitmap != nullptr ? GetBitMapPixel(bitmap, 0, bitmap->bm_Height - 1) : 0;
}

OSMARK_API Colour SetBitMapTransparentColour(BitMap* bitmap, Colour colour) noexcept
{
    return bitmap != nullptr ? SetBitMapPixel(bitmap, 0, bitmap->bm_Height - 1, colour) : 0;
}

OSMARK_API BitMap* AllocDitheredBitMask(uint32_t level, int32_t width, int32_t height) noexcept
{
    BitMap* mask =
        AllocBitMask(static_cast<uint32_t>(width), static_cast<uint32_t>(height), nullptr);
    if (mask == nullptr)
        return nullptr;
    // level / 4 rounded half away from zero: level 2 gives 1.
    const uint32_t threshold = std::min<uint32_t>((level + 2) / 4, 64);
    // A cell is set when its matrix entry is below threshold; level 128 gives threshold 32,
    // setting the cells holding 0 to 31.
    auto fill_cell = [threshold](BitMap* target) {
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 8; ++x)
                SetBitMapPixel(target, x, y, kBayer[y][x] < threshold ? 0xFFFFFFu : 0u);
        }
    };
    // A mask no larger than one cell takes it directly; SetBitMapPixel skips the cells that fall
    // outside a smaller mask.
    if (mask->bm_Width <= 8 && mask->bm_Height <= 8) {
        fill_cell(mask);
        return mask;
    }
    BitMap* cell = AllocBitMask(8, 8, nullptr);
    if (cell == nullptr) {
        FreeBitMap(mask);
        return nullptr;
    }
    fill_cell(cell);
    // Larger masks get the 8 by 8 cell tiled across them through a port that draws into the mask.
    if (RastPort* rp = AllocBitMapRastPort(mask); rp != nullptr) {
        const RectangleBox box{0, 0, mask->bm_Width, mask->bm_Height};
        BltPattern(rp, cell, &box, ColourNone, 0);
        FreeBitMapRastPort(rp);
    }
    FreeBitMap(cell);
    return mask;
}

OSMARK_API RastPort* AllocBitMapRastPort(BitMap* bitmap) noexcept
{
    if (bitmap == nullptr)
        return nullptr;
    // A memory DC, deleted here only when no port is made; otherwise the port holds it.
    HDC memory = CreateCompatibleDC(nullptr);
    if (memory == nullptr)
        return nullptr;
    RastPort* rp = __CreateOSBitMapRastPort(memory, bitmap);
    if (rp == nullptr)
        DeleteDC(memory);
    return rp;
}

OSMARK_API void FreeBitMapRastPort(RastPort* rp) noexcept
{
    FreeRastPort(rp);
}
}

// BMP files: reading (12- and 40-byte headers, 1 to 32 bits per pixel, colour tables,
// bit fields, either row order) and writing (40-byte header, 1 or 32 bits), and bitmap
// resources.

#include "graphics_internal.h"

#include "osmark/errors.h"
#include "osmark/files.h"
#include "platform/internal/byte_cursor.h"
#include "platform/internal/dib_header.h"
#include "platform/user_caret.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace osmark::graphics;

// The BMP file header holds the two magic bytes, the file size, four reserved bytes and the offset
// of the pixel data, 2 + 4 + 4 + 4 bytes, in little-endian order.
constexpr uint32_t kFileHeaderSize = 14;
// The offset of the pixel data in the file header.
constexpr size_t kDataOffsetField = 10;
// BMP files come with the core or the info header, and one plane.
constexpr platform::DibHeaderRules kFileHeaderRules{
    .core_header = true, .longer_info_headers = false, .one_plane_only = true};

// Stores value as four little-endian bytes, lowest first: 0x00000436 becomes 36 04 00 00.
void put32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The header as the conversion takes it, with room for a full table or three masks.
struct DibInfo {
    // The colours follow the header directly, so a pointer to the whole struct can be passed where
    // a BITMAPINFO is taken. The 256 entries hold a full 8-bit table; with BI_BITFIELDS the first
    // three entries carry the 12 bytes of masks instead.
    BITMAPINFOHEADER header;
    RGBQUAD colours[256];
};

// A zero size succeeds without reading, so an empty table or gap needs no special case; otherwise
// the whole size must come back as one item.
[[nodiscard]] bool read_exactly(FileHandle* file, void* buffer, uint32_t size)
{
    return size == 0 || FRead(file, buffer, size, 1) == 1;
}

// The file header and the DIB header after it: false when either is cut short, is not
// a BMP header or is refused.
[[nodiscard]] bool read_headers(FileHandle* file, uint32_t& data_offset, platform::DibHeader& dib)
{
    // Both headers are read in order from the current position of the file; data_offset is taken
    // as written and is checked against what was read later, in the loader.
    uint8_t file_header[kFileHeaderSize];
    if (!read_exactly(file, file_header, kFileHeaderSize) || file_header[0] != 'B' ||
        file_header[1] != 'M')
        return false;
    data_offset = platform::load_le_u32(file_header + kDataOffsetField);
    // Sized for the longer of the two accepted headers and zeroed, so a core header leaves the
    // rest of the buffer at zero.
    uint8_t header_bytes[platform::kDibInfoHeaderSize] = {};
    // Only the four-byte size field is read first, because it alone tells how many more header
    // bytes follow.
    if (!read_exactly(file, header_bytes, 4))
        return false;
    // Only the two header sizes are read on, so no other size decides how much is read.
    const uint32_t header_size = platform::load_le_u32(header_bytes);
    if (header_size != platform::kDibCoreHeaderSize && header_size != platform::kDibInfoHeaderSize)
        return false;
    // The rest is 8 more bytes for the 12-byte core header or 36 for the 40-byte info header; the
    // parsed result in dib is what the loader uses from here on.
    return read_exactly(file, header_bytes + 4, header_size - 4) &&
           platform::read_dib_header({header_bytes, header_size}, kFileHeaderRules, dib) ==
               platform::DibHeaderError::None;
}

// Frees the pixel block when the loader returns, on every path, including the one where the bitmap
// cannot be allocated.
struct Buffer {
    void* data = nullptr;
    ~Buffer() { FreeVec(data); }
};

// SetDIBits decodes the source pixels, in whatever depth, table or masks info describes, into a
// 1-bit or 32-bit DIB section, which is then copied into a new mask or map. Returns null when any
// GDI step or the allocation fails.
BitMap* convert(const DibInfo& info, int32_t width, int32_t height, const void* pixels,
                bool one_bit)
{
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr)
        return nullptr;
    DibHeader section_info{};
    section_info.header.biSize = sizeof(BITMAPINFOHEADER);
    section_info.header.biWidth = width;
    // A negative height makes the section top-down, so its row 0 is the top row whatever the
    // source order; SetDIBits places the source rows by the sign of info's own biHeight.
    section_info.header.biHeight = -height;
    section_info.header.biPlanes = 1;
    section_info.header.biBitCount = one_bit ? 1 : 32;
    section_info.header.biCompression = BI_RGB;
    // A palette source with at least two colours lends its first two to the section's two-entry
    // table; any other source gets black and white.
    const bool two_colours = info.header.biBitCount <= 8 && info.header.biClrUsed >= 2;
    section_info.colours[0] = two_colours ? info.colours[0] : RGBQUAD{0, 0, 0, 0};
    section_info.colours[1] = two_colours ? info.colours[1] : RGBQUAD{255, 255, 255, 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&section_info),
                                       DIB_RGB_COLORS, &bits, nullptr, 0);
    BitMap* result = nullptr;
    if (section != nullptr &&
        SetDIBits(dc, section, 0, static_cast<UINT>(height), pixels,
                  reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS) != 0) {
        // GDI may batch drawing, so the flush has to come before the section's bits are read by
        // the copy.
        GdiFlush();
        result = one_bit ? AllocBitMask(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                        nullptr)
                         : AllocBitMap(width, height, nullptr);
        if (result != nullptr) {
            CopyDIBToBitMap(section, result);
            if (!one_bit) {
                // Only the converted 32-bit maps have their top byte cleared, 0xFF112233 becoming
                // 0x00112233. The direct 32-bit path in the loader keeps its fourth byte.
                auto* words = static_cast<uint32_t*>(result->bm_Pixels);
                const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
                for (size_t i = 0; i < count; ++i)
                    words[i] &= 0x00FFFFFFu;
            }
        }
    }
    // The section and the DC are released on every path; only the BitMap leaves this function.
    if (section != nullptr)
        DeleteObject(section);
    DeleteDC(dc);
    return result;
}

}

extern "C" {

// Reads the headers, then the colour table or masks, skips to the data offset, reads the pixel
// data and either copies 32-bit rows directly or converts through a DIB section. The file is read
// from its current position, and any short read or refused header gives null.
OSMARK_API BitMap* __LoadBitMapFromFile(FileHandle* file) noexcept
{
    if (file == nullptr)
        return nullptr;
    uint32_t data_offset = 0;
    platform::DibHeader dib;
    if (!read_headers(file, data_offset, dib))
        return nullptr;
    DibInfo info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = static_cast<LONG>(dib.width);
    // dib.height is used as a magnitude here; the sign written back is what tells SetDIBits and
    // the row copy below which row comes first.
    info.header.biHeight = static_cast<LONG>(dib.top_down ? -dib.height : dib.height);
    info.header.biPlanes = dib.planes;
    info.header.biBitCount = dib.bit_count;
    info.header.biCompression = dib.compression;
    info.header.biClrUsed = dib.colours_used;
    // Counts every byte read from the start of the file header, so the gap before the pixel data
    // can be measured against data_offset.
    uint64_t consumed = kFileHeaderSize + dib.header_size;
    const bool core = dib.is_core();
    const int bits = dib.bit_count;
    const uint32_t compression = dib.compression;
    const int64_t width = dib.width;
    const int64_t height = dib.height;

    // The colour table: what the header counts (all of 1 to 8 bits by default), of which
    // at most 256 entries are kept; the rest is passed over up to the pixel data.
    uint64_t entries = info.header.biClrUsed;
    // With no count given, a palette depth uses its full table: 4 bits give 16 entries, 8 bits
    // give 256. At 16 to 32 bits a zero count reads no table at all.
    if (entries == 0 && bits <= 8)
        entries = uint64_t{1} << bits;
    // Entries beyond 256 are not read here. consumed leaves them out, so the skip loop passes over
    // them: an 8-bit header counting 300 leaves 44 * 4 bytes to skip.
    const uint32_t kept = static_cast<uint32_t>(std::min<uint64_t>(entries, 256));
    // The three 4-byte masks come right after the header and go into the first three colour slots.
    // Any table after them is left to the skip loop.
    if (compression == BI_BITFIELDS) {
        uint8_t masks[12];
        if (!read_exactly(file, masks, sizeof masks))
            return nullptr;
        std::memcpy(info.colours, masks, sizeof masks);
        consumed += sizeof masks;
    } else if (core) {
        for (uint32_t i = 0; i < kept; ++i) {
            uint8_t entry[3];
            if (!read_exactly(file, entry, 3))
                return nullptr;
            info.colours[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
        }
        consumed += uint64_t{kept} * 3;
    } else {
        uint8_t table[256 * 4];
        if (!read_exactly(file, table, kept * 4))
            return nullptr;
        for (uint32_t i = 0; i < kept; ++i)
            info.colours[i] = RGBQUAD{table[4 * i], table[4 * i + 1], table[4 * i + 2], 0};
        consumed += uint64_t{kept} * 4;
    }
    // SetDIBits reads biClrUsed entries: at 8 bits or less that is exactly the kept ones, at 16 to
    // 32 bits without masks no table at all, and with BI_BITFIELDS the count from the header is
    // left as it is.
    if (bits <= 8)
        info.header.biClrUsed = kept;
    else if (compression != BI_BITFIELDS)
        info.header.biClrUsed = 0;

    const uint64_t stride = dib.stride;
    const uint64_t image_size = dib.pixel_bytes;
    // The cap keeps the 32-bit casts below exact. A table that already reaches past data_offset
    // would put the pixel data inside bytes already read, so the file is refused.
    if (image_size > 0x7FFFFFFFu || consumed > data_offset)
        return nullptr;
    // The gap between the table and the pixel data is read one byte at a time and thrown away.
    while (consumed < data_offset) {
        uint8_t skipped = 0;
        if (Read(file, &skipped, 1) != 1)
            return nullptr;
        ++consumed;
    }
    Buffer image;
    image.data = AllocVec(static_cast<uint32_t>(image_size));
    if (image.data == nullptr || !read_exactly(file, image.data, static_cast<uint32_t>(image_size)))
        return nullptr;

    // A bottom-up file fills the map from its last row. With height 3, map row 0 takes file row 2
    // and map row 2 takes file row 0.
    if (bits == 32 && compression == BI_RGB) {
        // 32-bit rows are the map's rows: taken whole, the fourth byte kept.
        BitMap* result =
            AllocBitMap(static_cast<int32_t>(width), static_cast<int32_t>(height), nullptr);
        if (result == nullptr)
            return nullptr;
        const bool top_down = info.header.biHeight < 0;
        for (int64_t row = 0; row < height; ++row) {
            const int64_t from = top_down ? row : height - 1 - row;
            std::memcpy(static_cast<uint8_t*>(result->bm_Pixels) + row * stride,
                        static_cast<const uint8_t*>(image.data) + from * stride,
                        static_cast<size_t>(stride));
        }
        return result;
    }
    // Every other depth or compression goes through SetDIBits: 1-bit sources become masks, all
    // others 32-bit maps.
    return convert(info, static_cast<int32_t>(width), static_cast<int32_t>(height), image.data,
                   bits == 1);
}

// Writes a 40-byte info header with a positive height, so rows go out bottom-up. A mask is written
// at 1 bit with a black and white table, any other map at 32 bits with no table. Returns 1 only
// when every write succeeded.
OSMARK_API int32_t __SaveBitMapToFile(FileHandle* file, const BitMap* bitmap) noexcept
{
    if (file == nullptr || bitmap == nullptr || bitmap->bm_Pixels == nullptr)
        return 0;
    const bool mask = is_mask(bitmap);
    const uint32_t row_bytes = bitmap_row_bytes(bitmap);
    // Two RGBQUAD entries, black then white, of four bytes each.
    const uint32_t palette = mask ? 8 : 0;
    // Rows go out exactly as the map stores them, so the file's row size is the map's row_bytes.
    const uint32_t image_size = row_bytes * static_cast<uint32_t>(bitmap->bm_Height);
    uint8_t file_header[kFileHeaderSize] = {'B', 'M'};
    // A 10 by 10 map of 40-byte rows has an image size of 400, so the file size is 14 + 40 + 400 =
    // 454 and the data offset is 54.
    put32(file_header + 2, kFileHeaderSize + 40 + palette + image_size);
    put32(file_header + 10, kFileHeaderSize + 40 + palette);
    uint8_t header[40] = {};
    put32(header, 40);
    put32(header + 4, static_cast<uint32_t>(bitmap->bm_Width));
    put32(header + 8, static_cast<uint32_t>(bitmap->bm_Height));
    // Planes go at byte 12 and the bit count at 14; compression at 16 stays zero, which is BI_RGB,
    // and the image size goes at 20.
    header[12] = 1;
    header[14] = mask ? 1 : 32;
    put32(header + 20, image_size);
    if (FWrite(file, file_header, sizeof file_header, 1) != 1 ||
        FWrite(file, header, sizeof header, 1) != 1)
        return 0;
    if (mask) {
        const uint8_t colours[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        if (FWrite(file, colours, sizeof colours, 1) != 1)
            return 0;
    }
    // The last row goes first, to match the positive height written above.
    for (int32_t y = bitmap->bm_Height - 1; y >= 0; --y) {
        const auto* row =
            static_cast<const uint8_t*>(bitmap->bm_Pixels) + static_cast<size_t>(y) * row_bytes;
        if (FWrite(file, row, row_bytes, 1) != 1)
            return 0;
    }
    return 1;
}

OSMARK_API BitMap* LoadBitMapFromFile(const char* name) noexcept
{
    // The file is closed whatever the loader returns.
    FileHandle* file = Open(name, FileModeRead);
    if (file == nullptr)
        return nullptr;
    BitMap* bitmap = __LoadBitMapFromFile(file);
    Close(file);
    return bitmap;
}

OSMARK_API int32_t SaveBitMapToFile(const char* name, const BitMap* bitmap) noexcept
{
    // The file is closed whatever the writer returns.
    FileHandle* file = Open(name, FileModeWrite);
    if (file == nullptr)
        return 0;
    const int32_t written = __SaveBitMapToFile(file, bitmap);
    Close(file);
    return written;
}

OSMARK_API BitMap* LoadBitMapResource(HINSTANCE module, uint32_t id) noexcept
{
    // Loads the bitmap resource by its number and reads its size and depth. A 1-bit resource
    // becomes a mask and any other a 32-bit map; the GDI bitmap is deleted on every path.
    HBITMAP resource = LoadBitmapA(module, MAKEINTRESOURCEA(id));
    if (resource == nullptr)
        return nullptr;
    BITMAP record{};
    BitMap* bitmap = nullptr;
    if (GetObjectA(resource, sizeof record, &record) != 0) {
        bitmap = record.bmBitsPixel == 1
                     ? AllocBitMask(static_cast<uint32_t>(record.bmWidth),
                                    static_cast<uint32_t>(record.bmHeight), nullptr)
                     : AllocBitMap(record.bmWidth, record.bmHeight, nullptr);
        if (bitmap != nullptr)
            CopyDIBToBitMap(resource, bitmap);
    }
    DeleteObject(resource);
    return bitmap;
}
}

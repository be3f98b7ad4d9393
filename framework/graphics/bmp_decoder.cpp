// Windows bitmap files.

#include "graphics/image_decoders.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "platform/internal/byte_cursor.h"
#include "platform/internal/dib_header.h"

namespace fw::graphics {
namespace {

constexpr size_t kFileHeaderSize = 14;
// The offset of the pixel data in the file header.
constexpr size_t kPixelOffsetField = 10;
// Pictures come with the core header of old files, the info header and the longer ones
// after it; the planes field is not looked at.
constexpr platform::DibHeaderRules kHeaderRules{
    .core_header = true, .longer_info_headers = true, .one_plane_only = false};
static_assert(kMaxImageSide == platform::kMaxDibSide && kMaxImagePixels == platform::kMaxDibPixels,
              "a BMP file is refused where any other picture of its size is");

// One channel of a bit-field pixel, scaled to 0..255.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint64_t top = 0; // the largest value the mask holds

    // A zero mask leaves top at 0, so value answers 0 for that channel.
    explicit Channel(uint32_t m) : mask(m)
    {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        top = uint64_t{mask} >> shift;
    }
    uint32_t value(uint32_t pixel) const
    {
        if (top == 0)
            return 0;
        // The scaled value is rounded to nearest: with mask 0x7C00, shift is 10 and top is 31; a
        // field of 16 gives (16·255 + 15) / 31 = 132, and 31 gives 255.
        return static_cast<uint32_t>(((uint64_t{pixel & mask} >> shift) * 255 + top / 2) / top);
    }
};

}

bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage& image)
{
    // The data must hold at least the 14-byte file header and the smallest DIB header, and start
    // with the "BM" signature; anything shorter or different is refused before any field is read.
    if (data == nullptr || size < kFileHeaderSize + platform::kDibCoreHeaderSize ||
        data[0] != 'B' || data[1] != 'M')
        return false;
    // The pixel offset is taken as stored; it is checked against the file size only at the row
    // check below, and it also caps the palette.
    const uint32_t pixel_offset = platform::load_le_u32(data + kPixelOffsetField);
    platform::DibHeader header;
    if (platform::read_dib_header({data + kFileHeaderSize, size - kFileHeaderSize}, kHeaderRules,
                                  header) != platform::DibHeaderError::None)
        return false;
    const int64_t width = header.width;
    const int64_t height = header.height;
    const bool top_down = header.top_down;
    const uint32_t bits = header.bit_count;
    // Core-header palettes store 3 bytes per colour, the others 4, of which only the first three
    // are read.
    const size_t palette_entry = header.is_core() ? 3 : 4;
    size_t palette_at = kFileHeaderSize + header.header_size;
    uint32_t masks[3] = {0, 0, 0};
    if (header.compression == platform::kDibBitFields) {
        // The masks follow a plain info header; later headers hold them.
        const size_t masks_at = kFileHeaderSize + platform::kDibInfoHeaderSize;
        // With a plain info header, the 12 bytes of masks sit between the header and the palette,
        // so the palette starts 12 bytes later.
        if (header.header_size == platform::kDibInfoHeaderSize)
            palette_at += 12;
        if (masks_at + 12 > size)
            return false;
        platform::ByteCursor fields({data + masks_at, 12});
        for (uint32_t& mask : masks)
            mask = fields.u32();
    } else if (bits == 16) {
        // A 16-bit file without bit fields uses five bits per channel, with blue lowest; 32-bit
        // files use one byte per channel.
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bits == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }

    // The palette: as many entries as the header says, at most what the bit count can
    // index; indices past it are black.
    uint32_t palette[256] = {};
    if (header.has_palette()) {
        uint32_t count = header.palette_entries();
        // Some writers store fewer entries than they announce: the palette cannot run
        // into the pixels.
        if (pixel_offset >= palette_at)
            count = static_cast<uint32_t>(
                std::min<size_t>(count, (pixel_offset - palette_at) / palette_entry));
        // Dividing the remaining bytes by the entry size, instead of multiplying count by it,
        // keeps the check from overflowing.
        if (palette_at > size || (size - palette_at) / palette_entry < count)
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* entry = data + palette_at + i * palette_entry;
            // Entries are stored blue, green, red and become 0x00RRGGBB.
            palette[i] = uint32_t{entry[2]} << 16 | uint32_t{entry[1]} << 8 | entry[0];
        }
    }

    const auto stride = static_cast<int64_t>(header.stride);
    // The rows fit only when the bytes after the pixel offset hold height strides; the division
    // avoids multiplying stride by height.
    if (pixel_offset > size ||
        static_cast<uint64_t>(size - pixel_offset) / static_cast<uint64_t>(stride) <
            static_cast<uint64_t>(height))
        return false;
    try {
        // A picture too large to allocate is refused, not thrown.
        image.pixels.assign(static_cast<size_t>(width * height), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A BMP gives no alpha, so any alpha from an earlier picture is dropped.
    image.alpha.clear();
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.bits_per_pixel = static_cast<int>(bits);
    const Channel red(masks[0]);
    const Channel green(masks[1]);
    const Channel blue(masks[2]);
    for (int64_t row = 0; row < height; ++row) {
        const uint8_t* in = data + pixel_offset + static_cast<size_t>(row * stride);
        // Bottom-up files store the last row first: with height 3, file row 0 lands in image row
        // 2.
        const int64_t target_row = top_down ? row : height - 1 - row;
        uint32_t* out = image.pixels.data() + static_cast<size_t>(target_row * width);
        for (int64_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            switch (bits) {
            case 1:
                // The leftmost pixel is the high bit: x = 9 reads byte 1, shifted right by 6.
                pixel = palette[(in[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                // Even x takes the high nibble and odd x the low one.
                pixel = palette[(in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF];
                break;
            case 8:
                pixel = palette[in[x]];
                break;
            case 24:
                pixel = uint32_t{in[3 * x + 2]} << 16 | uint32_t{in[3 * x + 1]} << 8 | in[3 * x];
                break;
            case 16: {
                const uint32_t value = platform::load_le_u16(in + 2 * x);
                pixel = red.value(value) << 16 | green.value(value) << 8 | blue.value(value);
                break;
            }
            // Every other bit count is read as 32-bit little-endian pixels through the masks.
            default: {
                const uint32_t value = platform::load_le_u32(in + 4 * x);
                pixel = red.value(value) << 16 | green.value(value) << 8 | blue.value(value);
                break;
            }
            }
            out[x] = pixel;
        }
    }
    return true;
}

}

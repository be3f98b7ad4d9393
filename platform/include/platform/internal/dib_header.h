// The header of a device-independent bitmap (BITMAPCOREHEADER, BITMAPINFOHEADER and the
// longer headers that begin like it), read from file or clipboard bytes and checked
// before anything is allocated for the pixels (C++ only, not part of the C interface).
//
// Every reader of DIBs takes the same checks from here: the header's size word, one
// plane, a bit count of 1, 4, 8, 16, 24 or 32, uncompressed rows or bit-field masks
// (16 and 32 bits only), and a picture of at most kMaxDibSide pixels a side and
// kMaxDibPixels in all. The row stride and the byte count of the pixels come with the
// fields, computed with checked arithmetic. The colour table and the masks that follow
// the header are the reader's.
#ifndef PLATFORM_INTERNAL_DIB_HEADER_H
#define PLATFORM_INTERNAL_DIB_HEADER_H

#ifndef __cplusplus
#error "platform/internal/dib_header.h is C++ only"
#endif

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/internal/byte_cursor.h"

namespace platform {

inline constexpr uint32_t kDibCoreHeaderSize = 12;
inline constexpr uint32_t kDibInfoHeaderSize = 40;
// Compression values of the info header.
inline constexpr uint32_t kDibRgb = 0;
inline constexpr uint32_t kDibBitFields = 3;
// The largest picture read: a 32-bit surface of it stays within 1 GB.
inline constexpr int64_t kMaxDibSide = 65536;
inline constexpr int64_t kMaxDibPixels = int64_t{1} << 28;

// What a reader accepts beyond the 40-byte info header.
struct DibHeaderRules {
    bool core_header = true;          // the 12-byte core header of old files
    bool longer_info_headers = false; // V4, V5 and other headers longer than 40 bytes
    bool one_plane_only = true;       // a planes field other than 1 is refused
};

enum class DibHeaderError {
    None,
    Truncated,   // fewer bytes than the header's size word says (or no size word)
    HeaderSize,  // a header size the rules do not take
    Planes,      // planes not 1 (when the rules ask for one)
    BitCount,    // not 1, 4, 8, 16, 24 or 32
    Compression, // compressed rows, or bit fields with other than 16 or 32 bits
    Size,        // zero or negative width, zero height, or beyond the limits
};

struct DibHeader {
    uint32_t header_size = 0;
    int64_t width = 0;     // 1 to kMaxDibSide
    int64_t height = 0;    // rows, 1 to kMaxDibSide
    bool top_down = false; // a negative height in the file: the first row is the top
    uint16_t planes = 0;
    uint16_t bit_count = 0;
    uint32_t compression = kDibRgb; // kDibRgb or kDibBitFields
    uint32_t colours_used = 0;      // as the info header says; 0 for a core header
    uint64_t stride = 0;            // bytes per row, a multiple of 4
    uint64_t pixel_bytes = 0;       // stride * height

    bool is_core() const { return header_size == kDibCoreHeaderSize; }
    bool has_palette() const { return bit_count <= 8; }
    // The colour-table entries a palette picture uses: what the header counts (all 2^bits
    // when it counts 0), at most 2^bits. 0 for 16 bits and more.
    uint32_t palette_entries() const
    {
        if (!has_palette())
            return 0;
        const uint32_t possible = uint32_t{1} << bit_count;
        return colours_used == 0 ? possible : std::min(colours_used, possible);
    }
};

// Reads and checks the header at the start of bytes (its size word first); bytes
// beyond the header are not looked at. On an error, header holds what was read so far.
inline DibHeaderError read_dib_header(std::span<const uint8_t> bytes, const DibHeaderRules& rules,
                                      DibHeader& header)
{
    header = {};
    ByteCursor cursor(bytes);
    header.header_size = cursor.u32();
    if (!cursor.ok())
        return DibHeaderError::Truncated;
    const bool core = header.header_size == kDibCoreHeaderSize;
    const bool info = header.header_size == kDibInfoHeaderSize ||
                      (rules.longer_info_headers && header.header_size > kDibInfoHeaderSize);
    if (!(core && rules.core_header) && !info)
        return DibHeaderError::HeaderSize;
    if (header.header_size > bytes.size())
        return DibHeaderError::Truncated;

    int64_t height = 0;
    if (core) {
        // The core header's sides are unsigned 16-bit: its rows are always bottom-up.
        header.width = cursor.u16();
        height = cursor.u16();
        header.planes = cursor.u16();
        header.bit_count = cursor.u16();
    } else {
        header.width = cursor.i32();
        height = cursor.i32();
        header.planes = cursor.u16();
        header.bit_count = cursor.u16();
        header.compression = cursor.u32();
        cursor.skip(12); // image size, resolution
        header.colours_used = cursor.u32();
    }
    header.top_down = height < 0;
    header.height = height < 0 ? -height : height;

    if (rules.one_plane_only && header.planes != 1)
        return DibHeaderError::Planes;
    const uint16_t bits = header.bit_count;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return DibHeaderError::BitCount;
    if (header.compression != kDibRgb &&
        !(header.compression == kDibBitFields && (bits == 16 || bits == 32)))
        return DibHeaderError::Compression;
    if (header.width <= 0 || header.height <= 0 || header.width > kMaxDibSide ||
        header.height > kMaxDibSide || header.width * header.height > kMaxDibPixels)
        return DibHeaderError::Size;

    // Rows are padded to whole 32-bit words. The limits keep these far from overflow;
    // the checks keep it so whatever the limits become.
    uint64_t row_bits = 0;
    uint64_t pixel_bytes = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(header.width), uint64_t{bits}, &row_bits) ||
        row_bits > UINT64_MAX - 31)
        return DibHeaderError::Size;
    header.stride = (row_bits + 31) / 32 * 4;
    if (__builtin_mul_overflow(header.stride, static_cast<uint64_t>(header.height), &pixel_bytes))
        return DibHeaderError::Size;
    header.pixel_bytes = pixel_bytes;
    return DibHeaderError::None;
}

}

#endif

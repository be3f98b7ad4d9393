// Cursor files (".cur"), read from memory.
//
// Layout (little-endian): a directory {reserved 0, type 2, count} of 6 bytes, count
// entries of 16 bytes {width, height, colour count, reserved (bytes), hot spot x, hot
// spot y (16 bits each), picture size, picture offset (32 bits each)}, and the pictures:
// a BITMAPINFOHEADER whose height is twice the cursor's, the colour table for 1, 4 and 8
// bits, the picture's rows (bottom up, padded to 4 bytes) and the and-mask's rows (1
// bit, bottom up, padded to 4 bytes).

#include "user/cursor_file.h"

#include "platform/internal/byte_cursor.h"

#include <array>

namespace platform::user {
namespace {

constexpr size_t kDirectorySize = 6;
constexpr size_t kEntrySize = 16;
constexpr uint16_t kCursorType = 2;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr int kLargestSide = 256;
constexpr uint32_t kNoCompression = 0;

struct Entry {
    uint16_t hot_x = 0;
    uint16_t hot_y = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
    int width = 0; // from the directory; 0 stands for 256
};

struct Header {
    int width = 0;
    int height = 0; // of the cursor: half the bitmap's
    int bits = 0;
    uint32_t colours_used = 0;
    uint32_t header_size = 0;
};

size_t stride_of(int width, int bits)
{
    return ((static_cast<size_t>(width) * static_cast<size_t>(bits) + 31) / 32) * 4;
}

[[nodiscard]] bool read_header(ByteCursor& cursor, Header& header)
{
    header.header_size = cursor.u32();
    const int32_t width = cursor.i32();
    const int32_t doubled_height = cursor.i32();
    const uint16_t planes = cursor.u16();
    header.bits = cursor.u16();
    const uint32_t compression = cursor.u32();
    cursor.skip(12); // image size, resolution
    header.colours_used = cursor.u32();
    cursor.skip(4); // important colours
    if (!cursor.ok() || header.header_size < kInfoHeaderSize || planes != 1 ||
        compression != kNoCompression)
        return false;
    // The rest of a longer header (a later version's fields) is not needed.
    cursor.skip(header.header_size - kInfoHeaderSize);
    if (width < 1 || width > kLargestSide || doubled_height < 2 ||
        doubled_height > 2 * kLargestSide || doubled_height % 2 != 0)
        return false;
    header.width = width;
    header.height = doubled_height / 2;
    switch (header.bits) {
    case 1:
    case 4:
    case 8:
        return header.colours_used <= (1u << header.bits);
    case 24:
    case 32:
        return true;
    default:
        return false;
    }
}

QRgb colour_at(std::span<const uint8_t> row, int x, int bits, const std::vector<QRgb>& table)
{
    switch (bits) {
    case 1:
    case 4:
    case 8: {
        const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(bits);
        const unsigned shift = 8 - bits - (bit % 8);
        const unsigned index = (row[bit / 8] >> shift) & ((1u << bits) - 1);
        return index < table.size() ? table[index] : qRgb(0, 0, 0);
    }
    case 24: {
        const size_t at = static_cast<size_t>(x) * 3;
        return qRgb(row[at + 2], row[at + 1], row[at]);
    }
    default: {
        const size_t at = static_cast<size_t>(x) * 4;
        return qRgba(row[at + 2], row[at + 1], row[at], row[at + 3]);
    }
    }
}

// A two-colour picture of black and white is a monochrome cursor: its planes say it
// all, inverted pixels included.
bool is_black_and_white(int bits, const std::vector<QRgb>& table)
{
    return bits == 1 && table.size() == 2 && (table[0] & 0xFFFFFF) == 0 &&
           (table[1] & 0xFFFFFF) == 0xFFFFFF;
}

std::optional<CursorPicture> read_picture(std::span<const uint8_t> bytes, const Entry& entry)
{
    if (entry.offset > bytes.size() || entry.size > bytes.size() - entry.offset)
        return std::nullopt;
    ByteCursor cursor(bytes.subspan(entry.offset, entry.size));
    Header header;
    if (!read_header(cursor, header))
        return std::nullopt;
    std::vector<QRgb> table;
    if (header.bits <= 8) {
        const uint32_t count = header.colours_used != 0 ? header.colours_used : 1u << header.bits;
        if (cursor.remaining() < static_cast<size_t>(count) * 4)
            return std::nullopt;
        table.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t blue = cursor.u8();
            const uint8_t green = cursor.u8();
            const uint8_t red = cursor.u8();
            cursor.skip(1);
            table.push_back(qRgb(red, green, blue));
        }
    }
    const size_t picture_stride = stride_of(header.width, header.bits);
    const size_t mask_stride = stride_of(header.width, 1);
    const auto rows = static_cast<size_t>(header.height);
    const std::span<const uint8_t> picture = cursor.take(picture_stride * rows);
    const std::span<const uint8_t> mask = cursor.take(mask_stride * rows);
    if (!cursor.ok())
        return std::nullopt;

    CursorPicture result;
    result.width = header.width;
    result.height = header.height;
    // A hot spot outside the picture is held to its edge.
    result.hot = POINT{std::min<int>(entry.hot_x, header.width - 1),
                       std::min<int>(entry.hot_y, header.height - 1)};
    const auto pixels = static_cast<size_t>(header.width) * rows;
    result.and_plane.assign(pixels, 0);
    result.xor_plane.assign(pixels, 0);
    const bool monochrome = is_black_and_white(header.bits, table);
    if (!monochrome) {
        result.colour = QImage(header.width, header.height, QImage::Format_ARGB32);
        if (result.colour.isNull())
            throw std::bad_alloc();
    }
    // A 32-bit picture whose alpha bytes are all 0 takes its transparency from the mask.
    bool has_alpha = false;
    if (header.bits == 32) {
        for (size_t i = 3; i < picture.size(); i += 4)
            has_alpha = has_alpha || picture[i] != 0;
    }
    for (int y = 0; y < header.height; ++y) {
        // Rows are stored bottom up.
        const size_t stored = rows - 1 - static_cast<size_t>(y);
        const auto picture_row = picture.subspan(stored * picture_stride, picture_stride);
        const auto mask_row = mask.subspan(stored * mask_stride, mask_stride);
        for (int x = 0; x < header.width; ++x) {
            const size_t at =
                static_cast<size_t>(y) * static_cast<size_t>(header.width) + static_cast<size_t>(x);
            const bool through = ((mask_row[static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1) != 0;
            const QRgb colour = colour_at(picture_row, x, header.bits, table);
            result.and_plane[at] = through ? 1 : 0;
            result.xor_plane[at] = (colour & 0xFFFFFF) != 0 ? 1 : 0;
            if (monochrome)
                continue;
            QRgb shown = qRgba(qRed(colour), qGreen(colour), qBlue(colour), through ? 0 : 255);
            if (has_alpha)
                shown = colour;
            result.colour.setPixel(x, y, shown);
        }
    }
    return result;
}

}

std::optional<CursorPicture> read_cursor_file(std::span<const uint8_t> bytes)
{
    ByteCursor directory(bytes);
    const uint16_t reserved = directory.u16();
    const uint16_t type = directory.u16();
    const uint16_t count = directory.u16();
    if (!directory.ok() || reserved != 0 || type != kCursorType || count == 0 ||
        bytes.size() - kDirectorySize < static_cast<size_t>(count) * kEntrySize)
        return std::nullopt;
    std::optional<Entry> chosen;
    for (uint16_t i = 0; i < count; ++i) {
        Entry entry;
        const uint8_t width = directory.u8();
        directory.skip(3); // height, colour count, reserved
        entry.hot_x = directory.u16();
        entry.hot_y = directory.u16();
        entry.size = directory.u32();
        entry.offset = directory.u32();
        entry.width = width == 0 ? kLargestSide : width;
        if (!chosen.has_value() || (entry.width == 32 && chosen->width != 32))
            chosen = entry;
    }
    if (!directory.ok() || !chosen.has_value())
        return std::nullopt;
    return read_picture(bytes, *chosen);
}

}

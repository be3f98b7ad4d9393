// The floor of reading a DXF file (see dxf_floor.h).

#include "dxf_floor.h"

#include <charconv>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dxf_bench {

namespace {

// The seven value types the floor tells apart: Text and Chunk values are stepped over, and every
// other kind is added into the checksum.
enum class ValueKind {
    Text,
    Real,
    Int16,
    Int32,
    Int64,
    Boolean,
    Chunk
};

// The type of a group's value by its code, as DXF assigns them.
ValueKind value_kind(int code)
{
    // Both ends of each range are included, so codes 10 and 59 are both Real. The tests run in
    // order, and any code outside every range, such as 0 or 8, falls through to Text.
    const auto in = [code](int low, int high) { return code >= low && code <= high; };
    if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
        return ValueKind::Real;
    if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) ||
        in(1060, 1070))
        return ValueKind::Int16;
    if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071)
        return ValueKind::Int32;
    if (in(160, 169))
        return ValueKind::Int64;
    if (in(290, 299))
        return ValueKind::Boolean;
    if (in(310, 319) || code == 1004)
        return ValueKind::Chunk;
    return ValueKind::Text;
}

// A view of the file's bytes inside the caller's buffer; it stays valid only while that buffer is
// not resized.
struct FileBytes {
    const char* data = nullptr;
    size_t size = 0;
};

// The whole file into buffer, which grows when it is too small.
bool read_file(const std::string& path, std::vector<char>& buffer, FileBytes& file)
{
    // The read loop is needed because read may return fewer bytes than asked. A zero or negative
    // return ends it with false, and the descriptor is closed on every path after a successful
    // open.
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat status {};
    bool ok = fstat(descriptor, &status) == 0 && status.st_size >= 0;
    if (ok) {
        file.size = static_cast<size_t>(status.st_size);
        // The buffer is kept one byte longer than the file and never shrunk, so a buffer reused
        // across calls only grows for a larger file, and even an empty file gets a non-null data
        // pointer.
        if (buffer.size() < file.size + 1)
            buffer.resize(file.size + 1);
        file.data = buffer.data();
        size_t done = 0;
        while (ok && done < file.size) {
            const ssize_t got = read(descriptor, buffer.data() + done, file.size - done);
            ok = got > 0;
            if (ok)
                done += static_cast<size_t>(got);
        }
    }
    close(descriptor);
    return ok;
}

const char* skip_blanks(const char* text, const char* end)
{
    while (text < end && (*text == ' ' || *text == '\t'))
        ++text;
    return text;
}

FloorResult ascii_floor(const FileBytes& file)
{
    FloorResult result;
    const char* cursor = file.data;
    const char* const end = cursor + file.size;
    // The next line without its line end; false at the end of the bytes.
    const auto next_line = [&](const char*& first, const char*& last) {
        // Both calls in each pass of the loop below move the one cursor, so each group takes two
        // consecutive lines: its code, then its value.
        if (cursor >= end)
            return false;
        first = cursor;
        const auto* newline =
            static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
        last = newline != nullptr ? newline : end;
        cursor = newline != nullptr ? newline + 1 : end;
        // Drops a carriage return before the newline, so CRLF files parse like LF ones. A last
        // line without a newline still counts.
        if (last > first && last[-1] == '\r')
            --last;
        return true;
    };
    const char* first = nullptr;
    const char* last = nullptr;
    while (next_line(first, last)) {
        int code = 0;
        // A code line that is not an integer ends the walk with ok left false. from_chars stops at
        // trailing characters without failing, so "10 x" reads as 10.
        if (std::from_chars(skip_blanks(first, last), last, code).ec != std::errc{})
            return result;
        // A code with no value line after it ends the walk without counting that group.
        if (!next_line(first, last))
            return result;
        ++result.groups;
        const ValueKind kind = value_kind(code);
        if (kind == ValueKind::Text || kind == ValueKind::Chunk)
            continue;
        const char* number = skip_blanks(first, last);
        // A value that fails to parse stays 0, so it still counts in numbers but adds nothing to
        // the checksum.
        if (kind == ValueKind::Real) {
            double value = 0.0;
            std::from_chars(number, last, value);
            result.checksum += value;
        } else {
            int64_t value = 0;
            std::from_chars(number, last, value);
            result.checksum += static_cast<double>(value);
        }
        ++result.numbers;
    }
    // ok is set only when the bytes run out exactly after a value line.
    result.ok = true;
    return result;
}

// Builds the value from the last byte down: bytes {0x34, 0x12} with count 2 give 0x1234.
uint64_t little_endian(const unsigned char* bytes, int count)
{
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[i];
    return value;
}

FloorResult binary_floor(const FileBytes& file, bool one_byte_codes)
{
    // The header of this many bytes is skipped without being checked; a shorter file returns with
    // ok false.
    constexpr size_t kSentinelSize = 22;
    FloorResult result;
    const auto* cursor = reinterpret_cast<const unsigned char*>(file.data);
    const unsigned char* const end = cursor + file.size;
    if (file.size < kSentinelSize)
        return result;
    cursor += kSentinelSize;
    // take returns the start of the next count bytes and moves past them, or returns null without
    // moving when fewer remain.
    const auto take = [&](size_t count) {
        if (static_cast<size_t>(end - cursor) < count)
            return static_cast<const unsigned char*>(nullptr);
        const unsigned char* at = cursor;
        cursor += count;
        return at;
    };
    while (cursor < end) {
        int code = 0;
        if (one_byte_codes) {
            // The loop condition leaves at least one byte, so this take cannot be null. A code
            // byte of 255 means that a two-byte code follows.
            const unsigned char* byte = take(1);
            code = byte[0];
            if (code == 255) {
                const unsigned char* wide = take(2);
                if (wide == nullptr)
                    return result;
                code = static_cast<int>(little_endian(wide, 2));
            }
        } else {
            const unsigned char* bytes = take(2);
            if (bytes == nullptr)
                return result;
            code = static_cast<int>(little_endian(bytes, 2));
        }
        ++result.groups;
        const ValueKind kind = value_kind(code);
        int width = 0;
        switch (kind) {
        case ValueKind::Text: {
            // A Text value ends at its NUL byte; with no NUL left, the walk stops with ok false.
            const auto* nul = static_cast<const unsigned char*>(
                std::memchr(cursor, '\0', static_cast<size_t>(end - cursor)));
            if (nul == nullptr)
                return result;
            cursor = nul + 1;
            continue;
        }
        case ValueKind::Chunk: {
            // A chunk's length is one byte, so at most 255 bytes follow it.
            const unsigned char* length = take(1);
            if (length == nullptr || take(length[0]) == nullptr)
                return result;
            continue;
        }
        case ValueKind::Real: {
            const unsigned char* bytes = take(8);
            if (bytes == nullptr)
                return result;
            double value = 0.0;
            const uint64_t bits = little_endian(bytes, 8);
            // Copies the eight bytes' bit pattern into the double.
            std::memcpy(&value, &bits, sizeof value);
            result.checksum += value;
            ++result.numbers;
            continue;
        }
        case ValueKind::Int16:
            width = 2;
            break;
        case ValueKind::Int32:
            width = 4;
            break;
        case ValueKind::Int64:
            width = 8;
            break;
        case ValueKind::Boolean:
            width = 1;
            break;
        }
        const unsigned char* bytes = take(static_cast<size_t>(width));
        if (bytes == nullptr)
            return result;
        // Reads width bytes as an unsigned little-endian number: Int16 bytes {0x05, 0x00} add 5.
        result.checksum += static_cast<double>(little_endian(bytes, width));
        ++result.numbers;
    }
    result.ok = true;
    return result;
}

}

// The caller's form alone picks the parser; the file's bytes are not inspected to choose it. A
// file that cannot be read gives a default-constructed result.
FloorResult dxf_floor(const std::string& path, DxfForm form, std::vector<char>& buffer)
{
    FileBytes file;
    if (!read_file(path, buffer, file))
        return {};
    switch (form) {
    case DxfForm::Ascii:
        return ascii_floor(file);
    case DxfForm::Binary16:
        return binary_floor(file, false);
    case DxfForm::Binary8:
        return binary_floor(file, true);
    }
    return {};
}

}

// The two calls that work on any stream: formatted output with the arguments inline,
// and reading one line.
//
// StreamPrintf takes C variable arguments but sends the stream an array of argument
// slots (osmark/format.h), which is what a stream class hands to the formatter. The
// slots are collected by walking the format as the formatter does, taking each
// argument with the C type that a caller of printf passes for its conversion.

#include "gui/classes/stream_classes_internal.h"
#include "osmark/streams.h"

#include <bit>
#include <cstdarg>
#include <new>
#include <vector>

namespace {

constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;

// What a conversion letter takes from the argument list.
enum class ArgumentKind {
    None,
    Integer,
    Pointer,
    Real
};

ArgumentKind kind_of_conversion(char conversion)
{
    switch (conversion) {
    case 'c':
    case 'C':
    case 'd':
    case 'i':
    case 'D':
    case 'u':
    case 'U':
    case 'o':
    case 'O':
    case 'x':
    case 'X':
    case 'b':
    case 'B':
        return ArgumentKind::Integer;
    case 'p':
    case 'n':
    case 'N':
    case 's':
        return ArgumentKind::Pointer;
    case 'e':
    case 'E':
    case 'f':
    case 'g':
    case 'G':
        return ArgumentKind::Real;
    default:
        return ArgumentKind::None;
    }
}

// The upper-case letters that the formatter reads as long forms.
bool is_long_conversion(char conversion)
{
    switch (conversion) {
    case 'B':
    case 'C':
    case 'D':
    case 'N':
    case 'O':
    case 'U':
        return true;
    default:
        return false;
    }
}

uintptr_t field_size_slot(va_list& arguments)
{
    return static_cast<uint32_t>(va_arg(arguments, int));
}

uintptr_t argument_slot(ArgumentKind kind, bool is_long, va_list& arguments)
{
    switch (kind) {
    case ArgumentKind::Integer:
        if (is_long)
            return static_cast<uintptr_t>(va_arg(arguments, long));
        return static_cast<uint32_t>(va_arg(arguments, int));
    case ArgumentKind::Pointer:
        return reinterpret_cast<uintptr_t>(va_arg(arguments, void*));
    case ArgumentKind::Real:
        return static_cast<uintptr_t>(std::bit_cast<uint64_t>(va_arg(arguments, double)));
    case ArgumentKind::None:
        break;
    }
    return 0;
}

// One slot for every argument that the format asks for, in order: "*" widths and
// precisions, then the conversion's own argument. A format that ends inside a
// conversion asks for nothing more.
void collect_slots(const char* format, va_list& arguments, std::vector<uintptr_t>& slots)
{
    const char* at = format;
    while (*at != '\0') {
        if (*at++ != '%')
            continue;
        bool is_long = false;
        for (;;) {
            const char next = *at;
            if (next == '\0')
                return;
            ++at;
            if (next == '*') {
                slots.push_back(field_size_slot(arguments));
                continue;
            }
            if (next == '.' && *at == '*') {
                ++at;
                slots.push_back(field_size_slot(arguments));
                continue;
            }
            if (next == 'l') {
                is_long = true;
                continue;
            }
            // Flags, digits, precisions and the other size letters take nothing.
            if (next == ' ' || next == '+' || next == '-' || next == '#' || next == '.' ||
                next == 'h' || next == 'L' || (next >= '0' && next <= '9'))
                continue;
            const ArgumentKind kind = kind_of_conversion(next);
            if (kind != ArgumentKind::None)
                slots.push_back(
                    argument_slot(kind, is_long || is_long_conversion(next), arguments));
            break;
        }
    }
}

}

extern "C" {

OSMARK_API int32_t StreamPrintf(Object* stream, int32_t maximum, const char* format, ...) noexcept
{
    if (stream == nullptr)
        return 0;
    std::vector<uintptr_t> slots;
    if (format != nullptr) {
        va_list arguments;
        va_start(arguments, format);
        try {
            collect_slots(format, arguments, slots);
        } catch (const std::bad_alloc&) {
            va_end(arguments);
            return osmark::make_error(IoErrNoMemory);
        }
        va_end(arguments);
    }
    StreamPrintfMsg message = {SM_PRINTF, maximum, format, slots.data()};
    return static_cast<int32_t>(DoMethodA(stream, reinterpret_cast<Msg*>(&message)));
}

OSMARK_API int32_t StreamReadStr(Object* stream, char* buffer, int32_t size) noexcept
{
    if (stream == nullptr || buffer == nullptr)
        return -1;
    if (size < 1)
        return 0;
    const int32_t room = size - 1;
    int32_t stored = 0;
    bool at_end = false;
    // Each byte is read into two: a string stream terminates what it reads.
    uint8_t bytes[2] = {};
    while (stored < room) {
        if (osmark::send_read(stream, bytes, 1) < 1) {
            at_end = true;
            break;
        }
        const uint8_t byte = bytes[0];
        if (byte == kLineFeed)
            break;
        if (byte == kCarriageReturn) {
            // CR LF and a lone CR both end the line; the byte after a lone CR belongs to
            // the next line.
            if (osmark::send_read(stream, bytes, 1) >= 1 && bytes[0] != kLineFeed) {
                StreamUnGetcMsg give_back = {SM_UNGETC, bytes[0]};
                DoMethodA(stream, reinterpret_cast<Msg*>(&give_back));
            }
            break;
        }
        buffer[stored++] = static_cast<char>(byte);
    }
    buffer[stored] = '\0';
    return at_end && stored == 0 ? -1 : stored;
}
}

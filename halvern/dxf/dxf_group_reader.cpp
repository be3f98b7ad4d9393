// DXF group reading: the value-type table, encoding detection and the ASCII and binary
// group readers.
//
// The readers work straight on the stream's buffer (osmark/file_buffer.h): the line ends
// of a group are located 32 bytes at a time and a number is parsed where it lies; a
// string is located and copied in one run. Only when the buffer runs dry is it refilled.
// The numbers of binary files stay numbers until someone asks for their text.

#include "dxf/dxf_group_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <span>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dxf/dxf_group_reader_numbers.h"
#include "model/make_error.h"
#include "platform/internal/byte_cursor.h"

#include "osmark/errors.h"
#include "osmark/file_buffer.h"
#include "osmark/format.h"
#include "osmark/strings.h"

extern "C" {

HALVERN_API __thread int32_t DXFLineCounter = 0;
}

namespace {

// ---------------------------------------------------------------------------------------
// Value types

struct CodeRange {
    int32_t first;
    int32_t last;
    uint8_t type;
};

// The value types that DXF readers have always known, searched in this order.
constexpr CodeRange kCodeRanges[] = {
    {0, 9, DXFValueString},       {10, 59, DXFValueReal},     {60, 79, DXFValueInt16},
    {90, 99, DXFValueInt32},      {100, 100, DXFValueString}, {102, 102, DXFValueString},
    {105, 105, DXFValueString},   {110, 149, DXFValueReal},   {170, 179, DXFValueInt16},
    {210, 239, DXFValueReal},     {270, 289, DXFValueInt16},  {290, 299, DXFValueBoolean},
    {300, 369, DXFValueString},   {370, 389, DXFValueInt16},  {390, 399, DXFValueString},
    {400, 409, DXFValueInt16},    {410, 419, DXFValueString}, {999, 999, DXFValueString},
    {1000, 1009, DXFValueString}, {1010, 1059, DXFValueReal}, {1060, 1070, DXFValueInt16},
    {1071, 1071, DXFValueInt32},
};
static_assert(std::size(kCodeRanges) == 22);

// The codes that files from R13 on use besides: the embedded-object marker of R2018
// (a string), 64-bit integers, true colours and transparency (32-bit), colour names and
// further handles (strings), and reals.
constexpr CodeRange kLaterCodeRanges[] = {
    {101, 101, DXFValueString}, {160, 169, DXFValueInt64}, {420, 429, DXFValueInt32},
    {430, 439, DXFValueString}, {440, 459, DXFValueInt32}, {460, 469, DXFValueReal},
    {470, 481, DXFValueString},
};

constexpr int32_t kHighestTypedCode = 1071;

// The ranges as a direct table: one load per group instead of a search.
constexpr auto kValueTypes = [] {
    std::array<uint8_t, kHighestTypedCode + 1> table{};
    for (const auto& ranges :
         {std::span<const CodeRange>(kCodeRanges), std::span<const CodeRange>(kLaterCodeRanges)}) {
        for (const CodeRange& range : ranges) {
            for (int32_t code = range.first; code <= range.last; ++code) {
                if (table[static_cast<size_t>(code)] == DXFValueNone)
                    table[static_cast<size_t>(code)] = range.type;
            }
        }
    }
    return table;
}();

int32_t value_type(int32_t code)
{
    if (code < 0 || code > kHighestTypedCode)
        return DXFValueNone;
    return kValueTypes[static_cast<size_t>(code)];
}

// How a value lies in a binary file: by its type, but for the booleans (one byte) and
// the binary chunks of 310 to 319 and 1004, which are strings in ASCII files (hex
// text) and a length byte and that many bytes in binary ones.
enum class BinaryForm : uint8_t {
    None,
    String,
    Real,
    Int16,
    Int32,
    Int64,
    Boolean,
    Chunk
};

constexpr auto kBinaryForms = [] {
    std::array<BinaryForm, kHighestTypedCode + 1> table{};
    for (size_t code = 0; code < table.size(); ++code) {
        switch (kValueTypes[code]) {
        case DXFValueString:
            table[code] = BinaryForm::String;
            break;
        case DXFValueReal:
            table[code] = BinaryForm::Real;
            break;
        case DXFValueInt64:
            table[code] = BinaryForm::Int64;
            break;
        case DXFValueInt16:
            table[code] = BinaryForm::Int16;
            break;
        case DXFValueInt32:
            table[code] = BinaryForm::Int32;
            break;
        case DXFValueBoolean:
            table[code] = BinaryForm::Boolean;
            break;
        default:
            table[code] = BinaryForm::None;
            break;
        }
    }
    for (size_t code = 310; code <= 319; ++code)
        table[code] = BinaryForm::Chunk;
    table[1004] = BinaryForm::Chunk;
    return table;
}();

BinaryForm binary_form(int32_t code)
{
    if (code < 0 || code > kHighestTypedCode)
        return BinaryForm::None;
    return kBinaryForms[static_cast<size_t>(code)];
}

// A one-byte code of this value announces the code as a 16-bit integer.
constexpr uint8_t kWideCodeEscape = 255;

constexpr int32_t kCommentCode = 999;

// ---------------------------------------------------------------------------------------
// Bytes

// The unread bytes of the stream's buffer, refilled when it ran dry; count is 0 at the
// end of the file (or on a read error).
const uint8_t* buffered_bytes(FileHandle* fh, int32_t& count)
{
    const uint8_t* bytes = FileBufferPeek(fh, &count);
    if (count > 0)
        return bytes;
    if (FileBufferRefill(fh) == 0)
        return bytes;
    return FileBufferPeek(fh, &count);
}

// ---------------------------------------------------------------------------------------
// Lines

bool is_line_end(uint8_t byte)
{
    return byte == '\n' || byte == '\r';
}

// After a CR: a following LF belongs to the same line end; any other byte stays unread.
void finish_carriage_return(FileHandle* fh)
{
    int32_t count = 0;
    const uint8_t* bytes = buffered_bytes(fh, count);
    if (count > 0 && *bytes == '\n')
        FileBufferConsume(fh, 1);
}

// The start of the line after the line end at stop, when it is sure to lie in the
// buffer [.., end); NULL when stop is end (no line end in the buffer) or a CR at the
// buffer's last byte needs the next byte to tell whether an LF belongs to it.
const uint8_t* next_line(const uint8_t* stop, const uint8_t* end)
{
    if (stop == end)
        return nullptr;
    if (*stop == '\n')
        return stop + 1;
    if (stop + 1 == end)
        return nullptr;
    return stop[1] == '\n' ? stop + 2 : stop + 1;
}

// Reads one line (without its LF, CR or CR LF) into buffer, keeping at most size - 1
// bytes of it: the rest of a longer line is read and dropped. Returns the length kept,
// or -1 when the file ends before the line's first byte.
[[nodiscard]] int32_t read_line(FileHandle* fh, char* buffer, int32_t size)
{
    const int32_t room = size - 1;
    int32_t length = 0;
    bool consumed = false;
    for (;;) {
        int32_t count = 0;
        const uint8_t* start = buffered_bytes(fh, count);
        if (count == 0) {
            if (!consumed)
                return -1;
            break;
        }
        const uint8_t* end = start + count;
        const uint8_t* stop = start;
        while (stop != end && !is_line_end(*stop))
            ++stop;
        const auto run = static_cast<int32_t>(stop - start);
        const int32_t kept = std::min(run, room - length);
        if (kept > 0) {
            std::memcpy(buffer + length, start, static_cast<size_t>(kept));
            length += kept;
        }
        consumed = consumed || run > 0;
        if (stop == end) {
            FileBufferConsume(fh, run);
            continue;
        }
        const bool carriage_return = *stop == '\r';
        FileBufferConsume(fh, run + 1);
        if (carriage_return)
            finish_carriage_return(fh);
        break;
    }
    buffer[length] = '\0';
    return length;
}

// The first CR or LF in [p, end), or end. Eight bytes at a time: a byte equal to CR or
// LF becomes a zero byte after the XOR, and the lowest flagged byte of the zero test is
// always a true zero (only bytes above a zero can be flagged falsely).
const uint8_t* find_line_end(const uint8_t* p, const uint8_t* end)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    while (end - p >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, p, 8);
        const uint64_t lf = word ^ (kOnes * '\n');
        const uint64_t cr = word ^ (kOnes * '\r');
        const uint64_t zeros = ((lf - kOnes) & ~lf & kHighs) | ((cr - kOnes) & ~cr & kHighs);
        if (zeros != 0)
            return p + std::countr_zero(zeros) / 8;
        p += 8;
    }
    while (p != end && !is_line_end(*p))
        ++p;
    return p;
}

#if defined(__SSE2__)
// Bit i set where byte i of the 32 at p is a CR or an LF.
uint32_t line_end_bits(const uint8_t* p)
{
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const auto low_bits = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(low, lf), _mm_cmpeq_epi8(low, cr))));
    const auto high_bits = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(high, lf), _mm_cmpeq_epi8(high, cr))));
    return low_bits | (high_bits << 16);
}
#endif

// The line ends of a buffer's first bytes, found 32 bytes at a time for the first 64
// when it holds more than that (a group's two lines, mostly within the first 32), and
// a word at a time beyond (and everywhere without SSE2).
class LineEnds {
public:
    static constexpr int64_t kWindow = 64;

#if defined(__SSE2__)
    LineEnds(const uint8_t* start, const uint8_t* end)
        : m_start(start), m_end(end), m_window_end(end - start > kWindow ? start + kWindow : start),
          m_bits(m_window_end != start ? line_end_bits(start) : 0)
    {
    }
#else
    LineEnds(const uint8_t* start, const uint8_t* end)
        : m_start(start), m_end(end), m_window_end(start)
    {
    }
#endif

    // The first CR or LF at or after p, or the buffer's end.
    const uint8_t* find(const uint8_t* p)
    {
#if defined(__SSE2__)
        if (p < m_window_end) {
            const uint64_t from_p = ~uint64_t{0} << (p - m_start);
            uint64_t bits = m_bits & from_p;
            if (bits == 0 && !m_second_half) {
                m_bits |= uint64_t{line_end_bits(m_start + kWindow / 2)} << (kWindow / 2);
                m_second_half = true;
                bits = m_bits & from_p;
            }
            if (bits != 0)
                return m_start + std::countr_zero(bits);
            p = m_window_end;
        }
#endif
        return find_line_end(p, m_end);
    }

private:
    const uint8_t* m_start;
    const uint8_t* m_end;
    const uint8_t* m_window_end;
    uint64_t m_bits = 0;
    bool m_second_half = false;
};

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// A code line: blanks, an optional sign, blanks, decimal digits, blanks and nothing
// else. A number outside 32 bits is no code either. The line is length bytes, read as
// a C string (a NUL ends it).
[[gnu::noinline]] bool parse_code_slowly(const char* line, int32_t length, int32_t& code)
{
    // A NUL ends the text like the end of the line; no loop below steps over one.
    const char* end = line + length;
    const char* p = line;
    while (p != end && is_blank(*p))
        ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
        while (p != end && is_blank(*p))
            ++p;
    }
    if (p == end || *p < '0' || *p > '9')
        return false;
    int64_t value = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t{INT32_MAX} + 1)
            return false;
    }
    while (p != end && is_blank(*p))
        ++p;
    if (p != end && *p != '\0')
        return false;
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return false;
    code = static_cast<int32_t>(value);
    return true;
}

// parse_code, first for the form that files use: spaces, then up to nine digits up to
// the line's end.
inline bool parse_code(const char* line, int32_t length, int32_t& code)
{
    const char* const end = line + length;
    const char* p = line;
    while (p != end && *p == ' ')
        ++p;
    const char* digits = p;
    // Unsigned: a longer run of digits wraps here and then takes the long way.
    uint32_t value = 0;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10)
        value = value * 10 + static_cast<uint32_t>(*p++ - '0');
    if (p == end && p != digits && p - digits <= 9) [[likely]] {
        code = static_cast<int32_t>(value);
        return true;
    }
    return parse_code_slowly(line, length, code);
}

// Osmark's white space, which StrStrip removes.
bool is_stripped_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The length of the text in the first bound bytes of text, which a NUL among them ends.
// A group's text is a few characters, too short for a library call to pay: eight bytes
// at a time, as find_line_end looks for line ends.
size_t length_within(const char* text, size_t bound)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    size_t length = 0;
    while (bound - length >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, text + length, 8);
        const uint64_t zeros = (word - kOnes) & ~word & kHighs;
        if (zeros != 0)
            return length + static_cast<size_t>(std::countr_zero(zeros) / 8);
        length += 8;
    }
    while (length < bound && text[length] != '\0')
        ++length;
    return length;
}

// The text that StrStrip(text, 'B') keeps of the length characters at text: white
// space off both ends, as the characters [first, last).
struct Kept {
    size_t first;
    size_t last;

    halvern::DXFStrippedEnds stripped(size_t length) const
    {
        return halvern::DXFStrippedEnds{static_cast<int32_t>(first),
                                        static_cast<int32_t>(length - last)};
    }
};

[[gnu::always_inline]] inline Kept kept_of(const char* text, size_t length)
{
    size_t last = length;
    while (last > 0 && is_stripped_space(text[last - 1]))
        --last;
    size_t first = 0;
    while (first < last && is_stripped_space(text[first]))
        ++first;
    return Kept{first, last};
}

// StrStrip(text, 'B') of the length characters at text, put into value as a C string
// (value may be text itself). Answers how many characters went from each end. The text
// is stripped where it lies and only what is left is copied.
halvern::DXFStrippedEnds copy_stripped(char* value, const char* text, size_t length)
{
    const Kept kept = kept_of(text, length);
    if (value != text + kept.first)
        std::memmove(value, text + kept.first, kept.last - kept.first);
    value[kept.last - kept.first] = '\0';
    return kept.stripped(length);
}

// copy_stripped from a stream's buffer into a value buffer of value_size bytes, where
// the buffer's bytes are readable up to readable_end. A short text (most names and
// handles) is moved as one block of 32 bytes, without a library call; the bytes after
// its terminator are left as they come.
inline halvern::DXFStrippedEnds copy_stripped_from_buffer(char* value, int32_t value_size,
                                                          const char* text, size_t length,
                                                          const char* readable_end)
{
    constexpr size_t kBlock = 32;
    if (length >= kBlock || value_size <= static_cast<int32_t>(kBlock) ||
        readable_end - text < static_cast<ptrdiff_t>(2 * kBlock))
        return copy_stripped(value, text, length);
    const Kept kept = kept_of(text, length);
    std::memcpy(value, text + kept.first, kBlock);
    value[kept.last - kept.first] = '\0';
    return kept.stripped(length);
}

// Whether the length bytes at text are their own text as copy_stripped makes it: no
// white space at either end and no NUL among them. Readable up to readable_end; a name
// of up to 16 bytes (most of them) is looked at all at once.
inline bool is_own_text(const char* text, size_t length, const char* readable_end)
{
    if (length == 0)
        return true;
    const bool plain_ends = !(is_stripped_space(text[0]) || is_stripped_space(text[length - 1]));
#if defined(__SSE2__)
    constexpr size_t kBlock = 16;
    if (length <= kBlock && readable_end - text >= static_cast<ptrdiff_t>(kBlock)) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const auto nuls =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
        return plain_ends && (nuls & ((1u << length) - 1)) == 0;
    }
#endif
    return plain_ends && length_within(text, length) == length;
}

// ---------------------------------------------------------------------------------------
// Binary values

// The first NUL in the scan bytes at text, NULL when there is none. Most strings of a
// binary file (names, handles, subclass markers) end within 32 bytes, which are looked
// at together without a library call.
inline const char* find_nul(const char* text, size_t scan)
{
#if defined(__SSE2__)
    if (scan >= 32) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16));
        const auto nuls =
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero))) |
            (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero))) << 16);
        if (nuls != 0)
            return text + std::countr_zero(nuls);
    }
#endif
    return static_cast<const char*>(std::memchr(text, 0, scan));
}

// Reads bytes up to and including a NUL into value, which holds size bytes: a string
// of at most size - 1 characters. Its length, or -1 when the file ends first or no NUL
// comes within size bytes; value is terminated in every case.
[[nodiscard]] int32_t read_string(FileHandle* fh, char* value, int32_t size)
{
    int32_t length = 0;
    while (length < size) {
        int32_t count = 0;
        const uint8_t* start = buffered_bytes(fh, count);
        if (count == 0)
            break;
        const int32_t scan = std::min(count, size - length);
        const auto* nul =
            static_cast<const uint8_t*>(std::memchr(start, 0, static_cast<size_t>(scan)));
        const int32_t run = nul != nullptr ? static_cast<int32_t>(nul - start) + 1 : scan;
        std::memcpy(value + length, start, static_cast<size_t>(run));
        FileBufferConsume(fh, run);
        length += run;
        if (nul != nullptr)
            return length - 1;
    }
    value[std::min(length, size - 1)] = '\0';
    return -1;
}

[[gnu::noinline]] bool read_exact_slowly(FileHandle* fh, uint8_t* bytes, int32_t count)
{
    int32_t done = 0;
    while (done < count) {
        int32_t available = 0;
        const uint8_t* start = buffered_bytes(fh, available);
        if (available == 0)
            return false;
        const int32_t run = std::min(available, count - done);
        std::memcpy(bytes + done, start, static_cast<size_t>(run));
        FileBufferConsume(fh, run);
        done += run;
    }
    return true;
}

[[nodiscard]] bool read_exact(FileHandle* fh, uint8_t* bytes, int32_t count)
{
    int32_t available = 0;
    const uint8_t* start = FileBufferPeek(fh, &available);
    if (available >= count) [[likely]] {
        std::memcpy(bytes, start, static_cast<size_t>(count));
        FileBufferConsume(fh, count);
        return true;
    }
    return read_exact_slowly(fh, bytes, count);
}

// Longest "%15.15lf" text: 309 integer digits, sign, point and 15 decimals.
constexpr int32_t kNumberText = 400;

// Puts formatted text into value, cut to what value holds.
void store_text(char* value, int32_t size, const char* text, int32_t length)
{
    const int32_t kept = std::clamp(length, 0, size - 1);
    std::memcpy(value, text, static_cast<size_t>(kept));
    value[kept] = '\0';
}

void store_real(char* value, int32_t size, double real)
{
    char text[kNumberText];
    const int32_t length = SnPrintf(text, kNumberText, "%15.15lf", real);
    store_text(value, size, text, std::min(length, kNumberText - 1));
}

void store_integer(char* value, int32_t size, int32_t integer)
{
    char text[32];
    const int32_t length = SnPrintf(text, 32, "%ld", integer);
    store_text(value, size, text, std::min(length, 31));
}

void store_integer64(char* value, int32_t size, int64_t integer)
{
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, integer).ptr;
    store_text(value, size, text, static_cast<int32_t>(end - text));
}

// A binary chunk: a length byte and that many bytes, given to the caller as the hex
// text that ASCII files hold (two upper-case digits a byte). false when the file ends
// first.
[[nodiscard]] bool read_chunk(FileHandle* fh, char* value, int32_t size)
{
    uint8_t length = 0;
    uint8_t bytes[UINT8_MAX];
    if (!read_exact(fh, &length, 1) || !read_exact(fh, bytes, length))
        return false;
    constexpr char kDigits[] = "0123456789ABCDEF";
    // Buffers hold 4096 bytes everywhere; a smaller one keeps what fits.
    const int32_t kept = std::min<int32_t>(length, (size - 1) / 2);
    for (int32_t i = 0; i < kept; ++i) {
        value[2 * i] = kDigits[bytes[i] >> 4];
        value[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    value[2 * kept] = '\0';
    return true;
}

// The most bytes a group of fixed size takes: an escaped code and a real.
constexpr int32_t kLongestFixedGroup = 3 + 8;

// The sentinel of binary files: its text, CR, LF, 0x1A and the terminating NUL.
constexpr char kBinarySentinel[] = "AutoCAD Binary DXF\r\n\x1a";
constexpr int32_t kSentinelSize = 22;
static_assert(sizeof(kBinarySentinel) == kSentinelSize);

// A damaged binary group ends the group sequence for good: the rest of the stream is
// dropped and the stream marked as ended, so that no later read starts in the middle
// of a value and takes its bytes for groups.
[[gnu::cold]] void end_groups(FileHandle* fh)
{
    (void)halvern::make_error(IoErrObjectInvalid); // traced; the reader sees the end
    FileBufferEnd(fh);
}

bool arguments_valid(FileHandle* stream, int32_t* code, char* value, int32_t size)
{
    return stream != nullptr && code != nullptr && value != nullptr && size > 0;
}

}

namespace halvern {

void DXFGroupValueType(int32_t code, int32_t* type) noexcept
{
    if (type != nullptr)
        *type = value_type(code);
}

int32_t DXFDetectBinary(FileHandle* stream) noexcept
{
    if (stream == nullptr)
        return DXFEncodingASCII;
    uint8_t head[kSentinelSize];
    if (read_exact(stream, head, kSentinelSize) &&
        std::memcmp(head, kBinarySentinel, kSentinelSize) == 0) {
        // The first group is 0 "SECTION": two zero bytes begin it only when codes take
        // two bytes.
        uint8_t first[2];
        const bool complete = read_exact(stream, first, 2);
        // The readers open files, which always go back to where they were read; a
        // stream that cannot (a pipe) goes on from where the look left it.
        (void)Seek(stream, kSentinelSize, 0);
        if (complete)
            return first[0] == 0 && first[1] == 0 ? DXFEncodingBinary2 : DXFEncodingBinary1;
    }
    (void)Seek(stream, 0, 0); // as above
    return DXFEncodingASCII;
}

// ---------------------------------------------------------------------------------------
// DXFGroupStream

DXFGroupStream::DXFGroupStream(FileHandle& stream, int32_t encoding, char* value, int32_t size,
                               int32_t* line) noexcept
    : m_stream(stream), m_line_counter(line), m_encoding(encoding), m_value(value), m_size(size),
      m_lean(encoding == DXFEncodingASCII && size > LineEnds::kWindow)
{
}

bool DXFGroupStream::end_in_group() noexcept
{
    m_ended_in_group = true;
    return end();
}

bool DXFGroupStream::end() noexcept
{
    // The end of the file ends the groups as they should end; a read error is a failure.
    if ((m_stream.fh_Flags & FileFlagError) != 0)
        (void)make_error(IoErrBadIO); // traced; the stream's error flag tells the caller
    m_ended = true;
    m_lean = false;
    m_code = 0;
    m_form = Form::Text;
    m_value[0] = '\0';
    return false;
}

inline bool DXFGroupStream::take_line(const char*& line, int32_t& length) noexcept
{
    int32_t count = 0;
    const uint8_t* start = FileBufferPeek(&m_stream, &count);
    if (count > 0) [[likely]] {
        const uint8_t* end = start + count;
        const uint8_t* stop = find_line_end(start, end);
        // A CR at the very end of the buffer needs the next byte, which a refill would
        // put where the line lies: such a line takes the slow road.
        if (stop != end && (*stop == '\n' || stop + 1 != end)) [[likely]] {
            const uint8_t* next = stop + 1;
            if (*stop == '\r' && *next == '\n')
                ++next;
            line = reinterpret_cast<const char*>(start);
            length = static_cast<int32_t>(stop - start);
            FileBufferConsume(&m_stream, static_cast<int32_t>(next - start));
            return true;
        }
    }
    return take_line_slowly(line, length);
}

bool DXFGroupStream::take_line_slowly(const char*& line, int32_t& length) noexcept
{
    length = read_line(&m_stream, m_value, m_size);
    line = m_value;
    return length >= 0;
}

bool DXFGroupStream::next_ascii() noexcept
{
    // One look at the buffer per group: when both of its lines lie whole in it, with
    // their line ends, the group is taken where it lies and consumed at once. Else
    // (the buffer's end, an empty line where a number should be) the group is read
    // again from its start a line at a time.
    const int32_t room = m_size - 1;
    for (;;) {
        int32_t count = 0;
        const uint8_t* start = FileBufferPeek(&m_stream, &count);
        const uint8_t* const end = start + count;
        LineEnds line_ends(start, end);
        const uint8_t* code_end = line_ends.find(start);
        const uint8_t* value = next_line(code_end, end);
        if (value == nullptr) [[unlikely]]
            return next_ascii_slowly();
        int32_t code = 0;
        const auto code_length = static_cast<int32_t>(code_end - start);
        if (!parse_code(reinterpret_cast<const char*>(start), std::min(code_length, room), code)) {
            // Not a code line: the next line may be one.
            FileBufferConsume(&m_stream, static_cast<int32_t>(value - start));
            count_one();
            continue;
        }
        const uint8_t* value_end = line_ends.find(value);
        const uint8_t* next = next_line(value_end, end);
        if (next == nullptr) [[unlikely]]
            return next_ascii_slowly();
        const auto length = static_cast<int32_t>(value_end - value);
        // Numbers and strings alike stay where they lie, strings to be stripped and
        // copied only when asked for (make_text); which of the two a group is, nearly
        // every other group changes, so it is chosen without a branch.
        const bool is_number = value_type(code) >= DXFValueReal;
        if (is_number & (length == 0)) [[unlikely]]
            return next_ascii_slowly();
        m_code = code;
        m_form = is_number ? Form::Line : Form::StringLine;
        m_line = reinterpret_cast<const char*>(value);
        m_line_length = std::min(length, room);
        FileBufferConsume(&m_stream, static_cast<int32_t>(next - start));
        count_two();
        if (code != kCommentCode) [[likely]]
            return true;
    }
}

bool DXFGroupStream::next_ascii_slowly() noexcept
{
    const int32_t room = m_size - 1;
    for (;;) {
        const char* line = nullptr;
        int32_t length = 0;
        if (!take_line(line, length))
            return end();
        count_one();
        int32_t code = 0;
        if (!parse_code(line, std::min(length, room), code))
            continue;
        if (!take_line(line, length))
            return end_in_group();
        count_one();
        if (value_type(code) >= DXFValueReal) {
            // Numbers skip empty lines; their text stays as read.
            while (length == 0) {
                if (!take_line(line, length))
                    return end_in_group();
                count_one();
            }
            m_code = code;
            if (line == m_value) {
                m_form = Form::Text;
            } else {
                m_form = Form::Line;
                m_line = line;
                m_line_length = std::min(length, room);
            }
            return true;
        }
        // A NUL in the line ends its text.
        const auto kept = static_cast<size_t>(std::min(length, room));
        m_stripped = copy_stripped(m_value, line, length_within(line, kept));
        if (code == kCommentCode)
            continue;
        m_code = code;
        m_form = Form::Text;
        return true;
    }
}

bool DXFGroupStream::next_binary() noexcept
{
    // One look at the buffer per group: the code and a value that lie whole in it are
    // taken where they lie and consumed at once. Whatever does not (a group across the
    // buffer's end, a chunk, a 64-bit integer, a code the format does not define) is
    // read again from its start the long way, which also ends the groups on a damaged
    // one.
    for (;;) {
        int32_t count = 0;
        const uint8_t* bytes = FileBufferPeek(&m_stream, &count);
        if (count < kLongestFixedGroup) [[unlikely]]
            return next_binary_slowly();
        int32_t code = 0;
        int32_t at = 1;
        if (m_encoding == DXFEncodingBinary2) {
            code = platform::load_le_i16(bytes);
            at = 2;
        } else {
            code = bytes[0];
            if (code == kWideCodeEscape) {
                code = platform::load_le_i16(bytes + 1);
                at = 3;
            }
        }
        switch (binary_form(code)) {
        case BinaryForm::Real:
            m_real = platform::load_le_f64(bytes + at);
            m_form = Form::Real;
            at += 8;
            break;
        case BinaryForm::Int16:
            m_integer = platform::load_le_i16(bytes + at);
            m_form = Form::Integer;
            at += 2;
            break;
        case BinaryForm::Int32:
            m_integer = platform::load_le_i32(bytes + at);
            m_form = Form::Integer;
            at += 4;
            break;
        case BinaryForm::Boolean:
            m_integer = bytes[at];
            m_form = Form::Integer;
            at += 1;
            break;
        case BinaryForm::String: {
            // The string ends at its first NUL, which must lie in the buffer and within
            // the value's room.
            const auto scan = static_cast<size_t>(std::min(count - at, m_size));
            const auto* text = reinterpret_cast<const char*>(bytes + at);
            const auto* nul = find_nul(text, scan);
            if (nul == nullptr)
                return next_binary_slowly();
            const auto length = static_cast<size_t>(nul - text);
            m_stripped = copy_stripped_from_buffer(m_value, m_size, text, length,
                                                   reinterpret_cast<const char*>(bytes + count));
            m_form = Form::Text;
            at += static_cast<int32_t>(length) + 1;
            break;
        }
        case BinaryForm::Int64:
        case BinaryForm::Chunk:
        case BinaryForm::None:
            return next_binary_slowly();
        }
        FileBufferConsume(&m_stream, at);
        count_two();
        if (code == kCommentCode)
            continue;
        m_code = code;
        return true;
    }
}

bool DXFGroupStream::next_other() noexcept
{
    if (m_ended)
        return false;
    if (m_encoding != DXFEncodingASCII)
        return next_binary_group();
    return next_ascii_group();
}

bool DXFGroupStream::next_ascii_lean() noexcept
{
    // The group that nearly every call meets: a code line of spaces and up to nine
    // digits and its value, both with their line ends within the buffer's first 64
    // bytes, more bytes following. Everything else (a refill, a comment, a line that is
    // no code or not in that form, a longer line, an empty number) goes to
    // next_ascii_group, which reads the same group again from its start. It holds few
    // values and makes tail calls only, so that it saves few registers on entry.
#if defined(__SSE2__)
    const uint8_t* const start = m_stream.fh_Position;
    // The buffer holds more than the window's bytes (m_lean: so does the value buffer,
    // which so takes the window's lines whole, with no cut of them).
    if (m_stream.fh_Count <= LineEnds::kWindow) [[unlikely]]
        return next_ascii_group();
    // The window's first half holds nearly every group whole; the second is looked at
    // only for a value line that goes on past it.
    const uint64_t bits = line_end_bits(start);
    const int code_length = std::countr_zero(bits);
    // At least one digit ends the line and at most nine stand before it.
    if (code_length == 0 || code_length > 9 ||
        static_cast<uint8_t>(start[code_length - 1] - '0') >= 10) [[unlikely]]
        return next_ascii_group();
    const uint8_t* p = start;
    while (*p == ' ')
        ++p;
    uint32_t number = 0;
    while (static_cast<uint8_t>(*p - '0') < 10)
        number = number * 10 + static_cast<uint32_t>(*p++ - '0');
    // Spaces and digits up to a line end, which is then the code line's.
    if (!is_line_end(*p)) [[unlikely]]
        return next_ascii_group();
    const auto code = static_cast<int32_t>(number);
    if (code == kCommentCode) [[unlikely]]
        return next_ascii_group();
    // Few values live at once from here on, so that the function keeps them in the
    // registers a call may change. A CR LF is tested with branches: a file keeps one
    // kind of line end, and a predicted branch keeps the loads of the line end off the
    // way to the next group's start.
    const uint8_t* value = p + 1;
    if (*p == '\r' && *value == '\n')
        ++value;
    // The value's line end, the first one after the code line's.
    uint64_t value_bits = bits & (~uint64_t{0} << (value - start));
    if (value_bits == 0) [[unlikely]] {
        value_bits = uint64_t{line_end_bits(start + LineEnds::kWindow / 2)} << 32;
        if (value_bits == 0)
            return next_ascii_group();
    }
    const uint8_t* const value_end = start + std::countr_zero(value_bits);
    // An empty value (no number, or an empty string) is rare: the long way takes it.
    if (value_end == value) [[unlikely]]
        return next_ascii_group();
    // The buffer holds bytes beyond the window, so a CR as its last byte can look on.
    const uint8_t* next = value_end + 1;
    if (*value_end == '\r' && *next == '\n')
        ++next;
    FileBufferConsume(&m_stream, static_cast<int32_t>(next - start));
    m_code = code;
    m_form = value_type(code) >= DXFValueReal ? Form::Line : Form::StringLine;
    m_line = reinterpret_cast<const char*>(value);
    m_line_length = static_cast<int32_t>(value_end - value);
    count_two();
    return true;
#else
    return next_ascii_group();
#endif
}

bool DXFGroupStream::next_ascii_group() noexcept
{
    return next_ascii();
}

bool DXFGroupStream::next_binary_group() noexcept
{
    return next_binary();
}

bool DXFGroupStream::next_binary_slowly() noexcept
{
    FileHandle& fh = m_stream;
    for (;;) {
        int32_t code = 0;
        uint8_t bytes[8];
        int32_t left = 0;
        if (buffered_bytes(&fh, left) == nullptr || left == 0)
            return end(); // between two groups
        if (m_encoding == DXFEncodingBinary2) {
            if (!read_exact(&fh, bytes, 2))
                return end_in_group();
            code = platform::load_le_i16(bytes);
        } else {
            if (!read_exact(&fh, bytes, 1))
                return end();
            code = bytes[0];
            // Codes beyond one byte follow the escape as a 16-bit integer.
            if (code == kWideCodeEscape) {
                if (!read_exact(&fh, bytes, 2))
                    return end_in_group();
                code = platform::load_le_i16(bytes);
            }
        }
        count_one();
        bool complete = false;
        switch (binary_form(code)) {
        case BinaryForm::String: {
            // The string ends at its first NUL: its length is that of the text.
            const int32_t length = read_string(&fh, m_value, m_size);
            complete = length >= 0;
            if (complete)
                m_stripped = copy_stripped(m_value, m_value, static_cast<size_t>(length));
            m_form = Form::Text;
            break;
        }
        case BinaryForm::Real:
            complete = read_exact(&fh, bytes, 8);
            if (complete)
                m_real = platform::load_le_f64(bytes);
            m_form = Form::Real;
            break;
        case BinaryForm::Int16:
            complete = read_exact(&fh, bytes, 2);
            if (complete)
                m_integer = platform::load_le_i16(bytes);
            m_form = Form::Integer;
            break;
        case BinaryForm::Boolean:
            complete = read_exact(&fh, bytes, 1);
            if (complete)
                m_integer = bytes[0];
            m_form = Form::Integer;
            break;
        case BinaryForm::Int32:
            complete = read_exact(&fh, bytes, 4);
            if (complete)
                m_integer = platform::load_le_i32(bytes);
            m_form = Form::Integer;
            break;
        case BinaryForm::Int64:
            complete = read_exact(&fh, bytes, 8);
            if (complete)
                store_integer64(m_value, m_size, platform::load_le_i64(bytes));
            m_form = Form::Text;
            break;
        case BinaryForm::Chunk:
            complete = read_chunk(&fh, m_value, m_size);
            m_form = Form::Text;
            break;
        case BinaryForm::None:
            // A code the format does not define (negative ones included): its value
            // cannot be sized.
            break;
        }
        if (!complete) {
            end_groups(&fh);
            return end_in_group();
        }
        count_one();
        if (code == kCommentCode)
            continue;
        m_code = code;
        return true;
    }
}

void DXFGroupStream::make_text() noexcept
{
    switch (m_form) {
    case Form::Text:
        break;
    case Form::Line:
        std::memcpy(m_value, m_line, static_cast<size_t>(m_line_length));
        m_value[m_line_length] = '\0';
        break;
    case Form::View:
        std::memcpy(m_value, m_line, static_cast<size_t>(m_line_length));
        m_value[m_line_length] = '\0';
        m_stripped = DXFStrippedEnds{};
        break;
    case Form::StringLine: {
        // The line lies in the stream's buffer, which is readable up to its unread
        // bytes' end. A NUL in the line ends its text.
        int32_t count = 0;
        const auto* rest = reinterpret_cast<const char*>(FileBufferPeek(&m_stream, &count));
        const auto kept = static_cast<size_t>(m_line_length);
        m_stripped = copy_stripped_from_buffer(m_value, m_size, m_line, length_within(m_line, kept),
                                               rest + count);
        break;
    }
    case Form::Real:
        store_real(m_value, m_size, m_real);
        break;
    case Form::Integer:
        store_integer(m_value, m_size, m_integer);
        break;
    }
    m_form = Form::Text;
}

double DXFGroupStream::real() noexcept
{
    if (m_form == Form::Line) [[likely]] {
        // The line lies in the stream's buffer, which holds at least its line end after
        // it, up to the unread bytes' end.
        int32_t count = 0;
        const auto* rest = reinterpret_cast<const char*>(FileBufferPeek(&m_stream, &count));
        return DXFTextReal(m_line, static_cast<size_t>(m_line_length), rest + count);
    }
    return real_of_other_forms();
}

double DXFGroupStream::real_of_other_forms() noexcept
{
    switch (m_form) {
    case Form::Line:
        return DXFTextReal(m_line, static_cast<size_t>(m_line_length));
    case Form::Real:
        return DXFBinaryRealValue(m_real);
    case Form::Integer:
        return static_cast<double>(m_integer);
    case Form::StringLine:
    case Form::View:
        make_text();
        break;
    case Form::Text:
        break;
    }
    return DXFTextReal(m_value, static_cast<size_t>(m_size - 1));
}

int32_t DXFGroupStream::integer() noexcept
{
    switch (m_form) {
    case Form::Line:
        return DXFTextInteger(m_line, static_cast<size_t>(m_line_length));
    case Form::Integer:
        return m_integer;
    case Form::StringLine:
    case Form::View:
    case Form::Real:
    case Form::Text:
        break;
    }
    return DXFTextInteger(text(), static_cast<size_t>(m_size - 1));
}

std::string_view DXFGroupStream::find_text_view() noexcept
{
    if (m_form == Form::StringLine) {
        // The line lies in the stream's buffer, which is readable up to its unread
        // bytes' end.
        int32_t count = 0;
        const auto* rest = reinterpret_cast<const char*>(FileBufferPeek(&m_stream, &count));
        const auto length = static_cast<size_t>(m_line_length);
        if (is_own_text(m_line, length, rest + count)) {
            m_form = Form::View;
            return {m_line, length};
        }
    }
    const char* value = text();
    return {value, std::strlen(value)};
}

// ---------------------------------------------------------------------------------------
// One group at a time

namespace {

[[nodiscard]] int32_t read_one_group(FileHandle* stream, int32_t encoding, int32_t* code,
                                     char* value, int32_t size, int32_t* ok)
{
    if (ok != nullptr)
        *ok = 0;
    if (!arguments_valid(stream, code, value, size))
        return 0;
    DXFGroupStream groups(*stream, encoding, value, size);
    if (!groups.next())
        return 0;
    groups.text();
    *code = groups.code();
    if (ok != nullptr)
        *ok = 1;
    return 1;
}

}

int32_t DXFReadGroupASCII(FileHandle* stream, int32_t* code, char* value, int32_t size,
                          int32_t* ok) noexcept
{
    return read_one_group(stream, DXFEncodingASCII, code, value, size, ok);
}

int32_t DXFReadGroupBinary(FileHandle* stream, int32_t width, int32_t* code, char* value,
                           int32_t size, int32_t* ok) noexcept
{
    if (width != DXFEncodingBinary1 && width != DXFEncodingBinary2) {
        if (ok != nullptr)
            *ok = 0;
        return 0;
    }
    return read_one_group(stream, width, code, value, size, ok);
}

}

// Byte-block functions: copy, move, fill, clear, search and compare. Lengths below 1
// and NULL blocks do nothing.

#include "osmark/strings.h"

#include "core/text/string_chars.h"

#include <cstring>

namespace {

// True when n is below 1 or either pointer is NULL. Every two-block function here returns early on
// it, so a negative int32_t length never reaches a size_t cast.
bool is_empty_request(const void* a, const void* b, int32_t n)
{
    return n < 1 || a == nullptr || b == nullptr;
}

// Each byte passes through Fold before the comparison. The first pair that differs decides the
// result through signed_difference of the folded values, so "abc" and "abd" with n = 3 stop at
// index 2. The result is 0 when all n bytes match or the request is empty.
template <uint8_t (*Fold)(char)>
int32_t compare_blocks(const void* a, const void* b, int32_t n)
{
    if (is_empty_request(a, b, n))
        return 0;
    const char* left = static_cast<const char*>(a);
    const char* right = static_cast<const char*>(b);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t l = Fold(left[i]);
        const uint8_t r = Fold(right[i]);
        if (l != r)
            return osmark::signed_difference(l, r);
    }
    return 0;
}

// The identity fold used by MemCmp turns each char into its unsigned value. Bytes 0x80 and above
// therefore take part as 128 to 255, not as negative values.
uint8_t unfolded_byte(char c)
{
    return static_cast<uint8_t>(c);
}

}

extern "C" {

// Forward byte by byte on purpose: an overlapping copy to a higher address repeats
// the first bytes, which callers may use to fill a block with a pattern.
OSMARK_API void* MemCpy(void* dst, const void* src, int32_t n) noexcept
{
    if (is_empty_request(dst, src, n))
        return dst;
    unsigned char* to = static_cast<unsigned char*>(dst);
    const unsigned char* from = static_cast<const unsigned char*>(src);
    for (int32_t i = 0; i < n; ++i)
        to[i] = from[i];
    return dst;
}

OSMARK_API void* FastMemCpy(void* dst, const void* src, int32_t n) noexcept
{
    // Lengths below 4, including negative ones, go to the byte loop. MemCpy returns dst unchanged
    // for those.
    if (n < 4)
        return MemCpy(dst, src, n);
    if (is_empty_request(dst, src, n))
        return dst;
    unsigned char* to = static_cast<unsigned char*>(dst);
    const unsigned char* from = static_cast<const unsigned char*>(src);
    // Whole words cover the first n / 4 * 4 bytes and the tail loop copies the rest. For n = 10,
    // two words copy bytes 0 to 7 and the loop copies 8 and 9.
    const int32_t words = n / 4;
    // Each word goes through a register, so an overlapping copy behaves as a word copy.
    for (int32_t i = 0; i < words; ++i) {
        uint32_t word;
        // Copying through a local with memcpy avoids unaligned or type-punned word access.
        std::memcpy(&word, from + 4 * i, sizeof word);
        std::memcpy(to + 4 * i, &word, sizeof word);
    }
    for (int32_t i = words * 4; i < n; ++i)
        to[i] = from[i];
    return dst;
}

OSMARK_API void* MemMove(void* dst, const void* src, int32_t n) noexcept
{
    if (is_empty_request(dst, src, n))
        return dst;
    std::memmove(dst, src, static_cast<size_t>(n));
    return dst;
}

OSMARK_API void* MemcCpy(void* dst, const void* src, int32_t c, int32_t n) noexcept
{
    // Unlike the other functions, an empty request gives NULL, the same result as "stop byte not
    // found".
    if (is_empty_request(dst, src, n))
        return nullptr;
    unsigned char* to = static_cast<unsigned char*>(dst);
    const unsigned char* from = static_cast<const unsigned char*>(src);
    const unsigned char stop = static_cast<unsigned char>(c);
    for (int32_t i = 0; i < n; ++i) {
        to[i] = from[i];
        // The stop byte is copied before it is tested, and the result points one past it in dst.
        // For "ab;cd" with c = ';' and n = 5, three bytes are copied and dst + 3 is returned.
        if (from[i] == stop)
            return to + i + 1;
    }
    return nullptr;
}

OSMARK_API void* MemChr(const void* p, int32_t c, int32_t n) noexcept
{
    if (p == nullptr || n < 1)
        return nullptr;
    return const_cast<void*>(std::memchr(p, static_cast<unsigned char>(c), static_cast<size_t>(n)));
}

OSMARK_API int32_t MemCmp(const void* a, const void* b, int32_t n) noexcept
{
    return compare_blocks<unfolded_byte>(a, b, n);
}

OSMARK_API int32_t MemiCmp(const void* a, const void* b, int32_t n) noexcept
{
    return compare_blocks<osmark::fold>(a, b, n);
}

OSMARK_API void* MemSet(void* p, int32_t value, int32_t n) noexcept
{
    // A NULL block or a length below 1 leaves memory untouched, and p is still returned.
    if (p != nullptr && n > 0)
        std::memset(p, static_cast<unsigned char>(value), static_cast<size_t>(n));
    return p;
}

OSMARK_API void* MemZero(void* p, int32_t n) noexcept
{
    return MemSet(p, 0, n);
}
}

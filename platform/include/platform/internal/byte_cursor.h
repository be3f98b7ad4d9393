// Little-endian fields of binary files, read byte by byte from a block of bytes (never
// by casting a struct over them), for every reader of the project's binary formats (C++
// only, not part of the C interface).
//
// ByteCursor walks a block of bytes field by field. It is sticky: once a read runs past
// the end, that read and every later one give 0 (an empty span for take) without
// moving, and ok() stays false. A reader takes a record's fields one after the other
// and checks ok() once, instead of testing the length before every field.
//
// The load_le_* functions read one field at a place the caller has already checked;
// they serve records of a fixed layout whose length is known.
//
// Everything is inline: the hot paths of the readers (binary DXF groups) compile to
// plain loads.
#ifndef PLATFORM_INTERNAL_BYTE_CURSOR_H
#define PLATFORM_INTERNAL_BYTE_CURSOR_H

#ifndef __cplusplus
#error "platform/internal/byte_cursor.h is C++ only"
#endif

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace platform {

// The unsigned field of sizeof(T) bytes at bytes, least significant byte first.
template <std::unsigned_integral T>
inline T load_le(const uint8_t* bytes) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    } else {
        T value = 0;
        for (size_t i = sizeof(T); i-- > 0;)
            value = static_cast<T>((value << 8) | bytes[i]);
        return value;
    }
}

inline uint16_t load_le_u16(const uint8_t* bytes) noexcept
{
    return load_le<uint16_t>(bytes);
}

inline uint32_t load_le_u32(const uint8_t* bytes) noexcept
{
    return load_le<uint32_t>(bytes);
}

inline uint64_t load_le_u64(const uint8_t* bytes) noexcept
{
    return load_le<uint64_t>(bytes);
}

// Signed fields are two's complement.
inline int16_t load_le_i16(const uint8_t* bytes) noexcept
{
    return static_cast<int16_t>(load_le<uint16_t>(bytes));
}

inline int32_t load_le_i32(const uint8_t* bytes) noexcept
{
    return static_cast<int32_t>(load_le<uint32_t>(bytes));
}

inline int64_t load_le_i64(const uint8_t* bytes) noexcept
{
    return static_cast<int64_t>(load_le<uint64_t>(bytes));
}

// An IEEE 754 double in the byte order of its 64-bit pattern.
inline double load_le_f64(const uint8_t* bytes) noexcept
{
    return std::bit_cast<double>(load_le<uint64_t>(bytes));
}

class ByteCursor {
public:
    constexpr ByteCursor() noexcept = default;
    // The bytes must outlive the cursor and every span it hands out.
    constexpr explicit ByteCursor(std::span<const uint8_t> bytes) noexcept : m_bytes(bytes) {}

    uint8_t u8() noexcept { return field<uint8_t>(); }
    uint16_t u16() noexcept { return field<uint16_t>(); }
    uint32_t u32() noexcept { return field<uint32_t>(); }
    uint64_t u64() noexcept { return field<uint64_t>(); }
    int8_t i8() noexcept { return static_cast<int8_t>(field<uint8_t>()); }
    int16_t i16() noexcept { return static_cast<int16_t>(field<uint16_t>()); }
    int32_t i32() noexcept { return static_cast<int32_t>(field<uint32_t>()); }
    int64_t i64() noexcept { return static_cast<int64_t>(field<uint64_t>()); }
    double f64() noexcept { return std::bit_cast<double>(field<uint64_t>()); }

    // The next count bytes as a view, moving past them.
    std::span<const uint8_t> take(size_t count) noexcept
    {
        if (!fits(count)) [[unlikely]]
            return fail_span();
        const auto part = m_bytes.subspan(m_offset, count);
        m_offset += count;
        return part;
    }

    // Moves past count bytes.
    void skip(size_t count) noexcept
    {
        if (!fits(count)) [[unlikely]] {
            m_ok = false;
            return;
        }
        m_offset += count;
    }

    // Moves past count records of size bytes each. The product is never formed, so no
    // count read from a file can wrap it.
    void skip_records(uint64_t count, uint64_t size) noexcept
    {
        if (!m_ok || (size != 0 && count > remaining() / size)) {
            m_ok = false;
            return;
        }
        m_offset += static_cast<size_t>(count * size);
    }

    // Every byte not read yet (empty after a failure).
    std::span<const uint8_t> rest() noexcept { return take(remaining()); }

    bool ok() const noexcept { return m_ok; }
    // Bytes read so far; a failed read leaves it where that read began.
    size_t offset() const noexcept { return m_offset; }
    size_t remaining() const noexcept { return m_bytes.size() - m_offset; }
    bool at_end() const noexcept { return m_offset == m_bytes.size(); }

private:
    bool fits(size_t count) const noexcept { return m_ok && count <= remaining(); }

    template <typename T>
    T field() noexcept
    {
        if (!fits(sizeof(T))) [[unlikely]]
            return fail_value<T>();
        const T value = load_le<T>(m_bytes.data() + m_offset);
        m_offset += sizeof(T);
        return value;
    }

    template <typename T>
    [[gnu::cold]] T fail_value() noexcept
    {
        m_ok = false;
        return 0;
    }

    [[gnu::cold]] std::span<const uint8_t> fail_span() noexcept
    {
        m_ok = false;
        return {};
    }

    std::span<const uint8_t> m_bytes;
    size_t m_offset = 0;
    bool m_ok = true;
};

}

#endif

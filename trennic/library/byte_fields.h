// Fields of the maker's records beyond plain numbers (which platform's ByteCursor and
// load_le_* read): NUL-terminated texts in fields of a fixed length, and the
// little-endian store that rewrites a record's words.
#ifndef TRENNIC_LIBRARY_BYTE_FIELDS_H
#define TRENNIC_LIBRARY_BYTE_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace trennic {

inline void store_u32(uint8_t* bytes, uint32_t value)
{
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

// The NUL-terminated text of a field: its bytes up to the first NUL, or the whole
// field when it holds none.
inline std::string_view field_text(std::span<const uint8_t> field)
{
    const auto* text = reinterpret_cast<const char*>(field.data());
    const void* nul = std::memchr(text, 0, field.size());
    return {text, nul == nullptr ? field.size()
                                 : static_cast<size_t>(static_cast<const char*>(nul) - text)};
}

}

#endif

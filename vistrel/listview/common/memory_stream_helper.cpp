/*
 * Reads and writes fixed little-endian records on framework streams. These are 1-byte booleans,
 * 4-byte colors and integers, 8-byte integers, 10-byte 80-bit extended floats, and length-prefixed
 * narrow strings, UTF-16 strings and embedded streams. Doubles become extended numbers through
 * exact bit manipulation, and come back with round-half-to-even rounding. Fixed-size reads never
 * raise: bytes the stream lacks read as zero. Length-prefixed reads check the stored length
 * against the bytes left, then copy in pieces through ReadBuffer. The writers produce the same
 * layouts, so reads must come in the same order as the writes.
 */
#include "listview/common/memory_stream_helper.h"

#include "framework/sysutils.h"
#include "platform/internal/byte_cursor.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

namespace vistrel::listview {

// ---- The 80-bit extended form ------------------------------------------------------------

namespace {

// The exponent biases of the two formats; the exponent field minus its bias is the power of two.
constexpr int kExtendedBias = 16383;
constexpr int kDoubleBias = 1023;

uint64_t double_bits(double value)
{
    return std::bit_cast<uint64_t>(value);
}

double double_of(uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

// Bytes 0–7 hold the mantissa, including its explicit integer bit, lowest byte first; bytes 8–9
// hold the 15-bit exponent, with the sign as the top bit.
std::array<uint8_t, 10> extended_bytes(bool negative, int exponent, uint64_t mantissa)
{
    std::array<uint8_t, 10> bytes{};
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(mantissa >> (8 * i));
    const unsigned top = (negative ? 0x8000u : 0u) | (static_cast<unsigned>(exponent) & 0x7FFFu);
    bytes[8] = static_cast<uint8_t>(top);
    bytes[9] = static_cast<uint8_t>(top >> 8);
    return bytes;
}

// m * 2^e (m not 0) as the nearest double, halves to even, with the sign.
double scaled_to_double(bool negative, uint64_t m, int64_t e)
{
    const uint64_t sign = negative ? uint64_t{1} << 63 : 0;
    const int shift = std::countl_zero(m);
    m <<= shift;
    e -= shift;
    // After normalising, m lies in [2^63, 2^64). Example: m 1, e 0 shifts by 63 to m 2^63, e -63,
    // lead 0, which is 1.0.
    int64_t lead = e + 63; // the value lies in [2^lead, 2^(lead + 1))
    if (lead > kDoubleBias)
        return double_of(sign | 0x7FF0000000000000u);
    // 53 bits stay for a normal result; fewer below the smallest normal exponent.
    int64_t drop = 11;
    // Each step of lead below -1022 drops one more bit. Example: lead -1030 drops 19 bits and
    // keeps 45.
    if (lead < 1 - kDoubleBias)
        drop += (1 - kDoubleBias) - lead;
    uint64_t kept = 0;
    // With drop above 64 kept stays 0, so the value underflows to a zero with its sign.
    if (drop < 64) {
        kept = m >> drop;
        const uint64_t rest = m & ((uint64_t{1} << drop) - 1);
        const uint64_t half = uint64_t{1} << (drop - 1);
        // Half-to-even rounding: with drop 11, half is 1024, and a rest of exactly 1024 rounds up
        // only when kept is odd.
        if (rest > half || (rest == half && (kept & 1) != 0))
            ++kept;
    } else if (drop == 64) {
        // Only the rounding can leave something: m is at least one half of the unit.
        kept = (m > (uint64_t{1} << 63)) ? 1 : 0;
    }
    if (drop > 11)
        return double_of(sign | kept); // a subnormal; 2^52 becomes the smallest normal
    // Rounding carried all 53 ones into bit 53; halving keeps the value, and the one higher
    // exponent may overflow to infinity.
    if (kept == (uint64_t{1} << 53)) {
        kept >>= 1;
        ++lead;
        if (lead > kDoubleBias)
            return double_of(sign | 0x7FF0000000000000u);
    }
    // The exponent field is lead + 1023; the mask removes the leading bit 52, which the double
    // format leaves implicit.
    const uint64_t exponent_field = static_cast<uint64_t>(lead + kDoubleBias) << 52;
    return double_of(sign | exponent_field | (kept & ((uint64_t{1} << 52) - 1)));
}

}

std::array<uint8_t, 10> DoubleToExtended(double value)
{
    const uint64_t bits = double_bits(value);
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF) {
        // Infinity, or a NaN that keeps its payload and stays quiet.
        const uint64_t mantissa =
            fraction == 0 ? uint64_t{1} << 63 : (uint64_t{3} << 62) | (fraction << 11);
        return extended_bytes(negative, 0x7FFF, mantissa);
    }
    if (exponent == 0) {
        if (fraction == 0)
            return extended_bytes(negative, 0, 0);
        // A subnormal double is a normal extended number.
        const int shift = std::countl_zero(fraction);
        // A subnormal double is fraction * 2^-1074. Example: fraction 1 shifts by 63, giving
        // mantissa 2^63 and exponent 16383 - 1074, which is again 2^-1074.
        return extended_bytes(negative, kExtendedBias + 63 - 1074 - shift, fraction << shift);
    }
    // Exact, with no rounding: the exponent is rebiased and the fraction moves up 11 bits below
    // the explicit integer bit. Example: 1.0 gives exponent 16383, mantissa 2^63.
    return extended_bytes(negative, exponent - kDoubleBias + kExtendedBias,
                          (uint64_t{1} << 63) | (fraction << 11));
}

double ExtendedToDouble(const std::array<uint8_t, 10>& bytes)
{
    platform::ByteCursor fields(bytes);
    const uint64_t mantissa = fields.u64();
    const unsigned top = fields.u16();
    const bool negative = (top & 0x8000u) != 0;
    const int exponent = static_cast<int>(top & 0x7FFFu);
    const uint64_t sign = negative ? uint64_t{1} << 63 : 0;
    if (exponent == 0x7FFF) {
        // The integer bit is ignored: a zero fraction is infinity, and anything else is a quiet
        // NaN keeping the top 52 fraction bits.
        const uint64_t fraction = mantissa & ~(uint64_t{1} << 63);
        if (fraction == 0)
            return double_of(sign | 0x7FF0000000000000u);
        return double_of(sign | 0x7FF8000000000000u |
                         ((fraction >> 11) & ((uint64_t{1} << 52) - 1)));
    }
    // A zero mantissa gives a signed zero whatever the exponent.
    if (mantissa == 0)
        return double_of(sign);
    // A zero exponent scales as the smallest one does (denormal numbers).
    const int64_t effective = exponent == 0 ? 1 : exponent;
    // Value = mantissa * 2^(exponent - 16383 - 63). Example: exponent 16383, mantissa 2^63 gives
    // 1.0. Exponents beyond the double's range turn into infinity, a subnormal or zero.
    return scaled_to_double(negative, mantissa, effective - kExtendedBias - 63);
}

// ---- Reading and writing --------------------------------------------------------------------

namespace {

[[noreturn]] void read_error()
{
    throw fw::EReadError(QStringLiteral("Stream read error"));
}

// Fills the buffer with what the stream has, zeros for the rest.
template <size_t N>
std::array<uint8_t, N> read_fixed(fw::TStream* stream)
{
    // Read's count is not checked, so a short read leaves the zero fill in place.
    std::array<uint8_t, N> bytes{};
    stream->Read(bytes.data(), static_cast<int32_t>(N));
    return bytes;
}

template <typename T>
void write_little_endian(fw::TStream* stream, T value)
{
    std::array<uint8_t, sizeof(T)> bytes{};
    // The unsigned conversion makes negative values come out in two's complement; -1 writes FF FF
    // FF FF.
    const auto bits = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// A stored length is checked against the bytes that are left before anything is
// allocated for it; a stream that cannot tell its size is read in pieces instead.
void check_length(fw::TStream* stream, int64_t length)
{
    if (length < 0)
        read_error();
    const int64_t size = stream->Size();
    const int64_t position = stream->Position();
    // Example: size 100, position 10 and length 95 exceed the 90 bytes left and raise. A negative
    // size or position skips this bound, and ReadBuffer then raises on a short read.
    if (size >= 0 && position >= 0 && length > size - position)
        read_error();
}

// Copies length bytes from the stream to the sink, in pieces, raising on a short read.
template <typename Sink>
void read_pieces(fw::TStream* stream, int64_t length, Sink&& sink)
{
    constexpr int64_t kPiece = 16 * 1024;
    // The fixed 16 KiB buffer keeps memory use the same however large the stored length is.
    std::array<uint8_t, kPiece> piece;
    while (length > 0) {
        const auto count = static_cast<int32_t>(std::min(length, kPiece));
        stream->ReadBuffer(piece.data(), count);
        sink(piece.data(), count);
        length -= count;
    }
}

}

bool TLqCommonMemoryStreamHelper::ReadBoolean(fw::TStream* S)
{
    return read_fixed<1>(S)[0] != 0;
}

fw::TColor TLqCommonMemoryStreamHelper::ReadColor(fw::TStream* S)
{
    return platform::ByteCursor(read_fixed<4>(S)).i32();
}

int32_t TLqCommonMemoryStreamHelper::ReadInteger(fw::TStream* S)
{
    return platform::ByteCursor(read_fixed<4>(S)).i32();
}

int64_t TLqCommonMemoryStreamHelper::ReadInt64(fw::TStream* S)
{
    return platform::ByteCursor(read_fixed<8>(S)).i64();
}

double TLqCommonMemoryStreamHelper::ReadExtended(fw::TStream* S)
{
    return ExtendedToDouble(read_fixed<10>(S));
}

std::string TLqCommonMemoryStreamHelper::ReadString(fw::TStream* S)
{
    // The length counts bytes; a negative length raises in check_length.
    const int32_t length = ReadInteger(S);
    check_length(S, length);
    std::string text;
    read_pieces(S, length, [&text](const uint8_t* bytes, int32_t count) {
        text.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
    });
    return text;
}

QString TLqCommonMemoryStreamHelper::ReadWideString(fw::TStream* S)
{
    const int32_t length = ReadInteger(S);
    if (length < 0)
        read_error();
    // The length counts UTF-16 units of two bytes each; doubling in int64 cannot overflow.
    check_length(S, int64_t{length} * 2);
    QString text;
    read_pieces(S, int64_t{length} * 2, [&text](const uint8_t* bytes, int32_t count) {
        // Pieces hold whole characters: both the piece and the total are even.
        for (int32_t i = 0; i + 1 < count; i += 2)
            text.append(QChar(platform::load_le_u16(bytes + i)));
    });
    return text;
}

void TLqCommonMemoryStreamHelper::ReadStream(fw::TStream* Source, fw::TStream* Target)
{
    // The target is emptied and rewound before the size is read, so a zero or negative size leaves
    // it empty and consumes only the 4-byte prefix.
    Target->SetSize(0);
    Target->SetPosition(0);
    const int32_t size = ReadInteger(Source);
    if (size <= 0)
        return;
    check_length(Source, size);
    read_pieces(Source, size, [Target](const uint8_t* bytes, int32_t count) {
        Target->WriteBuffer(bytes, count);
    });
}

void TLqCommonMemoryStreamHelper::WriteBoolean(fw::TStream* S, bool Value)
{
    // The reader takes any nonzero byte as true.
    const uint8_t byte = Value ? 1 : 0;
    S->WriteBuffer(&byte, 1);
}

void TLqCommonMemoryStreamHelper::WriteColor(fw::TStream* S, fw::TColor Value)
{
    write_little_endian<int32_t>(S, Value);
}

void TLqCommonMemoryStreamHelper::WriteInteger(fw::TStream* S, int32_t Value)
{
    write_little_endian<int32_t>(S, Value);
}

void TLqCommonMemoryStreamHelper::WriteInt64(fw::TStream* S, int64_t Value)
{
    write_little_endian<int64_t>(S, Value);
}

void TLqCommonMemoryStreamHelper::WriteExtended(fw::TStream* S, double Value)
{
    const std::array<uint8_t, 10> bytes = DoubleToExtended(Value);
    S->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TLqCommonMemoryStreamHelper::WriteString(fw::TStream* S, const std::string& Value)
{
    WriteInteger(S, static_cast<int32_t>(Value.size()));
    if (!Value.empty())
        S->WriteBuffer(Value.data(), static_cast<int32_t>(Value.size()));
}

void TLqCommonMemoryStreamHelper::WriteWideString(fw::TStream* S, const QString& Value)
{
    // The prefix counts UTF-16 units, not bytes; each unit is written low byte first, as
    // ReadWideString expects.
    WriteInteger(S, static_cast<int32_t>(Value.size()));
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(Value.size()) * 2);
    for (const QChar unit : Value) {
        bytes.push_back(static_cast<uint8_t>(unit.unicode()));
        bytes.push_back(static_cast<uint8_t>(unit.unicode() >> 8));
    }
    if (!bytes.empty())
        S->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TLqCommonMemoryStreamHelper::WriteStream(fw::TStream* Source, fw::TStream* Target)
{
    const int64_t size = Source->Size();
    // The prefix holds the low 32 bits of the source size.
    WriteInteger(Target, static_cast<int32_t>(static_cast<uint32_t>(size)));
    if (size > 0) {
        // The source is rewound so the copy starts at its beginning, matching the size in the
        // prefix.
        Source->SetPosition(0);
        Target->CopyFrom(Source, 0);
    }
}

}

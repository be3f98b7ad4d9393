// Code pages of DXF files: the decoding of their strings into UTF-8 through the system's
// converter (glibc's iconv, whose conversion modules come with the C library, with a
// table of what each byte is alone learnt from it) or, for ANSI_1252, a table of our
// own; the escapes \U+ and \M+; the TEXT control codes; and the encoding of the writer.

#include "dxf/dxf_text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

namespace halvern {

namespace {

// U+FFFD, which stands for a byte the code page does not define.
constexpr char kReplacement[] = "\xEF\xBF\xBD";
// The bytes the converter is handed first after a fresh start: a name or a short text
// whole.
constexpr size_t kFirstWindow = 64;
constexpr char32_t kLastCharacter = 0x10FFFF;
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// 0x80 to 0x9F of ANSI_1252 (0xA0 to 0xFF are the characters of the same numbers). The
// five bytes it leaves undefined stand for the control characters of their numbers, as
// Windows converts them, so that they come back as they were.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t windows1252_character(unsigned char byte) noexcept
{
    return byte >= 0x80 && byte < 0xA0 ? kWindows1252High[byte - 0x80] : byte;
}

// The byte of ANSI_1252 for a character; 0 when it has none.
unsigned char windows1252_byte(char32_t character) noexcept
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<unsigned char>(character);
    for (unsigned i = 0; i < 32; ++i) {
        if (kWindows1252High[i] == character)
            return static_cast<unsigned char>(0x80 + i);
    }
    return 0;
}

void append_utf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_surrogate(char32_t c) noexcept
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// The length of the well-formed UTF-8 sequence at text[at] (no overlong form, no
// surrogate, nothing beyond U+10FFFF) with its character; 0 when none starts there.
size_t utf8_sequence(std::string_view text, size_t at, char32_t& character) noexcept
{
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() - at < length)
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (next & 0x3F);
    }
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < least || c > kLastCharacter || is_surrogate(c))
        return 0;
    character = c;
    return length;
}

bool has_high_byte(std::string_view text) noexcept
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    }
    return false;
}

// ASCII without a backslash, which could start an escape.
bool is_plain_ascii(std::string_view text) noexcept
{
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\\')
            return false;
    }
    return true;
}

// Whether text is UTF-8 throughout and holds a character beyond ASCII.
bool is_multibyte_utf8(std::string_view text) noexcept
{
    bool multibyte = false;
    for (size_t at = 0; at < text.size();) {
        char32_t c = 0;
        const size_t length = utf8_sequence(text, at, c);
        if (length == 0)
            return false;
        multibyte = multibyte || length > 1;
        at += length;
    }
    return multibyte;
}

int hex_digit(char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Four hex digits at text[at].
bool read_hex4(std::string_view text, size_t at, uint32_t& value) noexcept
{
    if (text.size() < at + 4)
        return false;
    value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const int digit = hex_digit(text[at + i]);
        if (digit < 0)
            return false;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

// The code pages of \M+N, by N.
constexpr const char* kEscapeCodePages[] = {"CP932", "CP950", "CP949", "JOHAB", "CP936"};

// Whether text[at] starts \U+XXXX, or \M+NXXXX with N a code page.
bool is_escape(std::string_view text, size_t at) noexcept
{
    uint32_t value = 0;
    if (text.size() < at + 3 || text[at] != '\\' || text[at + 2] != '+')
        return false;
    if (text[at + 1] == 'U' || text[at + 1] == 'u')
        return read_hex4(text, at + 3, value);
    if (text[at + 1] == 'M' || text[at + 1] == 'm')
        return text.size() > at + 3 && text[at + 3] >= '1' && text[at + 3] <= '5' &&
               read_hex4(text, at + 4, value);
    return false;
}

// Converts bytes from code page into UTF-8 at out; false, appending nothing, when the
// converter cannot be had or the bytes are not one whole character of it.
bool convert_character(const char* code_page, const char* bytes, size_t count, std::string& out)
{
    iconv_t converter = iconv_open("UTF-8", code_page);
    if (converter == kNoConverter)
        return false;
    char buffer[16];
    char* in = const_cast<char*>(bytes);
    size_t in_left = count;
    char* target = buffer;
    size_t target_left = sizeof buffer;
    const size_t converted = iconv(converter, &in, &in_left, &target, &target_left);
    iconv_close(converter);
    const auto length = static_cast<size_t>(target - buffer);
    if (converted == static_cast<size_t>(-1) || in_left != 0 || length == 0)
        return false;
    // Character 0 would end the text where it stands: like \U+0000, no character.
    if (std::memchr(buffer, '\0', length) != nullptr)
        return false;
    out.append(buffer, length);
    return true;
}

// What a declared code page is to the decoder.
enum class Declared {
    Undeclared,
    Utf8,
    Converted
};

bool starts_with(std::string_view text, std::string_view prefix) noexcept
{
    return text.substr(0, prefix.size()) == prefix;
}

bool is_number(std::string_view text) noexcept
{
    if (text.empty() || text.size() > 5)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The system converter's name of a code page as $DWGCODEPAGE names it (ANSI_1251,
// DOS850, ISO8859-2, MACINTOSH, ...), written into name.
Declared converter_name(std::string_view declared, char (&name)[24]) noexcept
{
    char upper[24];
    if (declared.empty() || declared.size() >= sizeof upper)
        return Declared::Undeclared;
    for (size_t i = 0; i < declared.size(); ++i) {
        const char c = declared[i];
        upper[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    const std::string_view page(upper, declared.size());
    const auto set = [&](std::string_view prefix, std::string_view rest) {
        const size_t length = prefix.size() + rest.size();
        std::memcpy(name, prefix.data(), prefix.size());
        std::memcpy(name + prefix.size(), rest.data(), rest.size());
        name[length] = '\0';
        return Declared::Converted;
    };
    if (page == "UTF8" || page == "UTF-8")
        return Declared::Utf8;
    if (starts_with(page, "ANSI_") && is_number(page.substr(5))) {
        const std::string_view number = page.substr(5);
        if (number == "1252")
            return Declared::Undeclared;
        return number == "1361" ? set("JOHAB", "") : set("CP", number);
    }
    if (starts_with(page, "DOS") && is_number(page.substr(3)))
        return set("CP", page.substr(3));
    for (const std::string_view iso : {"ISO8859-", "ISO8859_", "ISO_8859-", "ISO-8859-"}) {
        if (starts_with(page, iso) && is_number(page.substr(iso.size())))
            return set("ISO-8859-", page.substr(iso.size()));
    }
    if (page == "MACINTOSH" || page == "MAC-ROMAN" || page == "MAC_ROMAN" || page == "MACROMAN")
        return set("MACINTOSH", "");
    if (page == "BIG5")
        return set("BIG5", "");
    if (page == "GB2312")
        return set("GBK", "");
    if (page == "KSC5601")
        return set("CP949", "");
    if (page == "JOHAB")
        return set("JOHAB", "");
    return Declared::Undeclared;
}

}

// ---------------------------------------------------------------------------------------
// Reading

// What each byte of the code page is alone, as the converter takes it at the start of a
// character.
struct DXFTextDecoder::ByteTable {
    enum class Kind : uint8_t {
        Character, // one character: its UTF-8 below
        Refused,   // no character, nor the start of one: U+FFFD below
        Lead       // the first byte of a character of two bytes or more: U+FFFD below,
                   // for a pair that the converter refuses or takes whole as it refuses it
    };
    // The UTF-8 of a byte is copied whole, and the output then advanced by its length.
    static constexpr size_t kSlot = 8;
    Kind kind[256];
    uint8_t length[256];
    char utf8[256][kSlot];
    // The pairs of a lead byte and a second byte that the converter refuses whatever
    // follows, one bit each by lead * 256 + second, NULL until it refuses one: those it
    // refuses at the lead byte (the second is read again as the next byte), and those it
    // takes whole as it refuses them (CP949 the pair A2 E8, a character of KS X 1001 that
    // CP949 lacks).
    std::unique_ptr<uint64_t[]> refused_pairs;
    std::unique_ptr<uint64_t[]> taken_pairs;

    static bool has(const std::unique_ptr<uint64_t[]>& pairs, unsigned char lead,
                    unsigned char second) noexcept
    {
        const size_t pair = size_t{lead} * 256 + second;
        return pairs != nullptr && (pairs[pair / 64] >> (pair % 64) & 1) != 0;
    }
    bool is_refused_pair(unsigned char lead, unsigned char second) const noexcept
    {
        return has(refused_pairs, lead, second);
    }
    bool is_taken_pair(unsigned char lead, unsigned char second) const noexcept
    {
        return has(taken_pairs, lead, second);
    }
};

DXFTextDecoder::DXFTextDecoder() noexcept = default;

DXFTextDecoder::~DXFTextDecoder()
{
    close();
}

void DXFTextDecoder::close() noexcept
{
    if (m_converter != nullptr)
        iconv_close(static_cast<iconv_t>(m_converter));
    m_converter = nullptr;
    m_converter_failed = false;
    m_converter_holds = false;
    m_bytes.reset();
    m_letters_are_ascii = true;
    m_remapped_ascii[0] = 0;
    m_remapped_ascii[1] = 0;
    std::fill(std::begin(m_shift_bytes), std::end(m_shift_bytes), 0);
}

void DXFTextDecoder::set_version(std::string_view version) noexcept
{
    // "AC1021" and later hold UTF-8.
    m_is_utf8_file = false;
    if (version.size() >= 6 && (version[0] == 'A' || version[0] == 'a') &&
        (version[1] == 'C' || version[1] == 'c') && is_number(version.substr(2, 4))) {
        int32_t number = 0;
        for (const char c : version.substr(2, 4))
            number = number * 10 + (c - '0');
        m_is_utf8_file = number >= 1021;
    }
}

void DXFTextDecoder::set_code_page(std::string_view name) noexcept
{
    close();
    m_converter_name[0] = '\0';
    switch (converter_name(name, m_converter_name)) {
    case Declared::Undeclared:
        m_code_page = CodePage::Undeclared;
        break;
    case Declared::Utf8:
        m_code_page = CodePage::Utf8;
        break;
    case Declared::Converted:
        m_code_page = CodePage::Converted;
        break;
    }
}

bool DXFTextDecoder::reads_ascii() const noexcept
{
    // Only a converted code page can be EBCDIC, and only in a file before R2007; one the
    // system cannot convert is read as ANSI_1252.
    return m_code_page != CodePage::Converted || m_is_utf8_file || converter() == nullptr ||
           m_letters_are_ascii;
}

bool DXFTextDecoder::is_plain(std::string_view raw) const noexcept
{
    return is_plain_ascii(raw) && reads_ascii();
}

void DXFTextDecoder::decode(std::string_view raw, std::string& out, Escapes escapes) const
{
    if (escapes == Escapes::Bytes) {
        decode_bytes(raw, out);
        return;
    }
    if (is_plain(raw) && raw.find("%%") == std::string_view::npos) {
        out += raw;
        return;
    }
    std::string bytes;
    decode_bytes(raw, bytes);
    std::string characters;
    characters.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const size_t behind = bytes[at] == '\\' ? DXFDecodeEscape(bytes, at, characters) : at;
        if (behind != at) {
            at = behind;
            continue;
        }
        characters += bytes[at++];
    }
    decode_character_numbers(characters, out);
}

const char* DXFTextDecoder::name(const char* raw, std::string& scratch) const noexcept
{
    if (raw == nullptr || is_plain(raw))
        return raw;
    try {
        scratch.clear();
        std::string bytes;
        decode_bytes(raw, bytes);
        for (size_t at = 0; at < bytes.size();) {
            const size_t behind = bytes[at] == '\\' ? DXFDecodeEscape(bytes, at, scratch) : at;
            if (behind != at) {
                at = behind;
                continue;
            }
            scratch += bytes[at++];
        }
        return scratch.c_str();
    } catch (...) {
        return raw;
    }
}

bool DXFTextDecoder::keeps_bytes(std::string_view raw) const noexcept
{
    if (m_is_utf8_file || m_code_page == CodePage::Utf8)
        return true;
    return !has_high_byte(raw) && reads_ascii();
}

void DXFTextDecoder::decode_bytes(std::string_view raw, std::string& out) const
{
    if (keeps_bytes(raw)) {
        out += raw;
        return;
    }
    if (m_code_page == CodePage::Converted) {
        convert(raw, out);
        return;
    }
    if (is_multibyte_utf8(raw)) {
        out += raw;
        return;
    }
    for (const char c : raw)
        append_utf8(windows1252_character(static_cast<unsigned char>(c)), out);
}

void* DXFTextDecoder::converter() const noexcept
{
    if (m_converter == nullptr && !m_converter_failed) {
        iconv_t converter = iconv_open("UTF-8", m_converter_name);
        if (converter == kNoConverter) {
            m_converter_failed = true;
        } else {
            m_converter = converter;
            learn_bytes(converter);
        }
    }
    return m_converter;
}

void DXFTextDecoder::learn_bytes(void* opened) const noexcept
{
    const auto converter = static_cast<iconv_t>(opened);
    m_converter_holds = false;
    std::unique_ptr<ByteTable> table(new (std::nothrow) ByteTable());
    bool is_complete = table != nullptr;
    uint64_t remapped[2] = {0, 0};
    bool letters_are_ascii = true;
    for (unsigned value = 0; value <= 0xFF; ++value) {
        char byte = static_cast<char>(value);
        char* in = &byte;
        size_t in_left = 1;
        char buffer[16];
        char* target = buffer;
        size_t target_left = sizeof buffer;
        const size_t converted = iconv(converter, &in, &in_left, &target, &target_left);
        const int error = converted == static_cast<size_t>(-1) ? errno : 0;
        // A letter may be kept until what follows shows whether an accent combines
        // with it: such a converter keeps state from one character to the next, and
        // gives the letter when it is reset. A byte given out or refused leaves the
        // converter as it was.
        if (error == 0 && target == buffer) {
            m_converter_holds = true;
            iconv(converter, nullptr, nullptr, &target, &target_left);
        }
        const auto length = static_cast<size_t>(target - buffer);
        const bool is_itself = error == 0 && length == 1 && buffer[0] == byte;
        if (value < 0x80 && error == 0 && !is_itself)
            remapped[value / 64] |= uint64_t{1} << (value % 64);
        const bool is_letter_or_digit = (value >= '0' && value <= '9') ||
                                        (value >= 'A' && value <= 'Z') ||
                                        (value >= 'a' && value <= 'z');
        if (is_letter_or_digit && !is_itself)
            letters_are_ascii = false;
        // A byte that gives nothing even then switches the converter's state (it counts
        // as a converter that holds letters back, so it is given every such byte itself).
        if (error == 0 && length == 0)
            m_shift_bytes[value / 64] |= uint64_t{1} << (value % 64);
        if (table == nullptr)
            continue;
        auto& kind = table->kind[value];
        if (error != 0) {
            kind = error == EINVAL ? ByteTable::Kind::Lead : ByteTable::Kind::Refused;
            table->length[value] = sizeof kReplacement - 1;
            std::memcpy(table->utf8[value], kReplacement, sizeof kReplacement - 1);
        } else if (length <= ByteTable::kSlot) {
            kind = ByteTable::Kind::Character;
            table->length[value] = static_cast<uint8_t>(length);
            std::memcpy(table->utf8[value], buffer, length);
        } else {
            is_complete = false;
        }
    }
    // In a code page whose letters and digits are ASCII, the escapes and %% codes of a
    // text are ASCII too, and a text without high bytes is kept as it is: a byte that the
    // converter reads as another character reads as ASCII wherever it stands for itself.
    // An EBCDIC page has its letters, and its backslash and percent sign, elsewhere; its
    // texts are the converter's throughout.
    m_letters_are_ascii = letters_are_ascii;
    if (letters_are_ascii) {
        m_remapped_ascii[0] = remapped[0];
        m_remapped_ascii[1] = remapped[1];
        for (unsigned value = 0; table != nullptr && value < 0x80; ++value) {
            if ((remapped[value / 64] >> (value % 64) & 1) == 0)
                continue;
            table->kind[value] = ByteTable::Kind::Character;
            table->length[value] = 1;
            table->utf8[value][0] = static_cast<char>(value);
        }
    }
    if (is_complete)
        m_bytes = std::move(table);
}

void DXFTextDecoder::note_refused(std::string_view raw, size_t at) const noexcept
{
    if (m_bytes == nullptr || at + 1 >= raw.size())
        return;
    const auto lead = static_cast<unsigned char>(raw[at]);
    const auto second = static_cast<unsigned char>(raw[at + 1]);
    if (m_bytes->kind[lead] != ByteTable::Kind::Lead || m_bytes->is_refused_pair(lead, second) ||
        m_bytes->is_taken_pair(lead, second))
        return;
    // Refused with what came after the pair, or the pair alone? Only the pair alone
    // refused says the pair is no character whatever follows.
    const auto converter = static_cast<iconv_t>(m_converter);
    char pair[2] = {raw[at], raw[at + 1]};
    char* in = pair;
    size_t in_left = sizeof pair;
    char buffer[16];
    char* target = buffer;
    size_t target_left = sizeof buffer;
    m_converted += sizeof pair;
    const bool refused =
        iconv(converter, &in, &in_left, &target, &target_left) == static_cast<size_t>(-1) &&
        errno == EILSEQ && target == buffer;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    // Refused at the lead byte, or taken whole.
    if (!refused || (in_left != sizeof pair && in_left != 0))
        return;
    std::unique_ptr<uint64_t[]>& pairs =
        in_left == 0 ? m_bytes->taken_pairs : m_bytes->refused_pairs;
    if (pairs == nullptr) {
        pairs.reset(new (std::nothrow) uint64_t[256 * 256 / 64]());
        if (pairs == nullptr)
            return;
    }
    const size_t index = size_t{lead} * 256 + second;
    pairs[index / 64] |= uint64_t{1} << (index % 64);
}

bool DXFTextDecoder::refuses(std::string_view bytes, int shift) const noexcept
{
    // What the converter makes of one byte alone, from its start, the table knows.
    if (bytes.size() == 1 && m_bytes != nullptr && shift < 0)
        return m_bytes->kind[static_cast<unsigned char>(bytes[0])] != ByteTable::Kind::Character;
    const auto converter = static_cast<iconv_t>(m_converter);
    if (shift >= 0)
        shift_to(shift);
    char* in = const_cast<char*>(bytes.data());
    size_t in_left = bytes.size();
    int error = 0;
    // What it gives is not kept: only whether it takes the bytes counts.
    do {
        char buffer[256];
        char* target = buffer;
        size_t target_left = sizeof buffer;
        m_converted += in_left;
        const size_t converted = iconv(converter, &in, &in_left, &target, &target_left);
        error = converted == static_cast<size_t>(-1) ? errno : 0;
        if (error == E2BIG && target == buffer)
            error = EILSEQ;
    } while (error == E2BIG);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    return error != 0;
}

int DXFTextDecoder::last_shift(std::string_view bytes, int shift) const noexcept
{
    for (size_t at = bytes.size(); at-- > 0;) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if ((m_shift_bytes[byte / 64] >> (byte % 64) & 1) != 0)
            return byte;
    }
    return shift;
}

namespace {

// Gives the converter count bytes, what it makes of them thrown away; the error it
// stopped at, 0 when none.
int give(iconv_t converter, const char* bytes, size_t count) noexcept
{
    char* in = const_cast<char*>(bytes);
    size_t in_left = count;
    char buffer[16];
    char* target = buffer;
    size_t target_left = sizeof buffer;
    const size_t converted = iconv(converter, &in, &in_left, &target, &target_left);
    return converted == static_cast<size_t>(-1) ? errno : 0;
}

}

void DXFTextDecoder::shift_to(int shift) const noexcept
{
    const auto converter = static_cast<iconv_t>(m_converter);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    const char shift_byte = static_cast<char>(shift);
    ++m_converted;
    give(converter, &shift_byte, 1);
}

size_t DXFTextDecoder::refused_in_shift(std::string_view raw, size_t at, int shift) const noexcept
{
    const auto converter = static_cast<iconv_t>(m_converter);
    shift_to(shift);
    // A lead byte that the converter finds cut off alone, in this state, starts a pair
    // (or a longer character): given one more byte at a time until it refuses them, it
    // spans the bytes it was given. Bytes cut off or refused leave its state as it was;
    // bytes it takes after all move it on, and it is given the state afresh.
    size_t span = 1;
    int error = 0;
    for (;;) {
        m_converted += span;
        error = give(converter, raw.data() + at, span);
        if (error != EINVAL || at + span >= raw.size())
            break;
        ++span;
    }
    if (error == 0)
        shift_to(shift);
    return span;
}

size_t DXFTextDecoder::next_remapped_ascii(std::string_view raw, size_t at) const noexcept
{
    if ((m_remapped_ascii[0] | m_remapped_ascii[1]) == 0)
        return raw.size();
    for (; at < raw.size(); ++at) {
        const auto byte = static_cast<unsigned char>(raw[at]);
        if (byte < 0x80 && (m_remapped_ascii[byte / 64] >> (byte % 64) & 1) != 0)
            return at;
    }
    return raw.size();
}

size_t DXFTextDecoder::convert_alone(std::string_view raw, size_t at, std::string& out,
                                     size_t& used) const
{
    const ByteTable& table = *m_bytes;
    // A letter that an accent behind it may combine with is the converter's.
    const bool are_letters_alone = !m_converter_holds;
    char* target = out.data() + used;
    const char* end = out.data() + out.size();
    size_t step = 1;
    for (; at < raw.size(); at += step) {
        const auto byte = static_cast<unsigned char>(raw[at]);
        const ByteTable::Kind kind = table.kind[byte];
        if (kind == ByteTable::Kind::Character && !are_letters_alone)
            break;
        step = 1;
        if (kind == ByteTable::Kind::Lead) {
            if (at + 1 >= raw.size())
                break;
            const auto second = static_cast<unsigned char>(raw[at + 1]);
            if (table.is_taken_pair(byte, second))
                step = 2;
            else if (!table.is_refused_pair(byte, second))
                break;
        }
        if (static_cast<size_t>(end - target) < ByteTable::kSlot) {
            used = static_cast<size_t>(target - out.data());
            make_room(out, used, ByteTable::kSlot);
            target = out.data() + used;
            end = out.data() + out.size();
        }
        std::memcpy(target, table.utf8[byte], ByteTable::kSlot);
        target += table.length[byte];
    }
    used = static_cast<size_t>(target - out.data());
    return at;
}

void DXFTextDecoder::convert(std::string_view raw, std::string& out) const
{
    void* opened = converter();
    if (opened == nullptr) {
        // The system cannot convert it: read as a file that declares nothing.
        if (is_multibyte_utf8(raw)) {
            out += raw;
            return;
        }
        for (const char c : raw)
            append_utf8(windows1252_character(static_cast<unsigned char>(c)), out);
        return;
    }
    const auto converter = static_cast<iconv_t>(opened);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    size_t at = 0;
    size_t used = out.size();
    // A byte of a code page gives at most one character of three UTF-8 bytes, and a byte
    // it refuses the three of U+FFFD: room for them all is made once.
    make_room(out, used, 4 * raw.size() + 16);
    // The next byte that the converter would read as another character than its ASCII
    // one: the converter stops before it. Sought again only once the reading is past it,
    // so that the text is gone over once.
    size_t remapped = next_remapped_ascii(raw, at);
    // The last byte the converter went over that switched its state (an EBCDIC text's
    // shift-out or shift-in), -1 before any: the table, learnt in the converter's first
    // state, no longer says what a byte is alone, and the converter is given that state
    // again where it starts afresh.
    const bool has_shifts =
        (m_shift_bytes[0] | m_shift_bytes[1] | m_shift_bytes[2] | m_shift_bytes[3]) != 0;
    int shift = -1;
    while (at < raw.size()) {
        // The bytes that stand alone, and those refused, go out from the table; the
        // converter takes over at a pair (or at a letter, when it may hold one back).
        if (m_bytes != nullptr && shift < 0) {
            at = convert_alone(raw, at, out, used);
            if (at >= raw.size())
                break;
        }
        if (remapped < at)
            remapped = next_remapped_ascii(raw, at);
        if (at == remapped) {
            // Where it stands for itself, after the letter the converter may hold back.
            make_room(out, used, 16 + 1);
            char* target = out.data() + used;
            size_t target_left = out.size() - used;
            iconv(converter, nullptr, nullptr, &target, &target_left);
            *target++ = raw[at++];
            used = static_cast<size_t>(target - out.data());
            continue;
        }
        // The converter starts afresh here (at the start, and after what it refused), and
        // runs on as far as it can, to the next byte that stands for itself or the end.
        // It is handed the text a window at a time, a few bytes after a fresh start and
        // twice as many each time it took them all, so that it is never handed much more
        // than it reads however often it stops at what it refuses. Handed the whole rest
        // of the text at each start, a converter call that looks over all it is handed
        // (as the address sanitizer's check of iconv's input does) went over the rest of
        // the text again at every refusal.
        const size_t fresh = at;
        const int fresh_shift = shift;
        size_t stop = remapped;
        size_t window = kFirstWindow;
        size_t end = std::min(stop, at + window);
        int error = 0;
        bool goes_on = false;
        do {
            if (error == E2BIG)
                make_room(out, used, out.size() - used + 1);
            char* in = const_cast<char*>(raw.data() + at);
            size_t in_left = end - at;
            char* target = out.data() + used;
            size_t target_left = out.size() - used;
            m_converted += in_left;
            const size_t converted = iconv(converter, &in, &in_left, &target, &target_left);
            error = converted == static_cast<size_t>(-1) ? errno : 0;
            used = static_cast<size_t>(target - out.data());
            const size_t went_to = static_cast<size_t>(in - raw.data());
            if (has_shifts)
                shift = last_shift(raw.substr(at, went_to - at), shift);
            at = went_to;
            goes_on = error == E2BIG;
            // The window taken, or a character cut off at its end: the next one, twice as
            // long, in the converter's state as it stands.
            if ((error == 0 || error == EINVAL) && end < stop) {
                window *= 2;
                end = std::min(stop, end + window);
                goes_on = true;
                continue;
            }
            // A character cut off where the converter was stopped may have that byte for
            // its second (JOHAB's pairs may end in 0x5C): it is given on to the next one.
            if (error == EINVAL && end < raw.size()) {
                stop = next_remapped_ascii(raw, end + 1);
                end = std::min(stop, end + window);
                goes_on = true;
            }
        } while (goes_on);
        if (error == 0) {
            if (at >= raw.size())
                break;
            continue;
        }
        // A character the code page does not define, or a lead byte without its second:
        // one replacement character where the output stands. The room behind it stays:
        // cutting the output back and growing it again filled the whole rest anew for
        // every such byte. A converter that holds a letter back gives it first, or the
        // letter was lost; the converter then starts afresh.
        make_room(out, used, 16);
        char* target = out.data() + used;
        size_t target_left = out.size() - used;
        iconv(converter, nullptr, nullptr, &target, &target_left);
        used = static_cast<size_t>(target - out.data());
        // The converter stops at what it refuses, and the reading goes on behind the
        // first byte of it; but CP949's takes the pair A2 E8 with it as it refuses it, and
        // the reading goes on behind the pair. Which of the two: the bytes it went over
        // since it started afresh, gone over alone, read whole when it stopped at what it
        // refuses.
        const bool is_taken =
            error == EILSEQ && at > fresh && refuses(raw.substr(fresh, at - fresh), fresh_shift);
        if (!is_taken)
            note_refused(raw, at);
        else if (at - fresh >= 2)
            note_refused(raw, at - 2);
        const size_t replacement = sizeof kReplacement - 1;
        make_room(out, used, replacement);
        std::memcpy(out.data() + used, kReplacement, replacement);
        used += replacement;
        // In a shift state the reading goes on behind the whole character refused (a
        // pair of a double-byte part), in the same state.
        if (!is_taken)
            at += shift < 0 ? 1 : refused_in_shift(raw, at, shift);
        else if (shift >= 0)
            shift_to(shift);
    }
    // A character the converter still holds back goes out last.
    make_room(out, used, 16);
    char* target = out.data() + used;
    size_t target_left = out.size() - used;
    iconv(converter, nullptr, nullptr, &target, &target_left);
    out.resize(static_cast<size_t>(target - out.data()));
}

void DXFTextDecoder::make_room(std::string& out, size_t used, size_t room) const
{
    if (out.size() - used >= room)
        return;
    // Grown at least twofold, so that the bytes filled stay in proportion to the text.
    const size_t size = std::max(used + room, 2 * out.size());
    m_room_made += size - out.size();
    out.resize(size);
}

bool DXFTextDecoder::append_byte(unsigned char byte, std::string& out) const
{
    void* opened = m_code_page == CodePage::Converted ? converter() : nullptr;
    if (opened == nullptr) {
        append_utf8(windows1252_character(byte), out);
        return true;
    }
    const auto converter = static_cast<iconv_t>(opened);
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char in_byte = static_cast<char>(byte);
    char* in = &in_byte;
    size_t in_left = 1;
    char buffer[16];
    char* target = buffer;
    size_t target_left = sizeof buffer;
    const size_t converted = iconv(converter, &in, &in_left, &target, &target_left);
    iconv(converter, nullptr, nullptr, &target, &target_left);
    // A lead byte of a double-byte code page is no character alone.
    if (converted == static_cast<size_t>(-1) || target == buffer)
        return false;
    out.append(buffer, static_cast<size_t>(target - buffer));
    return true;
}

void DXFTextDecoder::decode_character_numbers(std::string_view text, std::string& out) const
{
    for (size_t at = 0; at < text.size();) {
        // The characters up to the next '%' stand as they are: appended at once.
        const void* percent = std::memchr(text.data() + at, '%', text.size() - at);
        const size_t run =
            percent == nullptr
                ? text.size()
                : static_cast<size_t>(static_cast<const char*>(percent) - text.data());
        out.append(text.data() + at, run - at);
        at = run;
        if (at >= text.size())
            break;
        if (text.size() - at >= 5 && text[at] == '%' && text[at + 1] == '%') {
            // %%% is a percent sign: what follows it is no number.
            if (text[at + 2] == '%') {
                out.append(text.substr(at, 3));
                at += 3;
                continue;
            }
            int32_t number = 0;
            bool digits = true;
            for (size_t i = 2; i < 5; ++i) {
                const char c = text[at + i];
                digits = digits && c >= '0' && c <= '9';
                number = number * 10 + (c - '0');
            }
            if (digits && number >= 128 && number <= 255 &&
                append_byte(static_cast<unsigned char>(number), out)) {
                at += 5;
                continue;
            }
        }
        out += text[at++];
    }
}

size_t DXFDecodeEscape(std::string_view text, size_t at, std::string& out)
{
    if (!is_escape(text, at))
        return at;
    uint32_t value = 0;
    if (text[at + 1] == 'M' || text[at + 1] == 'm') {
        read_hex4(text, at + 4, value);
        const char bytes[2] = {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
        const char* code_page = kEscapeCodePages[text[at + 3] - '1'];
        const bool single = bytes[0] == 0;
        return convert_character(code_page, single ? bytes + 1 : bytes, single ? 1 : 2, out)
                   ? at + 8
                   : at;
    }
    read_hex4(text, at + 3, value);
    char32_t character = value;
    size_t behind = at + 7;
    // A character beyond the first 65536 comes as two halves of a surrogate pair.
    if (value >= 0xD800 && value <= 0xDBFF) {
        uint32_t low = 0;
        if (!is_escape(text, behind) || (text[behind + 1] != 'U' && text[behind + 1] != 'u') ||
            !read_hex4(text, behind + 3, low) || low < 0xDC00 || low > 0xDFFF)
            return at;
        character = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
        behind += 7;
    }
    if (character == 0 || is_surrogate(character))
        return at;
    append_utf8(character, out);
    return behind;
}

// ---------------------------------------------------------------------------------------
// Writing

namespace {

void append_escape(char32_t character, std::string& out)
{
    const auto append_unit = [&](uint32_t unit) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += "\\U+";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHex[(unit >> shift) & 0xF];
    };
    if (character < 0x10000) {
        append_unit(character);
        return;
    }
    const char32_t offset = character - 0x10000;
    append_unit(0xD800 + (offset >> 10));
    append_unit(0xDC00 + (offset & 0x3FF));
}

// With escape_all every character beyond ASCII is escaped.
void encode(std::string_view text, std::string& out, bool escape_all)
{
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            // A backslash that would start an escape is one itself.
            if (byte == '\\' && is_escape(text, at))
                out += "\\U+005C";
            else
                out += static_cast<char>(byte);
            ++at;
            continue;
        }
        char32_t character = 0;
        const size_t length = utf8_sequence(text, at, character);
        if (length == 0) {
            out += static_cast<char>(byte);
            ++at;
            continue;
        }
        const unsigned char encoded = escape_all ? 0 : windows1252_byte(character);
        if (encoded != 0)
            out += static_cast<char>(encoded);
        else
            append_escape(character, out);
        at += length;
    }
}

}

bool DXFIsPlainText(std::string_view text) noexcept
{
    return is_plain_ascii(text);
}

void DXFEncodeText(std::string_view text, std::string& out)
{
    const size_t start = out.size();
    encode(text, out, false);
    const std::string_view encoded = std::string_view(out).substr(start);
    // Bytes that a reader would take for UTF-8 are escaped instead.
    if (has_high_byte(encoded) && is_multibyte_utf8(encoded)) {
        out.resize(start);
        encode(text, out, true);
    }
}

// ---------------------------------------------------------------------------------------
// TEXT control codes

namespace {

// The character a %% code stands for, behind "%%" at text[at]; the code's length in
// length. 0 for a line switch (length 1) and for no code (length 0).
char32_t text_code(std::string_view text, size_t at, size_t& length, uint8_t& line) noexcept
{
    length = 0;
    line = 0;
    if (at >= text.size())
        return 0;
    switch (text[at]) {
    case 'd':
    case 'D':
        length = 1;
        return 0x00B0;
    case 'p':
    case 'P':
        length = 1;
        return 0x00B1;
    case 'c':
    case 'C':
        length = 1;
        return 0x2300;
    case '%':
        length = 1;
        return '%';
    case 'u':
    case 'U':
        length = 1;
        line = DXFTextUnderline;
        return 0;
    case 'o':
    case 'O':
        length = 1;
        line = DXFTextOverline;
        return 0;
    default:
        break;
    }
    if (text.size() - at < 3)
        return 0;
    int32_t number = 0;
    for (size_t i = 0; i < 3; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return 0;
        number = number * 10 + (c - '0');
    }
    // Control characters show nothing a text could mean.
    if (number < 32 || number > 255)
        return 0;
    length = 3;
    return windows1252_character(static_cast<unsigned char>(number));
}

}

bool DXFHasTextCodes(std::string_view text) noexcept
{
    return text.find("%%") != std::string_view::npos;
}

void DXFResolveTextCodes(std::string_view text, std::string& shown, std::string& lines)
{
    uint8_t on = 0;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '%' && text.size() - at >= 3 && text[at + 1] == '%') {
            size_t length = 0;
            uint8_t line = 0;
            const char32_t character = text_code(text, at + 2, length, line);
            if (length != 0) {
                on ^= line;
                if (character != 0) {
                    const size_t before = shown.size();
                    append_utf8(character, shown);
                    lines.append(shown.size() - before, static_cast<char>(on));
                }
                at += 2 + length;
                continue;
            }
        }
        shown += text[at++];
        lines += static_cast<char>(on);
    }
}

size_t DXFShownLength(std::string_view text) noexcept
{
    size_t count = 0;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == '%' && text.size() - at >= 3 && text[at + 1] == '%') {
            size_t length = 0;
            uint8_t line = 0;
            const char32_t character = text_code(text, at + 2, length, line);
            if (length != 0) {
                count += character != 0 ? 1 : 0;
                at += 2 + length;
                continue;
            }
        }
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            ++count;
        ++at;
    }
    return count;
}

}

// The text of DXF files and the library's own: how a file encodes its strings, their
// conversion to the UTF-8 the library keeps, and back.
//
// A file before R2007 (an $ACADVER below "AC1021") holds 8-bit text in the Windows or
// DOS code page that its header's $DWGCODEPAGE names; a file from R2007 on holds UTF-8.
// Either may carry characters as escapes: \U+XXXX (a Unicode character, four hex
// digits) and \M+NXXXX (a double-byte character of East Asian code page N, 1 to 5), in
// texts and in names alike. A TEXT may also give a character by its number, %%nnn.
//
// A file that declares no code page, or ANSI_1252, is read as UTF-8 where a string is
// valid multi-byte UTF-8 (scripts and older writers put UTF-8 under that declaration,
// and such byte runs almost never mean letters of ANSI_1252), else as ANSI_1252.
//
// The writer puts text into ANSI_1252, the code page its files declare (or the one a
// reader assumes when a file declares none), and writes a character that code page
// lacks as \U+XXXX; it escapes a string whole where its ANSI_1252 bytes would read back
// as UTF-8.
#ifndef HALVERN_DXF_TEXT_ENCODING_H
#define HALVERN_DXF_TEXT_ENCODING_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace halvern {

class DXFTextDecoder {
public:
    // A file that declares nothing.
    DXFTextDecoder() noexcept;
    ~DXFTextDecoder();
    DXFTextDecoder(const DXFTextDecoder&) = delete;
    DXFTextDecoder& operator=(const DXFTextDecoder&) = delete;

    // The header's $ACADVER and $DWGCODEPAGE values, as they come. A code page this
    // system cannot convert counts as none declared.
    void set_version(std::string_view version) noexcept;
    void set_code_page(std::string_view name) noexcept;

    // Whether a string of the file needs no conversion at all: ASCII without a backslash,
    // in a code page that reads such bytes as ASCII (not EBCDIC, whose converter reads
    // every string).
    bool is_plain(std::string_view raw) const noexcept;

    // Appends the UTF-8 of raw, the bytes of a string of the file, to out. Text decodes
    // the escapes and, above 127, the character numbers %%nnn of the file's code page
    // (the other %% codes stay for the renderer); Bytes converts the code page only
    // (an MTEXT's raw text, whose own escapes its codes decide). A byte that the code
    // page does not define becomes U+FFFD. May throw std::bad_alloc.
    enum class Escapes {
        Text,
        Bytes
    };
    void decode(std::string_view raw, std::string& out, Escapes escapes) const;
    // Whether decode with Bytes would append raw unchanged (ASCII of a code page that
    // reads it as ASCII, or a file of UTF-8), so that a caller can take raw itself.
    bool keeps_bytes(std::string_view raw) const noexcept;

    // A name (layer, line type, block, a referenced file): raw itself when it is plain
    // or when memory runs out, else its UTF-8 in scratch.
    const char* name(const char* raw, std::string& scratch) const noexcept;

    // Appends the character numbers %%nnn above 127 of text (already UTF-8) as the
    // file's characters to out, and the rest as it stands.
    void decode_character_numbers(std::string_view text, std::string& out) const;

    // The bytes by which the system's converter has grown the outputs it wrote, all
    // filled before it wrote them: in proportion to the texts, whatever bytes they
    // hold. For tests of that work.
    size_t room_made() const noexcept { return m_room_made; }
    // The bytes the system's converter has been handed as it read texts, whether it went
    // over them all or stopped at what it refused, some again where it refused what they
    // held: in proportion to the texts too, however often it stops. For the same tests.
    size_t bytes_converted() const noexcept { return m_converted; }

private:
    enum class CodePage : uint8_t {
        Undeclared, // ANSI_1252, unless a string is multi-byte UTF-8
        Utf8,
        Converted // through the system's converter
    };
    void decode_bytes(std::string_view raw, std::string& out) const;
    void convert(std::string_view raw, std::string& out) const;
    // Grows out, whose first used bytes are written, to hold room more behind them.
    void make_room(std::string& out, size_t used, size_t room) const;
    // Learns from the converter (an iconv_t) what each byte is alone.
    void learn_bytes(void* converter) const noexcept;
    // Whether the file's strings read the bytes of ASCII letters and digits as those
    // letters and digits, as every code page does but EBCDIC; learnt from its converter.
    bool reads_ascii() const noexcept;
    // Converts the bytes of raw from at that need no converter (each alone a character
    // that no accent combines with, refused, or a pair known to be refused, at its lead
    // byte or whole) into out behind its first used bytes; returns where the converter
    // must take over.
    size_t convert_alone(std::string_view raw, size_t at, std::string& out, size_t& used) const;
    // Notes the pair at raw[at] when the converter refuses it whatever follows: at its
    // lead byte, or taking the pair whole.
    void note_refused(std::string_view raw, size_t at) const noexcept;
    // Whether the converter, started afresh (and given the shift byte shift first, when
    // there is one: -1 for none), refuses any of bytes as it goes over them; it is started
    // afresh again after.
    bool refuses(std::string_view bytes, int shift) const noexcept;
    // The last byte of bytes that shifts the converter's state; shift when none does.
    int last_shift(std::string_view bytes, int shift) const noexcept;
    // Starts the converter afresh and gives it the shift byte shift.
    void shift_to(int shift) const noexcept;
    // After the converter, in the state the shift byte shift left it in, refused the
    // character at raw[at] and was started afresh: gives it that state again and returns
    // how many bytes the character spans in it (a pair of a double-byte part).
    size_t refused_in_shift(std::string_view raw, size_t at, int shift) const noexcept;
    // Where the next byte of raw from at on stands that the converter reads as another
    // character than its ASCII one; raw.size() when none does.
    size_t next_remapped_ascii(std::string_view raw, size_t at) const noexcept;
    // The converter of the declared code page (an iconv_t), opened on first use; NULL
    // when the system has none.
    void* converter() const noexcept;
    // The UTF-8 of one byte of the file's code page; false when it has none alone.
    bool append_byte(unsigned char byte, std::string& out) const;
    void close() noexcept;

    CodePage m_code_page = CodePage::Undeclared;
    bool m_is_utf8_file = false;
    // The system converter's name of the code page, and the converter itself, opened on
    // first use (an iconv_t).
    char m_converter_name[24] = "";
    mutable void* m_converter = nullptr;
    mutable bool m_converter_failed = false;
    // Whether the converter holds a letter back until what follows shows whether an
    // accent combines with it.
    mutable bool m_converter_holds = false;
    // What each byte of the code page is alone, learnt when the converter is opened;
    // NULL when memory ran out.
    struct ByteTable;
    mutable std::unique_ptr<ByteTable> m_bytes;
    // Whether the converter reads the letters and digits of ASCII as themselves, learnt
    // with the table: in EBCDIC it does not, and its strings are the converter's whole.
    mutable bool m_letters_are_ascii = true;
    // The bytes below 0x80 that the converter reads alone as another character than their
    // ASCII one (JOHAB 0x5C the won sign, CP864 0x25 the Arabic percent sign), one bit
    // each, learnt with the table; only in a code page whose letters and digits are
    // ASCII. In EBCDIC every byte is the converter's.
    mutable uint64_t m_remapped_ascii[2] = {0, 0};
    // The bytes that the converter takes without giving anything, not even when it is
    // reset, as they switch its state: the shift-out and shift-in around the double-byte
    // parts of an EBCDIC text. One bit each, learnt with the table.
    mutable uint64_t m_shift_bytes[4] = {0, 0, 0, 0};
    mutable size_t m_room_made = 0;
    mutable size_t m_converted = 0;
};

// Appends to out the character an escape at text[at] (a backslash) stands for, \U+XXXX
// or \M+NXXXX, and returns the position behind it; at itself, appending nothing, when no
// such escape starts there. May throw std::bad_alloc.
size_t DXFDecodeEscape(std::string_view text, size_t at, std::string& out);

// The bytes a DXF file of ANSI_1252 holds for text (UTF-8), appended to out. Bytes that
// are no UTF-8 are taken over as they are. May throw std::bad_alloc.
void DXFEncodeText(std::string_view text, std::string& out);
// Whether DXFEncodeText would give text itself: ASCII without an escape's backslash.
bool DXFIsPlainText(std::string_view text) noexcept;

// The TEXT control codes: %%d, %%p and %%c (degree, plus-minus and diameter signs),
// %%% (a percent sign), %%nnn (character nnn, above 127 of ANSI_1252), and %%u and %%o,
// which switch underlining and overlining. Appends the text shown to shown and, for each
// byte appended, its lines (a set of DXFTextLine bits) to lines; other %% pairs stay as
// written. May throw std::bad_alloc.
enum DXFTextLine : uint8_t {
    DXFTextUnderline = 1,
    DXFTextOverline = 2
};
void DXFResolveTextCodes(std::string_view text, std::string& shown, std::string& lines);
// Whether text holds a %% code at all.
bool DXFHasTextCodes(std::string_view text) noexcept;

// The characters text shows: its UTF-8 characters, a %% code counting as the one it
// stands for (none for %%u and %%o).
size_t DXFShownLength(std::string_view text) noexcept;

}

#endif

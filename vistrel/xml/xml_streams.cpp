/*
 * Moves text between a byte stream in a detected or chosen encoding and 8-bit or UTF-8 characters,
 * and adds the helpers the markup parser reads and writes through. A codec stream fixes its mode
 * on the first Read or Write: reading checks the first bytes against the signature table, and
 * writing emits the chosen encoding's byte-order mark. The ANSI and UTF-8 sides then convert one
 * character at a time. The buffered streams hold a fixed-size block of the underlying stream. The
 * cursor turns byte offsets into lines and columns, and the surplus reader hands back pushed-back
 * characters before reading on.
 */
#include "xml/xml_streams.h"

#include "xml/xml_encodings.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace vistrel {

namespace {

// The byte-order marks and the first bytes of "<?xm" in each encoding, searched in this
// order.
struct Signature {
    unsigned char bytes[4];
    int length;
    TStringEncodingType encoding;
    // True rows are byte-order marks, which are skipped when reading and written when writing;
    // false rows are the start of the text itself, which stays in the stream.
    bool mark;
};

// Order matters: FF FE 00 00 is tried before FF FE, so it reads as UCS-4 little-endian rather than
// UTF-16 little-endian.
constexpr Signature kSignatures[15] = {
    {{0x00, 0x00, 0xFE, 0xFF}, 4, seUCS4BE, true},
    {{0xFF, 0xFE, 0x00, 0x00}, 4, seUCS4LE, true},
    {{0x00, 0x00, 0xFF, 0xFE}, 4, seUCS4_2143, true},
    {{0xFE, 0xFF, 0x00, 0x00}, 4, seUCS4_3412, true},
    {{0xFE, 0xFF}, 2, seUTF16BE, true},
    {{0xFF, 0xFE}, 2, seUTF16LE, true},
    {{0xEF, 0xBB, 0xBF}, 3, seUTF8, true},
    {{0x00, 0x00, 0x00, 0x3C}, 4, seUCS4BE, false},
    {{0x3C, 0x00, 0x00, 0x00}, 4, seUCS4LE, false},
    {{0x00, 0x00, 0x3C, 0x00}, 4, seUCS4_2143, false},
    {{0x00, 0x3C, 0x00, 0x00}, 4, seUCS4_3412, false},
    {{0x00, 0x3C, 0x00, 0x3F}, 4, seUTF16BE, false},
    {{0x3C, 0x00, 0x3F, 0x00}, 4, seUTF16LE, false},
    {{0x3C, 0x3F, 0x78, 0x6D}, 4, se8Bit, false},
    {{0x4C, 0x6F, 0xA7, 0x94}, 4, seEBCDIC, false},
};

bool is_refused(TStringEncodingType encoding)
{
    // These encodings are detected only so StartReading and StartWriting can raise "Unsupported
    // ansistring encoding" for them.
    return encoding == seUCS4BE || encoding == seUCS4_2143 || encoding == seUCS4_3412 ||
           encoding == seEBCDIC;
}

[[noreturn]] void raise_stream_error(const char* message)
{
    throw fw::EStreamError(message);
}

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
int utf8_sequence_length(unsigned char lead)
{
    // For example, 0xE2 (1110 0010) starts a 3-byte sequence, and 0x9C (a continuation byte) gives
    // 0.
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

bool is_utf8_continuation_byte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// Whether the bytes are one well-formed UTF-8 character.
bool is_one_utf8_character(const std::string& bytes)
{
    // Malformed bytes decode to one "?" each, which no lead byte of a sequence is.
    const std::u16string units = Utf8ToUnicode(bytes);
    // A character above U+FFFF decodes to a high surrogate followed by one more unit.
    return units.size() == 1 ? units[0] != u'?'
                             : units.size() == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF;
}

}

int32_t StreamWrite(fw::TStream* stream, const void* buffer, int32_t offset, int32_t count)
{
    // The offset counts bytes into the buffer and does not move the stream.
    return stream->Write(static_cast<const unsigned char*>(buffer) + offset, count);
}

// ---- Codec stream ---------------------------------------------------------------------

TxdCodecStream::TxdCodecStream(fw::TStream* stream) : m_stream(stream)
{
}

void TxdCodecStream::StartReading()
{
    // The mode is set before the checks, so a later Read after a failed start does not try to
    // detect again.
    m_mode = umRead;
    if (m_stream == nullptr)
        raise_stream_error("Encoding stream unassigned");
    // A stream whose first bytes match no row is read as 8-bit text.
    m_encoding = se8Bit;
    unsigned char head[4] = {};
    // Unread bytes of head stay zero; with fewer than four bytes read, only that many are
    // compared.
    const int read = std::max(0, m_stream->Read(head, 4));
    const Signature* found = nullptr;
    for (const Signature& row : kSignatures) {
        if (std::memcmp(row.bytes, head, static_cast<size_t>(std::min(read, row.length))) == 0) {
            found = &row;
            break;
        }
    }
    m_write_bom = found != nullptr && found->mark;
    if (found != nullptr)
        m_encoding = found->encoding;
    if (is_refused(m_encoding))
        RaiseUnsupported();
    // With a mark the stream is left just past it: a UTF-8 mark with 4 bytes read seeks 3 - 4 =
    // -1, to byte 3. Without one it goes back to where it began, so "<?xm" is read as text.
    m_stream->Seek(m_write_bom ? found->length - read : -read, fw::soCurrent);
    // Set for big-endian encodings; ReadSourceUnit and WriteSourceUnit then take the high byte
    // first.
    m_swap_byte_order = m_encoding == se16BitBE || m_encoding == seUTF16BE;
}

void TxdCodecStream::StartWriting()
{
    m_mode = umWrite;
    if (m_stream == nullptr)
        raise_stream_error("Encoding stream unassigned");
    if (is_refused(m_encoding))
        RaiseUnsupported();
    // The first row of an encoding is its byte-order mark where it has one, so UTF-8 output starts
    // with EF BB BF and 8-bit output starts with no mark.
    for (const Signature& row : kSignatures) {
        if (row.encoding == m_encoding) {
            m_write_bom = row.mark;
            break;
        }
    }
    if (m_write_bom) {
        const Signature* row =
            std::find_if(std::begin(kSignatures), std::end(kSignatures),
                         [this](const Signature& s) { return s.encoding == m_encoding; });
        WriteSource(row->bytes, row->length);
    }
    m_swap_byte_order = m_encoding == se16BitBE || m_encoding == seUTF16BE;
}

int32_t TxdCodecStream::Read(void* buffer, int32_t count)
{
    // The first call of Read or Write decides the mode for the stream's whole life; mixing them
    // raises.
    if (m_mode == umUnknown)
        StartReading();
    if (m_mode != umRead)
        raise_stream_error("Cannot read from a conversion stream opened for writing");
    if (count != 1)
        raise_stream_error("Cannot read multiple chars from conversion stream at once");
    const char c = ReadByte();
    *static_cast<char*>(buffer) = c;
    // The character is stored either way, but a '\0' (end of data, or a NUL in the text) is
    // reported as nothing read.
    return c == '\0' ? 0 : 1;
}

int32_t TxdCodecStream::Write(const void* buffer, int32_t count)
{
    if (m_mode == umUnknown)
        StartWriting();
    if (m_mode != umWrite)
        raise_stream_error("Cannot write to an UTF stream opened for reading");
    WriteBytes(static_cast<const char*>(buffer), 0, count);
    return count;
}

int64_t TxdCodecStream::Seek(int64_t offset, fw::TSeekOrigin origin)
{
    // Where the stream stands and how long it is may be asked before anything was read
    // or written (a document whose first nodes write nothing asks so).
    if (origin == fw::soCurrent && offset == 0)
        return m_stream->Position();
    if (origin == fw::soEnd && offset == 0)
        return m_stream->Size();
    if (m_mode == umUnknown)
        raise_stream_error("Cannot seek before reading or writing in conversion stream");
    // Only stepping back one or two characters while reading is supported.
    if (origin == fw::soCurrent && (offset == -1 || offset == -2) && m_mode == umRead) {
        const size_t back = offset == -1 ? 1 : 2;
        if (m_buffer_pos > back) {
            // Inside a character whose UTF-8 bytes are being delivered: step back over
            // bytes of it. Going back to its start would deliver the same byte again
            // and again to a reader that steps back after each one.
            m_buffer_pos -= back;
            return 0;
        }
        // Otherwise the buffered character is dropped and the source goes back to the position
        // saved before the last or second-to-last character, so that character is decoded again
        // from its first byte.
        m_buffer.clear();
        m_buffer_pos = 0;
        m_stream->SetPosition(offset == -1 ? m_pos_min1 : m_pos_min2);
        return 0;
    }
    // A seek to the beginning is accepted but moves nothing and answers 0.
    if (origin == fw::soBeginning)
        return 0;
    raise_stream_error("Cannot perform seek on codec stream");
}

int64_t TxdCodecStream::GetSize()
{
    return m_stream->Size();
}

char TxdCodecStream::ReadByte()
{
    // The base stream delivers no characters; Read reports its '\0' as the end of data.
    return '\0';
}

void TxdCodecStream::StorePrevPositions()
{
    // Called before each character is taken from the source, so the two positions are where the
    // last two characters began; Seek by -1 or -2 returns to them.
    m_pos_min2 = m_pos_min1;
    m_pos_min1 = m_stream->Position();
}

void TxdCodecStream::WriteByte(char)
{
}

void TxdCodecStream::WriteBytes(const char* buffer, int32_t offset, int32_t count)
{
    // Each byte goes through WriteByte; the sides replace this loop where bytes pass unchanged.
    for (int32_t i = 0; i < count; ++i)
        WriteByte(buffer[offset + i]);
}

bool TxdCodecStream::ReadSourceByte(unsigned char& byte)
{
    return m_stream->Read(&byte, 1) == 1;
}

bool TxdCodecStream::ReadSourceUnit(char16_t& unit)
{
    unsigned char bytes[2] = {};
    if (m_stream->Read(bytes, 2) != 2)
        return false;
    // Swapped means big-endian: bytes 12 34 give 0x1234, or 0x3412 unswapped.
    unit = m_swap_byte_order ? static_cast<char16_t>(bytes[0] << 8 | bytes[1])
                             : static_cast<char16_t>(bytes[1] << 8 | bytes[0]);
    return true;
}

void TxdCodecStream::StepSourceBack(int64_t bytes)
{
    m_stream->Seek(-bytes, fw::soCurrent);
}

void TxdCodecStream::WriteSource(const void* bytes, int32_t count)
{
    if (StreamWrite(m_stream, bytes, 0, count) != count)
        raise_stream_error("Cannot write to output stream");
}

void TxdCodecStream::WriteSourceUnit(char16_t unit)
{
    const unsigned char high = static_cast<unsigned char>(unit >> 8);
    const unsigned char low = static_cast<unsigned char>(unit & 0xFF);
    // Low byte first unless swapped; 0x20AC is written as AC 20 little-endian and 20 AC
    // big-endian.
    const unsigned char bytes[2] = {m_swap_byte_order ? high : low, m_swap_byte_order ? low : high};
    WriteSource(bytes, 2);
}

bool TxdCodecStream::IsSixteenBit() const
{
    return m_encoding == se16BitBE || m_encoding == se16BitLE || m_encoding == seUTF16BE ||
           m_encoding == seUTF16LE;
}

void TxdCodecStream::NoteUnicodeLoss()
{
    // The handler is told only once per stream, however many characters are lost.
    if (m_warning_unicode_loss)
        return;
    m_warning_unicode_loss = true;
    if (OnUnicodeLoss)
        OnUnicodeLoss(this);
}

void TxdCodecStream::RaiseUnsupported()
{
    raise_stream_error("Unsupported ansistring encoding");
}

// ---- 8-bit text side ------------------------------------------------------------------

char TxdAnsiStream::ReadByte()
{
    const TStringEncodingType encoding = Encoding();
    // UTF-8 source bytes reach the 8-bit side unconverted, one byte per call.
    if (encoding == se8Bit || encoding == seUTF8) {
        StorePrevPositions();
        unsigned char byte = 0;
        return ReadSourceByte(byte) ? static_cast<char>(byte) : '\0';
    }
    if (!IsSixteenBit())
        RaiseUnsupported();
    StorePrevPositions();
    char16_t unit = 0;
    if (!ReadSourceUnit(unit))
        return '\0';
    const char c = UnicodeToAnsiChar(unit);
    // A '?' that did not come from a '?' marks a unit with no 8-bit equivalent.
    if (c == '?' && unit != u'?')
        NoteUnicodeLoss();
    return c;
}

void TxdAnsiStream::WriteByte(char c)
{
    const TStringEncodingType encoding = Encoding();
    if (encoding == se8Bit) {
        WriteSource(&c, 1);
    } else if (IsSixteenBit()) {
        WriteSourceUnit(AnsiCharToUnicode(static_cast<unsigned char>(c)));
    } else if (encoding == seUTF8) {
        // Each byte is converted on its own as one 8-bit character, so one byte can become up to
        // three.
        const std::string bytes = AnsiToUtf8(std::string_view(&c, 1));
        WriteSource(bytes.data(), static_cast<int32_t>(bytes.size()));
    } else {
        RaiseUnsupported();
    }
}

void TxdAnsiStream::WriteBytes(const char* buffer, int32_t offset, int32_t count)
{
    // 8-bit bytes need no conversion, so the whole range is written in one call.
    if (Encoding() == se8Bit)
        WriteSource(buffer + offset, count);
    else
        TxdCodecStream::WriteBytes(buffer, offset, count);
}

// ---- UTF-8 text side ------------------------------------------------------------------

char TxdUtf8Stream::ReadByte()
{
    // The bytes of one decoded character are handed out one per call before the source is read
    // again.
    if (m_buffer_pos < m_buffer.size())
        return m_buffer[m_buffer_pos++];
    m_buffer.clear();
    m_buffer_pos = 0;
    const TStringEncodingType encoding = Encoding();
    if (encoding == se8Bit) {
        StorePrevPositions();
        unsigned char byte = 0;
        if (!ReadSourceByte(byte))
            return '\0';
        // One 8-bit byte becomes the UTF-8 bytes of its character.
        m_buffer = AnsiToUtf8(std::string_view(reinterpret_cast<const char*>(&byte), 1));
    } else if (encoding == seUTF8) {
        StorePrevPositions();
        unsigned char lead = 0;
        if (!ReadSourceByte(lead))
            return '\0';
        m_buffer.push_back(static_cast<char>(lead));
        // For example, lead E2 then 82 AC gives the three bytes of one character; E2 followed by
        // 41 keeps only E2 and steps back so 41 is read next.
        const int length = utf8_sequence_length(lead);
        for (int i = 1; i < length; ++i) {
            unsigned char next = 0;
            if (!ReadSourceByte(next))
                break;
            if (!is_utf8_continuation_byte(next)) {
                // The next character starts here: leave it to the next read.
                StepSourceBack(1);
                break;
            }
            m_buffer.push_back(static_cast<char>(next));
        }
        // A stray continuation byte, a truncated sequence or an invalid sequence is delivered as a
        // single "?".
        if (lead >= 0x80 && !is_one_utf8_character(m_buffer))
            m_buffer = "?";
    } else if (IsSixteenBit()) {
        StorePrevPositions();
        char16_t units[2] = {};
        if (!ReadSourceUnit(units[0]))
            return '\0';
        int count = 1;
        // A high surrogate is joined with a following low surrogate into one 4-byte UTF-8
        // character.
        if (units[0] >= 0xD800 && units[0] <= 0xDBFF && ReadSourceUnit(units[1])) {
            if (units[1] >= 0xDC00 && units[1] <= 0xDFFF)
                count = 2;
            else
                StepSourceBack(2); // a lone high surrogate: its neighbour is read next
        }
        m_buffer = UnicodeToUtf8(std::u16string_view(units, static_cast<size_t>(count)));
    } else {
        RaiseUnsupported();
    }
    if (m_buffer.empty())
        return '\0';
    return m_buffer[m_buffer_pos++];
}

void TxdUtf8Stream::WriteSequence()
{
    const TStringEncodingType encoding = Encoding();
    if (encoding == se8Bit) {
        // 8-bit output converts the collected UTF-8 character; 16-bit output writes each UTF-16
        // unit it decodes to.
        const std::string ansi = Utf8ToAnsi(m_pending);
        WriteSource(ansi.data(), static_cast<int32_t>(ansi.size()));
    } else {
        for (const char16_t unit : Utf8ToUnicode(m_pending))
            WriteSourceUnit(unit);
    }
    m_pending.clear();
}

void TxdUtf8Stream::WriteByte(char c)
{
    const TStringEncodingType encoding = Encoding();
    if (encoding == seUTF8) {
        WriteSource(&c, 1);
        return;
    }
    if (encoding != se8Bit && !IsSixteenBit())
        RaiseUnsupported();
    const auto byte = static_cast<unsigned char>(c);
    if (!m_pending.empty() && !is_utf8_continuation_byte(byte)) {
        // The sequence was cut short: what it held becomes "?".
        WriteSequence();
    }
    m_pending.push_back(c);
    // Bytes are collected until the lead byte's length is reached: E2 82 AC is written as one
    // character once AC arrives.
    const int length = utf8_sequence_length(static_cast<unsigned char>(m_pending[0]));
    // A byte that starts no sequence is passed on at once, alone.
    if (length == 0 || static_cast<int>(m_pending.size()) >= length)
        WriteSequence();
}

void TxdUtf8Stream::WriteBytes(const char* buffer, int32_t offset, int32_t count)
{
    // UTF-8 bytes pass unchanged to a UTF-8 target.
    if (Encoding() == seUTF8)
        WriteSource(buffer + offset, count);
    else
        TxdCodecStream::WriteBytes(buffer, offset, count);
}

// ---- Buffered streams -----------------------------------------------------------------

TxdBufferedReadStream::TxdBufferedReadStream(fw::TStream* stream, bool owned)
    : m_stream(stream), m_buffer(std::make_unique<unsigned char[]>(kXmlBufferSize)), m_owned(owned)
{
}

TxdBufferedReadStream::~TxdBufferedReadStream()
{
    if (m_owned)
        fw::Free(m_stream);
}

void TxdBufferedReadStream::UpdateBuffer()
{
    // The position is split into a page number and an offset within it; the source is reread only
    // when the page changes, so seeks within a page cost nothing.
    const int64_t page = m_position / kXmlBufferSize;
    m_buf_pos = static_cast<int32_t>(m_position % kXmlBufferSize);
    if (page != m_page) {
        m_page = page;
        // Past the end this clamps to 0, and Read then returns 0.
        const int64_t available = m_stream->Size() - page * kXmlBufferSize;
        m_buf_size = static_cast<int32_t>(std::clamp<int64_t>(available, 0, kXmlBufferSize));
        m_stream->SetPosition(page * kXmlBufferSize);
        if (m_buf_size > 0)
            m_buf_size = std::max(0, m_stream->Read(m_buffer.get(), m_buf_size));
    }
    m_must_check = false;
}

int32_t TxdBufferedReadStream::Read(void* buffer, int32_t count)
{
    if (m_must_check)
        UpdateBuffer();
    auto* out = static_cast<unsigned char*>(buffer);
    // Fast path for single bytes; the last byte of a page goes through the loop below instead.
    if (count == 1 && m_buf_pos < m_buf_size - 1) {
        *out = m_buffer[static_cast<size_t>(m_buf_pos++)];
        ++m_position;
        return 1;
    }
    int32_t copied = 0;
    while (copied < count) {
        // Once a page is used up, m_position stands at the start of the next page, so UpdateBuffer
        // loads it.
        if (m_buf_pos >= m_buf_size) {
            UpdateBuffer();
            if (m_buf_pos >= m_buf_size)
                break; // the end of the data
        }
        const int32_t step = std::min(m_buf_size - m_buf_pos, count - copied);
        std::memcpy(out + copied, m_buffer.get() + m_buf_pos, static_cast<size_t>(step));
        copied += step;
        m_buf_pos += step;
        m_position += step;
    }
    return copied;
}

int32_t TxdBufferedReadStream::Write(const void*, int32_t)
{
    raise_stream_error("Cannot write to an UTF stream opened for reading");
}

int64_t TxdBufferedReadStream::Seek(int64_t offset, fw::TSeekOrigin origin)
{
    int64_t position = m_position;
    switch (origin) {
    case fw::soBeginning:
        position = offset;
        break;
    case fw::soCurrent:
        if (offset == 0)
            return m_position;
        position += offset;
        break;
    case fw::soEnd:
        position = m_stream->Size() + offset;
        break;
    }
    // A position before the start answers -1 and leaves the stream where it was.
    if (position < 0)
        return -1;
    m_position = position;
    // Nothing is read here; the next Read loads the page of the new position.
    m_must_check = true;
    return m_position;
}

TxdBufferedWriteStream::TxdBufferedWriteStream(fw::TStream* stream, bool owned)
    : m_stream(stream), m_buffer(std::make_unique<unsigned char[]>(kXmlBufferSize)), m_owned(owned)
{
}

TxdBufferedWriteStream::~TxdBufferedWriteStream()
{
    try {
        FlushBuffer();
    } catch (const fw::Exception&) {
        // Nobody is left to tell; callers that care flush before freeing.
    }
    if (m_owned)
        fw::Free(m_stream);
}

int32_t TxdBufferedWriteStream::Read(void*, int32_t)
{
    raise_stream_error("Cannot read from a conversion stream opened for writing");
}

int32_t TxdBufferedWriteStream::Write(const void* buffer, int32_t count)
{
    if (count < 1)
        return 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    int32_t taken = 0;
    while (taken < count) {
        // A full buffer is flushed before copying goes on, so one Write larger than the buffer is
        // passed on in several blocks.
        const int32_t step = std::min(kXmlBufferSize - m_buf_pos, count - taken);
        std::memcpy(m_buffer.get() + m_buf_pos, in + taken, static_cast<size_t>(step));
        m_buf_pos += step;
        taken += step;
        if (m_buf_pos == kXmlBufferSize)
            FlushBuffer();
    }
    m_position += taken;
    return taken;
}

int64_t TxdBufferedWriteStream::Seek(int64_t offset, fw::TSeekOrigin origin)
{
    // Only seeks that leave the position as it is are accepted; they answer the byte count written
    // so far.
    const bool stays = (origin == fw::soBeginning && offset == m_position) ||
                       (origin != fw::soBeginning && offset == 0);
    if (!stays)
        raise_stream_error("Cannot perform seek on codec stream");
    return m_position;
}

void TxdBufferedWriteStream::FlushBuffer()
{
    if (m_buf_pos == 0)
        return;
    const int32_t pending = m_buf_pos;
    // The buffer counts as empty before the write, so a raise here leaves nothing to be written
    // again by the destructor.
    m_buf_pos = 0;
    if (m_stream->Write(m_buffer.get(), pending) != pending)
        raise_stream_error("Cannot write to output stream");
}

// ---- Parser companions ----------------------------------------------------------------

void TxdTextCursor::StepBack(char c)
{
    assert(c != '\n' && c != '\r');
    // Undoes the Advance of one character that is no line break; line breaks cannot be undone
    // because the start of the line before is not kept.
    --m_offset;
    m_continuations -= (static_cast<unsigned char>(c) & 0xC0) == 0x80 ? 1 : 0;
}

void TxdTextCursor::Note(unsigned char byte)
{
    if ((byte & 0xC0) == 0x80) {
        ++m_continuations;
        return;
    }
    // Continuation bytes are counted so that UTF-8 columns count characters, not bytes.
    if (byte != '\n' && byte != '\r')
        return;
    // The line feed of a carriage return and line feed: the line broke at the return.
    if (byte != '\n' || m_carriage_return_end != m_offset - 1)
        ++m_line;
    if (byte == '\r')
        m_carriage_return_end = m_offset;
    // Columns count from here, and continuations seen before this point are left out of them.
    m_line_start = m_offset;
    m_line_continuations = m_continuations;
}

TxdTextPosition TxdTextCursor::Position() const
{
    const bool utf8 = m_utf8 || (m_codec != nullptr && m_codec->Encoding() == seUTF8);
    // For example, three bytes read since the line began, one of them a continuation byte, give
    // column 3 - 1 + 1 = 3 in UTF-8 and 4 otherwise.
    int64_t column = m_offset - m_line_start;
    if (utf8)
        column -= m_continuations - m_line_continuations;
    return TxdTextPosition{m_line, column + 1};
}

bool TxdSurplusReader::ReadChar(char& c)
{
    // Pushed-back characters come first and do not move the cursor again, since it counted them
    // when they were first read.
    if (!m_surplus.empty()) {
        c = m_surplus.front();
        m_surplus.erase(0, 1);
        return true;
    }
    if (m_stream->Read(&c, 1) != 1)
        return false;
    // The cursor only sees characters that actually came from the stream.
    if (m_cursor != nullptr)
        m_cursor->Advance(c);
    return true;
}

bool TxdSurplusReader::ReadCharSkipBlanks(char& c)
{
    while (ReadChar(c)) {
        if (c != '\t' && c != '\n' && c != '\r' && c != ' ')
            return true;
    }
    return false;
}

TxdStringStream::TxdStringStream(std::string_view text)
{
    // The size is set first so the memory is allocated in one step; the position is then reset so
    // reading starts at the first character.
    SetSize(static_cast<int64_t>(text.size()));
    if (!text.empty())
        Write(text.data(), static_cast<int32_t>(text.size()));
    SetPosition(0);
}

std::string TxdStringStream::DataString()
{
    // The whole content up to Size, wherever the position stands.
    return std::string(static_cast<const char*>(Memory()), static_cast<size_t>(Size()));
}

void TxdStringBuilder::Reallocate(size_t required)
{
    size_t capacity = m_data.size();
    // Capacity doubles until it fits: 16 with 40 required grows to 32, then 64.
    while (capacity < required)
        capacity *= 2;
    m_data.resize(capacity);
}

void TxdStringBuilder::AddChar(char c)
{
    Reallocate(m_current_idx + 1);
    m_data[m_current_idx++] = c;
}

void TxdStringBuilder::AddString(std::string_view text)
{
    if (text.empty())
        return;
    Reallocate(m_current_idx + text.size());
    std::memcpy(m_data.data() + m_current_idx, text.data(), text.size());
    m_current_idx += text.size();
}

std::string TxdStringBuilder::StringCopy(int first, int length) const
{
    // first is 1-based and the length is cut to what was added: with "abcdef", StringCopy(5, 10)
    // gives "ef"; a first of 0 or past the end gives an empty string.
    if (first < 1 || length < 1 || static_cast<size_t>(first) > m_current_idx)
        return {};
    const size_t start = static_cast<size_t>(first - 1);
    return m_data.substr(start, std::min(static_cast<size_t>(length), m_current_idx - start));
}

}

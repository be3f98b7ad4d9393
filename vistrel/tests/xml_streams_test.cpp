// The codec streams, the buffered streams and the parser's small companions.

#include "xml/xml_document.h"
#include "xml/xml_streams.h"
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace xml_streams_tests {

using namespace vistrel;

namespace {

// The message of the stream error the call raises, or "(none)".
template <typename Call>
std::string message_of(Call call)
{
    return xml_test::message_of<fw::EStreamError>(call);
}

// Everything a codec stream delivers until its zero character.
std::string read_all(TxdCodecStream& codec)
{
    std::string text;
    char c = 0;
    // The loop takes one byte per call because the codec stream refuses reads of more than one
    // character, and it stops at the first call that does not return 1.
    while (codec.Read(&c, 1) == 1)
        text.push_back(c);
    return text;
}

// Lays out each 16-bit unit low byte first and adds no mark, so callers put "\xFF\xFE" in front
// themselves when a row needs one; u"<" gives the bytes 0x3C, 0x00.
std::string utf16le(const std::u16string& text)
{
    std::string bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return bytes;
}

// Writes text through a codec of the given kind into an empty string stream and returns the bytes
// that reached that stream.
template <typename Codec>
std::string write_through(TStringEncodingType encoding, const std::string& text)
{
    TxdStringStream target("");
    {
        // The inner block destroys the codec before the target is read, so any bytes the codec
        // holds until it is destroyed are in the result.
        Codec codec(&target);
        // The encoding is set before the only Write, and the expectations below show the mark,
        // when there is one, at the very start of the output.
        codec.SetEncoding(encoding);
        codec.Write(text.data(), static_cast<int32_t>(text.size()));
    }
    return target.DataString();
}

}

TEST(XmlCodecStream, FindsTheEncodingByMarkOrFirstBytes)
{
    // Each row pairs raw input bytes with the encoding the codec must report and the text an 8-bit
    // reader gets from them.
    struct Row {
        std::string bytes;
        TStringEncodingType encoding;
        std::string text; // what an 8-bit text side reads
    };
    // The big-endian row gives its length, 6, explicitly, because the embedded zero bytes would
    // otherwise end the literal early.
    const Row rows[] = {
        {"\xEF\xBB\xBF<a/>", seUTF8, "<a/>"},
        {"<?xml?>", se8Bit, "<?xml?>"},
        {"plain", se8Bit, "plain"},
        {"\xFF\xFE" + utf16le(u"<a/>"), seUTF16LE, "<a/>"},
        {std::string("\xFE\xFF\0<\0a", 6), seUTF16BE, "<a"},
        {utf16le(u"<?x"), seUTF16LE, "<?x"}, // no mark: found by "<?" itself
    };
    // Each row gets a fresh source and codec, and Encoding is checked only after read_all has read
    // the stream; the raw bytes go into failure messages to identify the row.
    for (const Row& row : rows) {
        TxdStringStream source(row.bytes);
        TxdAnsiStream codec(&source);
        EXPECT_EQ(read_all(codec), row.text) << row.bytes;
        EXPECT_EQ(codec.Encoding(), row.encoding) << row.bytes;
    }
}

TEST(XmlCodecStream, RefusesWhatItCannotRead)
{
    {
        // An empty source matches no encoding, so the first read raises instead of returning 0.
        TxdStringStream empty("");
        TxdAnsiStream codec(&empty);
        char c = 0;
        EXPECT_EQ(message_of([&] { codec.Read(&c, 1); }), "Unsupported ansistring encoding");
    }
    {
        // One "<" looks like the start of "<" in four-byte units.
        TxdStringStream lone("<");
        TxdAnsiStream codec(&lone);
        char c = 0;
        EXPECT_EQ(message_of([&] { codec.Read(&c, 1); }), "Unsupported ansistring encoding");
        // The failed read still leaves the four-byte little-endian guess recorded as the encoding.
        EXPECT_EQ(codec.Encoding(), seUCS4LE);
    }
    {
        TxdStringStream source("<?xml");
        TxdAnsiStream codec(&source);
        // A two-byte request is refused even though the source has enough bytes, and after that
        // request a write is refused with the reading-side message.
        char two[2];
        EXPECT_EQ(message_of([&] { codec.Read(two, 2); }),
                  "Cannot read multiple chars from conversion stream at once");
        EXPECT_EQ(message_of([&] { codec.Write("x", 1); }),
                  "Cannot write to an UTF stream opened for reading");
    }
    {
        TxdStringStream source("");
        TxdAnsiStream codec(&source);
        EXPECT_EQ(codec.Position(), 0); // asking is allowed before the first read
        // Unlike Position, a seek is refused until a read or a write has happened.
        EXPECT_EQ(message_of([&] { codec.Seek(-1, fw::soCurrent); }),
                  "Cannot seek before reading or writing in conversion stream");
        // A codec over nullptr can be constructed, and the missing source is reported only when
        // the first read is attempted.
        TxdAnsiStream unassigned(nullptr);
        char c = 0;
        EXPECT_EQ(message_of([&] { unassigned.Read(&c, 1); }), "Encoding stream unassigned");
    }
}

TEST(XmlCodecStream, SixteenBitTextOnAnEightBitSide)
{
    // Six UTF-16 units follow a little-endian mark; the two equal ones at the end are the
    // characters the code page lacks.
    TxdStringStream source("\xFF\xFE" + utf16le(u"a\u00E9\u20AC\u4E2D\u4E2Db"));
    TxdAnsiStream codec(&source);
    int losses = 0;
    // The handler checks that the codec passes itself as sender and counts its calls; two lost
    // characters still give a single call.
    codec.OnUnicodeLoss = [&](fw::TObject* sender) {
        EXPECT_EQ(sender, &codec);
        ++losses;
    };
    // The euro sign is in the code page; the other two characters are not, and each
    // reads as "?" (not as its low byte), the loss told once.
    EXPECT_EQ(read_all(codec), "a\xE9\x80??b");
    // WarningUnicodeLoss stays set after the read, so the loss can be checked without a handler.
    EXPECT_EQ(losses, 1);
    EXPECT_TRUE(codec.WarningUnicodeLoss());
}

TEST(XmlCodecStream, Utf8SideReadsEveryEncodingInFull)
{
    struct Row {
        std::string bytes;
        std::string text;
    };
    // The rows cover UTF-8 passed through unchanged, broken UTF-8 with one "?" per bad spot (the
    // cut 0xE2 0x82 before "z" and the stray 0x80), 8-bit text mapped to UTF-8, a surrogate pair
    // that becomes one four-byte sequence, and a lone high surrogate that becomes "?".
    const Row rows[] = {
        {"\xEF\xBB\xBF"
         "a\xF0\x9F\x98\x80\xC3\xA9",
         "a\xF0\x9F\x98\x80\xC3\xA9"},
        {"\xEF\xBB\xBF"
         "a\xE2\x82z\x80",
         "a?z?"},                                     // cut and stray sequences
        {"<?xm\x80\xE9", "<?xm\xE2\x82\xAC\xC3\xA9"}, // 8-bit text is Windows-1252
        {"\xFF\xFE" + utf16le(u"<\U0001F600\u00E9"), "<\xF0\x9F\x98\x80\xC3\xA9"},
        {"\xFF\xFE" + utf16le(std::u16string(u"<") + char16_t(0xD800) + u"x"), "<?x"},
    };
    for (const Row& row : rows) {
        TxdStringStream source(row.bytes);
        TxdUtf8Stream codec(&source);
        // Nothing is lost on the UTF-8 side, so every readable character has to come through.
        EXPECT_EQ(read_all(codec), row.text) << row.bytes;
    }
}

TEST(XmlCodecStream, StepsBackOverTheLastTwoCharacters)
{
    // The source holds a three-byte mark, then "a", a two-byte character and "bc": 8 raw bytes.
    TxdStringStream source("\xEF\xBB\xBF"
                           "a\xC3\xA9"
                           "bc");
    TxdUtf8Stream codec(&source);
    char c = 0;
    codec.Read(&c, 1);
    codec.Read(&c, 1); // the first byte of the two-byte character
    EXPECT_EQ(static_cast<unsigned char>(c), 0xC3);
    // Two reads gave "a" and 0xC3, so stepping back 2 bytes returns to the start and read_all
    // yields all five text bytes.
    codec.Seek(-2, fw::soCurrent);
    EXPECT_EQ(read_all(codec), "a\xC3\xA9"
                               "bc");
    // Seeking to the end reports 8, the raw size including the 3 mark bytes, not the 5 text bytes.
    EXPECT_EQ(codec.Seek(0, fw::soEnd), 8);
    // A forward relative seek is refused, unlike the step back and the move to the end above.
    EXPECT_EQ(message_of([&] { codec.Seek(3, fw::soCurrent); }),
              "Cannot perform seek on codec stream");
}

TEST(XmlCodecStream, WritesMarksAndEncodings)
{
    // UTF-16 big-endian: the mark, then each character high byte first, from either side.
    EXPECT_EQ(write_through<TxdAnsiStream>(seUTF16BE, "a\x80"),
              std::string("\xFE\xFF\0a\x20\xAC", 6));
    // The 8-bit 0x80 and the three-byte UTF-8 sequence both map to the unit 0x20AC, so both sides
    // write the same six bytes.
    EXPECT_EQ(write_through<TxdUtf8Stream>(seUTF16BE, "a\xE2\x82\xAC"),
              std::string("\xFE\xFF\0a\x20\xAC", 6));
    // Four UTF-8 bytes become a surrogate pair; cut sequences "?".
    EXPECT_EQ(write_through<TxdUtf8Stream>(se16BitLE, "\xF0\x9F\x98\x80"),
              std::string("\x3D\xD8\x00\xDE", 4));
    // 0xC3 0xA9 fits the code page as 0xE9, while the cut 0xE2 0x82 before "x" and the three-byte
    // character after it each become "?".
    EXPECT_EQ(write_through<TxdUtf8Stream>(se8Bit, "\xC3\xA9\xE2\x82x\xE4\xB8\xAD"), "\xE9?x?");
    // UTF-8 output starts with its three-byte mark whichever side writes, and the 8-bit 0xE9
    // becomes 0xC3 0xA9.
    EXPECT_EQ(write_through<TxdAnsiStream>(seUTF8, "\xE9"), "\xEF\xBB\xBF\xC3\xA9");
    EXPECT_EQ(write_through<TxdUtf8Stream>(seUTF8, "\xC3\xA9"), "\xEF\xBB\xBF\xC3\xA9");
    // With an 8-bit target the 8-bit side writes no mark and changes no byte.
    EXPECT_EQ(write_through<TxdAnsiStream>(se8Bit, "plain"), "plain");

    TxdStringStream target("");
    TxdAnsiStream codec(&target);
    // An encoding the writer cannot produce fails on the first write, with the same message the
    // reading side uses.
    codec.SetEncoding(seEBCDIC);
    EXPECT_EQ(message_of([&] { codec.Write("x", 1); }), "Unsupported ansistring encoding");
}

TEST(XmlBufferedStreams, ReadAcrossPagesAndWriteInBlocks)
{
    // The data is two full pages plus 10 bytes, each byte set to i * 7 cut to a char, so data from
    // the wrong page shows as wrong bytes.
    std::string bytes(kXmlBufferSize * 2 + 10, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    TxdStringStream source(bytes);
    TxdBufferedReadStream reader(&source);
    // The first read stops 3 bytes before a page boundary, so the next read of a page plus 10
    // bytes crosses two boundaries.
    std::string head(kXmlBufferSize - 3, '\0');
    ASSERT_EQ(reader.Read(head.data(), static_cast<int32_t>(head.size())), kXmlBufferSize - 3);
    std::string across(kXmlBufferSize + 10, '\0');
    ASSERT_EQ(reader.Read(across.data(), static_cast<int32_t>(across.size())), kXmlBufferSize + 10);
    EXPECT_EQ(head + across, bytes.substr(0, head.size() + across.size()));
    std::string rest(100, '\0');
    // After 2 * kXmlBufferSize + 7 bytes only 3 remain, so a request for 100 returns 3.
    EXPECT_EQ(reader.Read(rest.data(), 100), 3);
    // An offset before the start makes Seek return -1 instead of raising.
    EXPECT_EQ(reader.Seek(-bytes.size() - 1, fw::soEnd), -1);
    // An absolute seek back into the first page works, and the next read returns the byte at
    // offset 5.
    EXPECT_EQ(reader.Seek(5, fw::soBeginning), 5);
    char c = 0;
    ASSERT_EQ(reader.Read(&c, 1), 1);
    EXPECT_EQ(c, bytes[5]);
    EXPECT_EQ(message_of([&] { reader.Write("x", 1); }),
              "Cannot write to an UTF stream opened for reading");

    TxdStringStream target("");
    {
        TxdBufferedWriteStream writer(&target);
        // The writes come in chunks of 1000, and std::min shortens the last chunk to what remains.
        for (size_t at = 0; at < bytes.size(); at += 1000)
            writer.Write(bytes.data() + at,
                         static_cast<int32_t>(std::min<size_t>(1000, bytes.size() - at)));
        // Size already equals the total while the writer is still alive.
        EXPECT_EQ(writer.Size(), static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(message_of([&] { writer.Seek(0, fw::soBeginning); }),
                  "Cannot perform seek on codec stream");
        EXPECT_EQ(message_of([&] { writer.Read(&c, 1); }),
                  "Cannot read from a conversion stream opened for writing");
    }
    // Once the writer has been destroyed at the end of the block, the target holds every byte in
    // order.
    EXPECT_EQ(target.DataString(), bytes);
}

TEST(XmlBufferedStreams, AShortWriteIsAnError)
{
    // A stream that takes nothing: the flush says so instead of losing the bytes quietly.
    class FullStream : public fw::TStream {
    public:
        // This stream reports 0 for everything, so no write into it ever succeeds.
        int32_t Read(void*, int32_t) override { return 0; }
        int32_t Write(const void*, int32_t) override { return 0; }
        int64_t Seek(int64_t, fw::TSeekOrigin) override { return 0; }
    } full;
    TxdBufferedWriteStream writer(&full);
    writer.Write("abc", 3);
    // Writing the 3 bytes does not raise; the refusal shows up only when FlushBuffer passes them
    // on and the target takes none.
    EXPECT_EQ(message_of([&] { writer.FlushBuffer(); }), "Cannot write to output stream");
}

TEST(XmlParserCompanions, SurplusStringStreamAndBuilder)
{
    TxdStringStream source(" \t\r\nxy");
    TxdSurplusReader reader(&source);
    // Surplus characters are served before any byte of the source.
    reader.SetSurplus("ab");
    char c = 0;
    ASSERT_TRUE(reader.ReadChar(c));
    EXPECT_EQ(c, 'a');
    // "b" comes straight from the surplus, and the next call passes over the space, tab, CR and LF
    // of the source to reach "x".
    ASSERT_TRUE(reader.ReadCharSkipBlanks(c));
    EXPECT_EQ(c, 'b');
    ASSERT_TRUE(reader.ReadCharSkipBlanks(c));
    EXPECT_EQ(c, 'x');
    // Reading through the surplus reader leaves the source's data unchanged.
    source.SetPosition(0);
    EXPECT_EQ(source.DataString(), " \t\r\nxy");

    TxdStringBuilder builder;
    builder.AddString("abcde");
    // StringCopy counts from 1 and clamps the count, so start 3 with 100 gives "cde", and a start
    // past the length gives an empty string.
    EXPECT_EQ(builder.StringCopy(3, 100), "cde");
    EXPECT_EQ(builder.StringCopy(9, 1), "");
    // The 200 single characters push the builder far past its first five, so its growth is
    // covered.
    for (int i = 0; i < 200; ++i)
        builder.AddChar('z');
    EXPECT_EQ(builder.Length(), 205);
    // GetChar counts from 1 as well: 205 is the last character, and 206 reads as the zero
    // character.
    EXPECT_EQ(builder.GetChar(205), 'z');
    EXPECT_EQ(builder.GetChar(206), '\0');
    // Clear empties the builder, so the next AddString starts over.
    builder.Clear();
    builder.AddString("q");
    EXPECT_EQ(builder.Value(), "q");
}

TEST(XmlCodecStream, StepsBackInsideACharacterOfSeveralBytes)
{
    // 8-bit text on a UTF-8 side: "\xFF" arrives as two bytes. A reader that takes one
    // byte and steps back one gets the second byte next, not the first again.
    TxdStringStream source("<?xm\xFFz");
    TxdUtf8Stream codec(&source);
    std::string seen;
    char c = 0;
    // These four reads pass over "<?xm", whose leading "<?" makes the input read as 8-bit text.
    for (int i = 0; i < 4; ++i)
        codec.Read(&c, 1);
    codec.Read(&c, 1);
    seen.push_back(c);
    // The second byte is read, a step back of one follows, and the same byte comes again, so seen
    // holds each byte once.
    codec.Read(&c, 1);
    codec.Seek(-1, fw::soCurrent);
    codec.Read(&c, 1);
    seen.push_back(c);
    codec.Read(&c, 1);
    seen.push_back(c);
    EXPECT_EQ(seen, "\xC3\xBFz");

    // A DOCTYPE subset with such characters ends instead of reading one for ever.
    vistrel::TXmlDocument document;
    // The document is in its UTF-8 form, so the DOCTYPE reader gets bytes above 0x7F as two-byte
    // characters, as in the first half.
    document.SetUtf8Encoded(true);
    // The subset holds two bytes above 0x7F between the brackets, and loading still has to reach
    // "]" and the root element after it.
    TxdStringStream bytes("<!DOCTYPE r [\xFF\xFE]><r/>");
    document.LoadFromStream(&bytes);
    EXPECT_EQ(document.Root()->Name(), "r");
}

}

/*
 * Tests the stream classes (the base streamclass, file, memory, string and expandable memory
 * streams) through the messages DoMethod sends: open, close, read, peek, write, seek, unget and
 * flush, along with StreamReadStr and StreamPrintf. Small helpers make a stream that is disposed
 * on scope exit, open it over a caller's block or a temporary file, and read attributes back as
 * words or text. ReadableStream and WritableStream build a stream of a named class that is already
 * open over content or ready to be written, so that one table of cases can run over every class.
 * The tests pin down positions, clamping, access by open mode, error codes, names and behaviour
 * when allocation fails.
 */
#include "osmark/classes.h"
#include "osmark/errors.h"
#include "osmark/files.h"
#include "osmark/format.h"
#include "osmark/streams.h"
#include "osmark/testing.h"
#include "test_support/allocation_sweep.h"
#include "test_support/allocation_failure.h"
#include "test_support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stream_classes_tests {

namespace {

// Lets unique_ptr dispose a stream through DisposeObject, so each stream goes away when its test
// scope ends, including after a failed ASSERT.
struct StreamDisposer {
    void operator()(Object* stream) const { DisposeObject(stream); }
};
using Stream = std::unique_ptr<Object, StreamDisposer>;

// Every stream is made with OBJA_NoRequester set to 1. The result is null when NewObject fails,
// and the tests that care check it with ASSERT_NE.
Stream make_stream(const char* class_name)
{
    return Stream(NewObject(nullptr, class_name, OBJA_NoRequester, 1));
}

// A method's 32-bit result.
template <typename... Words>
int32_t send(Object* stream, Words... words)
{
    // DoMethod answers a machine word. Narrowing it to int32_t lets results compare directly with
    // the int32_t counts and IoErr codes the tests expect.
    return static_cast<int32_t>(DoMethod(stream, words...));
}

// Builds a tag list naming the block and its size, ended by TagEnd, and sends it with SM_OPEN. The
// array lives on this frame for the length of the call. A negative size travels as its
// two's-complement word, and the stream decides what to do with it.
int32_t open_memory(Object* stream, int32_t mode, const void* buffer, int32_t size,
                    const char* name = "memory")
{
    const TagItem tags[] = {{STREAMA_Buffer, reinterpret_cast<uintptr_t>(buffer)},
                            {STREAMA_BufferSize, static_cast<uintptr_t>(size)},
                            {TagEnd, 0}};
    return send(stream, SM_OPEN, name, mode, tags);
}

// tags may be null for an open with no extra settings.
int32_t open_with(Object* stream, const char* name, int32_t mode, const TagItem* tags = nullptr)
{
    return send(stream, SM_OPEN, name, mode, tags);
}

// The length is the view's size, so embedded NULs are sent as well. The answer is the count
// written or an error code.
int32_t write_text(Object* stream, std::string_view text)
{
    return send(stream, SM_WRITE, text.data(), static_cast<int32_t>(text.size()));
}

// A read of up to length bytes as text (room for the NUL that a string stream adds).
std::string read_text(Object* stream, int32_t length, int32_t* result = nullptr)
{
    // Zero-filled, so the buffer reads as terminated whatever the stream stores.
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    const int32_t count = send(stream, SM_READ, buffer.data(), length);
    if (result != nullptr)
        *result = count;
    // A zero or negative answer, which is an error or end of stream, gives an empty string.
    // Otherwise count bytes are taken as they are, NULs included.
    return std::string(buffer.data(), count > 0 ? static_cast<size_t>(count) : 0);
}

intptr_t get_word(Object* stream, uint32_t attribute)
{
    // Seeded so that a GetAttr that answers without storing still yields a known word rather than
    // garbage.
    uintptr_t value = 0xDEADu;
    // The attribute is printed in hex when GetAttr does not answer 1, which means the class did
    // not know it.
    EXPECT_EQ(GetAttr(attribute, stream, &value), 1) << std::hex << attribute;
    return static_cast<intptr_t>(value);
}

std::string get_text(Object* stream, uint32_t attribute)
{
    const char* text = reinterpret_cast<const char*>(get_word(stream, attribute));
    // A null pointer reads as "(NULL)", so an unset name can still be compared with == instead of
    // crashing.
    return text != nullptr ? text : "(NULL)";
}

int32_t position_of(Object* stream)
{
    // On a closed stream this answers an error code instead of a position, as the closed-stream
    // checks below expect.
    return static_cast<int32_t>(get_word(stream, STREAMA_Position));
}

// The three classes that keep their content in memory. The seek, access, read and unget tests run
// over each of them.
constexpr const char* kMemoryClasses[] = {"memorysclass", "strsclass", "expandablememorysclass"};

// A stream of the named class, open for reading over content: memory and string
// streams over the bytes, an expandable stream holding a copy written into it, a file
// stream over a file holding them.
class ReadableStream {
public:
    // m_content is declared first, so it is copied before m_stream is made. Memory and string
    // streams then read from bytes that this object owns.
    ReadableStream(std::string_view class_name, std::string_view content)
        : m_content(content), m_stream(make_stream(std::string(class_name).c_str()))
    {
        // A file stream reads a temporary file holding the content, which m_file keeps alive.
        if (class_name == "filesclass") {
            m_file = std::make_unique<test_support::TempFile>("content.txt", content);
            EXPECT_EQ(open_with(get(), m_file->c_str(), FileModeRead), 0);
        } else if (class_name == "expandablememorysclass") {
            // The expandable stream is opened for update, filled, and sought back to 0 so that
            // reads start at the first byte.
            EXPECT_EQ(open_with(get(), "copy", FileModeUpdate), 0);
            // An empty content writes nothing, so the stream is left without a block; reads then
            // answer end of stream or an error, as HasNoBlockUntilItsFirstWrite shows.
            if (!content.empty()) {
                EXPECT_EQ(write_text(get(), content), static_cast<int32_t>(content.size()));
                EXPECT_EQ(send(get(), SM_SEEK, 0, 0), 0);
            }
        } else {
            // Memory and string streams read straight from m_content's bytes, so m_content must
            // not change while the stream is open.
            EXPECT_EQ(open_memory(get(), FileModeRead, m_content.data(),
                                  static_cast<int32_t>(m_content.size())),
                      0);
        }
    }

    Object* get() const { return m_stream.get(); }

private:
    // The content and the file outlive the stream, which is declared last.
    std::string m_content;
    // Null for every class except filesclass.
    std::unique_ptr<test_support::TempFile> m_file;
    Stream m_stream;
};

// A stream of the named class open for writing, and what has been written to it.
class WritableStream {
public:
    // The room of m_block, the fixed block that memory and string streams write into; the text
    // written() returns for them is at most this long.
    static constexpr int32_t kBlockSize = 32;

    // m_class is declared before m_stream, so its text is ready when make_stream takes c_str().
    explicit WritableStream(std::string_view class_name)
        : m_class(class_name), m_stream(make_stream(m_class.c_str()))
    {
        if (m_class == "filesclass") {
            m_file = std::make_unique<test_support::TempFile>("written.txt");
            EXPECT_EQ(open_with(get(), m_file->c_str(), FileModeWrite), 0);
        } else if (m_class == "expandablememorysclass") {
            EXPECT_EQ(open_with(get(), "grown", FileModeWrite), 0);
        } else {
            // Memory and string streams write into m_block, which is declared before m_stream and
            // therefore outlives it.
            EXPECT_EQ(open_memory(get(), FileModeWrite, m_block, kBlockSize), 0);
        }
    }

    Object* get() const { return m_stream.get(); }

    // For a file stream this closes the stream first so that buffered bytes reach the file, then
    // reads the file back. A second call would send SM_CLOSE again and fail its EXPECT, so call it
    // once per file stream.
    std::string written()
    {
        if (m_class == "filesclass") {
            EXPECT_EQ(send(get(), SM_CLOSE), 0);
            return m_file->text();
        }
        // The other classes are read straight from their block. The expandable stream's content
        // length is STREAMA_Size. For the fixed block it is the position, since writes advance it
        // from 0 and the block's size is only its room.
        const auto* block = reinterpret_cast<const char*>(get_word(get(), STREAMA_Buffer));
        const auto size =
            static_cast<size_t>(m_class == "expandablememorysclass" ? get_word(get(), STREAMA_Size)
                                                                    : position_of(get()));
        // An expandable stream that was never written has no block, which gives the empty text.
        return block != nullptr ? std::string(block, size) : std::string();
    }

private:
    std::string m_class;
    // Zero-filled, so text written without a terminator is still followed by NULs.
    char m_block[kBlockSize] = {};
    std::unique_ptr<test_support::TempFile> m_file;
    // Declared last, so it is destroyed first, before the block and the file it may use.
    Stream m_stream;
};

// A missing buffer in a message.
char* const kNoBuffer = nullptr;

// The answer expected from one StreamReadStr call and the text it should leave in the buffer.
struct Line {
    int32_t result;
    const char* text;
};

// ---------------------------------------------------------------------------------
// Reading lines

TEST(StreamReadStr, ReadsLinesFromEveryKindOfStream)
{
    // size is the room passed to StreamReadStr, terminator included.
    struct Case {
        const char* what;
        std::string_view content;
        int32_t size;
        std::vector<Line> lines;
    };
    // Worked case: "abcdef\n" with size 3 leaves room for 2 characters and the NUL, giving "ab",
    // "cd" and "ef", each answering 2. The newline on its own then makes an empty line answering
    // 0, and the end answers -1 with an empty text.
    const Case cases[] = {
        {"CR LF ends a line", "ab\r\ncd", 16, {{2, "ab"}, {2, "cd"}, {-1, ""}}},
        // The byte after a lone CR is given back, by a memory stream too.
        {"a lone CR ends a line", "ab\rcd", 16, {{2, "ab"}, {2, "cd"}, {-1, ""}}},
        {"a long line is cut at the room",
         "abcdef\n",
         3,
         {{2, "ab"}, {2, "cd"}, {2, "ef"}, {0, ""}, {-1, ""}}},
        {"empty lines of every ending",
         "\n\r\n\rx",
         8,
         {{0, ""}, {0, ""}, {0, ""}, {1, "x"}, {-1, ""}}},
        {"a CR at the end", "x\r", 8, {{1, "x"}, {-1, ""}}},
        {"an empty stream", "", 8, {{-1, ""}}},
    };
    // The same cases run over all four classes, so line endings must behave alike whatever holds
    // the bytes.
    for (const char* class_name :
         {"memorysclass", "strsclass", "expandablememorysclass", "filesclass"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(class_name) + ": " + c.what);
            ReadableStream stream(class_name, c.content);
            for (const Line& line : c.lines) {
                char buffer[32];
                // Filled with 'z' so that EXPECT_STREQ fails unless StreamReadStr terminates what
                // it stores, even at the end of the stream, where it answers -1 with empty text.
                std::memset(buffer, 'z', sizeof buffer);
                EXPECT_EQ(StreamReadStr(stream.get(), buffer, c.size), line.result);
                EXPECT_STREQ(buffer, line.text);
            }
        }
    }
}

TEST(StreamReadStr, RefusesWhatItCannotReadInto)
{
    ReadableStream stream("memorysclass", "ab\n");
    char buffer[8] = "zzzzzzz";
    // A null stream and a null buffer both answer -1.
    EXPECT_EQ(StreamReadStr(nullptr, buffer, 8), -1);
    EXPECT_EQ(StreamReadStr(stream.get(), nullptr, 8), -1);
    // No room at all answers 0 and leaves the buffer untouched.
    EXPECT_EQ(StreamReadStr(stream.get(), buffer, 0), 0);
    EXPECT_STREQ(buffer, "zzzzzzz");
    // Room for the terminator only: an empty line, and nothing taken from the stream.
    EXPECT_EQ(StreamReadStr(stream.get(), buffer, 1), 0);
    EXPECT_STREQ(buffer, "");
    // The size-1 call took nothing, so the whole first line is still there.
    EXPECT_EQ(StreamReadStr(stream.get(), buffer, 8), 2);
    EXPECT_STREQ(buffer, "ab");

    // A stream that was never opened answers -1, as at the end of a stream.
    Stream closed = make_stream("memorysclass");
    EXPECT_EQ(StreamReadStr(closed.get(), buffer, 8), -1);
}

// ---------------------------------------------------------------------------------
// Memory streams

TEST(MemoryStream, WithoutABlockAllocatesOneOfTheSizeAndNeverGrows)
{
    Stream stream = make_stream("memorysclass");
    // No STREAMA_Buffer is given, only a size, so the stream allocates 10 bytes of its own and
    // marks them STREAM_ACCESS_OWNED.
    const TagItem tags[] = {{STREAMA_BufferSize, 10}, {TagEnd, 0}};
    ASSERT_EQ(open_with(stream.get(), "own", FileModeWrite, tags), 0);
    EXPECT_EQ(get_word(stream.get(), STREAMA_Flags), STREAM_ACCESS_WRITE | STREAM_ACCESS_OWNED);
    EXPECT_EQ(get_word(stream.get(), STREAMA_Size), 10);
    const auto* block = reinterpret_cast<const char*>(get_word(stream.get(), STREAMA_Buffer));
    ASSERT_NE(block, nullptr);

    // 15 bytes are offered but only 10 fit: the answer is 10 and the position stops at the end of
    // the block.
    EXPECT_EQ(write_text(stream.get(), "0123456789abcde"), 10);
    EXPECT_EQ(position_of(stream.get()), 10);
    // A full block answers 0 rather than an error.
    EXPECT_EQ(write_text(stream.get(), "x"), 0);
    // The byte beyond the content keeps the content terminated.
    EXPECT_STREQ(block, "0123456789");

    EXPECT_EQ(send(stream.get(), SM_CLOSE), 0);
    // Closing clears the block and the flags, and a second close finds nothing open.
    EXPECT_EQ(get_word(stream.get(), STREAMA_Buffer), 0);
    EXPECT_EQ(get_word(stream.get(), STREAMA_Flags), 0);
    EXPECT_EQ(send(stream.get(), SM_CLOSE), IoErrObjectInvalid);
}

TEST(MemoryStream, OpenRefusesAnOpenStreamAndAMissingBlock)
{
    char block[4] = "abc";
    char other[4] = "xyz";
    Stream stream = make_stream("memorysclass");
    ASSERT_EQ(open_memory(stream.get(), FileModeRead, block, 3, "first"), 0);
    // A second open on an open stream is refused, and the first block and name stay in place.
    EXPECT_EQ(open_memory(stream.get(), FileModeRead, other, 3, "second"), IoErrObjectInUse);
    EXPECT_EQ(get_word(stream.get(), STREAMA_Buffer), reinterpret_cast<intptr_t>(block));
    EXPECT_EQ(get_text(stream.get(), STREAMA_Name), "first");

    // Neither a block nor a size to allocate one: the stream could not be used.
    Stream empty = make_stream("memorysclass");
    // A null block with a size of 0 or a negative size is refused, and the stream stays closed, as
    // the failed write shows.
    EXPECT_EQ(open_memory(empty.get(), FileModeWrite, nullptr, 0), IoErrRequiredArgMissing);
    EXPECT_EQ(open_memory(empty.get(), FileModeWrite, nullptr, -4), IoErrRequiredArgMissing);
    EXPECT_EQ(write_text(empty.get(), "a"), IoErrObjectInvalid);
}

TEST(MemoryStream, OpenThatRunsOutOfMemoryLeavesTheStreamClosed)
{
    const TagItem tags[] = {{STREAMA_BufferSize, 10}, {TagEnd, 0}};
    // Every allocation of the open fails in turn, once and from there on: the stream is
    // open with its name, or closed with none.
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            Stream stream = make_stream("memorysclass");
            // Only the open is passed to arm, so the failures hit the open's allocations and never
            // the making of the stream.
            const int32_t result =
                arm([&] { return open_with(stream.get(), "named", FileModeWrite, tags); });
            // A successful run answers the stored name, and a failed one answers nullopt.
            if (result == 0)
                return get_text(stream.get(), STREAMA_Name);
            // A failed open must answer IoErrNoMemory and leave neither a block nor a name behind.
            EXPECT_EQ(result, IoErrNoMemory);
            EXPECT_EQ(get_word(stream.get(), STREAMA_Buffer), 0);
            EXPECT_EQ(get_word(stream.get(), STREAMA_Name), 0);
            EXPECT_EQ(write_text(stream.get(), "a"), IoErrObjectInvalid);
            return std::nullopt;
        });
}

TEST(MemoryStream, PositionIsKeptWithinTheContent)
{
    // Eleven bytes hold the ten digits and their terminator; the stream is told the size is 10.
    char block[11] = "0123456789";
    struct Case {
        const char* what;
        bool at_open; // given with the open message, else set afterwards
        int32_t position;
        int32_t expected;
    };
    const Case cases[] = {
        {"open at 5", true, 5, 5},
        {"open past the end", true, 20, 10},
        {"open before the start", true, -3, 0},
        {"set to 5", false, 5, 5},
        {"set past the end", false, 20, 10},
        {"set before the start", false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Stream stream = make_stream("memorysclass");
        // When the position is not given at open, its entry is turned into TagIgnore, so the array
        // keeps its shape and the value is skipped.
        const TagItem tags[] = {{STREAMA_Buffer, reinterpret_cast<uintptr_t>(block)},
                                {STREAMA_BufferSize, 10},
                                {c.at_open ? Tag{STREAMA_Position} : Tag{TagIgnore},
                                 static_cast<uintptr_t>(c.position)},
                                {TagEnd, 0}};
        ASSERT_EQ(open_with(stream.get(), "digits", FileModeRead, tags), 0);
        if (!c.at_open)
            SetAttrs(stream.get(), nullptr, STREAMA_Position, c.position);
        // The position is clamped to the content: 20 becomes 10 and -3 becomes 0, whether it is
        // given at open or set afterwards.
        EXPECT_EQ(position_of(stream.get()), c.expected);
        // One byte is read at the clamped position, and none at 10, the end.
        EXPECT_EQ(read_text(stream.get(), 1),
                  std::string(block + c.expected, c.expected < 10 ? 1 : 0));
    }

    // A closed stream has no position: its seek fails and the setting changes nothing.
    Stream closed = make_stream("memorysclass");
    // Setting the position of a never-opened stream does not open it; reading the position still
    // answers IoErrObjectInvalid.
    SetAttrs(closed.get(), nullptr, STREAMA_Position, 5);
    EXPECT_EQ(position_of(closed.get()), IoErrObjectInvalid);
}

TEST(MemoryStream, SeekModes)
{
    const char content[] = "0123456789";
    // mode 0 counts from the start, 1 from the current position and 2 from the end; other modes
    // are tested too.
    struct Case {
        int32_t offset;
        int32_t mode;
        int32_t expected;
    };
    // From position 4 in 10 bytes.
    const Case cases[] = {
        {3, 0, 3},  {3, 1, 7}, {-2, 2, 8}, {5, 2, 10},         {-100, 1, 0},      {100, 0, 10},
        {-1, 0, 0}, {3, 7, 4}, {3, -1, 4}, {INT32_MAX, 1, 10}, {INT32_MIN, 2, 0},
    };
    for (const char* class_name : kMemoryClasses) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(class_name) + " offset " + std::to_string(c.offset) +
                         " mode " + std::to_string(c.mode));
            ReadableStream stream(class_name, std::string_view(content, 10));
            // The seek answers the new position, here 4, which is the start of every case.
            ASSERT_EQ(send(stream.get(), SM_SEEK, 4, 0), 4);
            // Traced from 4 in 10 bytes: 3 from the current position gives 7, and -2 from the end
            // gives 8. 5 from the end would be 15 and clamps to 10, and -100 from the current
            // position clamps to 0. Modes 7 and -1 leave 4. INT32_MAX from 4 and INT32_MIN from
            // the end clamp to 10 and 0 without overflowing.
            EXPECT_EQ(send(stream.get(), SM_SEEK, c.offset, c.mode), c.expected);
            EXPECT_EQ(position_of(stream.get()), c.expected);
        }
    }
}

TEST(MemoryStream, AccessFollowsTheOpenMode)
{
    // read and write are the answers to a one-byte read and a one-byte write: 1 on success,
    // otherwise the expected error code.
    struct Case {
        int32_t mode;
        uint32_t access;
        int32_t read;
        int32_t write;
    };
    // Append, Read|Write and a mode of 0 all give write-only access; only FileModeUpdate, with or
    // without Read, gives both directions.
    const Case cases[] = {
        {FileModeRead, STREAM_ACCESS_READ, 1, IoErrWrongType},
        {FileModeWrite, STREAM_ACCESS_WRITE, IoErrWrongType, 1},
        {FileModeAppend, STREAM_ACCESS_WRITE, IoErrWrongType, 1},
        {FileModeRead | FileModeWrite, STREAM_ACCESS_WRITE, IoErrWrongType, 1},
        {0, STREAM_ACCESS_WRITE, IoErrWrongType, 1},
        {FileModeUpdate, STREAM_ACCESS_UPDATE, 1, 1},
        {FileModeUpdate | FileModeRead, STREAM_ACCESS_UPDATE, 1, 1},
    };
    for (const char* class_name : kMemoryClasses) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(class_name) + " mode " + std::to_string(c.mode));
            // A fresh block for each case, so an earlier write cannot change the next case's
            // content.
            char block[4] = "abc";
            Stream stream = make_stream(class_name);
            // An expandable stream has no block until it is written, so it is opened without one
            // and given "abc" whenever its mode allows writing.
            if (std::string_view(class_name) == "expandablememorysclass") {
                ASSERT_EQ(open_with(stream.get(), "grown", c.mode), 0);
                // Only a writable stream gets content, hence a block to read from.
                const int32_t written = write_text(stream.get(), "abc");
                EXPECT_EQ(written, c.write == 1 ? 3 : IoErrWrongType);
                // Back to the start, so the read below takes the first byte.
                send(stream.get(), SM_SEEK, 0, 0);
            } else {
                ASSERT_EQ(open_memory(stream.get(), c.mode, block, 3), 0);
            }
            EXPECT_EQ(get_word(stream.get(), STREAMA_Flags), c.access);
            char byte[2] = {};
            // The read is skipped when there is no block, as for a read-only expandable stream:
            // with no content it would answer IoErrObjectInvalid instead of c.read.
            if (get_word(stream.get(), STREAMA_Buffer) != 0) {
                EXPECT_EQ(send(stream.get(), SM_READ, byte, 1), c.read);
            }
            EXPECT_EQ(send(stream.get(), SM_WRITE, "x", 1), c.write);
        }
    }
}

TEST(MemoryStream, ReadAndPeek)
{
    for (const char* class_name : kMemoryClasses) {
        SCOPED_TRACE(class_name);
        ReadableStream stream(class_name, "abcdef");
        ASSERT_EQ(send(stream.get(), SM_SEEK, 2, 0), 2);
        char buffer[8] = {};
        // Peek copies three bytes without moving the position, which stays at 2.
        EXPECT_EQ(send(stream.get(), SM_PEEK, buffer, 3), 3);
        EXPECT_STREQ(buffer, "cde");
        EXPECT_EQ(position_of(stream.get()), 2);
        EXPECT_EQ(read_text(stream.get(), 3), "cde");
        EXPECT_EQ(position_of(stream.get()), 5);

        // Lengths that move nothing, and a missing buffer.
        EXPECT_EQ(send(stream.get(), SM_READ, buffer, 0), 0);
        EXPECT_EQ(send(stream.get(), SM_READ, buffer, -5), 0);
        EXPECT_EQ(send(stream.get(), SM_PEEK, buffer, -5), 0);
        // A null buffer is refused for both read and peek, and the position stays at 5.
        EXPECT_EQ(send(stream.get(), SM_READ, kNoBuffer, 3), IoErrRequiredArgMissing);
        EXPECT_EQ(send(stream.get(), SM_PEEK, kNoBuffer, 3), IoErrRequiredArgMissing);
        EXPECT_EQ(position_of(stream.get()), 5);

        int32_t count = 0;
        // Seven bytes are asked for but only "f" is left, so the count is 1; at the end the answer
        // is 0, not an error.
        EXPECT_EQ(read_text(stream.get(), 7, &count), "f");
        EXPECT_EQ(count, 1);
        EXPECT_EQ(read_text(stream.get(), 7, &count), "");
        EXPECT_EQ(count, 0);
    }
}

TEST(MemoryStream, GivesBackTheByteBeforeItsPosition)
{
    for (const char* class_name : kMemoryClasses) {
        SCOPED_TRACE(class_name);
        ReadableStream stream(class_name, "ab");
        // Nothing lies before position 0, so the unget answers -1.
        EXPECT_EQ(send(stream.get(), SM_UNGETC, 'a'), -1);
        EXPECT_EQ(read_text(stream.get(), 1), "a");
        // The byte given is not stored: the content may be the caller's read-only text.
        EXPECT_EQ(send(stream.get(), SM_UNGETC, 'z'), 'a');
        EXPECT_EQ(position_of(stream.get()), 0);
        EXPECT_EQ(read_text(stream.get(), 2), "ab");
    }

    char block[3] = "ab";
    Stream write_only = make_stream("memorysclass");
    ASSERT_EQ(open_memory(write_only.get(), FileModeWrite, block, 2), 0);
    EXPECT_EQ(write_text(write_only.get(), "x"), 1);
    // A write-only stream refuses an unget with IoErrWrongType and keeps its position of 1.
    EXPECT_EQ(send(write_only.get(), SM_UNGETC, 'x'), IoErrWrongType);
    EXPECT_EQ(position_of(write_only.get()), 1);
}

// ---------------------------------------------------------------------------------
// Every class

TEST(StreamClasses, AnswerTheMethodsTheyDoNotKnowWithNotImplemented)
{
    struct Case {
        const char* class_name;
        uint32_t method;
    };
    // The base streamclass knows none of these methods; each subclass lacks SM_RESERVED, and the
    // memory classes also lack SM_FLUSH.
    const Case cases[] = {
        {"streamclass", SM_OPEN},
        {"streamclass", SM_CLOSE},
        {"streamclass", SM_READ},
        {"streamclass", SM_WRITE},
        {"streamclass", SM_PEEK},
        {"streamclass", SM_SEEK},
        {"streamclass", SM_RESERVED},
        {"streamclass", SM_UNGETC},
        {"streamclass", SM_FLUSH},
        {"filesclass", SM_RESERVED},
        {"memorysclass", SM_RESERVED},
        {"memorysclass", SM_FLUSH},
        {"strsclass", SM_RESERVED},
        {"strsclass", SM_FLUSH},
        {"expandablememorysclass", SM_RESERVED},
        {"expandablememorysclass", SM_FLUSH},
    };
    char buffer[8] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.class_name) + " " + std::to_string(c.method));
        Stream stream = make_stream(c.class_name);
        ASSERT_NE(stream, nullptr);
        // IoErr is cleared first so that the check below shows a not-implemented answer stores no
        // error code.
        SetIoErr(IoErrNone);
        // The words after the method id would do for any of the messages.
        EXPECT_EQ(send(stream.get(), c.method, buffer, 1, 0), IoErrNotImplemented);
        EXPECT_EQ(IoErr(), IoErrNone);
    }
}

TEST(StreamClasses, FailuresStoreNoErrorCode)
{
    char buffer[8] = {};
    // Never-opened streams of these classes answer IoErrObjectInvalid to every method. The
    // expandable class is left out because its write answers IoErrWrongType and its close answers
    // 0.
    for (const char* class_name : {"filesclass", "memorysclass", "strsclass"}) {
        SCOPED_TRACE(class_name);
        Stream stream = make_stream(class_name);
        SetIoErr(IoErrNone);
        EXPECT_EQ(send(stream.get(), SM_READ, buffer, 1), IoErrObjectInvalid);
        EXPECT_EQ(send(stream.get(), SM_WRITE, buffer, 1), IoErrObjectInvalid);
        EXPECT_EQ(send(stream.get(), SM_PEEK, buffer, 1), IoErrObjectInvalid);
        EXPECT_EQ(send(stream.get(), SM_SEEK, 0, 0), IoErrObjectInvalid);
        EXPECT_EQ(send(stream.get(), SM_CLOSE), IoErrObjectInvalid);
        EXPECT_EQ(send(stream.get(), SM_UNGETC, 'a'), IoErrObjectInvalid);
        EXPECT_EQ(IoErr(), IoErrNone);
    }
}

TEST(StreamClasses, NameUserDataAndHandler)
{
    struct Case {
        const char* class_name;
        const char* handler;
    };
    // Each class answers its own handler text through STREAMA_Handler.
    const Case cases[] = {
        {"streamclass", "streamclass base stream handler"},
        {"filesclass", "file stream handler"},
        {"memorysclass", "memory stream handler"},
        {"strsclass", "string stream handler"},
        {"expandablememorysclass", "expandable memory stream handler"},
    };
    char given[] = "given name";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.class_name);
        // The unknown tag 0x80000299u with value 1 does not stop creation, and GetAttr answers 0
        // for it below.
        Stream stream(NewObject(nullptr, c.class_name, STREAMA_Name, given, STREAMA_UserData, 77,
                                0x80000299u, 1));
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(get_text(stream.get(), STREAMA_Handler), c.handler);
        EXPECT_EQ(get_word(stream.get(), STREAMA_UserData), 77);
        // The name is a copy of its own.
        EXPECT_NE(get_word(stream.get(), STREAMA_Name), reinterpret_cast<intptr_t>(given));
        // Changing the caller's array leaves the stored name as it was; the array is then restored
        // because the next case reuses it.
        std::strcpy(given, "changed");
        EXPECT_EQ(get_text(stream.get(), STREAMA_Name), "given name");
        std::strcpy(given, "given name");

        // A null name is stored as an empty text, not as a null pointer.
        SetAttrs(stream.get(), nullptr, STREAMA_Name, static_cast<const char*>(nullptr),
                 STREAMA_UserData, 5);
        EXPECT_EQ(get_text(stream.get(), STREAMA_Name), "");
        EXPECT_EQ(get_word(stream.get(), STREAMA_UserData), 5);
        SetAttrs(stream.get(), nullptr, STREAMA_Name, "renamed");
        EXPECT_EQ(get_text(stream.get(), STREAMA_Name), "renamed");
        uintptr_t value = 0;
        EXPECT_EQ(GetAttr(0x80000299u, stream.get(), &value), 0);
    }

    // A stream made without a name has none until it is given one or opened.
    Stream unnamed = make_stream("expandablememorysclass");
    EXPECT_EQ(get_word(unnamed.get(), STREAMA_Name), 0);
    ASSERT_EQ(open_with(unnamed.get(), "opened", FileModeWrite), 0);
    EXPECT_EQ(get_text(unnamed.get(), STREAMA_Name), "opened");
}

TEST(StreamClasses, CreationThatRunsOutOfMemoryMakesNothing)
{
    Class* memory_class = ObtainClass("memorysclass");
    ASSERT_NE(memory_class, nullptr);
    // The class's object count is taken before the sweep, so each failed creation can be shown to
    // leave no object counted.
    const uint32_t objects = memory_class->cl_ObjectCount;
    test_support::sweep_allocation_failures(
        [&](test_support::FailureArming& arm) -> std::optional<std::string> {
            Stream stream(
                arm([&] { return NewObject(memory_class, nullptr, STREAMA_Name, "named"); }));
            if (stream == nullptr) {
                EXPECT_EQ(memory_class->cl_ObjectCount, objects);
                return std::nullopt;
            }
            return get_text(stream.get(), STREAMA_Name);
        });
}

// ---------------------------------------------------------------------------------
// Expandable memory streams

TEST(ExpandableStream, GrowsAsItIsWritten)
{
    Stream stream = make_stream("expandablememorysclass");
    ASSERT_EQ(open_with(stream.get(), "grown", FileModeUpdate), 0);
    const std::string first = "abc";
    // The 600-byte write comes after 3 bytes, so the block has to grow while it keeps "abc" in
    // front.
    const std::string second(600, 'x');
    EXPECT_EQ(write_text(stream.get(), first), 3);
    EXPECT_EQ(write_text(stream.get(), second), 600);
    EXPECT_EQ(get_word(stream.get(), STREAMA_Size), 603);
    EXPECT_EQ(position_of(stream.get()), 603);
    const auto* block = reinterpret_cast<const char*>(get_word(stream.get(), STREAMA_Buffer));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(block, 603), first + second);

    // Writing inside the content overwrites it; the size grows only past its end.
    EXPECT_EQ(send(stream.get(), SM_SEEK, 1, 0), 1);
    EXPECT_EQ(write_text(stream.get(), "BC"), 2);
    // -2 from the end of 603 gives 601. The 3-byte write there overwrites two bytes and adds one,
    // so the size becomes 604.
    EXPECT_EQ(send(stream.get(), SM_SEEK, -2, 2), 601);
    EXPECT_EQ(write_text(stream.get(), "yz!"), 3);
    EXPECT_EQ(get_word(stream.get(), STREAMA_Size), 604);
    ASSERT_EQ(send(stream.get(), SM_SEEK, 0, 0), 0);
    // The write at 1 replaced "bc" with "BC", and the bytes after it are untouched.
    EXPECT_EQ(read_text(stream.get(), 3), "aBC");
    // -4 from the end of 604 gives 600: one 'x', then the "yz!" written at 601.
    ASSERT_EQ(send(stream.get(), SM_SEEK, -4, 2), 600);
    EXPECT_EQ(read_text(stream.get(), 8), "xyz!");

    EXPECT_EQ(send(stream.get(), SM_CLOSE), 0);
    // Closing frees the content, so both the block and the size read 0.
    EXPECT_EQ(get_word(stream.get(), STREAMA_Buffer), 0);
    EXPECT_EQ(get_word(stream.get(), STREAMA_Size), 0);
}

TEST(ExpandableStream, HasNoBlockUntilItsFirstWrite)
{
    Stream stream = make_stream("expandablememorysclass");
    // Not opened: no direction to write in.
    EXPECT_EQ(write_text(stream.get(), "a"), IoErrWrongType);
    EXPECT_EQ(send(stream.get(), SM_CLOSE), 0);

    ASSERT_EQ(open_with(stream.get(), "unwritten", FileModeUpdate), 0);
    char byte[2] = {};
    // Opened but not yet written, the stream has no block, so a read answers IoErrObjectInvalid.
    EXPECT_EQ(send(stream.get(), SM_READ, byte, 1), IoErrObjectInvalid);
    EXPECT_EQ(write_text(stream.get(), "a"), 1);
    // Once the stream is open, a second open is refused even though the name differs.
    EXPECT_EQ(open_with(stream.get(), "again", FileModeUpdate), IoErrObjectInUse);
    EXPECT_EQ(send(stream.get(), SM_WRITE, kNoBuffer, 1), IoErrRequiredArgMissing);
    // A negative length writes nothing and answers 0, so the size stays at 1.
    EXPECT_EQ(send(stream.get(), SM_WRITE, "b", -1), 0);
    EXPECT_EQ(get_word(stream.get(), STREAMA_Size), 1);
}

TEST(ExpandableStream, GrowthThatRunsOutOfMemoryLeavesItAsItWas)
{
    Stream stream = make_stream("expandablememorysclass");
    ASSERT_EQ(open_with(stream.get(), "grown", FileModeWrite), 0);
    ASSERT_EQ(write_text(stream.get(), "abc"), 3);
    const intptr_t block = get_word(stream.get(), STREAMA_Buffer);

    // Allocation failures are armed only around the write that must grow the block and are reset
    // before any check runs.
    osmark_testing_fail_allocations(0, 1);
    const int32_t result = write_text(stream.get(), std::string(600, 'x'));
    osmark_testing_fail_allocations(0, 0);
    EXPECT_EQ(result, IoErrNoMemory);
    // The failed growth keeps the old block, its size, its position and its bytes.
    EXPECT_EQ(get_word(stream.get(), STREAMA_Buffer), block);
    EXPECT_EQ(get_word(stream.get(), STREAMA_Size), 3);
    EXPECT_EQ(position_of(stream.get()), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), 3), "abc");
}

// ---------------------------------------------------------------------------------
// Formatted output

TEST(StreamPrintf, MaximumLimitsTheWritesButNotTheAnswer)
{
    struct Case {
        int32_t maximum;
        const char* written;
    };
    // The answer is always 6, the length of "abc-42". A maximum of 3 writes "abc", while 0 and -1
    // mean no limit, and 6 and 100 cover the whole text.
    const Case cases[] = {
        {3, "abc"}, {0, "abc-42"}, {-1, "abc-42"}, {6, "abc-42"}, {100, "abc-42"}};
    for (const char* class_name :
         {"memorysclass", "strsclass", "expandablememorysclass", "filesclass"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(class_name) + " maximum " + std::to_string(c.maximum));
            WritableStream stream(class_name);
            EXPECT_EQ(StreamPrintf(stream.get(), c.maximum, "%s-%d", "abc", 42), 6);
            EXPECT_EQ(stream.written(), c.written);
        }
    }
}

TEST(StreamPrintf, TakesItsArgumentsAsPrintfDoes)
{
    WritableStream stream("expandablememorysclass");
    int32_t count = 0;
    // The same format and arguments go to SPrintf, which serves as the reference for every
    // conversion, including the flagged, starred and unusual ones.
    const char* const format =
        "%d|%ld|%u|%x|%X|%c|%s|%5.2f|%*d|%-*s|%.*s|%%|%p|%lc|%D|%e|%hd|%b|%q|@@%n!|%s";
    void* pointer = &count;
    const int32_t result = StreamPrintf(
        stream.get(), 0, format, -5, 123456789L, 7u, 255, 255, 'q', "text", 3.14159, 4, 12, 6,
        "left", 2, "cut", pointer, static_cast<long>('L'), -9L, 1.5e10, 70000, 5, &count, nullptr);
    char expected[256];
    const int32_t expected_length = SPrintf(
        expected, format, -5, 123456789L, 7u, 255, 255, 'q', "text", 3.14159, 4, 12, 6, "left", 2,
        "cut", pointer, static_cast<long>('L'), -9L, 1.5e10, 70000, 5, &count, nullptr);
    EXPECT_EQ(result, expected_length);
    EXPECT_EQ(stream.written(), expected);
    // %n writes nothing, so "@@!" appears in the output unbroken; count must be the number of
    // characters before it plus the two '@'.
    EXPECT_EQ(count, static_cast<int32_t>(std::strstr(expected, "@@!") - expected) + 2);
}

TEST(StreamPrintf, RefusesWhatItCannotFormat)
{
    // A null stream answers 0, not an error code.
    EXPECT_EQ(StreamPrintf(nullptr, 0, "abc"), 0);
    Stream base = make_stream("streamclass");
    // A null format is refused even by the base class, which implements none of the stream
    // methods.
    EXPECT_EQ(StreamPrintf(base.get(), 0, nullptr), IoErrRequiredArgMissing);
    for (const char* class_name :
         {"filesclass", "memorysclass", "strsclass", "expandablememorysclass"}) {
        SCOPED_TRACE(class_name);
        WritableStream stream(class_name);
        EXPECT_EQ(StreamPrintf(stream.get(), 0, nullptr), IoErrRequiredArgMissing);
        EXPECT_EQ(stream.written(), "");
    }
    // A closed file or string stream has nothing to format into.
    for (const char* class_name : {"filesclass", "strsclass"}) {
        SCOPED_TRACE(class_name);
        Stream stream = make_stream(class_name);
        EXPECT_EQ(StreamPrintf(stream.get(), 0, "abc"), IoErrObjectInvalid);
    }

    // Out of memory for the argument slots: nothing is formatted.
    WritableStream stream("expandablememorysclass");
    int32_t result = 0;
    {
        test_support::NewJoinsCountdown countdown;
        osmark_testing_fail_allocations(0, 1);
        // With an allocation failing, a one-argument format answers IoErrNoMemory.
        result = StreamPrintf(stream.get(), 0, "%d", 1);
        osmark_testing_fail_allocations(0, 0);
    }
    EXPECT_EQ(result, IoErrNoMemory);
    EXPECT_EQ(stream.written(), "");
}

// ---------------------------------------------------------------------------------
// String streams

TEST(StringStream, WritesTextUpToItsEndAndTerminatesWhatItReads)
{
    // Eleven bytes hold ten dots and a terminator; the stream gets 10.
    char block[11] = "..........";
    Stream stream = make_stream("strsclass");
    ASSERT_EQ(open_memory(stream.get(), FileModeUpdate, block, 10), 0);
    // Writes to a string stream stop at the first NUL or at the given length: "ab" of 10 writes 2,
    // "cd\0ef" of 5 writes 2, and "efgh" of 2 writes "ef".
    EXPECT_EQ(send(stream.get(), SM_WRITE, "ab", 10), 2);
    EXPECT_EQ(send(stream.get(), SM_WRITE, "cd\0ef", 5), 2);
    EXPECT_EQ(send(stream.get(), SM_WRITE, "efgh", 2), 2);
    EXPECT_EQ(send(stream.get(), SM_WRITE, kNoBuffer, 2), IoErrRequiredArgMissing);
    // Only the six written bytes change, and the dots after them are kept.
    EXPECT_STREQ(block, "abcdef....");

    ASSERT_EQ(send(stream.get(), SM_SEEK, 1, 0), 1);
    char buffer[4];
    // Filled with 'z' so that EXPECT_STREQ passes only if peek and read terminate what they copy;
    // the 3-byte read plus its NUL fills all four bytes.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(send(stream.get(), SM_PEEK, buffer, 2), 2);
    EXPECT_STREQ(buffer, "bc");
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(send(stream.get(), SM_READ, buffer, 3), 3);
    EXPECT_STREQ(buffer, "bcd");
}

TEST(StringStream, FormatsIntoItsBlockWithinTheRoom)
{
    struct Case {
        const char* what;
        int32_t start;
        int32_t maximum;
        int32_t answer;
        // Nine bytes, so the eight expected bytes can be written as a string literal.
        const char block[9];
        int32_t position;
    };
    // "hello" into 8 bytes; the position moves over what was stored.
    const Case cases[] = {
        {"fits, terminated", 0, 0, 5, "hello\0..", 5},
        {"cut at the maximum", 0, 3, 5, "hel.....", 3},
        {"cut at the size", 5, 0, 5, ".....hel", 8},
        {"a maximum above the size counts as none", 5, 20, 5, ".....hel", 8},
        {"no room before the maximum", 5, 3, 5, "........", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        char block[9] = "........";
        Stream stream = make_stream("strsclass");
        const TagItem tags[] = {{STREAMA_Buffer, reinterpret_cast<uintptr_t>(block)},
                                {STREAMA_BufferSize, 8},
                                {STREAMA_Position, static_cast<uintptr_t>(c.start)},
                                {TagEnd, 0}};
        ASSERT_EQ(open_with(stream.get(), "text", FileModeWrite, tags), 0);
        // "hello" from 0 fits with its NUL and the position is 5, the terminator not counted. From
        // 5 only three bytes remain, giving "hel" and position 8. With a maximum of 3 from 5,
        // nothing is stored. The answer is 5 in every case.
        EXPECT_EQ(StreamPrintf(stream.get(), c.maximum, "%s", "hello"), c.answer);
        EXPECT_EQ(std::string(block, 8), std::string(c.block, 8));
        EXPECT_EQ(position_of(stream.get()), c.position);
    }

    // A read-only block is not written into.
    const char text[] = "constant";
    Stream read_only = make_stream("strsclass");
    ASSERT_EQ(open_memory(read_only.get(), FileModeRead, text, 8), 0);
    // A block opened for reading is refused both by the format and by a plain write.
    EXPECT_EQ(StreamPrintf(read_only.get(), 0, "x"), IoErrWrongType);
    EXPECT_EQ(send(read_only.get(), SM_WRITE, "x", 1), IoErrWrongType);
}

// ---------------------------------------------------------------------------------
// File streams

TEST(FileStream, OpensReadsWritesAndSeeksThroughItsHandle)
{
    test_support::TempFile file("stream.txt");
    Stream stream = make_stream("filesclass");
    // A file stream that was never opened has no flags.
    EXPECT_EQ(get_word(stream.get(), STREAMA_Flags), 0);
    ASSERT_EQ(open_with(stream.get(), file.c_str(), FileModeWrite), 0);
    EXPECT_EQ(open_with(stream.get(), file.c_str(), FileModeWrite), IoErrObjectInUse);
    // The stored name is the path the stream was opened with.
    EXPECT_EQ(get_text(stream.get(), STREAMA_Name), file.path());
    EXPECT_NE(get_word(stream.get(), STREAMA_Flags) & FileFlagWrite, 0);
    EXPECT_EQ(write_text(stream.get(), "hello world"), 11);
    EXPECT_EQ(position_of(stream.get()), 11);
    char buffer[8] = {};
    // Peeking is refused on a stream opened for writing.
    EXPECT_EQ(send(stream.get(), SM_PEEK, buffer, 1), IoErrWrongType);
    EXPECT_EQ(send(stream.get(), SM_WRITE, kNoBuffer, 1), IoErrRequiredArgMissing);
    EXPECT_EQ(send(stream.get(), SM_CLOSE), 0);
    EXPECT_EQ(send(stream.get(), SM_CLOSE), IoErrObjectInvalid);
    // After the close, the file holds everything written.
    EXPECT_EQ(file.text(), "hello world");

    const TagItem at_six[] = {{STREAMA_Position, 6}, {TagEnd, 0}};
    // STREAMA_Position given at open starts the reads at byte 6.
    ASSERT_EQ(open_with(stream.get(), file.c_str(), FileModeRead, at_six), 0);
    EXPECT_NE(get_word(stream.get(), STREAMA_Flags) & FileFlagRead, 0);
    EXPECT_EQ(send(stream.get(), SM_PEEK, buffer, 3), 3);
    EXPECT_STREQ(buffer, "wor");
    EXPECT_EQ(position_of(stream.get()), 6);
    EXPECT_EQ(read_text(stream.get(), 5), "world");
    EXPECT_EQ(send(stream.get(), SM_SEEK, 0, 0), 0);
    EXPECT_EQ(read_text(stream.get(), 1), "h");
    // Unlike the memory streams, the file stream keeps the byte it is given: the next read returns
    // 'H' in place of 'h'.
    EXPECT_EQ(send(stream.get(), SM_UNGETC, 'H'), 'H');
    EXPECT_EQ(read_text(stream.get(), 2), "He");
    // Only the first of the two STREAMA_Position tags takes effect: the read gives 'o' at 4, not
    // 'e' at 1.
    SetAttrs(stream.get(), nullptr, STREAMA_Position, 4, STREAMA_Position, 1);
    EXPECT_EQ(read_text(stream.get(), 1), "o");
}

TEST(FileStream, RefusesWhatCannotBeOpened)
{
    test_support::TempFolder folder;
    Stream stream = make_stream("filesclass");
    SetAttrs(stream.get(), nullptr, STREAMA_Name, "kept");
    // A missing file and a null name both answer IoErrObjectNotFound. The stream stays closed, and
    // the name set before the open is kept.
    EXPECT_EQ(open_with(stream.get(), folder.path("missing.txt").c_str(), FileModeRead),
              IoErrObjectNotFound);
    EXPECT_EQ(open_with(stream.get(), nullptr, FileModeRead), IoErrObjectNotFound);
    EXPECT_EQ(get_word(stream.get(), STREAMA_Flags), 0);
    EXPECT_EQ(get_text(stream.get(), STREAMA_Name), "kept");
    // A closed file stream refuses a flush and has no position.
    EXPECT_EQ(send(stream.get(), SM_FLUSH, 0), IoErrObjectInvalid);
    EXPECT_EQ(position_of(stream.get()), IoErrObjectInvalid);
}

TEST(FileStream, FlushesOrDiscardsWhatItsBufferHolds)
{
    test_support::TempFile file("buffered.txt");
    char buffer[64];
    Stream stream = make_stream("filesclass");
    // The stream is given its own 64-byte buffer, so writes stay in it until a flush.
    const TagItem tags[] = {{STREAMA_Buffer, reinterpret_cast<uintptr_t>(buffer)},
                            {STREAMA_BufferSize, sizeof buffer},
                            {TagEnd, 0}};
    ASSERT_EQ(open_with(stream.get(), file.c_str(), FileModeWrite, tags), 0);
    EXPECT_EQ(write_text(stream.get(), "kept"), 4);
    // "kept" is still in the buffer, so the file is empty.
    EXPECT_EQ(file.text(), "");
    // The flush writes the buffer to the file and answers 1.
    EXPECT_EQ(send(stream.get(), SM_FLUSH, 0), 1);
    EXPECT_EQ(file.text(), "kept");
    EXPECT_EQ(write_text(stream.get(), "dropped"), 7);
    // STREAM_FLUSH_DISCARD drops "dropped" rather than writing it.
    EXPECT_EQ(send(stream.get(), SM_FLUSH, STREAM_FLUSH_DISCARD), 1);
    EXPECT_EQ(write_text(stream.get(), "!"), 1);
    // Disposal closes the handle, which writes out the rest.
    stream.reset();
    EXPECT_EQ(file.text(), "kept!");
}

}

}

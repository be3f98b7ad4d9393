/*
 * Checks the file-handle layer: opening real files, memory images, the nil device, standard-stream
 * duplicates and pipes; reading by character, line and block; seeking; buffered writing and the
 * sticky error flag; and the DOS object, access, temporary-name, GUI message and fault-printing
 * helpers. Handles built by hand point their read, write, seek and close operations at the record_
 * functions. Those functions log into the Recorder that the fixture installs in g_recorder for the
 * length of each test. Memory-backed handles wrap the caller's bytes, and the tests check that
 * they never reach those operations. Temporary files live in the fixture's TempFolder.
 */
#include "osmark/errors.h"
#include "osmark/file_buffer.h"
#include "osmark/files.h"
#include "osmark/gui_msgs.h"
#include "osmark/memory.h"
#include "osmark/testing.h"
#include "osmark/variables.h"
#include "test_support/files.h"
#include "test_support/temp_folder.h"
#include "test_support/osmark_blocks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace files_tests {

namespace {

using test_support::read_file;

// Operations that count their calls, for handles built in the tests.
struct Recorder {
    // Bytes handed to record_write, in call order, so a test can see exactly when buffered data
    // left the handle.
    std::string written;
    // Count of record_read calls; memory handles must leave it at zero.
    int reads = 0;
    int closes = 0;
};
// Set by the fixture's SetUp and cleared in TearDown; the record_ functions dereference it
// unchecked, so they may only run inside a Files test.
Recorder* g_recorder = nullptr;

// Reports success with zero bytes done, which reads as end of data, and counts the call.
int32_t record_read(uintptr_t, void*, int32_t, int32_t* done)
{
    ++g_recorder->reads;
    *done = 0;
    return 1;
}

// Appends all count bytes and claims every one done, so a flush through it always succeeds.
int32_t record_write(uintptr_t, const void* buffer, int32_t count, int32_t* done)
{
    g_recorder->written.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
    *done = count;
    return 1;
}

// Answers position 0 for any request and moves nothing.
int32_t record_seek(uintptr_t, int32_t, int32_t)
{
    return 0;
}

int32_t record_close(uintptr_t)
{
    ++g_recorder->closes;
    return 1;
}

// A memory-backed handle as the drawing libraries build one.
FileHandle memory_handle(std::string& content)
{
    // Value-initialised, so every field not set below is zero.
    FileHandle fh{};
    fh.fh_Flags = FileFlagRead | FileFlagMemory;
    // The buffer is the string's own storage: the caller must keep content alive and unresized
    // while the handle is used.
    fh.fh_Buffer = reinterpret_cast<uint8_t*>(content.data());
    fh.fh_Position = fh.fh_Buffer;
    fh.fh_BufferSize = static_cast<int32_t>(content.size());
    // The count starts at the full size, marking every byte as available from fh_Position; the
    // test of OpenMemory shows it dropping by one per byte read.
    fh.fh_Count = fh.fh_BufferSize;
    // Wired to the recording operations so that any call to them would show in the Recorder, which
    // the memory tests check stays untouched.
    fh.fh_Read = record_read;
    fh.fh_Write = record_write;
    fh.fh_Seek = record_seek;
    fh.fh_Close = record_close;
    return fh;
}

// Calls FGets until it returns null and collects each line; lines come back without their
// end-of-line bytes and at most size-1 characters long.
std::vector<std::string> read_lines(FileHandle* fh, int32_t size)
{
    std::vector<std::string> lines;
    std::vector<char> buffer(static_cast<size_t>(size));
    while (char* line = FGets(fh, buffer.data(), size))
        lines.emplace_back(line);
    return lines;
}

class Files : public ::testing::Test {
protected:
    // Points g_recorder at this test's own recorder, so every test starts from zero counts and an
    // empty written string.
    void SetUp() override { g_recorder = &m_recorder; }
    void TearDown() override { g_recorder = nullptr; }

    std::string temporary_path(const std::string& name) const { return m_folder.path(name); }
    std::string write_temporary_file(const std::string& name, const std::string& bytes) const
    {
        return m_folder.write(name, bytes);
    }

    Recorder m_recorder;
    test_support::TempFolder m_folder;
};

TEST_F(Files, FGetsEndsLinesAtCrLfCrAndLf)
{
    // CR LF, a lone CR and LF each end one line; the two LFs in a row give an empty line, and the
    // final "d" with no terminator is still returned.
    const std::string path = write_temporary_file("lines.txt", "a\r\nb\rc\n\nd");
    FileHandle* fh = Open(path.c_str(), FileModeRead);
    ASSERT_NE(fh, nullptr);
    EXPECT_EQ(read_lines(fh, 80), (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(Close(fh), 1);

    const std::string long_line = write_temporary_file("long.txt", "abcdef\n");
    fh = Open(long_line.c_str(), FileModeRead);
    ASSERT_NE(fh, nullptr);
    // With a 4-byte buffer FGets keeps room for the terminating NUL, so "abcdef\n" comes back as
    // "abc" and then "def".
    char buffer[4];
    EXPECT_STREQ(FGets(fh, buffer, sizeof buffer), "abc");
    EXPECT_STREQ(FGets(fh, buffer, sizeof buffer), "def");
    Close(fh);
}

TEST_F(Files, UnbufferedHandleKeepsTheByteAfterALoneCr)
{
    const std::string path = write_temporary_file("cr.txt", "a\rb\n");
    FileHandle* fh = Open(path.c_str(), FileModeRead);
    ASSERT_NE(fh, nullptr);
    // Mode 2 with no buffer is the unbuffered setting, as named in the table further down. After
    // the lone CR the reader must look at the next byte to tell CR from CR LF, and even unbuffered
    // that byte, "b", must not be lost.
    ASSERT_EQ(SetVBuf(fh, nullptr, 2, 0), 1);
    EXPECT_EQ(read_lines(fh, 80), (std::vector<std::string>{"a", "b"}));
    Close(fh);
}

TEST_F(Files, MemoryBackedHandleNeverCallsItsOperations)
{
    std::string content = "wxyz";
    FileHandle fh = memory_handle(content);
    std::string read;
    // FGetc gives -1 at the end, so the loop collects exactly the four content bytes.
    for (int c; (c = FGetc(&fh)) != -1;)
        read += static_cast<char>(c);
    EXPECT_EQ(read, "wxyz");
    EXPECT_EQ(FGetc(&fh), -1);
    EXPECT_EQ(m_recorder.reads, 0);
    // Seek returns the new position: whence 1 counts from the current position (here 4, the end),
    // whence 0 from the start, and whence 2 from the end.
    EXPECT_EQ(Seek(&fh, 0, 1), 4);
    EXPECT_EQ(Seek(&fh, 0, 0), 0);
    EXPECT_EQ(FGetc(&fh), 'w') << "all bytes readable again";

    char buffer[10];
    EXPECT_EQ(Seek(&fh, 0, 0), 0);
    // Read returns the bytes it copied: 4 of the 10 asked for, then 0 once at the end.
    EXPECT_EQ(Read(&fh, buffer, 10), 4);
    EXPECT_EQ(Read(&fh, buffer, 10), 0);
    // One back from the end of 4 bytes is position 3.
    EXPECT_EQ(Seek(&fh, -1, 2), 3);
    // A target past the end is clamped to the size 4 rather than refused, while the unknown whence
    // 7 gives -1.
    EXPECT_EQ(Seek(&fh, 100, 0), 4) << "clamped to the content";
    EXPECT_EQ(Seek(&fh, 0, 7), -1);

    // Closing a memory handle returns 0 and does not call fh_Close.
    EXPECT_EQ(Close(&fh), 0);
    EXPECT_EQ(m_recorder.closes, 0);
    EXPECT_EQ(content, "wxyz") << "the caller's bytes are untouched";
}

TEST_F(Files, UnGetcPushesBackAndMinusOneRereads)
{
    std::string content = "xy";
    FileHandle fh = memory_handle(content);
    EXPECT_EQ(FGetc(&fh), 'x');
    // UnGetc with -1 steps back over the last byte read instead of pushing a character, so the
    // same 'x' is read again.
    EXPECT_NE(UnGetc(&fh, -1), -1);
    EXPECT_EQ(FGetc(&fh), 'x');
    EXPECT_EQ(UnGetc(&fh, 'x'), 'x');
    EXPECT_EQ(FGetc(&fh), 'x');
    // A null handle is refused with -1.
    EXPECT_EQ(UnGetc(nullptr, 'x'), -1);
}

// The bytes lie in read-only memory: a call that stored into them would fault.
constexpr char kReadOnlyImage[] = "ab\r\ncd\nlast";
// The literal's size less its terminating NUL: 11 bytes.
constexpr size_t kReadOnlyImageSize = sizeof kReadOnlyImage - 1;

using test_support::live_blocks;

TEST_F(Files, OpenMemoryReadsTheCallersBytesInPlace)
{
    // live_blocks counts allocated blocks, so the test can check at the end that Close freed the
    // handle OpenMemory allocated.
    const uint32_t blocks_before = live_blocks();
    FileHandle* fh = OpenMemory(kReadOnlyImage, kReadOnlyImageSize);
    ASSERT_NE(fh, nullptr);
    EXPECT_EQ(fh->fh_Flags, uint32_t{FileFlagRead | FileFlagMemory});
    EXPECT_EQ(read_lines(fh, 80), (std::vector<std::string>{"ab", "cd", "last"}));
    EXPECT_EQ(FGetc(fh), -1);
    // After the last line the position equals the full size of 11.
    EXPECT_EQ(Seek(fh, 0, 1), static_cast<int32_t>(kReadOnlyImageSize));

    EXPECT_EQ(Seek(fh, 0, 0), 0);
    EXPECT_EQ(FGetc(fh), 'a');
    EXPECT_EQ(UnGetc(fh, 'a'), 'a');
    EXPECT_EQ(FGetc(fh), 'a');
    // Stepping back with -1 works on read-only bytes too: it moves the position and stores
    // nothing.
    EXPECT_NE(UnGetc(fh, -1), -1);
    EXPECT_EQ(FGetc(fh), 'a');

    int32_t count = 0;
    // After one byte is read, FileBufferPeek gives a pointer one past the start of the image and
    // 10 bytes left.
    EXPECT_EQ(FileBufferPeek(fh, &count), reinterpret_cast<const uint8_t*>(kReadOnlyImage) + 1)
        << "the buffer is the caller's bytes, not a copy";
    EXPECT_EQ(count, static_cast<int32_t>(kReadOnlyImageSize) - 1);
    char buffer[64];
    // Read drains exactly the peeked count, then gives 0.
    EXPECT_EQ(Read(fh, buffer, sizeof buffer), count);
    EXPECT_EQ(Read(fh, buffer, sizeof buffer), 0);
    // Refill has nothing to fetch and returns 0 without raising FileFlagError.
    EXPECT_EQ(FileBufferRefill(fh), 0) << "nothing is ever refilled";
    EXPECT_EQ(fh->fh_Flags & FileFlagError, 0u);

    EXPECT_EQ(Seek(fh, 0, 0), 0);
    // With item size 4 and count 10, the 11 bytes hold two whole items, so FRead returns 2 and
    // leaves the spare 3 bytes unread.
    EXPECT_EQ(FRead(fh, buffer, 4, 10), 2) << "whole items only";
    // Four back from the end of 11 is offset 7, where "last" begins.
    EXPECT_EQ(Seek(fh, -4, 2), 7);
    EXPECT_STREQ(FGets(fh, buffer, sizeof buffer), "last");
    EXPECT_EQ(Seek(fh, 100, 0), static_cast<int32_t>(kReadOnlyImageSize)) << "clamped";
    // Minus 100 from the current position clamps to 0.
    EXPECT_EQ(Seek(fh, -100, 1), 0) << "clamped";
    EXPECT_EQ(Seek(fh, 0, 7), -1);
    // Refused with 0; the position stays 0, so the next byte is still 'a'.
    EXPECT_EQ(SetVBuf(fh, nullptr, 0, 16), 0) << "the content stays the buffer";
    EXPECT_EQ(FGetc(fh), 'a');

    EXPECT_EQ(Close(fh), 0);
    EXPECT_EQ(live_blocks(), blocks_before) << "Close frees the handle";
}

TEST_F(Files, OpenMemoryOfNoBytesIsAnEmptyStream)
{
    // Both a null image and a real image with size 0 give an open, empty stream.
    for (const char* image : {static_cast<const char*>(nullptr), kReadOnlyImage}) {
        SCOPED_TRACE(image == nullptr ? "NULL" : "no bytes of an image");
        FileHandle* fh = OpenMemory(image, 0);
        ASSERT_NE(fh, nullptr);
        char buffer[8];
        EXPECT_EQ(FGetc(fh), -1);
        EXPECT_EQ(FGets(fh, buffer, sizeof buffer), nullptr);
        EXPECT_EQ(Read(fh, buffer, sizeof buffer), 0);
        // Nothing has been read yet, so there is no byte to step back over.
        EXPECT_EQ(UnGetc(fh, 'x'), -1) << "nothing to step back over";
        EXPECT_EQ(Seek(fh, 0, 2), 0);
        EXPECT_EQ(Close(fh), 0);
    }
}

TEST_F(Files, OpenMemoryRefusesWhatItCannotHold)
{
    struct Row {
        const char* name;
        const void* image;
        size_t size;
        IoErrCode error;
    };
    // Any size above INT32_MAX is refused with IoErrSystemLimit, including one that cutting to 32
    // bits would turn into 5; a null image with a nonzero size is IoErrRequiredArgMissing.
    const Row rows[] = {
        {"bytes without an image", nullptr, 1, IoErrRequiredArgMissing},
        {"one byte more than the count holds", kReadOnlyImage, size_t{INT32_MAX} + 1,
         IoErrSystemLimit},
        {"a size that a 32-bit count would cut to 5", kReadOnlyImage, (size_t{1} << 32) + 5,
         IoErrSystemLimit},
        {"the largest size", kReadOnlyImage, SIZE_MAX, IoErrSystemLimit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears the error before each row, so the check reads only that row's error.
        SetIoErr(0);
        EXPECT_EQ(OpenMemory(row.image, row.size), nullptr);
        EXPECT_EQ(IoErr(), row.error);
    }
    // The largest size the count holds is taken (and no byte is read here).
    FileHandle* largest = OpenMemory(kReadOnlyImage, INT32_MAX);
    ASSERT_NE(largest, nullptr);
    EXPECT_EQ(largest->fh_Count, INT32_MAX);
    EXPECT_EQ(largest->fh_BufferSize, INT32_MAX);
    Close(largest);

    // With allocations made to fail, OpenMemory returns null with IoErrNoMemory; the later call
    // with 0, 0 turns the failures off again.
    osmark_testing_fail_allocations(0, 1);
    SetIoErr(0);
    EXPECT_EQ(OpenMemory(kReadOnlyImage, kReadOnlyImageSize), nullptr);
    EXPECT_EQ(IoErr(), IoErrNoMemory);
    osmark_testing_fail_allocations(0, 0);
}

TEST_F(Files, MemoryStreamsTakeNoRecordOfTheTable)
{
    std::vector<FileHandle*> streams;
    // Opening MaxFileHandles + 10 memory streams succeeds and a real file still opens afterwards,
    // so memory streams take no slot in the table that limits Open.
    for (int i = 0; i < MaxFileHandles + 10; ++i) {
        streams.push_back(OpenMemory(kReadOnlyImage, kReadOnlyImageSize));
        ASSERT_NE(streams.back(), nullptr);
    }
    const std::string path = write_temporary_file("one.txt", "x");
    FileHandle* file = Open(path.c_str(), FileModeRead);
    EXPECT_NE(file, nullptr);
    Close(file);
    for (FileHandle* stream : streams) {
        // Every stream still reads its own first byte after all the others were opened.
        EXPECT_EQ(FGetc(stream), 'a');
        Close(stream);
    }
}

TEST_F(Files, LineBufferedWriteSendsWholeLines)
{
    FileHandle fh{};
    // Line-buffered: Write sends up to and including the last newline at once, and keeps "cd"
    // until Flush.
    fh.fh_Flags = FileFlagWrite | FileFlagLineBuffered;
    fh.fh_Write = record_write;
    fh.fh_Seek = record_seek;
    EXPECT_EQ(Write(&fh, "ab\ncd", 5), 5);
    EXPECT_EQ(m_recorder.written, "ab\n");
    EXPECT_EQ(Flush(&fh), 1);
    EXPECT_EQ(m_recorder.written, "ab\ncd");
    EXPECT_EQ(Write(&fh, "ef", 2), 2);
    // "ef" has no newline, so it stays held.
    EXPECT_EQ(m_recorder.written, "ab\ncd");
    Close(&fh);
    EXPECT_EQ(m_recorder.written, "ab\ncdef") << "Close flushes";
}

TEST_F(Files, FullyBufferedWriteGoesOutWhenTheBufferFills)
{
    FileHandle fh{};
    fh.fh_Flags = FileFlagWrite;
    fh.fh_Write = record_write;
    uint8_t buffer[8];
    // Mode 0 with an 8-byte caller buffer: writing 10 bytes sends one full buffer, "01234567", and
    // holds "89".
    ASSERT_EQ(SetVBuf(&fh, buffer, 0, sizeof buffer), 1);
    EXPECT_EQ(Write(&fh, "0123456789", 10), 10);
    EXPECT_EQ(m_recorder.written, "01234567");
    // FPuts returns the last character it wrote and FPutc the character itself; both stay held
    // until Close.
    EXPECT_EQ(FPuts(&fh, "ab"), 'b');
    EXPECT_EQ(FPutc(&fh, 'c'), 'c');
    Close(&fh);
    EXPECT_EQ(m_recorder.written, "0123456789abc");
}

// Reports failure with no bytes done.
int32_t failing_write(uintptr_t, const void*, int32_t, int32_t* done)
{
    *done = 0;
    return 0;
}

// Reports success while taking no bytes; a flush must still count that as a failure.
int32_t lazy_write(uintptr_t, const void*, int32_t, int32_t* done)
{
    *done = 0; // takes nothing, but says it succeeded
    return 1;
}

TEST_F(Files, FailedWritesSetTheStickyErrorFlag)
{
    // Write returns 3 for both because the bytes only enter the buffer. The Flush then fails, sets
    // the sticky FileFlagError, and Close also returns 0 because the held bytes still cannot go
    // out.
    for (FileWriteOp operation : {failing_write, lazy_write}) {
        FileHandle fh{};
        fh.fh_Flags = FileFlagWrite;
        fh.fh_Write = operation;
        EXPECT_EQ(Write(&fh, "abc", 3), 3) << "buffered";
        EXPECT_EQ(Flush(&fh), 0);
        EXPECT_NE(fh.fh_Flags & FileFlagError, 0u);
        EXPECT_EQ(Close(&fh), 0);
    }
}

// Grants any requested position, so only the failed flush can make Seek fail.
int32_t seek_anywhere(uintptr_t, int32_t position, int32_t)
{
    return position;
}

// Bytes still held when their flush fails are lost: moving or changing the buffer then
// must fail, not answer as if they had gone out.
TEST_F(Files, SeekAndSetVBufFailWhenTheHeldBytesCannotGoOut)
{
    const struct {
        const char* name;
        int32_t (*call)(FileHandle*);
        // The value the call returns on failure: -1 for Seek and 0 for SetVBuf.
        int32_t failed;
    } cases[] = {
        {"Seek", [](FileHandle* fh) { return Seek(fh, 0, 0); }, -1},
        {"SetVBuf unbuffered", [](FileHandle* fh) { return SetVBuf(fh, nullptr, 2, 0); }, 0},
        {"SetVBuf new buffer", [](FileHandle* fh) { return SetVBuf(fh, nullptr, 0, 64); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileHandle fh{};
        fh.fh_Flags = FileFlagWrite;
        fh.fh_Write = failing_write;
        fh.fh_Seek = seek_anywhere;
        EXPECT_EQ(Write(&fh, "abc", 3), 3) << "buffered";
        // The held "abc" must go out before the position moves or the buffer is replaced;
        // failing_write refuses it, so the call fails and the error flag is set.
        EXPECT_EQ(c.call(&fh), c.failed);
        EXPECT_NE(fh.fh_Flags & FileFlagError, 0u);
        EXPECT_EQ(Close(&fh), 0);
    }
}

TEST_F(Files, SeekInsideTheBufferAndToOddOffsets)
{
    std::string bytes;
    // Byte i is 'A' + i % 26, so the expected letter at any offset follows from the offset alone.
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>('A' + i % 26);
    const std::string path = write_temporary_file("seek.bin", bytes);
    FileHandle* fh = Open(path.c_str(), FileModeRead);
    ASSERT_NE(fh, nullptr);
    EXPECT_EQ(FGetc(fh), 'A');
    EXPECT_EQ(Seek(fh, 0, 1), 1);
    // Targets jump both ways across the file and straddle 1024, so seeks both inside and outside
    // the held bytes are covered. After each seek, one FGetc reads the expected letter and moves
    // the position on by one.
    for (int32_t target : {1001, 7, 2999, 0, 1500, 1023, 1024, 1025}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(Seek(fh, target, 0), target);
        EXPECT_EQ(FGetc(fh), 'A' + target % 26);
        EXPECT_EQ(Seek(fh, 0, 1), target + 1);
    }
    // Three back from the end of 3000 is 2997; after reading one byte, +1 from 2998 gives 2999,
    // the last byte.
    EXPECT_EQ(Seek(fh, -3, 2), 2997);
    EXPECT_EQ(FGetc(fh), 'A' + 2997 % 26);
    EXPECT_EQ(Seek(fh, 1, 1), 2999);
    EXPECT_EQ(FGetc(fh), 'A' + 2999 % 26);
    EXPECT_EQ(FGetc(fh), -1);
    // A seek from the start still works after end of file was hit.
    EXPECT_EQ(Seek(fh, 0, 0), 0) << "rewinds after the end";
    EXPECT_EQ(FGetc(fh), 'A');
    Close(fh);
}

TEST_F(Files, WriteThenReadBackThroughTheSystem)
{
    const std::string path = temporary_path("written.txt");
    FileHandle* fh = Open(path.c_str(), FileModeWrite);
    ASSERT_NE(fh, nullptr);
    std::string big(5000, 'q');
    EXPECT_EQ(Write(fh, big.data(), static_cast<int32_t>(big.size())), 5000);
    EXPECT_EQ(FWrite(fh, "12345678", 4, 2), 2);
    // The position 5008 counts the 5000 bytes plus two 4-byte items, even if some of them are
    // still held in the buffer.
    EXPECT_EQ(Seek(fh, 0, 1), 5008);
    // Close flushes what is held and returns 1 on success.
    EXPECT_EQ(Close(fh), 1);
    EXPECT_EQ(read_file(path), big + "12345678");

    // Append mode puts "tail" after the existing 5008 bytes.
    fh = Open(path.c_str(), FileModeAppend);
    ASSERT_NE(fh, nullptr);
    EXPECT_GE(FPuts(fh, "tail"), 0);
    Close(fh);
    EXPECT_EQ(read_file(path).substr(5008), "tail");

    IoErr();
    EXPECT_EQ(Open(temporary_path("missing.txt").c_str(), FileModeRead), nullptr);
    EXPECT_EQ(IoErr(), IoErrObjectNotFound);
    // Mode 6 is no known direction, so Open refuses it with IoErrRequiredArgMissing.
    EXPECT_EQ(Open(path.c_str(), 6), nullptr) << "no such direction";
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
}

TEST_F(Files, TheFiftyFirstHandleCannotBeOpened)
{
    const std::string path = write_temporary_file("many.txt", "x");
    std::vector<FileHandle*> open;
    // Opens until refused; the ASSERT_LE stops the loop if no limit ever arrives.
    for (;;) {
        FileHandle* fh = Open(path.c_str(), FileModeRead);
        if (fh == nullptr)
            break;
        open.push_back(fh);
        ASSERT_LE(open.size(), 60u);
    }
    EXPECT_EQ(IoErr(), IoErrNoMemory);
    // Three are the standard streams; together with them 50 are busy.
    EXPECT_EQ(open.size() + 3, static_cast<size_t>(MaxFileHandles));
    for (FileHandle* fh : open)
        Close(fh);
    // Closing the handles frees their slots, so Open succeeds again.
    FileHandle* again = Open(path.c_str(), FileModeRead);
    EXPECT_NE(again, nullptr);
    Close(again);
}

TEST_F(Files, NilDeviceSwallowsWritesAndHasNoContent)
{
    // The "nil:" device accepts writes, reports all 3 bytes as written, gives end of data at once
    // on reading, and refuses Seek with IoErrSeekError.
    FileHandle* nil = Open("nil:", FileModeWrite);
    ASSERT_NE(nil, nullptr);
    EXPECT_EQ(Write(nil, "abc", 3), 3);
    EXPECT_EQ(FGetc(nil), -1);
    IoErr();
    EXPECT_EQ(Seek(nil, 0, 0), -1);
    EXPECT_EQ(IoErr(), IoErrSeekError);
    Close(nil);
}

TEST_F(Files, StandardStreamNamesGiveDuplicates)
{
    // "STDOUT:" yields a new handle, distinct from Output() and carrying the name asked for;
    // closing it returns 1 and leaves Output() writable.
    FileHandle* out = Open("STDOUT:", 0);
    ASSERT_NE(out, nullptr);
    EXPECT_NE(out, Output());
    EXPECT_STREQ(out->fh_Name, "STDOUT:");
    EXPECT_EQ(Close(out), 1);
    EXPECT_NE(Output()->fh_Flags & FileFlagWrite, 0u) << "the original stays open";
}

TEST_F(Files, PipesCarryBytesFromTheWriteEndToTheReadEnd)
{
    FileHandle* reader = nullptr;
    FileHandle* writer = nullptr;
    // OpenPipe returns 0 and fills both ends; the read end is named "$piperead" and flagged both
    // pipe and read.
    ASSERT_EQ(OpenPipe(0, &reader, &writer), 0);
    EXPECT_STREQ(reader->fh_Name, "$piperead");
    EXPECT_EQ(reader->fh_Flags & (FileFlagPipe | FileFlagRead),
              uint32_t{FileFlagPipe | FileFlagRead});
    EXPECT_EQ(FPuts(writer, "through\n"), '\n');
    // With the writer closed, the reader gets the line and then null for end of data.
    EXPECT_EQ(Close(writer), 1);
    char line[32];
    EXPECT_STREQ(FGets(reader, line, sizeof line), "through");
    EXPECT_EQ(FGets(reader, line, sizeof line), nullptr);
    FreeDosObject(DosObjectFileHandle, reader);
    // A null place for the read end makes OpenPipe return -1.
    EXPECT_EQ(OpenPipe(0, nullptr, &writer), -1);
}

TEST_F(Files, DosObjectsAreTrackedUntilFreed)
{
    IoErr();
    // Object type 3 is refused with IoErrWrongType, and freeing a pointer that was never allocated
    // gives IoErrObjectInvalid.
    EXPECT_EQ(AllocDosObject(3, TagEnd), nullptr);
    EXPECT_EQ(IoErr(), IoErrWrongType);
    int not_an_object = 0;
    FreeDosObject(0, &not_an_object);
    EXPECT_EQ(IoErr(), IoErrObjectInvalid);

    auto* fh = static_cast<FileHandle*>(
        AllocDosObject(DosObjectFileHandle, DosTagFileMode, FileModeRead, TagEnd));
    ASSERT_NE(fh, nullptr);
    EXPECT_EQ(fh->fh_Flags, uint32_t{FileFlagRead});
    FreeDosObject(DosObjectFileHandle, fh);
    // The second free of the same pointer is detected and sets IoErrObjectInvalid.
    FreeDosObject(DosObjectFileHandle, fh);
    EXPECT_EQ(IoErr(), IoErrObjectInvalid) << "freed once only";
}

TEST_F(Files, AccessDeleteAndTemporaryNames)
{
    const std::string folder = temporary_path("");
    IoErr();
    // Mode 1 accepts the folder and refuses a plain file with IoErrDirNotFound; mode 0 fails with
    // IoErrObjectNotFound for a missing name and, after DeleteFile_, for the deleted file.
    EXPECT_EQ(Access(folder.c_str(), 1), 0);
    const std::string file = write_temporary_file("plain.txt", "x");
    EXPECT_EQ(Access(file.c_str(), 1), -1);
    EXPECT_EQ(IoErr(), IoErrDirNotFound);
    EXPECT_EQ(Access((folder + "nothing").c_str(), 0), -1);
    EXPECT_EQ(IoErr(), IoErrObjectNotFound);
    EXPECT_EQ(DeleteFile_(file.c_str()), 1);
    EXPECT_EQ(Access(file.c_str(), 0), -1);

    const std::string tmp = temporary_path("names");
    ASSERT_EQ(system(("mkdir -p '" + tmp + "'").c_str()), 0);
    // TMP directs TempFileName to the new folder, where names are the prefix, a four-digit number
    // and ".tmp".
    ASSERT_NE(SetVar("TMP", tmp.c_str(), -1, 0), 0);
    char name[512];
    const std::string expected = tmp + "/x0000.tmp";
    const int32_t length = static_cast<int32_t>(expected.size());
    // The result is the name's length. A buffer of length + 1 is enough; one of exactly length
    // leaves no room for the NUL, so the call returns length + 1 and sets IoErrBufferOverflow.
    EXPECT_EQ(TempFileName("x", name, sizeof name), length);
    EXPECT_EQ(std::string(name), expected);
    EXPECT_EQ(TempFileName("x", name, length + 1), length);
    EXPECT_EQ(TempFileName("x", name, length), length + 1);
    EXPECT_EQ(IoErr(), IoErrBufferOverflow);
    // With x0000.tmp now existing, the next free number, x0001, is chosen.
    std::ofstream(expected) << "taken";
    EXPECT_EQ(TempFileName("x", name, sizeof name), length);
    EXPECT_EQ(std::string(name), tmp + "/x0001.tmp");
    // Removes TMP so it does not reach other tests.
    DeleteVar("TMP", 0);
}

TEST_F(Files, NullHandlesAreRefused)
{
    IoErr();
    // Each call refuses a null handle with its failure value; Close also sets
    // IoErrRequiredArgMissing.
    EXPECT_EQ(Close(nullptr), 0);
    EXPECT_EQ(IoErr(), IoErrRequiredArgMissing);
    EXPECT_EQ(FGets(nullptr, nullptr, 0), nullptr);
    EXPECT_EQ(Read(nullptr, nullptr, 4), 0);
    EXPECT_EQ(Write(nullptr, "x", 1), 0);
    EXPECT_EQ(Seek(nullptr, 0, 0), -1);
    EXPECT_EQ(DupFile(nullptr, 0), nullptr);
    EXPECT_EQ(SetVBuf(nullptr, nullptr, 0, 16), 0);
    EXPECT_EQ(Purge(nullptr), 0);
}

TEST_F(Files, ReadGUIMsgsSetsNumberedLinesAndTellsTheGuiOnce)
{
    // "1:w", "2 :w" and "  3: w  " set messages 101 to 103, the base 100 plus the number. "a:w",
    // the empty line and "4", which has no colon, set nothing. Trailing blanks and the CR are
    // dropped, but the blank after the colon stays.
    const std::string path = write_temporary_file("texts.txt", "1:w\n2 :w\na:w\n\n  3: w  \r\n4\n");
    OsmarkGuiCounters before{};
    osmark_testing_gui_counters(&before);
    // Returns 1 because at least one line set a message.
    EXPECT_EQ(ReadGUIMsgs(100, path.c_str()), 1);
    EXPECT_STREQ(GUIMsg(101), "w");
    EXPECT_STREQ(GUIMsg(102), "w");
    EXPECT_STREQ(GUIMsg(103), " w") << "the blank after the colon stays";
    EXPECT_STREQ(GUIMsg(104), "?????");
    OsmarkGuiCounters after{};
    osmark_testing_gui_counters(&after);
    // Each GUI counter rises by exactly one for the whole file, not once per line read.
    EXPECT_EQ(after.broadcast_gadget_change, before.broadcast_gadget_change + 1);
    EXPECT_EQ(after.refresh_all_windows, before.refresh_all_windows + 1);

    const std::string nothing = write_temporary_file("none.txt", "no numbers here\n");
    // A file with no numbered lines, or a missing file, returns 0.
    EXPECT_EQ(ReadGUIMsgs(100, nothing.c_str()), 0);
    EXPECT_EQ(ReadGUIMsgs(100, temporary_path("missing.txt").c_str()), 0);
}

TEST_F(Files, PrintFaultWritesTheTextToTheCurrentOutput)
{
    FileHandle fh{};
    fh.fh_Flags = FileFlagWrite;
    fh.fh_Write = record_write;
    // SelectOutput returns the previous output, which is restored before fh is closed.
    FileHandle* previous = SelectOutput(&fh);
    EXPECT_EQ(PrintFault(IoErrObjectNotFound, "hdr"), 1);
    EXPECT_EQ(PrintFault(-41, nullptr), 1);
    EXPECT_NE(Flush(&fh), 0);
    SelectOutput(previous);
    Close(&fh);
    // PrintFault writes the header, ": " and the error's text; with no header, an unknown code -41
    // gives "error code-41". No newline appears between the two outputs.
    EXPECT_EQ(m_recorder.written, "hdr: object not founderror code-41");
}

}

}

// TStream, THandleStream, TFileStream and TMemoryStream.

#include "framework/classes.h"

#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace fw {

namespace {

// The largest piece CopyFrom moves per read and write, 0xF000 (61440) bytes; it also caps the size
// of the buffer CopyFrom allocates.
constexpr int32_t kCopyBlock = 0xF000;

// Reads bits 4 to 7 of the mode as a share code: 2 shares reading, 3 shares writing, 4 shares
// both, and every other code, 0 included, shares nothing.
DWORD share_mode_of(uint16_t mode)
{
    switch ((mode >> 4) & 0x0F) {
    case 2:
        return FILE_SHARE_READ;
    case 3:
        return FILE_SHARE_WRITE;
    case 4:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    default:
        return 0;
    }
}

// The low two bits pick the access: fmOpenWrite gives write only, fmOpenReadWrite gives both, and
// any other value gives read only.
DWORD access_of(uint16_t mode)
{
    switch (mode & 0x03) {
    case fmOpenWrite:
        return GENERIC_WRITE;
    case fmOpenReadWrite:
        return GENERIC_READ | GENERIC_WRITE;
    default:
        return GENERIC_READ;
    }
}

HANDLE open_file(const QString& file_name, uint16_t mode)
{
    const std::string path = PathToUtf8(file_name);
    // Creation needs all bits of fmCreate; it always opens for reading and writing, empties or
    // makes the file, and takes the share code from the low byte of the mode only. Otherwise the
    // file must already exist. Either failure throws, so the constructor never ends holding
    // INVALID_HANDLE_VALUE.
    if ((mode & fmCreate) == fmCreate) {
        const HANDLE handle =
            CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share_mode_of(mode & 0xFF),
                        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            throw EFCreateError(QStringLiteral("Cannot create file %1").arg(file_name));
        return handle;
    }
    const HANDLE handle = CreateFileA(path.c_str(), access_of(mode), share_mode_of(mode), nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw EFOpenError(QStringLiteral("Cannot open file %1").arg(file_name));
    return handle;
}

}

// ---- TStream -------------------------------------------------------------------------------

void TStream::ReadBuffer(void* buffer, int32_t count)
{
    // A zero count never calls Read; any short read throws, so a caller either gets all count
    // bytes or an exception.
    if (count != 0 && Read(buffer, count) != count)
        throw EReadError(QStringLiteral("Stream read error"));
}

void TStream::WriteBuffer(const void* buffer, int32_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw EWriteError(QStringLiteral("Stream write error"));
}

// A count of 0 means the whole source: it is rewound and Size() bytes are copied; any other count
// copies from the source's current position. The buffer holds at least one byte. Example: count
// 100000 gives a 61440-byte buffer and parts of 61440 and 38560.
int64_t TStream::CopyFrom(TStream* source, int64_t count)
{
    if (count == 0) {
        source->SetPosition(0);
        count = source->Size();
    }
    std::vector<std::byte> block(
        static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(count, 1), kCopyBlock)));
    for (int64_t left = count; left > 0;) {
        const int32_t part = static_cast<int32_t>(std::min<int64_t>(left, kCopyBlock));
        source->ReadBuffer(block.data(), part);
        WriteBuffer(block.data(), part);
        left -= part;
    }
    return count;
}

// Measures the size by seeking to the end and back, so the position is left where it was; the
// result rests on the derived class's Seek.
int64_t TStream::GetSize()
{
    const int64_t position = Seek(0, soCurrent);
    const int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

// The base stream cannot change its size and ignores the request; the handle and memory streams
// give their own.
void TStream::SetStreamSize(int64_t /*size*/)
{
}

// ---- THandleStream ---------------------------------------------------------------------------

int32_t THandleStream::Read(void* buffer, int32_t count)
{
    DWORD done = 0;
    // A non-positive count or a failed ReadFile reads nothing; at the end of the file ReadFile
    // succeeds with done 0, so 0 also marks the end.
    if (count <= 0 || !ReadFile(m_handle, buffer, static_cast<DWORD>(count), &done, nullptr))
        return 0;
    return static_cast<int32_t>(done);
}

int32_t THandleStream::Write(const void* buffer, int32_t count)
{
    DWORD done = 0;
    if (count <= 0)
        return 0;
    // A failed write still counts the bytes that went out; the short count tells the caller.
    (void)WriteFile(m_handle, buffer, static_cast<DWORD>(count), &done, nullptr);
    return static_cast<int32_t>(done);
}

int64_t THandleStream::Seek(int64_t offset, TSeekOrigin origin)
{
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER position{};
    const DWORD method = origin == soBeginning ? FILE_BEGIN
                         : origin == soCurrent ? FILE_CURRENT
                                               : FILE_END;
    // Any origin other than the beginning or current position is taken as the end; a failed move
    // returns -1.
    if (!SetFilePointerEx(m_handle, distance, &position, method))
        return -1;
    return position.QuadPart;
}

void THandleStream::SetStreamSize(int64_t size)
{
    // The file is cut or extended at the new size by moving the pointer there first, which leaves
    // the position at size; either failure throws EWriteError.
    if (Seek(size, soBeginning) != size || !SetEndOfFile(m_handle))
        throw EWriteError(QStringLiteral("Stream write error"));
}

// ---- TFileStream ------------------------------------------------------------------------------

TFileStream::TFileStream(const QString& file_name, uint16_t mode)
    : THandleStream(open_file(file_name, mode)), m_file_name(file_name)
{
}

// Closes the handle open_file gave the constructor.
TFileStream::~TFileStream()
{
    CloseHandle(m_handle);
}

// ---- TMemoryStream ------------------------------------------------------------------------------

int32_t TMemoryStream::Read(void* buffer, int32_t count)
{
    // Reads from the position up to the end. A negative position, or one at or past the end, reads
    // nothing. Example: size 10, position 7, count 5 gives done 3 and position 10.
    const int64_t size = GetSize();
    if (count <= 0 || m_position < 0 || m_position >= size)
        return 0;
    const int32_t done = static_cast<int32_t>(std::min<int64_t>(count, size - m_position));
    std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(done));
    m_position += done;
    return done;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count)
{
    // The guard keeps position plus count inside int64_t. Writing past the end first grows the
    // bytes to the new end, so a position beyond the old end leaves the gap inside the stream.
    if (count <= 0 || m_position < 0 || m_position > INT64_MAX - count)
        return 0;
    const int64_t end = m_position + count;
    if (end > GetSize())
        SetStreamSize(end);
    std::memcpy(m_bytes.data() + m_position, buffer, static_cast<size_t>(count));
    m_position = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? m_position : GetSize();
    // The position may land past the end or below zero; Read and Write then do nothing for a
    // negative one. On overflow it stops at INT64_MIN or INT64_MAX instead of wrapping.
    if (__builtin_add_overflow(base, offset, &m_position))
        m_position = offset < 0 ? INT64_MIN : INT64_MAX;
    return m_position;
}

// Frees the memory as well as emptying the stream, and rewinds.
void TMemoryStream::Clear()
{
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    m_position = 0;
}

// A negative size becomes 0; both allocation failures become EOutOfMemory. After shrinking, the
// position is pulled back to the new end.
void TMemoryStream::SetStreamSize(int64_t size)
{
    if (size < 0)
        size = 0;
    try {
        m_bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory(QStringLiteral("Out of memory while expanding memory stream"));
    } catch (const std::length_error&) {
        throw EOutOfMemory(QStringLiteral("Out of memory while expanding memory stream"));
    }
    if (m_position > size)
        m_position = size;
}

// Replaces the contents with the whole source read from its start, in parts of at most INT32_MAX
// because ReadBuffer takes an int32_t; the position ends at 0. A short read throws from ReadBuffer
// with the new size already set.
void TMemoryStream::LoadFromStream(TStream* stream)
{
    stream->SetPosition(0);
    const int64_t size = stream->Size();
    SetStreamSize(size);
    m_position = 0;
    for (int64_t done = 0; done < size;) {
        const int32_t part = static_cast<int32_t>(std::min<int64_t>(size - done, INT32_MAX));
        stream->ReadBuffer(m_bytes.data() + done, part);
        done += part;
    }
}

void TMemoryStream::LoadFromFile(const QString& file_name)
{
    // Read-only access, with the share bits of fmShareDenyWrite.
    TFileStream stream(file_name, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(&stream);
}

// Writes every byte whatever the own position is, at the target's current position, in parts of at
// most INT32_MAX.
void TMemoryStream::SaveToStream(TStream* stream)
{
    const int64_t size = GetSize();
    for (int64_t done = 0; done < size;) {
        const int32_t part = static_cast<int32_t>(std::min<int64_t>(size - done, INT32_MAX));
        stream->WriteBuffer(m_bytes.data() + done, part);
        done += part;
    }
}

void TMemoryStream::SaveToFile(const QString& file_name)
{
    // fmCreate makes the file or empties an existing one.
    TFileStream stream(file_name, fmCreate);
    SaveToStream(&stream);
}

}

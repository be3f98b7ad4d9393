// Memory-backed file handles over a caller's bytes.
//
// The record lies outside the handle table, so memory streams never count against
// MaxFileHandles; Close recognises one by its close operation and frees the record.

#include "osmark/files.h"

#include "core/files/file_stream_internal.h"
#include "core/runtime/make_error.h"
#include "osmark/errors.h"
#include "osmark/memory.h"

#include <cstdint>

namespace {

// While the memory flag is set no call reaches these (FillBuffer, FlushPutc, Flush,
// Seek and Close test it first); they answer as an empty device would, should a
// caller clear the flag.
int32_t close_memory_stream(uintptr_t)
{
    return 1;
}

[[nodiscard]] int32_t read_memory_stream(uintptr_t, void*, int32_t, int32_t* done)
{
    *done = 0;
    return 0;
}

[[nodiscard]] int32_t write_memory_stream(uintptr_t, const void*, int32_t, int32_t* done)
{
    *done = 0;
    return 0;
}

int32_t seek_memory_stream(uintptr_t, int32_t, int32_t)
{
    return -1;
}

}

namespace osmark {

bool is_memory_stream(const FileHandle* fh)
{
    return fh->fh_Close == close_memory_stream;
}

}

extern "C" {

OSMARK_API FileHandle* OpenMemory(const void* image, size_t size) noexcept
{
    if (image == nullptr && size != 0) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return nullptr;
    }
    // The count and the buffer size are 32-bit: a longer image would be cut.
    if (size > static_cast<size_t>(INT32_MAX)) {
        osmark::set_io_error(IoErrSystemLimit);
        return nullptr;
    }
    auto* fh = static_cast<FileHandle*>(CAllocVec(1, sizeof(FileHandle)));
    if (fh == nullptr)
        return nullptr;
    // The reading calls never store into a memory-backed buffer (UnGetc writes only a
    // byte that differs from the one there, and a reader pushes back what it read), so
    // the image may be the caller's read-only bytes.
    auto* bytes = static_cast<uint8_t*>(const_cast<void*>(image));
    fh->fh_Count = static_cast<int32_t>(size);
    fh->fh_Position = bytes;
    fh->fh_Buffer = bytes;
    fh->fh_BufferSize = static_cast<int32_t>(size);
    fh->fh_Flags = FileFlagRead | FileFlagMemory;
    fh->fh_Close = close_memory_stream;
    fh->fh_Read = read_memory_stream;
    fh->fh_Write = write_memory_stream;
    fh->fh_Seek = seek_memory_stream;
    return fh;
}
}

// Files by name: access tests, deletion and temporary names.

#include "osmark/files.h"

#include "core/runtime/make_error.h"
#include "osmark/assigns.h"
#include "osmark/errors.h"
#include "osmark/format.h"
#include "osmark/paths.h"
#include "osmark/strings.h"
#include "osmark/variables.h"
#include "platform/files.h"
#include "platform/kernel.h"

#include <cstdio>
#include <cstring>

namespace {

// The size of the folder and prefix buffer. The name buffer has 16 bytes more for the counter and
// ".tmp": four hex digits, the dot, "tmp" and the terminator take 9.
constexpr uint32_t kNameBufferSize = 512;

// The folder that the variable TMP names, else TEMP, else the current one. A variable
// that is missing, empty or too long for the buffer does not count.
void temporary_folder(char* folder, uint32_t size)
{
    const IoErrCode saved = IoErr();
    const int32_t room = static_cast<int32_t>(size);
    const auto read = [&](const char* name) {
        // The length must be below room: a length equal to room, such as 512 for a 512-byte
        // buffer, could mean the value was cut short.
        const int32_t length = GetVar(name, folder, room, 0);
        return length > 0 && length < room;
    };
    if (!read("TMP") && !read("TEMP"))
        std::snprintf(folder, size, "%s", ".");
    // GetVar leaves -12 for a missing variable, which is no failure here.
    SetIoErr(saved);
}

}

extern "C" {

// Returns 0 when the path exists and passes the mode bits, else -1 with IoErr set. Bit 1 requires
// a directory, bit 2 requires the read-only attribute to be clear, and mode 0 only tests
// existence.
OSMARK_API int32_t Access(const char* path, int32_t mode) noexcept
{
    if (path == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return -1;
    }
    char* expanded = AllocExpandedPath(path);
    if (expanded == nullptr)
        return -1;
    const DWORD attributes = GetFileAttributesA(expanded);
    FreeExpandedPath(expanded);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        osmark::set_io_error(IoErrObjectNotFound);
        return -1;
    }
    if ((mode & 1) && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        osmark::set_io_error(IoErrDirNotFound);
        return -1;
    }
    if ((mode & 2) && (attributes & FILE_ATTRIBUTE_READONLY)) {
        osmark::set_io_error(IoErrWriteProtected);
        return -1;
    }
    return 0;
}

// The directory test decides between RemoveDirectoryA and DeleteFileA. A missing path fails that
// test too and falls through to DeleteFileA, whose platform error is then stored.
OSMARK_API int32_t DeleteFile_(const char* path) noexcept
{
    if (path == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return 0;
    }
    const bool directory = Access(path, 1) == 0;
    char* expanded = AllocExpandedPath(path);
    if (expanded == nullptr)
        return 0;
    const BOOL deleted = directory ? RemoveDirectoryA(expanded) : DeleteFileA(expanded);
    if (!deleted)
        osmark::set_io_error_from_win32(GetLastError());
    FreeExpandedPath(expanded);
    return deleted ? 1 : 0;
}

// Returns the name's length once it is copied. When the buffer is null or too small, it returns
// the size needed, terminator included, with IoErrBufferOverflow. It returns -1 when the folder
// and prefix do not fit, or when all 65536 counter values name existing files. With the default
// prefix, tmp0000.tmp is tried first, then tmp0001.tmp and so on.
OSMARK_API int32_t TempFileName(const char* prefix, char* buffer, int32_t size) noexcept
{
    char base[kNameBufferSize];
    temporary_folder(base, sizeof base);
    if (!AddPart(base, prefix != nullptr && prefix[0] != '\0' ? prefix : "tmp", sizeof base)) {
        osmark::set_io_error(IoErrLineTooLong);
        return -1;
    }
    const int32_t base_length = StrLen(base);
    char name[kNameBufferSize + 16];
    for (uint32_t n = 0; n <= 0xFFFF; ++n) {
        std::memcpy(name, base, static_cast<size_t>(base_length));
        SnPrintf(name + base_length, static_cast<int32_t>(sizeof name) - base_length, "%04lx.%s", n,
                 "tmp");
        name[sizeof name - 1] = '\0';
        // A free name makes Access store IoErrObjectNotFound, so the caller's error is put back
        // after each test.
        const IoErrCode saved = IoErr();
        const bool exists = Access(name, 0) == 0;
        SetIoErr(saved);
        if (exists)
            continue;
        const int32_t length = StrLen(name);
        // The terminator needs room too: a 20-character name needs size 21 or more.
        if (buffer != nullptr && length + 1 <= size) {
            std::memcpy(buffer, name, static_cast<size_t>(length) + 1);
            return length;
        }
        osmark::set_io_error(IoErrBufferOverflow);
        return length + 1;
    }
    osmark::set_io_error(IoErrObjectExists);
    return -1;
}
}

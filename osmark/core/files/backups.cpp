// Numbered backup copies beside a file: part.bak, part.bak1, part.bak2, ...

#include "osmark/directories.h"

#include "core/files/directories_internal.h"
#include "core/runtime/make_error.h"
#include "osmark/errors.h"
#include "osmark/files.h"
#include "osmark/memory.h"
#include "osmark/owners.h"
#include "osmark/paths.h"
#include "platform/kernel.h"

#include <cstdio>
#include <cstdint>
#include <utility>

namespace {

using osmark::StringOwner;

// The largest uint32_t: BackupFile stops with IoErrObjectExists when it reaches it, so the number
// never wraps back to 0, and RestoreFile's search ends just below it.
constexpr uint32_t kLastBackupNumber = 0xFFFFFFFFu;

bool exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// The file's name with the extension "bak", from number 1 on followed by the number.
StringOwner backup_name(const char* path, uint32_t number)
{
    // Number 0 keeps "bak" and number 2 gives "bak2"; 16 bytes hold "bak", the ten digits of any
    // uint32_t and the terminator.
    char extension[16] = "bak";
    if (number > 0)
        std::snprintf(extension, sizeof extension, "bak%lu", static_cast<unsigned long>(number));
    return StringOwner(ChangeFileExt(path, extension));
}

bool has_backup_extension(const char* path)
{
    // A null extension owner, from a name without an extension, answers false.
    const StringOwner extension(ExtractFileExt(path));
    return extension && FileNameCmp(extension.get(), "bak") == 0;
}

// The expanded path of an existing file; NULL with the error stored.
osmark::ExpandedPathOwner existing_file(const char* path)
{
    if (path == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return nullptr;
    }
    osmark::ExpandedPathOwner expanded = osmark::expand_path(path);
    // A failed expansion comes back null with the expansion's own error; only a path that expands
    // but names nothing stores IoErrObjectNotFound.
    if (expanded && !exists(expanded.get())) {
        osmark::set_io_error(IoErrObjectNotFound);
        return nullptr;
    }
    return expanded;
}

[[nodiscard]] int32_t copy_over(const char* from, const char* to)
{
    if (CopyFileA(from, to, FALSE))
        return 1;
    osmark::set_io_error_from_win32(GetLastError());
    return 0;
}

}

extern "C" {

OSMARK_API int32_t BackupFile(const char* path, int32_t single) noexcept
{
    const osmark::ExpandedPathOwner file = existing_file(path);
    if (!file)
        return 0;
    StringOwner backup;
    // A single backup overwrites part.bak, unless the file is itself a .bak: then number 0 would
    // name the file itself, so it takes the numbered search instead.
    if (single != 0 && !has_backup_extension(file.get())) {
        backup = backup_name(file.get(), 0);
    } else {
        // The first free number wins: with part.bak and part.bak1 present, the copy goes to
        // part.bak2.
        for (uint32_t number = 0;; ++number) {
            backup = backup_name(file.get(), number);
            if (!backup || !exists(backup.get()))
                break;
            if (number == kLastBackupNumber) {
                osmark::set_io_error(IoErrObjectExists);
                return 0;
            }
        }
    }
    if (!backup)
        return 0;
    return copy_over(file.get(), backup.get());
}

OSMARK_API int32_t RestoreFile(const char* path, int32_t delete_backup) noexcept
{
    const osmark::ExpandedPathOwner file = existing_file(path);
    if (!file)
        return 0;
    StringOwner newest;
    // Only the unbroken run from part.bak counts: without part.bak1, part.bak2 is never reached,
    // and newest stays part.bak.
    for (uint32_t number = 0; number < kLastBackupNumber; ++number) {
        StringOwner candidate = backup_name(file.get(), number);
        if (!candidate)
            return 0;
        if (!exists(candidate.get()))
            break;
        newest = std::move(candidate);
    }
    if (!newest) {
        osmark::set_io_error(IoErrObjectNotFound);
        return 0;
    }
    if (copy_over(newest.get(), file.get()) == 0)
        return 0;
    // The copy has already succeeded, so the answer is 1 whether or not the backup is deleted.
    if (delete_backup != 0)
        DeleteFile_(newest.get());
    return 1;
}
}

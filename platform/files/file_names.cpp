// Files and folders by name: deleting, renaming, copying, folders, the current
// directory, full and temporary names, attributes (platform/files.h).

#include "platform/files.h"

#include "files/file_info.h"
#include "files/file_sharing.h"
#include "kernel/make_win32_error.h"
#include "files/path_translation.h"
#include "platform/kernel.h"
#include "kernel/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

namespace {

using platform::TranslatedPath;

// Default arguments are evaluated at each call, so `where` is taken at the calling line; returning
// FALSE lets error paths be a single return.
BOOL fail_file_operation(DWORD error, platform::SourceSite where = platform::SourceSite::current())
{
    platform::make_win32_error(error, where);
    return FALSE;
}

// Leaves the choice of Win32 code for an errno on this path to set_path_error.
BOOL fail_path(int error_number, const TranslatedPath& path)
{
    platform::set_path_error(error_number, path);
    return FALSE;
}

// Only regular files count as read-only here; a folder without owner-write does not block delete,
// replace or copy through this test.
bool is_read_only(const struct stat& status)
{
    return S_ISREG(status.st_mode) && !(status.st_mode & S_IWUSR);
}

// Device and inode identify the file for the sharing checks, whatever name reached it.
platform::FileIdentity identity_of(const struct stat& status)
{
    return {status.st_dev, status.st_ino};
}

// Copies text and its NUL when it fits and returns its length; else returns the size
// needed, NUL included, as Win32's string getters do.
DWORD copy_result(const std::string& text, DWORD size, LPSTR buffer)
{
    // Example: for "/tmp" a size of 4 returns 5 and writes nothing, while a size of 5 copies five
    // bytes and returns 4; a null buffer gets the needed size.
    if (buffer == nullptr || text.size() + 1 > size)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

bool current_directory(std::string& directory)
{
    // getcwd fails with ERANGE when the path needs more than PATH_MAX bytes; that errno becomes
    // the Win32 error.
    std::vector<char> buffer(PATH_MAX);
    if (getcwd(buffer.data(), buffer.size()) == nullptr) {
        platform::make_win32_error_from_errno();
        return false;
    }
    directory = buffer.data();
    return true;
}

// write may store fewer bytes than asked; the loop resumes after the written part and retries on
// EINTR, so true means every byte was written.
[[nodiscard]] bool write_all(int descriptor, const char* bytes, size_t count)
{
    while (count > 0) {
        const ssize_t written = write(descriptor, bytes, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

[[nodiscard]] bool copy_data(int from, int to)
{
    // Copies in 64 KiB chunks until read reports end of file; on failure errno is left by the
    // failing read or write for the caller to convert.
    std::vector<char> buffer(65536);
    for (;;) {
        const ssize_t count = read(from, buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            return true;
        if (!write_all(to, buffer.data(), static_cast<size_t>(count)))
            return false;
    }
}

// CopyFileA's work on translated paths.
[[nodiscard]] BOOL copy_file(const TranslatedPath& source, const TranslatedPath& target,
                             bool fail_if_exists)
{
    // O_NONBLOCK keeps open from waiting on a FIFO; such entries are then refused below, since
    // only regular files are copied.
    const platform::UniqueFd input(open(source.native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!input.is_open())
        return fail_path(errno, source);
    struct stat source_status;
    if (fstat(input.get(), &source_status) != 0)
        return fail_file_operation(platform_win32_error_from_errno(errno));
    if (!S_ISREG(source_status.st_mode))
        return fail_file_operation(ERROR_ACCESS_DENIED);
    // The source is registered as open for reading with full sharing while it is copied; if
    // registration is refused, FALSE returns without a further error call here.
    platform::ShareRegistration reading;
    if (!reading.acquire(identity_of(source_status), FILE_READ_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return FALSE;

    // These checks run before the target is opened, so the same-file test comes before any
    // truncation.
    struct stat target_status;
    if (stat(target.native.c_str(), &target_status) == 0) {
        // Truncating the target would destroy the source it is.
        if (target_status.st_dev == source_status.st_dev &&
            target_status.st_ino == source_status.st_ino)
            return fail_file_operation(ERROR_SHARING_VIOLATION);
        if (fail_if_exists)
            return fail_file_operation(ERROR_FILE_EXISTS);
        // Replacing a folder or a read-only file is refused as access denied.
        if (S_ISDIR(target_status.st_mode) || is_read_only(target_status))
            return fail_file_operation(ERROR_ACCESS_DENIED);
    }
    // Without O_TRUNC the target keeps its content until the write registration succeeds; O_EXCL
    // also catches a target created after the stat above.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fail_if_exists ? O_EXCL : 0);
    const platform::UniqueFd output(open(target.native.c_str(), flags, 0666));
    if (!output.is_open()) {
        if (errno == EEXIST)
            return fail_file_operation(ERROR_FILE_EXISTS);
        return fail_path(errno, target);
    }
    // The registration uses the opened file's identity, which covers a target that did not exist
    // before open.
    struct stat opened_status;
    platform::ShareRegistration writing;
    if (fstat(output.get(), &opened_status) != 0)
        return fail_file_operation(platform_win32_error_from_errno(errno));
    if (!writing.acquire(identity_of(opened_status), FILE_WRITE_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE))
        return FALSE;
    // On a failed truncate or copy the partial target is removed; the error is converted first
    // because unlink may change errno.
    if (ftruncate(output.get(), 0) != 0 || !copy_data(input.get(), output.get())) {
        const DWORD error = platform_win32_error_from_errno(errno);
        unlink(target.native.c_str());
        return fail_file_operation(error);
    }
    // The copy keeps the source's last-write time and its read-only bit.
    const timespec times[2] = {source_status.st_atim, source_status.st_mtim};
    // The times are set after the data, since writing would otherwise move the modification time
    // again.
    futimens(output.get(), times);
    // Only write bits follow the source: a writable source adds owner-write, a read-only one
    // clears all three, so 0644 becomes 0444; the rest stays as created under the umask.
    const mode_t mode = opened_status.st_mode & 07777;
    fchmod(output.get(),
           (source_status.st_mode & S_IWUSR) ? (mode | S_IWUSR) : (mode & ~mode_t{0222}));
    return TRUE;
}

// Rename that refuses to replace; where the file system cannot say so itself, the
// target is tested first.
[[nodiscard]] int rename_without_replacing(const char* from, const char* to)
{
    // RENAME_NOREPLACE makes the test and the rename one step; EINVAL or ENOSYS mean the file
    // system or kernel lacks it, and only then is the target tested with lstat.
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    struct stat status;
    if (lstat(to, &status) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from, to);
}

[[nodiscard]] BOOL move_file(LPCSTR existing_name, LPCSTR new_name, DWORD flags)
{
    TranslatedPath source;
    if (!platform::translate_path(existing_name, source))
        return FALSE;
    struct stat source_status;
    if (lstat(source.native.c_str(), &source_status) != 0)
        return fail_path(errno, source);
    // A source that some open handle does not share for delete cannot be renamed.
    if (platform::is_open_without_delete_sharing(identity_of(source_status)))
        return fail_file_operation(ERROR_SHARING_VIOLATION);
    TranslatedPath target;
    if (!platform::translate_path(new_name, target))
        return FALSE;

    // The destination is the resolved target path unless the new name only changes case.
    std::string destination = target.native;
    struct stat target_status;
    const bool target_exists = lstat(target.native.c_str(), &target_status) == 0;
    if (target_exists && target_status.st_dev == source_status.st_dev &&
        target_status.st_ino == source_status.st_ino) {
        // The new name found the entry itself (it differs in case at most): rename it
        // to the spelling given.
        destination = platform::folder_part(target.native) + '/' +
                      platform::last_component(platform::lexical_native_path(new_name));
        // Example: renaming "Readme.txt" to "README.TXT" finds the same entry, so the destination
        // is the resolved folder plus the last component as spelled; an identical spelling does
        // nothing and succeeds.
        if (destination == source.native)
            return TRUE;
        if (rename(source.native.c_str(), destination.c_str()) != 0)
            return fail_file_operation(platform_win32_error_from_errno(errno));
        return TRUE;
    }
    if (target_exists) {
        // Without MOVEFILE_REPLACE_EXISTING an existing target is an error; with it, folders on
        // either side and read-only targets are still refused.
        if (!(flags & MOVEFILE_REPLACE_EXISTING))
            return fail_file_operation(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(target_status.st_mode) || S_ISDIR(source_status.st_mode) ||
            is_read_only(target_status))
            return fail_file_operation(ERROR_ACCESS_DENIED);
        // A target that an open handle does not share for delete cannot be replaced.
        if (platform::is_open_without_delete_sharing(identity_of(target_status)))
            return fail_file_operation(ERROR_SHARING_VIOLATION);
    }
    // An existing target is replaced by plain rename; otherwise the rename must not replace, so a
    // target that appears after the lstat gives EEXIST.
    const int result = target_exists
                           ? rename(source.native.c_str(), destination.c_str())
                           : rename_without_replacing(source.native.c_str(), destination.c_str());
    if (result == 0)
        return TRUE;
    if (errno == EEXIST)
        return fail_file_operation(ERROR_ALREADY_EXISTS);
    // Only a cross-device failure (EXDEV) goes on to copying; any other errno is reported against
    // the target path.
    if (errno != EXDEV)
        return fail_path(errno, target);
    // Folders are never copied across devices, and files only when MOVEFILE_COPY_ALLOWED is given.
    if (S_ISDIR(source_status.st_mode) || !(flags & MOVEFILE_COPY_ALLOWED))
        return fail_file_operation(ERROR_NOT_SAME_DEVICE);
    // Copy then delete: CopyFileA's rules apply, failing on an existing target unless replacing
    // was asked; if unlinking the source then fails, the copy stays and FALSE returns.
    if (!copy_file(source, target, !(flags & MOVEFILE_REPLACE_EXISTING)))
        return FALSE;
    if (unlink(source.native.c_str()) != 0)
        return fail_file_operation(platform_win32_error_from_errno(errno));
    return TRUE;
}

std::string temporary_folder()
{
    const char* folder = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; either way the string is non-empty, so back()
    // is valid.
    std::string path = (folder != nullptr && folder[0] != '\0') ? folder : "/tmp";
    if (path.back() != '/')
        path += '/';
    return path;
}

// Up to three characters of the prefix (a character of UTF-8 is never cut).
std::string prefix_characters(LPCSTR prefix)
{
    std::string kept;
    if (prefix == nullptr)
        return kept;
    int characters = 0;
    for (const char* p = prefix; *p != '\0'; ++p) {
        // Bytes of the form 10xxxxxx continue a character, so only the others are counted; "abcd"
        // keeps "abc", and a two-byte character counts once.
        const bool starts_character = (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
        if (starts_character && ++characters > 3)
            break;
        kept += *p;
    }
    return kept;
}

std::string temporary_name(const std::string& folder, const std::string& prefix, unsigned number)
{
    char digits[16];
    // The number is upper-case hex without padding: 0x1A2B gives the name folder + prefix +
    // "1A2B.tmp".
    std::snprintf(digits, sizeof digits, "%X", number);
    std::string name = folder;
    if (!name.empty() && name.back() != '/')
        name += '/';
    return name + prefix + digits + ".tmp";
}

}

extern "C" {

PLATFORM_API BOOL DeleteFileA(LPCSTR name) noexcept
{
    try {
        TranslatedPath path;
        if (!platform::translate_path(name, path))
            return FALSE;
        struct stat status;
        if (lstat(path.native.c_str(), &status) != 0)
            return fail_path(errno, path);
        // Folders need RemoveDirectoryA, and read-only files are refused before unlink, which
        // Linux allows whenever the folder is writable.
        if (S_ISDIR(status.st_mode) || is_read_only(status))
            return fail_file_operation(ERROR_ACCESS_DENIED);
        // A file that an open handle does not share for delete cannot be deleted.
        if (platform::is_open_without_delete_sharing(identity_of(status)))
            return fail_file_operation(ERROR_SHARING_VIOLATION);
        if (unlink(path.native.c_str()) != 0)
            return fail_path(errno, path);
        return TRUE;
    } catch (const std::bad_alloc&) {
        return fail_file_operation(ERROR_NOT_ENOUGH_MEMORY);
    }
}

PLATFORM_API BOOL MoveFileExA(LPCSTR existing_name, LPCSTR new_name, DWORD flags) noexcept
{
    try {
        // A null new name is refused here; a null existing name is left to translate_path.
        if (new_name == nullptr)
            return fail_file_operation(ERROR_INVALID_PARAMETER);
        return move_file(existing_name, new_name, flags);
    } catch (const std::bad_alloc&) {
        return fail_file_operation(ERROR_NOT_ENOUGH_MEMORY);
    }
}

PLATFORM_API BOOL MoveFileA(LPCSTR existing_name, LPCSTR new_name) noexcept
{
    // MoveFileA never replaces an existing target but may copy across devices.
    return MoveFileExA(existing_name, new_name, MOVEFILE_COPY_ALLOWED);
}

PLATFORM_API BOOL CopyFileA(LPCSTR existing_name, LPCSTR new_name, BOOL fail_if_exists) noexcept
{
    try {
        TranslatedPath source;
        TranslatedPath target;
        if (!platform::translate_path(existing_name, source) ||
            !platform::translate_path(new_name, target))
            return FALSE;
        return copy_file(source, target, fail_if_exists != FALSE);
    } catch (const std::bad_alloc&) {
        return fail_file_operation(ERROR_NOT_ENOUGH_MEMORY);
    }
}

PLATFORM_API BOOL CreateDirectoryA(LPCSTR name,
                                   LPSECURITY_ATTRIBUTES /*security_attributes*/) noexcept
{
    try {
        TranslatedPath path;
        if (!platform::translate_path(name, path))
            return FALSE;
        // Mode 0777 is reduced by the process umask; the security attributes are not consulted.
        if (mkdir(path.native.c_str(), 0777) != 0)
            return fail_path(errno, path);
        return TRUE;
    } catch (const std::bad_alloc&) {
        return fail_file_operation(ERROR_NOT_ENOUGH_MEMORY);
    }
}

PLATFORM_API BOOL RemoveDirectoryA(LPCSTR name) noexcept
{
    try {
        TranslatedPath path;
        if (!platform::translate_path(name, path))
            return FALSE;
        if (rmdir(path.native.c_str()) == 0)
            return TRUE;
        const int error_number = errno;
        struct stat status;
        // ENOTDIR with a path that is itself not a folder maps to ERROR_DIRECTORY; ENOTDIR from a
        // parent component goes to fail_path instead.
        if (error_number == ENOTDIR && lstat(path.native.c_str(), &status) == 0 &&
            !S_ISDIR(status.st_mode))
            return fail_file_operation(ERROR_DIRECTORY);
        // Linux may report a non-empty folder as EEXIST or ENOTEMPTY; both map to
        // ERROR_DIR_NOT_EMPTY.
        if (error_number == EEXIST || error_number == ENOTEMPTY)
            return fail_file_operation(ERROR_DIR_NOT_EMPTY);
        return fail_path(error_number, path);
    } catch (const std::bad_alloc&) {
        return fail_file_operation(ERROR_NOT_ENOUGH_MEMORY);
    }
}

PLATFORM_API DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) noexcept
{
    try {
        std::string directory;
        if (!current_directory(directory))
            return 0;
        return copy_result(directory, size, buffer);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

PLATFORM_API BOOL SetCurrentDirectoryA(LPCSTR name) noexcept
{
    try {
        TranslatedPath path;
        if (!platform::translate_path(name, path))
            return FALSE;
        if (chdir(path.native.c_str()) == 0)
            return TRUE;
        const int error_number = errno;
        struct stat status;
        // As in RemoveDirectoryA, but stat follows a link, so a link to a folder is not reported
        // as ERROR_DIRECTORY.
        if (error_number == ENOTDIR && stat(path.native.c_str(), &status) == 0 &&
            !S_ISDIR(status.st_mode))
            return fail_file_operation(ERROR_DIRECTORY);
        return fail_path(error_number, path);
    } catch (const std::bad_alloc&) {
        return fail_file_operation(ERROR_NOT_ENOUGH_MEMORY);
    }
}

PLATFORM_API DWORD GetFullPathNameA(LPCSTR name, DWORD size, LPSTR buffer,
                                    LPSTR* file_part) noexcept
{
    try {
        // file_part is cleared first, so every failure leaves it null.
        if (file_part != nullptr)
            *file_part = nullptr;
        if (name == nullptr) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return 0;
        }
        if (name[0] == '\0') {
            platform::make_win32_error(ERROR_INVALID_NAME);
            return 0;
        }
        std::string full = platform::lexical_native_path(name);
        // A relative result is joined to the current directory and passed through
        // lexical_native_path again.
        if (full.front() != '/') {
            std::string directory;
            if (!current_directory(directory))
                return 0;
            full = platform::lexical_native_path((directory + '/' + full).c_str());
        }
        const DWORD result = copy_result(full, size, buffer);
        // file_part is set only when the whole path was copied (result equals its length) and it
        // does not end in '/'; for "/tmp/a.txt" it points at "a.txt" in the buffer.
        if (result == full.size() && file_part != nullptr && full.back() != '/')
            *file_part = buffer + full.rfind('/') + 1;
        return result;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

PLATFORM_API DWORD GetTempPathA(DWORD size, LPSTR buffer) noexcept
{
    try {
        return copy_result(temporary_folder(), size, buffer);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

PLATFORM_API UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR buffer) noexcept
{
    try {
        if (path == nullptr || buffer == nullptr) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return 0;
        }
        TranslatedPath folder;
        if (!platform::translate_path(path, folder))
            return 0;
        const std::string kept_prefix = prefix_characters(prefix);
        // Every candidate name must be shorter than MAX_PATH; otherwise ERROR_FILENAME_EXCED_RANGE
        // is set and 0 returned.
        const auto fits = [&](const std::string& name) {
            if (name.size() < MAX_PATH)
                return true;
            platform::make_win32_error(ERROR_FILENAME_EXCED_RANGE);
            return false;
        };
        if (unique != 0) {
            // A nonzero unique creates nothing, and only its low 16 bits are used: 0x12345 gives
            // 0x2345.
            const unsigned number = unique & 0xFFFFu;
            const std::string name = temporary_name(folder.native, kept_prefix, number);
            if (!fits(name))
                return 0;
            std::memcpy(buffer, name.c_str(), name.size() + 1);
            return number;
        }
        // Start where other processes are unlikely to be, then take the first free
        // number of 1 .. 65535.
        unsigned number = static_cast<unsigned>(getpid() ^ time(nullptr)) & 0xFFFFu;
        // number % 65535 + 1 steps cyclically through 1..65535 and never yields 0, so the 65535
        // attempts try each value once; a start of 65535 wraps to 1.
        for (unsigned attempt = 0; attempt < 0xFFFFu; ++attempt) {
            number = number % 0xFFFFu + 1;
            const std::string name = temporary_name(folder.native, kept_prefix, number);
            if (!fits(name))
                return 0;
            const platform::UniqueFd created(
                open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            // O_EXCL claims the name in one step; the empty file stays behind and its number is
            // returned.
            if (created) {
                std::memcpy(buffer, name.c_str(), name.size() + 1);
                return number;
            }
            const int error_number = errno;
            // Any error other than an existing name stops the search at once.
            if (error_number != EEXIST) {
                // Win32 names a missing folder here as no folder at all.
                if (error_number == ENOENT || error_number == ENOTDIR)
                    platform::make_win32_error(ERROR_DIRECTORY);
                else
                    platform::set_path_error(error_number, folder);
                return 0;
            }
        }
        // Every one of the 65535 names already exists.
        platform::make_win32_error(ERROR_FILE_EXISTS);
        return 0;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

PLATFORM_API DWORD GetFileAttributesA(LPCSTR name) noexcept
{
    try {
        TranslatedPath path;
        if (!platform::translate_path(name, path))
            return INVALID_FILE_ATTRIBUTES;
        platform::FileInfo info;
        // info_of_path leaves errno set on failure, which set_path_error turns into the Win32
        // code.
        if (!platform::info_of_path(path.native, info)) {
            platform::set_path_error(errno, path);
            return INVALID_FILE_ATTRIBUTES;
        }
        return info.attributes;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_FILE_ATTRIBUTES;
    }
}

PLATFORM_API BOOL SetFileAttributesA(LPCSTR name, DWORD attributes) noexcept
{
    try {
        TranslatedPath path;
        if (!platform::translate_path(name, path))
            return FALSE;
        struct stat status;
        if (stat(path.native.c_str(), &status) != 0)
            return fail_path(errno, path);
        // Only the read-only attribute is applied: set, it clears all write bits; clear, it adds
        // owner-write only; chmod is skipped when nothing changes.
        const mode_t mode = status.st_mode & 07777;
        const mode_t wanted =
            (attributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~mode_t{0222}) : (mode | S_IWUSR);
        if (wanted != mode && chmod(path.native.c_str(), wanted) != 0)
            return fail_path(errno, path);
        return TRUE;
    } catch (const std::bad_alloc&) {
        return fail_file_operation(ERROR_NOT_ENOUGH_MEMORY);
    }
}

PLATFORM_API BOOL GetFileAttributesExA(LPCSTR name, GET_FILEEX_INFO_LEVELS level,
                                       LPVOID information) noexcept
{
    try {
        // Only the standard level is served, and it needs a buffer to write into.
        if (level != GetFileExInfoStandard || information == nullptr)
            return fail_file_operation(ERROR_INVALID_PARAMETER);
        TranslatedPath path;
        if (!platform::translate_path(name, path))
            return FALSE;
        platform::FileInfo info;
        if (!platform::info_of_path(path.native, info))
            return fail_path(errno, path);
        auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(information);
        data->dwFileAttributes = info.attributes;
        data->ftCreationTime = info.creation_time;
        data->ftLastAccessTime = info.last_access_time;
        data->ftLastWriteTime = info.last_write_time;
        // The 64-bit size is split into the high and low halves of the Win32 record.
        data->nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
        data->nFileSizeLow = static_cast<DWORD>(info.size & 0xFFFFFFFFu);
        return TRUE;
    } catch (const std::bad_alloc&) {
        return fail_file_operation(ERROR_NOT_ENOUGH_MEMORY);
    }
}
}

// File objects, CreateFileA and the calls on open file handles (platform/files.h).

#include "platform/files.h"

#include "files/file_info.h"
#include "files/file_object.h"
#include "kernel/make_win32_error.h"
#include "files/path_translation.h"
#include "platform/kernel.h"
#include "kernel/unique_fd.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <new>
#include <string>

namespace {

using platform::DescriptorOwnership;
using platform::FileKind;
using platform::FileObject;

// Each GENERIC_ALL open gets these four standard rights along with every specific file right and
// SYNCHRONIZE, so that map_generic_access passes them on.
constexpr DWORD kStandardRights = 0x000F0000u; // DELETE, READ_CONTROL, WRITE_DAC, WRITE_OWNER
// Every generic right that map_generic_access expands adds SYNCHRONIZE. An access mask built only
// from specific rights gets it only if the caller asked for it.
constexpr DWORD kSynchronize = 0x00100000u;
constexpr DWORD kFileReadEa = 0x0008u;
constexpr DWORD kFileWriteEa = 0x0010u;
constexpr DWORD kFileExecute = 0x0020u;
constexpr DWORD kReadControl = 0x00020000u;
// The nine specific file rights, from FILE_READ_DATA through FILE_WRITE_ATTRIBUTES, all of which
// GENERIC_ALL grants.
constexpr DWORD kAllFileRights = 0x01FFu;

// Records the error and returns FALSE, so a BOOL call can fail in a single `return fail(...)`. The
// default argument is evaluated at each call, so `where` is taken where fail is called.
BOOL fail(DWORD error, platform::SourceSite where = platform::SourceSite::current())
{
    platform::make_win32_error(error, where);
    return FALSE;
}

// Does the same as fail for calls that return a HANDLE, giving the invalid handle value.
HANDLE fail_handle(DWORD error, platform::SourceSite where = platform::SourceSite::current())
{
    platform::make_win32_error(error, where);
    return platform::invalid_handle_value();
}

// write() for descriptors that may be pipes or sockets: a write into a pipe without a
// reader gives EPIPE here and never a SIGPIPE that would end the process.
ssize_t write_without_signal(int descriptor, const void* buffer, size_t count)
{
    // Only SIGPIPE is blocked, and only for this thread and only while the write runs. Any other
    // signal reaches the thread as before.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigset_t pending;
    sigemptyset(&pending);
    // sigpending reports what is pending for the thread and the process. A SIGPIPE that was
    // pending before this write is not ours to consume.
    sigpending(&pending);
    const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
    sigset_t old_mask;
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &old_mask);
    const ssize_t written = write(descriptor, buffer, count);
    const int error_number = errno;
    // The blocked EPIPE left a SIGPIPE pending. A zero-timeout sigtimedwait takes it off the
    // queue, so restoring the mask below does not deliver it.
    if (written < 0 && error_number == EPIPE && !was_pending) {
        const timespec no_wait{};
        sigtimedwait(&pipe_signal, nullptr, &no_wait);
    }
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
    // sigtimedwait and pthread_sigmask may change errno, so the errno from the write itself is put
    // back for the caller.
    errno = error_number;
    return written;
}

// The Win32 error for a failed I/O call on a file object.
DWORD io_error(int error_number, const FileObject& file)
{
    // A write into a pipe that has no reader is reported as ERROR_NO_DATA, not as the errno
    // mapping would give it.
    if (error_number == EPIPE)
        return ERROR_NO_DATA;
    // Seeking on a pipe, or reading and writing a folder, counts as a call that the object does
    // not support.
    if (error_number == ESPIPE || (error_number == EISDIR && file.kind() == FileKind::Directory))
        return ERROR_INVALID_FUNCTION;
    return platform_win32_error_from_errno(error_number);
}

// ---- Opening -----------------------------------------------------------------------

struct OpenRequest {
    // Already expanded by map_generic_access, so only specific rights such as FILE_READ_DATA are
    // tested.
    DWORD access = 0;
    DWORD share_mode = 0;
    DWORD disposition = 0;
    // The flags_and_attributes argument as given: FILE_FLAG_* bits and FILE_ATTRIBUTE_* bits
    // together.
    DWORD flags = 0;
};

bool wants_read(DWORD access)
{
    // Execute access opens the descriptor for reading, because executing needs the bytes.
    return (access & (FILE_READ_DATA | kFileExecute)) != 0;
}

bool wants_write(DWORD access)
{
    return (access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
}

// Example: GENERIC_WRITE maps to FILE_WRITE_DATA and FILE_APPEND_DATA, which gives O_WRONLY
// without O_APPEND. FILE_APPEND_DATA alone gives O_WRONLY|O_APPEND. FILE_READ_ATTRIBUTES alone
// asks for neither and falls back to O_RDONLY.
int open_flags(DWORD access)
{
    // O_NONBLOCK keeps the open of a FIFO from waiting for its other end. open_by_disposition
    // clears it again once the descriptor exists.
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (wants_read(access) && wants_write(access))
        flags |= O_RDWR;
    else if (wants_write(access))
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    if ((access & FILE_APPEND_DATA) && !(access & FILE_WRITE_DATA))
        flags |= O_APPEND;
    return flags;
}

// Opens the folder that a path names; only with FILE_FLAG_BACKUP_SEMANTICS, as on
// Win32.
HANDLE open_folder(const platform::TranslatedPath& path, const OpenRequest& request)
{
    // Without FILE_FLAG_BACKUP_SEMANTICS, a folder cannot be opened and the call is refused as
    // access denied.
    if (!(request.flags & FILE_FLAG_BACKUP_SEMANTICS))
        return fail_handle(ERROR_ACCESS_DENIED);
    // CREATE_NEW on a folder that is already there fails as existing. CREATE_ALWAYS and
    // TRUNCATE_EXISTING would have to empty it, so they are denied. OPEN_EXISTING and OPEN_ALWAYS
    // get through.
    if (request.disposition == CREATE_NEW)
        return fail_handle(ERROR_FILE_EXISTS);
    if (request.disposition == CREATE_ALWAYS || request.disposition == TRUNCATE_EXISTING)
        return fail_handle(ERROR_ACCESS_DENIED);
    // Whatever access was asked, the folder is opened read-only as a directory.
    platform::UniqueFd descriptor(open(path.native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!descriptor) {
        platform::set_path_error(errno, path);
        return platform::invalid_handle_value();
    }
    // Share modes are keyed by device and inode, so two handles on the same folder conflict even
    // when their paths differ.
    struct stat status;
    platform::ShareRegistration registration;
    if (fstat(descriptor.get(), &status) != 0 ||
        !registration.acquire({status.st_dev, status.st_ino}, request.access, request.share_mode)) {
        // A sharing conflict has already set its own error. Any other failure, such as fstat, is
        // turned into an error from errno.
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            platform::make_win32_error_from_errno();
        return platform::invalid_handle_value();
    }
    // Ownership of the descriptor passes to add_file_handle, which closes it itself if it fails.
    const HANDLE handle = platform::add_file_handle(
        descriptor.release(), request.access, DescriptorOwnership::Owned, std::move(registration));
    if (handle != platform::invalid_handle_value())
        SetLastError(request.disposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// Opens the file by the disposition; sets `created` when this call made it. -1 with
// the last error set on failure.
[[nodiscard]] int open_by_disposition(const platform::TranslatedPath& path,
                                      const OpenRequest& request, bool& created)
{
    const char* native = path.native.c_str();
    const int flags = open_flags(request.access);
    // FILE_ATTRIBUTE_READONLY creates the file without write bits. The umask still trims either
    // mode.
    const mode_t mode = (request.flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    created = false;
    int descriptor = -1;
    switch (request.disposition) {
    case CREATE_NEW:
        // O_EXCL makes creation and the existence check a single step, so two creators cannot both
        // succeed.
        descriptor = open(native, flags | O_CREAT | O_EXCL, mode);
        // An existing file is reported as ERROR_FILE_EXISTS rather than through set_path_error.
        if (descriptor < 0 && errno == EEXIST) {
            platform::make_win32_error(ERROR_FILE_EXISTS);
            return -1;
        }
        created = descriptor >= 0;
        break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS:
        // Create it, else open what is there; the loop only repeats when another
        // process deletes the file in between.
        for (int attempt = 0; attempt < 16; ++attempt) {
            // The exclusive create is tried first, so `created` is true only when this call made
            // the file.
            descriptor = open(native, flags | O_CREAT | O_EXCL, mode);
            if (descriptor >= 0) {
                created = true;
                break;
            }
            // Any error other than "exists" ends the loop, and the failure is reported below.
            if (errno != EEXIST)
                break;
            // The file exists, so it is opened without O_CREAT. ENOENT here means it was deleted
            // after the create failed, and the loop tries again. After 16 such rounds, that ENOENT
            // is what gets reported.
            descriptor = open(native, flags);
            if (descriptor >= 0 || errno != ENOENT)
                break;
        }
        break;
    // Reached for OPEN_EXISTING and TRUNCATE_EXISTING, since CreateFileA only lets dispositions 1
    // to 5 through.
    default:
        descriptor = open(native, flags);
        // A query-only open of a file that the user may not read still works.
        if (descriptor < 0 && errno == EACCES && !wants_read(request.access) &&
            !wants_write(request.access))
            descriptor = open(native, O_PATH | O_CLOEXEC);
        break;
    }
    if (descriptor < 0) {
        // The failed open's errno becomes the Win32 error for this path.
        platform::set_path_error(errno, path);
        return -1;
    }
    // The descriptor was opened without waiting (a FIFO would wait for its other end);
    // reads and writes wait as Win32's do.
    const int status_flags = fcntl(descriptor, F_GETFL);
    if (status_flags >= 0 && (status_flags & O_PATH) == 0)
        fcntl(descriptor, F_SETFL, status_flags & ~O_NONBLOCK);
    return descriptor;
}

// An existing file is opened, checked (folder, read-only bit, share mode) and only then truncated
// and registered as a handle. Any failure before truncation leaves the file's contents untouched.
HANDLE open_file(const platform::TranslatedPath& path, const OpenRequest& request)
{
    bool created = false;
    platform::UniqueFd descriptor(open_by_disposition(path, request, created));
    // open_by_disposition has already set the last error.
    if (!descriptor)
        return platform::invalid_handle_value();
    struct stat status;
    if (fstat(descriptor.get(), &status) != 0)
        return fail_handle(platform_win32_error_from_errno(errno));
    // Something that turned into a folder after CreateFileA looked at the path is refused, just as
    // a folder without backup semantics is.
    if (S_ISDIR(status.st_mode))
        return fail_handle(ERROR_ACCESS_DENIED);
    // Only an existing file is truncated. A file this call created is already empty.
    const bool truncates = !created && (request.disposition == CREATE_ALWAYS ||
                                        request.disposition == TRUNCATE_EXISTING);
    // The read-only attribute holds for everyone, root too, as on Win32.
    if (!created && S_ISREG(status.st_mode) && !(status.st_mode & S_IWUSR) &&
        (wants_write(request.access) || truncates))
        return fail_handle(ERROR_ACCESS_DENIED);

    platform::ShareRegistration registration;
    // The share check comes before truncation, so a sharing violation never empties a file that
    // another handle has open.
    if (!registration.acquire({status.st_dev, status.st_ino}, request.access, request.share_mode))
        return fail_handle(GetLastError());
    if (truncates && S_ISREG(status.st_mode)) {
        // ftruncate needs a writable descriptor. CREATE_ALWAYS with read-only access truncates
        // through the path instead.
        const int result = wants_write(request.access) ? ftruncate(descriptor.get(), 0)
                                                       : truncate(path.native.c_str(), 0);
        if (result != 0)
            return fail_handle(platform_win32_error_from_errno(errno));
    }
    const HANDLE handle = platform::add_file_handle(
        descriptor.release(), request.access, DescriptorOwnership::Owned, std::move(registration));
    if (handle == platform::invalid_handle_value())
        return handle;
    // CREATE_ALWAYS and OPEN_ALWAYS report ERROR_ALREADY_EXISTS when they found the file already
    // there. This is set after the handle exists, so nothing later overwrites it.
    const bool reports_existing =
        !created && (request.disposition == CREATE_ALWAYS || request.disposition == OPEN_ALWAYS);
    SetLastError(reports_existing ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// ---- The file position -------------------------------------------------------------

// Moves the position; false with the last error set. With `limit_to_32_bits` a target
// from 2^32 on is refused before anything moves.
bool move_position(HANDLE file, int64_t distance, DWORD method, bool limit_to_32_bits,
                   int64_t& new_position)
{
    const std::shared_ptr<FileObject> object = platform::file_object_of(file);
    // file_object_of leaves the last error set when the handle is not a file.
    if (object == nullptr)
        return false;
    // FILE_BEGIN, FILE_CURRENT and FILE_END are 0, 1 and 2, so anything larger is invalid.
    if (method > FILE_END)
        return fail(ERROR_INVALID_PARAMETER);
    if (!object->is_seekable())
        return fail(ERROR_INVALID_FUNCTION);
    const int descriptor = object->descriptor();
    // FILE_BEGIN measures from 0.
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        const off_t current = lseek(descriptor, 0, SEEK_CUR);
        if (current < 0)
            return fail(io_error(errno, *object));
        base = current;
    } else if (method == FILE_END) {
        struct stat status;
        if (fstat(descriptor, &status) != 0)
            return fail(io_error(errno, *object));
        // FILE_END measures from the current size, so a distance of 0 places the position just
        // past the last byte.
        base = status.st_size;
    }
    int64_t target = 0;
    // If base plus distance overflows 64 bits, the call is refused before the position moves.
    if (__builtin_add_overflow(base, distance, &target))
        return fail(ERROR_INVALID_PARAMETER);
    if (target < 0)
        return fail(ERROR_NEGATIVE_SEEK);
    // Example: with the position at 4294967000, a distance of 1000 aims at 4294968000, above
    // UINT32_MAX. The call fails and the position stays where it was.
    if (limit_to_32_bits && target > static_cast<int64_t>(UINT32_MAX))
        return fail(ERROR_INVALID_PARAMETER);
    // The target is applied as an absolute position, so what was checked above is exactly where
    // the position goes.
    const off_t moved = lseek(descriptor, static_cast<off_t>(target), SEEK_SET);
    if (moved < 0)
        return fail(io_error(errno, *object));
    new_position = moved;
    return true;
}

bool file_size(HANDLE file, int64_t& size)
{
    const std::shared_ptr<FileObject> object = platform::file_object_of(file);
    if (object == nullptr)
        return false;
    // A folder reports size 0 instead of failing.
    if (object->kind() == FileKind::Directory) {
        size = 0;
        return true;
    }
    // Pipes and character devices have no size.
    if (object->kind() != FileKind::Disk)
        return fail(ERROR_INVALID_FUNCTION);
    struct stat status;
    if (fstat(object->descriptor(), &status) != 0)
        return fail(io_error(errno, *object));
    size = status.st_size;
    return true;
}

// A FILETIME argument of SetFileTime that leaves its time as it is.
bool leaves_time(const FILETIME* time)
{
    // Null, all-zero and all-one FILETIMEs each leave their time unchanged. SetFileTime turns them
    // into UTIME_OMIT.
    return time == nullptr || (time->dwLowDateTime == 0 && time->dwHighDateTime == 0) ||
           (time->dwLowDateTime == 0xFFFFFFFFu && time->dwHighDateTime == 0xFFFFFFFFu);
}

}

// ---- File objects ------------------------------------------------------------------

namespace platform {

// Each generic bit is replaced by the specific rights it grants, and every other bit passes
// through unchanged. Example: GENERIC_READ | GENERIC_WRITE yields FILE_READ_DATA and
// FILE_WRITE_DATA, so open_flags picks O_RDWR.
DWORD map_generic_access(DWORD desired_access)
{
    DWORD access = desired_access & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (desired_access & GENERIC_READ)
        access |= FILE_READ_DATA | FILE_READ_ATTRIBUTES | kFileReadEa | kReadControl | kSynchronize;
    if (desired_access & GENERIC_WRITE)
        access |= FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_ATTRIBUTES | kFileWriteEa |
                  kReadControl | kSynchronize;
    if (desired_access & GENERIC_EXECUTE)
        access |= kFileExecute | FILE_READ_ATTRIBUTES | kReadControl | kSynchronize;
    if (desired_access & GENERIC_ALL)
        access |= kAllFileRights | kStandardRights | kSynchronize;
    return access;
}

FileObject::FileObject(int descriptor, FileKind kind, DWORD access, DescriptorOwnership ownership)
    : m_descriptor(descriptor), m_kind(kind), m_access(access), m_ownership(ownership)
{
}

// A pipe server end starts with no descriptor. io_descriptor gets one by accepting a client the
// first time it is used.
FileObject::FileObject(std::shared_ptr<PipeListener> listener, DWORD access)
    : m_descriptor(-1), m_kind(FileKind::Pipe), m_access(access),
      m_ownership(DescriptorOwnership::Owned), m_listener(std::move(listener))
{
}

FileObject::~FileObject()
{
    // A descriptor the object does not own is left open for its owner.
    if (m_ownership == DescriptorOwnership::Owned && m_descriptor >= 0)
        close(m_descriptor);
    // The pipe instance goes back to its listener whether or not a client was ever accepted.
    if (m_listener != nullptr)
        release_pipe_instance(*m_listener);
}

int FileObject::io_descriptor()
{
    // This fast path skips the lock once a descriptor exists or when there is no listener.
    const int descriptor = m_descriptor.load();
    if (descriptor >= 0 || m_listener == nullptr)
        return descriptor;
    // The mutex makes sure only one thread accepts a client. The second check sees a descriptor
    // that another thread has just stored.
    const std::lock_guard lock(m_connect_mutex);
    if (m_descriptor.load() < 0)
        m_descriptor.store(accept_pipe_client(*m_listener));
    return m_descriptor.load();
}

bool FileObject::can_read() const
{
    return wants_read(m_access);
}

bool FileObject::can_write() const
{
    return wants_write(m_access);
}

bool FileObject::can_write_attributes() const
{
    return (m_access & FILE_WRITE_ATTRIBUTES) != 0;
}

FileKind file_kind_of(mode_t mode)
{
    // Sockets count as pipes, and block devices and regular files count as disk files.
    if (S_ISDIR(mode))
        return FileKind::Directory;
    if (S_ISCHR(mode))
        return FileKind::Character;
    if (S_ISFIFO(mode) || S_ISSOCK(mode))
        return FileKind::Pipe;
    return FileKind::Disk;
}

HANDLE add_file_handle(int descriptor, DWORD access, DescriptorOwnership ownership,
                       ShareRegistration registration)
{
    // Until the file object holds it, an owned descriptor is closed on every failure.
    UniqueFd owned(ownership == DescriptorOwnership::Owned ? descriptor : -1);
    struct stat status;
    // fstat chooses the kind of object. If it fails, `owned` closes an owned descriptor.
    if (fstat(descriptor, &status) != 0) {
        platform::make_win32_error_from_errno();
        return platform::invalid_handle_value();
    }
    std::shared_ptr<FileObject> object;
    try {
        object = std::make_shared<FileObject>(descriptor, file_kind_of(status.st_mode), access,
                                              ownership);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return platform::invalid_handle_value();
    }
    // The object now closes the descriptor, so the guard must give it up here to avoid closing it
    // twice.
    owned.release();
    // The share registration lives as long as the file object, so the share mode holds until the
    // last handle to it is gone.
    object->keep_share_registration(std::move(registration));
    const HANDLE handle = add_handle(std::move(object));
    // add_handle gives nullptr on failure. File calls report that as INVALID_HANDLE_VALUE.
    return handle != nullptr ? handle : platform::invalid_handle_value();
}

std::shared_ptr<FileObject> file_object_of(HANDLE handle)
{
    return object_of_kind<FileObject>(handle);
}

int descriptor_of_handle(HANDLE handle)
{
    const std::shared_ptr<FileObject> object = file_object_of(handle);
    // Any handle that is not a file, including an invalid one, gives -1.
    return object != nullptr ? object->descriptor() : -1;
}

namespace {

enum class Transfer {
    Read,
    Write
};

// What ReadFile and WriteFile check before they move a byte: the arguments, the handle,
// its access and kind. The file object with its descriptor, or NULL with the last error
// set (the count done is 0 either way).
std::shared_ptr<FileObject> begin_transfer(HANDLE file, const void* buffer, DWORD count,
                                           LPDWORD done, LPOVERLAPPED overlapped,
                                           Transfer direction, int& descriptor)
{
    // The count is zeroed first, so every failure below reports 0 bytes done.
    if (done != nullptr)
        *done = 0;
    // Overlapped I/O is refused outright.
    if (overlapped != nullptr) {
        fail(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // A null buffer is accepted only for a count of 0.
    if (done == nullptr || (buffer == nullptr && count != 0)) {
        fail(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<FileObject> object = platform::file_object_of(file);
    if (object == nullptr)
        return nullptr;
    // Access comes from the rights mapped when the file was opened: read or execute for reading,
    // write or append for writing.
    if (direction == Transfer::Read ? !object->can_read() : !object->can_write()) {
        fail(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    if (object->kind() == FileKind::Directory) {
        fail(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    // For a pipe server end, this is where a client is accepted. If no descriptor results, the
    // call fails.
    descriptor = object->io_descriptor();
    if (descriptor < 0)
        return nullptr;
    return object;
}

}

}

extern "C" {

PLATFORM_API HANDLE CreateFileA(LPCSTR name, DWORD desired_access, DWORD share_mode,
                                LPSECURITY_ATTRIBUTES /*security_attributes*/,
                                DWORD creation_disposition, DWORD flags_and_attributes,
                                HANDLE /*template_file*/) noexcept
{
    try {
        OpenRequest request;
        // Generic rights are expanded first, so the checks below and the share registration see
        // only specific rights.
        request.access = platform::map_generic_access(desired_access);
        request.share_mode = share_mode;
        request.disposition = creation_disposition;
        request.flags = flags_and_attributes;
        // CREATE_NEW through TRUNCATE_EXISTING are 1 to 5, and any other value is refused.
        if (creation_disposition < CREATE_NEW || creation_disposition > TRUNCATE_EXISTING)
            return fail_handle(ERROR_INVALID_PARAMETER);
        // TRUNCATE_EXISTING needs FILE_WRITE_DATA, which GENERIC_WRITE supplies.
        if (creation_disposition == TRUNCATE_EXISTING && !(request.access & FILE_WRITE_DATA))
            return fail_handle(ERROR_INVALID_PARAMETER);
        // Pipe names go to the pipe code and never pass through path translation.
        if (platform::is_pipe_name(name))
            return platform::connect_to_pipe(name, request.access);
        platform::TranslatedPath path;
        if (!platform::translate_path(name, path))
            return platform::invalid_handle_value();
        struct stat status;
        // A folder that exists takes the folder path. Anything else, including a path that does
        // not exist yet, goes through open_file.
        if (path.exists && stat(path.native.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
            return open_folder(path, request);
        return open_file(path, request);
    } catch (const std::bad_alloc&) {
        // Memory can run out while building the path strings.
        return fail_handle(ERROR_NOT_ENOUGH_MEMORY);
    }
}

PLATFORM_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytes_to_read, LPDWORD bytes_read,
                           LPOVERLAPPED overlapped) noexcept
{
    int descriptor = -1;
    const std::shared_ptr<FileObject> object = platform::begin_transfer(
        file, buffer, bytes_to_read, bytes_read, overlapped, platform::Transfer::Read, descriptor);
    if (object == nullptr)
        return FALSE;
    auto* bytes = static_cast<unsigned char*>(buffer);
    DWORD done = 0;
    while (done < bytes_to_read) {
        // Each read asks only for what is still missing, so a partial read continues at `done`.
        const ssize_t count = read(descriptor, bytes + done, bytes_to_read - done);
        if (count < 0) {
            // A read interrupted by a signal is simply repeated.
            if (errno == EINTR)
                continue;
            *bytes_read = done;
            // Bytes already read stay counted when a later read fails.
            return fail(io_error(errno, *object));
        }
        if (count == 0) {
            // A pipe whose writers are gone says so, as Win32's do; a file or a
            // terminal simply has no more.
            if (object->kind() == FileKind::Pipe && done == 0 && bytes_to_read != 0)
                return fail(ERROR_BROKEN_PIPE);
            break;
        }
        done += static_cast<DWORD>(count);
        // Only a file is read to the full count; a pipe or terminal gives what it has.
        if (object->kind() != FileKind::Disk)
            break;
    }
    *bytes_read = done;
    return TRUE;
}

PLATFORM_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytes_to_write,
                            LPDWORD bytes_written, LPOVERLAPPED overlapped) noexcept
{
    int descriptor = -1;
    const std::shared_ptr<FileObject> object =
        platform::begin_transfer(file, buffer, bytes_to_write, bytes_written, overlapped,
                                 platform::Transfer::Write, descriptor);
    if (object == nullptr)
        return FALSE;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    DWORD done = 0;
    while (done < bytes_to_write) {
        const size_t rest = bytes_to_write - done;
        // Only pipes, sockets and character devices can raise SIGPIPE, so disk files skip the
        // signal masking.
        const ssize_t count = object->kind() == FileKind::Disk
                                  ? write(descriptor, bytes + done, rest)
                                  : write_without_signal(descriptor, bytes + done, rest);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            *bytes_written = done;
            return fail(io_error(errno, *object));
        }
        // A write that makes no progress is reported as a full disk, so the loop cannot spin
        // forever.
        if (count == 0) {
            *bytes_written = done;
            return fail(ERROR_DISK_FULL);
        }
        // Every kind of file is written until the full count has gone out.
        done += static_cast<DWORD>(count);
    }
    *bytes_written = done;
    return TRUE;
}

PLATFORM_API DWORD SetFilePointer(HANDLE file, LONG distance, PLONG distance_high,
                                  DWORD method) noexcept
{
    // Without a high part, the distance is a signed 32-bit value, so -1 moves back one byte.
    int64_t full_distance = distance;
    if (distance_high != nullptr)
        full_distance = static_cast<int64_t>(
            (static_cast<uint64_t>(static_cast<uint32_t>(*distance_high)) << 32) |
            static_cast<uint32_t>(distance));
    int64_t new_position = 0;
    // Only the call without a high part is limited to positions below 2^32.
    if (!move_position(file, full_distance, method, distance_high == nullptr, new_position))
        return INVALID_SET_FILE_POINTER;
    if (distance_high != nullptr)
        *distance_high = static_cast<LONG>(static_cast<uint64_t>(new_position) >> 32);
    // A low part of 0xFFFFFFFF is a valid position that equals INVALID_SET_FILE_POINTER. Callers
    // tell it from a failure by this ERROR_SUCCESS.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(static_cast<uint64_t>(new_position) & 0xFFFFFFFFu);
}

PLATFORM_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER new_position,
                                   DWORD method) noexcept
{
    int64_t position = 0;
    // The Ex form has no 32-bit limit, and its result pointer is optional.
    if (!move_position(file, distance.QuadPart, method, false, position))
        return FALSE;
    if (new_position != nullptr)
        new_position->QuadPart = position;
    return TRUE;
}

PLATFORM_API DWORD GetFileSize(HANDLE file, LPDWORD size_high) noexcept
{
    int64_t size = 0;
    if (!file_size(file, size))
        return INVALID_FILE_SIZE;
    const auto value = static_cast<uint64_t>(size);
    if (size_high != nullptr)
        *size_high = static_cast<DWORD>(value >> 32);
    // As with SetFilePointer, a low word of 0xFFFFFFFF can be a real size, so success clears the
    // last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(value & 0xFFFFFFFFu);
}

PLATFORM_API BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) noexcept
{
    if (size == nullptr)
        return fail(ERROR_INVALID_PARAMETER);
    int64_t value = 0;
    if (!file_size(file, value))
        return FALSE;
    size->QuadPart = value;
    return TRUE;
}

PLATFORM_API BOOL FlushFileBuffers(HANDLE file) noexcept
{
    const std::shared_ptr<FileObject> object = platform::file_object_of(file);
    if (object == nullptr)
        return FALSE;
    // Flushing needs write access, even on files that have nothing to flush.
    if (!object->can_write())
        return fail(ERROR_ACCESS_DENIED);
    // A pipe or terminal has nothing to sync, and the call succeeds.
    if (!object->is_seekable())
        return TRUE;
    // EINVAL and EROFS mean the descriptor cannot be synced, which counts as success.
    if (fsync(object->descriptor()) != 0 && errno != EINVAL && errno != EROFS)
        return fail(io_error(errno, *object));
    return TRUE;
}

PLATFORM_API BOOL SetEndOfFile(HANDLE file) noexcept
{
    const std::shared_ptr<FileObject> object = platform::file_object_of(file);
    if (object == nullptr)
        return FALSE;
    if (!object->can_write())
        return fail(ERROR_ACCESS_DENIED);
    if (object->kind() != FileKind::Disk)
        return fail(ERROR_INVALID_FUNCTION);
    // The file is cut or extended to the current position, so callers call SetFilePointer first to
    // choose the new end.
    const off_t position = lseek(object->descriptor(), 0, SEEK_CUR);
    if (position < 0 || ftruncate(object->descriptor(), position) != 0)
        return fail(io_error(errno, *object));
    return TRUE;
}

PLATFORM_API DWORD GetFileType(HANDLE file) noexcept
{
    const std::shared_ptr<FileObject> object = platform::file_object_of(file);
    if (object == nullptr)
        return FILE_TYPE_UNKNOWN;
    switch (object->kind()) {
    case FileKind::Disk:
    // A folder handle reports itself as a disk file.
    case FileKind::Directory:
        return FILE_TYPE_DISK;
    case FileKind::Character:
        return FILE_TYPE_CHAR;
    case FileKind::Pipe:
        return FILE_TYPE_PIPE;
    }
    return FILE_TYPE_UNKNOWN;
}

PLATFORM_API BOOL GetFileTime(HANDLE file, LPFILETIME creation_time, LPFILETIME last_access_time,
                              LPFILETIME last_write_time) noexcept
{
    const std::shared_ptr<FileObject> object = platform::file_object_of(file);
    if (object == nullptr)
        return FALSE;
    platform::FileInfo info;
    if (!platform::info_of_descriptor(object->descriptor(), {}, info))
        return fail(io_error(errno, *object));
    // Each output pointer is optional, and a null one is skipped.
    if (creation_time != nullptr)
        *creation_time = info.creation_time;
    if (last_access_time != nullptr)
        *last_access_time = info.last_access_time;
    if (last_write_time != nullptr)
        *last_write_time = info.last_write_time;
    return TRUE;
}

PLATFORM_API BOOL SetFileTime(HANDLE file, const FILETIME* /*creation_time*/,
                              const FILETIME* last_access_time,
                              const FILETIME* last_write_time) noexcept
{
    const std::shared_ptr<FileObject> object = platform::file_object_of(file);
    if (object == nullptr)
        return FALSE;
    // Setting times needs FILE_WRITE_ATTRIBUTES, which GENERIC_WRITE grants.
    if (!object->can_write_attributes())
        return fail(ERROR_ACCESS_DENIED);
    // Linux keeps the birth time itself; the creation time cannot be set.
    timespec times[2];
    // Index 0 is the access time and index 1 the write time, the order that futimens and utimensat
    // expect.
    const FILETIME* const wanted[2] = {last_access_time, last_write_time};
    for (int i = 0; i < 2; ++i) {
        if (leaves_time(wanted[i])) {
            // UTIME_OMIT leaves that time as it is, and tv_sec is then ignored.
            times[i].tv_sec = 0;
            times[i].tv_nsec = UTIME_OMIT;
        } else if (!platform::timespec_from(*wanted[i], times[i])) {
            return fail(ERROR_INVALID_PARAMETER);
        }
    }
    if (futimens(object->descriptor(), times) == 0)
        return TRUE;
    // Only EBADF, which an O_PATH descriptor gives, is worth retrying through /proc.
    if (errno != EBADF)
        return fail(io_error(errno, *object));
    // A query-only open (O_PATH) reaches its file through /proc; the name is formed on
    // the stack, so that setting a time cannot run out of memory.
    char proc_path[32];
    // The name needs at most 25 bytes: 14 for the prefix, 10 for the digits of a non-negative int,
    // and the terminator.
    std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", object->descriptor());
    if (utimensat(AT_FDCWD, proc_path, times, 0) != 0)
        return fail(io_error(errno, *object));
    return TRUE;
}

PLATFORM_API HANDLE GetCurrentProcess(void) noexcept
{
    // The pseudo-handle -1 stands for this process. DuplicateHandle compares against it.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}

PLATFORM_API BOOL DuplicateHandle(HANDLE source_process, HANDLE source, HANDLE target_process,
                                  HANDLE* target, DWORD /*desired_access*/, BOOL /*inherit_handle*/,
                                  DWORD options) noexcept
{
    // The target is cleared first, so every failure leaves it null.
    if (target != nullptr)
        *target = nullptr;
    // Only this process is accepted as source and as target.
    if (source_process != GetCurrentProcess() ||
        (target != nullptr && target_process != GetCurrentProcess()))
        return fail(ERROR_INVALID_HANDLE);
    std::shared_ptr<platform::KernelObject> object = platform::object_of(source);
    if (object == nullptr)
        return FALSE;
    if (target != nullptr) {
        // The copy holds the same object, so both handles share its descriptor and file position.
        const HANDLE copy = platform::add_handle(std::move(object));
        if (copy == nullptr)
            return FALSE;
        *target = copy;
    }
    // With a null target, DUPLICATE_CLOSE_SOURCE just closes the source. Otherwise the source is
    // closed after the copy exists, so the object outlives the close.
    if (options & DUPLICATE_CLOSE_SOURCE)
        CloseHandle(source);
    return TRUE;
}
}

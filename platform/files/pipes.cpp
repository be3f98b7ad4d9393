// Anonymous and named pipes (platform/files.h).
//
// A named pipe is a Unix stream socket in the abstract name space (so nothing is left
// in the file system, and the name goes with its last listener). The server ends of
// one name in this process share one listening socket; each takes the first waiting
// client when it first reads or writes.

#include "platform/files.h"

#include "files/file_object.h"
#include "kernel/make_win32_error.h"
#include "platform/kernel.h"
#include "kernel/unique_fd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string>

namespace platform {

// Shared by every server end of one pipe name in this process. It holds the listening socket and
// the count of server ends, and callers change that count only while holding the listener table's
// mutex.
class PipeListener {
public:
    PipeListener(std::string key, UniqueFd descriptor, DWORD max_instances)
        : m_key(std::move(key)), m_descriptor(std::move(descriptor)), m_max_instances(max_instances)
    {
    }
    PipeListener(const PipeListener&) = delete;
    PipeListener& operator=(const PipeListener&) = delete;
    ~PipeListener();

    int descriptor() const { return m_descriptor.get(); }
    // Counts a new server end; false when all instances are taken.
    bool add_instance()
    {
        if (m_instances >= m_max_instances)
            return false;
        ++m_instances;
        return true;
    }
    void remove_instance()
    {
        // The guard keeps a release with no counted instance at zero instead of wrapping the
        // unsigned DWORD.
        if (m_instances > 0)
            --m_instances;
    }

private:
    // The socket key, kept so that the destructor can find and drop its own entry in the listener
    // table.
    std::string m_key;
    UniqueFd m_descriptor;
    // Fixed by the call that first made the listener. Later CreateNamedPipeA calls for the same
    // name reuse the listener, and their own max_instances is never looked at.
    DWORD m_max_instances;
    DWORD m_instances = 0;
};

}

namespace {

using platform::PipeListener;

constexpr char kPipePrefix[] = "\\\\.\\pipe\\";
// Nine characters once the escapes are read. The length leaves out the terminating NUL.
constexpr size_t kPipePrefixLength = sizeof kPipePrefix - 1;

struct ListenerTable {
    std::mutex mutex;
    // The entries are weak, so the table never keeps a listener alive. The socket closes once the
    // last server end drops its shared_ptr. A stale entry is then either replaced by listener_for
    // or erased by the destructor.
    std::map<std::string, std::weak_ptr<PipeListener>> listeners;
};

// Kept for the life of the process, like the handle table.
ListenerTable& listener_table()
{
    static ListenerTable* table = new ListenerTable;
    return *table;
}

bool same_separator(char a, char pattern)
{
    // A backslash in the pattern also accepts a forward slash, so "//./pipe/x" passes
    // is_pipe_name; every other character is compared as is.
    return pattern == '\\' ? (a == '\\' || a == '/') : a == pattern;
}

// The socket address of a pipe name: the name without its prefix, in lower case,
// hashed when it is too long for a socket address.
std::string socket_key(LPCSTR name)
{
    std::string key;
    // Starts just past the prefix, so the name must be one that is_pipe_name accepted.
    for (const char* p = name + kPipePrefixLength; *p != '\0'; ++p) {
        const char c = *p;
        // Folding case and slashes makes "\\.\pipe\Foo" and "//./pipe/FOO" reach the same socket.
        key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : (c == '/' ? '\\' : c);
    }
    std::string address = "tarvek-pipe:" + key;
    // The address must fit in sun_path after the leading NUL that make_address adds. A key that
    // would not fit is replaced by a fixed-width hash.
    if (address.size() < sizeof(sockaddr_un::sun_path) - 1)
        return address;
    uint64_t hash = 14695981039346656037ULL; // FNV-1a, the same in every process
    for (const char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    // Hashed addresses use '#' after the fixed prefix and full ones use ':', so the two kinds
    // never share an address.
    return "tarvek-pipe#" + std::to_string(hash);
}

socklen_t make_address(const std::string& key, sockaddr_un& address)
{
    // Zeroing matters here: the abstract name is every byte up to the returned length.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A leading NUL puts the name in the abstract name space.
    std::memcpy(address.sun_path + 1, key.data(), key.size());
    // The length counts the family, the leading NUL and the key, with no terminator. Server and
    // client both build their addresses here, so the same key always gives the same address.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
}

// The default argument captures each caller's own source site for the recorded error.
HANDLE fail_pipe_handle(DWORD error, platform::SourceSite where = platform::SourceSite::current())
{
    platform::make_win32_error(error, where);
    return platform::invalid_handle_value();
}

// The listener of a pipe name, made (and bound) when this process has none; NULL with
// the last error.
std::shared_ptr<PipeListener> listener_for(const std::string& key, DWORD max_instances)
{
    ListenerTable& table = listener_table();
    // The lock is held over the lookup, the bind and the insert. Two threads creating the same
    // name in this process therefore share one listener instead of racing to bind.
    const std::lock_guard lock(table.mutex);
    const auto found = table.listeners.find(key);
    if (found != table.listeners.end()) {
        // An expired entry falls through to binding a fresh socket, and the insert below
        // overwrites it.
        if (std::shared_ptr<PipeListener> listener = found->second.lock())
            return listener;
    }
    // Non-blocking, so that accept_pipe_client can report that no client is waiting instead of
    // stalling.
    platform::UniqueFd descriptor(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!descriptor) {
        platform::make_win32_error_from_errno();
        return nullptr;
    }
    sockaddr_un address;
    const socklen_t length = make_address(key, address);
    if (bind(descriptor.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
        listen(descriptor.get(), 64) != 0) {
        const int error_number = errno;
        // EADDRINUSE means the name is already bound, for instance by another process; it is
        // reported as a busy pipe.
        platform::make_win32_error(error_number == EADDRINUSE
                                       ? ERROR_PIPE_BUSY
                                       : platform_win32_error_from_errno(error_number));
        return nullptr;
    }
    auto listener = std::make_shared<PipeListener>(key, std::move(descriptor), max_instances);
    table.listeners[key] = listener;
    return listener;
}

}

namespace platform {

PipeListener::~PipeListener()
{
    // The socket is closed first, which frees the abstract name for a new bind. The entry is
    // erased only if it is still expired, because listener_for may meanwhile have stored a new
    // listener under the same key, and that one must stay.
    m_descriptor.reset();
    ListenerTable& table = listener_table();
    const std::lock_guard lock(table.mutex);
    const auto found = table.listeners.find(m_key);
    if (found != table.listeners.end() && found->second.expired())
        table.listeners.erase(found);
}

int accept_pipe_client(PipeListener& listener)
{
    // SOCK_NONBLOCK is not passed, so the accepted connection blocks even though the listener does
    // not. EAGAIN or EWOULDBLOCK means no client has connected yet.
    const int descriptor = accept4(listener.descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
    if (descriptor < 0) {
        make_win32_error(errno == EAGAIN || errno == EWOULDBLOCK
                             ? ERROR_PIPE_LISTENING
                             : platform_win32_error_from_errno(errno));
        return -1;
    }
    return descriptor;
}

void release_pipe_instance(PipeListener& listener)
{
    // The instance count shares the table mutex with add_instance in CreateNamedPipeA.
    const std::lock_guard lock(listener_table().mutex);
    listener.remove_instance();
}

bool is_pipe_name(LPCSTR name)
{
    if (name == nullptr)
        return false;
    // The loop returns at a NUL before reading past a short string. Letters are compared in lower
    // case. Example: "\\.\PIPE\a" passes, while "\\.\pipe\" alone fails the final check.
    for (size_t i = 0; i < kPipePrefixLength; ++i) {
        const char c = name[i];
        const char wanted = kPipePrefix[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (c == '\0' || !(same_separator(c, wanted) || lower == wanted))
            return false;
    }
    return name[kPipePrefixLength] != '\0';
}

HANDLE connect_to_pipe(LPCSTR name, DWORD access)
{
    UniqueFd descriptor(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!descriptor) {
        platform::make_win32_error_from_errno();
        return invalid_handle_value();
    }
    sockaddr_un address;
    const socklen_t length = make_address(socket_key(name), address);
    if (connect(descriptor.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int error_number = errno;
        // A refused connection or a missing name is reported as a missing file, since no server
        // end exists.
        return fail_pipe_handle(error_number == ECONNREFUSED || error_number == ENOENT
                                    ? ERROR_FILE_NOT_FOUND
                                    : platform_win32_error_from_errno(error_number));
    }
    // Ownership of the descriptor passes to the handle table. On success the last error is cleared
    // to ERROR_SUCCESS.
    const HANDLE handle = add_file_handle(descriptor.release(), access, DescriptorOwnership::Owned);
    if (handle != invalid_handle_value())
        SetLastError(ERROR_SUCCESS);
    return handle;
}

}

extern "C" {

PLATFORM_API BOOL CreatePipe(HANDLE* read_pipe, HANDLE* write_pipe,
                             LPSECURITY_ATTRIBUTES /*pipe_attributes*/, DWORD /*size*/) noexcept
{
    if (read_pipe == nullptr || write_pipe == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *read_pipe = nullptr;
    *write_pipe = nullptr;
    int descriptors[2];
    if (pipe2(descriptors, O_CLOEXEC) != 0) {
        platform::make_win32_error_from_errno();
        return FALSE;
    }
    // The write end stays in a UniqueFd so that it is closed if registering the read end fails.
    platform::UniqueFd write_end(descriptors[1]);
    const HANDLE reader =
        platform::add_file_handle(descriptors[0], platform::map_generic_access(GENERIC_READ),
                                  platform::DescriptorOwnership::Owned);
    if (reader == platform::invalid_handle_value())
        return FALSE;
    const HANDLE writer =
        platform::add_file_handle(write_end.release(), platform::map_generic_access(GENERIC_WRITE),
                                  platform::DescriptorOwnership::Owned);
    if (writer == platform::invalid_handle_value()) {
        // The error is saved because CloseHandle may overwrite it, and the caller must see why the
        // writer failed.
        const DWORD error = GetLastError();
        CloseHandle(reader);
        SetLastError(error);
        return FALSE;
    }
    *read_pipe = reader;
    *write_pipe = writer;
    return TRUE;
}

PLATFORM_API HANDLE CreateNamedPipeA(LPCSTR name, DWORD open_mode, DWORD pipe_mode,
                                     DWORD max_instances, DWORD /*out_buffer_size*/,
                                     DWORD /*in_buffer_size*/, DWORD /*default_time_out*/,
                                     LPSECURITY_ATTRIBUTES /*security_attributes*/) noexcept
{
    try {
        if (!platform::is_pipe_name(name))
            return fail_pipe_handle(ERROR_INVALID_NAME);
        // PIPE_ACCESS_DUPLEX is the inbound and outbound bits together. A mode with neither bit
        // set is rejected.
        const DWORD direction = open_mode & PIPE_ACCESS_DUPLEX;
        if (direction == 0 || max_instances < 1 || max_instances > PIPE_UNLIMITED_INSTANCES)
            return fail_pipe_handle(ERROR_INVALID_PARAMETER);
        // Message mode is refused because a stream socket keeps no message boundaries.
        if (pipe_mode & PIPE_TYPE_MESSAGE)
            return fail_pipe_handle(ERROR_NOT_SUPPORTED);
        std::shared_ptr<PipeListener> listener = listener_for(socket_key(name), max_instances);
        // listener_for has already set the last error.
        if (listener == nullptr)
            return platform::invalid_handle_value();
        {
            // This inner scope releases the mutex before listener can be destroyed. PipeListener's
            // destructor takes the same mutex, so the lock must not be held while this call drops
            // what may be the last reference.
            const std::lock_guard lock(listener_table().mutex);
            if (!listener->add_instance())
                return fail_pipe_handle(ERROR_PIPE_BUSY);
        }
        DWORD access = 0;
        if (direction & PIPE_ACCESS_INBOUND)
            access |= GENERIC_READ;
        if (direction & PIPE_ACCESS_OUTBOUND)
            access |= GENERIC_WRITE;
        // The server end keeps the listener alive. Its access comes from the direction bits,
        // mapped like the access of other file handles.
        auto object = std::make_shared<platform::FileObject>(std::move(listener),
                                                             platform::map_generic_access(access));
        const HANDLE handle = platform::add_handle(std::move(object));
        if (handle == nullptr)
            return platform::invalid_handle_value();
        SetLastError(ERROR_SUCCESS);
        return handle;
    } catch (const std::bad_alloc&) {
        // Allocation failures in the key string, the listener or the FileObject are reported as
        // ERROR_NOT_ENOUGH_MEMORY.
        return fail_pipe_handle(ERROR_NOT_ENOUGH_MEMORY);
    }
}
}

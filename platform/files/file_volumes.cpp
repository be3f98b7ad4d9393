// Drives, volume information, the error mode and the network (platform/volumes.h):
// one drive and no network, unless a test lays drives over folders or scripts a
// network.

#include "platform/volumes.h"

#include "files/file_object.h"
#include "kernel/kernel_object.h"
#include "kernel/make_win32_error.h"
#include "files/path_translation.h"
#include "platform/kernel.h"
#include "files/test_drives.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The one drive: its root is "/".
constexpr char kDriveStrings[] = "C:\\\0"; // and the literal's own NUL ends the list
// The length counts the drive string's own NUL but not the literal's terminator, so it is 4 bytes
// for "C:\" and its NUL. The NUL that ends the whole list comes from c_str when
// GetLogicalDriveStringsA copies length + 1 bytes.
constexpr DWORD kDriveStringsLength = sizeof kDriveStrings - 1;

// Only SetErrorMode touches it. It swaps in the new mode atomically and hands back the old one.
std::atomic<UINT> g_error_mode{0};

// One resource of the network, its texts held in the record.
struct NetworkResource {
    DWORD scope = 0;
    DWORD type = 0;
    DWORD display_type = 0;
    DWORD usage = 0;
    std::string local_name;
    std::string remote_name;
    std::string comment;
    std::string provider;
    // The flags record which pointers were NULL in the scripted record, so the enumeration can
    // hand back NULL rather than an empty text. The remote name has no flag and is always placed,
    // as an empty text when it was NULL.
    bool has_local_name = false;
    bool has_comment = false;
    bool has_provider = false;
};

// The network that a test scripted; empty otherwise. The entries stay the test's.
struct NetworkScript {
    std::mutex mutex;
    // This points at the test's array and is not a copy. It must stay valid while WNetOpenEnumA
    // may read it. Enumerations that are already open hold their own copies of what they listed.
    const PlatformNetworkEntry* entries = nullptr;
    size_t count = 0;
};

NetworkScript& network_script()
{
    // It is allocated once and never deleted, so the script and its mutex still exist for calls
    // made while static objects are being destroyed.
    static NetworkScript* script = new NetworkScript;
    return *script;
}

std::string text_or_empty(const char* text)
{
    return text != nullptr ? text : "";
}

// Every text is copied into the record, so an enumeration no longer depends on the scripted array
// once the container has been listed.
NetworkResource resource_of(const NETRESOURCEA& record)
{
    NetworkResource resource;
    resource.scope = record.dwScope;
    resource.type = record.dwType;
    resource.display_type = record.dwDisplayType;
    resource.usage = record.dwUsage;
    resource.local_name = text_or_empty(record.lpLocalName);
    resource.remote_name = text_or_empty(record.lpRemoteName);
    resource.comment = text_or_empty(record.lpComment);
    resource.provider = text_or_empty(record.lpProvider);
    resource.has_local_name = record.lpLocalName != nullptr;
    resource.has_comment = record.lpComment != nullptr;
    resource.has_provider = record.lpProvider != nullptr;
    return resource;
}

bool same_container(const char* entry_container, const char* container)
{
    // Two NULL containers match, which is how top-level entries are listed for a NULL container. A
    // NULL never matches a name.
    if (entry_container == nullptr || container == nullptr)
        return entry_container == container;
    return std::strcmp(entry_container, container) == 0;
}

// The resources that the container (NULL: the top of the network) lists, or the error
// that the script gives for listing it.
DWORD list_network(const char* container, std::vector<NetworkResource>& resources)
{
    NetworkScript& script = network_script();
    const std::lock_guard lock(script.mutex);
    // A container fails to open when an entry with its remote name scripts an open error, and the
    // first such entry wins. The top of the network (NULL) never fails.
    for (size_t i = 0; i < script.count && container != nullptr; ++i) {
        const PlatformNetworkEntry& entry = script.entries[i];
        const char* name = entry.resource.lpRemoteName;
        if (name != nullptr && std::strcmp(name, container) == 0 &&
            entry.open_error != ERROR_SUCCESS)
            return entry.open_error;
    }
    // Entries are listed in script order, duplicates included.
    for (size_t i = 0; i < script.count; ++i) {
        if (same_container(script.entries[i].container, container))
            resources.push_back(resource_of(script.entries[i].resource));
    }
    return ERROR_SUCCESS;
}

// An enumeration of network resources: what the container listed when it was
// opened, handed out in turn.
class NetworkEnumeration final : public platform::KernelObject {
public:
    explicit NetworkEnumeration(std::vector<NetworkResource> resources)
        : m_resources(std::move(resources))
    {
    }

    // The caller's count is the most records wanted on input and the number handed out on output.
    DWORD next(DWORD& count, void* buffer, DWORD& buffer_size);

private:
    // The mutex serialises calls on one handle, so two callers never hand out the same record.
    std::mutex m_mutex;
    std::vector<NetworkResource> m_resources;
    size_t m_next = 0;
};

size_t text_size(const std::string& text, bool present)
{
    // A present text costs its bytes plus a NUL. An absent one costs nothing, because it becomes a
    // NULL pointer.
    return present ? text.size() + 1 : 0;
}

size_t packed_size(const NetworkResource& resource)
{
    // For example, a record whose only text is the remote name "srv" needs sizeof(NETRESOURCEA) +
    // 4 bytes.
    return sizeof(NETRESOURCEA) + text_size(resource.local_name, resource.has_local_name) +
           text_size(resource.remote_name, true) +
           text_size(resource.comment, resource.has_comment) +
           text_size(resource.provider, resource.has_provider);
}

// Records from the front of the buffer, their texts from its end, as Win32 packs them.
DWORD NetworkEnumeration::next(DWORD& count, void* buffer, DWORD& buffer_size)
{
    const std::lock_guard lock(m_mutex);
    // When every record has been handed out, ERROR_NO_MORE_ITEMS is returned as it stands.
    if (m_next >= m_resources.size()) {
        count = 0;
        return ERROR_NO_MORE_ITEMS;
    }
    const size_t first_size = packed_size(m_resources[m_next]);
    // Only the first pending record is measured, so the size reported back is what the next call
    // needs, not the whole rest. Nothing is consumed here.
    if (buffer == nullptr || buffer_size < first_size) {
        count = 0;
        buffer_size = static_cast<DWORD>(first_size);
        return platform::make_win32_status(ERROR_MORE_DATA);
    }
    auto* records = static_cast<NETRESOURCEA*>(buffer);
    char* text_end = static_cast<char*>(buffer) + buffer_size;
    size_t used = 0;
    DWORD given = 0;
    // The used total counts each record together with its texts. While it stays within
    // buffer_size, the record array growing from the front cannot meet the texts growing down from
    // the end.
    while (given < count && m_next < m_resources.size() &&
           used + packed_size(m_resources[m_next]) <= buffer_size) {
        const NetworkResource& resource = m_resources[m_next];
        used += packed_size(resource);
        // The lambda moves text_end down by the text plus its NUL, copies the text there and
        // points the record field at the copy.
        const auto place = [&](const std::string& text, bool present) -> LPSTR {
            if (!present)
                return nullptr;
            text_end -= text.size() + 1;
            std::memcpy(text_end, text.c_str(), text.size() + 1);
            return text_end;
        };
        NETRESOURCEA& record = records[given];
        record.dwScope = resource.scope;
        record.dwType = resource.type;
        record.dwDisplayType = resource.display_type;
        record.dwUsage = resource.usage;
        record.lpLocalName = place(resource.local_name, resource.has_local_name);
        record.lpRemoteName = place(resource.remote_name, true);
        record.lpComment = place(resource.comment, resource.has_comment);
        record.lpProvider = place(resource.provider, resource.has_provider);
        ++given;
        ++m_next;
    }
    // Records that did not fit stay pending for the next call.
    count = given;
    return ERROR_SUCCESS;
}

BOOL fail_volume_call(DWORD error, platform::SourceSite where = platform::SourceSite::current())
{
    platform::make_win32_error(error, where);
    return FALSE;
}

// The translated folder of a root-path argument (NULL: the current directory), which
// must be a folder. False with the last error when it is not.
bool folder_of(LPCSTR root_path, std::string& native)
{
    platform::TranslatedPath path;
    // NULL stands for the current directory. An empty string instead fails in translate_path with
    // ERROR_PATH_NOT_FOUND.
    if (!platform::translate_path(root_path != nullptr ? root_path : ".", path))
        return false;
    struct stat status;
    // stat follows links, so a link to a folder passes.
    if (stat(path.native.c_str(), &status) != 0) {
        // This turns ENOENT into ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND, depending on
        // whether the folders above were found.
        platform::set_path_error(errno, path);
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        platform::make_win32_error(ERROR_DIRECTORY);
        return false;
    }
    native = path.native;
    return true;
}

// The Linux name of the file system that holds the folder, from the mount table;
// empty when it is not listed.
std::string file_system_name(const std::string& native)
{
    struct stat status;
    if (stat(native.c_str(), &status) != 0)
        return {};
    // The third field of mountinfo is "major:minor". For example, a device with major 0 and minor
    // 45 is looked up as "0:45".
    const std::string device =
        std::to_string(major(status.st_dev)) + ":" + std::to_string(minor(status.st_dev));
    std::ifstream mounts("/proc/self/mountinfo");
    std::string line;
    // If the table cannot be opened, getline fails at once and the result is empty. Otherwise the
    // first line whose device matches decides.
    while (std::getline(mounts, line)) {
        // id parent major:minor root mount-point options [optional fields] - type source ...
        std::istringstream fields(line);
        std::string id;
        std::string parent;
        std::string numbers;
        fields >> id >> parent >> numbers;
        if (numbers != device)
            continue;
        // The type is read after the " - " separator because the optional fields before it vary in
        // number.
        const size_t separator = line.find(" - ");
        if (separator == std::string::npos)
            continue;
        std::istringstream rest(line.substr(separator + 3));
        std::string type;
        rest >> type;
        return type;
    }
    return {};
}

bool is_one_of(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names) {
        if (name == candidate)
            return true;
    }
    return false;
}

bool copy_text(const std::string& text, LPSTR buffer, DWORD size)
{
    // A NULL buffer means the caller does not want this text, which counts as success whatever the
    // size.
    if (buffer == nullptr)
        return true;
    // For example, "ext4" needs a size of at least 5.
    if (text.size() + 1 > size)
        return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

}

extern "C" {

PLATFORM_API DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer) noexcept
{
    try {
        // Whatever test_drive_strings returns is appended after the one real drive.
        const std::string strings =
            std::string(kDriveStrings, kDriveStringsLength) + platform::test_drive_strings();
        const DWORD length = static_cast<DWORD>(strings.size());
        // When the buffer is too small, the size needed including the final NUL is returned, which
        // is 5 with no test drives. On success the length without that NUL is returned, which is
        // 4.
        if (buffer == nullptr || size < length + 1)
            return length + 1;
        std::memcpy(buffer, strings.c_str(), length + 1);
        return length;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

PLATFORM_API UINT GetDriveTypeA(LPCSTR root_path) noexcept
{
    try {
        platform::TestDrive drive;
        // The order of the checks reads root_path[1] only when root_path[0] is not the terminator.
        // A path on a test drive takes the drive's scripted type, provided its folder exists.
        if (root_path != nullptr && root_path[0] != '\0' && root_path[1] == ':' &&
            platform::find_test_drive(root_path[0], drive)) {
            std::string native;
            return folder_of(root_path, native) ? drive.type : DRIVE_NO_ROOT_DIR;
        }
        std::string native;
        // Other paths are typed by the file system that holds them, including "C:\", which
        // translates to "/".
        if (!folder_of(root_path, native))
            return DRIVE_NO_ROOT_DIR;
        const std::string type = file_system_name(native);
        if (is_one_of(type,
                      {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "fuse.sshfs"}))
            return DRIVE_REMOTE;
        if (is_one_of(type, {"iso9660", "udf"}))
            return DRIVE_CDROM;
        if (is_one_of(type, {"tmpfs", "ramfs"}))
            return DRIVE_RAMDISK;
        // Types that are not listed, and folders missing from the mount table, count as fixed.
        return DRIVE_FIXED;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return DRIVE_UNKNOWN;
    }
}

PLATFORM_API BOOL GetVolumeInformationA(LPCSTR root_path, LPSTR volume_name, DWORD volume_name_size,
                                        LPDWORD serial_number, LPDWORD maximum_component_length,
                                        LPDWORD file_system_flags, LPSTR file_system_name_buffer,
                                        DWORD file_system_name_size) noexcept
{
    try {
        std::string native;
        if (!folder_of(root_path, native))
            return FALSE;
        struct statvfs volume;
        if (statvfs(native.c_str(), &volume) != 0) {
            platform::make_win32_error_from_errno();
            return FALSE;
        }
        std::string type = file_system_name(native);
        // A folder missing from the mount table reports "unknown" rather than an empty name.
        if (type.empty())
            type = "unknown";
        // The volume name is always empty. Both texts are checked before any number is written, so
        // ERROR_INSUFFICIENT_BUFFER leaves the number outputs untouched.
        if (!copy_text("", volume_name, volume_name_size) ||
            !copy_text(type, file_system_name_buffer, file_system_name_size))
            return fail_volume_call(ERROR_INSUFFICIENT_BUFFER);
        if (serial_number != nullptr) {
            // XOR folds the high 32 bits into the low ones. For example, an id of
            // 0x0000000100000002 gives the serial 3.
            const uint64_t id = volume.f_fsid;
            *serial_number = static_cast<DWORD>(id ^ (id >> 32));
        }
        if (maximum_component_length != nullptr)
            *maximum_component_length = static_cast<DWORD>(volume.f_namemax);
        if (file_system_flags != nullptr) {
            *file_system_flags = FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK;
            // Only read-only status comes from the mount flags. The other two flags are reported
            // for every volume.
            if (volume.f_flag & ST_RDONLY)
                *file_system_flags |= FILE_READ_ONLY_VOLUME;
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        return fail_volume_call(ERROR_NOT_ENOUGH_MEMORY);
    }
}

PLATFORM_API UINT SetErrorMode(UINT mode) noexcept
{
    return g_error_mode.exchange(mode);
}

PLATFORM_API DWORD WNetOpenEnumA(DWORD scope, DWORD /*type*/, DWORD /*usage*/,
                                 LPNETRESOURCEA resource, HANDLE* enumeration) noexcept
{
    // The scope must lie between RESOURCE_CONNECTED and RESOURCE_REMEMBERED. Neither the scope's
    // value nor the type and usage changes what is listed.
    if (enumeration == nullptr || scope < RESOURCE_CONNECTED || scope > RESOURCE_REMEMBERED)
        return platform::make_win32_status(ERROR_INVALID_PARAMETER);
    *enumeration = nullptr;
    try {
        std::vector<NetworkResource> resources;
        const char* container = resource != nullptr ? resource->lpRemoteName : nullptr;
        // A resource given without a remote name cannot name a container.
        if (resource != nullptr && container == nullptr)
            return platform::make_win32_status(ERROR_INVALID_PARAMETER);
        const DWORD error = list_network(container, resources);
        if (error != ERROR_SUCCESS)
            return platform::make_win32_status(static_cast<LONG>(error));
        const HANDLE handle =
            platform::add_handle(std::make_shared<NetworkEnumeration>(std::move(resources)));
        if (handle == nullptr)
            return platform::make_win32_status(ERROR_NOT_ENOUGH_MEMORY);
        *enumeration = handle;
        return ERROR_SUCCESS;
    } catch (const std::bad_alloc&) {
        return platform::make_win32_status(ERROR_NOT_ENOUGH_MEMORY);
    }
}

PLATFORM_API DWORD WNetEnumResourceA(HANDLE enumeration, LPDWORD count, LPVOID buffer,
                                     LPDWORD buffer_size) noexcept
{
    const std::shared_ptr<NetworkEnumeration> object =
        platform::object_of_kind<NetworkEnumeration>(enumeration);
    if (object == nullptr)
        return platform::make_win32_status(ERROR_INVALID_HANDLE);
    if (count == nullptr || buffer_size == nullptr)
        return platform::make_win32_status(ERROR_INVALID_PARAMETER);
    return object->next(*count, buffer, *buffer_size);
}

PLATFORM_API DWORD WNetCloseEnum(HANDLE enumeration) noexcept
{
    // Checking the kind keeps this call from closing a handle of another kind.
    if (platform::object_of_kind<NetworkEnumeration>(enumeration) == nullptr)
        return platform::make_win32_status(ERROR_INVALID_HANDLE);
    CloseHandle(enumeration);
    return ERROR_SUCCESS;
}

PLATFORM_API DWORD WNetGetUniversalNameA(LPCSTR local_path, DWORD /*info_level*/, LPVOID /*buffer*/,
                                         LPDWORD buffer_size) noexcept
{
    if (local_path == nullptr || buffer_size == nullptr)
        return platform::make_win32_status(ERROR_INVALID_PARAMETER);
    // Once the arguments pass, every path is reported as not being on a network connection.
    return platform::make_win32_status(ERROR_NOT_CONNECTED);
}

PLATFORM_API void platform_set_network_for_testing(const PlatformNetworkEntry* entries,
                                                   size_t count) noexcept
{
    NetworkScript& script = network_script();
    const std::lock_guard lock(script.mutex);
    // Entries and count are cleared together, so NULL entries or a zero count leave an empty
    // script.
    script.entries = count != 0 ? entries : nullptr;
    script.count = entries != nullptr ? count : 0;
}
}

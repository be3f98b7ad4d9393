// The registry functions over the store files: key handles and their access rights.

#include "platform/registry.h"

#include "registry/registry_store.h"
#include "kernel/make_win32_error.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

using platform::registry::Hive;
using platform::registry::Key;
using platform::registry::Store;
using platform::registry::Value;

// What a handle stands for: the hive, the path below the hive's root in normalised form (empty for
// the root), and the access asked for at open time, which later calls check against.
struct OpenKey {
    Hive hive = Hive::CurrentUser;
    std::string path;
    REGSAM access = 0;
};

// All open handles, keyed by the handle value; every use goes through the mutex.
struct KeyTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, OpenKey> keys;
    // Handles are never used twice, so a stale handle cannot reach another key.
    uintptr_t next = 0x1000;
};

// Kept for the life of the process: keys may be closed from exit procedures that run
// after static destructors would have.
KeyTable& key_table()
{
    static KeyTable* table = new KeyTable;
    return *table;
}

// The key behind a handle; false for a handle that is not open.
bool resolve(HKEY handle, OpenKey& key)
{
    // The two predefined roots are never in the table: they resolve to their hive's root with full
    // access and need no closing.
    if (handle == HKEY_CURRENT_USER || handle == HKEY_LOCAL_MACHINE) {
        key.hive = handle == HKEY_CURRENT_USER ? Hive::CurrentUser : Hive::LocalMachine;
        key.path.clear();
        key.access = KEY_ALL_ACCESS;
        return true;
    }
    KeyTable& table = key_table();
    const std::lock_guard lock(table.mutex);
    const auto found = table.keys.find(reinterpret_cast<uintptr_t>(handle));
    if (found == table.keys.end())
        return false;
    // The entry is copied out under the lock, so the caller holds nothing inside the map once
    // another thread closes the handle.
    key = found->second;
    return true;
}

HKEY add_handle(OpenKey key)
{
    KeyTable& table = key_table();
    const std::lock_guard lock(table.mutex);
    const uintptr_t id = table.next;
    // Starting at 0x1000 and stepping by 4, the handles run 0x1000, 0x1004, 0x1008; none is null.
    table.next += 4;
    table.keys.emplace(id, std::move(key));
    return reinterpret_cast<HKEY>(id);
}

// Copies data out as RegQueryValueExA does.
LSTATUS copy_data(const Value& value, LPDWORD type, BYTE* data, LPDWORD size)
{
    if (type != nullptr)
        *type = value.type;
    const auto needed = static_cast<DWORD>(value.data.size());
    // With no buffer only the size is reported, and the call succeeds.
    if (data == nullptr) {
        if (size != nullptr)
            *size = needed;
        return ERROR_SUCCESS;
    }
    // Example: a 10-byte value into a buffer whose *size is 8 sets *size to 10, copies nothing and
    // returns ERROR_MORE_DATA.
    if (*size < needed) {
        *size = needed;
        return platform::make_win32_status(ERROR_MORE_DATA);
    }
    if (needed > 0)
        std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

}

extern "C" {

// Opens only keys present in the hive's file at this moment; the handle records the joined path,
// not the stored key, so a later removal shows up as ERROR_KEY_DELETED.
PLATFORM_API LSTATUS RegOpenKeyExA(HKEY root, LPCSTR sub_key, DWORD options, REGSAM access,
                                   PHKEY result) noexcept
{
    if (result == nullptr)
        return platform::make_win32_status(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    if (options != 0)
        return platform::make_win32_status(ERROR_INVALID_PARAMETER);
    try {
        OpenKey parent;
        if (!resolve(root, parent))
            return platform::make_win32_status(ERROR_INVALID_HANDLE);
        // A null sub_key gives a second handle on the parent's own path; the child is normalised,
        // so "a\\b\" below "x" becomes "x\a\b".
        OpenKey key{parent.hive,
                    platform::registry::join_paths(parent.path, sub_key != nullptr ? sub_key : ""),
                    access};
        // The whole file is read on each call; nothing is cached between calls.
        const Store store = platform::registry::read_store(key.hive);
        if (store.find(key.path) == nullptr)
            return platform::make_win32_status(ERROR_FILE_NOT_FOUND);
        *result = add_handle(std::move(key));
        return ERROR_SUCCESS;
    } catch (...) {
        // Any exception is reported as ERROR_NOT_ENOUGH_MEMORY.
        return platform::make_win32_status(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// Options, class and security attributes are ignored; access is stored as given.
PLATFORM_API LSTATUS RegCreateKeyExA(HKEY root, LPCSTR sub_key, DWORD /*reserved*/,
                                     LPSTR /*key_class*/, DWORD /*options*/, REGSAM access,
                                     const SECURITY_ATTRIBUTES* /*security_attributes*/,
                                     PHKEY result, LPDWORD disposition) noexcept
{
    if (result == nullptr)
        return platform::make_win32_status(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    if (sub_key == nullptr)
        return platform::make_win32_status(ERROR_INVALID_PARAMETER);
    try {
        OpenKey parent;
        if (!resolve(root, parent))
            return platform::make_win32_status(ERROR_INVALID_HANDLE);
        OpenKey key{parent.hive, platform::registry::join_paths(parent.path, sub_key), access};
        bool created = false;
        const LSTATUS status =
            platform::registry::update_store(key.hive, [&](Store& store, LSTATUS& /*error*/) {
                // The check and the insert run in the same callback on one store, and created
                // records which branch ran for the disposition.
                if (store.find(key.path) != nullptr)
                    return false;
                // Missing parents are added too: "a\b\c" in an empty hive adds "a", "a\b" and
                // "a\b\c".
                store.ensure(key.path);
                created = true;
                return true;
            });
        if (status != ERROR_SUCCESS)
            return status;
        if (disposition != nullptr)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        *result = add_handle(std::move(key));
        return ERROR_SUCCESS;
    } catch (...) {
        return platform::make_win32_status(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// Closing a predefined root always succeeds; closing a handle twice fails the second time with
// ERROR_INVALID_HANDLE, since handle values are never issued again.
PLATFORM_API LSTATUS RegCloseKey(HKEY key) noexcept
{
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE)
        return ERROR_SUCCESS;
    KeyTable& table = key_table();
    const std::lock_guard lock(table.mutex);
    if (table.keys.erase(reinterpret_cast<uintptr_t>(key)) == 0)
        return platform::make_win32_status(ERROR_INVALID_HANDLE);
    return ERROR_SUCCESS;
}

PLATFORM_API LSTATUS RegQueryValueExA(HKEY key, LPCSTR value_name, LPDWORD reserved, LPDWORD type,
                                      BYTE* data, LPDWORD size) noexcept
{
    // Data without a size is refused up front, since copy_data would read *size.
    if (reserved != nullptr || (data != nullptr && size == nullptr))
        return platform::make_win32_status(ERROR_INVALID_PARAMETER);
    try {
        OpenKey open;
        if (!resolve(key, open))
            return platform::make_win32_status(ERROR_INVALID_HANDLE);
        // Checked against the access asked for at open time; the predefined roots carry
        // KEY_ALL_ACCESS.
        if ((open.access & KEY_QUERY_VALUE) == 0)
            return platform::make_win32_status(ERROR_ACCESS_DENIED);
        const Store store = platform::registry::read_store(open.hive);
        const Key* stored = store.find(open.path);
        // The handle can outlive its key when the file changes underneath, so a missing path means
        // deleted rather than not found.
        if (stored == nullptr)
            return platform::make_win32_status(ERROR_KEY_DELETED);
        // A null value_name means the value with the empty name.
        const Value* value = stored->find_value(value_name != nullptr ? value_name : "");
        if (value == nullptr)
            return platform::make_win32_status(ERROR_FILE_NOT_FOUND);
        return copy_data(*value, type, data, size);
    } catch (...) {
        return platform::make_win32_status(ERROR_NOT_ENOUGH_MEMORY);
    }
}

PLATFORM_API LSTATUS RegSetValueExA(HKEY key, LPCSTR value_name, DWORD /*reserved*/, DWORD type,
                                    const BYTE* data, DWORD size) noexcept
{
    // Size and name length are checked before the store is touched.
    if ((data == nullptr && size > 0) || size > platform::registry::kMaxValueSize)
        return platform::make_win32_status(ERROR_INVALID_PARAMETER);
    const char* name = value_name != nullptr ? value_name : "";
    if (std::strlen(name) > platform::registry::kMaxNameLength)
        return platform::make_win32_status(ERROR_INVALID_PARAMETER);
    try {
        OpenKey open;
        if (!resolve(key, open))
            return platform::make_win32_status(ERROR_INVALID_HANDLE);
        if ((open.access & KEY_SET_VALUE) == 0)
            return platform::make_win32_status(ERROR_ACCESS_DENIED);
        // The caller's bytes are copied here and moved into the key inside the callback.
        std::vector<uint8_t> bytes;
        if (size > 0)
            bytes.assign(data, data + size);
        return platform::registry::update_store(open.hive, [&](Store& store, LSTATUS& error) {
            Key* stored = store.find(open.path);
            // When the key has gone, the callback sets ERROR_KEY_DELETED and returns false.
            if (stored == nullptr) {
                error = platform::make_win32_status(ERROR_KEY_DELETED);
                return false;
            }
            stored->set_value(name, type, std::move(bytes));
            return true;
        });
    } catch (...) {
        return platform::make_win32_status(ERROR_NOT_ENOUGH_MEMORY);
    }
}

// index counts values in the order they were first set; name_size is in chars and must leave room
// for the terminating null.
PLATFORM_API LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD name_size,
                                   LPDWORD reserved, LPDWORD type, BYTE* data,
                                   LPDWORD size) noexcept
{
    if (name == nullptr || name_size == nullptr || reserved != nullptr ||
        (data != nullptr && size == nullptr))
        return platform::make_win32_status(ERROR_INVALID_PARAMETER);
    try {
        OpenKey open;
        if (!resolve(key, open))
            return platform::make_win32_status(ERROR_INVALID_HANDLE);
        if ((open.access & KEY_QUERY_VALUE) == 0)
            return platform::make_win32_status(ERROR_ACCESS_DENIED);
        const Store store = platform::registry::read_store(open.hive);
        const Key* stored = store.find(open.path);
        if (stored == nullptr)
            return platform::make_win32_status(ERROR_KEY_DELETED);
        // Returned without going through make_win32_status; it ends an enumeration rather than
        // reporting a fault.
        if (index >= stored->values().size())
            return ERROR_NO_MORE_ITEMS;
        const Value& value = stored->values()[index];
        // Example: a 5-character name needs *name_size of at least 6; on success *name_size
        // becomes 5, without the null, and a smaller buffer gets ERROR_MORE_DATA with *name_size
        // unchanged.
        if (value.name.size() + 1 > *name_size)
            return platform::make_win32_status(ERROR_MORE_DATA);
        std::memcpy(name, value.name.c_str(), value.name.size() + 1);
        *name_size = static_cast<DWORD>(value.name.size());
        return copy_data(value, type, data, size);
    } catch (...) {
        return platform::make_win32_status(ERROR_NOT_ENOUGH_MEMORY);
    }
}
}

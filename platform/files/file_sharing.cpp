/*
 * Keeps one process-wide table of the opens that take part in share checks, each under an id that
 * grows from 1, holding the file's device and inode, its access and its share mode.
 * ShareRegistration::acquire checks a new open against every entry of the same file, in both
 * directions, and adds it only when none conflicts. The registration then holds the entry's id and
 * erases it when it is moved over, acquired again or destroyed. is_open_without_delete_sharing
 * reads the same table under the same mutex.
 */
#include "files/file_sharing.h"

#include "kernel/make_win32_error.h"
#include "platform/files.h"
#include "platform/kernel.h"

#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace {

struct Open {
    platform::FileIdentity identity;
    DWORD access;
    DWORD share_mode;
};

// next_id starts at 1 so that id 0 is never handed out and can mean "holds nothing" in
// ShareRegistration.
struct ShareTable {
    std::mutex mutex;
    uint64_t next_id = 1;
    std::map<uint64_t, Open> opens;
};

// Kept for the life of the process, like the handle table: handles may be closed
// from other libraries' exit procedures.
ShareTable& share_table()
{
    // A function-local static pointer is built once on first use, even with several threads, and
    // is never deleted.
    static ShareTable* table = new ShareTable;
    return *table;
}

// Only device and inode count, so two paths to one file (a hard link, say) are the same file here.
bool same_file(const platform::FileIdentity& a, const platform::FileIdentity& b)
{
    return a.device == b.device && a.inode == b.inode;
}

constexpr DWORD kReadRights = FILE_READ_DATA | 0x0020u; // and FILE_EXECUTE
constexpr DWORD kWriteRights = FILE_WRITE_DATA | FILE_APPEND_DATA;

// True when an open with access `access` is refused by an open that shares `share`.
bool refused_by(DWORD access, DWORD share)
{
    // Each right is tested on its own: an open asking FILE_READ_DATA against an earlier open that
    // shares only FILE_SHARE_WRITE is refused, because the read right finds no FILE_SHARE_READ.
    return ((access & kReadRights) && !(share & FILE_SHARE_READ)) ||
           ((access & kWriteRights) && !(share & FILE_SHARE_WRITE)) ||
           ((access & DELETE) && !(share & FILE_SHARE_DELETE));
}

}

namespace platform {

// The moved-from registration is left with id 0, so its destructor erases nothing.
ShareRegistration::ShareRegistration(ShareRegistration&& other) noexcept
    : m_id(std::exchange(other.m_id, 0))
{
}

ShareRegistration& ShareRegistration::operator=(ShareRegistration&& other) noexcept
{
    // Without this guard a self-move would erase its own entry and then take back id 0, losing the
    // registration.
    if (this != &other) {
        release();
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

ShareRegistration::~ShareRegistration()
{
    release();
}

void ShareRegistration::release()
{
    if (m_id == 0)
        return;
    ShareTable& table = share_table();
    const std::lock_guard lock(table.mutex);
    table.opens.erase(m_id);
    m_id = 0;
}

bool ShareRegistration::acquire(FileIdentity identity, DWORD access, DWORD share_mode)
{
    // Dropping any earlier entry first means an object holds at most one, and holds none after a
    // failed call.
    release();
    // An open without data access (attributes only) neither asks nor is asked.
    if (!(access & (kReadRights | kWriteRights | DELETE)))
        return true;
    // The scan and the insertion share one lock, so two opens racing on one file cannot both pass
    // the check.
    ShareTable& table = share_table();
    const std::lock_guard lock(table.mutex);
    for (const auto& [id, open] : table.opens) {
        if (!same_file(open.identity, identity))
            continue;
        // Both ways are needed: a new read-only open that shares only reading is refused by an
        // earlier open holding FILE_WRITE_DATA, though it asks for no write itself.
        if (refused_by(access, open.share_mode) || refused_by(open.access, share_mode)) {
            platform::make_win32_error(ERROR_SHARING_VIOLATION);
            return false;
        }
    }
    try {
        const uint64_t id = table.next_id++;
        table.opens.emplace(id, Open{identity, access, share_mode});
        // m_id is set only once the entry is in the map, so a failed emplace leaves the
        // registration empty.
        m_id = id;
        return true;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
}

// Attribute-only opens are never in the table, so they never make this true; the first matching
// entry ends the scan.
bool is_open_without_delete_sharing(FileIdentity identity)
{
    ShareTable& table = share_table();
    const std::lock_guard lock(table.mutex);
    for (const auto& [id, open] : table.opens) {
        if (same_file(open.identity, identity) && !(open.share_mode & FILE_SHARE_DELETE))
            return true;
    }
    return false;
}

}

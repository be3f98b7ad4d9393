// Folder change notifications over inotify (platform/change_notifications.h).
//
// One inotify descriptor per notification, non-blocking. The object is signalled by
// the first event that its filter keeps and stays so until it is re-armed; events are
// read whenever somebody looks at it (a wait), so nothing but the descriptor's own
// queue holds them in between. Nothing in this process tells the waiters of several
// objects at once that an event came (the kernel does): the object says that its
// state changes elsewhere, so such waiters look at it every few milliseconds.

#include "platform/change_notifications.h"

#include "files/path_translation.h"
#include "kernel/kernel_object.h"
#include "kernel/make_win32_error.h"
#include "kernel/unique_fd.h"
#include "platform/files.h"

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

// The inotify events that can bear on each filter bit; events on folders and on files
// are told apart by IN_ISDIR for the two name bits.
constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kWriteEvents = IN_MODIFY | IN_CLOSE_WRITE;
// The watch of a subtree also needs to hear of new folders, to watch them too.
constexpr uint32_t kSubtreeEvents = IN_CREATE | IN_MOVED_TO;

uint32_t inotify_mask(DWORD filter, bool subtree)
{
    uint32_t mask = 0;
    if ((filter & (FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME)) != 0)
        mask |= kNameEvents;
    if ((filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) != 0)
        mask |= IN_ATTRIB;
    if ((filter & FILE_NOTIFY_CHANGE_SIZE) != 0)
        mask |= IN_MODIFY;
    if ((filter & FILE_NOTIFY_CHANGE_LAST_WRITE) != 0)
        mask |= kWriteEvents;
    if ((filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) != 0)
        mask |= IN_ACCESS;
    if (subtree)
        mask |= kSubtreeEvents;
    // The watched folder itself going away ends the watch's events.
    return mask | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
}

bool filter_keeps(DWORD filter, uint32_t event)
{
    const bool is_folder = (event & IN_ISDIR) != 0;
    if ((event & kNameEvents) != 0) {
        const DWORD wanted = is_folder ? FILE_NOTIFY_CHANGE_DIR_NAME : FILE_NOTIFY_CHANGE_FILE_NAME;
        if ((filter & wanted) != 0)
            return true;
    }
    if ((event & IN_ATTRIB) != 0 && (filter & FILE_NOTIFY_CHANGE_ATTRIBUTES) != 0)
        return true;
    if ((event & IN_MODIFY) != 0 && (filter & FILE_NOTIFY_CHANGE_SIZE) != 0)
        return true;
    if ((event & kWriteEvents) != 0 && (filter & FILE_NOTIFY_CHANGE_LAST_WRITE) != 0)
        return true;
    return (event & IN_ACCESS) != 0 && (filter & FILE_NOTIFY_CHANGE_LAST_ACCESS) != 0;
}

class ChangeNotification final : public platform::KernelObject {
public:
    ChangeNotification(platform::UniqueFd descriptor, DWORD filter, bool subtree)
        : m_descriptor(std::move(descriptor)), m_filter(filter), m_subtree(subtree)
    {
    }

    // Watches the folder and, for a subtree, the folders below it. False (errno set)
    // when the folder itself cannot be watched.
    bool watch(const std::string& folder)
    {
        const std::lock_guard lock(m_mutex);
        if (!add_watch(folder))
            return false;
        if (m_subtree)
            watch_below(folder);
        return true;
    }

    DWORD wait(DWORD milliseconds) override
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            {
                const std::lock_guard lock(m_mutex);
                read_events();
                if (m_signalled)
                    return WAIT_OBJECT_0;
            }
            int timeout = -1;
            if (milliseconds != INFINITE) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                if (left.count() <= 0)
                    return WAIT_TIMEOUT;
                timeout = static_cast<int>(left.count());
            }
            pollfd ready{m_descriptor.get(), POLLIN, 0};
            if (poll(&ready, 1, timeout) < 0 && errno != EINTR) {
                platform::make_win32_error_from_errno();
                return WAIT_FAILED;
            }
        }
    }

    bool changes_elsewhere() const override { return true; }

    void rearm() noexcept
    {
        const std::lock_guard lock(m_mutex);
        m_signalled = false;
        // What came in the meantime counts for the next round.
        read_events();
    }

private:
    bool add_watch(const std::string& folder)
    {
        const int watch = inotify_add_watch(m_descriptor.get(), folder.c_str(),
                                            inotify_mask(m_filter, m_subtree));
        if (watch < 0)
            return false;
        m_folders[watch] = folder;
        return true;
    }

    // Every folder below the one given, as far as the system's watches go.
    void watch_below(const std::string& folder)
    {
        std::vector<std::string> pending{folder};
        while (!pending.empty()) {
            const std::string current = std::move(pending.back());
            pending.pop_back();
            DIR* listing = opendir(current.c_str());
            if (listing == nullptr)
                continue;
            while (const dirent* entry = readdir(listing)) {
                if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                    continue;
                const std::string path = current + "/" + entry->d_name;
                struct stat status {};
                if (lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
                    continue;
                if (add_watch(path))
                    pending.push_back(path);
            }
            closedir(listing);
        }
    }

    // Takes every event waiting on the descriptor. Under the lock. A folder that cannot
    // be remembered for want of memory goes unwatched; its event still counts.
    void read_events() noexcept
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = read(m_descriptor.get(), buffer, sizeof buffer);
            if (got <= 0)
                return;
            for (size_t at = 0; at + sizeof(inotify_event) <= static_cast<size_t>(got);) {
                inotify_event event{};
                std::memcpy(&event, buffer + at, sizeof event);
                const size_t length = sizeof(inotify_event) + event.len;
                if (at + length > static_cast<size_t>(got))
                    break;
                const char* name = event.len != 0 ? buffer + at + sizeof(inotify_event) : "";
                try {
                    take_event(event, std::string(name, strnlen(name, event.len)));
                } catch (const std::bad_alloc&) {
                    m_signalled = m_signalled || filter_keeps(m_filter, event.mask);
                }
                at += length;
            }
        }
    }

    void take_event(const inotify_event& event, const std::string& name)
    {
        if ((event.mask & IN_IGNORED) != 0) {
            m_folders.erase(event.wd);
            return;
        }
        if (m_subtree && (event.mask & IN_ISDIR) != 0 && (event.mask & kSubtreeEvents) != 0) {
            const auto folder = m_folders.find(event.wd);
            if (folder != m_folders.end() && !name.empty()) {
                const std::string path = folder->second + "/" + name;
                if (add_watch(path))
                    watch_below(path);
            }
        }
        if (filter_keeps(m_filter, event.mask))
            m_signalled = true;
    }

    platform::UniqueFd m_descriptor;
    DWORD m_filter;
    bool m_subtree;
    std::mutex m_mutex;
    std::map<int, std::string> m_folders; // watch descriptor -> its folder
    bool m_signalled = false;
};

}

extern "C" {

PLATFORM_API HANDLE FindFirstChangeNotificationA(LPCSTR path, BOOL watch_subtree,
                                                 DWORD filter) noexcept
{
    if (path == nullptr || (filter & FILE_NOTIFY_CHANGE_ALL) == 0) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    try {
        platform::TranslatedPath translated;
        if (!platform::translate_path(path, translated))
            return INVALID_HANDLE_VALUE;
        struct stat status {};
        if (stat(translated.native.c_str(), &status) != 0) {
            platform::set_path_error(errno, translated);
            return INVALID_HANDLE_VALUE;
        }
        if (!S_ISDIR(status.st_mode)) {
            platform::make_win32_error(ERROR_DIRECTORY);
            return INVALID_HANDLE_VALUE;
        }
        platform::UniqueFd descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (!descriptor) {
            platform::make_win32_error_from_errno();
            return INVALID_HANDLE_VALUE;
        }
        auto notification = std::make_shared<ChangeNotification>(
            std::move(descriptor), filter & FILE_NOTIFY_CHANGE_ALL, watch_subtree != FALSE);
        if (!notification->watch(translated.native)) {
            platform::make_win32_error_from_errno();
            return INVALID_HANDLE_VALUE;
        }
        HANDLE handle = platform::add_handle(std::move(notification));
        return handle != nullptr ? handle : INVALID_HANDLE_VALUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
}

PLATFORM_API BOOL FindNextChangeNotification(HANDLE notification) noexcept
{
    const auto object = platform::object_of_kind<ChangeNotification>(notification);
    if (object == nullptr)
        return FALSE;
    object->rearm();
    return TRUE;
}

PLATFORM_API BOOL FindCloseChangeNotification(HANDLE notification) noexcept
{
    if (platform::object_of_kind<ChangeNotification>(notification) == nullptr)
        return FALSE;
    return CloseHandle(notification);
}
}

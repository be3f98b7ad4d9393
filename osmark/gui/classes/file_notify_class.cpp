// "filenotifyclass": watches folders for changes, and waits on the caller's thread until
// one of them changes. Each watch is one block: its record, then a copy of its path.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"

#include "osmark/array.h"
#include "osmark/memory.h"
#include "osmark/notify_classes.h"
#include "osmark/paths.h"
#include "osmark/strings.h"
#include "platform/change_notifications.h"

#include <cstring>

namespace {

// One AllocVec block holds the record and, right after it, the path with its terminator, so
// freeing the record also frees the path. Bit kSubtree of flags asks for the whole subtree, and
// the bits above it are the change filter.
struct Watch {
    char* path; // the copy behind the record
    uint32_t flags;
    HANDLE notification;
};

struct FileNotifyData {
    uintptr_t unused; // always 0
    // Holds Watch pointers as uintptr_t, in the order they were added. It is null only when OM_NEW
    // could not create it.
    Array* watches;
};

// NTM_WAIT answers -1 when the wait timed out and -2 when there is nothing to wait on or the wait
// failed. Any positive answer is the 1-based index of the watch that fired.
constexpr intptr_t kTimedOut = -1;
constexpr intptr_t kNothingToWaitFor = -2;
// The change bits of a watch's flags, above its subtree bit, are the platform's filter.
constexpr uint32_t kSubtree = WATCH_SUBTREE;
// Example: flags 0x7 set the subtree bit, and (0x7 >> 1) & FILE_NOTIFY_CHANGE_ALL gives the filter
// 0x3.
constexpr uint32_t kChangeShift = 1;

FileNotifyData* file_notify_data(Object* object)
{
    return static_cast<FileNotifyData*>(INST_DATA(osmark::built_in_classes().file_notify, object));
}

Watch* watch_at(const FileNotifyData* data, uint32_t index)
{
    return reinterpret_cast<Watch*>(ArrayGet(data->watches, index));
}

// Closes the notification before freeing the block. The path goes with the block, because it lives
// inside it.
void free_watch(Watch* watch)
{
    FindCloseChangeNotification(watch->notification);
    FreeVec(watch);
}

// Returns 0 on success. It returns 1 for an empty path, a missing array, a size that would
// overflow, no memory, a folder that cannot be watched, or a failed append. A new watch goes at
// the end, so its wait index is the watch count after adding.
uintptr_t add_watch(FileNotifyData* data, const WatchMsg* message)
{
    const char* path = message->wm_Path;
    if (path == nullptr || path[0] == '\0' || data->watches == nullptr)
        return 1;
    const size_t length = std::strlen(path);
    // Keeps sizeof(Watch) + length + 1 within the uint32_t size that AllocVec takes.
    if (length > UINT32_MAX - sizeof(Watch) - 1)
        return 1;
    auto* watch = static_cast<Watch*>(AllocVec(static_cast<uint32_t>(sizeof(Watch) + length + 1)));
    if (watch == nullptr)
        return 1;
    watch->path = reinterpret_cast<char*>(watch + 1);
    std::memcpy(watch->path, path, length + 1);
    watch->flags = static_cast<uint32_t>(message->wm_Flags);
    const DWORD filter = (watch->flags >> kChangeShift) & FILE_NOTIFY_CHANGE_ALL;
    watch->notification = FindFirstChangeNotificationA(
        watch->path, (watch->flags & kSubtree) != 0 ? TRUE : FALSE, filter);
    // A folder that cannot be watched is refused, not kept as a watch that never fires.
    if (watch->notification == INVALID_HANDLE_VALUE) {
        // No handle was opened yet, so only the block is freed here.
        FreeVec(watch);
        return 1;
    }
    if (ArrayAdd(data->watches, reinterpret_cast<uintptr_t>(watch)) < 0) {
        // The handle is already open at this point, so free_watch closes it as well.
        free_watch(watch);
        return 1;
    }
    return 0;
}

// Removes only the first watch whose path matches under FileNameCmp. It returns 0 whether or not a
// match was found, and 1 only for a null or empty path.
uintptr_t remove_watch(FileNotifyData* data, const WatchMsg* message)
{
    const char* path = message->wm_Path;
    if (path == nullptr || path[0] == '\0')
        return 1;
    for (uint32_t i = 0; i < ArrayGetCount(data->watches); ++i) {
        Watch* watch = watch_at(data, i);
        if (FileNameCmp(watch->path, path) != 0)
            continue;
        // Later watches shift down by one, so the wait indices they answer to change.
        ArrayRemove(data->watches, i);
        free_watch(watch);
        break;
    }
    return 0;
}

// An nwm_Index of 0 waits on every watch, and n waits on the nth watch only.
intptr_t wait_for_change(FileNotifyData* data, const NotifyWaitMsg* message)
{
    const uint32_t count = data->watches != nullptr ? ArrayGetCount(data->watches) : 0;
    const auto timeout = static_cast<DWORD>(message->nwm_Timeout);
    const uintptr_t index = message->nwm_Index;
    // Example: with 3 watches an index of 4 gives -2. With more watches than MAXIMUM_WAIT_OBJECTS,
    // even a single-index wait is refused.
    if (count == 0 || index > count || count > MAXIMUM_WAIT_OBJECTS)
        return kNothingToWaitFor;
    if (index != 0) {
        const DWORD result = WaitForSingleObject(
            watch_at(data, static_cast<uint32_t>(index - 1))->notification, timeout);
        if (result == WAIT_TIMEOUT)
            return kTimedOut;
        return result == WAIT_OBJECT_0 ? static_cast<intptr_t>(index) : kNothingToWaitFor;
    }
    HANDLE handles[MAXIMUM_WAIT_OBJECTS];
    for (uint32_t i = 0; i < count; ++i)
        handles[i] = watch_at(data, i)->notification;
    // Returns as soon as any one handle is signalled. When several are signalled, the lowest index
    // is reported.
    const DWORD result = WaitForMultipleObjects(count, handles, FALSE, timeout);
    if (result == WAIT_TIMEOUT)
        return kTimedOut;
    // Abandoned and failed results lie at or above WAIT_OBJECT_0 + count, so they land here.
    if (result >= WAIT_OBJECT_0 + count)
        return kNothingToWaitFor;
    const uint32_t fired = result - WAIT_OBJECT_0;
    // Re-arms the fired watch so that the next wait blocks until a new change. Example: when the
    // third handle fires, result - WAIT_OBJECT_0 is 2 and the answer is 3.
    FindNextChangeNotification(handles[fired]);
    return static_cast<intptr_t>(fired) + 1;
}

uintptr_t dispatch_file_notify(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<FileNotifyData>(
            cl, object, message, [](FileNotifyData& data, TagItem*) {
                data.watches = ArrayCreate();
                // When the array cannot be created, the parts are reported missing.
                return data.watches != nullptr ? osmark::Parts::Made : osmark::Parts::Missing;
            });
    case OM_DISPOSE: {
        FileNotifyData* data = file_notify_data(object);
        // Without its array (it could not be made) the object watches nothing.
        if (data->watches != nullptr) {
            for (uint32_t i = 0; i < ArrayGetCount(data->watches); ++i)
                free_watch(watch_at(data, i));
            ArrayDelete(data->watches);
        }
        // Cleared so that nothing reads the freed array after dispose.
        data->watches = nullptr;
        return DoSuperMethodA(cl, object, message);
    }
    case OM_SET:
        // The superclass takes the tags. This class has no settable attributes of its own and
        // answers 0.
        DoSuperMethodA(cl, object, message);
        return 0;
    case FNM_ADDWATCH:
        return add_watch(file_notify_data(object), reinterpret_cast<WatchMsg*>(message));
    case FNM_REMOVEWATCH:
        return remove_watch(file_notify_data(object), reinterpret_cast<WatchMsg*>(message));
    case NTM_WAIT:
        return static_cast<uintptr_t>(
            wait_for_change(file_notify_data(object), reinterpret_cast<NotifyWaitMsg*>(message)));
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupFileNotifyClass() noexcept
{
    // The stored Class is the one file_notify_data uses to find each instance's data.
    osmark::built_in_classes().file_notify = setup_public_class(
        "filenotifyclass", "notifyclass", sizeof(FileNotifyData), dispatch_file_notify);
}

}

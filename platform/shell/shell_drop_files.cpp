// Files dropped on windows: DragAcceptFiles, WM_DROPFILES with its HDROP, and the
// queries and release of a drop.

#include "kernel/make_win32_error.h"
#include "user/desktop_internal.h"
#include "user/user_state.h"
#include "platform/shell_api.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <set>

namespace platform::user {
namespace {

struct Drop {
    POINT point{0, 0};
    bool in_client = false;
    std::vector<std::string> names;
};

// Every drop not yet finished, keyed by its handle (the record's address); drops are
// posted from the Qt thread and finished on the receiver's.
struct DropTable {
    std::mutex mutex;
    std::set<Drop*> drops;
};

DropTable& drop_table()
{
    static auto* table = new DropTable;
    return *table;
}

HDROP add_drop(std::unique_ptr<Drop> drop)
{
    DropTable& table = drop_table();
    const std::lock_guard lock(table.mutex);
    table.drops.insert(drop.get());
    return reinterpret_cast<HDROP>(drop.release());
}

// The drop of a live handle, or NULL. Under the table's lock.
Drop* drop_of(HDROP handle)
{
    const auto found = drop_table().drops.find(reinterpret_cast<Drop*>(handle));
    return found != drop_table().drops.end() ? *found : nullptr;
}

}

// A window registered as a drop target takes drops through it instead (RegisterDragDrop
// comes before DragAcceptFiles, as on Win32). Under the lock.
bool takes_files(const Window& window)
{
    return window.accepts_files && !window.drop_target;
}

bool accepts_files(HWND handle)
{
    const UserLock lock(user_mutex());
    const Window* window = window_of(handle);
    return window != nullptr && takes_files(*window);
}

bool takes_qt_drops(HWND handle)
{
    const UserLock lock(user_mutex());
    const Window* window = window_of(handle);
    return window != nullptr && (window->accepts_files || window->drop_target);
}

bool post_dropped_files(HWND handle, POINT client, const std::vector<std::string>& names)
{
    auto drop = std::make_unique<Drop>();
    drop->names = names;
    HWND target = nullptr;
    {
        const UserLock lock(user_mutex());
        const Window* window = window_of(handle);
        // The nearest window that takes files, the point moved into its client area.
        while (window != nullptr && !takes_files(*window)) {
            if (!window->is_child() || window->parent == nullptr)
                return false;
            const POINT from = client_origin_on_screen(*window);
            const POINT to = client_origin_on_screen(*window->parent);
            client.x += from.x - to.x;
            client.y += from.y - to.y;
            window = window->parent;
        }
        if (window == nullptr)
            return false;
        target = window->handle;
        drop->point = client;
        drop->in_client = client.x >= 0 && client.y >= 0 && client.x < window->client_width() &&
                          client.y < window->client_height();
    }
    const HDROP handle_of_drop = add_drop(std::move(drop));
    if (PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(handle_of_drop), 0) == FALSE) {
        DragFinish(handle_of_drop);
        return false;
    }
    return true;
}

}

using namespace platform::user;

extern "C" {

PLATFORM_API void DragAcceptFiles(HWND handle, BOOL accept) noexcept
{
    {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr)
            return;
        window->accepts_files = accept != FALSE;
    }
    try {
        watch_window_widgets();
        prepare_window_widget(handle);
    } catch (...) {
        // The widget takes Qt's drops from its next show on.
    }
}

PLATFORM_API UINT DragQueryFileA(HDROP handle, UINT index, LPSTR buffer, UINT size) noexcept
{
    DropTable& table = drop_table();
    const std::lock_guard lock(table.mutex);
    const Drop* drop = drop_of(handle);
    if (drop == nullptr)
        return 0;
    if (index == 0xFFFFFFFFu)
        return static_cast<UINT>(drop->names.size());
    if (index >= drop->names.size())
        return 0;
    const std::string& name = drop->names[index];
    if (buffer == nullptr)
        return static_cast<UINT>(name.size());
    if (size == 0)
        return 0;
    const size_t copied = std::min<size_t>(name.size(), size - 1);
    std::memcpy(buffer, name.data(), copied);
    buffer[copied] = '\0';
    return static_cast<UINT>(copied);
}

PLATFORM_API BOOL DragQueryPoint(HDROP handle, LPPOINT point) noexcept
{
    DropTable& table = drop_table();
    const std::lock_guard lock(table.mutex);
    const Drop* drop = drop_of(handle);
    if (drop == nullptr || point == nullptr)
        return FALSE;
    *point = drop->point;
    return drop->in_client ? TRUE : FALSE;
}

PLATFORM_API void DragFinish(HDROP handle) noexcept
{
    std::unique_ptr<Drop> freed;
    DropTable& table = drop_table();
    const std::lock_guard lock(table.mutex);
    if (Drop* drop = drop_of(handle); drop != nullptr) {
        table.drops.erase(drop);
        freed.reset(drop);
    }
}

PLATFORM_API BOOL platform_drop_files_for_testing(HWND window, POINT client,
                                                  const char* const* names, int count) noexcept
{
    try {
        std::vector<std::string> paths;
        for (int i = 0; names != nullptr && i < count; ++i)
            paths.emplace_back(names[i] != nullptr ? names[i] : "");
        return post_dropped_files(window, client, paths) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}
}

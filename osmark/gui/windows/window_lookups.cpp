// The lists of windows and the lookups over them: the first window, validity, the
// window of a platform handle, of a raster port and of a point, and walks over a
// window's owned windows and descendants.

#include "core/runtime/make_error.h"
#include "gui/windows/windows_internal.h"
#include "platform/user_desktop.h"
#include "platform/user_windows.h"
#include "gui/gui_thread.h"

#include <algorithm>
#include <new>
#include <vector>

namespace osmark::windows {
namespace {

// The heads of the two lists of windows, linked through win_Next: the open windows, and
// the closed ones whose records are kept until their platform window is gone. GUI thread
// only (gui/gui_thread.h): every window call checks it; CloseWindow_ changes them under
// the library lock besides.
struct WindowLists {
    Window* open;
    Window* stale;
};

WindowLists& window_lists()
{
    constinit static WindowLists lists{nullptr, nullptr};
    return lists;
}

bool passes(const Window* window, uint32_t flags)
{
    if ((flags & WALKWINDOWS_VISIBLE) != 0 && (window->win_Flags & WFLG_VISIBLE) == 0)
        return false;
    if ((flags & WALKWINDOWS_UNLOCKED) != 0 && (window->win_Flags & WFLG_LOCKED) != 0)
        return false;
    return (flags & WALKWINDOWS_OPAQUE) == 0 || (window->win_Flags & WFLG_TRANSPARENT) == 0;
}

// Each child, then its own descendants, before the next child.
void collect_descendants(Window* window, uint32_t flags, std::vector<Window*>& collected)
{
    for (Window* child = window->win_FirstChild; child != nullptr; child = child->win_NextSibling) {
        if (IsWindowValid(child) == 0)
            continue;
        if (passes(child, flags))
            collected.push_back(child);
        collect_descendants(child, flags, collected);
    }
}

UINT child_point_flags(uint32_t flags)
{
    UINT native = CWP_ALL;
    if ((flags & WINDOWPOINT_SKIPINVISIBLE) != 0)
        native |= CWP_SKIPINVISIBLE;
    if ((flags & WINDOWPOINT_SKIPLOCKED) != 0)
        native |= CWP_SKIPDISABLED;
    if ((flags & WINDOWPOINT_SKIPTRANSPARENT) != 0)
        native |= CWP_SKIPTRANSPARENT;
    return native;
}

}

Window*& open_list()
{
    return window_lists().open;
}

Window*& stale_list()
{
    return window_lists().stale;
}

bool is_on_list(const Window* head, const Window* window)
{
    if (window == nullptr)
        return false;
    for (const Window* w = head; w != nullptr; w = w->win_Next) {
        if (w == window)
            return true;
    }
    return false;
}

void link_watch(WatchLinks& watch, WatchLinks*& newest)
{
    watch.older = newest;
    watch.newer = nullptr;
    if (newest != nullptr)
        newest->newer = &watch;
    newest = &watch;
}

void unlink_watch(WatchLinks& watch, WatchLinks*& newest)
{
    if (watch.newer != nullptr)
        watch.newer->older = watch.older;
    else
        newest = watch.older;
    if (watch.older != nullptr)
        watch.older->newer = watch.newer;
}

void CloseWatch::note_close(const Window* window, bool freed)
{
    tell_each([&](CloseWatch& watch) {
        if (watch.m_windows != nullptr) {
            std::replace(watch.m_windows, watch.m_windows + watch.m_count,
                         const_cast<Window*>(window), static_cast<Window*>(nullptr));
        } else if (watch.m_window == window) {
            watch.m_detached = true;
            watch.m_closed = watch.m_closed || freed;
        }
    });
}

}

using namespace osmark::windows;

extern "C" {

OSMARK_API Window* GetFirstWindow(void) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    return open_list();
}

OSMARK_API int32_t IsWindowValid(const Window* window) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    return is_on_list(open_list(), window) ? 1 : 0;
}

OSMARK_API Window* FindWindowFromHandle(HWND handle) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (handle == nullptr)
        return nullptr;
    for (Window* head : {open_list(), stale_list()}) {
        for (Window* window = head; window != nullptr; window = window->win_Next) {
            if (window->win_Handle == handle)
                return window;
        }
    }
    return nullptr;
}

OSMARK_API Window* GetWindowFromRastPort(const RastPort* rp) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (rp == nullptr)
        return nullptr;
    for (Window* window = open_list(); window != nullptr; window = window->win_Next) {
        if (window->win_RPort == rp)
            return window;
    }
    return nullptr;
}

OSMARK_API Window* GetWindowFromPoint(const POINT* point, uint32_t flags) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (point == nullptr)
        return nullptr;
    // The platform window there, or the nearest of its ancestors that is a library window.
    Window* window = nullptr;
    for (HWND handle = WindowFromPoint(*point); handle != nullptr && window == nullptr;
         handle = GetAncestor(handle, GA_PARENT))
        window = FindWindowFromHandle(handle);
    if (window == nullptr || (flags & WINDOWPOINT_SELF) != 0)
        return window;
    POINT client = *point;
    ScreenToClient(window->win_Handle, &client);
    return GetChildWindowFromPoint(window, &client, flags);
}

OSMARK_API Window* GetChildWindowFromPoint(Window* window, const POINT* point,
                                           uint32_t flags) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (window == nullptr || point == nullptr)
        return nullptr;
    if ((flags & WINDOWPOINT_SELF) != 0)
        return window;
    const HWND child = ChildWindowFromPointEx(window->win_Handle, *point, child_point_flags(flags));
    Window* found = child != nullptr ? FindWindowFromHandle(child) : nullptr;
    return found != nullptr ? found : window;
}

OSMARK_API int32_t WalkWindows(Window* window, uint32_t flags, WalkWindowsFunc function,
                               void* data) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (function == nullptr) {
        osmark::set_io_error(IoErrRequiredArgMissing);
        return -1;
    }
    if (window != nullptr && IsWindowValid(window) == 0)
        return -1;
    std::vector<Window*> collected;
    try {
        if (window == nullptr) {
            for (Window* w = open_list(); w != nullptr; w = w->win_Next) {
                if (w->win_Owner == nullptr && w->win_Parent == nullptr && passes(w, flags))
                    collected.push_back(w);
            }
        } else {
            if ((flags & WALKWINDOWS_NOOWNED) == 0) {
                for (Window* w = open_list(); w != nullptr; w = w->win_Next) {
                    if (w->win_Owner == window && passes(w, flags))
                        collected.push_back(w);
                }
            }
            if ((flags & WALKWINDOWS_NOCHILDREN) == 0)
                collect_descendants(window, flags, collected);
        }
    } catch (const std::bad_alloc&) {
        osmark::set_io_error(IoErrNoMemory);
        return -1;
    }
    // A call may close windows: one closed, or taken off the open list, leaves its place
    // empty, whatever is opened after it; each is asked again before its turn.
    const CloseWatch open(collected.data(), collected.size());
    for (Window* w : collected) {
        if (w == nullptr || !passes(w, flags))
            continue;
        if (const int32_t answer = function(w, data); answer != 0)
            return answer;
    }
    return 0;
}
}

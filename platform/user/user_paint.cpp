// Painting windows: the retained surfaces, update regions, WM_PAINT, BeginPaint /
// EndPaint and the window DCs.

#include "gdi/gdi_objects.h"
#include "kernel/make_win32_error.h"
#include "qt/qt_backing.h"
#include "user/user_state.h"
#include "platform/system_metrics.h"
#include "platform/user_paint.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace platform::user {
namespace {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// How long a window whose paint was refused for want of memory waits before WM_PAINT
// offers it again (milliseconds of the message clock).
constexpr uint64_t kPaintRetryDelay = 100;

// DCs of GetDC(NULL): they measure and draw nothing.
std::vector<HDC>& screen_dcs()
{
    static auto* dcs = new std::vector<HDC>;
    return *dcs;
}

QRect client_rect_in_window(const Window& window)
{
    return QRect(window.client.left, window.client.top, window.client_width(),
                 window.client_height());
}

gdi::Surface surface_for(Window& window, bool whole_window)
{
    gdi::Surface surface;
    QImage& image = window.surface;
    if (image.isNull())
        return surface;
    const QRect area = whole_window ? image.rect() : client_rect_in_window(window) & image.rect();
    if (area.isEmpty())
        return surface;
    surface.stride = image.bytesPerLine() / 4;
    surface.top_row =
        reinterpret_cast<uint32_t*>(image.bits()) + area.top() * surface.stride + area.left();
    surface.width = area.width();
    surface.height = area.height();
    surface.alpha = kOpaque;
    return surface;
}

// Points a held DC at the window's (new) surface. Its clip's mask over the new pixels
// takes memory; without it the DC draws nothing until the next resize, rather than on
// pixels that are gone or past its clip. Under the lock.
void point_dc_at_surface(Window& window, const Window::WindowDC& entry) noexcept
{
    auto* dc = gdi::object_of_kind<gdi::DeviceContext>(entry.dc);
    if (dc == nullptr)
        return;
    try {
        dc->set_external_surface(surface_for(window, entry.whole_window));
    } catch (const std::bad_alloc&) {
        // No surface, no mask: this takes no memory.
        dc->set_external_surface(gdi::Surface{});
    }
}

// A new DC over the window's surface; out of memory, throws std::bad_alloc with the
// window and the GDI table as they were. Under the lock.
HDC make_window_dc(Window& window, bool whole_window, bool paint, const QRegion* limit)
{
    // What takes memory comes before the DC's handle exists, so that nothing has to be
    // taken back.
    Window::WindowDC entry;
    entry.whole_window = whole_window;
    entry.paint = paint;
    if (limit != nullptr) {
        const QRegion client(0, 0, window.client_width(), window.client_height());
        // Limited to all of the client area is no limit.
        QRegion outside = client - *limit;
        if (!outside.isEmpty() && !window.surface.isNull()) {
            entry.limited = true;
            entry.region = *limit;
            entry.outside = std::move(outside);
            entry.saved = window.surface.copy(client_rect_in_window(window));
            // Without the copy, what the DC drew outside its region would stay.
            if (entry.saved.isNull())
                throw std::bad_alloc();
        }
    }
    window.dcs.reserve(window.dcs.size() + 1);
    auto dc = std::make_unique<gdi::DeviceContext>(gdi::DeviceContext::Target::Pixels);
    // A new DC has no clip: its surface takes no memory.
    dc->set_external_surface(surface_for(window, whole_window));
    if (limit != nullptr) {
        const QRect box = limit->boundingRect();
        dc->limited = true;
        dc->limit_box =
            RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    }
    const auto handle = static_cast<HDC>(gdi::add_object(std::move(dc)));
    if (handle == nullptr)
        return nullptr;
    entry.dc = handle;
    // Room was made above.
    window.dcs.push_back(std::move(entry));
    return handle;
}

// Puts back what a limited DC drew outside its region. Under the lock.
void restore_outside(Window& window, const Window::WindowDC& entry)
{
    if (!entry.limited || entry.saved.isNull())
        return;
    const QRect client = client_rect_in_window(window);
    if (entry.saved.size() != client.size())
        return;
    for (const QRect& rect : entry.outside) {
        const QRect part = rect & entry.saved.rect();
        for (int y = part.top(); y <= part.bottom(); ++y) {
            const auto* from =
                reinterpret_cast<const uint32_t*>(entry.saved.constScanLine(y)) + part.left();
            auto* to = reinterpret_cast<uint32_t*>(window.surface.scanLine(client.top() + y)) +
                       client.left() + part.left();
            std::memcpy(to, from, static_cast<size_t>(part.width()) * sizeof(uint32_t));
        }
    }
}

// The rectangle that the DC can draw on (window coordinates). Under the lock.
QRect reach_of(const Window& window, const Window::WindowDC& entry)
{
    if (entry.limited)
        return entry.region.boundingRect().translated(window.client.left, window.client.top);
    return entry.whole_window ? window.surface.rect() : client_rect_in_window(window);
}

// Takes the DC out of the window's list and deletes it; the rectangle it could touch
// (window coordinates), or nothing when it is not the window's. Under the lock.
std::optional<QRect> release_window_dc(Window& window, HDC dc, bool paint)
{
    const auto found = std::find_if(window.dcs.begin(), window.dcs.end(),
                                    [&](const Window::WindowDC& entry) { return entry.dc == dc; });
    if (found == window.dcs.end() || found->paint != paint)
        return std::nullopt;
    restore_outside(window, *found);
    const QRect touched = reach_of(window, *found);
    window.dcs.erase(found);
    DeleteDC(dc);
    return touched;
}

// New pixels of the window: nothing when the calling thread is the window's own and may
// show them itself; otherwise they wait for the window's thread, which is woken to show
// them, since Qt is called on that thread only. Under the lock.
std::optional<QRect> show_here(Window& window, const std::optional<QRect>& touched)
{
    if (!touched.has_value() || window.queue == nullptr || window.queue.get() == &current_queue())
        return touched;
    window.unpushed |= *touched;
    window.queue->wake();
    return std::nullopt;
}

bool needs_paint(const Window& window)
{
    return !window.update.isEmpty() || window.internal_paint;
}

// BeginPaint could not make the paint DC: the damage stays, and waits for the retry.
// Takes no memory. Under the lock.
void refuse_paint(Window& window)
{
    window.paint_retry = clock_now() + kPaintRetryDelay;
    ++window.paints_refused;
}

bool includes_children(const Window& window, UINT flags)
{
    if ((flags & RDW_ALLCHILDREN) != 0)
        return true;
    return (flags & RDW_NOCHILDREN) == 0 && (window.style & WS_CLIPCHILDREN) == 0;
}

QRegion region_of(const Window& window, const RECT* rect, HRGN region)
{
    if (region != nullptr) {
        if (const gdi::Pinned<gdi::Region> gdi_region(region); gdi_region)
            return gdi_region->region();
    }
    if (rect != nullptr)
        return QRegion(
            QRect(QPoint(rect->left, rect->top), QPoint(rect->right - 1, rect->bottom - 1)));
    return QRegion(0, 0, window.client_width(), window.client_height());
}

void erase_now(HWND handle)
{
    HDC dc = nullptr;
    {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr || !window->erase_pending)
            return;
        const QRegion region = window->update;
        dc = make_window_dc(*window, false, true, &region);
    }
    if (dc == nullptr)
        return;
    const LRESULT erased = SendMessageW(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    std::optional<QRect> touched;
    {
        const UserLock lock(user_mutex());
        if (Window* window = window_of(handle); window != nullptr) {
            if (erased != 0)
                window->erase_pending = false;
            touched = show_here(*window, release_window_dc(*window, dc, true));
        }
    }
    if (touched.has_value())
        backing_update(handle, *touched);
}

void paint_frame_now(HWND handle)
{
    {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr || !window->frame_pending)
            return;
        window->frame_pending = false;
    }
    SendMessageW(handle, WM_NCPAINT, 1, 0);
}

void update_now(HWND handle, UINT flags)
{
    bool paint = false;
    std::vector<HWND> children;
    {
        const UserLock lock(user_mutex());
        const Window* window = window_of(handle);
        if (window == nullptr || !is_visible(*window))
            return;
        paint = needs_paint(*window);
        if (includes_children(*window, flags)) {
            for (const Window* child : window->children)
                children.push_back(child->handle);
        }
    }
    if ((flags & RDW_UPDATENOW) != 0 && paint) {
        SendMessageW(handle, WM_PAINT, 0, 0);
    } else {
        paint_frame_now(handle);
        erase_now(handle);
    }
    for (HWND child : children)
        update_now(child, flags);
}

}

// ---- Shared with the rest of the user interface ---------------------------------------

void resize_surface(Window& window)
{
    const QSize size(window.width(), window.height());
    if (window.surface.size() != size) {
        QImage surface;
        if (!size.isEmpty()) {
            surface = QImage(size, QImage::Format_RGB32);
            if (!surface.isNull()) {
                surface.fill(kWhite);
                const QRect kept = surface.rect() & window.surface.rect();
                for (int y = 0; y < kept.height(); ++y)
                    std::memcpy(surface.scanLine(y), window.surface.constScanLine(y),
                                static_cast<size_t>(kept.width()) * sizeof(uint32_t));
            }
        }
        window.surface = std::move(surface);
        for (Window::WindowDC& entry : window.dcs) {
            entry.limited = false;
            entry.saved = QImage();
        }
    }
    for (const Window::WindowDC& entry : window.dcs)
        point_dc_at_surface(window, entry);
}

void delete_window_dcs(Window& window)
{
    for (const Window::WindowDC& entry : window.dcs)
        DeleteDC(entry.dc);
    window.dcs.clear();
}

void invalidate(Window& window, const QRegion& region, UINT flags)
{
    if (!is_visible(window))
        return;
    const QRegion clipped = region & QRegion(0, 0, window.client_width(), window.client_height());
    bool paint_pending = false;
    if ((flags & RDW_INVALIDATE) != 0) {
        if (!clipped.isEmpty()) {
            window.update += clipped;
            if ((flags & RDW_ERASE) != 0)
                window.erase_pending = true;
            paint_pending = true;
        }
        if ((flags & RDW_FRAME) != 0 &&
            (window.client.left > 0 || window.client.top > 0 ||
             window.client.right < window.width() || window.client.bottom < window.height())) {
            window.frame_pending = true;
            paint_pending = true;
        }
    }
    if ((flags & RDW_VALIDATE) != 0) {
        window.update -= clipped;
        if (window.update.isEmpty() || (flags & RDW_NOERASE) != 0)
            window.erase_pending = false;
        if ((flags & RDW_NOFRAME) != 0)
            window.frame_pending = false;
    }
    if ((flags & RDW_INTERNALPAINT) != 0) {
        window.internal_paint = true;
        paint_pending = true;
    }
    if ((flags & RDW_NOINTERNALPAINT) != 0)
        window.internal_paint = false;
    if (paint_pending)
        window.queue->wake();
    if (!includes_children(window, flags))
        return;
    for (Window* child : window.children) {
        if ((child->style & WS_VISIBLE) == 0)
            continue;
        // The part over the child, in the child's client coordinates.
        const QRect child_box(child->rect.left, child->rect.top, child->width(), child->height());
        const QRegion over = (region & QRegion(child_box))
                                 .translated(-child->rect.left - child->client.left,
                                             -child->rect.top - child->client.top);
        if (over.isEmpty())
            continue;
        // Below the first level, RDW_ALLCHILDREN alone decides.
        invalidate(*child, over, flags);
    }
}

Window* window_to_paint(ThreadQueue& queue, HWND filter)
{
    std::optional<uint64_t> now;
    for (Window* window : all_windows()) {
        if (window->queue.get() != &queue || !needs_paint(*window) || !is_visible(*window))
            continue;
        if (filter != nullptr && window->handle != filter)
            continue;
        if (window->paint_retry.has_value()) {
            if (!now.has_value())
                now = clock_now();
            if (*window->paint_retry > *now)
                continue;
        }
        return window;
    }
    return nullptr;
}

std::optional<uint64_t> paint_retry_after(const ThreadQueue& queue, uint64_t time)
{
    std::optional<uint64_t> earliest;
    for (const Window* window : all_windows()) {
        if (window->queue.get() != &queue || !window->paint_retry.has_value() ||
            *window->paint_retry <= time || !needs_paint(*window))
            continue;
        if (!earliest.has_value() || *window->paint_retry < *earliest)
            earliest = window->paint_retry;
    }
    return earliest;
}

void show_held_drawing(ThreadQueue& queue)
{
    struct Update {
        HWND window;
        QRect rect;
    };
    std::vector<Update> updates;
    {
        const UserLock lock(user_mutex());
        for (Window* window : all_windows()) {
            bool drawn = false;
            for (const Window::WindowDC& entry : window->dcs) {
                // A limited DC shows when it is released, once what it drew outside its
                // region is put back.
                if (entry.limited)
                    continue;
                auto* dc = gdi::object_of_kind<gdi::DeviceContext>(entry.dc);
                if (dc != nullptr && dc->take_drawn()) {
                    window->unpushed |= reach_of(*window, entry);
                    drawn = true;
                }
            }
            if (window->unpushed.isEmpty() || window->queue == nullptr)
                continue;
            if (window->queue.get() == &queue) {
                // The update's place first: out of memory, the window keeps its drawing
                // to show at the next look.
                updates.push_back(Update{window->handle, QRect()});
                updates.back().rect = std::exchange(window->unpushed, QRect());
            } else if (drawn)
                window->queue->wake();
        }
    }
    for (const Update& update : updates)
        backing_update(update.window, update.rect);
}

void validate_after_paint(HWND handle, uint32_t refused_before)
{
    const UserLock lock(user_mutex());
    if (Window* window = window_of(handle);
        window != nullptr && window->paints_refused == refused_before) {
        window->update = QRegion();
        window->erase_pending = false;
        window->internal_paint = false;
        window->paint_retry.reset();
    }
}

}

using namespace platform::user;

extern "C" {

PLATFORM_API BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase) noexcept
{
    return RedrawWindow(handle, rect, nullptr, RDW_INVALIDATE | (erase != FALSE ? RDW_ERASE : 0u));
}

PLATFORM_API BOOL ValidateRect(HWND handle, const RECT* rect) noexcept
{
    return RedrawWindow(handle, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

PLATFORM_API BOOL GetUpdateRect(HWND handle, LPRECT rect, BOOL erase) noexcept
{
    QRect box;
    try {
        bool pending_erase = false;
        {
            const UserLock lock(user_mutex());
            const Window* window = window_of(handle);
            if (window == nullptr)
                return FALSE;
            box = window->update.boundingRect();
            pending_erase = window->erase_pending;
        }
        // An erase refused for want of memory stays pending, for BeginPaint.
        if (erase != FALSE && pending_erase)
            erase_now(handle);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    if (rect != nullptr)
        *rect = box.isEmpty() ? RECT{0, 0, 0, 0}
                              : RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
    return box.isEmpty() ? FALSE : TRUE;
}

PLATFORM_API BOOL UpdateWindow(HWND handle) noexcept
{
    {
        const UserLock lock(user_mutex());
        const Window* window = window_of(handle);
        if (window == nullptr)
            return FALSE;
        if (!is_visible(*window) || !needs_paint(*window))
            return TRUE;
    }
    SendMessageW(handle, WM_PAINT, 0, 0);
    return TRUE;
}

PLATFORM_API BOOL RedrawWindow(HWND handle, const RECT* rect, HRGN region, UINT flags) noexcept
{
    try {
        std::vector<HWND> targets;
        {
            const UserLock lock(user_mutex());
            if (handle == nullptr) {
                // The desktop: every top-level window.
                for (Window* window : all_windows()) {
                    if (!window->is_child()) {
                        invalidate(*window, region_of(*window, nullptr, nullptr),
                                   flags | RDW_ALLCHILDREN);
                        targets.push_back(window->handle);
                    }
                }
            } else {
                Window* window = window_of(handle);
                if (window == nullptr)
                    return FALSE;
                invalidate(*window, region_of(*window, rect, region), flags);
                targets.push_back(handle);
            }
        }
        if ((flags & (RDW_UPDATENOW | RDW_ERASENOW)) != 0) {
            for (HWND target : targets)
                update_now(target, flags);
        }
        return TRUE;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
}

PLATFORM_API HDC BeginPaint(HWND handle, LPPAINTSTRUCT paint) noexcept
{
    if (paint == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        paint_frame_now(handle);
        HDC dc = nullptr;
        bool erase = false;
        QRect box;
        {
            const UserLock lock(user_mutex());
            Window* window = window_of(handle);
            if (window == nullptr)
                return nullptr;
            const QRegion region =
                window->update & QRegion(0, 0, window->client_width(), window->client_height());
            // The DC first: a window that cannot be painted for want of memory keeps its
            // update region, and is painted when memory comes back.
            dc = make_window_dc(*window, false, true, &region);
            if (dc == nullptr) {
                refuse_paint(*window);
                return nullptr;
            }
            erase = window->erase_pending;
            window->update = QRegion();
            window->erase_pending = false;
            window->internal_paint = false;
            window->paint_retry.reset();
            box = region.boundingRect();
        }
        *paint = PAINTSTRUCT{};
        paint->hdc = dc;
        paint->rcPaint = box.isEmpty()
                             ? RECT{0, 0, 0, 0}
                             : RECT{box.left(), box.top(), box.right() + 1, box.bottom() + 1};
        paint->fErase = FALSE;
        if (erase)
            paint->fErase =
                SendMessageW(handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0 ? TRUE
                                                                                          : FALSE;
        return dc;
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        const UserLock lock(user_mutex());
        if (Window* window = window_of(handle); window != nullptr)
            refuse_paint(*window);
        return nullptr;
    }
}

PLATFORM_API BOOL EndPaint(HWND handle, const PAINTSTRUCT* paint) noexcept
{
    if (paint == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::optional<QRect> touched;
    {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr)
            return FALSE;
        touched = show_here(*window, release_window_dc(*window, paint->hdc, true));
    }
    if (touched.has_value())
        backing_update(handle, *touched);
    return TRUE;
}

PLATFORM_API HDC GetDC(HWND handle) noexcept
{
    try {
        const UserLock lock(user_mutex());
        if (handle == nullptr) {
            const HDC dc = CreateCompatibleDC(nullptr);
            if (dc != nullptr)
                screen_dcs().push_back(dc);
            return dc;
        }
        Window* window = window_of(handle);
        if (window == nullptr)
            return nullptr;
        return make_window_dc(*window, false, false, nullptr);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

PLATFORM_API HDC GetWindowDC(HWND handle) noexcept
{
    if (handle == nullptr)
        return GetDC(nullptr);
    try {
        const UserLock lock(user_mutex());
        Window* window = window_of(handle);
        if (window == nullptr)
            return nullptr;
        return make_window_dc(*window, true, false, nullptr);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

PLATFORM_API int ReleaseDC(HWND handle, HDC dc) noexcept
{
    std::optional<QRect> touched;
    HWND owner = nullptr;
    bool released = false;
    {
        const UserLock lock(user_mutex());
        std::vector<HDC>& screen = screen_dcs();
        if (const auto found = std::find(screen.begin(), screen.end(), dc); found != screen.end()) {
            screen.erase(found);
            DeleteDC(dc);
            return 1;
        }
        // The DC names its window; the window argument is only a hint, as on Win32. The
        // hinted window is asked first, then every window where the table keeps them:
        // nothing here allocates, so a release cannot fail for memory.
        Window* found = nullptr;
        if (Window* window = handle != nullptr ? window_of(handle) : nullptr; window != nullptr) {
            touched = release_window_dc(*window, dc, false);
            found = window;
        }
        for (Window* window : all_windows()) {
            if (touched.has_value())
                break;
            touched = release_window_dc(*window, dc, false);
            found = window;
        }
        if (!touched.has_value())
            return 0;
        released = true;
        owner = found->handle;
        touched = show_here(*found, touched);
    }
    if (touched.has_value())
        backing_update(owner, *touched);
    return released ? 1 : 0;
}

PLATFORM_API HWND WindowFromDC(HDC dc) noexcept
{
    const UserLock lock(user_mutex());
    for (const Window* window : all_windows()) {
        for (const Window::WindowDC& entry : window->dcs) {
            if (entry.dc == dc)
                return window->handle;
        }
    }
    return nullptr;
}
}

namespace platform::user {

bool is_screen_dc(HDC dc)
{
    const std::vector<HDC>& screen = screen_dcs();
    return std::find(screen.begin(), screen.end(), dc) != screen.end();
}

}

// Whether a rectangle of a DC can be drawn: RectVisible, on memory and window DCs and on
// the screen DC, whose surface is every monitor.

#include "gdi/gdi_objects.h"
#include "user/desktop_internal.h"
#include "user/user_state.h"

#include <algorithm>
#include <cstdint>
#include <new>

using namespace platform::gdi;

namespace {

// Whether the two rectangles share any pixel: right and bottom edges are exclusive, so a rectangle
// ending at x 10 does not meet one starting there.
bool meets(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}

extern "C" {

PLATFORM_API BOOL RectVisible(HDC hdc, const RECT* rect) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr || rect == nullptr)
        return FALSE;
    // Corners are put in order first, so {10, 0, 0, 5} is tested as {0, 0, 10, 5}.
    const RECT logical{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                       std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
    // A rectangle with no width or height covers no pixel.
    if (logical.right == logical.left || logical.bottom == logical.top)
        return FALSE;
    bool screen = false;
    {
        // The lock is held only while the handle is checked against the screen DC.
        const platform::user::UserLock lock(platform::user::user_mutex());
        screen = platform::user::is_screen_dc(hdc);
    }
    try {
        // On the screen DC, the rectangle counts as visible when it meets any monitor; clips are
        // not looked at.
        if (screen) {
            for (const platform::user::MonitorBox& monitor : platform::user::current_monitors()) {
                if (meets(monitor.box, logical))
                    return TRUE;
            }
            return FALSE;
        }
        const Surface& surface = dc->read_surface();
        if (surface.is_empty())
            return FALSE;
        // Starts from the whole surface, then narrowed by the clip and the limit box.
        QRegion visible(0, 0, surface.width, surface.height);
        if (dc->clip().has_value())
            visible &= *dc->clip();
        if (dc->limited) {
            const RECT& limit = dc->limit_box;
            visible &=
                QRegion(limit.left, limit.top, limit.right - limit.left, limit.bottom - limit.top);
        }
        // Device coordinates: the window origin comes off; beyond the surface's reach
        // (which the 32-bit range exceeds) nothing is drawn.
        const int64_t left = int64_t{logical.left} - dc->window_origin.x;
        const int64_t top = int64_t{logical.top} - dc->window_origin.y;
        const int64_t right = int64_t{logical.right} - dc->window_origin.x;
        const int64_t bottom = int64_t{logical.bottom} - dc->window_origin.y;
        // Clamping keeps `held(right) - 1` from overflowing; -1 still lies outside the surface.
        const auto held = [](int64_t value) {
            return static_cast<int>(std::clamp<int64_t>(value, -1, INT32_MAX / 2));
        };
        // QRect's corner points are inclusive: logical {0, 0, 10, 5} at origin 0 becomes (0,
        // 0)-(9, 4).
        const QRect box(QPoint(held(left), held(top)), QPoint(held(right) - 1, held(bottom) - 1));
        return visible.intersects(box) ? TRUE : FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
}
}

// Clip regions of device contexts, region combination and the MM_TEXT mapping.

#include "gdi/gdi_objects.h"
#include "kernel/make_win32_error.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>

using namespace platform::gdi;

namespace {

int kind_of_region(const QRegion& region)
{
    // An empty region holds no rectangles.
    const int count = region.rectCount();
    if (count == 0)
        return NULLREGION;
    return count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Whether the device box (right and bottom exclusive) lies wholly outside the bounds.
bool misses(const RECT& box, const QRect& bounds)
{
    return bounds.isEmpty() || box.right <= bounds.left() || box.left > bounds.right() ||
           box.bottom <= bounds.top() || box.top > bounds.bottom();
}

QRegion combined(const QRegion& a, const QRegion& b, int mode)
{
    switch (mode) {
    case RGN_AND:
        return a & b;
    case RGN_OR:
        return a | b;
    case RGN_XOR:
        return a ^ b;
    case RGN_DIFF:
        return a - b;
    default:
        return a;
    }
}

// a - b when that is one rectangle (empty for none), as it is when b cuts a band off an
// edge of a, misses a or covers it; nothing when it is more.
std::optional<QRect> difference_as_rect(const QRect& a, const QRect& b)
{
    if (!a.intersects(b))
        return a;
    if (b.contains(a))
        return QRect();
    if (b.left() <= a.left() && b.right() >= a.right()) {
        if (b.top() <= a.top())
            return QRect(QPoint(a.left(), b.bottom() + 1), a.bottomRight());
        if (b.bottom() >= a.bottom())
            return QRect(a.topLeft(), QPoint(a.right(), b.top() - 1));
    }
    if (b.top() <= a.top() && b.bottom() >= a.bottom()) {
        if (b.left() <= a.left())
            return QRect(QPoint(b.right() + 1, a.top()), a.bottomRight());
        if (b.right() >= a.right())
            return QRect(a.topLeft(), QPoint(b.left() - 1, a.bottom()));
    }
    return std::nullopt;
}

// ---- What a clip holds beyond its base -------------------------------------------------

// The clip that a call combines with, as far as it reaches beyond the rectangle the DC
// keeps it for: without a clip, everything beyond the whole surface.
ClipBeyond beyond_before(const DeviceContext& dc, const QRect& whole)
{
    if (dc.clip().has_value())
        return dc.clip_beyond();
    return ClipBeyond{ClipBeyond::Kind::Rest, whole, QRegion()};
}

bool within_base(const ClipBeyond& beyond, const QRect& box)
{
    return box.isEmpty() || beyond.base.contains(box);
}

// The same for a device box, right and bottom exclusive.
bool within_base(const ClipBeyond& beyond, const RECT& box)
{
    const QRect& base = beyond.base;
    return box.right <= box.left || box.bottom <= box.top ||
           (box.left >= base.left() && box.top >= base.top() &&
            int64_t{box.right} <= int64_t{base.left()} + base.width() &&
            int64_t{box.bottom} <= int64_t{base.top()} + base.height());
}

QRegion region_beyond(const ClipBeyond& beyond)
{
    if (beyond.kind == ClipBeyond::Kind::Rest)
        return QRegion(kSurfacePlane) - QRegion(beyond.base);
    return beyond.region;
}

// What lies beyond the base once the clip is combined with the operand (its bounding box,
// and the region, or nullptr for the box itself) by RGN_AND, RGN_DIFF or RGN_OR, or by
// RGN_XOR with an operand within the base. An operand within the base leaves it as it
// is, or empties it (RGN_AND), without a region made: painters clip within the surface.
ClipBeyond beyond_after(ClipBeyond beyond, const QRect& box, const QRegion* operand, int mode)
{
    if (beyond.kind == ClipBeyond::Kind::None || mode == RGN_OR)
        return beyond;
    if (within_base(beyond, box))
        return mode == RGN_AND ? ClipBeyond{} : beyond;
    const QRegion given = operand != nullptr ? *operand : QRegion(box);
    QRegion outside = region_beyond(beyond);
    outside = mode == RGN_AND ? outside & given : outside - given;
    if (outside.isEmpty())
        return ClipBeyond{};
    return ClipBeyond{ClipBeyond::Kind::Region, beyond.base, std::move(outside)};
}

// Combines the logical rectangle into the DC's clip (the whole surface when it has
// none).
int clip_to_rect(HDC hdc, const char* name, int left, int top, int right, int bottom, int mode)
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return ERROR;
    if (dc->is_recording()) [[unlikely]]
        dc->record("%s(%d, %d, %d, %d)", name, left, top, right, bottom);
    RECT box{std::min(left, right), std::min(top, bottom), std::max(left, right),
             std::max(top, bottom)};
    if (!dc->to_device(box)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return ERROR;
    }
    // A painter cuts the header band off before each text of a list, where its clip has
    // mostly left the band out already: a box beyond the clip's bounds changes nothing,
    // which is seen before any region is made.
    if (mode == RGN_DIFF && dc->clip().has_value() && misses(box, dc->clip()->boundingRect()) &&
        (dc->clip_beyond().kind == ClipBeyond::Kind::None || within_base(dc->clip_beyond(), box)))
        return kind_of_region(*dc->clip());
    try {
        const Surface& surface = dc->read_surface();
        // QRegion keeps its rectangles in int: a box reaching past the 32-bit range is cut
        // to what a surface can ever hold.
        const auto limit = [](LONG value) {
            return static_cast<int>(
                std::clamp<int64_t>(value, -kMaxSurfaceSide * 2, kMaxSurfaceSide * 2));
        };
        const QRect rect(QPoint(limit(box.left), limit(box.top)),
                         QPoint(limit(box.right) - 1, limit(box.bottom) - 1));
        const std::optional<QRegion>& clip = dc->clip();
        const QRect whole(0, 0, surface.width, surface.height);
        // A clip that holds nothing beyond the DC's (a painter's, selected per cell) has
        // nothing to follow there.
        // Put in place with the region, so that a region that runs out of memory leaves
        // it as it was too.
        std::optional<ClipBeyond> beyond;
        if (!clip.has_value() || dc->clip_beyond().kind != ClipBeyond::Kind::None) [[unlikely]]
            beyond = beyond_after(beyond_before(*dc, whole), rect, nullptr, mode);
        const auto put_clip = [&](const QRegion& result) {
            if (beyond.has_value()) [[unlikely]]
                dc->set_clip(result, std::move(*beyond));
            else
                dc->set_clip_region(result);
        };
        // Painters cut the same band out again and again: a clip the rectangle leaves as
        // it is stays, mask and all.
        if (clip.has_value() &&
            ((mode == RGN_DIFF && !clip->intersects(rect)) ||
             (mode == RGN_AND && rect.isValid() && rect.contains(clip->boundingRect())))) {
            if (beyond.has_value())
                dc->set_clip_beyond(std::move(*beyond));
            return kind_of_region(*clip);
        }
        // A clip of one rectangle (the whole surface without one) combined with a
        // rectangle is worked out on the rectangles, as painters do per cell.
        if ((mode == RGN_AND || mode == RGN_DIFF) &&
            (!clip.has_value() || clip->rectCount() <= 1)) {
            const QRect first = clip.has_value() ? clip->boundingRect() : whole;
            const std::optional<QRect> single = mode == RGN_AND
                                                    ? (rect.isValid() ? first & rect : QRect())
                                                    : difference_as_rect(first, rect);
            if (single.has_value()) {
                const QRegion result = single->isEmpty() ? QRegion() : QRegion(*single);
                put_clip(result);
                return kind_of_region(result);
            }
        }
        const QRegion current = clip.value_or(QRegion(whole));
        const QRegion result = combined(current, rect.isValid() ? QRegion(rect) : QRegion(), mode);
        put_clip(result);
        return kind_of_region(result);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return ERROR;
    }
}

// Moves the points by the window origin times `sign`.
BOOL map_points(HDC hdc, LPPOINT points, int count, int sign)
{
    const DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    if (count < 0 || (points == nullptr && count > 0)) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    for (int i = 0; i < count; ++i) {
        const int64_t x = points[i].x + int64_t{sign} * dc->window_origin.x;
        const int64_t y = points[i].y + int64_t{sign} * dc->window_origin.y;
        if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) {
            platform::make_win32_error(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        points[i] = POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
    }
    return TRUE;
}

}

extern "C" {

PLATFORM_API int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode) noexcept
{
    // Each region is pinned while it is used: another thread may delete it meanwhile.
    const Pinned<Region> target(destination);
    const Pinned<Region> first(a);
    if (!target || !first || mode < RGN_AND || mode > RGN_COPY)
        return ERROR;
    std::optional<Pinned<Region>> second;
    if (mode != RGN_COPY) {
        second.emplace(b);
        if (!*second)
            return ERROR;
    }
    try {
        target->set_region(
            combined(first->region(), second.has_value() ? (*second)->region() : QRegion(), mode));
        return kind_of_region(target->region());
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return ERROR;
    }
}

PLATFORM_API int ExtSelectClipRgn(HDC hdc, HRGN region, int mode) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return ERROR;
    dc->record("ExtSelectClipRgn(%s, %d)", region != nullptr ? "region" : "NULL", mode);
    try {
        if (region == nullptr) {
            if (mode != RGN_COPY) {
                platform::make_win32_error(ERROR_INVALID_PARAMETER);
                return ERROR;
            }
            dc->set_clip(std::nullopt);
            return SIMPLEREGION;
        }
        const Pinned<Region> given(region);
        if (!given || mode < RGN_AND || mode > RGN_COPY)
            return ERROR;
        if (mode == RGN_COPY) {
            // The clip the DC has (a painter's selected again per cell) is not copied.
            if (dc->clip() != given->region())
                dc->set_clip(given->region());
            else if (dc->clip_beyond().kind != ClipBeyond::Kind::None)
                dc->set_clip_beyond(ClipBeyond{});
            return kind_of_region(given->region());
        }
        const Surface& surface = dc->read_surface();
        const QRect whole(0, 0, surface.width, surface.height);
        const QRegion& operand = given->region();
        ClipBeyond beyond = beyond_before(*dc, whole);
        QRegion current = dc->clip().value_or(QRegion(whole));
        if (mode == RGN_XOR && beyond.kind != ClipBeyond::Kind::None &&
            !within_base(beyond, operand.boundingRect())) {
            // An exclusive or does not part along the base: it is worked out on the whole
            // clip.
            current |= region_beyond(beyond);
            beyond = ClipBeyond{};
        }
        const QRegion result = combined(current, operand, mode);
        dc->set_clip(result,
                     beyond_after(std::move(beyond), operand.boundingRect(), &operand, mode));
        return kind_of_region(result);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return ERROR;
    }
}

PLATFORM_API int SelectClipRgn(HDC dc, HRGN region) noexcept
{
    return ExtSelectClipRgn(dc, region, RGN_COPY);
}

PLATFORM_API int GetClipBox(HDC hdc, LPRECT rect) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr || rect == nullptr)
        return RGN_ERROR;
    dc->record("GetClipBox()");
    const Surface& surface = dc->read_surface();
    try {
        QRegion visible(0, 0, surface.is_empty() ? 0 : surface.width,
                        surface.is_empty() ? 0 : surface.height);
        if (dc->clip().has_value())
            visible &= *dc->clip();
        if (dc->limited) {
            const RECT& limit = dc->limit_box;
            visible &=
                QRegion(limit.left, limit.top, limit.right - limit.left, limit.bottom - limit.top);
        }
        const QRect box = visible.boundingRect();
        // The box lies on the surface, so its logical corners stay near the origin.
        const LONG x = dc->window_origin.x;
        const LONG y = dc->window_origin.y;
        *rect = visible.isEmpty() ? RECT{0, 0, 0, 0}
                                  : RECT{static_cast<LONG>(box.left() + int64_t{x}),
                                         static_cast<LONG>(box.top() + int64_t{y}),
                                         static_cast<LONG>(box.right() + 1 + int64_t{x}),
                                         static_cast<LONG>(box.bottom() + 1 + int64_t{y})};
        return kind_of_region(visible);
    } catch (const std::bad_alloc&) {
        // Callers that bound their drawing by the box draw nothing on an error.
        *rect = RECT{0, 0, 0, 0};
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return RGN_ERROR;
    }
}

PLATFORM_API int GetClipRgn(HDC hdc, HRGN region) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return -1;
    dc->record("GetClipRgn()");
    const Pinned<Region> target(region);
    if (!target)
        return -1;
    if (!dc->clip().has_value())
        return 0;
    try {
        target->set_region(*dc->clip());
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    return 1;
}

PLATFORM_API int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) noexcept
{
    return clip_to_rect(hdc, "ExcludeClipRect", left, top, right, bottom, RGN_DIFF);
}

PLATFORM_API int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) noexcept
{
    return clip_to_rect(hdc, "IntersectClipRect", left, top, right, bottom, RGN_AND);
}

PLATFORM_API BOOL SetWindowOrgEx(HDC hdc, int x, int y, LPPOINT old) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    if (dc->is_recording()) [[unlikely]]
        dc->record("SetWindowOrgEx(%d, %d)", x, y);
    if (old != nullptr)
        *old = dc->window_origin;
    dc->window_origin = POINT{x, y};
    return TRUE;
}

PLATFORM_API BOOL GetWindowOrgEx(HDC hdc, LPPOINT origin) noexcept
{
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (dc == nullptr)
        return FALSE;
    if (origin == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *origin = dc->window_origin;
    return TRUE;
}

PLATFORM_API BOOL LPtoDP(HDC hdc, LPPOINT points, int count) noexcept
{
    return map_points(hdc, points, count, -1);
}

PLATFORM_API BOOL DPtoLP(HDC hdc, LPPOINT points, int count) noexcept
{
    return map_points(hdc, points, count, 1);
}
}

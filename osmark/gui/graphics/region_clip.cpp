// The clip of a raster port: its Region's levels pushed, combined, offset and popped,
// each change installed on the device at once; and region ports, whose black pixels
// become a Region.

#include "graphics_internal.h"

#include "core/runtime/make_error.h"

#include <new>
#include <vector>

namespace {

using namespace osmark::graphics;

// The port's clip Region, made when the port has none.
Region* clip_of(RastPort* rp)
{
    if (rp->rp_ClipRegion == nullptr)
        rp->rp_ClipRegion = NewRegion();
    return rp->rp_ClipRegion;
}

int32_t bounds_result(const Region* region)
{
    return region != nullptr && region->rg_Bounds.x1 > region->rg_Bounds.x0 &&
                   region->rg_Bounds.y1 > region->rg_Bounds.y0
               ? 1
               : 0;
}

// A clip call that ran out of memory: the clip is as it was, and so is the device.
int32_t clip_out_of_memory()
{
    osmark::set_io_error(IoErrNoMemory);
    return 0;
}

// A push that failed, or one made within a failed one: callers pair pushes and pops
// without looking at the answer, so the pop that matches it must take back this push
// and not the level below. Until then the port draws nothing: the device still holds
// the enclosing clip, wider than the one asked for.
int32_t push_failed(RastPort* rp)
{
    ++failed_clip_pushes(rp);
    return 0;
}

// While a failed push waits for its pop, the level that the caller's clip calls mean
// does not exist; the enclosing one is left alone.
bool push_pending(RastPort* rp)
{
    return failed_clip_pushes(rp) > 0;
}

// No level at all stands for the whole port. A level without rectangles is a clip that
// was emptied: nothing is drawable, and what is combined into it starts from nothing, so
// that a clip nested in an empty one stays empty. False when the level cannot be made.
[[nodiscard]] bool ensure_whole_port_level(RastPort* rp, Region* clip)
{
    return clip->rg_Top >= 0 || set_top_level(clip, whole_port(rp));
}

// Drops the levels a failed clip call added, back to `top`.
void pop_back_to(Region* clip, int32_t top)
{
    while (clip->rg_Top > top && PopRegion(clip) != 0) {
    }
}

// InstallClipRegion; false, with the clip as it was, when memory runs out.
[[nodiscard]] bool install(RastPort* rp, Region* clip, const Region* region, int32_t op,
                           int32_t& result)
{
    const int32_t top = clip->rg_Top;
    if (region == nullptr) {
        if (!set_top_level(clip, whole_port(rp)))
            return false;
        apply_clip(rp);
        result = bounds_result(clip);
        return true;
    }
    if (!ensure_whole_port_level(rp, clip))
        return false;
    if (region->rg_Top >= 0) {
        if (!combine_region(clip, region, op)) {
            pop_back_to(clip, top);
            return false;
        }
        apply_clip(rp);
    }
    result = bounds_result(clip);
    return true;
}

// A new Region holding the box, or NULL (IoErr set) when it cannot be made.
Region* region_holding(const RectangleBox* box)
{
    Region* region = NewRegion();
    if (region == nullptr)
        return nullptr;
    // A failed push leaves it without a level, which would install nothing at all.
    if (PushRectRegion(region, box, RegionOpUnion) == 0 && region->rg_Top < 0) {
        DisposeRegion(region);
        osmark::set_io_error(IoErrNoMemory);
        return nullptr;
    }
    return region;
}

}

extern "C" {

OSMARK_API int32_t GetClipArea(RastPort* rp, RectangleBox* box) noexcept
{
    if (box != nullptr)
        *box = RectangleBox{0, 0, 0, 0};
    if (rp == nullptr || box == nullptr)
        return -1;
    const Region* clip = clip_of(rp);
    if (clip == nullptr || clip->rg_Top < 0 || !top_level_has_rects(clip)) {
        if (clip != nullptr && clip->rg_Top >= 0 && clip->rg_Levels[clip->rg_Top] == nullptr)
            return -1;
        *box = whole_port(rp);
    } else {
        *box = clip->rg_Bounds;
    }
    return box->x1 > box->x0 && box->y1 > box->y0 ? 1 : 0;
}

OSMARK_API int32_t InstallClipRegion(RastPort* rp, const Region* region, int32_t op) noexcept
{
    if (rp == nullptr || push_pending(rp))
        return 0;
    Region* clip = clip_of(rp);
    if (clip == nullptr)
        return 0;
    int32_t result = 0;
    return install(rp, clip, region, op, result) ? result : clip_out_of_memory();
}

OSMARK_API int32_t InstallClipRect(RastPort* rp, const RectangleBox* box, int32_t op) noexcept
{
    if (box == nullptr || rp == nullptr || push_pending(rp))
        return InstallClipRegion(rp, nullptr, op);
    Region* temporary = region_holding(box);
    if (temporary == nullptr)
        return 0;
    const int32_t result = InstallClipRegion(rp, temporary, op);
    DisposeRegion(temporary);
    return result;
}

OSMARK_API int32_t PushClipRegion(RastPort* rp, const Region* region, int32_t op) noexcept
{
    if (rp == nullptr)
        return 0;
    if (push_pending(rp))
        return push_failed(rp);
    Region* clip = clip_of(rp);
    if (clip == nullptr) {
        clip_out_of_memory();
        return push_failed(rp);
    }
    // Pushed and installed together, or neither: a pushed level that the install could
    // not change would pass for the clip asked for.
    const int32_t top = clip->rg_Top;
    const bool pushed = top < 0 ? ensure_whole_port_level(rp, clip) : push_level(clip);
    if (!pushed) {
        clip_out_of_memory();
        return push_failed(rp);
    }
    int32_t result = 0;
    if (!install(rp, clip, region, op, result)) {
        pop_back_to(clip, top);
        clip_out_of_memory();
        return push_failed(rp);
    }
    return result;
}

OSMARK_API int32_t PushClipRect(RastPort* rp, const RectangleBox* box, int32_t op) noexcept
{
    if (rp == nullptr || box == nullptr)
        return 0;
    if (push_pending(rp))
        return push_failed(rp);
    Region* temporary = region_holding(box);
    if (temporary == nullptr)
        return push_failed(rp);
    // The answer is always 0; a failure shows in IoErr alone.
    (void)PushClipRegion(rp, temporary, op);
    DisposeRegion(temporary);
    return 0;
}

OSMARK_API int32_t PopClipRegion(RastPort* rp) noexcept
{
    if (rp == nullptr)
        return 0;
    if (push_pending(rp)) {
        --failed_clip_pushes(rp);
        return bounds_result(rp->rp_ClipRegion);
    }
    Region* clip = clip_of(rp);
    if (clip == nullptr)
        return 0;
    PopRegion(clip);
    apply_clip(rp);
    return bounds_result(clip);
}

OSMARK_API int32_t OffsetClipRegion(RastPort* rp, int32_t dx, int32_t dy) noexcept
{
    if (rp == nullptr || push_pending(rp))
        return 0;
    Region* clip = clip_of(rp);
    if (clip == nullptr)
        return 0;
    if (!ensure_whole_port_level(rp, clip))
        return clip_out_of_memory();
    OffsetRegion(clip, dx, dy);
    apply_clip(rp);
    return bounds_result(clip);
}
}

namespace {

// The runs of black pixels of the mask, row by row, each joined to the rectangle before
// it when that has the same columns and ends on the row above.
std::vector<RectangleBox> black_area(const BitMap* mask)
{
    std::vector<RectangleBox> rects;
    for (int32_t y = 0; y < mask->bm_Height; ++y) {
        int32_t x = 0;
        while (x < mask->bm_Width) {
            if (GetBitMapPixel(mask, x, y) != 0) {
                ++x;
                continue;
            }
            const int32_t start = x;
            while (x < mask->bm_Width && GetBitMapPixel(mask, x, y) == 0)
                ++x;
            const RectangleBox run{start, y, x, y + 1};
            // A run continues the rectangle above it only when that ends on the row just
            // above: a white row between them stays outside.
            if (!rects.empty() && rects.back().x0 == run.x0 && rects.back().x1 == run.x1 &&
                rects.back().y1 == y) {
                rects.back().y1 = y + 1;
            } else {
                rects.push_back(run);
            }
        }
    }
    return rects;
}

// The Region's top level becomes the black area of the mask (a Region without a level
// gets one only when there is some). False, with the Region as it was, when memory runs
// out.
[[nodiscard]] bool take_black_area(const BitMap* mask, Region* region)
{
    try {
        const std::vector<RectangleBox> rects = black_area(mask);
        if (region->rg_Top < 0 && rects.empty())
            return true;
        return replace_top_level(region, rects);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}

extern "C" {

OSMARK_API RastPort* AllocRegionRastPort(int32_t width, int32_t height) noexcept
{
    BitMap* mask =
        AllocBitMask(static_cast<uint32_t>(width), static_cast<uint32_t>(height), nullptr);
    if (mask == nullptr)
        return nullptr;
    RastPort* rp = AllocBitMapRastPort(mask);
    if (rp == nullptr) {
        FreeBitMap(mask);
        return nullptr;
    }
    SetDrMd(rp, DrawModeTransparent);
    SetRast(rp, 0xFFFFFF);
    SetAPen(rp, 0);
    SetBPen(rp, 0);
    return rp;
}

OSMARK_API void FreeRegionRastPort(RastPort* rp, Region* region) noexcept
{
    if (rp == nullptr)
        return;
    BitMap* mask = rp->rp_BitMap;
    FreeBitMapRastPort(rp);
    if (region != nullptr && mask != nullptr && region_pool() != nullptr &&
        !take_black_area(mask, region))
        osmark::set_io_error(IoErrNoMemory);
    FreeBitMap(mask);
}
}

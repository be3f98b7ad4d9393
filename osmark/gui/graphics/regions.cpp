// Regions: stacks of levels of disjoint rectangles in the region pool, combined with
// boxes and with other regions; the two rectangle functions of the library.

#include "graphics_internal.h"

#include "core/runtime/debug_flags.h"
#include "core/runtime/make_error.h"
#include "osmark/exit_list.h"
#include "osmark/gui_services.h"
#include "osmark/library.h"
#include "platform/user.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>
#include <vector>

namespace {

using namespace osmark::graphics;

constexpr int32_t kListGrowth = 50;
constexpr int32_t kLevelGrowth = 5;

// The pool every region's levels come from, made at start-up. Used on the GUI thread,
// where everything that clips with regions runs; nothing takes a lock.
struct RegionPool {
    Pool* pool;
};

RegionPool& shared_region_pool()
{
    constinit static RegionPool pool{nullptr};
    return pool;
}

// The probes DrawRegion made (a test's measure of its work).
constinit uint64_t g_outline_probes = 0;

bool is_empty(const RectangleBox& box)
{
    return box.x1 <= box.x0 || box.y1 <= box.y0;
}

bool overlap(const RectangleBox& a, const RectangleBox& b)
{
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

RectangleBox overlap_of(const RectangleBox& a, const RectangleBox& b)
{
    return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// The parts of b outside a (a inside b): left strip, above, below, right strip; only
// the non-empty ones.
std::vector<RectangleBox> split_rectangle(const RectangleBox& b, const RectangleBox& a)
{
    std::vector<RectangleBox> parts;
    const RectangleBox candidates[4] = {{b.x0, b.y0, a.x0, b.y1},
                                        {a.x0, b.y0, a.x1, a.y0},
                                        {a.x0, a.y1, a.x1, b.y1},
                                        {a.x1, b.y0, b.x1, b.y1}};
    for (const RectangleBox& part : candidates) {
        if (!is_empty(part))
            parts.push_back(part);
    }
    return parts;
}

size_t list_bytes(int32_t capacity)
{
    return offsetof(RegionRectList, rrl_Rects) +
           static_cast<size_t>(capacity) * sizeof(RectangleBox);
}

RegionRectList* new_list(int32_t capacity)
{
    if (list_bytes(capacity) > UINT32_MAX)
        return nullptr;
    auto* list = static_cast<RegionRectList*>(
        AllocVecPooled(shared_region_pool().pool, static_cast<uint32_t>(list_bytes(capacity))));
    if (list != nullptr) {
        list->rrl_Count = 0;
        list->rrl_Capacity = capacity;
    }
    return list;
}

RegionRectList* top_list(const Region* region)
{
    if (region == nullptr || region->rg_Top < 0 || region->rg_Levels == nullptr)
        return nullptr;
    return region->rg_Levels[region->rg_Top];
}

std::vector<RectangleBox> rects_of(const RegionRectList* list)
{
    if (list == nullptr)
        return {};
    return std::vector<RectangleBox>(list->rrl_Rects, list->rrl_Rects + list->rrl_Count);
}

void free_region_block(void* block)
{
    // FreeVecPooled takes NULL as a missing argument and says so in IoErr.
    if (block != nullptr)
        FreeVecPooled(shared_region_pool().pool, block);
}

// Stores the rectangles (empty ones dropped) as the top level, growing its list by 50s.
// False when the list cannot grow: then the level is left as it was, since a level that
// kept only the rectangles that fitted would pass for the whole result.
[[nodiscard]] bool store_rects(Region* region, std::span<const RectangleBox> rects)
{
    RegionRectList*& list = region->rg_Levels[region->rg_Top];
    const auto wanted = static_cast<int64_t>(std::count_if(
        rects.begin(), rects.end(), [](const RectangleBox& box) { return !is_empty(box); }));
    if (list == nullptr || wanted > list->rrl_Capacity) {
        const int64_t from = list != nullptr ? list->rrl_Capacity : kListGrowth;
        const int64_t short_by = std::max<int64_t>(wanted - from, 0);
        const int64_t capacity = from + (short_by + kListGrowth - 1) / kListGrowth * kListGrowth;
        if (capacity > INT32_MAX)
            return false;
        RegionRectList* grown = new_list(static_cast<int32_t>(capacity));
        if (grown == nullptr)
            return false;
        free_region_block(list);
        list = grown;
    }
    list->rrl_Count = 0;
    for (const RectangleBox& box : rects) {
        if (!is_empty(box))
            list->rrl_Rects[list->rrl_Count++] = box;
    }
    return true;
}

bool bounds_not_empty(const Region* region)
{
    return !is_empty(region->rg_Bounds);
}

// Whether the bounds moved by (dx, dy) stay within the coordinate range.
bool bounds_stay_in_range(const Region* region, int64_t dx, int64_t dy)
{
    const auto fits = [](int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; };
    const RectangleBox& b = region->rg_Bounds;
    return fits(b.x0 + dx) && fits(b.x1 + dx) && fits(b.y0 + dy) && fits(b.y1 + dy);
}

int32_t answer(const Region* region)
{
    return bounds_not_empty(region) ? 1 : 0;
}

// The failure of a combining call: the Region is as it was before the call.
int32_t region_out_of_memory()
{
    osmark::set_io_error(IoErrNoMemory);
    return 0;
}

// Cuts every rectangle of `rects` that overlaps the box around the overlap: the first
// part replaces it, further parts are appended, a rectangle with nothing left empties.
void cut_around(std::vector<RectangleBox>& rects, const RectangleBox& box)
{
    const size_t count = rects.size();
    for (size_t i = 0; i < count; ++i) {
        if (is_empty(rects[i]) || !overlap(rects[i], box))
            continue;
        std::vector<RectangleBox> parts = split_rectangle(rects[i], overlap_of(rects[i], box));
        if (parts.empty()) {
            rects[i] = RectangleBox{0, 0, 0, 0};
            continue;
        }
        rects[i] = parts[0];
        rects.insert(rects.end(), parts.begin() + 1, parts.end());
    }
}

void combine_rects(std::vector<RectangleBox>& rects, const RectangleBox& box, int32_t op)
{
    switch (op) {
    case RegionOpUnion:
        if (is_empty(box))
            return;
        cut_around(rects, box);
        rects.push_back(box);
        return;
    case RegionOpIntersection:
        if (is_empty(box))
            return;
        for (RectangleBox& r : rects)
            r = overlap(r, box) ? overlap_of(r, box) : RectangleBox{0, 0, 0, 0};
        return;
    case RegionOpReplace:
        rects.assign(1, box);
        return;
    case RegionOpExclusiveOr: {
        if (is_empty(box))
            return;
        // The box less every rectangle of the level, beside the level less the box:
        // each piece is cut by every rectangle, so the level stays disjoint.
        std::vector<RectangleBox> pieces{box};
        for (const RectangleBox& r : rects) {
            if (!is_empty(r))
                cut_around(pieces, r);
        }
        cut_around(rects, box);
        for (const RectangleBox& piece : pieces) {
            if (!is_empty(piece))
                rects.push_back(piece);
        }
        return;
    }
    case RegionOpSubtract:
        if (is_empty(box))
            return;
        cut_around(rects, box);
        return;
    default:
        return;
    }
}

void clean_up_region_pool()
{
    if (shared_region_pool().pool == nullptr)
        return;
    if (osmark::debug_flag_set(DebugRegionPool) && CompactPool(shared_region_pool().pool) == 0)
        MessageBoxA(nullptr, "Region Pool is not emptied", "Information", MB_OK);
    DeletePool(shared_region_pool().pool);
    shared_region_pool().pool = nullptr;
}

// Adds five level slots, each with an empty list. False, with the slots as they were,
// when the array or any list cannot be had.
[[nodiscard]] bool grow_slots(Region* region)
{
    const int32_t old_capacity = region->rg_LevelCapacity;
    const int32_t capacity = old_capacity + kLevelGrowth;
    auto* levels = static_cast<RegionRectList**>(AllocVecPooled(
        shared_region_pool().pool, static_cast<uint32_t>(capacity * sizeof(RegionRectList*))));
    if (levels == nullptr)
        return false;
    for (int32_t i = 0; i < old_capacity; ++i)
        levels[i] = region->rg_Levels[i];
    for (int32_t i = old_capacity; i < capacity; ++i) {
        levels[i] = new_list(kListGrowth);
        if (levels[i] != nullptr)
            continue;
        for (int32_t made = old_capacity; made < i; ++made)
            free_region_block(levels[made]);
        free_region_block(levels);
        return false;
    }
    free_region_block(region->rg_Levels);
    region->rg_Levels = levels;
    region->rg_LevelCapacity = capacity;
    return true;
}

// Drops a level that push_level added, putting back the top and bounds from before.
void undo_push(Region* region, int32_t top, const RectangleBox& bounds)
{
    if (RegionRectList* list = top_list(region); list != nullptr)
        list->rrl_Count = 0;
    region->rg_Top = top;
    region->rg_Bounds = bounds;
}

// The top level as a combination gets it (the top exists). False, with the level as it
// was, when memory runs out.
template <typename Change>
[[nodiscard]] bool change_top_level(Region* region, Change change)
{
    try {
        std::vector<RectangleBox> rects = rects_of(top_list(region));
        change(rects);
        if (!store_rects(region, rects))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    recompute_bounds(region);
    return true;
}

[[nodiscard]] bool combine_rect_into_top(Region* region, const RectangleBox& box, int32_t op)
{
    return change_top_level(
        region, [&](std::vector<RectangleBox>& rects) { combine_rects(rects, box, op); });
}

[[nodiscard]] bool combine_list_into_top(Region* destination, const RegionRectList* from,
                                         int32_t op)
{
    // The source may be the destination's own top level: it is copied before the level
    // is stored again.
    std::vector<RectangleBox> sources;
    try {
        sources = rects_of(from);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return change_top_level(destination, [&](std::vector<RectangleBox>& rects) {
        if (op == RegionOpReplace) {
            rects.clear();
            for (const RectangleBox& box : sources)
                combine_rects(rects, box, RegionOpUnion);
        } else if (op == RegionOpIntersection) {
            // The parts of the level that lie in any source rectangle.
            std::vector<RectangleBox> kept;
            for (const RectangleBox& box : sources) {
                std::vector<RectangleBox> part = rects;
                combine_rects(part, box, RegionOpIntersection);
                kept.insert(kept.end(), part.begin(), part.end());
            }
            rects = std::move(kept);
        } else {
            for (const RectangleBox& box : sources)
                combine_rects(rects, box, op);
        }
    });
}

// Pushes a level and lets combine() make it. False when either runs out of memory: then
// the Region is as it was.
template <typename Combine>
[[nodiscard]] bool push_and_combine(Region* region, Combine combine)
{
    const int32_t top = region->rg_Top;
    const RectangleBox bounds = region->rg_Bounds;
    if (!osmark::graphics::push_level(region))
        return false;
    if (!combine()) {
        undo_push(region, top, bounds);
        return false;
    }
    return true;
}

}

namespace osmark::graphics {

Pool* region_pool()
{
    return shared_region_pool().pool;
}

void recompute_bounds(Region* region)
{
    RectangleBox bounds{0, 0, 0, 0};
    if (const RegionRectList* list = top_list(region); list != nullptr) {
        for (int32_t i = 0; i < list->rrl_Count; ++i)
            UnionRectangle(&bounds, &bounds, &list->rrl_Rects[i]);
    }
    region->rg_Bounds = bounds;
}

bool top_level_has_rects(const Region* region)
{
    const RegionRectList* list = top_list(region);
    return list != nullptr && list->rrl_Count > 0;
}

bool push_level(Region* region)
{
    if (region->rg_Top + 1 >= region->rg_LevelCapacity && !grow_slots(region))
        return false;
    if (region->rg_Top < 0) {
        RegionRectList*& first = region->rg_Levels[0];
        if (first == nullptr && (first = new_list(kListGrowth)) == nullptr)
            return false;
        first->rrl_Count = 0;
        region->rg_Top = 0;
        return true;
    }
    const RegionRectList* from = region->rg_Levels[region->rg_Top];
    RegionRectList*& to = region->rg_Levels[region->rg_Top + 1];
    const int32_t count = from != nullptr ? from->rrl_Count : 0;
    // The slot's own list takes the copy when it has the room (a pop emptied it); a
    // level that cannot be copied is not pushed, since an empty one in its place would
    // pass for the copy.
    if (to == nullptr || to->rrl_Capacity < count) {
        RegionRectList* copy = new_list(from != nullptr ? from->rrl_Capacity : kListGrowth);
        if (copy == nullptr)
            return false;
        free_region_block(to);
        to = copy;
    }
    if (count > 0)
        std::memcpy(to->rrl_Rects, from->rrl_Rects,
                    static_cast<size_t>(count) * sizeof(RectangleBox));
    to->rrl_Count = count;
    ++region->rg_Top;
    return true;
}

bool replace_top_level(Region* region, std::span<const RectangleBox> rects)
{
    const int32_t top = region->rg_Top;
    const RectangleBox bounds = region->rg_Bounds;
    if (top < 0 && !push_level(region))
        return false;
    if (!store_rects(region, rects)) {
        if (top < 0)
            undo_push(region, top, bounds);
        return false;
    }
    recompute_bounds(region);
    return true;
}

bool set_top_level(Region* region, const RectangleBox& box)
{
    return replace_top_level(region, std::span<const RectangleBox>(&box, 1));
}

std::vector<RectangleBox> top_level_rects(const Region* region)
{
    return rects_of(top_list(region));
}

bool combine_region(Region* destination, const Region* source, int32_t op)
{
    const RegionRectList* from = top_list(source);
    if (from == nullptr)
        return true;
    if (destination->rg_Top < 0) {
        // top_list(source) again after the push: the source may be the destination.
        return push_and_combine(
            destination, [&] { return combine_list_into_top(destination, top_list(source), op); });
    }
    return combine_list_into_top(destination, from, op);
}

bool offset_is_exact(const Region* region, int64_t dx, int64_t dy)
{
    const RegionRectList* list = top_list(region);
    return list == nullptr || list->rrl_Count == 0 || bounds_stay_in_range(region, dx, dy);
}

void offset_region(Region* region, int64_t dx, int64_t dy)
{
    RegionRectList* list = top_list(region);
    if (list == nullptr)
        return;
    if (list->rrl_Count > 0 && bounds_stay_in_range(region, dx, dy)) {
        // Every rectangle lies within the bounds, so no edge reaches an end of the range
        // and the bounds move with them. (Added without sign, so that a level someone
        // changed behind the bounds' back wraps instead of overflowing.)
        const auto x = static_cast<uint32_t>(dx);
        const auto y = static_cast<uint32_t>(dy);
        const auto move = [x, y](RectangleBox& box) {
            box = {static_cast<int32_t>(static_cast<uint32_t>(box.x0) + x),
                   static_cast<int32_t>(static_cast<uint32_t>(box.y0) + y),
                   static_cast<int32_t>(static_cast<uint32_t>(box.x1) + x),
                   static_cast<int32_t>(static_cast<uint32_t>(box.y1) + y)};
        };
        for (int32_t i = 0; i < list->rrl_Count; ++i)
            move(list->rrl_Rects[i]);
        move(region->rg_Bounds);
        return;
    }
    // Every edge is held to the coordinate range, as a window's are: a rectangle moved
    // past an end stops there instead of wrapping round to the other end, and one
    // pressed flat against an end has nothing left and leaves the level.
    int32_t kept = 0;
    for (int32_t i = 0; i < list->rrl_Count; ++i) {
        const RectangleBox& box = list->rrl_Rects[i];
        const RectangleBox moved{add_coordinates(box.x0, dx), add_coordinates(box.y0, dy),
                                 add_coordinates(box.x1, dx), add_coordinates(box.y1, dy)};
        if (!is_empty(moved))
            list->rrl_Rects[kept++] = moved;
    }
    list->rrl_Count = kept;
    recompute_bounds(region);
}

}

extern "C" {

OSMARK_API int32_t UnionRectangle(RectangleBox* result, const RectangleBox* a,
                                  const RectangleBox* b) noexcept
{
    if (result == nullptr || a == nullptr || b == nullptr)
        return 0;
    const RectangleBox first = *a;
    const RectangleBox second = *b;
    if (is_empty(first)) {
        *result = is_empty(second) ? RectangleBox{0, 0, 0, 0} : second;
        return is_empty(second) ? 0 : 1;
    }
    if (is_empty(second)) {
        *result = first;
        return 1;
    }
    *result = {std::min(first.x0, second.x0), std::min(first.y0, second.y0),
               std::max(first.x1, second.x1), std::max(first.y1, second.y1)};
    return 1;
}

OSMARK_API int32_t IntersectRectangle(RectangleBox* result, const RectangleBox* a,
                                      const RectangleBox* b) noexcept
{
    if (result == nullptr || a == nullptr || b == nullptr)
        return 0;
    const RectangleBox first = *a;
    const RectangleBox second = *b;
    if (is_empty(first)) {
        *result = is_empty(second) ? RectangleBox{0, 0, 0, 0} : second;
        return is_empty(second) ? 0 : 1;
    }
    if (is_empty(second)) {
        *result = first;
        return 1;
    }
    if (first.x0 <= second.x1 && first.x1 >= second.x0 && first.y0 <= second.y1 &&
        first.y1 >= second.y0) {
        *result = overlap_of(first, second);
        return 1;
    }
    *result = RectangleBox{0, 0, 0, 0};
    return 0;
}

OSMARK_API Region* NewRegion(void) noexcept
{
    if (shared_region_pool().pool == nullptr)
        return nullptr;
    auto* region = static_cast<Region*>(AllocVecPooled(shared_region_pool().pool, sizeof(Region)));
    if (region == nullptr)
        return nullptr;
    std::memset(region, 0, sizeof(Region));
    region->rg_Top = -1;
    return region;
}

OSMARK_API void DisposeRegion(Region* region) noexcept
{
    if (region == nullptr || shared_region_pool().pool == nullptr)
        return;
    for (int32_t i = 0; i < region->rg_LevelCapacity; ++i)
        free_region_block(region->rg_Levels[i]);
    free_region_block(region->rg_Levels);
    free_region_block(region);
}

OSMARK_API int32_t CombineRectRegion(Region* region, const RectangleBox* box, int32_t op) noexcept
{
    if (shared_region_pool().pool == nullptr || region == nullptr)
        return 0;
    if (box == nullptr)
        return answer(region);
    if (region->rg_Top < 0)
        return PushRectRegion(region, box, op);
    return combine_rect_into_top(region, *box, op) ? answer(region) : region_out_of_memory();
}

OSMARK_API int32_t PushRectRegion(Region* region, const RectangleBox* box, int32_t op) noexcept
{
    if (shared_region_pool().pool == nullptr || region == nullptr || box == nullptr)
        return 0;
    const bool pushed =
        push_and_combine(region, [&] { return combine_rect_into_top(region, *box, op); });
    return pushed ? answer(region) : region_out_of_memory();
}

OSMARK_API int32_t CombineRegionRegion(Region* destination, const Region* source,
                                       int32_t op) noexcept
{
    if (shared_region_pool().pool == nullptr || destination == nullptr)
        return 0;
    return combine_region(destination, source, op) ? answer(destination) : region_out_of_memory();
}

OSMARK_API int32_t PushRegionRegion(Region* destination, const Region* source, int32_t op) noexcept
{
    if (shared_region_pool().pool == nullptr || destination == nullptr || source == nullptr)
        return 0;
    const bool pushed = push_and_combine(destination, [&] {
        // Looked up after the push: the source may be the destination.
        const RegionRectList* from = top_list(source);
        return from == nullptr || combine_list_into_top(destination, from, op);
    });
    return pushed ? answer(destination) : region_out_of_memory();
}

OSMARK_API int32_t PopRegion(Region* region) noexcept
{
    if (shared_region_pool().pool == nullptr || region == nullptr || region->rg_Top < 0)
        return 0;
    if (RegionRectList* list = top_list(region); list != nullptr)
        list->rrl_Count = 0;
    --region->rg_Top;
    recompute_bounds(region);
    return 1;
}

OSMARK_API void OffsetRegion(Region* region, int32_t dx, int32_t dy) noexcept
{
    if (shared_region_pool().pool != nullptr)
        offset_region(region, dx, dy);
}

OSMARK_API int32_t PointInRegion(const Region* region, int32_t x, int32_t y) noexcept
{
    const RegionRectList* list = shared_region_pool().pool != nullptr ? top_list(region) : nullptr;
    if (list == nullptr)
        return 0;
    for (int32_t i = 0; i < list->rrl_Count; ++i) {
        const RectangleBox& box = list->rrl_Rects[i];
        if (box.x0 <= x && x < box.x1 && box.y0 <= y && y < box.y1)
            return 1;
    }
    return 0;
}

OSMARK_API void DrawRegion(RastPort* rp, const Region* region) noexcept
{
    const RegionRectList* list = shared_region_pool().pool != nullptr ? top_list(region) : nullptr;
    if (list == nullptr || rp == nullptr || !osmark::graphics::draws(rp) ||
        rp->rp_APen == ColourNone || list->rrl_Count == 0)
        return;
    const std::span<const RectangleBox> rects(list->rrl_Rects,
                                              static_cast<size_t>(list->rrl_Count));
    // Whether the outside neighbour at `at` along an edge is in the region, and in
    // `until` where that can next change: the nearest start or end beyond `at` of the
    // rectangles that the probe line crosses (or `to`). The walk steps from one to the
    // next, so that an edge across the coordinate range costs a few steps, not a probe a
    // pixel; a probe past an end of the range meets no rectangle.
    auto probe_at = [rects](bool vertical, int64_t probe, int32_t at, int32_t to, int32_t& until) {
        ++g_outline_probes;
        bool covered = false;
        until = to;
        for (const RectangleBox& box : rects) {
            const int64_t across_from = vertical ? box.x0 : box.y0;
            const int64_t across_to = vertical ? box.x1 : box.y1;
            if (probe < across_from || probe >= across_to)
                continue;
            const int32_t along_from = vertical ? box.y0 : box.x0;
            const int32_t along_to = vertical ? box.y1 : box.x1;
            if (along_from > at) {
                until = std::min(until, along_from);
            } else if (along_to > at) {
                covered = true;
                until = std::min(until, along_to);
            }
        }
        return covered;
    };
    // Runs of an edge whose neighbour on the outside is not in the region, each drawn
    // one pixel longer at an inner start so that it meets the edge it turns into.
    auto edge = [&](bool vertical, int32_t line, int64_t probe, int32_t from, int32_t to) {
        int32_t i = from;
        while (i < to) {
            int32_t until = to;
            if (probe_at(vertical, probe, i, to, until)) {
                i = until;
                continue;
            }
            const int32_t start = i;
            i = until;
            while (i < to && !probe_at(vertical, probe, i, to, until))
                i = until;
            const int32_t first = start == from ? start : start - 1;
            const int32_t last = i < to ? i + 1 : to;
            if (vertical) {
                Move(rp, line, first);
                Draw(rp, line, last);
            } else {
                Move(rp, first, line);
                Draw(rp, last, line);
            }
        }
    };
    for (const RectangleBox& box : rects) {
        edge(true, box.x0, int64_t{box.x0} - 1, box.y0, box.y1);
        edge(true, box.x1 - 1, box.x1, box.y0, box.y1);
        edge(false, box.y0, int64_t{box.y0} - 1, box.x0, box.x1);
        edge(false, box.y1 - 1, box.y1, box.x0, box.x1);
    }
}

OSMARK_API void AreaRegion(RastPort* rp, const Region* region) noexcept
{
    const RegionRectList* list = shared_region_pool().pool != nullptr ? top_list(region) : nullptr;
    if (list == nullptr || rp == nullptr || !osmark::graphics::draws(rp))
        return;
    if (rp->rp_BPen != ColourNone) {
        for (int32_t i = 0; i < list->rrl_Count; ++i)
            RectangleFill(rp, &list->rrl_Rects[i]);
    }
    if (rp->rp_APen != ColourNone)
        DrawRegion(rp, region);
}

OSMARK_API void InitialiseRegionPool(void) noexcept
{
    shared_region_pool().pool = CreatePool(4096, 2048);
    if (shared_region_pool().pool != nullptr)
        AddExitProc(&LibraryExitList, clean_up_region_pool);
}

// The coverage probes that DrawRegion made since the program started: the work of
// walking the outlines.
OSMARK_TESTING_API uint64_t osmark_testing_region_outline_probes(void) noexcept
{
    return g_outline_probes;
}

// Frees the region pool's puddles that hold no block, so that a test finds the pool as
// it was before the regions it made and freed.
OSMARK_TESTING_API int32_t osmark_testing_compact_region_pool(void) noexcept
{
    return shared_region_pool().pool != nullptr ? CompactPool(shared_region_pool().pool) : 0;
}
}

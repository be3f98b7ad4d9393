// What the graphics code of the library shares between its parts and does not export.
#ifndef OSMARK_GUI_GRAPHICS_INTERNAL_H
#define OSMARK_GUI_GRAPHICS_INTERNAL_H

#include "osmark/bitmaps.h"
#include "osmark/memory.h"
#include "osmark/raster_ports.h"
#include "osmark/regions.h"
#include "platform/gdi.h"

#include <cstdint>
#include <span>
#include <vector>

namespace osmark::graphics {

// ---- Coordinates ------------------------------------------------------------------

// A coordinate worked out in 64 bits, held to the 32-bit range: a far point (from a
// file, or an origin added to one) stays far off the surface instead of wrapping round
// onto it.
constexpr int32_t clamp_coordinate(int64_t value)
{
    return value < INT32_MIN   ? INT32_MIN
           : value > INT32_MAX ? INT32_MAX
                               : static_cast<int32_t>(value);
}
constexpr int32_t add_coordinates(int32_t a, int64_t b)
{
    return clamp_coordinate(int64_t{a} + b);
}

// ---- Raster ports ----------------------------------------------------------------

// A port lives in one block behind its list node (AllocRastPort makes every port); the
// handler's bytes follow the port.
struct PortNode {
    PortNode* succ;
    PortNode* pred;
    RastPort* port;
    // Clip pushes that failed for want of memory and wait for their pops: each pop takes
    // one back before any level of the clip, and drawing calls draw nothing meanwhile,
    // since the clip asked for never reached the device.
    int32_t failed_clip_pushes;
    // Set by the handler when the device could not take the clip (out of memory): the
    // device may hold a wider one, so nothing is drawn until a clip is installed.
    bool clip_not_on_device;
};
inline PortNode& port_node(RastPort* rp)
{
    return *(reinterpret_cast<PortNode*>(rp) - 1);
}
inline int32_t& failed_clip_pushes(RastPort* rp)
{
    return port_node(rp).failed_clip_pushes;
}
// Whether the port's drawing calls draw: not while it is locked, a clip push failed or
// the device could not take the clip.
inline bool draws(const RastPort* rp)
{
    const PortNode& node = *(reinterpret_cast<const PortNode*>(rp) - 1);
    return rp->rp_Lock != 1 && node.failed_clip_pushes == 0 && !node.clip_not_on_device;
}

// The handler's bytes after the port.
inline void* port_extra(RastPort* rp)
{
    return rp + 1;
}

// Runs the handler's clip operation with the clip offset by the origin; out of memory
// (the device without the clip) IoErr is set and the port draws nothing until a later
// clip reaches the device.
void apply_clip(RastPort* rp);
// The whole port (-origin, size - origin) in port coordinates.
RectangleBox whole_port(const RastPort* rp);
// Height of the port's font; 0 without a font.
int32_t font_y_size(const RastPort* rp);

// ---- The OS handler ------------------------------------------------------------------

extern RastPortHandler g_os_handler;
// The box of port coordinates that drawing on a port of the OS handler can reach (its
// surface within its clip; empty when nothing can be drawn); false for other ports.
bool reachable_box(const RastPort* rp, RectangleBox& box);
// The handler's transparent blit and pattern fills tile through this (blits).
void tile_pattern(RastPort* rp, BitMap* pattern, const RectangleBox& box, Colour transparent,
                  uint32_t flags, int32_t phase_x, int32_t phase_y);

// ---- Regions --------------------------------------------------------------------------

// Each call that can run out of memory answers false and leaves the Region as it was:
// a level that holds part of a result would pass for the whole of it.
Pool* region_pool();
// Pushes a copy of the top level (an empty level 0 when there is none).
[[nodiscard]] bool push_level(Region* region);
// Replaces the top level (made when missing) by one rectangle, or by the rectangles.
[[nodiscard]] bool set_top_level(Region* region, const RectangleBox& box);
[[nodiscard]] bool replace_top_level(Region* region, std::span<const RectangleBox> rects);
// CombineRegionRegion without its answer.
[[nodiscard]] bool combine_region(Region* destination, const Region* source, int32_t op);
// The top level's rectangles; throws std::bad_alloc.
std::vector<RectangleBox> top_level_rects(const Region* region);
void recompute_bounds(Region* region);
bool top_level_has_rects(const Region* region);
// OffsetRegion by any amount: every edge is held to the coordinate range.
void offset_region(Region* region, int64_t dx, int64_t dy);
// Whether offset_region by this amount holds no edge, so that moving back restores it.
bool offset_is_exact(const Region* region, int64_t dx, int64_t dy);

// ---- Bitmaps and the platform ------------------------------------------------------

// Row size of every layout the library uses; 0 and error -32 for another depth.
uint32_t row_bytes_for_depth(int32_t width, int32_t depth);
inline bool is_mask(const BitMap* bitmap)
{
    return (bitmap->bm_Flags & BMF_MASK) != 0;
}
inline uint32_t bitmap_row_bytes(const BitMap* bitmap)
{
    return row_bytes_for_depth(bitmap->bm_Width, is_mask(bitmap) ? 1 : 32);
}
// 0x00BBGGRR <-> 0x00RRGGBB, the fourth byte kept.
constexpr uint32_t swap_red_blue(uint32_t value)
{
    return (value & 0xFF00FF00u) | ((value & 0xFFu) << 16) | ((value >> 16) & 0xFFu);
}

// A top-down DIB section of the bitmap's size and kind holding its pixels; NULL when
// the bitmap has none or the section cannot be made.
HBITMAP CreateDIBFromBitMap(const BitMap* bitmap);
// The rows of the platform bitmap into the bitmap's pixel memory.
void CopyDIBToBitMap(HBITMAP section, BitMap* bitmap);
// A BITMAPINFO with room for a two-entry table, top-down, of the bitmap's kind.
struct DibHeader {
    BITMAPINFOHEADER header;
    RGBQUAD colours[2];
};
DibHeader dib_header_of(const BitMap* bitmap);

// A bitmap from a packed DIB (40-byte header, table or bit fields, rows) of the
// clipboard; NULL for data that does not hold one.
BitMap* bitmap_from_packed_dib(const uint8_t* data, uint32_t size);

// A new 32-bit bitmap of the size with draw(port) drawn into it through a port of its
// own; NULL when the bitmap or the port cannot be had.
template <typename Draw>
BitMap* drawn_bitmap(int32_t width, int32_t height, Draw draw)
{
    BitMap* bitmap = AllocBitMap(width, height, nullptr);
    if (bitmap == nullptr)
        return nullptr;
    RastPort* port = AllocBitMapRastPort(bitmap);
    if (port == nullptr) {
        FreeBitMap(bitmap);
        return nullptr;
    }
    draw(port);
    FreeBitMapRastPort(port);
    return bitmap;
}

}

#endif

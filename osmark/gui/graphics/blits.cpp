// Blits between bitmaps and into raster ports, composed with the platform's raster
// operations on DIB sections in memory contexts.

#include "graphics_internal.h"

#include "osmark/blits.h"
#include "platform/system_metrics.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace osmark::graphics {
namespace {

// Implements blits between bitmaps, into raster ports and between ports, plus pattern tiling,
// key-colour masks and state-drawn button images. Bitmap pixels are drawn by selecting each
// BitMap's DIB section into a memory context (WorkContext) and combining raster operations;
// changes reach the BitMap only through copy_back. Ports are reached only through their rp_Ops
// table. When a port lacks a direct operation, the area is read into a bitmap with rpo_ReadArea,
// drawn into, written back with rpo_WriteBitMap and freed. Port coordinates are shifted by the
// port's origin before use; source rectangles inside bitmaps are not.
constexpr uint32_t kCopy = 0xCC0020u;
constexpr uint32_t kInvert = 0x660046u;
constexpr uint32_t kAnd = 0x8800C6u;
constexpr uint32_t kMergePaint = 0xBB0226u;

// Converts a Colour through ColourToRGB, passing it as int32_t.
COLORREF rgb(Colour colour)
{
    return ColourToRGB(static_cast<int32_t>(colour));
}

// A bitmap's section selected into a memory context of its own; released on scope end.
struct WorkContext {
    // Stays null when there is no bitmap or the context could not be made; ready() tests only this
    // field.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    // The object the context held before, selected back before DeleteDC so the bitmap is not left
    // selected when it is deleted.
    HGDIOBJ previous = nullptr;

    WorkContext() = default;
    explicit WorkContext(const BitMap* source)
    {
        // The section is made from the BitMap, and drawing into it changes the BitMap only once
        // copy_back runs.
        bitmap = CreateDIBFromBitMap(source);
        attach();
    }
    // A monochrome bitmap of the size.
    WorkContext(int32_t width, int32_t height)
    {
        // A zero or negative size leaves bitmap null, so ready() is false and callers skip their
        // drawing.
        bitmap = width > 0 && height > 0 ? CreateBitmap(width, height, 1, 1, nullptr) : nullptr;
        attach();
    }
    void attach()
    {
        if (bitmap == nullptr)
            return;
        dc = CreateCompatibleDC(nullptr);
        if (dc != nullptr)
            previous = SelectObject(dc, bitmap);
    }
    // Copying is disabled because the destructor releases the handles; a copy would release them
    // twice.
    WorkContext(const WorkContext&) = delete;
    WorkContext& operator=(const WorkContext&) = delete;
    ~WorkContext()
    {
        // Order matters: the previous object goes back into the context before it is deleted, and
        // only then is the bitmap deleted.
        if (dc != nullptr) {
            SelectObject(dc, previous);
            DeleteDC(dc);
        }
        if (bitmap != nullptr)
            DeleteObject(bitmap);
    }
    bool ready() const { return dc != nullptr; }
    // The section's pixels into the bitmap.
    void copy_back(BitMap* target) const
    {
        if (bitmap != nullptr)
            CopyDIBToBitMap(bitmap, target);
    }
};

// The right and bottom edges are exclusive, since widths are taken as x1 - x0.
RectangleBox whole(const BitMap* bitmap)
{
    return {0, 0, bitmap->bm_Width, bitmap->bm_Height};
}

RectangleBox shifted(const RectangleBox& box, int32_t dx, int32_t dy)
{
    return {box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy};
}

// True only when the port has an ops table and the given member slot is set; every ops call in
// this file is guarded by it.
bool has_op(const RastPort* rp, auto RastPortOps::*slot)
{
    return rp->rp_Ops != nullptr && rp->rp_Ops->*slot != nullptr;
}

// Turns corner boxes into origin plus size; a box with x1 < x0 gives a negative size, which the
// flipped boxes in tile_pattern rely on.
void stretch(HDC to, const RectangleBox& dest, HDC from, const RectangleBox& src, uint32_t code)
{
    StretchBlt(to, dest.x0, dest.y0, dest.x1 - dest.x0, dest.y1 - dest.y0, from, src.x0, src.y0,
               src.x1 - src.x0, src.y1 - src.y0, code);
}

// Rounds toward negative infinity: floor_div(-3, 4) gives q = 0 with remainder -3 and differing
// signs, so -1, while floor_div(3, 4) is 0. b must not be zero.
int64_t floor_div(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}

// Reads the port's box into a work bitmap, tiles the pattern over it and writes it back. Tile (0,
// 0) has its top-left corner at (phase_x, phase_y); flag bit 1 mirrors odd tile columns
// horizontally and bit 2 mirrors odd rows vertically.
void tile_pattern(RastPort* rp, BitMap* pattern, const RectangleBox& rect, Colour transparent,
                  uint32_t flags, int32_t phase_x, int32_t phase_y)
{
    const int32_t pw = pattern->bm_Width;
    const int32_t ph = pattern->bm_Height;
    // An empty pattern returns early, which also keeps floor_div below from dividing by zero.
    if (pw == 0 || ph == 0 || !has_op(rp, &RastPortOps::rpo_ReadArea) ||
        !has_op(rp, &RastPortOps::rpo_WriteBitMap))
        return;
    // Corners are put in order so a box given from its far corner still tiles; a zero-width or
    // zero-height box draws nothing.
    const RectangleBox box{std::min(rect.x0, rect.x1), std::min(rect.y0, rect.y1),
                           std::max(rect.x0, rect.x1), std::max(rect.y0, rect.y1)};
    const int32_t width = box.x1 - box.x0;
    const int32_t height = box.y1 - box.y0;
    if (width <= 0 || height <= 0)
        return;
    BitMap* work = nullptr;
    rp->rp_Ops->rpo_ReadArea(rp, &box, &work);
    if (work == nullptr)
        return;
    {
        // The contexts live in this inner scope so they are released before FreeBitMap(work) at
        // the end.
        WorkContext picture(pattern);
        WorkContext mono(pw, ph);
        WorkContext target(work);
        if (picture.ready() && mono.ready() && target.ready()) {
            HDC dc = target.dc;
            SetBkMode(dc, TRANSPARENT);
            // Unkeyed patterns are copied. A one-bit pattern is recoloured through its colour
            // table: index 0 becomes APen and index 1 becomes BPen.
            const bool keyed = transparent != ColourNone;
            const bool one_bit = is_mask(pattern);
            const COLORREF a_pen = rgb(rp->rp_APen);
            if (!keyed) {
                SetTextColor(dc, a_pen);
                SetBkColor(dc, rgb(rp->rp_BPen));
                if (one_bit) {
                    const COLORREF b_pen = rgb(rp->rp_BPen);
                    // RGBQUAD holds blue, green, red in that order, so each COLORREF is split into
                    // components.
                    const RGBQUAD table[2] = {
                        {GetBValue(a_pen), GetGValue(a_pen), GetRValue(a_pen), 0},
                        {GetBValue(b_pen), GetGValue(b_pen), GetRValue(b_pen), 0}};
                    SetDIBColorTable(picture.dc, 0, 2, table);
                }
            } else {
                // With a key, mono becomes a mask in which pattern pixels equal to the key are
                // set. The black text and white background on the target expand that mask during
                // the kAnd passes.
                SetTextColor(dc, 0);
                SetBkColor(dc, 0xFFFFFF);
                SetBkColor(picture.dc, rgb(transparent));
                BitBlt(mono.dc, 0, 0, pw, ph, picture.dc, 0, 0, SRCCOPY);
            }
            // The grid's corner anchors tile column floor((x0 - px) / pw); the offset into
            // it is never negative, also for a phase right of or below the corner.
            const int64_t column0 = floor_div(int64_t{box.x0} - phase_x, pw);
            const int64_t row0 = floor_div(int64_t{box.y0} - phase_y, ph);
            // Example: box.x0 = 5, phase_x = 12, pw = 8 gives 5 - 12 = -7, column0 = -1 and ox =
            // -7 + 8 = 1, so drawing starts one pixel into tile column -1.
            const auto ox = static_cast<int32_t>(int64_t{box.x0} - phase_x - column0 * pw);
            const auto oy = static_cast<int32_t>(int64_t{box.y0} - phase_y - row0 * ph);
            int64_t column = column0;
            // Only the first column and row start at an offset; later tiles start at 0 and are cut
            // by what is left. With width 20, pw 8 and ox 1, the pieces are 7, 8 and 5 wide.
            for (int32_t x = 0; x < width; ++column) {
                const int32_t from_x = x == 0 ? ox : 0;
                const int32_t piece_w = std::min(pw - from_x, width - x);
                // Parity comes from the floored tile index, so mirroring follows the grid for
                // negative columns too (-1 counts as odd).
                const bool mirror_x = (flags & 1u) != 0 && (column & 1) != 0;
                int64_t row = row0;
                for (int32_t y = 0; y < height; ++row) {
                    const int32_t from_y = y == 0 ? oy : 0;
                    const int32_t piece_h = std::min(ph - from_y, height - y);
                    const bool mirror_y = (flags & 2u) != 0 && (row & 1) != 0;
                    // The part of the tile: from the opposite end where mirrored.
                    const int32_t sx = mirror_x ? pw - from_x - piece_w : from_x;
                    const int32_t sy = mirror_y ? ph - from_y - piece_h : from_y;
                    RectangleBox dest{x, y, x + piece_w, y + piece_h};
                    const RectangleBox src{sx, sy, sx + piece_w, sy + piece_h};
                    // A negative width or height reverses: the box runs from its far edge.
                    const RectangleBox flipped{
                        mirror_x ? dest.x1 - 1 : dest.x0, mirror_y ? dest.y1 - 1 : dest.y0,
                        mirror_x ? dest.x0 - 1 : dest.x1, mirror_y ? dest.y0 - 1 : dest.y1};
                    if (!keyed) {
                        stretch(dc, flipped, picture.dc, src, kCopy);
                    } else if (!one_bit) {
                        stretch(dc, flipped, picture.dc, src, kInvert);
                        stretch(dc, flipped, mono.dc, src, kAnd);
                        stretch(dc, flipped, picture.dc, src, kInvert);
                    } else {
                        // One-bit keyed pieces are drawn unflipped into dest, switching the text
                        // colour to the complement of APen before the kMergePaint pass. A mirrored
                        // piece is then reversed in place by stretching dest onto flipped within
                        // the same context.
                        SetTextColor(dc, 0);
                        stretch(dc, dest, picture.dc, src, kInvert);
                        stretch(dc, dest, mono.dc, src, kAnd);
                        SetTextColor(dc, a_pen ^ 0xFFFFFFu);
                        stretch(dc, dest, mono.dc, src, kMergePaint);
                        stretch(dc, dest, picture.dc, src, kInvert);
                        if (mirror_x || mirror_y)
                            stretch(dc, flipped, dc, dest, kCopy);
                    }
                    y += piece_h;
                }
                x += piece_w;
            }
            // The section must be copied back before writing, or the port would get the pixels
            // from before the tiling; the complement draw mode writes with kInvert.
            target.copy_back(work);
            const RectangleBox all = whole(work);
            rp->rp_Ops->rpo_WriteBitMap(rp, &box, work, &all,
                                        rp->rp_DrMd == DrawModeComplement ? kInvert : kCopy);
        }
    }
    FreeBitMap(work);
}

}

using namespace osmark::graphics;

extern "C" {

// Stores the code on the port and returns the previous one; a null port returns 0.
OSMARK_API uint32_t SetBltMode(RastPort* rp, uint32_t code) noexcept
{
    if (rp == nullptr)
        return 0;
    const uint32_t previous = rp->rp_BltCode;
    rp->rp_BltCode = code;
    return previous;
}

// Stretches the source box onto the destination box; a null rectangle means the whole bitmap. A
// key colour is masked out with the same three-pass scheme as tile_pattern.
OSMARK_API void BltBitMap(BitMap* destination, const RectangleBox* dest_rect, BitMap* source,
                          const RectangleBox* src_rect, Colour transparent) noexcept
{
    // Bitmaps without pixel storage are left untouched.
    if (destination == nullptr || source == nullptr || destination->bm_Pixels == nullptr ||
        source->bm_Pixels == nullptr)
        return;
    const RectangleBox dest = dest_rect != nullptr ? *dest_rect : whole(destination);
    const RectangleBox src = src_rect != nullptr ? *src_rect : whole(source);
    WorkContext to(destination);
    WorkContext from(source);
    if (!to.ready() || !from.ready())
        return;
    if (transparent == ColourNone) {
        stretch(to.dc, dest, from.dc, src, kCopy);
    } else {
        // The mask holds only the source box, so it is later read from its own origin through
        // mono_box. An empty source box leaves it unready and nothing is drawn.
        WorkContext mono(src.x1 - src.x0, src.y1 - src.y0);
        if (mono.ready()) {
            SetBkMode(to.dc, TRANSPARENT);
            SetBkColor(to.dc, 0xFFFFFF);
            SetTextColor(to.dc, 0);
            SetBkColor(from.dc, rgb(transparent));
            BitBlt(mono.dc, 0, 0, src.x1 - src.x0, src.y1 - src.y0, from.dc, src.x0, src.y0,
                   SRCCOPY);
            const RectangleBox mono_box{0, 0, src.x1 - src.x0, src.y1 - src.y0};
            stretch(to.dc, dest, from.dc, src, kInvert);
            stretch(to.dc, dest, mono.dc, mono_box, kAnd);
            stretch(to.dc, dest, from.dc, src, kInvert);
        }
    }
    // Runs even when the keyed branch drew nothing, which writes the unchanged pixels back.
    to.copy_back(destination);
}

// With no mask this is a plain copy. The mask is read through the same src box as the source, so
// it must share the source's coordinates.
OSMARK_API void BltBitMapMask(BitMap* destination, const RectangleBox* dest_rect, BitMap* source,
                              const RectangleBox* src_rect, BitMap* mask) noexcept
{
    if (mask == nullptr) {
        BltBitMap(destination, dest_rect, source, src_rect, ColourNone);
        return;
    }
    if (destination == nullptr || source == nullptr || destination->bm_Pixels == nullptr ||
        source->bm_Pixels == nullptr)
        return;
    const RectangleBox dest = dest_rect != nullptr ? *dest_rect : whole(destination);
    const RectangleBox src = src_rect != nullptr ? *src_rect : whole(source);
    WorkContext to(destination);
    WorkContext from(source);
    WorkContext through(mask);
    if (!to.ready() || !from.ready() || !through.ready())
        return;
    SetBkColor(to.dc, 0xFFFFFF);
    SetTextColor(to.dc, 0);
    // Destination pixels survive only under set mask bits; the kInvert pass then adds the source.
    // The destination shows through only where the source is zero there, as CreateMaskBitMap
    // leaves its key pixels.
    stretch(to.dc, dest, through.dc, src, kAnd);
    stretch(to.dc, dest, from.dc, src, kInvert);
    to.copy_back(destination);
}

namespace {

// Tries a plain rpo_WriteBitMap first, then the port's own rpo_TransparentBlit, and finally a
// read, blit and write round trip. Only the destination is shifted by the port origin.
void blit_to_port(RastPort* rp, const RectangleBox* dest_rect, BitMap* bitmap,
                  const RectangleBox* src_rect, Colour transparent, BitMap* mask, bool masked)
{
    if (rp == nullptr || bitmap == nullptr || dest_rect == nullptr || !osmark::graphics::draws(rp))
        return;
    const RectangleBox dest = shifted(*dest_rect, rp->rp_OriginX, rp->rp_OriginY);
    const RectangleBox src = src_rect != nullptr ? *src_rect : whole(bitmap);
    // A masked call with a null mask, or an unmasked call with no key, is a plain copy.
    const bool plain = masked ? mask == nullptr : transparent == ColourNone;
    if (plain) {
        if (has_op(rp, &RastPortOps::rpo_WriteBitMap))
            rp->rp_Ops->rpo_WriteBitMap(rp, &dest, bitmap, &src, kCopy);
        return;
    }
    if (has_op(rp, &RastPortOps::rpo_TransparentBlit)) {
        rp->rp_Ops->rpo_TransparentBlit(rp, &dest, bitmap, &src, masked ? mask : nullptr,
                                        masked ? ColourNone : rgb(transparent));
        return;
    }
    if (!has_op(rp, &RastPortOps::rpo_ReadArea) || !has_op(rp, &RastPortOps::rpo_WriteBitMap))
        return;
    BitMap* back = nullptr;
    rp->rp_Ops->rpo_ReadArea(rp, &dest, &back);
    if (back == nullptr)
        return;
    // back covers exactly dest, so the null destination rectangle stretches the source over all of
    // it.
    if (masked)
        BltBitMapMask(back, nullptr, bitmap, &src, mask);
    else
        BltBitMap(back, nullptr, bitmap, &src, transparent);
    const RectangleBox all = whole(back);
    rp->rp_Ops->rpo_WriteBitMap(rp, &dest, back, &all, kCopy);
    FreeBitMap(back);
}

}

OSMARK_API void BltBitMapRastPort(RastPort* rp, const RectangleBox* dest_rect, BitMap* bitmap,
                                  const RectangleBox* src_rect, Colour transparent) noexcept
{
    blit_to_port(rp, dest_rect, bitmap, src_rect, transparent, nullptr, false);
}

OSMARK_API void BltBitMapRastPortMask(RastPort* rp, const RectangleBox* dest_rect, BitMap* bitmap,
                                      const RectangleBox* src_rect, BitMap* mask) noexcept
{
    blit_to_port(rp, dest_rect, bitmap, src_rect, ColourNone, mask, true);
}

// The phase is shifted by the port origin along with the box, so the tile grid stays in the same
// coordinates as rect.
OSMARK_API void BltPatternPt(RastPort* rp, BitMap* pattern, const RectangleBox* rect,
                             Colour transparent, uint32_t flags, int32_t phase_x,
                             int32_t phase_y) noexcept
{
    if (rp == nullptr || pattern == nullptr || rect == nullptr || !osmark::graphics::draws(rp))
        return;
    tile_pattern(rp, pattern, shifted(*rect, rp->rp_OriginX, rp->rp_OriginY), transparent, flags,
                 phase_x + rp->rp_OriginX, phase_y + rp->rp_OriginY);
}

// Phase 0, 0 anchors the tile grid at the port's origin.
OSMARK_API void BltPattern(RastPort* rp, BitMap* pattern, const RectangleBox* rect,
                           Colour transparent, uint32_t flags) noexcept
{
    BltPatternPt(rp, pattern, rect, transparent, flags, 0, 0);
}

// Ports with the same handler use rpo_PortBlit directly; otherwise the source area is read and
// written with code. Only the destination is checked with draws().
OSMARK_API void ClipBlit(RastPort* destination, const RectangleBox* dest_rect, RastPort* source,
                         const RectangleBox* src_rect, uint32_t code) noexcept
{
    if (destination == nullptr || source == nullptr || dest_rect == nullptr ||
        src_rect == nullptr || !osmark::graphics::draws(destination))
        return;
    const RectangleBox dest = shifted(*dest_rect, destination->rp_OriginX, destination->rp_OriginY);
    const RectangleBox src = shifted(*src_rect, source->rp_OriginX, source->rp_OriginY);
    if (destination->rp_Handler == source->rp_Handler &&
        has_op(destination, &RastPortOps::rpo_PortBlit)) {
        destination->rp_Ops->rpo_PortBlit(destination, &dest, source, &src, code);
        return;
    }
    if (!has_op(source, &RastPortOps::rpo_ReadArea) ||
        !has_op(destination, &RastPortOps::rpo_WriteBitMap))
        return;
    BitMap* copy = nullptr;
    source->rp_Ops->rpo_ReadArea(source, &src, &copy);
    if (copy == nullptr)
        return;
    const RectangleBox all = whole(copy);
    destination->rp_Ops->rpo_WriteBitMap(destination, &dest, copy, &all, code);
    FreeBitMap(copy);
}

// Returns 1 with *mask set, or 0 with *mask null. Mask bits are set for key pixels, most
// significant bit first, rows row_bytes apart. Key pixels in the bitmap itself are cleared, as
// BltBitMapMask needs.
OSMARK_API int32_t CreateMaskBitMap(BitMap* bitmap, Colour key, BitMap** mask) noexcept
{
    if (mask == nullptr)
        return 0;
    *mask = nullptr;
    if (bitmap == nullptr || bitmap->bm_Pixels == nullptr)
        return 0;
    const uint32_t resolved = rgb(key);
    BitMap* result = AllocBitMask(static_cast<uint32_t>(bitmap->bm_Width),
                                  static_cast<uint32_t>(bitmap->bm_Height), nullptr);
    if (result == nullptr)
        return 0;
    const uint32_t row_bytes = bitmap_row_bytes(result);
    const size_t mask_bytes =
        static_cast<size_t>(row_bytes) * static_cast<size_t>(result->bm_Height);
    auto* bits = static_cast<uint8_t*>(result->bm_Pixels);
    std::memset(bits, 0xFF, mask_bytes);
    // Stored pixels have red and blue swapped against COLORREF, and the top byte is ignored in the
    // comparison.
    const uint32_t stored_key = swap_red_blue(resolved) & 0x00FFFFFFu;
    if (!is_mask(bitmap)) {
        auto* pixels = static_cast<uint32_t*>(bitmap->bm_Pixels);
        for (int32_t y = 0; y < bitmap->bm_Height; ++y) {
            for (int32_t x = 0; x < bitmap->bm_Width; ++x) {
                // Non-mask bitmaps are read as 32-bit pixels, bm_Width to a row.
                uint32_t& pixel =
                    pixels[static_cast<size_t>(y) * static_cast<size_t>(bitmap->bm_Width) + x];
                if ((pixel & 0x00FFFFFFu) != stored_key) {
                    bits[static_cast<size_t>(y) * row_bytes + x / 8] &=
                        static_cast<uint8_t>(~(0x80u >> (x % 8)));
                } else {
                    pixel = 0;
                }
            }
        }
    } else if (resolved == 0xFFFFFF) {
        std::memcpy(bits, bitmap->bm_Pixels, mask_bytes);
        std::memset(bitmap->bm_Pixels, 0, mask_bytes);
    } else if (resolved == 0) {
        const auto* source = static_cast<const uint8_t*>(bitmap->bm_Pixels);
        for (size_t i = 0; i < mask_bytes; ++i)
            bits[i] = static_cast<uint8_t>(~source[i]);
    } else {
        std::memset(bits, 0, mask_bytes);
    }
    *mask = result;
    return 1;
}

// Draws the bitmap centred in the box over the port's current pixels, mapping four fixed colours
// to button colours. It can dither the background with the highlight and draw the image embossed
// instead of in colour.
OSMARK_API void BltBitMapRastPortState(RastPort* rp, const RectangleBox* box, BitMap* bitmap,
                                       const RectangleBox* src_rect, uint32_t flags) noexcept
{
    if (rp == nullptr || box == nullptr || !has_op(rp, &RastPortOps::rpo_ReadArea) ||
        !has_op(rp, &RastPortOps::rpo_WriteBitMap))
        return;
    const RectangleBox area = shifted(*box, rp->rp_OriginX, rp->rp_OriginY);
    BitMap* back = nullptr;
    rp->rp_Ops->rpo_ReadArea(rp, &area, &back);
    if (back == nullptr)
        return;
    // With neither a bitmap nor a source box there is nothing to place, so the read area is freed
    // without writing.
    if (src_rect == nullptr && bitmap == nullptr) {
        FreeBitMap(back);
        return;
    }
    const int32_t sx = src_rect != nullptr ? src_rect->x0 : 0;
    const int32_t sy = src_rect != nullptr ? src_rect->y0 : 0;
    const int32_t w = src_rect != nullptr ? src_rect->x1 - src_rect->x0 : bitmap->bm_Width;
    const int32_t h = src_rect != nullptr ? src_rect->y1 - src_rect->y0 : bitmap->bm_Height;
    // Each colour is a fixed value when its flag is set, else the system button colour.
    const uint32_t text = (flags & BlitStateBlackText) != 0 ? 0u : GetSysColor(COLOR_BTNTEXT);
    const uint32_t shadow =
        (flags & BlitStateGreyShadow) != 0 ? 0x808080u : GetSysColor(COLOR_BTNSHADOW);
    const uint32_t face = (flags & BlitStateGreyFace) != 0 ? 0xC0C0C0u : GetSysColor(COLOR_BTNFACE);
    const uint32_t highlight =
        (flags & BlitStateWhiteHighlight) != 0 ? 0xFFFFFFu : GetSysColor(COLOR_BTNHIGHLIGHT);
    const int32_t box_w = area.x1 - area.x0;
    const int32_t box_h = area.y1 - area.y0;
    // Example: box_w 24 and w 16 give dx = 4, or 5 when the lowest flag bit is set.
    const int32_t dx = (box_w - w) / 2 + static_cast<int32_t>(flags & 1u);
    const int32_t dy = (box_h - h) / 2 + static_cast<int32_t>(flags & 1u);
    // Sets every other pixel in a checkerboard across the whole area, before the picture is
    // placed.
    if ((flags & BlitStateDithered) != 0) {
        for (int32_t y = 0; y < back->bm_Height; ++y) {
            for (int32_t x = (y & 1); x < back->bm_Width; x += 2)
                SetBitMapPixel(back, x, y, highlight);
        }
    }
    BitMap* picture = nullptr;
    BitMap* mask = nullptr;
    bool draw = (flags & BlitStateDraw) != 0 && (flags & BlitStateNoPicture) == 0;
    if (draw && bitmap == nullptr) {
        FreeBitMap(back);
        return;
    }
    if (draw) {
        // When the four colours map to themselves, or all bits of 0xF00 are set, the pixels are
        // copied unchanged instead of remapped.
        const bool standard =
            (text == 0 && shadow == 0x808080u && face == 0xC0C0C0u && highlight == 0xFFFFFFu) ||
            (flags & 0xF00u) == 0xF00u;
        if (standard) {
            const RectangleBox part{sx, sy, sx + w, sy + h};
            picture = CopyBitMap(bitmap, &part);
        } else if (w > 0 && h > 0) {
            std::vector<uint32_t> pixels;
            try {
                pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
            } catch (const std::bad_alloc&) {
                pixels.clear();
            }
            if (!pixels.empty()) {
                GetBitMapPixels(bitmap, sx, sy, sx + w - 1, sy + h - 1, pixels.data());
                for (uint32_t& pixel : pixels) {
                    switch (pixel & 0x00FFFFFFu) {
                    case 0x000000u:
                        pixel = text;
                        break;
                    case 0x808080u:
                        pixel = shadow;
                        break;
                    case 0xC0C0C0u:
                        pixel = face;
                        break;
                    case 0xFFFFFFu:
                        pixel = highlight;
                        break;
                    default:
                        break;
                    }
                }
                picture = AllocBitMap(w, h, pixels.data());
            }
        }
        // The mask is keyed on the face colour, so face pixels show the background; if it cannot
        // be made, nothing is written.
        if (picture != nullptr && CreateMaskBitMap(picture, face, &mask) == 0) {
            FreeBitMap(picture);
            FreeBitMap(back);
            return;
        }
    }
    if (picture != nullptr) {
        if (RastPort* port = AllocBitMapRastPort(back); port != nullptr) {
            // Embossing draws the mask's shape twice through a white key: in the highlight colour
            // one pixel down and right, then in the shadow colour on top.
            if ((flags & BlitStateEmbossed) != 0) {
                const RectangleBox shape{0, 0, w - 2, h - 2};
                SetAPen(port, highlight);
                const RectangleBox lower{dx + 1, dy + 1, dx + 1 + w - 2, dy + 1 + h - 2};
                BltBitMapRastPort(port, &lower, mask, &shape, 0xFFFFFF);
                SetAPen(port, shadow);
                const RectangleBox upper{dx, dy, dx + w - 2, dy + h - 2};
                BltBitMapRastPort(port, &upper, mask, &shape, 0xFFFFFF);
            } else {
                const RectangleBox place{dx, dy, dx + w, dy + h};
                BltBitMapRastPortMask(port, &place, picture, nullptr, mask);
            }
            FreeBitMapRastPort(port);
        }
    }
    // The whole work bitmap is written over the area, then the mask, picture and background are
    // freed.
    const RectangleBox all = whole(back);
    rp->rp_Ops->rpo_WriteBitMap(rp, &area, back, &all, kCopy);
    FreeBitMap(mask);
    FreeBitMap(picture);
    FreeBitMap(back);
}
}

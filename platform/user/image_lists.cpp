// Image lists: images of one size with their masks, drawn onto a DC through its window
// origin and clip.

#include "gdi/gdi_objects.h"
#include "gdi/gdi_raster.h"
#include "kernel/make_win32_error.h"
#include "platform/image_lists.h"
#include "platform/system_metrics.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

using namespace platform::gdi;

namespace {

// Sixteen slots match the four overlay bits of a draw style. ILD_OVERLAYMASK shifted down by 8
// gives 0 to 15, so ImageList_DrawEx indexes overlays without a range check.
constexpr int kOverlays = 16; // overlay 0 is none
// Any other ILC_ bit makes ImageList_Create fail. ILC_COLORDDB is accepted, and only ILC_MASK
// changes how images are stored.
constexpr UINT kKnownFlags = ILC_MASK | ILC_COLORDDB;

// One list: equal-sized images stored back to back in two parallel arrays, plus the overlay slots
// that map an overlay number to an image index (-1 for none).
struct ImageList {
    int width;
    int height;
    // Set from ILC_MASK. When false, every stored mask byte is 1, so every pixel is drawn.
    bool masked;
    // Images held; indexes 0 to count-1 are the ones draws and overlays accept.
    int count = 0;
    // Image i's pixels (0x00RRGGBB, top row first) and mask bytes (not 0: drawn) start at
    // i * width * height.
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> mask;
    // Slot n holds the image index drawn for overlay n. ImageList_Create fills every slot with -1.
    std::array<int, kOverlays> overlays{};

    // Widened before multiplying, so two sides near the surface limit do not overflow int.
    size_t image_size() const { return static_cast<size_t>(width) * static_cast<size_t>(height); }
};

// Lists by handle. Handles count up and are never taken again, so the handle of a
// destroyed list is refused rather than taken for a newer one.
struct Registry {
    std::mutex lock;
    std::map<uintptr_t, std::unique_ptr<ImageList>> lists;
    // First handle given out; each new list takes this value and then advances it by 4.
    uintptr_t next = uintptr_t{0x1A} << 24;
};

Registry& registry()
{
    // Allocated on first use and never freed, so the registry is never destroyed during static
    // destruction.
    static auto* lists = new Registry;
    return *lists;
}

// Looks a list up under the registry lock. An unknown or destroyed handle sets
// ERROR_INVALID_HANDLE and yields null, which each exported function below checks before using the
// list.
ImageList* list_of(HIMAGELIST handle)
{
    Registry& all = registry();
    const std::lock_guard guard(all.lock);
    const auto found = all.lists.find(reinterpret_cast<uintptr_t>(handle));
    if (found == all.lists.end()) {
        platform::make_win32_error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found->second.get();
}

// The colour (0x00RRGGBB) of a bitmap's pixel, or for a monochrome bitmap whether the
// pixel is a 1 bit (0x00FFFFFF) or not (0).
uint32_t read_pixel(const Surface& surface, int x, int y)
{
    // The top byte of the stored value is dropped, so only the three colour bytes take part in
    // comparisons.
    const uint32_t stored = *surface.pixel(x, y) & 0x00FFFFFFu;
    // Any nonzero pixel of a monochrome bitmap reads as white, which is the value ImageList_Add's
    // mask test compares against.
    if (surface.is_mono())
        return stored != 0 ? 0x00FFFFFFu : 0u;
    return stored;
}

// Adds the bitmap's whole images; `transparent` says which mask pixels (from the mask
// bitmap, or the image itself with `from_image`) leave a pixel undrawn.
template <typename Transparent>
[[nodiscard]] int add_images(ImageList& list, const Bitmap& image, const Bitmap* mask,
                             Transparent&& transparent)
{
    const Surface source = image.surface();
    // An empty bitmap adds nothing and yields -1 without touching the list.
    if (source.is_empty())
        return -1;
    // Only whole images count: a 40-pixel-wide bitmap in a 16-wide list adds 2 images and its last
    // 8 columns are ignored.
    const int added = source.width / list.width;
    // A bitmap narrower than one image, or a count that would pass INT32_MAX, fails before either
    // array grows.
    if (added <= 0 || list.count > INT32_MAX - added)
        return -1;
    // Without a mask bitmap the surface is empty, so mask_pixel stays empty for every pixel.
    const Surface mask_surface = mask != nullptr ? mask->surface() : Surface{};
    const size_t size = list.image_size();
    const size_t first = static_cast<size_t>(list.count) * size;
    // New entries start black and drawn. Rows that a bitmap shorter than the list does not cover
    // keep these values.
    list.pixels.resize(first + static_cast<size_t>(added) * size, 0);
    list.mask.resize(first + static_cast<size_t>(added) * size, 1);
    const int rows = std::min(list.height, source.height);
    for (int k = 0; k < added; ++k) {
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < list.width; ++x) {
                // Column in the source strip: image k starts k * width pixels in.
                const int sx = k * list.width + x;
                const size_t at = first + static_cast<size_t>(k) * size +
                                  static_cast<size_t>(y) * static_cast<size_t>(list.width) +
                                  static_cast<size_t>(x);
                const uint32_t colour = read_pixel(source, sx, y);
                std::optional<uint32_t> mask_pixel;
                // Pixels outside the mask bitmap give the predicate no mask value.
                if (mask_surface.contains(sx, y) && !mask_surface.is_empty())
                    mask_pixel = read_pixel(mask_surface, sx, y);
                const bool clear = transparent(colour, mask_pixel);
                // A clear pixel stores 0. Only in a masked list does it also get a 0 mask byte; an
                // unmasked list draws it as black.
                list.pixels[at] = clear ? 0u : colour;
                list.mask[at] = list.masked && clear ? 0 : 1;
            }
        }
    }
    // Index of the first image added, which the exported add functions return.
    const int index = list.count;
    list.count += added;
    return index;
}

// Mixes each colour byte toward colour by quarters/4, truncating. A byte of 200 mixed with 0 gives
// (200*3 + 0*1)/4 = 150 at one quarter and 100 at two. The result's top byte is 0.
uint32_t blended(uint32_t pixel, uint32_t colour, int quarters)
{
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t p = (pixel >> shift) & 0xFFu;
        const uint32_t c = (colour >> shift) & 0xFFu;
        const uint32_t mixed =
            (p * static_cast<uint32_t>(4 - quarters) + c * static_cast<uint32_t>(quarters)) / 4;
        result |= mixed << shift;
    }
    return result;
}

}

extern "C" {

PLATFORM_API HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial,
                                         int grow) noexcept
{
    // An unknown ILC_ bit, a side outside 1..kMaxSurfaceSide or a negative initial or grow fails
    // with ERROR_INVALID_PARAMETER.
    if (width < 1 || height < 1 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        (flags & ~kKnownFlags) != 0 || initial < 0 || grow < 0) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // If allocating the list or inserting it into the map fails, ERROR_NOT_ENOUGH_MEMORY is set
    // and no handle is returned.
    try {
        auto list = std::make_unique<ImageList>();
        list->width = width;
        list->height = height;
        list->masked = (flags & ILC_MASK) != 0;
        list->overlays.fill(-1);
        Registry& all = registry();
        const std::lock_guard guard(all.lock);
        const uintptr_t handle = all.next;
        all.next += 4;
        all.lists.emplace(handle, std::move(list));
        return reinterpret_cast<HIMAGELIST>(handle);
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

PLATFORM_API BOOL ImageList_Destroy(HIMAGELIST handle) noexcept
{
    Registry& all = registry();
    // The list leaves the map under the lock but is freed only when gone goes out of scope, after
    // the lock is released.
    std::unique_ptr<ImageList> gone;
    {
        const std::lock_guard guard(all.lock);
        const auto found = all.lists.find(reinterpret_cast<uintptr_t>(handle));
        if (found == all.lists.end()) {
            platform::make_win32_error(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        gone = std::move(found->second);
        all.lists.erase(found);
    }
    return TRUE;
}

// Adds every whole image of the bitmap and returns the first new index, or -1. Where a mask bitmap
// is given and the list is masked, the mask's white (or set) pixels become clear.
PLATFORM_API int ImageList_Add(HIMAGELIST handle, HBITMAP image, HBITMAP mask) noexcept
{
    ImageList* list = list_of(handle);
    // The bitmaps are pinned while they are read: another thread may delete them.
    const Pinned<Bitmap> bitmap(image);
    if (list == nullptr || !bitmap)
        return -1;
    std::optional<Pinned<Bitmap>> mask_bitmap;
    // An unmasked list ignores the mask bitmap and never pins it.
    if (mask != nullptr && list->masked) {
        mask_bitmap.emplace(mask);
        if (!*mask_bitmap)
            return -1;
    }
    try {
        return add_images(*list, *bitmap, mask_bitmap.has_value() ? mask_bitmap->get() : nullptr,
                          [](uint32_t, std::optional<uint32_t> mask_pixel) {
                              return mask_pixel.has_value() && *mask_pixel == 0x00FFFFFFu;
                          });
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
}

PLATFORM_API int ImageList_AddMasked(HIMAGELIST handle, HBITMAP image,
                                     COLORREF mask_colour) noexcept
{
    ImageList* list = list_of(handle);
    const Pinned<Bitmap> bitmap(image);
    if (list == nullptr || !bitmap)
        return -1;
    const bool masked = list->masked;
    // Pixels exactly equal to the key, converted by pixel_of to the stored form, become clear. In
    // an unmasked list nothing is clear, and the key colour is kept as drawn.
    const uint32_t key = pixel_of(mask_colour & 0x00FFFFFFu);
    try {
        return add_images(*list, *bitmap, nullptr,
                          [masked, key](uint32_t colour, std::optional<uint32_t>) {
                              return masked && colour == key;
                          });
    } catch (const std::bad_alloc&) {
        platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
}

// A bad handle reads as zero images, with ERROR_INVALID_HANDLE set by list_of.
PLATFORM_API int ImageList_GetImageCount(HIMAGELIST handle) noexcept
{
    const ImageList* list = list_of(handle);
    return list != nullptr ? list->count : 0;
}

PLATFORM_API BOOL ImageList_GetIconSize(HIMAGELIST handle, int* width, int* height) noexcept
{
    const ImageList* list = list_of(handle);
    if (list == nullptr)
        return FALSE;
    // Both out pointers are required; a null one fails without writing either.
    if (width == nullptr || height == nullptr) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *width = list->width;
    *height = list->height;
    return TRUE;
}

PLATFORM_API BOOL ImageList_SetOverlayImage(HIMAGELIST handle, int image, int overlay) noexcept
{
    ImageList* list = list_of(handle);
    if (list == nullptr)
        return FALSE;
    // Overlay numbers run 1..15 because slot 0 stays empty. Image -1 clears a slot, and an image
    // at or beyond count is refused.
    if (overlay < 1 || overlay >= kOverlays || image < -1 || image >= list->count) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    list->overlays[static_cast<size_t>(overlay)] = image;
    return TRUE;
}

// Draws one image at logical (x, y) on the DC's surface, pixel by pixel through the DC's origin
// mapping and clip. Returns FALSE only for a bad handle, DC or image index.
PLATFORM_API BOOL ImageList_DrawEx(HIMAGELIST handle, int image, HDC hdc, int x, int y, int width,
                                   int height, COLORREF background, COLORREF foreground,
                                   UINT style) noexcept
{
    const ImageList* list = list_of(handle);
    DeviceContext* dc = object_of_kind<DeviceContext>(hdc);
    if (list == nullptr || dc == nullptr)
        return FALSE;
    // Recording happens before the image index is checked, so a refused call is still recorded.
    if (dc->is_recording()) [[unlikely]]
        dc->record("ImageList_DrawEx(%d, %d, %d, %d, %d, 0x%08X, 0x%08X, 0x%X)", image, x, y, width,
                   height, background, foreground, style);
    if (image < 0 || image >= list->count) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Zero or negative sizes mean the image's full size, and larger ones are cut to it: width 40
    // on a 16-wide list draws 16 columns.
    const int w = width > 0 ? std::min(width, list->width) : list->width;
    const int h = height > 0 ? std::min(height, list->height) : list->height;
    // A transparent draw leaves the destination under masked-out pixels as it was; otherwise those
    // pixels take the background colour.
    const bool transparent =
        (style & ILD_TRANSPARENT) != 0 || background == CLR_NONE || background == CLR_DEFAULT;
    const uint32_t fill = pixel_of(background & 0x00FFFFFFu);
    int quarters = 0;
    uint32_t blend = 0;
    // If both blend bits are set, ILD_BLEND50 wins. A CLR_NONE foreground turns blending off.
    if ((style & (ILD_BLEND25 | ILD_BLEND50)) != 0 && foreground != CLR_NONE) {
        quarters = (style & ILD_BLEND50) != 0 ? 2 : 1;
        blend = pixel_of(foreground == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT)
                                                   : foreground & 0x00FFFFFFu);
    }
    // Bits 8..11 pick the slot, so style 0x0200 gives slot 2. Slot 0 is always -1, so a style
    // without overlay bits draws no overlay.
    const size_t overlay_slot = (style & ILD_OVERLAYMASK) >> 8;
    const int overlay = list->overlays[overlay_slot];
    const size_t size = list->image_size();
    const size_t base = static_cast<size_t>(image) * size;
    // An overlay slot holding -1, or an index outside 0..count-1, gives SIZE_MAX, meaning no
    // overlay.
    const size_t over =
        overlay >= 0 && overlay < list->count ? static_cast<size_t>(overlay) * size : SIZE_MAX;
    const Surface& surface = dc->surface();
    // A DC without pixels draws nothing but still succeeds.
    if (surface.is_empty())
        return TRUE;
    // Device coordinates are 64-bit, so adding row and column cannot overflow before the bounds
    // tests.
    const int64_t left = dc->device_x(x);
    const int64_t top = dc->device_y(y);
    for (int row = 0; row < h; ++row) {
        const int64_t py = top + row;
        if (py < 0 || py >= surface.height)
            continue;
        for (int column = 0; column < w; ++column) {
            const int64_t px = left + column;
            if (px < 0 || px >= surface.width)
                continue;
            const auto sx = static_cast<int>(px);
            const auto sy = static_cast<int>(py);
            // Pixels outside the DC's clip are skipped.
            if (!surface.visible(sx, sy))
                continue;
            // Offsets use the list's full width even when w is cut, so a smaller draw takes the
            // image's left columns and top rows.
            const size_t at = static_cast<size_t>(row) * static_cast<size_t>(list->width) +
                              static_cast<size_t>(column);
            std::optional<uint32_t> colour;
            if (list->mask[base + at] != 0)
                colour = quarters > 0 ? blended(list->pixels[base + at], blend, quarters)
                                      : list->pixels[base + at];
            else if (!transparent)
                colour = fill;
            // The overlay goes over the image, always through its mask.
            if (over != SIZE_MAX && list->mask[over + at] != 0)
                colour = quarters > 0 ? blended(list->pixels[over + at], blend, quarters)
                                      : list->pixels[over + at];
            // Pixels left without a colour (masked out and transparent, with no overlay pixel)
            // keep the destination. The others are converted to the surface's pixel form with its
            // alpha bits ORed in.
            if (colour.has_value())
                *surface.pixel(sx, sy) = surface.device_pixel(colour_of(*colour)) | surface.alpha;
        }
    }
    return TRUE;
}
}

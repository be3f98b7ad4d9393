// CopyImage for bitmaps: a new bitmap of the same kind with the same pixels (or scaled
// to the size asked for).

#include "gdi/gdi_objects.h"
#include "gdi/gdi_raster.h"
#include "kernel/make_win32_error.h"
#include "platform/user_paint.h"

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace platform::gdi;

extern "C" {

PLATFORM_API HANDLE CopyImage(HANDLE image, UINT type, int width, int height, UINT flags) noexcept
{
    if (type != IMAGE_BITMAP || width < 0 || height < 0) {
        platform::make_win32_error(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Another thread may delete the source while it is copied.
    const Pinned<Bitmap> source(image);
    if (!source || source->pixels() == nullptr) {
        platform::make_win32_error(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const int new_width = width != 0 ? width : source->width();
    const int new_height = height != 0 ? height : source->height();
    std::unique_ptr<Bitmap> copy = make_dib(new_width, new_height, source->top_down());
    if (copy == nullptr)
        return nullptr;
    if (source->is_mono()) {
        uint8_t* packed = nullptr;
        if (source->packed() != nullptr) {
            packed = static_cast<uint8_t*>(std::calloc(
                static_cast<size_t>(copy->packed_stride()) * static_cast<size_t>(new_height), 1));
            if (packed == nullptr) {
                platform::make_win32_error(ERROR_NOT_ENOUGH_MEMORY);
                return nullptr;
            }
        }
        copy->make_mono(source->palette()[0], source->palette()[1], packed);
    }
    // Nearest pixel: the copy of a drag image or an icon, never a smoothed picture.
    const Surface from = source->surface();
    const Surface to = copy->surface();
    for (int y = 0; y < new_height; ++y) {
        const int source_y = static_cast<int>(int64_t{y} * from.height / new_height);
        if (new_width == from.width) {
            std::memcpy(to.pixel(0, y), from.pixel(0, source_y),
                        static_cast<size_t>(new_width) * 4);
            continue;
        }
        for (int x = 0; x < new_width; ++x)
            *to.pixel(x, y) =
                *from.pixel(static_cast<int>(int64_t{x} * from.width / new_width), source_y);
    }
    if (copy->packed() != nullptr)
        copy->pixels_to_packed();
    if (source->is_dib_section())
        copy->set_dib_section();
    const HGDIOBJ handle = add_object(std::move(copy));
    if (handle != nullptr && (flags & LR_COPYDELETEORG) != 0)
        DeleteObject(image);
    return handle;
}
}

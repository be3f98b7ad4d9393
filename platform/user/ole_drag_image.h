// The drag image that the drag-source helper keeps with a data object: a datum of the
// registered format "DragImageBits" in global memory, owned by the data object, so
// that the image lives exactly as long as the data it shows.
//
// The block: five 32-bit words in this machine's order (width, height, hot-spot x,
// hot-spot y, colour key as COLORREF), then width x height pixels 0xAARRGGBB, top row
// first. It never leaves the process: drags between programs leave the format out.
#ifndef PLATFORM_USER_OLE_DRAG_IMAGE_H
#define PLATFORM_USER_OLE_DRAG_IMAGE_H

#include "platform/com.h"

#include <QtGui/QImage>

#include <optional>

namespace platform::user {

// The format's number ("DragImageBits", registered on first use); 0 without memory.
UINT drag_image_format() noexcept;

struct DragImage {
    QImage image; // ARGB32: the colour key's pixels are transparent
    POINT hot_spot{};
};

// The image kept with the data object, or none (no image, or a block whose size does
// not match its header).
std::optional<DragImage> drag_image_of(IDataObject* data);

}

#endif

// The placement of a bitmap in an image's box by scale flags, shared by the button
// and scaled images: which part of the bitmap is taken and where in the port it goes.
// All divisions truncate towards zero; products are taken in 64 bits.

#include "gui/classes/image_classes_internal.h"

#include <algorithm>
#include <limits>

namespace {

int32_t clamped(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

RectangleBox box_at(int64_t x, int64_t y, int64_t width, int64_t height)
{
    return RectangleBox{clamped(x), clamped(y), clamped(x + width), clamped(y + height)};
}

bool has(uint32_t flags, uint32_t flag)
{
    return (flags & flag) != 0;
}

// Steps of the target size in one dimension at a time: bw by bh into W by H.
struct Target {
    int64_t width;
    int64_t height;
};

// The aspect ratio decides one of the two sizes: with both sizes given the bitmap fits
// inside them, with one given the other follows.
void keep_aspect(Target& target, int64_t bw, int64_t bh, uint32_t flags, bool cut)
{
    int64_t dw = has(flags, ScaleBoxHeight | ScaleRelHeight) ? bw * target.height / bh : 0;
    int64_t dh = has(flags, ScaleBoxWidth | ScaleRelWidth) ? bh * target.width / bw : 0;
    if (cut) {
        dw &= 0xFFFF;
        dh &= 0xFFFF;
    } else {
        dw = clamped(dw);
        dh = clamped(dh);
    }
    const bool both = (has(flags, ScaleBoxWidth) && has(flags, ScaleBoxHeight)) ||
                      (has(flags, ScaleRelWidth) && has(flags, ScaleRelHeight));
    const int64_t by_width = dw * target.height;
    const int64_t by_height = dh * target.width;
    if (both ? by_width < by_height : by_width > by_height)
        target.width = dw;
    else
        target.height = dh;
}

// A target larger than the box takes the middle part of the bitmap that fits.
void cut_to_box(int64_t& target, int64_t box, int64_t bitmap, int64_t& from, int64_t& size)
{
    if (target > box && target >= 1) {
        size = bitmap * box / target;
        target = box;
        from = bitmap / 2 - size / 2;
    } else {
        from = 0;
        size = bitmap;
    }
}

}

namespace osmark {

Placement place_bitmap(const DrawBox& box, int32_t bitmap_width, int32_t bitmap_height,
                       uint32_t flags, int32_t relative_width, int32_t relative_height,
                       bool cut_aspect_sizes)
{
    const int64_t x = box.x;
    const int64_t y = box.y;
    const int64_t w = box.width;
    const int64_t h = box.height;
    const int64_t bw = bitmap_width;
    const int64_t bh = bitmap_height;
    Placement placement{};
    if ((flags & ~uint32_t{ScaleKeepAspect}) == 0) {
        // Natural size, centred; the middle of a bitmap larger than the box.
        const int64_t cw = std::min(bw, w);
        const int64_t ch = std::min(bh, h);
        placement.source = box_at(bw / 2 - cw / 2, bh / 2 - ch / 2, cw, ch);
        placement.destination = box_at(x + w / 2 - cw / 2, y + h / 2 - ch / 2, cw, ch);
        return placement;
    }
    Target target{has(flags, ScaleBoxWidth) ? w : bw, has(flags, ScaleBoxHeight) ? h : bh};
    if (has(flags, ScaleRelWidth) && relative_width != 0)
        target.width = clamped(target.width * w / relative_width);
    if (has(flags, ScaleRelHeight) && relative_height != 0)
        target.height = clamped(target.height * h / relative_height);
    if (has(flags, ScaleKeepAspect) && bw != 0 && bh != 0)
        keep_aspect(target, bw, bh, flags, cut_aspect_sizes);
    int64_t sx = 0;
    int64_t sy = 0;
    int64_t sw = bw;
    int64_t sh = bh;
    cut_to_box(target.height, h, bh, sy, sh);
    cut_to_box(target.width, w, bw, sx, sw);
    placement.source = box_at(sx, sy, sw, sh);
    placement.destination = box_at(x + w / 2 - target.width / 2, y + h / 2 - target.height / 2,
                                   target.width, target.height);
    return placement;
}

}

// "imageclass": the base of every image class. It keeps the position, size, data and
// pens that all images share, draws its data as a bitmap at its natural size, and
// hit-tests and erases its box. Also the helpers that the image classes share.

#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/image_classes_internal.h"
#include "osmark/blits.h"

#include <algorithm>
#include <limits>

namespace osmark {

// Widens to 64 bits so the sum cannot overflow, then clamps it to the 32-bit range. For example, a
// = 2147483600 and b = 100 give 2147483700, which comes back as 2147483647.
int32_t add_coordinates(int32_t a, int64_t b)
{
    const int64_t sum = int64_t{a} + b;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The offsets of the message are added to the image's left and top with clamping. For example,
// imd_X = 5 and left = 10 give x = 15.
DrawBox draw_box(const ImageInstance& image, const ImageDrawMsg& message)
{
    DrawBox box{add_coordinates(word_value(message.imd_X), image.left),
                add_coordinates(word_value(message.imd_Y), image.top), image.width, image.height};
    // Only a framed draw takes its size from the message. Any other draw keeps the image's own
    // width and height and never reads imd_Width or imd_Height.
    if (message.MethodID == IM_DRAWFRAME) {
        box.width = word_value(message.imd_Width);
        box.height = word_value(message.imd_Height);
    }
    return box;
}

// The right and bottom edges lie one past the box. For example, {10, 20, 5, 3} becomes {10, 20,
// 15, 23}; the clamp keeps edges near the limit from wrapping.
RectangleBox rectangle_of(const DrawBox& box)
{
    return RectangleBox{box.x, box.y, add_coordinates(box.x, box.width),
                        add_coordinates(box.y, box.height)};
}

// Only the low 16 bits are read as a signed value. For example, 0x10005 gives 5, and 0x8000 reads
// as -32768, which gives 0.
int16_t relative_size(uintptr_t data)
{
    const auto value = static_cast<int16_t>(static_cast<uint16_t>(data));
    return value < 0 ? int16_t{0} : value;
}

// The sizes go through uint32_t, so a negative size arrives as its 32-bit pattern, which
// word_value on the receiving side turns back into the same signed value. The OM_SET goes to the
// superclass, so cl's own OM_SET handling is not run.
uintptr_t set_super_size(Class* cl, Object* object, int32_t width, int32_t height)
{
    TagItem tags[] = {{IA_Width, static_cast<uintptr_t>(static_cast<uint32_t>(width))},
                      {IA_Height, static_cast<uintptr_t>(static_cast<uint32_t>(height))},
                      {TagEnd, 0}};
    SetMsg message = {OM_SET, tags, nullptr};
    return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&message));
}

// GetTagData falls back to the bitmap's size, so a width or height found in the tags wins over the
// bitmap.
uintptr_t set_super_size_of(Class* cl, Object* object, const BitMap& bitmap, TagItem* tags)
{
    return set_super_size(
        cl, object, word_value(GetTagData(IA_Width, static_cast<uint32_t>(bitmap.bm_Width), tags)),
        word_value(GetTagData(IA_Height, static_cast<uint32_t>(bitmap.bm_Height), tags)));
}

// Returning true tells the caller that the tag was used. The relative sizes pass through
// relative_size, so they are never stored negative.
bool apply_scale_attribute(ScaleAttributes& scale, const TagItem& item)
{
    switch (item.ti_Tag) {
    case IA_ScaleFlags:
        scale.scale_flags = static_cast<uint32_t>(item.ti_Data);
        return true;
    case IA_ScaleRelWidth:
        scale.relative_width = relative_size(item.ti_Data);
        return true;
    case IA_ScaleRelHeight:
        scale.relative_height = relative_size(item.ti_Data);
        return true;
    default:
        return false;
    }
}

// The relative sizes come back as 16-bit unsigned words. Since they are stored as non-negative
// values, a stored 5 reads back as 5.
bool get_scale_attribute(const ScaleAttributes& scale, const GetAttrMsg& get)
{
    uintptr_t value = 0;
    switch (get.gm_AttrID) {
    case IA_ScaleFlags:
        value = scale.scale_flags;
        break;
    case IA_ScaleRelWidth:
        value = static_cast<uint16_t>(scale.relative_width);
        break;
    case IA_ScaleRelHeight:
        value = static_cast<uint16_t>(scale.relative_height);
        break;
    default:
        return false;
    }
    // A null storage pointer still answers true, so the attribute counts as known even though
    // nothing is written.
    if (get.gm_Storage != nullptr)
        *get.gm_Storage = value;
    return true;
}

}

namespace {

using osmark::ImageInstance;
using osmark::word_value;

ImageInstance* image_instance_of(Class* cl, Object* object)
{
    return static_cast<ImageInstance*>(INST_DATA(cl, object));
}

// Stores the tags of this class; true when any was met.
bool apply_tags(ImageInstance& image, TagItem* tags)
{
    // This becomes the OM_SET answer, so an OM_SET with only foreign tags returns 0.
    bool met = false;
    TagItem* cursor = tags;
    while (const TagItem* item = NextTagItem(&cursor)) {
        const uintptr_t data = item->ti_Data;
        switch (item->ti_Tag) {
        case IA_Left:
            image.left = word_value(data);
            break;
        case IA_Top:
            image.top = word_value(data);
            break;
        case IA_Width:
            image.width = word_value(data);
            break;
        case IA_Height:
            image.height = word_value(data);
            break;
        case IA_Data:
            image.data = reinterpret_cast<void*>(data);
            break;
        case IA_FGPen:
            image.foreground = static_cast<Colour>(data);
            break;
        case IA_BGPen:
            image.background = static_cast<Colour>(data);
            break;
        case IA_TransPen:
            image.transparent = static_cast<Colour>(data);
            break;
        default:
            // Foreign tags skip the met flag below and are otherwise ignored here.
            continue;
        }
        met = true;
    }
    return met;
}

// The defaults are set before apply_tags, so IA_BGPen and IA_TransPen in the creation tags replace
// them. The depth is never set from a tag.
uintptr_t new_image(Class* cl, Object* object, Msg* message)
{
    return osmark::new_instance<ImageInstance>(cl, object, message,
                                               [](ImageInstance& image, TagItem* tags) {
                                                   image.depth = osmark::kObjectImageDepth;
                                                   image.background = 0xFFFFFF;
                                                   image.transparent = ColourNone;
                                                   apply_tags(image, tags);
                                               });
}

// Position and size read back as their low 16 bits, the rest whole.
uintptr_t get_image_attribute(const ImageInstance& image, const GetAttrMsg& message)
{
    // A left of -3, for example, reads back as 0xFFFD.
    uintptr_t value = 0;
    auto low_16 = [](int32_t field) { return uintptr_t{static_cast<uint16_t>(field)}; };
    switch (message.gm_AttrID) {
    case IA_Left:
        value = low_16(image.left);
        break;
    case IA_Top:
        value = low_16(image.top);
        break;
    case IA_Width:
        value = low_16(image.width);
        break;
    case IA_Height:
        value = low_16(image.height);
        break;
    case IA_Data:
        value = reinterpret_cast<uintptr_t>(image.data);
        break;
    case IA_FGPen:
        value = image.foreground;
        break;
    case IA_BGPen:
        value = image.background;
        break;
    case IA_TransPen:
        value = image.transparent;
        break;
    // Unknown attributes answer 0 here and are not passed on to rootclass.
    default:
        return 0;
    }
    if (message.gm_Storage != nullptr)
        *message.gm_Storage = value;
    return 1;
}

// The data bitmap at its natural size at (x + left, y + top).
void draw(const ImageInstance& image, const ImageDrawMsg& message)
{
    // The drawn size comes from the bitmap, not from the image's width and height. For example,
    // with imd_X = 4, left = 10 and a 16 by 8 bitmap, x runs from 14 to 30.
    auto* bitmap = static_cast<BitMap*>(image.data);
    if (message.imd_RPort == nullptr || EmptyBitMap(bitmap) != 0)
        return;
    const int32_t x = osmark::add_coordinates(word_value(message.imd_X), image.left);
    const int32_t y = osmark::add_coordinates(word_value(message.imd_Y), image.top);
    const RectangleBox destination{x, y, osmark::add_coordinates(x, bitmap->bm_Width),
                                   osmark::add_coordinates(y, bitmap->bm_Height)};
    const RectangleBox source{0, 0, bitmap->bm_Width, bitmap->bm_Height};
    // Pixels of the image's transparent colour are passed as the colour to leave out. The default
    // is ColourNone.
    BltBitMapRastPort(message.imd_RPort, &destination, bitmap, &source, image.transparent);
}

// Both ends included; a size given with the message is not used.
uintptr_t hit(const ImageInstance& image, const ImageHitMsg& message)
{
    // The comparison is done in 64 bits, so left + width cannot overflow. Because both ends count,
    // an image 10 wide at left 0 is also hit at x = 10.
    const int64_t x = word_value(message.imh_X);
    const int64_t y = word_value(message.imh_Y);
    const bool inside = image.left <= x && x <= int64_t{image.left} + image.width &&
                        image.top <= y && y <= int64_t{image.top} + image.height;
    return inside ? 1 : 0;
}

void erase(const ImageInstance& image, const ImageEraseMsg& message)
{
    if (message.ime_RPort == nullptr)
        return;
    // The erased box uses the image's own width and height, offset like a draw. When there is no
    // port, nothing is done.
    const int32_t x = osmark::add_coordinates(word_value(message.ime_X), image.left);
    const int32_t y = osmark::add_coordinates(word_value(message.ime_Y), image.top);
    EraseRect(message.ime_RPort, x, y, osmark::add_coordinates(x, image.width),
              osmark::add_coordinates(y, image.height));
}

uintptr_t dispatch_image(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return new_image(cl, object, message);
    case OM_SET:
        // OM_SET is answered here and not passed to rootclass. It returns 1 only when one of this
        // class's tags was met.
        return apply_tags(*image_instance_of(cl, object),
                          reinterpret_cast<SetMsg*>(message)->sm_AttrList)
                   ? 1
                   : 0;
    case OM_GET:
        return get_image_attribute(*image_instance_of(cl, object),
                                   *reinterpret_cast<GetAttrMsg*>(message));
    case IM_DRAW:
        draw(*image_instance_of(cl, object), *reinterpret_cast<ImageDrawMsg*>(message));
        return 0;
    case IM_HITTEST:
    case IM_HITFRAME:
        // A hit test and a framed hit test take the same path, so any size in the message does not
        // matter.
        return hit(*image_instance_of(cl, object), *reinterpret_cast<ImageHitMsg*>(message));
    case IM_ERASE:
    case IM_ERASEFRAME:
        erase(*image_instance_of(cl, object), *reinterpret_cast<ImageEraseMsg*>(message));
        return 0;
    case IM_DRAWFRAME:
        // The true class draws it as a plain draw, at the image's own size, unless it
        // answers the framed draw itself. The caller's message is changed on purpose.
        message->MethodID = IM_DRAW;
        // The message goes to the object itself, not to the superclass, so the object's own class
        // receives the plain draw. It falls back to the IM_DRAW case above only if no subclass
        // answers it.
        DoMethodA(object, message);
        return 0;
    // A frame-box query is answered with 0 and is not passed on.
    case IM_FRAMEBOX:
        return 0;
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupImageClass() noexcept
{
    // The class is public under its name, sits on rootclass, and carries an ImageInstance record
    // for each object.
    Class* cl =
        setup_public_class("imageclass", "rootclass", sizeof(ImageInstance), dispatch_image);
    // The GUI flag is set only when the class was actually made. A failed setup leaves nothing to
    // mark.
    if (cl != nullptr)
        cl->cl_Flags |= CLF_GUI;
}

}

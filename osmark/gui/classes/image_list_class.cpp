// "imagelistclass": many images of one size kept in strips, each strip one bitmap of
// strip-size images side by side with a slot record per image. Image i lies in strip
// i / strip size, slot i % strip size. Strips stand in the strips array at their own
// index, with empty entries before a strip made out of order; removing an image only
// frees its slot.

#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/image_classes_internal.h"
#include "osmark/array.h"
#include "osmark/blits.h"
#include "osmark/memory.h"

#include <algorithm>
#include <limits>

namespace {

constexpr uint32_t kSlotInUse = 0x1;
constexpr int32_t kDefaultStripSize = 32;
constexpr int32_t kCurrentImage = -1;  // the index that names the current image
constexpr int32_t kFirstFreeSlot = -1; // the index that asks for the first free slot

struct ImageSlot {
    uint32_t flags; // kSlotInUse
    Colour transparent;
};

struct ImageStrip {
    BitMap* bitmap;   // strip size x image width by image height
    ImageSlot* slots; // strip size records
};

struct ImageListInstance {
    Array* strips;      // ImageStrip pointers, owned; NULL before the first image
    int32_t strip_size; // images per strip
    int32_t count;      // slots in use
    int32_t width;      // of every image; below 0 until the first bitmap sets it
    int32_t height;
    int32_t current; // never negative
};

ImageListInstance* image_list_instance(Class* cl, Object* object)
{
    return static_cast<ImageListInstance*>(INST_DATA(cl, object));
}

// Where an image lies.
struct SlotIndex {
    uint32_t strip;
    int32_t slot;
};

SlotIndex slot_index(const ImageListInstance& list, int32_t index)
{
    return SlotIndex{static_cast<uint32_t>(index / list.strip_size), index % list.strip_size};
}

uint32_t strip_count(const ImageListInstance& list)
{
    return list.strips != nullptr ? ArrayGetCount(list.strips) : 0;
}

// The strip, or NULL where none has been made.
ImageStrip* strip_at(const ImageListInstance& list, uint32_t strip)
{
    if (strip >= strip_count(list))
        return nullptr;
    return reinterpret_cast<ImageStrip*>(ArrayGet(list.strips, strip));
}

// The index a message names: -1 stands for the current image where the method allows
// it; other negative indices name no image (-1 then as well).
int32_t named_index(const ImageListInstance& list, intptr_t word, bool minus_one_is_current)
{
    const int32_t index = osmark::word_value(word);
    if (index == kCurrentImage && minus_one_is_current)
        return list.current;
    return index;
}

void free_strip(ImageStrip* strip)
{
    if (strip == nullptr)
        return;
    FreeBitMap(strip->bitmap);
    FreeVec(strip->slots);
    FreeVec(strip);
}

void free_strips(ImageListInstance& list)
{
    for (uint32_t i = 0; i < strip_count(list); ++i)
        free_strip(strip_at(list, i));
    ArrayDelete(list.strips);
    list.strips = nullptr;
}

void remove_image(ImageListInstance& list, int32_t index)
{
    if (index < 0)
        return;
    const SlotIndex at = slot_index(list, index);
    ImageStrip* strip = strip_at(list, at.strip);
    if (strip == nullptr || (strip->slots[at.slot].flags & kSlotInUse) == 0)
        return;
    strip->slots[at.slot].flags &= ~kSlotInUse;
    --list.count;
}

// A new strip with white pixels and free slots.
ImageStrip* make_strip(const ImageListInstance& list)
{
    const int64_t width = int64_t{list.strip_size} * list.width;
    if (list.width < 1 || list.height < 1 || width > std::numeric_limits<int32_t>::max())
        return nullptr;
    auto* strip = static_cast<ImageStrip*>(CAllocVec(1, sizeof(ImageStrip)));
    if (strip == nullptr)
        return nullptr;
    strip->bitmap = AllocBitMap(static_cast<int32_t>(width), list.height, nullptr);
    strip->slots = static_cast<ImageSlot*>(
        CAllocVec(static_cast<uint32_t>(list.strip_size), sizeof(ImageSlot)));
    RastPort* port = strip->bitmap != nullptr ? AllocBitMapRastPort(strip->bitmap) : nullptr;
    if (port == nullptr || strip->slots == nullptr) {
        FreeBitMapRastPort(port);
        free_strip(strip);
        return nullptr;
    }
    const RectangleBox all{0, 0, strip->bitmap->bm_Width, strip->bitmap->bm_Height};
    RectFill(port, &all, 0xFFFFFF);
    FreeBitMapRastPort(port);
    for (int32_t i = 0; i < list.strip_size; ++i)
        strip->slots[i] = ImageSlot{0, ColourNone};
    return strip;
}

// The strip of an index, made when missing; NULL when memory runs out.
ImageStrip* ensure_strip(ImageListInstance& list, uint32_t index)
{
    if (ImageStrip* strip = strip_at(list, index); strip != nullptr)
        return strip;
    if (list.strips == nullptr) {
        list.strips = ArrayCreate();
        if (list.strips == nullptr)
            return nullptr;
    }
    ImageStrip* strip = make_strip(list);
    if (strip == nullptr)
        return nullptr;
    if (ArrayPut(list.strips, index, reinterpret_cast<uintptr_t>(strip)) == 0) {
        free_strip(strip);
        return nullptr;
    }
    return strip;
}

// The first free slot, a missing strip counting as free; after all the strips, the
// first slot of a new one. -1 past the index range.
int32_t first_free_slot(const ImageListInstance& list)
{
    const uint32_t strips = strip_count(list);
    for (uint32_t s = 0; s < strips; ++s) {
        const ImageStrip* strip = strip_at(list, s);
        for (int32_t slot = 0; slot < list.strip_size; ++slot) {
            if (strip == nullptr || (strip->slots[slot].flags & kSlotInUse) == 0) {
                const int64_t index = int64_t{s} * list.strip_size + slot;
                return index > std::numeric_limits<int32_t>::max() ? -1
                                                                   : static_cast<int32_t>(index);
            }
        }
    }
    const int64_t index = int64_t{strips} * list.strip_size;
    return index > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t>(index);
}

// The first bitmap added sets the size of every image where creation left it open.
void take_size(ImageListInstance& list, Object* object, const BitMap& bitmap)
{
    osmark::ImageInstance& image = *osmark::image_instance(object);
    if (list.width < 0) {
        list.width = bitmap.bm_Width;
        image.width = bitmap.bm_Width;
    }
    if (list.height < 0) {
        list.height = bitmap.bm_Height;
        image.height = bitmap.bm_Height;
    }
}

// Copies the bitmap into a slot, leaving out its pixels of the transparent colour.
void copy_into(const ImageListInstance& list, ImageStrip& strip, int32_t slot, BitMap* bitmap,
               Colour transparent)
{
    const int32_t x = slot * list.width;
    const int32_t w = std::min(list.width, bitmap->bm_Width);
    const int32_t h = std::min(list.height, bitmap->bm_Height);
    const RectangleBox destination{x, 0, x + w, h};
    const RectangleBox source{0, 0, w, h};
    BltBitMap(strip.bitmap, &destination, bitmap, &source, transparent);
}

enum class Copy {
    Add,  // replaces the slot's image and sets its transparent colour
    Paint // paints over it, leaving out the pixels of the message's colour
};

void put_image(ImageListInstance& list, Object* object, const ImageListMsg& message, Copy copy)
{
    int32_t index = named_index(list, message.ilm_Index, copy == Copy::Paint);
    if (index < kFirstFreeSlot)
        return;
    if (copy == Copy::Add && index != kFirstFreeSlot)
        remove_image(list, index);
    BitMap* bitmap = message.ilm_BitMap;
    if (EmptyBitMap(bitmap) != 0 || bitmap->bm_Width < 1 || bitmap->bm_Height < 1)
        return;
    take_size(list, object, *bitmap);
    if (index == kFirstFreeSlot) {
        index = first_free_slot(list);
        if (index < 0)
            return;
    }
    const SlotIndex at = slot_index(list, index);
    ImageStrip* strip = ensure_strip(list, at.strip);
    if (strip == nullptr)
        return;
    ImageSlot& slot = strip->slots[at.slot];
    const auto colour = static_cast<Colour>(message.ilm_Colour);
    copy_into(list, *strip, at.slot, bitmap, copy == Copy::Add ? ColourNone : colour);
    if (copy == Copy::Add)
        slot.transparent = colour;
    if ((slot.flags & kSlotInUse) == 0) {
        slot.flags |= kSlotInUse;
        ++list.count;
    }
}

// The whole slot stretched into the box at the message's position (the image's own
// left and top are not added), used or not.
void draw_slot(const ImageListInstance& list, int32_t index, RastPort* port, int32_t x, int32_t y,
               int32_t width, int32_t height)
{
    if (port == nullptr || index < 0 || width < 1 || height < 1)
        return;
    const SlotIndex at = slot_index(list, index);
    const ImageStrip* strip = strip_at(list, at.strip);
    if (strip == nullptr)
        return;
    const int32_t from = at.slot * list.width;
    const RectangleBox destination{x, y, osmark::add_coordinates(x, width),
                                   osmark::add_coordinates(y, height)};
    const RectangleBox source{from, 0, from + list.width, list.height};
    BltBitMapRastPort(port, &destination, strip->bitmap, &source,
                      strip->slots[at.slot].transparent);
}

// The size to draw: the image's, or for a framed draw the smaller of it and the
// message's.
struct DrawSize {
    int32_t width;
    int32_t height;
};

DrawSize draw_size(Object* object, bool framed, intptr_t width, intptr_t height)
{
    const osmark::ImageInstance& image = *osmark::image_instance(object);
    DrawSize size{image.width, image.height};
    if (framed) {
        size.width = std::min(size.width, osmark::word_value(width));
        size.height = std::min(size.height, osmark::word_value(height));
    }
    return size;
}

uintptr_t draw_current(const ImageListInstance& list, Object* object, const ImageDrawMsg& message)
{
    const DrawSize size =
        draw_size(object, message.MethodID == IM_DRAWFRAME, message.imd_Width, message.imd_Height);
    if (size.width < 0 || size.height < 0)
        return 1;
    draw_slot(list, list.current, message.imd_RPort, osmark::word_value(message.imd_X),
              osmark::word_value(message.imd_Y), size.width, size.height);
    return 0;
}

void draw_indexed(const ImageListInstance& list, Object* object, const ImageListDrawMsg& message)
{
    const DrawSize size =
        draw_size(object, message.MethodID == ILM_DRAWFRAME, message.ild_Width, message.ild_Height);
    draw_slot(list, osmark::word_value(message.ild_Index), message.ild_RPort,
              osmark::word_value(message.ild_X), osmark::word_value(message.ild_Y), size.width,
              size.height);
}

void take_current(ImageListInstance& list, TagItem* tags)
{
    if (const TagItem* item = FindTagItem(IMAGELISTA_Current, tags); item != nullptr)
        list.current = std::max(osmark::word_value(item->ti_Data), 0);
}

uintptr_t new_list(Class* cl, Object* object, Msg* message)
{
    return osmark::new_instance<ImageListInstance>(
        cl, object, message, [](ImageListInstance& list, TagItem* tags) {
            auto tag_value = [tags](Tag tag, int32_t fallback) {
                return osmark::word_value(GetTagData(tag, static_cast<uint32_t>(fallback), tags));
            };
            // A strip holds one image at least.
            list.strip_size = tag_value(IMAGELISTA_StripSize, kDefaultStripSize);
            if (list.strip_size < 1)
                list.strip_size = kDefaultStripSize;
            list.width = tag_value(IMAGELISTA_Width, -1);
            list.height = tag_value(IMAGELISTA_Height, -1);
            take_current(list, tags);
        });
}

uintptr_t get_image_list_attribute(Class* cl, Object* object, Msg* message)
{
    const auto* get = reinterpret_cast<GetAttrMsg*>(message);
    const ImageListInstance& list = *image_list_instance(cl, object);
    uintptr_t value = 0;
    switch (get->gm_AttrID) {
    case IMAGELISTA_Current:
        value = static_cast<uint32_t>(list.current);
        break;
    case IMAGELISTA_Count:
        value = static_cast<uint32_t>(list.count);
        break;
    default:
        return DoSuperMethodA(cl, object, message);
    }
    if (get->gm_Storage != nullptr)
        *get->gm_Storage = value;
    return 1;
}

uintptr_t dispatch_image_list(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return new_list(cl, object, message);
    case OM_DISPOSE:
        free_strips(*image_list_instance(cl, object));
        return DoSuperMethodA(cl, object, message);
    case OM_SET:
    case OM_UPDATE:
        take_current(*image_list_instance(cl, object),
                     reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        DoSuperMethodA(cl, object, message);
        return 0;
    case OM_GET:
        return get_image_list_attribute(cl, object, message);
    case IM_DRAW:
    case IM_DRAWFRAME:
        return draw_current(*image_list_instance(cl, object), object,
                            *reinterpret_cast<ImageDrawMsg*>(message));
    case ILM_REMOVE: {
        ImageListInstance& list = *image_list_instance(cl, object);
        remove_image(list,
                     named_index(list, reinterpret_cast<ImageListMsg*>(message)->ilm_Index, true));
        return 0;
    }
    case ILM_ADD:
        put_image(*image_list_instance(cl, object), object,
                  *reinterpret_cast<ImageListMsg*>(message), Copy::Add);
        return 0;
    case ILM_PAINT:
        put_image(*image_list_instance(cl, object), object,
                  *reinterpret_cast<ImageListMsg*>(message), Copy::Paint);
        return 0;
    case ILM_DRAW:
    case ILM_DRAWFRAME:
        draw_indexed(*image_list_instance(cl, object), object,
                     *reinterpret_cast<ImageListDrawMsg*>(message));
        return 0;
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupImageListClass() noexcept
{
    setup_public_class("imagelistclass", "imageclass", sizeof(ImageListInstance),
                       dispatch_image_list);
}

}

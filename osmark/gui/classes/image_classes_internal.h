// What the image classes share: imageclass's instance data, the reading of message
// words, the box a draw message gives, and the placement of a bitmap in a box.
#ifndef OSMARK_GUI_CLASSES_IMAGE_CLASSES_INTERNAL_H
#define OSMARK_GUI_CLASSES_IMAGE_CLASSES_INTERNAL_H

#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/images.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace osmark {

// imageclass's instance data. imageclass adds no offset below rootclass, so the object
// pointer is the address of this record, and its first seven fields are a plain
// Image's.
struct ImageInstance {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    uint16_t depth; // kObjectImageDepth, never changed
    void* data;     // IA_Data: a BitMap, a text or what a subclass keeps there; not owned
    Image* next;    // the plain chain word; 0 in objects
    Colour foreground;
    Colour background;
    Colour transparent;
};
static_assert(std::is_standard_layout_v<ImageInstance>);
static_assert(offsetof(ImageInstance, left) == offsetof(Image, im_Left));
static_assert(offsetof(ImageInstance, top) == offsetof(Image, im_Top));
static_assert(offsetof(ImageInstance, width) == offsetof(Image, im_Width));
static_assert(offsetof(ImageInstance, height) == offsetof(Image, im_Height));
static_assert(offsetof(ImageInstance, depth) == offsetof(Image, im_Depth));
static_assert(offsetof(ImageInstance, data) == offsetof(Image, im_BitMap));
static_assert(offsetof(ImageInstance, next) == offsetof(Image, im_Next));

constexpr uint16_t kObjectImageDepth = 0xFFFF;

// The imageclass data of an image object (the object pointer itself).
inline ImageInstance* image_instance(Object* object)
{
    return reinterpret_cast<ImageInstance*>(object);
}

// A message word that carries a 32-bit value: its low 32 bits, whether the caller
// widened a negative value with or without its sign.
inline int32_t word_value(uintptr_t word)
{
    return static_cast<int32_t>(static_cast<uint32_t>(word));
}
inline int32_t word_value(intptr_t word)
{
    return word_value(static_cast<uintptr_t>(word));
}

// Adds coordinates without overflow, held to the 32-bit range.
int32_t add_coordinates(int32_t a, int64_t b);

// The box of a draw message: (x + left, y + top) and the image's size, or the
// message's size for IM_DRAWFRAME when the class answers that method itself.
struct DrawBox {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
DrawBox draw_box(const ImageInstance& image, const ImageDrawMsg& message);
// The exclusive rectangle of a box.
RectangleBox rectangle_of(const DrawBox& box);

// Where a bitmap of bw by bh goes in a box (at least 1 by 1) by the scale flags and the
// reference sizes: the destination in the port and the source in the bitmap. With
// cut_aspect_sizes the sizes derived from the aspect ratio are cut to their low 16 bits.
struct Placement {
    RectangleBox destination;
    RectangleBox source;
};
Placement place_bitmap(const DrawBox& box, int32_t bitmap_width, int32_t bitmap_height,
                       uint32_t flags, int32_t relative_width, int32_t relative_height,
                       bool cut_aspect_sizes);

// The low 16 bits of tag data as a signed value; negative values give 0.
int16_t relative_size(uintptr_t data);

// Sets IA_Width and IA_Height through the superclass of cl.
uintptr_t set_super_size(Class* cl, Object* object, int32_t width, int32_t height);

// Sets IA_Width and IA_Height through the superclass of cl: those of the tags, else the
// size of bitmap.
uintptr_t set_super_size_of(Class* cl, Object* object, const BitMap& bitmap, TagItem* tags);

// The scale attributes, which scaleiclass and buttoniclass keep alike.
struct ScaleAttributes {
    int16_t relative_width;  // IA_ScaleRelWidth, never negative
    int16_t relative_height; // IA_ScaleRelHeight, never negative
    uint32_t scale_flags;    // IA_ScaleFlags
};

// Takes a tag of the scale attributes; false for any other tag.
bool apply_scale_attribute(ScaleAttributes& scale, const TagItem& item);

// Answers an OM_GET of a scale attribute; false, storing nothing, for any other.
bool get_scale_attribute(const ScaleAttributes& scale, const GetAttrMsg& get);

// A method of the library's own, sent by scaleiclass to the object it is making: the
// bitmap that sizes an image made without IA_Width or IA_Height. The message is
// {method, creation tag list}; scaleiclass answers the IA_Data bitmap, statescaleiclass
// the bitmap of state 0 of its IA_Data array.
constexpr uintptr_t kScaleSizingBitMap = 0x7FFF0201;
struct SizingBitMapMsg {
    uintptr_t MethodID;
    TagItem* sbm_AttrList;
};

}

#endif

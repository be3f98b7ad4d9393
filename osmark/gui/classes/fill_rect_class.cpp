// "fillrectclass": a rectangle filled with the background pen and an optional pattern
// bitmap, with an optional outline in the foreground pen.

#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/image_classes_internal.h"
#include "osmark/blits.h"

namespace {

using osmark::ImageInstance;

// One instance per fill rectangle. A nonzero outline makes each draw add a border in the
// foreground pen.
struct FillRectInstance {
    uint32_t outline; // IA_Outline
};

FillRectInstance* fill_rect_instance(Class* cl, Object* object)
{
    return static_cast<FillRectInstance*>(INST_DATA(cl, object));
}

// Stores the tags of this class; true when any was met. The pattern is kept as the
// image's data.
bool apply_fill_rect_tags(Class* cl, Object* object, TagItem* tags)
{
    bool met = false;
    TagItem* cursor = tags;
    while (const TagItem* item = NextTagItem(&cursor)) {
        switch (item->ti_Tag) {
        case IA_Outline:
            fill_rect_instance(cl, object)->outline = static_cast<uint32_t>(item->ti_Data);
            met = true;
            break;
        case IA_FillPattern:
            // The pattern is kept as the superclass's IA_Data, and draw_fill_rect reads it back as
            // image.data.
            SetSuperAttrs(cl, object, IA_Data, item->ti_Data);
            met = true;
            break;
        default:
            break;
        }
    }
    return met;
}

void draw_fill_rect(Class* cl, Object* object, const ImageDrawMsg& message)
{
    RastPort* port = message.imd_RPort;
    const ImageInstance& image = *osmark::image_instance(object);
    const osmark::DrawBox box = osmark::draw_box(image, message);
    // Nothing is drawn without a port or when the box has no width or height.
    if (port == nullptr || box.width < 1 || box.height < 1)
        return;
    const APenData pen = {0, 1, 0};
    SetAPenData(port, &pen);
    auto* pattern = static_cast<BitMap*>(image.data);
    // An empty bitmap counts as no pattern. Its transparent colour then becomes ColourNone and the
    // fill is always drawn.
    if (EmptyBitMap(pattern) != 0)
        pattern = nullptr;
    const Colour transparent = pattern != nullptr ? image.transparent : ColourNone;
    const Colour fill = image.background;
    const RectangleBox area = osmark::rectangle_of(box);
    // An opaque pattern covers the box by itself; one with a transparent colour lets
    // the fill show through.
    if (fill != ColourNone && (pattern == nullptr || transparent != ColourNone))
        RectFill(port, &area, fill);
    if (pattern != nullptr)
        BltPattern(port, pattern, &area, transparent, 0);
    if (fill_rect_instance(cl, object)->outline != 0) {
        SetAPen(port, image.foreground);
        // The outline runs along the last column before area.x1 and the last row before area.y1.
        const int32_t right = osmark::add_coordinates(area.x1, -1);
        const int32_t bottom = osmark::add_coordinates(area.y1, -1);
        Move(port, box.x, box.y);
        Draw(port, right, box.y);
        Draw(port, right, bottom);
        Draw(port, box.x, bottom);
        Draw(port, box.x, box.y);
    }
}

uintptr_t dispatch_fill_rect(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<FillRectInstance>(
            cl, object, message, [cl](Object* image, FillRectInstance&, TagItem* tags) {
                apply_fill_rect_tags(cl, image, tags);
            });
    case OM_SET: {
        const uintptr_t result = DoSuperMethodA(cl, object, message);
        const bool met =
            apply_fill_rect_tags(cl, object, reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        // Adds 1 to the superclass's answer when any tag of this class was met, so the caller sees
        // that something changed.
        return result + (met ? 1 : 0);
    }
    case OM_GET: {
        const auto* get = reinterpret_cast<GetAttrMsg*>(message);
        if (get->gm_AttrID != IA_Outline)
            return DoSuperMethodA(cl, object, message);
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = fill_rect_instance(cl, object)->outline;
        return 1;
    }
    case IM_DRAW:
    case IM_DRAWFRAME:
        // IM_DRAW and IM_DRAWFRAME draw the same way, and both answer 0.
        draw_fill_rect(cl, object, *reinterpret_cast<ImageDrawMsg*>(message));
        return 0;
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupFillRectClass() noexcept
{
    // The Class pointer is not stored. fill_rect_instance reaches the data through the cl that
    // each dispatch receives.
    setup_public_class("fillrectclass", "imageclass", sizeof(FillRectInstance), dispatch_fill_rect);
}

}

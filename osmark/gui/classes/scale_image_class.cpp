// "scaleiclass" draws its IA_Data bitmap scaled into its box by its scale flags, with
// its transparent pen; "statescaleiclass" keeps a bitmap for each image state and draws
// the one of the state asked for as scaleiclass does. Neither owns its bitmaps.

#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/image_classes_internal.h"
#include "osmark/blits.h"

namespace {

using osmark::ImageInstance;

// ---- scaleiclass -----------------------------------------------------------------

using ScaleInstance = osmark::ScaleAttributes;

ScaleInstance* scale_instance(Class* cl, Object* object)
{
    return static_cast<ScaleInstance*>(INST_DATA(cl, object));
}

void apply_scale_tags(ScaleInstance& scale, TagItem* tags)
{
    TagItem* cursor = tags;
    while (const TagItem* item = NextTagItem(&cursor))
        osmark::apply_scale_attribute(scale, *item);
}

// Without a size in the tags the image takes the size of its bitmap; which bitmap
// that is the object's true class answers.
uintptr_t new_scale(Class* cl, Object* object, Msg* message)
{
    return osmark::new_instance<ScaleInstance>(
        cl, object, message, [cl](Object* image, ScaleInstance& scale, TagItem* tags) {
            osmark::SizingBitMapMsg sizing = {osmark::kScaleSizingBitMap, tags};
            const auto* bitmap =
                reinterpret_cast<const BitMap*>(DoMethodA(image, reinterpret_cast<Msg*>(&sizing)));
            if (bitmap != nullptr)
                osmark::set_super_size_of(cl, image, *bitmap, tags);
            apply_scale_tags(scale, tags);
        });
}

uintptr_t get_scale_attribute(Class* cl, Object* object, Msg* message)
{
    const auto& get = *reinterpret_cast<GetAttrMsg*>(message);
    if (osmark::get_scale_attribute(*scale_instance(cl, object), get))
        return 1;
    return DoSuperMethodA(cl, object, message);
}

void draw_scaled(Class* cl, Object* object, const ImageDrawMsg& message)
{
    const ImageInstance& image = *osmark::image_instance(object);
    const ScaleInstance& scale = *scale_instance(cl, object);
    const osmark::DrawBox box = osmark::draw_box(image, message);
    auto* bitmap = static_cast<BitMap*>(image.data);
    if (message.imd_RPort == nullptr || box.width < 1 || box.height < 1 || EmptyBitMap(bitmap) != 0)
        return;
    const osmark::Placement placement =
        osmark::place_bitmap(box, bitmap->bm_Width, bitmap->bm_Height, scale.scale_flags,
                             scale.relative_width, scale.relative_height, true);
    BltBitMapRastPort(message.imd_RPort, &placement.destination, bitmap, &placement.source,
                      image.transparent);
}

uintptr_t dispatch_scale(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return new_scale(cl, object, message);
    case OM_SET:
        DoSuperMethodA(cl, object, message);
        apply_scale_tags(*scale_instance(cl, object),
                         reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return 0;
    case OM_GET:
        return get_scale_attribute(cl, object, message);
    case IM_DRAW:
    case IM_DRAWFRAME:
        draw_scaled(cl, object, *reinterpret_cast<ImageDrawMsg*>(message));
        return 0;
    case osmark::kScaleSizingBitMap: {
        uintptr_t data = 0;
        GetAttr(IA_Data, object, &data);
        return data;
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

// ---- statescaleiclass ------------------------------------------------------------

constexpr size_t kStateCount = 7;

struct StateScaleInstance {
    BitMap* bitmaps[kStateCount]; // by ImageState; not owned
};

StateScaleInstance* state_instance(Class* cl, Object* object)
{
    return static_cast<StateScaleInstance*>(INST_DATA(cl, object));
}

// IA_Data: a NULL-terminated array of bitmaps for the states 0, 1, 2 ... in order; the
// states past its end keep their bitmaps.
void apply_state_tags(StateScaleInstance& states, TagItem* tags)
{
    TagItem* cursor = tags;
    while (const TagItem* item = NextTagItem(&cursor)) {
        if (item->ti_Tag != IA_Data || item->ti_Data == 0)
            continue;
        const auto* array = reinterpret_cast<BitMap* const*>(item->ti_Data);
        for (size_t state = 0; state < kStateCount && array[state] != nullptr; ++state)
            states.bitmaps[state] = array[state];
    }
}

// The state's own bitmap; disabled states fall back to the disabled one, every state to
// that of state 0.
BitMap* bitmap_for(const StateScaleInstance& states, uintptr_t state)
{
    if (state >= kStateCount)
        return states.bitmaps[ImageStateNormal];
    BitMap* bitmap = states.bitmaps[state];
    if (bitmap == nullptr &&
        (state == ImageStateDisabledSelected || state == ImageStateDisabledIndeterminate))
        bitmap = states.bitmaps[ImageStateDisabled];
    return bitmap != nullptr ? bitmap : states.bitmaps[ImageStateNormal];
}

uintptr_t dispatch_state_scale(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<StateScaleInstance>(cl, object, message, apply_state_tags);
    case OM_SET:
        DoSuperMethodA(cl, object, message);
        apply_state_tags(*state_instance(cl, object),
                         reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return 0;
    case IM_DRAW:
    case IM_DRAWFRAME: {
        BitMap* bitmap = bitmap_for(*state_instance(cl, object),
                                    reinterpret_cast<ImageDrawMsg*>(message)->imd_State);
        if (bitmap == nullptr)
            return 0;
        // The image keeps the bitmap drawn last as its data.
        osmark::image_instance(object)->data = bitmap;
        DoSuperMethodA(cl, object, message);
        return 0;
    }
    case osmark::kScaleSizingBitMap: {
        // An image made without a size takes that of the state-0 bitmap, not of the
        // array read as a bitmap.
        const auto* array = static_cast<BitMap* const*>(osmark::image_instance(object)->data);
        return array != nullptr ? reinterpret_cast<uintptr_t>(array[0]) : 0;
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupScaleIClass() noexcept
{
    setup_public_class("scaleiclass", "imageclass", sizeof(ScaleInstance), dispatch_scale);
}

void SetupStateScaleIClass() noexcept
{
    setup_public_class("statescaleiclass", "scaleiclass", sizeof(StateScaleInstance),
                       dispatch_state_scale);
}

}

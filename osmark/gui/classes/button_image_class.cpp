// "buttoniclass": a copy of a bitmap drawn as a button face, with a look for each
// state (moved when selected, embossed when disabled, on a chequer when
// indeterminate). The scale flags decide the box in which the picture is centred and
// which part of it is taken; the picture itself is never stretched.

#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/image_classes_internal.h"
#include "osmark/blits.h"

namespace {

struct ButtonInstance {
    osmark::ScaleAttributes scale;
    BitMap* copy; // of IA_Data; owned
};

ButtonInstance* instance_of(Class* cl, Object* object)
{
    return static_cast<ButtonInstance*>(INST_DATA(cl, object));
}

void apply_tags(ButtonInstance& button, TagItem* tags)
{
    TagItem* cursor = tags;
    while (const TagItem* item = NextTagItem(&cursor)) {
        if (item->ti_Tag != IA_Data) {
            osmark::apply_scale_attribute(button.scale, *item);
            continue;
        }
        const uintptr_t data = item->ti_Data;
        FreeBitMap(button.copy);
        button.copy = data != 0 ? CopyBitMap(reinterpret_cast<BitMap*>(data), nullptr) : nullptr;
    }
}

uintptr_t new_button(Class* cl, Object* object, Msg* message)
{
    return osmark::new_instance<ButtonInstance>(
        cl, object, message, [cl](Object* image, ButtonInstance& button, TagItem* tags) {
            uintptr_t data = 0;
            GetAttr(IA_Data, image, &data);
            if (const auto* bitmap = reinterpret_cast<const BitMap*>(data); bitmap != nullptr)
                osmark::set_super_size_of(cl, image, *bitmap, tags);
            apply_tags(button, tags);
            // The button draws its own copy of the picture: without it, it draws nothing.
            const bool copied = button.copy != nullptr || GetTagData(IA_Data, 0, tags) == 0;
            return copied ? osmark::Parts::Made : osmark::Parts::Missing;
        });
}

uintptr_t get_attribute(Class* cl, Object* object, Msg* message)
{
    const auto& get = *reinterpret_cast<GetAttrMsg*>(message);
    // Answered without a value stored: the button draws its disabled look itself.
    if (get.gm_AttrID == IA_SupportsDisable)
        return 1;
    if (osmark::get_scale_attribute(instance_of(cl, object)->scale, get))
        return 1;
    return DoSuperMethodA(cl, object, message);
}

// The flags of the state blit: 2 draws the picture, 1 moves it, 4 embosses it, 8
// chequers the background.
uint32_t blit_flags(uintptr_t state)
{
    switch (state) {
    case ImageStateSelected:
        return BlitStateDraw | BlitStatePressed;
    case ImageStateDisabled:
        return BlitStateDraw | BlitStateEmbossed;
    case ImageStateIndeterminate:
        return BlitStateDraw | BlitStateDithered;
    case ImageStateDisabledSelected:
        return BlitStateDraw | BlitStatePressed | BlitStateEmbossed | BlitStateDithered;
    case ImageStateDisabledIndeterminate:
        return BlitStateDraw | BlitStateEmbossed | BlitStateDithered;
    default:
        return BlitStateDraw;
    }
}

void draw(Class* cl, Object* object, const ImageDrawMsg& message)
{
    const ButtonInstance& button = *instance_of(cl, object);
    const osmark::DrawBox box = osmark::draw_box(*osmark::image_instance(object), message);
    BitMap* copy = button.copy;
    if (message.imd_RPort == nullptr || box.width < 1 || box.height < 1 || copy == nullptr)
        return;
    const osmark::Placement placement =
        osmark::place_bitmap(box, copy->bm_Width, copy->bm_Height, button.scale.scale_flags,
                             button.scale.relative_width, button.scale.relative_height, false);
    BltBitMapRastPortState(message.imd_RPort, &placement.destination, copy, &placement.source,
                           blit_flags(message.imd_State));
}

uintptr_t dispatch_button_image(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return new_button(cl, object, message);
    case OM_DISPOSE: {
        ButtonInstance* button = instance_of(cl, object);
        FreeBitMap(button->copy);
        button->copy = nullptr;
        return DoSuperMethodA(cl, object, message);
    }
    case OM_SET:
        DoSuperMethodA(cl, object, message);
        apply_tags(*instance_of(cl, object), reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return 0;
    case OM_GET:
        return get_attribute(cl, object, message);
    case IM_DRAW:
    case IM_DRAWFRAME:
        draw(cl, object, *reinterpret_cast<ImageDrawMsg*>(message));
        return 0;
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupButtonIClass() noexcept
{
    setup_public_class("buttoniclass", "imageclass", sizeof(ButtonInstance), dispatch_button_image);
}

}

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
    int16_t relative_width;  // IA_ScaleRelWidth, never negative
    int16_t relative_height; // IA_ScaleRelHeight, never negative
    uint32_t scale_flags;    // IA_ScaleFlags
    BitMap* copy;            // of IA_Data; owned
};

ButtonInstance* instance_of(Class* cl, Object* object)
{
    return static_cast<ButtonInstance*>(INST_DATA(cl, object));
}

void apply_tags(ButtonInstance& button, TagItem* tags)
{
    TagItem* cursor = tags;
    while (const TagItem* item = NextTagItem(&cursor)) {
        const uintptr_t data = item->ti_Data;
        switch (item->ti_Tag) {
        case IA_Data:
            FreeBitMap(button.copy);
            button.copy =
                data != 0 ? CopyBitMap(reinterpret_cast<BitMap*>(data), nullptr) : nullptr;
            break;
        case IA_ScaleFlags:
            button.scale_flags = static_cast<uint32_t>(data);
            break;
        case IA_ScaleRelWidth:
            button.relative_width = osmark::relative_size(data);
            break;
        case IA_ScaleRelHeight:
            button.relative_height = osmark::relative_size(data);
            break;
        default:
            break;
        }
    }
}

uintptr_t new_button(Class* cl, Object* object, Msg* message)
{
    return osmark::new_instance<ButtonInstance>(
        cl, object, message, [cl](Object* image, ButtonInstance& button, TagItem* tags) {
            uintptr_t data = 0;
            GetAttr(IA_Data, image, &data);
            if (const auto* bitmap = reinterpret_cast<const BitMap*>(data); bitmap != nullptr) {
                osmark::set_super_size(
                    cl, image,
                    osmark::word_value(
                        GetTagData(IA_Width, static_cast<uint32_t>(bitmap->bm_Width), tags)),
                    osmark::word_value(
                        GetTagData(IA_Height, static_cast<uint32_t>(bitmap->bm_Height), tags)));
            }
            apply_tags(button, tags);
            // The button draws its own copy of the picture: without it, it draws nothing.
            const bool copied = button.copy != nullptr || GetTagData(IA_Data, 0, tags) == 0;
            return copied ? osmark::Parts::Made : osmark::Parts::Missing;
        });
}

uintptr_t get_attribute(Class* cl, Object* object, Msg* message)
{
    const auto* get = reinterpret_cast<GetAttrMsg*>(message);
    const ButtonInstance& button = *instance_of(cl, object);
    uintptr_t value = 0;
    switch (get->gm_AttrID) {
    case IA_SupportsDisable:
        return 1;
    case IA_ScaleFlags:
        value = button.scale_flags;
        break;
    case IA_ScaleRelWidth:
        value = static_cast<uint16_t>(button.relative_width);
        break;
    case IA_ScaleRelHeight:
        value = static_cast<uint16_t>(button.relative_height);
        break;
    default:
        return DoSuperMethodA(cl, object, message);
    }
    if (get->gm_Storage != nullptr)
        *get->gm_Storage = value;
    return 1;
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
        osmark::place_bitmap(box, copy->bm_Width, copy->bm_Height, button.scale_flags,
                             button.relative_width, button.relative_height, false);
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

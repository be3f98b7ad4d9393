// "sysiclass": one of the system images, chosen by SYSIA_Which, drawn into the image's
// box. Every look draws from the one table of system images.

#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/image_classes_internal.h"
#include "gui/classes/system_images.h"
#include "osmark/blits.h"

namespace {

using osmark::SystemImage;
using osmark::SystemImageKind;
using osmark::SystemImageState;

// Index that a new instance starts with, and the one draw uses in place of any Which outside the
// table; in the table shown, index 6 is a frame entry.
constexpr int32_t kDefaultWhich = 6;

struct SysImageInstance {
    int32_t which = kDefaultWhich; // SYSIA_Which; drawn as kDefaultWhich out of the table's range
};

// Points at this class's own slice of the object's instance data, the SysImageInstance that OM_NEW
// set up.
SysImageInstance* instance_of(Class* cl, Object* object)
{
    return static_cast<SysImageInstance*>(INST_DATA(cl, object));
}

// Reads only SYSIA_Which and stores it without a range check, since draw clamps it. The result
// tells OM_SET and OM_UPDATE whether the tag was present.
bool apply_sys_image_tags(SysImageInstance& image, TagItem* tags)
{
    const TagItem* item = FindTagItem(SYSIA_Which, tags);
    if (item == nullptr)
        return false;
    image.which = osmark::word_value(item->ti_Data);
    return true;
}

// The frame state of an image state: bit 1 selected, 2 disabled, 4 indeterminate.
uint32_t frame_state(uintptr_t state)
{
    // Any other state, the normal one included, gives 0, so the frame is drawn neither selected
    // nor disabled.
    switch (state) {
    case ImageStateSelected:
        return FRAMESTATE_SELECTED;
    case ImageStateDisabled:
        return FRAMESTATE_DISABLED;
    case ImageStateIndeterminate:
        return FRAMESTATE_INDETERMINATE;
    case ImageStateDisabledSelected:
        return FRAMESTATE_DISABLED | FRAMESTATE_SELECTED;
    case ImageStateDisabledIndeterminate:
        return FRAMESTATE_DISABLED | FRAMESTATE_INDETERMINATE;
    default:
        return 0;
    }
}

// Draws in transparent mode with both edges and fill; the image state reaches DrawFrame only as
// the frame-state bits from frame_state.
void draw_frame(RastPort* port, const osmark::DrawBox& box, Frame* frame, uintptr_t state)
{
    const SizeBox size_box{box.x, box.y, box.width, box.height};
    SetDrMd(port, DrawModeTransparent);
    const APenData pen = {0, 1, 0};
    SetAPenData(port, &pen);
    DrawFrame(port, &size_box, frame, frame_state(state), FRAMEOPT_EDGES | FRAMEOPT_FILL);
}

void draw_bitmap(RastPort* port, const osmark::DrawBox& box, const SystemImage& entry,
                 uintptr_t state)
{
    // There are two fallbacks to the normal state: a state index at or past kSystemImageStates
    // (say 9 of 7), and a state whose bitmap is null.
    const SystemImageState* chosen =
        &entry.states[state < osmark::kSystemImageStates ? state : uintptr_t{ImageStateNormal}];
    if (chosen->bitmap == nullptr)
        chosen = &entry.states[ImageStateNormal];
    BitMap* bitmap = chosen->bitmap;
    // A bitmap that EmptyBitMap reports as empty draws nothing in any mode.
    if (EmptyBitMap(bitmap) != 0)
        return;
    const RectangleBox area = osmark::rectangle_of(box);
    // Patterns tile over the area and return before the size check below.
    if ((chosen->flags & osmark::kSystemImagePattern) != 0) {
        BltPattern(port, bitmap, &area, chosen->transparent, chosen->pattern_flags);
        return;
    }
    // Stretched and placed blits need a box of at least one pixel each way.
    if (box.width < 1 || box.height < 1)
        return;
    if ((chosen->flags & osmark::kSystemImageStretch) != 0) {
        BltBitMapRastPort(port, &area, bitmap, nullptr, chosen->transparent);
        return;
    }
    // With kSystemImageFit the bitmap is scaled into the box keeping its aspect ratio; with scale
    // 0 it keeps its own size, centred and cut to the box.
    const uint32_t scale = (chosen->flags & osmark::kSystemImageFit) != 0 ? ScaleFit : 0;
    const osmark::Placement placement =
        osmark::place_bitmap(box, bitmap->bm_Width, bitmap->bm_Height, scale, 0, 0, false);
    BltBitMapRastPort(port, &placement.destination, bitmap, &placement.source, chosen->transparent);
}

void draw(Class* cl, Object* object, const ImageDrawMsg& message)
{
    // system_image does not check its index, so Which is clamped first: both -1 and 70 become
    // kDefaultWhich.
    int32_t which = instance_of(cl, object)->which;
    if (which < 0 || which >= SYSTEM_IMAGE_COUNT)
        which = kDefaultWhich;
    const SystemImage& entry = osmark::system_image(which);
    RastPort* port = message.imd_RPort;
    // Without a rast port nothing is drawn.
    if (port == nullptr)
        return;
    const osmark::DrawBox box = osmark::draw_box(*osmark::image_instance(object), message);
    // Empty entries draw nothing; every entry is Empty when the table could not be filled.
    switch (entry.kind) {
    case SystemImageKind::Frame:
        draw_frame(port, box, entry.frame, message.imd_State);
        break;
    case SystemImageKind::BitMaps:
        draw_bitmap(port, box, entry, message.imd_State);
        break;
    case SystemImageKind::Empty:
        break;
    }
}

uintptr_t dispatch_sys_image(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        // Fills the shared table before an instance can draw; once the table is filled, later
        // calls return at once.
        osmark::fill_system_images();
        return osmark::new_instance<SysImageInstance>(
            cl, object, message,
            [](SysImageInstance& image, TagItem* tags) { apply_sys_image_tags(image, tags); });
    case OM_SET:
    case OM_UPDATE: {
        // The superclass handles its own attributes first; 1 is added to its result when
        // SYSIA_Which was among the tags.
        const uintptr_t result = DoSuperMethodA(cl, object, message);
        const bool met = apply_sys_image_tags(*instance_of(cl, object),
                                              reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return result + (met ? 1 : 0);
    }
    case IM_DRAW:
    case IM_DRAWFRAME:
        // Both draw methods take the same path and return 0.
        draw(cl, object, *reinterpret_cast<ImageDrawMsg*>(message));
        return 0;
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupSysIClass() noexcept
{
    // Registers "sysiclass" as a public subclass of "imageclass", with room for one
    // SysImageInstance in each object.
    setup_public_class("sysiclass", "imageclass", sizeof(SysImageInstance), dispatch_sys_image);
}

}

// "scrollgclass": a scroll bar built as a group of a "propgclass" knob and two arrow
// buttons. The buttons notify the prop with GA_Increment or GA_Decrement, so a press
// steps it one unit; the prop takes the scroller's id and target and so announces its
// top for the scroller.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/gadget_classes_internal.h"
#include "gui/classes/prop_groups_internal.h"

#include "osmark/bitmaps.h"
#include "osmark/classes.h"
#include "osmark/composite_gadgets.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/notify_classes.h"
#include "osmark/prop_gadgets.h"
#include "osmark/tags.h"
#include "osmark/windows.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

using osmark::prop_groups::filtered_copy;
using osmark::prop_groups::forward_tags;
using osmark::prop_groups::render_after_set;
using osmark::prop_groups::send_set;
using osmark::prop_groups::word;

// The sizes a scroller takes when it is made without GA_Width or GA_Height tags.
constexpr int32_t kDefaultScrollerWidth = 100;
constexpr int32_t kDefaultScrollerHeight = 24;
// The frame type given to the shared arrow frame when SCROLLA_ArrowFrame is absent.
constexpr int32_t kDefaultArrowFrame = 2;
// arrow_image makes each arrow 4 less than its bitmap on each side, but never more than this.
constexpr int32_t kLargestArrow = 8;
// The room a part that could not be made takes in the row.
constexpr int32_t kMissingPart = 20;
// The prop's room beyond the two buttons below which it is hidden.
constexpr int32_t kLeastPropRoom = 8;
// Each button's ICNA_Map renames the GA_ID it announces. The prop therefore receives GA_Increment
// or GA_Decrement, with the button's id as its value.
constexpr uint32_t kForwardId = 1;
constexpr uint32_t kBackId = 2;
constexpr uint32_t kPropId = 3;

// The pictures of the arrows, horizontal and vertical.
constexpr int32_t kBackLeft = 0;
constexpr int32_t kBackUp = 1;
constexpr int32_t kForwardRight = 2;
constexpr int32_t kForwardDown = 3;

constexpr TagItem kForwardMap[] = {{GA_ID, GA_Increment}, {TagEnd, 0}};
constexpr TagItem kBackMap[] = {{GA_ID, GA_Decrement}, {TagEnd, 0}};
// These tags are routed to the prop on set and answered by the prop on get. Because GA_ID is among
// them, the prop takes the scroller's id. On set they are also filtered out of what the group
// superclass sees.
constexpr Tag kForwarded[] = {PGA_Total, PGA_Visible, PGA_Top,  PGA_Freedom, GA_ID,
                              GA_Look,   ICNA_Target, ICNA_Map, TagEnd};

// The scroller owns the two images and the arrow frame and disposes of them in dispose_own_parts.
// The buttons and the prop are group members, so the superclass disposes of them. Any pointer here
// may be null when its part could not be made.
struct ScrollerData {
    Object* forward_image;
    Object* back_image;
    Object* arrow_frame;
    Object* prop;
    // The SCROLLA_Placement value, which placement_order reads.
    int32_t placement;
    // Kept rather than found by id among the members: the prop takes the scroller's own
    // id, which may be that of a button.
    Object* forward_button;
    Object* back_button;
};

ScrollerData& scroller_data(Object* object)
{
    // The data is found through the scrollgclass class pointer, so SetupScrollGClass must have run
    // first.
    return *static_cast<ScrollerData*>(INST_DATA(osmark::built_in_classes().scroller, object));
}

// ---- Parts -----------------------------------------------------------------------------

struct Geometry {
    bool horizontal;
    int32_t length;
    int32_t thickness;
    int32_t button_width;
    int32_t button_height;
};

// length runs along the axis and thickness across it. The buttons are square unless the length is
// under twice the thickness. For example, horizontal 100 by 24 gives 24 by 24 buttons, while 30 by
// 24 gives 15 by 24.
Geometry geometry_of(bool horizontal, int32_t width, int32_t height)
{
    Geometry geometry{horizontal, horizontal ? width : height, horizontal ? height : width, 0, 0};
    if (horizontal) {
        geometry.button_width = std::min(height, width / 2);
        geometry.button_height = height;
    } else {
        geometry.button_width = width;
        geometry.button_height = std::min(width, height / 2);
    }
    return geometry;
}

// The image fits its bitmap into at most 8 by 8 pixels, shrunk by 4. A 12 by 12 bitmap gives 8 by
// 8, and a 10 by 10 one gives 6 by 6.
Object* arrow_image(int32_t picture)
{
    BitMap* bitmap = GetImage(picture);
    const auto width = static_cast<int32_t>(GetBitMapAttr(bitmap, BMA_Width));
    const auto height = static_cast<int32_t>(GetBitMapAttr(bitmap, BMA_Height));
    return NewObject(nullptr, "scaleiclass", IA_ScaleFlags, ScaleFit, IA_Data, bitmap, IA_TransPen,
                     BitMapTransparentColour(bitmap), IA_Width, std::min(width - 4, kLargestArrow),
                     IA_Height, std::min(height - 4, kLargestArrow));
}

Object* arrow_button(const ScrollerData& data, Object* label, uint32_t id, const TagItem* map,
                     const Geometry& geometry, const TagItem* tags)
{
    // Both buttons share one frame image and target the prop. So data.arrow_frame and data.prop
    // must exist before this is called. GA_Immediate and GA_RelVerify come from the scroller's
    // tags and default to 0.
    return NewObject(nullptr, "frbuttonclass", GA_Image, data.arrow_frame, GA_LabelImage, label,
                     GA_Width, geometry.button_width, GA_Height, geometry.button_height, GA_ID, id,
                     GA_Immediate, GetTagData(GA_Immediate, 0, tags), GA_RelVerify,
                     GetTagData(GA_RelVerify, 0, tags), ICNA_Target, data.prop, ICNA_Map, map);
}

// The parts along the axis in the placement's order.
std::array<Object*, 3> placement_order(const ScrollerData& data, bool horizontal)
{
    Object* back = data.back_button;
    Object* forward = data.forward_button;
    Object* prop = data.prop;
    // Horizontal and vertical scrollers read the two placements mirrored.
    const int32_t start = horizontal ? 1 : 2;
    // For a horizontal scroller, placement 1 gives back, forward, prop and placement 2 gives prop,
    // back, forward. For a vertical one the two are swapped. Any other value puts the prop between
    // the buttons.
    if (data.placement == start)
        return {back, forward, prop};
    if (data.placement == 1 || data.placement == 2)
        return {prop, back, forward};
    return {back, prop, forward};
}

// Sizes and places the parts relative to the group and adds them in order.
void add_in_order(Object* scroller, const ScrollerData& data, const Geometry& geometry)
{
    // offset is the running position along the axis, relative to the group. The prop's length is
    // the whole length less two thicknesses. For horizontal 100 by 24 in the default order: back
    // sits at 0 with width 24, the prop at 24 with width 52, and forward at 76 with width 24.
    int32_t offset = 0;
    for (Object* part : placement_order(data, geometry.horizontal)) {
        if (part == nullptr) {
            // A missing part still advances the offset, so the parts after it keep their places.
            offset += kMissingPart;
            continue;
        }
        const bool is_prop = part == data.prop;
        const int32_t length =
            is_prop ? geometry.length - 2 * geometry.thickness
                    : (geometry.horizontal ? geometry.button_width : geometry.button_height);
        const int32_t across =
            is_prop ? geometry.thickness
                    : (geometry.horizontal ? geometry.button_height : geometry.button_width);
        const TagItem place[] = {{GA_Left, word(geometry.horizontal ? offset : 0)},
                                 {GA_Top, word(geometry.horizontal ? 0 : offset)},
                                 {GA_Width, word(geometry.horizontal ? length : across)},
                                 {GA_Height, word(geometry.horizontal ? across : length)},
                                 {TagEnd, 0}};
        // The part is sized without a context, before it joins the group.
        send_set(part, OM_SET, place, nullptr);
        MemberMsg add{OM_ADDMEMBER, part};
        DoMethodA(scroller, reinterpret_cast<Msg*>(&add));
        offset += length;
    }
}

// Parts that cannot be made are left out; the rest still make a scroller.
void build_scroller_parts(Object* scroller, const TagItem* tags)
{
    ScrollerData& data = scroller_data(scroller);
    const auto width = static_cast<int32_t>(GetTagData(GA_Width, kDefaultScrollerWidth, tags));
    const auto height = static_cast<int32_t>(GetTagData(GA_Height, kDefaultScrollerHeight, tags));
    // Only PROP_FREEHORIZ makes the scroller horizontal. Any other value, or no tag, gives a
    // vertical one.
    const bool horizontal = GetTagData(PGA_Freedom, PROP_FREEVERT, tags) == PROP_FREEHORIZ;
    const Geometry geometry = geometry_of(horizontal, width, height);
    data.placement = static_cast<int32_t>(GetTagData(SCROLLA_Placement, 0, tags));
    data.arrow_frame = NewObject(nullptr, "frameiclass", IA_FrameType,
                                 GetTagData(SCROLLA_ArrowFrame, kDefaultArrowFrame, tags));
    data.forward_image = arrow_image(horizontal ? kForwardRight : kForwardDown);
    data.back_image = arrow_image(horizontal ? kBackLeft : kBackUp);
    // The prop is made before the buttons because each button targets it.
    data.prop = NewObject(nullptr, "propgclass", GA_ID, kPropId, PGA_Freedom,
                          horizontal ? PROP_FREEHORIZ : PROP_FREEVERT);
    data.back_button = arrow_button(data, data.back_image, kBackId, kBackMap, geometry, tags);
    data.forward_button =
        arrow_button(data, data.forward_image, kForwardId, kForwardMap, geometry, tags);
    // add_in_order skips null parts itself, so missing pieces need no check here.
    add_in_order(scroller, data, geometry);
    // The group grew over its parts; the scroller is the size it was asked for.
    Gadget& gadget = *reinterpret_cast<Gadget*>(scroller);
    gadget.gg_Width = width;
    gadget.gg_Height = height;
}

// ---- Layout ------------------------------------------------------------------------------

void lay_out_scroller(Object* scroller, GadgetContext* context)
{
    ScrollerData& data = scroller_data(scroller);
    // Layout runs only when all three parts exist. Otherwise the parts keep their places from
    // build_scroller_parts.
    if (data.prop == nullptr || data.forward_button == nullptr || data.back_button == nullptr)
        return;
    uintptr_t freedom = PROP_FREEVERT;
    uintptr_t look = 0;
    // Freedom and look are read back from the prop, since the set rules forwarded PGA_Freedom and
    // GA_Look to it.
    GetAttr(PGA_Freedom, data.prop, &freedom);
    GetAttr(GA_Look, data.prop, &look);
    const Gadget& gadget = *reinterpret_cast<Gadget*>(scroller);
    const Geometry geometry =
        geometry_of(freedom == PROP_FREEHORIZ, gadget.gg_Width, gadget.gg_Height);
    // The prop is hidden when it would get fewer than 8 pixels. For example, vertical 24 wide and
    // 50 tall gives 50 < 48 + 8, so it is hidden.
    const bool hidden = geometry.length < 2 * geometry.thickness + kLeastPropRoom;
    const TagItem hide[] = {{GA_Hidden, hidden ? 1u : 0u}, {TagEnd, 0}};
    send_set(data.prop, OM_SET, hide, context);
    const TagItem looks[] = {{GA_Look, look}, {TagEnd, 0}};
    // The buttons copy the prop's look, so a GA_Look set on the scroller reaches them as well.
    for (Object* button : {data.forward_button, data.back_button})
        send_set(button, OM_SET, looks, nullptr);
    // Removing and re-adding each member puts the group's member list back into the current
    // placement order, and add_in_order re-sizes each part.
    for (Object* part : {data.back_button, data.forward_button, data.prop}) {
        MemberMsg remove{OM_REMMEMBER, part};
        DoMethodA(scroller, reinterpret_cast<Msg*>(&remove));
    }
    add_in_order(scroller, data, geometry);
}

// ---- Attributes -------------------------------------------------------------------------

// The knob's attributes go to the knob, which tells a new top at once: what hears it may
// close the window of the set, and the rest goes on without it, or dispose of the scroller
// (0), and the set ends there.
uintptr_t apply_scroller_set_rules(Class* cl, Object* object, Msg* message,
                                   const osmark::NotifyingGadget& held)
{
    auto* set = reinterpret_cast<SetMsg*>(message);
    const bool is_new = message->MethodID == OM_NEW;
    ScrollerData& data = scroller_data(object);
    const TagItem* tags = set->sm_AttrList;
    // The prop hears the forwarded tags first, and any notification it sends may free the
    // scroller. After that, no instance data may be touched.
    if (data.prop != nullptr) {
        forward_tags(data.prop, message, kForwarded);
        if (held.gadget_freed())
            return 0;
    }
    uintptr_t result = 0;
    // On OM_NEW the superclass has already taken the tags. On a set it sees only the tags the prop
    // did not take.
    if (!is_new) {
        TagItem* rest = filtered_copy(tags, kForwarded, 1);
        SetMsg own{message->MethodID, rest, held.context()};
        result = DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&own));
        FreeTagItems(rest);
        if (held.gadget_freed())
            return 0;
    }
    bool layout = false;
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* tag = NextTagItem(&cursor)) {
        switch (tag->ti_Tag) {
        case GA_Look:
        case GA_Width:
        case GA_Height:
            layout = true;
            break;
        case SCROLLA_Placement:
            if (static_cast<int32_t>(tag->ti_Data) != data.placement) {
                data.placement = static_cast<int32_t>(tag->ti_Data);
                layout = true;
            }
            break;
        case SCROLLA_ArrowFrame:
            if (data.arrow_frame != nullptr)
                SetAttrs(data.arrow_frame, nullptr, IA_FrameType, tag->ti_Data);
            // A changed arrow frame gives a non-zero result, so render_after_set redraws.
            result = 1;
            break;
        default:
            break;
        }
    }
    if (layout)
        lay_out_scroller(object, is_new ? nullptr : held.context());
    return result;
}

void dispose_own_parts(ScrollerData& data)
{
    DisposeObject(data.forward_image);
    DisposeObject(data.back_image);
    DisposeObject(data.arrow_frame);
    // The fields are reset after the three disposals.
    data = ScrollerData{};
}

uintptr_t dispatch_scroller(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    // The parts are built first, then the creation tags run through the same rules as a set, with
    // no context.
    case OM_NEW:
        return osmark::new_instance<ScrollerData>(
            cl, object, message, [cl, message](Object* made, ScrollerData&, TagItem* tags) {
                build_scroller_parts(made, tags);
                const osmark::NotifyingGadget held(nullptr, made);
                apply_scroller_set_rules(cl, made, message, held);
            });
    case OM_DISPOSE: {
        // The group disposes of its members, the buttons and the prop, first; the
        // instance is gone after it.
        ScrollerData own = scroller_data(object);
        // The superclass frees the instance memory, so the data was copied out before the call.
        const uintptr_t answer = DoSuperMethodA(cl, object, message);
        dispose_own_parts(own);
        return answer;
    }
    case OM_SET:
    case OM_UPDATE: {
        // held tracks whether a notification freed the scroller during the set. If it did, nothing
        // is rendered and 0 is returned.
        const osmark::NotifyingGadget held(reinterpret_cast<SetMsg*>(message)->sm_Context, object);
        const uintptr_t result = apply_scroller_set_rules(cl, object, message, held);
        if (held.gadget_freed())
            return 0;
        return render_after_set(cl, object, held.context(), result);
    }
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        Object* prop = scroller_data(object).prop;
        // Forwarded attributes such as PGA_Top and GA_ID are answered by the prop, not by the
        // group.
        if (prop != nullptr && TagInArray(static_cast<Tag>(get->gm_AttrID), kForwarded) != 0)
            return DoMethodA(prop, message);
        return DoSuperMethodA(cl, object, message);
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupScrollGClass() noexcept
{
    // The class is a public subclass of groupgclass and is stored where scroller_data looks for
    // it.
    osmark::built_in_classes().scroller =
        setup_public_class("scrollgclass", "groupgclass", sizeof(ScrollerData), dispatch_scroller);
}

}

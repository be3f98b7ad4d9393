// The composite gadget classes: "labelbuttongclass" (a frame button, a hit button over
// the whole gadget and a label image), "checkgclass" (a toggling labelled button),
// "groupgclass" (members that get the gadget methods) and "mxgclass" (a group of
// labelled buttons, one of them chosen).

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/frame_images.h"
#include "gui/classes/gadget_classes_internal.h"
#include "gui/classes/member_walk.h"
#include "osmark/classes.h"
#include "osmark/composite_gadgets.h"
#include "osmark/fonts.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/images.h"
#include "osmark/lists.h"
#include "osmark/notify_classes.h"
#include "osmark/tags.h"
#include "osmark/testing.h"
#include "osmark/windows.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Check boxes and choices share these frame images.
constexpr int32_t kCheckFrame = 10;
// The frame image number that make_choices gives every choice button; kCheckFrame is the one a
// check box gets when it is made with no image of its own.
constexpr int32_t kChoiceFrame = 11;

using osmark::gadget_of;
using osmark::NotifyingGadget;

// True only when object was made of cl itself, not of a subclass. The set methods below redraw
// only then, so the redraw happens once, at the object's own class, and not at each level an
// OM_SET passes through.
bool is_true_class(Object* object, const Class* cl)
{
    return OBJECT_CLASS(object) == cl;
}

// Sends OM_SET with the tags and the given context (NULL for none) and answers the object's
// answer. The cast only drops const to fill the message field.
uintptr_t set_with_context(Object* object, GadgetContext* context, const TagItem* tags)
{
    SetMsg message{OM_SET, const_cast<TagItem*>(tags), context};
    return DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

// Sends GM_RENDER in the given redraw mode. The rast port is taken from the context, so with no
// context the port is NULL as well.
uintptr_t render(Object* object, GadgetContext* context, uintptr_t mode)
{
    gpRender message{GM_RENDER, context, context != nullptr ? context->gc_RPort : nullptr, mode};
    return DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

// The context of a gadget method: its second word.
GadgetContext* context_of(const Msg* message)
{
    // The group reads GM_RENDER, GM_ERASEEXCLUSION and GM_POPUPCLOSED messages through this, each
    // taken as holding the context right after MethodID.
    return reinterpret_cast<const gpRender*>(message)->gpr_Context;
}

// Sends GM_GOINACTIVE with abort as given; the group passes 0 when the input moves on to another
// member.
uintptr_t go_inactive(Object* object, GadgetContext* context, uintptr_t abort)
{
    gpGoInactive message{GM_GOINACTIVE, context, abort};
    return DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

// The state a gadget draws in: highlight none gives disabled or normal; else selected
// (and disabled), disabled, hovered, normal.
uint32_t image_state(const Gadget& gadget)
{
    const bool disabled = (gadget.gg_Flags & GFLG_DISABLED) != 0;
    // With highlight none, neither the selected nor the hover flag changes the look.
    if ((gadget.gg_Flags & GFLG_HIGHLIGHTMASK) == GFLG_GADGHNONE)
        return disabled ? ImageStateDisabled : ImageStateNormal;
    if ((gadget.gg_Flags & GFLG_SELECTED) != 0)
        return disabled ? ImageStateDisabledSelected : ImageStateSelected;
    if (disabled)
        return ImageStateDisabled;
    // A hovered gadget that is neither selected nor disabled is drawn in the indeterminate state,
    // which serves as its hover look.
    if ((gadget.gg_Flags & GFLG_HOVER) != 0)
        return ImageStateIndeterminate;
    return ImageStateNormal;
}

int32_t look_of(Object* object)
{
    // Starts at 0, so a get that writes nothing gives look 0.
    uintptr_t look = 0;
    GetAttr(GA_Look, object, &look);
    return static_cast<int32_t>(look);
}

// ---- labelbuttongclass -------------------------------------------------------------------

struct LabelButton {
    Object* frame; // frbuttonclass: the visible box
    Object* hit;   // buttongclass over the whole gadget: takes the input
    Object* label; // labeliclass: the text
    // LABELPLACE bits, RIGHT unless a tag sets them; lay_out tests right, then above, then below,
    // and takes anything else as left.
    uint32_t placement;
    // Pixels between the box and the label, used only when both have a width and a height.
    int32_t spacing;
    // Set to the hit button by GM_HITTEST. While it is NULL, GM_GOACTIVE and GM_HANDLEINPUT answer
    // GMR_NOREUSE. GM_GOINACTIVE clears it.
    Object* active; // the part that has the input
};

LabelButton* label_button(Class* cl, Object* object)
{
    return static_cast<LabelButton*>(INST_DATA(cl, object));
}

// Filtered out before the tags reach the frame and the label: lay_out places those parts itself,
// and the gadget links belong to the label button, not to its parts.
constexpr Tag kNotForFrameAndLabel[] = {GA_Left, GA_Top, GA_Previous, GA_Next,
                                        IA_Left, IA_Top, TagEnd};
// Kept for the hit button alone: its ID, its activation and selection flags and its notification
// target, because that part takes the input.
constexpr Tag kForHitButton[] = {GA_ID,           GA_Immediate, GA_RelVerify, GA_FollowMouse,
                                 GA_ToggleSelect, GA_Selected,  GA_ReadOnly,  ICNA_Target,
                                 ICNA_Map,        TagEnd};

// Passes a set or update's tags on to the parts: all but the position and the links to
// the frame button and the label, the input attributes to the hit button. False when
// the tags could not be passed for want of memory.
bool route_tags(const LabelButton& parts, const TagItem* tags)
{
    // No tags is success: there is nothing to route.
    if (tags == nullptr)
        return true;
    // The clone is filtered in place, which leaves the caller's list whole for the superclass.
    TagItem* clone = CloneTagItems(tags);
    if (clone == nullptr)
        return false;
    FilterTagItems(clone, kNotForFrameAndLabel, 1);
    set_with_context(parts.frame, nullptr, clone);
    set_with_context(parts.label, nullptr, clone);
    // This filter works on what the first one left. The two tag lists share no tag, so nothing the
    // hit button needs was removed.
    FilterTagItems(clone, kForHitButton, 0);
    set_with_context(parts.hit, nullptr, clone);
    FreeTagItems(clone);
    return true;
}

int32_t image_size(Object* image, uint32_t attribute)
{
    uintptr_t value = 0;
    GetAttr(attribute, image, &value);
    return static_cast<int32_t>(value);
}

// Places the frame button and the label by the placement and gives the hit button and
// the gadget itself the whole box.
void lay_out(const LabelButton& parts, Gadget& gadget)
{
    // A missing frame gadget counts as a box of 0 by 0.
    const Gadget* frame = gadget_of(parts.frame);
    const int32_t bw = frame != nullptr ? frame->gg_Width : 0;
    const int32_t bh = frame != nullptr ? frame->gg_Height : 0;
    const int32_t lw = image_size(parts.label, IA_Width);
    const int32_t lh = image_size(parts.label, IA_Height);
    // A part with no width or no height takes no gap, so a lone box or a lone label has no spacing
    // beside it.
    const int32_t gap = bw == 0 || bh == 0 || lw == 0 || lh == 0 ? 0 : parts.spacing;
    int32_t button_x = 0;
    int32_t button_y = 0;
    int32_t label_x = 0;
    int32_t label_y = 0;
    int32_t width = 0;
    int32_t height = 0;
    // Example, label right, box 16 by 16, label 40 by 8, spacing 6: button_y 0, label_x 22,
    // label_y 4, width 62, height 16. Only the first bit found counts when several are set.
    if ((parts.placement & LABELPLACE_RIGHT) != 0) {
        button_y = lh >= bh ? (lh - bh) / 2 : 0;
        label_x = bw + gap;
        label_y = bh >= lh ? (bh - lh) / 2 : 0;
        width = bw + gap + lw;
        height = std::max(bh, lh);
    } else if ((parts.placement & LABELPLACE_ABOVE) != 0) {
        // Above or below, the narrower of box and label is centred on the wider one; the wider one
        // stays at offset 0.
        label_x = bw >= lw ? (bw - lw) / 2 : 0;
        button_x = lw > bw ? (lw - bw) / 2 : 0;
        button_y = lh + gap;
        width = std::max(bw, lw);
        height = lh + gap + bh;
    } else if ((parts.placement & LABELPLACE_BELOW) != 0) {
        button_x = lw > bw ? (lw - bw) / 2 : 0;
        label_x = bw >= lw ? (bw - lw) / 2 : 0;
        label_y = bh + gap;
        width = std::max(bw, lw);
        height = bh + gap + lh;
    } else {
        // No placement bit set: the label goes left of the box, both centred on the taller one.
        label_y = bh >= lh ? (bh - lh) / 2 : 0;
        button_x = lw + gap;
        button_y = lh >= bh ? (lh - bh) / 2 : 0;
        width = lw + gap + bw;
        height = std::max(bh, lh);
    }
    // The parts are placed in window coordinates: the gadget's own edges plus each part's offset.
    const int32_t left = gadget.gg_LeftEdge;
    const int32_t top = gadget.gg_TopEdge;
    const TagItem label_tags[] = {{IA_Left, static_cast<uintptr_t>(left + label_x)},
                                  {IA_Top, static_cast<uintptr_t>(top + label_y)},
                                  {TagEnd, 0}};
    set_with_context(parts.label, nullptr, label_tags);
    const TagItem frame_tags[] = {{GA_Left, static_cast<uintptr_t>(left + button_x)},
                                  {GA_Top, static_cast<uintptr_t>(top + button_y)},
                                  {TagEnd, 0}};
    set_with_context(parts.frame, nullptr, frame_tags);
    // The hit button covers the whole box of box and label, so a click on the label also reaches
    // it.
    const TagItem hit_tags[] = {{GA_Left, static_cast<uintptr_t>(left)},
                                {GA_Top, static_cast<uintptr_t>(top)},
                                {GA_Width, static_cast<uintptr_t>(width)},
                                {GA_Height, static_cast<uintptr_t>(height)},
                                {TagEnd, 0}};
    set_with_context(parts.hit, nullptr, hit_tags);
    // The gadget takes the size worked out here; its edges stay as they are.
    gadget.gg_Width = width;
    gadget.gg_Height = height;
}

// Its own tags: true when one of them changed the layout.
bool apply_label_button_tags(LabelButton& parts, const TagItem* tags)
{
    // Only the gadget's own layout tags are read. The routed tags go to the parts in route_tags.
    bool changed = false;
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* tag = NextTagItem(&cursor)) {
        switch (tag->ti_Tag) {
        // A move always counts as a change, so the caller redraws even when the edges are
        // unchanged.
        case GA_Left:
        case GA_Top:
            changed = true;
            break;
        case GA_LabelPlace:
            // The comparison uses the old value before the field is overwritten.
            changed = changed || parts.placement != static_cast<uint32_t>(tag->ti_Data);
            parts.placement = static_cast<uint32_t>(tag->ti_Data);
            break;
        case GA_Spacing:
            changed = changed || parts.spacing != static_cast<int32_t>(tag->ti_Data);
            parts.spacing = static_cast<int32_t>(tag->ti_Data);
            break;
        default:
            break;
        }
    }
    return changed;
}

// The frame button's and the gadget's selected flags follow the hit button's; the frame
// button is redrawn when its flag changes.
void follow_hit_button(const LabelButton& parts, Gadget& gadget, GadgetContext* context)
{
    // The hit button's flag is the one that counts, since that part takes the input.
    const Gadget* hit = gadget_of(parts.hit);
    const Gadget* frame = gadget_of(parts.frame);
    if (hit == nullptr)
        return;
    const uint32_t selected = hit->gg_Flags & GFLG_SELECTED;
    // The gadget copies the selected bit, so OM_GET of GA_Selected and image_state see what the
    // hit button has.
    gadget.gg_Flags = (gadget.gg_Flags & ~GFLG_SELECTED) | selected;
    // The frame button is set, and so redrawn through the context, only when its flag differs,
    // which saves a redraw on each input event.
    if (frame != nullptr && (frame->gg_Flags & GFLG_SELECTED) != selected) {
        const TagItem tags[] = {{GA_Selected, selected != 0 ? 1u : 0u}, {TagEnd, 0}};
        set_with_context(parts.frame, context, tags);
    }
}

Object* new_part(const char* name)
{
    // Each part is made by class name with OBJA_NoRequester set; NULL when it cannot be made.
    const TagItem tags[] = {{OBJA_NoRequester, 1}, {TagEnd, 0}};
    return NewObjectA(nullptr, name, tags);
}

// The frame, the hit button and the label are the gadget's parts, and the creation
// tags that they take make them what they are: without any of these it is not made.
osmark::Parts build_label_button(Object* made, LabelButton& parts, TagItem* tags)
{
    // All three parts are tried, so OM_DISPOSE can free whichever were made after a failure.
    parts.frame = new_part("frbuttonclass");
    parts.hit = new_part("buttongclass");
    parts.label = new_part("labeliclass");
    // Defaults are set before the tags are read, so the creation tags override right placement and
    // a spacing of 6.
    parts.placement = LABELPLACE_RIGHT;
    parts.spacing = 6;
    // On Missing, new_instance disposes of the object from this class up. OM_DISPOSE then disposes
    // of the parts that were made; the ones that were not made are NULL.
    if (parts.frame == nullptr || parts.hit == nullptr || parts.label == nullptr ||
        !route_tags(parts, tags))
        return osmark::Parts::Missing;
    Gadget& gadget = *gadget_of(made);
    gadget.gg_Activation |= GACT_GROUPMEMBER;
    // route_tags has already given the label its text, so lay_out can read the label's real size.
    apply_label_button_tags(parts, tags);
    lay_out(parts, gadget);
    return osmark::Parts::Made;
}

uintptr_t dispatch_label_button(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<LabelButton>(cl, object, message, build_label_button);
    case OM_DISPOSE: {
        LabelButton& parts = *label_button(cl, object);
        // The parts go first and the record is cleared; then the superclass frees the object
        // itself.
        DisposeObject(parts.frame);
        DisposeObject(parts.hit);
        DisposeObject(parts.label);
        parts = LabelButton{};
        return DoSuperMethodA(cl, object, message);
    }
    case OM_SET:
    case OM_UPDATE: {
        // The superclass answers a count of the changes it saw; this class adds one when its own
        // layout tags changed.
        uintptr_t sum = DoSuperMethodA(cl, object, message);
        auto* set = reinterpret_cast<SetMsg*>(message);
        LabelButton& parts = *label_button(cl, object);
        route_tags(parts, set->sm_AttrList);
        if (apply_label_button_tags(parts, set->sm_AttrList))
            ++sum;
        // A part's size or text may have changed with the routed tags.
        lay_out(parts, *gadget_of(object));
        // With a context and an object of this class itself, the change is drawn at once and the
        // answer is 0, since it is already shown; otherwise the count goes back to the caller or
        // to the subclass, which draws.
        if (sum != 0 && is_true_class(object, cl) && set->sm_Context != nullptr) {
            render(object, set->sm_Context, GREDRAW_UPDATE);
            return 0;
        }
        return sum;
    }
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        // Answers the flag bit itself, not 1. follow_hit_button keeps it in step with the hit
        // button.
        if (get->gm_AttrID == GA_Selected) {
            *get->gm_Storage = gadget_of(object)->gg_Flags & GFLG_SELECTED;
            return 1;
        }
        if (get->gm_AttrID == GA_LabelPlace || get->gm_AttrID == GA_Spacing) {
            const LabelButton& parts = *label_button(cl, object);
            *get->gm_Storage = get->gm_AttrID == GA_LabelPlace
                                   ? parts.placement
                                   : static_cast<uintptr_t>(static_cast<intptr_t>(parts.spacing));
            return 1;
        }
        return DoSuperMethodA(cl, object, message);
    }
    case GM_HITTEST: {
        LabelButton& parts = *label_button(cl, object);
        const auto* hit = reinterpret_cast<gpHitTest*>(message);
        // Only the hit button is asked, and only when the point lies inside it. A hit records it
        // as the part that takes the input that follows.
        if (parts.hit != nullptr &&
            osmark::gadget_contains(gadget_of(parts.hit), static_cast<int32_t>(hit->gpht_X),
                                    static_cast<int32_t>(hit->gpht_Y)) &&
            DoMethodA(parts.hit, message) == GMR_GADGETHIT) {
            parts.active = parts.hit;
            return GMR_GADGETHIT;
        }
        return 0;
    }
    case GM_RENDER: {
        auto* draw = reinterpret_cast<gpRender*>(message);
        Gadget& gadget = *gadget_of(object);
        const LabelButton& parts = *label_button(cl, object);
        // No context or a hidden gadget: nothing is drawn.
        if (draw->gpr_Context == nullptr || (gadget.gg_Flags & GFLG_HIDDEN) != 0)
            return 0;
        // The frame copies the gadget's hover bit, so the box is drawn hovered while the gadget
        // is.
        if (Gadget* frame = gadget_of(parts.frame); frame != nullptr)
            frame->gg_Flags = (frame->gg_Flags & ~GFLG_HOVER) | (gadget.gg_Flags & GFLG_HOVER);
        const uint32_t state = image_state(gadget);
        if (parts.frame != nullptr) {
            // The frame button draws the caller's images, which may close the window or
            // dispose of the gadget.
            const NotifyingGadget held(draw->gpr_Context, object);
            DoMethodA(parts.frame, message);
            // gone() is used where either a closed window or a freed gadget ends the work; the
            // label would otherwise draw into a closed port or through a freed record.
            if (held.gone())
                return 0;
        }
        if (parts.label != nullptr) {
            // The label is drawn in the same state and look as the gadget.
            ImageDrawMsg label{
                IM_DRAW, draw->gpr_Context->gc_RPort, 0, 0, state, look_of(object), 0, 0};
            DoMethodA(parts.label, reinterpret_cast<Msg*>(&label));
        }
        return 0;
    }
    case GM_GOACTIVE:
    case GM_HANDLEINPUT: {
        LabelButton& parts = *label_button(cl, object);
        if (parts.active == nullptr)
            return GMR_NOREUSE;
        // The frame button, drawn as it follows, draws the caller's images, which may close
        // the window (the input then goes on without it) or dispose of the gadget.
        gpInput own = *reinterpret_cast<gpInput*>(message);
        const NotifyingGadget held(own.gpi_Context, object);
        // Before each event is passed on, the gadget and frame flags are brought in step with the
        // hit button, so the box shows the selection as the previous event left it.
        follow_hit_button(parts, *gadget_of(object), own.gpi_Context);
        if (held.gadget_freed())
            return GMR_NOREUSE;
        own.gpi_Context = held.context();
        return DoMethodA(parts.active, reinterpret_cast<Msg*>(&own));
    }
    case GM_GOINACTIVE: {
        LabelButton& parts = *label_button(cl, object);
        Gadget& gadget = *gadget_of(object);
        if (parts.active == nullptr) {
            // No active part: the gadget only stops being active.
            gadget.gg_Activation &= ~GACT_ACTIVEGADGET;
            return GMR_NOREUSE;
        }
        // The active part goes inactive first, so its final selected state is the one the gadget
        // and frame take.
        DoMethodA(parts.active, message);
        // The frame button, drawn as it follows, draws the caller's images, which may
        // dispose of the gadget.
        const NotifyingGadget held(nullptr, object);
        follow_hit_button(parts, gadget, reinterpret_cast<gpGoInactive*>(message)->gpgi_Context);
        if (held.gadget_freed())
            return 0;
        gadget.gg_Activation &= ~GACT_ACTIVEGADGET;
        // The active part is cleared only while the gadget still exists.
        parts.active = nullptr;
        return 0;
    }
    case GM_LAYOUT:
        // Lays the parts out again from their present sizes.
        lay_out(*label_button(cl, object), *gadget_of(object));
        return 0;
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

// ---- checkgclass ------------------------------------------------------------------------

constexpr TagItem kCheckMap[] = {
    {GA_Text, IA_Data}, {GA_CopyText, IA_Data}, {CHECKA_Checked, GA_Selected}, {TagEnd, 0}};

// The message again with the check box's tags renamed; the clone is the caller's.
TagItem* mapped_check_tags(const TagItem* tags)
{
    // No tags gives NULL, which pass_mapped passes on as a message with no tags.
    if (tags == nullptr)
        return nullptr;
    TagItem* clone = CloneTagItems(tags);
    if (clone != nullptr)
        MapTags(clone, kCheckMap, 1);
    return clone;
}

uintptr_t pass_mapped(Class* cl, Object* object, Msg* message)
{
    auto* set = reinterpret_cast<SetMsg*>(message);
    TagItem* original = set->sm_AttrList;
    TagItem* mapped = mapped_check_tags(original);
    // Tags that could not be cloned answer 0 without asking the superclass, so an OM_NEW makes
    // nothing and a set changes nothing.
    if (original != nullptr && mapped == nullptr)
        return 0;
    // The mapped list is swapped in only for the call and put back before it is freed, so the
    // caller's message is unchanged when this returns.
    set->sm_AttrList = mapped;
    const uintptr_t answer = DoSuperMethodA(cl, object, message);
    set->sm_AttrList = original;
    FreeTagItems(mapped);
    return answer;
}

uintptr_t dispatch_check(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW: {
        // labelbuttongclass builds the object from the mapped tags, so CHECKA_Checked arrives as
        // GA_Selected and reaches the hit button.
        Object* made = reinterpret_cast<Object*>(pass_mapped(cl, object, message));
        if (made == nullptr)
            return 0;
        // Set after creation, so a check box toggles whatever its tags said; route_tags passes
        // GA_ToggleSelect on to the hit button.
        const TagItem toggle[] = {{GA_ToggleSelect, 1}, {TagEnd, 0}};
        set_with_context(made, nullptr, toggle);
        // Only a box with no image of its own gets the shared check frame. GA_Image goes, with the
        // rest of the set, on to the frame button, which draws it.
        if (gadget_of(made)->gg_GadgetRender == nullptr) {
            const TagItem image[] = {
                {GA_Image, reinterpret_cast<uintptr_t>(osmark::shared_frame_image(kCheckFrame))},
                {TagEnd, 0}};
            set_with_context(made, nullptr, image);
        }
        return reinterpret_cast<uintptr_t>(made);
    }
    case OM_SET:
    case OM_UPDATE: {
        const uintptr_t answer = pass_mapped(cl, object, message);
        GadgetContext* context = reinterpret_cast<SetMsg*>(message)->sm_Context;
        // The redraw refreshes the gadget's area of the window rather than rendering it directly,
        // and the answer is then 0.
        if (answer != 0 && is_true_class(object, cl) && context != nullptr) {
            const Gadget& gadget = *gadget_of(object);
            const RECT box{gadget.gg_LeftEdge, gadget.gg_TopEdge,
                           gadget.gg_LeftEdge + gadget.gg_Width,
                           gadget.gg_TopEdge + gadget.gg_Height};
            RefreshWindowArea(context->gc_Window, &box, 0);
            return 0;
        }
        return answer;
    }
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        if (get->gm_AttrID != CHECKA_Checked)
            return DoSuperMethodA(cl, object, message);
        // CHECKA_Checked is read as GA_Selected, which labelbuttongclass answers with the selected
        // flag bit.
        GetAttrMsg mapped{OM_GET, GA_Selected, get->gm_Storage};
        return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&mapped));
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

// ---- groupgclass ------------------------------------------------------------------------

struct Group {
    // The member objects, linked by their OM_ADDTAIL in add_member, in the order they were added.
    List members;
    // The member that takes the input, set by GM_HITTEST or offer_activation; NULL when there is
    // none.
    Object* active;
};

Group* group_of(Class* cl, Object* object)
{
    return static_cast<Group*>(INST_DATA(cl, object));
}

// The members in list order. A visit may take members out of the group, dispose of them
// or add some: the walk steps off a member taken out before it reaches it, and ends.
template <typename Visit>
bool each_member(Group& group, Visit visit)
{
    osmark::MemberWalk walk(group.members);
    while (Object* member = walk.next()) {
        // A visit that answers false ends the walk, and the answer is false; true means that every
        // member was visited.
        if (!visit(member))
            return false;
    }
    return true;
}

bool contains(Object* member, intptr_t x, intptr_t y)
{
    // The point is cut to 32 bits for the test.
    return osmark::gadget_contains(gadget_of(member), static_cast<int32_t>(x),
                                   static_cast<int32_t>(y));
}

void move_member(Object* member, int32_t left, int32_t top)
{
    // The place is in window coordinates, not relative to the group.
    const TagItem tags[] = {{GA_Left, static_cast<uintptr_t>(left)},
                            {GA_Top, static_cast<uintptr_t>(top)},
                            {TagEnd, 0}};
    set_with_context(member, nullptr, tags);
}

bool is_member(Group& group, Object* object)
{
    // The walk ends with false at the first member that is object, so the negated answer is true
    // exactly when object is in the list.
    return !each_member(group, [object](Object* member) { return member != object; });
}

// Offers activation without input to the members from `from` on, forwards or
// backwards; the first that answers 0 becomes the active member. The last answer, or
// 0 when one took it. A member, the caller's gadget, may close the window or dispose of
// the group as it is asked: the offer ends there (GMR_NOREUSE).
uintptr_t offer_activation(Object* object, Group& group, GadgetContext* context, Object* from,
                           bool forward, uintptr_t answer)
{
    // The order is taken once, before any member is asked.
    std::vector<Object*> order;
    each_member(group, [&order](Object* member) {
        order.push_back(member);
        return true;
    });
    if (!forward)
        std::reverse(order.begin(), order.end());
    auto start = order.begin();
    // The offer starts after from. A from that is no longer in the list leaves start at the end,
    // so nobody is asked and answer comes back. Example: members A, B, C, from B, backwards: the
    // order is C, B, A and only A is asked.
    if (from != nullptr) {
        start = std::find(order.begin(), order.end(), from);
        if (start != order.end())
            ++start;
    }
    const NotifyingGadget held(context, object);
    for (auto it = start; it != order.end(); ++it) {
        int32_t termination = 0;
        // GM_GOACTIVE with no input event asks for activation without input; the termination word
        // is local and is not read.
        gpInput activate{GM_GOACTIVE, context, nullptr, &termination, 0, 0};
        const uintptr_t taken = DoMethodA(*it, reinterpret_cast<Msg*>(&activate));
        if (held.gone())
            return GMR_NOREUSE;
        if (taken == GMR_MEACTIVE) {
            group.active = *it;
            return GMR_MEACTIVE;
        }
    }
    // No member took it: the answer passes through, such as GMR_NEXTACTIVE, so the group's caller
    // can move on past the group.
    return answer;
}

uintptr_t group_input(Object* object, Group& group, Gadget& gadget, gpInput* input)
{
    if (group.active == nullptr) {
        // With no active member, only a GM_GOACTIVE without an event offers activation, from the
        // first member forwards; any other input is declined.
        if (input->MethodID == GM_GOACTIVE && input->gpi_IEvent == nullptr)
            return offer_activation(object, group, input->gpi_Context, nullptr, true, GMR_NOREUSE);
        return GMR_NOREUSE;
    }
    // The active member may close the window or dispose of the group as it takes the input.
    const NotifyingGadget held(input->gpi_Context, object);
    const uintptr_t answer = DoMethodA(group.active, reinterpret_cast<Msg*>(input));
    if (held.gone())
        return answer;
    // Any other answer goes back as it is, and the active member stays active.
    if (answer != GMR_NEXTACTIVE && answer != GMR_PREVACTIVE)
        return answer;
    Object* from = group.active;
    // The old member goes inactive before the next one is asked.
    go_inactive(from, input->gpi_Context, 0);
    if (held.gone())
        return GMR_NOREUSE;
    group.active = nullptr;
    // GMR_NEXTACTIVE offers forwards from the old member, GMR_PREVACTIVE backwards.
    const uintptr_t moved =
        offer_activation(object, group, input->gpi_Context, from, answer == GMR_NEXTACTIVE, answer);
    if (held.gone())
        return GMR_NOREUSE;
    // When no member took the input, the group itself stops being active and the move answer
    // passes up.
    if (moved != GMR_MEACTIVE)
        gadget.gg_Activation &= ~GACT_ACTIVEGADGET;
    return moved;
}

// The hover moves to the first member under the point that takes the pointer. Asked or
// drawn, a member (the caller's gadget) may close the window or dispose of the group, or
// of members: the hover ends there.
uintptr_t pointer_across_members(Object* object, Group& group, gpPointerTest* test)
{
    const NotifyingGadget held(test->gppt_Context, object);
    Object* hovering = nullptr;
    Object* taker = nullptr;
    each_member(group, [&](Object* member) {
        // The first hovered member found is the one that will lose the hover.
        if ((gadget_of(member)->gg_Flags & GFLG_HOVER) != 0 && hovering == nullptr)
            hovering = member;
        // Only members under the point are asked, and only until one takes the pointer.
        if (taker == nullptr && contains(member, test->gppt_X, test->gppt_Y) &&
            DoMethodA(member, reinterpret_cast<Msg*>(test)) == GMR_POINTERTAKEN)
            taker = member;
        return !held.gone();
    });
    if (held.gone())
        return 0;
    // The same member keeps the hover: nothing needs redrawing.
    if (taker != nullptr && taker == hovering)
        return GMR_POINTERTAKEN;
    // Either may have left the group meanwhile, and its owner freed it.
    if (hovering != nullptr && !is_member(group, hovering))
        hovering = nullptr;
    if (taker != nullptr && !is_member(group, taker))
        taker = nullptr;
    // The old hover is cleared and redrawn before the new one is drawn, so at most one member is
    // drawn hovered.
    if (hovering != nullptr) {
        gadget_of(hovering)->gg_Flags &= ~GFLG_HOVER;
        if (test->gppt_Context != nullptr)
            render(hovering, test->gppt_Context, GREDRAW_HOVER);
        if (held.gone())
            return 0;
        if (taker != nullptr && !is_member(group, taker))
            taker = nullptr;
    }
    if (taker == nullptr)
        return 0;
    gadget_of(taker)->gg_Flags |= GFLG_HOVER;
    if (test->gppt_Context != nullptr)
        render(taker, test->gppt_Context, GREDRAW_HOVER);
    return GMR_POINTERTAKEN;
}

uintptr_t add_member(Gadget& gadget, Group& group, Object* member)
{
    if (member == nullptr)
        return 0;
    // OM_ADDTAIL links the member to the end of the group's list.
    AddTailMsg add{OM_ADDTAIL, &group.members};
    DoMethodA(member, reinterpret_cast<Msg*>(&add));
    const Gadget& added = *gadget_of(member);
    // The member's edges are taken as relative to the group, and the group grows to cover it.
    // Example: group at 10,20 of 0 by 0, member at 0,12 of 16 by 16: the group becomes 16 by 28
    // and the member moves to 10,32.
    gadget.gg_Width = std::max(gadget.gg_Width, added.gg_LeftEdge + added.gg_Width);
    gadget.gg_Height = std::max(gadget.gg_Height, added.gg_TopEdge + added.gg_Height);
    move_member(member, gadget.gg_LeftEdge + added.gg_LeftEdge,
                gadget.gg_TopEdge + added.gg_TopEdge);
    // Answers 1 for a member added, 0 for NULL.
    return 1;
}

void remove_member(Class* cl, Object* object, Group& group, Object* member)
{
    // A member not in this group is left alone.
    if (member == nullptr || !is_member(group, member))
        return;
    // The active member is sent away through the group's own GM_GOINACTIVE, with abort 1, which
    // also clears the group's active member and flag.
    if (member == group.active) {
        gpGoInactive message{GM_GOINACTIVE, nullptr, 1};
        CoerceMethodA(cl, object, reinterpret_cast<Msg*>(&message));
    }
    Msg remove{OM_REMOVE};
    // OM_REMOVE only unlinks the member; it is not disposed of and stays the caller's.
    DoMethodA(member, &remove);
}

void dispose_members(Group& group)
{
    // The head is read again on each turn, since each OM_REMOVE unlinks the head; the loop ends
    // when the list is empty.
    while (Object* member = [&group] {
        Node* cursor = group.members.lh_Head;
        return NextObject(&cursor);
    }()) {
        Msg remove{OM_REMOVE};
        DoMethodA(member, &remove);
        DisposeObject(member);
    }
    group.active = nullptr;
}

// The members move with the group: a member (the caller's gadget) may tell of its place
// at once, and what hears it may close the window of the set, and the rest goes on without
// it, or dispose of the group (0), and the set ends there.
uintptr_t group_set(Class* cl, Object* object, Msg* message, const NotifyingGadget& held)
{
    auto* set = reinterpret_cast<SetMsg*>(message);
    Gadget& gadget = *gadget_of(object);
    // Without GA_Left or GA_Top the current edge is taken, so there is no move.
    const int32_t left = static_cast<int32_t>(
        GetTagData(GA_Left, static_cast<uintptr_t>(gadget.gg_LeftEdge), set->sm_AttrList));
    const int32_t top = static_cast<int32_t>(
        GetTagData(GA_Top, static_cast<uintptr_t>(gadget.gg_TopEdge), set->sm_AttrList));
    if (left != gadget.gg_LeftEdge || top != gadget.gg_TopEdge) {
        // The members move by the same distance as the group.
        const int32_t dx = left - gadget.gg_LeftEdge;
        const int32_t dy = top - gadget.gg_TopEdge;
        each_member(*group_of(cl, object), [dx, dy, &held](Object* member) {
            move_member(member, gadget_of(member)->gg_LeftEdge + dx,
                        gadget_of(member)->gg_TopEdge + dy);
            return !held.gadget_freed();
        });
        if (held.gadget_freed())
            return 0;
        // The refreshed rectangle is the old box: the gadget's edges change only later, in the
        // superclass.
        if (held.context() != nullptr) {
            const RECT old{gadget.gg_LeftEdge, gadget.gg_TopEdge,
                           gadget.gg_LeftEdge + gadget.gg_Width,
                           gadget.gg_TopEdge + gadget.gg_Height};
            RefreshWindowArea(held.context()->gc_Window, &old, 0);
        }
    }
    // The superclass gets the held context, which is NULL once the window has closed.
    SetMsg own{message->MethodID, set->sm_AttrList, held.context()};
    return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&own));
}

uintptr_t dispatch_group(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<Group>(cl, object, message,
                                           [](Object* made, Group& group, TagItem*) {
                                               NewList(&group.members);
                                               Gadget& gadget = *gadget_of(made);
                                               gadget.gg_Activation |= GACT_GROUPMEMBER;
                                               // A new group is 0 by 0 and grows as members are
                                               // added.
                                               gadget.gg_Width = 0;
                                               gadget.gg_Height = 0;
                                           });
    case OM_DISPOSE:
        dispose_members(*group_of(cl, object));
        return DoSuperMethodA(cl, object, message);
    case OM_SET: {
        const NotifyingGadget held(reinterpret_cast<SetMsg*>(message)->sm_Context, object);
        const uintptr_t sum = group_set(cl, object, message, held);
        if (held.gadget_freed())
            return 0;
        GadgetContext* context = held.context();
        // The members are drawn one by one; the group draws nothing of its own and answers 0.
        if (sum != 0 && is_true_class(object, cl) && context != nullptr) {
            // Drawn, a member may close the window or dispose of the group.
            each_member(*group_of(cl, object), [context, &held](Object* member) {
                render(member, context, GREDRAW_UPDATE);
                return !held.gone();
            });
            return 0;
        }
        return sum;
    }
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        if (get->gm_AttrID != GA_Members)
            return DoSuperMethodA(cl, object, message);
        *get->gm_Storage = reinterpret_cast<uintptr_t>(&group_of(cl, object)->members);
        return 1;
    }
    case OM_ADDMEMBER:
        return add_member(*gadget_of(object), *group_of(cl, object),
                          reinterpret_cast<MemberMsg*>(message)->mm_Object);
    case OM_REMMEMBER:
        remove_member(cl, object, *group_of(cl, object),
                      reinterpret_cast<MemberMsg*>(message)->mm_Object);
        return 0;
    case GM_HITTEST: {
        Group& group = *group_of(cl, object);
        const auto* hit = reinterpret_cast<gpHitTest*>(message);
        // Asked, a member may close the window or dispose of the group.
        const NotifyingGadget held(hit->gpht_Context, object);
        Object* taker = nullptr;
        // The first member under the point that answers a hit becomes the active member, and the
        // walk stops there.
        each_member(group, [&](Object* member) {
            if (contains(member, hit->gpht_X, hit->gpht_Y) &&
                DoMethodA(member, message) == GMR_GADGETHIT)
                taker = member;
            return taker == nullptr && !held.gone();
        });
        if (taker == nullptr || held.gone())
            return 0;
        group.active = taker;
        return GMR_GADGETHIT;
    }
    case GM_RENDER:
    case GM_ERASEEXCLUSION: {
        // A hover redraw of the group does nothing: pointer_across_members redraws its members'
        // hover itself.
        if (message->MethodID == GM_RENDER &&
            reinterpret_cast<gpRender*>(message)->gpr_Redraw == GREDRAW_HOVER)
            return 0;
        // The members draw into the context's port, or cut themselves out of its clip: one
        // that closes the window takes the port with it, and the rest do nothing then.
        const NotifyingGadget held(context_of(message), object);
        each_member(*group_of(cl, object), [message, &held](Object* member) {
            DoMethodA(member, message);
            return !held.gone();
        });
        // GM_RENDER answers 0, GM_ERASEEXCLUSION answers 1.
        return message->MethodID == GM_RENDER ? 0 : 1;
    }
    case GM_GOACTIVE:
    case GM_HANDLEINPUT:
        return group_input(object, *group_of(cl, object), *gadget_of(object),
                           reinterpret_cast<gpInput*>(message));
    case GM_GOINACTIVE: {
        Group& group = *group_of(cl, object);
        if (group.active != nullptr) {
            // The member may dispose of the group as it goes inactive.
            const NotifyingGadget held(nullptr, object);
            DoMethodA(group.active, message);
            if (held.gadget_freed())
                return 0;
        }
        // Cleared only when the group still exists.
        group.active = nullptr;
        gadget_of(object)->gg_Activation &= ~GACT_ACTIVEGADGET;
        return 0;
    }
    case GM_POINTERTEST:
        return pointer_across_members(object, *group_of(cl, object),
                                      reinterpret_cast<gpPointerTest*>(message));
    case GM_POPUPCLOSED: {
        const NotifyingGadget held(context_of(message), object);
        // 1 when no member takes it; the first member that answers other than 0 ends the walk, and
        // its answer is returned.
        uintptr_t answer = 1;
        each_member(*group_of(cl, object), [&](Object* member) {
            const uintptr_t taken = DoMethodA(member, message);
            if (taken != 0)
                answer = taken;
            return taken == 0 && !held.gone();
        });
        return answer;
    }
    case GM_POPUPQUERY: {
        const auto* query = reinterpret_cast<gpPopupQuery*>(message);
        const NotifyingGadget held(query->gppq_Context, object);
        uintptr_t answer = 0;
        each_member(*group_of(cl, object), [&](Object* member) {
            // Only members under the point are asked; the first answer other than 0 is returned.
            if (contains(member, query->gppq_X, query->gppq_Y))
                answer = DoMethodA(member, message);
            return answer == 0 && !held.gone();
        });
        return answer;
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

// ---- mxgclass ---------------------------------------------------------------------------

struct Choices {
    // Index of the chosen entry, from -1 (none) to count - 1.
    int32_t active;
    // The caller's NULL-terminated label array; only the pointer is kept.
    const char* const* labels;
    int32_t spacing;
    // How many choice buttons were made; it can be fewer than the labels.
    int32_t count;
    // LABELPLACE bits given to each choice button; right by default.
    uint32_t placement;
};

Choices* choices_of(Class* cl, Object* object)
{
    return static_cast<Choices*>(INST_DATA(cl, object));
}

// The member of a choice, or NULL.
Object* choice_member(Object* object, int32_t index)
{
    Object* found = nullptr;
    int32_t at = 0;
    // mxgclass is a subclass of groupgclass, so the group's record is reached at groupgclass's own
    // offset. Example: index 2 is the third member; -1 finds none and gives NULL.
    each_member(*group_of(osmark::built_in_classes().group, object), [&](Object* member) {
        if (at++ == index)
            found = member;
        return found == nullptr;
    });
    return found;
}

void select_member(Object* member, GadgetContext* context, bool on)
{
    // No member, as for choice -1: nothing to set.
    if (member == nullptr)
        return;
    const TagItem tags[] = {{GA_Selected, on ? 1u : 0u}, {TagEnd, 0}};
    set_with_context(member, context, tags);
}

// Chooses an entry: refused unless it differs and lies in -1 to count - 1. Tells of the
// change by notify, at once: what hears it may close the window of the context or dispose
// of the gadget (the caller's held tells).
bool choose(Class* cl, Object* object, GadgetContext* context, int32_t value)
{
    Choices& choices = *choices_of(cl, object);
    // Example, count 3, active 1: -1, 0 and 2 are taken; 1, 3 and -2 are refused.
    if (value == choices.active || value >= choices.count || value < -1)
        return false;
    // The old entry is cleared and the new one set, each through OM_SET with the context so that
    // each draws itself.
    select_member(choice_member(object, choices.active), context, false);
    choices.active = value;
    select_member(choice_member(object, value), context, true);
    // The notification carries the gadget's ID and the new index.
    const TagItem tags[] = {{GA_ID, gadget_of(object)->gg_GadgetID},
                            {MXA_Active, static_cast<uintptr_t>(static_cast<intptr_t>(value))},
                            {TagEnd, 0}};
    UpdateMsg notify{OM_NOTIFY, const_cast<TagItem*>(tags), context, 0};
    DoMethodA(object, reinterpret_cast<Msg*>(&notify));
    return true;
}

int32_t font_height(const TextAttr* attr)
{
    TextFont* font = OpenFont(attr);
    // A font that cannot be opened gives 0, and the choice buttons are then 0 high.
    if (font == nullptr)
        return 0;
    const int32_t height = font->tf_YSize;
    CloseFont(font);
    return height;
}

int32_t label_count(const char* const* labels)
{
    int32_t count = 0;
    // NULL labels count as none.
    while (labels != nullptr && labels[count] != nullptr)
        ++count;
    return count;
}

void make_choices(Class* cl, Object* object, const char* const* labels)
{
    Choices& choices = *choices_of(cl, object);
    Group& group = *group_of(osmark::built_in_classes().group, object);
    // The old choices are disposed of first, and count starts again from 0.
    dispose_members(group);
    choices.count = 0;
    choices.labels = labels;
    if (labels == nullptr)
        return;
    const Gadget& gadget = *gadget_of(object);
    const int32_t height = font_height(gadget.gg_TextAttr);
    int32_t y = 0;
    // Each button is a square of the font's height, stacked downwards. Example, height 8, spacing
    // 6: tops 0, 14, 28. y moves on even when a button fails, so its place stays empty.
    for (int32_t i = 0; labels[i] != nullptr; ++i) {
        const TagItem tags[] = {
            {GA_Left, 0},
            {GA_Top, static_cast<uintptr_t>(y)},
            {GA_Width, static_cast<uintptr_t>(height)},
            {GA_Height, static_cast<uintptr_t>(height)},
            {GA_Image, reinterpret_cast<uintptr_t>(osmark::shared_frame_image(kChoiceFrame))},
            {GA_LabelPlace, choices.placement},
            {GA_ID, static_cast<uintptr_t>(i)},
            {GA_Selected, i == choices.active ? 1u : 0u},
            {GA_TextAttr, reinterpret_cast<uintptr_t>(gadget.gg_TextAttr)},
            {IA_Data, reinterpret_cast<uintptr_t>(labels[i])},
            {TagEnd, 0}};
        // Made from the labelbuttongclass record itself, not by name.
        Object* member = NewObjectA(osmark::built_in_classes().label_button, nullptr, tags);
        if (member != nullptr) {
            // The activation is set to exactly GACT_GROUPMEMBER, replacing what creation gave it.
            gadget_of(member)->gg_Activation = GACT_GROUPMEMBER;
            MemberMsg add{OM_ADDMEMBER, member};
            // OM_ADDMEMBER goes to the gadget itself and so reaches groupgclass, which offsets the
            // button by the gadget's own place.
            DoMethodA(object, reinterpret_cast<Msg*>(&add));
            ++choices.count;
        }
        y += height + choices.spacing;
    }
}

// Its own tags, in a fixed order: the spacing, what the members share, the choice,
// the labels, and the choice corrected to the labels. Changes count into the answer. A
// choice is told at once: the tags after go on without the context once its window was
// closed, and end with a gadget disposed of (0).
uintptr_t apply_choice_tags(Class* cl, Object* object, Msg* message, const NotifyingGadget& held)
{
    auto* set = reinterpret_cast<SetMsg*>(message);
    const TagItem* tags = set->sm_AttrList;
    Choices& choices = *choices_of(cl, object);
    uintptr_t changes = 0;
    if (const TagItem* tag = FindTagItem(GA_Spacing, tags); tag != nullptr) {
        // A new spacing only affects buttons made after it, by make_choices.
        changes += choices.spacing != static_cast<int32_t>(tag->ti_Data) ? 1 : 0;
        choices.spacing = static_cast<int32_t>(tag->ti_Data);
    }
    // The whole message is passed to each member, so the buttons take the same disabled or hidden
    // state.
    if (FindTagItem(GA_Disabled, tags) != nullptr || FindTagItem(GA_Hidden, tags) != nullptr) {
        each_member(*group_of(osmark::built_in_classes().group, object), [message](Object* member) {
            DoMethodA(member, message);
            return true;
        });
    }
    // The placement is kept and passed to the buttons only for a value with one of the tested bits
    // set; any other value is ignored.
    if (const TagItem* tag = FindTagItem(GA_LabelPlace, tags);
        tag != nullptr && (tag->ti_Data & 0x23u) != 0) {
        choices.placement = static_cast<uint32_t>(tag->ti_Data);
        each_member(*group_of(osmark::built_in_classes().group, object), [message](Object* member) {
            DoMethodA(member, message);
            return true;
        });
    }
    const TagItem* active = FindTagItem(MXA_Active, tags);
    const TagItem* labels = FindTagItem(MXA_Labels, tags);
    // Given with new labels, the choice is for those labels.
    if (active != nullptr && labels == nullptr &&
        choose(cl, object, held.context(), static_cast<int32_t>(active->ti_Data)))
        ++changes;
    if (held.gadget_freed())
        return 0;
    if (labels != nullptr) {
        // With new labels, the choice is stored directly, -1 or more; the upper limit is corrected
        // below, once count is known.
        if (active != nullptr && static_cast<int32_t>(active->ti_Data) >= -1)
            choices.active = static_cast<int32_t>(active->ti_Data);
        make_choices(cl, object, reinterpret_cast<const char* const*>(labels->ti_Data));
        ++changes;
    }
    // Example: count 3, active 5. active is set to -1, so that choose(2) differs and is taken; it
    // marks the button and notifies. If it is refused, the old value is put back.
    if (choices.count > 0 && choices.active >= choices.count) {
        const int32_t previous = choices.active;
        choices.active = -1;
        const bool chosen = choose(cl, object, held.context(), choices.count - 1);
        if (held.gadget_freed())
            return 0;
        if (!chosen)
            choices.active = previous;
        ++changes;
    }
    return changes;
}

uintptr_t dispatch_mx(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<Choices>(
            cl, object, message, [cl](Object* made, Choices& choices, TagItem* tags) {
                // Defaults are set before the tags, so creation tags override a spacing of 6 and
                // right placement.
                choices.spacing = 6;
                choices.placement = LABELPLACE_RIGHT;
                // The creation tags are applied as an OM_SET with no context, so nothing is drawn.
                SetMsg own{OM_SET, tags, nullptr};
                const NotifyingGadget held(nullptr, made);
                apply_choice_tags(cl, made, reinterpret_cast<Msg*>(&own), held);
                // A choice whose button could not be made would be missing from the group.
                return choices.count == label_count(choices.labels) ? osmark::Parts::Made
                                                                    : osmark::Parts::Missing;
            });
    case OM_SET:
    case OM_UPDATE: {
        const NotifyingGadget held(reinterpret_cast<SetMsg*>(message)->sm_Context, object);
        // groupgclass goes first: it moves the members and may redraw them before this class's own
        // tags are read.
        uintptr_t sum = DoSuperMethodA(cl, object, message);
        if (held.gadget_freed())
            return 0;
        sum += apply_choice_tags(cl, object, message, held);
        if (held.gadget_freed())
            return 0;
        GadgetContext* context = held.context();
        if (sum != 0 && is_true_class(object, cl) && context != nullptr) {
            const Gadget& gadget = *gadget_of(object);
            const RECT box{gadget.gg_LeftEdge, gadget.gg_TopEdge,
                           gadget.gg_LeftEdge + gadget.gg_Width,
                           gadget.gg_TopEdge + gadget.gg_Height};
            // The area is refreshed, and the sum is still answered.
            RefreshWindowArea(context->gc_Window, &box, 0);
        }
        return sum;
    }
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        const Choices& choices = *choices_of(cl, object);
        switch (get->gm_AttrID) {
        case GA_Spacing:
            *get->gm_Storage = static_cast<uintptr_t>(static_cast<intptr_t>(choices.spacing));
            return 1;
        case MXA_Active:
            *get->gm_Storage = static_cast<uintptr_t>(static_cast<intptr_t>(choices.active));
            return 1;
        case MXA_Labels:
            *get->gm_Storage = reinterpret_cast<uintptr_t>(choices.labels);
            return 1;
        default:
            return DoSuperMethodA(cl, object, message);
        }
    }
    case GM_HITTEST: {
        if (choices_of(cl, object)->count == 0)
            return 0;
        const auto* hit = reinterpret_cast<gpHitTest*>(message);
        int32_t index = 0;
        int32_t chosen = -1;
        // The index of the first button under the point, or -1 for none.
        each_member(*group_of(osmark::built_in_classes().group, object), [&](Object* member) {
            if (contains(member, hit->gpht_X, hit->gpht_Y))
                chosen = index;
            ++index;
            return chosen < 0;
        });
        if (chosen < 0)
            return 0;
        const TagItem tags[] = {{MXA_Active, static_cast<uintptr_t>(chosen)}, {TagEnd, 0}};
        // The choice goes through OM_SET of MXA_Active with the context, so apply_choice_tags
        // marks it and notifies. Clicking the current choice changes nothing, and the answer is
        // still a hit.
        set_with_context(object, hit->gpht_Context, tags);
        return GMR_GADGETHIT;
    }
    case GM_GOACTIVE:
    case GM_HANDLEINPUT:
        // A choice is made entirely at the hit test, so the gadget never stays active.
        return GMR_NOREUSE;
    case GM_POINTERTEST:
        if (choices_of(cl, object)->count == 0)
            return 0;
        // With choices, the hover moves among the buttons as in a group.
        return pointer_across_members(object, *group_of(osmark::built_in_classes().group, object),
                                      reinterpret_cast<gpPointerTest*>(message));
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupLabelButtonGClass() noexcept
{
    // Kept, because make_choices makes its buttons from this record and the testing hook reads
    // parts through it.
    osmark::built_in_classes().label_button = setup_public_class(
        "labelbuttongclass", "gadgetclass", sizeof(LabelButton), dispatch_label_button);
}

void SetupCheckGClass() noexcept
{
    // checkgclass keeps no instance data of its own: size 0.
    setup_public_class("checkgclass", "labelbuttongclass", 0, dispatch_check);
}

void SetupGroupGClass() noexcept
{
    // Kept, because mxgclass reaches its group record through groupgclass's instance offset.
    osmark::built_in_classes().group =
        setup_public_class("groupgclass", "gadgetclass", sizeof(Group), dispatch_group);
}

void SetupMXGClass() noexcept
{
    setup_public_class("mxgclass", "groupgclass", sizeof(Choices), dispatch_mx);
}

}

// button must be a labelbuttongclass object or one of its subclasses; parts must hold three
// pointers.
extern "C" OSMARK_TESTING_API void osmark_testing_label_button_parts(Object* button,
                                                                     Object** parts) noexcept
{
    // Nothing is written when labelbuttongclass was not made.
    if (button == nullptr || parts == nullptr || osmark::built_in_classes().label_button == nullptr)
        return;
    const LabelButton& own = *label_button(osmark::built_in_classes().label_button, button);
    // In order: frame button, hit button, label.
    parts[0] = own.frame;
    parts[1] = own.hit;
    parts[2] = own.label;
}

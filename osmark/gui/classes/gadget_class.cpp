// "gadgetclass": the base of every gadget object. Its instance data is the whole Gadget
// record, so that the object itself stands in a window's gadget list; it keeps the
// record's attributes, passes its notifications to its interconnection target and hook,
// and draws its renders as a boolean gadget is drawn.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/gadget_classes_internal.h"
#include "gui/classes/notify_classes_internal.h"

#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/image_drawing.h"
#include "osmark/memory.h"
#include "osmark/notify_classes.h"
#include "osmark/pointers.h"
#include "osmark/windows.h"

#include <cstring>

namespace {

// Every new gadget starts with exactly these flags (no highlighting, help on) before its tags
// apply, so GA_Highlight or GA_GadgetHelp in the creation tags can still change them.
constexpr uint32_t kNewFlags = GFLG_GADGHNONE | GFLG_GADGETHELP;
// set_label clears both label-kind bits before it sets the one given, so a label is never marked
// both string and image; GA_GUIText passes 0 and leaves neither bit set.
constexpr uint32_t kLabelKinds = GFLG_LABELSTRING | GFLG_LABELIMAGE;

using osmark::gadget_of;

// The label is freed only when GPRIV_OWNLABEL marks it as the class's own copy from GA_CopyText; a
// label given by pointer stays the caller's. The flag and the pointer are cleared either way, so a
// second call frees nothing again.
void free_own_label(Gadget* gadget)
{
    if ((gadget->gg_PrivateFlags & GPRIV_OWNLABEL) != 0)
        FreeStr(static_cast<char*>(gadget->gg_GadgetText));
    gadget->gg_PrivateFlags &= ~GPRIV_OWNLABEL;
    gadget->gg_GadgetText = nullptr;
}

// Any owned old label is freed before the new one is stored, so replacing a copied label does not
// leak it; the caller marks ownership afterwards, because this call clears the flag.
void set_label(Gadget* gadget, void* label, uint32_t kind)
{
    free_own_label(gadget);
    gadget->gg_GadgetText = label;
    gadget->gg_Flags = (gadget->gg_Flags & ~kLabelKinds) | kind;
}

// Sets or clears a bit; true when it flipped.
bool set_bit(uint32_t& word, uint32_t bit, uintptr_t on)
{
    // The whole word is compared before and after, so setting a bit that is already set reports no
    // change: word 0x4, bit 0x4, on 1 gives false.
    const uint32_t before = word;
    word = on != 0 ? (word | bit) : (word & ~bit);
    return word != before;
}

// The tag word is cut to 32 bits, so a negative coordinate passed as tag data comes back negative.
bool set_int(int32_t& field, uintptr_t value)
{
    const auto wanted = static_cast<int32_t>(value);
    const bool changed = field != wanted;
    field = wanted;
    return changed;
}

// The window area of a gadget being hidden is drawn again from what lies behind it.
void refresh_hidden(Gadget* gadget, const GadgetContext* context)
{
    // Nothing is redrawn without a window, without the window's own port, or when GetRPLock of
    // that port returns 1.
    if (context == nullptr || context->gc_Window == nullptr)
        return;
    Window* window = context->gc_Window;
    if (window->win_OwnRPort == nullptr || GetRPLock(window->win_OwnRPort) == 1)
        return;
    // All-zero bounds are taken as no bounds, and the gadget's own box is used: left 10, top 20,
    // width 30, height 5 give the area {10, 20, 40, 25}.
    const bool no_bounds = gadget->gg_BoundsLeft == 0 && gadget->gg_BoundsTop == 0 &&
                           gadget->gg_BoundsWidth == 0 && gadget->gg_BoundsHeight == 0;
    const int32_t left = no_bounds ? gadget->gg_LeftEdge : gadget->gg_BoundsLeft;
    const int32_t top = no_bounds ? gadget->gg_TopEdge : gadget->gg_BoundsTop;
    const int32_t width = no_bounds ? gadget->gg_Width : gadget->gg_BoundsWidth;
    const int32_t height = no_bounds ? gadget->gg_Height : gadget->gg_BoundsHeight;
    const RECT area{left, top, left + width, top + height};
    RefreshWindowArea(window, &area, 0);
}

// The record's attributes; the count of those that change what is drawn.
uint32_t apply_gadget_tags(Gadget* gadget, const TagItem* tags, const GadgetContext* context)
{
    // Tags apply in list order, so a later tag overrides an earlier one. Label and render tags
    // count as a change even when the pointer is the same; GA_Highlight, GA_Hidden and the
    // activation and link tags never count.
    uint32_t changed = 0;
    // NextTagItem advances a non-const cursor through the list.
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        const uintptr_t value = item->ti_Data;
        void* pointer = reinterpret_cast<void*>(value);
        switch (item->ti_Tag) {
        case GA_Left:
            changed += set_int(gadget->gg_LeftEdge, value) ? 1 : 0;
            break;
        case GA_Top:
            changed += set_int(gadget->gg_TopEdge, value) ? 1 : 0;
            break;
        case GA_Width:
            changed += set_int(gadget->gg_Width, value) ? 1 : 0;
            break;
        case GA_Height:
            changed += set_int(gadget->gg_Height, value) ? 1 : 0;
            break;
        case GA_Text:
            set_label(gadget, pointer, GFLG_LABELSTRING);
            ++changed;
            break;
        // A null pointer, or an AllocStr that returns null, leaves the label null and unowned.
        case GA_CopyText: {
            char* copy =
                pointer != nullptr ? AllocStr(0, static_cast<const char*>(pointer)) : nullptr;
            set_label(gadget, copy, GFLG_LABELSTRING);
            if (copy != nullptr)
                gadget->gg_PrivateFlags |= GPRIV_OWNLABEL;
            ++changed;
            break;
        }
        case GA_GUIText:
            set_label(gadget, pointer, 0);
            ++changed;
            break;
        case GA_LabelImage:
            set_label(gadget, pointer, GFLG_LABELIMAGE);
            ++changed;
            break;
        // GFLG_GADGIMAGE is set only for a non-null render; render_image relies on that bit to
        // treat the render as an Image, and GA_GadgetBorder clears it so render_image returns
        // NULL.
        case GA_GadgetImage:
            gadget->gg_GadgetRender = pointer;
            if (pointer != nullptr)
                gadget->gg_Flags |= GFLG_GADGIMAGE;
            ++changed;
            break;
        case GA_GadgetBorder:
            gadget->gg_GadgetRender = pointer;
            gadget->gg_Flags &= ~GFLG_GADGIMAGE;
            ++changed;
            break;
        // Without a select image the highlighting falls back to complement.
        case GA_SelectImage:
            gadget->gg_SelectRender = pointer;
            gadget->gg_Flags = (gadget->gg_Flags & ~GFLG_HIGHLIGHTMASK) |
                               (pointer != nullptr ? GFLG_GADGHIMAGE : GFLG_GADGHCOMP);
            ++changed;
            break;
        case GA_SelectBorder:
            gadget->gg_SelectRender = pointer;
            gadget->gg_Flags = (gadget->gg_Flags & ~GFLG_HIGHLIGHTMASK) | GFLG_GADGHIMAGE;
            ++changed;
            break;
        // One render serves both states; a null image leaves no highlight bits at all.
        case GA_Image:
            gadget->gg_GadgetRender = pointer;
            gadget->gg_SelectRender = pointer;
            gadget->gg_Flags &= ~GFLG_HIGHLIGHTMASK;
            if (pointer != nullptr)
                gadget->gg_Flags |= GFLG_GADGIMAGE | GFLG_GADGHIMAGE;
            ++changed;
            break;
        // Only the bits inside the highlight mask are taken from the value, and the change is not
        // counted, so a set with only this tag draws nothing.
        case GA_Highlight:
            gadget->gg_Flags = (gadget->gg_Flags & ~GFLG_HIGHLIGHTMASK) |
                               (static_cast<uint32_t>(value) & GFLG_HIGHLIGHTMASK);
            break;
        case GA_Disabled:
            changed += set_bit(gadget->gg_Flags, GFLG_DISABLED, value) ? 1 : 0;
            break;
        case GA_Selected:
            changed += set_bit(gadget->gg_Flags, GFLG_SELECTED, value) ? 1 : 0;
            break;
        case GA_TabCycle:
            set_bit(gadget->gg_Flags, GFLG_TABCYCLE, value);
            break;
        case GA_GadgetHelp:
            set_bit(gadget->gg_Flags, GFLG_GADGETHELP, value);
            break;
        // The area is redrawn only when the bit flips on, and the context is null during OM_NEW,
        // so a gadget created hidden refreshes nothing.
        case GA_Hidden:
            if (set_bit(gadget->gg_Flags, GFLG_HIDDEN, value) && value != 0)
                refresh_hidden(gadget, context);
            break;
        case GA_ID:
            gadget->gg_GadgetID = static_cast<uint32_t>(value);
            break;
        case GA_UserData:
            gadget->gg_UserData = value;
            break;
        case GA_SpecialInfo:
            gadget->gg_SpecialInfo = pointer;
            break;
        case GA_Immediate:
            set_bit(gadget->gg_Activation, GACT_IMMEDIATE, value);
            break;
        case GA_RelVerify:
            set_bit(gadget->gg_Activation, GACT_RELVERIFY, value);
            break;
        case GA_FollowMouse:
            set_bit(gadget->gg_Activation, GACT_FOLLOWMOUSE, value);
            break;
        case GA_ToggleSelect:
            set_bit(gadget->gg_Activation, GACT_TOGGLESELECT, value);
            break;
        // True removes highlighting and every activation bit; false does nothing. Activation tags
        // later in the same list can still set bits again.
        case GA_ReadOnly:
            if (value != 0) {
                gadget->gg_Flags |= GFLG_GADGHNONE;
                gadget->gg_Activation = 0;
            }
            break;
        // The value is both the switch and the interval; turning it off keeps the old
        // gg_TimerValue, but OM_GET then reports 0.
        case GA_Timer:
            set_bit(gadget->gg_Activation, GACT_TIMER, value);
            if (value != 0)
                gadget->gg_TimerValue = static_cast<uint32_t>(value);
            break;
        case GA_Previous:
            // The word given is the previous gadget's link (its first word).
            if (pointer != nullptr)
                *static_cast<Gadget**>(pointer) = gadget;
            break;
        case GA_Next:
            gadget->gg_NextGadget = static_cast<Gadget*>(pointer);
            break;
        // Four int32 words are read in the order left, top, width, height; memcpy reads them
        // without needing the pointer to be aligned for int32_t.
        case GA_Bounds:
            if (pointer != nullptr) {
                int32_t bounds[4];
                std::memcpy(bounds, pointer, sizeof bounds);
                gadget->gg_BoundsLeft = bounds[0];
                gadget->gg_BoundsTop = bounds[1];
                gadget->gg_BoundsWidth = bounds[2];
                gadget->gg_BoundsHeight = bounds[3];
            }
            break;
        case GA_TextAttr:
            gadget->gg_TextAttr = static_cast<TextAttr*>(pointer);
            break;
        case GA_Pointer:
            gadget->gg_Pointer = static_cast<Pointer*>(pointer);
            break;
        case GA_Hook:
            // All five words, the data word too, so that the hook sees its own data.
            if (pointer != nullptr)
                std::memcpy(gadget->gg_Hook, pointer, sizeof gadget->gg_Hook);
            else
                std::memset(gadget->gg_Hook, 0, sizeof gadget->gg_Hook);
            break;
        // Counted because the look changes what is drawn; 1 is stored as given and resolved only
        // when read.
        case GA_Look:
            changed += set_int(gadget->gg_Look, value) ? 1 : 0;
            break;
        case GA_PopupMenu:
            gadget->gg_PopupMenu = static_cast<Menu*>(pointer);
            break;
        // The three interconnection words are stored raw here and read by notify.
        case ICNA_Target:
            gadget->gg_ICTarget = value;
            break;
        case ICNA_Map:
            gadget->gg_ICMap = value;
            break;
        case ICNA_UserData:
            gadget->gg_ICSpecial = value;
            break;
        default:
            break;
        }
    }
    return changed;
}

// Flag attributes report the masked bit, not 1: GA_Disabled yields GFLG_DISABLED's value when set.
// Coordinates go through intptr_t so that negative values stay negative in the wider word. All
// three label tags read the same field.
bool get_gadget_attribute(Gadget* gadget, uintptr_t attribute, uintptr_t& value)
{
    switch (attribute) {
    case GA_Left:
        value = static_cast<uintptr_t>(static_cast<intptr_t>(gadget->gg_LeftEdge));
        return true;
    case GA_Top:
        value = static_cast<uintptr_t>(static_cast<intptr_t>(gadget->gg_TopEdge));
        return true;
    case GA_Width:
        value = static_cast<uintptr_t>(static_cast<intptr_t>(gadget->gg_Width));
        return true;
    case GA_Height:
        value = static_cast<uintptr_t>(static_cast<intptr_t>(gadget->gg_Height));
        return true;
    case GA_Text:
    case GA_GUIText:
    case GA_LabelImage:
        value = reinterpret_cast<uintptr_t>(gadget->gg_GadgetText);
        return true;
    case GA_GadgetImage:
    case GA_GadgetBorder:
    case GA_Image:
        value = reinterpret_cast<uintptr_t>(gadget->gg_GadgetRender);
        return true;
    case GA_SelectImage:
    case GA_SelectBorder:
        value = reinterpret_cast<uintptr_t>(gadget->gg_SelectRender);
        return true;
    case GA_Disabled:
        value = gadget->gg_Flags & GFLG_DISABLED;
        return true;
    case GA_Selected:
        value = gadget->gg_Flags & GFLG_SELECTED;
        return true;
    case GA_TabCycle:
        value = gadget->gg_Flags & GFLG_TABCYCLE;
        return true;
    case GA_GadgetHelp:
        value = gadget->gg_Flags & GFLG_GADGETHELP;
        return true;
    case GA_Hidden:
        value = gadget->gg_Flags & GFLG_HIDDEN;
        return true;
    case GA_ID:
        value = gadget->gg_GadgetID;
        return true;
    case GA_UserData:
        value = gadget->gg_UserData;
        return true;
    case GA_Immediate:
        value = gadget->gg_Activation & GACT_IMMEDIATE;
        return true;
    case GA_RelVerify:
        value = gadget->gg_Activation & GACT_RELVERIFY;
        return true;
    case GA_FollowMouse:
        value = gadget->gg_Activation & GACT_FOLLOWMOUSE;
        return true;
    case GA_ToggleSelect:
        value = gadget->gg_Activation & GACT_TOGGLESELECT;
        return true;
    case GA_Timer:
        value = (gadget->gg_Activation & GACT_TIMER) != 0 ? gadget->gg_TimerValue : 0;
        return true;
    case GA_TextAttr:
        value = reinterpret_cast<uintptr_t>(gadget->gg_TextAttr);
        return true;
    case GA_Look:
        value = static_cast<uintptr_t>(
            static_cast<intptr_t>(gadget->gg_Look == 1 ? GetSystemLook() : gadget->gg_Look));
        return true;
    case ICNA_Target:
        value = gadget->gg_ICTarget;
        return true;
    case ICNA_Map:
        value = gadget->gg_ICMap;
        return true;
    case ICNA_UserData:
        value = gadget->gg_ICSpecial;
        return true;
    default:
        return false;
    }
}

// The render is drawn as a boolean gadget's; without a window in the context nothing is drawn.
void redraw(Gadget* gadget, const GadgetContext* context)
{
    if (context != nullptr && context->gc_Window != nullptr)
        __RenderBooleanContainer(context->gc_Window, gadget);
}

// The interconnection target is told first, then the hook. If cloning the tags fails the target is
// skipped but the hook is still called; if the target disposed of the gadget, the hook is not
// reached.
void notify(Gadget* gadget, UpdateMsg* message)
{
    // The target's update is outside code, which may dispose of the gadget.
    const osmark::windows::GadgetWatch watch(gadget);
    if (gadget->gg_ICTarget != 0) {
        // The map works on a copy: the sender's list stays as it was.
        TagItem* tags = CloneTagItems(message->um_AttrList);
        if (tags != nullptr) {
            if (gadget->gg_ICMap != 0)
                MapTags(tags, reinterpret_cast<const TagItem*>(gadget->gg_ICMap), 1);
            // A queue target posts the mapped tags through the window's message function or the
            // message queue, with the current key qualifiers.
            if (reinterpret_cast<Object*>(gadget->gg_ICTarget) == ICTARGET_QUEUE) {
                osmark::notify::post_notification(tags, message->um_Context, GetKeyQualifiers());
            } else {
                UpdateMsg update{OM_UPDATE, tags, message->um_Context, message->um_Flags};
                DoMethodA(reinterpret_cast<Object*>(gadget->gg_ICTarget),
                          reinterpret_cast<Msg*>(&update));
            }
            FreeTagItems(tags);
        }
        if (watch.freed())
            return;
    }
    // gg_Hook holds the five words copied by GA_Hook, read here as a Hook; a hook with no entry is
    // skipped.
    auto* hook = reinterpret_cast<Hook*>(gadget->gg_Hook);
    if (hook->h_Entry != nullptr)
        CallHookA(hook, gadget, message);
}

// Bounds start as a copy of the box. The tags are then applied again with no context, so the box
// tags are set twice with the same values and GA_Hidden refreshes nothing.
void build_gadget(Object* created, Gadget& gadget, TagItem* tags)
{
    gadget.gg_GadgetType = GTYP_CUSTOMGADGET;
    gadget.gg_Class = OBJECT_CLASS(created);
    gadget.gg_Flags = kNewFlags;
    gadget.gg_Look = 1;
    gadget.gg_LeftEdge = static_cast<int32_t>(GetTagData(GA_Left, 0, tags));
    gadget.gg_TopEdge = static_cast<int32_t>(GetTagData(GA_Top, 0, tags));
    gadget.gg_Width = static_cast<int32_t>(GetTagData(GA_Width, 0, tags));
    gadget.gg_Height = static_cast<int32_t>(GetTagData(GA_Height, 0, tags));
    gadget.gg_BoundsLeft = gadget.gg_LeftEdge;
    gadget.gg_BoundsTop = gadget.gg_TopEdge;
    gadget.gg_BoundsWidth = gadget.gg_Width;
    gadget.gg_BoundsHeight = gadget.gg_Height;
    apply_gadget_tags(&gadget, tags, nullptr);
}

uintptr_t dispatch_gadget(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<Gadget>(cl, object, message, build_gadget);
    // The owned label is freed before the superclass frees the record that points to it.
    case OM_DISPOSE:
        free_own_label(gadget_of(object));
        return DoSuperMethodA(cl, object, message);
    case OM_SET: {
        const auto* set = reinterpret_cast<SetMsg*>(message);
        // The superclass's change count and this class's count are added. For example, a set that
        // changes only GA_Width gives 0 + 1 = 1.
        const uintptr_t sum =
            DoSuperMethodA(cl, object, message) +
            apply_gadget_tags(gadget_of(object), set->sm_AttrList, set->sm_Context);
        // Only an object of exactly this class is redrawn here, and the call then returns 0. A
        // subclass gets the count back so that it can draw itself, and a set without a context
        // just returns the count.
        if (sum != 0 && OBJECT_CLASS(object) == cl && set->sm_Context != nullptr) {
            redraw(gadget_of(object), set->sm_Context);
            return 0;
        }
        return sum;
    }
    case OM_GET: {
        const auto* get = reinterpret_cast<GetAttrMsg*>(message);
        uintptr_t value = 0;
        // Attributes not handled here go to the superclass; a null storage pointer is tolerated
        // and the call still returns 1.
        if (!get_gadget_attribute(gadget_of(object), get->gm_AttrID, value))
            return DoSuperMethodA(cl, object, message);
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = value;
        return 1;
    }
    case OM_NOTIFY:
        // The superclass handles the message first, then the gadget's own target and hook.
        DoSuperMethodA(cl, object, message);
        notify(gadget_of(object), reinterpret_cast<UpdateMsg*>(message));
        return 0;
    case GM_HITTEST:
        // Every point is a hit; the box test is left to the caller.
        return GMR_GADGETHIT;
    case GM_RENDER:
        redraw(gadget_of(object), reinterpret_cast<gpRender*>(message)->gpr_Context);
        return 0;
    case GM_GOACTIVE: {
        const auto* input = reinterpret_cast<gpInput*>(message);
        // An activation with no input event is declined.
        if (input->gpi_IEvent == nullptr)
            return GMR_NOREUSE;
        gadget_of(object)->gg_Flags |= GFLG_SELECTED;
        redraw(gadget_of(object), input->gpi_Context);
        return GMR_MEACTIVE;
    }
    case GM_HANDLEINPUT: {
        const auto* input = reinterpret_cast<gpInput*>(message);
        const IDCMPMsg* event = input->gpi_IEvent;
        // The gadget stays active until the left button goes up.
        if (event == nullptr || event->im_Class != IDCMP_MouseButton ||
            event->im_Code != MOUSECODE_LEFTUP)
            return GMR_MEACTIVE;
        // A release outside the box ends without verifying; a release inside ends with GMR_VERIFY
        // and a termination code of 0.
        if (!osmark::gadget_contains(gadget_of(object), static_cast<int32_t>(input->gpi_X),
                                     static_cast<int32_t>(input->gpi_Y)))
            return GMR_NOREUSE;
        if (input->gpi_Termination != nullptr)
            *input->gpi_Termination = 0;
        return GMR_NOREUSE | GMR_VERIFY;
    }
    case GM_GOINACTIVE: {
        const auto* inactive = reinterpret_cast<gpGoInactive*>(message);
        // Whatever ended the activation, the selected bit is cleared and the gadget is drawn
        // again.
        gadget_of(object)->gg_Flags &= ~GFLG_SELECTED;
        redraw(gadget_of(object), inactive->gpgi_Context);
        return 0;
    }
    case GM_HELPTEST:
        return static_cast<uintptr_t>(-1);
    case GM_POINTERTEST: {
        const auto* test = reinterpret_cast<gpPointerTest*>(message);
        // With bit 0 of gppt_Flags set, no pointer is taken; otherwise the gadget's own pointer
        // applies, or ObtainPointer(0) when none was set.
        if ((test->gppt_Flags & 1) != 0)
            return 0;
        Pointer* pointer = gadget_of(object)->gg_Pointer;
        ApplyPointer(pointer != nullptr ? pointer : ObtainPointer(0));
        return GMR_POINTERTAKEN;
    }
    case GM_ERASEEXCLUSION:
    case GM_SYSTEMCHANGE:
    case GM_POPUPCLOSED:
        return 0;
    case GM_POPUPQUERY:
        // The menu from GA_PopupMenu, 0 when none was given.
        return reinterpret_cast<uintptr_t>(gadget_of(object)->gg_PopupMenu);
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

bool gadget_contains(const Gadget* gadget, int32_t x, int32_t y)
{
    // Both edges are included, so a box at left 10 with width 30 accepts x from 10 to 40, 31
    // positions.
    return x >= gadget->gg_LeftEdge && x <= gadget->gg_LeftEdge + gadget->gg_Width &&
           y >= gadget->gg_TopEdge && y <= gadget->gg_TopEdge + gadget->gg_Height;
}

Class* gadget_class() noexcept
{
    return osmark::built_in_classes().gadget;
}

void SetupGadgetClass() noexcept
{
    // The instance size is the whole Gadget record, which is how an object can stand in a gadget
    // list; gadget_class returns NULL until this has succeeded.
    osmark::built_in_classes().gadget =
        setup_public_class("gadgetclass", "rootclass", sizeof(Gadget), dispatch_gadget);
    // CLF_GUI is set only when the class was made.
    if (osmark::built_in_classes().gadget != nullptr)
        osmark::built_in_classes().gadget->cl_Flags |= CLF_GUI;
}

}

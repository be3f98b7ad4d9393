// "popupgclass", a framed button that opens a popup (its menu, or what its open hook
// opens) and closes it again, and "popuplistgclass", a popup of a list gadget in a
// borderless window of its own, the drop-down of the cycle gadget.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/gadget_classes_internal.h"
#include "gui/windows/windows_internal.h"

#include "osmark/dates.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/hooks.h"
#include "osmark/list_gadgets.h"
#include "osmark/menus.h"
#include "osmark/messages.h"
#include "osmark/monitors.h"
#include "osmark/notify_classes.h"
#include "osmark/popup_gadgets.h"
#include "osmark/tags.h"
#include "osmark/windows.h"

#include <algorithm>
#include <vector>

namespace {

// ---- popupgclass ------------------------------------------------------------------------

constexpr uint32_t kToggle = 0x1;
// Set while the popup is shown. open_popup sets it, and close_popup clears it only when the close
// is accepted, that is, when the answer is 0.
constexpr uint32_t kOpen = 0x2;
// Set by a non-zero POPUPA_Left or POPUPA_Top, and popup_box then uses the stored coordinate in
// place of the placed one. A value of 0 clears the flag, so 0 can never be a fixed coordinate.
constexpr uint32_t kFixedLeft = 0x4;
constexpr uint32_t kFixedTop = 0x8;

// Instance data of popupgclass. A width or height of 0 means the gadget's own size, and place
// holds the POPUPPLACE_ bits that popup_box reads.
struct PopupData {
    uint32_t flags;
    uint32_t place;
    int32_t width;
    int32_t height;
    int32_t fixed_left;
    int32_t fixed_top;
    // Whole copies: the caller's data word must reach its hook.
    Hook open_hook;
    Hook close_hook;
};

using osmark::gadget_of;
using osmark::NotifyingGadget;

PopupData& popup_of(Object* object)
{
    return *static_cast<PopupData*>(INST_DATA(osmark::built_in_classes().popup, object));
}

using osmark::set_flag;

// A zero data word leaves the held hook as it is, so tags can replace a hook but never remove one.
void copy_hook(Hook& copy, uintptr_t given)
{
    if (given != 0)
        copy = *reinterpret_cast<const Hook*>(given);
}

void apply_popup_tags(PopupData& data, const TagItem* tags)
{
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        const auto value = static_cast<int32_t>(item->ti_Data);
        switch (item->ti_Tag) {
        case POPUPA_OpenHook:
            copy_hook(data.open_hook, item->ti_Data);
            break;
        case POPUPA_CloseHook:
            copy_hook(data.close_hook, item->ti_Data);
            break;
        case POPUPA_Toggle:
            set_flag(data.flags, kToggle, item->ti_Data != 0);
            break;
        case POPUPA_Place:
            data.place = static_cast<uint32_t>(item->ti_Data);
            break;
        case POPUPA_Width:
            data.width = value;
            break;
        case POPUPA_Height:
            data.height = value;
            break;
        case POPUPA_Left:
            data.fixed_left = value;
            set_flag(data.flags, kFixedLeft, value != 0);
            break;
        case POPUPA_Top:
            data.fixed_top = value;
            set_flag(data.flags, kFixedTop, value != 0);
            break;
        default:
            break;
        }
    }
}

// Computes the popup rectangle in the gadget's coordinates. LEFT or RIGHT put the popup beside the
// gadget, aligned to START, END or the centre of its height. Otherwise it goes below the gadget,
// or above it with ABOVE, aligned along the width. Example: a gadget at 100,50 sized 80x20, with
// height 60, width 0 and no place bits, gives y0 = 50+20 = 70 and x0 = 100-(80-80)/2 = 100, so the
// box runs from 100,70 to 180,130. With LEFT, x0 = 100-80 = 20 and y0 = 50-(60-20)/2 = 30.
RectangleBox popup_box(Object* object)
{
    const Gadget& g = *gadget_of(object);
    const PopupData& data = popup_of(object);
    const int32_t w = data.width != 0 ? data.width : g.gg_Width;
    const int32_t h = data.height != 0 ? data.height : g.gg_Height;
    const int32_t left = g.gg_LeftEdge;
    const int32_t top = g.gg_TopEdge;
    RectangleBox box{};
    bool horizontal_side = true;
    if ((data.place & POPUPPLACE_LEFT) != 0) {
        box.x0 = left - w;
    } else if ((data.place & POPUPPLACE_RIGHT) != 0) {
        box.x0 = left + g.gg_Width;
    } else {
        horizontal_side = false;
        box.y0 = (data.place & POPUPPLACE_ABOVE) != 0 ? top - h : top + g.gg_Height;
    }
    if (horizontal_side) {
        if ((data.place & POPUPPLACE_START) != 0)
            box.y0 = top;
        else if ((data.place & POPUPPLACE_END) != 0)
            box.y0 = top + g.gg_Height - h;
        else
            box.y0 = top - (h - g.gg_Height) / 2;
    } else {
        if ((data.place & POPUPPLACE_START) != 0)
            box.x0 = left;
        else if ((data.place & POPUPPLACE_END) != 0)
            box.x0 = left + g.gg_Width - w;
        else
            box.x0 = left - (w - g.gg_Width) / 2;
    }
    // Fixed coordinates override the placement only after it is computed; the size still comes
    // from w and h.
    if ((data.flags & kFixedLeft) != 0)
        box.x0 = data.fixed_left;
    if ((data.flags & kFixedTop) != 0)
        box.y0 = data.fixed_top;
    box.x1 = box.x0 + w;
    box.y1 = box.y0 + h;
    return box;
}

// Redraws the gadget's own rectangle, not the popup, and only when a window is known.
void refresh_box(Object* object, const GadgetContext* context)
{
    if (context == nullptr || context->gc_Window == nullptr)
        return;
    const Gadget& g = *gadget_of(object);
    const RECT rect{g.gg_LeftEdge, g.gg_TopEdge, g.gg_LeftEdge + g.gg_Width,
                    g.gg_TopEdge + g.gg_Height};
    RefreshWindowArea(context->gc_Window, &rect, 0);
}

// Opening an already open popup closes it instead when the button toggles, and does nothing
// otherwise. With an open hook, the hook must answer non-zero for the open to go on. Without a
// hook, the gadget's popup menu is used, and both a menu and a context are required.
uintptr_t open_popup(Object* object, pmOpen* message)
{
    PopupData& data = popup_of(object);
    GadgetContext* context = message->pm_Context;
    if ((data.flags & kOpen) != 0) {
        if ((data.flags & kToggle) != 0) {
            pmClose close{PM_CLOSE, context, 0};
            DoMethodA(object, reinterpret_cast<Msg*>(&close));
        }
        return 0;
    }
    Menu* menu = nullptr;
    if (data.open_hook.h_Entry != nullptr) {
        // The caller's hook may close the window or dispose of the gadget.
        const NotifyingGadget held(context, object);
        if (CallHookA(&data.open_hook, object, message) == 0 || held.gone())
            return 0;
    } else {
        menu = gadget_of(object)->gg_PopupMenu;
        if (menu == nullptr || context == nullptr)
            return 0;
    }
    // A button that does not toggle is disabled while open, so it cannot be pressed again. Either
    // kind is shown selected.
    data.flags |= kOpen;
    if ((data.flags & kToggle) == 0)
        SetSuperAttrs(osmark::built_in_classes().popup, object, GA_Disabled, 1);
    SetSuperAttrs(osmark::built_in_classes().popup, object, GA_Selected, 1);
    refresh_box(object, context);
    // Only the menu path shows anything here, at the box's top-left corner.
    if (menu != nullptr && context->gc_Window != nullptr) {
        const RectangleBox box = popup_box(object);
        const POINT at{box.x0, box.y0};
        ShowPopupMenu(context->gc_Window, menu, &at);
    }
    return 0;
}

// The close hook's answer decides the outcome. An answer of 0 accepts the close and undoes what
// open_popup set; any other value keeps the popup open. Without a hook the answer is 0.
uintptr_t close_popup(Object* object, pmClose* message)
{
    PopupData& data = popup_of(object);
    uintptr_t answer = 0;
    if ((data.flags & kOpen) != 0) {
        if (data.close_hook.h_Entry != nullptr) {
            const NotifyingGadget held(message->pm_Context, object);
            answer = CallHookA(&data.close_hook, object, message);
            // Once the gadget is freed its data must not be touched, so the answer is returned at
            // once.
            if (held.gadget_freed())
                return answer;
            // With the window closed, the state is cleared without any redraw.
            if (held.window_closed()) {
                if (answer == 0)
                    data.flags &= ~kOpen;
                gadget_of(object)->gg_Activation &= ~GACT_ACTIVEGADGET;
                return answer;
            }
        }
        if (answer == 0) {
            data.flags &= ~kOpen;
            if ((data.flags & kToggle) == 0)
                SetSuperAttrs(osmark::built_in_classes().popup, object, GA_Disabled, 0);
            SetSuperAttrs(osmark::built_in_classes().popup, object, GA_Selected, 0);
            refresh_box(object, message->pm_Context);
        }
    }
    // The gadget stops being active whether or not the close was accepted.
    gadget_of(object)->gg_Activation &= ~GACT_ACTIVEGADGET;
    return answer;
}

uintptr_t dispatch_popup(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<PopupData>(
            cl, object, message, [](Object* created, PopupData& data, TagItem* tags) {
                // Toggling is the default, and the tags are applied after it, so POPUPA_Toggle can
                // turn it off.
                data.flags = kToggle;
                gadget_of(created)->gg_Activation |= GACT_GROUPMEMBER;
                apply_popup_tags(data, tags);
            });
    case OM_SET:
    case OM_UPDATE: {
        const auto* set = reinterpret_cast<SetMsg*>(message);
        const uintptr_t sum = DoSuperMethodA(cl, object, message);
        apply_popup_tags(popup_of(object), set->sm_AttrList);
        // The redraw happens only when the object is exactly of this class and the message carries
        // a context. A subclass passing OM_SET up gets the sum back and no render here.
        if (sum != 0 && OBJECT_CLASS(object) == cl && set->sm_Context != nullptr) {
            gpRender render{GM_RENDER, set->sm_Context, set->sm_Context->gc_RPort, GREDRAW_REDRAW};
            DoMethodA(object, reinterpret_cast<Msg*>(&render));
            return 0;
        }
        return sum;
    }
    case OM_GET: {
        const auto* get = reinterpret_cast<GetAttrMsg*>(message);
        const PopupData& data = popup_of(object);
        uintptr_t value = 0;
        switch (get->gm_AttrID) {
        case POPUPA_Place:
            value = data.place;
            break;
        case POPUPA_Width:
            // Sign-extended, so a negative size reads back as the same negative value.
            value = static_cast<uintptr_t>(static_cast<intptr_t>(data.width));
            break;
        case POPUPA_Height:
            value = static_cast<uintptr_t>(static_cast<intptr_t>(data.height));
            break;
        default:
            return DoSuperMethodA(cl, object, message);
        }
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = value;
        return 1;
    }
    case GM_GOACTIVE:
    case GM_HANDLEINPUT: {
        const auto* input = reinterpret_cast<gpInput*>(message);
        // Only a left button press opens the popup, and the answer is then open_popup's. Any other
        // input keeps the gadget active.
        if (input->gpi_IEvent == nullptr || input->gpi_Context == nullptr)
            return GMR_NOREUSE;
        if (input->gpi_IEvent->im_Class == IDCMP_MouseButton &&
            input->gpi_IEvent->im_Code == MOUSECODE_LEFTDOWN) {
            pmOpen open{PM_OPEN, input->gpi_Context};
            return DoMethodA(object, reinterpret_cast<Msg*>(&open));
        }
        return GMR_MEACTIVE;
    }
    // Leaving the gadget closes the popup without accepting (0), while GM_POPUPCLOSED below closes
    // it accepting (1).
    case GM_GOINACTIVE: {
        pmClose close{PM_CLOSE, reinterpret_cast<gpGoInactive*>(message)->gpgi_Context, 0};
        return DoMethodA(object, reinterpret_cast<Msg*>(&close));
    }
    case GM_POPUPCLOSED: {
        pmClose close{PM_CLOSE, reinterpret_cast<gpPopupClosed*>(message)->gppc_Context, 1};
        DoMethodA(object, reinterpret_cast<Msg*>(&close));
        return 0;
    }
    case PM_OPEN:
        return open_popup(object, reinterpret_cast<pmOpen*>(message));
    case PM_CLOSE:
        return close_popup(object, reinterpret_cast<pmClose*>(message));
    // Fills the caller's box; a null box gets nothing.
    case PM_BOX:
        if (auto* box = reinterpret_cast<pmBox*>(message)->pmb_Box; box != nullptr)
            *box = popup_box(object);
        return 0;
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

// ---- popuplistgclass -----------------------------------------------------------------------

constexpr uint32_t kDoubleClickChooses = 0x1;
// Set when the list reports a click, an allowed double click or a gadget release. The next left
// button release in the popup window then closes the popup accepting.
constexpr uint32_t kChosen = 0x2;
// Set only for the span of a wheel step. While it is set, close_list_popup refuses any close by
// answering 1, and close_popup then keeps kOpen.
constexpr uint32_t kBusy = 0x80000000;

// Messages that the popup window asks for: refresh, mouse buttons and moves, gadget
// releases, keys, characters, window changes and notifications.
constexpr uint32_t kPopupWindowMessages = 0x2125C;
constexpr uint32_t kShowWithoutActivation = WINDOW_NOACTIVATE | WINDOW_SHOW;
// The fewest rows shown and the least popup width in pixels, both used by open_list_popup.
constexpr int32_t kLeastRows = 5;
constexpr int32_t kLeastWidth = 75;
constexpr uint32_t kListFrame = 7;
// The list is parked off everything until it is shown in the window.
constexpr uint32_t kParkedSize = 32000;

constexpr uint32_t kReturnKey = 0x0D;
constexpr uint32_t kUpKey = 0x26;
constexpr uint32_t kDownKey = 0x28;
constexpr uint32_t kEscape = 0x1B;

// Instance data of popuplistgclass. The caller_ hooks keep what the caller passed as
// POPUPA_OpenHook and POPUPA_CloseHook, because this class's own hooks take popupgclass's hook
// slots. rows is the wanted row count, with 0 meaning all entries. chosen is the index of the last
// accepted choice and is restored on dismissal. list and window belong to the instance and are
// freed at OM_DISPOSE.
struct PopupListData {
    uint32_t flags;
    Hook caller_open_hook;
    Hook caller_close_hook;
    int32_t rows;
    int32_t chosen;
    Object* list;
    Window* window;
};

// Tags that concern the button's own place and links, never its list.
constexpr Tag kButtonOnlyTags[] = {GA_Next,   GA_Previous, GA_Disabled, GA_Image,
                                   GA_Left,   GA_Top,      GA_Width,    GA_Height,
                                   GA_Hidden, ICNA_Target, ICNA_Map,    TagEnd};

PopupListData& list_of(Object* object)
{
    return *static_cast<PopupListData*>(INST_DATA(osmark::built_in_classes().popup_list, object));
}

// Scans the table linearly up to its ending TagEnd.
bool is_button_only(Tag tag)
{
    for (const Tag* t = kButtonOnlyTags; *t != TagEnd; ++t)
        if (*t == tag)
            return true;
    return false;
}

// The tags of a list that pass the filter, ended; the prefix goes first.
std::vector<TagItem> filtered_tags(const TagItem* tags, bool (*keep)(Tag),
                                   std::vector<TagItem> prefix = {})
{
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor))
        if (keep(item->ti_Tag))
            prefix.push_back(*item);
    // The end tag follows the kept tags, so data() of the returned vector serves as a tag list for
    // as long as the vector lives.
    prefix.push_back({TagEnd, 0});
    return prefix;
}

bool for_list(Tag tag)
{
    return !is_button_only(tag);
}

// The button takes everything except the hooks. Otherwise apply_popup_tags would overwrite the
// class's own open and close hooks with the caller's.
bool for_button(Tag tag)
{
    return tag != POPUPA_OpenHook && tag != POPUPA_CloseHook;
}

// The hooks go into the caller_ copies, and POPUPA_Height here is a row count, not pixels.
void apply_list_tags(PopupListData& data, const TagItem* tags)
{
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        switch (item->ti_Tag) {
        case POPUPA_OpenHook:
            copy_hook(data.caller_open_hook, item->ti_Data);
            break;
        case POPUPA_CloseHook:
            copy_hook(data.caller_close_hook, item->ti_Data);
            break;
        case POPUPA_Height:
            data.rows = static_cast<int32_t>(item->ti_Data);
            break;
        case POPUPA_DoubleClick:
            set_flag(data.flags, kDoubleClickChooses, item->ti_Data != 0);
            break;
        default:
            break;
        }
    }
}

// Reads an attribute as a signed value; a failed GetAttr leaves 0.
int32_t list_attribute(Object* list, uint32_t tag)
{
    uintptr_t value = 0;
    GetAttr(tag, list, &value);
    return static_cast<int32_t>(value);
}

// The popup window's own context for its list: NULL while there is no window.
struct WindowContext {
    // pointer is &context when there is a window and null otherwise, so the list's methods draw in
    // the popup window or nowhere.
    explicit WindowContext(Window* window)
        : context(window != nullptr ? osmark::windows::context_of(window) : GadgetContext{}),
          pointer(window != nullptr ? &context : nullptr)
    {
    }
    GadgetContext context;
    GadgetContext* pointer;
};

// A null start asks for the first marked entry; the answer stays -1 when the list writes no index.
int32_t first_marked(Object* list)
{
    intptr_t index = -1;
    lmNextMarked next{LM_NEXTMARKED, nullptr, &index};
    DoMethodA(list, reinterpret_cast<Msg*>(&next));
    return static_cast<int32_t>(index);
}

// Clears every mark, marks a single entry and scrolls it into view. Dismissal uses it to put back
// the last accepted choice.
void mark_only(Object* list, GadgetContext* context, int32_t entry)
{
    lmMark off{LM_MARK, context, LISTENTRY_ALL, LISTMARK_OFF, nullptr};
    DoMethodA(list, reinterpret_cast<Msg*>(&off));
    lmMark on{LM_MARK, context, entry, LISTMARK_ON, nullptr};
    DoMethodA(list, reinterpret_cast<Msg*>(&on));
    lmMakeVisible visible{LM_MAKEVISIBLE, context, entry, -1};
    DoMethodA(list, reinterpret_cast<Msg*>(&visible));
}

// Moves the mark one entry forward or back from the first marked one; nothing past
// either end. Without a mark a step forward marks the first entry.
void step_mark(Object* object, bool forward)
{
    PopupListData& data = list_of(object);
    const int32_t entries = list_attribute(data.list, LISTGA_Entries);
    const int32_t from = first_marked(data.list);
    // Example with 3 entries: from 1 forward gives 2, from 2 forward stops, from -1 (nothing
    // marked) forward gives 0, and from 0 back stops. Only the old mark is cleared, not every
    // mark.
    int32_t to = -1;
    if (forward && from < entries - 1)
        to = from + 1;
    else if (!forward && from > 0)
        to = from - 1;
    if (to < 0)
        return;
    WindowContext context(data.window);
    if (from >= 0) {
        lmMark off{LM_MARK, context.pointer, from, LISTMARK_OFF, nullptr};
        DoMethodA(data.list, reinterpret_cast<Msg*>(&off));
    }
    lmMark on{LM_MARK, context.pointer, to, LISTMARK_ON, nullptr};
    DoMethodA(data.list, reinterpret_cast<Msg*>(&on));
    lmMakeVisible visible{LM_MAKEVISIBLE, context.pointer, to, -1};
    DoMethodA(data.list, reinterpret_cast<Msg*>(&visible));
}

// The wheel distance is the signed high half of the code. A negative distance steps forward and a
// positive one steps back, and each call moves one entry whatever the size. kBusy stays set around
// the step, so any close reached meanwhile is refused.
void wheel(Object* object, uint32_t code)
{
    PopupListData& data = list_of(object);
    const auto delta = static_cast<int16_t>(code >> 16);
    data.flags |= kBusy;
    if (delta < 0)
        step_mark(object, true);
    else if (delta > 0)
        step_mark(object, false);
    data.flags &= ~kBusy;
}

// A mouse-button code without the wheel's distance in its high half.
uint32_t button_code(const IDCMPMsg& message)
{
    return message.im_Code & 0xFFFF;
}

// Reads popupgclass's kOpen, since every popup list instance also carries PopupData.
bool is_open(Object* object)
{
    return (popup_of(object).flags & kOpen) != 0;
}

// An accept of 1 takes the marked entry as the choice; 0 dismisses.
uintptr_t close_with(Object* object, GadgetContext* context, uintptr_t accept)
{
    pmClose close{PM_CLOSE, context, accept};
    return DoMethodA(object, reinterpret_cast<Msg*>(&close));
}

// Message function of the popup window, which finds the popup through win_Object. List
// notifications and gadget releases only record a choice, and the left button release that follows
// closes accepting in the owner window's context. Wheel turns step the mark. It always answers 0
// and ignores everything while the popup is not open.
uintptr_t popup_window_message(Window* window, IDCMPMsg* message)
{
    auto* object = static_cast<Object*>(window->win_Object);
    if (object == nullptr || message == nullptr || !is_open(object))
        return 0;
    PopupListData& data = list_of(object);
    switch (message->im_Class) {
    case IDCMP_AttrNotify: {
        const auto* tags = reinterpret_cast<const TagItem*>(message->im_Address);
        const bool double_click =
            (data.flags & kDoubleClickChooses) != 0 && GetTagData(LISTGA_DoubleClick, 0, tags) != 0;
        if (double_click || FindTagItem(LISTGA_Clicked, tags) != nullptr)
            data.flags |= kChosen;
        break;
    }
    case IDCMP_GadgetReleased:
        data.flags |= kChosen;
        break;
    case IDCMP_MouseButton:
        if (button_code(*message) == MOUSECODE_LEFTUP && (data.flags & kChosen) != 0) {
            data.flags &= ~kChosen;
            WindowContext owner(window->win_Owner);
            close_with(object, owner.pointer, 1);
        } else if (button_code(*message) == MOUSECODE_WHEEL) {
            wheel(object, message->im_Code);
        }
        break;
    default:
        break;
    }
    return 0;
}

[[nodiscard]] bool open_window(Object* object, PopupListData& data, Window* owner)
{
    Gadget* list_gadget = gadget_of(data.list);
    const TagItem tags[] = {{WA_SizeGadget, 0},
                            {WA_DragBar, 0},
                            {WA_CloseGadget, 0},
                            {WA_Borderless, 1},
                            // As narrow and low as the popup box: no least window size.
                            {WA_MinWidth, 1},
                            {WA_MinHeight, 1},
                            {WA_IDCMP, kPopupWindowMessages},
                            {WA_BackFill, 1},
                            {WA_NoCareRefresh, 1},
                            {WA_MessageFunc, reinterpret_cast<uintptr_t>(&popup_window_message)},
                            {WA_Owner, reinterpret_cast<uintptr_t>(owner)},
                            {WA_ReportMouse, 1},
                            {WA_Gadgets, reinterpret_cast<uintptr_t>(list_gadget)},
                            {TagEnd, 0}};
    data.window = OpenWindowTagList(tags);
    if (data.window == nullptr)
        return false;
    data.window->win_Flags |= WFLG_FOLLOWOWNER;
    data.window->win_UserData = reinterpret_cast<uintptr_t>(&data);
    data.window->win_Object = object;
    return true;
}

// Open hook of popuplistgclass, reached from open_popup; answering 1 lets the popup open. The
// window is opened once and kept until OM_DISPOSE, and later openings reuse it.
uintptr_t open_list_popup(Hook* /*hook*/, void* target, void* message)
{
    auto* object = static_cast<Object*>(target);
    auto* open = static_cast<pmOpen*>(message);
    PopupListData& data = list_of(object);
    // A choice recorded during an earlier opening must not close this one.
    data.flags &= ~kChosen;
    Window* owner = open->pm_Context != nullptr ? open->pm_Context->gc_Window : nullptr;
    if (data.window == nullptr && !open_window(object, data, owner))
        return 0;
    if (data.caller_open_hook.h_Entry != nullptr) {
        // The caller's hook may close the owner or dispose of the gadget.
        const NotifyingGadget held(open->pm_Context, object);
        if (CallHookA(&data.caller_open_hook, data.list, message) == 0 || held.gone())
            return 0;
    }

    const int32_t entries = list_attribute(data.list, LISTGA_Entries);
    const int32_t rows = data.rows != 0 ? data.rows : entries;
    RectangleBox box{};
    pmBox query{PM_BOX, open->pm_Context, &box};
    DoMethodA(object, reinterpret_cast<Msg*>(&query));
    if (rows < kLeastRows)
        SetAttrs(object, nullptr, POPUPA_Height, kLeastRows);
    // A box that is too narrow is widened and the box is asked for again, so its x values follow.
    if (box.x1 - box.x0 < kLeastWidth) {
        SetAttrs(object, nullptr, POPUPA_Width, kLeastWidth);
        DoMethodA(object, reinterpret_cast<Msg*>(&query));
    }
    // The rows shown lie between kLeastRows and the entry count. Example: rows 0 with 3 entries
    // gives rows 3 and shown min(5,3) = 3; with a row height of 16 and an inner top of 2, y1 = y0
    // + 48 + 4 + 2 = y0 + 54.
    const int32_t shown = std::min(std::max(rows, kLeastRows), entries);
    box.y1 = box.y0 + shown * list_attribute(data.list, LISTGA_RowHeight) +
             2 * list_attribute(data.list, LISTGA_InnerTop) + 2;

    // The box is in owner window coordinates. It is turned into screen coordinates and clipped to
    // a monitor before the window is moved there.
    POINT corners[2] = {{box.x0, box.y0}, {box.x1, box.y1}};
    TranslateWindowPoints(owner, nullptr, corners, 2);
    RECT screen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    ClipRectToMonitor(nullptr, &screen, 1);
    ChangeWindowBox(data.window, screen.left, screen.top, screen.right - screen.left,
                    screen.bottom - screen.top);
    WindowContext context(data.window);
    // The list fills the window's client area and stops being hidden, drawing in the popup
    // window's context.
    SetAttrsWithContext(context.pointer, data.list, GA_Left, 0, GA_Top, 0, GA_Width,
                        data.window->win_ClientWidth, GA_Height, data.window->win_ClientHeight,
                        GA_Hidden, 0);

    // When every entry fits, the vertical scroller is dropped and the window is resized from the
    // list's height through AdjustWindowCoords.
    if (list_attribute(data.list, LISTGA_Visible) >= entries) {
        SetAttrsWithContext(context.pointer, data.list, LISTGA_VertScroller, 0, LISTGA_Visible,
                            entries);
        int32_t left = screen.left;
        int32_t top = screen.top;
        int32_t width = data.window->win_ClientWidth;
        int32_t height = gadget_of(data.list)->gg_Height;
        AdjustWindowCoords(data.window->win_Flags, &left, &top, &width, &height, 0);
        ChangeWindowBox(data.window, screen.left, screen.top, width, height);
    }
    // Shown without activation, so the owner window keeps the input and the button goes on
    // handling keys through input_while_open.
    data.window->win_Flags |= WFLG_NOACTIVATE;
    WindowVisibleState(data.window, kShowWithoutActivation);
    return 1;
}

// Posts a gadget-release message to the owner as if the button had been released, with the chosen
// index as its code. The pointer is read in screen coordinates, turned into owner coordinates and
// made relative to the owner's rast port origin. The running time in milliseconds is split, so
// 123456 gives 123 seconds and 456 milliseconds. The owner's message function receives it when
// there is one; otherwise it goes through PutMsg.
void post_gadget_up(Object* object, Window* owner, int32_t index)
{
    IDCMPMsg message{};
    message.im_Class = IDCMP_GadgetReleased;
    message.im_Code = static_cast<uint32_t>(index);
    message.im_Qualifier = GetKeyQualifiers();
    message.im_Address = reinterpret_cast<uintptr_t>(object);
    POINT pointer{0, 0};
    MousePosition(&pointer, MOUSEPOSITION_READ);
    TranslateWindowPoints(nullptr, owner, &pointer, 1);
    int32_t origin_x = 0;
    int32_t origin_y = 0;
    if (owner != nullptr)
        GetRastPortOrigin(owner->win_RPort, &origin_x, &origin_y);
    message.im_MouseX = pointer.x - origin_x;
    message.im_MouseY = pointer.y - origin_y;
    const uint32_t now = GetRunningTime();
    message.im_Seconds = now / 1000;
    message.im_Milliseconds = now % 1000;
    message.im_Window = owner;
    if (owner != nullptr && owner->win_MessageFunc != nullptr)
        owner->win_MessageFunc(owner, &message);
    else
        PutMsg(&message);
}

// Close hook of popuplistgclass. Every close that is not refused by kBusy hides the list and
// window and answers 0, so close_popup clears kOpen. Only an accepting close with a marked entry
// stores it as chosen, notifies GA_ID and LISTGA_Clicked, and posts a gadget release when the
// button has GACT_RELVERIFY.
uintptr_t close_list_popup(Hook* /*hook*/, void* target, void* message)
{
    auto* object = static_cast<Object*>(target);
    auto* close = static_cast<pmClose*>(message);
    PopupListData& data = list_of(object);
    if ((data.flags & kBusy) != 0)
        return 1;
    // The caller's hook, and the notification of the choice, may close the owner or
    // dispose of the gadget (its list and window with it).
    const NotifyingGadget held(close->pm_Context, object);
    if (data.caller_close_hook.h_Entry != nullptr) {
        CallHookA(&data.caller_close_hook, data.list, message);
        if (held.gadget_freed())
            return 0;
    }
    SetAttrs(data.list, nullptr, GA_Hidden, 1);
    if (data.window != nullptr)
        WindowVisibleState(data.window, WINDOW_HIDE);
    if (close->pmc_Accept == 0)
        return 0;
    const int32_t index = first_marked(data.list);
    if (index < 0)
        return 0;
    data.chosen = index;
    const Gadget* gadget = gadget_of(object);
    const TagItem tags[] = {
        {GA_ID, gadget->gg_GadgetID}, {LISTGA_Clicked, static_cast<uintptr_t>(index)}, {TagEnd, 0}};
    UpdateMsg notify{OM_NOTIFY, const_cast<TagItem*>(tags), close->pm_Context, 0};
    DoMethodA(object, reinterpret_cast<Msg*>(&notify));
    if (held.gone())
        return 0;
    if ((gadget->gg_Activation & GACT_RELVERIFY) != 0)
        post_gadget_up(object, data.window != nullptr ? data.window->win_Owner : nullptr, index);
    return 0;
}

// These replace popupgclass's hooks in each new popup list; their data word is 0.
constexpr Hook kOpenListHook = {{nullptr, nullptr}, &open_list_popup, nullptr, 0};
constexpr Hook kCloseListHook = {{nullptr, nullptr}, &close_list_popup, nullptr, 0};

// Input to the button while its popup window is open.
uintptr_t input_while_open(Class* cl, Object* object, gpInput* message)
{
    PopupListData& data = list_of(object);
    IDCMPMsg* input = message->gpi_IEvent;
    GadgetContext* context = message->gpi_Context;
    // Return accepts the marked entry, the up and down keys and the wheel step the mark, and each
    // of these returns without reaching the superclass.
    if (input->im_Class == IDCMP_KeyCode && input->im_Code == kReturnKey) {
        close_with(object, context, 1);
        return GMR_NOREUSE;
    }
    if (input->im_Class == IDCMP_KeyCode &&
        (input->im_Code == kUpKey || input->im_Code == kDownKey)) {
        step_mark(object, input->im_Code == kDownKey);
        return GMR_MEACTIVE;
    }
    if (input->im_Class == IDCMP_MouseButton && button_code(*input) == MOUSECODE_WHEEL) {
        wheel(object, input->im_Code);
        return GMR_MEACTIVE;
    }
    // Escape or a left press puts back the mark of the last accepted choice and dismisses the
    // popup.
    if ((input->im_Class == IDCMP_Character && input->im_Code == kEscape) ||
        (input->im_Class == IDCMP_MouseButton && button_code(*input) == MOUSECODE_LEFTDOWN)) {
        WindowContext own(data.window);
        mark_only(data.list, own.pointer, data.chosen);
        close_with(object, context, 0);
        return GMR_NOREUSE;
    }
    // Pointer moves and ticks are translated into popup window coordinates and handed to the list
    // in that window's context. The superclass still receives the input afterwards.
    if (input->im_Class == IDCMP_MouseMoved || input->im_Class == IDCMP_Tick) {
        POINT at{static_cast<int32_t>(message->gpi_X), static_cast<int32_t>(message->gpi_Y)};
        TranslateWindowPoints(context != nullptr ? context->gc_Window : nullptr, data.window, &at,
                              1);
        WindowContext own(data.window);
        int32_t termination = 0;
        gpInput passed{GM_HANDLEINPUT, own.pointer, input, &termination, at.x, at.y};
        DoMethodA(data.list, reinterpret_cast<Msg*>(&passed));
    }
    return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(message));
}

// The list is the popup's part: without it the popup is not made.
osmark::Parts build_popup_list(Object* created, PopupListData& data, TagItem* tags)
{
    // The list gets every tag that is not the button's own, after three of its own: no horizontal
    // scroller, a frame type, and notifications queued to the popup window's function.
    const std::vector<TagItem> list_tags =
        filtered_tags(tags, for_list,
                      {{LISTGA_HorizScroller, 0},
                       {LISTGA_FrameType, kListFrame},
                       // The list's notifications reach the popup window's function.
                       {ICNA_Target, reinterpret_cast<uintptr_t>(ICTARGET_QUEUE)}});
    data.list = NewObjectA(nullptr, "listgclass", list_tags.data());
    if (data.list == nullptr)
        return osmark::Parts::Missing;
    SetAttrs(data.list, nullptr, GA_Left, 0, GA_Top, 0, GA_Width, kParkedSize, GA_Height,
             kParkedSize, GA_Hidden, 1);
    // The class's own hooks are set after the button exists, replacing any hooks taken from the
    // caller's tags. apply_list_tags then keeps the caller's hooks as the caller_ copies.
    PopupData& popup = popup_of(created);
    popup.open_hook = kOpenListHook;
    popup.close_hook = kCloseListHook;
    apply_list_tags(data, tags);
    return osmark::Parts::Made;
}

uintptr_t dispatch_popup_list(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<PopupListData>(cl, object, message, build_popup_list);
    // The window holding the list gadget is closed before the list is disposed.
    case OM_DISPOSE: {
        PopupListData& data = list_of(object);
        if (data.window != nullptr)
            CloseWindow_(data.window);
        data.window = nullptr;
        DisposeObject(data.list);
        data.list = nullptr;
        return DoSuperMethodA(cl, object, message);
    }
    case OM_SET: {
        auto* set = reinterpret_cast<SetMsg*>(message);
        PopupListData& data = list_of(object);
        // The button gets everything except the hooks, and the list gets everything except the
        // button-only tags, in the popup window's context. Their answers are summed.
        const std::vector<TagItem> button_tags = filtered_tags(set->sm_AttrList, for_button);
        SetMsg to_button{OM_SET, const_cast<TagItem*>(button_tags.data()), set->sm_Context};
        uintptr_t sum = DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&to_button));
        if (data.list != nullptr) {
            // The list lives in the popup window: it draws there or nowhere.
            WindowContext own(data.window);
            const std::vector<TagItem> list_tags = filtered_tags(set->sm_AttrList, for_list);
            SetMsg to_list{OM_SET, const_cast<TagItem*>(list_tags.data()), own.pointer};
            sum += DoMethodA(data.list, reinterpret_cast<Msg*>(&to_list));
        }
        apply_list_tags(data, set->sm_AttrList);
        return sum;
    }
    // OM_UPDATE changes only this class's own data; neither the button nor the list sees it.
    case OM_UPDATE:
        apply_list_tags(list_of(object), reinterpret_cast<SetMsg*>(message)->sm_AttrList);
        return 0;
    case OM_GET: {
        // Attributes the button does not answer, giving 0, are asked of the list.
        const uintptr_t answer = DoSuperMethodA(cl, object, message);
        if (answer != 0 || list_of(object).list == nullptr)
            return answer;
        return DoMethodA(list_of(object).list, message);
    }
    case GM_HANDLEINPUT: {
        auto* input = reinterpret_cast<gpInput*>(message);
        // While the popup is open with its window, input goes through input_while_open; otherwise
        // the button handles it as popupgclass does.
        if (input->gpi_IEvent != nullptr && is_open(object) && list_of(object).window != nullptr)
            return input_while_open(cl, object, input);
        return DoSuperMethodA(cl, object, message);
    }
    default:
        // List methods in the range LM_CLEAR to LM_FIND are forwarded to the list, and answer 0
        // when there is no list.
        if (message->MethodID >= LM_CLEAR && message->MethodID <= LM_FIND)
            return list_of(object).list != nullptr ? DoMethodA(list_of(object).list, message) : 0;
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupPopupGClass() noexcept
{
    osmark::built_in_classes().popup =
        setup_public_class("popupgclass", "frbuttonclass", sizeof(PopupData), dispatch_popup);
}

// Registered below popupgclass, so each instance carries both PopupData and PopupListData.
void SetupPopupListGClass() noexcept
{
    osmark::built_in_classes().popup_list = setup_public_class(
        "popuplistgclass", "popupgclass", sizeof(PopupListData), dispatch_popup_list);
}

}

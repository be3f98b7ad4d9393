// "buttongclass", a push button that follows a press, a drag off and back, the release
// and, while held, repeats; and "frbuttonclass", a button drawn as a frame image with
// its label inside, the button of every requester.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/gadget_classes_internal.h"
#include "gui/graphics/fonts_internal.h"

#include "osmark/formatted_text.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/pointers.h"
#include "osmark/regions.h"
#include "osmark/windows.h"

#include <algorithm>
#include <cstring>

namespace {

// A held button repeats after this long, then at most this often (ms).
constexpr uint32_t kFirstRepeat = 450;
constexpr uint32_t kRepeatInterval = 40;

// The three values of ButtonData::pointer: kReleased while the button is not held, kPressedInside
// while held with the pointer over it, kPressedOutside once it has been dragged off; mouse moves
// flip the selected look only when the pointer crosses between the two pressed values.
constexpr uint8_t kReleased = 0;
constexpr uint8_t kPressedInside = 1;
constexpr uint8_t kPressedOutside = 0xFF;

// Bit of ButtonData::flags set or cleared by GA_DownOnTimer; with it, a held button also posts an
// IDCMP_GadgetPressed copy of the tick, no more often than kRepeatInterval.
constexpr uint32_t kDownOnTimer = 0x1;

// press_time comes from the left-down event and is cleared on release; last_repeat follows every
// tick during the first delay and each posted press after it, so a press is posted only once more
// than kRepeatInterval ms have passed since either.
struct ButtonData {
    uint32_t flags;
    uint8_t pointer;
    uint32_t press_time;
    uint32_t last_repeat;
};

// kFrameMargins is set when the render, a frame image object, gave a box around the label, and the
// margins came from it; kContentsScale, from GA_ContentsScale, makes an image label fill the inner
// box.
constexpr uint32_t kFrameMargins = 0x1;
constexpr uint32_t kContentsScale = 0x2;
// The default justification, centred both ways; GA_Justify replaces it and OM_GET answers it.
constexpr uint32_t kDefaultJustify = FT_CENTRE | FT_VCENTRE;

// label_left and label_top are offsets from the gadget's corner where an unscaled image label or a
// GUIText is drawn; the four margins inset the inner box that clips the label, and drawing widens
// each to at least 1.
struct FrButtonData {
    int32_t label_left;
    int32_t label_top;
    int32_t margin_left;
    int32_t margin_top;
    int32_t margin_right;
    int32_t margin_bottom;
    uint32_t flags;
    uint32_t justify = kDefaultJustify;
};

using osmark::gadget_of;
using osmark::NotifyingGadget;

// Goes through the buttongclass record, so it finds the button's part of the instance data for
// objects of subclasses such as frbuttonclass too.
ButtonData* button_of(Object* object)
{
    return static_cast<ButtonData*>(INST_DATA(osmark::built_in_classes().button, object));
}

FrButtonData* frbutton_of(Object* object)
{
    return static_cast<FrButtonData*>(INST_DATA(osmark::built_in_classes().frbutton, object));
}

using osmark::is_object;
using osmark::render_image;

// The event time in milliseconds, e.g. 2 s and 300 ms give 2300; the sum wraps like any uint32_t,
// and the unsigned differences taken from it stay right across one wrap.
uint32_t milliseconds_of(const IDCMPMsg& message)
{
    return message.im_Seconds * 1000 + message.im_Milliseconds;
}

// A null context gives a null window, and draw_button then draws nothing.
Window* window_of(const GadgetContext* context)
{
    return context != nullptr ? context->gc_Window : nullptr;
}

// ---- buttongclass ---------------------------------------------------------------------------

void apply_button_tags(ButtonData* data, const TagItem* tags)
{
    // NextTagItem needs a non-const cursor; when GA_DownOnTimer appears more than once, the last
    // one wins.
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        if (item->ti_Tag == GA_DownOnTimer)
            data->flags =
                item->ti_Data != 0 ? (data->flags | kDownOnTimer) : (data->flags & ~kDownOnTimer);
    }
}

// A gadget with no activation flags never hits. Without a render image the gadget box is tested; a
// plain image tests the point relative to the gadget's corner (gadget at 10,20, point 15,25 gives
// 5,5); an image object is asked with IM_HITFRAME over the gadget's full size.
uintptr_t button_hit(Object* object, intptr_t x, intptr_t y)
{
    Gadget* gadget = gadget_of(object);
    if (gadget->gg_Activation == 0)
        return 0;
    const auto dx = static_cast<int32_t>(x) - gadget->gg_LeftEdge;
    const auto dy = static_cast<int32_t>(y) - gadget->gg_TopEdge;
    Image* image = render_image(gadget);
    if (image == nullptr)
        return osmark::gadget_contains(gadget, static_cast<int32_t>(x), static_cast<int32_t>(y))
                   ? GMR_GADGETHIT
                   : 0;
    if (!is_object(image))
        return PointInImage(dx, dy, image) != 0 ? GMR_GADGETHIT : 0;
    ImageHitMsg hit{IM_HITFRAME, dx, dy, gadget->gg_Width, gadget->gg_Height};
    return DoMethodA(reinterpret_cast<Object*>(image), reinterpret_cast<Msg*>(&hit)) != 0
               ? GMR_GADGETHIT
               : 0;
}

// Whether the point hits the button as its true class sees it.
bool hits(Object* object, const GadgetContext* context, intptr_t x, intptr_t y)
{
    // GM_HITTEST goes through the object's own dispatcher, so a subclass's hit test decides, not
    // button_hit directly.
    gpHitTest test{GM_HITTEST, const_cast<GadgetContext*>(context), x, y, 0};
    return DoMethodA(object, reinterpret_cast<Msg*>(&test)) == GMR_GADGETHIT;
}

void draw_button(Object* object, const GadgetContext* context)
{
    // GREDRAW_UPDATE into the window's own port; the object's class chooses how to draw.
    if (Window* window = window_of(context); window != nullptr) {
        gpRender render{GM_RENDER, const_cast<GadgetContext*>(context), window->win_OwnRPort,
                        GREDRAW_UPDATE};
        DoMethodA(object, reinterpret_cast<Msg*>(&render));
    }
}

// The selected flag flips and the button is drawn again; a complemented box is first
// drawn once more to take the complement away. Drawn, the button's images (the caller's
// objects) may dispose of it, and they or the pointer's overlay, drawn as the pointer hides
// and shows, may close the window: the flag flips without drawing then.
void toggle(Object* object, const GadgetContext* context)
{
    Gadget* gadget = gadget_of(object);
    // drawn reports whether a draw disposed of the gadget or closed the window; drawn.context() is
    // the context for any later draw.
    const NotifyingGadget drawn(context, object);
    if ((gadget->gg_Flags & GFLG_HIGHLIGHTMASK) == GFLG_GADGHCOMP &&
        (gadget->gg_Flags & GFLG_SELECTED) != 0) {
        draw_button(object, context);
        if (drawn.gadget_freed())
            return;
    }
    // XOR flips the selected state either way; the second draw shows the new state.
    gadget->gg_Flags ^= GFLG_SELECTED;
    draw_button(object, drawn.context());
}

// GA_ID carries the gadget ID, negated by callers when the pointer is off the button; flags 0
// marks the final notice, UPDATE_INTERIM the repeats while held.
void notify_id(Object* object, const GadgetContext* context, intptr_t id, uintptr_t flags)
{
    TagItem tags[] = {{GA_ID, static_cast<uintptr_t>(id)}, {TagEnd, 0}};
    UpdateMsg notify{OM_NOTIFY, tags, const_cast<GadgetContext*>(context), flags};
    DoMethodA(object, reinterpret_cast<Msg*>(&notify));
}

// Serves GM_GOACTIVE and GM_HANDLEINPUT alike. With no event it returns GMR_NOREUSE, ending
// activation; GMR_MEACTIVE keeps the input coming.
uintptr_t button_input(Object* object, const gpInput& message)
{
    IDCMPMsg* input = message.gpi_IEvent;
    if (input == nullptr)
        return GMR_NOREUSE;
    Gadget* gadget = gadget_of(object);
    ButtonData* data = button_of(object);
    const GadgetContext* context = message.gpi_Context;
    const auto id = static_cast<intptr_t>(gadget->gg_GadgetID);
    // Drawn, the button may be disposed of, or its window closed: it goes on without the
    // context then.
    const NotifyingGadget drawn(message.gpi_Context, object);
    // A left press marks the gadget active, shows it selected and records the press time for the
    // repeat delay.
    if (input->im_Class == IDCMP_MouseButton && input->im_Code == MOUSECODE_LEFTDOWN) {
        gadget->gg_Activation |= GACT_ACTIVEGADGET;
        toggle(object, context);
        if (drawn.gadget_freed())
            return GMR_NOREUSE;
        data->pointer = kPressedInside;
        data->press_time = milliseconds_of(*input);
        return GMR_MEACTIVE;
    }
    // On release a button without GACT_TOGGLESELECT loses its selection; a toggle-select button
    // keeps the state it flipped to at the press.
    if (input->im_Class == IDCMP_MouseButton && input->im_Code == MOUSECODE_LEFTUP) {
        if ((gadget->gg_Activation & GACT_TOGGLESELECT) == 0 &&
            (gadget->gg_Flags & GFLG_SELECTED) != 0)
            toggle(object, context);
        if (drawn.gadget_freed())
            return GMR_NOREUSE;
        // The toggle may have closed the window, so the context is taken again before the hit test
        // and notify.
        context = drawn.context();
        data->pointer = kReleased;
        data->press_time = 0;
        // Only a release over a GACT_RELVERIFY button verifies, with termination 0; the notice
        // goes out either way, e.g. ID 7 released off the button sends GA_ID -7.
        const bool hit = hits(object, context, message.gpi_X, message.gpi_Y);
        uintptr_t answer = GMR_NOREUSE;
        if (hit && (gadget->gg_Activation & GACT_RELVERIFY) != 0) {
            if (message.gpi_Termination != nullptr)
                *message.gpi_Termination = 0;
            answer = GMR_NOREUSE | GMR_VERIFY;
        }
        // A second watcher, since the notice itself may dispose of the gadget, which must not be
        // touched then.
        const NotifyingGadget held(context, object);
        notify_id(object, context, hit ? id : -id, 0);
        if (!held.gadget_freed())
            gadget->gg_Activation &= ~GACT_ACTIVEGADGET;
        return answer;
    }
    // Pressed inside and moved off, the selection is cleared and pointer becomes kPressedOutside;
    // moved back, it is selected again. A move that does not cross changes nothing.
    if (input->im_Class == IDCMP_MouseMoved) {
        const bool hit = hits(object, context, message.gpi_X, message.gpi_Y);
        if (!hit && data->pointer == kPressedInside) {
            toggle(object, context);
            if (!drawn.gadget_freed())
                data->pointer = kPressedOutside;
        } else if (hit && data->pointer == kPressedOutside) {
            toggle(object, context);
            if (!drawn.gadget_freed())
                data->pointer = kPressedInside;
        }
        return GMR_MEACTIVE;
    }
    // Ticks count only for GACT_TIMER gadgets, which OM_NEW sets unless GA_ReadOnly, and only
    // while held.
    if (input->im_Class == IDCMP_Tick && (gadget->gg_Activation & GACT_TIMER) != 0 &&
        data->pointer != kReleased) {
        const uint32_t now = milliseconds_of(*input);
        // Nothing is sent during the first kFirstRepeat ms after the press, e.g. a tick at
        // press_time + 300 only updates last_repeat.
        if (now - data->press_time < kFirstRepeat) {
            data->last_repeat = now;
            return GMR_MEACTIVE;
        }
        // Held with the pointer off the button, each tick sends an interim notice with the negated
        // ID and posts nothing.
        if (data->pointer != kPressedInside) {
            notify_id(object, context, -id, UPDATE_INTERIM);
            return GMR_MEACTIVE;
        }
        // The event names this gadget before the notice, so the copy posted below names it too.
        input->im_Address = reinterpret_cast<uintptr_t>(gadget);
        const NotifyingGadget held(context, object);
        notify_id(object, context, id, UPDATE_INTERIM);
        // gone() covers both a freed gadget and a closed window; data is not touched after it.
        if (held.gone())
            return GMR_MEACTIVE;
        // The copy becomes a gadget-press with code 0, taking the context's window when the event
        // carries none.
        if ((data->flags & kDownOnTimer) != 0 && now - data->last_repeat > kRepeatInterval) {
            IDCMPMsg down = *input;
            down.im_Class = IDCMP_GadgetPressed;
            down.im_Code = 0;
            if (down.im_Window == nullptr)
                down.im_Window = window_of(context);
            PutMsg(&down);
            data->last_repeat = now;
        }
    }
    return GMR_MEACTIVE;
}

// Messages not handled here go to gadgetclass.
uintptr_t dispatch_button(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        // Width and height come from the render image only where the tags give none; the repeat
        // timer is on unless GA_ReadOnly.
        return osmark::new_instance<ButtonData>(
            cl, object, message, [](Object* created, ButtonData& data, TagItem* tags) {
                Gadget* gadget = gadget_of(created);
                if (GetTagData(GA_ReadOnly, 0, tags) == 0)
                    gadget->gg_Activation |= GACT_TIMER;
                if (const Image* image = render_image(gadget); image != nullptr) {
                    if (FindTagItem(GA_Width, tags) == nullptr)
                        gadget->gg_Width = image->im_Width;
                    if (FindTagItem(GA_Height, tags) == nullptr)
                        gadget->gg_Height = image->im_Height;
                }
                apply_button_tags(&data, tags);
            });
    case OM_SET: {
        const auto* set = reinterpret_cast<SetMsg*>(message);
        // The superclass runs first so the gadget fields hold the new values; a redraw happens
        // only for an object of exactly this class, with something changed and a context, and then
        // 0 is returned.
        const uintptr_t sum = DoSuperMethodA(cl, object, message);
        apply_button_tags(button_of(object), set->sm_AttrList);
        if (sum != 0 && OBJECT_CLASS(object) == cl && set->sm_Context != nullptr) {
            __RenderBooleanContainer(set->sm_Context->gc_Window, gadget_of(object));
            return 0;
        }
        return sum;
    }
    case GM_HITTEST: {
        const auto* test = reinterpret_cast<gpHitTest*>(message);
        return button_hit(object, test->gpht_X, test->gpht_Y);
    }
    case GM_RENDER:
        // Every GM_RENDER draws the whole box with __RenderBooleanContainer, whatever its redraw
        // kind; without a window nothing is drawn.
        if (Window* window = window_of(reinterpret_cast<gpRender*>(message)->gpr_Context))
            __RenderBooleanContainer(window, gadget_of(object));
        return 0;
    case GM_GOACTIVE:
    case GM_HANDLEINPUT:
        return button_input(object, *reinterpret_cast<gpInput*>(message));
    // Losing activation undoes the press like a release, without a notice: a selected non-toggle
    // button is deselected and redrawn.
    case GM_GOINACTIVE: {
        Gadget* gadget = gadget_of(object);
        const GadgetContext* context = reinterpret_cast<gpGoInactive*>(message)->gpgi_Context;
        if ((gadget->gg_Activation & GACT_TOGGLESELECT) == 0 &&
            (gadget->gg_Flags & GFLG_SELECTED) != 0) {
            gadget->gg_Flags &= ~GFLG_SELECTED;
            // Drawn, the button's images (the caller's objects) may dispose of it.
            const NotifyingGadget drawn(nullptr, object);
            if (Window* window = window_of(context))
                __RenderBooleanContainer(window, gadget);
            if (drawn.gadget_freed())
                return 0;
        }
        button_of(object)->pointer = kReleased;
        gadget->gg_Activation &= ~GACT_ACTIVEGADGET;
        return 0;
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

// ---- frbuttonclass --------------------------------------------------------------------------

// A font for a request, closed again unless it is the shared system font.
class RequestedFont {
public:
    // m_owned is false for the shared system font, so the destructor closes only fonts opened for
    // this request.
    explicit RequestedFont(const TextAttr* attr)
        : m_font(OpenFont(attr)), m_owned(!osmark::graphics::is_system_request(attr))
    {
    }
    ~RequestedFont()
    {
        if (m_owned)
            CloseFont(m_font);
    }
    RequestedFont(const RequestedFont&) = delete;
    RequestedFont& operator=(const RequestedFont&) = delete;
    TextFont* get() const { return m_font; }

private:
    TextFont* m_font;
    bool m_owned;
};

// The port's font while a label draws or measures with its own.
class PortFont {
public:
    // A null font leaves the port's own font in place; the saved font is restored when the object
    // ends.
    PortFont(RastPort* port, TextFont* font) : m_port(port), m_saved(GetFont(port))
    {
        if (font != nullptr)
            SetFont(port, font);
    }
    ~PortFont() { SetFont(m_port, m_saved); }
    PortFont(const PortFont&) = delete;
    PortFont& operator=(const PortFont&) = delete;

private:
    RastPort* m_port;
    TextFont* m_saved;
};

struct Extent {
    int32_t width = 0;
    int32_t height = 0;
};

// A null port or text gives 0 by 0.
Extent text_extent(RastPort* port, const char* text, uint32_t flags)
{
    int32_t extent[2] = {0, 0};
    if (port != nullptr && text != nullptr)
        FTextExtent(port, text, static_cast<uint32_t>(std::strlen(text)), extent, flags);
    return Extent{extent[0], extent[1]};
}

// Three label kinds: an image gives its own size; a string is measured with wrap and clip in the
// gadget's font on the port from __GetRastPort; a GUIText is measured in its own font plus its
// offsets, e.g. 40x8 at 2,1 gives 42x9.
Extent label_extent(const Gadget* gadget)
{
    if (gadget->gg_GadgetText == nullptr)
        return {};
    if ((gadget->gg_Flags & GFLG_LABELIMAGE) != 0) {
        const auto* image = static_cast<const Image*>(gadget->gg_GadgetText);
        return Extent{image->im_Width, image->im_Height};
    }
    RastPort* port = __GetRastPort();
    if ((gadget->gg_Flags & GFLG_LABELSTRING) != 0) {
        const RequestedFont font(gadget->gg_TextAttr);
        // Declared after the font, the swap ends first, putting the port's font back before the
        // requested one closes.
        const PortFont swap(port, font.get());
        return text_extent(port, static_cast<const char*>(gadget->gg_GadgetText),
                           FT_WRAP | FT_CLIP);
    }
    const auto* text = static_cast<const GUIText*>(gadget->gg_GadgetText);
    const RequestedFont font(text->gt_TextAttr);
    const PortFont swap(port, font.get());
    Extent extent = text_extent(port, text->gt_Text, 0);
    extent.width += text->gt_LeftEdge;
    extent.height += text->gt_TopEdge;
    return extent;
}

// The box that the render, a frame image object, needs around the label; false when it
// gives none.
bool frame_box(Gadget* gadget, const Extent& label, SizeBox& frame)
{
    // A render that is no image object gives no box; the query passes the label box at 0,0, the
    // gadget's look, and gets the frame relative to it.
    Image* image = render_image(gadget);
    if (!is_object(image))
        return false;
    SizeBox contents{0, 0, label.width, label.height};
    uintptr_t look = 0;
    GetAttr(GA_Look, reinterpret_cast<Object*>(gadget), &look);
    ImageFrameBoxMsg query{IM_FRAMEBOX, &contents, &frame, 0, 0, static_cast<intptr_t>(look)};
    return DoMethodA(reinterpret_cast<Object*>(image), reinterpret_cast<Msg*>(&query)) != 0;
}

// With a frame box, the label sits at its negated corner: frame -4,-3 sized 48x14 around a 40x8
// label gives label 4,3 and margins 4,3,4,3. Without one, the label is centred (gadget 60x20,
// label 40x8 gives 10,6) and the margins keep their values.
void lay_out_label(Object* object)
{
    Gadget* gadget = gadget_of(object);
    FrButtonData* data = frbutton_of(object);
    const Extent label = label_extent(gadget);
    SizeBox frame{};
    if (frame_box(gadget, label, frame)) {
        data->flags |= kFrameMargins;
        data->label_left = -frame.sb_Left;
        data->label_top = -frame.sb_Top;
        data->margin_left = -frame.sb_Left;
        data->margin_top = -frame.sb_Top;
        data->margin_right = frame.sb_Left + frame.sb_Width - label.width;
        data->margin_bottom = frame.sb_Top + frame.sb_Height - label.height;
        return;
    }
    data->flags &= ~kFrameMargins;
    data->label_left = gadget->gg_Width / 2 - label.width / 2;
    data->label_top = gadget->gg_Height / 2 - label.height / 2;
}

// The set of this class's own tags; true when one changes the label's place.
bool apply_frbutton_tags(FrButtonData* data, const TagItem* tags)
{
    // GA_ContentsScale and GA_Justify are stored here; the geometry, label and render tags only
    // ask for a new layout, their values being the superclass's.
    bool relayout = false;
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        switch (item->ti_Tag) {
        case GA_ContentsScale:
            data->flags = item->ti_Data != 0 ? (data->flags | kContentsScale)
                                             : (data->flags & ~kContentsScale);
            relayout = true;
            break;
        case GA_Justify:
            data->justify = static_cast<uint32_t>(item->ti_Data);
            relayout = true;
            break;
        case GA_Left:
        case GA_Top:
        case GA_Width:
        case GA_Height:
        case GA_Text:
        case GA_CopyText:
        case GA_GUIText:
        case GA_LabelImage:
        case GA_GadgetImage:
        case GA_Image:
        case GA_TextAttr:
            relayout = true;
            break;
        default:
            break;
        }
    }
    return relayout;
}

// Fills only the sizes the tags leave out: 20x10 with no label, the label's size with no render,
// the frame box's size when the render gives one, else the render image's own size.
void new_frbutton_size(Object* object, const TagItem* tags)
{
    Gadget* gadget = gadget_of(object);
    const bool width_given = FindTagItem(GA_Width, tags) != nullptr;
    const bool height_given = FindTagItem(GA_Height, tags) != nullptr;
    Extent size{};
    if (gadget->gg_GadgetText == nullptr) {
        size = Extent{20, 10};
    } else {
        const Extent label = label_extent(gadget);
        Image* image = render_image(gadget);
        SizeBox frame{};
        if (image == nullptr)
            size = label;
        else if (frame_box(gadget, label, frame))
            size = Extent{frame.sb_Width, frame.sb_Height};
        else
            size = Extent{image->im_Width, image->im_Height};
    }
    if (!width_given)
        gadget->gg_Width = size.width;
    if (!height_given)
        gadget->gg_Height = size.height;
}

// A GADGHNONE button never shows as selected or hovered; selected wins over hover, and hover maps
// to the indeterminate state.
uint32_t state_of(const Gadget* gadget)
{
    const bool disabled = (gadget->gg_Flags & GFLG_DISABLED) != 0;
    if ((gadget->gg_Flags & GFLG_HIGHLIGHTMASK) == GFLG_GADGHNONE)
        return disabled ? ImageStateDisabled : ImageStateNormal;
    if ((gadget->gg_Flags & GFLG_SELECTED) != 0)
        return disabled ? ImageStateDisabledSelected : ImageStateSelected;
    if (disabled)
        return ImageStateDisabled;
    if ((gadget->gg_Flags & GFLG_HOVER) != 0)
        return ImageStateIndeterminate;
    return ImageStateNormal;
}

// A frame palette entry of the render for the look, or the fallback when the render is
// no image object.
Colour frame_colour(Gadget* gadget, int32_t look, int32_t index, Colour fallback)
{
    // One palette entry is asked for; the colour stays the fallback if the image writes none.
    Image* image = render_image(gadget);
    if (!is_object(image))
        return fallback;
    Colour colour = fallback;
    ImagePaletteMsg palette{IM_FRAMEPALETTE, 0, look, index, 1, &colour};
    DoMethodA(reinterpret_cast<Object*>(image), reinterpret_cast<Msg*>(&palette));
    return colour;
}

// The palette rows of text and fill for a state: normal, selected, disabled, hover.
int32_t palette_row(uint32_t state)
{
    // Palette entries come in rows of three per state: selected (row 1) takes text entry 9 and
    // fill entry 7.
    switch (state) {
    case ImageStateSelected:
        return 1;
    case ImageStateDisabled:
    case ImageStateDisabledSelected:
    case ImageStateDisabledIndeterminate:
        return 2;
    case ImageStateIndeterminate:
        return 3;
    default:
        return 0;
    }
}

// Unscaled, the label is drawn at its laid-out offset with the state; scaled, an image object is
// drawn as a frame filling the inner box, and a plain image is scaled without distortion to fit
// it.
void draw_image_label(RastPort* port, Gadget* gadget, const FrButtonData& data,
                      const RectangleBox& inner, uint32_t state, int32_t look)
{
    const int32_t row = palette_row(state);
    SetAPen(port, frame_colour(gadget, look, 6 + 3 * row, ColourSystem(18)));
    SetBPen(port, frame_colour(gadget, look, 4 + 3 * row, ColourSystem(15)));
    auto* label = static_cast<Image*>(gadget->gg_GadgetText);
    const int32_t inner_width = inner.x1 - inner.x0;
    const int32_t inner_height = inner.y1 - inner.y0;
    if ((data.flags & kContentsScale) == 0) {
        DrawImageState(port, label, gadget->gg_LeftEdge + data.label_left,
                       gadget->gg_TopEdge + data.label_top, state);
        return;
    }
    if (is_object(label)) {
        ImageDrawMsg draw{IM_DRAWFRAME, port, inner.x0,    inner.y0,
                          state,        look, inner_width, inner_height};
        DoMethodA(reinterpret_cast<Object*>(label), reinterpret_cast<Msg*>(&draw));
        return;
    }
    // Zero or negative sizes count as 1, so the division below never divides by zero.
    const double width = label->im_Width > 0 ? label->im_Width : 1;
    const double height = label->im_Height > 0 ? label->im_Height : 1;
    // One pixel is kept free on each side: inner 50x30 and image 16x8 give scale min(3, 3.5) = 3,
    // so 48x24 placed 1 across and 3 down.
    const double scale = std::min((inner_width - 2) / width, (inner_height - 2) / height);
    const auto scaled_width = static_cast<int32_t>(width * scale);
    const auto scaled_height = static_cast<int32_t>(height * scale);
    ScaleImage(port, label, inner.x0 + (inner_width - scaled_width) / 2 - label->im_Left,
               inner.y0 + (inner_height - scaled_height) / 2 - label->im_Top, scaled_width,
               scaled_height);
}

// Disabled text is drawn twice, a shadow one pixel right and down in system colour 20 and then the
// text in 17; otherwise the text pen comes from the frame palette row of the state.
void draw_text_label(RastPort* port, Gadget* gadget, const FrButtonData& data, RectangleBox area,
                     uint32_t state, int32_t look)
{
    const auto* text = static_cast<const char*>(gadget->gg_GadgetText);
    const RequestedFont font(gadget->gg_TextAttr);
    const PortFont swap(port, font.get());
    // A font as tall as the area gets the box's full height but a pixel at each end.
    if (font.get() != nullptr && font.get()->tf_YSize >= area.y1 - area.y0) {
        area.y0 = gadget->gg_TopEdge + 1;
        area.y1 = gadget->gg_TopEdge + gadget->gg_Height - 1;
    }
    SetDrMd(port, DrawModeTransparent);
    const auto length = static_cast<uint32_t>(std::strlen(text));
    const uint32_t flags = data.justify | FT_SINGLELINE | FT_WRAP | FT_CLIP;
    if (state == ImageStateDisabled || state == ImageStateDisabledSelected ||
        state == ImageStateDisabledIndeterminate) {
        const RectangleBox shadow{area.x0 + 1, area.y0 + 1, area.x1 + 1, area.y1 + 1};
        SetAPen(port, ColourSystem(20));
        FText(port, text, length, &shadow, flags);
        SetAPen(port, ColourSystem(17));
        FText(port, text, length, &area, flags);
        return;
    }
    SetAPen(port, frame_colour(gadget, look, 6 + 3 * palette_row(state), ColourSystem(18)));
    FText(port, text, length, &area, flags);
}

// Nothing is drawn into a null port, for a hidden gadget, or while GetRPLock reports 1. The order
// is render, then the clipped label, then ghosting.
void draw_frbutton(Object* object, RastPort* port, const GadgetContext* context)
{
    Gadget* gadget = gadget_of(object);
    if (port == nullptr || (gadget->gg_Flags & GFLG_HIDDEN) != 0 || GetRPLock(port) == 1)
        return;
    const FrButtonData& data = *frbutton_of(object);
    // The render and the label may be image objects of the caller's, and the pointer's
    // overlay draws as the pointer hides: one that closes the window (its port goes with
    // it) or disposes of the gadget ends the drawing.
    const NotifyingGadget held(context, object);
    // Hiding the pointer draws its overlay, which may already close the window or free the gadget.
    const osmark::HiddenPointer hidden(context != nullptr ? context->gc_Window : nullptr);
    if (held.gone())
        return;
    uintptr_t look_word = 0;
    GetAttr(GA_Look, object, &look_word);
    const auto look = static_cast<int32_t>(look_word);
    const APenData pen = {0, 1, 0};
    SetAPenData(port, &pen);
    SetDrMd(port, DrawModeTransparent);
    const uint32_t state = state_of(gadget);
    Image* render = render_image(gadget);
    if (is_object(render)) {
        ImageDrawMsg draw{IM_DRAWFRAME, port, gadget->gg_LeftEdge, gadget->gg_TopEdge,
                          state,        look, gadget->gg_Width,    gadget->gg_Height};
        DoMethodA(reinterpret_cast<Object*>(render), reinterpret_cast<Msg*>(&draw));
        if (held.gone())
            return;
    } else if (render != nullptr) {
        DrawImage(port, render, gadget->gg_LeftEdge, gadget->gg_TopEdge);
    }
    // A selected button moves its inner box one pixel right and down: gadget at 0,0 sized 60x20
    // with margins 4,3,4,3 gives 5,4 to 57,18.
    const int32_t shift = (gadget->gg_Flags & GFLG_SELECTED) != 0 ? 1 : 0;
    const RectangleBox inner{
        gadget->gg_LeftEdge + std::max(data.margin_left, 1) + shift,
        gadget->gg_TopEdge + std::max(data.margin_top, 1) + shift,
        gadget->gg_LeftEdge + gadget->gg_Width - std::max(data.margin_right, 1) + shift,
        gadget->gg_TopEdge + gadget->gg_Height - std::max(data.margin_bottom, 1) + shift};
    // The label is drawn only when there is one and the inner box is not empty.
    if (gadget->gg_GadgetText != nullptr && inner.x1 > inner.x0 && inner.y1 > inner.y0) {
        constexpr int32_t kIntersect = 2;
        PushClipRect(port, &inner, kIntersect);
        if ((gadget->gg_Flags & GFLG_LABELIMAGE) != 0)
            draw_image_label(port, gadget, data, inner, state, look);
        else if ((gadget->gg_Flags & GFLG_LABELSTRING) != 0)
            draw_text_label(port, gadget, data, inner, state, look);
        else
            PrintGText(port, static_cast<const GUIText*>(gadget->gg_GadgetText),
                       gadget->gg_LeftEdge + data.label_left + shift,
                       gadget->gg_TopEdge + data.label_top + shift);
        // A closed window takes its port, so the clip is not popped then; a freed gadget stops
        // after the pop.
        if (held.window_closed())
            return;
        PopClipRegion(port);
        if (held.gadget_freed())
            return;
    }
    // Ghosting is drawn over the whole box only when the gadget is disabled and the render answers
    // no nonzero IA_SupportsDisable value.
    uintptr_t draws_disabled = 0;
    if (is_object(render))
        GetAttr(IA_SupportsDisable, reinterpret_cast<Object*>(render), &draws_disabled);
    if ((gadget->gg_Flags & GFLG_DISABLED) != 0 && draws_disabled == 0)
        __GhostArea(port, gadget->gg_LeftEdge, gadget->gg_TopEdge,
                    gadget->gg_LeftEdge + gadget->gg_Width, gadget->gg_TopEdge + gadget->gg_Height,
                    frame_colour(gadget, look, 10, ColourSystem(15)));
}

// Input and hit tests fall through to buttongclass; this class lays out, measures and draws.
uintptr_t dispatch_frbutton(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<FrButtonData>(
            cl, object, message, [](Object* created, FrButtonData& data, TagItem* tags) {
                // Tags first, then the size, which needs the superclass's label and render, then
                // the layout, which needs the final size.
                apply_frbutton_tags(&data, tags);
                new_frbutton_size(created, tags);
                lay_out_label(created);
            });
    case OM_SET: {
        const auto* set = reinterpret_cast<SetMsg*>(message);
        uintptr_t sum = DoSuperMethodA(cl, object, message);
        // A relayout counts as a change, so the box is redrawn even when the superclass reported
        // none.
        if (apply_frbutton_tags(frbutton_of(object), set->sm_AttrList)) {
            lay_out_label(object);
            ++sum;
        }
        if (sum != 0 && OBJECT_CLASS(object) == cl && set->sm_Context != nullptr) {
            draw_frbutton(object, set->sm_Context->gc_RPort, set->sm_Context);
            return 0;
        }
        return sum;
    }
    case OM_GET: {
        const auto* get = reinterpret_cast<GetAttrMsg*>(message);
        // Only GA_Justify is answered here, with 1 even when there is no storage.
        if (get->gm_AttrID != GA_Justify)
            return DoSuperMethodA(cl, object, message);
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = frbutton_of(object)->justify;
        return 1;
    }
    case GM_RENDER: {
        const auto* render = reinterpret_cast<gpRender*>(message);
        // A render with redraw kind 0 draws nothing.
        if (render->gpr_Redraw != 0)
            draw_frbutton(object, render->gpr_RPort, render->gpr_Context);
        return 0;
    }
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

// Null until SetupButtonGClass has run, or when the class could not be made.
Class* button_class() noexcept
{
    return osmark::built_in_classes().button;
}

Class* frbutton_class() noexcept
{
    return osmark::built_in_classes().frbutton;
}

void SetupButtonGClass() noexcept
{
    // frbuttonclass names this class as its superclass.
    osmark::built_in_classes().button =
        setup_public_class("buttongclass", "gadgetclass", sizeof(ButtonData), dispatch_button);
}

void SetupFrButtonClass() noexcept
{
    osmark::built_in_classes().frbutton = setup_public_class(
        "frbuttonclass", "buttongclass", sizeof(FrButtonData), dispatch_frbutton);
}

}

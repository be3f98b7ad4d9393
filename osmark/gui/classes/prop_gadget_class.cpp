// "propgclass": a knob that slides along one axis in a framed container. The place is
// kept twice: as the pot and body of the PropSpecial record (fractions of 0xFFFFFFFF)
// and as a list position (top of total, visible at once); setting one side derives the
// other. Pressing beside the knob pages, dragging moves it, a held button repeats the
// page on timer ticks, and every change of the top is announced by notify.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/gadget_classes_internal.h"

#include "osmark/blits.h"
#include "osmark/classes.h"
#include "osmark/frames.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/pointers.h"
#include "osmark/prop_gadgets.h"
#include "osmark/raster_ports.h"
#include "osmark/regions.h"
#include "osmark/tags.h"
#include "osmark/testing.h"
#include "osmark/windows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

// The pot and body fractions are scaled against this value in double arithmetic, so a fraction of
// kFull yields the whole length. For example, share(0x80000000, 100) is floor(2147483648 * 100 /
// 4294967295), which is 50.
constexpr double kRange = 4294967295.0;
// A body of kFull means the knob fills its axis and cannot move. A pot of kFull places the knob at
// the far end.
constexpr uint32_t kFull = 0xFFFFFFFFu;
// A smaller knob could not be seen or grabbed.
constexpr int32_t kSmallestKnob = 6;
// The off-screen buffer's slack, so that small changes of size keep it.
constexpr int32_t kBufferSlack = 50;
// These frame type ids and the container pattern's image number are used only by build_prop. Their
// meaning lies with frameiclass and GetImage.
constexpr int32_t kDefaultKnobFrame = 8;
constexpr int32_t kDefaultContainerFrame = 16;
constexpr int32_t kContainerPattern = 8;
constexpr int32_t kClipReplace = 3;
constexpr uint32_t kCopySource = 0xCC0020;
// This render mode draws only the knob at its new place and the strips its old place uncovered. A
// set or update whose answer is 1 renders with it.
constexpr uint32_t kModeKnob = 2;

// The prop class's instance data. gg_SpecialInfo points at special, so the gadget's PropSpecial
// record is this field itself. top, total and visible form the list model. knob_box keeps the knob
// as last drawn. The two frames and the buffer with its port are freed on dispose; the fill and
// grip bitmaps are only stored.
struct PropGadgetData {
    PropSpecial special;
    int32_t top;
    int32_t total;
    int32_t visible;
    // Holds x, y, width and height of the knob, relative to the container's inner origin, as last
    // drawn. Both draw_knob_move and draw_full read the old place from it.
    int32_t knob_box[4];
    Object* knob_frame;
    BitMap* horizontal_knob_fill;
    BitMap* vertical_knob_fill;
    BitMap* horizontal_knob_grip;
    BitMap* vertical_knob_grip;
    Object* container_frame;
    BitMap* horizontal_container_fill;
    BitMap* vertical_container_fill;
    // The off-screen bitmap that render draws into before copying. After ready_buffer, either both
    // buffer and buffer_port are set or both are null.
    BitMap* buffer;
    RastPort* buffer_port;
};

// The drag of a knob from press to release. Only one gadget is active at a time, so one
// drag state serves them all. GUI thread only (gui/gui_thread.h), where the input comes.
struct DragState {
    // grabbed is 1 from a press on the knob until release. last_x and last_y hold the pointer
    // position that matches the knob's current place.
    uint16_t grabbed;
    int32_t last_x;
    int32_t last_y;
};
// A constinit function-local static is zero-initialised at compile time, so no drag is active
// before the first press.
DragState& knob_drag()
{
    constinit static DragState state{};
    return state;
}

using osmark::gadget_of;
using osmark::NotifyingGadget;

// Returns the prop part of the object's instance data. SetupPropGClass must have stored the class
// first.
PropGadgetData& prop_data(Object* object)
{
    return *static_cast<PropGadgetData*>(INST_DATA(osmark::built_in_classes().prop, object));
}

// Only PROP_FREEHORIZ is tested, so any other flag state counts as vertical.
bool is_horizontal(const PropSpecial& special)
{
    return (special.Flags & PROP_FREEHORIZ) != 0;
}

// A double held to 0 .. 0xFFFFFFFF and truncated, so that no value outside the range
// is converted.
uint32_t to_pot(double value)
{
    // The negated test also sends NaN to 0, along with zero and negative values.
    if (!(value > 0.0))
        return 0;
    if (value >= kRange)
        return kFull;
    return static_cast<uint32_t>(value);
}

// The pot distance of one page. A body of 0 counts as 1: a caller may set it.
uint32_t page_step(uint32_t body)
{
    // A full body has nothing to page through, so the step is 0. pages counts how many bodies fit
    // in the range. For body 0x40000000 it is 3, and the step is (4294967295 - 1073741824) / 2 =
    // 1610612735. A body of 0 gives pages = kFull and a step of 1.
    if (body == kFull)
        return 0;
    const uint32_t pages = kFull / std::max(body, 1u);
    if (pages < 2)
        return kFull;
    return (kFull - body) / (pages - 1);
}

// ---- The list model -----------------------------------------------------------------

bool is_slider(const PropGadgetData& data)
{
    // With visible below 2, the gadget is a slider over total + 1 levels; otherwise it is a
    // scroller showing visible of total. build_prop sets visible to 2, so a new gadget is a
    // scroller.
    return data.visible < 2;
}

// Only the free axis is written, together with its page step. The fixed axis keeps what
// set_freedom gave it.
void store_free_axis(PropSpecial& special, uint32_t pot, uint32_t body)
{
    if (is_horizontal(special)) {
        special.HorizPot = pot;
        special.HorizBody = body;
        special.HPotRes = page_step(body);
    } else {
        special.VertPot = pot;
        special.VertBody = body;
        special.VPotRes = page_step(body);
    }
}

// Pot and body of the free axis, and its step, for a top.
void recompute_for(PropGadgetData& data, int32_t top)
{
    // The result starts as a full knob at the start. These two locals are passed by address to the
    // helpers below.
    uint32_t body = kFull;
    uint32_t pot = 0;
    const auto total = static_cast<uint32_t>(data.total);
    // A slider of total t has t + 1 positions, from 0 to t, so the helper is given total + 1.
    if (is_slider(data))
        __FindSliderValues(total + 1, static_cast<uint32_t>(top), &body, &pot);
    else
        __FindScrollerValues(total, static_cast<uint32_t>(data.visible), static_cast<uint32_t>(top),
                             1, &body, &pot);
    // The page step is rederived from the new body, so paging always matches the knob size.
    store_free_axis(data.special, pot, body);
}

// Places the pot of the free axis for the stored top.
void recompute(PropGadgetData& data)
{
    recompute_for(data, data.top);
}

uint32_t free_pot(const PropSpecial& special)
{
    return is_horizontal(special) ? special.HorizPot : special.VertPot;
}

uint32_t free_body(const PropSpecial& special)
{
    return is_horizontal(special) ? special.HorizBody : special.VertBody;
}

uint32_t free_step(const PropSpecial& special)
{
    return is_horizontal(special) ? special.HPotRes : special.VPotRes;
}

// Writes the pot of the free axis only; body and step stay as they are.
void set_free_pot(PropSpecial& special, uint32_t pot)
{
    (is_horizontal(special) ? special.HorizPot : special.VertPot) = pot;
}

// The inverse of recompute_for: it reads a top back from the free pot. The clamp to INT32_MAX
// keeps the cast to int32_t non-negative.
int32_t top_from_pot(const PropGadgetData& data)
{
    const auto total = static_cast<uint32_t>(data.total);
    const uint32_t pot = free_pot(data.special);
    const uint32_t top = is_slider(data)
                             ? __FindSliderLevel(total + 1, pot)
                             : __FindScrollerTop(total, static_cast<uint32_t>(data.visible), pot);
    // For example, a helper answer of 0x90000000 becomes INT32_MAX rather than a negative top.
    return static_cast<int32_t>(std::min<uint32_t>(top, INT32_MAX));
}

// ---- Notification ---------------------------------------------------------------------

void send_top(Object* object, int32_t top, GadgetContext* context, uintptr_t flags)
{
    // The top is widened through intptr_t, so a receiver that reads the tag as signed gets the
    // same number.
    const TagItem tags[] = {{GA_ID, gadget_of(object)->gg_GadgetID},
                            {PGA_Top, static_cast<uintptr_t>(static_cast<intptr_t>(top))},
                            {TagEnd, 0}};
    // flags is 0 for a final notification or UPDATE_INTERIM while the user is still working the
    // knob. The context carries the window through which the receivers are reached.
    UpdateMsg notify{OM_NOTIFY, const_cast<TagItem*>(tags), context, flags};
    DoMethodA(object, reinterpret_cast<Msg*>(&notify));
}

void notify_final(Object* object, GadgetContext* context)
{
    // Sends the stored top whether or not it changed. release relies on this to announce the end
    // of a drag.
    send_top(object, prop_data(object).top, context, 0);
}

// While the user works the knob: only a top that the pot changed is sent.
void notify_interim(Object* object, GadgetContext* context)
{
    PropGadgetData& data = prop_data(object);
    const int32_t top = top_from_pot(data);
    // The new top is stored before it is sent, so a receiver that asks for PGA_Top sees the
    // announced value.
    if (top == data.top)
        return;
    data.top = top;
    send_top(object, top, context, UPDATE_INTERIM);
}

// ---- Frames and the container --------------------------------------------------------

struct Margins {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Asks the frame for the box around a contents box of size zero. The box's negative left and top
// are the left and top borders, and width plus left is the right border. For example, box {-2, -3,
// 8, 10} gives margins 2, 3, 6, 7. A missing frame or a failed method gives zero margins.
Margins margins_of(Object* frame, int32_t look)
{
    if (frame == nullptr)
        return {};
    SizeBox contents{0, 0, 0, 0};
    SizeBox box{0, 0, 0, 0};
    ImageFrameBoxMsg message{IM_FRAMEBOX, &contents, &box, 0, 0, look};
    if (DoMethodA(frame, reinterpret_cast<Msg*>(&message)) == 0)
        return {};
    return Margins{-box.sb_Left, -box.sb_Top, box.sb_Width + box.sb_Left,
                   box.sb_Height + box.sb_Top};
}

// GA_Look is not answered by get_prop_attribute, so GetAttr reaches the superclass for it.
int32_t base_look(Object* object)
{
    uintptr_t look = 0;
    GetAttr(GA_Look, object, &look);
    return GetBaseLook(static_cast<int32_t>(look));
}

// Used once, at construction, after the default size is set. Unlike lay_out_again, it does not
// clamp the inner size.
void lay_out_new(Object* object)
{
    PropGadgetData& data = prop_data(object);
    const Gadget& gadget = *gadget_of(object);
    const Margins margins = margins_of(data.container_frame, base_look(object));
    data.special.CWidth = gadget.gg_Width - margins.left - margins.right;
    data.special.CHeight = gadget.gg_Height - margins.top - margins.bottom;
    data.special.LeftBorder = static_cast<uint16_t>(margins.left);
    data.special.TopBorder = static_cast<uint16_t>(margins.top);
}

// True when the container's size changed.
bool lay_out_again(Object* object)
{
    PropGadgetData& data = prop_data(object);
    const Gadget& gadget = *gadget_of(object);
    const Margins margins = margins_of(data.container_frame, base_look(object));
    const int32_t across = margins.left + margins.right;
    const int32_t down = margins.top + margins.bottom;
    // The inner size is kept at least the sum of the margins. For width 10 with margins 4 and 4,
    // the inner width is max(2, 8) = 8.
    const int32_t width = std::max(gadget.gg_Width - across, across);
    const int32_t height = std::max(gadget.gg_Height - down, down);
    // Returning false for an unchanged size lets the attribute path skip a full redraw.
    if (width == data.special.CWidth && height == data.special.CHeight)
        return false;
    data.special.CWidth = width;
    data.special.CHeight = height;
    data.special.LeftBorder = static_cast<uint16_t>(margins.left);
    data.special.TopBorder = static_cast<uint16_t>(margins.top);
    return true;
}

struct Box {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// The product is formed in double, so a 32-bit fraction times a pixel length cannot overflow. For
// example, share(kFull, 40) is 40.
int32_t share(uint32_t fraction, int32_t length)
{
    return static_cast<int32_t>(std::floor(fraction * static_cast<double>(length) / kRange));
}

// The knob inside the container, from the pots and bodies.
Box knob_geometry(const PropSpecial& special)
{
    // Negative container sizes count as 0, so every share below is taken of a non-negative length.
    const int32_t container_width = std::max(special.CWidth, 0);
    const int32_t container_height = std::max(special.CHeight, 0);
    Box knob{};
    knob.width = share(special.HorizBody, container_width);
    knob.height = share(special.VertBody, container_height);
    // The pot spreads over the travel that is left beside the knob. In a 100-pixel container with
    // half a body, the knob is 50 wide, and a half pot puts it at floor(0.5 * 50) = 25.
    knob.x = std::max(share(special.HorizPot, container_width - knob.width), 0);
    knob.y = std::max(share(special.VertPot, container_height - knob.height), 0);
    // A knob narrower than kSmallestKnob is widened, and its left edge moves back by the amount
    // added so its right edge stays. Width 2 at x 10 becomes width 6 at x 6. Near the start, x is
    // held at 0.
    if (knob.width < kSmallestKnob) {
        knob.x = std::max(knob.x - (kSmallestKnob - knob.width), 0);
        knob.width = kSmallestKnob;
    }
    if (knob.height < kSmallestKnob) {
        knob.y = std::max(knob.y - (kSmallestKnob - knob.height), 0);
        knob.height = kSmallestKnob;
    }
    return knob;
}

// The container's inner origin in window coordinates.
int32_t container_x(const Gadget& gadget, const PropSpecial& special)
{
    return gadget.gg_LeftEdge + special.LeftBorder;
}

int32_t container_y(const Gadget& gadget, const PropSpecial& special)
{
    return gadget.gg_TopEdge + special.TopBorder;
}

// ---- Drawing ----------------------------------------------------------------------------

// The first palette entry of a state's run of three.
int32_t palette_base(uint32_t state)
{
    // The container uses entries base + 4 and base + 5, and the knob uses base + 6 and base + 4.
    // Any state not listed uses the normal run at 0.
    switch (state) {
    case ImageStateSelected:
        return 3;
    case ImageStateDisabled:
    case ImageStateDisabledSelected:
    case ImageStateDisabledIndeterminate:
        return 6;
    case ImageStateIndeterminate:
        return 9;
    default:
        return 0;
    }
}

// Asks the frame for a single colour at the given index. Without a frame, the answer is
// ColourNone.
Colour palette_pen(Object* frame, int32_t look, int32_t index)
{
    Colour colour = ColourNone;
    if (frame == nullptr)
        return colour;
    ImagePaletteMsg message{IM_FRAMEPALETTE, 0, look, index, 1, &colour};
    DoMethodA(frame, reinterpret_cast<Msg*>(&message));
    return colour;
}

// Callers set these pens right before tiling the container fill.
void set_container_pens(RastPort* port, Object* frame, uint32_t state, int32_t look)
{
    const int32_t base = palette_base(state);
    SetAPen(port, palette_pen(frame, look, 4 + base));
    SetBPen(port, palette_pen(frame, look, 5 + base));
}

void draw_frame(Object* frame, RastPort* port, const Box& box, uint32_t state, int32_t look)
{
    if (frame == nullptr)
        return;
    ImageDrawMsg message{IM_DRAWFRAME, port, box.x, box.y, state, look, box.width, box.height};
    DoMethodA(frame, reinterpret_cast<Msg*>(&message));
}

// A missing pattern or an empty area draws nothing. Container strips all pass the gadget's origin
// as the phase, so separate strips of the fill line up with one another.
void tile(RastPort* port, BitMap* pattern, const RectangleBox& area, int32_t phase_x,
          int32_t phase_y)
{
    if (pattern == nullptr || area.x1 <= area.x0 || area.y1 <= area.y0)
        return;
    BltPatternPt(port, pattern, &area, BitMapTransparentColour(pattern), 0, phase_x, phase_y);
}

// Everything a drawing needs, found once per render.
struct Drawing {
    Object* object;
    PropGadgetData* data;
    const Gadget* gadget;
    RastPort* port;
    uint32_t state;
    int32_t look;
    BitMap* container_fill;
};

Box gadget_box(const Gadget& gadget)
{
    return Box{gadget.gg_LeftEdge, gadget.gg_TopEdge, gadget.gg_Width, gadget.gg_Height};
}

// A strip of the container beside the knob: the frame and the fill again, clipped to it.
void redraw_strip(const Drawing& drawing, const RectangleBox& strip)
{
    // Empty strips return before the clip is pushed, so every push is matched by the pop below.
    // The whole container frame is drawn, but the replaced clip lets only the strip show.
    if (strip.x1 <= strip.x0 || strip.y1 <= strip.y0)
        return;
    PushClipRect(drawing.port, &strip, kClipReplace);
    draw_frame(drawing.data->container_frame, drawing.port, gadget_box(*drawing.gadget),
               drawing.state, drawing.look);
    tile(drawing.port, drawing.container_fill, strip, drawing.gadget->gg_LeftEdge,
         drawing.gadget->gg_TopEdge);
    PopClipRegion(drawing.port);
}

// The grip is centred in the knob's inner box and clipped to it. A 10-pixel grip in a 6-pixel
// inside is copied from source x 2, with width 6.
void draw_grip(RastPort* port, BitMap* grip, const RectangleBox& inside)
{
    if (grip == nullptr)
        return;
    const auto grip_width = static_cast<int32_t>(GetBitMapAttr(grip, BMA_Width));
    const auto grip_height = static_cast<int32_t>(GetBitMapAttr(grip, BMA_Height));
    const int32_t width = std::min(grip_width, inside.x1 - inside.x0);
    const int32_t height = std::min(grip_height, inside.y1 - inside.y0);
    // A grip larger than the knob shows its middle.
    const int32_t source_x = (grip_width - width) / 2;
    const int32_t source_y = (grip_height - height) / 2;
    const int32_t x = inside.x0 + (inside.x1 - inside.x0 - width) / 2;
    const int32_t y = inside.y0 + (inside.y1 - inside.y0 - height) / 2;
    const RectangleBox to{x, y, x + width, y + height};
    const RectangleBox from{source_x, source_y, source_x + width, source_y + height};
    BltBitMapRastPort(port, &to, grip, &from, BitMapTransparentColour(grip));
}

// Places the knob from the pots and bodies and draws it; its box is kept.
void draw_knob(const Drawing& drawing)
{
    // Callers reach this only with a non-null knob_frame, which is dereferenced as an Image below.
    PropGadgetData& data = *drawing.data;
    const Box knob = knob_geometry(data.special);
    // The frame's own position is set to the knob's offset, while the draw call is given the
    // container's inner origin and the knob's size.
    auto* image = reinterpret_cast<Image*>(data.knob_frame);
    image->im_Left = knob.x;
    image->im_Top = knob.y;
    const int32_t x = container_x(*drawing.gadget, data.special);
    const int32_t y = container_y(*drawing.gadget, data.special);
    draw_frame(data.knob_frame, drawing.port, Box{x, y, knob.width, knob.height}, drawing.state,
               drawing.look);
    const int32_t base = palette_base(drawing.state);
    SetAPen(drawing.port, palette_pen(data.knob_frame, drawing.look, 6 + base));
    SetBPen(drawing.port, palette_pen(data.knob_frame, drawing.look, 4 + base));
    // The box is saved so that the next draw_knob_move knows what the knob covered, and so that
    // draw_full can cut its strips around it.
    data.knob_box[0] = knob.x;
    data.knob_box[1] = knob.y;
    data.knob_box[2] = knob.width;
    data.knob_box[3] = knob.height;
    const Margins margins = margins_of(data.knob_frame, drawing.look);
    // The knob's inner box in window coordinates is the knob less the knob frame's margins. Fill
    // and grip are drawn only when it is not empty.
    const RectangleBox inside{x + knob.x + margins.left, y + knob.y + margins.top,
                              x + knob.x + knob.width - margins.right,
                              y + knob.y + knob.height - margins.bottom};
    if (inside.x1 <= inside.x0 || inside.y1 <= inside.y0)
        return;
    const bool horizontal = is_horizontal(data.special);
    tile(drawing.port, horizontal ? data.horizontal_knob_fill : data.vertical_knob_fill, inside,
         knob.x, knob.y);
    draw_grip(drawing.port, horizontal ? data.horizontal_knob_grip : data.vertical_knob_grip,
              inside);
}

// Draws the container frame, then either the whole fill when there is no knob frame, or the knob
// and up to four strips around it. The left and right strips take the full height; the top and
// bottom strips take the full width.
void draw_full(const Drawing& drawing)
{
    PropGadgetData& data = *drawing.data;
    const Gadget& gadget = *drawing.gadget;
    draw_frame(data.container_frame, drawing.port, gadget_box(gadget), drawing.state, drawing.look);
    const int32_t x = container_x(gadget, data.special);
    const int32_t y = container_y(gadget, data.special);
    const int32_t right = x + data.special.CWidth;
    const int32_t bottom = y + data.special.CHeight;
    if (data.knob_frame == nullptr) {
        set_container_pens(drawing.port, data.container_frame, drawing.state, drawing.look);
        tile(drawing.port, drawing.container_fill, RectangleBox{x, y, right, bottom},
             gadget.gg_LeftEdge, gadget.gg_TopEdge);
        return;
    }
    draw_knob(drawing);
    set_container_pens(drawing.port, data.container_frame, drawing.state, drawing.look);
    const int32_t knob_left = x + data.knob_box[0];
    const int32_t knob_top = y + data.knob_box[1];
    const int32_t knob_right = knob_left + data.knob_box[2];
    const int32_t knob_bottom = knob_top + data.knob_box[3];
    // knob_box[0] is never negative, so a nonzero value means the container shows a strip to the
    // left of the knob.
    if (data.knob_box[0] != 0)
        redraw_strip(drawing, RectangleBox{x, y, knob_left, bottom});
    if (knob_right < right)
        redraw_strip(drawing, RectangleBox{knob_right, y, right, bottom});
    if (data.knob_box[1] != 0)
        redraw_strip(drawing, RectangleBox{x, y, right, knob_top});
    if (knob_bottom < bottom)
        redraw_strip(drawing, RectangleBox{x, knob_bottom, right, bottom});
}

// The knob at its new place and what its old place uncovered.
void draw_knob_move(const Drawing& drawing)
{
    PropGadgetData& data = *drawing.data;
    if (data.knob_frame == nullptr)
        return;
    // The old box must be read before draw_knob overwrites knob_box.
    const Box before{data.knob_box[0], data.knob_box[1], data.knob_box[2], data.knob_box[3]};
    draw_knob(drawing);
    set_container_pens(drawing.port, data.container_frame, drawing.state, drawing.look);
    const Box after{data.knob_box[0], data.knob_box[1], data.knob_box[2], data.knob_box[3]};
    const int32_t x = container_x(*drawing.gadget, data.special);
    const int32_t y = container_y(*drawing.gadget, data.special);
    const int32_t right = x + data.special.CWidth;
    const int32_t bottom = y + data.special.CHeight;
    // Only the area the knob left is filled again. With the knob moving from x 10 to x 15 at width
    // 20, the strip runs from x + 10 to x + 15. The right-side test, 35 < 30, is false.
    if (before.x < after.x)
        redraw_strip(drawing, RectangleBox{x + before.x, y, x + after.x, bottom});
    if (after.x + after.width < before.x + before.width)
        redraw_strip(drawing, RectangleBox{x + after.x + after.width, y,
                                           x + before.x + before.width, bottom});
    if (before.y < after.y)
        redraw_strip(drawing, RectangleBox{x, y + before.y, right, y + after.y});
    if (after.y + after.height < before.y + before.height)
        redraw_strip(drawing, RectangleBox{x, y + after.y + after.height, right,
                                           y + before.y + before.height});
}

// The buffer kept while the gadget fits it; false when none could be had.
bool ready_buffer(PropGadgetData& data, const Gadget& gadget)
{
    // The buffer is kept while it is large enough. Otherwise it is replaced by one kBufferSlack
    // larger in each direction, so a 10 by 50 gadget gets 60 by 100, and growth of up to 50 pixels
    // reuses it.
    if (data.buffer != nullptr && data.buffer_port != nullptr &&
        static_cast<int32_t>(GetBitMapAttr(data.buffer, BMA_Width)) >= gadget.gg_Width &&
        static_cast<int32_t>(GetBitMapAttr(data.buffer, BMA_Height)) >= gadget.gg_Height)
        return true;
    FreeBitMapRastPort(data.buffer_port);
    FreeBitMap(data.buffer);
    data.buffer_port = nullptr;
    data.buffer = AllocBitMap(std::max(gadget.gg_Width, 0) + kBufferSlack,
                              std::max(gadget.gg_Height, 0) + kBufferSlack, nullptr);
    if (data.buffer == nullptr)
        return false;
    data.buffer_port = AllocBitMapRastPort(data.buffer);
    // A failed port frees the new bitmap too, keeping buffer and buffer_port null together.
    if (data.buffer_port == nullptr) {
        FreeBitMap(data.buffer);
        data.buffer = nullptr;
        return false;
    }
    return true;
}

// Disabled takes precedence over hover. A hovered gadget is drawn in the indeterminate state.
uint32_t render_state(const Gadget& gadget)
{
    if ((gadget.gg_Flags & GFLG_DISABLED) != 0)
        return ImageStateDisabled;
    if ((gadget.gg_Flags & GFLG_HOVER) != 0)
        return ImageStateIndeterminate;
    return ImageStateNormal;
}

void render(Object* object, GadgetContext* context, uintptr_t mode)
{
    Gadget& gadget = *gadget_of(object);
    Window* window = context != nullptr ? context->gc_Window : nullptr;
    // Mode 0 draws nothing, and neither does a hidden gadget or a missing window or port.
    if (mode == 0 || window == nullptr || window->win_RPort == nullptr ||
        GetRPLock(window->win_RPort) == 1 || (gadget.gg_Flags & GFLG_HIDDEN) != 0)
        return;
    // The pointer's overlay, drawn as the pointer hides, may close the window, whose port
    // goes with it.
    const osmark::HiddenPointer hidden(window);
    if (hidden.closed())
        return;
    PropGadgetData& data = prop_data(object);
    RastPort* port = window->win_RPort;
    const bool buffered = ready_buffer(data, gadget);
    if (buffered) {
        port = data.buffer_port;
        // The origin shift lets window-coordinate drawing land at 0,0 of the buffer. The whole
        // gadget box is copied to the window afterwards, so the buffer is drawn in the full-redraw
        // mode.
        SetRastPortOrigin(port, -gadget.gg_LeftEdge, -gadget.gg_TopEdge);
        mode = GREDRAW_REDRAW;
    }
    const bool horizontal = is_horizontal(data.special);
    const Drawing drawing{object,
                          &data,
                          &gadget,
                          port,
                          render_state(gadget),
                          base_look(object),
                          horizontal ? data.horizontal_container_fill
                                     : data.vertical_container_fill};
    // The container is laid out again before drawing, so a gadget size that changed without a set
    // is followed. The answer is not needed here.
    lay_out_again(object);
    if (mode == kModeKnob)
        draw_knob_move(drawing);
    else
        draw_full(drawing);
    const RectangleBox box{gadget.gg_LeftEdge, gadget.gg_TopEdge,
                           gadget.gg_LeftEdge + gadget.gg_Width,
                           gadget.gg_TopEdge + gadget.gg_Height};
    // Ghosting covers the whole gadget box in whichever port is being drawn into.
    if ((gadget.gg_Flags & GFLG_DISABLED) != 0)
        __GhostArea(port, box.x0, box.y0, box.x1, box.y1, ColourNone);
    // The ghosting hides the pointer too.
    if (buffered && !hidden.closed())
        ClipBlit(window->win_RPort, &box, port, &box, kCopySource);
}

// ---- Attributes -------------------------------------------------------------------------

enum class Method {
    // Set and Update differ only inside apply_attribute. Update ignores freedom, borderless and
    // the raw pots and bodies, but it does take counts, top, frames, fills and steps.
    New,
    Set,
    Update
};

// Stores a word when it differs; the answer when it did.
uintptr_t store(uint32_t& field, uintptr_t value, uintptr_t answer)
{
    // The comparison and the store both use the low 32 bits of the value. An unchanged word
    // answers 0, so nothing is redrawn.
    if (field == static_cast<uint32_t>(value))
        return 0;
    field = static_cast<uint32_t>(value);
    return answer;
}

// Pots and bodies set one by one keep their page steps in step with the bodies.
uintptr_t store_body(uint32_t& body, uint32_t& step, uintptr_t value)
{
    // The page step is rederived only when the body actually changed.
    const uintptr_t answer = store(body, value, 1);
    if (answer != 0)
        step = page_step(body);
    return answer;
}

void set_frame_type(Object* frame, uintptr_t id)
{
    // A missing frame is skipped. PGA_Borderless uses this with frame type 0.
    if (frame == nullptr)
        return;
    const TagItem tags[] = {{IA_FrameType, id}, {TagEnd, 0}};
    SetAttrsA(frame, nullptr, tags);
}

// Values other than the two freedoms are ignored with 0. A valid one clears both freedom flags,
// sets the new one, resets the fixed axis and places the free pot from the current top, answering
// 2 for a full redraw.
uintptr_t set_freedom(Object* object, uintptr_t value)
{
    if (value != PROP_FREEHORIZ && value != PROP_FREEVERT)
        return 0;
    PropSpecial& special = prop_data(object).special;
    special.Flags =
        static_cast<uint16_t>((special.Flags & ~(PROP_FREEHORIZ | PROP_FREEVERT)) | value);
    // The fixed axis fills the container and does not move.
    if (value == PROP_FREEHORIZ) {
        special.VertPot = 0;
        special.VertBody = kFull;
        special.VPotRes = 0;
    } else {
        special.HorizPot = 0;
        special.HorizBody = kFull;
        special.HPotRes = 0;
    }
    recompute(prop_data(object));
    return 2;
}

// PGA_Total and PGA_Visible: a changed top follows the pot.
uintptr_t set_count(Object* object, int32_t& field, uintptr_t value, GadgetContext* context)
{
    // Negative or unchanged counts are ignored. After the pot is placed for the stored top under
    // the new counts, the top is read back from it, and only a top that changed is notified. The
    // answer is 1 either way.
    const auto count = static_cast<int32_t>(value);
    if (count < 0 || count == field)
        return 0;
    field = count;
    PropGadgetData& data = prop_data(object);
    recompute(data);
    const int32_t top = top_from_pot(data);
    if (top != data.top) {
        data.top = top;
        notify_final(object, context);
    }
    return 1;
}

uintptr_t set_top(Object* object, uintptr_t value, GadgetContext* context)
{
    // Negative tops and the current top answer 0, with no notification.
    const auto top = static_cast<int32_t>(value);
    PropGadgetData& data = prop_data(object);
    if (top < 0 || top == data.top)
        return 0;
    // Kept as given, even past the last position: the pot alone is held to the end.
    data.top = top;
    recompute(data);
    notify_final(object, context);
    return 1;
}

uintptr_t step_forward(Object* object, GadgetContext* context)
{
    PropGadgetData& data = prop_data(object);
    // The largest top has no next one: it stands for itself, and the pot holds it at
    // the end.
    recompute_for(data, data.top < INT32_MAX ? data.top + 1 : INT32_MAX);
    // If the pot could not move past its end, the read-back top equals the stored one, and nothing
    // is notified.
    const int32_t top = top_from_pot(data);
    if (top == data.top)
        return 0;
    data.top = top;
    notify_final(object, context);
    return 1;
}

uintptr_t step_back(Object* object, GadgetContext* context)
{
    PropGadgetData& data = prop_data(object);
    // A top of 0 has nothing before it, so 0 is answered and nothing is sent.
    if (data.top <= 0)
        return 0;
    --data.top;
    recompute(data);
    notify_final(object, context);
    return 1;
}

// The one attribute's answer: 0 nothing, 1 the knob moved, 2 all is to be drawn.
uintptr_t apply_attribute(Object* object, const TagItem& tag, Method method, GadgetContext* context)
{
    // apply_attributes combines the answers with max, so one full-redraw answer outweighs any
    // number of knob answers.
    PropGadgetData& data = prop_data(object);
    PropSpecial& special = data.special;
    const uintptr_t value = tag.ti_Data;
    const bool update = method == Method::Update;
    switch (tag.ti_Tag) {
    case PGA_Freedom:
        return update ? 0 : set_freedom(object, value);
    case PGA_Borderless:
        if (update || value == 0)
            return 0;
        set_frame_type(data.container_frame, 0);
        return 2;
    case PGA_HorizPot:
        return update ? 0 : store(special.HorizPot, value, 1);
    case PGA_HorizBody:
        return update ? 0 : store_body(special.HorizBody, special.HPotRes, value);
    case PGA_VertPot:
        return update ? 0 : store(special.VertPot, value, 1);
    case PGA_VertBody:
        return update ? 0 : store_body(special.VertBody, special.VPotRes, value);
    case PGA_Total:
        return set_count(object, data.total, value, context);
    case PGA_Visible:
        return set_count(object, data.visible, value, context);
    case PGA_Top:
        return set_top(object, value, context);
    case PGA_ContainerFrame:
        set_frame_type(data.container_frame, value);
        return 2;
    case PGA_KnobFrame:
        set_frame_type(data.knob_frame, value);
        return 1;
    case PGA_HorizContainerFill:
        data.horizontal_container_fill = reinterpret_cast<BitMap*>(value);
        return 2;
    case PGA_VertContainerFill:
        data.vertical_container_fill = reinterpret_cast<BitMap*>(value);
        return 2;
    case PGA_HorizKnobFill:
        data.horizontal_knob_fill = reinterpret_cast<BitMap*>(value);
        return 1;
    case PGA_VertKnobFill:
        data.vertical_knob_fill = reinterpret_cast<BitMap*>(value);
        return 1;
    case PGA_HorizKnobGrip:
        data.horizontal_knob_grip = reinterpret_cast<BitMap*>(value);
        return 1;
    case PGA_VertKnobGrip:
        data.vertical_knob_grip = reinterpret_cast<BitMap*>(value);
        return 1;
    case GA_Width:
    case GA_Height:
    case GA_Look:
        // Stored by the gadget class already.
        return method != Method::New && lay_out_again(object) ? 2 : 0;
    case GA_Increment:
        // Only a positive value acts, and it moves by one position whatever its size.
        return static_cast<intptr_t>(value) > 0 ? step_forward(object, context) : 0;
    case GA_Decrement:
        return static_cast<intptr_t>(value) > 0 ? step_back(object, context) : 0;
    default:
        return 0;
    }
}

// A top that changes is told at once: what hears it may close the window of the context,
// and the tags after go on without it, or dispose of the gadget, and they end there.
uintptr_t apply_attributes(Object* object, const TagItem* tags, Method method,
                           const NotifyingGadget& held)
{
    // The result keeps the largest answer so far. A freed gadget returns 0 at once, so no later
    // tag touches its data.
    uintptr_t result = 0;
    // NextTagItem advances a non-const cursor; the tags themselves are not written.
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* tag = NextTagItem(&cursor)) {
        result = std::max(result, apply_attribute(object, *tag, method, held.context()));
        if (held.gadget_freed())
            return 0;
    }
    return result;
}

bool get_prop_attribute(Object* object, uintptr_t attribute, uintptr_t& value)
{
    // Only freedom, total, visible and top are answered here. Any other attribute returns false
    // and goes to the superclass.
    const PropGadgetData& data = prop_data(object);
    switch (attribute) {
    case PGA_Freedom:
        value = is_horizontal(data.special) ? PROP_FREEHORIZ : PROP_FREEVERT;
        return true;
    case PGA_Total:
        value = static_cast<uintptr_t>(data.total);
        return true;
    case PGA_Visible:
        value = static_cast<uintptr_t>(data.visible);
        return true;
    case PGA_Top:
        value = static_cast<uintptr_t>(data.top);
        return true;
    default:
        return false;
    }
}

// ---- Input ------------------------------------------------------------------------------

// The knob's start and length along the free axis, relative to the container.
struct Travel {
    int32_t start;
    int32_t length;
};

Travel knob_travel(const PropSpecial& special)
{
    // The full knob geometry is computed, including the minimum-size widening, and only the free
    // axis is kept.
    const Box knob = knob_geometry(special);
    return is_horizontal(special) ? Travel{knob.x, knob.width} : Travel{knob.y, knob.height};
}

int32_t container_origin(const Gadget& gadget, const PropSpecial& special)
{
    return is_horizontal(special) ? container_x(gadget, special) : container_y(gadget, special);
}

int32_t along(const PropSpecial& special, intptr_t x, intptr_t y)
{
    // Picks the pointer coordinate of the free axis.
    return static_cast<int32_t>(is_horizontal(special) ? x : y);
}

// A page back (negative side) or forward; the answer whether the pointer was beside
// the knob.
bool page_beside_knob(Object* object, int32_t pointer, GadgetContext* context)
{
    // A pointer before the knob pages back, and one after its end pages forward. The span from
    // start to start + length counts as the knob. The backward step stops at 0, and the forward
    // one is summed in 64 bits and capped at kFull. For example, pot 100 with step 300 goes to 0.
    PropSpecial& special = prop_data(object).special;
    const Travel knob = knob_travel(special);
    const int32_t start = container_origin(*gadget_of(object), special) + knob.start;
    const uint32_t pot = free_pot(special);
    const uint32_t step = free_step(special);
    if (pointer < start)
        set_free_pot(special, pot < step ? 0 : pot - step);
    else if (pointer > start + knob.length)
        set_free_pot(special, static_cast<uint32_t>(
                                  std::min<uint64_t>(uint64_t{pot} + step, uint64_t{kFull})));
    else
        return false;
    // The knob is not grabbed by a page.
    special.Flags &= static_cast<uint16_t>(~PROP_KNOBHIT);
    // Drawn, the knob may close the window (the pointer's overlay draws as the pointer
    // hides and shows): the pot is told without it then.
    const NotifyingGadget held(context, object);
    render(object, context, kModeKnob);
    notify_interim(object, held.context());
    return true;
}

void press(Object* object, const gpInput& input)
{
    Gadget& gadget = *gadget_of(object);
    // Cleared again in release.
    gadget.gg_Activation |= GACT_ACTIVEGADGET;
    PropSpecial& special = prop_data(object).special;
    // A drag whose release never came (its gadget was made inactive) must not go on in
    // this one.
    knob_drag().grabbed = 0;
    if (page_beside_knob(object, along(special, input.gpi_X, input.gpi_Y), input.gpi_Context))
        return;
    // The last position is kept only when the knob is grabbed, since paging does not drag.
    knob_drag().last_x = static_cast<int32_t>(input.gpi_X);
    knob_drag().last_y = static_cast<int32_t>(input.gpi_Y);
    special.Flags |= PROP_KNOBHIT;
    knob_drag().grabbed = 1;
}

// The pot for the knob moved by distance pixels from its start; the remainder that
// the knob could not follow is kept by the caller.
uint32_t dragged_pot(const PropSpecial& special, const Travel& knob, int32_t distance)
{
    // The knob's new start is its old start plus the distance. Before 0 it gives pot 0, and at or
    // past the end it gives kFull. In between, the pot is the start's fraction of the exact
    // travel. A 100-pixel container with half a body has travel 50, so start 25 gives floor(25 *
    // 4294967295 / 50) = 2147483647.
    const int32_t container = is_horizontal(special) ? special.CWidth : special.CHeight;
    const int64_t start = int64_t{knob.start} + distance;
    if (start < 0)
        return 0;
    if (start + knob.length >= container)
        return kFull;
    const double travel = container - free_body(special) * static_cast<double>(container) / kRange;
    // No travel means the knob fills the container, so the pot is held at the end.
    if (!(travel > 0.0))
        return kFull;
    return to_pot(std::floor(static_cast<double>(start) * kRange / travel));
}

void drag(Object* object, const gpInput& input)
{
    DragState& drag = knob_drag();
    PropSpecial& special = prop_data(object).special;
    // Nothing moves unless the knob was grabbed, and a full body has no room to move.
    if (drag.grabbed == 0 || free_body(special) == kFull)
        return;
    const bool horizontal = is_horizontal(special);
    const int32_t pointer = along(special, input.gpi_X, input.gpi_Y);
    const int32_t last = horizontal ? drag.last_x : drag.last_y;
    const int32_t distance = pointer - last;
    if (distance == 0)
        return;
    const Travel before = knob_travel(special);
    const uint32_t pot = dragged_pot(special, before, distance);
    // An unchanged pot leaves last as it is, so the distance keeps growing from the same point
    // until it moves the pot.
    if (pot == free_pot(special))
        return;
    set_free_pot(special, pot);
    // Drawn, the knob may close the window, and told, the pot may do the same or dispose
    // of the gadget.
    const NotifyingGadget held(input.gpi_Context, object);
    render(object, input.gpi_Context, kModeKnob);
    notify_interim(object, held.context());
    if (held.gadget_freed()) {
        drag.grabbed = 0;
        return;
    }
    const Travel after = knob_travel(special);
    // pointer - distance is the old last point, so kept moves only as far as the knob did. If the
    // pointer goes from 50 to 70 but the knob stops 12 pixels on at the end, kept is 62. The
    // pointer must come back past 62 before the knob moves back.
    const int32_t kept = pointer - distance + (after.start - before.start);
    (horizontal ? drag.last_x : drag.last_y) = kept;
}

uintptr_t release(Object* object, const gpInput& input)
{
    Gadget& gadget = *gadget_of(object);
    PropGadgetData& data = prop_data(object);
    gadget.gg_Activation &= ~GACT_ACTIVEGADGET;
    // The knob snaps to the place of a whole unit.
    data.top = top_from_pot(data);
    recompute(data);
    // As for a drag.
    const NotifyingGadget held(input.gpi_Context, object);
    render(object, input.gpi_Context, kModeKnob);
    notify_final(object, held.context());
    // The shared drag state is cleared even when the gadget was freed, since it belongs to no
    // instance.
    knob_drag().grabbed = 0;
    // A verify, with the top as the termination code, is reported only for a living gadget with
    // GACT_RELVERIFY.
    if (held.gadget_freed() || (gadget.gg_Activation & GACT_RELVERIFY) == 0)
        return GMR_NOREUSE;
    if (input.gpi_Termination != nullptr)
        *input.gpi_Termination = data.top;
    return GMR_NOREUSE | GMR_VERIFY;
}

uintptr_t handle_input(Object* object, const gpInput& input)
{
    const IDCMPMsg* event = input.gpi_IEvent;
    // With no event, the gadget ends its activity.
    if (event == nullptr)
        return GMR_NOREUSE;
    const Gadget& gadget = *gadget_of(object);
    switch (event->im_Class) {
    case IDCMP_MouseButton:
        // A press keeps the gadget active. Any button code other than left down and left up is
        // also passed over with GMR_MEACTIVE.
        if (event->im_Code == MOUSECODE_LEFTDOWN) {
            press(object, input);
            return GMR_MEACTIVE;
        }
        if (event->im_Code == MOUSECODE_LEFTUP)
            return release(object, input);
        return GMR_MEACTIVE;
    case IDCMP_MouseMoved:
        drag(object, input);
        return GMR_MEACTIVE;
    case IDCMP_Tick:
        // A held button repeats the page, the knob grabbed or not.
        if ((gadget.gg_Activation & GACT_TIMER) != 0 &&
            osmark::gadget_contains(&gadget, static_cast<int32_t>(input.gpi_X),
                                    static_cast<int32_t>(input.gpi_Y)))
            page_beside_knob(object, along(prop_data(object).special, input.gpi_X, input.gpi_Y),
                             input.gpi_Context);
        return GMR_MEACTIVE;
    default:
        return GMR_MEACTIVE;
    }
}

// ---- Methods ---------------------------------------------------------------------------

// The knob and container frames are the gadget's parts: it is not made without them.
osmark::Parts build_prop(Object* created, PropGadgetData& data, TagItem* tags)
{
    // The defaults give a vertical scroller with two visible. Tags applied below may change both.
    data.visible = 2;
    data.special.Flags = PROP_FREEVERT;
    data.knob_frame = NewObject(nullptr, "frameiclass", IA_FrameType, kDefaultKnobFrame);
    data.container_frame = NewObject(nullptr, "frameiclass", IA_FrameType, kDefaultContainerFrame);
    if (data.knob_frame == nullptr || data.container_frame == nullptr)
        return osmark::Parts::Missing;
    // The same pattern serves both axes until a fill tag replaces one.
    data.horizontal_container_fill = GetImage(kContainerPattern);
    data.vertical_container_fill = data.horizontal_container_fill;
    Gadget& gadget = *gadget_of(created);
    // A zero size takes a default of 10 by 50 before the container is laid out.
    if (gadget.gg_Width == 0)
        gadget.gg_Width = 10;
    if (gadget.gg_Height == 0)
        gadget.gg_Height = 50;
    lay_out_new(created);
    // Full bodies on both axes leave the knob filling the container until tags or a count set
    // place it.
    data.special.HorizBody = kFull;
    data.special.VertBody = kFull;
    gadget.gg_Activation |= GACT_FOLLOWMOUSE | GACT_TIMER;
    // gg_SpecialInfo points into the instance data, so the record the gadget exposes is the one
    // this class updates.
    gadget.gg_SpecialInfo = &data.special;
    // The gadget being built has no context yet, so tags on New notify without a window.
    const NotifyingGadget held(nullptr, created);
    apply_attributes(created, tags, Method::New, held);
    return osmark::Parts::Made;
}

uintptr_t dispatch_prop(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<PropGadgetData>(cl, object, message, build_prop);
    case OM_DISPOSE: {
        PropGadgetData& data = prop_data(object);
        // Both frames and the buffer are released, and the data is zeroed before the superclass
        // disposes of the object, so no pointer to them remains in it.
        DisposeObject(data.knob_frame);
        DisposeObject(data.container_frame);
        FreeBitMapRastPort(data.buffer_port);
        FreeBitMap(data.buffer);
        data = PropGadgetData{};
        return DoSuperMethodA(cl, object, message);
    }
    case OM_SET:
    case OM_UPDATE: {
        auto* set = reinterpret_cast<SetMsg*>(message);
        const Method method = message->MethodID == OM_SET ? Method::Set : Method::Update;
        const NotifyingGadget held(set->sm_Context, object);
        // The superclass runs first, so gadget fields such as width and look are already stored
        // when lay_out_again reads them.
        uintptr_t sum = DoSuperMethodA(cl, object, message);
        if (held.gadget_freed())
            return 0;
        sum += apply_attributes(object, set->sm_AttrList, method, held);
        if (held.gadget_freed())
            return 0;
        GadgetContext* context = held.context();
        // Only an object of exactly this class is drawn here, with an answer of 1 drawing the knob
        // move and anything else a full redraw. Otherwise the sum goes back to the caller.
        if (sum != 0 && OBJECT_CLASS(object) == cl && context != nullptr) {
            render(object, context, sum == 1 ? kModeKnob : GREDRAW_REDRAW);
            return 0;
        }
        return sum;
    }
    case OM_GET: {
        auto* get = reinterpret_cast<GetAttrMsg*>(message);
        uintptr_t value = 0;
        if (!get_prop_attribute(object, get->gm_AttrID, value))
            return DoSuperMethodA(cl, object, message);
        // A null storage pointer is tolerated, and the attribute still counts as answered.
        if (get->gm_Storage != nullptr)
            *get->gm_Storage = value;
        return 1;
    }
    case GM_RENDER: {
        const auto* draw = reinterpret_cast<gpRender*>(message);
        render(object, draw->gpr_Context, draw->gpr_Redraw);
        return 0;
    }
    case GM_GOACTIVE:
    case GM_HANDLEINPUT:
        // The first press arrives with GM_GOACTIVE, so both messages take the same path.
        return handle_input(object, *reinterpret_cast<gpInput*>(message));
    case GM_GOINACTIVE:
        // Nothing is cleared here; the next press resets any drag that never received its release.
        return 0;
    case GM_ERASEEXCLUSION:
        return osmark::exclude_gadget_box(*gadget_of(object),
                                          reinterpret_cast<gpEraseExclusion*>(message));
    default:
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupPropGClass() noexcept
{
    // Stores the class that prop_data and the testing hook look up.
    osmark::built_in_classes().prop =
        setup_public_class("propgclass", "gadgetclass", sizeof(PropGadgetData), dispatch_prop);
}

}

// Copies the four knob_box values, as last drawn, into box. It returns quietly on null arguments
// or when the class has not been set up.
extern "C" OSMARK_TESTING_API void osmark_testing_prop_knob_box(Object* prop, int32_t* box) noexcept
{
    if (prop == nullptr || box == nullptr || osmark::built_in_classes().prop == nullptr)
        return;
    const PropGadgetData& data = prop_data(prop);
    std::copy(std::begin(data.knob_box), std::end(data.knob_box), box);
}

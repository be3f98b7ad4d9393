// Drawing of gadgets into their window's own raster port: boolean, string and
// proportional gadgets drawn here from their records, custom gadgets through their
// class, and the dot grid over disabled ones. The pointer is hidden while a gadget is
// drawn.

#include "gui/classes/gadget_classes_internal.h"
#include "gui/gadgets/gadgets_internal.h"
#include "gui/graphics/graphics_internal.h"
#include "gui/windows/windows_internal.h"

#include "osmark/blits.h"
#include "osmark/clipboard.h"
#include "osmark/fonts.h"
#include "osmark/frames.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/pointers.h"
#include "gui/gui_thread.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using osmark::windows::send_gadget_method;

constexpr uint32_t kGadgetLook = 0x80030038u;
constexpr uint16_t kObjectDepth = 0xFFFF;
constexpr uint32_t kContainerFrame = 16;
constexpr uint32_t kKnobFrame = 8;
constexpr int32_t kDotGrid = 7;
constexpr int32_t kCheckerboard = 8;
constexpr Colour kFace = ColourSystem(15);
constexpr Colour kWhite = 0xFFFFFF;
constexpr Colour kBlack = 0;
constexpr double kPotRange = 4294967295.0;
// A knob smaller than this is placed so that it ends where a knob of this size would.
constexpr int32_t kSmallestKnob = 6;

using osmark::HiddenPointer;
// A gadget being drawn: its image objects, its class (asked for its look) and the drawing
// function of the pointer's overlay, called as the pointer hides and shows again, are
// outside code, and the drawing stops where they closed the window or took the gadget
// away. Taken before the pointer is hidden.
using Drawn = osmark::windows::HeldGadget;

uint32_t gadget_kind(const Gadget* gadget)
{
    return gadget->gg_GadgetType & GTYP_KINDMASK;
}

// The port a gadget of the window draws into, or NULL when nothing is to be drawn.
RastPort* drawing_port(Window* window, const Gadget* gadget)
{
    if (window == nullptr || gadget == nullptr || (gadget->gg_Flags & GFLG_HIDDEN) != 0)
        return nullptr;
    RastPort* port = window->win_OwnRPort;
    if (port == nullptr || GetRPLock(port) == 1)
        return nullptr;
    return port;
}

// The window whose port the port is (its drawing port or its own, also while
// BufferWindowArea lends it another), or NULL.
const Window* window_of_port(const RastPort* rp)
{
    using namespace osmark::windows;
    for (Window* head : {open_list(), stale_list()}) {
        for (Window* window = head; window != nullptr; window = window->win_Next) {
            const KeptPorts kept = kept_ports(window);
            if (window->win_RPort == rp || window->win_OwnRPort == rp || kept.rport == rp ||
                kept.own_rport == rp)
                return window;
        }
    }
    return nullptr;
}

// A custom gadget draws itself: GM_RENDER with what is to be drawn.
void send_render(Window* window, Gadget* gadget, RastPort* port, uintptr_t redraw)
{
    gpRender message{GM_RENDER, nullptr, port, redraw};
    send_gadget_method(window, gadget, reinterpret_cast<Msg*>(&message));
}

void ghost_if_disabled(RastPort* port, const Gadget* gadget)
{
    if ((gadget->gg_Flags & GFLG_DISABLED) == 0)
        return;
    __GhostArea(port, gadget->gg_LeftEdge, gadget->gg_TopEdge,
                gadget->gg_LeftEdge + gadget->gg_Width, gadget->gg_TopEdge + gadget->gg_Height,
                ColourNone);
}

bool is_object_image(const void* render)
{
    return static_cast<const Image*>(render)->im_Depth == kObjectDepth;
}

// A gadget's render or select render in an image state: an image object is drawn over
// the gadget's box, a plain image at its own size, a Border chain as it is.
void draw_render(RastPort* port, const Gadget* gadget, void* render, uint32_t state, int32_t look)
{
    if (render == nullptr)
        return;
    if ((gadget->gg_Flags & GFLG_GADGIMAGE) == 0) {
        DrawBorder(port, static_cast<const Border*>(render), gadget->gg_LeftEdge,
                   gadget->gg_TopEdge);
        return;
    }
    auto* image = static_cast<Image*>(render);
    if (!is_object_image(image)) {
        DrawImageState(port, image, gadget->gg_LeftEdge, gadget->gg_TopEdge, state);
        return;
    }
    ImageDrawMsg message{IM_DRAWFRAME, port, gadget->gg_LeftEdge, gadget->gg_TopEdge,
                         state,        look, gadget->gg_Width,    gadget->gg_Height};
    DoMethodA(reinterpret_cast<Object*>(image), reinterpret_cast<Msg*>(&message));
}

int32_t look_of(Gadget* gadget)
{
    if (!osmark::windows::is_custom(gadget))
        return 0;
    uintptr_t look = 0;
    GetAttr(kGadgetLook, reinterpret_cast<Object*>(gadget), &look);
    return static_cast<int32_t>(look);
}

void complement_box(RastPort* port, const Gadget* gadget)
{
    const int32_t mode = GetDrMd(port);
    SetDrMd(port, DrawModeComplement);
    const RectangleBox box{gadget->gg_LeftEdge, gadget->gg_TopEdge,
                           gadget->gg_LeftEdge + gadget->gg_Width + 1,
                           gadget->gg_TopEdge + gadget->gg_Height + 1};
    RectFill(port, &box, kWhite);
    SetDrMd(port, mode);
}

void outline_box(RastPort* port, const Gadget* gadget)
{
    const int32_t left = gadget->gg_LeftEdge;
    const int32_t top = gadget->gg_TopEdge;
    const int32_t right = left + gadget->gg_Width;
    const int32_t bottom = top + gadget->gg_Height;
    SetAPen(port, kWhite);
    Move(port, left, top);
    Draw(port, right, top);
    Draw(port, right, bottom);
    Draw(port, left, bottom);
    Draw(port, left, top);
}

// ---- Proportional gadgets -------------------------------------------------------------

struct KnobBox {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
};

// A share of a length: floor(length * value / range), held to 0 .. length whatever the
// values, so that no double outside the range is converted.
int32_t share(int32_t length, uint32_t value)
{
    if (length <= 0)
        return 0;
    const double part = std::floor(static_cast<double>(length) * value / kPotRange);
    return static_cast<int32_t>(std::clamp(part, 0.0, static_cast<double>(length)));
}

int32_t small_knob_place(int32_t offset, int32_t size)
{
    if (size >= kSmallestKnob)
        return offset;
    return std::max(offset + size - kSmallestKnob, 0);
}

KnobBox knob_box(const Image& knob)
{
    return KnobBox{knob.im_Left, knob.im_Top, knob.im_Width, knob.im_Height};
}

void fill_container(RastPort* port, const RectangleBox& box)
{
    if (box.x1 <= box.x0 || box.y1 <= box.y0)
        return;
    RectFill(port, &box, kFace);
    BitMap* pattern = GetImage(kCheckerboard);
    BltPattern(port, pattern, &box, BitMapTransparentColour(pattern), 0);
}

// A knob bitmap: the face colour with the knob frame over it; NULL when it cannot be had.
BitMap* draw_knob_bitmap(int32_t width, int32_t height)
{
    return osmark::graphics::drawn_bitmap(width, height, [width, height](RastPort* port) {
        const RectangleBox all{0, 0, width, height};
        RectFill(port, &all, kFace);
        const SizeBox box{0, 0, width, height};
        DrawFrameBox(port, &box, kKnobFrame, 0, ColourNone);
    });
}

PropSpecial* prop_of(Gadget* gadget)
{
    if (gadget_kind(gadget) != GTYP_PROPGADGET)
        return nullptr;
    return static_cast<PropSpecial*>(gadget->gg_SpecialInfo);
}

struct Container {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

Container container_of(const Gadget* gadget, const PropSpecial& prop)
{
    return Container{gadget->gg_LeftEdge + prop.LeftBorder, gadget->gg_TopEdge + prop.TopBorder,
                     prop.CWidth, prop.CHeight};
}

// ---- String gadgets -------------------------------------------------------------------

int32_t text_width(RastPort* port, const char* text, int32_t from, int32_t to)
{
    return to > from ? TextLength(port, text + from, to - from) : 0;
}

// The text that a string gadget's record describes.
struct ShownText {
    int32_t characters;
    int32_t cursor;
};

// The record is not trusted beyond its buffer, as the editing does not trust it: the
// count is held to the text in the buffer's MaxChars bytes (terminator included), the
// cursor to the count.
ShownText shown_text(const StringSpecial& info)
{
    if (info.MaxChars < 1)
        return ShownText{0, 0};
    const auto length =
        static_cast<int32_t>(strnlen(info.Buffer, static_cast<size_t>(info.MaxChars - 1)));
    const int32_t characters = std::min<int32_t>(info.NumChars, length);
    return ShownText{characters, std::min<int32_t>(info.BufferPos, characters)};
}

// The first character shown, so that the text up to the cursor, and one character or
// one character's room beyond it, fits between the margins.
int32_t first_shown(RastPort* port, const Gadget* gadget, const StringSpecial& info,
                    const ShownText& text)
{
    const int32_t characters = text.characters;
    const int32_t cursor = text.cursor;
    int32_t first = info.DispPos;
    if (first > characters || first > cursor)
        first = 0;
    if (first == cursor)
        first = cursor - 1;
    first = std::max(first, 0);
    const int32_t extra = std::min(std::max(characters - cursor, 0), 1);
    const int32_t room = gadget->gg_Width - 2 * info.MarginX;
    const TextFont* font = GetFont(port);
    const int32_t character_width = extra == 0 && font != nullptr ? font->tf_AvgWidth : 0;
    const int32_t end = std::min(cursor + extra, characters);
    int32_t width = text_width(port, info.Buffer, first, end) + character_width;
    while (width >= room && first < cursor) {
        ++first;
        width = text_width(port, info.Buffer, first, end) + character_width;
    }
    return first;
}

void show_caret(Window* window, int32_t x, int32_t y)
{
    if (__CaretInfo.ci_Owner != window || __CaretInfo.ci_Created == 0)
        SetTextCaret(window, nullptr);
    MoveCaret(x, y);
    DisplayCaret(1);
}

void render_string_text(Window* window, RastPort* port, Gadget* gadget, StringSpecial& info)
{
    const bool active = (gadget->gg_Activation & GACT_ACTIVEGADGET) != 0;
    if (active)
        DisplayCaret(0);
    if (info.Buffer == nullptr)
        return;
    // The text is measured in the font it is drawn in.
    if (info.Font != nullptr)
        SetFont(port, info.Font);
    const ShownText text = shown_text(info);
    const int32_t first = first_shown(port, gadget, info, text);
    info.DispPos = static_cast<int16_t>(first);
    SetDrMd(port, DrawModeTransparent);
    const int32_t left = gadget->gg_LeftEdge + info.MarginX;
    const int32_t top = gadget->gg_TopEdge + info.MarginY;
    const RectangleBox box{left, top, gadget->gg_LeftEdge + gadget->gg_Width - info.MarginX,
                           gadget->gg_TopEdge + gadget->gg_Height - info.MarginY};
    RectFill(port, &box, active ? info.ActiveBackColour : info.BackColour);
    SetAPen(port, active ? info.ActiveTextColour : info.TextColour);
    const TextFont* font = GetFont(port);
    const int32_t characters = text.characters;
    if (font != nullptr && font->tf_YSize <= gadget->gg_Height && characters >= 1 &&
        first < characters) {
        const int32_t fits = TextFit(port, info.Buffer + first, characters - first,
                                     gadget->gg_Width - 2 * info.MarginX);
        Move(port, left, top);
        if (fits > 0)
            Text(port, info.Buffer + first, fits);
    }
    if (active)
        show_caret(window, left + text_width(port, info.Buffer, first, text.cursor), top);
}

// Sizes and places the knob image from the pots and bodies, and gives it a drawn bitmap
// of that size when it has none or one of another size.
void lay_out_knob(Gadget* gadget)
{
    PropSpecial* prop = prop_of(gadget);
    if (prop == nullptr || gadget->gg_GadgetRender == nullptr)
        return;
    auto& knob = *static_cast<Image*>(gadget->gg_GadgetRender);
    const int32_t width = share(prop->CWidth, prop->HorizBody);
    const int32_t height = share(prop->CHeight, prop->VertBody);
    const int32_t left = share(prop->CWidth - width, prop->HorizPot);
    const int32_t top = share(prop->CHeight - height, prop->VertPot);
    knob.im_Left = small_knob_place(left, width);
    knob.im_Top = small_knob_place(top, height);
    if (knob.im_Width == width && knob.im_Height == height && knob.im_BitMap != nullptr &&
        EmptyBitMap(knob.im_BitMap) == 0)
        return;
    FreeBitMap(knob.im_BitMap);
    knob.im_BitMap = draw_knob_bitmap(width, height);
    knob.im_Width = width;
    knob.im_Height = height;
}

}

extern "C" {

OSMARK_API void __RenderGadget(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    RastPort* port = drawing_port(window, gadget);
    if (port == nullptr)
        return;
    if (gadget_kind(gadget) == GTYP_CUSTOMGADGET) {
        __RenderCustomContainer(window, gadget);
        return;
    }
    const Drawn drawn(window, gadget);
    switch (gadget_kind(gadget)) {
    case GTYP_BOOLGADGET:
        __RenderBooleanContainer(window, gadget);
        break;
    case GTYP_STRGADGET: {
        const HiddenPointer hidden(window);
        if (drawn.gone())
            return;
        if ((gadget->gg_Flags & GFLG_GADGIMAGE) != 0)
            DrawImage(port, static_cast<Image*>(gadget->gg_GadgetRender), gadget->gg_LeftEdge,
                      gadget->gg_TopEdge);
        else
            DrawBorder(port, static_cast<const Border*>(gadget->gg_GadgetRender),
                       gadget->gg_LeftEdge, gadget->gg_TopEdge);
        if (drawn.gone())
            return;
        __RenderStringContainer(window, gadget);
        break;
    }
    case GTYP_PROPGADGET:
        __RenderPropContainer(window, gadget);
        break;
    default:
        break;
    }
    if (drawn.gone() || gadget->gg_GadgetText == nullptr ||
        (gadget->gg_Flags & GFLG_LABELSTRING) != 0)
        return;
    const HiddenPointer hidden(window);
    if (drawn.gone())
        return;
    if ((gadget->gg_Flags & GFLG_LABELIMAGE) != 0)
        DrawImage(port, static_cast<Image*>(gadget->gg_GadgetText), gadget->gg_LeftEdge,
                  gadget->gg_TopEdge);
    else
        PrintGText(port, static_cast<const GUIText*>(gadget->gg_GadgetText), gadget->gg_LeftEdge,
                   gadget->gg_TopEdge);
    if (drawn.gone())
        return;
    // The label lies in the box too.
    ghost_if_disabled(port, gadget);
}

OSMARK_API void __RenderCustomContainer(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    RastPort* port = drawing_port(window, gadget);
    if (port == nullptr)
        return;
    const Drawn drawn(window, gadget);
    const HiddenPointer hidden(window);
    if (drawn.gone())
        return;
    send_render(window, gadget, port, GREDRAW_REDRAW);
}

OSMARK_API void __RenderBooleanContainer(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    RastPort* port = drawing_port(window, gadget);
    if (port == nullptr)
        return;
    const Drawn drawn(window, gadget);
    const HiddenPointer hidden(window);
    if (drawn.gone())
        return;
    SetDrMd(port, DrawModeTransparent);
    const int32_t look = look_of(gadget);
    if (drawn.gone())
        return;
    if ((gadget->gg_Flags & GFLG_SELECTED) != 0) {
        switch (gadget->gg_Flags & GFLG_HIGHLIGHTMASK) {
        case GFLG_GADGHCOMP:
            complement_box(port, gadget);
            break;
        case GFLG_GADGHBOX:
            outline_box(port, gadget);
            break;
        case GFLG_GADGHIMAGE:
            draw_render(port, gadget, gadget->gg_SelectRender, ImageStateSelected, look);
            break;
        default:
            break;
        }
    } else {
        const uint32_t state =
            (gadget->gg_Flags & GFLG_HOVER) != 0 ? ImageStateIndeterminate : ImageStateNormal;
        draw_render(port, gadget, gadget->gg_GadgetRender, state, look);
    }
    if (drawn.gone())
        return;
    ghost_if_disabled(port, gadget);
}

OSMARK_API void __RenderStringContainer(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    RastPort* port = drawing_port(window, gadget);
    if (port == nullptr)
        return;
    const Drawn drawn(window, gadget);
    const HiddenPointer hidden(window);
    if (drawn.gone())
        return;
    if (gadget_kind(gadget) == GTYP_CUSTOMGADGET) {
        send_render(window, gadget, port, GREDRAW_UPDATE);
        return;
    }
    if (gadget_kind(gadget) != GTYP_STRGADGET || gadget->gg_SpecialInfo == nullptr)
        return;
    render_string_text(window, port, gadget, *static_cast<StringSpecial*>(gadget->gg_SpecialInfo));
    ghost_if_disabled(port, gadget);
}

OSMARK_API void __RenderPropContainer(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    RastPort* port = drawing_port(window, gadget);
    PropSpecial* prop = port != nullptr ? prop_of(gadget) : nullptr;
    if (prop == nullptr)
        return;
    const Drawn drawn(window, gadget);
    const HiddenPointer hidden(window);
    if (drawn.gone())
        return;
    const SizeBox frame{gadget->gg_LeftEdge, gadget->gg_TopEdge, gadget->gg_Width,
                        gadget->gg_Height};
    DrawFrameBox(port, &frame, kContainerFrame, 0, ColourNone);
    const Container container = container_of(gadget, *prop);
    const int32_t right = container.x + container.width;
    const int32_t bottom = container.y + container.height;
    auto* knob = static_cast<Image*>(gadget->gg_GadgetRender);
    if (knob == nullptr) {
        fill_container(port, RectangleBox{container.x, container.y, right, bottom});
        ghost_if_disabled(port, gadget);
        return;
    }
    if ((prop->Flags & PROP_AUTOKNOB) != 0)
        lay_out_knob(gadget);
    DrawImage(port, knob, container.x, container.y);
    if (drawn.gone())
        return;
    const int32_t knob_left = container.x + knob->im_Left;
    const int32_t knob_top = container.y + knob->im_Top;
    const int32_t knob_right = knob_left + knob->im_Width;
    const int32_t knob_bottom = knob_top + knob->im_Height;
    if (knob->im_Left > 0)
        fill_container(port, RectangleBox{container.x, container.y, knob_left, bottom});
    if (right > knob_right)
        fill_container(port, RectangleBox{knob_right, container.y, right, bottom});
    if (knob->im_Top > 0)
        fill_container(port, RectangleBox{container.x, container.y, right, knob_top});
    if (bottom > knob_bottom)
        fill_container(port, RectangleBox{container.x, knob_bottom, right, bottom});
    ghost_if_disabled(port, gadget);
}

OSMARK_API void __RenderPropMove(Window* window, Gadget* gadget) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    RastPort* port = drawing_port(window, gadget);
    PropSpecial* prop = port != nullptr ? prop_of(gadget) : nullptr;
    if (prop == nullptr || gadget->gg_GadgetRender == nullptr)
        return;
    const Drawn drawn(window, gadget);
    const HiddenPointer hidden(window);
    if (drawn.gone())
        return;
    auto* knob = static_cast<Image*>(gadget->gg_GadgetRender);
    const KnobBox before = knob_box(*knob);
    if ((prop->Flags & PROP_AUTOKNOB) != 0)
        lay_out_knob(gadget);
    const KnobBox after = knob_box(*knob);
    const Container container = container_of(gadget, *prop);
    DrawImage(port, knob, container.x, container.y);
    if (drawn.gone())
        return;
    const int32_t x = container.x;
    const int32_t y = container.y;
    const int32_t right = x + container.width;
    const int32_t bottom = y + container.height;
    // Only what the old knob covered and the new one does not.
    if (after.left > before.left)
        fill_container(port, RectangleBox{x + before.left, y, x + after.left, bottom});
    if (after.left + after.width < before.left + before.width)
        fill_container(port, RectangleBox{x + after.left + after.width, y,
                                          x + before.left + before.width, bottom});
    if (after.top > before.top)
        fill_container(port, RectangleBox{x, y + before.top, right, y + after.top});
    if (after.top + after.height < before.top + before.height)
        fill_container(port, RectangleBox{x, y + after.top + after.height, right,
                                          y + before.top + before.height});
    ghost_if_disabled(port, gadget);
}

OSMARK_API void __GhostArea(RastPort* rp, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            Colour colour) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (rp == nullptr || GetRPLock(rp) == 1)
        return;
    const int64_t wide = std::llabs(int64_t{x1} - x0);
    const int64_t high = std::llabs(int64_t{y1} - y0);
    if (wide == 0 || high == 0 || wide > INT32_MAX || high > INT32_MAX)
        return;
    const auto width = static_cast<int32_t>(wide);
    const auto height = static_cast<int32_t>(high);
    BitMap* pattern = GetImage(kDotGrid);
    BitMap* dots = AllocBitMap(width, height, nullptr);
    if (dots == nullptr)
        return;
    RastPort* port = AllocBitMapRastPort(dots);
    if (port == nullptr) {
        FreeBitMap(dots);
        return;
    }
    // The port may be a window's, which the overlay's drawing function, called as the
    // pointer hides, may close: the dots are not put there then.
    const HiddenPointer hidden(window_of_port(rp));
    // Black dots show on anything but black.
    const bool black_dots = ColourToRGB(static_cast<int32_t>(colour)) != 0;
    const Colour dot = black_dots ? kBlack : kWhite;
    const Colour back = black_dots ? kWhite : kBlack;
    SetAPen(port, dot);
    SetBPen(port, back);
    const RectangleBox all{0, 0, width, height};
    BltPattern(port, pattern, &all, ColourNone, 0);
    FreeBitMapRastPort(port);
    const int32_t left = std::min(x0, x1);
    const int32_t top = std::min(y0, y1);
    const RectangleBox place{left, top, left + width, top + height};
    if (!hidden.closed())
        BltBitMapRastPort(rp, &place, dots, &all, back);
    FreeBitMap(dots);
}
}

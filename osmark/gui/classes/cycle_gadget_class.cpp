// "cyclegclass": a button that shows one of its labels, steps through them on a click
// and drops down a popup list of all of them on a press beside its glyph.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_instance.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/gadget_classes_internal.h"

#include "osmark/bitmaps.h"
#include "osmark/blits.h"
#include "osmark/cycle_gadgets.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadget_input.h"
#include "osmark/gadgets.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/list_gadgets.h"
#include "osmark/messages.h"
#include "osmark/notify_classes.h"
#include "osmark/popup_gadgets.h"
#include "osmark/regions.h"
#include "osmark/tags.h"
#include "osmark/windows.h"

#include <algorithm>
#include <vector>

namespace {

// Set in flags only while the glyph object was made by this class. drop_own_glyph disposes of the
// glyph only when this flag is set, so a glyph given through CYCLEGA_GlyphImage is forgotten but
// never disposed of here.
constexpr uint32_t kOwnGlyph = 0x1;

// The list's row count before any CYCLEGA_Rows tag. CYCLEGA_Rows can never go below kLeastRows: a
// request for 2 rows becomes 5.
constexpr int32_t kDefaultRows = 25;
constexpr int32_t kLeastRows = 5;
// Picture numbers handed to GetImage. GetImage may return no bitmap for either of them.
constexpr int32_t kGlyphPicture = 5;
constexpr int32_t kArrowPicture = 3;
// Caps on the arrow sizes. The list button's arrow is its picture shrunk by 4, then capped: a
// 20-pixel picture gives min(16, 8) = 8. The arrow drawn in the kLook20 look is the picture capped
// at kLargestSystemArrow.
constexpr int32_t kLargestArrow = 8;
constexpr int32_t kLargestSystemArrow = 16;
constexpr uint32_t kDropDownFrame = 8;
// Compared with GetBaseLook's result. Any look other than these two draws its own glyph beside the
// label.
constexpr int32_t kLook10 = 10;
constexpr int32_t kLook20 = 20;
// The mode handed to InstallClipRect when the gadget's box is taken out of the clip in
// GM_ERASEEXCLUSION.
constexpr uint32_t kSubtractClip = 5;

// The popup state besides the open popup list itself.
constexpr uintptr_t kClosed = 0;
// Any other popup_state value is the popup object's address, stored by press_cycle while the list
// is dropped down. is_dropped_down relies on that address never being 0 or 1.
constexpr uintptr_t kPicked = 1;

// The press that all cycle gadgets share: only one is pressed at a time. GUI thread only
// (gui/gui_thread.h), where the input comes.
constexpr int32_t kReleased = 0;
// A press over the gadget, and a press whose pointer was dragged off it. Mouse moves switch
// between the two so the button shows pressed only while the pointer is over it.
constexpr int32_t kPressedInside = 1;
constexpr int32_t kPressedOutside = -1;
struct CyclePress {
    int32_t state = kReleased;
};

// A function-local static, constant-initialized and shared by every cyclegclass instance. A press
// on one gadget therefore shows in the state of all of them.
CyclePress& cycle_press()
{
    constinit static CyclePress press{};
    return press;
}

// Per-instance data allocated by the class system (its size is given in SetupCycleGClass) and
// reached through cycle_data.
struct CycleData {
    uint32_t flags;
    Object* glyph;
    // Margins of the frame around the normal render. The selected_ pair holds the margins of the
    // select render, which equal these unless the gadget has its own select image.
    int32_t margin_x;
    int32_t margin_y;
    int32_t selected_margin_x;
    int32_t selected_margin_y;
    int32_t glyph_width;
    int32_t glyph_height;
    // Index of the shown label. apply_cycle_tags keeps it within 0 .. entries - 1, and at 0 when
    // the list is empty.
    int32_t active;
    // Set on each press. Only its sign is checked: a negative room keeps the press a plain cycling
    // press instead of dropping the list down.
    int32_t popup_room;
    int32_t rows;
    Object* popup;
    Object* arrow_image;
    Object* button_frame;
    uintptr_t popup_state;
};

// A label picked in the drop-down arrives as the active index.
constexpr TagItem kPickedMap[] = {{LISTGA_Clicked, CYCLEGA_Active}, {TagEnd, 0}};

// Tags that concern the gadget's own place, links and release, never its labels' list.
// The release stays the gadget's: the list's own gadget-released message would name an
// object the caller never made.
constexpr Tag kGadgetOnlyTags[] = {GA_Next,     GA_Previous, GA_Disabled,  GA_Image,
                                   GA_Left,     GA_Top,      GA_Width,     GA_Height,
                                   ICNA_Target, ICNA_Map,    GA_RelVerify, TagEnd};

using osmark::gadget_of;
using osmark::NotifyingGadget;

CycleData& cycle_data(Object* object)
{
    // Valid only after SetupCycleGClass has stored the class in built_in_classes().cycle.
    return *static_cast<CycleData*>(INST_DATA(osmark::built_in_classes().cycle, object));
}

bool is_dropped_down(const CycleData& data)
{
    // True only while popup_state holds the popup object's address.
    return data.popup_state != kClosed && data.popup_state != kPicked;
}

int32_t entries_of(const CycleData& data)
{
    // Stays 0 when there is no list, or when GetAttr leaves the value untouched.
    uintptr_t entries = 0;
    if (data.popup != nullptr)
        GetAttr(LISTGA_Entries, data.popup, &entries);
    return static_cast<int32_t>(entries);
}

int32_t look_of(Object* object)
{
    // The gadget's GA_Look reduced by GetBaseLook, so it can be compared with kLook10 and kLook20.
    uintptr_t look = 0;
    GetAttr(GA_Look, object, &look);
    return GetBaseLook(static_cast<int32_t>(look));
}

// Copies tags after the given prefix, skipping the gadget-only tags, and ends the copy with
// TagEnd. For example, with the two-entry prefix used in build_cycle, tags {GA_Left, CYCLEGA_Rows}
// give {prefix, prefix, CYCLEGA_Rows, TagEnd}. The vector owns the copy, so its data() stays valid
// only as long as the vector does.
std::vector<TagItem> list_tags(const TagItem* tags, std::vector<TagItem> prefix = {})
{
    // NextTagItem advances a non-const cursor. The items themselves are only read.
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        // The search stops before kGadgetOnlyTags' own closing TagEnd, so only the listed tags
        // count as gadget-only.
        const bool gadget_only =
            std::find(std::begin(kGadgetOnlyTags), std::end(kGadgetOnlyTags) - 1, item->ti_Tag) !=
            std::end(kGadgetOnlyTags) - 1;
        if (!gadget_only)
            prefix.push_back(*item);
    }
    prefix.push_back({TagEnd, 0});
    return prefix;
}

Object* scaled_picture(int32_t picture, uint32_t flags)
{
    // Returns null when there is no picture. Otherwise the image is sized from the bitmap itself.
    BitMap* bitmap = GetImage(picture);
    if (bitmap == nullptr)
        return nullptr;
    return NewObject(nullptr, "scaleiclass", IA_ScaleFlags, flags, IA_Data, bitmap, IA_TransPen,
                     BitMapTransparentColour(bitmap), IA_Width, bitmap->bm_Width, IA_Height,
                     bitmap->bm_Height);
}

void drop_own_glyph(CycleData& data)
{
    // A caller's glyph is never disposed of here. The pointer and the flag are cleared in both
    // cases, so later code can never reach a disposed object through data.glyph.
    if ((data.flags & kOwnGlyph) != 0)
        DisposeObject(data.glyph);
    data.glyph = nullptr;
    data.flags &= ~kOwnGlyph;
}

// The left and top margins of an image object's frame around an empty box; 0 for none.
void frame_margins(Object* object, void* render, int32_t& x, int32_t& y)
{
    x = 0;
    y = 0;
    auto* image = static_cast<Image*>(render);
    // Margins come only from a GADGIMAGE render whose im_Depth holds the value tested here. Every
    // other render leaves both margins at 0.
    if ((gadget_of(object)->gg_Flags & GFLG_GADGIMAGE) == 0 || image == nullptr ||
        image->im_Depth != 0xFFFF)
        return;
    SizeBox contents{0, 0, 0, 0};
    SizeBox frame{0, 0, 0, 0};
    // Asks for the frame that would surround an empty box at 0,0. The frame's offsets are
    // negative, so negating them gives the margins: a frame starting at -3 gives a margin of 3.
    ImageFrameBoxMsg query{IM_FRAMEBOX, &contents, &frame, 0, 0, look_of(object)};
    if (DoMethodA(reinterpret_cast<Object*>(image), reinterpret_cast<Msg*>(&query)) != 0) {
        x = -frame.sb_Left;
        y = -frame.sb_Top;
    }
}

void compute_margins(Object* object)
{
    CycleData& data = cycle_data(object);
    const Gadget& g = *gadget_of(object);
    frame_margins(object, g.gg_GadgetRender, data.margin_x, data.margin_y);
    data.selected_margin_x = data.margin_x;
    data.selected_margin_y = data.margin_y;
    // Only a distinct select image under GADGHIMAGE highlighting gets margins of its own.
    if ((g.gg_Flags & GFLG_HIGHLIGHTMASK) == GFLG_GADGHIMAGE && g.gg_SelectRender != nullptr &&
        g.gg_SelectRender != g.gg_GadgetRender)
        frame_margins(object, g.gg_SelectRender, data.selected_margin_x, data.selected_margin_y);
}

void lay_out(Object* object)
{
    CycleData& data = cycle_data(object);
    // Nothing can be placed before the list exists, for example partway through a failed creation.
    if (data.popup == nullptr)
        return;
    const Gadget& g = *gadget_of(object);
    uintptr_t look = 0;
    GetAttr(GA_Look, object, &look);
    const auto left = g.gg_LeftEdge;
    const auto top = g.gg_TopEdge;
    const auto bottom = top + g.gg_Height;
    // In kLook10 the list is a small button inside the right margin, three quarters as wide as the
    // inner height. For example, height 24 with margin_y 2 gives an inner height of 20 and a
    // 15-pixel button. In every other look the list covers the whole gadget, with no label image
    // or frame of its own.
    if (GetBaseLook(static_cast<int32_t>(look)) == kLook10) {
        const int32_t height = g.gg_Height - 2 * data.margin_y;
        const int32_t button = 3 * height / 4;
        SetAttrs(data.popup, nullptr, GA_Left, left + g.gg_Width - data.margin_x - button, GA_Top,
                 top + data.margin_y, GA_Width, button, GA_Height, height, GA_LabelImage,
                 data.arrow_image, GA_Image, data.button_frame);
    } else {
        SetAttrs(data.popup, nullptr, GA_Left, left, GA_Top, top, GA_Width, g.gg_Width, GA_Height,
                 g.gg_Height, GA_LabelImage, 0, GA_Image, 0);
    }
    // The drop-down always opens just below the gadget, as wide as the gadget, and follows its
    // look.
    SetAttrs(data.popup, nullptr, GA_Look, look, POPUPA_Left, left, POPUPA_Top, bottom,
             POPUPA_Width, g.gg_Width, POPUPA_Height, data.rows);
}

void notify_active(Object* object, GadgetContext* context)
{
    // The tags live on the stack, so they are valid only for the duration of this OM_NOTIFY.
    const TagItem tags[] = {{GA_ID, gadget_of(object)->gg_GadgetID},
                            {CYCLEGA_Active, static_cast<uintptr_t>(cycle_data(object).active)},
                            {TagEnd, 0}};
    UpdateMsg notify{OM_NOTIFY, const_cast<TagItem*>(tags), context, 0};
    DoMethodA(object, reinterpret_cast<Msg*>(&notify));
}

void mark_active(CycleData& data)
{
    // Unmarks every entry, then marks the active one, so only the active label stays marked.
    lmMark off{LM_MARK, nullptr, LISTENTRY_ALL, LISTMARK_OFF, nullptr};
    DoMethodA(data.popup, reinterpret_cast<Msg*>(&off));
    lmMark on{LM_MARK, nullptr, data.active, LISTMARK_ON, nullptr};
    DoMethodA(data.popup, reinterpret_cast<Msg*>(&on));
}

void render(Object* object, GadgetContext* context)
{
    // A full redraw. With no context, there is no port either.
    gpRender message{GM_RENDER, context, context != nullptr ? context->gc_RPort : nullptr,
                     GREDRAW_REDRAW};
    DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

// Closing the list tells its pick, which the gadget tells on: what hears it may close the
// window, and nothing more is drawn, or dispose of the gadget. False then.
bool close_drop_down(Object* object, GadgetContext* context)
{
    const NotifyingGadget held(context, object);
    CycleData& data = cycle_data(object);
    if (data.popup != nullptr) {
        pmClose close{PM_CLOSE, context, 0};
        // The list tells its pick on closing. The gadget may be disposed of by the time the call
        // returns.
        DoMethodA(data.popup, reinterpret_cast<Msg*>(&close));
        if (held.gadget_freed())
            return false;
        // Releases the list's button so that it draws unpressed in kLook10.
        gadget_of(data.popup)->gg_Flags &= ~GFLG_SELECTED;
    }
    gadget_of(object)->gg_Flags &= ~GFLG_SELECTED;
    data.popup_state = kClosed;
    if (held.context() != nullptr)
        render(object, held.context());
    return true;
}

// The active label from a set (marked in the list) or an update (the list's pick). Told
// at once: what hears it may close the window of the context or dispose of the gadget.
uintptr_t set_active(Object* object, int32_t active, bool by_set, const NotifyingGadget& held)
{
    CycleData& data = cycle_data(object);
    // An unchanged index is not counted, not told and causes no redraw.
    if (active == data.active)
        return 0;
    data.active = active;
    // An update comes from the list's own pick, so only a set has to move the marks.
    if (by_set && data.popup != nullptr)
        mark_active(data);
    notify_active(object, held.context());
    if (held.gadget_freed())
        return 0;
    if (is_dropped_down(data)) {
        if (!close_drop_down(object, held.context()))
            return 0;
        // Marks the activity as finished, so the next input in handle_input ends it like a pick.
        data.popup_state = kPicked;
    }
    return 1;
}

Object* glyph_bitmap_image(CycleData& data, BitMap* bitmap)
{
    // An owned glyph is reused. A missing or caller-supplied glyph is replaced by a new
    // scaleiclass object that this class owns.
    if ((data.flags & kOwnGlyph) == 0 || data.glyph == nullptr) {
        drop_own_glyph(data);
        data.glyph = NewObject(nullptr, "scaleiclass", IA_ScaleFlags, 0);
        if (data.glyph != nullptr)
            data.flags |= kOwnGlyph;
    }
    if (data.glyph != nullptr && bitmap != nullptr)
        SetAttrs(data.glyph, nullptr, IA_Data, bitmap, IA_TransPen, BitMapTransparentColour(bitmap),
                 IA_Width, bitmap->bm_Width, IA_Height, bitmap->bm_Height);
    // A null bitmap leaves the glyph object without new data and its sizes at 0, so draw_glyph
    // then draws nothing.
    data.glyph_width = bitmap != nullptr ? bitmap->bm_Width : 0;
    data.glyph_height = bitmap != nullptr ? bitmap->bm_Height : 0;
    return data.glyph;
}

// The cycle's own attributes of a set or update; the sum of their results. A change of the
// active label is told at once: the tags after go on without the context once its window
// was closed, and end with a gadget disposed of (0).
uintptr_t apply_cycle_tags(Object* object, const SetMsg& message, bool by_set,
                           const NotifyingGadget& held)
{
    CycleData& data = cycle_data(object);
    uintptr_t sum = 0;
    TagItem* cursor = message.sm_AttrList;
    while (const TagItem* item = NextTagItem(&cursor)) {
        switch (item->ti_Tag) {
        case CYCLEGA_Labels: {
            // Labels given before the list exists are ignored and not counted.
            if (data.popup == nullptr)
                break;
            // The old entries are cleared first. A non-zero value must be a null-terminated array,
            // and it is appended whole. A value of 0 leaves the list empty.
            lmContext clear{LM_CLEAR, nullptr};
            DoMethodA(data.popup, reinterpret_cast<Msg*>(&clear));
            if (item->ti_Data != 0) {
                lmInsertArray insert{LM_INSERTARRAY, nullptr,
                                     reinterpret_cast<const uintptr_t*>(item->ti_Data), -1,
                                     LISTPOS_END};
                DoMethodA(data.popup, reinterpret_cast<Msg*>(&insert));
            }
            sum += 1;
            break;
        }
        case CYCLEGA_ScaleGlyph:
            // Counted even when there is no glyph to rescale.
            if (data.glyph != nullptr)
                SetAttrs(data.glyph, nullptr, IA_ScaleFlags,
                         item->ti_Data != 0 ? static_cast<uint32_t>(ScaleFit) : 0u);
            sum += 1;
            break;
        case CYCLEGA_GlyphBitMap:
            glyph_bitmap_image(data, reinterpret_cast<BitMap*>(item->ti_Data));
            sum += 1;
            break;
        case CYCLEGA_Active:
            sum += set_active(object, static_cast<int32_t>(item->ti_Data), by_set, held);
            if (held.gadget_freed())
                return 0;
            break;
        case CYCLEGA_GlyphImage: {
            // The caller keeps ownership of this image. Its size is read through its Image header,
            // which is why it must be an image object.
            drop_own_glyph(data);
            data.glyph = reinterpret_cast<Object*>(item->ti_Data);
            const auto* image = reinterpret_cast<const Image*>(item->ti_Data);
            data.glyph_width = image != nullptr ? image->im_Width : 0;
            data.glyph_height = image != nullptr ? image->im_Height : 0;
            sum += 1;
            break;
        }
        case CYCLEGA_Rows:
            data.rows = std::max(static_cast<int32_t>(item->ti_Data), kLeastRows);
            sum += 1;
            break;
        // The superclass has already stored the new render by the time this runs (dispatch_cycle
        // calls it first), so the margins are taken from the new images.
        case GA_GadgetImage:
        case GA_SelectImage:
        case GA_Image:
            compute_margins(object);
            sum += 1;
            break;
        case GA_Look:
            // A look change closes an open drop-down but is not counted, so on its own it does not
            // cause a new layout.
            if (is_dropped_down(data) && !close_drop_down(object, held.context()))
                return 0;
            break;
        default:
            break;
        }
    }
    const int32_t entries = entries_of(data);
    // Clamped after every tag has been applied, including new labels, and without a notification.
    // For example, 3 entries with active 7 gives 2, and no entries gives 0.
    data.active = entries == 0 ? 0 : std::clamp(data.active, 0, entries - 1);
    if (sum != 0)
        lay_out(object);
    return sum;
}

// ---- Drawing ------------------------------------------------------------------------------

void draw_system_arrow(RastPort* port, const Gadget& g)
{
    // No picture means no arrow is drawn.
    BitMap* arrow = GetImage(kArrowPicture);
    if (arrow == nullptr)
        return;
    const int32_t width = std::min(arrow->bm_Width, kLargestSystemArrow);
    const int32_t height = std::min(arrow->bm_Height, kLargestSystemArrow);
    // The arrow is placed 20 pixels from the right edge and centred vertically: height 24 with a
    // 16-pixel arrow gives y = top + 4.
    const int32_t x = g.gg_LeftEdge + g.gg_Width - 20;
    const int32_t y = g.gg_TopEdge + (g.gg_Height - height) / 2;
    SetAPen(port, 0);
    SetBPen(port, 0xFFFFFF);
    const RectangleBox box{x, y, x + width, y + height};
    const RectangleBox source{0, 0, width, height};
    BltBitMapRastPort(port, &box, arrow, &source, ColourNone);
}

// False when the glyph, an image object, closed the window or disposed of the gadget.
bool draw_glyph(RastPort* port, const Gadget& g, const CycleData& data, int32_t h, int32_t v,
                int32_t look, const NotifyingGadget& held)
{
    // The glyph fills the gadget's height inside the margins and is pushed down and right by 1
    // while selected. Nothing is drawn if there is no glyph, it has no width or the gadget is too
    // short.
    const int32_t height = g.gg_Height - 2 * v;
    if (data.glyph == nullptr || data.glyph_width <= 0 || height <= 0)
        return true;
    const bool selected = (g.gg_Flags & GFLG_SELECTED) != 0;
    const int32_t shift = selected ? 1 : 0;
    const int32_t x = g.gg_LeftEdge + 2 + h;
    const int32_t y = g.gg_TopEdge + v;
    ImageDrawMsg draw{IM_DRAWFRAME,       port, x + shift,        y + shift,
                      selected ? 1u : 0u, look, data.glyph_width, height};
    DoMethodA(data.glyph, reinterpret_cast<Msg*>(&draw));
    if (held.gone())
        return false;
    // The two separator lines are drawn 5 pixels right of the glyph, each in its own system
    // colour, inset 2 pixels at both ends.
    const int32_t line_x = x + data.glyph_width + 5;
    SetAPen(port, ColourSystem(21));
    Move(port, line_x, y + 2);
    Draw(port, line_x, y + height - 2);
    SetAPen(port, ColourSystem(20));
    Move(port, line_x + 1, y + 2);
    Draw(port, line_x + 1, y + height - 2);
    return true;
}

// False when a part drawn closed the window or disposed of the gadget.
bool draw_label(Object* object, GadgetContext* context, const CycleData& data, int32_t h, int32_t v,
                int32_t look, const NotifyingGadget& held)
{
    // With no entries there is no label to draw.
    if (entries_of(data) == 0)
        return true;
    const Gadget& g = *gadget_of(object);
    const int32_t left = g.gg_LeftEdge;
    const int32_t top = g.gg_TopEdge;
    const int32_t right = left + g.gg_Width;
    const int32_t bottom = top + g.gg_Height;
    // The label box starts inside the margins, one pixel in from each side.
    RectangleBox box{left + h + 1, top + v, right - h - 1, bottom - v};
    // In kLook10 the list's button is drawn first, then the label box loses the button's width on
    // the right.
    if (look == kLook10) {
        render(data.popup, context);
        if (held.gone())
            return false;
        box.x1 -= gadget_of(data.popup)->gg_Width;
    } else if (look == kLook20) {
        // In kLook20 the box ends 21 pixels left of the right margin, clear of the arrow drawn 20
        // pixels from the edge.
        box.x1 = right - h - 21;
    } else {
        // In other looks the box starts past the glyph (glyph_width + 12) and moves with the
        // glyph, by 1 pixel, while selected.
        box.x0 = left + h + (data.glyph != nullptr ? data.glyph_width + 12 : 0);
        box.x1 = right - h - 1;
        if ((g.gg_Flags & GFLG_SELECTED) != 0) {
            box = RectangleBox{box.x0 + 1, box.y0 + 1, box.x1 + 1, box.y1 + 1};
        }
    }
    uintptr_t row_height = 0;
    GetAttr(LISTGA_RowHeight, data.popup, &row_height);
    const auto row = static_cast<int32_t>(row_height);
    // A box taller than one row is narrowed to one centred row: a 30-pixel box with 12-pixel rows
    // gets y0 += 9 and y1 = y0 + 12.
    if (row > 0 && box.y1 - box.y0 > row) {
        box.y0 += (box.y1 - box.y0 - row) / 2;
        box.y1 = box.y0 + row;
    }
    if (box.x1 <= box.x0 || box.y1 <= box.y0)
        return true;
    // The list draws only the active row, into the box, through its own hooks.
    lmDrawRows draw{LM_DRAWROWS, context, data.active, 1, -1, 0, &box};
    DoMethodA(data.popup, reinterpret_cast<Msg*>(&draw));
    return !held.gone();
}

void render_cycle(Object* object, GadgetContext* context, uint32_t mode)
{
    Gadget& g = *gadget_of(object);
    // Mode 0, a missing window or a hidden gadget draws nothing.
    if (context == nullptr || context->gc_Window == nullptr || mode == 0 ||
        (g.gg_Flags & GFLG_HIDDEN) != 0)
        return;
    RastPort* port = context->gc_Window->win_RPort;
    if (port == nullptr)
        return;
    // The frame, the glyph and the labels may be image objects of the caller's, the labels
    // are drawn by the list's hooks, and the pointer's overlay draws as the pointer hides:
    // any may close the window or dispose of the gadget, and the drawing ends there.
    const NotifyingGadget held(context, object);
    // Hides the pointer for the rest of this function.
    const osmark::HiddenPointer hidden(context->gc_Window);
    if (held.gone())
        return;
    // Laid out before drawing, so the list's button and the drop-down match the gadget's current
    // box and look.
    lay_out(object);
    CycleData& data = cycle_data(object);
    const bool selected = (g.gg_Flags & GFLG_SELECTED) != 0;
    const int32_t h = selected ? data.selected_margin_x : data.margin_x;
    const int32_t v = selected ? data.selected_margin_y : data.margin_y;
    const int32_t look = look_of(object);
    // Only a full redraw draws the frame, the arrow or the glyph. Every mode redraws the label and
    // the ghosting.
    if (mode == GREDRAW_REDRAW) {
        __RenderBooleanContainer(context->gc_Window, &g);
        if (held.gone())
            return;
        if (look == kLook20)
            draw_system_arrow(port, g);
        else if (look != kLook10 && !draw_glyph(port, g, data, h, v, look, held))
            return;
    }
    if (!draw_label(object, context, data, h, v, look, held))
        return;
    // Ghosting comes last, over everything already drawn.
    if ((g.gg_Flags & GFLG_DISABLED) != 0)
        __GhostArea(port, g.gg_LeftEdge, g.gg_TopEdge, g.gg_LeftEdge + g.gg_Width,
                    g.gg_TopEdge + g.gg_Height, ColourNone);
}

// ---- Input ----------------------------------------------------------------------------------

bool over_gadget(Object* object, GadgetContext* context, intptr_t x, intptr_t y)
{
    gpHitTest test{GM_HITTEST, context, x, y, 0};
    // Uses the gadget's own GM_HITTEST, so a subclass's hit area applies.
    return DoMethodA(object, reinterpret_cast<Msg*>(&test)) == GMR_GADGETHIT;
}

uintptr_t verified(Object* object, uintptr_t answer)
{
    // Adds GMR_VERIFY only for gadgets with GACT_RELVERIFY.
    return (gadget_of(object)->gg_Activation & GACT_RELVERIFY) != 0 ? answer | GMR_VERIFY : answer;
}

uintptr_t release_cycle(Object* object, gpInput& message)
{
    CycleData& data = cycle_data(object);
    Gadget& g = *gadget_of(object);
    uintptr_t answer = GMR_NOREUSE;
    const int32_t entries = entries_of(data);
    // Only a release over the gadget with entries steps the label; Shift steps back, and both
    // directions wrap. With 3 entries, active 2 becomes 0; with Shift, 0 becomes 2.
    if (entries > 0 && over_gadget(object, message.gpi_Context, message.gpi_X, message.gpi_Y)) {
        const bool back = (message.gpi_IEvent->im_Qualifier & QUALIFIER_SHIFT) != 0;
        if (back)
            data.active = data.active <= 0 ? entries - 1 : data.active - 1;
        else
            data.active = data.active >= entries - 1 ? 0 : data.active + 1;
        mark_active(data);
        const NotifyingGadget held(message.gpi_Context, object);
        notify_active(object, message.gpi_Context);
        if (held.gone()) {
            cycle_press().state = kReleased;
            return answer;
        }
        // Reports the new index as the termination code of the verify.
        if (message.gpi_Termination != nullptr)
            *message.gpi_Termination = data.active;
        answer = verified(object, answer);
    }
    // Released whether or not the label changed, so the button always draws up again.
    g.gg_Flags &= ~GFLG_SELECTED;
    // Drawn, the gadget's images (the caller's objects) may dispose of it.
    const NotifyingGadget drawn(nullptr, object);
    render(object, message.gpi_Context);
    cycle_press().state = kReleased;
    if (!drawn.gadget_freed())
        g.gg_Activation &= ~GACT_ACTIVEGADGET;
    return answer;
}

uintptr_t press_cycle(Object* object, gpInput& message)
{
    CycleData& data = cycle_data(object);
    Gadget& g = *gadget_of(object);
    GadgetContext* context = message.gpi_Context;
    // A press on a gadget with no labels does nothing and does not make it active.
    if (entries_of(data) == 0)
        return GMR_NOREUSE;
    const int32_t look = look_of(object);
    bool on_glyph = false;
    // In kLook10 a press over the gadget draws the list's button pressed before the list opens.
    if (look == kLook10) {
        if (over_gadget(object, context, message.gpi_X, message.gpi_Y)) {
            gadget_of(data.popup)->gg_Flags |= GFLG_SELECTED;
            // Drawn, the button may close the window (the pointer's overlay draws as the
            // pointer hides and shows) or dispose of the gadget: nothing more is done then.
            const NotifyingGadget held(context, object);
            render(data.popup, context);
            if (held.gone()) {
                cycle_press().state = kReleased;
                return GMR_NOREUSE;
            }
            cycle_press().state = kPressedInside;
        }
        data.popup_room = g.gg_Width;
    } else if (look == kLook20) {
        data.popup_room = g.gg_Width;
    } else {
        // In other looks the room is what is left beside the glyph, and a press in the glyph
        // column never drops the list down. For example, with left 10, glyph 16 and margin 2, x
        // from 10 to 37 counts as the glyph.
        data.popup_room = g.gg_Width - 3 * data.margin_x - data.glyph_width - 7;
        on_glyph = message.gpi_X >= g.gg_LeftEdge &&
                   message.gpi_X <= g.gg_LeftEdge + data.glyph_width + 9 + data.margin_x;
    }
    // Drops the list down unless the room is negative, the window is missing or the press hit the
    // glyph. The active label is marked first, so the list opens on it.
    if (data.popup_room >= 0 && context->gc_Window != nullptr && !on_glyph) {
        mark_active(data);
        data.popup_state = reinterpret_cast<uintptr_t>(data.popup);
        pmOpen open{PM_OPEN, context};
        DoMethodA(data.popup, reinterpret_cast<Msg*>(&open));
        return GMR_MEACTIVE;
    }
    // Otherwise the gadget acts as a plain button. The release then cycles the label in
    // release_cycle.
    g.gg_Activation |= GACT_ACTIVEGADGET;
    g.gg_Flags |= GFLG_SELECTED;
    render(object, context);
    cycle_press().state = kPressedInside;
    return GMR_MEACTIVE;
}

uintptr_t handle_input(Object* object, gpInput& message)
{
    CyclePress& press = cycle_press();
    CycleData& data = cycle_data(object);
    IDCMPMsg* input = message.gpi_IEvent;
    if (message.MethodID == GM_GOACTIVE)
        data.popup_state = kClosed;
    if (input == nullptr || message.gpi_Context == nullptr)
        return GMR_NOREUSE;
    // A pick of the label that was already active closes the popup list without telling
    // the gadget: it ends like any other pick rather than staying active.
    if (is_dropped_down(data) && (gadget_of(data.popup)->gg_Flags & GFLG_SELECTED) == 0)
        data.popup_state = kPicked;
    // Ends the activity after a pick: reports the active index, clears the shared press and closes
    // the list.
    if (data.popup_state == kPicked) {
        if (message.gpi_Termination != nullptr)
            *message.gpi_Termination = data.active;
        press.state = kReleased;
        if (!close_drop_down(object, message.gpi_Context))
            return GMR_NOREUSE;
        return verified(object, GMR_NOREUSE);
    }
    if (is_dropped_down(data)) {
        // Forwarded as GM_HANDLEINPUT, even when this message is GM_GOACTIVE. The copy leaves the
        // caller's message untouched.
        gpInput passed = message;
        passed.MethodID = GM_HANDLEINPUT;
        // A pick is told on at once: what hears it may close the window or dispose of the
        // gadget.
        const NotifyingGadget held(message.gpi_Context, object);
        const uintptr_t answer = DoMethodA(data.popup, reinterpret_cast<Msg*>(&passed));
        if (held.gadget_freed()) {
            press.state = kReleased;
            return GMR_NOREUSE;
        }
        // The list still wants input, so the gadget stays active.
        if (answer == GMR_MEACTIVE)
            return GMR_MEACTIVE;
        // A pick during the call has closed the drop-down already and waits for the
        // next input.
        press.state = kReleased;
        if (is_dropped_down(data) && !close_drop_down(object, held.context()))
            return GMR_NOREUSE;
        return answer;
    }
    // Without a drop-down, a left release ends the press and a left press starts one.
    if (input->im_Class == IDCMP_MouseButton && input->im_Code == MOUSECODE_LEFTUP)
        return release_cycle(object, message);
    if (input->im_Class == IDCMP_MouseButton && input->im_Code == MOUSECODE_LEFTDOWN)
        return press_cycle(object, message);
    // While pressed, crossing the gadget's edge toggles the selected look. A redraw happens only
    // on an actual crossing, not on every move.
    if (input->im_Class == IDCMP_MouseMoved && press.state != kReleased) {
        Gadget& g = *gadget_of(object);
        const bool over = over_gadget(object, message.gpi_Context, message.gpi_X, message.gpi_Y);
        if (!over && press.state == kPressedInside) {
            g.gg_Flags &= ~GFLG_SELECTED;
            render(object, message.gpi_Context);
            press.state = kPressedOutside;
        } else if (over && press.state == kPressedOutside) {
            g.gg_Flags |= GFLG_SELECTED;
            render(object, message.gpi_Context);
            press.state = kPressedInside;
        }
    }
    return GMR_MEACTIVE;
}

// ---- Creation and dispatch ------------------------------------------------------------------

uintptr_t label_count(const uintptr_t* labels)
{
    // The array must end with a 0 entry, which is not counted.
    uintptr_t count = 0;
    while (labels[count] != 0)
        ++count;
    return count;
}

// The frame, the arrow (when its picture exists), the drop-down list and the glyph are
// the gadget's parts: it is not made without any of them.
osmark::Parts build_cycle(Object* created, CycleData& data, TagItem* tags)
{
    data.rows = kDefaultRows;
    // Every part is made before any of them is checked, so a failure reports Missing with the
    // parts made so far already stored in data.
    data.button_frame = NewObject(nullptr, "frameiclass", IA_FrameType, kDropDownFrame);
    BitMap* arrow = GetImage(kArrowPicture);
    if (arrow != nullptr)
        data.arrow_image = NewObject(nullptr, "scaleiclass", IA_ScaleFlags, ScaleFit, IA_Data,
                                     arrow, IA_TransPen, BitMapTransparentColour(arrow), IA_Width,
                                     std::min(arrow->bm_Width - 4, kLargestArrow), IA_Height,
                                     std::min(arrow->bm_Height - 4, kLargestArrow));
    // The list sends its picks to the gadget, and kPickedMap turns LISTGA_Clicked into
    // CYCLEGA_Active, so a pick reaches apply_cycle_tags as an OM_UPDATE. The gadget-only tags
    // stay out of the list's creation.
    const std::vector<TagItem> popup_tags =
        list_tags(tags, {{ICNA_Target, reinterpret_cast<uintptr_t>(created)},
                         {ICNA_Map, reinterpret_cast<uintptr_t>(kPickedMap)}});
    data.popup = NewObjectA(nullptr, "popuplistgclass", popup_tags.data());
    // The default glyph is a picture that this class owns. A later GlyphImage or GlyphBitMap tag
    // replaces it.
    data.glyph = scaled_picture(kGlyphPicture, 0);
    if (data.glyph != nullptr)
        data.flags |= kOwnGlyph;
    if (data.button_frame == nullptr || (arrow != nullptr && data.arrow_image == nullptr) ||
        data.popup == nullptr || data.glyph == nullptr)
        return osmark::Parts::Missing;
    const auto* glyph = reinterpret_cast<const Image*>(data.glyph);
    // Sizes come from the glyph's Image header, before the creation tags may change them.
    data.glyph_width = glyph->im_Width;
    data.glyph_height = glyph->im_Height;
    compute_margins(created);
    // The creation tags are applied as a set with no context, so nothing is drawn and the labels
    // become list entries.
    SetMsg set{OM_SET, const_cast<TagItem*>(tags), nullptr};
    const NotifyingGadget held(nullptr, created);
    apply_cycle_tags(created, set, true, held);
    // Every label is an entry of the drop-down list.
    if (const TagItem* labels = FindTagItem(CYCLEGA_Labels, tags);
        labels != nullptr && labels->ti_Data != 0) {
        uintptr_t entries = 0;
        GetAttr(LISTGA_Total, data.popup, &entries);
        // A list that took fewer entries than there are labels fails the creation.
        if (entries != label_count(reinterpret_cast<const uintptr_t*>(labels->ti_Data)))
            return osmark::Parts::Missing;
    }
    lay_out(created);
    return osmark::Parts::Made;
}

uintptr_t dispatch_cycle(Class* cl, Object* object, Msg* message)
{
    switch (message->MethodID) {
    case OM_NEW:
        return osmark::new_instance<CycleData>(cl, object, message, build_cycle);
    // Disposes of the parts this class owns; a caller's glyph is left alone. The pointers are
    // cleared before the superclass disposes of the object.
    case OM_DISPOSE: {
        CycleData& data = cycle_data(object);
        drop_own_glyph(data);
        DisposeObject(data.popup);
        DisposeObject(data.arrow_image);
        DisposeObject(data.button_frame);
        data.popup = nullptr;
        data.arrow_image = nullptr;
        data.button_frame = nullptr;
        return DoSuperMethodA(cl, object, message);
    }
    case OM_SET:
    case OM_UPDATE: {
        const auto* set = reinterpret_cast<SetMsg*>(message);
        const NotifyingGadget held(set->sm_Context, object);
        // The superclass runs first, so the gadget's box and images are current for the margins
        // and the layout.
        uintptr_t sum = DoSuperMethodA(cl, object, message);
        CycleData& data = cycle_data(object);
        // Only a set is passed to the list. An update comes from the list itself.
        if (message->MethodID == OM_SET && data.popup != nullptr) {
            const std::vector<TagItem> forwarded = list_tags(set->sm_AttrList);
            SetAttrsA(data.popup, nullptr, forwarded.data());
            if (held.gadget_freed())
                return 0;
        }
        sum += apply_cycle_tags(object, *set, message->MethodID == OM_SET, held);
        if (held.gadget_freed())
            return 0;
        // Only an object of exactly this class is redrawn here, and a redraw then answers 0. A
        // subclass gets the count and draws for itself.
        if (sum != 0 && OBJECT_CLASS(object) == cl && held.context() != nullptr) {
            render(object, held.context());
            return 0;
        }
        return sum;
    }
    case OM_GET: {
        const auto* get = reinterpret_cast<GetAttrMsg*>(message);
        // The active index is answered from the instance data. Any attribute the superclass does
        // not know is asked of the list.
        if (get->gm_AttrID == CYCLEGA_Active) {
            if (get->gm_Storage != nullptr)
                *get->gm_Storage = static_cast<uintptr_t>(cycle_data(object).active);
            return 1;
        }
        const uintptr_t answer = DoSuperMethodA(cl, object, message);
        if (answer != 0 || cycle_data(object).popup == nullptr)
            return answer;
        return DoMethodA(cycle_data(object).popup, message);
    }
    case GM_RENDER: {
        const auto* draw = reinterpret_cast<gpRender*>(message);
        render_cycle(object, draw->gpr_Context, static_cast<uint32_t>(draw->gpr_Redraw));
        return 0;
    }
    case GM_GOACTIVE:
    case GM_HANDLEINPUT:
        return handle_input(object, *reinterpret_cast<gpInput*>(message));
    case GM_GOINACTIVE: {
        // Closing the drop-down may close the window (the button then goes inactive
        // without it) or dispose of the gadget.
        gpGoInactive own = *reinterpret_cast<gpGoInactive*>(message);
        const NotifyingGadget held(own.gpgi_Context, object);
        if (!close_drop_down(object, own.gpgi_Context))
            return 0;
        own.gpgi_Context = held.context();
        return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&own));
    }
    case GM_SYSTEMCHANGE: {
        gpSystemChange own = *reinterpret_cast<gpSystemChange*>(message);
        const NotifyingGadget held(own.gpsc_Context, object);
        if (!close_drop_down(object, own.gpsc_Context))
            return 0;
        own.gpsc_Context = held.context();
        return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&own));
    }
    case GM_LAYOUT:
        lay_out(object);
        return 0;
    case GM_ERASEEXCLUSION: {
        const Gadget& g = *gadget_of(object);
        const GadgetContext* context = reinterpret_cast<gpEraseExclusion*>(message)->gpee_Context;
        // Takes the gadget's box out of the port's clip while the gadget is visible.
        if ((g.gg_Flags & GFLG_HIDDEN) == 0 && context != nullptr && context->gc_RPort != nullptr) {
            const RectangleBox box{g.gg_LeftEdge, g.gg_TopEdge, g.gg_LeftEdge + g.gg_Width,
                                   g.gg_TopEdge + g.gg_Height};
            InstallClipRect(context->gc_RPort, &box, kSubtractClip);
        }
        return 0;
    }
    default:
        // Method IDs from LM_CLEAR to LM_FIND go to the list, and answer 0 when there is none.
        if (message->MethodID >= LM_CLEAR && message->MethodID <= LM_FIND)
            return cycle_data(object).popup != nullptr
                       ? DoMethodA(cycle_data(object).popup, message)
                       : 0;
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark {

void SetupCycleGClass() noexcept
{
    // Registers the public "cyclegclass" under "buttongclass" and stores it for cycle_data.
    // Instances can be made only after this has run.
    osmark::built_in_classes().cycle =
        setup_public_class("cyclegclass", "buttongclass", sizeof(CycleData), dispatch_cycle);
}

}

// Screens: the screen record, loading through the screen-file module, layout of the
// elements for a target rectangle, and drawing into a device context.

#include "trennic/screens.h"

#include "halvern/render.h"
#include "library/make_error.h"
#include "osmark/errors.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/images.h"
#include "osmark/regions.h"
#include "platform/gdi.h"
#include "screens/inspector.h"
#include "screens/screen_module.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

namespace trennic {

namespace {

// kBorderGrey fills the border bands and the background when the port has no backfill hook;
// kInnerBlack fills the inner area of the two main window types.
constexpr Colour kBorderGrey = 0xC0C0C0;
constexpr Colour kInnerBlack = 0;

bool is_empty(const RectangleBox& box)
{
    // Differences are taken in 64 bits so extreme boxes do not overflow: x0 = INT32_MIN with x1 =
    // INT32_MAX is a width of about 4.3 billion, not a negative one. A width or height under 1 is
    // empty.
    return static_cast<int64_t>(box.x1) - box.x0 < 1 || static_cast<int64_t>(box.y1) - box.y0 < 1;
}

bool same_box(const RectangleBox& a, const RectangleBox& b)
{
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// A sum or difference of 32-bit values held to the 32-bit range: borders and targets
// come from the module and the caller, and may lie anywhere.
int32_t clamped(int64_t value)
{
    // A target left of 2147483000 plus a border of 1000 becomes INT32_MAX instead of wrapping.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

RectangleBox normalised(const RectangleBox& box)
{
    // Swaps inverted corners so x0 <= x1 and y0 <= y1; a box 50..10 becomes 10..50.
    RectangleBox result = box;
    if (result.x1 < result.x0)
        std::swap(result.x0, result.x1);
    if (result.y1 < result.y0)
        std::swap(result.y0, result.y1);
    return result;
}

// The device value of a design value, truncated toward zero; false when it lies
// outside the 32-bit range (or is no number), where a conversion would be undefined.
bool to_device(double value, int32_t& result)
{
    // The range test is negated so NaN fails too: 3e9 is refused, and -2.7 becomes -2.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return false;
    result = static_cast<int32_t>(value);
    return true;
}

// A scale for a region: a design span of 0 or less cannot be scaled and gets 1.
double scale_of(double span, double design_span)
{
    // A target 1000 wide over a design 800 wide scales by 1.25.
    return design_span > 0 ? span / design_span : 1.0;
}

int anchor_of(const QXScreenElement& element)
{
    // The anchor bits pick the region an element is laid out and culled with: LayoutScreen places
    // an element only in the pass whose region equals its anchor.
    return static_cast<int>(element.oe_Flags & QX_ELEMENT_ANCHOR_MASK);
}

bool is_main_type(const QXWindowDesc& window)
{
    return window.fw_Type == QXWindowMain1 || window.fw_Type == QXWindowMain2;
}

// The element records of the file; a NULL table or entry gives none.
template <typename Visit>
void for_each_element(const QXScreenFile& file, Visit visit)
{
    // A NULL table, entry array or entry is skipped; elements are visited in table order.
    const QXScreenTable* table = file.sf_Elements;
    if (table == nullptr || table->st_Entries == nullptr)
        return;
    for (int32_t i = 0; i < table->st_Count; ++i) {
        auto* element = static_cast<QXScreenElement*>(table->st_Entries[i]);
        if (element != nullptr)
            visit(*element);
    }
}

// ---- Layout --------------------------------------------------------------------------

struct LayoutRegion {
    // sx and sy multiply design positions and sizes; ox and oy are added to the placed position.
    double sx, sy, ox, oy;
};

LayoutRegion layout_region(const QXWindowDesc& window, int region, double w, double h, double dw,
                           double dh)
{
    const double left = window.fw_BorderLeft;
    const double top = window.fw_BorderTop;
    const double right = window.fw_BorderRight;
    const double bottom = window.fw_BorderBottom;
    // Region 0, any other region, and windows of other types scale the whole target against the
    // design box with no offset.
    LayoutRegion result{scale_of(w, dw), scale_of(h, dh), 0, 0};
    // Regions 1 to 4 of the two main windows: the borders around the inner area.
    const bool framed = window.fw_Type == QXWindowMain1 || window.fw_Type == QXWindowMain2;
    if (framed && region >= 1 && region <= 4) {
        const double inner_x = scale_of(w - left - right, dw - left - right);
        const double inner_y = scale_of(h - top - bottom, dh - top - bottom);
        // For QXWindowMain1, regions 1 and 3 keep x unscaled, one at the left and one past the
        // right border. Regions 2 and 4 scale x by the inner ratio and start past the left border,
        // 4 below the bottom border. With w = 1000, dw = 800 and borders of 10: inner_x = 980/780,
        // and region 3 has x offset 991.
        const LayoutRegion main1[] = {
            {1, scale_of(h, dh), 1, 1},
            {inner_x, 1, left + 1, 1},
            {1, scale_of(h, dh), w - right + 1, 1},
            {inner_x, 1, left + 1, h - bottom + 1},
        };
        // For QXWindowMain2 the inner ratio is vertical. Regions 1 and 3 scale y by it and start
        // below the top border, region 2 scales x by the whole ratio, and region 4 is unscaled
        // below the bottom border.
        const LayoutRegion main2[] = {
            {1, inner_y, 1, top + 1},
            {scale_of(w, dw), 1, 1, 1},
            {1, inner_y, w - right + 1, top + 1},
            {1, 1, 1, h - bottom + 1},
        };
        result = (window.fw_Type == QXWindowMain1 ? main1 : main2)[region - 1];
    }
    // The no-scaling flag keeps sizes at design size but leaves the region's offsets in place.
    if ((window.fw_WindowFlags & QX_WINDOW_NO_SCALING) != 0) {
        result.sx = 1;
        result.sy = 1;
    }
    return result;
}

void place_element(const QXScreenElement& element, const LayoutRegion& region,
                   const RectangleBox& target)
{
    int32_t box[4];
    // The box is the design position times the scale plus the target origin plus the offset, and
    // the design size times the scale. Any value outside 32 bits leaves the element where it was.
    if (!to_device(element.oe_X * region.sx + target.x0 + region.ox, box[0]) ||
        !to_device(element.oe_Y * region.sy + target.y0 + region.oy, box[1]) ||
        !to_device(element.oe_Width * region.sx, box[2]) ||
        !to_device(element.oe_Height * region.sy, box[3]))
        return;
    switch (element.oe_Type) {
    case QXElementDisplay:
    case QXElementFrame:
    case QXElementPicture: {
        // Displays, frames and pictures take IA_ tags, and gadgets take GA_ tags plus GA_Bounds
        // with the address of the four values. Other element types are not placed.
        const TagItem tags[] = {{IA_Left, static_cast<uintptr_t>(box[0])},
                                {IA_Top, static_cast<uintptr_t>(box[1])},
                                {IA_Width, static_cast<uintptr_t>(box[2])},
                                {IA_Height, static_cast<uintptr_t>(box[3])},
                                {TagEnd, 0}};
        SetAttrsA(element.oe_Object, nullptr, tags);
        break;
    }
    case QXElementGadget: {
        const TagItem tags[] = {{GA_Left, static_cast<uintptr_t>(box[0])},
                                {GA_Top, static_cast<uintptr_t>(box[1])},
                                {GA_Width, static_cast<uintptr_t>(box[2])},
                                {GA_Height, static_cast<uintptr_t>(box[3])},
                                {GA_Bounds, reinterpret_cast<uintptr_t>(box)},
                                {TagEnd, 0}};
        SetAttrsA(element.oe_Object, nullptr, tags);
        break;
    }
    default:
        break;
    }
}

// Lays the elements out for target (as given) unless the last layout was for the same
// rectangle. A target that moved is laid out again too: the elements' places are
// absolute, and would otherwise stay at the old place over the new background.
void LayoutScreen(QXScreenRec* screen, const RectangleBox& target)
{
    if (same_box(screen->sc_LayoutBox, target))
        return;
    screen->sc_LayoutBox = target;
    // Requires sc_File and its window description; QX_ShowScreen checks both before drawing.
    const QXWindowDesc& window = *screen->sc_File->sf_Window;
    const double w = static_cast<double>(target.x1) - target.x0;
    const double h = static_cast<double>(target.y1) - target.y0;
    const double dw = static_cast<double>(screen->sc_DesignBox.x1) - screen->sc_DesignBox.x0;
    const double dh = static_cast<double>(screen->sc_DesignBox.y1) - screen->sc_DesignBox.y0;
    // Main types place the four border regions and then region 0; other types place only region 0,
    // so their elements with any other anchor are never placed.
    static constexpr int kMainRegions[] = {1, 2, 3, 4, 0};
    static constexpr int kWholeWindow[] = {0};
    const bool main_type = is_main_type(window);
    const int* regions = main_type ? kMainRegions : kWholeWindow;
    const size_t region_count = main_type ? std::size(kMainRegions) : std::size(kWholeWindow);
    for (size_t i = 0; i < region_count; ++i) {
        const int region = regions[i];
        const LayoutRegion scale = layout_region(window, region, w, h, dw, dh);
        for_each_element(*screen->sc_File, [&](const QXScreenElement& element) {
            if (anchor_of(element) == region && element.oe_Object != nullptr)
                place_element(element, scale, target);
        });
        // Region 0's scale is kept for drawing: device_box scales every element by it, whatever
        // its anchor.
        if (region == 0) {
            screen->sc_ScaleX = scale.sx;
            screen->sc_ScaleY = scale.sy;
        }
    }
}

// ---- Drawing -------------------------------------------------------------------------

void set_fill_pen(RastPort* rp)
{
    // Both fill helpers set this pen data and transparent mode before filling.
    const APenData pen{0, 1, 0};
    SetAPenData(rp, &pen);
    SetDrMd(rp, DrawModeTransparent);
}

void fill_outside(RastPort* rp, const RectangleBox& box)
{
    if (is_empty(box))
        return;
    // A port with a backfill hook gets the hook called with a copy of the box; the box is filled
    // grey only when there is no hook.
    if (rp->rp_BackFillHook != nullptr) {
        RectangleBox message = box;
        CallHookA(rp->rp_BackFillHook, rp, &message);
    } else {
        RectFill(rp, &box, kBorderGrey);
    }
}

void FillScreenBackground(RastPort* rp, const RectangleBox& box)
{
    set_fill_pen(rp);
    fill_outside(rp, box);
}

// The part of area inside inner is black; up to four bands around it are the border.
void FillScreenBorders(RastPort* rp, const RectangleBox& area, const RectangleBox& inner)
{
    set_fill_pen(rp);
    // inner is clamped into area, each edge against the one before, so top <= bottom and left <=
    // right hold and no band is inverted. Area 0..100 with inner 10..90 gives black 10..90,
    // full-width bands above and below, and side bands 0..10 and 90..100 between them.
    const int32_t top = std::clamp(inner.y0, area.y0, area.y1);
    const int32_t bottom = std::clamp(inner.y1, top, area.y1);
    const int32_t left = std::clamp(inner.x0, area.x0, area.x1);
    const int32_t right = std::clamp(inner.x1, left, area.x1);
    const RectangleBox inside{left, top, right, bottom};
    if (!is_empty(inside))
        RectFill(rp, &inside, kInnerBlack);
    // An inner box wholly outside area collapses to an edge, and the bands then cover all of area.
    fill_outside(rp, RectangleBox{area.x0, area.y0, area.x1, top});
    fill_outside(rp, RectangleBox{area.x0, bottom, area.x1, area.y1});
    fill_outside(rp, RectangleBox{area.x0, top, left, bottom});
    fill_outside(rp, RectangleBox{right, top, area.x1, bottom});
}

bool is_gadget_object(Object* object)
{
    // Walks the object's class and its superclasses, looking for a class whose ID is
    // "gadgetclass".
    for (const Class* cl = OBJECT_CLASS(object); cl != nullptr; cl = cl->cl_Super) {
        if (cl->cl_ID != nullptr && std::strcmp(cl->cl_ID, "gadgetclass") == 0)
            return true;
    }
    return false;
}

struct DrawPass {
    const QXScreenRec* screen;
    RectangleBox target; // normalised
    // Elements whose device box does not overlap this box are not drawn.
    RectangleBox cull;
    RastPort* rp;
    GadgetContext* context;
};

// The element's box on the device, for culling; false when it leaves the 32-bit range.
bool device_box(const DrawPass& pass, const QXScreenElement& element, RectangleBox& box)
{
    const QXWindowDesc& window = *pass.screen->sc_File->sf_Window;
    const RectangleBox& t = pass.target;
    // ax and ay are per-anchor offsets, 1 by default. They follow the offsets layout_region gives
    // the border regions, but are measured from the normalised target.
    double ax = 1;
    double ay = 1;
    const double right_border = static_cast<double>(t.x1) - window.fw_BorderRight - t.x0 + 1;
    const double bottom_border = static_cast<double>(t.y1) - window.fw_BorderBottom - t.y0 + 1;
    if (window.fw_Type == QXWindowMain1) {
        switch (anchor_of(element)) {
        case 2:
            ax = window.fw_BorderLeft + 1.0;
            break;
        case 3:
            ax = right_border;
            break;
        case 4:
            ax = window.fw_BorderLeft + 1.0;
            ay = bottom_border;
            break;
        default:
            break;
        }
    } else if (window.fw_Type == QXWindowMain2) {
        switch (anchor_of(element)) {
        case 1:
            ay = window.fw_BorderTop + 1.0;
            break;
        case 3:
            ax = right_border;
            ay = window.fw_BorderTop + 1.0;
            break;
        case 4:
            ay = bottom_border;
            break;
        default:
            break;
        }
    }
    int32_t dx = 0, dy = 0, dw = 0, dh = 0;
    // The region-0 scale is used for every element: x 100 at scale 1.25 on a target at x0 = 20
    // with anchor 0 gives left 20 + 125 + 1 = 146.
    if (!to_device(element.oe_X * pass.screen->sc_ScaleX, dx) ||
        !to_device(element.oe_Y * pass.screen->sc_ScaleY, dy) ||
        !to_device(element.oe_Width * pass.screen->sc_ScaleX, dw) ||
        !to_device(element.oe_Height * pass.screen->sc_ScaleY, dh))
        return false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    // Sums are made in double so each edge can be range-checked before it becomes an int32_t.
    if (!to_device(static_cast<double>(t.x0) + dx + ax, left) ||
        !to_device(static_cast<double>(t.y0) + dy + ay, top) ||
        !to_device(static_cast<double>(left) + dw, right) ||
        !to_device(static_cast<double>(top) + dh, bottom))
        return false;
    box = RectangleBox{left, top, right, bottom};
    return true;
}

bool meets(const RectangleBox& a, const RectangleBox& b)
{
    // The comparisons are strict, so boxes that only share an edge do not meet.
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

void draw_element(const DrawPass& pass, const QXScreenElement& element)
{
    Object* object = element.oe_Object;
    RectangleBox box{};
    // Elements without an object, with a box out of range, or outside the cull box are skipped.
    if (object == nullptr || !device_box(pass, element, box) || !meets(box, pass.cull))
        return;
    if (element.oe_Type == QXElementGadget) {
        // Only an object of a gadget class has a Gadget record to send through.
        if (!is_gadget_object(object))
            return;
        auto* gadget = reinterpret_cast<Gadget*>(object);
        // A gadget without a class is not drawn; otherwise its class is called as a hook with
        // GM_RENDER and GREDRAW_REDRAW.
        if (gadget->gg_Class == nullptr)
            return;
        gpRender message{GM_RENDER, pass.context, pass.rp, GREDRAW_REDRAW};
        CallHookA(reinterpret_cast<Hook*>(gadget->gg_Class), object, &message);
        return;
    }
    // Other elements are drawn with IM_DRAW at no extra offset, since their places come from the
    // IA_ tags set during layout.
    ImageDrawMsg message{IM_DRAW, pass.rp, 0, 0, 0, 0, 0, 0};
    DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

void draw_elements(const DrawPass& pass)
{
    // Frames lie under pictures, pictures under gadgets, gadgets under displays.
    static constexpr int32_t kPasses[] = {QXElementFrame, QXElementPicture, QXElementGadget,
                                          QXElementDisplay};
    // There is one pass per type over the whole table, so elements of any other type are never
    // drawn, and within a type the table order decides which lies on top.
    for (const int32_t type : kPasses) {
        for_each_element(*pass.screen->sc_File, [&](const QXScreenElement& element) {
            if (element.oe_Type == type)
                draw_element(pass, element);
        });
    }
}

void draw_screen(HDC hdc, QXScreenRec* screen, const RectangleBox& given)
{
    // Laid out with the target as given, before it is normalised.
    LayoutScreen(screen, given);
    const QXWindowDesc& window = *screen->sc_File->sf_Window;

    // The window record and gadget context live on the stack and are seen only by the gadgets
    // drawn during this call; the record's size is held to 32 bits.
    Window record{};
    record.win_Left = given.x0;
    record.win_Top = given.y0;
    record.win_Width = clamped(int64_t{given.x1} - given.x0);
    record.win_Height = clamped(int64_t{given.y1} - given.y0);
    // Handler 1: the port over a device context.
    RastPort* rp = AllocRastPort(reinterpret_cast<RastPortHandler*>(uintptr_t{1}), hdc, 0);
    if (rp == nullptr)
        return;
    // The screen's backfill hook is installed when there is one; otherwise the value 1 is given.
    InstallRastPortHook(
        rp, screen->sc_BackFill != nullptr ? reinterpret_cast<uintptr_t>(screen->sc_BackFill) : 1);
    record.win_RPort = rp;
    GadgetContext context{};
    context.gc_Window = &record;
    context.gc_RPort = rp;
    context.gc_Left = record.win_Left;
    context.gc_Top = record.win_Top;
    context.gc_Width = record.win_Width;
    context.gc_Height = record.win_Height;

    // When the clip box is set, only its part of the area is filled: sc_AreaBox, or the target
    // when that is empty. Nothing is drawn when that part is empty, and the port is freed on that
    // return too.
    const RectangleBox target = normalised(given);
    RectangleBox fill = target;
    const bool clipped = !is_empty(screen->sc_ClipBox);
    if (clipped) {
        const RectangleBox& area = is_empty(screen->sc_AreaBox) ? target : screen->sc_AreaBox;
        IntersectRectangle(&fill, &area, &screen->sc_ClipBox);
        if (is_empty(fill)) {
            FreeRastPort(rp);
            return;
        }
    }
    // inner is the target less the window's borders, each edge held to 32 bits.
    if (is_main_type(window)) {
        const RectangleBox inner{clamped(int64_t{target.x0} + window.fw_BorderLeft),
                                 clamped(int64_t{target.y0} + window.fw_BorderTop),
                                 clamped(int64_t{target.x1} - window.fw_BorderRight),
                                 clamped(int64_t{target.y1} - window.fw_BorderBottom)};
        FillScreenBorders(rp, fill, inner);
    } else {
        FillScreenBackground(rp, fill);
    }
    // Elements are culled against the clip box when one is set, and against the target otherwise.
    draw_elements(DrawPass{screen, target, clipped ? screen->sc_ClipBox : target, rp, &context});
    FreeRastPort(rp);
}

}

}

using namespace trennic;

extern "C" {

TRENNIC_API void QX_NewScreen(QXScreenRec* screen) noexcept
{
    if (screen == nullptr)
        return;
    // The whole record is zeroed before the tree and pool are set up, so every pointer and box
    // starts NULL or empty.
    std::memset(screen, 0, sizeof *screen);
    NewTree(&screen->sc_Inspector);
    // A failed pool is not checked here; CreateInspector then builds nothing.
    screen->sc_NodePool = CreatePool(2048, 2048);
}

TRENNIC_API void QX_FreeScreen(QXScreenRec* screen) noexcept
{
    if (screen == nullptr)
        return;
    // The inspector goes first, because its nodes live in the node pool deleted below.
    FreeInspector(screen);
    if (screen->sc_File != nullptr) {
        // A record only holds a file that the bound module made.
        if (const ScreenModule* module = BoundScreenModule(); module != nullptr)
            module->free_file(screen->sc_File);
        // The file pointer is cleared either way, so a second call finds no file to free.
        screen->sc_File = nullptr;
    }
    if (screen->sc_NodePool != nullptr)
        DeletePool(screen->sc_NodePool);
    screen->sc_NodePool = nullptr;
}

TRENNIC_API int32_t QX_LoadScreen(const char* name, QXScreenRec* screen) noexcept
{
    // A NULL name or record is reported as QXLoadScreenNoModule too.
    if (name == nullptr || screen == nullptr)
        return make_error(QXLoadScreenNoModule);
    const ScreenModule* module = BindScreenModule();
    if (module == nullptr)
        return make_error(QXLoadScreenNoModule);
    // A second load replaces the first: its inspector and file would be lost otherwise.
    FreeInspector(screen);
    if (screen->sc_File != nullptr) {
        module->free_file(screen->sc_File);
        screen->sc_File = nullptr;
    }
    // Both boxes are reset so the next show lays out again for the new file.
    screen->sc_DesignBox = RectangleBox{};
    screen->sc_LayoutBox = RectangleBox{};

    QXScreenFile* file = module->alloc_file();
    if (file == nullptr)
        return make_error(QXLoadScreenNoMemory);
    screen->sc_File = file;
    int32_t code = 0;
    // read_file returns 0 on failure and may leave a code. On success, whatever code it left is
    // this function's result.
    if (module->read_file(name, file, &code) == 0) {
        module->free_file(file);
        screen->sc_File = nullptr;
        // A failure without a code must not read as success.
        return code != 0 ? code : make_error(IoErrUnknown);
    }
    // A file without a window description stays in the record but gets no design box or inspector,
    // and QX_ShowScreen then draws nothing.
    if (file->sf_Window == nullptr)
        return make_error(QXLoadScreenNoWindow);
    // The design box runs from 0,0 to the window's design width and height, and layout scales
    // against it.
    screen->sc_DesignBox =
        RectangleBox{0, 0, file->sf_Window->fw_Width, file->sf_Window->fw_Height};
    CreateInspector(screen);
    return code;
}

TRENNIC_API int32_t QX_SetLocale(const char* classPath, uintptr_t language1, uintptr_t language2,
                                 uintptr_t buffer1, uintptr_t buffer2, uintptr_t buffer3) noexcept
{
    const ScreenModule* module = BindScreenModule();
    if (module == nullptr)
        return 0;
    if (classPath != nullptr)
        SetClassPath(classPath);
    QXLanguageSection sections[4] = {
        {"common", 0, 2000, 0},
        {"msg1", 2000, 8000, 0},
        {"unfold1", 10000, 2000, 0},
        {"unfold2", 12000, 8000, 0},
    };
    const QXLanguageSections record{4, 4, sections};
    // All three module calls are made even when the language change fails. The result is 1 only
    // when change_language gives nonzero and read_common_buffers gives 0.
    const bool language = module->change_language(&record, "autohelp", language1, language2) != 0;
    const bool buffers = module->read_common_buffers(buffer1, buffer2, buffer3) == 0;
    module->set_system_font(1);
    return language && buffers ? 1 : 0;
}

TRENNIC_API void QX_ShowScreen(HDC hdc, QXScreenRec* screen, const RectangleBox* target) noexcept
{
    // Without a file or window description there is nothing to lay out or draw.
    if (hdc == nullptr || screen == nullptr || target == nullptr || screen->sc_File == nullptr ||
        screen->sc_File->sf_Window == nullptr)
        return;
    // SaveDC and RestoreDC keep the state set while drawing from reaching the caller's device
    // context; when SaveDC fails it returns 0, and nothing is restored then.
    const int level = SaveDC(hdc);
    draw_screen(hdc, screen, *target);
    if (level != 0)
        RestoreDC(hdc, level);
}

TRENNIC_API void QX_ShowGeometry(HDC hdc, QXGeometryRec* geometry, RectangleRec* rect) noexcept
{
    if (hdc == nullptr || geometry == nullptr)
        return;
    ShowDXFDrawing(hdc, &geometry->kz_Drawing, rect);
}
}

// Drawing of images, line lists and text items; the image objects among them are sent
// their image methods, the plain ones are drawn here. Also the requester's back-fill.

#include "osmark/image_drawing.h"

#include "gui/gadgets/gadgets_internal.h"
#include "gui/graphics/fonts_internal.h"
#include "osmark/blits.h"
#include "osmark/classes.h"
#include "osmark/fonts.h"
#include "osmark/images.h"
#include "gui/gui_thread.h"

namespace {

// An Image whose depth holds this value is an image object and is sent methods instead of being
// blitted.
constexpr uint16_t kObjectDepth = 0xFFFF;

bool is_object(const Image* image)
{
    return image->im_Depth == kObjectDepth;
}

// The object pointer is the Image pointer itself.
Object* object_of(Image* image)
{
    return reinterpret_cast<Object*>(image);
}

// Only the lock is tested here; the called drawing entry points test the rest.
bool can_draw(const RastPort* rp)
{
    return rp != nullptr && GetRPLock(rp) != 1;
}

// The port's pens and draw mode, put back when the drawing is done.
class SavedPens {
public:
    // Takes a snapshot of the draw mode and both pens' data; the destructor puts them back when
    // the drawing function returns, whichever way it leaves.
    explicit SavedPens(RastPort* rp) : m_rp(rp), m_mode(GetDrMd(rp))
    {
        GetAPenData(rp, &m_a_pen);
        GetBPenData(rp, &m_b_pen);
    }
    ~SavedPens()
    {
        SetDrMd(m_rp, m_mode);
        SetAPenData(m_rp, &m_a_pen);
        SetBPenData(m_rp, &m_b_pen);
    }
    SavedPens(const SavedPens&) = delete;
    SavedPens& operator=(const SavedPens&) = delete;

private:
    RastPort* m_rp;
    int32_t m_mode;
    APenData m_a_pen{};
    BPenData m_b_pen{};
};

// A font opened for one text item; the system font is answered without a use of its
// own, so only the others are closed.
class OpenedFont {
public:
    // m_owned comes from the request, not from the result, so a failed open of a non-system font
    // is still closed.
    explicit OpenedFont(const TextAttr* attr)
        : m_font(OpenFont(attr)), m_owned(!osmark::graphics::is_system_request(attr))
    {
    }
    ~OpenedFont()
    {
        if (m_owned)
            CloseFont(m_font);
    }
    OpenedFont(const OpenedFont&) = delete;
    OpenedFont& operator=(const OpenedFont&) = delete;

    TextFont* get() const { return m_font; }

private:
    TextFont* m_font;
    bool m_owned;
};

// The word SetBltTerm keeps for its callers. GUI thread only (gui/gui_thread.h).
struct BltTerm {
    int32_t value;
};

// constinit keeps the word zero from the start, with no construction order to worry about.
BltTerm& blt_term()
{
    constinit static BltTerm term{0};
    return term;
}

// The hook's message is a box in port coordinates; RectFill adds the origin. A null box draws
// nothing, and the answer is always 0.
uintptr_t fill_requester_back(Hook* /*hook*/, void* object, void* message)
{
    auto* rp = static_cast<RastPort*>(object);
    const auto* box = static_cast<const RectangleBox*>(message);
    if (box != nullptr)
        RectFill(rp, box, ColourSystem(15));
    return 0;
}

Hook g_requester_backfill{{nullptr, nullptr}, fill_requester_back, nullptr, 0};

}

namespace osmark::gadgets {

Hook* requester_backfill_hook()
{
    return &g_requester_backfill;
}

}

extern "C" {

// An object gets IM_DRAW with the state even when rp is null or locked, and the object decides
// what to do. Plain images ignore the state. The whole im_Next chain is blitted, each image at x
// plus its own left and top and at its own size.
OSMARK_API void DrawImageState(RastPort* rp, Image* image, int32_t x, int32_t y,
                               uint32_t state) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (image == nullptr)
        return;
    if (is_object(image)) {
        ImageDrawMsg message{IM_DRAW, rp, x, y, state, 0, 0, 0};
        DoMethodA(object_of(image), reinterpret_cast<Msg*>(&message));
        return;
    }
    if (!can_draw(rp))
        return;
    for (Image* plain = image; plain != nullptr; plain = plain->im_Next) {
        const int32_t left = x + plain->im_Left;
        const int32_t top = y + plain->im_Top;
        const RectangleBox destination{left, top, left + plain->im_Width, top + plain->im_Height};
        const RectangleBox source{0, 0, plain->im_Width, plain->im_Height};
        BltBitMapRastPort(rp, &destination, plain->im_BitMap, &source, ColourNone);
    }
}

OSMARK_API void DrawImage(RastPort* rp, Image* image, int32_t x, int32_t y) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    DrawImageState(rp, image, x, y, ImageStateNormal);
}

// An object gets IM_DRAWFRAME with the new size. A plain image is stretched from its full size to
// width by height, and only the first image is drawn, not its chain. For example, left 2, x 10 and
// width 32 give columns 12 to 44.
OSMARK_API void ScaleImage(RastPort* rp, Image* image, int32_t x, int32_t y, int32_t width,
                           int32_t height) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (rp == nullptr || image == nullptr)
        return;
    if (is_object(image)) {
        ImageDrawMsg message{IM_DRAWFRAME, rp, x, y, ImageStateNormal, 0, width, height};
        DoMethodA(object_of(image), reinterpret_cast<Msg*>(&message));
        return;
    }
    const int32_t left = x + image->im_Left;
    const int32_t top = y + image->im_Top;
    const RectangleBox destination{left, top, left + width, top + height};
    const RectangleBox source{0, 0, image->im_Width, image->im_Height};
    BltBitMapRastPort(rp, &destination, image->im_BitMap, &source, ColourNone);
}

// A plain image is erased at x, y without its im_Left and im_Top, over its width and height,
// through the port's back-fill hook in EraseRect.
OSMARK_API void EraseImage(RastPort* rp, Image* image, int32_t x, int32_t y) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (image == nullptr)
        return;
    if (is_object(image)) {
        ImageEraseMsg message{IM_ERASE, rp, x, y, 0, 0};
        DoMethodA(object_of(image), reinterpret_cast<Msg*>(&message));
        return;
    }
    EraseRect(rp, x, y, x + image->im_Width, y + image->im_Height);
}

// With no image, every point counts as inside. For a plain image the point is in image coordinates
// and both edges are inclusive: left 0 and width 10 take x from 0 to 10.
OSMARK_API int32_t PointInImage(int32_t x, int32_t y, Image* image) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (image == nullptr)
        return 1;
    if (is_object(image)) {
        ImageHitMsg message{IM_HITTEST, x, y, 0, 0};
        return DoMethodA(object_of(image), reinterpret_cast<Msg*>(&message)) != 0 ? 1 : 0;
    }
    const bool across = x >= image->im_Left && x <= image->im_Left + image->im_Width;
    const bool down = y >= image->im_Top && y <= image->im_Top + image->im_Height;
    return across && down ? 1 : 0;
}

// An object that does not answer IA_TransPen gives 0.
OSMARK_API Colour ImageTransparentColour(Image* image) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (image == nullptr)
        return 0;
    if (!is_object(image))
        return BitMapTransparentColour(image->im_BitMap);
    uintptr_t colour = 0;
    if (GetAttr(IA_TransPen, object_of(image), &colour) == 0)
        return 0;
    return static_cast<Colour>(colour);
}

// The pen data is read once, so only colour and width change per item and the port's other pen
// fields carry over. Each item draws lines through its bd_Count points, offset by x plus its left
// and y plus its top: three points give two lines.
OSMARK_API void DrawBorder(RastPort* rp, const Border* border, int32_t x, int32_t y) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (border == nullptr || !can_draw(rp))
        return;
    const SavedPens saved(rp);
    APenData pen{};
    GetAPenData(rp, &pen);
    for (const Border* item = border; item != nullptr; item = item->bd_NextBorder) {
        // Pens and mode are set even for an item without points, and SavedPens undoes them at the
        // end.
        pen.apd_Colour = item->bd_FrontPen;
        pen.apd_Width = item->bd_PenWidth;
        SetAPenData(rp, &pen);
        SetBPen(rp, item->bd_BackPen);
        SetDrMd(rp, item->bd_DrawMode);
        if (item->bd_Count < 1 || item->bd_XY == nullptr)
            continue;
        const int32_t left = x + item->bd_LeftEdge;
        const int32_t top = y + item->bd_TopEdge;
        Move(rp, left + item->bd_XY[0], top + item->bd_XY[1]);
        for (int32_t point = 1; point < item->bd_Count; ++point)
            Draw(rp, left + item->bd_XY[2 * point], top + item->bd_XY[2 * point + 1]);
    }
}

// Each item gets its own font, pens and mode and is drawn from x and y plus its own edges, with
// length -1 meaning up to the terminating zero.
OSMARK_API void PrintGText(RastPort* rp, const GUIText* text, int32_t x, int32_t y) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (text == nullptr || !can_draw(rp))
        return;
    const SavedPens saved(rp);
    TextFont* port_font = GetFont(rp);
    for (const GUIText* item = text; item != nullptr; item = item->gt_NextText) {
        const OpenedFont font(item->gt_TextAttr);
        SetAPen(rp, item->gt_FrontPen);
        SetBPen(rp, item->gt_BackPen);
        SetDrMd(rp, item->gt_DrawMode);
        // A font that cannot be opened leaves the port's.
        if (font.get() != nullptr)
            SetFont(rp, font.get());
        Move(rp, x + item->gt_LeftEdge, y + item->gt_TopEdge);
        if (item->gt_Text != nullptr)
            Text(rp, item->gt_Text, -1);
        // The port's font goes back before the OpenedFont is destroyed, so the port never holds a
        // font that has already been closed.
        SetFont(rp, port_font);
    }
}

// Measures only the first item. When its font cannot be opened the answer is 0, not the width in
// the port's font.
OSMARK_API int32_t GUITextLength(RastPort* rp, const GUIText* text) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    if (rp == nullptr || text == nullptr || text->gt_Text == nullptr)
        return 0;
    const OpenedFont font(text->gt_TextAttr);
    if (font.get() == nullptr)
        return 0;
    TextFont* port_font = GetFont(rp);
    SetFont(rp, font.get());
    const int32_t width = TextLength(rp, text->gt_Text, -1);
    SetFont(rp, port_font);
    return width;
}

// Stores the word and answers the one it replaces.
OSMARK_API int32_t SetBltTerm(int32_t value) noexcept
{
    OSMARK_GUI_THREAD_ONLY();
    const int32_t previous = blt_term().value;
    blt_term().value = value;
    return previous;
}
}

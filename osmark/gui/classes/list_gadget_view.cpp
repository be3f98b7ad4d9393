// The gadget side of "listgclass": the child gadgets and images with their wiring, the
// geometry of header, entry area and scrollers, the layout, the drawing of frame, header,
// rows and grid, and the scrolling of the entry area by raster scrolls.

#include "gui/classes/list_gadget_view.h"

#include "gui/classes/gadget_classes_internal.h"

#include "osmark/bitmaps.h"
#include "osmark/blits.h"
#include "osmark/classes.h"
#include "osmark/drag_gadgets.h"
#include "osmark/fonts.h"
#include "osmark/formatted_text.h"
#include "osmark/frames.h"
#include "osmark/gadget_classes.h"
#include "osmark/gadgets.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/notify_classes.h"
#include "osmark/pointers.h"
#include "osmark/prop_gadgets.h"
#include "osmark/raster_ports.h"
#include "osmark/regions.h"
#include "osmark/tags.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace osmark::list {

namespace {

// Row drawing's copy of the buffer and its clip: raster operation "source copy".
constexpr uint32_t kSourceCopy = 0xCC0020;
// Mode passed to PushClipRect for the header and row clips. Each push is matched by a
// PopClipRegion on the same port.
constexpr int32_t kClipIntersect = 2;

// The maps of the children's notifications. The children keep pointers to them and
// only read them.
constexpr TagItem kLeftArrowMap[] = {{GA_ID, LISTGA_ColumnLeft}, {TagEnd, 0}};
// Each arrow button's GA_ID notification reaches the model as a step tag. apply steps only when
// the mapped value is 1 or more.
constexpr TagItem kUpArrowMap[] = {{GA_ID, LISTGA_LineUp}, {TagEnd, 0}};
constexpr TagItem kRightArrowMap[] = {{GA_ID, LISTGA_ColumnRight}, {TagEnd, 0}};
constexpr TagItem kDownArrowMap[] = {{GA_ID, LISTGA_LineDown}, {TagEnd, 0}};
// The scroller's own PGA values reach the model as the list's horizontal attributes;
// kToHorizontalMap below is the reverse map, used by the interconnection from the model back to
// the scroller.
constexpr TagItem kHorizontalMap[] = {{PGA_Top, LISTGA_Left},
                                      {PGA_Visible, LISTGA_HorizVisible},
                                      {PGA_Total, LISTGA_HorizTotal},
                                      {TagEnd, 0}};
// As kHorizontalMap, for the vertical scroller and the model's top, visible and total.
constexpr TagItem kVerticalMap[] = {
    {PGA_Top, LISTGA_Top}, {PGA_Visible, LISTGA_Visible}, {PGA_Total, LISTGA_Total}, {TagEnd, 0}};
// Used by connect_model for the model-to-scroller interconnection, so that clamped values from the
// model move the knob.
constexpr TagItem kToHorizontalMap[] = {{LISTGA_Left, PGA_Top},
                                        {LISTGA_HorizVisible, PGA_Visible},
                                        {LISTGA_HorizTotal, PGA_Total},
                                        {TagEnd, 0}};
constexpr TagItem kToVerticalMap[] = {
    {LISTGA_Top, PGA_Top}, {LISTGA_Visible, PGA_Visible}, {LISTGA_Total, PGA_Total}, {TagEnd, 0}};
// The divider's id and vertical position are dropped. Only its left edge reaches the list object,
// as LISTGA_DragPos.
constexpr TagItem kDividerMap[] = {
    {GA_ID, TagIgnore}, {GA_Left, LISTGA_DragPos}, {GA_Top, TagIgnore}, {TagEnd, 0}};

// Sign-extends through intptr_t, so a negative position such as a column scrolled off the left
// survives as tag data and reads back negative.
uintptr_t view_tag_word(int32_t value)
{
    return static_cast<uintptr_t>(static_cast<intptr_t>(value));
}

uintptr_t pointer_word(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}

// Column positions and widths come from callers: their sums are kept in 32 bits by
// saturating instead of wrapping.
int32_t saturated(int64_t value)
{
    // For example, a cell right of 2147483600 plus a gap of 100 gives INT32_MAX instead of a
    // negative position.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

Object* make_object(const char* name, const TagItem* tags)
{
    // No class pointer is given, so the class is looked up by its public name.
    return NewObjectA(nullptr, name, tags);
}

void set_quietly(Object* object, const TagItem* tags)
{
    if (object == nullptr)
        return;
    // No context is given, so the child changes its attributes without a port to draw into. A null
    // object is ignored, which lets callers pass a failed creation through.
    SetMsg message{OM_SET, const_cast<TagItem*>(tags), nullptr};
    DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

void add_member(Object* owner, Object* member)
{
    // Makes member a member of owner; for the model this is how interconnections are attached.
    MemberMsg message{OM_ADDMEMBER, member};
    DoMethodA(owner, reinterpret_cast<Msg*>(&message));
}

// A scroller's arrow buttons and knob track along its length.
struct ScrollerParts {
    // Start of the arrow at the start end of the scroller, as a coordinate along its length.
    int32_t start_arrow;
    int32_t end_arrow;
    int32_t track;
    // Length of each arrow; both arrows are the same length.
    int32_t arrow_length;
    // Length left for the knob track. It is 0 when fewer than 8 pixels remain, which makes
    // lay_out_scrollers hide the track.
    int32_t track_length;
};

ScrollerParts place_scroller(int32_t start, int32_t end, int32_t size, uint32_t placement)
{
    const int32_t length = end - start;
    ScrollerParts parts{};
    // Arrows take the scroller's thickness unless the length is under twice that; then they share
    // the length. For example, length 100 with size 16 gives arrows of 16 and a track of 68.
    // Length 20 gives arrows of 10 and a track of 0.
    parts.arrow_length = length < 2 * size ? length / 2 : size;
    parts.track_length = length - 2 * parts.arrow_length;
    if (parts.track_length < 8)
        parts.track_length = 0;
    const int32_t a = parts.arrow_length;
    switch (placement) {
    // Placement 2 puts both arrows at the start, followed by the track.
    case 2:
        parts.start_arrow = start;
        parts.end_arrow = start + a;
        parts.track = start + 2 * a;
        break;
    // Placement 3 puts the track between the arrows, one at each end.
    case 3:
        parts.start_arrow = start;
        parts.track = start + a;
        parts.end_arrow = end - a;
        break;
    // Any other placement puts the track first and both arrows together at the end.
    default:
        parts.track = start;
        parts.start_arrow = end - 2 * a;
        parts.end_arrow = end - a;
        break;
    }
    return parts;
}

uint32_t arrow_placement(const ListData& list)
{
    // Look 10 always puts arrows at both ends, whatever the flags say; otherwise kArrowsAtEnds is
    // checked before kArrowsBefore.
    if (list.look == kLook10)
        return 3;
    if ((list.flags & kArrowsAtEnds) != 0)
        return 3;
    if ((list.flags & kArrowsBefore) != 0)
        return 2;
    return 1;
}

// The boxes of the six scroller parts, in window coordinates, by child id.
struct PartBox {
    uint32_t id;
    int32_t left, top, width, height;
    bool horizontal;
};

// Both scrollers use scroller_size as their thickness. The horizontal one runs from the left edge
// to where the vertical one begins, and the vertical one stops above the horizontal one; margins
// count only when the scrollers are inset. The six boxes pair by id with the children in
// lay_out_scrollers.
void scroller_part_boxes(Object* object, const ListData& list, PartBox (&boxes)[6])
{
    const ListGeometry g = list_geometry(object, list);
    const bool inset = scrollers_inset(list);
    const int32_t ml = inset ? list.margin_left : 0;
    const int32_t mt = inset ? list.margin_top : 0;
    const int32_t mr = inset ? list.margin_right : 0;
    const int32_t mb = inset ? list.margin_bottom : 0;
    const int32_t size = list.scroller_size;
    const uint32_t placement = arrow_placement(list);
    const int32_t h_start = g.left + ml;
    const int32_t h_end = g.left + g.width - list.vert_scroller_width - mr;
    const int32_t h_y = g.top + g.height - list.horiz_scroller_height - mb;
    const int32_t v_start = g.top + mt;
    const int32_t v_end = g.top + g.height - list.horiz_scroller_height - mb;
    const int32_t v_x = g.left + g.width - list.vert_scroller_width - mr;
    const ScrollerParts h = place_scroller(h_start, h_end, size, placement);
    const ScrollerParts v = place_scroller(v_start, v_end, size, placement);
    boxes[0] = {kLeftArrowId, h.start_arrow, h_y, h.arrow_length, size, true};
    boxes[1] = {kUpArrowId, v_x, v.start_arrow, size, v.arrow_length, false};
    boxes[2] = {kRightArrowId, h.end_arrow, h_y, h.arrow_length, size, true};
    boxes[3] = {kDownArrowId, v_x, v.end_arrow, size, v.arrow_length, false};
    boxes[4] = {kHorizScrollerId, h.track, h_y, h.track_length, size, true};
    boxes[5] = {kVertScrollerId, v_x, v.track, size, v.track_length, false};
}

Object* make_arrow_button(ListData& list, uint32_t id, Object* image, const TagItem* map)
{
    // arrow_frame draws the button's frame and image is drawn inside it as its label. The button
    // notifies the model through map, never the list directly.
    const TagItem tags[] = {{GA_ID, id},
                            {GA_Image, pointer_word(list.arrow_frame)},
                            {GA_LabelImage, pointer_word(image)},
                            {GA_Immediate, 0},
                            {GA_RelVerify, 0},
                            {ICNA_Target, pointer_word(list.model)},
                            {ICNA_Map, pointer_word(map)},
                            {OBJA_NoRequester, 1},
                            {TagEnd, 0}};
    return make_object("frbuttonclass", tags);
}

Object* make_scroller(ListData& list, uint32_t id, uint32_t freedom, const TagItem* map)
{
    const TagItem tags[] = {{GA_ID, id},
                            {PGA_Freedom, freedom},
                            {ICNA_Target, pointer_word(list.model)},
                            {ICNA_Map, pointer_word(map)},
                            {OBJA_NoRequester, 1},
                            {TagEnd, 0}};
    // Only the id, freedom, target and map go in at creation. The remaining attributes are set
    // afterwards through set_quietly, which skips a scroller that failed to be made, so
    // make_scroller then returns nullptr.
    Object* scroller = make_object("propgclass", tags);
    const TagItem later[] = {{GA_RelVerify, 0}, {GA_Immediate, 1}, {GA_FollowMouse, 1},
                             {PGA_Total, 1},    {PGA_Visible, 1},  {PGA_Top, 0},
                             {TagEnd, 0}};
    set_quietly(scroller, later);
    return scroller;
}

// An interconnection from the model to target, added to the model's members.
[[nodiscard]] bool connect_model(ListData& list, Object* target, const TagItem* map)
{
    // With a null map, as make_children's last call gives, the model's tags reach target under
    // their own names.
    const TagItem tags[] = {{ICNA_Target, pointer_word(target)},
                            {ICNA_Map, pointer_word(map)},
                            {OBJA_NoRequester, 1},
                            {TagEnd, 0}};
    Object* connection = make_object("icclass", tags);
    // On failure nothing has been added to the model.
    if (connection == nullptr)
        return false;
    add_member(list.model, connection);
    return true;
}

// Links the gadget at the end of the child chain and makes it a member of the list.
void adopt_child(Object* object, ListData& list, Object* child, Gadget*& last)
{
    // The chain starts at list.first_child and follows gg_NextGadget. The order of adoption is the
    // order in which lay_out_scrollers places and render_list draws the children.
    Gadget* gadget = reinterpret_cast<Gadget*>(child);
    if (last == nullptr)
        list.first_child = gadget;
    else
        last->gg_NextGadget = gadget;
    last = gadget;
    // The child also becomes a member of the list object itself.
    add_member(object, child);
}

Colour pen(const ListData& list, int index)
{
    // index is a LISTPEN_ value read from the table of the current look.
    return pens_in_use(list)[index];
}

// ---- Begin and end of drawing -------------------------------------------------------------

// Hides the pointer and keeps the port's font for the time of a drawing step into the
// context's port. What the step calls out to (the pointer's overlay as it hides, the render
// hook, image objects, the port's backfill hook) may close the window, whose port goes
// with it, or dispose of the gadget: held tells, and the step ends there. The overlay
// draws again as the scope ends and the pointer shows: what follows the scope watches for
// itself.
class DrawingScope {
public:
    // m_held is built first so that it is already watching when m_hidden hides the pointer. The
    // font is read only if the window survived that.
    DrawingScope(RastPort* rp, const GadgetContext* context, Object* object)
        : m_held(context, object), m_hidden(context != nullptr ? context->gc_Window : nullptr),
          m_port(rp), m_font(rp != nullptr && !m_held.window_closed() ? GetFont(rp) : nullptr)
    {
    }
    // Runs before the members are destroyed, so the font goes back while the pointer is still
    // hidden. A port whose window closed is left alone.
    ~DrawingScope()
    {
        if (m_port != nullptr && m_font != nullptr && !m_held.window_closed())
            SetFont(m_port, m_font);
    }
    DrawingScope(const DrawingScope&) = delete;
    DrawingScope& operator=(const DrawingScope&) = delete;

    const NotifyingGadget& held() const { return m_held; }

private:
    NotifyingGadget m_held; // first: it watches the pointer's hiding too
    HiddenPointer m_hidden;
    RastPort* m_port;
    TextFont* m_font;
};

bool may_draw(const ListData& list, const Gadget& gadget)
{
    // A hidden gadget or a quiet list draws nothing, and the callers return before taking a
    // DrawingScope.
    return (gadget.gg_Flags & GFLG_HIDDEN) == 0 && (list.flags & kQuiet) == 0;
}

// Rows go into the buffer when there is one, else straight into the context's port.
RastPort* row_port(const ListData& list, RastPort* rp)
{
    return list.buffer_port != nullptr ? list.buffer_port : rp;
}

void copy_buffer(const ListData& list, const ListGeometry& g, RastPort* rp)
{
    // With no buffer, rows were drawn straight into rp and there is nothing to copy.
    if (list.buffer_port == nullptr || rp == nullptr)
        return;
    // The same box serves both ports, because make_buffer sets the buffer's origin so that window
    // coordinates address it.
    const RectangleBox box{g.inner_left, g.entry_top, g.inner_right, g.entry_bottom};
    ClipBlit(rp, &box, list.buffer_port, &box, kSourceCopy);
}

void fill_with_pattern(const ListData& list, RastPort* rp, const RectangleBox& box, Colour colour)
{
    // Empty or inverted boxes are skipped.
    if (box.x1 <= box.x0 || box.y1 <= box.y0)
        return;
    const ListRenderInfo& info = list.render_info;
    // A pattern with ColourNone is laid over what is already there; a pattern with a colour goes
    // over a fill in colour; no pattern means a plain fill.
    if (info.lri_Pattern == nullptr || info.lri_PatternColour != ColourNone)
        RectFill(rp, &box, colour);
    if (info.lri_Pattern != nullptr)
        BltPatternPt(rp, info.lri_Pattern, &box, info.lri_PatternColour, 0, info.lri_PatternX,
                     info.lri_PatternY);
}

// The space right of the last column, from its end and gap to the inner right edge.
void fill_right_of_columns(const ListData& list, const ListGeometry& g, RastPort* rp, int32_t top,
                           int32_t bottom)
{
    // Without a render hook draw_rows_to draws no rows, so the space beside them is left as it is
    // too.
    if (list.column_count <= 0 || list.hooks.render == nullptr)
        return;
    const ListCell& last = list.cells[list.column_count - 1];
    // A last column scrolled past the left edge makes the fill start at the inner left, so the
    // whole width is filled.
    const RectangleBox box{std::max(gap_end(last), g.inner_left), top, g.inner_right, bottom};
    fill_with_pattern(list, rp, box, pen(list, LISTPEN_BACK));
}

void draw_grid(const ListData& list, const ListGeometry& g, RastPort* rp)
{
    if ((list.flags & (kRowLines | kColumnLines)) == 0)
        return;
    // Row lines sit row_height below each row's top and repeat every pitch, so they fall in the
    // space between a row's cells and the next row.
    SetAPen(rp, pen(list, LISTPEN_GRID));
    if ((list.flags & kRowLines) != 0) {
        for (int32_t y = g.entry_top + list.row_height; y < g.entry_bottom; y += g.pitch) {
            Move(rp, g.inner_left, y);
            Draw(rp, g.inner_right - 1, y);
        }
    }
    if ((list.flags & kColumnLines) != 0) {
        for (int32_t i = 0; i < list.column_count; ++i) {
            if (!takes_room(list.columns[i]))
                continue;
            // Column lines are drawn at each room-taking column's gap end. Cells run left to
            // right, so the first one at or past the inner right ends the loop, and those scrolled
            // off the left are skipped.
            const int32_t x = gap_end(list.cells[i]);
            if (x >= g.inner_right)
                break;
            if (x < g.inner_left)
                continue;
            Move(rp, x, g.entry_top);
            Draw(rp, x, g.entry_bottom - 1);
        }
    }
}

// ---- Default renders --------------------------------------------------------------------

struct PenPair {
    Colour text;
    Colour back;
};

PenPair pens_for_state(const Colour* pens, int32_t state)
{
    // States 0, 1 and 2 are normal, marked and active rows, as draw_rows_to derives them; 10 is
    // added for a disabled gadget. So 12, disabled and active, gets the active pens.
    switch (state) {
    case 0:
    case 10:
        return {pens[LISTPEN_TEXT], pens[LISTPEN_BACK]};
    case 1:
    case 11:
        return {pens[LISTPEN_MARKEDTEXT], pens[LISTPEN_MARKEDBACK]};
    default:
        return {pens[LISTPEN_ACTIVETEXT], pens[LISTPEN_ACTIVEBACK]};
    }
}

// The value a cell shows: that of the cell at its data column, which the format keeps
// within the columns.
uintptr_t shown_value(const ListCell* cells, const ListCell& cell)
{
    // A cell without a data column (negative) shows 0, which draw_text and cell_parts treat as no
    // text or record.
    return cell.lce_DataColumn >= 0 ? cells[cell.lce_DataColumn].lce_Value : 0;
}

void fill_cell_background(const ListRenderInfo& info, RastPort* rp, const RectangleBox& box,
                          Colour back)
{
    // Same rule as fill_with_pattern, but it reads the pattern from the render info the hook was
    // given.
    if (box.x1 <= box.x0 || box.y1 <= box.y0)
        return;
    if (info.lri_Pattern == nullptr || info.lri_PatternColour != ColourNone)
        RectFill(rp, &box, back);
    if (info.lri_Pattern != nullptr)
        BltPatternPt(rp, info.lri_Pattern, &box, info.lri_PatternColour, 0, info.lri_PatternX,
                     info.lri_PatternY);
}

void draw_text(RastPort* rp, uintptr_t value, const RectangleBox& box, uint32_t flags)
{
    const char* text = reinterpret_cast<const char*>(value);
    // A null string draws nothing, and the box keeps whatever fill came before.
    if (text == nullptr)
        return;
    FText(rp, text, static_cast<uint32_t>(-1), &box, flags);
}

int32_t image_state_of_cell(int32_t state)
{
    // An active row (2) draws its image in the normal state; only marked rows draw selected.
    switch (state) {
    case 1:
        return ImageStateSelected;
    case 10:
    case 12:
        return ImageStateDisabled;
    case 11:
        return ImageStateDisabledSelected;
    default:
        return ImageStateNormal;
    }
}

// The parts of a cell record in drawing order.
struct CellParts {
    const char* text;
    int32_t gap;
    BitMap* bitmap;
    uintptr_t bitmap_extra; // transparent colour or mask
    bool masked;
    Object* image;
    bool text_first;
};

CellParts cell_parts(const ListCellRecord* record)
{
    // A null record gives empty parts, which measure to 0 by 0 and draw nothing.
    CellParts parts{};
    if (record == nullptr)
        return parts;
    const uintptr_t* w = record->lcr_Word;
    // Kind 1 and 4 are a bitmap alone, with 4 masked. Kinds 2, 3, 5 and 6 are text, gap and
    // bitmap, with 5 and 6 masked and 3 and 6 text first. Kind 7 is an image alone, and 8 and 9
    // are text, gap and image, with 9 text first. Any other kind is plain text in word 0.
    switch (record->lcr_Kind) {
    case 1:
        parts.bitmap = reinterpret_cast<BitMap*>(w[0]);
        parts.bitmap_extra = w[1];
        break;
    case 2:
    case 3:
    case 5:
    case 6:
        parts.text = reinterpret_cast<const char*>(w[0]);
        parts.gap = static_cast<int32_t>(w[1]);
        parts.bitmap = reinterpret_cast<BitMap*>(w[2]);
        parts.bitmap_extra = w[3];
        parts.masked = record->lcr_Kind >= 5;
        parts.text_first = record->lcr_Kind == 3 || record->lcr_Kind == 6;
        break;
    case 4:
        parts.bitmap = reinterpret_cast<BitMap*>(w[0]);
        parts.bitmap_extra = w[1];
        parts.masked = true;
        break;
    case 7:
        parts.image = reinterpret_cast<Object*>(w[0]);
        break;
    case 8:
    case 9:
        parts.text = reinterpret_cast<const char*>(w[0]);
        parts.gap = static_cast<int32_t>(w[1]);
        parts.image = reinterpret_cast<Object*>(w[2]);
        parts.text_first = record->lcr_Kind == 9;
        break;
    default:
        parts.text = reinterpret_cast<const char*>(w[0]);
        break;
    }
    return parts;
}

void picture_size(const CellParts& parts, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    // A bitmap takes precedence over an image; cell_parts never sets both.
    if (parts.bitmap != nullptr) {
        width = static_cast<int32_t>(GetBitMapAttr(parts.bitmap, BMA_Width));
        height = static_cast<int32_t>(GetBitMapAttr(parts.bitmap, BMA_Height));
    } else if (parts.image != nullptr) {
        uintptr_t w = 0;
        uintptr_t h = 0;
        GetAttr(IA_Width, parts.image, &w);
        GetAttr(IA_Height, parts.image, &h);
        width = static_cast<int32_t>(w);
        height = static_cast<int32_t>(h);
    }
}

void text_size(RastPort* rp, const char* text, uint32_t flags, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    if (text == nullptr)
        return;
    int32_t extent[2] = {};
    FTextExtent(rp, text, static_cast<uint32_t>(-1), extent, flags);
    width = extent[0];
    height = extent[1];
}

void measure_cell_record(RastPort* rp, const ListCellRecord* record, uint32_t flags, int32_t* size)
{
    const CellParts parts = cell_parts(record);
    int32_t tw = 0;
    int32_t th = 0;
    int32_t pw = 0;
    int32_t ph = 0;
    text_size(rp, parts.text, flags, tw, th);
    picture_size(parts, pw, ph);
    // The gap counts only between text and picture. For example, picture 16, gap 4 and text 40
    // measure 60 wide, and the height is the taller of the two.
    const bool combined =
        parts.text != nullptr && (parts.bitmap != nullptr || parts.image != nullptr);
    size[0] = combined ? pw + parts.gap + tw : pw + tw;
    size[1] = std::max(th, ph);
}

// Draws a picture cut to the box's width, centred vertically or showing its middle part.
void draw_picture(RastPort* rp, const CellParts& parts, int32_t x, const RectangleBox& box,
                  int32_t state, int32_t look, int32_t& drawn_width)
{
    int32_t width = 0;
    int32_t height = 0;
    picture_size(parts, width, height);
    // The picture is cut at the box's right edge, and that cut width is what the caller advances
    // by.
    width = std::min(width, box.x1 - x);
    drawn_width = width;
    if (width <= 0 || height <= 0)
        return;
    const int32_t box_height = box.y1 - box.y0;
    // A picture taller than the box shows its middle rows; a shorter one is centred. For example,
    // 20 high in a 12-pixel box shows source rows 4 to 16 at the box top, while 8 high is drawn 2
    // pixels down from row 0.
    const int32_t shown = std::min(height, box_height);
    const int32_t y = box.y0 + (box_height - shown) / 2;
    const int32_t source_y = (height - shown) / 2;
    if (parts.bitmap != nullptr) {
        const RectangleBox dest{x, y, x + width, y + shown};
        const RectangleBox source{0, source_y, width, source_y + shown};
        if (parts.masked)
            BltBitMapRastPortMask(rp, &dest, parts.bitmap, &source,
                                  reinterpret_cast<BitMap*>(parts.bitmap_extra));
        else
            BltBitMapRastPort(rp, &dest, parts.bitmap, &source,
                              static_cast<Colour>(parts.bitmap_extra));
        return;
    }
    ImageDrawMsg draw{
        IM_DRAWFRAME, rp,    x,    y, static_cast<uintptr_t>(image_state_of_cell(state)),
        look,         width, shown};
    DoMethodA(parts.image, reinterpret_cast<Msg*>(&draw));
}

void draw_cell_record(RastPort* rp, const ListCellRecord* record, RectangleBox box, uint32_t flags,
                      int32_t state, int32_t look)
{
    const CellParts parts = cell_parts(record);
    int32_t size[2] = {};
    measure_cell_record(rp, record, flags, size);
    const int32_t box_width = box.x1 - box.x0;
    // Centring or right alignment moves the box only when the content fits. Content too wide
    // starts at the left and is cut or dotted.
    if (size[0] > 0 && size[0] < box_width) {
        if ((flags & FT_CENTRE) != 0)
            box.x0 += (box_width - size[0]) / 2;
        else if ((flags & FT_RIGHT) != 0)
            box.x0 = box.x1 - size[0];
    }
    const bool has_picture = parts.bitmap != nullptr || parts.image != nullptr;
    int32_t x = box.x0;
    auto draw_text_part = [&]() {
        if (parts.text == nullptr || x >= box.x1)
            return;
        int32_t tw = 0;
        int32_t th = 0;
        text_size(rp, parts.text, flags, tw, th);
        const RectangleBox text_box{x, box.y0, box.x1, box.y1};
        // The alignment flags are dropped because the box was already moved for them. FT_DOTS
        // marks text cut at the box's right edge.
        FText(rp, parts.text, static_cast<uint32_t>(-1), &text_box,
              (flags & ~(FT_CENTRE | FT_RIGHT)) | FT_DOTS);
        x += tw + parts.gap;
    };
    auto draw_picture_part = [&]() {
        if (!has_picture || x >= box.x1)
            return;
        int32_t drawn = 0;
        draw_picture(rp, parts, x, box, state, look, drawn);
        x += drawn + parts.gap;
    };
    // Whichever part comes second starts after the first part's width plus the gap.
    if (parts.text_first) {
        draw_text_part();
        draw_picture_part();
    } else {
        draw_picture_part();
        draw_text_part();
    }
}

enum class CellContent {
    Text,
    Record
};

void default_render(Object*, ListRenderInfo* info, ListCell* cells, CellContent content)
{
    RastPort* rp = info->lri_RPort;
    if (rp == nullptr || cells == nullptr)
        return;
    const Colour* pens = info->lri_Pens;
    const int32_t end = info->lri_FirstColumn + info->lri_ColumnCount;
    // lri_FirstColumn and lri_ColumnCount pick the cells, so a single-column draw renders only
    // that cell.
    for (int32_t i = std::max(info->lri_FirstColumn, 0); i < end; ++i) {
        const ListCell& cell = cells[i];
        const uintptr_t value = shown_value(cells, cell);
        const RectangleBox box{cell.lce_Left, cell.lce_Top, cell.lce_Right, cell.lce_Bottom};
        // A popup cell is filled and drawn even when it has no width, and its text is centred both
        // ways whatever its own flags.
        if (info->lri_Popup != 0) {
            SetABDrMd(rp, pens[LISTPEN_TEXT], pens[LISTPEN_POPUPBACK], DrawModeTransparent);
            RectFill(rp, &box, pens[LISTPEN_POPUPBACK]);
            if (content == CellContent::Text)
                draw_text(rp, value, box, FT_FILL | FT_CENTRE | FT_VCENTRE);
            else
                draw_cell_record(rp, reinterpret_cast<const ListCellRecord*>(value), box,
                                 cell.lce_TextFlags, cell.lce_State, info->lri_Look);
            continue;
        }
        // Columns that take no room have left equal to right and are skipped.
        if (cell.lce_Left >= cell.lce_Right)
            continue;
        const PenPair pair = pens_for_state(pens, cell.lce_State);
        SetABDrMd(rp, pair.text, pair.back, DrawModeTransparent);
        fill_cell_background(*info, rp, box, pair.back);
        if (content == CellContent::Text)
            draw_text(rp, value, box, cell.lce_TextFlags | FT_DOTS);
        else
            draw_cell_record(rp, reinterpret_cast<const ListCellRecord*>(value), box,
                             cell.lce_TextFlags, cell.lce_State, info->lri_Look);
        // The gap after a cell takes the same background, so a marked row shows as one band.
        if (cell.lce_Gap > 0) {
            const RectangleBox gap{cell.lce_Right, cell.lce_Top, gap_end(cell), cell.lce_Bottom};
            fill_cell_background(*info, rp, gap, pair.back);
        }
    }
}

// The size of what the render info's first column shows, as text or as a cell record.
void measure_shown(const ListRenderInfo* info, const ListCell* cells, ListCellSize* size,
                   CellContent content)
{
    if (size == nullptr)
        return;
    *size = ListCellSize{0, 0};
    // Only the render info's first column is measured.
    const int32_t column = info->lri_FirstColumn;
    if (info->lri_RPort == nullptr || cells == nullptr || column < 0)
        return;
    const ListCell& cell = cells[column];
    const uintptr_t value = shown_value(cells, cell);
    int32_t measured[2] = {};
    if (content == CellContent::Text)
        text_size(info->lri_RPort, reinterpret_cast<const char*>(value), cell.lce_TextFlags,
                  measured[0], measured[1]);
    else
        measure_cell_record(info->lri_RPort, reinterpret_cast<const ListCellRecord*>(value),
                            cell.lce_TextFlags, measured);
    *size = ListCellSize{measured[0], measured[1]};
}

} // namespace

// ---- Defaults of the render and measure hooks -------------------------------------------

void text_render(Object* object, ListRenderInfo* info, ListCell* cells, uintptr_t)
{
    // The default render hook for string cells; the last argument is unused.
    default_render(object, info, cells, CellContent::Text);
}

// The default render hook for cells holding a ListCellRecord pointer.
void cell_render(Object* object, ListRenderInfo* info, ListCell* cells, uintptr_t)
{
    default_render(object, info, cells, CellContent::Record);
}

// The default measure hook for string cells; it writes the size into size.
void text_measure(Object*, ListRenderInfo* info, ListCell* cells, uintptr_t, ListCellSize* size)
{
    measure_shown(info, cells, size, CellContent::Text);
}

// The default measure hook for cell records.
void cell_measure(Object*, ListRenderInfo* info, ListCell* cells, uintptr_t, ListCellSize* size)
{
    measure_shown(info, cells, size, CellContent::Record);
}

// ---- Geometry -------------------------------------------------------------------------------

bool scrollers_inset(const ListData& list)
{
    // Look 10 always insets the scrollers, whatever the flags say.
    return (list.flags & kInsetScrollers) != 0 || list.look == kLook10;
}

const Colour* pens_in_use(const ListData& list)
{
    // The base look 10 draws with the library's table instead of the list's own pens.
    static const Colour look10_pens[LIST_PENS] = {
        ColourSystem(5),  ColourSystem(18), ColourSystem(13), ColourSystem(14),
        ColourSystem(5),  ColourSystem(18), ColourSystem(15), ColourSystem(18),
        ColourSystem(15), ColourSystem(13), ColourSystem(24)};
    return list.look == kLook10 ? look10_pens : list.pens;
}

int32_t gap_end(const ListCell& cell)
{
    // Where the cell's gap ends. Drawing of the gap background, column lines and the fill right of
    // the columns starts there.
    return saturated(int64_t{cell.lce_Right} + cell.lce_Gap);
}

int32_t column_end(const ListData& list, int32_t index)
{
    // Adds the column gap after the cell's own gap; the header frames of a column end there.
    return saturated(int64_t{gap_end(list.cells[index])} + list.column_gap);
}

ListGeometry list_geometry(Object* object, const ListData& list)
{
    const Gadget& gadget = gadget_of(object);
    ListGeometry g{};
    g.left = gadget.gg_LeftEdge;
    g.top = gadget.gg_TopEdge;
    g.width = gadget.gg_Width;
    g.height = gadget.gg_Height;
    g.inner_left = inner_left(object, list);
    g.inner_right = inner_right(object, list);
    g.entry_top = entries_top(object, list);
    g.entry_bottom = entries_bottom(object, list);
    // Kept at least 1, because callers divide by the pitch and step loops by it.
    g.pitch = std::max(row_pitch(list), 1);
    // Inset scrollers leave the header within the inner area. Otherwise it runs from the gadget's
    // left edge to the vertical scroller.
    if (scrollers_inset(list)) {
        g.header_top = g.top + list.margin_top;
        g.header_left = g.inner_left;
        g.header_right = g.inner_right;
    } else {
        g.header_top = g.top;
        g.header_left = g.left;
        g.header_right = g.left + g.width - list.vert_scroller_width;
    }
    return g;
}

// ---- Children ------------------------------------------------------------------------------

bool make_children(Class*, Object* object, ListData& list, GadgetContext*)
{
    // The arrow images are at most 8 pixels square and 4 pixels smaller than the scroller's
    // thickness.
    const int32_t image_size = std::min(list.scroller_size - 4, 8);
    for (uint32_t i = 0; i < 4; ++i) {
        const TagItem tags[] = {
            {IA_ScaleFlags, 0x13},
            {IA_Width, view_tag_word(image_size)},
            {IA_Height, view_tag_word(image_size)},
            {IA_Data, pointer_word(GetImage(static_cast<int32_t>(i)))},
            {IA_TransPen, BitMapTransparentColour(GetImage(static_cast<int32_t>(i)))},
            {OBJA_NoRequester, 1},
            {TagEnd, 0}};
        list.arrow_images[i] = make_object("scaleiclass", tags);
        // Any failure returns false at once. Objects made so far stay in the list's fields, in the
        // child chain and as members.
        if (list.arrow_images[i] == nullptr)
            return false;
    }
    Gadget* last = nullptr;
    struct Arrow {
        uint32_t id;
        uint32_t image;
        const TagItem* map;
    };
    // The image indices follow the GetImage order used above. The four buttons and the two
    // scrollers, in this order, form the whole child chain.
    const Arrow arrows[] = {{kLeftArrowId, 0, kLeftArrowMap},
                            {kUpArrowId, 1, kUpArrowMap},
                            {kRightArrowId, 2, kRightArrowMap},
                            {kDownArrowId, 3, kDownArrowMap}};
    for (const Arrow& arrow : arrows) {
        Object* button =
            make_arrow_button(list, arrow.id, list.arrow_images[arrow.image], arrow.map);
        if (button == nullptr)
            return false;
        adopt_child(object, list, button, last);
    }
    Object* horizontal = make_scroller(list, kHorizScrollerId, 2, kHorizontalMap);
    if (horizontal == nullptr)
        return false;
    adopt_child(object, list, horizontal, last);
    // Each scroller reports to the model and hears back from it. The second link is needed for the
    // model's clamped values to reach the knob.
    if (!connect_model(list, horizontal, kToHorizontalMap))
        return false;
    Object* vertical = make_scroller(list, kVertScrollerId, 4, kVerticalMap);
    if (vertical == nullptr)
        return false;
    adopt_child(object, list, vertical, last);
    if (!connect_model(list, vertical, kToVerticalMap))
        return false;
    const TagItem divider_tags[] = {{GA_ID, kDividerId},
                                    {DGA_Freedom, 2},
                                    {DGA_DragMode, 2},
                                    {ICNA_Target, pointer_word(object)},
                                    {ICNA_Map, pointer_word(kDividerMap)},
                                    {OBJA_NoRequester, 1},
                                    {TagEnd, 0}};
    // The divider and the edit gadget are not adopted into the chain, so lay_out_scrollers does
    // not place them and render_list's child loop does not draw them.
    list.divider_gadget = make_object("draggclass", divider_tags);
    if (list.divider_gadget == nullptr)
        return false;
    const TagItem edit_tags[] = {{GA_ID, kEditId},
                                 {GA_Image, pointer_word(list.edit_frame)},
                                 {GA_Hidden, 1},
                                 {OBJA_NoRequester, 1},
                                 {TagEnd, 0}};
    list.edit_gadget = make_object("strgclass", edit_tags);
    if (list.edit_gadget == nullptr)
        return false;
    // The last interconnection has no map, so the list object hears every announcement of the
    // model under the LISTGA_ names.
    return connect_model(list, object, nullptr);
}

// ---- Columns -----------------------------------------------------------------------------

void compute_column_positions(Object* object, ListData& list)
{
    if (list.column_count <= 0 || list.cells == nullptr)
        return;
    const ListGeometry g = list_geometry(object, list);
    const int32_t x0 = g.inner_left;
    // list.left is the horizontal scroll offset; the first column starts that many pixels left of
    // the inner edge.
    const int32_t s = list.left;
    for (int32_t i = 0; i < list.column_count; ++i) {
        ListCell& cell = list.cells[i];
        const bool room = takes_room(list.columns[i]);
        if (i == 0) {
            cell.lce_Left = saturated(int64_t{x0} - s);
        } else {
            const ListCell& previous = list.cells[i - 1];
            // A room-taking column starts after the previous column's right, its gap and the
            // column gap. For example, inner left 10, scroll 0, width 50, column gap 4 and gap 2
            // give column 0 the span 10 to 56, and column 1 starts at 62.
            if (room)
                cell.lce_Left =
                    saturated(int64_t{previous.lce_Right} + previous.lce_Gap + list.column_gap);
            else
                cell.lce_Left = saturated(int64_t{previous.lce_Right} +
                                          (i == list.column_count - 1 ? previous.lce_Gap : 0));
        }
        if (room)
            cell.lce_Right =
                saturated(int64_t{cell.lce_Left} + list.columns[i].lc_Width - list.column_gap);
        else if (i == 0)
            cell.lce_Right = saturated(int64_t{cell.lce_Left} - cell.lce_Gap - list.column_gap);
        else
            cell.lce_Right = cell.lce_Left;
    }
    // The first column other than 0 whose span holds the inner left becomes the first column
    // rendered. Column 0 is the default.
    list.first_column = 0;
    for (int32_t i = 1; i < list.column_count; ++i) {
        const ListCell& cell = list.cells[i];
        if (cell.lce_Left <= x0 && x0 <= column_end(list, i)) {
            list.first_column = i;
            break;
        }
    }
    ListRenderInfo& info = list.render_info;
    // A moving pattern follows the horizontal and vertical scroll; a fixed one stays anchored at
    // the entry area.
    if ((list.flags & kFixedPattern) == 0) {
        info.lri_PatternX = x0 - s;
        info.lri_PatternY = g.entry_top - list.top * g.pitch;
    } else {
        info.lri_PatternX = x0;
        info.lri_PatternY = g.entry_top;
    }
}

void stretch_columns(Object* object, ListData& list)
{
    if (list.column_count <= 0 || list.columns == nullptr)
        return;
    const ListGeometry g = list_geometry(object, list);
    const int32_t inner_width = g.inner_right - g.inner_left;
    // At most one round per column. Each round shares the free width equally among column 0 and
    // the room-taking columns, and clamps each column to its minimum and maximum.
    for (int32_t round = 0; round < list.column_count; ++round) {
        int64_t n = 1;
        int64_t used = list.columns[0].lc_Width;
        bool all_full = list.columns[0].lc_Width >= list.columns[0].lc_MaxWidth;
        for (int32_t i = 1; i < list.column_count; ++i) {
            if (!takes_room(list.columns[i]))
                continue;
            ++n;
            // Widths after the first also count the previous cell's gap. The column gap is not
            // counted, because it is already part of lc_Width.
            used += int64_t{list.columns[i].lc_Width} + list.cells[i - 1].lce_Gap;
            all_full = all_full && list.columns[i].lc_Width >= list.columns[i].lc_MaxWidth;
        }
        // A negative share narrows the columns. Division truncates toward zero, so a remainder
        // smaller than n ends the loop. For example, inner 300 with two columns of 100 gives 150
        // each, and the next round's share of 0 stops.
        const int64_t share = (inner_width - used) / n;
        if (share == 0 || all_full)
            return;
        for (int32_t i = 0; i < list.column_count; ++i) {
            if (i > 0 && !takes_room(list.columns[i]))
                continue;
            ListColumn& column = list.columns[i];
            int64_t width = column.lc_Width + share;
            width = std::min<int64_t>(width, column.lc_MaxWidth);
            width = std::max<int64_t>(width, column.lc_MinWidth);
            column.lc_Width = saturated(std::max<int64_t>(width, 0));
        }
    }
}

// ---- Layout --------------------------------------------------------------------------------

namespace {

void lay_out_scrollers(Object* object, ListData& list)
{
    PartBox boxes[6];
    scroller_part_boxes(object, list, boxes);
    for (Gadget* child = list.first_child; child != nullptr; child = child->gg_NextGadget) {
        for (const PartBox& box : boxes) {
            if (box.id != child->gg_GadgetID)
                continue;
            // A part is hidden when its scroller has no thickness or when the part has no length,
            // as a track under 8 pixels gets from place_scroller.
            const bool off =
                box.horizontal ? list.horiz_scroller_height == 0 : list.vert_scroller_width == 0;
            const int32_t length = box.horizontal ? box.width : box.height;
            const TagItem tags[] = {{GA_Left, view_tag_word(box.left)},
                                    {GA_Top, view_tag_word(box.top)},
                                    {GA_Width, view_tag_word(box.width)},
                                    {GA_Height, view_tag_word(box.height)},
                                    {GA_Look, view_tag_word(gadget_of(object).gg_Look)},
                                    {GA_Hidden, off || length <= 0 ? 1u : 0u},
                                    {TagEnd, 0}};
            // Set quietly: the children draw only in render_list's redraw.
            set_quietly(reinterpret_cast<Object*>(child), tags);
        }
    }
}

void make_buffer(ListData& list, const Gadget& gadget)
{
    // Unbuffered lists drop any buffer they had, so row_port falls back to the window's port.
    if (list.buffered == 0) {
        free_buffer(list);
        return;
    }
    const bool too_small =
        list.buffer_bitmap == nullptr ||
        static_cast<int32_t>(GetBitMapAttr(list.buffer_bitmap, BMA_Width)) < gadget.gg_Width ||
        static_cast<int32_t>(GetBitMapAttr(list.buffer_bitmap, BMA_Height)) < gadget.gg_Height;
    if (too_small) {
        free_buffer(list);
        // The 50 spare pixels each way let small growth reuse the bitmap. A smaller gadget keeps a
        // larger buffer.
        list.buffer_bitmap = AllocBitMap(gadget.gg_Width + 50, gadget.gg_Height + 50, nullptr);
        if (list.buffer_bitmap == nullptr)
            return;
        list.buffer_port = AllocBitMapRastPort(list.buffer_bitmap);
        // If the port cannot be made, the bitmap is freed too, leaving no buffer at all rather
        // than half of one.
        if (list.buffer_port == nullptr) {
            FreeBitMap(list.buffer_bitmap);
            list.buffer_bitmap = nullptr;
            return;
        }
    }
    // The offset makes the gadget's window position draw at the bitmap's top left.
    SetRastPortOrigin(list.buffer_port, -gadget.gg_LeftEdge, -gadget.gg_TopEdge);
}

} // namespace

void free_buffer(ListData& list)
{
    if (list.buffer_port != nullptr)
        FreeBitMapRastPort(list.buffer_port);
    if (list.buffer_bitmap != nullptr)
        FreeBitMap(list.buffer_bitmap);
    // Either part may already be null, and both end null.
    list.buffer_port = nullptr;
    list.buffer_bitmap = nullptr;
}

void lay_out(Object* object, ListData& list, GadgetContext* context)
{
    Gadget& gadget = *reinterpret_cast<Gadget*>(object);
    // The look is settled first, because the pens, geometry and arrow placement that follow depend
    // on it.
    list.look = GetBaseLook(gadget.gg_Look);
    list.render_info.lri_Pens = const_cast<Colour*>(pens_in_use(list));
    list.render_info.lri_Look = list.look;
    lay_out_scrollers(object, list);
    if ((list.flags & kStretch) != 0)
        stretch_columns(object, list);
    make_buffer(list, gadget);
    // The model tells the new values on at once, to the list's target too: what hears them
    // may close the window (the layout goes on without it) or dispose of the list.
    const NotifyingGadget held(context, object);
    send_horizontal(object, list, context);
    if (held.gadget_freed())
        return;
    compute_column_positions(object, list);
    send_visible_rows(object, list, held.context());
    if (held.gadget_freed())
        return;
    const ListGeometry g = list_geometry(object, list);
    // The divider spans the header's height. Its drag range ends 5 pixels past the inner right.
    const TagItem divider[] = {{GA_Top, view_tag_word(g.top)},
                               {GA_Width, 10},
                               {GA_Height, view_tag_word(list.header_height)},
                               {DGA_DragLeftEdge, view_tag_word(g.inner_left)},
                               {DGA_DragRightEdge, view_tag_word(g.inner_right + 5)},
                               {GA_Look, view_tag_word(gadget.gg_Look)},
                               {TagEnd, 0}};
    set_quietly(list.divider_gadget, divider);
    if (held.gadget_freed())
        return;
    // Recorded only once the layout has finished; a list disposed of meanwhile returned earlier.
    list.known_width = gadget.gg_Width;
    list.known_height = gadget.gg_Height;
}

// ---- Header -------------------------------------------------------------------------------

namespace {

const char* title_of(const ListData& list, int32_t data_column)
{
    if (list.titles == nullptr || data_column < 0)
        return nullptr;
    // A title is found only when every title up to data_column is present and within the columns;
    // the array ends at the first null. For example, titles "A", null, "C" give no title for data
    // column 2.
    for (int32_t i = 0; i <= data_column; ++i) {
        if (i >= list.column_count || list.titles[i] == nullptr)
            return nullptr;
    }
    return list.titles[data_column];
}

void draw_title(const ListData& list, RastPort* rp, int32_t index, int32_t frame_left, int32_t top,
                bool pressed)
{
    const ListCell& cell = list.cells[index];
    const int32_t right = column_end(list, index);
    const SizeBox frame{frame_left, top, right - frame_left, list.header_height};
    DrawFrameBox(rp, &frame, 2, pressed ? 1u : 0u, pen(list, LISTPEN_TITLEBACK));
    const char* title = title_of(list, cell.lce_DataColumn);
    if (title == nullptr)
        return;
    // A pressed title's text moves one pixel right and down inside its frame.
    const int32_t shift = pressed ? 1 : 0;
    const RectangleBox box{cell.lce_Left + shift, top + shift, right + shift,
                           top + list.header_height + shift};
    SetABDrMd(rp, pen(list, LISTPEN_TITLETEXT), pen(list, LISTPEN_TITLEBACK), DrawModeTransparent);
    FText(rp, title, static_cast<uint32_t>(-1), &box, FT_CLIP | FT_DOTS | FT_CENTRE | FT_VCENTRE);
}

} // namespace

void draw_header(Object* object, ListData& list, GadgetContext* context, int32_t only, bool pressed)
{
    Gadget& gadget = *reinterpret_cast<Gadget*>(object);
    if (context == nullptr || context->gc_RPort == nullptr || list.titles == nullptr ||
        list.header_height <= 0 || list.cells == nullptr || !may_draw(list, gadget))
        return;
    RastPort* rp = context->gc_RPort;
    DrawingScope scope(rp, context, object);
    if (scope.held().gone())
        return;
    // A font opened from the gadget's attributes is used only for the titles; the kept font goes
    // back and the opened one is closed at the end.
    TextFont* const kept_font = GetFont(rp);
    TextFont* font = gadget.gg_TextAttr != nullptr ? OpenFont(gadget.gg_TextAttr) : nullptr;
    if (font != nullptr)
        SetFont(rp, font);
    const ListGeometry g = list_geometry(object, list);
    // A title that reaches past the header stays out of the scroller beside it.
    const RectangleBox header{g.header_left, g.header_top, g.header_right,
                              g.header_top + list.header_height};
    PushClipRect(rp, &header, kClipIntersect);
    bool first = true;
    bool reached_end = false;
    int32_t last_end = g.header_left;
    // A negative only draws every title. Otherwise only that column's title is drawn, pressed or
    // not, while the loop still tracks the positions of the others.
    for (int32_t i = 0; i < list.column_count; ++i) {
        if (!takes_room(list.columns[i]))
            continue;
        const ListCell& cell = list.cells[i];
        const int32_t end = column_end(list, i);
        // Columns ending left of the gadget are skipped, and the first one drawn has its frame
        // stretched back to the header's left edge.
        if (end < g.left)
            continue;
        const int32_t frame_left = first ? g.header_left : cell.lce_Left;
        first = false;
        if (only < 0 || only == i)
            draw_title(list, rp, i, frame_left, g.header_top, only == i && pressed);
        last_end = end;
        if (end > g.header_right) {
            reached_end = true;
            break;
        }
    }
    // Space right of the last title is filled and edged only on a full draw, and only when no
    // title reached past the header.
    if (!reached_end && only < 0 && last_end < g.header_right) {
        const RectangleBox rest{last_end, g.header_top, g.header_right,
                                g.header_top + list.header_height};
        RectFill(rp, &rest, pen(list, LISTPEN_TITLEBACK));
        const SizeBox edge{last_end, g.header_top, g.header_right - last_end, list.header_height};
        DrawFrameEdge(rp, &edge, 2, 0, 0x0D);
    }
    PopClipRegion(rp);
    if (font != nullptr) {
        if (kept_font != nullptr)
            SetFont(rp, kept_font);
        CloseFont(font);
    }
}

// ---- Rows ----------------------------------------------------------------------------------

void draw_rows_to(Object* object, ListData& list, GadgetContext* context, RastPort* target,
                  int32_t first, int32_t count, int32_t column, int32_t state,
                  const RectangleBox* box)
{
    Gadget& gadget = *reinterpret_cast<Gadget*>(object);
    if (target == nullptr || list.cells == nullptr || list.column_count <= 0)
        return;
    const ListGeometry g = list_geometry(object, list);
    const int32_t visible = visible_rows(object, list);
    int32_t y = g.entry_top + (first - list.top) * g.pitch;
    // Without a box, rows are placed relative to list.top and limited to visible plus one, the
    // partly shown last row. A first row off that range draws nothing.
    if (box == nullptr) {
        if (first < list.top || first > list.top + visible)
            return;
        if (count < 0 || count > visible + 1)
            count = visible + 1;
    } else {
        // With a box, rows start at the box's top, and count is cut to the entries that remain.
        count = std::min(count, list.entry_count - first);
        y = box->y0;
    }
    // A box moves the cells sideways for the time of the drawing.
    int32_t shift = 0;
    int32_t saved_right = 0;
    // A column out of range means the last column; its right edge is the one stretched to the box.
    const int32_t end_column =
        column < 0 || column >= list.column_count ? list.column_count - 1 : column;
    if (box != nullptr) {
        // Every cell moves so that column 0 starts at the box's left. For example, a list scrolled
        // to put column 0 at -20, with a box at 100, shifts each cell by 120.
        shift = saturated(int64_t{box->x0} - list.cells[0].lce_Left);
        for (int32_t i = 0; i < list.column_count; ++i) {
            list.cells[i].lce_Left = saturated(int64_t{list.cells[i].lce_Left} + shift);
            list.cells[i].lce_Right = saturated(int64_t{list.cells[i].lce_Right} + shift);
        }
        saved_right = list.cells[end_column].lce_Right;
        list.cells[end_column].lce_Right = box->x1;
    }
    const RectangleBox area{g.inner_left, g.entry_top, g.inner_right, g.entry_bottom};
    // The render hook, and the image objects that the built-in ones draw, may close the
    // window or dispose of the list: the rows end there.
    const NotifyingGadget held(context, object);
    PushClipRect(target, &area, kClipIntersect);
    RectangleBox clip{};
    // With any other result no rows are drawn, but the clip is still popped below.
    if (GetClipArea(target, &clip) == 1) {
        SetDrMd(target, DrawModeTransparent);
        if (list.font != nullptr)
            SetFont(target, list.font);
        ListRenderInfo& info = list.render_info;
        info.lri_Window = context != nullptr ? context->gc_Window : nullptr;
        info.lri_RPort = target;
        info.lri_Pens = const_cast<Colour*>(pens_in_use(list));
        info.lri_Look = list.look;
        info.lri_Popup = 0;
        // A valid column renders alone. Otherwise a box renders from column 0, and the window from
        // the first column that reaches the inner left.
        if (column >= 0 && column < list.column_count) {
            info.lri_FirstColumn = column;
            info.lri_ColumnCount = 1;
        } else {
            info.lri_FirstColumn = box != nullptr ? 0 : list.first_column;
            info.lri_ColumnCount = list.column_count - info.lri_FirstColumn;
        }
        const bool disabled = (gadget.gg_Flags & GFLG_DISABLED) != 0;
        for (int32_t row = 0; row < count && list.hooks.render != nullptr; ++row) {
            const int32_t entry = first + row;
            const int32_t top = y + row * g.pitch;
            // Past the entries, the rest of the area is filled with the background and the loop
            // stops.
            if (entry < 0 || entry >= list.entry_count) {
                const RectangleBox below{g.inner_left, top, g.inner_right, g.entry_bottom};
                fill_with_pattern(list, target, below, pen(list, LISTPEN_BACK));
                break;
            }
            fill_cell_values(object, list, entry);
            const uint32_t flags = list.entries[entry]->le_Flags;
            int32_t row_state = state;
            // A negative state derives each row's own state; a marked, disabled row becomes 11. A
            // given state applies to every row as it is.
            if (row_state < 0) {
                row_state = (flags & LISTENTRY_MARKED) != 0   ? 1
                            : (flags & LISTENTRY_ACTIVE) != 0 ? 2
                                                              : 0;
                if (disabled)
                    row_state += 10;
            }
            for (int32_t i = 0; i < list.column_count; ++i) {
                list.cells[i].lce_State = row_state;
                list.cells[i].lce_Top = top;
                // Cells are row_height high. The rest of the pitch is left for the grid.
                list.cells[i].lce_Bottom = top + list.row_height;
                list.cells[i].lce_Extra = 0;
            }
            info.lri_Row = entry;
            list.hooks.render(object, &info, list.cells, list.user_data);
            if (held.gone())
                break;
        }
        if (held.gadget_freed())
            return;
        if (disabled && !held.window_closed()) {
            // A disabled gadget is ghosted over the rows drawn, across the gadget's full width,
            // down to the entry area's bottom at most.
            const int32_t bottom = std::min(y + count * g.pitch, g.entry_bottom);
            __GhostArea(target, g.left, y, g.left + g.width - 1, bottom - 1,
                        pen(list, LISTPEN_BACK));
        }
    }
    if (held.gadget_freed())
        return;
    // The list's own buffer outlives a window closed meanwhile; the window's port does not.
    if (!held.window_closed() || target == list.buffer_port)
        PopClipRegion(target);
    if (box != nullptr) {
        // The stretched right edge is restored before the layout runs again.
        list.cells[end_column].lce_Right = saved_right;
        // The cells are laid out again rather than moved back, so that a shift that
        // saturated leaves no trace.
        compute_column_positions(object, list);
    }
}

// Draws rows of the entry area as the list methods and scrolls need: into the buffer when
// there is one, then the copy.
void draw_rows(Object* object, ListData& list, GadgetContext* context, int32_t first, int32_t count)
{
    Gadget& gadget = *reinterpret_cast<Gadget*>(object);
    // These are the same checks render_list makes, so draw_rows and render_list draw under the
    // same conditions.
    if (context == nullptr || context->gc_RPort == nullptr || !may_draw(list, gadget))
        return;
    RastPort* rp = context->gc_RPort;
    DrawingScope scope(rp, context, object);
    if (scope.held().gone())
        return;
    RastPort* target = row_port(list, rp);
    draw_rows_to(object, list, context, target, first, count, -1, -1, nullptr);
    if (scope.held().gone())
        return;
    const ListGeometry g = list_geometry(object, list);
    // A moving pattern needs the space beside the drawn rows refilled, clamped to the entry area.
    // A fixed one was drawn whole by render_list and stays.
    if ((list.flags & kFixedPattern) == 0) {
        const int32_t top = g.entry_top + (first - list.top) * g.pitch;
        fill_right_of_columns(list, g, target, std::max(top, g.entry_top),
                              std::min(top + count * g.pitch, g.entry_bottom));
    }
    // The grid goes over the whole area each time, because the rows just drawn covered part of it.
    draw_grid(list, g, target);
    copy_buffer(list, g, rp);
}

// ---- Render -------------------------------------------------------------------------------

namespace {

// The frame may be an image object of the caller's, and the erase calls the port's backfill
// hook, the window's: either may close the window or dispose of the list, and the frame
// ends there (held tells).
void draw_frame(Object* object, ListData& list, RastPort* rp, const NotifyingGadget& held)
{
    Gadget& gadget = *reinterpret_cast<Gadget*>(object);
    const ListGeometry g = list_geometry(object, list);
    // The frame leaves out the header and the scrollers, except when the scrollers are inset; then
    // it takes the whole gadget.
    SizeBox box{g.left, g.top + list.header_height, g.width - list.vert_scroller_width,
                g.height - list.horiz_scroller_height - list.header_height};
    if (scrollers_inset(list))
        box = SizeBox{g.left, g.top, g.width, g.height};
    auto* render = static_cast<Image*>(gadget.gg_GadgetRender);
    // A gadget without its own render uses the list's border frame. A render that is an object is
    // drawn as a frame of the box's size, and any other render as an image at the gadget's corner.
    Object* frame = render == nullptr ? list.border_frame : nullptr;
    if (osmark::is_object(render))
        frame = reinterpret_cast<Object*>(render);
    if (frame != nullptr) {
        ImageDrawMsg draw{IM_DRAWFRAME, rp,           box.sb_Left,  box.sb_Top, 0,
                          list.look,    box.sb_Width, box.sb_Height};
        DoMethodA(frame, reinterpret_cast<Msg*>(&draw));
    } else if (render != nullptr) {
        DrawImageState(rp, render, g.left, g.top, 0);
    }
    if (held.gone())
        return;
    // The corner where the two scrollers meet belongs to neither of them, and is erased.
    if (list.vert_scroller_width > 0 && list.horiz_scroller_height > 0) {
        const int32_t x = g.left + g.width - list.vert_scroller_width -
                          (scrollers_inset(list) ? list.margin_right : 0);
        const int32_t y = g.top + g.height - list.horiz_scroller_height -
                          (scrollers_inset(list) ? list.margin_bottom : 0);
        EraseRect(rp, x, y, x + list.vert_scroller_width - 1, y + list.horiz_scroller_height - 1);
    }
}

} // namespace

void render_list(Object* object, ListData& list, GadgetContext* context, uint32_t mode)
{
    Gadget& gadget = *reinterpret_cast<Gadget*>(object);
    RastPort* rp = context != nullptr ? context->gc_RPort : nullptr;
    // Modes other than redraw and update draw nothing.
    if ((mode != GREDRAW_REDRAW && mode != GREDRAW_UPDATE) || rp == nullptr ||
        !may_draw(list, gadget))
        return;
    // A change of look since the last layout lays the list out again before drawing.
    if (GetBaseLook(gadget.gg_Look) != list.look) {
        // The layout tells the model's values on, and what hears them may close the window
        // or dispose of the list.
        const NotifyingGadget held(context, object);
        lay_out(object, list, context);
        if (held.gone())
            return;
    }
    DrawingScope scope(rp, context, object);
    const NotifyingGadget& held = scope.held();
    if (held.gone())
        return;
    const ListGeometry g = list_geometry(object, list);
    // A full redraw also draws the frame, the children and the header; an update draws only the
    // entry area.
    if (mode == GREDRAW_REDRAW) {
        draw_frame(object, list, rp, held);
        if (held.gone())
            return;
        gpRender child_render{GM_RENDER, context, rp, mode};
        for (Gadget* child = list.first_child; child != nullptr; child = child->gg_NextGadget) {
            DoMethodA(reinterpret_cast<Object*>(child), reinterpret_cast<Msg*>(&child_render));
            if (held.gone())
                return;
        }
        draw_header(object, list, context, -1, false);
        if (held.gone())
            return;
    }
    RastPort* target = row_port(list, rp);
    const int32_t visible = visible_rows(object, list);
    draw_rows_to(object, list, context, target, list.top, visible + 1, -1, -1, nullptr);
    if (held.gone())
        return;
    // A fixed pattern beside the columns does not change with an update, so it is filled only on a
    // full redraw.
    if ((list.flags & kFixedPattern) == 0 || mode == GREDRAW_REDRAW)
        fill_right_of_columns(list, g, target, g.entry_top, g.entry_bottom);
    draw_grid(list, g, target);
    copy_buffer(list, g, rp);
    // The edit gadget is drawn only while it is the active part, over the rows just drawn.
    if (list.edit_gadget != nullptr && list.active_part == pointer_word(list.edit_gadget)) {
        gpRender edit_render{GM_RENDER, context, rp, mode};
        DoMethodA(list.edit_gadget, reinterpret_cast<Msg*>(&edit_render));
    }
}

// ---- Scrolling ----------------------------------------------------------------------------

void scroll_to_top(Object* object, ListData& list, GadgetContext* context, int32_t new_top)
{
    Gadget& gadget = *reinterpret_cast<Gadget*>(object);
    // A positive d means rows from earlier in the list come into view.
    const int32_t d = list.top - new_top;
    // The edit hook, told of the edit's end, may close the window (the list scrolls without
    // drawing) or dispose of the list.
    const NotifyingGadget held(context, object);
    // Editing ends before the list moves, so the edited row and its gadget do not part.
    end_edit(object, list, context);
    if (held.gadget_freed())
        return;
    context = held.context();
    const int32_t visible = visible_rows(object, list);
    const bool fixed_pattern =
        (list.flags & kFixedPattern) != 0 && list.render_info.lri_Pattern != nullptr;
    // The new top and column positions hold even when nothing can be drawn.
    list.top = new_top;
    compute_column_positions(object, list);
    if (d == 0 || context == nullptr || context->gc_RPort == nullptr || !may_draw(list, gadget))
        return;
    // A shift of a whole page or more, or a fixed pattern, which cannot move with the rows,
    // redraws the entry area instead of scrolling it.
    if (std::abs(d) >= visible || fixed_pattern) {
        render_list(object, list, context, GREDRAW_UPDATE);
        return;
    }
    const ListGeometry g = list_geometry(object, list);
    RastPort* rp = context->gc_RPort;
    RastPort* target = row_port(list, rp);
    const RectangleBox area{g.inner_left, g.entry_top, g.inner_right, g.entry_bottom};
    {
        DrawingScope scope(rp, context, object);
        if (scope.held().gone())
            return;
        ScrollRaster(target, 0, d * g.pitch, &area, nullptr);
    }
    if (held.gone())
        return;
    // Only the rows uncovered by the scroll are drawn. For example, a top going from 10 to 13 with
    // 8 rows visible gives d -3 and draws rows 18 to 21, the formerly partial row 18 included.
    if (d > 0)
        draw_rows(object, list, context, new_top, d);
    else
        draw_rows(object, list, context, new_top + visible + d, -d + 1);
}

void scroll_to_left(Object* object, ListData& list, GadgetContext* context, int32_t new_left)
{
    Gadget& gadget = *reinterpret_cast<Gadget*>(object);
    const int32_t d = list.left - new_left;
    // As for the top.
    const NotifyingGadget held(context, object);
    end_edit(object, list, context);
    if (held.gadget_freed())
        return;
    context = held.context();
    list.left = new_left;
    compute_column_positions(object, list);
    if (d == 0 || context == nullptr || context->gc_RPort == nullptr || !may_draw(list, gadget))
        return;
    const ListGeometry g = list_geometry(object, list);
    // The raster is scrolled sideways only when there is no fixed pattern to keep in place and the
    // shift is no wider than the entry area.
    const bool moving_or_none =
        (list.flags & kFixedPattern) == 0 || list.render_info.lri_Pattern == nullptr;
    if (moving_or_none && std::abs(d) <= g.inner_right - g.inner_left) {
        RastPort* rp = context->gc_RPort;
        const RectangleBox area{g.inner_left, g.entry_top, g.inner_right, g.entry_bottom};
        {
            DrawingScope scope(rp, context, object);
            if (scope.held().gone())
                return;
            ScrollRaster(row_port(list, rp), d, 0, &area, nullptr);
        }
        if (held.gone())
            return;
        // After a sideways scroll every visible row is drawn again, not only the uncovered strip.
        draw_rows(object, list, context, list.top, visible_rows(object, list) + 1);
        return;
    }
    render_list(object, list, context, GREDRAW_UPDATE);
}

void scroll_rows(Object* object, ListData& list, GadgetContext* context, int32_t from_y, int32_t dy)
{
    Gadget& gadget = *reinterpret_cast<Gadget*>(object);
    if (dy == 0 || context == nullptr || context->gc_RPort == nullptr || !may_draw(list, gadget))
        return;
    const ListGeometry g = list_geometry(object, list);
    // Only the part of the entry area from from_y down moves; the rows above it stay.
    const int32_t top = std::max(from_y, g.entry_top);
    if (top >= g.entry_bottom)
        return;
    RastPort* rp = context->gc_RPort;
    const RectangleBox area{g.inner_left, top, g.inner_right, g.entry_bottom};
    // The pointer's overlay, drawn as the pointer shows again after the scroll, may close
    // the window or dispose of the list: no rows come in then.
    const NotifyingGadget held(context, object);
    {
        DrawingScope scope(rp, context, object);
        if (scope.held().gone())
            return;
        ScrollRaster(row_port(list, rp), 0, dy, &area, nullptr);
    }
    if (held.gone())
        return;
    // The rows uncovered, rounded up. For example, dy 10 with pitch 8 gives 2.
    const int32_t rows = (std::abs(dy) + g.pitch - 1) / g.pitch;
    if (dy > 0) {
        // Moving down uncovers rows at from_y, starting with the row under that line.
        draw_rows(object, list, context, list.top + (top - g.entry_top) / g.pitch, rows);
        return;
    }
    // Rows moved up: those uncovered at the bottom come in, the partly shown one too.
    const int32_t first_uncovered = list.top + (g.entry_bottom + dy - g.entry_top) / g.pitch;
    draw_rows(object, list, context, std::max(first_uncovered, list.top), rows + 1);
}

uintptr_t draw_rows_into(Object* object, ListData& list, GadgetContext* context,
                         const lmDrawRows& message)
{
    // Without a context the result is all bits set; every other case answers 0, drawn or not.
    if (context == nullptr)
        return static_cast<uintptr_t>(-1);
    Gadget& gadget = *reinterpret_cast<Gadget*>(object);
    if (context->gc_RPort == nullptr || !may_draw(list, gadget))
        return 0;
    RastPort* rp = context->gc_RPort;
    DrawingScope scope(rp, context, object);
    if (scope.held().gone())
        return 0;
    const auto column = static_cast<int32_t>(message.lmd_Column);
    const auto state = static_cast<int32_t>(message.lmd_State);
    // Rows go straight into the context's port, with no buffer, grid or copy. A negative column
    // means all columns, and the message's box and state are passed unchanged.
    draw_rows_to(object, list, context, rp, static_cast<int32_t>(message.lmd_Entry),
                 static_cast<int32_t>(message.lmd_Count), column < 0 ? -1 : column, state,
                 message.lmd_Box);
    return 0;
}

} // namespace osmark::list

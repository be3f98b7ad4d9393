// Creation, set, update and get of list gadgets, the choice between the text and the
// cell hooks, and the built-in hooks of the data side.

#include "gui/classes/list_gadget_attributes.h"

#include "gui/classes/class_instance.h"
#include "gui/classes/gadget_classes_internal.h"
#include "gui/classes/list_gadget_internal.h"
#include "osmark/gadget_classes.h"
#include "osmark/image_drawing.h"
#include "osmark/images.h"
#include "osmark/notify_classes.h"
#include "osmark/strings.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace osmark::list {

// ---- Built-in hooks ---------------------------------------------------------------------------

int32_t text_compare(Object*, int32_t, uint32_t state, uintptr_t a, uintptr_t b, uintptr_t)
{
    // Swapping the operands for a descending column reverses the order without changing the
    // comparison itself; a and b are the stored values, which text_construct makes into C strings.
    const auto* first = reinterpret_cast<const char*>(a);
    const auto* second = reinterpret_cast<const char*>(b);
    return (state & LISTCOL_DESCENDING) != 0 ? StriCmp(second, first) : StriCmp(first, second);
}

namespace {

// The text of a cell record of a kind that sorts by text, else NULL.
const char* record_text(uintptr_t value)
{
    // A null record, or a record of any kind other than the four text-bearing ones, gives NULL so
    // that cell_compare can rank it apart from records that have text.
    const auto* record = reinterpret_cast<const ListCellRecord*>(value);
    if (record == nullptr)
        return nullptr;
    switch (record->lcr_Kind) {
    case LISTCELL_TEXT:
    case LISTCELL_BITMAPTEXT:
    case LISTCELL_MASKEDTEXT:
    case LISTCELL_IMAGETEXT:
        return reinterpret_cast<const char*>(record->lcr_Word[0]);
    default:
        return nullptr;
    }
}

}

// Records are ranked by their text, and records without text are grouped at one end. For example,
// ascending with a text-less a and a texted b gives 1, so a sorts after b; descending gives -1, so
// a comes first. Two text-less records compare equal. When both have text, text_compare applies
// the descending flag itself.
int32_t cell_compare(Object* object, int32_t column, uint32_t state, uintptr_t a, uintptr_t b,
                     uintptr_t user_data)
{
    const char* first = record_text(a);
    const char* second = record_text(b);
    const bool descending = (state & LISTCOL_DESCENDING) != 0;
    if (first == nullptr && second == nullptr)
        return 0;
    // A record without text sorts after one with text, before it when descending.
    if (first == nullptr)
        return descending ? -1 : 1;
    if (second == nullptr)
        return descending ? 1 : -1;
    return text_compare(object, column, state, reinterpret_cast<uintptr_t>(first),
                        reinterpret_cast<uintptr_t>(second), user_data);
}

// The item is copied into the list's pool, so the list owns the copy and the caller may reuse its
// string. A null item is stored as a copy of an empty string. For example, "abc" has length 3 and
// takes 4 bytes with its terminator. The result is 0 when the allocation fails, or when length
// plus terminator would not fit the 32-bit size that AllocVecPooled takes.
uintptr_t text_construct(Object*, Pool* pool, uintptr_t item, uintptr_t)
{
    const auto* text = reinterpret_cast<const char*>(item);
    if (text == nullptr)
        text = "";
    const size_t length = std::strlen(text);
    if (length >= UINT32_MAX)
        return 0;
    auto* copy = static_cast<char*>(AllocVecPooled(pool, static_cast<uint32_t>(length + 1)));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return reinterpret_cast<uintptr_t>(copy);
}

// The caller's record pointer is kept as it is, without a copy, and the matching cell_destruct
// releases nothing. The record therefore has to outlive its entry.
uintptr_t cell_construct(Object*, Pool*, uintptr_t item, uintptr_t)
{
    return item;
}

// This releases a copy that text_construct made from the same pool. A value of 0, left by a failed
// construct, is skipped.
void text_destruct(Object*, Pool* pool, uintptr_t value, uintptr_t)
{
    if (value != 0)
        FreeVecPooled(pool, reinterpret_cast<void*>(value));
}

// This is the counterpart of cell_construct: the list never allocated the record, so there is
// nothing to free.
void cell_destruct(Object*, Pool*, uintptr_t, uintptr_t)
{
}

}

namespace {

using osmark::NotifyingGadget;
using osmark::list::ListData;
using osmark::list::ListHooks;

// This converts a signed value to tag data. Negative values come out with all high bits set, so,
// for example, a clicked entry of -1 reads back as the largest uintptr_t.
uintptr_t word(intptr_t value)
{
    return static_cast<uintptr_t>(value);
}

// ---- Hook choice ------------------------------------------------------------------------------

enum class HookMode {
    // None means that no hook attribute in the tags named either built-in default.
    None,
    Text,
    Cell
};

// The hook attributes, in the order that decides which one given as -1 or -2 chooses the
// mode (the last one wins).
constexpr std::array<Tag, 6> kModeOrder = {LISTGA_ConstructHook, LISTGA_DestructHook,
                                           LISTGA_CompareHook,   LISTGA_ColumnsHook,
                                           LISTGA_RenderHook,    LISTGA_MeasureHook};

// Stores a hook attribute's value: a function, or the text or cell default.
void store_hook(ListHooks& hooks, Tag tag, uintptr_t value)
{
    using namespace osmark::list;
    // Only these two sentinel values choose a built-in. Any other value, including 0, is stored as
    // the function pointer itself, so 0 clears the hook.
    const bool text = value == LIST_HOOK_TEXT;
    const bool cell = value == LIST_HOOK_CELL;
    const bool builtin = text || cell;
    switch (tag) {
    case LISTGA_CompareHook:
        hooks.compare = builtin ? (text ? text_compare : cell_compare)
                                : reinterpret_cast<ListCompareFunc>(value);
        break;
    case LISTGA_ConstructHook:
        hooks.construct = builtin ? (text ? text_construct : cell_construct)
                                  : reinterpret_cast<ListConstructFunc>(value);
        break;
    case LISTGA_DestructHook:
        hooks.destruct = builtin ? (text ? text_destruct : cell_destruct)
                                 : reinterpret_cast<ListDestructFunc>(value);
        break;
    case LISTGA_ColumnsHook:
        // The columns hook has no built-in, so choosing either default clears it.
        hooks.columns = builtin ? nullptr : reinterpret_cast<ListColumnsFunc>(value);
        break;
    case LISTGA_RenderHook:
        hooks.render =
            builtin ? (text ? text_render : cell_render) : reinterpret_cast<ListRenderFunc>(value);
        break;
    case LISTGA_MeasureHook:
        hooks.measure = builtin ? (text ? text_measure : cell_measure)
                                : reinterpret_cast<ListMeasureFunc>(value);
        break;
    // The popup, mark, select and edit hooks have no built-ins, and their value is always stored
    // as given.
    case LISTGA_PopupHook:
        hooks.popup = reinterpret_cast<ListPopupFunc>(value);
        break;
    case LISTGA_MarkHook:
        hooks.mark = reinterpret_cast<ListMarkFunc>(value);
        break;
    case LISTGA_SelectHook:
        hooks.select = reinterpret_cast<ListSelectFunc>(value);
        break;
    case LISTGA_EditHook:
        hooks.edit = reinterpret_cast<ListEditFunc>(value);
        break;
    default:
        break;
    }
}

bool is_hook_tag(Tag tag)
{
    // Tags numbered from the compare hook up to the popup hook, plus the mark, select, edit and
    // measure tags, are the ones store_hook and hook_value deal with.
    return (tag >= LISTGA_CompareHook && tag <= LISTGA_PopupHook) || tag == LISTGA_MarkHook ||
           tag == LISTGA_SelectHook || tag == LISTGA_EditHook || tag == LISTGA_MeasureHook;
}

// The mode chosen by the last hook of the five (and the columns hook) given as -1 or -2.
HookMode chosen_mode(const TagItem* tags)
{
    // The scan follows kModeOrder, not the order of the tag list, and each later hit overrides an
    // earlier one. For example, a text construct hook with a cell render hook gives Cell, because
    // the render hook comes later in kModeOrder.
    HookMode mode = HookMode::None;
    for (const Tag tag : kModeOrder) {
        const TagItem* item = FindTagItem(tag, tags);
        if (item == nullptr)
            continue;
        if (item->ti_Data == LIST_HOOK_TEXT)
            mode = HookMode::Text;
        else if (item->ti_Data == LIST_HOOK_CELL)
            mode = HookMode::Cell;
    }
    return mode;
}

// Every hook of the five that still holds the other mode's default takes the chosen
// mode's default.
void resolve_hooks(ListHooks& hooks, const TagItem* tags)
{
    using namespace osmark::list;
    // This runs after every hook attribute has been stored, so that the built-ins agree with each
    // other: text_construct makes string copies, while cell_construct keeps records. For example,
    // a tag list that gives only the compare hook as the cell default turns the text construct,
    // destruct, render and measure hooks into their cell versions. Hooks set to custom functions
    // are never touched. A built-in given explicitly for the losing mode is also switched.
    const HookMode mode = chosen_mode(tags);
    if (mode == HookMode::None)
        return;
    const bool text = mode == HookMode::Text;
    // A hook is swapped only if it holds exactly the other mode's built-in.
    if (hooks.compare == (text ? cell_compare : text_compare))
        hooks.compare = text ? text_compare : cell_compare;
    if (hooks.construct == (text ? cell_construct : text_construct))
        hooks.construct = text ? text_construct : cell_construct;
    if (hooks.destruct == (text ? cell_destruct : text_destruct))
        hooks.destruct = text ? text_destruct : cell_destruct;
    if (hooks.render == (text ? cell_render : text_render))
        hooks.render = text ? text_render : cell_render;
    if (hooks.measure == (text ? cell_measure : text_measure))
        hooks.measure = text ? text_measure : cell_measure;
}

uintptr_t hook_value(const ListHooks& hooks, Tag tag, bool& known)
{
    // known is false only for tags that are not hooks. An unset hook still reports known, with a
    // value of 0, so get_list does not pass it on to the superclass.
    known = true;
    switch (tag) {
    case LISTGA_CompareHook:
        return reinterpret_cast<uintptr_t>(hooks.compare);
    case LISTGA_ConstructHook:
        return reinterpret_cast<uintptr_t>(hooks.construct);
    case LISTGA_DestructHook:
        return reinterpret_cast<uintptr_t>(hooks.destruct);
    case LISTGA_ColumnsHook:
        return reinterpret_cast<uintptr_t>(hooks.columns);
    case LISTGA_RenderHook:
        return reinterpret_cast<uintptr_t>(hooks.render);
    case LISTGA_PopupHook:
        return reinterpret_cast<uintptr_t>(hooks.popup);
    case LISTGA_MarkHook:
        return reinterpret_cast<uintptr_t>(hooks.mark);
    case LISTGA_SelectHook:
        return reinterpret_cast<uintptr_t>(hooks.select);
    case LISTGA_EditHook:
        return reinterpret_cast<uintptr_t>(hooks.edit);
    case LISTGA_MeasureHook:
        return reinterpret_cast<uintptr_t>(hooks.measure);
    default:
        known = false;
        return 0;
    }
}

// ---- Helpers ----------------------------------------------------------------------------------

Gadget& gadget_of(Object* object)
{
    // The object pointer is read as the Gadget record of the instance.
    return *reinterpret_cast<Gadget*>(object);
}

uintptr_t send_set(Object* object, GadgetContext* context, const TagItem* tags)
{
    // SetMsg takes a non-const tag pointer, so the const is cast away for the message.
    SetMsg set{OM_SET, const_cast<TagItem*>(tags), context};
    return DoMethodA(object, reinterpret_cast<Msg*>(&set));
}

// Nothing is done without a border frame. Otherwise the frame is asked for the box it draws around
// an empty contents box, and the sides of that box become the four margins. When the frame
// declines (returns 0), the earlier margins stay.
void take_margins(ListData& data)
{
    if (data.border_frame == nullptr)
        return;
    SizeBox contents{0, 0, 0, 0};
    SizeBox frame{};
    ImageFrameBoxMsg box{IM_FRAMEBOX, &contents, &frame, 0, 0, 1};
    if (DoMethodA(data.border_frame, reinterpret_cast<Msg*>(&box)) == 0)
        return;
    // The frame box's left and top are negative offsets from the contents. For example, sb_Left -2
    // with sb_Width 4 gives a left margin of 2 and a right margin of 4 + (-2) = 2.
    data.margin_left = static_cast<int16_t>(-frame.sb_Left);
    data.margin_top = static_cast<int16_t>(-frame.sb_Top);
    data.margin_right = static_cast<int16_t>(frame.sb_Width + frame.sb_Left);
    data.margin_bottom = static_cast<int16_t>(frame.sb_Height + frame.sb_Top);
}

// There is one colour per pen slot, in the order of data.pens. set_defaults copies them for each
// new list.
constexpr std::array<Colour, LIST_PENS> kDefaultPens = {
    ColourSystem(15), 0, ColourSystem(13), ColourSystem(14), ColourSystem(15), 0,
    ColourSystem(15), 0, ColourSystem(15), ColourSystem(16), ColourSystem(15)};

Object* find_child(const ListData& data, uint32_t id)
{
    // The children form a chain through gg_NextGadget, and the first child with the ID wins.
    for (Gadget* child = data.first_child; child != nullptr; child = child->gg_NextGadget) {
        if (child->gg_GadgetID == id)
            return reinterpret_cast<Object*>(child);
    }
    return nullptr;
}

// The header is the opened font's height plus 6. For example, a font that opens at 9 gives 15.
// Without a text attribute the height is 20. When the font cannot be opened, the requested size
// plus 6 is used, or 20 if that size is 0.
int32_t header_height_for(Object* object)
{
    const TextAttr* attr = gadget_of(object).gg_TextAttr;
    if (attr == nullptr)
        return 20;
    TextFont* font = OpenFont(attr);
    if (font == nullptr)
        return attr->ta_YSize > 0 ? attr->ta_YSize + 6 : 20;
    const int32_t height = font->tf_YSize + 6;
    CloseFont(font);
    return height;
}

// How much a set asks for, smallest first.
enum class Need {
    // The enumerators are ordered by how much work they need, so ask can keep the largest with
    // std::max. finish_set carries out only that one: a set that asks for both Columns and Layout
    // does Layout, whose path also recomputes the columns.
    None,
    Moved,
    Columns,
    Pattern,
    Layout
};

// This collects what one set needs. result is 0 for no drawing, 1 for an update and 2 for a full
// redraw; answer keeps the highest.
struct SetOutcome {
    Need need = Need::None;
    uintptr_t result = 0;
    bool failed = false; // a format whose cells could not be made
};

void ask(SetOutcome& outcome, Need need)
{
    outcome.need = std::max(outcome.need, need);
}

void answer(SetOutcome& outcome, uintptr_t result)
{
    outcome.result = std::max(outcome.result, result);
}

// The one column that fills the inner width follows a change of that width.
bool fills_inner_width(Object* object, const ListData& data)
{
    // This is true only when a single column spans exactly the inner width. That column is then
    // kept spanning it when the width changes.
    return data.column_count == 1 &&
           data.columns[0].lc_Width == osmark::list::inner_width(object, data);
}

void show_scroller(Object* object, ListData& data, bool vertical, bool shown)
{
    // The comparison runs before vert_scroller_width is replaced. A spanning column takes up the
    // space the scroller gives back or takes. For example, hiding a 16-wide scroller widens the
    // column by 16.
    const int16_t size = shown ? data.scroller_size : int16_t{0};
    if (vertical) {
        if (data.vert_scroller_width != size && fills_inner_width(object, data))
            data.columns[0].lc_Width += data.vert_scroller_width - size;
        data.vert_scroller_width = size;
    } else {
        data.horiz_scroller_height = size;
    }
}

// The scroll draws the rows (the render hook, image objects) and ends an edit (the edit
// hook): either may close the window, and the top is told without it, or dispose of the
// list, and nothing more is done.
void set_top(Object* object, ListData& data, GadgetContext* context, int32_t top, uintptr_t flags)
{
    // top is clamped to the range 0 to entry_count minus the visible rows. For example, 100
    // entries with 10 visible turn 95 into 90, and 5 entries with 10 visible always give 0. An
    // unchanged top returns before any scroll or notification.
    const int32_t highest = data.entry_count - osmark::list::visible_rows(object, data);
    top = std::clamp(top, 0, std::max(0, highest));
    if (top == data.top)
        return;
    // data.top still holds the old value while scroll_to_top runs, and the new one is stored only
    // afterwards. Without a context nothing is drawn, but the value is still stored and announced.
    const NotifyingGadget held(context, object);
    if (context != nullptr)
        osmark::list::scroll_to_top(object, data, context, top);
    if (held.gadget_freed())
        return;
    data.top = top;
    const TagItem tags[] = {{LISTGA_Top, word(top)}, {TagEnd, 0}};
    // held.context() is null when the window closed during the scroll, so the notification then
    // goes out without it.
    osmark::list::notify_tags(object, held.context(), tags, static_cast<uint32_t>(flags));
}

void set_left(Object* object, ListData& data, GadgetContext* context, int32_t left, uintptr_t flags)
{
    // Unlike top, left is used as given, without clamping.
    if (left == data.left)
        return;
    const NotifyingGadget held(context, object);
    if (context != nullptr)
        osmark::list::scroll_to_left(object, data, context, left);
    if (held.gadget_freed())
        return;
    context = held.context();
    data.left = left;
    // Column positions depend on left, so they are recomputed before the header is drawn again in
    // its shifted place.
    osmark::list::compute_column_positions(object, data);
    if (context != nullptr)
        osmark::list::draw_header(object, data, context, -1, false);
    const TagItem tags[] = {{LISTGA_Left, word(left)}, {TagEnd, 0}};
    osmark::list::notify_tags(object, held.context(), tags, static_cast<uint32_t>(flags));
}

void columns_changed(Object* object, ListData& data, GadgetContext* context)
{
    // Positions come first, because send_horizontal passes on values taken from the columns just
    // laid out.
    osmark::list::compute_column_positions(object, data);
    osmark::list::send_horizontal(object, data, context);
}

void drag_divider(Object* object, ListData& data, GadgetContext* context, int32_t left,
                  SetOutcome& outcome)
{
    // x is the drag position plus 5, and the column grows or shrinks by its move from the last
    // divider position. For example, divider_x 100 and left 105 give x 110, and the column widens
    // by 10. Nothing happens when no column is being resized, since resized_column is -1 by
    // default.
    const int32_t x = left + 5;
    const int32_t column = data.resized_column;
    if (x == data.divider_x || column < 0 || column >= data.column_count)
        return;
    data.columns[column].lc_Width += x - data.divider_x;
    data.divider_x = x;
    // The model tells the new width on at once: what hears it may close the window or
    // dispose of the list.
    const NotifyingGadget held(context, object);
    columns_changed(object, data, context);
    if (held.gadget_freed())
        return;
    if (held.context() != nullptr)
        osmark::list::draw_header(object, data, held.context(), -1, false);
    // kResized marks that this set resized a column (apply_set clears it at the start of each
    // set), and answer 1 asks for an update.
    data.flags |= osmark::list::kResized;
    answer(outcome, 1);
}

void set_sort_column(ListData& data, intptr_t data_column)
{
    // The data column is checked against column_count, then mapped to the position of the cell
    // that shows it. For example, with cells showing data columns 2, 0 and 1, data column 0
    // becomes position 1. When no cell shows it, the number is used directly as the position.
    if (data_column < 0 || data_column >= data.column_count)
        return;
    int32_t position = static_cast<int32_t>(data_column);
    for (int32_t i = 0; i < data.column_count; ++i) {
        if (data.cells[i].lce_DataColumn == data_column) {
            position = i;
            break;
        }
    }
    data.sort_position = position;
    // A title press under way keeps its column; otherwise the press names the sort column.
    if (data.active_part != osmark::list::kActiveHeader)
        data.pressed_title = position;
}

using osmark::set_flag;

// Applies one of the list's own attributes.
void apply_one(Object* object, ListData& data, const TagItem& item, GadgetContext* context,
               uintptr_t method, uintptr_t flags, int32_t old_width, SetOutcome& outcome)
{
    using namespace osmark::list;
    const uintptr_t value = item.ti_Data;
    // number is the signed 32-bit reading of the tag data, so negative values such as -1 reach the
    // cases that use them. Most cases only record what they need in outcome, and finish_set does
    // the layout and drawing once after all tags.
    const auto number = static_cast<int32_t>(static_cast<intptr_t>(value));
    switch (item.ti_Tag) {
    case GA_Left:
    case GA_Top:
    case GA_Look:
        ask(outcome, Need::Moved);
        break;
    case GA_Width:
        // For OM_SET the superclass has already stored the new width, and old_width was taken
        // before that. For example, old width 200, a 16-wide scroller and margins of 2 and 2 give
        // an inner width of 180. A single column 180 wide then becomes 230 when the width is set
        // to 250.
        if (data.column_count == 1 &&
            data.columns[0].lc_Width ==
                old_width - data.vert_scroller_width - data.margin_right - data.margin_left)
            data.columns[0].lc_Width += gadget_of(object).gg_Width - old_width;
        ask(outcome, Need::Layout);
        break;
    case GA_Height:
        ask(outcome, Need::Layout);
        break;
    case GA_Disabled: {
        // Each child gets the new disabled state without a context, and the whole list is redrawn
        // afterwards.
        const TagItem tags[] = {{GA_Disabled, value}, {TagEnd, 0}};
        for (Gadget* child = data.first_child; child != nullptr; child = child->gg_NextGadget)
            send_set(reinterpret_cast<Object*>(child), nullptr, tags);
        answer(outcome, 2);
        break;
    }
    case LISTGA_DragPos:
        drag_divider(object, data, context, number, outcome);
        break;
    case LISTGA_Top:
        set_top(object, data, context, number, flags);
        break;
    case LISTGA_Left:
        set_left(object, data, context, number, flags);
        break;
    case LISTGA_Visible:
        // Only an OM_SET with a positive count resizes the list. The height is the rows plus the
        // header, the horizontal scroller and the margins. For example, 10 rows of pitch 18 with
        // header 20, scroller 16 and margins 2 and 2 give 180 + 20 + 16 + 4 = 220.
        if (method == OM_SET && number > 0) {
            gadget_of(object).gg_Height = number * row_pitch(data) + data.header_height +
                                          data.horiz_scroller_height + data.margin_top +
                                          data.margin_bottom;
            ask(outcome, Need::Layout);
        }
        break;
    case LISTGA_Format:
        // A format that cannot be parsed stops the whole set. apply_set sees failed after this
        // call and returns 0, and the later tags are not applied.
        if (!parse_format(object, data, reinterpret_cast<const char*>(value))) {
            outcome.failed = true;
            return;
        }
        columns_changed(object, data, context);
        ask(outcome, Need::Columns);
        break;
    case LISTGA_ColumnWidths:
        apply_column_widths(data, reinterpret_cast<const char*>(value));
        columns_changed(object, data, context);
        ask(outcome, Need::Columns);
        break;
    case LISTGA_Quiet:
        // Entering quiet only sets the flag. Leaving it asks for an update, but only when the list
        // really was quiet.
        if (value != 0) {
            data.flags |= kQuiet;
        } else if ((data.flags & kQuiet) != 0) {
            data.flags &= ~kQuiet;
            answer(outcome, 1);
        }
        break;
    case LISTGA_Titles: {
        // Null titles drop the header to height 0. A layout is asked for only when the height
        // changes, but the titles are always redrawn.
        data.titles = reinterpret_cast<const char* const*>(value);
        const int32_t height = data.titles != nullptr ? header_height_for(object) : 0;
        // The entry area moves with the header: the visible rows follow.
        if (height != data.header_height) {
            data.header_height = static_cast<int16_t>(height);
            ask(outcome, Need::Layout);
        }
        answer(outcome, 1);
        break;
    }
    case LISTGA_ScrollerSize:
        // The size is kept between 2 and INT16_MAX. Only scrollers that are shown take the new
        // size, and hidden ones stay at 0. The vertical scroller goes through show_scroller so
        // that a spanning column follows.
        data.scroller_size = static_cast<int16_t>(std::clamp(number, 2, INT16_MAX));
        if (data.vert_scroller_width != 0)
            show_scroller(object, data, true, true);
        if (data.horiz_scroller_height != 0)
            data.horiz_scroller_height = data.scroller_size;
        ask(outcome, Need::Layout);
        break;
    case LISTGA_RowHeight:
        if (number >= 1) {
            // Values below 1 are ignored, and larger ones are capped at INT16_MAX - 1.
            data.row_height = static_cast<int16_t>(std::min(number, INT16_MAX - 1));
            ask(outcome, Need::Layout);
        }
        break;
    case LISTGA_TextAttr:
        // The previous font is closed first. A value of 0, or a font that fails to open, leaves
        // the list with no font.
        if (data.font != nullptr)
            CloseFont(data.font);
        data.font = value != 0 ? OpenFont(reinterpret_cast<const TextAttr*>(value)) : nullptr;
        answer(outcome, 1);
        break;
    case LISTGA_Pattern:
        data.render_info.lri_Pattern = reinterpret_cast<BitMap*>(value);
        ask(outcome, Need::Pattern);
        break;
    case LISTGA_SelectMode:
        // Only the select-mode and toggle bits are taken from the value, and the other flags are
        // kept.
        data.flags = (data.flags & ~(kSelectModeMask | kToggleMarks)) |
                     static_cast<uint32_t>(value & (kSelectModeMask | kToggleMarks));
        break;
    case LISTGA_PatternMode:
        // Only 1 and 2 are accepted: 2 sets kFixedPattern and 1 clears it.
        if (value == 1 || value == 2) {
            set_flag(data.flags, kFixedPattern, value == 2);
            ask(outcome, Need::Pattern);
        }
        break;
    case LISTGA_Grid:
        // 0 clears both kinds of line, while a nonzero value only adds the kinds it names. Each
        // kind of line present then takes a gap of 1 between rows or columns.
        if (value == 0)
            data.flags &= ~(kRowLines | kColumnLines);
        if ((value & LISTGRID_ROWS) != 0)
            data.flags |= kRowLines;
        if ((value & LISTGRID_COLUMNS) != 0)
            data.flags |= kColumnLines;
        data.row_gap = (data.flags & kRowLines) != 0 ? 1 : 0;
        data.column_gap = (data.flags & kColumnLines) != 0 ? 1 : 0;
        ask(outcome, Need::Layout);
        answer(outcome, 1);
        break;
    case LISTGA_Pens: {
        const auto* pens = reinterpret_cast<const Colour*>(value);
        // Pens are copied until the 0xFFFFFFFF end value or LIST_PENS entries, whichever comes
        // first. Slots after the end keep their colours, and a null array changes none. Because
        // render_info.lri_Pens points at data.pens, the renderer sees the new pens without a
        // further copy.
        for (int32_t i = 0; pens != nullptr && i < LIST_PENS && pens[i] != 0xFFFFFFFFu; ++i)
            data.pens[i] = pens[i];
        if (context != nullptr)
            draw_header(object, data, context, -1, false);
        answer(outcome, 2);
        break;
    }
    case LISTGA_VertScroller:
        show_scroller(object, data, true, value != 0);
        ask(outcome, Need::Layout);
        break;
    case LISTGA_HorizScroller:
        show_scroller(object, data, false, value != 0);
        ask(outcome, Need::Layout);
        break;
    case LISTGA_StretchColumns:
        set_flag(data.flags, kStretch, value != 0);
        data.flags &= ~kStretchUntouched;
        break;
    case LISTGA_ReadOnly:
        set_flag(data.flags, kReadOnly, value != 0);
        break;
    case LISTGA_ArrowPlacement:
        if (value >= 1 && value <= 3) {
            // Values 1 to 3 pick kArrowsAfter shifted by 0, 1 or 2 inside the placement mask. For
            // example, 2 gives kArrowsAfter << 1.
            data.flags = (data.flags & ~kArrowPlacementMask) | (kArrowsAfter << (value - 1));
            ask(outcome, Need::Layout);
        }
        break;
    case LISTGA_UserData:
        data.user_data = value;
        break;
    case LISTGA_RightSelect:
        set_flag(data.flags, kRightSelect, value != 0);
        break;
    case LISTGA_FrameType: {
        const TagItem tags[] = {{IA_FrameType, value}, {TagEnd, 0}};
        if (data.border_frame != nullptr)
            send_set(data.border_frame, nullptr, tags);
        ask(outcome, Need::Layout);
        break;
    }
    case kScrollerArrowFrameTag: {
        const TagItem tags[] = {{IA_FrameType, value}, {TagEnd, 0}};
        if (data.arrow_frame != nullptr)
            send_set(data.arrow_frame, nullptr, tags);
        ask(outcome, Need::Layout);
        break;
    }
    case LISTGA_InsetScrollers:
        set_flag(data.flags, kInsetScrollers, value != 0);
        ask(outcome, Need::Layout);
        break;
    case LISTGA_Buffered:
        // Turning buffering off frees the buffer at once, while turning it on only asks for a
        // layout.
        data.buffered = value != 0 ? 1 : 0;
        if (value == 0)
            free_buffer(data);
        else
            ask(outcome, Need::Layout);
        break;
    case LISTGA_SortColumn:
        set_sort_column(data, static_cast<intptr_t>(value));
        break;
    case LISTGA_SortState:
        // The state is applied to the column record at the current sort position, and only its
        // sort bits change. Without such a record the tag is ignored.
        if (ListColumn* record = sort_record(data, data.sort_position))
            record->lc_Flags = (record->lc_Flags & ~LISTCOL_SORTMASK) |
                               (static_cast<uint32_t>(value) & LISTCOL_SORTMASK);
        break;
    default:
        // Hook tags are stored here. Any other tag was for the superclass or the model and needs
        // nothing more.
        if (is_hook_tag(static_cast<Tag>(item.ti_Tag)))
            store_hook(data.hooks, static_cast<Tag>(item.ti_Tag), value);
        break;
    }
}

// These are the attributes the model holds. route_tags sends them to the model, and get_list asks
// the model for all of them except ICNA_Target and ICNA_Map.
constexpr Tag kModelTags[] = {
    LISTGA_Top,        LISTGA_Visible, LISTGA_Total, LISTGA_Left, LISTGA_HorizVisible,
    LISTGA_HorizTotal, ICNA_Target,    ICNA_Map,     TagEnd};

// This is the same list plus GA_ID, and it is used to strip those tags from what the list
// announces itself.
constexpr Tag kModelTagsAndId[] = {
    LISTGA_Top,        LISTGA_Visible, LISTGA_Total, LISTGA_Left, LISTGA_HorizVisible,
    LISTGA_HorizTotal, ICNA_Target,    ICNA_Map,     GA_ID,       TagEnd};

bool has_items(TagItem* tags)
{
    // Filtered-out items stay in the array as ignored entries, so the list counts as empty only
    // when NextTagItem finds no real item.
    TagItem* cursor = tags;
    return NextTagItem(&cursor) != nullptr;
}

// Sends the model's attributes to the model with the same message, and announces the
// others; the proportional look attributes go to both scrollers. False when a copy of
// the tags could not be made for want of memory: some of them did not reach their part.
// The model and the notification tell on at once: what hears them may close the window of
// the set, and the rest goes on without it, or dispose of the list, and the routing ends
// there (held tells).
bool route_tags(Object* object, ListData& data, const UpdateMsg& message,
                const NotifyingGadget& held)
{
    const TagItem* tags = message.um_AttrList;
    if (tags == nullptr)
        return true;
    TagItem* model_tags = CloneTagItems(tags);
    // The model gets only its own tags, with the caller's method, and the update flags are passed
    // on only for OM_UPDATE. When the copy fails, the model misses these tags, and the result
    // below reports it.
    if (model_tags != nullptr && data.model != nullptr &&
        FilterTagItems(model_tags, kModelTags, 0) != 0) {
        UpdateMsg update{message.MethodID, model_tags, held.context(),
                         message.MethodID == OM_UPDATE ? message.um_Flags : 0};
        DoMethodA(data.model, reinterpret_cast<Msg*>(&update));
    }
    FreeTagItems(model_tags);
    if (held.gadget_freed())
        return false;
    // The identifier that the model's announcements carry is no attribute of the list.
    TagItem* others = CloneTagItems(tags);
    if (others != nullptr)
        FilterTagItems(others, kModelTagsAndId, 1);
    if (others != nullptr && has_items(others))
        osmark::list::notify_tags(object, held.context(), others, 0);
    FreeTagItems(others);
    if (held.gadget_freed())
        return false;

    // The array holds every tag from the first to the last look tag, plus room for TagEnd.
    std::array<Tag, osmark::list::kPropLookLastTag - osmark::list::kPropLookFirstTag + 2> look{};
    for (Tag tag = osmark::list::kPropLookFirstTag; tag <= osmark::list::kPropLookLastTag; ++tag)
        look[tag - osmark::list::kPropLookFirstTag] = tag;
    look.back() = TagEnd;
    TagItem* scroller_tags = CloneTagItems(tags);
    if (scroller_tags != nullptr && FilterTagItems(scroller_tags, look.data(), 0) != 0) {
        for (const uint32_t id : {osmark::list::kHorizScrollerId, osmark::list::kVertScrollerId}) {
            if (Object* scroller = find_child(data, id))
                send_set(scroller, nullptr, scroller_tags);
        }
    }
    FreeTagItems(scroller_tags);
    // True only when all three copies were made. The copies are freed above whether or not they
    // were used.
    return model_tags != nullptr && others != nullptr && scroller_tags != nullptr;
}

// The layout tells the model's values on at once: what hears them may close the window of
// the set, and nothing is drawn, or dispose of the list (0).
uintptr_t finish_set(Class* cl, Object* object, ListData& data, const NotifyingGadget& held,
                     SetOutcome outcome)
{
    using namespace osmark::list;
    // Moved and Layout lay the list out and ask for a full redraw. Columns only redraws the
    // header. Pattern only recomputes column positions, and only when there is a context. After
    // each Layout step that tells outside code, a disposed list ends the set.
    switch (outcome.need) {
    case Need::Moved:
        lay_out(object, data, held.context());
        answer(outcome, 2);
        break;
    case Need::Columns:
        if (held.context() != nullptr)
            draw_header(object, data, held.context(), -1, false);
        break;
    case Need::Pattern:
        if (held.context() != nullptr)
            compute_column_positions(object, data);
        break;
    case Need::Layout:
        take_margins(data);
        send_visible_rows(object, data, held.context());
        if (held.gadget_freed())
            return 0;
        columns_changed(object, data, held.context());
        if (held.gadget_freed())
            return 0;
        lay_out(object, data, held.context());
        answer(outcome, 2);
        break;
    case Need::None:
        break;
    }
    if (held.gadget_freed())
        return 0;
    GadgetContext* context = held.context();
    // Drawing happens here only for an object of exactly this class, which then returns 0. For a
    // subclass's object the result goes back to the caller instead.
    if (outcome.result != 0 && context != nullptr && OBJECT_CLASS(object) == cl) {
        render_list(object, data, context, outcome.result == 2 ? GREDRAW_REDRAW : GREDRAW_UPDATE);
        return 0;
    }
    return outcome.result;
}

// Set and update, also the last step of creation; whole (when given) tells whether
// every tag reached where it goes.
uintptr_t apply_set(Class* cl, Object* object, UpdateMsg* message, bool* whole = nullptr)
{
    // Clearing the resized flags at each set means kResized reports only a drag made by this set.
    ListData& data = *osmark::list::list_data(object);
    data.flags &= ~(osmark::list::kResized | osmark::list::kResizedSpare);
    // A set reaches outside code at many steps (the model and the notifications tell on,
    // scrolls draw the rows): once the window of the set is closed the rest goes on
    // without it, and once the list is disposed of the set ends.
    const NotifyingGadget held(message->um_Context, object);
    // The model and the notifications see the tags before the list applies its own attributes.
    const bool routed = route_tags(object, data, *message, held);
    if (held.gadget_freed())
        return 0;
    if (whole != nullptr)
        *whole = routed;
    // The width is taken before the superclass stores a new GA_Width, so that the GA_Width case
    // can measure the change.
    const int32_t old_width = gadget_of(object).gg_Width;
    if (message->MethodID == OM_SET) {
        // Only OM_SET goes to the superclass, and updates do not.
        SetMsg own{OM_SET, message->um_AttrList, held.context()};
        DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(&own));
    }
    const uintptr_t flags = message->MethodID == OM_UPDATE ? message->um_Flags : 0;
    SetOutcome outcome;
    TagItem* cursor = message->um_AttrList;
    while (const TagItem* item = NextTagItem(&cursor)) {
        apply_one(object, data, *item, held.context(), message->MethodID, flags, old_width,
                  outcome);
        if (held.gadget_freed())
            return 0;
        if (outcome.failed) {
            if (whole != nullptr)
                *whole = false;
            return 0;
        }
    }
    // Hooks are resolved once, after every tag, so that the chosen mode reflects the whole tag
    // list.
    resolve_hooks(data.hooks, message->um_AttrList);
    return finish_set(cl, object, data, held, outcome);
}

// ---- Creation ---------------------------------------------------------------------------------

[[nodiscard]] bool make_parts(Class* cl, ListData& data, const TagItem* tags)
{
    // The border frame comes first, because take_margins needs it right after. The hooks are
    // stored and resolved before build_list inserts any labels, so those entries already pass
    // through the chosen construct hook. The model's class is taken from the class's cl_UserData.
    data.border_frame = NewObject(nullptr, "frameiclass", IA_FrameType,
                                  GetTagData(LISTGA_FrameType, 12, tags), IA_EdgesOnly, 1);
    if (data.border_frame == nullptr)
        return false;
    TagItem* cursor = const_cast<TagItem*>(tags);
    while (const TagItem* item = NextTagItem(&cursor)) {
        if (is_hook_tag(static_cast<Tag>(item->ti_Tag)))
            store_hook(data.hooks, static_cast<Tag>(item->ti_Tag), item->ti_Data);
    }
    resolve_hooks(data.hooks, tags);
    data.model = NewObject(reinterpret_cast<Class*>(cl->cl_UserData), nullptr, GA_ID,
                           GetTagData(GA_ID, 0, tags));
    data.edit_frame = NewObject(nullptr, "frameiclass", IA_FrameType, 7);
    data.arrow_frame = NewObject(nullptr, "frameiclass", IA_FrameType,
                                 GetTagData(osmark::list::kScrollerArrowFrameTag, 2, tags));
    return data.model != nullptr && data.edit_frame != nullptr && data.arrow_frame != nullptr;
}

void set_defaults(ListData& data, const TagItem* tags)
{
    // The whole ListData is reset first, so every field not set below starts from its default.
    data = ListData{};
    NewList(&data.members);
    data.flags = osmark::list::kStretch | osmark::list::kStretchUntouched;
    if (const auto* attr = reinterpret_cast<const TextAttr*>(GetTagData(LISTGA_TextAttr, 0, tags)))
        data.font = OpenFont(attr);
    const auto size = static_cast<intptr_t>(GetTagData(LISTGA_ScrollerSize, 16, tags));
    data.scroller_size = static_cast<int16_t>(std::clamp<intptr_t>(size, 2, INT16_MAX));
    data.vert_scroller_width = data.scroller_size;
    data.horiz_scroller_height = data.scroller_size;
    // A list starts in text mode with the text built-ins, so entries are string copies until a
    // hook attribute chooses otherwise.
    data.hooks = ListHooks{osmark::list::text_compare,
                           osmark::list::text_construct,
                           osmark::list::text_destruct,
                           nullptr,
                           osmark::list::text_render,
                           nullptr,
                           nullptr,
                           nullptr,
                           nullptr,
                           osmark::list::text_measure};
    std::copy(kDefaultPens.begin(), kDefaultPens.end(), data.pens);
    data.render_info.lri_PatternColour = ColourNone;
    // The render info reads the pens from data.pens itself, so later pen changes reach it.
    data.render_info.lri_Pens = data.pens;
    // -1 marks that no column is being resized, and no entry or column has been popped up, clicked
    // or pressed.
    data.resized_column = -1;
    data.popup_column = -1;
    data.popup_entry = -1;
    data.clicked_column = -1;
    data.clicked_entry = -1;
    data.pressed_title = -1;
    data.last_click_entry = -1;
}

int16_t row_height_for(const ListData& data, const TagItem* tags)
{
    // A given height of 1 or more wins, capped at INT16_MAX - 1. Otherwise the height is the font
    // height plus 4, for example 12 for an 8-point font, or 16 without a font.
    const auto given = static_cast<intptr_t>(GetTagData(LISTGA_RowHeight, 0, tags));
    if (given >= 1)
        return static_cast<int16_t>(std::min<intptr_t>(given, INT16_MAX - 1));
    return data.font != nullptr ? static_cast<int16_t>(data.font->tf_YSize + 4) : int16_t{16};
}

// The creation tags applied as a set; the box attributes carry the gadget's own values,
// so that their presence forces a layout. False when they could not all be applied for
// want of memory.
bool apply_creation_tags(Class* cl, Object* object, TagItem* creation_tags, GadgetContext* context)
{
    // The box tags are rewritten to the gadget's current values before the set. Their presence
    // still forces a layout, but they do not undo the minimum size. For example, a GA_Width of 30
    // was raised to 50 by create_list and is sent as 50.
    if (creation_tags == nullptr)
        return true;
    TagItem* tags = CloneTagItems(creation_tags);
    if (tags == nullptr)
        return false;
    const Gadget& gadget = gadget_of(object);
    TagItem* cursor = tags;
    while (TagItem* item = NextTagItem(&cursor)) {
        if (item->ti_Tag == GA_Left)
            item->ti_Data = word(gadget.gg_LeftEdge);
        else if (item->ti_Tag == GA_Top)
            item->ti_Data = word(gadget.gg_TopEdge);
        else if (item->ti_Tag == GA_Width)
            item->ti_Data = word(gadget.gg_Width);
        else if (item->ti_Tag == GA_Height)
            item->ti_Data = word(gadget.gg_Height);
    }
    UpdateMsg set{OM_SET, tags, context, 0};
    bool whole = true;
    // The result of the set is not needed, and only whether every tag reached its place is
    // reported.
    apply_set(cl, object, &set, &whole);
    FreeTagItems(tags);
    return whole;
}

// Creation after the defaults: the pool and the parts, the children, the labels, the
// format and the creation tags. Missing when any of them could not be made.
osmark::Parts build_list(Class* cl, Object* created, ListData& data, TagItem* tags,
                         GadgetContext* context)
{
    using namespace osmark::list;
    // Order matters here. The margins need the border frame, the row height needs the font from
    // set_defaults, and labels need the children and hooks in place. The creation tags come last
    // so that they override everything built before them.
    data.pool = CreatePool(4096, 4096);
    if (data.pool == nullptr || !make_parts(cl, data, tags))
        return osmark::Parts::Missing;
    take_margins(data);
    data.row_height = row_height_for(data, tags);
    if (!make_children(cl, created, data, context))
        return osmark::Parts::Missing;
    ::gadget_of(created).gg_Activation = 0x8000;
    if (const auto* labels =
            reinterpret_cast<const uintptr_t*>(GetTagData(LISTGA_Labels, 0, tags))) {
        // Labels form an array that ends at a 0 entry, and each label is inserted at its index.
        // The first insertion that fails ends the creation.
        for (int32_t i = 0; labels[i] != 0; ++i) {
            if (!insert_entry(created, data, labels[i], i).inserted)
                return osmark::Parts::Missing;
        }
        send_count(created, data, context);
    }
    send_visible_rows(created, data, context);
    data.resized_column = -1;
    if (!parse_format(created, data,
                      reinterpret_cast<const char*>(GetTagData(LISTGA_Format, 0, tags))))
        return osmark::Parts::Missing;
    compute_column_positions(created, data);
    send_horizontal(created, data, context);
    return apply_creation_tags(cl, created, tags, context) ? osmark::Parts::Made
                                                           : osmark::Parts::Missing;
}

}

namespace osmark::list {

uintptr_t create_list(Class* cl, Object* object, SetMsg* message)
{
    GadgetContext* context = message->sm_Context;
    return new_instance<ListData>(cl, object, reinterpret_cast<Msg*>(message),
                                  [cl, context](Object* created, ListData& data, TagItem* tags) {
                                      Gadget& gadget = ::gadget_of(created);
                                      // The gadget is raised to at least 50 by 50 before the
                                      // defaults and parts are built.
                                      gadget.gg_Width = std::max(gadget.gg_Width, 50);
                                      gadget.gg_Height = std::max(gadget.gg_Height, 50);
                                      set_defaults(data, tags);
                                      return build_list(cl, created, data, tags, context);
                                  });
}

uintptr_t set_list(Class* cl, Object* object, UpdateMsg* message)
{
    // Plain set and update do not ask whether every tag reached its place.
    return apply_set(cl, object, message);
}

uintptr_t get_list(Class* cl, Object* object, GetAttrMsg* message)
{
    ListData& data = *list_data(object);
    const Gadget& gadget = ::gadget_of(object);
    const auto id = static_cast<Tag>(message->gm_AttrID);
    if (id == LISTGA_Titles)
        return 1;
    // Model attributes other than ICNA_Target and ICNA_Map are answered by the model with the same
    // message, so the model fills the storage. Without a model the result is 0 and the storage is
    // left alone.
    for (const Tag* tag = kModelTags; *tag != TagEnd; ++tag) {
        if (*tag == id && id != ICNA_Target && id != ICNA_Map)
            return data.model != nullptr ? DoMethodA(data.model, reinterpret_cast<Msg*>(message))
                                         : 0;
    }
    bool known = true;
    // Hook tags are tried first, then the list's own attributes, and anything else goes to the
    // superclass.
    uintptr_t value = hook_value(data.hooks, id, known);
    if (!known) {
        known = true;
        switch (id) {
        case LISTGA_Entries:
            value = word(data.entry_count);
            break;
        case LISTGA_FirstColumn:
            value = word(data.first_column);
            break;
        case LISTGA_RowHeight:
            value = word(data.row_height);
            break;
        case LISTGA_Clicked:
            value = word(data.clicked_entry);
            break;
        case LISTGA_ClickedColumn:
            value = word(data.clicked_column);
            break;
        case LISTGA_ReadOnly:
            value = (data.flags & kReadOnly) != 0 ? 1 : 0;
            break;
        case LISTGA_InnerWidth:
            // For example, width 200 with a 16-wide vertical scroller and margins of 2 and 2 gives
            // 180.
            value = word(gadget.gg_Width - data.vert_scroller_width - data.margin_right -
                         data.margin_left);
            break;
        case LISTGA_InnerHeight:
            value = word(gadget.gg_Height - data.header_height - data.horiz_scroller_height -
                         data.margin_bottom - data.margin_top);
            break;
        case LISTGA_ColumnWidths:
            value = reinterpret_cast<uintptr_t>(column_widths_text(data));
            break;
        case LISTGA_UserData:
            value = data.user_data;
            break;
        case LISTGA_InnerLeft:
            value = word(data.margin_left);
            break;
        case LISTGA_InnerTop:
            value = word(data.header_height + data.margin_top);
            break;
        case LISTGA_Buffered:
            value = data.buffer_bitmap != nullptr ? 1 : 0;
            break;
        case LISTGA_SortColumn:
            // This mirrors set_sort_column: it reports the data column shown at the sort position,
            // or the raw position when that is out of range.
            value = data.sort_position >= 0 && data.sort_position < data.column_count
                        ? word(data.cells[data.sort_position].lce_DataColumn)
                        : word(data.sort_position);
            break;
        case LISTGA_SortState: {
            const ListColumn* record = sort_record(data, data.sort_position);
            value = record != nullptr ? (record->lc_Flags & LISTCOL_SORTMASK) : 0;
            break;
        }
        default:
            known = false;
            break;
        }
    }
    if (!known)
        return DoSuperMethodA(cl, object, reinterpret_cast<Msg*>(message));
    // The storage pointer may be null, in which case a known attribute still answers 1 without
    // storing anything.
    if (message->gm_Storage != nullptr)
        *message->gm_Storage = value;
    return 1;
}

}

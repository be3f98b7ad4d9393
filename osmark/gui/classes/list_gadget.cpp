// "listgclass": the class set-up, the dispatcher and the entries of the list gadget:
// insertion, removal, marks, click selection, sorting and the other list methods.

#include "gui/classes/built_in_classes.h"
#include "gui/classes/class_setups.h"
#include "gui/classes/gadget_classes_internal.h"
#include "gui/classes/list_gadget_attributes.h"
#include "gui/classes/list_gadget_internal.h"
#include "gui/classes/list_gadget_model.h"
#include "osmark/gadget_classes.h"
#include "osmark/monitors.h"
#include "osmark/numbers.h"
#include "osmark/strings.h"

#include <algorithm>
#include <cstring>

namespace {

using osmark::NotifyingGadget;
using osmark::list::ListData;

// The entry array grows by this many slots and never shrinks.
constexpr int32_t kGrowth = 100;

// Converts a signed value to the unsigned word a tag carries. Negative values such as -1 keep
// their bit pattern, so a receiver that casts back gets the same number.
uintptr_t tag_word(intptr_t value)
{
    return static_cast<uintptr_t>(value);
}

// ---- Model and notifications -----------------------------------------------------------------

void send_to_model(ListData& data, GadgetContext* context, const TagItem* tags)
{
    // With no model object there is nowhere to send the tags, and the update is dropped. Every
    // send_ helper below inherits this.
    if (data.model == nullptr)
        return;
    // The caller's tag list is wrapped in an OM_SET message that carries the context. The
    // const_cast is there because the message takes a non-const tag pointer.
    SetMsg set{OM_SET, const_cast<TagItem*>(tags), context};
    DoMethodA(data.model, reinterpret_cast<Msg*>(&set));
}

// Sends the top to the model after the list has taken it itself, so that the update
// that comes back finds nothing to scroll.
void store_top(Object* object, ListData& data, GadgetContext* context, int32_t top)
{
    (void)object;
    data.top = top;
    // The tag array lives on the stack and is terminated by TagEnd. It only has to last for the
    // one send_to_model call.
    const TagItem tags[] = {{LISTGA_Top, tag_word(top)}, {TagEnd, 0}};
    send_to_model(data, context, tags);
}

// ---- Entries ---------------------------------------------------------------------------------

bool is_entry(const ListData& data, intptr_t entry)
{
    // Valid indices run from 0 to entry_count - 1. -1 and the LISTENTRY_ constants all fail this
    // test, so callers resolve them first.
    return entry >= 0 && entry < data.entry_count;
}

// -1 means the active entry; anything else stays as it is.
intptr_t resolve_active(const ListData& data, intptr_t entry)
{
    // active_entry returns -1 itself when no entry is active, so the result still fails is_entry
    // in that case.
    return entry == -1 ? osmark::list::active_entry(data) : entry;
}

// Grows the pointer array by kGrowth slots, for example from a capacity of 100 to 200. The size is
// computed in 64 bits and refused above INT32_MAX, so the uint32_t passed to AllocVec cannot wrap.
// On failure the old array and capacity are left as they were.
[[nodiscard]] bool grow_entries(ListData& data)
{
    const int64_t capacity = int64_t{data.entry_capacity} + kGrowth;
    const int64_t bytes = capacity * int64_t{sizeof(ListEntry*)};
    if (bytes > INT32_MAX)
        return false;
    auto* grown = static_cast<ListEntry**>(AllocVec(static_cast<uint32_t>(bytes)));
    if (grown == nullptr)
        return false;
    // Only the live pointers are copied. Slots from entry_count up to the new capacity are filled
    // later by insert_entry.
    if (data.entry_count > 0)
        std::memcpy(grown, data.entries,
                    sizeof(ListEntry*) * static_cast<size_t>(data.entry_count));
    // The old block is freed only after its pointers have been copied into the new one.
    FreeVec(data.entries);
    data.entries = grown;
    data.entry_capacity = static_cast<int32_t>(capacity);
    return true;
}

// Returns the first index whose value compares greater than the new one, so an equal value goes
// after those already there. Example: values 1,3,3,5 and a new 3 give index 3. Without a compare
// hook the value is appended.
int32_t sorted_index(Object* object, const ListData& data, uintptr_t value)
{
    if (data.hooks.compare == nullptr)
        return data.entry_count;
    // sort_position is a display position. If it is out of range, column 0 and a state of 0 are
    // handed to the compare hook.
    const int32_t position = data.sort_position;
    int32_t data_column = 0;
    uint32_t state = 0;
    if (position >= 0 && position < data.column_count) {
        data_column = data.cells[position].lce_DataColumn;
        // The state lives in the record of the data column shown there, where the sort
        // left it.
        if (data_column >= 0 && data_column < data.column_count)
            state = data.columns[data_column].lc_Flags & LISTCOL_SORTMASK;
    }
    for (int32_t i = 0; i < data.entry_count; ++i) {
        if (data.hooks.compare(object, data_column, state, data.entries[i]->le_Value, value,
                               data.user_data) > 0)
            return i;
    }
    return data.entry_count;
}

// The destruct hook gets the same pool that insert_entry hands to the construct hook.
void destruct_value(Object* object, ListData& data, uintptr_t value)
{
    if (data.hooks.destruct != nullptr)
        data.hooks.destruct(object, data.pool, value, data.user_data);
}

// Frees the entries from first to first + count - 1 (all in range) and closes the gap.
void free_entries(Object* object, ListData& data, int32_t first, int32_t count)
{
    // Each entry's value goes to the destruct hook before its record is freed from the pool.
    for (int32_t i = first; i < first + count; ++i) {
        destruct_value(object, data, data.entries[i]->le_Value);
        FreeVecPooled(data.pool, data.entries[i]);
    }
    // memmove is needed because the ranges overlap. Example: 10 entries, first 2, count 3: the 5
    // pointers from index 5 move to index 2, and the count becomes 7.
    std::memmove(data.entries + first, data.entries + first + count,
                 sizeof(ListEntry*) * static_cast<size_t>(data.entry_count - first - count));
    data.entry_count -= count;
}

// Draws a single row, and only when a context exists and the entry lies in the visible range.
void redraw_row(Object* object, ListData& data, GadgetContext* context, int32_t entry)
{
    if (context != nullptr && osmark::list::is_visible_entry(object, data, entry))
        osmark::list::draw_rows(object, data, context, entry, 1);
}

// A full GREDRAW_REDRAW of the list; nothing is drawn without a context.
void redraw_whole(Object* object, ListData& data, GadgetContext* context)
{
    if (context != nullptr)
        osmark::list::render_list(object, data, context, GREDRAW_REDRAW);
}

// ---- Methods ---------------------------------------------------------------------------------

// The methods reach outside code as they tell the model (which tells the list's target), draw
// the rows (the render hook, image objects) and call the select and mark hooks: once the
// window of the context is closed they go on without it, and once the list is disposed of
// they end.

uintptr_t clear(Object* object, ListData& data, GadgetContext* context)
{
    // An empty list returns at once, with no notification and no redraw.
    if (data.entry_count == 0)
        return 0;
    // All entries are freed first, so the count sent next is 0.
    free_entries(object, data, 0, data.entry_count);
    // held is made before the notification so that, afterwards, it can tell whether outside code
    // closed the window or disposed of the list.
    const NotifyingGadget held(context, object);
    osmark::list::send_count(object, data, context);
    // The render uses held.context() rather than the caller's context, so a window closed during
    // the notification is not drawn into.
    if (held.context() != nullptr)
        osmark::list::render_list(object, data, held.context(), GREDRAW_UPDATE);
    return 0;
}

uintptr_t swap(Object* object, ListData& data, lmSwap& message)
{
    // Both indices are resolved and written back into the message, so the caller can see which
    // entries were meant.
    message.lms_A = resolve_active(data, message.lms_A);
    message.lms_B = resolve_active(data, message.lms_B);
    if (!is_entry(data, message.lms_A) || !is_entry(data, message.lms_B))
        return 0;
    const auto a = static_cast<int32_t>(message.lms_A);
    const auto b = static_cast<int32_t>(message.lms_B);
    // Only the values move. Each entry's flags, such as marked and active, stay at their
    // positions.
    std::swap(data.entries[a]->le_Value, data.entries[b]->le_Value);
    const NotifyingGadget held(message.lm_Context, object);
    redraw_row(object, data, message.lm_Context, a);
    // Drawing row a may run outside code. If that made held report something gone, row b is not
    // drawn.
    if (!held.gone())
        redraw_row(object, data, message.lm_Context, b);
    return 0;
}

uintptr_t get_entry(const ListData& data, const lmGetEntry& message)
{
    // Without a result pointer nothing is written. An index that is not an entry writes 0.
    if (message.lmg_Result == nullptr)
        return 0;
    const intptr_t entry = resolve_active(data, message.lmg_Entry);
    *message.lmg_Result = is_entry(data, entry) ? data.entries[entry]->le_Value : 0;
    return 0;
}

// Redraws after inserting when one of the new entries is visible.
void show_inserted(Object* object, ListData& data, GadgetContext* context, bool any_visible)
{
    // The new count goes to the model in every case. A redraw follows only when a new entry is
    // visible and the window is still there.
    const NotifyingGadget held(context, object);
    osmark::list::send_count(object, data, context);
    if (any_visible && held.context() != nullptr)
        osmark::list::render_list(object, data, held.context(), GREDRAW_UPDATE);
}

// Inserts items until lmi_Count of them are taken or a 0 item is met. A negative count leaves the
// 0 item as the only end. Returns how many were actually inserted.
uintptr_t insert_array(Object* object, ListData& data, const lmInsertArray& message)
{
    if (message.lmi_Items == nullptr)
        return 0;
    intptr_t position = message.lmi_Position;
    uintptr_t inserted = 0;
    bool any_visible = false;
    for (intptr_t i = 0; message.lmi_Count < 0 || i < message.lmi_Count; ++i) {
        const uintptr_t item = message.lmi_Items[i];
        if (item == 0)
            break;
        const auto result =
            osmark::list::insert_entry(object, data, item, static_cast<int32_t>(position));
        if (result.inserted) {
            ++inserted;
            any_visible = any_visible || osmark::list::is_visible_entry(object, data, result.index);
        }
        // A non-negative position advances even when an insert fails, so the items keep their
        // array order. Example: position 2 with A,B,C puts A at 2, B at 3, C at 4. A special
        // negative position is reused for every item.
        if (position >= 0)
            ++position;
    }
    show_inserted(object, data, message.lm_Context, any_visible);
    return inserted;
}

// Inserts the address of each record itself as the item, starting at lmi_First. The walk stops
// after lmi_Count records or at a null address.
uintptr_t insert_records(Object* object, ListData& data, const lmInsertRecords& message)
{
    // A record count is needed: a negative one would walk memory without end.
    intptr_t position = message.lmi_Position;
    uintptr_t inserted = 0;
    bool any_visible = false;
    auto address = reinterpret_cast<uintptr_t>(message.lmi_First);
    for (intptr_t i = 0; i < message.lmi_Count && address != 0; ++i) {
        const auto result =
            osmark::list::insert_entry(object, data, address, static_cast<int32_t>(position));
        if (result.inserted) {
            ++inserted;
            any_visible = any_visible || osmark::list::is_visible_entry(object, data, result.index);
        }
        if (position >= 0)
            ++position;
        // The stride is in bytes. Example: a stride of 24 and a count of 3 insert First, First+24
        // and First+48.
        address += message.lmi_Stride;
    }
    show_inserted(object, data, message.lm_Context, any_visible);
    return inserted;
}

// Keeps the view steady. An insert above the top moves the top down by one, so the same rows stay
// shown. An insert inside the view scrolls the rows below it down one pitch and draws the new row.
uintptr_t insert_single(Object* object, ListData& data, const lmInsertSingle& message)
{
    const auto result = osmark::list::insert_entry(object, data, message.lmi_Item,
                                                   static_cast<int32_t>(message.lmi_Position));
    if (!result.inserted)
        return 0;
    const NotifyingGadget held(message.lm_Context, object);
    osmark::list::send_count(object, data, message.lm_Context);
    // If the notification disposed of the list, its data is not touched again.
    if (held.gadget_freed())
        return 0;
    GadgetContext* context = held.context();
    // Example: with the top at 10, an insert at 4 sets the top to 11, so the row that was shown
    // first is still shown first.
    if (result.index < data.top) {
        store_top(object, data, context, data.top + 1);
        return 0;
    }
    if (context == nullptr || !osmark::list::is_visible_entry(object, data, result.index))
        return 0;
    // Example: entries_top 20, pitch 16, top 5, index 8 give y = 20 + 3*16 = 68. The rows from
    // there down move one pitch.
    const int32_t y = osmark::list::entries_top(object, data) +
                      (result.index - data.top) * osmark::list::row_pitch(data);
    osmark::list::scroll_rows(object, data, context, y, osmark::list::row_pitch(data));
    // The scroll may reach outside code, so the new row is drawn only while held reports nothing
    // gone.
    if (!held.gone())
        osmark::list::draw_rows(object, data, context, result.index, 1);
    return 0;
}

uintptr_t remove_entries(Object* object, ListData& data, const lmRemove& message)
{
    // lmr_Entry may be -1 (the active entry), LISTENTRY_FIRST, LISTENTRY_LAST or an index. The
    // count is cut to the entries left from there: with 10 entries, from 8 and count 5, count
    // becomes 2.
    intptr_t first = message.lmr_Entry;
    if (first == -1)
        first = osmark::list::active_entry(data);
    else if (first == LISTENTRY_FIRST)
        first = 0;
    else if (first == LISTENTRY_LAST)
        first = data.entry_count - 1;
    if (!is_entry(data, first) || message.lmr_Count <= 0)
        return 0;
    const auto from = static_cast<int32_t>(first);
    const auto count =
        static_cast<int32_t>(std::min<intptr_t>(message.lmr_Count, data.entry_count - from));
    const int32_t visible = osmark::list::visible_rows(object, data);
    // Whether the removed range overlapped the shown rows is decided before freeing, while the
    // range still exists.
    const bool was_visible = from <= data.top + visible && from + count > data.top;
    free_entries(object, data, from, count);

    const int32_t old_top = data.top;
    // kQuiet is set for the count notification and then put back to its earlier value. Saving the
    // bit keeps a quiet mode that was already on.
    const uint32_t quiet = data.flags & osmark::list::kQuiet;
    data.flags |= osmark::list::kQuiet;
    const NotifyingGadget held(message.lm_Context, object);
    osmark::list::send_count(object, data, message.lm_Context);
    if (held.gadget_freed())
        return 0;
    data.flags = (data.flags & ~osmark::list::kQuiet) | quiet;
    GadgetContext* context = held.context();
    if (context == nullptr)
        return 0;
    // If the model moved the top in answer to the smaller count, the rows are drawn again from the
    // new top.
    if (data.top != old_top) {
        osmark::list::draw_rows(object, data, context, data.top, -1);
        return 0;
    }
    if (!was_visible)
        return 0;
    // Entries removed above the top shift every visible row: draw them all.
    const bool fixed_pattern =
        (data.flags & osmark::list::kFixedPattern) != 0 && data.render_info.lri_Pattern != nullptr;
    if (from < data.top || from + count > data.top + visible || fixed_pattern) {
        osmark::list::draw_rows(object, data, context, std::max(from, data.top), -1);
        return 0;
    }
    // Scroll path: the removed range lay wholly inside the view. Example: pitch 16, count 2, from
    // three rows below the top, entries_top 20: y = 68 and the rows move up by 32.
    const int32_t pitch = osmark::list::row_pitch(data);
    const int32_t y = osmark::list::entries_top(object, data) + (from - data.top) * pitch;
    osmark::list::scroll_rows(object, data, context, y, -count * pitch);
    if (!held.gone())
        osmark::list::draw_rows(object, data, context, data.top + visible + 1 - count, count);
    return 0;
}

// Marks, unmarks or toggles one entry; true when its mark changed.
// The select hook, the caller's, may dispose of the list or remove the entry: nothing of
// either is touched then (false).
bool mark_one(Object* object, ListData& data, int32_t entry, intptr_t action)
{
    // before is kept so the return compares the final flags against it. Only the mark bit is
    // changed here.
    const uint32_t before = data.entries[entry]->le_Flags;
    // Toggle and off skip the select hook; only LISTMARK_ON asks it, and a nonzero answer allows
    // the mark. Any other action leaves the flags as they are and returns false.
    if (action == LISTMARK_TOGGLE) {
        data.entries[entry]->le_Flags ^= LISTENTRY_MARKED;
    } else if (action == LISTMARK_ON) {
        // held has no context because nothing is drawn here; it only watches for the list being
        // disposed of.
        const NotifyingGadget held(nullptr, object);
        const bool allowed = data.hooks.select == nullptr ||
                             data.hooks.select(object, entry, 0, nullptr, data.user_data) != 0;
        if (held.gadget_freed() || !is_entry(data, entry))
            return false;
        if (allowed)
            data.entries[entry]->le_Flags |= LISTENTRY_MARKED;
    } else if (action == LISTMARK_OFF) {
        data.entries[entry]->le_Flags &= ~LISTENTRY_MARKED;
    }
    return data.entries[entry]->le_Flags != before;
}

// Reports the entry's current mark as LISTMARK_ON or LISTMARK_OFF.
intptr_t mark_answer(const ListData& data, int32_t entry)
{
    return (data.entries[entry]->le_Flags & LISTENTRY_MARKED) != 0 ? LISTMARK_ON : LISTMARK_OFF;
}

uintptr_t mark(Object* object, ListData& data, const lmMark& message)
{
    const NotifyingGadget held(message.lm_Context, object);
    // LISTENTRY_ALL applies the action to each entry in turn. Otherwise one entry is marked, with
    // -1 meaning the active one.
    if (message.lmk_Entry == LISTENTRY_ALL) {
        int32_t changed = 0;
        int32_t last_changed = -1;
        for (int32_t i = 0; i < data.entry_count; ++i) {
            // A toggle changes every entry, whatever a select hook would say.
            const bool flipped = mark_one(object, data, i, message.lmk_Action);
            // A select hook may dispose of the list, and the loop stops then. If the hook removed
            // entries, the loop bound follows the smaller entry_count.
            if (held.gadget_freed())
                return 0;
            if (flipped) {
                ++changed;
                last_changed = i;
            }
        }
        // For LISTENTRY_ALL, the result reports only the last entry's mark.
        if (message.lmk_Result != nullptr && data.entry_count > 0)
            *message.lmk_Result = mark_answer(data, data.entry_count - 1);
        // One change redraws that row; more than one redraws the whole list. Example: marking all
        // of five entries when two were marked changes three and redraws the whole list.
        if (changed == 1)
            redraw_row(object, data, held.context(), last_changed);
        else if (changed > 1)
            redraw_whole(object, data, held.context());
        return 0;
    }
    const intptr_t entry = resolve_active(data, message.lmk_Entry);
    if (!is_entry(data, entry))
        return 0;
    const auto index = static_cast<int32_t>(entry);
    const bool flipped = mark_one(object, data, index, message.lmk_Action);
    // The hook may have removed entries, so the index is checked again before mark_answer reads
    // it.
    if (held.gadget_freed() || !is_entry(data, index))
        return 0;
    if (message.lmk_Result != nullptr)
        *message.lmk_Result = mark_answer(data, index);
    if (flipped)
        redraw_row(object, data, held.context(), index);
    return 0;
}

// Works as an iterator. A negative index starts the scan at 0; otherwise it starts after the given
// index. The next marked index is written back, or -1 when none is left. Example: with marks at 2
// and 5, the index goes -1, 2, 5, -1.
uintptr_t next_marked(const ListData& data, const lmNextMarked& message)
{
    if (message.lmn_Index == nullptr)
        return 0;
    const intptr_t start = *message.lmn_Index < 0 ? 0 : *message.lmn_Index + 1;
    *message.lmn_Index = -1;
    for (intptr_t i = start; i < data.entry_count; ++i) {
        if ((data.entries[i]->le_Flags & LISTENTRY_MARKED) != 0) {
            *message.lmn_Index = i;
            break;
        }
    }
    return 0;
}

uintptr_t redraw(Object* object, ListData& data, const lmRedraw& message)
{
    GadgetContext* context = message.lm_Context;
    if (context == nullptr)
        return 0;
    // LISTENTRY_ALL redraws the whole list. Otherwise lmr_Count rows from the resolved entry go to
    // draw_rows unchanged.
    if (message.lmr_Entry == LISTENTRY_ALL) {
        redraw_whole(object, data, context);
        return 0;
    }
    const intptr_t entry = resolve_active(data, message.lmr_Entry);
    if (is_entry(data, entry))
        osmark::list::draw_rows(object, data, context, static_cast<int32_t>(entry),
                                static_cast<int32_t>(message.lmr_Count));
    return 0;
}

// The sort's compare context, which the compare function of QSort cannot be handed:
// process-wide, so sorts do not nest. GUI thread only (gui/gui_thread.h), where list
// gadgets run.
struct SortContext {
    Object* object;
    ListData* data;
    // The data column and the sort bits of the running sort, handed to each compare hook call
    // together with object and data.
    int32_t data_column;
    uint32_t state;
};
SortContext& list_sort()
{
    // constinit makes it zero-initialized before any code runs. sort fills it before QSort and
    // empties it again after.
    constinit static SortContext context{};
    return context;
}

// QSort passes pointers to the array's elements, which are ListEntry pointers, so each is
// dereferenced once to reach its entry.
int32_t compare_entries(const void* a, const void* b)
{
    const ListEntry* first = *static_cast<ListEntry* const*>(a);
    const ListEntry* second = *static_cast<ListEntry* const*>(b);
    const SortContext& sort = list_sort();
    return sort.data->hooks.compare(sort.object, sort.data_column, sort.state, first->le_Value,
                                    second->le_Value, sort.data->user_data);
}

uintptr_t sort(Object* object, ListData& data, const lmSort& message)
{
    const intptr_t data_column = message.lms_DataColumn;
    // Nothing happens without a compare hook or with a data column out of range.
    if (data.hooks.compare == nullptr || data_column < 0 || data_column >= data.column_count)
        return 0;
    const auto column = static_cast<int32_t>(data_column);
    data.sort_position = column;
    // Finds the display position that shows the data column. If none does, sort_position stays
    // equal to the data column number.
    for (int32_t i = 0; i < data.column_count; ++i) {
        if (data.cells[i].lce_DataColumn == column) {
            data.sort_position = i;
            break;
        }
    }
    const auto state = static_cast<uint32_t>(message.lms_State) & LISTCOL_SORTMASK;
    // The context is set just before QSort, because compare_entries reads it on every call.
    list_sort() = SortContext{object, &data, data.cells[data.sort_position].lce_DataColumn, state};
    QSort(data.entries, data.entry_count, sizeof(ListEntry*), compare_entries);
    list_sort() = SortContext{};
    ListColumn& record = data.columns[column];
    // The sort bits go into the data column's record. sorted_index reads them there for later
    // sorted inserts.
    record.lc_Flags = (record.lc_Flags & ~LISTCOL_SORTMASK) | state;
    redraw_whole(object, data, message.lm_Context);
    return 0;
}

uintptr_t make_visible(Object* object, ListData& data, const lmMakeVisible& message)
{
    // The vertical step runs first, then the horizontal one. A negative entry other than the
    // special values skips the vertical step.
    intptr_t entry = message.lmv_Entry;
    if (entry == -1)
        entry = osmark::list::active_entry(data);
    else if (entry == LISTENTRY_FIRST)
        entry = 0;
    else if (entry == LISTENTRY_LAST)
        entry = data.entry_count;
    GadgetContext* context = message.lm_Context;
    if (entry >= 0) {
        const int32_t visible = osmark::list::visible_rows(object, data);
        int32_t top = data.top;
        // Example: top 10 and visible 8 show rows 10 to 17. Entry 20 gives a top of 13, entry 4 a
        // top of 4, and entries 10 to 17 leave the top alone.
        if (entry < top)
            top = static_cast<int32_t>(entry);
        else if (entry > top + visible - 1)
            top = std::max(0, static_cast<int32_t>(entry) - visible + 1);
        if (top != data.top) {
            // The model clamps the top and hands it back to the list, which scrolls; it
            // tells the list's target too, and what hears it may close the window or
            // dispose of the list.
            const NotifyingGadget held(context, object);
            const TagItem tags[] = {{LISTGA_Top, tag_word(top)}, {TagEnd, 0}};
            send_to_model(data, context, tags);
            if (held.gadget_freed())
                return 0;
            // After the notification the context may have been dropped with the window. The
            // horizontal step then sends with held's context.
            context = held.context();
        }
    }
    const intptr_t column = message.lmv_Column;
    // A column out of range ends the method here, after any vertical step.
    if (column < 0 || column >= data.column_count)
        return 0;
    // Content coordinates: the offset counts pixels from the left edge of column 0.
    const int64_t left = osmark::list::column_content_left(data, static_cast<int32_t>(column));
    const int64_t right = left + data.columns[column].lc_Width - data.column_gap;
    const int64_t width = osmark::list::inner_width(object, data);
    int64_t offset = data.left;
    // A column left of the view, or one wider than it, gets its left edge aligned. A column whose
    // right edge is past the view gets its right edge aligned. Example: offset 0, width 200,
    // column from 150 to 260: the offset becomes 60.
    if (left < offset || right - left > width)
        offset = left;
    else if (right > offset + width)
        offset = right - width;
    // The model is told only when the offset changed.
    if (offset != data.left) {
        const TagItem tags[] = {{LISTGA_Left, tag_word(static_cast<int32_t>(offset))}, {TagEnd, 0}};
        send_to_model(data, context, tags);
    }
    return 0;
}

uintptr_t entry_at_point(Object* object, ListData& data, const lmEntryAtPoint& message)
{
    const auto x = static_cast<int32_t>(message.lmp_X);
    const auto y = static_cast<int32_t>(message.lmp_Y);
    const int32_t il = osmark::list::inner_left(object, data);
    const int32_t ir = osmark::list::inner_right(object, data);
    const int32_t et = osmark::list::entries_top(object, data);
    const int32_t eb = osmark::list::entries_bottom(object, data);
    // A point outside the inner area returns 0 and writes nothing.
    if (x < il || x > ir || y < et || y > eb)
        return 0;
    const int32_t pitch = osmark::list::row_pitch(data);
    // Example: entries_top 20, pitch 16, y 53 give row 2, which is entry top + 2.
    const int32_t row = (y - et) / pitch;
    const int32_t entry = data.top + row;
    if (!is_entry(data, entry))
        return 0;
    // Columns are searched in display order. A point that falls in a gap between columns writes
    // nothing.
    for (int32_t i = 0; i < data.column_count; ++i) {
        if (!osmark::list::takes_room(data.columns[i]))
            continue;
        // Content coordinates become gadget coordinates by adding inner_left and taking off the
        // scroll offset data.left.
        const int32_t left = il - data.left + osmark::list::column_content_left(data, i);
        const int32_t right = left + data.columns[i].lc_Width - data.column_gap;
        if (x < left || x > right)
            continue;
        if (message.lmp_Entry != nullptr)
            *message.lmp_Entry = entry;
        if (message.lmp_Column != nullptr)
            *message.lmp_Column = i;
        if (message.lmp_DataColumn != nullptr)
            *message.lmp_DataColumn = data.cells[i].lce_DataColumn;
        if (message.lmp_Box != nullptr) {
            // The box is row_height tall from the row's top, while rows are spaced by the pitch.
            const int32_t row_top = et + row * pitch;
            *message.lmp_Box = RectangleBox{left, row_top, right, row_top + data.row_height};
        }
        break;
    }
    return 0;
}

// A linear scan comparing raw values; the compare hook is not used. The first match wins, and -1
// is written when there is none.
uintptr_t find(const ListData& data, const lmFind& message)
{
    if (message.lmf_Index == nullptr)
        return static_cast<uintptr_t>(-1);
    *message.lmf_Index = -1;
    for (int32_t i = 0; i < data.entry_count; ++i) {
        if (data.entries[i]->le_Value == message.lmf_Value) {
            *message.lmf_Index = i;
            break;
        }
    }
    return 0;
}

uintptr_t list_method(Class* cl, Object* object, ListData& data, Msg* message)
{
    // An open popup is closed before any list method runs.
    osmark::list::close_popup(object, data);
    switch (message->MethodID) {
    case LM_CLEAR:
        return clear(object, data, reinterpret_cast<lmContext*>(message)->lm_Context);
    case LM_SWAP:
        return swap(object, data, *reinterpret_cast<lmSwap*>(message));
    case LM_GETENTRY:
        return get_entry(data, *reinterpret_cast<lmGetEntry*>(message));
    case LM_INSERTARRAY:
        return insert_array(object, data, *reinterpret_cast<lmInsertArray*>(message));
    case LM_INSERTSINGLE:
        return insert_single(object, data, *reinterpret_cast<lmInsertSingle*>(message));
    case LM_MAKEVISIBLE:
        return make_visible(object, data, *reinterpret_cast<lmMakeVisible*>(message));
    case LM_NEXTMARKED:
        return next_marked(data, *reinterpret_cast<lmNextMarked*>(message));
    case LM_REDRAW:
        return redraw(object, data, *reinterpret_cast<lmRedraw*>(message));
    case LM_REMOVE:
        return remove_entries(object, data, *reinterpret_cast<lmRemove*>(message));
    case LM_MARK:
        return mark(object, data, *reinterpret_cast<lmMark*>(message));
    case LM_SORT:
        return sort(object, data, *reinterpret_cast<lmSort*>(message));
    case LM_EDIT:
        return osmark::list::edit_cell(cl, object, data, *reinterpret_cast<lmEdit*>(message));
    case LM_INSERTRECORDS:
        return insert_records(object, data, *reinterpret_cast<lmInsertRecords*>(message));
    case LM_DRAWROWS:
        return osmark::list::draw_rows_into(object, data,
                                            reinterpret_cast<lmContext*>(message)->lm_Context,
                                            *reinterpret_cast<lmDrawRows*>(message));
    case LM_ENTRYATPOINT:
        return entry_at_point(object, data, *reinterpret_cast<lmEntryAtPoint*>(message));
    default:
        // The default case reads the message as an lmFind.
        return find(data, *reinterpret_cast<lmFind*>(message));
    }
}

bool is_list_method(uintptr_t id)
{
    // LM_FIND is admitted on its own, beside the LM_CLEAR to LM_ENTRYATPOINT range. These ids go
    // to list_method; all others take the object and gadget paths in dispatch_list.
    return (id >= LM_CLEAR && id <= LM_ENTRYATPOINT) || id == LM_FIND;
}

void dispose(Object* object, ListData& data)
{
    osmark::list::close_popup(object, data);
    DisposeObject(data.model);
    data.model = nullptr;
    // Each pass starts again from lh_Head, because the member just handled has been unlinked by
    // OM_REMOVE. The loop ends when NextObject returns null.
    for (;;) {
        Node* cursor = data.members.lh_Head;
        Object* member = NextObject(&cursor);
        if (member == nullptr)
            break;
        DoMethod(member, OM_REMOVE);
        DisposeObject(member);
    }
    data.first_child = nullptr;
    DisposeObject(data.divider_gadget);
    DisposeObject(data.edit_gadget);
    for (Object*& image : data.arrow_images)
        DisposeObject(image);
    DisposeObject(data.arrow_frame);
    DisposeObject(data.edit_frame);
    DisposeObject(data.border_frame);
    // Entries are freed and destructed while the pool still exists, before DeletePool, because
    // FreeVecPooled needs it.
    if (data.pool != nullptr && data.entry_count > 0)
        free_entries(object, data, 0, data.entry_count);
    FreeVec(data.entries);
    data.entries = nullptr;
    osmark::list::free_buffer(data);
    if (data.pool != nullptr)
        DeletePool(data.pool);
    // Each pointer is nulled once its object is released.
    data.pool = nullptr;
    if (data.font != nullptr)
        CloseFont(data.font);
    data.font = nullptr;
}

uintptr_t dispatch_list(Class* cl, Object* object, Msg* message)
{
    const uintptr_t id = message->MethodID;
    if (is_list_method(id))
        return list_method(cl, object, *osmark::list::list_data(object), message);
    switch (id) {
    case OM_NEW:
        return osmark::list::create_list(cl, object, reinterpret_cast<SetMsg*>(message));
    case OM_DISPOSE:
        dispose(object, *osmark::list::list_data(object));
        // The list's own resources are released before the superclass disposes of the object.
        return DoSuperMethodA(cl, object, message);
    case OM_SET:
    case OM_UPDATE:
        return osmark::list::set_list(cl, object, reinterpret_cast<UpdateMsg*>(message));
    case OM_GET:
        return osmark::list::get_list(cl, object, reinterpret_cast<GetAttrMsg*>(message));
    case OM_ADDMEMBER: {
        Object* member = reinterpret_cast<MemberMsg*>(message)->mm_Object;
        // Members are linked into data.members, the list that dispose walks.
        if (member != nullptr)
            DoMethod(member, OM_ADDTAIL, &osmark::list::list_data(object)->members);
        return 0;
    }
    case OM_REMMEMBER: {
        Object* member = reinterpret_cast<MemberMsg*>(message)->mm_Object;
        if (member != nullptr)
            DoMethod(member, OM_REMOVE);
        return 0;
    }
    default:
        // Ids up to GM_POPUPQUERY go to the gadget dispatcher; anything higher goes to the
        // superclass.
        if (id <= GM_POPUPQUERY)
            return osmark::list::dispatch_gadget_method(cl, object, message);
        return DoSuperMethodA(cl, object, message);
    }
}

}

namespace osmark::list {

ListData* list_data(Object* object)
{
    // INST_DATA uses the registered list class, so this needs SetupListGClass to have run and the
    // object to be of this class.
    return static_cast<ListData*>(INST_DATA(osmark::built_in_classes().list, object));
}

Class* list_class() noexcept
{
    return osmark::built_in_classes().list;
}

int32_t visible_rows(Object* object, const ListData& data)
{
    const int32_t pitch = row_pitch(data);
    // A non-positive pitch gives 0 rather than dividing by it.
    if (pitch <= 0)
        return 0;
    // Only whole rows count. Example: inner height 100 and pitch 16 give 6.
    return std::max(0, inner_height(object, data) / pitch);
}

bool is_visible_entry(Object* object, const ListData& data, int32_t entry)
{
    // The range runs from top to top + visible_rows, both ends included. Example: top 5 and 6
    // visible rows give 5 to 11.
    return entry >= data.top && entry <= data.top + visible_rows(object, data);
}

ListColumn* sort_record(ListData& data, int32_t display_column)
{
    // Maps a display position to its data column's record, or null when either index is out of
    // range.
    if (display_column < 0 || display_column >= data.column_count)
        return nullptr;
    const int32_t record = data.cells[display_column].lce_DataColumn;
    if (record < 0 || record >= data.column_count)
        return nullptr;
    return &data.columns[record];
}

// Widths come from callers: sums are taken in 64 bits and held to the 32-bit range.
static int32_t saturated_width(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int32_t column_content_left(const ListData& data, int32_t display_column)
{
    int64_t left = 0;
    // lce_Gap of position i is the gap after column i. Example: widths 100 and 80 with gaps of 4
    // put column 2 at 188.
    for (int32_t i = 0; i < display_column && i < data.column_count; ++i) {
        if (takes_room(data.columns[i]))
            left += int64_t{data.columns[i].lc_Width} + data.cells[i].lce_Gap;
    }
    return saturated_width(left);
}

int32_t total_width(const ListData& data)
{
    if (data.column_count == 0)
        return 0;
    // Column 0's width is always counted. Each later column that takes room adds its width and the
    // gap of the position before it. Example: widths 100 and 80 with a gap of 4 total 184.
    int64_t total = data.columns[0].lc_Width;
    for (int32_t i = 1; i < data.column_count; ++i) {
        if (takes_room(data.columns[i]))
            total += int64_t{data.columns[i].lc_Width} + data.cells[i - 1].lce_Gap;
    }
    return saturated_width(total);
}

void send_count(Object* /*object*/, ListData& data, GadgetContext* context)
{
    const TagItem tags[] = {{LISTGA_Total, tag_word(data.entry_count)}, {TagEnd, 0}};
    send_to_model(data, context, tags);
}

void send_visible_rows(Object* object, ListData& data, GadgetContext* context)
{
    const TagItem tags[] = {{LISTGA_Visible, tag_word(visible_rows(object, data))}, {TagEnd, 0}};
    send_to_model(data, context, tags);
}

void send_horizontal(Object* object, ListData& data, GadgetContext* context)
{
    // The total and the visible width go together in one OM_SET.
    const TagItem tags[] = {{LISTGA_HorizTotal, tag_word(total_width(data))},
                            {LISTGA_HorizVisible, tag_word(inner_width(object, data))},
                            {TagEnd, 0}};
    send_to_model(data, context, tags);
}

int32_t active_entry(const ListData& data)
{
    // Linear scan for the first entry flagged active; -1 when there is none.
    for (int32_t i = 0; i < data.entry_count; ++i) {
        if ((data.entries[i]->le_Flags & LISTENTRY_ACTIVE) != 0)
            return i;
    }
    return -1;
}

InsertResult insert_entry(Object* object, ListData& data, uintptr_t item, int32_t position)
{
    // Positions below LISTPOS_SORTED are refused, and the requested position is handed back.
    if (position < LISTPOS_SORTED)
        return InsertResult{false, -1, position};
    // Growth comes before construct, so a failed growth calls no hook.
    if (data.entry_count >= data.entry_capacity && !grow_entries(data))
        return InsertResult{false, -1, 0};
    const uintptr_t value = data.hooks.construct != nullptr
                                ? data.hooks.construct(object, data.pool, item, data.user_data)
                                : item;
    int32_t index = 0;
    // A position past the end is cut to the end: 50 with 10 entries becomes 10. A negative
    // position that is neither LISTPOS_END nor LISTPOS_SORTED inserts at 0.
    if (position >= 0)
        index = std::min(position, data.entry_count);
    else if (position == LISTPOS_END)
        index = data.entry_count;
    else if (position == LISTPOS_SORTED)
        index = sorted_index(object, data, value);
    auto* entry = static_cast<ListEntry*>(AllocVecPooled(data.pool, sizeof(ListEntry)));
    if (entry == nullptr) {
        // When the entry record cannot be allocated, the constructed value goes back to the
        // destruct hook.
        destruct_value(object, data, value);
        return InsertResult{false, -1, 0};
    }
    *entry = ListEntry{0, value};
    // Moves the tail up one slot. The capacity check above leaves room for it.
    std::memmove(data.entries + index + 1, data.entries + index,
                 sizeof(ListEntry*) * static_cast<size_t>(data.entry_count - index));
    data.entries[index] = entry;
    ++data.entry_count;
    // The last field is the requested position when it is non-negative, and otherwise the index
    // used.
    return InsertResult{true, index, position >= 0 ? position : index};
}

void fill_cell_values(Object* object, ListData& data, int32_t entry)
{
    if (!is_entry(data, entry))
        return;
    const ListEntry& row = *data.entries[entry];
    uintptr_t values[LIST_MAXCOLUMNS] = {};
    // The columns hook fills up to LIST_MAXCOLUMNS values. Without it, every cell shows the row's
    // raw value.
    if (data.hooks.columns != nullptr)
        data.hooks.columns(object, row.le_Value, values, data.user_data);
    // Active outranks marked. A disabled gadget adds LISTSTATE_DISABLED on top, for example marked
    // plus disabled.
    int32_t state = LISTSTATE_NORMAL;
    if ((row.le_Flags & LISTENTRY_ACTIVE) != 0)
        state = LISTSTATE_ACTIVE;
    else if ((row.le_Flags & LISTENTRY_MARKED) != 0)
        state = LISTSTATE_MARKED;
    if ((gadget_of(object).gg_Flags & GFLG_DISABLED) != 0)
        state += LISTSTATE_DISABLED;
    for (int32_t i = 0; i < data.column_count; ++i) {
        ListCell& cell = data.cells[i];
        cell.lce_Value =
            data.hooks.columns != nullptr && i < LIST_MAXCOLUMNS ? values[i] : row.le_Value;
        cell.lce_State = state;
        cell.lce_Extra = 0;
    }
    // The row is recorded in render_info beside the cell values just set.
    data.render_info.lri_Row = entry;
}

void notify_tags(Object* object, GadgetContext* context, const TagItem* tags, uint32_t flags)
{
    // GA_ID is put in front of the caller's tags, which are chained after it with TagMore.
    const TagItem list[] = {{GA_ID, gadget_of(object).gg_GadgetID},
                            {TagMore, reinterpret_cast<uintptr_t>(tags)}};
    UpdateMsg notify{OM_NOTIFY, const_cast<TagItem*>(list), context, flags};
    DoMethodA(object, reinterpret_cast<Msg*>(&notify));
}

uintptr_t select_by_click(Object* object, ListData& data, GadgetContext* context, IDCMPMsg* input,
                          int32_t entry, int32_t column, int32_t* termination)
{
    // A click off the entries only returns GMR_NOREUSE.
    if (!is_entry(data, entry))
        return GMR_NOREUSE;
    const uint32_t qualifier = input != nullptr ? input->im_Qualifier : 0;
    bool extending = false;
    // The select mode decides which qualifiers extend the selection; LISTSEL_ALWAYS always
    // extends.
    switch (data.flags & kSelectModeMask) {
    case LISTSEL_SHIFT:
        extending = (qualifier & 0x3) != 0;
        break;
    case LISTSEL_CONTROL:
        extending = (qualifier & 0xC) != 0;
        break;
    case LISTSEL_ALT:
        extending = (qualifier & 0x30) != 0;
        break;
    case LISTSEL_ALWAYS:
        extending = true;
        break;
    default:
        break;
    }
    // The select and mark hooks, and the rows drawn, may close the window (the click goes
    // on without it) or dispose of the list (the click ends there), or remove the entry.
    const NotifyingGadget held(context, object);
    const auto gone = [&held, &data, entry]() {
        return held.gadget_freed() || !is_entry(data, entry);
    };
    // Without a select hook the verdict is 1. A verdict of 0 unmarks the clicked entry. A positive
    // one marks, extending or not. A negative one leaves the marks alone, but the click is still
    // recorded and notified.
    int32_t verdict = 1;
    if (data.hooks.select != nullptr)
        verdict = data.hooks.select(object, entry, column, input, data.user_data);
    if (gone())
        return GMR_NOREUSE;
    // The entry pointer is read again after each outside call, because that call may insert or
    // remove entries and growing replaces the array.
    ListEntry* clicked = data.entries[entry];
    if (verdict == 0 && (clicked->le_Flags & LISTENTRY_MARKED) != 0) {
        clicked->le_Flags &= ~LISTENTRY_MARKED;
        redraw_row(object, data, held.context(), entry);
    } else if (verdict > 0 && extending) {
        const bool marked = (clicked->le_Flags & LISTENTRY_MARKED) != 0;
        // The mark hook is asked only for an unmarked entry, and only an answer above 0 marks it.
        const bool to_mark =
            !marked && (data.hooks.mark == nullptr ||
                        data.hooks.mark(object, clicked->le_Value, data.user_data) > 0);
        if (gone())
            return GMR_NOREUSE;
        clicked = data.entries[entry];
        if (to_mark) {
            clicked->le_Flags |= LISTENTRY_MARKED;
            redraw_row(object, data, held.context(), entry);
        } else if (marked && (data.flags & kToggleMarks) != 0) {
            clicked->le_Flags &= ~LISTENTRY_MARKED;
            redraw_row(object, data, held.context(), entry);
        }
    } else if (verdict > 0) {
        // A plain click unmarks every other entry, drawing each one, then marks the clicked entry.
        for (int32_t i = 0; i < data.entry_count; ++i) {
            if (i == entry || (data.entries[i]->le_Flags & LISTENTRY_MARKED) == 0)
                continue;
            data.entries[i]->le_Flags &= ~LISTENTRY_MARKED;
            redraw_row(object, data, held.context(), i);
            if (gone())
                return GMR_NOREUSE;
        }
        clicked = data.entries[entry];
        if ((clicked->le_Flags & LISTENTRY_MARKED) == 0) {
            clicked->le_Flags |= LISTENTRY_MARKED;
            redraw_row(object, data, held.context(), entry);
        }
    }
    if (gone())
        return GMR_NOREUSE;
    context = held.context();
    const uint32_t seconds = input != nullptr ? input->im_Seconds : 0;
    const uint32_t milliseconds = input != nullptr ? input->im_Milliseconds : 0;
    // A double click needs the same entry as last time, with the stored time and the new one
    // passed to DoubleClick.
    const bool double_click = entry == data.last_click_entry &&
                              DoubleClick(data.last_click_time / 1000, data.last_click_time % 1000,
                                          seconds, milliseconds) != 0;
    data.clicked_column = column;
    data.clicked_entry = entry;
    data.last_click_entry = entry;
    // The time is packed as milliseconds: 12 s and 345 ms give 12345, which the /1000 and %1000
    // above split back.
    data.last_click_time = seconds * 1000 + milliseconds;
    const TagItem tags[] = {{LISTGA_Clicked, tag_word(entry)},
                            {LISTGA_ClickedColumn, tag_word(column)},
                            {LISTGA_DoubleClick, double_click ? 1u : 0u},
                            {TagEnd, 0}};
    // The target hears the entry, the column and whether it was a double click.
    notify_tags(object, context, tags, 0);
    if (termination != nullptr)
        *termination = 0;
    return GMR_NOREUSE | GMR_VERIFY;
}

}

namespace osmark {

void SetupListGClass() noexcept
{
    // The model class is made first. If that fails, the list class is not set up at all.
    Class* model = list::make_model_class();
    if (model == nullptr)
        return;
    osmark::built_in_classes().list =
        setup_public_class("listgclass", "gadgetclass", sizeof(list::ListData), dispatch_list);
    // The model class is kept in the list class's cl_UserData.
    if (osmark::built_in_classes().list != nullptr)
        osmark::built_in_classes().list->cl_UserData = reinterpret_cast<uintptr_t>(model);
}

}

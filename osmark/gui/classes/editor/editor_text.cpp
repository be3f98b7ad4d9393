// The editor's text: line records, the work line and its write-back, the primitive edits,
// widths, the widest line and the redraw bookkeeping.

#include "gui/classes/editor/editor_internal.h"
#include "gui/classes/list_gadget_internal.h"

#include "osmark/list_gadgets.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace osmark::editor {

namespace {

// Room added whenever the work buffer grows.
constexpr int32_t kGrowth = 10;

// Hands a message to the superclass of the editor's class. The line records live as its list
// entries, so every read or change of a line goes through here.
uintptr_t list_method(Object* object, Msg* message)
{
    return DoSuperMethodA(edit_class(), object, message);
}

// Lets typed message structures be passed by reference without a cast at each call.
template <typename Message>
uintptr_t list_method(Object* object, Message& message)
{
    return list_method(object, reinterpret_cast<Msg*>(&message));
}

// Reads a superclass attribute. The value stays 0 when GetAttr fills nothing, and wider values are
// cut to 32 bits.
uint32_t list_attribute(Object* object, uint32_t tag)
{
    uintptr_t value = 0;
    GetAttr(tag, object, &value);
    return static_cast<uint32_t>(value);
}

// The work record points at the work buffer, so this must follow every reallocation of the buffer
// and every change of its length before the record is scanned or measured.
void sync_work_record(EditData& data)
{
    data.work_record.text = data.work;
    data.work_record.length = data.work_length;
}

// Sets the font on the process's rastport only for the measurement and puts the previous one back;
// 0 when there is nothing to measure or no rastport.
int32_t measure(TextFont* font, const char* text, int32_t length)
{
    if (length <= 0)
        return 0;
    RastPort* rp = __GetRastPort();
    if (rp == nullptr)
        return 0;
    TextFont* previous = rp->rp_Font;
    SetFont(rp, font);
    const int32_t width = TextLength(rp, text, length);
    SetFont(rp, previous);
    return width;
}

// Opens a gap of count bytes at column in the work buffer (column <= length), growing
// it to length + count + kGrowth when needed; the count that fits.
int32_t open_gap(EditData& data, int32_t column, int32_t count)
{
    // A buffer that cannot grow takes what fits.
    if (data.work_length + count >= data.work_capacity)
        (void)grow_work(data, data.work_length + count + kGrowth);
    // One byte is kept for the terminating NUL: with capacity 20, length 15 and a failed growth, a
    // count of 10 becomes 4.
    count = std::min(count, data.work_capacity - data.work_length - 1);
    if (count <= 0)
        return 0;
    // The moved tail includes the NUL, hence the + 1.
    std::memmove(data.work + column + count, data.work + column,
                 static_cast<size_t>(data.work_length - column + 1));
    data.work_length += count;
    return count;
}

// Fills the virtual space from the line's end up to column with spaces; false when the
// buffer cannot hold it.
bool pad_to(EditData& data, int32_t column)
{
    if (column <= data.work_length)
        return true;
    // column + 1 bytes are needed so the NUL fits after the padding.
    if (column + 1 >= data.work_capacity && !grow_work(data, column + kGrowth))
        return false;
    // Example: length 3 and column 6 write spaces at 3 to 5 and the NUL at 6.
    std::memset(data.work + data.work_length, ' ', static_cast<size_t>(column - data.work_length));
    data.work_length = column;
    data.work[column] = '\0';
    return true;
}

// Runs after each primitive edit so that the work record's runs, its width and the widest line
// follow the new text.
void after_edit(Object* object, EditData& data)
{
    rescan_work(object, data);
}

}

// ---- Lines --------------------------------------------------------------------------------

EditLine* line(Object* object, EditData& data, int32_t index)
{
    // A negative index gives NULL without asking the list; otherwise the result is whatever entry
    // value the list method writes, and NULL if it writes none.
    if (index < 0)
        return nullptr;
    uintptr_t value = 0;
    lmGetEntry message{LM_GETENTRY, data.context, index, &value};
    list_method(object, message);
    return reinterpret_cast<EditLine*>(value);
}

// Outside command-line mode the cursor line's current text is in the work buffer, which may be
// ahead of the list entry until flush writes it back.
EditLine* cursor_record(Object* object, EditData& data)
{
    if ((data.flags & kCommandLine) != 0)
        return line(object, data, data.cursor_line);
    return &data.work_record;
}

// The cached count must be read again after each insert or remove, because the cursor clamps that
// follow depend on it.
void read_line_count(Object* object, EditData& data)
{
    data.line_count = static_cast<int32_t>(list_attribute(object, LISTGA_Entries));
}

// On failure the old buffer and capacity are left as they were. On success the text and its NUL
// are copied and the old block goes back to the pool.
bool grow_work(EditData& data, int32_t size)
{
    if (size <= data.work_capacity)
        return true;
    auto* bigger = static_cast<char*>(AllocVecPooled(data.pool, static_cast<uint32_t>(size)));
    if (bigger == nullptr)
        return false;
    std::memcpy(bigger, data.work, static_cast<size_t>(data.work_length + 1));
    FreeVecPooled(data.pool, data.work);
    data.work = bigger;
    data.work_capacity = size;
    sync_work_record(data);
    return true;
}

// Copies the cursor line into the work buffer, which becomes the copy that edits work on; a
// missing line loads as empty.
void load_work_line(Object* object, EditData& data)
{
    const EditLine* record = line(object, data, data.cursor_line);
    const int32_t length = record != nullptr ? record->length : 0;
    // When the buffer cannot grow, the work line is left empty and the error text is set, rather
    // than copying a truncated line.
    if (length + 1 > data.work_capacity && !grow_work(data, length + kGrowth)) {
        data.error_text = "No memory";
        data.work_length = 0;
    } else {
        if (length > 0)
            std::memcpy(data.work, record->text, static_cast<size_t>(length));
        data.work_length = length;
    }
    data.work[data.work_length] = '\0';
    // The work copy starts clean; only its protection bit is mirrored into the editor flags.
    data.work_record.flags = record != nullptr ? record->flags & ~kLineDirty : 0;
    if (record != nullptr && (record->flags & kLineIsProtected) != 0)
        data.flags |= kLineProtected;
    else
        data.flags &= ~kLineProtected;
    rescan_work(object, data);
}

// A no-op in command-line mode, where the work buffer is not the cursor line's copy.
void flush(Object* object, EditData& data)
{
    if ((data.flags & kCommandLine) != 0)
        return;
    EditLine* record = line(object, data, data.cursor_line);
    if (record == nullptr)
        return;
    // The entry's buffer is reused in place when the work line fits within its current length; a
    // longer line gets a new pool string.
    if (record->length < data.work_length) {
        char* text = pool_string(data, data.work, data.work_length);
        if (text == nullptr) {
            data.error_text = "No memory";
            // Reloading from the unchanged entry drops the work line's edits so that buffer and
            // entry agree again.
            load_work_line(object, data);
            return;
        }
        free_pool_string(data, record->text);
        record->text = text;
    } else {
        std::memcpy(record->text, data.work, static_cast<size_t>(data.work_length + 1));
    }
    record->length = data.work_length;
    scan_line(object, data, *record);
    raise_widest_line(object, data, record->width);
    keep_cursor_in_view(object, data);
}

void insert_line(Object* object, EditData& data, int32_t index, const char* text)
{
    // Flushes first because the reload at the end replaces the work buffer, which would lose its
    // unwritten edits.
    flush(object, data);
    if (text == nullptr)
        text = "";
    // Recorded before the insert; playing back kUndoInsertLine deletes the line at this index.
    record_undo(data, kUndoInsertLine, index);
    EditLine item{0, static_cast<int32_t>(std::strlen(text)), const_cast<char*>(text), 0, nullptr};
    lmInsertSingle message{LM_INSERTSINGLE, data.context, reinterpret_cast<uintptr_t>(&item),
                           index};
    list_method(object, message);
    read_line_count(object, data);
    if (EditLine* made = line(object, data, index)) {
        scan_line(object, data, *made);
        raise_widest_line(object, data, made->width);
    }
    // Keeps the cursor on an existing line, or on 0 for an empty list.
    if (data.cursor_line >= data.line_count)
        data.cursor_line = std::max(data.line_count - 1, 0);
    // The index under the cursor may now name a different line, so the work buffer is reloaded.
    load_work_line(object, data);
}

void delete_line(Object* object, EditData& data)
{
    flush(object, data);
    if (line(object, data, data.cursor_line) == nullptr)
        return;
    // After the flush the work buffer holds the line's text, which playback reinserts.
    record_undo(data, kUndoDeleteLine, data.cursor_line, 0, 0, data.work);
    lmRemove message{LM_REMOVE, data.context, data.cursor_line, 1};
    list_method(object, message);
    read_line_count(object, data);
    if (data.cursor_line >= data.line_count)
        data.cursor_line = std::max(data.line_count - 1, 0);
    load_work_line(object, data);
}

// ---- Edits of the work line -----------------------------------------------------------------

void insert_text(Object* object, EditData& data, int32_t column, const char* text, int32_t length)
{
    // A NULL text or a negative column is ignored; a negative length means the whole
    // NUL-terminated text.
    if (text == nullptr || column < 0)
        return;
    if (length < 0)
        length = static_cast<int32_t>(std::strlen(text));
    const int32_t old_length = data.work_length;
    if (!pad_to(data, column))
        return;
    const int32_t count = open_gap(data, column, length);
    std::memcpy(data.work + column, text, static_cast<size_t>(count));
    // The undo range starts at the old end when the column lay past it, so the padding spaces are
    // undone too: old length 3, column 6 and "ab" record columns 3 to 7.
    const int32_t first = std::min(old_length, column);
    record_undo(data, kUndoInsertText, data.cursor_line, first, column + count - 1);
    after_edit(object, data);
}

void delete_range(Object* object, EditData& data, int32_t start, int32_t end)
{
    // The range is clamped to the line and end is exclusive; an empty or inverted range records
    // and changes nothing.
    start = std::max(start, 0);
    end = std::min(end, data.work_length);
    if (start >= end)
        return;
    char* removed = pool_string(data, data.work + start, end - start);
    // The undo record takes an inclusive end.
    record_undo(data, kUndoDeleteText, data.cursor_line, start, end - 1, removed);
    free_pool_string(data, removed);
    std::memmove(data.work + start, data.work + end,
                 static_cast<size_t>(data.work_length - end + 1));
    data.work_length -= end - start;
    after_edit(object, data);
}

// Overwrites length characters from start by deleting and then inserting. The delete is clamped to
// the line, so "hello" with start 3 and "XYZ" loses "lo" and becomes "helXYZ".
void replace_range(Object* object, EditData& data, int32_t start, const char* text, int32_t length)
{
    if (text == nullptr)
        return;
    if (length < 0)
        length = static_cast<int32_t>(std::strlen(text));
    delete_range(object, data, start, start + length);
    insert_text(object, data, start, text, length);
}

// Inserts end - start copies of the character at start, shifting what follows rather than
// overwriting it.
void fill_range(Object* object, EditData& data, int32_t start, int32_t end, char character)
{
    if (end <= start)
        return;
    // A buffer that cannot grow takes what fits (insert_text opens what gap it can).
    if (end + 1 >= data.work_capacity)
        (void)grow_work(data, end + kGrowth);
    const std::string copies(static_cast<size_t>(end - start), character);
    insert_text(object, data, start, copies.c_str(), end - start);
}

// Places one character and returns 1, or returns 0 when the column is negative or the buffer
// cannot take it.
int32_t put_character(Object* object, EditData& data, int32_t column, char character,
                      bool overwrite)
{
    if (column < 0)
        return 0;
    if (data.work_length >= data.work_capacity - 1)
        (void)grow_work(data, data.work_capacity + kGrowth); // the capacity is looked at next
    if (data.work_length >= data.work_capacity - 1)
        return 0;
    // Inside the line, overwrite records the old character's deletion and the new one's insertion
    // so that undo restores it; insert opens a one-byte gap.
    if (column < data.work_length) {
        if (overwrite) {
            const char old[2] = {data.work[column], '\0'};
            record_undo(data, kUndoDeleteText, data.cursor_line, column, column, old);
            data.work[column] = character;
            record_undo(data, kUndoInsertText, data.cursor_line, column, column);
        } else {
            open_gap(data, column, 1);
            data.work[column] = character;
            record_undo(data, kUndoInsertText, data.cursor_line, column, column);
        }
    } else {
        // Past the end, the column needs room for the character and the NUL, hence + 2.
        if (column + 2 > data.work_capacity && !grow_work(data, column + kGrowth))
            return 0;
        const int32_t first = data.work_length;
        std::memset(data.work + first, ' ', static_cast<size_t>(column - first));
        data.work[column] = character;
        data.work[column + 1] = '\0';
        data.work_length = column + 1;
        // Example: length 2 and column 5 put spaces at 2 to 4 and the character at 5, giving
        // length 6, and record 2 to 5 so undo removes the padding as well.
        record_undo(data, kUndoInsertText, data.cursor_line, first, column);
    }
    rescan_work(object, data);
    // Only outside command-line mode, with margins on, is a line longer than the right margin
    // written back and reformatted. It is then reloaded, since reformatting works on the entries.
    if ((data.flags & (kCommandLine | kMargins)) == kMargins &&
        data.work_length > data.right_margin) {
        flush(object, data);
        reformat(object, data, data.cursor_line);
        load_work_line(object, data);
    }
    return 1;
}

void type_text(Object* object, EditData& data, const char* text, int32_t length)
{
    if (text == nullptr)
        return;
    if (length < 0)
        length = static_cast<int32_t>(std::strlen(text));
    // Tab and backspace go through their commands. A placed character moves the cursor by the
    // "right" command; an unplaced one leaves it where it is.
    for (int32_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\t')
            run_command(object, data, "tab");
        else if (c == '\b')
            run_command(object, data, "rubout");
        else if (put_character(object, data, data.cursor_column, c,
                               (data.flags & kOverwrite) != 0) != 0)
            run_command(object, data, "right");
    }
    // Only the cursor line is marked, once all characters are done.
    mark_line_dirty(object, data, data.cursor_line);
}

// ---- Runs and widths ----------------------------------------------------------------------

void scan_line(Object* object, EditData& data, EditLine& record)
{
    // Records without a runs array are skipped. The scanner fills the runs first; when it leaves
    // none, one run covering the whole line is made, with protection taking precedence over
    // marking for its style, and record.width is set only on that path.
    if (record.runs == nullptr)
        return;
    PagedArrayClear(record.runs);
    scanner_scan_line(object, data, record);
    if (PagedArrayGetCount(record.runs) > 0)
        return;
    const int32_t style = (record.flags & kLineIsProtected) != 0 ? kStyleProtected
                          : (record.flags & kLineMarked) != 0    ? kStyleMarked
                                                                 : kStyleText;
    const int32_t width = measure(data.font, record.text, record.length);
    const EditStyleRun run{style, record.length, width};
    // Without a page for the run the line shows blank until its next scan: drawing has
    // nobody to tell.
    (void)PagedArrayAdd(record.runs, &run);
    record.width = width;
}

void rescan_work(Object* object, EditData& data)
{
    sync_work_record(data);
    scan_line(object, data, data.work_record);
    // Two cells are added past the text's width: width 100 with cells of 8 gives 116.
    data.work_width = data.work_record.width + 2 * data.cell_width;
    raise_widest_line(object, data, data.work_width);
}

// Gives the pixel width of the first count columns; a count of 0 gives 0 and a negative count
// gives the whole line.
int32_t text_width(Object*, EditData& data, const EditLine& record, int32_t count)
{
    if (count == 0)
        return 0;
    if (count < 0)
        count = record.length;
    int32_t width = 0;
    int32_t column = 0;
    const uint32_t runs = record.runs != nullptr ? PagedArrayGetCount(record.runs) : 0;
    for (uint32_t i = 0; i < runs && column < std::min(count, record.length); ++i) {
        const auto* run = static_cast<const EditStyleRun*>(PagedArrayGet(record.runs, i));
        const int32_t take = std::min({run->length, count - column, record.length - column});
        if (take <= 0)
            break;
        // A whole run uses its stored width; only a run cut short by count is measured, in the
        // font of its style.
        width += take == run->length
                     ? run->width
                     : measure(style_font(data, run->style), record.text + column, take);
        column += take;
    }
    // Columns past the line's end count as spaces: length 5, count 8 and space width 6 add 18.
    if (count > record.length)
        width += (count - record.length) * data.space_width;
    return width;
}

namespace {

// Rounds up to whole cells, with a cell of at least 1 against division by zero: 101 with cells of
// 8 gives 104. An unchanged width sends nothing; otherwise the list's column format is set with
// this width as its size, minimum and maximum.
void set_widest_line(Object* object, EditData& data, int32_t widest)
{
    const int32_t cell = std::max(data.cell_width, 1);
    widest = (widest + cell - 1) / cell * cell;
    if (widest == data.widest_line)
        return;
    data.widest_line = widest;
    char format[80];
    std::snprintf(format, sizeof format, "S=0W=%ldMIN=%ldMAX=%ld", static_cast<long>(widest),
                  static_cast<long>(widest), static_cast<long>(widest));
    TagItem tags[] = {{LISTGA_Format, reinterpret_cast<uintptr_t>(format)}, {TagEnd, 0}};
    SetMsg message{OM_SET, tags, data.context};
    list_method(object, message);
}

}

// Recomputes from every line and the work line, so unlike raise_widest_line it can also shrink the
// width.
void update_widest_line(Object* object, EditData& data)
{
    int32_t widest = data.work_width;
    for (int32_t i = 0; i < data.line_count; ++i)
        if (const EditLine* record = line(object, data, i))
            widest = std::max(widest, record->width);
    set_widest_line(object, data, widest);
}

void raise_widest_line(Object* object, EditData& data, int32_t width)
{
    // The widest line is the largest width of them all: a wider one is the new widest
    // without a look at the others.
    if (width > data.widest_line)
        set_widest_line(object, data, width);
}

// ---- Redraw bookkeeping -----------------------------------------------------------------

void mark_line_dirty(Object* object, EditData& data, int32_t index)
{
    // Missing lines are ignored.
    if (EditLine* record = line(object, data, index))
        record->flags |= kLineDirty;
}

void mark_lines_dirty(Object* object, EditData& data, int32_t first, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        mark_line_dirty(object, data, first + i);
}

// Does nothing without a gadget context.
void redraw_rows(Object* object, EditData& data, int32_t first, int32_t count)
{
    if (data.context == nullptr)
        return;
    lmRedraw message{LM_REDRAW, data.context, first, count};
    list_method(object, message);
}

// After a full render or a redraw of all rows the per-line pass draws nothing, but it still clears
// every dirty flag.
void refresh(Object* object, EditData& data)
{
    ++data.redraw_depth;
    if ((data.redraw_flags & kRedrawRender) != 0) {
        if (data.context != nullptr) {
            gpRender render{GM_RENDER, data.context, data.context->gc_RPort, GREDRAW_REDRAW};
            DoMethodA(object, reinterpret_cast<Msg*>(&render));
        }
    } else if ((data.redraw_flags & kRedrawAll) != 0) {
        redraw_rows(object, data, LISTENTRY_ALL, 0);
    }
    const bool drawn_all = (data.redraw_flags & (kRedrawRender | kRedrawAll)) != 0;
    data.redraw_flags = 0;
    const int32_t last_visible = data.top_line + data.visible_lines;
    int32_t run_start = -1;
    // Runs one past the last line so that a run of dirty rows reaching the end is drawn when i
    // equals line_count.
    for (int32_t i = 0; i <= data.line_count; ++i) {
        EditLine* record = i < data.line_count ? line(object, data, i) : nullptr;
        const bool dirty = record != nullptr && (record->flags & kLineDirty) != 0;
        // Rows from top_line through top_line + visible_lines inclusive count as shown.
        // Consecutive shown rows go out as one call, so dirty rows 3 to 5 become redraw_rows(3,
        // 3).
        const bool shown = dirty && !drawn_all && i >= data.top_line && i <= last_visible;
        if (record != nullptr)
            record->flags &= ~kLineDirty;
        if (shown && run_start < 0)
            run_start = i;
        if (!shown && run_start >= 0) {
            redraw_rows(object, data, run_start, i - run_start);
            run_start = -1;
        }
    }
    --data.redraw_depth;
}

}

// The editor's cursor: the three moves every command stands on, the rule that keeps the
// cursor in view, the caret, mouse points to text positions, the movement and view
// commands, and bookmarks with a stack of positions.

#include "gui/classes/editor/editor_internal.h"
#include "gui/classes/list_gadget_internal.h"

#include "osmark/clipboard.h"
#include "osmark/list_gadgets.h"
#include "osmark/monitors.h"
#include "osmark/windows.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <strings.h>

namespace osmark::editor {

namespace {

// The home and end cycles: presses in a row, process-wide. GUI thread only
// (gui/gui_thread.h), where the keys come.
struct CyclePresses {
    int32_t home = 0;
    int32_t end = 0;
};

// constinit makes one zero-filled pair at load time, shared by every editor object.
CyclePresses& cycle_presses()
{
    constinit static CyclePresses presses{};
    return presses;
}

int32_t list_value(Object* object, uint32_t tag)
{
    // The value starts at 0, so an attribute GetAttr does not write reads as 0. The result is cut
    // to 32 bits.
    uintptr_t value = 0;
    GetAttr(tag, object, &value);
    return static_cast<int32_t>(value);
}

void set_list_view(Object* object, EditData& data, int32_t top, int32_t left)
{
    TagItem tags[] = {{LISTGA_Top, static_cast<uintptr_t>(top)},
                      {LISTGA_Left, static_cast<uintptr_t>(left)},
                      {TagEnd, 0}};
    SetMsg message{OM_SET, tags, data.context};
    // Sent to the superclass, so the list sets its own view without passing back through the
    // editor's set handling.
    DoSuperMethodA(edit_class(), object, reinterpret_cast<Msg*>(&message));
    // Read back from the list, so the editor's copies hold whatever the list accepted.
    data.top_line = list_value(object, LISTGA_Top);
    data.offset = list_value(object, LISTGA_Left);
}

}

// The text box is the list's entry area.
void update_text_box(Object* object, EditData& data)
{
    const list::ListData& list = *list::list_data(object);
    data.text_left = list::inner_left(object, list);
    data.text_top = list::entries_top(object, list);
    // Clamped to 0 so that later range tests never see a negative box.
    data.text_width = std::max(list::inner_width(object, list), 0);
    data.text_height = std::max(list::inner_height(object, list), 0);
}

namespace {

// Moves the top line (the list follows when there is a context).
void set_top(Object* object, EditData& data, int32_t top)
{
    data.top_line = top;
    // Without a context only the editor's own copy changes.
    if (data.context != nullptr)
        set_list_view(object, data, top, data.offset);
}

int32_t last_line(const EditData& data)
{
    // With no lines this is still 0, so it is always a valid target for clamping.
    return std::max(data.line_count - 1, 0);
}

bool in_command_line(const EditData& data)
{
    return (data.flags & kCommandLine) != 0;
}

// The column held to the cursor's bounds on the work line.
int32_t bound_column(const EditData& data, int32_t column)
{
    // Virtual space ends at the column limit: a column far beyond would overflow the
    // width measured up to it, and typing there would ask for a buffer of that size. The
    // line's own text stays reachable however long it is.
    column = std::clamp(column, 0, std::max(kColumnLimit, data.work_length));
    // The max of the two margins keeps std::clamp's lower bound at or below its upper bound when
    // the right margin lies left of the left margin.
    if ((data.flags & kMargins) != 0)
        column =
            std::clamp(column, left_bound(data), std::max(right_bound(data), left_bound(data)));
    return column;
}

void mark_selection_rows(Object* object, EditData& data, int32_t old_line)
{
    if (in_command_line(data) || (data.flags & kSelection) == 0)
        return;
    const int32_t first = std::min({old_line, data.anchor_line, data.cursor_line});
    const int32_t last = std::max({old_line, data.anchor_line, data.cursor_line});
    mark_lines_dirty(object, data, std::max(first, 0), last - std::max(first, 0) + 1);
}

char text_at(const EditData& data, int32_t column)
{
    // Columns outside the text read as blanks, so virtual space counts as white space.
    return column >= 0 && column < data.work_length ? data.work[column] : ' ';
}

bool is_space(char c)
{
    return c == ' ' || c == '\t';
}

// ---- Movement ------------------------------------------------------------------------------

int32_t up(Object* object, EditData& data)
{
    // In the command line, up and down step through the history instead of moving.
    if (in_command_line(data)) {
        history_step(object, data, true);
        return 0;
    }
    deselect_on_move(object, data);
    if (data.cursor_line <= 0)
        return 0;
    go_to_line(object, data, data.cursor_line - 1);
    // Reaching the top row scrolls one line when there is text above. For example, with top 10 and
    // the cursor moving from 11 to 10, top becomes 9 and the cursor sits on the second row.
    if (data.cursor_line <= data.top_line && data.top_line > 0) {
        set_top(object, data, data.top_line - 1);
        keep_cursor_in_view(object, data);
    }
    return 0;
}

int32_t down(Object* object, EditData& data)
{
    if (in_command_line(data)) {
        history_step(object, data, false);
        return 0;
    }
    deselect_on_move(object, data);
    if (data.cursor_line >= data.line_count - 1)
        return 0;
    go_to_line(object, data, data.cursor_line + 1);
    if (data.cursor_line >= data.top_line + data.visible_lines - 1 &&
        data.top_line + data.visible_lines < data.line_count) {
        set_top(object, data, data.top_line + 1);
        keep_cursor_in_view(object, data);
    }
    return 0;
}

int32_t left(Object* object, EditData& data)
{
    if (!in_command_line(data))
        deselect_on_move(object, data);
    // Stops at the left bound and never wraps to the line above.
    if (data.cursor_column > left_bound(data))
        set_column(object, data, data.cursor_column - 1);
    return 0;
}

int32_t begin_line(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    if (data.cursor_column > left_bound(data))
        set_column(object, data, left_bound(data));
    return 0;
}

int32_t right(Object* object, EditData& data)
{
    if (!in_command_line(data))
        deselect_on_move(object, data);
    // Never moves past one before the work buffer's capacity.
    if (data.cursor_column >= data.work_capacity - 1)
        return 0;
    // With margins, outside the command line, a step at or past the right margin goes to the start
    // of the next line.
    if ((data.flags & kMargins) != 0 && !in_command_line(data) &&
        data.cursor_column >= data.right_margin) {
        begin_line(object, data);
        return down(object, data);
    }
    set_column(object, data, data.cursor_column + 1);
    return 0;
}

// Goes to the first non-blank at or after the left bound. For example, "   foo" with the cursor at
// 5 goes to 3. On a line blank from the bound on, it goes to the bound. Already at or before the
// bound, nothing happens.
int32_t begin_text(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    const int32_t bound = left_bound(data);
    if (data.cursor_column <= bound)
        return 0;
    int32_t column = bound;
    while (column < data.work_length && is_space(data.work[column]))
        ++column;
    set_column(object, data, column < data.work_length ? column : bound);
    return 0;
}

int32_t end_line(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    set_column(object, data, data.work_length);
    return 0;
}

int32_t top(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    if (data.cursor_line != 0)
        go_to_line(object, data, 0);
    else
        set_column(object, data, left_bound(data));
    return 0;
}

int32_t bottom(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    // A second press on the last line also goes to the end of that line.
    if (data.cursor_line != last_line(data))
        go_to_line(object, data, last_line(data));
    else
        end_line(object, data);
    return 0;
}

int32_t top_window(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    go_to_line(object, data, data.top_line);
    return 0;
}

int32_t bottom_window(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    // go_to_line clamps this row to the last line when the text ends inside the view.
    go_to_line(object, data, data.top_line + data.visible_lines - 1);
    return 0;
}

// Puts the cursor at the lowest column whose caret fits wholly inside the text box at the current
// horizontal offset.
int32_t left_window(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    update_text_box(object, data);
    const EditLine& record = data.work_record;
    const int32_t caret = caret_box(object, data).x1 - caret_box(object, data).x0;
    // The scan covers the line plus as many space widths as fit across the box, one more, and
    // stops early once x passes the box's right edge.
    const int32_t widest = record.length + data.text_width / std::max(data.space_width, 1) + 1;
    for (int32_t column = 0; column <= widest; ++column) {
        const int32_t x = data.text_left - data.offset + text_width(object, data, record, column);
        if (x >= data.text_left && x + caret <= data.text_left + data.text_width) {
            set_column(object, data, column);
            return 0;
        }
        if (x > data.text_left + data.text_width)
            break;
    }
    return 0;
}

int32_t begin_window(Object* object, EditData& data)
{
    top_window(object, data);
    return left_window(object, data);
}

int32_t end_window(Object* object, EditData& data)
{
    // Only changes the row, keeping the column.
    return bottom_window(object, data);
}

// The rows page_left, page_right, prev_sen and right_window run this and only drop a selection.
int32_t deselect_only(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    return 0;
}

int32_t nothing(Object*, EditData&)
{
    return 0;
}

// One press of a home or end cycle: the first moves along the line, the second to the
// window's edge row, the third to the text's, each then along the line again; further
// presses in a row do nothing.
int32_t cycle_press(Object* object, EditData& data, int32_t& presses, const char* name,
                    EditCommandFunc window_edge, EditCommandFunc text_edge,
                    EditCommandFunc line_edge)
{
    deselect_on_move(object, data);
    // The count goes on only while the previous top-level command had the same name, compared
    // without case. For example, home, home, home gives begin_line, then top_window and
    // begin_line, then top and begin_line, and a fourth press does nothing.
    presses = last_command_is(data, name) ? presses + 1 : 1;
    if (presses == 2)
        window_edge(object, data);
    else if (presses == 3)
        text_edge(object, data);
    else if (presses > 3)
        return 0;
    return line_edge(object, data);
}

int32_t home(Object* object, EditData& data)
{
    return cycle_press(object, data, cycle_presses().home, "home", top_window, top, begin_line);
}

int32_t end(Object* object, EditData& data)
{
    return cycle_press(object, data, cycle_presses().end, "end", bottom_window, bottom, end_line);
}

int32_t page_down(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    // A full last page: the view's top never goes past line_count minus visible_lines.
    const int32_t last_top = std::max(data.line_count - data.visible_lines, 0);
    const int32_t new_top = std::clamp(data.top_line + data.visible_lines - 1, 0, last_top);
    if (new_top != data.top_line) {
        go_to_line(object, data,
                   std::min(data.cursor_line + (new_top - data.top_line), last_line(data)));
        set_top(object, data, new_top);
        keep_cursor_in_view(object, data);
    } else if (data.top_line >= last_top) {
        go_to_line(object, data, last_line(data));
    }
    return 0;
}

int32_t page_up(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    const int32_t new_top = std::max(data.top_line - data.visible_lines + 1, 0);
    if (new_top != data.top_line) {
        go_to_line(object, data, std::max(data.cursor_line - (data.top_line - new_top), 0));
        set_top(object, data, new_top);
        keep_cursor_in_view(object, data);
    } else if (data.top_line == 0) {
        go_to_line(object, data, 0);
    }
    return 0;
}

int32_t scroll_down(Object* object, EditData& data)
{
    // Only the view moves, so the cursor may be left outside it. No selection is dropped.
    if (data.top_line + data.visible_lines < data.line_count)
        set_top(object, data, data.top_line + 1);
    return 0;
}

int32_t scroll_up(Object* object, EditData& data)
{
    if (data.top_line > 0)
        set_top(object, data, data.top_line - 1);
    return 0;
}

int32_t line_to(Object* object, EditData& data, int32_t new_top)
{
    deselect_on_move(object, data);
    // Negative tops are clamped to 0, and keep_cursor_in_view then settles the view.
    new_top = std::max(new_top, 0);
    if (new_top != data.top_line) {
        set_top(object, data, new_top);
        keep_cursor_in_view(object, data);
    }
    return 0;
}

int32_t line_to_top(Object* object, EditData& data)
{
    return line_to(object, data, data.cursor_line);
}

int32_t line_to_center(Object* object, EditData& data)
{
    return line_to(object, data, data.cursor_line - (data.visible_lines - 1) / 2);
}

int32_t line_to_bottom(Object* object, EditData& data)
{
    // Puts the cursor line on the lowest row. With the cursor at 50 and 20 visible lines, top
    // becomes 31.
    return line_to(object, data, data.cursor_line - data.visible_lines + 1);
}

int32_t next_word(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    int32_t column = data.cursor_column;
    // At or past the end of the line, goes to the next line's first non-blank at or after the left
    // bound. On the last line or in the command line, it goes to the end of the line.
    if (column >= data.work_length) {
        if (data.cursor_line >= last_line(data) || in_command_line(data))
            return end_line(object, data);
        go_to(object, data, data.cursor_line + 1, left_bound(data));
        column = data.cursor_column;
        while (column < data.work_length && is_space(data.work[column]))
            ++column;
        set_column(object, data, column);
        return 0;
    }
    const int32_t start = column;
    // Skips the rest of a word, then blanks. With delimiters " ." and "foo.bar baz", steps from 0
    // go to 3, 4 and then 8.
    while (column < data.work_length && !is_delimiter(data, data.work[column]))
        ++column;
    while (column < data.work_length && is_space(data.work[column]))
        ++column;
    if (column == start) // on a delimiter that is not a space: step over it
        ++column;
    set_column(object, data, column);
    return 0;
}

int32_t prev_word(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    for (;;) {
        const int32_t bound = left_bound(data);
        int32_t column = std::min(data.cursor_column, data.work_length);
        if (data.cursor_column <= bound) {
            if (data.cursor_line == 0 || in_command_line(data))
                return 0;
            go_to(object, data, data.cursor_line - 1, 0);
            set_column(object, data, data.work_length);
            continue;
        }
        // Blanks are skipped backward first. On "foo bar", from 7 it goes to 4 and from 4 to 0.
        while (column > bound && is_space(text_at(data, column - 1)))
            --column;
        if (column <= bound) {
            set_column(object, data, bound);
            return 0;
        }
        // A delimiter that is not a space just before the cursor is a stop of its own.
        if (is_delimiter(data, text_at(data, column - 1))) {
            set_column(object, data, column - 1);
            return 0;
        }
        while (column > bound && !is_delimiter(data, text_at(data, column - 1)))
            --column;
        set_column(object, data, column);
        return 0;
    }
}

bool is_sentence_end(char c)
{
    return c == '.' || c == '!' || c == '?';
}

bool is_sentence_tail(char c)
{
    // Closing quotes and brackets after the mark belong to the sentence's end.
    return is_sentence_end(c) || c == '"' || c == '\'' || c == ')' || c == ']' || c == '}';
}

int32_t next_sen(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    int32_t column = data.cursor_column;
    for (;;) {
        // Searches from the cursor column for '.', '!' or '?', then skips the marks and closers
        // after it. For example, "Hi. There" from 0 goes to 3.
        while (column < data.work_length && !is_sentence_end(data.work[column]))
            ++column;
        if (column < data.work_length) {
            while (column < data.work_length && is_sentence_tail(data.work[column]))
                ++column;
            // Moves only when the marks end the line or are followed by a space; otherwise the
            // cursor stays where it is.
            if (column >= data.work_length || data.work[column] == ' ')
                set_column(object, data, column);
            return 0;
        }
        // With no mark left on the line, the search goes on from the next line's left bound. On
        // the last line or in the command line, it ends at the end of the line.
        if (data.cursor_line >= last_line(data) || in_command_line(data))
            return end_line(object, data);
        go_to(object, data, data.cursor_line + 1, left_bound(data));
        column = data.cursor_column;
    }
}

bool line_is_empty(Object* object, EditData& data, int32_t index)
{
    // For the cursor line the work record is read, since its edits may not yet be flushed. A
    // missing record counts as empty.
    const EditLine* record =
        index == data.cursor_line ? &data.work_record : line(object, data, index);
    if (record == nullptr)
        return true;
    for (int32_t i = 0; i < record->length; ++i)
        if (!is_space(record->text[i]))
            return false;
    return true;
}

void to_first_non_space(Object* object, EditData& data, int32_t index)
{
    // Starts at column 0, not the left bound; set_column then holds the result within the bounds.
    go_to(object, data, index, 0);
    int32_t column = 0;
    while (column < data.work_length && is_space(data.work[column]))
        ++column;
    set_column(object, data, column);
}

int32_t next_para(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    flush(object, data);
    const int32_t last = last_line(data);
    int32_t index = data.cursor_line;
    // Skips the rest of the current paragraph, then the blank lines after it, and lands on the
    // next paragraph's first non-blank. With no paragraph below, it goes to the end of the last
    // line.
    while (index <= last && !line_is_empty(object, data, index))
        ++index;
    while (index <= last && line_is_empty(object, data, index))
        ++index;
    if (index > last) {
        go_to_line(object, data, last);
        return end_line(object, data);
    }
    to_first_non_space(object, data, index);
    return 0;
}

int32_t prev_para(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    flush(object, data);
    int32_t index = data.cursor_line;
    // Skips blank lines upward, then climbs to the first line of that paragraph. With lines "a",
    // "b", "", "c", "d", from 4 it goes to 3, and from 3 to 0.
    while (index > 0 && line_is_empty(object, data, index))
        --index;
    while (index > 0 && !line_is_empty(object, data, index - 1))
        --index;
    if (index == data.cursor_line && index > 0) {
        // Already at a paragraph's first line: the one before.
        --index;
        while (index > 0 && line_is_empty(object, data, index))
            --index;
        while (index > 0 && !line_is_empty(object, data, index - 1))
            --index;
    }
    if (index == 0 && line_is_empty(object, data, 0)) {
        go_to(object, data, 0, left_bound(data));
        return 0;
    }
    to_first_non_space(object, data, index);
    return 0;
}

int32_t tab(Object* object, EditData& data)
{
    const int32_t width = std::max(data.tab_width, 1);
    // Steps right to the next multiple of the tab width, so every step keeps right's limits and
    // margin wrap. With width 8, column 3 takes five steps to 8, and column 8 takes eight steps to
    // 16. A width of 0 or less counts as 1.
    for (int32_t i = width - data.cursor_column % width; i > 0; --i)
        right(object, data);
    return 0;
}

int32_t backtab(Object* object, EditData& data)
{
    const int32_t width = std::max(data.tab_width, 1);
    const int32_t steps = data.cursor_column % width;
    // Steps left to the previous multiple of the width. With width 8, column 10 goes to 8 and
    // column 8 goes to 0, stopping early at the left bound.
    for (int32_t i = steps != 0 ? steps : width; i > 0; --i)
        left(object, data);
    return 0;
}

int32_t goto_line(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    // The evaluated number is used as the line index unchanged, and go_to_line clamps it into
    // range.
    go_to_line(object, data, argument_number(data, 1));
    return 0;
}

int32_t goto_col(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    set_column(object, data, argument_number(data, 1));
    return 0;
}

// Scrolls one line when the cursor stands on the top or the lowest visible row.
void scroll_at_edges(Object* object, EditData& data)
{
    if (data.cursor_line <= data.top_line && data.top_line > 0) {
        set_top(object, data, data.top_line - 1);
        keep_cursor_in_view(object, data);
    } else if (data.cursor_line >= data.top_line + data.visible_lines - 1 &&
               data.top_line + data.visible_lines < data.line_count) {
        set_top(object, data, data.top_line + 1);
        keep_cursor_in_view(object, data);
    }
}

int32_t to_mouse(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    // Without a context there is no window to read the mouse against, and it returns 1.
    if (data.context == nullptr)
        return 1;
    POINT point{};
    MousePosition(&point, MOUSEPOSITION_READ);
    // MousePosition gives screen coordinates, translated here into the window's.
    TranslateWindowPoints(nullptr, data.context->gc_Window, &point, 1);
    int32_t line_index = 0;
    int32_t column = 0;
    const bool hit = point_to_position(object, data, point.x, point.y, &line_index, &column);
    if (hit)
        go_to(object, data, line_index, column);
    // Scrolling at the edges happens even when the point missed the text.
    scroll_at_edges(object, data);
    return hit ? 0 : 1;
}

// ---- Bookmarks ------------------------------------------------------------------------------

int32_t find_bookmark(const EditData& data, const char* name)
{
    // Linear search, comparing names without case. Returns -1 when none matches.
    for (uint32_t i = 0; i < ArrayGetCount(data.bookmarks); ++i) {
        const auto* mark = reinterpret_cast<const EditBookmark*>(ArrayGet(data.bookmarks, i));
        if (strcasecmp(mark->name, name) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void remove_bookmark(EditData& data, int32_t index)
{
    void* mark = reinterpret_cast<void*>(ArrayGet(data.bookmarks, static_cast<uint32_t>(index)));
    ArrayRemove(data.bookmarks, static_cast<uint32_t>(index));
    // The name is stored in the same block as the record, so one free releases both.
    FreeVecPooled(data.pool, mark);
    const auto count = static_cast<int32_t>(ArrayGetCount(data.bookmarks));
    // Keeps current_bookmark within range; when the last bookmark goes, it becomes -1.
    if (data.current_bookmark >= count)
        data.current_bookmark = count - 1;
}

void go_to_bookmark(Object* object, EditData& data, int32_t index)
{
    // The index must be valid; callers pass a found index or a wrapped one.
    const auto* mark = reinterpret_cast<const EditBookmark*>(
        ArrayGet(data.bookmarks, static_cast<uint32_t>(index)));
    data.current_bookmark = index;
    go_to(object, data, mark->line, mark->column);
}

int32_t set_bookmark(Object*, EditData& data)
{
    const char* name = argument_text(data, 1);
    const int32_t old = find_bookmark(data, name);
    // A bookmark with the same name, compared without case, is replaced. The new one is appended
    // at the end of the list.
    if (old >= 0)
        remove_bookmark(data, old);
    const size_t length = std::strlen(name);
    auto* mark = static_cast<EditBookmark*>(
        AllocVecPooled(data.pool, static_cast<uint32_t>(sizeof(EditBookmark) + length + 1)));
    if (mark == nullptr)
        return -1;
    // The name is copied into the bytes just after the record, from the single allocation above.
    mark->name = reinterpret_cast<char*>(mark + 1);
    std::memcpy(mark->name, name, length + 1);
    mark->line = data.cursor_line;
    mark->column = data.cursor_column;
    if (ArrayAdd(data.bookmarks, reinterpret_cast<uintptr_t>(mark)) < 0) {
        FreeVecPooled(data.pool, mark);
        return -1;
    }
    return 0;
}

int32_t del_bookmark(Object*, EditData& data)
{
    const int32_t index = find_bookmark(data, argument_text(data, 1));
    if (index >= 0)
        remove_bookmark(data, index);
    return 0;
}

int32_t goto_bookmark(Object* object, EditData& data)
{
    const int32_t index = find_bookmark(data, argument_text(data, 1));
    if (index >= 0)
        go_to_bookmark(object, data, index);
    return 0;
}

int32_t next_bookmark(Object* object, EditData& data)
{
    const auto count = static_cast<int32_t>(ArrayGetCount(data.bookmarks));
    if (count == 0)
        return 0;
    go_to_bookmark(object, data,
                   data.current_bookmark + 1 >= count ? 0 : data.current_bookmark + 1);
    return 0;
}

int32_t prev_bookmark(Object* object, EditData& data)
{
    const auto count = static_cast<int32_t>(ArrayGetCount(data.bookmarks));
    if (count == 0)
        return 0;
    go_to_bookmark(object, data,
                   data.current_bookmark <= 0 ? count - 1 : data.current_bookmark - 1);
    return 0;
}

int32_t push_bookmark(Object*, EditData& data)
{
    // Positions form a stack of unnamed records kept apart from the named bookmarks.
    auto* mark = static_cast<EditBookmark*>(AllocVecPooled(data.pool, sizeof(EditBookmark)));
    if (mark == nullptr)
        return -1;
    *mark = EditBookmark{nullptr, data.cursor_line, data.cursor_column};
    if (ArrayAdd(data.positions, reinterpret_cast<uintptr_t>(mark)) < 0) {
        FreeVecPooled(data.pool, mark);
        return -1;
    }
    return 0;
}

int32_t pop_bookmark(Object* object, EditData& data)
{
    const uint32_t count = ArrayGetCount(data.positions);
    if (count == 0)
        return 0;
    // The newest position is taken first and freed once the cursor has moved there. An empty stack
    // does nothing.
    auto* mark = reinterpret_cast<EditBookmark*>(ArrayGet(data.positions, count - 1));
    ArrayRemove(data.positions, count - 1);
    go_to(object, data, mark->line, mark->column);
    FreeVecPooled(data.pool, mark);
    return 0;
}

constexpr uint32_t kCL = kCommandInCommandLine;

// No row here carries kCommandChangesText, so none is refused for a read-only cursor. Only kCL
// rows run in the command line. goto_line, goto_col and the named bookmark commands need one
// argument.
constexpr EditCommand kCursorCommands[] = {
    {"to_mouse", 0, 0, to_mouse},
    {"backtab", 0, kCL, backtab},
    {"begin_line", 0, kCL, begin_line},
    {"begin_text", 0, kCL, begin_text},
    {"begin_window", 0, 0, begin_window},
    {"bottom", 0, 0, bottom},
    {"bottom_window", 0, 0, bottom_window},
    {"down", 0, kCL, down},
    {"left", 0, kCL, left},
    {"right", 0, kCL, right},
    {"up", 0, kCL, up},
    {"end_line", 0, kCL, end_line},
    {"end_window", 0, 0, end_window},
    {"goto_line", 1, 0, goto_line},
    {"goto_col", 1, 0, goto_col},
    {"left_window", 0, 0, left_window},
    {"line_to_bottom", 0, 0, line_to_bottom},
    {"line_to_center", 0, 0, line_to_center},
    {"line_to_top", 0, 0, line_to_top},
    {"next_para", 0, 0, next_para},
    {"next_sen", 0, 0, next_sen},
    {"next_word", 0, kCL, next_word},
    {"page_down", 0, 0, page_down},
    {"page_left", 0, 0, deselect_only},
    {"page_right", 0, 0, deselect_only},
    {"page_up", 0, 0, page_up},
    {"prev_para", 0, 0, prev_para},
    {"prev_sen", 0, 0, deselect_only},
    {"prev_word", 0, kCL, prev_word},
    {"right_window", 0, 0, deselect_only},
    {"scroll_down", 0, 0, scroll_down},
    {"scroll_left", 0, 0, nothing},
    {"scroll_right", 0, 0, nothing},
    {"scroll_up", 0, 0, scroll_up},
    {"tab", 0, kCL, tab},
    {"top", 0, 0, top},
    {"top_window", 0, 0, top_window},
    {"home", 0, kCL, home},
    {"end", 0, kCL, end},
    {"del_bookmark", 1, 0, del_bookmark},
    {"goto_bookmark", 1, 0, goto_bookmark},
    {"next_bookmark", 0, 0, next_bookmark},
    {"pop_bookmark", 0, 0, pop_bookmark},
    {"prev_bookmark", 0, 0, prev_bookmark},
    {"push_bookmark", 0, 0, push_bookmark},
    {"set_bookmark", 1, 0, set_bookmark},
};

}

std::span<const EditCommand> cursor_commands() noexcept
{
    return kCursorCommands;
}

// ---- The three moves ------------------------------------------------------------------------

int32_t left_bound(const EditData& data)
{
    // In the command line there are no margins, and the bound is 0.
    if (in_command_line(data))
        return 0;
    return (data.flags & kMargins) != 0 ? data.left_margin : 0;
}

int32_t right_bound(const EditData& data)
{
    if (in_command_line(data))
        return data.work_capacity;
    // Without margins the right bound is INT32_MAX; bound_column only uses it when margins are on.
    return (data.flags & kMargins) != 0 ? data.right_margin : INT32_MAX;
}

void set_column(Object* object, EditData& data, int32_t column)
{
    column = bound_column(data, column);
    // The old position goes to undo before the column changes.
    record_undo(data, kUndoCursor, data.cursor_line, data.cursor_column);
    data.cursor_column = column;
    if (!caret_visible(object, data))
        keep_cursor_in_view(object, data);
    if (in_command_line(data) || (data.flags & kSelection) == 0)
        return;
    // A column selection spans every row between the anchor and the cursor, so all of them change.
    // A stream selection changes only on the cursor row.
    if ((data.flags & kSelectColumns) != 0) {
        const int32_t first = std::min(data.cursor_line, data.anchor_line);
        const int32_t last = std::max(data.cursor_line, data.anchor_line);
        mark_lines_dirty(object, data, first, last - first + 1);
    } else {
        mark_line_dirty(object, data, data.cursor_line);
    }
}

namespace {

void change_line(Object* object, EditData& data, int32_t new_line)
{
    const EditLine* record = line(object, data, new_line);
    // The protection flag is read from the new line's record before the old work line is flushed
    // and the new one loaded.
    if (record != nullptr && (record->flags & kLineIsProtected) != 0)
        data.flags |= kLineProtected;
    else
        data.flags &= ~kLineProtected;
    flush(object, data);
    data.cursor_line = new_line;
    load_work_line(object, data);
}

}

void go_to_line(Object* object, EditData& data, int32_t new_line)
{
    // The first test skips the clamp for the same line. The second catches an out-of-range target
    // that clamps to the current line.
    if (new_line == data.cursor_line)
        return;
    new_line = std::clamp(new_line, 0, last_line(data));
    if (new_line == data.cursor_line)
        return;
    const int32_t old_line = data.cursor_line;
    record_undo(data, kUndoCursor, data.cursor_line, data.cursor_column);
    // The column is kept as it was, not bounded against the new line.
    change_line(object, data, new_line);
    if (!caret_visible(object, data))
        keep_cursor_in_view(object, data);
    mark_selection_rows(object, data, old_line);
}

void go_to(Object* object, EditData& data, int32_t new_line, int32_t column)
{
    // Compared before clamping, so an out-of-range target clamped to the current spot still runs
    // the steps below.
    if (new_line == data.cursor_line && column == data.cursor_column)
        return;
    new_line = std::clamp(new_line, 0, last_line(data));
    const int32_t old_line = data.cursor_line;
    record_undo(data, kUndoCursor, data.cursor_line, data.cursor_column);
    if (new_line != data.cursor_line)
        change_line(object, data, new_line);
    // Bounded on the new line, whose length the bounds take in.
    data.cursor_column = bound_column(data, column);
    if (!caret_visible(object, data))
        keep_cursor_in_view(object, data);
    mark_selection_rows(object, data, old_line);
}

void deselect_on_move(Object* object, EditData& data)
{
    if ((data.flags & kSelectionEndsOnMove) != 0)
        deselect(object, data);
}

// ---- View and caret -------------------------------------------------------------------------

RectangleBox caret_box(Object* object, EditData& data)
{
    const int32_t* pair = (data.flags & kOverwrite) != 0 ? data.overwrite_caret : data.insert_caret;
    // Caret sizes are per-mille of the cell width and the line height. For example, cell width 8
    // with 125 gives 1 pixel, and 1000 gives the full cell.
    double width = static_cast<double>(data.cell_width) * pair[0] / 1000.0;
    double height = static_cast<double>(data.line_height) * pair[1] / 1000.0;
    // Each side is at least 1 pixel; the small tolerance keeps a value just under 1 from being
    // raised.
    if (width < 1.0 - 1e-6)
        width = 1.0;
    if (height < 1.0 - 1e-6)
        height = 1.0;
    // In the command line the caret stands in the typed line, not the text under it.
    const EditLine* record =
        (data.flags & kCommandLine) != 0 ? &data.work_record : cursor_record(object, data);
    const int32_t x = data.text_left - data.offset +
                      (record != nullptr ? text_width(object, data, *record, data.cursor_column)
                                         : data.cursor_column * data.space_width);
    // The caret's bottom is the bottom of the cursor's row. With text_top 10, line height 16,
    // cursor 5 and top 3, it is 58.
    const int32_t bottom_y =
        data.text_top + (data.cursor_line - data.top_line + 1) * data.line_height;
    const auto w = static_cast<int32_t>(width);
    const auto h = static_cast<int32_t>(height);
    return RectangleBox{x, bottom_y - h, x + w, bottom_y};
}

bool caret_visible(Object* object, EditData& data)
{
    update_text_box(object, data);
    const RectangleBox box = caret_box(object, data);
    // True only when the whole caret box lies inside the text box.
    return box.x0 >= data.text_left && box.x1 <= data.text_left + data.text_width &&
           box.y0 >= data.text_top && box.y1 <= data.text_top + data.text_height;
}

bool keep_cursor_in_view(Object* object, EditData& data)
{
    update_text_box(object, data);
    // The visible count and the line count are refreshed before any test, since the view may have
    // been resized or the text changed.
    data.visible_lines = list_value(object, LISTGA_Visible);
    read_line_count(object, data);
    // With a context the list's view is the truth (its scrollers move it); without one
    // the editor's copies stand alone.
    int32_t new_top = data.top_line;
    int32_t new_offset = data.offset;
    bool changed = false;
    if (data.context != nullptr) {
        new_top = list_value(object, LISTGA_Top);
        new_offset = list_value(object, LISTGA_Left);
        changed = new_top != data.top_line || new_offset != data.offset;
    }
    // A cursor outside the rows is centred, with the top held so the last page stays full and not
    // negative. With 100 lines, 20 visible and the cursor at 95, top becomes min(85, 80) = 80.
    if (data.cursor_line - new_top >= data.visible_lines || data.cursor_line < new_top)
        new_top = std::max(std::min(data.cursor_line - data.visible_lines / 2,
                                    data.line_count - data.visible_lines),
                           0);
    const int32_t old_top = data.top_line;
    const int32_t old_offset = data.offset;
    data.top_line = new_top;
    data.offset = new_offset;
    const RectangleBox caret = caret_box(object, data);
    const int32_t inner_left = data.text_left + data.cell_width;
    const int32_t inner_right = data.text_left + data.text_width - data.cell_width;
    // Keeps the caret one cell inside each side, shifting the offset by the overshoot; the offset
    // never goes below 0.
    if (caret.x0 < inner_left)
        data.offset = std::max(data.offset - (inner_left - caret.x0), 0);
    else if (caret.x1 > inner_right)
        data.offset += caret.x1 - inner_right;
    // A difference between the list's view and the editor's copies also counts as a change.
    changed = changed || data.top_line != old_top || data.offset != old_offset;
    rescan_work(object, data);
    if (changed && data.context != nullptr)
        set_list_view(object, data, data.top_line, data.offset);
    return changed;
}

void update_caret(Object* object, EditData& data)
{
    if (data.context == nullptr)
        return;
    update_text_box(object, data);
    const RectangleBox caret = caret_box(object, data);
    const RectangleBox clipped{std::max(caret.x0, data.text_left),
                               std::max(caret.y0, data.text_top),
                               std::min(caret.x1, data.text_left + data.text_width),
                               std::min(caret.y1, data.text_top + data.text_height)};
    // Hides the system caret when none of it lies inside the text box.
    if (clipped.x1 <= clipped.x0 || clipped.y1 <= clipped.y0) {
        DisplayCaret(0);
        return;
    }
    SetCaret(data.context->gc_Window, clipped.x1 - clipped.x0, clipped.y1 - clipped.y0);
    MoveCaret(clipped.x0, clipped.y0);
    DisplayCaret(1);
}

bool point_to_position(Object* object, EditData& data, int32_t x, int32_t y, int32_t* line_index,
                       int32_t* column)
{
    update_text_box(object, data);
    // A point outside the text box is a miss, and the outputs are left untouched.
    if (x < data.text_left || x > data.text_left + data.text_width || y < data.text_top ||
        y > data.text_top + data.text_height)
        return false;
    const int32_t row =
        std::min((y - data.text_top) / std::max(data.line_height, 1), data.visible_lines);
    const int32_t index = data.top_line + row;
    const EditLine* record =
        index == data.cursor_line ? cursor_record(object, data) : line(object, data, index);
    if (record == nullptr || index >= data.line_count)
        return false;
    const int32_t px = x - data.text_left + data.offset;
    *line_index = index;
    // Past the end of the text, columns go on in space widths. With width 40, space 8 and px 60,
    // the column is length + 2.
    if (px > record->width) {
        *column = record->length + (px - record->width) / std::max(data.space_width, 1);
        return true;
    }
    RastPort* rp = __GetRastPort();
    if (rp == nullptr) {
        *column = 0;
        return true;
    }
    // The shared rastport's font is switched to the editor's for TextFit and restored afterwards.
    TextFont* previous = rp->rp_Font;
    SetFont(rp, data.font);
    int32_t start = 0;
    int32_t room = px;
    if (record->runs != nullptr && PagedArrayGetCount(record->runs) > 0) {
        const auto* run = static_cast<const EditStyleRun*>(PagedArrayGet(record->runs, 0));
        // A point past the first style run starts the fit after that run, using its stored width
        // and the room that is left.
        if (px > run->width) {
            start = std::min(run->length, record->length);
            room = px - run->width;
        }
    }
    *column = start + TextFit(rp, record->text + start, record->length - start, room);
    SetFont(rp, previous);
    return true;
}

bool is_delimiter(const EditData& data, char character)
{
    // Without a delimiter set nothing is a delimiter. NUL is excluded since strchr would match the
    // terminator.
    return data.delimiters != nullptr && character != '\0' &&
           std::strchr(data.delimiters, character) != nullptr;
}

void word_around(EditData& data, int32_t column, int32_t* start, int32_t* end)
{
    // Gives the half-open range of non-delimiters around the column. With delimiters " ", "ab cd"
    // and column 4, it gives 3 to 5. On a delimiter or outside the text, it is empty at the
    // column.
    if (column < 0 || column >= data.work_length || is_delimiter(data, data.work[column])) {
        *start = *end = column;
        return;
    }
    int32_t first = column;
    while (first > 0 && !is_delimiter(data, data.work[first - 1]))
        --first;
    int32_t last = column;
    while (last < data.work_length && !is_delimiter(data, data.work[last]))
        ++last;
    *start = first;
    *end = last;
}

}

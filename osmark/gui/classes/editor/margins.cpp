// The editor as a simple word processor: with margins on, lines that pass the right
// margin are wrapped onto the next line of their paragraph (reformat), paragraphs are
// justified, and lines joined.

#include "gui/classes/editor/line_justify.h"
#include "gui/classes/editor/selection.h"
#include "osmark/list_gadgets.h"

#include <algorithm>
#include <string>

namespace osmark::editor {

namespace {

// A change of the list's drawing suspension; the list is told through the editor's
// context so that it can draw when drawing resumes.
void set_quiet(Object* object, EditData& data, uintptr_t quiet)
{
    TagItem tags[] = {{LISTGA_Quiet, quiet}, {TagEnd, 0}};
    SetMsg message{OM_SET, tags, data.context};
    DoMethodA(object, reinterpret_cast<Msg*>(&message));
}

bool margins_on(const EditData& data)
{
    return (data.flags & kMargins) != 0 && (data.flags & kCommandLine) == 0;
}

bool is_blank(const EditLine* record)
{
    if (record == nullptr)
        return true;
    for (int32_t k = 0; k < record->length; ++k) {
        if (record->text[k] != ' ')
            return false;
    }
    return true;
}

// The stored record of a line, or the work record for the cursor line, so that the
// tests below see unflushed edits.
EditLine* record_of(Object* object, EditData& data, int32_t index)
{
    return index == data.cursor_line ? cursor_record(object, data) : line(object, data, index);
}

bool blank_above(Object* object, EditData& data, int32_t index)
{
    return index <= 0 || is_blank(record_of(object, data, index - 1));
}

bool blank_below(Object* object, EditData& data, int32_t index)
{
    return index >= data.line_count - 1 || is_blank(record_of(object, data, index + 1));
}

int32_t limit_of(const EditData& data)
{
    return margins_on(data) ? data.right_margin : data.work_capacity;
}

int32_t margin_of(Object* object, EditData& data, int32_t index)
{
    if (!margins_on(data))
        return 0;
    return blank_above(object, data, index) ? data.paragraph_margin : data.left_margin;
}

// The work line's first column at or after from that holds no space, or its length.
int32_t first_non_space(const EditData& data, int32_t from)
{
    int32_t column = std::max(from, 0);
    while (column < data.work_length && data.work[column] == ' ')
        ++column;
    return column;
}

// Moves the work line's text right so that it starts at the margin when it starts
// before it.
void indent_to(Object* object, EditData& data, int32_t margin)
{
    const int32_t start = first_non_space(data, 0);
    if (start < data.work_length && start < margin) {
        const std::string spaces(static_cast<size_t>(margin - start), ' ');
        insert_text(object, data, start, spaces.c_str(), static_cast<int32_t>(spaces.size()));
    }
}

void trim_trailing_spaces(Object* object, EditData& data)
{
    int32_t end = data.work_length;
    while (end > 0 && data.work[end - 1] == ' ')
        --end;
    if (end < data.work_length)
        delete_range(object, data, end, data.work_length);
}

// The column where a line too long for its limit is broken: the last word delimiter
// right of the margin and at or before the limit, else the limit.
int32_t break_column(const EditData& data, int32_t margin, int32_t limit)
{
    for (int32_t column = std::min(limit, data.work_length - 1); column > margin; --column) {
        if (is_delimiter(data, data.work[column]))
            return column;
    }
    return limit;
}

// Puts the text carried off the line above at the margin of the cursor line, one
// delimiter apart from the line's own text.
void carry_onto(Object* object, EditData& data, const std::string& carried, int32_t margin)
{
    int32_t word = std::max(margin, 0);
    while (word < data.work_length && is_delimiter(data, data.work[word]))
        ++word;
    if (word < data.work_length) {
        if (word == margin)
            insert_text(object, data, margin, " ", 1);
        else if (word > margin + 1)
            delete_range(object, data, margin, word - 1);
    }
    insert_text(object, data, margin, carried.c_str(), static_cast<int32_t>(carried.size()));
}

// Where the cursor ends after the reformat; it follows its characters when they are
// carried onto the next line.
struct Place {
    int32_t line;
    int32_t column;
};

// One line of the reformat; true when text was carried onto the next line.
bool reformat_line(Object* object, EditData& data, int32_t index, Place* cursor)
{
    go_to_line(object, data, index);
    if (data.cursor_line != index || (data.flags & kLineProtected) != 0)
        return false;
    const EditLine* next = index + 1 < data.line_count ? line(object, data, index + 1) : nullptr;
    const bool next_takes_text =
        next != nullptr && (next->flags & kLineIsProtected) == 0 && !is_blank(next);
    const int32_t margin = margin_of(object, data, index);
    const int32_t limit = limit_of(data);
    indent_to(object, data, margin);
    trim_trailing_spaces(object, data);
    if (data.work_length <= limit)
        return false;
    const int32_t cut = break_column(data, margin, limit);
    int32_t carried_from = cut;
    while (carried_from < data.work_length && is_delimiter(data, data.work[carried_from]))
        ++carried_from;
    const std::string carried(data.work + carried_from,
                              static_cast<size_t>(data.work_length - carried_from));
    delete_range(object, data, cut, data.work_length);
    trim_trailing_spaces(object, data);
    mark_line_dirty(object, data, index);
    if (carried.empty())
        return false;
    const int32_t next_margin = data.left_margin;
    if (next_takes_text) {
        go_to_line(object, data, index + 1);
        indent_to(object, data, next_margin);
        carry_onto(object, data, carried, next_margin);
        mark_line_dirty(object, data, index + 1);
    } else {
        // The new line is indented when the loop reaches it.
        insert_line(object, data, index + 1, carried.c_str());
        if (cursor->line > index)
            ++cursor->line;
    }
    if (cursor->line == index && cursor->column >= cut) {
        cursor->line = index + 1;
        cursor->column = next_margin + std::max(cursor->column - carried_from, 0);
    }
    return true;
}

// Replaces the cursor line's text when it differs.
void set_work_text(Object* object, EditData& data, const std::string& text)
{
    if (text == std::string_view(data.work, static_cast<size_t>(data.work_length)))
        return;
    delete_range(object, data, 0, data.work_length);
    insert_text(object, data, 0, text.c_str(), static_cast<int32_t>(text.size()));
    mark_line_dirty(object, data, data.cursor_line);
}

void justify_line(Object* object, EditData& data, int32_t index, char mode, SentenceSpacing spacing)
{
    const int32_t limit = limit_of(data);
    // A reformat can only shorten the line, so the loop ends; the bound guards it all
    // the same.
    for (int32_t round = 0; round < limit + 2; ++round) {
        go_to_line(object, data, index);
        if (data.cursor_line != index || data.work_length > limit)
            return;
        const std::string_view text(data.work, static_cast<size_t>(data.work_length));
        if (text.find_first_not_of(' ') == std::string_view::npos) {
            set_work_text(object, data, std::string(static_cast<size_t>(std::max(limit, 0)), ' '));
            return;
        }
        const int32_t margin = margin_of(object, data, index);
        const std::string words = tidy_words(text, spacing);
        const std::string indent(static_cast<size_t>(margin), ' ');
        if (static_cast<int32_t>(words.size()) + margin > limit) {
            set_work_text(object, data, indent + words);
            flush(object, data);
            reformat(object, data, index);
            continue;
        }
        if (mode != 'l' && mode != 'r' && mode != 'c' && mode != 'f')
            return;
        set_work_text(
            object, data,
            indent + lay_out_words(words, mode, margin, limit, blank_below(object, data, index)));
        return;
    }
}

}

int32_t reformat(Object* object, EditData& data, int32_t first_line)
{
    if (first_line < 0 || first_line >= data.line_count || !margins_on(data))
        return -1;
    set_quiet(object, data, 1);
    Place cursor{data.cursor_line, data.cursor_column};
    int32_t result = -1;
    for (int32_t index = first_line; index < data.line_count; ++index) {
        if (reformat_line(object, data, index, &cursor))
            result = index + 1;
    }
    go_to(object, data, cursor.line, cursor.column);
    set_quiet(object, data, 0);
    return result;
}

int32_t join_lines(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    const int32_t index = data.cursor_line;
    if (index + 1 >= data.line_count)
        return 1;
    const EditLine* next = line(object, data, index + 1);
    if (next == nullptr)
        return 1;
    if ((next->flags & kLineIsProtected) != 0 && data.work_length == 0) {
        run_command(object, data, "del_line");
        redraw_rows(object, data, index, 1);
        return 0;
    }
    // The whole next line goes on: nothing of its start is left out.
    const std::string appended(next->text != nullptr ? next->text : "",
                               static_cast<size_t>(next->length));
    const int32_t column = data.cursor_column;
    insert_text(object, data, data.work_length, appended.c_str(),
                static_cast<int32_t>(appended.size()));
    go_to_line(object, data, index + 1);
    if (data.cursor_line == index + 1)
        delete_line(object, data);
    go_to(object, data, index, column);
    mark_line_dirty(object, data, index);
    flush(object, data);
    const int32_t last = reformat(object, data, index);
    load_work_line(object, data);
    if (last >= index)
        mark_lines_dirty(object, data, index, last - index + 1);
    // The rows below moved up by one.
    data.redraw_flags |= kRedrawAll;
    return 0;
}

namespace {

int32_t command_margins(Object* object, EditData& data)
{
    // A right margin past the column limit would have justification pad lines out to it
    // and overflow the columns counted from it.
    const int32_t right = std::clamp(argument_number(data, 2), 1, kColumnLimit);
    data.right_margin = right;
    data.left_margin = std::clamp(argument_number(data, 1), 0, right - 1);
    data.paragraph_margin = std::clamp(argument_number(data, 3), 0, right - 1);
    reformat(object, data, 0);
    return 0;
}

int32_t command_justify(Object* object, EditData& data)
{
    if (!margins_on(data))
        return -1;
    const char* argument = argument_text(data, 1);
    SentenceSpacing spacing = SentenceSpacing::Single;
    if (argument[0] == 's') {
        spacing = SentenceSpacing::Double;
        ++argument;
    }
    const char mode = argument[0];
    set_quiet(object, data, 1);
    const int32_t line_index = data.cursor_line;
    const int32_t column = data.cursor_column;
    reformat(object, data, 0);
    for (int32_t index = 0; index < data.line_count; ++index)
        justify_line(object, data, index, mode, spacing);
    go_to(object, data, line_index, column);
    set_quiet(object, data, 0);
    data.redraw_flags |= kRedrawAll;
    return 0;
}

int32_t command_join(Object* object, EditData& data)
{
    return join_lines(object, data);
}

}

std::span<const EditCommand> format_commands() noexcept
{
    static constexpr EditCommand kCommands[] = {
        {"join", 0, kCommandChangesText, command_join},
        {"margins", 3, 0, command_margins},
        {"justify", 1, 0, command_justify},
    };
    return kCommands;
}

}

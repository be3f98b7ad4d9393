// The command index (every source's rows, sorted, with a start row for each letter), the
// permission rule, running a built-in command by name, and the line-editing commands:
// inserting, splitting and deleting lines, rubbing out, the case of a word, the modes.

#include "gui/classes/editor/editor_internal.h"

#include "osmark/strings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace osmark::editor {

namespace {

// Commands that change text test this flag and return 1 without acting when it is set.
bool read_only_at_cursor(const EditData& data)
{
    return (data.flags & kReadOnlyAtCursor) != 0;
}

bool editing_command_line(const EditData& data)
{
    return (data.flags & kCommandLine) != 0;
}

bool has_selection(const EditData& data)
{
    // A selection flag left set while the command line is being edited does not count, so
    // deletions there act on single characters.
    return (data.flags & kSelection) != 0 && !editing_command_line(data);
}

int32_t refresh_command(Object* object, EditData& data)
{
    refresh(object, data);
    return 0;
}

// Deletes the character left of the cursor and steps back one column. Outside the command line, a
// selection that ends on moves is dropped first. At column 0 nothing is deleted.
int32_t rubout(Object* object, EditData& data)
{
    if (!editing_command_line(data))
        deselect_on_move(object, data);
    if (data.cursor_column <= 0)
        return 0;
    delete_range(object, data, data.cursor_column - 1, data.cursor_column);
    set_column(object, data, data.cursor_column - 1);
    mark_line_dirty(object, data, data.cursor_line);
    return 0;
}

int32_t rubout_wrap(Object* object, EditData& data)
{
    if (!editing_command_line(data)) {
        while (data.cursor_column == 0 && data.cursor_line > 0) {
            const EditLine* above = line(object, data, data.cursor_line - 1);
            go_to(object, data, data.cursor_line - 1, above != nullptr ? above->length : 0);
        }
    }
    // The move above stands even when the new position is read-only and 1 is returned.
    if (read_only_at_cursor(data))
        return 1;
    return rubout(object, data);
}

// Deletes from the cursor column to the end of the work line and keeps the cursor where it is.
int32_t del_eol(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    if (read_only_at_cursor(data))
        return 1;
    delete_range(object, data, data.cursor_column, data.work_length);
    mark_line_dirty(object, data, data.cursor_line);
    return 0;
}

int32_t del(Object* object, EditData& data)
{
    // A selection is deleted before a move could end it.
    if (has_selection(data))
        return run_command(object, data, "del_sel");
    deselect_on_move(object, data);
    // In virtual space at or past the end of the line there is nothing under the cursor, so
    // nothing is deleted.
    if (data.cursor_column < data.work_length) {
        delete_range(object, data, data.cursor_column, data.cursor_column + 1);
        mark_line_dirty(object, data, data.cursor_line);
    }
    return 0;
}

int32_t del_wrap(Object* object, EditData& data)
{
    if (has_selection(data))
        return run_command(object, data, "del_sel");
    // At or past the end of a text line the next line is pulled up through the "join" command
    // instead.
    if (!editing_command_line(data) && data.cursor_column >= data.work_length)
        return run_command(object, data, "join");
    return del(object, data);
}

// Inserts an empty line at the cursor's line index without moving the cursor's line or column
// values.
int32_t ins_line(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    insert_line(object, data, data.cursor_line, "");
    // The lines below moved down a row.
    data.redraw_flags |= kRedrawAll;
    return 0;
}

int32_t down_add(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    // Only on the last line: an empty line is appended so that the move down has somewhere to go.
    if (data.cursor_line >= data.line_count - 1) {
        flush(object, data);
        const int32_t line_index = data.cursor_line;
        insert_line(object, data, data.line_count, "");
        // The saved index is restored and the work line reloaded, so that "down" starts from the
        // line the cursor was on.
        data.cursor_line = line_index;
        load_work_line(object, data);
        mark_line_dirty(object, data, data.line_count - 1);
    }
    return run_command(object, data, "down");
}

// Opens an empty line below the cursor line, the cursor at its column 0.
void open_line_below(Object* object, EditData& data)
{
    // go_to_line keeps the column, so setting column 0 first puts the cursor at column 0 of the
    // new line.
    set_column(object, data, 0);
    flush(object, data);
    const bool on_last_line = data.cursor_line >= data.line_count - 1;
    down_add(object, data);
    if (!on_last_line)
        ins_line(object, data);
    mark_line_dirty(object, data, data.cursor_line);
}

int32_t nosplit_ins_line(Object* object, EditData& data)
{
    // In the command line this key runs the typed command instead of opening a line.
    if (editing_command_line(data))
        return run_command_line(object, data);
    deselect_on_move(object, data);
    open_line_below(object, data);
    return 0;
}

// Moves the text right of the cursor onto a new line below. For example, "hello world" with the
// cursor at 6 leaves "hello " and opens "world" with the cursor at its column 0. Where the cursor
// is read-only, the line is opened without splitting.
int32_t split_ins_line(Object* object, EditData& data)
{
    if (read_only_at_cursor(data))
        return nosplit_ins_line(object, data);
    deselect_on_move(object, data);
    // In virtual space past the end, the cut is empty and the new line starts empty.
    const int32_t column = std::min(data.cursor_column, data.work_length);
    // The tail is copied before delete_range removes it from the work line, and the copy is freed
    // once reinserted. When the copy fails, the line is left unchanged.
    char* cut = pool_string(data, data.work + column, data.work_length - column);
    if (cut == nullptr) {
        data.error_text = "No memory";
        return -1;
    }
    delete_range(object, data, column, data.work_length);
    flush(object, data);
    mark_line_dirty(object, data, data.cursor_line);
    open_line_below(object, data);
    insert_text(object, data, 0, cut);
    free_pool_string(data, cut);
    set_column(object, data, 0);
    mark_line_dirty(object, data, data.cursor_line);
    return 0;
}

int32_t maybe_split_ins_line(Object* object, EditData& data)
{
    if (read_only_at_cursor(data))
        return nosplit_ins_line(object, data);
    // In insert mode it splits. In overwrite mode it only moves to the next line's column 0,
    // opening a line when on the last one.
    if ((data.flags & kOverwrite) == 0)
        return split_ins_line(object, data);
    if (data.cursor_line >= data.line_count - 1)
        return nosplit_ins_line(object, data);
    deselect_on_move(object, data);
    go_to(object, data, data.cursor_line + 1, 0);
    return 0;
}

int32_t split(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    if (read_only_at_cursor(data))
        return 1;
    split_ins_line(object, data);
    // After the split the cursor is on the new lower line, and "up" brings it back to the upper
    // part.
    return run_command(object, data, "up");
}

int32_t del_line(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    if (read_only_at_cursor(data))
        return 1;
    // The last remaining line is never deleted. It is only cleared from the left bound to its end,
    // so the text keeps at least one line.
    if (data.line_count > 1) {
        delete_line(object, data);
        mark_line_dirty(object, data, data.cursor_line);
        // The lines below moved up a row.
        data.redraw_flags |= kRedrawAll;
        return 0;
    }
    set_column(object, data, left_bound(data));
    return del_eol(object, data);
}

// Applies change to each character of the word under the cursor, as found by word_around, and
// writes it back over the same length.
int32_t change_word_case(Object* object, EditData& data, int (*change)(int))
{
    deselect_on_move(object, data);
    if (read_only_at_cursor(data))
        return 1;
    int32_t start = 0;
    int32_t end = 0;
    word_around(data, data.cursor_column, &start, &end);
    // The range is empty when the cursor is on a delimiter or outside the text, and then nothing
    // changes.
    if (end <= start)
        return 0;
    std::string changed(data.work + start, static_cast<size_t>(end - start));
    for (char& c : changed)
        c = static_cast<char>(change(static_cast<unsigned char>(c)));
    replace_range(object, data, start, changed.c_str(), end - start);
    mark_line_dirty(object, data, data.cursor_line);
    return 0;
}

int32_t upcase_word(Object* object, EditData& data)
{
    return change_word_case(object, data, std::toupper);
}

int32_t lowcase_word(Object* object, EditData& data)
{
    return change_word_case(object, data, std::tolower);
}

// Flips the flag only when it differs from the wanted mode. The caret is then redrawn because
// caret_box sizes it from insert_caret or overwrite_caret by this flag.
int32_t set_overwrite(Object* object, EditData& data, bool overwrite)
{
    if (((data.flags & kOverwrite) != 0) != overwrite) {
        data.flags ^= kOverwrite;
        update_caret(object, data);
    }
    return 0;
}

int32_t insert_mode(Object* object, EditData& data)
{
    return set_overwrite(object, data, false);
}

int32_t overwrite_mode(Object* object, EditData& data)
{
    return set_overwrite(object, data, true);
}

constexpr uint32_t kInCommandLine = kCommandInCommandLine;
constexpr uint32_t kText = kCommandChangesText;

// Each row gives the name, the count of required arguments, the flags and the handler.
// kInCommandLine rows may run while the command line is edited. kText rows are refused where the
// cursor is read-only. Rows with neither flag run anywhere outside the command line.
constexpr EditCommand kTextCommands[] = {
    {"recall", 0, kInCommandLine, recall_command},
    {"esc", 0, kInCommandLine, esc_command},
    {"escimm", 1, kCommandTakesRest, escimm_command},
    {"refresh", 0, kInCommandLine, refresh_command},
    {"insert", 0, kInCommandLine, insert_mode},
    {"overwrite", 0, kInCommandLine, overwrite_mode},
    {"lowcase_word", 0, kText, lowcase_word},
    {"upcase_word", 0, kText, upcase_word},
    {"ins_line", 0, kText, ins_line},
    {"del_line", 0, kText, del_line},
    {"del_eol", 0, kInCommandLine | kText, del_eol},
    {"nosplit_ins_line", 0, kInCommandLine, nosplit_ins_line},
    {"split", 0, kText, split},
    {"split_ins_line", 0, 0, split_ins_line},
    {"maybe_split_ins_line", 0, 0, maybe_split_ins_line},
    {"down_add", 0, kText, down_add},
    {"rubout", 0, kInCommandLine | kText, rubout},
    {"rubout_wrap", 0, kInCommandLine | kText, rubout_wrap},
    {"del", 0, kInCommandLine | kText, del},
    {"del_wrap", 0, kInCommandLine | kText, del_wrap},
    {"undo", 0, 0, undo_command},
    {"redo", 0, 0, redo_command},
};

// Maps a lowercase first letter to 0..25 and anything else to -1, so a name that does not start
// with a lowercase letter is never found.
int letter_of(const char* name)
{
    return name[0] >= 'a' && name[0] <= 'z' ? name[0] - 'a' : -1;
}

const EditCommand* row_at(const EditData& data, uint32_t index)
{
    // The index array stores row pointers as uintptr_t values.
    return reinterpret_cast<const EditCommand*>(ArrayGet(data.commands, index));
}

}

std::span<const EditCommand> text_commands() noexcept
{
    return kTextCommands;
}

// Gathers every source's rows into one array sorted by name and fills command_starts with the
// first row of each letter. If ArrayAdd fails, it returns false with the array partly filled and
// command_starts unchanged.
[[nodiscard]] bool build_command_index(EditData& data)
{
    std::vector<const EditCommand*> rows;
    for (const auto& source : {cursor_commands(), text_commands(), selection_commands(),
                               format_commands(), language_commands(), scanner_commands()})
        for (const EditCommand& row : source)
            rows.push_back(&row);
    // The sort is stable, so rows sharing a name keep their source order, and find_command returns
    // the one from the earliest source.
    std::stable_sort(rows.begin(), rows.end(), [](const EditCommand* a, const EditCommand* b) {
        return std::strcmp(a->name, b->name) < 0;
    });
    ArrayClear(data.commands);
    for (const EditCommand* row : rows) {
        if (ArrayAdd(data.commands, reinterpret_cast<uintptr_t>(row)) < 0)
            return false;
    }
    // A letter without commands starts where the next letter's commands do, so that a
    // search from it finds nothing of its own.
    const auto count = static_cast<int32_t>(ArrayGetCount(data.commands));
    int32_t next = count;
    // Walks from z down to a, moving next back over the rows whose letter is at least the current
    // one. With rows down, end, esc and up, u starts at 3, e at 1 and d at 0, while v to z start
    // at 4 and f to t at 3.
    for (int letter = 25; letter >= 0; --letter) {
        for (int32_t i = next - 1;
             i >= 0 && letter_of(row_at(data, static_cast<uint32_t>(i))->name) >= letter; --i)
            next = i;
        data.command_starts[letter] = next;
    }
    return true;
}

const EditCommand* find_command(EditData& data, const char* name)
{
    if (name == nullptr || data.commands == nullptr)
        return nullptr;
    const int letter = letter_of(name);
    if (letter < 0)
        return nullptr;
    const uint32_t count = ArrayGetCount(data.commands);
    // A search starts at the letter's first row and, on a miss, runs on to the end of the whole
    // index.
    for (auto i = static_cast<uint32_t>(data.command_starts[letter]); i < count; ++i) {
        const EditCommand* row = row_at(data, i);
        if (std::strcmp(row->name, name) == 0)
            return row;
    }
    return nullptr;
}

bool command_allowed(const EditData& data, const EditCommand& row)
{
    // In the command line only rows flagged for it may run. Elsewhere, text-changing rows are
    // refused where the cursor is read-only.
    if (editing_command_line(data))
        return (row.flags & kCommandInCommandLine) != 0;
    return (row.flags & kCommandChangesText) == 0 || !read_only_at_cursor(data);
}

int32_t run_command(Object* object, EditData& data, const char* name,
                    std::initializer_list<const char*> arguments)
{
    const EditCommand* row = find_command(data, name);
    // When there are more arguments than the row needs, the extra ones are passed too. When there
    // are fewer, the command fails.
    if (row == nullptr || static_cast<int32_t>(arguments.size()) < row->argument_count) {
        data.flags |= kError;
        data.error_text = row == nullptr ? "Unknown Command" : "Missing argument";
        return -1;
    }
    if (!command_allowed(data, *row))
        return 0;
    // Built like a C argument vector: the name, then the arguments with null replaced by "", then
    // a terminating null. The count excludes the name, so argument 1 is at index 1.
    std::vector<char*> vector;
    vector.push_back(const_cast<char*>(row->name));
    for (const char* argument : arguments)
        vector.push_back(const_cast<char*>(argument != nullptr ? argument : ""));
    vector.push_back(nullptr);
    // Read before the call. A handler that runs another command makes that inner call see
    // current_command set.
    const bool top_level = data.current_command == nullptr;
    const int32_t result =
        call_handler(object, data, *row, vector.data(), static_cast<int32_t>(arguments.size()));
    // Only a command run at the top level is the last finished one.
    if (top_level)
        data.last_command = const_cast<char*>(row->name);
    return result;
}

// Installs the row's arguments and name for the handler and restores the outer values afterwards.
// This lets a handler that runs nested commands still read its own arguments when they return.
int32_t call_handler(Object* object, EditData& data, const EditCommand& row, char** vector,
                     int32_t count)
{
    char** const saved_arguments = data.arguments;
    const int32_t saved_count = data.argument_count;
    char* const saved_current = data.current_command;
    data.arguments = vector;
    data.argument_count = count;
    data.current_command = const_cast<char*>(row.name);
    const int32_t result = row.handler(object, data);
    data.arguments = saved_arguments;
    data.argument_count = saved_count;
    data.current_command = saved_current;
    return result;
}

int32_t argument_number(const EditData& data, int32_t index)
{
    // Indexes are 1-based. A missing argument reads as 0, and otherwise the text is evaluated as a
    // number.
    if (index < 1 || index > data.argument_count || data.arguments == nullptr)
        return 0;
    return evaluate(const_cast<EditData&>(data), data.arguments[index]);
}

const char* argument_text(const EditData& data, int32_t index)
{
    if (index < 1 || index > data.argument_count || data.arguments == nullptr)
        return "";
    return data.arguments[index];
}

bool last_command_is(const EditData& data, const char* name)
{
    // Compares without regard to case. With no command finished yet, it is false.
    return data.last_command != nullptr && name != nullptr &&
           strcasecmp(data.last_command, name) == 0;
}

}

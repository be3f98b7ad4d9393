// Running a built-in command by name, and the line-editing commands that the others
// stand on (rubbing out, deleting lines and line ends, drawing what waits).

#include "gui/classes/editor/editor_internal.h"

#include "osmark/strings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace osmark::editor {

namespace {

bool read_only_at_cursor(const EditData& data)
{
    return (data.flags & kReadOnlyAtCursor) != 0;
}

int32_t rubout(Object* object, EditData& data)
{
    if ((data.flags & kCommandLine) == 0)
        deselect_on_move(object, data);
    if (data.cursor_column <= 0)
        return 0;
    delete_range(object, data, data.cursor_column - 1, data.cursor_column);
    set_column(object, data, data.cursor_column - 1);
    mark_line_dirty(object, data, data.cursor_line);
    return 0;
}

int32_t del_eol(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    if (read_only_at_cursor(data))
        return 1;
    delete_range(object, data, data.cursor_column, data.work_length);
    mark_line_dirty(object, data, data.cursor_line);
    return 0;
}

int32_t del_line(Object* object, EditData& data)
{
    deselect_on_move(object, data);
    if (read_only_at_cursor(data))
        return 1;
    if (data.line_count > 1) {
        delete_line(object, data);
        mark_line_dirty(object, data, data.cursor_line);
        data.redraw_flags |= kRedrawAll;
        return 0;
    }
    set_column(object, data, left_bound(data));
    return del_eol(object, data);
}

int32_t refresh_command(Object* object, EditData& data)
{
    refresh(object, data);
    return 0;
}

constexpr EditCommand kTextCommands[] = {
    {"refresh", 0, kCommandInCommandLine, refresh_command},
    {"del_line", 0, kCommandChangesText, del_line},
    {"del_eol", 0, kCommandInCommandLine | kCommandChangesText, del_eol},
    {"rubout", 0, kCommandInCommandLine | kCommandChangesText, rubout},
    {"undo", 0, 0, undo_command},
    {"redo", 0, 0, redo_command},
};

}

std::span<const EditCommand> text_commands() noexcept
{
    return kTextCommands;
}

const EditCommand* find_command(EditData& data, const char* name)
{
    if (name == nullptr || data.commands == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < ArrayGetCount(data.commands); ++i) {
        const auto* row = reinterpret_cast<const EditCommand*>(ArrayGet(data.commands, i));
        if (strcasecmp(row->name, name) == 0)
            return row;
    }
    return nullptr;
}

int32_t run_command(Object* object, EditData& data, const char* name,
                    std::initializer_list<const char*> arguments)
{
    const EditCommand* row = find_command(data, name);
    if (row == nullptr || static_cast<int32_t>(arguments.size()) < row->argument_count) {
        data.flags |= kError;
        data.error_text = row == nullptr ? "Unknown Command" : "Missing argument";
        return -1;
    }
    if ((data.flags & kCommandLine) != 0
            ? (row->flags & kCommandInCommandLine) == 0
            : (row->flags & kCommandChangesText) != 0 && read_only_at_cursor(data))
        return 0;
    std::vector<char*> vector;
    vector.push_back(const_cast<char*>(row->name));
    for (const char* argument : arguments)
        vector.push_back(const_cast<char*>(argument != nullptr ? argument : ""));
    vector.push_back(nullptr);
    char** saved_arguments = data.arguments;
    const int32_t saved_count = data.argument_count;
    char* saved_current = data.current_command;
    data.arguments = vector.data();
    data.argument_count = static_cast<int32_t>(arguments.size());
    data.current_command = const_cast<char*>(row->name);
    const int32_t result = row->handler(object, data);
    data.arguments = saved_arguments;
    data.argument_count = saved_count;
    data.current_command = saved_current;
    // Only a command run at the top level is the last finished one.
    if (saved_current == nullptr)
        data.last_command = const_cast<char*>(row->name);
    return result;
}

int32_t argument_number(const EditData& data, int32_t index)
{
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
    return data.last_command != nullptr && name != nullptr &&
           strcasecmp(data.last_command, name) == 0;
}

}

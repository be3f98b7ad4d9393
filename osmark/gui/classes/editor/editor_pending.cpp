// Stand-ins for what the selection, clipboard, search and formatting sources bring: each
// goes when its source lands.

#include "gui/classes/editor/editor_internal.h"

namespace osmark::editor {

std::span<const EditCommand> selection_commands() noexcept
{
    return {};
}

std::span<const EditCommand> format_commands() noexcept
{
    return {};
}

void deselect(Object*, EditData& data)
{
    if ((data.flags & kSelection) == 0)
        return;
    record_undo(data, kUndoSelection, data.anchor_line, data.anchor_column, 0, nullptr,
                data.flags & kSelectionState);
    data.flags = (data.flags & ~kSelectionBits) | kSelectionRedraw;
}

void redraw_selection(Object*, EditData& data)
{
    data.flags &= ~kSelectionRedraw;
}

int32_t reformat(Object*, EditData&, int32_t)
{
    return -1;
}

}

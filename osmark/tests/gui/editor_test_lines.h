// Filling an editor made for a test with a text of its own.
#ifndef OSMARK_TESTS_EDITOR_TEST_LINES_H
#define OSMARK_TESTS_EDITOR_TEST_LINES_H

#include "gui/classes/editor/editor_internal.h"

#include <cstdint>
#include <vector>

namespace editor_test_lines {

// Replaces the editor's text with the lines: cursor at (0, 0), nothing to undo, not
// modified.
inline void replace_lines(Object* editor, osmark::editor::EditData& data,
                          const std::vector<const char*>& lines)
{
    data.cursor_line = 0;
    data.cursor_column = 0;
    osmark::editor::load_work_line(editor, data);
    while (data.line_count > 0)
        osmark::editor::delete_line(editor, data);
    int32_t index = 0;
    for (const char* text : lines)
        osmark::editor::insert_line(editor, data, index++, text);
    data.cursor_line = 0;
    osmark::editor::load_work_line(editor, data);
    osmark::editor::free_undo(data);
    data.flags &= ~osmark::editor::kModified;
}

}

#endif

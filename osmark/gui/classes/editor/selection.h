// The editor's selection as the clipboard, search and formatting sources use it: its
// span, the pieces of text it covers line by line, and the walk over them.
#ifndef OSMARK_GUI_CLASSES_EDITOR_SELECTION_H
#define OSMARK_GUI_CLASSES_EDITOR_SELECTION_H

#include "gui/classes/editor/editor_internal.h"

#include <cstdint>
#include <string>

namespace osmark::editor {

enum class SelectionShape {
    Characters,
    Lines,
    Columns
};

// The selection between anchor and cursor, ordered: by (line, column) for characters;
// lines and columns each from the smaller to the larger for the other shapes.
struct SelectionSpan {
    SelectionShape shape;
    int32_t first_line;
    int32_t first_column;
    int32_t last_line;
    int32_t last_column;
};

// Columns [start, end) of one line; either may lie past the line's end.
struct SelectionPiece {
    int32_t start;
    int32_t end;
};

// The span of the current selection; false without one.
bool selection_span(const EditData& data, SelectionSpan* span);
// The piece of a line of the span (first_line .. last_line) whose text has length
// characters.
SelectionPiece piece_of(const SelectionSpan& span, int32_t line, int32_t length);

// The walk hands each piece to a visitor: visit(line, piece, record) with the cursor on
// (line, 0) and record the cursor line's record; false stops the walk at once (the
// cursor stays there). Between pieces the work line is written back; after the last the
// cursor goes back to where it was. False when there was no selection or the walk
// stopped.
class PieceVisitor {
public:
    virtual bool visit(int32_t line, SelectionPiece piece, EditLine& record) = 0;

protected:
    ~PieceVisitor() = default;
};
bool walk_selection(Object* object, EditData& data, PieceVisitor& visitor);

// Removes the selection without recording it: bits 27 to 31 cleared, bit 26 set so that
// its rows are redrawn.
void drop_selection(EditData& data);

// The selected text, each piece followed by the line separator; a column block's piece
// is padded with spaces to the block's right column. Empty without a selection.
std::string selection_text(Object* object, EditData& data);

// Deletes the selection (the `del_sel` command).
int32_t delete_selection(Object* object, EditData& data);

// Joins the cursor line with the next one (the `join` command without its permission
// check); 1 on the last line.
int32_t join_lines(Object* object, EditData& data);

// ---- Command handlers -----------------------------------------------------------------

// Selection (selection.cpp).
int32_t command_select(Object* object, EditData& data);
int32_t command_deselect(Object* object, EditData& data);
int32_t command_del_sel(Object* object, EditData& data);
int32_t command_lowcase_sel(Object* object, EditData& data);
int32_t command_upcase_sel(Object* object, EditData& data);
int32_t command_fill_sel(Object* object, EditData& data);
int32_t command_tab_text(Object* object, EditData& data);
int32_t command_backtab_text(Object* object, EditData& data);
// Clipboard (clipboard.cpp).
int32_t command_copy_clip(Object* object, EditData& data);
int32_t command_cut_clip(Object* object, EditData& data);
int32_t command_cut_eol_clip(Object* object, EditData& data);
int32_t command_cut_line_clip(Object* object, EditData& data);
int32_t command_append_clip(Object* object, EditData& data);
int32_t command_append_cut_clip(Object* object, EditData& data);
int32_t command_paste_clip(Object* object, EditData& data);
int32_t command_copy_word_clip(Object* object, EditData& data);
// Search and replace (search.cpp).
int32_t command_find(Object* object, EditData& data);
int32_t command_find_next(Object* object, EditData& data);
int32_t command_find_prev(Object* object, EditData& data);
int32_t command_replace(Object* object, EditData& data);
int32_t command_replace_next(Object* object, EditData& data);
int32_t command_replace_prev(Object* object, EditData& data);
int32_t command_replace_global(Object* object, EditData& data);
int32_t command_search_case(Object* object, EditData& data);

}

#endif

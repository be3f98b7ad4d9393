// The editor's selection: its three shapes, the walk over the pieces it covers, the
// `select` and `deselect` commands and the commands that change the selected text.

#include "gui/classes/editor/selection.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace osmark::editor {

namespace {

// Every place in this file that sets a shape clears these three bits first and then sets one, so
// at most one shape bit is on at a time.
constexpr uint32_t kShapeBits = kSelectChars | kSelectLines | kSelectColumns;

bool has_selection(const EditData& data)
{
    return (data.flags & kSelection) != 0;
}

int32_t tab_width_of(const EditData& data)
{
    // A tab width of zero or less counts as 1, so the `column % tab` and space counts in the tab
    // commands never divide by zero or insert nothing.
    return std::max(data.tab_width, 1);
}

void record_selection_state(EditData& data)
{
    // The anchor and the selection state bits go on the undo record before a change, so the
    // selection as it was before can be restored.
    record_undo(data, kUndoSelection, data.anchor_line, data.anchor_column, 0, nullptr,
                data.flags & kSelectionState);
}

// Starts a selection of the shape at the cursor, or gives an existing one that stays
// on movement the shape.
void start_or_reshape(EditData& data, uint32_t shape)
{
    if (!has_selection(data) || (data.flags & kSelectionEndsOnMove) != 0) {
        data.anchor_line = data.cursor_line;
        data.anchor_column = data.cursor_column;
        data.flags &= ~kSelectionEndsOnMove;
    }
    data.flags = (data.flags & ~kShapeBits) | kSelection | shape | kSelectionRedraw;
}

// The toggling modes (characters, lines, a column block): the same shape again removes
// the selection.
void toggle_shape(Object* object, EditData& data, uint32_t shape)
{
    deselect_on_move(object, data);
    // The same shape again drops the selection, e.g. `select lines` twice; the redraw bit that
    // drop_selection sets lets the caller's redraw_selection clear its rows.
    if (has_selection(data) && (data.flags & shape) != 0) {
        drop_selection(data);
        return;
    }
    start_or_reshape(data, shape);
}

// The cursor to the mouse as `to_mouse` moves it, without ending the selection.
void extend_to_mouse(Object* object, EditData& data)
{
    // With no selection, a character selection is anchored at the cursor before the cursor moves.
    if (!has_selection(data))
        start_or_reshape(data, kSelectChars);
    // Without a context the cursor is not moved, but a selection started above stays.
    if (data.context == nullptr)
        return;
    // The ends-on-move flag is taken off while `to_mouse` runs and then put back as it was.
    const uint32_t ends_on_move = data.flags & kSelectionEndsOnMove;
    data.flags &= ~kSelectionEndsOnMove;
    run_command(object, data, "to_mouse");
    data.flags |= ends_on_move;
}

void select_word(Object* object, EditData& data)
{
    drop_selection(data);
    // The work line is written back before word_around reads it.
    flush(object, data);
    int32_t start = 0;
    int32_t end = 0;
    word_around(data, data.cursor_column, &start, &end);
    // Off a word the range is empty, so the selection is empty at the cursor column.
    if (end <= start) {
        start = data.cursor_column;
        end = data.cursor_column;
    }
    // The anchor is put at the word's start and the cursor is moved to its end.
    data.anchor_line = data.cursor_line;
    data.anchor_column = start;
    data.flags = (data.flags & ~kShapeBits) | kSelection | kSelectChars | kSelectionRedraw;
    go_to(object, data, data.cursor_line, end);
}

void swap_ends(Object* object, EditData& data)
{
    if (!has_selection(data))
        return;
    // The anchor and cursor trade places; the span is unchanged and only which end moves next
    // changes.
    flush(object, data);
    const int32_t line = data.anchor_line;
    const int32_t column = data.anchor_column;
    data.anchor_line = data.cursor_line;
    data.anchor_column = data.cursor_column;
    go_to(object, data, line, column);
    data.flags |= kSelectionRedraw;
}

}

int32_t command_select(Object* object, EditData& data)
{
    const char* mode = argument_text(data, 1);
    // A leading lowercase `m` marks a mouse selection and is skipped; the next two letters are
    // compared case-insensitively, so `mLines` is a mouse lines selection. The `&&` stops at a
    // mismatched first character, so a one-letter mode never reads past its end.
    const bool mouse = mode[0] == 'm';
    if (mouse)
        ++mode;
    const auto starts = [mode](const char* word) {
        return std::tolower(static_cast<unsigned char>(mode[0])) == word[0] &&
               std::tolower(static_cast<unsigned char>(mode[1])) == word[1];
    };
    // The state is recorded before every mode, including one that changes nothing, such as `swap`
    // without a selection.
    record_selection_state(data);
    if (starts("li")) {
        toggle_shape(object, data, kSelectLines);
    } else if (starts("co")) {
        toggle_shape(object, data, kSelectColumns);
    } else if (starts("al")) {
        drop_selection(data);
        flush(object, data);
        data.anchor_line = 0;
        data.anchor_column = 0;
        data.flags = (data.flags & ~kShapeBits) | kSelection | kSelectLines | kSelectionRedraw;
        run_command(object, data, "bottom");
    } else if (starts("ex")) {
        extend_to_mouse(object, data);
    } else if (starts("sw")) {
        swap_ends(object, data);
    } else if (starts("wo")) {
        select_word(object, data);
    } else {
        // Any unknown or empty mode toggles a character selection.
        toggle_shape(object, data, kSelectChars);
    }
    // Set after the mode has run, so even a selection just started or reshaped ends on the next
    // movement.
    if (mouse && has_selection(data))
        data.flags |= kSelectionEndsOnMove;
    // One redraw serves every mode.
    redraw_selection(object, data);
    return 0;
}

int32_t command_deselect(Object* object, EditData& data)
{
    deselect(object, data);
    return 0;
}

int32_t command_del_sel(Object* object, EditData& data)
{
    return delete_selection(object, data);
}

// ---- Changing the selected text ------------------------------------------------------

namespace {

template <typename Visit>
class Visitor final : public PieceVisitor {
public:
    explicit Visitor(Visit visit) : m_visit(std::move(visit)) {}
    bool visit(int32_t line, SelectionPiece piece, EditLine& record) override
    {
        return m_visit(line, piece, record);
    }

private:
    Visit m_visit;
};

template <typename Visit>
bool walk_with(Object* object, EditData& data, Visit visit)
{
    Visitor<Visit> visitor(std::move(visit));
    return walk_selection(object, data, visitor);
}

int32_t change_case(Object* object, EditData& data, bool to_upper)
{
    // The visitor's result is ignored; each visit returns true, so the walk covers every line of
    // the span.
    walk_with(object, data, [&](int32_t line, SelectionPiece piece, EditLine& record) {
        // Pieces are clipped to the line's text: a piece {2,10} on a line of length 6 converts
        // columns 2 to 5, and a piece starting at or past the end is skipped.
        const int32_t end = std::min(piece.end, record.length);
        if (piece.start >= end)
            return true;
        std::string text(record.text + piece.start, static_cast<size_t>(end - piece.start));
        for (char& c : text) {
            const auto u = static_cast<unsigned char>(c);
            c = static_cast<char>(to_upper ? std::toupper(u) : std::tolower(u));
        }
        // The converted text has the same length, so it is written back over the same columns.
        replace_range(object, data, piece.start, text.c_str(), static_cast<int32_t>(text.size()));
        mark_line_dirty(object, data, line);
        return true;
    });
    redraw_selection(object, data);
    return 0;
}

}

int32_t command_lowcase_sel(Object* object, EditData& data)
{
    return change_case(object, data, false);
}

int32_t command_upcase_sel(Object* object, EditData& data)
{
    return change_case(object, data, true);
}

int32_t command_fill_sel(Object* object, EditData& data)
{
    const char fill = argument_text(data, 1)[0];
    // An empty argument gives 1 and changes nothing.
    if (fill == '\0')
        return 1;
    const bool block = (data.flags & kSelectColumns) != 0;
    walk_with(object, data, [&](int32_t line, SelectionPiece piece, EditLine& record) {
        const int32_t length = record.length;
        // Only a column block fills past a line's end; other shapes skip a piece that starts
        // there.
        if (piece.start >= length && !block)
            return true;
        // A block on a short line is first padded with spaces up to its left column.
        if (piece.start > length)
            fill_range(object, data, length, piece.start, ' ');
        const int32_t inside = std::min(piece.end, length);
        if (piece.start < inside) {
            const std::string text(static_cast<size_t>(inside - piece.start), fill);
            replace_range(object, data, piece.start, text.c_str(),
                          static_cast<int32_t>(text.size()));
        }
        // `length` is the length before the fill. For a block of columns 4 to 8: a line of length
        // 2 gets spaces in 2..4 and fill in 4..8; a line of length 6 has 4..6 overwritten and 6..8
        // appended.
        const int32_t from = std::max(piece.start, length);
        if (piece.end > from)
            fill_range(object, data, from, piece.end, fill);
        mark_line_dirty(object, data, line);
        return true;
    });
    redraw_selection(object, data);
    return 0;
}

int32_t command_tab_text(Object* object, EditData& data)
{
    const int32_t tab = tab_width_of(data);
    if (!has_selection(data)) {
        const int32_t column = data.cursor_column;
        // Spaces reach the next tab stop: with tab 4, column 6 gets 2 spaces and the cursor goes
        // to 8; column 8, already on a stop, gets 4.
        const std::string spaces(static_cast<size_t>(tab - column % tab), ' ');
        insert_text(object, data, column, spaces.c_str(), static_cast<int32_t>(spaces.size()));
        mark_line_dirty(object, data, data.cursor_line);
        set_column(object, data, column + static_cast<int32_t>(spaces.size()));
        return 0;
    }
    const bool block = (data.flags & kSelectColumns) != 0;
    walk_with(object, data, [&](int32_t line, SelectionPiece piece, EditLine&) {
        // A block is indented at its left column to the next stop; other shapes get a full tab of
        // spaces at each line's start.
        const int32_t column = block ? piece.start : 0;
        const int32_t count = block ? tab - column % tab : tab;
        const std::string spaces(static_cast<size_t>(count), ' ');
        insert_text(object, data, column, spaces.c_str(), count);
        mark_line_dirty(object, data, line);
        return true;
    });
    redraw_selection(object, data);
    return 0;
}

int32_t command_backtab_text(Object* object, EditData& data)
{
    // Without a selection the `backtab` command does the work.
    if (!has_selection(data))
        return run_command(object, data, "backtab");
    const int32_t tab = tab_width_of(data);
    const bool block = (data.flags & kSelectColumns) != 0;
    walk_with(object, data, [&](int32_t line, SelectionPiece piece, EditLine& record) {
        const int32_t column = block ? piece.start : 0;
        int32_t end = column;
        // At most one tab width of spaces is removed, stopping at the first other character: with
        // tab 4, `  x` loses 2 spaces.
        while (end < record.length && end - column < tab && record.text[end] == ' ')
            ++end;
        if (end > column) {
            delete_range(object, data, column, end);
            mark_line_dirty(object, data, line);
        }
        return true;
    });
    redraw_selection(object, data);
    return 0;
}

// ---- The span, its pieces and the walk -----------------------------------------------

bool selection_span(const EditData& data, SelectionSpan* span)
{
    if (!has_selection(data))
        return false;
    // When more than one shape bit is set, columns win over lines and lines over characters.
    if ((data.flags & kSelectColumns) != 0)
        span->shape = SelectionShape::Columns;
    else if ((data.flags & kSelectLines) != 0)
        span->shape = SelectionShape::Lines;
    else
        span->shape = SelectionShape::Characters;
    if (span->shape == SelectionShape::Characters) {
        const bool anchor_first =
            data.anchor_line < data.cursor_line ||
            (data.anchor_line == data.cursor_line && data.anchor_column <= data.cursor_column);
        span->first_line = anchor_first ? data.anchor_line : data.cursor_line;
        span->first_column = anchor_first ? data.anchor_column : data.cursor_column;
        span->last_line = anchor_first ? data.cursor_line : data.anchor_line;
        span->last_column = anchor_first ? data.cursor_column : data.anchor_column;
        return true;
    }
    span->first_line = std::min(data.anchor_line, data.cursor_line);
    span->last_line = std::max(data.anchor_line, data.cursor_line);
    span->first_column = std::min(data.anchor_column, data.cursor_column);
    span->last_column = std::max(data.anchor_column, data.cursor_column);
    return true;
}

SelectionPiece piece_of(const SelectionSpan& span, int32_t line, int32_t length)
{
    switch (span.shape) {
    case SelectionShape::Lines:
        // A lines piece is the whole line; a columns piece is the same on every line, whatever the
        // line's length.
        return {0, length};
    case SelectionShape::Columns:
        return {span.first_column, span.last_column};
    case SelectionShape::Characters:
        break;
    }
    // In a character span only the first line starts late and only the last ends early, so a
    // one-line span uses both columns.
    const int32_t start = line == span.first_line ? span.first_column : 0;
    const int32_t end = line == span.last_line ? span.last_column : length;
    return {start, end};
}

bool walk_selection(Object* object, EditData& data, PieceVisitor& visitor)
{
    SelectionSpan span{};
    if (!selection_span(data, &span))
        return false;
    // The work line is written back so the records the visitor gets hold its latest edits.
    flush(object, data);
    const int32_t saved_line = data.cursor_line;
    const int32_t saved_column = data.cursor_column;
    // The range is clamped to lines that exist.
    const int32_t last = std::min(span.last_line, data.line_count - 1);
    for (int32_t index = std::max(span.first_line, 0); index <= last; ++index) {
        go_to(object, data, index, 0);
        EditLine* record = cursor_record(object, data);
        // If the cursor cannot land on the line, the walk ends there and still restores the cursor
        // and returns true.
        if (record == nullptr || data.cursor_line != index)
            break;
        // A false from the visitor returns at once, leaving the cursor on that line.
        if (!visitor.visit(index, piece_of(span, index, record->length), *record))
            return false;
        // Each line's edits are written back before the cursor moves to the next.
        flush(object, data);
    }
    go_to(object, data, saved_line, saved_column);
    return true;
}

void drop_selection(EditData& data)
{
    data.flags = (data.flags & ~kSelectionBits) | kSelectionRedraw;
}

void deselect(Object* object, EditData& data)
{
    // Unlike drop_selection, this records the old state and redraws its rows, and does nothing
    // without a selection.
    if (!has_selection(data))
        return;
    record_selection_state(data);
    drop_selection(data);
    redraw_selection(object, data);
}

void redraw_selection(Object* object, EditData& data)
{
    // The redraw bit lets a just-dropped selection have its rows cleared once.
    if ((data.flags & (kSelection | kSelectionRedraw)) == 0 || data.context == nullptr)
        return;
    data.flags &= ~kSelectionRedraw;
    // One row above and below the anchor-cursor lines is included, clamped: cursor 0, anchor 3 and
    // 10 lines redraw rows 0 to 4.
    const int32_t first = std::max(std::min(data.cursor_line, data.anchor_line) - 1, 0);
    const int32_t last =
        std::min(std::max(data.cursor_line, data.anchor_line) + 1, data.line_count - 1);
    if (last >= first)
        redraw_rows(object, data, first, last - first + 1);
}

std::string selection_text(Object* object, EditData& data)
{
    std::string text;
    const bool block = (data.flags & kSelectColumns) != 0;
    const std::string separator = data.line_separator != nullptr ? data.line_separator : "\n";
    walk_with(object, data, [&](int32_t, SelectionPiece piece, EditLine& record) {
        const int32_t end = std::min(piece.end, record.length);
        if (piece.start < end)
            text.append(record.text + piece.start, static_cast<size_t>(end - piece.start));
        if (block) {
            // A block piece is padded to the block's width: columns 3 to 8 on a line of length 5
            // give 2 characters and 3 spaces; on a line of length 1, 5 spaces.
            const int32_t written = std::max(end - piece.start, 0);
            text.append(static_cast<size_t>(std::max(piece.end - piece.start - written, 0)), ' ');
        }
        // Every piece, the last included, is followed by the separator, which is `\n` when none is
        // set.
        text += separator;
        return true;
    });
    return text;
}

int32_t delete_selection(Object* object, EditData& data)
{
    SelectionSpan span{};
    if (!selection_span(data, &span))
        return 1;
    flush(object, data);
    std::vector<int32_t> whole_lines;
    // Partial pieces are deleted during the walk; whole lines are only collected, since deleting
    // them mid-walk would shift the lines still to be visited.
    walk_with(object, data, [&](int32_t line, SelectionPiece piece, EditLine& record) {
        // The walk stands on the line, so its own protection counts.
        if ((data.flags & kReadOnlyAtCursor) != 0)
            return true;
        const bool whole = span.shape == SelectionShape::Lines ||
                           (span.shape == SelectionShape::Characters && line > span.first_line &&
                            line < span.last_line);
        if (whole) {
            whole_lines.push_back(line);
            return true;
        }
        const int32_t end = std::min(piece.end, record.length);
        if (piece.start < end) {
            delete_range(object, data, piece.start, end);
            mark_line_dirty(object, data, line);
        }
        return true;
    });
    for (auto line = whole_lines.rbegin(); line != whole_lines.rend(); ++line) {
        go_to_line(object, data, *line);
        if (data.cursor_line != *line)
            continue;
        if (data.line_count > 1) {
            delete_line(object, data);
        } else {
            // The text keeps one line: the last one is emptied instead.
            delete_range(object, data, 0, data.work_length);
            mark_line_dirty(object, data, *line);
        }
    }
    // The emptied last line is still in the work line.
    flush(object, data);
    // The work line is reloaded from the flushed text before the cursor moves.
    load_work_line(object, data);
    record_selection_state(data);
    drop_selection(data);
    switch (span.shape) {
    case SelectionShape::Columns:
        go_to(object, data, span.first_line, span.first_column);
        break;
    case SelectionShape::Lines:
        go_to_line(object, data, span.first_line);
        break;
    case SelectionShape::Characters:
        go_to(object, data, span.first_line, span.first_column);
        // The remains of the first and the last line become one line.
        if (span.last_line > span.first_line && (data.flags & kReadOnlyAtCursor) == 0)
            join_lines(object, data);
        break;
    }
    // Removed lines move every row below them.
    if (!whole_lines.empty())
        data.redraw_flags |= kRedrawAll;
    return 0;
}

}

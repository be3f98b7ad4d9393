// The editor's search and replace: `find`, `replace` and their variants share one
// search that runs from the cursor through the text, or, when replacing, through the
// pieces of the selection only.

#include "gui/classes/editor/pattern_search.h"
#include "gui/classes/editor/selection.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace osmark::editor {

namespace {

struct Match {
    int32_t line;
    int32_t start;
};

struct LineView {
    std::string_view text;
    bool exists = false;
};

// The stored text of a line; the work line is written back before a search reads.
LineView text_of(Object* object, EditData& data, int32_t index)
{
    const EditLine* record = line(object, data, index);
    if (record == nullptr)
        return {};
    return {std::string_view(record->text != nullptr ? record->text : "",
                             static_cast<size_t>(std::max(record->length, 0))),
            true};
}

int32_t fail(EditData& data)
{
    data.flags |= kError;
    return -1;
}

// Forward from (line, first_start): matches on that line start there or later, on
// the lines below anywhere.
bool find_below(Object* object, EditData& data, const PatternSearch& matcher, int32_t line,
                int32_t first_start, Match* match)
{
    for (int32_t index = line; index < data.line_count; ++index) {
        const LineView view = text_of(object, data, index);
        if (!view.exists)
            return false;
        const int32_t from = index == line ? first_start : 0;
        const int32_t start =
            matcher.find_forward(view.text, from, static_cast<int32_t>(view.text.size()));
        if (start >= 0) {
            *match = {index, start};
            return true;
        }
    }
    return false;
}

// Backward from (line, last_start): matches on that line start there or earlier, on
// the lines above anywhere.
bool find_above(Object* object, EditData& data, const PatternSearch& matcher, int32_t line,
                int32_t last_start, Match* match)
{
    for (int32_t index = std::min(line, data.line_count - 1); index >= 0; --index) {
        const LineView view = text_of(object, data, index);
        if (!view.exists)
            return false;
        const auto length = static_cast<int32_t>(view.text.size());
        const int32_t to = index == line ? last_start : length;
        const int32_t start = matcher.find_backward(view.text, 0, to, length);
        if (start >= 0) {
            *match = {index, start};
            return true;
        }
    }
    return false;
}

struct LinePiece {
    int32_t line;
    SelectionPiece piece;
};

std::vector<LinePiece> selection_pieces(Object* object, EditData& data)
{
    std::vector<LinePiece> pieces;
    SelectionSpan span{};
    if (!selection_span(data, &span))
        return pieces;
    for (int32_t index = std::max(span.first_line, 0);
         index <= std::min(span.last_line, data.line_count - 1); ++index) {
        const LineView view = text_of(object, data, index);
        const auto length = static_cast<int32_t>(view.text.size());
        SelectionPiece piece = piece_of(span, index, length);
        piece.end = std::min(piece.end, length);
        pieces.push_back({index, piece});
    }
    return pieces;
}

// A match that lies wholly inside one piece; the pieces in order, or from the last
// backwards, each searched whole.
bool find_in_pieces(Object* object, EditData& data, const PatternSearch& matcher, bool backward,
                    const std::vector<LinePiece>& pieces, Match* match)
{
    const auto count = static_cast<int32_t>(pieces.size());
    for (int32_t k = 0; k < count; ++k) {
        const LinePiece& piece = pieces[static_cast<size_t>(backward ? count - 1 - k : k)];
        if (piece.piece.start >= piece.piece.end)
            continue;
        const LineView view = text_of(object, data, piece.line);
        const int32_t start =
            backward ? matcher.find_backward(view.text, piece.piece.start, piece.piece.end,
                                             piece.piece.end)
                     : matcher.find_forward(view.text, piece.piece.start, piece.piece.end);
        if (start >= 0) {
            *match = {piece.line, start};
            return true;
        }
    }
    return false;
}

// Selects a match with the cursor at its start and the anchor at its end, as a mouse
// selection, so that the next movement ends it.
void select_match(Object* object, EditData& data, const Match& match, int32_t length)
{
    record_undo(data, kUndoSelection, data.anchor_line, data.anchor_column, 0, nullptr,
                data.flags & kSelectionState);
    if ((data.flags & kSelection) != 0) {
        // The rows of the old selection are drawn without it.
        drop_selection(data);
        redraw_selection(object, data);
    }
    go_to(object, data, match.line, match.start + length);
    data.anchor_line = data.cursor_line;
    data.anchor_column = data.cursor_column;
    data.flags = (data.flags & ~kSelectionBits) | kSelection | kSelectChars | kSelectionEndsOnMove |
                 kSelectionRedraw;
    go_to(object, data, match.line, match.start);
    redraw_selection(object, data);
}

// Replaces the match in its line; the replacement is recorded for undo and marks the
// text modified as every other edit does. False when the line cannot hold it.
[[nodiscard]] bool replace_match(Object* object, EditData& data, const Match& match,
                                 int32_t pattern_length)
{
    go_to(object, data, match.line, match.start);
    if (data.cursor_line != match.line)
        return false;
    const char* replacement = data.replacement != nullptr ? data.replacement : "";
    const auto length = static_cast<int32_t>(std::strlen(replacement));
    const int32_t grown = data.work_length + length - pattern_length;
    if (length > pattern_length && grown > data.work_capacity - 1 && !grow_work(data, grown + 1))
        return false;
    delete_range(object, data, match.start, match.start + pattern_length);
    insert_text(object, data, match.start, replacement, length);
    flush(object, data);
    mark_line_dirty(object, data, match.line);
    redraw_rows(object, data, match.line, 1);
    return true;
}

int32_t run_search(Object* object, EditData& data)
{
    if (data.pattern == nullptr || data.pattern[0] == '\0') {
        data.error_text = "No find pattern";
        return fail(data);
    }
    const bool backward = (data.search_flags & kSearchBackward) != 0;
    const bool replace = (data.search_flags & kSearchReplace) != 0;
    const bool all = (data.search_flags & kSearchAll) != 0;
    const PatternSearch matcher(
        data.pattern, backward ? SearchDirection::Backward : SearchDirection::Forward,
        (data.search_flags & kSearchCase) != 0 ? LetterCase::Match : LetterCase::Ignore);
    const int32_t m = matcher.length();
    flush(object, data);
    const bool in_selection = replace && (data.flags & kSelection) != 0;
    std::vector<LinePiece> pieces;
    if (in_selection)
        pieces = selection_pieces(object, data);

    Match match{};
    bool found = false;
    if (in_selection) {
        found = find_in_pieces(object, data, matcher, backward, pieces, &match);
    } else if (backward) {
        const LineView view = text_of(object, data, data.cursor_line);
        const auto length = static_cast<int32_t>(view.text.size());
        const int32_t last_start = data.cursor_column >= length ? length : data.cursor_column - 1;
        found = find_above(object, data, matcher, data.cursor_line, last_start, &match);
    } else {
        found = find_below(object, data, matcher, data.cursor_line, data.cursor_column + 1, &match);
    }
    if (!found)
        return fail(data);
    if (!replace) {
        select_match(object, data, match, m);
        return 0;
    }

    const int32_t start_line = data.cursor_line;
    const int32_t start_column = data.cursor_column;
    const auto replacement_length =
        static_cast<int32_t>(data.replacement != nullptr ? std::strlen(data.replacement) : 0);
    for (;;) {
        if (!replace_match(object, data, match, m))
            return fail(data);
        if (!all) {
            set_column(object, data, backward ? match.start : match.start + replacement_length - 1);
            return 0;
        }
        // Text that a replacement put in is not searched again: the search goes on
        // right after it.
        const int32_t next = match.start + replacement_length;
        if (in_selection) {
            for (LinePiece& piece : pieces) {
                if (piece.line != match.line)
                    continue;
                piece.piece.end += replacement_length - m;
                piece.piece.start = std::max(piece.piece.start, next);
            }
            std::erase_if(pieces, [&](const LinePiece& piece) { return piece.line < match.line; });
            found = find_in_pieces(object, data, matcher, false, pieces, &match);
        } else {
            found = find_below(object, data, matcher, match.line, next, &match);
        }
        if (!found) {
            go_to(object, data, start_line, start_column);
            return fail(data);
        }
    }
}

// Keeps a pool copy of an argument in a string field of the editor.
bool keep_argument(EditData& data, char** field, int32_t index)
{
    char* copy = pool_string(data, argument_text(data, index));
    if (copy == nullptr)
        return false;
    free_pool_string(data, *field);
    *field = copy;
    return true;
}

int32_t search_with(Object* object, EditData& data, uint32_t clear, uint32_t set)
{
    data.search_flags = (data.search_flags & ~clear) | set;
    return run_search(object, data);
}

}

int32_t command_find(Object* object, EditData& data)
{
    if (!keep_argument(data, &data.pattern, 1))
        return fail(data);
    return search_with(object, data, kSearchBackward | kSearchReplace | kSearchAll, 0);
}

int32_t command_find_next(Object* object, EditData& data)
{
    return search_with(object, data, kSearchBackward | kSearchReplace | kSearchAll, 0);
}

int32_t command_find_prev(Object* object, EditData& data)
{
    return search_with(object, data, kSearchReplace | kSearchAll, kSearchBackward);
}

int32_t command_replace(Object* object, EditData& data)
{
    if (!keep_argument(data, &data.pattern, 1) || !keep_argument(data, &data.replacement, 2))
        return fail(data);
    return search_with(object, data, kSearchBackward | kSearchAll, kSearchReplace);
}

int32_t command_replace_next(Object* object, EditData& data)
{
    return search_with(object, data, kSearchBackward | kSearchAll, kSearchReplace);
}

int32_t command_replace_prev(Object* object, EditData& data)
{
    return search_with(object, data, kSearchAll, kSearchBackward | kSearchReplace);
}

int32_t command_replace_global(Object* object, EditData& data)
{
    return search_with(object, data, kSearchBackward, kSearchReplace | kSearchAll);
}

int32_t command_search_case(Object*, EditData& data)
{
    if (argument_text(data, 1)[0] == 'c')
        data.search_flags |= kSearchCase;
    else
        data.search_flags &= ~kSearchCase;
    return 0;
}

}

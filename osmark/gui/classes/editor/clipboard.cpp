// The editor's exchange of text with the desktop's clipboard: every write puts the text
// twice, in the editor's own format {u32 kind, text} that keeps the shape of the copied
// selection, and as plain text for other programs.

#include "gui/classes/editor/selection.h"
#include "osmark/clipboard.h"
#include "osmark/memory.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace osmark::editor {

namespace {

// Kinds of the editor's clip data.
constexpr uint32_t kClipLines = 0;
constexpr uint32_t kClipCharacters = 1;
constexpr uint32_t kClipColumns = 2;

struct ClipText {
    std::string text;
    uint32_t kind = kClipCharacters;
    bool found = false;
};

void write_clip(const std::string& text, uint32_t kind)
{
    const int32_t unit = OpenClip(nullptr);
    if (unit == 0)
        return;
    const int32_t format = clip_format();
    if (format >= 0) {
        std::vector<char> block(sizeof(uint32_t) + text.size() + 1);
        std::memcpy(block.data(), &kind, sizeof kind);
        std::memcpy(block.data() + sizeof kind, text.c_str(), text.size() + 1);
        // The editor's own format goes with the text when it can; the text alone still
        // pastes, as characters.
        (void)WriteClip(nullptr, format, block.data(), static_cast<uint32_t>(block.size()));
    }
    // A clipboard that cannot take the text keeps what it held; the editor's copy
    // command has no answer to give.
    (void)WriteClip(nullptr, ClipFormatText, text.c_str(), static_cast<uint32_t>(text.size() + 1));
    CloseClip(unit);
}

ClipText read_clip()
{
    ClipText clip;
    const int32_t format = clip_format();
    if (format >= 0 && ClipHasFormat(nullptr, format) != 0) {
        uint32_t size = 0;
        auto* block = static_cast<char*>(ReadClip(nullptr, format, &size));
        if (block != nullptr && size >= sizeof(uint32_t)) {
            std::memcpy(&clip.kind, block, sizeof clip.kind);
            // The text ends at its terminator or at the block's end, whichever is first.
            const char* text = block + sizeof(uint32_t);
            const size_t room = size - sizeof(uint32_t);
            clip.text.assign(text, strnlen(text, room));
            clip.found = true;
        }
        FreeVec(block);
        if (clip.found)
            return clip;
    }
    if (char* text = ReadTextFromClip(nullptr); text != nullptr) {
        clip.text = text;
        clip.kind = kClipCharacters;
        clip.found = true;
        FreeVec(text);
    }
    return clip;
}

std::string separator_of(const EditData& data)
{
    return data.line_separator != nullptr ? data.line_separator : "\n";
}

std::string cursor_line_text(Object* object, EditData& data)
{
    flush(object, data);
    const EditLine* record = cursor_record(object, data);
    if (record == nullptr || record->text == nullptr)
        return {};
    return std::string(record->text, static_cast<size_t>(record->length));
}

// Copies the selection (in its kind), else the cursor line with a separator as a line.
void copy_selection_or_line(Object* object, EditData& data)
{
    if ((data.flags & kSelection) == 0) {
        write_clip(cursor_line_text(object, data) + separator_of(data), kClipLines);
        return;
    }
    const uint32_t kind = (data.flags & kSelectColumns) != 0 ? kClipColumns
                          : (data.flags & kSelectLines) != 0 ? kClipLines
                                                             : kClipCharacters;
    write_clip(selection_text(object, data), kind);
}

// The text that `copy` put on the clipboard is put after what was there before, in the
// kind of what was there before; with nothing before, the copy stays as it is.
void append_to_old(const ClipText& old)
{
    if (!old.found)
        return;
    const ClipText added = read_clip();
    write_clip(old.text + added.text, old.kind);
}

}

int32_t command_copy_clip(Object* object, EditData& data)
{
    copy_selection_or_line(object, data);
    deselect(object, data);
    return 0;
}

int32_t command_cut_clip(Object* object, EditData& data)
{
    const bool selected = (data.flags & kSelection) != 0;
    copy_selection_or_line(object, data);
    if (selected)
        delete_selection(object, data);
    return 0;
}

int32_t command_cut_eol_clip(Object* object, EditData& data)
{
    const std::string line = cursor_line_text(object, data);
    const auto column = static_cast<size_t>(std::max(data.cursor_column, 0));
    write_clip(column < line.size() ? line.substr(column) : std::string(), kClipCharacters);
    return run_command(object, data, "del_eol");
}

int32_t command_cut_line_clip(Object* object, EditData& data)
{
    write_clip(cursor_line_text(object, data), kClipCharacters);
    return run_command(object, data, "del_line");
}

int32_t command_append_clip(Object* object, EditData& data)
{
    const ClipText old = read_clip();
    copy_selection_or_line(object, data);
    append_to_old(old);
    deselect(object, data);
    return 0;
}

int32_t command_append_cut_clip(Object* object, EditData& data)
{
    // The selection must outlive the append for the cut to have something to delete.
    const ClipText old = read_clip();
    const bool selected = (data.flags & kSelection) != 0;
    copy_selection_or_line(object, data);
    append_to_old(old);
    if (selected)
        delete_selection(object, data);
    return 0;
}

int32_t command_paste_clip(Object* object, EditData& data)
{
    const ClipText clip = read_clip();
    if (!clip.found || clip.text.empty())
        return 1;
    const intptr_t kind = clip.kind == kClipLines ? 1 : clip.kind == kClipColumns ? 2 : 0;
    std::string text = clip.text;
    // Copied characters end with a separator like every piece; pasted back into a line
    // that last one would break it.
    const std::string separator = separator_of(data);
    if (kind == 0 && clip.kind == kClipCharacters && !separator.empty() &&
        text.size() >= separator.size() &&
        text.compare(text.size() - separator.size(), separator.size(), separator) == 0)
        text.resize(text.size() - separator.size());
    if (text.empty())
        return 1;
    emInsertText message{kInsertTextMethod, data.context, -1, text.c_str(), kind};
    DoMethodA(object, reinterpret_cast<Msg*>(&message));
    return 0;
}

// ---- Copying words one after another -------------------------------------------------

namespace {

// The text of the cursor line up to its last non-space.
struct LineText {
    const char* text = "";
    int32_t length = 0;
    int32_t end = 0;
};

LineText cursor_line(Object* object, EditData& data)
{
    LineText line;
    const EditLine* record = cursor_record(object, data);
    if (record == nullptr || record->text == nullptr)
        return line;
    line.text = record->text;
    line.length = record->length;
    line.end = record->length;
    while (line.end > 0 && line.text[line.end - 1] == ' ')
        --line.end;
    return line;
}

bool delimiter_at(const EditData& data, const LineText& line, int32_t column)
{
    return column >= line.end || is_delimiter(data, line.text[column]);
}

// Collects the delimiters from the cursor up to the next word, going on over line
// breaks (one separator each) until a word or the last line's end; the cursor ends on
// the word.
void collect_delimiters(Object* object, EditData& data, std::string* copied)
{
    for (;;) {
        const LineText line = cursor_line(object, data);
        int32_t column = std::max(data.cursor_column, 0);
        const int32_t start = std::min(column, line.end);
        while (column < line.end && is_delimiter(data, line.text[column]))
            ++column;
        if (column < line.end) {
            copied->append(line.text + start, static_cast<size_t>(column - start));
            set_column(object, data, column);
            return;
        }
        copied->append(line.text + start, static_cast<size_t>(line.end - start));
        if (data.cursor_line + 1 >= data.line_count) {
            set_column(object, data, line.end);
            return;
        }
        *copied += separator_of(data);
        go_to(object, data, data.cursor_line + 1, 0);
    }
}

// The word at the cursor and the delimiters after it up to the next word or the text's
// end; the cursor ends after them.
void collect_word(Object* object, EditData& data, std::string* copied)
{
    const LineText line = cursor_line(object, data);
    int32_t start = 0;
    int32_t end = 0;
    word_around(data, data.cursor_column, &start, &end);
    while (end < line.end && is_delimiter(data, line.text[end]))
        ++end;
    end = std::min(end, line.end);
    if (end > start)
        copied->append(line.text + start, static_cast<size_t>(end - start));
    set_column(object, data, end);
}

}

int32_t command_copy_word_clip(Object* object, EditData& data)
{
    deselect(object, data);
    flush(object, data);
    const bool repeated = last_command_is(data, "copy_word_clip");
    const LineText line = cursor_line(object, data);
    const int32_t column = data.cursor_column;
    std::string copied;
    if (!repeated && column >= line.end) {
        if (line.end == 0)
            return 1;
        set_column(object, data, line.end - 1);
        if (delimiter_at(data, line, line.end - 1))
            return 0;
        int32_t start = 0;
        int32_t end = 0;
        word_around(data, line.end - 1, &start, &end);
        write_clip(std::string(line.text + start, static_cast<size_t>(line.end - start)),
                   kClipCharacters);
        return 0;
    }
    if (repeated && column == line.end) {
        if (data.cursor_line + 1 >= data.line_count)
            return 1;
        copied += separator_of(data);
        go_to(object, data, data.cursor_line + 1, 0);
        while (cursor_line(object, data).end == 0 && data.cursor_line + 1 < data.line_count) {
            copied += separator_of(data);
            go_to(object, data, data.cursor_line + 1, 0);
        }
        const LineText next = cursor_line(object, data);
        if (!delimiter_at(data, next, 0))
            collect_word(object, data, &copied);
        else
            collect_delimiters(object, data, &copied);
    } else if (!delimiter_at(data, line, column)) {
        collect_word(object, data, &copied);
    } else {
        collect_delimiters(object, data, &copied);
    }
    if (!repeated) {
        write_clip(copied, kClipCharacters);
        return 0;
    }
    ClipText old = read_clip();
    write_clip(old.text + copied, old.found ? old.kind : kClipCharacters);
    return 0;
}

// ---- Commands of the selection, clipboard and search ---------------------------------

std::span<const EditCommand> selection_commands() noexcept
{
    static constexpr EditCommand kCommands[] = {
        {"append_clip", 0, 0, command_append_clip},
        {"append_cut_clip", 0, kCommandChangesText, command_append_cut_clip},
        {"copy_clip", 0, 0, command_copy_clip},
        {"copy_word_clip", 0, 0, command_copy_word_clip},
        {"cut_clip", 0, kCommandChangesText, command_cut_clip},
        {"cut_eol_clip", 0, kCommandChangesText, command_cut_eol_clip},
        {"cut_line_clip", 0, kCommandChangesText, command_cut_line_clip},
        {"paste_clip", 0, kCommandChangesText, command_paste_clip},
        {"backtab_text", 0, kCommandInCommandLine | kCommandChangesText, command_backtab_text},
        {"tab_text", 0, kCommandInCommandLine | kCommandChangesText, command_tab_text},
        {"find", 1, 0, command_find},
        {"find_next", 0, 0, command_find_next},
        {"find_prev", 0, 0, command_find_prev},
        {"replace", 2, kCommandChangesText, command_replace},
        {"replace_next", 0, kCommandChangesText, command_replace_next},
        {"replace_prev", 0, kCommandChangesText, command_replace_prev},
        {"replace_global", 0, kCommandChangesText, command_replace_global},
        {"search_case", 1, 0, command_search_case},
        {"del_sel", 0, kCommandChangesText, command_del_sel},
        {"deselect", 0, 0, command_deselect},
        {"fill_sel", 1, kCommandChangesText, command_fill_sel},
        {"lowcase_sel", 0, kCommandChangesText, command_lowcase_sel},
        {"select", 1, 0, command_select},
        {"upcase_sel", 0, kCommandChangesText, command_upcase_sel},
    };
    return kCommands;
}

}

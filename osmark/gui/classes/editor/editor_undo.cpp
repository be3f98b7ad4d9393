// Undo and redo: every change of text, cursor and selection is recorded as a small
// inverse step in the newest group of the undo list, one group per top-level command.
// Playing a group back goes through the ordinary operations, so each step records its
// own inverse into the other list.

#include "gui/classes/editor/editor_internal.h"

#include <algorithm>
#include <cstring>

namespace osmark::editor {

namespace {

// Each array entry is the head record of one group, of type kUndoGroup, with the group's records
// chained after it.
EditUndoRecord* head_at(const Array* list, uint32_t index)
{
    return reinterpret_cast<EditUndoRecord*>(ArrayGet(list, index));
}

EditUndoRecord* newest_head(const Array* list)
{
    const uint32_t count = ArrayGetCount(list);
    return count > 0 ? head_at(list, count - 1) : nullptr;
}

// Record and text share one AllocVec block, with the text copied just after the record, so one
// FreeVec frees both. Without text, the text field stays as cleared.
EditUndoRecord* make_record(int32_t type, const char* text)
{
    const size_t text_size = text != nullptr ? std::strlen(text) + 1 : 0;
    auto* record = static_cast<EditUndoRecord*>(
        AllocVec(static_cast<uint32_t>(sizeof(EditUndoRecord) + text_size)));
    if (record == nullptr)
        return nullptr;
    *record = EditUndoRecord{};
    record->type = type;
    if (text != nullptr) {
        record->text = reinterpret_cast<char*>(record + 1);
        std::memcpy(record->text, text, text_size);
    }
    return record;
}

// Frees the head and every record chained after it.
void free_chain(EditUndoRecord* head)
{
    while (head != nullptr) {
        EditUndoRecord* next = head->next;
        FreeVec(head);
        head = next;
    }
}

// A NULL list is ignored, which lets record_undo run while redo_list is set to NULL; the array
// itself stays.
void free_groups(Array* list)
{
    if (list == nullptr)
        return;
    for (uint32_t i = 0; i < ArrayGetCount(list); ++i)
        free_chain(head_at(list, i));
    ArrayClear(list);
}

// An empty group also counts as cursor-only.
bool cursor_only(const EditUndoRecord* head)
{
    for (const EditUndoRecord* record = head->next; record != nullptr; record = record->next)
        if (record->type != kUndoGroup && record->type != kUndoCursor)
            return false;
    return true;
}

// Takes ownership of record. It is pushed in front of the newest group's chain, so chains run
// newest first, and it is freed when no group can be made.
void push(EditData& data, EditUndoRecord* record)
{
    EditUndoRecord* head = newest_head(data.undo_list);
    if (head == nullptr) {
        head = make_record(kUndoGroup, nullptr);
        if (head == nullptr || ArrayAdd(data.undo_list, reinterpret_cast<uintptr_t>(head)) < 0) {
            FreeVec(head);
            FreeVec(record);
            return;
        }
    }
    record->next = head->next;
    head->next = record;
}

// Plays a group back, newest record first; true when it held cursor moves only.
bool play(Object* object, EditData& data, const EditUndoRecord* head)
{
    // Each record is an inverse step carried out by the ordinary operations, which record their
    // own inverses into whichever list is data.undo_list at the time.
    bool only_moves = true;
    for (const EditUndoRecord* record = head->next; record != nullptr; record = record->next) {
        switch (record->type) {
        case kUndoCursor:
            go_to(object, data, record->line, record->column);
            break;
        case kUndoInsertLine:
            go_to_line(object, data, record->line);
            delete_line(object, data);
            mark_line_dirty(object, data, data.cursor_line);
            data.redraw_flags |= kRedrawAll;
            break;
        case kUndoDeleteLine:
            insert_line(object, data, record->line, record->text);
            mark_line_dirty(object, data, data.cursor_line);
            data.redraw_flags |= kRedrawAll;
            if ((data.flags & kSelection) != 0)
                redraw_selection(object, data);
            break;
        case kUndoDeleteText:
            go_to_line(object, data, record->line);
            insert_text(object, data, record->column, record->text);
            mark_line_dirty(object, data, data.cursor_line);
            break;
        case kUndoInsertText:
            go_to_line(object, data, record->line);
            delete_range(object, data, record->column, record->end + 1);
            mark_line_dirty(object, data, data.cursor_line);
            break;
        case kUndoSelection:
            // The current selection is recorded before being replaced, so that the other direction
            // can restore it.
            record_undo(data, kUndoSelection, data.anchor_line, data.anchor_column, 0, nullptr,
                        data.flags & kSelectionState);
            data.anchor_line = record->line;
            data.anchor_column = record->column;
            data.flags = (data.flags & ~kSelectionState) | (record->value & kSelectionState);
            if ((data.flags & kSelection) == 0)
                data.flags |= kSelectionRedraw;
            redraw_selection(object, data);
            break;
        case kUndoModified:
            // Value 1 means the change set the modified flag. Undoing clears it and records 0,
            // whose replay sets the flag again and records 1.
            if (record->value == 1) {
                data.flags &= ~kModified;
                record_undo(data, kUndoModified, 0, 0, 0, nullptr, 0);
            } else {
                data.flags |= kModified;
                record_undo(data, kUndoModified, 0, 0, 0, nullptr, 1);
            }
            break;
        default:
            break;
        }
        if (record->type != kUndoGroup && record->type != kUndoCursor)
            only_moves = false;
    }
    return only_moves;
}

// Takes the newest group off a list (empty groups at its end dropped first); NULL when
// none is left.
EditUndoRecord* take_newest(Array* list, bool drop_empty)
{
    // Dropping empty groups, such as the one opened for the running command, lets undo reach the
    // last group that has records. The caller owns the returned chain.
    while (drop_empty && ArrayGetCount(list) > 0 && newest_head(list)->next == nullptr) {
        FreeVec(newest_head(list));
        ArrayRemove(list, ArrayGetCount(list) - 1);
    }
    EditUndoRecord* head = newest_head(list);
    if (head != nullptr)
        ArrayRemove(list, ArrayGetCount(list) - 1);
    return head;
}

}

void record_undo(EditData& data, int32_t type, int32_t line, int32_t column, int32_t end,
                 const char* text, uint32_t value)
{
    // Nothing is recorded with undo off, in command-line mode or without a list; a text range
    // whose column lies past its end is empty.
    if (data.undo_levels == 0 || (data.flags & kCommandLine) != 0 || data.undo_list == nullptr)
        return;
    if ((type == kUndoDeleteText || type == kUndoInsertText) && column > end)
        return;
    // A new change empties the redo list. Undo and redo set redo_list to NULL while playing, so
    // their own records keep it.
    free_groups(data.redo_list);
    // The first text change while unmodified pushes a kUndoModified record before its own.
    // Playback runs newest first, so it undoes the change and then clears the flag.
    if (type >= kUndoInsertLine && type <= kUndoInsertText && (data.flags & kModified) == 0) {
        data.flags |= kModified;
        if (EditUndoRecord* modified = make_record(kUndoModified, nullptr)) {
            modified->value = 1;
            push(data, modified);
        }
    }
    // Only deletions keep text, because that text is needed to put them back.
    EditUndoRecord* record = make_record(type, type == kUndoDeleteLine || type == kUndoDeleteText
                                                   ? (text != nullptr ? text : "")
                                                   : nullptr);
    if (record == nullptr)
        return;
    record->line = line;
    record->column = column;
    record->end = end;
    record->value = value;
    push(data, record);
}

void start_undo_group(EditData& data)
{
    if (data.undo_levels == 0 || data.undo_list == nullptr)
        return;
    EditUndoRecord* newest = newest_head(data.undo_list);
    // An empty newest group is reused rather than followed by another.
    if (newest != nullptr && newest->next == nullptr)
        return;
    if (newest != nullptr && cursor_only(newest))
        ++data.cursor_only_groups;
    // Cursor-only groups do not count against undo_levels: with 3 levels and 5 groups of which 2
    // are cursor-only, 5 - 2 >= 3 drops the oldest.
    if (static_cast<int32_t>(ArrayGetCount(data.undo_list)) - data.cursor_only_groups >=
            data.undo_levels &&
        ArrayGetCount(data.undo_list) > 0) {
        EditUndoRecord* oldest = head_at(data.undo_list, 0);
        ArrayRemove(data.undo_list, 0);
        if (cursor_only(oldest))
            data.cursor_only_groups = std::max(data.cursor_only_groups - 1, 0);
        free_chain(oldest);
    }
    // When the head cannot be made or added, later records join the previous group.
    EditUndoRecord* head = make_record(kUndoGroup, nullptr);
    if (head != nullptr && ArrayAdd(data.undo_list, reinterpret_cast<uintptr_t>(head)) < 0)
        FreeVec(head);
}

void free_undo(EditData& data)
{
    free_groups(data.undo_list);
    free_groups(data.redo_list);
    data.cursor_only_groups = 0;
}

int32_t undo_command(Object* object, EditData& data)
{
    // Without undo, the work line is reloaded from its entry, which drops unflushed edits.
    if (data.undo_levels == 0) {
        load_work_line(object, data);
        mark_line_dirty(object, data, data.cursor_line);
        return 0;
    }
    EditUndoRecord* group = take_newest(data.undo_list, true);
    if (group == nullptr)
        return 0;
    const int32_t counter = data.cursor_only_groups;
    // The playback records into the redo list, which has no redo list of its own to empty.
    Array* undo_list = data.undo_list;
    Array* redo_list = data.redo_list;
    // The redo list stands in as the undo list, so the inverses that play records land there in a
    // group of their own.
    data.undo_list = redo_list;
    data.redo_list = nullptr;
    data.cursor_only_groups = 0;
    start_undo_group(data);
    const bool only_moves = play(object, data, group);
    free_chain(group);
    data.undo_list = undo_list;
    data.redo_list = redo_list;
    data.cursor_only_groups = 0;
    // Restores the lists and opens a fresh undo group for later changes. The cursor-only count
    // comes back, one less when the undone group held moves only.
    start_undo_group(data);
    data.cursor_only_groups = std::max(counter - (only_moves ? 1 : 0), 0);
    return 0;
}

int32_t redo_command(Object* object, EditData& data)
{
    if (data.redo_list == nullptr)
        return -1;
    EditUndoRecord* group = take_newest(data.redo_list, true);
    if (group == nullptr)
        return -1;
    // With the redo list hidden, play's inverses go into the newest undo group without emptying
    // the redo groups still left.
    Array* redo_list = data.redo_list;
    data.redo_list = nullptr;
    play(object, data, group);
    free_chain(group);
    data.redo_list = redo_list;
    return 0;
}

}

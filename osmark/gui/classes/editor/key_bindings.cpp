// Key bindings and the command line: the key strings under which bindings are filed, the
// default bindings, binding and unbinding by key name, and the one-line prompt on the
// lowest visible row in which a command line is typed and run, with its history.

#include "gui/classes/editor/editor_internal.h"

#include "osmark/key_codes.h"
#include "osmark/list_gadgets.h"
#include "osmark/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace osmark::editor {

namespace {

// The key name is in the form that key_name_string parses, and the command line is the text run
// for that key.
struct DefaultBinding {
    const char* key_name;
    const char* command_line;
};

// bind_default_keys files these in order; a repeated key would keep the later entry, because
// file_binding frees the one it replaces.
constexpr DefaultBinding kDefaultBindings[] = {
    {"esc", "esc"},
    {"c-esc", "recall"},
    {"up", "up"},
    {"dow", "down"},
    {"rig", "right"},
    {"lef", "left"},
    {"nex", "page_down"},
    {"pri", "page_up"},
    {"a-up", "scroll_up"},
    {"a-dow", "scroll_down"},
    {"end", "end"},
    {"hom", "home"},
    {"c-lef", "prev_word"},
    {"c-rig", "next_word"},
    {"ins", "ifelse insert overwrite insert"},
    {"ret", "maybe_split_ins_line"},
    {"s-ret", "nosplit_ins_line"},
    {"bac", "rubout"},
    {"del", "del_wrap"},
    {"tab", "ifelse selected tab_text (ifelse insert tab_text tab)"},
    {"s-tab", "backtab_text"},
    {"s-del", "del_line"},
    {"s- ", "( )"},
    {"c-j", "join"},
    {"c-s", "split begin_line down"},
    {"c-hom", "top_window"},
    {"c-end", "bottom_window"},
    {"c-pri", "top"},
    {"c-nex", "bottom"},
    {"s-hom", "left_window"},
    {"s-end", "right_window"},
    {"c-k", "delete_word"},
    {"c-x", "cut_clip"},
    {"c-c", "copy_clip"},
    {"c-v", "paste_clip"},
    {"c-e", "copy_word_clip"},
    {"F7", "append_clip"},
    {"F8", "append_cut_clip"},
    {"a-k", "cut_eol_clip"},
    {"a-d", "cut_line_clip"},
    {"c-a", "select all"},
    {"a-m", "select char"},
    {"a-l", "select line"},
    {"a-c", "select col"},
    {"c-F1", "upcase_word"},
    {"c-F2", "lowcase_word"},
    {"c-F3", "upcase_selection"},
    {"c-F4", "lowcase_selection"},
    {"s-F5", "find_next"},
    {"c-F5", "find_prev"},
    {"s-F6", "replace_next"},
    {"c-F6", "replace_prev"},
    {"c-F7", "ifelse fcase (search_case icase) (search_case case)"},
    {"a-u", "undo"},
    {"c-u", "redo"},
    {"L-lmb", "to_mouse"},
    {"L-lm2", "to_mouse select mword"},
    {"L-lm3", "to_mouse select mline"},
    {"L-mmo", "select mextend"},
    {"R-rmb", "to_mouse select mcol"},
    {"R-mmo", "select mextend"},
    {"wup", "scroll_up"},
    {"wdo", "scroll_down"},
};

// The Return key as the editor binds and looks it up.
constexpr const char kReturnName[] = "ret";
// Return is bound to this command while the command line is open; the default Shift-Return binding
// uses it too.
constexpr const char kRunCommandLine[] = "nosplit_ins_line";

// The binding and its command text are one pooled block. A null is ignored, so a missing old
// binding can be passed.
void free_binding(EditData& data, EditKeyBinding* binding)
{
    if (binding != nullptr)
        FreeVecPooled(data.pool, binding);
}

EditKeyBinding* binding_of(EditData& data, const char* key)
{
    uintptr_t value = 0;
    // HashSearch returning 1 means found; the stored value is the binding pointer.
    if (data.key_bindings == nullptr || HashSearch(data.key_bindings, key, &value) != 1)
        return nullptr;
    return reinterpret_cast<EditKeyBinding*>(value);
}

int32_t file_binding(EditData& data, const char* key, const char* command_line)
{
    const size_t length = std::strlen(command_line);
    auto* binding = static_cast<EditKeyBinding*>(
        AllocVecPooled(data.pool, static_cast<uint32_t>(sizeof(EditKeyBinding) + length + 1)));
    if (binding == nullptr)
        return -1;
    // The command text is placed right after the record in the same block.
    binding->command = reinterpret_cast<char*>(binding + 1);
    std::memcpy(binding->command, command_line, length + 1);
    // The old binding is fetched before HashAdd and freed only once the new one is filed; if
    // filing fails, the old one stays and only the new block is freed.
    EditKeyBinding* old = binding_of(data, key);
    if (HashAdd(data.key_bindings, key, reinterpret_cast<uintptr_t>(binding)) != 0) {
        free_binding(data, binding);
        return -1;
    }
    free_binding(data, old);
    return 0;
}

void set_list_view(Object* object, EditData& data)
{
    if (data.context == nullptr)
        return;
    // An OM_SET to the superclass scrolls the list to top_line and offset. Nothing is done without
    // a context.
    TagItem tags[] = {{LISTGA_Top, static_cast<uintptr_t>(data.top_line)},
                      {LISTGA_Left, static_cast<uintptr_t>(data.offset)},
                      {TagEnd, 0}};
    SetMsg message{OM_SET, tags, data.context};
    DoSuperMethodA(edit_class(), object, reinterpret_cast<Msg*>(&message));
}

// Puts a text into the command line (cut to what the work buffer can hold).
void set_command_text(EditData& data, const char* text)
{
    auto length = static_cast<int32_t>(std::strlen(text));
    // If the buffer cannot grow, the text is cut to capacity - 1: 100 characters into a capacity
    // of 64 keeps 63.
    if (!grow_work(data, length + 1))
        length = std::max(data.work_capacity - 1, 0);
    std::memcpy(data.work, text, static_cast<size_t>(length));
    data.work[length] = '\0';
    data.work_length = length;
}

// Return runs the command line while it is open. What Return was bound to is kept by the
// editor itself: kept for the process, a second editor's command line would overwrite
// the first one's and leave one of them without its Return binding.
void swap_return_in(EditData& data)
{
    char key[kKeyStringSize];
    if (!key_name_string(kReturnName, key))
        return;
    // An earlier saved copy is freed first, so repeated opens do not leak. The current Return
    // command is copied, and only then is Return rebound.
    free_pool_string(data, data.saved_return);
    data.saved_return = nullptr;
    if (const EditKeyBinding* bound = binding_of(data, key); bound != nullptr) {
        data.saved_return = pool_string(data, bound->command);
        file_binding(data, key, kRunCommandLine);
    } else {
        // Without memory for the binding the line opens all the same; Return then only types.
        (void)bind_key(data, kReturnName, kRunCommandLine);
    }
}

// The saved command is filed again, or Return is unbound when none was saved. The saved copy is
// freed afterwards because file_binding copies the text.
void swap_return_out(EditData& data)
{
    char key[kKeyStringSize];
    if (!key_name_string(kReturnName, key))
        return;
    if (data.saved_return != nullptr)
        file_binding(data, key, data.saved_return);
    else
        unbind_key(data, kReturnName);
    free_pool_string(data, data.saved_return);
    data.saved_return = nullptr;
}

void open_command_line(Object* object, EditData& data, const char* text)
{
    data.history_position = 0;
    // flush runs before set_command_text replaces the work buffer's contents. The view and cursor
    // are saved for close_command_line to restore, and the cursor goes to the end of the text.
    flush(object, data);
    set_command_text(data, text);
    data.flags |= kCommandLine;
    swap_return_in(data);
    data.saved_top = data.top_line;
    data.saved_line = data.cursor_line;
    data.saved_offset = data.offset;
    data.saved_column = data.cursor_column;
    data.cursor_column = data.work_length;
    data.offset = 0;
    // The lowest visible row.
    const int32_t row = data.top_line - 1 + std::min(data.visible_lines, data.line_count);
    data.cursor_line = std::clamp(row, 0, std::max(data.line_count - 1, 0));
    set_list_view(object, data);
    rescan_work(object, data);
    mark_lines_dirty(object, data, data.cursor_line, 2);
}

void close_command_line(Object* object, EditData& data)
{
    // The pending rest is a string of its own (AllocStr), as the interpreter made it.
    if (data.pending_rest != nullptr)
        FreeStr(data.pending_rest);
    data.pending_rest = nullptr;
    // The typed text becomes last_command_line even when the line is closed unrun. If the copy
    // fails, the previous one is kept.
    char* typed = pool_string(data, data.work, data.work_length);
    if (typed != nullptr) {
        free_pool_string(data, data.last_command_line);
        data.last_command_line = typed;
    }
    data.flags &= ~kCommandLine;
    swap_return_out(data);
    const int32_t row = data.cursor_line;
    data.top_line = data.saved_top;
    data.cursor_line = data.saved_line;
    data.offset = data.saved_offset;
    data.cursor_column = data.saved_column;
    set_list_view(object, data);
    load_work_line(object, data);
    flush(object, data);
    // The redraw starts one row above the command line and stops at the row below it: row 5
    // redraws rows 4 to 6, and row 0 redraws rows 0 and 1.
    const int32_t first = std::max(row - 1, 0);
    redraw_rows(object, data, first, row - 1 + 3 - first);
}

void add_to_history(EditData& data, const char* typed)
{
    // A limit of zero or less turns the history off. A line equal to the newest entry, in any
    // case, is not added again.
    if (data.history_limit <= 0 || data.history == nullptr)
        return;
    const uint32_t count = ArrayGetCount(data.history);
    if (count > 0 &&
        strcasecmp(reinterpret_cast<const char*>(ArrayGet(data.history, count - 1)), typed) == 0)
        return;
    char* entry = pool_string(data, typed);
    if (entry == nullptr || ArrayAdd(data.history, reinterpret_cast<uintptr_t>(entry)) < 0) {
        free_pool_string(data, entry);
        return;
    }
    // Once the limit is passed, the oldest entry (index 0) is dropped.
    if (ArrayGetCount(data.history) > static_cast<uint32_t>(data.history_limit)) {
        free_pool_string(data, reinterpret_cast<char*>(ArrayGet(data.history, 0)));
        ArrayRemove(data.history, 0);
    }
}

}

void key_string(uint32_t key, uint32_t qualifiers, bool raw, char* buffer)
{
    // The form is key-hex, qualifiers-hex, then "r" for a raw key code or nothing: key 0x44 with
    // no qualifiers, raw, gives "44-0-r".
    std::snprintf(buffer, kKeyStringSize, "%lx-%lx-%s", static_cast<unsigned long>(key),
                  static_cast<unsigned long>(qualifiers), raw ? "r" : "");
}

bool key_name_string(const char* name, char* buffer)
{
    if (name == nullptr)
        return false;
    char copy[kKeyStringSize];
    // StringToKeyCode is given a writable copy. Names too long for it are rejected, not cut.
    if (std::strlen(name) >= sizeof copy)
        return false;
    std::strcpy(copy, name);
    uint32_t key = 0;
    uint32_t qualifiers = 0;
    uint32_t flags = KEYREAD_PREFIXES;
    if (StringToKeyCode(copy, &key, &qualifiers, &flags) == 0)
        return false;
    // The parse sets KEYREAD_KEYCODE in flags when it read a raw code, and that selects the "r"
    // form.
    key_string(key, qualifiers, (flags & KEYREAD_KEYCODE) != 0, buffer);
    return true;
}

int32_t bind_key(EditData& data, const char* name, const char* command_line)
{
    char key[kKeyStringSize];
    // Returns -1 for an unparsable name, a null command or an allocation failure.
    if (!key_name_string(name, key) || command_line == nullptr)
        return -1;
    return file_binding(data, key, command_line);
}

int32_t unbind_key(EditData& data, const char* name)
{
    char key[kKeyStringSize];
    if (!key_name_string(name, key))
        return -1;
    // A key with nothing bound still succeeds; only an unparsable name gives -1.
    EditKeyBinding* binding = binding_of(data, key);
    if (binding == nullptr)
        return 0;
    HashRemove(data.key_bindings, key);
    free_binding(data, binding);
    return 0;
}

const char* key_binding(EditData& data, const char* key)
{
    // The key here is a string already built by key_string, not a key name.
    const EditKeyBinding* binding = binding_of(data, key);
    return binding != nullptr ? binding->command : nullptr;
}

bool bind_default_keys(EditData& data)
{
    bool filed = true;
    for (const DefaultBinding& binding : kDefaultBindings)
        filed = bind_key(data, binding.key_name, binding.command_line) == 0 && filed;
    return filed;
}

void history_step(Object* object, EditData& data, bool older)
{
    const auto count = static_cast<int32_t>(ArrayGetCount(data.history));
    if (count == 0)
        return;
    // The position counts the entries back from the newest to the one shown (0: none
    // shown yet); both ways wrap around.
    int32_t position = std::clamp(data.history_position, 0, count);
    // With 3 entries and position 0, older gives 1 (the newest, index 2), then 2, then 3, and then
    // wraps to 1. Newer from 1 or 0 gives 3 (the oldest).
    if (older)
        position = position % count + 1;
    else
        position = position <= 1 ? count : position - 1;
    data.history_position = position;
    const auto* entry = reinterpret_cast<const char*>(
        ArrayGet(data.history, static_cast<uint32_t>(count - position)));
    // The shown entry replaces all the typed text, and the cursor ends after it.
    delete_range(object, data, 0, data.work_length);
    data.cursor_column = 0;
    type_text(object, data, entry);
}

void end_command_line(Object* object, EditData& data)
{
    // The line is closed without being run.
    if ((data.flags & kCommandLine) != 0)
        close_command_line(object, data);
}

int32_t esc_command(Object* object, EditData& data)
{
    if ((data.flags & kCommandLine) != 0)
        close_command_line(object, data);
    else
        open_command_line(object, data, "");
    return 0;
}

int32_t escimm_command(Object* object, EditData& data)
{
    // Returns 1 when the line is already open; otherwise it opens with argument 1 as its text.
    if ((data.flags & kCommandLine) != 0)
        return 1;
    open_command_line(object, data, argument_text(data, 1));
    return 0;
}

int32_t recall_command(Object* object, EditData& data)
{
    const char* last = data.last_command_line != nullptr ? data.last_command_line : "";
    if ((data.flags & kCommandLine) == 0) {
        open_command_line(object, data, last);
        return 0;
    }
    // Already open: the last command line replaces what is typed.
    char* copy = pool_string(data, last);
    if (copy == nullptr)
        return -1;
    delete_range(object, data, 0, data.work_length);
    data.cursor_column = 0;
    type_text(object, data, copy);
    free_pool_string(data, copy);
    return 0;
}

int32_t run_command_line(Object* object, EditData& data)
{
    // The typed text is copied before close_command_line reloads the work buffer with the edited
    // line.
    char* typed = pool_string(data, data.work, data.work_length);
    if (typed == nullptr)
        return -1;
    // The pending rest is taken out first, so close_command_line does not free it. It runs only if
    // the typed line returned 0, and is freed with FreeStr as an AllocStr string.
    char* rest = data.pending_rest;
    data.pending_rest = nullptr;
    close_command_line(object, data);
    add_to_history(data, typed);
    const int32_t result = run_copy(object, data, typed);
    if (rest != nullptr && result == 0)
        run_copy(object, data, rest);
    if (rest != nullptr)
        FreeStr(rest);
    free_pool_string(data, typed);
    return result;
}

}

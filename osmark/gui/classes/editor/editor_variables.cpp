// The editor's variables (its own, the playing macro's, the built-in names and the
// environment's) and its macros: making, recording and playing them.

#include "gui/classes/editor/editor_language.h"

#include "osmark/memory.h"
#include "osmark/strings.h"
#include "osmark/variables.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace osmark::editor {

namespace {

// The array keeps each entry as an integer, so this casts it back to the record that
// store_variable allocated; the index must be below the array's count.
EditVariable* variable_at(const Array* variables, uint32_t index)
{
    return reinterpret_cast<EditVariable*>(ArrayGet(variables, index));
}

// The index of the variable of the name, or of the first one that sorts after it.
uint32_t variable_index(const Array* variables, const char* name, bool* found)
{
    // This is a binary search over the half-open range [low, high) of a list sorted
    // case-insensitively by name. Searching "d" in "a","c","e": middle 1 ("c") sets low to 2, then
    // middle 2 ("e") sets high to 2, so it returns 2 with found false.
    uint32_t low = 0;
    uint32_t high = ArrayGetCount(variables);
    *found = false;
    while (low < high) {
        // Taking half the distance from low, rather than halving low + high, keeps the sum from
        // overflowing.
        const uint32_t middle = low + (high - low) / 2;
        const int order = strcasecmp(variable_at(variables, middle)->name, name);
        if (order == 0) {
            *found = true;
            return middle;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// The record, its name and its value share one pooled block (see store_variable), so one free
// releases all three.
void free_variable(EditData& data, EditVariable* entry)
{
    FreeVecPooled(data.pool, entry);
}

char* copy_string(const char* text)
{
    return string_of(text, std::strlen(text));
}

// Twenty-four bytes hold any 64-bit long, with its sign and terminator.
char* number_string(long value)
{
    char text[24];
    std::snprintf(text, sizeof(text), "%ld", value);
    return copy_string(text);
}

// Each result is a new AllocStr string that the caller frees. Flag names give "1" when their bit
// in data.flags is set and "0" when it is clear. A name found in none of the lists gives nullptr.
char* built_in_variable(EditData& data, const char* name)
{
    struct Flag {
        const char* name;
        uint32_t bit;
    };
    static constexpr Flag kFlags[] = {
        {"modified", kModified}, {"macro_rec", kMacroRecording}, {"macro_play", kMacroPlaying},
        {"readonly", kReadOnly}, {"commandline", kCommandLine},  {"insert", kOverwrite},
    };
    for (const Flag& flag : kFlags)
        if (std::strcmp(name, flag.name) == 0)
            return number_string((data.flags & flag.bit) != 0 ? 1 : 0);
    struct Number {
        const char* name;
        long value;
    };
    // This list is built on every call because its values are read from data. The column and line
    // are counted from zero inside and reported from one, so column 0 gives "1".
    const Number numbers[] = {
        {"colno", data.cursor_column + 1L},
        {"lineno", data.cursor_line + 1L},
        {"numlines", data.line_count},
        {"left_margin", data.left_margin},
        {"right_margin", data.right_margin},
        {"para_margin", data.paragraph_margin},
        {"version", 1},
        {"revision", 0},
    };
    for (const Number& number : numbers)
        if (std::strcmp(name, number.name) == 0)
            return number_string(number.value);
    // The text runs from the cursor column to the end of the line: on "abc", column 1 gives "bc",
    // and column 3 or more gives "".
    if (std::strcmp(name, "restofline") == 0) {
        const EditLine& line = cursor_text(data);
        const int32_t column = data.cursor_column;
        if (column >= line.length)
            return copy_string("");
        return copy_string(line.text + column);
    }
    // Only trailing spaces are dropped, so "ab  " gives "ab" and a line of spaces gives "".
    if (std::strcmp(name, "currentline") == 0) {
        const EditLine& line = cursor_text(data);
        int32_t length = line.length;
        while (length > 0 && line.text[length - 1] == ' ')
            --length;
        return string_of(line.text, static_cast<size_t>(length));
    }
    if (std::strcmp(name, "currentword") == 0) {
        int32_t start = 0;
        int32_t end = 0;
        word_around(data, data.cursor_column, &start, &end);
        // word_around sets start and end in the work buffer; string_of copies just that slice,
        // since the slice has no terminator of its own.
        return string_of(data.work + start, static_cast<size_t>(end - start));
    }
    return nullptr;
}

// The match is exact and case-sensitive, unlike the strcasecmp lookups of stored variables.
// variable() calls built_in_variable only for these names, so this list must stay in step with
// both lists there.
bool is_built_in_name(const char* name)
{
    static constexpr const char* kNames[] = {
        "colno",    "lineno",    "numlines",   "left_margin", "right_margin", "para_margin",
        "modified", "macro_rec", "macro_play", "readonly",    "commandline",  "insert",
        "version",  "revision",  "restofline", "currentline", "currentword",
    };
    for (const char* known : kNames)
        if (std::strcmp(name, known) == 0)
            return true;
    return false;
}

char* environment_variable(const char* name)
{
    // The first call, with no buffer, gives the size the code treats as the value's length plus
    // its terminator; below 1 counts as absent.
    const int32_t size = GetVar(name, nullptr, 0, 0);
    if (size < 1)
        return nullptr;
    // AllocStr(n) gives room for n characters and a terminator, as string_of relies on, so size -
    // 1 yields the size bytes handed to the second GetVar.
    char* value = AllocStr(static_cast<uint32_t>(size - 1), nullptr);
    if (value == nullptr)
        return nullptr;
    if (GetVar(name, value, size, 0) < 0) {
        FreeStr(value);
        return nullptr;
    }
    return value;
}

int32_t fail(EditData& data, const char* text)
{
    // The text is kept as a pointer, not copied, so callers pass literals. The -1 lets a command
    // end with return fail(...).
    data.error_text = text;
    return -1;
}

// ---- Macros ---------------------------------------------------------------------------

EditMacro* macro_at(const EditData& data, uint32_t index)
{
    return reinterpret_cast<EditMacro*>(ArrayGet(data.macros, index));
}

void free_macro(EditData& data, EditMacro* macro)
{
    // lines and variables may be null because make_macro calls this on a half-built macro.
    FreeStr(macro->name);
    if (macro->lines != nullptr) {
        for (uint32_t i = 0; i < ArrayGetCount(macro->lines); ++i)
            FreeStr(reinterpret_cast<char*>(ArrayGet(macro->lines, i)));
        ArrayDelete(macro->lines);
    }
    if (macro->variables != nullptr) {
        clear_variables(data, macro->variables);
        ArrayDelete(macro->variables);
    }
    FreeVec(macro);
}

// Removes a macro now, or marks it deleted while it plays.
void delete_macro(EditData& data, EditMacro* macro)
{
    // play_macro raises use_count while it runs, and freeing then would pull the lines out from
    // under its loop. find_macro skips a deleted macro, and the last play to return frees it.
    if (macro->use_count > 0) {
        macro->deleted = 1;
        macro->recording = 0;
        return;
    }
    ArrayRemoveItem(data.macros, reinterpret_cast<uintptr_t>(macro));
    free_macro(data, macro);
}

EditMacro* make_macro(EditData& data, const char* name, int32_t argument_count)
{
    // The record is zeroed before its fields are filled, so free_macro on a partial macro sees
    // null pointers. The argument count is clamped to 0..kMaxMacroArguments, so -3 becomes 0.
    auto* macro = static_cast<EditMacro*>(AllocVec(sizeof(EditMacro)));
    if (macro == nullptr)
        return nullptr;
    *macro = EditMacro{};
    macro->name = copy_string(name);
    macro->lines = ArrayCreate();
    macro->variables = ArrayCreate();
    macro->argument_count = static_cast<uint8_t>(
        argument_count < 0
            ? 0
            : (argument_count > kMaxMacroArguments ? kMaxMacroArguments : argument_count));
    // The macro is freed if any allocation fails or it cannot join data.macros, so the caller
    // never gets one that is not listed.
    if (macro->name == nullptr || macro->lines == nullptr || macro->variables == nullptr ||
        ArrayAdd(data.macros, reinterpret_cast<uintptr_t>(macro)) < 0) {
        free_macro(data, macro);
        return nullptr;
    }
    return macro;
}

[[nodiscard]] bool append_line(EditMacro& macro, const char* line)
{
    // The line is copied, so the caller's buffer can change afterwards. On failure the copy is
    // freed and false means the line was lost.
    char* copy = copy_string(line);
    if (copy == nullptr)
        return false;
    if (ArrayAdd(macro.lines, reinterpret_cast<uintptr_t>(copy)) < 0) {
        FreeStr(copy);
        return false;
    }
    return true;
}

void end_recording(EditData& data)
{
    // The recording mark is cleared on every macro, not only the recorded one; nothing happens
    // when no recording is on.
    if ((data.flags & kMacroRecording) == 0)
        return;
    for (uint32_t i = 0; i < ArrayGetCount(data.macros); ++i)
        macro_at(data, i)->recording = 0;
    data.flags &= ~kMacroRecording;
}

}

// ---- Variables ----------------------------------------------------------------------------

char* string_of(const char* text, size_t length)
{
    // Exactly length bytes are copied and terminated here, so text may be a slice with no
    // terminator of its own, such as part of the work buffer.
    char* copy = AllocStr(static_cast<uint32_t>(length), nullptr);
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

const EditLine& cursor_text(EditData& data)
{
    // The shared empty line lets callers read length and text without checking for a missing
    // record. It must never be written.
    static const EditLine kEmpty{0, 0, const_cast<char*>(""), 0, nullptr};
    const EditLine* record = cursor_record(data.self, data);
    return record != nullptr && record->text != nullptr ? *record : kEmpty;
}

bool store_variable(EditData& data, Array* variables, const char* name, const char* value)
{
    if (variables == nullptr || name == nullptr)
        return false;
    if (value == nullptr)
        value = "";
    // Removing the old entry first keeps at most one entry per name (case-insensitively), and the
    // list sorted. A failure later leaves the name unset, not holding its old value.
    remove_variable(data, variables, name);
    const size_t name_size = std::strlen(name) + 1;
    const size_t value_size = std::strlen(value) + 1;
    // The block holds the record, then the name, then the value. Name "x" with value "42" takes
    // sizeof(EditVariable) + 2 + 3 bytes.
    auto* entry = static_cast<EditVariable*>(AllocVecPooled(
        data.pool, static_cast<uint32_t>(sizeof(EditVariable) + name_size + value_size)));
    if (entry == nullptr)
        return false;
    entry->name = reinterpret_cast<char*>(entry + 1);
    entry->value = entry->name + name_size;
    std::memcpy(entry->name, name, name_size);
    std::memcpy(entry->value, value, value_size);
    // Before the first that sorts after it (none of an equal name is left).
    bool found = false;
    const uint32_t place = variable_index(variables, name, &found);
    const uint32_t count = ArrayGetCount(variables);
    ArrayInsert(variables, place, reinterpret_cast<uintptr_t>(entry));
    // ArrayInsert reports nothing here, so an unchanged count is the only sign that the insert
    // failed.
    if (ArrayGetCount(variables) == count) {
        free_variable(data, entry);
        return false;
    }
    return true;
}

bool remove_variable(EditData& data, Array* variables, const char* name)
{
    if (variables == nullptr || name == nullptr)
        return false;
    bool found = false;
    const uint32_t index = variable_index(variables, name, &found);
    if (!found)
        return false;
    // The entry pointer is read before ArrayRemove so it can still be freed afterwards.
    EditVariable* entry = variable_at(variables, index);
    ArrayRemove(variables, index);
    free_variable(data, entry);
    return true;
}

void clear_variables(EditData& data, Array* variables)
{
    if (variables == nullptr)
        return;
    for (uint32_t i = 0; i < ArrayGetCount(variables); ++i)
        free_variable(data, variable_at(variables, i));
    // Only the entries are freed; the array stays for reuse, as play_macro does after each run.
    ArrayClear(variables);
}

const char* find_variable(const Array* variables, const char* name)
{
    if (variables == nullptr || name == nullptr)
        return nullptr;
    bool found = false;
    const uint32_t index = variable_index(variables, name, &found);
    // The value points into the stored entry and is not copied. It stays valid until that name is
    // stored or removed again or the list is cleared.
    return found ? variable_at(variables, index)->value : nullptr;
}

char* variable(EditData& data, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Lookup order: "scanf" (any case), the built-ins, the playing macro's variables, the editor's
    // variables, then the environment. A macro variable thus hides an editor variable of the same
    // name. Every hit is returned as a new AllocStr string.
    if (strcasecmp(name, "scanf") == 0)
        return copy_string(data.scan_result != nullptr ? data.scan_result : "");
    if (is_built_in_name(name))
        return built_in_variable(data, name);
    if (const char* value = find_variable(data.macro_variables, name))
        return copy_string(value);
    if (const char* value = find_variable(data.variables, name))
        return copy_string(value);
    return environment_variable(name);
}

int32_t set_var_command(Object*, EditData& data)
{
    // Commands return 0 on success and -1 on error; the delete commands return 1 when the name was
    // not there.
    return store_variable(data, data.variables, argument_text(data, 1), argument_text(data, 2))
               ? 0
               : -1;
}

int32_t del_var_command(Object*, EditData& data)
{
    return remove_variable(data, data.variables, argument_text(data, 1)) ? 0 : 1;
}

int32_t set_env_var_command(Object*, EditData& data)
{
    // Only a SetVar result of 1 counts as success.
    return SetVar(argument_text(data, 1), argument_text(data, 2), -1, 0) == 1 ? 0 : -1;
}

int32_t del_env_var_command(Object*, EditData& data)
{
    return DeleteVar(argument_text(data, 1), 0) == 1 ? 0 : 1;
}

int32_t set_macro_var_command(Object*, EditData& data)
{
    // macro_variables is non-null only while play_macro runs, so outside a macro this fails with a
    // message.
    if (data.macro_variables == nullptr)
        return fail(data, "Not in a macro");
    return store_variable(data, data.macro_variables, argument_text(data, 1),
                          argument_text(data, 2))
               ? 0
               : -1;
}

int32_t del_macro_var_command(Object*, EditData& data)
{
    if (data.macro_variables == nullptr)
        return fail(data, "Not in a macro");
    return remove_variable(data, data.macro_variables, argument_text(data, 1)) ? 0 : 1;
}

// ---- Macros ---------------------------------------------------------------------------

EditMacro* find_macro(const EditData& data, const char* name)
{
    if (data.macros == nullptr || name == nullptr)
        return nullptr;
    // The search is linear and case-insensitive. Deleted macros are skipped, so a replacement can
    // be found while the old one still waits for its last play to end.
    for (uint32_t i = 0; i < ArrayGetCount(data.macros); ++i) {
        EditMacro* macro = macro_at(data, i);
        if (macro->deleted == 0 && strcasecmp(macro->name, name) == 0)
            return macro;
    }
    return nullptr;
}

int32_t play_macro(Object* object, EditData& data, EditMacro& macro)
{
    if (macro.recording != 0)
        return fail(data, "Cannot replay a macro which is currently being recorded");
    // arg0 holds the macro's name, arg1 .. its arguments; a macro missing one is not played.
    char name[] = "arg0";
    // Variables arg<count> down to arg0 are filled; '0' + i gives one digit, so i = 2 stores
    // "arg2". Every value is "" when there is no argument array.
    const int32_t count = data.argument_count;
    for (int32_t i = count; i >= 0; --i) {
        name[3] = static_cast<char>('0' + i);
        if (!store_variable(data, macro.variables, name,
                            data.arguments != nullptr ? data.arguments[i] : "")) {
            // A failed store clears every argument already stored, so none is left half set.
            clear_variables(data, macro.variables);
            return fail(data, "No Memory!");
        }
    }
    // Nested plays leave kMacroPlaying set for the outer macro; only the outermost play clears it,
    // and each play restores its caller's variables.
    const bool was_playing = (data.flags & kMacroPlaying) != 0;
    data.flags |= kMacroPlaying;
    Array* const saved_variables = data.macro_variables;
    data.macro_variables = macro.variables;
    ++macro.use_count;
    // A stale end from before the play must not stop the first line. The flag is cleared again
    // after the line that set it, so only this macro stops.
    data.flags &= ~kMacroEnd;
    int32_t result = 0;
    for (uint32_t i = 0; i < ArrayGetCount(macro.lines); ++i) {
        // A macro that calls itself more than once would run for ages: the break test
        // stops it as it stops a loop.
        if (break_requested(object, data)) {
            data.flags |= kError;
            break;
        }
        // The macro's result is that of the last line it ran.
        result = run_copy(object, data, reinterpret_cast<const char*>(ArrayGet(macro.lines, i)));
        if ((data.flags & kMacroEnd) != 0) {
            data.flags &= ~kMacroEnd;
            break;
        }
    }
    --macro.use_count;
    data.macro_variables = saved_variables;
    // A macro deleted while it played is freed only when its last play returns; otherwise its
    // arguments are cleared so they do not carry over into the next run.
    if (macro.deleted != 0 && macro.use_count == 0) {
        ArrayRemoveItem(data.macros, reinterpret_cast<uintptr_t>(&macro));
        free_macro(data, &macro);
    } else {
        clear_variables(data, macro.variables);
    }
    if (!was_playing)
        data.flags &= ~kMacroPlaying;
    return result;
}

void record_line(EditData& data, const char* line)
{
    // Lines go to the recorded macro only if one exists and is not deleted. A failed append only
    // sets the error text.
    EditMacro* macro = find_macro(data, kRecordedMacro);
    if (macro != nullptr && !append_line(*macro, line))
        (void)fail(data, "No Memory!");
}

int32_t set_macro_command(Object*, EditData& data)
{
    const char* name = argument_text(data, 1);
    if (EditMacro* old = find_macro(data, name))
        delete_macro(data, old);
    // Argument 2 is read with StrToLong base 0 and then clamped by make_macro. A same-named macro
    // that is still playing is only marked deleted.
    EditMacro* macro = make_macro(data, name, StrToLong(argument_text(data, 2), nullptr, 0));
    if (macro == nullptr)
        return fail(data, "No Memory!");
    const char* line = argument_text(data, 3);
    // If this append fails, the new macro stays defined, with no lines.
    if (*line != '\0' && !append_line(*macro, line))
        return fail(data, "No Memory!");
    return 0;
}

int32_t append_macro_command(Object*, EditData& data)
{
    const char* name = argument_text(data, 1);
    const char* line = argument_text(data, 2);
    // An empty name or line does nothing and still returns 0. A missing macro is made with no
    // arguments.
    if (*name == '\0' || *line == '\0')
        return 0;
    EditMacro* macro = find_macro(data, name);
    if (macro == nullptr)
        macro = make_macro(data, name, 0);
    if (macro == nullptr || !append_line(*macro, line))
        return fail(data, "No Memory!");
    return 0;
}

int32_t del_macro_command(Object*, EditData& data)
{
    EditMacro* macro = find_macro(data, argument_text(data, 1));
    if (macro == nullptr)
        return 1;
    delete_macro(data, macro);
    return 0;
}

int32_t end_macro_command(Object*, EditData& data)
{
    // Only sets the flag that play_macro checks after each line.
    data.flags |= kMacroEnd;
    return 0;
}

int32_t start_macro_rec_command(Object*, EditData& data)
{
    // Any recording in progress ends, and the previous recorded macro is replaced by a fresh one
    // marked as recording.
    end_recording(data);
    if (EditMacro* old = find_macro(data, kRecordedMacro))
        delete_macro(data, old);
    EditMacro* macro = make_macro(data, kRecordedMacro, 0);
    if (macro == nullptr)
        return fail(data, "No Memory!");
    macro->recording = 1;
    data.flags |= kMacroRecording;
    return 0;
}

int32_t end_macro_rec_command(Object*, EditData& data)
{
    end_recording(data);
    return 0;
}

int32_t save_macro_command(Object*, EditData& data)
{
    // This only reports whether a recorded macro exists.
    return find_macro(data, kRecordedMacro) != nullptr ? 0 : -1;
}

void free_language(EditData& data)
{
    if (data.macros != nullptr) {
        // Every macro is freed whatever its use_count, and the list is emptied but kept.
        for (uint32_t i = 0; i < ArrayGetCount(data.macros); ++i)
            free_macro(data, macro_at(data, i));
        ArrayClear(data.macros);
    }
    // This pointed into a macro's variable array that is now freed.
    data.macro_variables = nullptr;
    clear_variables(data, data.variables);
    if (data.scan_result != nullptr)
        FreeStr(data.scan_result);
    data.scan_result = nullptr;
    if (data.pending_rest != nullptr)
        FreeStr(data.pending_rest);
    data.pending_rest = nullptr;
}

}

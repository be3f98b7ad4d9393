// What the sources of the editor's command language share: the variables and macros
// (editor_variables.cpp), the control commands (control_commands.cpp) and the
// interpreter (command_language.cpp).
#ifndef OSMARK_GUI_CLASSES_EDITOR_EDITOR_LANGUAGE_H
#define OSMARK_GUI_CLASSES_EDITOR_EDITOR_LANGUAGE_H

#include "gui/classes/editor/editor_internal.h"

#include <cstddef>
#include <cstdint>

namespace osmark::editor {

// A variable: one pool block holding the record, then the name, then the value.
struct EditVariable {
    char* name;
    char* value;
};

// An AllocVec block, cleared when made.
struct EditMacro {
    char* name;   // AllocStr
    Array* lines; // AllocStr strings
    uint8_t argument_count;
    uint8_t deleted;   // above 0: freed when its playback ends
    int32_t use_count; // nesting of its playback
    Array* variables;  // EditVariable*
    int32_t recording; // 1 while it is the macro being recorded
};

// The most arguments a macro takes; its count is a byte.
constexpr int32_t kMaxMacroArguments = 255;
// The name of the macro that recording fills.
constexpr char kRecordedMacro[] = "last_macro";

// ---- Variables and macros (editor_variables.cpp) ------------------------------------------

// A new string (AllocStr, freed with FreeStr) of the first length bytes of text; NULL
// when memory runs out.
char* string_of(const char* text, size_t length);
// The cursor line as the text model holds it (the work line outside command-line mode).
const EditLine& cursor_text(EditData& data);
// Stores a variable into a sorted array (replacing one of the same name); false when
// memory runs out.
[[nodiscard]] bool store_variable(EditData& data, Array* variables, const char* name,
                                  const char* value);
// Removes a variable of the name; false when there is none.
bool remove_variable(EditData& data, Array* variables, const char* name);
// Removes and frees every variable of the array (the array stays).
void clear_variables(EditData& data, Array* variables);
// The value of a variable of the array, or NULL.
const char* find_variable(const Array* variables, const char* name);
// The macro of the name that is not marked deleted, or NULL.
EditMacro* find_macro(const EditData& data, const char* name);
// Plays a macro with its arguments in data.arguments: the result of its last line.
int32_t play_macro(Object* object, EditData& data, EditMacro& macro);
// Appends a command line to the macro being recorded.
void record_line(EditData& data, const char* line);
// Frees the macros, the variables and the scan result (the editor's disposal).
void free_language(EditData& data);

// Handlers of the variable and macro commands.
int32_t set_var_command(Object* object, EditData& data);
int32_t del_var_command(Object* object, EditData& data);
int32_t set_env_var_command(Object* object, EditData& data);
int32_t del_env_var_command(Object* object, EditData& data);
int32_t set_macro_var_command(Object* object, EditData& data);
int32_t del_macro_var_command(Object* object, EditData& data);
int32_t set_macro_command(Object* object, EditData& data);
int32_t append_macro_command(Object* object, EditData& data);
int32_t del_macro_command(Object* object, EditData& data);
int32_t end_macro_command(Object* object, EditData& data);
int32_t start_macro_rec_command(Object* object, EditData& data);
int32_t end_macro_rec_command(Object* object, EditData& data);
int32_t save_macro_command(Object* object, EditData& data);

// ---- Control commands (control_commands.cpp) ----------------------------------------------

// Whether a condition of `if`, `ifelse` and `while` holds.
bool condition_holds(Object* object, EditData& data, const char* condition);
// Whether the process's break test asks a loop to stop.
bool break_requested(Object* object, EditData& data);

int32_t source_command(Object* object, EditData& data);
int32_t repeat_command(Object* object, EditData& data);
int32_t if_command(Object* object, EditData& data);
int32_t ifelse_command(Object* object, EditData& data);
int32_t while_command(Object* object, EditData& data);
int32_t scanf_command(Object* object, EditData& data);

}

#endif

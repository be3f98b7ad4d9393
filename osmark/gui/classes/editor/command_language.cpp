// The editor's command language: the tokenizer, the interpreter, variables, control
// commands, macros and the integer expressions.

#include "gui/classes/editor/editor_internal.h"

#include <cstdlib>

namespace osmark::editor {

namespace {

constinit EditBreakTest g_break_test = nullptr;

}

std::span<const EditCommand> language_commands() noexcept
{
    return {};
}

int32_t run_line(Object* object, EditData& data, char* line)
{
    return run_command(object, data, line);
}

int32_t run_copy(Object* object, EditData& data, const char* line)
{
    return run_command(object, data, line);
}

char* variable(EditData&, const char*)
{
    return nullptr;
}

int32_t evaluate(EditData&, const char* expression)
{
    return static_cast<int32_t>(std::strtol(expression, nullptr, 0));
}

void set_break_test(EditBreakTest test) noexcept
{
    g_break_test = test;
}

}

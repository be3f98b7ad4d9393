// The editor's integer expressions: 32-bit values that wrap and never trap.
#ifndef OSMARK_GUI_CLASSES_EDITOR_EDITOR_EXPRESSIONS_H
#define OSMARK_GUI_CLASSES_EDITOR_EDITOR_EXPRESSIONS_H

#include <cstdint>

namespace osmark::editor {

// The value of a name in an expression: a new string (AllocStr) or NULL when there is
// no such name (its value is then 0).
using ExpressionLookup = char* (*)(void* context, const char* name);

// The value of the expression; a missing operand or an unknown name counts as 0, and the
// first token the grammar cannot use ends the expression.
int32_t evaluate_expression(const char* text, ExpressionLookup lookup, void* context);

}

#endif

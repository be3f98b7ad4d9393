// Scanner modules: outside libraries that cut the editor's lines into style runs, describe
// their styles and may take over bracket matching; and the editor's own `match`.

#include "gui/classes/editor/editor_internal.h"

namespace osmark::editor {

std::span<const EditCommand> scanner_commands() noexcept
{
    return {};
}

}
